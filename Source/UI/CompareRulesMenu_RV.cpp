/*
 * Builds the compare rule context menus of grid column headers and opens the item's rule dialog.
 * Attach maps a header position to the dataset field behind it and has CreateMenu build a new menu
 * on each request; every entry edits a copy of the column's rule through Change, which stores it
 * with FEdit and then calls the changed callback. The work that can throw runs inside FRun, so a
 * refused rule or a bad tolerance comes back as an ERVNonFatalError raised inside run rather than
 * escaping the Qt slot.
 */
#include "Source/UI/CompareRulesMenu_RV.h"

#include "Library/quenbyDialogs.h"
#include "Source/Components/Grid_Prj.h"
#include "Source/Data/Errors_RV.h"
#include "Source/Data/MemData_RV.h"
#include "Source/Entities/MergeItemBase_RV.h"
#include "Source/System/ExtraObjects/DM_Prj.h"
#include "Source/UI/CompareRulesDlg_RV.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QTableView>
#include <cmath>

TCompareRulesMenu::TCompareRulesMenu(TDM& dm, std::function<void(const std::function<void()>&)> run,
                                     std::function<void()> changed, QObject* parent)
    : QObject(parent), FDM(dm), FEdit(dm), FRun(std::move(run)), FChanged(std::move(changed)) {}

void TCompareRulesMenu::Attach(TGridHandler& grid) {
  QHeaderView* header = grid.View()->horizontalHeader();
  header->setContextMenuPolicy(Qt::CustomContextMenu);
  TGridHandler* g = &grid;
  connect(header, &QWidget::customContextMenuRequested, this, [this, g, header](const QPoint& pos) {
    // logicalIndexAt gives -1 off any section; then, or with no dataset, field is -1 and
    // CreateMenu gets nullptr, which leaves every column entry disabled.
    const int column = header->logicalIndexAt(pos);
    const TMemData* table = g->GetDataSet();
    const int field = column >= 0 && table ? g->Model()->FieldOfColumn(column) : -1;
    // The menu is parented to the header and deletes itself on close, so menus made on each
    // request do not pile up.
    QMenu* menu = CreateMenu(field >= 0 ? &table->Fields(field) : nullptr, header);
    menu->popup(header->mapToGlobal(pos));
  });
}

