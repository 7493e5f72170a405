/*
 * Implements an in-memory table that stores each data field in its own column, indexed by physical
 * row. Field 0 holds a RecId that rises with the physical position. Rows reach the cursor through
 * two layers. Base is the stored order, kept as an implicit identity until an insert or delete
 * needs it written out. View is the filtered and sorted order, with Pos as its lazily built
 * inverse. Edits collect in Buffer with per-field Modified flags, and PostInsert or PostEdit then
 * write the columns, update the indexes and view, and notify observers. Deletes only mark rows
 * Dead until CompactIfWorthwhile rebuilds the columns, and while Frozen is above zero every
 * mutation, including lazy cache building, raises.
 */
#include "Source/Data/MemDataImpl_RV.h"

#include "Source/System/Errors_RV.h"

#include <algorithm>
#include <cmath>

namespace {

// Restores a value when the scope ends, also on an exception.
template <typename T>
class TRestore {
public:
  // The old value is captured before the assignment, so the destructor puts back exactly what the
  // target held on entry.
  TRestore(T& target, T value) : FTarget(target), FOld(target) { target = value; }
  ~TRestore() { FTarget = FOld; }

private:
  T& FTarget;
  T FOld;
};

}  // namespace

// ---- Conversions of cells to the plain types of the typed accessors.

qint64 CellToInt64(const TCellValue& c, TStorageKind kind) {
  // A null cell gives 0 whatever its storage kind.
  if (c.Null) return 0;
  switch (kind) {
    case skInt64: return c.Int;
    // NaN and infinities give 0; finite values are rounded, so 2.7 becomes 3.
    case skDouble: return std::isfinite(c.Dbl) ? qRound64(c.Dbl) : 0;
    case skBool: return c.Bool ? 1 : 0;
    case skText:
    case skDecimal: {
      bool ok = false;
      // Integer text is parsed first so large integers keep every digit a double would lose;
      // "12.6" fails here and falls through to the double parse, giving 13.
      const qint64 v = c.Text.trimmed().toLongLong(&ok);
      if (ok) return v;
      double d = 0;
      // When the double parse fails or gives a non-finite number, the result is 0.
      return TextToDouble(c.Text, d) && std::isfinite(d) ? qRound64(d) : 0;
    }
    default: return 0;
  }
}

double CellToDouble(const TCellValue& c, TStorageKind kind) {
  if (c.Null) return 0;
  switch (kind) {
    case skInt64: return double(c.Int);
    case skDouble: return c.Dbl;
    case skBool: return c.Bool ? 1 : 0;
    case skText:
    case skDecimal: {
      double d = 0;
      // Text that does not parse gives 0.
      return TextToDouble(c.Text, d) ? d : 0;
    }
    default: return 0;
  }
}

bool CellToBool(const TCellValue& c, TStorageKind kind) {
  if (c.Null) return false;
  switch (kind) {
    case skInt64: return c.Int != 0;
    case skDouble: return c.Dbl != 0;
    case skBool: return c.Bool;
    case skText:
    case skDecimal: {
      TCellValue b;
      // The text goes through the same conversion a bool field uses; a failed conversion or a null
      // result counts as false.
      return VariantToCell(c.Text, skBool, b) && !b.Null && b.Bool;
    }
    default: return false;
  }
}

TTimeStamp CellToStamp(const TCellValue& c, TStorageKind kind) {
  if (c.Null) return {};
  if (kind == skTimeStamp) return c.Stamp;
  TTimeStamp ts;
  // Only text and decimal cells are read as trimmed ISO text; every other kind gives an empty
  // stamp.
  if ((kind == skText || kind == skDecimal) && TTimeStamp::FromIsoText(c.Text.trimmed(), ts)) return ts;
  return {};
}

QByteArray CellToBytes(const TCellValue& c, TStorageKind kind, TFieldType type) {
  if (c.Null) return {};
  if (kind == skBlob) return c.Bytes;
  if (kind == skText || kind == skDecimal) return c.Text.toUtf8();
  // Other kinds are rendered as display text, then encoded as UTF-8.
  return CellToDisplayText(c, kind, type).toUtf8();
}

// ---- Fields and columns.

void TMemData::TImpl::Raise(const QString& message) const { throw EDatabaseError(message); }

TMemColumn& TMemData::TImpl::Writable(int f) {
  std::shared_ptr<TMemColumn>& c = Columns[size_t(f)];
  // A column held by more than one owner is swapped for what Detached returns before the caller
  // writes; a sole owner is written in place.
  if (c.use_count() > 1) c = c->Detached();  // copy on write
  return *c;
}

