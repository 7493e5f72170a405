#include "Source/System/ExtraObjects/DMComparePasses_Prj.h"

#include "Library/quenbyExceptions.h"
#include "Source/System/ExtraObjects/DMCompare_Prj.h"
#include "Source/System/ExtraObjects/DMLoading_Prj.h"
#include "Source/System/MsgDlg_Prj.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>

namespace {

// Rows per block of the comparisons: matched and compared first, then their statuses written.
constexpr int CompareBlock = 4096;
// Source rows per block when pairs are compared in the order of their source rows.
constexpr int PartnerBlockBits = 16;

// Runs work(from, to) over the rows [first, n) split in two at a block border, the second part on
// another thread when the machine has a core for it and the rows are many. The work must only
// read the tables (frozen by the caller, their searches prepared) and write its own rows' slots
// of shared buffers. An error of either part is rethrown here after both have ended.
template <class F>
void RunInTwo(int first, int n, F&& work) {
  const int rows = n - first;
  if (rows < 8 * CompareBlock || std::thread::hardware_concurrency() < 2) {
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

}  // namespace

void TDM::CompareTargetRow(int row, TPartnerMatcher* matcher, const std::vector<std::pair<int, int>>& pairs, bool setNewField) {
  bool found = false, different = false, usable = true;
  if (matcher) {
    int sourceRow = -1;
    const TPartnerMatcher::TResult result = matcher->Match(row, sourceRow);
    usable = result != TPartnerMatcher::mrKeyUnusable;
    found = result == TPartnerMatcher::mrFound;
    if (found) different = RowDiffers(TargetTable(), row, SourceTable(), sourceRow, pairs);
  }
  ApplyTargetStatus(row, usable && matcher, found, different, setNewField);
}

void TDM::ApplyTargetStatus(int row, bool write, bool found, bool different, bool setNewField) {
  TMemData& target = TargetTable();
  const bool sameStatus = !write || (!target.IsNullAt(row, tfOnlyInDest) && target.BoolAt(row, tfOnlyInDest) == !found &&
                                     !target.IsNullAt(row, tfDifference) && target.BoolAt(row, tfDifference) == different);
  const bool sameNew = !setNewField || (!target.IsNullAt(row, tfNewField) && !target.BoolAt(row, tfNewField));
  if (sameStatus && sameNew) return;
  if (FBusy) {
    // Loading: nobody listens to the posts (the after-post handler stands aside while busy and
    // the copies are rebuilt afterwards), so the flags are written in place.
    if (write) {
      target.SetBoolAt(row, tfOnlyInDest, !found);
      target.SetBoolAt(row, tfDifference, different);
    }
    if (setNewField) target.SetBoolAt(row, tfNewField, false);
    return;
  }
  target.SetRecNo(row + 1);
  target.Edit();
  if (write) {
    SetBool(target.Fields(tfOnlyInDest), !found);
    SetBool(target.Fields(tfDifference), different);
  }
  if (setNewField) SetBool(target.Fields(tfNewField), false);
  target.Post();
}

void TDM::ClearNewFieldInPlace() {
  TMemData& target = TargetTable();
  constexpr int Block = CompareBlock;
  const std::vector<qint8> cleared(size_t(Block), 0);
  for (int first = 0; first < target.RecordCount(); first += Block)
    target.SetBoolsAt(tfNewField, first, cleared.data(), std::min(Block, target.RecordCount() - first));
}

void TDM::CompareTargetWithSource() { CompareTargetRows(false, nullptr); }

void TDM::CompareTargetWithSourceInPlace() {
  TFlagGuard inPlace(FInPlaceCompare);
  CompareTargetRows(false, nullptr);
}

void TDM::CompareSourceThenTargetInPlace() {
  TMemData& target = TargetTable();
  TMemData& source = SourceTable();
  // Each comparison writes its own table's statuses and reads keys and compared fields only, so
  // the order does not matter unless a compared field is a status field of the other side or a
  // set-up problem would show a message.
  bool targetFirst = source.Active() && target.Active();
  if (targetFirst) {
    const QString spec = PrimaryKeySpec();
    const TPartnerMatcher forward(source, target, spec, false), backward(target, source, spec, false);
    targetFirst = forward.Prepared() && backward.Prepared() && !forward.SetupAborts() && !backward.SetupAborts();
  }
  if (targetFirst)
    for (const auto& [t, s] : SameNamedFields(target, source))
      if (target.Fields(t).Tag == StatusTag || source.Fields(s).Tag == StatusTag) targetFirst = false;
  if (!targetFirst) {
    CompareSourceWithTarget();
    CompareTargetWithSourceInPlace();
    return;
  }
  std::vector<quint8> hits;
  {
    TFlagGuard inPlace(FInPlaceCompare);
    CompareTargetRows(false, &hits);
  }
  CompareSourceRows(&hits);
}

void TDM::RecompareTargetRowsInPlace(const std::vector<int>& rows) {
  if (FInAfterPost || FBusy || FView->BulkChangeInProgress() || rows.empty()) return;
  TMemData& target = TargetTable();
  TMemData& source = SourceTable();
  if (!target.Active() || target.IsEmpty() || !source.Active()) return;
  TPartnerMatcher matcher(source, target, PrimaryKeySpec(), false);
  if (matcher.SetupAborts()) return;
  TRowDiffer differ(target, source, SameNamedFields(target, source));
  // The rows' partners are searched in groups (as Match would find them) and compared, on two
  // threads when there are many and the search is prepared; then the statuses are written.
  const int count = int(rows.size());
  std::vector<qint8> only(rows.size()), different(rows.size());
  auto compareRows = [&](int from, int to) {
    constexpr int Group = 256;
    int partner[Group];
    quint8 result[Group], differs[Group];
    for (int done = from; done < to; done += Group) {
      const int m = std::min(to - done, Group);
      matcher.MatchRows(rows.data() + done, m, partner, result);
      for (int i = 0; i < m; ++i)
        if (result[i] != TPartnerMatcher::mrFound) partner[i] = -1;
      differ.DiffersMany(rows.data() + done, partner, m, differs);
      for (int i = 0; i < m; ++i) {
        const bool usable = result[i] != TPartnerMatcher::mrKeyUnusable;
        const bool found = result[i] == TPartnerMatcher::mrFound;
        only[size_t(done + i)] = usable ? qint8(!found) : qint8(-1);
        different[size_t(done + i)] = usable ? qint8(found && differs[i]) : qint8(-1);
      }
    }
  };
  const int warm = std::min(count, CompareBlock);
  compareRows(0, warm);
  if (matcher.Prepared() && differ.DataOnly()) {
    matcher.Prepare();
    const TFrozenTables frozen{&source, &target};
    RunInTwo(warm, count, compareRows);
  } else compareRows(warm, count);
  // Written over the span of the rows, a field at a time (-1 leaves a row alone).
  const auto [low, high] = std::minmax_element(rows.begin(), rows.end());
  const int first = *low, span = *high - *low + 1;
  std::vector<qint8> flags(static_cast<size_t>(span));
  for (const auto& [field, values] : {std::pair{tfOnlyInDest, &only}, std::pair{tfDifference, &different}}) {
    std::fill(flags.begin(), flags.end(), qint8(-1));
    for (int i = 0; i < count; ++i) flags[size_t(rows[size_t(i)] - first)] = (*values)[size_t(i)];
    target.SetBoolsAt(field, first, flags.data(), span);
  }
}

void TDM::CompareTargetRows(bool clearNewField, std::vector<quint8>* sourceHits) {
  TMemData& target = TargetTable();
  if (!target.Active()) return;
  TMemData& source = SourceTable();
  PushPosition(sdTarget);
  PushPosition(sdSource);
  try {
    std::unique_ptr<TPartnerMatcher> matcher;
    std::vector<std::pair<int, int>> pairs;
    if (source.Active()) {
      matcher = std::make_unique<TPartnerMatcher>(source, target, PrimaryKeySpec(), false);
      pairs = SameNamedFields(target, source);
      if (matcher->SetupAborts() && !target.IsEmpty()) {
        // The key cannot be used, but loaded rows are still no inserts.
        if (clearNewField) ClearNewFieldInPlace();
        TPrjMsgViewer::Instance().ShowInfo(matcher->SetupProblem());
        Abort();
      }
    }
    // Rows go in blocks: matched and compared first, then their statuses written; no write
    // changes a key or a compared value.
    const bool inPlace = FBusy || FInPlaceCompare;
    const int n = target.RecordCount();
    constexpr int Block = CompareBlock;
    std::unique_ptr<TRowDiffer> differ;
    if (matcher) differ = std::make_unique<TRowDiffer>(target, source, pairs);
    const bool hits = sourceHits && matcher && matcher->Prepared();
    if (hits) sourceHits->assign(size_t(source.RecordCount()), 0);
    // In place the statuses of all rows are computed before any is written: the rows can be
    // shared out between threads when the search is prepared and only data fields are compared
    // (their reading builds nothing on the way).
    std::vector<qint8> onlyInDest(inPlace ? size_t(n) : 0), difference(onlyInDest.size());
    auto compareRows = [&](int from, int to) {
      std::vector<int> partner(Block), rows(Block);
      std::vector<quint8> result(Block), differs(Block);
      for (int first = from; first < to; first += Block) {
        const int m = std::min(Block, to - first);
        if (matcher) {
          matcher->MatchRange(first, m, partner.data(), result.data());
          // Rows with a partner are compared a field at a time over the block.
          for (int i = 0; i < m; ++i) {
            rows[size_t(i)] = first + i;
            if (result[size_t(i)] != TPartnerMatcher::mrFound) partner[size_t(i)] = -1;
          }
          differ->DiffersMany(rows.data(), partner.data(), m, differs.data());
        }
        for (int i = 0; i < m; ++i) {
          const bool usable = matcher && result[size_t(i)] != TPartnerMatcher::mrKeyUnusable;
          const bool found = matcher && result[size_t(i)] == TPartnerMatcher::mrFound;
          const bool different = found && differs[size_t(i)];
          // The source rows found here have a partner in the target (the prepared search's key
          // equality is symmetric): the other direction need not search the target for them.
          if (found && hits)
            std::atomic_ref<quint8>((*sourceHits)[size_t(partner[size_t(i)])]).store(1, std::memory_order_relaxed);
          if (inPlace) {
            onlyInDest[size_t(first + i)] = usable ? qint8(found ? 0 : 1) : qint8(-1);
            difference[size_t(first + i)] = usable ? qint8(different) : qint8(-1);
          } else {
            ApplyTargetStatus(first + i, usable, found, different, clearNewField);
          }
        }
      }
    };
    // In place, for many rows: every row matched first, then the found pairs compared in the
    // order of their partners' blocks of source rows. A target in another order than the source
    // then reads each block of the source's cells from the cache, its own rows fetched ahead,
    // instead of reading both sides at random.
    auto compareByPartner = [&](int from, int to) {
      const int count = to - from;
      std::vector<int> partnerOf(size_t(count), -1);
      std::vector<quint8> resultOf(static_cast<size_t>(count));
      RunInTwo(0, count, [&](int a, int b) {
        for (int first = a; first < b; first += Block)
          matcher->MatchRange(from + first, std::min(Block, b - first), partnerOf.data() + first, resultOf.data() + first);
      });
      constexpr int Shift = PartnerBlockBits;
      const int buckets = (source.RecordCount() >> Shift) + 1;
      std::vector<int> start(size_t(buckets) + 1, 0);
      for (int i = 0; i < count; ++i)
        if (resultOf[size_t(i)] == TPartnerMatcher::mrFound) ++start[size_t(partnerOf[size_t(i)] >> Shift) + 1];
      for (int b = 0; b < buckets; ++b) start[size_t(b) + 1] += start[size_t(b)];
      const int found = start[size_t(buckets)];
      std::vector<int> order(static_cast<size_t>(found));
      for (int i = 0; i < count; ++i)
        if (resultOf[size_t(i)] == TPartnerMatcher::mrFound) order[size_t(start[size_t(partnerOf[size_t(i)] >> Shift)]++)] = i;
      std::vector<quint8> differsOf(size_t(count), 0);
      RunInTwo(0, found, [&](int a, int b) {
        std::vector<int> rows(Block), partners(Block);
        std::vector<quint8> differs(Block);
        for (int first = a; first < b; first += Block) {
          const int m = std::min(Block, b - first);
          for (int k = 0; k < m; ++k) {
            const int i = order[size_t(first + k)];
            rows[size_t(k)] = from + i;
            partners[size_t(k)] = partnerOf[size_t(i)];
          }
          differ->DiffersMany(rows.data(), partners.data(), m, differs.data());
          for (int k = 0; k < m; ++k) differsOf[size_t(order[size_t(first + k)])] = differs[size_t(k)];
        }
      });
      for (int i = 0; i < count; ++i) {
        const quint8 r = resultOf[size_t(i)];
        const bool usable = r != TPartnerMatcher::mrKeyUnusable;
        const bool isFound = r == TPartnerMatcher::mrFound;
        if (isFound && hits) (*sourceHits)[size_t(partnerOf[size_t(i)])] = 1;
        onlyInDest[size_t(from + i)] = usable ? qint8(isFound ? 0 : 1) : qint8(-1);
        difference[size_t(from + i)] = usable ? qint8(isFound && differsOf[size_t(i)]) : qint8(-1);
      }
    };
    if (!inPlace) {
      compareRows(0, n);
    } else {
      // The first block here builds what the searches use; the rest may go on two threads.
      const int warm = std::min(Block, n);
      compareRows(0, warm);
      if (matcher && matcher->Prepared() && differ->DataOnly()) {
        matcher->Prepare();
        const TFrozenTables frozen{&source, &target};
        if (n - warm >= 8 * Block && !PartnersInOrder(*matcher, warm, n)) compareByPartner(warm, n);
        else RunInTwo(warm, n, compareRows);
      } else compareRows(warm, n);
      // Loading (or a caller that does the after-post work itself): the flags are written in
      // place, block by block.
      const std::vector<qint8> newField(size_t(Block), 0);
      for (int first = 0; first < n; first += Block) {
        const int m = std::min(Block, n - first);
        target.SetBoolsAt(tfOnlyInDest, first, onlyInDest.data() + first, m);
        target.SetBoolsAt(tfDifference, first, difference.data() + first, m);
        if (clearNewField) target.SetBoolsAt(tfNewField, first, newField.data(), m);
      }
    }
  } catch (const EAbort&) {}
  PopPosition(sdSource);
  PopPosition(sdTarget);
}

void TDM::CompareSourceWithTarget() { CompareSourceRows(nullptr); }

void TDM::CompareSourceRows(const std::vector<quint8>* hits) {
  TMemData& source = SourceTable();
  if (!source.Active()) return;
  TMemData& target = TargetTable();
  PushPosition(sdTarget);
  PushPosition(sdSource);
  source.SetReadOnly(false);
  try {
    std::unique_ptr<TPartnerMatcher> matcher;
    if (target.Active()) {
      matcher = std::make_unique<TPartnerMatcher>(target, source, PrimaryKeySpec(), false);
      if (matcher->SetupAborts() && !source.IsEmpty()) {
        TPrjMsgViewer::Instance().ShowInfo(matcher->SetupProblem());
        Abort();
      }
      const int n = source.RecordCount();
      const bool known = matcher->Prepared() && hits && hits->size() == size_t(n);
      constexpr int Block = CompareBlock;
      std::vector<qint8> only(static_cast<size_t>(n));
      auto matchRows = [&](int from, int to) {
        std::vector<int> targetRows(Block);
        std::vector<quint8> result(Block);
        for (int first = from; first < to; first += Block) {
          const int m = std::min(Block, to - first);
          if (known) matcher->MatchRangeKnown(first, m, *hits, result.data());
          else matcher->MatchRange(first, m, targetRows.data(), result.data());
          for (int i = 0; i < m; ++i)
            only[size_t(first + i)] = result[size_t(i)] == TPartnerMatcher::mrKeyUnusable
                                          ? qint8(-1)
                                          : qint8(result[size_t(i)] != TPartnerMatcher::mrFound);
        }
      };
      // The first block here builds what the searches use; with a prepared search the rest may
      // go on two threads.
      const int warm = std::min(Block, n);
      matchRows(0, warm);
      if (matcher->Prepared()) {
        matcher->Prepare(known);
        const TFrozenTables frozen{&source, &target};
        RunInTwo(warm, n, matchRows);
      } else matchRows(warm, n);
      // The source table has no row events: the flags are written in place.
      for (int first = 0; first < n; first += Block)
        source.SetBoolsAt(sfOnlyInSource, first, only.data() + first, std::min(Block, n - first));
    }
    source.SetReadOnly(true);
  } catch (const EAbort&) {}
  PopPosition(sdSource);
  PopPosition(sdTarget);
  FView->RefreshGrid(sdSource);
}

void TDM::CompareBoth() {
  std::vector<quint8> hits;
  CompareTargetRows(false, &hits);
  CompareSourceRows(&hits);
  FView->Repaint();
}
