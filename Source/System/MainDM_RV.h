#pragma once
// TMainDM, the main data module: the application-wide services that are not tied to the
// comparison: the project document handler and its answers, the help file, the statistics
// view, the version, the project file prompts and the application event hooks (exceptions,
// hints, activation). It answers what many parts ask: is a project open, which project is
// current, which merge setup item is selected, what the window caption reads.
//
// Created first at start-up, before the comparison module TDM, the action module and the main
// window; those are made known to it when they exist (SetDM, SetActions, SetFrame). It answers
// the action catalogue's questions about the program (TActionsHost).

#include "Library/quenbyDialogs.h"
#include "Library/quenbyEditorDocHandler.h"
#include "Source/System/ExtraObjects/Actions_RV.h"
#include "Source/System/Impl/ProjectNotify_Prj.h"

#include <QList>
#include <QString>
#include <exception>
#include <memory>

class TActionsDM;
class TDM;
class TFrameSeam;
class THeadlessFrame;
class TMergeItemBase;
class TPrjData;
class TProjectViewController;
class TRecentFiles;
class TStatView;

class TMainDM : public TActionsHost {
public:
  // Runs the creation steps. A missing help file is reported through the exception handler
  // (an assertion failure naming this unit) and creation goes on.
  TMainDM();
  ~TMainDM() override;
  TMainDM(const TMainDM&) = delete;
  TMainDM& operator=(const TMainDM&) = delete;

  // ---- Collaborators (not owned). Without a frame a headless one serves.
  void SetDM(TDM* dm) { FDM = dm; }
  TDM* DM() const { return FDM; }
  void SetActions(TActionsDM* actions) { FActions = actions; }
  TActionsDM* Actions() const { return FActions; }
  void SetFrame(TFrameSeam* frame);
  TFrameSeam& Frame() const override { return *FFrame; }

  // ---- Owned services.
  TqbEditorDocHandler& DocHandler() const { return *FDocHandler; }
  TStatView& StatView() const { return *FStatView; }
  TRecentFiles& RecentFiles() const { return *FRecentFiles; }
  // The prompts of the project files: default extension "RVP", filter "Rowvane Project (RVP)|*.RVP".
  TFileRequest OpenDialog;
  TFileRequest SaveDialog;
  QString HelpFile() const { return FHelpFile; }
  // Opens the manual in the desktop's browser; false when that failed.
  bool ShowHelp() const;
  QString Version() const { return FVersion; }
  // True only while a project file is being loaded.
  bool Opening() const { return FOpening; }
  // Whether opening and saving a project puts its file name on the recent-files list: the
  // desktop's own opens do; a program that only reads or scripts a project (the command line)
  // turns it off.
  bool RecordRecentFiles = true;

  // ---- Queries.
  bool ProjectOpen() const override;
  TProjectViewController* Controller() const;
  TPrjData* CurrentProject() const override;
  // The project item at the controller's selected index; none without a project or items.
  TMergeItemBase* CurrentMergeItem() const;
  bool NoCurrentMergeItem() const { return CurrentMergeItem() == nullptr; }
  // The title alone; with a project, " - " and the quoted file name without its folder, or
  // " - (unnamed project)".
  QString CaptionText() const;
  // The status bar's item count: empty without a project, otherwise a blank and
  // "No merge setup items in project." / "1 merge setup item in project." / "N merge setup items
  // in project.".
  QString ItemCountText() const;
  // Writes the item count into the status bar.
  void UpdateStatusSummary();

  // Writes the items as a project-format text (Nodes/Count and one node section per item, in the
  // order given) in memory and hands its bytes to the clipboard under the MIME type of copied
  // items. No file is written.
  void CopyItemsToClipboard(const QList<TMergeItemBase*>& items);
  // The paste side: the clipboard's copied items read back as a project, from memory; nullptr
  // when the clipboard holds no copied items. A damaged text raises as a damaged project file
  // does.
  std::unique_ptr<TPrjData> ClipboardProject() const;

  // ---- Application event hooks.
  // Shows an exception that reached the top: "Error: %s" for an ERVNonFatalError, the message
  // alone otherwise; a silent abort shows nothing, a cancelled job "Cancelled" in the status bar.
  void ApplicationEventsException(const std::exception& e);
  void AppEventsHint(const QString& hint);
  void ApplicationEventsActivate();

private:
  class TStatusListener : public TProjectStateListener {
  public:
    explicit TStatusListener(TMainDM& owner) : FOwner(owner) {}
    void ProjectModified() override;
    void ProjectClean() override;

  private:
    TMainDM& FOwner;
  };

  void MainDataModuleCreate();
  void CheckHelpFile();
  // The document handler's events.
  void PrjClose();
  void PrjNew();
  void PrjOpen(const QString& fileName);
  void PrjSave();
  bool QueryOpen(QString& fileName);
  bool QuerySave(QString& fileName);
  bool TestDirty();
  TDM& RequireDM() const;

  std::unique_ptr<THeadlessFrame> FHeadlessFrame;
  TFrameSeam* FFrame = nullptr;
  bool FFrameSet = false;
  TDM* FDM = nullptr;
  TActionsDM* FActions = nullptr;
  std::unique_ptr<TStatView> FStatView;
  std::unique_ptr<TqbEditorDocHandler> FDocHandler;
  std::unique_ptr<TRecentFiles> FRecentFiles;
  TStatusListener FStatusListener{*this};
  TProjectStateListener* FPreviousListener = nullptr;
  QString FHelpFile;
  QString FVersion;
  bool FOpening = false;
};
