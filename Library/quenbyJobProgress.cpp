/*
 * Keeps one process-wide progress under a mutex, together with a count of its Step calls in
 * flight, plus a per-thread progress and a plain host pointer. StepProcessJobProgress registers
 * each call, which lets SetJobProgress wait until other threads have left the progress it
 * replaced. ReportJobProgress turns a false answer into EqbJobStopped.
 */
#include "Library/quenbyJobProgress.h"

#include <condition_variable>
#include <mutex>

namespace {

// The process's progress and how many calls of its Step are under way, on every thread.
struct TInstalled {
  std::mutex Lock;
  std::condition_variable Left;
  TqbJobProgress* Progress = nullptr;
  int Calls = 0;
};

TInstalled& Installed() {
  static TInstalled installed;
  return installed;
}

thread_local TqbJobProgress* ThreadProgress = nullptr;
thread_local int OwnCalls = 0;  // calls under way on this thread (a Step that reports again)

TqbJobHost* Host = nullptr;

}  // namespace

TqbJobProgress* JobProgress() {
  TInstalled& in = Installed();
  const std::lock_guard<std::mutex> lock(in.Lock);
  return in.Progress;
}

TqbJobProgress* SetJobProgress(TqbJobProgress* progress) {
  TInstalled& in = Installed();
  std::unique_lock<std::mutex> lock(in.Lock);
  TqbJobProgress* before = in.Progress;
  in.Progress = progress;
  // Calls of this thread's own are left alone: it is inside them.
  in.Left.wait(lock, [&in] { return in.Calls <= OwnCalls; });
  return before;
}

TqbJobProgress* SetThreadJobProgress(TqbJobProgress* progress) {
  TqbJobProgress* before = ThreadProgress;
  ThreadProgress = progress;
  return before;
}

bool StepProcessJobProgress(const QString& what, qint64 done, qint64 total) {
  TInstalled& in = Installed();
  TqbJobProgress* progress = nullptr;
  {
    const std::lock_guard<std::mutex> lock(in.Lock);
    progress = in.Progress;
    if (!progress) return true;
    // The pointer is copied and the call counted under one lock, so a replacement cannot return
    // between reading the progress and using it.
    ++in.Calls;
  }
  ++OwnCalls;
  // The destructor also runs when Step throws, so the count always falls and waiting replacers are
  // woken.
  struct TLeave {
    TInstalled& In;
    ~TLeave() {
      --OwnCalls;
      {
        const std::lock_guard<std::mutex> lock(In.Lock);
        --In.Calls;
      }
      In.Left.notify_all();
    }
  } leave{in};
  return progress->Step(what, done, total);
}

bool JobProgressInstalled() { return ThreadProgress || JobProgress(); }

void ReportJobProgress(const QString& what, qint64 done, qint64 total) {
  const bool go = ThreadProgress ? ThreadProgress->Step(what, done, total) : StepProcessJobProgress(what, done, total);
  if (!go) throw EqbJobStopped(QStringLiteral("stopped on request"));
}

// Installs itself for the thread and restores the previous progress on destruction, so nested
// parts must end in reverse order.
TqbUnstoppableJobPart::TqbUnstoppableJobPart() : FBefore(SetThreadJobProgress(this)) {}

TqbUnstoppableJobPart::~TqbUnstoppableJobPart() { SetThreadJobProgress(FBefore); }

bool TqbUnstoppableJobPart::Step(const QString& what, qint64 done, qint64 total) {
  // The outer answer is dropped, so this part never stops the job.
  if (FBefore) FBefore->Step(what, done, total);
  else StepProcessJobProgress(what, done, total);
  return true;
}

TqbJobHost* SetJobHost(TqbJobHost* host) {
  TqbJobHost* before = Host;
  Host = host;
  return before;
}

TqbJobHost* JobHost() { return Host; }
