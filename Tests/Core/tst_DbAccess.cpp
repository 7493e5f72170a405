// The database access layer against real databases: the embedded SQLite engine, ODBC with the
// SQLite3 driver and ODBC with PostgreSQL.
#include "Common/DbBackends.h"
#include "Source/Data/ConnectionSlot_RV.h"
#include "Source/Data/OdbcConnection_RV.h"
#include "Source/Data/SqliteConnection_RV.h"
#include "Source/Data/SqliteReader_RV.h"
#include "Source/Data/TextBytes_RV.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <sqlite3.h>

namespace {

// Column types of the test tables in each dialect.
QString TypeOf(const TDbScratch& s, const QString& kind) {
  // One type spelling for each dialect: SQLite, PostgreSQL and MariaDB.
  struct TTypes {
    const char* sqlite;
    const char* postgres;
    const char* mariadb;
  };
  // MariaDB: TEXT and BLOB hold 64 KiB only, NUMERIC without digits means DECIMAL(10,0), and
  // TIMESTAMP is a column that the server fills itself.
  static const QHash<QString, TTypes> types{
      {"int", {"INTEGER", "INTEGER", "INTEGER"}},
      {"smallint", {"SMALLINT", "SMALLINT", "SMALLINT"}},
      {"bigint", {"BIGINT", "BIGINT", "BIGINT"}},
      {"double", {"DOUBLE PRECISION", "DOUBLE PRECISION", "DOUBLE PRECISION"}},
      {"decimal", {"DECIMAL(40,10)", "NUMERIC(40,10)", "DECIMAL(40,10)"}},
      {"numeric", {"NUMERIC", "NUMERIC", "DECIMAL(65,12)"}},
      {"varchar", {"VARCHAR(100)", "VARCHAR(100)", "VARCHAR(100)"}},
      {"char", {"CHAR(5)", "CHAR(5)", "CHAR(5)"}},
      {"text", {"TEXT", "TEXT", "LONGTEXT"}},
      {"bool", {"BOOLEAN", "BOOLEAN", "BOOLEAN"}},
      {"date", {"DATE", "DATE", "DATE"}},
      {"time", {"TIME", "TIME(6)", "TIME(6)"}},
      {"timestamp", {"TIMESTAMP", "TIMESTAMP(6)", "DATETIME(6)"}},
      {"blob", {"BLOB", "BYTEA", "LONGBLOB"}},
  };
  const TTypes t = types.value(kind);
  // PostgreSQL is checked first, then MariaDB; every other backend, both SQLite ones included,
  // gets the SQLite spelling.
  return QString::fromLatin1(s.IsPostgres() ? t.postgres : s.IsMariaDB() ? t.mariadb : t.sqlite);
}

// The default arguments are declared here only, since a default argument may be given in just one
// declaration; the definition further down has none.
TTimeStamp Instant(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, quint32 ns = 0);

QString HexLiteral(const TDbScratch& s, const QByteArray& bytes) {
  const QString hex = QString::fromLatin1(bytes.toHex());
  // For example, bytes 00 ff become '\x00ff'::bytea on PostgreSQL and X'00ff' everywhere else.
  return s.IsPostgres() ? QStringLiteral("'\\x%1'::bytea").arg(hex) : QStringLiteral("X'%1'").arg(hex);
}

// A decimal's text without trailing fraction zeros ("-12.5000" -> "-12.5").
QString NormalDecimal(QString text) {
  // Zeros are removed only when the text contains a point, so "100" stays "100" while "1.000"
  // becomes "1".
  text = text.trimmed();
  if (text.contains(QLatin1Char('.'))) {
    while (text.endsWith(QLatin1Char('0'))) text.chop(1);
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
  }
  return text;
}

// The fraction is in nanoseconds, as the cases show: .123456 is 123456000. The Instant flag is
// left at its default value.
TTimeStamp Ts(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, quint32 ns = 0) {
  TTimeStamp t;
  t.Year = qint16(y);
  t.Month = quint8(mo);
  t.Day = quint8(d);
  t.Hour = quint8(h);
  t.Minute = quint8(mi);
  t.Second = quint8(s);
  t.Fraction = ns;
  return t;
}

// A moment in UTC.
TTimeStamp Instant(int y, int mo, int d, int h, int mi, int s, quint32 ns) {
  TTimeStamp t = Ts(y, mo, d, h, mi, s, ns);
  // The flag is the only difference from Ts; timeStampText and valuesAtTheEdges compare against
  // values built this way.
  t.Instant = 1;
  return t;
}

QStringList ColumnValues(TMemData& t, const QString& field) {
  QStringList out;
  const int f = t.FieldByName(field).Index();
  // A NULL shows as "<null>" so it cannot be confused with an empty text. TextAt gives the raw
  // text, not the display form.
  for (int r = 0; r < t.RecordCount(); ++r) out << (t.IsNullAt(r, f) ? QStringLiteral("<null>") : t.TextAt(r, f).toString());
  return out;
}

// The rows of a catalogue table, one text per row of the named fields joined by "|".
QStringList Rows(TMemData& t, const QStringList& fields, const QString& onlyTable = QString(),
                 const QString& tableField = QStringLiteral("TABLE_NAME")) {
  QStringList out;
  for (int r = 0; r < t.RecordCount(); ++r) {
    // The match is case-insensitive, so a catalogue that reports the name in another case still
    // matches. The tableField parameter lets foreign-key rows be filtered by FK_TABLE_NAME instead
    // of TABLE_NAME.
    if (!onlyTable.isEmpty() &&
        QAnyStringView::compare(t.TextAt(r, t.FieldByName(tableField).Index()), onlyTable, Qt::CaseInsensitive) != 0)
      continue;
    QStringList cells;
    for (const QString& f : fields) {
      const int i = t.FieldByName(f).Index();
      // DisplayTextAt is used so that numeric catalogue fields such as ORDINAL_POSITION come out
      // as text.
      cells << (t.IsNullAt(r, i) ? QStringLiteral("<null>") : t.DisplayTextAt(r, i));
    }
    out << cells.join(QLatin1Char('|'));
  }
  return out;
}

// A file database with a table "big" of 100,000 rows over several column chunks: numbers, texts
// (some beyond Latin-1), date-times, decimals and NULLs; an index on its texts and a view.
constexpr int BigRows = 100000;

void MakeBigTable(TSqliteConnection& db) {
  // All rows go in with one INSERT between BEGIN and COMMIT, generated by a recursive CTE counting
  // 1..100000. Row 1 gets n 3, r 0.125, t 'text 1', d '2026-02-02 10:01:00' and m '1.01'. Every
  // 7th n and every 11th t is NULL, and rows 17, 5017 and so on get a t beginning with Ω.
  db.ExecSQL(
      QStringLiteral("CREATE TABLE big (id INTEGER PRIMARY KEY, n INTEGER, r REAL, t TEXT, d TIMESTAMP, m DECIMAL(10,2));"
                     "BEGIN;"
                     "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < %1) "
                     "INSERT INTO big SELECT i, CASE WHEN i % 7 = 0 THEN NULL ELSE i * 3 END, i / 8.0, "
                     "CASE WHEN i % 11 = 0 THEN NULL WHEN i % 5000 = 17 THEN 'Ω' || i ELSE 'text ' || i END, "
                     "printf('2026-%02d-%02d 10:%02d:00', i % 12 + 1, i % 28 + 1, i % 60), printf('%d.%02d', i, i % 100) FROM k;"
                     "COMMIT;"
                     "CREATE INDEX big_t ON big (t);"
                     "CREATE VIEW bigview AS SELECT id, t, m FROM big WHERE id % 2 = 0;")
          .arg(BigRows));
}

}  // namespace

class TDbAccessTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // The data function adds one row per backend, so the test runs once against each database.
  void catalogue_data() { AddDbBackendRows(); }
  void catalogue();
  void typeCodes_data();
  void typeCodes();
  void nullAndEmptyText_data() { AddDbBackendRows(); }
  void nullAndEmptyText();
  void roundTrip_data();
  void roundTrip();
  void textIsReadToItsLength_data();
  void textIsReadToItsLength();
  void valuesAtTheEdges_data();
  void valuesAtTheEdges();
  void textBytes_data();
  void textBytes();
  void zeroDatesAreReported_data();
  void zeroDatesAreReported();
  void longValues_data() { AddDbBackendRows(); }
  void longValues();
  void transactions_data() { AddDbBackendRows(); }
  void transactions();
  void invalidQuery_data() { AddDbBackendRows(); }
  void invalidQuery();
  void colonIsText_data() { AddDbBackendRows(); }
  void colonIsText();
  void resultShape_data() { AddDbBackendRows(); }
  void resultShape();
  void expressionTypes();
  void declaredTypes_data();
  void declaredTypes();
  void valueThatDoesNotFit();
  void storageClassesMixedOverManyRows();
  void timeStampText_data();
  void timeStampText();
  void plainDecimalText_data();
  void plainDecimalText();
  void unknownDataSource();
  void sqliteAlias();
  void odbcSqliteUnicodePath();
  void engineCatalogue();
  void readOnlyConnectionChangesNothing_data();
  void readOnlyConnectionChangesNothing();
  void backgroundReadOwnsTheConnection_data() { AddDbBackendRows(); }
  void backgroundReadOwnsTheConnection();
  void streamOwnsTheConnection_data() { AddDbBackendRows(); }
  void streamOwnsTheConnection();
  void readsAreSnapshotsWhileAWriterCommits();
  void lockedSourceSaysWhichSide_data() { AddDbBackendRows(); }
  void lockedSourceSaysWhichSide();
};

