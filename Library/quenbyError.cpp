/*
 * Builds the program's error texts and reports them either through the dialog seam or as
 * exceptions. Each text is a header with the application title, a headline, then optional
 * "Message:" and "(It happened at ...)" parts joined by CRLF pairs. Violation asks whether to
 * continue and throws EProgError when the answer is not Yes. The Raise... functions throw at once,
 * and BeforeReport is called before any report.
 */
#include "Library/quenbyError.h"

#include "Library/quenbyDialogs.h"
#include "Library/quenbyEssentials.h"

#include <QMetaObject>
#include <QObject>

namespace {
const QString CRLF = QStringLiteral("\r\n");
}

QString TqbError::Header() { return TqbEssentials::ApplicationTitle() + CRLF + CRLF; }

// An empty message gives an empty part, but the CRLFs around it still appear.
QString TqbError::MessagePart(const QString& msg) { return msg.isEmpty() ? QString() : QStringLiteral("Message: ") + msg; }

QString TqbError::WherePart(const QString& where) {
  return where.isEmpty() ? QString() : QStringLiteral("(It happened at ") + where + QLatin1Char(')');
}

// An empty hook here; it runs just before every report or throw.
void TqbError::BeforeReport() {}

QString TqbError::QualifiedName(const QString& className, const QString& method) { return className + QLatin1Char('.') + method; }

QString TqbError::QualifiedName(const QObject* object, const QString& method) {
  // A null object gives "nil.method".
  return QualifiedName(object ? QString::fromLatin1(object->metaObject()->className()) : QStringLiteral("nil"), method);
}

QString TqbError::QualifiedName(const Exception& object, const QString& method) {
  return QualifiedName(object.ClassName(), method);
}

void TqbError::Violation(bool condition, const QString& headline, const QString& msg, const QString& where,
                         const QString& ending) {
  if (condition) return;
  BeforeReport();
  TMessageRequest request;
  request.Text = Header() + headline + CRLF + CRLF + MessagePart(msg) + CRLF + CRLF + WherePart(where) + CRLF + CRLF +
                 QStringLiteral("Continue?");
  request.Type = mtInformation;
  request.Buttons = mbYesNo;
  request.DefaultResult = mrYes;
  // On Yes the call returns, and the caller continues past the failed check.
  if (Dialogs().ShowMessage(request).Result == mrYes) return;
  // The exception text has no header; Precondition(false, "no productname", "X") answered No gives
  // "Terminating program in X. Message was: no productname - precondition violation."
  throw EProgError(QStringLiteral("Terminating program in ") + where + QStringLiteral(". Message was: ") + msg + ending);
}

void TqbError::Precondition(bool condition, const QString& msg, const QString& where) {
  Violation(condition, QStringLiteral("Precondition violated. An unexpected condition has been found."), msg, where,
            QStringLiteral(" - precondition violation."));
}

void TqbError::Check(bool condition, const QString& msg, const QString& where) {
  Violation(condition, QStringLiteral("Check violated. An unexpected condition has been found."), msg, where,
            QStringLiteral(" - check violated."));
}

QString TqbError::ProgramErrorText(const QString& msg, const QString& where) {
  return Header() + QStringLiteral("Possible program error detected!") + CRLF + CRLF + MessagePart(msg) + CRLF + CRLF +
         WherePart(where);
}

QString TqbError::InvalidStateText(const QString& msg, const QString& where) {
  return Header() + QStringLiteral("Error during execution - invalid state found in runtime data!") + CRLF + CRLF +
         MessagePart(msg) + CRLF + CRLF + WherePart(where) + CRLF + CRLF + QStringLiteral("Terminating program.") + CRLF;
}

void TqbError::RaiseError(const Exception& classOf, const QString& msg, const QString& where) {
  BeforeReport();
  // Builds a new exception from classOf with the program-error text and raises it; Raise does not
  // return.
  classOf.CreateSame(ProgramErrorText(msg, where))->Raise();
  Q_UNREACHABLE();
}

void TqbError::ProgramError(const QString& msg, const QString& where) { RaiseError<EProgError>(msg, where); }

void TqbError::InvalidState(const QString& msg, const QString& where) {
  BeforeReport();
  // Thrown directly as ERuntimeError, without any dialog.
  throw ERuntimeError(InvalidStateText(msg, where));
}

void TqbError::Info(const QString& msg, const QString& where) {
  // An empty message is itself reported as a precondition violation before the box is shown.
  Precondition(!msg.isEmpty(), QStringLiteral("empty message"), QStringLiteral("MyMsg"));
  BeforeReport();
  TMessageRequest request;
  request.Text = msg + CRLF + WherePart(where);
  request.Type = mtInformation;
  request.Buttons = mbOK;
  request.DefaultResult = mrOk;
  Dialogs().ShowMessage(request);
}

void TqbError::NotImplemented(const QString& what, const QString& where) {
  // Without a what, the place stands in as the subject, for example "Foo is not implemented!".
  Info((what.isEmpty() ? where : what) + QStringLiteral(" is not implemented!"), where);
}

QString PreviousMessageText(const Exception& e, const QString& message) {
  // An EAbortWithError passes on its own message unchanged and drops message.
  if (dynamic_cast<const EAbortWithError*>(&e)) return e.Message();
  // For example: "Save failed (Previous Error Message (EFoo): disk full)".
  return QStringLiteral("%1 (Previous Error Message (%2): %3)").arg(message, e.ClassName(), e.Message());
}

void RaiseWithPreviousMessage(const Exception& e, const QString& message, const Exception* classOf) {
  // Without classOf, the new exception is built from e itself.
  const Exception& prototype = classOf ? *classOf : e;
  prototype.CreateSame(PreviousMessageText(e, message))->Raise();
  Q_UNREACHABLE();
}
