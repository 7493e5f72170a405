/*
 * Holds the program's action catalogue and the rules that enable the actions and describe them.
 * Definitions is a static table of every action. The constructor turns each entry into a TAction
 * indexed by its lower-cased name, attaches the record-marking handlers, and runs UpdateActions;
 * each action also reruns UpdateActions through OnUpdate before it executes. UpdateActions reads
 * project, item, source and target state from the comparison module or the host, applies its
 * numbered rule groups, and runs rules registered by other units at two fixed points. The file
 * also provides save-dialog helpers and run-time hints that quote the window's own captions.
 */
#include "Source/System/ExtraObjects/Actions_RV.h"

#include "Library/quenbyDialogs.h"
#include "Library/quenbyExceptions.h"
#include "Library/quenbyUtils.h"
#include "Source/Entities/UndoHandler_Prj.h"
#include "Source/Globals_Prj.h"
#include "Source/System/ExtraObjects/ChangeMarking_RV.h"
#include "Source/System/ExtraObjects/Clipboard_RV.h"
#include "Source/System/ExtraObjects/DM_Prj.h"
#include "Source/System/ExtraObjects/FrameSeam_RV.h"
#include "Source/System/ExtraObjects/MsgDlg_Prj.h"
#include "Source/System/Impl/Config_RV.h"
#include "Source/Utils/ExtCollection_Prj.h"

#include <QFileInfo>

namespace {

// Strips accelerator marks, so captions read as plain text inside hints.
QString Clean(const QString& caption) { return TqbUtils::StripAccelerators(caption); }

// The assertion of a second run-time hint, naming the action.
[[noreturn]] void RaiseHintTwice(const QString& name, int line) {
  throw EAssertionFailed(QStringLiteral("The hint of the action %1 is set a second time (%2, line %3)")
                             .arg(name, AssertionUnitName(__FILE__))
                             .arg(line));
}

}  // namespace

// ---- TAction

TAction& TAction::SetRunTimeHint(const QString& hint) {
  // A run-time hint may be set only once per action; a second call throws EAssertionFailed before
  // anything changes, so SetRunTimeHints can succeed only once per catalogue. SetHint, which the
  // declarations use, has no such guard.
  if (FRunTimeHintSet) RaiseHintTwice(FName, __LINE__);
  FRunTimeHintSet = true;
  return SetHint(hint);
}

// Returns false without running anything when the action, after its update, is disabled or has no
// handler. Otherwise it returns true, even when the handler ends with EAbort; other exceptions
// pass on to the caller.
bool TAction::Execute() {
  // A command that is disabled stays undone whoever asks for it: the window, a short cut or a
  // caller running the action by name.
  if (OnUpdate) OnUpdate(*this);
  if (!FEnabled || !FHandler) return false;
  try {
    FHandler();
  } catch (const EAbort&) {
    // Already spoken.
  }
  return true;
}

// ---- Save dialog helpers

QString WithDefaultExtension(const QString& fileName, const QString& ext) {
  // Appends ".ext" only when ext is not empty and the name has no suffix. For example, "report"
  // with xml gives "report.xml", while "report.txt" is returned as it is.
  if (ext.isEmpty() || !QFileInfo(fileName).suffix().isEmpty()) return fileName;
  return fileName + QLatin1Char('.') + ext;
}

QString OverwriteQuestion(const QString& fileName) {
  return QStringLiteral("The file \"%1\" already exists. Do you want to overwrite it?").arg(fileName);
}

// The filter uses the description|patterns form, and the extension comes from the first pattern of
// the first entry. "XML files (*.xml)|*.xml;*.txt" gives xml. A missing second part, a pattern
// without a dot, or a wildcard extension such as *.* gives an empty string, which
// WithDefaultExtension then ignores.
QString FirstFilterExtension(const QString& filter) {
  const QStringList parts = filter.split(QLatin1Char('|'));
  if (parts.size() < 2) return QString();
  const QString pattern = parts.at(1).split(QLatin1Char(';')).first().trimmed();
  const int dot = pattern.lastIndexOf(QLatin1Char('.'));
  if (dot < 0) return QString();
  const QString ext = pattern.mid(dot + 1);
  return ext.contains(QLatin1Char('*')) || ext.contains(QLatin1Char('?')) ? QString() : ext;
}

