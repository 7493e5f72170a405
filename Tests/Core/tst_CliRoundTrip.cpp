// rowvane-cli end to end: "diff --mode sync" writes a script, "execute" applies it to the
// target, and a second "diff" finds nothing, on generated rows with mixed types and hostile
// values; on SQLite files (embedded engine and ODBC) and on PostgreSQL tables. Also the compare
// command over a project file, --help, exit statuses and the unanswerable question.
#include "Source/Data/DbConnection_RV.h"
#include "Source/Data/SqliteConnection_RV.h"
#include "Source/Entities/MergeItemBase_RV.h"
#include "Source/Entities/PrjData_RV.h"
#include "Source/System/ExtraObjects/PrjIniFileSaver_Prj.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>
#include <limits>
#include <optional>

#ifndef ROWVANE_CLI
#error "ROWVANE_CLI must name the rowvane-cli program"
#endif

namespace {

// The backends a test row can name. QtTest data columns carry them as int, so every _data function
// streams int(cbEngine) and the like. cbEngine opens SQLite files through the program's own engine
// ("sqlite:" aliases). cbOdbcSqlite reaches the same files through the SQLite3 ODBC driver. The
// other two reach servers whose connection strings come from the environment.
enum TCliBackend { cbEngine, cbOdbcSqlite, cbOdbcPostgres, cbOdbcMariaDB };

// The result of one run of the program under test, filled by RunCli.
struct TCliRun {
  // The process's exit code. The tests expect 0 when nothing is left to do or a run succeeded, 1
  // when differences were found, and 2 for an error. RunCli leaves -1 when the program could not
  // start or did not exit normally, so a crash never reads as one of these.
  int Status = -1;
  // Standard output and standard error, each decoded as UTF-8 once the process has ended.
  QString Out, Err;
};

// locale: the user's locale of the program (LC_ALL and LANG); empty keeps the test's own.
// timeZone: the PostgreSQL session's time zone (PGTZ); empty keeps the server's.
TCliRun RunCli(const QStringList& args, const QByteArray& input = QByteArray(), const QString& locale = QString(),
               const QString& timeZone = QString()) {
  // The program runs as a child process, and this function blocks until the child ends or the wait
  // below runs out.
  QProcess p;
  // The environment is only replaced when a locale or a time zone is asked for. Otherwise the
  // child inherits the test's environment unchanged.
  if (!locale.isEmpty() || !timeZone.isEmpty()) {
    // Starting from the whole system environment keeps paths and the server variables the child
    // needs. Only the named variables are then overridden.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!locale.isEmpty()) {
      // LC_ALL is set beside LANG because LC_ALL outranks LANG and any LC_* category the test's
      // own environment may carry.
      env.insert(QStringLiteral("LC_ALL"), locale);
      env.insert(QStringLiteral("LANG"), locale);
    }
    // PGTZ is read by the PostgreSQL client library as the session's time zone. This is how
    // awkwardValues runs the diff and the script in different zones.
    if (!timeZone.isEmpty()) env.insert(QStringLiteral("PGTZ"), timeZone);
    p.setProcessEnvironment(env);
  }
  // ROWVANE_CLI is a string macro given at build time. The #error above stops the build when it is
  // missing.
  p.start(QStringLiteral(ROWVANE_CLI), args);
  // If the program cannot start, a default TCliRun comes back: Status -1 with empty output.
  if (!p.waitForStarted()) return {};
  // Input goes to standard input. The execute tests pass their script this way and name "-" as the
  // script file.
  if (!input.isEmpty()) p.write(input);
  // The write channel is closed even when there is no input, so a program that reads standard
  // input sees end-of-file instead of waiting.
  p.closeWriteChannel();
  // The wait lasts at most 300000 ms, five minutes, for runs over many rows or against a remote
  // server.
  p.waitForFinished(300000);
  TCliRun r;
  // Status is taken only from a normal exit. A crash maps to -1 rather than to an exit code that
  // could read as a status.
  r.Status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.Out = QString::fromUtf8(p.readAllStandardOutput());
  r.Err = QString::fromUtf8(p.readAllStandardError());
  return r;
}

// Text makes an SQL string literal: single quotes around the text, with each quote inside doubled,
// so O'Brien becomes 'O''Brien'. Backslashes stay as they are, which is what SQLite and PostgreSQL
// expect.
QString Text(const QString& s) {
  return QLatin1Char('\'') + QString(s).replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
}
// A text literal for a server that reads escapes in literals (MariaDB's default mode).
QString EscapedText(const QString& s) { return Text(QString(s).replace(QLatin1Char('\\'), QLatin1String("\\\\"))); }

// One generated row; nullopt is NULL.
struct TRow {
  // The key. It is never NULL, since Fill uses it to decide which side holds a row.
  int Id = 0;
  // The values for the name and "Mixed Name" columns, each drawn from Texts.
  std::optional<QString> Name, Mixed;
  // The BIGINT column, drawn from Bigs.
  std::optional<qint64> Big;
  // The double column, drawn from Doubles or Doubles15.
  std::optional<double> Amount;
  // Price is kept as text, so the NUMERIC literal is written digit for digit without passing
  // through a double. Day and Stamp are date and date-time texts, quoted as literals.
  std::optional<QString> Price, Day, Stamp;
  // The BOOLEAN column. Whether it is written as TRUE/FALSE or as 1/0 depends on the backend.
  std::optional<bool> Flag;
};

// The first entry is an empty QString, so an empty text is a possible value beside NULL. The
// others hold quotes, semicolons, comment markers, a line break, a backslash, non-ASCII letters
// and leading and trailing blanks, all of which a written statement must carry unchanged.
const QStringList Texts{QString(),
                        QStringLiteral("O'Brien"),
                        QStringLiteral("semi;colon"),
                        QStringLiteral("/* comment */"),
                        QStringLiteral("ends */ here"),
                        QStringLiteral("-- dash"),
                        QStringLiteral("ünïcødé 日本語 ✓"),
                        QStringLiteral("two ''quotes'';"),
                        QStringLiteral("line\nbreak"),
                        QStringLiteral("back\\slash"),
                        QStringLiteral("£@ marker"),
                        QStringLiteral("  blanks  ")};
// Doubles at the edges: plus and minus 1e308, the smallest normal double, a denormal-range
// negative value, and 0.1 and 1.0/3, which need 17 significant digits to come back whole.
// 123456789.125 is exactly representable, since .125 is a binary fraction.
const QList<double> Doubles{0.0, 1e308, -1e308, 0.1, 1.0 / 3, -2.5e-300, 123456789.125, 2.2250738585072014e-308};
// The qint64 range ends, zero and -1, plus a large power of two. The minimum needs the special
// spelling in InsertOf.
const QList<qint64> Bigs{std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min(), 0, -1, 4611686018427387904LL};
// Prices must fit NUMERIC(20,6): at most 14 digits before the point and 6 after.
// 99999999999999.999999 is therefore the largest value the column holds, and -0.000001 the
// smallest step below zero.
const QStringList Prices{QStringLiteral("12345678901234.123456"), QStringLiteral("-0.000001"), QStringLiteral("0"),
                         QStringLiteral("99999999999999.999999"), QStringLiteral("42.5")};
// The SQLite3 ODBC driver hands every value over as text and prints REAL values with 15
// significant digits, so through it only doubles that 15 digits name exactly come back whole.
const QList<double> Doubles15{0.0, 1e308, -1e308, 0.1, 123456789.125, -2.5e-300, 0.333333333333333};
// Shorter prices for the SQLite3 ODBC path, picked when digits15 is set, so they survive that
// driver's 15-digit printing.
const QStringList Prices15{QStringLiteral("12345.125"), QStringLiteral("-0.000001"), QStringLiteral("0"), QStringLiteral("42.5")};
// The day values include a leap day and values far from the present in both directions. They are
// written with Text, never with EscapedText.
const QStringList Days{QStringLiteral("2026-03-01"), QStringLiteral("1900-01-01"), QStringLiteral("9999-12-31"),
                       QStringLiteral("2000-02-29")};
// Stamps with at most three decimals, so the TIMESTAMP(3) and DATETIME(3) columns made by CreateOf
// hold them without rounding.
const QStringList Stamps{QStringLiteral("2026-03-01 13:45:00.125"), QStringLiteral("1970-01-01 00:00:00"),
                         QStringLiteral("2038-01-19 03:14:07.999"), QStringLiteral("1999-12-31 23:59:59.5")};

// MakeRow draws every column from its list with the caller's generator. The order of the draws
// below therefore fixes every value of every row for a given seed. digits15 swaps in the two lists
// that the ODBC SQLite driver returns whole.
TRow MakeRow(int id, QRandomGenerator& g, bool digits15) {
  const QList<double>& doubles = digits15 ? Doubles15 : Doubles;
  const QStringList& prices = digits15 ? Prices15 : Prices;
  TRow r;
  r.Id = id;
  // maybeNull gives NULL with one chance in six (bounded(6) == 0), and otherwise the value as an
  // optional of its own type. The argument is evaluated before the call, so each column first
  // draws its value and then its NULL chance.
  auto maybeNull = [&](auto value) -> std::optional<decltype(value)> {
    if (g.bounded(6) == 0) return std::nullopt;
    return value;
  };
  // Name and Mixed are drawn independently, so a row can hold two different awkward texts.
  r.Name = maybeNull(Texts.at(g.bounded(int(Texts.size()))));
  r.Mixed = maybeNull(Texts.at(g.bounded(int(Texts.size()))));
  r.Big = maybeNull(Bigs.at(g.bounded(int(Bigs.size()))));
  r.Amount = maybeNull(doubles.at(g.bounded(int(doubles.size()))));
  r.Price = maybeNull(prices.at(g.bounded(int(prices.size()))));
  r.Day = maybeNull(Days.at(g.bounded(int(Days.size()))));
  r.Stamp = maybeNull(Stamps.at(g.bounded(int(Stamps.size()))));
  // The flag's value is itself a draw (bounded(2)), and maybeNull can still make it NULL.
  r.Flag = maybeNull(g.bounded(2) == 1);
  return r;
}

// InsertOf builds one positional INSERT. The values must follow CreateOf's column order: id, name,
// "Mixed Name", big, amount, price, d, ts, flag.
QString InsertOf(const QString& table, const TRow& r, int backend) {
  // Both server backends get TRUE and FALSE for the flag. The SQLite backends get 1 and 0.
  const bool pg = backend == cbOdbcPostgres || backend == cbOdbcMariaDB;  // TRUE and FALSE
  // For MariaDB, texts go through EscapedText, which doubles backslashes before quoting:
  // back\slash becomes 'back\\slash'. Every other backend uses Text.
  const auto text = backend == cbOdbcMariaDB ? EscapedText : Text;
  // v writes NULL for an empty optional and otherwise applies the given formatter to the value.
  auto v = [](const auto& o, auto f) { return o ? f(*o) : QStringLiteral("NULL"); };
  QStringList values{
      QString::number(r.Id),
      v(r.Name, text),
      v(r.Mixed, text),
      v(r.Big,
        [](qint64 x) {
          // The smallest qint64 is spelled as the expression (-9223372036854775807 - 1), so no
          // literal in the statement is larger than the biggest BIGINT. Every other value prints
          // as a plain decimal integer.
          return x == std::numeric_limits<qint64>::min() ? QStringLiteral("(-9223372036854775807 - 1)") : QString::number(x);
        }),
      v(r.Amount, [](double x) { return QString::number(x, 'g', 17); }),
      v(r.Price, [](const QString& x) { return x; }),
      v(r.Day, Text),
      v(r.Stamp, Text),
      v(r.Flag, [pg](bool b) {
        // The captured pg flag picks the boolean spelling. For MariaDB it is true as well, per the
        // line above.
        return pg ? (b ? QStringLiteral("TRUE") : QStringLiteral("FALSE")) : (b ? QStringLiteral("1") : QStringLiteral("0"));
      })};
  // The values are joined with ", " into VALUES (...). The table name is already qualified by the
  // caller, such as main.rt_items or a schema-qualified name.
  return QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(table, values.join(QStringLiteral(", ")));
}

