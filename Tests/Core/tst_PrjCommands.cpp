// The handlers of the project commands over the program's modules with a headless window and
// scripted dialogs: new project (declined, accepted with its first "Possible" item), deleting
// selected items with the current-item rule and undo, moving with beeps at the ends, hiding,
// Ctrl+P pasting of copied items and Cut, the web and mail failure messages, the view toggles,
// preferences with the demo panel question, closing the demo panel, the information window, the
// About box, the manual and the guide windows asked of the window, and the three open commands on
// real SQLite files with their guidance steps.

#include "Common/TestEnvironment.h"

#include "Library/quenbyEditorDocHandler.h"
#include "Library/quenbyEssentials.h"
#include "Library/quenbyScriptedDialogs.h"
#include "Source/Data/SqliteConnection_RV.h"
#include "Source/Entities/MergeItemBase_RV.h"
#include "Source/Entities/PrjData_RV.h"
#include "Source/Entities/UndoHandler_Prj.h"
#include "Source/Globals_Prj.h"
#include "Source/System/AppModules_RV.h"
#include "Source/System/ExtraObjects/Actions_RV.h"
#include "Source/System/ExtraObjects/Clipboard_RV.h"
#include "Source/System/ExtraObjects/DM_Prj.h"
#include "Source/System/ExtraObjects/FrameSeam_RV.h"
#include "Source/System/ExtraObjects/MainView_RV.h"
#include "Source/System/ExtraObjects/Preferences_RV.h"
#include "Source/System/MainDM_RV.h"
#include "Source/System/PrjCommands_RV.h"
#include "Source/System/PrjViewController_RV.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// QVERIFY returns from this helper on failure, which is why the helper returns void; the calling
// test goes on running.
void WriteText(const QString& path, const QByteArray& text) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(text);
}

// omCreate creates the database file if it is missing. Each call connects, runs the statements and
// disconnects, so the program later opens the file through its own connections.
void RunSql(const QString& path, const QString& sql) {
  TSqliteConnection db(path, TSqliteConnection::omCreate);
  db.Connect();
  db.ExecSQL(sql);
  db.Disconnect();
}

// Test fixture. The scripted dialogs are declared first, so they are destroyed last and outlive
// the headless view, the frame and the modules. The constructor points the view's item table at
// TablesMemData, so the view and the commands work on the same rows.
struct TModules {
  TqbScopedScriptedDialogs dialogs;
  THeadlessMainView view;
  THeadlessFrame frame;
  TAppModules modules;
  TModules() {
    modules.AttachWindow(&view, &frame);
    view.ItemTable = &modules.DM().TablesMemData;
  }
  // Closes source and target and detaches the window while view and frame still exist; members are
  // destroyed in reverse order, modules first.
  ~TModules() {
    modules.DM().CloseBoth();
    modules.AttachWindow(nullptr, nullptr);
  }
  TDM& dm() { return modules.DM(); }
  TAction& action(const char* name) { return modules.Actions().Action(QString::fromLatin1(name)); }
  void execute(const char* name) { action(name).Execute(); }
  TPrjData& project() { return *modules.MainDM().CurrentProject(); }
  // A new project with real items of these names, shown in the item table.
  void NewProject(const QStringList& names, const QString& sourceAlias = QString(), const QString& targetAlias = QString(),
                  const QString& query = QString()) {
    QVERIFY(modules.MainDM().DocHandler().New());
    TPrjData& p = project();
    if (!sourceAlias.isEmpty()) p.SetSourceDBAlias(sourceAlias);
    if (!targetAlias.isEmpty()) p.SetDestDBAlias(targetAlias);
    for (const QString& name : names) {
      // The new item is appended, so the item at Count() - 1 is the one just created.
      p.Add(TMergeItemBase::CreateItem(NodeKind::MergeSetupItem, &p.Values(), &p));
      TMergeItemBase* item = p.GetItem(p.Count() - 1);
      item->SetName(name);
      // Both sides get the same query and "id" as primary key, which lets the open commands load
      // table t from the two SQLite files.
      if (!query.isEmpty()) {
        item->SetSourceQuerySQL(query);
        item->SetDestQuerySQL(query);
        item->SetPrimaryKeySpec(QStringLiteral("id"));
      }
    }
    // The item table is filled once, after every item exists.
    dm().LoadProjectIntoTables(&p);
  }
  QStringList Names() {
    QStringList names;
    for (int i = 0; i < project().Count(); ++i) names << project().GetItem(i)->Name();
    return names;
  }
  // Index is zero-based through the controller, unlike the one-based record ids put in
  // SelectedRecIds.
  void Select(int index) { modules.MainDM().Controller()->SelectIndex(index); }
  QString CurrentName() {
    TMergeItemBase* item = modules.MainDM().CurrentMergeItem();
    return item ? item->Name() : QString();
  }
  // Makes sure DBSetupMemData is open and in an editable state. On an empty table it appends a
  // row, otherwise it edits the current one; a row already being edited or inserted is left as it
  // is. Then it posts both aliases.
  void SetAliases(const QString& source, const QString& target) {
    TMemData& row = dm().DBSetupMemData;
    if (!row.Active()) dm().OpenItemTables(false);
    if (row.State() == dsBrowse) {
      if (row.IsEmpty()) row.Append();
      else row.Edit();
    }
    row.FieldByName(QStringLiteral("SourceDBAlias")).SetValue(source);
    row.FieldByName(QStringLiteral("DestDBAlias")).SetValue(target);
    row.Post();
  }
};

