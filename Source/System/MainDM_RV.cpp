/*
 * Sets up and runs the application's main module. It creates the document handler and routes its
 * close, new, open, save and query events to project actions. It also installs a status listener
 * for the Modified mark and handles recent files, the job log, the help file and clipboard
 * transfer. Until a window is set, status goes to a headless frame, so every method can use
 * FFrame. The open project lives in the handler's controller, and the queries reach it through
 * Controller(), giving empty results when none is open.
 */
#include "Source/System/MainDM_RV.h"

#include "Library/quenbyError.h"
#include "Library/quenbyEssentials.h"
#include "Library/quenbyExceptions.h"
#include "Library/quenbyJobProgress.h"
#include "Library/quenbyMemIniFile.h"
#include "Library/quenbyUtils.h"
#include "Source/Entities/PrjData_RV.h"
#include "Source/Entities/UndoHandler_Prj.h"
#include "Source/Globals_Prj.h"
#include "Source/System/ExtraObjects/Actions_RV.h"
#include "Source/System/ExtraObjects/Clipboard_RV.h"
#include "Source/System/ExtraObjects/DM_Prj.h"
#include "Source/System/ExtraObjects/FrameSeam_RV.h"
#include "Source/System/ExtraObjects/MsgDlg_Prj.h"
#include "Source/System/ExtraObjects/PrjIniFileSaver_Prj.h"
#include "Source/System/ExtraObjects/StatView_RV.h"
#include "Source/System/Impl/Config_RV.h"
#include "Source/System/JobLog_Prj.h"
#include "Source/System/PrjViewController_RV.h"
#include "Source/System/RecentFiles_RV.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace {

// The place the report of a missing help file names.
constexpr int HelpFileAssertionLine = 186;

// The open and save dialogs share this extension and filter.
TFileRequest ProjectFileRequest() {
  TFileRequest request;
  request.DefaultExt = QStringLiteral("RVP");
  request.Filter = QStringLiteral("Rowvane Project (RVP)|*.RVP");
  return request;
}

}  // namespace

void TMainDM::TStatusListener::ProjectModified() {
  FOwner.Frame().SetStatusText(TFrameSeam::spModified, QStringLiteral("Modified"));
}

void TMainDM::TStatusListener::ProjectClean() { FOwner.Frame().SetStatusText(TFrameSeam::spModified, QString()); }

// FFrame starts at the headless frame, so the callbacks and listener installed below have
// somewhere to write before SetFrame is called.
TMainDM::TMainDM() : FHeadlessFrame(std::make_unique<THeadlessFrame>()), FFrame(FHeadlessFrame.get()) {
  OpenDialog = ProjectFileRequest();
  SaveDialog = ProjectFileRequest();
  FRecentFiles = std::make_unique<TRecentFiles>();
  FRecentFiles->OnChanged = [this](const QStringList& files) { FFrame->RecentFilesChanged(files); };
  // The previous listener is kept so the destructor can restore it.
  FPreviousListener = SetProjectStateListener(&FStatusListener);
  MainDataModuleCreate();
}

TMainDM::~TMainDM() {
  // The controller goes first (with its project), then the statistics view.
  if (FDocHandler) FDocHandler->SetController(nullptr);
  FStatView.reset();
  // The previous listener is restored only if this one is still installed, so a listener set after
  // it stays in place.
  if (ProjectStateListener() == &FStatusListener) SetProjectStateListener(FPreviousListener);
  // Clearing OnChanged stops the recent-files list from calling back into this object.
  if (FRecentFiles) FRecentFiles->OnChanged = nullptr;
}

void TMainDM::MainDataModuleCreate() {
  // 1. The help router: the manual is opened in the desktop's browser (ShowHelp).
  // 2. The statistics view.
  FStatView = std::make_unique<TStatView>();
  // 3. The document handler.
  FDocHandler = std::make_unique<TqbEditorDocHandler>();
  FDocHandler->SetPrjTypeText(QStringLiteral("project"));
  // 4.
  FDocHandler->OnPrjClose = [this](TqbEditorDocHandler&) { PrjClose(); };
  FDocHandler->OnPrjNew = [this](TqbEditorDocHandler&) { PrjNew(); };
  FDocHandler->OnPrjSave = [this](TqbEditorDocHandler&) { PrjSave(); };
  // 5. The version, compiled in.
  FVersion = QStringLiteral(ROWVANE_VERSION);
  // 6. The job log.
  TPrjJobLog& log = TPrjJobLog::Instance();
  log.SetFileName(JobLogFileName());
  // A threshold below 2 drops the start message logged next.
  log.SetLevelThreshold(TPrjConfig::Instance().LogLevel());
  log.LogAction(QStringLiteral("Program started"), 2);
  // 7.
  FDocHandler->OnPrjOpen = [this](TqbEditorDocHandler&, const QString& fileName) { PrjOpen(fileName); };
  FDocHandler->OnQueryOpen = [this](TqbEditorDocHandler&, QString& fileName) { return QueryOpen(fileName); };
  FDocHandler->OnQuerySave = [this](TqbEditorDocHandler&, QString& fileName) { return QuerySave(fileName); };
  FDocHandler->OnTestDirty = [this](TqbEditorDocHandler&) { return TestDirty(); };
  // 8. The help file; its absence is reported and start-up goes on.
  try {
    // A missing help file is shown as an error through ApplicationEventsException, and
    // construction still completes.
    CheckHelpFile();
  } catch (const std::exception& e) {
    ApplicationEventsException(e);
  }
}

