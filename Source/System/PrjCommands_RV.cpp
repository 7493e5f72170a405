/*
 * Binds the action catalogue's named actions to handler methods and carries out the project, item,
 * edit, view, demo and toolkit commands. The constructor attaches one lambda per action name and
 * records each name, so the destructor can detach exactly those. Item commands follow one pattern:
 * commit the grid's pending edit, record an undo step on the current project, change the TPrjData,
 * reload it into the comparison module's item table with AddingItems raised, then call
 * RefreshWindow. Grid rows carry 1-based RecIds while the project counts from 0, so the selection
 * helpers convert between them.
 */
#include "Source/System/PrjCommands_RV.h"

#include "Library/quenbyEditorDocHandler.h"
#include "Library/quenbyExceptions.h"
#include "Library/quenbyUtils.h"
#include "Source/Entities/MergeItemBase_RV.h"
#include "Source/Entities/PrjData_RV.h"
#include "Source/Entities/UndoHandler_Prj.h"
#include "Source/Logic/AddItemsFromDatabases_Prj.h"
#include "Source/System/ExtraObjects/Actions_RV.h"
#include "Source/System/ExtraObjects/DMLoading_Prj.h"
#include "Source/System/ExtraObjects/DM_Prj.h"
#include "Source/System/ExtraObjects/MsgDlg_Prj.h"
#include "Source/System/ExtraObjects/Preferences_RV.h"
#include "Source/System/Impl/Config_RV.h"
#include "Source/System/MainDM_RV.h"
#include "Source/System/PrjViewController_RV.h"

#include <QFileInfo>
#include <QSet>

namespace {

// Captions are quoted in messages without their accelerator marks.
QString Clean(const QString& caption) { return TqbUtils::StripAccelerators(caption); }

// Sets a flag for the life of the object.
class TFlagOn {
public:
  // The earlier value is saved and put back by the destructor, so a flag that was already true
  // stays true after the scope ends, and an exception restores it too.
  explicit TFlagOn(bool& flag) : FFlag(flag), FOld(flag) { flag = true; }
  ~TFlagOn() { FFlag = FOld; }
  TFlagOn(const TFlagOn&) = delete;
  TFlagOn& operator=(const TFlagOn&) = delete;

private:
  bool& FFlag;
  bool FOld;
};

}  // namespace

TPrjCommands::TPrjCommands(TActionsDM& actions, TMainDM& mainDM, TItemAuthoring& authoring)
    : FActions(actions), FMain(mainDM), FAuthoring(authoring) {
  // The handlers reach the project through the catalogue and the window through the main data
  // module, so both must be bound to the same main data module.
  QB_ASSERT(actions.Host() == &mainDM);
  AttachHandlers();
}

TPrjCommands::~TPrjCommands() {
  // Only the handlers this object attached are cleared, so no action keeps calling into a
  // destroyed object.
  for (const QString& name : FAttached) FActions.Action(name).SetHandler(nullptr);
}

