#pragma once
// The program's job log: the library's job log with a level threshold. An entry is written when
// its level is at most the threshold (taken from Config.dat at start-up); the program writes its
// entries at level 2, so a threshold below 2 keeps the log empty and the file uncreated.

#include "Library/quenbyJobLog.h"

class TPrjJobLog : public TqbJobLog {
public:
  TPrjJobLog() = default;
  // The program's one job log, created on first use.
  static TPrjJobLog& Instance();

  unsigned LevelThreshold() const { return FLevelThreshold; }
  void SetLevelThreshold(unsigned level) { FLevelThreshold = level; }

  void LogAction(const QString& text, unsigned level);
  void LogProcEntry(const QString& className, const QString& methodName, unsigned level);
  void LogProcExit(const QString& className, const QString& methodName, unsigned level);

private:
  using TqbJobLog::LogAction;
  using TqbJobLog::LogProcEntry;
  using TqbJobLog::LogProcExit;

  unsigned FLevelThreshold = 0;
};
