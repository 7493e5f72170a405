#pragma once
// The in-memory table every part of the program holds rows in: columnar, copy-on-write columns,
// a null mask per column that costs nothing while the column has no nulls, hash-indexed Locate.
// Rows are numbered by the RecId field (always field 0) in the order they are appended.
//
// Values cross the API as QVariant in the convenience accessors:
//   skInt64 -> qlonglong, skDouble -> double, skBool -> bool, skText -> QString,
//   skDecimal -> QString (exact decimal text, "-12.3400" kept as the database gave it),
//   skTimeStamp -> QDate / QTime / QDateTime by field type (TTimeStamp for the exact value),
//   skBlob -> QByteArray; NULL -> an invalid QVariant.
// Hot paths (loading, copying, comparing) use TMemDataWriter and the typed accessors instead.

#include "Source/Data/DataTypes_RV.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

class TMemData;
class TMemColumn;  // column storage, private to the implementation
struct TCellValue;

enum TFieldKind { fkData, fkCalculated, fkLookup };

// One field of a table: its definition, and access to its value in the table's current row.
class TField {
public:
  // The tag of a record status field. A table may hold a status field and a data field of the
  // same name (a user's column can be called like a status field): name look-ups give the data
  // field, FindStatusField the status field.
  static constexpr int StatusTag = 555;

  // Definition, set before the table is opened (or while it is closed).
  QString FieldName;
  QString Name;  // component name: table name followed by field name
  TFieldType DataType = ftUnknown;
  int Size = 0;  // strings and large text
  int Precision = 0;  // decimals: total digits
  int Scale = 0;  // decimals: digits after the point
  bool Required = false;  // NOT NULL in the database
  bool AutoIncrement = false;
  bool ReadOnly = false;  // views and editors refuse to edit it; the program may set it
  bool Visible = true;
  QString DisplayLabel;  // empty: the field name
  int DisplayWidth = 0;  // in characters; 0: default
  int Tag = 0;  // StatusTag marks record status fields
  TFieldKind FieldKind = fkData;
  // Lookup fields: the value is LookupResultField of the LookupDataSet row whose
  // LookupKeyFields equal this table's KeyFields.
  QString KeyFields;
  TMemData* LookupDataSet = nullptr;
  QString LookupKeyFields;
  QString LookupResultField;
  bool LookupCache = false;

  TMemData& DataSet() const { return *FDataSet; }
  int Index() const { return FIndex; }  // position in the table's field list
  TStorageKind StorageKind() const { return StorageKindOf(DataType); }
  QString DisplayName() const { return DisplayLabel.isEmpty() ? FieldName : DisplayLabel; }

  // Current row (the edit buffer while the table is in insert or edit state).
  bool IsNull() const;
  QVariant Value() const;
  // Converts; raises on a value of the wrong kind, outside edit and insert mode, on RecId and
  // on lookup fields. Calculated fields are set from OnCalcFields.
  void SetValue(const QVariant& value);
  void Clear();  // sets NULL
  QString AsString() const;  // display text; NULL gives ""
  qint64 AsLargeInt() const;
  double AsFloat() const;
  bool AsBoolean() const;
  TTimeStamp AsTimeStamp() const;
  QByteArray AsBytes() const;

private:
  friend class TMemData;
  TMemData* FDataSet = nullptr;
  int FIndex = -1;
};

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

struct TLocateOptions {
  bool CaseInsensitive = false;
};

// What attached views (grid models) are told, after the change. Calls arrive only while
// controls are enabled; the last EnableControls of a suspension sends one DataSetChanged when
// rows, fields or order changed meanwhile, otherwise one CursorMoved when the cursor moved.
class TMemDataObserver {
public:
  virtual ~TMemDataObserver() = default;
  virtual void DataSetChanged() = 0;  // anything may have changed
  virtual void RowsInserted(int firstRow, int count) = 0;  // 0-based visible row numbers
  virtual void RowsRemoved(int firstRow, int count) = 0;
  virtual void RowChanged(int row) = 0;
  virtual void CursorMoved(int row) = 0;  // -1 when there is no current row
};

