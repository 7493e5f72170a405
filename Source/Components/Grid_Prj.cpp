#include "Source/Components/Grid_Prj.h"

#include "Library/quenbyExceptions.h"

#include <QApplication>
#include <QCollator>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <unordered_set>

namespace {

const char* const ColumnMime = "application/x-rowvane-grid-column";
constexpr int PreviewLines = 2;

// ---- Sort keys, computed once per row of the table.

// The collation rank of each printable ASCII character in the locale's case-insensitive order:
// for texts made of them alone, comparing ranks character by character gives the collator's
// order (no contractions or expansions among them), without a sort key per row.
const std::array<quint8, 128>& AsciiRanks() {
  static const std::array<quint8, 128> ranks = [] {
    std::array<quint8, 128> r{};
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<char16_t> chars;
    for (char16_t c = 32; c < 127; ++c) chars.push_back(c);
    const auto cmp = [&](char16_t a, char16_t b) { return collator.compare(QStringView(&a, 1), QStringView(&b, 1)); };
    std::stable_sort(chars.begin(), chars.end(), [&](char16_t a, char16_t b) { return cmp(a, b) < 0; });
    quint8 rank = 1;
    for (size_t i = 0; i < chars.size(); ++i) {
      if (i > 0 && cmp(chars[i - 1], chars[i]) != 0) ++rank;
      r[chars[i]] = rank;
    }
    return r;
  }();
  return ranks;
}

class TSortKeys {
public:
  TSortKeys(const TMemData& table, int field) {
    const int n = table.RecordCount();
    FNull.assign(size_t(n), 0);
    const TField& f = table.Fields(field);
    switch (f.StorageKind()) {
      case skInt64:
      case skBool:
        FKind = kInt;
        FInts.resize(size_t(n));
        for (int r = 0; r < n; ++r) {
          if ((FNull[size_t(r)] = table.IsNullAt(r, field))) continue;
          FInts[size_t(r)] = f.StorageKind() == skBool ? qint64(table.BoolAt(r, field)) : table.Int64At(r, field);
        }
        break;
      case skDouble:
      case skDecimal:
        FKind = kDouble;
        FDoubles.resize(size_t(n));
        for (int r = 0; r < n; ++r) {
          if ((FNull[size_t(r)] = table.IsNullAt(r, field))) continue;
          FDoubles[size_t(r)] =
              f.StorageKind() == skDouble ? table.DoubleAt(r, field) : table.TextAt(r, field).toString().toDouble();
        }
        break;
      case skTimeStamp:
        FKind = kTime;
        FTimes.resize(size_t(n));
        for (int r = 0; r < n; ++r)
          if (!(FNull[size_t(r)] = table.IsNullAt(r, field))) FTimes[size_t(r)] = table.TimeStampAt(r, field);
        break;
      case skText:
        if (!BuildAscii(table, field, n)) BuildRanks(table, field, n);
        break;
      default: FKind = kNone;
    }
  }
  bool Sortable() const { return FKind != kNone; }
  // <0, 0, >0; NULL before any value.
  int Compare(int a, int b) const {
    const bool na = FNull[size_t(a)], nb = FNull[size_t(b)];
    if (na || nb) return int(nb) - int(na) == 0 ? 0 : (na ? -1 : 1);
    switch (FKind) {
      case kInt: return FInts[size_t(a)] < FInts[size_t(b)] ? -1 : FInts[size_t(a)] > FInts[size_t(b)];
      case kDouble: return FDoubles[size_t(a)] < FDoubles[size_t(b)] ? -1 : FDoubles[size_t(a)] > FDoubles[size_t(b)];
      case kTime: return FTimes[size_t(a)] < FTimes[size_t(b)] ? -1 : FTimes[size_t(b)] < FTimes[size_t(a)];
      case kAscii: {
        const quint32 la = FOffsets[size_t(a) + 1] - FOffsets[size_t(a)], lb = FOffsets[size_t(b) + 1] - FOffsets[size_t(b)];
        const int c = memcmp(FBytes.data() + FOffsets[size_t(a)], FBytes.data() + FOffsets[size_t(b)], std::min(la, lb));
        return c != 0 ? c : (la < lb ? -1 : la > lb);
      }
      case kNone: break;
    }
    return 0;
  }

private:
  bool BuildAscii(const TMemData& table, int field, int n) {
    const auto& ranks = AsciiRanks();
    FKind = kAscii;
    FOffsets.resize(size_t(n) + 1);
    FBytes.reserve(size_t(n) * 8);
    bool ascii = true;
    for (int r = 0; r < n && ascii; ++r) {
      FOffsets[size_t(r)] = quint32(FBytes.size());
      if ((FNull[size_t(r)] = table.IsNullAt(r, field))) continue;
      table.TextAt(r, field).visit([&](auto view) {
        for (auto ch : view) {
          uint c;
          if constexpr (std::is_same_v<decltype(ch), QChar> || std::is_same_v<decltype(ch), QLatin1Char>) c = ch.unicode();
          else c = uint(uchar(ch));
          if (c < 32 || c > 126) {
            ascii = false;
            return;
          }
          FBytes.push_back(char(ranks[c]));
        }
      });
    }
    FOffsets[size_t(n)] = quint32(FBytes.size());
    if (!ascii || FBytes.size() > 0xFFFFFFF0u) {
      FBytes = {};
      FOffsets = {};
      return false;
    }
    return true;
  }

