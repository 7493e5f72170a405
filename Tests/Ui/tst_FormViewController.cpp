// The form view controller on real windows: bounds and window state kept and restored, the
// maximised form whose stored bounds stay untouched, stored bounds larger than or outside the
// screen, stored state values, full screen and back, full screen asked for before the form is
// shown, and the preconditions.

#include "Common/TestEnvironment.h"

#include "Library/Widgets/quenbyFormViewController.h"
#include "Library/quenbyExceptions.h"
#include "Library/quenbyScriptedDialogs.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QSettings>
#include <QtTest>
#include <memory>

namespace {

const QString Company = QStringLiteral("TestCompany");
const QString Product = QStringLiteral("TestProduct");
const QString Section = QStringLiteral("Form state for MainForm/");

QSettings Store() { return QSettings(Company, Product); }

// A main window "MainForm" with a menu bar and its controller.
struct TForm {
  std::unique_ptr<QMainWindow> Form = std::make_unique<QMainWindow>();
  TqbFormViewController* Controller = nullptr;
  TForm() {
    Form->setObjectName(QStringLiteral("MainForm"));
    Form->menuBar()->addMenu(QStringLiteral("&File"));
    Form->resize(320, 240);
    Controller = new TqbFormViewController(Form.get());
    Controller->SetCompanyName(Company);
    Controller->SetProductName(Product);
  }
  void Show() {
    Form->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form.get()));
  }
};

void StoreBounds(int left, int top, int width, int height, int state) {
  QSettings settings = Store();
  settings.setValue(Section + QStringLiteral("Left"), left);
  settings.setValue(Section + QStringLiteral("Top"), top);
  settings.setValue(Section + QStringLiteral("Width"), width);
  settings.setValue(Section + QStringLiteral("Height"), height);
  settings.setValue(Section + QStringLiteral("WindowState"), state);
}

QRect StoredBounds() {
  const QSettings settings = Store();
  return QRect(settings.value(Section + QStringLiteral("Left")).toInt(), settings.value(Section + QStringLiteral("Top")).toInt(),
               settings.value(Section + QStringLiteral("Width")).toInt(),
               settings.value(Section + QStringLiteral("Height")).toInt());
}

QRect Available() { return QGuiApplication::primaryScreen()->availableGeometry(); }

}  // namespace

