#include "Source/UI/MainF_RV.h"

#include "Library/quenbyError.h"
#include "Library/quenbyEssentials.h"
#include "Library/quenbyExceptions.h"
#include "Library/quenbyScriptedDialogs.h"
#include "Library/quenbyUtils.h"
#include "Source/Components/Grid_Prj.h"
#include "Source/Components/MemDataModel_Prj.h"
#include "Source/Components/TargetColours_Prj.h"
#include "Source/Entities/MergeItemBase_RV.h"
#include "Source/Entities/PrjData_RV.h"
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
#include "Source/UI/DemoPanel_RV.h"
#include "Source/UI/ItemEditors_RV.h"
#include "Source/UI/LegendBar_RV.h"
#include "Source/UI/MainMenus_RV.h"
#include "Source/UI/QueryF_Prj.h"
#include "Source/UI/ScriptTab_RV.h"
#include "Source/UI/SidePanel_RV.h"
#include "Source/UI/StatusBar_Prj.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QSettings>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTextBrowser>
#include <QTextStream>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <sqlite3.h>

namespace {

const char* const SqlField[2] = {"SourceQuerySQL", "DestQuerySQL"};
const char* const AliasField[2] = {"SourceDBAlias", "DestDBAlias"};

// A caption as the guidance texts quote it: without accelerator ampersands and "...".
QString Clean(const QString& caption) { return TqbUtils::StripAccelerators(caption).remove(QStringLiteral("...")); }

}  // namespace

// ---------------------------------------------------------------- creation

TMainForm::TMainForm(TAppModules& modules, QWidget* parent) : QMainWindow(parent), FModules(modules) {
  setObjectName(QStringLiteral("MainForm"));
  setMinimumSize(480, 350);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, QColor(170, 170, 170));
  setPalette(palette);

  FMirror = std::make_unique<TActionMirror>(
      modules.Actions(), [this](TAction& a) { RunAction(a); }, this);
  FItemEditors = std::make_unique<TItemEditors>([this](TMemData& table, const QString& field, const QString& text) {
    Guarded([&] {
      TDM& dm = FModules.DM();
      if (dm.Busy() || FEventLock || !table.Active() || table.IsEmpty()) return;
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
  FFocusSink->setGeometry(-200, 0, 100, 20);

  CreateActionsAndMenus();

  auto* central = new QWidget(this);
  auto* centralLayout = new QVBoxLayout(central);
  centralLayout->setContentsMargins(0, 0, 0, 0);
  centralLayout->setSpacing(0);
  centralLayout->addWidget(CreateDemoPanel());

  FClientArea = new QWidget(central);
  FClientArea->setObjectName(QStringLiteral("ClientArea"));
  auto* clientLayout = new QVBoxLayout(FClientArea);
  clientLayout->setContentsMargins(0, 0, 0, 0);
  clientLayout->setSpacing(0);
  clientLayout->addWidget(CreateLegendBar());
  FTabs = new QTabWidget(FClientArea);
  FTabs->setObjectName(QStringLiteral("PageControl"));
  FTabs->addTab(CreateMergeTab(), QStringLiteral("Merge"));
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
  FTabs->setTabVisible(tbTemplates, false);
  clientLayout->addWidget(FTabs, 1);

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

  connect(FTabs, &QTabWidget::currentChanged, this, &TMainForm::TabChanged);

  // The data modules talk to this window from now on.
  modules.AttachWindow(this, this);
  FScriptActions = std::make_unique<TScriptActions>(modules.DM(), modules.Actions(), *this);
  FSchemaCommands = std::make_unique<TSchemaCommands>(modules.DM(), modules.Actions(), *this);
  TDeleteRecordsInTargetFrom::SetForm([this](TDeleteRecordsInTargetFrom& command, const QString& title) {
    return TDeleteRecordsInTargetFromForm::Execute(command, title, this);
  });
  modules.Actions().SetRunTimeHints();
  FMirror->SyncAll();

  FDemo->SetButtonsVisible(false);
  ShowDemoStep(0, DemoStepText(0), false);

  RecentFilesChanged(modules.MainDM().RecentFiles().Files());
  modules.MainDM().StatView().ClearCounts();
  FTabs->setCurrentIndex(tbMerge);
  FLastTab = tbMerge;
  // The window refreshes whenever the active control changes while it is shown.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    if (now && now->window() == this && isVisible() && !FClosing) QTimer::singleShot(0, this, [this] { UpdateUI(); });
  });
  FStatusBar->SetPanelText(spHint, QStringLiteral("Initializing..."));
}

TMainForm::~TMainForm() {
  // The data modules outlive the window: they go back to their headless seams.
  TDeleteRecordsInTargetFrom::SetForm({});
  FSchemaCommands.reset();
  FScriptActions.reset();
  // The query form takes its panel back before it goes.
  FQueryForm->layout()->addWidget(FQueryForm->MainPanel());
  FQueryForm.reset();
  FModules.AttachWindow(nullptr, nullptr);
  for (TSide side : {sdSource, sdTarget}) FHandler[side]->SetDataSource(nullptr);
  FProjectHandler->SetDataSource(nullptr);
  FItemEditors.reset();
}

QAction* TMainForm::ActionNamed(const QString& name) const { return FMirror->Get(name); }

void TMainForm::CreateActionsAndMenus() {
  FMenus = BuildMainMenus(*this, *FMirror);
  // Short cuts work whether or not their menu is shown.
  for (QObject* child : FMirror->children())
    if (auto* a = qobject_cast<QAction*>(child)) addAction(a);
  QAction* viewDataSets = FMenus.ViewDataSets;
  connect(viewDataSets, &QAction::triggered, this, [this] {
    auto* dialog = new QDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("ViewDataSetsForm"));
    auto* grid = new QGridLayout(dialog);
    TDM& dm = FModules.DM();
    const std::pair<const char*, TMemData*> quarters[] = {{"Source Mem Data", &dm.SourceTable()},
                                                          {"Dest Mem Data", &dm.TargetTable()},
                                                          {"Dest Mem Data Orig", &dm.OrigMemData},
                                                          {"Dest Mem Data Copy", &dm.DestMemDataCopy}};
    for (int i = 0; i < 4; ++i) {
      auto* box = new QVBoxLayout;
      box->addWidget(new QLabel(QLatin1String(quarters[i].first), dialog));
      auto* view = new QTableView(dialog);
      view->setModel(new TMemDataModel(quarters[i].second, view));
      box->addWidget(view);
      grid->addLayout(box, i / 2, i % 2);
    }
    dialog->resize(900, 600);
    dialog->show();
  });
}

