// The Help menu and the guide windows in the real window: the guide windows opened by their
// commands (their menu hidden, the logging guide's command invisible), each with its title and text,
// closed with OK or Cancel without touching the project; the About box with the version the build
// sets and the libraries' licences; the Help menu's commands in order.
#include "Common/MainWindowFixture.h"
#include "Common/TestEnvironment.h"
#include "Source/Data/LibraryVersions_RV.h"
#include "Source/System/ExtraObjects/FrameSeam_RV.h"
#include "Source/System/ExtraObjects/Preferences_RV.h"
#include "Source/UI/AboutF_RV.h"
#include "Source/UI/GuideForm_RV.h"
#include "Source/UI/StatusBar_Prj.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>
#include <QtTest>

namespace {

// An empty array means the file could not be opened or held nothing; the guide test relies on this
// to check that the save wrote something.
QByteArray ReadAll(const QString& fileName) {
  QFile f(fileName);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs inspect on the modal dialog of type T once it is up (looking for it for up to 5 s) while
// start opens it; inspect closes it. False when no such dialog came up.
template <typename T>
bool WithModal(const std::function<void()>& start, const std::function<void(T&)>& inspect) {
  // Set only once inspect has been handed the dialog, so it stays false when the 5 s search runs
  // out.
  bool seen = false;
  // The timer is started before start() is called because start() may block while the modal dialog
  // runs; the ticks are then serviced by the dialog's own event loop, which is how inspect reaches
  // it.
  QTimer poll;
  int tries = 0;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible()) {
      // The timer fires every 10 ms, so 500 empty ticks give about 5 s; the timer then stops and
      // the function returns false.
      if (++tries > 500) poll.stop();
      return;
    }
    // The timer is stopped before inspect so that inspect runs at most once, even if a later tick
    // would still find a dialog of type T.
    poll.stop();
    seen = true;
    inspect(*dialog);
  });
  // A 10 ms interval, counted by tries against the 500-tick limit.
  poll.start(10);
  start();
  poll.stop();
  return seen;
}

}  // namespace

class TestHelpAndGuides : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // Loading the last project at start-up is on, but the last project is empty and auto-creation is
  // off, so each fixture window starts with no project open.
  void initTestCase() {
    UseTestProgramFolder();
    TPreferences& p = TPreferences::Instance();
    p.SetLoadLastPrjAtStartup(true);
    p.SetAutoCreateEmptyPrjAtStartup(false);
    p.SetLastProject(QString());
    p.Snapshot();
  }

  void guideWindowsOnlyInform_data();
  void guideWindowsOnlyInform();
  void guideMenuStaysHidden();
  void aboutBoxShowsVersionAndLicences();
  void helpMenuInOrder();
};

// Each row gives the object name of the command, the expected window title, phrases that must
// appear in the guide's plain text, and whether OK (true) or Cancel (false) closes the window.
void TestHelpAndGuides::guideWindowsOnlyInform_data() {
  QTest::addColumn<QString>("action");
  QTest::addColumn<QString>("title");
  QTest::addColumn<QStringList>("phrases");
  QTest::addColumn<bool>("ok");
  QTest::newRow("system keys, OK") << "BestPSystemKeyAction"
                                   << "SystemKeyForm" << QStringList({"What:", "Why:", "How:", "identity columns"}) << true;
  QTest::newRow("logging table, Cancel") << "BestPLoggingAction"
                                         << "LoggingExecutedChangesForm"
                                         << QStringList({"TableName: DBChangeLog", "FailedErrorMessage", "GO"}) << false;
  // An empty phrase list means the guide must show no text at all.
  QTest::newRow("description tables, OK (no text)") << "BestPDescTablesAction"
                                                    << "DescriptionTablesForm" << QStringList() << true;
  QTest::newRow("database versioning, Cancel")
      << "BestPDBVersioningAction"
      << "DatabaseVersioningForm"
      << QStringList({"_Yes_ Add DataBase Version Table", "DataBaseVersionID", "VersionStartDate", "VersionEndDate", "DocID"})
      << false;
  QTest::newRow("layering, OK") << "BestPLayerAction"
                                << "LayeringForm"
                                << QStringList({"KernelHardCodedInExes", "LayerID", "Level (ID, DisplayText, IncludeInDDXML)",
                                                "Fundamental", "Example"})
                                << true;
  QTest::newRow("change tracking, Cancel") << "BestPChangeTrackingAction"
                                           << "ChangeTrackingForm" << QStringList({"trigger", "DataBaseVersionID", "ChangeID"})
                                           << false;
}

