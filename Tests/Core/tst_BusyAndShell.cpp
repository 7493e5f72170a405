// The busy cursor stacks and the shell and text helpers.
#include "Common/TestEnvironment.h"
#include "Library/quenbyExceptions.h"
#include "Library/quenbyProgress.h"
#include "Library/quenbyScriptedDialogs.h"
#include "Library/quenbyUtils.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QtTest>

class TestBusyAndShell : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // Qt Test calls this after every test function, including a failed one, so busy levels left
  // pushed by a test that stopped early cannot carry over into the next test.
  void cleanup() {
    // Leave both stacks empty for the next test, whatever happened.
    TqbScopedScriptedDialogs dialogs;
    while (TqbUtils::BusyDepth() > 0) TqbUtils::MakeIdle();
    while (TqbProgress::BusyDepth() > 0) TqbProgress::MakeIdle();
  }

  // After two pushes, the first pop must still show the wait cursor, and only the second pop gives
  // back the IBeam cursor set before the command.
  void NestedBusyRestoresInReverseOrder() {
    TqbScopedScriptedDialogs dialogs;
    dialogs.SetCursor(Qt::IBeamCursor);  // the cursor before the command
    TqbUtils::MakeBusy();
    QCOMPARE(dialogs.CurrentCursor(), Qt::WaitCursor);
    TqbUtils::MakeBusy();
    TqbUtils::MakeIdle();
    QCOMPARE(dialogs.CurrentCursor(), Qt::WaitCursor);
    TqbUtils::MakeIdle();
    QCOMPARE(dialogs.CurrentCursor(), Qt::IBeamCursor);
    // Counting cursor changes shows that the unmatched pop had no effect at all, not only that it
    // ended on the same cursor.
    const qsizetype changes = dialogs.CursorChanges().size();
    TqbUtils::MakeIdle();  // without a matching MakeBusy: nothing
    QCOMPARE(dialogs.CursorChanges().size(), changes);
    QCOMPARE(dialogs.CurrentCursor(), Qt::IBeamCursor);
    QCOMPARE(TqbUtils::BusyDepth(), 0);
  }

  // Ten nested pushes are accepted without any message. The eleventh is reported through a
  // question, and the answer decides whether the command goes on or stops.
  void TenNestedBusySucceedTheEleventhReportsTheOverflow() {
    TqbScopedScriptedDialogs dialogs;
    for (int i = 0; i < 10; ++i) TqbUtils::MakeBusy();
    QVERIFY(dialogs.Messages().isEmpty());
    QCOMPARE(TqbUtils::BusyDepth(), 10);
    const qsizetype changes = dialogs.CursorChanges().size();

    // Going on refuses the push: the stack is unchanged.
    dialogs.AnswerMessage(mrYes, false, QStringLiteral("Precondition violated"));
    // Answered Yes, MakeBusy returns without pushing, so the depth and the count of cursor changes
    // stay as they were. The report names the operation where the problem occurred.
    TqbUtils::MakeBusy();
    QVERIFY(dialogs.Messages().first().Request.Text.contains(QStringLiteral("(It happened at MakeBusy)")));
    QCOMPARE(TqbUtils::BusyDepth(), 10);
    QCOMPARE(dialogs.CursorChanges().size(), changes);

    // Stopping ends the operation.
    dialogs.AnswerMessage(mrNo);
    // Answered No, the same overflow throws EProgError, and the depth still stays at 10.
    QVERIFY_THROWS_EXCEPTION(EProgError, TqbUtils::MakeBusy());
    QCOMPARE(TqbUtils::BusyDepth(), 10);

    // Ten pops match the ten successful pushes and end on the arrow cursor, because this test
    // never set a cursor of its own.
    for (int i = 0; i < 10; ++i) TqbUtils::MakeIdle();
    QCOMPARE(dialogs.CurrentCursor(), Qt::ArrowCursor);
  }

  // The progress stack differs from the TqbUtils one: its eleventh push raises ERuntimeError
  // directly, with no question shown, and it changes neither the depth nor the cursor.
  void ProgressStackOverflowRaises() {
    TqbScopedScriptedDialogs dialogs;
    for (int i = 0; i < 10; ++i) TqbProgress::MakeBusy();
    const qsizetype changes = dialogs.CursorChanges().size();
    try {
      TqbProgress::MakeBusy();
      QFAIL("no exception");
    } catch (const ERuntimeError& e) {
      QCOMPARE(e.Message(), QStringLiteral("Illegal state found in operation MakeBusy"));
    }
    QCOMPARE(TqbProgress::BusyDepth(), 10);
    QCOMPARE(dialogs.CursorChanges().size(), changes);
    QVERIFY(dialogs.Messages().isEmpty());
    QCOMPARE(TqbUtils::BusyDepth(), 0);  // the two stacks are separate
    for (int i = 0; i < 10; ++i) TqbProgress::MakeIdle();
    QCOMPARE(dialogs.CurrentCursor(), Qt::ArrowCursor);
  }

  // A trailing ellipsis is dropped. A single ampersand marks an accelerator and is removed, even
  // inside a word or at the end. A double ampersand stands for one literal ampersand.
  void StripAccelerators_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("stripped");
    QTest::newRow("ellipsis") << "Add Lookup..."
                              << "Add Lookup";
    QTest::newRow("accelerator and double ampersand") << "&Save && Close"
                                                      << "Save & Close";
    QTest::newRow("accelerator inside a word") << "E&xecute Script"
                                               << "Execute Script";
    QTest::newRow("trailing ampersand") << "Copy&"
                                        << "Copy";
    QTest::newRow("no accelerator") << "Query"
                                    << "Query";
  }
  void StripAccelerators() {
    QFETCH(QString, caption);
    QTEST(TqbUtils::StripAccelerators(caption), "stripped");
  }

  // Text ending in '!', '?', '.' or ')' is left as it is. A colon does not count as an end mark,
  // so "Rows:" becomes "Rows:.".
  void EnsureFullStop_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("finished");
    QTest::newRow("exclamation mark unchanged") << "Done!"
                                                << "Done!";
    QTest::newRow("letter") << "Done"
                            << "Done.";
    QTest::newRow("parenthesis") << "(none)"
                                 << "(none)";
    QTest::newRow("question") << "Why?"
                              << "Why?";
    QTest::newRow("full stop") << "End."
                               << "End.";
    QTest::newRow("colon") << "Rows:"
                           << "Rows:.";
  }
  void EnsureFullStop() {
    QFETCH(QString, text);
    QTEST(TqbUtils::EnsureFullStop(text), "finished");
  }

  // An address without a scheme is opened as http. If opening fails, an information message quotes
  // the address exactly as given, with no scheme added.
  void OpenWebPage() {
    TqbScopedScriptedDialogs dialogs;
    dialogs.AnswerUrl(true);
    TqbUtils::OpenWebPage(QStringLiteral("example.org/rowvane/help"));
    QCOMPARE(dialogs.OpenedUrls().first(), QUrl(QStringLiteral("http://example.org/rowvane/help")));
    QVERIFY(dialogs.Messages().isEmpty());

    dialogs.AnswerUrl(false);
    dialogs.AnswerMessage(mrOk);
    TqbUtils::OpenWebPage(QStringLiteral("example.org/rowvane/help"));
    QCOMPARE(dialogs.Messages().first().Request.Text,
             QStringLiteral("Unable to start your internet browser. \nThe address containing the information is "
                            "\"example.org/rowvane/help\"."));
    QCOMPARE(dialogs.Messages().first().Request.Type, mtInformation);
  }

  // The mailto link carries a fixed subject. When the mail program cannot start, SendMail shows a
  // message, answered OK here, and returns false; AllAnswersUsed confirms the message was shown.
  void SendMail() {
    TqbScopedScriptedDialogs dialogs;
    dialogs.AnswerUrl(true);
    QVERIFY(TqbUtils::SendMail(QStringLiteral("support@example.org")));
    QCOMPARE(dialogs.OpenedUrls().first().toString(), QStringLiteral("mailto:support@example.org?subject=Rowvane"));
    dialogs.AnswerUrl(false);
    dialogs.AnswerMessage(mrOk, false, QStringLiteral("Unable to start your mail program"));
    QVERIFY(!TqbUtils::SendMail(QStringLiteral("support@example.org")));
    QVERIFY(dialogs.AllAnswersUsed());
  }

  // A local path, even one containing a space, is opened as a file URL. An empty path returns
  // false without opening anything, so only one URL is recorded.
  void ShellOpenOfAFileOpensItsUrl() {
    TqbScopedScriptedDialogs dialogs;
    dialogs.AnswerUrl(true);
    const QString file = TestHome() + QStringLiteral("/Intro notes.html");
    QVERIFY(TqbUtils::ShellOpen(file));
    QCOMPARE(dialogs.OpenedUrls().first(), QUrl::fromLocalFile(file));
    QVERIFY(!TqbUtils::ShellOpen(QString()));
    QCOMPARE(dialogs.OpenedUrls().size(), 1);
  }

  // The folder holds a nested file, so the delete has to remove it recursively.
  void ShellDeleteRemovesAFolder() {
    TqbScopedScriptedDialogs dialogs;
    const QString folder = TestHome() + QStringLiteral("/demo-dbs");
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/sub")));
    QFile file(folder + QStringLiteral("/sub/a.db"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    // With the third argument true, ShellDelete asks a question whose text names the folder; the
    // scripted No declines it.
    dialogs.AnswerMessage(mrNo, false, QStringLiteral("demo-dbs"));
    QVERIFY(!TqbUtils::ShellDelete(folder, false, true, false));  // asked, and declined
    QVERIFY(QFileInfo::exists(folder));

    // Without confirmation the folder is removed with no further message. The wait cursor is shown
    // during the delete and fully released afterwards.
    QVERIFY(TqbUtils::ShellDelete(folder, false, false, true));
    QVERIFY(!QFileInfo::exists(folder));
    QCOMPARE(dialogs.Messages().size(), 1);
    QCOMPARE(TqbUtils::BusyDepth(), 0);
    QVERIFY(dialogs.CursorChanges().contains(Qt::WaitCursor));  // busy while deleting
    QVERIFY(!TqbUtils::ShellDelete(folder, false, false, false));  // gone already
  }

  // Each path would remove far more than one item: an empty string, blank text, the filesystem
  // root and the user's home folder.
  void ShellDeleteRefusesDangerousPaths_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("empty, which would mean the current folder") << "";
    QTest::newRow("blank") << "  ";
    QTest::newRow("root") << "/";
    QTest::newRow("home") << QDir::homePath();
  }
  void ShellDeleteRefusesDangerousPaths() {
    QFETCH(QString, path);
    // Asked with confirm and no prepared answer: should the guard ever let such a path through,
    // the question fails loudly before anything is deleted.
    TqbScopedScriptedDialogs dialogs;
    QVERIFY(!TqbUtils::ShellDelete(path, false, true, false));
    // No unexpected dialog call shows that the guard refused the path before reaching the
    // question.
    QCOMPARE(dialogs.UnexpectedCount(), 0);
  }

  // The argument is full of shell syntax. If it passed through a shell, the semicolon would start
  // a second touch that creates "injected"; passed directly, touch creates a single file with that
  // exact name.
  void RunProgramPassesArgumentsWithoutAShell() {
    const QString touch = QStandardPaths::findExecutable(QStringLiteral("touch"));
    if (touch.isEmpty()) QSKIP("touch is not installed");
    const QString folder = TestHome() + QStringLiteral("/run");
    QVERIFY(QDir().mkpath(folder));
    const QString odd = QStringLiteral("a; touch injected $(echo x)");
    QVERIFY(TqbUtils::RunProgram(touch, {odd}, folder));
    // QTRY_VERIFY waits, because the file may not exist yet when RunProgram returns.
    QTRY_VERIFY(QFileInfo::exists(folder + QLatin1Char('/') + odd));
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/injected")));
    // A program that does not exist makes RunProgram return false.
    QVERIFY(!TqbUtils::RunProgram(folder + QStringLiteral("/no-such-program")));
  }
};

QTEST_GUILESS_MAIN(TestBusyAndShell)
#include "tst_BusyAndShell.moc"
