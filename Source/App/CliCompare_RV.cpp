/*
 * Runs the compare and diff commands. Each builds a TCliCommand with its options, parses and
 * checks the arguments, and checks output files against the files of the job, then sets up a
 * TCliJob. Compare opens a project file and picks items by name, or every item that is not hidden.
 * Diff builds a one-item project from the command line and connects both sides itself so that
 * table names can be quoted per side. Both end in RunItems, which runs each item streamed or
 * whole, sends statements to the script output, gathers undo lines in reversed blocks and commits
 * only after every item has run.
 */
#include "Source/App/CliCompare_RV.h"

#include "Source/App/CliCommon_RV.h"
#include "Source/App/CliProgress_RV.h"
#include "Source/App/CliScriptOutput_RV.h"
#include "Source/App/CliStream_RV.h"
#include "Source/Entities/MergeItemBase_RV.h"
#include "Source/Entities/PrjData_RV.h"
#include "Source/System/ExtraObjects/SQLGen_Prj.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cstdio>
#include <memory>

namespace {

void PrintSummary(const TCliItemSummary& s) {
  // The progress line is cleared through CliEraseProgressLine before the summary is written, so
  // the summary is not appended to it.
  CliEraseProgressLine();
  std::fprintf(stderr, "%s\n", s.Line().toUtf8().constData());
  std::fflush(stderr);
}

// What a compare or diff command writes besides the statements.
struct TRunOptions {
  QString Output;  // the script's file; empty or "-": standard output
  QString Undo;  // the undo script's file; empty: none
  bool Summary = false;
  bool Progress = false;  // the progress line is drawn
  // smAuto tries streaming and reads an item whole when streaming is refused.
  TCliStreamMode Stream = smAuto;
  // Handed to each item; RunItems sets MakeUndo in its own copy from whether Undo names a file.
  TCliItemOptions Item;
};

// Runs the listed items of the loaded project; the exit status by the statements written. The
// undo script undoes the items in the reverse order of the script; both files are replaced only
// when every item has succeeded.
int RunItems(TCliJob& job, const QList<int>& items, TCliMode mode, const TRunOptions& options) {
  // Ctrl+C stops the command between its steps, before anything is committed.
  TCliProgress progress(options.Progress);
  TScriptOutput out(options.Output);
  // An undo output exists only when --undo named a file, and its presence alone turns MakeUndo on
  // for every item.
  std::unique_ptr<TScriptOutput> undo = options.Undo.isEmpty() ? nullptr : std::make_unique<TScriptOutput>(options.Undo);
  TCliItemOptions itemOptions = options.Item;
  itemOptions.MakeUndo = undo != nullptr;
  int statements = 0, gaps = 0;
  QList<QStringList> undoBlocks;
  for (int index : items) {
    job.GoToItem(index);
    TCliItemSummary s;
    QString whyNot;
    // Streaming is tried only when the mode is not off; a refused item leaves its reason in
    // whyNot. With require that ends the command, and with auto the item is read whole instead.
    const bool streamed = options.Stream != smOff && RunItemStreamed(job, mode, out, itemOptions, s, whyNot);
    if (!streamed && options.Stream == smRequire)
      throw ECliError(QStringLiteral("the item \"%1\" cannot be streamed: %2").arg(job.ItemName(), whyNot));
    if (!streamed)
      s = job.RunItem(
          mode, [&out](QString&& line) { out.Line(std::move(line)); }, itemOptions);
    // Example: 2 inserts and 1 update in one item and nothing in the next give 3 statements, so
    // the status is csStatements, 1.
    statements += s.Inserts + s.Updates + s.Deletes;
    gaps += s.UndoGaps;
    // Each item's block goes to the front, so items A then B give blocks B, A; lines within a
    // block keep their order.
    if (undo) undoBlocks.prepend(std::move(s.Undo));
    if (options.Summary) PrintSummary(s);
  }
  if (undo) {
    // The undo lines are written only after every item has run, because only then is the reversed
    // order complete.
    for (QStringList& block : undoBlocks)
      for (QString& line : block) undo->Line(std::move(line));
    // A row the undo script cannot put back is said, not left to be found later.
    if (gaps > 0)
      CliPrintError(QStringLiteral("the undo script cannot undo %1 (see its comments)")
                        .arg(gaps == 1 ? QStringLiteral("1 statement") : QStringLiteral("%1 statements").arg(gaps)));
  }
  // The script is committed before the undo script, and only after every item has succeeded.
  out.Commit();
  if (undo) undo->Commit();
  return statements > 0 ? csStatements : csNothing;
}

}  // namespace