void TPrjCommands::AttachHandlers() {
  // Each name is remembered in FAttached as its handler is set.
  auto on = [this](const char* name, std::function<void()> handler) {
    const QString actionName = QString::fromLatin1(name);
    FActions.Action(actionName).SetHandler(std::move(handler));
    FAttached << actionName;
  };
  using F = TFrameSeam;
  // The demonstration panel.
  on("CloseDemoAction", [this] { CloseDemo(); });
  on("ViewDemoPanelAction", [this] { ToggleView(QStringLiteral("ViewDemoPanelAction"), F::fpDemoPanel, true); });
  on("ShowBasicTextAction", [this] { ShowBasicText(); });
  on("ContinueWithDemoAction", [this] { ContinueWithDemo(); });
  // File.
  on("PrjNewAction", [this] { NewProject(); });
  on("PrjOpenAction", [this] { OpenProject(); });
  on("PrjSaveAction", [this] { SaveProject(); });
  on("PrjSaveAsAction", [this] { SaveProjectAs(); });
  on("PrjCloseAction", [this] { CloseProject(); });
  on("ExitAction", [this] { Exit(); });
  // Main.
  on("PreferencesAction", [this] { Preferences(); });
  on("WWWProductAction", [this] { OpenProductPage(); });
  on("WWWQuenbyAction", [this] { OpenMakerPage(); });
  on("MailAction", [this] { Mail(); });
  on("ShowTestMenuAction", [this] { ToggleView(QStringLiteral("ShowTestMenuAction"), F::fpTestMenu, false); });
  // Items.
  on("DelSlideAction", [this] { DeleteSelectedItems(CaptionOf("DelSlideAction")); });
  on("MoveDownAction", [this] { MoveItem(+1); });
  on("MoveUpAction", [this] { MoveItem(-1); });
  on("HideItemAction", [this] { HideItem(); });
  // View.
  on("ViewToolbarAction", [this] { ToggleView(QStringLiteral("ViewToolbarAction"), F::fpToolBar, false); });
  on("ViewMainAreaAction", [this] { ToggleView(QStringLiteral("ViewMainAreaAction"), F::fpMainArea, true); });
  on("ViewStatusbarAction", [this] { ToggleView(QStringLiteral("ViewStatusbarAction"), F::fpStatusBar, false); });
  on("ViewProjectWindowAction", [this] { ToggleView(QStringLiteral("ViewProjectWindowAction"), F::fpProjectPanel, true); });
  on("ViewGroupingPanelAction", [this] { ToggleView(QStringLiteral("ViewGroupingPanelAction"), F::fpGroupingPanel, false); });
  on("HiddenItemsVisibleAction", [this] { ToggleHiddenItems(); });
  // Toolkit.
  on("AboutAction", [this] { About(); });
  on("HelpContentsAction", [this] { HelpContents(); });
  on("OpenSourceAction", [this] { OpenSource(); });
  on("OpenTargetAction", [this] { OpenTarget(); });
  on("OpenBothSourceAndTargetAction", [this] { OpenBoth(); });
  // The guide windows (their menu is hidden; the actions stay).
  on("BestPSystemKeyAction", [this] { Frame().ShowGuideWindow(F::gdSystemKey); });
  on("BestPLoggingAction", [this] { Frame().ShowGuideWindow(F::gdLogging); });
  on("BestPDescTablesAction", [this] { Frame().ShowGuideWindow(F::gdDescriptionTables); });
  on("BestPDBVersioningAction", [this] { Frame().ShowGuideWindow(F::gdDatabaseVersioning); });
  on("BestPLayerAction", [this] { Frame().ShowGuideWindow(F::gdLayering); });
  on("BestPChangeTrackingAction", [this] { Frame().ShowGuideWindow(F::gdChangeTracking); });
  // Edit.
  on("UndoAction", [this] { Undo(); });
  on("CutAction", [this] { Cut(); });
  on("CopyAction", [this] { Copy(); });
  on("PasteAction", [this] { Paste(); });
  on("SelectAllAction", [this] { SelectAll(); });
}

// The comparison module is reached through the action catalogue rather than held here.
TDM& TPrjCommands::DM() const { return FActions.DM(); }

TFrameSeam& TPrjCommands::Frame() const { return FMain.Frame(); }

TMainViewSeam& TPrjCommands::View() const { return DM().View(); }

QString TPrjCommands::CaptionOf(const char* actionName) const {
  return FActions.Action(QString::fromLatin1(actionName)).Caption();
}

// The status bar's count is written first, then the actions are enabled or disabled, then the
// frame refreshes.
void TPrjCommands::RefreshWindow() {
  FMain.UpdateStatusSummary();
  FActions.UpdateActions();
  Frame().RefreshState();
}

// ---- File

bool TPrjCommands::NewProject() {
  // The window is refreshed only when a new project replaced the old one.
  const bool created = FAuthoring.CreateNewProjectWithFirstItem();
  if (created) RefreshWindow();
  return created;
}

void TPrjCommands::OpenProject() {
  // The document handler runs the main data module's prompt and open events; the refresh follows
  // whatever the handler did, a cancelled prompt included.
  FMain.DocHandler().Open();
  RefreshWindow();
}

void TPrjCommands::SaveProject() {
  FMain.DocHandler().Save();
  RefreshWindow();
}

void TPrjCommands::SaveProjectAs() {
  FMain.DocHandler().SaveAs();
  RefreshWindow();
}

void TPrjCommands::CloseProject() {
  FMain.DocHandler().Close();
  RefreshWindow();
}

void TPrjCommands::Exit() { Frame().CloseMainWindow(); }

// ---- Merge setup items

