/*
 * Filters the library log by level: each call writes only when its level is at most the threshold,
 * so level 2 with threshold 1 is dropped.
 */
#include "Source/System/JobLog_Prj.h"

TPrjJobLog& TPrjJobLog::Instance() {
  static TPrjJobLog log;
  return log;
}

void TPrjJobLog::LogAction(const QString& text, unsigned level) {
  if (level <= FLevelThreshold) TqbJobLog::LogAction(text);
}

void TPrjJobLog::LogProcEntry(const QString& className, const QString& methodName, unsigned level) {
  if (level <= FLevelThreshold) TqbJobLog::LogProcEntry(className, methodName);
}

void TPrjJobLog::LogProcExit(const QString& className, const QString& methodName, unsigned level) {
  if (level <= FLevelThreshold) TqbJobLog::LogProcExit(className, methodName);
}
