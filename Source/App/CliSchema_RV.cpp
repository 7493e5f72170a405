/*
 * Runs the schema commands "definition", "upgrade" and "delete-all" without a window. Each parses
 * its own arguments through a TCliCommand subclass and checks the output path against the files of
 * the job. It then runs one step of the modules under a TCliJob and writes the result whole,
 * through QSaveFile or to standard output. Module steps go through Step, which turns a silent
 * abort into the job's last reported message. Errors leave as ECliError. "upgrade" and
 * "delete-all" return csStatements when they wrote statements and csNothing otherwise.
 */
#include "Source/App/CliSchema_RV.h"

#include "Library/quenbyExceptions.h"
#include "Source/App/CliCommon_RV.h"
#include "Source/Entities/MergeItemBase_RV.h"
#include "Source/Entities/PrjData_RV.h"
#include "Source/Logic/DeleteRecordsInTargetFrom_Prj.h"
#include "Source/Logic/MakeDDXML_Prj.h"
#include "Source/Logic/UpgradeDBViaDDXML_Prj.h"
#include "Source/System/ExtraObjects/DMScript_Prj.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// An empty --output and "-" both mean standard output; "upgrade" and "delete-all" skip the
// output-file checks in that case.
bool ToStdout(const QString& output) { return output.isEmpty() || output == QLatin1String("-"); }

// Writes the text to the file whole (replaced only when complete), or to standard output.
void WriteOutput(const QString& output, const QByteArray& text) {
  // Standard output is wrapped in a QFile so that a short write is caught and reported like a file
  // error.
  if (ToStdout(output)) {
    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly) || out.write(text) != text.size())
      throw ECliError(QStringLiteral("cannot write to standard output"));
    out.flush();
    return;
  }
  // QSaveFile writes to a temporary file and replaces the named file only on commit, so any
  // failure here leaves the old file as it was.
  QSaveFile file(output);
  if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
    throw ECliError(QStringLiteral("cannot write the file \"%1\": %2").arg(output, file.errorString()));
}

// An empty script stays empty, so nothing at all is written; any other text gets a final line
// break, e.g. "A\nB" becomes "A\nB\n".
QByteArray ScriptBytes(const QString& script) {
  QByteArray bytes = script.toUtf8();
  if (!bytes.isEmpty() && !bytes.endsWith('\n')) bytes += '\n';
  return bytes;
}

// Runs a step of the modules; a failure they reported (and ended with a silent abort) ends the
// command with that message.
template <typename F>
void Step(TCliJob& job, const QString& fallback, F&& step) {
  // Only EAbort is turned into the job's message; other exceptions pass on to main's handlers
  // unchanged.
  try {
    step();
  } catch (const EAbort&) {
    job.FailWithLastMessage(fallback);
  }
  job.CheckQuestions();
}

// The help texts and options of "definition"; --output is required by RunDefinitionCommand, not by
// the option itself.
struct TDefinitionCommand : TCliCommand {
  TDefinitionCommand()
      : TCliCommand(QStringLiteral("definition"), QStringLiteral("PROJECT.RVP --output FILE.xml"),
                    QStringLiteral("Writes the XML database definition of the project: for every merge setup item that is\n"
                                   "not hidden, its source table with the columns of its source query (type, size,\n"
                                   "required, primary key) and the source rows marked as Fundamental, Example or\n"
                                   "HardCoded."),
                    QStringLiteral("Files: FILE.xml is replaced only by a complete definition; it must be a regular file or a\n"
                                   "new name, neither the project nor a database of the job.\n"
                                   "Exit status: 0 when the definition was written, 2 on an error (one line on standard\n"
                                   "error; FILE.xml is left as it was).\n")) {
    AddPositional(QStringLiteral("PROJECT.RVP"), QStringLiteral("The project file."));
    AddOption(QStringLiteral("output"), QStringLiteral("The definition file to write."), QStringLiteral("FILE.xml"));
  }
};

