#include "Source/System/ExtraObjects/ChangeMarking_RV.h"

#include "Library/quenbyExceptions.h"
#include "Library/quenbyJobProgress.h"
#include "Source/Data/MemLocator_RV.h"
#include "Source/System/ExtraObjects/Actions_RV.h"
#include "Source/Engine/CompareEngine_RV.h"
#include "Source/System/ExtraObjects/DMLoading_Prj.h"
#include "Source/System/ExtraObjects/MsgDlg_Prj.h"

#include <algorithm>
#include <numeric>
#include <optional>
#include <vector>

namespace {

// Row-by-row marking tells the job's progress every this many rows.
constexpr int MarkReportRows = 256;

bool IsLargeObject(TFieldType type) {
  switch (type) {
    case ftBlob:
    case ftMemo:
    case ftGraphic:
    case ftFmtMemo:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
    case ftOraBlob:
    case ftOraClob:
    case ftWideMemo: return true;
    default: return false;
  }
}

// The main window's bulk-change flag, set for the life of the object and restored after.
class TBulkChange {
public:
  explicit TBulkChange(TMainViewSeam& view) : FView(view), FOld(view.BulkChangeInProgress()) {
    view.SetBulkChangeInProgress(true);
  }
  ~TBulkChange() { FView.SetBulkChangeInProgress(FOld); }

private:
  TMainViewSeam& FView;
  bool FOld;
};

// The copy of the target rebuilt once at the end instead of row by row.
class TDeferredCopy {
public:
  explicit TDeferredCopy(TDM& dm) : FDM(dm) { dm.BeginDeferCopy(); }
  ~TDeferredCopy() { FDM.EndDeferCopy(); }

private:
  TDM& FDM;
};

// The target's after-edit handler detached for the life of the object.
class TAfterEditDetached {
public:
  explicit TAfterEditDetached(TDM& dm) : FDM(dm) { dm.SetTargetAfterEditAttached(false); }
  ~TAfterEditDetached() { FDM.SetTargetAfterEditAttached(true); }

private:
  TDM& FDM;
};

// Gives the field being edited the source field's value. Date-times go over whole: a QDateTime
// would cut the fraction to milliseconds and pass through local time. A text longer than a
// smaller target field is cut to the field's size, as the truncation question announced (never
// between the two halves of a surrogate pair).
void AssignValue(TField& to, const TField& from) {
  if (!IsLargeObject(to.DataType) && to.Size > 0 && to.Size < from.Size && to.StorageKind() == skText && !from.IsNull()) {
    const QString text = from.AsString();
    if (text.size() > to.Size) {
      qsizetype cut = to.Size;
      if (text.at(cut - 1).isHighSurrogate()) --cut;
      to.SetValue(text.left(cut));
      return;
    }
  }
  if (to.StorageKind() == skTimeStamp && from.StorageKind() == skTimeStamp && !from.IsNull())
    to.SetValue(QVariant::fromValue(from.AsTimeStamp()));
  else to.SetValue(from.Value());
}

}  // namespace

// The field pairs worked out once for a command's loop instead of for every row.
class TChangeMarking::TPreparedPairs {
public:
  explicit TPreparedPairs(TChangeMarking& m) : FM(m), FOld(m.FPairsPrepared) {
    if (!FOld) {
      m.FPairs = m.MakeCopyPairs();
      m.FPairsPrepared = true;
    }
  }
  ~TPreparedPairs() {
    if (!FOld) {
      FM.FPairsPrepared = false;
      FM.FPairs.clear();
    }
  }

private:
  TChangeMarking& FM;
  bool FOld;
};

TChangeMarking::TChangeMarking(TDM& dm, TActionsDM& actions) : FDM(dm), FActions(actions) {}

// ---- Copying values

bool TChangeMarking::FitsOrAccepted(const TField& to, const TField& from) {
  if (IsLargeObject(to.DataType) || to.Size <= 0 || to.Size >= from.Size) return true;
  if (from.IsNull() || from.AsString().size() <= to.Size) return true;
  return TPrjMsgViewer::Instance().AskYesNo(
      QStringLiteral("Some of the values will be truncated because the destination field size is smaller than the source "
                     "size and the text in the source field cannot fit into the destination size. Related field name: "
                     "%1.\r\nContinue?")
          .arg(to.FieldName));
}

