// The whole job of "rowvane-cli diff --mode sync" on two SQLite files of N rows, phase by phase
// (load the source, load the target with the comparison, sync marking, statement generation to
// a file) with the total and the peak memory; then, on the same pair and in the same run,
// rowvane-cli itself (when its path is given) and "sqldiff --primarykey --table T dst.db src.db"
// (the first file is the one its script changes).
//   bench_Job [N] [--shuffle] [--cli PATH] [--split] [--keep FILE] [--pair DIR]
// --split runs the three commands of the sync marking one by one, each with its own time.
// --keep copies the generated script to FILE (to compare the scripts of two builds byte for byte).
// --pair only makes the pair, as DIR/src.db and DIR/dst.db, and ends (scripts/bench-vs-sqldiff.sh).
// Target: 10% of the rows changed in two columns, 5% of the source rows missing, 5% more rows
// of its own. --shuffle writes the target's rows in random order. Texts hold quotes, comment
// markers and (a name in ten, half the notes) characters beyond Latin-1.

#include "Bench/BenchCommon.h"
#include "Bench/BenchJob.h"
#include "Source/System/ExtraObjects/Actions_RV.h"
#include "Source/System/ExtraObjects/DMScript_Prj.h"
#include "Source/System/ExtraObjects/DM_Prj.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <numeric>
#include <sqlite3.h>
#include <unistd.h>

