/*
 * Runs a SQL script on one target database, reading it from a file or from standard input. The
 * command checks its options first: the lock wait, the log file and the script source. It then
 * builds a job around a project that names only the target alias. The script text goes into an
 * in-memory script page whose options carry the auto-commit choice, and TScriptActions runs it.
 * The outcome of the run is turned into a summary line on standard output, or into an ECliError
 * that the caller reports.
 */
#include "Source/App/CliExecute_RV.h"

#include "Library/quenbyEssentials.h"
#include "Source/App/CliCommon_RV.h"
#include "Source/App/CliProgress_RV.h"
#include "Source/Entities/PrjData_RV.h"
#include "Source/System/ExtraObjects/ScriptActions_RV.h"
#include "Source/System/ExtraObjects/ScriptExec_Prj.h"

#include <QFile>
#include <cstdio>

namespace {

struct TExecuteCommand : TCliCommand {
  TExecuteCommand()
      : TCliCommand(
            QStringLiteral("execute"),
            QStringLiteral("--target ALIAS [--auto-commit] [--log FILE] [--lock-timeout SECONDS] [--progress] [--quiet]\n"
                           "       [SCRIPT]"),
            QStringLiteral("Runs the script SCRIPT (standard input when SCRIPT is missing or \"-\") on the target,\n"
                           "statement by statement, as Execute Script does with no selection."),
            CliAliasHelp() +
                QStringLiteral("\nQuestions: without --log the run asks whether to proceed without logging; the answer is\n"
                               "Yes (the run goes on, nothing is logged).\n"
                               "Output: one line on standard output after a successful run (statements run, rows changed,\n"
                               "committed); after a failure the line on standard error names the failing statement by its\n"
                               "number and first line, and says what stays committed.\n"
                               "Exit status: 0 when the run succeeded, 2 on an error (one line on standard error).\n")) {
    AddPositional(QStringLiteral("SCRIPT"), QStringLiteral("The script file (default: standard input)."),
                  QStringLiteral("[SCRIPT]"));
    AddOption(QStringLiteral("target"), QStringLiteral("The database the script runs on (see ALIAS below)."),
              QStringLiteral("ALIAS"));
    // This is a plain flag. The options that take a value pass a third argument naming that value.
    AddOption(QStringLiteral("auto-commit"),
              QStringLiteral("Commit after each statement (default: the whole run is one transaction, rolled\n"
                             "back when a statement fails)."));
    AddOption(QStringLiteral("log"),
              QStringLiteral("Append the executed statements to FILE after a successful run (with --auto-commit,\n"
                             "after a failure too: the statements committed before it); a regular file or a new\n"
                             "name, neither the script nor a database of the job. The header names the target with\n"
                             "its passwords and other secrets masked."),
              QStringLiteral("FILE"));
    AddOption(QStringLiteral("progress"),
              QStringLiteral("Show the statements run so far on a line of standard error (the default when standard\n"
                             "error is a terminal). Ctrl+C stops the run like a failing statement: status 2, the\n"
                             "transaction rolled back (with --auto-commit the statements before stay committed)."));
    AddOption(QStringLiteral("quiet"), QStringLiteral("No progress line."));
    AddOption(QStringLiteral("lock-timeout"),
              QStringLiteral("How long a statement waits for a lock another session holds before the run fails\n"
                             "naming what is locked (default 30; 0 waits without limit)."),
              QStringLiteral("SECONDS"));
  }
};

}  // namespace

QString ExecuteHelp() { return TExecuteCommand().Help(); }