QWidget* TMainForm::CreateDemoPanel() {
  FDemo = new TDemoPanel(*FMirror, this);
  return FDemo;
}

QWidget* TMainForm::CreateLegendBar() {
  auto* bar = new TLegendBar(this);
  FLegend = bar;
  FQuickLocator = bar->QuickLocator();
  FQuickLocator->installEventFilter(this);
  connect(FQuickLocator, qOverload<int>(&QComboBox::activated), this, &TMainForm::QuickLocatorChosen);
  return bar;
}

QWidget* TMainForm::CreateMergeTab() {
  auto* tab = new QWidget(this);
  tab->setObjectName(QStringLiteral("MergeTab"));
  auto* layout = new QVBoxLayout(tab);
  layout->setContentsMargins(4, 4, 4, 4);

  TDM& dm = FModules.DM();
  auto* strip = new QGridLayout;
  const auto stripEdit = [&](int column, const QString& caption, const char* field, const char* name) {
    auto* label = new QLabel(caption, tab);
    auto* edit = new QLineEdit(tab);
    edit->setObjectName(QLatin1String(name));
    label->setBuddy(edit);
    strip->addWidget(label, 0, column);
    strip->addWidget(edit, 1, column);
    FItemEditors->Bind(dm.TablesMemData, QLatin1String(field), edit);
    return label;
  };
  stripEdit(0, QStringLiteral("Primary Key Name(s)"), "PrimaryKeySpec", "PrimaryKeyEdit");
  QLabel* tableLabel = stripEdit(1, QStringLiteral("Destination Table Name"), "DestTableName", "DestTableNameEdit");
  tableLabel->setObjectName(QStringLiteral("TableNameLabel"));
  stripEdit(2, QStringLiteral("Auto Increment Key Field (optional)"), "IndentityFieldName", "IdentityFieldEdit");
  auto* bigLabel = new QLabel(QStringLiteral("Big Field (optional)"), tab);
  auto* big = new QComboBox(tab);
  big->setObjectName(QStringLiteral("BigFieldEdit"));
  big->setEditable(true);
  big->setMinimumWidth(140);
  bigLabel->setBuddy(big);
  strip->addWidget(bigLabel, 0, 3);
  strip->addWidget(big, 1, 3);
  FItemEditors->Bind(dm.TablesMemData, QStringLiteral("BigFieldName"), big);
  auto* name = new QLabel(tab);
  name->setObjectName(QStringLiteral("ItemNameLabel"));
  QFont nameFont = name->font();
  nameFont.setPointSize(nameFont.pointSize() + 8);
  nameFont.setBold(true);
  nameFont.setItalic(true);
  name->setFont(nameFont);
  name->setTextInteractionFlags(Qt::TextSelectableByMouse);
  strip->addWidget(name, 0, 4, 2, 1);
  strip->setColumnStretch(4, 1);
  for (int c = 0; c < 4; ++c) strip->setColumnMinimumWidth(c, 150);
  layout->addLayout(strip);
  // The item's name follows the current row of the item table.
  auto* nameEdit = new QLineEdit(tab);
  nameEdit->hide();
  connect(nameEdit, &QLineEdit::textChanged, name, &QLabel::setText);
  FItemEditors->Bind(dm.TablesMemData, QStringLiteral("Name"), nameEdit);

  auto* sides = new QSplitter(Qt::Horizontal, tab);
  sides->setObjectName(QStringLiteral("SideSplitter"));
  sides->addWidget(CreateSidePanel(sdSource));
  sides->addWidget(CreateSidePanel(sdTarget));
  sides->setSizes({385, 600});
  layout->addWidget(sides, 1);

  // The statistics strip: five bold labels starting at 8, 112, 232, 352 and 552 pixels; a label
  // whose text is longer than its place pushes the next ones along rather than under it.
  auto* statPanel = new QWidget(tab);
  statPanel->setObjectName(QStringLiteral("StatPanel"));
  statPanel->setFixedHeight(30);
  auto* stats = new QHBoxLayout(statPanel);
  stats->setContentsMargins(8, 0, 0, 0);
  stats->setSpacing(0);
  static const char* const StatNames[5] = {"InsertStatLabel", "UpdateStatLabel", "DelStatLabel", "DiffStatLabel",
                                           "LocalStatLabel"};
  static const int StatPositions[6] = {8, 112, 232, 352, 552, 760};
  for (int i = 0; i < 5; ++i) {
    FStatLabels[i] = new QLabel(statPanel);
    FStatLabels[i]->setObjectName(QLatin1String(StatNames[i]));
    QFont f = FStatLabels[i]->font();
    f.setBold(true);
    FStatLabels[i]->setFont(f);
    FStatLabels[i]->setMinimumWidth(StatPositions[i + 1] - StatPositions[i]);
    FStatLabels[i]->setContentsMargins(0, 0, 8, 0);
    stats->addWidget(FStatLabels[i]);
  }
  stats->addStretch(1);
  layout->addWidget(statPanel);
  return tab;
}

