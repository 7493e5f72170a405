#pragma once
// How a long job tells how far it has come, and learns that it is to stop: one small interface
// that whoever runs the job installs (the command line draws a line on a terminal and stops on
// Ctrl+C). Jobs report between their steps; without an installed progress a report does nothing.

#include "Library/quenbyExceptions.h"

#include <QString>

class TqbJobProgress {
public:
  virtual ~TqbJobProgress() = default;
  // `done` of `total` units (total <= 0: not known) of the step named `what`. False: the job is to
  // stop.
  virtual bool Step(const QString& what, qint64 done, qint64 total) = 0;
};

// The installed progress (none: nullptr); SetJobProgress returns the one it replaces.
TqbJobProgress* JobProgress();
TqbJobProgress* SetJobProgress(TqbJobProgress* progress);

// A job stopped because its progress said so. An Exception, so that a script run rolls its
// transaction back as after a failed statement.
QB_EXCEPTION_CLASS(EqbJobStopped, Exception)

// Tells the installed progress; raises EqbJobStopped ("stopped on request") when it says to stop.
void ReportJobProgress(const QString& what, qint64 done, qint64 total = 0);
