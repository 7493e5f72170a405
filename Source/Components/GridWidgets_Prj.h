#pragma once
// The widgets a TGridHandler is made of besides the model: the table view that paints the
// preview band under every row, the header with a filter button per column that hands columns
// dragged off it to the grouping box, the grouping box above the grid, and the cell delegate
// (the pop-up memo, arrow keys that leave a text editor at its ends). Each works for its handler
// and reads its state from it.

#include <QFrame>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableView>

class QLabel;
class QToolButton;
class TField;
class TGridHandler;

// The table view: the preview band under every row.
class TGridTableView : public QTableView {
public:
  // Lines of preview text under a row.
  static constexpr int PreviewLines = 2;
  TGridTableView(TGridHandler& handler, QWidget* parent);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  TGridHandler& FHandler;
};

// The header: a filter button per column, and columns dragged into the grouping box.
class TGridHeader : public QHeaderView {
public:
  // The drag format of a column pulled off the header: the column's field name in UTF-8.
  static constexpr const char* ColumnMime = "application/x-rowvane-grid-column";
  TGridHeader(TGridHandler& handler, QWidget* parent);
  QRect FilterButtonRect(int logical) const;

protected:
  // Room for the filter button beside the caption, so fitted columns show their whole caption.
  QSize sectionSizeFromContents(int logical) const override;
  void paintSection(QPainter* painter, const QRect& rect, int logical) const override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

private:
  TGridHandler& FHandler;
  int FPressed = -1;
  QPoint FPressPos;
};

// The grouping box above the grid.
class TGridGroupBox : public QFrame {
public:
  TGridGroupBox(TGridHandler& handler, QWidget* parent);
  // Shows the grouped column, or the hint to drag one here.
  void Update();

protected:
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dropEvent(QDropEvent* e) override;

private:
  TGridHandler& FHandler;
  QLabel* FLabel;
  QToolButton* FButton;
};

// Cell editors: the pop-up memo, and arrow keys that leave a text editor at its ends. Cells of
// selected rows keep their own colour, tinted by the selection colour, with the normal text
// colour, so differences stay visible on the focused row.
class TGridDelegate : public QStyledItemDelegate {
public:
  TGridDelegate(TGridHandler& handler, QObject* parent);
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  // The size of the cell's text and check box alone: fitting the columns asks it of many rows, and
  // the other roles (the cell's colour above all) do not change it.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
  bool eventFilter(QObject* object, QEvent* event) override;

private:
  const TField* FieldOf(const QModelIndex& index) const;
  TGridHandler& FHandler;
  mutable bool FInKey = false;
};
