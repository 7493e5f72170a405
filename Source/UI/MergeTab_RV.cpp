/*
 * Builds the Merge tab: a strip of edits for the current item's settings, bound to fields of the
 * item table, the source and target side panels in a splitter, and a strip of five statistics
 * labels. Each side's grid handler runs its work through the run function given to the
 * constructor, and a change of focused row synchronises the other side through the data module.
 * Only the target grid edits cells and draws through TTargetCellColours, whose lookups are
 * invalidated when either model changes rows or the compare rules change. The attach, detach and
 * clear methods swap the table a grid shows, and SynchroniseFrom and SetLargeTextChoices raise the
 * view's UI event lock so the changes they cause start no further synchronisation.
 */
#include "Source/UI/MergeTab_RV.h"

#include "Source/Components/Grid_Prj.h"
#include "Source/Components/MemDataModel_Prj.h"
#include "Source/Components/TargetColours_Prj.h"
#include "Source/System/ExtraObjects/DM_Prj.h"
#include "Source/UI/CompareRulesMenu_RV.h"
#include "Source/UI/ItemEditors_RV.h"
#include "Source/UI/LegendBar_RV.h"
#include "Source/UI/SidePanel_RV.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Indexed by side, so the source panel's SQL editor binds to SourceQuerySQL and the target's to
// DestQuerySQL.
const char* const SqlField[2] = {"SourceQuerySQL", "DestQuerySQL"};

}  // namespace

TMergeTab::TMergeTab(TDM& dm, TMainViewSeam& view, TItemEditors& editors, TActionMirror& actions, TLegendBar& legend,
                     std::function<void(const std::function<void()>&)> run, QWidget* parent)
    : QWidget(parent), FDM(dm), FView(view), FEditors(editors), FActions(actions), FLegend(legend), FRun(std::move(run)) {
  setObjectName(QStringLiteral("MergeTab"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);

  // Compare rules from the grids' column headers and the item's settings; a change recolours the
  // grids.
  FRulesMenu = new TCompareRulesMenu(
      dm, FRun,
      [this] {
        // The rules menu exists before the side panels, so the target colours may not exist yet;
        // the grids are repainted and the view's state refreshed so actions follow the new rules.
        if (FTargetColours) FTargetColours->Invalidate();
        for (QTableView* grid : FGrid)
          if (grid) grid->viewport()->update();
        FView.RefreshState();
      },
      this);
  auto* strip = new QGridLayout;
  // Puts the caption in row 0 and the edit in row 1 of the given column, makes the label the
  // edit's buddy, binds the edit to the named field of the item table and returns the label so the
  // caller can rename it.
  const auto stripEdit = [&](int column, const QString& caption, const char* field, const char* name) {
    auto* label = new QLabel(caption, this);
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QLatin1String(name));
    label->setBuddy(edit);
    strip->addWidget(label, 0, column);
    strip->addWidget(edit, 1, column);
    FEditors.Bind(dm.TablesMemData, QLatin1String(field), edit);
    return label;
  };
  stripEdit(0, QStringLiteral("Primary Key Name(s)"), "PrimaryKeySpec", "PrimaryKeyEdit");
  QLabel* tableLabel = stripEdit(1, QStringLiteral("Destination Table Name"), "DestTableName", "DestTableNameEdit");
  tableLabel->setObjectName(QStringLiteral("TableNameLabel"));
  stripEdit(2, QStringLiteral("Auto Increment Key Field (optional)"), "IndentityFieldName", "IdentityFieldEdit");
  auto* bigLabel = new QLabel(QStringLiteral("Big Field (optional)"), this);
  FBigField = new QComboBox(this);
  FBigField->setObjectName(QStringLiteral("BigFieldEdit"));
  // Editable, so a name not in the list can be typed; SetLargeTextChoices refills the list from
  // the current field names.
  FBigField->setEditable(true);
  FBigField->setMinimumWidth(140);
  bigLabel->setBuddy(FBigField);
  strip->addWidget(bigLabel, 0, 3);
  strip->addWidget(FBigField, 1, 3);
  FEditors.Bind(dm.TablesMemData, QStringLiteral("BigFieldName"), FBigField);
  auto* name = new QLabel(this);
  name->setObjectName(QStringLiteral("ItemNameLabel"));
  QFont nameFont = name->font();
  nameFont.setPointSize(nameFont.pointSize() + 8);
  nameFont.setBold(true);
  nameFont.setItalic(true);
  name->setFont(nameFont);
  name->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* rules = new QPushButton(QStringLiteral("Compare Rules..."), this);
  rules->setObjectName(QStringLiteral("CompareRulesButton"));
  rules->setToolTip(QStringLiteral("What does not count as a difference in this item's columns"));
  connect(rules, &QPushButton::clicked, this, [this] { FRulesMenu->EditItemRules(window()); });
  strip->addWidget(rules, 1, 4);
  // The item name spans both rows of column 5, and that column takes all spare width.
  strip->addWidget(name, 0, 5, 2, 1);
  strip->setColumnStretch(5, 1);
  for (int c = 0; c < 4; ++c) strip->setColumnMinimumWidth(c, 150);
  layout->addLayout(strip);
  // The item's name follows the current row of the item table.
  auto* nameEdit = new QLineEdit(this);
  // The hidden edit only carries the bound Name field: the binding writes into it as the item
  // table's row changes, and textChanged copies the text into the large label.
  nameEdit->hide();
  connect(nameEdit, &QLineEdit::textChanged, name, &QLabel::setText);
  FEditors.Bind(dm.TablesMemData, QStringLiteral("Name"), nameEdit);

  auto* sides = new QSplitter(Qt::Horizontal, this);
  sides->setObjectName(QStringLiteral("SideSplitter"));
  sides->addWidget(CreateSidePanel(sdSource));
  sides->addWidget(CreateSidePanel(sdTarget));
  sides->setSizes({385, 600});
  layout->addWidget(sides, 1);

  // The statistics strip: five bold labels starting at 8, 112, 232, 352 and 552 pixels; a label
  // whose text is longer than its place pushes the next ones along rather than under it.
  auto* statPanel = new QWidget(this);
  statPanel->setObjectName(QStringLiteral("StatPanel"));
  statPanel->setFixedHeight(30);
  auto* stats = new QHBoxLayout(statPanel);
  stats->setContentsMargins(8, 0, 0, 0);
  stats->setSpacing(0);
  static const char* const StatNames[5] = {"InsertStatLabel", "UpdateStatLabel", "DelStatLabel", "DiffStatLabel",
                                           "LocalStatLabel"};
  // The sixth entry marks the end of the last label; each minimum width is the gap to the next
  // start, for example 112 - 8 = 104 for the first label, and with zero spacing a label that grows
  // pushes the later ones right.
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
  // The stretch keeps the labels packed to the left instead of spreading them across the panel.
  stats->addStretch(1);
  layout->addWidget(statPanel);
}

