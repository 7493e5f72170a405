#pragma once
// The window's edits bound to fields of a table's current row (the merge setup item table, the
// connection settings row): each shows its field's value whenever the row or the cursor changes,
// and hands the user's changes to the owner, which stores them. Programmatic refreshes never
// come back as edits.

#include "Source/Data/MemData_RV.h"

#include <QObject>
#include <QString>
#include <functional>
#include <vector>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

class TItemEditors : public QObject, public TMemDataObserver {
  Q_OBJECT

public:
  // edited(table, field name, new text) stores a user's change and must not throw.
  explicit TItemEditors(std::function<void(TMemData&, const QString&, const QString&)> edited, QObject* parent = nullptr);
  ~TItemEditors() override;

  void Bind(TMemData& table, const QString& fieldName, QLineEdit* edit);
  void Bind(TMemData& table, const QString& fieldName, QPlainTextEdit* edit);
  void Bind(TMemData& table, const QString& fieldName, QComboBox* edit);
  // Shows every bound field's current value.
  void Refresh();

  // TMemDataObserver
  void DataSetChanged() override { Refresh(); }
  void RowsInserted(int, int) override { Refresh(); }
  void RowsRemoved(int, int) override { Refresh(); }
  void RowChanged(int) override { Refresh(); }
  void CursorMoved(int) override { Refresh(); }

private:
  struct TBinding {
    TMemData* Table;
    QString Field;
    QWidget* Widget;
  };
  void Observe(TMemData& table);
  void Edited(const TBinding& binding, const QString& text);
  static QString ValueOf(const TBinding& binding);

  std::function<void(TMemData&, const QString&, const QString&)> FEdited;
  std::vector<TBinding> FBindings;
  std::vector<TMemData*> FObserved;
  bool FRefreshing = false;
  bool FStoring = false;
};