void TDbAccessTest::catalogue() {
  DB_SCRATCH(s);
  TDbConnection& db = s.Db();
  // cat_parent has a named two-column primary key, so the key and foreign-key catalogues must
  // report two ordered columns.
  db.ExecSQL(
      "CREATE TABLE cat_parent (a INTEGER NOT NULL, b VARCHAR(10) NOT NULL, label VARCHAR(20), "
      "CONSTRAINT pk_cat_parent PRIMARY KEY (a, b))");
  db.ExecSQL("CREATE TABLE cat_other (id INTEGER NOT NULL PRIMARY KEY)");
  db.ExecSQL(
      "CREATE TABLE cat_child (id INTEGER NOT NULL PRIMARY KEY, pa INTEGER, pb VARCHAR(10), other_id INTEGER, "
      "CONSTRAINT fk_child_parent FOREIGN KEY (pa, pb) REFERENCES cat_parent (a, b), "
      "CONSTRAINT fk_child_other FOREIGN KEY (other_id) REFERENCES cat_other (id))");
  db.ExecSQL("CREATE VIEW cat_view AS SELECT id FROM cat_child");

  std::unique_ptr<TMemData> tables = db.OpenSchema(skTables);
  QStringList found = Rows(*tables, {"TABLE_NAME", "TABLE_TYPE"});
  // The catalogue also lists tables that are not this test's, so only names beginning with cat_
  // are kept.
  found = found.filter(QRegularExpression("^cat_"));
  found.sort();
  QCOMPARE(found, QStringList({"cat_child|TABLE", "cat_other|TABLE", "cat_parent|TABLE", "cat_view|VIEW"}));
  // TABLE_CATALOG may be NULL, but when it is set it is never an empty text.
  QVERIFY(tables->IsNullAt(0, tables->FieldByName("TABLE_CATALOG").Index()) ||
          !tables->TextAt(0, tables->FieldByName("TABLE_CATALOG").Index()).isEmpty());

  std::unique_ptr<TMemData> one = db.OpenSchema(skTables, "cat_child");
  QCOMPARE(Rows(*one, {"TABLE_NAME"}), QStringList{"cat_child"});
  // Names as the server keeps them: MariaDB with lower_case_table_names 0 keeps a name's case
  // and tells names apart by it.
  if (s.IsMariaDB()) {
    // This checks the server setting the assertions below depend on, namely that table names keep
    // their case.
    QCOMPARE(QueryRows(db, "SELECT @@lower_case_table_names"), QStringList{"0"});
    db.ExecSQL("CREATE TABLE CatMixed (id INTEGER NOT NULL PRIMARY KEY)");
    QCOMPARE(Rows(*db.OpenSchema(skTables, "CatMixed"), {"TABLE_NAME"}), QStringList{"CatMixed"});
    QCOMPARE(Rows(*db.OpenSchema(skColumns, "CatMixed"), {"TABLE_NAME", "COLUMN_NAME"}), QStringList{"CatMixed|id"});
    // A lower-case spelling finds nothing, so the restriction is compared with case.
    QCOMPARE(db.OpenSchema(skTables, "catmixed")->RecordCount(), 0);
    db.ExecSQL("DROP TABLE CatMixed");
  }

  std::unique_ptr<TMemData> columns = db.OpenSchema(skColumns, "cat_parent");
  // ORDINAL_POSITION counts from 1, and IS_NULLABLE is YES or NO.
  QCOMPARE(Rows(*columns, {"COLUMN_NAME", "ORDINAL_POSITION", "IS_NULLABLE"}, "cat_parent"),
           QStringList({"a|1|NO", "b|2|NO", "label|3|YES"}));
  const int typeField = columns->FieldByName("DATA_TYPE").Index();
  // DATA_TYPE holds a field type code as an integer. For b only its storage kind is checked,
  // because the drivers report narrow or wide text for the same column.
  QCOMPARE(TFieldType(columns->Int64At(0, typeField)), ftInteger);
  QCOMPARE(StorageKindOf(TFieldType(columns->Int64At(1, typeField))), skText);
  // The maximum length is the declared 10 of VARCHAR(10).
  QCOMPARE(columns->Int64At(1, columns->FieldByName("CHARACTER_MAXIMUM_LENGTH").Index()), 10);

  // An INTEGER PRIMARY KEY is never NULL on any backend.
  std::unique_ptr<TMemData> childColumns = db.OpenSchema(skColumns, "cat_child");
  QCOMPARE(Rows(*childColumns, {"COLUMN_NAME", "IS_NULLABLE"}, "cat_child"),
           QStringList({"id|NO", "pa|YES", "pb|YES", "other_id|YES"}));
  std::unique_ptr<TMemData> allColumns = db.OpenSchema(skColumns);
  // Without a restriction, the catalogue still lists all four columns of cat_child.
  QCOMPARE(Rows(*allColumns, {"COLUMN_NAME"}, "cat_child").size(), 4);

  std::unique_ptr<TMemData> keys = db.OpenSchema(skPrimaryKeys, "cat_parent");
  QCOMPARE(Rows(*keys, {"TABLE_NAME", "COLUMN_NAME", "ORDINAL"}), QStringList({"cat_parent|a|1", "cat_parent|b|2"}));
  // MariaDB calls every primary key PRIMARY, whatever its constraint was named.
  QCOMPARE(keys->ValueAt(0, keys->FieldByName("PK_NAME").Index()).toString(), s.Backend() == dbOdbcSqlite ? QString()
                                                                              : s.IsMariaDB() ? QStringLiteral("PRIMARY")
                                                                                              : QStringLiteral("pk_cat_parent"));
  std::unique_ptr<TMemData> allKeys = db.OpenSchema(skPrimaryKeys);
  QCOMPARE(Rows(*allKeys, {"COLUMN_NAME"}, "cat_other"), QStringList{"id"});

  // Restricted to the primary-key table: only the references to cat_parent.
  std::unique_ptr<TMemData> fks = db.OpenSchema(skForeignKeys, "cat_parent");
  QCOMPARE(Rows(*fks, {"PK_TABLE_NAME", "PK_COLUMN_NAME", "FK_TABLE_NAME", "FK_COLUMN_NAME", "ORDINAL"}),
           QStringList({"cat_parent|a|cat_child|pa|1", "cat_parent|b|cat_child|pb|2"}));
  if (s.Backend() != dbOdbcSqlite)  // the SQLite3 driver leaves FK_NAME NULL
    QCOMPARE(fks->ValueAt(0, fks->FieldByName("FK_NAME").Index()).toString(), QStringLiteral("fk_child_parent"));
  std::unique_ptr<TMemData> allFks = db.OpenSchema(skForeignKeys);
  // Filtered by the referencing table: two rows for the composite key and one for cat_other.
  QStringList all = Rows(*allFks, {"PK_TABLE_NAME", "FK_COLUMN_NAME"}, "cat_child", "FK_TABLE_NAME");
  all.sort();
  QCOMPARE(all, QStringList({"cat_other|other_id", "cat_parent|pa", "cat_parent|pb"}));
}

void TDbAccessTest::typeCodes_data() {
  AddDbBackendColumn();
  QTest::addColumn<QString>("kind");
  QTest::addColumn<int>("expected");
  QTest::addColumn<int>("size");
  // One expected type per backend family. Native PostgreSQL shares the ODBC PostgreSQL column.
  struct TRow {
    const char* kind;
    TFieldType engine, odbcSqlite, postgres, mariadb;
    int size;
  };
  // Where the ODBC drivers describe a column in their own way, the expectation says so:
  // psqlODBC and the MariaDB driver (Unicode) give wide text, the SQLite3 driver narrow text.
  // MariaDB's BOOLEAN is TINYINT(1), which holds -128..127: it is read as the number it is.
  const TRow rows[] = {
      {"int", ftInteger, ftInteger, ftInteger, ftInteger, 0},
      {"smallint", ftSmallint, ftSmallint, ftSmallint, ftSmallint, 0},
      {"bigint", ftLargeint, ftLargeint, ftLargeint, ftLargeint, 0},
      {"double", ftFloat, ftFloat, ftFloat, ftFloat, 0},
      {"decimal", ftFMTBcd, ftFMTBcd, ftFMTBcd, ftFMTBcd, 0},
      {"varchar", ftString, ftString, ftWideString, ftWideString, 100},
      {"char", ftFixedChar, ftFixedChar, ftFixedWideChar, ftFixedWideChar, 5},
      {"text", ftMemo, ftMemo, ftWideMemo, ftWideMemo, -1},
      {"bool", ftBoolean, ftBoolean, ftBoolean, ftSmallint, 0},
      {"date", ftDate, ftDate, ftDate, ftDate, 0},
      {"time", ftTime, ftTime, ftTime, ftTime, 0},
      {"timestamp", ftDateTime, ftDateTime, ftDateTime, ftDateTime, 0},
      {"blob", ftBlob, ftBlob, ftBlob, ftBlob, -1},
  };
  for (TDbBackend b : AllDbBackends())
    for (const TRow& r : rows) {
      // The ternary picks the expectation column for this backend; MariaDB takes the last.
      const TFieldType t = b == dbSqliteEngine                        ? r.engine
                           : b == dbOdbcSqlite                        ? r.odbcSqlite
                           : (b == dbOdbcPostgres || b == dbPgNative) ? r.postgres
                                                                      : r.mariadb;
      // Each row is named as backend and kind, for example "<backend>: varchar".
      QTest::addRow("%s: %s", qPrintable(DbBackendName(b)), r.kind) << b << QString(r.kind) << int(t) << r.size;
    }
}

void TDbAccessTest::typeCodes() {
  DB_SCRATCH(s);
  QFETCH(QString, kind);
  QFETCH(int, expected);
  QFETCH(int, size);
  // v is NOT NULL and w is nullable, so the Required flag is checked in both directions.
  s.Db().ExecSQL(QStringLiteral("CREATE TABLE types_t (v %1 NOT NULL, w %1)").arg(TypeOf(s, kind)));
  std::unique_ptr<TMemData> t = s.Db().OpenQuery("SELECT v, w FROM types_t");
  // Three fields for two columns: every result gets a RecId field at index 0, so data fields start
  // at index 1 throughout these tests.
  QCOMPARE(t->FieldCount(), 3);
  QCOMPARE(t->Fields(0).FieldName, QStringLiteral("RecId"));
  const TField& v = t->Fields(1);
  // Type names are compared instead of codes, so a failure prints readable names.
  QCOMPARE(FieldTypeName(v.DataType), FieldTypeName(TFieldType(expected)));
  // Only varchar (100) and char (5) have a size worth checking; the other rows give 0 or -1, which
  // skips the check.
  if (size > 0) QCOMPARE(v.Size, size);
  // DECIMAL(40,10) must report precision 40 and scale 10 on every backend but the SQLite3 driver.
  if (kind == QLatin1String("decimal") && s.Backend() != dbOdbcSqlite) {
    QCOMPARE(v.Precision, 40);
    QCOMPARE(v.Scale, 10);
  }
  if (s.Backend() != dbOdbcSqlite)  // the SQLite3 driver calls every result column nullable
    QVERIFY(v.Required);
  // The nullable column is not Required on any backend.
  QVERIFY(!t->Fields(2).Required);
}

void TDbAccessTest::nullAndEmptyText() {
  DB_SCRATCH(s);
  TDbConnection& db = s.Db();
  db.ExecSQL(QStringLiteral("CREATE TABLE ne (id INTEGER NOT NULL PRIMARY KEY, s %1, m %2)")
                 .arg(TypeOf(s, "varchar"), TypeOf(s, "text")));
  db.ExecSQL("INSERT INTO ne (id, s, m) VALUES (1, NULL, NULL)");
  db.ExecSQL("INSERT INTO ne (id, s, m) VALUES (2, '', '')");
  db.ExecSQL("INSERT INTO ne (id, s, m) VALUES (3, ' ', 'x')");
  std::unique_ptr<TMemData> t = db.OpenQuery("SELECT id, s, m FROM ne ORDER BY id");
  QCOMPARE(t->RecordCount(), 3);
  // Row 0 is NULL in both s (field 2) and m (field 3); field 1 is id.
  QVERIFY(t->IsNullAt(0, 2));
  QVERIFY(t->IsNullAt(0, 3));
  QVERIFY(!t->IsNullAt(1, 2));
  QVERIFY(!t->IsNullAt(1, 3));
  // An empty text has size 0 yet is not NULL.
  QCOMPARE(t->TextAt(1, 2).size(), 0);
  QCOMPARE(t->TextAt(1, 3).size(), 0);
  QCOMPARE(t->TextAt(2, 2).toString(), QStringLiteral(" "));
  // RecIds count from 1 in fetch order, so the third row has 3.
  QCOMPARE(t->RecIdAt(2), 3);
}

void TDbAccessTest::roundTrip_data() {
  AddDbBackendColumn();
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QString>("literal");  // "@hex:..." for binary
  // The QVariant type of expected chooses the comparison in roundTrip: integer, double, bool,
  // bytes, text or decimal as text, or time stamp.
  QTest::addColumn<QVariant>("expected");
  const QString scripts =
      QStringLiteral("Grüße – Ελληνικά – Русский – 日本語 – עברית – 😀👍🏽");
  // The length is given explicitly because the content starts with a zero byte; without it the
  // array would be empty.
  const QByteArray zeros("\x00\xff\x00\x10\x00", 5);
  struct TCase {
    const char* name;
    const char* kind;
    QString literal;
    QVariant expected;
  };
  const TCase cases[] = {
      {"bigint max", "bigint", "9223372036854775807", QVariant::fromValue<qlonglong>(std::numeric_limits<qint64>::max())},
      {"bigint min", "bigint", "-9223372036854775808", QVariant::fromValue<qlonglong>(std::numeric_limits<qint64>::min())},
      {"bigint zero", "bigint", "0", QVariant::fromValue<qlonglong>(0)},
      {"int negative", "int", "-2147483648", QVariant::fromValue<qlonglong>(-2147483648LL)},
      {"double 0.1", "double", "0.1", 0.1},
      {"double 1e308", "double", "1e308", 1e308},
      {"double 5e-324", "double", "5e-324", 5e-324},
      {"double negative third", "double", "-0.3333333333333333", -0.3333333333333333},
      {"decimal 30+ digits", "decimal", "123456789012345678901234567890.1234567891",
       QStringLiteral("123456789012345678901234567890.1234567891")},
      {"decimal negative", "decimal", "-12.5000", QStringLiteral("-12.5")},
      {"decimal fraction", "decimal", "0.0000000001", QStringLiteral("0.0000000001")},
      {"numeric unconstrained 50+ digits", "numeric", "-98765432109876543210987654321098765432109876543210.000000000123",
       QStringLiteral("-98765432109876543210987654321098765432109876543210.000000000123")},
      {"text scripts", "varchar", "'" + scripts + "'", scripts},
      {"text quote", "varchar", "'O''Brien'", QStringLiteral("O'Brien")},
      {"memo scripts", "text", "'" + scripts + "\n" + scripts + "'", scripts + "\n" + scripts},
      {"date", "date", "'2026-03-01'", QVariant::fromValue(Ts(2026, 3, 1))},
      {"date leap day", "date", "'2024-02-29'", QVariant::fromValue(Ts(2024, 2, 29))},
      {"time with fraction", "time", "'13:45:07.123456'", QVariant::fromValue(Ts(0, 0, 0, 13, 45, 7, 123456000))},
      {"time midnight", "time", "'00:00:00'", QVariant::fromValue(Ts(0, 0, 0))},
      {"timestamp microseconds", "timestamp", "'2026-03-01 13:45:07.123456'",
       QVariant::fromValue(Ts(2026, 3, 1, 13, 45, 7, 123456000))},
      {"timestamp whole second", "timestamp", "'1999-12-31 23:59:59'", QVariant::fromValue(Ts(1999, 12, 31, 23, 59, 59))},
      {"bool true", "bool", "TRUE", true},
      {"bool false", "bool", "FALSE", false},
      {"binary with zero bytes", "blob", "@hex:" + QString::fromLatin1(zeros.toHex()), zeros},
  };
  // Each case runs on every backend, in rows named as backend and case.
  for (TDbBackend b : AllDbBackends())
    for (const TCase& c : cases)
      QTest::addRow("%s: %s", qPrintable(DbBackendName(b)), c.name) << b << QString(c.kind) << c.literal << c.expected;
}

