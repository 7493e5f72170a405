#pragma once
// The progress unit's busy cursor: a stack of its own, like TqbUtils::MakeBusy, used by the
// lookup dialogs. An overflow here is an error, not a question.

#include "Library/quenbyExceptions.h"
#include "Library/quenbyUtils.h"

class TqbProgress {
public:
  // Saves the cursor and shows the hourglass; on a full stack (10 entries) raises ERuntimeError
  // "Illegal state found in operation MakeBusy" and changes nothing.
  static void MakeBusy();
  // Puts back the cursor saved by the matching MakeBusy; does nothing without one.
  static void MakeIdle();
  static int BusyDepth();
};