// The "upgrade" command's help and options; the exit statuses in its help follow
// RunUpgradeCommand's returns.
struct TUpgradeCommand : TCliCommand {
  TUpgradeCommand()
      : TCliCommand(
            QStringLiteral("upgrade"), QStringLiteral("--target ALIAS DEFINITION.xml [--output FILE]"),
            QStringLiteral("Writes the DDL script that brings the target up to the definition, in the target's own\n"
                           "SQL: CREATE TABLE for each table it lacks, ALTER TABLE ... ADD COLUMN for each column a\n"
                           "table lacks. Nothing is run: \"rowvane-cli execute\" runs the script."),
            CliAliasHelp() +
                QStringLiteral("\nExit status: 0 when the target has everything already, 1 when statements were written,\n"
                               "2 on an error (one line on standard error).\n")) {
    AddPositional(QStringLiteral("DEFINITION.xml"), QStringLiteral("The definition file (\"definition\" writes one)."));
    AddOption(QStringLiteral("target"), QStringLiteral("The database to bring up to the definition (see ALIAS below)."),
              QStringLiteral("ALIAS"));
    AddOption(QStringLiteral("output"),
              QStringLiteral("Write the script to FILE (default: standard output); a regular file or a new name,\n"
                             "neither the definition nor a database of the job."),
              QStringLiteral("FILE"));
  }
};

// The "delete-all" command's help and options; --item may be given several times and is read with
// Values.
struct TDeleteAllCommand : TCliCommand {
  TDeleteAllCommand()
      : TCliCommand(QStringLiteral("delete-all"), QStringLiteral("PROJECT.RVP [--item NAME]... [--output FILE]"),
                    QStringLiteral("Writes the script that deletes every row of the target tables of the project's items\n"
                                   "(those not hidden, or the ones named), one DELETE per table, ordered by the target's\n"
                                   "foreign keys so that a table comes before the tables it references. Nothing is run:\n"
                                   "\"rowvane-cli execute\" runs the script in one transaction."),
                    QStringLiteral("Foreign keys that go round through several tables leave no such order: the command then\n"
                                   "names the tables and writes nothing.\n"
                                   "Exit status: 0 when there is no table to empty, 1 when statements were written, 2 on an\n"
                                   "error (one line on standard error).\n")) {
    AddPositional(QStringLiteral("PROJECT.RVP"), QStringLiteral("The project file."));
    AddOption(QStringLiteral("item"), QStringLiteral("Only the merge setup item of this name (repeatable)."),
              QStringLiteral("NAME"), true);
    AddOption(QStringLiteral("output"),
              QStringLiteral("Write the script to FILE (default: standard output); a regular file or a new name,\n"
                             "neither the project nor a database of the job."),
              QStringLiteral("FILE"));
  }
};

// The project's files that an output must not be: the project and its databases.
QStringList ProjectFiles(const QString& fileName, const TPrjData& project) {
  // Alias files are resolved against the project's folder, so for a project /a/p.RVP a relative
  // database name is taken from /a.
  const QString folder = QFileInfo(fileName).absolutePath();
  return QStringList{fileName} + CliAliasFiles(project.SourceDBAlias(), folder) + CliAliasFiles(project.DestDBAlias(), folder);
}

}  // namespace

// Each help text comes from a fresh command object, so the program's help can show it without
// parsing any arguments.
QString DefinitionHelp() { return TDefinitionCommand().Help(); }
QString UpgradeHelp() { return TUpgradeCommand().Help(); }
QString DeleteAllHelp() { return TDeleteAllCommand().Help(); }

int RunDefinitionCommand(const QStringList& args) {
  TDefinitionCommand a;
  // Parse returns false when it has printed the help, which counts as success.
  if (!a.Parse(args)) return csNothing;
  if (a.Positional().size() != 1) throw ECliError(QStringLiteral("definition needs exactly one project file (see --help)"));
  const QString output = a.Value(QStringLiteral("output"));
  if (output.isEmpty()) throw ECliError(QStringLiteral("definition needs --output (see --help)"));
  const QString fileName = a.Positional().first();
  CliCheckProjectFile(fileName);
  // A first check against the project file alone, before opening it; the databases are only known
  // once the project is read.
  CliCheckOutputFile(output, {fileName}, QStringLiteral("--output"));
  TCliJob job;
  TPrjData& project = job.OpenProject(fileName);
  // The second check adds the source and target databases named by the project's aliases.
  CliCheckOutputFile(output, ProjectFiles(fileName, project), QStringLiteral("--output"));
  // The module writes through an in-memory script page, which the job's DM supplies.
  TMemScriptPage page(job.DM);
  Step(job, QStringLiteral("source: the definition could not be made"),
       [&] { TMakeDDXML::WriteDefinition(job.DM, page, project, output); });
  return csNothing;
}

