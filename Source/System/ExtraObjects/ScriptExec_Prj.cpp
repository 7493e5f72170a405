#include "Source/System/ExtraObjects/ScriptExec_Prj.h"

#include "Library/quenbyDialogs.h"
#include "Library/quenbyEssentials.h"
#include "Library/quenbyExceptions.h"
#include "Library/quenbyJobProgress.h"
#include "Library/quenbyUtils.h"
#include "Source/Data/DbConnection_RV.h"
#include "Source/System/ExtraObjects/MsgDlg_Prj.h"
#include "Source/System/ExtraObjects/SQLGen_Prj.h"
#include "Source/Data/Errors_RV.h"
#include "Source/System/ExtraObjects/ScriptSplit_Prj.h"
#include "Source/Utils/AliasText_Prj.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

// ---------------------------------------------------------------- comments

QString RemoveComments(const QString& text) {
  // The final recursion of the definition (on the text before the comment plus what follows
  // it) is this loop; only comments nested inside a comment recurse.
  QString t = text;
  for (;;) {
    const qsizetype open = t.indexOf(QLatin1String("/*"));
    if (open < 0) return t;
    const qsizetype close = t.indexOf(QLatin1String("*/"));
    if (close >= 0 && close < open) return t;
    const QString rest = RemoveComments(t.mid(open + 2));
    QString result = t.left(open);
    const qsizetype restClose = rest.indexOf(QLatin1String("*/"));
    if (restClose >= 0) result += QStringView(rest).mid(restClose + 2);
    t = std::move(result);
  }
}

void CheckRemoveComments() {
  static const char* const cases[][2] = {
      {"", ""}, {"/**/", ""}, {"a/*z*/b", "ab"}, {"a/*z*/b/**/", "ab"}, {"/*z*/b/**/1", "b1"}, {"/*z*/0/*/*w*/*/1", "01"}};
  for (const auto& c : cases) QB_ASSERT(RemoveComments(QString::fromLatin1(c[0])) == QLatin1String(c[1]));
}

namespace {

// A piece without the line breaks in front of it (Windows and Unix line ends alike).
QStringView StripLeadingLineBreaks(QStringView piece) {
  for (;;) {
    if (piece.startsWith(QLatin1String("\r\n"))) piece = piece.mid(2);
    else if (piece.startsWith(QLatin1Char('\n'))) piece = piece.mid(1);
    else return piece;
  }
}

// Calls f(piece, code) for every piece of the script as a run cuts it: the piece as written (for
// the log) and what the driver is sent, empty for a piece of comments and blanks only, which is
// not executed. The loop body runs at least once, so an empty script is one empty piece, which is
// skipped.
template <typename F>
void ForEachPiece(QStringView script, const TScriptSyntax& syntax, F&& f) {
  QStringView remaining = script;
  do {
    qsizetype end = FindStatementEnd(remaining, syntax);
    if (end == 0) end = remaining.size() + 1;
    const QStringView piece = StripLeadingLineBreaks(remaining.left(end - 1));
    if (!piece.isEmpty() && piece != QLatin1String("\r")) f(piece, StatementCode(piece, syntax));
    remaining = end < remaining.size() ? remaining.mid(end) : QStringView();
  } while (!remaining.isEmpty());
}

// ---------------------------------------------------------------- the log file

QStringList LoadLines(const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly))
    throw EInOutError(QStringLiteral("Cannot open the file \"%1\": %2").arg(fileName, file.errorString()));
  QString text = TqbEssentials::DecodeText(file.readAll());
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  if (text.isEmpty()) return {};
  if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
  return text.split(QLatin1Char('\n'));
}

// Every line followed by CR LF; line breaks inside a line (a piece over several lines) are
// written as CR LF too.
void SaveLines(const QString& fileName, const QStringList& lines) {
  QString text;
  qsizetype size = 0;
  for (const QString& l : lines) size += l.size() + 2;
  text.reserve(size);
  for (const QString& l : lines) {
    if (l.contains(QLatin1Char('\n'))) {
      QString t = l;
      t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
      t.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
      text += t;
    } else {
      text += l;
    }
    text += QLatin1String("\r\n");
  }
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit())
    throw EInOutError(QStringLiteral("Cannot write the file \"%1\": %2").arg(fileName, file.errorString()));
}

class TBusyGuard {
public:
  TBusyGuard() { TqbUtils::MakeBusy(); }
  ~TBusyGuard() { TqbUtils::MakeIdle(); }
  TBusyGuard(const TBusyGuard&) = delete;
  TBusyGuard& operator=(const TBusyGuard&) = delete;
};

void ShowPlainMessage(const QString& text) { MessageDlg(text, mtCustom, mbOK, mrOk); }

}  // namespace