  // Texts beyond printable ASCII: the rows are put in the collator's order once and each row
  // keys by its place (equal texts share one).
  void BuildRanks(const TMemData& table, int field, int n) {
    FKind = kInt;
    FInts.assign(size_t(n), 0);
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<QString> texts;
    texts.resize(size_t(n));
    std::vector<int> order;
    order.reserve(size_t(n));
    for (int r = 0; r < n; ++r) {
      if ((FNull[size_t(r)] = table.IsNullAt(r, field))) continue;
      texts[size_t(r)] = table.TextAt(r, field).toString();
      order.push_back(r);
    }
    std::sort(order.begin(), order.end(), [&](int a, int b) { return collator.compare(texts[size_t(a)], texts[size_t(b)]) < 0; });
    qint64 rank = 0;
    for (size_t i = 0; i < order.size(); ++i) {
      if (i > 0 && collator.compare(texts[size_t(order[i - 1])], texts[size_t(order[i])]) != 0) ++rank;
      FInts[size_t(order[i])] = rank;
    }
  }

  enum { kInt, kDouble, kTime, kAscii, kNone } FKind = kNone;
  std::vector<quint8> FNull;
  std::vector<qint64> FInts;
  std::vector<double> FDoubles;
  std::vector<TTimeStamp> FTimes;
  std::vector<char> FBytes;
  std::vector<quint32> FOffsets;
};

// Whether a cell equals a filter value (an invalid value stands for NULL), without making a
// value of the cell where the storage allows it.
class TCellMatcher {
public:
  TCellMatcher(const TMemData& table, int field, const QVariant& value)
      : FTable(table), FField(field), FValue(value), FKind(table.Fields(field).StorageKind()) {
    FText = value.toString();
    FInt = value.toLongLong();
    FDouble = value.toDouble();
  }
  bool Matches(int row) const {
    const bool null = FTable.IsNullAt(row, FField);
    if (!FValue.isValid() || FValue.isNull()) return null;
    if (null) return false;
    switch (FKind) {
      case skText: return FTable.TextAt(row, FField) == QAnyStringView(FText);
      case skInt64: return FTable.Int64At(row, FField) == FInt;
      case skBool: return FTable.BoolAt(row, FField) == FValue.toBool();
      case skDouble: return FTable.DoubleAt(row, FField) == FDouble;
      default: return FTable.ValueAt(row, FField) == FValue;
    }
  }

private:
  const TMemData& FTable;
  int FField;
  QVariant FValue;
  TStorageKind FKind;
  QString FText;
  qint64 FInt = 0;
  double FDouble = 0;
};

}  // namespace

// ---- The table view: the preview band under every row.

