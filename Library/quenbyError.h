#pragma once
// The error reporter: the way code states its own expectations. Preconditions and checks ask
// the user (through the dialog seam) whether to go on; the other reports raise at once. None of
// them ends the process: a raised exception ends the current operation only.
//
// "where" is usually "Class.Method" (see QualifiedName) or a number.

#include "Library/quenbyExceptions.h"

#include <QString>

class QObject;

class TqbError {
public:
  // The application title followed by CR LF CR LF.
  static QString Header();
  // "Message: " + msg, or "" when msg is empty.
  static QString MessagePart(const QString& msg);
  // "(It happened at " + where + ")", or "" when where is empty.
  static QString WherePart(const QString& where);
  // Called before every report is built; does nothing.
  static void BeforeReport();
  // "Class.Method".
  static QString QualifiedName(const QString& className, const QString& method);
  static QString QualifiedName(const QObject* object, const QString& method);
  static QString QualifiedName(const Exception& object, const QString& method);

  // Nothing when condition holds; otherwise asks "Continue?": Yes returns, No raises EProgError
  // "Terminating program in <where>. Message was: <msg> - precondition violation."
  static void Precondition(bool condition, const QString& msg, const QString& where);
  // The same with the check headline and " - check violated." at the end.
  static void Check(bool condition, const QString& msg, const QString& where);

  // The text of a possible program error (RaiseError) and of an invalid state (InvalidState).
  static QString ProgramErrorText(const QString& msg, const QString& where);
  static QString InvalidStateText(const QString& msg, const QString& where);

  // Raises an exception of class E with the program error text.
  template <class E>
  [[noreturn]] static void RaiseError(const QString& msg, const QString& where) {
    BeforeReport();
    throw E(ProgramErrorText(msg, where));
  }
  // The same with the class given by an exception of it.
  [[noreturn]] static void RaiseError(const Exception& classOf, const QString& msg, const QString& where);
  // RaiseError with EProgError.
  [[noreturn]] static void ProgramError(const QString& msg, const QString& where);
  // Raises ERuntimeError with the invalid state text.
  [[noreturn]] static void InvalidState(const QString& msg, const QString& where);
  // An information box reading msg, CR LF and WherePart; msg must not be empty.
  static void Info(const QString& msg, const QString& where);
  // Info with "<what> is not implemented!" (where stands in for an empty what).
  static void NotImplemented(const QString& what, const QString& where);

private:
  static void Violation(bool condition, const QString& headline, const QString& msg, const QString& where, const QString& ending);
};

// Raises again with the message of a caught exception e: the new message is e's message alone
// when e is an EAbortWithError, otherwise "<message> (Previous Error Message (<e's class>):
// <e's message>)". The exception raised is of classOf's class, or of e's own when classOf is null.
[[noreturn]] void RaiseWithPreviousMessage(const Exception& e, const QString& message, const Exception* classOf = nullptr);
// The new message alone (what RaiseWithPreviousMessage raises).
QString PreviousMessageText(const Exception& e, const QString& message);