int TPrjCommands::CurrentIndex() const {
  TProjectViewController* controller = FMain.Controller();
  // Without a controller there is no current item.
  return controller ? controller->CurrentItemIndex() : -1;
}

int TPrjCommands::UndoIndex() const {
  const TPrjData& project = FActions.CurrentProject();
  // The index is recorded with the undo step and must be selectable once the project is restored.
  if (project.Count() == 0) return -1;  // the restored project is empty too: nothing to select
  const int index = CurrentIndex();
  // A current index outside the project falls back to the first item: with 3 items, an index of 5
  // or of -1 records 0.
  return index >= 0 && index < project.Count() ? index : 0;
}

void TPrjCommands::SelectIndex(int index) {
  if (TProjectViewController* controller = FMain.Controller()) controller->SelectIndex(index);
}

QList<TMergeItemBase*> TPrjCommands::SelectedItems(QList<int>* recIds) const {
  const TPrjData& project = FActions.CurrentProject();
  // The grid reports 1-based RecIds.
  QList<int> ids = Frame().ProjectGridSelectedRecIds();
  // With no grid selection the current item stands in: current index 2 becomes RecId 3.
  if (ids.isEmpty() && CurrentIndex() >= 0) ids.append(CurrentIndex() + 1);
  QList<TMergeItemBase*> items;
  QSet<TMergeItemBase*> seen;
  for (int recId : ids) {
    const int index = recId - 1;
    // RecIds outside the project are skipped here, but the caller still receives them unchanged
    // through recIds.
    if (index < 0 || index >= project.Count()) continue;
    TMergeItemBase* item = project.GetItem(index);
    // A RecId reported twice yields its item once.
    if (seen.contains(item)) continue;
    seen.insert(item);
    items.append(item);
  }
  if (recIds) *recIds = ids;
  return items;
}

void TPrjCommands::DeleteSelectedItems(const QString& caption) {
  // Called only for its check that a project is open; the result is not needed.
  FActions.CurrentProject();  // asserts an open project
  // An edit still pending in the item table is stored in its item before the selection is read.
  DM().CommitPendingEdits(false);
  QList<int> recIds;
  const QList<TMergeItemBase*> items = SelectedItems(&recIds);
  if (items.isEmpty()) {
    View().Beep();
    return;
  }
  DeleteItems(items, recIds, caption);
}

void TPrjCommands::DeleteItems(const QList<TMergeItemBase*>& items, const QList<int>& recIds, const QString& caption) {
  TPrjData& project = FActions.CurrentProject();
  {
    TBusyMode busy;
    // The undo step is recorded before anything is deleted, so it holds the whole project.
    TUndoHandler::Instance().RecordThumbnailChange(caption, project, UndoIndex());
    // With several items selected, the one before the first of the selection stays current (the
    // nearest earlier one that is not deleted itself).
    const QSet<TMergeItemBase*> deleted(items.begin(), items.end());
    TMergeItemBase* keep = nullptr;
    // The search starts at the item before the first RecId in selection order and walks up past
    // deleted items. Example: RecIds {4, 3} start at index 2, which is RecId 3 and deleted, so
    // index 1 is kept.
    if (items.size() > 1)
      for (int index = recIds.first() - 2; index >= 0 && !keep; --index)
        if (!deleted.contains(project.GetItem(index))) keep = project.GetItem(index);
    // Deleted from the last position down, so every position stays valid and the list shifts once
    // per item.
    QList<int> positions;
    positions.reserve(items.size());
    for (TMergeItemBase* item : items) positions.append(project.GetItemIndex(item));
    // Example: positions {1, 4} become {4, 1}; removing 4 first leaves position 1 pointing at the
    // same item.
    std::sort(positions.begin(), positions.end(), std::greater<int>());
    for (int position : positions) project.Delete(position);
    {
      // AddingItems is raised only while the tables are refilled and is then restored.
      TFlagOn adding(DM().AddingItems);
      DM().LoadProjectIntoTables(&project);
    }
    // With a single item deleted, keep stays null and no item is selected here.
    if (keep) SelectIndex(project.GetItemIndex(keep));
  }
  RefreshWindow();
}