void TMainDM::CheckHelpFile() {
  FHelpFile = TPrjConfig::Instance().HelpFileName();
  // FHelpFile is kept even when the file is missing, so ShowHelp still tries that path.
  if (!QFileInfo(FHelpFile).isFile()) RaiseAssertionAt(QStringLiteral("Source/System/MainDM_RV"), HelpFileAssertionLine);
}

bool TMainDM::ShowHelp() const { return Dialogs().OpenUrl(QUrl::fromLocalFile(FHelpFile)); }

void TMainDM::SetFrame(TFrameSeam* frame) {
  // nullptr switches back to the headless frame; the new frame gets the current recent-files list
  // at once.
  FFrame = frame ? frame : FHeadlessFrame.get();
  FFrame->RecentFilesChanged(FRecentFiles->Files());
}

TDM& TMainDM::RequireDM() const {
  // Throws while FDM is unassigned; PrjNew needs it to build a controller.
  if (!FDM) TqbError::InvalidState(QStringLiteral("the comparison module does not exist yet"), QStringLiteral("TMainDM"));
  return *FDM;
}

// ---- Queries

TProjectViewController* TMainDM::Controller() const {
  return static_cast<TProjectViewController*>(FDocHandler ? FDocHandler->Controller() : nullptr);
}

bool TMainDM::ProjectOpen() const { return Controller() != nullptr; }

TPrjData* TMainDM::CurrentProject() const {
  TProjectViewController* controller = Controller();
  return controller ? &controller->Project() : nullptr;
}

TMergeItemBase* TMainDM::CurrentMergeItem() const {
  TProjectViewController* controller = Controller();
  if (!controller || controller->Project().Count() == 0) return nullptr;
  const int index = controller->CurrentItemIndex();
  // The current index is checked against the item count, giving nullptr instead of an out-of-range
  // item.
  if (index < 0 || index >= controller->Project().Count()) return nullptr;
  return controller->Project().GetItem(index);
}

QString TMainDM::CaptionText() const {
  const QString title = TqbEssentials::ApplicationTitle();
  TProjectViewController* controller = Controller();
  if (!controller) return title;
  // An unsaved project shows "(unnamed project)"; a saved one shows only its file name, such as
  // "a.RVP", in quotes.
  if (controller->FileName().isEmpty()) return title + QStringLiteral(" - (unnamed project)");
  return QStringLiteral("%1 - \"%2\"").arg(title, QFileInfo(controller->FileName()).fileName());
}

QString TMainDM::ItemCountText() const {
  const TPrjData* project = CurrentProject();
  if (!project) return QString();
  const QString word = QStringLiteral("Merge Setup Item").toLower();
  const int count = project->Count();
  if (count == 0) return QStringLiteral(" No %1s in project.").arg(word);
  // 1 gives " 1 merge setup item in project." and 3 gives " 3 merge setup items in project."; the
  // leading space is part of the text.
  return QStringLiteral(" %1 %2%3 in project.").arg(count).arg(word, count > 1 ? QStringLiteral("s") : QString());
}

void TMainDM::UpdateStatusSummary() { FFrame->SetStatusText(TFrameSeam::spSummary, ItemCountText()); }

// ---- Clipboard

void TMainDM::CopyItemsToClipboard(const QList<TMergeItemBase*>& items) {
  // The items are written in the project file's layout straight into memory: no file in a
  // shared folder that someone else could have put there (or linked elsewhere) is involved.
  TPrjIniFileSaver saver(QString(), nullptr);
  // The node count is written before the items, which are numbered from 0 in list order.
  saver.Open();
  saver.WriteNodeCount(int(items.size()));
  for (int i = 0; i < items.size(); ++i) {
    QB_ASSERT(items[i]);
    saver.WriteItem(*items[i], i);
  }
  Clipboard().SetData(QString::fromLatin1(ClipboardMimeType), saver.Ini()->ToBytes());
}