class TGridTableView : public QTableView {
public:
  TGridTableView(TGridHandler& handler, QWidget* parent) : QTableView(parent), FHandler(handler) {}

protected:
  void paintEvent(QPaintEvent* event) override {
    QTableView::paintEvent(event);
    if (!FHandler.PreviewVisible() || FHandler.PreviewField().isEmpty() || !model()) return;
    QPainter p(viewport());
    const int band = fontMetrics().lineSpacing() * PreviewLines;
    const int first = rowAt(0), last = rowAt(viewport()->height() - 1);
    if (first < 0) return;
    const int end = last < 0 ? model()->rowCount() - 1 : last;
    p.setPen(palette().color(QPalette::Text).lighter(160));
    QFont f = font();
    f.setItalic(true);
    p.setFont(f);
    for (int r = first; r <= end; ++r) {
      if (isRowHidden(r) || FHandler.Model()->IsGroupRow(r) || FHandler.Model()->IsNewItemRow(r)) continue;
      const QRect rect(0, rowViewportPosition(r) + rowHeight(r) - band, viewport()->width(), band);
      p.fillRect(rect, palette().color(QPalette::Base));
      const QString text = FHandler.PreviewText(r);
      p.drawText(rect.adjusted(24, 0, -4, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                 fontMetrics().elidedText(text, Qt::ElideRight, (viewport()->width() - 28) * PreviewLines));
    }
  }

private:
  TGridHandler& FHandler;
};

// ---- The header: a filter button per column, and columns dragged into the grouping box.

class TGridHeader : public QHeaderView {
public:
  TGridHeader(TGridHandler& handler, QWidget* parent) : QHeaderView(Qt::Horizontal, parent), FHandler(handler) {
    setSectionsClickable(true);
    setSectionsMovable(true);
    setHighlightSections(false);
    setSortIndicatorShown(false);
  }
  QRect FilterButtonRect(int logical) const {
    const int x = sectionViewportPosition(logical);
    const int w = sectionSize(logical);
    const int s = qMin(14, height() - 4);
    return QRect(x + w - s - 3, (height() - s) / 2, s, s);
  }

protected:
  // Room for the filter button beside the caption, so fitted columns show their whole caption.
  QSize sectionSizeFromContents(int logical) const override {
    QSize size = QHeaderView::sectionSizeFromContents(logical);
    if (FHandler.Filtering()) size.rwidth() += qMin(14, qMax(size.height(), height()) - 4) + 6;
    return size;
  }
  void paintSection(QPainter* painter, const QRect& rect, int logical) const override {
    painter->save();
    QHeaderView::paintSection(painter, rect, logical);
    painter->restore();
    if (!FHandler.Filtering()) return;
    const QRect b = FilterButtonRect(logical);
    painter->save();
    bool active = false;
    for (const auto& c : FHandler.FConditions)
      if (FHandler.FindColumn(c.FieldName, true) == logical) active = true;
    painter->setPen(active ? QColor(0, 0, 160) : palette().color(QPalette::Mid));
    painter->setBrush(active ? QColor(0, 0, 160) : palette().color(QPalette::ButtonText));
    const QPointF tri[3] = {QPointF(b.left() + 3, b.top() + 5), QPointF(b.right() - 3, b.top() + 5),
                            QPointF(b.center().x() + 0.5, b.bottom() - 4)};
    painter->drawPolygon(tri, 3);
    painter->restore();
  }
  void mousePressEvent(QMouseEvent* e) override {
    const int logical = logicalIndexAt(e->position().toPoint());
    if (FHandler.Filtering() && logical >= 0 && e->button() == Qt::LeftButton &&
        FilterButtonRect(logical).contains(e->position().toPoint())) {
      QMenu* menu = FHandler.CreateFilterMenu(logical, this);
      menu->setAttribute(Qt::WA_DeleteOnClose);
      menu->popup(mapToGlobal(FilterButtonRect(logical).bottomLeft()));
      return;
    }
    FPressed = e->button() == Qt::LeftButton ? logical : -1;
    FPressPos = e->position().toPoint();
    QHeaderView::mousePressEvent(e);
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    // A header pulled off the header row (up or down) becomes a drag the grouping box takes.
    if (FPressed >= 0 && (e->buttons() & Qt::LeftButton) && FHandler.GroupByBoxShown() &&
        (e->position().y() < -4 || e->position().y() > height() + 4)) {
      const int logical = FPressed;
      FPressed = -1;
      auto* mime = new QMimeData;
      mime->setData(QLatin1String(ColumnMime), FHandler.ColumnAt(logical).toUtf8());
      auto* drag = new QDrag(this);
      drag->setMimeData(mime);
      QHeaderView::mouseReleaseEvent(e);  // ends the header's own move
      drag->exec(Qt::MoveAction);
      return;
    }
    QHeaderView::mouseMoveEvent(e);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    FPressed = -1;
    QHeaderView::mouseReleaseEvent(e);
  }

private:
  TGridHandler& FHandler;
  int FPressed = -1;
  QPoint FPressPos;
};

// ---- The grouping box above the grid.

class TGridGroupBox : public QFrame {
public:
  TGridGroupBox(TGridHandler& handler, QWidget* parent) : QFrame(parent), FHandler(handler) {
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
    QObject::connect(FButton, &QToolButton::clicked, [this] { FHandler.GroupBy(QString()); });
    layout->addWidget(FButton);
    layout->addWidget(FLabel, 1);
    Update();
  }
  void Update() {
    const QString field = FHandler.GroupedField();
    const TMemData* table = FHandler.GetDataSet();
    const TField* f = table && !field.isEmpty() ? table->FindField(field) : nullptr;
    FButton->setVisible(!field.isEmpty());
    FButton->setText(f ? f->DisplayName() + QStringLiteral("  \u2715") : field);
    FButton->setToolTip(QStringLiteral("Click to stop grouping"));
    FLabel->setText(field.isEmpty() ? QStringLiteral("Drag a column header here to group by that column") : QString());
  }

protected:
  void dragEnterEvent(QDragEnterEvent* e) override {
    if (e->mimeData()->hasFormat(QLatin1String(ColumnMime))) e->acceptProposedAction();
  }
  void dragMoveEvent(QDragMoveEvent* e) override {
    if (e->mimeData()->hasFormat(QLatin1String(ColumnMime))) e->acceptProposedAction();
  }
  void dropEvent(QDropEvent* e) override {
    if (!e->mimeData()->hasFormat(QLatin1String(ColumnMime))) return;
    const QString field = QString::fromUtf8(e->mimeData()->data(QLatin1String(ColumnMime)));
    e->acceptProposedAction();
    FHandler.Run([&] { FHandler.GroupBy(field); });
  }

private:
  TGridHandler& FHandler;
  QLabel* FLabel;
  QToolButton* FButton;
};

// ---- Cell editors: the pop-up memo, and arrow keys that leave a text editor at its ends.

class TGridDelegate : public QStyledItemDelegate {
public:
  TGridDelegate(TGridHandler& handler, QObject* parent) : QStyledItemDelegate(parent), FHandler(handler) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QWidget* editor = nullptr;
    const TField* field = FieldOf(index);
    if (field && TGridHandler::IsMemoField(*field)) {
      auto* memo = new QPlainTextEdit(parent);
      memo->setObjectName(QStringLiteral("MemoEditor"));
      memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
      memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
      memo->setTabChangesFocus(false);
      editor = memo;
    } else {
      editor = QStyledItemDelegate::createEditor(parent, option, index);
    }
    if (editor && FHandler.OnEditorInitialised) FHandler.OnEditorInitialised(editor);
    return editor;
  }
  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    if (qobject_cast<QPlainTextEdit*>(editor)) {
      // The memo drops down from the cell, larger than it.
      QRect r = option.rect;
      r.setWidth(qMax(r.width(), 320));
      r.setHeight(qMax(r.height(), editor->fontMetrics().lineSpacing() * 7 + 8));
      editor->setGeometry(r);
      return;
    }
    QStyledItemDelegate::updateEditorGeometry(editor, option, index);
  }

protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      auto* editor = qobject_cast<QWidget*>(object);
      // The memo takes Tab and Enter as text.
      if (qobject_cast<QPlainTextEdit*>(object) &&
          (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter))
        return false;
      if (FHandler.NavigateOut() && !FInKey && (key->key() == Qt::Key_Left || key->key() == Qt::Key_Right) &&
          key->modifiers() == Qt::NoModifier) {
        bool leave = false;
        if (auto* line = qobject_cast<QLineEdit*>(object)) {
          leave = !line->hasSelectedText() &&
                  (key->key() == Qt::Key_Left ? line->cursorPosition() == 0 : line->cursorPosition() == line->text().size());
        } else if (editor && editor->inherits("QAbstractButton")) {
          leave = true;
        }
        if (leave) {
          FInKey = true;
          const int step = key->key() == Qt::Key_Left ? -1 : 1;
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

private:
  const TField* FieldOf(const QModelIndex& index) const {
    const TMemData* table = FHandler.GetDataSet();
    const int field = FHandler.Model()->FieldOfColumn(index.column());
    return table && field >= 0 ? &table->Fields(field) : nullptr;
  }
  TGridHandler& FHandler;
  mutable bool FInKey = false;
};

// ---- TGridHandler

TGridHandler::TGridHandler(QWidget* owner, const QString& name) : QObject(owner) {
  setObjectName(name);
  FWidget = new QWidget(owner);
  FWidget->setObjectName(name.isEmpty() ? QString() : name + QStringLiteral("Frame"));
  auto* layout = new QVBoxLayout(FWidget);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  FGroupBox = new TGridGroupBox(*this, FWidget);
  FGroupBox->hide();
  layout->addWidget(FGroupBox);

  FView = new TGridTableView(*this, FWidget);
  FView->setObjectName(name);
  FHeader = new TGridHeader(*this, FView);
  FView->setHorizontalHeader(FHeader);
  FView->setSelectionBehavior(QAbstractItemView::SelectRows);
  FView->setSelectionMode(QAbstractItemView::SingleSelection);
  FView->setAlternatingRowColors(false);
  FView->setShowGrid(false);
  FView->setWordWrap(false);
  FView->setTextElideMode(Qt::ElideRight);
  FView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  FView->verticalHeader()->setFixedWidth(14);  // the row indicator column
  FView->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
  FView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FView->setMinimumHeight(100);
  FDelegate = new TGridDelegate(*this, FView);
  FView->setItemDelegate(FDelegate);
  FModel = new TMemDataModel(nullptr, this);
  FModel->CheckBoxes = true;
  FModel->OnBackground = [this](int displayRow, int column) -> QVariant {
    const QColor c = CellColour(displayRow, column);
    return c.isValid() ? QVariant(c) : QVariant();
  };
  FModel->OnSetValue = [this](int tableRow, int field, const QVariant& value) { return SetValue(tableRow, field, value); };
  FView->setModel(FModel);
  ApplyRowHeight();
  layout->addWidget(FView, 1);

  FFilterBar = new QWidget(FWidget);
  FFilterBar->setObjectName(QStringLiteral("FilterBar"));
  auto* bar = new QHBoxLayout(FFilterBar);
  bar->setContentsMargins(4, 2, 4, 2);
  auto* clear = new QToolButton(FFilterBar);
  clear->setObjectName(QStringLiteral("ClearFilterButton"));
  clear->setText(QStringLiteral("\u2715"));
  clear->setToolTip(QStringLiteral("Clear the filter"));
  clear->setAutoRaise(true);
  connect(clear, &QToolButton::clicked, this, [this] { Run([this] { ClearFilter(); }); });
  FFilterLabel = new QLabel(FFilterBar);
  FFilterLabel->setObjectName(QStringLiteral("FilterText"));
  bar->addWidget(clear);
  bar->addWidget(FFilterLabel, 1);
  FFilterBar->hide();
  layout->addWidget(FFilterBar);

  FModel->SetRowMapper([this] { return BuildRowMap(); });
  connect(FModel, &QAbstractItemModel::modelReset, this, [this] { AfterReset(); });
  connect(FModel, &TMemDataModel::CurrentRowChanged, this, [this](int row) { TableCursorMoved(row); });
  connect(FView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) { GridCurrentChanged(current.isValid() ? current.row() : -1); });
  connect(FView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this](const QItemSelection& s, const QItemSelection& d) { SelectionChanged(s, d); });
  connect(FHeader, &QHeaderView::sectionClicked, this, [this](int logical) {
    if (OnColumnHeaderClick) OnColumnHeaderClick(logical);
    const Qt::SortOrder order =
        FSortField.compare(ColumnAt(logical), Qt::CaseInsensitive) == 0 && FSortOrder == Qt::AscendingOrder ? Qt::DescendingOrder
                                                                                                            : Qt::AscendingOrder;
    Run([&] { SortByColumn(logical, order); });
  });
  connect(FHeader, &QHeaderView::sectionMoved, this, [this] {
    ApplySpans();
    if (OnColumnMoved) OnColumnMoved();
  });
}

TGridHandler::~TGridHandler() {
  // The owner may be half gone: the model (a child of the handler) goes without a word.
  FModel->blockSignals(true);
  FModel->DropCallbacks();
}

QTableView* TGridHandler::View() const { return FView; }

void TGridHandler::Run(const std::function<void()>& body) {
  if (Guard) Guard(body);
  else body();
}

// ---- Binding and columns

void TGridHandler::Attach(QWidget* parent, TMemData* table, const QString& keyFieldNames) {
  if (parent) {
    FWidget->setParent(parent);
    if (!parent->layout()) {
      auto* layout = new QVBoxLayout(parent);
      layout->setContentsMargins(0, 0, 0, 0);
    }
    parent->layout()->addWidget(FWidget);
    FWidget->show();
  }
  FKeyFields = keyFieldNames;
  SetDataSource(table);
}

void TGridHandler::SetDataSource(TMemData* table) {
  if (table == FModel->DataSet()) return;
  FSelectionOrder.clear();
  FSelected.clear();
  FModel->SetDataSet(table);
}

int TGridHandler::AddColumn(const QString& fieldName) {
  QStringList names = FModel->ColumnNames();
  if (!FModel->DataSet() && names.isEmpty()) names = QStringList();
  names << fieldName;
  if (const TMemData* table = FModel->DataSet())
    if (const TField* field = table->FindField(fieldName); field && !field->Visible) FHiddenColumns << fieldName;
  FModel->UseColumns(names);
  ApplyColumnVisibility();
  return int(names.size()) - 1;
}

