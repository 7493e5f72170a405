#pragma once
// What the benchmark programs share: the process's peak resident memory and processor time, and
// a stop on any SQLite error while they write their test databases.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <sqlite3.h>
#include <sys/resource.h>

// VmHWM of /proc/self/status in kB; -1 when it cannot be read.
inline long PeakRssKb() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
  return -1;
}

// The same as text, "123456 kB", or "?".
inline QString PeakRss() {
  const long kb = PeakRssKb();
  return kb < 0 ? QStringLiteral("?") : QStringLiteral("%1 kB").arg(kb);
}

// Processor time of this process so far (all its threads, user and system), in seconds.
inline double ProcessCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Ends the program with SQLite's message unless rc reports success.
inline void Check(sqlite3* db, int rc) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
    std::exit(1);
  }
}
