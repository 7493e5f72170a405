/*
 * Keeps the target row table's status marks, its copy DestMemDataCopy and the mark counts in step
 * with single-row edits, and checks the key before a marking command. After a post,
 * TargetAfterPost compares only the posted row with a comparison engine cached in FPostMatch,
 * syncs that row into the copy, and moves FCounts by the change between the row's old bits
 * (FRowBits, indexed by RecId) and its new ones. CountMarks is the full recount this path falls
 * back to. FDeferCopy and EndDeferCopy trade per-row copy syncs for one rebuild. TargetNewRecord
 * and TargetCellEdited set the New and Update flags as rows are added or edited.
 */
#include "Source/System/ExtraObjects/DMMarking_Prj.h"

#include "Library/quenbyExceptions.h"
#include "Source/Engine/CompareEngine_RV.h"
#include "Source/System/ExtraObjects/DMLoading_Prj.h"
#include "Source/System/ExtraObjects/StatView_RV.h"
#include "Source/System/ExtraObjects/MsgDlg_Prj.h"

namespace {

bool IsStringField(const TField& field) {
  return field.DataType == ftString || field.DataType == ftFixedChar || field.DataType == ftGuid;
}

// The field of table that stands for field of another table: a status field's status field, any
// other field's namesake that is no status field.
const TField* NamesakeOf(const TMemData& table, const TField& field) {
  if (field.Tag == TField::StatusTag) return table.FindStatusField(field.FieldName);
  const TField* same = table.FindField(field.FieldName);
  // A same-named status field is no namesake of a data field, so a data column never takes a
  // status value.
  return same && same->Tag != TField::StatusTag ? same : nullptr;
}

}  // namespace

// ---- Counting

quint8 TDM::StatusBitsAt(int row) const {
  const TMemData& t = TargetTable();
  quint8 bits = 0;
  // Bit i stands for fields[i], and a null flag counts as false: a row with UpdateField and
  // Difference true and the rest false or null gives 0b01010, that is 10.
  const int fields[5] = {tfNewField, tfUpdateField, tfDel, tfDifference, tfOnlyInDest};
  for (int i = 0; i < 5; ++i)
    if (!t.IsNullAt(row, fields[i]) && t.BoolAt(row, fields[i])) bits |= quint8(1u << i);
  return bits;
}

// Full recount: FRowBits and FCounts are rebuilt from every target row, and FCountedRows records
// how many rows they cover, so TargetAfterPost can tell whether its incremental update still fits.
// A closed target leaves them untouched.
void TDM::CountMarks() {
  TMemData& t = TargetTable();
  if (!t.Active()) return;
  FRowBits.clear();
  CountStatusBits(t, {tfNewField, tfUpdateField, tfDel, tfDifference, tfOnlyInDest}, FRowBits, FCounts);
  FCountedRows = t.RecordCount();
  ShowCountsNow();
}

void TDM::ShowCountsNow() {
  if (FStatView) FStatView->ShowCounts(FCounts[0], FCounts[1], FCounts[2], FCounts[3], FCounts[4]);
}

// ---- Target row events

void TDM::TargetNewRecord(TMemData& table) {
  table.Fields(tfNewField).SetValue(true);
  table.Fields(tfUpdateField).SetValue(false);
  table.Fields(tfDel).SetValue(false);
  // While busy only the three flags are set; the defaults below are skipped.
  if (FBusy) return;
  for (int f = tfFirstData; f < table.FieldCount(); ++f) {
    TField& field = table.Fields(f);
    // Only null, non-status data fields get a default: a string type gets an empty text and a
    // Boolean gets false, while other types stay null.
    if (field.FieldKind != fkData || field.Tag == StatusTag || !field.IsNull()) continue;
    if (IsStringField(field)) field.SetValue(QString(QLatin1String("")));
    else if (field.DataType == ftBoolean) field.SetValue(false);
  }
}

