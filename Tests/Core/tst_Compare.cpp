// Loading and comparing the two sides of a merge setup item against real SQLite databases,
// through the embedded engine and through ODBC with the SQLite3 driver.
#include "Common/CompareFixture.h"
#include "Source/Data/SqliteConnection_RV.h"
#include "Source/System/ExtraObjects/ChangeMarking_RV.h"
#include "Source/Engine/CompareEngine_RV.h"
#include "Source/System/ExtraObjects/DMScript_Prj.h"
#include "Source/System/ExtraObjects/MsgDlg_Prj.h"

#include <QRandomGenerator>
#include <QtTest>

// Each test slot has a matching _data slot. Most of those only call AddCompareBackendRows, so
// their test fetches a "backend" value and runs once per row that helper adds. connectionFailure,
// sortedSourceOnTwoThreads and longResultReadAlikeOnBothThreads have no _data slot and build their
// fixture with cbSqliteEngine directly.
class TestCompare : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // Checks that splitting a key spec on semicolons keeps each part exactly as written.
  void keySpecParsing_data();
  void keySpecParsing();
  void overlappingKeys_data() { AddCompareBackendRows(); }
  void overlappingKeys();
  void nullValues_data() { AddCompareBackendRows(); }
  void nullValues();
  void keysCaseSensitive_data() { AddCompareBackendRows(); }
  void keysCaseSensitive();
  void sourceFirstThenTarget_data() { AddCompareBackendRows(); }
  void sourceFirstThenTarget();
  void nullSingleKey_data() { AddCompareBackendRows(); }
  void nullSingleKey();
  void blankAfterSemicolon_data() { AddCompareBackendRows(); }
  void blankAfterSemicolon();
  void emptyKeySpec_data() { AddCompareBackendRows(); }
  void emptyKeySpec();
  void compositeKey_data() { AddCompareBackendRows(); }
  void compositeKey();
  void typedDifferences_data();
  void typedDifferences();
  void identityAndSnapshots_data() { AddCompareBackendRows(); }
  void identityAndSnapshots();
  void queryOpenFailure_data() { AddCompareBackendRows(); }
  void queryOpenFailure();
  // Runs only once, on the embedded engine, because it has no _data slot.
  void connectionFailure();
  void findPartnerNeighboursAndMessages_data() { AddCompareBackendRows(); }
  void findPartnerNeighboursAndMessages();
  void shuffledTargetMatches_data() { AddCompareBackendRows(); }
  void shuffledTargetMatches();
  // Builds its own rows (key spec, row count, seed) and uses only the embedded engine, so it does
  // not use the backend helper.
  void randomPairMatchesReference_data();
  void randomPairMatchesReference();
  void sortedSourceOnTwoThreads();
  void longResultReadAlikeOnBothThreads();
  void prefetchedTargetQuery_data();
  void prefetchedTargetQuery();
  void targetUsedWhileItsQueryRunsAhead_data();
  void targetUsedWhileItsQueryRunsAhead();
  void sourceIsNeverChanged_data() { AddCompareBackendRows(); }
  void sourceIsNeverChanged();
  void bulkMarkingMatchesRowByRow_data();
  void bulkMarkingMatchesRowByRow();
  void columnNamedLikeStatus_data();
  void columnNamedLikeStatus();
  void keyProblemsReported_data();
  void keyProblemsReported();
  void repeatedTargetKeyGetsNoUpdateOrDelete_data() { AddCompareBackendRows(); }
  void repeatedTargetKeyGetsNoUpdateOrDelete();
  void keysOfDifferentKinds_data();
  void keysOfDifferentKinds();
  void compositeKeyMissingFromTarget_data() { AddCompareBackendRows(); }
  void compositeKeyMissingFromTarget();
};

// Each row gives a spec, the field count KeyFieldCount must report, and the names KeyFieldName
// must return by index.
void TestCompare::keySpecParsing_data() {
  QTest::addColumn<QString>("spec");
  QTest::addColumn<int>("count");
  QTest::addColumn<QStringList>("names");
  QTest::newRow("empty") << "" << 0 << QStringList();
  QTest::newRow("single") << "Id" << 1 << QStringList{"Id"};
  QTest::newRow("two") << "A;B" << 2 << QStringList{"A", "B"};
  // Blanks are not trimmed: "A; B" gives " B" with its leading blank. blankAfterSemicolon shows
  // that such a name then matches no column.
  QTest::newRow("blank after semicolon") << "A; B" << 2 << QStringList{"A", " B"};
  // A trailing semicolon counts as a second field whose name is empty, so the count is 2, not 1.
  QTest::newRow("trailing semicolon") << "A;" << 2 << QStringList{"A", ""};
}

// Only the first count names are read, so the "empty" row checks the count alone.
void TestCompare::keySpecParsing() {
  QFETCH(QString, spec);
  QFETCH(int, count);
  QFETCH(QStringList, names);
  QCOMPARE(KeyFieldCount(spec), count);
  for (int i = 0; i < count; ++i) QCOMPARE(KeyFieldName(spec, i), names[i]);
}

// Source keys are 1, 2, 3 and target keys are 2, 3, 4. Key 3 differs only in the case of Name
// ('three' against 'THREE'). AddItem must come before LoadProject, because loading reads the item
// that was just added.
static void MakeOverlap(TCompareFixture& f) {
  f.RunSource(
      "CREATE TABLE T (Id INTEGER PRIMARY KEY, Name VARCHAR(20), Amount DOUBLE);"
      "INSERT INTO T VALUES (1, 'one', 1.5), (2, 'two', 2.5), (3, 'three', 3.5)");
  f.RunTarget(
      "CREATE TABLE T (Id INTEGER PRIMARY KEY, Name VARCHAR(20), Amount DOUBLE);"
      "INSERT INTO T VALUES (2, 'two', 2.5), (3, 'THREE', 3.5), (4, 'four', 4.5)");
  // The arguments are the item name, the source query, the target query and the key spec.
  f.AddItem("T", "SELECT * FROM T", "SELECT * FROM T", "Id");
  f.LoadProject();
}

// Expected statuses come from MakeOverlap. Key 1 exists only in the source (status "1"). Keys 2
// and 3 have partners. Key 3 differs because 'three' and 'THREE' are different values. Key 4
// exists only in the target. Statuses read back as "1" and "0".
void TestCompare::overlappingKeys() {
  QFETCH(TCompareBackend, backend);
  TCompareFixture f(backend);
  MakeOverlap(f);
  // Before any side is opened, the count label of each side reads "Not open".
  QCOMPARE(f.view.CountLabel[sdSource], QString("Not open"));
  f.OpenSource();
  f.OpenTarget();
  QCOMPARE(f.view.CountLabel[sdSource], QString("3 records initially"));
  QCOMPARE(f.view.CountLabel[sdTarget], QString("3 records initially"));
  // SourceStatus reads the source's only-in-source flag for the row whose Id is the given text.
  QCOMPARE(f.SourceStatus("Id", "1"), QString("1"));
  QCOMPARE(f.SourceStatus("Id", "2"), QString("0"));
  QCOMPARE(f.SourceStatus("Id", "3"), QString("0"));
  // TargetStatus takes the key field, the key text and the status field to read for that row.
  QCOMPARE(f.TargetStatus("Id", "4", "OnlyInDest"), QString("1"));
  QCOMPARE(f.TargetStatus("Id", "2", "OnlyInDest"), QString("0"));
  QCOMPARE(f.TargetStatus("Id", "2", "Difference"), QString("0"));
  QCOMPARE(f.TargetStatus("Id", "3", "Difference"), QString("1"));
  // Loaded rows are not inserts, so NewField is "0" even for key 4, which exists only in the
  // target.
  QCOMPARE(f.TargetStatus("Id", "4", "NewField"), QString("0"));
  QVERIFY(f.dm.BothOpen());
  // The five statistic texts are, in order, inserts, updates, deletes, differing rows (key 3) and
  // source-only rows (key 1). No marking has been done yet, so the first three say "No".
  QCOMPARE(f.stat.Texts(),
           (QStringList{"No inserts", "No updates", "No deletes", "Records with differences: 1", "Local records: 1"}));
  // The view must show the same texts that the statistics object holds.
  QCOMPARE(f.view.StatLabels, f.stat.Texts());
  // Field order and status tags of the row tables.
  QCOMPARE(f.dm.TargetTable().Fields(0).FieldName, QString("RecId"));
  QStringList names;
  for (int i = 0; i < f.dm.TargetTable().FieldCount(); ++i) names << f.dm.TargetTable().Fields(i).FieldName;
  // The row table has RecId first, then the five status fields, then the data columns in the order
  // the query returns them.
  QCOMPARE(names, (QStringList{"RecId", "OnlyInDest", "Difference", "NewField", "UpdateField", "Del", "Id", "Name", "Amount"}));
  // The tag value is checked here, and columnNamedLikeStatus expects it on every status field.
  QCOMPARE(f.dm.TargetTable().Fields(1).Tag, 555);
  QCOMPARE(f.dm.TargetTable().Fields(3).DisplayLabel, QString("Ins."));
  QCOMPARE(f.dm.SourceTable().Fields(1).DisplayLabel, QString("Local"));
  // The source side is read only, so its rows cannot be edited through the table.
  QVERIFY(f.dm.SourceTable().ReadOnly());
  // A clean load shows no dialog at all.
  QVERIFY(f.dialogs.Messages().isEmpty());
}

// A NULL matches only a NULL. Key 2 (NULL on both sides) shows no difference. Key 1 (value against
// NULL) and key 3 (NULL against value) both show a difference.
void TestCompare::nullValues() {
  QFETCH(TCompareBackend, backend);
  TCompareFixture f(backend);
  f.RunSource(
      "CREATE TABLE T (Id INTEGER, Name VARCHAR(20));"
      "INSERT INTO T VALUES (1, NULL), (2, NULL), (3, 'x')");
  f.RunTarget(
      "CREATE TABLE T (Id INTEGER, Name VARCHAR(20));"
      "INSERT INTO T VALUES (1, 'a'), (2, NULL), (3, NULL)");
  f.AddItem("T", "SELECT * FROM T", "SELECT * FROM T", "Id");
  f.LoadProject();
  f.OpenSource();
  f.OpenTarget();
  QCOMPARE(f.TargetStatus("Id", "1", "Difference"), QString("1"));
  QCOMPARE(f.TargetStatus("Id", "2", "Difference"), QString("0"));
  QCOMPARE(f.TargetStatus("Id", "3", "Difference"), QString("1"));
}