void TDbAccessTest::roundTrip() {
  DB_SCRATCH(s);
  QFETCH(QString, kind);
  QFETCH(QString, literal);
  QFETCH(QVariant, expected);
  const bool decimal = kind == QLatin1String("decimal") || kind == QLatin1String("numeric");
  // Decimals whose expected text is longer than 16 characters are skipped on SQLite. "-12.5" and
  // "0.0000000001" still run, while the 30-digit and 50-digit values are skipped.
  if (decimal && s.IsSqlite() && expected.toString().size() > 16)
    QSKIP("SQLite keeps a DECIMAL column's numbers as 64-bit floating point (15 significant digits)");
  if (s.Backend() == dbOdbcSqlite && QByteArray(QTest::currentDataTag()).endsWith("negative third"))
    QSKIP("The SQLite3 ODBC driver hands REAL values over as text of 15 significant digits");
  // The expectation becomes 1 or 0 as LongLong, so the row goes through the integer branch.
  if (s.IsMariaDB() && expected.typeId() == QMetaType::Bool)  // BOOLEAN is TINYINT(1) there
    expected = QVariant::fromValue<qlonglong>(expected.toBool() ? 1 : 0);
  TDbConnection& db = s.Db();
  // The five characters of "@hex:" are cut off, and the hex is decoded and written again in the
  // backend's own literal form.
  if (literal.startsWith(QLatin1String("@hex:"))) literal = HexLiteral(s, QByteArray::fromHex(literal.mid(5).toLatin1()));
  db.ExecSQL(QStringLiteral("CREATE TABLE rt (id INTEGER NOT NULL PRIMARY KEY, v %1)").arg(TypeOf(s, kind)));
  // ExecSQL returns the number of rows affected, here the single inserted row.
  QCOMPARE(db.ExecSQL(QStringLiteral("INSERT INTO rt (id, v) VALUES (1, %1)").arg(literal)), 1);
  std::unique_ptr<TMemData> t = db.OpenQuery("SELECT v FROM rt");
  QCOMPARE(t->RecordCount(), 1);
  QVERIFY(!t->IsNullAt(0, 1));
  const TField& f = t->Fields(1);
  switch (expected.typeId()) {
    case QMetaType::LongLong:
      QCOMPARE(f.StorageKind(), skInt64);
      QCOMPARE(t->Int64At(0, 1), expected.toLongLong());
      break;
    case QMetaType::Double: {
      QCOMPARE(f.StorageKind(), skDouble);
      const double got = t->DoubleAt(0, 1), want = expected.toDouble();
      // The bit patterns are compared, so even the subnormal 5e-324 must come back exact; the
      // message prints 17 significant digits.
      QVERIFY2(std::memcmp(&got, &want, sizeof got) == 0,
               qPrintable(QStringLiteral("%1 != %2").arg(got, 0, 'g', 17).arg(want, 0, 'g', 17)));
      break;
    }
    case QMetaType::Bool:
      QCOMPARE(f.StorageKind(), skBool);
      QCOMPARE(t->BoolAt(0, 1), expected.toBool());
      break;
    case QMetaType::QByteArray:
      QCOMPARE(f.StorageKind(), skBlob);
      QCOMPARE(t->BytesAt(0, 1), expected.toByteArray());
      break;
    case QMetaType::QString:
      if (decimal) {
        QCOMPARE(f.StorageKind(), skDecimal);
        // Backends pad the scale (DECIMAL(40,10) gives ten fraction digits), so trailing zeros are
        // removed before the comparison.
        QCOMPARE(NormalDecimal(t->TextAt(0, 1).toString()), expected.toString());
      } else {
        QCOMPARE(f.StorageKind(), skText);
        QCOMPARE(t->TextAt(0, 1).toString(), expected.toString());
      }
      break;
    default:
      // Every case left over holds a TTimeStamp.
      QCOMPARE(f.StorageKind(), skTimeStamp);
      // The ISO texts are compared first to give a readable failure; == then checks the whole
      // value.
      QCOMPARE(t->TimeStampAt(0, 1).ToIsoText(ftDateTime), expected.value<TTimeStamp>().ToIsoText(ftDateTime));
      QVERIFY(t->TimeStampAt(0, 1) == expected.value<TTimeStamp>());
      break;
  }
}

// A statement and a catalogue name are read to their own length, not beyond: letters past
// U+FFFF (two UTF-16 units each) are where a driver could count characters instead of units and
// read past the end of the text. A text may also be the front part of a longer one whose rest
// would break the statement.
void TDbAccessTest::textIsReadToItsLength_data() {
  AddDbBackendColumn();
  QTest::addColumn<QString>("word");
  QTest::addColumn<bool>("front");
  const struct {
    const char* name;
    QString word;
  } cases[] = {
      {"letters past U+FFFF", QStringLiteral("gr\u00FC\u00DFe \u2013 \u65E5\u672C\u8A9E \u2013 \U0001F600\U0001F44D\U0001F3FD "
                                             "\u05E2\u05D1\u05E8\u05D9\u05EA \u2013 \U0001F600\U0001F44D\U0001F3FD")},
      {"letters below U+FFFF", QStringLiteral("gr\u00FC\u00DFe \u65E5\u672C")},
  };
  // Each word is tried both as its own text and as the front of a longer one, on every backend.
  for (TDbBackend b : AllDbBackends())
    for (const auto& c : cases)
      for (bool front : {false, true})
        QTest::addRow("%s: %s, %s", qPrintable(DbBackendName(b)), c.name, front ? "front of a longer text" : "own text")
            << b << c.word << front;
}

void TDbAccessTest::textIsReadToItsLength() {
  DB_SCRATCH(s);
  QFETCH(QString, word);
  QFETCH(bool, front);
  TDbConnection& db = s.Db();
  // Keeps each longer text alive while the front view into it is used.
  std::vector<QString> buffers;  // what the fronts below point into
  auto text = [&](const QString& whole) {
    if (!front) return QString(whole.constData(), whole.size());  // allocated to its length
    // The tail is unbalanced parentheses and an open quote, so any statement read past the front's
    // length fails.
    buffers.push_back(whole + QStringLiteral(" ((((('"));
    // fromRawData does not copy: the view covers only the first whole.size() UTF-16 units of the
    // longer text.
    return QString::fromRawData(buffers.back().constData(), whole.size());
  };
  db.ExecSQL(text(QStringLiteral("CREATE TABLE rl (id INTEGER NOT NULL PRIMARY KEY, v VARCHAR(100))")));
  QCOMPARE(db.ExecSQL(text(QStringLiteral("INSERT INTO rl (id, v) VALUES (1, '%1')").arg(word))), 1);
  QCOMPARE(QueryRows(db, text(QStringLiteral("SELECT v FROM rl WHERE v = '%1'").arg(word))), QStringList{word});

  // A table named with the same letters, found through the catalogue. MariaDB keeps names below
  // U+FFFF only (its catalogue is three-byte UTF-8).
  const QString table = QStringLiteral("rl_") + QString(word).remove(QLatin1Char(' '));
  // size() counts UTF-16 units and toUcs4() counts code points; they differ only when a letter
  // lies beyond U+FFFF, for example one emoji is 2 units but 1 code point.
  if (s.IsMariaDB() && table.size() != table.toUcs4().size()) return;
  db.ExecSQL(QStringLiteral("CREATE TABLE %1 (id INTEGER NOT NULL PRIMARY KEY)").arg(table));
  // The restriction goes through text() as well, so the catalogue lookup is also given a front of
  // a longer text.
  QCOMPARE(Rows(*db.OpenSchema(skColumns, text(table)), {"TABLE_NAME", "COLUMN_NAME"}),
           QStringList{table + QStringLiteral("|id")});
}

// Values a database holds that ordinary text and numbers do not cover load as what they are:
// PostgreSQL's numeric and floating not-a-number and infinities, SQLite's REAL infinities (in a
// DOUBLE and in a NUMERIC column), and time stamps with a time zone as instants whatever the
// session's time zone (New York here, on the night its clocks go back).
void TDbAccessTest::valuesAtTheEdges_data() {
  AddDbBackendColumn();
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QString>("literal");
  QTest::addColumn<QVariant>("expected");
  const double inf = std::numeric_limits<double>::infinity();
  struct TCase {
    const char* name;
    // Which backends a case applies to: the SQLite ones, PostgreSQL, or both.
    bool sqlite, pg;
    const char* kind;
    QString literal;
    QVariant expected;
  };
  const TCase cases[] = {
      {"double infinity", true, false, "double", "9e999", inf},
      {"double minus infinity", true, false, "double", "-9e999", -inf},
      {"decimal infinity", true, false, "decimal", "9e999", QStringLiteral("Infinity")},
      {"decimal minus infinity", true, false, "decimal", "-9e999", QStringLiteral("-Infinity")},
      {"double not a number", false, true, "double", "'NaN'", std::nan("")},
      {"double infinity", false, true, "double", "'Infinity'", inf},
      {"double minus infinity", false, true, "double", "'-Infinity'", -inf},
      {"numeric not a number", false, true, "numeric", "'NaN'", QStringLiteral("NaN")},
      {"constrained numeric not a number", false, true, "decimal", "'NaN'", QStringLiteral("NaN")},
      {"numeric infinity", false, true, "numeric", "'Infinity'", QStringLiteral("Infinity")},
      {"numeric minus infinity", false, true, "numeric", "'-Infinity'", QStringLiteral("-Infinity")},
      {"time stamp with time zone, first 01:30", false, true, "timestamptz", "'2026-11-01 05:30:00+00'",
       QVariant::fromValue(Instant(2026, 11, 1, 5, 30))},
      {"time stamp with time zone, second 01:30", false, true, "timestamptz", "'2026-11-01 06:30:00.123456+00'",
       QVariant::fromValue(Instant(2026, 11, 1, 6, 30, 0, 123456000))},
      {"time stamp with time zone, another offset", false, true, "timestamptz", "'1999-12-31 23:59:59+05:30'",
       QVariant::fromValue(Instant(1999, 12, 31, 18, 29, 59))},
  };
  for (TDbBackend b : AllDbBackends())
    for (const TCase& c : cases)
      if ((b == dbOdbcPostgres || b == dbPgNative) ? c.pg
                                                   : b != dbOdbcMariaDB && c.sqlite)  // MariaDB holds no infinities nor NaN
        QTest::addRow("%s: %s", qPrintable(DbBackendName(b)), c.name) << b << QString(c.kind) << c.literal << c.expected;
}

