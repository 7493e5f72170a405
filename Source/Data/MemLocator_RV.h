#pragma once
// Prepared searches over in-memory tables: TMemLocator finds rows by a key taken from another
// table through the table's hash index, TMemRowComparer compares rows of two tables over fixed
// pairs of fields. Both work on the tables' storage directly and allocate nothing per row.

#include "Source/Data/MemData_RV.h"

#include <utility>
#include <vector>

// A prepared Locate: finds rows of one table by a list of its fields, with the key taken from the
// given fields of a row of another (or the same) table. Names are resolved once and the table's
// hash index is fetched once (again only after the table dropped it); Find allocates nothing.
// Prepare builds what the searches need; a search that finds it missing builds it on the way,
// except while the table is frozen (TMemData::Freeze), where it raises instead: the searches of
// a prepared locator over frozen tables only read and may run on several threads at once.
// Usable only when every field pair is a pair of data fields of the same storage kind; callers
// otherwise use LocateRow. Both tables must outlive the locator.
class TMemLocator {
public:
  TMemLocator(const TMemData& table, const std::vector<int>& fields, const TMemData& keyTable, const std::vector<int>& keyFields,
              TLocateOptions options = {});
  bool Usable() const { return FUsable; }
  // The first visible row (0-based) of the table whose key equals that of visible row keyRow of
  // the key table, or -1 (also when a key field of that row is NULL).
  int Find(int keyRow) const;
  // Find for each of count key rows, into out[0..count); the index reads of a group of rows are
  // overlapped, which matters once the tables no longer fit the cache.
  void FindMany(const int* keyRows, int count, int* out) const;
  // More than one visible row of the table has the key of visible row keyRow of the key table.
  bool Repeated(int keyRow) const;
  // Builds now what the searches need (the table's index, the map from stored to visible rows).
  void Prepare();

private:
  const void* PreparedIndex() const;
  int Walk(const void* index, size_t hash, int keyPhys) const;
  // Stored row r of the table has the key of stored row keyPhys of the key table.
  bool KeyEquals(int r, int keyPhys) const;

  const TMemData* FTable;
  const TMemData* FKeyTable;
  std::vector<int> FFields, FKeyFields;
  bool FCaseInsensitive = false;
  bool FUsable = false;
  // The table's index (TMemIndex) as Prepare (or a search of a table not frozen) found it, valid
  // while the table's index generation holds.
  mutable void* FIndex = nullptr;
  mutable quint64 FGeneration = 0;
};

// Compares rows of two tables (or of one table with itself) over pairs of fields, cell by cell, by
// the typed equality of SameCellAt. Field numbers are taken once; the tables must keep their
// fields while it is used.
class TMemRowComparer {
public:
  TMemRowComparer(const TMemData& a, const TMemData& b, std::vector<std::pair<int, int>> pairs);
  // One pair of fields over many rows at once, which lets the reads of a column overlap. PhysRows
  // gives the stored rows of visible rows of table a (sideA) or b (-1 stays -1); NotSame sets,
  // for the pairs of stored rows physA[k], physB[k] with k listed in which[0..count),
  // notSame[k] = whether the cells of field pair `pair` are not the same by SameCellAt's typed
  // equality (a NULL is the same as a NULL only; pairs that are not two data fields of one
  // storage kind are never the same).
  void PhysRows(bool sideA, const int* rows, int n, int* phys) const;
  void NotSame(int pair, const int* physA, const int* physB, const int* which, int count, quint8* notSame) const;
  const std::vector<std::pair<int, int>>& Pairs() const { return FPairs; }

private:
  const TMemData& FA;
  const TMemData& FB;
  std::vector<std::pair<int, int>> FPairs;
  std::vector<quint8> FTyped;  // per pair: both data fields of one storage kind
};
