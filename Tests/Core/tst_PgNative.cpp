// PostgreSQL through libpq against the same server through psqlODBC: the same fields, the same
// values cell for cell, the same catalogue and the same sync script; a read stopped half way
// leaves the connection usable.

#include "Common/CliRun.h"
#include "Common/DbBackends.h"

#include "Library/quenbyJobProgress.h"
#include "Source/Data/MemColumn_RV.h"
#include "Source/Data/PgConnection_RV.h"
#include "Source/Utils/AliasText_Prj.h"

#include <QTemporaryDir>
#include <QtTest>
#include <cstring>

namespace {

// A table with one column of nearly every PostgreSQL type, including unusual type modifiers such
// as numeric(5,-2), varchar(300) and timestamp(3), plus a serial column filled by the server.
// sameScriptAsOdbc makes its target table by replacing the text "TABLE awk" in this statement, so
// that phrase must appear here exactly once.
const char* const AwkwardTable =
    "CREATE TABLE awk (id integer NOT NULL PRIMARY KEY, sid serial, b boolean, i2 smallint, i4 integer, i8 bigint, "
    "o oid, f4 real, f8 double precision, n numeric, n102 numeric(10,2), n40 numeric(40,10), nneg numeric(5,-2), "
    "t text, vc varchar, vc10 varchar(10) NOT NULL DEFAULT '', bp char(5), nm name, ba bytea, d date, tm time, "
    "ttz timetz, ts timestamp, ts3 timestamp(3), tstz timestamptz, iv interval, u uuid, j json, jb jsonb, ip inet, "
    "arr integer[], vlong varchar(300))";

// Rows that hit the edges of each type: integer minimums and maximums, float and numeric NaN and
// infinities, negative zero, empty strings and bytea, the earliest and latest dates, control
// characters and backslash sequences in text, multibyte text, and a row where every column but id
// and sid is null. The numerics in rows 7 to 9 carry trailing zeros and long scales, so both
// drivers must agree on how they keep them.
const char* const AwkwardRows[] = {
    "INSERT INTO awk (id, b, i2, i4, i8, o, f4, f8, n, n102, n40, nneg, t, vc, vc10, bp, nm, ba, d, tm, ttz, ts, ts3, "
    "tstz, iv, u, j, jb, ip, arr, vlong) VALUES (1, true, 12, 34, 56, 78, 1.1, 0.1, 3.14159, 1.5, "
    "'123456789012345678901234567890.0123456789', 12345, 'Ünïcödé é😀 ∑', 'x y', 'abc', 'ab', 'nm', '\\x00ff00'::bytea, "
    "'2026-03-01', '13:45:00.123456', '13:45:00+05:30', '2026-03-01 13:45:00.5', '2026-03-01 13:45:00.125', "
    "'2026-03-01 13:45:00.25+02', '1 year 2 mons 3 days 04:05:06.5', 'A0EEBC99-9C0B-4EF8-BB6D-6BB9BD380A11', "
    "'{\"a\": 1 }', '{\"b\": [1, 2]}', '10.0.0.1/8', '{1,2,NULL}', repeat('é', 300))",
    "INSERT INTO awk (id, b, i2, i4, i8, o, f4, f8, n, n102, n40, nneg, t, vc, vc10, bp, nm, ba, d, tm, ttz, ts, ts3, "
    "tstz, iv, j, jb, arr) VALUES (2, false, -32768, -2147483648, -9223372036854775808, 4294967295, 'NaN', "
    "'-Infinity', 'NaN', -12.5, '-0.0000000001', -100, '', '', '', '', '', ''::bytea, '0001-01-01', '00:00:00', "
    "'00:00:00-00', '1999-12-31 23:59:59.999999', '0001-01-01 00:00:00', '1999-12-31 23:59:59.999999-08', "
    "'-1 days +00:00:01', 'null', 'null', '{}')",
    "INSERT INTO awk (id, b, i2, i4, i8, f4, f8, n, n102, t, ba, d, tm, ts, tstz) VALUES (3, NULL, 32767, 2147483647, "
    "9223372036854775807, '-0', 1e308, '1e-20', 99999999.99, E'a\\tb\\nc\\\\d\\r\\x01 \\\\N', E'\\\\x000102ff5c0a'::bytea, "
    "'9999-12-31', '23:59:59.999999', '9999-12-31 23:59:59.999999', '2026-10-25 01:30:00+01')",
    "INSERT INTO awk (id, f4, f8, n, tstz) VALUES (4, 3.4028235e38, 5e-324, 'Infinity', '2026-10-25 01:30:00+02')",
    "INSERT INTO awk (id, f4, f8, n) VALUES (5, -1.17549435e-38, -0.0, '-Infinity')",
    "INSERT INTO awk (id) VALUES (6)",
    "INSERT INTO awk (id, n, n102, n40, nneg) VALUES (7, 10000, 0.01, -100000000000000000000, -99900)",
    "INSERT INTO awk (id, n, n102, n40) VALUES (8, 0.0001, -0.10, 0.0000000001)",
    "INSERT INTO awk (id, n, n40) VALUES (9, 100000000.00000000, 999999999999999999999999999999.9999999999)",
};

// Stops a job once it has read a number of rows.
class TStopAt : public TqbJobProgress {
public:
  // FRows is the number of rows after which Step starts asking the job to stop.
  explicit TStopAt(qint64 rows) : FRows(rows) {}
  // Each call counts a report. With FRows 30000, every report with done below 30000 returns true
  // and the first report at or past 30000 returns false. The test expects that to end the read
  // with EqbJobStopped.
  bool Step(const QString& what, qint64 done, qint64 total) override {
    Q_UNUSED(what);
    Q_UNUSED(total);
    Reports++;
    return done < FRows;
  }
  int Reports = 0;

private:
  qint64 FRows;
};

// Installs a progress reporter for one scope. SetJobProgress hands back the reporter it replaces,
// and the destructor puts that one back. This lets later reads in the same test run without being
// stopped.
class TProgressInstalled {
public:
  explicit TProgressInstalled(TqbJobProgress* p) : FOld(SetJobProgress(p)) {}
  ~TProgressInstalled() { SetJobProgress(FOld); }

private:
  TqbJobProgress* FOld;
};

// Puts all the metadata of a field into one string, so a difference in type, size, precision,
// scale, required or auto-increment fails with both sides readable.
QString Describe(const TField& f) {
  return QStringLiteral("%1 %2 size=%3 precision=%4 scale=%5 required=%6 auto=%7")
      .arg(f.FieldName, FieldTypeName(f.DataType))
      .arg(f.Size)
      .arg(f.Precision)
      .arg(f.Scale)
      .arg(f.Required)
      .arg(f.AutoIncrement);
}

// The cell as exact text: doubles by their bits, time stamps with every part.
QString ExactCell(const TMemData& t, int row, int field) {
  // Nulls are tested first, so a null reads "<null>" while an empty text reads "''", and the two
  // never compare equal.
  if (t.IsNullAt(row, field)) return QStringLiteral("<null>");
  const TField& f = t.Fields(field);
  switch (f.StorageKind()) {
    // Prints the 17-digit value and the raw bits, so -0.0 and 0.0 differ and NaN payloads are
    // compared. For example, -0.0 gives "-0 (8000000000000000)".
    case skDouble: {
      const double d = t.DoubleAt(row, field);
      quint64 bits;
      std::memcpy(&bits, &d, sizeof bits);
      return QStringLiteral("%1 (%2)").arg(d, 0, 'g', 17).arg(bits, 16, 16, QLatin1Char('0'));
    }
    // Every member of the time stamp is printed, including Fraction and Instant, so a difference
    // in either one is caught even when the date and clock parts match.
    case skTimeStamp: {
      const TTimeStamp ts = t.TimeStampAt(row, field);
      return QStringLiteral("%1-%2-%3 %4:%5:%6.%7 instant=%8")
          .arg(int(ts.Year))
          .arg(int(ts.Month))
          .arg(int(ts.Day))
          .arg(int(ts.Hour))
          .arg(int(ts.Minute))
          .arg(int(ts.Second))
          .arg(ts.Fraction)
          .arg(int(ts.Instant));
    }
    // Bytes are compared as hex, so embedded zero bytes and an empty blob ("0x") show plainly.
    case skBlob: return QStringLiteral("0x") + QString::fromLatin1(t.BytesAt(row, field).toHex());
    case skText:
    // Text and decimals are compared as quoted text. A decimal whose scale or trailing zeros
    // differ, such as '1.50' and '1.5', therefore counts as a difference.
    case skDecimal: return QStringLiteral("'%1'").arg(t.TextAt(row, field).toString());
    // Every other storage kind is compared by its display text.
    default: return t.DisplayTextAt(row, field);
  }
}

// Both tables alike: the same fields, the same rows, every cell the same value.
void CompareTables(const TMemData& odbc, const TMemData& native) {
  // Checks the field count first, because the loops below index both tables by the same field
  // numbers.
  QCOMPARE(native.FieldCount(), odbc.FieldCount());
  // Both this loop and the cell loop start at field 1, so field 0 is never compared.
  for (int f = 1; f < odbc.FieldCount(); ++f) QCOMPARE(Describe(native.Fields(f)), Describe(odbc.Fields(f)));
  // The row counts must match before the cell loop reads the same row numbers from both tables.
  QCOMPARE(native.RecordCount(), odbc.RecordCount());
  for (int r = 0; r < odbc.RecordCount(); ++r)
    for (int f = 1; f < odbc.FieldCount(); ++f) {
      // The failure message names the row and the field and shows both values.
      const QString where = QStringLiteral("row %1, %2").arg(r).arg(odbc.Fields(f).FieldName);
      QVERIFY2(ExactCell(native, r, f) == ExactCell(odbc, r, f),
               qPrintable(where + QStringLiteral(": native ") + ExactCell(native, r, f) + QStringLiteral(", ODBC ") +
                          ExactCell(odbc, r, f)));
    }
}

// A connection through libpq to the scratch area of the ODBC PostgreSQL backend.
std::unique_ptr<TDbConnection> NativeConnection(const TDbScratch& s, TDbAccess access = daReadWrite) {
  // Turns the ODBC connection string from the environment into a PostgreSQL URI. As the aliases
  // test checks, a URI alias makes CreateConnectionForAlias build the libpq connection. After
  // connecting, UseScratchArea points the connection at the tables that the ODBC scratch created.
  std::unique_ptr<TDbConnection> db =
      CreateConnectionForAlias(PgUriOfOdbcString(qEnvironmentVariable("ROWVANE_TEST_PG")), access);
  db->Connect();
  s.UseScratchArea(*db);
  return db;
}

// This is a macro rather than a function because QFAIL and QSKIP return from the test function
// that uses them. It fails when the scratch must be available and otherwise skips.
#define PG_SCRATCH(var)                                       \
  TDbScratch var(dbOdbcPostgres);                             \
  if (!var.Available()) {                                     \
    if (var.MustFail()) QFAIL(qPrintable(var.Unavailable())); \
    QSKIP(qPrintable(var.Unavailable()));                     \
  }

}  // namespace

class TPgNativeTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void aliases_data();
  void aliases();
  void sameValuesAsOdbc_data();
  void sameValuesAsOdbc();
  void sameCatalogueAsOdbc();
  void sameScriptAsOdbc();
  void stopHalfWayLeavesConnectionUsable_data();
  void stopHalfWayLeavesConnectionUsable();
  void errorsAndPasswords();
};

// The conninfo column is what ConnInfoForAlias must return. A service name is quoted, and a quote
// inside it is escaped with a backslash, so "it's" becomes service='it\'s'. ODBC strings, bare
// data source names and sqlite aliases are not native.
void TPgNativeTest::aliases_data() {
  QTest::addColumn<QString>("alias");
  QTest::addColumn<bool>("native");
  QTest::addColumn<QString>("conninfo");
  QTest::newRow("URI") << "postgresql://me@db:5432/shop" << true << "postgresql://me@db:5432/shop";
  QTest::newRow("short URI") << "postgres://db/shop" << true << "postgres://db/shop";
  QTest::newRow("service") << "postgres:shop" << true << "service='shop'";
  QTest::newRow("service with a quote") << "postgres:it's" << true << "service='it\\'s'";
  QTest::newRow("ODBC string") << "DRIVER=PostgreSQL Unicode;Server=db;" << false << QString();
  QTest::newRow("data source name") << "postgresql" << false << QString();
  QTest::newRow("sqlite") << "sqlite:/tmp/x.db" << false << QString();
}

