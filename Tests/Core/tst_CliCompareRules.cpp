// Compare rules through rowvane-cli (--rule, --ignore) on the embedded SQLite engine and on
// PostgreSQL: which values a rule counts as equal (floats within a tolerance, text without case
// or blanks, NULL and empty text, date-times at a precision, ignored columns), and that the script
// still writes the source's exact values and leaves the values a rule excuses as the target has
// them.
#include "Common/CliRun.h"
#include "Common/DbBackends.h"
#include "Common/TestEnvironment.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#ifndef ROWVANE_CLI
#error "ROWVANE_CLI must name the rowvane-cli program"
#endif

namespace {

TCliRun RunCli(const QStringList& args) { return RunProgram(QStringLiteral(ROWVANE_CLI), args); }

// diff of src against dst, the rules' options after.
TCliRun Diff(TDbScratch& db, const QStringList& rules, const QString& output = QString()) {
  QStringList args{QStringLiteral("diff"),
                   QStringLiteral("--source"),
                   db.Alias(),
                   QStringLiteral("--target"),
                   db.Alias(),
                   QStringLiteral("--key"),
                   QStringLiteral("id"),
                   QStringLiteral("--source-query"),
                   QStringLiteral("SELECT * FROM ") + db.TableName(QStringLiteral("src")),
                   QStringLiteral("--target-query"),
                   QStringLiteral("SELECT * FROM ") + db.TableName(QStringLiteral("dst")),
                   QStringLiteral("--target-table"),
                   db.TableName(QStringLiteral("dst"))};
  if (!output.isEmpty()) args << QStringLiteral("--output") << output;
  return RunCli(args + rules);
}

const QList<TDbBackend> Backends{dbSqliteEngine, dbOdbcPostgres, dbPgNative};

}  // namespace

class TestCliCompareRules : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void initTestCase() { QVERIFY(!TestHome().isEmpty()); }
  void ruleDecidesDifference_data();
  void ruleDecidesDifference();
  void scriptWritesSourceValues_data();
  void scriptWritesSourceValues();
  void badRuleEndsWithStatus2();
};

