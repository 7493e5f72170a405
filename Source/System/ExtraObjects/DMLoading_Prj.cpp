#include "Source/System/ExtraObjects/DMLoading_Prj.h"

#include "Library/quenbyExceptions.h"
#include "Library/quenbyJobProgress.h"
#include "Library/quenbyUtils.h"
#include "Source/Entities/MergeSetupItem_RV.h"
#include "Source/Entities/PrjData_RV.h"
#include "Source/Entities/RVObject_RV.h"
#include "Source/System/ExtraObjects/SQLGen_Prj.h"
#include "Source/Engine/CompareEngine_RV.h"
#include "Source/System/ExtraObjects/StatView_RV.h"
#include "Source/System/ExtraObjects/Utils_RV.h"
#include "Source/System/ExtraObjects/MsgDlg_Prj.h"

#include <exception>
#include <optional>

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

QString MessageOf(const std::exception& e) {
  if (const auto* own = dynamic_cast<const Exception*>(&e)) return own->Message();
  return QString::fromLocal8Bit(e.what());
}

// The query of a lookup definition without a custom query: its key and display columns from its
// table, ordered by the display column.
QString LookupQuery(TDM& dm, TSide side, const QString& table, const QString& keyField, const QString& displayField) {
  // The table name is SQL text; the key and display columns are names. Each column is written as
  // the lookup table spells it (a name typed in a dialog may differ in case: PostgreSQL reports
  // id for ID), quoted as the side's database needs, so a name is never read as SQL. When the
  // table cannot be read, the query is made of the names as given and fails with its own message.
  const TDbConnection* db = dm.ConnectionInfo(side);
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
  bool stopped = false;
  {
    TFlagGuard busy(FBusy);
    Connect(side, false, askBeforeScanning, false);
    TBusyMode busyMode;
    const QString sql = SideSql(side);
    FQuery[side].reset();
    try {
      // The job's first step (rows handed over by a streaming reader are no load of their own).
      if (!FSupplied[side].Rows || FSupplied[side].Sql != sql)
        ReportJobProgress(side == sdSource ? QStringLiteral("loading the source") : QStringLiteral("loading the target"), 0);
      FQuery[side] = OpenQuery(side, sql);
    } catch (const EOpenQueryError& e) {
      CloseSide(side);
      throw ERVNonFatalError(QStringLiteral("Failed to open %1 dataset. System message: %2.")
                                 .arg(side == sdSource ? QStringLiteral("source") : QStringLiteral("target"), e.Message()));
    } catch (const EqbJobStopped&) {
      // Stopped on request: closed as after a failure, without a message; a read of the target
      // running ahead goes too.
      if (side == sdTarget) DiscardPrefetch();
      CloseSide(side);
      throw;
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
    } catch (const EqbJobStopped&) {
      stopped = true;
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
  if (stopped) throw EqbJobStopped(QStringLiteral("stopped on request"));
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
      FOrigKeysUniqueFor.clear();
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
  // Loading the source, the target's statuses are written now: the source's pass (a quick one with
  // the hits) ends what the load began, and a Cancel meanwhile stops the job's next step.
  std::optional<TqbUnstoppableJobPart> finishing;
  if (side == sdSource) finishing.emplace();
  CompareSourceRows(&hits);
  finishing.reset();
  FView->Repaint();
  SetCountLabel(side, table.RecordCount());
  if (side == sdTarget) {
    // The target's rows as loaded, whose keys were just counted.
    RebuildOrigMemData();
    const TKeyProblemCount& counted = FKeyProblems[sdTarget];
    FOrigKeysUniqueFor = counted.Counted && counted.Spec == spec && !counted.Any() ? spec : QString();
  } else {
    RebuildSourceMemDataCopy();
  }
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
  FPostMatch.Engine.reset();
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
    FOrigKeysUniqueFor.clear();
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