// CreateOf gives the same nine columns on every backend with types each one accepts. Amount is
// DOUBLE PRECISION on PostgreSQL and DOUBLE elsewhere. ts is TIMESTAMP(3) on PostgreSQL and
// DATETIME(3) on MariaDB, to keep milliseconds. "Mixed Name" is quoted with backticks for MariaDB
// and double quotes elsewhere.
QString CreateOf(const QString& table, int backend) {
  // maria is only used for the two choices below. MariaDB still takes DOUBLE, like SQLite.
  const bool pg = backend == cbOdbcPostgres, maria = backend == cbOdbcMariaDB;
  // The arg() values fill %1 to %4 in order: table, double type, timestamp type, quoted column
  // name.
  return QStringLiteral(
             "CREATE TABLE %1 (id INTEGER PRIMARY KEY, name VARCHAR(60), %4 TEXT, big BIGINT, amount %2, "
             "price NUMERIC(20,6), d DATE, ts %3, flag BOOLEAN)")
      .arg(table, pg ? QStringLiteral("DOUBLE PRECISION") : QStringLiteral("DOUBLE"),
           pg      ? QStringLiteral("TIMESTAMP(3)")
           : maria ? QStringLiteral("DATETIME(3)")
                   : QStringLiteral("TIMESTAMP"),
           maria ? QStringLiteral("`Mixed Name`") : QStringLiteral("\"Mixed Name\""));
}

// Source rows 1..n but every 7th; target rows 1..n but every 5th, every 3rd of them changed.
void Fill(TDbConnection& db, const QString& source, const QString& target, int n, int backend, bool digits15 = false) {
  // A fixed seed gives every backend and every run the same rows. The insert and delete counts in
  // roundTrip depend only on the ids, not on these values.
  QRandomGenerator g(20260301);
  QStringList sql;
  // For id 1..90, roundTrip expects 16 source-only rows (multiples of 5 that are not multiples of
  // 7, minus 35 and 70) and 10 target-only rows (multiples of 7 that are not multiples of 5).
  for (int id = 1; id <= n; ++id) {
    const TRow row = MakeRow(id, g, digits15);
    // changed is drawn for every id, even when unused, so the generator's position, and so every
    // later row, does not depend on which rows are kept. Being an independent draw from small
    // lists, it may match row in some or all columns.
    TRow changed = MakeRow(id, g, digits15);
    // Multiples of 7 are missing from the source, so they become target-only rows.
    if (id % 7 != 0) sql << InsertOf(source, row, backend);
    // Multiples of 5 are missing from the target, so they become source-only rows. Ids that are
    // multiples of 3 get the changed draw.
    if (id % 5 != 0) sql << InsertOf(target, id % 3 == 0 ? changed : row, backend);
  }
  // All inserts of both tables run in one transaction on the one connection, so they are committed
  // together.
  db.BeginTrans();
  for (const QString& s : sql) db.ExecSQL(s);
  db.CommitTrans();
}

// Connect lets CreateConnectionForAlias choose the connection kind from the alias and connects at
// once. Failures surface from these calls.
std::unique_ptr<TDbConnection> Connect(const QString& alias) {
  auto db = CreateConnectionForAlias(alias);
  db->Connect();
  return db;
}

// CountOf reads the first row's last field. The tests write their counts as "SELECT 0, COUNT(*)
// ...", so the count is that field.
qint64 CountOf(TDbConnection& db, const QString& sql) {
  auto q = db.OpenQuery(sql);
  // First positions the query on its first row before Fields is read.
  q->First();
  return q->Fields(q->FieldCount() - 1).AsLargeInt();  // the last column: the count
}

// The rows of a query, cells joined with "|", rows with ";".
QString QueryText(TDbConnection& db, const QString& sql) {
  // QueryText: the rows are read by index up to RecordCount, and their cells are taken as display
  // text.
  auto q = db.OpenQuery(sql);
  QStringList rows;
  for (int r = 0; r < q->RecordCount(); ++r) {
    QStringList cells;
    // The tests compare the result as whole strings, such as "1|keep;2|keep", so any change in the
    // display text of a value shows up there.
    for (int f = 1; f < q->FieldCount(); ++f) cells << q->DisplayTextAt(r, f);
    rows << cells.join(QLatin1Char('|'));
  }
  return rows.join(QLatin1Char(';'));
}

// The connection string of the test server of a backend (PostgreSQL or MariaDB), and whether
// the run requires it.
QString ServerAlias(int backend) {
  // ServerAlias reads a connection string from the environment. An empty result means no server is
  // configured, and the server tests skip or fail on it.
  return qEnvironmentVariable(backend == cbOdbcMariaDB ? "ROWVANE_TEST_MARIADB" : "ROWVANE_TEST_PG");
}
bool ServerRequired(int backend) {
  // Only the exact value "1" makes a missing server a failure instead of a skip.
  return qEnvironmentVariable(backend == cbOdbcMariaDB ? "ROWVANE_REQUIRE_MARIADB" : "ROWVANE_REQUIRE_PG") == QLatin1String("1");
}
// Drops a scratch schema (PostgreSQL) or database (MariaDB) with everything in it.
void DropScratch(TDbConnection& db, int backend, const QString& name, bool ifExists) {
  // DropScratch: the tests call it with ifExists true before creating the scratch, to clear one
  // left under the same name. At the end they call it with false, when the scratch must exist.
  const QString exists = ifExists ? QStringLiteral("IF EXISTS ") : QString();
  // On MariaDB, CREATE SCHEMA makes a database, so it is removed with DROP DATABASE. On
  // PostgreSQL, CASCADE removes the tables inside the schema too.
  db.ExecSQL(backend == cbOdbcMariaDB ? QStringLiteral("DROP DATABASE %1%2").arg(exists, name)
                                      : QStringLiteral("DROP SCHEMA %1%2 CASCADE").arg(exists, name));
}

// CountStatements counts lines that begin with UPDATE, INSERT or DELETE followed by a blank. A
// statement spread over several lines counts once, by its first line. Comment lines and indented
// text count nothing.
int CountStatements(const QString& script) {
  int n = 0;
  for (const QString& line : script.split(QLatin1Char('\n')))
    if (line.startsWith(QLatin1String("UPDATE ")) || line.startsWith(QLatin1String("INSERT ")) ||
        line.startsWith(QLatin1String("DELETE ")))
      ++n;
  return n;
}

}  // namespace

// Each private slot is one test. A slot ending in _data fills the table of rows that QtTest feeds,
// one row at a time, to the slot of the same name without the suffix.
class TestCliRoundTrip : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // roundTrip_data pairs each backend with an optional locale. roundTrip skips the server rows
  // when no server is configured.
  void roundTrip_data();
  void roundTrip();
  void compareProject();
  void binaryValues_data();
  void binaryValues();
  void awkwardValues_data();
  void awkwardValues();
  void listItems();
  void helpAndStatuses();
  void unansweredQuestionEndsWithStatus2();
  // keyProblemsEndWithStatus2_data crosses the two SQLite paths with two modes, four rows in all.
  void keyProblemsEndWithStatus2_data();
  void keyProblemsEndWithStatus2();
  void allowDuplicateKeysGoesOn_data();
  void allowDuplicateKeysGoesOn();
  void unwritableValueEndsWithStatus2_data();
  void unwritableValueEndsWithStatus2();
  void columnsNamedLikeStatusesRoundTrip_data();
  void columnsNamedLikeStatusesRoundTrip();
  void executeFailureRollsBack();
  void awkwardNames_data();
  void awkwardNames();
  void executeReportsItsRun();
  // This test holds an open SQLite write transaction in the test process while the program runs.
  void lockedTargetEndsAfterTheLockTimeout();
};

// Each row names a backend and a locale. An empty locale keeps the test's own environment.
void TestCliRoundTrip::roundTrip_data() {
  QTest::addColumn<int>("backend");
  QTest::addColumn<QString>("locale");
  QTest::newRow("sqlite-engine, two files, --table") << int(cbEngine) << QString();
  QTest::newRow("odbc-sqlite3, two files, --table") << int(cbOdbcSqlite) << QString();
  QTest::newRow("odbc-postgresql, two tables, queries") << int(cbOdbcPostgres) << QString();
  QTest::newRow("odbc-mariadb, two tables, queries") << int(cbOdbcMariaDB) << QString();
  // Numbers and dates must not follow a user's locale with a decimal comma.
  QTest::newRow("sqlite-engine, decimal-comma locale") << int(cbEngine) << QStringLiteral("de_DE.UTF-8");
  // The ODBC SQLite and PostgreSQL paths are also run under the comma locale, since both the
  // drivers and the program format numbers there.
  QTest::newRow("odbc-sqlite3, decimal-comma locale") << int(cbOdbcSqlite) << QStringLiteral("de_DE.UTF-8");
  QTest::newRow("odbc-postgresql, decimal-comma locale") << int(cbOdbcPostgres) << QStringLiteral("de_DE.UTF-8");
}

