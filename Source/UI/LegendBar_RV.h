#pragma once
// The legend bar above the tabs: the five colour legends of the grids ("Different Field", "New
// Record", "Different From Original", "Dublicate Record", "Info Fields"; "Local" exists but is
// hidden) and the quick locator, the whole group kept at the bar's right edge.

#include <QColor>
#include <QWidget>

class QComboBox;

class TLegendBar : public QWidget {
  Q_OBJECT

public:
  explicit TLegendBar(QWidget* parent = nullptr);

  // The colour a legend label (by its name, "DiffLabel", ...) shows, which the grids use too.
  static QColor LegendColour(const QString& labelName);
  // The colour a label of this bar shows now (invalid for an unknown name): the grids read their
  // colours here, so that they and the legend always agree.
  QColor LabelColour(const QString& labelName) const;
  void SetLabelColour(const QString& labelName, const QColor& colour);
  // The editable list under "&Quick Locator".
  QComboBox* QuickLocator() const { return FLocator; }

private:
  QComboBox* FLocator;
};
