/*
 * TGridHandler assembles a grid over a TMemDataModel it owns. Its frame stacks the group box, the
 * table view with its own header and delegate, and a filter bar. The sort field, group field and
 * filter conditions are kept by field name. Changes to them call the model's RemapRows, whose row
 * mapper, BuildRowMap, turns the names into field indexes and builds a TGridRowMap; after a model
 * reset, AfterReset restores spans, column visibility and the current row. The grid's current row
 * and the table cursor follow each other, with FFollowing stopping the echo. Cell edits reach the
 * table through SetValue, and actions that change the table or the row order run inside Run and
 * its optional Guard.
 */
#include "Source/Components/Grid_Prj.h"

#include "Library/quenbyExceptions.h"
#include "Source/Components/GridRowMap_Prj.h"
#include "Source/Components/GridWidgets_Prj.h"
#include "Source/Data/Errors_RV.h"
#include "Source/Utils/TableXml_RV.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <unordered_set>

// ---- TGridHandler

TGridHandler::TGridHandler(QWidget* owner, const QString& name) : QObject(owner) {
  setObjectName(name);
  // The frame is parented to the owner until Attach moves it into a layout; the group box, view
  // and filter bar are its children.
  FWidget = new QWidget(owner);
  FWidget->setObjectName(name.isEmpty() ? QString() : name + QStringLiteral("Frame"));
  auto* layout = new QVBoxLayout(FWidget);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The group box starts hidden; headers can only be dragged into it after ShowGroupByBox shows
  // it.
  FGroupBox = new TGridGroupBox(*this, FWidget);
  FGroupBox->hide();
  layout->addWidget(FGroupBox);

  FView = new TGridTableView(*this, FWidget);
  FView->setObjectName(name);
  FHeader = new TGridHeader(*this, FView);
  FView->setHorizontalHeader(FHeader);
  FView->setSelectionBehavior(QAbstractItemView::SelectRows);
  FView->setSelectionMode(QAbstractItemView::SingleSelection);
  FView->setAlternatingRowColors(false);
  FView->setShowGrid(false);
  FView->setWordWrap(false);
  FView->setTextElideMode(Qt::ElideRight);
  FView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  FView->verticalHeader()->setFixedWidth(14);  // the row indicator column
  FView->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
  // Editing stays off until SetReadOnly(false) or SetAppendMode turns the triggers on.
  FView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FView->setMinimumHeight(100);
  FDelegate = new TGridDelegate(*this, FView);
  FView->setItemDelegate(FDelegate);
  // The model starts without a table and is a child of the handler, so it lives as long as the
  // handler.
  FModel = new TMemDataModel(nullptr, this);
  FModel->CheckBoxes = true;
  // An invalid colour gives no background role, leaving the view's default.
  FModel->OnBackground = [this](int displayRow, int column) -> QVariant {
    const QColor c = CellColour(displayRow, column);
    return c.isValid() ? QVariant(c) : QVariant();
  };
  // Edits in the view go through SetValue, which decides whether the table takes them.
  FModel->OnSetValue = [this](int tableRow, int field, const QVariant& value) { return SetValue(tableRow, field, value); };
  FView->setModel(FModel);
  ApplyRowHeight();
  layout->addWidget(FView, 1);

  FFilterBar = new QWidget(FWidget);
  FFilterBar->setObjectName(QStringLiteral("FilterBar"));
  auto* bar = new QHBoxLayout(FFilterBar);
  bar->setContentsMargins(4, 2, 4, 2);
  auto* clear = new QToolButton(FFilterBar);
  clear->setObjectName(QStringLiteral("ClearFilterButton"));
  clear->setText(QStringLiteral("\u2715"));
  clear->setToolTip(QStringLiteral("Clear the filter"));
  clear->setAutoRaise(true);
  // Clearing runs under Guard like the other actions that change the rows.
  connect(clear, &QToolButton::clicked, this, [this] { Run([this] { ClearFilter(); }); });
  FFilterLabel = new QLabel(FFilterBar);
  FFilterLabel->setObjectName(QStringLiteral("FilterText"));
  bar->addWidget(clear);
  bar->addWidget(FFilterLabel, 1);
  FFilterBar->hide();
  layout->addWidget(FFilterBar);

  // The model asks BuildRowMap on each remap, which reads the current sort, group and conditions.
  FModel->SetRowMapper([this] { return BuildRowMap(); });
  connect(FModel, &QAbstractItemModel::modelReset, this, [this] { AfterReset(); });
  // Moves of the table's cursor move the grid's current row; the next connection carries grid
  // moves back to the table.
  connect(FModel, &TMemDataModel::CurrentRowChanged, this, [this](int row) { TableCursorMoved(row); });
  connect(FView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) { GridCurrentChanged(current.isValid() ? current.row() : -1); });
  connect(FView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this](const QItemSelection& s, const QItemSelection& d) { SelectionChanged(s, d); });
  connect(FHeader, &QHeaderView::sectionClicked, this, [this](int logical) {
    if (OnColumnHeaderClick) OnColumnHeaderClick(logical);
    // A click on the sorted column while it is ascending makes it descending; any other click
    // sorts ascending, so three clicks on one column give ascending, descending, ascending.
    const Qt::SortOrder order =
        FSortField.compare(ColumnAt(logical), Qt::CaseInsensitive) == 0 && FSortOrder == Qt::AscendingOrder ? Qt::DescendingOrder
                                                                                                            : Qt::AscendingOrder;
    Run([&] { SortByColumn(logical, order); });
  });
  connect(FHeader, &QHeaderView::sectionMoved, this, [this] {
    ApplySpans();
    if (OnColumnMoved) OnColumnMoved();
  });
}