void TGridHandler::AddColumnsForDataSet(const TMemData& table, int skipTag) {
  QStringList names = FModel->ColumnNames();
  for (int f = 0; f < table.FieldCount(); ++f) {
    const TField& field = table.Fields(f);
    if (skipTag == 0 ? !field.Visible : field.Tag == skipTag) continue;
    names << field.FieldName;
    if (!field.Visible) FHiddenColumns << field.FieldName;
  }
  FModel->UseColumns(names);
  ApplyColumnVisibility();
}

void TGridHandler::ClearColumns() {
  // Sorting, grouping and filtering belong to the columns and go with them.
  FHiddenColumns.clear();
  FSortField.clear();
  FGroupField.clear();
  FConditions.clear();
  FHeader->setSortIndicatorShown(false);
  FModel->UseColumns({});
  UpdateFilterBar();
  UpdateGroupBox();
}

int TGridHandler::FindColumn(const QString& fieldName, bool mayFail) const {
  const QStringList names = FModel->ColumnNames();
  for (int c = 0; c < names.size(); ++c)
    if (names[c].compare(fieldName, Qt::CaseInsensitive) == 0) return c;
  if (mayFail) return -1;
  throw EAssertionFailed(QStringLiteral("There is no column with fieldname \"%1\" (%2, line %3)")
                             .arg(fieldName, AssertionUnitName(__FILE__))
                             .arg(__LINE__));
}

int TGridHandler::ColumnCount() const { return FModel->columnCount(); }

QString TGridHandler::ColumnAt(int index) const { return FModel->ColumnNames().value(index); }

QString TGridHandler::ColumnObjectName(const QString& fieldName) {
  QString name = fieldName;
  name.remove(QLatin1Char(' '));
  return QStringLiteral("Column") + name;
}

TField* TGridHandler::FocusedField() const {
  const int field = FieldIndexOfColumn(FView->currentIndex().column());
  return field >= 0 ? &GetDataSet()->Fields(field) : nullptr;
}

int TGridHandler::FieldIndexOfColumn(int column) const { return GetDataSet() ? FModel->FieldOfColumn(column) : -1; }

void TGridHandler::SetColumnVisible(const QString& fieldName, bool visible) {
  FHiddenColumns.removeIf([&](const QString& n) { return n.compare(fieldName, Qt::CaseInsensitive) == 0; });
  if (!visible) FHiddenColumns << fieldName;
  ApplyColumnVisibility();
}

bool TGridHandler::ColumnVisible(const QString& fieldName) const {
  const int c = FindColumn(fieldName, true);
  return c >= 0 && !FView->isColumnHidden(c);
}

void TGridHandler::ApplyColumnVisibility() {
  const QStringList names = FModel->ColumnNames();
  for (int c = 0; c < names.size(); ++c) {
    bool hidden = names[c].compare(FGroupField, Qt::CaseInsensitive) == 0 && !FGroupField.isEmpty();
    for (const QString& h : FHiddenColumns) hidden = hidden || h.compare(names[c], Qt::CaseInsensitive) == 0;
    FView->setColumnHidden(c, hidden);
  }
  // Group captions go in the first column shown.
  int first = 0;
  for (int v = 0; v < FHeader->count(); ++v) {
    const int logical = FHeader->logicalIndex(v);
    if (!FView->isColumnHidden(logical)) {
      first = logical;
      break;
    }
  }
  FModel->GroupTextColumn = first;
  ApplySpans();
}

void TGridHandler::RefreshColumns() { FModel->DataSetChanged(); }

// ---- Rows

void TGridHandler::ShowGroupByBox(bool shown) { FGroupBox->setVisible(shown); }

bool TGridHandler::GroupByBoxShown() const { return !FGroupBox->isHidden(); }

QWidget* TGridHandler::GroupByBox() const { return FGroupBox; }

void TGridHandler::ShowNewItemRow(bool shown) { FModel->SetNewItemRow(shown); }

void TGridHandler::SetSorted(const QString& fieldName, bool ascending) {
  QB_ASSERT(ascending);
  SortByColumn(FindColumn(fieldName), Qt::AscendingOrder);
}

void TGridHandler::SortByColumn(int column, Qt::SortOrder order) {
  FSortField = ColumnAt(column);
  FSortOrder = order;
  FHeader->setSortIndicatorShown(!FSortField.isEmpty());
  FHeader->setSortIndicator(column, order);
  FModel->RemapRows();
}

QString TGridHandler::SortedField() const { return FSortField; }

void TGridHandler::GroupBy(const QString& fieldName) {
  if (!fieldName.isEmpty()) FindColumn(fieldName);
  FGroupField = fieldName;
  ApplyColumnVisibility();
  FModel->RemapRows();
  UpdateGroupBox();
  if (OnGroupingChanged) OnGroupingChanged();
}

void TGridHandler::UpdateGroupBox() { FGroupBox->Update(); }

// ---- Filtering

void TGridHandler::SetFiltering(bool on) {
  FFiltering = on;
  if (!on) ClearFilter();
  FHeader->viewport()->update();
}

void TGridHandler::AddFilterCondition(int column, const QVariant& value, const QString& displayText) {
  FConditions.push_back({ColumnAt(column), value, displayText});
  FModel->RemapRows();
  UpdateFilterBar();
}

void TGridHandler::ClearFilter() {
  if (FConditions.empty()) return;
  FConditions.clear();
  FModel->RemapRows();
  UpdateFilterBar();
}

