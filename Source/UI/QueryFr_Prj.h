#pragma once
// The controls of the query page, top to bottom: the banner, the choice of the source or the
// target database, the "Result" header with the row count, the result grid, and at the bottom
// the SQL text with its open button. The frame holds no logic; TQueryForm drives it.

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTableView;
class QTextEdit;
class TMemDataModel;

class TQueryFrame : public QWidget {
  Q_OBJECT

public:
  explicit TQueryFrame(QWidget* parent = nullptr);

  QTextEdit* RichEdit1 = nullptr;  // the banner
  QWidget* DBPanel = nullptr;
  QRadioButton* UseSourceRadioButton = nullptr;
  QRadioButton* UseTargetRadioButton = nullptr;
  QWidget* Panel15 = nullptr;
  QLabel* RecCountLabel = nullptr;
  QWidget* Panel8 = nullptr;  // holds the result grid
  QTableView* Grid = nullptr;
  TMemDataModel* Model = nullptr;
  QWidget* Panel12 = nullptr;
  QLabel* SQLLabel = nullptr;
  QPlainTextEdit* SQLMemo = nullptr;
  QPushButton* OpenQueryButton = nullptr;
};
