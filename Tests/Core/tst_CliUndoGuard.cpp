// rowvane-cli's undo script and guarded statements on real targets (the embedded SQLite engine,
// PostgreSQL): the sync script run and then its undo script leaves the
// target exactly as it was, byte for byte, with NULLs, quotes, binary values and extreme
// numbers; a guarded script meets a row changed after the comparison and rolls back, naming the
// statement and the row; without such a change it does what the plain script does.
#include "Common/CliRun.h"
#include "Common/DbBackends.h"
#include "Common/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#ifndef ROWVANE_CLI
#error "ROWVANE_CLI must name the rowvane-cli program"
#endif

namespace {

TCliRun RunCli(const QStringList& args) { return RunProgram(QStringLiteral(ROWVANE_CLI), args); }

QString Blob(const TDbScratch& db, const char* hex) {
  return db.IsPostgres() ? QStringLiteral("decode('%1', 'hex')").arg(QLatin1String(hex))
                         : QStringLiteral("X'%1'").arg(QLatin1String(hex));
}

// The rows of a table, every value in a form that tells all values apart: on SQLite each value's
// storage class and its bytes (a float with 17 digits), as .dump keeps them; on PostgreSQL each
// row's text as COPY writes its columns.
QStringList Dump(TDbScratch& db, const QString& table) {
  if (db.IsPostgres())
    return QueryRows(db.Db(), QStringLiteral("SELECT CAST(d AS TEXT) FROM %1 d ORDER BY id").arg(db.TableName(table)));
  QStringList parts;
  for (const char* c : {"t", "b", "ts"})
    parts << QStringLiteral("typeof(%1) || ':' || coalesce(hex(%1), '')").arg(QLatin1String(c));
  parts << QStringLiteral("typeof(f) || ':' || coalesce(printf('%!.17g', f), '')")
        << QStringLiteral("typeof(n) || ':' || coalesce(CAST(n AS TEXT), '')");
  return QueryRows(db.Db(), QStringLiteral("SELECT id, %1 FROM %2 ORDER BY id").arg(parts.join(QStringLiteral(", ")), table));
}

// Makes the source table src and the target tables named, with rows that the sync script
// updates (old values with quotes, NULLs, binary zeros and the extremes of the numbers), deletes
// (to be put back whole) and inserts.
void MakeTables(TDbScratch& db, const QStringList& targets) {
  const bool pg = db.IsPostgres();
  const QString columns =
      pg ? QStringLiteral("(id INTEGER PRIMARY KEY, t TEXT, b BYTEA, f DOUBLE PRECISION, n BIGINT, ts TIMESTAMP)")
         : QStringLiteral("(id INTEGER PRIMARY KEY, t TEXT, b BLOB, f REAL, n INTEGER, ts TEXT)");
  const QString minInt = QStringLiteral("-9223372036854775807 - 1");
  const QStringList source{
      QStringLiteral("(1, 'same', %1, 1.5, 1, '2026-01-01 00:00:00')").arg(Blob(db, "01")),
      QStringLiteral("(2, 'new ''quoted''', %1, -1e-300, 9223372036854775807, '2026-03-01 13:45:00.123456')")
          .arg(Blob(db, "00ff27")),
      QStringLiteral("(3, 'was null', %1, 0.1, -1, '2026-01-01 00:00:00')").arg(Blob(db, "00")),
      QStringLiteral("(6, NULL, %1, 123456789.12345679, 42, '2000-02-29 12:00:00')").arg(Blob(db, "fffe")),
  };
  const QStringList target{
      QStringLiteral("(1, 'same', %1, 1.5, 1, '2026-01-01 00:00:00')").arg(Blob(db, "01")),
      QStringLiteral("(2, 'it''s \"old\"', %1, 1.7976931348623157e308, 9223372036854775807, '2026-03-01 13:45:00.123456')")
          .arg(Blob(db, "00ff27")),
      QStringLiteral("(3, NULL, NULL, NULL, NULL, NULL)"),
      QStringLiteral("(4, '', %1, 4.9406564584124654e-324, %2, '1999-12-31 23:59:59.999999')").arg(Blob(db, ""), minInt),
      QStringLiteral("(5, 'back\\slash; semi /* c */ -- x', %1, -0.1, 0, NULL)").arg(Blob(db, "2a2f")),
  };
  db.Db().ExecSQL(QStringLiteral("CREATE TABLE %1 %2").arg(db.TableName(QStringLiteral("src")), columns));
  for (const QString& row : source)
    db.Db().ExecSQL(QStringLiteral("INSERT INTO %1 VALUES %2").arg(db.TableName(QStringLiteral("src")), row));
  for (const QString& name : targets) {
    db.Db().ExecSQL(QStringLiteral("CREATE TABLE %1 %2").arg(db.TableName(name), columns));
    for (const QString& row : target) db.Db().ExecSQL(QStringLiteral("INSERT INTO %1 VALUES %2").arg(db.TableName(name), row));
  }
}

// diff of src against the target table into script (and undo, when given), extra options after.
TCliRun Diff(TDbScratch& db, const QString& table, const QString& script, const QString& undo, const QStringList& extra = {}) {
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
                   QStringLiteral("SELECT * FROM ") + db.TableName(table),
                   QStringLiteral("--target-table"),
                   db.TableName(table),
                   QStringLiteral("--output"),
                   script};
  if (!undo.isEmpty()) args << QStringLiteral("--undo") << undo;
  return RunCli(args + extra);
}

