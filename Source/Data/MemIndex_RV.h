#pragma once
// A hash index of the in-memory table over one or several fields, exact or case-insensitive.
// It maps the key of every stored row (physical row numbers) to the rows that carry it; rows
// with a NULL in the key are left out, since NULL never matches. Adding, removing and
// re-adding a row are O(1), so the table keeps its indexes current on every write.

#include "Source/Data/MemColumn_RV.h"

#include <vector>

class TMemIndex {
public:
  TMemIndex(std::vector<int> fields, bool caseInsensitive);

  const std::vector<int>& Fields() const { return FFields; }
  bool CaseInsensitive() const { return FCaseInsensitive; }
  bool Covers(int field) const;

  // columns: the table's columns, indexed by field number.
  void Build(const std::vector<const TMemColumn*>& columns, int rowCount, const std::vector<quint8>& dead);
  void Add(const std::vector<const TMemColumn*>& columns, int row);
  void Remove(int row);

  // Calls visit(row) for every stored row whose key equals the values (one per index field,
  // already converted to the fields' storage kinds). visit returns false to stop.
  template <typename F>
  void ForEachMatch(const std::vector<const TMemColumn*>& columns, const std::vector<TCellValue>& key, F visit) const {
    ForEachHashed(
        KeyHash(columns, key), [&](int r) { return RowEquals(columns, r, key); }, visit);
  }

  // The same for a key hashed by the caller (HashSeed, HashCombine per field, HashFinish: the
  // cells' CellHash values give the hash of a stored row); equal(row) tells a true match.
  template <typename E, typename F>
  void ForEachHashed(size_t h, E equal, F visit) const {
    if (FHeads.empty()) return;
    for (qint32 r = FHeads[h & FMask]; r >= 0; r = FEntries[size_t(r)].Next) {
      if (FEntries[size_t(r)].Hash != quint32(h)) continue;
      if (!equal(int(r))) continue;
      if (!visit(int(r))) return;
    }
  }
  // Warms the cache for a later ForEachHashed of this hash: first the bucket, then (once the
  // bucket is in) the first entry of its chain; returns that entry's row, or -1.
  void PrefetchBucket(size_t h) const {
    if (!FHeads.empty()) __builtin_prefetch(&FHeads[h & FMask]);
  }
  int PrefetchChain(size_t h) const {
    if (FHeads.empty()) return -1;
    const qint32 r = FHeads[h & FMask];
    if (r >= 0) __builtin_prefetch(&FEntries[size_t(r)]);
    return r;
  }
  static constexpr size_t HashSeed = 0x2545f4914f6cdd1dULL;
  static size_t HashCombine(size_t h, size_t cell) { return (h ^ cell) * 0x100000001b3ULL + 0x9e3779b9; }
  static size_t HashFinish(size_t h) { return h ^ (h >> 29); }

private:
  size_t RowHash(const std::vector<const TMemColumn*>& columns, int row, bool& hasNull) const;
  size_t KeyHash(const std::vector<const TMemColumn*>& columns, const std::vector<TCellValue>& key) const;
  bool RowEquals(const std::vector<const TMemColumn*>& columns, int row, const std::vector<TCellValue>& key) const;
  void Link(int row, size_t hash);
  void Rehash(size_t buckets);

  std::vector<int> FFields;
  bool FCaseInsensitive;
  // Chains are short (at most one row per bucket on average): removing walks the chain instead
  // of keeping back links.
  std::vector<qint32> FHeads;  // bucket -> first row, -1 when empty
  struct TEntry {
    qint32 Next;  // next row in the chain, -1 at the end, -2 when the row is not linked
    quint32 Hash;  // low 32 bits of the key's hash
  };
  std::vector<TEntry> FEntries;  // per physical row: one cache line holds both
  size_t FMask = 0;
  size_t FCount = 0;
};