QWidget* TMainForm::CreateSidePanel(TSide side) {
  auto* panel = new TSidePanel(side, *FMirror, this);
  FTitleLabels[side] = panel->Title();
  FCountLabels[side] = panel->CountLabel();
  FGrid[side] = panel->Grid();
  FGridModel[side] = panel->Model();
  FSqlEdit[side] = panel->SqlEdit();
  FItemEditors->Bind(FModules.DM().TablesMemData, QLatin1String(SqlField[side]), FSqlEdit[side]);
  // The table's cursor follows the grid's current row (the handler keeps them in step), and the
  // other side's grid follows the focused row.
  TGridHandler* grid = panel->Handler();
  FHandler[side] = grid;
  grid->Guard = [this](const std::function<void()>& body) { Guarded(body); };
  grid->CursorMayFollow = [this] { return !FEventLock && !FModules.DM().Busy(); };
  grid->LegendColour = [this](const QString& label) { return FLegend ? FLegend->LabelColour(label) : QColor(); };
  grid->OnFocusedRowChanged = [this, side](int) { SynchroniseFrom(side); };
  grid->ShowGroupByBox(true);
  grid->SetFiltering(true);
  if (side == sdSource) {
    grid->SetNavigateOut(true);
    grid->SetMultiSelect(true);
    grid->SetReadOnly(true);
  } else {
    grid->ShowNewItemRow(true);
    grid->SetAppendMode();
    FTargetColours = std::make_unique<TTargetCellColours>(FModules.DM(), *grid);
    grid->SetCustomDraw([this](TGridCell& cell) { FTargetColours->Draw(cell); });
    grid->OnCellEdited = [this](TField& field) { TargetCellEdited(field); };
  }
  // What the colours looked up is stale once rows or tables change.
  for (TMemDataModel* model : {FGridModel[side]}) {
    const auto invalidate = [this] {
      if (FTargetColours) FTargetColours->Invalidate();
    };
    connect(model, &QAbstractItemModel::modelReset, this, invalidate);
    connect(model, &QAbstractItemModel::dataChanged, this, invalidate);
    connect(model, &QAbstractItemModel::rowsInserted, this, invalidate);
    connect(model, &QAbstractItemModel::rowsRemoved, this, invalidate);
  }
  return panel;
}

QWidget* TMainForm::CreateDatabaseTab() {
  FDatabaseTab = new TDatabaseTab(
      FModules.DM(), *this, *FItemEditors, *FMirror, [this](const std::function<void()>& body) { Guarded(body); },
      [this] { UpdateUI(); }, this);
  return FDatabaseTab;
}

