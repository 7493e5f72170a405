// Reading whole SQLite tables into memory through the embedded engine: the wall time and the
// processor time of the process for each read, one table alone and two tables on two threads at
// once (as "Open Source & Target" reads them). Uses files bench_Compare made with --dir.
//   bench_Read SOURCE.db [TARGET.db] [--repeat N]

#include "Source/Data/MemData_RV.h"
#include "Source/Data/SqliteConnection_RV.h"
#include "Source/Data/SqliteReader_RV.h"
#include "Bench/BenchCommon.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <sys/resource.h>
#include <thread>

namespace {

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

std::unique_ptr<TMemData> Read(const QString& file) {
  TSqliteConnection c(file);
  c.Connect();
  return c.OpenQuery(QStringLiteral("SELECT * FROM T"));
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStringList files;
  int repeat = 3;
  const QStringList args = app.arguments();
  for (int i = 1; i < args.size(); ++i) {
    if (args[i] == QLatin1String("--repeat") && i + 1 < args.size()) repeat = args[++i].toInt();
    else files << args[i];
  }
  if (files.isEmpty()) {
    std::fprintf(stderr, "usage: bench_Read SOURCE.db [TARGET.db] [--repeat N]\n");
    return 2;
  }
  for (int r = 0; r < repeat; ++r) {
    QElapsedTimer t;
    double cpu = CpuSeconds();
    t.start();
    int rows = 0;
    {
      auto a = Read(files[0]);
      rows = a->RecordCount();
      std::printf("one table: %d rows  wall %.3f s  cpu %.3f s", rows, double(t.nsecsElapsed()) / 1e9, CpuSeconds() - cpu);
    }
    std::printf("   peak RSS %s\n", qPrintable(PeakRss()));
    if (files.size() > 1) {
      cpu = CpuSeconds();
      t.restart();
      std::unique_ptr<TMemData> a, b;
      std::thread other([&] { b = Read(files[1]); });  // as the prefetched target's query runs
      a = Read(files[0]);
      other.join();
      std::printf("two tables at once: wall %.3f s  cpu %.3f s\n", double(t.nsecsElapsed()) / 1e9, CpuSeconds() - cpu);
    }
    std::fflush(stdout);
  }
  return 0;
}
