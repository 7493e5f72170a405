/*
 * Finds rows of one table by a key taken from another table, and compares rows of two tables
 * column by column. TMemLocator checks its field pairs once, then fetches the table's TMemIndex
 * lazily and caches it against the table's IndexGeneration. It hashes each key row with the same
 * HashSeed, HashCombine and HashFinish steps and the same CellHash case setting that the index
 * uses, so ForEachHashed lands on the right chain. KeyEquals then weeds out hash collisions, and
 * PhysToVisible turns stored rows into visible ones. TMemRowComparer records per pair whether a
 * typed comparison applies, and NotSame picks an equality by storage kind and runs NotSameIn over
 * many rows.
 */
#include "Source/Data/MemLocator_RV.h"


#include "Source/Data/MemDataImpl_RV.h"
#include "Library/quenbyExceptions.h"

#include <algorithm>

namespace {

inline void CheckField(const TMemData& table, int field) { QB_ASSERT(field >= 0 && field < table.FieldCount()); }

}  // namespace

// ---- TMemLocator

TMemLocator::TMemLocator(const TMemData& table, const std::vector<int>& fields, const TMemData& keyTable,
                         const std::vector<int>& keyFields, TLocateOptions options)
    : FTable(&table), FKeyTable(&keyTable), FFields(fields), FKeyFields(keyFields) {
  // Both lists must be non-empty and of equal length; the loop below also stops at the first pair
  // that fails.
  FUsable = !fields.empty() && fields.size() == keyFields.size();
  bool anyText = false;
  for (size_t i = 0; i < fields.size() && FUsable; ++i) {
    const int f = fields[i], k = keyFields[i];
    if (f < 0 || f >= table.FieldCount() || k < 0 || k >= keyTable.FieldCount()) {
      FUsable = false;
      break;
    }
    const TField& a = table.Fields(f);
    const TField& b = keyTable.Fields(k);
    // FUsable is overwritten on each pass, so the loop condition ends the loop at the first pair
    // that is not two data fields of one storage kind.
    FUsable = a.FieldKind == fkData && b.FieldKind == fkData && a.StorageKind() == b.StorageKind();
    anyText = anyText || a.StorageKind() == skText;
  }
  // Case-insensitive matching is used only when it is asked for and some field is text; the flag
  // also selects which index is found or built.
  FCaseInsensitive = options.CaseInsensitive && anyText;
}

const void* TMemLocator::PreparedIndex() const {
  TMemData::TImpl& s = *FTable->d;
  // The cached pointer holds only while the table's IndexGeneration is unchanged; a new generation
  // means the index must be looked up again.
  if (FIndex && FGeneration == s.IndexGeneration) return FIndex;
  // While frozen, only an index that already exists is used, and this locator's mutable members
  // are left untouched; a missing index goes to Raise.
  if (s.Frozen > 0) {
    // Read by several threads: nothing is built and nothing of this locator is written.
    if (const TMemIndex* index = s.FindIndex(FFields, FCaseInsensitive)) return index;
    s.Raise(QStringLiteral("Table %1 is being read by several threads: its search was not prepared").arg(s.Name));
  }
  {
    // Outside a freeze the index is built if it is missing, and the cache is refreshed.
    FIndex = s.FindOrBuildIndex(FFields, FCaseInsensitive);
    FGeneration = s.IndexGeneration;
  }
  return FIndex;
}

bool TMemLocator::KeyEquals(int r, int kp) const {
  const TMemData::TImpl& s = *FTable->d;
  const TMemData::TImpl& k = *FKeyTable->d;
  for (size_t i = 0; i < FFields.size(); ++i)
    if (!s.Columns[size_t(FFields[i])]->CellEqualsRow(r, *k.Columns[size_t(FKeyFields[i])], kp, FCaseInsensitive)) return false;
  return true;
}

int TMemLocator::Walk(const void* indexPtr, size_t h, int kp) const {
  TMemData::TImpl& s = *FTable->d;
  const auto* index = static_cast<const TMemIndex*>(indexPtr);
  // Chains hold stored rows, but a lower stored row need not be a lower visible row. Walk
  // therefore keeps the least visible row it sees, and stops only on visible row 0, which nothing
  // can beat. Example: matches at stored rows 5 (visible 3) and 9 (visible 1) give 3, then 1.
  // Stored rows that are not visible (-1) are skipped.
  int best = -1;
  index->ForEachHashed(
      h, [&](int r) { return KeyEquals(r, kp); },
      [&](int phys) {
        const int row = s.PhysToVisible(phys);
        if (row >= 0 && (best < 0 || row < best)) best = row;
        return row != 0;
      });
  return best;
}