// Key matching is case-sensitive. 'abc' and 'ABC' are two different keys, so each exists on one
// side only, while 'same' pairs up.
void TestCompare::keysCaseSensitive() {
  QFETCH(TCompareBackend, backend);
  TCompareFixture f(backend);
  f.RunSource("CREATE TABLE T (Code VARCHAR(10));INSERT INTO T VALUES ('abc'), ('same')");
  f.RunTarget("CREATE TABLE T (Code VARCHAR(10));INSERT INTO T VALUES ('ABC'), ('same')");
  f.AddItem("T", "SELECT * FROM T", "SELECT * FROM T", "Code");
  f.LoadProject();
  f.OpenSource();
  f.OpenTarget();
  QCOMPARE(f.SourceStatus("Code", "abc"), QString("1"));
  QCOMPARE(f.TargetStatus("Code", "ABC", "OnlyInDest"), QString("1"));
  QCOMPARE(f.TargetStatus("Code", "same", "OnlyInDest"), QString("0"));
}

// The statuses are computed only once both sides are open. Opening the source alone leaves its
// flags NULL, which reads as an empty string.
void TestCompare::sourceFirstThenTarget() {
  QFETCH(TCompareBackend, backend);
  TCompareFixture f(backend);
  MakeOverlap(f);
  f.OpenSource();
  QCOMPARE(f.SourceStatus("Id", "1"), QString());
  QCOMPARE(f.SourceStatus("Id", "2"), QString());
  QVERIFY(!f.dm.BothOpen());
  QCOMPARE(f.view.CountLabel[sdTarget], QString("Not open"));
  // Opening the target second runs the comparison and fills in the source flags after the fact.
  f.OpenTarget();
  QCOMPARE(f.SourceStatus("Id", "1"), QString("1"));
  QCOMPARE(f.SourceStatus("Id", "2"), QString("0"));
  QCOMPARE(f.TargetStatus("Id", "4", "OnlyInDest"), QString("1"));
  // Loading the target alone leaves its computed statuses empty.
  f.dm.CloseBoth();
  QCOMPARE(f.stat.Texts(), (QStringList{"", "", "", "", ""}));
  // With the source closed, the target's flags stay NULL. The fifth statistic still gets a text
  // saying there are no target-unique records.
  f.OpenTarget();
  QCOMPARE(f.TargetStatus("Id", "4", "OnlyInDest"), QString());
  QCOMPARE(f.stat.Texts()[4], QString("No records unique to target"));
}

// A target row whose single key is NULL gets NULL in both OnlyInDest and Difference rather than a
// flag. No message is shown. Row 0 is the NULL-key row because the rows stay in insert order.
void TestCompare::nullSingleKey() {
  QFETCH(TCompareBackend, backend);
  TCompareFixture f(backend);
  f.RunSource("CREATE TABLE T (Id INTEGER, Name VARCHAR(20));INSERT INTO T VALUES (1, 'a')");
  f.RunTarget("CREATE TABLE T (Id INTEGER, Name VARCHAR(20));INSERT INTO T VALUES (NULL, 'n'), (1, 'a')");
  f.AddItem("T", "SELECT * FROM T", "SELECT * FROM T", "Id");
  f.LoadProject();
  f.OpenSource();
  f.OpenTarget();
  const TMemData& t = f.dm.TargetTable();
  // Row 0 is the (NULL, 'n') row, taken in insert order.
  QVERIFY(t.IsNullAt(0, TDM::tfOnlyInDest));
  QVERIFY(t.IsNullAt(0, TDM::tfDifference));
  QCOMPARE(f.TargetStatus("Id", "1", "OnlyInDest"), QString("0"));
  QVERIFY(f.dialogs.Messages().isEmpty());
}

// The key spec "A; B" names a field " B" (with a blank), which neither table has.
void TestCompare::blankAfterSemicolon() {
  QFETCH(TCompareBackend, backend);
  TCompareFixture f(backend);
  f.RunSource("CREATE TABLE T (A INTEGER, B VARCHAR(5));INSERT INTO T VALUES (1, 'x')");
  f.RunTarget("CREATE TABLE T (A INTEGER, B VARCHAR(5));INSERT INTO T VALUES (1, 'x')");
  f.AddItem("T", "SELECT * FROM T", "SELECT * FROM T", "A; B");
  f.LoadProject();
  f.OpenSource();
  // The field " B" is not found: each direction of the comparison says so and stops, and so
  // does the partner search that follows the load; the statuses stay empty.
  for (int i = 0; i < 3; ++i) f.dialogs.AnswerMessage(mrOk, false, "Key field \" B\" not found");
  // Each of the three queued answers must match a message that names the field. AllAnswersUsed
  // then shows that all three were asked for.
  f.OpenTarget();
  QVERIFY(f.dialogs.AllAnswersUsed());
  // Since every comparison stopped, both sides' statuses stay NULL, which reads as empty text.
  QCOMPARE(f.TargetStatus("A", "1", "OnlyInDest"), QString());
  QCOMPARE(f.SourceStatus("A", "1"), QString());
}

// With an empty key spec no row can have a partner. Every source row is only-in-source and every
// target row is only-in-target. No pair exists, so no pair can differ.
void TestCompare::emptyKeySpec() {
  QFETCH(TCompareBackend, backend);
  TCompareFixture f(backend);
  MakeOverlap(f);
  // The key spec is changed through the settings table after the project was loaded. The sides are
  // opened only after the Post, so they use the empty spec.
  f.dm.TablesMemData.Edit();
  f.dm.TablesMemData.FieldByName("PrimaryKeySpec").SetValue(QString());
  f.dm.TablesMemData.Post();
  f.OpenSource();
  f.OpenTarget();
  for (const char* id : {"1", "2", "3"}) QCOMPARE(f.SourceStatus("Id", id), QString("1"));
  for (const char* id : {"2", "3", "4"}) QCOMPARE(f.TargetStatus("Id", id, "OnlyInDest"), QString("1"));
  QCOMPARE(f.stat.Texts()[3], QString("No dual records different"));
  QCOMPARE(f.stat.Texts()[4], QString("Local records: 3"));
}

// Key (N, S). Target (1,b) pairs with source (1,b), and V agrees. Target (2,a) pairs, but
// 'changed' differs from 'z'. Target (2,b) has no partner. Rows with key (3, NULL) have a NULL key
// part, so their flags stay NULL on both sides. Source (1,a) has no target partner.
void TestCompare::compositeKey() {
  QFETCH(TCompareBackend, backend);
  TCompareFixture f(backend);
  f.RunSource(
      "CREATE TABLE T (N INTEGER, S VARCHAR(10), V VARCHAR(10));"
      "INSERT INTO T VALUES (1, 'a', 'x'), (1, 'b', 'y'), (2, 'a', 'z'), (3, NULL, 'q')");
  f.RunTarget(
      "CREATE TABLE T (N INTEGER, S VARCHAR(10), V VARCHAR(10));"
      "INSERT INTO T VALUES (1, 'b', 'y'), (2, 'a', 'changed'), (2, 'b', 'w'), (3, NULL, 'q')");
  f.AddItem("T", "SELECT * FROM T", "SELECT * FROM T", "N;S");
  f.LoadProject();
  f.OpenSource();
  f.OpenTarget();
  // Rows returns one "a|b|…" text per row. Boolean flags appear as True/False and NULL appears as
  // <null>.
  const QStringList fields{"N", "S", "OnlyInDest", "Difference"};
  QCOMPARE(TCompareFixture::Rows(f.dm.TargetTable(), fields),
           (QStringList{"1|b|False|False", "2|a|False|True", "2|b|True|False", "3|<null>|<null>|<null>"}));
  QCOMPARE(TCompareFixture::Rows(f.dm.SourceTable(), {"N", "S", "OnlyInSource"}),
           (QStringList{"1|a|True", "1|b|False", "2|a|False", "3|<null>|<null>"}));
}

// Every row is crossed with both backends. The backend name is put in front of each row name, so
// the names stay unique.
void TestCompare::typedDifferences_data() {
  QTest::addColumn<TCompareBackend>("backend");
  QTest::addColumn<QString>("sourceType");
  QTest::addColumn<QString>("sourceValue");
  QTest::addColumn<QString>("targetType");
  QTest::addColumn<QString>("targetValue");
  QTest::addColumn<bool>("different");
  struct TRow {
    const char* name;
    const char *st, *sv, *tt, *tv;
    bool diff;
  };
  // Types and values are pasted into the SQL as written, so text values carry their own quotes.
  const TRow rows[] = {
      {"integers equal", "INTEGER", "5", "INTEGER", "5", false},
      {"integer against double", "INTEGER", "5", "DOUBLE", "5.0", false},
      {"decimal trailing zeros", "DECIMAL(10,2)", "'1.50'", "DECIMAL(10,4)", "'1.5000'", false},
      {"decimals differ", "DECIMAL(10,2)", "'1.50'", "DECIMAL(10,2)", "'1.51'", true},
      {"text against number", "VARCHAR(10)", "'12'", "INTEGER", "12", false},
      {"text no number", "VARCHAR(10)", "'12a'", "INTEGER", "12", true},
      {"text case", "VARCHAR(10)", "'abc'", "VARCHAR(10)", "'ABC'", true},
      {"trailing blank", "VARCHAR(10)", "'abc '", "VARCHAR(10)", "'abc'", true},
      {"dates equal", "DATE", "'2026-03-01'", "DATE", "'2026-03-01'", false},
      {"timestamps differ", "TIMESTAMP", "'2026-03-01 10:00:00'", "TIMESTAMP", "'2026-03-01 10:00:01'", true},
  };
  for (TCompareBackend b : {cbSqliteEngine, cbOdbcSqlite})
    for (const TRow& r : rows)
      QTest::newRow(qPrintable(CompareBackendName(b) + ": " + r.name)) << b << r.st << r.sv << r.tt << r.tv << r.diff;
}