void TDbAccessTest::valuesAtTheEdges() {
  // The session's time zone as a user's environment sets it for PostgreSQL.
  struct TTimeZoneEnv {
    // The variable is set before DB_SCRATCH connects and unset in the destructor, which runs after
    // the scratch database is gone, whichever way the test ends.
    TTimeZoneEnv() { qputenv("PGTZ", "America/New_York"); }
    ~TTimeZoneEnv() { qunsetenv("PGTZ"); }
  } timeZone;
  DB_SCRATCH(s);
  QFETCH(QString, kind);
  QFETCH(QString, literal);
  QFETCH(QVariant, expected);
  TDbConnection& db = s.Db();
  // TypeOf has no time stamp with a time zone, so the type is written out here.
  const QString type = kind == QLatin1String("timestamptz") ? QStringLiteral("TIMESTAMP(6) WITH TIME ZONE") : TypeOf(s, kind);
  db.ExecSQL(QStringLiteral("CREATE TABLE edge (id INTEGER NOT NULL PRIMARY KEY, v %1)").arg(type));
  db.ExecSQL(QStringLiteral("INSERT INTO edge (id, v) VALUES (1, %1)").arg(literal));
  std::unique_ptr<TMemData> t = db.OpenQuery("SELECT v FROM edge");
  QCOMPARE(t->RecordCount(), 1);
  QVERIFY(!t->IsNullAt(0, 1));
  switch (expected.typeId()) {
    case QMetaType::Double: {
      QCOMPARE(t->Fields(1).StorageKind(), skDouble);
      const double got = t->DoubleAt(0, 1), want = expected.toDouble();
      // NaN is not equal to itself, so two NaNs are accepted through isnan.
      QVERIFY2(got == want || (std::isnan(got) && std::isnan(want)), qPrintable(QString::number(got)));
      break;
    }
    case QMetaType::QString:
      QCOMPARE(t->Fields(1).StorageKind(), skDecimal);
      // The special decimal values come back as text, "NaN", "Infinity" or "-Infinity", in a
      // decimal column.
      QCOMPARE(t->TextAt(0, 1).toString(), expected.toString());
      break;
    default:
      QCOMPARE(t->Fields(1).StorageKind(), skTimeStamp);
      QCOMPARE(t->TimeStampAt(0, 1).ToIsoText(ftDateTime), expected.value<TTimeStamp>().ToIsoText(ftDateTime));
      QVERIFY(t->TimeStampAt(0, 1) == expected.value<TTimeStamp>());
      break;
  }
}

// SQLite keeps any bytes in a TEXT value. Each byte that is not valid UTF-8 comes through as a
// character of its own, so that texts differ exactly as their bytes do, and goes back to the
// same bytes.
void TDbAccessTest::textBytes_data() {
  AddDbBackendColumn();
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<QString>("text");
  // Byte b becomes the single UTF-16 unit 0xDC00 + b, so 0xFF becomes U+DCFF.
  const auto kept = [](uchar b) { return QChar(char16_t(0xDC00 + b)); };
  struct TCase {
    const char* name;
    QByteArray bytes;
    QString text;
  };
  const TCase cases[] = {
      {"a lone FF", "\xFF", QString(kept(0xFF))},
      {"FF between letters",
       "A\xFF"
       "B",
       QStringLiteral("A") + kept(0xFF) + QStringLiteral("B")},
      {"zero character", QByteArray("A\0B", 3), QStringView(u"A\0B", 3).toString()},
      {"cut sequence at the end", "\xC3", QString(kept(0xC3))},
      {"overlong slash", "\xC0\xAF", QString(kept(0xC0)) + kept(0xAF)},
      {"encoded surrogate", "\xED\xA0\x80", QString(kept(0xED)) + kept(0xA0) + kept(0x80)},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", QString(kept(0xF4)) + kept(0x90) + kept(0x80) + kept(0x80)},
      {"valid four bytes beside a kept byte", "\xF0\x9F\x98\x80\x80", QStringLiteral("😀") + kept(0x80)},
      {"Latin-1 text as SQLite may hold it",
       "Gr\xFC\xDF"
       "e",
       QStringLiteral("Gr") + kept(0xFC) + kept(0xDF) + QStringLiteral("e")},
  };
  for (TDbBackend b : AllDbBackends())
    if (b == dbSqliteEngine || b == dbOdbcSqlite)  // text that is no UTF-8 is SQLite's own
      for (const TCase& c : cases) QTest::addRow("%s: %s", qPrintable(DbBackendName(b)), c.name) << b << c.bytes << c.text;
}

void TDbAccessTest::textBytes() {
  DB_SCRATCH(s);
  QFETCH(QByteArray, bytes);
  QFETCH(QString, text);
  if (s.Backend() == dbOdbcSqlite && bytes.contains('\0'))
    QSKIP("The SQLite3 ODBC driver cuts a text at its first zero character");
  TDbConnection& db = s.Db();
  db.ExecSQL("CREATE TABLE tb (id INTEGER NOT NULL PRIMARY KEY, v TEXT, w VARCHAR(20))");
  // The CAST stores the bytes as TEXT exactly as they are, whether or not they are valid UTF-8.
  const QString literal = QStringLiteral("CAST(X'%1' AS TEXT)").arg(QString::fromLatin1(bytes.toHex()));
  db.ExecSQL(QStringLiteral("INSERT INTO tb VALUES (1, %1, %1)").arg(literal));
  std::unique_ptr<TMemData> t = db.OpenQuery("SELECT v, w, hex(v) FROM tb");
  QCOMPARE(t->RecordCount(), 1);
  // Field 3 is hex(v) in upper case; if it equals the input, the database holds the bytes
  // unchanged.
  QCOMPARE(t->DisplayTextAt(0, 3), QString::fromLatin1(bytes.toHex().toUpper()));  // SQLite holds the bytes
  // The TEXT column and the VARCHAR column must give the same text.
  for (int f : {1, 2}) {
    const QString got = t->TextAt(0, f).toString();
    QCOMPARE(got, text);
    // Converting the text back gives the very same bytes.
    QCOMPARE(StringToUtf8Bytes(got), bytes);
  }
  // The conversion function alone, without a database, gives the same text.
  QCOMPARE(Utf8BytesToString(bytes), text);
}

// MySQL and MariaDB keep dates of no day ("0000-00-00", a zero month or day); reading one is
// an error that names it, never a NULL nor another date.
void TDbAccessTest::zeroDatesAreReported_data() {
  AddDbBackendColumn();
  QTest::addColumn<QString>("type");
  QTest::addColumn<QString>("literal");
  // Every row runs on MariaDB only.
  QTest::newRow("zero date") << dbOdbcMariaDB << "DATE"
                             << "0000-00-00";
  QTest::newRow("zero date-time") << dbOdbcMariaDB << "DATETIME(6)"
                                  << "0000-00-00 00:00:00.000000";
  QTest::newRow("zero month") << dbOdbcMariaDB << "DATE"
                              << "2026-00-15";
  QTest::newRow("zero day") << dbOdbcMariaDB << "DATETIME"
                            << "2026-03-00 12:00:00";
}

void TDbAccessTest::zeroDatesAreReported() {
  QFETCH(QString, type);
  QFETCH(QString, literal);
  DB_SCRATCH(s);
  TDbConnection& db = s.Db();
  // With an empty sql_mode the server accepts the zero dates inserted below.
  db.ExecSQL("SET SESSION sql_mode = ''");  // a server that takes zero dates
  db.ExecSQL(QStringLiteral("CREATE TABLE zd (id INTEGER NOT NULL PRIMARY KEY, d %1 NOT NULL)").arg(type));
  db.ExecSQL(QStringLiteral("INSERT INTO zd VALUES (1, '2026-03-01'), (2, '%1')").arg(literal));
  // Row 1 alone reads fine, so the error below comes from the zero value itself.
  QCOMPARE(db.OpenQuery("SELECT d FROM zd WHERE id = 1")->RecordCount(), 1);
  try {
    db.OpenQuery("SELECT id, d FROM zd ORDER BY id");
    QFAIL("the zero date was read");
  } catch (const EOpenQueryError& e) {
    // The message quotes the stored text and names the column.
    QVERIFY2(e.Message().contains(QStringLiteral("\"%1\"").arg(literal)), qPrintable(e.Message()));
    QVERIFY2(e.Message().contains(QLatin1String("column d")), qPrintable(e.Message()));
  }
}

void TDbAccessTest::longValues() {
  DB_SCRATCH(s);
  TDbConnection& db = s.Db();
  db.ExecSQL(QStringLiteral("CREATE TABLE lv (id INTEGER NOT NULL PRIMARY KEY, m %1, b %2, s VARCHAR(5))")
                 .arg(TypeOf(s, "text"), TypeOf(s, "blob")));
  QString longText;
  // 20000 pieces, each with ä and an emoji beyond U+FFFF.
  for (int i = 0; i < 20000; ++i) longText += QStringLiteral("%1ä😀 ").arg(i);
  QByteArray longBytes;
  // i % 251 cycles through values 0..250, so zero bytes recur all through the blob.
  for (int i = 0; i < 150000; ++i) longBytes += char(i % 251);
  // SQLite does not enforce VARCHAR(5): the value is longer than the column says it can be.
  const QString overSize = s.IsSqlite() ? QStringLiteral("far longer than five characters") : QStringLiteral("fits!");
  db.ExecSQL(QStringLiteral("INSERT INTO lv (id, m, b, s) VALUES (1, '%1', %2, '%3')")
                 .arg(longText, HexLiteral(s, longBytes), overSize));
  db.ExecSQL("INSERT INTO lv (id, m, b, s) VALUES (2, NULL, NULL, NULL)");
  std::unique_ptr<TMemData> t = db.OpenQuery("SELECT id, m, b, s FROM lv ORDER BY id");
  QCOMPARE(t->RecordCount(), 2);
  // The lengths are compared first, giving a short message before the full comparison.
  QCOMPARE(t->TextAt(0, 2).toString().size(), longText.size());
  QVERIFY(t->TextAt(0, 2) == longText);
  QCOMPARE(t->BytesAt(0, 3).size(), longBytes.size());
  QVERIFY(t->BytesAt(0, 3) == longBytes);
  QCOMPARE(t->TextAt(0, 4).toString(), overSize);
  QVERIFY(t->IsNullAt(1, 2));
  QVERIFY(t->IsNullAt(1, 3));
  QVERIFY(t->IsNullAt(1, 4));
}

void TDbAccessTest::transactions() {
  DB_SCRATCH(s);
  TDbConnection& db = s.Db();
  db.ExecSQL("CREATE TABLE tx (id INTEGER NOT NULL PRIMARY KEY)");
  QVERIFY(!db.InTransaction());
  db.BeginTrans();
  QVERIFY(db.InTransaction());
  db.ExecSQL("INSERT INTO tx (id) VALUES (1)");
  // The uncommitted row is visible within the connection's own transaction.
  QCOMPARE(db.OpenQuery("SELECT id FROM tx")->RecordCount(), 1);
  db.RollbackTrans();
  QVERIFY(!db.InTransaction());
  QCOMPARE(db.OpenQuery("SELECT id FROM tx")->RecordCount(), 0);

  db.BeginTrans();
  db.ExecSQL("INSERT INTO tx (id) VALUES (2)");
  // BeginTrans inside a transaction throws; the open transaction goes on, and the commit below
  // keeps row 2.
  QVERIFY_THROWS_EXCEPTION(EDatabaseError, db.BeginTrans());
  db.CommitTrans();
  QVERIFY(!db.InTransaction());
  std::unique_ptr<TDbConnection> other = s.NewConnection();
  // A second connection sees only the committed row 2.
  QCOMPARE(ColumnValues(*other->OpenQuery("SELECT id FROM tx"), "id"), QStringList{"2"});
  // Committing without an open transaction throws.
  QVERIFY_THROWS_EXCEPTION(EDatabaseError, db.CommitTrans());

  // Auto-commit is back after the transaction: the next statement is seen at once elsewhere.
  db.ExecSQL("INSERT INTO tx (id) VALUES (3)");
  // Rows 2 and 3.
  QCOMPARE(other->OpenQuery("SELECT id FROM tx")->RecordCount(), 2);

  // A transaction left open is rolled back when the connection goes.
  other.reset();
  db.BeginTrans();
  db.ExecSQL("INSERT INTO tx (id) VALUES (4)");
  db.Disconnect();
  db.Connect();
  // The scratch area is selected again on the new session, as after every Connect in these tests.
  s.UseScratchArea(db);
  // Still 2: row 4 was rolled back when the connection went.
  QCOMPARE(db.OpenQuery("SELECT id FROM tx")->RecordCount(), 2);
}

