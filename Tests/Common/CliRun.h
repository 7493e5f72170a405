#pragma once
// Runs a command-line program of the build as a child process and collects what it wrote.

#include <QProcess>
#include <QString>
#include <QStringList>

struct TCliRun {
  int Status = -1;  // -1: did not start, crashed or did not end in time
  QString Out, Err;
};

struct TCliRunOptions {
  QByteArray Input;
  QString WorkingFolder;  // empty: the test's own
  QStringList Environment;  // "NAME=VALUE" entries added to the test's environment
  int TimeoutMs = 300000;
};

inline TCliRun RunProgram(const QString& program, const QStringList& args, const TCliRunOptions& options = {}) {
  QProcess p;
  if (!options.Environment.isEmpty()) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& entry : options.Environment)
      env.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
    p.setProcessEnvironment(env);
  }
  if (!options.WorkingFolder.isEmpty()) p.setWorkingDirectory(options.WorkingFolder);
  p.start(program, args);
  if (!p.waitForStarted()) return {};
  if (!options.Input.isEmpty()) p.write(options.Input);
  p.closeWriteChannel();
  TCliRun r;
  if (!p.waitForFinished(options.TimeoutMs)) {
    p.kill();
    p.waitForFinished();
    r.Err = QStringLiteral("(did not end in time)");
    return r;
  }
  r.Status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.Out = QString::fromUtf8(p.readAllStandardOutput());
  r.Err = QString::fromUtf8(p.readAllStandardError());
  return r;
}