const std::vector<std::pair<int, int>>& TChangeMarking::CopyPairs() {
  if (!FPairsPrepared) FPairs = MakeCopyPairs();
  return FPairs;
}

std::vector<std::pair<int, int>> TChangeMarking::MakeCopyPairs() const {
  // Every data field of the target but RecId and the status fields, with its source namesake.
  std::vector<std::pair<int, int>> pairs;
  const TMemData& target = FDM.TargetTable();
  const TMemData& source = FDM.SourceTable();
  for (int f = 1; f < target.FieldCount(); ++f) {
    const TField& to = target.Fields(f);
    if (to.FieldKind != fkData || to.Tag == TDM::StatusTag) continue;
    const TField* from = source.FindField(to.FieldName);
    if (!from || from->Index() == 0 || from->Tag == TDM::StatusTag) continue;
    pairs.emplace_back(f, from->Index());
  }
  return pairs;
}

bool TChangeMarking::CopyRowToTarget() {
  TMemData& target = FDM.TargetTable();
  TMemData& source = FDM.SourceTable();
  const std::vector<std::pair<int, int>>& pairs = CopyPairs();
  target.Append();
  bool cancelled = false;
  for (const auto& [t, s] : pairs) {
    TField& to = target.Fields(t);
    const TField& from = source.Fields(s);
    if (!FitsOrAccepted(to, from)) {
      cancelled = true;
      break;
    }
    AssignValue(to, from);
  }
  target.Fields(TDM::tfNewField).SetValue(true);
  target.Post();
  return !cancelled;
}

bool TChangeMarking::CopyDifferingValues() {
  TMemData& target = FDM.TargetTable();
  TMemData& source = FDM.SourceTable();
  const int sourceRow = source.RecNo() - 1;
  // A value that the item's compare rules count as equal is left as the target has it.
  const TCompareRules rules = FDM.CompareRules();
  for (const auto& [f, s] : CopyPairs()) {
    TField& to = target.Fields(f);
    const TField& from = source.Fields(s);
    const TColumnRule rule = rules.Empty() ? TColumnRule() : rules.For(to.FieldName);
    // The row being edited is compared through its buffer.
    const bool differ = rule.Any() ? RuleValuesDiffer(rule, target, target.RecNo() - 1, f, source, sourceRow, s)
                                   : to.IsNull() != from.IsNull() ||
                                         (!to.IsNull() && ValuesDiffer(target, target.RecNo() - 1, f, source, sourceRow, s));
    if (!differ) continue;
    if (!FitsOrAccepted(to, from)) return false;
    AssignValue(to, from);
  }
  return true;
}

// ---- Bulk forms

namespace {

// Rows stay where they are while values change: no filter, append order.
bool RowsStayInPlace(const TMemData& table) {
  const QString sorted = table.SortedField();
  return table.Active() && !table.Filtered() &&
         (sorted.isEmpty() || sorted.compare(QLatin1String("RecId"), Qt::CaseInsensitive) == 0);
}

// The rows whose Boolean field is true, read in blocks.
std::vector<int> RowsFlagged(const TMemData& table, int field) {
  std::vector<int> rows;
  constexpr int Block = 4096;
  qint8 flags[Block];
  const int n = table.RecordCount();
  for (int first = 0; first < n; first += Block) {
    const int m = std::min(Block, n - first);
    table.BoolsAt(field, first, m, flags);
    for (int i = 0; i < m; ++i)
      if (flags[i] == 1) rows.push_back(first + i);
  }
  return rows;
}

// Would FitsOrAccepted ask for this source value?
bool WouldAsk(const TMemData& source, int row, int field, int targetSize) {
  return !source.IsNullAt(row, field) && source.DisplayTextAt(row, field).size() > targetSize;
}

}  // namespace

bool TChangeMarking::PairsOfOneKind() {
  const TMemData& target = FDM.TargetTable();
  const TMemData& source = FDM.SourceTable();
  for (const auto& [t, s] : CopyPairs())
    if (target.Fields(t).StorageKind() != source.Fields(s).StorageKind()) return false;
  return true;
}

std::vector<unsigned char> TChangeMarking::PairsThatMayAsk() {
  const TMemData& target = FDM.TargetTable();
  const TMemData& source = FDM.SourceTable();
  std::vector<quint8> mayAsk;
  for (const auto& [t, s] : CopyPairs()) {
    const TField& to = target.Fields(t);
    mayAsk.push_back(quint8(!IsLargeObject(to.DataType) && to.Size > 0 && to.Size < source.Fields(s).Size));
  }
  return mayAsk;
}

