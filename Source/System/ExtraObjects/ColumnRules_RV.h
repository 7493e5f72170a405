#pragma once
// The current merge setup item's compare rules as the desktop edits them: a column's own rule
// (from the grids' column menus) or the item's whole rule text (from the item's settings). A
// change is stored in the item (key "CompareRules", which marks the project modified) and the
// loaded sides are compared again at once, so that the statuses, the counts, the marking
// commands and the grid colours follow the new rules. Problems come back as text.

#include "Source/Engine/CompareRules_RV.h"

#include <QString>

class TDM;
class TMergeSetupItem;

class TColumnRulesEdit {
public:
  explicit TColumnRulesEdit(TDM& dm) : FDM(dm) {}

  // Whether the current item takes compare rules (a merge setup item, not a suggested one).
  bool Available() const { return Item() != nullptr; }
  // The item's rule text as stored (empty without an item).
  QString Text() const;
  // The column's own rule in the item's text; an unreadable text reads as no rule.
  TColumnRule ColumnRule(const QString& column) const;

  // Makes rule the column's own (a rule that rules nothing out clears the column). Empty when
  // done, else why nothing changed.
  QString SetColumnRule(const QString& column, const TColumnRule& rule);
  // Replaces the item's rules by those of text (stored in the rules' own form, one line per
  // column). Empty when done, else why nothing changed (an unreadable line is named).
  QString SetText(const QString& text);

private:
  TMergeSetupItem* Item() const;
  // Stores the rules when they differ from the item's, then compares the loaded sides again.
  QString Store(const TCompareRules& rules);

  TDM& FDM;
};