std::vector<const TMemColumn*> TMemData::TImpl::ColumnPtrs() const {
  // Sized to Fields so that entry f belongs to field f.
  std::vector<const TMemColumn*> result(Fields.size(), nullptr);
  for (int f = 0; f < FieldCount(); ++f) result[size_t(f)] = Col(f);
  return result;
}

std::shared_ptr<TMemColumn> TMemData::TImpl::NewColumn(int f) const {
  // Field 0 is the RecId column and is built as a sequence, not as a plain column.
  if (f == 0) return TMemColumn::MakeSequence(1, 0);
  return std::make_shared<TMemColumn>(KindOf(f));
}

void TMemData::TImpl::FieldsChanged() {
  CheckNotFrozen();
  // Field indices are renumbered after any change to the field list, and everything sized or keyed
  // by field count is rebuilt to match; indexes go because they name fields by number.
  for (int f = 0; f < FieldCount(); ++f) Fields[size_t(f)]->FIndex = f;
  DropIndexes();
  Buffer.assign(Fields.size(), TCellValue());
  Modified.assign(Fields.size(), 0);
  CalcValues.assign(Fields.size(), QVariant());
  LookupCaches.assign(Fields.size(), {});
  InvalidateCalc();
}

std::vector<int> TMemData::TImpl::ParseFieldList(const QString& names) const {
  std::vector<int> result;
  // Names are split on ';' with no trimming, so each part is looked up exactly as written.
  for (const QString& name : names.split(QLatin1Char(';'))) result.push_back(Q.FieldByName(name).Index());
  return result;
}

int TMemData::TImpl::SortFieldIndex() const {
  // An empty name means no sort, reported as -1.
  if (SortedField.isEmpty()) return -1;
  const TField* f = Q.FindField(SortedField);
  return f ? f->Index() : -1;
}

void TMemData::TImpl::CreateColumns() {
  Columns.assign(Fields.size(), nullptr);
  for (int f = 0; f < FieldCount(); ++f)
    if (f == 0 || Fields[size_t(f)]->FieldKind == fkData) Columns[size_t(f)] = NewColumn(f);
}

// Clears the row bookkeeping back to an empty table; the columns themselves are left as they are.
void TMemData::TImpl::ResetRows() {
  CheckNotFrozen();
  Phys = 0;
  Dead.clear();
  DeadCount = 0;
  // With BaseIdentity and ViewIsBase both set, a visible row equals its physical row, so Base and
  // View can stay empty.
  BaseIdentity = true;
  Base.clear();
  ViewIsBase = true;
  View.clear();
  PosValid = false;
  Pos.clear();
  MaxRecId = 0;
  Cur = -1;
  // Cur of -1 with Bof and Eof both true marks the empty cursor.
  Bof = Eof = true;
  DropIndexes();
  InvalidateCalc();
  for (auto& cache : LookupCaches) cache.clear();
}

// ---- Rows and orders.

int TMemData::TImpl::PhysToVisible(int phys) {
  // Identity mapping: every physical row below Phys is visible at its own position.
  if (ViewIsBase && BaseIdentity) return phys < Phys ? phys : -1;
  if (!PosValid) {
    CheckNotFrozen();  // Freeze built it
    Pos.assign(size_t(Phys), -1);
    const int n = RowCount();
    // Pos inverts VisibleToPhys, and rows that are hidden or dead stay -1; a view [4,1] over 5
    // rows gives Pos [-1,1,-1,-1,0].
    for (int i = 0; i < n; ++i) Pos[size_t(VisibleToPhys(i))] = i;
    PosValid = true;
  }
  // A physical row outside Pos gives -1.
  return phys >= 0 && phys < int(Pos.size()) ? Pos[size_t(phys)] : -1;
}

int TMemData::TImpl::CheckedPhys(int row) const {
  if (row < 0 || row >= RowCount())
    Raise(QStringLiteral("Row %1 is out of range in table %2 (%3 rows)").arg(row).arg(Name).arg(RowCount()));
  return VisibleToPhys(row);
}

int TMemData::TImpl::FindPhysByRecId(qint64 recId) const {
  const TMemColumn* ids = Columns.empty() ? nullptr : Columns[0].get();
  if (!ids) return -1;
  // The search covers dead rows too, since they keep their RecId and the order stays ascending; a
  // match on a dead row gives -1.
  int lo = 0, hi = Phys - 1;
  while (lo <= hi) {
    const int mid = lo + (hi - lo) / 2;
    const qint64 v = ids->Int64(mid);
    if (v == recId) return IsLive(mid) ? mid : -1;
    if (v < recId) lo = mid + 1;
    else hi = mid - 1;
  }
  return -1;
}

void TMemData::TImpl::MaterializeBase() {
  // Writes out the identity order so inserts in the middle and deletes can edit it; Phys 3 gives
  // Base [0,1,2].
  if (!BaseIdentity) return;
  Base.resize(size_t(Phys));
  for (int i = 0; i < Phys; ++i) Base[size_t(i)] = i;
  BaseIdentity = false;
}

