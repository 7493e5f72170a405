// scripts/check-layers.sh: folders depend one way. The script is run on small trees made here
// (and on the repository itself), and must fail on every include that climbs the order.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The source folder comes from a compile-time macro joined to the literal, so the script is found
// wherever the test binary runs.
const QString Script = QStringLiteral(ROWVANE_SOURCE_DIR "/scripts/check-layers.sh");

// ExitCode stays -1 when the script did not finish in time or did not exit normally.
struct TRun {
  int ExitCode = -1;
  QString Output;
};

// Merged channels put the script's report into Output whether it writes to stdout or stderr. After
// 120 s of waiting, the run is given up and -1 is returned with empty output.
TRun RunCheck(const QString& root) {
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(QStringLiteral("bash"), {Script, root});
  TRun run;
  if (!process.waitForFinished(120000)) return run;
  run.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  run.Output = QString::fromUtf8(process.readAll());
  return run;
}

// Creates the parent folders first. It reports failure when a folder cannot be made, the file
// cannot be opened, or fewer bytes were written than given.
bool WriteFile(const QString& root, const QString& path, const QByteArray& text) {
  const QString full = root + QLatin1Char('/') + path;
  if (!QDir().mkpath(QFileInfo(full).absolutePath())) return false;
  QFile file(full);
  return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

}  // namespace

