#include "Source/Data/MemIndex_RV.h"

#include <algorithm>

TMemIndex::TMemIndex(std::vector<int> fields, bool caseInsensitive)
    : FFields(std::move(fields)), FCaseInsensitive(caseInsensitive) {}

bool TMemIndex::Covers(int field) const {
  return std::find(FFields.begin(), FFields.end(), field) != FFields.end();
}

size_t TMemIndex::RowHash(const std::vector<const TMemColumn*>& columns, int row, bool& hasNull) const {
  size_t h = 0x2545f4914f6cdd1dULL;
  hasNull = false;
  for (int f : FFields) {
    const TMemColumn& c = *columns[size_t(f)];
    if (c.IsNull(row)) {
      hasNull = true;
      return 0;
    }
    h = (h ^ c.CellHash(row, FCaseInsensitive)) * 0x100000001b3ULL + 0x9e3779b9;
  }
  return h ^ (h >> 29);
}

size_t TMemIndex::KeyHash(const std::vector<const TMemColumn*>& columns, const std::vector<TCellValue>& key) const {
  size_t h = 0x2545f4914f6cdd1dULL;
  for (size_t i = 0; i < FFields.size(); ++i)
    h = (h ^ CellValueHash(key[i], columns[size_t(FFields[i])]->Kind(), FCaseInsensitive)) * 0x100000001b3ULL +
        0x9e3779b9;
  return h ^ (h >> 29);
}

bool TMemIndex::RowEquals(const std::vector<const TMemColumn*>& columns, int row,
                          const std::vector<TCellValue>& key) const {
  for (size_t i = 0; i < FFields.size(); ++i)
    if (!columns[size_t(FFields[i])]->CellEquals(row, key[i], FCaseInsensitive)) return false;
  return true;
}

void TMemIndex::Build(const std::vector<const TMemColumn*>& columns, int rowCount, const std::vector<quint8>& dead) {
  size_t buckets = 16;
  while (buckets < size_t(rowCount) * 2) buckets <<= 1;
  FHeads.assign(buckets, -1);
  FMask = buckets - 1;
  FNext.assign(size_t(rowCount), -1);
  FPrev.assign(size_t(rowCount), -1);
  FHashes.assign(size_t(rowCount), 0);
  FLinked.assign(size_t(rowCount), 0);
  FCount = 0;
  // Linked from the last row back, so that each chain lists rows in ascending order.
  for (int r = rowCount - 1; r >= 0; --r) {
    if (!dead.empty() && dead[size_t(r)]) continue;
    bool hasNull;
    const size_t h = RowHash(columns, r, hasNull);
    if (!hasNull) Link(r, h);
  }
}

void TMemIndex::Link(int row, size_t hash) {
  const size_t b = hash & FMask;
  const qint32 head = FHeads[b];
  FNext[size_t(row)] = head;
  FPrev[size_t(row)] = -1;
  if (head >= 0) FPrev[size_t(head)] = row;
  FHeads[b] = row;
  FHashes[size_t(row)] = quint32(hash);
  FLinked[size_t(row)] = 1;
  ++FCount;
}

void TMemIndex::Rehash(size_t buckets) {
  FHeads.assign(buckets, -1);
  FMask = buckets - 1;
  // Bucket of a row comes from the stored low 32 hash bits; buckets never exceed 2^31.
  const qint32 n = qint32(FLinked.size());
  FCount = 0;
  for (qint32 r = n - 1; r >= 0; --r) {
    if (!FLinked[size_t(r)]) continue;
    const size_t b = FHashes[size_t(r)] & FMask;
    const qint32 head = FHeads[b];
    FNext[size_t(r)] = head;
    FPrev[size_t(r)] = -1;
    if (head >= 0) FPrev[size_t(head)] = r;
    FHeads[b] = r;
    ++FCount;
  }
}

void TMemIndex::Add(const std::vector<const TMemColumn*>& columns, int row) {
  if (size_t(row) >= FLinked.size()) {
    const size_t n = size_t(row) + 1;
    FNext.resize(n, -1);
    FPrev.resize(n, -1);
    FHashes.resize(n, 0);
    FLinked.resize(n, 0);
  }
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
  if (size_t(row) >= FLinked.size() || !FLinked[size_t(row)]) return;
  const qint32 prev = FPrev[size_t(row)], next = FNext[size_t(row)];
  if (prev >= 0) FNext[size_t(prev)] = next;
  else FHeads[FHashes[size_t(row)] & FMask] = next;
  if (next >= 0) FPrev[size_t(next)] = prev;
  FLinked[size_t(row)] = 0;
  --FCount;
}
