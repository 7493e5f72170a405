// The action catalogue: every action in its list with its caption, short cut, image, check and
// visibility; the hints given at start-up and the second-hint assertion; the enabling rules over
// a real project and real SQLite row tables (no project, a project without items, a project with
// items, only the target open, both sides open), the paste rule, the project splitter and the
// demo panel; the handlers of the providers attached to the declared actions; the save dialog.

#include "Common/CompareFixture.h"
#include "Common/TestEnvironment.h"

#include "Library/quenbyEditorDocHandler.h"
#include "Library/quenbyEssentials.h"
#include "Library/quenbyScriptedDialogs.h"
#include "Source/Entities/UndoHandler_Prj.h"
#include "Source/Globals_Prj.h"
#include "Source/Logic/TextStyleCommands_Prj.h"
#include "Source/System/AppModules_RV.h"
#include "Source/System/ExtraObjects/Actions_RV.h"
#include "Source/System/ExtraObjects/Clipboard_RV.h"
#include "Source/System/ExtraObjects/DM_Prj.h"
#include "Source/System/ExtraObjects/FrameSeam_RV.h"
#include "Source/System/ExtraObjects/MainView_RV.h"
#include "Source/System/MainDM_RV.h"

#include <QDir>
#include <QFile>
#include <QtTest>
#include <memory>

namespace {

// QVERIFY returns only from this helper, so after a failed open the caller carries on, but the
// test is still marked as failed.
void WriteText(const QString& path, const QByteArray& text) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(text);
}

// The program's modules with a headless window and scripted dialogs.
struct TModules {
  // The dialogs are declared first, so they exist before the modules are built and outlive them.
  TqbScopedScriptedDialogs dialogs;
  THeadlessMainView view;
  THeadlessFrame frame;
  TAppModules modules;
  // The modules are wired to the headless view and frame, and the destructor body detaches them
  // before any member is destroyed.
  TModules() { modules.AttachWindow(&view, &frame); }
  ~TModules() { modules.AttachWindow(nullptr, nullptr); }
  TActionsDM& actions() { return modules.Actions(); }
  TAction& action(const char* name) { return modules.Actions().Action(QString::fromLatin1(name)); }
  // After New, the project is mirrored into the tables that the enabling rules read.
  void NewProject() {
    QVERIFY(modules.MainDM().DocHandler().New());
    modules.DM().LoadProjectIntoTables(modules.MainDM().CurrentProject());
  }
  void AddItem(const QString& name) {
    TPrjData& project = *modules.MainDM().CurrentProject();
    // The new item is always appended, so the last index is the one being named. The tables are
    // then reloaded so the item shows up in them.
    project.Add(TMergeItemBase::CreateItem(NodeKind::MergeSetupItem, &project.Values(), &project));
    project.GetItem(project.Count() - 1)->SetName(name);
    modules.DM().LoadProjectIntoTables(&project);
  }
};

}  // namespace

class TestActionCatalogue : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void initTestCase();
  void cleanup();
  void catalogue_data();
  void catalogue();
  void everyActionDeclaredOnce();
  void noActionHasCtrlV();
  void mailCaptionNamesMaker();
  void runTimeHints();
  void secondHintIsAnAssertionNamingTheAction();
  void enabledWithoutProject();
  void enabledWithProjectWithoutItems();
  void enabledWithItems();
  void undoCaptionFollowsHistory();
  void sides_data();
  void sides();
  void pasteRule_data();
  void pasteRule();
  void projectSplitter_data();
  void projectSplitter();
  void demoPanelRule();
  void providersAttachToDeclaredActions();
  void currentProjectWithoutProjectAsserts();
  void askSaveXMLFileName();
  void disabledActionDoesNothing();
  void commandUnitRulesRunInTheirPlace();
};

// Done once before all tests, because start-up reports a missing manual in the program folder.
void TestActionCatalogue::initTestCase() { UseTestProgramFolder(); }

// The undo history and the clipboard are shared between tests. Clearing them after each test stops
// one test's entries or data from enabling Undo or Paste in the next. The cast relies on
// Clipboard() being the headless clipboard in this program.
void TestActionCatalogue::cleanup() {
  TUndoHandler::Instance().Clear();
  static_cast<THeadlessClipboard&>(Clipboard()).Clear();
}

