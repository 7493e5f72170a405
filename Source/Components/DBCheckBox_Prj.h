#pragma once
// TrvDBCheckBox: a check box bound to a Boolean field of an in-memory table (see TFieldLink in
// DBEdit_Prj.h). A ticked box stores "True", an unticked one "False"; a NULL field shows unticked
// until the user clicks.

#include "Source/Components/DBEdit_Prj.h"

#include <QCheckBox>

class TrvDBCheckBox : public QCheckBox {
  Q_OBJECT

public:
  explicit TrvDBCheckBox(const QString& caption, QWidget* parent = nullptr);

  void SetDataSource(TMemData* table) { FLink.SetDataSource(table); }
  TMemData* DataSource() const { return FLink.DataSource(); }
  void SetDataField(const QString& fieldName) { FLink.SetDataField(fieldName); }
  QString DataField() const { return FLink.DataField(); }

private:
  TFieldLink FLink;
};
