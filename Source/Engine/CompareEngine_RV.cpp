#include "Source/Engine/CompareEngine_RV.h"

#include "Library/quenbyJobProgress.h"
#include "Source/Data/MemData_RV.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>

namespace {

// Rows per block of the passes: matched and compared a block at a time.
constexpr int CompareBlock = 4096;
// Source rows per block when pairs are compared in the order of their source rows.
constexpr int PartnerBlockBits = 16;

// Runs work(from, to) over the rows [first, n) split in two at a block border, the second part on
// another thread when allowed, the machine has a core for it and the rows are many. The work must
// only read the tables (frozen by the caller, their searches prepared) and write its own rows'
// slots of shared buffers. An error of either part is
// rethrown here after both have ended.
template <class F>
void RunInTwo(bool allowed, int first, int n, F&& work) {
  const int rows = n - first;
  if (!allowed || rows < 8 * CompareBlock || std::thread::hardware_concurrency() < 2) {
    work(first, n);
    return;
  }
  const int middle = first + (rows / 2 + CompareBlock - 1) / CompareBlock * CompareBlock;
  std::exception_ptr otherError;
  std::thread other([&] {
    try {
      work(middle, n);
    } catch (...) {
      otherError = std::current_exception();
    }
  });
  std::exception_ptr error;
  try {
    work(first, middle);
  } catch (...) {
    error = std::current_exception();
  }
  other.join();
  if (error) std::rethrow_exception(error);
  if (otherError) std::rethrow_exception(otherError);
}

// A pass over the rows [0, n): the first block runs here and builds what the searches use; when
// `parallel` (the search can be prepared and reading the rows builds nothing), the search is
// prepared and `rest` takes the other rows with both tables frozen, else `work` does here.
template <class Work, class Rest>
void RunPass(const TMemData& source, const TMemData& target, TPartnerMatcher& matcher, bool knownOnly, bool parallel, int n,
             Work&& work, Rest&& rest) {
  const int warm = std::min(CompareBlock, n);
  work(0, warm);
  if (!parallel) {
    work(warm, n);
    return;
  }
  matcher.Prepare(knownOnly);
  const TFrozenTables frozen{&source, &target};
  rest(warm, n);
}

// Whether the partners of runs of rows taken across [first, n) mostly follow each other in the
// source, as when both sides come in the same order: the rows are then compared in their own
// order, block by block, with no pass that orders them by partner.
bool PartnersInOrder(TPartnerMatcher& matcher, int first, int n) {
  constexpr int Runs = 8, RunRows = 128;
  std::vector<int> rows, partners(size_t(Runs) * RunRows);
  std::vector<quint8> results(partners.size());
  for (int r = 0; r < Runs; ++r) {
    const int start = first + int(qint64(n - first - RunRows) * r / Runs);
    for (int i = 0; i < RunRows; ++i) rows.push_back(start + i);
  }
  matcher.MatchRows(rows.data(), int(rows.size()), partners.data(), results.data());
  int pairs = 0, ascending = 0;
  for (size_t i = 1; i < rows.size(); ++i) {
    if (i % RunRows == 0 || results[i] != TPartnerMatcher::mrFound || results[i - 1] != TPartnerMatcher::mrFound) continue;
    ++pairs;
    if (partners[i] > partners[i - 1] && partners[i] - partners[i - 1] <= 16) ++ascending;
  }
  return ascending * 8 >= pairs * 7;
}

// How far a pass has come. Blocks done on either thread add their rows; the thread that began the
// pass tells the job's progress between its blocks, every ReportRows rows or more. When that
// progress says to stop, the other thread stops at its next block too.
class TPassProgress {
public:
  static constexpr qint64 ReportRows = 8192;
  TPassProgress(const QString& what, qint64 total) : FWhat(what), FTotal(total), FCaller(std::this_thread::get_id()) {}
  void Done(int rows) {
    const qint64 now = FDone.fetch_add(rows, std::memory_order_relaxed) + rows;
    if (std::this_thread::get_id() != FCaller) {
      if (FStopped.load(std::memory_order_relaxed)) throw EqbJobStopped(QStringLiteral("stopped on request"));
      return;
    }
    if (now - FReported < ReportRows) return;
    FReported = now;
    try {
      ReportJobProgress(FWhat, std::min(now, FTotal), FTotal);
    } catch (const EqbJobStopped&) {
      FStopped = true;
      throw;
    }
  }

private:
  const QString FWhat;
  const qint64 FTotal;
  const std::thread::id FCaller;
  std::atomic<qint64> FDone{0};
  std::atomic<bool> FStopped{false};
  qint64 FReported = 0;  // the caller's thread alone
};

qint8 OnlyFlag(quint8 result) {
  return result == TPartnerMatcher::mrKeyUnusable ? qint8(-1) : qint8(result != TPartnerMatcher::mrFound);
}

}  // namespace

