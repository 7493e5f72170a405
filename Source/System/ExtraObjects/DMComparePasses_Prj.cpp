#include "Source/System/ExtraObjects/DMComparePasses_Prj.h"

#include "Source/Entities/MergeSetupItem_RV.h"
#include "Source/Data/Errors_RV.h"

#include "Library/quenbyExceptions.h"
#include "Library/quenbyJobProgress.h"
#include "Source/Engine/CompareEngine_RV.h"
#include "Source/System/ExtraObjects/DMLoading_Prj.h"
#include "Source/System/ExtraObjects/MsgDlg_Prj.h"

#include <algorithm>

namespace {

// Rows per block when statuses are written in place.
constexpr int WriteBlock = 4096;

// The value a key field is matched by, as text. A binary value is matched by its bytes: the
// text the grids show for it, "(BLOB)", is the same for every value.
QVariant KeyValueOf(const TField& field) {
  if (field.StorageKind() == skBlob) return QVariant(field.Value().toByteArray());
  return QVariant(field.AsString());
}

}  // namespace

TCompareSettings TDM::CompareSettings() const {
  TCompareSettings settings;
  settings.KeySpec = PrimaryKeySpec();
  settings.Rules = CompareRules();
  return settings;
}

TCompareRules TDM::CompareRules() const {
  TCompareRules rules;
  const auto* item = dynamic_cast<const TMergeSetupItem*>(CurrentMergeItem());
  if (item && !item->CompareRules().isEmpty()) {
    QString error;
    if (!TCompareRules::Parse(item->CompareRules(), rules, error))
      throw ERVNonFatalError(
          QStringLiteral("The compare rules of the merge setup item \"%1\" cannot be read: %2").arg(item->Name(), error));
  }
  rules.Add(ExtraCompareRules);
  return rules;
}

// ---- Key specification

QString TDM::PrimaryKeySpec() const {
  if (!TablesMemData.Active() || TablesMemData.IsEmpty()) return QString();
  return TablesMemData.FieldByName(QStringLiteral("PrimaryKeySpec")).AsString();
}

int TDM::KeyFieldCount() const { return ::KeyFieldCount(PrimaryKeySpec()); }

QString TDM::KeyProblemText() const {
  return ::KeyProblemText(PrimaryKeySpec(), SourceTable().Active() ? &FKeyProblems[sdSource] : nullptr,
                          TargetTable().Active() ? &FKeyProblems[sdTarget] : nullptr);
}
QString TDM::KeyFieldName(int index) const { return ::KeyFieldName(PrimaryKeySpec(), index); }

// ---- Writing the target's statuses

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
  const std::vector<qint8> cleared(size_t(WriteBlock), 0);
  for (int first = 0; first < target.RecordCount(); first += WriteBlock)
    target.SetBoolsAt(tfNewField, first, cleared.data(), std::min(WriteBlock, target.RecordCount() - first));
}

// ---- Passes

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
  if (targetFirst) targetFirst = TCompareEngine(source, target, CompareSettings()).SymmetricSearch();
  if (targetFirst)
    for (const auto& [t, s] : SameNamedFields(target, source))
      if (target.Fields(t).Tag == StatusTag || source.Fields(s).Tag == StatusTag) targetFirst = false;
  // Once the first pass has written its statuses, the second one ends what it began: a Cancel
  // meanwhile stops the job's next step.
  if (!targetFirst) {
    CompareSourceWithTarget();
    const TqbUnstoppableJobPart finishing;
    CompareTargetWithSourceInPlace();
    return;
  }
  std::vector<quint8> hits;
  {
    TFlagGuard inPlace(FInPlaceCompare);
    CompareTargetRows(false, &hits);
  }
  const TqbUnstoppableJobPart finishing;
  CompareSourceRows(&hits);
}

