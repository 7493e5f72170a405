#pragma once
// One side of the Merge tab: the grey title panel ("Merge From Source" or "Target") with the
// side's row count, the grid over the side's row table, the side's open button (captioned with
// its action's caption and short cut) and the edit of the side's SQL query.

#include "Source/System/ExtraObjects/MainView_RV.h"

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QTableView;
class TActionMirror;
class TMemDataModel;

class TSidePanel : public QWidget {
  Q_OBJECT

public:
  TSidePanel(TSide side, TActionMirror& actions, QWidget* parent = nullptr);

  // A grey title label with white bold italic text (the item grid's title uses it too).
  static QLabel* NewTitleLabel(const QString& caption, QWidget* parent);
  // A grid as the window's grids look: whole rows selected, alternating rows, compact rows.
  static QTableView* NewGrid(const QString& name, QWidget* parent);

  QLabel* Title() const { return FTitle; }
  QLabel* CountLabel() const { return FCount; }
  QTableView* Grid() const { return FGrid; }
  TMemDataModel* Model() const { return FModel; }
  QPlainTextEdit* SqlEdit() const { return FSql; }

private:
  QLabel* FTitle;
  QLabel* FCount;
  QTableView* FGrid;
  TMemDataModel* FModel;
  QPlainTextEdit* FSql;
};
