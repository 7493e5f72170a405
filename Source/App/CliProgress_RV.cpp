#include "Source/App/CliProgress_RV.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <unistd.h>

namespace {

std::atomic<bool> StopAsked{false};
// The line and when it was drawn: steps come from several threads (a read running ahead on its
// own), one draws at a time.
std::mutex LineLock;
bool LineShown = false;
struct sigaction Previous {};

void OnInterrupt(int) {
  if (StopAsked.exchange(true)) {
    // Asked twice: the program ends as Ctrl+C ends it.
    std::signal(SIGINT, SIG_DFL);
    std::raise(SIGINT);
  }
}

}  // namespace

TCliProgress::TCliProgress(bool show) : FShow(show), FBefore(SetJobProgress(this)) {
  StopAsked = false;
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, &Previous);
}

TCliProgress::~TCliProgress() {
  sigaction(SIGINT, &Previous, nullptr);
  SetJobProgress(FBefore);
  CliEraseProgressLine();
}

void CliEraseProgressLine() {
  const std::lock_guard<std::mutex> lock(LineLock);
  if (!LineShown) return;
  LineShown = false;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
}

bool TCliProgress::Step(const QString& what, qint64 done, qint64 total) {
  if (StopAsked) return false;
  if (!FShow) return true;
  const std::lock_guard<std::mutex> lock(LineLock);
  if (FSince.isValid() && FSince.elapsed() < 100) return true;
  FSince.start();
  QString line = QStringLiteral("rowvane-cli: %1: %2").arg(what).arg(done);
  if (total > 0) line += QStringLiteral(" of %1").arg(total);
  std::fprintf(stderr, "\r%s\033[K", line.toUtf8().constData());
  std::fflush(stderr);
  LineShown = true;
  return true;
}

bool CliShowsProgress(bool force, bool quiet) {
  if (quiet) return false;
  return force || ::isatty(STDERR_FILENO) == 1;
}