void TestCliCompareRules::ruleDecidesDifference_data() {
  AddDbBackendColumn();
  QTest::addColumn<QString>("type");  // "float", "text", "timestamp"
  QTest::addColumn<QString>("source");  // SQL literals
  QTest::addColumn<QString>("target");
  QTest::addColumn<QStringList>("rules");  // the command's options
  QTest::addColumn<bool>("different");
  struct TCase {
    const char *name, *type, *source, *target;
    QStringList rules;
    bool different;
  };
  const QString r = QStringLiteral("--rule");
  const TCase cases[] = {
      {"float off by 1e-12, no rule", "float", "1.0", "1.000000000001", {}, true},
      {"float off by 1e-12, abs=1e-9", "float", "1.0", "1.000000000001", {r, "v:abs=1e-9"}, false},
      {"float off by 1e-12, rel=1e-9", "float", "1.0", "1.000000000001", {r, "v:rel=1e-9"}, false},
      {"float off by 1e-3, abs=1e-9", "float", "1.0", "1.001", {r, "v:abs=1e-9"}, true},
      {"large floats within rel=1e-9", "float", "1e300", "1.0000000001e300", {r, "v:rel=1e-9"}, false},
      {"'Abc ' and 'abc', no rule", "text", "'Abc '", "'abc'", {}, true},
      {"'Abc ' and 'abc', nocase", "text", "'Abc '", "'abc'", {r, "v:nocase"}, true},
      {"'Abc ' and 'abc', trim", "text", "'Abc '", "'abc'", {r, "v:trim"}, true},
      {"'Abc ' and 'abc', nocase and trim", "text", "'Abc '", "'abc'", {r, "v:nocase,trim"}, false},
      {"'Abc ' and 'abc', rules given apart", "text", "'Abc '", "'abc'", {r, "v:nocase", r, "v:trim"}, false},
      {"'Abc ' and 'abc', nocase for every column", "text", "'Abc '", "'abc '", {r, "*:nocase"}, false},
      {"NULL and '', no rule", "text", "NULL", "''", {}, true},
      {"NULL and '', null-empty", "text", "NULL", "''", {r, "v:null-empty"}, false},
      {"'' and NULL, null-empty", "text", "''", "NULL", {r, "v:null-empty"}, false},
      {"NULL and ' ', null-empty", "text", "NULL", "' '", {r, "v:null-empty"}, true},
      {"NULL and ' ', null-empty and trim", "text", "NULL", "' '", {r, "v:null-empty,trim"}, false},
      {"NULL and 'x', null-empty", "text", "NULL", "'x'", {r, "v:null-empty"}, true},
      {"'a' and 'b', ignored", "text", "'a'", "'b'", {QStringLiteral("--ignore"), "v"}, false},
      {"microseconds apart, no rule", "timestamp", "'2026-03-01 13:45:00.123456'", "'2026-03-01 13:45:00.123999'", {}, true},
      {"microseconds apart, time=ms",
       "timestamp",
       "'2026-03-01 13:45:00.123456'",
       "'2026-03-01 13:45:00.123999'",
       {r, "v:time=ms"},
       false},
      {"microseconds apart, time=s",
       "timestamp",
       "'2026-03-01 13:45:00.123456'",
       "'2026-03-01 13:45:00.123999'",
       {r, "v:time=s"},
       false},
      {"milliseconds apart, time=ms",
       "timestamp",
       "'2026-03-01 13:45:00.123'",
       "'2026-03-01 13:45:00.124'",
       {r, "v:time=ms"},
       true},
      {"milliseconds apart, time=s",
       "timestamp",
       "'2026-03-01 13:45:00.123'",
       "'2026-03-01 13:45:00.124'",
       {r, "v:time=s"},
       false},
      {"seconds apart, time=s", "timestamp", "'2026-03-01 13:45:00'", "'2026-03-01 13:45:01'", {r, "v:time=s"}, true},
      {"rule of another column", "text", "'A'", "'a'", {r, "w:nocase"}, true},
  };
  for (TDbBackend b : Backends)
    for (const TCase& c : cases)
      QTest::newRow(qPrintable(DbBackendName(b) + QStringLiteral(": ") + QLatin1String(c.name)))
          << b << QString::fromLatin1(c.type) << QString::fromLatin1(c.source) << QString::fromLatin1(c.target) << c.rules
          << c.different;
}

// One row on each side, its value v compared under the rules: status 1 (a statement) exactly when
// the rules leave the values different.
void TestCliCompareRules::ruleDecidesDifference() {
  DB_SCRATCH(db);
  QFETCH(QString, type);
  QFETCH(QString, source);
  QFETCH(QString, target);
  QFETCH(QStringList, rules);
  QFETCH(bool, different);
  const bool pg = db.IsPostgres();
  const QString sqlType = type == "float" ? (pg ? "DOUBLE PRECISION" : "REAL") : type == "timestamp" ? "TIMESTAMP" : "TEXT";
  for (const char* table : {"src", "dst"}) {
    const QString name = db.TableName(QLatin1String(table));
    db.Db().ExecSQL(QStringLiteral("CREATE TABLE %1 (id INTEGER PRIMARY KEY, v %2)").arg(name, sqlType));
    db.Db().ExecSQL(QStringLiteral("INSERT INTO %1 VALUES (1, %2)")
                        .arg(name, QLatin1String(table) == QLatin1String("src") ? source : target));
  }
  const TCliRun r = Diff(db, rules);
  QVERIFY2(r.Status == (different ? 1 : 0), qPrintable(r.Err + r.Out));
  QCOMPARE(r.Out.count(QLatin1String("UPDATE ")), different ? 1 : 0);
}

void TestCliCompareRules::scriptWritesSourceValues_data() {
  AddDbBackendColumn();
  for (TDbBackend b : Backends) QTest::newRow(qPrintable(DbBackendName(b))) << b;
}