TCliRun Execute(TDbScratch& db, const QString& script) {
  return RunCli({QStringLiteral("execute"), QStringLiteral("--target"), db.Alias(), script});
}

QByteArray ReadAll(const QString& file) {
  QFile f(file);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The SQLite3 ODBC driver is left out: it reads REAL values with 15 digits (and the largest double
// as Infinity), so neither exact values nor the guards' old values come through it.
const QList<TDbBackend> Backends{dbSqliteEngine, dbOdbcPostgres, dbPgNative};

}  // namespace

class TestCliUndoGuard : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // The program's per-user files go to the test's own home.
  void initTestCase() { QVERIFY(!TestHome().isEmpty()); }
  void syncThenUndoRestoresTarget_data();
  void syncThenUndoRestoresTarget();
  void guardStopsAtChangedRow_data();
  void guardStopsAtChangedRow();
  void guardedScriptAppliesLikePlainOne_data();
  void guardedScriptAppliesLikePlainOne();
};

void TestCliUndoGuard::syncThenUndoRestoresTarget_data() {
  AddDbBackendColumn();
  QTest::addColumn<bool>("guard");
  for (TDbBackend b : Backends)
    for (bool guard : {false, true})
      QTest::newRow(qPrintable(DbBackendName(b) + (guard ? QStringLiteral(", guarded") : QString()))) << b << guard;
}

