/*
 * Builds and runs the application's main window. The constructor assembles the demo panel, the
 * legend bar, the tabs (merge, script, database, query and a hidden templates page) and the
 * project panel under a vertical splitter. It then attaches the window to the data modules, which
 * reach it through the seam methods further down (grids, status panels, script page, frame parts).
 * User commands run through Guarded, which routes a failure to the application's exception handler
 * but drops aborts and unanswered scripted dialogs. Work that could touch the modules while a job
 * runs waits in WhenNoJob. The destructor undoes the constructor's registrations, because the
 * modules outlive the window.
 */
#include "Source/UI/MainF_RV.h"

#include "Library/quenbyError.h"
#include "Library/quenbyEssentials.h"
#include "Library/quenbyExceptions.h"
#include "Library/quenbyJobProgress.h"
#include "Library/quenbyScriptedDialogs.h"
#include "Library/quenbyUtils.h"
#include "Source/Components/Grid_Prj.h"
#include "Source/System/AppModules_RV.h"
#include "Source/System/ExtraObjects/Actions_RV.h"
#include "Source/System/ExtraObjects/DM_Prj.h"
#include "Source/System/PrjCommands_RV.h"
#include "Source/Logic/DeleteRecordsInTargetFrom_Prj.h"
#include "Source/Logic/SchemaCommands_Prj.h"
#include "Source/System/ExtraObjects/ScriptActions_RV.h"
#include "Source/System/ExtraObjects/StatView_RV.h"
#include "Source/System/JobLog_Prj.h"
#include "Source/System/MainDM_RV.h"
#include "Source/System/ExtraObjects/MsgDlg_Prj.h"
#include "Source/System/ExtraObjects/Preferences_RV.h"
#include "Source/System/PrjViewController_RV.h"
#include "Source/System/RecentFiles_RV.h"
#include "Library/Widgets/quenbyFormViewController.h"
#include "Source/UI/ActionMirror_RV.h"
#include "Source/UI/Prefs_Prj.h"
#include "Source/UI/DatabaseTab_RV.h"
#include "Source/UI/DeleteRecordsInTargetFromF_Prj.h"
#include "Source/UI/AboutF_RV.h"
#include "Source/UI/DemoPanel_RV.h"
#include "Source/UI/GuideForm_RV.h"
#include "Source/UI/InfoF_RV.h"
#include "Source/UI/ItemEditors_RV.h"
#include "Source/UI/LegendBar_RV.h"
#include "Source/UI/MainMenus_RV.h"
#include "Source/UI/QueryF_Prj.h"
#include "Source/UI/QuickLocator_RV.h"
#include "Source/UI/ScriptTab_RV.h"
#include "Source/UI/JobProgressBar_RV.h"
#include "Source/UI/StatusBar_Prj.h"
#include "Source/UI/ViewDataSetsF_RV.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A caption as the guidance texts quote it: without accelerator ampersands and "...".
QString Clean(const QString& caption) { return TqbUtils::StripAccelerators(caption).remove(QStringLiteral("...")); }

}  // namespace

// ---------------------------------------------------------------- creation

