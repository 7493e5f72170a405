#pragma once
// The window of the multi-table delete: the merge setup items in delete order, each with its
// check mark, and the two options (show each step while making the script; delete every row
// rather than the rows of the target as loaded). OK writes the choices back to the command.

#include <QDialog>

class QCheckBox;
class QTableWidget;
class TDeleteRecordsInTargetFrom;

class TDeleteRecordsInTargetFromForm : public QDialog {
  Q_OBJECT

public:
  TDeleteRecordsInTargetFromForm(TDeleteRecordsInTargetFrom& command, const QString& title, QWidget* parent = nullptr);

  // Shows the window modally; on OK the check marks and options go to the command.
  static bool Execute(TDeleteRecordsInTargetFrom& command, const QString& title, QWidget* parent);

  QTableWidget* List() const { return FList; }
  QCheckBox* VisualizeBox() const { return FVisualize; }
  QCheckBox* DeleteAllBox() const { return FDeleteAll; }
  // Writes the window's choices to the command.
  void Apply();

private:
  TDeleteRecordsInTargetFrom& FCommand;
  QTableWidget* FList = nullptr;
  QCheckBox* FVisualize = nullptr;
  QCheckBox* FDeleteAll = nullptr;
};
