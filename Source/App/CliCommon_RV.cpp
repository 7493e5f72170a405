/*
 * Provides the machinery the command-line commands share. It writes one-line errors to standard
 * error. A dialog replacement records OK-only messages and ends the command on any question it
 * cannot answer. An option reader over QCommandLineParser builds each command's help, and further
 * helpers guard output files and read marking modes. TCliJob drives the data modules: it opens a
 * project or loads a built one, connects and loads both sides, marks, and writes the statements.
 * Most steps count recorded messages before they run and compare after, so a step that reported
 * anything counts as failed. CheckQuestions follows module calls because a question's exception
 * may be swallowed inside the modules while its text stays recorded.
 */
#include "Source/App/CliCommon_RV.h"

#include "Library/quenbyJobProgress.h"
#include "Source/App/CliProgress_RV.h"

#include "Library/quenbyExceptions.h"
#include "Source/Entities/PrjData_RV.h"
#include "Source/System/ExtraObjects/DMScript_Prj.h"
#include "Source/System/ExtraObjects/MsgDlg_Prj.h"
#include "Source/System/MainDM_RV.h"
#include "Source/Utils/AliasText_Prj.h"

#include "Source/Data/DbConnection_RV.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

// Passwords are masked before the text is flattened, and simplified() then collapses runs of
// whitespace and trims both ends, so "a\r\n\n  b " becomes "a b".
QString CliOneLine(const QString& text) {
  QString line = MaskAliasPasswords(text);
  line.replace(QLatin1String("\r\n"), QLatin1String(" "));
  line.replace(QLatin1Char('\n'), QLatin1Char(' '));
  line.replace(QLatin1Char('\r'), QLatin1Char(' '));
  return line.simplified();
}

void CliPrintError(const QString& text) {
  // The progress line is cleared through CliEraseProgressLine before the message is written, and
  // the flush sends the line out at once.
  CliEraseProgressLine();
  std::fprintf(stderr, "rowvane-cli: %s\n", CliOneLine(text).toUtf8().constData());
  std::fflush(stderr);
}

// ---- TCliDialogs

void TCliDialogs::Unanswerable(const QString& text) {
  // Only the first unanswered question is kept, so a later one cannot replace the text
  // CheckQuestions reports, even after program code swallowed the first exception.
  if (FUnanswered.isEmpty()) FUnanswered = text;
  throw ECliError(text);
}

// An OK-only message is recorded and answered OK, so it never ends the command. Any other request
// is matched by prefix against Defaults in the map's sorted key order, so when two keys both
// prefix the text the alphabetically first wins. With no match, Unanswerable ends the command; it
// never returns.
TMessageAnswer TCliDialogs::ShowMessage(const TMessageRequest& request) {
  TMessageAnswer answer;
  if (request.Buttons == mbOK) {
    FMessages << request.Text;
    answer.Result = mrOk;
    return answer;
  }
  for (auto it = Defaults.cbegin(); it != Defaults.cend(); ++it)
    if (request.Text.startsWith(it.key())) {
      answer.Result = it.value();
      return answer;
    }
  Unanswerable(request.Text);
}

// Text input is never answered; the prompt, or the caption when the prompt is empty, becomes the
// error text.
bool TCliDialogs::InputQuery(const TInputRequest& request, QString&) {
  Unanswerable(request.Prompt.isEmpty() ? request.Caption : request.Prompt);
}

// File dialogs end the command with their title as the error text.
bool TCliDialogs::PromptOpenFile(const TFileRequest& request, QString&) { Unanswerable(request.Title); }
bool TCliDialogs::PromptSaveFile(const TFileRequest& request, QString&) { Unanswerable(request.Title); }
// A list choice ends the command with its text, or its title when the text is empty.
bool TCliDialogs::ChooseItems(const TChooseRequest& request, TChooseAnswer&) {
  Unanswerable(request.Text.isEmpty() ? request.Title : request.Text);
}

// ---- TCliCommand

