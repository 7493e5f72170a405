/*
 * Builds the "demo" and "init" commands of the command-line program from shared pieces. Each
 * command is a TCliCommand that declares its usage, help text and options. Its Run function parses
 * the arguments, rejects stray positional words and checks the values it needs. It then hands the
 * real work to a session function through RunSession. RunSession sends normal output straight to
 * standard output, gathers the session's error text and reprints it line by line as program
 * messages.
 */
#include "Source/App/CliDemo_RV.h"

#include "Source/App/CliCommon_RV.h"
#include "Source/Logic/DemoRun_Prj.h"

#include <QTextStream>
#include <cstdio>

namespace {

struct TDemoCommand : TCliCommand {
  TDemoCommand()
      : TCliCommand(QStringLiteral("demo"), QStringLiteral("[--apply]"),
                    QStringLiteral("Creates the two demo databases in the per-user data folder, scans them into a\n"
                                   "project, compares every item and prints the script with a summary line per item."),
                    QStringLiteral("The demo databases are the aliases \"%1\" (source)\n"
                                   "and \"%2\" (target); other commands take them too.\n"
                                   "Exit status: 0 when the demonstration ran (with --apply: and no difference remains),\n"
                                   "2 on an error.\n")
                        .arg(TDM::SourceDemoAlias(), TDM::TargetDemoAlias())) {
    // The only option of demo is a flag with no value: it makes the session run the script on the
    // demo target and compare again.
    AddOption(QStringLiteral("apply"), QStringLiteral("Run the script on the demo target and compare again."));
  }
};

struct TInitCommand : TCliCommand {
  TInitCommand()
      : TCliCommand(
            QStringLiteral("init"), QStringLiteral("--source ALIAS --target ALIAS --output PROJECT.RVP [--force]"),
            QStringLiteral("Saves a new project on the two aliases, with one item per table found in their\n"
                           "catalogues. Both databases must open; when one does not, nothing is written."),
            CliAliasHelp() +
                QStringLiteral("\nA relative sqlite:PATH is stored relative to the project's folder, so that the project\n"
                               "and its databases can move together.\n"
                               "A project whose aliases hold a password (PWD=..., Password=..., a secret or token)\n"
                               "keeps it in clear, as it needs it to connect: such a file is written with mode 0600\n"
                               "(readable and writable by its owner only).\n"
                               "Exit status: 0 when the project was saved, 2 on an error.\n")) {
    AddOption(QStringLiteral("source"), QStringLiteral("The source database (see ALIAS below)."), QStringLiteral("ALIAS"));
    AddOption(QStringLiteral("target"), QStringLiteral("The target database (see ALIAS below)."), QStringLiteral("ALIAS"));
    // The third argument names the value this option takes in the usage text, as for source and
    // target above.
    AddOption(QStringLiteral("output"),
              QStringLiteral("The project file to write: a new name, or with --force a regular file to replace\n"
                             "(never a database of the job). It is written whole, then put in place."),
              QStringLiteral("PROJECT.RVP"));
    AddOption(QStringLiteral("force"), QStringLiteral("Replace an existing project file."));
  }
};

// Runs a session whose messages are collected, and prints them as the program's messages.
template <typename TRun>
int RunSession(TRun run) {
  // The session's error messages land in this string, not on standard error, so that they can be
  // reprinted one by one with the program's prefix.
  QString errText;
  int status = 0;
  {
    QTextStream out(stdout);
    QTextStream err(&errText);
    // The streams live in an inner block so that both are flushed and destroyed before errText is
    // read. QTextStream buffers what it writes into a QString, so without the block the last
    // messages could still be missing from errText.
    status = run(out, err);
    out.flush();
  }
  // Blank lines and lines of only whitespace are dropped, so a session that ends its text with
  // line breaks adds no empty messages.
  for (const QString& line : errText.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
    if (!line.trimmed().isEmpty()) CliPrintError(line);
  // A failing session always leaves at least one line on standard error, even when it wrote
  // nothing itself.
  if (status != 0 && errText.trimmed().isEmpty()) CliPrintError(QStringLiteral("the command failed"));
  // Any nonzero session status becomes csError. The session's own status codes never reach the
  // caller.
  return status == 0 ? csNothing : csError;
}

}  // namespace

int RunDemoCommand(const QStringList& args) {
  TDemoCommand a;
  // When Parse returns false, the command stops with csNothing and does nothing else.
  if (!a.Parse(args)) return csNothing;
  if (!a.Positional().isEmpty())
    throw ECliError(QStringLiteral("unexpected argument \"%1\" (see --help)").arg(a.Positional().first()));
  const bool apply = a.Flag(QStringLiteral("apply"));
  return RunSession([apply](QTextStream& out, QTextStream& err) { return RunDemoSession(apply, out, err); });
}

int RunInitCommand(const QStringList& args) {
  TInitCommand a;
  if (!a.Parse(args)) return csNothing;
  if (!a.Positional().isEmpty())
    throw ECliError(QStringLiteral("unexpected argument \"%1\" (see --help)").arg(a.Positional().first()));
  // An option that is missing or given as blanks only counts as absent. For example, "--output '
  // '" stops with "init needs --output".
  for (const char* needed : {"source", "target", "output"})
    if (a.Value(QString::fromLatin1(needed)).trimmed().isEmpty())
      throw ECliError(QStringLiteral("init needs --%1 (see --help)").arg(QString::fromLatin1(needed)));
  const QString source = a.Value(QStringLiteral("source")), target = a.Value(QStringLiteral("target"));
  const QString output = a.Value(QStringLiteral("output"));
  const bool force = a.Flag(QStringLiteral("force"));
  // The project file may not be one of the files behind either alias, so init can never overwrite
  // a database of the job. The check runs before any connection is made.
  CliCheckOutputFile(output, CliAliasFiles(source) + CliAliasFiles(target), QStringLiteral("--output"));
  return RunSession([&](QTextStream& out, QTextStream& err) { return RunInitSession(source, target, output, force, out, err); });
}
