/*
 * The model reads each cell from the table when a view asks for it, and keeps only a column list,
 * its own row count and an optional row map. SetDataSet, UseColumns, UseVisibleFields and
 * DataSetChanged all rebuild that state through ReadColumns inside a model reset. TableRowOf turns
 * a display row into a table row: it first takes off the new-item line, then goes through the row
 * map if there is one. Without a map, insertions and removals are announced as row signals. While
 * Qt's begin call runs, FPendingFirst and FPendingCount make TableRow answer for the rows the
 * views still know.
 */
#include "Source/Components/MemDataModel_Prj.h"

TMemDataModel::TMemDataModel(TMemData* table, QObject* parent) : QAbstractTableModel(parent) { SetDataSet(table); }

TMemDataModel::~TMemDataModel() {
  if (FTable) FTable->RemoveObserver(this);
}

void TMemDataModel::SetDataSet(TMemData* table) {
  beginResetModel();
  // Detaching before attaching means an old table no longer notifies a model that has stopped
  // showing it.
  if (FTable) FTable->RemoveObserver(this);
  FTable = table;
  if (FTable) FTable->AddObserver(this);
  ReadColumns();
  endResetModel();
}

// Runs only between beginResetModel and endResetModel, so views never see the cleared state.
void TMemDataModel::ReadColumns() {
  FColumns.clear();
  FRowCount = 0;
  FMap.reset();
  if (!FTable) return;
  if (FExplicit) {
    for (const QString& name : FNames) {
      const TField* field = FTable->FindField(name);
      // A name the table lacks still gets a column, holding -1, so the column count always equals
      // the number of names.
      FColumns.push_back(field ? field->Index() : -1);
    }
  } else {
    for (int f = 0; f < FTable->FieldCount(); ++f)
      if (FTable->Fields(f).Visible) FColumns.push_back(f);
  }
  FRowCount = FTable->RecordCount();
  if (FMapper) FMap = FMapper();
}

void TMemDataModel::UseColumns(const QStringList& fieldNames) {
  beginResetModel();
  FExplicit = true;
  FNames = fieldNames;
  ReadColumns();
  endResetModel();
}

void TMemDataModel::UseVisibleFields() {
  beginResetModel();
  FExplicit = false;
  FNames.clear();
  ReadColumns();
  endResetModel();
}

QStringList TMemDataModel::ColumnNames() const {
  if (FExplicit) return FNames;
  QStringList names;
  // FColumns is empty when there is no table, so FTable is read only when it is set.
  for (int f : FColumns) names << FTable->Fields(f).FieldName;
  return names;
}

void TMemDataModel::SetRowMapper(TRowMapper mapper) {
  FMapper = std::move(mapper);
  RemapRows();
}

// This does not reset, so rowCount switches from the map's size to FRowCount without the views
// being told.
void TMemDataModel::DropCallbacks() {
  FMapper = nullptr;
  FMap.reset();
  OnBackground = nullptr;
  OnSetValue = nullptr;
}

void TMemDataModel::RemapRows() {
  beginResetModel();
  FRowCount = FTable ? FTable->RecordCount() : 0;
  FMap = FTable && FMapper ? FMapper() : nullptr;
  endResetModel();
}

void TMemDataModel::SetNewItemRow(bool shown) {
  if (shown == FNewItemRow) return;
  beginResetModel();
  FNewItemRow = shown;
  endResetModel();
}

bool TMemDataModel::IsGroupRow(int displayRow) const {
  // With the new-item line shown, display row 3 gives map index 2.
  const int d = displayRow - (FNewItemRow ? 1 : 0);
  return FMap && d >= 0 && d < int(FMap->Rows.size()) && FMap->Rows[size_t(d)] < 0;
}

int TMemDataModel::TableRowOf(int displayRow) const {
  const int d = displayRow - (FNewItemRow ? 1 : 0);
  if (d < 0) return -1;
  // For a group row this returns the negative map entry (for example -3 for group 2), not -1;
  // callers only test for < 0.
  if (FMap) return d < int(FMap->Rows.size()) ? FMap->Rows[size_t(d)] : -1;
  if (d >= FRowCount) return -1;
  return TableRow(d);
}

int TMemDataModel::DisplayRowOf(int tableRow) const {
  if (tableRow < 0) return -1;
  const int offset = FNewItemRow ? 1 : 0;
  if (FMap) {
    if (tableRow >= int(FMap->Position.size())) return -1;
    const int d = FMap->Position[size_t(tableRow)];
    return d < 0 ? -1 : d + offset;
  }
  // Pending insertions or removals are not applied here, only in TableRow.
  return tableRow < FRowCount ? tableRow + offset : -1;
}

int TMemDataModel::FieldOfColumn(int column) const {
  return column >= 0 && column < int(FColumns.size()) ? FColumns[size_t(column)] : -1;
}

int TMemDataModel::ColumnOfField(int field) const {
  for (size_t c = 0; c < FColumns.size(); ++c)
    if (FColumns[c] == field) return int(c);
  return -1;
}

int TMemDataModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  // The new-item line counts only while a table is set.
  return (FNewItemRow && FTable ? 1 : 0) + (FMap ? int(FMap->Rows.size()) : FRowCount);
}

int TMemDataModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(FColumns.size()); }

int TMemDataModel::TableRow(int row) const {
  // Example: the table has just inserted 3 rows at 5. View row 7 is still the old row 7, which is
  // now table row 10.
  if (FPendingCount > 0 && row >= FPendingFirst) return row + FPendingCount;  // rows not announced yet
  if (FPendingCount < 0 && row >= FPendingFirst) {
    // Example: 2 rows removed at 5 give FPendingCount -2. View rows 5 and 6 answer -1, and view
    // row 8 maps to table row 6.
    if (row < FPendingFirst - FPendingCount) return -1;  // already gone from the table
    return row + FPendingCount;
  }
  return row;
}

