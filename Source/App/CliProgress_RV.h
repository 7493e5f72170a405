#pragma once
// The command line's progress: a line on standard error that shows how far a job has come, and
// Ctrl+C (SIGINT) as the request to stop it cleanly (a second Ctrl+C ends the program at once).

#include "Library/quenbyJobProgress.h"

#include <QElapsedTimer>

// Installed (with the SIGINT handler) for its life.
class TCliProgress : public TqbJobProgress {
public:
  // show: draw the line (CliShowsProgress).
  explicit TCliProgress(bool show);
  ~TCliProgress() override;  // erases the line
  TCliProgress(const TCliProgress&) = delete;
  TCliProgress& operator=(const TCliProgress&) = delete;

  // Safe from any thread: the line is drawn under a lock.
  bool Step(const QString& what, qint64 done, qint64 total) override;

private:
  bool FShow;
  QElapsedTimer FSince;  // guarded by the line's lock
  TqbJobProgress* FBefore;
};

// Erases the line before other text goes to standard error (it is drawn again at the next step).
void CliEraseProgressLine();

// Whether the line is drawn: --progress forces it, --quiet silences it, else when standard error
// is a terminal.
bool CliShowsProgress(bool force, bool quiet);
