/*
 * Keeps an editor in step with one field of the table's current row. TFieldLink registers itself
 * as an observer of the table, and each table notification re-shows the field through the show
 * callback. Write puts a browsing row into edit, stores or clears the value, posts it, and cancels
 * if anything throws. TrvDBEdit turns the user's edits into writes and the link's shown values
 * back into text.
 */
#include "Source/Components/DBEdit_Prj.h"

#include "Library/quenbyExceptions.h"

TFieldLink::~TFieldLink() {
  if (FTable) FTable->RemoveObserver(this);
}

void TFieldLink::SetDataSource(TMemData* table) {
  // Setting the same table again does nothing, so the link is never registered twice as an
  // observer.
  if (FTable == table) return;
  if (FTable) FTable->RemoveObserver(this);
  FTable = table;
  if (FTable) FTable->AddObserver(this);
  Show();
}

void TFieldLink::SetDataField(const QString& fieldName) {
  FFieldName = fieldName;
  Show();
}

bool TFieldLink::HasRow() const {
  // A row being inserted is the current row too, also into an empty table.
  return FTable && FTable->Active() && (!FTable->IsEmpty() || FTable->State() == dsInsert);
}

TField* TFieldLink::Field() const { return FTable && !FFieldName.isEmpty() ? FTable->FindField(FFieldName) : nullptr; }

void TFieldLink::Show() {
  // While Write is storing a value, table notifications do not push the field back into the
  // editor, so the text being typed stays as typed.
  if (FWriting) return;
  const TField* f = Field();
  QVariant value;
  if (f && HasRow() && !f->IsNull()) value = f->Value();
  FShowing = true;
  FShow(value);
  FShowing = false;
}

bool TFieldLink::Write(const QString& text) {
  TField* f = Field();
  if (!f || !HasRow() || f->ReadOnly || FTable->ReadOnly()) return false;
  FWriting = true;
  // Only a browsing row is put into edit and posted here; a row already being edited or inserted
  // is left for its owner to post.
  const bool wasBrowsing = FTable->State() == dsBrowse;
  try {
    if (wasBrowsing) FTable->Edit();
    // For example, empty text clears an integer field to NULL but stores an empty string in a text
    // field.
    if (text.isEmpty() && !IsTextFieldType(f->DataType)) f->Clear();
    else f->SetValue(text);
    if (wasBrowsing) FTable->Post();
  } catch (const Exception&) {
    // When the set or the post throws, the row goes back to browse, so the table is left
    // unchanged.
    if (wasBrowsing && FTable->State() != dsBrowse) FTable->Cancel();
    FWriting = false;
    return false;
  }
  FWriting = false;
  return true;
}

TrvDBEdit::TrvDBEdit(QWidget* parent)
    : QLineEdit(parent), FLink([this](const QVariant& value) {
        // Any shown value ends the current change, so the user's next keystroke raises
        // OnBeforeChange again.
        FChanging = false;
        const QString text = value.isValid() ? value.toString() : QString();
        if (this->text() != text) setText(text);
      }) {
  connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (!FChanging) {
      FChanging = true;
      if (OnBeforeChange) OnBeforeChange();
    }
    if (FLink.Write(text) && OnChange) OnChange();
  });
}