// The full cycle: sync diff to a file, execute it, diff again. The tables are compared both
// through the program's summary and through the databases' own EXCEPT, before and after.
void TestCliRoundTrip::roundTrip() {
  QFETCH(int, backend);
  QFETCH(QString, locale);
  QTemporaryDir dir;
  // With n = 90, the expected counts computed below are 16 inserts and 10 deletes.
  const int n = 90;
  QString sourceAlias, targetAlias, schema;
  QStringList diffArgs;
  std::unique_ptr<TDbConnection> check;
  // Both server backends put the two tables in one scratch schema or database of the one server.
  // The SQLite backends use two files.
  const bool server = backend == cbOdbcPostgres || backend == cbOdbcMariaDB;
  if (server) {
    const QString alias = ServerAlias(backend);
    // Without a connection string the row is skipped, unless the environment requires the server.
    // Then it fails instead.
    if (alias.isEmpty()) {
      if (ServerRequired(backend)) QFAIL("the test server's connection string is not set");
      QSKIP("the test server's connection string is not set");
    }
    sourceAlias = targetAlias = alias;
    // PostgreSQL: a schema of the database; MariaDB: a database of the server.
    schema = QStringLiteral("rv_cli_%1").arg(QCoreApplication::applicationPid());
    check = Connect(alias);
    // An earlier scratch of the same name is dropped first, so CREATE SCHEMA cannot fail on it.
    DropScratch(*check, backend, schema, true);
    check->ExecSQL(QStringLiteral("CREATE SCHEMA %1").arg(schema));
    const QString src = schema + QStringLiteral(".rt_src"), dst = schema + QStringLiteral(".rt_dst");
    check->ExecSQL(CreateOf(src, backend));
    check->ExecSQL(CreateOf(dst, backend));
    // Fill writes both tables through the check connection before the program ever connects.
    Fill(*check, src, dst, n, backend);
    // On a server the program reads through queries. --target-table names where the script's
    // statements must write, since a query alone names no table.
    diffArgs = QStringList{QStringLiteral("--source-query"), QStringLiteral("SELECT * FROM %1").arg(src),
                           QStringLiteral("--target-query"), QStringLiteral("SELECT * FROM %1").arg(dst),
                           QStringLiteral("--target-table"), dst};
  } else {
    // The target file's name holds a blank and a non-ASCII letter, so the path must reach both the
    // engine and the ODBC driver intact.
    const QString src = dir.filePath(QStringLiteral("source.db")), dst = dir.filePath(QStringLiteral("target ü.db"));
    for (const QString& f : {src, dst}) {
      // Each file gets its own rt_items table, created with omCreate and closed at the end of the
      // loop body.
      TSqliteConnection db(f, TSqliteConnection::omCreate);
      db.Connect();
      db.ExecSQL(CreateOf(QStringLiteral("rt_items"), backend));
    }
    // Both tables filled through one connection: the target file attached to the source's.
    TSqliteConnection db(src, TSqliteConnection::omCreate);
    // This connection opens the source file again, now to fill it.
    db.Connect();
    // ATTACH makes the target file reachable as dst, so Fill can write both tables in one
    // transaction through one connection.
    db.ExecSQL(QStringLiteral("ATTACH DATABASE %1 AS dst").arg(Text(dst)));
    // The ODBC SQLite row fills with the 15-digit lists, so every value can survive that driver.
    Fill(db, QStringLiteral("main.rt_items"), QStringLiteral("dst.rt_items"), n, backend, backend == cbOdbcSqlite);
    // Detaching before the program runs leaves the target file free for the program's own
    // connection.
    db.ExecSQL(QStringLiteral("DETACH DATABASE dst"));
    if (backend == cbEngine) {
      sourceAlias = QStringLiteral("sqlite:") + src;
      targetAlias = QStringLiteral("sqlite:") + dst;
    } else {
      // The ODBC form names the driver and the file in a connection string, instead of the
      // "sqlite:" prefix.
      sourceAlias = QStringLiteral("DRIVER=SQLite3;Database=%1;").arg(src);
      targetAlias = QStringLiteral("DRIVER=SQLite3;Database=%1;").arg(dst);
    }
    // With files, --table names the same table on both sides, and the program builds its own
    // queries.
    diffArgs = QStringList{QStringLiteral("--table"), QStringLiteral("rt_items")};
    // check reopens the source as an existing file and attaches the target, so the EXCEPT counts
    // below can compare tables that live in two files.
    check = std::make_unique<TSqliteConnection>(src, TSqliteConnection::omExisting);
    check->Connect();
    check->ExecSQL(QStringLiteral("ATTACH DATABASE %1 AS dst").arg(Text(dst)));
  }
  // left and right are the two tables as check sees them: schema-qualified on a server, main and
  // dst with files.
  const QString left = server ? schema + QStringLiteral(".rt_src") : QStringLiteral("main.rt_items");
  const QString right = server ? schema + QStringLiteral(".rt_dst") : QStringLiteral("dst.rt_items");
  // differing counts the rows of the first table that have no identical row in the second. EXCEPT
  // treats two NULLs as equal. A zero in both directions means the tables hold the same rows,
  // since id is a primary key and rules out duplicates.
  const QString differing = QStringLiteral("SELECT 0, COUNT(*) FROM (SELECT * FROM %1 EXCEPT SELECT * FROM %2) x");

  // --summary makes the program write one count line per compare to standard error. The assertions
  // below read that line.
  const QStringList common =
      QStringList{QStringLiteral("--source"), sourceAlias,          QStringLiteral("--target"), targetAlias,
                  QStringLiteral("--key"),    QStringLiteral("id"), QStringLiteral("--summary")} +
      diffArgs;
  const QString script = dir.filePath(QStringLiteral("sync.sql"));
  // Sync mode writes inserts, updates and deletes to the output file, instead of only reporting.
  const TCliRun first = RunCli(
      QStringList{QStringLiteral("diff"), QStringLiteral("--mode"), QStringLiteral("sync"), QStringLiteral("--output"), script} +
          common,
      QByteArray(), locale);
  // Status 1 means differences were found and a script was written.
  QVERIFY2(first.Status == 1, qPrintable(first.Err));
  // Ids 1..n: source-only rows are the 5th ones not 7th; target-only the 7th not 5th.
  int inserts = 0, deletes = 0;
  // This recomputes Fill's rule: an id missing from the target is a source-only row to insert, and
  // one missing from the source is a target-only row to delete.
  for (int id = 1; id <= n; ++id) {
    inserts += id % 5 == 0 && id % 7 != 0;
    deletes += id % 7 == 0 && id % 5 != 0;
  }
  QVERIFY2(first.Err.contains(QStringLiteral(": %1 inserts, ").arg(inserts)), qPrintable(first.Err));
  QVERIFY2(first.Err.contains(QStringLiteral(", %1 deletes, ").arg(deletes)), qPrintable(first.Err));
  // Only "not zero updates" is asserted. The changed rows come from random draws, so their exact
  // number is not fixed here.
  QVERIFY2(!first.Err.contains(QStringLiteral(" 0 updates")), qPrintable(first.Err));
  QFile f(script);
  QVERIFY(f.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(f.readAll());
  f.close();
  // More statements than inserts plus deletes means at least one UPDATE reached the file, beside
  // the summary's count.
  QVERIFY(CountStatements(text) > inserts + deletes);
  // Before execute, the databases themselves must see a difference, or the checks after it would
  // prove nothing.
  QVERIFY(CountOf(*check, differing.arg(left, right)) > 0);

  const QString log = dir.filePath(QStringLiteral("executed.log"));
  // execute runs the script under the same locale. --log records what it ran.
  const TCliRun exec =
      RunCli({QStringLiteral("execute"), QStringLiteral("--target"), targetAlias, QStringLiteral("--log"), log, script},
             QByteArray(), locale);
  QVERIFY2(exec.Status == 0, qPrintable(exec.Err));
  // The log must exist and hold something after a successful run.
  QVERIFY(QFileInfo(log).size() > 0);

  // The second diff uses the same arguments without --mode or --output, so its statements, if any,
  // go to standard output.
  const TCliRun second = RunCli(QStringList{QStringLiteral("diff")} + common, QByteArray(), locale);
  // Status 0 now: the target holds the source's rows under the program's own comparison.
  QVERIFY2(second.Status == 0, qPrintable(second.Err + second.Out));
  QCOMPARE(CountStatements(second.Out), 0);
  // All five counts of the summary line must read zero.
  QVERIFY2(second.Err.contains(QStringLiteral(": 0 inserts, 0 updates, 0 deletes, 0 different, 0 target-only")),
           qPrintable(second.Err));
  // The tables hold the same rows, as the databases themselves compare them.
  QCOMPARE(CountOf(*check, differing.arg(left, right)), 0);
  // EXCEPT in both directions catches rows the target still has beyond the source as well as the
  // reverse.
  QCOMPARE(CountOf(*check, differing.arg(right, left)), 0);
  // The scratch is dropped with ifExists false, since it must exist by now.
  if (server) DropScratch(*check, backend, schema, false);
}

// compare runs a saved project file's items. This test checks item order, modes, hidden items,
// naming an item, and an unknown item.
void TestCliRoundTrip::compareProject() {
  QTemporaryDir dir;
  const QString src = dir.filePath(QStringLiteral("a.db")), dst = dir.filePath(QStringLiteral("b.db"));
  {
    // The block's scope closes both connections before the program opens the files.
    TSqliteConnection a(src, TSqliteConnection::omCreate), b(dst, TSqliteConnection::omCreate);
    a.Connect();
    b.Connect();
    // t1 differs in every way once: id 1 has another value, id 2 is only in the source, id 3 only
    // in the target. t2 is equal on both sides. t3 has one source-only row, but its item is hidden
    // below.
    a.ExecSQL(
        QStringLiteral("CREATE TABLE t1 (id INTEGER PRIMARY KEY, v TEXT); INSERT INTO t1 VALUES (1, 'x'), (2, 'y');"
                       "CREATE TABLE t2 (id INTEGER PRIMARY KEY, v TEXT); INSERT INTO t2 VALUES (1, 'same');"
                       "CREATE TABLE t3 (id INTEGER PRIMARY KEY, v TEXT); INSERT INTO t3 VALUES (1, 'new')"));
    b.ExecSQL(
        QStringLiteral("CREATE TABLE t1 (id INTEGER PRIMARY KEY, v TEXT); INSERT INTO t1 VALUES (1, 'old'), (3, 'z');"
                       "CREATE TABLE t2 (id INTEGER PRIMARY KEY, v TEXT); INSERT INTO t2 VALUES (1, 'same');"
                       "CREATE TABLE t3 (id INTEGER PRIMARY KEY, v TEXT)"));
  }
  // The project is built in memory, holding both aliases and three items, then saved, so the
  // program reads only the file.
  TPrjData project;
  project.SetSourceDBAlias(QStringLiteral("sqlite:") + src);
  project.SetDestDBAlias(QStringLiteral("sqlite:") + dst);
  for (const char* name : {"t1", "t2", "t3"}) {
    // Each item gets queries for both sides, a target table and the key column. Kind 6 is the kind
    // that listItems shows the items command calling Real.
    auto item = TMergeItemBase::CreateItem(6, &project.Values(), &project);
    item->SetName(QStringLiteral("Item ") + QLatin1String(name));
    item->SetSourceQuerySQL(QStringLiteral("SELECT * FROM ") + QLatin1String(name));
    item->SetDestQuerySQL(QStringLiteral("SELECT * FROM ") + QLatin1String(name));
    item->SetDestTableName(QLatin1String(name));
    item->SetPrimaryKeySpec(QStringLiteral("id"));
    // Only t3's item is hidden, so a plain compare must leave it out.
    item->SetHidden(QLatin1String(name) == QLatin1String("t3"));
    project.Add(std::move(item));
  }
  const QString file = dir.filePath(QStringLiteral("p.RVP"));
  // The program reads the project back from this file.
  TPrjIniFileSaver::SaveProject(project, file);

  // Every item that is not hidden, in project order.
  TCliRun all = RunCli({QStringLiteral("compare"), file, QStringLiteral("--summary")});
  // Status 1, because t1 differs.
  QCOMPARE(all.Status, 1);
  // One summary line per compared item, in project order. The hidden t3 has none, and the equal t2
  // reads all zeros.
  QCOMPARE(all.Err, QStringLiteral("Item t1: 1 inserts, 1 updates, 1 deletes, 1 different, 1 target-only\n"
                                   "Item t2: 0 inserts, 0 updates, 0 deletes, 0 different, 0 target-only\n"));
  // The output names each item in quotes. t1's text must come before t2's.
  QVERIFY(all.Out.indexOf(QStringLiteral("\"Item t1\"")) < all.Out.indexOf(QStringLiteral("\"Item t2\"")));
  // The UPDATE writes the source's value and keeps the target's old one in a comment after it.
  QVERIFY(all.Out.contains(QStringLiteral("UPDATE t1 SET v = 'x'/*  Was: old */ WHERE id = 1;")));
  // No statement or name of the hidden table appears anywhere in the output.
  QVERIFY(!all.Out.contains(QStringLiteral("t3")));

  // Modes: copy only inserts; delete-target-only only deletes; a named hidden item is run.
  TCliRun copy = RunCli({QStringLiteral("compare"), file, QStringLiteral("--item"), QStringLiteral("Item t1"),
                         QStringLiteral("--mode"), QStringLiteral("copy")});
  // Copy mode writes source-only rows only, yet still ends with 1 for differences.
  QCOMPARE(copy.Status, 1);
  // Exactly one statement: the INSERT for id 2. No UPDATE for id 1, no DELETE for id 3.
  QCOMPARE(CountStatements(copy.Out), 1);
  QVERIFY(copy.Out.contains(QStringLiteral("INSERT INTO t1 (id, v) VALUES (2, 'y');")));
  // The --name=value forms must behave like the two-argument forms used above.
  TCliRun del =
      RunCli({QStringLiteral("compare"), file, QStringLiteral("--item=Item t1"), QStringLiteral("--mode=delete-target-only")});
  // delete-target-only writes only the DELETE for id 3.
  QCOMPARE(CountStatements(del.Out), 1);
  QVERIFY(del.Out.contains(QStringLiteral("DELETE FROM t1 WHERE id = 3")));
  // With mode none no statements are written, and the status is 0 even though t1 still differs.
  TCliRun none = RunCli({QStringLiteral("compare"), file, QStringLiteral("--mode"), QStringLiteral("none")});
  QCOMPARE(none.Status, 0);
  const QString out = dir.filePath(QStringLiteral("hidden.sql"));
  // Naming a hidden item with --item runs it, and its script goes to the output file.
  TCliRun hidden = RunCli(
      {QStringLiteral("compare"), file, QStringLiteral("--item"), QStringLiteral("Item t3"), QStringLiteral("--output"), out});
  QCOMPARE(hidden.Status, 1);
  QFile f(out);
  QVERIFY(f.open(QIODevice::ReadOnly));
  QVERIFY(QString::fromUtf8(f.readAll()).contains(QStringLiteral("INSERT INTO t3 (id, v) VALUES (1, 'new');")));
  // An item name the project lacks ends with status 2 and this exact one-line message.
  TCliRun missing = RunCli({QStringLiteral("compare"), file, QStringLiteral("--item"), QStringLiteral("nope")});
  QCOMPARE(missing.Status, 2);
  QCOMPARE(missing.Err, QStringLiteral("rowvane-cli: the project has no item \"nope\"\n"));
}

// The key column holds a key spec. "id;k" lists two columns, separated by a semicolon, that must
// match together.
void TestCliRoundTrip::binaryValues_data() {
  QTest::addColumn<int>("backend");
  QTest::addColumn<QString>("key");
  QTest::newRow("sqlite-engine, integer key") << int(cbEngine) << QStringLiteral("id");
  QTest::newRow("sqlite-engine, integer and binary key") << int(cbEngine) << QStringLiteral("id;k");
  QTest::newRow("sqlite-engine, binary key") << int(cbEngine) << QStringLiteral("k");
  QTest::newRow("odbc-sqlite3, integer and binary key") << int(cbOdbcSqlite) << QStringLiteral("id;k");
  QTest::newRow("odbc-postgresql, bytea, integer key") << int(cbOdbcPostgres) << QStringLiteral("id");
  QTest::newRow("odbc-postgresql, bytea, binary key") << int(cbOdbcPostgres) << QStringLiteral("k");
  QTest::newRow("odbc-mariadb, blob, integer and binary key") << int(cbOdbcMariaDB) << QStringLiteral("id;k");
}

// Binary values, as the statements write them, reach the target byte for byte: a zero byte, a
// quote byte, an empty value and a null, in updates, inserts and deletes, as values and as keys
// (every binary key once found the first row it met as its partner).
void TestCliRoundTrip::binaryValues() {
  // The same four rows per side serve every key choice. With id, k or both as key, the same pairs
  // form: 1 insert, 3 updates and 1 delete.
  QFETCH(int, backend);
  QFETCH(QString, key);
  QTemporaryDir dir;
  QString sourceAlias, targetAlias, src, dst;
  std::unique_ptr<TDbConnection> check;
  // pg chooses BYTEA and decode(); server chooses a scratch schema over two files.
  const bool pg = backend == cbOdbcPostgres;
  const bool server = pg || backend == cbOdbcMariaDB;
  if (server) {
    const QString alias = ServerAlias(backend);
    if (alias.isEmpty()) {
      if (ServerRequired(backend)) QFAIL("the test server's connection string is not set");
      QSKIP("the test server's connection string is not set");
    }
    sourceAlias = targetAlias = alias;
    // The process id in the scratch name keeps concurrent runs apart.
    const QString schema = QStringLiteral("rv_bin_%1").arg(QCoreApplication::applicationPid());
    check = Connect(alias);
    DropScratch(*check, backend, schema, true);
    check->ExecSQL(QStringLiteral("CREATE SCHEMA %1").arg(schema));
    src = schema + QStringLiteral(".bin_src");
    dst = schema + QStringLiteral(".bin_dst");
  } else {
    // a is the source, b the target. b is only created here and is reached through ATTACH from a.
    const QString a = dir.filePath(QStringLiteral("a.db")), b = dir.filePath(QStringLiteral("b.db"));
    {
      // The block closes the creating connection at once, leaving an empty target file.
      TSqliteConnection create(b, TSqliteConnection::omCreate);
      create.Connect();
    }
    // check creates the source file and keeps it open for setup and for the counts at the end.
    check = std::make_unique<TSqliteConnection>(a, TSqliteConnection::omCreate);
    check->Connect();
    check->ExecSQL(QStringLiteral("ATTACH DATABASE %1 AS dst").arg(Text(b)));
    src = QStringLiteral("main.bin");
    dst = QStringLiteral("dst.bin");
    // The two backends differ only in the alias form: "sqlite:" for the engine, the SQLite3 ODBC
    // connection string otherwise.
    sourceAlias = backend == cbEngine ? QStringLiteral("sqlite:") + a : QStringLiteral("DRIVER=SQLite3;Database=%1;").arg(a);
    targetAlias = backend == cbEngine ? QStringLiteral("sqlite:") + b : QStringLiteral("DRIVER=SQLite3;Database=%1;").arg(b);
  }
  // BYTEA on PostgreSQL, BLOB on SQLite and MariaDB.
  const QString type = pg ? QStringLiteral("BYTEA") : QStringLiteral("BLOB");
  // bin turns hex digits into a binary literal: decode(..., 'hex') on PostgreSQL, X'...'
  // elsewhere. An empty hex string gives an empty binary value, not NULL.
  auto bin = [pg](const char* hex) {
    return pg ? QStringLiteral("decode('%1', 'hex')").arg(QLatin1String(hex)) : QStringLiteral("X'%1'").arg(QLatin1String(hex));
  };
  // Neither id nor k is a primary key, so only --key decides the pairing. k is NOT NULL, so a
  // binary key is never NULL.
  for (const QString& t : {src, dst})
    check->ExecSQL(QStringLiteral("CREATE TABLE %1 (id INTEGER NOT NULL, k %2 NOT NULL, b %2)").arg(t, type));
  // The target rows in another order than the source's: partners are not neighbours.
  check->ExecSQL(QStringLiteral("INSERT INTO %1 VALUES (1, %2, %3), (2, %4, %5), (3, %6, NULL), (4, %7, %8)")
                     .arg(src, bin("0001"), bin("0027FF"), bin("0002"), bin(""), bin("0003"), bin("00"), bin("616263")));
  // The target rows are 3, 5, 2, 1 against the source's 1 to 4. Keyed by id: 4 is inserted, 5
  // deleted, and 1, 2 and 3 updated, since their b values differ. Keyed by k, the same counts
  // follow: one k value is only in the source and one only in the target.
  check->ExecSQL(
      QStringLiteral("INSERT INTO %1 VALUES (3, %2, %3), (5, %4, %5), (2, %6, %7), (1, %8, %9)")
          .arg(dst, bin("0003"), bin("05"), bin("27003B"), bin("7A7A"), bin("0002"), bin("01"), bin("0001"), bin("0000")));
  // With SQLite the program opens each file alone, so its queries name the bare table "bin". The
  // main. and dst. prefixes exist only on check.
  const QString unqualified = server ? QString() : QStringLiteral("bin");
  const QStringList common{QStringLiteral("--source"),       sourceAlias,
                           QStringLiteral("--target"),       targetAlias,
                           QStringLiteral("--key"),          key,
                           QStringLiteral("--source-query"), QStringLiteral("SELECT * FROM %1").arg(server ? src : unqualified),
                           QStringLiteral("--target-query"), QStringLiteral("SELECT * FROM %1").arg(server ? dst : unqualified),
                           QStringLiteral("--target-table"), server ? dst : unqualified,
                           QStringLiteral("--summary")};
  const QString script = dir.filePath(QStringLiteral("bin.sql"));
  // The script goes to a file so that execute can run it next.
  const TCliRun first = RunCli(QStringList{QStringLiteral("diff"), QStringLiteral("--output"), script} + common);
  // Status 1: the sides differ before the script runs.
  QVERIFY2(first.Status == 1, qPrintable(first.Err));
  // These are the counts traced above, the same for every key spec.
  QVERIFY2(first.Err.contains(QStringLiteral(": 1 inserts, 3 updates, 1 deletes")), qPrintable(first.Err));
  // execute applies the written statements to the target alone.
  const TCliRun exec = RunCli({QStringLiteral("execute"), QStringLiteral("--target"), targetAlias, script});
  QVERIFY2(exec.Status == 0, qPrintable(exec.Err));
  const TCliRun second = RunCli(QStringList{QStringLiteral("diff")} + common);
  // After the script the program finds nothing left. Its output is printed on failure to show any
  // leftover statement.
  QVERIFY2(second.Status == 0, qPrintable(second.Err + second.Out));
  const QString differing = QStringLiteral("SELECT 0, COUNT(*) FROM (SELECT * FROM %1 EXCEPT SELECT * FROM %2) x");
  // EXCEPT compares the binary values byte for byte, so a zero byte, a quote byte or an empty
  // value that changed on the way would count here.
  QCOMPARE(CountOf(*check, differing.arg(src, dst)), 0);
  QCOMPARE(CountOf(*check, differing.arg(dst, src)), 0);
  // Exactly four target rows: the delete took out the target-only row and the insert added the
  // source-only one.
  QCOMPARE(CountOf(*check, QStringLiteral("SELECT 0, COUNT(*) FROM %1").arg(dst)), 4);
  // The schema name is recovered as the part of src before its first dot.
  if (server) DropScratch(*check, backend, src.section(QLatin1Char('.'), 0, 0), false);
}

// MariaDB is not among these rows, so awkwardValues only handles PostgreSQL and the two SQLite
// paths.
void TestCliRoundTrip::awkwardValues_data() {
  QTest::addColumn<int>("backend");
  QTest::newRow("sqlite-engine") << int(cbEngine);
  QTest::newRow("odbc-sqlite3") << int(cbOdbcSqlite);
  QTest::newRow("odbc-postgresql") << int(cbOdbcPostgres);
}

// Values at the edges of what the databases hold reach the target exactly, in updates, inserts
// and deletes (whose comments carry them too): text that is not valid UTF-8 and text with a zero
// character (SQLite), the largest and smallest 64-bit integers, doubles that need 17 digits,
// denormals, infinities and not-a-number (REAL infinities on SQLite, numeric and floating NaN
// and infinities on PostgreSQL), binary values, and on PostgreSQL time stamps with a time zone
// around the hour that New York's clocks go back: the diff and the second diff run in New York,
// the script in Kolkata, and each instant must stay the same.
void TestCliRoundTrip::awkwardValues() {
  // On both kinds of database the source has ids 1 to 7 and the target 1 to 4, 8 and 9. That gives
  // 3 inserts (5 to 7), 4 updates (1 to 4, each differing somewhere) and 2 deletes (8 and 9), as
  // asserted after the first diff.
  QFETCH(int, backend);
  QTemporaryDir dir;
  const bool pg = backend == cbOdbcPostgres;
  QString sourceAlias, targetAlias, src, dst, schema;
  std::unique_ptr<TDbConnection> check;
  QStringList sourceRows, targetRows;
  if (pg) {
    // This reads the variable directly rather than through ServerAlias, with the same skip-or-fail
    // choice.
    const QString alias = qEnvironmentVariable("ROWVANE_TEST_PG");
    if (alias.isEmpty()) {
      if (qEnvironmentVariable("ROWVANE_REQUIRE_PG") == QLatin1String("1")) QFAIL("ROWVANE_TEST_PG is not set");
      QSKIP("ROWVANE_TEST_PG is not set");
    }
    sourceAlias = targetAlias = alias;
    schema = QStringLiteral("rv_awk_%1").arg(QCoreApplication::applicationPid());
    check = Connect(alias);
    // A scratch schema left from an earlier run under this name is removed first.
    check->ExecSQL(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(schema));
    check->ExecSQL(QStringLiteral("CREATE SCHEMA %1").arg(schema));
    src = schema + QStringLiteral(".awk_src");
    dst = schema + QStringLiteral(".awk_dst");
    // REAL, NUMERIC and TIMESTAMPTZ each carry their own NaN, infinities and precision, so each
    // gets its own column beside DOUBLE PRECISION.
    for (const QString& t : {src, dst})
      check->ExecSQL(QStringLiteral("CREATE TABLE %1 (id INTEGER PRIMARY KEY, t TEXT, big BIGINT, d DOUBLE PRECISION, "
                                    "r REAL, n NUMERIC, ts TIMESTAMPTZ, b BYTEA)")
                         .arg(t));
    // id, t, big, d, r, n, ts, b
    sourceRows = QStringList{
        "1, 'x', 9223372036854775807, 'NaN', 'NaN', 'NaN', '2026-11-01 05:30:00+00', decode('00ff27', 'hex')",
        "2, 'y', -9223372036854775807 - 1, 'Infinity', 'Infinity', 'Infinity', '2026-11-01 06:30:00+00', NULL",
        "3, NULL, 0, '-Infinity', '-Infinity', '-Infinity', '2026-11-01 06:30:00.123456+00', decode('', 'hex')",
        "4, 'z', 1, 0.30000000000000004, 0.1, 0.1, '1999-12-31 23:59:59+05:30', NULL",
        "5, 'w', 2, 4.9406564584124654e-324, 1.17549435e-38, 12345678901234567890.123456789, '2026-03-08 07:00:00+00', NULL",
        "6, 'v', 3, 2.2250738585072009e-308, 3.4028235e38, -0.000000001, '2026-11-01 05:59:59.999999+00', NULL",
        "7, 'u', 4, -1.7976931348623157e308, -1.4e-45, 0, '2026-11-01 01:30:00-04', NULL"};
    // Target rows 1 and 2 hold each other's time stamps from the source, so equal-looking instants
    // in the wrong rows must still count as updates. Rows 8 and 9 hold extreme values that only a
    // DELETE, and its comment, must carry.
    targetRows = QStringList{
        "1, 'x', 1, 1, 1, 1, '2026-11-01 06:30:00+00', decode('00', 'hex')",
        "2, 'y', 1, 1, 1, 1, '2026-11-01 05:30:00+00', NULL",
        "3, 'a', 1, 1, 1, 1, NULL, NULL",
        "4, 'z', 1, 0.30000000000000002, 0.2, 0.2, '1999-12-31 23:59:59+00', NULL",
        "8, 'gone', -9223372036854775807 - 1, 'NaN', 'Infinity', 'NaN', '2026-11-01 05:30:00+00', decode('ff', 'hex')",
        "9, 'gone', 9223372036854775807, '-Infinity', 'NaN', '-Infinity', '2026-11-01 06:30:00+00', NULL"};
  } else {
    // a is the source, b the target, as in binaryValues.
    const QString a = dir.filePath(QStringLiteral("a.db")), b = dir.filePath(QStringLiteral("b.db"));
    {
      // The block only creates the target file and closes it again.
      TSqliteConnection create(b, TSqliteConnection::omCreate);
      create.Connect();
    }
    // check writes both files, the target through the attached name dst.
    check = std::make_unique<TSqliteConnection>(a, TSqliteConnection::omCreate);
    check->Connect();
    check->ExecSQL(QStringLiteral("ATTACH DATABASE %1 AS dst").arg(Text(b)));
    src = QStringLiteral("main.awk");
    dst = QStringLiteral("dst.awk");
    // The same alias choice as in binaryValues: "sqlite:" for the engine, an ODBC connection
    // string otherwise.
    sourceAlias = backend == cbEngine ? QStringLiteral("sqlite:") + a : QStringLiteral("DRIVER=SQLite3;Database=%1;").arg(a);
    targetAlias = backend == cbEngine ? QStringLiteral("sqlite:") + b : QStringLiteral("DRIVER=SQLite3;Database=%1;").arg(b);
    // d and n declared DOUBLE and NUMERIC(20,6) let SQLite decide the storage class per value. The
    // typeof check at the end holds the target to the source's classes.
    for (const QString& t : {src, dst})
      check->ExecSQL(
          QStringLiteral("CREATE TABLE %1 (id INTEGER PRIMARY KEY, t TEXT, big BIGINT, d DOUBLE, n NUMERIC(20,6), b BLOB)")
              .arg(t));
    // The SQLite3 ODBC driver hands REAL values over with 15 significant digits: doubles (and
    // NUMERIC values SQLite keeps as REAL) that need more are read through the engine only.
    const QString d17 = backend == cbEngine ? QStringLiteral("0.30000000000000004") : QStringLiteral("0.125");
    // The ODBC path uses an extreme double that 15 digits name exactly, in place of the 17-digit
    // maximum.
    const QString dMax = backend == cbEngine ? QStringLiteral("1.7976931348623157e308") : QStringLiteral("1e308");
    // The same holds for the smallest normal double, replaced on the ODBC path by 1e-300.
    const QString dMin = backend == cbEngine ? QStringLiteral("2.2250738585072009e-308") : QStringLiteral("1e-300");
    // The NUMERIC value is replaced on the ODBC path by one with at most 15 significant digits, so
    // it survives the driver's printing.
    const QString n17 = backend == cbEngine ? QStringLiteral("12345678901234.123456") : QStringLiteral("12345678901.125");
    // It also cuts a text at its first zero character.
    const QString zero = backend == cbEngine ? QStringLiteral("00") : QStringLiteral("01");
    // id, t, big, d, n, b
    sourceRows = QStringList{"1, CAST(X'FF' AS TEXT), 9223372036854775807, 9e999, 9e999, X'00FF27'",
                             "2, CAST(X'41FF42' AS TEXT), -9223372036854775807 - 1, -9e999, -9e999, NULL",
                             "3, CAST(X'41" + zero + "42' AS TEXT), 0, " + d17 + ", 0.5, X''",
                             "4, 'a''b', 1, 4.9406564584124654e-324, " + n17 + ", NULL",
                             "5, CAST(X'C3' AS TEXT), 2, " + dMax + ", -0.000001, NULL",
                             "6, CAST(X'EDA080' AS TEXT) || '*/;' || CAST(X'" + zero + "' AS TEXT), 3, " + dMin + ", 1, NULL",
                             "7, 'ok ' || CAST(X'F09F9880' AS TEXT), 4, -0.0, 2, NULL"};
    // The target rows differ from the source's in text bytes, numbers or binary values. Rows 8 and
    // 9 exist only in the target.
    targetRows = QStringList{"1, CAST(X'FE' AS TEXT), 1, 1, 1, X'00FF28'",
                             "2, CAST(X'41FE42' AS TEXT), 1, 1, 1, NULL",
                             "3, 'A', 1, 1, 1, NULL",
                             "4, 'a''b', 1, 1, 1, NULL",
                             "8, CAST(X'FF" + zero + "FE' AS TEXT), -9223372036854775807 - 1, 9e999, -9e999, X'FF'",
                             "9, CAST(X'2A2F' AS TEXT) || CAST(X'80' AS TEXT), 9223372036854775807, -9e999, 9e999, NULL"};
  }
  // One INSERT per row through check. For SQLite, the dst table is reached through the attached
  // file.
  for (const QString& r : sourceRows) check->ExecSQL(QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(src, r));
  // The target rows are inserted the same way, one statement each.
  for (const QString& r : targetRows) check->ExecSQL(QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(dst, r));

  // Only PostgreSQL qualifies the table with the scratch schema. Each SQLite file holds a table
  // named plainly awk.
  const QString table = pg ? dst : QStringLiteral("awk");
  const QStringList common{QStringLiteral("--source"),       sourceAlias,
                           QStringLiteral("--target"),       targetAlias,
                           QStringLiteral("--key"),          QStringLiteral("id"),
                           QStringLiteral("--source-query"), QStringLiteral("SELECT * FROM %1").arg(pg ? src : table),
                           QStringLiteral("--target-query"), QStringLiteral("SELECT * FROM %1").arg(table),
                           QStringLiteral("--target-table"), table,
                           QStringLiteral("--summary")};
  // The zones are only set for PostgreSQL. An empty string leaves RunCli's environment untouched
  // for SQLite.
  const QString newYork = pg ? QStringLiteral("America/New_York") : QString();
  const QString kolkata = pg ? QStringLiteral("Asia/Kolkata") : QString();
  const QString script = dir.filePath(QStringLiteral("awk.sql"));
  // The time zone reaches the child as PGTZ through RunCli's fourth argument. The locale is left
  // empty.
  const TCliRun first =
      RunCli(QStringList{QStringLiteral("diff"), QStringLiteral("--output"), script} + common, QByteArray(), QString(), newYork);
  QVERIFY2(first.Status == 1, qPrintable(first.Err));
  // 3 inserts, 4 updates and 2 deletes, as traced at the top of this function.
  QVERIFY2(first.Err.contains(QStringLiteral(": 3 inserts, 4 updates, 2 deletes")), qPrintable(first.Err));
  const TCliRun exec =
      RunCli({QStringLiteral("execute"), QStringLiteral("--target"), targetAlias, script}, QByteArray(), QString(), kolkata);
  // The script is read before exec's status is checked, so a failure message can show the
  // statements that failed.
  QFile f(script);
  QVERIFY(f.open(QIODevice::ReadOnly));
  const QByteArray scriptText = f.readAll();
  QVERIFY2(exec.Status == 0, qPrintable(exec.Err + QString::fromUtf8(scriptText)));
  const TCliRun second = RunCli(QStringList{QStringLiteral("diff")} + common, QByteArray(), QString(), newYork);
  // The second diff runs in the first diff's zone, so an instant shifted by the script's zone
  // would show up here as an update.
  QVERIFY2(second.Status == 0, qPrintable(second.Err + second.Out + QString::fromUtf8(scriptText)));
  // The tables hold the same rows, as the databases themselves compare them (NaN equals NaN in
  // PostgreSQL's ordering; SQLite compares texts byte by byte).
  const QString differing = QStringLiteral("SELECT 0, COUNT(*) FROM (SELECT * FROM %1 EXCEPT SELECT * FROM %2) x");
  // The databases' own EXCEPT must find no row of the source missing from the target.
  QCOMPARE(CountOf(*check, differing.arg(src, dst)), 0);
  // And no row of the target missing from the source.
  QCOMPARE(CountOf(*check, differing.arg(dst, src)), 0);
  // The target ends with exactly as many rows as the source, seven.
  QCOMPARE(CountOf(*check, QStringLiteral("SELECT 0, COUNT(*) FROM %1").arg(dst)), sourceRows.size());
  // typeof keeps, for example, a REAL from coming back as TEXT. hex(s.t) = hex(t.t) compares the
  // text bytes themselves, which is what matters for text that is not valid UTF-8.
  if (!pg)  // and with the same storage classes
    QCOMPARE(
        CountOf(*check, QStringLiteral("SELECT 0, COUNT(*) FROM %1 s JOIN %2 t ON s.id = t.id WHERE typeof(s.t) = typeof(t.t) "
                                       "AND typeof(s.d) = typeof(t.d) AND typeof(s.n) = typeof(t.n) AND hex(s.t) = hex(t.t)")
                            .arg(src, dst)),
        sourceRows.size());
  // The scratch schema is dropped with everything in it.
  if (pg) check->ExecSQL(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(schema));
}

// items lists a project's items, one per line, hidden ones included, without comparing anything.
void TestCliRoundTrip::listItems() {
  QTemporaryDir dir;
  TPrjData project;
  // The aliases are only stored in the project file that items reads.
  project.SetSourceDBAlias(QStringLiteral("sqlite:a.db"));
  project.SetDestDBAlias(QStringLiteral("sqlite:b.db"));
  // Each spec gives an item's kind number, name, key spec, target table and hidden flag.
  struct TSpec {
    int Kind;
    const char *Name, *Key, *Table;
    bool Hidden;
  };
  // Kind 6 lists as Real and kind 7 as Possible in the expected output. The second name holds a
  // tab, and the third item has neither key nor table.
  for (const TSpec& s : {TSpec{6, "Orders", "OrderId;Line", "dbo.Orders", false}, TSpec{7, "Maybe\tTabbed", "Id", "T2", false},
                         TSpec{6, "Old stuff", "", "", true}}) {
    auto item = TMergeItemBase::CreateItem(s.Kind, &project.Values(), &project);
    item->SetName(QString::fromLatin1(s.Name));
    item->SetPrimaryKeySpec(QString::fromLatin1(s.Key));
    item->SetDestTableName(QString::fromLatin1(s.Table));
    item->SetHidden(s.Hidden);
    project.Add(std::move(item));
  }
  const QString file = dir.filePath(QStringLiteral("items.RVP"));
  TPrjIniFileSaver::SaveProject(project, file);

  // Hidden items are listed too, in project order; a tab inside a name cannot split a line.
  const TCliRun list = RunCli({QStringLiteral("items"), file});
  QCOMPARE(list.Status, 0);
  QCOMPARE(list.Err, QString());
  // Each line holds tab-separated fields: position from 1, kind, name, key, target table, and
  // visible or hidden. The tab inside "Maybe\tTabbed" is written as a blank, and empty fields
  // leave adjacent tabs.
  QCOMPARE(list.Out, QStringLiteral("1\tReal\tOrders\tOrderId;Line\tdbo.Orders\tvisible\n"
                                    "2\tPossible\tMaybe Tabbed\tId\tT2\tvisible\n"
                                    "3\tReal\tOld stuff\t\t\thidden\n"));

  // The document handler's own message for a missing file; no second project file.
  const QString missing = dir.filePath(QStringLiteral("none.RVP"));
  // A project file that does not exist ends with status 2 and the one-line message shown.
  const TCliRun none = RunCli({QStringLiteral("items"), missing});
  QCOMPARE(none.Status, 2);
  QCOMPARE(none.Err, QStringLiteral("rowvane-cli: The file %1 does not exist.\n").arg(missing));
  // Two project files are one too many: status 2.
  const TCliRun two = RunCli({QStringLiteral("items"), file, file});
  QCOMPARE(two.Status, 2);
}

// This loops over the four commands: each --help writes usage to standard output with status 0 and
// explains the exit statuses.
void TestCliRoundTrip::helpAndStatuses() {
  for (const QString& command :
       {QStringLiteral("compare"), QStringLiteral("diff"), QStringLiteral("execute"), QStringLiteral("items")}) {
    const TCliRun help = RunCli({command, QStringLiteral("--help")});
    QCOMPARE(help.Status, 0);
    QVERIFY2(help.Out.startsWith(QStringLiteral("Usage: rowvane-cli ") + command), qPrintable(help.Out));
    QVERIFY(help.Out.contains(QStringLiteral("Exit status")));
  }
  // An unknown option ends with status 2 and a single line on standard error.
  const TCliRun unknown = RunCli({QStringLiteral("diff"), QStringLiteral("--bogus")});
  QCOMPARE(unknown.Status, 2);
  QCOMPARE(unknown.Err.count(QLatin1Char('\n')), 1);
  // An unknown --mode value is rejected by name, with status 2.
  const TCliRun mode =
      RunCli({QStringLiteral("diff"), QStringLiteral("--source"), QStringLiteral("x"), QStringLiteral("--target"),
              QStringLiteral("y"), QStringLiteral("--key"), QStringLiteral("id"), QStringLiteral("--table"), QStringLiteral("t"),
              QStringLiteral("--mode"), QStringLiteral("mirror")});
  QCOMPARE(mode.Status, 2);
  QVERIFY(mode.Err.contains(QStringLiteral("unknown mode \"mirror\"")));
  // A connection string's password never reaches standard error.
  const TCliRun pwd = RunCli({QStringLiteral("execute"), QStringLiteral("--target"),
                              QStringLiteral("DRIVER=NoSuchDriver;Server=h;Uid=u;PWD=secret123;")},
                             QByteArray("SELECT 1;"));
  // The driver cannot be found, so connecting fails with status 2 and one error line. The password
  // value from the connection string must not appear in it.
  QCOMPARE(pwd.Status, 2);
  QCOMPARE(pwd.Err.count(QLatin1Char('\n')), 1);
  QVERIFY2(!pwd.Err.contains(QStringLiteral("secret123")), qPrintable(pwd.Err));
}

void TestCliRoundTrip::unansweredQuestionEndsWithStatus2() {
  // The source text does not fit the target column: the truncation question has no default.
  QTemporaryDir dir;
  // Two files whose table t differs only in the declared width of v.
  const QString src = dir.filePath(QStringLiteral("a.db")), dst = dir.filePath(QStringLiteral("b.db"));
  {
    TSqliteConnection a(src, TSqliteConnection::omCreate), b(dst, TSqliteConnection::omCreate);
    a.Connect();
    b.Connect();
    // SQLite does not enforce VARCHAR lengths, so both the 12-character source value and the
    // 3-character target width exist only as data and declared schema for the program to read.
    a.ExecSQL(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, v VARCHAR(20)); INSERT INTO t VALUES (1, 'far too long')"));
    b.ExecSQL(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, v VARCHAR(3))"));
  }
  const QString out = dir.filePath(QStringLiteral("never.sql"));
  const TCliRun r =
      RunCli({QStringLiteral("diff"), QStringLiteral("--source"), QStringLiteral("sqlite:") + src, QStringLiteral("--target"),
              QStringLiteral("sqlite:") + dst, QStringLiteral("--key"), QStringLiteral("id"), QStringLiteral("--table"),
              QStringLiteral("t"), QStringLiteral("--output"), out});
  // The truncation question has no answer without a user, so the run ends with status 2 and one
  // line.
  QCOMPARE(r.Status, 2);
  QCOMPARE(r.Err.count(QLatin1Char('\n')), 1);
  QVERIFY2(r.Err.contains(QStringLiteral("Some of the values will be truncated")), qPrintable(r.Err));
  // The output file is not created at all, not even empty.
  QVERIFY(!QFileInfo::exists(out));
}

// Four rows: engine or ODBC SQLite, each with sync and with none. The key check must stop the run
// whatever the mode.
void TestCliRoundTrip::keyProblemsEndWithStatus2_data() {
  QTest::addColumn<bool>("odbc");
  QTest::addColumn<QString>("mode");
  for (bool odbc : {false, true})
    for (const char* mode : {"sync", "none"})
      QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(
          odbc ? QStringLiteral("odbc-sqlite3") : QStringLiteral("sqlite-engine"), QLatin1String(mode))))
          << odbc << QString::fromLatin1(mode);
}

