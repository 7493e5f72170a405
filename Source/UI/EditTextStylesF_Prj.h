#pragma once
// TEditTextStylesForm: the choice of a text style. Its one edit, a drop-down list 500 pixels wide
// under the label "Style", lists what each style makes of a sample text and stores the chosen
// StyleID in the one-row table ParamsMemData; OK without a choice is refused with the table's
// required-field message and the dialog stays open.

#include "Library/Widgets/quenbyEditPopup.h"
#include <QDialog>
#include <memory>

class QLabel;
class QPushButton;
class TMemData;
class TrvDBLookupEdit;

class TEditTextStylesForm : public TqbEditPopup {
  Q_OBJECT

public:
  explicit TEditTextStylesForm(const QString& title, QWidget* parent = nullptr);
  ~TEditTextStylesForm() override;

  // Shows the dialog modally: true and the chosen style on OK.
  static bool Execute(const QString& title, int& styleId, QWidget* parent);

  static constexpr int StyleEditWidth = 500;

  TMemData& Params() const { return *FParams; }
  TMemData& Styles() const { return *FStyles; }
  TrvDBLookupEdit* StyleEdit() const { return FStyleEdit; }
  QLabel* StyleLabel() const { return FStyleLabel; }
  // The chosen StyleID; 0 when none is chosen.
  int StyleID() const;

  void accept() override;

private:
  std::unique_ptr<TMemData> FStyles;
  std::unique_ptr<TMemData> FParams;
  QLabel* FStyleLabel = nullptr;
  TrvDBLookupEdit* FStyleEdit = nullptr;
};
