/*
 * Holds the general busy-cursor stack and the shell and text helpers. TqbCursorStack saves and
 * sets cursor shapes through Dialogs(). MakeBusy and MakeIdle share one program-wide stack and
 * tell the job host when the outermost level begins or ends. Opening files, addresses and mail
 * goes through Dialogs().OpenUrl, so a scripted dialog object sees each attempt.
 */
#include "Library/quenbyUtils.h"

#include "Library/quenbyDialogs.h"
#include "Library/quenbyError.h"
#include "Library/quenbyEssentials.h"
#include "Library/quenbyJobProgress.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace {

// This function-local static is one stack for the whole program, separate from the stack in
// quenbyProgress.cpp.
TqbCursorStack& GeneralBusyStack() {
  static TqbCursorStack stack;
  return stack;
}

void ShowInformation(const QString& text) {
  TMessageRequest request;
  request.Text = text;
  request.Type = mtInformation;
  request.Buttons = mbOK;
  request.DefaultResult = mrOk;
  Dialogs().ShowMessage(request);
}

// Like a shell: an existing or absolute path is a file, anything with a scheme an address.
QUrl TargetUrl(const QString& target) {
  const QString path = QDir::fromNativeSeparators(target);
  if (QDir::isAbsolutePath(path) || QFileInfo::exists(path)) return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
  const QUrl url(target, QUrl::TolerantMode);
  if (url.isValid() && url.scheme().size() > 1) return url;
  return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
}

}  // namespace

bool TqbCursorStack::Push() {
  if (IsFull()) return false;
  TqbDialogs& dialogs = Dialogs();
  // The current shape is saved before the hourglass is set; in the other order the hourglass
  // itself would be saved.
  FShapes[FCount++] = dialogs.CurrentCursor();
  dialogs.SetCursor(Qt::WaitCursor);
  return true;
}

bool TqbCursorStack::Pop() {
  if (FCount == 0) return false;
  Dialogs().SetCursor(FShapes[--FCount]);
  return true;
}

void TqbUtils::MakeBusy() {
  TqbCursorStack& stack = GeneralBusyStack();
  if (stack.IsFull()) {
    TqbError::Precondition(false, QStringLiteral("The busy cursor is nested too deeply"), QStringLiteral("MakeBusy"));
    // Precondition may return when the user chooses to go on.
    return;  // the user chose to go on: the stack is not written beyond its room
  }
  // This is tested before the push, so only the outermost MakeBusy begins a job.
  const bool first = stack.Count() == 0;
  stack.Push();
  if (first)
    if (TqbJobHost* host = JobHost()) host->JobBegins();
}

void TqbUtils::MakeIdle() {
  TqbCursorStack& stack = GeneralBusyStack();
  // An unmatched MakeIdle pops nothing and so never ends a job.
  if (stack.Pop() && stack.Count() == 0)
    if (TqbJobHost* host = JobHost()) host->JobEnds();
}

int TqbUtils::BusyDepth() { return GeneralBusyStack().Count(); }

void TqbUtils::OpenWebPage(const QString& address) {
  if (ShellOpen(QStringLiteral("http://") + address)) return;
  ShowInformation(
      QStringLiteral("Unable to start your internet browser. \nThe address containing the information is \"%1\".").arg(address));
}

bool TqbUtils::ShellOpen(const QString& target) {
  if (target.isEmpty()) return false;
  return Dialogs().OpenUrl(TargetUrl(target));
}

bool TqbUtils::RunProgram(const QString& file, const QStringList& arguments, const QString& folder) {
  if (file.isEmpty()) return false;
  return QProcess::startDetached(file, arguments, folder);
}

QString TqbUtils::MailUrl(const QString& address) {
  return QStringLiteral("mailto:%1?subject=%2")
      .arg(address, QString::fromLatin1(QUrl::toPercentEncoding(TqbEssentials::ApplicationTitle())));
}

bool TqbUtils::SendMail(const QString& address) {
  if (ShellOpen(MailUrl(address))) return true;
  ShowInformation(QStringLiteral("Unable to start your mail program"));
  return false;
}

bool TqbUtils::ShellDelete(const QString& path, bool allowUndo, bool confirm, bool showProgress) {
  if (TqbEssentials::IsBlank(path)) return false;
  const QFileInfo info(QDir::fromNativeSeparators(path));
  const QString absolute = info.absoluteFilePath();
  // A dangling link does not count as existing, so the isSymLink test still lets the link itself
  // be removed.
  if (!info.exists() && !info.isSymLink()) return false;
  // The root folder and the home folder are refused even when they resolve from a relative path.
  if (QDir(absolute).isRoot() || QDir(absolute) == QDir::home()) return false;

  if (confirm) {
    TMessageRequest request;
    request.Text = QStringLiteral("Are you sure you want to delete \"%1\"?").arg(QDir::toNativeSeparators(absolute));
    request.Type = mtConfirmation;
    request.Buttons = mbYesNo;
    // No is the default, so a non-interactive dialog object declines the delete.
    request.DefaultResult = mrNo;
    if (Dialogs().ShowMessage(request).Result != mrYes) return false;
  }

  if (showProgress) TqbUtils::MakeBusy();
  bool done = false;
  try {
    if (allowUndo) done = QFile::moveToTrash(absolute);
    else if (info.isDir() && !info.isSymLink()) done = QDir(absolute).removeRecursively();
    else done = QFile::remove(absolute);
  } catch (...) {
    // The cursor is restored on an exception too, so the busy stack and the job host stay
    // balanced.
    if (showProgress) TqbUtils::MakeIdle();
    throw;
  }
  if (showProgress) TqbUtils::MakeIdle();
  return done;
}

QString TqbUtils::StripAccelerators(const QString& caption) {
  QString result;
  result.reserve(caption.size());
  for (qsizetype i = 0; i < caption.size(); ++i) {
    if (caption.at(i) != QLatin1Char('&')) {
      result.append(caption.at(i));
    } else if (i + 1 < caption.size() && caption.at(i + 1) == QLatin1Char('&')) {
      result.append(QLatin1Char('&'));
      ++i;
    }
  }
  result.remove(QStringLiteral("..."));
  return result;
}

QString TqbUtils::EnsureFullStop(const QString& text) {
  if (!text.isEmpty()) {
    // An empty text has no last character and becomes ".".
    const QChar last = text.back();
    if (last == QLatin1Char('!') || last == QLatin1Char(')') || last == QLatin1Char('.') || last == QLatin1Char('?')) return text;
  }
  return text + QLatin1Char('.');
}
