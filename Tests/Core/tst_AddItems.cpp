// Merge setup items from database catalogues: both catalogue readers, pairing of source and
// target tables, reuse of a blank item, table names from queries, the question offered on
// connecting, and the commands Add New Merge Setup Item and Smart Fill.
#include "Common/CompareFixture.h"
#include "Common/DbBackends.h"
#include "Library/quenbyScriptedDialogs.h"
#include "Source/Data/SqliteConnection_RV.h"
#include "Source/Entities/UndoHandler_Prj.h"
#include "Source/Logic/AddItemsFromDatabases_Prj.h"
#include "Source/Logic/DemoRun_Prj.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Two SQLite files reached through the embedded engine's "sqlite:" alias or the ODBC driver,
// and a headless session on them with scripted dialogs.
struct TScanFixture {
  explicit TScanFixture(TCompareBackend backend) {
    for (int side = 0; side < 2; ++side) {
      path[side] = dir.filePath(side == 0 ? "source.db" : "target.db");
      Run(side, "PRAGMA user_version = 1");
      alias[side] = backend == cbSqliteEngine ? "sqlite:" + path[side] : QString("DRIVER=SQLite3;Database=%1;").arg(path[side]);
    }
  }
  ~TScanFixture() { session.DM.CloseBoth(); }
  void Run(int side, const QString& sql) {
    TSqliteConnection db(path[side], TSqliteConnection::omCreate);
    db.Connect();
    db.ExecSQL(sql);
  }
  void NewProjectOnAliases() {
    session.NewProject();
    session.SetAliases(alias[0], alias[1]);
  }
  void Populate() { session.Authoring.PopulateProject(false, TItemAuthoring::PopulateCaption(), false); }
  TPrjData& Project() { return *session.Project(); }
  QStringList Items() {
    QStringList out;
    for (int i = 0; i < Project().Count(); ++i) {
      const TMergeItemBase& item = *Project().GetItem(i);
      out << QStringList{item.Name(),
                         item.SourceTableName(),
                         item.SourceQuerySQL(),
                         item.SourcePrimaryKeyFieldName(),
                         item.DestTableName(),
                         item.DestQuerySQL(),
                         item.DestPrimaryKeyFieldName(),
                         item.PrimaryKeySpec(),
                         QString::number(item.GetKind())}
                 .join('|');
    }
    return out;
  }

  QTemporaryDir dir;
  QString path[2], alias[2];
  TqbScopedScriptedDialogs dialogs;
  THeadlessSession session;
};

}  // namespace

class TestAddItems : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void cleanup() { TUndoHandler::Instance().Clear(); }
  void catalogueReaders_data() { AddDbBackendRows(); }
  void catalogueReaders();
  void pairingAcrossCase_data() { AddCompareBackendRows(); }
  void pairingAcrossCase();
  void awkwardCatalogueNames_data() { AddCompareBackendRows(); }
  void awkwardCatalogueNames();
  void blankSingleItemReused_data() { AddCompareBackendRows(); }
  void blankSingleItemReused();
  void pairingFreesPreviousName_data() { AddCompareBackendRows(); }
  void pairingFreesPreviousName();
  void tableNamesFromQueries();
  void sameTableTwiceOnlyFillsKey();
  void connectingOffersScan();
  void addNewMergeSetupItem();
  void addNewItemWithoutProject();
  void smartFillWithOrder();
  void newProjectGetsFirstItem();
  void initSavesScannedProject();
};