bool TMemData::TImpl::SortLess(int sortField, int a, int b) const {
  // Sort field 0 (RecId) skips the compare, because RecId order is physical order and the fallback
  // below gives the same result.
  if (sortField > 0) {
    const int c = Columns[size_t(sortField)]->CompareRows(a, b);
    if (c != 0) return c < 0;
  }
  // Ties break on physical row, which gives a strict, repeatable order for std::sort and
  // lower_bound.
  return a < b;  // RecId order among equal values
}

void TMemData::TImpl::RebuildView() {
  CheckNotFrozen();
  const int sf = SortFieldIndex();
  PosValid = false;
  // With no filter and no sort, or a RecId sort while Base is still physical order, Base itself is
  // the view; once Base is written out, a RecId sort needs its own View.
  if (!Filtered && (sf < 0 || (sf == 0 && BaseIdentity))) {
    ViewIsBase = true;
    View.clear();
    return;
  }
  std::vector<int> view;
  const int n = BaseCount();
  view.reserve(size_t(n));
  for (int i = 0; i < n; ++i) {
    const int p = BaseAt(i);
    if (!Filtered || PassesFilter(p)) view.push_back(p);
  }
  // A filtered view with no sort keeps Base order.
  if (sf >= 0) std::sort(view.begin(), view.end(), [&](int a, int b) { return SortLess(sf, a, b); });
  View.swap(view);
  ViewIsBase = false;
}

// Puts a new or changed row into the explicit view; returns its position or -1 when filtered out.
int TMemData::TImpl::PlaceInView(int phys, bool appendedAtBaseEnd) {
  CheckNotFrozen();
  PosValid = false;
  // A row that the filter rejects is not inserted.
  if (Filtered && !PassesFilter(phys)) return -1;
  const int sf = SortFieldIndex();
  if (sf >= 0) {
    // Binary insertion keeps View sorted, which relies on View already being sorted on the same
    // field.
    auto it = std::lower_bound(View.begin(), View.end(), phys, [&](int a, int b) { return SortLess(sf, a, b); });
    const int at = int(it - View.begin());
    View.insert(it, phys);
    return at;
  }
  // Without a sort, the view follows Base order, so a row at the end of Base goes at the end; a
  // row anywhere else forces a rebuild.
  if (appendedAtBaseEnd) {
    View.push_back(phys);
    return int(View.size()) - 1;
  }
  RebuildView();
  return PhysToVisible(phys);
}

bool TMemData::TImpl::PassesFilter(int phys) {
  if (!Q.OnFilterRecord) return true;
  // CurrentCtx checks ReadOverride first, so fields read inside the handler see row phys; both
  // values are restored even if the handler throws.
  TRestore<int> row(ReadOverride, phys);
  TRestore<bool> filtering(InFilter, true);
  return Q.OnFilterRecord(Q);
}

void TMemData::TImpl::AppendPhysicalRows(int count) {
  CheckNotFrozen();
  const int first = Phys;
  Phys += count;
  // Dead only exists after the first delete, and once it exists it must cover every physical row.
  if (!Dead.empty()) Dead.resize(size_t(Phys), 0);
  if (!BaseIdentity)
    for (int p = first; p < Phys; ++p) Base.push_back(p);
  if (!ViewIsBase) {
    // New rows can land anywhere in a sorted or filtered view, so it is rebuilt; a plain explicit
    // view just appends them.
    if (SortFieldIndex() >= 0 || Filtered) RebuildView();
    else
      for (int p = first; p < Phys; ++p) View.push_back(p);
  }
  PosValid = false;
  // IndexAdd reads the cells at p, so the columns must already hold the new rows.
  for (int p = first; p < Phys; ++p) IndexAdd(p);
  InvalidateCalc();
}

void TMemData::TImpl::CompactIfWorthwhile() {
  // Compacts only when at least 1024 rows are dead and they make up at least half of Phys: 1500
  // dead of 2800 qualifies, 1500 of 3100 does not (3000 < 3100).
  if (DeadCount < 1024 || DeadCount * 2 < Phys) return;
  std::vector<int> live;
  live.reserve(size_t(Phys - DeadCount));
  for (int p = 0; p < Phys; ++p)
    if (!Dead[size_t(p)]) live.push_back(p);
  // Maps old physical rows to new ones; dead rows map to -1, but Delete has already removed them
  // from Base and View.
  std::vector<int> map(size_t(Phys), -1);
  for (size_t i = 0; i < live.size(); ++i) map[size_t(live[i])] = int(i);
  for (int f = 0; f < FieldCount(); ++f) {
    if (!Columns[size_t(f)]) continue;
    const TMemColumn& old = *Columns[size_t(f)];
    auto fresh =
        f == 0 && !live.empty() ? TMemColumn::MakeSequence(old.Int64(live[0]), 0) : std::make_shared<TMemColumn>(old.Kind());
    // Copies only the live rows, in their old order, so RecIds stay ascending.
    fresh->AppendRows(old, live.data(), int(live.size()));
    Columns[size_t(f)] = fresh;
  }
  for (int& p : Base) p = map[size_t(p)];
  for (int& p : View) p = map[size_t(p)];
  Phys = int(live.size());
  Dead.clear();
  DeadCount = 0;
  PosValid = false;
  // Every index holds physical positions, and those have all shifted.
  DropIndexes();
  InvalidateCalc();
}