TMainForm::TMainForm(TAppModules& modules, QWidget* parent) : QMainWindow(parent), FModules(modules) {
  setObjectName(QStringLiteral("MainForm"));
  setMinimumSize(480, 350);
  // The palette is copied and changed, so only its Window role differs from the inherited one.
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, QColor(170, 170, 170));
  setPalette(palette);

  // Each mirrored action runs through RunAction, which guards it and refreshes the window
  // afterwards.
  FMirror = std::make_unique<TActionMirror>(
      modules.Actions(), [this](TAction& a) { RunAction(a); }, this);
  // The item editors report each user edit here. The edit is dropped while the data module is
  // busy, while FEventLock is held, or when the table is inactive or empty. Otherwise the value is
  // set in the field and the current row is written to the project.
  FItemEditors = std::make_unique<TItemEditors>([this](TMemData& table, const QString& field, const QString& text) {
    Guarded([&] {
      TDM& dm = FModules.DM();
      if (dm.Busy() || FEventLock || !table.Active() || table.IsEmpty()) return;
      // A browsing row must be put into edit state before a field value can be set.
      if (table.State() == dsBrowse) table.Edit();
      table.FieldByName(field).SetValue(text);
      // The item table is posted by the storing itself; the connection row is posted first, so
      // that a changed alias takes effect (the old connection of that side goes).
      if (&table != &dm.TablesMemData) table.Post();
      dm.WriteCurrentRowToProject();
    });
  });

  // The hidden edit that takes the focus away from the grids so a cell being edited is posted.
  FFocusSink = new QLineEdit(this);
  FFocusSink->setObjectName(QStringLiteral("FocusSink"));
  // Placed at a negative x, outside the visible area, so it can take the focus without being seen.
  FFocusSink->setGeometry(-200, 0, 100, 20);

  // Builds FMenus, which UpdateUI, MenuCaption, PartVisible and SetPartVisible read later.
  CreateActionsAndMenus();

  auto* central = new QWidget(this);
  auto* centralLayout = new QVBoxLayout(central);
  centralLayout->setContentsMargins(0, 0, 0, 0);
  centralLayout->setSpacing(0);
  // The demo panel sits above everything else in the central column.
  centralLayout->addWidget(CreateDemoPanel());

  FClientArea = new QWidget(central);
  FClientArea->setObjectName(QStringLiteral("ClientArea"));
  auto* clientLayout = new QVBoxLayout(FClientArea);
  clientLayout->setContentsMargins(0, 0, 0, 0);
  clientLayout->setSpacing(0);
  // CreateLegendBar sets FLegend and FLocator, and the merge tab and project panel built below are
  // given or use them, so it must run first.
  clientLayout->addWidget(CreateLegendBar());
  FTabs = new QTabWidget(FClientArea);
  FTabs->setObjectName(QStringLiteral("PageControl"));
  // The merge tab gets the item editors, the mirror, the legend and a Guarded wrapper for its own
  // commands.
  FMergeTab = new TMergeTab(
      FModules.DM(), *this, *FItemEditors, *FMirror, *FLegend, [this](const std::function<void()>& body) { Guarded(body); },
      FTabs);
  FTabs->addTab(FMergeTab, QStringLiteral("Merge"));
  FScriptTab = new TScriptTab(FMirror->Get(QStringLiteral("ExecuteScriptAction")), FTabs);
  FTabs->addTab(FScriptTab, QStringLiteral("Script"));
  FTabs->addTab(CreateDatabaseTab(), QStringLiteral("Database"));
  FQueryHost = new QWidget(FTabs);
  FQueryHost->setObjectName(QStringLiteral("QueryTabHost"));
  auto* queryLayout = new QVBoxLayout(FQueryHost);
  queryLayout->setContentsMargins(0, 0, 0, 0);
  FQueryForm = std::make_unique<TQueryForm>(FModules.DM(), FModules.Actions(), ActionNamed(QStringLiteral("QueryOpenAction")));
  queryLayout->addWidget(FQueryForm->MainPanel());  // the form itself stays hidden
  FTabs->addTab(FQueryHost, QStringLiteral("Query"));
  FTabs->addTab(new QWidget(FTabs), QStringLiteral("Templates"));
  // The tab constants (tbMerge, tbScript, tbTemplates) are used as indexes, so the order of the
  // addTab calls above must match them. The Templates page is an empty widget kept hidden.
  FTabs->setTabVisible(tbTemplates, false);
  clientLayout->addWidget(FTabs, 1);

  // The client area and the project panel share a vertical splitter. Only the client area
  // stretches when the window grows, and it cannot be collapsed.
  FMainSplitter = new QSplitter(Qt::Vertical, central);
  FMainSplitter->setObjectName(QStringLiteral("PrjSplitter"));
  FMainSplitter->addWidget(FClientArea);
  FMainSplitter->addWidget(CreateProjectPanel());
  FMainSplitter->setStretchFactor(0, 1);
  FMainSplitter->setStretchFactor(1, 0);
  FMainSplitter->setCollapsible(0, false);
  centralLayout->addWidget(FMainSplitter, 1);
  setCentralWidget(central);

  // The window's position, size and state are kept under the maker's name and the program's.
  FViewController = new TqbFormViewController(this);
  FViewController->SetCompanyName(TActionsDM::MakerName());
  FViewController->SetProductName(QStringLiteral("Rowvane"));

  FStatusBar = new TRVStatusBar(this);
  setStatusBar(FStatusBar);
  // Busy periods (loading, comparing, marking, scripting) show their progress in the status bar.
  FJobBar = new TJobProgressBar(FStatusBar);
  FStatusBar->addWidget(FJobBar);
  FJobBar->hide();
  // The job bar becomes the job host. The previous host is kept so the destructor can put it back.
  FJobHostBefore = SetJobHost(FJobBar);

  // Connected only after the tabs are added. The addTab calls above, which can make a first tab
  // current, therefore raise no TabChanged.
  connect(FTabs, &QTabWidget::currentChanged, this, &TMainForm::TabChanged);

  // The data modules talk to this window from now on.
  modules.AttachWindow(this, this);
  // These command objects are created after AttachWindow and are destroyed in the destructor
  // before the window detaches again.
  FScriptActions = std::make_unique<TScriptActions>(modules.DM(), modules.Actions(), *this);
  FSchemaCommands = std::make_unique<TSchemaCommands>(modules.DM(), modules.Actions(), *this);
  // The delete-records command shows its dialog through this window until the destructor clears
  // the hook with an empty function.
  TDeleteRecordsInTargetFrom::SetForm([this](TDeleteRecordsInTargetFrom& command, const QString& title) {
    return TDeleteRecordsInTargetFromForm::Execute(command, title, this);
  });
  modules.Actions().SetRunTimeHints();
  FMirror->SyncAll();

  FDemo->SetButtonsVisible(false);
  // Step 0 is the welcome text, and the demo buttons stay hidden until something shows them.
  ShowDemoStep(0, DemoStepText(0), false);

  RecentFilesChanged(modules.MainDM().RecentFiles().Files());
  modules.MainDM().StatView().ClearCounts();
  FTabs->setCurrentIndex(tbMerge);
  // Set directly as well: if the merge tab is already current, setCurrentIndex emits nothing and
  // TabChanged would not record it.
  FLastTab = tbMerge;
  // The window refreshes whenever the active control changes while it is shown.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    // Refreshes only for focus moves inside this window, while it is shown and not closing. The
    // refresh is deferred until no job runs.
    if (now && now->window() == this && isVisible() && !FClosing) WhenNoJob([this] { UpdateUI(); });
  });
  // FormShow replaces this hint with "Ready" once start-up succeeds.
  FStatusBar->SetPanelText(spHint, QStringLiteral("Initializing..."));
}

