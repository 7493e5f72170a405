#pragma once
// The controls of the query page, top to bottom: the banner, the choice of the source or the
// target database, the "Result" header with the row count, the result grid, and at the bottom
// the SQL text with its open button. The result grid is a TGridHandler (sorting by header click,
// column filters, multi-select), read-only. The frame holds no logic; TQueryForm drives it.

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTableView;
class QTextEdit;
class TGridHandler;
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
  TGridHandler* GridHandler = nullptr;
  QTableView* Grid = nullptr;  // the handler's view and model
  TMemDataModel* Model = nullptr;
  QWidget* Panel12 = nullptr;
  QLabel* SQLLabel = nullptr;
  QPlainTextEdit* SQLMemo = nullptr;
  QPushButton* OpenQueryButton = nullptr;
};