// ---- The catalogue

QString TActionsDM::SupportMailAddress() {
  // Read from the configuration's Web section, with a built-in value when the key is absent; the
  // two page addresses below follow the same pattern.
  return TPrjConfig::Instance().ReadString(QStringLiteral("Web"), QStringLiteral("SupportMail"),
                                           QStringLiteral("support@quenbix.example"));
}

QString TActionsDM::ProductPageAddress() {
  return TPrjConfig::Instance().ReadString(QStringLiteral("Web"), QStringLiteral("ProductPage"),
                                           QStringLiteral("www.quenbix.example/rowvane"));
}

QString TActionsDM::MakerPageAddress() {
  return TPrjConfig::Instance().ReadString(QStringLiteral("Web"), QStringLiteral("MakerPage"),
                                           QStringLiteral("www.quenbix.example"));
}

// Depends on configuration, so it is built at run time; DeclareActions sets it after the table,
// where MailAction's caption is empty.
QString TActionsDM::MailCaption() { return QStringLiteral("Mail to %1 (%2)").arg(MakerName(), SupportMailAddress()); }

namespace {

// Keeps the table short: only name, list and caption are needed. The remaining fields default to
// no short cut, no image (-1), no hint, unchecked, enabled and visible.
TActionDefinition D(const char* name, const char* list, const QString& caption, const char* shortCut = "", int image = -1,
                    const QString& hint = QString(), bool checked = false, bool enabled = true, bool visible = true) {
  return TActionDefinition{name, list, caption, shortCut, image, hint, checked, enabled, visible};
}

}  // namespace