bool TChangeMarking::BulkChangeDifferences() {
  // The row-by-row loop finds each partner with FindPartner, edits, posts, and the after-post
  // handler recompares the row. With one integer or text key field of the same kind on both sides
  // and unique source keys, every way of finding the partner finds the same row; the values are
  // then written in place and the rows recompared as the handler would.
  TMemData& target = FDM.TargetTable();
  TMemData& source = FDM.SourceTable();
  if (!FBulkAllowed || !RowsStayInPlace(target) || !RowsStayInPlace(source) || target.ReadOnly() || target.State() != dsBrowse)
    return false;
  const QString spec = FDM.PrimaryKeySpec();
  if (KeyFieldCount(spec) != 1) return false;
  const TField* targetKey = target.FindField(spec);
  const TField* sourceKey = source.FindField(spec);
  if (!targetKey || !sourceKey || targetKey->FieldKind != fkData || sourceKey->FieldKind != fkData) return false;
  const TStorageKind keyKind = sourceKey->StorageKind();
  if (targetKey->StorageKind() != keyKind || (keyKind != skInt64 && keyKind != skText)) return false;
  if (!PairsOfOneKind()) return false;

  const std::vector<int> rows = RowsFlagged(target, TDM::tfDifference);
  if (rows.empty()) return true;
  const int tk = targetKey->Index(), sk = sourceKey->Index();
  for (int row : rows)
    if (target.IsNullAt(row, tk)) return false;  // the loop stops there with the null-key message
  const TMemLocator partnerOf(source, {sk}, target, {tk});
  if (!partnerOf.Usable()) return false;
  std::vector<int> partners(rows.size());
  partnerOf.FindMany(rows.data(), int(rows.size()), partners.data());
  for (int p : partners)
    if (p < 0) return false;  // no partner: the loop's assertion
  // Each partner is the only source row with its key.
  const TMemLocator self(source, {sk}, source, {sk});
  for (int p : partners)
    if (self.Repeated(p)) return false;

  // The cells to copy, worked out before anything is written: a value that would raise the
  // truncation question leaves the whole command to the loop.
  const std::vector<std::pair<int, int>>& pairs = CopyPairs();
  const std::vector<quint8> mayAsk = PairsThatMayAsk();
  // A value that the item's compare rules count as equal is left as the target has it.
  const TCompareRules rules = FDM.CompareRules();
  std::vector<TColumnRule> pairRules(rules.Empty() ? 0 : pairs.size());
  for (size_t j = 0; j < pairRules.size(); ++j) pairRules[j] = rules.For(target.Fields(pairs[j].first).FieldName);
  std::vector<std::pair<int, int>> cells;  // (index into rows, pair)
  for (size_t i = 0; i < rows.size(); ++i) {
    const int row = rows[i], p = partners[i];
    for (size_t j = 0; j < pairs.size(); ++j) {
      const auto [t, s] = pairs[j];
      const bool tn = target.IsNullAt(row, t), sn = source.IsNullAt(p, s);
      if (!pairRules.empty() && pairRules[j].Any() ? RuleValuesDiffer(pairRules[j], target, row, t, source, p, s)
                                                   : (tn != sn || (!tn && ValuesDiffer(target, row, t, source, p, s)))) {
        if (mayAsk[j] && WouldAsk(source, p, s, target.Fields(t).Size)) return false;
        cells.emplace_back(int(i), int(j));
      }
    }
  }
  for (int row : rows) target.SetBoolAt(row, TDM::tfUpdateField, true);
  for (const auto& [i, j] : cells) {
    const auto [t, s] = pairs[size_t(j)];
    target.CopyValueAt(rows[size_t(i)], t, source, partners[size_t(i)], s);
  }
  FDM.RecompareTargetRowsInPlace(rows);
  return true;
}

