// The main window, driven offscreen through its own actions and controls: the guided demo's
// workflow from the demo databases to the executed script and the reloaded target, the status
// bar, closing a modified project, the alias edits and lists, the quick locator, the guidance
// steps and the start-up choices.
#include "Common/MainWindowFixture.h"
#include "Common/TestEnvironment.h"
#include "Library/quenbyEditorDocHandler.h"
#include "Library/quenbyScriptedDialogs.h"
#include "Source/Components/Grid_Prj.h"
#include "Source/Components/MemDataModel_Prj.h"
#include "Source/Entities/MergeItemBase_RV.h"
#include "Source/Entities/PrjData_RV.h"
#include "Source/System/AppModules_RV.h"
#include "Source/System/ExtraObjects/Actions_RV.h"
#include "Source/System/ExtraObjects/DM_Prj.h"
#include "Source/System/MainDM_RV.h"
#include "Source/System/ExtraObjects/Preferences_RV.h"
#include "Source/UI/MainF_RV.h"
#include "Source/UI/Prefs_Prj.h"
#include "Source/UI/ScriptTab_RV.h"
#include "Source/UI/StatusBar_Prj.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QtTest>
#include <memory>

namespace {

// Returns an empty array when the file cannot be opened, so a missing file compares equal to an
// empty one.
QByteArray ReadAll(const QString& fileName) {
  QFile f(fileName);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The modules and the window, created as the program creates them, over scripted dialogs.
using TWindow = TMainWindowFixture;

// The data rows a side's grid shows (the target grid's new-item line not counted).
int DataRows(const TMainForm& form, TSide side) {
  // Counts the data rows found before the model's last row, which leaves out the target grid's
  // new-item line.
  const TMemDataModel* model = form.GridHandler(side)->Model();
  return model->DataRowsBefore(model->rowCount());
}

// The preferences the tests start from: nothing opened or made at start-up.
void ResetPreferences() {
  // Each call also points the executed-SQL log into the test home and then calls Snapshot.
  TPreferences& p = TPreferences::Instance();
  p.SetLoadLastPrjAtStartup(true);
  p.SetAutoCreateEmptyPrjAtStartup(false);
  p.SetShowDemoPanelAtStartup(true);
  p.SetLastProject(QString());
  p.SetAutoLogFileName(TestHome() + QStringLiteral("/desktop/ExecutedSQL.txt"));
  p.Snapshot();
}

}  // namespace

class TestMainForm : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void initTestCase() { UseTestProgramFolder(); }
  // Each test starts from the reset preferences and an empty appdata folder, so nothing one test
  // writes there is seen by the next.
  void init() {
    ResetPreferences();
    QDir(TestHome() + QStringLiteral("/appdata")).removeRecursively();
    QDir().mkpath(TestHome() + QStringLiteral("/appdata"));
  }

  void demoWorkflowThroughTheWindowsActions();
  void itemCountAndModifiedMark();
  void closingModifiedProjectCancelKeepsFile();
  void windowStateSurvivesRestart();
  void preferencesFromTheMenuSurviveRestart();
  void handTypedAliasLandsInItsListFile();
  void typingInTargetAliasDisconnectsTarget();
  void quickLocatorMakesChosenItemCurrent();
  void guidanceStepOutOfOrderShowsNothing();
  void welcomeFadesInThenShowsTheButtons();
  void startupWithMissingLastProjectOpensNothing();
  void startupWithDamagedLastProjectSaysWhy();
  void menusInOrderAndHiddenOnesHidden();
  void reopenEntriesOpenTheirFile();
  void lockScreenNests();
};

