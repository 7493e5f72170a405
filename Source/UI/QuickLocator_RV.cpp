/*
 * Fills the combo box with the current project's item names whenever it gains focus, sorted for
 * display. Each entry stores its project index plus one as item data. Choosing an entry runs,
 * through the supplied runner, a pending-edit commit and then moves the project controller to that
 * index. FBusy blocks activations that arrive while the list is being rebuilt or the item is being
 * moved, and refresh runs only after the flag is cleared.
 */
#include "Source/UI/QuickLocator_RV.h"

#include "Source/Entities/MergeItemBase_RV.h"
#include "Source/Entities/PrjData_RV.h"
#include "Source/System/AppModules_RV.h"
#include "Source/System/ExtraObjects/DM_Prj.h"
#include "Source/System/MainDM_RV.h"
#include "Source/System/PrjViewController_RV.h"

#include <QComboBox>
#include <QEvent>
#include <algorithm>
#include <utility>
#include <vector>

TQuickLocator::TQuickLocator(QComboBox& list, TAppModules& modules, std::function<void(const std::function<void()>&)> run,
                             std::function<void()> refresh, QObject* parent)
    : QObject(parent), FList(list), FModules(modules), FRun(std::move(run)), FRefresh(std::move(refresh)) {
  FList.installEventFilter(this);
  connect(&FList, qOverload<int>(&QComboBox::activated), this, &TQuickLocator::Chosen);
}

bool TQuickLocator::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &FList && event->type() == QEvent::FocusIn) Focused();
  // The base filter returns false, so the focus event still reaches the combo box.
  return QObject::eventFilter(watched, event);
}

void TQuickLocator::Focused() {
  if (FBusy) return;
  FBusy = true;
  const QString previous = FList.currentText();
  FList.clear();
  if (TPrjData* project = FModules.MainDM().CurrentProject()) {
    std::vector<std::pair<QString, int>> entries;
    // The key is the index plus one, so an entry with missing data, which reads as 0, is rejected
    // in Chosen. For example, the third item gets key 3 and is later selected as index 2.
    for (int i = 0; i < project->Count(); ++i) entries.emplace_back(project->GetItem(i)->Name(), i + 1);
    // A stable sort keeps project order among equal names.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return QString::localeAwareCompare(a.first, b.first) < 0; });
    for (const auto& [name, key] : entries) FList.addItem(name, key);
  }
  // Finds an exact, case-sensitive match. On -1, the current index becomes -1 and the edit text is
  // blanked.
  const int keep = FList.findText(previous, Qt::MatchFixedString | Qt::MatchCaseSensitive);
  FList.setCurrentIndex(keep);
  if (keep < 0) FList.setEditText(QString());
  FBusy = false;
}

void TQuickLocator::Chosen(int index) {
  if (FBusy || index < 0 || FList.count() == 0) return;
  const int key = FList.itemData(index).toInt();
  if (key <= 0) return;
  FBusy = true;
  // The lambda captures by reference, so FRun must run it before returning.
  FRun([&] {
    if (TProjectViewController* controller = FModules.MainDM().Controller()) {
      FModules.DM().CommitPendingEdits(false);
      controller->SelectIndex(key - 1);
    }
  });
  // Cleared before refresh, so Busy() reads false while the window updates.
  FBusy = false;
  FRefresh();
}
