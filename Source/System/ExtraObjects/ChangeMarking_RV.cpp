#include "Source/System/ExtraObjects/ChangeMarking_RV.h"

#include "Library/quenbyExceptions.h"
#include "Source/System/ExtraObjects/Actions_RV.h"
#include "Source/System/ExtraObjects/DMCompare_Prj.h"
#include "Source/System/ExtraObjects/DMLoading_Prj.h"
#include "Source/System/MsgDlg_Prj.h"

#include <vector>

namespace {

bool IsLargeObject(TFieldType type) {
  switch (type) {
    case ftBlob: case ftMemo: case ftGraphic: case ftFmtMemo: case ftParadoxOle: case ftDBaseOle:
    case ftTypedBinary: case ftOraBlob: case ftOraClob: case ftWideMemo:
      return true;
    default:
      return false;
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
    if (!from || from->Index() == 0) continue;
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
    to.SetValue(from.Value());
  }
  target.Fields(TDM::tfNewField).SetValue(true);
  target.Post();
  return !cancelled;
}

bool TChangeMarking::CopyDifferingValues() {
  TMemData& target = FDM.TargetTable();
  TMemData& source = FDM.SourceTable();
  const int sourceRow = source.RecNo() - 1;
  for (const auto& [f, s] : CopyPairs()) {
    TField& to = target.Fields(f);
    const TField& from = source.Fields(s);
    // The row being edited is compared through its buffer.
    const bool differ = to.IsNull() != from.IsNull() ||
                        (!to.IsNull() && ValuesDiffer(target, target.RecNo() - 1, f, source, sourceRow, s));
    if (!differ) continue;
    if (!FitsOrAccepted(to, from)) return false;
    to.SetValue(from.Value());
  }
  return true;
}

// ---- The commands

void TChangeMarking::CopySourceOnlyRecordsToDest() {
  FDM.CommitPendingEdits(false);
  FDM.CheckKeyFields(false);
  TMemData& source = FDM.SourceTable();
  {
    TBusyMode busy;
    TBulkChange bulk(FDM.View());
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
    const int n = source.RecordCount();
    for (int row = 0; row < n; ++row) {
      if (source.IsNullAt(row, TDM::sfOnlyInSource) || !source.BoolAt(row, TDM::sfOnlyInSource)) continue;
      source.SetRecNo(row + 1);
      if (!CopyRowToTarget()) break;
    }
  }
  FDM.CompareSourceWithTarget();
  // The copy of the target is rebuilt and the marks recounted right below: the statuses need no
  // post of their own.
  FDM.CompareTargetWithSourceInPlace();
  // The bulk loop left the copy of the target alone.
  FDM.RebuildDestMemDataCopy();
  FDM.CountMarks();
  FDM.View().ShowDemoStep(6, QStringLiteral("Click the \"%1\" tab and notice how a SQL statement for making the change is generated.")
                                 .arg(FDM.View().ScriptTabCaption()));
}

void TChangeMarking::CopySelectedSourceOnlyRecordsToDestination() {
  FDM.CommitPendingEdits(false);
  FDM.CheckKeyFields(false);
  TMemData& source = FDM.SourceTable();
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
    for (const QString& id : ids) {
      const bool found = source.Locate(QStringLiteral("RecId"), id.trimmed().toLongLong());
      QB_ASSERT(found);
      if (source.Fields(TDM::sfOnlyInSource).AsBoolean() && !CopyRowToTarget()) break;
    }
  }
  FDM.CountMarks();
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
  {
    TBusyMode busy;
    TDeferredCopy deferred(FDM);
    TTableSuspension sourceSuspension(source);
    TTableSuspension targetSuspension(target);
    TPreparedPairs prepared(*this);
    const int n = target.RecordCount();
    for (int row = 0; row < n; ++row) {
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
  }
  FDM.CountMarks();
}

void TChangeMarking::MarkForDeletion(bool onlyTargetOnly) {
  FDM.CommitPendingEdits(false);
  FDM.CheckKeyFields(true);
  TMemData& target = FDM.TargetTable();
  {
    TBusyMode busy;
    TDeferredCopy deferred(FDM);
    TAfterEditDetached detached(FDM);
    FDM.PushTargetPosition();
    struct TPop {
      TDM& D;
      ~TPop() { D.PopTargetPosition(); }
    } pop{FDM};
    const int n = target.RecordCount();
    for (int row = 0; row < n; ++row) {
      if (onlyTargetOnly && (target.IsNullAt(row, TDM::tfOnlyInDest) || !target.BoolAt(row, TDM::tfOnlyInDest))) continue;
      target.SetRecNo(row + 1);
      target.Edit();
      target.Fields(TDM::tfDel).SetValue(true);
      target.Post();
      FDM.View().Repaint();
    }
  }
  FDM.CountMarks();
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
