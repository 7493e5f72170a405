#pragma once
// The program's own error classes.

#include "Library/quenbyExceptions.h"

#include <QStringList>

// A problem the user can correct; shown as "Error: %s".
QB_EXCEPTION_CLASS(ERVNonFatalError, Exception)
// A query that cannot be opened; carries the data layer's message.
QB_EXCEPTION_CLASS(EOpenQueryError, ERVNonFatalError)

// A failure reported by a database: the driver's message, its SQLSTATE and every diagnostic
// record the driver gave. Message() is the first record's text (or all of them joined).
class EDatabaseError : public ERVNonFatalError {
public:
  explicit EDatabaseError(const QString& message, const QString& sqlState = QString(),
                          const QStringList& diagnostics = QStringList(), int nativeError = 0)
      : ERVNonFatalError(message), FSqlState(sqlState), FDiagnostics(diagnostics), FNativeError(nativeError) {}
  QString ClassName() const override { return QStringLiteral("EDatabaseError"); }
  std::unique_ptr<Exception> CreateSame(const QString& message) const override {
    return std::make_unique<EDatabaseError>(message, FSqlState, FDiagnostics, FNativeError);
  }
  [[noreturn]] void Raise() const override { throw *this; }
  QString SqlState() const { return FSqlState; }
  QStringList Diagnostics() const { return FDiagnostics; }  // "[SQLSTATE] (native) text" each
  int NativeError() const { return FNativeError; }

private:
  QString FSqlState;
  QStringList FDiagnostics;
  int FNativeError;
};
