// Config.dat, the folder helpers and the program-wide file locations.
#include "Common/TestEnvironment.h"
#include "Library/quenbyEssentials.h"
#include "Source/Globals_Prj.h"
#include "Source/System/Impl/Config_RV.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QtTest>

// initTestCase sets the test program folder once, and init deletes Config.dat before each test. A
// test that does not call WriteConfig therefore sees only the defaults.
class TestConfigAndFolders : public QObject {
  Q_OBJECT

  QString FProgram;  // the program folder the tests pretend to run from

  void WriteConfig(const QByteArray& bytes) {
    QFile file(FProgram + QStringLiteral("/Config.dat"));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
  }

private Q_SLOTS:
  void initTestCase() {
    FProgram = TestHome() + QStringLiteral("/install/bin");
    QVERIFY(QDir().mkpath(FProgram));
    // Every folder helper now works from FProgram. cleanupTestCase clears the override with an
    // empty string, which ProgramFolderLevels shows falls back to applicationDirPath.
    TqbEssentials::SetProgramFolderForTests(FProgram);
  }
  void init() { QFile::remove(FProgram + QStringLiteral("/Config.dat")); }
  void cleanupTestCase() { TqbEssentials::SetProgramFolderForTests(QString()); }

  void DefaultsWithoutConfigDat() {
    TPrjConfig config;
    QCOMPARE(config.ConfigFileName(), FProgram + QStringLiteral("/Config.dat"));
    QCOMPARE(config.LogLevel(), 0u);
    QCOMPARE(config.HelpFileName(), FProgram + QStringLiteral("/Rowvane Help.html"));
    QCOMPARE(config.SaveAllProps(), false);
    QCOMPARE(config.DocFolder(), FProgram + QStringLiteral("/Doc/"));
  }

  void ValuesFromConfigDat() {
    // Section and key names match regardless of case ("[files]", "helpfilename"), spaces around
    // '=' are dropped, and ';' lines are comments. The relative "../Manuals" resolves from
    // .../install/bin to .../install/Manuals/, with a trailing slash added.
    WriteConfig(
        "; installation settings\r\n"
        "[Settings]\r\nLogLevel=2\r\n"
        "[files]\r\nhelpfilename = /opt/manual/Rowvane.html\r\n"
        "[Div]\r\nSaveAllProps=1\r\n"
        "[Dirs]\r\nDoc=../Manuals\r\n");
    TPrjConfig config;
    QCOMPARE(config.LogLevel(), 2u);
    QCOMPARE(config.HelpFileName(), QStringLiteral("/opt/manual/Rowvane.html"));
    QCOMPARE(config.SaveAllProps(), true);
    QCOMPARE(config.DocFolder(), TestHome() + QStringLiteral("/install/Manuals/"));
  }

  void DocFolderIsReadEachTime() {
    TPrjConfig config;
    QCOMPARE(config.DocFolder(), FProgram + QStringLiteral("/Doc/"));
    WriteConfig("[Dirs]\nDoc=/srv/Docs\n");
    // DocFolder rereads the file on every call. LogLevel keeps the 0 it loaded at construction,
    // when no file existed.
    QCOMPARE(config.DocFolder(), QStringLiteral("/srv/Docs/"));
    QCOMPARE(config.LogLevel(), 0u);  // the loaded values stay as they were
  }

