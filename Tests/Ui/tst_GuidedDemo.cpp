// The guided demonstration in the real window, walked from the welcome text to its last step by
// the window's own controls and actions: every step's text as the panel takes it, the lookups of
// the Payment item shown as display values in the target grid, and both demo databases as the
// steps leave them; the panel's close question and a cancelled start of the demo.
#include "Common/MainWindowFixture.h"
#include "Common/TestEnvironment.h"
#include "Source/Components/Grid_Prj.h"
#include "Source/Components/MemDataModel_Prj.h"
#include "Source/Data/SqliteConnection_RV.h"
#include "Source/Entities/PrjData_RV.h"
#include "Source/Logic/CreateDemoDatabases_Prj.h"
#include "Source/System/ExtraObjects/Preferences_RV.h"
#include "Source/UI/DemoPanel_RV.h"
#include "Source/UI/ScriptTab_RV.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

namespace {

// The path lies under the test home, so each run gets its own log; init deletes it first, and step
// 13's text and the size check at the end of the whole walk both use it.
QString LogFile() { return TestHome() + QStringLiteral("/desktop/ExecutedSQL.txt"); }

// The preferences the tests start from: nothing opened or made at start-up, the demo panel shown.
void ResetPreferences() {
  // Every setting is set again before each test, so a test whose answer turned
  // ShowDemoPanelAtStartup off cannot hide the panel from the tests after it.
  TPreferences& p = TPreferences::Instance();
  p.SetLoadLastPrjAtStartup(true);
  p.SetAutoCreateEmptyPrjAtStartup(false);
  p.SetShowDemoPanelAtStartup(true);
  // An empty last project is what keeps SetLoadLastPrjAtStartup(true) from opening anything, so
  // each window starts without a project.
  p.SetLastProject(QString());
  // The same path is filled into step 13's text, so the log name the window uses and the text the
  // test expects cannot drift apart.
  p.SetAutoLogFileName(LogFile());
  p.Snapshot();
}

// The text of each step as the demonstration offers it, captions filled in.
QString ExpectedText(int step) {
  // Texts keep the "\r\n" breaks that the panel receives with StepShown; the label shows them with
  // "\n", and expectStep converts before it compares. Any step outside 0 to 17 yields an empty
  // string, which no taken step matches.
  switch (step) {
    case 0: return QStringLiteral("Welcome to Rowvane!\r\n\r\nPlease, click the button below...");
    case 1:
      return QStringLiteral(
          "Please, go to the \"Database\" tab, fill in the names of ODBC aliases you have set up for your databases.\r\nFor "
          "demoing purposes you are lucky, you can just click the [Initialize Demo Databases] button.");
    case 2: return QStringLiteral("Please wait while the demo databases are being created and initialized...");
    case 3:
      return QStringLiteral(
          "Thanks! A new project was automatically created for you and the tables of the database was used for establishing "
          "possible merge setup items.\r\nThis is done for every database you open, not just the demo database.\r\n\r\nClick "
          "the \"Merge\" tab now, and click the [Open Target (Destination)] button");
    case 4:
      return QStringLiteral(
          "The first \"Merge Setup Item\" in the project is for the \"PaymentMethod\" table of the build in demo target "
          "database.\r\nThis Merge Setup Item has been automatically added to the project when you opened the database.The "
          "data content is now displayed on the screen. \r\n\r\nClick the [Open Source] button now.");
    case 5:
      return QStringLiteral(
          "You should now also see the content of the \"PaymentMethod\" table of the source database. \r\nNotice the "
          "\"Local\" checkbox now of both the source and the target window and also try having a look at the various other "
          "controls on the screen. \r\nAs you see on the data, there is an extra record in the source table, let's update "
          "the target table with this record. \r\n\r\nSelect the menu \"Actions\", \"Copy 'source only' records to target\" "
          "option.");
    case 6: return QStringLiteral("Click the \"Script\" tab and notice how a SQL statement for making the change is generated.");
    case 7:
      return QStringLiteral(
          "Now simply click the [Execute Script] button to execute the script. \r\n(All script successfully completed are "
          "logged in a script file, you can point it out in \"Preferences\").");
    case 8:
      return QStringLiteral(
          "The target table now has the same content as the source table. \r\n\r\nClick the \"Merge\" tab again.");
    case 9:
      return QStringLiteral(
          "Notice how the content is the same now, and the color of the new line has been changed to green.\r\n\r\nNow let's "
          "try a more advanced example. \r\nSelect the Merge Setup Item with the name \"PaymentStatus\". \r\nThen select the "
          "menu \"Merge Setup Item\", \"Open Source & Target\" option.");
    case 10:
      return QStringLiteral(
          "This table has some field differences as you can see marked via the red color. Let's assume now we want to merge "
          "some of the source data... \r\n\r\nSelect the menu \"Actions\", \"Change 'difference' records to match source\" "
          "option.");
    case 11:
      return QStringLiteral(
          "The lines with differences has been changed now, the color changed too. Notice that the \"Upd.\" (update) field "
          "was also set. \r\nWhen you click the Script tab a bit later this will instruct the system to create an update "
          "statement for the change. But please wait with this. \r\nNote that you could actually also remove the \"Update\" "
          "field manually again, this gives you full control of what is scripted. \r\nTry changing the status code to \"10\" "
          "and the text \"Fraud Detected\" to \"Fraud Suspected\". \r\nNow click the Script tab...");
    case 12:
      return QStringLiteral(
          "This again generated script to actually make the changes. Note you can also edit the script now before executing "
          "it.\r\nTry changing the code from 10 to 12. Then click the [Execute Script] button");
    case 13:
      // The file name is filled in at run time because the log path depends on TestHome.
      return QStringLiteral(
                 "All the script you executed during the demo until now has been logged/collected, try to see the content of the "
                 "file \"%1\".\r\n\r\nSelect the \"Merge\" tab again now.")
          .arg(LogFile());
    case 14:
      return QStringLiteral(
          "One other fine feature in Rowvane lets you browse data more conveniently by representing foreign keys as some "
          "alternative display field. \r\nPlease select the Payment item in the project (that's the last item in the "
          "list).\r\n\r\nHaving done that click the [Open Target (Destination)] button.");
    case 15:
      return QStringLiteral(
          "This is rather incomprehensible to look at, but try this: \r\n\r\nSelect the menu \"Merge Setup Item\", \"Auto "
          "create lookup definitions for merge setup item\" option and click the [OK] button.");
    case 16:
      return QStringLiteral(
          "Where you now have numeric id's to look at, you will soon have some nice drop down edits with display texts to "
          "use. \r\nThis is such a simply but amazingly productive and failsafe measure. \r\n\r\nRowvane can add "
          "configuration for a lot of these types of fields automatically, you can also do it for the whole project/database "
          "in one go.\r\nNow again click the [Open Target (Destination)] button and watch the magic.");
    case 17:
      return QStringLiteral(
          "This concludes the short introductory demo, we hope you come to enjoy having Rowvane as part of your professional "
          "toolset.\r\n\r\nNow the rest of the exploration is up to you...");
    default: return QString();
  }
}

// The rows of one query on a database file, one text line per row (every column, "|" between).
QStringList Rows(const QString& file, const QString& sql) {
  // Each call opens its own connection, so a check sees what is in the file now and not what an
  // open grid holds.
  TSqliteConnection db(file);
  db.Connect();
  std::unique_ptr<TMemData> rows = db.OpenQuery(sql);
  QStringList out;
  for (int row = 0; row < rows->RecordCount(); ++row) {
    QStringList cells;
    // The cells start at field 1, so field 0 is left out and only the query's columns are joined;
    // for example "SELECT Id, Name, DisplayText, MaxAmount" on the copied row gives
    // "5|Cash|Cash|500", and SELECT COUNT(*) gives just "5".
    for (int f = 1; f < rows->FieldCount(); ++f)
      cells << (rows->IsNullAt(row, f) ? QStringLiteral("<null>") : rows->TextAt(row, f).toString());
    out << cells.join(QLatin1Char('|'));
  }
  return out;
}

// Every row of the five demo tables of a database file, in a stable order.
QStringList Contents(const QString& file) {
  // Ordering by the first three columns lists rows in the same order in both files, whatever order
  // they were written in; SQLite rejects an ORDER BY term past the last column, so each demo table
  // needs at least three. The table-name prefix keeps equal rows of different tables apart.
  QStringList out;
  for (const QString& table : TCreateDemoDatabases::TableNames())
    for (const QString& row : Rows(file, QStringLiteral("SELECT * FROM \"%1\" ORDER BY 1, 2, 3").arg(table)))
      out << table + QStringLiteral(": ") + row;
  return out;
}

// The path a demo database has under the engine's config folder; the cancel test checks that the
// source file was never made there.
QString DemoFile(const QString& name) {
  return TCreateDemoDatabases::DatabaseFile(TCreateDemoDatabases::EngineConfigPath(), name);
}

// The texts a grid shows in one column, by its header caption, for the rows of its table.
QStringList ColumnTexts(const TMainForm& form, TSide side, const QString& caption) {
  // The column is found by its header caption; when two captions match, the last one wins, and
  // when none does the list is empty, which is how step 15 shows that no lookup column exists yet.
  const QAbstractItemModel* model = form.Grid(side)->model();
  int column = -1;
  for (int c = 0; c < model->columnCount(); ++c)
    if (model->headerData(c, Qt::Horizontal).toString() == caption) column = c;
  QStringList texts;
  if (column < 0) return texts;
  const auto* rows = form.GridHandler(side)->Model();
  // Rows whose TableRowOf is negative map to no table row and are skipped, so only data rows give
  // texts.
  for (int r = 0; r < model->rowCount(); ++r)
    if (rows->TableRowOf(r) >= 0) texts << model->data(model->index(r, column)).toString();
  return texts;
}

// Makes an item current by a click on its row in the project grid.
void ClickItem(const TMainWindowFixture& w, const QString& name) {
  // The view row is mapped to its table row through TableRowOf, and the item is matched on that
  // row's Name field, so sorting or grouping in the project grid does not change which row is
  // clicked.
  QTableView* grid = w.Form->ProjectGrid();
  const QAbstractItemModel* model = grid->model();
  const TMemDataModel* rows = w.Form->ProjectGridHandler()->Model();
  const TMemData& items = w.DM().TablesMemData;
  const int nameField = items.FieldByName(QStringLiteral("Name")).Index();
  for (int r = 0; r < model->rowCount(); ++r) {
    const int row = rows->TableRowOf(r);
    if (row < 0 || items.TextAt(row, nameField).toString() != name) continue;
    // Hidden columns such as RecId would give an empty rect to click, so the first visible column
    // is used.
    int column = 0;
    while (column < model->columnCount() && grid->isColumnHidden(column)) ++column;
    const QModelIndex index = model->index(r, column);
    // Scrolling first makes the row's rect lie inside the viewport, so the click lands on it even
    // when the project list is long.
    grid->scrollTo(index);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
    // The events the click causes are processed before returning, so the caller's CurrentItemName
    // check sees the new item.
    QCoreApplication::processEvents();
    return;
  }
  QFAIL(qPrintable(QStringLiteral("no item named %1 in the project grid").arg(name)));
}

// One entry for each StepShown signal; LabelVisible is read at the moment of the signal, so it
// tells whether the label was already on screen when the text came.
struct TTakenStep {
  int Step;
  QString Text;
  bool Immediate;
  bool LabelVisible;
};

}  // namespace