void TPrjCommands::MoveItem(int step) {
  TPrjData& project = FActions.CurrentProject();
  DM().CommitPendingEdits(false);
  const int from = CurrentIndex();
  const int to = from + step;
  // The move is refused when there is no current item or the target falls off either end: from 2
  // with step +1 needs at least 4 items.
  if (from < 0 || to < 0 || to >= project.Count()) {
    View().Beep();
    return;
  }
  project.Move(from, to);
  {
    TFlagOn adding(DM().AddingItems);
    DM().LoadProjectIntoTables(&project);
  }
  // After the reload the cursor is moved to the row of the moved item: to = 3 locates DisplayOrder
  // 4.
  const bool found = DM().TablesMemData.Locate(QStringLiteral("DisplayOrder"), QVariant(to + 1));
  QB_ASSERT(found);
  Frame().MakeProjectGridCurrentRowVisible();
  RefreshWindow();
}

void TPrjCommands::HideItem() {
  if (!FActions.ProjectOpen() || !FActions.ItemsExist()) {
    View().Beep();
    return;
  }
  TMemData& table = DM().TablesMemData;
  {
    // The item table's own filter would drop the row while it is posted, and the post would then
    // write the row into the item the cursor lands on: the filter lets hidden rows pass until the
    // row is stored in its own item.
    TFlagOn passHidden(DM().HiddenItemsVisible);
    // Edit is entered only while browsing; a row already being edited keeps its pending changes
    // and is posted with them.
    if (table.State() == dsBrowse) table.Edit();
    table.FieldByName(QStringLiteral("Hidden")).SetValue(true);
    table.Post();
  }
  // The refresh runs after HiddenItemsVisible is restored, so the filter can now drop the hidden
  // row.
  table.Refresh();
  Frame().SetProjectGridHiddenFilter();
  RefreshWindow();
}

// ---- Edit

void TPrjCommands::Undo() {
  TUndoHandler& undo = TUndoHandler::Instance();
  // The action states and the window are updated even when there was nothing to undo.
  if (undo.CanUndo()) undo.Undo();
  FActions.UpdateActions();
  RefreshWindow();
}

void TPrjCommands::Paste() {
  // A damaged clipboard text raises here, before the project is touched.
  std::unique_ptr<TPrjData> pasted = FMain.ClipboardProject();
  if (!pasted || pasted->Count() == 0 || !FActions.ProjectOpen()) {
    // A picture, no copied items, or no project to add them to.
    View().Beep();
    return;
  }
  TPrjData& project = FActions.CurrentProject();
  DM().CommitPendingEdits(false);
  // The undo step is recorded before the pasted items are added.
  TUndoHandler::Instance().RecordProjectChange(CaptionOf("PasteAction"), project, UndoIndex());
  // The pasted items go to the end: with 3 items and 2 pasted, they land at 3 and 4 and index 3 is
  // selected.
  const int first = project.Count();
  // Each item is cloned against the current project's values and owner; the pasted project and its
  // items are freed when pasted leaves scope.
  for (int i = 0; i < pasted->Count(); ++i) project.Add(TMergeItemBase::Clone(*pasted->GetItem(i), &project.Values(), &project));
  {
    TFlagOn adding(DM().AddingItems);
    DM().LoadProjectIntoTables(&project);
  }
  SelectIndex(first);
  FActions.UpdateActions();
  RefreshWindow();
}

void TPrjCommands::Copy() {
  // Without a project, Copy and Cut return silently, while Paste beeps.
  if (!FActions.ProjectOpen()) return;
  DM().CommitPendingEdits(false);
  const QList<TMergeItemBase*> items = SelectedItems();
  if (items.isEmpty()) {
    View().Beep();
    return;
  }
  FMain.CopyItemsToClipboard(items);
  FActions.UpdateActions();
}

void TPrjCommands::Cut() {
  if (!FActions.ProjectOpen()) return;
  DM().CommitPendingEdits(false);
  QList<int> recIds;
  const QList<TMergeItemBase*> items = SelectedItems(&recIds);
  if (items.isEmpty()) {
    View().Beep();
    return;
  }
  // The items reach the clipboard before they are deleted, and the deletion records its undo step
  // under the Cut caption.
  FMain.CopyItemsToClipboard(items);
  DeleteItems(items, recIds, CaptionOf("CutAction"));
}

void TPrjCommands::SelectAll() { View().Beep(); }

// ---- Main

