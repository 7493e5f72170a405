// The Qt dialog seam, driven offscreen: a timer finds the open dialog and answers it.
#include "Common/TestEnvironment.h"
#include "Library/Widgets/quenbyQtDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QtTest>
#include <functional>

namespace {

// Calls act with the first modal dialog of type D once it is shown (looking for up to 10 s).
template <class D>
void WhenShown(std::function<void(D*)> act, int triesLeft = 1000) {
  // The timer polls every 10 ms and each miss reschedules with one try fewer, so the default 1000
  // tries give roughly 10 s before giving up.
  QTimer::singleShot(10, qApp, [act, triesLeft] {
    // A modal widget of another class, or one not yet visible, counts as a miss, since
    // qobject_cast yields null for any other type.
    if (auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget()); dialog && dialog->isVisible()) {
      act(dialog);
      return;
    }
    // Once the tries run out, whatever modal dialog is open is closed so that the blocking call in
    // the test returns instead of hanging.
    if (triesLeft > 0) {
      WhenShown<D>(act, triesLeft - 1);
    } else if (QWidget* other = QApplication::activeModalWidget()) {
      qWarning("an unexpected dialog is open: %s", other->metaObject()->className());
      other->close();
    }
  });
}

}  // namespace

class TestQtDialogs : public QObject {
  Q_OBJECT

  TqbQtDialogs FDialogs;

private Q_SLOTS:
  // The request's CRLF line breaks must arrive as plain LF in the box text, and its first line
  // must become the window title.
  void MessageBoxWithDontShowBox() {
    QString seenText, seenTitle, seenCaption;
    int seenTop = -1, expectedTop = -2;
    QMessageBox::StandardButtons seenButtons;
    WhenShown<QMessageBox>([&](QMessageBox* box) {
      seenText = box->text();
      seenTitle = box->windowTitle();
      seenButtons = box->standardButtons();
      // The "don't show" checkbox is looked up by its object name, so renaming it on the dialog
      // side breaks this lookup.
      auto* check = box->findChild<QCheckBox*>(QStringLiteral("__DSA_CheckBox"));
      if (check) {
        seenCaption = check->text();
        check->setChecked(true);
      }
      // The box must be centred vertically on its screen: with a screen top of 0, a height of 1080
      // and a frame of 200, the expected top is 540 - 100 = 440, with 1 px allowed for rounding.
      const QRect screen = box->screen()->geometry();
      seenTop = box->y();
      expectedTop = screen.top() + screen.height() / 2 - box->frameGeometry().height() / 2;
      // Clicking No, not the default Yes, proves the answer comes from the clicked button.
      box->button(QMessageBox::No)->click();
    });
    TMessageRequest request;
    request.Text = QStringLiteral("Rowvane\r\n\r\nDelete 3 rows?");
    request.Type = mtConfirmation;
    request.Buttons = mbYesNo;
    request.DefaultResult = mrYes;
    request.ShowDontShowCheckBox = true;
    // ShowMessage blocks in the dialog's own event loop, where the timer scheduled above fires, so
    // WhenShown has to be called first.
    const TMessageAnswer answer = FDialogs.ShowMessage(request);
    QCOMPARE(answer.Result, mrNo);
    QVERIFY(answer.DontShowChecked);
    QCOMPARE(seenText, QStringLiteral("Rowvane\n\nDelete 3 rows?"));
    QCOMPARE(seenTitle, QStringLiteral("Rowvane"));
    QCOMPARE(seenCaption, QStringLiteral("&Don't show this message again"));
    QCOMPARE(seenButtons, QMessageBox::Yes | QMessageBox::No);
    QVERIFY(qAbs(seenTop - expectedTop) <= 1);
  }

  // Each row gives the button set, the Qt buttons it must show and the default result to request;
  // for example, Yes/No with mrNo must make No the default.
  void ButtonSets_data() {
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("defaultResult");
    QTest::newRow("OK") << int(mbOK) << int(QMessageBox::Ok) << int(mrOk);
    QTest::newRow("Yes/No") << int(mbYesNo) << int(QMessageBox::Yes | QMessageBox::No) << int(mrNo);
    QTest::newRow("Yes/No/Cancel") << int(mbYesNoCancel) << int(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)
                                   << int(mrCancel);
    QTest::newRow("OK/Cancel") << int(mbOKCancel) << int(QMessageBox::Ok | QMessageBox::Cancel) << int(mrCancel);
  }
  void ButtonSets() {
    QFETCH(int, buttons);
    QFETCH(int, defaultResult);
    int seen = 0;
    bool hasCheckBox = true;
    // The default button answers Enter.
    WhenShown<QMessageBox>([&](QMessageBox* box) {
      seen = int(box->standardButtons());
      hasCheckBox = box->checkBox() != nullptr;
      // Clicking the default button and then comparing answer.Result with defaultResult shows that
      // the requested default became the Qt default button.
      box->defaultButton()->click();
    });
    TMessageRequest request;
    request.Text = QStringLiteral("Go on?");
    request.Buttons = TMsgDlgButtons(buttons);
    request.DefaultResult = TModalResult(defaultResult);
    const TMessageAnswer answer = FDialogs.ShowMessage(request);
    QTEST(seen, "expected");
    QCOMPARE(int(answer.Result), defaultResult);
    // ShowDontShowCheckBox is left unset here, so no checkbox may appear and none can be reported
    // as checked.
    QVERIFY(!hasCheckBox);
    QVERIFY(!answer.DontShowChecked);
  }