QWidget* TMainForm::CreateProjectPanel() {
  FProjectPanel = new QWidget(this);
  FProjectPanel->setObjectName(QStringLiteral("ProjectPanel"));
  FProjectPanel->setMinimumHeight(30);
  auto* layout = new QVBoxLayout(FProjectPanel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(TSidePanel::NewTitleLabel(QStringLiteral("Project  (Merge Setup Items)"), FProjectPanel));
  FProjectHandler = new TGridHandler(FProjectPanel, QStringLiteral("ProjectGrid"));
  FProjectHandler->Guard = [this](const std::function<void()>& body) { Guarded(body); };
  // The item table's cursor is moved by the window itself (pending edits are stored first).
  FProjectHandler->CursorMayFollow = [] { return false; };
  FProjectHandler->SetMultiSelect(true);
  FProjectHandler->SetReadOnly(true);
  FProjectHandler->SetFiltering(true);
  FProjectHandler->SetDataSource(&FModules.DM().TablesMemData);
  // Suggested items ("Possible", kind 7) lavender, the others white; no banding.
  FProjectHandler->SetCustomDraw([this](TGridCell& cell) {
    const TMemData& table = FModules.DM().TablesMemData;
    if (FEventLock || cell.TableRow < 0 || !table.Active() || table.IsEmpty()) return;
    const TField* kind = table.FindField(QStringLiteral("Kind"));
    if (!kind || cell.TableRow >= table.RecordCount() || table.IsNullAt(cell.TableRow, kind->Index())) return;
    cell.Colour = table.Int64At(cell.TableRow, kind->Index()) == 7 ? QColor(225, 210, 255) : QColor(Qt::white);
  });
  FProjectGrid = FProjectHandler->View();
  FProjectModel = FProjectHandler->Model();
  connect(FProjectGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
    if (!current.isValid() || FInLocator) return;
    Guarded([&] {
      TMemData& table = FModules.DM().TablesMemData;
      if (!table.Active() || table.RecNo() == current.row() + 1) return;
      FModules.DM().CommitPendingEdits(false);
      table.SetRecNo(current.row() + 1);
      UpdateUI();
    });
  });
  connect(FProjectModel, &TMemDataModel::CurrentRowChanged, this, [this](int row) {
    if (row < 0 || row >= FProjectModel->rowCount() || FProjectGrid->currentIndex().row() == row) return;
    FProjectGrid->selectionModel()->setCurrentIndex(FProjectModel->index(row, qMax(0, FProjectGrid->currentIndex().column())),
                                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  });
  const auto applyHiddenFilter = [this] { SetProjectGridHiddenFilter(); };
  connect(FProjectModel, &QAbstractItemModel::modelReset, this, [this] { ArrangeProjectGrid(); });
  connect(FProjectModel, &QAbstractItemModel::modelReset, this, applyHiddenFilter);
  connect(FProjectModel, &QAbstractItemModel::rowsInserted, this, applyHiddenFilter);
  connect(FProjectModel, &QAbstractItemModel::dataChanged, this, applyHiddenFilter);
  layout->addWidget(FProjectHandler->Widget(), 1);
  FProjectPanel->hide();
  return FProjectPanel;
}

void TMainForm::ArrangeProjectGrid() {
  // The item grid's columns, in this order; the item table's other fields stay out of it.
  static const char* const Columns[] = {"DisplayOrder",
                                        "KindLookup",
                                        "Name",
                                        "PrimaryKeySpec",
                                        "DestTableName",
                                        "HasLookups",
                                        "SourceTableName",
                                        "SourcePrimaryKeyFieldName",
                                        "DestPrimaryKeyFieldName",
                                        "Hidden"};
  const TMemData& table = FModules.DM().TablesMemData;
  QHeaderView* header = FProjectGrid->horizontalHeader();
  for (int c = 0; c < FProjectModel->columnCount(); ++c) FProjectGrid->setColumnHidden(c, true);
  int visual = 0;
  for (const char* name : Columns) {
    const TField* field = table.FindField(QLatin1String(name));
    const int column = field ? FProjectModel->ColumnOfField(field->Index()) : -1;
    if (column < 0) continue;
    FProjectGrid->setColumnHidden(column, QLatin1String(name) == QLatin1String("Hidden") && !FModules.DM().HiddenItemsVisible);
    header->moveSection(header->visualIndex(column), visual++);
  }
  FProjectGrid->resizeColumnsToContents();
  for (int c = 0; c < FProjectModel->columnCount(); ++c)
    if (FProjectGrid->columnWidth(c) > 260) FProjectGrid->setColumnWidth(c, 260);
  if (const TField* hidden = table.FindField(QStringLiteral("Hidden"))) {
    const int column = FProjectModel->ColumnOfField(hidden->Index());
    if (column >= 0) FProjectGrid->setColumnWidth(column, 150);
  }
}

// ---------------------------------------------------------------- running commands

void TMainForm::Guarded(const std::function<void()>& body) {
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
    action.Execute();
    if (isVisible()) UpdateUI();
  });
}

// ---------------------------------------------------------------- showing and refreshing

bool TMainForm::FormShow(const QString& projectFile) {
  TPrjJobLog& log = TPrjJobLog::Instance();
  log.LogProcEntry(QStringLiteral("TMainForm"), QStringLiteral("FormShow"), 2);
  bool ok = true;
  try {
    ShowHiddenItems(false);
    TPreferences& preferences = TPreferences::Instance();
    FModules.Actions().Action(QStringLiteral("ViewDemoPanelAction")).SetChecked(preferences.ShowDemoPanelAtStartup());
    log.LogAction(QStringLiteral("Restoring old layout"), 2);
    RestoreWindowState();
    log.LogAction(QStringLiteral("Use old location"), 2);
    log.LogAction(QStringLiteral("Auto open or new"), 2);
    StartupChoice(projectFile);
    FShown = true;
    UpdateUI();
    FStatusBar->SetPanelText(spHint, QStringLiteral("Ready"));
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
  const QString last = projectFile.isEmpty() ? preferences.LastProject() : projectFile;
  if ((preferences.LoadLastPrjAtStartup() || !projectFile.isEmpty()) && !last.isEmpty()) {
    if (QFileInfo(last).isFile() || !projectFile.isEmpty())
      QMetaObject::invokeMethod(
          this,
          [this, last] {
            Guarded([&] { FModules.MainDM().DocHandler().OpenFile(last); });
            UpdateUI();
          },
          Qt::QueuedConnection);
  } else if (preferences.AutoCreateEmptyPrjAtStartup()) {
    QMetaObject::invokeMethod(
        this, [this] { FMirror->Get(QStringLiteral("PrjNewAction"))->trigger(); }, Qt::QueuedConnection);
  }
}

void TMainForm::UpdateUI() {
  if (!isVisible()) return;
  FMenus.BestPractices->menuAction()->setVisible(false);
  FDemo->setVisible(FModules.Actions().Action(QStringLiteral("ViewDemoPanelAction")).Checked());
  setWindowTitle(FModules.MainDM().CaptionText());
  ShowItemCount();
  FProjectPanel->setVisible(FModules.MainDM().ProjectOpen() &&
                            FModules.Actions().Action(QStringLiteral("ViewProjectWindowAction")).Checked());
  FModules.Actions().UpdateActions();
}

void TMainForm::ShowItemCount() { FStatusBar->SetPanelText(spSummary, FModules.MainDM().ItemCountText()); }

// ---------------------------------------------------------------- demonstration guidance

QString TMainForm::DemoStepText(int step) const {
  const auto caption = [this](const char* action) { return Clean(FMirror->Get(QLatin1String(action))->text()); };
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
    default: return QString();
  }
}

