// Lookup fields of the row tables: added after their data field from each side's own database,
// compared like data fields, and a lookup query that fails.
#include "Common/CompareFixture.h"
#include "Source/Entities/RVObject_RV.h"

#include <QtTest>

namespace {

TRVLookupObject& AddLookup(TMergeItemBase& item, const QString& field, const QString& name = "L",
                           const QString& custom = QString()) {
  auto* lookup = static_cast<TRVLookupObject*>(static_cast<TMergeSetupItem&>(item).AddLookup(RVObjectType::Lookup));
  lookup->SetLookupName(name);
  lookup->SetFieldName(field);
  lookup->SetLookupTableName("Status");
  lookup->SetLookupKeyFieldName("StatusId");
  lookup->SetLookupDisplayFieldName("Caption");
  lookup->SetCustomLookupSQLQuery(custom);
  return *lookup;
}

void MakeTables(TCompareFixture& f) {
  const QString orders =
      "CREATE TABLE Orders (Id INTEGER, StatusId INTEGER, Note VARCHAR(10));"
      "INSERT INTO Orders VALUES (1, 10, 'a'), (2, 20, 'b'), (3, 99, 'c');";
  f.RunSource(orders +
              "CREATE TABLE Status (StatusId INTEGER, Caption VARCHAR(30));"
              "INSERT INTO Status VALUES (10, 'Open'), (20, 'Fraud Detected')");
  f.RunTarget(orders +
              "CREATE TABLE Status (StatusId INTEGER, Caption VARCHAR(30));"
              "INSERT INTO Status VALUES (10, 'Open'), (20, 'Fraud Suspected')");
}

}  // namespace

class TestCompareLookups : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void displayDiffersBetweenSides_data() { AddCompareBackendRows(); }
  void displayDiffersBetweenSides();
  void customQueryAndCase_data() { AddCompareBackendRows(); }
  void customQueryAndCase();
  void failingLookupQuery_data() { AddCompareBackendRows(); }
  void failingLookupQuery();
  void failedSourceReloadDropsCopy_data() { AddCompareBackendRows(); }
  void failedSourceReloadDropsCopy();
  void largeTextChoices();
  void awkwardLookupNames_data() { AddCompareBackendRows(); }
  void awkwardLookupNames();
};

void TestCompareLookups::displayDiffersBetweenSides() {
  QFETCH(TCompareBackend, backend);
  TCompareFixture f(backend);
  MakeTables(f);
  AddLookup(f.AddItem("Orders", "SELECT * FROM Orders", "SELECT * FROM Orders", "Id"), "StatusId");
  f.LoadProject();
  f.OpenSource();
  f.OpenTarget();
  QStringList names;
  for (int i = 0; i < f.dm.TargetTable().FieldCount(); ++i) names << f.dm.TargetTable().Fields(i).FieldName;
  QCOMPARE(names.mid(6), (QStringList{"Id", "StatusId", "StatusId_Lookup", "Note"}));
  const TField& lookup = f.dm.TargetTable().FieldByName("StatusId_Lookup");
  QCOMPARE(lookup.FieldKind, fkLookup);
  QCOMPARE(lookup.Size, 30);
  QCOMPARE(TCompareFixture::Rows(f.dm.SourceTable(), {"Id", "StatusId_Lookup"}),
           (QStringList{"1|Open", "2|Fraud Detected", "3|<null>"}));
  QCOMPARE(TCompareFixture::Rows(f.dm.TargetTable(), {"Id", "StatusId_Lookup", "Difference"}),
           (QStringList{"1|Open|False", "2|Fraud Suspected|True", "3|<null>|False"}));
  // Snapshots of the target leave lookup fields out; the source copy keeps them.
  QVERIFY(!f.dm.DestMemDataCopy.FindField("StatusId_Lookup"));
  QVERIFY(!f.dm.OrigMemData.FindField("StatusId_Lookup"));
  QVERIFY(f.dm.SourceMemDataCopy.FindField("StatusId_Lookup"));
  // Closing removes the lookup fields with the data fields.
  f.dm.CloseSource();
  QCOMPARE(f.dm.SourceTable().FieldCount(), 2);
}

void TestCompareLookups::customQueryAndCase() {
  QFETCH(TCompareBackend, backend);
  TCompareFixture f(backend);
  MakeTables(f);
  TMergeItemBase& item = f.AddItem("Orders", "SELECT * FROM Orders", "SELECT * FROM Orders", "Id");
  AddLookup(item, "statusid", "B", "  SELECT StatusId, Caption || '!' AS Caption FROM Status  ");
  AddLookup(item, "STATUSID", "A");
  f.LoadProject();
  f.OpenSource();
  // Both definitions apply although the column is written differently; their names follow the
  // definitions, in LookupName order, the second made unique.
  QStringList names;
  for (int i = 2; i < f.dm.SourceTable().FieldCount(); ++i) names << f.dm.SourceTable().Fields(i).FieldName;
  QCOMPARE(names, (QStringList{"Id", "StatusId", "STATUSID_Lookup", "statusid_Lookup_1", "Note"}));
  QCOMPARE(TCompareFixture::Rows(f.dm.SourceTable(), {"STATUSID_Lookup", "statusid_Lookup_1"}).first(), QString("Open|Open!"));
}

