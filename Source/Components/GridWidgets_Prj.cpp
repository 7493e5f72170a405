/*
 * Implements the widgets that make up a grid besides the model. Each one holds its TGridHandler
 * and asks it for state on every paint or event. The view paints a preview band over the bottom of
 * each data row after its normal paint. The header draws a filter triangle per section, opens the
 * handler's filter menu when the triangle is clicked, and starts a drag carrying the column's
 * field name when the mouse leaves it vertically. The group box accepts that drag and regroups
 * under the handler's Run. The delegate supplies the memo editor, tints selected cells and lets
 * left and right arrows leave an editor.
 */
#include "Source/Components/GridWidgets_Prj.h"

#include "Source/Components/Grid_Prj.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QtMath>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QToolButton>

// ---- The table view

TGridTableView::TGridTableView(TGridHandler& handler, QWidget* parent) : QTableView(parent), FHandler(handler) {}

void TGridTableView::paintEvent(QPaintEvent* event) {
  // The rows are painted first; the band then covers the bottom of each row, whose height
  // ApplyRowHeight enlarged by the same amount.
  QTableView::paintEvent(event);
  if (!FHandler.PreviewVisible() || FHandler.PreviewField().isEmpty() || !model()) return;
  QPainter p(viewport());
  const int band = fontMetrics().lineSpacing() * PreviewLines;
  const int first = rowAt(0), last = rowAt(viewport()->height() - 1);
  if (first < 0) return;
  // rowAt gives -1 below the last row, so a viewport that is not full ends at the model's last
  // row.
  const int end = last < 0 ? model()->rowCount() - 1 : last;
  p.setPen(palette().color(QPalette::Text).lighter(160));
  QFont f = font();
  f.setItalic(true);
  p.setFont(f);
  for (int r = first; r <= end; ++r) {
    // Group rows and the new-item row have no table row to preview.
    if (isRowHidden(r) || FHandler.Model()->IsGroupRow(r) || FHandler.Model()->IsNewItemRow(r)) continue;
    const QRect rect(0, rowViewportPosition(r) + rowHeight(r) - band, viewport()->width(), band);
    p.fillRect(rect, palette().color(QPalette::Base));
    const QString text = FHandler.PreviewText(r);
    // Text starts 24 px in, and elision allows about PreviewLines widths of text before word wrap
    // splits it: a 628 px viewport allows (628-28)*2 = 1200 px.
    p.drawText(rect.adjusted(24, 0, -4, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
               fontMetrics().elidedText(text, Qt::ElideRight, (viewport()->width() - 28) * PreviewLines));
  }
}

// ---- The header

TGridHeader::TGridHeader(TGridHandler& handler, QWidget* parent) : QHeaderView(Qt::Horizontal, parent), FHandler(handler) {
  setSectionsClickable(true);
  setSectionsMovable(true);
  setHighlightSections(false);
  setSortIndicatorShown(false);
}

QRect TGridHeader::FilterButtonRect(int logical) const {
  const int x = sectionViewportPosition(logical);
  const int w = sectionSize(logical);
  // The button is at most 14 px square, smaller on a header under 18 px high, and sits 3 px inside
  // the section's right edge, vertically centred.
  const int s = qMin(14, height() - 4);
  return QRect(x + w - s - 3, (height() - s) / 2, s, s);
}

QSize TGridHeader::sectionSizeFromContents(int logical) const {
  QSize size = QHeaderView::sectionSizeFromContents(logical);
  // Adds the button's width plus 6 px of margin, using the same size formula as FilterButtonRect.
  if (FHandler.Filtering()) size.rwidth() += qMin(14, qMax(size.height(), height()) - 4) + 6;
  return size;
}

void TGridHeader::paintSection(QPainter* painter, const QRect& rect, int logical) const {
  // save and restore keep the pen and brush of the base painting out of the triangle.
  painter->save();
  QHeaderView::paintSection(painter, rect, logical);
  painter->restore();
  if (!FHandler.Filtering()) return;
  const QRect b = FilterButtonRect(logical);
  painter->save();
  const bool active = FHandler.ColumnFiltered(logical);
  painter->setPen(active ? QColor(0, 0, 160) : palette().color(QPalette::Mid));
  painter->setBrush(active ? QColor(0, 0, 160) : palette().color(QPalette::ButtonText));
  // A downward triangle inset within the button's rectangle; a filtered column draws it dark blue.
  const QPointF tri[3] = {QPointF(b.left() + 3, b.top() + 5), QPointF(b.right() - 3, b.top() + 5),
                          QPointF(b.center().x() + 0.5, b.bottom() - 4)};
  painter->drawPolygon(tri, 3);
  painter->restore();
}

void TGridHeader::mousePressEvent(QMouseEvent* e) {
  const int logical = logicalIndexAt(e->position().toPoint());
  // A click on the triangle opens the menu and is not passed on, so it neither sorts the column
  // nor starts a section move.
  if (FHandler.Filtering() && logical >= 0 && e->button() == Qt::LeftButton &&
      FilterButtonRect(logical).contains(e->position().toPoint())) {
    QMenu* menu = FHandler.CreateFilterMenu(logical, this);
    // The menu is a child of the header and is deleted when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(mapToGlobal(FilterButtonRect(logical).bottomLeft()));
    return;
  }
  // Only a left press arms the drag test in mouseMoveEvent; the press still reaches the base
  // class, so clicks and section moves keep working.
  FPressed = e->button() == Qt::LeftButton ? logical : -1;
  FPressPos = e->position().toPoint();
  QHeaderView::mousePressEvent(e);
}

void TGridHeader::mouseMoveEvent(QMouseEvent* e) {
  // A header pulled off the header row (up or down) becomes a drag the grouping box takes.
  if (FPressed >= 0 && (e->buttons() & Qt::LeftButton) && FHandler.GroupByBoxShown() &&
      (e->position().y() < -4 || e->position().y() > height() + 4)) {
    // The 4 px slack keeps a little vertical wobble during a horizontal section move from starting
    // a drag; FPressed is cleared first, so no second drag starts.
    const int logical = FPressed;
    FPressed = -1;
    auto* mime = new QMimeData;
    mime->setData(QLatin1String(ColumnMime), FHandler.ColumnAt(logical).toUtf8());
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    QHeaderView::mouseReleaseEvent(e);  // ends the header's own move
    // exec blocks until the drop or cancel; the grouping itself happens in the group box's
    // dropEvent.
    drag->exec(Qt::MoveAction);
    return;
  }
  QHeaderView::mouseMoveEvent(e);
}

void TGridHeader::mouseReleaseEvent(QMouseEvent* e) {
  FPressed = -1;
  QHeaderView::mouseReleaseEvent(e);
}

// ---- The grouping box

TGridGroupBox::TGridGroupBox(TGridHandler& handler, QWidget* parent) : QFrame(parent), FHandler(handler) {
  setObjectName(QStringLiteral("GroupByBox"));
  setAcceptDrops(true);
  setFrameShape(QFrame::StyledPanel);
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, QColor(143, 143, 143));
  p.setColor(QPalette::WindowText, Qt::white);
  setPalette(p);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(6, 3, 6, 3);
  FLabel = new QLabel(this);
  FLabel->setObjectName(QStringLiteral("GroupByText"));
  FButton = new QToolButton(this);
  FButton->setObjectName(QStringLiteral("UngroupButton"));
  FButton->setAutoRaise(true);
  // An empty field name ends the grouping.
  QObject::connect(FButton, &QToolButton::clicked, [this] { FHandler.GroupBy(QString()); });
  layout->addWidget(FButton);
  layout->addWidget(FLabel, 1);
  Update();
}

