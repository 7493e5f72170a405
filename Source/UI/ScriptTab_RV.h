#pragma once
// The Script tab: the script editor (ScriptMemo) with its Execute button, the tip, and the four
// check boxes of a run. It is the window's side of TScriptEditor: the run reads the text, the
// selection and the options here, and selects or deletes what it executed.

#include "Source/System/ExtraObjects/ScriptExec_Prj.h"

#include <QWidget>

class QAction;
class QCheckBox;
class QPlainTextEdit;
class QToolButton;

class TScriptTab : public QWidget, public TScriptEditor {
  Q_OBJECT

public:
  explicit TScriptTab(QAction* executeAction, QWidget* parent = nullptr);

  QPlainTextEdit* Memo() const { return FMemo; }
  QToolButton* ExecuteButton() const { return FExecute; }
  QCheckBox* SelectNextCheckBox() const { return FSelectNext; }
  QCheckBox* DeleteCommittedStatementsCheckBox() const { return FDeleteExecuted; }
  QCheckBox* DisableLoggingCheckBox() const { return FDisableLogging; }
  QCheckBox* AutoCommitCheckBox() const { return FAutoCommit; }

  void SetText(const QString& text);
  void AppendLines(const QStringList& lines);

  // TScriptEditor
  QString Text() const override;
  int SelStart() const override;
  int SelLength() const override;
  void SetSelection(int start, int length) override;
  void DeleteSelection() override;
  void Clear() override;
  void SetFocus() override;
  TScriptOptions Options() const override;

private:
  QPlainTextEdit* FMemo;
  QToolButton* FExecute;
  QCheckBox* FSelectNext;
  QCheckBox* FDeleteExecuted;
  QCheckBox* FDisableLogging;
  QCheckBox* FAutoCommit;
};
