/*
 * Builds and shows the best-practice guide windows. The base constructor puts a read-only
 * rich-text view in the popup's client area, and each guide subclass passes it the title and text.
 * Create maps a guide value to its subclass; Execute shows the result modally and frees it.
 */
#include "Source/UI/GuideForm_RV.h"

#include "Source/UI/ChangeTrackingF_Prj.h"
#include "Source/UI/DatabaseVersioningF_Prj.h"
#include "Source/UI/DescriptionTablesF_Prj.h"
#include "Source/UI/LayeringF_Prj.h"
#include "Source/UI/LoggingExecutedChangesF_Prj.h"
#include "Source/UI/SystemKeyF_Prj.h"

#include <QTextBrowser>
#include <QVBoxLayout>

TGuideForm::TGuideForm(const QString& title, const QString& html, QWidget* parent) : TqbEditPopup(parent) {
  // The title also serves as the object name.
  setObjectName(title);
  setWindowTitle(title);
  FText = new QTextBrowser(ClientArea());
  FText->setObjectName(QStringLiteral("GuideText"));
  // Clicking a link does not replace the guide's text in the view.
  FText->setOpenLinks(false);
  FText->setHtml(html);
  ClientLayout()->addWidget(FText);
  resize(560, 460);
}

std::unique_ptr<TGuideForm> TGuideForm::Create(TFrameSeam::TGuide guide, QWidget* parent) {
  switch (guide) {
    case TFrameSeam::gdSystemKey: return std::make_unique<TSystemKeyForm>(parent);
    case TFrameSeam::gdLogging: return std::make_unique<TLoggingExecutedChangesForm>(parent);
    case TFrameSeam::gdDescriptionTables: return std::make_unique<TDescriptionTablesForm>(parent);
    case TFrameSeam::gdDatabaseVersioning: return std::make_unique<TDatabaseVersioningForm>(parent);
    case TFrameSeam::gdLayering: return std::make_unique<TLayeringForm>(parent);
    case TFrameSeam::gdChangeTracking: return std::make_unique<TChangeTrackingForm>(parent);
  }
  // Reached only for a value outside the listed guides; the result is then null.
  return nullptr;
}

void TGuideForm::Execute(TFrameSeam::TGuide guide, QWidget* parent) {
  // A null form is skipped; the unique_ptr frees the window when exec returns.
  if (std::unique_ptr<TGuideForm> form = Create(guide, parent)) form->exec();
}
