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
    if (FHeads.empty()) return;
    size_t h = KeyHash(columns, key);
    for (qint32 r = FHeads[h & FMask]; r >= 0; r = FNext[size_t(r)]) {
      if (FHashes[size_t(r)] != quint32(h)) continue;
      if (!RowEquals(columns, r, key)) continue;
      if (!visit(int(r))) return;
    }
  }

private:
  size_t RowHash(const std::vector<const TMemColumn*>& columns, int row, bool& hasNull) const;
  size_t KeyHash(const std::vector<const TMemColumn*>& columns, const std::vector<TCellValue>& key) const;
  bool RowEquals(const std::vector<const TMemColumn*>& columns, int row, const std::vector<TCellValue>& key) const;
  void Link(int row, size_t hash);
  void Rehash(size_t buckets);

  std::vector<int> FFields;
  bool FCaseInsensitive;
  std::vector<qint32> FHeads;   // bucket -> first row, -1 when empty
  std::vector<qint32> FNext, FPrev;
  std::vector<quint32> FHashes;
  std::vector<quint8> FLinked;
  size_t FMask = 0;
  size_t FCount = 0;
};