class TMemData {
public:
  explicit TMemData(const QString& name = QString());
  ~TMemData();
  TMemData(const TMemData&) = delete;
  TMemData& operator=(const TMemData&) = delete;

  QString Name() const;

  // ---- Fields. RecId (ftInteger, read-only) is created by the table and is always field 0.
  // A name may be taken twice only by a status field and a field that is none (a field is added
  // untagged: a status field must be tagged before its namesake is added).
  TField& AddField(const QString& fieldName, TFieldType type, int size = 0);
  void RemoveField(const QString& fieldName);  // not RecId; only while closed or for fields with no values yet
  void RemoveFieldAt(int index);  // the same, by position
  int FieldCount() const;
  TField& Fields(int index) const;
  // Bytes the stored values take (columns shared with another table are counted in each).
  size_t MemoryBytes() const;
  // Case-insensitive, nullptr when missing. A field that is no status field goes before a
  // status field of the same name.
  TField* FindField(const QString& fieldName) const;
  TField& FieldByName(const QString& fieldName) const;  // raises when missing
  // Only status fields (StatusTag), case-insensitive; nullptr when missing.
  TField* FindStatusField(const QString& fieldName) const;
  // The first Required field of the current row that holds no value (NULL or empty text);
  // nullptr when every required field is filled (or there is no row).
  TField* FirstMissingRequired() const;
  // "Field '<display name>' must have a value": what a required field left empty is refused with.
  static QString RequiredFieldMessage(const TField& field);
  static bool CanStore(TFieldType type) { return CanStoreFieldType(type); }

  // ---- State.
  void Open();
  void Close();  // discards the rows, keeps the fields
  bool Active() const;
  TDataSetState State() const;
  bool ReadOnly() const;  // a read-only table refuses Append, Insert, Edit and Delete
  void SetReadOnly(bool readOnly);
  bool Modified() const;  // a field was set since Append, Insert or Edit

  // ---- Cursor over the visible rows (sorted and filtered view).
  int RecordCount() const;
  bool IsEmpty() const;
  int RecNo() const;  // 1-based, 0 when empty
  void SetRecNo(int recNo);
  void First();
  void Last();
  void Next();
  void Prior();
  void MoveBy(int distance);
  bool Bof() const;
  bool Eof() const;

  // ---- Bookmarks as strings.
  QString Bookmark() const;
  bool BookmarkValid(const QString& bookmark) const;
  void GotoBookmark(const QString& bookmark);  // raises when the row no longer exists

  // ---- Editing.
  void Append();  // new row at the end, state dsInsert
  void Insert();  // new row before the current one, state dsInsert
  void Edit();
  void Post();
  void Cancel();
  void Delete();

  // ---- Search and order.
  // fieldNames separated by ";"; values: one QVariant per field (a QVariantList for several).
  bool Locate(const QString& fieldNames, const QVariant& values, TLocateOptions options = {});
  // The same search without moving the cursor or firing events: the 0-based visible row, or -1.
  int LocateRow(const QString& fieldNames, const QVariant& values, TLocateOptions options = {}) const;
  QString SortedField() const;
  void SetSortedField(const QString& fieldName);  // empty: append order (RecId)
  void AddIndex(const QString& fieldName);  // one field; kept up to date by writes

