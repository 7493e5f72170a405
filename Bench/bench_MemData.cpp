// Speed and memory of the in-memory table: bench_MemData [rows] (default 1000000).
// Builds a table of ten data fields through TMemDataWriter and times filling, copying (shared
// columns), a Locate of every key, the first write to a copy (which detaches one column), and
// a text file round trip. Prints rows per second per phase and the peak resident memory.

#include "Source/Data/MemData_RV.h"
#include "Bench/BenchCommon.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>

namespace {

// A row count of 0 marks a phase that is not measured per row, and only its milliseconds are
// printed. For example, 250 ms for 1000000 rows prints 4000000 rows/s.
void Report(const char* phase, qint64 nanoseconds, qint64 rows) {
  const double seconds = double(nanoseconds) / 1e9;
  if (rows > 0) std::printf("%-34s %12.3f ms  %14.0f rows/s\n", phase, seconds * 1e3, seconds > 0 ? double(rows) / seconds : 0.0);
  else std::printf("%-34s %12.3f ms\n", phase, seconds * 1e3);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // atoi gives 0 for a non-numeric argument, and unlike bench_Load the count is not checked here.
  const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
  std::printf("bench_MemData: %d rows, 10 data fields\n", rows);
  std::printf("peak RSS at start: %ld kB\n", PeakRssKb());

  // The order of the AddField calls fixes the 1-based field numbers the writer uses below: Key is
  // 1, Name is 6, Note is 7, Amount is 8, Stamp is 9 and Flag is 10.
  TMemData table(QStringLiteral("Bench"));
  table.AddField(QStringLiteral("Key"), ftInteger);
  table.AddField(QStringLiteral("Qty"), ftInteger);
  table.AddField(QStringLiteral("Big"), ftLargeint);
  table.AddField(QStringLiteral("Price"), ftFloat);
  table.AddField(QStringLiteral("Rate"), ftCurrency);
  table.AddField(QStringLiteral("Name"), ftString, 40);
  table.AddField(QStringLiteral("Note"), ftWideString, 80);
  table.AddField(QStringLiteral("Amount"), ftFMTBcd);
  table.AddField(QStringLiteral("Stamp"), ftTimeStamp);
  table.AddField(QStringLiteral("Flag"), ftBoolean);
  table.Open();

  QElapsedTimer timer;
  timer.start();
  {
    // The block ends the writer's life before the fill time is read, so any work its destructor
    // does is counted in the fill phase.
    TMemDataWriter writer(table, rows);
    QString name, note, amount;
    for (int i = 0; i < rows; ++i) {
      writer.BeginRow();
      writer.SetInt64(1, i);
      writer.SetInt64(2, i % 1000);
      writer.SetInt64(3, qint64(i) * 1000003);
      writer.SetDouble(4, i * 0.25);
      writer.SetDouble(5, i / 7.0);
      name = QStringLiteral("Customer %1").arg(i);
      writer.SetText(6, name);
      // Every tenth row (i = 0, 10, 20, …) gets a null Note, so the Note column holds nulls as
      // well as text.
      if (i % 10 == 0) writer.SetNull(7);
      else {
        note = QStringLiteral("Note for row number %1").arg(i);
        writer.SetText(7, note);
      }
      // The amount is written as text into the FMTBcd field; for example, i = 42 gives "42.50".
      amount = QString::number(i) + QStringLiteral(".50");
      writer.SetText(8, amount);
      // A fresh timestamp is built for each row; for example, i = 13 gives month 2, day 14, hour
      // 13 and Fraction 13000.
      TTimeStamp ts;
      ts.Year = 2026;
      ts.Month = quint8(1 + i % 12);
      ts.Day = quint8(1 + i % 28);
      ts.Hour = quint8(i % 24);
      ts.Fraction = quint32(i % 1000) * 1000;
      writer.SetTimeStamp(9, ts);
      writer.SetBool(10, i % 2 == 0);
      writer.EndRow();
    }
  }
  Report("fill (TMemDataWriter)", timer.nsecsElapsed(), rows);
  std::printf("peak RSS after fill: %ld kB\n", PeakRssKb());

  timer.restart();
  std::unique_ptr<TMemData> clone = table.Clone(QStringLiteral("Clone"), true);
  Report("Clone(withRows)", timer.nsecsElapsed(), 0);

  // Passing false clones only the structure. The empty copy is opened, then filled by
  // CopyFromDataSet, which is the part being timed.
  std::unique_ptr<TMemData> copy = table.Clone(QStringLiteral("Copy"), false);
  copy->Open();
  timer.restart();
  copy->CopyFromDataSet(table);
  Report("CopyFromDataSet (into empty table)", timer.nsecsElapsed(), 0);
  std::printf("peak RSS after copies: %ld kB\n", PeakRssKb());

  timer.restart();
  int found = 0;
  // The int QVariant matches the ftInteger Key field. Any key that is not found is reported after
  // the phase.
  for (int i = 0; i < rows; ++i) found += table.Locate(QStringLiteral("Key"), QVariant(i)) ? 1 : 0;
  Report("Locate every key (index built)", timer.nsecsElapsed(), rows);
  if (found != rows) std::printf("ERROR: found %d of %d keys\n", found, rows);

  timer.restart();
  found = 0;
  // The keys are searched from last to first, and each name is upper-cased. A match therefore
  // depends on the case-insensitive option set through TLocateOptions{true}; for example,
  // "CUSTOMER 5" must match the stored "Customer 5".
  for (int i = rows - 1; i >= 0; --i)
    found += copy->LocateRow(QStringLiteral("Key;Name"), QVariantList{i, QStringLiteral("CUSTOMER %1").arg(i)},
                             TLocateOptions{true}) >= 0
                 ? 1
                 : 0;
  Report("LocateRow Key;Name, case-insens.", timer.nsecsElapsed(), rows);
  if (found != rows) std::printf("ERROR: found %d of %d composite keys\n", found, rows);

  timer.restart();
  // This edits the last row of the copy. Timing a second edit straight after gives a baseline to
  // compare the first edit against.
  copy->Last();
  copy->Edit();
  copy->FieldByName(QStringLiteral("Name")).SetValue(QStringLiteral("changed"));
  copy->Post();
  Report("first edit of the copy (detach)", timer.nsecsElapsed(), 0);
  timer.restart();
  copy->Edit();
  copy->FieldByName(QStringLiteral("Name")).SetValue(QStringLiteral("changed again"));
  copy->Post();
  Report("second edit of the copy", timer.nsecsElapsed(), 0);
  // This confirms that editing the copy left the original table's last row unchanged.
  if (table.TextAt(rows - 1, 6) == u"changed") std::printf("ERROR: the original changed\n");

  // The temporary directory and its text file are deleted when `dir` goes out of scope at the end
  // of main.
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("bench.txt"));
  timer.restart();
  table.SaveToTextFile(file);
  Report("SaveToTextFile", timer.nsecsElapsed(), rows);
  std::printf("file size: %lld bytes\n", QFile(file).size());
  TMemData loaded(QStringLiteral("Loaded"));
  timer.restart();
  loaded.LoadFromTextFile(file);
  Report("LoadFromTextFile", timer.nsecsElapsed(), rows);
  // A round trip that loses or adds rows prints an error, but the exit code stays 0.
  if (loaded.RecordCount() != rows) std::printf("ERROR: loaded %d rows\n", loaded.RecordCount());

  // Printed last, so the peak covers every phase, including the table, the clone, the copy and the
  // loaded table.
  std::printf("peak RSS (VmHWM): %ld kB\n", PeakRssKb());
  return 0;
}
