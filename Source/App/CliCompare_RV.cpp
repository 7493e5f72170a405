#include "Source/App/CliCompare_RV.h"

#include "Source/App/CliCommon_RV.h"
#include "Source/Entities/MergeItemBase_RV.h"
#include "Source/Entities/PrjData_RV.h"
#include "Source/System/ExtraObjects/SQLGen_Prj.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cstdio>
#include <memory>

namespace {

// Where the script goes: a file replaced only when the command succeeds, or standard output.
// Lines are collected into blocks so that a large script is written in few calls.
class TScriptOutput {
public:
  explicit TScriptOutput(const QString& fileName) {
    if (fileName.isEmpty() || fileName == QLatin1String("-")) {
      FStdout = std::make_unique<QFile>();
      if (!FStdout->open(stdout, QIODevice::WriteOnly)) throw ECliError(QStringLiteral("cannot write to standard output"));
      FDevice = FStdout.get();
    } else {
      FFile = std::make_unique<QSaveFile>(fileName);
      if (!FFile->open(QIODevice::WriteOnly))
        throw ECliError(QStringLiteral("cannot write the file \"%1\": %2").arg(fileName, FFile->errorString()));
      FDevice = FFile.get();
    }
    FBuffer.reserve(BlockBytes + 4096);
  }

  void Line(QString&& line) {
    // ASCII lines, the usual kind, are narrowed straight into the block.
    const ushort* p = line.utf16();
    const qsizetype n = line.size();
    ushort high = 0;
    for (qsizetype i = 0; i < n; ++i) high |= p[i];
    if (high < 0x80) {
      const qsizetype at = FBuffer.size();
      FBuffer.resize(at + n + 1);
      char* out = FBuffer.data() + at;
      for (qsizetype i = 0; i < n; ++i) out[i] = char(p[i]);
      out[n] = '\n';
    } else {
      FBuffer += line.toUtf8();
      FBuffer += '\n';
    }
    if (FBuffer.size() >= BlockBytes) Flush();
  }

  void Commit() {
    Flush();
    if (FFile && !FFile->commit())
      throw ECliError(QStringLiteral("cannot write the file \"%1\": %2").arg(FFile->fileName(), FFile->errorString()));
    if (FStdout) FStdout->flush();
  }

private:
  void Flush() {
    if (!FBuffer.isEmpty() && FDevice->write(FBuffer) != FBuffer.size())
      throw ECliError(QStringLiteral("cannot write the script: %1").arg(FDevice->errorString()));
    FBuffer.resize(0);  // the block's room is kept for the next one
  }

  static constexpr qsizetype BlockBytes = qsizetype(1) << 20;

  std::unique_ptr<QFile> FStdout;
  std::unique_ptr<QSaveFile> FFile;
  QIODevice* FDevice = nullptr;
  QByteArray FBuffer;
};

void PrintSummary(const TCliItemSummary& s) {
  std::fprintf(stderr, "%s\n", s.Line().toUtf8().constData());
  std::fflush(stderr);
}

// Runs the listed items of the loaded project; the exit status by the statements written.
int RunItems(TCliJob& job, const QList<int>& items, TCliMode mode, const QString& output, bool summary) {
  TScriptOutput out(output);
  int statements = 0;
  for (int index : items) {
    job.GoToItem(index);
    const TCliItemSummary s = job.RunItem(mode, [&out](QString&& line) { out.Line(std::move(line)); });
    statements += s.Inserts + s.Updates + s.Deletes;
    if (summary) PrintSummary(s);
  }
  out.Commit();
  return statements > 0 ? csStatements : csNothing;
}

}  // namespace

