#include "Source/System/ExtraObjects/DMLoading_Prj.h"

#include "Library/quenbyExceptions.h"
#include "Library/quenbyUtils.h"
#include "Source/Entities/MergeSetupItem_RV.h"
#include "Source/Entities/PrjData_RV.h"
#include "Source/Entities/RVObject_RV.h"
#include "Source/System/ExtraObjects/SQLGen_Prj.h"
#include "Source/System/ExtraObjects/StatView_RV.h"
#include "Source/System/ExtraObjects/Utils_RV.h"
#include "Source/System/ExtraObjects/MsgDlg_Prj.h"

#include <exception>

TBusyMode::TBusyMode() { TqbUtils::MakeBusy(); }
TBusyMode::~TBusyMode() { TqbUtils::MakeIdle(); }

TTableSuspension::TTableSuspension(TMemData& table, bool keepPosition) : FTable(table), FKeep(keepPosition) {
  FTable.DisableControls();
  if (FKeep && FTable.Active() && !FTable.IsEmpty()) FBookmark = FTable.Bookmark();
}

TTableSuspension::~TTableSuspension() {
  try {
    if (FTable.Active() && FTable.State() != dsBrowse) FTable.Cancel();
    if (!FBookmark.isEmpty() && FTable.Active() && FTable.BookmarkValid(FBookmark)) FTable.GotoBookmark(FBookmark);
  } catch (const std::exception&) {
    // Going back is a courtesy; the table stays where it is.
  }
  FTable.EnableControls();
}

namespace {

// The value a key field is matched by, as text. A binary value is matched by its bytes: the
// text the grids show for it, "(BLOB)", is the same for every value.
QVariant KeyValueOf(const TField& field) {
  if (field.StorageKind() == skBlob) return QVariant(field.Value().toByteArray());
  return QVariant(field.AsString());
}


bool IsStringField(const TField& field) {
  return field.DataType == ftString || field.DataType == ftFixedChar || field.DataType == ftGuid;
}

// The field of table that stands for field of another table: a status field's status field, any
// other field's namesake that is no status field.
const TField* NamesakeOf(const TMemData& table, const TField& field) {
  if (field.Tag == TField::StatusTag) return table.FindStatusField(field.FieldName);
  const TField* same = table.FindField(field.FieldName);
  return same && same->Tag != TField::StatusTag ? same : nullptr;
}

QString MessageOf(const std::exception& e) {
  if (const auto* own = dynamic_cast<const Exception*>(&e)) return own->Message();
  return QString::fromLocal8Bit(e.what());
}


}  // namespace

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

// ---- Positions

void TDM::PushPosition(TSide side) {
  TMemData& table = RowTable(side);
  if (FPositions[side].isEmpty()) {
    table.DisableControls();
    FView->SuspendGridUpdates(side);
  }
  FPositions[side].append(table.Active() ? (table.IsEmpty() ? QString() : table.Bookmark()) : QStringLiteral("-"));
}

void TDM::PopPosition(TSide side) {
  if (FPositions[side].isEmpty()) return;
  TMemData& table = RowTable(side);
  const QString bookmark = FPositions[side].takeLast();
  if (bookmark != QLatin1String("-") && table.Active()) {
    try {
      if (table.State() != dsBrowse) table.Post();
      if (bookmark.isEmpty()) table.First();
      else if (table.BookmarkValid(bookmark)) table.GotoBookmark(bookmark);
    } catch (const EDatabaseError&) {
      // Going back failed: stay.
    }
  }
  if (FPositions[side].isEmpty()) {
    table.EnableControls();
    FView->ResumeGridUpdates(side);
    FView->RefreshGrid(side);
  }
}

void TDM::SuspendBoth() {
  SourceTable().DisableControls();
  TargetTable().DisableControls();
}

void TDM::ResumeBoth() {
  TargetTable().EnableControls();
  SourceTable().EnableControls();
}

// ---- Snapshots