bool TChangeMarking::BulkCopySourceOnly(TBulkCopy& done) {
  // The row-by-row loop appends, takes the new-record defaults, copies the pairs and posts, and
  // the after-post handler stands aside (bulk change). The table's writer appends the same rows.
  TMemData& target = FDM.TargetTable();
  TMemData& source = FDM.SourceTable();
  if (!FBulkAllowed || !RowsStayInPlace(target) || !source.Active() || target.ReadOnly() || target.State() != dsBrowse)
    return false;
  if (target.BeforeInsert || target.AfterInsert || target.AfterScroll) return false;
  if (!PairsOfOneKind()) return false;
  std::vector<int> rows = RowsFlagged(source, TDM::sfOnlyInSource);
  if (rows.empty()) return true;
  const std::vector<std::pair<int, int>>& pairs = CopyPairs();
  const std::vector<quint8> mayAsk = PairsThatMayAsk();
  for (size_t j = 0; j < pairs.size(); ++j) {
    if (!mayAsk[j]) continue;
    const int size = target.Fields(pairs[j].first).Size;
    for (int row : rows)
      if (WouldAsk(source, row, pairs[j].second, size)) return false;
  }
  // What each target field gets: the new-record rule's starting values, then the source's value.
  enum TFill : quint8 { fNothing, fTrue, fFalse, fEmptyText, fCopy };
  std::vector<quint8> fill(size_t(target.FieldCount()), fNothing);
  std::vector<int> from(size_t(target.FieldCount()), -1);
  fill[TDM::tfNewField] = fTrue;
  fill[TDM::tfUpdateField] = fFalse;
  fill[TDM::tfDel] = fFalse;
  if (!FDM.Busy())
    for (int f = TDM::tfFirstData; f < target.FieldCount(); ++f) {
      const TField& field = target.Fields(f);
      if (field.FieldKind != fkData || field.Tag == TDM::StatusTag) continue;
      if (field.DataType == ftString || field.DataType == ftFixedChar || field.DataType == ftGuid) fill[size_t(f)] = fEmptyText;
      else if (field.DataType == ftBoolean) fill[size_t(f)] = fFalse;
    }
  for (const auto& [t, s] : pairs) {
    fill[size_t(t)] = fCopy;
    from[size_t(t)] = s;
  }
  std::vector<int> fields;
  for (int f = 1; f < target.FieldCount(); ++f)
    if (fill[size_t(f)] != fNothing) fields.push_back(f);
  const QString spec = FDM.PrimaryKeySpec();
  done.KeysCopied = KeyFieldCount(spec) > 0;
  for (int k = 0; k < KeyFieldCount(spec) && done.KeysCopied; ++k) {
    const TField* tk = target.FindField(KeyFieldName(spec, k));
    const TField* sk = source.FindField(KeyFieldName(spec, k));
    done.KeysCopied = tk && sk && fill[size_t(tk->Index())] == fCopy && from[size_t(tk->Index())] == sk->Index();
  }
  done.FirstTargetRow = target.RecordCount();
  {
    TMemDataWriter writer(target, int(rows.size()));
    for (int row : rows) {
      writer.BeginRow();
      for (int f : fields) {
        switch (fill[size_t(f)]) {
          case fTrue: writer.SetBool(f, true); break;
          case fFalse: writer.SetBool(f, false); break;
          case fEmptyText: writer.SetText(f, QStringView(u"")); break;
          default: writer.CopyValue(f, source, row, from[size_t(f)]); break;
        }
      }
      writer.EndRow();
    }
  }
  // The loop leaves the cursor on the last row it appended.
  target.SetRecNo(target.RecordCount());
  done.SourceRows = std::move(rows);
  return true;
}

bool TChangeMarking::BulkMarkForDeletion(bool onlyTargetOnly) {
  TMemData& target = FDM.TargetTable();
  if (!FBulkAllowed || !RowsStayInPlace(target) || target.ReadOnly() || target.State() != dsBrowse) return false;
  std::vector<int> rows;
  if (onlyTargetOnly) {
    rows = RowsFlagged(target, TDM::tfOnlyInDest);
  } else {
    rows.resize(size_t(target.RecordCount()));
    std::iota(rows.begin(), rows.end(), 0);
  }
  for (int row : rows) {
    target.SetBoolAt(row, TDM::tfDel, true);
    FDM.View().Repaint();
  }
  FDM.RecompareTargetRowsInPlace(rows);
  return true;
}

// ---- The commands

