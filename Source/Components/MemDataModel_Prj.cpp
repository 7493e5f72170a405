#include "Source/Components/MemDataModel_Prj.h"

TMemDataModel::TMemDataModel(TMemData* table, QObject* parent) : QAbstractTableModel(parent) { SetDataSet(table); }

TMemDataModel::~TMemDataModel() {
  if (FTable) FTable->RemoveObserver(this);
}

void TMemDataModel::SetDataSet(TMemData* table) {
  beginResetModel();
  if (FTable) FTable->RemoveObserver(this);
  FTable = table;
  if (FTable) FTable->AddObserver(this);
  ReadColumns();
  endResetModel();
}

void TMemDataModel::ReadColumns() {
  FColumns.clear();
  FRowCount = 0;
  if (!FTable) return;
  for (int f = 0; f < FTable->FieldCount(); ++f)
    if (FTable->Fields(f).Visible) FColumns.push_back(f);
  FRowCount = FTable->RecordCount();
}

int TMemDataModel::FieldOfColumn(int column) const {
  return column >= 0 && column < int(FColumns.size()) ? FColumns[size_t(column)] : -1;
}

int TMemDataModel::ColumnOfField(int field) const {
  for (size_t c = 0; c < FColumns.size(); ++c)
    if (FColumns[c] == field) return int(c);
  return -1;
}

int TMemDataModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : FRowCount; }

int TMemDataModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(FColumns.size()); }

int TMemDataModel::TableRow(int row) const {
  if (FPendingCount > 0 && row >= FPendingFirst) return row + FPendingCount;  // rows not announced yet
  if (FPendingCount < 0 && row >= FPendingFirst) {
    if (row < FPendingFirst - FPendingCount) return -1;  // already gone from the table
    return row + FPendingCount;
  }
  return row;
}

QVariant TMemDataModel::data(const QModelIndex& index, int role) const {
  if (!FTable || !index.isValid() || index.row() >= FRowCount || index.column() >= int(FColumns.size())) return {};
  if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::TextAlignmentRole) return {};
  const int field = FColumns[size_t(index.column())];
  if (role == Qt::TextAlignmentRole) {
    const bool number = IsNumericFieldType(FTable->Fields(field).DataType);
    return QVariant::fromValue(Qt::Alignment(number ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter));
  }
  const int row = TableRow(index.row());
  if (row < 0 || row >= FTable->RecordCount()) return {};
  return role == Qt::DisplayRole ? QVariant(FTable->DisplayTextAt(row, field)) : FTable->ValueAt(row, field);
}

QVariant TMemDataModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Vertical) return section + 1;
  const int field = FieldOfColumn(section);
  return field >= 0 ? QVariant(FTable->Fields(field).DisplayName()) : QVariant();
}

Qt::ItemFlags TMemDataModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void TMemDataModel::DataSetChanged() {
  beginResetModel();
  ReadColumns();
  endResetModel();
}

void TMemDataModel::RowsInserted(int firstRow, int count) {
  if (count <= 0 || firstRow < 0 || firstRow > FRowCount) return DataSetChanged();
  FPendingFirst = firstRow;
  FPendingCount = count;
  beginInsertRows(QModelIndex(), firstRow, firstRow + count - 1);
  FRowCount += count;
  FPendingFirst = -1;
  FPendingCount = 0;
  endInsertRows();
}

void TMemDataModel::RowsRemoved(int firstRow, int count) {
  if (count <= 0 || firstRow < 0 || firstRow + count > FRowCount) return DataSetChanged();
  FPendingFirst = firstRow;
  FPendingCount = -count;
  beginRemoveRows(QModelIndex(), firstRow, firstRow + count - 1);
  FRowCount -= count;
  FPendingFirst = -1;
  FPendingCount = 0;
  endRemoveRows();
}

void TMemDataModel::RowChanged(int row) {
  if (row < 0 || row >= FRowCount || FColumns.empty()) return;
  Q_EMIT dataChanged(index(row, 0), index(row, int(FColumns.size()) - 1));
}

void TMemDataModel::CursorMoved(int row) { Q_EMIT CurrentRowChanged(row); }
