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
    if (FFile && !FFile->commit()) throw ECliError(QStringLiteral("cannot write the file \"%1\": %2").arg(FFile->fileName(), FFile->errorString()));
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

QString CompareHelp() {
  return QStringLiteral(
      "Usage: rowvane-cli compare PROJECT.RVP [--item NAME]... [--mode MODE] [--output FILE] [--summary]\n"
      "\n"
      "For each named item (default: every item that is not hidden), in project order: connect\n"
      "both sides, load the source and the target, apply the marking of MODE and append the\n"
      "item's statements to the script.\n"
      "\n"
      "  --item NAME     an item of the project, by name; may be repeated\n"
      "  --mode MODE     sync (copy, change and delete; the default), sync-no-delete, copy,\n"
      "                  change, delete-target-only or none\n"
      "  --output FILE   write the script to FILE (default: standard output); the file is\n"
      "                  replaced only when the command succeeds\n"
      "  --summary       one line per item on standard error:\n"
      "                  NAME: N inserts, N updates, N deletes, N different, N target-only\n"
      "\n"
      "Questions: none has a default; a question ends the command with status 2 and its text.\n"
      "Exit status: 0 when the script holds no statement, 1 when it holds at least one,\n"
      "2 on an error (one line on standard error).\n");
}

QString DiffHelp() {
  return QStringLiteral(
      "Usage: rowvane-cli diff --source ALIAS --target ALIAS --key KEYSPEC\n"
      "                        (--table NAME | --source-query SQL --target-query SQL --target-table NAME)\n"
      "                        [--identity FIELD] [--mode MODE] [--output FILE] [--summary]\n"
      "\n"
      "Compares one item given on the command line and writes the statements that make the\n"
      "target match the source.\n"
      "\n"
      "  --source ALIAS, --target ALIAS\n"
      "                  an ODBC data source name, an ODBC connection string, sqlite:PATH, or\n"
      "                  one of the two demo aliases\n"
      "  --key KEYSPEC   the key field names, separated by \";\"\n"
      "  --table NAME    the table on both sides (SELECT * FROM NAME; the statements are written\n"
      "                  for NAME); NAME is one table name, quoted where a side needs it\n"
      "  --source-query SQL, --target-query SQL, --target-table NAME\n"
      "                  the two queries and the table the statements are written for, as SQL\n"
      "                  text written into them as it is\n"
      "  --identity FIELD  a target column that is never written (an identity column)\n"
      "  --mode MODE     sync (the default), sync-no-delete, copy, change, delete-target-only, none\n"
      "  --output FILE   write the script to FILE (default: standard output)\n"
      "  --summary       one line on standard error:\n"
      "                  NAME: N inserts, N updates, N deletes, N different, N target-only\n"
      "\n"
      "Exit status: 0 when the script holds no statement, 1 when it holds at least one,\n"
      "2 on an error (one line on standard error).\n");
}

int RunCompareCommand(const QStringList& args) {
  const TCliArgs a(args, {QStringLiteral("item"), QStringLiteral("mode"), QStringLiteral("output")},
                   {QStringLiteral("summary")}, {QStringLiteral("item")});
  if (a.Help()) {
    std::fputs(CompareHelp().toUtf8().constData(), stdout);
    return csNothing;
  }
  if (a.Positional().size() != 1) throw ECliError(QStringLiteral("compare needs exactly one project file (see --help)"));
  const TCliMode mode = ParseCliMode(a.Value(QStringLiteral("mode"), QStringLiteral("sync")));
  const QString fileName = a.Positional().first();

  TCliJob job;
  const TPrjData& project = job.OpenProject(fileName);
  QList<int> items;
  const QStringList names = a.Values(QStringLiteral("item"));
  for (const QString& name : names)
    if (!project.FindByName(name, true)) throw ECliError(QStringLiteral("the project has no item \"%1\"").arg(name));
  for (int i = 0; i < project.Count(); ++i) {
    const TMergeItemBase* item = project.GetItem(i);
    if (names.isEmpty() ? !item->Hidden() : names.contains(item->Name())) items << i;
  }
  return RunItems(job, items, mode, a.Value(QStringLiteral("output")), a.Flag(QStringLiteral("summary")));
}

int RunDiffCommand(const QStringList& args) {
  const TCliArgs a(args,
                   {QStringLiteral("source"), QStringLiteral("target"), QStringLiteral("key"), QStringLiteral("table"),
                    QStringLiteral("source-query"), QStringLiteral("target-query"), QStringLiteral("target-table"),
                    QStringLiteral("identity"), QStringLiteral("mode"), QStringLiteral("output")},
                   {QStringLiteral("summary")});
  if (a.Help()) {
    std::fputs(DiffHelp().toUtf8().constData(), stdout);
    return csNothing;
  }
  if (!a.Positional().isEmpty()) throw ECliError(QStringLiteral("unexpected argument \"%1\" (see --help)").arg(a.Positional().first()));
  for (const char* needed : {"source", "target", "key"})
    if (a.Value(QString::fromLatin1(needed)).trimmed().isEmpty())
      throw ECliError(QStringLiteral("diff needs --%1 (see --help)").arg(QString::fromLatin1(needed)));
  const bool byTable = a.Has(QStringLiteral("table"));
  const bool byQueries = a.Has(QStringLiteral("source-query")) || a.Has(QStringLiteral("target-query")) ||
                         a.Has(QStringLiteral("target-table"));
  if (byTable == byQueries)
    throw ECliError(QStringLiteral("diff needs either --table or all of --source-query, --target-query and --target-table"));
  if (byQueries)
    for (const char* needed : {"source-query", "target-query", "target-table"})
      if (a.Value(QString::fromLatin1(needed)).trimmed().isEmpty())
        throw ECliError(QStringLiteral("diff needs --%1 with --source-query/--target-query (see --help)").arg(QString::fromLatin1(needed)));
  const TCliMode mode = ParseCliMode(a.Value(QStringLiteral("mode"), QStringLiteral("sync")));
  const QString table = byTable ? a.Value(QStringLiteral("table")) : a.Value(QStringLiteral("target-table"));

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
      job.View.QueryOverride[side] =
          QStringLiteral("SELECT * FROM ") + TSqlDialect::Of(*job.DM.Connection(side)).Name(table);
    project.GetItem(0)->SetDestTableName(TSqlDialect::Of(*job.DM.Connection(sdTarget)).Name(table));
    job.Load(project);
    job.GoToItem(0);
  } else {
    job.View.QueryOverride[sdSource] = a.Value(QStringLiteral("source-query"));
    job.View.QueryOverride[sdTarget] = a.Value(QStringLiteral("target-query"));
  }
  return RunItems(job, {0}, mode, a.Value(QStringLiteral("output")), a.Flag(QStringLiteral("summary")));
}
