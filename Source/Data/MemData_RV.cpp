/*
 * Implements the public side of the in-memory table on top of TMemData::TImpl. TField readers and
 * writers resolve through the context that CurrentCtx picks, either a stored row or the edit
 * buffer, so the same accessor serves browsing and editing. Navigation, bookmarks and the
 * row-addressed accessors map visible rows to physical rows before touching columns, while editing
 * and searching are handed on to TImpl. Whole-table copies and clones share column objects by
 * shared_ptr where the source's rows are its physical rows. TMemDataWriter appends rows in bulk
 * and publishes them to orders, indexes and observers only when it is destroyed, and
 * DisableControls folds observer notices into one.
 */
#include "Source/Data/MemData_RV.h"

#include "Source/Data/Errors_RV.h"
#include "Source/Data/MemDataImpl_RV.h"
#include "Source/Data/MemDataText_RV.h"
#include "Source/Data/TextBytes_RV.h"

#include <algorithm>

namespace {

// Copies everything that defines a field, including its kind and lookup settings, but not its
// names, its table or its index. Callers create the field by name first.
void CopyFieldDefinition(const TField& source, TField& target) {
  target.DataType = source.DataType;
  target.Size = source.Size;
  target.Precision = source.Precision;
  target.Scale = source.Scale;
  target.Required = source.Required;
  target.AutoIncrement = source.AutoIncrement;
  target.ReadOnly = source.ReadOnly;
  target.Visible = source.Visible;
  target.DisplayLabel = source.DisplayLabel;
  target.DisplayWidth = source.DisplayWidth;
  target.Tag = source.Tag;
  target.FieldKind = source.FieldKind;
  target.KeyFields = source.KeyFields;
  target.LookupDataSet = source.LookupDataSet;
  target.LookupKeyFields = source.LookupKeyFields;
  target.LookupResultField = source.LookupResultField;
  target.LookupCache = source.LookupCache;
}

}  // namespace

// ---- TField

bool TField::IsNull() const {
  // All TField readers go through CurrentCtx, so they see whatever row or buffer that context
  // names at the moment of the call.
  TMemData::TImpl& d = *FDataSet->d;
  return d.IsNullIn(FIndex, d.CurrentCtx());
}

QVariant TField::Value() const {
  TMemData::TImpl& d = *FDataSet->d;
  return d.ValueOf(FIndex, d.CurrentCtx());
}

void TField::SetValue(const QVariant& value) { FDataSet->d->SetFieldValue(FIndex, value); }

// Clearing writes an invalid QVariant and passes through the same checks as SetValue.
void TField::Clear() { SetValue(QVariant()); }

QString TField::AsString() const {
  TMemData::TImpl& d = *FDataSet->d;
  // The typed readers take the cell and convert it by the field's storage kind, so reading a text
  // field with AsFloat goes through CellToDouble.
  return CellToDisplayText(d.CellOf(FIndex, d.CurrentCtx()), StorageKind(), DataType);
}

qint64 TField::AsLargeInt() const {
  TMemData::TImpl& d = *FDataSet->d;
  return CellToInt64(d.CellOf(FIndex, d.CurrentCtx()), StorageKind());
}

double TField::AsFloat() const {
  TMemData::TImpl& d = *FDataSet->d;
  return CellToDouble(d.CellOf(FIndex, d.CurrentCtx()), StorageKind());
}

bool TField::AsBoolean() const {
  TMemData::TImpl& d = *FDataSet->d;
  return CellToBool(d.CellOf(FIndex, d.CurrentCtx()), StorageKind());
}

TTimeStamp TField::AsTimeStamp() const {
  TMemData::TImpl& d = *FDataSet->d;
  return CellToStamp(d.CellOf(FIndex, d.CurrentCtx()), StorageKind());
}

QByteArray TField::AsBytes() const {
  TMemData::TImpl& d = *FDataSet->d;
  return CellToBytes(d.CellOf(FIndex, d.CurrentCtx()), StorageKind(), DataType);
}

// ---- TMemData: fields and state

TMemData::TMemData(const QString& name) : d(std::make_unique<TImpl>(*this, name)) {
  // Every table starts with RecId as field 0, a read-only integer with no column until Open
  // creates the columns. Its component name is the table name followed by the field name, as for
  // every field added later.
  auto recId = std::make_unique<TField>();
  recId->FieldName = QStringLiteral("RecId");
  recId->Name = name + recId->FieldName;
  recId->DataType = ftInteger;
  recId->ReadOnly = true;
  recId->FDataSet = this;
  d->Fields.push_back(std::move(recId));
  d->Columns.push_back(nullptr);
  d->FieldsChanged();
}

TMemData::~TMemData() = default;

QString TMemData::Name() const { return d->Name; }

TField& TMemData::AddField(const QString& fieldName, TFieldType type, int size) {
  d->CheckNotFrozen();
  // Refused: an empty name, a name already used by a non-status field (a status field may share
  // it), a type the columns cannot store, and any addition during an edit or insert.
  if (fieldName.isEmpty()) d->Raise(QStringLiteral("A field of table %1 has no name").arg(d->Name));
  if (const TField* same = FindField(fieldName); same && same->Tag != TField::StatusTag)
    d->Raise(QStringLiteral("Duplicate field name '%1' in table %2").arg(fieldName, d->Name));
  if (!CanStoreFieldType(type))
    d->Raise(
        QStringLiteral("Field '%1': the in-memory table cannot store fields of type %2").arg(fieldName, FieldTypeName(type)));
  if (d->State == dsEdit || d->State == dsInsert)
    d->Raise(QStringLiteral("Cannot add field '%1' while table %2 is being edited").arg(fieldName, d->Name));
  auto field = std::make_unique<TField>();
  field->FieldName = fieldName;
  field->Name = d->Name + fieldName;
  field->DataType = type;
  field->Size = size;
  field->FDataSet = this;
  TField& result = *field;
  d->Fields.push_back(std::move(field));
  d->Columns.push_back(nullptr);
  if (d->Active) {
    // Added to an open table: a column of NULLs; it stays unused if the field is made
    // calculated or lookup afterwards.
    auto column = d->NewColumn(int(d->Fields.size()) - 1);
    // Phys counts deleted rows too, so the new column is as long as every other column.
    column->AppendNulls(d->Phys);
    d->Columns.back() = column;
  }
  d->FieldsChanged();
  // Observers of an open table see the new field at once; a closed table only updates its field
  // list.
  if (d->Active) d->NotifyChanged();
  return result;
}

void TMemData::RemoveField(const QString& fieldName) { RemoveFieldAt(FieldByName(fieldName).Index()); }

