#pragma once
// A memo bound to a field of an in-memory table (see TFieldLink in DBEdit_Prj.h): the field's
// text is shown, and every change the user makes is written to the field. OnChange is raised
// when the user starts to change the text.

#include "Source/Components/DBEdit_Prj.h"

#include <QPlainTextEdit>

class TrvDBTextEdit : public QPlainTextEdit {
  Q_OBJECT

public:
  explicit TrvDBTextEdit(QWidget* parent = nullptr);

  void SetDataSource(TMemData* table) { FLink.SetDataSource(table); }
  TMemData* DataSource() const { return FLink.DataSource(); }
  void SetDataField(const QString& fieldName) { FLink.SetDataField(fieldName); }
  QString DataField() const { return FLink.DataField(); }
  void SetScrollBars(Qt::ScrollBarPolicy horizontal, Qt::ScrollBarPolicy vertical) {
    setHorizontalScrollBarPolicy(horizontal);
    setVerticalScrollBarPolicy(vertical);
  }

  std::function<void()> OnChange;  // the user starts to change the text

private:
  TFieldLink FLink;
  bool FChanging = false;
};