TMainForm::~TMainForm() {
  // Ends a running job first, which removes its application event filter; JobEnds returns at once
  // when no job runs. Only then is the previous job host restored.
  FJobBar->JobEnds();
  SetJobHost(FJobHostBefore);
  // The data modules outlive the window: they go back to their headless seams.
  TDeleteRecordsInTargetFrom::SetForm({});
  FSchemaCommands.reset();
  FScriptActions.reset();
  // The query form takes its panel back before it goes.
  FQueryForm->layout()->addWidget(FQueryForm->MainPanel());
  FQueryForm.reset();
  // The modules are detached after the command objects are gone and before the merge tab and
  // project panel unbind from their tables.
  FModules.AttachWindow(nullptr, nullptr);
  FMergeTab->Unbind();
  FProjectPanel->Unbind();
  // The item editors go last, after the merge tab and the project panel have unbound.
  FItemEditors.reset();
}

QAction* TMainForm::ActionNamed(const QString& name) const { return FMirror->Get(name); }

void TMainForm::CreateActionsAndMenus() {
  FMenus = BuildMainMenus(*this, *FMirror);
  // Short cuts work whether or not their menu is shown.
  for (QObject* child : FMirror->children())
    if (auto* a = qobject_cast<QAction*>(child)) addAction(a);
  // The View Data Sets entry opens its window directly rather than through a mirrored action.
  connect(FMenus.ViewDataSets, &QAction::triggered, this, [this] { TViewDataSetsForm::Show(FModules.DM(), this); });
}

QWidget* TMainForm::CreateDemoPanel() {
  FDemo = new TDemoPanel(*FMirror, this);
  return FDemo;
}

QWidget* TMainForm::CreateLegendBar() {
  auto* bar = new TLegendBar(this);
  FLegend = bar;
  FQuickLocator = bar->QuickLocator();
  // The locator gets a Guarded wrapper for its commands and UpdateUI to refresh the window after
  // them. The project panel later asks it whether it is busy.
  FLocator = std::make_unique<TQuickLocator>(
      *FQuickLocator, FModules, [this](const std::function<void()>& body) { Guarded(body); }, [this] { UpdateUI(); });
  return bar;
}

QWidget* TMainForm::CreateDatabaseTab() {
  FDatabaseTab = new TDatabaseTab(
      FModules.DM(), *this, *FItemEditors, *FMirror, [this](const std::function<void()>& body) { Guarded(body); },
      [this] { UpdateUI(); }, this);
  return FDatabaseTab;
}

QWidget* TMainForm::CreateProjectPanel() {
  // The busy check reads FLocator, which CreateLegendBar has already made. The null test makes the
  // check answer false if no locator exists.
  FProjectPanel = new TProjectPanel(
      FModules.DM(), *this, [this](const std::function<void()>& body) { Guarded(body); },
      [this] { return FLocator && FLocator->Busy(); }, [this] { UpdateUI(); }, this);
  return FProjectPanel;
}

// ---------------------------------------------------------------- running commands

void TMainForm::Guarded(const std::function<void()>& body) {
  // Exceptions stop here. EAbort and EUnexpectedDialog are swallowed, and any other std::exception
  // goes to the application's exception handler. An unanswered scripted dialog raised while
  // reporting is swallowed too, so nothing escapes to the caller.
  try {
    body();
  } catch (const EAbort&) {
    // The operation has spoken already.
  } catch (const EUnexpectedDialog&) {
    // A scripted dialog seam (tests, screenshots) met a dialog it had no answer for: it keeps
    // the failure for its owner, and nothing may be shown in its place.
  } catch (const std::exception& e) {
    try {
      FModules.MainDM().ApplicationEventsException(e);
    } catch (const EUnexpectedDialog&) {
      // As above: the scripted seam keeps the failure.
    }
  }
}

void TMainForm::RunAction(TAction& action) {
  Guarded([&] {
    // UpdateUI runs only when the action returns normally, since a throw skips it. A hidden window
    // is not refreshed.
    action.Execute();
    if (isVisible()) UpdateUI();
  });
}

// ---------------------------------------------------------------- showing and refreshing