void TestMainForm::demoWorkflowThroughTheWindowsActions() {
  TWindow w;
  // This one command opens the demo project on its first item and connects both sides; the later
  // row counts rest on the demo data, which has 5 source rows and 4 target rows.
  w.Action("InitializeDemoDatabasesAction")->trigger();
  QCOMPARE(w.Dialogs.Failures(), QStringList());
  QVERIFY(w.Modules->MainDM().ProjectOpen());
  QCOMPARE(w.CurrentItemName(), QStringLiteral("PaymentMethod"));
  QVERIFY(w.Form->ConnectedBox(sdSource)->isChecked());
  QVERIFY(w.Form->ConnectedBox(sdTarget)->isChecked());

  w.Action("OpenTargetAction")->trigger();
  w.Action("OpenSourceAction")->trigger();
  QCOMPARE(w.Dialogs.Failures(), QStringList());
  QCOMPARE(DataRows(*w.Form, sdSource), 5);
  QCOMPARE(DataRows(*w.Form, sdTarget), 4);
  QCOMPARE(w.Form->CountLabel(sdTarget)->text(), QStringLiteral("4 records initially"));

  // The copy generates the script for the source-only rows; after it runs, the target should hold
  // 4 + 1 = 5 rows.
  w.Action("CopySourceOnlyRecordsToDestAction")->trigger();
  QCOMPARE(w.Dialogs.Failures(), QStringList());
  w.ClickTab(TMainForm::tbScript);
  QCOMPARE(w.Form->Tabs()->currentIndex(), int(TMainForm::tbScript));
  const QString script = w.Form->ScriptTab()->Text();
  QVERIFY2(script.contains(QStringLiteral("INSERT INTO PaymentMethod")), qPrintable(script));

  w.Action("ExecuteScriptAction")->trigger();
  QCOMPARE(w.Dialogs.Failures(), QStringList());
  // Running the script does not reload the target at once; it only marks a reload as pending.
  QVERIFY(w.Form->TargetReloadPending());

  // Back on the Merge tab the target is read again once, after a short pause.
  QSignalSpy resets(w.Form->Grid(sdTarget)->model(), &QAbstractItemModel::modelReset);
  w.ClickTab(TMainForm::tbMerge);
  QVERIFY(!w.Form->TargetReloadPending());
  QTRY_COMPARE_WITH_TIMEOUT(w.Form->CountLabel(sdTarget)->text(), QStringLiteral("5 records initially"), 3000);
  QCOMPARE(DataRows(*w.Form, sdTarget), 5);
  // The count after the first reload is the baseline; leaving the tab and coming back, then
  // waiting 500 ms, must add no reset, which shows that the reload ran once.
  const int resetsAfterReload = resets.count();
  QVERIFY(resetsAfterReload > 0);
  w.ClickTab(TMainForm::tbDatabase);
  w.ClickTab(TMainForm::tbMerge);
  QTest::qWait(500);
  QCOMPARE(resets.count(), resetsAfterReload);
  QCOMPARE(w.Dialogs.Failures(), QStringList());
}

void TestMainForm::itemCountAndModifiedMark() {
  TWindow w;
  // With no project open, the summary panel is empty and the title is the bare program name.
  QCOMPARE(w.Status(TFrameSeam::spSummary), QString());
  QCOMPARE(w.Form->windowTitle(), QStringLiteral("Rowvane"));
  w.Action("PrjNewAction")->trigger();
  QCOMPARE(w.Status(TFrameSeam::spSummary), QStringLiteral(" 1 merge setup item in project."));
  // A new project holds its first item, which is a change not saved yet.
  QCOMPARE(w.Status(TFrameSeam::spModified), QStringLiteral("Modified"));
  const QString file = TestHome() + QStringLiteral("/saved.RVP");
  QFile::remove(file);
  // The first save asks for a file name, which is answered here from the queue.
  w.Dialogs.AnswerFile(file);
  w.Action("PrjSaveAction")->trigger();
  QCOMPARE(w.Status(TFrameSeam::spModified), QString());

  // Typing into the key edit writes into the current item at once, which marks the project as
  // modified without any other step.
  auto* key = w.Form->findChild<QLineEdit*>(QStringLiteral("PrimaryKeyEdit"));
  QVERIFY(key);
  key->setFocus();
  QTest::keyClicks(key, QStringLiteral("Id"));
  QCOMPARE(w.Status(TFrameSeam::spModified), QStringLiteral("Modified"));
  QCOMPARE(w.Modules->MainDM().CurrentMergeItem()->PrimaryKeySpec(), QStringLiteral("Id"));
  // No file answer is queued for this save; the file chosen by the first save is written again.
  w.Action("PrjSaveAction")->trigger();
  QCOMPARE(w.Dialogs.Failures(), QStringList());
  QVERIFY(QFileInfo::exists(file));
  QCOMPARE(w.Status(TFrameSeam::spModified), QString());
  QVERIFY(w.Form->windowTitle().contains(QStringLiteral("saved.RVP")));
}