QString TGridHandler::FilterText() const {
  // Conditions on one column are joined by OR, the columns by AND.
  QStringList fields, parts;
  for (const TCondition& c : FConditions)
    if (!fields.contains(c.FieldName, Qt::CaseInsensitive)) fields << c.FieldName;
  for (const QString& f : fields) {
    const TMemData* table = GetDataSet();
    const TField* field = table ? table->FindField(f) : nullptr;
    const QString caption = field ? field->DisplayName() : f;
    QStringList alternatives;
    for (const TCondition& c : FConditions)
      if (c.FieldName.compare(f, Qt::CaseInsensitive) == 0)
        alternatives << QStringLiteral("%1 = '%2'").arg(caption, c.Value.isValid() ? c.Text : QStringLiteral("(Blanks)"));
    parts << (alternatives.size() > 1 ? QStringLiteral("(%1)").arg(alternatives.join(QStringLiteral(" OR ")))
                                      : alternatives.first());
  }
  return parts.join(QStringLiteral(" AND "));
}

void TGridHandler::UpdateFilterBar() {
  FFilterLabel->setText(FilterText());
  FFilterBar->setVisible(!FConditions.empty());
  FHeader->viewport()->update();
}

QMenu* TGridHandler::CreateFilterMenu(int column, QWidget* parent) {
  auto* menu = new QMenu(parent);
  menu->setObjectName(QStringLiteral("FilterMenu"));
  const TMemData* table = GetDataSet();
  const int field = FieldIndexOfColumn(column);
  const QString fieldName = ColumnAt(column);
  QAction* all = menu->addAction(QStringLiteral("(All)"));
  connect(all, &QAction::triggered, this, [this, fieldName] {
    Run([&] {
      std::erase_if(FConditions, [&](const TCondition& c) { return c.FieldName.compare(fieldName, Qt::CaseInsensitive) == 0; });
      FModel->RemapRows();
      UpdateFilterBar();
    });
  });
  if (!table || field < 0 || !table->Active()) return menu;
  // The distinct values, one row each, in sorted order (at most 1000 of them).
  constexpr int Limit = 1000;
  std::vector<int> firstRows;
  std::unordered_set<QString> seen;
  bool blanks = false;
  for (int r = 0; r < table->RecordCount() && int(firstRows.size()) < Limit; ++r) {
    if (table->IsNullAt(r, field)) {
      blanks = true;
      continue;
    }
    if (seen.insert(table->DisplayTextAt(r, field)).second) firstRows.push_back(r);
  }
  TSortKeys keys(*table, field);
  if (keys.Sortable()) std::stable_sort(firstRows.begin(), firstRows.end(), [&](int a, int b) { return keys.Compare(a, b) < 0; });
  const auto choose = [this, fieldName, column](const QVariant& value, const QString& text) {
    Run([&] {
      std::erase_if(FConditions, [&](const TCondition& c) { return c.FieldName.compare(fieldName, Qt::CaseInsensitive) == 0; });
      AddFilterCondition(column, value, text);
    });
  };
  if (blanks) {
    QAction* a = menu->addAction(QStringLiteral("(Blanks)"));
    connect(a, &QAction::triggered, this, [choose] { choose(QVariant(), QString()); });
  }
  for (int r : firstRows) {
    const QString text = table->DisplayTextAt(r, field);
    const QVariant value = table->ValueAt(r, field);
    QAction* a = menu->addAction(text);
    connect(a, &QAction::triggered, this, [choose, value, text] { choose(value, text); });
  }
  return menu;
}

// ---- The row map

std::shared_ptr<const TGridRowMap> TGridHandler::BuildRowMap() const {
  const TMemData* table = FModel->DataSet();
  if (!table || !table->Active()) return nullptr;
  const int sortField = FSortField.isEmpty() ? -1 : FModel->FieldOfColumn(FindColumn(FSortField, true));
  const int groupField = FGroupField.isEmpty() ? -1 : FModel->FieldOfColumn(FindColumn(FGroupField, true));
  std::vector<std::pair<int, TCondition>> conditions;
  for (const TCondition& c : FConditions) {
    const int f = FModel->FieldOfColumn(FindColumn(c.FieldName, true));
    if (f >= 0) conditions.push_back({f, c});
  }
  if (sortField < 0 && groupField < 0 && conditions.empty()) return nullptr;

  const int n = table->RecordCount();
  auto map = std::make_shared<TGridRowMap>();
  std::vector<int> rows;
  rows.reserve(size_t(n));
  if (conditions.empty()) {
    for (int r = 0; r < n; ++r) rows.push_back(r);
  } else {
    // Per column, one of its values; every column.
    std::vector<std::vector<TCellMatcher>> byField;
    std::vector<int> fields;
    for (const auto& [f, c] : conditions) {
      auto it = std::find(fields.begin(), fields.end(), f);
      if (it == fields.end()) {
        fields.push_back(f);
        byField.emplace_back();
        it = fields.end() - 1;
      }
      byField[size_t(it - fields.begin())].emplace_back(*table, f, c.Value);
    }
    for (int r = 0; r < n; ++r) {
      bool keep = true;
      for (const auto& alternatives : byField) {
        bool any = false;
        for (const TCellMatcher& m : alternatives)
          if ((any = m.Matches(r))) break;
        if (!(keep = any)) break;
      }
      if (keep) rows.push_back(r);
    }
  }
  if (sortField >= 0) {
    const TSortKeys keys(*table, sortField);
    if (keys.Sortable()) {
      if (FSortOrder == Qt::AscendingOrder)
        std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) { return keys.Compare(a, b) < 0; });
      else std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) { return keys.Compare(a, b) > 0; });
    }
  }
  if (groupField >= 0) {
    const TSortKeys keys(*table, groupField);
    if (keys.Sortable()) std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) { return keys.Compare(a, b) < 0; });
    const TField& f = table->Fields(groupField);
    map->Rows.reserve(rows.size() + 128);
    for (size_t i = 0; i < rows.size();) {
      size_t j = i + 1;
      while (j < rows.size() &&
             (keys.Sortable() ? keys.Compare(rows[i], rows[j]) == 0
                              : table->DisplayTextAt(rows[i], groupField) == table->DisplayTextAt(rows[j], groupField)))
        ++j;
      const QString value =
          table->IsNullAt(rows[i], groupField) ? QStringLiteral("(Blanks)") : table->DisplayTextAt(rows[i], groupField);
      map->GroupTexts << QStringLiteral("%1 : %2 (%3)").arg(f.DisplayName(), value).arg(j - i);
      map->GroupRows.push_back(int(map->Rows.size()));
      map->Rows.push_back(-int(map->GroupTexts.size()));
      map->Rows.insert(map->Rows.end(), rows.begin() + qsizetype(i), rows.begin() + qsizetype(j));
      i = j;
    }
  } else {
    map->Rows = std::move(rows);
  }
  map->Position.assign(size_t(n), -1);
  for (size_t d = 0; d < map->Rows.size(); ++d)
    if (map->Rows[d] >= 0) map->Position[size_t(map->Rows[d])] = int(d);
  return map;
}