QList<TScriptPiece> SplitScript(const QString& script, const TScriptSyntax& syntax) {
  QList<TScriptPiece> pieces;
  ForEachPiece(script, syntax, [&](QStringView piece, const QString& code) {
    pieces.append({piece.toString(), !code.isEmpty()});
  });
  return pieces;
}

// ---------------------------------------------------------------- the in-memory editor

void TMemScriptEditor::SetSelection(int start, int length) {
  start = qBound(0, start, int(FText.size()));
  FSelStart = start;
  FSelLength = qBound(0, length, int(FText.size()) - start);
}

void TMemScriptEditor::DeleteSelection() {
  FText.remove(FSelStart, FSelLength);
  FSelLength = 0;
}

void TMemScriptEditor::Clear() {
  FText.clear();
  FSelStart = FSelLength = 0;
}

void TMemScriptEditor::SetText(const QString& text) {
  FText = text;
  FSelStart = FSelLength = 0;
}

// ---------------------------------------------------------------- a run

QString EmptyLogNameQuestion() {
  return QStringLiteral(
      "The \"Auto log sql file\" file name is empty in the preferences window (menu \"File\" -> \"Preferences\"). "
      "Proceed without logging committed statements?");
}

TScriptRunResult ExecuteScript(TScriptEditor& editor, TScriptRunContext& context) {
  TScriptRunResult result;
  QB_ASSERT(context.Target || context.EnsureTargetConnection);
  CheckRemoveComments();

  const TScriptOptions options = editor.Options();
  const bool loggingOn = !context.LogFileName.isEmpty() && !options.DisableLogging;
  const bool autoCommit = options.AutoCommit;
  TBusyGuard busy;

  if (context.LogFileName.isEmpty() && !TPrjMsgViewer::Instance().AskYesNo(EmptyLogNameQuestion())) {
    result.Outcome = roDeclined;
    return result;
  }

  if (context.EnsureTargetConnection) {
    if (!context.EnsureTargetConnection()) {
      result.Outcome = roNoConnection;
      return result;
    }
  } else if (!context.Target->Connected()) {
    context.Target->Connect();
  }
  // Connecting may have replaced the connection object: take it only now.
  QB_ASSERT(context.Target);
  TDbConnection& db = *context.Target;

  QStringList log;
  if (loggingOn) {
    if (QFileInfo::exists(context.LogFileName)) log = LoadLines(context.LogFileName);
    SaveLines(context.LogFileName, log);  // a name that cannot be written fails here, before any statement
  }

  const bool headerWasPending = context.LogAliasHeaderPending;
  if (context.LogAliasHeaderPending) {
    if (context.SourceConnected)
      log << QStringLiteral("/* Merge from ODBC alias \"%1\" */ ").arg(MaskAliasPasswords(context.SourceAlias));
    log << QStringLiteral("/* Target ODBC alias \"%1\" */ ").arg(MaskAliasPasswords(context.TargetAlias));
    context.LogAliasHeaderPending = false;
  }

  const QString all = editor.Text();
  const int selStart = editor.SelStart();
  const int selLength = editor.SelLength();
  const bool hasSelection = selLength > 0;
  const QString script = hasSelection ? all.mid(selStart, selLength) : all;

  bool inTransaction = false;
  if (!autoCommit) {
    db.BeginTrans();
    inTransaction = true;
  }
  log << QString();
  result.AutoCommit = autoCommit;

  const TScriptSyntax syntax = TScriptSyntax::ForDbms(db.DbmsName());
  int sent = 0;
  try {
    ForEachPiece(script, syntax, [&](QStringView piece, const QString& code) {
      if (!code.isEmpty()) {
        // A request to stop ends the run as a failed statement would: the transaction is rolled back.
        ReportJobProgress(QStringLiteral("statements run"), sent);
        ++sent;
        result.FailedLine = StatementFirstLine(code);
        // A guarded statement must change exactly its one row: any other count means the row was
        // changed (or another row took its key) after the comparison, and the run stops there.
        // Under auto-commit it runs in a transaction of its own, so that it can be taken back.
        const QString guard = GuardOf(piece);
        const bool ownTransaction = !guard.isEmpty() && autoCommit;
        if (ownTransaction) db.BeginTrans();
        qint64 rows = -1;
        try {
          rows = db.ExecSQL(code);
          if (!guard.isEmpty() && rows != 1)
            throw ERVNonFatalError(
                rows < 0 ? QStringLiteral("the driver did not count the rows of the guarded statement for the row where %1, "
                                          "so the guard cannot check it")
                               .arg(guard)
                         : QStringLiteral("the row where %1 has changed since the comparison: the guarded statement changed "
                                          "%2 rows instead of 1")
                               .arg(guard)
                               .arg(rows));
          if (ownTransaction) db.CommitTrans();
        } catch (const Exception&) {
          if (ownTransaction) {
            try {
              db.RollbackTrans();
            } catch (const Exception&) {}
          }
          throw;
        }
        if (rows >= 0) result.RowsChanged += rows;
        else result.RowsUncounted = true;
        ++result.Executed;
      }
      log << piece.toString() + QLatin1Char(';') << QString();
      ++result.Pieces;
    });
    sent = 0;  // past the statements: a failure now is the commit's
    result.FailedLine.clear();
    if (inTransaction) {
      db.CommitTrans();
      inTransaction = false;
    }
  } catch (const Exception& e) {
    const bool rolledBack = inTransaction;
    if (inTransaction) {
      try {
        db.RollbackTrans();
      } catch (const Exception&) {
        // The statement's error is the one to report; a failed rollback ends with the connection.
      }
      result.Executed = 0;
      result.RowsChanged = 0;
      result.RowsUncounted = false;
    }
    result.FailedStatement = sent;
    if (sent == 0) result.FailedLine.clear();
    // Under auto-commit the statements before the failing one stay in the database: the log
    // says so too.
    result.Committed = autoCommit && result.Executed > 0;
    if (result.Committed && loggingOn) {
      try {
        SaveLines(context.LogFileName, log);
      } catch (const Exception&) {
        // The log file was written before the first statement; the statement's error is the one to report.
      }
    }
    // The header lines were not written: the next run writes them.
    if (!result.Committed || !loggingOn) context.LogAliasHeaderPending = context.LogAliasHeaderPending || headerWasPending;
    result.Outcome = roFailed;
    if (!dynamic_cast<const EAbort*>(&e)) {
      result.ErrorMessage = MaskAliasPasswords(e.Message());
      // A stop on request is no error of the database: the message says what the run left.
      if (dynamic_cast<const EqbJobStopped*>(&e)) {
        if (rolledBack)
          result.ErrorMessage =
              QStringLiteral("The run was stopped on request: its transaction was rolled back, nothing was changed.");
        else if (result.Committed)
          result.ErrorMessage =
              QStringLiteral("The run was stopped on request: the %1 statement(s) run before stay in the database (auto-commit).")
                  .arg(result.Executed);
        else result.ErrorMessage = QStringLiteral("The run was stopped on request before any statement ran.");
      }
      ShowPlainMessage(result.ErrorMessage);
    }
    if (context.AfterRun) context.AfterRun();
    return result;
  }
  result.Committed = result.Executed > 0;

  if (loggingOn) SaveLines(context.LogFileName, log);

  bool deleted = false;
  if (options.DeleteExecuted) {
    if (hasSelection) {
      editor.SetSelection(selStart, selLength);
      editor.DeleteSelection();
      deleted = true;
    } else {
      editor.Clear();
    }
  }
  if (options.SelectNext && hasSelection) {
    editor.SetFocus();
    const int caret = deleted ? selStart : selStart + selLength;
    const QString text = editor.Text();
    const qsizetype semicolon = text.indexOf(QLatin1Char(';'), caret);
    if (semicolon >= 0) editor.SetSelection(caret, int(semicolon) - caret + 1);
    else editor.SetSelection(caret, 0);
  }
  if (context.TargetQueryOpen) context.TargetReloadPending = true;
  result.Outcome = roSucceeded;
  if (context.AfterRun) context.AfterRun();
  return result;
}