namespace {

// The options compare and diff share: compare rules, the undo script, the guard and the key report.
void AddComparisonOptions(TCliCommand& c) {
  // Only declares the options; CommandLineRules and RunOptionsOf read them. ignore and rule may
  // repeat, undo and stream take one value each, and guard, progress, quiet and
  // allow-duplicate-keys are switches.
  c.AddOption(QStringLiteral("ignore"),
              QStringLiteral("Leave the column COL out of the comparison (of every item); may be repeated."),
              QStringLiteral("COL"), true);
  c.AddOption(QStringLiteral("rule"),
              QStringLiteral("A compare rule for the column COL (\"*\": every column), added to the items' own;\n"
                             "may be repeated. RULE: ignore, nocase (text without regard to case), trim (leading\n"
                             "and trailing blanks do not count), null-empty (NULL equals empty text), abs=NUMBER,\n"
                             "rel=NUMBER (numbers within an absolute or relative tolerance), time=s, time=ms\n"
                             "(date-times compared to the second or millisecond); several joined by \",\".\n"
                             "COL is everything before the last \":\". A value written to the target is always\n"
                             "the source's own value."),
              QStringLiteral("COL:RULE"), true);
  c.AddOption(QStringLiteral("undo"),
              QStringLiteral("Also write the undo script to FILE: the statements that put the target back as it\n"
                             "was before the script ran, the inverse of each statement in reverse order. FILE is\n"
                             "replaced only when the command succeeds and follows the rules of --output."),
              QStringLiteral("FILE"));
  c.AddOption(QStringLiteral("guard"),
              QStringLiteral("Guard every item's UPDATE and DELETE statements (as the item setting does): each\n"
                             "also requires the old values of the compared columns, and execute checks that each\n"
                             "changed exactly one row; otherwise it rolls back and names the statement and the row."));
  c.AddOption(QStringLiteral("progress"),
              QStringLiteral("Show how far the command has come on a line of standard error (the default when\n"
                             "standard error is a terminal). Ctrl+C stops the command: status 2, FILE of --output\n"
                             "and --undo left as they were."));
  c.AddOption(QStringLiteral("quiet"), QStringLiteral("No progress line."));
  c.AddOption(QStringLiteral("stream"),
              QStringLiteral("How the sides are read: auto (the default) streams an item when it can and reads it\n"
                             "whole otherwise, off always reads it whole, require streams or ends the command. A\n"
                             "streamed item's sides are read a block at a time and compared as they come, so memory\n"
                             "stays small whatever the row count; the script is the same. An item streams when both\n"
                             "sides come in ascending order of its key (whole numbers or texts, no NULL, no key twice)\n"
                             "and it has no lookup fields and no --undo."),
              QStringLiteral("MODE"));
  c.AddOption(QStringLiteral("allow-duplicate-keys"),
              QStringLiteral("Go on when the key does not single out every row (a NULL key field, a key that\n"
                             "several rows of a side have): the report goes to standard error, rows with a NULL\n"
                             "key are left as they are and no UPDATE or DELETE is written for a key that several\n"
                             "target rows have. Without it such rows end the command with status 2 before\n"
                             "anything is marked."));
}

struct TCompareCommand : TCliCommand {
  // Name, synopsis, description and notes go to the base class, which builds the help from them;
  // the options then appear in the order they are added.
  TCompareCommand()
      : TCliCommand(QStringLiteral("compare"),
                    QStringLiteral("PROJECT.RVP [--item NAME]... [--mode MODE] [--output FILE] [--summary]\n"
                                   "       [--undo FILE] [--guard] [--allow-duplicate-keys] [--stream MODE] [--progress]\n"
                                   "       [--quiet] [--ignore COL]... [--rule COL:RULE]..."),
                    QStringLiteral("For each named item (default: every item that is not hidden), in project order: connect\n"
                                   "both sides, load the source and the target, apply the marking of MODE and append the\n"
                                   "item's statements to the script."),
                    QStringLiteral("A relative sqlite:PATH in the project is taken from the project's folder.\n"
                                   "Questions: none has a default; a question ends the command with status 2 and its text.\n"
                                   "Exit status: 0 when the script holds no statement, 1 when it holds at least one,\n"
                                   "2 on an error (one line on standard error).\n")) {
    // c is this object seen as its TCliCommand base.
    TCliCommand& c = *this;
    c.AddPositional(QStringLiteral("PROJECT.RVP"), QStringLiteral("The project file."));
    // Repeatable, so several --item values are kept and not refused as repeats.
    c.AddOption(QStringLiteral("item"), QStringLiteral("An item of the project, by name; may be repeated."),
                QStringLiteral("NAME"), true);
    c.AddOption(QStringLiteral("mode"),
                QStringLiteral("sync (copy, change and delete; the default), sync-no-delete, copy, change,\n"
                               "delete-target-only or none."),
                QStringLiteral("MODE"));
    // Only declared here; RunOptionsOf checks the file against the project and the job's
    // databases.
    c.AddOption(QStringLiteral("output"),
                QStringLiteral("Write the script to FILE (default: standard output). FILE is replaced only when the\n"
                               "command succeeds; it must be a regular file or a new name, and neither the project\n"
                               "nor a database of the job."),
                QStringLiteral("FILE"));
    c.AddOption(QStringLiteral("summary"),
                QStringLiteral(
                    "One line per item on standard error:\nNAME: N inserts, N updates, N deletes, N different, N target-only"));
    AddComparisonOptions(c);
  }
};

struct TDiffCommand : TCliCommand {
  TDiffCommand()
      : TCliCommand(
            QStringLiteral("diff"),
            QStringLiteral(
                "--source ALIAS --target ALIAS --key KEYSPEC (--table NAME | --source-query SQL\n"
                "       --target-query SQL --target-table NAME) [--identity FIELD] [--mode MODE] [--output FILE] [--summary]\n"
                "       [--undo FILE] [--guard] [--allow-duplicate-keys] [--stream MODE] [--progress] [--quiet]\n"
                "       [--ignore COL]... [--rule COL:RULE]..."),
            QStringLiteral("Compares one item given on the command line and writes the statements that make the\n"
                           "target match the source."),
            CliAliasHelp() + QStringLiteral("\nExit status: 0 when the script holds no statement, 1 when it holds at least one,\n"
                                            "2 on an error (one line on standard error).\n")) {
    TCliCommand& c = *this;
    // The parser does not require source, target or key; RunDiffCommand checks that each is given
    // and not blank.
    c.AddOption(QStringLiteral("source"), QStringLiteral("The source database (see ALIAS below)."), QStringLiteral("ALIAS"));
    c.AddOption(QStringLiteral("target"), QStringLiteral("The target database (see ALIAS below)."), QStringLiteral("ALIAS"));
    c.AddOption(QStringLiteral("key"), QStringLiteral("The key field names, separated by \";\"."), QStringLiteral("KEYSPEC"));
    // --table and the three query options are both optional here; RunDiffCommand requires exactly
    // one of the two forms.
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
    AddComparisonOptions(c);
  }
};

// Both an empty value and "-" mean standard output; "./-" names a file.
bool ToStdout(const QString& output) { return output.isEmpty() || output == QLatin1String("-"); }

// The compare rules of --ignore and --rule; ECliError for one that is no rule.
TCompareRules CommandLineRules(const TCliCommand& a) {
  TCompareRules rules;
  QString error;
  // --ignore columns are added before the --rule texts. An empty column is refused, and AddText
  // supplies its own reason for a rule it cannot read.
  for (const QString& column : a.Values(QStringLiteral("ignore"))) {
    if (column.isEmpty()) throw ECliError(QStringLiteral("--ignore needs a column name"));
    TColumnRule ignore;
    ignore.Ignore = true;
    rules.Add(column, ignore);
  }
  for (const QString& rule : a.Values(QStringLiteral("rule")))
    if (!rules.AddText(rule, error)) throw ECliError(QStringLiteral("--rule: ") + error);
  return rules;
}

// The options that compare and diff share, the files among them checked: --undo must name a
// file that is neither --output nor one of the protected files.
TRunOptions RunOptionsOf(const TCliCommand& a, const QStringList& protectedFiles) {
  // Output and undo are compared by absolute path to refuse the same name twice. The output is
  // also added to the undo's protected files, so the device and inode check catches two names for
  // one file.
  TRunOptions options;
  options.Output = a.Value(QStringLiteral("output"));
  options.Undo = a.Value(QStringLiteral("undo"));
  options.Summary = a.Flag(QStringLiteral("summary"));
  options.Item.AllowKeyProblems = a.Flag(QStringLiteral("allow-duplicate-keys"));
  options.Progress = CliShowsProgress(a.Flag(QStringLiteral("progress")), a.Flag(QStringLiteral("quiet")));
  // The stream mode defaults to "auto" when the option is absent.
  options.Stream = ParseCliStreamMode(a.Value(QStringLiteral("stream"), QStringLiteral("auto")));
  if (!ToStdout(options.Output)) CliCheckOutputFile(options.Output, protectedFiles, QStringLiteral("--output"));
  // Has, not Value, is tested, so --undo given empty or as "-" is refused rather than ignored.
  if (a.Has(QStringLiteral("undo"))) {
    if (ToStdout(options.Undo)) throw ECliError(QStringLiteral("--undo needs a file name (see --help)"));
    if (!ToStdout(options.Output) && QFileInfo(options.Undo).absoluteFilePath() == QFileInfo(options.Output).absoluteFilePath())
      throw ECliError(QStringLiteral("--undo and --output name the same file \"%1\"").arg(options.Undo));
    CliCheckOutputFile(options.Undo, ToStdout(options.Output) ? protectedFiles : protectedFiles + QStringList{options.Output},
                       QStringLiteral("--undo"));
  }
  return options;
}

}  // namespace