void TPgNativeTest::aliases() {
  QFETCH(QString, alias);
  QFETCH(bool, native);
  QFETCH(QString, conninfo);
  QCOMPARE(TPgConnection::IsPgAlias(alias), native);
  if (native) QCOMPARE(TPgConnection::ConnInfoForAlias(alias), conninfo);
  // The sqlite row stops after the IsPgAlias check, so no connection object is created for it.
  if (alias.startsWith(QLatin1String("sqlite:"))) return;
  std::unique_ptr<TDbConnection> db = CreateConnectionForAlias(alias);
  // The factory's choice must agree with IsPgAlias: a TPgConnection for native aliases and another
  // kind for the rest.
  QCOMPARE(dynamic_cast<TPgConnection*>(db.get()) != nullptr, native);
}

void TPgNativeTest::sameValuesAsOdbc_data() {
  QTest::addColumn<QString>("query");
  // Every column: with types read only in text, COPY's text format.
  QTest::newRow("table") << "SELECT * FROM awk ORDER BY id";
  // Only types with a binary decoding: COPY's binary format.
  QTest::newRow("binary types") << "SELECT id, sid, b, i2, i4, i8, o, f4, f8, n, n102, n40, nneg, t, vc, vc10, bp, nm, ba, d, "
                                   "tm, ts, ts3, tstz, u, j, jb, vlong FROM awk ORDER BY id";
  // A semicolon in the text: read as an ordinary result, a row at a time, in binary and in text.
  QTest::newRow("binary types, not through COPY")
      << "SELECT id, sid, b, i2, i4, i8, o, f4, f8, n, n102, n40, nneg, t, vc, vc10, bp, nm, ba, d, tm, ts, ts3, tstz, u, "
         "j, jb, vlong, ';' AS semi FROM awk ORDER BY id";
  // An extra column named semi holds a semicolon. Like the row above, the whole table is then read
  // as an ordinary result instead of through COPY.
  QTest::newRow("table, not through COPY") << "SELECT *, ';' AS semi FROM awk ORDER BY id";
  QTest::newRow("expressions")
      << "SELECT id, n * 2 AS n2, n102 + 1 AS n3, sum(n102) OVER () AS s, count(*) OVER () AS c, "
         "t || '!' AS tx, 1.5 AS lit, 'abc' AS unk, 'x'::varchar(20) AS v20, f4 * 2 AS f4x, i2 + 1 AS i2x, "
         "ts::date AS dd, tstz::timestamp AS tsx, 'é'::char(300) AS c300 FROM awk ORDER BY id";
  // now() - now() yields an interval, so this result needs the text path.
  QTest::newRow("expressions in text") << "SELECT id, n * 2 AS n2, now() - now() AS z FROM awk ORDER BY id";
  // With no rows, the fields must still match, including those of expressions.
  QTest::newRow("no rows") << "SELECT n * 2 AS n2, t, b FROM awk WHERE false";
  QTest::newRow("trailing semicolon and comment") << "SELECT id, t FROM awk -- all of them\nORDER BY id;  ";
  QTest::newRow("values") << "VALUES (1, 'a'), (2, NULL)";
  // Both backends are held to the same result for two statements, whichever result each one
  // returns.
  QTest::newRow("several statements") << "SELECT id, t, n, ts FROM awk ORDER BY id; SELECT 1";
  QTest::newRow("text only types") << "SELECT id, iv, ttz, ip, arr, j FROM awk ORDER BY id";
  QTest::newRow("with") << "WITH x AS (SELECT id, ts FROM awk) SELECT * FROM x ORDER BY id";
}

