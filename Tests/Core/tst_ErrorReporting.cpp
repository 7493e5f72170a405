// The error reporter, assertions and re-raising with an earlier message.
#include "Library/quenbyError.h"
#include "Library/quenbyScriptedDialogs.h"
#include "Source/Data/Errors_RV.h"

#include <QCoreApplication>
#include <QtTest>

// Raises through QB_ASSERT from a place that poses as Source/System/MainDM_RV.cpp (end of file).
void AssertFromMainDM();

namespace {

// Checks the texts and behaviour of TqbError's reporting helpers, assertion messages and
// RaiseWithPreviousMessage, with scripted dialogs standing in for each message box. A case either
// reads a text a helper builds, or runs a helper under TqbScopedScriptedDialogs, scripts the
// answer and checks the recorded request or the exception raised. init empties the application
// name before each case, so headers read Rowvane. AssertFromMainDM sits after a #line directive so
// its assertion reports a chosen file and line.
const QString CRLF = QStringLiteral("\r\n");

// Runs f and returns the exception of class E it raised; fails when it raised none.
template <class E, class F>
E Raised(F f) {
  try {
    f();
  } catch (const E& e) {
    // Returning by value copies e as E, so a subclass is sliced here; RaiseWithPreviousMessage
    // checks the class with a separate catch for that reason.
    return e;
  }
  // Reached only when f returned without raising; the error leaves the case, which QtTest reports
  // as a failure.
  throw std::runtime_error("no exception of the expected class was raised");
}

}  // namespace