void TestActionCatalogue::catalogue_data() {
  QTest::addColumn<QString>("list");
  QTest::addColumn<QString>("caption");
  QTest::addColumn<QString>("shortCut");
  QTest::addColumn<int>("image");
  QTest::addColumn<bool>("checked");
  QTest::addColumn<bool>("visible");
  // By default a row has no short cut, image -1, is unchecked and is visible. The row tag is the
  // action's name.
  auto row = [](const char* name, const char* list, const char* caption, const char* shortCut = "", int image = -1,
                bool checked = false, bool visible = true) {
    // Captions are read as UTF-8, while the list names and short cuts are Latin-1.
    QTest::newRow(name) << QString::fromLatin1(list) << QString::fromUtf8(caption) << QString::fromLatin1(shortCut) << image
                        << checked << visible;
  };
  row("InitializeDemoDatabasesAction", "ActionList", "Initialize Demo Databases");
  row("CloseDemoAction", "ActionList", "X Close Demo Panel");
  // The checked flag is passed only for actions that start checked.
  row("ViewDemoPanelAction", "ActionList", "Demo Panel Visible", "", -1, true);
  row("ShowBasicTextAction", "ActionList", "Important/things you NEED to know");
  row("ContinueWithDemoAction", "ActionList", "Continue with demo");
  row("ExecuteScriptAction", "FileActionList", "&Execute Script", "F9", 3);
  row("PrjNewAction", "FileActionList", "&Create New Project", "", 0);
  row("PrjOpenAction", "FileActionList", "&Open...", "", 1);
  row("PrjSaveAction", "FileActionList", "&Save", "Ctrl+S", 2);
  row("PrjSaveAsAction", "FileActionList", "Save &As...");
  row("PrjCloseAction", "FileActionList", "&Close");
  row("ExitAction", "FileActionList", "E&xit");
  row("PreferencesAction", "MainActionList", "&Preferences...");
  row("WWWProductAction", "MainActionList", "Rowvane Home Page");
  row("WWWQuenbyAction", "MainActionList", "Harnlow Home Page");
  row("EditGlobalDefaultsAction", "MainActionList", "Defaults...", "", -1, false, false);
  row("ShowTestMenuAction", "MainActionList", "Show Test Menu", "Ctrl+Alt+T");
  row("DelSlideAction", "TableActionList", "Delete Selected Merge Setup Items", "", 26);
  row("AddTableSetupAction", "TableActionList", "Add New Merge Setup Item...");
  row("MoveDownAction", "TableActionList", "Move Current Merge Setup Item Down In List");
  row("MoveUpAction", "TableActionList", "Move Current Merge Setup Items Up In List");
  row("AddLookupAction", "TableActionList", "Add Lookup...");
  row("DeleteLookupAction", "TableActionList", "Delete Lookup...");
  row("EditLookupAction", "TableActionList", "Edit Lookup...");
  row("HideItemAction", "TableActionList", "Hide Merge Setup Item");
  row("SaveTargetGridAsXMLAction", "TableActionList", "Save Target Contents as XML...");
  row("EditPrjSettingsAction", "ProjectActionList", "Edit Settings...", "", 24, false, false);
  row("AutoCreateLookupDefsProjectAction", "ProjectActionList", "Auto create lookup definitions for project...");
  row("AutoCreateLookupDefsTableActionAction", "ProjectActionList", "Auto create lookup definitions for merge setup item...");
  row("PopulateAction", "ProjectActionList", "Refresh/Populate Project");
  row("SaveRowvaneXMLDBDefinitionAction", "ProjectActionList", "Save Rowvane XML Database Definition...");
  row("UpgradeDBFromXMLDDAction", "ProjectActionList", "Upgrade via Rowvane XML Database Definition...");
  row("DeleteFromMultibleTablesAction", "ProjectActionList", "Delete Records in Target Automatically From...", "", -1, false,
      false);
  row("ViewToolbarAction", "ViewActionList", "Tool Bar", "", -1, true);
  row("ViewMainAreaAction", "ViewActionList", "Main Area", "Shift+F1", -1, true, false);
  row("ViewStatusbarAction", "ViewActionList", "Status Bar", "", -1, true);
  row("RefreshAction", "ViewActionList", "&Refresh", "F5", -1, false, false);
  row("ViewProjectWindowAction", "ViewActionList", "Project", "Shift+F3", -1, true);
  row("ViewGroupingPanelAction", "ViewActionList", "Grouping Panel", "", -1, false, false);
  row("HiddenItemsVisibleAction", "ViewActionList", "Show Hidden Items");
  row("AboutAction", "ToolkitActionList", "About...");
  row("HelpContentsAction", "ToolkitActionList", "Contents", "F1");
  row("DeleteAllRecordsFromDestinationAction", "ToolkitActionList", "Mark all target records for deletion");
  row("CopySourceOnlyRecordsToDestAction", "ToolkitActionList", "Copy 'source only' records to target");
  row("CopySelectedSourceOnlyRecordsToDestinationAction", "ToolkitActionList", "Copy selected 'source only' records to target");
  row("ChangeRecsWithDifferencesToEqualSourceAction", "ToolkitActionList", "Change 'difference' records to match source");
  row("ChangeDataToEqualSourceAction", "ToolkitActionList", "Copy, change and delete records to match source");
  row("DeleteDestOnlyRecordsAction", "ToolkitActionList", "Mark 'target only' records for deletion");
  row("ChangeDataToEqualSourceNoDeleteAction", "ToolkitActionList", "Copy and change records to match source (No delete)");
  row("CreateScriptAction", "ToolkitActionList", "Create Script Automatically", "", 4);
  row("QuickFillTableSetupAction", "ToolkitActionList", "Smart Fill In Merge Setup Item...");
  row("QueryOpenAction", "ToolkitActionList", "&Open", "F7");
  row("OpenSourceAction", "ToolkitActionList", "Open Source", "F3");
  row("OpenTargetAction", "ToolkitActionList", "Open Target (Destination)", "F4");
  row("OpenBothSourceAndTargetAction", "ToolkitActionList", "Open Source && Target", "Ctrl+O");
  row("ApplyTextStyleAction", "ToolkitActionList", "Apply a Text Style (for current column)..");
  row("ReplaceSubStringAction", "ToolkitActionList", "Replace Sub Strings (for current column)...");
  row("DeleteAllRecordsViaDeleteAllFromDestinationAction", "ToolkitActionList",
      "DeleteAllRecordsViaDeleteAllFromDestinationAction");
  row("UndoAction", "EditActionList", "&Undo ", "Ctrl+Z", 23);  // "UNDO" until the first update
  row("CutAction", "EditActionList", "Cut", "Ctrl+X", 20);
  row("CopyAction", "EditActionList", "Copy", "Ctrl+C", 21);
  row("PasteAction", "EditActionList", "Paste", "Ctrl+P", 22);
  row("PasteShortcutAction", "EditActionList", "Paste Shortcut", "", 22, false, false);
  row("SelectAllAction", "EditActionList", "Select &All", "Ctrl+A");
  row("InvertAction", "EditActionList", "&Invert Selection", "", -1, false, false);
  row("ScriptNewAction", "ScriptFileActionList", "&Create New Script", "", 0);
  row("ScriptOpenAction", "ScriptFileActionList", "&Open...", "", 1);
  row("ScriptSaveAction", "ScriptFileActionList", "&Save", "", 2, false, false);
  row("ScriptSaveAsAction", "ScriptFileActionList", "Save &As...");
  row("SaveUndoScriptAction", "ScriptFileActionList", "Save &Undo Script...");
  row("ScriptCloseAction", "ScriptFileActionList", "&Close", "", -1, false, false);
  row("MakeScriptAction", "ScriptFileActionList", "Make script for current merge tab");
  row("BestPLoggingAction", "BestPraticesActionList", "Table for logging database changes made via scripting...", "", -1, false,
      false);
  row("BestPSystemKeyAction", "BestPraticesActionList", "System keys (auto generated ID's)..");
  row("BestPDescTablesAction", "BestPraticesActionList", "Description Tables...");
  row("BestPLayerAction", "BestPraticesActionList", "Add Configuration Data Layering...");
  row("BestPDBVersioningAction", "BestPraticesActionList", "Database Versioning...");
  row("BestPChangeTrackingAction", "BestPraticesActionList", "Change Tracking...");
}

