#pragma once
// TGridHandler: every data grid of the program is built and driven through it. It owns a table
// view over a TMemDataModel together with the box above the grid that rows are grouped by (drag
// a column header into it) and the filter bar below it, builds the columns from the fields of the
// bound table and offers what the rest of the program asks of a grid: finding columns by field
// name, the new-item line, sorting by header click, column filters, grouping, multi-select with
// the values of the selected rows, the preview of a long text under every row, fitting the
// column widths, suspending the refresh, arrow keys that leave a cell editor, and the cell colours
// (a default drawing that owners may replace).
//
// Sorting, filtering and grouping never copy the table: they give the model a row map (positions
// of the table's visible rows, group rows in between), built by TGridRowOrder from sort keys
// computed once per row. Text sorts in the locale's order without regard to case. The view,
// header, grouping box and delegate it is made of are in GridWidgets_Prj.

#include "Source/Components/MemDataModel_Prj.h"
#include "Source/System/ExtraObjects/MainView_RV.h"

#include <QColor>
#include <QObject>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QMenu;
class QTableView;
class QToolButton;
class QWidget;
class TGridDelegate;
class TGridGroupBox;
class TGridHeader;
class TGridTableView;

// One cell whose background is being decided. Colour starts invalid (nothing chosen); a custom
// drawing sets it and usually hands the cell on to TGridHandler::DefaultCellColour.
struct TGridCell {
  int DisplayRow = -1;  // row of the grid (new-item line and group rows included)
  int DataRow = -1;  // index among the grid's data rows (what odd and even refer to)
  int TableRow = -1;  // visible row of the bound table
  int Column = -1;
  const TField* Field = nullptr;  // nullptr for a column whose field the table lacks
  QColor Colour;
};

class TGridHandler : public QObject {
  Q_OBJECT

public:
  // The legend label names the colours are read from.
  static constexpr const char* InfoFieldLabel = "InfoFieldLabel";
  static constexpr const char* LocalFieldLabel = "LocalFieldLabel";

  explicit TGridHandler(QWidget* owner, const QString& name = QString());
  ~TGridHandler() override;

  // The grid with its grouping box and filter bar, as one widget; the table view inside it.
  QWidget* Widget() const { return FWidget; }
  QTableView* View() const;
  TMemDataModel* Model() const { return FModel; }

  // ---- Binding and columns.
  // Places the grid in parent (filling it), sets the key field names and binds the table.
  void Attach(QWidget* parent, TMemData* table, const QString& keyFieldNames);
  void SetDataSource(TMemData* table);
  TMemData* GetDataSet() const { return FModel ? FModel->DataSet() : nullptr; }
  QString KeyFieldNames() const { return FKeyFields; }
  // A column bound to the field name; read-only and hidden as the table's field is. Its index.
  int AddColumn(const QString& fieldName);
  // A column for every field in order: with skipTag 0 hidden fields are left out, otherwise
  // hidden fields are included and fields tagged skipTag left out. Large-text columns edit
  // through a pop-up memo.
  void AddColumnsForDataSet(const TMemData& table, int skipTag);
  void ClearColumns();
  // The column bound to the field name (case-insensitive); -1 with mayFail, otherwise an
  // assertion failure "There is no column with fieldname "...".
  int FindColumn(const QString& fieldName, bool mayFail = false) const;
  int ColumnByName(const QString& fieldName) const { return FindColumn(fieldName, false); }
  int ColumnCount() const;
  QString ColumnAt(int index) const;  // the field name of a column
  // "Column" followed by the field name without blanks.
  static QString ColumnObjectName(const QString& fieldName);
  TField* FocusedField() const;
  void SetColumnVisible(const QString& fieldName, bool visible);
  bool ColumnVisible(const QString& fieldName) const;
  // Lets the grid read the table's fields again after fields were added or removed.
  void RefreshColumns();

  // ---- Rows.
  void ShowGroupByBox(bool shown);
  bool GroupByBoxShown() const;
  QWidget* GroupByBox() const;
  void ShowNewItemRow(bool shown);
  // Ascending by the column only (descending is an assertion failure).
  void SetSorted(const QString& fieldName, bool ascending);
  // What a click on a column header does: ascending, or the other way round when it already
  // sorts by that column.
  void SortByColumn(int column, Qt::SortOrder order);
  QString SortedField() const;
  Qt::SortOrder SortOrder() const { return FSortOrder; }
  // Groups the rows by the field (empty: no grouping); the grouped column is hidden while it
  // groups. What a header dropped into the grouping box does.
  void GroupBy(const QString& fieldName);
  QString GroupedField() const { return FGroupField; }

  // ---- Filtering.
  void SetFiltering(bool on);
  bool Filtering() const { return FFiltering; }
  // The rows where the column equals value (an invalid value: NULL) are shown; conditions on one
  // column are alternatives, conditions on several columns must all hold.
  void AddFilterCondition(int column, const QVariant& value, const QString& displayText);
  void ClearFilter();
  // Whether a condition filters the column.
  bool ColumnFiltered(int column) const;
  // The conditions as the filter bar shows them; empty without a filter.
  QString FilterText() const;
  // The drop-down of a column's filter button: "(All)" and the column's distinct values in
  // sorted order; choosing one filters the column on it alone.
  QMenu* CreateFilterMenu(int column, QWidget* parent);