void TDM::TargetAfterPost() {
  // FInAfterPost stops a nested call when the work below posts the target again; busy loads and
  // bulk changes skip this per-row work.
  if (FInAfterPost || FBusy || FView->BulkChangeInProgress()) return;
  TFlagGuard guard(FInAfterPost);
  TMemData& target = TargetTable();
  if (!target.Active() || target.IsEmpty()) return;
  // Only the posted row can have changed: its statuses, its copy and its counts are brought up
  // to date, which gives what comparing, copying and counting the whole table would.
  const int row = target.RecNo() - 1;
  {
    TTableSuspension suspension(target);
    TMemData& source = SourceTable();
    if (source.Active()) {
      // The engine (its key search and field pairs) holds from post to post while the loaded
      // tables, their fields and the key stay the same.
      const QString spec = PrimaryKeySpec();
      TPostMatch& m = FPostMatch;
      // The engine is rebuilt when a load or close has raised FLoadGeneration, when the key spec
      // has changed, or when either side's field count differs, for example after lookup fields
      // were added.
      if (!m.Engine || m.Generation != FLoadGeneration || m.Spec != spec || m.SourceFields != source.FieldCount() ||
          m.TargetFields != target.FieldCount()) {
        m.Engine = std::make_unique<TCompareEngine>(source, target, CompareSettings());
        m.Generation = FLoadGeneration;
        m.Spec = spec;
        m.SourceFields = source.FieldCount();
        m.TargetFields = target.FieldCount();
      }
      const TRowComparison r = m.Engine->CompareTargetRow(row);
      ApplyTargetStatus(row, r.Usable, r.Found, r.Different, false);
    }
  }
  // While copying is deferred the copy falls behind; EndDeferCopy rebuilds it whole.
  if (FDeferCopy == 0) SyncDestCopyRow(row);
  const int recId = target.RecIdAt(row);
  // The incremental count fits only when the target has the counted rows or exactly one more.
  // Counted 10 with 12 rows now, or 9 after a delete, falls back to a full recount. After
  // CloseSide FCountedRows is -1, so any non-empty target recounts.
  if (FCountedRows + 1 < target.RecordCount() || FCountedRows > target.RecordCount()) {
    CountMarks();
    return;
  }
  // FRowBits grows with 64 spare zero entries, so a run of appends does not resize it each time.
  if (size_t(recId) >= FRowBits.size()) FRowBits.resize(size_t(recId) + 64, 0);
  const quint8 bits = StatusBitsAt(row);
  quint8& old = FRowBits[size_t(recId)];
  if (FCountedRows < target.RecordCount()) {
    // An appended row: it was not counted before.
    old = 0;
    FCountedRows = target.RecordCount();
  }
  // Each count moves by the change of its bit: old 0b00010 and new 0b01010 add one to FCounts[3]
  // and leave the other counts as they are.
  for (int i = 0; i < 5; ++i) FCounts[size_t(i)] += int((bits >> i) & 1u) - int((old >> i) & 1u);
  old = bits;
  ShowCountsNow();
}

void TDM::SyncDestCopyRow(int row) {
  TMemData& target = TargetTable();
  TMemData& copy = DestMemDataCopy;
  if (!copy.Active()) return;
  const int recId = target.RecIdAt(row);
  // Fast path: copy rows normally sit in RecId order from 1, so RecId 7 is tried at copy row 6,
  // and a mismatch falls back to a search.
  int copyRow = recId - 1;
  if (copyRow < 0 || copyRow >= copy.RecordCount() || copy.RecIdAt(copyRow) != recId)
    copyRow = copy.LocateRow(QStringLiteral("RecId"), recId);
  // With keepPosition false no bookmark is taken, so the copy stays on the row written.
  TTableSuspension suspension(copy, false);
  if (copyRow < 0) {
    // A row appended to the target: the copy numbers it alike when both are in step.
    copy.Append();
  } else {
    // Nothing to write when the rows agree already.
    bool same = true;
    for (int f = 1; f < copy.FieldCount() && same; ++f) {
      const TField* from = NamesakeOf(target, copy.Fields(f));
      if (from && copy.Fields(f).FieldKind == fkData) same = !ValuesDiffer(copy, copyRow, f, target, row, from->Index());
    }
    if (same) return;
    copy.SetRecNo(copyRow + 1);
    copy.Edit();
  }
  for (int f = 1; f < copy.FieldCount(); ++f) {
    TField& to = copy.Fields(f);
    if (to.FieldKind != fkData) continue;
    const TField* from = NamesakeOf(target, to);
    if (!from) continue;
    if (copyRow >= 0 && !ValuesDiffer(copy, copyRow, f, target, row, from->Index())) continue;
    to.SetValue(target.ValueAt(row, from->Index()));
  }
  copy.Post();
  // If an appended copy row did not get the target row's RecId, the two tables no longer number
  // alike, so the whole copy is rebuilt.
  if (copy.RecIdAt(copy.RecNo() - 1) != recId) RebuildDestMemDataCopy();
}