// Every row tag is an action name, so the action is looked up by currentDataTag.
void TestActionCatalogue::catalogue() {
  QFETCH(QString, list);
  QFETCH(QString, caption);
  QFETCH(QString, shortCut);
  QFETCH(int, image);
  QFETCH(bool, checked);
  QFETCH(bool, visible);
  // A bare comparison module with no window is enough to read declared properties.
  TDM dm;
  TActionsDM actions(dm);
  const TAction* action = actions.FindAction(QString::fromLatin1(QTest::currentDataTag()));
  QVERIFY(action);
  QCOMPARE(action->Category(), list);
  QCOMPARE(action->Caption(), caption);
  QCOMPARE(action->ShortCut(), shortCut);
  QCOMPARE(action->ImageIndex(), image);
  QCOMPARE(action->Checked(), checked);
  QCOMPARE(action->Visible(), visible);
}

void TestActionCatalogue::everyActionDeclaredOnce() {
  TDM dm;
  TActionsDM actions(dm);
  // The table above plus the mail action.
  QCOMPARE(int(actions.Actions().size()), 79);
  // Names are lowercased, so two names that differ only in case would shrink the set below the
  // count above.
  QSet<QString> names;
  for (const auto& action : actions.Actions()) names.insert(action->Name().toLower());
  QCOMPARE(names.size(), 79);
  // The whole project list is switched at once: it holds exactly its seven actions.
  QCOMPARE(actions.ActionsOfList(QStringLiteral("ProjectActionList")).size(), 7);
  // The lookup ignores case: "prjnewaction" finds PrjNewAction.
  QVERIFY(actions.FindAction(QStringLiteral("prjnewaction")));
  QVERIFY(!actions.FindAction(QStringLiteral("NoSuchAction")));
  // FindAction returns null for an unknown name, while Action throws EAssertionFailed.
  QVERIFY_THROWS_EXCEPTION(EAssertionFailed, actions.Action(QStringLiteral("NoSuchAction")));
}

void TestActionCatalogue::noActionHasCtrlV() {
  TDM dm;
  TActionsDM actions(dm);
  for (const auto& action : actions.Actions())
    QVERIFY2(action->ShortCut() != QLatin1String("Ctrl+V"), qPrintable(action->Name()));
  QCOMPARE(actions.Action(QStringLiteral("PasteAction")).ShortCut(), QStringLiteral("Ctrl+P"));
}