void TPrjCommands::Preferences() {
  TPreferences& preferences = TPreferences::Instance();
  if (!Frame().ShowPreferencesDialog()) {
    // On OK the edited preferences are kept by the snapshot; on Cancel they are restored.
    preferences.Restore();  // Cancel: the edits are dropped
    return;
  }
  preferences.Snapshot();
  TAction& demoPanel = FActions.Action(QStringLiteral("ViewDemoPanelAction"));
  // The question is asked only when the demo panel is now wanted at start-up and is not already
  // shown.
  if (preferences.ShowDemoPanelAtStartup() && !demoPanel.Checked() &&
      TPrjMsgViewer::Instance().AskYesNo(
          QStringLiteral("You enabled the demo area for next time, do you also want it to be displayed now?"))) {
    // Executing the action runs its own ToggleView handler, which checks the action and shows the
    // panel; the layout is then redone.
    demoPanel.Execute();
    Frame().Relayout();
  }
}

void TPrjCommands::OpenProductPage() { TqbUtils::OpenWebPage(TActionsDM::ProductPageAddress()); }

void TPrjCommands::OpenMakerPage() { TqbUtils::OpenWebPage(TActionsDM::MakerPageAddress()); }

void TPrjCommands::Mail() {
  // The mail program is started through a mail URL for the support address; a failed start is
  // reported.
  if (!TqbUtils::ShellOpen(TqbUtils::MailUrl(TActionsDM::SupportMailAddress())))
    TPrjMsgViewer::Instance().ShowInfo(QStringLiteral("Unable to start your mail program"));
}

// ---- View

void TPrjCommands::ToggleView(const QString& actionName, TFrameSeam::TFramePart part, bool updateActions) {
  // ToggleChecked returns the new check state, and the part's visibility follows it.
  const bool checked = FActions.Action(actionName).ToggleChecked();
  Frame().SetPartVisible(part, checked);
  if (updateActions) FActions.UpdateActions();
}

void TPrjCommands::ToggleHiddenItems() {
  const bool show = FActions.Action(QStringLiteral("HiddenItemsVisibleAction")).ToggleChecked();
  Frame().ShowHiddenItems(show);
  // The module's flag is set before the refresh, so the item table's filter applies the new
  // choice.
  DM().HiddenItemsVisible = show;
  TMemData& table = DM().TablesMemData;
  if (table.Active()) {
    // A pending edit is posted first so the refresh does not meet a row that is still being
    // edited.
    if (table.State() != dsBrowse) table.Post();
    table.Refresh();
  }
}

// ---- Demonstration panel

QString TPrjCommands::CloseDemoQuestion(const QString& fileMenu, const QString& preferencesCaption) {
  // The File menu caption and the Preferences caption fill %1 and %2, without their accelerator
  // marks.
  return QStringLiteral(
             "You have just clicked the button to close the demo area panel.\r\nWould you like this panel to be hidden "
             "the next time you start Rowvane also?\r\n(You can enable it again using the menu \"%1, \"%2\" option)")
      .arg(Clean(fileMenu), Clean(preferencesCaption));
}

void TPrjCommands::CloseDemo() {
  // The action is unchecked and the panel hidden whatever the answer; only a yes changes and
  // snapshots the start-up preference.
  FActions.Action(QStringLiteral("ViewDemoPanelAction")).SetChecked(false);
  if (TPrjMsgViewer::Instance().AskYesNo(
          CloseDemoQuestion(Frame().MenuCaption(TFrameSeam::mnFile), CaptionOf("PreferencesAction")))) {
    TPreferences& preferences = TPreferences::Instance();
    preferences.SetShowDemoPanelAtStartup(false);
    preferences.Snapshot();
  }
  Frame().SetPartVisible(TFrameSeam::fpDemoPanel, false);
  RefreshWindow();
}

void TPrjCommands::ContinueWithDemo() {
  Frame().SetDemoButtonsVisible(false);
  // The text names the current caption of the demo databases action.
  View().ShowDemoStep(
      1, QStringLiteral("Please, go to the \"Database\" tab, fill in the names of ODBC aliases you have set up for your "
                        "databases.\r\nFor demoing purposes you are lucky, you can just click the [%1] button.")
             .arg(Clean(CaptionOf("InitializeDemoDatabasesAction"))));
}

// ---- Toolkit

