#pragma once
// When two rows differ: the typed "values differ" rule of two cells, the pairs of fields two
// tables compare, and a differ that compares many row pairs a field at a time.

#include <QtGlobal>
#include <memory>
#include <utility>
#include <vector>

class TMemData;
class TMemRowComparer;
struct TColumnRule;

// Exactly one null, or both non-null and unequal under a typed comparison: numbers numerically,
// date-times as date-times, text exactly, a text against a number by converting the text. Works
// on data, calculated and lookup fields.
bool ValuesDiffer(const TMemData& a, int rowA, int fieldA, const TMemData& b, int rowB, int fieldB);

// Pairs (field of a, namesake in b) for every field of a but RecId and the status fields that b
// has as a field that is no status field.
std::vector<std::pair<int, int>> SameNamedFields(const TMemData& a, const TMemData& b);
// Some pair of fields differs between row rowA of a and row rowB of b.
// rules: empty, or one per pair (RuleValuesDiffer, CompareRules_RV) where a pair's cells differ.
bool RowDiffers(const TMemData& a, int rowA, const TMemData& b, int rowB, const std::vector<std::pair<int, int>>& pairs,
                const std::vector<TColumnRule>& rules = {});

// RowDiffers for many row pairs of the same two tables: the plain typed cell comparisons run on
// prepared columns, the fuller rule only where they do not settle it.
class TRowDiffer {
public:
  // rules: empty, or one per pair. A pair with a rule is never a plain one: its cells that are not
  // the same go to RuleValuesDiffer; without rules nothing else changes.
  TRowDiffer(const TMemData& a, const TMemData& b, const std::vector<std::pair<int, int>>& pairs,
             const std::vector<TColumnRule>& rules = {});
  ~TRowDiffer();
  // RowDiffers for n pairs of visible rows at once, field pair by field pair: out[i] = whether
  // row rowsA[i] of a differs from row rowsB[i] of b; 0 where rowsB[i] < 0 (no partner).
  void DiffersMany(const int* rowsA, const int* rowsB, int n, quint8* out) const;
  // Only data fields are compared: DiffersMany reads the tables' storage and nothing else, so it may
  // run on several threads at once while the tables do not change.
  bool DataOnly() const { return FDataOnly; }

private:
  const TMemData& A;
  const TMemData& B;
  std::vector<std::pair<int, int>> FPairs;
  std::vector<quint8> FPlain;  // per pair: data fields of one kind other than decimals, no rule
  std::vector<TColumnRule> FRules;
  bool FDataOnly = true;
  std::unique_ptr<TMemRowComparer> FComparer;
};