void TestActionCatalogue::mailCaptionNamesMaker() {
  TDM dm;
  TActionsDM actions(dm);
  // MailAction is the one action outside the catalogue table, and it is counted among the 79.
  QCOMPARE(actions.Action(QStringLiteral("MailAction")).Caption(), QStringLiteral("Mail to Harnlow (support@quenbix.example)"));
  QCOMPARE(actions.Action(QStringLiteral("MailAction")).Category(), QStringLiteral("MainActionList"));
}

void TestActionCatalogue::runTimeHints() {
  TModules m;
  // Run-time hints need the program's modules, so this test uses TModules rather than a bare
  // comparison module.
  m.actions().SetRunTimeHints();
  auto hint = [&](const char* name) { return m.action(name).Hint(); };
  QCOMPARE(hint("HideItemAction"), QStringLiteral("Hides the selected merge setup item. Tip: use the menu \"View\", \"Show "
                                                  "Hidden Items\" option to display hidden items again"));
  QCOMPARE(hint("OpenSourceAction"), QStringLiteral("Opens the source records specified by selected merge setup item, and "
                                                    "shows the contents in the \"Merge From Source\" grid"));
  QCOMPARE(hint("OpenTargetAction"), QStringLiteral("Opens the target records specified by selected merge setup item, and "
                                                    "shows the contents in the \"Target\" grid"));
  QCOMPARE(hint("OpenBothSourceAndTargetAction"),
           QStringLiteral("Opens both the source and the target records specified by selected merge setup item, and shows "
                          "the contents in the \"Merge From Source\" and \"Target\" grids"));
  QCOMPARE(hint("ExecuteScriptAction"), QStringLiteral("Executes the script in the \"Script\" tab"));
  QCOMPARE(hint("InitializeDemoDatabasesAction"), QStringLiteral("Insert names of 2 build in databases, that can be used for "
                                                                 "demoing/training purposes and opens them"));
  QCOMPARE(hint("PrjNewAction"), QStringLiteral("Create a new project"));
  QCOMPARE(hint("PrjOpenAction"), QStringLiteral("Open an existing project"));
  QCOMPARE(hint("PrjSaveAction"), QStringLiteral("Save current project"));
  QCOMPARE(hint("PrjSaveAsAction"), QStringLiteral("Save current project under a new name"));
  QCOMPARE(hint("PrjCloseAction"), QStringLiteral("Close the current project"));
  QCOMPARE(hint("HiddenItemsVisibleAction"), QStringLiteral("If enabled, you will get a column in the project grid show "
                                                            "showing the visible status of merge setup items."));
  // Hints of the definitions stay.
  QCOMPARE(hint("PreferencesAction"), QStringLiteral("Show the saved settings dialog"));
  QCOMPARE(hint("ViewMainAreaAction"), QStringLiteral("Toggle Main Area Visiblity"));
  QCOMPARE(hint("CreateScriptAction"), QStringLiteral("Create Script To Update Target Database For Script Enabled Table Setups"));
}

void TestActionCatalogue::secondHintIsAnAssertionNamingTheAction() {
  TDM dm;
  TActionsDM actions(dm);
  actions.SetRunTimeHints();
  // A try block is used instead of QVERIFY_THROWS_EXCEPTION so that the message can be inspected.
  // The first action given a hint, HideItemAction, is named together with its source location.
  try {
    actions.SetRunTimeHints();
    QFAIL("a second hint was accepted");
  } catch (const EAssertionFailed& e) {
    QVERIFY2(e.Message().contains(QStringLiteral("HideItemAction")), qPrintable(e.Message()));
    QVERIFY(e.Message().contains(QStringLiteral("Source/System/ExtraObjects/Actions_RV, line ")));
  }
  // A hint set by the definition is no run-time hint: one run-time hint is still allowed.
  actions.Action(QStringLiteral("AboutAction")).SetRunTimeHint(QStringLiteral("x"));
  // A second run-time hint on the same action throws, and the first one stays in place.
  QVERIFY_THROWS_EXCEPTION(EAssertionFailed, actions.Action(QStringLiteral("AboutAction")).SetRunTimeHint(QStringLiteral("y")));
  QCOMPARE(actions.Action(QStringLiteral("AboutAction")).Hint(), QStringLiteral("x"));
}