void TMemData::RemoveFieldAt(int index) {
  d->CheckNotFrozen();
  const TField& field = Fields(index);
  const QString fieldName = field.FieldName;
  // This check runs after Fields(index) has asserted that the index is in range.
  if (index == 0) d->Raise(QStringLiteral("Field 'RecId' cannot be removed"));
  if (d->State == dsEdit || d->State == dsInsert)
    d->Raise(QStringLiteral("Cannot remove field '%1' while table %2 is being edited").arg(fieldName, d->Name));
  // The sort is dropped only when the removed field is the one the sort name resolves to.
  // FindField prefers a non-status field, so removing a status field that shares the sort field's
  // name keeps the sort.
  if (SortedField().compare(fieldName, Qt::CaseInsensitive) == 0 && FindField(fieldName) == &field) d->SortedField.clear();
  d->Fields.erase(d->Fields.begin() + index);
  d->Columns.erase(d->Columns.begin() + index);
  d->FieldsChanged();
  if (d->Active) {
    // The view is rebuilt because the sort may just have been dropped.
    d->RebuildView();
    d->NotifyChanged();
  }
}

int TMemData::FieldCount() const { return d->FieldCount(); }

// A column shared with another table is counted in both, so the sum over several tables can exceed
// what they use together.
size_t TMemData::MemoryBytes() const {
  size_t bytes = 0;
  for (const auto& column : d->Columns)
    if (column) bytes += column->MemoryBytes();
  return bytes;
}

TField& TMemData::Fields(int index) const {
  QB_ASSERT(index >= 0 && index < d->FieldCount());
  return *d->Fields[size_t(index)];
}

// The match is case-insensitive. A field that is not a status field wins; a status field is
// returned only when no other field has the name. With status field "State" listed before user
// field "state", the user field is found.
TField* TMemData::FindField(const QString& fieldName) const {
  TField* status = nullptr;
  for (const auto& field : d->Fields)
    if (field->FieldName.compare(fieldName, Qt::CaseInsensitive) == 0) {
      if (field->Tag != TField::StatusTag) return field.get();
      if (!status) status = field.get();
    }
  return status;
}

// Only status fields count here, so a user field of the same name never hides one.
TField* TMemData::FindStatusField(const QString& fieldName) const {
  for (const auto& field : d->Fields)
    if (field->Tag == TField::StatusTag && field->FieldName.compare(fieldName, Qt::CaseInsensitive) == 0) return field.get();
  return nullptr;
}

TField* TMemData::FirstMissingRequired() const {
  // An empty table in browse mode has no row to check; otherwise the row or buffer the fields
  // currently read is checked.
  if (!Active() || (IsEmpty() && State() == dsBrowse)) return nullptr;
  for (const auto& field : d->Fields)
    if (field->Required && (field->IsNull() || field->AsString().isEmpty())) return field.get();
  return nullptr;
}

QString TMemData::RequiredFieldMessage(const TField& field) {
  return QStringLiteral("Field '%1' must have a value").arg(field.DisplayName());
}

TField& TMemData::FieldByName(const QString& fieldName) const {
  TField* field = FindField(fieldName);
  if (!field) d->Raise(QStringLiteral("Field '%1' not found").arg(fieldName));
  return *field;
}

// Does nothing on an open table. Columns and rows are created fresh, so nothing stored before a
// Close survives, and a sort or filter set while closed takes effect on the empty view.
void TMemData::Open() {
  if (d->Active) return;
  d->CheckNotFrozen();
  d->CreateColumns();
  d->ResetRows();
  d->FieldsChanged();
  d->Active = true;
  d->State = dsBrowse;
  // An empty view that is sorted or filtered already, so that appended rows take their places.
  d->RebuildView();
  d->NotifyChanged();
  // AfterScroll fires even though there is no row yet.
  d->Fire(AfterScroll);
}

// A pending edit is discarded without posting and every column is released; the field definitions
// stay.
void TMemData::Close() {
  if (!d->Active) return;
  d->CheckNotFrozen();
  d->ResetBuffer();
  d->State = dsInactive;
  d->Active = false;
  d->Columns.assign(d->Fields.size(), nullptr);
  d->ResetRows();
  d->NotifyChanged();
}

bool TMemData::Active() const { return d->Active; }
TDataSetState TMemData::State() const { return d->State; }
bool TMemData::ReadOnly() const { return d->ReadOnly; }
void TMemData::SetReadOnly(bool readOnly) {
  d->CheckNotFrozen();
  d->ReadOnly = readOnly;
}

// Freeze is const, so code holding a const table can freeze it. It nests, and each Freeze needs
// one Thaw.
void TMemData::Freeze() const {
  if (d->State == dsEdit || d->State == dsInsert)
    d->Raise(QStringLiteral("Table %1 cannot be frozen while a row is being edited").arg(d->Name));
  // What the const readers build on first use, built now: the map from stored to visible rows.
  if (d->Active && d->Phys > 0) d->PhysToVisible(0);
  // CheckNotFrozen in the setters tests this count.
  ++d->Frozen;
}

void TMemData::Thaw() const {
  QB_ASSERT(d->Frozen > 0);
  --d->Frozen;
}

bool TMemData::Frozen() const { return d->Frozen > 0; }

// Freezes the tables in order. If one refuses, for example because it is being edited, the tables
// frozen so far are thawed before the exception goes on, so no table stays frozen.
TFrozenTables::TFrozenTables(std::initializer_list<const TMemData*> tables) {
  FTables.reserve(tables.size());
  try {
    for (const TMemData* table : tables) {
      table->Freeze();
      FTables.push_back(table);
    }
  } catch (...) {
    for (const TMemData* table : FTables) table->Thaw();
    throw;
  }
}

// Thaws every table this object froze, balancing the constructor.
TFrozenTables::~TFrozenTables() {
  for (const TMemData* table : FTables) table->Thaw();
}
// Outside edit and insert, nothing counts as modified.
bool TMemData::Modified() const { return (d->State == dsEdit || d->State == dsInsert) && d->AnyModified; }

// ---- Cursor

int TMemData::RecordCount() const { return d->Active ? d->RowCount() : 0; }
bool TMemData::IsEmpty() const { return RecordCount() == 0; }
// RecNo is 1-based; it is 0 when the table is closed or has no current row.
int TMemData::RecNo() const { return d->Active && d->Cur >= 0 ? d->Cur + 1 : 0; }

void TMemData::SetRecNo(int recNo) {
  d->CheckActive();
  d->CheckBrowseMode();
  const int n = d->RowCount();
  if (n == 0) return;
  // Out-of-range numbers are clamped: 0 goes to row 1, and 99 on a five-row table goes to row 5.
  // An empty table is left as it is.
  d->GoTo(std::clamp(recNo, 1, n) - 1);
}

