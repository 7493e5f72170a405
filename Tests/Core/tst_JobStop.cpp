// A job's progress may stop it while rows are read or compared: the read raises EqbJobStopped and
// leaves its connection usable, also when it ran ahead on a thread of its own (TConnectionSlot);
// a side stopped while it loads is closed as after a failed load, with no message, and the
// other side keeps its rows and statuses.
#include "Common/CompareFixture.h"
#include "Common/DbBackends.h"
#include "Library/quenbyJobProgress.h"
#include "Source/Data/ConnectionSlot_RV.h"
#include "Library/quenbyScriptedDialogs.h"
#include "Source/System/ExtraObjects/ChangeMarking_RV.h"
#include "Source/System/ExtraObjects/ScriptExec_Prj.h"

#include <QThread>
#include <QtTest>
#include <atomic>

namespace {

constexpr int Rows = 40000;

// Asks to stop once the step named `what` has reached `stopAt`; counts its reports and whether
// one came from another thread. Safe from any thread.
class TStopAt : public TqbJobProgress {
public:
  TStopAt(const QString& what, qint64 stopAt) : FWhat(what), FStopAt(stopAt) {}
  bool Step(const QString& what, qint64 done, qint64 total) override {
    Q_UNUSED(total);
    if (QThread::currentThread() != QCoreApplication::instance()->thread()) OtherThread = true;
    if (what != FWhat) return true;
    ++Reports;
    if (done < FStopAt) return true;
    Stopped = true;
    return false;
  }
  std::atomic<int> Reports{0};
  std::atomic<bool> OtherThread{false}, Stopped{false};

private:
  const QString FWhat;
  const qint64 FStopAt;
};

// The progress installed for the life of the object.
class TInstalled {
public:
  explicit TInstalled(TqbJobProgress* progress) : FBefore(SetJobProgress(progress)) {}
  ~TInstalled() { SetJobProgress(FBefore); }

private:
  TqbJobProgress* FBefore;
};

// n rows written by the database itself: Id 1..n, Qty Id * 7 (every changedEvery-th 0).
QString FillSql(const QString& table, int n, int changedEvery) {
  return QStringLiteral(
             "INSERT INTO %1 (Id, Qty) WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r WHERE i < %2) "
             "SELECT i, CASE WHEN i % %3 = 0 THEN 0 ELSE i * 7 END FROM r")
      .arg(table)
      .arg(n)
      .arg(changedEvery);
}

// Fills the scratch table T (Id, Qty) with n rows; MariaDB's recursion limit is raised first.
void FillScratch(TDbScratch& scratch, int n) {
  TDbConnection& db = scratch.Db();
  db.ExecSQL(QStringLiteral("CREATE TABLE T (Id BIGINT NOT NULL PRIMARY KEY, Qty INTEGER)"));
  if (scratch.IsMariaDB()) db.ExecSQL(QStringLiteral("SET SESSION max_recursive_iterations = %1").arg(n + 1));
  db.ExecSQL(FillSql(QStringLiteral("T"), n, 1000000));
}

// The item "big" over S (sourceRows rows, every seventh Qty different) and T (targetRows rows), its
// project loaded.
void MakeBigItem(TCompareFixture& f, int sourceRows, int targetRows) {
  f.RunSource(QStringLiteral("CREATE TABLE S (Id INTEGER NOT NULL PRIMARY KEY, Qty INTEGER)"));
  if (sourceRows > 0) f.RunSource(FillSql(QStringLiteral("S"), sourceRows, 7));
  f.RunTarget(QStringLiteral("CREATE TABLE T (Id INTEGER NOT NULL PRIMARY KEY, Qty INTEGER)"));
  f.RunTarget(FillSql(QStringLiteral("T"), targetRows, 1000000));
  f.AddItem(QStringLiteral("big"), QStringLiteral("SELECT Id, Qty FROM S"), QStringLiteral("SELECT Id, Qty FROM T"),
            QStringLiteral("Id"));
  f.LoadProject();
}

qint64 CountOf(TDbConnection& db, const QString& table) {
  const std::unique_ptr<TMemData> t = db.OpenQuery(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table));
  return t->Fields(1).AsLargeInt();
}

}  // namespace