// NULL and repeated keys make the statuses and the script unreliable: the command stops with
// status 2 and says how many rows and which keys, whatever the mode; no script is written.
void TestCliRoundTrip::keyProblemsEndWithStatus2() {
  QFETCH(bool, odbc);
  QFETCH(QString, mode);
  QTemporaryDir dir;
  const QString src = dir.filePath(QStringLiteral("a.db")), dst = dir.filePath(QStringLiteral("b.db"));
  {
    TSqliteConnection a(src, TSqliteConnection::omCreate), b(dst, TSqliteConnection::omCreate);
    a.Connect();
    b.Connect();
    // The source has one NULL key (read as row 1) and key 1 on two rows. The target has one NULL
    // key (row 1), and key 1 once. Row numbers in the message count from 1 in read order.
    a.ExecSQL(QStringLiteral("CREATE TABLE t (id INTEGER, v VARCHAR(20)); INSERT INTO t VALUES (NULL, 'a'), (1, 'a'), (1, 'b')"));
    b.ExecSQL(QStringLiteral("CREATE TABLE t (id INTEGER, v VARCHAR(20)); INSERT INTO t VALUES (NULL, 'z'), (1, 'a')"));
  }
  auto alias = [&](const QString& path) {
    return odbc ? QStringLiteral("DRIVER=SQLite3;Database=%1;").arg(path) : QStringLiteral("sqlite:") + path;
  };
  const QString out = dir.filePath(QStringLiteral("never.sql"));
  const TCliRun r =
      RunCli({QStringLiteral("diff"), QStringLiteral("--source"), alias(src), QStringLiteral("--target"), alias(dst),
              QStringLiteral("--key"), QStringLiteral("id"), QStringLiteral("--table"), QStringLiteral("t"),
              QStringLiteral("--mode"), mode, QStringLiteral("--output"), out, QStringLiteral("--summary")});
  // Status 2 even with --mode none, which would write no statements.
  QCOMPARE(r.Status, 2);
  // The whole report fits on one line.
  QCOMPARE(r.Err.count(QLatin1Char('\n')), 1);
  QVERIFY2(
      r.Err.contains(QStringLiteral("The key \"id\" does not identify every row. Source: 1 row with a null key field (first: "
                                    "row 1), 2 rows sharing 1 key (first: 1). Target: 1 row with a null key field (first: row "
                                    "1).")),
      qPrintable(r.Err));
  // The output file is never created.
  QVERIFY(!QFileInfo::exists(out));
}

