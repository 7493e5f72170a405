#pragma once
// Running a SQL script on the target database: cutting it into statements, recognising
// comment-only pieces, one transaction or a commit after each statement, the execution log with
// its alias header lines, and the two editing aids of the Script tab (select the next statement,
// delete what was executed). What the run needs of the window goes through TScriptEditor; the
// comparison module's flags travel in TScriptRunContext.

#include "Source/System/ExtraObjects/ScriptSplit_Prj.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>

class TDbConnection;

// Where a statement ends (FindStatementEnd) and what of it the driver is sent (StatementCode):
// ScriptSplit_Prj. A statement is cut at a ";" that is not inside a literal, a quoted name or a
// comment, by the target database's own rules; the driver is sent the statement without its
// comments, the log gets it as written.

// The text with every "/*" ... "*/" comment removed, nested comments included; a "*/" that
// comes before the first "/*" leaves the text as it is. Kept with its six known answers, which
// every run checks first.
QString RemoveComments(const QString& text);
// Checks RemoveComments against its six known answers; an assertion failure on a mismatch.
void CheckRemoveComments();

// The four check boxes of the Script tab.
struct TScriptOptions {
  bool SelectNext = false;  // SelectNextCheckBox
  bool DeleteExecuted = false;  // DeleteCommittedStatementsCheckBox
  bool DisableLogging = false;  // DisableLoggingCheckBox
  bool AutoCommit = false;  // AutoCommitCheckBox
};

// What the run reads and changes of the script editor (ScriptMemo and its check boxes).
// Positions are 0-based character offsets into Text().
class TScriptEditor {
public:
  virtual ~TScriptEditor() = default;
  virtual QString Text() const = 0;
  virtual int SelStart() const = 0;  // the caret when nothing is selected
  virtual int SelLength() const = 0;
  // Selects length characters from start; the caret ends at start + length.
  virtual void SetSelection(int start, int length) = 0;
  // Removes the selected characters; the caret stays at the selection's start.
  virtual void DeleteSelection() = 0;
  virtual void Clear() = 0;
  virtual void SetFocus() = 0;
  virtual TScriptOptions Options() const = 0;
};

// A script editor held in memory: for the command line and for tests.
class TMemScriptEditor : public TScriptEditor {
public:
  explicit TMemScriptEditor(const QString& text = QString()) : FText(text) {}

  QString Text() const override { return FText; }
  int SelStart() const override { return FSelStart; }
  int SelLength() const override { return FSelLength; }
  void SetSelection(int start, int length) override;
  void DeleteSelection() override;
  void Clear() override;
  void SetFocus() override { ++FFocusCount; }
  TScriptOptions Options() const override { return FOptions; }

  void SetText(const QString& text);  // caret to the start, nothing selected
  QString SelectedText() const { return FText.mid(FSelStart, FSelLength); }
  void SetOptions(const TScriptOptions& options) { FOptions = options; }
  int FocusCount() const { return FFocusCount; }

private:
  QString FText;
  int FSelStart = 0;
  int FSelLength = 0;
  TScriptOptions FOptions;
  int FFocusCount = 0;
};

// What a run needs of the program around it, and the flags it hands back.
struct TScriptRunContext {
  TDbConnection* Target = nullptr;
  // Connects the target when it is not connected; false when it cannot be (the failure has been
  // reported). It may set Target (connecting can make a new connection object); Target is read
  // only after it. Unset: Target->Connect() when not connected.
  std::function<bool()> EnsureTargetConnection;
  QString LogFileName;  // the "Auto log sql file" preference, used as typed
  QString SourceAlias;  // printed in the header lines with passwords masked
  QString TargetAlias;
  bool SourceConnected = false;
  bool LogAliasHeaderPending = false;  // in: set after a project was opened; out: cleared by the run
  bool TargetQueryOpen = false;  // in: the target of the current item is loaded
  bool TargetReloadPending = false;  // out: set by a successful run while TargetQueryOpen
  // Runs after a run that reached its statements, whether it succeeded or failed (the guided
  // demonstration advances there).
  std::function<void()> AfterRun;
};

enum TScriptRunOutcome {
  roDeclined,  // the empty-log-name question was answered No
  roNoConnection,  // the target could not be connected
  roSucceeded,
  roFailed  // a statement or the commit failed; the message has been shown
};

struct TScriptRunResult {
  TScriptRunOutcome Outcome = roDeclined;
  int Executed = 0;  // statements sent and accepted (before a failure: committed only under auto-commit)
  int Pieces = 0;  // pieces logged (comment-only pieces included)
  qint64 RowsChanged = 0;  // rows the executed statements changed, as the driver counted them
  bool RowsUncounted = false;  // a driver did not count the rows of some statement
  bool AutoCommit = false;  // each statement was committed on its own
  bool Committed = false;  // the run's statements are in the database (every one, or each under auto-commit)
  QString ErrorMessage;  // the failing statement's error, as shown
  int FailedStatement = 0;  // 1-based among the statements sent; 0: the commit (or nothing) failed
  QString FailedLine;  // the first line of the failing statement as sent
};

// One line about a run for the command line: "3 statements run, 5 rows changed, committed." and
// the like; after a failure, which statement failed with its first line, the error, and what
// stays committed.
QString ScriptRunSummary(const TScriptRunResult& result);

// The question asked when the log file name is empty.
QString EmptyLogNameQuestion();

// Runs the script (the selection when there is one, else the whole text) on the target.
// Errors while connecting, opening or writing the log file before the first statement, and
// starting the transaction, are not caught: nothing has run then. Errors of a statement or of
// the commit are shown in a plain message box, roll the transaction back, and leave the log
// file, the script and its selection unchanged.
TScriptRunResult ExecuteScript(TScriptEditor& editor, TScriptRunContext& context);

// The pieces a script text is cut into, as the run cuts it, each with whether it is executed
// (comment-only and blank pieces are only logged). For the command line's dry runs and tests.
struct TScriptPiece {
  QString Text;
  bool Execute = false;
};
QList<TScriptPiece> SplitScript(const QString& script, const TScriptSyntax& syntax = TScriptSyntax());