void TMemData::First() {
  d->CheckActive();
  d->CheckBrowseMode();
  // Calculated values held for the old row are dropped before the cursor moves.
  d->InvalidateCalc();
  const int n = d->RowCount();
  // First sets Bof even on a filled table, and Eof only when the table is empty.
  d->Cur = n > 0 ? 0 : -1;
  d->Bof = true;
  d->Eof = n == 0;
  d->NotifyCursor();
  d->Fire(AfterScroll);
}

void TMemData::Last() {
  d->CheckActive();
  d->CheckBrowseMode();
  d->InvalidateCalc();
  const int n = d->RowCount();
  // On an empty table Cur becomes -1, and Bof and Eof are both true.
  d->Cur = n - 1;
  d->Eof = true;
  d->Bof = n == 0;
  d->NotifyCursor();
  d->Fire(AfterScroll);
}

void TMemData::Next() { d->MoveBy(1); }
void TMemData::Prior() { d->MoveBy(-1); }
void TMemData::MoveBy(int distance) { d->MoveBy(distance); }
// A closed table reports both ends.
bool TMemData::Bof() const { return !d->Active || d->Bof; }
bool TMemData::Eof() const { return !d->Active || d->Eof; }

// ---- Bookmarks: the RecId of the row as text.

QString TMemData::Bookmark() const {
  // Empty when there is no current row, so an empty bookmark never names a row.
  if (!d->Active || d->Cur < 0 || d->Cur >= d->RowCount()) return QString();
  // The bookmark is the decimal RecId of the cursor's row, read from column 0.
  return QString::number(d->Columns[0]->Int64(d->VisibleToPhys(d->Cur)));
}

bool TMemData::BookmarkValid(const QString& bookmark) const {
  bool ok = false;
  const qint64 recId = bookmark.toLongLong(&ok);
  if (!ok || !d->Active) return false;
  const int phys = d->FindPhysByRecId(recId);
  // A row that exists but is hidden by the filter is not valid.
  return phys >= 0 && d->PhysToVisible(phys) >= 0;
}

void TMemData::GotoBookmark(const QString& bookmark) {
  d->CheckActive();
  d->CheckBrowseMode();
  bool ok = false;
  const qint64 recId = bookmark.toLongLong(&ok);
  const int phys = ok ? d->FindPhysByRecId(recId) : -1;
  const int row = phys >= 0 ? d->PhysToVisible(phys) : -1;
  // Raises on text that is no number, on a RecId no longer present, and on a row hidden by the
  // filter.
  if (row < 0) d->Raise(QStringLiteral("Record not found (bookmark '%1' in table %2)").arg(bookmark, d->Name));
  d->GoTo(row);
}

// ---- Editing

void TMemData::Append() { d->StartInsert(true); }
void TMemData::Insert() { d->StartInsert(false); }

void TMemData::Edit() {
  d->CheckCanModify();
  // A second Edit while editing changes nothing, and on an empty table Edit starts an append
  // instead.
  if (d->State == dsEdit || d->State == dsInsert) return;
  if (d->RowCount() == 0) return d->StartInsert(true);
  d->ResetBuffer();
  // The edited row is held by physical position, not by view row.
  d->EditPhys = d->VisibleToPhys(d->Cur);
  d->State = dsEdit;
  d->Fire(AfterEdit);
}

void TMemData::Post() { d->Post(); }
void TMemData::Cancel() { d->Cancel(); }
void TMemData::Delete() { d->Delete(); }

// ---- Search and order

bool TMemData::Locate(const QString& fieldNames, const QVariant& values, TLocateOptions options) {
  d->CheckActive();
  d->CheckBrowseMode();
  // When nothing is found, the cursor stays where it was.
  const int row = LocateRow(fieldNames, values, options);
  if (row < 0) return false;
  d->GoTo(row);
  return true;
}

int TMemData::LocateRow(const QString& fieldNames, const QVariant& values, TLocateOptions options) const {
  // LocateRow only searches and never moves the cursor; the names are split by ParseFieldList.
  const std::vector<int> fields = d->ParseFieldList(fieldNames);
  return d->FindRow(fields, values, options.CaseInsensitive);
}

QString TMemData::SortedField() const { return d->SortedField; }

void TMemData::SetSortedField(const QString& fieldName) {
  d->CheckNotFrozen();
  // An empty name removes the sort; only data fields can be sort keys.
  if (!fieldName.isEmpty() && FieldByName(fieldName).FieldKind != fkData)
    d->Raise(QStringLiteral("Table %1 cannot be sorted by the calculated or lookup field '%2'").arg(d->Name, fieldName));
  if (d->Active) d->CheckBrowseMode();
  d->SortedField = fieldName;
  if (!d->Active) return;
  // The cursor follows its physical row across the rebuild: a row shown at view row 0 before may
  // be view row 3 after. If the row is no longer visible, the cursor falls back to the first row.
  const int phys = d->Cur >= 0 ? d->VisibleToPhys(d->Cur) : -1;
  d->RebuildView();
  const int n = d->RowCount();
  d->Cur = phys >= 0 ? d->PhysToVisible(phys) : -1;
  if (d->Cur < 0) d->Cur = n > 0 ? 0 : -1;
  // After a resort, Bof and Eof are both false unless the table is empty.
  d->Bof = d->Eof = n == 0;
  d->NotifyChanged();
}

void TMemData::AddIndex(const QString& fieldName) {
  d->CheckNotFrozen();
  const int field = FieldByName(fieldName).Index();
  // The name is kept once, compared case-insensitively, so the index can be built again later. It
  // is built now only when the table is open and the field is stored.
  if (!d->KeptIndexes.contains(fieldName, Qt::CaseInsensitive)) d->KeptIndexes.append(fieldName);
  if (d->Active && d->IsData(field)) d->FindOrBuildIndex({field}, false);
}

// ---- Whole-table operations

void TMemData::CopyFromDataSet(const TMemData& source) { CopyFromDataSet(source, QStringList()); }

