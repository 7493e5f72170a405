#include "Source/System/ExtraObjects/ScriptExec_Prj.h"

#include "Library/quenbyDialogs.h"
#include "Library/quenbyEssentials.h"
#include "Library/quenbyExceptions.h"
#include "Library/quenbyUtils.h"
#include "Source/Data/DbConnection_RV.h"
#include "Source/System/MsgDlg_Prj.h"
#include "Source/Utils/AliasText_Prj.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

// ---------------------------------------------------------------- cutting the script

qsizetype FindStatementEnd(QStringView text) {
  bool inQuote = false;
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = text[i];
    if (c == QLatin1Char('\'')) {
      if (i + 1 < n && text[i + 1] == QLatin1Char('\'')) {
        ++i;  // a doubled quote never changes the literal state
        continue;
      }
      inQuote = !inQuote;
    } else if (c == QLatin1Char(';') && !inQuote) {
      return i + 1;
    }
  }
  return 0;
}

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
  static const char* const cases[][2] = {{"", ""},           {"/**/", ""},          {"a/*z*/b", "ab"},
                                         {"a/*z*/b/**/", "ab"}, {"/*z*/b/**/1", "b1"}, {"/*z*/0/*/*w*/*/1", "01"}};
  for (const auto& c : cases) QB_ASSERT(RemoveComments(QString::fromLatin1(c[0])) == QLatin1String(c[1]));
}

namespace {

// Whether anything but characters of code 32 or below is left once the comments are gone.
bool HasContent(QStringView piece) {
  const auto content = [](QStringView t) {
    for (const QChar c : t)
      if (c.unicode() > 32) return true;
    return false;
  };
  const qsizetype open = piece.indexOf(QLatin1String("/*"));
  if (open < 0) return content(piece);
  // Removing comments keeps the text before the first "/*", except that a "/" at its end can
  // pair with a "*" that the removal brings next to it. So a character above code 32 other than
  // "/" in front of the first comment settles the question without removing anything.
  for (qsizetype i = 0; i < open; ++i)
    if (piece[i].unicode() > 32 && piece[i] != QLatin1Char('/')) return true;
  return content(RemoveComments(piece.toString()));
}

// A piece without the line breaks in front of it (Windows and Unix line ends alike).
QStringView StripLeadingLineBreaks(QStringView piece) {
  for (;;) {
    if (piece.startsWith(QLatin1String("\r\n")))
      piece = piece.mid(2);
    else if (piece.startsWith(QLatin1Char('\n')))
      piece = piece.mid(1);
    else
      return piece;
  }
}

// Calls f(piece, execute) for every piece of the script as a run cuts it. The loop body runs at
// least once, so an empty script is one empty piece, which is skipped.
template <typename F>
void ForEachPiece(QStringView script, F&& f) {
  QStringView remaining = script;
  do {
    qsizetype end = FindStatementEnd(remaining);
    if (end == 0) end = remaining.size() + 1;
    const QStringView piece = StripLeadingLineBreaks(remaining.left(end - 1));
    if (!piece.isEmpty() && piece != QLatin1String("\r")) f(piece, HasContent(piece));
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

void ShowPlainMessage(const QString& text) {
  TMessageRequest request;
  request.Text = text;
  request.Type = mtCustom;
  request.Buttons = mbOK;
  request.DefaultResult = mrOk;
  Dialogs().ShowMessage(request);
}

}  // namespace

QList<TScriptPiece> SplitScript(const QString& script) {
  QList<TScriptPiece> pieces;
  ForEachPiece(script, [&](QStringView piece, bool execute) { pieces.append({piece.toString(), execute}); });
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

  try {
    ForEachPiece(script, [&](QStringView piece, bool execute) {
      const QString text = piece.toString();
      if (execute) {
        db.ExecSQL(text);
        ++result.Executed;
      }
      log << text + QLatin1Char(';') << QString();
      ++result.Pieces;
    });
    if (inTransaction) {
      db.CommitTrans();
      inTransaction = false;
    }
  } catch (const Exception& e) {
    if (inTransaction) {
      try {
        db.RollbackTrans();
      } catch (const Exception&) {
        // The statement's error is the one to report; a failed rollback ends with the connection.
      }
      result.Executed = 0;
    }
    // The header lines were not written: the next run writes them.
    context.LogAliasHeaderPending = context.LogAliasHeaderPending || headerWasPending;
    result.Outcome = roFailed;
    if (!dynamic_cast<const EAbort*>(&e)) {
      result.ErrorMessage = MaskAliasPasswords(e.Message());
      ShowPlainMessage(result.ErrorMessage);
    }
    if (context.AfterRun) context.AfterRun();
    return result;
  }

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
    if (semicolon >= 0)
      editor.SetSelection(caret, int(semicolon) - caret + 1);
    else
      editor.SetSelection(caret, 0);
  }
  if (context.TargetQueryOpen) context.TargetReloadPending = true;
  result.Outcome = roSucceeded;
  if (context.AfterRun) context.AfterRun();
  return result;
}