// The table is built on the first call as a function-local static and then shared. Its order
// becomes the order of FActions and of ActionsOfList results, and each List value becomes the
// action's category for the list rule in UpdateActions. Names must be unique regardless of letter
// case.
const QList<TActionDefinition>& TActionsDM::Definitions() {
  // Name, list, caption, short cut, image, hint, checked, enabled, visible.
  static const QList<TActionDefinition> definitions{
      // The demonstration panel.
      D("InitializeDemoDatabasesAction", "ActionList", QStringLiteral("Initialize Demo Databases")),
      D("CloseDemoAction", "ActionList", QStringLiteral("X Close Demo Panel")),
      D("ViewDemoPanelAction", "ActionList", QStringLiteral("Demo Panel Visible"), "", -1, QString(), true),
      D("ShowBasicTextAction", "ActionList", QStringLiteral("Important/things you NEED to know")),
      D("ContinueWithDemoAction", "ActionList", QStringLiteral("Continue with demo")),

      D("ExecuteScriptAction", "FileActionList", QStringLiteral("&Execute Script"), "F9", 3),
      D("PrjNewAction", "FileActionList", QStringLiteral("&Create New Project"), "", 0),
      D("PrjOpenAction", "FileActionList", QStringLiteral("&Open..."), "", 1),
      D("PrjSaveAction", "FileActionList", QStringLiteral("&Save"), "Ctrl+S", 2),
      D("PrjSaveAsAction", "FileActionList", QStringLiteral("Save &As...")),
      D("PrjCloseAction", "FileActionList", QStringLiteral("&Close")),
      D("ExitAction", "FileActionList", QStringLiteral("E&xit")),

      D("PreferencesAction", "MainActionList", QStringLiteral("&Preferences..."), "", -1,
        QStringLiteral("Show the saved settings dialog")),
      D("WWWProductAction", "MainActionList", QStringLiteral("Rowvane Home Page")),
      D("WWWQuenbyAction", "MainActionList", QStringLiteral("Harnlow Home Page")),
      D("MailAction", "MainActionList", QString()),  // the caption names the configured mailbox
      D("EditGlobalDefaultsAction", "MainActionList", QStringLiteral("Defaults..."), "", -1, QString(), false, true, false),
      D("ShowTestMenuAction", "MainActionList", QStringLiteral("Show Test Menu"), "Ctrl+Alt+T"),

      D("DelSlideAction", "TableActionList", QStringLiteral("Delete Selected Merge Setup Items"), "", 26),
      D("AddTableSetupAction", "TableActionList", QStringLiteral("Add New Merge Setup Item...")),
      D("MoveDownAction", "TableActionList", QStringLiteral("Move Current Merge Setup Item Down In List")),
      D("MoveUpAction", "TableActionList", QStringLiteral("Move Current Merge Setup Items Up In List")),
      D("AddLookupAction", "TableActionList", QStringLiteral("Add Lookup...")),
      D("DeleteLookupAction", "TableActionList", QStringLiteral("Delete Lookup...")),
      D("EditLookupAction", "TableActionList", QStringLiteral("Edit Lookup...")),
      D("HideItemAction", "TableActionList", QStringLiteral("Hide Merge Setup Item")),
      D("SaveTargetGridAsXMLAction", "TableActionList", QStringLiteral("Save Target Contents as XML...")),

      D("EditPrjSettingsAction", "ProjectActionList", QStringLiteral("Edit Settings..."), "", 24,
        QStringLiteral("Edit the slide show projects settings"), false, true, false),
      D("AutoCreateLookupDefsProjectAction", "ProjectActionList",
        QStringLiteral("Auto create lookup definitions for project...")),
      D("AutoCreateLookupDefsTableActionAction", "ProjectActionList",
        QStringLiteral("Auto create lookup definitions for merge setup item...")),
      D("PopulateAction", "ProjectActionList", QStringLiteral("Refresh/Populate Project")),
      D("SaveRowvaneXMLDBDefinitionAction", "ProjectActionList", QStringLiteral("Save Rowvane XML Database Definition...")),
      D("UpgradeDBFromXMLDDAction", "ProjectActionList", QStringLiteral("Upgrade via Rowvane XML Database Definition...")),
      D("DeleteFromMultibleTablesAction", "ProjectActionList", QStringLiteral("Delete Records in Target Automatically From..."),
        "", -1, QString(), false, true, false),

      D("ViewToolbarAction", "ViewActionList", QStringLiteral("Tool Bar"), "", -1, QStringLiteral("Toggle tool bar visiblity"),
        true),
      D("ViewMainAreaAction", "ViewActionList", QStringLiteral("Main Area"), "Shift+F1", -1,
        QStringLiteral("Toggle Main Area Visiblity"), true, true, false),
      D("ViewStatusbarAction", "ViewActionList", QStringLiteral("Status Bar"), "", -1,
        QStringLiteral("Toggle status bar visiblity"), true),
      D("RefreshAction", "ViewActionList", QStringLiteral("&Refresh"), "F5", -1, QString(), false, true, false),
      D("ViewProjectWindowAction", "ViewActionList", QStringLiteral("Project"), "Shift+F3", -1,
        QStringLiteral("Toggle project window visiblity"), true),
      D("ViewGroupingPanelAction", "ViewActionList", QStringLiteral("Grouping Panel"), "", -1, QString(), false, true, false),
      D("HiddenItemsVisibleAction", "ViewActionList", QStringLiteral("Show Hidden Items")),

      D("AboutAction", "ToolkitActionList", QStringLiteral("About..."), "", -1, QStringLiteral("Show program information")),
      D("HelpContentsAction", "ToolkitActionList", QStringLiteral("Contents"), "F1", -1,
        QStringLiteral("Display the help contents screen")),
      D("DeleteAllRecordsFromDestinationAction", "ToolkitActionList", QStringLiteral("Mark all target records for deletion")),
      D("CopySourceOnlyRecordsToDestAction", "ToolkitActionList", QStringLiteral("Copy 'source only' records to target")),
      D("CopySelectedSourceOnlyRecordsToDestinationAction", "ToolkitActionList",
        QStringLiteral("Copy selected 'source only' records to target")),
      D("ChangeRecsWithDifferencesToEqualSourceAction", "ToolkitActionList",
        QStringLiteral("Change 'difference' records to match source")),
      D("ChangeDataToEqualSourceAction", "ToolkitActionList", QStringLiteral("Copy, change and delete records to match source")),
      D("DeleteDestOnlyRecordsAction", "ToolkitActionList", QStringLiteral("Mark 'target only' records for deletion")),
      D("ChangeDataToEqualSourceNoDeleteAction", "ToolkitActionList",
        QStringLiteral("Copy and change records to match source (No delete)")),
      D("CreateScriptAction", "ToolkitActionList", QStringLiteral("Create Script Automatically"), "", 4,
        QStringLiteral("Create Script To Update Target Database For Script Enabled Table Setups")),
      D("QuickFillTableSetupAction", "ToolkitActionList", QStringLiteral("Smart Fill In Merge Setup Item...")),
      D("QueryOpenAction", "ToolkitActionList", QStringLiteral("&Open"), "F7"),
      D("OpenSourceAction", "ToolkitActionList", QStringLiteral("Open Source"), "F3"),
      D("OpenTargetAction", "ToolkitActionList", QStringLiteral("Open Target (Destination)"), "F4"),
      D("OpenBothSourceAndTargetAction", "ToolkitActionList", QStringLiteral("Open Source && Target"), "Ctrl+O"),
      D("ApplyTextStyleAction", "ToolkitActionList", QStringLiteral("Apply a Text Style (for current column)..")),
      D("ReplaceSubStringAction", "ToolkitActionList", QStringLiteral("Replace Sub Strings (for current column)...")),
      D("DeleteAllRecordsViaDeleteAllFromDestinationAction", "ToolkitActionList",
        QStringLiteral("DeleteAllRecordsViaDeleteAllFromDestinationAction")),

      D("UndoAction", "EditActionList", QStringLiteral("UNDO"), "Ctrl+Z", 23),
      D("CutAction", "EditActionList", QStringLiteral("Cut"), "Ctrl+X", 20),
      D("CopyAction", "EditActionList", QStringLiteral("Copy"), "Ctrl+C", 21),
      D("PasteAction", "EditActionList", QStringLiteral("Paste"), "Ctrl+P", 22),
      D("PasteShortcutAction", "EditActionList", QStringLiteral("Paste Shortcut"), "", 22, QString(), false, false, false),
      D("SelectAllAction", "EditActionList", QStringLiteral("Select &All"), "Ctrl+A"),
      D("InvertAction", "EditActionList", QStringLiteral("&Invert Selection"), "", -1, QString(), false, false, false),

      D("ScriptNewAction", "ScriptFileActionList", QStringLiteral("&Create New Script"), "", 0,
        QStringLiteral("Create a new script")),
      D("ScriptOpenAction", "ScriptFileActionList", QStringLiteral("&Open..."), "", 1, QStringLiteral("Open an existing script")),
      D("ScriptSaveAction", "ScriptFileActionList", QStringLiteral("&Save"), "", 2, QString(), false, true, false),
      D("ScriptSaveAsAction", "ScriptFileActionList", QStringLiteral("Save &As..."), "", -1,
        QStringLiteral("Save current script under a new name")),
      D("SaveUndoScriptAction", "ScriptFileActionList", QStringLiteral("Save &Undo Script..."), "", -1,
        QStringLiteral("Save the script that puts the target back as it was before the script ran")),
      D("ScriptCloseAction", "ScriptFileActionList", QStringLiteral("&Close"), "", -1, QString(), false, true, false),
      D("MakeScriptAction", "ScriptFileActionList", QStringLiteral("Make script for current merge tab")),

      D("BestPLoggingAction", "BestPraticesActionList",
        QStringLiteral("Table for logging database changes made via scripting..."), "", -1, QString(), false, true, false),
      D("BestPSystemKeyAction", "BestPraticesActionList", QStringLiteral("System keys (auto generated ID's)..")),
      D("BestPDescTablesAction", "BestPraticesActionList", QStringLiteral("Description Tables...")),
      D("BestPLayerAction", "BestPraticesActionList", QStringLiteral("Add Configuration Data Layering...")),
      D("BestPDBVersioningAction", "BestPraticesActionList", QStringLiteral("Database Versioning...")),
      D("BestPChangeTrackingAction", "BestPraticesActionList", QStringLiteral("Change Tracking...")),
  };
  return definitions;
}