// Appends the source's visible rows to this table, matching fields by name and opening the table
// first if needed. Fields in skipFields are filled with NULL, and RecIds are always new.
void TMemData::CopyFromDataSet(const TMemData& source, const QStringList& skipFields, bool skipStatusFields) {
  if (&source == this) d->Raise(QStringLiteral("Table %1 cannot be copied into itself").arg(d->Name));
  TImpl& s = *source.d;
  s.CheckActive();
  if (!d->Active) Open();
  d->CheckBrowseMode();
  // sourceOf maps each target field to the source field it takes values from, with -1 meaning
  // NULLs. sameKind marks the pairs whose columns can be copied or shared without conversion.
  std::vector<int> sourceOf(d->Fields.size(), -1);
  std::vector<bool> sameKind(d->Fields.size(), false);
  // The loop starts at 1 because the target numbers its own RecIds.
  for (int f = 1; f < d->FieldCount(); ++f) {
    const TField& field = *d->Fields[size_t(f)];
    if (!d->IsData(f) || skipFields.contains(field.FieldName, Qt::CaseInsensitive)) continue;
    // A status field takes only the source's status field of its name (never a user's column
    // named alike); any other field its namesake, a field that is no status field first.
    const bool status = field.Tag == TField::StatusTag;
    if (status && skipStatusFields) continue;
    const TField* from = status ? source.FindStatusField(field.FieldName) : source.FindField(field.FieldName);
    // A source's RecId is never copied into a user field of that name, and fields whose type the
    // columns cannot store are skipped.
    if (!from || from->Index() == 0 || !CanStoreFieldType(from->DataType)) continue;
    sourceOf[size_t(f)] = from->Index();
    // A calculated or lookup source field is never sameKind, so it is converted from its computed
    // value.
    sameKind[size_t(f)] = s.IsData(from->Index()) && s.KindOf(from->Index()) == d->KindOf(f);
  }
  const int n = s.RowCount();
  // Sharing needs a source that is neither filtered nor sorted by anything but RecId and has no
  // deleted or inserted rows, and an empty target. Copying a freshly filled 1000-row table into a
  // new one then shares each column instead of copying 1000 cells per field.
  const bool shareable = s.ViewIsBase && s.BaseIdentity && d->Phys == 0;
  // The source's visible rows, unless they are simply its physical rows.
  std::vector<int> rows;
  if (!shareable) {
    rows.resize(size_t(n));
    for (int i = 0; i < n; ++i) rows[size_t(i)] = s.VisibleToPhys(i);
  }
  auto sourceRow = [&](int i) { return shareable ? i : rows[size_t(i)]; };
  // Fields of other kinds (or calculated in the source) go value by value.
  auto convertInto = [&](TMemColumn& column, int f) {
    const int from = sourceOf[size_t(f)];
    column.Reserve(column.Count() + n);
    for (int i = 0; i < n; ++i) {
      TCellValue cell;
      // A value that cannot be converted to the target kind becomes NULL instead of raising.
      if (!VariantToCell(s.ValueOf(from, {sourceRow(i), false}), d->KindOf(f), cell)) cell = TCellValue();
      column.AppendCell(cell);
    }
  };
  if (shareable) {
    // The source's visible rows are its physical rows: share the columns.
    for (int f = 0; f < d->FieldCount(); ++f) {
      if (!d->Columns[size_t(f)]) continue;
      // The shared path renumbers RecIds from 1 to n with a sequence column. For sameKind fields
      // the target then holds the very column object of the source.
      if (f == 0) d->Columns[0] = TMemColumn::MakeSequence(1, n);
      else if (sameKind[size_t(f)]) d->Columns[size_t(f)] = s.Columns[size_t(sourceOf[size_t(f)])];
      else {
        auto column = d->NewColumn(f);
        if (sourceOf[size_t(f)] >= 0) convertInto(*column, f);
        else column->AppendNulls(n);
        d->Columns[size_t(f)] = column;
      }
    }
    d->Phys = n;
    d->MaxRecId = n;
    // Indexes described the replaced columns, so they are dropped; KeptIndexes still holds their
    // field names.
    d->DropIndexes();
    d->InvalidateCalc();
    d->RebuildView();
  } else {
    for (int f = 0; f < d->FieldCount(); ++f) {
      if (!d->Columns[size_t(f)]) continue;
      TMemColumn& column = d->Writable(f);
      // New RecIds continue after MaxRecId, so with MaxRecId 10 and three rows they are 11, 12 and
      // 13. AppendRows copies the listed physical rows in the source's view order.
      if (f == 0)
        for (int i = 0; i < n; ++i) column.AppendInt64(d->MaxRecId + 1 + i);
      else if (sameKind[size_t(f)]) column.AppendRows(*s.Columns[size_t(sourceOf[size_t(f)])], rows.data(), n);
      else if (sourceOf[size_t(f)] >= 0) convertInto(column, f);
      else column.AppendNulls(n);
    }
    d->MaxRecId += n;
    d->AppendPhysicalRows(n);
  }
  const int count = d->RowCount();
  // The cursor keeps its row number if that is still valid, otherwise it goes to the first row.
  if (d->Cur < 0 || d->Cur >= count) d->Cur = count > 0 ? 0 : -1;
  d->Bof = d->Cur <= 0;
  d->Eof = count == 0;
  d->NotifyChanged();
}

// Builds a table with the same definition, copying the sort field name and the kept index names
// but not the filter flag. Without withRows the clone is returned closed; with rows, the source
// must be open.
std::unique_ptr<TMemData> TMemData::Clone(const QString& name, bool withRows) const {
  auto table = std::make_unique<TMemData>(name);
  // RecId's definition is copied as well, so a changed label or width carries over.
  CopyFieldDefinition(*d->Fields[0], table->Fields(0));
  for (int f = 1; f < d->FieldCount(); ++f) {
    const TField& source = *d->Fields[size_t(f)];
    CopyFieldDefinition(source, table->AddField(source.FieldName, source.DataType, source.Size));
  }
  TImpl& t = *table->d;
  t.SortedField = d->SortedField;
  t.KeptIndexes = d->KeptIndexes;
  if (withRows) {
    d->CheckActive();
    t.Active = true;
    t.State = dsBrowse;
    t.FieldsChanged();
    t.Columns = d->Columns;  // shared until either table writes
    t.Phys = d->Phys;
    // Deleted markers and the base order are copied along with the shared columns, so the clone
    // shows the same live rows in the same base order. Its view is then rebuilt for its own sort.
    t.Dead = d->Dead;
    t.DeadCount = d->DeadCount;
    t.BaseIdentity = d->BaseIdentity;
    t.Base = d->Base;
    t.MaxRecId = d->MaxRecId;
    t.RebuildView();
    const int n = t.RowCount();
    // The clone's cursor starts at the first row, wherever the source's cursor was.
    t.Cur = n > 0 ? 0 : -1;
    t.Bof = true;
    t.Eof = n == 0;
  }
  return table;
}

void TMemData::SaveToTextFile(const QString& fileName) const { TMemDataText::Save(*this, fileName); }
void TMemData::LoadFromTextFile(const QString& fileName) { TMemDataText::Load(*this, fileName); }

// ---- Attached views