void TDM::RebuildSnapshot(TMemData& snapshot, const TMemData& rowTable, bool skipStatus) {
  snapshot.Close();
  while (snapshot.FieldCount() > 1) {
    QB_ASSERT(snapshot.FieldCount() - 1 != 0);
    snapshot.RemoveFieldAt(snapshot.FieldCount() - 1);
  }
  const bool isSourceCopy = &snapshot == &SourceMemDataCopy;
  for (int f = 1; f < rowTable.FieldCount(); ++f) {
    const TField& from = rowTable.Fields(f);
    if (from.FieldKind == fkLookup && !isSourceCopy) continue;
    TField& to = snapshot.AddField(from.FieldName, from.DataType, from.Size);
    to.DisplayLabel = from.DisplayLabel;
    to.DisplayWidth = from.DisplayWidth;
    to.Precision = from.Precision;
    to.Scale = from.Scale;
    to.Required = from.Required;
    to.Tag = from.Tag;
    to.FieldKind = from.FieldKind;
    to.KeyFields = from.KeyFields;
    to.LookupDataSet = from.LookupDataSet;
    to.LookupKeyFields = from.LookupKeyFields;
    to.LookupResultField = from.LookupResultField;
    to.LookupCache = from.LookupCache;
  }
  snapshot.Open();
  if (rowTable.Active()) snapshot.CopyFromDataSet(rowTable, QStringList(), skipStatus);
}

void TDM::ClearSnapshot(TMemData& snapshot) {
  snapshot.Close();
  while (snapshot.FieldCount() > 1) snapshot.RemoveFieldAt(snapshot.FieldCount() - 1);
}

void TDM::RebuildDestMemDataCopy() { RebuildSnapshot(DestMemDataCopy, TargetTable(), false); }
void TDM::RebuildOrigMemData() { RebuildSnapshot(OrigMemData, TargetTable(), true); }
void TDM::RebuildSourceMemDataCopy() { RebuildSnapshot(SourceMemDataCopy, SourceTable(), false); }

namespace {

// The query of a lookup definition without a custom query: its key and display columns from its
// table, ordered by the display column.
QString LookupQuery(TDM& dm, TSide side, const QString& table, const QString& keyField, const QString& displayField) {
  // The table name is SQL text; the key and display columns are names. Each column is written as
  // the lookup table spells it (a name typed in a dialog may differ in case: PostgreSQL reports
  // id for ID), quoted as the side's database needs, so a name is never read as SQL. When the
  // table cannot be read, the query is made of the names as given and fails with its own message.
  const TDbConnection* db = dm.Connection(side);
  const TSqlDialect dialect = db ? TSqlDialect::Of(*db) : TSqlDialect();
  QString key = keyField, display = displayField;
  try {
    const std::unique_ptr<TMemData> columns = dm.OpenQuery(side, QStringLiteral("SELECT * FROM %1 WHERE 0 = 1").arg(table));
    auto spelling = [&](QString& name) {
      const TField* found = nullptr;
      for (int i = 1; i < columns->FieldCount() && !found; ++i)
        if (columns->Fields(i).FieldName == name) found = &columns->Fields(i);
      if (!found) found = columns->FindField(name);
      if (found && found->Index() > 0) name = found->FieldName;
    };
    spelling(key);
    spelling(display);
  } catch (const EOpenQueryError&) {}
  return QStringLiteral("SELECT %1, %2 FROM %3 ORDER BY %2").arg(dialect.Name(key), dialect.Name(display), table);
}

}  // namespace

// ---- Lookups

void TDM::ReloadLookupDefinitions() {
  if (!FProject) return;
  AutoLookupMemData.Close();
  AutoLookupMemData.Open();
  AutoLookupMemData.Refresh();  // the order by LookupName
  auto* item = dynamic_cast<TMergeSetupItem*>(CurrentMergeItem());
  if (!item) return;
  for (int i = 0; i < item->ObjectCount(); ++i) {
    TRVObject* object = item->GetObject(i);
    if (object->ObjectType() != RVObjectType::Lookup) continue;
    AutoLookupMemData.Append();
    TRVUtils::PropsToRecord(object->Values(), AutoLookupMemData);
    AutoLookupMemData.Post();
  }
}