namespace {

struct TCompareCommand : TCliCommand {
  TCompareCommand()
      : TCliCommand(QStringLiteral("compare"),
                    QStringLiteral("PROJECT.RVP [--item NAME]... [--mode MODE] [--output FILE] [--summary]"),
                    QStringLiteral("For each named item (default: every item that is not hidden), in project order: connect\n"
                                   "both sides, load the source and the target, apply the marking of MODE and append the\n"
                                   "item's statements to the script."),
                    QStringLiteral("A relative sqlite:PATH in the project is taken from the project's folder.\n"
                                   "Questions: none has a default; a question ends the command with status 2 and its text.\n"
                                   "Exit status: 0 when the script holds no statement, 1 when it holds at least one,\n"
                                   "2 on an error (one line on standard error).\n")) {
    TCliCommand& c = *this;
    c.AddPositional(QStringLiteral("PROJECT.RVP"), QStringLiteral("The project file."));
    c.AddOption(QStringLiteral("item"), QStringLiteral("An item of the project, by name; may be repeated."),
                QStringLiteral("NAME"), true);
    c.AddOption(QStringLiteral("mode"),
                QStringLiteral("sync (copy, change and delete; the default), sync-no-delete, copy, change,\n"
                               "delete-target-only or none."),
                QStringLiteral("MODE"));
    c.AddOption(QStringLiteral("output"),
                QStringLiteral("Write the script to FILE (default: standard output). FILE is replaced only when the\n"
                               "command succeeds; it must be a regular file or a new name, and neither the project\n"
                               "nor a database of the job."),
                QStringLiteral("FILE"));
    c.AddOption(QStringLiteral("summary"),
                QStringLiteral(
                    "One line per item on standard error:\nNAME: N inserts, N updates, N deletes, N different, N target-only"));
  }
};

struct TDiffCommand : TCliCommand {
  TDiffCommand()
      : TCliCommand(
            QStringLiteral("diff"),
            QStringLiteral(
                "--source ALIAS --target ALIAS --key KEYSPEC (--table NAME | --source-query SQL\n"
                "       --target-query SQL --target-table NAME) [--identity FIELD] [--mode MODE] [--output FILE] [--summary]"),
            QStringLiteral("Compares one item given on the command line and writes the statements that make the\n"
                           "target match the source."),
            CliAliasHelp() + QStringLiteral("\nExit status: 0 when the script holds no statement, 1 when it holds at least one,\n"
                                            "2 on an error (one line on standard error).\n")) {
    TCliCommand& c = *this;
    c.AddOption(QStringLiteral("source"), QStringLiteral("The source database (see ALIAS below)."), QStringLiteral("ALIAS"));
    c.AddOption(QStringLiteral("target"), QStringLiteral("The target database (see ALIAS below)."), QStringLiteral("ALIAS"));
    c.AddOption(QStringLiteral("key"), QStringLiteral("The key field names, separated by \";\"."), QStringLiteral("KEYSPEC"));
    c.AddOption(QStringLiteral("table"),
                QStringLiteral("The table on both sides (SELECT * FROM NAME; the statements are written for NAME);\n"
                               "NAME is one table name, quoted where a side needs it."),
                QStringLiteral("NAME"));
    c.AddOption(QStringLiteral("source-query"), QStringLiteral("The source's query, SQL text used as it is."),
                QStringLiteral("SQL"));
    c.AddOption(QStringLiteral("target-query"), QStringLiteral("The target's query, SQL text used as it is."),
                QStringLiteral("SQL"));
    c.AddOption(QStringLiteral("target-table"),
                QStringLiteral("The table the statements are written for, SQL text written into them as it is."),
                QStringLiteral("NAME"));
    c.AddOption(QStringLiteral("identity"), QStringLiteral("A target column that is never written (an identity column)."),
                QStringLiteral("FIELD"));
    c.AddOption(QStringLiteral("mode"),
                QStringLiteral("sync (the default), sync-no-delete, copy, change, delete-target-only, none."),
                QStringLiteral("MODE"));
    c.AddOption(QStringLiteral("output"),
                QStringLiteral("Write the script to FILE (default: standard output); a regular file or a new name,\n"
                               "not a database of the job."),
                QStringLiteral("FILE"));
    c.AddOption(QStringLiteral("summary"),
                QStringLiteral("One line on standard error:\nNAME: N inserts, N updates, N deletes, N different, N target-only"));
  }
};

bool ToStdout(const QString& output) { return output.isEmpty() || output == QLatin1String("-"); }

}  // namespace

QString CompareHelp() { return TCompareCommand().Help(); }
QString DiffHelp() { return TDiffCommand().Help(); }