void TestCliRoundTrip::allowDuplicateKeysGoesOn_data() {
  QTest::addColumn<bool>("odbc");
  QTest::newRow("sqlite-engine") << false;
  QTest::newRow("odbc-sqlite3") << true;
}

// --allow-duplicate-keys: the report still goes to standard error, but the script is written and
// run: the rows the key singles out are synchronised, a NULL-keyed target row is left alone, and
// a key that two target rows share gets a comment instead of an UPDATE.
void TestCliRoundTrip::allowDuplicateKeysGoesOn() {
  // The same duplicate report, but --allow-duplicate-keys lets the run write and execute its
  // script.
  QFETCH(bool, odbc);
  QTemporaryDir dir;
  const QString src = dir.filePath(QStringLiteral("a.db")), dst = dir.filePath(QStringLiteral("b.db"));
  {
    TSqliteConnection a(src, TSqliteConnection::omCreate), b(dst, TSqliteConnection::omCreate);
    a.Connect();
    b.Connect();
    // Source keys in read order: 1, 2, 5, 2, 7. Key 2 appears twice, with values b and c.
    a.ExecSQL(
        QStringLiteral("CREATE TABLE t (id INTEGER, v VARCHAR(20)); "
                       "INSERT INTO t VALUES (1, 'a'), (2, 'b'), (5, 'new'), (2, 'c'), (7, 'seven')"));
    // Target keys in read order: 1, 2, NULL, 3, 7, 7. The NULL is row 3, and key 7 is shared by p
    // and q.
    b.ExecSQL(
        QStringLiteral("CREATE TABLE t (id INTEGER, v VARCHAR(20)); "
                       "INSERT INTO t VALUES (1, 'x'), (2, 'b'), (NULL, 'n'), (3, 'gone'), (7, 'p'), (7, 'q')"));
  }
  auto alias = [&](const QString& path) {
    return odbc ? QStringLiteral("DRIVER=SQLite3;Database=%1;").arg(path) : QStringLiteral("sqlite:") + path;
  };
  const QString out = dir.filePath(QStringLiteral("sync.sql"));
  const TCliRun r = RunCli({QStringLiteral("diff"), QStringLiteral("--source"), alias(src), QStringLiteral("--target"),
                            alias(dst), QStringLiteral("--key"), QStringLiteral("id"), QStringLiteral("--table"),
                            QStringLiteral("t"), QStringLiteral("--output"), out, QStringLiteral("--allow-duplicate-keys")});
  // Status 1: the differences are still reported as differences, despite the warning.
  QVERIFY2(r.Status == 1, qPrintable(r.Err));
  // The report is the same as without the option, plus one closing sentence, and stays one line.
  QCOMPARE(r.Err,
           QStringLiteral("rowvane-cli: The key \"id\" does not identify every row. Source: 2 rows sharing 1 key (first: 2). "
                          "Target: 1 row with a null key field (first: row 3), 2 rows sharing 1 key (first: 7). These rows are "
                          "not compared reliably, and no UPDATE or DELETE is written for a key that more than one target row "
                          "has.\n"));
  // The script written above is applied to the target through the same kind of alias.
  const TCliRun run = RunCli({QStringLiteral("execute"), QStringLiteral("--target"), alias(dst), out});
  QVERIFY2(run.Status == 0, qPrintable(run.Err));
  // The target is read back through a fresh engine connection, after execute has ended.
  TSqliteConnection b(dst, TSqliteConnection::omExisting);
  b.Connect();
  // Traced: id 1 is updated from x to a, 5 is inserted, 3 is deleted, and the NULL row stays. Key
  // 2 keeps b, one of the source's shared values. Key 7, shared in the target, keeps both p and q.
  // NULL sorts first, so its line starts with an empty cell.
  QCOMPARE(QueryText(b, QStringLiteral("SELECT id, v FROM t ORDER BY id, v")), QStringLiteral("|n;1|a;2|b;5|new;7|p;7|q"));
}

