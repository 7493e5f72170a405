#pragma once
// TrvDBLookupEdit: a drop-down list bound to a field of an in-memory table (see TFieldLink in
// DBEdit_Prj.h). Its entries come from another table, the list source: every row offers the text
// of ListFieldName and, when chosen, stores its KeyFieldName value in the bound field at once.
//
// Each time the list is about to open, OnChanceToPopulateDropDown lets the owner fill or refresh
// the list's table, DroppedDownListSource may put another table in its place, and the list is
// sized: as wide as its widest text plus 25 pixels but never narrower than the control, and as
// many rows high as the table has, at most 15. Del empties the field (CanDeleteText). With
// Assisting the control is an edit that the list assists: any typed text goes into the field, and
// OnChange tells the owner when such a value has been entered (on leaving the edit or choosing).

#include "Source/Components/DBEdit_Prj.h"

#include <QComboBox>
#include <functional>
#include <memory>

class TrvDBLookupEdit : public QComboBox {
  Q_OBJECT

public:
  // The width added to the widest text of the list, and the most rows the list shows at once.
  static constexpr int ListWidthMargin = 25;
  static constexpr int MaxDropDownRows = 15;

  explicit TrvDBLookupEdit(QWidget* parent = nullptr);

  void SetDataSource(TMemData* table) { FLink.SetDataSource(table); }
  TMemData* DataSource() const { return FLink.DataSource(); }
  void SetDataField(const QString& fieldName) { FLink.SetDataField(fieldName); }
  QString DataField() const { return FLink.DataField(); }

  // The table of the list; the entries are rebuilt from it (and again before every drop-down).
  void SetListSource(TMemData* list);
  TMemData* ListSource() const { return FListSource; }
  void SetKeyFieldName(const QString& fieldName);
  QString KeyFieldName() const { return FKeyFieldName; }
  void SetListFieldName(const QString& fieldName);
  QString ListFieldName() const { return FListFieldName; }

  int DropDownWidth() const { return FDropDownWidth; }
  void SetDropDownWidth(int width);
  int DropDownRows() const { return maxVisibleItems(); }
  void SetDropDownRows(int rows) { setMaxVisibleItems(rows); }

  bool CanDeleteText() const { return FCanDeleteText; }
  void SetCanDeleteText(bool on) { FCanDeleteText = on; }
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool on);
  // True makes the control an edit the list assists; false leaves it as it is.
  void SetAssisting(bool on);
  bool Assisting() const { return isEditable(); }

  // A table used while the list is dropped down; this class has none, descendants may.
  virtual TMemData* DroppedDownListSource() const { return nullptr; }

  std::function<void()> OnChanceToPopulateDropDown;  // the list is about to open
  std::function<void()> OnDropDown;
  std::function<void()> OnCloseUp;
  std::function<void()> OnChange;  // the user has entered a value

  // A list of plain texts: a table with the one text column TextListField, a row per text.
  static constexpr const char* TextListField = "Name";
  static std::unique_ptr<TMemData> CreateTextList(const QStringList& texts);
  // Replaces the rows of such a list.
  static void SetTextList(TMemData& list, const QStringList& texts);

  // Rebuilds the entries from the list source and shows the field's value again.
  void RefreshList();
  // Sizes the list by the rule above (what opening the list does after the populate notice).
  void SizeList();
  // The populate notice, the dropped-down source and the sizing, without opening the list.
  void PrepareDropDown();
  // Enters the text typed since the last value was entered (what leaving the edit does).
  void CommitTyping();

  void showPopup() override;
  void hidePopup() override;

protected:
  void keyPressEvent(QKeyEvent* event) override;
  // Del in the edit of an assisting control empties the field as well.
  bool eventFilter(QObject* watched, QEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

private:
  void ShowValue(const QVariant& value);
  // Writes text to the field; on success remembers it as entered and, with notify, raises
  // OnChange when it differs from the value entered before.
  void Enter(const QString& text, bool notify);
  int IndexOfKey(const QVariant& value) const;
  // Del without modifiers: empties the field; false when the control does not clear.
  bool ClearByKey(QKeyEvent* event);

  TFieldLink FLink;
  TMemData* FListSource = nullptr;
  QString FKeyFieldName;
  QString FListFieldName;
  int FDropDownWidth = 0;
  bool FCanDeleteText = true;
  bool FReadOnly = false;
  bool FRebuilding = false;
  bool FTyped = false;  // text typed since the last value entered
  QString FEntered;  // the value last entered by the user or shown from the field
};
