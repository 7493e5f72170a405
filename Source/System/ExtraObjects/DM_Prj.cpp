/*
 * Builds TDM's in-memory tables, mirrors the open project into the item table and the alias row,
 * writes edits back to it, and manages the source and target connections and their queries. The
 * constructor fills the field-type table, creates the item tables and then both row tables. Their
 * handlers are lambdas that capture this, so the destructor detaches them. LoadProjectIntoTables
 * holds FLoading while it refills, and the after-post, after-scroll and alias handlers stand aside
 * while it is set. OpenQuery first uses rows given by SupplyRows, then the target's prefetched
 * read, and only then runs the SQL; statements and transactions go to the target connection alone.
 */
#include "Source/System/ExtraObjects/DM_Prj.h"
#include "Source/System/ExtraObjects/DMLoading_Prj.h"

#include "Library/quenbyExceptions.h"
#include "Library/quenbyUtils.h"
#include "Source/Data/SqliteConnection_RV.h"
#include "Source/Data/SqliteReader_RV.h"
#include "Source/Data/SqliteEngine_RV.h"
#include "Source/Entities/MergeSetupItem_RV.h"
#include "Source/Entities/PrjData_RV.h"
#include "Source/Entities/RVObject_RV.h"
#include "Source/Globals_Prj.h"
#include "Source/System/ExtraObjects/StatView_RV.h"
#include "Source/System/ExtraObjects/Utils_RV.h"
#include "Source/System/ExtraObjects/MsgDlg_Prj.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// A null label leaves DisplayLabel as AddField set it. The field is returned so that callers can
// set more properties on it.
TField& AddDisplayField(TMemData& table, const char* name, TFieldType type, int size, const char* label, int width) {
  TField& field = table.AddField(QString::fromLatin1(name), type, size);
  if (label) field.DisplayLabel = QString::fromLatin1(label);
  field.DisplayWidth = width;
  return field;
}

}  // namespace

QString TDM::SourceDemoAlias() { return QStringLiteral("SampleDatabaseA (build in for demoing purposes)"); }
QString TDM::TargetDemoAlias() { return QStringLiteral("SampleDatabaseB (build in for demoing purposes)"); }

// A null view falls back to FHeadless, so FView is never null. FieldTypeData is filled before TUse
// is built from it.
TDM::TDM(TMainViewSeam* view, TStatView* statView) : FView(view ? view : &FHeadless), FStatView(statView) {
  TFieldTypes::FillFieldTypeData(FieldTypeData);
  FFieldTypesInUse = std::make_unique<TFieldTypes::TUse>(FieldTypeData);
  FHeadless.ItemTable = &TablesMemData;
  FEngineConfigPath = PrjUserDataFolder() + QStringLiteral("DemoDataBases/Data");
  CreateItemTables();
  // The row tables are created after the item tables and are never null afterwards.
  FRowTable[sdSource] = NewRowTable(sdSource);
  FRowTable[sdTarget] = NewRowTable(sdTarget);
}

TDM::~TDM() {
  // Waits for any started target read before the members it uses are destroyed.
  DiscardPrefetch();
  // The tables' handlers point into this object.
  TablesMemData.AfterScroll = nullptr;
  TablesMemData.AfterPost = nullptr;
  DBSetupMemData.AfterPost = nullptr;
  for (auto& table : FRowTable) {
    table->AfterPost = nullptr;
    table->OnNewRecord = nullptr;
  }
}

void TDM::SetView(TMainViewSeam* view) { FView = view ? view : &FHeadless; }