// The target row decides which statement the unwritable value would need: an INSERT when row 2 is
// absent, an UPDATE when it exists with 'was'.
void TestCliRoundTrip::unwritableValueEndsWithStatus2_data() {
  QTest::addColumn<QString>("targetRow");  // of the PostgreSQL target beside (1, 'ok'); empty: none
  QTest::newRow("insert") << QString();
  QTest::newRow("update") << QStringLiteral("2, 'was'");
}

// A source text with a zero character cannot be written for a PostgreSQL target (its text holds
// no zero character): the command stops with status 2 and names the field and the value rather
// than write another value, and no script is written.
void TestCliRoundTrip::unwritableValueEndsWithStatus2() {
  // The source is a SQLite file and the target a PostgreSQL table, so the check against the
  // target's text type applies.
  QFETCH(QString, targetRow);
  const QString pg = ServerAlias(cbOdbcPostgres);
  if (pg.isEmpty()) {
    if (ServerRequired(cbOdbcPostgres)) QFAIL("ROWVANE_TEST_PG is not set");
    QSKIP("ROWVANE_TEST_PG is not set");
  }
  QTemporaryDir dir;
  // The source file holds row 1, equal to the target's, and row 2 with the value the error must
  // name.
  const QString src = dir.filePath(QStringLiteral("a.db"));
  {
    TSqliteConnection a(src, TSqliteConnection::omCreate);
    a.Connect();
    a.ExecSQL(
        QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT); "
                       "INSERT INTO t VALUES (1, 'ok'), (2, CAST(X'780079' AS TEXT))"));
  }
  // This scratch schema name carries its own prefix and the process id.
  const QString schema = QStringLiteral("rv_cli_uw_%1").arg(QCoreApplication::applicationPid());
  std::unique_ptr<TDbConnection> check = Connect(pg);
  DropScratch(*check, cbOdbcPostgres, schema, true);
  check->ExecSQL(QStringLiteral("CREATE SCHEMA %1").arg(schema));
  check->ExecSQL(QStringLiteral("CREATE TABLE %1.t (id INTEGER PRIMARY KEY, v TEXT)").arg(schema));
  check->ExecSQL(QStringLiteral("INSERT INTO %1.t VALUES (1, 'ok')").arg(schema));
  // The row for the update case is added only when the data row gives one.
  if (!targetRow.isEmpty()) check->ExecSQL(QStringLiteral("INSERT INTO %1.t VALUES (%2)").arg(schema, targetRow));
  const QString out = dir.filePath(QStringLiteral("never.sql"));
  // The source is read with a bare query from the file. The target is read and written through the
  // scratch schema.
  const TCliRun r =
      RunCli({QStringLiteral("diff"), QStringLiteral("--source"), QStringLiteral("sqlite:") + src, QStringLiteral("--target"), pg,
              QStringLiteral("--key"), QStringLiteral("id"), QStringLiteral("--source-query"), QStringLiteral("SELECT * FROM t"),
              QStringLiteral("--target-query"), QStringLiteral("SELECT * FROM %1.t").arg(schema),
              QStringLiteral("--target-table"), schema + QStringLiteral(".t"), QStringLiteral("--output"), out});
  // The scratch is dropped before the assertions, so a failing comparison still leaves nothing on
  // the server.
  DropScratch(*check, cbOdbcPostgres, schema, false);
  // Status 2, with one line naming the field and the value.
  QCOMPARE(r.Status, 2);
  QCOMPARE(r.Err.count(QLatin1Char('\n')), 1);
  QVERIFY2(r.Err.contains(QString::fromUtf8("Error: The value of the field \"v\" cannot be written for the target: it holds "
                                            "a zero character or bytes that are not UTF-8, which the target does not store "
                                            "in text. Value: \"x\u2400y\"")),
           qPrintable(r.Err));
  // No script file is written.
  QVERIFY(!QFileInfo::exists(out));
}