void TDbAccessTest::invalidQuery() {
  DB_SCRATCH(s);
  try {
    s.Db().OpenQuery("SELEC 1");
    QFAIL("no error");
  } catch (const EOpenQueryError& e) {
    // MariaDB words its syntax error differently from the others.
    const QLatin1String syntax = s.IsMariaDB() ? QLatin1String("error in your SQL syntax") : QLatin1String("syntax error");
    QVERIFY2(e.Message().contains(syntax, Qt::CaseInsensitive), qPrintable(e.Message()));
  }
  try {
    s.Db().OpenQuery("SELECT * FROM no_such_table_here");
    QFAIL("no error");
  } catch (const EOpenQueryError& e) {
    QVERIFY2(e.Message().contains(QLatin1String("no_such_table_here")), qPrintable(e.Message()));
  }
  try {
    s.Db().ExecSQL("INSERT INTO no_such_table_here VALUES (1)");
    QFAIL("no error");
  } catch (const EDatabaseError& e) {
    QVERIFY2(e.Message().contains(QLatin1String("no_such_table_here")), qPrintable(e.Message()));
    // SQLSTATE codes are five characters long.
    QCOMPARE(e.SqlState().size(), 5);
    QVERIFY(!e.Diagnostics().isEmpty());
  }
  // A statement without rows cannot be opened as a query.
  s.Db().ExecSQL("CREATE TABLE iq (id INTEGER)");
  // The INSERT returns no rows, so opening it as a query throws.
  QVERIFY_THROWS_EXCEPTION(EOpenQueryError, s.Db().OpenQuery("INSERT INTO iq (id) VALUES (1)"));
}

void TDbAccessTest::colonIsText() {
  DB_SCRATCH(s);
  TDbConnection& db = s.Db();
  db.ExecSQL(QStringLiteral("CREATE TABLE colon (id INTEGER NOT NULL PRIMARY KEY, v %1)").arg(TypeOf(s, "varchar")));
  // Colons and a question mark sit inside a literal and must reach the database as text, not be
  // taken as parameter markers.
  db.ExecSQL("INSERT INTO colon (id, v) VALUES (1, ':name :1 ? a::b')");
  std::unique_ptr<TMemData> t = db.OpenQuery("SELECT v, ':x' AS lit FROM colon WHERE v LIKE ':%'");
  QCOMPARE(t->RecordCount(), 1);
  QCOMPARE(t->TextAt(0, 1).toString(), QStringLiteral(":name :1 ? a::b"));
  QCOMPARE(t->TextAt(0, 2).toString(), QStringLiteral(":x"));
}

void TDbAccessTest::resultShape() {
  DB_SCRATCH(s);
  TDbConnection& db = s.Db();
  db.ExecSQL("CREATE TABLE shape (id INTEGER NOT NULL PRIMARY KEY, v INTEGER)");
  db.ExecSQL("INSERT INTO shape (id, v) VALUES (1, 10)");
  db.ExecSQL("INSERT INTO shape (id, v) VALUES (2, 20)");
  db.ExecSQL("INSERT INTO shape (id, v) VALUES (3, 30)");
  // UPDATE returns the number of rows changed, 2, and a DELETE matching nothing returns 0.
  QCOMPARE(db.ExecSQL("UPDATE shape SET v = v + 1 WHERE id >= 2"), 2);
  QCOMPARE(db.ExecSQL("DELETE FROM shape WHERE id = 99"), 0);
  // Equal column names get suffixes; the table is open on its first row, RecIds in fetch order.
  std::unique_ptr<TMemData> t =
      db.OpenQuery("SELECT a.id, b.id, a.v FROM shape a JOIN shape b ON b.id = a.id ORDER BY a.id DESC");
  // RecId plus three columns.
  QCOMPARE(t->FieldCount(), 4);
  QCOMPARE(t->Fields(1).FieldName, QStringLiteral("id"));
  // The second id gets the suffix _1.
  QCOMPARE(t->Fields(2).FieldName, QStringLiteral("id_1"));
  QVERIFY(t->Active());
  QCOMPARE(t->RecNo(), 1);
  // RecNo counts from 1, and with DESC the first row is id 3.
  QCOMPARE(t->FieldByName("id").AsLargeInt(), 3);
  QCOMPARE(t->RecIdAt(0), 1);
  // Only ids 2 and 3 were raised, so the values read 31, 21, 10.
  QCOMPARE(ColumnValues(*t, "v"), QStringList({"31", "21", "10"}));
  // Names outside ASCII survive every driver.
  std::unique_ptr<TMemData> named = db.OpenQuery(QStringLiteral("SELECT 1 AS \"Größe €\""));
  QCOMPARE(named->Fields(1).FieldName, QStringLiteral("Größe €"));
  // An empty result still has its fields.
  std::unique_ptr<TMemData> empty = db.OpenQuery("SELECT id, v FROM shape WHERE id < 0");
  // Even with no rows, the result has RecId and its two columns.
  QCOMPARE(empty->FieldCount(), 3);
  QVERIFY(empty->IsEmpty());
  // More than a block of rows.
  db.BeginTrans();
  // 2500 rows go in one transaction.
  for (int i = 100; i < 2600; ++i) db.ExecSQL(QStringLiteral("INSERT INTO shape (id, v) VALUES (%1, %1)").arg(i));
  db.CommitTrans();
  std::unique_ptr<TMemData> many = db.OpenQuery("SELECT id, v FROM shape WHERE id >= 100 ORDER BY id");
  QCOMPARE(many->RecordCount(), 2500);
  // Row 2499 is id 2599, because ids start at 100 and each v equals its id.
  QCOMPARE(many->Int64At(2499, 2), 2599);
  QCOMPARE(many->Int64At(1024, 1), 1124);
  QCOMPARE(s.Db().IdentifierQuote(), s.IsMariaDB() ? QStringLiteral("`") : QStringLiteral("\""));
  QCOMPARE(s.Db().DbmsName(), s.IsPostgres()  ? QStringLiteral("PostgreSQL")
                              : s.IsMariaDB() ? QStringLiteral("MariaDB")
                                              : QStringLiteral("SQLite"));
  if (s.IsPostgres()) QCOMPARE(s.Db().IdentifierCase(), icLower);
}

// Columns without a declared type take the type that holds all their values.
void TDbAccessTest::expressionTypes() {
  // A SQLite engine database of its own, with no data rows, since declared types and expression
  // types are SQLite's alone.
  TDbScratch s(dbSqliteEngine);
  TDbConnection& db = s.Db();
  std::unique_ptr<TMemData> t = db.OpenQuery("SELECT 1 + 1 AS n, 'a' || 'b' AS s, 1.5 AS f, NULL AS z, x'00ff' AS b");
  QCOMPARE(FieldTypeName(t->Fields(1).DataType), FieldTypeName(ftLargeint));
  QCOMPARE(FieldTypeName(t->Fields(2).DataType), FieldTypeName(ftWideString));
  QCOMPARE(FieldTypeName(t->Fields(3).DataType), FieldTypeName(ftFloat));
  // A column that is only NULL is typed as wide text.
  QCOMPARE(FieldTypeName(t->Fields(4).DataType), FieldTypeName(ftWideString));
  QCOMPARE(FieldTypeName(t->Fields(5).DataType), FieldTypeName(ftBlob));
  QCOMPARE(t->Int64At(0, 1), 2);
  QCOMPARE(t->BytesAt(0, 5), QByteArray("\x00\xff", 2));

  // Integer and real values in one column make it a float, and the 1 reads as 1.0.
  t = db.OpenQuery("SELECT 1 AS v UNION ALL SELECT 2.5");
  QCOMPARE(FieldTypeName(t->Fields(1).DataType), FieldTypeName(ftFloat));
  QCOMPARE(t->DoubleAt(0, 1), 1.0);
  QCOMPARE(t->DoubleAt(1, 1), 2.5);
  // 9007199254740993 is 2^53+1, which a double cannot hold exactly, so the column becomes FMTBcd
  // and keeps every digit.
  t = db.OpenQuery("SELECT 9007199254740993 AS v UNION ALL SELECT 0.5");
  QCOMPARE(FieldTypeName(t->Fields(1).DataType), FieldTypeName(ftFMTBcd));
  QCOMPARE(ColumnValues(*t, "v"), QStringList({"9007199254740993", "0.5"}));
  // NULL, integer and text together make a text column, with the 7 read as "7".
  t = db.OpenQuery("SELECT NULL AS v UNION ALL SELECT 7 UNION ALL SELECT 'x'");
  QCOMPARE(FieldTypeName(t->Fields(1).DataType), FieldTypeName(ftWideString));
  QCOMPARE(ColumnValues(*t, "v"), QStringList({"<null>", "7", "x"}));
}

void TDbAccessTest::declaredTypes_data() {
  QTest::addColumn<QString>("declared");
  QTest::addColumn<int>("type");
  QTest::addColumn<int>("size");
  QTest::addColumn<int>("precision");
  QTest::addColumn<int>("scale");
  // size holds the length for texts and the scale for decimals: DECIMAL(18, 4) gives size 4,
  // precision 18 and scale 4.
  QTest::newRow("VARCHAR(40)") << "VARCHAR(40)" << int(ftString) << 40 << 0 << 0;
  // varchar with no size becomes a memo instead of a string.
  QTest::newRow("varchar without size") << "varchar" << int(ftMemo) << 0 << 0 << 0;
  QTest::newRow("NVARCHAR(10)") << "NVARCHAR(10)" << int(ftWideString) << 10 << 0 << 0;
  QTest::newRow("CHARACTER VARYING(8)") << "CHARACTER VARYING(8)" << int(ftString) << 8 << 0 << 0;
  QTest::newRow("CHAR(3)") << "CHAR(3)" << int(ftFixedChar) << 3 << 0 << 0;
  QTest::newRow("TEXT") << "TEXT" << int(ftMemo) << 0 << 0 << 0;
  QTest::newRow("CLOB") << "CLOB" << int(ftMemo) << 0 << 0 << 0;
  QTest::newRow("DECIMAL(18, 4)") << "DECIMAL(18, 4)" << int(ftFMTBcd) << 4 << 18 << 4;
  QTest::newRow("NUMERIC") << "NUMERIC" << int(ftFMTBcd) << 0 << 0 << 0;
  QTest::newRow("INT") << "INT" << int(ftInteger) << 0 << 0 << 0;
  QTest::newRow("INTEGER") << "INTEGER" << int(ftInteger) << 0 << 0 << 0;
  QTest::newRow("BIGINT") << "BIGINT" << int(ftLargeint) << 0 << 0 << 0;
  QTest::newRow("UNSIGNED BIG INT") << "UNSIGNED BIG INT" << int(ftLargeint) << 0 << 0 << 0;
  QTest::newRow("SMALLINT") << "SMALLINT" << int(ftSmallint) << 0 << 0 << 0;
  QTest::newRow("DOUBLE PRECISION") << "DOUBLE PRECISION" << int(ftFloat) << 0 << 0 << 0;
  QTest::newRow("REAL") << "REAL" << int(ftFloat) << 0 << 0 << 0;
  QTest::newRow("FLOAT") << "FLOAT" << int(ftFloat) << 0 << 0 << 0;
  QTest::newRow("BOOLEAN") << "BOOLEAN" << int(ftBoolean) << 0 << 0 << 0;
  QTest::newRow("DATE") << "DATE" << int(ftDate) << 0 << 0 << 0;
  QTest::newRow("TIME") << "TIME" << int(ftTime) << 0 << 0 << 0;
  QTest::newRow("TIMESTAMP") << "TIMESTAMP" << int(ftDateTime) << 0 << 0 << 0;
  QTest::newRow("DATETIME") << "DATETIME" << int(ftDateTime) << 0 << 0 << 0;
  QTest::newRow("BLOB") << "BLOB" << int(ftBlob) << 0 << 0 << 0;
  // A GUID gets size 38.
  QTest::newRow("GUID") << "GUID" << int(ftGuid) << 38 << 0 << 0;
  QTest::newRow("no type") << "" << int(ftUnknown) << 0 << 0 << 0;
  QTest::newRow("unknown name") << "JSON" << int(ftUnknown) << 0 << 0 << 0;
}