void TestAddItems::catalogueReaders() {
  DB_SCRATCH(s);
  TDbConnection& db = s.Db();
  db.ExecSQL("CREATE TABLE ck (b INTEGER NOT NULL, a INTEGER NOT NULL, v VARCHAR(10), PRIMARY KEY (b, a))");
  db.ExecSQL("CREATE TABLE single1 (id INTEGER NOT NULL PRIMARY KEY, v VARCHAR(10))");
  db.ExecSQL("CREATE TABLE nokey (v VARCHAR(10))");
  db.ExecSQL("CREATE TABLE sysdiagrams (id INTEGER NOT NULL PRIMARY KEY)");
  db.ExecSQL("CREATE VIEW vw AS SELECT * FROM single1");
  // The embedded engine's files are read from SQLite's catalogue, ODBC from the schema rowsets.
  QCOMPARE(dynamic_cast<TSqliteConnection*>(&db) != nullptr, s.Backend() == dbSqliteEngine);
  QMap<QString, QString> keys;
  for (const TTableInfoRecord& t : TAddItemsFromDatabases::TableList(db)) {
    QVERIFY2(!keys.contains(t.TableName), qPrintable(t.TableName));
    keys.insert(t.TableName, t.PrimaryKey);
  }
  QVERIFY(!keys.contains("sysdiagrams"));
  QVERIFY(!keys.contains("vw"));
  // A composite key keeps every column, in key order.
  QCOMPARE(keys.value("ck"), QString("b;a"));
  QCOMPARE(keys.value("single1"), QString("id"));
  QVERIFY(keys.contains("nokey"));
  QCOMPARE(keys.value("nokey"), QString());
  // No system tables either, nor the tables of the server's other databases or schemas.
  QCOMPARE(keys.keys(), QStringList({"ck", "nokey", "single1"}));
}

void TestAddItems::pairingAcrossCase() {
  QFETCH(TCompareBackend, backend);
  TScanFixture f(backend);
  f.Run(0,
        "CREATE TABLE Customer (Id INTEGER PRIMARY KEY, Name TEXT); CREATE TABLE sysdiagrams (Id INTEGER);"
        "CREATE VIEW CustomerView AS SELECT * FROM Customer; CREATE TABLE Extra (Code TEXT);"
        "CREATE TABLE \"Order Lines\" (Nr INTEGER PRIMARY KEY)");
  f.Run(1, "CREATE TABLE CUSTOMER (Id INTEGER PRIMARY KEY, Name TEXT); CREATE TABLE Other (Nr INTEGER PRIMARY KEY)");
  f.NewProjectOnAliases();
  f.Populate();
  QCOMPARE(f.Items(), QStringList({"Customer|Customer|SELECT * FROM Customer|Id|CUSTOMER|SELECT * FROM CUSTOMER|Id|Id|7",
                                   "Extra|Extra|SELECT * FROM Extra||||||7",
                                   // a name the database reads back only quoted is stored quoted, as SQL text
                                   "Order Lines|\"Order Lines\"|SELECT * FROM \"Order Lines\"|Nr||||Nr|7",
                                   "Other||||Other|SELECT * FROM Other|Nr|Nr|7"}));
  QCOMPARE(f.session.DM.TablesMemData.RecordCount(), 4);
  QCOMPARE(f.session.DM.CurrentMergeItem(), f.Project().GetItem(0));
  QCOMPARE(TUndoHandler::Instance().UndoCaption(), QString("'Project -> Refresh/Populate Project'"));
  QVERIFY(f.session.DM.SourceConnected() && f.session.DM.TargetConnected());
  // A second scan finds everything known already.
  const QStringList before = f.Items();
  f.Populate();
  QCOMPARE(f.Items(), before);
  QCOMPARE(f.dialogs.Messages().size(), 0);
}

void TestAddItems::pairingFreesPreviousName() {
  QFETCH(TCompareBackend, backend);
  TScanFixture f(backend);
  // In catalogue order the source's Cust comes before its Old.
  f.Run(0, "CREATE TABLE Cust (Id INTEGER PRIMARY KEY); CREATE TABLE Old (Nr INTEGER PRIMARY KEY)");
  f.Run(1, "CREATE TABLE Cust (Id INTEGER PRIMARY KEY)");
  f.NewProjectOnAliases();
  // An item for the target's Cust that still names Old as its source table.
  TPrjData& project = f.Project();
  auto item = TMergeItemBase::CreateItem(NodeKind::MergeSetupItem, &project.Values(), &project);
  item->SetName("Customers");
  item->SetSourceTableName("Old");
  item->SetDestTableName("Cust");
  project.Add(std::move(item));
  f.session.DM.LoadProjectIntoTables(&project);
  f.Populate();
  // Cust of the source pairs with the item and takes over its source side; Old, no longer the
  // item's, gets an item of its own.
  QCOMPARE(f.Items(), QStringList({"Customers|Cust|SELECT * FROM Cust|Id|Cust|SELECT * FROM Cust|Id|Id|6",
                                   "Old|Old|SELECT * FROM Old|Nr||||Nr|7"}));
  // A second scan finds both known.
  const QStringList before = f.Items();
  f.Populate();
  QCOMPARE(f.Items(), before);
}