void TMainForm::ShowDemoStep(int step, const QString& text, bool immediate) { FDemo->ShowStep(step, text, immediate); }

// ---------------------------------------------------------------- tabs

void TMainForm::TabChanged(int index) {
  FLastTab = index;
  if (index == tbScript) {
    ShowDemoStep(7, DemoStepText(7), false);
    ShowDemoStep(12, DemoStepText(12), false);
  } else if (index == tbMerge) {
    ShowDemoStep(9, DemoStepText(9), false);
    ShowDemoStep(14, DemoStepText(14), false);
  }
  if (!FChangingByCommand) UserChangedTab(index);
}

void TMainForm::UserChangedTab(int index) {
  if (!FPageHandlerAttached) return;
  if (index == tbScript && FModules.DM().TargetTable().Active()) {
    Guarded([&] {
      SetScriptText(QString());
      const TStatementOutput out = GenerateCurrentItemStatements(FModules.DM(), FModules.Actions(), TableNameCaption());
      AppendScriptLines(out.Lines);
    });
  } else if (index == tbMerge) {
    const bool reload = FTargetReloadPending;
    FTargetReloadPending = false;
    if (reload) {
      Repaint();
      QTimer::singleShot(350, this, &TMainForm::ReloadTargetAfterPause);
    }
  }
}

void TMainForm::ReloadTargetAfterPause() {
  Guarded([&] { FModules.DM().OpenSide(sdTarget, false); });
  UpdateUI();
}

void TMainForm::ShowMergeTab() { ActivatePage(pgMerge); }

// ---------------------------------------------------------------- events

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == FQuickLocator && event->type() == QEvent::FocusIn) QuickLocatorFocused();
  return QMainWindow::eventFilter(watched, event);
}

void TMainForm::resizeEvent(QResizeEvent* event) { QMainWindow::resizeEvent(event); }

void TMainForm::closeEvent(QCloseEvent* event) {
  if (!FormCloseQuery()) {
    event->ignore();
    return;
  }
  FormClose();
  event->accept();
}

bool TMainForm::FormCloseQuery() {
  bool canClose = false;
  Guarded([&] {
    TDM& dm = FModules.DM();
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
  FClosing = true;
  Guarded([&] {
    FDatabaseTab->SaveLists();
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    TPreferences& preferences = TPreferences::Instance();
    TProjectViewController* controller = FModules.MainDM().Controller();
    preferences.SetLastProject(controller ? controller->FileName() : QString());
    preferences.Snapshot();
    SaveWindowState();
    FModules.MainDM().DocHandler().CloseDocument();
  });
  log.LogProcExit(QStringLiteral("TMainForm"), QStringLiteral("FormClose"), 2);
}

void TMainForm::RestoreWindowState() { FViewController->Restore(); }

void TMainForm::SaveWindowState() { FViewController->Snapshot(); }

// ---------------------------------------------------------------- alias edits and connections

QString TMainForm::AliasListFile(TSide side) { return TDatabaseTab::ListFile(side); }

// ---------------------------------------------------------------- quick locator

void TMainForm::QuickLocatorFocused() {
  if (FInLocator) return;
  FInLocator = true;
  const QString previous = FQuickLocator->currentText();
  FQuickLocator->clear();
  if (TPrjData* project = FModules.MainDM().CurrentProject()) {
    std::vector<std::pair<QString, int>> entries;
    for (int i = 0; i < project->Count(); ++i) entries.emplace_back(project->GetItem(i)->Name(), i + 1);
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return QString::localeAwareCompare(a.first, b.first) < 0; });
    for (const auto& [name, key] : entries) FQuickLocator->addItem(name, key);
  }
  const int keep = FQuickLocator->findText(previous, Qt::MatchFixedString | Qt::MatchCaseSensitive);
  FQuickLocator->setCurrentIndex(keep);
  if (keep < 0) FQuickLocator->setEditText(QString());
  FInLocator = false;
}