void TDM::AddLookupFields(TMemData& rowTable, const QString& dataFieldName, TSide side) {
  if (!AutoLookupMemData.Active()) return;
  const int fieldName = AutoLookupMemData.FieldByName(QStringLiteral("FieldName")).Index();
  int row = AutoLookupMemData.LocateRow(QStringLiteral("FieldName"), dataFieldName, TLocateOptions{true});
  for (; row >= 0 && row < AutoLookupMemData.RecordCount(); ++row) {
    if (QAnyStringView::compare(AutoLookupMemData.TextAt(row, fieldName), dataFieldName, Qt::CaseInsensitive) != 0) break;
    AutoLookupMemData.SetRecNo(row + 1);
    AddOneLookupField(rowTable, dataFieldName, side);
  }
}

void TDM::AddOneLookupField(TMemData& rowTable, const QString& dataFieldName, TSide side) {
  auto text = [&](const char* name) { return AutoLookupMemData.FieldByName(QString::fromLatin1(name)).AsString(); };
  const QString keyField = text("LookupKeyFieldName");
  const QString displayField = text("LookupDisplayFieldName");
  QString sql = text("CustomLookupSQLQuery");
  if (sql.trimmed().isEmpty()) sql = LookupQuery(*this, side, text("LookupTableName"), keyField, displayField);
  std::unique_ptr<TMemData> lookupTable;
  try {
    lookupTable = OpenQuery(side, sql);
  } catch (const EOpenQueryError& e) {
    TPrjMsgViewer::Instance().ShowError(
        QStringLiteral("Unable to add lookup field \"%1\". \r\n\r\nThere is probably a problem with some of the fields or "
                       "the table. The lookup query \"%2\" could not be opened. (System message: %3)")
            .arg(text("LookupName"), sql, e.Message()));
    return;
  }
  lookupTable->AddIndex(keyField);
  const TField& display = lookupTable->FieldByName(displayField);
  const QString definitionField = text("FieldName");
  // A second definition for the same column gets "_1" after the name instead of failing the load.
  const QString name = UniqueFieldName(rowTable, definitionField + QStringLiteral("_Lookup"), rowTable.FieldCount());
  TField& field = rowTable.AddField(name, ftString, display.Size);
  field.FieldKind = fkLookup;
  field.ReadOnly = true;
  field.LookupCache = true;
  field.KeyFields = definitionField;
  field.LookupDataSet = lookupTable.get();
  field.LookupKeyFields = lookupTable->FieldByName(keyField).FieldName;
  field.LookupResultField = display.FieldName;
  field.Tag = 0;
  FLookupTables[side].push_back(std::move(lookupTable));
  Q_UNUSED(dataFieldName);
}

// ---- Loading a side

void TDM::OpenSide(TSide side, bool askBeforeScanning) {
  {
    TFlagGuard busy(FBusy);
    Connect(side, false, askBeforeScanning, false);
    TBusyMode busyMode;
    const QString sql = SideSql(side);
    FQuery[side].reset();
    try {
      FQuery[side] = OpenQuery(side, sql);
    } catch (const EOpenQueryError& e) {
      CloseSide(side);
      throw ERVNonFatalError(QStringLiteral("Failed to open %1 dataset. System message: %2.")
                                 .arg(side == sdSource ? QStringLiteral("source") : QStringLiteral("target"), e.Message()));
    }
    FView->Repaint();
    FView->SuspendPainting();
    struct TResumePainting {
      TMainViewSeam* V;
      ~TResumePainting() { V->ResumePainting(); }
    } resumePainting{FView};
    FView->DetachGrid(side);
    bool ok = false;
    try {
      LoadSide(side);
      ok = true;
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
      TPrjMsgViewer::Instance().ShowError(
          QStringLiteral("Failed to open %1 dataset. System message: %2.")
              .arg(side == sdSource ? QStringLiteral("source") : QStringLiteral("target"), MessageOf(e)));
    }
    while (!FPositions[side].isEmpty()) PopPosition(side);
    if (!ok) CloseSide(side);
    FView->AttachGrid(side, RowTable(side).Active() ? &RowTable(side) : nullptr);
    FView->RefreshGrid(side);
  }
  if (FBothOpen) {
    const QString problems = KeyProblemText();
    if (!problems.isEmpty()) FView->ShowKeyProblems(problems);
  }
  AfterLoad(side);
  RefreshLargeTextChoices();
}

