#include "Source/UI/StatusBar_Prj.h"

#include <QLabel>

TRVStatusBar::TRVStatusBar(QWidget* parent) : QStatusBar(parent) {
  setObjectName(QStringLiteral("StatusBar"));
  setSizeGripEnabled(false);
  // Designed widths: 900 for messages (the panel that gives way on a narrow window), 1 drawn by
  // the bar, 200 for the item count, 22 for the "Modified" mark (which needs its text's width).
  const int widths[PanelCount] = {900, 1, 200, 22};
  for (int i = 0; i < PanelCount; ++i) {
    auto* label = new QLabel(this);
    label->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
    label->setMinimumWidth(i == 0 ? 0 : widths[i]);
    if (i == 3) {
      label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      label->setMinimumWidth(qMax(widths[i], label->fontMetrics().horizontalAdvance(QStringLiteral("Modified")) + 8));
    }
    if (i == 0) addWidget(label, 1);
    else addPermanentWidget(label);
    FPanels[i] = label;
  }
}

void TRVStatusBar::SetPanelText(int panel, const QString& text) {
  if (panel < 0 || panel >= PanelCount) return;
  clearMessage();  // leaves a temporary message behind, as the simple-panel mode was left
  FPanels[panel]->setText(text);
}

QString TRVStatusBar::PanelText(int panel) const { return panel >= 0 && panel < PanelCount ? FPanels[panel]->text() : QString(); }