TCompareEngine::TCompareEngine(const TMemData& source, const TMemData& target, const TCompareSettings& settings)
    : FSource(source), FTarget(target), FSettings(settings), FPairs(SameNamedFields(target, source)) {
  if (FSettings.Rules.Empty()) return;
  // Ignored columns leave the comparison; the others keep their rule beside their pair.
  std::vector<std::pair<int, int>> kept;
  for (const auto& pair : FPairs) {
    const TColumnRule rule = FSettings.Rules.For(FTarget.Fields(pair.first).FieldName);
    if (rule.Ignore) continue;
    kept.push_back(pair);
    FRules.push_back(rule);
  }
  FPairs = std::move(kept);
  if (std::none_of(FRules.begin(), FRules.end(), [](const TColumnRule& r) { return r.Any(); })) FRules.clear();
}

TCompareEngine::~TCompareEngine() = default;

TPartnerMatcher& TCompareEngine::TargetMatcher() {
  if (!FTargetMatcher) FTargetMatcher = std::make_unique<TPartnerMatcher>(FSource, FTarget, FSettings.KeySpec, false);
  return *FTargetMatcher;
}

TPartnerMatcher& TCompareEngine::SourceMatcher() {
  if (!FSourceMatcher) FSourceMatcher = std::make_unique<TPartnerMatcher>(FTarget, FSource, FSettings.KeySpec, false);
  return *FSourceMatcher;
}

bool TCompareEngine::SymmetricSearch() {
  const TPartnerMatcher& forward = TargetMatcher();
  const TPartnerMatcher& backward = SourceMatcher();
  return forward.Prepared() && backward.Prepared() && !forward.SetupAborts() && !backward.SetupAborts();
}

