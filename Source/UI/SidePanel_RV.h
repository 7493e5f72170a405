#pragma once
// One side of the Merge tab: the grey title panel ("Merge From Source" or "Target") with the
// side's row count, the grid handler over the side's row table, the side's open button (captioned with
// its action's caption and short cut) and the edit of the side's SQL query.

#include "Source/System/ExtraObjects/MainView_RV.h"

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QTableView;
class TActionMirror;
class TGridHandler;
class TMemDataModel;

class TSidePanel : public QWidget {
  Q_OBJECT

public:
  TSidePanel(TSide side, TActionMirror& actions, QWidget* parent = nullptr);

  // A grey title label with white bold italic text (the item grid's title uses it too).
  static QLabel* NewTitleLabel(const QString& caption, QWidget* parent);

  QLabel* Title() const { return FTitle; }
  QLabel* CountLabel() const { return FCount; }
  TGridHandler* Handler() const { return FHandler; }
  QTableView* Grid() const;
  TMemDataModel* Model() const;
  QPlainTextEdit* SqlEdit() const { return FSql; }

private:
  QLabel* FTitle;
  QLabel* FCount;
  TGridHandler* FHandler;
  QPlainTextEdit* FSql;
};