void TMemLocator::Prepare() {
  TMemData::TImpl& s = *FTable->d;
  // With nothing usable, an inactive table or no stored rows, there is nothing to prepare.
  if (!FUsable || !s.Active || s.Phys == 0) return;
  if (!FIndex || FGeneration != s.IndexGeneration) {
    FIndex = s.FindOrBuildIndex(FFields, FCaseInsensitive);
    FGeneration = s.IndexGeneration;
  }
  // Called only for its effect: the table's stored-to-visible map is made now, not during a
  // search.
  s.PhysToVisible(0);
}

int TMemLocator::Find(int keyRow) const {
  int row = -1;
  FindMany(&keyRow, 1, &row);
  return row;
}

void TMemLocator::FindMany(const int* keyRows, int count, int* out) const {
  // Every result starts at -1, so each early return below means "not found"; a negative count
  // writes nothing.
  std::fill(out, out + std::max(count, 0), -1);
  if (!FUsable || count <= 0) return;
  TMemData::TImpl& s = *FTable->d;
  TMemData::TImpl& k = *FKeyTable->d;
  if (!s.Active || !k.Active || s.Phys == 0) return;
  const size_t n = FFields.size();
  for (size_t i = 0; i < n; ++i)
    if (!s.Columns[size_t(FFields[i])] || !k.Columns[size_t(FKeyFields[i])]) return;
  // Key rows go in groups: hash all and fetch their buckets, then the chains' first entries and
  // their key cells, then walk the chains.
  constexpr int Group = 16;
  size_t hashes[Group];
  int phys[Group];
  const void* indexPtr = nullptr;
  // The first key field's column is used to prefetch the cell of each chain's first entry.
  const TMemColumn* first = s.Columns[size_t(FFields[0])].get();
  for (int g = 0; g < count; g += Group) {
    const int m = std::min(Group, count - g);
    for (int j = 0; j < m; ++j) {
      const int kp = k.CheckedPhys(keyRows[g + j]);
      size_t h = TMemIndex::HashSeed;
      bool null = false;
      for (size_t i = 0; i < n && !null; ++i) {
        const TMemColumn* kc = k.Columns[size_t(FKeyFields[i])].get();
        if (kc->IsNull(kp)) null = true;
        else h = TMemIndex::HashCombine(h, kc->CellHash(kp, FCaseInsensitive));
      }
      // A key row with a NULL field is marked -1 here; every pass below skips it, so its result
      // stays -1.
      phys[j] = null ? -1 : kp;
      hashes[j] = TMemIndex::HashFinish(h);
    }
    // The index is fetched once, after the first group's hashes are ready.
    if (!indexPtr) indexPtr = PreparedIndex();
    const auto* index = static_cast<const TMemIndex*>(indexPtr);
    // Three passes: the buckets first, then the chain heads, which need their bucket loaded, and
    // only then the chain walks.
    for (int j = 0; j < m; ++j)
      if (phys[j] >= 0) index->PrefetchBucket(hashes[j]);
    for (int j = 0; j < m; ++j)
      if (phys[j] >= 0) {
        const int r = index->PrefetchChain(hashes[j]);
        if (r >= 0) first->PrefetchCell(r);
      }
    for (int j = 0; j < m; ++j)
      if (phys[j] >= 0) out[g + j] = Walk(indexPtr, hashes[j], phys[j]);
  }
}

bool TMemLocator::Repeated(int keyRow) const {
  if (!FUsable) return false;
  TMemData::TImpl& s = *FTable->d;
  TMemData::TImpl& k = *FKeyTable->d;
  if (!s.Active || !k.Active || s.Phys == 0) return false;
  const size_t n = FFields.size();
  for (size_t i = 0; i < n; ++i)
    if (!s.Columns[size_t(FFields[i])] || !k.Columns[size_t(FKeyFields[i])]) return false;
  const int kp = k.CheckedPhys(keyRow);
  size_t h = TMemIndex::HashSeed;
  for (size_t i = 0; i < n; ++i) {
    const TMemColumn* kc = k.Columns[size_t(FKeyFields[i])].get();
    // A NULL in the key never matches, so it cannot be repeated.
    if (kc->IsNull(kp)) return false;
    h = TMemIndex::HashCombine(h, kc->CellHash(kp, FCaseInsensitive));
  }
  const auto* index = static_cast<const TMemIndex*>(PreparedIndex());
  int seen = 0;
  index->ForEachHashed(
      TMemIndex::HashFinish(h), [&](int r) { return KeyEquals(r, kp); },
      [&](int phys) {
        if (s.PhysToVisible(phys) >= 0) ++seen;
        // The walk stops at the second visible match; matches that are not visible do not count.
        return seen < 2;
      });
  return seen >= 2;
}

// ---- TMemRowComparer