// The table is created and filled through ODBC, and the native connection then reads the same
// scratch area. The connection properties are compared first, then the whole result, then a
// stream, then a read-only connection.
void TPgNativeTest::sameValuesAsOdbc() {
  QFETCH(QString, query);
  PG_SCRATCH(s);
  s.Db().ExecSQL(QString::fromUtf8(AwkwardTable));
  for (const char* row : AwkwardRows) s.Db().ExecSQL(QString::fromUtf8(row));
  std::unique_ptr<TDbConnection> native = NativeConnection(s);
  QCOMPARE(native->DbmsName(), s.Db().DbmsName());
  QCOMPARE(native->IdentifierQuote(), s.Db().IdentifierQuote());
  QCOMPARE(native->IdentifierCase(), s.Db().IdentifierCase());
  std::unique_ptr<TMemData> odbc = s.Db().OpenQuery(query);
  std::unique_ptr<TMemData> mine = native->OpenQuery(query);
  CompareTables(*odbc, *mine);
  // A QCOMPARE failure inside CompareTables returns only from that function, so this check stops
  // the test before the stream loop indexes the ODBC rows.
  if (QTest::currentTestFailed()) return;
  // Read a block at a time, the same again (or read whole, where the stream cannot be).
  if (std::unique_ptr<TRowStream> stream = native->OpenStream(query)) {
    int rows = 0;
    for (;;) {
      // Blocks hold at most 2 rows, and an empty block ends the stream. With 9 rows the blocks are
      // 2, 2, 2, 2, 1 and then 0, leaving rows at 9.
      std::unique_ptr<TMemData> block = stream->Next(2);
      QVERIFY(block->RecordCount() <= 2);
      if (block->RecordCount() == 0) break;
      // The variable rows runs across blocks, so each block's row r is matched with ODBC row rows.
      for (int r = 0; r < block->RecordCount(); ++r, ++rows)
        for (int f = 1; f < block->FieldCount(); ++f) QCOMPARE(ExactCell(*block, r, f), ExactCell(*odbc, rows, f));
      // The fields must match in every block, not only the first.
      for (int f = 1; f < block->FieldCount(); ++f) QCOMPARE(Describe(block->Fields(f)), Describe(odbc->Fields(f)));
    }
    QCOMPARE(rows, odbc->RecordCount());
  }
  // A read-only connection reads the same.
  std::unique_ptr<TDbConnection> reader = NativeConnection(s, daReadOnly);
  CompareTables(*odbc, *reader->OpenQuery(query));
}