// Catalogue names are names: the items hold them as SQL text, quoted where the database needs
// it, so a name that looks quoted or holds SQL stays one name; sides pair by the name itself.
void TestAddItems::awkwardCatalogueNames() {
  QFETCH(TCompareBackend, backend);
  TScanFixture f(backend);
  f.Run(
      0,
      "CREATE TABLE \"\"\"x\"\"; DELETE FROM v\" (Id INTEGER PRIMARY KEY); CREATE TABLE \"Order Lines\" (Nr INTEGER PRIMARY KEY);"
      "CREATE TABLE \"select\" (Id INTEGER)");
  f.Run(
      1,
      "CREATE TABLE \"ORDER LINES\" (Nr INTEGER PRIMARY KEY); CREATE TABLE \"\"\"x\"\"; DELETE FROM v\" (Id INTEGER PRIMARY KEY)");
  f.NewProjectOnAliases();
  f.Populate();
  QCOMPARE(
      f.Items(),
      QStringList(
          {"\"x\"; DELETE FROM v|\"\"\"x\"\"; DELETE FROM v\"|SELECT * FROM \"\"\"x\"\"; DELETE FROM v\"|Id|"
           "\"\"\"x\"\"; DELETE FROM v\"|SELECT * FROM \"\"\"x\"\"; DELETE FROM v\"|Id|Id|7",
           "Order Lines|\"Order Lines\"|SELECT * FROM \"Order Lines\"|Nr|\"ORDER LINES\"|SELECT * FROM \"ORDER LINES\"|Nr|Nr|7",
           "select|\"select\"|SELECT * FROM \"select\"||||||7"}));
  // A second scan finds them all by their names.
  const QStringList before = f.Items();
  f.Populate();
  QCOMPARE(f.Items(), before);
}

void TestAddItems::blankSingleItemReused() {
  QFETCH(TCompareBackend, backend);
  TScanFixture f(backend);
  f.Run(0, "CREATE TABLE A (Id INTEGER PRIMARY KEY); CREATE TABLE B (Id INTEGER PRIMARY KEY)");
  f.NewProjectOnAliases();
  f.dialogs.AnswerInput("Mine");
  f.session.Actions.Execute("AddTableSetupAction");
  QCOMPARE(f.Project().Count(), 1);
  QVERIFY(f.Project().GetItem(0)->IsEmpty());
  f.Populate();
  // The user's blank item takes the first table, name included; the second table gets an item.
  QCOMPARE(f.Items(), QStringList({"A|A|SELECT * FROM A|Id||SELECT * FROM ||Id|6", "B|B|SELECT * FROM B|Id||||Id|7"}));
  QVERIFY(f.dialogs.AllAnswersUsed());
}

void TestAddItems::tableNamesFromQueries() {
  TqbScopedScriptedDialogs dialogs;
  THeadlessSession session;
  session.NewProject();
  TPrjData& project = *session.Project();
  const QStringList queries = {
      "  SELECT * FROM Customer  ", "SELECT * FROM Customer WHERE Id > 5", "SELECT 1", "SELECT * FROM ", "select * from lower",
      "SELECT a FROM  dbo.Orders"};
  for (const QString& q : queries) {
    auto item = TMergeItemBase::CreateItem(NodeKind::MergeSetupItem, &project.Values(), &project);
    item->SetSourceQuerySQL(q);
    item->SetDestQuerySQL(q);
    project.Add(std::move(item));
  }
  project.GetItem(5)->SetName("Named");
  session.DM.LoadProjectIntoTables(&project);
  TAddItemsFromDatabases scan(session.DM);
  QVERIFY(scan.Scan(true, true));  // no connections: only the names
  QStringList names;
  for (int i = 0; i < project.Count(); ++i)
    names << project.GetItem(i)->Name() + "|" + project.GetItem(i)->SourceTableName() + "|" + project.GetItem(i)->DestTableName();
  QCOMPARE(names, QStringList({"Customer|Customer|Customer", "||", "||", "||", "||", "Named|dbo.Orders|dbo.Orders"}));
  QCOMPARE(scan.FirstItemTouched(), project.GetItem(0));
  QCOMPARE(session.DM.TablesMemData.FieldByName("SourceTableName").AsString(), QString("Customer"));
}

