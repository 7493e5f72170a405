#pragma once
// The dialog seam of the desktop program: Qt message boxes, input boxes and file dialogs, the
// override cursor and the desktop's URL handler.

#include "Library/quenbyDialogs.h"

class QWidget;

class TqbQtDialogs : public TqbDialogs {
public:
  // The name and caption of the don't-show-again box.
  static constexpr const char* DontShowCheckBoxName = "__DSA_CheckBox";
  static constexpr const char* DontShowCheckBoxCaption = "&Don't show this message again";

  TMessageAnswer ShowMessage(const TMessageRequest& request) override;
  bool InputQuery(const TInputRequest& request, QString& value) override;
  bool PromptOpenFile(const TFileRequest& request, QString& fileName) override;
  bool PromptSaveFile(const TFileRequest& request, QString& fileName) override;
  bool ChooseItems(const TChooseRequest& request, TChooseAnswer& answer) override;
  Qt::CursorShape CurrentCursor() const override;
  void SetCursor(Qt::CursorShape shape) override;
  bool OpenUrl(const QUrl& url) override;

  // "Desc|*.EXT|Other|*.A;*.B" -> "Desc (*.EXT *.ext);;Other (*.A *.a *.B *.b)". Each pattern
  // is given in upper and lower case as well, since file names here are case-sensitive.
  static QString QtFilter(const QString& classicFilter);

private:
  static QWidget* DialogParent();
  bool PromptFile(bool save, const TFileRequest& request, QString& fileName);
};