void TDM::CreateItemTables() {
  DBSetupMemData.AddField(QStringLiteral("SourceDBAlias"), ftString, 255);
  DBSetupMemData.AddField(QStringLiteral("DestDBAlias"), ftString, 255);
  DBSetupMemData.AfterPost = [this](TMemData&) { DBSetupAfterPost(); };

  KindLookupDataSet.AddField(QStringLiteral("KindID"), ftInteger);
  KindLookupDataSet.AddField(QStringLiteral("DisplayText"), ftString, 30);
  KindLookupDataSet.Open();
  // The KindLookup field of TablesMemData turns Kind into text through this table: 7 shows
  // "Possible" and 6 shows "Real".
  for (const auto& [id, text] : {std::pair{7, "Possible"}, std::pair{6, "Real"}}) {
    KindLookupDataSet.Append();
    KindLookupDataSet.FieldByName(QStringLiteral("KindID")).SetValue(id);
    KindLookupDataSet.FieldByName(QStringLiteral("DisplayText")).SetValue(QString::fromLatin1(text));
    KindLookupDataSet.Post();
  }

  TMemData& t = TablesMemData;
  AddDisplayField(t, "Name", ftString, 255, "Merge Setup Item Name", 25);
  AddDisplayField(t, "SourceQuerySQL", ftString, 5000, "Source Query SQL", 0);
  AddDisplayField(t, "DestQuerySQL", ftString, 5000, "Target Query SQL", 0);
  AddDisplayField(t, "PrimaryKeySpec", ftString, 255, "Key", 15);
  AddDisplayField(t, "DestTableName", ftString, 255, "Target Table Name", 25);
  AddDisplayField(t, "DisplayOrder", ftInteger, 0, "#", 0);
  AddDisplayField(t, "ScriptOn", ftBoolean, 0, "Script Enabled", 0);
  AddDisplayField(t, "ScriptTableChanged", ftBoolean, 0, "Script Table Changed", 0);
  AddDisplayField(t, "IndentityFieldName", ftString, 255, nullptr, 15);
  // HasLookups is calculated by TablesCalcFields from the project item's objects rather than
  // stored.
  AddDisplayField(t, "HasLookups", ftBoolean, 0, "Lookups Defined", 14).FieldKind = fkCalculated;
  AddDisplayField(t, "SourceTableName", ftString, 255, "Source Table Name", 25);
  AddDisplayField(t, "SourcePrimaryKeyFieldName", ftString, 255, "Source Primary Key", 25);
  AddDisplayField(t, "DestPrimaryKeyFieldName", ftString, 255, "Target Primary Key", 25);
  TField& kind = AddDisplayField(t, "Kind", ftInteger, 0, nullptr, 0);
  kind.ReadOnly = true;
  kind.Visible = false;
  AddDisplayField(t, "Hidden", ftBoolean, 0, nullptr, 0);
  TField& kindLookup = AddDisplayField(t, "KindLookup", ftString, 25, "Merge Item Type", 0);
  kindLookup.FieldKind = fkLookup;
  kindLookup.ReadOnly = true;
  kindLookup.KeyFields = QStringLiteral("Kind");
  kindLookup.LookupDataSet = &KindLookupDataSet;
  kindLookup.LookupKeyFields = QStringLiteral("KindID");
  kindLookup.LookupResultField = QStringLiteral("DisplayText");
  AddDisplayField(t, "BigFieldName", ftString, 255, nullptr, 15);
  t.SetSortedField(QStringLiteral("DisplayOrder"));
  t.AfterScroll = [this](TMemData&) { TablesAfterScroll(); };
  t.AfterPost = [this](TMemData&) { TablesAfterPost(); };
  t.OnCalcFields = [this](TMemData& table) { TablesCalcFields(table); };
  // A new item row gets Hidden false unless a value was already set.
  t.OnNewRecord = [](TMemData& table) {
    TField& hidden = table.FieldByName(QStringLiteral("Hidden"));
    if (hidden.IsNull()) hidden.SetValue(false);
  };
  // The filter keeps a row when hidden items are shown or when its Hidden is false. It takes
  // effect only because SetFiltered(true) follows.
  t.OnFilterRecord = [this](TMemData& table) {
    return HiddenItemsVisible || !table.FieldByName(QStringLiteral("Hidden")).AsBoolean();
  };
  t.SetFiltered(true);

  for (const char* name :
       {"FieldName", "LookupTableName", "LookupKeyFieldName", "LookupDisplayFieldName", "CustomLookupSQLQuery", "LookupName"})
    AutoLookupMemData.AddField(QString::fromLatin1(name), ftString, 255);
  AutoLookupMemData.SetSortedField(QStringLiteral("LookupName"));
}

