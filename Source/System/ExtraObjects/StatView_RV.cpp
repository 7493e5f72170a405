/*
 * Turns the five comparison counts into label texts and passes them to the main view when one is
 * attached. The texts are kept in FTexts either way, so Texts() reports them even without a view.
 * SetView alone does not resend them.
 */
#include "Source/System/ExtraObjects/StatView_RV.h"

#include "Source/System/ExtraObjects/MainView_RV.h"

QStringList TStatView::CountTexts(int inserts, int updates, int deletes, int differences, int localRows) {
  // A positive count gives the numbered text; zero or a negative count gives the fixed text. For
  // example, 3 deletes gives "Deletes: 3" and 0 gives "No deletes".
  auto text = [](int count, const char* some, const char* none) {
    return count > 0 ? QString::fromLatin1(some).arg(count) : QString::fromLatin1(none);
  };
  return {text(inserts, "Inserts: %1", "No inserts"), text(updates, "Updates: %1", "No updates"),
          text(deletes, "Deletes: %1", "No deletes"),
          text(differences, "Records with differences: %1", "No dual records different"),
          text(localRows, "Local records: %1", "No records unique to target")};
}

void TStatView::ShowCounts(int inserts, int updates, int deletes, int differences, int localRows) {
  FTexts = CountTexts(inserts, updates, deletes, differences, localRows);
  if (FView) FView->SetStatLabels(FTexts);
}

void TStatView::ClearCounts() {
  FTexts = QStringList{QString(), QString(), QString(), QString(), QString()};
  if (FView) FView->SetStatLabels(FTexts);
}