// Each side gets one row with Id 1. Only the column V differs in type and value. The Difference
// flag of that row must follow the "different" column.
void TestCompare::typedDifferences() {
  QFETCH(TCompareBackend, backend);
  QFETCH(QString, sourceType);
  QFETCH(QString, sourceValue);
  QFETCH(QString, targetType);
  QFETCH(QString, targetValue);
  QFETCH(bool, different);
  TCompareFixture f(backend);
  f.RunSource(QString("CREATE TABLE T (Id INTEGER, V %1);INSERT INTO T VALUES (1, %2)").arg(sourceType, sourceValue));
  f.RunTarget(QString("CREATE TABLE T (Id INTEGER, V %1);INSERT INTO T VALUES (1, %2)").arg(targetType, targetValue));
  f.AddItem("T", "SELECT * FROM T", "SELECT * FROM T", "Id");
  f.LoadProject();
  f.OpenSource();
  f.OpenTarget();
  QCOMPARE(f.TargetStatus("Id", "1", "Difference"), different ? QString("1") : QString("0"));
}

void TestCompare::identityAndSnapshots() {
  QFETCH(TCompareBackend, backend);
  TCompareFixture f(backend);
  MakeOverlap(f);
  // The identity field is set on the item after MakeOverlap already loaded the project. Loading
  // again makes the setting take effect, and the field then appears in neither row table.
  f.project.GetItem(0)->SetIndentityFieldName("Amount");
  // Reloads the project so the identity field name set just above is used.
  f.LoadProject();
  f.OpenSource();
  f.OpenTarget();
  QVERIFY(!f.dm.TargetTable().FindField("Amount"));
  QVERIFY(!f.dm.SourceTable().FindField("Amount"));
  // The snapshots: OrigMemData without statuses, DestMemDataCopy with them, same RecIds.
  QCOMPARE(TCompareFixture::Rows(f.dm.OrigMemData, {"RecId", "Id", "Name", "OnlyInDest", "NewField"}),
           (QStringList{"1|2|two|<null>|<null>", "2|3|THREE|<null>|<null>", "3|4|four|<null>|<null>"}));
  QCOMPARE(TCompareFixture::Rows(f.dm.DestMemDataCopy, {"RecId", "Id", "OnlyInDest", "Difference", "NewField"}),
           (QStringList{"1|2|False|False|False", "2|3|False|True|False", "3|4|True|False|False"}));
  // The source copy is taken when the source loads, before the target was there.
  QCOMPARE(TCompareFixture::Rows(f.dm.SourceMemDataCopy, {"RecId", "Id", "OnlyInSource"}),
           (QStringList{"1|1|<null>", "2|2|<null>", "3|3|<null>"}));
  // The snapshots share the loaded columns instead of copying them.
  const int name = f.dm.TargetTable().FieldByName("Name").Index();
  QVERIFY(f.dm.OrigMemData.SharesStorage(f.dm.OrigMemData.FieldByName("Name").Index(), f.dm.TargetTable(), name));
  // Closing the target closes its snapshots and keeps only RecId and the status fields.
  f.dm.CloseTarget();
  QVERIFY(!f.dm.OrigMemData.Active());
  QVERIFY(!f.dm.DestMemDataCopy.Active());
  // Six fields remain: RecId and the five status fields of the target.
  QCOMPARE(f.dm.TargetTable().FieldCount(), 6);
  QCOMPARE(f.view.CountLabel[sdTarget], QString("Not open"));
}

// A target query naming a missing table must raise ERVNonFatalError. The message starts with a
// fixed prefix, includes the database's own text naming the table, and ends with a period.
void TestCompare::queryOpenFailure() {
  QFETCH(TCompareBackend, backend);
  TCompareFixture f(backend);
  MakeOverlap(f);
  f.OpenSource();
  f.dm.TablesMemData.Edit();
  f.dm.TablesMemData.FieldByName("DestQuerySQL").SetValue(QString("SELECT * FROM NoSuchTable"));
  f.dm.TablesMemData.Post();
  try {
    // If OpenTarget returns normally, QFAIL ends the test.
    f.OpenTarget();
    QFAIL("no error");
  } catch (const ERVNonFatalError& e) {
    QVERIFY2(e.Message().startsWith("Failed to open target dataset. System message: "), qPrintable(e.Message()));
    QVERIFY2(e.Message().contains("NoSuchTable", Qt::CaseInsensitive), qPrintable(e.Message()));
    QVERIFY(e.Message().endsWith("."));
  }
  // The failure leaves the target closed and the source open. The data module is not left busy,
  // and painting is resumed (suspension count back to zero).
  QVERIFY(!f.dm.TargetTable().Active());
  QVERIFY(f.dm.SourceTable().Active());
  QVERIFY(!f.dm.Busy());
  QCOMPARE(f.view.PaintSuspension, 0);
}

// The source is opened for reading only: a source query that would change it fails with a
// message that says so, and the source keeps every row.
void TestCompare::sourceIsNeverChanged() {
  // The source query deletes rows while returning them, so it reads as a query but changes the
  // table.
  QFETCH(TCompareBackend, backend);
  TCompareFixture f(backend);
  f.RunSource("CREATE TABLE T (Id INTEGER PRIMARY KEY, Name TEXT); INSERT INTO T VALUES (1, 'a'); INSERT INTO T VALUES (2, 'b')");
  f.RunTarget("CREATE TABLE T (Id INTEGER PRIMARY KEY, Name TEXT)");
  f.AddItem("T", "DELETE FROM T RETURNING *", "SELECT * FROM T", "Id");
  f.LoadProject();
  QString message;
  try {
    f.OpenSource();
  } catch (const ERVNonFatalError& e) {
    message = e.Message();
  }
  // The error names the source side. It explains that the database was opened for reading only.
  QVERIFY2(message.contains("source: the database is open for reading only and the statement would change it"),
           qPrintable(message));
  QVERIFY(!f.dm.SourceTable().Active());
  // A separate connection to the source file shows that both rows are still there.
  TSqliteConnection check(f.sourcePath);
  check.Connect();
  QCOMPARE(check.OpenQuery("SELECT * FROM T")->RecordCount(), 2);
}

// The source alias points to a file that does not exist. One error message is expected and
// answered with OK, and the open ends in EAbort.
void TestCompare::connectionFailure() {
  TCompareFixture f(cbSqliteEngine);
  f.AddItem("T", "SELECT * FROM T", "SELECT * FROM T", "Id");
  f.LoadProject();
  f.dm.DBSetupMemData.Edit();
  f.dm.DBSetupMemData.FieldByName("SourceDBAlias").SetValue(QString("sqlite:") + f.dir.filePath("missing.db"));
  f.dm.DBSetupMemData.Post();
  // The answer is queued before the call that shows the message.
  f.dialogs.AnswerMessage(mrOk);
  QVERIFY_THROWS_EXCEPTION(EAbort, f.OpenSource());
  QCOMPARE(f.dialogs.Messages().size(), 1);
  QCOMPARE(f.dialogs.Messages()[0].Request.Type, mtError);
  QVERIFY(!f.view.Connected[sdSource]);
  QVERIFY(!f.dm.SourceConnected());
  // The failed connect must not create the database file.
  QVERIFY(!QFile::exists(f.dir.filePath("missing.db")));
  // The demo alias in lower case is no demo alias: it goes to ODBC as a data source name.
  f.dm.DBSetupMemData.Edit();
  // Lower-casing the demo alias makes it a different alias. The data module no longer treats it as
  // the demo.
  f.dm.DBSetupMemData.FieldByName("SourceDBAlias").SetValue(TDM::SourceDemoAlias().toLower());
  f.dm.DBSetupMemData.Post();
  QVERIFY(!f.dm.SourceIsDemo());
  // With the error suppressed nothing is shown; the connect still ends with a silent abort.
  const int shown = f.dialogs.Messages().size();
  // The third argument set to true suppresses the error dialog. The message count stays the same,
  // but EAbort is still thrown.
  QVERIFY_THROWS_EXCEPTION(EAbort, f.dm.ConnectSource(true, false, true));
  QCOMPARE(f.dialogs.Messages().size(), shown);
}

// FindPartner moves the first table to the partner of the second table's current row and returns
// whether it found one. It reports through the last argument whether the key could be used at all.
void TestCompare::findPartnerNeighboursAndMessages() {
  QFETCH(TCompareBackend, backend);
  TCompareFixture f(backend);
  MakeOverlap(f);
  f.OpenSource();
  f.OpenTarget();
  TMemData& s = f.dm.SourceTable();
  TMemData& t = f.dm.TargetTable();
  // Output flag. It stays false while the key fields exist, and becomes true once a key field
  // cannot be found.
  bool unusable = false;
  // Target rows are in query order, so the first row has key 2.
  t.First();  // key 2
  QVERIFY(f.dm.FindPartner(s, t, true, false, unusable));
  QCOMPARE(s.Fields(s.FieldByName("Id").Index()).AsLargeInt(), 2);
  t.Last();  // key 4: not in the source
  QVERIFY(!f.dm.FindPartner(s, t, true, false, unusable));
  QVERIFY(!unusable);
  // Moving the target to a row without partner beeps; with a partner, the source follows.
  const int beeps = f.view.Beeps;
  f.dm.SyncSourceToTarget();
  QCOMPARE(f.view.Beeps, beeps + 1);
  // First, then Next, moves to key 3. The source cursor must follow it to Id 3.
  t.First();
  t.Next();
  f.dm.SyncSourceToTarget();
  QCOMPARE(s.FieldByName("Id").AsLargeInt(), 3);
  // A key field missing from the search table: a message unless silent.
  f.dm.TablesMemData.Edit();
  f.dm.TablesMemData.FieldByName("PrimaryKeySpec").SetValue(QString("Nope"));
  f.dm.TablesMemData.Post();
  QVERIFY(f.dm.SourceTable().Active());  // the program's own post keeps both sides open
  // The fourth argument makes the search silent. It fails, sets unusable and shows nothing.
  QVERIFY(!f.dm.FindPartner(s, t, true, true, unusable));
  QVERIFY(unusable);
  // Without silence the same search shows this message. After the queued OK it throws EAbort.
  f.dialogs.AnswerMessage(mrOk, false, "Key field \"Nope\" not found in source - cannot locate record");
  QVERIFY_THROWS_EXCEPTION(EAbort, f.dm.FindPartner(s, t, true, false, unusable));
  // SyncSourceToTarget does not throw on the bad key. It reports the problem to the view once,
  // counted in KeyProblems.
  const int problems = f.view.KeyProblems;
  f.dm.SyncSourceToTarget();
  QCOMPARE(f.view.KeyProblems, problems + 1);
}