// Record ids are one-based against this list: id 3 is C and id 5 is E, so deleting {3, 5} leaves
// A, B and D.
const QStringList FiveItems{"A", "B", "C", "D", "E"};

}  // namespace

class TestPrjCommands : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void initTestCase();
  void cleanup();
  void newProjectAccepted();
  void newProjectDeclined();
  void deleteSelected_data();
  void deleteSelected();
  void deleteUndoRestoresAndCaptionFollows();
  void moveUpDown();
  void hideItem();
  void pasteCopiedItemsWithCtrlP();
  void cutRemovesAndPasteBrings();
  void pasteWithoutCopiedItemsBeeps();
  void webAndMail_data();
  void webAndMail();
  void viewToggles_data();
  void viewToggles();
  void hiddenItemsToggle();
  void undoWithRecordedItemHidden_data();
  void undoWithRecordedItemHidden();
  void preferencesDemoQuestion_data();
  void preferencesDemoQuestion();
  void closeDemoPanel();
  void continueWithDemo();
  void informationWindow();
  void windowRequests();
  void openCommandsOfferGuidance();
  void openBothNeverReusesATargetQueryAfterTheSourceFailed();
};

// Runs once before all tests.
void TestPrjCommands::initTestCase() { UseTestProgramFolder(); }

// Runs after every test. The undo handler and the clipboard are process-wide objects, so they are
// emptied to keep the tests independent.
void TestPrjCommands::cleanup() {
  TUndoHandler::Instance().Clear();
  static_cast<THeadlessClipboard&>(Clipboard()).Clear();
}

// The aliases posted to DBSetupMemData before New must reach the new project, its DM alias and its
// single "Possible" item. The refresh counter is read first to prove that New refreshes the window
// state.
void TestPrjCommands::newProjectAccepted() {
  TModules m;
  m.SetAliases(QStringLiteral("SrcAlias"), QStringLiteral("DstAlias"));
  const int refreshes = m.frame.StateRefreshes;
  m.execute("PrjNewAction");
  QVERIFY(m.modules.MainDM().ProjectOpen());
  QCOMPARE(m.project().Count(), 1);
  TMergeItemBase* item = m.project().GetItem(0);
  QCOMPARE(item->Name(), QStringLiteral("First New Merge Item Setup"));
  QCOMPARE(item->GetKind(), int(NodeKind::PossibleMergeItem));
  QCOMPARE(m.project().SourceDBAlias(), QStringLiteral("SrcAlias"));
  QCOMPARE(m.project().DestDBAlias(), QStringLiteral("DstAlias"));
  QCOMPARE(m.dm().AliasOf(sdSource), QStringLiteral("SrcAlias"));
  QCOMPARE(m.dm().TablesMemData.RecordCount(), 1);
  QCOMPARE(m.CurrentName(), item->Name());
  QVERIFY(m.frame.StateRefreshes > refreshes);
  QCOMPARE(m.frame.StatusTexts[TFrameSeam::spSummary], QStringLiteral(" 1 merge setup item in project."));
  QVERIFY(m.dialogs.Messages().isEmpty());
}

// Changing the description marks the project modified, which makes New ask to save. Cancel keeps
// the very same project object, and AllAnswersUsed proves the question was asked.
void TestPrjCommands::newProjectDeclined() {
  TModules m;
  m.NewProject({QStringLiteral("Kept")});
  TPrjData* before = &m.project();
  m.project().GetItem(0)->SetDescription(QStringLiteral("changed"));
  m.dialogs.AnswerMessage(mrCancel, false, QStringLiteral("Save changes to the current project?"));
  m.execute("PrjNewAction");
  QCOMPARE(&m.project(), before);
  QCOMPARE(m.Names(), QStringList{QStringLiteral("Kept")});
  QVERIFY(m.dialogs.AllAnswersUsed());
}