int RunUpgradeCommand(const QStringList& args) {
  TUpgradeCommand a;
  if (!a.Parse(args)) return csNothing;
  const QString alias = a.Value(QStringLiteral("target"));
  // An alias of only spaces counts as missing.
  if (alias.trimmed().isEmpty()) throw ECliError(QStringLiteral("upgrade needs --target (see --help)"));
  if (a.Positional().size() != 1) throw ECliError(QStringLiteral("upgrade needs exactly one definition file (see --help)"));
  const QString definition = a.Positional().first();
  const QString output = a.Value(QStringLiteral("output"));
  // There is no project here: the output must be neither the definition nor a file of the target
  // alias.
  if (!ToStdout(output)) CliCheckOutputFile(output, QStringList{definition} + CliAliasFiles(alias), QStringLiteral("--output"));
  TCliJob job;
  const QList<TDefinitionTable> tables = TUpgradeDBViaDDXML::ReadDefinition(definition);
  // A bare project holding only the target alias, so that the job can load it and connect to the
  // target.
  TPrjData project;
  project.SetDestDBAlias(alias);
  job.Load(project);
  job.ConnectSide(sdTarget);
  QStringList lines;
  // A failure while building the statements becomes one error line marked with the target side.
  try {
    lines = TUpgradeDBViaDDXML::UpgradeStatements(tables, *job.DM.Connection(sdTarget));
  } catch (const Exception& e) {
    throw ECliError(CliSideMessage(sdTarget, e.Message()));
  }
  WriteOutput(output, ScriptBytes(lines.join(QLatin1Char('\n'))));
  for (const QString& line : lines)
    if (!line.startsWith(QLatin1String("/*"))) return csStatements;
  return csNothing;
}

int RunDeleteAllCommand(const QStringList& args) {
  TDeleteAllCommand a;
  if (!a.Parse(args)) return csNothing;
  if (a.Positional().size() != 1) throw ECliError(QStringLiteral("delete-all needs exactly one project file (see --help)"));
  const QString fileName = a.Positional().first();
  const QString output = a.Value(QStringLiteral("output"));
  CliCheckProjectFile(fileName);
  if (!ToStdout(output)) CliCheckOutputFile(output, {fileName}, QStringLiteral("--output"));
  TCliJob job;
  TPrjData& project = job.OpenProject(fileName);
  if (!ToStdout(output)) CliCheckOutputFile(output, ProjectFiles(fileName, project), QStringLiteral("--output"));
  const QStringList names = a.Values(QStringLiteral("item"));
  // Every named item is checked before connecting: an unknown or hidden name ends the command
  // before anything is written.
  for (const QString& name : names) {
    const TMergeItemBase* item = project.FindByName(name, true);
    if (!item) throw ECliError(QStringLiteral("the project has no item \"%1\"").arg(name));
    if (item->Hidden()) throw ECliError(QStringLiteral("the item \"%1\" is hidden").arg(name));
  }
  TMemScriptPage page(job.DM);
  TDeleteRecordsInTargetFrom command(job.DM, job.Actions, page);
  // Prepare fills ParamsSetups, one row per item, and needs the target connection, hence the
  // fallback message.
  Step(job, QStringLiteral("target: cannot connect"), [&] { command.Prepare(); });
  const int selected = command.ParamsSetups.FieldByName(QStringLiteral("Selected")).Index();
  int chosen = 0;
  // With no --item every row is selected; otherwise only the rows whose item is named. chosen
  // counts the selected rows.
  for (int row = 0; row < command.ParamsSetups.RecordCount(); ++row) {
    const bool take = names.isEmpty() || names.contains(command.ItemOfRow(row)->Name());
    command.ParamsSetups.SetBoolAt(row, selected, take);
    chosen += take ? 1 : 0;
  }
  command.DeleteAll = true;
  QStringList failures;
  Step(job, QStringLiteral("the script could not be made"), [&] { failures = command.Run(); });
  // Any failure of the run ends the command with all of them in one line, and nothing is written.
  if (!failures.isEmpty()) throw ECliError(failures.join(QStringLiteral("; ")));
  WriteOutput(output, ScriptBytes(page.MemEditor.Text()));
  // The status follows the number of selected items, not the script text: one selected item gives
  // csStatements.
  return chosen > 0 ? csStatements : csNothing;
}
