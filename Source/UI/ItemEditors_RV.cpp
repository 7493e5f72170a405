/*
 * Keeps plain Qt edits in step with fields of TMemData tables. Each Bind records the table, field
 * and widget and observes the table once. Refresh copies the field values into the widgets, and
 * user edits go to the owner's callback. The FRefreshing and FStoring flags keep the two
 * directions from feeding each other.
 */
#include "Source/UI/ItemEditors_RV.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <algorithm>

TItemEditors::TItemEditors(std::function<void(TMemData&, const QString&, const QString&)> edited, QObject* parent)
    : QObject(parent), FEdited(std::move(edited)) {}

TItemEditors::~TItemEditors() {
  // Every observed table is detached so that it never calls back into a destroyed object.
  for (TMemData* table : FObserved) table->RemoveObserver(this);
}

void TItemEditors::Observe(TMemData& table) {
  // A table is observed once, however many fields are bound to it.
  if (std::find(FObserved.begin(), FObserved.end(), &table) != FObserved.end()) return;
  table.AddObserver(this);
  FObserved.push_back(&table);
}

void TItemEditors::Bind(TMemData& table, const QString& fieldName, QLineEdit* edit) {
  Observe(table);
  FBindings.push_back({&table, fieldName, edit});
  // The lambda captures a copy, so it holds no reference into FBindings as it grows.
  const TBinding b = FBindings.back();
  // textEdited fires only on typing, never on setText, so Refresh cannot trigger a store here.
  connect(edit, &QLineEdit::textEdited, this, [this, b](const QString& text) { Edited(b, text); });
}

void TItemEditors::Bind(TMemData& table, const QString& fieldName, QPlainTextEdit* edit) {
  Observe(table);
  FBindings.push_back({&table, fieldName, edit});
  const TBinding b = FBindings.back();
  connect(edit, &QPlainTextEdit::textChanged, this, [this, b, edit] {
    // textChanged also fires on setPlainText, so changes made by Refresh are filtered out here.
    if (!FRefreshing) Edited(b, edit->toPlainText());
  });
}

void TItemEditors::Bind(TMemData& table, const QString& fieldName, QComboBox* edit) {
  Observe(table);
  FBindings.push_back({&table, fieldName, edit});
  const TBinding b = FBindings.back();
  connect(edit, &QComboBox::currentTextChanged, this, [this, b](const QString& text) {
    if (!FRefreshing) Edited(b, text);
  });
}

QString TItemEditors::ValueOf(const TBinding& b) {
  // An inactive or empty table, an unknown field or a null value all show as empty text.
  if (!b.Table->Active() || b.Table->IsEmpty()) return QString();
  const TField* f = b.Table->FindField(b.Field);
  return f && !f->IsNull() ? f->AsString() : QString();
}

void TItemEditors::Refresh() {
  if (FStoring) return;  // the edit the user is typing in already shows the value
  FRefreshing = true;
  for (const TBinding& b : FBindings) {
    const QString value = ValueOf(b);
    if (auto* line = qobject_cast<QLineEdit*>(b.Widget)) {
      // Only differing widgets are set, which leaves the cursor of an edit that already shows the
      // value alone.
      if (line->text() != value) line->setText(value);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(b.Widget)) {
      if (plain->toPlainText() != value) plain->setPlainText(value);
    } else if (auto* combo = qobject_cast<QComboBox*>(b.Widget)) {
      if (combo->currentText() != value) combo->setCurrentText(value);
    }
  }
  FRefreshing = false;
}

void TItemEditors::Edited(const TBinding& b, const QString& text) {
  // An edit made while Refresh writes or while the owner is still storing is dropped; Refresh in
  // turn does nothing while FStoring is set.
  if (FRefreshing || FStoring) return;
  // The owner stores the change and reports what went wrong itself (nothing is thrown across
  // Qt's signal delivery).
  FStoring = true;
  FEdited(*b.Table, b.Field, text);
  FStoring = false;
}