void TDbAccessTest::declaredTypes() {
  QFETCH(QString, declared);
  QFETCH(int, type);
  QFETCH(int, size);
  QFETCH(int, precision);
  QFETCH(int, scale);
  // Starting from -1 shows that every output is written, since each row expects 0 where nothing is
  // declared.
  int gotSize = -1, gotPrecision = -1, gotScale = -1;
  const TFieldType got = TSqliteConnection::FieldTypeOfDeclaredType(declared, &gotSize, &gotPrecision, &gotScale);
  QCOMPARE(FieldTypeName(got), FieldTypeName(TFieldType(type)));
  QCOMPARE(gotSize, size);
  QCOMPARE(gotPrecision, precision);
  QCOMPARE(gotScale, scale);
}

// SQLite does not enforce declared types; a value its field cannot hold is an error, never a
// silent NULL or zero.
void TDbAccessTest::valueThatDoesNotFit() {
  TDbScratch s(dbSqliteEngine);
  TDbConnection& db = s.Db();
  db.ExecSQL("CREATE TABLE fit (id INTEGER PRIMARY KEY, d DATE, n INTEGER, ts TIMESTAMP)");
  // February 30 does not exist, and the TIMESTAMP column holds the number 0.
  db.ExecSQL("INSERT INTO fit VALUES (1, '2026-02-30', 5, 0)");
  try {
    db.OpenQuery("SELECT d FROM fit");
    QFAIL("an impossible date was read");
  } catch (const EOpenQueryError& e) {
    // The message quotes the stored text and names the column in double quotes.
    QVERIFY2(e.Message().contains(QLatin1String("2026-02-30")) && e.Message().contains(QLatin1String("\"d\"")),
             qPrintable(e.Message()));
  }
  db.ExecSQL("UPDATE fit SET n = 'many'");
  // Text in an INTEGER column fails the read as well.
  QVERIFY_THROWS_EXCEPTION(EOpenQueryError, db.OpenQuery("SELECT n FROM fit"));
  // Unix seconds in a TIMESTAMP column are a time, as SQLite's date functions read them.
  std::unique_ptr<TMemData> t = db.OpenQuery("SELECT ts FROM fit");
  // 0 seconds is midnight on 1970-01-01.
  QCOMPARE(t->TimeStampAt(0, 1).ToIsoText(ftDateTime), Ts(1970, 1, 1).ToIsoText(ftDateTime));
}

// Rows are read in blocks, a field at a time, the usual cells straight into the column and the
// others converted one by one: over several blocks, each column mixes SQLite's storage classes at
// rows that fall anywhere in a block, and every value must land in its own row.
void TDbAccessTest::storageClassesMixedOverManyRows() {
  TDbScratch s(dbSqliteEngine);
  TDbConnection& db = s.Db();
  db.ExecSQL("CREATE TABLE mix (id INTEGER PRIMARY KEY, n INTEGER, r REAL, t TEXT, d DATE, m DECIMAL(10,2), b BOOLEAN)");
  constexpr int Rows = 5000;
  // Blobs keep their storage class in any column (the declared types' affinities turn numeric
  // text into numbers): they carry the texts that take the one-by-one conversion.
  auto blob = [](const QString& text) { return QStringLiteral("x'%1'").arg(QString::fromLatin1(text.toUtf8().toHex())); };
  QStringList inserts;
  for (int i = 0; i < Rows; ++i) {
    // Every 7th n, from row 3, is a blob holding the number with blanks around it; it must still
    // read as the integer i.
    const QString n = i % 7 == 3 ? blob(QStringLiteral(" %1 ").arg(i)) : QString::number(i);
    const QString r = i % 13 == 0 ? QStringLiteral("NULL") : i % 5 == 0 ? QString::number(i) : QStringLiteral("%1.25").arg(i);
    const QString t = i % 6 == 1 ? blob(QStringLiteral("b%1").arg(i)) : QStringLiteral("'t%1'").arg(i);
    // For example, row 4 is 345600 seconds, which is 1970-01-05, and row 1 is Julian day
    // 2451546.5, which is 2000-01-03.
    const QString d = i % 4 == 0   ? QString::number(qint64(i) * 86400)
                      : i % 4 == 1 ? QStringLiteral("%1.5").arg(2451545 + i)
                                   : QStringLiteral("'2026-01-02 03:04:05'");
    // The text ' 1.50 ' reads as "1.5" and '2e2' as "200", while the blob keeps " 1.50 " as
    // "1.50", as the expectations below show.
    const QString m = i % 4 == 0   ? QStringLiteral("' 1.50 '")
                      : i % 4 == 1 ? QStringLiteral("'2e2'")
                      : i % 4 == 2 ? blob(QStringLiteral(" 1.50 "))
                                   : QString::number(i);
    const QString b = i % 2 ? QStringLiteral("1") : QStringLiteral("'false'");
    inserts << QStringLiteral("(%1, %2, %3, %4, %5, %6, %7)").arg(i).arg(n, r, t, d, m, b);
  }
  db.ExecSQL("BEGIN");
  // 500 rows per INSERT statement, all in one transaction.
  for (int from = 0; from < Rows; from += 500)
    db.ExecSQL(QStringLiteral("INSERT INTO mix VALUES ") + inserts.mid(from, 500).join(QLatin1String(", ")));
  db.ExecSQL("COMMIT");
  std::unique_ptr<TMemData> t = db.OpenQuery("SELECT n, r, t, d, m, b FROM mix ORDER BY id");
  QCOMPARE(t->RecordCount(), Rows);
  // Days are added in UTC, so the expected date does not depend on the local zone.
  const QDateTime epoch(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC);
  for (int i = 0; i < Rows; ++i) {
    const QString at = QStringLiteral("row %1").arg(i);
    QVERIFY2(t->Int64At(i, 1) == i, qPrintable(at));
    if (i % 13 == 0) QVERIFY2(t->IsNullAt(i, 2), qPrintable(at));
    else QVERIFY2(t->DoubleAt(i, 2) == (i % 5 == 0 ? double(i) : i + 0.25), qPrintable(at));
    const QString text = i % 6 == 1 ? QStringLiteral("b%1").arg(i) : QStringLiteral("t%1").arg(i);
    QVERIFY2(t->TextAt(i, 3) == text, qPrintable(at + ": " + t->TextAt(i, 3).toString()));
    // Unix seconds, Julian day numbers (2451545.5 is 2000-01-02 at midnight) and ISO text.
    const TTimeStamp stamp = i % 4 == 0   ? TTimeStamp::FromDateTime(epoch.addDays(i))
                             : i % 4 == 1 ? TTimeStamp::FromDate(QDate(2000, 1, 2).addDays(i))
                                          : Ts(2026, 1, 2, 3, 4, 5);
    QVERIFY2(t->TimeStampAt(i, 4).ToIsoText(ftDateTime) == stamp.ToIsoText(ftDateTime),
             qPrintable(at + ": " + t->TimeStampAt(i, 4).ToIsoText(ftDateTime)));
    const QString decimal = i % 4 == 0   ? QStringLiteral("1.5")
                            : i % 4 == 1 ? QStringLiteral("200")
                            : i % 4 == 2 ? QStringLiteral("1.50")
                                         : QString::number(i);
    QVERIFY2(t->TextAt(i, 5) == decimal, qPrintable(at + ": " + t->TextAt(i, 5).toString()));
    QVERIFY2(t->BoolAt(i, 6) == bool(i % 2), qPrintable(at));
  }
  // A value no field can hold, deep in a later block, fails the whole read.
  db.ExecSQL("UPDATE mix SET n = x'6d616e79' WHERE id = 3333");
  try {
    db.OpenQuery("SELECT n, t FROM mix ORDER BY id");
    QFAIL("'many' was read as an integer");
  } catch (const EOpenQueryError& e) {
    QVERIFY2(e.Message().contains(QLatin1String("many")), qPrintable(e.Message()));
  }
}

void TDbAccessTest::timeStampText_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("valid");
  QTest::addColumn<TTimeStamp>("expected");
  QTest::newRow("date") << "2026-03-01" << true << Ts(2026, 3, 1);
  QTest::newRow("date and time") << "2026-03-01 13:45" << true << Ts(2026, 3, 1, 13, 45);
  QTest::newRow("T separator, Z") << "2026-03-01T13:45:07Z" << true << Ts(2026, 3, 1, 13, 45, 7);
  QTest::newRow("nanoseconds") << "2026-03-01 13:45:07.123456789" << true << Ts(2026, 3, 1, 13, 45, 7, 123456789);
  // Digits beyond nanoseconds are dropped, not rounded: ...891 becomes 123456789.
  QTest::newRow("beyond nanoseconds") << "2026-03-01 13:45:07.1234567891" << true << Ts(2026, 3, 1, 13, 45, 7, 123456789);
  QTest::newRow("one fraction digit") << "13:45:07.5" << true << Ts(0, 0, 0, 13, 45, 7, 500000000);
  QTest::newRow("blanks around") << " 23:59:59 " << true << Ts(0, 0, 0, 23, 59, 59);
  QTest::newRow("February 29 of a common year") << "2025-02-29" << false << TTimeStamp();
  QTest::newRow("hour 24") << "24:00:00" << false << TTimeStamp();
  // A date and time with an offset is the instant in UTC.
  QTest::newRow("offset east") << "2026-03-01 13:45:07+02:00" << true << TTimeStamp::InstantOf(Ts(2026, 3, 1, 13, 45, 7), 7200);
  QTest::newRow("offset east, UTC") << "2026-03-01 13:45:07+00:00" << true << Instant(2026, 3, 1, 13, 45, 7);
  QTest::newRow("offset west in hours, as PostgreSQL writes it")
      << "2026-11-01 01:30:00.25-04" << true << Instant(2026, 11, 1, 5, 30, 0, 250000000);
  // 02:00 at +05:30 is 20:30 UTC the day before, which falls in the previous year.
  QTest::newRow("offset moves the year") << "2027-01-01 02:00:00+05:30" << true << Instant(2026, 12, 31, 20, 30);
  QTest::newRow("offset without colon") << "2026-03-01 00:30:00+0100" << true << Instant(2026, 2, 28, 23, 30);
  // Offsets may include seconds: midnight at +05:53:28 is 18:06:32 UTC the day before.
  QTest::newRow("offset with seconds") << "1900-01-01 00:00:00+05:53:28" << true << Instant(1899, 12, 31, 18, 6, 32);
  // An offset needs two hour digits, and a time with no date takes no offset.
  QTest::newRow("offset of a lone hour digit") << "2026-03-01 13:45:07+2" << false << TTimeStamp();
  QTest::newRow("offset of a time alone") << "13:45:07+02" << false << TTimeStamp();
  QTest::newRow("empty") << "" << false << TTimeStamp();
  QTest::newRow("point without digits") << "13:45:07." << false << TTimeStamp();
}

void TDbAccessTest::timeStampText() {
  QFETCH(QString, text);
  QFETCH(bool, valid);
  QFETCH(TTimeStamp, expected);
  TTimeStamp wide, narrow;
  // The UTF-16 parser and the UTF-8 parser must agree on both validity and value.
  QCOMPARE(ParseDbTimeStamp(QStringView(text), wide), valid);
  QCOMPARE(ParseDbTimeStamp(QByteArrayView(text.toUtf8()), narrow), valid);
  if (valid) {
    QVERIFY(wide == expected);
    QVERIFY(narrow == expected);
  }
}