// There are 200 equal rows, and the target changes V on every tenth Id. That gives 20 differences
// (Ids 10, 20, …, 200), and every source row has a partner.
void TestCompare::shuffledTargetMatches() {
  QFETCH(TCompareBackend, backend);
  TCompareFixture f(backend);
  QString values;
  for (int i = 1; i <= 200; ++i) values += QString("%1(%2, 'v%3')").arg(i > 1 ? "," : "").arg(i).arg(i);
  f.RunSource("CREATE TABLE T (Id INTEGER, V VARCHAR(10));INSERT INTO T VALUES " + values);
  f.RunTarget("CREATE TABLE T (Id INTEGER, V VARCHAR(10));INSERT INTO T VALUES " + values +
              ";UPDATE T SET V = 'x' WHERE Id % 10 = 0");
  // The target is read in a shuffled order. For example, Id 1 sorts at 7919 % 211 = 112 and Id 2
  // at 15838 % 211 = 13, so Id 2 comes before Id 1. Matching must not rely on both sides sharing
  // an order.
  f.AddItem("T", "SELECT * FROM T", "SELECT * FROM T ORDER BY (Id * 7919) % 211", "Id");
  f.LoadProject();
  f.OpenSource();
  f.OpenTarget();
  // The fourth count is the number of rows with differences: the 20 changed Ids. The fifth count
  // stays 0.
  QCOMPARE(f.dm.Counts()[3], 20);
  QCOMPARE(f.dm.Counts()[4], 0);
  for (int row = 0; row < 200; ++row) QVERIFY(!f.dm.SourceTable().BoolAt(row, TDM::sfOnlyInSource));
}

namespace {

// The statuses the comparison rules give, found by trying every pair of rows: per target row
// "OnlyInDest/Difference" and per source row "OnlyInSource", "" for a status left NULL.
struct TReferenceStatuses {
  // One text per row in row order. A target row reads "OnlyInDest/Difference", such as "1/0". A
  // source row reads its OnlyInSource flag.
  QStringList Target, Source;
};

// A NULL cell equals only another NULL. Two values are compared as QVariants.
bool SameCell(const TMemData& a, int ra, int fa, const TMemData& b, int rb, int fb) {
  if (a.IsNullAt(ra, fa) || b.IsNullAt(rb, fb)) return a.IsNullAt(ra, fa) && b.IsNullAt(rb, fb);
  return a.ValueAt(ra, fa) == b.ValueAt(rb, fb);
}

// Computes the expected statuses from the loaded tables themselves. Key fields are found by name
// on each side, so their positions may differ between source and target.
TReferenceStatuses Reference(const TMemData& source, const TMemData& target, const QStringList& keys) {
  std::vector<std::pair<int, int>> keyFields;  // (source field, target field)
  for (const QString& k : keys) keyFields.emplace_back(source.FieldByName(k).Index(), target.FieldByName(k).Index());
  // A row whose key has any NULL part takes no part in matching. Its statuses are expected to stay
  // NULL.
  auto keyNull = [&](const TMemData& t, int row, bool isSource) {
    for (const auto& [fs, ft] : keyFields)
      if (t.IsNullAt(row, isSource ? fs : ft)) return true;
    return false;
  };
  // Keys as text (integers and texts here, so equal text means equal values); the first source
  // row of each key is the partner.
  auto keyText = [&](const TMemData& t, int row, bool isSource) {
    QStringList parts;
    for (const auto& [fs, ft] : keyFields) parts << t.ValueAt(row, isSource ? fs : ft).toString();
    // Parts are joined with a separator character, so keys ("1","2") and ("12","") give different
    // texts ("1␟2" and "12␟").
    return parts.join(QChar(0x1f));
  };
  QHash<QString, int> firstSource;
  QSet<QString> targetKeys;
  // Walking backwards lets earlier rows overwrite later ones in the hash. If source rows 0 and 2
  // share a key, row 2 is inserted first and row 0 replaces it, so row 0 becomes the partner.
  for (int s = source.RecordCount() - 1; s >= 0; --s)
    if (!keyNull(source, s, true)) firstSource.insert(keyText(source, s, true), s);
  // The set of every non-NULL target key decides the source flags. Repeats in the target do not
  // matter.
  for (int t = 0; t < target.RecordCount(); ++t)
    if (!keyNull(target, t, false)) targetKeys.insert(keyText(target, t, false));
  auto text = [](const QString& a, const QString& b) { return a + "/" + b; };
  TReferenceStatuses r;
  for (int t = 0; t < target.RecordCount(); ++t) {
    if (keyNull(target, t, false)) {
      r.Target << text("", "");
      continue;
    }
    // -1 means no partner. The row is then "1/0", since a missing partner cannot differ.
    const int partner = firstSource.value(keyText(target, t, false), -1);
    bool different = false;
    // Compares every data field from tfFirstData on against the source field with the same name.
    // Fields the source lacks are skipped, and the loop stops at the first difference.
    if (partner >= 0)
      for (int f = TDM::tfFirstData; f < target.FieldCount() && !different; ++f)
        if (const TField* sf = source.FindField(target.Fields(f).FieldName))
          different = !SameCell(target, t, f, source, partner, sf->Index());
    r.Target << text(partner < 0 ? "1" : "0", different ? "1" : "0");
  }
  for (int s = 0; s < source.RecordCount(); ++s)
    r.Source << (keyNull(source, s, true) ? QString() : QString(targetKeys.contains(keyText(source, s, true)) ? "0" : "1"));
  return r;
}

// Reads the flags the comparison actually wrote, in the same text form as Reference, so the two
// lists compare directly.
TReferenceStatuses Actual(const TMemData& source, const TMemData& target) {
  auto flag = [](const TMemData& t, int row, int field) {
    // A NULL flag becomes an empty string, matching the empty texts Reference gives for NULL-key
    // rows.
    return t.IsNullAt(row, field) ? QString() : QString(t.BoolAt(row, field) ? "1" : "0");
  };
  TReferenceStatuses r;
  for (int t = 0; t < target.RecordCount(); ++t)
    r.Target << flag(target, t, TDM::tfOnlyInDest) + "/" + flag(target, t, TDM::tfDifference);
  for (int s = 0; s < source.RecordCount(); ++s) r.Source << flag(source, s, TDM::sfOnlyInSource);
  return r;
}

// Rows with keys and values from small sets, so that keys repeat, meet NULLs and rows agree.
QString RandomRows(QRandomGenerator& random, int rows) {
  auto pick = [&](const QStringList& choices) { return choices[int(random.bounded(choices.size()))]; };
  QString sql;
  for (int i = 0; i < rows; ++i) {
    const QString id = random.bounded(20) == 0 ? "NULL" : QString::number(random.bounded(1, rows * 2 / 3 + 2));
    // Each row is (Id, K, A, B) for the table that randomPairMatchesReference creates. Every row
    // after the first starts with a comma.
    sql +=
        QString("%1(%2, %3, %4, %5)")
            .arg(i ? "," : "", id, pick({"'a'", "'b'", "'A'", "NULL"}), pick({"1", "2", "NULL"}), pick({"'x'", "'y'", "NULL"}));
  }
  return sql;
}

}  // namespace

// Every row uses the same rules. Only the key spec, the size and the seed change, and the row
// names say which load path each size is meant to reach.
void TestCompare::randomPairMatchesReference_data() {
  QTest::addColumn<QString>("keySpec");
  QTest::addColumn<int>("rows");
  QTest::addColumn<int>("seed");
  QTest::newRow("single key, 60 rows") << "Id" << 60 << 1;
  QTest::newRow("single key, other draw") << "Id" << 60 << 2;
  QTest::newRow("composite key") << "Id;K" << 60 << 3;
  QTest::newRow("single key, 5000 rows in blocks") << "Id" << 5000 << 4;
  QTest::newRow("composite key, 5000 rows in blocks") << "Id;K" << 5000 << 5;
  QTest::newRow("single key, 40000 rows on two threads") << "Id" << 40000 << 6;
  QTest::newRow("composite key, 40000 rows on two threads") << "Id;K" << 40000 << 7;
}

void TestCompare::randomPairMatchesReference() {
  QFETCH(QString, keySpec);
  QFETCH(int, rows);
  QFETCH(int, seed);
  // A fixed seed makes each row repeatable. Source and target rows come one after the other from
  // one generator, so they differ.
  QRandomGenerator random{quint32(seed)};
  TCompareFixture f(cbSqliteEngine);
  f.RunSource("CREATE TABLE T (Id INTEGER, K VARCHAR(5), A INTEGER, B VARCHAR(10));INSERT INTO T VALUES " +
              RandomRows(random, rows));
  f.RunTarget("CREATE TABLE T (Id INTEGER, K VARCHAR(5), A INTEGER, B VARCHAR(10));INSERT INTO T VALUES " +
              RandomRows(random, rows));
  f.AddItem("T", "SELECT * FROM T", "SELECT * FROM T", keySpec);
  f.LoadProject();
  f.OpenSource();
  f.OpenTarget();
  TMemData& source = f.dm.SourceTable();
  TMemData& target = f.dm.TargetTable();
  // The key spec here has no blanks, so splitting it yields the field names unchanged.
  const QStringList keys = keySpec.split(';');
  TReferenceStatuses expected = Reference(source, target, keys);
  TReferenceStatuses actual = Actual(source, target);
  QCOMPARE(actual.Target, expected.Target);
  QCOMPARE(actual.Source, expected.Source);

  // Edits outside loading post row by row; comparing both again follows the new values.
  const int b = target.FieldByName("B").Index();
  for (int row = 0; row < target.RecordCount(); row += 7) {
    target.SetRecNo(row + 1);
    target.Edit();
    target.Fields(b).SetValue(row % 2 ? QVariant("x") : QVariant());
    target.Post();
  }
  // CompareBoth runs the comparison again over the edited rows. Both reference and actual are then
  // rebuilt.
  f.dm.CompareBoth();
  expected = Reference(source, target, keys);
  actual = Actual(source, target);
  QCOMPARE(actual.Target, expected.Target);
  QCOMPARE(actual.Source, expected.Source);

  // The sync marking leaves every target row with the statuses the rules give (the copied rows'
  // flags are written in place, not posted), and counts that a fresh count repeats.
  f.actions.Execute("ChangeDataToEqualSourceAction");
  QCOMPARE(f.MessageTexts(), QStringList());
  QCOMPARE(Actual(source, target).Target, Reference(source, target, keys).Target);
  QCOMPARE(Actual(source, target).Source, Reference(source, target, keys).Source);
  const auto counts = f.dm.Counts();
  // A random pair always leaves work of both kinds, so a zero would mean the marking did nothing.
  QVERIFY(counts[0] > 0 && counts[2] > 0);
  // CountMarks recounts from the row flags. It must give the counts the marking kept as it went.
  f.dm.CountMarks();
  QCOMPARE(f.dm.Counts(), counts);
  const QStringList before =
      TCompareFixture::Rows(target, {"Id", "K", "A", "B", "OnlyInDest", "Difference", "NewField", "UpdateField", "Del"});
  // Comparing the target with the source again, one posted row at a time, must leave every shown
  // field exactly as it was.
  f.dm.CompareTargetWithSource();  // posted row by row
  QCOMPARE(TCompareFixture::Rows(target, {"Id", "K", "A", "B", "OnlyInDest", "Difference", "NewField", "UpdateField", "Del"}),
           before);

  // Marking every row for deletion recompares all of them in place (many rows: on two threads):
  // statuses spoilt beforehand come back as the rules give them (rows with a null key keep
  // theirs, which are null).
  std::vector<qint8> spoilt(size_t(target.RecordCount()));
  for (size_t i = 0; i < spoilt.size(); ++i)
    spoilt[i] = target.IsNullAt(int(i), TDM::tfOnlyInDest) ? qint8(-1) : qint8(i % 3 == 0);
  target.SetBoolsAt(TDM::tfOnlyInDest, 0, spoilt.data(), int(spoilt.size()));
  target.SetBoolsAt(TDM::tfDifference, 0, spoilt.data(), int(spoilt.size()));
  // The action leaves no messages and must restore the target flags that Reference computes.
  f.actions.Execute("DeleteAllRecordsFromDestinationAction");
  QCOMPARE(f.MessageTexts(), QStringList());
  QCOMPARE(Actual(source, target).Target, Reference(source, target, keys).Target);
}