// par has a composite primary key with its columns in a different order from the table's columns,
// and chi has a foreign key to it plus an identity column. Each schema kind is read for no table,
// for tables, for a view and for a missing table.
void TPgNativeTest::sameCatalogueAsOdbc() {
  PG_SCRATCH(s);
  TDbConnection& db = s.Db();
  db.ExecSQL(QString::fromUtf8(AwkwardTable));
  db.ExecSQL("CREATE TABLE par (a integer, b varchar(10), c numeric(12,3) DEFAULT 1.5, CONSTRAINT pk_par PRIMARY KEY (b, a))");
  db.ExecSQL(
      "CREATE TABLE chi (id integer GENERATED ALWAYS AS IDENTITY PRIMARY KEY, pa integer, pb varchar(10), "
      "CONSTRAINT fk_cp FOREIGN KEY (pb, pa) REFERENCES par (b, a))");
  db.ExecSQL("CREATE VIEW awk_v AS SELECT id, t FROM awk");
  std::unique_ptr<TDbConnection> native = NativeConnection(s);
  for (const QString& table : {QString(), QStringLiteral("awk"), QStringLiteral("par"), QStringLiteral("chi"),
                               QStringLiteral("awk_v"), QStringLiteral("none")})
    for (TSchemaKind kind : {skTables, skColumns, skPrimaryKeys, skForeignKeys}) {
      std::unique_ptr<TMemData> odbc = db.OpenSchema(kind, table);
      std::unique_ptr<TMemData> mine = native->OpenSchema(kind, table);
      // After each schema read, the native connection must still answer a plain query.
      QVERIFY2(QueryRows(*native, "SELECT 1") == QStringList{"1"}, "the connection is usable");
      const QString what = QStringLiteral("kind %1, table \"%2\"").arg(int(kind)).arg(table);
      // The row count is checked separately so that its failure message names the kind and table.
      QVERIFY2(mine->RecordCount() == odbc->RecordCount(), qPrintable(what));
      CompareTables(*odbc, *mine);
      // Stops at the first failing kind and table and logs which one it was.
      if (QTest::currentTestFailed()) {
        qWarning("%s", qPrintable(what));
        return;
      }
    }
}

