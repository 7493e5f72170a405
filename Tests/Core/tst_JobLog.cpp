// The job log: file format, level threshold, overwrite per run, silent switch-off.
#include "Common/TestEnvironment.h"
#include "Source/System/JobLog_Prj.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

namespace {

// Returns an empty array when the file cannot be opened, so a log that was never created compares
// equal to no entries instead of failing on open.
QByteArray ReadAll(const QString& fileName) {
  QFile file(fileName);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The entry lines of a log with every time line replaced by "<time>".
QByteArray WithoutTimes(QByteArray bytes) {
  // Built once and reused by every call. The pattern needs two digits for each part and the CRLF
  // ending, and the replacement keeps that CRLF, so the expected texts still check each line
  // ending of every entry.
  static const QRegularExpression time(QStringLiteral("Current time is: \\d\\d:\\d\\d:\\d\\d\\r\\n"));
  return QString::fromUtf8(bytes).replace(time, QStringLiteral("<time>\r\n")).toUtf8();
}

}  // namespace

// Each test function gets its own empty folder from init, and each log under test writes to
// JobLog.txt inside it.
class TestJobLog : public QObject {
  Q_OBJECT

  QString FFolder;
  QString FFileName;

private Q_SLOTS:
  void init() {
    // The folder is named after the test function. Data-driven rows also add a hash of their tag,
    // so two rows of one test never share a folder.
    FFolder = TestHome() + QStringLiteral("/joblog-") + QString::fromLatin1(QTest::currentTestFunction());
    if (QTest::currentDataTag()) FFolder += QLatin1Char('-') + QString::number(qHash(QString::fromUtf8(QTest::currentDataTag())));
    // Leftovers from an earlier run are removed before the folder is made again. Without this, the
    // checks that the file does not exist could see a file from a previous run.
    QDir(FFolder).removeRecursively();
    QVERIFY(QDir().mkpath(FFolder));
    FFileName = FFolder + QStringLiteral("/JobLog.txt");
  }

  // Hours may only run from 00 to 23, and minutes and seconds from 00 to 59.
  void TimeLineFormat() {
    QVERIFY(QRegularExpression(QStringLiteral("^Current time is: ([01]\\d|2[0-3]):[0-5]\\d:[0-5]\\d$"))
                .match(TqbJobLog::TimeLine())
                .hasMatch());
  }

  void ThresholdBelowTwoWritesNothing_data() {
    QTest::addColumn<unsigned>("threshold");
    QTest::newRow("0, the default") << 0u;
    QTest::newRow("1") << 1u;
  }
  // With a threshold of 0 or 1, every entry below is logged at level 2, so none passes. The log
  // never opens and the file is never created.
  void ThresholdBelowTwoWritesNothing() {
    QFETCH(unsigned, threshold);
    TPrjJobLog log;
    log.SetFileName(FFileName);
    log.SetLevelThreshold(threshold);
    log.LogAction(QStringLiteral("Program started"), 2);
    log.LogProcEntry(QStringLiteral("TMainForm"), QStringLiteral("FormShow"), 2);
    log.LogProcExit(QStringLiteral("TMainForm"), QStringLiteral("FormShow"), 2);
    QVERIFY(!log.IsOpen());
    QVERIFY(!QFile::exists(FFileName));
  }

  // With threshold 2, the level-3 action is dropped and the level-1 exit is kept. Each kept entry
  // is a blank line, the entry line and a time line, all ending in CRLF.
  void EntriesHaveThreeLinesWithCrLf() {
    {
      TPrjJobLog log;
      log.SetFileName(FFileName);
      log.SetLevelThreshold(2);
      log.LogAction(QStringLiteral("Program started"), 2);
      log.LogProcEntry(QStringLiteral("TMainForm"), QStringLiteral("FormShow"), 2);
      log.LogAction(QStringLiteral("too detailed"), 3);
      log.LogProcExit(QStringLiteral("TMainForm"), QStringLiteral("FormShow"), 1);
      // Written and flushed at once, while the log is still open.
      QCOMPARE(WithoutTimes(ReadAll(FFileName)), QByteArray("\r\nAction: Program started\r\n<time>\r\n"
                                                            "\r\nProc entry: TMainForm.FormShow\r\n<time>\r\n"
                                                            "\r\nProc exit: TMainForm.FormShow\r\n<time>\r\n"));
    }
    // Read again after the log is destroyed: the entries stay in the file, and the raw text holds
    // a real time line that the comparison above had masked.
    QVERIFY(ReadAll(FFileName).contains("\r\nCurrent time is: "));
  }