// Row 1: the first listed id is 3 (C), so B becomes current. Row 2: the first listed is 5 (E), so
// D. Row 3: the first listed is 3 (C), but B (id 2) goes too, so A is the nearest earlier kept
// item.
void TestPrjCommands::deleteSelected_data() {
  QTest::addColumn<QList<int>>("selection");
  QTest::addColumn<QStringList>("remaining");
  QTest::addColumn<QString>("current");
  QTest::newRow("two items: the one before the first selected becomes current")
      << QList<int>{3, 5} << QStringList{"A", "B", "D"} << QStringLiteral("B");
  QTest::newRow("selection listed last first: the one before the first listed")
      << QList<int>{5, 3} << QStringList{"A", "B", "D"} << QStringLiteral("D");
  QTest::newRow("the item before is selected too: the nearest earlier kept one")
      << QList<int>{3, 2} << QStringList{"A", "D", "E"} << QStringLiteral("A");
  // One item: the table keeps its row number, so the item after the current one's row shows.
  QTest::newRow("one item leaves the choice to the project")
      << QList<int>{2} << QStringList{"A", "C", "D", "E"} << QStringLiteral("E");
}

void TestPrjCommands::deleteSelected() {
  QFETCH(QList<int>, selection);
  QFETCH(QStringList, remaining);
  QFETCH(QString, current);
  TModules m;
  m.NewProject(FiveItems);
  // D is current before the delete; in the one-item row the table keeps row 3, which after
  // removing B holds E.
  m.Select(3);  // D
  m.frame.SelectedRecIds = selection;
  m.execute("DelSlideAction");
  QCOMPARE(m.Names(), remaining);
  QCOMPARE(m.CurrentName(), current);
  QCOMPARE(m.dm().TablesMemData.RecordCount(), remaining.size());
  QVERIFY(m.action("UndoAction").Enabled());
}

// Ids 2 and 4 remove B and D. The undo caption names the command that recorded the step.
void TestPrjCommands::deleteUndoRestoresAndCaptionFollows() {
  TModules m;
  m.NewProject(FiveItems);
  m.frame.SelectedRecIds = {2, 4};
  m.execute("DelSlideAction");
  QCOMPARE(m.Names(), (QStringList{"A", "C", "E"}));
  QCOMPARE(m.action("UndoAction").Caption(), QStringLiteral("&Undo 'Thumbnail -> Delete Selected Merge Setup Items'"));
  m.execute("UndoAction");
  QCOMPARE(m.Names(), FiveItems);
  QCOMPARE(m.dm().TablesMemData.RecordCount(), 5);
  // After the only step is undone nothing is left, so the action is disabled and its caption drops
  // the quoted name.
  QVERIFY(!m.action("UndoAction").Enabled());
  QCOMPARE(m.action("UndoAction").Caption(), QStringLiteral("&Undo "));
  // The restored project counts as modified.
  QVERIFY(m.project().IsModified());
  // Without items the action is disabled and does nothing; the command itself, with nothing
  // selected and no current row, beeps. No undo step either way.
  m.dialogs.AnswerMessage(mrNo, false, QStringLiteral("Save changes"));
  m.NewProject({});
  m.frame.SelectedRecIds.clear();
  const int beeps = m.view.Beeps;
  m.execute("DelSlideAction");
  QCOMPARE(m.view.Beeps, beeps);
  // Calling the command directly gets past the disabled action.
  m.modules.Commands().DeleteSelectedItems(m.action("DelSlideAction").Caption());
  QCOMPARE(m.view.Beeps, beeps + 1);
  QVERIFY(!TUndoHandler::Instance().CanUndo());
}

