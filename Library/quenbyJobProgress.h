#pragma once
// How a long job tells how far it has come, and learns that it is to stop: one small interface
// that whoever runs the job installs (the command line draws a line on a terminal and stops on
// Ctrl+C; the desktop shows a bar with a Cancel button). Jobs report between their steps; without
// an installed progress a report does nothing.
//
// Reports may come from any thread (a read that runs ahead on a thread of its own, the second
// half of a comparison pass): a progress's Step must be safe to call from several threads at
// once, and SetJobProgress returns only when no other thread is still inside the progress it
// replaced, so that the replaced one may go at once.

#include "Library/quenbyExceptions.h"

#include <QString>

class TqbJobProgress {
public:
  virtual ~TqbJobProgress() = default;
  // `done` of `total` units (total <= 0: not known) of the step named `what`. False: the job is to
  // stop. Called from any thread.
  virtual bool Step(const QString& what, qint64 done, qint64 total) = 0;
};

// The installed progress of the process (none: nullptr); SetJobProgress returns the one it
// replaces, after every other thread has left that one's Step.
TqbJobProgress* JobProgress();
TqbJobProgress* SetJobProgress(TqbJobProgress* progress);

// A progress for the calling thread alone, asked before the process's (a thread that works for
// another one relays through it); returns the one it replaces. nullptr: the process's again.
TqbJobProgress* SetThreadJobProgress(TqbJobProgress* progress);

// A job stopped because its progress said so. An Exception, so that a script run rolls its
// transaction back as after a failed statement.
QB_EXCEPTION_CLASS(EqbJobStopped, Exception)

// Tells the thread's progress, else the process's; raises EqbJobStopped ("stopped on request")
// when it says to stop.
void ReportJobProgress(const QString& what, qint64 done, qint64 total = 0);
// Asks the process's progress alone (past the thread's); true without one.
bool StepProcessJobProgress(const QString& what, qint64 done, qint64 total = 0);
// Whether a report from this thread reaches a progress.
bool JobProgressInstalled();

// For its life, the calling thread's reports still reach the progress but cannot stop the job: for
// a part of a job that has begun to write and must end what it began. A stop asked meanwhile is
// heard by the next report after it.
class TqbUnstoppableJobPart : private TqbJobProgress {
public:
  TqbUnstoppableJobPart();
  ~TqbUnstoppableJobPart() override;
  TqbUnstoppableJobPart(const TqbUnstoppableJobPart&) = delete;
  TqbUnstoppableJobPart& operator=(const TqbUnstoppableJobPart&) = delete;

private:
  bool Step(const QString& what, qint64 done, qint64 total) override;
  TqbJobProgress* FBefore;
};

// Whoever shows jobs (the desktop's status bar) hears when the outermost busy period of the
// program begins and ends (TqbUtils::MakeBusy, MakeIdle); it may install a progress for it.
class TqbJobHost {
public:
  virtual ~TqbJobHost() = default;
  virtual void JobBegins() = 0;
  virtual void JobEnds() = 0;
};

// Installs the host (not owned; nullptr: none); returns the one it replaces. Only from the thread
// that runs the jobs.
TqbJobHost* SetJobHost(TqbJobHost* host);
TqbJobHost* JobHost();