// ---- Values.

TMemData::TImpl::TCtx TMemData::TImpl::CurrentCtx() const {
  // Priority: the row set by a filter or calc handler, then the edit buffer (an insert has no
  // stored row, so -1), then the cursor row.
  if (ReadOverride >= 0) return {ReadOverride, false};
  if (State == dsEdit || State == dsInsert) return {State == dsEdit ? EditPhys : -1, true};
  if (Active && Cur >= 0 && Cur < RowCount()) return {VisibleToPhys(Cur), false};
  return {-1, false};
}

TCellValue TMemData::TImpl::CellOf(int f, TCtx ctx) {
  if (IsData(f)) {
    // A buffered change wins over the stored cell; unmodified fields read the edited row, or null
    // during an insert.
    if (ctx.Buffer && Modified[size_t(f)]) return Buffer[size_t(f)];
    if (ctx.Phys < 0) return {};
    return Columns[size_t(f)]->Cell(ctx.Phys);
  }
  TCellValue cell;
  // For calculated and lookup fields, a value that does not convert to the field's kind gives a
  // null cell.
  if (!VariantToCell(ValueOf(f, ctx), KindOf(f), cell)) cell = TCellValue();
  return cell;
}

QVariant TMemData::TImpl::ValueOf(int f, TCtx ctx) {
  const TField& field = *Fields[size_t(f)];
  if (IsData(f)) return CellToVariant(CellOf(f, ctx), KindOf(f), field.DataType);
  if (field.FieldKind == fkLookup) return LookupValue(f, ctx);
  EnsureCalc(ctx);
  return CalcValues[size_t(f)];
}

bool TMemData::TImpl::IsNullIn(int f, TCtx ctx) {
  if (IsData(f)) {
    if (ctx.Buffer && Modified[size_t(f)]) return Buffer[size_t(f)].Null;
    return ctx.Phys < 0 || Columns[size_t(f)]->IsNull(ctx.Phys);
  }
  return !ValueOf(f, ctx).isValid();
}

void TMemData::TImpl::EnsureCalc(TCtx ctx) {
  if (InCalc) return;  // OnCalcFields reads the values it is setting
  // Key -1 stands for the edit buffer, any other value for a physical row; values computed for a
  // key are reused until something resets CalcKey.
  const qint64 key = ctx.Buffer ? -1 : ctx.Phys;
  if (key == CalcKey) return;
  CheckNotFrozen();  // calculated values are held for one row at a time
  CalcValues.assign(Fields.size(), QVariant());
  if (ctx.Phys < 0 && !ctx.Buffer) return;
  if (Q.OnCalcFields) {
    // For the buffer the override is -1, so reads inside the handler fall through to the edit
    // buffer.
    TRestore<int> row(ReadOverride, ctx.Buffer ? -1 : ctx.Phys);
    TRestore<bool> calculating(InCalc, true);
    Q.OnCalcFields(Q);
  }
  CalcKey = key;
}

QVariant TMemData::TImpl::LookupValue(int f, TCtx ctx) {
  CheckNotFrozen();  // looked-up values are cached
  const TField& field = *Fields[size_t(f)];
  TMemData* table = field.LookupDataSet;
  // A missing or closed lookup table, or no key fields, gives a null result.
  if (!table || !table->Active() || field.KeyFields.isEmpty()) return {};
  QVariantList keys;
  for (const QString& name : field.KeyFields.split(QLatin1Char(';'))) {
    const TField* keyField = Q.FindField(name);
    // An unknown key field, or a key field that is this field itself, gives null; so does any null
    // key value below.
    if (!keyField || keyField->Index() == f) return {};
    const QVariant v = ValueOf(keyField->Index(), ctx);
    if (!v.isValid()) return {};
    keys.append(v);
  }
  QString cacheKey;
  if (field.LookupCache) {
    // Each key's text is followed by the 0x1F character, so keys 7 and "A" give "7", 0x1F, "A",
    // 0x1F.
    for (const QVariant& v : keys) cacheKey += v.toString() + QChar(0x1F);
    const auto hit = LookupCaches[size_t(f)].constFind(cacheKey);
    if (hit != LookupCaches[size_t(f)].constEnd()) return *hit;
  }
  QVariant result;
  const TField* resultField = table->FindField(field.LookupResultField);
  if (resultField) {
    // A single key is passed as a plain value and several keys as a list, the same form FindRow
    // accepts.
    const int row = table->LocateRow(field.LookupKeyFields, keys.size() == 1 ? keys[0] : QVariant(keys));
    if (row >= 0) result = table->ValueAt(row, resultField->Index());
  }
  TCellValue cell;
  // The result is converted to this field's kind; if the conversion fails, the result keeps its
  // original type.
  if (result.isValid() && VariantToCell(result, KindOf(f), cell)) result = CellToVariant(cell, KindOf(f), field.DataType);
  // Misses are cached too, as a null result.
  if (field.LookupCache) LookupCaches[size_t(f)].insert(cacheKey, result);
  return result;
}