// A starts at the top, so Up beeps and nothing moves. Down swaps A with B and keeps A current; A
// is then at index 1 with DisplayOrder 2, and the frame shows row 1. A second Down reaches the
// bottom, and a third beeps (Beeps 2).
void TestPrjCommands::moveUpDown() {
  TModules m;
  m.NewProject({"A", "B", "C"});
  m.Select(0);
  m.execute("MoveUpAction");
  QCOMPARE(m.view.Beeps, 1);
  QCOMPARE(m.Names(), (QStringList{"A", "B", "C"}));
  m.execute("MoveDownAction");
  QCOMPARE(m.Names(), (QStringList{"B", "A", "C"}));
  QCOMPARE(m.CurrentName(), QStringLiteral("A"));
  QCOMPARE(m.dm().TablesMemData.FieldByName(QStringLiteral("DisplayOrder")).AsLargeInt(), 2);
  QCOMPARE(m.frame.CurrentRowShown, 1);
  m.execute("MoveDownAction");
  QCOMPARE(m.Names(), (QStringList{"B", "C", "A"}));
  m.execute("MoveDownAction");
  QCOMPARE(m.view.Beeps, 2);
  QCOMPARE(m.Names(), (QStringList{"B", "C", "A"}));
  m.execute("MoveUpAction");
  QCOMPARE(m.Names(), (QStringList{"B", "A", "C"}));
  QCOMPARE(m.CurrentName(), QStringLiteral("A"));
  QVERIFY(m.project().IsModified());
}

// Hiding with no items beeps and applies no filter. With B current, only B is hidden, the filter
// is applied once and no further beep follows.
void TestPrjCommands::hideItem() {
  TModules m;
  m.NewProject({});
  m.execute("HideItemAction");
  QCOMPARE(m.view.Beeps, 1);
  QCOMPARE(m.frame.HiddenFilters, 0);
  m.NewProject({"A", "B"});
  m.Select(1);
  m.execute("HideItemAction");
  QVERIFY(m.project().GetItem(1)->Hidden());
  QVERIFY(!m.project().GetItem(0)->Hidden());
  QCOMPARE(m.frame.HiddenFilters, 1);
  QCOMPARE(m.view.Beeps, 1);
}

// UpdateActions is called so Paste's enabled state reflects the new clipboard contents. The copy
// is appended at index 2, becomes current and keeps the destination table name; undo removes it
// again.
void TestPrjCommands::pasteCopiedItemsWithCtrlP() {
  TModules m;
  m.NewProject({"A", "B"});
  m.project().GetItem(0)->SetDestTableName(QStringLiteral("ATable"));
  m.modules.MainDM().CopyItemsToClipboard({m.project().GetItem(0)});
  m.modules.Actions().UpdateActions();
  TAction& paste = m.action("PasteAction");
  QCOMPARE(paste.ShortCut(), QStringLiteral("Ctrl+P"));
  QVERIFY(paste.Enabled());
  paste.Execute();
  QCOMPARE(m.Names(), (QStringList{"A", "B", "A"}));
  QCOMPARE(m.project().GetItem(2)->DestTableName(), QStringLiteral("ATable"));
  QCOMPARE(m.CurrentName(), QStringLiteral("A"));
  QCOMPARE(m.modules.MainDM().Controller()->CurrentItemIndex(), 2);
  QCOMPARE(m.dm().TablesMemData.RecordCount(), 3);
  QCOMPARE(m.action("UndoAction").Caption(), QStringLiteral("&Undo 'Project -> Paste'"));
  m.execute("UndoAction");
  QCOMPARE(m.Names(), (QStringList{"A", "B"}));
}

// With id 2 selected, Cut removes B and records an undo step. Copy then puts A (id 1) on the
// clipboard in place of B, so Paste appends A.
void TestPrjCommands::cutRemovesAndPasteBrings() {
  TModules m;
  m.NewProject({"A", "B", "C"});
  // Cut and Copy stay disabled in the window, and as actions they do nothing; the commands
  // behind them copy the selected items.
  m.modules.Actions().UpdateActions();
  QVERIFY(!m.action("CutAction").Enabled());
  m.frame.SelectedRecIds = {2};
  m.execute("CutAction");
  QCOMPARE(m.Names(), (QStringList{"A", "B", "C"}));
  m.modules.Commands().Cut();
  QCOMPARE(m.Names(), (QStringList{"A", "C"}));
  QCOMPARE(m.action("UndoAction").Caption(), QStringLiteral("&Undo 'Thumbnail -> Cut'"));
  m.frame.SelectedRecIds = {1};
  m.modules.Commands().Copy();  // replaces the clipboard with A
  m.execute("PasteAction");
  QCOMPARE(m.Names(), (QStringList{"A", "C", "A"}));
}