QVariant TMemDataModel::data(const QModelIndex& index, int role) const {
  if (!FTable || !index.isValid() || index.row() >= rowCount() || index.column() >= int(FColumns.size())) return {};
  // Asked for every row, including group rows and the new-item line.
  if (role == Qt::BackgroundRole) return OnBackground ? OnBackground(index.row(), index.column()) : QVariant();
  const int field = FColumns[size_t(index.column())];
  if (IsGroupRow(index.row())) {
    // A group row shows only its caption, and only in GroupTextColumn.
    if (role != Qt::DisplayRole || index.column() != GroupTextColumn) return {};
    const int d = index.row() - (FNewItemRow ? 1 : 0);
    return FMap->GroupTexts.value(TGridRowMap::GroupIndex(FMap->Rows[size_t(d)]));
  }
  if (field < 0) return {};
  const bool check = CheckBoxes && FTable->Fields(field).DataType == ftBoolean;
  if (role == Qt::TextAlignmentRole) {
    const bool number = IsNumericFieldType(FTable->Fields(field).DataType);
    return QVariant::fromValue(Qt::Alignment(number ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter));
  }
  if (role != Qt::DisplayRole && role != Qt::EditRole && !(check && role == Qt::CheckStateRole)) return {};
  if (IsNewItemRow(index.row())) return {};
  const int row = TableRowOf(index.row());
  if (row < 0 || row >= FTable->RecordCount()) return {};
  if (check) {
    // A check-box cell shows no text. EditRole still falls through to the raw value.
    if (role == Qt::DisplayRole) return {};
    const bool on = !FTable->IsNullAt(row, field) && FTable->BoolAt(row, field);
    if (role == Qt::CheckStateRole) return on ? Qt::Checked : Qt::Unchecked;
  }
  return role == Qt::DisplayRole ? QVariant(FTable->DisplayTextAt(row, field)) : FTable->ValueAt(row, field);
}

QVariant TMemDataModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  // Numbers every display row from 1, including the new-item line and group rows.
  if (orientation == Qt::Vertical) return section + 1;
  const int field = FieldOfColumn(section);
  if (field < 0) return FExplicit ? QVariant(FNames.value(section)) : QVariant();
  return QVariant(FTable->Fields(field).DisplayName());
}

Qt::ItemFlags TMemDataModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  if (IsGroupRow(index.row())) return Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
  const int field = FieldOfColumn(index.column());
  // Field 0, like an unbound column, never becomes editable; setData refuses it the same way.
  if (!Editable || !FTable || field <= 0 || FTable->ReadOnly()) return flags;
  const TField& f = FTable->Fields(field);
  if (f.ReadOnly || f.FieldKind != fkData) return flags;
  if (CheckBoxes && f.DataType == ftBoolean) return flags | Qt::ItemIsUserCheckable;
  return flags | Qt::ItemIsEditable;
}

bool TMemDataModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!FTable || !index.isValid() || !OnSetValue) return false;
  const int field = FieldOfColumn(index.column());
  if (field <= 0 || IsGroupRow(index.row())) return false;
  QVariant v = value;
  // A check-box toggle reaches OnSetValue as a bool.
  if (role == Qt::CheckStateRole) v = value.toInt() == Qt::Checked;
  else if (role != Qt::EditRole) return false;
  // The new-item line passes row -1; other rows must map to a table row.
  const int row = IsNewItemRow(index.row()) ? -1 : TableRowOf(index.row());
  if (!IsNewItemRow(index.row()) && row < 0) return false;
  return OnSetValue(row, field, v);
}

void TMemDataModel::DataSetChanged() {
  beginResetModel();
  ReadColumns();
  endResetModel();
}

void TMemDataModel::RowsInserted(int firstRow, int count) {
  // With a row map, or a range the model cannot place, the change becomes a full reset.
  if (FMap || count <= 0 || firstRow < 0 || firstRow > FRowCount) return DataSetChanged();
  const int offset = FNewItemRow ? 1 : 0;
  FPendingFirst = firstRow;
  FPendingCount = count;
  beginInsertRows(QModelIndex(), firstRow + offset, firstRow + offset + count - 1);
  // The count grows only after beginInsertRows, so views read the old count during the begin call.
  FRowCount += count;
  // Cleared before endInsertRows, so from then on rows map one to one again.
  FPendingFirst = -1;
  FPendingCount = 0;
  endInsertRows();
}

void TMemDataModel::RowsRemoved(int firstRow, int count) {
  // A removal reaching past the model's own count falls back to a reset.
  if (FMap || count <= 0 || firstRow < 0 || firstRow + count > FRowCount) return DataSetChanged();
  const int offset = FNewItemRow ? 1 : 0;
  FPendingFirst = firstRow;
  FPendingCount = -count;
  beginRemoveRows(QModelIndex(), firstRow + offset, firstRow + offset + count - 1);
  FRowCount -= count;
  FPendingFirst = -1;
  FPendingCount = 0;
  endRemoveRows();
}

void TMemDataModel::RowChanged(int row) {
  const int d = DisplayRowOf(row);
  // A changed row that is not shown, or a model with no columns, sends no signal.
  if (d < 0 || FColumns.empty()) return;
  Q_EMIT dataChanged(index(d, 0), index(d, int(FColumns.size()) - 1));
}

// Sends -1 when the row is not shown.
void TMemDataModel::CursorMoved(int row) { Q_EMIT CurrentRowChanged(DisplayRowOf(row)); }