// Three rows: the two SQLite paths and PostgreSQL.
void TestCliRoundTrip::columnsNamedLikeStatusesRoundTrip_data() {
  QTest::addColumn<int>("backend");
  QTest::newRow("sqlite-engine") << int(cbEngine);
  QTest::newRow("odbc-sqlite3") << int(cbOdbcSqlite);
  QTest::newRow("odbc-postgresql") << int(cbOdbcPostgres);
}

// Columns that carry the names of the row statuses are compared and written like any others:
// one sync makes the target equal, and nothing is left to do after it.
void TestCliRoundTrip::columnsNamedLikeStatusesRoundTrip() {
  // Rows 1 to 3 in the source, and 1, 2 and 4 in the target. 1 is equal, 2 differs in del (1
  // against 5), 3 is source-only and 4 target-only: 1 insert, 1 update, 1 delete.
  QFETCH(int, backend);
  QTemporaryDir dir;
  // The column names resemble row statuses, so reading any of them as a status would skip or
  // misplace a value. The mixed-case names are quoted so they keep their case.
  const QString create = QStringLiteral(
      "CREATE TABLE %1 (id INTEGER PRIMARY KEY, del INTEGER, \"NewField\" VARCHAR(10), updatefield INTEGER, "
      "onlyindest INTEGER, \"Difference\" INTEGER, onlyinsource INTEGER)");
  const QString sourceRows =
      QStringLiteral("INSERT INTO %1 VALUES (1, 0, 'a', 1, 1, 1, 1), (2, 1, 'b', 0, 0, 0, 0), (3, 2, 'c', 1, 0, 1, 1)");
  const QString targetRows =
      QStringLiteral("INSERT INTO %1 VALUES (1, 0, 'a', 1, 1, 1, 1), (2, 5, 'b', 0, 0, 0, 0), (4, 1, 'x', 1, 1, 1, 1)");
  QString sourceAlias, targetAlias, schema, left, right;
  QStringList diffArgs;
  std::unique_ptr<TDbConnection> check;
  // PostgreSQL uses two tables in one scratch schema, read through queries.
  if (backend == cbOdbcPostgres) {
    const QString pg = qEnvironmentVariable("ROWVANE_TEST_PG");
    if (pg.isEmpty()) {
      if (qEnvironmentVariable("ROWVANE_REQUIRE_PG") == QLatin1String("1")) QFAIL("ROWVANE_TEST_PG is not set");
      QSKIP("ROWVANE_TEST_PG is not set");
    }
    sourceAlias = targetAlias = pg;
    schema = QStringLiteral("rv_cli_st_%1").arg(QCoreApplication::applicationPid());
    check = Connect(pg);
    // Any scratch schema already under this name is removed first.
    check->ExecSQL(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(schema));
    check->ExecSQL(QStringLiteral("CREATE SCHEMA %1").arg(schema));
    left = schema + QStringLiteral(".st_src");
    right = schema + QStringLiteral(".st_dst");
    for (const QString& t : {left, right}) check->ExecSQL(create.arg(t));
    check->ExecSQL(sourceRows.arg(left));
    check->ExecSQL(targetRows.arg(right));
    diffArgs = QStringList{QStringLiteral("--source-query"), QStringLiteral("SELECT * FROM %1").arg(left),
                           QStringLiteral("--target-query"), QStringLiteral("SELECT * FROM %1").arg(right),
                           QStringLiteral("--target-table"), right};
  } else {
    // SQLite uses two files, each with its own st table.
    const QString src = dir.filePath(QStringLiteral("source.db")), dst = dir.filePath(QStringLiteral("target.db"));
    // Each pair gives a file and the rows that file receives.
    for (const auto& [file, rows] : {std::pair{src, sourceRows}, std::pair{dst, targetRows}}) {
      TSqliteConnection db(file, TSqliteConnection::omCreate);
      db.Connect();
      db.ExecSQL(create.arg(QStringLiteral("st")));
      db.ExecSQL(rows.arg(QStringLiteral("st")));
    }
    // The prefix is only used for the engine. The ODBC aliases are built whole.
    const QString prefix = backend == cbEngine ? QStringLiteral("sqlite:") : QString();
    sourceAlias = backend == cbEngine ? prefix + src : QStringLiteral("DRIVER=SQLite3;Database=%1;").arg(src);
    targetAlias = backend == cbEngine ? prefix + dst : QStringLiteral("DRIVER=SQLite3;Database=%1;").arg(dst);
    // With files, --table names st on both sides.
    diffArgs = QStringList{QStringLiteral("--table"), QStringLiteral("st")};
    // check opens the source and attaches the target for the EXCEPT counts.
    check = std::make_unique<TSqliteConnection>(src, TSqliteConnection::omExisting);
    check->Connect();
    check->ExecSQL(QStringLiteral("ATTACH DATABASE %1 AS dst").arg(Text(dst)));
    left = QStringLiteral("main.st");
    right = QStringLiteral("dst.st");
  }
  const QStringList common =
      QStringList{QStringLiteral("--source"), sourceAlias,          QStringLiteral("--target"), targetAlias,
                  QStringLiteral("--key"),    QStringLiteral("id"), QStringLiteral("--summary")} +
      diffArgs;
  const QString script = dir.filePath(QStringLiteral("sync.sql"));
  const TCliRun first = RunCli(QStringList{QStringLiteral("diff"), QStringLiteral("--output"), script} + common);
  // Status 1: differences were found and written.
  QVERIFY2(first.Status == 1, qPrintable(first.Err));
  // These are the counts traced at the top of the test, with one row each for the different and
  // target-only counts.
  QVERIFY2(first.Err.contains(QStringLiteral(": 1 inserts, 1 updates, 1 deletes, 1 different, 1 target-only")),
           qPrintable(first.Err));
  const TCliRun exec = RunCli({QStringLiteral("execute"), QStringLiteral("--target"), targetAlias, script});
  QVERIFY2(exec.Status == 0, qPrintable(exec.Err));
  const TCliRun second = RunCli(QStringList{QStringLiteral("diff")} + common);
  // After the script, the program finds nothing to do.
  QVERIFY2(second.Status == 0, qPrintable(second.Err + second.Out));
  const QString differing = QStringLiteral("SELECT 0, COUNT(*) FROM (SELECT * FROM %1 EXCEPT SELECT * FROM %2) x");
  // The databases themselves agree, in both directions.
  QCOMPARE(CountOf(*check, differing.arg(left, right)), 0);
  QCOMPARE(CountOf(*check, differing.arg(right, left)), 0);
  // The scratch schema goes, with both tables.
  if (backend == cbOdbcPostgres) check->ExecSQL(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(schema));
}

// A failing statement in a plain run must undo the statements before it. Under --auto-commit,
// those stay.
void TestCliRoundTrip::executeFailureRollsBack() {
  QTemporaryDir dir;
  const QString db = dir.filePath(QStringLiteral("t.db"));
  {
    TSqliteConnection c(db, TSqliteConnection::omCreate);
    c.Connect();
    c.ExecSQL(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT)"));
  }
  const QString log = dir.filePath(QStringLiteral("x.log"));
  // The first statement holds a semicolon inside a quoted text, so statements must not be split
  // there. The second names a missing table and fails. The third has no closing semicolon.
  const QByteArray script(
      "INSERT INTO t VALUES (1, 'a;b');\nINSERT INTO no_such_table VALUES (2);\nINSERT INTO t VALUES (3, 'c')");
  // "-" makes execute read the script from standard input.
  const TCliRun r = RunCli({QStringLiteral("execute"), QStringLiteral("--target"), QStringLiteral("sqlite:") + db,
                            QStringLiteral("--log"), log, QStringLiteral("-")},
                           script);
  // Status 2, and the error names the missing table.
  QCOMPARE(r.Status, 2);
  QVERIFY2(r.Err.contains(QStringLiteral("no_such_table")), qPrintable(r.Err));
  TSqliteConnection c(db, TSqliteConnection::omExisting);
  c.Connect();
  // No row is left: the first INSERT was undone with the failing one.
  QCOMPARE(CountOf(c, QStringLiteral("SELECT 0, COUNT(*) FROM t")), 0);
  // Auto-commit keeps the statement before the failing one.
  const TCliRun ac = RunCli(
      {QStringLiteral("execute"), QStringLiteral("--target"), QStringLiteral("sqlite:") + db, QStringLiteral("--auto-commit")},
      script);
  // Status 2 again, but under auto-commit the first insert stays.
  QCOMPARE(ac.Status, 2);
  // One row means the first statement was committed and the third never ran.
  QCOMPARE(CountOf(c, QStringLiteral("SELECT 0, COUNT(*) FROM t")), 1);
}

// The same three rows as for the other name and value tests.
void TestCliRoundTrip::awkwardNames_data() {
  QTest::addColumn<int>("backend");
  QTest::newRow("sqlite-engine") << int(cbEngine);
  QTest::newRow("odbc-sqlite3") << int(cbOdbcSqlite);
  QTest::newRow("odbc-postgresql") << int(cbOdbcPostgres);
}

