// Loading a table into memory: an SQLite file of N rows and 10 columns, read through the embedded
// engine and through ODBC's SQLite3 driver, cloned, and every row located by its key. Prints rows
// per second for each phase and the peak resident memory; the sqlite3 shell reading the same
// table is timed for comparison.
//   bench_Load [N]     (N defaults to 1000000)

#include "Source/Data/OdbcConnection_RV.h"
#include "Source/Data/SqliteConnection_RV.h"
#include "Bench/BenchCommon.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <sqlite3.h>

namespace {

// Prints the phase name, the elapsed seconds, the rows per second and the peak resident memory
// from PeakRss(). The rate is 0 when the time rounds to zero seconds, which avoids dividing by
// zero. For example, 1000000 rows in 2500000000 ns prints 2.500 s and 400000 rows/s. The flush
// makes each line appear as soon as its phase ends, even when stdout is piped.
void Report(const char* phase, qint64 rows, qint64 ns) {
  const double secs = double(ns) / 1e9;
  std::printf("%-34s %9.3f s %12.0f rows/s   peak RSS %s\n", phase, secs, secs > 0 ? double(rows) / secs : 0.0,
              qPrintable(PeakRss()));
  std::fflush(stdout);
}

// Writes `rows` rows with ids 1..rows into table t. Every value is computed from the row number,
// so each run produces the same file.
void CreateTable(const QString& file, qint64 rows) {
  sqlite3* db = nullptr;
  Check(db, sqlite3_open(QFile::encodeName(file).constData(), &db));
  // The BEGIN at the end of this script opens the transaction that the COMMIT after the loop
  // closes. All inserts therefore run in one transaction, with journalling and syncing switched
  // off.
  Check(db, sqlite3_exec(db,
                         "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;"
                         "CREATE TABLE t (id INTEGER NOT NULL PRIMARY KEY, qty INTEGER, flags INTEGER, big BIGINT,"
                         " price DOUBLE PRECISION, ratio DOUBLE PRECISION, name VARCHAR(40), code VARCHAR(10),"
                         " amount DECIMAL(18,4), changed TIMESTAMP); BEGIN;",
                         nullptr, nullptr, nullptr));
  sqlite3_stmt* insert = nullptr;
  Check(db, sqlite3_prepare_v2(db, "INSERT INTO t VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)", -1, &insert, nullptr));
  // These buffers are rewritten and bound again for every row. SQLITE_STATIC tells SQLite to use
  // the buffer contents as they stand, without copying them. For i = 1234567 the code is
  // "C1234567" and the amount is "34567.4567". Taking the day modulo 28 keeps every month's day
  // valid, and taking the seconds modulo 59 keeps them between 0 and 58.
  char name[64], code[16], amount[32], changed[40];
  for (qint64 i = 1; i <= rows; ++i) {
    sqlite3_bind_int64(insert, 1, i);
    sqlite3_bind_int64(insert, 2, i % 1000);
    sqlite3_bind_int64(insert, 3, i % 7);
    sqlite3_bind_int64(insert, 4, i * 1000003LL);
    sqlite3_bind_double(insert, 5, double(i) / 7.0);
    sqlite3_bind_double(insert, 6, 0.1 * double(i % 97));
    std::snprintf(name, sizeof name, "Customer name number %lld", static_cast<long long>(i));
    std::snprintf(code, sizeof code, "C%07lld", static_cast<long long>(i % 10000000));
    std::snprintf(amount, sizeof amount, "%lld.%04lld", static_cast<long long>(i % 100000), static_cast<long long>(i % 10000));
    std::snprintf(changed, sizeof changed, "2026-%02lld-%02lld %02lld:%02lld:%02lld.%06lld", static_cast<long long>(i % 12 + 1),
                  static_cast<long long>(i % 28 + 1), static_cast<long long>(i % 24), static_cast<long long>(i % 60),
                  static_cast<long long>(i % 59), static_cast<long long>(i % 1000000));
    sqlite3_bind_text(insert, 7, name, -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, 8, code, -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, 9, amount, -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, 10, changed, -1, SQLITE_STATIC);
    Check(db, sqlite3_step(insert));
    // The reset lets the same prepared statement run again for the next row.
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  Check(db, sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr));
  sqlite3_close(db);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  qint64 rows = 1000000;
  // toLongLong gives 0 for text that is not a number, so an argument like "abc" fails the check
  // below, as any negative count does.
  if (argc > 1) rows = QByteArray(argv[1]).toLongLong();
  if (rows <= 0) {
    std::fprintf(stderr, "usage: bench_Load [rows]\n");
    return 2;
  }
  // The random directory and the SQLite file inside it are removed when `dir` goes out of scope at
  // the end of main.
  QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/rowvane-bench-XXXXXX"));
  const QString file = dir.filePath(QStringLiteral("load.sqlite"));
  std::printf("bench_Load: %lld rows, 10 columns, file %s\n", static_cast<long long>(rows), qPrintable(file));
  QElapsedTimer timer;
  try {
    timer.start();
    CreateTable(file, rows);
    Report("create SQLite file", rows, timer.nsecsElapsed());

    // The shell is optional. When it is not found, shellNs stays 0 and the ratio line after the
    // engine load is skipped.
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    qint64 shellNs = 0;
    if (!shell.isEmpty()) {
      QProcess p;
      // Discarding the shell's output means the timing covers reading and formatting, not terminal
      // output. The exit status of the process is not checked.
      p.setStandardOutputFile(QProcess::nullDevice());
      timer.restart();
      p.start(shell, {file, QStringLiteral("SELECT * FROM t")});
      p.waitForFinished(-1);
      shellNs = timer.nsecsElapsed();
      Report("sqlite3 shell SELECT * > /dev/null", rows, shellNs);
    } else {
      std::printf("sqlite3 shell not found\n");
    }

    // `table` is declared outside the block so that it outlives the connection closed at the
    // block's end; the clone phase later uses it.
    std::unique_ptr<TMemData> table;
    qint64 engineNs = 0;
    {
      TSqliteConnection db(file);
      db.Connect();
      timer.restart();
      table = db.OpenQuery(QStringLiteral("SELECT * FROM t"));
      engineNs = timer.nsecsElapsed();
      Report("load through embedded engine", rows, engineNs);
      // A row count mismatch throws an Exception, which the handler at the bottom turns into exit
      // code 1.
      if (table->RecordCount() != rows) throw Exception(QStringLiteral("engine load lost rows"));
    }
    // A ratio above 1 means the engine was slower than the shell; for example, 3 s against 1.5 s
    // prints 2.00x.
    if (shellNs > 0) std::printf("embedded engine / sqlite3 shell: %.2fx\n", double(engineNs) / double(shellNs));
    {
      // The source side of a comparison is opened for reading only.
      TSqliteConnection db(file, TSqliteConnection::omExisting, daReadOnly);
      db.Connect();
      timer.restart();
      std::unique_ptr<TMemData> source = db.OpenQuery(QStringLiteral("SELECT * FROM t"));
      Report("load through engine, read-only", rows, timer.nsecsElapsed());
      if (source->RecordCount() != rows) throw Exception(QStringLiteral("read-only engine load lost rows"));
    }

    {
      // The connection string selects the SQLite3 ODBC driver and points it at the same temporary
      // file.
      TOdbcConnection db(QStringLiteral("DRIVER=SQLite3;Database=%1;").arg(file));
      db.Connect();
      timer.restart();
      std::unique_ptr<TMemData> odbc = db.OpenQuery(QStringLiteral("SELECT * FROM t"));
      Report("load through ODBC (SQLite3 driver)", rows, timer.nsecsElapsed());
      if (odbc->RecordCount() != rows) throw Exception(QStringLiteral("ODBC load lost rows"));
    }
    {
      TOdbcConnection db(QStringLiteral("DRIVER=SQLite3;Database=%1;").arg(file), daReadOnly);
      db.Connect();
      timer.restart();
      std::unique_ptr<TMemData> odbc = db.OpenQuery(QStringLiteral("SELECT * FROM t"));
      Report("load through ODBC, read-only", rows, timer.nsecsElapsed());
      if (odbc->RecordCount() != rows) throw Exception(QStringLiteral("read-only ODBC load lost rows"));
    }

    timer.restart();
    // Passing true copies the rows along with the structure, as the phase name states.
    std::unique_ptr<TMemData> copy = table->Clone(QStringLiteral("Copy"), true);
    Report("clone with rows", rows, timer.nsecsElapsed());

    timer.restart();
    qint64 found = 0;
    // Each id from 1 to rows is looked up once. `found` counts the hits, so with 1000000 rows and
    // 999998 hits the error reads "locate missed 2 rows".
    for (qint64 id = 1; id <= rows; ++id)
      if (copy->Locate(QStringLiteral("id"), QVariant(id))) ++found;
    Report("locate every row by key", rows, timer.nsecsElapsed());
    if (found != rows) throw Exception(QStringLiteral("locate missed %1 rows").arg(rows - found));
  } catch (const Exception& e) {
    std::fprintf(stderr, "bench_Load failed: %s\n", qPrintable(e.Message()));
    return 1;
  }
  return 0;
}