TTargetComparison TCompareEngine::CompareTarget() {
  TTargetComparison result;
  TPartnerMatcher& matcher = TargetMatcher();
  if (matcher.SetupAborts()) {
    result.Stopped = true;
    result.Problems.push_back(SetupProblemOf(matcher, TCompareSide::Target));
    return result;
  }
  if (!FDiffer) FDiffer = std::make_unique<TRowDiffer>(FTarget, FSource, FPairs, FRules);
  const TRowDiffer& differ = *FDiffer;
  const int n = FTarget.RecordCount();
  constexpr int Block = CompareBlock;
  const bool hits = matcher.Prepared();
  if (hits) result.SourceHits.assign(size_t(FSource.RecordCount()), 0);
  result.OnlyInTarget.resize(size_t(n));
  result.Different.resize(size_t(n));
  result.Partner.resize(size_t(n));
  qint8* onlyInTarget = result.OnlyInTarget.data();
  qint8* different = result.Different.data();
  int* partnerOf = result.Partner.data();
  quint8* sourceHits = result.SourceHits.data();
  TPassProgress progress(QStringLiteral("target rows compared"), n);
  // Rows go in blocks: matched, then the rows with a partner compared a field at a time.
  auto compareRows = [&](int from, int to) {
    std::vector<int> rows(Block);
    std::vector<quint8> found(Block), differs(Block);
    for (int first = from; first < to; first += Block) {
      const int m = std::min(Block, to - first);
      int* partner = partnerOf + first;
      matcher.MatchRange(first, m, partner, found.data());
      for (int i = 0; i < m; ++i) {
        rows[size_t(i)] = first + i;
        if (found[size_t(i)] != TPartnerMatcher::mrFound) partner[i] = -1;
      }
      differ.DiffersMany(rows.data(), partner, m, differs.data());
      for (int i = 0; i < m; ++i) {
        const bool isFound = found[size_t(i)] == TPartnerMatcher::mrFound;
        // The source rows found here have a partner in the target (the prepared search's key
        // equality is symmetric): the other direction need not search the target for them.
        if (isFound && hits) std::atomic_ref<quint8>(sourceHits[partner[i]]).store(1, std::memory_order_relaxed);
        onlyInTarget[first + i] = OnlyFlag(found[size_t(i)]);
        different[first + i] =
            found[size_t(i)] == TPartnerMatcher::mrKeyUnusable ? qint8(-1) : qint8(isFound && differs[size_t(i)]);
      }
      progress.Done(m);
    }
  };
  // For many rows: every row matched first, then the found pairs compared in the order of their
  // partners' blocks of source rows. A target in another order than the source then reads each
  // block of the source's cells from the cache, its own rows fetched ahead, instead of reading
  // both sides at random.
  auto compareByPartner = [&](int from, int to) {
    const int count = to - from;
    std::vector<quint8> resultOf(static_cast<size_t>(count));
    int* partner = partnerOf + from;
    RunInTwo(FSettings.AllowThreads, 0, count, [&](int a, int b) {
      for (int first = a; first < b; first += Block) {
        matcher.MatchRange(from + first, std::min(Block, b - first), partner + first, resultOf.data() + first);
        progress.Done(std::min(Block, b - first));
      }
    });
    constexpr int Shift = PartnerBlockBits;
    const int buckets = (FSource.RecordCount() >> Shift) + 1;
    std::vector<int> start(size_t(buckets) + 1, 0);
    for (int i = 0; i < count; ++i)
      if (resultOf[size_t(i)] == TPartnerMatcher::mrFound) ++start[size_t(partner[i] >> Shift) + 1];
    for (int b = 0; b < buckets; ++b) start[size_t(b) + 1] += start[size_t(b)];
    const int found = start[size_t(buckets)];
    std::vector<int> order(static_cast<size_t>(found));
    for (int i = 0; i < count; ++i)
      if (resultOf[size_t(i)] == TPartnerMatcher::mrFound) order[size_t(start[size_t(partner[i] >> Shift)]++)] = i;
    std::vector<quint8> differsOf(size_t(count), 0);
    RunInTwo(FSettings.AllowThreads, 0, found, [&](int a, int b) {
      std::vector<int> rows(Block), partners(Block);
      std::vector<quint8> differs(Block);
      for (int first = a; first < b; first += Block) {
        const int m = std::min(Block, b - first);
        for (int k = 0; k < m; ++k) {
          const int i = order[size_t(first + k)];
          rows[size_t(k)] = from + i;
          partners[size_t(k)] = partner[i];
        }
        differ.DiffersMany(rows.data(), partners.data(), m, differs.data());
        for (int k = 0; k < m; ++k) differsOf[size_t(order[size_t(first + k)])] = differs[size_t(k)];
        progress.Done(0);  // the rows were counted when matched; a stop is still heard
      }
    });
    for (int i = 0; i < count; ++i) {
      const quint8 r = resultOf[size_t(i)];
      const bool isFound = r == TPartnerMatcher::mrFound;
      if (isFound && hits) sourceHits[partner[i]] = 1;
      if (!isFound) partner[i] = -1;
      onlyInTarget[from + i] = OnlyFlag(r);
      different[from + i] = r == TPartnerMatcher::mrKeyUnusable ? qint8(-1) : qint8(isFound && differsOf[size_t(i)]);
    }
  };
  // Only data fields compared: their reading builds nothing, the rest may go on two threads.
  RunPass(FSource, FTarget, matcher, false, matcher.Prepared() && differ.DataOnly(), n, compareRows, [&](int warm, int end) {
    if (end - warm >= 8 * Block && !PartnersInOrder(matcher, warm, end)) compareByPartner(warm, end);
    else RunInTwo(FSettings.AllowThreads, warm, end, compareRows);
  });
  Summarise(result, nullptr);
  return result;
}

TTargetComparison TCompareEngine::CompareTargetRows(const std::vector<int>& rows) {
  TTargetComparison result;
  TPartnerMatcher& matcher = TargetMatcher();
  if (matcher.SetupAborts()) {
    result.Stopped = true;
    result.Problems.push_back(SetupProblemOf(matcher, TCompareSide::Target));
    return result;
  }
  if (!FDiffer) FDiffer = std::make_unique<TRowDiffer>(FTarget, FSource, FPairs, FRules);
  const TRowDiffer& differ = *FDiffer;
  // The rows' partners are searched in groups (as Match would find them) and compared, on two
  // threads when there are many and the search is prepared.
  const int count = int(rows.size());
  result.OnlyInTarget.resize(rows.size());
  result.Different.resize(rows.size());
  result.Partner.resize(rows.size());
  auto compareRows = [&](int from, int to) {
    constexpr int Group = 256;
    quint8 found[Group], differs[Group];
    for (int done = from; done < to; done += Group) {
      const int m = std::min(to - done, Group);
      int* partner = result.Partner.data() + done;
      matcher.MatchRows(rows.data() + done, m, partner, found);
      for (int i = 0; i < m; ++i)
        if (found[i] != TPartnerMatcher::mrFound) partner[i] = -1;
      differ.DiffersMany(rows.data() + done, partner, m, differs);
      for (int i = 0; i < m; ++i) {
        const bool usable = found[i] != TPartnerMatcher::mrKeyUnusable;
        const bool isFound = found[i] == TPartnerMatcher::mrFound;
        result.OnlyInTarget[size_t(done + i)] = usable ? qint8(!isFound) : qint8(-1);
        result.Different[size_t(done + i)] = usable ? qint8(isFound && differs[i]) : qint8(-1);
      }
    }
  };
  RunPass(FSource, FTarget, matcher, false, matcher.Prepared() && differ.DataOnly(), count, compareRows,
          [&](int warm, int end) { RunInTwo(FSettings.AllowThreads, warm, end, compareRows); });
  Summarise(result, &rows);
  return result;
}

