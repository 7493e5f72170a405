// The merge setup item table as the mirror of the project, the alias row, the defaults files,
// and the connections of the comparison module (demo aliases on the embedded engine).
#include "Common/CompareFixture.h"
#include "Source/Data/SqliteConnection_RV.h"
#include "Source/Data/SqliteEngine_RV.h"
#include "Source/Entities/RVObject_RV.h"
#include "Source/Globals_Prj.h"
#include "Source/System/ExtraObjects/Utils_RV.h"

#include <QFile>
#include <QtTest>

class TestItemTable : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void fieldsAndLabels();
  void projectLoadsInOrder();
  void postWritesBackAndNumbers();
  void suggestedItemTurnedReal();
  void movingClosesBothSides();
  void hiddenItemsFilter();
  void defaultsFiles();
  void aliasChangeUnchecksAndStores();
  void demoAliasesUseEngineDatabases();
  void targetTableExistsAndStatements();
  void propsToRecordAndBack();
};

void TestItemTable::fieldsAndLabels() {
  TCompareFixture f(cbSqliteEngine);
  const TMemData& t = f.dm.TablesMemData;
  QStringList names;
  // The loop starts at index 1, so the first field is not part of the compared list. The names are
  // compared exactly as they are spelled.
  for (int i = 1; i < t.FieldCount(); ++i) names << t.Fields(i).FieldName;
  QCOMPARE(names,
           (QStringList{"Name", "SourceQuerySQL", "DestQuerySQL", "PrimaryKeySpec", "DestTableName", "DisplayOrder", "ScriptOn",
                        "ScriptTableChanged", "IndentityFieldName", "HasLookups", "SourceTableName", "SourcePrimaryKeyFieldName",
                        "DestPrimaryKeyFieldName", "Kind", "Hidden", "KindLookup", "BigFieldName"}));
  QCOMPARE(t.FieldByName("Name").DisplayLabel, QString("Merge Setup Item Name"));
  QCOMPARE(t.FieldByName("Name").DisplayWidth, 25);
  QCOMPARE(t.FieldByName("DestQuerySQL").Size, 5000);
  QCOMPARE(t.FieldByName("PrimaryKeySpec").DisplayLabel, QString("Key"));
  QCOMPARE(t.FieldByName("DisplayOrder").DisplayLabel, QString("#"));
  QCOMPARE(t.FieldByName("HasLookups").DisplayWidth, 14);
  QCOMPARE(t.FieldByName("KindLookup").DisplayLabel, QString("Merge Item Type"));
  QVERIFY(!t.FieldByName("Kind").Visible);
  // The lookup maps kind 7 to "Possible" and kind 6 to "Real", the texts that the KindLookup
  // column shows.
  QCOMPARE(TCompareFixture::Rows(f.dm.KindLookupDataSet, {"KindID", "DisplayText"}), (QStringList{"7|Possible", "6|Real"}));
  // A new item table starts with one row being inserted, with the two query starts.
  QCOMPARE(t.State(), dsInsert);
  QCOMPARE(t.FieldByName("SourceQuerySQL").AsString(), QString("SELECT * FROM "));
  QCOMPARE(t.FieldByName("Hidden").AsBoolean(), false);
}