// Data in a foreign format is enough to enable Paste, but executing finds no copied items: one
// beep, no change and no undo step.
void TestPrjCommands::pasteWithoutCopiedItemsBeeps() {
  TModules m;
  m.NewProject({"A"});
  Clipboard().SetData(QStringLiteral("application/x-qt-image"), QByteArray("png"));
  m.modules.Actions().UpdateActions();
  QVERIFY(m.action("PasteAction").Enabled());
  m.execute("PasteAction");
  QCOMPARE(m.view.Beeps, 1);
  QCOMPARE(m.Names(), QStringList{QStringLiteral("A")});
  QVERIFY(!TUndoHandler::Instance().CanUndo());
}

void TestPrjCommands::webAndMail_data() {
  QTest::addColumn<QString>("action");
  QTest::addColumn<bool>("shellWorks");
  QTest::addColumn<QString>("url");
  QTest::addColumn<QString>("message");
  const QString browser =
      QStringLiteral("Unable to start your internet browser. \nThe address containing the information is \"%1\".");
  QTest::newRow("product page opens") << "WWWProductAction" << true << "http://www.quenbix.example/rowvane" << QString();
  QTest::newRow("product page fails") << "WWWProductAction" << false << "http://www.quenbix.example/rowvane"
                                      << browser.arg(QStringLiteral("www.quenbix.example/rowvane"));
  QTest::newRow("maker page fails") << "WWWQuenbyAction" << false << "http://www.quenbix.example"
                                    << browser.arg(QStringLiteral("www.quenbix.example"));
  QTest::newRow("mail opens") << "MailAction" << true << "mailto:support@quenbix.example?subject=" << QString();
  QTest::newRow("mail fails") << "MailAction" << false << "mailto:support@quenbix.example?subject="
                              << "Unable to start your mail program.";
}

// AnswerUrl scripts whether the desktop opens the address. An OK answer is queued only for the
// failure message.
void TestPrjCommands::webAndMail() {
  QFETCH(QString, action);
  QFETCH(bool, shellWorks);
  QFETCH(QString, url);
  QFETCH(QString, message);
  TModules m;
  m.dialogs.AnswerUrl(shellWorks);
  if (!message.isEmpty()) m.dialogs.AnswerMessage(mrOk);
  m.modules.Actions().Execute(action);
  QCOMPARE(m.dialogs.OpenedUrls().size(), 1);
  // startsWith because the mail address continues after "subject=".
  QVERIFY2(m.dialogs.OpenedUrls().first().toString().startsWith(url), qPrintable(m.dialogs.OpenedUrls().first().toString()));
  if (message.isEmpty()) {
    QVERIFY(m.dialogs.Messages().isEmpty());
  } else {
    QCOMPARE(m.dialogs.Messages().size(), 1);
    QCOMPARE(m.dialogs.Messages().first().Request.Text, message);
  }
}

void TestPrjCommands::viewToggles_data() {
  QTest::addColumn<QString>("action");
  QTest::addColumn<int>("part");
  QTest::newRow("tool bar") << "ViewToolbarAction" << int(TFrameSeam::fpToolBar);
  QTest::newRow("status bar") << "ViewStatusbarAction" << int(TFrameSeam::fpStatusBar);
  QTest::newRow("project window") << "ViewProjectWindowAction" << int(TFrameSeam::fpProjectPanel);
  QTest::newRow("main area") << "ViewMainAreaAction" << int(TFrameSeam::fpMainArea);
  QTest::newRow("grouping panel") << "ViewGroupingPanelAction" << int(TFrameSeam::fpGroupingPanel);
  QTest::newRow("test menu") << "ShowTestMenuAction" << int(TFrameSeam::fpTestMenu);
  QTest::newRow("demo panel") << "ViewDemoPanelAction" << int(TFrameSeam::fpDemoPanel);
}

// The start state is read rather than assumed. Two executions must flip both the action's check
// and the frame part, then flip them back.
void TestPrjCommands::viewToggles() {
  QFETCH(QString, action);
  QFETCH(int, part);
  TModules m;
  QVERIFY(m.modules.MainDM().DocHandler().New());  // the project window's toggle needs a project
  TAction& a = m.modules.Actions().Action(action);
  const bool before = a.Checked();
  a.Execute();
  QCOMPARE(a.Checked(), !before);
  QCOMPARE(m.frame.Parts[part], !before);
  a.Execute();
  QCOMPARE(a.Checked(), before);
  QCOMPARE(m.frame.Parts[part], before);
}

