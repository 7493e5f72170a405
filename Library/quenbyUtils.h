#pragma once
// The busy cursor and the small shell and text helpers of the maker's library. The cursor and
// every hand-off to the desktop go through the dialog seam (quenbyDialogs.h).

#include <QString>
#include <QStringList>
#include <Qt>

// A stack of saved cursor shapes with room for Capacity entries. Push saves the screen's cursor
// and shows the hourglass; Pop puts the last saved cursor back.
class TqbCursorStack {
public:
  static constexpr int Capacity = 10;
  int Count() const { return FCount; }
  bool IsFull() const { return FCount >= Capacity; }
  // False (and nothing changed) when the stack is full.
  bool Push();
  // False (and nothing changed) when the stack is empty.
  bool Pop();

private:
  Qt::CursorShape FShapes[Capacity] = {};
  int FCount = 0;
};

class TqbUtils {
public:
  // Saves the cursor and shows the hourglass. On a full stack (10 nested calls) the overflow is
  // reported as a precondition violation at "MakeBusy"; when the user goes on, nothing is pushed.
  // The outermost call begins a job for the job host (quenbyJobProgress.h).
  static void MakeBusy();
  // Puts back the cursor saved by the matching MakeBusy; does nothing without one. The outermost
  // ends the host's job.
  static void MakeIdle();
  static int BusyDepth();

  // Opens "http://" + address in the browser; on failure tells the user where the page is.
  static void OpenWebPage(const QString& address);
  // Hands a document, a folder or an address ("mailto:...", "https://...") to the desktop;
  // true on success.
  static bool ShellOpen(const QString& target);
  // Starts a program detached from this one, with its arguments passed as they are (no shell
  // is involved); folder, when not empty, is its working folder. True when it started.
  static bool RunProgram(const QString& file, const QStringList& arguments = QStringList(), const QString& folder = QString());
  // Opens a new mail to address with the application title as the subject; on failure tells
  // the user "Unable to start your mail program". True on success.
  static bool SendMail(const QString& address);
  // The "mailto:" address SendMail opens.
  static QString MailUrl(const QString& address);
  // Deletes a file or folder (with its contents): to the trash when allowUndo, for good
  // otherwise; asks first when confirm; shows the busy cursor while working when showProgress.
  // True on success. An empty path or the root folder is never deleted.
  static bool ShellDelete(const QString& path, bool allowUndo, bool confirm, bool showProgress);

  // Removes every accelerator "&" ("&&" gives "&"), then every "...".
  static QString StripAccelerators(const QString& caption);
  // Appends "." unless the text ends with "!", ")", "." or "?".
  static QString EnsureFullStop(const QString& text);
};