void TestItemTable::projectLoadsInOrder() {
  TCompareFixture f(cbSqliteEngine);
  // A, B and C are all given display order 9. After the load, the rows are numbered 1 to 4 by
  // position. D's extra argument 7 makes it the "Possible" kind.
  for (const char* name : {"A", "B", "C"}) f.AddItem(name, "SELECT * FROM A", "SELECT * FROM A", "Id").SetDisplayOrder(9);
  f.AddItem("D", "SELECT * FROM D", "SELECT * FROM D", "Id", 7);
  auto& item = static_cast<TMergeSetupItem&>(*f.project.GetItem(1));
  // Adding a lookup to item 1 (B) is what turns its HasLookups column to True.
  static_cast<TRVLookupObject*>(item.AddLookup(RVObjectType::Lookup))->SetFieldName("X");
  f.LoadProject();
  QCOMPARE(TCompareFixture::Rows(f.dm.TablesMemData, {"RecId", "DisplayOrder", "Name", "HasLookups", "KindLookup"}),
           (QStringList{"1|1|A|False|Real", "2|2|B|True|Real", "3|3|C|False|Real", "4|4|D|False|Possible"}));
  QVERIFY(f.dm.NameInTable("C"));
  // The name search is case sensitive.
  QVERIFY(!f.dm.NameInTable("c"));
  f.dm.TablesMemData.SetRecNo(2);
  QVERIFY(f.dm.NameInTable("A"));
  // Finding "A" on row 1 does not move the cursor, which stays on row 2.
  QCOMPARE(f.dm.TablesMemData.RecNo(), 2);
  // Row numbers start at 1 and project items at 0, so row 2 is item 1.
  QCOMPARE(f.dm.CurrentMergeItem(), f.project.GetItem(1));
  // Reloading keeps the row number.
  f.dm.LoadProjectIntoTables(&f.project);
  QCOMPARE(f.dm.TablesMemData.RecNo(), 2);
  // Each load refreshes the view's item list once, and there were two loads.
  QCOMPARE(f.view.ItemListRefreshes, 2);
}

void TestItemTable::postWritesBackAndNumbers() {
  TCompareFixture f(cbSqliteEngine);
  f.AddItem("A", "SELECT * FROM A", "SELECT * FROM A", "Id");
  f.AddItem("B", "SELECT * FROM B", "SELECT * FROM B", "Id");
  f.LoadProject(1);
  // The modified flag is cleared first, so the later IsModified check proves that Post set it.
  f.project.SetModified(false);
  TMemData& t = f.dm.TablesMemData;
  t.Edit();
  t.FieldByName("PrimaryKeySpec").SetValue(QString("Id;Name"));
  t.FieldByName("DisplayOrder").Clear();
  t.Post();
  QCOMPARE(f.project.GetItem(1)->PrimaryKeySpec(), QString("Id;Name"));
  // The edit reached only the item of the current row; item 0 keeps its key.
  QCOMPARE(f.project.GetItem(0)->PrimaryKeySpec(), QString("Id"));
  // A row without an order gets the largest plus one.
  QCOMPARE(t.FieldByName("DisplayOrder").AsLargeInt(), 2);
  QCOMPARE(f.project.GetItem(1)->DisplayOrder(), 2);
  QVERIFY(f.project.IsModified());
}

void TestItemTable::suggestedItemTurnedReal() {
  TCompareFixture f(cbSqliteEngine);
  f.AddItem("A", "SELECT * FROM A", "SELECT * FROM A", "Id");
  // An empty key and kind 7 make this a suggested item.
  f.AddItem("Suggested", "SELECT * FROM S", "SELECT * FROM S", "", 7);
  f.AddItem("C", "SELECT * FROM C", "SELECT * FROM C", "Id");
  f.LoadProject(1);
  QCOMPARE(f.dm.TablesMemData.FieldByName("KindLookup").AsString(), QString("Possible"));
  f.dm.TablesMemData.Edit();
  f.dm.TablesMemData.FieldByName("PrimaryKeySpec").SetValue(QString("SId"));
  // Giving the suggested item a key on Post replaces it with a real TMergeSetupItem of kind 6. The
  // count, the name, the index and the row number stay the same.
  f.dm.TablesMemData.Post();
  QCOMPARE(f.project.Count(), 3);
  TMergeItemBase* item = f.project.GetItem(1);
  QCOMPARE(item->GetKind(), 6);
  QCOMPARE(item->ClassName(), QString("TMergeSetupItem"));
  QCOMPARE(item->Name(), QString("Suggested"));
  QCOMPARE(item->PrimaryKeySpec(), QString("SId"));
  QCOMPARE(f.dm.TablesMemData.RecNo(), 2);
  QCOMPARE(f.dm.TablesMemData.FieldByName("KindLookup").AsString(), QString("Real"));
  // While the action module adds items, suggested items stay suggested.
  f.AddItem("Other", "SELECT * FROM O", "SELECT * FROM O", "", 7);
  f.LoadProject(3);
  // With AddingItems set, Post leaves kind 7 unchanged.
  f.dm.AddingItems = true;
  f.dm.TablesMemData.Edit();
  f.dm.TablesMemData.FieldByName("Name").SetValue(QString("Other2"));
  f.dm.TablesMemData.Post();
  QCOMPARE(f.project.GetItem(3)->GetKind(), 7);
}