TGridHandler::~TGridHandler() {
  // The owner may be half gone: the model (a child of the handler) goes without a word.
  FModel->blockSignals(true);
  FModel->DropCallbacks();
}

QTableView* TGridHandler::View() const { return FView; }

void TGridHandler::Run(const std::function<void()>& body) {
  // Without a Guard the body runs directly; a Guard runs the action only by calling body itself.
  if (Guard) Guard(body);
  else body();
}

// ---- Binding and columns

void TGridHandler::Attach(QWidget* parent, TMemData* table, const QString& keyFieldNames) {
  if (parent) {
    FWidget->setParent(parent);
    // A parent without a layout gets a zero-margin vertical one, so the frame fills it.
    if (!parent->layout()) {
      auto* layout = new QVBoxLayout(parent);
      layout->setContentsMargins(0, 0, 0, 0);
    }
    parent->layout()->addWidget(FWidget);
    FWidget->show();
  }
  // The key field names are stored before binding; SetDataSource does nothing for the table
  // already bound.
  FKeyFields = keyFieldNames;
  SetDataSource(table);
}

void TGridHandler::SetDataSource(TMemData* table) {
  // A new table clears the remembered selection, whose row numbers referred to the old table.
  if (table == FModel->DataSet()) return;
  FSelectionOrder.clear();
  FSelected.clear();
  FModel->SetDataSet(table);
}

int TGridHandler::AddColumn(const QString& fieldName) {
  QStringList names = FModel->ColumnNames();
  if (!FModel->DataSet() && names.isEmpty()) names = QStringList();
  names << fieldName;
  if (const TMemData* table = FModel->DataSet())
    if (const TField* field = table->FindField(fieldName); field && !field->Visible) FHiddenColumns << fieldName;
  FModel->UseColumns(names);
  ApplyColumnVisibility();
  return int(names.size()) - 1;
}

void TGridHandler::AddColumnsForDataSet(const TMemData& table, int skipTag) {
  QStringList names = FModel->ColumnNames();
  for (int f = 0; f < table.FieldCount(); ++f) {
    const TField& field = table.Fields(f);
    // skipTag 0 skips invisible fields; any other value skips fields with that tag and keeps
    // invisible ones as hidden columns.
    if (skipTag == 0 ? !field.Visible : field.Tag == skipTag) continue;
    names << field.FieldName;
    if (!field.Visible) FHiddenColumns << field.FieldName;
  }
  FModel->UseColumns(names);
  ApplyColumnVisibility();
}

void TGridHandler::ClearColumns() {
  // Sorting, grouping and filtering belong to the columns and go with them.
  FHiddenColumns.clear();
  FSortField.clear();
  FGroupField.clear();
  FConditions.clear();
  FHeader->setSortIndicatorShown(false);
  FModel->UseColumns({});
  UpdateFilterBar();
  UpdateGroupBox();
}