class TestLayerCheck : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // The include column is raw bytes, so a row can carry unusual spacing. In each reported text,
  // the number after the path is 2 because the written file puts a comment line first.
  void includes_data() {
    // One file at path with one include line; whether the check passes, and the text it must
    // print about that include (empty: nothing is required).
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("include");
    QTest::addColumn<bool>("passes");
    QTest::addColumn<QString>("reported");
    QTest::newRow("a higher folder includes a lower one")
        << "Source/System/ExtraObjects/A_RV.cpp" << QByteArray("#include \"Source/Data/MemData_RV.h\"") << true << QString();
    QTest::newRow("the same folder") << "Source/Entities/A_RV.cpp" << QByteArray("#include \"Source/Entities/B_RV.h\"")
                                     << true << QString();
    QTest::newRow("the library from anywhere")
        << "Source/Data/A_RV.cpp" << QByteArray("#include \"Library/quenbyExceptions.h\"") << true << QString();
    // Angle-bracket includes are skipped even when the path names one of the program's own
    // folders.
    QTest::newRow("system headers are not ours")
        << "Source/Data/A_RV.cpp" << QByteArray("#include <Source/System/Errors_RV.h>") << true << QString();
    QTest::newRow("the data layer includes the program's top")
        << "Source/Data/A_RV.h" << QByteArray("#include \"Source/System/MainDM_RV.h\"") << false
        << "Source/Data/A_RV.h:2: Source/System/MainDM_RV.h";
    // Spaces before and after the hash sign do not hide the include from the check.
    QTest::newRow("an item includes the file writer")
        << "Source/Entities/A_RV.cpp" << QByteArray("  #  include \"Source/System/ExtraObjects/PrjIniFileSaver_Prj.h\"")
        << false << "Source/Entities/A_RV.cpp:2: Source/System/ExtraObjects/PrjIniFileSaver_Prj.h";
    // Impl counts as a separate layer, below Entities, even though it lies inside System.
    QTest::newRow("a subfolder is a layer of its own: Impl below Entities")
        << "Source/System/Impl/A_Prj.cpp" << QByteArray("#include \"Source/Entities/PrjData_RV.h\"") << false
        << "Source/System/Impl/A_Prj.cpp:2: Source/Entities/PrjData_RV.h";
    QTest::newRow("the actions include a command of the logic")
        << "Source/System/ExtraObjects/A_RV.cpp" << QByteArray("#include \"Source/Logic/FindLookups_Prj.h\"") << false
        << "Source/System/ExtraObjects/A_RV.cpp:2: Source/Logic/FindLookups_Prj.h";
    QTest::newRow("the library includes the program")
        << "Library/quenbyA.cpp" << QByteArray("#include \"Source/Globals_Prj.h\"") << false
        << "Library/quenbyA.cpp:2: Source/Globals_Prj.h";
    QTest::newRow("the core library includes its widget part")
        << "Library/quenbyA.cpp" << QByteArray("#include \"Library/Widgets/quenbyQtDialogs.h\"") << false
        << "Library/quenbyA.cpp:2: Library/Widgets/quenbyQtDialogs.h";
    // A relative include is reported as written, with its ../ left in place.
    QTest::newRow("a relative include that climbs")
        << "Source/Data/A_RV.cpp" << QByteArray("#include \"../Logic/B_Prj.h\"") << false
        << "Source/Data/A_RV.cpp:2: ../Logic/B_Prj.h";
    QTest::newRow("the engine sees the data layer")
        << "Source/Engine/A_RV.cpp" << QByteArray("#include \"Source/Data/MemData_RV.h\"") << true << QString();
    // The engine's allowed folders are a list of their own, not simply everything below it:
    // Entities is refused although it is lower.
    QTest::newRow("the engine sees no items, although they are lower")
        << "Source/Engine/A_RV.cpp" << QByteArray("#include \"Source/Entities/PrjData_RV.h\"") << false
        << "Source/Engine/A_RV.cpp:2: Source/Entities/PrjData_RV.h";
    QTest::newRow("the engine sees no text styles either")
        << "Source/Engine/A_RV.h" << QByteArray("#include \"Source/Utils/TextStyle_Prj.h\"") << false
        << "Source/Engine/A_RV.h:2: Source/Utils/TextStyle_Prj.h";
    // A folder not listed in the order fails the check even when its only include is lawful. The
    // report names the folder, not an include.
    QTest::newRow("a folder outside the order")
        << "Source/Elsewhere/A_RV.cpp" << QByteArray("#include \"Library/quenbyUtils.h\"") << false << "Source/Elsewhere";
  }

  // Each row writes one file into a fresh temporary tree, which is removed when root goes out of
  // scope.
  void includes() {
    QFETCH(QString, path);
    QFETCH(QByteArray, include);
    QFETCH(bool, passes);
    QFETCH(QString, reported);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QVERIFY(WriteFile(root.path(), path, "// a unit\n" + include + "\n\nint x;\n"));
    const TRun run = RunCheck(root.path());
    // 0 means pass and 1 means offences were found. Any other code, including -1 from a timeout or
    // crash, fails the row, and the script's output is shown as the reason.
    QVERIFY2(run.ExitCode == (passes ? 0 : 1), qPrintable(run.Output));
    if (!reported.isEmpty()) QVERIFY2(run.Output.contains(reported), qPrintable(run.Output));
  }

  void everyUpwardIncludeIsListed() {
    // Two offenders in two files and one sound include: both offenders are named, the count
    // says two, and the sound one is not named.
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QVERIFY(WriteFile(root.path(), QStringLiteral("Source/Data/A_RV.h"),
                      "#include \"Source/System/Errors_RV.h\"\n#include \"Source/Data/B_RV.h\"\n"));
    QVERIFY(WriteFile(root.path(), QStringLiteral("Source/Utils/C_Prj.cpp"),
                      "#include \"Source/Data/A_RV.h\"\n#include \"Source/App/CliCommon_RV.h\"\n"));
    const TRun run = RunCheck(root.path());
    QCOMPARE(run.ExitCode, 1);
    QVERIFY2(run.Output.contains(QStringLiteral("Source/Data/A_RV.h:1: Source/System/Errors_RV.h")), qPrintable(run.Output));
    QVERIFY2(run.Output.contains(QStringLiteral("Source/Utils/C_Prj.cpp:2: Source/App/CliCommon_RV.h")), qPrintable(run.Output));
    // Neither the same-folder include nor the allowed Utils-to-Data include may appear in the
    // report.
    QVERIFY2(!run.Output.contains(QStringLiteral("B_RV.h")), qPrintable(run.Output));
    QVERIFY2(!run.Output.contains(QStringLiteral(":1: Source/Data/A_RV.h")), qPrintable(run.Output));
    // The script's total must count both offences across the two files.
    QVERIFY2(run.Output.contains(QStringLiteral("2 includes")), qPrintable(run.Output));
  }
};

QTEST_GUILESS_MAIN(TestLayerCheck)
#include "tst_LayerCheck.moc"