// Refresh makes the table drop B's row after hiding (3 to 2). The toggle brings hidden rows back
// (3) and removes them again (2).
void TestPrjCommands::hiddenItemsToggle() {
  TModules m;
  m.NewProject({"A", "B", "C"});
  m.Select(1);
  m.execute("HideItemAction");
  m.dm().TablesMemData.Refresh();
  QCOMPARE(m.dm().TablesMemData.RecordCount(), 2);
  m.execute("HiddenItemsVisibleAction");
  QVERIFY(m.action("HiddenItemsVisibleAction").Checked());
  QVERIFY(m.frame.HiddenItemsShown);
  QCOMPARE(m.dm().TablesMemData.RecordCount(), 3);
  m.execute("HiddenItemsVisibleAction");
  QVERIFY(!m.frame.HiddenItemsShown);
  QCOMPARE(m.dm().TablesMemData.RecordCount(), 2);
}

// mrNone means no question is scripted. The question comes only when the dialog returns OK while
// the panel is hidden, and only Yes re-lays out the window.
void TestPrjCommands::preferencesDemoQuestion_data() {
  QTest::addColumn<bool>("dialogOk");
  QTest::addColumn<bool>("panelShown");
  QTest::addColumn<int>("answer");  // mrNone: no question expected
  QTest::addColumn<bool>("panelAfter");
  QTest::newRow("OK, panel hidden, Yes shows it") << true << false << int(mrYes) << true;
  QTest::newRow("OK, panel hidden, No keeps it hidden") << true << false << int(mrNo) << false;
  QTest::newRow("OK, panel already shown: no question") << true << true << int(mrNone) << true;
  QTest::newRow("Cancel: no question") << false << false << int(mrNone) << false;
}

void TestPrjCommands::preferencesDemoQuestion() {
  QFETCH(bool, dialogOk);
  QFETCH(bool, panelShown);
  QFETCH(int, answer);
  QFETCH(bool, panelAfter);
  TModules m;
  // The preference singleton is shared by all tests; the demo panel must be enabled for next time
  // before the question can arise.
  TPreferences::Instance().SetShowDemoPanelAtStartup(true);
  m.action("ViewDemoPanelAction").SetChecked(panelShown);
  m.frame.PreferencesAnswer = dialogOk;
  if (answer != mrNone)
    m.dialogs.AnswerMessage(TModalResult(answer), false,
                            QStringLiteral("You enabled the demo area for next time, do you also want it to be displayed now?"));
  m.execute("PreferencesAction");
  QCOMPARE(m.frame.PreferencesShown, 1);
  QCOMPARE(m.dialogs.Messages().size(), answer != mrNone ? 1 : 0);
  QCOMPARE(m.action("ViewDemoPanelAction").Checked(), panelAfter);
  QCOMPARE(m.frame.Relayouts, answer == mrYes ? 1 : 0);
  QVERIFY(m.dialogs.AllAnswersUsed());
}

// Yes confirms closing: the panel and the demo database action are hidden and the startup
// preference is cleared. The last line sets the shared preference back for later tests.
void TestPrjCommands::closeDemoPanel() {
  TModules m;
  TPreferences::Instance().SetShowDemoPanelAtStartup(true);
  m.dialogs.AnswerMessage(mrYes, false, QStringLiteral("You have just clicked the button to close the demo area panel."));
  m.execute("CloseDemoAction");
  QVERIFY(!m.action("ViewDemoPanelAction").Checked());
  QVERIFY(!m.frame.Parts[TFrameSeam::fpDemoPanel]);
  QVERIFY(!m.action("InitializeDemoDatabasesAction").Visible());
  QVERIFY(!TPreferences::Instance().ShowDemoPanelAtStartup());
  QVERIFY(m.dialogs.Messages().first().Request.Text.endsWith(
      QStringLiteral("(You can enable it again using the menu \"File, \"Preferences\" option)")));
  TPreferences::Instance().SetShowDemoPanelAtStartup(true);
}

// The command hides the demo buttons and shows guidance step 1 once.
void TestPrjCommands::continueWithDemo() {
  TModules m;
  m.frame.DemoButtonsVisible = true;
  m.execute("ContinueWithDemoAction");
  QVERIFY(!m.frame.DemoButtonsVisible);
  QCOMPARE(m.view.DemoSteps.size(), 1);
  QCOMPARE(m.view.DemoSteps.first().first, 1);
  QVERIFY(m.view.DemoSteps.first().second.endsWith(QStringLiteral("just click the [Initialize Demo Databases] button.")));
}