std::unique_ptr<TMemData> TDM::NewRowTable(TSide side) {
  auto table = std::make_unique<TMemData>(side == sdSource ? QStringLiteral("SourceMemData") : QStringLiteral("DestMemData"));
  table->Fields(0).Visible = false;
  auto status = [&](const char* name, const char* label, bool editable) {
    TField& field = table->AddField(QString::fromLatin1(name), ftBoolean);
    field.DisplayLabel = QString::fromLatin1(label);
    field.Tag = StatusTag;
    field.ReadOnly = !editable;
  };
  // The status fields take positions 1 and up in this order, which the enums sfOnlyInSource and
  // tfOnlyInDest..tfDel rely on. tfFirstData (6) is therefore the target's first data field, and
  // reordering these calls breaks those indexes.
  if (side == sdSource) {
    status("OnlyInSource", "Local", false);
  } else {
    status("OnlyInDest", "Local", false);
    status("Difference", "Difference", false);
    status("NewField", "Ins.", true);
    status("UpdateField", "Upd.", true);
    status("Del", "Del", true);
    // Only the target row table gets the new-record and after-post handlers. Only its NewField,
    // UpdateField and Del statuses are editable.
    table->OnNewRecord = [this](TMemData& t) { TargetNewRecord(t); };
    table->AfterPost = [this](TMemData&) { TargetAfterPost(); };
  }
  return table;
}

TMergeItemBase* TDM::CurrentMergeItem() const {
  if (!FProject || FProject->Count() == 0 || !TablesMemData.Active() || TablesMemData.IsEmpty()) return nullptr;
  // Field 0 holds RecId, and RecId minus 1 is the project index: RecId 3 maps to item 2. An index
  // out of range gives nullptr.
  const int index = int(TablesMemData.Fields(0).AsLargeInt()) - 1;
  return index >= 0 && index < FProject->Count() ? FProject->GetItem(index) : nullptr;
}

TSqliteEngine& TDM::Engine() {
  // Created on first use with the folder set at that moment. A later SetEngineConfigPath takes
  // effect only after FreeEngine.
  if (!FEngine) FEngine = std::make_unique<TSqliteEngine>(FEngineConfigPath);
  return *FEngine;
}

void TDM::FreeEngine() {
  for (TSide side : {sdSource, sdTarget})
    if (IsDemo(side) && FConnection[side].Get()) {
      Disconnect(side);
      FConnection[side].Reset();
    }
  FEngine.reset();
}

// ---- Item table and project mirror