int RunExecuteCommand(const QStringList& args) {
  TExecuteCommand a;
  if (!a.Parse(args)) return csNothing;
  if (a.Value(QStringLiteral("target")).trimmed().isEmpty())
    throw ECliError(QStringLiteral("execute needs --target (see --help)"));
  if (a.Positional().size() > 1) throw ECliError(QStringLiteral("execute takes at most one script file (see --help)"));
  // With no positional argument the name is "-", so the missing case and an explicit "-" take the
  // same standard-input path below.
  const QString scriptName = a.Positional().value(0, QStringLiteral("-"));
  // Without --lock-timeout the wait is 30 seconds. With it, the trimmed text must parse as an int
  // of zero or more: "0" is accepted, while "-1" and "5s" are rejected.
  int lockTimeout = 30;
  if (a.Has(QStringLiteral("lock-timeout"))) {
    bool ok = false;
    lockTimeout = a.Value(QStringLiteral("lock-timeout")).trimmed().toInt(&ok);
    if (!ok || lockTimeout < 0) throw ECliError(QStringLiteral("--lock-timeout takes a whole number of seconds (see --help)"));
  }
  const QString log = a.Value(QStringLiteral("log"));
  // When standard input is the script, an empty name takes its place in the forbidden list, so
  // only the target's files can clash. The log may be neither the script being read nor a database
  // of the target.
  if (!log.isEmpty())
    CliCheckOutputFile(
        log,
        QStringList{scriptName == QLatin1String("-") ? QString() : scriptName} + CliAliasFiles(a.Value(QStringLiteral("target"))),
        QStringLiteral("--log"));

  QFile file;
  const bool fromStdin = scriptName == QLatin1String("-");
  // The comma expression sets the file name before opening, so both branches give one bool.
  // Standard input is wrapped, not reopened.
  const bool opened =
      fromStdin ? file.open(stdin, QIODevice::ReadOnly) : (file.setFileName(scriptName), file.open(QIODevice::ReadOnly));
  if (!opened)
    throw ECliError(QStringLiteral("cannot read the script \"%1\": %2")
                        .arg(fromStdin ? QStringLiteral("standard input") : scriptName, file.errorString()));
  // The whole script is read into memory before anything connects. A read error is reported with
  // QFile's error text.
  const QString script = TqbEssentials::DecodeText(file.readAll());

  TCliJob job;
  // Running without a log file asks a question. Here it is answered Yes in advance, so an empty
  // --log does not stop the run.
  job.Scope.Dialogs.Defaults.insert(EmptyLogNameQuestion(), mrYes);
  TPrjData project;
  project.SetDestDBAlias(a.Value(QStringLiteral("target")));
  job.Load(project);
  // The lock wait is set on the job's data module after the project is loaded. The run below uses
  // that module through the page and the actions.
  job.DM.LockWaitSeconds = lockTimeout;

  TMemScriptPage page(job.DM);
  page.SetScriptText(script);
  TScriptOptions options;
  options.AutoCommit = a.Flag(QStringLiteral("auto-commit"));
  page.MemEditor.SetOptions(options);
  TScriptActions actions(job.DM, job.Actions, page);
  // The log name is supplied on demand. An empty string means no log, which leads to the question
  // answered above.
  actions.LogFileName = [log] { return log; };
  // The progress object exists during ExecuteScript. Whether it shows anything depends on
  // --progress, --quiet and, as the help says, whether standard error is a terminal.
  TCliProgress progress(CliShowsProgress(a.Flag(QStringLiteral("progress")), a.Flag(QStringLiteral("quiet"))));
  const TScriptRunResult result = actions.ExecuteScript();
  // Checked after the run, so a question without a scripted answer can turn the run into an error
  // even when the script succeeded.
  job.CheckQuestions();
  switch (result.Outcome) {
    case roSucceeded: std::fputs((ScriptRunSummary(result) + QLatin1Char('\n')).toUtf8().constData(), stdout); return csNothing;
    case roFailed:
      // A failure without a message still gives a one-line error. Otherwise the summary, which
      // names the failing statement, becomes the error.
      if (result.ErrorMessage.isEmpty()) throw ECliError(QStringLiteral("the script failed"));
      throw ECliError(ScriptRunSummary(result));
    case roNoConnection: job.FailWithLastMessage(QStringLiteral("cannot connect the target"));
    case roDeclined: break;
  }
  // Any outcome that has not returned or thrown above ends here, with the declined message.
  throw ECliError(QStringLiteral("the run was declined"));
}
