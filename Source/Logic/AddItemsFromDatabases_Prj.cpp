/*
 * Turns the tables found in the source and target databases into merge setup items of the open
 * project, and holds the commands that create items. A scan fills empty table names from the
 * items' queries and builds a case-folded index from table name to item for each side. It then
 * reads each connected side's catalogue, and for each table it pairs the table with an item of the
 * other side, completes a known item's key, or adds an item. The item table is reloaded once for
 * each pass that changed anything. TItemAuthoring binds the action handlers and the connect hook,
 * and wraps the scan with an edit commit, an undo point, busy mode and selection. GScanning marks
 * a running scan for the whole program.
 */
#include "Source/Logic/AddItemsFromDatabases_Prj.h"

#include "Library/quenbyDialogs.h"
#include "Library/quenbyEssentials.h"
#include "Library/quenbyExceptions.h"
#include "Source/Data/SqliteConnection_RV.h"
#include "Source/Entities/MergeItemBase_RV.h"
#include "Source/Entities/PrjData_RV.h"
#include "Source/Entities/UndoHandler_Prj.h"
#include "Source/Logic/CreateDemoDatabases_Prj.h"
#include "Source/System/ExtraObjects/Actions_RV.h"
#include "Source/System/ExtraObjects/DMLoading_Prj.h"
#include "Source/System/ExtraObjects/DM_Prj.h"
#include "Source/System/ExtraObjects/MsgDlg_Prj.h"
#include "Source/System/ExtraObjects/SQLGen_Prj.h"
#include "Source/System/ExtraObjects/Utils_RV.h"

#include <algorithm>
#include <vector>

namespace {

// Shared by every scanner object, which is why Scanning is static and a nested Scan asserts.
bool GScanning = false;

// The key under which a table is found: its name without regard to case. Items hold table names
// as SQL text (quoted where needed), catalogues give bare names; both come to the bare name.
QString TableKey(const QString& table) { return table.toCaseFolded(); }
// Two names that differ only in case share a key: "Orders" and "orders" both become "orders".
QString ItemTableKey(const QString& sqlText) { return TableKey(UnquoteIdentifier(sqlText)); }

// The table is pasted in as given, so callers pass SQL text; AddOrComplete passes a name quoted by
// QuoteIdentifier.
QString SelectAllFrom(const QString& table) { return QStringLiteral("SELECT * FROM %1").arg(table); }

// A text inside a single-quoted SQL literal.
QString InLiteral(const QString& text) { return QString(text).replace(QLatin1Char('\''), QLatin1String("''")); }

QString TableNameOf(const TMergeItemBase& item, TSide side) {
  return side == sdSource ? item.SourceTableName() : item.DestTableName();
}

QString KeyNameOf(const TMergeItemBase& item, TSide side) {
  return side == sdSource ? item.SourcePrimaryKeyFieldName() : item.DestPrimaryKeyFieldName();
}

// A side's table name, query and key are always replaced together; any side other than sdSource
// writes the destination fields.
void SetSide(TMergeItemBase& item, TSide side, const QString& table, const QString& query, const QString& key) {
  if (side == sdSource) {
    item.SetSourceTableName(table);
    item.SetSourceQuerySQL(query);
    item.SetSourcePrimaryKeyFieldName(key);
  } else {
    item.SetDestTableName(table);
    item.SetDestQuerySQL(query);
    item.SetDestPrimaryKeyFieldName(key);
  }
}

}  // namespace

// ---------------------------------------------------------------- TAddItemsFromDatabases

TAddItemsFromDatabases::TAddItemsFromDatabases(TDM& dm) : FDM(dm) {
  // Until a side's catalogue is read, names are quoted the standard way.
  FQuote[sdSource] = FQuote[sdTarget] = QStringLiteral("\"");
}

bool TAddItemsFromDatabases::Scanning() { return GScanning; }

