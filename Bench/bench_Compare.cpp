// Comparing two SQLite databases of N rows through a merge setup item with "sqlite:" aliases:
// prints the time of loading the source, loading the target (which compares), comparing again,
// recomputing after one edited cell, and the first full-table marking command, with the peak
// resident memory; and, as the floor, one sqlite3 shell process that reads every column of both
// tables without printing rows.
//   bench_Compare [N] [--shuffle] [--updated PCT] [--source-only PCT] [--target-only PCT]
//                 [--dir DIR] [--load-only] [--together]
// --dir keeps the database files in DIR and reuses them when they are there (same N and options);
// --load-only stops after loading both sides (for profiling the load).
// --together connects both sides first and runs the target's query ahead while the source loads,
// as "Open Source & Target" does with both sides connected.

#include "Bench/BenchCommon.h"
#include "Library/quenbyScriptedDialogs.h"
#include "Source/Entities/MergeItemBase_RV.h"
#include "Source/Entities/PrjData_RV.h"
#include "Source/System/ExtraObjects/Actions_RV.h"
#include "Source/System/ExtraObjects/DM_Prj.h"
#include "Source/System/ExtraObjects/MainView_RV.h"
#include "Source/System/ExtraObjects/StatView_RV.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <numeric>
#include <sqlite3.h>
#include <unistd.h>

namespace {

// Wall time of a phase, with the processor time this process spent since the previous report
// (both threads; the floor's sqlite3 process is not counted).
void Report(const char* phase, double seconds) {
  static double lastCpu = 0;
  const double cpu = ProcessCpuSeconds();
  std::printf("%-40s %9.3f s   cpu %6.3f s   peak RSS %s\n", phase, seconds, cpu - lastCpu, qPrintable(PeakRss()));
  lastCpu = cpu;
  std::fflush(stdout);
}

const char* Columns =
    "Id INTEGER NOT NULL, Qty INTEGER, Price DOUBLE PRECISION, Name VARCHAR(40), Code VARCHAR(10), "
    "Amount DECIMAL(18,2), Changed TIMESTAMP, Born DATE, Active BOOLEAN, Note TEXT";
const char* MaxColumns =
    "max(Id), max(Qty), max(Price), max(Name), max(Code), max(Amount), max(Changed), max(Born), "
    "max(Active), max(Note)";

// Writes the ids in the given order; rows marked changed get other values in two columns.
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
    const qint64 id = ids[i];
    const bool c = changed[i];
    sqlite3_bind_int64(insert, 1, id);
    sqlite3_bind_int64(insert, 2, (id * 7) % 1000 + (c ? 1 : 0));
    sqlite3_bind_double(insert, 3, double(id % 10000) / 4.0);
    std::snprintf(text, sizeof text, "Customer name %lld%s", static_cast<long long>(id), c ? " (changed)" : "");
    sqlite3_bind_text(insert, 4, text, -1, SQLITE_TRANSIENT);
    std::snprintf(text, sizeof text, "C%05lld", static_cast<long long>(id % 100000));
    sqlite3_bind_text(insert, 5, text, -1, SQLITE_TRANSIENT);
    std::snprintf(text, sizeof text, "%lld.%02lld", static_cast<long long>(id % 100000), static_cast<long long>(id % 100));
    sqlite3_bind_text(insert, 6, text, -1, SQLITE_TRANSIENT);
    std::snprintf(text, sizeof text, "2026-%02lld-%02lld 12:%02lld:00", static_cast<long long>(id % 12 + 1),
                  static_cast<long long>(id % 28 + 1), static_cast<long long>(id % 60));
    sqlite3_bind_text(insert, 7, text, -1, SQLITE_TRANSIENT);
    std::snprintf(text, sizeof text, "19%02lld-01-%02lld", static_cast<long long>(id % 100), static_cast<long long>(id % 28 + 1));
    sqlite3_bind_text(insert, 8, text, -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(insert, 9, int(id % 2));
    if (id % 3 == 0) sqlite3_bind_null(insert, 10);
    else {
      std::snprintf(text, sizeof text, "Note for row %lld", static_cast<long long>(id));
      sqlite3_bind_text(insert, 10, text, -1, SQLITE_TRANSIENT);
    }
    Check(db, sqlite3_step(insert));
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  Check(db, sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr));
  sqlite3_close(db);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  qint64 n = 100000;
  bool shuffle = false;
  int updatedPct = 10, sourceOnlyPct = 5, targetOnlyPct = 5;
  QString keepDir;
  bool loadOnly = false;
  bool together = false;
  const QStringList args = app.arguments();
  for (int i = 1; i < args.size(); ++i) {
    if (args[i] == QLatin1String("--shuffle")) shuffle = true;
    else if (args[i] == QLatin1String("--updated") && i + 1 < args.size()) updatedPct = args[++i].toInt();
    else if (args[i] == QLatin1String("--source-only") && i + 1 < args.size()) sourceOnlyPct = args[++i].toInt();
    else if (args[i] == QLatin1String("--target-only") && i + 1 < args.size()) targetOnlyPct = args[++i].toInt();
    else if (args[i] == QLatin1String("--dir") && i + 1 < args.size()) keepDir = args[++i];
    else if (args[i] == QLatin1String("--load-only")) loadOnly = true;
    else if (args[i] == QLatin1String("--together")) together = true;
    else n = args[i].toLongLong();
  }
  QTemporaryDir dir;
  qputenv("APPDATA", dir.filePath(QStringLiteral("appdata")).toLocal8Bit());
  const QString stem =
      QStringLiteral("%1-%2-%3-%4-%5").arg(n).arg(shuffle ? "s" : "o").arg(updatedPct).arg(sourceOnlyPct).arg(targetOnlyPct);
  const QString sourceFile =
      keepDir.isEmpty() ? dir.filePath(QStringLiteral("source.db")) : keepDir + QStringLiteral("/source-%1.db").arg(stem);
  const QString targetFile =
      keepDir.isEmpty() ? dir.filePath(QStringLiteral("target.db")) : keepDir + QStringLiteral("/target-%1.db").arg(stem);