  void BadValuesGiveDefaults_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<unsigned>("logLevel");
    QTest::addColumn<bool>("saveAllProps");
    // A text or negative LogLevel falls back to 0. SaveAllProps is true for any non-zero number,
    // while "yes" gives false.
    QTest::newRow("not numbers") << QByteArray("[Settings]\nLogLevel=high\n[Div]\nSaveAllProps=yes\n") << 0u << false;
    QTest::newRow("negative level") << QByteArray("[Settings]\nLogLevel=-3\n") << 0u << false;
    QTest::newRow("zero is false") << QByteArray("[Div]\nSaveAllProps=0\n") << 0u << false;
    QTest::newRow("any non-zero is true") << QByteArray("[Div]\nSaveAllProps=7\n") << 0u << true;
    // A key counts only in its own section.
    QTest::newRow("key in another section") << QByteArray("[Div]\nLogLevel=4\n") << 0u << false;
  }
  void BadValuesGiveDefaults() {
    QFETCH(QByteArray, content);
    WriteConfig(content);
    TPrjConfig config;
    QTEST(config.LogLevel(), "logLevel");
    QTEST(config.SaveAllProps(), "saveAllProps");
  }

  void ConfigWrittenOnWindowsIsRead() {
    // The first file has no byte order mark and non-UTF-8 bytes, so it must be read as the code
    // page the comment names. The second starts with a UTF-8 BOM, and the quotes around its value
    // are removed.
    WriteConfig("[Files]\r\nHelpFilename=/opt/Caf\xE9 \x80.html\r\n");  // Windows-1252
    QCOMPARE(TPrjConfig().HelpFileName(), QStringLiteral("/opt/Caf\u00E9 \u20AC.html"));
    WriteConfig("\xEF\xBB\xBF[Files]\nHelpFilename=\"/opt/Caf\xC3\xA9.html\"\n");  // UTF-8 with BOM, quoted
    QCOMPARE(TPrjConfig().HelpFileName(), QStringLiteral("/opt/Caf\u00E9.html"));
  }

  void BaseConfigHasNoFile() {
    TConfig base;
    // The base class names no file, shown as "-", so every read returns the caller's default.
    QCOMPARE(base.ConfigFileName(), QStringLiteral("-"));
    QCOMPARE(base.ReadString(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("d")), QStringLiteral("d"));
  }

  void ResolveRelativePath_data() {
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("resolved");
    QTest::newRow("plain sub-folder") << "/opt/rowvane/bin"
                                      << "Doc"
                                      << "/opt/rowvane/bin/Doc";
    QTest::newRow("one up") << "/opt/rowvane/bin"
                            << "../Manuals"
                            << "/opt/rowvane/Manuals";
    QTest::newRow("one up, Windows separator") << "/opt/rowvane/bin"
                                               << "..\\Manuals"
                                               << "/opt/rowvane/Manuals";
    QTest::newRow("two up") << "/opt/rowvane/bin"
                            << "../../share/doc"
                            << "/opt/share/doc";
    QTest::newRow("base with trailing slash") << "/opt/rowvane/bin/"
                                              << "../Manuals"
                                              << "/opt/rowvane/Manuals";
    QTest::newRow("absolute path unchanged") << "/opt/rowvane/bin"
                                             << "/srv/Docs"
                                             << "/srv/Docs";
    // Going up stops at the root: from "/opt", two levels up ends at "/", giving "/x".
    QTest::newRow("up past the root") << "/opt"
                                      << "../../x"
                                      << "/x";
  }
  void ResolveRelativePath() {
    QFETCH(QString, base);
    QFETCH(QString, path);
    QTEST(TqbEssentials::ResolveRelativePath(base, path), "resolved");
  }

  void ProgramFolderLevels() {
    QCOMPARE(TqbEssentials::ProgramFolder(), FProgram);
    // The argument counts the folder levels to climb above the program folder.
    QCOMPARE(TqbEssentials::ProgramFolder(1), TestHome() + QStringLiteral("/install"));
    QCOMPARE(TqbEssentials::ProgramFolderWithSlash(), FProgram + QLatin1Char('/'));
    TqbEssentials::SetProgramFolderForTests(QString());
    QCOMPARE(TqbEssentials::ProgramFolder(), QCoreApplication::applicationDirPath());
    TqbEssentials::SetProgramFolderForTests(FProgram);
  }

  void UserFolders() {
    QCOMPARE(TqbEssentials::AppDataFolder(), TestHome() + QStringLiteral("/appdata/Rowvane/"));
    const QByteArray appData = qgetenv("APPDATA");
    qunsetenv("APPDATA");
    // The first result shows APPDATA pointing under the test home. Without APPDATA, the folder
    // moves under the local data folder, and the old value is put back afterwards.
    QCOMPARE(TqbEssentials::AppDataFolder(), TestHome() + QStringLiteral("/data/Rowvane/"));
    qputenv("APPDATA", appData);
    QCOMPARE(TqbEssentials::TempFolder(), QDir::tempPath() + QLatin1Char('/'));
    QCOMPARE(TqbEssentials::LocalAppDataFolder(), TestHome() + QStringLiteral("/data/"));
    const QString desktop = TqbEssentials::DesktopFolder();
    QVERIFY(desktop.endsWith(QLatin1Char('/')));
    // Exactly one trailing slash.
    QVERIFY(!desktop.endsWith(QLatin1String("//")));
  }

  void IsBlank_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("blank");
    QTest::newRow("empty") << "" << true;
    QTest::newRow("spaces and tabs") << " \t \r\n" << true;
    QTest::newRow("text") << "  x " << false;
  }
  void IsBlank() {
    QFETCH(QString, text);
    QTEST(TqbEssentials::IsBlank(text), "blank");
  }

  void ApplicationTitleDefaultsToRowvane() {
    QCOMPARE(TqbEssentials::ApplicationTitle(), QStringLiteral("Rowvane"));  // Qt's default name does not count
    QCoreApplication::setApplicationName(QStringLiteral("Rowvane Test"));
    QCOMPARE(TqbEssentials::ApplicationTitle(), QStringLiteral("Rowvane Test"));
    // The empty name is restored so that later calls see the default title again.
    QCoreApplication::setApplicationName(QString());
  }

  void ProgramWideFileLocations() {
    const QString data = TestHome() + QStringLiteral("/appdata/Rowvane/");
    QCOMPARE(PrjUserDataFolder(), data);
    QCOMPARE(DefaultTablesFileName(), data + QStringLiteral("DefaultTables.txt"));
    QCOMPARE(DefaultDBSetupFileName(), data + QStringLiteral("DefaultDBSetup.txt"));
    // The job log sits in the program folder, not in the user data folder like the two files
    // above.
    QCOMPARE(JobLogFileName(), FProgram + QStringLiteral("/JobLog.txt"));
    QCOMPARE(QString::fromLatin1(ClipboardFormatName), QStringLiteral("Rowvane Nodes"));
    QCOMPARE(QString::fromLatin1(ClipboardMimeType), QStringLiteral("application/x-rowvane-nodes"));
  }
};

QTEST_GUILESS_MAIN(TestConfigAndFolders)
#include "tst_ConfigAndFolders.moc"