void TDM::LoadProjectIntoTables(TPrjData* project) {
  QB_ASSERT(!FLoading);
  // While FLoading is set, TablesAfterPost, TablesAfterScroll and DBSetupAfterPost skip their
  // work, so refilling the tables neither writes back into the project nor closes the loaded
  // sides.
  TFlagGuard loading(FLoading), keepOpen(FKeepOpen);
  FProject = project;
  LogAliasHeaderPending = true;
  if (!DBSetupMemData.Active()) DBSetupMemData.Open();
  if (DBSetupMemData.State() != dsBrowse) DBSetupMemData.Post();
  // The alias table holds one row: an empty table gets one appended, otherwise the current row is
  // edited.
  if (DBSetupMemData.IsEmpty()) DBSetupMemData.Append();
  else DBSetupMemData.Edit();
  if (project) TRVUtils::PropsToRecord(project->Values(), DBSetupMemData);
  DBSetupMemData.Post();
  // The known aliases are taken from the loaded values, so DBSetupAfterPost sees no change caused
  // by the load itself.
  FKnownAlias[sdSource] = AliasOf(sdSource);
  FKnownAlias[sdTarget] = AliasOf(sdTarget);

  if (TablesMemData.Active() && TablesMemData.State() != dsBrowse) TablesMemData.Post();
  TablesMemData.DisableControls();
  struct TResume {
    TMemData& T;
    ~TResume() { T.EnableControls(); }
  } resume{TablesMemData};
  // The row number is restored by moving from the first row. For example, RecNo 4 becomes First()
  // followed by MoveBy(3).
  const int oldRecNo = TablesMemData.RecNo();
  TablesMemData.Close();
  TablesMemData.Open();
  // An opened table starts in append order and unfiltered: apply the order and the filter.
  TablesMemData.Refresh();
  if (project)
    for (int i = 0; i < project->Count(); ++i) {
      TablesMemData.Append();
      TRVUtils::PropsToRecord(project->GetItem(i)->Values(), TablesMemData);
      // DisplayOrder is the 1-based position of the item in the project.
      TablesMemData.FieldByName(QStringLiteral("DisplayOrder")).SetValue(i + 1);
      TablesMemData.Post();
    }
  TablesMemData.First();
  if (oldRecNo > 1) TablesMemData.MoveBy(oldRecNo - 1);
  FView->RefreshItemList();
}

void TDM::TablesAfterPost() {
  if (FLoading) return;
  WriteCurrentRowToProject();
}

void TDM::WriteCurrentRowToProject() {
  if (TablesMemData.State() == dsEdit || TablesMemData.State() == dsInsert) TablesMemData.Post();
  TMergeItemBase* item = CurrentMergeItem();
  if (item) TRVUtils::RecordToProps(item->Values(), TablesMemData, false, {QStringLiteral("KindLookup")});
  if (FProject && DBSetupMemData.Active() && !DBSetupMemData.IsEmpty())
    TRVUtils::RecordToProps(FProject->Values(), DBSetupMemData, false);
  // Posting a suggested item's row turns it into a real merge setup item, except while AddingItems
  // is set. The new item replaces the old one at the same index, and the tables are reloaded from
  // the project.
  if (!AddingItems && item && item->GetKind() == NodeKind::PossibleMergeItem) {
    const int index = FProject->GetItemIndex(item);
    auto real = TMergeItemBase::CreateItem(NodeKind::MergeSetupItem, item->ProjectValues(), FProject);
    real->Assign(*item);
    FProject->Replace(index, std::move(real));
    LoadProjectIntoTables(FProject);
    return;
  }
  // A row without DisplayOrder gets the largest order plus one: orders 1, 2 and 5 give 6. The post
  // below calls this method again, but by then DisplayOrder is set, so it stops there.
  if (TablesMemData.Active() && !TablesMemData.IsEmpty() && TablesMemData.FieldByName(QStringLiteral("DisplayOrder")).IsNull()) {
    // The scan reads the rows in place: the cursor does not move.
    const int orderField = TablesMemData.FieldByName(QStringLiteral("DisplayOrder")).Index();
    int largest = 0;
    for (int row = 0; row < TablesMemData.RecordCount(); ++row)
      if (!TablesMemData.IsNullAt(row, orderField)) largest = std::max(largest, int(TablesMemData.Int64At(row, orderField)));
    TFlagGuard keepOpen(FKeepOpen);
    TablesMemData.Edit();
    TablesMemData.FieldByName(QStringLiteral("DisplayOrder")).SetValue(largest + 1);
    TablesMemData.Post();
  }
}

void TDM::TablesAfterScroll() {
  // Every scroll outside busy or loading clears FBothOpen. The loaded sides are closed as well
  // unless FKeepOpen is set.
  if (FBusy || FLoading) return;
  FBothOpen = false;
  if (FKeepOpen) return;
  CloseBoth();
}