void TPgNativeTest::sameScriptAsOdbc() {
  PG_SCRATCH(s);
  TDbConnection& db = s.Db();
  db.ExecSQL(QString::fromUtf8(AwkwardTable));
  for (const char* row : AwkwardRows) db.ExecSQL(QString::fromUtf8(row));
  // The target: the same table with some rows changed, one gone and one more.
  db.ExecSQL(QString::fromUtf8(AwkwardTable).replace(QLatin1String("TABLE awk"), QLatin1String("TABLE awk_t")));
  // Leaving out id 3 makes the script delete it. The updates below change rows 1 and 2, and id 99
  // is inserted.
  db.ExecSQL("INSERT INTO awk_t SELECT * FROM awk WHERE id <> 3");
  db.ExecSQL("UPDATE awk_t SET f8 = 0.3, t = 'changed', tstz = tstz + interval '1 hour', n40 = -n40 WHERE id = 1");
  db.ExecSQL("UPDATE awk_t SET ba = '\\x01'::bytea, f4 = 0 WHERE id = 2");
  db.ExecSQL("INSERT INTO awk_t (id, t) VALUES (99, 'extra')");
  const QString odbcAlias = s.ScratchAlias();
  // The program opens its own connection, so the scratch schema is passed through libpq's options
  // as -c search_path=<scratch>, with %3D encoding the '='.
  const QString nativeAlias =
      PgUriOfOdbcString(qEnvironmentVariable("ROWVANE_TEST_PG")) + QStringLiteral("?options=-csearch_path%3D") + s.ScratchName();
  // The source and target queries select only these columns, and both runs use the same list.
  const QString columns =
      QStringLiteral("id, b, i2, i4, i8, o, f4, f8, n, n102, n40, nneg, t, vc, vc10, bp, nm, ba, d, tm, ts, ts3, tstz, u, vlong");
  QString scripts[2];
  for (int i = 0; i < 2; ++i) {
    // Run 0 uses the ODBC alias and run 1 the native one. Each run uses its alias for both source
    // and target.
    const QString alias = i == 0 ? odbcAlias : nativeAlias;
    const QStringList args{QStringLiteral("diff"),
                           QStringLiteral("--source"),
                           alias,
                           QStringLiteral("--target"),
                           alias,
                           QStringLiteral("--key"),
                           QStringLiteral("id"),
                           QStringLiteral("--source-query"),
                           QStringLiteral("SELECT %1 FROM awk ORDER BY id").arg(columns),
                           QStringLiteral("--target-query"),
                           QStringLiteral("SELECT %1 FROM awk_t ORDER BY id").arg(columns),
                           QStringLiteral("--target-table"),
                           QStringLiteral("awk_t")};
    const TCliRun run = RunProgram(QStringLiteral(ROWVANE_CLI), args);
    // Because these tables differ, the test requires exit status 1. The error output is shown only
    // after its passwords are masked.
    QVERIFY2(run.Status == 1, qPrintable(QStringLiteral("status %1: %2").arg(run.Status).arg(MaskAliasPasswords(run.Err))));
    scripts[i] = run.Out;
  }
  QVERIFY(scripts[0].contains(QLatin1String("UPDATE")));
  QVERIFY(scripts[0].contains(QLatin1String("DELETE")));
  QVERIFY(scripts[0].contains(QLatin1String("INSERT")));
  // The two scripts must be identical byte for byte.
  QCOMPARE(scripts[1].toUtf8(), scripts[0].toUtf8());
}

void TPgNativeTest::stopHalfWayLeavesConnectionUsable_data() {
  QTest::addColumn<bool>("stream");
  QTest::addColumn<bool>("transaction");
  QTest::addColumn<QString>("query");
  const QString copyable = QStringLiteral("SELECT id, t, n FROM big ORDER BY id");
  // FOR SHARE is the ordinary query that this data names as not for COPY.
  const QString ordinary = QStringLiteral("SELECT id, t, n FROM big ORDER BY id FOR SHARE");
  QTest::newRow("whole") << false << false << copyable;
  QTest::newRow("stream") << true << false << copyable;
  QTest::newRow("whole, in a transaction") << false << true << copyable;
  QTest::newRow("stream, in a transaction") << true << true << copyable;
  QTest::newRow("whole, not for COPY") << false << false << ordinary;
  // The interval column is read through the text-only path.
  QTest::newRow("stream, text only type") << true << false << QStringLiteral("SELECT id, iv FROM big ORDER BY id");
}