void TDM::RecompareTargetRowsInPlace(const std::vector<int>& rows) {
  if (FInAfterPost || FBusy || FView->BulkChangeInProgress() || rows.empty()) return;
  TMemData& target = TargetTable();
  TMemData& source = SourceTable();
  if (!target.Active() || target.IsEmpty() || !source.Active()) return;
  const TTargetComparison result = TCompareEngine(source, target, CompareSettings()).CompareTargetRows(rows);
  if (result.Stopped) return;
  // Written over the span of the rows, a field at a time (-1 leaves a row alone).
  const auto [low, high] = std::minmax_element(rows.begin(), rows.end());
  const int first = *low, span = *high - *low + 1;
  std::vector<qint8> flags(static_cast<size_t>(span));
  for (const auto& [field, values] :
       {std::pair{tfOnlyInDest, &result.OnlyInTarget}, std::pair{tfDifference, &result.Different}}) {
    std::fill(flags.begin(), flags.end(), qint8(-1));
    for (size_t i = 0; i < rows.size(); ++i) flags[size_t(rows[i] - first)] = (*values)[i];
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
    TTargetComparison result;
    if (source.Active()) {
      result = TCompareEngine(source, target, CompareSettings()).CompareTarget();
      if (result.Stopped && !target.IsEmpty()) {
        // The key cannot be used, but loaded rows are still no inserts.
        if (clearNewField) ClearNewFieldInPlace();
        TPrjMsgViewer::Instance().ShowInfo(result.Problems.front().Message);
        Abort();
      }
      if (sourceHits) *sourceHits = std::move(result.SourceHits);
    }
    // Without a source (or a key to use) the rows' statuses stay as they are.
    const int n = target.RecordCount();
    if (result.OnlyInTarget.size() != size_t(n)) {
      result.OnlyInTarget.assign(size_t(n), -1);
      result.Different.assign(size_t(n), -1);
    }
    if (FBusy || FInPlaceCompare) {
      // Loading (or a caller that does the after-post work itself): the flags are written in
      // place, block by block.
      const std::vector<qint8> newField(size_t(WriteBlock), 0);
      for (int first = 0; first < n; first += WriteBlock) {
        const int m = std::min(WriteBlock, n - first);
        target.SetBoolsAt(tfOnlyInDest, first, result.OnlyInTarget.data() + first, m);
        target.SetBoolsAt(tfDifference, first, result.Different.data() + first, m);
        if (clearNewField) target.SetBoolsAt(tfNewField, first, newField.data(), m);
      }
    } else {
      // Row by row through the row events; no write changes a key or a compared value.
      for (int row = 0; row < n; ++row) {
        const qint8 only = result.OnlyInTarget[size_t(row)];
        ApplyTargetStatus(row, only >= 0, only == 0, result.Different[size_t(row)] == 1, clearNewField);
      }
    }
  } catch (const EAbort&) {
  } catch (const EqbJobStopped&) {
    // Stopped while comparing: no status was written.
    PopPosition(sdSource);
    PopPosition(sdTarget);
    throw;
  }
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
    if (target.Active()) {
      static const std::vector<quint8> noHits;
      const TSourceComparison result = TCompareEngine(source, target, CompareSettings()).CompareSource(hits ? *hits : noHits);
      if (result.Stopped && !source.IsEmpty()) {
        TPrjMsgViewer::Instance().ShowInfo(result.Problems.front().Message);
        Abort();
      }
      // The source table has no row events: the flags are written in place.
      const int n = int(result.OnlyInSource.size());
      for (int first = 0; first < n; first += WriteBlock)
        source.SetBoolsAt(sfOnlyInSource, first, result.OnlyInSource.data() + first, std::min(WriteBlock, n - first));
    }
    source.SetReadOnly(true);
  } catch (const EAbort&) {
  } catch (const EqbJobStopped&) {
    // Stopped while comparing: no status was written.
    source.SetReadOnly(true);
    PopPosition(sdSource);
    PopPosition(sdTarget);
    throw;
  }
  PopPosition(sdSource);
  PopPosition(sdTarget);
  FView->RefreshGrid(sdSource);
}

void TDM::CompareBoth() {
  std::vector<quint8> hits;
  CompareTargetRows(false, &hits);
  const TqbUnstoppableJobPart finishing;  // the target's statuses are written: the source's follow
  CompareSourceRows(&hits);
  FView->Repaint();
}

// ---- Finding a row's partner