void TestAddItems::sameTableTwiceOnlyFillsKey() {
  THeadlessSession session;
  session.NewProject();
  TAddItemsFromDatabases scan(session.DM);
  scan.AddSourceTable("T", "");
  scan.AddSourceTable("t", "Id");
  scan.AddSourceTable("T", "Other");
  QCOMPARE(session.Project()->Count(), 1);
  const TMergeItemBase& item = *session.Project()->GetItem(0);
  QCOMPARE(item.SourcePrimaryKeyFieldName(), QString("Id"));
  QCOMPARE(item.PrimaryKeySpec(), QString("Id"));
  // The target's table of another key pairs with it; the differing keys leave the key spec alone.
  scan.AddTargetTable("T", "Nr");
  QCOMPARE(session.Project()->Count(), 1);
  QCOMPARE(item.DestPrimaryKeyFieldName(), QString("Nr"));
  QCOMPARE(item.PrimaryKeySpec(), QString("Id"));
  QCOMPARE(session.DM.TablesMemData.RecordCount(), 1);
  QCOMPARE(session.DM.TablesMemData.FieldByName("DestTableName").AsString(), QString("T"));
  // A new scanner finds the items the project holds already: "U" of the target pairs with the
  // first of two items of that name, the second stays as it is.
  auto makeItem = [&](const QString& name) {
    auto u = TMergeItemBase::CreateItem(NodeKind::MergeSetupItem, &session.Project()->Values(), session.Project());
    u->SetName(name);
    u->SetSourceTableName("U");
    session.Project()->Add(std::move(u));
  };
  makeItem("U1");
  makeItem("U2");
  TAddItemsFromDatabases(session.DM).AddTargetTable("u", "");
  QCOMPARE(session.Project()->Count(), 3);
  QCOMPARE(session.Project()->GetItem(1)->DestQuerySQL(), QString("SELECT * FROM u"));
  QCOMPARE(session.Project()->GetItem(2)->DestTableName(), QString());
  QCOMPARE(session.DM.TablesMemData.RecordCount(), 3);
}

void TestAddItems::connectingOffersScan() {
  TScanFixture f(cbSqliteEngine);
  f.Run(0, "CREATE TABLE A (Id INTEGER PRIMARY KEY)");
  f.Run(1, "CREATE TABLE A (Id INTEGER PRIMARY KEY)");
  f.session.SetAliases(f.alias[0], f.alias[1]);
  QVERIFY(f.session.Authoring.CreateNewProjectWithFirstItem());
  QCOMPARE(f.Project().SourceDBAlias(), f.alias[0]);
  // Declined: nothing changes.
  f.dialogs.AnswerMessage(mrNo, false, "Do you want to scan for new tables and changes?");
  f.session.DM.ConnectSource(false, true, false);
  QCOMPARE(f.Project().Count(), 1);
  QCOMPARE(f.dialogs.Messages().at(0).Request.Text, TItemAuthoring::ScanQuestion());
  QVERIFY(TItemAuthoring::ScanQuestion().contains("use the option \"Refresh/Populate Project\", from the \"Project\" menu."));
  QVERIFY(!TUndoHandler::Instance().CanUndo());
  // Accepted on connecting the target: the target's tables are read, the source as it is.
  f.dialogs.AnswerMessage(mrYes);
  f.session.DM.ConnectTarget(false, true, false);
  QCOMPARE(f.Items(), QStringList({"First New Merge Item Setup||||||||7", "A|A|SELECT * FROM A|Id|A|SELECT * FROM A|Id|Id|7"}));
  QCOMPARE(TUndoHandler::Instance().UndoCaption(), QString("'Project -> Connecting Target'"));
  // With more items than the first one, connecting asks nothing.
  f.session.DM.DisconnectSource();
  f.session.DM.ConnectSource(false, true, false);
  QCOMPARE(f.dialogs.Messages().size(), 2);
  QVERIFY(f.dialogs.AllAnswersUsed());
}