// Member order matters here. FMarking is built with this catalogue, and DeclareActions must run
// before AttachMarkingHandlers and UpdateActions, because both look actions up by name and assert
// that they exist. Until a host is set, Frame answers with the owned headless frame.
TActionsDM::TActionsDM(TDM& dm)
    : FDM(dm), FOwnFrame(std::make_unique<THeadlessFrame>()), FMarking(std::make_unique<TChangeMarking>(dm, *this)) {
  DeclareActions();
  AttachMarkingHandlers();
  UpdateActions();
}

TActionsDM::~TActionsDM() = default;

void TActionsDM::DeclareActions() {
  FActions.reserve(size_t(Definitions().size()));
  for (const TActionDefinition& d : Definitions()) {
    const QString name = QString::fromLatin1(d.Name);
    // A duplicate name in any letter case fails this assertion, because the index keeps one action
    // per lower-cased name.
    QB_ASSERT(!FindAction(name));
    auto action = std::make_unique<TAction>(name, QString::fromLatin1(d.List));
    action->SetCaption(d.Caption)
        .SetShortCut(QString::fromLatin1(d.ShortCut))
        .SetImageIndex(d.ImageIndex)
        .SetHint(d.Hint)
        .SetChecked(d.Checked)
        .SetEnabled(d.Enabled)
        .SetVisible(d.Visible);
    // Every action's update reruns the whole rule set rather than a rule of its own, so executing
    // any action re-evaluates all states.
    action->OnUpdate = [this](TAction&) { UpdateActions(); };
    // Keying the index by the lower-cased name makes FindAction case-insensitive, so
    // "prjsaveaction" finds PrjSaveAction. FActions owns the actions, and the index holds raw
    // pointers into it.
    FIndex[name.toLower()] = action.get();
    FActions.push_back(std::move(action));
  }
  Action(QStringLiteral("MailAction")).SetCaption(MailCaption());
}