void TMemData::DisableControls() {
  // Only the outermost call records the cursor and clears the pending flag; nested calls just
  // count.
  if (d->DisableCount++ == 0) {
    d->CursorAtDisable = d->Cur;
    d->PendingChange = false;
  }
}

void TMemData::EnableControls() {
  // An unmatched EnableControls is ignored.
  if (d->DisableCount == 0) return;
  if (--d->DisableCount > 0) return;
  // While disabled, Tell only set PendingChange, so one DataSetChanged stands in for every notice.
  // If nothing changed but the cursor moved, observers hear about the cursor only.
  if (d->PendingChange) {
    d->PendingChange = false;
    d->NotifyChanged();
  } else if (d->Cur != d->CursorAtDisable) d->NotifyCursor();
}

bool TMemData::ControlsDisabled() const { return d->DisableCount > 0; }

void TMemData::AddObserver(TMemDataObserver* observer) {
  // Null and an observer already registered are ignored. Observers are not owned by the table.
  if (observer && std::find(d->Observers.begin(), d->Observers.end(), observer) == d->Observers.end())
    d->Observers.push_back(observer);
}

void TMemData::RemoveObserver(TMemDataObserver* observer) {
  // Tell walks a copy of the list, so an observer removed during a notification still receives
  // that notification.
  d->Observers.erase(std::remove(d->Observers.begin(), d->Observers.end(), observer), d->Observers.end());
}

// ---- Direct access by visible row

namespace {
// Field numbers are checked with QB_ASSERT.
inline void CheckField(const TMemData& table, int field) { QB_ASSERT(field >= 0 && field < table.FieldCount()); }
}  // namespace

bool TMemData::IsNullAt(int row, int field) const {
  CheckField(*this, field);
  // row is a visible row; CheckedPhys turns it into the physical row.
  return d->IsNullIn(field, {d->CheckedPhys(row), false});
}

QVariant TMemData::ValueAt(int row, int field) const {
  CheckField(*this, field);
  return d->ValueOf(field, {d->CheckedPhys(row), false});
}

QString TMemData::DisplayTextAt(int row, int field) const {
  CheckField(*this, field);
  const TField& f = *d->Fields[size_t(field)];
  return CellToDisplayText(d->CellOf(field, {d->CheckedPhys(row), false}), f.StorageKind(), f.DataType);
}

qint64 TMemData::Int64At(int row, int field) const {
  CheckField(*this, field);
  const int p = d->CheckedPhys(row);
  const TMemColumn* c = d->Col(field);
  // The fast path reads a stored integer column directly, with NULL as 0. Other kinds and
  // calculated fields go through the cell.
  if (c && c->Kind() == skInt64) return c->IsNull(p) ? 0 : c->Int64(p);
  return CellToInt64(d->CellOf(field, {p, false}), d->KindOf(field));
}

double TMemData::DoubleAt(int row, int field) const {
  CheckField(*this, field);
  const int p = d->CheckedPhys(row);
  const TMemColumn* c = d->Col(field);
  if (c && c->Kind() == skDouble) return c->IsNull(p) ? 0 : c->Double(p);
  return CellToDouble(d->CellOf(field, {p, false}), d->KindOf(field));
}

bool TMemData::BoolAt(int row, int field) const {
  CheckField(*this, field);
  const int p = d->CheckedPhys(row);
  const TMemColumn* c = d->Col(field);
  // NULL reads as false.
  if (c && c->Kind() == skBool) return !c->IsNull(p) && c->Bool(p);
  return CellToBool(d->CellOf(field, {p, false}), d->KindOf(field));
}

// out receives -1 for NULL and otherwise 0 or 1, one entry per row starting at firstRow.
void TMemData::BoolsAt(int field, int firstRow, int count, qint8* out) const {
  CheckField(*this, field);
  if (count <= 0) return;
  // Checking the first and the last row covers the whole range, since visible rows run from 0 to
  // RowCount - 1.
  d->CheckedPhys(firstRow);
  d->CheckedPhys(firstRow + count - 1);
  const TMemColumn* c = d->Col(field);
  // A field that is not a stored Boolean column is read row by row through the general accessors.
  if (!c || c->Kind() != skBool) {
    for (int i = 0; i < count; ++i) out[i] = IsNullAt(firstRow + i, field) ? qint8(-1) : qint8(BoolAt(firstRow + i, field));
    return;
  }
  for (int i = 0; i < count; ++i) {
    const int p = d->VisibleToPhys(firstRow + i);
    out[i] = c->IsNull(p) ? qint8(-1) : qint8(c->Bool(p));
  }
}

void TMemData::RecIdsAt(int firstRow, int count, int* recIds) const {
  if (count <= 0) return;
  d->CheckedPhys(firstRow);
  d->CheckedPhys(firstRow + count - 1);
  const TMemColumn& c = *d->Columns[0];
  // Each RecId is narrowed to int.
  for (int i = 0; i < count; ++i) recIds[i] = int(c.Int64(d->VisibleToPhys(firstRow + i)));
}

QAnyStringView TMemData::TextAt(int row, int field) const {
  CheckField(*this, field);
  const int p = d->CheckedPhys(row);
  const TMemColumn* c = d->Col(field);
  // Text and decimal columns hand out a view of their own storage, and NULL gives a null view.
  if (c && (c->Kind() == skText || c->Kind() == skDecimal)) return c->IsNull(p) ? QAnyStringView() : c->Text(p);
  // Other kinds: the display text, valid until the next call.
  d->CheckNotFrozen();
  // Scratch is overwritten on each such call, so an earlier view returned this way stops holding.
  // The check just before refuses the write on a frozen table.
  d->Scratch = DisplayTextAt(row, field);
  return d->Scratch;
}

TTimeStamp TMemData::TimeStampAt(int row, int field) const {
  CheckField(*this, field);
  const int p = d->CheckedPhys(row);
  const TMemColumn* c = d->Col(field);
  if (c && c->Kind() == skTimeStamp) return c->IsNull(p) ? TTimeStamp() : c->Stamp(p);
  return CellToStamp(d->CellOf(field, {p, false}), d->KindOf(field));
}

QByteArray TMemData::BytesAt(int row, int field) const {
  CheckField(*this, field);
  const int p = d->CheckedPhys(row);
  const TMemColumn* c = d->Col(field);
  if (c && c->Kind() == skBlob) return c->IsNull(p) ? QByteArray() : c->Bytes(p);
  return CellToBytes(d->CellOf(field, {p, false}), d->KindOf(field), d->Fields[size_t(field)]->DataType);
}

int TMemData::RecIdAt(int row) const { return int(d->Columns[0]->Int64(d->CheckedPhys(row))); }

