#pragma once
// Scope helpers of the comparison and action modules: busy mode, the suspension of a table's
// attached controls and a flag set for a scope, all undone on every exit path. The loading
// operations of TDM (a side loaded or closed, its lookup fields) are implemented in
// DMLoading_Prj.cpp.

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

// Sets a flag for the life of the object, then gives it back its former value.
class TFlagGuard {
public:
  explicit TFlagGuard(bool& flag, bool value = true) : FFlag(flag), FOld(flag) { flag = value; }
  ~TFlagGuard() { FFlag = FOld; }
  TFlagGuard(const TFlagGuard&) = delete;
  TFlagGuard& operator=(const TFlagGuard&) = delete;

private:
  bool& FFlag;
  bool FOld;
};

// Sets a Boolean field of the row in edit state when its value differs.
inline void SetBool(TField& field, bool value) {
  if (field.IsNull() || field.AsBoolean() != value) field.SetValue(value);
}