TRowComparison TCompareEngine::CompareTargetRow(int row) {
  TRowComparison result;
  TPartnerMatcher& matcher = TargetMatcher();
  if (matcher.SetupAborts()) return result;
  const TPartnerMatcher::TResult found = matcher.Match(row, result.Partner);
  result.Usable = found != TPartnerMatcher::mrKeyUnusable;
  result.Found = found == TPartnerMatcher::mrFound;
  if (result.Found) result.Different = RowDiffers(FTarget, row, FSource, result.Partner, FPairs, FRules);
  return result;
}

TSourceComparison TCompareEngine::CompareSource(const std::vector<quint8>& hits) {
  TSourceComparison result;
  TPartnerMatcher& matcher = SourceMatcher();
  if (matcher.SetupAborts()) {
    result.Stopped = true;
    result.Problems.push_back(SetupProblemOf(matcher, TCompareSide::Source));
    return result;
  }
  const int n = FSource.RecordCount();
  const bool known = matcher.Prepared() && hits.size() == size_t(n);
  constexpr int Block = CompareBlock;
  result.OnlyInSource.resize(size_t(n));
  TPassProgress progress(QStringLiteral("source rows compared"), n);
  auto matchRows = [&](int from, int to) {
    std::vector<int> targetRows(Block);
    std::vector<quint8> found(Block);
    for (int first = from; first < to; first += Block) {
      const int m = std::min(Block, to - first);
      if (known) matcher.MatchRangeKnown(first, m, hits, found.data());
      else matcher.MatchRange(first, m, targetRows.data(), found.data());
      for (int i = 0; i < m; ++i) result.OnlyInSource[size_t(first + i)] = OnlyFlag(found[size_t(i)]);
      progress.Done(m);
    }
  };
  RunPass(FSource, FTarget, matcher, known, matcher.Prepared(), n, matchRows,
          [&](int warm, int end) { RunInTwo(FSettings.AllowThreads, warm, end, matchRows); });
  Summarise(result);
  return result;
}

// ---- Problems and counts

TCompareProblem TCompareEngine::SetupProblemOf(const TPartnerMatcher& matcher, TCompareSide keySide) const {
  TCompareProblem problem;
  problem.Kind = TCompareProblem::pkMissingKeyField;
  problem.Message = matcher.SetupProblem();
  problem.Stops = matcher.SetupAborts();
  // The first key field one of the tables lacks, the side of the rows first.
  const TCompareSide other = keySide == TCompareSide::Source ? TCompareSide::Target : TCompareSide::Source;
  for (const TCompareSide side : {keySide, other}) {
    const TMemData& table = side == TCompareSide::Source ? FSource : FTarget;
    for (int i = 0; i < KeyFieldCount(FSettings.KeySpec) && problem.Field.isEmpty(); ++i)
      if (!table.FindField(KeyFieldName(FSettings.KeySpec, i))) {
        problem.Field = KeyFieldName(FSettings.KeySpec, i);
        problem.Side = side;
      }
    if (!problem.Field.isEmpty()) break;
  }
  return problem;
}

QString TCompareEngine::KeyTextAt(const TMemData& table, int row) const {
  QStringList parts;
  for (int i = 0; i < KeyFieldCount(FSettings.KeySpec); ++i) {
    const TField* field = table.FindField(KeyFieldName(FSettings.KeySpec, i));
    parts << (field ? table.DisplayTextAt(row, field->Index()) : QString());
  }
  return parts.size() == 1 ? parts.first() : QStringLiteral("(%1)").arg(parts.join(QStringLiteral(", ")));
}

