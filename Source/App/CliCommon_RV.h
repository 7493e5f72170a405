#pragma once
// What the commands of rowvane-cli share: the dialog seam that answers questions with the
// documented defaults and ends the command on any other question, the command-line option
// reader, the marking modes, and the job of one comparison module with a headless window.

#include "Library/quenbyDialogs.h"
#include "Source/System/AppModules_RV.h"
#include "Source/System/ExtraObjects/Actions_RV.h"
#include "Source/System/ExtraObjects/DM_Prj.h"
#include "Source/System/ExtraObjects/FrameSeam_RV.h"
#include "Source/System/ExtraObjects/MainView_RV.h"
#include "Source/System/ExtraObjects/SQLGen_Prj.h"

#include <QCommandLineParser>
#include <QMap>
#include <QString>
#include <QStringList>
#include <exception>

// Exit statuses.
enum TCliStatus { csNothing = 0, csStatements = 1, csError = 2 };

// Ends a command with status 2 and a one-line message on standard error.
class ECliError : public std::exception {
public:
  explicit ECliError(const QString& message) : FMessage(message), FWhat(message.toUtf8()) {}
  QString Message() const { return FMessage; }
  const char* what() const noexcept override { return FWhat.constData(); }

private:
  QString FMessage;
  QByteArray FWhat;
};

// One line for standard error: line breaks become blanks, passwords of connection strings "***".
QString CliOneLine(const QString& text);
// Writes "rowvane-cli: <text>" to standard error.
void CliPrintError(const QString& text);

// The dialog seam of the command line. Messages with only an OK button are kept (the last one
// explains a failure); the questions listed in Defaults are answered with their default; every
// other question, prompt or list choice ends the command: it is remembered and ECliError is
// thrown with its text (remembered too, in case program code swallows the exception).
class TCliDialogs : public TqbDialogs {
public:
  // Question text (a prefix of it) -> the documented answer.
  QMap<QString, TModalResult> Defaults;

  QStringList Messages() const { return FMessages; }
  // Forgets the messages shown so far (those of start-up, which explain no failure of a command).
  void ClearMessages() { FMessages.clear(); }
  QString LastMessage() const { return FMessages.isEmpty() ? QString() : FMessages.last(); }
  QString Unanswered() const { return FUnanswered; }
  // Forgets the question that went unanswered (a job that is run again from the start).
  void ClearUnanswered() { FUnanswered.clear(); }

  TMessageAnswer ShowMessage(const TMessageRequest& request) override;
  bool InputQuery(const TInputRequest& request, QString& value) override;
  bool PromptOpenFile(const TFileRequest& request, QString& fileName) override;
  bool PromptSaveFile(const TFileRequest& request, QString& fileName) override;
  bool ChooseItems(const TChooseRequest& request, TChooseAnswer& answer) override;
  Qt::CursorShape CurrentCursor() const override { return FCursor; }
  void SetCursor(Qt::CursorShape shape) override { FCursor = shape; }
  bool OpenUrl(const QUrl&) override { return false; }

private:
  [[noreturn]] void Unanswerable(const QString& text);
  QStringList FMessages;
  QString FUnanswered;
  Qt::CursorShape FCursor = Qt::ArrowCursor;
};

// Installs a TCliDialogs for the life of the object.
class TCliDialogsScope {
public:
  TCliDialogsScope() : FPrevious(SetDialogs(&Dialogs)) {}
  ~TCliDialogsScope() { SetDialogs(FPrevious); }
  TCliDialogsScope(const TCliDialogsScope&) = delete;
  TCliDialogsScope& operator=(const TCliDialogsScope&) = delete;
  TCliDialogs Dialogs;

private:
  TqbDialogs* FPrevious;
};

// The options of one command, read by QCommandLineParser: "--name value" (or "--name=value")
// options, "--flag" switches, positional arguments, "-h"/"--help". Unknown options, a missing
// value and repeats of an option that may not repeat end the command with status 2. Every
// command's help has the same form: the usage line, what the command does, the options, the
// arguments and the notes (questions, exit statuses).
class TCliCommand {
public:
  // synopsis: the usage line after "rowvane-cli NAME ".
  TCliCommand(const QString& name, const QString& synopsis, const QString& description, const QString& notes);
  // A "--name VALUE" option (valueName not empty) or a "--name" switch.
  void AddOption(const QString& name, const QString& help, const QString& valueName = QString(), bool repeatable = false);
  void AddPositional(const QString& name, const QString& help, const QString& syntax = QString());
  // Reads the arguments after the command word. False when help was asked for: it has been
  // printed on standard output and the command ends with status 0.
  bool Parse(const QStringList& args);
  QString Help() const;

  bool Has(const QString& name) const { return FParser.isSet(name); }
  bool Flag(const QString& name) const { return FParser.isSet(name); }
  QString Value(const QString& name, const QString& fallback = QString()) const;
  QStringList Values(const QString& name) const { return FParser.values(name); }
  QStringList Positional() const { return FParser.positionalArguments(); }
  QString Name() const { return FName; }

private:
  QString FName, FSynopsis, FNotes;
  QStringList FSingle;  // value options that may be given once only
  QCommandLineParser FParser;
  QCommandLineOption FHelp;
};