bool TAddItemsFromDatabases::Scan(bool noConnect, bool quiet) {
  QB_ASSERT(!GScanning);
  // Held for the rest of Scan, including the early false return and a target failure that
  // propagates out.
  TFlagGuard scanning(GScanning);
  // Per-scan state is reset, so FirstItemTouched reports only this scan.
  FFirstTouched = nullptr;
  FChanged = false;
  FNoConnect = noConnect;
  if (!FDM.Project()) return false;

  // Names come from the queries before indexing, so an item whose table name is only in its query
  // is still found by name.
  FillInMissingTableNames();
  BuildIndexes();

  if (!FNoConnect) {
    try {
      FDM.ConnectSource(quiet, false, false);
    } catch (const EAbort&) {
      // The connecting has shown its message: the source side is skipped.
    }
  }
  // The connection state is checked whether or not this call connected, so with noConnect a side
  // that is already connected is still scanned.
  if (FDM.SourceConnected()) ScanSide(sdSource);

  // Nothing is caught here: changes already made on the source side, and their reload, stay when
  // the target fails.
  if (!FNoConnect) FDM.ConnectTarget(quiet, false, false);  // a failure ends the scan
  if (FDM.TargetConnected()) ScanSide(sdTarget);
  return true;
}

// An item's name is set only while it is blank, so when both of its sides are filled here the
// source table name becomes the name.
void TAddItemsFromDatabases::FillInMissingTableNames() {
  TPrjData& project = *FDM.Project();
  bool changed = false;
  for (int i = 0; i < project.Count(); ++i) {
    TMergeItemBase& item = *project.GetItem(i);
    if (item.SourceTableName().isEmpty()) {
      const QString table = item.SourceTableFromQuery();
      if (!table.isEmpty()) {
        item.SetSourceTableName(table);
        if (TqbEssentials::IsBlank(item.Name())) item.SetName(table);
        Touch(&item);
        changed = true;
      }
    }
    if (item.DestTableName().isEmpty()) {
      const QString table = item.DestTableFromQuery();
      if (!table.isEmpty()) {
        item.SetDestTableName(table);
        if (TqbEssentials::IsBlank(item.Name())) item.SetName(table);
        Touch(&item);
        changed = true;
      }
    }
  }
  // One reload for the whole pass: the table ends as a reload after every item would leave it.
  if (changed) ReloadItemTable();
}

// When source items hold "Orders" and "orders", only the earlier item in the project is found
// under "orders".
void TAddItemsFromDatabases::BuildIndexes() {
  TPrjData& project = *FDM.Project();
  for (TSide side : {sdSource, sdTarget}) {
    FByTable[side].clear();
    // Project order, first item kept: later items with the same name are not found.
    for (int i = 0; i < project.Count(); ++i) {
      TMergeItemBase* item = project.GetItem(i);
      const QString table = TableNameOf(*item, side);
      if (!table.isEmpty() && !FByTable[side].contains(ItemTableKey(table))) FByTable[side].insert(ItemTableKey(table), item);
    }
  }
  // Lets AddTable, which can run outside a scan, build the indexes on first use.
  FIndexed = true;
}

void TAddItemsFromDatabases::Unindex(TSide side, TMergeItemBase* item, const QString& table) {
  const QString key = ItemTableKey(table);
  const auto found = FByTable[side].find(key);
  // Nothing changes when another item owns the key, so removing one item never hides a different
  // item.
  if (found == FByTable[side].end() || found.value() != item) return;
  FByTable[side].erase(found);
  // Another item of that name, the first in project order, is the one found from now on.
  const TPrjData& project = *FDM.Project();
  for (int i = 0; i < project.Count(); ++i) {
    TMergeItemBase* other = project.GetItem(i);
    if (other != item && ItemTableKey(TableNameOf(*other, side)) == key) {
      FByTable[side].insert(key, other);
      return;
    }
  }
}

// FChanged is reset per side, so each side reloads the item table only for its own changes.
void TAddItemsFromDatabases::ScanSide(TSide side) {
  FChanged = false;
  TDbConnection& db = *FDM.Connection(side);
  // The quoting and case rules are read before the catalogue, so every name of this side is quoted
  // for this database.
  FQuote[side] = db.IdentifierQuote();
  FCase[side] = db.IdentifierCase();
  const TTableInfoRecordArray tables = TableList(db);
  for (const TTableInfoRecord& table : tables)
    if (AddOrComplete(side, table.TableName, table.PrimaryKey)) FChanged = true;
  // Every change above was made in the project; the item table follows once per side.
  if (FChanged) ReloadItemTable();
}

