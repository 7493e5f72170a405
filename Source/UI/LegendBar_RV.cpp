/*
 * Builds the legend bar from one fixed table of legend entries. Each entry becomes a fixed-size,
 * centred label named after the entry and painted in the entry's colour. The same table answers
 * static colour lookups by name. A label's current colour is also kept as a dynamic property, so
 * LabelColour can read it back after SetLabelColour changes it. The labels and the editable
 * quick-locator combo share one row, which a stretch pushes to the right.
 */
#include "Source/UI/LegendBar_RV.h"

#include <QComboBox>
#include <QCompleter>
#include <QHBoxLayout>
#include <QLabel>

namespace {

// Name is both the label's object name and the lookup key; Caption is the label's text.
struct TLegendEntry {
  const char* Name;
  const char* Caption;
  QColor Colour;
};

const TLegendEntry Legend[] = {
    {"DiffLabel", "Different Field", QColor(255, 0, 0)},
    {"NewLabel", "New Record", QColor(255, 255, 0)},
    {"DifferentFromOriginalLabel", "Different From Original", QColor(0, 255, 255)},
    {"SameLabel", "Dublicate Record", QColor(0, 255, 0)},
    {"InfoFieldLabel", "Info Fields", QColor(192, 192, 192)},
    {"LocalFieldLabel", "Local", QColor(128, 128, 128)},
};

}  // namespace

// Searches the fixed table, not the widgets, so it answers the built-in colour even after
// SetLabelColour. An unknown name gives an invalid QColor.
QColor TLegendBar::LegendColour(const QString& labelName) {
  for (const TLegendEntry& e : Legend)
    if (labelName == QLatin1String(e.Name)) return e.Colour;
  return QColor();
}

QColor TLegendBar::LabelColour(const QString& labelName) const {
  const QLabel* label = findChild<QLabel*>(labelName);
  return label ? label->property("legendColour").value<QColor>() : QColor();
}

// Stores the colour as a property for LabelColour and paints it through a style sheet. An unknown
// label name is ignored.
void TLegendBar::SetLabelColour(const QString& labelName, const QColor& colour) {
  auto* label = findChild<QLabel*>(labelName);
  if (!label) return;
  label->setProperty("legendColour", colour);
  label->setStyleSheet(
      QStringLiteral("QLabel { background-color: %1; color: black; border: 1px solid #505050; }").arg(colour.name()));
}

TLegendBar::TLegendBar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("LegendBar"));
  setFixedHeight(33);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(3, 2, 3, 2);
  layout->setSpacing(0);
  // The stretch before the group keeps the legends and the locator at the bar's right edge.
  layout->addStretch(1);
  auto* group = new QWidget(this);
  auto* row = new QHBoxLayout(group);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  for (const TLegendEntry& e : Legend) {
    auto* label = new QLabel(QLatin1String(e.Caption), group);
    label->setObjectName(QLatin1String(e.Name));
    label->setFixedSize(150, 27);
    label->setAlignment(Qt::AlignCenter);
    row->addWidget(label);
    // The legend picture: the colour the grids use, framed.
    SetLabelColour(QLatin1String(e.Name), e.Colour);
    // The Local entry still gets its label and colour, but the label is hidden.
    if (QLatin1String(e.Name) == QLatin1String("LocalFieldLabel")) label->hide();
  }
  auto* caption = new QLabel(QStringLiteral("&Quick Locator"), group);
  caption->setContentsMargins(10, 0, 4, 0);
  FLocator = new QComboBox(group);
  FLocator->setObjectName(QStringLiteral("QuickLocator"));
  FLocator->setEditable(true);
  // NoInsert keeps typed text from being added as a new item. The completer matches anywhere in an
  // item's name and lists its matches in a popup.
  FLocator->setInsertPolicy(QComboBox::NoInsert);
  FLocator->setMinimumWidth(180);
  FLocator->setToolTip(QStringLiteral("Type in a name of a merge setup item in the project"));
  FLocator->completer()->setFilterMode(Qt::MatchContains);
  FLocator->completer()->setCompletionMode(QCompleter::PopupCompletion);
  caption->setBuddy(FLocator);
  row->addWidget(caption);
  row->addWidget(FLocator);
  layout->addWidget(group);
}
