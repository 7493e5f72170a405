/*
 * Binds a combo box to a table field through a TFieldLink and fills its entries from a second
 * table. RefreshList rebuilds the entries from the list source. Before the list opens, the owner
 * may repopulate it and the source may be swapped, then the list is rebuilt and sized. Choosing an
 * entry, pressing Del and committed typing all go through Enter, which writes through the link and
 * raises OnChange only on a real change. The link's Show then brings the control back to what the
 * field holds. FTyped, FEntered and FRebuilding keep typing, showing and rebuilding apart.
 */
#include "Source/Components/DBLookupEdit_Prj.h"

#include "Library/quenbyExceptions.h"
#include "Source/Components/GuardedCall_Prj.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <algorithm>

TrvDBLookupEdit::TrvDBLookupEdit(QWidget* parent)
    : QComboBox(parent), FLink([this](const QVariant& value) { ShowValue(value); }) {
  // The list is sized by the control when it opens, not by its contents; typed text is never
  // added to the list.
  setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  setInsertPolicy(QComboBox::NoInsert);
  setMaxVisibleItems(8);
  connect(this, qOverload<int>(&QComboBox::activated), this, [this](int index) {
    // Activations while the entries are being rebuilt are ignored, and a read-only control never
    // writes.
    if (FReadOnly || index < 0 || FRebuilding) return;
    RunGuarded([&] { Enter(itemData(index).toString(), true); });
    // The control shows what the field now holds.
    FLink.Show();
  });
}

std::unique_ptr<TMemData> TrvDBLookupEdit::CreateTextList(const QStringList& texts) {
  auto list = std::make_unique<TMemData>(QStringLiteral("ListMemData"));
  list->AddField(QString::fromLatin1(TextListField), ftString, 255);
  list->Open();
  SetTextList(*list, texts);
  return list;
}

void TrvDBLookupEdit::SetTextList(TMemData& list, const QStringList& texts) {
  // Controls are disabled while the table is closed and refilled, and the cursor is put back on
  // the first row before they are enabled again.
  list.DisableControls();
  list.Close();
  list.Open();
  TField& field = list.FieldByName(QString::fromLatin1(TextListField));
  for (const QString& text : texts) {
    list.Append();
    field.SetValue(text);
    list.Post();
  }
  list.First();
  list.EnableControls();
}

void TrvDBLookupEdit::SetListSource(TMemData* list) {
  FListSource = list;
  RefreshList();
}

void TrvDBLookupEdit::SetKeyFieldName(const QString& fieldName) {
  FKeyFieldName = fieldName;
  RefreshList();
}

void TrvDBLookupEdit::SetListFieldName(const QString& fieldName) {
  FListFieldName = fieldName;
  RefreshList();
}

void TrvDBLookupEdit::SetDropDownWidth(int width) {
  FDropDownWidth = width;
  view()->setMinimumWidth(width);
}

void TrvDBLookupEdit::SetReadOnly(bool on) {
  FReadOnly = on;
  if (QLineEdit* edit = lineEdit()) edit->setReadOnly(on);
}

void TrvDBLookupEdit::SetAssisting(bool on) {
  if (!on || isEditable()) return;
  setEditable(true);
  setInsertPolicy(QComboBox::NoInsert);
  lineEdit()->setReadOnly(FReadOnly);
  lineEdit()->installEventFilter(this);
  connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) {
    FTyped = true;
    FLink.Write(text);
  });
  connect(lineEdit(), &QLineEdit::editingFinished, this, [this] { CommitTyping(); });
  FLink.Show();
}

void TrvDBLookupEdit::RefreshList() {
  // Text typed but not yet entered survives the rebuild. It is taken before clear(), put back
  // after the field's value is shown, and FTyped is set again because ShowValue cleared it.
  const bool typed = FTyped && isEditable();
  const QString typedText = typed ? currentText() : QString();
  FRebuilding = true;
  clear();
  if (FListSource && FListSource->Active()) {
    const TField* list = FListSource->FindField(FListFieldName);
    // Without a key field name, the list field is the key. If the named key field is missing, each
    // entry stores its display text as its data.
    const TField* key = FListSource->FindField(FKeyFieldName.isEmpty() ? FListFieldName : FKeyFieldName);
    if (list) {
      const int rows = FListSource->RecordCount();
      for (int row = 0; row < rows; ++row)
        addItem(FListSource->DisplayTextAt(row, list->Index()),
                key ? FListSource->ValueAt(row, key->Index()) : QVariant(FListSource->DisplayTextAt(row, list->Index())));
    }
  }
  // ShowValue is blocked while entries are cleared and added. The value is shown once the entries
  // are complete, so its index can be found.
  FRebuilding = false;
  FLink.Show();
  if (typed) {
    setEditText(typedText);
    FTyped = true;
  }
}