void TAddItemsFromDatabases::Touch(TMergeItemBase* item) {
  // Only the first item keeps FFirstTouched; the item is selected after an explicit populate.
  if (!FFirstTouched) FFirstTouched = item;
  FChanged = true;
}

void TAddItemsFromDatabases::ReloadItemTable() {
  // AddingItems is raised for the reload, the same flag that makes AddNewMergeSetupItem return at
  // once.
  TFlagGuard adding(FDM.AddingItems);
  FDM.LoadProjectIntoTables(FDM.Project());
}

void TAddItemsFromDatabases::AddTable(TSide side, const QString& table, const QString& key) {
  if (AddOrComplete(side, table, key)) ReloadItemTable();
}

// There are three cases, tried in this order: pairing with the other side, completing a known
// item, or adding an item. Example: the source scan adds an item for "Orders"; the target scan
// then meets "orders", finds it in the source index and fills the same item's target side instead
// of adding a second item.
bool TAddItemsFromDatabases::AddOrComplete(TSide side, const QString& table, const QString& key) {
  TPrjData& project = *FDM.Project();
  if (!FIndexed) BuildIndexes();
  const TSide other = side == sdSource ? sdTarget : sdSource;
  const QString tableKey = TableKey(table);
  // A catalogue name is a name, not SQL text: the item's table name and query get it as SQL text,
  // quoted where the database would not read it back unquoted (blanks, quotes, a reserved word,
  // letters its folding changes), so both reach that very table and nothing in the name is read
  // as SQL. Ordinary names stay bare.
  const QString sqlName = QuoteIdentifier(table, FQuote[side], FCase[side]);
  const QString query = SelectAllFrom(sqlName);
  // The entry is replaced only by an item earlier in the project; for an added item this runs
  // after Add, so Index is valid.
  auto remember = [&](TMergeItemBase* item) {
    // The first item in project order stays the one found.
    auto found = FByTable[side].find(tableKey);
    if (found == FByTable[side].end()) FByTable[side].insert(tableKey, item);
    else if (item->Index() < found.value()->Index()) found.value() = item;
  };

  // The table pairs with an item of the other side.
  if (TMergeItemBase* paired = FByTable[other].value(tableKey)) {
    const QString previous = TableNameOf(*paired, side);
    SetSide(*paired, side, sqlName, query, key);
    // The old name is dropped from this side's index only when it differs under case folding;
    // "ORDERS" replaced by "orders" keeps its entry.
    if (!previous.isEmpty() && ItemTableKey(previous) != tableKey) Unindex(side, paired, previous);
    paired->FillKeySpec();
    Touch(paired);
    remember(paired);
    return true;
  }
  // Known on this side already: only an empty key is filled.
  if (TMergeItemBase* known = FByTable[side].value(tableKey)) {
    // The call returns false when the key is already set or the catalogue has none, so a rescan of
    // an unchanged database triggers no reload.
    if (KeyNameOf(*known, side).isEmpty() && !key.isEmpty()) {
      if (side == sdSource) known->SetSourcePrimaryKeyFieldName(key);
      else known->SetDestPrimaryKeyFieldName(key);
      known->FillKeySpec();
      return true;
    }
    return false;
  }
  // A new item, or the blank only item of the project.
  const bool reuse = project.Count() == 1 && project.GetItem(0)->IsEmpty();
  std::unique_ptr<TMergeItemBase> created;
  TMergeItemBase* item = nullptr;
  if (reuse) {
    item = project.GetItem(0);
    item->SetName(QString());
  } else {
    // The new item stays owned here until Add below hands it to the project.
    created = TMergeItemBase::CreateItem(NodeKind::PossibleMergeItem, &project.Values(), &project);
    item = created.get();
  }
  Touch(item);
  if (TqbEssentials::IsBlank(item->Name())) item->SetName(table);
  SetSide(*item, side, sqlName, query, key);
  item->FillKeySpec();
  if (created) project.Add(std::move(created));
  remember(item);
  return true;
}