void TGridHandler::AfterReset() {
  FSelectionOrder.clear();
  FSelected.clear();
  ApplySpans();
  ApplyColumnVisibility();
  // The grid stands on the table's current row again.
  if (const TMemData* table = GetDataSet(); table && table->Active() && table->RecNo() > 0)
    TableCursorMoved(FModel->DisplayRowOf(table->RecNo() - 1));
}

void TGridHandler::ApplySpans() {
  FView->clearSpans();
  const TGridRowMap* map = FModel->RowMap();
  if (!map || FGroupField.isEmpty()) return;
  const int offset = FModel->NewItemRowShown() ? 1 : 0;
  const int columns = FModel->columnCount();
  const int first = FModel->GroupTextColumn;
  if (columns - first < 2) return;
  for (size_t d = 0; d < map->Rows.size(); ++d)
    if (map->Rows[d] < 0) FView->setSpan(int(d) + offset, first, 1, columns - first);
}

// ---- Current row and selection

void TGridHandler::GridCurrentChanged(int displayRow) {
  if (FFollowing) return;
  TMemData* table = GetDataSet();
  const int row = FModel->TableRowOf(displayRow);
  if (!table || !table->Active() || row < 0) return;
  if (CursorMayFollow && !CursorMayFollow()) return;
  Run([&] {
    if (table->State() != dsBrowse) table->Post();
    if (table->RecNo() != row + 1) table->SetRecNo(row + 1);
    if (OnFocusedRowChanged) OnFocusedRowChanged(row);
  });
}