// For each row, a new project is saved to disk first, so the saved bytes and the Modified panel
// can show whether the guide touched anything.
void TestHelpAndGuides::guideWindowsOnlyInform() {
  QFETCH(QString, action);
  QFETCH(QString, title);
  QFETCH(QStringList, phrases);
  QFETCH(bool, ok);
  TMainWindowFixture w;
  // A saved project, so that any change would show.
  w.Action("PrjNewAction")->trigger();
  // The old file is removed so that the bytes read after the save come from this run; the file
  // name is queued as the answer to the save dialog.
  const QString file = TestHome() + QStringLiteral("/guides.RVP");
  QFile::remove(file);
  w.Dialogs.AnswerFile(file);
  w.Action("PrjSaveAction")->trigger();
  const QByteArray saved = ReadAll(file);
  QVERIFY(!saved.isEmpty());

  QString shownText;
  // The command is looked up on the form by name and triggered directly, so the logging guide
  // opens even though its command is invisible.
  const bool seen = WithModal<TGuideForm>([&] { w.Form->ActionNamed(action)->trigger(); },
                                          [&](TGuideForm& form) {
                                            QCOMPARE(form.windowTitle(), title);
                                            // The text is read before the click, because the click
                                            // closes the form.
                                            shownText = form.TextView()->toPlainText();
                                            QTest::mouseClick(ok ? form.OkButton() : form.CancelButton(), Qt::LeftButton);
                                          });
  QVERIFY(seen);
  // With no modal widget left, the OK or Cancel click closed the guide.
  QVERIFY(!QApplication::activeModalWidget());
  if (phrases.isEmpty()) QCOMPARE(shownText, QString());
  for (const QString& phrase : phrases) QVERIFY2(shownText.contains(phrase), qPrintable(phrase));
  // An empty Modified panel and unchanged file bytes together show that the guide left both the
  // project in memory and the file as they were.
  QCOMPARE(w.Form->RVStatusBar()->PanelText(TFrameSeam::spModified), QString());
  QCOMPARE(ReadAll(file), saved);
  QCOMPARE(w.Dialogs.Failures(), QStringList());
}

// The menu is found by its caption as written, "Best Pratices".
void TestHelpAndGuides::guideMenuStaysHidden() {
  TMainWindowFixture w;
  QMenu* guides = nullptr;
  // If several top-level entries carried this caption, the last one would win; if none does,
  // guides stays null and the check below fails.
  for (QAction* menu : w.Form->menuBar()->actions())
    if (menu->text() == QLatin1String("Best Pratices")) guides = menu->menu();
  QVERIFY(guides);
  QStringList order;
  for (QAction* a : guides->actions()) order << a->text();
  QCOMPARE(order, QStringList({"System keys (auto generated ID's)..", "Table for logging database changes made via scripting...",
                               "Description Tables...", "Database Versioning...", "Add Configuration Data Layering...",
                               "Change Tracking..."}));
  // Shown by hand, the next refresh hides it again; the logging guide's command is invisible anyway.
  guides->menuAction()->setVisible(true);
  // UpdateUI recomputes visibility, so the hand-set true does not last.
  w.Form->UpdateUI();
  QVERIFY(!guides->menuAction()->isVisible());
  QVERIFY(!w.Action("BestPLoggingAction")->isVisible());
  // The menu stays hidden while the system key command inside it stays visible.
  QVERIFY(w.Action("BestPSystemKeyAction")->isVisible());
}

void TestHelpAndGuides::aboutBoxShowsVersionAndLicences() {
  TMainWindowFixture w;
  QString version, licences;
  const bool seen = WithModal<TAboutForm>([&] { w.Action("AboutAction")->trigger(); },
                                          [&](TAboutForm& form) {
                                            version = form.VersionLabel()->text();
                                            licences = form.LicenceView()->toPlainText();
                                            // The first button box under the form is taken, and
                                            // its Close button is clicked.
                                            form.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Close)->click();
                                          });
  QVERIFY(seen);
  QVERIFY(!QApplication::activeModalWidget());
  // ROWVANE_VERSION is pasted next to the literal "Version ", so the build must define it as a
  // string literal.
  QCOMPARE(version, QStringLiteral("Version " ROWVANE_VERSION));
  // This is checked first so that the phrase "unixODBC " below cannot pass on an empty version.
  QVERIFY(!TLibraryVersions::UnixOdbc().isEmpty());
  // Each library's name and version, and the licence phrase that goes with it, is looked for
  // anywhere in the text; the order in which they appear is not checked.
  for (const QString& phrase : {QStringLiteral("Qt ") + QString::fromLatin1(qVersion()), QStringLiteral("LGPL-3.0"),
                                QStringLiteral("SQLite ") + TLibraryVersions::Sqlite(), QStringLiteral("public domain"),
                                QStringLiteral("unixODBC ") + TLibraryVersions::UnixOdbc(), QStringLiteral("LGPL-2.1")})
    QVERIFY2(licences.contains(phrase), qPrintable(phrase));
}

void TestHelpAndGuides::helpMenuInOrder() {
  TMainWindowFixture w;
  QMenu* help = nullptr;
  for (QAction* menu : w.Form->menuBar()->actions())
    if (menu->text() == QLatin1String("&Help")) help = menu->menu();
  QVERIFY(help);
  QStringList items;
  // Separators are recorded as "-", so the expected list fixes where the separators sit as well as
  // the order of the commands.
  for (QAction* a : help->actions()) items << (a->isSeparator() ? QStringLiteral("-") : a->text());
  QCOMPARE(items, QStringList({"Contents", "-", "Rowvane Home Page", "Harnlow Home Page", "-", "About..."}));
  QCOMPARE(w.Action("HelpContentsAction")->shortcut(), QKeySequence(Qt::Key_F1));
  // Contents hands the manual beside the program to the desktop.
  w.Dialogs.AnswerUrl(true);
  w.Action("HelpContentsAction")->trigger();
  QCOMPARE(w.Dialogs.Failures(), QStringList());
  // Exactly one URL is opened: the help page as a local file in the program folder under the test
  // home.
  QCOMPARE(w.Dialogs.OpenedUrls().size(), 1);
  QCOMPARE(w.Dialogs.OpenedUrls().first(), QUrl::fromLocalFile(TestHome() + QStringLiteral("/program/Rowvane Help.html")));
}

QTEST_MAIN(TestHelpAndGuides)
#include "tst_HelpAndGuides.moc"
