#pragma once
// TAddLookupForm: the hand-made lookup definition, one row of ParamsMemData edited through
// data-aware edits: the target field (from the columns of the target as loaded), the lookup
// reference (the name of another merge setup item, which suggests its target table), the lookup
// table, its key and display columns (read from the target when their lists open), an optional
// name and, behind "Advanced >>", a custom lookup query. OK refuses a required column left empty
// with the table's required-field message and stays open.

#include "Library/Widgets/quenbyEditPopup.h"
#include <QDialog>
#include <QString>
#include <memory>

class QLabel;
class QPushButton;
class QVBoxLayout;
class TDM;
class TMemData;
class TPrjData;
class TrvDBEdit;
class TrvDBLookupEdit;
class TrvDBTextEdit;

class TAddLookupForm : public TqbEditPopup {
  Q_OBJECT

public:
  // dm reads the lookup table's columns from its target connection (nullptr: those lists stay
  // empty); targetTable gives the target fields offered.
  TAddLookupForm(const QString& title, TMemData& params, const TPrjData& project, const TMemData& targetTable, TDM* dm,
                 QWidget* parent = nullptr);
  ~TAddLookupForm() override;

  // Shows the dialog modally; true on OK (the row posted).
  static bool Execute(const QString& title, TMemData& params, const TPrjData& project, const TMemData& targetTable, TDM* dm,
                      QWidget* parent);

  static QString NoSuggestion() { return QStringLiteral("-none-"); }

  TrvDBLookupEdit* FieldNameEdit() const { return FFieldNameEdit; }
  TrvDBLookupEdit* LookupNameEdit() const { return FLookupNameEdit; }
  TrvDBLookupEdit* LookupTableNameEdit() const { return FLookupTableNameEdit; }
  TrvDBLookupEdit* LookupKeyFieldNameEdit() const { return FLookupKeyFieldNameEdit; }
  TrvDBLookupEdit* LookupDisplayFieldNameEdit() const { return FLookupDisplayFieldNameEdit; }
  TrvDBEdit* NameEdit() const { return FNameEdit; }
  TrvDBTextEdit* CustomLookupSQLQueryMemo() const { return FCustomMemo; }
  QLabel* SuggestionLabel() const { return FSuggestion; }
  QPushButton* UseButton() const { return FUseButton; }
  QPushButton* AdvancedButton() const { return FAdvancedButton; }
  QWidget* AdvancedPanel() const { return FAdvancedPanel; }

  // OK: a required column left empty is named in a message and the dialog stays open.
  void accept() override;

private:
  TrvDBLookupEdit* AddLookupEdit(QVBoxLayout* layout, const QString& fieldName, TMemData* list, QWidget* beside = nullptr);
  void LookupReferenceChanged();
  void UseSuggestion();
  void ShowAdvanced();
  void FillColumnsOfLookupTable(TMemData& list);

  TMemData& FParams;
  const TPrjData& FProject;
  TDM* FDM;
  // The lists of the drop-down edits: one text column "Name" each.
  std::unique_ptr<TMemData> FFieldList, FItemList, FTableList, FKeyList, FDisplayList;
  TrvDBLookupEdit* FFieldNameEdit = nullptr;
  TrvDBLookupEdit* FLookupNameEdit = nullptr;
  TrvDBLookupEdit* FLookupTableNameEdit = nullptr;
  TrvDBLookupEdit* FLookupKeyFieldNameEdit = nullptr;
  TrvDBLookupEdit* FLookupDisplayFieldNameEdit = nullptr;
  TrvDBEdit* FNameEdit = nullptr;
  TrvDBTextEdit* FCustomMemo = nullptr;
  QLabel* FSuggestion = nullptr;
  QPushButton* FUseButton = nullptr;
  QPushButton* FAdvancedButton = nullptr;
  QWidget* FAdvancedPanel = nullptr;
};
