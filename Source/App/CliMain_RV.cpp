// rowvane-cli: the comparison and the script engine of Rowvane without a window.
//   rowvane-cli --help | -h | --version | help [COMMAND]
//   rowvane-cli compare PROJECT.RVP [--item NAME]... [--mode MODE] [--output FILE] [--summary]
//   rowvane-cli diff --source ALIAS --target ALIAS --key KEYSPEC (--table NAME | ...) [...]
//   rowvane-cli execute --target ALIAS [--auto-commit] [--log FILE] [SCRIPT]
//   rowvane-cli demo [--apply]
//   rowvane-cli init --source ALIAS --target ALIAS --output PROJECT.RVP [--force]
//   rowvane-cli lookups PROJECT.RVP [--item NAME] [--apply]
//   rowvane-cli items PROJECT.RVP
//   rowvane-cli definition PROJECT.RVP --output FILE.xml
//   rowvane-cli upgrade --target ALIAS DEFINITION.xml [--output FILE]
//   rowvane-cli delete-all PROJECT.RVP [--item NAME]... [--output FILE]
#include "Library/quenbyExceptions.h"
#include "Source/App/CliCommon_RV.h"
#include "Source/App/CliCompare_RV.h"
#include "Source/App/CliDemo_RV.h"
#include "Source/App/CliExecute_RV.h"
#include "Source/App/CliItems_RV.h"
#include "Source/App/CliLookups_RV.h"
#include "Source/App/CliSchema_RV.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>
#include <clocale>
#include <cstdio>

namespace {

struct TLookupsHelp : TCliCommand {
  TLookupsHelp()
      : TCliCommand(QStringLiteral("lookups"), QStringLiteral("PROJECT.RVP [--item NAME] [--apply]"),
                    QStringLiteral("Runs the automatic lookup discovery on the project's target database for every merge\n"
                                   "setup item (or the one named) and lists the proposals; --apply adds them all and saves\n"
                                   "the project."),
                    QStringLiteral("Exit status: 0 when every item was analysed (and, with --apply, the project saved),\n"
                                   "2 on an error (the other items are still listed).\n")) {
    AddPositional(QStringLiteral("PROJECT.RVP"), QStringLiteral("The project file."));
    AddOption(QStringLiteral("item"), QStringLiteral("Only the merge setup item of this name."), QStringLiteral("NAME"));
    AddOption(QStringLiteral("apply"), QStringLiteral("Add every proposal as a lookup definition and save the project."));
  }
};

int RunCommand(const QString& command, const QStringList& args) {
  if (command == QLatin1String("compare")) return RunCompareCommand(args);
  if (command == QLatin1String("diff")) return RunDiffCommand(args);
  if (command == QLatin1String("execute")) return RunExecuteCommand(args);
  if (command == QLatin1String("items")) return RunItemsCommand(args);
  if (command == QLatin1String("demo")) return RunDemoCommand(args);
  if (command == QLatin1String("init")) return RunInitCommand(args);
  if (command == QLatin1String("definition")) return RunDefinitionCommand(args);
  if (command == QLatin1String("upgrade")) return RunUpgradeCommand(args);
  if (command == QLatin1String("delete-all")) return RunDeleteAllCommand(args);
  if (command == QLatin1String("lookups")) {
    // The command's own reader takes the options; its help is given in the common form, and
    // its messages are the program's.
    TLookupsHelp help;
    if (args.contains(QLatin1String("-h")) || args.contains(QLatin1String("--help")))
      return help.Parse({QStringLiteral("--help")}) ? csError : csNothing;
    QTextStream out(stdout);
    QString errText;
    QTextStream err(&errText);
    const int status = RunLookupsCommand(args, out, err);
    out.flush();
    err.flush();
    for (const QString& line : errText.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) CliPrintError(line);
    return status == 0 ? csNothing : csError;
  }
  throw ECliError(
      QStringLiteral("unknown command \"%1\" (compare, diff, execute, demo, init, lookups, items, definition, upgrade, "
                     "delete-all; see --help)")
          .arg(command));
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // Qt has taken the user's locale for the C library too; ODBC drivers then hand decimals over
  // with the user's decimal comma. Numbers are exchanged with databases in the C form, and Qt's
  // own formatting does not depend on this setting.
  std::setlocale(LC_NUMERIC, "C");
  QCoreApplication::setApplicationName(QStringLiteral("rowvane-cli"));
  QCoreApplication::setApplicationVersion(QStringLiteral(ROWVANE_VERSION));
  try {
    // The program's own options come before the command word; what follows it is the command's.
    QCommandLineParser parser;
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringLiteral("version"));
    parser.addOption(help);
    parser.addOption(version);
    if (!parser.parse(QCoreApplication::arguments()))
      throw ECliError(parser.errorText() + QStringLiteral(" (see rowvane-cli --help)"));
    QStringList args = parser.positionalArguments();
    if (parser.isSet(version)) {
      std::fputs(CliVersionLine().toUtf8().constData(), stdout);
      return csNothing;
    }
    if (parser.isSet(help) || (!args.isEmpty() && args.first() == QLatin1String("help") && args.size() == 1)) {
      std::fputs(CliMainHelp().toUtf8().constData(), stdout);
      return csNothing;
    }
    if (args.isEmpty()) {
      CliPrintError(QStringLiteral("no command given (see rowvane-cli --help)"));
      return csError;
    }
    // "help COMMAND" is "COMMAND --help".
    if (args.first() == QLatin1String("help")) return RunCommand(args.at(1), {QStringLiteral("--help")});
    const QString command = args.takeFirst();
    return RunCommand(command, args);
  } catch (const EAbort&) {
    CliPrintError(QStringLiteral("the command was aborted"));
    return csError;
  } catch (const std::exception& e) {
    return CliFailure(e);
  }
}