  // The first object writes two entries and is destroyed. The second object, on its first entry,
  // starts the same file afresh, so only its own entry remains.
  void SecondRunOverwritesTheFirst() {
    {
      TPrjJobLog first;
      first.SetFileName(FFileName);
      first.SetLevelThreshold(2);
      first.LogAction(QStringLiteral("first run"), 2);
      first.LogAction(QStringLiteral("first run again"), 2);
    }
    TPrjJobLog second;
    second.SetFileName(FFileName);
    second.SetLevelThreshold(2);
    second.LogAction(QStringLiteral("second run"), 2);
    QCOMPARE(WithoutTimes(ReadAll(FFileName)), QByteArray("\r\nAction: second run\r\n<time>\r\n"));
  }

  // LogAction is called here without a level. While the log is switched off it does not even
  // create the file. Switching it back on makes the next entry write to the same name.
  void DisabledLogWritesNothing() {
    TqbJobLog log;
    log.SetFileName(FFileName);
    log.SetEnabled(false);
    log.LogAction(QStringLiteral("x"));
    QVERIFY(!QFile::exists(FFileName));
    log.SetEnabled(true);
    log.LogAction(QStringLiteral("y"));
    QCOMPARE(WithoutTimes(ReadAll(FFileName)), QByteArray("\r\nAction: y\r\n<time>\r\n"));
  }

  void UnwritableLocationSwitchesLoggingOff_data() {
    QTest::addColumn<QString>("where");
    QTest::newRow("missing folder") << QStringLiteral("/missing/JobLog.txt");
    QTest::newRow("a folder, not a file") << QString();
  }
  // Two rows: a file in a folder that does not exist, and the test folder itself used as a file
  // name. The open fails quietly, the file name is cleared, and later entries do not try again.
  void UnwritableLocationSwitchesLoggingOff() {
    QFETCH(QString, where);
    // An empty `where` selects the folder itself as the file name.
    const QString fileName = where.isEmpty() ? FFolder : FFolder + where;
    TPrjJobLog log;
    log.SetFileName(fileName);
    log.SetLevelThreshold(5);
    log.LogAction(QStringLiteral("Program started"), 2);  // no exception, no message
    QVERIFY(!log.IsOpen());
    QVERIFY(log.FileName().isEmpty());
    log.LogAction(QStringLiteral("still running"), 2);
    QVERIFY(!log.IsOpen());
    // The failed open leaves the folder in place and creates no file under the missing folder.
    QVERIFY(where.isEmpty() ? QFileInfo(fileName).isDir() : !QFile::exists(fileName));
  }

  // A plain TqbJobLog starts with the relative name JobLog.txt and is switched on. The shared
  // TPrjJobLog instance is the same object on every call and starts with threshold 0, so it writes
  // nothing until a threshold is set.
  void DefaultFileNameAndSingleton() {
    TqbJobLog log;
    QCOMPARE(log.FileName(), QStringLiteral("JobLog.txt"));
    QVERIFY(log.Enabled());
    QCOMPARE(&TPrjJobLog::Instance(), &TPrjJobLog::Instance());
    QCOMPARE(TPrjJobLog::Instance().LevelThreshold(), 0u);
  }
};

QTEST_GUILESS_MAIN(TestJobLog)
#include "tst_JobLog.moc"