class TestJobStop : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void wholeReadStops_data() { AddDbBackendRows(); }
  void wholeReadStops();
  void backgroundReadStops_data() { AddDbBackendRows(); }
  void backgroundReadStops();
  void stoppedLoadClosesTheSide_data();
  void stoppedLoadClosesTheSide();
  void stoppedPrefetchedTargetClosesIt_data();
  void stoppedPrefetchedTargetClosesIt();
  void lateStopLetsTheLoadEnd();
  void stoppedMarkingKeepsWhatItDid_data();
  void stoppedMarkingKeepsWhatItDid();
  void stoppedRunSaysWhatItLeft_data();
  void stoppedRunSaysWhatItLeft();
};

void TestJobStop::wholeReadStops() {
  DB_SCRATCH(scratch);
  TDbConnection& db = scratch.Db();
  FillScratch(scratch, Rows);
  TStopAt progress(QStringLiteral("rows read"), Rows / 2);
  {
    const TInstalled installed(&progress);
    QVERIFY_THROWS_EXCEPTION(EqbJobStopped, db.OpenQuery(QStringLiteral("SELECT Id, Qty FROM T ORDER BY Id")));
  }
  QVERIFY(progress.Stopped);
  // Told every ReadReportRows rows up to half way, not after.
  QCOMPARE(progress.Reports.load(), int((Rows / 2 + ReadReportRows - 1) / ReadReportRows));
  // The connection answers, reads and writes.
  QCOMPARE(CountOf(db, QStringLiteral("T")), qint64(Rows));
  db.ExecSQL(QStringLiteral("UPDATE T SET Qty = 1 WHERE Id = 1"));
  const std::unique_ptr<TMemData> all = db.OpenQuery(QStringLiteral("SELECT Id, Qty FROM T ORDER BY Id"));
  QCOMPARE(all->RecordCount(), Rows);
  QCOMPARE(all->Fields(2).AsLargeInt(), qint64(1));
}

void TestJobStop::backgroundReadStops() {
  DB_SCRATCH(scratch);
  FillScratch(scratch, Rows);
  const QString sql = QStringLiteral("SELECT Id, Qty FROM T ORDER BY Id");
  TStopAt progress(QStringLiteral("rows read"), Rows / 2);
  TConnectionSlot slot;
  slot.Reset(scratch.NewConnection());
  {
    const TInstalled installed(&progress);
    QVERIFY(slot.StartRead(sql));
    QVERIFY_THROWS_EXCEPTION(EqbJobStopped, slot.TakeRead(sql));
  }
  QVERIFY(progress.Stopped);
  // The read's thread told the rows itself.
  QVERIFY(progress.OtherThread);
  QVERIFY(!slot.HasRead());
  QVERIFY(slot.Connected());
  QCOMPARE(CountOf(*slot.Get(), QStringLiteral("T")), qint64(Rows));
  // A read started again runs to its end.
  QVERIFY(slot.StartRead(sql));
  const std::unique_ptr<TMemData> rows = slot.TakeRead(sql);
  QVERIFY(rows);
  QCOMPARE(rows->RecordCount(), Rows);
}

void TestJobStop::stoppedLoadClosesTheSide_data() {
  AddCompareBackendColumn();
  QTest::addColumn<QString>("step");
  for (TCompareBackend b : {cbSqliteEngine, cbOdbcSqlite})
    for (const char* step : {"loading the source", "rows read", "target rows compared"})
      QTest::addRow("%s, %s", qPrintable(CompareBackendName(b)), step) << b << QString::fromLatin1(step);
}

