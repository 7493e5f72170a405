#pragma once
// What the commands of rowvane-cli share: the dialog seam that answers questions with the
// documented defaults and ends the command on any other question, the command-line option
// reader, the marking modes, and the job of one comparison module with a headless window.

#include "Library/quenbyDialogs.h"
#include "Source/System/AppModules_RV.h"
#include "Source/System/ExtraObjects/Actions_RV.h"
#include "Source/System/ExtraObjects/DM_Prj.h"
#include "Source/System/FrameSeam_RV.h"
#include "Source/System/MainView_RV.h"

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

// The options of one command: "--name value" options (repeatable), "--flag" switches and
// positional arguments. Unknown options, a missing value and repeats of a single option end
// the command with status 2.
class TCliArgs {
public:
  // valueOptions and flags without the leading "--"; repeatable: value options that may repeat.
  TCliArgs(const QStringList& args, const QStringList& valueOptions, const QStringList& flags,
           const QStringList& repeatable = {});
  bool Has(const QString& name) const { return FValues.contains(name) || FFlags.contains(name); }
  QString Value(const QString& name, const QString& fallback = QString()) const;
  QStringList Values(const QString& name) const { return FValues.value(name); }
  bool Flag(const QString& name) const { return FFlags.contains(name); }
  QStringList Positional() const { return FPositional; }
  bool Help() const { return FFlags.contains(QStringLiteral("help")); }

private:
  QMap<QString, QStringList> FValues;
  QStringList FFlags;
  QStringList FPositional;
};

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
  // "NAME: N inserts, N updates, N deletes, N different, N target-only"
  QString Line() const;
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
  // Connects a side; a failure ends the command with the reported message.
  void ConnectSide(TSide side);
  // Loads a side; a failure ends the command with the reported message.
  void OpenSide(TSide side);
  // Loads both sides, applies the mode and writes the item's statements to sink.
  TCliItemSummary RunItem(TCliMode mode, const std::function<void(QString&&)>& sink);
  // ECliError with the question's text when a question went unanswered (even if swallowed).
  void CheckQuestions() const;
  // ECliError with what the module reported last, or fallback.
  [[noreturn]] void FailWithLastMessage(const QString& fallback) const;
};

// The standard error line and status of an exception that ended a command.
int CliFailure(const std::exception& e);
