#pragma once
// The grid model over an in-memory table. It reads cells lazily through the table's direct
// accessors (nothing is copied), shows the visible fields with their display names as column
// headers, and follows the table through TMemDataObserver: rows inserted, removed and changed
// arrive as the matching model signals, anything larger as a model reset.
//
// The table tells its views after a change; the model keeps its own row count and, while it
// announces an insertion or removal, maps its rows onto the table as they were before, so that
// views see a consistent model at every signal. The table must outlive the model, or be
// detached first with SetDataSet(nullptr).

#include "Source/Data/MemData_RV.h"

#include <QAbstractTableModel>
#include <vector>

class TMemDataModel : public QAbstractTableModel, public TMemDataObserver {
  Q_OBJECT

public:
  explicit TMemDataModel(TMemData* table = nullptr, QObject* parent = nullptr);
  ~TMemDataModel() override;

  void SetDataSet(TMemData* table);
  TMemData* DataSet() const { return FTable; }
  int FieldOfColumn(int column) const;  // the table's field index, -1 when out of range
  int ColumnOfField(int field) const;  // -1 for hidden fields

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  void DataSetChanged() override;
  void RowsInserted(int firstRow, int count) override;
  void RowsRemoved(int firstRow, int count) override;
  void RowChanged(int row) override;
  void CursorMoved(int row) override;

Q_SIGNALS:
  // The table's cursor moved to this row (-1: no current row).
  void CurrentRowChanged(int row);

private:
  int TableRow(int row) const;
  void ReadColumns();

  TMemData* FTable = nullptr;
  std::vector<int> FColumns;  // visible fields in field order
  int FRowCount = 0;
  // While an insertion (count > 0) or removal (count < 0) is being announced.
  int FPendingFirst = -1;
  int FPendingCount = 0;
};