bool TMainForm::FormShow(const QString& projectFile) {
  // Returns false after an init failure. In that case it reports the error and queues an
  // application exit with code 1 through a zero-delay timer, which takes effect once the event
  // loop runs.
  TPrjJobLog& log = TPrjJobLog::Instance();
  log.LogProcEntry(QStringLiteral("TMainForm"), QStringLiteral("FormShow"), 2);
  bool ok = true;
  try {
    ShowHiddenItems(false);
    TPreferences& preferences = TPreferences::Instance();
    // The demo panel's view action follows the start-up preference, and UpdateUI below shows or
    // hides the panel from it.
    FModules.Actions().Action(QStringLiteral("ViewDemoPanelAction")).SetChecked(preferences.ShowDemoPanelAtStartup());
    log.LogAction(QStringLiteral("Restoring old layout"), 2);
    RestoreWindowState();
    log.LogAction(QStringLiteral("Use old location"), 2);
    log.LogAction(QStringLiteral("Auto open or new"), 2);
    // StartupChoice only queues the open or the new project, so loading happens after FormShow
    // returns.
    StartupChoice(projectFile);
    FShown = true;
    UpdateUI();
    FStatusBar->SetPanelText(spHint, QStringLiteral("Ready"));
    // Alias lists are loaded once the window is up; FormClose saves them.
    FDatabaseTab->LoadLists();
  } catch (const std::exception& e) {
    ok = false;
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(1); });
    TqbError::Info(QStringLiteral("Failed during init (%1)").arg(TPrjMsgViewer::ExceptionText(e)),
                   QStringLiteral("TMainForm.FormShow"));
  }
  log.LogProcExit(QStringLiteral("TMainForm"), QStringLiteral("FormShow"), 2);
  return ok;
}

void TMainForm::StartupChoice(const QString& projectFile) {
  TPreferences& preferences = TPreferences::Instance();
  // A given project file wins over the last project. A given file is opened even if it does not
  // exist, while the last project is opened only when it is still a file. Example: with no file
  // given, LoadLastPrjAtStartup set and the last project deleted, nothing opens, and no empty
  // project is created either.
  const QString last = projectFile.isEmpty() ? preferences.LastProject() : projectFile;
  if ((preferences.LoadLastPrjAtStartup() || !projectFile.isEmpty()) && !last.isEmpty()) {
    if (QFileInfo(last).isFile() || !projectFile.isEmpty())
      QMetaObject::invokeMethod(
          this,
          [this, last] {
            // Queued, so it runs from the event loop after the window is shown. Guarded swallows a
            // failed open, and the refresh runs regardless.
            Guarded([&] { FModules.MainDM().DocHandler().OpenFile(last); });
            UpdateUI();
          },
          Qt::QueuedConnection);
  } else if (preferences.AutoCreateEmptyPrjAtStartup()) {
    // Otherwise, with the preference set, a new empty project is made by triggering the same
    // action the menu uses.
    QMetaObject::invokeMethod(
        this, [this] { FMirror->Get(QStringLiteral("PrjNewAction"))->trigger(); }, Qt::QueuedConnection);
  }
}

void TMainForm::UpdateUI() {
  if (!isVisible()) return;
  // The best-practices menu is hidden again on every refresh.
  FMenus.BestPractices->menuAction()->setVisible(false);
  FDemo->setVisible(FModules.Actions().Action(QStringLiteral("ViewDemoPanelAction")).Checked());
  setWindowTitle(FModules.MainDM().CaptionText());
  ShowItemCount();
  // The project panel shows only when a project is open and its view action is checked.
  FProjectPanel->setVisible(FModules.MainDM().ProjectOpen() &&
                            FModules.Actions().Action(QStringLiteral("ViewProjectWindowAction")).Checked());
  FModules.Actions().UpdateActions();
}

void TMainForm::ShowItemCount() { FStatusBar->SetPanelText(spSummary, FModules.MainDM().ItemCountText()); }

// ---------------------------------------------------------------- demonstration guidance

