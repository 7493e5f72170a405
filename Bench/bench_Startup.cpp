// The desktop program's start-up, as a user meets it: from the process start to the main window
// shown (created, first shown and painted), then to the demo project open with both sides of
// PaymentMethod loaded (the demo databases made, the target and the source opened).
//   bench_Startup [RUNS]
// Each run is a fresh process (this program starts itself again with --once); the median and
// the spread of the runs are printed. Runs in a temporary home, on the display Qt is given
// (offscreen when none is set).

#include "Library/quenbyScriptedDialogs.h"
#include "Source/System/AppModules_RV.h"
#include "Source/UI/MainF_RV.h"
#include "Bench/BenchCommon.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <unistd.h>
#include <vector>

namespace {

// Seconds since this process started (its start time in /proc, against the boot clock).
double SinceProcessStart() {
  QFile stat(QStringLiteral("/proc/self/stat"));
  if (!stat.open(QIODevice::ReadOnly)) return -1;
  const QByteArray text = stat.readAll();
  // The fields after the command name, which is in parentheses and may hold blanks.
  const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
  const double startTicks = fields.value(19).toDouble();  // field 22 of the whole line
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  return double(now.tv_sec) + double(now.tv_nsec) / 1e9 - startTicks / double(sysconf(_SC_CLK_TCK));
}

int Once(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Rowvane"));
  TqbScopedScriptedDialogs dialogs;
  dialogs.SetNonInteractive(true);
  TAppModules modules(TAppModules::muDesktop);
  TMainForm form(modules);
  form.showMaximized();
  form.FormShow();
  while (!form.windowHandle() || !form.windowHandle()->isExposed())
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
  form.repaint();
  const double shown = SinceProcessStart();
  form.ActionNamed(QStringLiteral("InitializeDemoDatabasesAction"))->trigger();
  form.ActionNamed(QStringLiteral("OpenTargetAction"))->trigger();
  form.ActionNamed(QStringLiteral("OpenSourceAction"))->trigger();
  QCoreApplication::processEvents();
  form.repaint();
  const double loaded = SinceProcessStart();
  const bool ok = dialogs.UnexpectedCount() == 0 && form.CountLabel(sdTarget)->text() == QStringLiteral("4 records initially");
  std::printf("%.4f %.4f %d\n", shown, loaded, ok ? 1 : 0);
  return ok ? 0 : 1;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && QByteArray(argv[1]) == "--once") return Once(argc, argv);
  const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
  QTemporaryDir home;
  std::vector<double> shown, loaded;
  for (int i = 0; i < runs; ++i) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* sub : {"appdata", "config", "data", "desktop"}) QDir(home.path()).mkpath(QLatin1String(sub));
    env.insert(QStringLiteral("APPDATA"), home.filePath(QStringLiteral("appdata")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_DESKTOP_DIR"), home.filePath(QStringLiteral("desktop")));
    p.setProcessEnvironment(env);
    p.start(QString::fromLocal8Bit(argv[0]), {QStringLiteral("--once")});
    p.waitForFinished(60000);
    const QList<QByteArray> f = p.readAllStandardOutput().trimmed().split(' ');
    if (p.exitCode() != 0 || f.size() < 3) {
      std::fprintf(stderr, "run %d failed: %s\n", i + 1, p.readAllStandardError().constData());
      return 1;
    }
    shown.push_back(f[0].toDouble());
    loaded.push_back(f[1].toDouble());
  }
  const auto [sMin, sMax] = std::minmax_element(shown.begin(), shown.end());
  const auto [lMin, lMax] = std::minmax_element(loaded.begin(), loaded.end());
  std::printf("runs: %d (platform %s)\n", runs,
              qgetenv("QT_QPA_PLATFORM").isEmpty() ? "default" : qgetenv("QT_QPA_PLATFORM").constData());
  std::printf("main window shown                         %7.3f s (%.3f-%.3f)\n", Median(shown), *sMin, *sMax);
  std::printf("demo PaymentMethod open on both sides     %7.3f s (%.3f-%.3f)\n", Median(loaded), *lMin, *lMax);
  return 0;
}