void TestActionCatalogue::enabledWithoutProject() {
  TModules m;
  // With no project, one UpdateActions turns off every action in the project list.
  m.actions().UpdateActions();
  for (TAction* action : m.actions().ActionsOfList(QStringLiteral("ProjectActionList"))) QVERIFY(!action->Enabled());
  for (const char* name : {"PrjSaveAction",
                           "PrjSaveAsAction",
                           "PrjCloseAction",
                           "HideItemAction",
                           "DelSlideAction",
                           "MoveUpAction",
                           "MoveDownAction",
                           "AddLookupAction",
                           "EditLookupAction",
                           "DeleteLookupAction",
                           "ViewProjectWindowAction",
                           "CreateScriptAction",
                           "QuickFillTableSetupAction",
                           "UndoAction",
                           "CutAction",
                           "CopyAction",
                           "PasteAction",
                           "DeleteAllRecordsFromDestinationAction",
                           "ApplyTextStyleAction",
                           "CopySourceOnlyRecordsToDestAction"})
    QVERIFY2(!m.action(name).Enabled(), name);
  // Always enabled: script execution, the open commands, the script files, new and open.
  for (const char* name :
       {"ExecuteScriptAction", "OpenSourceAction", "OpenTargetAction", "OpenBothSourceAndTargetAction", "ScriptNewAction",
        "ScriptOpenAction", "ScriptSaveAsAction", "PrjNewAction", "PrjOpenAction", "AddTableSetupAction"})
    QVERIFY2(m.action(name).Enabled(), name);
  // Disabled by definition.
  QVERIFY(!m.action("PasteShortcutAction").Enabled());
  QVERIFY(!m.action("InvertAction").Enabled());
}

void TestActionCatalogue::enabledWithProjectWithoutItems() {
  TModules m;
  // States are recomputed only by UpdateActions, so it follows every change that is checked.
  m.NewProject();
  m.actions().UpdateActions();
  for (TAction* action : m.actions().ActionsOfList(QStringLiteral("ProjectActionList")))
    QVERIFY2(action->Enabled(), qPrintable(action->Name()));
  for (const char* name : {"PrjSaveAction", "PrjSaveAsAction", "PrjCloseAction", "HideItemAction", "ViewProjectWindowAction",
                           "CreateScriptAction", "QuickFillTableSetupAction"})
    QVERIFY2(m.action(name).Enabled(), name);
  // The item commands need at least one item, and the new project has none.
  for (const char* name :
       {"DelSlideAction", "MoveUpAction", "MoveDownAction", "AddLookupAction", "EditLookupAction", "DeleteLookupAction"})
    QVERIFY2(!m.action(name).Enabled(), name);
  // Closing disables them again.
  QVERIFY(m.modules.MainDM().DocHandler().Close());
  m.actions().UpdateActions();
  QVERIFY(!m.action("PrjSaveAction").Enabled());
  QVERIFY(!m.action("PopulateAction").Enabled());
}

void TestActionCatalogue::enabledWithItems() {
  TModules m;
  m.NewProject();
  // One item is enough to enable moving, deleting and lookups.
  m.AddItem(QStringLiteral("A"));
  m.actions().UpdateActions();
  for (const char* name :
       {"DelSlideAction", "MoveUpAction", "MoveDownAction", "AddLookupAction", "EditLookupAction", "DeleteLookupAction"})
    QVERIFY2(m.action(name).Enabled(), name);
  // Without the sides loaded the marking commands stay off.
  QVERIFY(!m.action("ChangeDataToEqualSourceAction").Enabled());
}

void TestActionCatalogue::undoCaptionFollowsHistory() {
  TModules m;
  m.NewProject();
  m.actions().UpdateActions();
  // With an empty history the caption is "&Undo " with a trailing space, and the action is off.
  QCOMPARE(m.action("UndoAction").Caption(), QStringLiteral("&Undo "));
  QVERIFY(!m.action("UndoAction").Enabled());
  // A project change recorded as "Add New Merge Setup Item..." shows as "'Project -> Add New Merge
  // Setup Item'", with the "..." dropped.
  TUndoHandler::Instance().RecordProjectChange(QStringLiteral("Add New Merge Setup Item..."),
                                               *m.modules.MainDM().CurrentProject(), -1);
  m.actions().UpdateActions();
  QCOMPARE(m.action("UndoAction").Caption(), QStringLiteral("&Undo 'Project -> Add New Merge Setup Item'"));
  QVERIFY(m.action("UndoAction").Enabled());
  // A thumbnail change gets the prefix "Thumbnail -> ". The accelerator "&" is removed and "&&"
  // becomes "&", so "&Save && Close" reads "Save & Close".
  TUndoHandler::Instance().RecordThumbnailChange(QStringLiteral("&Save && Close"), *m.modules.MainDM().CurrentProject(), -1);
  m.actions().UpdateActions();
  QCOMPARE(m.action("UndoAction").Caption(), QStringLiteral("&Undo 'Thumbnail -> Save & Close'"));
  // Undoing both entries empties the history. No UpdateActions follows, so executing is what
  // brings the caption and enabled state up to date.
  m.action("UndoAction").Execute();
  QCOMPARE(m.action("UndoAction").Caption(), QStringLiteral("&Undo "));
  QVERIFY(!m.action("UndoAction").Enabled());
}

void TestActionCatalogue::sides_data() {
  QTest::addColumn<bool>("openSource");
  QTest::addColumn<bool>("openTarget");
  // All four combinations of open sides.
  QTest::newRow("neither open") << false << false;
  QTest::newRow("only the target open") << false << true;
  QTest::newRow("only the source open") << true << false;
  QTest::newRow("both open") << true << true;
}

