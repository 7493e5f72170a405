#pragma once
// The comparison of two loaded row tables under a key: which source row is each target row's
// partner, the statuses that follow (only in the target, different, only in the source), their
// counts, and what keeps rows from being compared as they should, all given back as data. The
// tables are only read; writing the statuses, and telling the user, is the caller's.

#include "Source/Engine/CompareRules_RV.h"
#include "Source/Engine/KeyMatch_RV.h"
#include "Source/Engine/KeySpec_RV.h"
#include "Source/Engine/RowDiff_RV.h"

#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <utility>
#include <vector>

class TMemData;

// What an item's settings say about comparing its two sides.
struct TCompareSettings {
  QString KeySpec;  // "A;B": the key fields, in order
  int MaxExamples = 5;  // rows or keys named per problem
  bool AllowThreads = true;  // many rows may be shared out to a second thread
  TCompareRules Rules;  // what does not count as a difference, per column (none: every value counts)
};

enum class TCompareSide { Source, Target };

// Something that keeps rows from being compared as they should.
struct TCompareProblem {
  enum TKind {
    pkMissingKeyField,  // a key field is not in the table: no row of it can be matched
    pkNullKey,  // rows with a NULL in a key field: they are left as they are
    pkDuplicateKey,  // rows whose key another row of the same table has too
    pkNoPartner  // rows with no row of the other table that has their key
  };
  TKind Kind = pkMissingKeyField;
  TCompareSide Side = TCompareSide::Target;  // the table that lacks the field or has the rows
  QString Field;  // pkMissingKeyField: the key field
  QString Message;  // pkMissingKeyField: what the user is told
  bool Stops = false;  // pkMissingKeyField: the pass compared nothing
  int Rows = 0;  // how many rows have it
  int Keys = 0;  // pkDuplicateKey: how many keys more than one row has
  std::vector<int> FirstRows;  // pkNullKey, pkNoPartner: the first such rows (0-based)
  QStringList Examples;  // pkDuplicateKey, pkNoPartner: the first such keys as text ("1", "(1, a)")
};

// The target rows against the source.
struct TTargetComparison {
  // Per target row (or per listed row): 1 or 0; -1 where the row's key cannot be used, whose
  // statuses are left as they are.
  std::vector<qint8> OnlyInTarget, Different;
  std::vector<int> Partner;  // the source row that is the partner, -1 none
  // Per source row, when the search is the prepared, symmetric one: some target row found it.
  std::vector<quint8> SourceHits;
  bool Stopped = false;  // a composite key field is missing from the target: nothing compared
  int Matched = 0, OnlyInTargetRows = 0, DifferentRows = 0, UnusableRows = 0;
  std::vector<TCompareProblem> Problems;
};

// The source rows against the target.
struct TSourceComparison {
  std::vector<qint8> OnlyInSource;  // per source row: 1, 0, or -1 where the key cannot be used
  bool Stopped = false;  // a composite key field is missing from the source: nothing compared
  int Matched = 0, OnlyInSourceRows = 0, UnusableRows = 0;
  std::vector<TCompareProblem> Problems;
};

// One target row against the source.
struct TRowComparison {
  bool Usable = false;  // the key could be used; nothing else holds otherwise
  bool Found = false;
  bool Different = false;
  int Partner = -1;
};

// Compares a target table with a source table. Both must stay open and keep their fields and
// rows while the engine is used (it may be kept between single-row comparisons while they do).
class TCompareEngine {
public:
  TCompareEngine(const TMemData& source, const TMemData& target, const TCompareSettings& settings);
  ~TCompareEngine();
  TCompareEngine(const TCompareEngine&) = delete;
  TCompareEngine& operator=(const TCompareEngine&) = delete;

  const TCompareSettings& Settings() const { return FSettings; }
  // The compared fields: (target field, source field) for every namesake but RecId, statuses and
  // the columns a rule ignores.
  const std::vector<std::pair<int, int>>& ComparedFields() const { return FPairs; }
  // The rule of each compared pair (empty when no rule is set).
  const std::vector<TColumnRule>& PairRules() const { return FRules; }

  // Each target row against its partner, the first source row with its key. Reports "target rows
  // compared" between blocks; EqbJobStopped when the job's progress says to stop.
  TTargetComparison CompareTarget();
  // The listed target rows only (any order, no repeats): the vectors follow the list; no
  // SourceHits.
  TTargetComparison CompareTargetRows(const std::vector<int>& rows);
  // One target row (as after an edit of it); nothing when a composite key field is missing.
  TRowComparison CompareTargetRow(int row);
  // Each source row for a partner in the target. hits: the SourceHits of CompareTarget on the
  // same tables, which spare the search of the target (ignored when empty or not usable).
  // Reports "source rows compared" as CompareTarget does.
  TSourceComparison CompareSource(const std::vector<quint8>& hits = {});
  // Both searches are the prepared, symmetric ones and neither stops: the target pass's
  // SourceHits then give the source pass its answers.
  bool SymmetricSearch();
  // The rows of one side with a NULL key field and those whose key another row has too,
  // counted over the whole table.
  std::vector<TCompareProblem> KeyProblems(TCompareSide side) const;

private:
  TPartnerMatcher& TargetMatcher();
  TPartnerMatcher& SourceMatcher();
  // The problems and counts of a pass, from its statuses.
  void Summarise(TTargetComparison& result, const std::vector<int>* rows) const;
  void Summarise(TSourceComparison& result) const;
  TCompareProblem SetupProblemOf(const TPartnerMatcher& matcher, TCompareSide keySide) const;
  QString KeyTextAt(const TMemData& table, int row) const;

  const TMemData& FSource;
  const TMemData& FTarget;
  TCompareSettings FSettings;
  std::vector<std::pair<int, int>> FPairs;
  std::vector<TColumnRule> FRules;  // per pair, or empty
  std::unique_ptr<TPartnerMatcher> FTargetMatcher;  // target rows searched in the source
  std::unique_ptr<TPartnerMatcher> FSourceMatcher;  // source rows searched in the target
  std::unique_ptr<TRowDiffer> FDiffer;
};

// Reads count Boolean fields of every visible row of table in blocks, a column at a time: bit i
// of a row's bits is set when fields[i] is true there. rowBits[RecId] gets each row's bits (the
// vector grows as needed; rows not visited keep theirs), counts[i] the number of rows with bit i.
void CountStatusBits(const TMemData& table, const std::array<int, 5>& fields, std::vector<quint8>& rowBits,
                     std::array<int, 5>& counts);
