#include "Source/System/FrameSeam_RV.h"

void THeadlessFrame::SetStatusText(TStatusPanel panel, const QString& text) {
  StatusTexts[panel] = text;
  if (panel == spModified) ModifiedPanelHistory.append(text);
}
