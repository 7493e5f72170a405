#include "Source/Data/MemIndex_RV.h"

#include <algorithm>

TMemIndex::TMemIndex(std::vector<int> fields, bool caseInsensitive)
    : FFields(std::move(fields)), FCaseInsensitive(caseInsensitive) {}

bool TMemIndex::Covers(int field) const { return std::find(FFields.begin(), FFields.end(), field) != FFields.end(); }

size_t TMemIndex::RowHash(const std::vector<const TMemColumn*>& columns, int row, bool& hasNull) const {
  size_t h = HashSeed;
  hasNull = false;
  for (int f : FFields) {
    const TMemColumn& c = *columns[size_t(f)];
    if (c.IsNull(row)) {
      hasNull = true;
      return 0;
    }
    h = HashCombine(h, c.CellHash(row, FCaseInsensitive));
  }
  return HashFinish(h);
}

size_t TMemIndex::KeyHash(const std::vector<const TMemColumn*>& columns, const std::vector<TCellValue>& key) const {
  size_t h = HashSeed;
  for (size_t i = 0; i < FFields.size(); ++i)
    h = HashCombine(h, CellValueHash(key[i], columns[size_t(FFields[i])]->Kind(), FCaseInsensitive));
  return HashFinish(h);
}

bool TMemIndex::RowEquals(const std::vector<const TMemColumn*>& columns, int row, const std::vector<TCellValue>& key) const {
  for (size_t i = 0; i < FFields.size(); ++i)
    if (!columns[size_t(FFields[i])]->CellEquals(row, key[i], FCaseInsensitive)) return false;
  return true;
}

void TMemIndex::Build(const std::vector<const TMemColumn*>& columns, int rowCount, const std::vector<quint8>& dead) {
  size_t buckets = 16;
  while (buckets < size_t(rowCount)) buckets <<= 1;
  FHeads.assign(buckets, -1);
  FMask = buckets - 1;
  FEntries.assign(size_t(rowCount), TEntry{-2, 0});
  FCount = 0;
  // The rows' hashes first (in order, as the columns lie); rows to link are marked -3.
  for (int r = 0; r < rowCount; ++r) {
    if (!dead.empty() && dead[size_t(r)]) continue;
    bool hasNull;
    const size_t h = RowHash(columns, r, hasNull);
    if (!hasNull) FEntries[size_t(r)] = TEntry{-3, quint32(h)};
  }
  // Then the links, from the last row back so that each chain lists rows in ascending order, with
  // the buckets of rows a little further on fetched ahead (a bucket holds the low hash bits).
  constexpr int Ahead = 16;
  for (int r = rowCount - 1; r >= 0; --r) {
    if (r >= Ahead) __builtin_prefetch(&FHeads[FEntries[size_t(r - Ahead)].Hash & FMask], 1);
    if (FEntries[size_t(r)].Next == -3) Link(r, FEntries[size_t(r)].Hash);
  }
}

void TMemIndex::Link(int row, size_t hash) {
  const size_t b = hash & FMask;
  FEntries[size_t(row)] = TEntry{FHeads[b], quint32(hash)};
  FHeads[b] = row;
  ++FCount;
}

void TMemIndex::Rehash(size_t buckets) {
  FHeads.assign(buckets, -1);
  FMask = buckets - 1;
  // Bucket of a row comes from the stored low 32 hash bits; buckets never exceed 2^31.
  const qint32 n = qint32(FEntries.size());
  FCount = 0;
  for (qint32 r = n - 1; r >= 0; --r) {
    if (FEntries[size_t(r)].Next == -2) continue;
    const size_t b = FEntries[size_t(r)].Hash & FMask;
    FEntries[size_t(r)].Next = FHeads[b];
    FHeads[b] = r;
    ++FCount;
  }
}

void TMemIndex::Add(const std::vector<const TMemColumn*>& columns, int row) {
  if (size_t(row) >= FEntries.size()) FEntries.resize(size_t(row) + 1, TEntry{-2, 0});
  Remove(row);
  bool hasNull;
  const size_t h = RowHash(columns, row, hasNull);
  if (hasNull) return;
  // Load factor at most one row per bucket; grows by doubling.
  if (FHeads.empty()) Rehash(16);
  else if (FCount + 1 > FHeads.size()) Rehash(FHeads.size() * 2);
  Link(row, h);
}

void TMemIndex::Remove(int row) {
  if (size_t(row) >= FEntries.size() || FEntries[size_t(row)].Next == -2) return;
  qint32* link = &FHeads[FEntries[size_t(row)].Hash & FMask];
  while (*link != row) link = &FEntries[size_t(*link)].Next;
  *link = FEntries[size_t(row)].Next;
  FEntries[size_t(row)].Next = -2;
  --FCount;
}