int TGridHandler::FindColumn(const QString& fieldName, bool mayFail) const {
  const QStringList names = FModel->ColumnNames();
  // The first name equal without regard to case wins.
  for (int c = 0; c < names.size(); ++c)
    if (names[c].compare(fieldName, Qt::CaseInsensitive) == 0) return c;
  if (mayFail) return -1;
  // With mayFail false, a missing column throws, naming the field, this file and the line.
  throw EAssertionFailed(QStringLiteral("There is no column with fieldname \"%1\" (%2, line %3)")
                             .arg(fieldName, AssertionUnitName(__FILE__))
                             .arg(__LINE__));
}

int TGridHandler::ColumnCount() const { return FModel->columnCount(); }

QString TGridHandler::ColumnAt(int index) const { return FModel->ColumnNames().value(index); }

QString TGridHandler::ColumnObjectName(const QString& fieldName) {
  QString name = fieldName;
  // Spaces are dropped: "Order Date" gives "ColumnOrderDate".
  name.remove(QLatin1Char(' '));
  return QStringLiteral("Column") + name;
}

TField* TGridHandler::FocusedField() const {
  // With no current cell the column is -1, which gives nullptr.
  const int field = FieldIndexOfColumn(FView->currentIndex().column());
  return field >= 0 ? &GetDataSet()->Fields(field) : nullptr;
}

int TGridHandler::FieldIndexOfColumn(int column) const { return GetDataSet() ? FModel->FieldOfColumn(column) : -1; }

void TGridHandler::SetColumnVisible(const QString& fieldName, bool visible) {
  // Every entry for this name, in any case, is removed first, so at most one remains after a hide.
  FHiddenColumns.removeIf([&](const QString& n) { return n.compare(fieldName, Qt::CaseInsensitive) == 0; });
  if (!visible) FHiddenColumns << fieldName;
  ApplyColumnVisibility();
}

bool TGridHandler::ColumnVisible(const QString& fieldName) const {
  const int c = FindColumn(fieldName, true);
  return c >= 0 && !FView->isColumnHidden(c);
}

void TGridHandler::ApplyColumnVisibility() {
  const QStringList names = FModel->ColumnNames();
  for (int c = 0; c < names.size(); ++c) {
    // The grouped column is always hidden, since its value shows in the group captions.
    bool hidden = names[c].compare(FGroupField, Qt::CaseInsensitive) == 0 && !FGroupField.isEmpty();
    for (const QString& h : FHiddenColumns) hidden = hidden || h.compare(names[c], Qt::CaseInsensitive) == 0;
    FView->setColumnHidden(c, hidden);
  }
  // Group captions go in the first column shown.
  int first = 0;
  // Visual order decides which column is shown first; logical column 0 is used when all are
  // hidden.
  for (int v = 0; v < FHeader->count(); ++v) {
    const int logical = FHeader->logicalIndex(v);
    if (!FView->isColumnHidden(logical)) {
      first = logical;
      break;
    }
  }
  FModel->GroupTextColumn = first;
  ApplySpans();
}

void TGridHandler::RefreshColumns() { FModel->DataSetChanged(); }

// ---- Rows

void TGridHandler::ShowGroupByBox(bool shown) { FGroupBox->setVisible(shown); }

bool TGridHandler::GroupByBoxShown() const { return !FGroupBox->isHidden(); }

QWidget* TGridHandler::GroupByBox() const { return FGroupBox; }

void TGridHandler::ShowNewItemRow(bool shown) { FModel->SetNewItemRow(shown); }

void TGridHandler::SetSorted(const QString& fieldName, bool ascending) {
  // Callers must pass ascending, and the assertion checks it; descending comes from a header
  // click.
  QB_ASSERT(ascending);
  SortByColumn(FindColumn(fieldName), Qt::AscendingOrder);
}

void TGridHandler::SortByColumn(int column, Qt::SortOrder order) {
  // A column out of range gives an empty name, which clears the sort and hides the indicator.
  FSortField = ColumnAt(column);
  FSortOrder = order;
  FHeader->setSortIndicatorShown(!FSortField.isEmpty());
  FHeader->setSortIndicator(column, order);
  FModel->RemapRows();
}

QString TGridHandler::SortedField() const { return FSortField; }