namespace {

// Rows of every kind the row tables store, drawn from small sets so that values agree, differ and
// meet NULLs; keys 1..rows (unique) or drawn (repeating), numbers or text.
QString KindRows(QRandomGenerator& random, int rows, bool uniqueKeys, bool textKeys) {
  auto pick = [&](const QStringList& choices) { return choices[int(random.bounded(choices.size()))]; };
  QString sql;
  for (int i = 0; i < rows; ++i) {
    const int id = uniqueKeys ? i + 1 : int(random.bounded(1, rows / 2 + 2));
    const QString key = textKeys ? QString("'k%1'").arg(id) : QString::number(id);
    // The first arg call fills %1 to %6. The second call fills the remaining %7 to %9 (Stamp,
    // Flag, Note).
    sql += QString("%1(%2, %3, %4, %5, %6, %7, %8, %9)")
               .arg(i ? "," : "", key, pick({"'ab'", "'abcdefg'", "''", "NULL"}), pick({"1", "2", "NULL"}),
                    pick({"1.5", "0.1", "NULL"}), pick({"'1.50'", "'2.25'", "NULL"}))
               .arg(pick({"'2026-01-02 03:04:05.123456'", "'2026-01-02 03:04:05.123'", "'1999-12-31 23:59:59'", "NULL"}),
                    pick({"0", "1", "NULL"}), pick({"'x'", "'y'", "NULL"}));
  }
  return sql;
}

// Everything the sync marking leaves behind: the target's rows with their statuses, the source's
// statuses, the copy of the target, the counts, the cursor, the messages and the script.
struct TMarkingOutcome {
  // Each list holds one text per row or line, so two runs can be compared list by list.
  QStringList Target, Source, Copy, Script, Messages;
  // The five counts reported by Counts() after the commands.
  std::array<int, 5> Counts{};
  int TargetRecNo = 0;
};

// Builds a new fixture on every call, so the bulk run and the row-by-row run start from identical
// databases. Only the bulk flag passed to the marking differs.
TMarkingOutcome RunSyncMarking(const QString& keySpec, const QString& sourceRows, const QString& targetRows,
                               const QString& targetNameType, const QStringList& commands, bool bulk) {
  TCompareFixture f(cbSqliteEngine);
  const QString columns =
      "(Id %1, Name %2, Qty INTEGER, Price DOUBLE PRECISION, Amount DECIMAL(10,2), Stamp TIMESTAMP, "
      "Flag BOOLEAN, Note TEXT)";
  // KindRows puts 'k in text keys only, so the key column type follows how the rows were drawn.
  const QString keyType = sourceRows.contains("'k") ? "VARCHAR(10)" : "INTEGER";
  f.RunSource("CREATE TABLE T " + columns.arg(keyType, "VARCHAR(10)") + ";INSERT INTO T VALUES " + sourceRows);
  // The target can declare Name with another type, such as a shorter VARCHAR.
  f.RunTarget("CREATE TABLE T " + columns.arg(keyType, targetNameType) + ";INSERT INTO T VALUES " + targetRows);
  // The destination table name is needed for the statements to name a table.
  f.AddItem("T", "SELECT * FROM T", "SELECT * FROM T", keySpec).SetDestTableName("T");
  f.LoadProject();
  f.OpenSource();
  f.OpenTarget();
  // Must be set after both sides are open and before the commands run.
  f.actions.Marking().SetBulkAllowed(bulk);
  for (const QString& command : commands) f.actions.Execute(command);
  TMarkingOutcome o;
  QStringList targetFields, copyFields;
  for (int i = 0; i < f.dm.TargetTable().FieldCount(); ++i) targetFields << f.dm.TargetTable().Fields(i).FieldName;
  for (int i = 0; i < f.dm.DestMemDataCopy.FieldCount(); ++i) copyFields << f.dm.DestMemDataCopy.Fields(i).FieldName;
  o.Target = TCompareFixture::Rows(f.dm.TargetTable(), targetFields);
  o.Source = TCompareFixture::Rows(f.dm.SourceTable(), {"RecId", "OnlyInSource"});
  o.Copy = TCompareFixture::Rows(f.dm.DestMemDataCopy, copyFields);
  o.Counts = f.dm.Counts();
  // The target cursor position is also compared, so both paths must leave it on the same row.
  o.TargetRecNo = f.dm.TargetTable().RecNo();
  o.Messages = f.MessageTexts();
  GenerateCurrentItemStatements(f.dm, f.actions, "Target Table Name", [&](QString&& line) { o.Script << line; });
  return o;
}

}  // namespace

// A long SQLite result is read on one thread for its first rows and through the two-thread
// pipeline after them: the same values of every storage class give the same cells either way.
void TestCompare::longResultReadAlikeOnBothThreads() {
  // Row i takes its cells from j = i % half, so row i + half repeats row i. Every row of the
  // second half must then read exactly like its twin in the first half.
  TCompareFixture f(cbSqliteEngine);
  const QStringList values[] = {
      {"5", "2.0", "'7'", "NULL"},  // I INTEGER
      {"1", "2.5", "'3.25'", "NULL"},  // D DOUBLE
      {"12", "1.5", "'x''y'", "X'41'", "NULL", "''"},  // T VARCHAR
      {"3", "4.75", "'5.5'", "NULL"},  // M DECIMAL
      {"'2026-01-02 03:04:05.5'", "1700000000", "2460000.5", "NULL"},  // S TIMESTAMP
      {"X'00FF'", "''", "'txt'", "zeroblob(0)", "7", "NULL"},  // B BLOB
  };
  const int half = 4200;  // more than the rows read before the pipeline starts
  QString rows;
  for (int i = 0; i < 2 * half; ++i) {
    const int j = i % half;
    QStringList cells{QString::number(i)};
    // Column c cycles through its values every c + 1 rows. For the text column (c = 2), j = 6
    // gives 6 / 3 = 2, which picks "'x''y'".
    for (int c = 0; c < 6; ++c) cells << values[c][(j / (c + 1)) % values[c].size()];
    rows += QString("%1(%2)").arg(i ? "," : "", cells.join(", "));
  }
  f.RunSource(
      "CREATE TABLE L (Id INTEGER, I INTEGER, D DOUBLE PRECISION, T VARCHAR(10), M DECIMAL(10,2), S TIMESTAMP, "
      "B BLOB);INSERT INTO L VALUES " +
      rows);
  // Only the source is opened, so the target just needs a table to exist.
  f.RunTarget("CREATE TABLE L (Id INTEGER)");
  // Ordering by Id makes stored row i hold Id i, so twins sit exactly half apart.
  f.AddItem("L", "SELECT * FROM L ORDER BY Id", "SELECT * FROM L", "Id");
  f.LoadProject();
  f.OpenSource();
  const TMemData& t = f.dm.SourceTable();
  QCOMPARE(t.RecordCount(), 2 * half);
  const QStringList fields{"I", "D", "T", "M", "S", "B"};
  for (int j = 0; j < half; ++j)
    for (const QString& name : fields) {
      const int field = t.FieldByName(name).Index();
      QCOMPARE(t.IsNullAt(j + half, field), t.IsNullAt(j, field));
      QCOMPARE(t.ValueAt(j + half, field), t.ValueAt(j, field));
    }
  // This is row 6 of the second half, whose text is the SQL literal 'x''y'. It must read back with
  // a single quote.
  QCOMPARE(t.DisplayTextAt(6 + half, t.FieldByName("T").Index()), QString("x'y"));
}

// The target's query run ahead while the source loads gives what loading the two one after the
// other gives: the same rows and statuses, the same messages and open states when a side fails.
void TestCompare::prefetchedTargetQuery_data() {
  // Each row gives the two queries. The test runs them once with the target query started ahead
  // and once without, and requires the same outcome.
  QTest::addColumn<QString>("sourceSql");
  QTest::addColumn<QString>("targetSql");
  QTest::newRow("both load") << "SELECT * FROM T"
                             << "SELECT * FROM T";
  QTest::newRow("target query fails") << "SELECT * FROM T"
                                      << "SELECT * FROM Missing";
  QTest::newRow("source query fails") << "SELECT * FROM Missing"
                                      << "SELECT * FROM T";
  QTest::newRow("lower-case select after blanks") << "SELECT * FROM T"
                                                  << "  select * from T";
  // A query starting with WITH is not taken ahead, per the row name. The result must still equal
  // the plain run.
  QTest::newRow("target not taken ahead") << "SELECT * FROM T"
                                          << "WITH Q AS (SELECT * FROM T) SELECT * FROM Q";
}