  void InputQuery() {
    WhenShown<QInputDialog>([](QInputDialog* dialog) {
      dialog->setTextValue(QStringLiteral("Customers"));
      dialog->accept();
    });
    QString value;
    QVERIFY(FDialogs.InputQuery({QStringLiteral("Rename"), QStringLiteral("Name:"), QStringLiteral("Old")}, value));
    QCOMPARE(value, QStringLiteral("Customers"));
    // A rejected prompt must return false and leave the value from the accepted prompt untouched.
    WhenShown<QInputDialog>([](QInputDialog* dialog) { dialog->reject(); });
    QVERIFY(!FDialogs.InputQuery({QStringLiteral("Rename"), QStringLiteral("Name:"), QStringLiteral("Old")}, value));
    QCOMPARE(value, QStringLiteral("Customers"));
  }

  void SaveFileGetsTheDefaultExtension() {
    const QString folder = TestHome();
    QString filters;
    WhenShown<QFileDialog>([&](QFileDialog* dialog) {
      filters = dialog->nameFilters().join(QStringLiteral(";;"));
      // Typed into the name box: selectFile is lost while the dialog still reads its folder.
      if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) name->setText(QStringLiteral("merge"));
      QMetaObject::invokeMethod(dialog, "accept");
    });
    TFileRequest request;
    request.Title = QStringLiteral("Save Project");
    request.Filter = QStringLiteral("Rowvane Project (RVP)|*.RVP");
    request.DefaultExt = QStringLiteral("RVP");
    request.InitialDir = folder;
    QString fileName;
    QVERIFY(FDialogs.PromptSaveFile(request, fileName));
    // Only the name "merge" was typed, so the folder comes from InitialDir and ".RVP" from
    // DefaultExt.
    QCOMPARE(fileName, folder + QStringLiteral("/merge.RVP"));
    QCOMPARE(filters, QStringLiteral("Rowvane Project (RVP) (*.RVP *.rvp)"));
  }

  // A classic filter is "description|patterns" pairs split on "|", with patterns split on ";";
  // each pattern gains the case variants not already present, so "*.Xml" becomes "*.Xml *.XML
  // *.xml" while "*.*" stays alone.
  void ClassicFilters_data() {
    QTest::addColumn<QString>("classic");
    QTest::addColumn<QString>("qt");
    QTest::newRow("one") << "Rowvane Project (RVP)|*.RVP"
                         << "Rowvane Project (RVP) (*.RVP *.rvp)";
    QTest::newRow("two with lists") << "SQL files|*.SQL;*.TXT|All files|*.*"
                                    << "SQL files (*.SQL *.sql *.TXT *.txt);;All files (*.*)";
    QTest::newRow("mixed case") << "XML|*.Xml"
                                << "XML (*.Xml *.XML *.xml)";
  }
  void ClassicFilters() {
    QFETCH(QString, classic);
    QTEST(TqbQtDialogs::QtFilter(classic), "qt");
  }

  // With no override cursor, CurrentCursor reports an arrow; setting the arrow removes the
  // override entirely instead of pushing one.
  void CursorIsTheOverrideCursor() {
    QCOMPARE(FDialogs.CurrentCursor(), Qt::ArrowCursor);
    FDialogs.SetCursor(Qt::WaitCursor);
    QVERIFY(QGuiApplication::overrideCursor());
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    FDialogs.SetCursor(Qt::IBeamCursor);
    QCOMPARE(FDialogs.CurrentCursor(), Qt::IBeamCursor);
    FDialogs.SetCursor(Qt::ArrowCursor);
    QVERIFY(!QGuiApplication::overrideCursor());
  }
};

// QTEST_MAIN creates the QApplication the widgets need, and the moc include is required because
// the Q_OBJECT class is defined in this file.
QTEST_MAIN(TestQtDialogs)
#include "tst_QtDialogs.moc"