bool TDM::FindPartner(TMemData& search, TMemData& keySource, bool requireBoth, bool silent, bool& keyUnusable) {
  keyUnusable = false;
  TMemData& S = search;
  TMemData& K = keySource;
  const QString spec = PrimaryKeySpec();
  const int count = ::KeyFieldCount(spec);
  if (count == 0) return false;
  TPrjMsgViewer& msg = TPrjMsgViewer::Instance();
  const QString nullMessage =
      QStringLiteral("Key field \"%1\" contained a null value. Primary key fields should not be allowed to contain null")
          .arg(spec);
  if (count >= 2) {
    QVariantList values;
    for (int i = 0; i < count; ++i) {
      const QString name = ::KeyFieldName(spec, i);
      const TField* field = K.FindField(name);
      if (!field) {
        msg.ShowInfo(QStringLiteral("Key field \"%1\" not found").arg(name));
        Abort();
      }
      if (field->IsNull()) {
        if (silent) return false;
        msg.ShowInfo(nullMessage);
        Abort();
      }
      values.append(KeyValueOf(*field));
    }
    std::vector<int> sFields, kFields;
    for (int i = 0; i < count; ++i) {
      const TField* sf = S.FindField(::KeyFieldName(spec, i));
      if (!sf) return false;
      sFields.push_back(sf->Index());
      kFields.push_back(K.FindField(::KeyFieldName(spec, i))->Index());
    }
    // Key fields of different kinds match by their text, as the comparison matches them.
    const int row = S.LocateRow(spec, values);
    if (row < 0 || K.RecNo() < 1 || !KeyTextsEqual(S, row, sFields, K, K.RecNo() - 1, kFields)) return false;
    S.SetRecNo(row + 1);
    return true;
  }
  const TField* kf = K.FindField(spec);
  const TField* sf = S.FindField(spec);
  if (!kf || (requireBoth && !sf)) {
    keyUnusable = true;
    if (silent) return false;
    msg.ShowInfo(QStringLiteral("Key field \"%1\" not found in source - cannot locate record").arg(spec));
    Abort();
  }
  if (!sf || (requireBoth && !kf)) {
    keyUnusable = true;
    if (silent) return false;
    msg.ShowInfo(QStringLiteral("Key field \"%1\" not found in target - cannot locate record").arg(spec));
    Abort();
  }
  if (kf->IsNull()) {
    keyUnusable = true;
    if (silent) return false;
    if (!K.IsEmpty()) msg.ShowInfo(nullMessage);
    Abort();
  }
  if (!S.Active() || S.IsEmpty()) return false;
  const int sField = sf->Index();
  const bool binary = kf->StorageKind() == skBlob || sf->StorageKind() == skBlob;
  const QString key = binary ? QString() : kf->AsString();
  const QByteArray keyBytes =
      binary ? (kf->StorageKind() == skBlob ? kf->Value().toByteArray() : kf->AsString().toUtf8()) : QByteArray();
  auto rowMatches = [&](int row) {
    if (S.IsNullAt(row, sField)) return false;
    if (!binary) return S.DisplayTextAt(row, sField) == key;
    return (sf->StorageKind() == skBlob ? S.BytesAt(row, sField) : S.DisplayTextAt(row, sField).toUtf8()) == keyBytes;
  };
  auto matches = [&]() { return S.RecNo() > 0 && rowMatches(S.RecNo() - 1); };
  // The neighbours first: two lists in the same order find their partners here.
  if (matches()) return true;
  const QString bookmark = S.Bookmark();
  S.Next();
  if (!S.Eof() && matches()) return true;
  S.Next();
  if (!S.Eof() && matches()) return true;
  S.GotoBookmark(bookmark);
  S.Prior();
  if (!S.Bof() && !K.Bof() && matches()) return true;
  S.GotoBookmark(bookmark);
  const QVariant sought = !binary                       ? QVariant(key)
                          : sf->StorageKind() == skBlob ? QVariant(keyBytes)
                                                        : QVariant(QString::fromUtf8(keyBytes));
  const int row = S.LocateRow(sf->FieldName, sought);
  if (row < 0) return false;
  // The located row must also read as the key (a number column finds "007" as 7).
  if (!rowMatches(row)) return false;
  S.SetRecNo(row + 1);
  return true;
}

void TDM::SyncSourceToTarget() {
  if (!FBothOpen || !SourceTable().Active() || !TargetTable().Active() || SourceTable().IsEmpty() || TargetTable().IsEmpty())
    return;
  bool keyUnusable = false;
  if (FindPartner(SourceTable(), TargetTable(), true, true, keyUnusable)) return;
  if (keyUnusable) FView->PostKeyProblem();
  else FView->Beep();
}

void TDM::SyncTargetToSource() {
  if (!FBothOpen || !SourceTable().Active() || !TargetTable().Active() || SourceTable().IsEmpty() || TargetTable().IsEmpty())
    return;
  bool keyUnusable = false;
  if (FindPartner(TargetTable(), SourceTable(), true, true, keyUnusable)) return;
  if (keyUnusable) FView->PostKeyProblem();
  else FView->Beep();
}
