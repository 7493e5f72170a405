#pragma once
// A dialog seam without a screen: for tests and the command line. Every message, prompt,
// cursor change and opened address is recorded. Dialogs are answered from a queue of prepared
// answers, first in first out; a dialog for which no fitting answer was prepared is a failure
// that is remembered and thrown as EUnexpectedDialog.
//
// In non-interactive mode (the command line) a dialog without a prepared answer is no failure:
// a message gets its default result, a prompt is cancelled and an address is not opened.

#include "Library/quenbyDialogs.h"

#include <QByteArray>
#include <QList>
#include <exception>
#include <functional>

// A dialog appeared that the script did not expect. Deliberately not derived from Exception,
// so that program code that catches its own errors (or the silent abort) does not swallow it.
class EUnexpectedDialog : public std::exception {
public:
  explicit EUnexpectedDialog(const QString& message) : FMessage(message), FWhat(message.toUtf8()) {}
  QString Message() const { return FMessage; }
  const char* what() const noexcept override { return FWhat.constData(); }

private:
  QString FMessage;
  QByteArray FWhat;
};

enum TScriptedPromptKind { pkInput, pkOpenFile, pkSaveFile, pkChoose };

// One message as it was shown, with the answer it got.
struct TShownMessage {
  TMessageRequest Request;
  TMessageAnswer Answer;
};

// One input or file prompt as it was shown, with its outcome.
struct TShownPrompt {
  TScriptedPromptKind Kind = pkInput;
  QString Caption;  // input caption or file dialog title
  QString Prompt;  // input prompt; the filter for file prompts
  QString InitialValue;  // initial text or initial file name
  bool Accepted = false;
  QString Value;  // entered text or chosen file name when accepted
  TChooseRequest Choose;  // list choices: the request as shown
};

class TqbScriptedDialogs : public TqbDialogs {
public:
  TqbScriptedDialogs();
  ~TqbScriptedDialogs() override;

  // --- preparing answers (consumed in the order given) ---
  // The next message is answered with result; expectText, when given, must occur in its text.
  void AnswerMessage(TModalResult result, bool dontShowChecked = false, const QString& expectText = QString());
  void AnswerInput(const QString& text);
  void CancelInput();
  // The next open or save prompt returns fileName.
  void AnswerFile(const QString& fileName);
  void CancelFile();
  // The next list choice returns these rows (row numbers of the request) and option state.
  void AnswerChoose(const QList<int>& chosen, bool optionChecked = false);
  void CancelChoose();
  // The next OpenUrl reports success or failure.
  void AnswerUrl(bool success);

  // Non-interactive: unanswered messages take their default result, prompts are cancelled.
  void SetNonInteractive(bool on) { FNonInteractive = on; }
  bool NonInteractive() const { return FNonInteractive; }
  // Called for every message after it has been answered (the command line prints it).
  void SetMessageEcho(std::function<void(const TShownMessage&)> echo) { FEcho = std::move(echo); }

  // --- what happened ---
  const QList<TShownMessage>& Messages() const { return FMessages; }
  const QList<TShownPrompt>& Prompts() const { return FPrompts; }
  const QList<Qt::CursorShape>& CursorChanges() const { return FCursorChanges; }
  const QList<QUrl>& OpenedUrls() const { return FOpenedUrls; }
  // Dialogs that found no fitting answer, each described in one line.
  int UnexpectedCount() const { return int(FFailures.size()); }
  const QStringList& Failures() const { return FFailures; }
  bool AllAnswersUsed() const { return FAnswers.isEmpty(); }
  int PendingAnswers() const { return int(FAnswers.size()); }
  // Forgets the record, the failures and any answers not yet used; the cursor stays.
  void Clear();

  // --- TqbDialogs ---
  TMessageAnswer ShowMessage(const TMessageRequest& request) override;
  bool InputQuery(const TInputRequest& request, QString& value) override;
  bool PromptOpenFile(const TFileRequest& request, QString& fileName) override;
  bool PromptSaveFile(const TFileRequest& request, QString& fileName) override;
  bool ChooseItems(const TChooseRequest& request, TChooseAnswer& answer) override;
  Qt::CursorShape CurrentCursor() const override { return FCursor; }
  void SetCursor(Qt::CursorShape shape) override;
  bool OpenUrl(const QUrl& url) override;

private:
  enum TAnswerKind { akMessage, akInput, akFile, akUrl, akChoose };
  struct TAnswer {
    TAnswerKind Kind = akMessage;
    TModalResult Result = mrNone;
    bool DontShowChecked = false;
    QString ExpectText;
    bool Accept = false;  // input and file answers: OK or Cancel; URL answers: success
    QString Text;
    QList<int> Chosen;
  };

  // Takes the next answer when it is of the kind wanted. Without one: false in
  // non-interactive mode, otherwise the failure is recorded and thrown.
  bool TakeAnswer(TAnswerKind kind, const QString& what, TAnswer& answer);
  [[noreturn]] void Fail(const QString& description);
  bool PromptFile(TScriptedPromptKind kind, const TFileRequest& request, QString& fileName);

  QList<TAnswer> FAnswers;
  QList<TShownMessage> FMessages;
  QList<TShownPrompt> FPrompts;
  QList<Qt::CursorShape> FCursorChanges;
  QList<QUrl> FOpenedUrls;
  QStringList FFailures;
  Qt::CursorShape FCursor = Qt::ArrowCursor;
  bool FNonInteractive = false;
  std::function<void(const TShownMessage&)> FEcho;
};

// Installs a scripted seam for the life of the object and puts the previous seam back after.
//   TqbScopedScriptedDialogs dialogs;
//   dialogs.AnswerMessage(mrYes);
class TqbScopedScriptedDialogs : public TqbScriptedDialogs {
public:
  TqbScopedScriptedDialogs() : FPrevious(SetDialogs(this)) {}
  ~TqbScopedScriptedDialogs() override { SetDialogs(FPrevious); }
  TqbScopedScriptedDialogs(const TqbScopedScriptedDialogs&) = delete;
  TqbScopedScriptedDialogs& operator=(const TqbScopedScriptedDialogs&) = delete;

private:
  TqbDialogs* FPrevious;
};