class TestGuidedDemo : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void initTestCase() { UseTestProgramFolder(); }
  // Each test starts with fresh preferences, an empty appdata folder and no log file, so the log
  // size checked after step 13 can only come from that test.
  void init() {
    ResetPreferences();
    QDir(TestHome() + QStringLiteral("/appdata")).removeRecursively();
    QDir().mkpath(TestHome() + QStringLiteral("/appdata"));
    QFile::remove(LogFile());
  }

  void wholeDemoFromWelcomeToTheEnd();
  void closingThePanelAsksAboutNextStart_data();
  void closingThePanelAsksAboutNextStart();
  void cancelledNewProjectCancelsTheDemo();
};

void TestGuidedDemo::wholeDemoFromWelcomeToTheEnd() {
  TMainWindowFixture w;
  TMainForm& form = *w.Form;
  auto* panel = qobject_cast<TDemoPanel*>(form.DemoPanel());
  QVERIFY(panel);
  QList<TTakenStep> taken;
  // Connected after the window was built, so step 0, offered at construction, is never in the
  // list, and the list counts from step 1.
  connect(panel, &TDemoPanel::StepShown, this, [&](int step, const QString& text, bool immediate) {
    taken.append({step, text, immediate, panel->Label()->isVisible()});
  });
  // After each command: the step it offered is the one taken last, with its text, and the panel
  // waits for the next one.
  const auto expectStep = [&](int step) {
    if (taken.isEmpty() || taken.last().Step != step)
      return QStringLiteral("step %1 was not taken (last taken: %2)").arg(step).arg(taken.isEmpty() ? -1 : taken.last().Step);
    if (taken.last().Text != ExpectedText(step))
      return QStringLiteral("step %1 reads\n%2\ninstead of\n%3").arg(step).arg(taken.last().Text, ExpectedText(step));
    if (form.DemoStep() != step + 1) return QStringLiteral("after step %1 the panel waits for %2").arg(step).arg(form.DemoStep());
    QString shown = ExpectedText(step);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (form.DemoLabel()->text() != shown)
      return QStringLiteral("step %1: the label shows %2").arg(step).arg(form.DemoLabel()->text());
    return QString();
  };
// A macro rather than a call, so that QVERIFY2 and QCOMPARE leave the test function itself; each
// step also demands that no dialog went unanswered or unexpected.
#define EXPECT_STEP(n)                                \
  do {                                                \
    const QString problem = expectStep(n);            \
    QVERIFY2(problem.isEmpty(), qPrintable(problem)); \
    QCOMPARE(w.Dialogs.Failures(), QStringList());    \
  } while (false)

  // 0: the welcome text, offered when the window was made; the buttons come when it is white.
  QCOMPARE(form.DemoStep(), 1);
  // Step 0 is checked only through the label, since no signal for it was recorded.
  QCOMPARE(form.DemoLabel()->text(), QString(ExpectedText(0)).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  // The continue button appears only once the text has faded in, hence the wait of up to five
  // seconds.
  QTRY_VERIFY_WITH_TIMEOUT(!form.ContinueDemoButton()->isHidden(), 5000);
  QTest::mouseClick(form.ContinueDemoButton(), Qt::LeftButton);
  EXPECT_STEP(1);
  // After step 1 the demo advances through the window's own controls, so the continue button stays
  // hidden.
  QVERIFY(form.ContinueDemoButton()->isHidden());

  // 2 and 3: the Database tab's button makes the demo databases and a project on them.
  w.ClickTab(TMainForm::tbDatabase);
  auto* initialize = form.findChild<QAbstractButton*>(QStringLiteral("InitializeDemoDatabasesButton"));
  QVERIFY(initialize && initialize->isVisible());
  QTest::mouseClick(initialize, Qt::LeftButton);
  // One click gives three signals: step 1 from before, then 2 while the databases are made and 3
  // once the project exists.
  QCOMPARE(taken.size(), 3);
  QCOMPARE(taken[1].Step, 2);
  QCOMPARE(taken[1].Text, ExpectedText(2));
  // The waiting text of step 2 is shown at once and its label is visible during the signal, unlike
  // the fading steps.
  QVERIFY(taken[1].Immediate);
  QVERIFY(taken[1].LabelVisible);
  EXPECT_STEP(3);
  QCOMPARE(w.CurrentItemName(), QStringLiteral("PaymentMethod"));

  // 4 to 8: PaymentMethod's extra source row copied to the target, scripted and executed.
  w.ClickTab(TMainForm::tbMerge);
  QTest::mouseClick(form.findChild<QAbstractButton*>(QStringLiteral("OpenTargetButton")), Qt::LeftButton);
  EXPECT_STEP(4);
  QTest::mouseClick(form.findChild<QAbstractButton*>(QStringLiteral("OpenSourceButton")), Qt::LeftButton);
  EXPECT_STEP(5);
  w.Action("CopySourceOnlyRecordsToDestAction")->trigger();
  EXPECT_STEP(6);
  w.ClickTab(TMainForm::tbScript);
  EXPECT_STEP(7);
  QVERIFY2(form.ScriptTab()->Text().contains(QStringLiteral("INSERT INTO PaymentMethod")), qPrintable(form.ScriptTab()->Text()));
  w.Action("ExecuteScriptAction")->trigger();
  EXPECT_STEP(8);

  // 9 to 13: PaymentStatus's differing row made equal to the source, scripted and executed.
  w.ClickTab(TMainForm::tbMerge);
  EXPECT_STEP(9);
  // The count label is refreshed after the tab change, so the test waits for it before it clicks
  // another item.
  QTRY_COMPARE_WITH_TIMEOUT(form.CountLabel(sdTarget)->text(), QStringLiteral("5 records initially"), 5000);
  ClickItem(w, QStringLiteral("PaymentStatus"));
  QCOMPARE(w.CurrentItemName(), QStringLiteral("PaymentStatus"));
  w.Action("OpenBothSourceAndTargetAction")->trigger();
  EXPECT_STEP(10);
  w.Action("ChangeRecsWithDifferencesToEqualSourceAction")->trigger();
  EXPECT_STEP(11);
  w.ClickTab(TMainForm::tbScript);
  EXPECT_STEP(12);
  QVERIFY2(form.ScriptTab()->Text().contains(QStringLiteral("UPDATE PaymentStatus")), qPrintable(form.ScriptTab()->Text()));
  w.Action("ExecuteScriptAction")->trigger();
  EXPECT_STEP(13);
  QVERIFY(QFileInfo(LogFile()).size() > 0);

  // 14 to 17: the lookups of Payment, made by the discovery and shown at the next open.
  w.ClickTab(TMainForm::tbMerge);
  EXPECT_STEP(14);
  // Another item must not be clicked while a target reload is still pending; the fixed pause below
  // lets the delayed reload run as well.
  QTRY_VERIFY_WITH_TIMEOUT(!form.TargetReloadPending() && w.DM().TargetTable().Active(), 5000);
  QTest::qWait(500);  // the reload after the pause
  const TPrjData* project = w.Modules->MainDM().CurrentProject();
  QCOMPARE(project->GetItem(project->Count() - 1)->Name(), QStringLiteral("Payment"));
  ClickItem(w, QStringLiteral("Payment"));
  QCOMPARE(w.CurrentItemName(), QStringLiteral("Payment"));
  w.Action("OpenTargetAction")->trigger();
  EXPECT_STEP(15);
  // Before the lookups are made the target grid has no such column, so the list is empty.
  QCOMPARE(ColumnTexts(form, sdTarget, QStringLiteral("StatusId_Lookup")), QStringList());
  // The review of the proposals: every one is taken.
  w.Dialogs.AnswerChoose({0, 1});
  w.Action("AutoCreateLookupDefsTableActionAction")->trigger();
  EXPECT_STEP(16);
  w.Action("OpenTargetAction")->trigger();
  EXPECT_STEP(17);
  // Seventeen entries, one for each of steps 1 to 17, show that no step was offered twice.
  QCOMPARE(taken.size(), 17);  // steps 1 to 17, each once
  // Only the waiting text shows at once; every other one fades in.
  for (const TTakenStep& step : taken) QCOMPARE(step.Immediate, step.Step == 2);

  // The Payment rows (StatusId 2, 2, 1, 4; all paid by payment method 1) show the names of their
  // status and payment method.
  QCOMPARE(ColumnTexts(form, sdTarget, QStringLiteral("StatusId")), QStringList({"2", "2", "1", "4"}));
  // The lookup column shows the status name for each StatusId above, in the same row order: 2
  // gives Verification, 1 Initial, 4 Completed.
  QCOMPARE(ColumnTexts(form, sdTarget, QStringLiteral("StatusId_Lookup")),
           QStringList({"Verification", "Verification", "Initial", "Completed"}));
  QCOMPARE(ColumnTexts(form, sdTarget, QStringLiteral("PaymentMethodId_Lookup")),
           QStringList({"CreditCard", "CreditCard", "CreditCard", "CreditCard"}));

  // The target now matches the source in every table; the source is as it was made.
  const QString a = DemoFile(TCreateDemoDatabases::SourceDatabaseName());
  const QString b = DemoFile(TCreateDemoDatabases::TargetDatabaseName());
  // The PaymentMethod row that was copied from the source and written by the executed script.
  QCOMPARE(Rows(b, QStringLiteral("SELECT Id, Name, DisplayText, MaxAmount FROM PaymentMethod WHERE Id = 5")),
           QStringList({"5|Cash|Cash|500"}));
  // The PaymentStatus row changed to match the source; the test edits nothing by hand, so the
  // source's "01" remains.
  QCOMPARE(Rows(b, QStringLiteral("SELECT StatusId, StatusCode, StatusName, DisplayText FROM PaymentStatus WHERE StatusId = 1")),
           QStringList({"1|01|Initial|Initial Processing"}));
  // The source still holds its five PaymentMethod rows: copying changed only the target.
  QCOMPARE(Rows(a, QStringLiteral("SELECT COUNT(*) FROM PaymentMethod")), QStringList({"5"}));
  // Every row of all five demo tables is the same in both files.
  QCOMPARE(Contents(b), Contents(a));
  QCOMPARE(w.Dialogs.Failures(), QStringList());
#undef EXPECT_STEP
}

void TestGuidedDemo::closingThePanelAsksAboutNextStart_data() {
  QTest::addColumn<int>("answer");
  QTest::addColumn<bool>("shownAtNextStart");
  // The answer is kept as an int for the data table and cast back to TModalResult when it is
  // queued.
  QTest::newRow("yes: hidden at the next start too") << int(mrYes) << false;
  QTest::newRow("no: shown again at the next start") << int(mrNo) << true;
}

void TestGuidedDemo::closingThePanelAsksAboutNextStart() {
  QFETCH(int, answer);
  QFETCH(bool, shownAtNextStart);
  {
    // The first window lives in an inner scope, so it is gone before the second is made, and the
    // second reads only what the first left in the preferences.
    TMainWindowFixture w;
    QVERIFY(!w.Form->DemoPanel()->isHidden());
    // The answer is queued before the click and holds only if the question's text is exactly this
    // one.
    w.Dialogs.AnswerMessage(TModalResult(answer), false,
                            QStringLiteral("You have just clicked the button to close the demo area panel.\r\nWould you like "
                                           "this panel to be hidden the next time you start Rowvane also?\r\n(You can enable "
                                           "it again using the menu \"File, \"Preferences\" option)"));
    auto* close = w.Form->DemoPanel()->findChild<QToolButton*>(QStringLiteral("CloseDemoButton"));
    QVERIFY(close);
    QTest::mouseClick(close, Qt::LeftButton);
    QCOMPARE(w.Dialogs.Failures(), QStringList());
    QVERIFY(w.Dialogs.AllAnswersUsed());
    QVERIFY(w.Form->DemoPanel()->isHidden());
    QVERIFY(!w.Action("ViewDemoPanelAction")->isChecked());
    // Hidden with the panel: the demo's button on the Database tab.
    QVERIFY(!w.Action("InitializeDemoDatabasesAction")->isVisible());
    // close() must return true, so the window really closes before the scope ends.
    QVERIFY(w.Form->close());
  }
  TMainWindowFixture w;
  // The answer decides the stored preference: yes turns the panel off at the next start, no keeps
  // it on.
  QCOMPARE(TPreferences::Instance().ShowDemoPanelAtStartup(), shownAtNextStart);
  QCOMPARE(!w.Form->DemoPanel()->isHidden(), shownAtNextStart);
  QCOMPARE(w.Action("InitializeDemoDatabasesAction")->isVisible(), shownAtNextStart);
}

void TestGuidedDemo::cancelledNewProjectCancelsTheDemo() {
  TMainWindowFixture w;
  // The new project counts as unsaved, so starting the demo first asks whether to save it.
  w.Action("PrjNewAction")->trigger();  // a new project is a change not saved yet
  const int step = w.Form->DemoStep();
  const QString sourceAlias = w.Form->AliasEdit(sdSource)->currentText();
  // Asked whether to save the modified project first: Cancel.
  w.Dialogs.AnswerMessage(mrCancel);
  w.Dialogs.AnswerMessage(mrOk, false, QStringLiteral("Demo cancelled"));
  w.Action("InitializeDemoDatabasesAction")->trigger();
  QCOMPARE(w.Dialogs.Failures(), QStringList());
  QVERIFY(w.Dialogs.AllAnswersUsed());
  // Nothing moved: the demo step, the missing source database file and the source alias all show
  // that the demo did not start.
  QCOMPARE(w.Form->DemoStep(), step);
  QVERIFY(!QFileInfo::exists(DemoFile(TCreateDemoDatabases::SourceDatabaseName())));
  QCOMPARE(w.Form->AliasEdit(sdSource)->currentText(), sourceAlias);
}

QTEST_MAIN(TestGuidedDemo)
#include "tst_GuidedDemo.moc"
