#pragma once
// The job log: a plain text file that notes the start of the program and the entry to and exit
// from long-running steps, each with the time of day. Every entry is three lines, each ended by
// CR LF: an empty line, the entry text, and "Current time is: hh:mm:ss".
//
// The file is created anew at the first write of each logger (an older file is overwritten).
// When it cannot be created, FileName is cleared and logging stays off without a message.

#include <QFile>
#include <QString>

class TqbJobLog {
public:
  TqbJobLog();
  virtual ~TqbJobLog();
  TqbJobLog(const TqbJobLog&) = delete;
  TqbJobLog& operator=(const TqbJobLog&) = delete;

  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool enabled) { FEnabled = enabled; }
  QString FileName() const { return FFileName; }
  // Takes effect at the next first write; an open file stays in use.
  void SetFileName(const QString& fileName) { FFileName = fileName; }
  bool IsOpen() const { return FFile.isOpen(); }

  // "Action: " + text.
  void LogAction(const QString& text);
  // "Proc entry: " / "Proc exit: " + className + "." + methodName.
  void LogProcEntry(const QString& className, const QString& methodName);
  void LogProcExit(const QString& className, const QString& methodName);

  // The time line of now: "Current time is: hh:mm:ss".
  static QString TimeLine();

protected:
  void WriteEntry(const QString& text);

private:
  void WriteLine(const QString& line);

  bool FEnabled = true;
  QString FFileName = QStringLiteral("JobLog.txt");
  QFile FFile;
};