// Each handler captures this and calls through FMarking, so the handlers must not run after the
// catalogue is destroyed.
void TActionsDM::AttachMarkingHandlers() {
  Action(QStringLiteral("DeleteAllRecordsFromDestinationAction")).SetHandler([this] {
    FMarking->DeleteAllRecordsFromDestination();
  });
  Action(QStringLiteral("CopySourceOnlyRecordsToDestAction")).SetHandler([this] { FMarking->CopySourceOnlyRecordsToDest(); });
  Action(QStringLiteral("CopySelectedSourceOnlyRecordsToDestinationAction")).SetHandler([this] {
    FMarking->CopySelectedSourceOnlyRecordsToDestination();
  });
  Action(QStringLiteral("ChangeRecsWithDifferencesToEqualSourceAction")).SetHandler([this] {
    FMarking->ChangeRecsWithDifferencesToEqualSource();
  });
  Action(QStringLiteral("ChangeDataToEqualSourceAction")).SetHandler([this] { FMarking->ChangeDataToEqualSource(); });
  Action(QStringLiteral("DeleteDestOnlyRecordsAction")).SetHandler([this] { FMarking->DeleteDestOnlyRecords(); });
  Action(QStringLiteral("ChangeDataToEqualSourceNoDeleteAction")).SetHandler([this] {
    FMarking->ChangeDataToEqualSourceNoDelete();
  });
  Action(QStringLiteral("DeleteAllRecordsViaDeleteAllFromDestinationAction")).SetHandler([this] {
    FMarking->DeleteAllRecordsViaDeleteAllFromDestination();
  });
}

// Uses the host's frame once a host is attached and the headless one before that, so the rules and
// hints work without a window.
TFrameSeam& TActionsDM::Frame() const { return FHost ? FHost->Frame() : *FOwnFrame; }

// Returns nullptr for an unknown name; Action is the asserting variant for names fixed in code.
TAction* TActionsDM::FindAction(const QString& name) const { return FIndex.value(name.toLower(), nullptr); }

TAction& TActionsDM::Action(const QString& name) const {
  TAction* action = FindAction(name);
  QB_ASSERT(action);
  return *action;
}

// A linear scan in declaration order that compares each category with the exact, case-sensitive
// list name.
QList<TAction*> TActionsDM::ActionsOfList(const QString& list) const {
  QList<TAction*> result;
  for (const auto& action : FActions)
    if (action->Category() == list) result.append(action.get());
  return result;
}

// ---- States

bool TActionsDM::ProjectOpen() const { return FHost ? FHost->ProjectOpen() : FDM.Project() != nullptr; }

// An inactive item table counts as having no items, so IsEmpty is only asked of an open table.
bool TActionsDM::ItemsExist() const { return FDM.TablesMemData.Active() && !FDM.TablesMemData.IsEmpty(); }

bool TActionsDM::SourceOpen() const { return FDM.SourceTable().Active(); }

bool TActionsDM::TargetOpen() const { return FDM.TargetTable().Active(); }