class TestFormViewController : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void init() {
    QSettings settings = Store();
    settings.clear();
    settings.sync();
  }

  void boundsSurviveClosing() {
    const QRect bounds(40, 50, 400, 300);
    {
      TForm form;
      form.Show();
      form.Form->resize(bounds.size());
      form.Form->move(bounds.topLeft());
      form.Controller->Snapshot();
    }
    QCOMPARE(StoredBounds(), bounds);
    QCOMPARE(Store().value(Section + QStringLiteral("WindowState")).toInt(), 0);
    TForm next;
    next.Controller->Restore();
    next.Show();
    QCOMPARE(QRect(next.Form->pos(), next.Form->size()), bounds);
    QVERIFY(!next.Form->isMaximized());
  }

  // Closed maximised: the bounds stored before stay as they were and are not applied; the form
  // opens maximised.
  void maximisedFormOpensMaximised() {
    StoreBounds(40, 50, 400, 300, 0);
    {
      TForm form;
      form.Show();
      form.Form->showMaximized();
      QTRY_VERIFY(form.Form->isMaximized());
      form.Controller->Snapshot();
    }
    QCOMPARE(StoredBounds(), QRect(40, 50, 400, 300));
    QCOMPARE(Store().value(Section + QStringLiteral("WindowState")).toInt(), 2);
    TForm next;
    next.Controller->Restore();
    QVERIFY(next.Form->windowState() & Qt::WindowMaximized);
    QCOMPARE(next.Form->size(), QSize(320, 240));  // the stored size was not applied
    next.Show();
    QVERIFY(next.Form->isMaximized());
  }

  void storedStates_data() {
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("expected");  // Qt::WindowStates
    QTest::newRow("0 normal") << 0 << int(Qt::WindowNoState);
    QTest::newRow("1 minimised") << 1 << int(Qt::WindowMinimized);
    QTest::newRow("2 maximised") << 2 << int(Qt::WindowMaximized);
    QTest::newRow("not a state: the form keeps its own") << 7 << int(Qt::WindowNoState);
  }

  void storedStates() {
    QFETCH(int, stored);
    QFETCH(int, expected);
    StoreBounds(10, 20, 330, 250, stored);
    TForm form;
    form.Controller->Restore();
    QCOMPARE(int(form.Form->windowState()), expected);
    if (!(expected & Qt::WindowMaximized)) QCOMPARE(form.Form->size(), QSize(330, 250));
  }

  // Bounds kept on a bigger screen, or beyond this one, are made to fit the screen.
  void boundsFitTheScreen_data() {
    QTest::addColumn<QRect>("stored");
    const QRect area = Available();
    QTest::newRow("larger than the screen") << QRect(0, 0, area.width() * 2, area.height() * 2);
    QTest::newRow("beyond the right and bottom edges") << QRect(area.right() + 500, area.bottom() + 400, 300, 200);
    QTest::newRow("partly beyond the right edge") << QRect(area.right() - 100, 10, 300, 200);
    QTest::newRow("left of and above the screen") << QRect(area.left() - 2000, area.top() - 900, 300, 200);
    QTest::newRow("big and far away") << QRect(3000, 2500, 2000, 1500);
  }

  void boundsFitTheScreen() {
    QFETCH(QRect, stored);
    StoreBounds(stored.left(), stored.top(), stored.width(), stored.height(), 0);
    TForm form;
    form.Controller->Restore();
    form.Show();
    const QRect area = Available();
    QVERIFY2(area.contains(form.Form->frameGeometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                       .arg(form.Form->x())
                                                                       .arg(form.Form->y())
                                                                       .arg(form.Form->width())
                                                                       .arg(form.Form->height())));
    // What fits is kept: a size smaller than the screen is not changed.
    if (stored.width() <= area.width()) QCOMPARE(form.Form->width(), stored.width());
    if (stored.height() <= area.height()) QCOMPARE(form.Form->height(), stored.height());
    // The stored values themselves are left alone until the next snapshot.
    QCOMPARE(StoredBounds(), stored);
  }

  void fullScreenAndBack() {
    TForm form;
    form.Show();
    form.Form->move(30, 40);
    form.Form->resize(400, 300);
    const Qt::WindowFlags flags = form.Form->windowFlags();
    form.Controller->SetFullScreen(true);
    QVERIFY(form.Controller->FullScreen());
    QVERIFY(form.Form->isVisible());
    QVERIFY(form.Form->windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(form.Form->menuBar()->isHidden());
    QTRY_VERIFY(form.Form->isMaximized());
    // A snapshot in full screen keeps the bounds from before.
    form.Controller->Snapshot();
    QCOMPARE(Store().value(Section + QStringLiteral("WindowState")).toInt(), 2);
    QVERIFY(!Store().contains(Section + QStringLiteral("Width")));
    // Asking again changes nothing, also not the bounds to go back to.
    form.Controller->SetFullScreen(true);
    form.Controller->SetFullScreen(false);
    QVERIFY(!form.Controller->FullScreen());
    QVERIFY(form.Form->isVisible());
    QCOMPARE(form.Form->windowFlags(), flags);
    QVERIFY(!form.Form->menuBar()->isHidden());
    QTRY_VERIFY(!form.Form->isMaximized());
    QTRY_COMPARE(QRect(form.Form->pos(), form.Form->size()), QRect(30, 40, 400, 300));
    form.Controller->SetFullScreen(false);
    QCOMPARE(QRect(form.Form->pos(), form.Form->size()), QRect(30, 40, 400, 300));
  }

  void fullScreenFromMaximisedGoesBackMaximised() {
    TForm form;
    form.Show();
    form.Form->showMaximized();
    QTRY_VERIFY(form.Form->isMaximized());
    form.Controller->SetFullScreen(true);
    form.Controller->SetFullScreen(false);
    QVERIFY(form.Form->windowState() & Qt::WindowMaximized);
    QVERIFY(!(form.Form->windowFlags() & Qt::FramelessWindowHint));
  }

  // Full screen asked for before the form was ever shown takes effect when it is shown.
  void fullScreenBeforeShown() {
    TForm form;
    form.Controller->SetFullScreen(true);
    QVERIFY(form.Controller->FullScreen());
    QVERIFY(!(form.Form->windowFlags() & Qt::FramelessWindowHint));
    form.Form->move(25, 35);
    form.Show();
    QTRY_VERIFY(form.Form->windowFlags() & Qt::FramelessWindowHint);
    QTRY_VERIFY(form.Form->isMaximized());
    QVERIFY(form.Form->menuBar()->isHidden());
    form.Controller->SetFullScreen(false);
    QVERIFY(!(form.Form->windowFlags() & Qt::FramelessWindowHint));
    QVERIFY(!form.Form->menuBar()->isHidden());
    QTRY_COMPARE(form.Form->pos(), QPoint(25, 35));
  }

  void preconditions_data() {
    QTest::addColumn<bool>("onForm");
    QTest::addColumn<QString>("product");
    QTest::addColumn<bool>("snapshot");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("where");
    QTest::newRow("restore, owner no form") << false << Product << false << "owner is not a form"
                                            << "TqbFormViewController.Restore";
    QTest::newRow("snapshot, owner no form") << false << Product << true << "owner is not a form"
                                             << "TqbFormViewController.Snapshot";
    QTest::newRow("restore, no product name") << true << "" << false << "no productname"
                                              << "TqbFormViewController.GetIniLocation";
    QTest::newRow("snapshot, no product name") << true << "" << true << "no productname"
                                               << "TqbFormViewController.GetIniLocation";
  }

  // The report asks whether to go on: No ends the operation with an error, nothing is stored.
  void preconditions() {
    QFETCH(bool, onForm);
    QFETCH(QString, product);
    QFETCH(bool, snapshot);
    QFETCH(QString, message);
    QFETCH(QString, where);
    TqbScopedScriptedDialogs dialogs;
    dialogs.AnswerMessage(mrNo, false, QStringLiteral("Message: ") + message);
    QWidget form;
    form.setObjectName(QStringLiteral("MainForm"));
    QWidget* child = new QWidget(&form);  // a control, not a form
    TqbFormViewController controller(onForm ? &form : child);
    controller.SetCompanyName(Company);
    controller.SetProductName(product);
    if (snapshot) QVERIFY_THROWS_EXCEPTION(EProgError, controller.Snapshot());
    else QVERIFY_THROWS_EXCEPTION(EProgError, controller.Restore());
    QVERIFY(dialogs.AllAnswersUsed());
    QVERIFY(dialogs.Messages().first().Request.Text.contains(QStringLiteral("(It happened at ") + where + ")"));
    QVERIFY(Store().allKeys().isEmpty());
  }

  // Going on after the report: the form without a name in the company's own store.
  void goingOnWithoutProductName() {
    TqbScopedScriptedDialogs dialogs;
    dialogs.AnswerMessage(mrYes, false, QStringLiteral("no productname"));
    TForm form;
    form.Controller->SetProductName(QString());
    form.Controller->Snapshot();
    QVERIFY(dialogs.AllAnswersUsed());
    QSettings companyStore(Company, Company);
    QCOMPARE(companyStore.value(Section + QStringLiteral("Width")).toInt(), 320);
    companyStore.clear();
  }
};

QTEST_MAIN(TestFormViewController)
#include "tst_FormViewController.moc"
