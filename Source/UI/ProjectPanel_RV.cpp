/*
 * Shows the merge setup item table in a read-only, multi-select, filterable grid. The cursor syncs
 * both ways. A row the user chooses commits pending edits, moves the table's one-based record
 * number and refreshes the window. A row the table moves to becomes the grid's current row. A
 * model reset rearranges the columns and reapplies the hidden-item filter. Inserted or changed
 * rows reapply the filter too. The panel starts hidden.
 */
#include "Source/UI/ProjectPanel_RV.h"

#include "Source/Components/Grid_Prj.h"
#include "Source/Components/MemDataModel_Prj.h"
#include "Source/System/ExtraObjects/DM_Prj.h"
#include "Source/System/ExtraObjects/MainView_RV.h"
#include "Source/UI/SidePanel_RV.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

TProjectPanel::TProjectPanel(TDM& dm, TMainViewSeam& view, std::function<void(const std::function<void()>&)> run,
                             std::function<bool()> quiet, std::function<void()> refresh, QWidget* parent)
    : QWidget(parent), FDM(dm), FView(view), FRun(std::move(run)), FQuiet(std::move(quiet)), FRefresh(std::move(refresh)) {
  setObjectName(QStringLiteral("ProjectPanel"));
  setMinimumHeight(30);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(TSidePanel::NewTitleLabel(QStringLiteral("Project  (Merge Setup Items)"), this));
  FHandler = new TGridHandler(this, QStringLiteral("ProjectGrid"));
  // Grid work goes through run, so what it raises is reported the same way as the window's own
  // handling.
  FHandler->Guard = [this](const std::function<void()>& body) { FRun(body); };
  // The item table's cursor is moved by the window itself (pending edits are stored first).
  FHandler->CursorMayFollow = [] { return false; };
  FHandler->SetMultiSelect(true);
  FHandler->SetReadOnly(true);
  FHandler->SetFiltering(true);
  FHandler->SetDataSource(&FDM.TablesMemData);
  // Suggested items ("Possible", kind 7) lavender, the others white; no banding.
  FHandler->SetCustomDraw([this](TGridCell& cell) {
    const TMemData& table = FDM.TablesMemData;
    // The cell keeps its default colour during the view's UI event lock, for negative table rows,
    // and when the table is inactive or empty.
    if (FView.UIEventLock() || cell.TableRow < 0 || !table.Active() || table.IsEmpty()) return;
    const TField* kind = table.FindField(QStringLiteral("Kind"));
    // A missing Kind field, a row past the last record or a null kind also leaves the default
    // colour.
    if (!kind || cell.TableRow >= table.RecordCount() || table.IsNullAt(cell.TableRow, kind->Index())) return;
    cell.Colour = table.Int64At(cell.TableRow, kind->Index()) == 7 ? QColor(225, 210, 255) : QColor(Qt::white);
  });
  FGrid = FHandler->View();
  FModel = FHandler->Model();
  // Grid rows are zero-based and record numbers one-based: grid row 2 means record number 3. The
  // early return when the table is already there keeps a programmatic move from committing and
  // refreshing a second time.
  connect(FGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
    if (!current.isValid() || FQuiet()) return;
    FRun([&] {
      TMemData& table = FDM.TablesMemData;
      if (!table.Active() || table.RecNo() == current.row() + 1) return;
      // Edits are committed before the cursor moves, so they are stored on the item they were made
      // on.
      FDM.CommitPendingEdits(false);
      table.SetRecNo(current.row() + 1);
      FRefresh();
    });
  });
  // The grid follows the table's cursor but keeps the current column, or column 0 when no cell is
  // current. Already being on the row stops it, which breaks the loop with the handler above.
  connect(FModel, &TMemDataModel::CurrentRowChanged, this, [this](int row) {
    if (row < 0 || row >= FModel->rowCount() || FGrid->currentIndex().row() == row) return;
    FGrid->selectionModel()->setCurrentIndex(FModel->index(row, qMax(0, FGrid->currentIndex().column())),
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  });
  const auto applyHiddenFilter = [this] { ApplyHiddenFilter(); };
  // Both slots run on reset in connection order: columns are arranged first, then rows are
  // filtered.
  connect(FModel, &QAbstractItemModel::modelReset, this, [this] { Arrange(); });
  connect(FModel, &QAbstractItemModel::modelReset, this, applyHiddenFilter);
  connect(FModel, &QAbstractItemModel::rowsInserted, this, applyHiddenFilter);
  connect(FModel, &QAbstractItemModel::dataChanged, this, applyHiddenFilter);
  layout->addWidget(FHandler->Widget(), 1);
  hide();
}