void TestMainForm::closingModifiedProjectCancelKeepsFile() {
  const QString file = TestHome() + QStringLiteral("/keep.RVP");
  {
    TWindow w;
    w.Action("PrjNewAction")->trigger();
    w.Dialogs.AnswerFile(file);
    w.Action("PrjSaveAsAction")->trigger();
    QCOMPARE(w.Dialogs.Failures(), QStringList());
  }
  const QByteArray before = ReadAll(file);
  QVERIFY(!before.isEmpty());

  // The window is given the file at creation; the QTRY waits because the project may open after
  // the constructor returns.
  TWindow w(file);
  QTRY_VERIFY(w.Modules->MainDM().ProjectOpen());
  auto* table = w.Form->findChild<QLineEdit*>(QStringLiteral("DestTableNameEdit"));
  table->setFocus();
  QTest::keyClicks(table, QStringLiteral("Other"));
  QCOMPARE(w.Status(TFrameSeam::spModified), QStringLiteral("Modified"));
  // Cancel, given as the answer to the question about unsaved changes, makes close() return false;
  // the window, the project and the Modified mark all stay, and the file's bytes stay the same.
  w.Dialogs.AnswerMessage(mrCancel);
  QVERIFY(!w.Form->close());
  QCOMPARE(w.Dialogs.Failures(), QStringList());
  QVERIFY(w.Form->isVisible());
  QVERIFY(w.Modules->MainDM().ProjectOpen());
  QCOMPARE(w.Status(TFrameSeam::spModified), QStringLiteral("Modified"));
  QCOMPARE(ReadAll(file), before);
  // Let it go without saving.
  w.Dialogs.AnswerMessage(mrNo);
  QVERIFY(w.Form->close());
  QCOMPARE(ReadAll(file), before);
}

void TestMainForm::windowStateSurvivesRestart() {
  QRect geometry;
  {
    TWindow w;
    w.Form->showNormal();
    // Within the offscreen screen (800 x 600): bounds that do not fit are made to fit it.
    w.Form->setGeometry(40, 50, 700, 480);
    QCoreApplication::processEvents();
    // The geometry is read after pending events are processed, so any fitting to the screen is
    // already applied; only the size is compared after the restart.
    geometry = w.Form->geometry();
    w.Action("ViewToolbarAction")->trigger();
    QVERIFY(!w.Form->PartVisible(TFrameSeam::fpToolBar));
    QVERIFY(w.Form->close());
  }
  TWindow w;
  QCOMPARE(w.Form->geometry().size(), geometry.size());
}

