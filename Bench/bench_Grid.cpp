// The result grids on a large pair: two SQLite files of N rows (default 1,000,000) are loaded and
// compared as the program does, then shown in the source and target grids offscreen. Prints the
// time to load and compare, to bind both grids (columns made, widths fitted, first shown), to
// paint one full viewport of the coloured target grid, to sort the target by a text column,
// to filter it on one value, to group it by a column of 100 distinct values, and the memory the
// grids add (peak resident memory after the grid steps less before them).
//   bench_Grid [N]
// Target: 10% of the rows changed in Name, 5% of the source rows missing, 5% more of its own.

#include "Bench/BenchCommon.h"
#include "Bench/BenchJob.h"
#include "Source/Components/Grid_Prj.h"
#include "Source/Components/TargetColours_Prj.h"
#include "Source/System/ExtraObjects/Actions_RV.h"
#include "Source/System/ExtraObjects/DM_Prj.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QTableView>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {

void Report(const char* phase, double seconds) {
  std::printf("%-44s %9.3f s   peak RSS %s\n", phase, seconds, qPrintable(PeakRss()));
  std::fflush(stdout);
}

void CreateTable(const QString& file, qint64 n, bool target) {
  QFile::remove(file);
  sqlite3* db = nullptr;
  Check(db, sqlite3_open(QFile::encodeName(file).constData(), &db));
  Check(db, sqlite3_exec(db,
                         "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; CREATE TABLE T (Id BIGINT NOT NULL PRIMARY KEY, "
                         "Name VARCHAR(40), Region VARCHAR(10), Qty INTEGER, Note TEXT); BEGIN;",
                         nullptr, nullptr, nullptr));
  sqlite3_stmt* insert = nullptr;
  Check(db, sqlite3_prepare_v2(db, "INSERT INTO T VALUES (?, ?, ?, ?, ?)", -1, &insert, nullptr));
  char text[96];
  const qint64 last = target ? n + n / 20 : n;
  for (qint64 id = 1; id <= last; ++id) {
    if (target && id <= n && id % 100 < 5) continue;
    const bool changed = target && (id * 37) % 100 < 10;
    // Names in no particular order, so the sort has work to do.
    const qint64 scrambled = (id * 7919) % 1000003;
    sqlite3_bind_int64(insert, 1, id);
    std::snprintf(text, sizeof text, "Customer %lld%s", static_cast<long long>(scrambled), changed ? " (changed)" : "");
    sqlite3_bind_text(insert, 2, text, -1, SQLITE_TRANSIENT);
    std::snprintf(text, sizeof text, "R%03lld", static_cast<long long>(id % 100));
    sqlite3_bind_text(insert, 3, text, -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(insert, 4, id % 1000);
    std::snprintf(text, sizeof text, "Note for row %lld", static_cast<long long>(id));
    sqlite3_bind_text(insert, 5, text, -1, SQLITE_TRANSIENT);
    Check(db, sqlite3_step(insert));
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  Check(db, sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr));
  sqlite3_close(db);
}

double Seconds(QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e9; }

// What the main window does when a side has been loaded.
void Bind(TGridHandler& grid, TMemData& table) {
  grid.BeginUpdate();
  grid.SetDataSource(nullptr);
  grid.ClearColumns();
  grid.SetDataSource(&table);
  grid.AddColumnsForDataSet(table, 0);
  grid.SetColumnVisible(QStringLiteral("RecId"), false);
  grid.BestFit();
  grid.EndUpdate();
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const qint64 n = argc > 1 ? QString::fromLocal8Bit(argv[1]).toLongLong() : 1000000;
  QTemporaryDir dir;
  qputenv("APPDATA", dir.filePath(QStringLiteral("appdata")).toLocal8Bit());
  qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toLocal8Bit());
  qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toLocal8Bit());
  const QString sourceFile = dir.filePath(QStringLiteral("src.db"));
  const QString targetFile = dir.filePath(QStringLiteral("dst.db"));
  CreateTable(sourceFile, n, false);
  CreateTable(targetFile, n, true);
  ::sync();

  TBenchJob job(sourceFile, targetFile);
  TDM& dm = job.DM;

  QElapsedTimer t;
  t.start();
  dm.OpenSource(false);
  dm.OpenTarget(false);
  const double load = Seconds(t);
  std::printf("rows: source %lld, target %d\n", static_cast<long long>(n), dm.TargetTable().RecordCount());
  Report("load and compare both sides", load);
  const long rssBefore = PeakRssKb();

  QWidget window;
  window.resize(1600, 900);
  auto* layout = new QHBoxLayout(&window);
  TGridHandler source(&window, QStringLiteral("SourceGrid"));
  TGridHandler target(&window, QStringLiteral("TargetGrid"));
  layout->addWidget(source.Widget());
  layout->addWidget(target.Widget(), 2);
  TTargetCellColours colours(dm, target);
  target.SetCustomDraw([&](TGridCell& cell) { colours.Draw(cell); });
  target.ShowNewItemRow(true);
  target.SetAppendMode();
  for (TGridHandler* g : {&source, &target}) {
    g->ShowGroupByBox(true);
    g->SetFiltering(true);
  }
  window.show();
  QCoreApplication::processEvents();

  t.restart();
  Bind(source, dm.SourceTable());
  Bind(target, dm.TargetTable());
  QCoreApplication::processEvents();
  const double bind = Seconds(t);
  Report("bind both grids", bind);
  std::printf("%-44s %9.1f %%\n", "  bind / (load + compare)", 100.0 * bind / load);

  QTableView* targetView = target.View();
  // A viewport of rows with every colour: the rows around the first target-only one.
  targetView->scrollTo(targetView->model()->index(targetView->model()->rowCount() - 40, 1));
  std::vector<double> paints;
  for (int i = 0; i < 9; ++i) {
    colours.Invalidate();
    t.restart();
    targetView->viewport()->repaint();
    paints.push_back(Seconds(t));
  }
  std::printf(
      "%-44s %9.2f ms (first), %.2f ms (median of 9); %d rows x %d columns shown\n", "paint one target viewport",
      paints.front() * 1000,
      [&] {
        std::vector<double> s = paints;
        std::sort(s.begin(), s.end());
        return s[s.size() / 2] * 1000;
      }(),
      targetView->rowAt(targetView->viewport()->height() - 1) - targetView->rowAt(0) + 1, target.ColumnCount() - 1);

  t.restart();
  target.SortByColumn(target.FindColumn(QStringLiteral("Name")), Qt::AscendingOrder);
  QCoreApplication::processEvents();
  Report("sort the target by Name", Seconds(t));

  Bind(target, dm.TargetTable());
  t.restart();
  target.AddFilterCondition(target.FindColumn(QStringLiteral("Region")), QStringLiteral("R042"), QStringLiteral("R042"));
  QCoreApplication::processEvents();
  Report("filter the target on Region = R042", Seconds(t));
  std::printf("%-44s %9d rows\n", "  rows shown", target.Model()->rowCount() - 1);

  Bind(target, dm.TargetTable());
  t.restart();
  target.GroupBy(QStringLiteral("Region"));
  QCoreApplication::processEvents();
  Report("group the target by Region (100 values)", Seconds(t));
  std::printf("%-44s %9d\n", "  group rows", int(target.Model()->RowMap()->GroupRows.size()));

  t.restart();
  targetView->viewport()->repaint();
  std::printf("%-44s %9.2f ms\n", "paint one grouped target viewport", Seconds(t) * 1000);

  const long rssAfter = PeakRssKb();
  std::printf("%-44s %9ld kB (%.1f %% of the loaded pair's %ld kB)\n", "memory the grids add (peak)", rssAfter - rssBefore,
              100.0 * double(rssAfter - rssBefore) / double(rssBefore), rssBefore);
  return 0;
}