QString TDM::SideSql(TSide side) const {
  const QString text = FView->QueryEditorText(side).trimmed();
  return text.isEmpty() ? FView->QueryEditorLines(side) : text;
}

void TDM::LoadSide(TSide side) {
  ++FLoadGeneration;
  TMemData& old = RowTable(side);
  if (old.Active()) {
    FView->ClearGrid(side);
    if (side == sdTarget) {
      OrigMemData.Close();
      DestMemDataCopy.Close();
    } else {
      SourceMemDataCopy.Close();
    }
    FView->SetCountLabel(side, QStringLiteral("Not open"));
  }
  // Where the side was, by RecId, to come back to after the reload.
  const QString oldBookmark = old.Active() && !old.IsEmpty() ? old.Bookmark() : QString();
  ReloadLookupDefinitions();
  // A new row table; the old one's lookup tables go with it, and so does the source copy, whose
  // lookup fields read them.
  if (side == sdSource) ClearSnapshot(SourceMemDataCopy);
  FRowTable[side] = NewRowTable(side);
  FLookupTables[side].clear();
  PushPosition(side);
  TMemData& table = RowTable(side);
  const TMemData& query = *FQuery[side];
  TMergeItemBase* item = CurrentMergeItem();
  const QString identity = item ? item->IndentityFieldName()
                                : (TablesMemData.Active() && !TablesMemData.IsEmpty()
                                       ? TablesMemData.FieldByName(QStringLiteral("IndentityFieldName")).AsString()
                                       : QString());
  for (int f = 1; f < query.FieldCount(); ++f) {
    const TField& from = query.Fields(f);
    // A column named like a status field is a data field beside it; a second column of a name
    // already taken by a data field is left out.
    const TField* taken = table.FindField(from.FieldName);
    if (!TMemData::CanStore(from.DataType) || from.FieldName.compare(QLatin1String("RecId"), Qt::CaseInsensitive) == 0 ||
        from.FieldName == identity || (taken && taken->Tag != StatusTag))
      continue;
    TField& to = table.AddField(from.FieldName, from.DataType, from.Size);
    to.Precision = from.Precision;
    to.Scale = from.Scale;
    to.Required = from.Required;
    to.AutoIncrement = from.AutoIncrement;
    AddLookupFields(table, from.FieldName, side);
  }
  FView->AttachGrid(side, &table);
  table.Fields(0).Visible = false;
  table.Open();
  // The query's rows, sharing its columns.
  table.CopyFromDataSet(query);
  table.SetSortedField(QString());
  // Rows whose key does not single them out, for the user to be told: the loaded side's rows,
  // and the other side's again only when the key has changed since they were counted.
  const QString spec = PrimaryKeySpec();
  for (TSide s : {sdSource, sdTarget}) {
    if (s != side && FKeyProblems[s].Spec == spec) continue;
    FKeyProblems[s] = RowTable(s).Active() ? CountKeyProblems(RowTable(s), spec) : TKeyProblemCount();
  }
  // Loaded target rows are no inserts: NewField is cleared in the comparison's pass over the rows.
  std::vector<quint8> hits;
  CompareTargetRows(side == sdTarget, &hits);
  CompareSourceRows(&hits);
  FView->Repaint();
  SetCountLabel(side, table.RecordCount());
  if (side == sdTarget) RebuildOrigMemData();
  else RebuildSourceMemDataCopy();
  RebuildDestMemDataCopy();
  FBothOpen = SourceTable().Active() && TargetTable().Active();
  table.First();
  PopPosition(side);
  if (!oldBookmark.isEmpty() && table.BookmarkValid(oldBookmark)) table.GotoBookmark(oldBookmark);
}

void TDM::AfterLoad(TSide side) {
  CountMarks();
  try {
    if (side == sdSource) SyncTargetToSource();
    else SyncSourceToTarget();
  } catch (const EAbort&) {}
  FView->RefreshState();
}

void TDM::SetCountLabel(TSide side, int count) { FView->SetCountLabel(side, QStringLiteral("%1 records initially").arg(count)); }