void TestCompare::prefetchedTargetQuery() {
  QFETCH(QString, sourceSql);
  QFETCH(QString, targetSql);
  struct TOutcome {
    QStringList Errors, Messages, Source, Target;
    bool SourceOpen = false, TargetOpen = false;
  };
  // Builds a new fixture on each call. Both sides are connected but not opened. Each side is then
  // opened on its own, and a failure on one side is recorded without stopping the other.
  auto run = [&](bool prefetch) {
    TCompareFixture f(cbSqliteEngine);
    QString rows;
    for (int i = 1; i <= 5000; ++i) rows += QString("%1(%2, 'v%3')").arg(i > 1 ? "," : "").arg(i).arg(i % 7);
    f.RunSource("CREATE TABLE T (Id INTEGER, V VARCHAR(10));INSERT INTO T VALUES " + rows);
    f.RunTarget("CREATE TABLE T (Id INTEGER, V VARCHAR(10));INSERT INTO T VALUES " + rows +
                ";UPDATE T SET V = 'x' WHERE Id % 9 = 0");
    f.AddItem("T", sourceSql, targetSql, "Id");
    f.LoadProject();
    f.dm.ConnectSource(true, false, false);
    f.dm.ConnectTarget(true, false, false);
    TOutcome o;
    if (prefetch) f.dm.PrefetchTargetQuery();
    for (TSide side : {sdSource, sdTarget}) {
      try {
        f.dm.OpenSide(side, false);
      } catch (const std::exception& e) {
        // The exception is kept as the text the message viewer would show, so the two runs compare
        // as strings.
        o.Errors << TPrjMsgViewer::ExceptionText(e);
      }
    }
    o.Messages = f.MessageTexts();
    o.SourceOpen = f.dm.SourceTable().Active();
    o.TargetOpen = f.dm.TargetTable().Active();
    // Rows are read only from an open side, because a closed side has no rows.
    if (o.SourceOpen) o.Source = TCompareFixture::Rows(f.dm.SourceTable(), {"RecId", "OnlyInSource", "Id", "V"});
    if (o.TargetOpen) o.Target = TCompareFixture::Rows(f.dm.TargetTable(), {"RecId", "OnlyInDest", "Difference", "Id", "V"});
    return o;
  };
  const TOutcome plain = run(false);
  const TOutcome ahead = run(true);
  QCOMPARE(ahead.Errors, plain.Errors);
  QCOMPARE(ahead.Messages, plain.Messages);
  QCOMPARE(ahead.SourceOpen, plain.SourceOpen);
  QCOMPARE(ahead.TargetOpen, plain.TargetOpen);
  QCOMPARE(ahead.Source, plain.Source);
  QCOMPARE(ahead.Target, plain.Target);
  // Makes sure no row fails on both sides, which would leave nothing to compare.
  QVERIFY(plain.SourceOpen || plain.TargetOpen);
}

// A change made through the target connection while its query runs ahead (the script runner and
// the demo run take the connection itself) waits for the query and drops its rows: the target
// then loads with the change.
void TestCompare::targetUsedWhileItsQueryRunsAhead_data() {
  QTest::addColumn<QString>("use");
  QTest::newRow("the connection itself") << "connection";
  QTest::newRow("a statement of the module") << "statement";
  QTest::newRow("a transaction of the module") << "transaction";
}

// The target query is started ahead, and then the target connection is used for a change through
// one of three routes. The table loaded afterwards must show the change on Id 1. Since the source
// was not changed, that row now differs.
void TestCompare::targetUsedWhileItsQueryRunsAhead() {
  QFETCH(QString, use);
  TCompareFixture f(cbSqliteEngine);
  QString rows;
  for (int i = 1; i <= 20000; ++i) rows += QString("%1(%2, 'v%3')").arg(i > 1 ? "," : "").arg(i).arg(i % 7);
  f.RunSource("CREATE TABLE T (Id INTEGER, V VARCHAR(10));INSERT INTO T VALUES " + rows);
  f.RunTarget("CREATE TABLE T (Id INTEGER, V VARCHAR(10));INSERT INTO T VALUES " + rows);
  f.AddItem("T", "SELECT * FROM T", "SELECT * FROM T", "Id");
  f.LoadProject();
  f.dm.ConnectSource(true, false, false);
  f.dm.ConnectTarget(true, false, false);
  f.dm.PrefetchTargetQuery();
  const QString change = "UPDATE T SET V = 'changed' WHERE Id = 1";
  if (use == "connection") {
    // The raw connection of the target side, used directly.
    f.dm.Connection(sdTarget)->ExecSQL(change);
  } else if (use == "statement") {
    f.dm.ExecuteStatement(change);
  } else {
    // The change is made inside a transaction of the data module, which is committed before the
    // sides are opened.
    f.dm.StartTransaction();
    f.dm.ExecuteStatement(change);
    f.dm.CommitTransaction();
  }
  // Using the connection must not disconnect the target.
  QVERIFY(f.dm.TargetConnected());
  f.dm.OpenSide(sdSource, false);
  f.dm.OpenSide(sdTarget, false);
  const TMemData& t = f.dm.TargetTable();
  QCOMPARE(t.RecordCount(), 20000);
  // Row 0 holds Id 1, and its V must be the changed value, not the value the early query read.
  QCOMPARE(t.TextAt(0, t.FieldByName("V").Index()).toString(), QString("changed"));
  QCOMPARE(f.TargetStatus("Id", "1", "Difference"), QString("1"));
}

// Each row runs the same commands with the bulk path on and off. allEqualAfter is true only where
// a sync can make every pair equal: a single key that is unique on both sides.
void TestCompare::bulkMarkingMatchesRowByRow_data() {
  QTest::addColumn<QString>("keySpec");
  QTest::addColumn<bool>("uniqueKeys");
  QTest::addColumn<bool>("textKeys");
  QTest::addColumn<QString>("targetNameType");
  QTest::addColumn<bool>("allEqualAfter");
  QTest::addColumn<QStringList>("commands");
  const QStringList sync{"ChangeDataToEqualSourceAction"};
  QTest::newRow("unique integer keys") << "Id" << true << false << "VARCHAR(10)" << true << sync;
  QTest::newRow("unique text keys") << "Id" << true << true << "VARCHAR(10)" << true << sync;
  // Target Name is VARCHAR(8). KindRows' longest name is 'abcdefg' (7 characters), so every value
  // still fits.
  QTest::newRow("target text column shorter, values fit") << "Id" << true << false << "VARCHAR(8)" << true << sync;
  QTest::newRow("repeated keys") << "Id" << false << false << "VARCHAR(10)" << false << sync;
  QTest::newRow("composite key") << "Id;Qty" << true << false << "VARCHAR(10)" << false << sync;
  // Three commands in sequence: copy the source-only rows, update the rows that differ, then mark
  // every target row for deletion.
  QTest::newRow("copy, then mark all for deletion")
      << "Id" << true << false << "VARCHAR(10)" << false
      << QStringList{"CopySourceOnlyRecordsToDestAction", "ChangeRecsWithDifferencesToEqualSourceAction",
                     "DeleteAllRecordsFromDestinationAction"};
}

// Seed 7 makes both runs use the same rows. The 460 target rows are drawn after the 400 source
// rows, so the target has keys of its own.
void TestCompare::bulkMarkingMatchesRowByRow() {
  QFETCH(QString, keySpec);
  QFETCH(bool, uniqueKeys);
  QFETCH(bool, textKeys);
  QFETCH(QString, targetNameType);
  QFETCH(bool, allEqualAfter);
  QFETCH(QStringList, commands);
  QRandomGenerator random{7};
  const QString sourceRows = KindRows(random, 400, uniqueKeys, textKeys);
  // The target misses some source keys and has keys of its own.
  const QString targetRows = KindRows(random, 460, uniqueKeys, textKeys);
  const TMarkingOutcome rowByRow = RunSyncMarking(keySpec, sourceRows, targetRows, targetNameType, commands, false);
  const TMarkingOutcome bulk = RunSyncMarking(keySpec, sourceRows, targetRows, targetNameType, commands, true);
  // The bulk run must show no messages. The row-by-row run's messages count only through the other
  // fields that are compared.
  QCOMPARE(bulk.Messages, QStringList());
  QCOMPARE(bulk.Target, rowByRow.Target);
  QCOMPARE(bulk.Source, rowByRow.Source);
  QCOMPARE(bulk.Copy, rowByRow.Copy);
  QCOMPARE(bulk.Counts, rowByRow.Counts);
  QCOMPARE(bulk.TargetRecNo, rowByRow.TargetRecNo);
  QCOMPARE(bulk.Script, rowByRow.Script);
  // Every row draws enough differing values that at least one update must be produced.
  QVERIFY(bulk.Counts[1] > 0);  // updates
  QVERIFY(bulk.Script.size() > 10);
  // Values copied whole (date-times with their microseconds): no row is left different.
  if (allEqualAfter) QCOMPARE(bulk.Counts[3], 0);
}

// The source sorted by another field (its visible rows are not its stored rows), and no target
// row of the first block has a partner: what the searches build on first use must be ready
// before the rows are shared out between threads.
void TestCompare::sortedSourceOnTwoThreads() {
  // Source Ids run from 5001 to 45000 and target Ids from 1 to 40000. Target rows 1..5000 have no
  // partner, which gives exactly 5000 "1/0".
  TCompareFixture f(cbSqliteEngine);
  const QString create = "CREATE TABLE T (Id INTEGER, K VARCHAR(5), A INTEGER, B VARCHAR(10));";
  f.RunSource(create +
              "INSERT INTO T WITH RECURSIVE c(x) AS (SELECT 5001 UNION ALL SELECT x + 1 FROM c WHERE x < 45000) "
              "SELECT x, 'k', x % 97, 'v' || (x % 13) FROM c");
  f.RunTarget(create +
              "INSERT INTO T WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 40000) "
              "SELECT x, 'k', x % 97, 'v' || (x % 11) FROM c");
  f.AddItem("T", "SELECT * FROM T", "SELECT * FROM T", "Id");
  f.LoadProject();
  f.OpenSource();
  TMemData& source = f.dm.SourceTable();
  // Sorting the source by A changes its visible order. The first visible row is then no longer Id
  // 5001, the first stored row.
  source.SetSortedField("A");
  QVERIFY(source.ValueAt(0, source.FieldByName("Id").Index()).toInt() != 5001);
  // The target opens only after the sort, so the comparison runs against the sorted source.
  f.OpenTarget();
  TMemData& target = f.dm.TargetTable();
  QCOMPARE(f.MessageTexts(), QStringList());
  const TReferenceStatuses expected = Reference(source, target, {"Id"});
  const TReferenceStatuses actual = Actual(source, target);
  QCOMPARE(actual.Target, expected.Target);
  QCOMPARE(actual.Source, expected.Source);
  // Both outcomes must actually occur, so a run that finds no differences or differs everywhere
  // cannot pass.
  QVERIFY(actual.Target.count("1/0") == 5000 && actual.Target.contains("0/1") && actual.Target.contains("0/0"));
}