void TDbAccessTest::plainDecimalText_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("expected");
  // The exponent is written out while the mantissa's digits are kept: 1.0e-10 becomes
  // 0.00000000010, with its final zero.
  QTest::newRow("small exponent") << "1.0e-10"
                                  << "0.00000000010";
  QTest::newRow("negative, upper case E") << "-1.5E-7"
                                          << "-0.00000015";
  // Only the digits of the mantissa appear, and the rest is zeros.
  QTest::newRow("positive exponent") << "1.2345678901234568e+29"
                                     << "123456789012345680000000000000";
  QTest::newRow("exponent inside the digits") << "12.345e1"
                                              << "123.45";
  // Blanks are trimmed, but the zeros of a plain decimal stay.
  QTest::newRow("no exponent") << " 12.500 "
                               << "12.500";
  // Text that is not a number comes back unchanged.
  QTest::newRow("not a number") << "1e5x"
                                << "1e5x";
}

void TDbAccessTest::plainDecimalText() {
  QFETCH(QString, text);
  QFETCH(QString, expected);
  QCOMPARE(PlainDecimalText(text), expected);
}

void TDbAccessTest::unknownDataSource() {
  // An alias without the sqlite: prefix makes an ODBC connection.
  std::unique_ptr<TDbConnection> db = CreateConnectionForAlias("RowvaneNoSuchDataSource");
  QVERIFY(dynamic_cast<TOdbcConnection*>(db.get()));
  try {
    db->Connect();
    QFAIL("connected to a data source that does not exist");
  } catch (const EDatabaseError& e) {
    QVERIFY2(e.Message().contains(QLatin1String("Data source name not found")), qPrintable(e.Message()));
    // IM002 is the ODBC state for an unknown data source name.
    QCOMPARE(e.SqlState(), QStringLiteral("IM002"));
  }
  QVERIFY(!db->Connected());
  // A plain name becomes a DSN string, while a full connection string is passed on unchanged.
  QCOMPARE(TOdbcConnection::ConnectionStringForAlias("Sales"), QStringLiteral("DSN=Sales;"));
  QCOMPARE(TOdbcConnection::ConnectionStringForAlias("DRIVER=SQLite3;Database=x.db;"),
           QStringLiteral("DRIVER=SQLite3;Database=x.db;"));
}

void TDbAccessTest::sqliteAlias() {
  QTemporaryDir dir;
  const QString file = dir.filePath("alias.sqlite");
  {
    // The block closes the creating connection before the file is opened again through its alias.
    TSqliteConnection create(file, TSqliteConnection::omCreate);
    create.Connect();
    create.ExecSQL("CREATE TABLE a (id INTEGER PRIMARY KEY, name VARCHAR(20)); INSERT INTO a VALUES (7, 'seven');");
  }
  std::unique_ptr<TDbConnection> db = CreateConnectionForAlias("sqlite:" + file);
  QVERIFY(dynamic_cast<TSqliteConnection*>(db.get()));
  db->Connect();
  QCOMPARE(ColumnValues(*db->OpenQuery("SELECT name FROM a"), "name"), QStringList{"seven"});

  const QString missing = dir.filePath("missing.sqlite");
  std::unique_ptr<TDbConnection> none = CreateConnectionForAlias("sqlite:" + missing);
  try {
    none->Connect();
    QFAIL("opened a file that does not exist");
  } catch (const EDatabaseError& e) {
    // The error names the path and says it does not exist, and no file is created for it.
    QVERIFY2(e.Message().contains(missing) && e.Message().contains(QLatin1String("does not exist")), qPrintable(e.Message()));
  }
  QVERIFY(!QFile::exists(missing));

  // A file that is not a database.
  const QString junk = dir.filePath("junk.sqlite");
  QFile f(junk);
  QVERIFY(f.open(QIODevice::WriteOnly));
  // 4096 bytes of 'x' are no SQLite file, so Connect fails and the connection stays closed.
  f.write(QByteArray(4096, 'x'));
  f.close();
  std::unique_ptr<TDbConnection> bad = CreateConnectionForAlias("sqlite:" + junk);
  QVERIFY_THROWS_EXCEPTION(EDatabaseError, bad->Connect());
  QVERIFY(!bad->Connected());
}

// The SQLite3 driver has only the ANSI API: a database path outside ASCII must reach it as UTF-8.
void TDbAccessTest::odbcSqliteUnicodePath() {
  QTemporaryDir dir;
  QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("Grüße 日本")));
  // Both the folder and the file name contain characters outside ASCII.
  const QString file = dir.filePath(QStringLiteral("Grüße 日本/données.sqlite"));
  {
    TSqliteConnection create(file, TSqliteConnection::omCreate);
    create.Connect();
    create.ExecSQL("CREATE TABLE u (id INTEGER PRIMARY KEY, name VARCHAR(20)); INSERT INTO u VALUES (1, 'Jürgen');");
  }
  std::unique_ptr<TDbConnection> db = CreateConnectionForAlias(QStringLiteral("DRIVER=SQLite3;Database=%1;").arg(file));
  db->Connect();
  QCOMPARE(ColumnValues(*db->OpenQuery("SELECT name FROM u"), "name"), QStringList{QStringLiteral("Jürgen")});
  // Directly in the temporary folder there is no file: the only database sits in the Unicode
  // subfolder.
  QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList());
}

void TDbAccessTest::engineCatalogue() {
  QTemporaryDir dir;
  const QString config = dir.filePath("DemoDataBases/Data");
  {
    TSqliteEngine engine(config);
    QVERIFY(QFileInfo(config).isDir());
    QVERIFY(engine.Databases().isEmpty());
    // The path is config plus "A/...", which gives a folder DataA beside Data; the file exists
    // right after the call.
    engine.AddDatabase("SampleA", config + "A/SampleA.sqlite", "first sample");
    engine.AddDatabase("SampleB", config + "B/SampleB.sqlite", "second's sample");
    QVERIFY(QFile::exists(config + "A/SampleA.sqlite"));
    // A name that differs only in case is refused.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, engine.AddDatabase("samplea", config + "/other.sqlite", ""));
    std::unique_ptr<TSqliteConnection> a = engine.OpenDatabase("SampleA");
    a->Connect();
    a->ExecSQL("CREATE TABLE t (id INTEGER)");
  }
  // Nothing is carried over from the first engine object; the catalogue is read back from the
  // folder.
  TSqliteEngine engine(config);  // the catalogue is kept in the folder
  QCOMPARE(engine.Databases().size(), 2);
  const std::optional<TEngineDatabase> b = engine.FindDatabase("SampleB");
  QVERIFY(b.has_value());
  QCOMPARE(b->Description, QStringLiteral("second's sample"));
  QCOMPARE(b->Path, config + "B/SampleB.sqlite");
  // A name containing a quote is looked up as plain text: it finds nothing, and the catalogue
  // keeps its entries.
  QVERIFY(!engine.FindDatabase("'; DROP TABLE Databases; --").has_value());
  std::unique_ptr<TSqliteConnection> a = engine.OpenDatabase("SampleA");
  a->Connect();
  // The table created through the first engine object is still there.
  QCOMPARE(a->OpenSchema(skTables)->RecordCount(), 1);
  // The connection is closed before the database and its file are removed.
  a.reset();
  QVERIFY(engine.RemoveDatabase("SampleA", true));
  QVERIFY(!QFile::exists(config + "A/SampleA.sqlite"));
  // A second removal finds nothing and returns false.
  QVERIFY(!engine.RemoveDatabase("SampleA"));
  QVERIFY_THROWS_EXCEPTION(EDatabaseError, engine.OpenDatabase("SampleA"));
  QCOMPARE(engine.Databases().size(), 1);
}

// A read-only connection (the source of a comparison) refuses every statement that would change
// the database, with a message that says so, and the database stays as it was.
void TDbAccessTest::readOnlyConnectionChangesNothing_data() {
  AddDbBackendColumn();
  QTest::addColumn<QString>("statement");
  QTest::addColumn<bool>("query");  // opened as a query, else executed
  for (TDbBackend b : AllDbBackends()) {
    const QString name = DbBackendName(b);
    QTest::addRow("%s, delete returning rows", qPrintable(name)) << b << "DELETE FROM ro RETURNING *" << true;
    QTest::addRow("%s, update returning rows", qPrintable(name)) << b << "UPDATE ro SET v = 'x' RETURNING id, v" << true;
    QTest::addRow("%s, insert returning rows", qPrintable(name)) << b << "INSERT INTO ro VALUES (3, 'c') RETURNING id" << true;
    QTest::addRow("%s, delete executed", qPrintable(name)) << b << "DELETE FROM ro" << false;
    QTest::addRow("%s, table dropped", qPrintable(name)) << b << "DROP TABLE ro" << false;
  }
}

void TDbAccessTest::readOnlyConnectionChangesNothing() {
  DB_SCRATCH(s);
  QFETCH(QString, statement);
  QFETCH(bool, query);
  if (s.IsMariaDB() && statement.startsWith(QLatin1String("UPDATE")) && statement.contains(QLatin1String("RETURNING")))
    QSKIP("MariaDB has no UPDATE ... RETURNING");
  s.Db().ExecSQL("CREATE TABLE ro (id INTEGER NOT NULL PRIMARY KEY, v VARCHAR(10))");
  s.Db().ExecSQL("INSERT INTO ro VALUES (1, 'a')");
  s.Db().ExecSQL("INSERT INTO ro VALUES (2, 'b')");
  // The source reaches the same scratch database through its alias but is opened read-only.
  std::unique_ptr<TDbConnection> source = CreateConnectionForAlias(s.Alias(), daReadOnly);
  QCOMPARE(source->Access(), daReadOnly);
  // The name "source" prefixes this connection's messages, as the expected message shows.
  source->SetLockWait(30, "source");
  source->Connect();
  // The scratch area is selected after Connect, as on every other connection here.
  s.UseScratchArea(*source);
  QCOMPARE(QueryRows(*source, "SELECT id, v FROM ro ORDER BY id"), QStringList({"1|a", "2|b"}));
  QString message;
  try {
    if (query) source->OpenQuery(statement);
    else source->ExecSQL(statement);
  } catch (const Exception& e) {
    message = e.Message();
  }
  // The message must start with this text; what the statement was follows in parentheses.
  QVERIFY2(message.startsWith("source: the database is open for reading only and the statement would change it ("),
           qPrintable(message));
  // The refusal leaves no transaction open on the source.
  QVERIFY(!source->InTransaction());
  // Nothing changed, as this and every other connection see it; reading goes on.
  QCOMPARE(QueryRows(s.Db(), "SELECT id, v FROM ro ORDER BY id"), QStringList({"1|a", "2|b"}));
  QCOMPARE(QueryRows(*s.NewConnection(), "SELECT id, v FROM ro ORDER BY id"), QStringList({"1|a", "2|b"}));
  // The source still answers after the refusal.
  QCOMPARE(QueryRows(*source, "SELECT count(*) FROM ro"), QStringList{"2"});
}

