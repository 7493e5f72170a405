/*
 * Builds a modal dialog on the stack with a text browser loading one local file and a Close
 * button; the widgets are children of the dialog and go with it.
 */
#include "Source/UI/InfoF_RV.h"

#include <QDialog>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

void TInfoForm::Execute(QWidget* parent, const QString& title, int width, int height, const QString& documentFile) {
  QDialog dialog(parent);
  dialog.setWindowTitle(title);
  dialog.resize(width, height);
  auto* layout = new QVBoxLayout(&dialog);
  auto* view = new QTextBrowser(&dialog);
  view->setOpenExternalLinks(true);
  // With an empty file name the view stays blank.
  if (!documentFile.isEmpty()) view->setSource(QUrl::fromLocalFile(documentFile));
  layout->addWidget(view);
  auto* close = new QPushButton(QStringLiteral("&Close"), &dialog);
  QObject::connect(close, &QPushButton::clicked, &dialog, &QDialog::accept);
  layout->addWidget(close, 0, Qt::AlignRight);
  dialog.exec();
}