void TestJobStop::stoppedLoadClosesTheSide() {
  QFETCH(TCompareBackend, backend);
  QFETCH(QString, step);
  TCompareFixture f(backend);
  MakeBigItem(f, Rows, Rows);
  f.OpenTarget();
  const QStringList fields{QStringLiteral("Id"), QStringLiteral("Qty"), QStringLiteral("OnlyInDest"),
                           QStringLiteral("Difference"), QStringLiteral("NewField")};
  const QStringList targetBefore = TCompareFixture::Rows(f.dm.TargetTable(), fields);
  QCOMPARE(targetBefore.size(), Rows);

  TStopAt progress(step, step == QLatin1String("loading the source") ? 0 : Rows / 2);
  {
    const TInstalled installed(&progress);
    QVERIFY_THROWS_EXCEPTION(EqbJobStopped, f.OpenSource());
  }
  QVERIFY(progress.Stopped);
  QVERIFY(!f.dm.SourceTable().Active());
  QVERIFY(f.MessageTexts().isEmpty());
  QCOMPARE(TCompareFixture::Rows(f.dm.TargetTable(), fields), targetBefore);
  // The source's connection answers, and the side opens again.
  QVERIFY(f.dm.IsConnected(sdSource));
  QCOMPARE(CountOf(*f.dm.Connection(sdSource), QStringLiteral("S")), qint64(Rows));
  f.OpenSource();
  QCOMPARE(f.dm.SourceTable().RecordCount(), Rows);
  QCOMPARE(f.TargetStatus(QStringLiteral("Id"), QStringLiteral("7"), QStringLiteral("Difference")), QStringLiteral("1"));
  QCOMPARE(f.TargetStatus(QStringLiteral("Id"), QStringLiteral("8"), QStringLiteral("Difference")), QStringLiteral("0"));
}

void TestJobStop::stoppedPrefetchedTargetClosesIt_data() {
  QTest::addColumn<QString>("step");
  QTest::addColumn<qint64>("stopAt");
  QTest::newRow("while its rows are read") << QStringLiteral("rows read") << qint64(Rows / 2);
  QTest::newRow("before its rows are taken") << QStringLiteral("loading the target") << qint64(0);
}

void TestJobStop::stoppedPrefetchedTargetClosesIt() {
  QFETCH(QString, step);
  QFETCH(qint64, stopAt);
  // The target's query runs on a thread of its own while the source loads (SQLite engine only).
  TCompareFixture f(cbSqliteEngine);
  MakeBigItem(f, 100, Rows);
  f.dm.Connect(sdSource, true, false, false);
  f.dm.Connect(sdTarget, true, false, false);
  QVERIFY(f.dm.IsConnected(sdSource) && f.dm.IsConnected(sdTarget));

  TStopAt progress(step, stopAt);
  {
    const TInstalled installed(&progress);
    f.dm.PrefetchTargetQuery();
    f.OpenSource();
    QVERIFY_THROWS_EXCEPTION(EqbJobStopped, f.OpenTarget());
  }
  QVERIFY(progress.Stopped);
  if (step == QLatin1String("rows read")) QVERIFY(progress.OtherThread);
  QVERIFY(!f.dm.TargetTable().Active());
  QVERIFY(f.MessageTexts().isEmpty());
  QCOMPARE(f.dm.SourceTable().RecordCount(), 100);
  // The read that ran ahead is gone: the next load reads the target as it is now.
  f.RunTarget(QStringLiteral("INSERT INTO T (Id, Qty) VALUES (%1, 1)").arg(Rows + 1));
  f.OpenTarget();
  QCOMPARE(f.dm.TargetTable().RecordCount(), Rows + 1);
}

void TestJobStop::lateStopLetsTheLoadEnd() {
  // A stop asked in the source's pass, after the target's statuses were written, lets the load
  // end: the next step of the job stops.
  TCompareFixture f(cbSqliteEngine);
  MakeBigItem(f, Rows, Rows);
  f.OpenTarget();
  TStopAt progress(QStringLiteral("source rows compared"), 1);
  {
    const TInstalled installed(&progress);
    f.OpenSource();
    QVERIFY(progress.Stopped);
    QVERIFY_THROWS_EXCEPTION(EqbJobStopped, ReportJobProgress(QStringLiteral("source rows compared"), 2));
  }
  QCOMPARE(f.dm.SourceTable().RecordCount(), Rows);
  QCOMPARE(f.TargetStatus(QStringLiteral("Id"), QStringLiteral("7"), QStringLiteral("Difference")), QStringLiteral("1"));
  QCOMPARE(f.SourceStatus(QStringLiteral("Id"), QStringLiteral("7")), QStringLiteral("0"));
}

