/*
 * Builds the script tab: a fixed-pitch, non-wrapping editor above a grid holding the Execute
 * button, a tip and four option check boxes. The methods below give callers the editor's text and
 * selection in QTextCursor character positions. A caller can read SelStart and SelLength, run that
 * part, then call DeleteSelection or SetSelection to remove it or move on. Options reads the four
 * boxes whenever it is called, so the tab keeps no copy of their state.
 */
#include "Source/UI/ScriptTab_RV.h"

#include <QAction>
#include <QCheckBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

TScriptTab::TScriptTab(QAction* executeAction, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ScriptTab"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);

  FMemo = new QPlainTextEdit(this);
  FMemo->setObjectName(QStringLiteral("ScriptMemo"));
  FMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
  FMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  FMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // The system's fixed-pitch font keeps the columns of generated SQL aligned.
  FMemo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // The selection stays visible while the focus is elsewhere (the Execute button has it).
  QPalette p = FMemo->palette();
  p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Highlight));
  // The highlighted text colour is copied too, so selected text stays readable against the copied
  // highlight.
  p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Active, QPalette::HighlightedText));
  FMemo->setPalette(p);
  layout->addWidget(FMemo, 1);

  auto* bottom = new QGridLayout;
  FExecute = new QToolButton(this);
  FExecute->setObjectName(QStringLiteral("ExecuteButton"));
  // The default action supplies the button's text, icon and enabled state and triggers on click,
  // so disabling the action disables the button.
  FExecute->setDefaultAction(executeAction);
  FExecute->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  FExecute->setMinimumWidth(140);
  // The button spans rows 0 and 1 of column 0. The tip spans columns 1 and 2 of row 0, and the
  // check boxes fill rows 1 and 2 of those columns.
  bottom->addWidget(FExecute, 0, 0, 2, 1, Qt::AlignTop);

  auto* tip = new QLabel(
      QStringLiteral(
          "Tip: you can select only part of the sql entered/generated. When executed only the selected sql will be used."),
      this);
  tip->setObjectName(QStringLiteral("Memo3"));
  tip->setWordWrap(true);
  bottom->addWidget(tip, 0, 1, 1, 2);

  FSelectNext = new QCheckBox(QStringLiteral("Select next statement automatically, if statement executed successfully"), this);
  FSelectNext->setObjectName(QStringLiteral("SelectNextCheckBox"));
  FDeleteExecuted = new QCheckBox(QStringLiteral("Delete statements after it is executed successfully"), this);
  FDeleteExecuted->setObjectName(QStringLiteral("DeleteCommittedStatementsCheckBox"));
  FDisableLogging = new QCheckBox(QStringLiteral("Disable logging"), this);
  FDisableLogging->setObjectName(QStringLiteral("DisableLoggingCheckBox"));
  FAutoCommit = new QCheckBox(QStringLiteral("Auto-commit after each statement"), this);
  FAutoCommit->setObjectName(QStringLiteral("AutoCommitCheckBox"));
  bottom->addWidget(FSelectNext, 1, 1);
  bottom->addWidget(FDeleteExecuted, 2, 1);
  bottom->addWidget(FDisableLogging, 1, 2);
  bottom->addWidget(FAutoCommit, 2, 2);
  bottom->setColumnStretch(1, 1);
  // Equal stretch on columns 1 and 2 splits spare width between the two check box columns, while
  // column 0 keeps the button's width.
  bottom->setColumnStretch(2, 1);
  layout->addLayout(bottom);
}

void TScriptTab::SetText(const QString& text) {
  FMemo->setPlainText(text);
  // Puts the caret at the top with no selection, so the view starts at the first line.
  FMemo->moveCursor(QTextCursor::Start);
}

void TScriptTab::AppendLines(const QStringList& lines) {
  // An empty list returns early, so no stray newline is added.
  if (lines.isEmpty()) return;
  // A separate cursor at the end leaves the user's caret and selection in the editor where they
  // were.
  QTextCursor c(FMemo->document());
  c.movePosition(QTextCursor::End);
  // The edit block makes the whole append a single undo step.
  c.beginEditBlock();
  // Checked before inserting, so a separator is added only after existing text. For example, "a"
  // plus ["b","c"] gives "a\nb\nc", and an empty editor plus ["b"] gives "b".
  const bool empty = FMemo->document()->isEmpty();
  c.insertText((empty ? QString() : QStringLiteral("\n")) + lines.join(QLatin1Char('\n')));
  c.endEditBlock();
}

QString TScriptTab::Text() const { return FMemo->toPlainText(); }

int TScriptTab::SelStart() const { return FMemo->textCursor().selectionStart(); }

int TScriptTab::SelLength() const {
  const QTextCursor c = FMemo->textCursor();
  // selectionStart and selectionEnd are ordered whatever the drag direction, so the length is
  // never negative and is 0 without a selection.
  return c.selectionEnd() - c.selectionStart();
}

void TScriptTab::SetSelection(int start, int length) {
  QTextCursor c = FMemo->textCursor();
  c.setPosition(start);
  // The first call sets the anchor and the second extends from it. For example, (10, 5) selects
  // positions 10 to 15.
  c.setPosition(start + length, QTextCursor::KeepAnchor);
  FMemo->setTextCursor(c);
}

void TScriptTab::DeleteSelection() {
  QTextCursor c = FMemo->textCursor();
  c.removeSelectedText();
  // The cursor is written back because it is a copy. Without a selection, removeSelectedText does
  // nothing.
  FMemo->setTextCursor(c);
}

void TScriptTab::Clear() { FMemo->clear(); }

void TScriptTab::SetFocus() { FMemo->setFocus(); }

TScriptOptions TScriptTab::Options() const {
  TScriptOptions o;
  o.SelectNext = FSelectNext->isChecked();
  o.DeleteExecuted = FDeleteExecuted->isChecked();
  o.DisableLogging = FDisableLogging->isChecked();
  o.AutoCommit = FAutoCommit->isChecked();
  return o;
}