void TestItemTable::movingClosesBothSides() {
  TCompareFixture f(cbSqliteEngine);
  f.RunSource("CREATE TABLE T (Id INTEGER);INSERT INTO T VALUES (1)");
  f.RunTarget("CREATE TABLE T (Id INTEGER);INSERT INTO T VALUES (2)");
  f.AddItem("A", "SELECT * FROM T", "SELECT * FROM T", "Id");
  f.AddItem("B", "SELECT * FROM T", "SELECT * FROM T", "Id");
  f.LoadProject();
  f.OpenSource();
  f.OpenTarget();
  QVERIFY(f.dm.BothOpen());
  // Reloading the table by the program keeps them open.
  f.dm.LoadProjectIntoTables(&f.project);
  QVERIFY(f.dm.SourceTable().Active());
  QVERIFY(f.dm.TargetTable().Active());
  // Committing pending edits of the item table keeps them open too.
  f.dm.TablesMemData.Edit();
  f.dm.TablesMemData.FieldByName("DestTableName").SetValue(QString("T"));
  // Committing the pending edit also leaves the tables open.
  f.dm.CommitPendingEdits(false);
  QVERIFY(f.dm.TargetTable().Active());
  // Moving to another item row closes both sides. The count label then reads "Not open" and all
  // five status texts are emptied.
  f.dm.TablesMemData.Next();
  QVERIFY(!f.dm.SourceTable().Active());
  QVERIFY(!f.dm.TargetTable().Active());
  QVERIFY(!f.dm.BothOpen());
  QCOMPARE(f.view.CountLabel[sdSource], QString("Not open"));
  QCOMPARE(f.stat.Texts(), (QStringList{"", "", "", "", ""}));
}

void TestItemTable::hiddenItemsFilter() {
  TCompareFixture f(cbSqliteEngine);
  f.AddItem("A", "SELECT * FROM A", "SELECT * FROM A", "Id");
  f.AddItem("B", "SELECT * FROM B", "SELECT * FROM B", "Id").SetHidden(true);
  f.AddItem("C", "SELECT * FROM C", "SELECT * FROM C", "Id");
  f.LoadProject();
  // B is hidden, so only A and C are listed, and Last lands on C.
  QCOMPARE(TCompareFixture::Rows(f.dm.TablesMemData, {"Name"}), (QStringList{"A", "C"}));
  f.dm.TablesMemData.Last();
  QCOMPARE(f.dm.CurrentMergeItem()->Name(), QString("C"));
  f.dm.HiddenItemsVisible = true;
  // The hidden row appears only after HiddenItemsVisible is set and the table is refreshed.
  f.dm.TablesMemData.Refresh();
  QCOMPARE(TCompareFixture::Rows(f.dm.TablesMemData, {"Name"}), (QStringList{"A", "B", "C"}));
}

