// rowvane-cli diff read whole (--stream off) and streamed (--stream auto or require) gives the
// same script, summary line and exit status, byte for byte, on a table of awkward pairs and in
// every mode: composite keys, NULLs, texts in code point order and in an order of their own,
// NULL and repeated keys, a shuffled target, and pairs long enough to be cut into several parts
// (of narrow rows and of wide ones, and with the order broken at the very end, after statements
// were written). On the embedded SQLite
// engine, SQLite through ODBC and PostgreSQL. Also: --output is left as it was when the command
// fails, and --stream require names why an item cannot be streamed.
#include "Common/CliRun.h"
#include "Common/DbBackends.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#ifndef ROWVANE_CLI
#error "ROWVANE_CLI must name the rowvane-cli program"
#endif

namespace {

const QStringList Modes{QStringLiteral("sync"),   QStringLiteral("sync-no-delete"),     QStringLiteral("copy"),
                        QStringLiteral("change"), QStringLiteral("delete-target-only"), QStringLiteral("none")};

// Rows of a long pair made by the database itself: n rows from `from` on, every changedEvery-th
// of them changed, leaving out every skipEvery-th (none when 0).
QString LongRows(const QString& table, int from, int n, int changedEvery, int skipEvery) {
  return QStringLiteral(
             "INSERT INTO %1 (Id, Name, Qty, Price, Note) WITH RECURSIVE r(i) AS (SELECT %2 UNION ALL SELECT i + 1 FROM r "
             "WHERE i < %3) SELECT i, 'Name O''Neil ' || CAST(i AS VARCHAR(20)) || CASE WHEN i %% %4 = 0 THEN ' changed, and long enough to make "
             "the script''s UPDATEs fill more than one block of the output on their own; changed' ELSE '' END, "
             "CASE WHEN i %% %4 = 0 THEN i + 1 ELSE i END, "
             "i / 8.0, CASE WHEN i %% 5 = 0 THEN NULL ELSE 'note /* ' || CAST(i %% 97 AS VARCHAR(20)) || ' */;' END FROM r "
             "WHERE %5")
      .arg(table)
      .arg(from)
      .arg(from + n - 1)
      .arg(changedEvery)
      .arg(skipEvery > 0 ? QStringLiteral("i %% %1 <> 0").arg(skipEvery) : QStringLiteral("1 = 1"))
      .replace(QLatin1String("%%"), QLatin1String("%"));
}

const QString Plain = QStringLiteral("(Id BIGINT, Name VARCHAR(200), Qty INTEGER, Price DOUBLE PRECISION, Note VARCHAR(200))");

struct TCase {
  QString Key;
  QString SourceColumns, TargetColumns;
  QStringList SourceRows, TargetRows;  // SQL run in order after the tables are made
  QString SourceQuery = QStringLiteral("SELECT * FROM S"), TargetQuery = QStringLiteral("SELECT * FROM T");
  bool Streams = true;
};

QString Values(const QString& table, const QStringList& rows) {
  QString sql = QStringLiteral("INSERT INTO %1 VALUES ").arg(table);
  return sql + rows.join(QStringLiteral(", "));
}

TCase IntKeys() {
  TCase c;
  c.Key = QStringLiteral("Id");
  c.SourceColumns = c.TargetColumns = Plain;
  c.SourceRows << Values(QStringLiteral("S"),
                         {QStringLiteral("(1, 'same', 1, 0.5, NULL)"), QStringLiteral("(2, 'O''Brien', 2, 1e300, 'x /* y */ z')"),
                          QStringLiteral("(4, 'only in source;', NULL, -0.1, '日本語 ✓')"),
                          QStringLiteral("(7, NULL, 7, 7.25, 'semi;colon')"), QStringLiteral("(9, 'tail', 9, 9, NULL)")});
  c.TargetRows << Values(
      QStringLiteral("T"),
      {QStringLiteral("(1, 'same', 1, 0.5, NULL)"), QStringLiteral("(2, 'Smith', 2, 1e300, NULL)"),
       QStringLiteral("(3, 'only in target', 3, 3, '-- dash')"), QStringLiteral("(7, 'was null', 7, 7.5, 'semi;colon')"),
       QStringLiteral("(8, 'target tail', 8, 8, NULL)")});
  return c;
}

TCase CompositeKeys() {
  TCase c;
  c.Key = QStringLiteral("A;B");
  c.SourceColumns = c.TargetColumns = QStringLiteral("(A INTEGER NOT NULL, B VARCHAR(20) NOT NULL, V VARCHAR(40))");
  c.SourceRows << Values(QStringLiteral("S"), {QStringLiteral("(1, 'a', 'one a')"), QStringLiteral("(1, 'b', 'one b')"),
                                               QStringLiteral("(2, 'A', 'two A')"), QStringLiteral("(2, 'a', 'two a')"),
                                               QStringLiteral("(3, 'z', NULL)")});
  c.TargetRows << Values(QStringLiteral("T"), {QStringLiteral("(1, 'a', 'one a')"), QStringLiteral("(1, 'c', 'one c')"),
                                               QStringLiteral("(2, 'a', 'TWO a')"), QStringLiteral("(3, 'z', 'was null')"),
                                               QStringLiteral("(4, '', 'empty text key')")});
  return c;
}

const QString TextColumns = QStringLiteral("(Code VARCHAR(20) NOT NULL, V VARCHAR(40))");

// Texts in code point order on both sides: capitals before small letters, letters beyond ASCII
// after them, a character beyond the basic plane after the last ones of it (UTF-16 units would
// put it before them).
TCase TextKeysInCodePointOrder() {
  TCase c;
  c.Key = QStringLiteral("Code");
  c.SourceColumns = c.TargetColumns = TextColumns;
  c.SourceRows << Values(QStringLiteral("S"),
                         {QStringLiteral("('Apple', '1')"), QStringLiteral("('Zebra', '2')"), QStringLiteral("('apple', '3')"),
                          QStringLiteral("('zebra', '4')"), QStringLiteral("('Äpfel', '5')"), QStringLiteral("('日本', '6')"),
                          QStringLiteral("('Ａ', '7')"), QStringLiteral("('😀', '8')")});
  c.TargetRows << Values(QStringLiteral("T"), {QStringLiteral("('Apple', '1')"), QStringLiteral("('Zoo', '2')"),
                                               QStringLiteral("('apple', 'three')"), QStringLiteral("('Äpfel', '5')"),
                                               QStringLiteral("('😀', 'eight')")});
  return c;
}

// The target in the order a case-blind collation gives: not the code point order.
TCase TextKeysInAnotherOrder() {
  TCase c = TextKeysInCodePointOrder();
  c.TargetRows = QStringList{Values(QStringLiteral("T"), {QStringLiteral("('apple', 'three')"), QStringLiteral("('Apple', '1')"),
                                                          QStringLiteral("('Äpfel', '5')"), QStringLiteral("('Zoo', '2')")})};
  c.Streams = false;
  return c;
}

TCase NullKey() {
  TCase c = IntKeys();
  c.TargetRows << QStringLiteral("INSERT INTO T VALUES (NULL, 'no key', 0, 0, NULL)");
  c.Streams = false;
  return c;
}

TCase RepeatedKey() {
  TCase c = IntKeys();
  c.SourceRows << QStringLiteral("INSERT INTO S VALUES (9, 'tail again', 9, 9, NULL)");
  c.Streams = false;
  return c;
}

TCase ShuffledTarget() {
  TCase c = IntKeys();
  c.TargetRows =
      QStringList{Values(QStringLiteral("T"),
                         {QStringLiteral("(8, 'target tail', 8, 8, NULL)"), QStringLiteral("(2, 'Smith', 2, 1e300, NULL)"),
                          QStringLiteral("(1, 'same', 1, 0.5, NULL)"), QStringLiteral("(7, 'was null', 7, 7.5, 'semi;colon')")})};
  c.Streams = false;
  return c;
}

// Long enough for several parts; rows only in the source, only in the target and changed rows
// fall on every side of the parts' borders. PostgreSQL does not read a table in the order its
// rows were written: the queries ask for the key's order.
TCase LongPair() {
  TCase c;
  c.Key = QStringLiteral("Id");
  c.SourceQuery = QStringLiteral("SELECT * FROM S ORDER BY Id");
  c.TargetQuery = QStringLiteral("SELECT * FROM T ORDER BY Id");
  c.SourceColumns = c.TargetColumns = Plain;
  c.SourceRows << LongRows(QStringLiteral("S"), 1, 50000, 1000000, 13);
  c.TargetRows << LongRows(QStringLiteral("T"), 5, 50020, 3, 11);
  return c;
}

// Rows of about 3 KB of text beyond Latin-1, n from `from` on, every changedEvery-th changed,
// leaving out every skipEvery-th: a block holds far fewer such rows than narrow ones.
QString WideRows(const QString& table, int from, int n, int changedEvery, int skipEvery) {
  const QString body = QStringLiteral("Ωmega für /* wide */ text; ").repeated(110);
  return QStringLiteral(
             "INSERT INTO %1 (Id, Name, Body) WITH RECURSIVE r(i) AS (SELECT %2 UNION ALL SELECT i + 1 FROM r WHERE i < %3) "
             "SELECT i, 'Name ' || CAST(i AS VARCHAR(20)), '%4' || CAST(i AS VARCHAR(20)) || CASE WHEN i %% %5 = 0 THEN ' changed' "
             "ELSE '' END FROM r WHERE i %% %6 <> 0")
      .arg(table)
      .arg(from)
      .arg(from + n - 1)
      .arg(body)
      .arg(changedEvery)
      .arg(skipEvery)
      .replace(QLatin1String("%%"), QLatin1String("%"));
}

// Wide rows: the blocks, and so the parts, hold a few hundred rows each.
TCase WidePair() {
  TCase c;
  c.Key = QStringLiteral("Id");
  c.SourceQuery = QStringLiteral("SELECT * FROM S ORDER BY Id");
  c.TargetQuery = QStringLiteral("SELECT * FROM T ORDER BY Id");
  c.SourceColumns = c.TargetColumns = QStringLiteral("(Id BIGINT, Name VARCHAR(40), Body TEXT)");
  c.SourceRows << WideRows(QStringLiteral("S"), 1, 2000, 7, 17);
  c.TargetRows << WideRows(QStringLiteral("T"), 4, 2000, 5, 13);
  return c;
}

// The same with one row out of key order at the target's very end: the stream has written
// statements by then and must start the item again, whole.
TCase LongPairDisorderedAtTheEnd() {
  TCase c = LongPair();
  c.TargetRows << QStringLiteral("INSERT INTO T VALUES (2, 'late', 2, 2, NULL)");
  c.TargetQuery = QStringLiteral("SELECT * FROM T ORDER BY CASE WHEN Name = 'late' THEN 1 ELSE 0 END, Id");
  c.Streams = false;
  return c;
}

void MakeTables(TDbScratch& scratch, const TCase& c) {
  TDbConnection& db = scratch.Db();
  db.ExecSQL(QStringLiteral("CREATE TABLE S ") + c.SourceColumns);
  db.ExecSQL(QStringLiteral("CREATE TABLE T ") + c.TargetColumns);
  for (const QString& sql : c.SourceRows + c.TargetRows) db.ExecSQL(sql);
}

QByteArray FileBytes(const QString& name) {
  QFile f(name);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

const QList<TDbBackend> Backends{dbSqliteEngine, dbOdbcSqlite, dbOdbcPostgres, dbPgNative};

}  // namespace

Q_DECLARE_METATYPE(TCase)

class TestCliStream : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void sameScriptBothWays_data();
  void sameScriptBothWays();
  void outputKeptOnFailure_data();
  void outputKeptOnFailure();
};

