#pragma once
// The item's compare rules as text, one line per column ("COLUMN:RULE[,RULE]...", "*" for every
// column), in a small window-modal dialog. OK hands the text to the owner's check: a text the
// check refuses keeps the dialog open with the reason under the text.

#include <QDialog>
#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

class TCompareRulesDlg : public QDialog {
  Q_OBJECT

public:
  // accept: stores the text; answers the reason it was refused, empty when it was taken.
  TCompareRulesDlg(const QString& itemName, const QString& text, std::function<QString(const QString&)> accept,
                   QWidget* parent = nullptr);

  QPlainTextEdit* RulesEdit() const { return FEdit; }
  QLabel* ErrorLabel() const { return FError; }
  QPushButton* OkButton() const { return FOk; }

  void accept() override;

private:
  std::function<QString(const QString&)> FAccept;
  QPlainTextEdit* FEdit;
  QLabel* FError;
  QPushButton* FOk;
};