void TestAddItems::addNewMergeSetupItem() {
  TqbScopedScriptedDialogs dialogs;
  THeadlessSession session;
  session.NewProject();
  TPrjData& project = *session.Project();
  auto first = TMergeItemBase::CreateItem(NodeKind::PossibleMergeItem, &project.Values(), &project);
  first->SetName("A");
  first->SetSourceQuerySQL("SELECT * FROM A");
  first->SetPrimaryKeySpec("Id");
  project.Add(std::move(first));
  session.DM.LoadProjectIntoTables(&project);
  dialogs.AnswerInput("A");  // taken: asked again with the name kept
  dialogs.AnswerInput("B");
  dialogs.AnswerMessage(mrYes, false, "Fill in fields automatically with values from previously selected item?");
  session.Actions.Execute("AddTableSetupAction");
  QVERIFY(dialogs.AllAnswersUsed());
  QCOMPARE(dialogs.Prompts().size(), 2);
  QCOMPARE(dialogs.Prompts()[0].Caption, QString("Save Merge Setup Item as"));
  QCOMPARE(dialogs.Prompts()[0].Prompt, QString("New Merge Setup Item Name"));
  QCOMPARE(dialogs.Prompts()[1].InitialValue, QString("A"));
  QCOMPARE(project.Count(), 2);
  const TMergeItemBase& b = *project.GetItem(1);
  QCOMPARE(b.Name(), QString("B"));
  QCOMPARE(b.GetKind(), int(NodeKind::MergeSetupItem));
  QCOMPARE(b.SourceQuerySQL(), QString("SELECT * FROM A"));
  QCOMPARE(b.PrimaryKeySpec(), QString("Id"));
  QCOMPARE(session.DM.CurrentMergeItem(), &b);
  QCOMPARE(project.GetItem(0)->Name(), QString("A"));
  QCOMPARE(TUndoHandler::Instance().UndoCaption(), QString("'Project -> Add New Merge Setup Item'"));
  // Not copied: the two query templates and nothing else.
  dialogs.AnswerInput("C");
  dialogs.AnswerMessage(mrNo);
  session.Actions.Execute("AddTableSetupAction");
  const TMergeItemBase& c = *project.GetItem(2);
  QCOMPARE(c.SourceQuerySQL(), QString("SELECT * FROM "));
  QCOMPARE(c.DestQuerySQL(), QString("SELECT * FROM "));
  QCOMPARE(c.PrimaryKeySpec(), QString());
  // Cancel ends the command.
  dialogs.CancelInput();
  session.Actions.Execute("AddTableSetupAction");
  QCOMPARE(project.Count(), 3);
}

void TestAddItems::addNewItemWithoutProject() {
  TqbScopedScriptedDialogs dialogs;
  THeadlessSession session;
  QVERIFY(!session.Project());
  dialogs.AnswerMessage(mrNo, false, "To add a new merge setup item you need an open project. Add one now and continue?");
  dialogs.AnswerMessage(mrOk, false, "Operation Aborted");
  session.Actions.Execute("AddTableSetupAction");
  QVERIFY(!session.Project());
  dialogs.AnswerMessage(mrYes);
  dialogs.AnswerInput("New");
  session.Actions.Execute("AddTableSetupAction");
  QVERIFY(session.Project());
  QCOMPARE(session.Project()->Count(), 1);
  QVERIFY(dialogs.AllAnswersUsed());
}