// The help of "rowvane-cli" alone and its "--version" line.
QString CliMainHelp();
QString CliVersionLine();
// What --help says of an ALIAS, the demo aliases named as they are typed.
QString CliAliasHelp();

// Files that an alias names (a "sqlite:" file, the database file of an ODBC connection string
// that names an existing one), relative paths taken from baseFolder (empty: the current folder).
QStringList CliAliasFiles(const QString& alias, const QString& baseFolder = QString());
// Ends the command with status 2 when fileName may not be written by it: something that exists
// and is not a regular file (a device, a fifo, a folder; links are followed), or one of the
// protected files (the project, the databases and the script of the job), found by device and
// inode, whatever path names it. what: "--output", "--log".
void CliCheckOutputFile(const QString& fileName, const QStringList& protectedFiles, const QString& what);
// Ends the command when fileName is no readable project file: missing, or a folder.
void CliCheckProjectFile(const QString& fileName);

// The marking applied after both sides are loaded.
enum TCliMode { cmSync, cmSyncNoDelete, cmCopy, cmChange, cmDeleteTargetOnly, cmNone };
// "sync", "sync-no-delete", "copy", "change", "delete-target-only", "none"; others: ECliError.
TCliMode ParseCliMode(const QString& text);
// The change-marking action of a mode (empty for none).
QString CliModeAction(TCliMode mode);

// The statement counts of one item, for the summary line.
struct TCliItemSummary {
  QString Name;
  int Inserts = 0, Updates = 0, Deletes = 0, Different = 0, TargetOnly = 0;
  QStringList Undo;  // with TCliItemOptions::MakeUndo: the item's undo statements (TStatementOutput::UndoLines)
  int UndoGaps = 0;
  // "NAME: N inserts, N updates, N deletes, N different, N target-only"
  QString Line() const;
};

// How RunItem goes about an item.
struct TCliItemOptions {
  // Rows that the key cannot single out are reported on standard error and the item goes on.
  bool AllowKeyProblems = false;
  bool MakeUndo = false;
};

// The program's data modules with a headless window, started as the desktop starts them, over
// a project: one opened from a file through the document handler, or one built by the command.
class TCliJob {
public:
  TCliJob();
  ~TCliJob();
  TCliJob(const TCliJob&) = delete;
  TCliJob& operator=(const TCliJob&) = delete;

  TCliDialogsScope Scope;
  THeadlessMainView View;
  THeadlessFrame Frame;

private:
  TAppModules FModules;

public:
  TMainDM& MainDM = FModules.MainDM();
  TDM& DM = FModules.DM();
  TActionsDM& Actions = FModules.Actions();
  TPrjData* Project = nullptr;

  // Opens a project file through the document handler, as the desktop's Open does; hidden items
  // stay in the item table (a command may name them). A file that is missing or cannot be read
  // ends the command with the reason.
  TPrjData& OpenProject(const QString& fileName);
  // Mirrors a project the command built itself into the item table (hidden items included).
  void Load(TPrjData& project);
  // Makes item index (0-based) current.
  void GoToItem(int index);
  // The current item's name.
  QString ItemName() const;
  // Connects a side; a failure ends the command with the reported message.
  void ConnectSide(TSide side);
  // Loads a side; a failure ends the command with the reported message.
  void OpenSide(TSide side);
  // Loads both sides, applies the mode and writes the item's statements to sink. Rows that the key
  // cannot single out end the command before anything is marked, unless AllowKeyProblems: their
  // report then goes to standard error and the item goes on (no UPDATE or DELETE is written for
  // a key that several target rows have, rows with a NULL key are left as they are).
  TCliItemSummary RunItem(TCliMode mode, const std::function<void(QString&&)>& sink, const TCliItemOptions& options = {});
  // The part of RunItem after both sides are loaded: key problems, counts, marking, statements.
  // groupStarts: TStatementInput::GroupStarts.
  TCliItemSummary RunLoadedItem(TCliMode mode, const std::function<void(QString&&)>& sink, const TCliItemOptions& options,
                                std::function<void(TStatementGroup)> groupStarts = {});
  // ECliError with the question's text when a question went unanswered (even if swallowed).
  void CheckQuestions() const;
  // ECliError with what the module reported last, or fallback.
  [[noreturn]] void FailWithLastMessage(const QString& fallback) const;
  // The same for a failure of one side: the message begins with "source: " or "target: ".
  [[noreturn]] void FailOnSide(TSide side, const QString& fallback) const;
};

// "source: MESSAGE" or "target: MESSAGE", unless the message names a side itself.
QString CliSideMessage(TSide side, const QString& message);

// The standard error line and status of an exception that ended a command.
int CliFailure(const std::exception& e);
