/*
 * Lists the lookup definitions' display texts in a single-selection list and returns the position
 * of the selected one. Execute builds the form, runs it modally and reads Chosen only after an
 * accepted close. accept refuses to close without a selection and shows a message instead.
 */
#include "Source/UI/EditLookupsF_Prj.h"

#include "Source/Components/GuardedCall_Prj.h"
#include "Source/System/ExtraObjects/MsgDlg_Prj.h"

#include <algorithm>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TEditLookupsForm::TEditLookupsForm(const QString& title, const QStringList& displayTexts, QWidget* parent)
    : TqbEditPopup(parent) {
  setObjectName(QStringLiteral("EditLookupsForm"));
  setWindowTitle(title);
  setModal(true);
  QVBoxLayout* layout = ClientLayout();
  FList = new QListWidget(this);
  FList->setObjectName(QStringLiteral("LookupsListBox"));
  FList->setSelectionMode(QAbstractItemView::SingleSelection);
  FList->addItems(displayTexts);
  // Nothing is chosen until the user picks an entry.
  FList->setCurrentRow(-1);
  FList->clearSelection();
  // The list is as wide as its widest entry plus 40 pixels, and the window is at least 360 wide.
  FList->setMinimumWidth(FList->sizeHintForColumn(0) + 40);
  layout->addWidget(FList, 1);
  // With no entries OK stays disabled.
  OkButton()->setEnabled(FList->count() > 0);
  connect(FList, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
  resize(std::max(360, FList->minimumWidth() + 24), 260);
}

int TEditLookupsForm::Chosen() const {
  const QList<QListWidgetItem*> selected = FList->selectedItems();
  // The selection decides, not the current row: a row that is only current counts as none (-1).
  return selected.isEmpty() ? -1 : FList->row(selected.first());
}

void TEditLookupsForm::accept() {
  // Enter on an empty list reaches here despite the disabled button; nothing happens.
  if (FList->count() == 0) return;
  if (Chosen() < 0) {
    RunGuarded([] { TPrjMsgViewer::Instance().ShowInfo(NothingChosenMessage()); });
    return;
  }
  QDialog::accept();
}

int TEditLookupsForm::Execute(const QString& title, const QStringList& displayTexts, QWidget* parent) {
  TEditLookupsForm form(title, displayTexts, parent);
  // Cancel, or closing the window, gives -1, just as no choice does.
  return form.exec() == QDialog::Accepted ? form.Chosen() : -1;
}
