/*
 * Lets the user pick the merge setup items for the delete-records script and set its two options.
 * The constructor copies the command's ParamsSetups rows into a checkable table and its Visualize
 * and DeleteAll flags into check boxes; nothing goes back into the command until Execute sees OK
 * and calls Apply, so Cancel leaves the command unchanged.
 */
#include "Source/UI/DeleteRecordsInTargetFromF_Prj.h"

#include "Source/Logic/DeleteRecordsInTargetFrom_Prj.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

TDeleteRecordsInTargetFromForm::TDeleteRecordsInTargetFromForm(TDeleteRecordsInTargetFrom& command, const QString& title,
                                                               QWidget* parent)
    : QDialog(parent), FCommand(command) {
  setWindowTitle(title);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(
      new QLabel(QStringLiteral("Select the merge setup items (target tables), you want to delete records in (script)."), this));
  auto* group = new QGroupBox(QStringLiteral("Merge Setup Items"), this);
  auto* groupLayout = new QVBoxLayout(group);
  const TMemData& list = command.ParamsSetups;
  // Field indexes are looked up by name once and then used for every row.
  const int selected = list.FieldByName(QStringLiteral("Selected")).Index();
  const int name = list.FieldByName(QStringLiteral("Name")).Index();
  const int table = list.FieldByName(QStringLiteral("DestTableName")).Index();
  // One table row per ParamsSetups record, with the columns tick, name and target table.
  FList = new QTableWidget(list.RecordCount(), 3, group);
  FList->setHorizontalHeaderLabels(
      {QStringLiteral("Selected"), list.Fields(name).DisplayName(), list.Fields(table).DisplayName()});
  FList->verticalHeader()->hide();
  FList->setSelectionBehavior(QAbstractItemView::SelectRows);
  // No cell text can be edited; the tick column still toggles because its items are
  // user-checkable.
  FList->setEditTriggers(QAbstractItemView::NoEditTriggers);
  for (int row = 0; row < list.RecordCount(); ++row) {
    auto* check = new QTableWidgetItem;
    check->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    check->setCheckState(list.BoolAt(row, selected) ? Qt::Checked : Qt::Unchecked);
    FList->setItem(row, 0, check);
    for (int column : {1, 2}) {
      // Column 1 shows the Name field and column 2 DestTableName, both as their display text.
      auto* text = new QTableWidgetItem(list.DisplayTextAt(row, column == 1 ? name : table));
      text->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
      FList->setItem(row, column, text);
    }
  }
  FList->resizeColumnsToContents();
  FList->horizontalHeader()->setStretchLastSection(true);
  groupLayout->addWidget(FList);
  layout->addWidget(group, 1);
  FVisualize = new QCheckBox(QStringLiteral("Visualize on screen while making script"), this);
  FDeleteAll = new QCheckBox(QStringLiteral("Delete all (don't limit to selected records)"), this);
  FVisualize->setChecked(command.Visualize);
  FDeleteAll->setChecked(command.DeleteAll);
  layout->addWidget(FVisualize);
  layout->addWidget(FDeleteAll);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  resize(560, 420);
}

void TDeleteRecordsInTargetFromForm::Apply() {
  TMemData& list = FCommand.ParamsSetups;
  const int selected = list.FieldByName(QStringLiteral("Selected")).Index();
  // Ticks are written back by row position, so this relies on ParamsSetups having the same rows in
  // the same order as when the dialog was built; the loop stops at the smaller of the two counts.
  for (int row = 0; row < list.RecordCount() && row < FList->rowCount(); ++row)
    list.SetBoolAt(row, selected, FList->item(row, 0)->checkState() == Qt::Checked);
  FCommand.Visualize = FVisualize->isChecked();
  FCommand.DeleteAll = FDeleteAll->isChecked();
}

bool TDeleteRecordsInTargetFromForm::Execute(TDeleteRecordsInTargetFrom& command, const QString& title, QWidget* parent) {
  TDeleteRecordsInTargetFromForm form(command, title, parent);
  if (form.exec() != QDialog::Accepted) return false;
  // Apply runs only after OK and before the local form is destroyed.
  form.Apply();
  return true;
}