// While a background read runs, its connection is out of reach: every way to the connection
// waits for the read first. The rows of the read, or its error, are taken with its SQL; another
// SQL, a use of the connection or a new connection drops them; the connection comes back in
// every case.
void TDbAccessTest::backgroundReadOwnsTheConnection() {
  DB_SCRATCH(s);
  s.Db().ExecSQL("CREATE TABLE bg (id INTEGER NOT NULL PRIMARY KEY, v VARCHAR(10))");
  QString values;
  // 300 rows whose v runs v1..v6, v0 and so on.
  for (int i = 1; i <= 300; ++i) values += QString("%1(%2, 'v%3')").arg(i > 1 ? "," : "").arg(i).arg(i % 7);
  s.Db().ExecSQL("INSERT INTO bg VALUES " + values);
  const QString sql = "SELECT id, v FROM bg ORDER BY id";
  auto rowsOf = [](TMemData& t) {
    QStringList out;
    for (int r = 0; r < t.RecordCount(); ++r) out << QString("%1|%2").arg(t.Int64At(r, 1)).arg(t.TextAt(r, 2).toString());
    return out;
  };

  TConnectionSlot slot;
  // With no connection, no read can start.
  QVERIFY(!slot.StartRead(sql));  // no connection
  QVERIFY(!slot.HasRead());
  slot.Reset(s.NewConnection());
  // Kept to show that every later step hands back this same connection.
  TDbConnection* db = slot.Get();
  QVERIFY(db);

  // Taken with its SQL: the rows a read in the foreground gives.
  QVERIFY(slot.StartRead(sql));
  QVERIFY(slot.HasRead());
  QVERIFY(slot.Connected());
  // Taking the read with its own SQL gives the rows and ends the read.
  std::unique_ptr<TMemData> rows = slot.TakeRead(sql);
  QVERIFY(rows);
  QVERIFY(!slot.HasRead());
  QCOMPARE(rowsOf(*rows), QueryRows(s.Db(), sql));
  QCOMPARE(rows->RecordCount(), 300);
  QCOMPARE(slot.Get(), db);

  // Another SQL: the read is dropped, nothing is returned, and the connection is back.
  QVERIFY(slot.StartRead(sql));
  // A different SQL gives nothing and drops the read.
  QVERIFY(!slot.TakeRead("SELECT id FROM bg"));
  QVERIFY(!slot.HasRead());
  QCOMPARE(slot.Get(), db);

  // A use of the connection waits for the read and drops it: a change made then is what the
  // next read sees.
  QVERIFY(slot.StartRead(sql));
  // Get waits for the running read and drops it.
  TDbConnection* again = slot.Get();
  QCOMPARE(again, db);
  QVERIFY(!slot.HasRead());
  QVERIFY(!slot.ReadRunning());
  again->ExecSQL("UPDATE bg SET v = 'changed' WHERE id = 1");
  QVERIFY(slot.StartRead(sql));
  rows = slot.TakeRead(sql);
  QCOMPARE(rowsOf(*rows).first(), QString("1|changed"));

  // A failing read raises its error when taken; the connection is back and works.
  QVERIFY(slot.StartRead("SELECT * FROM bg_missing"));
  // The read's error is raised when the read is taken.
  QVERIFY_THROWS_EXCEPTION(EOpenQueryError, slot.TakeRead("SELECT * FROM bg_missing"));
  QCOMPARE(slot.Get(), db);
  QCOMPARE(QueryRows(*slot.Get(), "SELECT count(*) FROM bg"), QStringList{"300"});

  // A new connection drops a running read; the slot going drops one too.
  QVERIFY(slot.StartRead(sql));
  // Reset with a new connection drops the running read.
  slot.Reset(s.NewConnection());
  QVERIFY(!slot.HasRead());
  QVERIFY(slot.Connected());
  // This read is still running when the test ends, so the slot's destruction has to drop it.
  QVERIFY(slot.StartRead(sql));
}

// A stream read ahead on its own thread holds its connection until it is destroyed: the slot
// refuses the connection meanwhile (it cannot wait for the stream, whose reader is the caller),
// still describes it, and has it back, working, once the stream is gone, read to the end or not.
void TDbAccessTest::streamOwnsTheConnection() {
  DB_SCRATCH(s);
  s.Db().ExecSQL("CREATE TABLE st (id INTEGER NOT NULL PRIMARY KEY, v VARCHAR(10))");
  QString values;
  for (int i = 1; i <= 300; ++i) values += QString("%1(%2, 'v%3')").arg(i > 1 ? "," : "").arg(i).arg(i % 7);
  s.Db().ExecSQL("INSERT INTO st VALUES " + values);
  const QString sql = "SELECT id, v FROM st ORDER BY id";

  TConnectionSlot slot;
  // With no connection, StartStream returns null.
  QVERIFY(!slot.StartStream(sql, 64));  // no connection
  slot.Reset(s.NewConnection());
  TDbConnection* db = slot.Get();
  std::unique_ptr<TRowStream> stream = slot.StartStream(sql, 64);
  // A null stream means this connection cannot stream, so the test is skipped.
  if (!stream) QSKIP("this connection reads query results whole");
  QVERIFY(slot.Streaming());
  QVERIFY(slot.Connected());
  // Describe still gives the connection, while Get, Reset and StartRead throw.
  QCOMPARE(slot.Describe(), db);
  QVERIFY_THROWS_EXCEPTION(EDatabaseError, slot.Get());
  QVERIFY_THROWS_EXCEPTION(EDatabaseError, slot.Reset());
  QVERIFY_THROWS_EXCEPTION(EDatabaseError, slot.StartRead(sql));
  QStringList rows;
  int blocks = 0;
  for (;;) {
    std::unique_ptr<TMemData> block = stream->Next(64);
    if (block->RecordCount() == 0) break;
    QVERIFY(block->RecordCount() <= 64);
    ++blocks;
    for (int r = 0; r < block->RecordCount(); ++r)
      rows << QString("%1|%2").arg(block->Int64At(r, 1)).arg(block->TextAt(r, 2).toString());
  }
  // 300 rows in blocks of 64 are four full blocks and one of 44, five in all; an empty block ends
  // the stream.
  QCOMPARE(blocks, 5);
  // Destroying the stream gives the connection back to the slot.
  stream.reset();
  QVERIFY(!slot.Streaming());
  QCOMPARE(slot.Get(), db);
  QCOMPARE(rows, QueryRows(*db, sql));

  // Dropped after one block: the connection is back and answers.
  stream = slot.StartStream(sql, 64);
  QVERIFY(stream);
  // Only the first block is read before the stream is dropped.
  QCOMPARE(stream->Next(64)->RecordCount(), 64);
  stream.reset();
  QCOMPARE(slot.Get(), db);
  QCOMPARE(QueryRows(*db, "SELECT count(*) FROM st"), QStringList{"300"});

  // A query that fails raises at once and leaves the connection where it was.
  QVERIFY_THROWS_EXCEPTION(EOpenQueryError, slot.StartStream("SELECT * FROM st_missing", 64));
  QVERIFY(!slot.Streaming());
  QCOMPARE(slot.Get(), db);
}

// A writer commits to the file again and again while a long read of it runs in the foreground and
// another in the background (the target's query read ahead): each read gives the rows of one
// commit, never a mix of two, and none fails.
void TDbAccessTest::readsAreSnapshotsWhileAWriterCommits() {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("big.db"));
  {
    TSqliteConnection db(file, TSqliteConnection::omCreate);
    db.Connect();
    MakeBigTable(db);
    // Every row starts at generation 0; each UPDATE below raises all rows by one in a single
    // commit.
    db.ExecSQL("ALTER TABLE big ADD COLUMN g INTEGER NOT NULL DEFAULT 0");
  }
  std::atomic<bool> done{false};
  std::atomic<int> commits{0};
  std::atomic<bool> writerFailed{false};
  // Set only on the writer thread; read here only after join, while the atomic flag is what the
  // loops poll.
  std::exception_ptr writerError;  // read after the writer ended
  std::thread writer([&] {
    try {
      TSqliteConnection db(file);
      db.SetLockWait(60, QStringLiteral("writer"));
      db.Connect();
      while (!done) {
        db.ExecSQL("UPDATE big SET g = g + 1");
        ++commits;
        // A pause lets readers in (a writer waiting for its commit holds new readers back).
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    } catch (...) {
      writerError = std::current_exception();
      writerFailed = true;
    }
  });
  // The writer stops however the test ends.
  struct TStopWriter {
    std::atomic<bool>& Done;
    std::thread& Thread;
    ~TStopWriter() {
      Done = true;
      if (Thread.joinable()) Thread.join();
    }
  } stopWriter{done, writer};
  while (commits == 0 && !writerFailed) std::this_thread::yield();
  // The rows of one commit: every row, all with the same generation.
  auto checkSnapshot = [](const TMemData& t) {
    // QCOMPARE and QFAIL return from this lambda only, so the loop checks
    // QTest::currentTestFailed().
    QCOMPARE(t.RecordCount(), BigRows);
    const int g = t.FieldByName(QStringLiteral("g")).Index();
    const qint64 first = t.Int64At(0, g);
    for (int r = 1; r < t.RecordCount(); ++r)
      if (t.Int64At(r, g) != first)
        QFAIL(qPrintable(QStringLiteral("row %1 of generation %2, row 0 of %3").arg(r).arg(t.Int64At(r, g)).arg(first)));
  };
  const QString sql = QStringLiteral("SELECT * FROM big");
  for (int round = 0; round < 3 && !writerFailed; ++round) {
    // A new slot and connection each round.
    TConnectionSlot ahead;
    ahead.Reset(std::make_unique<TSqliteConnection>(file));
    ahead.Get()->Connect();
    // The background read starts first, so it overlaps the foreground read and the writer.
    QVERIFY(ahead.StartRead(sql));
    // omExisting with daReadOnly opens the file that already exists, as the source of a comparison
    // would.
    TSqliteConnection source(file, TSqliteConnection::omExisting, daReadOnly);
    source.SetLockWait(60, QStringLiteral("source"));
    source.Connect();
    const std::unique_ptr<TMemData> read = source.OpenQuery(sql);
    const std::unique_ptr<TMemData> readAhead = ahead.TakeRead(sql);
    checkSnapshot(*read);
    checkSnapshot(*readAhead);
    if (QTest::currentTestFailed()) break;
  }
  done = true;
  writer.join();
  // The writer's error is raised again on the test thread after the join.
  if (writerError) std::rethrow_exception(writerError);
  // More than one commit shows the writer kept committing while the reads ran.
  QVERIFY(commits > 1);
}

// A source read that waits for a lock another session holds gives up after the lock wait and
// says which side is locked.
void TDbAccessTest::lockedSourceSaysWhichSide() {
  DB_SCRATCH(s);
  s.Db().ExecSQL("CREATE TABLE lk (id INTEGER NOT NULL PRIMARY KEY)");
  s.Db().ExecSQL("INSERT INTO lk VALUES (1)");
  std::unique_ptr<TDbConnection> holder;
  QString expected;
  if (s.IsPostgres()) {
    holder = s.NewConnection();
    holder->BeginTrans();
    holder->ExecSQL("LOCK TABLE lk IN ACCESS EXCLUSIVE MODE");
    // PostgreSQL and MariaDB name the table in the message.
    expected = "source: the table \"lk\" is locked by another session (waited 1 s)";
  } else if (s.IsMariaDB()) {
    // A write lock of the table keeps other sessions' readers waiting on it.
    holder = s.NewConnection();
    holder->ExecSQL("LOCK TABLES lk WRITE");
    expected = "source: the table \"lk\" is locked by another session (waited 1 s)";
  } else {
    // An exclusive lock keeps readers out of a file in rollback-journal mode.
    holder = std::make_unique<TSqliteConnection>(s.TempPath() + "/scratch.sqlite");
    holder->Connect();
    holder->ExecSQL("BEGIN EXCLUSIVE");
    expected = QString("source: the database \"%1/scratch.sqlite\" is locked by another session (waited 1 s)").arg(s.TempPath());
  }
  std::unique_ptr<TDbConnection> source = CreateConnectionForAlias(s.Alias(), daReadOnly);
  // A one-second lock wait gives "(waited 1 s)" in the message.
  source->SetLockWait(1, "source");
  QString message;
  // Connecting and selecting the scratch area are inside the try as well, so an error from any of
  // the three steps is compared.
  try {
    source->Connect();
    s.UseScratchArea(*source);
    source->OpenQuery("SELECT id FROM lk");
  } catch (const Exception& e) {
    message = e.Message();
  }
  // The whole message must match exactly, including which side is locked.
  QCOMPARE(message, expected);
  // Each backend releases its lock the way it was taken.
  if (s.IsPostgres()) holder->RollbackTrans();
  else if (s.IsMariaDB()) holder->ExecSQL("UNLOCK TABLES");
  else holder->ExecSQL("ROLLBACK");
}

QTEST_GUILESS_MAIN(TDbAccessTest)
#include "tst_DbAccess.moc"