// A row that differs in one column under the rules: the UPDATE writes that column with the
// source's exact value, and leaves the columns that the rules excuse (other case, ignored) as
// the target has them; afterwards the rules find nothing to do.
void TestCliCompareRules::scriptWritesSourceValues() {
  DB_SCRATCH(db);
  const QString floatType = db.IsPostgres() ? QStringLiteral("DOUBLE PRECISION") : QStringLiteral("REAL");
  for (const char* table : {"src", "dst"})
    db.Db().ExecSQL(QStringLiteral("CREATE TABLE %1 (id INTEGER PRIMARY KEY, t TEXT, v %2, n TEXT)")
                        .arg(db.TableName(QLatin1String(table)), floatType));
  db.Db().ExecSQL(QStringLiteral("INSERT INTO %1 VALUES (1, 'Abc ', 0.1, 'source note'), (2, 'same', 2.5, NULL)")
                      .arg(db.TableName(QStringLiteral("src"))));
  db.Db().ExecSQL(QStringLiteral("INSERT INTO %1 VALUES (1, 'abc', 0.30000000000000004, 'target note'), (2, 'SAME', 2.5, 'x')")
                      .arg(db.TableName(QStringLiteral("dst"))));
  const QStringList rules{QStringLiteral("--rule"), QStringLiteral("t:nocase,trim"), QStringLiteral("--ignore"),
                          QStringLiteral("n")};
  QTemporaryDir dir;
  const QString script = dir.filePath(QStringLiteral("s.sql"));
  const TCliRun diff = Diff(db, rules, script);
  QVERIFY2(diff.Status == 1, qPrintable(diff.Err));
  const TCliRun run = RunCli({QStringLiteral("execute"), QStringLiteral("--target"), db.Alias(), script});
  QVERIFY2(run.Status == 0, qPrintable(run.Err));
  QCOMPARE(run.Out, QStringLiteral("1 statement run, 1 row changed, committed.\n"));
  const QString text = db.IsPostgres() ? QStringLiteral("CAST(v AS TEXT)") : QStringLiteral("printf('%!.17g', v)");
  // v as the source has it, written exactly; t and n as the target had them.
  const QStringList sourceV =
      QueryRows(db.Db(), QStringLiteral("SELECT %1 FROM %2 ORDER BY id").arg(text, db.TableName(QStringLiteral("src"))));
  QCOMPARE(QueryRows(db.Db(),
                     QStringLiteral("SELECT id, t, %1, n FROM %2 ORDER BY id").arg(text, db.TableName(QStringLiteral("dst")))),
           (QStringList{QStringLiteral("1|abc|%1|target note").arg(sourceV.value(0)),
                        QStringLiteral("2|SAME|%1|x").arg(sourceV.value(1))}));
  QCOMPARE(Diff(db, rules).Status, 0);
  // Without the rules the excused values are differences again.
  QCOMPARE(Diff(db, {}).Status, 1);
}

// A rule that is not one ends the command before anything is read.
void TestCliCompareRules::badRuleEndsWithStatus2() {
  QTemporaryDir dir;
  const QString db = QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("x.db"));
  for (const QString& rule :
       {QStringLiteral("v:fuzzy"), QStringLiteral("v:abs=-1"), QStringLiteral("nocase"), QStringLiteral(":nocase")}) {
    const TCliRun r =
        RunCli({QStringLiteral("diff"), QStringLiteral("--source"), db, QStringLiteral("--target"), db, QStringLiteral("--key"),
                QStringLiteral("id"), QStringLiteral("--table"), QStringLiteral("t"), QStringLiteral("--rule"), rule});
    QCOMPARE(r.Status, 2);
    QVERIFY2(r.Err.startsWith(QStringLiteral("rowvane-cli: --rule: the rule ")), qPrintable(r.Err));
  }
}

QTEST_GUILESS_MAIN(TestCliCompareRules)
#include "tst_CliCompareRules.moc"