void TGridGroupBox::Update() {
  const QString field = FHandler.GroupedField();
  const TMemData* table = FHandler.GetDataSet();
  const TField* f = table && !field.isEmpty() ? table->FindField(field) : nullptr;
  FButton->setVisible(!field.isEmpty());
  // With the table lacking the field, the button falls back to the bare name.
  FButton->setText(f ? f->DisplayName() + QStringLiteral("  \u2715") : field);
  FButton->setToolTip(QStringLiteral("Click to stop grouping"));
  FLabel->setText(field.isEmpty() ? QStringLiteral("Drag a column header here to group by that column") : QString());
}

void TGridGroupBox::dragEnterEvent(QDragEnterEvent* e) {
  // Only column drags from the header are accepted; dragMoveEvent repeats the check so the drop
  // stays allowed while the mouse moves.
  if (e->mimeData()->hasFormat(QLatin1String(TGridHeader::ColumnMime))) e->acceptProposedAction();
}

void TGridGroupBox::dragMoveEvent(QDragMoveEvent* e) {
  if (e->mimeData()->hasFormat(QLatin1String(TGridHeader::ColumnMime))) e->acceptProposedAction();
}

void TGridGroupBox::dropEvent(QDropEvent* e) {
  if (!e->mimeData()->hasFormat(QLatin1String(TGridHeader::ColumnMime))) return;
  const QString field = QString::fromUtf8(e->mimeData()->data(QLatin1String(TGridHeader::ColumnMime)));
  e->acceptProposedAction();
  // GroupBy runs under the handler's Guard and throws through FindColumn for a name with no
  // column.
  FHandler.Run([&] { FHandler.GroupBy(field); });
}

// ---- Cell editors

TGridDelegate::TGridDelegate(TGridHandler& handler, QObject* parent) : QStyledItemDelegate(parent), FHandler(handler) {}