QMenu* TCompareRulesMenu::CreateMenu(const TField* field, QWidget* parent) {
  auto* menu = new QMenu(parent);
  menu->setObjectName(QStringLiteral("CompareRulesMenu"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // Only compared columns take rules: not the status columns, RecId or lookup and calculated
  // columns.
  const bool usable = field && FEdit.Available() && field->FieldKind == fkData && field->Tag != TField::StatusTag &&
                      field->FieldName.compare(QLatin1String("RecId"), Qt::CaseInsensitive) != 0;
  const QString column = field ? field->FieldName : QString();
  // An unusable column shows a default rule, so none of its entries is checked.
  const TColumnRule rule = usable ? FEdit.ColumnRule(column) : TColumnRule();
  // Suggested items take no rules: the menu says so instead of only greying its entries.
  if (!FEdit.Available()) menu->addSection(QStringLiteral("Compare Rules (merge setup items only)"));
  else
    menu->addSection(field ? QStringLiteral("Compare Rules of %1").arg(field->DisplayName()) : QStringLiteral("Compare Rules"));

  // toggle captures menu, column and usable by reference and is used only while CreateMenu runs;
  // the slot copies column and flip so it still works after CreateMenu has returned.
  const auto toggle = [&](const char* name, const QString& caption, bool checked, void (*flip)(TColumnRule&)) {
    QAction* a = menu->addAction(caption);
    a->setObjectName(QLatin1String(name));
    a->setCheckable(true);
    a->setChecked(checked);
    a->setEnabled(usable);
    connect(a, &QAction::triggered, this, [this, column, flip] { Change(column, flip); });
  };
  toggle("RuleIgnoreAction", QStringLiteral("&Ignore This Column"), rule.Ignore, [](TColumnRule& r) { r.Ignore = !r.Ignore; });
  toggle("RuleNoCaseAction", QStringLiteral("Compare Without &Case"), rule.NoCase, [](TColumnRule& r) { r.NoCase = !r.NoCase; });
  toggle("RuleTrimAction", QStringLiteral("Ignore Leading and Trailing &Blanks"), rule.Trim,
         [](TColumnRule& r) { r.Trim = !r.Trim; });
  toggle("RuleNullEmptyAction", QStringLiteral("&NULL Equals Empty Text"), rule.NullIsEmpty,
         [](TColumnRule& r) { r.NullIsEmpty = !r.NullIsEmpty; });
  menu->addSeparator();
  for (const bool relative : {false, true}) {
    const double value = relative ? rule.Relative : rule.Absolute;
    QString caption = relative ? QStringLiteral("&Relative Tolerance") : QStringLiteral("&Absolute Tolerance");
    // The caption shows the stored tolerance with 17 significant digits, e.g. "Absolute Tolerance
    // (0.5)..."; an entry is checked only while its value is above 0.
    if (value > 0) caption += QStringLiteral(" (%1)").arg(QString::number(value, 'g', 17));
    QAction* a = menu->addAction(caption + QStringLiteral("..."));
    a->setObjectName(relative ? QStringLiteral("RuleRelativeAction") : QStringLiteral("RuleAbsoluteAction"));
    a->setCheckable(true);
    a->setChecked(value > 0);
    a->setEnabled(usable);
    connect(a, &QAction::triggered, this, [this, column, relative] {
      // The question and the change both run inside FRun, so a tolerance AskTolerance refuses is
      // reported and the rule stays as it was; a cancelled question returns before Change.
      FRun([&] {
        double tolerance = 0;
        if (!AskTolerance(column, relative, tolerance)) return;
        Change(column, [relative, tolerance](TColumnRule& r) { (relative ? r.Relative : r.Absolute) = tolerance; });
      });
    });
  }
  // TimeDigits 0 means seconds, 3 milliseconds and -1 neither: choosing the checked entry sets -1,
  // choosing the other one switches to its value, so at most one of the two is checked.
  toggle("RuleSecondsAction", QStringLiteral("Date-Times to the &Second"), rule.TimeDigits == 0,
         [](TColumnRule& r) { r.TimeDigits = r.TimeDigits == 0 ? -1 : 0; });
  toggle("RuleMillisecondsAction", QStringLiteral("Date-Times to the &Millisecond"), rule.TimeDigits == 3,
         [](TColumnRule& r) { r.TimeDigits = r.TimeDigits == 3 ? -1 : 3; });
  menu->addSeparator();
  QAction* clear = menu->addAction(QStringLiteral("C&lear the Rules of This Column"));
  clear->setObjectName(QStringLiteral("RuleClearAction"));
  // Clear is enabled only when the column's rule has something set.
  clear->setEnabled(usable && rule.Any());
  connect(clear, &QAction::triggered, this, [this, column] { Change(column, [](TColumnRule& r) { r = TColumnRule(); }); });
  QAction* item = menu->addAction(QStringLiteral("Compare Rules of the &Item..."));
  item->setObjectName(QStringLiteral("RuleEditItemAction"));
  item->setEnabled(FEdit.Available());
  // The dialog's parent is the window holding the header, so window modality blocks that window.
  connect(item, &QAction::triggered, this, [this, parent] { EditItemRules(parent ? parent->window() : nullptr); });
  return menu;
}

void TCompareRulesMenu::Change(const QString& column, const std::function<void(TColumnRule&)>& change) {
  // The rule is read again from FEdit rather than taken from when the menu was built; a reason
  // from SetColumnRule becomes an ERVNonFatalError and FChanged then does not run.
  FRun([&] {
    TColumnRule rule = FEdit.ColumnRule(column);
    change(rule);
    const QString problem = FEdit.SetColumnRule(column, rule);
    if (!problem.isEmpty()) throw ERVNonFatalError(problem);
    if (FChanged) FChanged();
  });
}

bool TCompareRulesMenu::AskTolerance(const QString& column, bool relative, double& value) {
  const TColumnRule rule = FEdit.ColumnRule(column);
  const double current = relative ? rule.Relative : rule.Absolute;
  TInputRequest request;
  request.Caption = relative ? QStringLiteral("Relative Tolerance") : QStringLiteral("Absolute Tolerance");
  request.Prompt = relative ? QStringLiteral(
                                  "Numbers of %1 that differ by at most this share of the larger count as equal "
                                  "(0.001 is a thousandth; 0 compares exactly):")
                                  .arg(column)
                            : QStringLiteral(
                                  "Numbers of %1 that differ by at most this much count as equal (0 compares "
                                  "exactly):")
                                  .arg(column);
  // The question starts with the current tolerance, or empty when it is 0.
  request.Value = current > 0 ? QString::number(current, 'g', 17) : QString();
  QString text = request.Value;
  if (!Dialogs().InputQuery(request, text)) return false;
  bool ok = false;
  const QString trimmed = text.trimmed();
  // Empty input means 0 and turns the tolerance off; " 0.01 " gives 0.01 after trimming, while
  // "abc", "-1", inf or NaN throw.
  value = trimmed.isEmpty() ? 0 : trimmed.toDouble(&ok);
  if (!trimmed.isEmpty() && (!ok || !std::isfinite(value) || value < 0))
    throw ERVNonFatalError(QStringLiteral("\"%1\" is no tolerance: give a number of 0 or more.").arg(trimmed));
  return true;
}

void TCompareRulesMenu::EditItemRules(QWidget* parent) {
  FRun([&] {
    TMergeItemBase* item = FDM.CurrentMergeItem();
    // Both the edit and a current merge item are needed; otherwise the error is raised inside
    // FRun.
    if (!FEdit.Available() || !item)
      throw ERVNonFatalError(QStringLiteral("There is no merge setup item whose compare rules could be changed."));
    // The text is taken only when it reads as rules; what the comparison after it raises is
    // shown by run.
    auto* dialog = new TCompareRulesDlg(
        item->Name(), FEdit.Text(),
        [this](const QString& text) {
          // problem is set only when SetText returns, and FChanged runs only for a text that was
          // taken.
          QString problem;
          FRun([&] {
            problem = FEdit.SetText(text);
            if (problem.isEmpty() && FChanged) FChanged();
          });
          return problem;
        },
        parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    // open() returns at once, so EditItemRules ends while the dialog is still shown; the dialog
    // deletes itself when closed.
    dialog->open();
  });
}
