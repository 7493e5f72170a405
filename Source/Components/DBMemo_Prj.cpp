/*
 * Values from the link replace the text only when it differs; other text changes go to the link,
 * raising OnChange once until the link next reports a value.
 */
#include "Source/Components/DBMemo_Prj.h"

TrvDBTextEdit::TrvDBTextEdit(QWidget* parent)
    : QPlainTextEdit(parent), FLink([this](const QVariant& value) {
        FChanging = false;
        const QString text = value.isValid() ? value.toString() : QString();
        if (toPlainText() != text) setPlainText(text);
      }) {
  connect(this, &QPlainTextEdit::textChanged, this, [this] {
    if (FLink.Showing()) return;
    if (!FChanging) {
      FChanging = true;
      if (OnChange) OnChange();
    }
    FLink.Write(toPlainText());
  });
}
