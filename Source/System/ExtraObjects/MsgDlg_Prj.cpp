/*
 * Routes every program message through the library's message dialogs after EnsureFullStop, using
 * DSAMessageDlg when the box offers "don't show again". The viewer is a function-local static
 * shared by all callers.
 */
#include "Source/System/ExtraObjects/MsgDlg_Prj.h"

#include "Library/DSAMsg.h"
#include "Library/quenbyDialogs.h"
#include "Library/quenbyUtils.h"
#include "Source/Data/Errors_RV.h"

TPrjMsgViewer& TPrjMsgViewer::Instance() {
  static TPrjMsgViewer viewer;
  return viewer;
}

void TPrjMsgViewer::ShowInfo(const QString& text, bool allowDontShow) {
  const QString message = TqbUtils::EnsureFullStop(text);
  if (allowDontShow) DSAMessageDlg(message, mtInformation, mbOK, mrOk);
  else MessageDlg(message, mtInformation, mbOK, mrOk);
}

void TPrjMsgViewer::ShowError(const QString& text) { MessageDlg(TqbUtils::EnsureFullStop(text), mtError, mbOK, mrOk); }

bool TPrjMsgViewer::AskYesNo(const QString& text, bool allowDontShow, bool forgetNo) {
  const QString message = TqbUtils::EnsureFullStop(text);
  if (!allowDontShow) return MessageDlg(message, mtConfirmation, mbYesNo, mrYes) == mrYes;
  const bool yes = DSAMessageDlg(message, mtConfirmation, mbYesNo, mrYes) == mrYes;
  // After a No, forgetNo resets the don't-show state for this message's identifier, so a No is not
  // remembered; an empty identifier is skipped.
  if (!yes && forgetNo) {
    const QString ident = DSAIdentifier(message);
    if (!ident.isEmpty()) DSAIdentsSetState(QString(), ident, true);
  }
  return yes;
}

QString TPrjMsgViewer::ExceptionText(const std::exception& e) {
  if (const auto* error = dynamic_cast<const Exception*>(&e)) {
    // Non-fatal errors get the "Error:" prefix; other Exception kinds show their message alone,
    // and any other std::exception shows what() read as UTF-8.
    if (dynamic_cast<const ERVNonFatalError*>(error)) return QStringLiteral("Error: %1").arg(error->Message());
    return error->Message();
  }
  return QString::fromUtf8(e.what());
}

void TPrjMsgViewer::ShowException(const std::exception& e) { ShowError(ExceptionText(e)); }