void TestPrjCommands::informationWindow() {
  TModules m;
  const QString doc = TestHome() + QStringLiteral("/program/Doc");
  QDir(doc).removeRecursively();
  m.execute("ShowBasicTextAction");
  QCOMPARE(m.frame.InformationWindows.size(), 1);
  QCOMPARE(m.frame.InformationWindows.at(0).Title, QStringLiteral("Important/things you NEED to know"));
  QCOMPARE(m.frame.InformationWindows.at(0).Width, 700);
  QCOMPARE(m.frame.InformationWindows.at(0).Height, 550);
  QVERIFY(m.frame.InformationWindows.at(0).DocumentFile.isEmpty());
  QDir().mkpath(doc);
  WriteText(doc + QStringLiteral("/Intro.html"), "<p>Intro</p>");
  m.execute("ShowBasicTextAction");
  QCOMPARE(QFileInfo(m.frame.InformationWindows.at(1).DocumentFile), QFileInfo(doc + QStringLiteral("/Intro.html")));
}

// Exit only asks the frame to close, and Select All beeps once here.
void TestPrjCommands::windowRequests() {
  TModules m;
  m.execute("AboutAction");
  m.execute("ExitAction");
  m.execute("SelectAllAction");
  QCOMPARE(m.frame.AboutShown, 1);
  QCOMPARE(m.frame.CloseRequests, 1);
  QCOMPARE(m.view.Beeps, 1);
  // Contents hands the manual to the desktop.
  m.dialogs.AnswerUrl(true);
  m.execute("HelpContentsAction");
  QCOMPARE(m.dialogs.OpenedUrls().last(), QUrl::fromLocalFile(m.modules.MainDM().HelpFile()));
  // Each guide command opens its own guide window.
  for (const char* guide : {"BestPSystemKeyAction", "BestPLoggingAction", "BestPDescTablesAction", "BestPDBVersioningAction",
                            "BestPLayerAction", "BestPChangeTrackingAction"})
    m.execute(guide);
  // The list order matches the order in which the guide commands ran.
  QCOMPARE(m.frame.GuidesShown,
           QList<TFrameSeam::TGuide>({TFrameSeam::gdSystemKey, TFrameSeam::gdLogging, TFrameSeam::gdDescriptionTables,
                                      TFrameSeam::gdDatabaseVersioning, TFrameSeam::gdLayering, TFrameSeam::gdChangeTracking}));
}

// The source holds two rows and the target one. Opening only the target shows the merge tab,
// records steps 4, 15 and 17, and enables deleting target records, while copying source-only
// records waits for the source.
void TestPrjCommands::openCommandsOfferGuidance() {
  QTemporaryDir dir;
  const QString source = dir.filePath(QStringLiteral("source.db"));
  const QString target = dir.filePath(QStringLiteral("target.db"));
  RunSql(source, QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT); INSERT INTO t VALUES (1, 'a'), (2, 'b')"));
  RunSql(target, QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT); INSERT INTO t VALUES (1, 'x')"));
  TModules m;
  m.NewProject({QStringLiteral("T")}, QStringLiteral("sqlite:") + source, QStringLiteral("sqlite:") + target,
               QStringLiteral("SELECT * FROM t"));
  m.execute("OpenTargetAction");
  QCOMPARE(m.frame.MergeTabShown, 1);
  QVERIFY(m.dm().TargetTable().Active());
  QCOMPARE(m.dm().TargetTable().RecordCount(), 1);
  QList<int> steps;
  for (const auto& step : m.view.DemoSteps) steps << step.first;
  QCOMPARE(steps, (QList<int>{4, 15, 17}));
  QVERIFY(m.view.DemoSteps.first().second.endsWith(QStringLiteral("Click the [Open Source] button now.")));
  QVERIFY(m.action("DeleteAllRecordsFromDestinationAction").Enabled());
  QVERIFY(!m.action("CopySourceOnlyRecordsToDestAction").Enabled());

  m.view.DemoSteps.clear();
  // Once the source is open, step 5 follows and the copy command becomes enabled.
  m.execute("OpenSourceAction");
  QCOMPARE(m.view.DemoSteps.size(), 1);
  QCOMPARE(m.view.DemoSteps.first().first, 5);
  QVERIFY(m.view.DemoSteps.first().second.endsWith(
      QStringLiteral("Select the menu \"Actions\", \"Copy 'source only' records to target\" option.")));
  QVERIFY(m.action("CopySourceOnlyRecordsToDestAction").Enabled());

  m.view.DemoSteps.clear();
  m.dm().CloseBoth();
  m.execute("OpenBothSourceAndTargetAction");
  // Each open command showed the merge tab once, so the count reaches 3.
  QCOMPARE(m.frame.MergeTabShown, 3);
  QVERIFY(m.dm().SourceTable().Active() && m.dm().TargetTable().Active());
  QCOMPARE(m.view.DemoSteps.size(), 1);
  QCOMPARE(m.view.DemoSteps.first().first, 10);
  QVERIFY(m.view.DemoSteps.first().second.contains(QStringLiteral("\"Change 'difference' records to match source\"")));
  QVERIFY(m.dialogs.Messages().isEmpty());
}

