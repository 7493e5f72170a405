/*
 * Keeps a busy-cursor stack for the progress unit, separate from the TqbUtils stack, and turns a
 * push on a full stack into ERuntimeError.
 */
#include "Library/quenbyProgress.h"

#include "Library/quenbyExceptions.h"

namespace {

TqbCursorStack& ProgressBusyStack() {
  static TqbCursorStack stack;
  return stack;
}

}  // namespace

void TqbProgress::MakeBusy() {
  if (!ProgressBusyStack().Push()) throw ERuntimeError(QStringLiteral("Illegal state found in operation MakeBusy"));
}

void TqbProgress::MakeIdle() { ProgressBusyStack().Pop(); }

int TqbProgress::BusyDepth() { return ProgressBusyStack().Count(); }
