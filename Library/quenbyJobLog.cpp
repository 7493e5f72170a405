/*
 * Writes log entries to a file that is opened lazily at the first line. A failed open or a failed
 * write clears the file name, so every later write returns at once.
 */
#include "Library/quenbyJobLog.h"

#include <QTime>

TqbJobLog::TqbJobLog() = default;

TqbJobLog::~TqbJobLog() {
  if (FFile.isOpen()) FFile.close();
}

QString TqbJobLog::TimeLine() { return QTime::currentTime().toString(QStringLiteral("'Current time is: 'hh:mm:ss")); }

void TqbJobLog::WriteLine(const QString& line) {
  // An empty file name means the file is never opened and nothing is logged.
  if (!FFile.isOpen() && !FFileName.isEmpty()) {
    FFile.setFileName(FFileName);
    if (!FFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
      FFileName.clear();  // logging is off for the rest of the run
      return;
    }
  }
  if (!FFile.isOpen()) return;
  const QByteArray bytes = line.toUtf8() + "\r\n";
  // Each line is flushed at once, so the file already holds every entry written before a later
  // failure.
  if (FFile.write(bytes) != bytes.size() || !FFile.flush()) {
    FFile.close();
    FFileName.clear();
  }
}

void TqbJobLog::WriteEntry(const QString& text) {
  if (!FEnabled) return;
  WriteLine(QString());
  WriteLine(text);
  WriteLine(TimeLine());
}

void TqbJobLog::LogAction(const QString& text) { WriteEntry(QStringLiteral("Action: ") + text); }

void TqbJobLog::LogProcEntry(const QString& className, const QString& methodName) {
  WriteEntry(QStringLiteral("Proc entry: ") + className + QLatin1Char('.') + methodName);
}

void TqbJobLog::LogProcExit(const QString& className, const QString& methodName) {
  WriteEntry(QStringLiteral("Proc exit: ") + className + QLatin1Char('.') + methodName);
}