void TestActionCatalogue::sides() {
  QFETCH(bool, openSource);
  QFETCH(bool, openTarget);
  // Real SQLite files, so opening a side runs the item's query against them.
  TCompareFixture f(cbSqliteEngine);
  f.RunSource(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT); INSERT INTO t VALUES (1, 'a')"));
  f.RunTarget(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT); INSERT INTO t VALUES (1, 'b')"));
  f.AddItem(QStringLiteral("T"), QStringLiteral("SELECT * FROM t"), QStringLiteral("SELECT * FROM t"), QStringLiteral("id"));
  // The fixture's project is given to the comparison module before loading, so the loaded project
  // is the open one.
  f.dm.SetProject(&f.project);
  f.LoadProject(0);
  // The text style commands bring their own rule, as the program's modules attach it.
  TTextStyleCommands::RegisterActions(f.actions);
  if (openSource) f.OpenSource();
  if (openTarget) f.OpenTarget();
  f.actions.UpdateActions();
  // Commands that change only the target follow openTarget alone.
  for (const char* name : {"DeleteAllRecordsFromDestinationAction", "ApplyTextStyleAction", "ReplaceSubStringAction"})
    QVERIFY2(f.actions.Action(QString::fromLatin1(name)).Enabled() == openTarget, name);
  // Marking commands compare both sides, so they need both open.
  for (const char* name : {"CopySourceOnlyRecordsToDestAction", "CopySelectedSourceOnlyRecordsToDestinationAction",
                           "ChangeRecsWithDifferencesToEqualSourceAction", "ChangeDataToEqualSourceAction",
                           "DeleteDestOnlyRecordsAction", "ChangeDataToEqualSourceNoDeleteAction"})
    QVERIFY2(f.actions.Action(QString::fromLatin1(name)).Enabled() == (openSource && openTarget), name);
  // Without a main data module the comparison module's project counts as the open project.
  QVERIFY(f.actions.Action(QStringLiteral("PopulateAction")).Enabled());
  f.dm.CloseBoth();
}

void TestActionCatalogue::pasteRule_data() {
  QTest::addColumn<QString>("mimeType");
  QTest::addColumn<bool>("enabled");
  // Copied items and a picture both enable Paste; plain text does not.
  QTest::newRow("empty clipboard") << QString() << false;
  QTest::newRow("copied items") << QString::fromLatin1(ClipboardMimeType) << true;
  QTest::newRow("a picture") << QStringLiteral("application/x-qt-image") << true;
  QTest::newRow("plain text") << QStringLiteral("text/plain") << false;
}

void TestActionCatalogue::pasteRule() {
  QFETCH(QString, mimeType);
  QFETCH(bool, enabled);
  // Data is placed before the comparison module exists, and cleanup clears it between rows.
  if (!mimeType.isEmpty()) Clipboard().SetData(mimeType, QByteArray("x"));
  TDM dm;
  TActionsDM actions(dm);
  actions.UpdateActions();
  QCOMPARE(actions.Action(QStringLiteral("PasteAction")).Enabled(), enabled);
  // With no project, Cut and Copy stay off whatever the clipboard holds.
  QVERIFY(!actions.Action(QStringLiteral("CutAction")).Enabled());
  QVERIFY(!actions.Action(QStringLiteral("CopyAction")).Enabled());
}

void TestActionCatalogue::projectSplitter_data() {
  QTest::addColumn<bool>("mainArea");
  QTest::addColumn<bool>("projectPanel");
  QTest::addColumn<bool>("splitterBefore");
  QTest::addColumn<bool>("splitterAfter");
  QTest::addColumn<int>("alignments");
  // Only the change from hidden to shown aligns the splitter, and it does so once.
  QTest::newRow("both visible, splitter was hidden: shown and aligned") << true << true << false << true << 1;
  QTest::newRow("both visible, splitter already shown: not aligned again") << true << true << true << true << 0;
  QTest::newRow("project panel hidden") << true << false << true << false << 0;
  QTest::newRow("main area hidden") << false << true << true << false << 0;
}

void TestActionCatalogue::projectSplitter() {
  QFETCH(bool, mainArea);
  QFETCH(bool, projectPanel);
  QFETCH(bool, splitterBefore);
  QFETCH(bool, splitterAfter);
  QFETCH(int, alignments);
  TModules m;
  m.frame.Parts[TFrameSeam::fpMainArea] = mainArea;
  m.frame.Parts[TFrameSeam::fpProjectPanel] = projectPanel;
  m.frame.PrjSplitterVisible = splitterBefore;
  // The counter is reset so that only this update's alignments are counted.
  m.frame.SplitterAlignments = 0;
  m.actions().UpdateActions();
  QCOMPARE(m.frame.PrjSplitterVisible, splitterAfter);
  QCOMPARE(m.frame.SplitterAlignments, alignments);
}