// Compares stored cells only. Fields without a column, or of different storage kinds, are never
// the same. Two NULLs are the same, but a NULL and a value are not.
bool TMemData::SameCellAt(int row, int field, const TMemData& other, int otherRow, int otherField) const {
  CheckField(*this, field);
  CheckField(other, otherField);
  const TMemColumn* a = d->Col(field);
  const TMemColumn* b = other.d->Col(otherField);
  if (!a || !b || a->Kind() != b->Kind()) return false;
  const int pa = d->CheckedPhys(row), pb = other.d->CheckedPhys(otherRow);
  const bool na = a->IsNull(pa), nb = b->IsNull(pb);
  if (na || nb) return na && nb;
  return a->CellEqualsRow(pa, *b, pb, false);
}

// Writes directly into a stored Boolean column in browse mode, without going through the edit
// buffer.
void TMemData::SetBoolAt(int row, int field, bool value) {
  CheckField(*this, field);
  d->CheckCanModify();
  d->CheckBrowseMode();
  if (field == 0 || !d->IsData(field) || d->KindOf(field) != skBool)
    d->Raise(QStringLiteral("Field '%1' of table %2 is no Boolean data field").arg(d->Fields[size_t(field)]->FieldName, d->Name));
  const int p = d->CheckedPhys(row);
  const TMemColumn& column = *d->Columns[size_t(field)];
  // An unchanged value writes nothing and notifies nobody.
  if (!column.IsNull(p) && column.Bool(p) == value) return;
  bool indexed = false;
  for (const auto& index : d->Indexes) indexed = indexed || index->Covers(field);
  // The row's index entries are removed before the write and added back after it, so no index
  // holds the old key.
  if (indexed) d->IndexRemove(p);
  d->Writable(field).SetBool(p, value);
  if (indexed) d->IndexAdd(p);
  d->InvalidateCalc();
  // When the row may move or leave the view, the view is rebuilt and the cursor follows its
  // physical row. If that row is gone, row 7 with five rows left sends the cursor to 4, and with
  // no rows left to -1.
  if (d->SortFieldIndex() == field || d->Filtered) {
    const int current = d->Cur >= 0 ? d->VisibleToPhys(d->Cur) : -1;
    d->RebuildView();
    const int n = d->RowCount();
    d->Cur = current >= 0 ? d->PhysToVisible(current) : -1;
    if (d->Cur < 0) d->Cur = std::min(std::max(row, 0), n - 1);
    d->Bof = d->Eof = n == 0;
    d->NotifyChanged();
  } else d->Tell([row](TMemDataObserver* o) { o->RowChanged(row); });
}

// Copies one cell from another table, or from this one, into a stored field of a visible row. It
// reads straight from the source column when DirectCopyCell allows it, and through the source's
// value otherwise.
void TMemData::CopyValueAt(int row, int field, const TMemData& other, int otherRow, int otherField) {
  CheckField(*this, field);
  CheckField(other, otherField);
  d->CheckCanModify();
  d->CheckBrowseMode();
  if (field == 0 || !d->IsData(field))
    d->Raise(QStringLiteral("Field '%1' of table %2 is no data field").arg(d->Fields[size_t(field)]->FieldName, d->Name));
  TCellValue cell;
  if (!DirectCopyCell(other.d->Col(otherField), other.d->CheckedPhys(otherRow), d->KindOf(field), cell)) {
    QString error;
    // Unlike CopyFromDataSet, a value that does not fit the target kind raises here.
    if (!VariantToCell(other.ValueAt(otherRow, otherField), d->KindOf(field), cell, &error))
      d->Raise(QStringLiteral("Field '%1': %2").arg(d->Fields[size_t(field)]->FieldName, error));
  }
  d->WriteCellAt(row, field, cell);
}

// values holds -1 to leave a row untouched, and 0 or 1 to set it.
void TMemData::SetBoolsAt(int field, int firstRow, const qint8* values, int count) {
  CheckField(*this, field);
  d->CheckCanModify();
  d->CheckBrowseMode();
  if (field == 0 || !d->IsData(field) || d->KindOf(field) != skBool)
    d->Raise(QStringLiteral("Field '%1' of table %2 is no Boolean data field").arg(d->Fields[size_t(field)]->FieldName, d->Name));
  if (count <= 0) return;
  d->CheckedPhys(firstRow);
  d->CheckedPhys(firstRow + count - 1);
  bool indexed = false;
  for (const auto& index : d->Indexes) indexed = indexed || index->Covers(field);
  if (indexed || d->SortFieldIndex() == field || d->Filtered || d->DisableCount == 0) {
    // Rows may move or views listen row by row: the single-row path keeps all of that.
    for (int i = 0; i < count; ++i)
      if (values[i] >= 0) SetBoolAt(firstRow + i, field, values[i] != 0);
    return;
  }
  bool any = false;
  TMemColumn* column = nullptr;
  // The bulk path runs only with controls disabled and nothing indexed, sorted or filtered on the
  // field, so no row moves and one notice suffices.
  for (int i = 0; i < count; ++i) {
    const qint8 v = values[i];
    if (v < 0) continue;
    const int p = d->VisibleToPhys(firstRow + i);
    const TMemColumn& current = *d->Columns[size_t(field)];
    if (!current.IsNull(p) && current.Bool(p) == (v != 0)) continue;
    // The column is made writable only once a value actually differs.
    if (!column) column = &d->Writable(field);
    column->SetBool(p, v != 0);
    any = true;
  }
  if (!any) return;
  d->InvalidateCalc();
  d->NotifyChanged();  // controls are disabled: remembered for when they are enabled
}

bool TMemData::SharesStorage(int field, const TMemData& other, int otherField) const {
  CheckField(*this, field);
  CheckField(other, otherField);
  const auto& mine = d->Columns[size_t(field)];
  // True only when both fields use the same column object, as after Clone with rows or a shared
  // copy. A field without a column shares nothing.
  return mine && mine == other.d->Columns[size_t(otherField)];
}

// ---- Events, filter

bool TMemData::Filtered() const { return d->Filtered; }

void TMemData::SetFiltered(bool filtered) {
  d->CheckNotFrozen();
  // Setting the same value again does nothing, not even a move to the first row.
  if (d->Filtered == filtered) return;
  if (d->Active) d->CheckBrowseMode();
  d->Filtered = filtered;
  // A closed table only stores the flag; Open applies it when it builds the view.
  if (!d->Active) return;
  d->RebuildView();
  d->NotifyChanged();
  // A change of filter always moves the cursor to the first row and fires AfterScroll.
  First();
}

