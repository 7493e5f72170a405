/*
 * Builds the exception objects and the assertion messages that QB_ASSERT raises; a compiler file
 * path is shortened to a unit name for the message.
 */
#include "Library/quenbyExceptions.h"

// The UTF-8 copy is kept as a member so the pointer what() returns lives as long as the exception.
Exception::Exception(const QString& message) : FMessage(message), FWhat(message.toUtf8()) {}

Exception::~Exception() = default;

std::unique_ptr<Exception> Exception::CreateSame(const QString& message) const { return std::make_unique<Exception>(message); }

void Abort() { throw EAbort(QStringLiteral("Operation aborted")); }

QString AssertionUnitName(const char* file) {
  QString path = QString::fromUtf8(file);
  path.replace(QLatin1Char('\\'), QLatin1Char('/'));
  // The unit is named from its top folder on: Source/... or Library/...
  int start = -1;
  // The later of the two markers wins, so "C:/b/Source/System/MainDM_RV.cpp" becomes
  // "Source/System/MainDM_RV".
  for (const QString& top : {QStringLiteral("/Source/"), QStringLiteral("/Library/")}) {
    const int at = path.lastIndexOf(top);
    if (at > start) start = at;
  }
  // A path already relative (Source/... or Library/...) stays as it is.
  if (start >= 0) path = path.mid(start + 1);
  const int dot = path.lastIndexOf(QLatin1Char('.'));
  const int slash = path.lastIndexOf(QLatin1Char('/'));
  // Only a dot after the last "/" counts as an extension, so a dotted folder name is kept.
  if (dot > slash) path.truncate(dot);
  return path;
}

void RaiseAssertionAt(const QString& unit, int line) {
  throw EAssertionFailed(QStringLiteral("%1 (%2, line %3)").arg(QStringLiteral("Assertion failure"), unit).arg(line));
}

void RaiseAssertion(const char* file, int line) { RaiseAssertionAt(AssertionUnitName(file), line); }
