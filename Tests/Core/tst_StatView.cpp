// The texts of the statistics strip under the grids.
#include "Source/System/ExtraObjects/MainView_RV.h"
#include "Source/System/ExtraObjects/StatView_RV.h"

#include <QtTest>

class TestStatView : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void emptyAtStart();
  void texts_data();
  void texts();
};

// A fresh strip has five empty texts, and ClearCounts after a nonzero count sends five empty
// labels to the view, so nothing of the earlier counts stays on it.
void TestStatView::emptyAtStart() {
  THeadlessMainView view;
  TStatView stat(&view);
  QCOMPARE(stat.Texts(), (QStringList{"", "", "", "", ""}));
  stat.ShowCounts(1, 0, 0, 0, 0);
  stat.ClearCounts();
  QCOMPARE(view.StatLabels, (QStringList{"", "", "", "", ""}));
}

void TestStatView::texts_data() {
  QTest::addColumn<QList<int>>("counts");
  QTest::addColumn<QStringList>("texts");
  // With all five counts at zero, the strip shows the five "No ..." texts; nonzero counts give a
  // label with the number, in the order ShowCounts takes them.
  QTest::newRow("nothing") << QList<int>{0, 0, 0, 0, 0}
                           << QStringList{"No inserts", "No updates", "No deletes", "No dual records different",
                                          "No records unique to target"};
  QTest::newRow("all") << QList<int>{2, 1, 1, 12, 3}
                       << QStringList{"Inserts: 2", "Updates: 1", "Deletes: 1", "Records with differences: 12",
                                      "Local records: 3"};
}

void TestStatView::texts() {
  QFETCH(QList<int>, counts);
  QFETCH(QStringList, texts);
  THeadlessMainView view;
  TStatView stat(&view);
  stat.ShowCounts(counts[0], counts[1], counts[2], counts[3], counts[4]);
  // Both what the view was given and what the strip reports must match the expected texts.
  QCOMPARE(view.StatLabels, texts);
  QCOMPARE(stat.Texts(), texts);
}

QTEST_GUILESS_MAIN(TestStatView)
#include "tst_StatView.moc"
