/*
 * Routes every clipboard call to the installed implementation, or else to a function-local
 * in-memory clipboard created on first use.
 */
#include "Source/System/ExtraObjects/Clipboard_RV.h"

namespace {
THeadlessClipboard& BuiltIn() {
  static THeadlessClipboard clipboard;
  return clipboard;
}
TClipboardSeam* GClipboard = nullptr;
}  // namespace

void THeadlessClipboard::SetData(const QString& mimeType, const QByteArray& data) {
  // Clearing first leaves only the newest format, as the seam's replace-the-whole-contents rule
  // requires.
  FData.clear();
  FData.insert(mimeType, data);
}

TClipboardSeam& Clipboard() { return GClipboard ? *GClipboard : BuiltIn(); }

TClipboardSeam* SetClipboard(TClipboardSeam* clipboard) {
  TClipboardSeam* previous = GClipboard;
  GClipboard = clipboard;
  return previous;
}
