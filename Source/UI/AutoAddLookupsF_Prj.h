#pragma once
// TAutoAddLookupsForm: the review of the proposed lookup definitions. The proposal table
// (NewLookupsMemData) is shown in a grid with a "Create" check box per row, which the user may
// untick; the column "Add On Item" is left out when one item was analysed. OK is enabled only
// while the grid has rows.

#include "Library/Widgets/quenbyEditPopup.h"
#include <QDialog>

class QPushButton;
class TGridHandler;
class TMemData;

class TAutoAddLookupsForm : public TqbEditPopup {
  Q_OBJECT

public:
  TAutoAddLookupsForm(const QString& title, TMemData& proposals, bool singleItem, QWidget* parent = nullptr);
  ~TAutoAddLookupsForm() override;

  // Shows the review modally; true on OK (the ticks are in the table).
  static bool Execute(const QString& title, TMemData& proposals, bool singleItem, QWidget* parent);

  // The proposal columns the grid shows, in order.
  static QStringList GridColumns(bool singleItem);

  TGridHandler* Grid() const { return FGrid; }

  void accept() override;

private:
  void UpdateOkButton();

  TMemData& FProposals;
  TGridHandler* FGrid = nullptr;
};