void TestCliStream::sameScriptBothWays_data() {
  QTest::addColumn<TDbBackend>("backend");
  QTest::addColumn<TCase>("pair");
  const QList<std::pair<const char*, TCase>> cases{{"integer keys", IntKeys()},
                                                   {"composite keys", CompositeKeys()},
                                                   {"texts in code point order", TextKeysInCodePointOrder()},
                                                   {"texts in another order", TextKeysInAnotherOrder()},
                                                   {"NULL key", NullKey()},
                                                   {"repeated key", RepeatedKey()},
                                                   {"shuffled target", ShuffledTarget()},
                                                   {"several parts", LongPair()},
                                                   {"several parts of wide rows", WidePair()},
                                                   {"disorder at the end", LongPairDisorderedAtTheEnd()}};
  for (TDbBackend backend : Backends)
    for (const auto& [name, c] : cases) QTest::addRow("%s, %s", qPrintable(DbBackendName(backend)), name) << backend << c;
}

void TestCliStream::sameScriptBothWays() {
  QFETCH(TCase, pair);
  DB_SCRATCH(scratch);
  MakeTables(scratch, pair);
  const QString alias = scratch.ScratchAlias();
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  for (const QString& mode : Modes) {
    const QStringList args{QStringLiteral("diff"),
                           QStringLiteral("--source"),
                           alias,
                           QStringLiteral("--target"),
                           alias,
                           QStringLiteral("--key"),
                           pair.Key,
                           QStringLiteral("--source-query"),
                           pair.SourceQuery,
                           QStringLiteral("--target-query"),
                           pair.TargetQuery,
                           QStringLiteral("--target-table"),
                           QStringLiteral("T"),
                           QStringLiteral("--mode"),
                           mode,
                           QStringLiteral("--summary")};
    const TCliRun whole =
        RunProgram(QStringLiteral(ROWVANE_CLI), args + QStringList{QStringLiteral("--stream"), QStringLiteral("off")});
    QVERIFY2(whole.Status >= 0, qPrintable(whole.Err));
    // Streamed to standard output (its lines spooled) and to a file (written as they come).
    const TCliRun toStdout =
        RunProgram(QStringLiteral(ROWVANE_CLI), args + QStringList{QStringLiteral("--stream"), QStringLiteral("auto")});
    QCOMPARE(toStdout.Status, whole.Status);
    QCOMPARE(toStdout.Err, whole.Err);
    QCOMPARE(toStdout.Out, whole.Out);
    const QString file = dir.filePath(mode + QStringLiteral(".sql"));
    const TCliRun toFile =
        RunProgram(QStringLiteral(ROWVANE_CLI),
                   args + QStringList{QStringLiteral("--stream"), QStringLiteral("auto"), QStringLiteral("--output"), file});
    QCOMPARE(toFile.Status, whole.Status);
    QCOMPARE(toFile.Err, whole.Err);
    if (whole.Status < 2) QCOMPARE(QString::fromUtf8(FileBytes(file)), whole.Out);
    // Whether the stream carried the item or gave it back to the whole read.
    const TCliRun required =
        RunProgram(QStringLiteral(ROWVANE_CLI), args + QStringList{QStringLiteral("--stream"), QStringLiteral("require")});
    if (pair.Streams) {
      QVERIFY2(required.Status == whole.Status, qPrintable(required.Err));
      QCOMPARE(required.Out, whole.Out);
    } else {
      QCOMPARE(required.Status, 2);
      QVERIFY2(required.Err.contains(QLatin1String("cannot be streamed")), qPrintable(required.Err));
    }
  }
}

