#pragma once
// TMainForm, the program's main window: tool bar, demonstration panel, legend bar with the quick
// locator, the Merge, Script, Database and Query tabs, the project panel with the item grid and
// the status bar. Every menu item and tool button is a QAction mirrored from the action
// catalogue (TActionMirror); the window implements the comparison module's view seam, the
// frame seam of the action commands and the Script tab's page seam, and carries no command logic
// of its own beyond wiring its controls to the data modules.

#include "Source/System/ExtraObjects/DMScript_Prj.h"
#include "Source/System/ExtraObjects/FrameSeam_RV.h"
#include "Source/System/ExtraObjects/MainView_RV.h"
#include "Source/UI/MainMenus_RV.h"
#include "Source/UI/MergeTab_RV.h"
#include "Source/UI/ProjectPanel_RV.h"

#include <QIcon>
#include <QMainWindow>
#include <QPointer>
#include <memory>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QSplitter;
class QTabWidget;
class QTableView;
class QTimer;
class QToolBar;
class QToolButton;
class TAction;
class TActionMirror;
class TAppModules;
class TDatabaseTab;
class TDemoPanel;
class TGridHandler;
class TLegendBar;
class TItemEditors;
class TQueryForm;
class TQuickLocator;
class TRVStatusBar;
class TJobProgressBar;
class TqbJobHost;
class TScriptActions;
class TSchemaCommands;
class TScriptTab;
class TqbFormViewController;

class TMainForm : public QMainWindow, public TMainViewSeam, public TFrameSeam, public TScriptPage {
  Q_OBJECT

public:
  // The tabs, in order (the hidden Templates tab last).
  enum TTab { tbMerge, tbScript, tbDatabase, tbQuery, tbTemplates };

  explicit TMainForm(TAppModules& modules, QWidget* parent = nullptr);
  ~TMainForm() override;

  // The start-up steps of a first showing: layout, preferences, the last project or a new one
  // (or projectFile, when given), the alias lists. An error ends the program after
  // "Failed during init (%s)"; answers false then.
  bool FormShow(const QString& projectFile = QString());
  // Refreshes caption, item count, demonstration panel and the actions' states.
  void UpdateUI();
  // Runs work from the event loop once no job is under way (a job's steps let the loop run).
  void WhenNoJob(const std::function<void()>& work);
  // Shows one guidance text of the demonstration (nothing when step is not the next one).
  void ShowDemoStep(int step, const QString& text, bool immediate);
  int DemoStep() const;
  int DemoBrightness() const;
  // The guidance texts the window itself offers (0, 1, 7, 8, 9, 12, 13, 14); empty for others.
  QString DemoStepText(int step) const;
  void LockScreen();
  void UnlockScreen();
  void ShowMergeTab() override;

  // The user's tab change (what a click on a tab does); a change by command does not run it.
  void UserChangedTab(int index);
  // The files of the two alias lists in the per-user data folder.
  static QString AliasListFile(TSide side);

  // ---- Controls, for tests and the screenshot driver.
  TActionMirror& Mirror() const { return *FMirror; }
  QAction* ActionNamed(const QString& name) const;
  QTabWidget* Tabs() const { return FTabs; }
  TScriptTab* ScriptTab() const { return FScriptTab; }
  TRVStatusBar* RVStatusBar() const { return FStatusBar; }
  TJobProgressBar* JobBar() const { return FJobBar; }
  QTableView* Grid(TSide side) const { return FMergeTab->Grid(side); }
  TGridHandler* GridHandler(TSide side) const { return FMergeTab->Handler(side); }
  // The target grid's rows in the order shown, as visible row positions of its table.
  std::vector<int> TargetGridRowOrder() const { return FMergeTab->TargetGridRowOrder(); }
  QTableView* ProjectGrid() const { return FProjectPanel->Grid(); }
  TGridHandler* ProjectGridHandler() const { return FProjectPanel->Handler(); }
  TLegendBar* LegendBar() const { return FLegend; }
  QComboBox* AliasEdit(TSide side) const;
  QCheckBox* ConnectedBox(TSide side) const;
  QComboBox* QuickLocator() const { return FQuickLocator; }
  QLabel* DemoLabel() const;
  QToolButton* IntroButton() const;
  QToolButton* ContinueDemoButton() const;
  QWidget* DemoPanel() const;
  QWidget* ProjectPanel() const { return FProjectPanel; }
  QPlainTextEdit* SqlEdit(TSide side) const { return FMergeTab->SqlEdit(side); }
  QLabel* StatLabel(int index) const { return FMergeTab->StatLabel(index); }
  QLabel* CountLabel(TSide side) const { return FMergeTab->CountLabel(side); }
  QMenu* RecentMenu() const { return FMenus.Reopen; }
  QWidget* QueryTabHost() const { return FQueryHost; }
  TQueryForm* QueryForm() const { return FQueryForm.get(); }
  TAppModules& Modules() const { return FModules; }

