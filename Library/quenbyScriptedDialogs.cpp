/*
 * Answers each dialog request from the FIFO queue FAnswers and keeps a record of what was shown.
 * Each request method builds a TShownMessage or TShownPrompt, takes a matching answer through
 * TakeAnswer, fills in the outcome and appends it to the record. When no matching answer is found,
 * Fail stores a description and throws. Answers must be queued before the code under test runs,
 * because only the head of the queue is ever looked at.
 */
#include "Library/quenbyScriptedDialogs.h"

#include <algorithm>

namespace {

// The numbers follow the order of TAnswerKind (akMessage 0, akInput 1, akFile 2, akUrl 3, akChoose
// 4); any other value reads "dialog".
QString KindName(int kind) {
  switch (kind) {
    case 0: return QStringLiteral("message");
    case 1: return QStringLiteral("input prompt");
    case 2: return QStringLiteral("file prompt");
    case 3: return QStringLiteral("address to open");
    case 4: return QStringLiteral("list choice");
  }
  return QStringLiteral("dialog");
}

// CR LF is replaced before LF so it gives one separator, not two; "A\r\nB" becomes "A | B". Text
// over 200 characters is cut to 200 followed by "...".
QString Shorten(QString text) {
  text.replace(QLatin1String("\r\n"), QLatin1String(" | "));
  text.replace(QLatin1Char('\n'), QLatin1String(" | "));
  if (text.size() > 200) text = text.left(200) + QLatin1String("...");
  return text;
}

}  // namespace

TqbScriptedDialogs::TqbScriptedDialogs() = default;
TqbScriptedDialogs::~TqbScriptedDialogs() = default;

void TqbScriptedDialogs::AnswerMessage(TModalResult result, bool dontShowChecked, const QString& expectText) {
  TAnswer answer;
  answer.Kind = akMessage;
  answer.Result = result;
  answer.DontShowChecked = dontShowChecked;
  answer.ExpectText = expectText;
  FAnswers.append(answer);
}

void TqbScriptedDialogs::AnswerInput(const QString& text) {
  TAnswer answer;
  answer.Kind = akInput;
  answer.Accept = true;
  answer.Text = text;
  FAnswers.append(answer);
}

// Accept stays false, so the prompt that takes this answer returns false.
void TqbScriptedDialogs::CancelInput() {
  TAnswer answer;
  answer.Kind = akInput;
  FAnswers.append(answer);
}

void TqbScriptedDialogs::AnswerFile(const QString& fileName) {
  TAnswer answer;
  answer.Kind = akFile;
  answer.Accept = true;
  answer.Text = fileName;
  FAnswers.append(answer);
}

void TqbScriptedDialogs::CancelFile() {
  TAnswer answer;
  answer.Kind = akFile;
  FAnswers.append(answer);
}

void TqbScriptedDialogs::AnswerChoose(const QList<int>& chosen, bool optionChecked) {
  TAnswer answer;
  answer.Kind = akChoose;
  answer.Accept = true;
  answer.Chosen = chosen;
  answer.DontShowChecked = optionChecked;
  FAnswers.append(answer);
}

void TqbScriptedDialogs::CancelChoose() {
  TAnswer answer;
  answer.Kind = akChoose;
  FAnswers.append(answer);
}

void TqbScriptedDialogs::AnswerUrl(bool success) {
  TAnswer answer;
  answer.Kind = akUrl;
  answer.Accept = success;
  FAnswers.append(answer);
}

// FCursor, the non-interactive flag and the echo callback are not reset.
void TqbScriptedDialogs::Clear() {
  FAnswers.clear();
  FMessages.clear();
  FPrompts.clear();
  FCursorChanges.clear();
  FOpenedUrls.clear();
  FFailures.clear();
}

// The failure is stored before the throw, so Failures() still lists it if the caller catches
// EUnexpectedDialog.
void TqbScriptedDialogs::Fail(const QString& description) {
  FFailures.append(description);
  throw EUnexpectedDialog(description);
}

// A head of another kind is neither skipped nor removed, and later answers wait behind it. With
// queue [input], a message fails with "... (the next prepared answer is for a input prompt)". In
// non-interactive mode the queue is left as it was.
bool TqbScriptedDialogs::TakeAnswer(TAnswerKind kind, const QString& what, TAnswer& answer) {
  if (!FAnswers.isEmpty() && FAnswers.first().Kind == kind) {
    answer = FAnswers.takeFirst();
    return true;
  }
  if (FNonInteractive) return false;
  QString description = QStringLiteral("Unexpected %1: %2").arg(KindName(kind), what);
  if (!FAnswers.isEmpty())
    description += QStringLiteral(" (the next prepared answer is for a %1)").arg(KindName(FAnswers.first().Kind));
  Fail(description);
}