// Paste is offered when the clipboard holds either the program's own format or an image in one of
// the two image formats.
bool TActionsDM::ClipboardHasPasteData() {
  const TClipboardSeam& clipboard = Clipboard();
  return clipboard.HasFormat(QString::fromLatin1(ClipboardMimeType)) ||
         clipboard.HasFormat(QStringLiteral("application/x-qt-image")) || clipboard.HasFormat(QStringLiteral("image/png"));
}

// ---- Rules

void TActionsDM::SetEnabled(std::initializer_list<const char*> names, bool enabled) {
  // Each name goes through Action, so a misspelt name in a rule fails the assertion instead of
  // being skipped.
  for (const char* name : names) Action(QString::fromLatin1(name)).SetEnabled(enabled);
}

// Reads the four states once, then applies the rule groups in a fixed order; a later group
// overwrites an earlier one for the same action. itemsExist requires an open project, so with no
// project the item commands are off even if the item table still holds rows.
void TActionsDM::UpdateActions() {
  const bool projectOpen = ProjectOpen();
  const bool itemsExist = projectOpen && ItemsExist();
  const bool sourceOpen = SourceOpen();
  const bool targetOpen = TargetOpen();

  // 1.
  for (TAction* action : ActionsOfList(QStringLiteral("ProjectActionList"))) action->SetEnabled(projectOpen);
  SetEnabled({"PrjSaveAction", "PrjSaveAsAction", "PrjCloseAction", "HideItemAction"}, projectOpen);
  // 2. The lookup commands keep their own rule.
  SetEnabled({"DelSlideAction", "MoveDownAction", "MoveUpAction"}, itemsExist);
  // Rules added with AddRule for this place run here in the order they were added, after the item
  // group and before the undo rule.
  RunRules(rpAfterItemRules);
  // 3.
  TUndoHandler& undo = TUndoHandler::Instance();
  TAction& undoAction = Action(QStringLiteral("UndoAction"));
  // The caption follows the undo handler: "&Undo " followed by its UndoCaption. With nothing to
  // undo, the action is disabled but its caption is still set.
  undoAction.SetEnabled(undo.CanUndo());
  undoAction.SetCaption(QStringLiteral("&Undo %1").arg(undo.UndoCaption()));
  // 4.
  SetEnabled({"ViewProjectWindowAction", "CreateScriptAction", "QuickFillTableSetupAction"}, projectOpen);
  // 5. The column transformations keep their own rule.
  SetEnabled({"DeleteAllRecordsFromDestinationAction"}, targetOpen);
  // Target-dependent rules registered by other units run here, after
  // DeleteAllRecordsFromDestinationAction has been set from targetOpen.
  RunRules(rpAfterTargetRules);
  // 6.
  SetEnabled({"CopySourceOnlyRecordsToDestAction", "CopySelectedSourceOnlyRecordsToDestinationAction",
              "ChangeRecsWithDifferencesToEqualSourceAction", "ChangeDataToEqualSourceAction", "DeleteDestOnlyRecordsAction",
              "ChangeDataToEqualSourceNoDeleteAction"},
             sourceOpen && targetOpen);
  // 7.
  Action(QStringLiteral("PasteAction")).SetEnabled(ClipboardHasPasteData());
  // Cut and Copy are disabled by this rule set whatever the clipboard holds.
  SetEnabled({"CutAction", "CopyAction"}, false);
  // 8.
  UpdateProjectSplitter();
  // 9.
  Action(QStringLiteral("InitializeDemoDatabasesAction")).SetVisible(Action(QStringLiteral("ViewDemoPanelAction")).Checked());
}

// Rules accumulate per place and are never removed; a rule added twice runs twice on every update.
void TActionsDM::AddRule(TRulePlace place, std::function<void()> rule) { FRules[place].push_back(std::move(rule)); }

void TActionsDM::RunRules(TRulePlace place) {
  for (const auto& rule : FRules[place]) rule();
}

// The splitter is shown only while both the main area and the project panel are visible. It is
// aligned to the bottom only at the change from hidden to shown, so later updates leave its
// position alone.
void TActionsDM::UpdateProjectSplitter() {
  TFrameSeam& frame = Frame();
  const bool show = frame.PartVisible(TFrameSeam::fpMainArea) && frame.PartVisible(TFrameSeam::fpProjectPanel);
  const bool wasShown = frame.IsPrjSplitterVisible();
  frame.SetPrjSplitterVisible(show);
  if (show && !wasShown) frame.AlignPrjSplitterToBottom();
}