void TGridHandler::TableCursorMoved(int displayRow) {
  if (displayRow < 0 || displayRow >= FModel->rowCount() || FView->currentIndex().row() == displayRow) return;
  FFollowing = true;
  int column = FView->currentIndex().column();
  if (column < 0 || FView->isColumnHidden(column)) column = FModel->GroupTextColumn;
  FView->selectionModel()->setCurrentIndex(FModel->index(displayRow, qMax(0, column)),
                                           QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  FFollowing = false;
}

void TGridHandler::SetMultiSelect(bool on) {
  FView->setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

void TGridHandler::SelectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
  const TMemData* table = GetDataSet();
  if (!table) return;
  if (FSelected.size() != size_t(table->RecordCount())) FSelected.assign(size_t(table->RecordCount()), 0);
  bool removed = false;
  for (const QItemSelectionRange& range : deselected)
    for (int d = range.top(); d <= range.bottom(); ++d) {
      const int r = FModel->TableRowOf(d);
      if (r >= 0 && size_t(r) < FSelected.size() && FSelected[size_t(r)] && !FView->selectionModel()->isRowSelected(d)) {
        FSelected[size_t(r)] = 0;
        removed = true;
      }
    }
  if (removed) std::erase_if(FSelectionOrder, [&](int r) { return size_t(r) >= FSelected.size() || !FSelected[size_t(r)]; });
  for (const QItemSelectionRange& range : selected)
    for (int d = range.top(); d <= range.bottom(); ++d) {
      const int r = FModel->TableRowOf(d);
      if (r >= 0 && size_t(r) < FSelected.size() && !FSelected[size_t(r)]) {
        FSelected[size_t(r)] = 1;
        FSelectionOrder.push_back(r);
      }
    }
}

int TGridHandler::SelectedCount() const { return int(FSelectionOrder.size()); }

QString TGridHandler::SelectedValues(const QString& fieldName) const {
  const TMemData* table = GetDataSet();
  const TField* field = table ? table->FindField(fieldName) : nullptr;
  if (!field) return QString();
  QStringList values;
  for (int r : FSelectionOrder)
    if (r < table->RecordCount())
      values << QString::number(table->IsNullAt(r, field->Index()) ? 0 : table->ValueAt(r, field->Index()).toLongLong());
  return values.join(QStringLiteral(", "));
}

// ---- Editing

void TGridHandler::SetReadOnly(bool readOnly) {
  FReadOnly = readOnly;
  FModel->Editable = !readOnly;
  FView->setEditTriggers(readOnly ? QAbstractItemView::NoEditTriggers
                                  : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                        QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
}

void TGridHandler::SetAppendMode() {
  FAppendMode = true;
  SetReadOnly(false);
  FNavigateOut = true;
}

bool TGridHandler::IsMemoField(const TField& field) {
  return field.DataType == ftMemo || field.DataType == ftWideMemo || field.DataType == ftFmtMemo || field.DataType == ftOraClob;
}

bool TGridHandler::SetValue(int tableRow, int field, const QVariant& value) {
  TMemData* table = GetDataSet();
  if (!table || !table->Active() || FReadOnly) return false;
  bool done = false;
  Run([&] {
    try {
      if (tableRow < 0) {
        if (!FAppendMode) return;
        if (table->State() != dsBrowse) table->Post();
        table->Append();
      } else {
        if (table->State() != dsBrowse && table->RecNo() != tableRow + 1) table->Post();
        if (table->RecNo() != tableRow + 1) table->SetRecNo(tableRow + 1);
        if (table->State() == dsBrowse) table->Edit();
      }
      TField& f = table->Fields(field);
      f.SetValue(value);
      if (OnCellEdited) OnCellEdited(f);
      table->Post();
      done = true;
    } catch (...) {
      if (table->State() != dsBrowse) table->Cancel();
      throw;
    }
  });
  return done;
}

void TGridHandler::MoveFocusColumn(int step) {
  const QModelIndex current = FView->currentIndex();
  if (!current.isValid()) return;
  int visual = FHeader->visualIndex(current.column());
  for (visual += step; visual >= 0 && visual < FHeader->count(); visual += step) {
    const int logical = FHeader->logicalIndex(visual);
    if (!FView->isColumnHidden(logical)) {
      FView->setCurrentIndex(FModel->index(current.row(), logical));
      return;
    }
  }
}

// ---- Preview

void TGridHandler::SetPreviewColumn(const QString& fieldName) {
  FPreviewField = fieldName;
  ApplyRowHeight();
  FView->viewport()->update();
}

void TGridHandler::SetPreviewVisible(bool visible) {
  FPreviewVisible = visible;
  ApplyRowHeight();
  FView->viewport()->update();
}

QString TGridHandler::PreviewText(int displayRow) const {
  const TMemData* table = GetDataSet();
  const int row = FModel->TableRowOf(displayRow);
  const TField* field = table && !FPreviewField.isEmpty() ? table->FindField(FPreviewField) : nullptr;
  if (!field || row < 0 || row >= table->RecordCount()) return QString();
  return table->DisplayTextAt(row, field->Index());
}

void TGridHandler::ApplyRowHeight() {
  const int line = FView->fontMetrics().height() + 6;
  const bool preview = FPreviewVisible && !FPreviewField.isEmpty();
  FView->verticalHeader()->setDefaultSectionSize(line + (preview ? FView->fontMetrics().lineSpacing() * PreviewLines : 0));
}

// ---- Look

void TGridHandler::BestFit() {
  FView->resizeColumnsToContents();
  for (int c = 0; c < FModel->columnCount(); ++c)
    if (FView->columnWidth(c) > 300) FView->setColumnWidth(c, 300);
}

void TGridHandler::BeginUpdate() {
  if (FUpdateLocks++ == 0) FView->setUpdatesEnabled(false);
}

void TGridHandler::EndUpdate() {
  QB_ASSERT(FUpdateLocks > 0);
  if (--FUpdateLocks == 0) {
    FView->setUpdatesEnabled(true);
    FView->viewport()->update();
  }
}

void TGridHandler::SetCustomDraw(std::function<void(TGridCell&)> draw) {
  FCustomDraw = std::move(draw);
  FView->viewport()->update();
}

QColor TGridHandler::Legend(const char* labelName) const {
  static const std::pair<const char*, QColor> builtIn[] = {{"DiffLabel", QColor(255, 0, 0)},
                                                           {"NewLabel", QColor(255, 255, 0)},
                                                           {"DifferentFromOriginalLabel", QColor(0, 255, 255)},
                                                           {"SameLabel", QColor(0, 255, 0)},
                                                           {"InfoFieldLabel", QColor(192, 192, 192)},
                                                           {"LocalFieldLabel", QColor(128, 128, 128)}};
  if (LegendColour) {
    const QColor c = LegendColour(QLatin1String(labelName));
    if (c.isValid()) return c;
  }
  for (const auto& [name, colour] : builtIn)
    if (qstrcmp(name, labelName) == 0) return colour;
  return QColor();
}

QColor TGridHandler::Darkened(const QColor& colour) {
  return QColor(colour.red() * 235 / 255, colour.green() * 235 / 255, colour.blue() * 240 / 255);
}

void TGridHandler::DefaultCellColour(TGridCell& cell) const {
  if (FModel->IsNewItemRow(cell.DisplayRow) || cell.TableRow < 0) return;
  if (cell.Field && cell.Field->Tag == TField::StatusTag) {
    cell.Colour = Legend(cell.Field->ReadOnly ? LocalFieldLabel : InfoFieldLabel);
    return;
  }
  if (cell.DataRow % 2 == 1) cell.Colour = Darkened(cell.Colour.isValid() ? cell.Colour : FView->palette().color(QPalette::Base));
}

QColor TGridHandler::CellColour(int displayRow, int column) const {
  const TMemData* table = GetDataSet();
  if (!table || FModel->IsGroupRow(displayRow)) return QColor();
  TGridCell cell;
  cell.DisplayRow = displayRow;
  cell.TableRow = FModel->TableRowOf(displayRow);
  cell.Column = column;
  const int field = FModel->FieldOfColumn(column);
  cell.Field = field >= 0 ? &table->Fields(field) : nullptr;
  // Odd and even count the data rows above, group rows left out.
  const TGridRowMap* map = FModel->RowMap();
  cell.DataRow = FModel->DataRowsBefore(displayRow);
  if (map && cell.DataRow >= 0)
    cell.DataRow -= int(std::upper_bound(map->GroupRows.begin(), map->GroupRows.end(), cell.DataRow) - map->GroupRows.begin());
  if (FCustomDraw) FCustomDraw(cell);
  else DefaultCellColour(cell);
  return cell.Colour;
}