void TChangeMarking::CopySourceOnlyRecordsToDest() {
  FDM.CommitPendingEdits(false);
  FDM.CheckKeyFields(false);
  TMemData& source = FDM.SourceTable();
  bool bulk = false, stopped = false;
  TBulkCopy copied;
  {
    TBusyMode busy;
    TBulkChange bulkChange(FDM.View());
    FDM.SuspendBoth();
    struct TResume {
      TDM& D;
      ~TResume() { D.ResumeBoth(); }
    } resume{FDM};
    TAfterEditDetached detached(FDM);
    TPreparedPairs prepared(*this);
    FDM.PushSourcePosition();
    struct TPop {
      TDM& D;
      ~TPop() { D.PopSourcePosition(); }
    } pop{FDM};
    // Before anything is written, a Cancel leaves the rows as they were.
    ReportJobProgress(QStringLiteral("copying the source's rows"), 0);
    bulk = BulkCopySourceOnly(copied);
    const int n = bulk ? 0 : source.RecordCount();
    try {
      for (int row = 0; row < n; ++row) {
        if (row % MarkReportRows == 0) ReportJobProgress(QStringLiteral("copying the source's rows"), row, n);
        if (source.IsNullAt(row, TDM::sfOnlyInSource) || !source.BoolAt(row, TDM::sfOnlyInSource)) continue;
        source.SetRecNo(row + 1);
        if (!CopyRowToTarget()) break;
      }
    } catch (const EqbJobStopped&) {
      // The rows copied so far stay, their statuses brought up to date below.
      stopped = true;
    }
  }
  // The copy of the target is rebuilt and the marks recounted right below: the statuses need no
  // post of their own. The copied rows' statuses are brought up to date whole, also after a Cancel.
  std::optional<TqbUnstoppableJobPart> finishing(std::in_place);
  if (bulk && copied.KeysCopied) {
    // Only the appended rows and the source rows they copy can change status: every copied
    // source row now finds its copy, and the appended rows are compared like any other.
    source.SetReadOnly(false);
    for (int row : copied.SourceRows) source.SetBoolAt(row, TDM::sfOnlyInSource, false);
    source.SetReadOnly(true);
    std::vector<int> appended;
    for (int row = copied.FirstTargetRow; row < FDM.TargetTable().RecordCount(); ++row) appended.push_back(row);
    FDM.RecompareTargetRowsInPlace(appended);
    FDM.View().RefreshGrid(sdSource);
  } else {
    FDM.CompareSourceThenTargetInPlace();
  }
  // The bulk loop left the copy of the target alone.
  FDM.RebuildDestMemDataCopy();
  FDM.CountMarks();
  finishing.reset();
  if (stopped) throw EqbJobStopped(QStringLiteral("stopped on request"));
  FDM.View().ShowDemoStep(
      6, QStringLiteral("Click the \"%1\" tab and notice how a SQL statement for making the change is generated.")
             .arg(FDM.View().ScriptTabCaption()));
}

void TChangeMarking::CopySelectedSourceOnlyRecordsToDestination() {
  FDM.CommitPendingEdits(false);
  FDM.CheckKeyFields(false);
  TMemData& source = FDM.SourceTable();
  bool stopped = false;
  {
    TBusyMode busy;
    TDeferredCopy deferred(FDM);
    FDM.SuspendBoth();
    struct TResume {
      TDM& D;
      ~TResume() { D.ResumeBoth(); }
    } resume{FDM};
    TAfterEditDetached detached(FDM);
    TPreparedPairs prepared(*this);
    const QStringList ids = FDM.View().SelectedSourceRecIds().split(QLatin1Char(','), Qt::SkipEmptyParts);
    try {
      for (qsizetype i = 0; i < ids.size(); ++i) {
        if (i % MarkReportRows == 0) ReportJobProgress(QStringLiteral("copying the selected rows"), i, ids.size());
        const bool found = source.Locate(QStringLiteral("RecId"), ids[i].trimmed().toLongLong());
        QB_ASSERT(found);
        if (source.Fields(TDM::sfOnlyInSource).AsBoolean() && !CopyRowToTarget()) break;
      }
    } catch (const EqbJobStopped&) {
      stopped = true;  // the rows copied so far stay
    }
  }
  FDM.CountMarks();
  if (stopped) throw EqbJobStopped(QStringLiteral("stopped on request"));
}