void TDM::CloseSide(TSide side) {
  ++FLoadGeneration;
  FPostMatch.Matcher.reset();
  FBothOpen = false;
  FKeyProblems[side] = TKeyProblemCount();
  TMemData& table = RowTable(side);
  if (table.Active() && table.State() != dsBrowse) table.Cancel();
  table.Close();
  FView->ClearGrid(side);
  if (FQuery[side]) {
    for (int f = table.FieldCount() - 1; f >= 1; --f)
      if (table.Fields(f).Tag != StatusTag) table.RemoveFieldAt(f);
    FQuery[side].reset();
  }
  if (side == sdTarget) {
    DestMemDataCopy.Close();
    OrigMemData.Close();
    FRowBits.clear();
    FCountedRows = -1;
  } else {
    // The copy of the source goes with it: its lookup fields read the source's lookup tables,
    // which the next load frees.
    ClearSnapshot(SourceMemDataCopy);
  }
  FView->SetCountLabel(side, QStringLiteral("Not open"));
  FView->RefreshGrid(side);
}

void TDM::CloseBoth() {
  if (FBusy) return;
  CloseSide(sdSource);
  CloseSide(sdTarget);
  FCounts = {};
  if (FStatView) FStatView->ClearCounts();
}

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

// ---- Counting

quint8 TDM::StatusBitsAt(int row) const {
  const TMemData& t = TargetTable();
  quint8 bits = 0;
  const int fields[5] = {tfNewField, tfUpdateField, tfDel, tfDifference, tfOnlyInDest};
  for (int i = 0; i < 5; ++i)
    if (!t.IsNullAt(row, fields[i]) && t.BoolAt(row, fields[i])) bits |= quint8(1u << i);
  return bits;
}

void TDM::CountMarks() {
  TMemData& t = TargetTable();
  if (!t.Active()) return;
  FCounts = {};
  FRowBits.clear();
  const int n = t.RecordCount();
  // Read in blocks, a column at a time: what StatusBitsAt gives row by row.
  constexpr int Block = 4096;
  const int fields[5] = {tfNewField, tfUpdateField, tfDel, tfDifference, tfOnlyInDest};
  std::vector<qint8> flags(size_t(5 * Block));
  std::vector<int> recIds(Block);
  for (int first = 0; first < n; first += Block) {
    const int m = std::min(Block, n - first);
    for (int i = 0; i < 5; ++i) t.BoolsAt(fields[i], first, m, flags.data() + size_t(i * Block));
    t.RecIdsAt(first, m, recIds.data());
    for (int j = 0; j < m; ++j) {
      quint8 bits = 0;
      for (int i = 0; i < 5; ++i)
        if (flags[size_t(i * Block + j)] == 1) bits |= quint8(1u << i);
      const int recId = recIds[size_t(j)];
      if (size_t(recId) >= FRowBits.size()) FRowBits.resize(size_t(recId) + 1 + n / 4, 0);
      FRowBits[size_t(recId)] = bits;
      for (int i = 0; i < 5; ++i) FCounts[size_t(i)] += (bits >> i) & 1;
    }
  }
  FCountedRows = n;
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
  if (FBusy) return;
  for (int f = tfFirstData; f < table.FieldCount(); ++f) {
    TField& field = table.Fields(f);
    if (field.FieldKind != fkData || field.Tag == StatusTag || !field.IsNull()) continue;
    if (IsStringField(field)) field.SetValue(QString(QLatin1String("")));
    else if (field.DataType == ftBoolean) field.SetValue(false);
  }
}