  // ---- TMainViewSeam
  QString QueryEditorText(TSide side) const override;
  QString QueryEditorLines(TSide side) const override;
  bool ConnectedCheckBox(TSide side) const override;
  void SetConnectedCheckBox(TSide side, bool checked) override;
  void SetCountLabel(TSide side, const QString& text) override;
  void SetStatLabels(const QStringList& texts) override;
  void DetachGrid(TSide side) override;
  void AttachGrid(TSide side, TMemData* table) override;
  void ClearGrid(TSide side) override;
  void RefreshGrid(TSide side) override;
  void SuspendGridUpdates(TSide side) override;
  void ResumeGridUpdates(TSide side) override;
  TGridShown TargetGridShown() const override;
  void SetLargeTextColumn(TSide side, const QString& fieldName, bool found) override;
  void SetLargeTextChoices(const QStringList& fieldNames) override;
  void RefreshItemList() override;
  QString SelectedSourceRecIds() const override;
  QString ScriptTabCaption() const override;
  QString TitlePanelCaption(TSide side) const override;
  QString TargetColumnCaption(const QString& fieldName) const override;
  void Repaint() override;
  void SuspendPainting() override;
  void ResumePainting() override;
  bool BulkChangeInProgress() const override { return FBulk; }
  void SetBulkChangeInProgress(bool on) override { FBulk = on; }
  bool UIEventLock() const override { return FEventLock; }
  void SetUIEventLock(bool on) override { FEventLock = on; }
  void ForceFocusAwayEdit() override;
  void RestoreFocus() override;
  void ShowDemoStep(int step, const QString& text) override { ShowDemoStep(step, text, step == 2); }
  void PostKeyProblem() override;
  void Beep() override;
  void ConnectionGone(TSide side) override;
  void RefreshState() override { UpdateUI(); }

  // ---- TFrameSeam
  void SetStatusText(TStatusPanel panel, const QString& text) override;
  QString StatusText(TStatusPanel panel) const override;
  void SetSlideShowPanelVisible(bool visible) override;
  void SetPrjSplitterVisible(bool visible) override;
  bool IsPrjSplitterVisible() const override;
  void AlignPrjSplitterToBottom() override;
  void RecentFilesChanged(const QStringList& files) override;
  void SetPartVisible(TFramePart part, bool visible) override;
  bool PartVisible(TFramePart part) const override;
  QString MenuCaption(TMenu menu) const override;
  void SetDemoButtonsVisible(bool visible) override;
  void Relayout() override;
  void ShowHiddenItems(bool show) override;
  QList<int> ProjectGridSelectedRecIds() const override;
  void SetProjectGridHiddenFilter() override;
  void MakeProjectGridCurrentRowVisible() override;
  bool ShowPreferencesDialog() override;
  void ShowAboutWindow() override;
  void ShowInformationWindow(const QString& title, int width, int height, const QString& documentFile) override;
  void ShowGuideWindow(TGuide guide) override;
  void CloseMainWindow() override;

  // ---- TScriptPage
  TScriptEditor& Editor() override;
  void SetScriptText(const QString& text) override;
  void AppendScriptLines(const QStringList& lines) override;
  void ActivatePage(TPage page) override;
  TPage ActivePage() const override;
  void SetPageChangeHandlerAttached(bool attached) override { FPageHandlerAttached = attached; }
  QString TableNameCaption() const override;
  void ProcessMessages() override;
  void OpenSide(TSide side) override;
  void MakeCurrentItem(int index) override;
  bool TargetReloadPending() const override { return FTargetReloadPending; }
  void SetTargetReloadPending(bool pending) override { FTargetReloadPending = pending; }
  void AfterScriptRun() override;

Q_SIGNALS:
  // The window beeped (a source row without a target partner, a key field missing).
  void Beeped();

protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  void CreateActionsAndMenus();
  QWidget* CreateDemoPanel();
  QWidget* CreateLegendBar();
  QWidget* CreateDatabaseTab();
  QWidget* CreateProjectPanel();
  void RunAction(TAction& action);
  // Runs a piece of the window's own handling the way actions run: errors go to the reporter.
  void Guarded(const std::function<void()>& body);
  void TabChanged(int index);
  void ReloadTargetAfterPause();
  void ItemTableCursorMoved();
  void ShowItemCount();
  void OpenRecentFile(const QString& fileName);
  // The first showing's start-up choice: the last project or a new one (queued).
  void StartupChoice(const QString& projectFile);
  bool FormCloseQuery();
  void FormClose();
  void RestoreWindowState();
  void SaveWindowState();

  TAppModules& FModules;
  std::unique_ptr<TActionMirror> FMirror;
  std::unique_ptr<TScriptActions> FScriptActions;
  std::unique_ptr<TSchemaCommands> FSchemaCommands;
  std::unique_ptr<TItemEditors> FItemEditors;

  TDemoPanel* FDemo = nullptr;
  QSplitter* FMainSplitter = nullptr;
  QWidget* FClientArea = nullptr;
  QComboBox* FQuickLocator = nullptr;
  QTabWidget* FTabs = nullptr;
  TScriptTab* FScriptTab = nullptr;
  QWidget* FQueryHost = nullptr;
  std::unique_ptr<TQueryForm> FQueryForm;
  TProjectPanel* FProjectPanel = nullptr;
  TMergeTab* FMergeTab = nullptr;
  TLegendBar* FLegend = nullptr;
  std::unique_ptr<TQuickLocator> FLocator;
  TDatabaseTab* FDatabaseTab = nullptr;
  QLineEdit* FFocusSink = nullptr;
  QPointer<QWidget> FFocusBefore;
  TRVStatusBar* FStatusBar = nullptr;
  TJobProgressBar* FJobBar = nullptr;
  TqbJobHost* FJobHostBefore = nullptr;
  TqbFormViewController* FViewController = nullptr;
  TMainMenus FMenus;

  bool FTargetReloadPending = false;
  bool FBulk = false;
  bool FEventLock = false;
  bool FPageHandlerAttached = true;
  bool FChangingByCommand = false;
  bool FShown = false;
  bool FClosing = false;
  int FScreenLocks = 0;
  int FPaintSuspension = 0;
  QWidget* FPaintSuspended = nullptr;  // what the outermost suspension stopped painting
  int FLastTab = 0;
};
