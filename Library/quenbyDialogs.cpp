/*
 * Holds the one process-wide dialog seam and the helpers that go through it. Dialogs returns the
 * installed seam or, when none is set, a built-in scripted one. MessageDlg wraps a plain message
 * request, and the two name functions render the enums as text.
 */
#include "Library/quenbyDialogs.h"

#include "Library/quenbyScriptedDialogs.h"

namespace {

// Not owned; null means the built-in seam serves.
TqbDialogs* InstalledDialogs = nullptr;

// The seam that serves while nothing is installed: no prepared answers, so every dialog
// fails loudly instead of waiting for a user who is not there.
TqbScriptedDialogs& BuiltInDialogs() {
  // Created on first use and kept until the program ends.
  static TqbScriptedDialogs dialogs;
  return dialogs;
}

}  // namespace

QString MsgDlgTypeName(TMsgDlgType type) {
  switch (type) {
    case mtWarning: return QStringLiteral("Warning");
    case mtError: return QStringLiteral("Error");
    case mtInformation: return QStringLiteral("Information");
    case mtConfirmation: return QStringLiteral("Confirmation");
    case mtCustom: return QStringLiteral("Custom");
  }
  // Reached only for a value outside the enum.
  return QStringLiteral("Unknown");
}

QString ModalResultName(TModalResult result) {
  switch (result) {
    case mrNone: return QStringLiteral("None");
    case mrOk: return QStringLiteral("OK");
    case mrCancel: return QStringLiteral("Cancel");
    case mrAbort: return QStringLiteral("Abort");
    case mrRetry: return QStringLiteral("Retry");
    case mrIgnore: return QStringLiteral("Ignore");
    case mrYes: return QStringLiteral("Yes");
    case mrNo: return QStringLiteral("No");
  }
  return QStringLiteral("Unknown");
}

TqbDialogs& Dialogs() { return InstalledDialogs ? *InstalledDialogs : BuiltInDialogs(); }

TModalResult MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, TModalResult defaultResult) {
  TMessageRequest request;
  request.Text = text;
  request.Type = type;
  request.Buttons = buttons;
  request.DefaultResult = defaultResult;
  // Title stays empty and the don't-show box stays off; only the result is passed back.
  return Dialogs().ShowMessage(request).Result;
}

TqbDialogs* SetDialogs(TqbDialogs* dialogs) {
  TqbDialogs* previous = InstalledDialogs;
  // Returning the previous seam lets a test put it back when it is done.
  InstalledDialogs = dialogs;
  return previous;
}