// Tables and columns whose names are reserved words, hold blanks, quotes, semicolons or
// non-ASCII letters, or are made to read as SQL: read from the catalogues by init, they go
// compare -> execute -> compare with nothing left to do, every table ends as its source, and the
// table that the trap name names (victim) is never touched, by a read or by a script.
void TestCliRoundTrip::awkwardNames() {
  // Setup, then two stages. First --table runs for three of the tables, one at a time. Then a
  // project made by init covers every table, goes through execute, and is compared again.
  QFETCH(int, backend);
  QTemporaryDir dir;
  const bool pg = backend == cbOdbcPostgres;
  // Two databases: two SQLite files, or two schemas of the PostgreSQL test database, each alias
  // reading its own schema first (the catalogue is read from there too).
  QString alias[2], area[2];
  std::unique_ptr<TDbConnection> check;
  // PostgreSQL: two scratch schemas of the one test database.
  if (pg) {
    const QString server = qEnvironmentVariable("ROWVANE_TEST_PG");
    if (server.isEmpty()) {
      if (qEnvironmentVariable("ROWVANE_REQUIRE_PG") == QLatin1String("1")) QFAIL("ROWVANE_TEST_PG is not set");
      QSKIP("ROWVANE_TEST_PG is not set");
    }
    check = Connect(server);
    for (int side = 0; side < 2; ++side) {
      // Each side's schema name carries the side and the process id.
      area[side] = QStringLiteral("rv_awk%1_%2").arg(side).arg(QCoreApplication::applicationPid());
      check->ExecSQL(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(area[side]));
      check->ExecSQL(QStringLiteral("CREATE SCHEMA %1").arg(area[side]));
      // A semicolon is added when missing, so the appended setting is not glued to the connection
      // string's last value.
      QString base = server;
      if (!base.endsWith(QLatin1Char(';'))) base += QLatin1Char(';');
      alias[side] = base + QStringLiteral("ConnSettings=SET search_path TO %1;").arg(area[side]);
    }
  } else {
    // SQLite: two files, source.db and target.db.
    for (int side = 0; side < 2; ++side) {
      const QString file = dir.filePath(side == 0 ? QStringLiteral("source.db") : QStringLiteral("target.db"));
      // The temporary connection creates the file and closes at the end of the statement.
      TSqliteConnection(file, TSqliteConnection::omCreate).Connect();
      alias[side] =
          backend == cbEngine ? QStringLiteral("sqlite:") + file : QStringLiteral("DRIVER=SQLite3;Database=%1;").arg(file);
    }
    // check opens the source and attaches the target, so in() can name either side's tables as
    // main or dst.
    check = std::make_unique<TSqliteConnection>(dir.filePath(QStringLiteral("source.db")), TSqliteConnection::omExisting);
    check->Connect();
    check->ExecSQL(QStringLiteral("ATTACH DATABASE %1 AS dst").arg(Text(dir.filePath(QStringLiteral("target.db")))));
    area[0] = QStringLiteral("main");
    area[1] = QStringLiteral("dst");
  }
  // Double quotes inside a name are doubled inside the quotes, so a"b is written "a""b".
  auto quoted = [](const QString& name) {
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
  };
  // in() names a table on one side: the area, a dot, and the quoted name.
  auto in = [&](int side, const QString& name) { return area[side] + QLatin1Char('.') + quoted(name); };
  // The name holds quotes and semicolons. Pasted into a statement without quoting, it would read
  // as several statements, one of them emptying victim. Only quoting it as one identifier keeps
  // victim's rows.
  const QString trap = QStringLiteral("\"x\" SET v=v WHERE 0; DELETE FROM victim; UPDATE \"x\"");
  // victim is in the list, so the final equality check covers it as well.
  const QStringList tables{trap,
                           QStringLiteral("Order"),
                           QStringLiteral("My Table"),
                           QStringLiteral("Größe"),
                           QStringLiteral("Customer"),
                           QStringLiteral("victim")};
  // The Order table's columns: a name with a blank, a reserved word, a doubled quote, a semicolon,
  // a non-ASCII letter and mixed case.
  const QString awkwardColumns = QStringLiteral(
      "id INTEGER PRIMARY KEY, \"Order Date\" VARCHAR(20), \"select\" INTEGER, \"a\"\"b\" VARCHAR(20), "
      "\"semi;colon\" VARCHAR(20), \"Größe\" INTEGER, \"MixedCase\" VARCHAR(20)");
  for (int side = 0; side < 2; ++side) {
    // Every table exists on both sides with the same columns. Only the rows differ.
    check->ExecSQL(QStringLiteral("CREATE TABLE %1 (id INTEGER PRIMARY KEY, v VARCHAR(40))").arg(in(side, trap)));
    check->ExecSQL(QStringLiteral("CREATE TABLE %1 (%2)").arg(in(side, QStringLiteral("Order")), awkwardColumns));
    check->ExecSQL(
        QStringLiteral("CREATE TABLE %1 (id INTEGER PRIMARY KEY, v VARCHAR(20))").arg(in(side, QStringLiteral("My Table"))));
    check->ExecSQL(
        QStringLiteral("CREATE TABLE %1 (id INTEGER PRIMARY KEY, v VARCHAR(20))").arg(in(side, QStringLiteral("Größe"))));
    // Customer's key column is "Id" with a capital letter, while --key and the other tables use
    // id.
    check->ExecSQL(QStringLiteral("CREATE TABLE %1 (\"Id\" INTEGER PRIMARY KEY, \"Name\" VARCHAR(20))")
                       .arg(in(side, QStringLiteral("Customer"))));
    check->ExecSQL(
        QStringLiteral("CREATE TABLE %1 (id INTEGER PRIMARY KEY, v VARCHAR(20))").arg(in(side, QStringLiteral("victim"))));
    // victim gets the same two rows on both sides, so no compare should write anything for it.
    check->ExecSQL(QStringLiteral("INSERT INTO %1 VALUES (1, 'keep'), (2, 'keep')").arg(in(side, QStringLiteral("victim"))));
  }
  // Every table differs: a row to update, one to insert, one to delete.
  auto fill = [&](int side, const QString& table, const QStringList& rows) {
    // Rows are inserted positionally, one statement each, through the quoted name.
    for (const QString& r : rows) check->ExecSQL(QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(in(side, table), r));
  };
  // For each of these four tables: source rows 1 and 2, target rows 1 and 3. That is 1 update, 1
  // insert and 1 delete.
  for (const QString& t : {trap, QStringLiteral("My Table"), QStringLiteral("Größe"), QStringLiteral("Customer")}) {
    fill(0, t, {QStringLiteral("1, 'a'"), QStringLiteral("2, 'b'")});
    fill(1, t, {QStringLiteral("1, 'old'"), QStringLiteral("3, 'c'")});
  }
  // Order follows the same pattern with its seven columns. Row 1 differs in each column after the
  // key.
  fill(0, QStringLiteral("Order"),
       {QStringLiteral("1, '2026-03-01', 1, 'q\"', 'a;b', 5, 'Mx'"), QStringLiteral("2, 'x', 2, 'it''s', ';', 6, 'Ny'")});
  fill(1, QStringLiteral("Order"),
       {QStringLiteral("1, '2026-03-02', 0, 'q', 'a', 4, 'mx'"), QStringLiteral("3, 'gone', 3, 'z', 'z', 7, 'Z'")});
  const QString differing = QStringLiteral("SELECT 0, COUNT(*) FROM (SELECT * FROM %1 EXCEPT SELECT * FROM %2) x");
  // victimIntact checks that both sides of victim still hold exactly their two 'keep' rows.
  auto victimIntact = [&] {
    for (int side = 0; side < 2; ++side)
      if (QueryText(*check, QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(in(side, QStringLiteral("victim")))) !=
          QStringLiteral("1|keep;2|keep"))
        return false;
    return true;
  };

  // A table named on the command line is read as that one table.
  for (const QString& table : {trap, QStringLiteral("Order"), QStringLiteral("My Table")}) {
    // The table named by --table is read as that one table, and each gives the counts traced
    // above. victim is checked after every run, since even a read must not run the trap's text.
    const TCliRun diff =
        RunCli({QStringLiteral("diff"), QStringLiteral("--source"), alias[0], QStringLiteral("--target"), alias[1],
                QStringLiteral("--key"), QStringLiteral("id"), QStringLiteral("--table"), table, QStringLiteral("--summary")});
    QVERIFY2(diff.Status == 1, qPrintable(table + QLatin1Char('\n') + diff.Err + diff.Out));
    QVERIFY2(diff.Err.contains(QStringLiteral(": 1 inserts, 1 updates, 1 deletes")), qPrintable(diff.Err));
    QVERIFY(victimIntact());
  }

  const QString project = dir.filePath(QStringLiteral("awkward.RVP"));
  // init reads the tables from both catalogues and writes a project with an item per table.
  const TCliRun init = RunCli({QStringLiteral("init"), QStringLiteral("--source"), alias[0], QStringLiteral("--target"), alias[1],
                               QStringLiteral("--output"), project});
  // Status 0: the project file was written.
  QVERIFY2(init.Status == 0, qPrintable(init.Err + init.Out));
  const QString script = dir.filePath(QStringLiteral("awkward.sql"));
  const TCliRun first =
      RunCli({QStringLiteral("compare"), project, QStringLiteral("--output"), script, QStringLiteral("--summary")});
  // Status 1: differences were found and the script was written.
  QVERIFY2(first.Status == 1, qPrintable(first.Err + first.Out));
  // Five summary lines with these counts: trap, Order, My Table, Größe and Customer. victim is
  // equal, so it reads zero.
  QCOMPARE(first.Err.count(QStringLiteral(": 1 inserts, 1 updates, 1 deletes")), 5);
  // The script is run against the target alias only.
  const TCliRun exec = RunCli({QStringLiteral("execute"), QStringLiteral("--target"), alias[1], script});
  QVERIFY2(exec.Status == 0, qPrintable(exec.Err + exec.Out));
  QVERIFY(victimIntact());
  const TCliRun second = RunCli({QStringLiteral("compare"), project, QStringLiteral("--summary")});
  QVERIFY2(second.Status == 0, qPrintable(second.Err + second.Out));
  // The second compare prints no statements.
  QCOMPARE(CountStatements(second.Out), 0);
  // The databases themselves find each target table equal to its source.
  for (const QString& t : tables) {
    // Each table, victim included, must hold the same rows on both sides in both directions.
    QCOMPARE(CountOf(*check, differing.arg(in(0, t), in(1, t))), 0);
    QCOMPARE(CountOf(*check, differing.arg(in(1, t), in(0, t))), 0);
  }
  QVERIFY(victimIntact());
  // On PostgreSQL both scratch schemas are dropped. The SQLite files go with the temporary
  // directory.
  if (pg)
    for (const QString& a : area) check->ExecSQL(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(a));
}

// A run prints one line of what it did; a failure under auto-commit names the failing statement
// and what stays committed, which the log holds.
void TestCliRoundTrip::executeReportsItsRun() {
  // A fresh file with one empty table t.
  QTemporaryDir dir;
  const QString db = dir.filePath(QStringLiteral("t.db"));
  {
    TSqliteConnection c(db, TSqliteConnection::omCreate);
    c.Connect();
    c.ExecSQL(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT)"));
  }
  const QString target = QStringLiteral("sqlite:") + db;
  // Two inserts, a statement that is only a comment, and an UPDATE that touches both rows. That
  // gives 3 statements run and 4 rows changed (1 + 1 + 2): the comment-only statement is not
  // counted.
  const TCliRun ok =
      RunCli({QStringLiteral("execute"), QStringLiteral("--target"), target, QStringLiteral("-")},
             "INSERT INTO t VALUES (1, 'a');\nINSERT INTO t VALUES (2, 'b');\n/* only a note */;\nUPDATE t SET v = 'c';");
  QVERIFY2(ok.Status == 0, qPrintable(ok.Err));
  // One line on standard output.
  QCOMPARE(ok.Out, QStringLiteral("3 statements run, 4 rows changed, committed.\n"));

  const QString log = dir.filePath(QStringLiteral("x.log"));
  // The DELETE removes row 2. The INSERT of id 1 then hits the existing key and fails, and the run
  // stops before id 5. The comment line belongs to the second statement, whose text is cut short
  // in the message.
  const TCliRun failed = RunCli(
      {QStringLiteral("execute"), QStringLiteral("--target"), target, QStringLiteral("--auto-commit"), QStringLiteral("--log"),
       log, QStringLiteral("-")},
      "DELETE FROM t WHERE id = 2;\n-- the second one\nINSERT INTO t VALUES (1,\n 'again');\nINSERT INTO t VALUES (5, 'e');");
  QCOMPARE(failed.Status, 2);
  // The message starts with the statement's number and the beginning of its text.
  QVERIFY2(failed.Err.startsWith(QStringLiteral("rowvane-cli: statement 2 failed (INSERT INTO t VALUES (1, ...): ")),
           qPrintable(failed.Err));
  // The same line tells how many statements stayed committed and how many rows they changed.
  QVERIFY2(failed.Err.contains(QStringLiteral("; 1 statement before it committed (1 row changed)")), qPrintable(failed.Err));
  // Nothing goes to standard output when the run fails.
  QVERIFY(failed.Out.isEmpty());
  QFile f(log);
  QVERIFY(f.open(QIODevice::ReadOnly));
  const QByteArray logged = f.readAll();
  // The log ends with the DELETE, its lines ending in CR LF, after a closing comment marker.
  QVERIFY2(logged.endsWith("*/ \r\n\r\nDELETE FROM t WHERE id = 2;\r\n\r\n"), logged.constData());
  // The failed INSERT and the one never run are absent from the log.
  QVERIFY(!logged.contains("INSERT"));
  TSqliteConnection c(db, TSqliteConnection::omExisting);
  c.Connect();
  // One row remains: id 1. Row 2 was deleted and 5 never inserted.
  QCOMPARE(CountOf(c, QStringLiteral("SELECT 0, COUNT(*) FROM t")), 1);
}

// A table locked by another session ends the run after --lock-timeout seconds, saying what is locked.
void TestCliRoundTrip::lockedTargetEndsAfterTheLockTimeout() {
  QTemporaryDir dir;
  const QString db = dir.filePath(QStringLiteral("t.db"));
  // holder lives in the test process. Its open write transaction keeps the file locked for other
  // sessions until RollbackTrans at the end.
  TSqliteConnection holder(db, TSqliteConnection::omCreate);
  holder.Connect();
  holder.ExecSQL(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY)"));
  holder.BeginTrans();
  holder.ExecSQL(QStringLiteral("INSERT INTO t VALUES (1)"));
  // A --lock-timeout value that is not a number ends the run with status 2, naming the option.
  const TCliRun bad = RunCli({QStringLiteral("execute"), QStringLiteral("--target"), QStringLiteral("sqlite:") + db,
                              QStringLiteral("--lock-timeout"), QStringLiteral("soon"), QStringLiteral("-")},
                             "SELECT 1");
  QCOMPARE(bad.Status, 2);
  QVERIFY2(bad.Err.contains(QStringLiteral("--lock-timeout")), qPrintable(bad.Err));
  // With one second, the INSERT waits for the lock, gives up, and ends with status 2.
  const TCliRun r = RunCli({QStringLiteral("execute"), QStringLiteral("--target"), QStringLiteral("sqlite:") + db,
                            QStringLiteral("--lock-timeout"), QStringLiteral("1"), QStringLiteral("-")},
                           "INSERT INTO t VALUES (2);");
  QCOMPARE(r.Status, 2);
  // The message names the locked database file and how long the run waited.
  QVERIFY2(r.Err.contains(QStringLiteral("target: the database \"%1\" is locked by another session (waited 1 s)").arg(db)),
           qPrintable(r.Err));
  // Rolling back releases the lock before the temporary directory is removed.
  holder.RollbackTrans();
}

// The slots run with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(TestCliRoundTrip)
#include "tst_CliRoundTrip.moc"