void TestCliStream::outputKeptOnFailure_data() {
  AddDbBackendColumn();
  for (TDbBackend backend : Backends) QTest::newRow(qPrintable(DbBackendName(backend))) << backend;
}

void TestCliStream::outputKeptOnFailure() {
  DB_SCRATCH(scratch);
  // A NULL key at the end of a long target: the stream has written statements into the file's
  // replacement when it finds it, and the whole read then stops at it.
  TCase c = LongPair();
  c.TargetRows << QStringLiteral("INSERT INTO T VALUES (NULL, 'no key', 0, 0, NULL)");
  c.TargetQuery = QStringLiteral("SELECT * FROM T ORDER BY CASE WHEN Id IS NULL THEN 1 ELSE 0 END, Id");
  MakeTables(scratch, c);
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QString file = dir.filePath(QStringLiteral("kept.sql"));
  {
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("-- the script of yesterday\n");
  }
  for (const QString& stream : {QStringLiteral("auto"), QStringLiteral("require")}) {
    const TCliRun r =
        RunProgram(QStringLiteral(ROWVANE_CLI),
                   {QStringLiteral("diff"), QStringLiteral("--source"), scratch.ScratchAlias(), QStringLiteral("--target"),
                    scratch.ScratchAlias(), QStringLiteral("--key"), QStringLiteral("Id"), QStringLiteral("--source-query"),
                    c.SourceQuery, QStringLiteral("--target-query"), c.TargetQuery, QStringLiteral("--target-table"),
                    QStringLiteral("T"), QStringLiteral("--stream"), stream, QStringLiteral("--output"), file});
    QCOMPARE(r.Status, 2);
    QVERIFY2(r.Err.contains(stream == QLatin1String("auto") ? QLatin1String("null key") : QLatin1String("cannot be streamed")),
             qPrintable(r.Err));
    QCOMPARE(FileBytes(file), QByteArray("-- the script of yesterday\n"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("kept.sql")});
  }
}

QTEST_GUILESS_MAIN(TestCliStream)
#include "tst_CliStream.moc"