void TChangeMarking::ChangeRecsWithDifferencesToEqualSource() {
  FDM.CommitPendingEdits(false);
  FDM.CheckKeyFields(false);
  TMainViewSeam& view = FDM.View();
  view.ShowDemoStep(
      11, QStringLiteral("The lines with differences has been changed now, the color changed too. Notice that the \"%1\" "
                         "(update) field was also set. \r\nWhen you click the Script tab a bit later this will instruct the "
                         "system to create an update statement for the change. But please wait with this. \r\nNote that you "
                         "could actually also remove the \"Update\" field manually again, this gives you full control of "
                         "what is scripted. \r\nTry changing the status code to \"10\" and the text \"Fraud Detected\" to "
                         "\"Fraud Suspected\". \r\nNow click the Script tab...")
              .arg(view.TargetColumnCaption(QStringLiteral("UpdateField"))));
  TMemData& source = FDM.SourceTable();
  TMemData& target = FDM.TargetTable();
  bool stopped = false;
  {
    TBusyMode busy;
    TDeferredCopy deferred(FDM);
    TTableSuspension sourceSuspension(source);
    TTableSuspension targetSuspension(target);
    TPreparedPairs prepared(*this);
    // Before anything is written, a Cancel leaves the rows as they were.
    ReportJobProgress(QStringLiteral("changing the differing rows"), 0);
    const int n = BulkChangeDifferences() ? 0 : target.RecordCount();
    try {
      for (int row = 0; row < n; ++row) {
        if (row % MarkReportRows == 0) ReportJobProgress(QStringLiteral("changing the differing rows"), row, n);
        if (target.IsNullAt(row, TDM::tfDifference) || !target.BoolAt(row, TDM::tfDifference)) continue;
        target.SetRecNo(row + 1);
        bool keyUnusable = false;
        const bool found = FDM.FindPartner(source, target, false, false, keyUnusable);
        QB_ASSERT(found);
        target.Edit();
        target.Fields(TDM::tfUpdateField).SetValue(true);
        const bool ok = CopyDifferingValues();
        target.Post();
        if (!ok) break;
      }
    } catch (const EqbJobStopped&) {
      stopped = true;  // the rows changed so far stay, each one whole
    }
  }
  FDM.CountMarks();
  if (stopped) throw EqbJobStopped(QStringLiteral("stopped on request"));
}

void TChangeMarking::MarkForDeletion(bool onlyTargetOnly) {
  FDM.CommitPendingEdits(false);
  FDM.CheckKeyFields(true);
  TMemData& target = FDM.TargetTable();
  bool stopped = false;
  {
    TBusyMode busy;
    TDeferredCopy deferred(FDM);
    TAfterEditDetached detached(FDM);
    FDM.PushTargetPosition();
    struct TPop {
      TDM& D;
      ~TPop() { D.PopTargetPosition(); }
    } pop{FDM};
    // Before anything is written, a Cancel leaves the rows as they were.
    ReportJobProgress(QStringLiteral("marking rows for deletion"), 0);
    const int n = BulkMarkForDeletion(onlyTargetOnly) ? 0 : target.RecordCount();
    try {
      for (int row = 0; row < n; ++row) {
        if (row % MarkReportRows == 0) ReportJobProgress(QStringLiteral("marking rows for deletion"), row, n);
        if (onlyTargetOnly && (target.IsNullAt(row, TDM::tfOnlyInDest) || !target.BoolAt(row, TDM::tfOnlyInDest))) continue;
        target.SetRecNo(row + 1);
        target.Edit();
        target.Fields(TDM::tfDel).SetValue(true);
        target.Post();
        FDM.View().Repaint();
      }
    } catch (const EqbJobStopped&) {
      stopped = true;  // the rows marked so far stay
    }
  }
  FDM.CountMarks();
  if (stopped) throw EqbJobStopped(QStringLiteral("stopped on request"));
}

void TChangeMarking::ChangeDataToEqualSource() {
  ChangeRecsWithDifferencesToEqualSource();
  CopySourceOnlyRecordsToDest();
  DeleteDestOnlyRecords();
}

void TChangeMarking::ChangeDataToEqualSourceNoDelete() {
  ChangeRecsWithDifferencesToEqualSource();
  CopySourceOnlyRecordsToDest();
}

void TChangeMarking::DeleteAllRecordsViaDeleteAllFromDestination() {
  FDM.CommitPendingEdits(false);
  FActions.Action(QStringLiteral("DeleteAllRecordsViaDeleteAllFromDestinationAction")).SetChecked(true);
}
