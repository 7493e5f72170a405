#pragma once
// Edits bound to a field of an in-memory table (the dialogs bind them to their one-row tables).
// TFieldLink keeps an editor and the field's value in the table's current row in step: a change
// of the table shows in the editor, and the editor's text is written to the field (Edit, set,
// Post) as the user types. Empty text is NULL for fields that are not text.
// TrvDBEdit is the one-line edit: OnBeforeChange is raised when the user starts to change the
// value, OnChange when it has changed.

#include "Source/Data/MemData_RV.h"

#include <QLineEdit>
#include <functional>

class TFieldLink : public TMemDataObserver {
public:
  // show puts a value into the editor (an invalid QVariant: NULL or no row).
  explicit TFieldLink(std::function<void(const QVariant&)> show) : FShow(std::move(show)) {}
  ~TFieldLink() override;
  TFieldLink(const TFieldLink&) = delete;
  TFieldLink& operator=(const TFieldLink&) = delete;

  void SetDataSource(TMemData* table);
  TMemData* DataSource() const { return FTable; }
  void SetDataField(const QString& fieldName);
  QString DataField() const { return FFieldName; }
  TField* Field() const;  // nullptr when unbound or the field is missing
  // Whether the table has a current row to show and write (a row being inserted counts).
  bool HasRow() const;

  // Writes the editor's text to the field; false (the table unchanged) when there is no field,
  // no row, the field is read-only or the text does not convert.
  bool Write(const QString& text);
  // Shows the field's current value.
  void Show();
  bool Showing() const { return FShowing; }

  void DataSetChanged() override { Show(); }
  void RowsInserted(int, int) override { Show(); }
  void RowsRemoved(int, int) override { Show(); }
  void RowChanged(int) override { Show(); }
  void CursorMoved(int) override { Show(); }

private:
  std::function<void(const QVariant&)> FShow;
  TMemData* FTable = nullptr;
  QString FFieldName;
  bool FShowing = false, FWriting = false;
};

class TrvDBEdit : public QLineEdit {
  Q_OBJECT

public:
  explicit TrvDBEdit(QWidget* parent = nullptr);

  void SetDataSource(TMemData* table) { FLink.SetDataSource(table); }
  TMemData* DataSource() const { return FLink.DataSource(); }
  void SetDataField(const QString& fieldName) { FLink.SetDataField(fieldName); }
  QString DataField() const { return FLink.DataField(); }
  void SetPasswordChar(QChar c) { setEchoMode(c.isNull() ? QLineEdit::Normal : QLineEdit::Password); }

  std::function<void()> OnBeforeChange;  // the user starts to change the value
  std::function<void()> OnChange;  // the value has changed

private:
  TFieldLink FLink;
  bool FChanging = false;  // between the first key of a change and the next shown value
};