TMemRowComparer::TMemRowComparer(const TMemData& a, const TMemData& b, std::vector<std::pair<int, int>> pairs)
    : FA(a), FB(b), FPairs(std::move(pairs)) {
  FTyped.reserve(FPairs.size());
  for (const auto& [fa, fb] : FPairs) {
    // Field numbers are asserted for every pair, including pairs that will never compare as the
    // same.
    CheckField(a, fa);
    CheckField(b, fb);
    const TField& x = a.Fields(fa);
    const TField& y = b.Fields(fb);
    FTyped.push_back(x.FieldKind == fkData && y.FieldKind == fkData && x.StorageKind() == y.StorageKind() ? 1 : 0);
  }
}


void TMemRowComparer::PhysRows(bool sideA, const int* rows, int n, int* phys) const {
  const TMemData::TImpl& t = sideA ? *FA.d : *FB.d;
  // Negative visible rows stay -1; the others go through CheckedPhys.
  for (int k = 0; k < n; ++k) phys[k] = rows[k] < 0 ? -1 : t.CheckedPhys(rows[k]);
}

namespace {

// notSame[k] for the listed pairs by equal(pa, pb) on cells that are both not NULL; a NULL is the
// same as a NULL only. The cells of both sides a few pairs ahead are fetched early: either side's
// rows may come in no particular order.
template <typename Equal>
void NotSameIn(const TMemColumn& x, const TMemColumn& y, const int* physA, const int* physB, const int* which, int count,
               quint8* notSame, Equal equal) {
  // Texts in two steps: the offset first, the characters once the offset has arrived.
  constexpr int Ahead = 16;
  // For text and decimal cells the cell is fetched twice as far ahead as the characters. At j = 0,
  // item 32's cell and item 16's characters are fetched; item 16's cell was fetched 16 steps
  // earlier.
  const bool text = x.Kind() == skText || x.Kind() == skDecimal;
  const int ahead = text ? 2 * Ahead : Ahead;
  // The NULL test is skipped entirely when neither column holds a NULL.
  const bool nulls = x.HasNulls() || y.HasNulls();
  for (int j = 0; j < count; ++j) {
    if (j + ahead < count) {
      x.PrefetchCell(physA[which[j + ahead]]);
      y.PrefetchCell(physB[which[j + ahead]]);
    }
    if (text && j + Ahead < count) {
      x.PrefetchTextChars(physA[which[j + Ahead]]);
      y.PrefetchTextChars(physB[which[j + Ahead]]);
    }
    const int k = which[j];
    const int pa = physA[k], pb = physB[k];
    if (nulls) {
      const bool nx = x.IsNull(pa), ny = y.IsNull(pb);
      if (nx || ny) {
        // NULL against NULL counts as the same (0), and NULL against a value counts as not the
        // same (1).
        notSame[k] = nx != ny;
        continue;
      }
    }
    notSame[k] = !equal(pa, pb);
  }
}

}  // namespace

void TMemRowComparer::NotSame(int pair, const int* physA, const int* physB, const int* which, int count, quint8* notSame) const {
  const TMemColumn* x = FTyped[size_t(pair)] ? FA.d->Col(FPairs[size_t(pair)].first) : nullptr;
  const TMemColumn* y = FTyped[size_t(pair)] ? FB.d->Col(FPairs[size_t(pair)].second) : nullptr;
  // A pair that is not typed, or whose columns differ in kind, marks every listed row pair as not
  // the same.
  if (!x || !y || x->Kind() != y->Kind()) {
    for (int j = 0; j < count; ++j) notSame[which[j]] = 1;
    return;
  }
  // Each storage kind gets its own loop with its own typed equality; the default case compares
  // cells exactly (case-sensitive) through CellEqualsRow.
  switch (x->Kind()) {
    case skInt64:
      NotSameIn(*x, *y, physA, physB, which, count, notSame, [&](int a, int b) { return x->Int64(a) == y->Int64(b); });
      break;
    case skDouble:
      NotSameIn(*x, *y, physA, physB, which, count, notSame,
                [&](int a, int b) { return SameDouble(x->Double(a), y->Double(b)); });
      break;
    case skTimeStamp:
      NotSameIn(*x, *y, physA, physB, which, count, notSame, [&](int a, int b) { return x->Stamp(a) == y->Stamp(b); });
      break;
    case skText:
    case skDecimal:
      NotSameIn(*x, *y, physA, physB, which, count, notSame, [&](int a, int b) { return x->TextCellsEqual(a, *y, b); });
      break;
    default:
      NotSameIn(*x, *y, physA, physB, which, count, notSame, [&](int a, int b) { return x->CellEqualsRow(a, *y, b, false); });
      break;
  }
}