namespace {

// The statements of the current item, one line each.
QStringList ScriptOf(TCompareFixture& f) {
  // Collects the statements GenerateCurrentItemStatements writes for the current item, one line
  // each, in the order produced.
  QStringList lines;
  GenerateCurrentItemStatements(f.dm, f.actions, "Target Table Name", [&](QString&& line) { lines << line; });
  return lines;
}

}  // namespace

// A user's column named like a status field, in any case, is a data column like any other: it is
// loaded, compared and scripted, and the statuses stay apart from it.
void TestCompare::columnNamedLikeStatus_data() {
  // Adds only the backend column. This slot builds its own rows, one per backend and name.
  AddCompareBackendColumn();
  QTest::addColumn<QString>("column");
  for (TCompareBackend b : {cbSqliteEngine, cbOdbcSqlite})
    for (const char* name : {"Del", "del", "NewField", "updatefield", "OnlyInDest", "DIFFERENCE", "OnlyInSource"})
      QTest::newRow(qPrintable(CompareBackendName(b) + ": " + name)) << b << QString(name);
}

void TestCompare::columnNamedLikeStatus() {
  QFETCH(TCompareBackend, backend);
  QFETCH(QString, column);
  TCompareFixture f(backend);
  // The column name is pasted unquoted into the CREATE statement, so its case is exactly as given.
  const QString create = QString("CREATE TABLE Item (ID INTEGER, Name VARCHAR(10), %1 INTEGER);").arg(column);
  // Source row 5 exists only in the source, and key 4 has 5 against the target's 6. Those are the
  // two things the sync must act on.
  f.RunSource(create + "INSERT INTO Item VALUES (1, 'a', 0), (2, 'b', 1), (3, 'c', 2), (4, 'd', 5), (5, 'e', 1)");
  f.RunTarget(create + "INSERT INTO Item VALUES (1, 'a', 0), (2, 'b', 1), (3, 'c', 2), (4, 'd', 6)");
  f.AddItem("Item", "SELECT * FROM Item", "SELECT * FROM Item", "ID").SetDestTableName("Item");
  f.LoadProject();
  f.OpenSource();
  f.OpenTarget();
  const TMemData& source = f.dm.SourceTable();
  const TMemData& target = f.dm.TargetTable();
  // On both sides the user's column is found under its own name as a plain data field with tag 0,
  // not as a status field.
  for (const TMemData* table : {&source, &target}) {
    const TField* data = table->FindField(column);
    QVERIFY(data);
    QCOMPARE(data->FieldName, column);
    QCOMPARE(data->Tag, 0);
    QCOMPARE(data->FieldKind, fkData);
  }
  QCOMPARE(TCompareFixture::Rows(target, {"ID", column}), (QStringList{"1|0", "2|1", "3|2", "4|6"}));
  QCOMPARE(TCompareFixture::Rows(f.dm.OrigMemData, {"ID", column}), (QStringList{"1|0", "2|1", "3|2", "4|6"}));
  QCOMPARE(TCompareFixture::Rows(f.dm.DestMemDataCopy, {"ID", column}), (QStringList{"1|0", "2|1", "3|2", "4|6"}));
  // The status fields keep their places and tags, and their own values.
  const QStringList statusNames{"OnlyInDest", "Difference", "NewField", "UpdateField", "Del"};
  // The status fields occupy positions 1 to 5 after RecId. FindStatusField must return those
  // fields even when a data column has the same name in another case.
  for (int i = 0; i < statusNames.size(); ++i) {
    QCOMPARE(target.Fields(i + 1).FieldName, statusNames[i]);
    QCOMPARE(target.Fields(i + 1).Tag, 555);
    QCOMPARE(target.FindStatusField(statusNames[i]), &target.Fields(i + 1));
  }
  QCOMPARE(source.FindStatusField("OnlyInSource"), &source.Fields(TDM::sfOnlyInSource));
  for (const char* id : {"1", "2", "3", "4"}) {
    // After a load, Del and UpdateField are NULL, while OnlyInDest and NewField are "0". Only key
    // 4 differs.
    QCOMPARE(f.TargetStatus("ID", id, "Del"), QString());
    QCOMPARE(f.TargetStatus("ID", id, "UpdateField"), QString());
    QCOMPARE(f.TargetStatus("ID", id, "OnlyInDest"), QString("0"));
    QCOMPARE(f.TargetStatus("ID", id, "NewField"), QString("0"));
    QCOMPARE(f.TargetStatus("ID", id, "Difference"), QString(id == QString("4") ? "1" : "0"));
  }
  QCOMPARE(f.SourceStatus("ID", "5"), QString("1"));
  QCOMPARE(f.SourceStatus("ID", "2"), QString("0"));
  // Only the fourth count (differences) is non-zero before any marking.
  QCOMPARE(f.dm.Counts(), (std::array<int, 5>{0, 0, 0, 1, 0}));
  // Loaded rows carry no marks: nothing but the differing value and the source-only row is scripted.
  f.actions.Execute("ChangeDataToEqualSourceAction");
  QCOMPARE(f.dialogs.Messages().size(), 0);
  // The sync changes key 4 to 5 and appends source row 5.
  QCOMPARE(TCompareFixture::Rows(target, {"ID", column}), (QStringList{"1|0", "2|1", "3|2", "4|5", "5|1"}));
  // The script has a header, one UPDATE that keeps the old value in a comment, and one INSERT. The
  // user's column appears in both statements under its own name.
  QCOMPARE(ScriptOf(f), (QStringList{"/* Statements for Merge Setup Item \"Item\" */",
                                     QString("UPDATE Item SET %1 = 5/*  Was: 6 */ WHERE ID = 4;").arg(column),
                                     QString("INSERT INTO Item (ID, Name, %1) VALUES (5, 'e', 1);").arg(column)}));
}

// Rows that the key cannot single out (a NULL key field, a key that several rows have) are
// counted on both sides after the load and reported, with the first repeated keys.
void TestCompare::keyProblemsReported_data() {
  // Adds only the backend column. Each row below is crossed with both backends.
  AddCompareBackendColumn();
  QTest::addColumn<QString>("keySpec");
  QTest::addColumn<QString>("sourceRows");
  QTest::addColumn<QString>("targetRows");
  QTest::addColumn<QString>("report");  // between the first and the last sentence; empty: none
  struct TRow {
    const char *name, *spec, *source, *target, *report;
  };
  // Rows are counted from one in the report. In the null-keys row, target rows 2, 4, 5, 6, 7 and 8
  // have NULL keys, so six are counted and only the first five are listed.
  const TRow rows[] = {
      {"unique keys", "Id", "(1, 'a'), (2, 'b')", "(2, 'b'), (3, 'c')", ""},
      {"null and repeated source keys", "Id", "(NULL, 'a'), (1, 'a'), (1, 'b')", "(NULL, 'z'), (1, 'a')",
       "Source: 1 row with a null key field (first: row 1), 2 rows sharing 1 key (first: 1). Target: 1 row with a null key "
       "field (first: row 1)."},
      {"null keys named by their rows, the first five", "Id", "(1, 'a')",
       "(1, 'a'), (NULL, 'b'), (2, 'c'), (NULL, 'd'), (NULL, 'e'), (NULL, 'f'), (NULL, 'g'), (NULL, 'h')",
       "Target: 6 rows with a null key field (first: row 2; row 4; row 5; row 6; row 7)."},
      {"repeated target keys only", "Id", "(1, 'c')", "(2, 'x'), (1, 'a'), (2, 'y'), (1, 'b'), (2, 'z'), (3, 'q')",
       "Target: 5 rows sharing 2 keys (first: 2; 1)."},
      {"composite key, null part and repeat", "Id;Name", "(1, NULL), (1, 'a')", "(1, 'a'), (1, 'a'), (1, 'b')",
       "Source: 1 row with a null key field (first: row 1). Target: 2 rows sharing 1 key (first: (1, a))."},
      {"same text, other case, is another key", "Name", "('a', 'x'), ('A', 'y')", "('a', 'x')", ""},
      // Keys in ascending order need no index; a key that stops rising is counted as any other.
      {"rising keys with a null between, a repeat at the end", "Id", "(1, 'a'), (NULL, 'b'), (2, 'c')",
       "(1, 'a'), (2, 'b'), (3, 'c'), (1, 'd')",
       "Source: 1 row with a null key field (first: row 2). Target: 2 rows sharing 1 key (first: 1)."},
      {"a key repeated in the next row", "Id", "(1, 'a'), (2, 'b'), (2, 'c')", "(5, 'a')",
       "Source: 2 rows sharing 1 key (first: 2)."},
  };
  for (TCompareBackend b : {cbSqliteEngine, cbOdbcSqlite})
    for (const TRow& r : rows)
      QTest::newRow(qPrintable(CompareBackendName(b) + ": " + r.name)) << b << r.spec << r.source << r.target << r.report;
}

void TestCompare::keyProblemsReported() {
  QFETCH(TCompareBackend, backend);
  QFETCH(QString, keySpec);
  QFETCH(QString, sourceRows);
  QFETCH(QString, targetRows);
  QFETCH(QString, report);
  TCompareFixture f(backend);
  const QString create =
      keySpec == "Name" ? "CREATE TABLE T (Name VARCHAR(10), V VARCHAR(10));" : "CREATE TABLE T (Id INTEGER, Name VARCHAR(10));";
  f.RunSource(create + "INSERT INTO T VALUES " + sourceRows);
  f.RunTarget(create + "INSERT INTO T VALUES " + targetRows);
  f.AddItem("T", "SELECT * FROM T", "SELECT * FROM T", keySpec);
  f.LoadProject();
  f.OpenSource();
  // One side alone is not compared: nothing is reported yet.
  QCOMPARE(f.view.KeyProblemTexts, QStringList());
  f.OpenTarget();
  // The report sentence is placed between a fixed opening sentence naming the key and a fixed
  // closing sentence. An empty report means no text at all.
  const QString expected =
      report.isEmpty() ? QString()
                       : QString(
                             "The key \"%1\" does not identify every row. %2 These rows are not compared reliably, and no "
                             "UPDATE or DELETE is written for a key that more than one target row has.")
                             .arg(keySpec, report);
  QCOMPARE(f.dm.KeyProblemText(), expected);
  QCOMPARE(f.view.KeyProblemTexts, expected.isEmpty() ? QStringList() : QStringList{expected});
  // Key problems are shown by the view, not through message dialogs.
  QVERIFY(f.dialogs.Messages().isEmpty());
  // Closing a side forgets its count.
  f.dm.CloseTarget();
  // Once the target is closed, its problem count reports nothing.
  QCOMPARE(f.dm.KeyProblems(sdTarget).Any(), false);
}