void TMemData::TImpl::SetFieldValue(int f, const QVariant& value) {
  const TField& field = *Fields[size_t(f)];
  CheckActive();
  TCellValue cell;
  QString error;
  // A value that cannot be converted raises before any state is checked, whatever the field kind.
  if (!VariantToCell(value, KindOf(f), cell, &error)) Raise(QStringLiteral("Field '%1': %2").arg(field.FieldName, error));
  if (field.FieldKind == fkCalculated) {
    // Calculated fields can only be written while OnCalcFields runs.
    if (!InCalc) Raise(QStringLiteral("Field '%1' is calculated; it is set while fields are calculated").arg(field.FieldName));
    CalcValues[size_t(f)] = CellToVariant(cell, KindOf(f), field.DataType);
    return;
  }
  if (field.FieldKind == fkLookup)
    Raise(QStringLiteral("Field '%1' is a lookup field and cannot be modified").arg(field.FieldName));
  if (f == 0) Raise(QStringLiteral("Field 'RecId' is numbered by the table and cannot be modified"));
  if (State != dsEdit && State != dsInsert) Raise(QStringLiteral("Table %1 is not in edit or insert mode").arg(Name));
  // Only the buffer changes here; Post writes it into the columns.
  Buffer[size_t(f)] = std::move(cell);
  Modified[size_t(f)] = 1;
  AnyModified = true;
  InvalidateCalc();
}

void TMemData::TImpl::WriteCellAt(int row, int f, const TCellValue& cell) {
  CheckNotFrozen();
  const int p = CheckedPhys(row);
  bool indexed = false;
  // Any index covering the field is keyed on the old value, so the row leaves the indexes before
  // the write and rejoins them after.
  for (const auto& index : Indexes) indexed = indexed || index->Covers(f);
  if (indexed) IndexRemove(p);
  Writable(f).SetCell(p, cell);
  if (indexed) IndexAdd(p);
  InvalidateCalc();
  // A sort or filter field change can move or hide the row; the cursor stays on the same physical
  // row if it is still visible, otherwise it is clamped, so row 5 hidden with 3 rows left gives
  // Cur 2 (or -1 when empty).
  if (SortFieldIndex() == f || Filtered) {
    const int current = Cur >= 0 ? VisibleToPhys(Cur) : -1;
    RebuildView();
    const int n = RowCount();
    Cur = current >= 0 ? PhysToVisible(current) : -1;
    if (Cur < 0) Cur = std::min(std::max(row, 0), n - 1);
    Bof = Eof = n == 0;
    NotifyChanged();
  } else Tell([row](TMemDataObserver* o) { o->RowChanged(row); });
}

bool DirectCopyCell(const TMemColumn* from, int phys, TStorageKind kind, TCellValue& out) {
  if (!from || from->Kind() != kind) return false;
  // Only these five kinds are copied directly; any other kind, or a kind that differs, returns
  // false.
  if (kind != skInt64 && kind != skDouble && kind != skBool && kind != skText && kind != skTimeStamp) return false;
  out = TCellValue();
  if (from->IsNull(phys)) return true;
  out.Null = false;
  switch (kind) {
    case skInt64: out.Int = from->Int64(phys); break;
    case skDouble: out.Dbl = from->Double(phys); break;
    case skBool: out.Bool = from->Bool(phys); break;
    case skTimeStamp: out.Stamp = from->Stamp(phys); break;
    default: out.Text = from->Text(phys).toString(); break;
  }
  return true;
}

// ---- Search.

TMemIndex* TMemData::TImpl::FindIndex(const std::vector<int>& fields, bool ci) const {
  for (const auto& index : Indexes)
    if (index->Fields() == fields && index->CaseInsensitive() == ci) return index.get();
  return nullptr;
}