std::unique_ptr<TPrjData> TMainDM::ClipboardProject() const {
  const QString mimeType = QString::fromLatin1(ClipboardMimeType);
  // Gives nullptr when the clipboard holds nothing in this format; otherwise the bytes are loaded
  // as an in-memory INI into a new project.
  if (!Clipboard().HasFormat(mimeType)) return nullptr;
  TFastMemIniFile ini(QString(), false);
  ini.SetBytes(Clipboard().Data(mimeType));
  auto project = std::make_unique<TPrjData>();
  project->LoadFromIni(ini, QStringLiteral("(clipboard)"));
  return project;
}

// ---- Application events

void TMainDM::ApplicationEventsException(const std::exception& e) {
  // EAbort is dropped silently, a stopped job only shows Cancelled in the hint pane, and anything
  // else goes to the message viewer.
  if (dynamic_cast<const EAbort*>(&e)) return;
  if (dynamic_cast<const EqbJobStopped*>(&e)) {
    // The user cancelled the job: the work undid itself, nothing went wrong.
    FFrame->SetStatusText(TFrameSeam::spHint, QStringLiteral("Cancelled"));
    return;
  }
  TPrjMsgViewer::Instance().ShowException(e);
}

void TMainDM::AppEventsHint(const QString& hint) { FFrame->SetStatusText(TFrameSeam::spHint, hint); }

void TMainDM::ApplicationEventsActivate() {
  // Only a real window is refreshed; the headless frame is skipped.
  if (FFrame != FHeadlessFrame.get()) FFrame->RefreshState();
}

// ---- Document handler events

void TMainDM::PrjClose() {
  // The undo history is cleared first, then the comparison module is detached from the project and
  // its tables and connections are closed.
  TUndoHandler::Instance().Clear();
  FFrame->SetSlideShowPanelVisible(false);
  FFrame->SetPrjSplitterVisible(false);
  if (FDM) {
    FDM->SetProject(nullptr);
    FDM->DBSetupMemData.Close();
    FDM->TablesMemData.Close();
    FDM->DisconnectSource();
    FDM->DisconnectTarget();
    FDM->OpenItemTables(false);
  }
  FFrame->SetStatusText(TFrameSeam::spModified, QString());
  UpdateStatusSummary();
}

void TMainDM::PrjNew() {
  TUndoHandler& undo = TUndoHandler::Instance();
  undo.Clear();
  // RequireDM throws if FDM is missing, before the undo history gets a target. The target pointer
  // is taken before ownership moves to the handler.
  auto controller = std::make_unique<TProjectViewController>(RequireDM());
  undo.SetRevertTarget(controller.get());
  FDocHandler->SetController(std::move(controller));
  FFrame->SetSlideShowPanelVisible(true);
  // The action is enabled only when the actions object exists and holds that name.
  if (FActions)
    if (TAction* action = FActions->FindAction(QStringLiteral("ViewProjectWindowAction"))) action->SetEnabled(true);
  UpdateStatusSummary();
}

void TMainDM::PrjOpen(const QString& fileName) {
  TProjectViewController* controller = Controller();
  QB_ASSERT(controller);
  TqbUtils::MakeBusy();
  FOpening = true;
  // TRestore clears FOpening and the busy state on every exit, also when Open throws, and
  // refreshes the summary either way.
  struct TRestore {
    TMainDM& Owner;
    ~TRestore() {
      Owner.FOpening = false;
      TqbUtils::MakeIdle();
      Owner.UpdateStatusSummary();
    }
  } restore{*this};
  controller->Open(fileName);
  if (controller->Project().AnyHidden()) controller->FilterHiddenItems();
  if (RecordRecentFiles) FRecentFiles->Add(fileName);
  // The file name is assigned only after a successful open, the hidden-item filtering and the
  // recent-files update.
  controller->SetFileName(fileName);
}

void TMainDM::PrjSave() {
  TProjectViewController* controller = Controller();
  QB_ASSERT(controller);
  // Writes to the controller's current file name, which is then recorded among recent files when
  // RecordRecentFiles is on.
  TPrjIniFileSaver::SaveProject(controller->Project(), controller->FileName());
  if (RecordRecentFiles) FRecentFiles->Add(controller->FileName());
}

bool TMainDM::QueryOpen(QString& fileName) {
  // A copy of the request is passed, so the prompt cannot alter OpenDialog; a cancelled prompt and
  // an empty name both give false.
  TFileRequest request = OpenDialog;
  return Dialogs().PromptOpenFile(request, fileName) && !fileName.isEmpty();
}

bool TMainDM::QuerySave(QString& fileName) {
  TFileRequest request = SaveDialog;
  // The save prompt is preset with the open project's file name.
  if (TProjectViewController* controller = Controller()) request.FileName = controller->FileName();
  return Dialogs().PromptSaveFile(request, fileName) && !fileName.isEmpty();
}

bool TMainDM::TestDirty() {
  TProjectViewController* controller = Controller();
  // With no project open, the answer is not dirty.
  return controller && controller->GetModified();
}