void TMainForm::QuickLocatorChosen(int index) {
  if (FInLocator || index < 0 || FQuickLocator->count() == 0) return;
  const int key = FQuickLocator->itemData(index).toInt();
  if (key <= 0) return;
  FInLocator = true;
  Guarded([&] {
    if (TProjectViewController* controller = FModules.MainDM().Controller()) {
      FModules.DM().CommitPendingEdits(false);
      controller->SelectIndex(key - 1);
    }
  });
  FInLocator = false;
  UpdateUI();
}

// ---------------------------------------------------------------- recent files

void TMainForm::RecentFilesChanged(const QStringList& files) {
  FMenus.Reopen->clear();
  for (const QString& file : files) {
    QAction* a = FMenus.Reopen->addAction(QDir::toNativeSeparators(file));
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
    FModules.DM().CommitPendingEdits(true);
    if (!handler.CloseQuery()) return;
    handler.OpenFile(fileName);
  });
  UpdateUI();
}

// ---------------------------------------------------------------- TMainViewSeam

QString TMainForm::QueryEditorText(TSide side) const { return FSqlEdit[side]->toPlainText(); }

QString TMainForm::QueryEditorLines(TSide side) const { return FSqlEdit[side]->toPlainText(); }

bool TMainForm::ConnectedCheckBox(TSide side) const { return FDatabaseTab->ConnectedBox(side)->isChecked(); }

void TMainForm::SetConnectedCheckBox(TSide side, bool checked) {
  const bool was = FDatabaseTab->ConnectedBox(side)->isChecked();
  FDatabaseTab->ConnectedBox(side)->setChecked(checked);
  // Unchecking disconnects the side, as the box's own click does (unless events are locked).
  if (was && !checked && !FEventLock && FModules.DM().IsConnected(side)) {
    FEventLock = true;
    Guarded([&] { FModules.DM().Disconnect(side); });
    FEventLock = false;
  }
}

void TMainForm::SetCountLabel(TSide side, const QString& text) { FCountLabels[side]->setText(text); }

void TMainForm::SetStatLabels(const QStringList& texts) {
  for (int i = 0; i < 5; ++i) FStatLabels[i]->setText(i < texts.size() ? texts[i] : QString());
}

void TMainForm::DetachGrid(TSide side) {
  FDetached[side] = FHandler[side]->GetDataSet();
  FHandler[side]->SetDataSource(nullptr);
}

void TMainForm::AttachGrid(TSide side, TMemData* table) {
  // The columns are made again for the table as it is now: a column per visible field, RecId
  // hidden, the widths fitted.
  TGridHandler& grid = *FHandler[side];
  FDetached[side] = nullptr;
  grid.BeginUpdate();
  grid.SetDataSource(nullptr);
  grid.ClearColumns();
  grid.SetDataSource(table);
  if (table) {
    grid.AddColumnsForDataSet(*table, 0);
    grid.SetColumnVisible(QStringLiteral("RecId"), false);
    grid.BestFit();
  }
  grid.EndUpdate();
}

void TMainForm::ClearGrid(TSide side) {
  FDetached[side] = nullptr;
  FHandler[side]->SetDataSource(nullptr);
  FHandler[side]->ClearColumns();
}

std::vector<int> TMainForm::TargetGridRowOrder() const {
  std::vector<int> rows;
  if (!FGridModel[sdTarget]->DataSet()) return rows;
  const TMemDataModel* model = FGridModel[sdTarget];
  const int count = model->rowCount();
  rows.reserve(size_t(count));
  // Through the model's row map (sorted, filtered, grouped); the new-item line and group rows
  // stand for no row of the table.
  for (int r = 0; r < count; ++r)
    if (const int row = model->TableRowOf(r); row >= 0) rows.push_back(row);
  return rows;
}

TGridShown TMainForm::TargetGridShown() const {
  TGridShown shown;
  if (!FGridModel[sdTarget]->DataSet()) return shown;
  shown.Rows = TargetGridRowOrder();
  const QHeaderView* header = FGrid[sdTarget]->horizontalHeader();
  for (int visual = 0; visual < header->count(); ++visual) {
    const int column = header->logicalIndex(visual);
    if (header->isSectionHidden(column)) continue;
    const int field = FGridModel[sdTarget]->FieldOfColumn(column);
    if (field >= 0) shown.Fields.push_back(field);
  }
  return shown;
}

void TMainForm::RefreshGrid(TSide side) { FGrid[side]->viewport()->update(); }

void TMainForm::SuspendGridUpdates(TSide side) { FHandler[side]->BeginUpdate(); }

void TMainForm::ResumeGridUpdates(TSide side) { FHandler[side]->EndUpdate(); }

void TMainForm::SetLargeTextColumn(TSide side, const QString& fieldName, bool found) {
  // The big field's text is shown under every row of the side's grid.
  FHandler[side]->SetPreviewColumn(found ? fieldName : QString());
  FHandler[side]->SetPreviewVisible(found && !fieldName.isEmpty());
}

void TMainForm::SynchroniseFrom(TSide side) {
  TDM& dm = FModules.DM();
  if (FEventLock || dm.Loading()) return;
  FEventLock = true;
  struct TUnlock {
    bool& Lock;
    ~TUnlock() { Lock = false; }
  } unlock{FEventLock};
  Guarded([&] {
    if (side == sdSource) dm.SyncTargetToSource();
    else dm.SyncSourceToTarget();
  });
}

