// The status bar's progress of a running job: the bar shows the step's text and figures (a busy
// indicator without a total), steps from another thread only store their figures, input to
// anything but the Cancel button is swallowed while the job runs, Cancel makes the next step stop
// the job, and the bar goes when the job ends. In the real main window: a side over a table of
// 50,000 rows, cancelled from its first step, ends closed with no message, and opens again.

#include "Common/MainWindowFixture.h"
#include "Common/TestEnvironment.h"
#include "Library/quenbyJobProgress.h"
#include "Library/quenbyScriptedDialogs.h"
#include "Library/quenbyUtils.h"
#include "Source/Data/SqliteConnection_RV.h"
#include "Source/Entities/MergeItemBase_RV.h"
#include "Source/Entities/PrjData_RV.h"
#include "Source/System/AppModules_RV.h"
#include "Source/System/ExtraObjects/DM_Prj.h"
#include "Source/System/ExtraObjects/Preferences_RV.h"
#include "Source/UI/JobProgressBar_RV.h"
#include "Source/UI/MainF_RV.h"
#include "Source/UI/StatusBar_Prj.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>
#include <thread>

namespace {

// A busy period of the program, as the desktop's jobs begin one.
class TBusy {
public:
  TBusy() { TqbUtils::MakeBusy(); }
  ~TBusy() { TqbUtils::MakeIdle(); }
};

// A window with a line edit, a button and the bar, the bar the job host.
struct TBarWindow {
  QWidget Window;
  QLineEdit* Edit;
  QPushButton* Other;
  TJobProgressBar* Bar;
  TqbJobHost* Before;
  TBarWindow() {
    auto* layout = new QVBoxLayout(&Window);
    Edit = new QLineEdit(&Window);
    Other = new QPushButton(QStringLiteral("Other"), &Window);
    Bar = new TJobProgressBar(&Window);
    layout->addWidget(Edit);
    layout->addWidget(Other);
    layout->addWidget(Bar);
    Window.resize(500, 200);
    Window.show();
    Before = SetJobHost(Bar);
  }
  ~TBarWindow() { SetJobHost(Before); }
};

}  // namespace

class TestJobProgressBar : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void initTestCase() {
    UseTestProgramFolder();
    QDir().mkpath(TestHome() + QStringLiteral("/appdata"));
  }
  void showsTheStepsFigures();
  void otherThreadsStoreFiguresOnly();
  void inputIsSwallowedButCancel();
  void cancelledLoadInTheMainWindow();
};

void TestJobProgressBar::showsTheStepsFigures() {
  TBarWindow w;
  QVERIFY(w.Bar->isHidden());
  {
    TBusy busy;
    QVERIFY(w.Bar->JobRunning());
    QCOMPARE(JobProgress(), static_cast<TqbJobProgress*>(w.Bar));
    // Shown at the first step; no total: a busy indicator.
    ReportJobProgress(QStringLiteral("rows read"), 8192);
    QVERIFY(w.Bar->isVisible());
    QCOMPARE(w.Bar->TextLabel()->text(), QStringLiteral("Rows read: ") + QLocale().toString(8192));
    QCOMPARE(w.Bar->Bar()->maximum(), 0);
    // With a total: the share done.
    QTest::qWait(TJobProgressBar::PumpInterval + 20);
    ReportJobProgress(QStringLiteral("target rows compared"), 25000, 50000);
    QCOMPARE(w.Bar->TextLabel()->text(),
             QStringLiteral("Target rows compared: %1 of %2").arg(QLocale().toString(25000), QLocale().toString(50000)));
    QCOMPARE(w.Bar->Bar()->maximum(), 1000);
    QCOMPARE(w.Bar->Bar()->value(), 500);
    // Nested busy periods are one job.
    {
      TBusy inner;
      QVERIFY(w.Bar->isVisible());
    }
    QVERIFY(w.Bar->JobRunning());
  }
  QVERIFY(w.Bar->isHidden());
  QVERIFY(!w.Bar->JobRunning());
  QCOMPARE(JobProgress(), nullptr);
}

void TestJobProgressBar::otherThreadsStoreFiguresOnly() {
  TBarWindow w;
  TBusy busy;
  ReportJobProgress(QStringLiteral("loading the target"), 0);
  QTest::qWait(TJobProgressBar::PumpInterval + 20);
  bool answered = false;
  std::thread other([&answered] { answered = StepProcessJobProgress(QStringLiteral("rows read"), 16384); });
  other.join();
  QVERIFY(answered);
  // Not shown by the other thread: the next step here shows the figures.
  QCOMPARE(w.Bar->TextLabel()->text(), QStringLiteral("Loading the target"));
  w.Bar->Cancel();
  std::thread again([&answered] { answered = StepProcessJobProgress(QStringLiteral("rows read"), 24576); });
  again.join();
  QVERIFY(!answered);
}

