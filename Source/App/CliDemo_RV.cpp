#include "Source/App/CliDemo_RV.h"

#include "Source/Logic/DemoRun_Prj.h"

namespace {

QStringList WithoutCommandWord(const QStringList& args, const QString& word) {
  QStringList rest = args;
  if (!rest.isEmpty() && rest.first() == word) rest.removeFirst();
  return rest;
}

}  // namespace

int RunDemoCommand(const QStringList& args, QTextStream& out, QTextStream& err) {
  bool apply = false;
  for (const QString& arg : WithoutCommandWord(args, QStringLiteral("demo"))) {
    if (arg == QLatin1String("--apply")) {
      apply = true;
    } else {
      err << "Unknown argument \"" << arg << "\". Usage: rowvane-cli demo [--apply]" << Qt::endl;
      return 2;
    }
  }
  return RunDemoSession(apply, out, err);
}

int RunInitCommand(const QStringList& args, QTextStream& out, QTextStream& err) {
  const QString usage = QStringLiteral("Usage: rowvane-cli init --source ALIAS --target ALIAS --output PROJECT.RVP [--force]");
  QString source, target, output;
  bool force = false;
  const QStringList rest = WithoutCommandWord(args, QStringLiteral("init"));
  for (int i = 0; i < rest.size(); ++i) {
    const QString& arg = rest[i];
    QString* value = arg == QLatin1String("--source")   ? &source
                     : arg == QLatin1String("--target") ? &target
                     : arg == QLatin1String("--output") ? &output
                                                        : nullptr;
    if (value) {
      if (i + 1 >= rest.size()) {
        err << "\"" << arg << "\" needs a value. " << usage << Qt::endl;
        return 2;
      }
      *value = rest[++i];
    } else if (arg == QLatin1String("--force")) {
      force = true;
    } else {
      err << "Unknown argument \"" << arg << "\". " << usage << Qt::endl;
      return 2;
    }
  }
  if (source.isEmpty() || target.isEmpty() || output.isEmpty()) {
    err << usage << Qt::endl;
    return 2;
  }
  return RunInitSession(source, target, output, force, out, err);
}