void TMainForm::TargetCellEdited(TField& field) {
  TDM& dm = FModules.DM();
  if (FBulk || dm.Loading() || field.Tag == TField::StatusTag) return;
  dm.TargetCellEdited(field);
}

void TMainForm::SetLargeTextChoices(const QStringList& fieldNames) {
  auto* big = findChild<QComboBox*>(QStringLiteral("BigFieldEdit"));
  const bool lock = FEventLock;
  FEventLock = true;
  const QString current = big->currentText();
  big->clear();
  big->addItems(fieldNames);
  big->setCurrentText(current);
  FEventLock = lock;
}

void TMainForm::RefreshItemList() { FProjectGrid->viewport()->update(); }

QString TMainForm::SelectedSourceRecIds() const { return FHandler[sdSource]->SelectedValues(QStringLiteral("RecId")); }

QString TMainForm::ScriptTabCaption() const { return FTabs->tabText(tbScript); }

QString TMainForm::TitlePanelCaption(TSide side) const { return FTitleLabels[side]->text(); }

QString TMainForm::TargetColumnCaption(const QString& fieldName) const {
  if (TMemData* table = FGridModel[sdTarget]->DataSet()) {
    if (const TField* field = table->FindStatusField(fieldName)) return field->DisplayName();
    if (const TField* field = table->FindField(fieldName)) return field->DisplayName();
  }
  return fieldName;
}

void TMainForm::Repaint() { repaint(); }

void TMainForm::SuspendPainting() {
  if (FPaintSuspension++ == 0) setUpdatesEnabled(false);
}

void TMainForm::ResumePainting() {
  QB_ASSERT(FPaintSuspension > 0);
  if (--FPaintSuspension == 0) setUpdatesEnabled(true);
}

void TMainForm::LockScreen() { SuspendPainting(); }

void TMainForm::UnlockScreen() { ResumePainting(); }

void TMainForm::ForceFocusAwayEdit() {
  FFocusBefore = QApplication::focusWidget();
  // A cell editor that loses the focus hands its value to the model.
  FFocusSink->setFocus();
}

void TMainForm::RestoreFocus() {
  if (FFocusBefore) FFocusBefore->setFocus();
  FFocusBefore = nullptr;
}

void TMainForm::PostKeyProblem() {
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
  QApplication::beep();
  Q_EMIT Beeped();
}

void TMainForm::ConnectionGone(TSide side) { FQueryForm->ConnectionGone(side); }

// ---------------------------------------------------------------- TFrameSeam

void TMainForm::SetStatusText(TStatusPanel panel, const QString& text) { FStatusBar->SetPanelText(panel, text); }

QString TMainForm::StatusText(TStatusPanel panel) const { return FStatusBar->PanelText(panel); }

void TMainForm::SetSlideShowPanelVisible(bool visible) { FDemo->setVisible(visible); }

void TMainForm::SetPrjSplitterVisible(bool visible) {
  if (FMainSplitter->count() > 1) FMainSplitter->handle(1)->setVisible(visible);
}

bool TMainForm::IsPrjSplitterVisible() const { return FMainSplitter->count() > 1 && !FMainSplitter->handle(1)->isHidden(); }

void TMainForm::AlignPrjSplitterToBottom() {
  const int total = FMainSplitter->height();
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
    case fpToolBar: return !FMenus.ToolBar->isHidden();
    case fpStatusBar: return !FStatusBar->isHidden();
    case fpProjectPanel: return !FProjectPanel->isHidden();
    case fpMainArea: return !FClientArea->isHidden();
    case fpGroupingPanel: return false;
    case fpTestMenu: return FMenus.Test->menuAction()->isVisible();
    case fpDemoPanel: return !FDemo->isHidden();
  }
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
  if (centralWidget() && centralWidget()->layout()) centralWidget()->layout()->activate();
}

void TMainForm::ShowHiddenItems(bool show) {
  const int column = FProjectModel->ColumnOfField(FModules.DM().TablesMemData.FindField(QStringLiteral("Hidden"))
                                                      ? FModules.DM().TablesMemData.FieldByName(QStringLiteral("Hidden")).Index()
                                                      : -1);
  if (column >= 0) FProjectGrid->setColumnHidden(column, !show);
}

QList<int> TMainForm::ProjectGridSelectedRecIds() const {
  QList<int> ids;
  const TMemData& table = FModules.DM().TablesMemData;
  if (!table.Active()) return ids;
  for (const QModelIndex& index : FProjectGrid->selectionModel()->selectedRows())
    if (index.row() < table.RecordCount()) ids << int(table.Int64At(index.row(), 0));
  return ids;
}

void TMainForm::SetProjectGridHiddenFilter() {
  const TMemData& table = FModules.DM().TablesMemData;
  const TField* hidden = table.Active() ? table.FindField(QStringLiteral("Hidden")) : nullptr;
  const bool showAll = FModules.DM().HiddenItemsVisible;
  for (int row = 0; row < FProjectModel->rowCount(); ++row) {
    const bool hide = !showAll && hidden && row < table.RecordCount() && !table.IsNullAt(row, hidden->Index()) &&
                      table.ValueAt(row, hidden->Index()).toBool();
    FProjectGrid->setRowHidden(row, hide);
  }
}