void TDM::TargetAfterPost() {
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
      // The matcher and the field pairs hold from post to post while the loaded tables, their
      // fields and the key stay the same.
      const QString spec = PrimaryKeySpec();
      TPostMatch& m = FPostMatch;
      if (!m.Matcher || m.Generation != FLoadGeneration || m.Spec != spec || m.SourceFields != source.FieldCount() ||
          m.TargetFields != target.FieldCount()) {
        m.Matcher = std::make_unique<TPartnerMatcher>(source, target, spec, false);
        m.Pairs = SameNamedFields(target, source);
        m.Generation = FLoadGeneration;
        m.Spec = spec;
        m.SourceFields = source.FieldCount();
        m.TargetFields = target.FieldCount();
      }
      if (!m.Matcher->SetupAborts()) CompareTargetRow(row, m.Matcher.get(), m.Pairs, false);
    }
  }
  if (FDeferCopy == 0) SyncDestCopyRow(row);
  const int recId = target.RecIdAt(row);
  if (FCountedRows + 1 < target.RecordCount() || FCountedRows > target.RecordCount()) {
    CountMarks();
    return;
  }
  if (size_t(recId) >= FRowBits.size()) FRowBits.resize(size_t(recId) + 64, 0);
  const quint8 bits = StatusBitsAt(row);
  quint8& old = FRowBits[size_t(recId)];
  if (FCountedRows < target.RecordCount()) {
    // An appended row: it was not counted before.
    old = 0;
    FCountedRows = target.RecordCount();
  }
  for (int i = 0; i < 5; ++i) FCounts[size_t(i)] += int((bits >> i) & 1u) - int((old >> i) & 1u);
  old = bits;
  ShowCountsNow();
}

void TDM::SyncDestCopyRow(int row) {
  TMemData& target = TargetTable();
  TMemData& copy = DestMemDataCopy;
  if (!copy.Active()) return;
  const int recId = target.RecIdAt(row);
  int copyRow = recId - 1;
  if (copyRow < 0 || copyRow >= copy.RecordCount() || copy.RecIdAt(copyRow) != recId)
    copyRow = copy.LocateRow(QStringLiteral("RecId"), recId);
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
  if (copy.RecIdAt(copy.RecNo() - 1) != recId) RebuildDestMemDataCopy();
}

// ---- Marking

void TDM::CommitPendingEdits(bool allowClosing) {
  FView->ForceFocusAwayEdit();
  for (TSide side : {sdSource, sdTarget})
    if (RowTable(side).Active() && RowTable(side).State() != dsBrowse) RowTable(side).Post();
  if (TablesMemData.Active() && TablesMemData.State() != dsBrowse) {
    TFlagGuard keepOpen(FKeepOpen, allowClosing ? FKeepOpen : true);
    TablesMemData.Post();
  }
  FView->RestoreFocus();
}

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
  QB_ASSERT(FDeferCopy > 0);
  if (--FDeferCopy == 0 && TargetTable().Active()) RebuildDestMemDataCopy();
}

void TDM::TargetCellEdited(const TField& field) {
  TMemData& target = TargetTable();
  if (!FAfterEditAttached || FView->BulkChangeInProgress() || !target.Active()) return;
  if (field.FieldKind != fkData || field.Tag == StatusTag || field.Index() == 0) return;
  if (target.Fields(tfDel).AsBoolean() || target.Fields(tfNewField).AsBoolean()) return;
  if (target.State() == dsBrowse) target.Edit();
  SetBool(target.Fields(tfUpdateField), true);
  if (!DestMemDataCopy.Active()) return;
  const int recId = int(target.Fields(0).AsLargeInt());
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

// ---- Large-text column choices

void TDM::RefreshLargeTextChoices() {
  QStringList choices;
  const QString current = TablesMemData.Active() && !TablesMemData.IsEmpty()
                              ? TablesMemData.FieldByName(QStringLiteral("BigFieldName")).AsString()
                              : QString();
  choices << current;
  for (const TMemData* table : {&DestMemDataCopy, &SourceMemDataCopy}) {
    if (!table->Active()) continue;
    for (int f = 1; f < table->FieldCount(); ++f) {
      const TField& field = table->Fields(f);
      if (field.FieldKind == fkLookup) continue;
      if (field.DataType != ftString && field.DataType != ftMemo && field.DataType != ftWideString) continue;
      if (!choices.contains(field.FieldName, Qt::CaseInsensitive)) choices << field.FieldName;
    }
  }
  FLargeTextChoices = choices;
  FView->SetLargeTextChoices(choices);
  for (TSide side : {sdTarget, sdSource}) {
    const TMemData& table = RowTable(side);
    const TField* field = current.isEmpty() || !table.Active() ? nullptr : table.FindField(current);
    FView->SetLargeTextColumn(side, field ? field->FieldName : QString(), field != nullptr);
  }
}