void TDM::TablesCalcFields(TMemData& table) {
  // Guards against re-entry, because setting the calculated field inside the handler could trigger
  // it again.
  if (FInCalc) return;
  TFlagGuard guard(FInCalc);
  bool value = false;
  const int n = int(table.Fields(0).AsLargeInt()) - 1;
  if (FProject && n >= 0 && n < FProject->Count())
    if (auto* item = dynamic_cast<TMergeSetupItem*>(FProject->GetItem(n)))
      for (int i = 0; i < item->ObjectCount() && !value; ++i) value = item->GetObject(i)->ObjectType() == RVObjectType::Lookup;
  TField& field = table.FieldByName(QStringLiteral("HasLookups"));
  // The value is written only when it is null or differs from the computed one.
  if (field.IsNull() || field.AsBoolean() != value) field.SetValue(value);
}

void TDM::DBSetupAfterPost() {
  for (TSide side : {sdSource, sdTarget}) {
    const QString alias = AliasOf(side);
    // Only a changed alias acts. While loading, the known alias is updated but the view and the
    // project are left alone.
    if (alias == FKnownAlias[side]) continue;
    FKnownAlias[side] = alias;
    if (FLoading) continue;
    FView->SetConnectedCheckBox(side, false);
    if (FProject) {
      if (side == sdSource) FProject->SetSourceDBAlias(alias);
      else FProject->SetDestDBAlias(alias);
    }
  }
}

void TDM::OpenItemTables(bool useDefaults) {
  if (!TablesMemData.Active()) {
    TablesMemData.Open();
    TablesMemData.Refresh();
  }
  // An empty item table is filled from the defaults file when asked and present. Otherwise it gets
  // one row, left in insert state, with starter SQL.
  if (TablesMemData.IsEmpty()) {
    if (useDefaults && QFile::exists(DefaultTablesFileName())) {
      TablesMemData.LoadFromTextFile(DefaultTablesFileName());
      TablesMemData.First();
      if (!TablesMemData.IsEmpty()) TablesMemData.Edit();
    } else {
      TablesMemData.Insert();
      TablesMemData.FieldByName(QStringLiteral("SourceQuerySQL")).SetValue(QStringLiteral("SELECT * FROM "));
      TablesMemData.FieldByName(QStringLiteral("DestQuerySQL")).SetValue(QStringLiteral("SELECT * FROM "));
    }
  }
  if (!DBSetupMemData.Active()) DBSetupMemData.Open();
  if (DBSetupMemData.IsEmpty()) {
    if (useDefaults && QFile::exists(DefaultDBSetupFileName())) {
      DBSetupMemData.LoadFromTextFile(DefaultDBSetupFileName());
      DBSetupMemData.First();
      if (!DBSetupMemData.IsEmpty()) DBSetupMemData.Edit();
    } else {
      DBSetupMemData.Insert();
    }
  }
  FKnownAlias[sdSource] = AliasOf(sdSource);
  FKnownAlias[sdTarget] = AliasOf(sdTarget);
}

void TDM::SaveItemTableDefaults() {
  // Both tables must be open. An empty table writes no file, so any earlier defaults file stays as
  // it was.
  if (!TablesMemData.Active() || !DBSetupMemData.Active()) return;
  TablesMemData.Post();
  DBSetupMemData.Post();
  QDir().mkpath(QFileInfo(DefaultTablesFileName()).absolutePath());
  if (!TablesMemData.IsEmpty()) TablesMemData.SaveToTextFile(DefaultTablesFileName());
  if (!DBSetupMemData.IsEmpty()) DBSetupMemData.SaveToTextFile(DefaultDBSetupFileName());
}

