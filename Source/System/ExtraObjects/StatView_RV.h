#pragma once
// TStatView: writes the five labels of the statistics strip under the grids (inserts, updates,
// deletes, differences, rows only in the target).

#include <QStringList>

class TMainViewSeam;

class TStatView {
public:
  explicit TStatView(TMainViewSeam* view = nullptr) : FView(view) {}
  void SetView(TMainViewSeam* view) { FView = view; }

  void ShowCounts(int inserts, int updates, int deletes, int differences, int localRows);
  void ClearCounts();
  // The texts last written, left to right; empty until the first ShowCounts.
  QStringList Texts() const { return FTexts; }
  static QStringList CountTexts(int inserts, int updates, int deletes, int differences, int localRows);

private:
  TMainViewSeam* FView;
  QStringList FTexts = QStringList{QString(), QString(), QString(), QString(), QString()};
};
