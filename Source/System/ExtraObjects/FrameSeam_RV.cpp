/*
 * Gives the headless main window its starting part visibility, records status texts, keeps a
 * history of the Modified panel, and answers fixed menu captions.
 */
#include "Source/System/ExtraObjects/FrameSeam_RV.h"

THeadlessFrame::THeadlessFrame() {
  // As the window starts: everything shown except the Test menu.
  for (bool& part : Parts) part = true;
  Parts[fpTestMenu] = false;
}

void THeadlessFrame::SetStatusText(TStatusPanel panel, const QString& text) {
  StatusTexts[panel] = text;
  // Only this panel keeps a history, so a test sees every mark written, not just the last.
  if (panel == spModified) ModifiedPanelHistory.append(text);
}

QString THeadlessFrame::MenuCaption(TMenu menu) const {
  switch (menu) {
    case mnFile: return QStringLiteral("&File");
    case mnView: return QStringLiteral("&View");
    case mnMergeSetupItem: return QStringLiteral("Merge Setup Item");
    case mnActions: return QStringLiteral("&Actions");
  }
  return QString();
}