TMergeTab::~TMergeTab() = default;

QWidget* TMergeTab::CreateSidePanel(TSide side) {
  // The panel's widgets are cached in arrays indexed by side, so the later methods reach a side's
  // grid, model or labels directly.
  auto* panel = new TSidePanel(side, FActions, this);
  FTitleLabels[side] = panel->Title();
  FCountLabels[side] = panel->CountLabel();
  FGrid[side] = panel->Grid();
  FGridModel[side] = panel->Model();
  FSqlEdit[side] = panel->SqlEdit();
  FEditors.Bind(FDM.TablesMemData, QLatin1String(SqlField[side]), FSqlEdit[side]);
  // The table's cursor follows the grid's current row (the handler keeps them in step), and the
  // other side's grid follows the focused row.
  TGridHandler* grid = panel->Handler();
  FHandler[side] = grid;
  grid->Guard = [this](const std::function<void()>& body) { FRun(body); };
  // The table's cursor follows the grid only while no synchronisation holds the UI event lock and
  // the data module is not busy.
  grid->CursorMayFollow = [this] { return !FView.UIEventLock() && !FDM.Busy(); };
  grid->LegendColour = [this](const QString& label) { return FLegend.LabelColour(label); };
  grid->OnFocusedRowChanged = [this, side](int) { SynchroniseFrom(side); };
  FRulesMenu->Attach(*grid);
  grid->ShowGroupByBox(true);
  grid->SetFiltering(true);
  // The source grid is read-only and allows multi-selection, which SelectedSourceRecIds reads.
  if (side == sdSource) {
    grid->SetNavigateOut(true);
    grid->SetMultiSelect(true);
    grid->SetReadOnly(true);
  } else {
    grid->ShowNewItemRow(true);
    grid->SetAppendMode();
    // The colours object must exist before the custom draw runs, since the draw callback
    // dereferences it without a check.
    FTargetColours = std::make_unique<TTargetCellColours>(FDM, *grid);
    grid->SetCustomDraw([this](TGridCell& cell) { FTargetColours->Draw(cell); });
    grid->OnCellEdited = [this](TField& field) { TargetCellEdited(field); };
  }
  // What the colours looked up is stale once rows or tables change.
  TMemDataModel* model = FGridModel[side];
  const auto invalidate = [this] {
    if (FTargetColours) FTargetColours->Invalidate();
  };
  // Connected for both sides' models, so a change in either grid's table drops the target's cached
  // colour lookups.
  connect(model, &QAbstractItemModel::modelReset, this, invalidate);
  connect(model, &QAbstractItemModel::dataChanged, this, invalidate);
  connect(model, &QAbstractItemModel::rowsInserted, this, invalidate);
  connect(model, &QAbstractItemModel::rowsRemoved, this, invalidate);
  return panel;
}