TMemIndex* TMemData::TImpl::FindOrBuildIndex(const std::vector<int>& fields, bool ci) {
  if (TMemIndex* index = FindIndex(fields, ci)) return index;
  // Building an index changes the table, so a frozen table can only search with indexes built
  // beforehand.
  if (Frozen > 0)
    Raise(QStringLiteral("Table %1 is being read by several threads: a search needs an index that was not prepared").arg(Name));
  // Indexes built for searches are few; the oldest one not asked for by AddIndex goes first.
  if (Indexes.size() >= 8) {
    // Scans from the oldest; a single-field, case-sensitive index on a field named in KeptIndexes
    // is kept, and if all are kept, none is removed and the list grows past 8.
    for (auto it = Indexes.begin(); it != Indexes.end(); ++it) {
      const bool kept = (*it)->Fields().size() == 1 && !(*it)->CaseInsensitive() &&
                        KeptIndexes.contains(Fields[size_t((*it)->Fields()[0])]->FieldName, Qt::CaseInsensitive);
      if (!kept) {
        Indexes.erase(it);
        ++IndexGeneration;
        break;
      }
    }
  }
  auto index = std::make_unique<TMemIndex>(fields, ci);
  // Built over every physical row, with Dead telling it which rows to leave out.
  index->Build(ColumnPtrs(), Phys, Dead);
  Indexes.push_back(std::move(index));
  return Indexes.back().get();
}

void TMemData::TImpl::IndexAdd(int phys) {
  if (Indexes.empty()) return;
  // Reuses a member vector instead of allocating a fresh one, as ColumnPtrs does, for each added
  // row.
  ColumnScratch.resize(Fields.size());
  for (int f = 0; f < FieldCount(); ++f) ColumnScratch[size_t(f)] = Col(f);
  for (auto& index : Indexes) index->Add(ColumnScratch, phys);
}

void TMemData::TImpl::IndexRemove(int phys) {
  for (auto& index : Indexes) index->Remove(phys);
}

int TMemData::TImpl::FindRow(const std::vector<int>& fields, const QVariant& values, bool ci) {
  if (!Active) return -1;
  QVariantList list;
  if (fields.size() == 1)
    list.append(values.metaType().id() == QMetaType::QVariantList && values.toList().size() == 1 ? values.toList()[0] : values);
  else {
    list = values.toList();
    if (list.size() != qsizetype(fields.size()))
      Raise(QStringLiteral("Locate in table %1: %2 fields but %3 values").arg(Name).arg(fields.size()).arg(list.size()));
  }
  std::vector<TCellValue> key(fields.size());
  bool anyText = false, allData = true;
  for (size_t i = 0; i < fields.size(); ++i) {
    const int f = fields[i];
    // A value that means nothing in the field's type, and NULL, match no row.
    if (!VariantToCell(list[qsizetype(i)], KindOf(f), key[i]) || key[i].Null) return -1;
    anyText = anyText || KindOf(f) == skText;
    allData = allData && IsData(f);
  }
  // Case-insensitivity only matters when at least one key is text.
  ci = ci && anyText;
  if (fields.size() == 1 && fields[0] == 0) {
    // RecId ascends with the physical rows: a binary search, no index.
    const int phys = FindPhysByRecId(key[0].Int);
    return phys >= 0 ? PhysToVisible(phys) : -1;
  }
  if (allData) {
    TMemIndex* index = FindOrBuildIndex(fields, ci);
    int best = -1;
    const auto columns = ColumnPtrs();
    // Matches arrive as physical rows; hidden rows (-1) are skipped and the lowest visible row
    // wins, and returning false once row 0 is found stops the search, since no earlier row exists.
    index->ForEachMatch(columns, key, [&](int phys) {
      const int row = PhysToVisible(phys);
      if (row >= 0 && (best < 0 || row < best)) best = row;
      return !(row == 0);
    });
    return best;
  }
  // Calculated or lookup fields have no index, so this scans visible rows in order and returns the
  // first full match.
  const int n = RowCount();
  for (int row = 0; row < n; ++row) {
    const TCtx ctx{VisibleToPhys(row), false};
    bool match = true;
    for (size_t i = 0; i < fields.size() && match; ++i) {
      const TCellValue cell = CellOf(fields[i], ctx);
      match = CellValuesEqual(cell, key[i], KindOf(fields[i]), ci);
    }
    if (match) return row;
  }
  return -1;
}

// ---- State and editing.

void TMemData::TImpl::CheckActive() const {
  if (!Active) Raise(QStringLiteral("Cannot perform this operation on a closed table (%1)").arg(Name));
}

void TMemData::TImpl::CheckNotFrozen() const {
  if (Frozen > 0) Raise(QStringLiteral("Table %1 is being read by several threads and cannot change now").arg(Name));
}