// ---- Marking

void TDM::CommitPendingEdits(bool allowClosing) {
  // Moving focus away first lets an open cell editor hand its value to the field before the posts.
  FView->ForceFocusAwayEdit();
  for (TSide side : {sdSource, sdTarget})
    if (RowTable(side).Active() && RowTable(side).State() != dsBrowse) RowTable(side).Post();
  if (TablesMemData.Active() && TablesMemData.State() != dsBrowse) {
    // With allowClosing false, FKeepOpen is forced true for this post; otherwise it keeps its
    // current value. The guard restores the old value either way.
    TFlagGuard keepOpen(FKeepOpen, allowClosing ? FKeepOpen : true);
    TablesMemData.Post();
  }
  FView->RestoreFocus();
}

// Checks the key against the copies, not the row tables: the source copy unless targetOnly, then
// the target copy. Each failure shows an information message and calls Abort, so only the first
// problem found is reported.
void TDM::CheckKeyFields(bool targetOnly) {
  const QString spec = PrimaryKeySpec();
  TPrjMsgViewer& msg = TPrjMsgViewer::Instance();
  if (spec.isEmpty()) {
    msg.ShowInfo(QStringLiteral("The primary key is empty, please specify one. Operation aborted"));
    Abort();
  }
  const int count = ::KeyFieldCount(spec);
  // The first key field the table lacks; empty when it has them all.
  auto missingIn = [&](const TMemData& table) {
    for (int i = 0; i < count; ++i)
      if (!table.FindField(::KeyFieldName(spec, i))) return ::KeyFieldName(spec, i);
    return QString();
  };
  QString missing;
  if (!targetOnly && !(missing = missingIn(SourceMemDataCopy)).isEmpty()) {
    msg.ShowInfo(QStringLiteral("The primary key field \"%1\" does not exist in the source. Operation aborted").arg(missing));
    Abort();
  }
  if (!(missing = missingIn(DestMemDataCopy)).isEmpty()) {
    msg.ShowInfo(QStringLiteral("The primary key field \"%1\" does not exist in the target. Operation aborted").arg(missing));
    Abort();
  }
}

void TDM::SetTargetAfterEditAttached(bool attached) { FAfterEditAttached = attached; }

void TDM::EndDeferCopy() {
  // Each call pairs with a raise of FDeferCopy. Only the outermost end rebuilds the copy, catching
  // up on every post skipped meanwhile.
  QB_ASSERT(FDeferCopy > 0);
  if (--FDeferCopy == 0 && TargetTable().Active()) RebuildDestMemDataCopy();
}

void TDM::TargetCellEdited(const TField& field) {
  TMemData& target = TargetTable();
  if (!FAfterEditAttached || FView->BulkChangeInProgress() || !target.Active()) return;
  // Field 0 is RecId. Status fields and non-data fields such as lookups never mark a row as
  // updated.
  if (field.FieldKind != fkData || field.Tag == StatusTag || field.Index() == 0) return;
  // Rows marked for deletion or as new keep their mark; only an existing row becomes an update.
  if (target.Fields(tfDel).AsBoolean() || target.Fields(tfNewField).AsBoolean()) return;
  if (target.State() == dsBrowse) target.Edit();
  SetBool(target.Fields(tfUpdateField), true);
  if (!DestMemDataCopy.Active()) return;
  const int recId = int(target.Fields(0).AsLargeInt());
  // This uses the same RecId fast path as SyncDestCopyRow, then falls back to a search.
  int copyRow = recId - 1;
  if (copyRow < 0 || copyRow >= DestMemDataCopy.RecordCount() || DestMemDataCopy.RecIdAt(copyRow) != recId)
    copyRow = DestMemDataCopy.LocateRow(QStringLiteral("RecId"), recId);
  QB_ASSERT(copyRow >= 0);
  TField* to = DestMemDataCopy.FindField(field.FieldName);
  if (!to) return;
  TTableSuspension suspension(DestMemDataCopy);
  DestMemDataCopy.SetRecNo(copyRow + 1);
  DestMemDataCopy.Edit();
  to->SetValue(field.Value());
  DestMemDataCopy.Post();
}
