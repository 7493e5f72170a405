#pragma once
// The compare rules of the current merge setup item as the desktop offers them: the context menu
// of a column header of the source and target grids (ignore the column, compare without case,
// trim blanks, NULL equals empty text, an absolute or relative tolerance, date-times to the second
// or millisecond, clear the column's rules, the item's rules), and the item's rules in a dialog.
// Each change goes through TColumnRulesEdit: stored in the item, the project modified, the loaded
// sides compared again; then the owner refreshes what it shows.

#include "Source/System/ExtraObjects/ColumnRules_RV.h"

#include <QObject>
#include <functional>

class QMenu;
class QWidget;
class TDM;
class TField;
class TGridHandler;

class TCompareRulesMenu : public QObject {
  Q_OBJECT

public:
  // run executes a piece of handling and shows what it raised; changed runs after the rules
  // changed.
  TCompareRulesMenu(TDM& dm, std::function<void(const std::function<void()>&)> run, std::function<void()> changed,
                    QObject* parent = nullptr);

  // The grid's column headers offer their column's rules on the context menu.
  void Attach(TGridHandler& grid);
  // The menu of the rules of the column showing field (nullptr: a column without a field), its
  // entries checked as the column's own rule stands. Deleted when it closes.
  QMenu* CreateMenu(const TField* field, QWidget* parent);
  // The item's rules in the dialog (window-modal; the change is made when it is accepted).
  void EditItemRules(QWidget* parent);

private:
  // Changes the column's own rule and stores it.
  void Change(const QString& column, const std::function<void(TColumnRule&)>& change);
  // Asks for a tolerance (absolute or relative) of the column; false when cancelled.
  bool AskTolerance(const QString& column, bool relative, double& value);

  TDM& FDM;
  TColumnRulesEdit FEdit;
  std::function<void(const std::function<void()>&)> FRun;
  std::function<void()> FChanged;
};