bool TDM::NameInTable(const QString& name) {
  if (!TablesMemData.Active()) return false;
  // Scans rows in place, so the cursor does not move. The comparison is exact and case-sensitive.
  const int field = TablesMemData.FieldByName(QStringLiteral("Name")).Index();
  for (int row = 0; row < TablesMemData.RecordCount(); ++row)
    if (!TablesMemData.IsNullAt(row, field) && TablesMemData.TextAt(row, field) == name) return true;
  return false;
}

// ---- Connections

QString TDM::AliasOf(TSide side) const {
  if (!DBSetupMemData.Active() || DBSetupMemData.IsEmpty()) return QString();
  // The aliases are read by position: field 1 is SourceDBAlias and field 2 is DestDBAlias, after
  // RecId, in the order CreateItemTables added them.
  return DBSetupMemData.Fields(side == sdSource ? 1 : 2).AsString();
}

bool TDM::IsDemo(TSide side) const { return AliasOf(side) == (side == sdSource ? SourceDemoAlias() : TargetDemoAlias()); }

// Both display names depend on whether the target is the demo alias, not the source.
QString TDM::SourceAliasDisplayName() const {
  return TargetIsDemo() ? QStringLiteral("Demo Data Base Source") : AliasOf(sdSource);
}

QString TDM::TargetAliasDisplayName() const {
  return TargetIsDemo() ? QStringLiteral("Demo Data Base Target") : AliasOf(sdTarget);
}

bool TDM::IsConnected(TSide side) const { return FConnection[side].Connected(); }

void TDM::Connect(TSide side, bool quiet, bool askBeforeScanning, bool suppressError) {
  if (!DBSetupMemData.Active()) OpenItemTables(false);
  if (DBSetupMemData.State() != dsBrowse) DBSetupMemData.Post();
  if (!DBSetupMemData.IsEmpty()) DBSetupMemData.Edit();
  // The alias row is posted and put back into edit even when the side is already connected.
  if (IsConnected(side)) return;
  try {
    FConnection[side].Reset();
    const QString alias = AliasOf(side);
    // Comparing only reads the source: it is opened so that nothing can change it.
    const TDbAccess access = side == sdSource ? daReadOnly : daReadWrite;
    if (IsDemo(side)) {
      FConnection[side].Reset(
          Engine().OpenDatabase(side == sdSource ? QStringLiteral("SampleA") : QStringLiteral("SampleB"), access));
    } else {
      // A relative SQLite path in a project is found beside the project file, so that a project
      // and its databases can move together.
      const QString base =
          FProject && !FProject->FileName().isEmpty() ? QFileInfo(FProject->FileName()).absolutePath() : QString();
      FConnection[side].Reset(CreateConnectionForAlias(alias, access, base));
    }
    TDbConnection& db = *FConnection[side].Get();
    // The lock wait is read here, so changing LockWaitSeconds affects only later connections.
    db.SetLockWait(LockWaitSeconds, side == sdSource ? QStringLiteral("source") : QStringLiteral("target"));
    db.Connect();
    if (side == sdTarget) QB_ASSERT(db.Connected());
    if (!quiet && FProject && OnPopulateProject) {
      // Population runs whenever asking is off. When asking is on, it runs only if the item table
      // has rows and the project is empty or holds just the one item named "First New Merge Item
      // Setup".
      const bool run = !askBeforeScanning ||
                       (TablesMemData.Active() && !TablesMemData.IsEmpty() &&
                        (FProject->Count() == 0 || (FProject->Count() == 1 && FProject->GetItem(0)->Name() ==
                                                                                  QStringLiteral("First New Merge Item Setup"))));
      if (run)
        OnPopulateProject(side, askBeforeScanning,
                          side == sdSource ? QStringLiteral("Connecting Source") : QStringLiteral("Connecting Target"));
    }
  } catch (const EAbort&) {
    // On EAbort the checkbox is cleared and the exception passes on without a message.
    FView->SetConnectedCheckBox(side, false);
    throw;
  } catch (const std::exception& e) {
    FView->SetConnectedCheckBox(side, false);
    // Other errors clear the checkbox and show a message unless suppressError is set, with the
    // library's own Message() preferred over what(). Abort() is then called.
    if (!suppressError) {
      const auto* own = dynamic_cast<const Exception*>(&e);
      TPrjMsgViewer::Instance().ShowError(own ? own->Message() : QString::fromLocal8Bit(e.what()));
    }
    Abort();
  }
  FView->SetConnectedCheckBox(side, true);
}

