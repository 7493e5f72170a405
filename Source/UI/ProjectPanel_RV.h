#pragma once
// The project panel below the tabs: the title "Project  (Merge Setup Items)" over the grid of the
// merge setup item table. The grid shows the item table's chosen columns in their order, fitted to
// their contents, with suggested items in lavender; items marked hidden are left out unless hidden
// items are shown. Choosing a row stores pending edits and makes that item the current one.

#include <QList>
#include <QWidget>
#include <functional>

class QTableView;
class TDM;
class TGridHandler;
class TMainViewSeam;
class TMemDataModel;

class TProjectPanel : public QWidget {
  Q_OBJECT

public:
  // run executes a piece of handling and reports what it raised; quiet answers true while the
  // window moves the current item itself (a row change then is not the user's); refresh brings
  // the window's state up to date.
  TProjectPanel(TDM& dm, TMainViewSeam& view, std::function<void(const std::function<void()>&)> run, std::function<bool()> quiet,
                std::function<void()> refresh, QWidget* parent = nullptr);

  QTableView* Grid() const { return FGrid; }
  TGridHandler* Handler() const { return FHandler; }

  // The grid lets go of the item table (before the table goes).
  void Unbind();
  void ShowHiddenItems(bool show);
  // The RecIds of the selected items.
  QList<int> SelectedRecIds() const;
  // Hides the rows of hidden items unless hidden items are shown.
  void ApplyHiddenFilter();
  void MakeCurrentRowVisible();

private:
  // The columns: the shown ones in their order, fitted to their contents.
  void Arrange();

  TDM& FDM;
  TMainViewSeam& FView;
  std::function<void(const std::function<void()>&)> FRun;
  std::function<bool()> FQuiet;
  std::function<void()> FRefresh;
  TGridHandler* FHandler = nullptr;
  QTableView* FGrid = nullptr;
  TMemDataModel* FModel = nullptr;
};