void TestCompareLookups::failingLookupQuery() {
  QFETCH(TCompareBackend, backend);
  TCompareFixture f(backend);
  MakeTables(f);
  TRVLookupObject& lookup =
      AddLookup(f.AddItem("Orders", "SELECT * FROM Orders", "SELECT * FROM Orders", "Id"), "StatusId", "Bad");
  lookup.SetLookupTableName("NoSuchTable");
  f.LoadProject();
  f.dialogs.AnswerMessage(mrOk);
  f.OpenSource();
  QCOMPARE(f.dialogs.Messages().size(), 1);
  const QString text = f.dialogs.Messages()[0].Request.Text;
  QCOMPARE(f.dialogs.Messages()[0].Request.Type, mtError);
  QVERIFY2(text.startsWith("Unable to add lookup field \"Bad\". \r\n\r\nThere is probably a problem with some of the fields "
                           "or the table. The lookup query \"SELECT StatusId, Caption FROM NoSuchTable ORDER BY Caption\" "
                           "could not be opened. (System message: "),
           qPrintable(text));
  QVERIFY(f.dm.SourceTable().Active());
  QVERIFY(!f.dm.SourceTable().FindField("StatusId_Lookup"));
  QCOMPARE(f.dm.SourceTable().RecordCount(), 3);
  // A display column the lookup query does not return fails the load of the side.
  lookup.SetLookupTableName("Status");
  lookup.SetCustomLookupSQLQuery("SELECT StatusId FROM Status");
  f.dialogs.AnswerMessage(mrOk, false, "Failed to open target dataset. System message: ");
  f.OpenTarget();
  QVERIFY(f.dialogs.AllAnswersUsed());
  QVERIFY(!f.dm.TargetTable().Active());
  QCOMPARE(f.view.CountLabel[sdTarget], QString("Not open"));
  QVERIFY(!f.dm.Busy());
}

// A source reload that fails part way (a lookup's display column is not returned) frees the
// lookup tables with the old row table: the copy of the source, whose lookup fields read them,
// goes too, and a later reload works.
void TestCompareLookups::failedSourceReloadDropsCopy() {
  QFETCH(TCompareBackend, backend);
  TCompareFixture f(backend);
  MakeTables(f);
  TRVLookupObject& lookup = AddLookup(f.AddItem("Orders", "SELECT * FROM Orders", "SELECT * FROM Orders", "Id"), "StatusId");
  f.LoadProject();
  f.OpenSource();
  QVERIFY(f.dm.SourceMemDataCopy.FindField("StatusId_Lookup"));
  lookup.SetLookupDisplayFieldName("Missing");
  lookup.SetCustomLookupSQLQuery("SELECT StatusId, Caption FROM Status");
  f.dialogs.AnswerMessage(mrOk, false, "Failed to open source dataset.");
  f.OpenSource();
  QVERIFY(f.dialogs.AllAnswersUsed());
  QVERIFY(!f.dm.SourceTable().Active());
  QVERIFY(!f.dm.SourceMemDataCopy.Active());
  QCOMPARE(f.dm.SourceMemDataCopy.FieldCount(), 1);
  QVERIFY(f.dm.SourceMemDataCopy.FindField("RecId"));
  lookup.SetLookupDisplayFieldName("Caption");
  f.OpenSource();
  f.OpenTarget();
  QCOMPARE(TCompareFixture::Rows(f.dm.SourceMemDataCopy, {"Id", "StatusId_Lookup"}),
           (QStringList{"1|Open", "2|Fraud Detected", "3|<null>"}));
}

void TestCompareLookups::largeTextChoices() {
  TCompareFixture f(cbSqliteEngine);
  MakeTables(f);
  TMergeItemBase& item = f.AddItem("Orders", "SELECT * FROM Orders", "SELECT * FROM Orders", "Id");
  item.SetBigFieldName("Note");
  f.LoadProject();
  f.OpenSource();
  f.OpenTarget();
  QCOMPARE(f.dm.LargeTextChoices(), (QStringList{"Note"}));
  QCOMPARE(f.view.LargeTextField[sdTarget], QString("Note"));
  QCOMPARE(f.view.LargeTextField[sdSource], QString("Note"));
}

// A lookup table whose name and columns need quoting: the table name is SQL text (as the
// catalogue scan stores it), the column names are names, a typed one matched without regard to
// case.
void TestCompareLookups::awkwardLookupNames() {
  QFETCH(TCompareBackend, backend);
  TCompareFixture f(backend);
  const QString sql =
      "CREATE TABLE Orders (Id INTEGER, StatusId INTEGER);"
      "INSERT INTO Orders VALUES (1, 10), (2, 20);"
      "CREATE TABLE \"Status List\" (\"Key\" INTEGER, \"Display; Name\" VARCHAR(30));"
      "INSERT INTO \"Status List\" VALUES (10, 'Open'), (20, 'Closed')";
  f.RunSource(sql);
  f.RunTarget(sql);
  TRVLookupObject& lookup = AddLookup(f.AddItem("Orders", "SELECT * FROM Orders", "SELECT * FROM Orders", "Id"), "StatusId");
  lookup.SetLookupTableName("\"Status List\"");
  lookup.SetLookupKeyFieldName("key");
  lookup.SetLookupDisplayFieldName("Display; Name");
  f.LoadProject();
  f.OpenSource();
  f.OpenTarget();
  QCOMPARE(f.dialogs.Messages().size(), 0);
  QCOMPARE(TCompareFixture::Rows(f.dm.SourceTable(), {"Id", "StatusId_Lookup"}), (QStringList{"1|Open", "2|Closed"}));
  QCOMPARE(TCompareFixture::Rows(f.dm.TargetTable(), {"Id", "StatusId_Lookup"}), (QStringList{"1|Open", "2|Closed"}));
}

QTEST_GUILESS_MAIN(TestCompareLookups)
#include "tst_CompareLookups.moc"