void TGridHandler::GroupBy(const QString& fieldName) {
  // An unknown name throws here, before any state changes; an empty name ends the grouping.
  if (!fieldName.isEmpty()) FindColumn(fieldName);
  FGroupField = fieldName;
  // Hides the newly grouped column, shows the one grouped before, and moves the caption column
  // before the rows are remapped.
  ApplyColumnVisibility();
  FModel->RemapRows();
  UpdateGroupBox();
  if (OnGroupingChanged) OnGroupingChanged();
}

void TGridHandler::UpdateGroupBox() { FGroupBox->Update(); }

// ---- Filtering

void TGridHandler::SetFiltering(bool on) {
  FFiltering = on;
  // Turning filtering off also drops every condition; the header repaints to add or remove its
  // triangles.
  if (!on) ClearFilter();
  FHeader->viewport()->update();
}

void TGridHandler::AddFilterCondition(int column, const QVariant& value, const QString& displayText) {
  // Conditions are stored by field name, so they survive column moves; the display text is kept
  // for the filter bar.
  FConditions.push_back({ColumnAt(column), value, displayText});
  FModel->RemapRows();
  UpdateFilterBar();
}

void TGridHandler::ClearFilter() {
  // With no conditions there is nothing to remap.
  if (FConditions.empty()) return;
  FConditions.clear();
  FModel->RemapRows();
  UpdateFilterBar();
}

bool TGridHandler::ColumnFiltered(int column) const {
  // Field names are resolved each time, so a condition whose column is gone marks no column.
  for (const TCondition& c : FConditions)
    if (FindColumn(c.FieldName, true) == column) return true;
  return false;
}

QString TGridHandler::FilterText() const {
  // Conditions on one column are joined by OR, the columns by AND.
  QStringList fields, parts;
  for (const TCondition& c : FConditions)
    if (!fields.contains(c.FieldName, Qt::CaseInsensitive)) fields << c.FieldName;
  for (const QString& f : fields) {
    const TMemData* table = GetDataSet();
    const TField* field = table ? table->FindField(f) : nullptr;
    const QString caption = field ? field->DisplayName() : f;
    QStringList alternatives;
    for (const TCondition& c : FConditions)
      if (c.FieldName.compare(f, Qt::CaseInsensitive) == 0)
        alternatives << QStringLiteral("%1 = '%2'").arg(caption, c.Value.isValid() ? c.Text : QStringLiteral("(Blanks)"));
    // Example: captions City and Kind with conditions City=Bergen, City=Tromsø and Kind NULL give
    // "(City = 'Bergen' OR City = 'Tromsø') AND Kind = '(Blanks)'".
    parts << (alternatives.size() > 1 ? QStringLiteral("(%1)").arg(alternatives.join(QStringLiteral(" OR ")))
                                      : alternatives.first());
  }
  return parts.join(QStringLiteral(" AND "));
}

void TGridHandler::UpdateFilterBar() {
  FFilterLabel->setText(FilterText());
  FFilterBar->setVisible(!FConditions.empty());
  FHeader->viewport()->update();
}

QMenu* TGridHandler::CreateFilterMenu(int column, QWidget* parent) {
  auto* menu = new QMenu(parent);
  menu->setObjectName(QStringLiteral("FilterMenu"));
  const TMemData* table = GetDataSet();
  const int field = FieldIndexOfColumn(column);
  const QString fieldName = ColumnAt(column);
  QAction* all = menu->addAction(QStringLiteral("(All)"));
  // (All) drops this column's conditions only and keeps the others.
  connect(all, &QAction::triggered, this, [this, fieldName] {
    Run([&] {
      std::erase_if(FConditions, [&](const TCondition& c) { return c.FieldName.compare(fieldName, Qt::CaseInsensitive) == 0; });
      FModel->RemapRows();
      UpdateFilterBar();
    });
  });
  // Without an active table or a field for the column, the menu offers only (All).
  if (!table || field < 0 || !table->Active()) return menu;
  // The distinct values, one row each, in sorted order (at most 1000 of them).
  constexpr int Limit = 1000;
  std::vector<int> firstRows;
  std::unordered_set<QString> seen;
  bool blanks = false;
  // The scan stops once 1000 distinct values are found, so later values are not offered; NULL
  // cells only set the (Blanks) flag.
  for (int r = 0; r < table->RecordCount() && int(firstRows.size()) < Limit; ++r) {
    if (table->IsNullAt(r, field)) {
      blanks = true;
      continue;
    }
    // Values are distinct by display text, and the first row with each text stands for it.
    if (seen.insert(table->DisplayTextAt(r, field)).second) firstRows.push_back(r);
  }
  TGridSortKeys keys(*table, field);
  // Sorting the representative rows by the field's keys lists the values as the grid sorts them; a
  // field without keys keeps first-seen order.
  if (keys.Sortable()) std::stable_sort(firstRows.begin(), firstRows.end(), [&](int a, int b) { return keys.Compare(a, b) < 0; });
  // Choosing a value replaces the column's conditions with that single value; AddFilterCondition
  // called directly can still add alternatives.
  const auto choose = [this, fieldName, column](const QVariant& value, const QString& text) {
    Run([&] {
      std::erase_if(FConditions, [&](const TCondition& c) { return c.FieldName.compare(fieldName, Qt::CaseInsensitive) == 0; });
      AddFilterCondition(column, value, text);
    });
  };
  if (blanks) {
    QAction* a = menu->addAction(QStringLiteral("(Blanks)"));
    connect(a, &QAction::triggered, this, [choose] { choose(QVariant(), QString()); });
  }
  for (int r : firstRows) {
    const QString text = table->DisplayTextAt(r, field);
    const QVariant value = table->ValueAt(r, field);
    QAction* a = menu->addAction(text);
    // Each action captures its own value and text by copy, so they outlive the loop.
    connect(a, &QAction::triggered, this, [choose, value, text] { choose(value, text); });
  }
  return menu;
}

