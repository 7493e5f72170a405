// Reading the rows of one query through an alias, without comparing them: the wall time, the
// processor time and the peak resident memory of a whole read (OpenQuery) or of a read a block
// at a time that keeps only the current block (OpenStream), for telling the cost of a connection
// from the cost of what is done with its rows.
//   bench_DbRead ALIAS QUERY [--stream] [--block ROWS] [--repeat N]

#include "Bench/BenchCommon.h"
#include "Source/Data/DbConnection_RV.h"
#include "Source/Utils/AliasText_Prj.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 3) {
    std::fprintf(stderr, "usage: bench_DbRead ALIAS QUERY [--stream] [--block ROWS] [--repeat N]\n");
    return 2;
  }
  const QString alias = args[1], query = args[2];
  bool stream = false;
  int block = 10000, repeat = 1;
  for (int i = 3; i < args.size(); ++i) {
    if (args[i] == QLatin1String("--stream")) stream = true;
    else if (args[i] == QLatin1String("--block") && i + 1 < args.size()) block = args[++i].toInt();
    else if (args[i] == QLatin1String("--repeat") && i + 1 < args.size()) repeat = args[++i].toInt();
  }
  try {
    std::unique_ptr<TDbConnection> db = CreateConnectionForAlias(alias, daReadOnly);
    db->Connect();
    std::printf("%s, %s\n", qPrintable(MaskAliasPasswords(alias)), stream ? "a block at a time" : "whole");
    for (int r = 0; r < repeat; ++r) {
      const double cpu = ProcessCpuSeconds();
      QElapsedTimer timer;
      timer.start();
      qint64 rows = 0;
      if (stream) {
        std::unique_ptr<TRowStream> s = db->OpenStream(query);
        if (!s) {
          std::fprintf(stderr, "the connection cannot stream this query\n");
          return 1;
        }
        for (;;) {
          const std::unique_ptr<TMemData> t = s->Next(block);
          if (t->RecordCount() == 0) break;
          rows += t->RecordCount();
        }
      } else {
        rows = db->OpenQuery(query)->RecordCount();
      }
      std::printf("%lld rows  %8.3f s   cpu %6.3f s   peak RSS %s\n", static_cast<long long>(rows), timer.elapsed() / 1000.0,
                  ProcessCpuSeconds() - cpu, qPrintable(PeakRss()));
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", qPrintable(MaskAliasPasswords(QString::fromUtf8(e.what()))));
    return 1;
  }
  return 0;
}