QWidget* TGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QWidget* editor = nullptr;
  const TField* field = FieldOf(index);
  // Memo fields get a multi-line editor; every other field gets the default one.
  if (field && TGridHandler::IsMemoField(*field)) {
    auto* memo = new QPlainTextEdit(parent);
    memo->setObjectName(QStringLiteral("MemoEditor"));
    memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab stays inside the memo as text; eventFilter also keeps Tab and Enter from ending the
    // edit.
    memo->setTabChangesFocus(false);
    editor = memo;
  } else {
    editor = QStyledItemDelegate::createEditor(parent, option, index);
  }
  if (editor && FHandler.OnEditorInitialised) FHandler.OnEditorInitialised(editor);
  return editor;
}

void TGridDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  if (qobject_cast<QPlainTextEdit*>(editor)) {
    // The memo drops down from the cell, larger than it.
    QRect r = option.rect;
    // Example: a 100x22 cell with 15 px line spacing gives a 320x113 memo anchored at the cell's
    // top-left.
    r.setWidth(qMax(r.width(), 320));
    r.setHeight(qMax(r.height(), editor->fontMetrics().lineSpacing() * 7 + 8));
    editor->setGeometry(r);
    return;
  }
  QStyledItemDelegate::updateEditorGeometry(editor, option, index);
}

QSize TGridDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // The style's own measure lays the text out; its width alone is the font's advance of the text
  // between the style's text margins (as the cell draws it), beside the check box when there is
  // one. The rows have one height: the option's.
  const QWidget* widget = option.widget;
  const QStyle* style = widget ? widget->style() : QApplication::style();
  // The focus frame margin plus one pixel serves as the text margin on each side.
  const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, &option, widget) + 1;
  int width = 0;
  // A NULL or empty text leaves the width at 0, so only a check box, if any, adds width.
  if (const QVariant text = index.data(Qt::DisplayRole); text.isValid() && !text.isNull()) {
    const QString shown = displayText(text, option.locale);
    if (!shown.isEmpty()) width = qCeil(QFontMetricsF(option.font).horizontalAdvance(shown)) + 2 * margin + 1;
  }
  if (index.data(Qt::CheckStateRole).isValid())
    width += style->pixelMetric(QStyle::PM_IndicatorWidth, &option, widget) + 2 * margin;
  // The height does not depend on the text: one font height plus margins.
  return QSize(width, option.fontMetrics.height() + 2 * margin);
}

void TGridDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
  QStyledItemDelegate::initStyleOption(option, index);
  if (!(option->state & QStyle::State_Selected)) return;
  const QColor cell =
      option->backgroundBrush.style() != Qt::NoBrush ? option->backgroundBrush.color() : option->palette.color(QPalette::Base);
  // Example: a white cell under highlight (0,120,215) becomes (166,208,241).
  option->backgroundBrush = TGridHandler::SelectedCellColour(cell, option->palette.color(QPalette::Active, QPalette::Highlight));
  // With the selected state cleared, the style paints this brush with the normal text colour
  // instead of the highlight.
  option->state &= ~QStyle::State_Selected;
}

bool TGridDelegate::eventFilter(QObject* object, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    auto* editor = qobject_cast<QWidget*>(object);
    // The memo takes Tab and Enter as text.
    if (qobject_cast<QPlainTextEdit*>(object) &&
        (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter))
      return false;
    // FInKey keeps this handling from re-entering while the editor is committed and closed.
    if (FHandler.NavigateOut() && !FInKey && (key->key() == Qt::Key_Left || key->key() == Qt::Key_Right) &&
        key->modifiers() == Qt::NoModifier) {
      bool leave = false;
      if (auto* line = qobject_cast<QLineEdit*>(object)) {
        // A line edit is left only with no selection and the cursor at the end the arrow points
        // to: Left at position 0, or Right at 3 in "abc".
        leave = !line->hasSelectedText() &&
                (key->key() == Qt::Key_Left ? line->cursorPosition() == 0 : line->cursorPosition() == line->text().size());
      } else if (editor && editor->inherits("QAbstractButton")) {
        // Button editors have no cursor, so an arrow always leaves them.
        leave = true;
      }
      if (leave) {
        FInKey = true;
        const int step = key->key() == Qt::Key_Left ? -1 : 1;
        // The value is committed before the editor closes; then focus moves to the next shown
        // column in visual order.
        Q_EMIT const_cast<TGridDelegate*>(this)->commitData(editor);
        Q_EMIT const_cast<TGridDelegate*>(this)->closeEditor(editor, QAbstractItemDelegate::NoHint);
        FHandler.MoveFocusColumn(step);
        FInKey = false;
        return true;
      }
    }
  }
  return QStyledItemDelegate::eventFilter(object, event);
}

const TField* TGridDelegate::FieldOf(const QModelIndex& index) const {
  const TMemData* table = FHandler.GetDataSet();
  const int field = FHandler.Model()->FieldOfColumn(index.column());
  // With no table, or a column without a field, there is no field.
  return table && field >= 0 ? &table->Fields(field) : nullptr;
}