int RunCompareCommand(const QStringList& args) {
  TCompareCommand a;
  if (!a.Parse(args)) return csNothing;
  if (a.Positional().size() != 1) throw ECliError(QStringLiteral("compare needs exactly one project file (see --help)"));
  const TCliMode mode = ParseCliMode(a.Value(QStringLiteral("mode"), QStringLiteral("sync")));
  const QString fileName = a.Positional().first();
  const QString output = a.Value(QStringLiteral("output"));
  CliCheckProjectFile(fileName);
  if (!ToStdout(output)) CliCheckOutputFile(output, {fileName}, QStringLiteral("--output"));

  TCliJob job;
  const TPrjData& project = job.OpenProject(fileName);
  if (!ToStdout(output)) {
    // The databases the project names, found as its connections find them.
    const QString folder = QFileInfo(fileName).absolutePath();
    CliCheckOutputFile(
        output,
        QStringList{fileName} + CliAliasFiles(project.SourceDBAlias(), folder) + CliAliasFiles(project.DestDBAlias(), folder),
        QStringLiteral("--output"));
  }
  QList<int> items;
  const QStringList names = a.Values(QStringLiteral("item"));
  for (const QString& name : names)
    if (!project.FindByName(name, true)) throw ECliError(QStringLiteral("the project has no item \"%1\"").arg(name));
  for (int i = 0; i < project.Count(); ++i) {
    const TMergeItemBase* item = project.GetItem(i);
    if (names.isEmpty() ? !item->Hidden() : names.contains(item->Name())) items << i;
  }
  return RunItems(job, items, mode, output, a.Flag(QStringLiteral("summary")));
}

int RunDiffCommand(const QStringList& args) {
  TDiffCommand a;
  if (!a.Parse(args)) return csNothing;
  if (!a.Positional().isEmpty())
    throw ECliError(QStringLiteral("unexpected argument \"%1\" (see --help)").arg(a.Positional().first()));
  for (const char* needed : {"source", "target", "key"})
    if (a.Value(QString::fromLatin1(needed)).trimmed().isEmpty())
      throw ECliError(QStringLiteral("diff needs --%1 (see --help)").arg(QString::fromLatin1(needed)));
  const bool byTable = a.Has(QStringLiteral("table"));
  const bool byQueries =
      a.Has(QStringLiteral("source-query")) || a.Has(QStringLiteral("target-query")) || a.Has(QStringLiteral("target-table"));
  if (byTable == byQueries)
    throw ECliError(QStringLiteral("diff needs either --table or all of --source-query, --target-query and --target-table"));
  if (byQueries)
    for (const char* needed : {"source-query", "target-query", "target-table"})
      if (a.Value(QString::fromLatin1(needed)).trimmed().isEmpty())
        throw ECliError(
            QStringLiteral("diff needs --%1 with --source-query/--target-query (see --help)").arg(QString::fromLatin1(needed)));
  const TCliMode mode = ParseCliMode(a.Value(QStringLiteral("mode"), QStringLiteral("sync")));
  const QString table = byTable ? a.Value(QStringLiteral("table")) : a.Value(QStringLiteral("target-table"));
  const QString output = a.Value(QStringLiteral("output"));
  if (!ToStdout(output))
    CliCheckOutputFile(output,
                       CliAliasFiles(a.Value(QStringLiteral("source"))) + CliAliasFiles(a.Value(QStringLiteral("target"))),
                       QStringLiteral("--output"));

  TCliJob job;
  TPrjData project;
  project.SetSourceDBAlias(a.Value(QStringLiteral("source")));
  project.SetDestDBAlias(a.Value(QStringLiteral("target")));
  auto item = TMergeItemBase::CreateItem(6, &project.Values(), &project);
  item->SetName(table);
  item->SetDestTableName(table);
  item->SetPrimaryKeySpec(a.Value(QStringLiteral("key")));
  item->SetIndentityFieldName(a.Value(QStringLiteral("identity")));
  project.Add(std::move(item));
  job.Load(project);
  job.GoToItem(0);
  job.ConnectSide(sdSource);
  job.ConnectSide(sdTarget);
  if (byTable) {
    // --table names one table: a name, never SQL text. Each side reads it quoted by its own
    // rules, and the statements name it as the target reads it (--target-table, like a typed
    // target table name, is SQL text and used as written).
    for (TSide side : {sdSource, sdTarget})
      job.View.QueryOverride[side] = QStringLiteral("SELECT * FROM ") + TSqlDialect::Of(*job.DM.Connection(side)).Name(table);
    project.GetItem(0)->SetDestTableName(TSqlDialect::Of(*job.DM.Connection(sdTarget)).Name(table));
    job.Load(project);
    job.GoToItem(0);
  } else {
    job.View.QueryOverride[sdSource] = a.Value(QStringLiteral("source-query"));
    job.View.QueryOverride[sdTarget] = a.Value(QStringLiteral("target-query"));
  }
  return RunItems(job, {0}, mode, output, a.Flag(QStringLiteral("summary")));
}