void TMainForm::MakeProjectGridCurrentRowVisible() {
  if (FProjectGrid->currentIndex().isValid()) FProjectGrid->scrollTo(FProjectGrid->currentIndex());
}

bool TMainForm::ShowPreferencesDialog() { return TOptionsForm::Execute(this); }

void TMainForm::ShowAboutWindow() {
  QMessageBox::about(
      this, QStringLiteral("About Rowvane"),
      QStringLiteral("<h3>Rowvane %1</h3><p>Compares the rows of two databases and makes the target match the "
                     "source.</p><p>Built with Qt %2 (LGPL v3), SQLite %3 (public domain) and unixODBC (LGPL "
                     "v2.1).</p>")
          .arg(FModules.MainDM().Version(), QString::fromLatin1(qVersion()), QString::fromLatin1(sqlite3_libversion())));
}

void TMainForm::ShowInformationWindow(const QString& title, int width, int height, const QString& documentFile) {
  QDialog dialog(this);
  dialog.setWindowTitle(title);
  dialog.resize(width, height);
  auto* layout = new QVBoxLayout(&dialog);
  auto* view = new QTextBrowser(&dialog);
  view->setOpenExternalLinks(true);
  if (!documentFile.isEmpty()) view->setSource(QUrl::fromLocalFile(documentFile));
  layout->addWidget(view);
  auto* close = new QPushButton(QStringLiteral("&Close"), &dialog);
  connect(close, &QPushButton::clicked, &dialog, &QDialog::accept);
  layout->addWidget(close, 0, Qt::AlignRight);
  dialog.exec();
}

void TMainForm::CloseMainWindow() { close(); }

// ---------------------------------------------------------------- TScriptPage

TScriptEditor& TMainForm::Editor() { return *FScriptTab; }

void TMainForm::SetScriptText(const QString& text) { FScriptTab->SetText(text); }

void TMainForm::AppendScriptLines(const QStringList& lines) { FScriptTab->AppendLines(lines); }

void TMainForm::ActivatePage(TPage page) {
  FChangingByCommand = true;
  FTabs->setCurrentIndex(page == pgScript ? tbScript : tbMerge);
  FChangingByCommand = false;
}

TScriptPage::TPage TMainForm::ActivePage() const { return FTabs->currentIndex() == tbScript ? pgScript : pgMerge; }

QString TMainForm::TableNameCaption() const {
  auto* label = findChild<QLabel*>(QStringLiteral("TableNameLabel"));
  return label ? label->text() : QString();
}

void TMainForm::ProcessMessages() { QCoreApplication::processEvents(); }

void TMainForm::OpenSide(TSide side) {
  if (side == sdSource) FModules.Commands().OpenSource();
  else FModules.Commands().OpenTarget();
}

void TMainForm::MakeCurrentItem(int index) {
  if (TProjectViewController* controller = FModules.MainDM().Controller()) controller->SelectIndex(index);
}

void TMainForm::AfterScriptRun() {
  ShowDemoStep(8, DemoStepText(8), false);
  ShowDemoStep(13, DemoStepText(13), false);
}

QIcon TMainForm::ProgramIcon() {
  QIcon icon;
  for (int size : {16, 24, 32, 48, 64, 128, 256}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal u = size / 16.0;
    // Two tables, the source behind, the target in front, and the arrow between them.
    p.setPen(QPen(QColor(30, 60, 110), qMax<qreal>(1, u * 0.6)));
    p.setBrush(QColor(120, 170, 230));
    p.drawRoundedRect(QRectF(u * 1, u * 1, u * 8, u * 9), u, u);
    p.setBrush(QColor(250, 220, 90));
    p.drawRoundedRect(QRectF(u * 7, u * 6, u * 8, u * 9), u, u);
    p.setPen(QPen(QColor(30, 60, 110), qMax<qreal>(1, u * 0.5)));
    for (int row = 1; row < 3; ++row) {
      p.drawLine(QPointF(u * 1, u * (1 + row * 3)), QPointF(u * 9, u * (1 + row * 3)));
      p.drawLine(QPointF(u * 7, u * (6 + row * 3)), QPointF(u * 15, u * (6 + row * 3)));
    }
    p.setPen(QPen(QColor(200, 30, 30), qMax<qreal>(1, u * 1.2), Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(u * 4, u * 12.5), QPointF(u * 6, u * 12.5));
    p.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

int TMainForm::DemoStep() const { return FDemo->Step(); }
int TMainForm::DemoBrightness() const { return FDemo->Brightness(); }
QLabel* TMainForm::DemoLabel() const { return FDemo->Label(); }
QToolButton* TMainForm::IntroButton() const { return FDemo->IntroButton(); }
QToolButton* TMainForm::ContinueDemoButton() const { return FDemo->ContinueButton(); }
QWidget* TMainForm::DemoPanel() const { return FDemo; }
QComboBox* TMainForm::AliasEdit(TSide side) const { return FDatabaseTab->AliasEdit(side); }
QCheckBox* TMainForm::ConnectedBox(TSide side) const { return FDatabaseTab->ConnectedBox(side); }