TMessageAnswer TqbScriptedDialogs::ShowMessage(const TMessageRequest& request) {
  TShownMessage shown;
  shown.Request = request;
  // The type name and the shortened text identify the message in any failure description.
  const QString what = QStringLiteral("%1 \"%2\"").arg(MsgDlgTypeName(request.Type), Shorten(request.Text));
  // A prepared answer whose expected text does not fit stays in the queue, unused.
  if (!FAnswers.isEmpty() && FAnswers.first().Kind == akMessage && !FAnswers.first().ExpectText.isEmpty() &&
      !request.Text.contains(FAnswers.first().ExpectText)) {
    // The expectText check runs before TakeAnswer, so a mismatch fails even in non-interactive
    // mode. The message is recorded with an empty answer.
    FMessages.append(shown);
    Fail(QStringLiteral("Unexpected message: %1 (expected one containing \"%2\")").arg(what, FAnswers.first().ExpectText));
  }
  TAnswer answer;
  if (TakeAnswer(akMessage, what, answer)) {
    shown.Answer.Result = answer.Result;
    // The checkbox state counts only when the request actually shows the box.
    shown.Answer.DontShowChecked = request.ShowDontShowCheckBox && answer.DontShowChecked;
  } else {
    // This is reached only in non-interactive mode without a matching answer, and the echo still
    // runs for it.
    shown.Answer.Result = request.DefaultResult;
    shown.Answer.DontShowChecked = false;
  }
  FMessages.append(shown);
  if (FEcho) FEcho(shown);
  return shown.Answer;
}

bool TqbScriptedDialogs::InputQuery(const TInputRequest& request, QString& value) {
  TShownPrompt shown;
  shown.Kind = pkInput;
  shown.Caption = request.Caption;
  shown.Prompt = request.Prompt;
  shown.InitialValue = request.Value;
  TAnswer answer;
  const bool answered = TakeAnswer(akInput, QStringLiteral("\"%1\" - \"%2\"").arg(request.Caption, request.Prompt), answer);
  // A cancel answer or a non-interactive fallback leaves value as the caller passed it.
  shown.Accepted = answered && answer.Accept;
  if (shown.Accepted) {
    shown.Value = answer.Text;
    value = answer.Text;
  }
  FPrompts.append(shown);
  return shown.Accepted;
}

// Open and save prompts share akFile answers, so one queued file answer fits whichever prompt
// comes next.
bool TqbScriptedDialogs::PromptFile(TScriptedPromptKind kind, const TFileRequest& request, QString& fileName) {
  TShownPrompt shown;
  shown.Kind = kind;
  shown.Caption = request.Title;
  shown.Prompt = request.Filter;
  shown.InitialValue = request.FileName;
  TAnswer answer;
  const bool answered = TakeAnswer(akFile, QStringLiteral("\"%1\" (%2)").arg(request.Title, request.Filter), answer);
  shown.Accepted = answered && answer.Accept;
  if (shown.Accepted) {
    shown.Value = answer.Text;
    fileName = answer.Text;
  }
  FPrompts.append(shown);
  return shown.Accepted;
}

bool TqbScriptedDialogs::PromptOpenFile(const TFileRequest& request, QString& fileName) {
  return PromptFile(pkOpenFile, request, fileName);
}

bool TqbScriptedDialogs::PromptSaveFile(const TFileRequest& request, QString& fileName) {
  return PromptFile(pkSaveFile, request, fileName);
}

bool TqbScriptedDialogs::ChooseItems(const TChooseRequest& request, TChooseAnswer& result) {
  TShownPrompt shown;
  shown.Kind = pkChoose;
  shown.Caption = request.Title;
  shown.Prompt = request.Text;
  shown.Choose = request;
  TAnswer answer;
  const bool answered =
      TakeAnswer(akChoose, QStringLiteral("\"%1\" (%2 rows)").arg(request.Title).arg(request.Rows.size()), answer);
  shown.Accepted = answered && answer.Accept;
  if (shown.Accepted) {
    // Every row is checked before any is used; for a list of 3 rows, chosen {1, 3} fails naming
    // row 3, and result is not touched.
    for (int row : answer.Chosen)
      if (row < 0 || row >= request.Rows.size()) {
        FPrompts.append(shown);
        Fail(QStringLiteral("Prepared list choice names row %1 of a list of %2").arg(row).arg(request.Rows.size()));
      }
    result.Chosen = answer.Chosen;
    // The order given to AnswerChoose does not matter: {2, 0} becomes {0, 2}. Duplicates are kept.
    std::sort(result.Chosen.begin(), result.Chosen.end());
    result.OptionChecked = answer.DontShowChecked;
  }
  FPrompts.append(shown);
  return shown.Accepted;
}

// Every call is recorded, even one that repeats the current shape.
void TqbScriptedDialogs::SetCursor(Qt::CursorShape shape) {
  FCursor = shape;
  FCursorChanges.append(shape);
}

bool TqbScriptedDialogs::OpenUrl(const QUrl& url) {
  // The address is recorded before the answer is looked up, so an unanswered or failed opening
  // still appears in OpenedUrls.
  FOpenedUrls.append(url);
  TAnswer answer;
  if (!TakeAnswer(akUrl, url.toString(), answer)) return false;
  return answer.Accept;
}
