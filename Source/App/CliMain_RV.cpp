// rowvane-cli: the comparison and the script engine of Rowvane without a window.
//   rowvane-cli compare PROJECT.RVP [--item NAME]... [--mode MODE] [--output FILE] [--summary]
//   rowvane-cli diff --source ALIAS --target ALIAS --key KEYSPEC (--table NAME | ...) [...]
//   rowvane-cli execute --target ALIAS [--auto-commit] [--log FILE] [SCRIPT]
//   rowvane-cli demo [--apply]
//   rowvane-cli init --source ALIAS --target ALIAS --output PROJECT.RVP [--force]
//   rowvane-cli lookups PROJECT.RVP [--item NAME] [--apply]
//   rowvane-cli items PROJECT.RVP
#include "Library/quenbyExceptions.h"
#include "Source/App/CliCommon_RV.h"
#include "Source/App/CliCompare_RV.h"
#include "Source/App/CliDemo_RV.h"
#include "Source/App/CliExecute_RV.h"
#include "Source/App/CliItems_RV.h"
#include "Source/App/CliLookups_RV.h"

#include <QCoreApplication>
#include <QTextStream>
#include <clocale>
#include <cstdio>

namespace {

QString MainHelp() {
  return QStringLiteral(
      "Usage: rowvane-cli COMMAND [OPTIONS]\n"
      "\n"
      "Commands:\n"
      "  compare   write the script that makes the targets of a project's items match their sources\n"
      "  diff      the same for one table or query pair given on the command line\n"
      "  execute   run a script on a target\n"
      "  demo      create the demo databases, compare them and print the script (--apply runs it)\n"
      "  init      save a new project on two aliases, filled from their catalogues\n"
      "  lookups   propose lookup definitions for a project's items (--apply adds them)\n"
      "  items     list the merge setup items of a project\n"
      "\n"
      "rowvane-cli COMMAND --help shows the options of a command.\n"
      "Exit status: 0 no statement (or execution succeeded), 1 statements written, 2 error.\n");
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // Qt has taken the user's locale for the C library too; ODBC drivers then hand decimals over
  // with the user's decimal comma. Numbers are exchanged with databases in the C form, and Qt's
  // own formatting does not depend on this setting.
  std::setlocale(LC_NUMERIC, "C");
  QCoreApplication::setApplicationName(QStringLiteral("rowvane-cli"));
  QStringList args = QCoreApplication::arguments().mid(1);
  if (args.isEmpty() || args.first() == QLatin1String("--help") || args.first() == QLatin1String("help")) {
    std::fputs(MainHelp().toUtf8().constData(), args.isEmpty() ? stderr : stdout);
    return args.isEmpty() ? csError : csNothing;
  }
  const QString command = args.takeFirst();
  try {
    if (command == QLatin1String("compare")) return RunCompareCommand(args);
    if (command == QLatin1String("diff")) return RunDiffCommand(args);
    if (command == QLatin1String("execute")) return RunExecuteCommand(args);
    if (command == QLatin1String("items")) return RunItemsCommand(args);
    if (command == QLatin1String("demo") || command == QLatin1String("init") ||
        command == QLatin1String("lookups")) {
      QTextStream out(stdout);
      QTextStream err(stderr);
      if (command == QLatin1String("demo")) return RunDemoCommand(args, out, err);
      if (command == QLatin1String("init")) return RunInitCommand(args, out, err);
      return RunLookupsCommand(args, out, err);
    }
    CliPrintError(QStringLiteral("unknown command \"%1\" (compare, diff, execute, demo, init, lookups, items)").arg(command));
    return csError;
  } catch (const EAbort&) {
    CliPrintError(QStringLiteral("the command was aborted"));
    return csError;
  } catch (const std::exception& e) {
    return CliFailure(e);
  }
}
