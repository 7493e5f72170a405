#include "Source/App/CliExecute_RV.h"

#include "Library/quenbyEssentials.h"
#include "Source/App/CliCommon_RV.h"
#include "Source/Entities/PrjData_RV.h"
#include "Source/System/ExtraObjects/ScriptActions_RV.h"
#include "Source/System/ExtraObjects/ScriptExec_Prj.h"

#include <QFile>
#include <cstdio>

QString ExecuteHelp() {
  return QStringLiteral(
      "Usage: rowvane-cli execute --target ALIAS [--auto-commit] [--log FILE] [--lock-timeout SECONDS] [SCRIPT]\n"
      "\n"
      "Runs the script SCRIPT (standard input when SCRIPT is missing or \"-\") on the target,\n"
      "statement by statement, as Execute Script does with no selection.\n"
      "\n"
      "  --target ALIAS  an ODBC data source name, an ODBC connection string, sqlite:PATH, or\n"
      "                  one of the two demo aliases\n"
      "  --auto-commit   commit after each statement (default: the whole run is one transaction,\n"
      "                  rolled back when a statement fails)\n"
      "  --log FILE      append the executed statements to FILE after a successful run (with\n"
      "                  --auto-commit, after a failure too: the statements committed before it)\n"
      "  --lock-timeout SECONDS\n"
      "                  how long a statement waits for a lock another session holds before the\n"
      "                  run fails naming what is locked (default 30; 0 waits without limit)\n"
      "\n"
      "Questions: without --log the run asks whether to proceed without logging; the answer is\n"
      "Yes (the run goes on, nothing is logged).\n"
      "Output: one line on standard output after a successful run (statements run, rows changed,\n"
      "committed); after a failure the line on standard error names the failing statement by its\n"
      "number and first line, and says what stays committed.\n"
      "Exit status: 0 when the run succeeded, 2 on an error (one line on standard error).\n");
}

int RunExecuteCommand(const QStringList& args) {
  const TCliArgs a(args, {QStringLiteral("target"), QStringLiteral("log"), QStringLiteral("lock-timeout")},
                   {QStringLiteral("auto-commit")});
  if (a.Help()) {
    std::fputs(ExecuteHelp().toUtf8().constData(), stdout);
    return csNothing;
  }
  if (a.Value(QStringLiteral("target")).trimmed().isEmpty()) throw ECliError(QStringLiteral("execute needs --target (see --help)"));
  if (a.Positional().size() > 1) throw ECliError(QStringLiteral("execute takes at most one script file (see --help)"));
  const QString scriptName = a.Positional().value(0, QStringLiteral("-"));
  int lockTimeout = 30;
  if (a.Has(QStringLiteral("lock-timeout"))) {
    bool ok = false;
    lockTimeout = a.Value(QStringLiteral("lock-timeout")).trimmed().toInt(&ok);
    if (!ok || lockTimeout < 0)
      throw ECliError(QStringLiteral("--lock-timeout takes a whole number of seconds (see --help)"));
  }

  QFile file;
  const bool fromStdin = scriptName == QLatin1String("-");
  const bool opened = fromStdin ? file.open(stdin, QIODevice::ReadOnly) : (file.setFileName(scriptName), file.open(QIODevice::ReadOnly));
  if (!opened)
    throw ECliError(QStringLiteral("cannot read the script \"%1\": %2").arg(fromStdin ? QStringLiteral("standard input") : scriptName, file.errorString()));
  const QString script = TqbEssentials::DecodeText(file.readAll());

  TCliJob job;
  job.Scope.Dialogs.Defaults.insert(EmptyLogNameQuestion(), mrYes);
  TPrjData project;
  project.SetDestDBAlias(a.Value(QStringLiteral("target")));
  job.Load(project);
  job.DM.LockWaitSeconds = lockTimeout;

  TMemScriptPage page(job.DM);
  page.SetScriptText(script);
  TScriptOptions options;
  options.AutoCommit = a.Flag(QStringLiteral("auto-commit"));
  page.MemEditor.SetOptions(options);
  TScriptActions actions(job.DM, job.Actions, page);
  const QString log = a.Value(QStringLiteral("log"));
  actions.LogFileName = [log] { return log; };
  const TScriptRunResult result = actions.ExecuteScript();
  job.CheckQuestions();
  switch (result.Outcome) {
    case roSucceeded:
      std::fputs((ScriptRunSummary(result) + QLatin1Char('\n')).toUtf8().constData(), stdout);
      return csNothing;
    case roFailed:
      if (result.ErrorMessage.isEmpty()) throw ECliError(QStringLiteral("the script failed"));
      throw ECliError(ScriptRunSummary(result));
    case roNoConnection:
      job.FailWithLastMessage(QStringLiteral("cannot connect the target"));
    case roDeclined:
      break;
  }
  throw ECliError(QStringLiteral("the run was declined"));
}