// An UPDATE or DELETE whose key more than one target row has would change all of them: a comment
// takes its place; the other statements are written as usual.
void TestCompare::repeatedTargetKeyGetsNoUpdateOrDelete() {
  QFETCH(TCompareBackend, backend);
  TCompareFixture f(backend);
  // Source keys are 1, 3 and 4. The target has key 1 twice, 2, 4 and two NULL keys.
  f.RunSource("CREATE TABLE T (Id INTEGER, Name VARCHAR(10));INSERT INTO T VALUES (1, 'c'), (3, 'q'), (4, 'w')");
  f.RunTarget(
      "CREATE TABLE T (Id INTEGER, Name VARCHAR(10));"
      "INSERT INTO T VALUES (1, 'a'), (1, 'b'), (2, 'x'), (4, 'v'), (NULL, 'n'), (NULL, 'm')");
  f.AddItem("T", "SELECT * FROM T", "SELECT * FROM T", "Id").SetDestTableName("T");
  f.LoadProject();
  f.OpenSource();
  f.OpenTarget();
  // The repeated key 1 and the repeated NULL key produce one report.
  QCOMPARE(f.view.KeyProblemTexts.size(), 1);
  f.actions.Execute("ChangeDataToEqualSourceAction");
  const QString skipped = "/* No %1 written for the row where %2: more than one row of the target has this key */";
  // Each of the two key-1 target rows gets a comment in place of an UPDATE. Key 4 is updated, key
  // 3 inserted and key 2 deleted. The NULL-key rows get no statement during a sync.
  QCOMPARE(ScriptOf(f), (QStringList{"/* Statements for Merge Setup Item \"T\" */", skipped.arg("UPDATE", "Id = 1"),
                                     skipped.arg("UPDATE", "Id = 1"), "UPDATE T SET Name = 'w'/*  Was: v */ WHERE Id = 4;",
                                     "INSERT INTO T (Id, Name) VALUES (3, 'q');",
                                     "DELETE FROM T WHERE Id = 2 /* Record contents: \"Id\" = 2, \"Name\" = x */;"}));
  // Marking every row for deletion: the rows of repeated keys, and of a NULL key that several rows
  // have, get no DELETE.
  f.dm.CloseTarget();
  f.OpenTarget();
  f.actions.Execute("DeleteAllRecordsFromDestinationAction");
  const QStringList script = ScriptOf(f);
  // Only keys 2 and 4 get a DELETE. The two key-1 rows and the two NULL-key rows each get a
  // comment instead.
  QCOMPARE(script.filter("DELETE FROM").size(), 2);
  QCOMPARE(script.filter(skipped.arg("DELETE", "Id = 1")).size(), 2);
  QCOMPARE(script.filter(skipped.arg("DELETE", "Id IS NULL")).size(), 2);

  // Keys found unique when the target was loaded spare the search for repeated ones, for that
  // key only: a key set after the load is searched again.
  f.RunTarget("DROP TABLE T;CREATE TABLE T (Id INTEGER, Name VARCHAR(10));INSERT INTO T VALUES (1, 'a'), (2, 'a'), (3, 'b')");
  f.dm.CloseTarget();
  f.OpenTarget();
  QVERIFY(!f.dm.KeyProblems(sdTarget).Any());
  // The key is changed to Name after the load, so the repeat of 'a' must still be found when
  // statements are written.
  f.dm.TablesMemData.Edit();
  f.dm.TablesMemData.FieldByName("PrimaryKeySpec").SetValue(QStringLiteral("Name"));
  f.dm.TablesMemData.Post();
  f.actions.Execute("DeleteAllRecordsFromDestinationAction");
  const QStringList byName = ScriptOf(f);
  // Both 'a' rows get the comment. The key appears in it as Name = ''a''.
  QCOMPARE(byName.filter(skipped.arg("DELETE", "Name = ''a''")).size(), 2);
  QCOMPARE(byName.filter("DELETE FROM T WHERE Name = 'b'").size(), 1);
  QCOMPARE(byName.filter("DELETE FROM").size(), 1);
}

// Key fields of different kinds on the two sides match when their values read as the same text:
// 2 matches '2', 1 does not match '01'. The statuses and the marking commands follow that rule.
void TestCompare::keysOfDifferentKinds_data() {
  AddCompareBackendColumn();
  QTest::addColumn<QString>("sourceKeyType");
  QTest::addColumn<QString>("targetKeyType");
  QTest::addColumn<QString>("keySpec");
  for (TCompareBackend b : {cbSqliteEngine, cbOdbcSqlite}) {
    const QString name = CompareBackendName(b);
    QTest::newRow(qPrintable(name + ": integer source, text target")) << b << "INTEGER"
                                                                      << "VARCHAR(5)"
                                                                      << "Id";
    QTest::newRow(qPrintable(name + ": text source, integer target")) << b << "VARCHAR(5)"
                                                                      << "INTEGER"
                                                                      << "Id";
    QTest::newRow(qPrintable(name + ": composite, integer source, text target")) << b << "INTEGER"
                                                                                 << "VARCHAR(5)"
                                                                                 << "Id;K";
    QTest::newRow(qPrintable(name + ": composite, text source, integer target")) << b << "VARCHAR(5)"
                                                                                 << "INTEGER"
                                                                                 << "Id;K";
  }
}

void TestCompare::keysOfDifferentKinds() {
  QFETCH(TCompareBackend, backend);
  QFETCH(QString, sourceKeyType);
  QFETCH(QString, targetKeyType);
  QFETCH(QString, keySpec);
  TCompareFixture f(backend);
  const QString create = "CREATE TABLE T (Id %1, K VARCHAR(5), Name VARCHAR(10));";
  // An INTEGER side gets the number read from the text, so "01" becomes 1. A text side gets the
  // text quoted as given.
  auto key = [](const QString& type, const char* text) {
    return type == "INTEGER" ? QString::number(QString(text).toInt()) : QString("'%1'").arg(text);
  };
  // The text side holds '01' (no partner) and '2' (partner of 2).
  const bool textTarget = targetKeyType != "INTEGER";
  f.RunSource(create.arg(sourceKeyType) + QString("INSERT INTO T VALUES (%1, 'k', 'a'), (%2, 'k', 'b')")
                                              .arg(key(sourceKeyType, textTarget ? "1" : "01"), key(sourceKeyType, "2")));
  f.RunTarget(create.arg(targetKeyType) + QString("INSERT INTO T VALUES (%1, 'k', 'a'), (%2, 'k', 'x')")
                                              .arg(key(targetKeyType, textTarget ? "01" : "1"), key(targetKeyType, "2")));
  f.AddItem("T", "SELECT * FROM T", "SELECT * FROM T", keySpec).SetDestTableName("T");
  f.LoadProject();
  f.OpenSource();
  f.OpenTarget();
  const QString one = textTarget ? "01" : "1";
  const QString sourceOne = textTarget ? "1" : "01";
  // Key 2 pairs up, and its Name differs ('b' against 'x').
  QCOMPARE(TCompareFixture::Rows(f.dm.TargetTable(), {"Id", "OnlyInDest", "Difference"}),
           (QStringList{one + "|True|False", "2|False|True"}));
  QCOMPARE(TCompareFixture::Rows(f.dm.SourceTable(), {"Id", "OnlyInSource"}), (QStringList{sourceOne + "|True", "2|False"}));
  // The partner search of the marking finds what the comparison found.
  f.actions.Execute("ChangeRecsWithDifferencesToEqualSourceAction");
  f.actions.Execute("DeleteDestOnlyRecordsAction");
  QCOMPARE(f.dialogs.Messages().size(), 0);
  QCOMPARE(TCompareFixture::Rows(f.dm.TargetTable(), {"Id", "Name", "NewField", "UpdateField", "Del"}),
           (QStringList{one + "|a|False|<null>|True", "2|b|False|True|<null>"}));
  QCOMPARE(f.dm.Counts(), (std::array<int, 5>{0, 1, 1, 0, 1}));
}

// A key field of a composite key that the target lacks: the key cannot be used, but the loaded
// target rows are still no inserts.
void TestCompare::compositeKeyMissingFromTarget() {
  // The target table has no column B. The comparison cannot use the key "A;B", but it must still
  // mark the loaded target rows as not new.
  QFETCH(TCompareBackend, backend);
  TCompareFixture f(backend);
  f.RunSource("CREATE TABLE T (A INTEGER, B INTEGER, V VARCHAR(5));INSERT INTO T VALUES (1, 1, 'x'), (2, 1, 'y')");
  f.RunTarget("CREATE TABLE T (A INTEGER, V VARCHAR(5));INSERT INTO T VALUES (1, 'x'), (3, 'z')");
  f.AddItem("T", "SELECT * FROM T", "SELECT * FROM T", "A;B");
  f.LoadProject();
  f.OpenSource();
  // In non-interactive mode messages are collected without a queued answer. MessageTexts then
  // reads them back.
  f.dialogs.SetNonInteractive(true);
  f.OpenTarget();
  QVERIFY(f.MessageTexts().contains("Key field \"B\" not found."));
  // NewField is False on the loaded rows, while OnlyInDest stays NULL because no comparison could
  // run.
  QCOMPARE(TCompareFixture::Rows(f.dm.TargetTable(), {"A", "NewField", "OnlyInDest"}),
           (QStringList{"1|False|<null>", "3|False|<null>"}));
  QCOMPARE(f.stat.Texts()[0], QString("No inserts"));
}

// Runs the tests with a non-GUI application object. Every slot above works without widgets.
QTEST_GUILESS_MAIN(TestCompare)
#include "tst_Compare.moc"