  // Source: ids 1..N. Target: the source ids but every source-only one, changed rows among them,
  // and target-only ids after N.
  std::vector<qint64> sourceIds(static_cast<size_t>(n));
  std::iota(sourceIds.begin(), sourceIds.end(), 1);
  std::vector<qint64> targetIds;
  std::vector<char> targetChanged;
  targetIds.reserve(size_t(n));
  for (qint64 id = 1; id <= n; ++id) {
    if (id % 100 < sourceOnlyPct) continue;
    targetIds.push_back(id);
    targetChanged.push_back(char((id * 37) % 100 < updatedPct));
  }
  const qint64 targetOnly = n * targetOnlyPct / 100;
  for (qint64 i = 1; i <= targetOnly; ++i) {
    targetIds.push_back(n + i);
    targetChanged.push_back(0);
  }
  if (shuffle) {
    std::vector<size_t> order(targetIds.size());
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), *QRandomGenerator::global());
    std::vector<qint64> ids(order.size());
    std::vector<char> changed(order.size());
    for (size_t i = 0; i < order.size(); ++i) {
      ids[i] = targetIds[order[i]];
      changed[i] = targetChanged[order[i]];
    }
    targetIds.swap(ids);
    targetChanged.swap(changed);
  }
  QElapsedTimer timer;
  timer.start();
  if (keepDir.isEmpty() || !QFile::exists(sourceFile) || !QFile::exists(targetFile)) {
    CreateTable(sourceFile, sourceIds, std::vector<char>(sourceIds.size(), 0));
    CreateTable(targetFile, targetIds, targetChanged);
    // The files' pages go to the disk now, not while the phases are timed.
    ::sync();
  }
  const qint64 bytes = QFileInfo(sourceFile).size() + QFileInfo(targetFile).size();
  std::printf("rows: source %lld, target %lld (%s); %d%% updated, %d%% source only, %d%% target only\n",
              static_cast<long long>(sourceIds.size()), static_cast<long long>(targetIds.size()),
              shuffle ? "shuffled" : "in order", updatedPct, sourceOnlyPct, targetOnlyPct);
  std::printf("database files: %.1f MB together (made in %.2f s)\n", double(bytes) / 1e6, double(timer.nsecsElapsed()) / 1e9);

  // The floor: one sqlite3 process reading every column of both tables.
  double floor = -1;
  {
    QProcess shell;
    timer.restart();
    shell.start(QStringLiteral("sqlite3"),
                {sourceFile, QStringLiteral("ATTACH '%1' AS d; SELECT %2 FROM main.T; SELECT %2 FROM d.T;")
                                 .arg(targetFile, QString::fromLatin1(MaxColumns))});
    if (shell.waitForFinished(600000) && shell.exitCode() == 0) floor = double(timer.nsecsElapsed()) / 1e9;
    Report("floor: sqlite3 reads both tables", floor);
  }

  TqbScopedScriptedDialogs dialogs;
  dialogs.SetNonInteractive(true);
  THeadlessMainView view;
  TStatView stat(&view);
  TPrjData project;
  double load = 0;
  {
    TDM dm(&view, &stat);
    TActionsDM actions(dm);
    view.ItemTable = &dm.TablesMemData;
    auto item = TMergeItemBase::CreateItem(6, &project.Values(), &project);
    item->SetName(QStringLiteral("T"));
    item->SetSourceQuerySQL(QStringLiteral("SELECT * FROM T"));
    item->SetDestQuerySQL(QStringLiteral("SELECT * FROM T"));
    item->SetPrimaryKeySpec(QStringLiteral("Id"));
    project.Add(std::move(item));
    project.SetSourceDBAlias(QStringLiteral("sqlite:") + sourceFile);
    project.SetDestDBAlias(QStringLiteral("sqlite:") + targetFile);
    dm.LoadProjectIntoTables(&project);

    timer.restart();
    if (together) {
      // As "Open Source & Target" does with both sides connected: the target's query runs
      // ahead on a second thread while the source loads.
      dm.ConnectSource(true, false, false);
      dm.ConnectTarget(true, false, false);
      dm.PrefetchTargetQuery();
    }
    dm.OpenSource(false);
    const double s = double(timer.nsecsElapsed()) / 1e9;
    Report("load source", s);
    timer.restart();
    dm.OpenTarget(false);
    const double t = double(timer.nsecsElapsed()) / 1e9;
    Report("load target (compares both)", t);
    load = s + t;
    if (loadOnly) return 0;
    const auto counts = dm.Counts();
    std::printf("  counts: differences %d, target only %d; labels: %s\n", counts[3], counts[4],
                qPrintable(stat.Texts().join(QStringLiteral(", "))));
    timer.restart();
    dm.CompareBoth();
    dm.CountMarks();
    Report("compare both again and count", double(timer.nsecsElapsed()) / 1e9);
    // The comparison as loading runs it (statuses computed first, on two threads when the key
    // search allows), with the index already built.
    timer.restart();
    dm.CompareSourceThenTargetInPlace();
    Report("compare both in place", double(timer.nsecsElapsed()) / 1e9);
    std::printf("peak RSS with both sides loaded: %s (database files %.1f MB)\n", qPrintable(PeakRss()), double(bytes) / 1e6);

    // Edits in the middle of the target, each posted and recomputed by the after-post handler.
    // The first write into a column also unshares it from the loaded snapshot (a copy of that
    // column); later writes into it do not.
    TMemData& target = dm.TargetTable();
    auto edit = [&](const char* what, int row, bool text) {
      target.SetRecNo(row);
      timer.restart();
      target.Edit();
      if (text) {
        target.FieldByName(QStringLiteral("Name")).SetValue(QStringLiteral("edited %1").arg(row));
        dm.TargetCellEdited(target.FieldByName(QStringLiteral("Name")));
      } else {
        target.FieldByName(QStringLiteral("Del")).SetValue(true);
      }
      const double marked = double(timer.nsecsElapsed()) / 1e6;
      timer.restart();
      target.Post();
      const double posted = double(timer.nsecsElapsed()) / 1e6;
      std::printf("%-40s %9.3f ms post and recompute, %.3f ms edit and marking by hand\n", what, posted, marked);
    };
    const int middle = target.RecordCount() / 2;
    edit("first tick of Del", middle, false);
    edit("second tick of Del", middle + 1, false);
    edit("first edited text cell", middle + 2, true);
    edit("second edited text cell", middle + 3, true);
    timer.restart();
    actions.Execute(QStringLiteral("ChangeDataToEqualSourceAction"));
    Report("Copy, change and delete to match source", double(timer.nsecsElapsed()) / 1e9);
    std::printf("  labels: %s\n", qPrintable(stat.Texts().join(QStringLiteral(", "))));
  }
  if (floor > 0) std::printf("load and compare of both sides / floor: %.2f\n", load / floor);
  std::printf("peak RSS at the end: %s\n", qPrintable(PeakRss()));
  return 0;
}