void TestMainForm::preferencesFromTheMenuSurviveRestart() {
  {
    TWindow w;
    QVERIFY(!w.Form->DemoPanel()->isHidden());
    bool seen = false;
    // Answers the dialog once it is up (looking for it for up to 5 s).
    auto* poll = new QTimer(w.Form.get());
    int tries = 0;
    QObject::connect(poll, &QTimer::timeout, [&seen, &tries, poll] {
      auto* dialog = qobject_cast<TOptionsForm*>(QApplication::activeModalWidget());
      if (!dialog || !dialog->isVisible()) {
        if (++tries > 500) poll->stop();
        return;
      }
      poll->stop();
      seen = true;
      // The preferences reset leaves the demo-panel option on, so this click turns it off before
      // OK is clicked.
      dialog->findChild<QCheckBox*>(QStringLiteral("ShowDemoPanelAtStartupCheckBox"))->click();
      dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    poll->start(10);
    w.Action("PreferencesAction")->trigger();
    QCOMPARE(w.Dialogs.Failures(), QStringList());
    QVERIFY(w.Action("PreferencesAction")->isEnabled());
    QVERIFY(seen);
    QCOMPARE(w.Dialogs.Failures(), QStringList());
    QVERIFY(w.Form->close());
  }
  // The next run reads them from the settings, not from this run's memory.
  TPreferences::FreeInstance();
  TWindow w;
  QVERIFY(!TPreferences::Instance().ShowDemoPanelAtStartup());
  QVERIFY(!w.Action("ViewDemoPanelAction")->isChecked());
  QVERIFY(w.Form->DemoPanel()->isHidden());
}

void TestMainForm::handTypedAliasLandsInItsListFile() {
  const QString list = TMainForm::AliasListFile(sdTarget);
  QFile::remove(list);
  {
    TWindow w;
    w.Action("PrjNewAction")->trigger();
    w.Form->Tabs()->setCurrentIndex(TMainForm::tbDatabase);
    QComboBox* alias = w.Form->AliasEdit(sdTarget);
    alias->setFocus();
    // Each keystroke updates the target alias in the data module, checked right after typing.
    QTest::keyClicks(alias, QStringLiteral("DSN=shop_copy;"));
    QCOMPARE(w.DM().AliasOf(sdTarget), QStringLiteral("DSN=shop_copy;"));
    // The new project holds unsaved changes, so close() asks about them; No, given as the answer,
    // lets the window close without saving.
    w.Dialogs.AnswerMessage(mrNo);
    QVERIFY(w.Form->close());
    QCOMPARE(w.Dialogs.Failures(), QStringList());
  }
  // The list file is read after the window is gone and split on newlines; the alias must be one of
  // its lines.
  QVERIFY(QString::fromUtf8(ReadAll(list)).split(QLatin1Char('\n')).contains(QStringLiteral("DSN=shop_copy;")));
  // The next window offers it.
  TWindow w;
  // A fresh window loads the list file into the target alias box, so the typed alias is offered
  // there.
  QVERIFY(w.Form->AliasEdit(sdTarget)->findText(QStringLiteral("DSN=shop_copy;")) >= 0);
}

void TestMainForm::typingInTargetAliasDisconnectsTarget() {
  TWindow w;
  w.Action("InitializeDemoDatabasesAction")->trigger();
  QVERIFY(w.DM().TargetConnected());
  QVERIFY(w.Form->ConnectedBox(sdTarget)->isChecked());
  w.Form->Tabs()->setCurrentIndex(TMainForm::tbDatabase);
  QComboBox* alias = w.Form->AliasEdit(sdTarget);
  alias->setFocus();
  // Even an End key press, which moves the cursor and changes no text, disconnects the target,
  // while the source stays connected.
  QTest::keyClick(alias, Qt::Key_End);
  QVERIFY(!w.DM().TargetConnected());
  QVERIFY(!w.Form->ConnectedBox(sdTarget)->isChecked());
  QVERIFY(w.DM().SourceConnected());
  QCOMPARE(w.Dialogs.Failures(), QStringList());
}

void TestMainForm::quickLocatorMakesChosenItemCurrent() {
  TWindow w;
  w.Action("InitializeDemoDatabasesAction")->trigger();
  QCOMPARE(w.CurrentItemName(), QStringLiteral("PaymentMethod"));
  QComboBox* locator = w.Form->QuickLocator();
  locator->setFocus();
  QCoreApplication::processEvents();
  // The locator holds one entry per item of the current project.
  QCOMPARE(locator->count(), w.Modules->MainDM().CurrentProject()->Count());
  // Sorted by name.
  QStringList names;
  for (int i = 0; i < locator->count(); ++i) names << locator->itemText(i);
  QStringList sorted = names;
  // The expected order uses locale-aware comparison, not a plain code-point sort.
  std::sort(sorted.begin(), sorted.end(),
            [](const QString& a, const QString& b) { return QString::localeAwareCompare(a, b) < 0; });
  QCOMPARE(names, sorted);
  const int at = locator->findText(QStringLiteral("PaymentStatus"));
  QVERIFY(at >= 0);
  locator->setCurrentIndex(at);
  // In Qt, setCurrentIndex does not emit activated, which fires only on user choice, so the signal
  // is emitted by hand to make the locator act.
  Q_EMIT locator->activated(at);
  QCOMPARE(w.CurrentItemName(), QStringLiteral("PaymentStatus"));
  QCOMPARE(w.Form->findChild<QLabel*>(QStringLiteral("ItemNameLabel"))->text(), QStringLiteral("PaymentStatus"));
}

void TestMainForm::guidanceStepOutOfOrderShowsNothing() {
  TWindow w;
  QCOMPARE(w.Form->DemoStep(), 1);  // the welcome text was offered at creation
  const QString welcome = w.Form->DemoLabel()->text();
  QVERIFY(welcome.startsWith(QStringLiteral("Welcome to Rowvane!")));
  // Step 9 is asked for while step 1 is shown; both the step number and the label text stay the
  // same.
  w.Form->ShowDemoStep(9, QStringLiteral("out of order"), false);
  QCOMPARE(w.Form->DemoStep(), 1);
  QCOMPARE(w.Form->DemoLabel()->text(), welcome);
  w.Action("ContinueWithDemoAction")->trigger();
  QCOMPARE(w.Form->DemoStep(), 2);
  QVERIFY(w.Form->DemoLabel()->text().contains(QStringLiteral("[Initialize Demo Databases]")));
}

void TestMainForm::welcomeFadesInThenShowsTheButtons() {
  TWindow w;
  QVERIFY(w.Form->IntroButton()->isHidden());
  QVERIFY(w.Form->ContinueDemoButton()->isHidden());
  // The fade is polled for up to 5 s until the brightness reaches 255; only then are the two
  // buttons shown and the label text fully white.
  QTRY_COMPARE_WITH_TIMEOUT(w.Form->DemoBrightness(), 255, 5000);
  QVERIFY(!w.Form->IntroButton()->isHidden());
  QVERIFY(!w.Form->ContinueDemoButton()->isHidden());
  QCOMPARE(w.Form->DemoLabel()->palette().color(QPalette::WindowText), QColor(255, 255, 255));
  // A later text hides them again.
  w.Action("ContinueWithDemoAction")->trigger();
  QVERIFY(w.Form->IntroButton()->isHidden());
  QVERIFY(w.Form->ContinueDemoButton()->isHidden());
}

void TestMainForm::startupWithMissingLastProjectOpensNothing() {
  const QString missing = TestHome() + QStringLiteral("/gone/missing.RVP");
  // Auto-creation is turned on as well, yet the check below expects no project to be made and no
  // folder for the missing path to be created.
  TPreferences::Instance().SetLastProject(missing);
  TPreferences::Instance().SetAutoCreateEmptyPrjAtStartup(true);
  TPreferences::Instance().Snapshot();
  TWindow w;
  // The short wait gives any start-up work that was queued for later a chance to run before the
  // checks.
  QTest::qWait(50);
  QVERIFY(!w.Modules->MainDM().ProjectOpen());
  QVERIFY(!QFileInfo::exists(missing));
  QVERIFY(!QFileInfo::exists(TestHome() + QStringLiteral("/gone")));
  QCOMPARE(w.Status(TFrameSeam::spHint), QStringLiteral("Ready"));
  QCOMPARE(w.Dialogs.Messages().size(), 0);
}

void TestMainForm::startupWithDamagedLastProjectSaysWhy() {
  const QString damaged = TestHome() + QStringLiteral("/damaged.RVP");
  {
    QFile f(damaged);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("this is not a project\n\x01\x02");
  }
  const QByteArray before = ReadAll(damaged);
  TPreferences::Instance().SetLastProject(damaged);
  TPreferences::Instance().Snapshot();
  // The scripted OK answer is passed to the fixture so that it is queued for the message shown
  // when the damaged project is loaded at start-up.
  TWindow w(QString(), [](TqbScriptedDialogs& d) { d.AnswerMessage(mrOk, false, QStringLiteral("is damaged")); });
  // QTRY waits for the start-up load to raise its single message; the window stays up with no
  // project, and the file's bytes are unchanged.
  QTRY_COMPARE(w.Dialogs.Messages().size(), 1);
  QCOMPARE(w.Dialogs.Failures(), QStringList());
  QVERIFY(w.Form->isVisible());
  QVERIFY(!w.Modules->MainDM().ProjectOpen());
  QCOMPARE(ReadAll(damaged), before);
  QVERIFY(!w.Dialogs.Messages().first().Request.Text.isEmpty());
}

void TestMainForm::menusInOrderAndHiddenOnesHidden() {
  TWindow w;
  QStringList visible;
  // Only top-level menus whose actions are visible are collected, so hidden menus such as the
  // guides menu are missing from the list.
  for (QAction* a : w.Form->menuBar()->actions())
    if (a->isVisible()) visible << a->text();
  QCOMPARE(visible, QStringList({"&File", "&View", "Merge Setup Item", "&Script", "&Project", "&Actions", "&Help"}));
  w.Action("ShowTestMenuAction")->trigger();
  QVERIFY(w.Form->PartVisible(TFrameSeam::fpTestMenu));
  // Every command of the tool bar paints an icon.
  for (const char* name : {"PrjNewAction", "PrjOpenAction", "PrjSaveAction", "ExecuteScriptAction", "CreateScriptAction"}) {
    const QIcon icon = w.Action(name)->icon();
    // Asking for a 24 x 24 pixmap checks that the icon really renders, not only that an icon
    // object is set.
    QVERIFY2(!icon.isNull() && !icon.pixmap(24, 24).isNull(), name);
  }
  // The Reopen submenu carries its two commands.
  QStringList reopen;
  for (QAction* a : w.Form->RecentMenu()->actions())
    if (!a->isSeparator()) reopen << a->text();
  QVERIFY(reopen.contains(QStringLiteral("&Clear List")));
  QVERIFY(reopen.contains(QStringLiteral("&Remove Obsolete")));
}

void TestMainForm::reopenEntriesOpenTheirFile() {
  TWindow w;
  const QString first = TestHome() + QStringLiteral("/first.RVP");
  const QString second = TestHome() + QStringLiteral("/second.RVP");
  // Each pass makes a new project and saves it under the next name, so the second file ends up as
  // the open one and both are in the Reopen list.
  for (const QString& file : {first, second}) {
    QFile::remove(file);
    w.Action("PrjNewAction")->trigger();
    w.Dialogs.AnswerFile(file);
    w.Action("PrjSaveAsAction")->trigger();
  }
  QCOMPARE(w.Dialogs.Failures(), QStringList());
  QVERIFY(w.Form->windowTitle().contains(QStringLiteral("second.RVP")));
  // Both files are listed; the entry of the first opens it.
  QAction* entry = nullptr;
  QStringList listed;
  for (QAction* a : w.Form->RecentMenu()->actions()) {
    if (a->isSeparator()) continue;
    listed << a->text();
    // Entries are labelled with the full path in native separators, so the match is made against
    // that form of the path.
    if (a->text() == QDir::toNativeSeparators(first)) entry = a;
  }
  QVERIFY2(entry, qPrintable(listed.join(QLatin1Char('|'))));
  QVERIFY(listed.contains(QDir::toNativeSeparators(second)));
  entry->trigger();
  QCOMPARE(w.Dialogs.Failures(), QStringList());
  QVERIFY(w.Modules->MainDM().ProjectOpen());
  QVERIFY(w.Form->windowTitle().contains(QStringLiteral("first.RVP")));
  QCOMPARE(w.Status(TFrameSeam::spModified), QString());

  // An entry whose file has gone says so and leaves the open project as it is.
  QVERIFY(QFile::remove(second));
  // The deleted file's entry is looked up again; the loop leaves entry on the last action whose
  // text matches.
  for (QAction* a : w.Form->RecentMenu()->actions())
    if (a->text() == QDir::toNativeSeparators(second)) entry = a;
  w.Dialogs.AnswerMessage(mrOk);
  entry->trigger();
  // The queued OK being used up shows that a message was raised; its text names the missing file.
  QVERIFY(w.Dialogs.AllAnswersUsed());
  QVERIFY2(w.Dialogs.Messages().last().Request.Text.contains(QStringLiteral("second.RVP")),
           qPrintable(w.Dialogs.Messages().last().Request.Text));
  QVERIFY(w.Form->windowTitle().contains(QStringLiteral("first.RVP")));
  QVERIFY(w.Modules->MainDM().ProjectOpen());
  // "Remove Obsolete" drops it from the list.
  for (QAction* a : w.Form->RecentMenu()->actions())
    if (a->text() == QStringLiteral("&Remove Obsolete")) a->trigger();
  listed.clear();
  // The list is rebuilt from the menu after Remove Obsolete, so the check sees the current
  // entries.
  for (QAction* a : w.Form->RecentMenu()->actions())
    if (!a->isSeparator()) listed << a->text();
  QVERIFY(!listed.contains(QDir::toNativeSeparators(second)));
  QVERIFY(listed.contains(QDir::toNativeSeparators(first)));
}

void TestMainForm::lockScreenNests() {
  TWindow w;
  QVERIFY(w.Form->updatesEnabled());
  // Two locks need two unlocks before updates are enabled again; a single unlock leaves the outer
  // lock in place.
  w.Form->LockScreen();
  w.Form->LockScreen();
  QVERIFY(!w.Form->updatesEnabled());
  w.Form->UnlockScreen();
  // The outer lock still holds.
  QVERIFY(!w.Form->updatesEnabled());
  w.Form->UnlockScreen();
  QVERIFY(w.Form->updatesEnabled());
}

QTEST_MAIN(TestMainForm)
#include "tst_MainForm.moc"
