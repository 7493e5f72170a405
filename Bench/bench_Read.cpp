// Reading whole SQLite tables into memory through the embedded engine: the wall time and the
// processor time of the process for each read, one table alone and two tables on two threads at
// once (as "Open Source & Target" reads them). Uses files bench_Compare made with --dir.
// --single reads the one table on one thread, as if another read ran beside it.
//   bench_Read SOURCE.db [TARGET.db] [--repeat N] [--single]

#include "Source/Data/MemData_RV.h"
#include "Source/Data/SqliteConnection_RV.h"
#include "Source/Data/SqliteReader_RV.h"
#include "Source/Data/SqliteSplitRead_RV.h"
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

// Reads with what the connection's owner grants (ReadThreadsFor: one read alone, or two at once).
std::unique_ptr<TMemData> Read(const QString& file, int threads) {
  TSqliteConnection c(file);
  c.Connect();
  c.SetReadThreads(threads);
  return c.OpenQuery(QStringLiteral("SELECT * FROM T"));
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStringList files;
  int repeat = 3;
  bool single = false;
  const QStringList args = app.arguments();
  for (int i = 1; i < args.size(); ++i) {
    if (args[i] == QLatin1String("--repeat") && i + 1 < args.size()) repeat = args[++i].toInt();
    else if (args[i] == QLatin1String("--single")) single = true;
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
      auto a = Read(files[0], single ? 1 : ReadThreadsFor(1));
      rows = a->RecordCount();
      std::printf("one table: %d rows  wall %.3f s  cpu %.3f s", rows, double(t.nsecsElapsed()) / 1e9, CpuSeconds() - cpu);
    }
    std::printf("   peak RSS %s   reads split so far %d\n", qPrintable(PeakRss()), TSecondRead::SplitCount());
    if (files.size() > 1) {
      cpu = CpuSeconds();
      t.restart();
      std::unique_ptr<TMemData> a, b;
      std::thread other([&] { b = Read(files[1], ReadThreadsFor(2)); });  // as the prefetched target's query runs
      a = Read(files[0], ReadThreadsFor(2));
      other.join();
      std::printf("two tables at once: wall %.3f s  cpu %.3f s\n", double(t.nsecsElapsed()) / 1e9, CpuSeconds() - cpu);
    }
    std::fflush(stdout);
  }
  return 0;
}