void TestJobStop::stoppedMarkingKeepsWhatItDid_data() {
  QTest::addColumn<bool>("bulk");
  QTest::addColumn<qint64>("stopAt");
  QTest::addColumn<int>("marked");
  // Before anything is written nothing is marked; row by row, the rows before the stop are.
  QTest::newRow("bulk, at its start") << true << qint64(0) << 0;
  QTest::newRow("row by row, at its start") << false << qint64(0) << 0;
  QTest::newRow("row by row, after 512 rows") << false << qint64(512) << 512;
}

void TestJobStop::stoppedMarkingKeepsWhatItDid() {
  QFETCH(bool, bulk);
  QFETCH(qint64, stopAt);
  QFETCH(int, marked);
  TCompareFixture f(cbSqliteEngine);
  MakeBigItem(f, 0, 2000);
  f.OpenTarget();
  f.OpenSource();
  f.actions.Marking().SetBulkAllowed(bulk);
  TStopAt progress(QStringLiteral("marking rows for deletion"), stopAt);
  {
    const TInstalled installed(&progress);
    QVERIFY_THROWS_EXCEPTION(EqbJobStopped, f.actions.Marking().DeleteDestOnlyRecords());
  }
  QVERIFY(progress.Stopped);
  const TMemData& target = f.dm.TargetTable();
  const int del = target.FieldByName(QStringLiteral("Del")).Index();
  int count = 0;
  for (int row = 0; row < target.RecordCount(); ++row) count += !target.IsNullAt(row, del) && target.BoolAt(row, del);
  QCOMPARE(count, marked);
  for (int row = 0; row < marked; ++row) QVERIFY(target.BoolAt(row, del));
  QVERIFY(f.MessageTexts().isEmpty());
  // The action runs to its end afterwards.
  f.actions.Marking().DeleteDestOnlyRecords();
  count = 0;
  for (int row = 0; row < target.RecordCount(); ++row) count += !target.IsNullAt(row, del) && target.BoolAt(row, del);
  QCOMPARE(count, 2000);
}

void TestJobStop::stoppedRunSaysWhatItLeft_data() {
  AddDbBackendColumn();
  QTest::addColumn<bool>("autoCommit");
  for (TDbBackend backend : AllDbBackends())
    for (bool autoCommit : {false, true})
      QTest::addRow("%s, %s", qPrintable(DbBackendName(backend)), autoCommit ? "auto-commit" : "one transaction")
          << backend << autoCommit;
}

void TestJobStop::stoppedRunSaysWhatItLeft() {
  QFETCH(bool, autoCommit);
  DB_SCRATCH(scratch);
  TqbScopedScriptedDialogs dialogs;
  scratch.Db().ExecSQL(QStringLiteral("CREATE TABLE X (Id INTEGER NOT NULL PRIMARY KEY)"));
  QString script;
  for (int i = 1; i <= 10; ++i) script += QStringLiteral("INSERT INTO X VALUES (%1);\n").arg(i);
  TMemScriptEditor editor(script);
  editor.SetOptions({false, false, true, autoCommit});
  TScriptRunContext context;
  context.Target = &scratch.Db();
  context.TargetAlias = scratch.Alias();
  context.LogFileName = scratch.TempPath() + QStringLiteral("/exec.log");
  dialogs.AnswerMessage(mrOk, false, "stopped on request");
  // Told before each statement: the fourth is never sent.
  TStopAt progress(QStringLiteral("statements run"), 3);
  TScriptRunResult r;
  {
    const TInstalled installed(&progress);
    r = ExecuteScript(editor, context);
  }
  QCOMPARE(r.Outcome, roFailed);
  QCOMPARE(dialogs.Messages().size(), 1);
  QCOMPARE(dialogs.Messages().at(0).Request.Text, r.ErrorMessage);
  QVERIFY(!scratch.Db().InTransaction());
  const qint64 rows = CountOf(scratch.Db(), QStringLiteral("X"));
  if (autoCommit) {
    QCOMPARE(r.ErrorMessage, QStringLiteral("The run was stopped on request: the 3 statement(s) run before stay in the "
                                            "database (auto-commit)."));
    QCOMPARE(rows, qint64(3));
  } else {
    QCOMPARE(r.ErrorMessage,
             QStringLiteral("The run was stopped on request: its transaction was rolled back, nothing was changed."));
    QCOMPARE(rows, qint64(0));
  }
}

QTEST_GUILESS_MAIN(TestJobStop)
#include "tst_JobStop.moc"