// "Open Source & Target" runs the target's query ahead while the source loads; when the source
// fails, that result is dropped: a later open of the target reads the table as it is then.
void TestPrjCommands::openBothNeverReusesATargetQueryAfterTheSourceFailed() {
  QTemporaryDir dir;
  const QString source = dir.filePath(QStringLiteral("source.db"));
  const QString target = dir.filePath(QStringLiteral("target.db"));
  RunSql(source, QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT); INSERT INTO t VALUES (1, 'a')"));
  RunSql(target, QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT); INSERT INTO t VALUES (1, 'x')"));
  TModules m;
  m.NewProject({QStringLiteral("T")}, QStringLiteral("sqlite:") + source, QStringLiteral("sqlite:") + target,
               QStringLiteral("SELECT * FROM t"));
  // A successful first run shows that both sides load; after CloseBoth the tables are closed but
  // the connections stay.
  m.execute("OpenBothSourceAndTargetAction");
  QVERIFY(m.dm().SourceTable().Active() && m.dm().TargetTable().Active());
  m.dm().CloseBoth();
  QVERIFY(m.dm().SourceConnected() && m.dm().TargetConnected());

  // Overriding the source query makes the source load fail while the target's query can still have
  // run.
  m.view.QueryOverride[sdSource] = QStringLiteral("SELECT * FROM no_such_table");
  // The load failure goes up to the application's exception handler.
  QVERIFY_THROWS_EXCEPTION(std::exception, m.execute("OpenBothSourceAndTargetAction"));
  QVERIFY(!m.dm().SourceTable().Active());
  QVERIFY(!m.dm().TargetTable().Active());
  m.dm().CloseBoth();
  // A second target row is added after the failure. A count of 2 shows the target was read again,
  // not the earlier one-row result.
  RunSql(target, QStringLiteral("INSERT INTO t VALUES (2, 'y')"));
  m.execute("OpenTargetAction");
  QVERIFY(m.dm().TargetTable().Active());
  QCOMPARE(m.dm().TargetTable().RecordCount(), 2);
}

// Row 1: both items are hidden, so the table never has a row. Row 2: only A is hidden; it is shown
// while the step is recorded so it can be current, then hidden again, which leaves B as the only
// row.
void TestPrjCommands::undoWithRecordedItemHidden_data() {
  QTest::addColumn<QList<bool>>("hidden");
  QTest::addColumn<bool>("shownWhileRecorded");  // hidden items visible when the step is recorded
  QTest::addColumn<int>("rowsAfterUndo");
  QTest::newRow("every item hidden") << QList<bool>{true, true} << false << 0;
  QTest::newRow("current item hidden since") << QList<bool>{true, false} << true << 1;
}

void TestPrjCommands::undoWithRecordedItemHidden() {
  QFETCH(QList<bool>, hidden);
  QFETCH(bool, shownWhileRecorded);
  QFETCH(int, rowsAfterUndo);
  TModules m;
  m.NewProject({"A", "B"});
  for (int i = 0; i < hidden.size(); ++i) m.project().GetItem(i)->SetHidden(hidden.at(i));
  m.modules.MainDM().CopyItemsToClipboard({m.project().GetItem(1)});
  // The hidden items must be visible before the reload so that index 0 refers to A.
  if (shownWhileRecorded) m.execute("HiddenItemsVisibleAction");
  m.dm().LoadProjectIntoTables(&m.project());
  if (shownWhileRecorded) m.Select(0);
  m.execute("PasteAction");
  QCOMPARE(m.Names(), (QStringList{"A", "B", "B"}));
  // Hiding A again takes away the row of the item that was current when the paste was recorded.
  if (shownWhileRecorded) m.execute("HiddenItemsVisibleAction");
  // The item that was current has no row to go back to: the project comes back all the same.
  m.execute("UndoAction");
  QCOMPARE(m.Names(), (QStringList{"A", "B"}));
  QCOMPARE(m.dm().TablesMemData.RecordCount(), rowsAfterUndo);
  QVERIFY(!m.action("UndoAction").Enabled());
}

QTEST_GUILESS_MAIN(TestPrjCommands)
#include "tst_PrjCommands.moc"