namespace {

// The rows whose flag is 1 (no partner) or -1 (key unusable) as problems of one side, the first
// rows of each named; a key unusable for a missing field is that field's problem, not the rows'.
template <class KeyText>
void AddRowProblems(std::vector<TCompareProblem>& problems, TCompareSide side, const std::vector<qint8>& flags,
                    const std::vector<int>* rows, bool nullKeys, int maxExamples, KeyText keyText) {
  TCompareProblem null, alone;
  null.Kind = TCompareProblem::pkNullKey;
  alone.Kind = TCompareProblem::pkNoPartner;
  null.Side = alone.Side = side;
  for (size_t i = 0; i < flags.size(); ++i) {
    const int row = rows ? (*rows)[i] : int(i);
    TCompareProblem* problem = flags[i] == 1 ? &alone : flags[i] < 0 && nullKeys ? &null : nullptr;
    if (!problem) continue;
    ++problem->Rows;
    if (int(problem->FirstRows.size()) >= maxExamples) continue;
    problem->FirstRows.push_back(row);
    if (problem == &alone) alone.Examples << keyText(row);
  }
  if (null.Rows > 0) problems.push_back(std::move(null));
  if (alone.Rows > 0) problems.push_back(std::move(alone));
}

}  // namespace

void TCompareEngine::Summarise(TTargetComparison& result, const std::vector<int>* rows) const {
  for (size_t i = 0; i < result.OnlyInTarget.size(); ++i) {
    const qint8 only = result.OnlyInTarget[i];
    if (only < 0) ++result.UnusableRows;
    else if (only == 1) ++result.OnlyInTargetRows;
    else ++result.Matched;
    if (result.Different[i] == 1) ++result.DifferentRows;
  }
  const bool missing = !FTargetMatcher->SetupProblem().isEmpty();
  if (missing) result.Problems.push_back(SetupProblemOf(*FTargetMatcher, TCompareSide::Target));
  AddRowProblems(result.Problems, TCompareSide::Target, result.OnlyInTarget, rows, !missing, FSettings.MaxExamples,
                 [&](int row) { return KeyTextAt(FTarget, row); });
}

void TCompareEngine::Summarise(TSourceComparison& result) const {
  for (const qint8 only : result.OnlyInSource) {
    if (only < 0) ++result.UnusableRows;
    else if (only == 1) ++result.OnlyInSourceRows;
    else ++result.Matched;
  }
  const bool missing = !FSourceMatcher->SetupProblem().isEmpty();
  if (missing) result.Problems.push_back(SetupProblemOf(*FSourceMatcher, TCompareSide::Source));
  AddRowProblems(result.Problems, TCompareSide::Source, result.OnlyInSource, nullptr, !missing, FSettings.MaxExamples,
                 [&](int row) { return KeyTextAt(FSource, row); });
}

std::vector<TCompareProblem> TCompareEngine::KeyProblems(TCompareSide side) const {
  const TKeyProblemCount count =
      CountKeyProblems(side == TCompareSide::Source ? FSource : FTarget, FSettings.KeySpec, FSettings.MaxExamples);
  std::vector<TCompareProblem> problems;
  if (count.NullRows > 0) {
    TCompareProblem null;
    null.Kind = TCompareProblem::pkNullKey;
    null.Side = side;
    null.Rows = count.NullRows;
    problems.push_back(std::move(null));
  }
  if (count.RepeatedRows > 0) {
    TCompareProblem repeated;
    repeated.Kind = TCompareProblem::pkDuplicateKey;
    repeated.Side = side;
    repeated.Rows = count.RepeatedRows;
    repeated.Keys = count.RepeatedKeys;
    repeated.Examples = count.Examples;
    problems.push_back(std::move(repeated));
  }
  return problems;
}

// ---- Status counts

void CountStatusBits(const TMemData& table, const std::array<int, 5>& fields, std::vector<quint8>& rowBits,
                     std::array<int, 5>& counts) {
  counts = {};
  const int n = table.RecordCount();
  constexpr int Block = CompareBlock;
  std::vector<qint8> flags(size_t(5 * Block));
  std::vector<int> recIds(Block);
  for (int first = 0; first < n; first += Block) {
    const int m = std::min(Block, n - first);
    for (int i = 0; i < 5; ++i) table.BoolsAt(fields[size_t(i)], first, m, flags.data() + size_t(i * Block));
    table.RecIdsAt(first, m, recIds.data());
    for (int j = 0; j < m; ++j) {
      quint8 bits = 0;
      for (int i = 0; i < 5; ++i)
        if (flags[size_t(i * Block + j)] == 1) bits |= quint8(1u << i);
      const int recId = recIds[size_t(j)];
      if (size_t(recId) >= rowBits.size()) rowBits.resize(size_t(recId) + 1 + n / 4, 0);
      rowBits[size_t(recId)] = bits;
      for (int i = 0; i < 5; ++i) counts[size_t(i)] += (bits >> i) & 1;
    }
  }
}
