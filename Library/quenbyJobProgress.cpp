#include "Library/quenbyJobProgress.h"

namespace {

TqbJobProgress*& Installed() {
  static TqbJobProgress* progress = nullptr;
  return progress;
}

}  // namespace

TqbJobProgress* JobProgress() { return Installed(); }

TqbJobProgress* SetJobProgress(TqbJobProgress* progress) {
  TqbJobProgress* before = Installed();
  Installed() = progress;
  return before;
}

void ReportJobProgress(const QString& what, qint64 done, qint64 total) {
  if (TqbJobProgress* progress = Installed(); progress && !progress->Step(what, done, total))
    throw EqbJobStopped(QStringLiteral("stopped on request"));
}