// The sync script makes the target equal the source; its undo script, run after it, gives back
// every row as it was: updated values, deleted rows whole, inserted rows gone.
void TestCliUndoGuard::syncThenUndoRestoresTarget() {
  DB_SCRATCH(db);
  QFETCH(bool, guard);
  MakeTables(db, {QStringLiteral("dst")});
  const QStringList before = Dump(db, QStringLiteral("dst"));
  const QStringList source = Dump(db, QStringLiteral("src"));
  QVERIFY(before != source);
  QTemporaryDir dir;
  const QString script = dir.filePath(QStringLiteral("sync.sql")), undo = dir.filePath(QStringLiteral("undo.sql"));
  const TCliRun diff =
      Diff(db, QStringLiteral("dst"), script, undo, guard ? QStringList{QStringLiteral("--guard")} : QStringList());
  QVERIFY2(diff.Status == 1, qPrintable(diff.Err));
  QCOMPARE(diff.Err, QString());
  const TCliRun sync = Execute(db, script);
  QVERIFY2(sync.Status == 0, qPrintable(sync.Err + QString::fromUtf8(ReadAll(script))));
  QCOMPARE(sync.Out, QStringLiteral("5 statements run, 5 rows changed, committed.\n"));
  QCOMPARE(Dump(db, QStringLiteral("dst")), source);
  const TCliRun back = Execute(db, undo);
  QVERIFY2(back.Status == 0, qPrintable(back.Err + QString::fromUtf8(ReadAll(undo))));
  QCOMPARE(back.Out, QStringLiteral("5 statements run, 5 rows changed, committed.\n"));
  QCOMPARE(Dump(db, QStringLiteral("dst")), before);
  // The undo statements come in the reverse order of the script: the deleted rows first, the
  // updated ones last.
  const QStringList lines = QString::fromUtf8(ReadAll(undo)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  QCOMPARE(lines.size(), 6);
  QVERIFY(lines[0].startsWith(QLatin1String("/* Undo of the statements for Merge Setup Item")));
  QStringList kinds;
  for (QString line : lines.mid(1)) {
    if (line.startsWith(QLatin1String("/* Guard: "))) line = line.mid(line.indexOf(QLatin1String("*/ ")) + 3);
    kinds << line.section(QLatin1Char(' '), 0, 0);
  }
  QCOMPARE(kinds, (QStringList{"INSERT", "INSERT", "DELETE", "UPDATE", "UPDATE"}));
}

void TestCliUndoGuard::guardStopsAtChangedRow_data() {
  AddDbBackendColumn();
  QTest::addColumn<QString>("change");  // run on the target after the comparison
  QTest::addColumn<int>("row");  // the key of the row the run stops at
  struct TCase {
    const char *name, *change;
    int row;
  };
  const TCase cases[] = {
      {"value of a row to update changed", "UPDATE %1 SET t = 'theirs' WHERE id = 2", 2},
      {"NULL of a row to update filled", "UPDATE %1 SET n = 7 WHERE id = 3", 3},
      {"row to update deleted", "DELETE FROM %1 WHERE id = 2", 2},
      {"value of a row to delete set to NULL", "UPDATE %1 SET t = NULL WHERE id = 5", 5},
      {"another column of a row to delete changed", "UPDATE %1 SET n = 1 WHERE id = 4", 4},
  };
  for (TDbBackend b : Backends)
    for (const TCase& c : cases)
      QTest::newRow(qPrintable(DbBackendName(b) + QStringLiteral(": ") + QLatin1String(c.name)))
          << b << QString::fromLatin1(c.change) << c.row;
}

// A row changed between the comparison and the run: the guarded statement meets no row, the run
// stops there and rolls back, and the message names the statement and the row.
void TestCliUndoGuard::guardStopsAtChangedRow() {
  DB_SCRATCH(db);
  QFETCH(QString, change);
  QFETCH(int, row);
  MakeTables(db, {QStringLiteral("dst")});
  QTemporaryDir dir;
  const QString script = dir.filePath(QStringLiteral("sync.sql"));
  const TCliRun diff = Diff(db, QStringLiteral("dst"), script, QString(), {QStringLiteral("--guard")});
  QVERIFY2(diff.Status == 1, qPrintable(diff.Err));
  db.Db().ExecSQL(change.arg(db.TableName(QStringLiteral("dst"))));
  const QStringList changed = Dump(db, QStringLiteral("dst"));
  const TCliRun run = Execute(db, script);
  QCOMPARE(run.Status, 2);
  QVERIFY2(run.Err.startsWith(QStringLiteral("rowvane-cli: statement ")), qPrintable(run.Err));
  QVERIFY2(run.Err.contains(QStringLiteral("the row where id = %1 has changed since the comparison: the guarded statement "
                                           "changed 0 rows instead of 1; rolled back, nothing committed")
                                .arg(row)),
           qPrintable(run.Err));
  QCOMPARE(run.Out, QString());
  QCOMPARE(Dump(db, QStringLiteral("dst")), changed);
}

void TestCliUndoGuard::guardedScriptAppliesLikePlainOne_data() {
  AddDbBackendColumn();
  for (TDbBackend b : Backends) QTest::newRow(qPrintable(DbBackendName(b))) << b;
}

// Nothing changed since the comparison: the guarded script changes what the plain one changes,
// every guarded statement its one row.
void TestCliUndoGuard::guardedScriptAppliesLikePlainOne() {
  DB_SCRATCH(db);
  MakeTables(db, {QStringLiteral("dst"), QStringLiteral("plain")});
  QTemporaryDir dir;
  const QString guarded = dir.filePath(QStringLiteral("guarded.sql")), plain = dir.filePath(QStringLiteral("plain.sql"));
  QCOMPARE(Diff(db, QStringLiteral("dst"), guarded, QString(), {QStringLiteral("--guard")}).Status, 1);
  QCOMPARE(Diff(db, QStringLiteral("plain"), plain, QString()).Status, 1);
  const QString guardedText = QString::fromUtf8(ReadAll(guarded));
  QCOMPARE(guardedText.count(QLatin1String("/* Guard: the row where id = ")), 4);  // two UPDATEs, two DELETEs
  const TCliRun a = Execute(db, guarded);
  const TCliRun b = Execute(db, plain);
  QVERIFY2(a.Status == 0, qPrintable(a.Err + guardedText));
  QVERIFY2(b.Status == 0, qPrintable(b.Err));
  QCOMPARE(a.Out, b.Out);
  QCOMPARE(Dump(db, QStringLiteral("dst")), Dump(db, QStringLiteral("plain")));
  QCOMPARE(Dump(db, QStringLiteral("dst")), Dump(db, QStringLiteral("src")));
}

QTEST_GUILESS_MAIN(TestCliUndoGuard)
#include "tst_CliUndoGuard.moc"