// ---- The row map

std::shared_ptr<const TGridRowMap> TGridHandler::BuildRowMap() const {
  const TMemData* table = FModel->DataSet();
  if (!table || !table->Active()) return nullptr;
  TGridRowOrder order;
  // Names become field indexes through the current columns on every build, so moving columns
  // changes nothing.
  order.SortField = FSortField.isEmpty() ? -1 : FModel->FieldOfColumn(FindColumn(FSortField, true));
  order.Order = FSortOrder;
  order.GroupField = FGroupField.isEmpty() ? -1 : FModel->FieldOfColumn(FindColumn(FGroupField, true));
  for (const TCondition& c : FConditions) {
    const int f = FModel->FieldOfColumn(FindColumn(c.FieldName, true));
    // A condition whose column no longer maps to a field is left out of this build but kept in
    // FConditions.
    if (f >= 0) order.Conditions.push_back({f, c.Value});
  }
  return order.Map(*table);
}

void TGridHandler::AfterReset() {
  // Display rows change meaning after a reset, so the selection bookkeeping starts over; the
  // current row is then restored from the table's 1-based RecNo.
  FSelectionOrder.clear();
  FSelected.clear();
  ApplySpans();
  ApplyColumnVisibility();
  // The grid stands on the table's current row again.
  if (const TMemData* table = GetDataSet(); table && table->Active() && table->RecNo() > 0)
    TableCursorMoved(FModel->DisplayRowOf(table->RecNo() - 1));
}

void TGridHandler::ApplySpans() {
  FView->clearSpans();
  const TGridRowMap* map = FModel->RowMap();
  if (!map || FGroupField.isEmpty()) return;
  // With the new-item row shown, each display row sits one below its place in the map.
  const int offset = FModel->NewItemRowShown() ? 1 : 0;
  const int columns = FModel->columnCount();
  const int first = FModel->GroupTextColumn;
  // The span needs at least two columns from the caption column on; one column is a plain cell.
  if (columns - first < 2) return;
  // Negative map entries are group rows; each spans from the caption column to the last logical
  // column.
  for (size_t d = 0; d < map->Rows.size(); ++d)
    if (map->Rows[d] < 0) FView->setSpan(int(d) + offset, first, 1, columns - first);
}

// ---- Current row and selection

void TGridHandler::GridCurrentChanged(int displayRow) {
  // FFollowing is set while the grid follows the table cursor, so that move is not sent back to
  // the table.
  if (FFollowing) return;
  TMemData* table = GetDataSet();
  const int row = FModel->TableRowOf(displayRow);
  // Display rows without a table row leave the cursor alone.
  if (!table || !table->Active() || row < 0) return;
  if (CursorMayFollow && !CursorMayFollow()) return;
  Run([&] {
    // A pending edit is posted before the cursor moves; RecNo counts from 1 and table rows from 0.
    if (table->State() != dsBrowse) table->Post();
    if (table->RecNo() != row + 1) table->SetRecNo(row + 1);
    if (OnFocusedRowChanged) OnFocusedRowChanged(row);
  });
}