void TestActionCatalogue::demoPanelRule() {
  TModules m;
  m.actions().UpdateActions();
  QVERIFY(m.action("InitializeDemoDatabasesAction").Visible());
  // Executing toggles the check off, hides the demo panel and hides the initialize action;
  // executing again shows the action.
  m.action("ViewDemoPanelAction").Execute();
  QVERIFY(!m.action("ViewDemoPanelAction").Checked());
  QVERIFY(!m.frame.Parts[TFrameSeam::fpDemoPanel]);
  QVERIFY(!m.action("InitializeDemoDatabasesAction").Visible());
  m.action("ViewDemoPanelAction").Execute();
  QVERIFY(m.action("InitializeDemoDatabasesAction").Visible());
}

void TestActionCatalogue::providersAttachToDeclaredActions() {
  TModules m;
  // Handlers of the item authoring, lookup, text style, marking, project and export commands.
  for (const char* name :
       {"PopulateAction", "AddTableSetupAction", "QuickFillTableSetupAction", "InitializeDemoDatabasesAction", "AddLookupAction",
        "AutoCreateLookupDefsProjectAction", "ApplyTextStyleAction", "ChangeDataToEqualSourceAction", "PrjNewAction",
        "DelSlideAction", "PasteAction", "UndoAction", "SaveTargetGridAsXMLAction", "BestPSystemKeyAction"})
    QVERIFY2(m.action(name).HasHandler(), name);
  // Work that belongs to windows not built here has no pretend handler.
  for (const char* name :
       {"QueryOpenAction", "SaveRowvaneXMLDBDefinitionAction", "UpgradeDBFromXMLDDAction", "DeleteFromMultibleTablesAction",
        "EditPrjSettingsAction", "RefreshAction", "PasteShortcutAction", "InvertAction",
        "EditGlobalDefaultsAction", "ScriptSaveAction", "ScriptCloseAction"})
    QVERIFY2(!m.action(name).HasHandler(), name);
  // The providers' actions keep the lists of the catalogue.
  QCOMPARE(m.action("AddTableSetupAction").Category(), QStringLiteral("TableActionList"));
  QCOMPARE(m.action("QuickFillTableSetupAction").Category(), QStringLiteral("ToolkitActionList"));
  QCOMPARE(m.action("DeleteAllRecordsFromDestinationAction").Category(), QStringLiteral("ToolkitActionList"));
  // Only the desktop lets connecting offer the catalogue scan.
  QVERIFY(!m.modules.DM().OnPopulateProject);
  TAppModules desktop(TAppModules::muDesktop);
  QVERIFY(bool(desktop.DM().OnPopulateProject));
}

void TestActionCatalogue::currentProjectWithoutProjectAsserts() {
  TModules m;
  // Before any project exists this asserts. After New, it returns the main data module's project
  // itself, not a copy.
  QVERIFY_THROWS_EXCEPTION(EAssertionFailed, m.actions().CurrentProject());
  m.NewProject();
  QCOMPARE(&m.actions().CurrentProject(), m.modules.MainDM().CurrentProject());
}

void TestActionCatalogue::askSaveXMLFileName() {
  QTemporaryDir dir;
  const QString existing = dir.filePath(QStringLiteral("Old.XML"));
  WriteText(existing, "<x/>");
  TqbScopedScriptedDialogs dialogs;
  TDM dm;
  TActionsDM actions(dm);
  // A filter is "description|pattern".
  QCOMPARE(TActionsDM::XMLSaveFilter(), QStringLiteral("XML files (XML)|*.XML"));
  // An existing name: No shows the dialog again; a new name without extension gets ".XML".
  dialogs.AnswerFile(dir.filePath(QStringLiteral("Old")));
  dialogs.AnswerMessage(mrNo, false, QStringLiteral("already exists"));
  dialogs.AnswerFile(dir.filePath(QStringLiteral("New")));
  QCOMPARE(actions.AskSaveXMLFileName(), dir.filePath(QStringLiteral("New.XML")));
  QCOMPARE(dialogs.Prompts().size(), 2);
  QCOMPARE(dialogs.Prompts().first().Prompt, TActionsDM::XMLSaveFilter());
  // The question names the full existing path, extension included.
  QCOMPARE(dialogs.Messages().first().Request.Text, OverwriteQuestion(existing));
  // Cancel gives an empty name.
  dialogs.CancelFile();
  QVERIFY(actions.AskSaveXMLFileName().isEmpty());
  // Only the first filter's pattern counts, without its "*.": "SQL".
  QCOMPARE(FirstFilterExtension(QStringLiteral("SQL text files (*.SQL)|*.SQL|Text files (*.TXT)|*.TXT")), QStringLiteral("SQL"));
}