void TMemData::TImpl::CheckCanModify() const {
  CheckActive();
  CheckNotFrozen();
  if (ReadOnly) Raise(QStringLiteral("Cannot modify the read-only table %1").arg(Name));
}

void TMemData::TImpl::CheckBrowseMode() {
  CheckNotFrozen();  // every cursor move and change passes here
  if (State != dsEdit && State != dsInsert) return;
  // Leaving edit mode posts when any field changed and cancels otherwise.
  if (AnyModified) Post();
  else Cancel();
}

void TMemData::TImpl::ResetBuffer() {
  Buffer.assign(Fields.size(), TCellValue());
  Modified.assign(Fields.size(), 0);
  AnyModified = false;
  EditPhys = -1;
  InsertBeforePhys = -1;
  InvalidateCalc();
}

void TMemData::TImpl::StartInsert(bool append) {
  CheckCanModify();
  CheckBrowseMode();
  Fire(Q.BeforeInsert);
  ResetBuffer();
  // Remembers the physical row under the cursor so the new row goes before it; an append, or an
  // empty table, gives -1, which means the end.
  InsertBeforePhys = !append && Cur >= 0 && Cur < RowCount() ? VisibleToPhys(Cur) : -1;
  State = dsInsert;
  try {
    // If OnNewRecord throws, the table is put back into browse with an empty buffer before the
    // exception goes on.
    Fire(Q.OnNewRecord);
  } catch (...) {
    ResetBuffer();
    State = dsBrowse;
    throw;
  }
  Fire(Q.AfterInsert);
  Fire(Q.AfterScroll);
}

void TMemData::TImpl::Post() {
  if (State != dsEdit && State != dsInsert) return;
  if (State == dsInsert) PostInsert();
  else PostEdit();
  Fire(Q.AfterPost);
}

void TMemData::TImpl::PostInsert() {
  const int p = Phys;
  if (InsertBeforePhys >= 0) MaterializeBase();  // over the rows stored so far
  for (int f = 0; f < FieldCount(); ++f) {
    if (!Columns[size_t(f)]) continue;
    TMemColumn& column = Writable(f);
    // The new RecId is MaxRecId + 1, and MaxRecId only resets in ResetRows, so after ids 1..5 with
    // 5 deleted the next row still gets 6 and ids keep rising.
    if (f == 0) column.AppendInt64(MaxRecId + 1);
    else if (IsData(f) && Modified[size_t(f)]) column.AppendCell(Buffer[size_t(f)]);
    else column.AppendNull();
  }
  ++MaxRecId;
  ++Phys;
  if (!Dead.empty()) Dead.push_back(0);
  int basePos;
  if (InsertBeforePhys >= 0) {
    // If the remembered row is no longer in Base, find returns the end and the row is appended.
    auto it = std::find(Base.begin(), Base.end(), InsertBeforePhys);
    basePos = int(it - Base.begin());
    Base.insert(it, p);
  } else {
    if (!BaseIdentity) Base.push_back(p);
    basePos = BaseCount() - 1;
  }
  // Tells PlaceInView whether it may append instead of rebuilding.
  const bool atEnd = basePos == BaseCount() - 1;
  PosValid = false;
  IndexAdd(p);
  ResetBuffer();
  State = dsBrowse;
  // When Base is the view, the base position is the visible row.
  const int row = ViewIsBase ? basePos : PlaceInView(p, atEnd);
  if (row >= 0) Cur = row;
  else Cur = std::min(std::max(Cur, 0), RowCount() - 1);
  Bof = Eof = RowCount() == 0;
  if (row >= 0) Tell([row](TMemDataObserver* o) { o->RowsInserted(row, 1); });
  NotifyCursor();
}