void TestItemTable::defaultsFiles() {
  // The defaults files are deleted before and after the test, so earlier runs cannot affect it and
  // none are left behind.
  QFile::remove(DefaultTablesFileName());
  QFile::remove(DefaultDBSetupFileName());
  {
    TCompareFixture f(cbSqliteEngine);
    TMemData& t = f.dm.TablesMemData;
    t.Edit();
    t.FieldByName("Name").SetValue(QString("Saved item"));
    t.FieldByName("PrimaryKeySpec").SetValue(QString("Id"));
    f.dm.DBSetupMemData.Edit();
    f.dm.DBSetupMemData.FieldByName("SourceDBAlias").SetValue(QString("MySource"));
    // The defaults are saved while both tables are still in edit state, with their unposted
    // values.
    f.dm.SaveItemTableDefaults();
    QVERIFY(QFile::exists(DefaultTablesFileName()));
    QVERIFY(QFile::exists(DefaultDBSetupFileName()));
  }
  TCompareFixture g(cbSqliteEngine);
  g.dm.TablesMemData.Close();
  g.dm.DBSetupMemData.Close();
  // Reopening loads the saved row together with its "SELECT * FROM " start, leaves it in edit
  // state, and restores the source alias.
  g.dm.OpenItemTables(true);
  QCOMPARE(TCompareFixture::Rows(g.dm.TablesMemData, {"Name", "PrimaryKeySpec", "SourceQuerySQL"}),
           QStringList{"Saved item|Id|SELECT * FROM "});
  QCOMPARE(g.dm.TablesMemData.State(), dsEdit);
  QCOMPARE(g.dm.AliasOf(sdSource), QString("MySource"));
  QFile::remove(DefaultTablesFileName());
  QFile::remove(DefaultDBSetupFileName());
}

void TestItemTable::aliasChangeUnchecksAndStores() {
  TCompareFixture f(cbSqliteEngine);
  f.RunSource("CREATE TABLE T (Id INTEGER)");
  f.AddItem("A", "SELECT * FROM T", "SELECT * FROM T", "Id");
  f.LoadProject();
  f.dm.ConnectSource(true, false, false);
  QVERIFY(f.view.Connected[sdSource]);
  QVERIFY(f.dm.SourceConnected());
  int disconnects = 0;
  // The hook stands in for the view: it counts the calls and disconnects the side it is given.
  f.view.OnConnectedUnchecked = [&](TSide side) {
    ++disconnects;
    f.dm.Disconnect(side);
  };
  f.dm.DBSetupMemData.Edit();
  f.dm.DBSetupMemData.FieldByName("SourceDBAlias").SetValue(QString("sqlite:") + f.targetPath);
  // Posting a new source alias unchecks the connection once, stores the alias in the project, and
  // records the source side in GoneConnections.
  f.dm.DBSetupMemData.Post();
  QCOMPARE(disconnects, 1);
  QVERIFY(!f.dm.SourceConnected());
  QCOMPARE(f.project.SourceDBAlias(), QString("sqlite:") + f.targetPath);
  QCOMPARE(f.view.GoneConnections, QList<TSide>{sdSource});
}

void TestItemTable::demoAliasesUseEngineDatabases() {
  TCompareFixture f(cbSqliteEngine);
  const QString a = f.dir.filePath("SampleA.db"), b = f.dir.filePath("SampleB.db");
  f.dm.Engine().AddDatabase("SampleA", a, "demo source");
  f.dm.Engine().AddDatabase("SampleB", b, "demo target");
  {
    TSqliteConnection db(a);
    db.Connect();
    db.ExecSQL("CREATE TABLE P (Id INTEGER, Name VARCHAR(10));INSERT INTO P VALUES (1, 'x'), (2, 'y')");
    TSqliteConnection dbB(b);
    dbB.Connect();
    dbB.ExecSQL("CREATE TABLE P (Id INTEGER, Name VARCHAR(10));INSERT INTO P VALUES (2, 'y')");
  }
  f.AddItem("P", "SELECT * FROM P", "SELECT * FROM P", "Id");
  f.project.SetSourceDBAlias(TDM::SourceDemoAlias());
  f.project.SetDestDBAlias(TDM::TargetDemoAlias());
  f.dm.LoadProjectIntoTables(&f.project);
  QVERIFY(f.dm.SourceIsDemo());
  QVERIFY(f.dm.TargetIsDemo());
  QCOMPARE(f.dm.SourceAliasDisplayName(), QString("Demo Data Base Source"));
  QCOMPARE(f.dm.TargetAliasDisplayName(), QString("Demo Data Base Target"));
  // Connecting offers the project population (a hook until the catalogue scan exists).
  QStringList offers;
  // The hook records each label. The absence of an " ask" suffix in the expected list shows that
  // neither connect asked.
  f.dm.OnPopulateProject = [&](TSide, bool ask, const QString& label) { offers << label + (ask ? " ask" : ""); };
  f.OpenSource();
  f.OpenTarget();
  QCOMPARE(offers, (QStringList{"Connecting Source", "Connecting Target"}));
  QCOMPARE(f.SourceStatus("Id", "1"), QString("1"));
  QCOMPARE(f.TargetStatus("Id", "2", "OnlyInDest"), QString("0"));
}

