#pragma once
// The message viewer: every information, error and confirmation box of the program's own
// operations. Every text first gets a full stop unless it ends with "!", ")", "." or "?".
// With allowDontShow the box offers "Don't show this message again" (DSAMsg).

#include <QString>
#include <exception>

class TPrjMsgViewer {
public:
  // The program's one message viewer, created on first use.
  static TPrjMsgViewer& Instance();

  // An information box with OK.
  void ShowInfo(const QString& text, bool allowDontShow = false);
  // An error box with OK.
  void ShowError(const QString& text);
  // A confirmation box with Yes and No; true on Yes. With allowDontShow, a message the user
  // chose not to see again answers Yes at once; with forgetNo, any answer but Yes clears that
  // choice, so a No is never remembered.
  bool AskYesNo(const QString& text, bool allowDontShow = false, bool forgetNo = false);

  // The text the error display shows for an exception that reached the top: "Error: <message>"
  // for an ERVNonFatalError (or a class below it), the message alone otherwise.
  static QString ExceptionText(const std::exception& e);
  // Shows ExceptionText(e) with the error display.
  void ShowException(const std::exception& e);
};
