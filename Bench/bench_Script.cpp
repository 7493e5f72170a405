// Statement generation and script execution for N target rows: a third of them changed and
// marked for update, a third marked for deletion, N/3 new rows; then the script is cut into
// statements and run on a SQLite file through the embedded engine in one transaction.
//   bench_Script [N] [--keep FILE] [--repeat K] [--generate-only]      (N default 100000)
// --keep writes the generated script to FILE, UTF-8 (to compare the scripts of two builds byte
// for byte). --repeat runs the generation K times, into the line list and into a UTF-8 sink as
// the command line writes a script, and reports the best time of each (the machine is shared and
// noisy). --generate-only stops after the generation.
#include "Source/Data/DbConnection_RV.h"
#include "Source/System/ExtraObjects/SQLGen_Prj.h"
#include "Source/System/ExtraObjects/ScriptExec_Prj.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

void AddFields(TMemData& t, bool status) {
  if (status)
    for (const char* name : {"OnlyInDest", "Difference", "NewField", "UpdateField", "Del"})
      t.AddField(QString::fromLatin1(name), ftBoolean).Tag = StatusFieldTag;
  t.AddField("id", ftInteger);
  t.AddField("name", ftString, 40);
  t.AddField("amount", ftFloat);
  t.AddField("changed", ftDateTime);
}

void Phase(const char* name, QElapsedTimer& timer) {
  std::printf("%-28s %8.3f s\n", name, double(timer.nsecsElapsed()) / 1e9);
  timer.restart();
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  int n = 100000;
  int repeat = 1;
  bool generateOnly = false;
  QString keep;
  const QStringList args = app.arguments();
  for (int i = 1; i < args.size(); ++i) {
    if (args[i] == QLatin1String("--keep") && i + 1 < args.size()) keep = args[++i];
    else if (args[i] == QLatin1String("--repeat") && i + 1 < args.size()) repeat = std::max(1, args[++i].toInt());
    else if (args[i] == QLatin1String("--generate-only")) generateOnly = true;
    else n = args[i].toInt();
  }
  QElapsedTimer timer, total;
  timer.start();
  total.start();

  TMemData target("DestMemData"), orig("OrigMemData");
  AddFields(target, true);
  AddFields(orig, true);
  target.Open();
  orig.Open();
  TTimeStamp ts;
  ts.Year = 2026;
  ts.Month = 3;
  ts.Day = 1;
  ts.Hour = 13;
  ts.Minute = 45;
  ts.Fraction = 125000000;
  {
    TMemDataWriter wo(orig, n), wt(target, n + n / 3);
    for (int i = 0; i < n; ++i) {
      const QString name = QStringLiteral("Name 'quoted'; %1").arg(i);
      wo.BeginRow();
      wo.SetInt64(6, i);
      wo.SetText(7, name);
      wo.SetDouble(8, i / 3.0);
      wo.SetTimeStamp(9, ts);
      wo.EndRow();
      wt.BeginRow();
      wt.SetBool(3, false);
      wt.SetBool(4, i % 3 == 0);
      wt.SetBool(5, i % 3 == 1);
      wt.SetInt64(6, i);
      wt.SetText(7, i % 3 == 0 ? name + QStringLiteral(" changed") : name);
      wt.SetDouble(8, i / 3.0);
      wt.SetTimeStamp(9, ts);
      wt.EndRow();
    }
    for (int i = n; i < n + n / 3; ++i) {
      wt.BeginRow();
      wt.SetBool(3, true);
      wt.SetInt64(6, i);
      wt.SetText(7, QStringLiteral("New */ row %1").arg(i));
      wt.SetDouble(8, 0.1);
      wt.SetNull(9);
      wt.EndRow();
    }
  }
  Phase("fill row tables", timer);

  TStatementInput in;
  in.Target = &target;
  in.Orig = &orig;
  in.QueryFields = {"id", "name", "amount", "changed"};
  in.TableName = "t";
  in.ItemName = "Bench";
  in.KeySpec = "id";
  TStatementOutput out = GenerateStatements(in);
  double best = double(timer.nsecsElapsed()) / 1e9;
  for (int i = 1; i < repeat; ++i) {
    timer.restart();
    out = GenerateStatements(in);
    best = std::min(best, double(timer.nsecsElapsed()) / 1e9);
  }
  std::printf("%-28s %8.3f s\n", "GenerateStatements", best);
  std::printf("  %d updates, %d inserts, %d deletes\n", out.Updates, out.Inserts, out.Deletes);
  if (repeat > 1) {
    // As rowvane-cli writes a script: each line to UTF-8 into a buffer written out per megabyte.
    TStatementInput sunk = in;
    QByteArray buffer;
    qint64 written = 0;
    sunk.LineSink = [&](QString&& line) {
      buffer += line.toUtf8();
      buffer += '\n';
      if (buffer.size() >= (1 << 20)) {
        written += buffer.size();
        buffer.clear();
      }
    };
    double bestSunk = 1e300;
    for (int i = 0; i < repeat; ++i) {
      written = 0;
      buffer.clear();
      timer.restart();
      GenerateStatements(sunk);
      bestSunk = std::min(bestSunk, double(timer.nsecsElapsed()) / 1e9);
    }
    std::printf("%-28s %8.3f s   (%lld bytes)\n", "GenerateStatements, sink", bestSunk, written + buffer.size());
  }
  timer.restart();
  if (generateOnly) return 0;

  const QString script = out.Lines.join(QStringLiteral("\r\n"));
  const QList<TScriptPiece> pieces = SplitScript(script);
  Phase("SplitScript", timer);
  std::printf("  %lld pieces, %lld characters\n", qlonglong(pieces.size()), qlonglong(script.size()));
  if (!keep.isEmpty()) {
    QFile f(keep);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(script.toUtf8()) < 0)
      std::printf("could not keep the script as %s\n", qPrintable(keep));
    timer.restart();
  }

  QTemporaryDir dir;
  const QString file = dir.filePath("bench.db");
  {
    QFile f(file);
    f.open(QIODevice::WriteOnly);
  }
  std::unique_ptr<TDbConnection> db = CreateConnectionForAlias("sqlite:" + file);
  db->Connect();
  db->ExecSQL("CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(40), amount DOUBLE PRECISION, changed TIMESTAMP)");
  db->BeginTrans();
  for (int i = 0; i < n; ++i) db->ExecSQL(QStringLiteral("INSERT INTO t VALUES (%1, 'x', 0, NULL)").arg(i));
  db->CommitTrans();
  Phase("prepare target file", timer);

  TMemScriptEditor editor(script);
  TScriptRunContext context;
  context.Target = db.get();
  context.LogFileName = dir.filePath("bench.log");
  const TScriptRunResult run = ExecuteScript(editor, context);
  Phase("ExecuteScript (logged)", timer);
  std::printf("  %s, %d statements executed\n", run.Outcome == roSucceeded ? "succeeded" : "failed", run.Executed);
  std::printf("%-28s %8.3f s\n", "total", double(total.nsecsElapsed()) / 1e9);
  return run.Outcome == roSucceeded ? 0 : 1;
}