QString TMainForm::DemoStepText(int step) const {
  // Captions are read from the live actions and tab, so the guidance quotes what the window shows;
  // Clean strips the ampersands and the "...".
  const auto caption = [this](const char* action) { return Clean(FMirror->Get(QLatin1String(action))->text()); };
  // Before FTabs exists, the literal merge caption is used.
  const QString merge = Clean(FTabs ? FTabs->tabText(tbMerge) : QStringLiteral("Merge"));
  switch (step) {
    case 0: return QStringLiteral("Welcome to Rowvane!\r\n\r\nPlease, click the button below...");
    case 7:
      return QStringLiteral(
                 "Now simply click the [%1] button to execute the script. \r\n(All script successfully completed are logged in a "
                 "script file, you can point it out in \"%2\").")
          .arg(caption("ExecuteScriptAction"), caption("PreferencesAction"));
    case 8:
      return QStringLiteral("The target table now has the same content as the source table. \r\n\r\nClick the \"%1\" tab again.")
          .arg(merge);
    case 9:
      return QStringLiteral(
                 "Notice how the content is the same now, and the color of the new line has been changed to green.\r\n\r\nNow "
                 "let's try a more advanced example. \r\nSelect the Merge Setup Item with the name \"PaymentStatus\". \r\nThen "
                 "select the menu \"%1\", \"%2\" option.")
          .arg(Clean(MenuCaption(mnMergeSetupItem)), caption("OpenBothSourceAndTargetAction"));
    case 12:
      return QStringLiteral(
                 "This again generated script to actually make the changes. Note you can also edit the script now before "
                 "executing it.\r\nTry changing the code from 10 to 12. Then click the [%1] button")
          .arg(caption("ExecuteScriptAction"));
    case 13:
      return QStringLiteral(
                 "All the script you executed during the demo until now has been logged/collected, try to see the content of the "
                 "file \"%1\".\r\n\r\nSelect the \"%2\" tab again now.")
          .arg(TPreferences::Instance().AutoLogFileName(), merge);
    case 14:
      return QStringLiteral(
                 "One other fine feature in Rowvane lets you browse data more conveniently by representing foreign keys as some "
                 "alternative display field. \r\nPlease select the Payment item in the project (that's the last item in the "
                 "list).\r\n\r\nHaving done that click the [%1] button.")
          .arg(caption("OpenTargetAction"));
    // Steps without a text here, such as 1 to 6, give an empty string.
    default: return QString();
  }
}

void TMainForm::ShowDemoStep(int step, const QString& text, bool immediate) { FDemo->ShowStep(step, text, immediate); }

// ---------------------------------------------------------------- tabs

void TMainForm::TabChanged(int index) {
  FLastTab = index;
  // Two demo steps are tied to each tab: arriving at the script tab offers steps 7 and 12, and
  // arriving at the merge tab offers 9 and 14.
  if (index == tbScript) {
    ShowDemoStep(7, DemoStepText(7), false);
    ShowDemoStep(12, DemoStepText(12), false);
  } else if (index == tbMerge) {
    ShowDemoStep(9, DemoStepText(9), false);
    ShowDemoStep(14, DemoStepText(14), false);
  }
  // ActivatePage sets FChangingByCommand, so only the user's own switches regenerate the script or
  // reload the target.
  if (!FChangingByCommand) UserChangedTab(index);
}

void TMainForm::UserChangedTab(int index) {
  // Nothing happens until the page handler is attached.
  if (!FPageHandlerAttached) return;
  // Going to the script tab with an active target table replaces the script with the statements
  // generated for the current item.
  if (index == tbScript && FModules.DM().TargetTable().Active()) {
    Guarded([&] {
      SetScriptText(QString());
      const TStatementOutput out = GenerateCurrentItemStatements(FModules.DM(), FModules.Actions(), TableNameCaption());
      AppendScriptLines(out.Lines);
    });
  } else if (index == tbMerge) {
    // The pending flag is cleared before the reload is scheduled, so a second switch does not
    // schedule another one.
    const bool reload = FTargetReloadPending;
    FTargetReloadPending = false;
    if (reload) {
      // The window is repainted at once, and the reload follows 350 ms later through a timer.
      Repaint();
      QTimer::singleShot(350, this, &TMainForm::ReloadTargetAfterPause);
    }
  }
}

void TMainForm::ReloadTargetAfterPause() {
  // A job's steps let timers run: the reload waits for a job under way to end.
  if (FJobBar->JobRunning()) {
    WhenNoJob([this] { ReloadTargetAfterPause(); });
    return;
  }
  Guarded([&] { FModules.DM().OpenSide(sdTarget, false); });
  UpdateUI();
}

void TMainForm::WhenNoJob(const std::function<void()>& work) {
  // A job's steps let posted calls and timers run; what would touch the modules waits for its end.
  QTimer::singleShot(0, this, [this, work] {
    // While a job runs, it retries every PumpInterval (50 ms) until the job bar reports no job,
    // then runs the work once. With no job running, the work runs on the next event-loop turn.
    if (FJobBar->JobRunning()) QTimer::singleShot(TJobProgressBar::PumpInterval, this, [this, work] { WhenNoJob(work); });
    else work();
  });
}

void TMainForm::ShowMergeTab() { ActivatePage(pgMerge); }

// ---------------------------------------------------------------- events

void TMainForm::resizeEvent(QResizeEvent* event) { QMainWindow::resizeEvent(event); }

void TMainForm::closeEvent(QCloseEvent* event) {
  // A refused close query keeps the window open; otherwise FormClose saves state before the close
  // is accepted.
  if (!FormCloseQuery()) {
    event->ignore();
    return;
  }
  FormClose();
  event->accept();
}

bool TMainForm::FormCloseQuery() {
  // Starts false, so a failure inside Guarded refuses the close.
  bool canClose = false;
  Guarded([&] {
    TDM& dm = FModules.DM();
    // Without a project, pending edits are committed, the item table defaults are saved and the
    // window may close. With a project open, the document handler's close query decides.
    if (!FModules.MainDM().ProjectOpen()) {
      dm.CommitPendingEdits(true);
      dm.SaveItemTableDefaults();
      canClose = true;
      return;
    }
    dm.CommitPendingEdits(true);
    canClose = FModules.MainDM().DocHandler().CloseQuery();
  });
  return canClose;
}