// The grid stops referring to the item table; call it before the table is destroyed.
void TProjectPanel::Unbind() { FHandler->SetDataSource(nullptr); }

// Every column is hidden first. Then each listed field found in the table is shown and moved to
// the next visual position, so a missing field leaves no gap. For example, without HasLookups,
// SourceTableName takes position 5.
void TProjectPanel::Arrange() {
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
  const TMemData& table = FDM.TablesMemData;
  QHeaderView* header = FGrid->horizontalHeader();
  for (int c = 0; c < FModel->columnCount(); ++c) FGrid->setColumnHidden(c, true);
  int visual = 0;
  for (const char* name : Columns) {
    const TField* field = table.FindField(QLatin1String(name));
    const int column = field ? FModel->ColumnOfField(field->Index()) : -1;
    if (column < 0) continue;
    FGrid->setColumnHidden(column, QLatin1String(name) == QLatin1String("Hidden") && !FDM.HiddenItemsVisible);
    header->moveSection(header->visualIndex(column), visual++);
  }
  // Fitted widths are capped at 260. The Hidden column is then set to 150 even while it is hidden,
  // so it has that width when shown.
  FGrid->resizeColumnsToContents();
  for (int c = 0; c < FModel->columnCount(); ++c)
    if (FGrid->columnWidth(c) > 260) FGrid->setColumnWidth(c, 260);
  if (const TField* hidden = table.FindField(QStringLiteral("Hidden"))) {
    const int column = FModel->ColumnOfField(hidden->Index());
    if (column >= 0) FGrid->setColumnWidth(column, 150);
  }
}

// Only the column changes here; rows are shown or hidden by ApplyHiddenFilter. A column below 0
// leaves the grid as it is.
void TProjectPanel::ShowHiddenItems(bool show) {
  const TField* hidden = FDM.TablesMemData.FindField(QStringLiteral("Hidden"));
  const int column = FModel->ColumnOfField(hidden ? hidden->Index() : -1);
  if (column >= 0) FGrid->setColumnHidden(column, !show);
}

// The RecId is read from the table's first field at the selected row's position. This assumes grid
// rows match table rows. An inactive table gives an empty list.
QList<int> TProjectPanel::SelectedRecIds() const {
  QList<int> ids;
  const TMemData& table = FDM.TablesMemData;
  if (!table.Active()) return ids;
  for (const QModelIndex& index : FGrid->selectionModel()->selectedRows())
    if (index.row() < table.RecordCount()) ids << int(table.Int64At(index.row(), 0));
  return ids;
}

// A row is hidden only when hidden items are not shown, the field exists, the row is within the
// table and its value is non-null and true. A null counts as not hidden, and showing all reveals
// every row again.
void TProjectPanel::ApplyHiddenFilter() {
  const TMemData& table = FDM.TablesMemData;
  const TField* hidden = table.Active() ? table.FindField(QStringLiteral("Hidden")) : nullptr;
  const bool showAll = FDM.HiddenItemsVisible;
  for (int row = 0; row < FModel->rowCount(); ++row) {
    const bool hide = !showAll && hidden && row < table.RecordCount() && !table.IsNullAt(row, hidden->Index()) &&
                      table.ValueAt(row, hidden->Index()).toBool();
    FGrid->setRowHidden(row, hide);
  }
}

// Without a current cell nothing scrolls.
void TProjectPanel::MakeCurrentRowVisible() {
  if (FGrid->currentIndex().isValid()) FGrid->scrollTo(FGrid->currentIndex());
}