void TrvDBLookupEdit::SizeList() {
  if (!FListSource || !FListSource->Active()) return;
  const TField* list = FListSource->FindField(FListFieldName);
  QB_ASSERT(list);
  // The rows are read where they stand: the list's cursor does not move.
  const QFontMetrics metrics(font());
  const int rows = FListSource->RecordCount();
  int widest = 0;
  for (int row = 0; row < rows; ++row)
    widest = std::max(widest, metrics.horizontalAdvance(FListSource->DisplayTextAt(row, list->Index())));
  // For example, a widest text of 180 px on a 150 px control gives 205; on a 250 px control it
  // gives 250. An empty list leaves both width and rows as they were.
  if (widest > 0) SetDropDownWidth(std::max(widest + ListWidthMargin, width()));
  if (rows > 0) setMaxVisibleItems(std::min(rows, MaxDropDownRows));
}

void TrvDBLookupEdit::PrepareDropDown() {
  if (OnChanceToPopulateDropDown) OnChanceToPopulateDropDown();
  // The populate notice runs first, and a descendant's dropped-down table then replaces the list
  // source and stays as the source afterwards.
  if (TMemData* dropped = DroppedDownListSource()) FListSource = dropped;
  RefreshList();
  SizeList();
}

void TrvDBLookupEdit::showPopup() {
  if (FReadOnly) return;
  // When RunGuarded reports a failure of the notices or the rebuild, the list stays closed.
  if (!RunGuarded([&] {
        PrepareDropDown();
        if (OnDropDown) OnDropDown();
      }))
    return;
  QComboBox::showPopup();
}

void TrvDBLookupEdit::hidePopup() {
  QComboBox::hidePopup();
  // OnCloseUp runs only after the list has been hidden.
  if (OnCloseUp) RunGuarded(OnCloseUp);
}

bool TrvDBLookupEdit::ClearByKey(QKeyEvent* event) {
  // Only Del without modifiers clears, and only when CanDeleteText is set and the control is not
  // read-only. Other keys get the combo box's default handling.
  if (event->key() != Qt::Key_Delete || event->modifiers() != Qt::NoModifier || !FCanDeleteText || FReadOnly) return false;
  RunGuarded([&] { Enter(QString(), true); });
  FLink.Show();
  event->accept();
  return true;
}

void TrvDBLookupEdit::keyPressEvent(QKeyEvent* event) {
  if (!ClearByKey(event)) QComboBox::keyPressEvent(event);
}

bool TrvDBLookupEdit::eventFilter(QObject* watched, QEvent* event) {
  // In an assisting control, keys reach the line edit first, so Del is caught here; returning true
  // keeps it from the edit.
  if (watched == lineEdit() && event->type() == QEvent::KeyPress && ClearByKey(static_cast<QKeyEvent*>(event))) return true;
  return QComboBox::eventFilter(watched, event);
}

void TrvDBLookupEdit::focusOutEvent(QFocusEvent* event) {
  QComboBox::focusOutEvent(event);
  CommitTyping();
}

void TrvDBLookupEdit::ShowValue(const QVariant& value) {
  if (FRebuilding) return;
  FTyped = false;
  const QString text = value.isValid() ? value.toString() : QString();
  FEntered = text;
  // Keys are compared as text: a field holding 7 selects the entry whose data reads "7". With no
  // match the index is -1, and an editable control shows the raw text.
  const int index = value.isValid() ? IndexOfKey(value) : -1;
  setCurrentIndex(index);
  if (isEditable()) setEditText(index >= 0 ? itemText(index) : text);
}

void TrvDBLookupEdit::Enter(const QString& text, bool notify) {
  FTyped = false;
  if (!FLink.Write(text)) return;
  // FEntered is also set by ShowValue, so entering the value already shown raises no OnChange.
  const bool changed = text != FEntered;
  FEntered = text;
  if (notify && changed && OnChange) OnChange();
}

void TrvDBLookupEdit::CommitTyping() {
  // Losing focus and editingFinished may both arrive here. The first Enter clears FTyped, so the
  // text is entered only once.
  if (!FTyped || FReadOnly || !isEditable()) return;
  RunGuarded([&] { Enter(currentText(), true); });
}

int TrvDBLookupEdit::IndexOfKey(const QVariant& value) const {
  const QString key = value.toString();
  for (int i = 0; i < count(); ++i)
    if (itemData(i).toString() == key) return i;
  return -1;
}
