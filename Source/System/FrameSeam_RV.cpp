/*
 * Headless frame behaviour beyond storing fields: every element of Parts starts true, each text
 * sent to the Modified panel is also logged in order, and menus get fixed captions.
 */
#include "Source/System/FrameSeam_RV.h"

THeadlessFrame::THeadlessFrame() {
  for (bool& part : Parts) part = true;
}

void THeadlessFrame::SetStatusText(TStatusPanel panel, const QString& text) {
  StatusTexts[panel] = text;
  if (panel == spModified) ModifiedPanelHistory.append(text);
}

QString THeadlessFrame::MenuCaption(TMenu menu) const {
  switch (menu) {
    case mnFile: return QStringLiteral("&File");
    case mnView: return QStringLiteral("&View");
    case mnMergeSetupItem: return QStringLiteral("Merge Setup Item");
    case mnActions: return QStringLiteral("&Actions");
  }
  // Reached only for a value outside the enum, which gets an empty caption.
  return QString();
}