void TMemData::Refresh() {
  d->CheckActive();
  d->CheckBrowseMode();
  // Lookup caches are emptied and calculated values dropped. Then the filter and sort are applied
  // afresh, and the cursor keeps its row when that row is still visible.
  for (auto& cache : d->LookupCaches) cache.clear();
  d->InvalidateCalc();
  const int phys = d->Cur >= 0 ? d->VisibleToPhys(d->Cur) : -1;
  d->RebuildView();
  const int n = d->RowCount();
  d->Cur = phys >= 0 ? d->PhysToVisible(phys) : -1;
  if (d->Cur < 0) d->Cur = n > 0 ? 0 : -1;
  d->Bof = d->Eof = n == 0;
  d->NotifyChanged();
}

// ---- TMemDataWriter

TMemDataWriter::TMemDataWriter(TMemData& table, int expectedRows) : FTable(table) {
  // A table takes one writer at a time, started in browse mode on an open table. New rows begin at
  // physical row FFirst and stay outside the table's orders until the writer is destroyed.
  TMemData::TImpl& d = *table.d;
  d.CheckActive();
  d.CheckBrowseMode();
  if (d.Writers > 0) d.Raise(QStringLiteral("Table %1 already has a writer").arg(d.Name));
  ++d.Writers;
  FFirst = d.Phys;
  FColumns.assign(size_t(d.FieldCount()), nullptr);
  for (int f = 0; f < d.FieldCount(); ++f)
    if (d.Columns[size_t(f)]) {
      // Every stored column is made writable and reserved once for the expected rows; a negative
      // count reserves nothing extra.
      FColumns[size_t(f)] = &d.Writable(f);
      FColumns[size_t(f)]->Reserve(d.Phys + std::max(expectedRows, 0));
    }
}

TMemDataWriter::~TMemDataWriter() {
  TMemData::TImpl& d = *FTable.d;
  --d.Writers;
  // A row begun and never ended (an exception while filling it) is dropped.
  const int rows = FFirst + FAdded;
  for (int f = 0; f < d.FieldCount(); ++f)
    if (d.Columns[size_t(f)] && d.Columns[size_t(f)]->Count() > rows) d.Writable(f).Truncate(rows);
  if (FAdded == 0) return;
  try {
    const bool plain = d.ViewIsBase;
    const int before = d.RowCount();
    // MaxRecId advances by the rows whose RecIds FinishRows already assigned: from 10 with three
    // rows it becomes 13, matching ids 11 to 13.
    d.MaxRecId += FAdded;
    d.AppendPhysicalRows(FAdded);
    // A table that had no current row gets one at the first new row.
    if (d.Cur < 0 && d.RowCount() > 0) {
      d.Cur = 0;
      d.Bof = true;
      d.Eof = false;
    }
    // In an unfiltered, unsorted view the rows land at its end, so observers get one RowsInserted;
    // otherwise the whole view counts as changed.
    if (plain) {
      const int added = d.RowCount() - before;
      d.Tell([before, added](TMemDataObserver* o) { o->RowsInserted(before, added); });
    } else d.NotifyChanged();
  } catch (...) {
    // A filter handler or an observer failed; the rows are stored all the same.
  }
}

TMemColumn& TMemDataWriter::Column(int field) {
  TMemData::TImpl& d = *FTable.d;
  if (FRow < 0) d.Raise(QStringLiteral("TMemDataWriter: a value was set outside BeginRow/EndRow"));
  // Field 0 is refused because FinishRows assigns the RecIds.
  if (field <= 0 || field >= int(FColumns.size()) || !FColumns[size_t(field)] || !d.IsData(field))
    d.Raise(QStringLiteral("TMemDataWriter: field %1 of table %2 cannot be written").arg(field).arg(d.Name));
  // The column made writable when the writer started, unless the table replaced it since.
  TMemColumn*& c = FColumns[size_t(field)];
  if (d.Columns[size_t(field)].get() != c) c = &d.Writable(field);
  return *c;
}

void TMemDataWriter::PutCell(int field, const TCellValue& value) {
  TMemColumn& c = Column(field);
  // The first write to a cell of the row appends it; a second write to the same cell overwrites
  // it.
  if (c.Count() == FRow) c.AppendCell(value);
  else c.SetCell(FRow, value);
}

void TMemDataWriter::BeginRow() {
  // Rows do not nest.
  if (FRow >= 0) FTable.d->Raise(QStringLiteral("TMemDataWriter: BeginRow before EndRow"));
  FRow = FFirst + FAdded;
}

void TMemDataWriter::SetNull(int field) {
  TMemColumn& c = Column(field);
  if (c.Count() == FRow) c.AppendNull();
  else c.SetNull(FRow);
}

void TMemDataWriter::SetInt64(int field, qint64 value) {
  TMemColumn& c = Column(field);
  // A matching kind at the row's end appends directly. Another kind is converted through a
  // QVariant with SetValue's checks, and otherwise the cell is overwritten.
  if (c.Kind() == skInt64 && c.Count() == FRow) return c.AppendInt64(value);
  if (c.Kind() != skInt64) return SetValue(field, QVariant(qlonglong(value)));
  TCellValue cell;
  cell.Null = false;
  cell.Int = value;
  PutCell(field, cell);
}

void TMemDataWriter::SetDouble(int field, double value) {
  TMemColumn& c = Column(field);
  if (c.Kind() == skDouble && c.Count() == FRow) return c.AppendDouble(value);
  if (c.Kind() != skDouble) return SetValue(field, QVariant(value));
  TCellValue cell;
  cell.Null = false;
  cell.Dbl = value;
  PutCell(field, cell);
}

void TMemDataWriter::SetBool(int field, bool value) {
  TMemColumn& c = Column(field);
  if (c.Kind() == skBool && c.Count() == FRow) return c.AppendBool(value);
  if (c.Kind() != skBool) return SetValue(field, QVariant(value));
  TCellValue cell;
  cell.Null = false;
  cell.Bool = value;
  PutCell(field, cell);
}

void TMemDataWriter::SetText(int field, QStringView value) {
  TMemColumn& c = Column(field);
  const bool text = c.Kind() == skText || c.Kind() == skDecimal;
  if (text && c.Count() == FRow) return c.AppendText(value);
  if (!text) return SetValue(field, QVariant(value.toString()));
  TCellValue cell;
  cell.Null = false;
  cell.Text = value.toString();
  PutCell(field, cell);
}

void TMemDataWriter::SetUtf8(int field, const char* data, qsizetype size) {
  TMemColumn& c = Column(field);
  const bool text = c.Kind() == skText || c.Kind() == skDecimal;
  // UTF-8 bytes go straight into a text column at the row's end; otherwise they are decoded and
  // take SetText's path.
  if (text && c.Count() == FRow) return c.AppendUtf8(data, size);
  SetText(field, Utf8BytesToString(QByteArrayView(data, size)));
}