QString CompareHelp() { return TCompareCommand().Help(); }
QString DiffHelp() { return TDiffCommand().Help(); }

int RunCompareCommand(const QStringList& args) {
  TCompareCommand a;
  // When help was asked for, it has been printed and the status is csNothing, 0.
  if (!a.Parse(args)) return csNothing;
  if (a.Positional().size() != 1) throw ECliError(QStringLiteral("compare needs exactly one project file (see --help)"));
  const TCliMode mode = ParseCliMode(a.Value(QStringLiteral("mode"), QStringLiteral("sync")));
  const QString fileName = a.Positional().first();
  // The options are checked a first time with only the project protected, so bad arguments end the
  // command before the modules start; that result is discarded.
  CliCheckProjectFile(fileName);
  RunOptionsOf(a, {fileName});

  TCliJob job;
  const TPrjData& project = job.OpenProject(fileName);
  // The databases the project names, found as its connections find them.
  const QString folder = QFileInfo(fileName).absolutePath();
  // This second reading is the one used: it also protects the database files the project's aliases
  // name, resolved from the project's folder.
  const TRunOptions options = RunOptionsOf(
      a, QStringList{fileName} + CliAliasFiles(project.SourceDBAlias(), folder) + CliAliasFiles(project.DestDBAlias(), folder));
  // The guard switch and the command-line compare rules are set on DM before any item runs.
  job.DM.GuardAllItems = a.Flag(QStringLiteral("guard"));
  job.DM.ExtraCompareRules = CommandLineRules(a);
  QList<int> items;
  const QStringList names = a.Values(QStringLiteral("item"));
  // Every name is checked before any item runs, so a misspelled name ends the command with nothing
  // written.
  for (const QString& name : names)
    if (!project.FindByName(name, true)) throw ECliError(QStringLiteral("the project has no item \"%1\"").arg(name));
  // Items run in project order, not the order given. A named hidden item is included, and a name
  // given twice runs once.
  for (int i = 0; i < project.Count(); ++i) {
    const TMergeItemBase* item = project.GetItem(i);
    if (names.isEmpty() ? !item->Hidden() : names.contains(item->Name())) items << i;
  }
  return RunItems(job, items, mode, options);
}

