// Ctrl+C (SIGINT) stops rowvane-cli cleanly: "execute" of a long script rolls its transaction
// back and leaves the target exactly as it was, and "diff" (read whole or streamed) leaves the
// file of --output as it was, with no file of its own left beside it; both end with status 2. The
// progress line (--progress) tells how far the job has come, and the signal is sent once it
// shows some work done. On the embedded SQLite engine and PostgreSQL.
#include "Common/DbBackends.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

#ifndef ROWVANE_CLI
#error "ROWVANE_CLI must name the rowvane-cli program"
#endif

namespace {

struct TStopped {
  int Status = -1;
  QString Err;
  qint64 DoneWhenStopped = -1;  // the last number the progress line showed before the signal
};

// Runs the program until its progress line shows at least `minimum` done, then sends SIGINT and
// waits for its end.
TStopped RunAndStop(const QStringList& args, qint64 minimum) {
  QProcess p;
  p.start(QStringLiteral(ROWVANE_CLI), args);
  TStopped r;
  if (!p.waitForStarted()) return r;
  p.closeWriteChannel();
  static const QRegularExpression number(QStringLiteral(R"(: (\d+)(?: of \d+)?\x1b\[K$)"));
  QString err;
  while (p.state() == QProcess::Running) {
    p.waitForReadyRead(50);
    err += QString::fromUtf8(p.readAllStandardError());
    const qsizetype line = err.lastIndexOf(QLatin1Char('\r'));
    const QRegularExpressionMatch m = number.match(line < 0 ? err : err.mid(line));
    if (m.hasMatch() && m.captured(1).toLongLong() >= minimum) {
      r.DoneWhenStopped = m.captured(1).toLongLong();
      ::kill(pid_t(p.processId()), SIGINT);
      break;
    }
  }
  p.waitForFinished(120000);
  r.Status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.Err = err + QString::fromUtf8(p.readAllStandardError());
  return r;
}

// n rows written by the database itself, in key order.
void FillLong(TDbConnection& db, const QString& table, int n, int changedEvery) {
  db.ExecSQL(QStringLiteral("CREATE TABLE %1 (Id BIGINT NOT NULL, Name VARCHAR(60), Qty INTEGER)").arg(table));
  db.ExecSQL(QStringLiteral("INSERT INTO %1 (Id, Name, Qty) WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r "
                            "WHERE i < %2) SELECT i, 'name ' || CAST(i AS VARCHAR(20)), CASE WHEN i % %3 = 0 THEN 0 ELSE i END "
                            "FROM r")
                 .arg(table)
                 .arg(n)
                 .arg(changedEvery));
}

const QList<TDbBackend> Backends{dbSqliteEngine, dbOdbcPostgres, dbPgNative};

}  // namespace

class TestCliStop : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void executeRolledBack_data();
  void executeRolledBack();
  void diffLeavesOutput_data();
  void diffLeavesOutput();
};

void TestCliStop::executeRolledBack_data() {
  AddDbBackendColumn();
  for (TDbBackend backend : Backends) QTest::newRow(qPrintable(DbBackendName(backend))) << backend;
}

void TestCliStop::executeRolledBack() {
  DB_SCRATCH(scratch);
  TDbConnection& db = scratch.Db();
  db.ExecSQL(QStringLiteral("CREATE TABLE X (Id INTEGER NOT NULL PRIMARY KEY, V VARCHAR(20))"));
  db.ExecSQL(QStringLiteral("INSERT INTO X VALUES (1, 'before'), (2, 'before')"));
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QString script = dir.filePath(QStringLiteral("long.sql"));
  {
    QFile f(script);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("UPDATE X SET V = 'changed' WHERE Id = 1;\nDELETE FROM X WHERE Id = 2;\n");
    for (int i = 3; i < 200000; ++i) f.write(QStringLiteral("INSERT INTO X VALUES (%1, 'new');\n").arg(i).toUtf8());
  }
  const TStopped r = RunAndStop(
      {QStringLiteral("execute"), QStringLiteral("--target"), scratch.ScratchAlias(), QStringLiteral("--progress"), script},
      1000);
  QVERIFY2(r.DoneWhenStopped >= 1000, qPrintable(r.Err));
  QCOMPARE(r.Status, 2);
  QVERIFY2(r.Err.contains(QLatin1String("stopped on request")), qPrintable(r.Err));
  QCOMPARE(QueryRows(db, QStringLiteral("SELECT Id, V FROM X ORDER BY Id")),
           (QStringList{QStringLiteral("1|before"), QStringLiteral("2|before")}));
}

void TestCliStop::diffLeavesOutput_data() {
  AddDbBackendColumn();
  QTest::addColumn<QString>("stream");
  for (TDbBackend backend : Backends)
    for (const char* stream : {"off", "require"})
      QTest::addRow("%s, --stream %s", qPrintable(DbBackendName(backend)), stream) << backend << QString::fromLatin1(stream);
}

void TestCliStop::diffLeavesOutput() {
  QFETCH(QString, stream);
  DB_SCRATCH(scratch);
  FillLong(scratch.Db(), QStringLiteral("S"), 300000, 1000000);
  FillLong(scratch.Db(), QStringLiteral("T"), 300000, 7);
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QString file = dir.filePath(QStringLiteral("kept.sql"));
  {
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("-- the script of yesterday\n");
  }
  const QStringList args{QStringLiteral("diff"),
                         QStringLiteral("--source"),
                         scratch.ScratchAlias(),
                         QStringLiteral("--target"),
                         scratch.ScratchAlias(),
                         QStringLiteral("--key"),
                         QStringLiteral("Id"),
                         QStringLiteral("--source-query"),
                         QStringLiteral("SELECT * FROM S ORDER BY Id"),
                         QStringLiteral("--target-query"),
                         QStringLiteral("SELECT * FROM T ORDER BY Id"),
                         QStringLiteral("--target-table"),
                         QStringLiteral("T"),
                         QStringLiteral("--stream"),
                         stream,
                         QStringLiteral("--progress"),
                         QStringLiteral("--output"),
                         file};
  // Streamed, the signal comes after the first part; read whole, while a side loads.
  const TStopped r = RunAndStop(args, 0);
  QVERIFY2(r.DoneWhenStopped >= 0, qPrintable(r.Err));
  QCOMPARE(r.Status, 2);
  QVERIFY2(r.Err.contains(QLatin1String("stopped on request")), qPrintable(r.Err));
  QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("kept.sql")});
  QFile f(file);
  QVERIFY(f.open(QIODevice::ReadOnly));
  QCOMPARE(f.readAll(), QByteArray("-- the script of yesterday\n"));
}

QTEST_GUILESS_MAIN(TestCliStop)
#include "tst_CliStop.moc"
