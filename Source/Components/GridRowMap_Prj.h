#pragma once
// The rows a grid shows and their order: sort keys computed once per row of a table, the
// matching of cells against filter values, and the row map (positions of the table's rows, group
// rows in between) built from a sort column, a grouping column and filter conditions. Nothing
// here copies the table or makes a value per cell where the storage allows it. Text sorts in
// the locale's order without regard to case; NULL sorts before any value.

#include "Source/Components/MemDataModel_Prj.h"

#include <QVariant>
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

// The sort key of every row of one field of a table.
class TGridSortKeys {
public:
  TGridSortKeys(const TMemData& table, int field);
  bool Sortable() const { return FKind != kNone; }
  // <0, 0, >0; NULL before any value.
  int Compare(int a, int b) const {
    const bool na = FNull[size_t(a)], nb = FNull[size_t(b)];
    if (na || nb) return int(nb) - int(na) == 0 ? 0 : (na ? -1 : 1);
    switch (FKind) {
      case kInt: return FInts[size_t(a)] < FInts[size_t(b)] ? -1 : FInts[size_t(a)] > FInts[size_t(b)];
      case kDouble: return FDoubles[size_t(a)] < FDoubles[size_t(b)] ? -1 : FDoubles[size_t(a)] > FDoubles[size_t(b)];
      case kTime: return FTimes[size_t(a)] < FTimes[size_t(b)] ? -1 : FTimes[size_t(b)] < FTimes[size_t(a)];
      case kAscii: {
        const quint32 la = FOffsets[size_t(a) + 1] - FOffsets[size_t(a)], lb = FOffsets[size_t(b) + 1] - FOffsets[size_t(b)];
        const int c = memcmp(FBytes.data() + FOffsets[size_t(a)], FBytes.data() + FOffsets[size_t(b)], std::min(la, lb));
        return c != 0 ? c : (la < lb ? -1 : la > lb);
      }
      case kNone: break;
    }
    return 0;
  }

private:
  bool BuildAscii(const TMemData& table, int field, int n);
  void BuildRanks(const TMemData& table, int field, int n);

  enum { kInt, kDouble, kTime, kAscii, kNone } FKind = kNone;
  std::vector<quint8> FNull;
  std::vector<qint64> FInts;
  std::vector<double> FDoubles;
  std::vector<TTimeStamp> FTimes;
  std::vector<char> FBytes;
  std::vector<quint32> FOffsets;
};

// Whether a cell equals a filter value (an invalid value stands for NULL), without making a
// value of the cell where the storage allows it.
class TGridCellMatcher {
public:
  TGridCellMatcher(const TMemData& table, int field, const QVariant& value);
  bool Matches(int row) const;

private:
  const TMemData& FTable;
  int FField;
  QVariant FValue;
  TStorageKind FKind;
  QString FText;
  qint64 FInt = 0;
  double FDouble = 0;
};

// What decides the rows of a grid, by field index of the table.
struct TGridRowOrder {
  struct TCondition {
    int Field = -1;
    QVariant Value;  // invalid: NULL
  };
  int SortField = -1;
  Qt::SortOrder Order = Qt::AscendingOrder;
  int GroupField = -1;
  // Conditions on one field are alternatives, conditions on several fields must all hold.
  std::vector<TCondition> Conditions;

  bool IsEmpty() const { return SortField < 0 && GroupField < 0 && Conditions.empty(); }
  // The rows of the table in this order, with a captioned group row before each run of equal
  // grouping values; nullptr when there is nothing to do (the table's own order).
  std::shared_ptr<const TGridRowMap> Map(const TMemData& table) const;
};
