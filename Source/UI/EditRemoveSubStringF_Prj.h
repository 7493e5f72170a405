#pragma once
// TEditRemoveSubStringForm: the choices of a sub-string replacement, one row of ParamsMemData
// edited through data-aware controls: the text to find, its replacement (with "Clear" and "Copy
// from above" beside it), the position rules, and under "Scope" whether to start at the current
// row. The row is posted whenever the dialog closes.

#include "Library/Widgets/quenbyEditPopup.h"
#include "Source/Utils/TextStyle_Prj.h"

#include <QDialog>
#include <QList>
#include <memory>

class QPushButton;
class TMemData;
class TqbFlexGroupBox;
class TrvDBCheckBox;
class TrvDBEdit;

class TEditRemoveSubStringForm : public TqbEditPopup {
  Q_OBJECT

public:
  explicit TEditRemoveSubStringForm(const QString& title, QWidget* parent = nullptr);
  ~TEditRemoveSubStringForm() override;

  // Shows the dialog modally: true and the choices on OK.
  static bool Execute(const QString& title, TReplaceSubStringParams& params, QWidget* parent);

  TMemData& Params() const { return *FParams; }
  TReplaceSubStringParams Choices() const;

  TrvDBEdit* SubStringEdit() const { return FSubStringEdit; }
  TrvDBEdit* ReplaceWithEdit() const { return FReplaceWithEdit; }
  QPushButton* ClearButton() const { return FClearButton; }
  QPushButton* CopyFromAboveButton() const { return FCopyButton; }
  TrvDBCheckBox* CheckBox(const QString& fieldName) const;
  TqbFlexGroupBox* ScopeGroupBox() const { return FScope; }

  void done(int result) override;

private:
  TrvDBCheckBox* AddCheckBox(QWidget* parent, const QString& caption, const QString& fieldName);
  void SetReplaceWith(const QString& text);

  std::unique_ptr<TMemData> FParams;
  TrvDBEdit* FSubStringEdit = nullptr;
  TrvDBEdit* FReplaceWithEdit = nullptr;
  QPushButton* FClearButton = nullptr;
  QPushButton* FCopyButton = nullptr;
  QList<TrvDBCheckBox*> FCheckBoxes;
  TqbFlexGroupBox* FScope = nullptr;
};