QString ScriptRunSummary(const TScriptRunResult& r) {
  const auto count = [](qint64 n, const char* one, const char* many) {
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
  };
  const QString rows = (r.RowsUncounted ? QStringLiteral("at least ") : QString()) + count(r.RowsChanged, "row", "rows");
  switch (r.Outcome) {
    case roSucceeded:
      if (r.Executed == 0) return QStringLiteral("No statement to run: nothing changed.");
      return QStringLiteral("%1 run, %2 changed, %3.")
          .arg(count(r.Executed, "statement", "statements"), rows,
               r.AutoCommit ? QStringLiteral("each committed") : QStringLiteral("committed"));
    case roFailed: {
      QString text = r.FailedStatement > 0
                         ? QStringLiteral("statement %1 failed (%2): %3").arg(r.FailedStatement).arg(r.FailedLine, r.ErrorMessage)
                         : QStringLiteral("the commit failed: %1").arg(r.ErrorMessage);
      if (r.AutoCommit)
        text +=
            r.Executed > 0
                ? QStringLiteral("; %1 before it committed (%2 changed)").arg(count(r.Executed, "statement", "statements"), rows)
                : QStringLiteral("; no statement before it was committed");
      else text += QStringLiteral("; rolled back, nothing committed");
      return text;
    }
    case roNoConnection: return QStringLiteral("the target could not be connected: nothing run");
    case roDeclined: return QStringLiteral("the run was declined: nothing run");
  }
  return QString();
}