  // ---- Selection.
  void SetMultiSelect(bool on);
  int SelectedCount() const;
  // The values of the field in the selected rows as integers, in the order they were selected,
  // joined by ", ".
  QString SelectedValues(const QString& fieldName) const;

  // ---- Editing.
  void SetReadOnly(bool readOnly);
  // Rows may be appended, not inserted or deleted; switches navigate-out on.
  void SetAppendMode();
  bool AppendMode() const { return FAppendMode; }
  void SetNavigateOut(bool on) { FNavigateOut = on; }
  bool NavigateOut() const { return FNavigateOut; }
  // Fields edited through the pop-up memo (large-text fields).
  static bool IsMemoField(const TField& field);

  // ---- Preview of one long text under every row.
  void SetPreviewColumn(const QString& fieldName);
  void SetPreviewVisible(bool visible);
  QString PreviewField() const { return FPreviewField; }
  bool PreviewVisible() const { return FPreviewVisible; }
  QString PreviewText(int displayRow) const;

  // ---- What the grid shows.
  // Its data rows in the order shown (group rows and the new-item line left out), its visible
  // columns' fields in the order shown, and the field of the preview while it is shown.
  TGridShown Shown() const;
  // Writes the rows and columns Shown() names to fileName in the table XML format
  // (Source/Utils/TableXml_RV.h), the preview's field left out; the file is replaced whole or
  // not at all. ERVNonFatalError when the grid has no open table or the file cannot be written.
  void ExportXML(const QString& fileName) const;

  // ---- Look.
  void BestFit();
  void BeginUpdate();
  void EndUpdate();
  // Replaces the default cell colouring; the handler usually ends with DefaultCellColour.
  void SetCustomDraw(std::function<void(TGridCell&)> draw);
  // Status fields (tag 555) get the "Local" colour when read-only, the "Info Fields" colour
  // otherwise; other cells of odd data rows are darkened (red and green * 235 / 255, blue
  // * 240 / 255), starting from the window colour when none was chosen.
  void DefaultCellColour(TGridCell& cell) const;
  // The background of a cell as the grid paints it (invalid: the view's own).
  QColor CellColour(int displayRow, int column) const;
  static QColor Darkened(const QColor& colour);
  // The background of a cell of a selected row: the cell's own colour (the view's base colour
  // when it has none) mixed with the selection colour, 65 to 35, so that a cell's colour still
  // shows on the focused row.
  static QColor SelectedCellColour(const QColor& cell, const QColor& highlight);
  // Where legend colours are read (by label name); without it the built-in legend colours.
  std::function<QColor(const QString& labelName)> LegendColour;
  QColor Legend(const char* labelName) const;

  // ---- Events the owner may fill.
  // The user moved the focused row; the table's cursor stands on tableRow already.
  std::function<void(int tableRow)> OnFocusedRowChanged;
  // A value was entered in the current row (table in edit state), before it is posted.
  std::function<void(TField& field)> OnCellEdited;
  std::function<void()> OnGroupingChanged;
  std::function<void(int column)> OnColumnHeaderClick;
  std::function<void()> OnColumnMoved;
  std::function<void(QWidget* editor)> OnEditorInitialised;
  // Runs the handler's work on the table (edits the user made); errors go wherever it sends
  // them. Without it, errors propagate.
  std::function<void(const std::function<void()>&)> Guard;
  // Whether the table's cursor may follow the grid now (default: always).
  std::function<bool()> CursorMayFollow;

  // Moves the focus to the next visible column (step 1) or the previous one (-1) of the row.
  void MoveFocusColumn(int step);

private:
  friend class TGridGroupBox;
  struct TCondition {
    QString FieldName;
    QVariant Value;
    QString Text;
  };
  std::shared_ptr<const TGridRowMap> BuildRowMap() const;
  bool SetValue(int tableRow, int field, const QVariant& value);
  void Run(const std::function<void()>& body);
  void GridCurrentChanged(int displayRow);
  void TableCursorMoved(int displayRow);
  void AfterReset();
  void SelectionChanged(const class QItemSelection& selected, const class QItemSelection& deselected);
  void UpdateFilterBar();
  void UpdateGroupBox();
  void ApplyColumnVisibility();
  void ApplySpans();
  void ApplyRowHeight();
  int FieldIndexOfColumn(int column) const;

  QWidget* FWidget = nullptr;
  TGridTableView* FView = nullptr;
  TGridHeader* FHeader = nullptr;
  TGridDelegate* FDelegate = nullptr;
  TGridGroupBox* FGroupBox = nullptr;
  QWidget* FFilterBar = nullptr;
  QLabel* FFilterLabel = nullptr;
  TMemDataModel* FModel = nullptr;
  QString FKeyFields;
  QStringList FHiddenColumns;  // by field name, as the table or the owner hid them
  QString FSortField;
  Qt::SortOrder FSortOrder = Qt::AscendingOrder;
  QString FGroupField;
  bool FFiltering = false;
  std::vector<TCondition> FConditions;
  bool FAppendMode = false;
  bool FReadOnly = false;
  bool FNavigateOut = false;
  QString FPreviewField;
  bool FPreviewVisible = false;
  int FUpdateLocks = 0;
  bool FFollowing = false;  // the grid is being moved to the table's cursor
  std::function<void(TGridCell&)> FCustomDraw;
  // Table rows in the order they were selected, and whether each is selected.
  std::vector<int> FSelectionOrder;
  std::vector<quint8> FSelected;
};