void TMainForm::FormClose() {
  TPrjJobLog& log = TPrjJobLog::Instance();
  log.LogProcEntry(QStringLiteral("TMainForm"), QStringLiteral("FormClose"), 2);
  // FClosing stops the focus-change refreshes at once; the connection itself is dropped inside the
  // guarded block.
  FClosing = true;
  Guarded([&] {
    FDatabaseTab->SaveLists();
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    TPreferences& preferences = TPreferences::Instance();
    TProjectViewController* controller = FModules.MainDM().Controller();
    // The last project is remembered for the next start-up, or cleared when there is no project
    // controller.
    preferences.SetLastProject(controller ? controller->FileName() : QString());
    preferences.Snapshot();
    SaveWindowState();
    // The document is closed last, after its file name has been read above.
    FModules.MainDM().DocHandler().CloseDocument();
  });
  log.LogProcExit(QStringLiteral("TMainForm"), QStringLiteral("FormClose"), 2);
}

void TMainForm::RestoreWindowState() { FViewController->Restore(); }

void TMainForm::SaveWindowState() { FViewController->Snapshot(); }

// ---------------------------------------------------------------- alias edits and connections

QString TMainForm::AliasListFile(TSide side) { return TDatabaseTab::ListFile(side); }

// ---------------------------------------------------------------- recent files

void TMainForm::RecentFilesChanged(const QStringList& files) {
  // Rebuilds the Reopen menu from scratch: one entry per file, shown with native separators,
  // followed by Clear List and Remove Obsolete, which act on the recent-files list.
  FMenus.Reopen->clear();
  for (const QString& file : files) {
    QAction* a = FMenus.Reopen->addAction(QDir::toNativeSeparators(file));
    // Each entry captures its file by value, so it opens the path it shows.
    connect(a, &QAction::triggered, this, [this, file] { OpenRecentFile(file); });
  }
  FMenus.Reopen->addSeparator();
  QAction* clear = FMenus.Reopen->addAction(QStringLiteral("&Clear List"));
  connect(clear, &QAction::triggered, this, [this] { Guarded([&] { FModules.MainDM().RecentFiles().Clear(); }); });
  QAction* obsolete = FMenus.Reopen->addAction(QStringLiteral("&Remove Obsolete"));
  connect(obsolete, &QAction::triggered, this, [this] { Guarded([&] { FModules.MainDM().RecentFiles().RemoveObsolete(); }); });
  FMenus.Reopen->setEnabled(true);
}

void TMainForm::OpenRecentFile(const QString& fileName) {
  Guarded([&] {
    TqbEditorDocHandler& handler = FModules.MainDM().DocHandler();
    // Pending edits are committed before the close query is asked. A refused query leaves the
    // current project open.
    FModules.DM().CommitPendingEdits(true);
    if (!handler.CloseQuery()) return;
    handler.OpenFile(fileName);
  });
  UpdateUI();
}

// ---------------------------------------------------------------- TMainViewSeam

QString TMainForm::QueryEditorText(TSide side) const { return SqlEdit(side)->toPlainText(); }

QString TMainForm::QueryEditorLines(TSide side) const { return SqlEdit(side)->toPlainText(); }

bool TMainForm::ConnectedCheckBox(TSide side) const { return FDatabaseTab->ConnectedBox(side)->isChecked(); }

void TMainForm::SetConnectedCheckBox(TSide side, bool checked) {
  const bool was = FDatabaseTab->ConnectedBox(side)->isChecked();
  FDatabaseTab->ConnectedBox(side)->setChecked(checked);
  // Unchecking disconnects the side, as the box's own click does (unless events are locked).
  if (was && !checked && !FEventLock && FModules.DM().IsConnected(side)) {
    // FEventLock is held during the disconnect, so the item editors drop edits it triggers and a
    // nested uncheck does not disconnect again. Example: checked to unchecked while connected
    // disconnects the side; unchecked to unchecked does nothing.
    FEventLock = true;
    Guarded([&] { FModules.DM().Disconnect(side); });
    FEventLock = false;
  }
}

void TMainForm::SetCountLabel(TSide side, const QString& text) { CountLabel(side)->setText(text); }

// This and the grid methods below forward to the merge tab, which holds the grids.
void TMainForm::SetStatLabels(const QStringList& texts) { FMergeTab->SetStatLabels(texts); }

void TMainForm::DetachGrid(TSide side) { FMergeTab->DetachGrid(side); }

void TMainForm::AttachGrid(TSide side, TMemData* table) { FMergeTab->AttachGrid(side, table); }

void TMainForm::ClearGrid(TSide side) { FMergeTab->ClearGrid(side); }

TGridShown TMainForm::TargetGridShown() const { return FMergeTab->TargetGridShown(); }

// Only schedules a repaint of the grid's viewport.
void TMainForm::RefreshGrid(TSide side) { Grid(side)->viewport()->update(); }