namespace {

void Report(const char* phase, double seconds, bool rss = true) {
  std::printf("%-44s %9.3f s%s%s\n", phase, seconds, rss ? "   peak RSS " : "", rss ? qPrintable(PeakRss()) : "");
  std::fflush(stdout);
}

// The key is not a rowid alias, so rows come back in the order they were written.
const char* Columns =
    "Id BIGINT NOT NULL PRIMARY KEY, Qty INTEGER, Price DOUBLE PRECISION, Name VARCHAR(40), "
    "Code VARCHAR(10), Amount DECIMAL(18,2), Changed TIMESTAMP, Born DATE, Active BOOLEAN, Note TEXT";

void CreateTable(const QString& file, const std::vector<qint64>& ids, const std::vector<char>& changed) {
  QFile::remove(file);
  sqlite3* db = nullptr;
  Check(db, sqlite3_open(QFile::encodeName(file).constData(), &db));
  Check(db,
        sqlite3_exec(db,
                     (QByteArray("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; CREATE TABLE T (") + Columns + "); BEGIN;")
                         .constData(),
                     nullptr, nullptr, nullptr));
  sqlite3_stmt* insert = nullptr;
  Check(db, sqlite3_prepare_v2(db, "INSERT INTO T VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", -1, &insert, nullptr));
  char text[96];
  for (size_t i = 0; i < ids.size(); ++i) {
    const long long id = ids[i];
    const bool c = changed[i];
    sqlite3_bind_int64(insert, 1, id);
    sqlite3_bind_int64(insert, 2, (id * 7) % 1000 + (c ? 1 : 0));
    sqlite3_bind_double(insert, 3, double(id % 10000) / 3.0);
    // One name in ten, and every other note, beyond Latin-1, as real customer data has them.
    if (id % 10 == 0) std::snprintf(text, sizeof text, "Kunde \xe2\x80\x9e\xc5\x81\xc3\xb3" "d\xc5\xba\xe2\x80\x9c; %lld%s", id, c ? " (changed)" : "");
    else std::snprintf(text, sizeof text, "Customer O'Name; %lld%s", id, c ? " (changed)" : "");
    sqlite3_bind_text(insert, 4, text, -1, SQLITE_TRANSIENT);
    std::snprintf(text, sizeof text, "C%05lld", id % 100000);
    sqlite3_bind_text(insert, 5, text, -1, SQLITE_TRANSIENT);
    std::snprintf(text, sizeof text, "%lld.%02lld", id % 100000, id % 100);
    sqlite3_bind_text(insert, 6, text, -1, SQLITE_TRANSIENT);
    std::snprintf(text, sizeof text, "2026-%02lld-%02lld 12:%02lld:00", id % 12 + 1, id % 28 + 1, id % 60);
    sqlite3_bind_text(insert, 7, text, -1, SQLITE_TRANSIENT);
    std::snprintf(text, sizeof text, "19%02lld-01-%02lld", id % 100, id % 28 + 1);
    sqlite3_bind_text(insert, 8, text, -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(insert, 9, int(id % 2));
    if (id % 3 == 0) {
      sqlite3_bind_null(insert, 10);
    } else {
      if (id % 2 == 0) std::snprintf(text, sizeof text, "Note /* f\xc3\xbcr */ row %lld \xe2\x80\x94 \xce\xa9 \xe2\x9c\x93", id);
      else std::snprintf(text, sizeof text, "Note /* for */ row %lld", id);
      sqlite3_bind_text(insert, 10, text, -1, SQLITE_TRANSIENT);
    }
    Check(db, sqlite3_step(insert));
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  Check(db, sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr));
  sqlite3_close(db);
}

// Runs a program with its standard output to a file; the wall time, or -1 on failure.
double TimeProgram(const QString& program, const QStringList& args, const QString& outFile, int* exitCode = nullptr) {
  QProcess p;
  p.setStandardOutputFile(outFile);
  QElapsedTimer t;
  t.start();
  p.start(program, args);
  if (!p.waitForStarted() || !p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit) return -1;
  if (exitCode) *exitCode = p.exitCode();
  return double(t.nsecsElapsed()) / 1e9;
}

int CountLines(const QString& file, const char* prefix) {
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) return -1;
  int n = 0;
  while (!f.atEnd())
    if (f.readLine().startsWith(prefix)) ++n;
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  qint64 n = 100000;
  bool shuffle = false;
  bool split = false;
  QString cli;
  QString keep;
  QString pairDir;
  const QStringList args = app.arguments();
  for (int i = 1; i < args.size(); ++i) {
    if (args[i] == QLatin1String("--shuffle")) shuffle = true;
    else if (args[i] == QLatin1String("--cli") && i + 1 < args.size()) cli = args[++i];
    else if (args[i] == QLatin1String("--split")) split = true;
    else if (args[i] == QLatin1String("--keep") && i + 1 < args.size()) keep = args[++i];
    else if (args[i] == QLatin1String("--pair") && i + 1 < args.size()) pairDir = args[++i];
    else n = args[i].toLongLong();
  }
  QTemporaryDir dir;
  qputenv("APPDATA", dir.filePath(QStringLiteral("appdata")).toLocal8Bit());
  qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toLocal8Bit());
  qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toLocal8Bit());
  const QString pairFolder = pairDir.isEmpty() ? dir.path() : pairDir;
  const QString sourceFile = QDir(pairFolder).filePath(QStringLiteral("src.db"));
  const QString targetFile = QDir(pairFolder).filePath(QStringLiteral("dst.db"));

  std::vector<qint64> sourceIds(static_cast<size_t>(n));
  std::iota(sourceIds.begin(), sourceIds.end(), 1);
  std::vector<qint64> targetIds;
  std::vector<char> targetChanged;
  for (qint64 id = 1; id <= n; ++id) {
    if (id % 100 < 5) continue;
    targetIds.push_back(id);
    targetChanged.push_back(char((id * 37) % 100 < 10));
  }
  for (qint64 i = 1; i <= n / 20; ++i) {
    targetIds.push_back(n + i);
    targetChanged.push_back(0);
  }
  if (shuffle) {
    std::vector<size_t> order(targetIds.size());
    std::iota(order.begin(), order.end(), 0);
    QRandomGenerator random(20261214);  // a fixed seed: two builds see the same order
    std::shuffle(order.begin(), order.end(), random);
    std::vector<qint64> ids(order.size());
    std::vector<char> changed(order.size());
    for (size_t i = 0; i < order.size(); ++i) {
      ids[i] = targetIds[order[i]];
      changed[i] = targetChanged[order[i]];
    }
    targetIds.swap(ids);
    targetChanged.swap(changed);
  }
  CreateTable(sourceFile, sourceIds, std::vector<char>(sourceIds.size(), 0));
  CreateTable(targetFile, targetIds, targetChanged);
  // The files' pages go to the disk now, not while the phases are timed.
  ::sync();
  std::printf("rows: source %lld, target %zu (%s)\n", static_cast<long long>(n), targetIds.size(),
              shuffle ? "shuffled" : "in order");
  if (!pairDir.isEmpty()) return 0;

  // ---- The job in this process, as rowvane-cli diff --mode sync runs it.
  double total = 0;
  QElapsedTimer t;
  const QString script = dir.filePath(QStringLiteral("sync.sql"));
  {
    TBenchJob job(sourceFile, targetFile);
    TDM& dm = job.DM;
    TActionsDM& actions = job.Actions;
    t.start();
    dm.PrefetchTargetQuery();  // as rowvane-cli's job does
    dm.OpenSource(false);
    total += double(t.nsecsElapsed()) / 1e9;
    Report("load source", double(t.nsecsElapsed()) / 1e9);
    t.restart();
    dm.OpenTarget(false);
    total += double(t.nsecsElapsed()) / 1e9;
    Report("load target and compare", double(t.nsecsElapsed()) / 1e9);
    t.restart();
    if (split) {
      for (const char* name :
           {"ChangeRecsWithDifferencesToEqualSourceAction", "CopySourceOnlyRecordsToDestAction", "DeleteDestOnlyRecordsAction"}) {
        QElapsedTimer one;
        one.start();
        actions.Execute(QString::fromLatin1(name));
        Report(name, double(one.nsecsElapsed()) / 1e9);
      }
    } else {
      actions.Execute(QStringLiteral("ChangeDataToEqualSourceAction"));
    }
    total += double(t.nsecsElapsed()) / 1e9;
    Report("sync marking", double(t.nsecsElapsed()) / 1e9);
    t.restart();
    QFile out(script);
    if (!out.open(QIODevice::WriteOnly)) return 1;
    QByteArray buffer;
    const TStatementOutput o =
        GenerateCurrentItemStatements(dm, actions, QStringLiteral("Target Table Name"), [&](QString&& line) {
          buffer += line.toUtf8();
          buffer += '\n';
          if (buffer.size() > (1 << 20)) {
            out.write(buffer);
            buffer.clear();
          }
        });
    out.write(buffer);
    out.close();
    total += double(t.nsecsElapsed()) / 1e9;
    Report("statement generation to a file", double(t.nsecsElapsed()) / 1e9);
    Report("total (in process)", total);
    std::printf("statements: %d updates, %d inserts, %d deletes; %d unexpected dialogs\n", o.Updates, o.Inserts, o.Deletes,
                job.Dialogs.UnexpectedCount());
  }
  if (!keep.isEmpty()) {
    QFile::remove(keep);
    if (!QFile::copy(script, keep)) std::printf("could not keep the script as %s\n", qPrintable(keep));
  }

  // ---- rowvane-cli and sqldiff on the same pair.
  if (!cli.isEmpty()) {
    int status = -1;
    const QString cliOut = dir.filePath(QStringLiteral("cli.sql"));
    const double s = TimeProgram(
        cli,
        {QStringLiteral("diff"), QStringLiteral("--source"), QStringLiteral("sqlite:") + sourceFile, QStringLiteral("--target"),
         QStringLiteral("sqlite:") + targetFile, QStringLiteral("--key"), QStringLiteral("Id"), QStringLiteral("--table"),
         QStringLiteral("T"), QStringLiteral("--mode"), QStringLiteral("sync")},
        cliOut, &status);
    Report("rowvane-cli diff --mode sync (process)", s, false);
    std::printf("  exit %d, %d statements\n", status,
                CountLines(cliOut, "UPDATE") + CountLines(cliOut, "INSERT") + CountLines(cliOut, "DELETE"));
  }
  const QString sqldiff = QStandardPaths::findExecutable(QStringLiteral("sqldiff"));
  if (sqldiff.isEmpty()) {
    std::printf("sqldiff not found (Debian package sqlite3-tools)\n");
  } else {
    const QString diffOut = dir.filePath(QStringLiteral("sqldiff.sql"));
    const double s = TimeProgram(
        sqldiff, {QStringLiteral("--primarykey"), QStringLiteral("--table"), QStringLiteral("T"), targetFile, sourceFile},
        diffOut);
    Report("sqldiff --primarykey --table T dst.db src.db", s, false);
    std::printf("  %d statements\n",
                CountLines(diffOut, "UPDATE") + CountLines(diffOut, "INSERT") + CountLines(diffOut, "DELETE"));
  }
  return 0;
}