void TMemData::TImpl::PostEdit() {
  const int p = EditPhys;
  bool keyChanged = false;
  for (auto& index : Indexes)
    for (int f : index->Fields()) keyChanged = keyChanged || Modified[size_t(f)];
  if (keyChanged) IndexRemove(p);
  // Starts at 1 because RecId is never written.
  for (int f = 1; f < FieldCount(); ++f)
    if (IsData(f) && Modified[size_t(f)]) Writable(f).SetCell(p, Buffer[size_t(f)]);
  if (keyChanged) IndexAdd(p);
  const int sf = SortFieldIndex();
  // Only an explicit view can need reordering: when the sort field changed, or when a filter may
  // now reject the row; RecId cannot change, so sort field 0 is left out.
  const bool reposition = !ViewIsBase && ((sf > 0 && Modified[size_t(sf)]) || Filtered);
  ResetBuffer();
  State = dsBrowse;
  const int oldRow = PhysToVisible(p);
  int newRow = oldRow;
  if (reposition && oldRow >= 0) {
    // The row is taken out first, since PlaceInView's lower_bound needs a view that does not
    // contain it.
    View.erase(View.begin() + oldRow);
    PosValid = false;
    if (Filtered && !PassesFilter(p)) newRow = -1;
    else if (sf > 0) newRow = PlaceInView(p, false);
    else {
      // A filtered view with no sort puts the row back where it was.
      View.insert(View.begin() + oldRow, p);
      newRow = oldRow;
    }
  }
  if (newRow >= 0) Cur = newRow;
  else Cur = std::min(oldRow, RowCount() - 1);
  Bof = Eof = RowCount() == 0;
  // Observers see either a change in place, or a removal followed by an insertion at the new
  // position.
  if (newRow == oldRow) Tell([oldRow](TMemDataObserver* o) { o->RowChanged(oldRow); });
  else {
    Tell([oldRow](TMemDataObserver* o) { o->RowsRemoved(oldRow, 1); });
    if (newRow >= 0) Tell([newRow](TMemDataObserver* o) { o->RowsInserted(newRow, 1); });
  }
  NotifyCursor();
}

void TMemData::TImpl::Cancel() {
  if (State != dsEdit && State != dsInsert) return;
  const bool wasInsert = State == dsInsert;
  ResetBuffer();
  State = dsBrowse;
  // Cancelling an insert returns the cursor to a stored row, hence AfterScroll.
  if (wasInsert) Fire(Q.AfterScroll);
}

void TMemData::TImpl::Delete() {
  CheckCanModify();
  // Deleting during an insert only discards the row that was never posted.
  if (State == dsInsert) {
    Cancel();
    return;
  }
  if (State == dsEdit) {
    // Pending edits are discarded, not posted, before the delete.
    ResetBuffer();
    State = dsBrowse;
  }
  if (RowCount() == 0) Raise(QStringLiteral("Cannot perform this operation on an empty table (%1)").arg(Name));
  const int row = Cur;
  const int p = VisibleToPhys(row);
  IndexRemove(p);
  // Dead is created on the first delete, sized to every physical row.
  if (Dead.empty()) Dead.assign(size_t(Phys), 0);
  Dead[size_t(p)] = 1;
  ++DeadCount;
  MaterializeBase();
  Base.erase(std::find(Base.begin(), Base.end(), p));
  // In an explicit view the deleted row sits at position Cur and is erased directly.
  if (!ViewIsBase) View.erase(View.begin() + row);
  PosValid = false;
  InvalidateCalc();
  const int n = RowCount();
  if (n == 0) {
    Cur = -1;
    Bof = Eof = true;
  } else {
    // The cursor keeps its number and so shows the next row, or the last one: deleting row 4 of 5
    // leaves n 4, Cur 3.
    Cur = std::min(row, n - 1);
    Bof = false;
    Eof = row >= n;
  }
  // Compaction changes only physical rows, so the visible Cur set above stays correct.
  CompactIfWorthwhile();
  Tell([row](TMemDataObserver* o) { o->RowsRemoved(row, 1); });
  NotifyCursor();
  Fire(Q.AfterScroll);
}

void TMemData::TImpl::MoveBy(int distance) {
  CheckNotFrozen();
  CheckActive();
  CheckBrowseMode();
  // Moving forward at Eof, backward at Bof, or by zero does nothing.
  if ((distance > 0 && Eof) || (distance < 0 && Bof) || distance == 0) return;
  const int n = RowCount();
  Bof = Eof = false;
  if (n == 0) {
    Bof = Eof = true;
    return;
  }
  // Adding in 64 bits keeps a distance near the int limits from overflowing.
  qint64 target = qint64(Cur) + distance;
  // Overshooting clamps and sets Eof: Cur 3 of 5 with MoveBy(10) gives Cur 4 and Eof.
  if (target >= n) {
    target = n - 1;
    Eof = true;
  }
  if (target < 0) {
    target = 0;
    Bof = true;
  }
  Cur = int(target);
  InvalidateCalc();
  NotifyCursor();
  Fire(Q.AfterScroll);
}

void TMemData::TImpl::GoTo(int row) {
  CheckNotFrozen();
  InvalidateCalc();  // a row fetched again is calculated again
  // The row is not range-checked here.
  Cur = row;
  Bof = Eof = false;
  NotifyCursor();
  Fire(Q.AfterScroll);
}

void TMemData::TImpl::NotifyCursor() {
  // While DisableCount is above zero, cursor notifications are dropped, not queued.
  if (DisableCount > 0) return;
  const int row = Cur;
  // Loops over a copy, so observers can register or unregister during the calls.
  const auto observers = Observers;
  for (TMemDataObserver* o : observers) o->CursorMoved(row);
}