TTableInfoRecordArray TAddItemsFromDatabases::TableList(TDbConnection& db) {
  // SQLite connections read their own catalogue; every other connection goes through schema
  // rowsets.
  if (dynamic_cast<TSqliteConnection*>(&db)) return TablesFromEngine(db);
  return TablesFromSchemaRowsets(db);
}

TTableInfoRecordArray TAddItemsFromDatabases::TablesFromSchemaRowsets(TDbConnection& db) {
  TTableInfoRecordArray result;
  {
    // The table rowset is released before the key rowsets are opened.
    std::unique_ptr<TMemData> tables = db.OpenSchema(skTables);
    const int nameField = tables->FieldByName(QStringLiteral("TABLE_NAME")).Index();
    const int typeField = tables->FieldByName(QStringLiteral("TABLE_TYPE")).Index();
    for (int row = 0; row < tables->RecordCount(); ++row) {
      // Rows with a null type or name are skipped; only type "TABLE" is kept, and "sysdiagrams" is
      // excluded only in that exact case.
      if (tables->IsNullAt(row, typeField) || tables->IsNullAt(row, nameField)) continue;
      const QString name = tables->TextAt(row, nameField).toString();
      if (tables->TextAt(row, typeField) == QLatin1String("TABLE") && name != QLatin1String("sysdiagrams"))
        result.append({name, QString()});
    }
  }
  for (TTableInfoRecord& table : result) {
    std::unique_ptr<TMemData> keys = db.OpenSchema(skPrimaryKeys, table.TableName);
    const int columnField = keys->FieldByName(QStringLiteral("COLUMN_NAME")).Index();
    const int ordinalField = keys->FieldByName(QStringLiteral("ORDINAL")).Index();
    // Every column of a composite key, in key order: a key of its last column alone would
    // match rows that differ in the other key columns.
    std::vector<std::pair<qint64, QString>> columns;
    // A missing ordinal falls back to the row number, and stable_sort keeps ties in read order.
    // Example: ORDINAL 2 "LineNo" and ORDINAL 1 "OrderId" give "OrderId;LineNo".
    for (int row = 0; row < keys->RecordCount(); ++row)
      columns.emplace_back(keys->IsNullAt(row, ordinalField) ? row + 1 : keys->Int64At(row, ordinalField),
                           keys->TextAt(row, columnField).toString());
    // A table without key rows ends with an empty PrimaryKey.
    std::stable_sort(columns.begin(), columns.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList names;
    for (const auto& column : columns) names << column.second;
    table.PrimaryKey = names.join(QLatin1Char(';'));
  }
  return result;
}

TTableInfoRecordArray TAddItemsFromDatabases::TablesFromEngine(TDbConnection& db) {
  TTableInfoRecordArray result;
  {
    // The catalogue in its own order (creation order of the tables).
    std::unique_ptr<TMemData> tables = db.OpenQuery(
        QStringLiteral("SELECT name AS Name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"));
    // The escaped underscore in the query's LIKE pattern excludes only names that begin with the
    // literal "sqlite_"; an unescaped "_" would match any character.
    for (int row = 0; row < tables->RecordCount(); ++row) {
      const QString name = tables->TextAt(row, 1).toString();
      if (name != QLatin1String("sysdiagrams")) result.append({name, QString()});
    }
  }
  // Quotes in the name are doubled for the literal; rows with pk > 0 in pk order give a composite
  // key's columns in key order.
  for (TTableInfoRecord& table : result) {
    std::unique_ptr<TMemData> keys =
        db.OpenQuery(QStringLiteral("SELECT name AS ColumnName FROM pragma_table_info('%1') WHERE pk > 0 ORDER BY pk")
                         .arg(InLiteral(table.TableName)));
    QStringList names;
    for (int row = 0; row < keys->RecordCount(); ++row) names << keys->TextAt(row, 1).toString();
    table.PrimaryKey = names.join(QLatin1Char(';'));
  }
  return result;
}

// ---------------------------------------------------------------- TItemAuthoring

TItemAuthoring::TItemAuthoring(TActionsDM& actions, TItemAuthoringHost host) : FActions(actions), FHost(std::move(host)) {
  // The constructor and destructor pair up: the handlers and the connect hook are installed here
  // and removed in the destructor.
  RegisterActions();
  SetScanOnConnect(true);
}

void TItemAuthoring::SetScanOnConnect(bool on) {
  if (on)
    DM().OnPopulateProject = [this](TSide side, bool askFirst, const QString& undoLabel) {
      OnPopulate(side, askFirst, undoLabel);
    };
  else DM().OnPopulateProject = nullptr;
}

TItemAuthoring::~TItemAuthoring() {
  // The hook is cleared first, so a connect in progress can no longer call into this object.
  DM().OnPopulateProject = nullptr;
  UnregisterActions();
}

TDM& TItemAuthoring::DM() const { return FActions.DM(); }

QString TItemAuthoring::ScanQuestion() {
  return QStringLiteral(
             "The operation currently in progress will open one of the databases. \r\n\r\nDo you want to scan for new "
             "tables and changes? (Recommended, but it can take some time)\r\nIf you want to scan later, use the option "
             "\"%1\", from the \"%2\" menu.\r\n\r\nContinue?")
      .arg(TUndoHandler::CleanCaption(PopulateCaption()), TUndoHandler::CleanCaption(ProjectMenuCaption()));
}

void TItemAuthoring::RegisterActions() {
  // The menu command connects the sides itself and asks nothing; it is not quiet about failures.
  FActions.Action(QStringLiteral("PopulateAction")).SetHandler([this] {
    PopulateProject(false, TUndoHandler::CleanCaption(PopulateCaption()), false);
  });
  FActions.Action(QStringLiteral("AddTableSetupAction")).SetHandler([this] { AddNewMergeSetupItem(); });
  FActions.Action(QStringLiteral("QuickFillTableSetupAction")).SetHandler([this] { SmartFillInMergeSetupItem(); });
  FActions.Action(QStringLiteral("InitializeDemoDatabasesAction")).SetHandler([this] { InitializeDemoDatabases(); });
}

void TItemAuthoring::UnregisterActions() {
  // The names must match RegisterActions, or a handler capturing this would outlive the object.
  for (const char* name : {"PopulateAction", "AddTableSetupAction", "QuickFillTableSetupAction", "InitializeDemoDatabasesAction"})
    FActions.Action(QString::fromLatin1(name)).SetHandler(nullptr);
}

void TItemAuthoring::OnPopulate(TSide, bool askFirst, const QString& undoLabel) {
  // The side is being connected: the scan uses the connections as they are.
  PopulateProject(askFirst, undoLabel, true);
}

void TItemAuthoring::SelectItem(int index) {
  if (FHost.SelectItem) {
    FHost.SelectItem(index);
    return;
  }
  TMemData& table = DM().TablesMemData;
  // The RecId of a row is its index plus one: index 0 goes to RecId 1. Nothing moves while the
  // table is closed.
  if (table.Active()) table.Locate(QStringLiteral("RecId"), index + 1);
}

void TItemAuthoring::Refresh() {
  if (FHost.RefreshProject) FHost.RefreshProject();
  else DM().View().RefreshItemList();
}

void TItemAuthoring::UpdateActions() { FActions.UpdateActions(); }

void TItemAuthoring::RecordUndo(const QString& caption) {
  TPrjData* project = DM().Project();
  if (!project) return;
  TMergeItemBase* current = DM().CurrentMergeItem();
  // Without a current item the undo step selects index 0.
  TUndoHandler::Instance().RecordProjectChange(caption, *project, current ? project->GetItemIndex(current) : 0);
}

bool TItemAuthoring::PopulateProject(bool askFirst, const QString& undoLabel, bool noConnect) {
  TDM& dm = DM();
  if (askFirst) {
    TPrjData* project = dm.Project();
    // A fresh project holding only "First New Merge Item Setup" qualifies; a project with two
    // items, or with one renamed item, is not offered the scan.
    const bool offer = project && dm.TablesMemData.Active() && !dm.TablesMemData.IsEmpty() &&
                       (project->Count() == 0 || (project->Count() == 1 && project->GetItem(0)->Name() == FirstItemName()));
    if (!offer || !TPrjMsgViewer::Instance().AskYesNo(ScanQuestion())) return false;
  }
  dm.CommitPendingEdits(false);
  TAddItemsFromDatabases scan(dm);
  {
    TBusyMode busy;
    // The undo point is recorded before the scan, so Undo brings back the project as it was before
    // the scan. If the target failure propagates out of Scan, the refresh and selection below are
    // skipped but the undo point stays.
    RecordUndo(undoLabel);
    scan.Scan(noConnect, !askFirst);
  }
  Refresh();
  // Selection happens only for the explicit command, not for the scan offered on connecting.
  if (!askFirst && scan.FirstItemTouched() && dm.Project()) SelectItem(dm.Project()->GetItemIndex(scan.FirstItemTouched()));
  UpdateActions();
  return true;
}

void TItemAuthoring::AddNewMergeSetupItem() {
  TDM& dm = DM();
  // Re-entry guard: nothing happens while items are being added.
  if (dm.AddingItems) return;
  dm.CommitPendingEdits(false);
  TPrjMsgViewer& msg = TPrjMsgViewer::Instance();
  if (dm.Project()) {
    // Undo is recorded only when a project was already open; the path that creates a project
    // records none.
    RecordUndo(AddItemCaption());
  } else {
    if (!msg.AskYesNo(QStringLiteral("To add a new merge setup item you need an open project. Add one now and continue? "))) {
      msg.ShowInfo(QStringLiteral("Operation Aborted"));
      return;
    }
    if (!FHost.NewProject || !FHost.NewProject() || !dm.Project()) return;
  }
  TPrjData& project = *dm.Project();
  TFlagGuard adding(dm.AddingItems);

  const QString subject = QStringLiteral("Merge Setup Item");
  QString name;
  // The dialog repeats, prefilled with the last entry, until a name no item uses is given; cancel
  // leaves with nothing added.
  for (;;) {
    TInputRequest request;
    request.Caption = QStringLiteral("Save %1 as").arg(subject);
    request.Prompt = QStringLiteral("New %1 Name").arg(subject);
    request.Value = name;
    if (!Dialogs().InputQuery(request, name)) return;
    if (!project.FindByName(name, true)) break;
  }

  std::unique_ptr<TMergeItemBase> item = TMergeItemBase::CreateItem(NodeKind::MergeSetupItem, &project.Values(), &project);
  bool copied = false;
  TMemData& table = dm.TablesMemData;
  if (table.Active() && !table.IsEmpty() &&
      msg.AskYesNo(QStringLiteral("Fill in fields automatically with values from previously selected item?"))) {
    // Kind stays that of the new item: it is made by the user, whatever the selected one was.
    TRVUtils::RecordToProps(item->Values(), table, false, {QStringLiteral("KindLookup"), QStringLiteral("Kind")});
    copied = true;
  }
  if (!copied) {
    item->SetSourceQuerySQL(QStringLiteral("SELECT * FROM "));
    item->SetDestQuerySQL(QStringLiteral("SELECT * FROM "));
  }
  item->SetName(name);
  project.Add(std::move(item));
  // The item table is reloaded before selecting, so the new last row exists when it is located.
  dm.LoadProjectIntoTables(&project);
  SelectItem(project.Count() - 1);
  Refresh();
  UpdateActions();
}

// The current row of the item table is edited directly rather than an item object. Example:
// "Orders" gives the queries "SELECT * FROM Orders" and the key "OrdersId" on both sides.
void TItemAuthoring::SmartFillInMergeSetupItem() {
  TDM& dm = DM();
  QB_ASSERT(!dm.AddingItems);
  TInputRequest request;
  request.Caption = QStringLiteral("Auto Fill Out Fields Initially");
  request.Prompt = QStringLiteral("Table Name");
  QString table;
  if (!Dialogs().InputQuery(request, table)) return;
  TFlagGuard adding(dm.AddingItems);
  TMemData& t = dm.TablesMemData;
  if (!t.Active()) dm.OpenItemTables(false);
  // Outside browse state the row is already being edited, and the values go into that pending
  // edit.
  if (t.State() == dsBrowse) {
    if (t.IsEmpty()) t.Append();
    else t.Edit();
  }
  const QString key = QStringLiteral("%1Id").arg(table);
  t.FieldByName(QStringLiteral("SourceQuerySQL")).SetValue(SelectAllFrom(table));
  t.FieldByName(QStringLiteral("DestQuerySQL")).SetValue(SelectAllFrom(table));
  t.FieldByName(QStringLiteral("PrimaryKeySpec")).SetValue(key);
  t.FieldByName(QStringLiteral("DestTableName")).SetValue(table);
  t.FieldByName(QStringLiteral("Name")).SetValue(table);
  t.FieldByName(QStringLiteral("SourceTableName")).SetValue(table);
  t.FieldByName(QStringLiteral("SourcePrimaryKeyFieldName")).SetValue(key);
  t.FieldByName(QStringLiteral("DestPrimaryKeyFieldName")).SetValue(key);
  t.Post();
}

bool TItemAuthoring::CreateNewProjectWithFirstItem() {
  TDM& dm = DM();
  if (dm.DBSetupMemData.Active() && dm.DBSetupMemData.State() != dsBrowse) dm.DBSetupMemData.Post();
  // The aliases are read before NewProject runs and are stored on the new project afterwards.
  const QString sourceAlias = dm.AliasOf(sdSource);
  const QString targetAlias = dm.AliasOf(sdTarget);
  if (!FHost.NewProject || !FHost.NewProject() || !dm.Project()) return false;
  TPrjData& project = *dm.Project();
  std::unique_ptr<TMergeItemBase> item = TMergeItemBase::CreateItem(NodeKind::PossibleMergeItem, &project.Values(), &project);
  item->SetName(FirstItemName());
  project.Add(std::move(item));
  project.SetSourceDBAlias(sourceAlias);
  project.SetDestDBAlias(targetAlias);
  {
    TFlagGuard adding(dm.AddingItems);
    dm.LoadProjectIntoTables(&project);
  }
  SelectItem(0);
  Refresh();
  return true;
}

void TItemAuthoring::InitializeDemoDatabases() {
  TDM& dm = DM();
  TPrjMsgViewer& msg = TPrjMsgViewer::Instance();
  if (!FHost.NewProject || !FHost.NewProject() || !dm.Project()) {
    msg.ShowInfo(QStringLiteral("Demo cancelled"));
    return;
  }
  TMainViewSeam& view = dm.View();
  {
    TBusyMode busy;
    view.ShowDemoStep(2, QStringLiteral("Please wait while the demo databases are being created and initialized..."));

    TMemData& aliases = dm.DBSetupMemData;
    if (!aliases.Active()) dm.OpenItemTables(false);
    // The alias row is appended when empty, otherwise edited; an edit already in progress is
    // reused.
    if (aliases.State() == dsBrowse) {
      if (aliases.IsEmpty()) aliases.Append();
      else aliases.Edit();
    }
    aliases.FieldByName(QStringLiteral("SourceDBAlias")).SetValue(TDM::SourceDemoAlias());
    aliases.FieldByName(QStringLiteral("DestDBAlias")).SetValue(TDM::TargetDemoAlias());
    aliases.Post();
    // A changed alias unchecks its side's check box, whose handler drops the old connection;
    // either way the demo is connected afresh on the new engine below.
    dm.DisconnectSource();
    dm.DisconnectTarget();
    view.Repaint();

    // Both sides are disconnected before the engine reset, and they are connected afresh
    // afterwards.
    ResetDemoEngine(dm);

    dm.ConnectSource(false, false, false);
    dm.ConnectTarget(false, false, false);

    TPrjData& project = *dm.Project();
    // The project stores the aliases the comparison module reports after connecting.
    project.SetSourceDBAlias(dm.AliasOf(sdSource));
    project.SetDestDBAlias(dm.AliasOf(sdTarget));
  }
  QString text;
  if (dm.SourceIsDemo() || dm.TargetIsDemo())
    text = QStringLiteral(
        "Thanks! A new project was automatically created for you and the tables of the database was used for "
        "establishing possible merge setup items.\r\nThis is done for every database you open, not just the demo "
        "database.");
  // This part is always added, so without a demo side the text starts with two line breaks.
  text += QStringLiteral("\r\n\r\nClick the \"Merge\" tab now, and click the [%1] button")
              .arg(QStringLiteral("Open Target (Destination)"));
  view.ShowDemoStep(3, text);
  UpdateActions();
}