void TMainForm::SuspendGridUpdates(TSide side) { GridHandler(side)->BeginUpdate(); }

void TMainForm::ResumeGridUpdates(TSide side) { GridHandler(side)->EndUpdate(); }

void TMainForm::SetLargeTextColumn(TSide side, const QString& fieldName, bool found) {
  FMergeTab->SetLargeTextColumn(side, fieldName, found);
}

void TMainForm::SetLargeTextChoices(const QStringList& fieldNames) { FMergeTab->SetLargeTextChoices(fieldNames); }

void TMainForm::RefreshItemList() { ProjectGrid()->viewport()->update(); }

QString TMainForm::SelectedSourceRecIds() const { return FMergeTab->SelectedSourceRecIds(); }

QString TMainForm::ScriptTabCaption() const { return FTabs->tabText(tbScript); }

QString TMainForm::TitlePanelCaption(TSide side) const { return FMergeTab->TitleLabel(side)->text(); }

QString TMainForm::TargetColumnCaption(const QString& fieldName) const { return FMergeTab->TargetColumnCaption(fieldName); }

void TMainForm::Repaint() { repaint(); }

void TMainForm::SuspendPainting() {
  // Within a job the status bar goes on showing its progress: only the client area waits.
  if (FPaintSuspension++ == 0) {
    // Only the outermost suspension chooses the widget; nested calls only count. For example, two
    // suspensions followed by one resume leave painting off until the second resume.
    FPaintSuspended = FJobBar->JobRunning() ? centralWidget() : this;
    FPaintSuspended->setUpdatesEnabled(false);
  }
}

void TMainForm::ResumePainting() {
  // Each ResumePainting must follow a SuspendPainting. The widget chosen at the first suspension
  // is the one re-enabled, even if the job has ended meanwhile.
  QB_ASSERT(FPaintSuspension > 0);
  if (--FPaintSuspension == 0 && FPaintSuspended) {
    FPaintSuspended->setUpdatesEnabled(true);
    FPaintSuspended = nullptr;
  }
}

// Screen locking is the same counted painting suspension.
void TMainForm::LockScreen() { SuspendPainting(); }

void TMainForm::UnlockScreen() { ResumePainting(); }

void TMainForm::ForceFocusAwayEdit() {
  // The focused widget is remembered so RestoreFocus can return to it; a second call before
  // RestoreFocus replaces the remembered widget.
  FFocusBefore = QApplication::focusWidget();
  // A cell editor that loses the focus hands its value to the model.
  FFocusSink->setFocus();
}

void TMainForm::RestoreFocus() {
  if (FFocusBefore) FFocusBefore->setFocus();
  FFocusBefore = nullptr;
}

void TMainForm::PostKeyProblem() {
  // Queued, so the message and the beep come after the current operation has unwound.
  QMetaObject::invokeMethod(
      this,
      [this] {
        Guarded([] {
          TPrjMsgViewer::Instance().ShowInfo(
              QStringLiteral("Key field not found in both source and target - cannot locate record"));
        });
        Beep();
      },
      Qt::QueuedConnection);
}

void TMainForm::Beep() {
  // Beeped is emitted after the system beep for any connected observer.
  QApplication::beep();
  Q_EMIT Beeped();
}

void TMainForm::ConnectionGone(TSide side) { FQueryForm->ConnectionGone(side); }

// ---------------------------------------------------------------- TFrameSeam

void TMainForm::SetStatusText(TStatusPanel panel, const QString& text) { FStatusBar->SetPanelText(panel, text); }

QString TMainForm::StatusText(TStatusPanel panel) const { return FStatusBar->PanelText(panel); }

void TMainForm::SetSlideShowPanelVisible(bool visible) { FDemo->setVisible(visible); }

void TMainForm::SetPrjSplitterVisible(bool visible) {
  // Handle 1 lies between the client area and the project panel; with fewer than two widgets there
  // is no such handle.
  if (FMainSplitter->count() > 1) FMainSplitter->handle(1)->setVisible(visible);
}

bool TMainForm::IsPrjSplitterVisible() const { return FMainSplitter->count() > 1 && !FMainSplitter->handle(1)->isHidden(); }

void TMainForm::AlignPrjSplitterToBottom() {
  const int total = FMainSplitter->height();
  // The project panel gets 123 pixels and the client area the rest, never below 0. For example, a
  // 500-pixel splitter splits 377 and 123.
  FMainSplitter->setSizes({qMax(0, total - 123), 123});
}

void TMainForm::SetPartVisible(TFramePart part, bool visible) {
  switch (part) {
    case fpToolBar: FMenus.ToolBar->setVisible(visible); break;
    case fpStatusBar: FStatusBar->setVisible(visible); break;
    case fpProjectPanel: FProjectPanel->setVisible(visible); break;
    case fpMainArea: FClientArea->setVisible(visible); break;
    case fpGroupingPanel: break;  // the grids' grouping boxes come with the grid handler
    case fpTestMenu: FMenus.Test->menuAction()->setVisible(visible); break;
    case fpDemoPanel: FDemo->setVisible(visible); break;
  }
}