void TestItemTable::targetTableExistsAndStatements() {
  // This test goes through the ODBC path rather than the embedded engine.
  TCompareFixture f(cbOdbcSqlite);
  f.RunTarget("CREATE TABLE T (Id INTEGER)");
  f.AddItem("A", "SELECT * FROM T", "SELECT * FROM T", "Id");
  f.LoadProject();
  f.dm.ConnectTarget(true, false, false);
  QVERIFY(f.dm.TargetTableExists("T"));
  QVERIFY(!f.dm.TargetTableExists("Missing"));
  f.dm.StartTransaction();
  f.dm.ExecuteStatement("INSERT INTO T VALUES (7)");
  // The rollback discards 7; 8 runs outside any transaction and stays, so only 8 is read back.
  f.dm.RollbackTransaction();
  f.dm.ExecuteStatement("INSERT INTO T VALUES (8)");
  auto rows = f.dm.OpenTargetQuery("SELECT Id FROM T");
  QCOMPARE(TCompareFixture::Rows(*rows, {"Id"}), QStringList{"8"});
}

void TestItemTable::propsToRecordAndBack() {
  TCompareFixture f(cbSqliteEngine);
  TMergeItemBase& item = f.AddItem("A", "SELECT *\r\nFROM A", "SELECT * FROM A", "Id");
  item.SetScriptOn(true);
  TMemData& t = f.dm.TablesMemData;
  t.Edit();
  // The CRLF in the query text is copied unchanged. Kind 6 is the value that AddItem gives without
  // a kind argument.
  TRVUtils::PropsToRecord(item.Values(), t);
  QCOMPARE(t.FieldByName("SourceQuerySQL").AsString(), QString("SELECT *\r\nFROM A"));
  QCOMPARE(t.FieldByName("ScriptOn").AsBoolean(), true);
  QCOMPARE(t.FieldByName("Kind").AsLargeInt(), 6);
  t.FieldByName("Name").SetValue(QString("Renamed"));
  // The flag is cleared so that the check afterwards shows RecordToProps set it again when the
  // name changed.
  item.Values().SetModified(false);
  // KindLookup is excluded because no item property matches that column.
  TRVUtils::RecordToProps(item.Values(), t, false, {"KindLookup"});
  QCOMPARE(item.Name(), QString("Renamed"));
  QVERIFY(item.Values().Modified());
  // A column without a property is an assertion failure.
  QVERIFY_THROWS_EXCEPTION(EAssertionFailed, TRVUtils::RecordToProps(f.project.Values(), t, false));
  t.Cancel();
  // After Cancel, the table is no longer in an edit state, and copying properties into it fails
  // the assertion.
  QVERIFY_THROWS_EXCEPTION(EAssertionFailed, TRVUtils::PropsToRecord(item.Values(), t));
}

QTEST_GUILESS_MAIN(TestItemTable)
#include "tst_ItemTable.moc"