void TPgNativeTest::stopHalfWayLeavesConnectionUsable() {
  QFETCH(bool, stream);
  QFETCH(bool, transaction);
  QFETCH(QString, query);
  PG_SCRATCH(s);
  s.Db().ExecSQL(
      "CREATE TABLE big AS SELECT g AS id, 'row ' || g AS t, g / 7.0 AS n, g * interval '1 s' AS iv "
      "FROM generate_series(1, 100000) AS g");
  std::unique_ptr<TDbConnection> native = NativeConnection(s);
  // In a transaction, a row inserted but not committed shows afterwards whether the stop kept the
  // transaction: the count must be 100001 until the rollback.
  if (transaction) {
    native->BeginTrans();
    native->ExecSQL("INSERT INTO big (id, t) VALUES (0, 'in the transaction')");
  }
  // Stopping at 30000 of the 100000 rows ends the read partway through.
  TStopAt stop(30000);
  {
    TProgressInstalled installed(&stop);
    bool stopped = false;
    try {
      if (stream) {
        std::unique_ptr<TRowStream> rows = native->OpenStream(query);
        QVERIFY(rows);
        // Reads blocks of 5000 until the stop ends the loop by throwing.
        while (rows->Next(5000)->RecordCount() > 0) {}
      } else {
        // The result is not kept, because the read is expected to throw before it returns.
        native->OpenQuery(query);
      }
    } catch (const EqbJobStopped&) {
      stopped = true;
    }
    QVERIFY(stopped);
  }
  // At least three progress reports must have been made before the stop.
  QVERIFY(stop.Reports >= 3);
  QCOMPARE(native->InTransaction(), transaction);
  QCOMPARE(QueryRows(*native, "SELECT count(*) FROM big"), QStringList{transaction ? "100001" : "100000"});
  if (transaction) {
    native->RollbackTrans();
    QCOMPARE(QueryRows(*native, "SELECT count(*) FROM big"), QStringList{"100000"});
  }
  // Without a stop the whole read goes through.
  QCOMPARE(native->OpenQuery(query)->RecordCount(), 100000);
}

void TPgNativeTest::errorsAndPasswords() {
  PG_SCRATCH(s);
  std::unique_ptr<TDbConnection> native = NativeConnection(s);
  try {
    native->OpenQuery("SELECT * FROM no_such_table");
    QFAIL("a missing table was read");
  } catch (const EOpenQueryError& e) {
    QVERIFY2(e.Message().contains(QLatin1String("no_such_table")), qPrintable(e.Message()));
  }
  try {
    native->ExecSQL("SELECT 1/0");
    QFAIL("a division by zero ran");
  } catch (const EDatabaseError& e) {
    // 22012 is the standard SQLSTATE for division by zero.
    QCOMPARE(e.SqlState(), QStringLiteral("22012"));
  }
  // After both errors, the connection still answers queries.
  QCOMPARE(QueryRows(*native, "SELECT 2"), QStringList{"2"});
  // A failed transaction is never reported as committed.
  native->BeginTrans();
  // The failed statement inside the transaction makes CommitTrans throw, and afterwards the
  // connection must no longer be in a transaction.
  QVERIFY_THROWS_EXCEPTION(EDatabaseError, native->ExecSQL("SELECT 1/0"));
  QVERIFY_THROWS_EXCEPTION(EDatabaseError, native->CommitTrans());
  QVERIFY(!native->InTransaction());
  QCOMPARE(QueryRows(*native, "SELECT 3"), QStringList{"3"});
  // A wrong password: the message never holds the password given.
  QString uri = PgUriOfOdbcString(qEnvironmentVariable("ROWVANE_TEST_PG"));
  // The URI must contain user information. Everything from its '@' onward is kept, and the user
  // and password in front of it are replaced.
  const qsizetype at = uri.indexOf(QLatin1Char('@'));
  QVERIFY(at > 0);
  // The %40 is an encoded '@'. "Passw0rd" appears in both the encoded and the decoded password, so
  // both the message and the diagnostics are checked for it.
  uri = QStringLiteral("postgresql://rowvane:Wr0ng%40Passw0rd") + uri.mid(at);
  std::unique_ptr<TDbConnection> wrong = CreateConnectionForAlias(uri);
  try {
    wrong->Connect();
    QFAIL("a wrong password connected");
  } catch (const EDatabaseError& e) {
    QVERIFY2(!e.Message().contains(QLatin1String("Passw0rd")), qPrintable(e.Message()));
    QVERIFY2(!e.Diagnostics().join(QLatin1Char('\n')).contains(QLatin1String("Passw0rd")), qPrintable(e.Message()));
    QVERIFY(!e.Message().isEmpty());
  }
  QVERIFY(!wrong->Connected());
  // A URI libpq cannot read: its message never shows the password either.
  std::unique_ptr<TDbConnection> bad = CreateConnectionForAlias(QStringLiteral("postgresql://me:Se%ZZcr3t@db/shop"));
  try {
    bad->Connect();
    QFAIL("a malformed URI connected");
  } catch (const EDatabaseError& e) {
    QVERIFY2(!e.Message().contains(QLatin1String("cr3t")), qPrintable(e.Message()));
  }
}

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TPgNativeTest)
#include "tst_PgNative.moc"
