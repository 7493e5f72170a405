#pragma once
// Scope helpers of the comparison and action modules: busy mode and the suspension of a table's
// attached controls, both undone on every exit path. The loading, comparing and counting
// operations of TDM are implemented in DMLoading_Prj.cpp.

#include "Source/System/ExtraObjects/DM_Prj.h"

// MakeBusy for the life of the object, MakeIdle after.
class TBusyMode {
public:
  TBusyMode();
  ~TBusyMode();
  TBusyMode(const TBusyMode&) = delete;
  TBusyMode& operator=(const TBusyMode&) = delete;
};

// Suspends the controls of a table (when it is open) and, at the end, goes back to the
// remembered bookmark and resumes them.
class TTableSuspension {
public:
  explicit TTableSuspension(TMemData& table, bool keepPosition = true);
  ~TTableSuspension();
  TTableSuspension(const TTableSuspension&) = delete;
  TTableSuspension& operator=(const TTableSuspension&) = delete;

private:
  TMemData& FTable;
  QString FBookmark;
  bool FKeep;
};