void TestJobProgressBar::inputIsSwallowedButCancel() {
  TBarWindow w;
  int otherClicks = 0;
  connect(w.Other, &QPushButton::clicked, this, [&otherClicks] { ++otherClicks; });
  {
    TBusy busy;
    ReportJobProgress(QStringLiteral("rows read"), 8192);
    QTest::keyClicks(w.Edit, QStringLiteral("abc"));
    QTest::mouseClick(w.Other, Qt::LeftButton);
    QCOMPARE(w.Edit->text(), QString());
    QCOMPARE(otherClicks, 0);
    // The Cancel button answers: the next step says to stop.
    QTest::mouseClick(w.Bar->CancelButton(), Qt::LeftButton);
    QVERIFY(w.Bar->Cancelled());
    QVERIFY_THROWS_EXCEPTION(EqbJobStopped, ReportJobProgress(QStringLiteral("rows read"), 16384));
  }
  QVERIFY(w.Bar->isHidden());
  // After the job, input goes where it goes.
  QTest::keyClicks(w.Edit, QStringLiteral("abc"));
  QTest::mouseClick(w.Other, Qt::LeftButton);
  QCOMPARE(w.Edit->text(), QStringLiteral("abc"));
  QCOMPARE(otherClicks, 1);
  // The next job starts afresh.
  TBusy busy;
  QVERIFY(!w.Bar->Cancelled());
  ReportJobProgress(QStringLiteral("rows read"), 8192);
}

void TestJobProgressBar::cancelledLoadInTheMainWindow() {
  TPreferences& p = TPreferences::Instance();
  p.SetLoadLastPrjAtStartup(false);
  p.SetAutoCreateEmptyPrjAtStartup(false);
  p.SetShowDemoPanelAtStartup(false);
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QString source = dir.filePath(QStringLiteral("source.db")), target = dir.filePath(QStringLiteral("target.db"));
  constexpr int Rows = 50000;
  {
    TSqliteConnection db(source, TSqliteConnection::omCreate);
    db.Connect();
    db.ExecSQL(QStringLiteral("CREATE TABLE Big (Id INTEGER PRIMARY KEY, Name VARCHAR(30))"));
    db.ExecSQL(QStringLiteral("INSERT INTO Big (Id, Name) WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r WHERE "
                              "i < %1) SELECT i, 'name ' || i FROM r")
                   .arg(Rows));
  }
  {
    TSqliteConnection db(target, TSqliteConnection::omCreate);
    db.Connect();
    db.ExecSQL(QStringLiteral("CREATE TABLE Big (Id INTEGER PRIMARY KEY, Name VARCHAR(30)); INSERT INTO Big VALUES (1, 'one')"));
  }
  TqbScopedScriptedDialogs dialogs;
  TAppModules modules(TAppModules::muDesktop);
  TMainForm form(modules);
  form.resize(1280, 900);
  form.show();
  form.FormShow();
  QCoreApplication::processEvents();
  form.ActionNamed(QStringLiteral("PrjNewAction"))->trigger();
  TDM& dm = modules.DM();
  TPrjData& project = *dm.Project();
  project.SetSourceDBAlias(QStringLiteral("sqlite:") + source);
  project.SetDestDBAlias(QStringLiteral("sqlite:") + target);
  AddWholeTableItem(project, QStringLiteral("Big"), QStringLiteral("Id"));
  dm.LoadProjectIntoTables(&project);
  dm.TablesMemData.Locate(QStringLiteral("RecId"), project.Count());
  form.ActionNamed(QStringLiteral("OpenTargetAction"))->trigger();
  QCOMPARE(dm.TargetTable().RecordCount(), 1);

  // At the job's first step that shows the bar: what it shows, then a click on Cancel.
  TJobProgressBar* bar = form.JobBar();
  QString shownText;
  bool shown = false;
  QTimer poll;
  poll.setInterval(0);
  connect(&poll, &QTimer::timeout, this, [&] {
    if (!bar->JobRunning() || !bar->isVisible()) return;
    poll.stop();
    shown = true;
    shownText = bar->TextLabel()->text();
    QTest::mouseClick(bar->CancelButton(), Qt::LeftButton);
  });
  poll.start();
  form.ActionNamed(QStringLiteral("OpenSourceAction"))->trigger();
  poll.stop();

  QVERIFY(shown);
  QCOMPARE(shownText, QStringLiteral("Loading the source"));
  QVERIFY(!dm.SourceTable().Active());
  QVERIFY(bar->isHidden());
  QVERIFY(!bar->JobRunning());
  QCOMPARE(form.RVStatusBar()->PanelText(TFrameSeam::spHint), QStringLiteral("Cancelled"));
  QVERIFY(dialogs.Messages().isEmpty());
  QCOMPARE(dm.TargetTable().RecordCount(), 1);

  // Painting suspended within a job stops the client area, not the status bar.
  {
    TBusy busy;
    form.SuspendPainting();
    QVERIFY(!form.centralWidget()->updatesEnabled());
    QVERIFY(bar->updatesEnabled());
    form.ResumePainting();
    QVERIFY(form.centralWidget()->updatesEnabled());
  }

  // Work posted from the event loop while a job runs waits for its end.
  {
    bool ran = false;
    {
      TBusy busy;
      form.WhenNoJob([&ran] { ran = true; });
      ReportJobProgress(QStringLiteral("rows read"), 8192);
      QTest::qWait(3 * TJobProgressBar::PumpInterval);
      QVERIFY(!ran);
    }
    QTRY_VERIFY(ran);
  }

  // The window goes on: the side opens, the bar comes and goes without a click.
  form.ActionNamed(QStringLiteral("OpenSourceAction"))->trigger();
  QCOMPARE(dm.SourceTable().RecordCount(), Rows);
  QVERIFY(bar->isHidden());
  QVERIFY(dialogs.Messages().isEmpty());
}

QTEST_MAIN(TestJobProgressBar)
#include "tst_JobProgressBar.moc"
