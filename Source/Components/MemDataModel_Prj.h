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
//
// A grid that sorts, filters or groups gives the model a row mapper: the model then shows the
// display rows of a TGridRowMap (positions into the table's visible rows, with group rows in
// between) and asks the mapper for a new map whenever the table's rows change under it. An
// optional empty line on top takes new rows. Colours, check boxes and edits are left to
// callbacks of the grid.

#include "Source/Data/MemData_RV.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

// The rows a grid shows, top to bottom, over the visible rows of a table.
struct TGridRowMap {
  std::vector<int> Rows;  // >= 0: a table row; < 0: group row -(g + 1)
  std::vector<int> Position;  // table row -> index in Rows, -1 when it is not shown
  QStringList GroupTexts;  // caption of group g
  std::vector<int> GroupRows;  // indexes in Rows of the group rows, ascending
  static int GroupIndex(int entry) { return -entry - 1; }
};

class TMemDataModel : public QAbstractTableModel, public TMemDataObserver {
  Q_OBJECT

public:
  explicit TMemDataModel(TMemData* table = nullptr, QObject* parent = nullptr);
  ~TMemDataModel() override;

  void SetDataSet(TMemData* table);
  TMemData* DataSet() const { return FTable; }
  int FieldOfColumn(int column) const;  // the table's field index, -1 when out of range
  int ColumnOfField(int field) const;  // -1 for hidden fields
  // Columns bound to these fields by name, in this order (a name the table lacks shows nothing);
  // UseVisibleFields goes back to a column for every visible field.
  void UseColumns(const QStringList& fieldNames);
  void UseVisibleFields();
  QStringList ColumnNames() const;

  // ---- Display rows.
  using TRowMapper = std::function<std::shared_ptr<const TGridRowMap>()>;
  // The mapper answers nullptr for the table's own order; RemapRows asks it again.
  void SetRowMapper(TRowMapper mapper);
  void RemapRows();
  // Forgets the mapper and the callbacks without telling the views (their owner is going).
  void DropCallbacks();
  const TGridRowMap* RowMap() const { return FMap.get(); }
  void SetNewItemRow(bool shown);
  bool NewItemRowShown() const { return FNewItemRow; }
  bool IsNewItemRow(int displayRow) const { return FNewItemRow && displayRow == 0; }
  bool IsGroupRow(int displayRow) const;
  // The table's visible row of a display row (-1 for the new-item line and group rows), and back
  // (-1 when the row is not shown).
  int TableRowOf(int displayRow) const;
  int DisplayRowOf(int tableRow) const;
  // Display rows of data before a display row (new-item line and group rows not counted).
  int DataRowsBefore(int displayRow) const { return displayRow - (FNewItemRow ? 1 : 0); }

  // ---- Callbacks of the grid.
  std::function<QVariant(int displayRow, int column)> OnBackground;
  // Stores a value the user entered (tableRow -1: on the new-item line); false when refused.
  std::function<bool(int tableRow, int field, const QVariant& value)> OnSetValue;
  bool CheckBoxes = false;  // Boolean fields as check boxes
  bool Editable = false;
  int GroupTextColumn = 0;  // the column that shows a group row's caption

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

  void DataSetChanged() override;
  void RowsInserted(int firstRow, int count) override;
  void RowsRemoved(int firstRow, int count) override;
  void RowChanged(int row) override;
  void CursorMoved(int row) override;

Q_SIGNALS:
  // The table's cursor moved to this display row (-1: no current row, or not shown).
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
  bool FExplicit = false;
  QStringList FNames;
  TRowMapper FMapper;
  std::shared_ptr<const TGridRowMap> FMap;
  bool FNewItemRow = false;
};