  // ---- Whole-table operations.
  // Appends every row of another open table, copying the fields whose names match (RecId and
  // fields this table cannot store excluded). Columns of equal type share storage until written.
  // A status field is filled only from a status field of the source.
  void CopyFromDataSet(const TMemData& source);
  // The same, leaving out the named fields of this table (lookup fields, ...) and, when
  // skipStatusFields, the status fields (they stay NULL).
  void CopyFromDataSet(const TMemData& source, const QStringList& skipFields, bool skipStatusFields = false);
  // A new closed or open table with the same fields (and, with rows, the same rows and RecIds,
  // sharing column storage).
  std::unique_ptr<TMemData> Clone(const QString& name, bool withRows) const;
  // Every row in append order, data fields only (format in MemDataText_RV.h). Raises
  // EInOutError on an I/O error.
  void SaveToTextFile(const QString& fileName) const;
  // Appends the rows of a saved file, matching fields by name; a table with no fields but
  // RecId gets the file's fields first. A damaged file raises EInOutError naming the file and
  // the line, and appends nothing.
  void LoadFromTextFile(const QString& fileName);

  // ---- Attached views.
  void DisableControls();  // nests
  void EnableControls();
  bool ControlsDisabled() const;
  void AddObserver(TMemDataObserver* observer);
  void RemoveObserver(TMemDataObserver* observer);

  // ---- Direct access by visible row (0-based), without moving the cursor: grid models and
  // comparisons read cells through these.
  bool IsNullAt(int row, int field) const;
  QVariant ValueAt(int row, int field) const;
  QString DisplayTextAt(int row, int field) const;
  qint64 Int64At(int row, int field) const;
  double DoubleAt(int row, int field) const;
  bool BoolAt(int row, int field) const;
  // Text and decimal fields, Latin-1, UTF-8 or UTF-16 as stored (VisitText in MemColumn_RV.h
  // reads each as Latin-1 or UTF-16). The size of the view counts its own elements, not characters.
  QAnyStringView TextAt(int row, int field) const;
  TTimeStamp TimeStampAt(int row, int field) const;
  QByteArray BytesAt(int row, int field) const;
  int RecIdAt(int row) const;
  // Typed equality of a data cell of this table and one of the same storage kind in another (or
  // the same) table; two NULLs are equal, a NULL and a value are not. Text compares exactly,
  // decimals by value ("1.50" = "1.5"). False for fields that are not data fields.
  bool SameCellAt(int row, int field, const TMemData& other, int otherRow, int otherField) const;
  // Writes a Boolean data field of a visible row in place: no edit buffer, no events; indexes,
  // sort order and filter stay right and views hear RowChanged (or DataSetChanged when the row
  // may have moved). For loops that set status flags row after row.
  void SetBoolAt(int row, int field, bool value);
  // SetBoolAt for count visible rows from firstRow on: values[i] for row firstRow + i (0 false,
  // 1 true, -1 leave the row alone). The same rows, indexes and order as row by row; while
  // controls are disabled the views hear one change when they are enabled again, as they would
  // have row by row.
  void SetBoolsAt(int field, int firstRow, const qint8* values, int count);
  // Stores in a data field of a visible row what Edit, Fields(field).SetValue(other's value) and
  // Post would store, in place: no edit buffer, no events; indexes, sort order, filter and views
  // as SetBoolAt keeps them. The value comes from visible row otherRow of a data field of other
  // (raises as SetValue does when it cannot be converted); date-time to date-time is copied whole.
  void CopyValueAt(int row, int field, const TMemData& other, int otherRow, int otherField);
  // Reads a Boolean data field of count visible rows from firstRow on: out[i] is -1 (NULL), 0 or 1
  // for row firstRow + i, what IsNullAt and BoolAt tell. RecIdsAt: the RecIds of such rows.
  void BoolsAt(int field, int firstRow, int count, qint8* out) const;
  void RecIdsAt(int firstRow, int count, int* recIds) const;
  // True when this table's field and the other table's field use one and the same storage
  // (a copy that nobody has written to yet).
  bool SharesStorage(int field, const TMemData& other, int otherField) const;

  // ---- Reading on several threads.
  // Freeze makes the table read only in every respect until the matching Thaw (they nest). It
  // builds first what the const readers would build on first use (the map from stored to visible
  // rows; the indexes of searches are built by their TMemLocator::Prepare before). While frozen,
  // a const reader never builds anything: a search that needs an index not built before, a
  // calculated or lookup value and the display text of TextAt raise instead; and every change of
  // rows, fields, order, state or cursor raises. The const readers may then run on several
  // threads at once. Not while a row is being edited. Freezing changes no row, field, order or
  // cursor (a reader holding the table const may freeze it around work it shares out, as a
  // const object may lock its own mutex).
  void Freeze() const;
  void Thaw() const;
  bool Frozen() const;