bool TMainForm::PartVisible(TFramePart part) const {
  switch (part) {
    // isHidden reports each part's own flag, so a part counts as visible here even while the
    // window itself is hidden.
    case fpToolBar: return !FMenus.ToolBar->isHidden();
    case fpStatusBar: return !FStatusBar->isHidden();
    case fpProjectPanel: return !FProjectPanel->isHidden();
    case fpMainArea: return !FClientArea->isHidden();
    case fpGroupingPanel: return false;
    case fpTestMenu: return FMenus.Test->menuAction()->isVisible();
    case fpDemoPanel: return !FDemo->isHidden();
  }
  // Reached only for a value outside the enumeration.
  return false;
}

QString TMainForm::MenuCaption(TMenu menu) const {
  switch (menu) {
    case mnFile: return FMenus.File->title();
    case mnView: return FMenus.View->title();
    case mnMergeSetupItem: return FMenus.Item->title();
    case mnActions: return FMenus.Actions->title();
  }
  return QString();
}

void TMainForm::SetDemoButtonsVisible(bool visible) { FDemo->SetButtonsVisible(visible); }

void TMainForm::Relayout() {
  // Makes a pending layout change take effect at once instead of at the next event.
  if (centralWidget() && centralWidget()->layout()) centralWidget()->layout()->activate();
}

void TMainForm::ShowHiddenItems(bool show) { FProjectPanel->ShowHiddenItems(show); }

QList<int> TMainForm::ProjectGridSelectedRecIds() const { return FProjectPanel->SelectedRecIds(); }

void TMainForm::SetProjectGridHiddenFilter() { FProjectPanel->ApplyHiddenFilter(); }

void TMainForm::MakeProjectGridCurrentRowVisible() { FProjectPanel->MakeCurrentRowVisible(); }

bool TMainForm::ShowPreferencesDialog() { return TOptionsForm::Execute(this); }

void TMainForm::ShowAboutWindow() { TAboutForm::Execute(this, FModules.MainDM().Version()); }

void TMainForm::ShowInformationWindow(const QString& title, int width, int height, const QString& documentFile) {
  TInfoForm::Execute(this, title, width, height, documentFile);
}

void TMainForm::ShowGuideWindow(TGuide guide) { TGuideForm::Execute(guide, this); }

void TMainForm::CloseMainWindow() { close(); }

// ---------------------------------------------------------------- TScriptPage

TScriptEditor& TMainForm::Editor() { return *FScriptTab; }

void TMainForm::SetScriptText(const QString& text) { FScriptTab->SetText(text); }

void TMainForm::AppendScriptLines(const QStringList& lines) { FScriptTab->AppendLines(lines); }

void TMainForm::ActivatePage(TPage page) {
  FChangingByCommand = true;
  // FChangingByCommand brackets the switch: TabChanged still offers demo steps but skips the
  // user-switch work. Any page other than pgScript goes to the merge tab.
  FTabs->setCurrentIndex(page == pgScript ? tbScript : tbMerge);
  FChangingByCommand = false;
}

TScriptPage::TPage TMainForm::ActivePage() const { return FTabs->currentIndex() == tbScript ? pgScript : pgMerge; }

QString TMainForm::TableNameCaption() const {
  // Looked up by object name anywhere under the window; without such a label the caption is empty.
  auto* label = findChild<QLabel*>(QStringLiteral("TableNameLabel"));
  return label ? label->text() : QString();
}

// Runs pending events, including timers and queued calls, before returning.
void TMainForm::ProcessMessages() { QCoreApplication::processEvents(); }

void TMainForm::OpenSide(TSide side) {
  // Any side other than sdSource opens the target.
  if (side == sdSource) FModules.Commands().OpenSource();
  else FModules.Commands().OpenTarget();
}

void TMainForm::MakeCurrentItem(int index) {
  // Does nothing without a project controller.
  if (TProjectViewController* controller = FModules.MainDM().Controller()) controller->SelectIndex(index);
}

// Offers the two demo steps that follow a script run, 8 and 13.
void TMainForm::AfterScriptRun() {
  ShowDemoStep(8, DemoStepText(8), false);
  ShowDemoStep(13, DemoStepText(13), false);
}

// These accessors hand out the demo panel's and the database tab's widgets directly.
int TMainForm::DemoStep() const { return FDemo->Step(); }
int TMainForm::DemoBrightness() const { return FDemo->Brightness(); }
QLabel* TMainForm::DemoLabel() const { return FDemo->Label(); }
QToolButton* TMainForm::IntroButton() const { return FDemo->IntroButton(); }
QToolButton* TMainForm::ContinueDemoButton() const { return FDemo->ContinueButton(); }
QWidget* TMainForm::DemoPanel() const { return FDemo; }
QComboBox* TMainForm::AliasEdit(TSide side) const { return FDatabaseTab->AliasEdit(side); }
QCheckBox* TMainForm::ConnectedBox(TSide side) const { return FDatabaseTab->ConnectedBox(side); }
