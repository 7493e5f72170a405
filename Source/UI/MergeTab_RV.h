#pragma once
// The Merge tab: the strip of the current item's key fields, destination table, auto-increment
// field, big field and name; the source and target side panels with their grids; and the
// statistics strip below them. It keeps the grids' part of the main-view seam: detaching and
// attaching the row tables, the target grid's rows and columns as shown, the big field's preview,
// the focus synchronisation between the two grids and the values typed into the target grid.

#include "Source/System/ExtraObjects/MainView_RV.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QTableView;
class TActionMirror;
class TDM;
class TField;
class TGridHandler;
class TItemEditors;
class TLegendBar;
class TMemData;
class TMemDataModel;
class TTargetCellColours;
class TCompareRulesMenu;

class TMergeTab : public QWidget {
  Q_OBJECT

public:
  // run executes a piece of handling and reports what it raised; the grids read their colours
  // from legend.
  TMergeTab(TDM& dm, TMainViewSeam& view, TItemEditors& editors, TActionMirror& actions, TLegendBar& legend,
            std::function<void(const std::function<void()>&)> run, QWidget* parent = nullptr);
  ~TMergeTab() override;

  QTableView* Grid(TSide side) const { return FGrid[side]; }
  TGridHandler* Handler(TSide side) const { return FHandler[side]; }
  QPlainTextEdit* SqlEdit(TSide side) const { return FSqlEdit[side]; }
  QLabel* StatLabel(int index) const { return FStatLabels[index]; }
  QLabel* CountLabel(TSide side) const { return FCountLabels[side]; }
  QLabel* TitleLabel(TSide side) const { return FTitleLabels[side]; }

  // Both grids let go of their tables (before the tables go).
  void Unbind();
  void SetStatLabels(const QStringList& texts);
  void DetachGrid(TSide side);
  // The columns are made again for the table as it is now: a column per visible field, RecId
  // hidden, the widths fitted.
  void AttachGrid(TSide side, TMemData* table);
  void ClearGrid(TSide side);
  // The target grid's rows in the order shown, as row positions of its table.
  std::vector<int> TargetGridRowOrder() const;
  TGridShown TargetGridShown() const;
  void SetLargeTextColumn(TSide side, const QString& fieldName, bool found);
  void SetLargeTextChoices(const QStringList& fieldNames);
  QString TargetColumnCaption(const QString& fieldName) const;
  QString SelectedSourceRecIds() const;

private:
  QWidget* CreateSidePanel(TSide side);
  // The focused row of one side's grid changed: the other grid follows.
  void SynchroniseFrom(TSide side);
  // A value typed into the target grid.
  void TargetCellEdited(TField& field);

  TDM& FDM;
  TMainViewSeam& FView;
  TItemEditors& FEditors;
  TActionMirror& FActions;
  TLegendBar& FLegend;
  std::function<void(const std::function<void()>&)> FRun;
  QComboBox* FBigField = nullptr;
  QTableView* FGrid[2] = {nullptr, nullptr};
  TGridHandler* FHandler[2] = {nullptr, nullptr};
  TMemDataModel* FGridModel[2] = {nullptr, nullptr};
  TMemData* FDetached[2] = {nullptr, nullptr};
  QPlainTextEdit* FSqlEdit[2] = {nullptr, nullptr};
  QLabel* FCountLabels[2] = {nullptr, nullptr};
  QLabel* FTitleLabels[2] = {nullptr, nullptr};
  QLabel* FStatLabels[5] = {};
  std::unique_ptr<TTargetCellColours> FTargetColours;
  TCompareRulesMenu* FRulesMenu = nullptr;  // compare rules from the column headers and the strip
};