class TestErrorReporting : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // With the name empty, Header uses Rowvane, which the expected texts below start with.
  void init() { QCoreApplication::setApplicationName(QString()); }

  // Header is the title and two CRLFs, read at call time, so a new application name shows in the
  // next header.
  void HeaderUsesTheApplicationTitle() {
    QCOMPARE(TqbError::Header(), QStringLiteral("Rowvane\r\n\r\n"));
    QCoreApplication::setApplicationName(QStringLiteral("Elsewhere"));
    QCOMPARE(TqbError::Header(), QStringLiteral("Elsewhere\r\n\r\n"));
  }

  // Both parts wrap a non-empty text in fixed wording and turn an empty text into an empty string,
  // not an empty wrapper.
  void Parts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("messagePart");
    QTest::addColumn<QString>("wherePart");
    QTest::newRow("texts") << "Bad key"
                           << "Message: Bad key"
                           << "(It happened at Bad key)";
    QTest::newRow("empty texts give nothing") << ""
                                              << ""
                                              << "";
  }
  void Parts() {
    QFETCH(QString, text);
    QTEST(TqbError::MessagePart(text), "messagePart");
    QTEST(TqbError::WherePart(text), "wherePart");
  }

  // QualifiedName takes a class name, this test object or an exception prototype, and joins class
  // and method with a dot.
  void QualifiedNameJoinsClassAndMethod() {
    QCOMPARE(TqbError::QualifiedName(QStringLiteral("TPrjData"), QStringLiteral("Load")), QStringLiteral("TPrjData.Load"));
    QCOMPARE(TqbError::QualifiedName(this, QStringLiteral("Run")), QStringLiteral("TestErrorReporting.Run"));
    QCOMPARE(TqbError::QualifiedName(EOpenQueryError(), QStringLiteral("Open")), QStringLiteral("EOpenQueryError.Open"));
  }

  // A holding condition returns at once: no message and nothing counted as unexpected.
  void HoldingConditionShowsNothing() {
    TqbScopedScriptedDialogs dialogs;
    TqbError::Precondition(true, QStringLiteral("m"), QStringLiteral("w"));
    TqbError::Check(true, QStringLiteral("m"), QStringLiteral("w"));
    QVERIFY(dialogs.Messages().isEmpty());
    QCOMPARE(dialogs.UnexpectedCount(), 0);
  }

  // Precondition and Check differ only in the question's headline and the raised message's ending.
  void Violation_data() {
    QTest::addColumn<bool>("isCheck");
    QTest::addColumn<QString>("headline");
    QTest::addColumn<QString>("ending");
    QTest::newRow("precondition") << false << "Precondition violated. An unexpected condition has been found."
                                  << " - precondition violation.";
    QTest::newRow("check") << true << "Check violated. An unexpected condition has been found."
                           << " - check violated.";
  }
  void Violation() {
    QFETCH(bool, isCheck);
    QFETCH(QString, headline);
    QFETCH(QString, ending);
    // Wrapped in a lambda so the same call can be answered first with yes, then with no.
    auto violate = [&] {
      if (isCheck) TqbError::Check(false, QStringLiteral("no rows"), QStringLiteral("TDM.Load"));
      else TqbError::Precondition(false, QStringLiteral("no rows"), QStringLiteral("TDM.Load"));
    };
    TqbScopedScriptedDialogs dialogs;

    // Yes goes on.
    dialogs.AnswerMessage(mrYes);
    violate();
    QCOMPARE(dialogs.Messages().size(), 1);
    const TMessageRequest& asked = dialogs.Messages().first().Request;
    // The question is header, headline, message part, where part and Continue?, blocks separated
    // by blank lines.
    QCOMPARE(asked.Text, "Rowvane" + CRLF + CRLF + headline + CRLF + CRLF + "Message: no rows" + CRLF + CRLF +
                             "(It happened at TDM.Load)" + CRLF + CRLF + "Continue?");
    QCOMPARE(asked.Type, mtInformation);
    QCOMPARE(asked.Buttons, mbYesNo);

    // No ends the operation.
    dialogs.AnswerMessage(mrNo);
    // No raises EProgError naming the where text, then the message, then the row's ending.
    const EProgError e = Raised<EProgError>(violate);
    QCOMPARE(e.Message(), "Terminating program in TDM.Load. Message was: no rows" + ending);
    QVERIFY(dialogs.AllAnswersUsed());
  }

  // Empty texts drop both parts but keep their separators: three CRLF pairs stand between the
  // headline and Continue?.
  void ViolationWithEmptyTextsLeavesEmptyLines() {
    TqbScopedScriptedDialogs dialogs;
    dialogs.AnswerMessage(mrYes);
    TqbError::Precondition(false, QString(), QString());
    QCOMPARE(dialogs.Messages().first().Request.Text,
             QStringLiteral("Rowvane\r\n\r\nPrecondition violated. An unexpected condition has been found."
                            "\r\n\r\n\r\n\r\n\r\n\r\nContinue?"));
  }

  // One text backs ProgramError and both RaiseError forms; the template form raises the named
  // class and the prototype form the prototype's class.
  void RaiseErrorKeepsTheClass() {
    const QString text = "Rowvane" + CRLF + CRLF + "Possible program error detected!" + CRLF + CRLF + "Message: m" + CRLF + CRLF +
                         "(It happened at T.M)";
    QCOMPARE(TqbError::ProgramErrorText(QStringLiteral("m"), QStringLiteral("T.M")), text);
    QCOMPARE(Raised<EProgError>([] { TqbError::ProgramError(QStringLiteral("m"), QStringLiteral("T.M")); }).Message(), text);
    const ERVNonFatalError viaTemplate =
        Raised<ERVNonFatalError>([] { TqbError::RaiseError<ERVNonFatalError>(QStringLiteral("m"), QStringLiteral("T.M")); });
    QCOMPARE(viaTemplate.ClassName(), QStringLiteral("ERVNonFatalError"));
    const EOpenQueryError viaPrototype =
        Raised<EOpenQueryError>([] { TqbError::RaiseError(EOpenQueryError(), QStringLiteral("m"), QStringLiteral("T.M")); });
    QCOMPARE(viaPrototype.Message(), text);
  }

  // InvalidState uses its own headline, ends with a Terminating program line and a CRLF, and
  // raises ERuntimeError.
  void InvalidStateText() {
    const ERuntimeError e =
        Raised<ERuntimeError>([] { TqbError::InvalidState(QStringLiteral("count < 0"), QStringLiteral("TStatView.Update")); });
    QCOMPARE(e.Message(), "Rowvane" + CRLF + CRLF + "Error during execution - invalid state found in runtime data!" + CRLF +
                              CRLF + "Message: count < 0" + CRLF + CRLF + "(It happened at TStatView.Update)" + CRLF + CRLF +
                              "Terminating program." + CRLF);
  }

  // Info puts the where part on the next line, or only a CRLF when where is empty; NotImplemented
  // names what, or where when what is empty.
  void InfoAndNotImplemented_data() {
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("where");
    QTest::addColumn<bool>("notImplemented");
    QTest::addColumn<QString>("shown");
    QTest::newRow("info") << "Nothing to do"
                          << "TDM.Refresh" << false << "Nothing to do\r\n(It happened at TDM.Refresh)";
    QTest::newRow("info without where") << "Nothing to do"
                                        << "" << false << "Nothing to do\r\n";
    QTest::newRow("not implemented") << "Export"
                                     << "TActionsDM.Export" << true
                                     << "Export is not implemented!\r\n(It happened at TActionsDM.Export)";
    QTest::newRow("not implemented names where when what is empty")
        << ""
        << "TActionsDM.Export" << true << "TActionsDM.Export is not implemented!\r\n(It happened at TActionsDM.Export)";
  }
  void InfoAndNotImplemented() {
    QFETCH(QString, what);
    QFETCH(QString, where);
    QFETCH(bool, notImplemented);
    TqbScopedScriptedDialogs dialogs;
    dialogs.AnswerMessage(mrOk);
    if (notImplemented) TqbError::NotImplemented(what, where);
    else TqbError::Info(what, where);
    QCOMPARE(dialogs.Messages().size(), 1);
    QTEST(dialogs.Messages().first().Request.Text, "shown");
    QCOMPARE(dialogs.Messages().first().Request.Type, mtInformation);
    QCOMPARE(dialogs.Messages().first().Request.Buttons, mbOK);
  }

  // An empty message to Info is a precondition violation reported from MyMsg; answering no raises
  // EProgError.
  void InfoWithEmptyMessageIsAPreconditionViolation() {
    TqbScopedScriptedDialogs dialogs;
    dialogs.AnswerMessage(mrNo, false, QStringLiteral("Precondition violated"));
    const EProgError e = Raised<EProgError>([] { TqbError::Info(QString(), QStringLiteral("T.M")); });
    QVERIFY(e.Message().startsWith(QStringLiteral("Terminating program in MyMsg.")));
    QCOMPARE(dialogs.Messages().size(), 1);
  }

  // Without an explicit class the caught class is kept. EAbortWithError passes its own message
  // alone; other classes get M, then the previous class and message in brackets.
  void RaiseWithPreviousMessage_data() {
    QTest::addColumn<QString>("caught");
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("raisedClass");
    QTest::addColumn<QString>("raisedMessage");
    QTest::newRow("open query error keeps its class") << "EOpenQueryError"
                                                      << ""
                                                      << "EOpenQueryError"
                                                      << "M (Previous Error Message (EOpenQueryError): B)";
    QTest::newRow("abort with error passes its message alone") << "EAbortWithError"
                                                               << ""
                                                               << "EAbortWithError"
                                                               << "B";
    QTest::newRow("explicit class") << "EOpenQueryError"
                                    << "ERVNonFatalError"
                                    << "ERVNonFatalError"
                                    << "M (Previous Error Message (EOpenQueryError): B)";
    QTest::newRow("abort with error and explicit class") << "EAbortWithError"
                                                         << "EProgError"
                                                         << "EProgError"
                                                         << "B";
    QTest::newRow("database error") << "EDatabaseError"
                                    << ""
                                    << "EDatabaseError"
                                    << "M (Previous Error Message (EDatabaseError): B)";
  }
  void RaiseWithPreviousMessage() {
    QFETCH(QString, caught);
    QFETCH(QString, given);
    const QString B = QStringLiteral("B");
    // Held through base pointers so one code path serves every row; a null classOf means no
    // explicit class is given.
    std::unique_ptr<Exception> previous;
    if (caught == "EOpenQueryError") previous = std::make_unique<EOpenQueryError>(B);
    if (caught == "EAbortWithError") previous = std::make_unique<EAbortWithError>(B);
    if (caught == "EDatabaseError") previous = std::make_unique<EDatabaseError>(B, QStringLiteral("23000"));
    std::unique_ptr<Exception> classOf;
    if (given == "ERVNonFatalError") classOf = std::make_unique<ERVNonFatalError>();
    if (given == "EProgError") classOf = std::make_unique<EProgError>();
    // Fails the row if caught names a class no branch above creates.
    QVERIFY(previous);

    const Exception raised = Raised<Exception>([&] {
      try {
        // Throwing through the base pointer lets the catch below pass the caught exception to
        // RaiseWithPreviousMessage as the program would see it.
        previous->Raise();
      } catch (const Exception& e) {
        ::RaiseWithPreviousMessage(e, QStringLiteral("M"), classOf.get());
      }
    });
    QTEST(raised.Message(), "raisedMessage");
    // Raised<Exception> slices; the class is checked on a second, unsliced catch.
    try {
      ::RaiseWithPreviousMessage(*previous, QStringLiteral("M"), classOf.get());
    } catch (const EDatabaseError& e) {
      QCOMPARE(e.SqlState(), QStringLiteral("23000"));  // CreateSame keeps the driver's details
      QTEST(e.ClassName(), "raisedClass");
    } catch (const Exception& e) {
      QTEST(e.ClassName(), "raisedClass");
    }
  }

  // QB_ASSERT must give the same text as RaiseAssertionAt from the file and line set by #line;
  // AssertionUnitName keeps the path from Library or Source on and drops the extension.
  void AssertionNamesUnitAndLine() {
    const EAssertionFailed fixed =
        Raised<EAssertionFailed>([] { RaiseAssertionAt(QStringLiteral("Source/System/MainDM_RV"), 186); });
    QCOMPARE(fixed.Message(), QStringLiteral("Assertion failure (Source/System/MainDM_RV, line 186)"));
    const EAssertionFailed viaMacro = Raised<EAssertionFailed>([] { AssertFromMainDM(); });
    QCOMPARE(viaMacro.Message(), QStringLiteral("Assertion failure (Source/System/MainDM_RV, line 186)"));
    QCOMPARE(AssertionUnitName("/work/main/Library/quenbyError.cpp"), QStringLiteral("Library/quenbyError"));
  }

  // A question with no scripted answer raises EUnexpectedDialog, which passes the catch of
  // Exception and reaches the outer handler; UnexpectedCount records it.
  void ScriptedDialogsFailLoudly() {
    TqbScopedScriptedDialogs dialogs;
    bool swallowedByProgramCode = false;
    try {
      try {
        TqbError::Precondition(false, QStringLiteral("m"), QStringLiteral("w"));
      } catch (const Exception&) {
        swallowedByProgramCode = true;  // what the program's own handlers catch
      }
      // Reached only if the unanswered question raised nothing past the inner catch.
      QFAIL("the unexpected question went unnoticed");
    } catch (const EUnexpectedDialog& e) {
      QVERIFY(e.Message().contains(QStringLiteral("Precondition violated")));
    }
    QVERIFY(!swallowedByProgramCode);
    QCOMPARE(dialogs.UnexpectedCount(), 1);
  }
};

// Builds a main that runs every slot with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(TestErrorReporting)
#include "tst_ErrorReporting.moc"

#line 186 "/home/dev/rowvane/Source/System/MainDM_RV.cpp"
void AssertFromMainDM() { QB_ASSERT(1 + 1 == 3); }
