/*
 * Shows an item's compare rules as plain text and closes on OK only when the owner's check takes
 * the text. The check answers a reason; a non-empty reason is shown in red under the editor and
 * the dialog stays open with the typed text intact, while an empty reason, or no check at all,
 * lets QDialog::accept close it.
 */
#include "Source/UI/CompareRulesDlg_RV.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TCompareRulesDlg::TCompareRulesDlg(const QString& itemName, const QString& text, std::function<QString(const QString&)> accept,
                                   QWidget* parent)
    : QDialog(parent), FAccept(std::move(accept)) {
  setObjectName(QStringLiteral("CompareRulesDlg"));
  setWindowTitle(QStringLiteral("Compare Rules of %1").arg(itemName));
  auto* layout = new QVBoxLayout(this);
  auto* help =
      new QLabel(QStringLiteral("What does not count as a difference, one line per column: COLUMN:RULE[,RULE]... (* for every "
                                "column).\nRules: ignore, nocase, trim, null-empty, abs=NUMBER, rel=NUMBER, time=s, time=ms. "
                                "The script still writes the source's exact values."),
                 this);
  help->setWordWrap(true);
  layout->addWidget(help);
  FEdit = new QPlainTextEdit(this);
  FEdit->setObjectName(QStringLiteral("RulesEdit"));
  // No wrapping, so each rule line of the text stays one visual line.
  FEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
  FEdit->setPlainText(text);
  // At least 420 pixels wide and eight lines of the editor's font high.
  FEdit->setMinimumSize(420, FEdit->fontMetrics().lineSpacing() * 8);
  layout->addWidget(FEdit, 1);
  FError = new QLabel(this);
  FError->setObjectName(QStringLiteral("RulesError"));
  FError->setWordWrap(true);
  QPalette p = FError->palette();
  // The error label is dark red and hidden until a text is refused.
  p.setColor(QPalette::WindowText, QColor(176, 0, 0));
  FError->setPalette(p);
  FError->hide();
  layout->addWidget(FError);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  FOk = buttons->button(QDialogButtonBox::Ok);
  FOk->setObjectName(QStringLiteral("OkButton"));
  buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("CancelButton"));
  connect(buttons, &QDialogButtonBox::accepted, this, &TCompareRulesDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &TCompareRulesDlg::reject);
  layout->addWidget(buttons);
}

void TCompareRulesDlg::accept() {
  const QString problem = FAccept ? FAccept(FEdit->toPlainText()) : QString();
  FError->setText(problem);
  // A reason from an earlier refusal is hidden again when a later text is taken.
  FError->setVisible(!problem.isEmpty());
  if (problem.isEmpty()) QDialog::accept();
}
