#pragma once
// The inside of TMemData, shared by the units of the in-memory table (MemData_RV,
// MemDataText_RV). Nothing outside Source/Data includes it.
//
// Rows are stored in physical order: row p of every column is the p-th row ever appended
// (RecId ascending). Deleting marks a physical row dead. Three orders sit on top:
//  - the base order: live rows in append/insert order; implicit (0..Phys-1) until a row is
//    inserted in the middle or deleted;
//  - the view: the base order filtered and sorted; implicit (the base) while the table is
//    neither filtered nor sorted by anything but RecId;
//  - the cursor: a position in the view.
// Bookmarks name rows by RecId, which never changes and is unique within a table.

#include "Source/Data/MemColumn_RV.h"
#include "Source/Data/MemData_RV.h"
#include "Source/Data/MemIndex_RV.h"

#include <QHash>

struct TMemData::TImpl {
  // Where a field reads its value: a stored row, or the edit buffer.
  struct TCtx {
    int Phys = -1;
    bool Buffer = false;
  };

  TImpl(TMemData& owner, const QString& name) : Q(owner), Name(name) {}

  TMemData& Q;
  QString Name;
  std::vector<std::unique_ptr<TField>> Fields;
  std::vector<std::shared_ptr<TMemColumn>> Columns;  // per field; null for calculated and lookup fields
  bool Active = false;
  TDataSetState State = dsInactive;
  bool ReadOnly = false;

  // Rows and orders.
  int Phys = 0;
  std::vector<quint8> Dead;  // empty while no row was deleted
  int DeadCount = 0;
  bool BaseIdentity = true;
  std::vector<int> Base;
  bool ViewIsBase = true;
  std::vector<int> View;
  bool PosValid = false;
  std::vector<int> Pos;  // physical row -> view position, -1 when not visible
  qint64 MaxRecId = 0;

  // Cursor.
  int Cur = -1;
  bool Bof = true, Eof = true;

  // Edit buffer.
  std::vector<TCellValue> Buffer;
  std::vector<quint8> Modified;
  bool AnyModified = false;
  int EditPhys = -1;
  int InsertBeforePhys = -1;

  QString SortedField;
  bool Filtered = false;

  std::vector<std::unique_ptr<TMemIndex>> Indexes;
  quint64 IndexGeneration = 1;  // changes whenever an index is dropped
  std::vector<const TMemColumn*> ColumnScratch;
  QStringList KeptIndexes;  // field names given to AddIndex

  std::vector<TMemDataObserver*> Observers;
  int DisableCount = 0;
  bool PendingChange = false;
  int CursorAtDisable = -1;

  // Calculated fields and filter evaluation.
  int ReadOverride = -1;  // physical row fields read while the filter or OnCalcFields runs
  bool InCalc = false;
  bool InFilter = false;
  qint64 CalcKey = -3;  // row whose calculated values are held (-1: the edit buffer)
  std::vector<QVariant> CalcValues;
  std::vector<QHash<QString, QVariant>> LookupCaches;
  QString Scratch;

  int Writers = 0;
  // Freeze nesting (Freeze/Thaw): while above 0 the table only reads (CheckNotFrozen).
  int Frozen = 0;

  // ---- Fields and columns.
  int FieldCount() const { return int(Fields.size()); }
  TStorageKind KindOf(int f) const { return StorageKindOf(Fields[size_t(f)]->DataType); }
  bool IsData(int f) const { return Fields[size_t(f)]->FieldKind == fkData && Columns[size_t(f)]; }
  const TMemColumn* Col(int f) const { return IsData(f) ? Columns[size_t(f)].get() : nullptr; }
  TMemColumn& Writable(int f);
  std::vector<const TMemColumn*> ColumnPtrs() const;
  std::shared_ptr<TMemColumn> NewColumn(int f) const;
  void FieldsChanged();
  std::vector<int> ParseFieldList(const QString& names) const;
  int SortFieldIndex() const;

