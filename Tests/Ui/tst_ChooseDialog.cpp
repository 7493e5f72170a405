// The list-choice dialog of the Qt dialog seam: rows with check boxes in their initial state,
// the extra check box, the rows checked on OK in list order, and Cancel.
#include "Library/Widgets/quenbyQtDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>
#include <functional>

namespace {

// Same polling as in the authoring dialog tests, but with no close-after guard: act must close the
// dialog itself, or ChooseItems keeps waiting.
void WhenShown(std::function<void(QDialog*)> act, int triesLeft = 1000) {
  QTimer::singleShot(10, qApp, [act, triesLeft] {
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()); dialog && dialog->isVisible()) {
      act(dialog);
      return;
    }
    if (triesLeft > 0) WhenShown(act, triesLeft - 1);
  });
}

// Three rows whose first cell is left empty for the check box; Checked gives their starting ticks,
// with A and C on.
TChooseRequest Request() {
  TChooseRequest r;
  r.Title = QStringLiteral("Create Script Automatically");
  r.Text = QStringLiteral("Select the merge setup items (target tables), you want to update (script).");
  r.GroupTitle = QStringLiteral("Merge Setup Items");
  r.Columns = QStringList{QStringLiteral("Selected"), QStringLiteral("Setup Name"), QStringLiteral("Dest. Table")};
  r.Rows = {QStringList{QString(), QStringLiteral("A"), QStringLiteral("ta")},
            QStringList{QString(), QStringLiteral("B"), QStringLiteral("tb")},
            QStringList{QString(), QStringLiteral("C"), QStringLiteral("tc")}};
  r.Checked = {true, false, true};
  r.OptionCaption = QStringLiteral("Visualize on screen while making script");
  return r;
}

}  // namespace

class TestChooseDialog : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void checkedRowsOnOk() {
    TqbQtDialogs dialogs;
    QStringList seen;
    WhenShown([&seen](QDialog* d) {
      seen << d->windowTitle() << d->findChild<QGroupBox*>()->title();
      auto* list = d->findChild<QTreeWidget*>();
      for (int i = 0; i < list->topLevelItemCount(); ++i)
        seen << QString::number(list->topLevelItem(i)->checkState(0) == Qt::Checked);
      // Turns A off and B on, so the rows chosen on OK become B and C.
      list->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
      list->topLevelItem(1)->setCheckState(0, Qt::Checked);
      d->findChild<QCheckBox*>()->setChecked(true);
      d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    TChooseAnswer answer;
    QVERIFY(dialogs.ChooseItems(Request(), answer));
    QCOMPARE(seen, QStringList({QStringLiteral("Create Script Automatically"), QStringLiteral("Merge Setup Items"),
                                QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("1")}));
    // Chosen holds the indexes of the ticked rows in list order: 1 for B, 2 for C.
    QCOMPARE(answer.Chosen, QList<int>({1, 2}));
    QVERIFY(answer.OptionChecked);
  }

  void cancel() {
    TqbQtDialogs dialogs;
    // Cancel makes ChooseItems return false.
    WhenShown([](QDialog* d) { d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click(); });
    TChooseAnswer answer;
    QVERIFY(!dialogs.ChooseItems(Request(), answer));
  }
};

QTEST_MAIN(TestChooseDialog)
#include "tst_ChooseDialog.moc"