void TGridHandler::TableCursorMoved(int displayRow) {
  // Rows out of range and the row already current are ignored, which also ends the round trip
  // after GridCurrentChanged moved the table.
  if (displayRow < 0 || displayRow >= FModel->rowCount() || FView->currentIndex().row() == displayRow) return;
  FFollowing = true;
  int column = FView->currentIndex().column();
  // A missing or hidden current column falls back to the caption column, the first one shown.
  if (column < 0 || FView->isColumnHidden(column)) column = FModel->GroupTextColumn;
  FView->selectionModel()->setCurrentIndex(FModel->index(displayRow, qMax(0, column)),
                                           QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  FFollowing = false;
}

void TGridHandler::SetMultiSelect(bool on) {
  FView->setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

void TGridHandler::SelectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
  const TMemData* table = GetDataSet();
  if (!table) return;
  // FSelected holds one flag per table row; when its size no longer matches the table, every flag
  // is reset.
  if (FSelected.size() != size_t(table->RecordCount())) FSelected.assign(size_t(table->RecordCount()), 0);
  bool removed = false;
  for (const QItemSelectionRange& range : deselected)
    for (int d = range.top(); d <= range.bottom(); ++d) {
      const int r = FModel->TableRowOf(d);
      // A row leaves only when the selection model no longer selects it, since a deselected range
      // can overlap rows still selected through another range.
      if (r >= 0 && size_t(r) < FSelected.size() && FSelected[size_t(r)] && !FView->selectionModel()->isRowSelected(d)) {
        FSelected[size_t(r)] = 0;
        removed = true;
      }
    }
  // FSelectionOrder keeps only the rows still flagged, in the order they were first selected.
  if (removed) std::erase_if(FSelectionOrder, [&](int r) { return size_t(r) >= FSelected.size() || !FSelected[size_t(r)]; });
  for (const QItemSelectionRange& range : selected)
    for (int d = range.top(); d <= range.bottom(); ++d) {
      const int r = FModel->TableRowOf(d);
      // A row already flagged is not added again, so each table row appears at most once in
      // FSelectionOrder.
      if (r >= 0 && size_t(r) < FSelected.size() && !FSelected[size_t(r)]) {
        FSelected[size_t(r)] = 1;
        FSelectionOrder.push_back(r);
      }
    }
}

int TGridHandler::SelectedCount() const { return int(FSelectionOrder.size()); }

QString TGridHandler::SelectedValues(const QString& fieldName) const {
  const TMemData* table = GetDataSet();
  const TField* field = table ? table->FindField(fieldName) : nullptr;
  if (!field) return QString();
  QStringList values;
  // Values are listed as integers in selection order, and NULL gives 0: rows selected 5 then 2,
  // holding 17 and NULL, give "17, 0".
  for (int r : FSelectionOrder)
    if (r < table->RecordCount())
      values << QString::number(table->IsNullAt(r, field->Index()) ? 0 : table->ValueAt(r, field->Index()).toLongLong());
  return values.join(QStringLiteral(", "));
}

// ---- Editing

void TGridHandler::SetReadOnly(bool readOnly) {
  FReadOnly = readOnly;
  FModel->Editable = !readOnly;
  // Read-only also turns off the model's editing, not only the view's triggers.
  FView->setEditTriggers(readOnly ? QAbstractItemView::NoEditTriggers
                                  : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                        QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
}

void TGridHandler::SetAppendMode() {
  // Append mode also turns editing on and lets the arrow keys leave editors.
  FAppendMode = true;
  SetReadOnly(false);
  FNavigateOut = true;
}

bool TGridHandler::IsMemoField(const TField& field) {
  return field.DataType == ftMemo || field.DataType == ftWideMemo || field.DataType == ftFmtMemo || field.DataType == ftOraClob;
}

bool TGridHandler::SetValue(int tableRow, int field, const QVariant& value) {
  TMemData* table = GetDataSet();
  // A missing or inactive table, or a read-only grid, refuses the edit and returns false.
  if (!table || !table->Active() || FReadOnly) return false;
  bool done = false;
  Run([&] {
    try {
      if (tableRow < 0) {
        // An edit on the new-item row (table row < 0) appends a record only in append mode;
        // otherwise nothing is written and false is returned.
        if (!FAppendMode) return;
        if (table->State() != dsBrowse) table->Post();
        table->Append();
      } else {
        // A record pending on another row is posted before the cursor moves to the edited row.
        if (table->State() != dsBrowse && table->RecNo() != tableRow + 1) table->Post();
        if (table->RecNo() != tableRow + 1) table->SetRecNo(tableRow + 1);
        if (table->State() == dsBrowse) table->Edit();
      }
      TField& f = table->Fields(field);
      f.SetValue(value);
      // OnCellEdited runs before Post, while the record is still in edit state.
      if (OnCellEdited) OnCellEdited(f);
      table->Post();
      done = true;
    } catch (...) {
      if (table->State() != dsBrowse) table->Cancel();
      throw;
    }
  });
  return done;
}

void TGridHandler::MoveFocusColumn(int step) {
  const QModelIndex current = FView->currentIndex();
  if (!current.isValid()) return;
  int visual = FHeader->visualIndex(current.column());
  // Steps in visual order past hidden columns; at either end the current cell stays.
  for (visual += step; visual >= 0 && visual < FHeader->count(); visual += step) {
    const int logical = FHeader->logicalIndex(visual);
    if (!FView->isColumnHidden(logical)) {
      FView->setCurrentIndex(FModel->index(current.row(), logical));
      return;
    }
  }
}

// ---- Preview

void TGridHandler::SetPreviewColumn(const QString& fieldName) {
  FPreviewField = fieldName;
  ApplyRowHeight();
  FView->viewport()->update();
}

void TGridHandler::SetPreviewVisible(bool visible) {
  FPreviewVisible = visible;
  ApplyRowHeight();
  FView->viewport()->update();
}

QString TGridHandler::PreviewText(int displayRow) const {
  const TMemData* table = GetDataSet();
  const int row = FModel->TableRowOf(displayRow);
  const TField* field = table && !FPreviewField.isEmpty() ? table->FindField(FPreviewField) : nullptr;
  if (!field || row < 0 || row >= table->RecordCount()) return QString();
  return table->DisplayTextAt(row, field->Index());
}

void TGridHandler::ApplyRowHeight() {
  // Example: font height 16 and line spacing 17 give 22 px rows, or 22 + 34 = 56 px with the
  // preview, whose band paintEvent fills.
  const int line = FView->fontMetrics().height() + 6;
  const bool preview = FPreviewVisible && !FPreviewField.isEmpty();
  FView->verticalHeader()->setDefaultSectionSize(
      line + (preview ? FView->fontMetrics().lineSpacing() * TGridTableView::PreviewLines : 0));
}

// ---- What the grid shows

TGridShown TGridHandler::Shown() const {
  TGridShown shown;
  const TMemData* table = GetDataSet();
  if (!table || !table->Active()) return shown;
  const int count = FModel->rowCount();
  shown.Rows.reserve(size_t(count));
  // Display rows without a table row are left out; Rows lists table rows in display order.
  for (int r = 0; r < count; ++r)
    if (const int row = FModel->TableRowOf(r); row >= 0) shown.Rows.push_back(row);
  // Fields follow the visual column order, skipping hidden columns.
  for (int visual = 0; visual < FHeader->count(); ++visual) {
    const int column = FHeader->logicalIndex(visual);
    if (FView->isColumnHidden(column)) continue;
    if (const int field = FModel->FieldOfColumn(column); field >= 0) shown.Fields.push_back(field);
  }
  if (FPreviewVisible && !FPreviewField.isEmpty())
    if (const TField* preview = table->FindField(FPreviewField)) shown.PreviewField = preview->Index();
  return shown;
}

void TGridHandler::ExportXML(const QString& fileName) const {
  const TMemData* table = GetDataSet();
  if (!table || !table->Active()) throw ERVNonFatalError(QStringLiteral("The grid shows no rows to export."));
  TGridShown shown = Shown();
  // The preview field is not exported as a column.
  std::erase(shown.Fields, shown.PreviewField);
  WriteTableXml(*table, shown.Rows, shown.Fields, fileName);
}

// ---- Look

void TGridHandler::BestFit() {
  // Columns fit their contents through the delegate's sizeHint, then are capped at 300 px.
  FView->resizeColumnsToContents();
  for (int c = 0; c < FModel->columnCount(); ++c)
    if (FView->columnWidth(c) > 300) FView->setColumnWidth(c, 300);
}

void TGridHandler::BeginUpdate() {
  // Calls nest: only the first disables painting, and only the matching last EndUpdate enables it
  // again and repaints.
  if (FUpdateLocks++ == 0) FView->setUpdatesEnabled(false);
}

void TGridHandler::EndUpdate() {
  QB_ASSERT(FUpdateLocks > 0);
  if (--FUpdateLocks == 0) {
    FView->setUpdatesEnabled(true);
    FView->viewport()->update();
  }
}

void TGridHandler::SetCustomDraw(std::function<void(TGridCell&)> draw) {
  FCustomDraw = std::move(draw);
  FView->viewport()->update();
}

QColor TGridHandler::Legend(const char* labelName) const {
  static const std::pair<const char*, QColor> builtIn[] = {{"DiffLabel", QColor(255, 0, 0)},
                                                           {"NewLabel", QColor(255, 255, 0)},
                                                           {"DifferentFromOriginalLabel", QColor(0, 255, 255)},
                                                           {"SameLabel", QColor(0, 255, 0)},
                                                           {"InfoFieldLabel", QColor(192, 192, 192)},
                                                           {"LocalFieldLabel", QColor(128, 128, 128)}};
  // LegendColour may override any label; an invalid answer falls back to the built-in colours, and
  // an unknown label gives an invalid colour.
  if (LegendColour) {
    const QColor c = LegendColour(QLatin1String(labelName));
    if (c.isValid()) return c;
  }
  for (const auto& [name, colour] : builtIn)
    if (qstrcmp(name, labelName) == 0) return colour;
  return QColor();
}

QColor TGridHandler::Darkened(const QColor& colour) {
  // Example: white (255,255,255) becomes (235,235,240), with blue darkened a little less.
  return QColor(colour.red() * 235 / 255, colour.green() * 235 / 255, colour.blue() * 240 / 255);
}

QColor TGridHandler::SelectedCellColour(const QColor& cell, const QColor& highlight) {
  // Mixes 65 % cell with 35 % highlight; the +50 rounds to the nearest value, so mix(255, 0) =
  // 166.
  const auto mix = [](int c, int h) { return (c * 65 + h * 35 + 50) / 100; };
  return QColor(mix(cell.red(), highlight.red()), mix(cell.green(), highlight.green()), mix(cell.blue(), highlight.blue()));
}

void TGridHandler::DefaultCellColour(TGridCell& cell) const {
  // The new-item row and rows without a table row get no colour.
  if (FModel->IsNewItemRow(cell.DisplayRow) || cell.TableRow < 0) return;
  if (cell.Field && cell.Field->Tag == TField::StatusTag) {
    // Status fields take a legend colour by their ReadOnly flag and are not striped.
    cell.Colour = Legend(cell.Field->ReadOnly ? LocalFieldLabel : InfoFieldLabel);
    return;
  }
  // Odd data rows are darkened, so the stripes count data rows alone.
  if (cell.DataRow % 2 == 1) cell.Colour = Darkened(cell.Colour.isValid() ? cell.Colour : FView->palette().color(QPalette::Base));
}

QColor TGridHandler::CellColour(int displayRow, int column) const {
  const TMemData* table = GetDataSet();
  // Group rows get no background.
  if (!table || FModel->IsGroupRow(displayRow)) return QColor();
  TGridCell cell;
  cell.DisplayRow = displayRow;
  cell.TableRow = FModel->TableRowOf(displayRow);
  cell.Column = column;
  const int field = FModel->FieldOfColumn(column);
  cell.Field = field >= 0 ? &table->Fields(field) : nullptr;
  // Odd and even count the data rows above, group rows left out.
  const TGridRowMap* map = FModel->RowMap();
  cell.DataRow = FModel->DataRowsBefore(displayRow);
  // upper_bound counts the group rows whose map position is at or below DataRow, and these are
  // taken off.
  if (map && cell.DataRow >= 0)
    cell.DataRow -= int(std::upper_bound(map->GroupRows.begin(), map->GroupRows.end(), cell.DataRow) - map->GroupRows.begin());
  // A custom draw replaces the default colouring entirely.
  if (FCustomDraw) FCustomDraw(cell);
  else DefaultCellColour(cell);
  return cell.Colour;
}