int RunDiffCommand(const QStringList& args) {
  TDiffCommand a;
  if (!a.Parse(args)) return csNothing;
  if (!a.Positional().isEmpty())
    throw ECliError(QStringLiteral("unexpected argument \"%1\" (see --help)").arg(a.Positional().first()));
  // Values are trimmed, so a value of blanks counts as missing.
  for (const char* needed : {"source", "target", "key"})
    if (a.Value(QString::fromLatin1(needed)).trimmed().isEmpty())
      throw ECliError(QStringLiteral("diff needs --%1 (see --help)").arg(QString::fromLatin1(needed)));
  const bool byTable = a.Has(QStringLiteral("table"));
  const bool byQueries =
      a.Has(QStringLiteral("source-query")) || a.Has(QStringLiteral("target-query")) || a.Has(QStringLiteral("target-table"));
  // Equal flags mean both forms were given or neither was, and either way is refused.
  if (byTable == byQueries)
    throw ECliError(QStringLiteral("diff needs either --table or all of --source-query, --target-query and --target-table"));
  // Once any of the three query options appears, all three are required and must not be blank.
  if (byQueries)
    for (const char* needed : {"source-query", "target-query", "target-table"})
      if (a.Value(QString::fromLatin1(needed)).trimmed().isEmpty())
        throw ECliError(
            QStringLiteral("diff needs --%1 with --source-query/--target-query (see --help)").arg(QString::fromLatin1(needed)));
  const TCliMode mode = ParseCliMode(a.Value(QStringLiteral("mode"), QStringLiteral("sync")));
  // The table is --table's value, or --target-table's; it becomes the item's name and its target
  // table.
  const QString table = byTable ? a.Value(QStringLiteral("table")) : a.Value(QStringLiteral("target-table"));
  // Only the alias database files are protected. There is no project file, and with no base folder
  // relative paths resolve from the current folder.
  const TRunOptions options =
      RunOptionsOf(a, CliAliasFiles(a.Value(QStringLiteral("source"))) + CliAliasFiles(a.Value(QStringLiteral("target"))));

  TCliJob job;
  job.DM.GuardAllItems = a.Flag(QStringLiteral("guard"));
  job.DM.ExtraCompareRules = CommandLineRules(a);
  // A project is built in memory with one item; Load mirrors it into the item table and
  // GoToItem(0) selects it.
  TPrjData project;
  project.SetSourceDBAlias(a.Value(QStringLiteral("source")));
  project.SetDestDBAlias(a.Value(QStringLiteral("target")));
  // The item takes the key spec and the identity field as typed, with the table as both its name
  // and its target table.
  auto item = TMergeItemBase::CreateItem(6, &project.Values(), &project);
  item->SetName(table);
  item->SetDestTableName(table);
  item->SetPrimaryKeySpec(a.Value(QStringLiteral("key")));
  item->SetIndentityFieldName(a.Value(QStringLiteral("identity")));
  project.Add(std::move(item));
  job.Load(project);
  job.GoToItem(0);
  // Both sides are connected before the queries are set, because quoting by each side's rules
  // needs that side's live connection.
  job.ConnectSide(sdSource);
  job.ConnectSide(sdTarget);
  if (byTable) {
    // --table names one table: a name, never SQL text. Each side reads it quoted by its own
    // rules, and the statements name it as the target reads it (--target-table, like a typed
    // target table name, is SQL text and used as written).
    for (TSide side : {sdSource, sdTarget})
      job.View.QueryOverride[side] = QStringLiteral("SELECT * FROM ") + TSqlDialect::Of(*job.DM.Connection(side)).Name(table);
    // The target table becomes the target's quoted form. The project is loaded and the item
    // selected again so the item table holds the new name.
    project.GetItem(0)->SetDestTableName(TSqlDialect::Of(*job.DM.Connection(sdTarget)).Name(table));
    job.Load(project);
    job.GoToItem(0);
  } else {
    // The query texts are used exactly as given, and the target table name set earlier stays as
    // typed.
    job.View.QueryOverride[sdSource] = a.Value(QStringLiteral("source-query"));
    job.View.QueryOverride[sdTarget] = a.Value(QStringLiteral("target-query"));
  }
  // Diff always runs the single item at index 0.
  return RunItems(job, {0}, mode, options);
}