QString TPrjCommands::DemoStepText(int step) const {
  // The Actions menu caption is looked up once, for steps 5 and 10.
  const QString actionsMenu = Clean(Frame().MenuCaption(TFrameSeam::mnActions));
  switch (step) {
    case 4:
      return QStringLiteral(
                 "The first \"Merge Setup Item\" in the project is for the \"PaymentMethod\" table of the build in demo "
                 "target database.\r\nThis Merge Setup Item has been automatically added to the project when you opened "
                 "the database.The data content is now displayed on the screen. \r\n\r\nClick the [%1] button now.")
          .arg(Clean(CaptionOf("OpenSourceAction")));
    case 5:
      return QStringLiteral(
                 "You should now also see the content of the \"PaymentMethod\" table of the source database. \r\nNotice "
                 "the \"Local\" checkbox now of both the source and the target window and also try having a look at the "
                 "various other controls on the screen. \r\nAs you see on the data, there is an extra record in the source "
                 "table, let's update the target table with this record. \r\n\r\nSelect the menu \"%1\", \"%2\" option.")
          .arg(actionsMenu, Clean(CaptionOf("CopySourceOnlyRecordsToDestAction")));
    case 10:
      return QStringLiteral(
                 "This table has some field differences as you can see marked via the red color. Let's assume now we want "
                 "to merge some of the source data... \r\n\r\nSelect the menu \"%1\", \"%2\" option.")
          .arg(actionsMenu, Clean(CaptionOf("ChangeRecsWithDifferencesToEqualSourceAction")));
    case 15:
      return QStringLiteral(
                 "This is rather incomprehensible to look at, but try this: \r\n\r\nSelect the menu \"%1\", \"%2\" option "
                 "and click the [OK] button.")
          .arg(Clean(Frame().MenuCaption(TFrameSeam::mnMergeSetupItem)),
               Clean(CaptionOf("AutoCreateLookupDefsTableActionAction")));
    case 17:
      return QStringLiteral(
          "This concludes the short introductory demo, we hope you come to enjoy having Rowvane as part of your "
          "professional toolset.\r\n\r\nNow the rest of the exploration is up to you...");
    // Any other step gets an empty text.
    default: return QString();
  }
}

void TPrjCommands::OfferDemoStep(int step) { View().ShowDemoStep(step, DemoStepText(step)); }

void TPrjCommands::OpenSource() {
  Frame().ShowMergeTab();
  DM().OpenSource(true);
  // Opening the source offers step 5, and opening the target offers steps 4, 15 and 17 in that
  // order.
  OfferDemoStep(5);
  RefreshWindow();
}

void TPrjCommands::OpenTarget() {
  Frame().ShowMergeTab();
  DM().OpenTarget(true);
  OfferDemoStep(4);
  OfferDemoStep(15);
  OfferDemoStep(17);
  RefreshWindow();
}

void TPrjCommands::OpenBoth() {
  Frame().ShowMergeTab();
  // With both sides connected, the target's query runs on a second thread while the source
  // loads; a source that does not load drops it, so no later open takes a stale result.
  DM().PrefetchTargetQuery();
  // If opening the source raises, the prefetched target query is discarded before the exception
  // goes on.
  try {
    DM().OpenSource(true);
  } catch (...) {
    DM().DiscardPrefetch();
    throw;
  }
  // A source that opened without becoming active also discards the prefetch, so the target opens
  // with a fresh query.
  if (!DM().SourceTable().Active()) DM().DiscardPrefetch();
  DM().OpenTarget(true);
  OfferDemoStep(10);
  RefreshWindow();
}

void TPrjCommands::ShowBasicText() {
  // When the document is not a file, the window gets an empty path; the window is asked for 700 by
  // 550.
  const QString document = TPrjConfig::Instance().DocFolder() + QStringLiteral("Intro.html");
  Frame().ShowInformationWindow(Clean(CaptionOf("ShowBasicTextAction")), 700, 550,
                                QFileInfo(document).isFile() ? document : QString());
}

void TPrjCommands::About() { Frame().ShowAboutWindow(); }

void TPrjCommands::HelpContents() {
  // The message names the help file that could not be opened.
  if (!FMain.ShowHelp())
    TPrjMsgViewer::Instance().ShowInfo(QStringLiteral("Unable to open the help file \"%1\"").arg(FMain.HelpFile()));
}
