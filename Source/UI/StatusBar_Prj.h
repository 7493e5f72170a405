#pragma once
// TRVStatusBar: the main window's status bar of four panels: 0 the current hint or message,
// 1 a narrow panel the bar draws itself (left empty), 2 the project summary (item count), 3 the
// "Modified" mark. No size grip.

#include <QStatusBar>
#include <array>

class QLabel;

class TRVStatusBar : public QStatusBar {
  Q_OBJECT

public:
  enum { PanelCount = 4 };
  explicit TRVStatusBar(QWidget* parent = nullptr);

  void SetPanelText(int panel, const QString& text);
  QString PanelText(int panel) const;
  QLabel* Panel(int panel) const { return FPanels[panel]; }

private:
  std::array<QLabel*, PanelCount> FPanels{};
};