TCliCommand::TCliCommand(const QString& name, const QString& synopsis, const QString& description, const QString& notes)
    : FName(name),
      FSynopsis(synopsis),
      FNotes(notes),
      FHelp(QStringList{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help and end.")) {
  // Single-dash words are read as long options, so "-help" equals "--help". The help option is
  // added before all others, so it heads every option list of the help.
  FParser.setApplicationDescription(description);
  FParser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  FParser.addOption(FHelp);
}

// Only value options that may not repeat go into FSingle for the repeat check in Parse; switches
// stay out of it.
void TCliCommand::AddOption(const QString& name, const QString& help, const QString& valueName, bool repeatable) {
  FParser.addOption(QCommandLineOption(name, help, valueName));
  if (!valueName.isEmpty() && !repeatable) FSingle << name;
}

void TCliCommand::AddPositional(const QString& name, const QString& help, const QString& syntax) {
  FParser.addPositionalArgument(name, help, syntax);
}

// The parser expects a program name as its first element, so one is put before the arguments. Help
// is tested before repeats, so "--help" wins even over a repeated option. Repeats are counted only
// after parsing.
bool TCliCommand::Parse(const QStringList& args) {
  if (!FParser.parse(QStringList{QStringLiteral("rowvane-cli")} + args))
    throw ECliError(QStringLiteral("%1 (see rowvane-cli %2 --help)").arg(FParser.errorText(), FName));
  if (FParser.isSet(FHelp)) {
    std::fputs(Help().toUtf8().constData(), stdout);
    std::fflush(stdout);
    return false;
  }
  for (const QString& name : std::as_const(FSingle))
    if (FParser.values(name).size() > 1) throw ECliError(QStringLiteral("option --%1 given more than once").arg(name));
  return true;
}

QString TCliCommand::Help() const {
  // The parser's own layout, under a usage line of the command's.
  QString text = FParser.helpText();
  // The parser's first line is its own usage line; it is replaced up to, but not including, its
  // line break by the program name, the command word and the synopsis.
  const qsizetype firstLineEnd = text.indexOf(QLatin1Char('\n'));
  text.replace(0, firstLineEnd, QStringLiteral("Usage: rowvane-cli %1 %2").arg(FName, FSynopsis));
  // A newline is ensured before the notes and again after them, so the notes follow a blank line
  // and the text always ends with a newline.
  if (!text.endsWith(QLatin1Char('\n'))) text += QLatin1Char('\n');
  if (!FNotes.isEmpty()) text += QLatin1Char('\n') + FNotes;
  if (!text.endsWith(QLatin1Char('\n'))) text += QLatin1Char('\n');
  return text;
}

// When an option was given several times the last value wins; an option that was never given
// yields fallback.
QString TCliCommand::Value(const QString& name, const QString& fallback) const {
  const QStringList v = FParser.values(name);
  return v.isEmpty() ? fallback : v.last();
}

// The two markers take the demo alias names from TDM each time the text is built.
QString CliAliasHelp() {
  return QStringLiteral(
             "An ALIAS is an ODBC data source name, a whole ODBC connection string (DRIVER=...;Database=...;),\n"
             "sqlite:PATH for a SQLite file (a relative PATH in a project is taken from the project's folder),\n"
             "or one of the two demo databases: \"%1\" (source)\n"
             "and \"%2\" (target). Connection strings for PostgreSQL and MariaDB/MySQL:\n"
             "  DRIVER=PostgreSQL Unicode;Server=127.0.0.1;Port=5432;Database=shop;Uid=me;Pwd=...;\n"
             "  DRIVER=MariaDB Unicode;Server=127.0.0.1;Port=3306;Database=shop;Uid=me;Pwd=...;\n")
      .arg(TDM::SourceDemoAlias(), TDM::TargetDemoAlias());
}

// This TCliCommand is built only for its help layout. It is never parsed, so options added to it,
// --version included, appear only in the text.
QString CliMainHelp() {
  TCliCommand main(
      QString(), QString(),
      QStringLiteral("Compares the rows of two databases and writes or runs the script that makes the\n"
                     "target match the source.\n"
                     "\n"
                     "Commands:\n"
                     "  compare     write the script that makes the targets of a project's items match their sources\n"
                     "  diff        the same for one table or query pair given on the command line\n"
                     "  execute     run a script on a target\n"
                     "  demo        create the demo databases, compare them and print the script (--apply runs it)\n"
                     "  init        save a new project on two aliases, filled from their catalogues\n"
                     "  lookups     propose lookup definitions for a project's items (--apply adds them)\n"
                     "  items       list the merge setup items of a project\n"
                     "  definition  write the XML database definition of a project's source tables\n"
                     "  upgrade     write the DDL that brings a target up to a definition\n"
                     "  delete-all  write the script that empties a project's target tables in foreign-key order"),
      CliAliasHelp() + QStringLiteral("\n"
                                      "rowvane-cli COMMAND --help (or rowvane-cli help COMMAND) shows the options of a command.\n"
                                      "Exit status: 0 no statement (or success), 1 statements written, 2 error (one line per\n"
                                      "message on standard error, each beginning with \"rowvane-cli: \").\n"));
  main.AddOption(QStringLiteral("version"), QStringLiteral("Show the program's version and end."));
  main.AddPositional(QStringLiteral("COMMAND"),
                     QStringLiteral("compare, diff, execute, demo, init, lookups, items, definition, upgrade or\ndelete-all."));
  QString text = main.Help();
  // The program's usage line names no command word of its own.
  text.replace(0, text.indexOf(QLatin1Char('\n')), QStringLiteral("Usage: rowvane-cli COMMAND [options] [ARGUMENTS]"));
  return text;
}

// The version macro must expand to a string literal, since QStringLiteral takes it as one.
QString CliVersionLine() { return QStringLiteral("rowvane-cli %1\n").arg(QStringLiteral(ROWVANE_VERSION)); }

// ---- Files

QStringList CliAliasFiles(const QString& alias, const QString& baseFolder) {
  // A sqlite: alias names one file, and nothing else is looked at. Otherwise each ";" part whose
  // key is Database or DBQ (in any case) is taken, and only values that are existing regular files
  // are returned. A server database name such as Database=shop therefore yields nothing unless a
  // file of that name exists.
  QStringList files;
  const QString sqlite = SqliteAliasFile(alias, baseFolder);
  if (!sqlite.isEmpty()) {
    files << sqlite;
    return files;
  }
  // The database file of a file-based ODBC driver.
  for (const QString& part : alias.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
    const QString key = part.section(QLatin1Char('='), 0, 0).trimmed();
    if (key.compare(QLatin1String("Database"), Qt::CaseInsensitive) != 0 &&
        key.compare(QLatin1String("DBQ"), Qt::CaseInsensitive) != 0)
      continue;
    // section splits at the first "=" only, so a value that itself holds "=" stays whole.
    QString value = part.section(QLatin1Char('='), 1).trimmed();
    // Braces around the value are stripped: DBQ={data.db} gives data.db.
    if (value.startsWith(QLatin1Char('{')) && value.endsWith(QLatin1Char('}'))) value = value.mid(1, value.size() - 2);
    // With an empty baseFolder a relative value stays relative, and QFileInfo then resolves it
    // from the current folder.
    const QString file = baseFolder.isEmpty() || QDir::isAbsolutePath(value) ? value : QDir(baseFolder).absoluteFilePath(value);
    if (QFileInfo(file).isFile()) files << file;
  }
  return files;
}

void CliCheckOutputFile(const QString& fileName, const QStringList& protectedFiles, const QString& what) {
  // stat is used so that device and inode can be compared; it follows links, so a link to a
  // protected file is caught as well.
  struct stat target {};
  if (::stat(QFile::encodeName(fileName).constData(), &target) != 0) {
    if (errno == ENOENT) return;  // a new name
    // Any other stat failure, such as a denied folder on the path, ends the command with the
    // system's reason.
    throw ECliError(QStringLiteral("%1 \"%2\": %3").arg(what, fileName, QString::fromLocal8Bit(std::strerror(errno))));
  }
  if (S_ISDIR(target.st_mode)) throw ECliError(QStringLiteral("%1 \"%2\" is a folder").arg(what, fileName));
  if (!S_ISREG(target.st_mode))
    throw ECliError(QStringLiteral("%1 \"%2\" is not a regular file; it is left alone").arg(what, fileName));
  // Protected names that are empty or cannot be stat'ed are skipped. A match on both st_dev and
  // st_ino means the same file, whatever path or hard link names it.
  for (const QString& file : protectedFiles) {
    struct stat other {};
    if (file.isEmpty() || ::stat(QFile::encodeName(file).constData(), &other) != 0) continue;
    if (other.st_dev == target.st_dev && other.st_ino == target.st_ino)
      throw ECliError(QStringLiteral("%1 \"%2\" is \"%3\", a file of this job; it is left alone").arg(what, fileName, file));
  }
}

void CliCheckProjectFile(const QString& fileName) {
  const QFileInfo info(fileName);
  // The folder test comes first because a folder exists and would pass the existence test.
  if (info.isDir()) throw ECliError(QStringLiteral("the project \"%1\" is a folder, not a project file").arg(fileName));
  if (!info.exists()) throw ECliError(QStringLiteral("The file %1 does not exist.").arg(info.absoluteFilePath()));
}

// ---- Modes

TCliMode ParseCliMode(const QString& text) {
  // Matching is exact and case-sensitive, so "Sync" is refused with the list of accepted words.
  static const QMap<QString, TCliMode> modes{{QStringLiteral("sync"), cmSync},
                                             {QStringLiteral("sync-no-delete"), cmSyncNoDelete},
                                             {QStringLiteral("copy"), cmCopy},
                                             {QStringLiteral("change"), cmChange},
                                             {QStringLiteral("delete-target-only"), cmDeleteTargetOnly},
                                             {QStringLiteral("none"), cmNone}};
  if (!modes.contains(text))
    throw ECliError(
        QStringLiteral("unknown mode \"%1\" (sync, sync-no-delete, copy, change, delete-target-only, none)").arg(text));
  return modes.value(text);
}

// The result names an action of the Actions module, which RunLoadedItem runs; the empty name of
// cmNone tells it to mark nothing.
QString CliModeAction(TCliMode mode) {
  switch (mode) {
    case cmSync: return QStringLiteral("ChangeDataToEqualSourceAction");
    case cmSyncNoDelete: return QStringLiteral("ChangeDataToEqualSourceNoDeleteAction");
    case cmCopy: return QStringLiteral("CopySourceOnlyRecordsToDestAction");
    case cmChange: return QStringLiteral("ChangeRecsWithDifferencesToEqualSourceAction");
    case cmDeleteTargetOnly: return QStringLiteral("DeleteDestOnlyRecordsAction");
    case cmNone: return QString();
  }
  // Reached only for a value outside the enumeration.
  return QString();
}

// For example "Orders: 3 inserts, 1 updates, 0 deletes, 4 different, 0 target-only"; the words are
// not made singular.
QString TCliItemSummary::Line() const {
  return QStringLiteral("%1: %2 inserts, %3 updates, %4 deletes, %5 different, %6 target-only")
      .arg(Name)
      .arg(Inserts)
      .arg(Updates)
      .arg(Deletes)
      .arg(Different)
      .arg(TargetOnly);
}

// ---- TCliJob

TCliJob::TCliJob() {
  // The only question a comparison job has a documented answer for: none. Execution adds the
  // empty-log-name default itself.
  // Only the desktop's own opens go on its recent-files list.
  MainDM.RecordRecentFiles = false;
  // View and Frame are declared before FModules, so they exist when the modules attach to them,
  // and the view then reads the DM's item table.
  FModules.AttachWindow(&View, &Frame);
  View.ItemTable = &DM.TablesMemData;
  // Hidden items are made visible before the item tables open, so the opened table includes them.
  DM.HiddenItemsVisible = true;
  DM.OpenItemTables(false);
  // Start-up notes (a missing manual, say) are no failure of the command.
  Scope.Dialogs.ClearMessages();
}

// Both sides are closed first. When MainDM holds no open project, DM's project is one the command
// built itself, and DM's pointer to it is cleared.
TCliJob::~TCliJob() {
  DM.CloseBoth();
  // The document (if any) goes with the modules; a project of the command's own is let go here.
  if (!MainDM.ProjectOpen()) DM.SetProject(nullptr);
}

TPrjData& TCliJob::OpenProject(const QString& fileName) {
  CliCheckProjectFile(fileName);
  const QString path = QFileInfo(fileName).absoluteFilePath();
  // Messages are counted before the open so that a failure is explained by a message of the open
  // itself, not by an earlier one.
  const int before = Scope.Dialogs.Messages().size();
  bool opened = false;
  try {
    opened = MainDM.DocHandler().OpenFile(path);
  } catch (const ECliError&) {
    throw;
  } catch (const std::exception& e) {
    throw ECliError(QStringLiteral("cannot read the project \"%1\": %2").arg(fileName, TPrjMsgViewer::ExceptionText(e)));
  }
  // Questions are checked even when the open succeeded, since the document handler may have
  // swallowed a question's exception.
  CheckQuestions();
  if (!opened || !MainDM.ProjectOpen()) {
    // A new message explains the failure; without one a general text is used.
    if (Scope.Dialogs.Messages().size() > before) throw ECliError(Scope.Dialogs.LastMessage());
    throw ECliError(QStringLiteral("the project file \"%1\" could not be opened").arg(fileName));
  }
  Project = MainDM.CurrentProject();
  // The desktop hides hidden items from the list; a command reaches every item by position.
  DM.HiddenItemsVisible = true;
  // The filter is switched off and an active table refreshed, so items that were hidden while it
  // loaded appear in it.
  DM.TablesMemData.SetFiltered(false);
  if (DM.TablesMemData.Active()) DM.TablesMemData.Refresh();
  return *Project;
}

// No document handler is involved, so MainDM does not hold this project; the destructor therefore
// clears DM's pointer to it.
void TCliJob::Load(TPrjData& project) {
  Project = &project;
  DM.LoadProjectIntoTables(&project);
}

void TCliJob::GoToItem(int index) {
  // Index is 0-based and looked up as RecId index + 1; the error names that 1-based number, e.g.
  // index 4 gives "item 5".
  if (!DM.TablesMemData.Locate(QStringLiteral("RecId"), index + 1))
    throw ECliError(QStringLiteral("item %1 of the project cannot be found").arg(index + 1));
}

QString TCliJob::ItemName() const {
  const TField* name = DM.TablesMemData.FindField(QStringLiteral("Name"));
  // Empty when the item table has no Name field or the current row's name is NULL.
  return name && !name->IsNull() ? name->AsString() : QString();
}

void TCliJob::CheckQuestions() const {
  // Reports a recorded question even when its exception was caught somewhere inside the modules.
  if (!Scope.Dialogs.Unanswered().isEmpty()) throw ECliError(Scope.Dialogs.Unanswered());
}

void TCliJob::FailWithLastMessage(const QString& fallback) const {
  // An unanswered question takes precedence: it is reported even when messages were recorded too.
  CheckQuestions();
  const QString last = Scope.Dialogs.LastMessage();
  throw ECliError(last.isEmpty() ? fallback : last);
}

QString CliSideMessage(TSide side, const QString& message) {
  // A message that speaks of a side itself is left as it is.
  if (message.contains(QLatin1String("source"), Qt::CaseInsensitive) ||
      message.contains(QLatin1String("target"), Qt::CaseInsensitive))
    return message;
  // Example: side target with "login failed" gives "target: login failed", while "source table
  // missing" stays as it is. The test is a case-insensitive substring, so "Resource busy" also
  // counts as naming a side.
  return (side == sdSource ? QStringLiteral("source: ") : QStringLiteral("target: ")) + message;
}

void TCliJob::FailOnSide(TSide side, const QString& fallback) const {
  CheckQuestions();
  const QString last = Scope.Dialogs.LastMessage();
  throw ECliError(CliSideMessage(side, last.isEmpty() ? fallback : last));
}

void TCliJob::ConnectSide(TSide side) {
  try {
    // EAbort is swallowed, and the outcome is judged afterwards from questions and IsConnected;
    // other exceptions pass on.
    DM.Connect(side, true, false, false);
  } catch (const EAbort&) {}
  CheckQuestions();
  if (!DM.IsConnected(side)) FailOnSide(side, QStringLiteral("cannot connect"));
}

void TCliJob::OpenSide(TSide side) {
  try {
    // As with connecting, EAbort is swallowed, and success is judged by whether the side's row
    // table is active.
    DM.OpenSide(side, false);
  } catch (const EAbort&) {}
  CheckQuestions();
  if (!DM.RowTable(side).Active()) FailOnSide(side, QStringLiteral("cannot load the rows"));
}

TCliItemSummary TCliJob::RunItem(TCliMode mode, const std::function<void(QString&&)>& sink, const TCliItemOptions& options) {
  // The target's query runs on a second thread while the source loads.
  DM.PrefetchTargetQuery();
  // The source loads before the target, while the target's query already runs from the prefetch.
  ReportJobProgress(ItemName() + QStringLiteral(": loading the source"), 0);
  OpenSide(sdSource);
  ReportJobProgress(ItemName() + QStringLiteral(": loading the target"), 0);
  OpenSide(sdTarget);
  ReportJobProgress(ItemName() + QStringLiteral(": comparing and marking"), 0);
  return RunLoadedItem(mode, sink, options);
}

TCliItemSummary TCliJob::RunLoadedItem(TCliMode mode, const std::function<void(QString&&)>& sink, const TCliItemOptions& options,
                                       std::function<void(TStatementGroup)> groupStarts) {
  TCliItemSummary summary;
  // Different and TargetOnly come from the counts taken before marking, so they describe the
  // comparison, not what the mode writes.
  summary.Name = ItemName();
  // Rows that the key cannot single out make the statuses and the script unreliable: the
  // command stops before anything is marked, unless the user has said to go on.
  if (const QString problems = DM.KeyProblemText(); !problems.isEmpty()) {
    if (!options.AllowKeyProblems) throw ECliError(problems);
    CliPrintError(problems);
  }
  // CountMarks fills Counts(); entries 3 and 4 become the different and target-only counts.
  DM.CountMarks();
  summary.Different = DM.Counts()[3];
  summary.TargetOnly = DM.Counts()[4];
  const QString action = CliModeAction(mode);
  if (!action.isEmpty()) {
    // Messages are counted before the action, so any message it shows is treated as a failure.
    const int before = Scope.Dialogs.Messages().size();
    Actions.Action(action).Execute();
    CheckQuestions();
    // A marking command that stopped with a message (key problems) leaves no usable marks.
    if (Scope.Dialogs.Messages().size() > before) FailWithLastMessage(QString());
  }
  ReportJobProgress(summary.Name + QStringLiteral(": writing the statements"), 0);
  // A fresh count is taken, so only messages of statement generation count against this step.
  const int before = Scope.Dialogs.Messages().size();
  // Each statement line goes to sink as it is made. With MakeUndo the undo lines are gathered into
  // out.UndoLines, and groupStarts is handed on unchanged.
  TStatementOutput out = GenerateCurrentItemStatements(DM, Actions, QStringLiteral("Target Table Name"), sink, options.MakeUndo,
                                                       std::move(groupStarts));
  CheckQuestions();
  // An abort or any new message ends the command, even if some lines have already gone to sink.
  if (out.Aborted || Scope.Dialogs.Messages().size() > before)
    FailWithLastMessage(QStringLiteral("the statements could not be made"));
  summary.Inserts = out.Inserts;
  summary.Updates = out.Updates;
  // A consumed delete-all counts as one delete: 0 deletes plus a consumed delete-all gives 1, so
  // the caller's statement count sees it.
  summary.Deletes = out.Deletes + (out.DeleteAllConsumed ? 1 : 0);
  summary.Undo = std::move(out.UndoLines);
  summary.UndoGaps = out.UndoGaps;
  return summary;
}

int CliFailure(const std::exception& e) {
  // ECliError text is printed as it stands; any other exception is turned into text by
  // TPrjMsgViewer. The status is always csError, 2.
  if (const auto* cli = dynamic_cast<const ECliError*>(&e)) CliPrintError(cli->Message());
  else CliPrintError(TPrjMsgViewer::ExceptionText(e));
  return csError;
}