void TestActionCatalogue::disabledActionDoesNothing() {
  // An action on its own: the handler runs only while the action is enabled.
  int runs = 0;
  // A bare action with no rules: Execute reports whether the handler ran.
  TAction bare(QStringLiteral("BareAction"), QStringLiteral("ActionList"));
  bare.SetHandler([&runs] { ++runs; });
  bare.SetEnabled(false);
  QVERIFY(!bare.Execute());
  QCOMPARE(runs, 0);
  bare.SetEnabled(true);
  QVERIFY(bare.Execute());
  QCOMPARE(runs, 1);

  // Cut and Copy are disabled by the rules: run anyway, they remove nothing and leave the
  // clipboard alone.
  TModules m;
  m.NewProject();
  m.AddItem(QStringLiteral("A"));
  m.AddItem(QStringLiteral("B"));
  // Both items are selected, as RecIds 1 and 2.
  m.frame.SelectedRecIds = {1, 2};
  // Plain text is placed on the clipboard, so any write by Cut or Copy would be seen.
  Clipboard().SetData(QStringLiteral("text/plain"), "kept");
  // No UpdateActions was called after the items were added. Execute applies the rules itself and
  // refuses, because Cut and Copy are disabled by the rules.
  QVERIFY(!m.action("CutAction").Execute());
  QVERIFY(!m.action("CopyAction").Execute());
  QCOMPARE(m.modules.MainDM().CurrentProject()->Count(), 2);
  QCOMPARE(Clipboard().Data(QStringLiteral("text/plain")), QByteArray("kept"));
  QVERIFY(!Clipboard().HasFormat(QString::fromLatin1(ClipboardMimeType)));
  QVERIFY(!TUndoHandler::Instance().CanUndo());

  // The rules are applied when an action is run, not only when the window last refreshed: with
  // the project closed since, deleting is disabled and does nothing.
  m.actions().UpdateActions();
  QVERIFY(m.action("DelSlideAction").Enabled());
  // Close asks whether to save. Answering No closes without saving.
  m.dialogs.AnswerMessage(mrNo, false, QStringLiteral("Save changes"));
  QVERIFY(m.modules.MainDM().DocHandler().Close());
  // The beep count is taken first, to show that a refused run makes no beep.
  const int beeps = m.view.Beeps;
  // The action was enabled at the last update. Execute checks the rules again against the closed
  // project and refuses.
  QVERIFY(!m.action("DelSlideAction").Execute());
  QVERIFY(!m.action("DelSlideAction").Enabled());
  QCOMPARE(m.view.Beeps, beeps);
  QVERIFY(!TUndoHandler::Instance().CanUndo());
}

void TestActionCatalogue::commandUnitRulesRunInTheirPlace() {
  // The rules a command unit adds run on every UpdateActions, in the order added, each at its
  // place: after the item rules (step 2 done, the undo caption of step 3 not yet) and after the
  // target rules (the undo caption done, the cut rule of step 7 not yet).
  TDM dm;
  TActionsDM actions(dm);
  TAction& delSlide = actions.Action(QStringLiteral("DelSlideAction"));
  TAction& undo = actions.Action(QStringLiteral("UndoAction"));
  TAction& cut = actions.Action(QStringLiteral("CutAction"));
  QStringList seen;
  // Each rule records, at the moment it runs, the delete state, the undo caption and the cut
  // state.
  auto look = [&](const char* who) {
    return [&, who] {
      seen << QStringLiteral("%1: delete %2, undo \"%3\", cut %4")
                  .arg(QString::fromLatin1(who), delSlide.Enabled() ? QStringLiteral("on") : QStringLiteral("off"),
                       undo.Caption(), cut.Enabled() ? QStringLiteral("on") : QStringLiteral("off"));
    };
  };
  // The target rule is added first. Rules still run in the order of their positions, and within a
  // position in the order added.
  actions.AddRule(TActionsDM::rpAfterTargetRules, look("target"));
  actions.AddRule(TActionsDM::rpAfterItemRules, look("items 1"));
  actions.AddRule(TActionsDM::rpAfterItemRules, look("items 2"));
  // Preset states show what UpdateActions has changed by each rule's place: delete is already off
  // after the item rules, the caption is still "before", and cut stays on until later.
  delSlide.SetEnabled(true);
  undo.SetCaption(QStringLiteral("before"));
  cut.SetEnabled(true);
  actions.UpdateActions();
  const QString undoCaption = undo.Caption();
  QVERIFY(undoCaption != QStringLiteral("before"));
  const QStringList once{QStringLiteral("items 1: delete off, undo \"before\", cut on"),
                         QStringLiteral("items 2: delete off, undo \"before\", cut on"),
                         QStringLiteral("target: delete off, undo \"%1\", cut on").arg(undoCaption)};
  QCOMPARE(seen, once);
  // After the full update, cut is off.
  QVERIFY(!cut.Enabled());
  seen.clear();
  // Cut is turned on again to show that the rules run on every update, with the same result.
  cut.SetEnabled(true);
  actions.UpdateActions();
  QCOMPARE(seen.size(), 3);
  QCOMPARE(seen.last(), once.last());
}

QTEST_GUILESS_MAIN(TestActionCatalogue)
#include "tst_ActionCatalogue.moc"