void TestAddItems::smartFillWithOrder() {
  TqbScopedScriptedDialogs dialogs;
  THeadlessSession session;
  session.NewProject();
  dialogs.AnswerInput("Mine");
  session.Actions.Execute("AddTableSetupAction");
  dialogs.AnswerInput("Order");
  session.Actions.Execute("QuickFillTableSetupAction");
  QCOMPARE(dialogs.Prompts().last().Caption, QString("Auto Fill Out Fields Initially"));
  QCOMPARE(dialogs.Prompts().last().Prompt, QString("Table Name"));
  const TMergeItemBase& item = *session.Project()->GetItem(0);
  QCOMPARE(item.Name(), QString("Order"));
  QCOMPARE(item.SourceQuerySQL(), QString("SELECT * FROM Order"));
  QCOMPARE(item.DestQuerySQL(), QString("SELECT * FROM Order"));
  QCOMPARE(item.PrimaryKeySpec(), QString("OrderId"));
  QCOMPARE(item.SourcePrimaryKeyFieldName(), QString("OrderId"));
  QCOMPARE(item.DestPrimaryKeyFieldName(), QString("OrderId"));
  QCOMPARE(item.SourceTableName(), QString("Order"));
  QCOMPARE(item.DestTableName(), QString("Order"));
  QCOMPARE(session.DM.TablesMemData.FieldByName("PrimaryKeySpec").AsString(), QString("OrderId"));
}

void TestAddItems::newProjectGetsFirstItem() {
  TqbScopedScriptedDialogs dialogs;
  THeadlessSession session;
  session.SetAliases("SrcDsn", "DstDsn");
  QVERIFY(session.Authoring.CreateNewProjectWithFirstItem());
  TPrjData& project = *session.Project();
  QCOMPARE(project.Count(), 1);
  QCOMPARE(project.GetItem(0)->Name(), TItemAuthoring::FirstItemName());
  QCOMPARE(project.GetItem(0)->GetKind(), int(NodeKind::PossibleMergeItem));
  QCOMPARE(project.SourceDBAlias(), QString("SrcDsn"));
  QCOMPARE(project.DestDBAlias(), QString("DstDsn"));
  QCOMPARE(session.DM.AliasOf(sdTarget), QString("DstDsn"));
  QCOMPARE(session.DM.CurrentMergeItem(), project.GetItem(0));
}

void TestAddItems::initSavesScannedProject() {
  TScanFixture f(cbSqliteEngine);
  f.Run(0, "CREATE TABLE A (Id INTEGER PRIMARY KEY)");
  f.Run(1, "CREATE TABLE A (Id INTEGER PRIMARY KEY)");
  const QString file = f.dir.filePath("made.RVP");
  QString outText, errText;
  QTextStream out(&outText), err(&errText);
  QCOMPARE(RunInitSession(f.alias[0], f.alias[1], file, false, out, err), 0);
  {
    TPrjData loaded;
    loaded.LoadFromIniFile(file);
    QCOMPARE(loaded.Count(), 1);
    QCOMPARE(loaded.GetItem(0)->Name(), QString("A"));
    QCOMPARE(loaded.GetItem(0)->PrimaryKeySpec(), QString("Id"));
    QCOMPARE(loaded.SourceDBAlias(), f.alias[0]);
    QCOMPARE(loaded.DestDBAlias(), f.alias[1]);
  }
  // An existing file is kept unless forced.
  f.Run(0, "CREATE TABLE B (Id INTEGER PRIMARY KEY)");
  QCOMPARE(RunInitSession(f.alias[0], f.alias[1], file, false, out, err), 2);
  QVERIFY(errText.contains("--force"));
  {
    TPrjData loaded;
    loaded.LoadFromIniFile(file);
    QCOMPARE(loaded.Count(), 1);
  }
  QCOMPARE(RunInitSession(f.alias[0], f.alias[1], file, true, out, err), 0);
  {
    TPrjData loaded;
    loaded.LoadFromIniFile(file);
    QCOMPARE(loaded.Count(), 2);
  }
  // A target that cannot be connected ends the run with its message and writes nothing.
  const QString other = f.dir.filePath("other.RVP");
  errText.clear();
  QCOMPARE(RunInitSession(f.alias[0], "sqlite:" + f.dir.filePath("missing/none.db"), other, false, out, err), 2);
  QVERIFY(!errText.isEmpty());
  QVERIFY(!QFile::exists(other));
}

QTEST_GUILESS_MAIN(TestAddItems)
#include "tst_AddItems.moc"