  // ---- Rows and orders.
  int RowCount() const { return ViewIsBase ? BaseCount() : int(View.size()); }
  int BaseCount() const { return BaseIdentity ? Phys : int(Base.size()); }
  int BaseAt(int i) const { return BaseIdentity ? i : Base[size_t(i)]; }
  int VisibleToPhys(int row) const { return ViewIsBase ? BaseAt(row) : View[size_t(row)]; }
  int PhysToVisible(int phys);
  int CheckedPhys(int row) const;
  bool IsLive(int phys) const { return Dead.empty() || !Dead[size_t(phys)]; }
  int FindPhysByRecId(qint64 recId) const;
  void MaterializeBase();
  void RebuildView();
  bool SortLess(int sortField, int a, int b) const;
  int PlaceInView(int phys, bool appendedAtBaseEnd);
  bool PassesFilter(int phys);
  void AppendPhysicalRows(int count);  // the columns already hold them; updates orders and indexes
  void CompactIfWorthwhile();
  void ResetRows();
  void CreateColumns();

  // ---- Values.
  TCtx CurrentCtx() const;
  TCellValue CellOf(int f, TCtx ctx);
  QVariant ValueOf(int f, TCtx ctx);
  bool IsNullIn(int f, TCtx ctx);
  void EnsureCalc(TCtx ctx);
  QVariant LookupValue(int f, TCtx ctx);
  void InvalidateCalc() { CalcKey = -3; }
  void SetFieldValue(int f, const QVariant& value);
  // Writes a cell of a visible row in place, keeping indexes, view, cursor and views right.
  void WriteCellAt(int row, int f, const TCellValue& cell);

  // ---- Search.
  void DropIndexes() {
    CheckNotFrozen();
    Indexes.clear();
    ++IndexGeneration;
  }
  // The index on the fields, built when missing (never while frozen: that raises).
  TMemIndex* FindOrBuildIndex(const std::vector<int>& fields, bool ci);
  TMemIndex* FindIndex(const std::vector<int>& fields, bool ci) const;
  int FindRow(const std::vector<int>& fields, const QVariant& values, bool ci);
  void IndexAdd(int phys);
  void IndexRemove(int phys);

  // ---- State and editing.
  void CheckActive() const;
  // Raises while the table is frozen: nothing of it may change, and a reader must not build.
  void CheckNotFrozen() const;
  void CheckCanModify() const;
  void CheckBrowseMode();
  void ResetBuffer();
  void StartInsert(bool append);
  void Post();
  void PostInsert();
  void PostEdit();
  void Cancel();
  void Delete();
  void MoveBy(int distance);
  void GoTo(int row);  // cursor to a view row, AfterScroll and observers
  void Fire(const std::function<void(TMemData&)>& event) {
    if (event) event(Q);
  }

  // ---- Observers.
  template <typename F>
  void Tell(F call) {
    if (DisableCount > 0) {
      PendingChange = true;
      return;
    }
    const auto observers = Observers;
    for (TMemDataObserver* o : observers) call(o);
  }
  void NotifyChanged() {
    Tell([](TMemDataObserver* o) { o->DataSetChanged(); });
  }
  void NotifyCursor();

  [[noreturn]] void Raise(const QString& message) const;
};

// The value a field of the given kind receives from a column of the same kind, read straight from
// it: numbers, Booleans and text as SetValue(ValueAt(...)) stores them, date-times whole (a
// QDateTime would keep milliseconds only); false when it has to go through a QVariant.
bool DirectCopyCell(const TMemColumn* from, int phys, TStorageKind kind, TCellValue& out);

// Converts a cell of one kind into the plain types of the typed accessors.
qint64 CellToInt64(const TCellValue& cell, TStorageKind kind);
double CellToDouble(const TCellValue& cell, TStorageKind kind);
bool CellToBool(const TCellValue& cell, TStorageKind kind);
TTimeStamp CellToStamp(const TCellValue& cell, TStorageKind kind);
QByteArray CellToBytes(const TCellValue& cell, TStorageKind kind, TFieldType type);
