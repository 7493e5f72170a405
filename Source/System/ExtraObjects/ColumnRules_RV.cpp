/*
 * Edits the current merge setup item's compare rule text: it parses the stored or given text,
 * changes one column's rule or all of them, and hands the result to Store. Each setter returns
 * empty text on success, or else a message saying why nothing changed. Store skips text that is
 * already stored; otherwise it recompares both loaded sides and repaints.
 */
#include "Source/System/ExtraObjects/ColumnRules_RV.h"

#include "Source/Entities/MergeSetupItem_RV.h"
#include "Source/System/ExtraObjects/DM_Prj.h"
#include "Source/System/ExtraObjects/MainView_RV.h"

namespace {

const QString NoItem = QStringLiteral("There is no merge setup item whose compare rules could be changed.");

}  // namespace

// Null when there is no current item or it is not a merge setup item. The setters check this
// before calling Store, which relies on a non-null item.
TMergeSetupItem* TColumnRulesEdit::Item() const { return dynamic_cast<TMergeSetupItem*>(FDM.CurrentMergeItem()); }

QString TColumnRulesEdit::Text() const {
  const TMergeSetupItem* item = Item();
  return item ? item->CompareRules() : QString();
}

TColumnRule TColumnRulesEdit::ColumnRule(const QString& column) const {
  TCompareRules rules;
  QString error;
  // A stored text that cannot be read gives a default rule, not an error.
  if (!TCompareRules::Parse(Text(), rules, error)) return TColumnRule();
  return rules.Own(column);
}

QString TColumnRulesEdit::SetColumnRule(const QString& column, const TColumnRule& rule) {
  if (!Item()) return NoItem;
  TCompareRules rules;
  QString error;
  if (!TCompareRules::Parse(Text(), rules, error))
    return QStringLiteral("The compare rules of the item cannot be read (%1): correct them in the item's settings first.")
        .arg(error);
  if (!rules.Set(column, rule)) return QStringLiteral("The column \"%1\" cannot have compare rules.").arg(column);
  return Store(rules);
}

QString TColumnRulesEdit::SetText(const QString& text) {
  if (!Item()) return NoItem;
  TCompareRules rules;
  QString error;
  if (!TCompareRules::Parse(text, rules, error)) return QStringLiteral("The compare rules cannot be read: %1.").arg(error);
  return Store(rules);
}

QString TColumnRulesEdit::Store(const TCompareRules& rules) {
  TMergeSetupItem* item = Item();
  const QString text = rules.Text();
  // Comparing the rules' own form with the stored text skips both the store and the recompare when
  // nothing differs.
  if (text == item->CompareRules()) return QString();
  item->SetCompareRules(text);
  // The statuses of both sides as the new rules decide them; the marks the user set stay.
  if (FDM.SourceTable().Active() && FDM.TargetTable().Active()) {
    FDM.CompareSourceThenTargetInPlace();
    FDM.CountMarks();
  }
  FDM.View().Repaint();
  return QString();
}