void TMemDataWriter::SetTimeStamp(int field, const TTimeStamp& value) {
  TMemColumn& c = Column(field);
  if (c.Kind() == skTimeStamp && c.Count() == FRow) return c.AppendStamp(value);
  if (c.Kind() != skTimeStamp) return SetValue(field, QVariant::fromValue(value));
  TCellValue cell;
  cell.Null = false;
  cell.Stamp = value;
  PutCell(field, cell);
}

void TMemDataWriter::SetBytes(int field, QByteArrayView value) {
  TMemColumn& c = Column(field);
  if (c.Kind() == skBlob && c.Count() == FRow) return c.AppendBytes(value);
  if (c.Kind() != skBlob) return SetValue(field, QVariant(value.toByteArray()));
  TCellValue cell;
  cell.Null = false;
  cell.Bytes = value.toByteArray();
  PutCell(field, cell);
}

void TMemDataWriter::SetValue(int field, const QVariant& value) {
  TMemColumn& c = Column(field);
  TCellValue cell;
  QString error;
  // A value that cannot be converted raises with the field name and the conversion's message.
  if (!VariantToCell(value, c.Kind(), cell, &error))
    FTable.d->Raise(QStringLiteral("Field '%1': %2").arg(FTable.Fields(field).FieldName, error));
  PutCell(field, cell);
}

void TMemDataWriter::CopyValue(int field, const TMemData& other, int otherRow, int otherField) {
  TMemColumn& c = Column(field);
  const TMemColumn* from = other.d->Col(otherField);
  const int p = other.d->CheckedPhys(otherRow);
  // A direct copy needs a stored source column of the same kind, a target cell not yet written,
  // and another table as the source. Anything else goes through ValueAt and SetValue.
  if (from && from->Kind() == c.Kind() && c.Count() == FRow && &other != &FTable) {
    switch (c.Kind()) {
      case skInt64: return from->IsNull(p) ? c.AppendNull() : c.AppendInt64(from->Int64(p));
      case skDouble: return from->IsNull(p) ? c.AppendNull() : c.AppendDouble(from->Double(p));
      case skBool: return from->IsNull(p) ? c.AppendNull() : c.AppendBool(from->Bool(p));
      // A stored decimal is its exact text, which SetValue would keep as it is.
      case skText:
      case skDecimal: return from->IsNull(p) ? c.AppendNull() : c.AppendTextOf(*from, p);
      case skTimeStamp: return from->IsNull(p) ? c.AppendNull() : c.AppendStamp(from->Stamp(p));
      case skBlob: return from->IsNull(p) ? c.AppendNull() : c.AppendBytes(from->Bytes(p));
      default: break;
    }
  }
  SetValue(field, other.ValueAt(otherRow, otherField));
}

// A block reserves rows after the last finished one. BlockRow picks a row within it, BlockColumn
// gives the column to fill, and EndBlock finishes all the rows at once.
void TMemDataWriter::BeginBlock(int rows) {
  if (FRow >= 0) FTable.d->Raise(QStringLiteral("TMemDataWriter: BeginBlock inside a row or block"));
  // A negative row count is treated as 0.
  FBlockRows = std::max(rows, 0);
  FRow = FFirst + FAdded;
}

TMemColumn& TMemDataWriter::BlockColumn(int field) {
  if (FBlockRows <= 0) FTable.d->Raise(QStringLiteral("TMemDataWriter: BlockColumn outside a block"));
  return Column(field);
}

void TMemDataWriter::BlockRow(int row) {
  if (row < 0 || row >= FBlockRows) FTable.d->Raise(QStringLiteral("TMemDataWriter: row %1 is not in the block").arg(row));
  // row is relative to the block's start: row 2 in a block begun at physical row 100 writes
  // physical row 102.
  FRow = FFirst + FAdded + row;
}

void TMemDataWriter::EndBlock() {
  // A block of zero rows, or an EndBlock without BeginBlock, only resets.
  if (FRow < 0 || FBlockRows <= 0) {
    FRow = -1;
    FBlockRows = 0;
    return;
  }
  FinishRows(FBlockRows, nullptr);
  FBlockRows = 0;
  FRow = -1;
}

void TMemDataWriter::FinishRows(int rows, const TMemData* from) {
  TMemData::TImpl& d = *FTable.d;
  // end is the physical row count once these rows are finished. Every stored column is padded with
  // NULLs up to it, so any cell left unset is NULL.
  const int end = FFirst + FAdded + rows;
  const int n = std::min(d.FieldCount(), int(FColumns.size()));
  for (int f = 1; f < n; ++f) {
    TMemColumn* c = FColumns[size_t(f)];
    if (!c || !d.Columns[size_t(f)]) continue;
    // Fetched again if the table has replaced the column since.
    if (d.Columns[size_t(f)].get() != c) c = FColumns[size_t(f)] = &d.Writable(f);
    // With a source table, its whole column for the field at the same position is appended, and
    // the kinds must match field by field.
    if (const TMemColumn* other = from ? from->d->Col(f) : nullptr) {
      if (other->Kind() != c->Kind())
        d.Raise(QStringLiteral("TMemDataWriter: field %1 of table %2 is not of the same kind").arg(f).arg(from->d->Name));
      c->AppendColumn(*other);
    }
    if (c->Count() < end) c->AppendNulls(end - c->Count());
  }
  TMemColumn& ids = d.Writable(0);
  // RecIds continue after those this writer already added: with MaxRecId 10 and two rows done,
  // three more rows get 13, 14 and 15.
  for (int k = 0; k < rows; ++k) ids.AppendInt64(d.MaxRecId + FAdded + 1 + k);
  FAdded += rows;
}

void TMemDataWriter::AppendTable(const TMemData& other) {
  TMemData::TImpl& d = *FTable.d;
  const TMemData::TImpl& o = *other.d;
  if (FRow >= 0) d.Raise(QStringLiteral("TMemDataWriter: AppendTable inside a row or block"));
  // The other table must have the same number of fields and no writer of its own; fields are
  // matched by position, not by name.
  if (o.FieldCount() != d.FieldCount() || o.Writers > 0)
    d.Raise(QStringLiteral("TMemDataWriter: table %1 cannot be appended to %2").arg(o.Name, d.Name));
  // An empty table appends nothing.
  if (o.Phys > 0) FinishRows(o.Phys, &other);
}

void TMemDataWriter::EndRow() {
  if (FRow < 0 || FBlockRows > 0) FTable.d->Raise(QStringLiteral("TMemDataWriter: EndRow without BeginRow"));
  // A block of one row: the fields it left unset become NULL, and it gets its number.
  FBlockRows = 1;
  EndBlock();
}
