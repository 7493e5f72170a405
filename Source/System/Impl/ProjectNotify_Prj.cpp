/*
 * Forwards the two project notifications synchronously to one global listener that it does not
 * own.
 */
#include "Source/System/Impl/ProjectNotify_Prj.h"

namespace {
TProjectStateListener* GListener = nullptr;
bool GModifiedGuard = false;
}  // namespace

TProjectStateListener* SetProjectStateListener(TProjectStateListener* listener) {
  TProjectStateListener* previous = GListener;
  GListener = listener;
  return previous;
}

TProjectStateListener* ProjectStateListener() { return GListener; }

void NotifyProjectModified() {
  if (!GListener || GModifiedGuard) return;
  GModifiedGuard = true;
  // The guard is cleared on every exit, including an exception from the listener, so later
  // notifications still go out.
  struct TClear {
    ~TClear() { GModifiedGuard = false; }
  } clear;
  GListener->ProjectModified();
}

void NotifyProjectClean() {
  if (GListener) GListener->ProjectClean();
}