void TDM::Disconnect(TSide side) {
  // The prefetch may hold the target connection, so it is dropped before anything is disconnected.
  DiscardPrefetch();
  FView->SetConnectedCheckBox(side, false);
  if (TDbConnection* db = FConnection[side].Get()) db->Disconnect();
  FView->ConnectionGone(side);
}

void TDM::PrefetchTargetQuery() {
  DiscardPrefetch();
  // A prefetch starts only when both sides are connected, neither is a demo database, the target
  // is SQLite and the trimmed SQL begins with SELECT in any case. For example, "  select * from t"
  // qualifies and "WITH ..." does not.
  if (!IsConnected(sdSource) || !IsConnected(sdTarget) || IsDemo(sdSource) || IsDemo(sdTarget)) return;
  if (!dynamic_cast<TSqliteConnection*>(FConnection[sdTarget].Get())) return;
  const QString sql = SideSql(sdTarget);
  if (!sql.trimmed().startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive)) return;
  // The source loads meanwhile: two reads at once.
  FConnection[sdTarget].StartRead(sql);
}

void TDM::DiscardPrefetch() { FConnection[sdTarget].DiscardRead(); }

void TDM::SupplyRows(TSide side, const QString& sql, std::unique_ptr<TMemData> rows) {
  FSupplied[side].Sql = sql;
  FSupplied[side].Rows = std::move(rows);
}

std::unique_ptr<TMemData> TDM::OpenQuery(TSide side, const QString& sql) {
  // Supplied rows are used once, and only for identical SQL text. They are moved out, so the same
  // SQL runs normally the next time.
  if (FSupplied[side].Rows && FSupplied[side].Sql == sql) return std::move(FSupplied[side].Rows);
  // A prefetched read is used when TakeRead returns rows for this SQL. Otherwise the query runs on
  // the connection.
  if (side == sdTarget && FConnection[side].HasRead())
    if (std::unique_ptr<TMemData> prefetched = FConnection[side].TakeRead(sql)) return prefetched;
  TDbConnection* db = FConnection[side].Get();
  // With no connection, the query raises EOpenQueryError naming the side.
  if (!db) throw EOpenQueryError(QStringLiteral("The %1 database is not connected").arg(side == sdSource ? "source" : "target"));
  return db->OpenQuery(sql);
}

void TDM::ExecuteStatement(const QString& sql) {
  TDbConnection* db = FConnection[sdTarget].Get();
  if (!db) throw EDatabaseError(QStringLiteral("The target database is not connected"));
  db->ExecSQL(sql);
}

void TDM::StartTransaction() {
  // With no target connection, each transaction call does nothing.
  if (TDbConnection* db = FConnection[sdTarget].Get()) db->BeginTrans();
}

void TDM::CommitTransaction() {
  if (TDbConnection* db = FConnection[sdTarget].Get()) db->CommitTrans();
}

void TDM::RollbackTransaction() {
  if (TDbConnection* db = FConnection[sdTarget].Get()) db->RollbackTrans();
}

bool TDM::TargetTableExists(const QString& table) {
  try {
    // The probe matches no rows. Any exception, including one unrelated to the table, makes this
    // return false.
    OpenTargetQuery(QStringLiteral("SELECT 1 FROM %1 WHERE 0 = 1").arg(table));
    return true;
  } catch (const std::exception&) {
    return false;
  }
}