  // ---- Events.
  std::function<void(TMemData&)> BeforeInsert, AfterInsert, AfterEdit, AfterPost, AfterScroll, OnNewRecord, OnCalcFields;
  std::function<bool(TMemData&)> OnFilterRecord;  // used while Filtered is set
  bool Filtered() const;
  void SetFiltered(bool filtered);
  void Refresh();  // re-applies filter and sort, recomputes lookups

private:
  friend class TField;
  friend class TMemDataWriter;
  friend class TMemDataText;
  friend class TMemLocator;
  friend class TMemRowComparer;
  struct TImpl;
  std::unique_ptr<TImpl> d;
};

// Tables frozen (TMemData::Freeze) while it lives; a table may be named twice.
class TFrozenTables {
public:
  explicit TFrozenTables(std::initializer_list<const TMemData*> tables);
  ~TFrozenTables();
  TFrozenTables(const TFrozenTables&) = delete;
  TFrozenTables& operator=(const TFrozenTables&) = delete;

private:
  std::vector<const TMemData*> FTables;
};

// Appends whole rows quickly: no events, no edit buffer, observers told once at the end.
// Fields not set in a row stay NULL; RecId is assigned by the table.
class TMemDataWriter {
public:
  explicit TMemDataWriter(TMemData& table, int expectedRows = 0);
  ~TMemDataWriter();
  void BeginRow();
  void SetNull(int field);
  void SetInt64(int field, qint64 value);
  void SetDouble(int field, double value);
  void SetBool(int field, bool value);
  void SetText(int field, QStringView value);  // text and decimal fields
  // Text given as UTF-8 (text and decimal fields), decoded straight into the column.
  void SetUtf8(int field, const char* data, qsizetype size);
  void SetTimeStamp(int field, const TTimeStamp& value);
  void SetBytes(int field, QByteArrayView value);
  void SetValue(int field, const QVariant& value);
  // SetValue(field, other.ValueAt(otherRow, otherField)) without the QVariant where the two
  // fields store alike (numbers, Booleans, text: the stored value is the same; date-times are
  // copied whole, with their fraction and no trip through local time).
  void CopyValue(int field, const TMemData& other, int otherRow, int otherField);
  void EndRow();
  // Rows a block at a time, a field at a time: BeginBlock(rows) opens the rows; each field's
  // values are then appended in row order, straight to BlockColumn(field) or through the setters
  // after BlockRow(r) names the block's row they write; EndBlock fills what a field left short
  // with NULLs and numbers the rows.
  void BeginBlock(int rows);
  TMemColumn& BlockColumn(int field);
  void BlockRow(int row);
  void EndBlock();
  // Appends every row of another table with the same fields (a Clone of this one, filled by a
  // writer of its own and no longer written to): its columns' chunks are shared where this
  // table's columns end at a chunk border, so this is cheap after a multiple of ChunkRows rows.
  void AppendTable(const TMemData& other);
  TMemData& Table() const { return FTable; }

private:
  TMemColumn& Column(int field);
  void PutCell(int field, const TCellValue& value);
  // Ends rows rows after the ones written so far: appends from's columns (when given), fills
  // what a field left short with NULLs and numbers the rows.
  void FinishRows(int rows, const TMemData* from);

  TMemData& FTable;
  std::vector<TMemColumn*> FColumns;  // per field, the table's writable column (nullptr: none)
  int FRow = -1;  // physical row being written, -1 between rows
  int FFirst = 0;  // first physical row of this writer
  int FAdded = 0;  // rows finished so far
  int FBlockRows = 0;  // rows of the open block, 0 outside one
};