// Unbinds both grids from their tables but leaves their columns and the remembered detached tables
// as they are.
void TMergeTab::Unbind() {
  for (TSide side : {sdSource, sdTarget}) FHandler[side]->SetDataSource(nullptr);
}

void TMergeTab::SetStatLabels(const QStringList& texts) {
  // Labels beyond the texts given are cleared and extra texts are ignored: three texts fill the
  // first three labels and empty the last two.
  for (int i = 0; i < 5; ++i) FStatLabels[i]->setText(i < texts.size() ? texts[i] : QString());
}

void TMergeTab::DetachGrid(TSide side) {
  // Remembers the table before unbinding; AttachGrid and ClearGrid both forget it.
  FDetached[side] = FHandler[side]->GetDataSet();
  FHandler[side]->SetDataSource(nullptr);
}

void TMergeTab::AttachGrid(TSide side, TMemData* table) {
  TGridHandler& grid = *FHandler[side];
  FDetached[side] = nullptr;
  // The source is unbound before the columns are cleared, then columns are built for the new
  // table, RecId is hidden and widths are fitted; a null table leaves the grid with no source and
  // no columns.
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

void TMergeTab::ClearGrid(TSide side) {
  FDetached[side] = nullptr;
  FHandler[side]->SetDataSource(nullptr);
  FHandler[side]->ClearColumns();
}

std::vector<int> TMergeTab::TargetGridRowOrder() const {
  std::vector<int> rows;
  // Answers an empty list when the target grid shows no table.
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

TGridShown TMergeTab::TargetGridShown() const { return FHandler[sdTarget]->Shown(); }

void TMergeTab::SetLargeTextColumn(TSide side, const QString& fieldName, bool found) {
  // The big field's text is shown under every row of the side's grid.
  FHandler[side]->SetPreviewColumn(found ? fieldName : QString());
  FHandler[side]->SetPreviewVisible(found && !fieldName.isEmpty());
}

void TMergeTab::SynchroniseFrom(TSide side) {
  // A call made while the lock is held, such as the other grid's row moving during a
  // synchronisation, is dropped, so the two grids do not chase each other; nothing is synchronised
  // while the module loads.
  if (FView.UIEventLock() || FDM.Loading()) return;
  FView.SetUIEventLock(true);
  // Releases the lock on scope exit, including when the run function leaves by an exception.
  struct TUnlock {
    TMainViewSeam& View;
    ~TUnlock() { View.SetUIEventLock(false); }
  } unlock{FView};
  // A move in the source grid moves the target to match, and a move in the target moves the
  // source.
  FRun([&] {
    if (side == sdSource) FDM.SyncTargetToSource();
    else FDM.SyncSourceToTarget();
  });
}

void TMergeTab::TargetCellEdited(TField& field) {
  // Edits made during a bulk change or a load, and edits of the status field (tagged StatusTag),
  // are not passed on to the data module.
  if (FView.BulkChangeInProgress() || FDM.Loading() || field.Tag == TField::StatusTag) return;
  FDM.TargetCellEdited(field);
}

void TMergeTab::SetLargeTextChoices(const QStringList& fieldNames) {
  // The previous lock state is restored rather than cleared, so a caller that already holds the
  // lock keeps it; the typed text is put back after the list is refilled.
  const bool lock = FView.UIEventLock();
  FView.SetUIEventLock(true);
  const QString current = FBigField->currentText();
  FBigField->clear();
  FBigField->addItems(fieldNames);
  FBigField->setCurrentText(current);
  FView.SetUIEventLock(lock);
}

// Reads the RecId values of the selected source rows as one string from the grid handler.
QString TMergeTab::SelectedSourceRecIds() const { return FHandler[sdSource]->SelectedValues(QStringLiteral("RecId")); }

QString TMergeTab::TargetColumnCaption(const QString& fieldName) const {
  if (TMemData* table = FGridModel[sdTarget]->DataSet()) {
    // A status field of that name wins over a plain field; when the target has no table or neither
    // field exists, the field name itself is the caption.
    if (const TField* field = table->FindStatusField(fieldName)) return field->DisplayName();
    if (const TField* field = table->FindField(fieldName)) return field->DisplayName();
  }
  return fieldName;
}