// ---- Hints

void TActionsDM::SetRunTimeHints() {
  // Hints are built from the window's current captions with accelerators stripped, so they name
  // panels, menus and tabs as displayed. Each hint goes through SetRunTimeHint, so this method may
  // run only once per catalogue.
  const TFrameSeam& frame = Frame();
  const TMainViewSeam& view = FDM.View();
  const QString sourcePanel = Clean(view.TitlePanelCaption(sdSource));
  const QString targetPanel = Clean(view.TitlePanelCaption(sdTarget));
  auto hint = [this](const char* name, const QString& text) { Action(QString::fromLatin1(name)).SetRunTimeHint(text); };

  hint(
      "HideItemAction",
      QStringLiteral("Hides the selected merge setup item. Tip: use the menu \"%1\", \"%2\" option to display hidden items again")
          .arg(Clean(frame.MenuCaption(TFrameSeam::mnView)),
               Clean(Action(QStringLiteral("HiddenItemsVisibleAction")).Caption())));
  hint(
      "OpenSourceAction",
      QStringLiteral("Opens the source records specified by selected merge setup item, and shows the contents in the \"%1\" grid")
          .arg(sourcePanel));
  hint("OpenTargetAction", QStringLiteral("Opens the target records specified by selected merge setup item, and shows the "
                                          "contents in the \"Target\" grid"));
  hint("OpenBothSourceAndTargetAction",
       QStringLiteral("Opens both the source and the target records specified by selected merge setup item, and shows the "
                      "contents in the \"%1\" and \"%2\" grids")
           .arg(sourcePanel, targetPanel));
  hint("InitializeDemoDatabasesAction",
       QStringLiteral("Insert names of 2 build in databases, that can be used for demoing/training purposes and opens them"));
  hint("ExecuteScriptAction", QStringLiteral("Executes the script in the \"%1\" tab").arg(Clean(view.ScriptTabCaption())));
  hint("PrjNewAction", QStringLiteral("Create a new project"));
  hint("PrjOpenAction", QStringLiteral("Open an existing project"));
  hint("PrjSaveAction", QStringLiteral("Save current project"));
  hint("PrjSaveAsAction", QStringLiteral("Save current project under a new name"));
  hint("PrjCloseAction", QStringLiteral("Close the current project"));
  hint("HiddenItemsVisibleAction", QStringLiteral("If enabled, you will get a column in the project grid show showing the "
                                                  "visible status of merge setup items."));
}

// ---- Services for the commands

TPrjData& TActionsDM::CurrentProject() const {
  // Asserts that a project is present, so a command should call this only while ProjectOpen holds.
  TPrjData* project = FHost ? FHost->CurrentProject() : FDM.Project();
  QB_ASSERT(project);
  return *project;
}

// Loops until the user cancels, gives an empty name, picks a name that does not exist yet, or
// agrees to overwrite; answering No to the question shows the dialog again. A cancel returns an
// empty string. For example, with *.xml as the first pattern, the choice "data" becomes
// "data.xml", and the existence check is made on that completed name.
QString TActionsDM::AskSaveFileName(const QString& filter) const {
  TFileRequest request;
  request.Filter = filter;
  request.DefaultExt = FirstFilterExtension(filter);
  request.OverwritePrompt = false;  // asked below, so that No opens the dialog again
  for (;;) {
    QString chosen;
    if (!Dialogs().PromptSaveFile(request, chosen) || chosen.isEmpty()) return QString();
    // The seam reports no selected filter: a name without extension gets the first entry's.
    chosen = WithDefaultExtension(chosen, request.DefaultExt);
    if (!QFileInfo::exists(chosen) || TPrjMsgViewer::Instance().AskYesNo(OverwriteQuestion(chosen))) return chosen;
  }
}

QString TActionsDM::XMLSaveFilter() { return TExtCollection::XMLFilter(); }

// Uses the same ask-and-confirm loop with the extension collection's XML filter, so a bare name
// gets that filter's first extension.
QString TActionsDM::AskSaveXMLFileName() const { return AskSaveFileName(XMLSaveFilter()); }
