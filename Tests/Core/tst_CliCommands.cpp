// rowvane-cli as a program: one help format and option reader for every command, exit statuses
// and the "rowvane-cli:" prefix, damaged project files, outputs and logs that must not be
// written over, secrets in connection strings, the recent-files list, and SQLite paths of a
// project that moves with its databases.
#include "Common/CliRun.h"
#include "Common/TestEnvironment.h"
#include "Source/Data/SqliteConnection_RV.h"
#include "Source/Entities/MergeItemBase_RV.h"
#include "Source/Entities/PrjData_RV.h"
#include "Source/System/ExtraObjects/PrjIniFileSaver_Prj.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>
#include <unistd.h>

#ifndef ROWVANE_CLI
#error "ROWVANE_CLI must name the rowvane-cli program"
#endif

namespace {

// Runs the rowvane-cli program as a child process through RunProgram and judges it only by what it
// leaves behind: exit status, standard output and error, and the files on disk. Every slot works
// inside one QTemporaryDir, and init() rebuilds the source, target and junk databases and the
// projects before each test function, so a run that changed them cannot spoil the next. The data
// functions build argument lists from those paths and sometimes read or copy the files, which is
// why initTestCase also calls init(). A command that fails with status 2 must print only lines
// starting with "rowvane-cli: ", and it must leave every file it was told to write as it was.
TCliRun RunCli(const QStringList& args, const TCliRunOptions& options = {}) {
  return RunProgram(QStringLiteral(ROWVANE_CLI), args, options);
}

// Returns a fixed placeholder when the file cannot be opened, so an unreadable file never compares
// equal to an empty one or to the bytes expected.
QByteArray ReadBytes(const QString& file) {
  QFile f(file);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// QVERIFY and QCOMPARE inside a void helper record the failure and return from the helper only, so
// the calling test keeps running after a failed write.
void WriteBytes(const QString& file, const QByteArray& bytes) {
  QFile f(file);
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  QCOMPARE(f.write(bytes), bytes.size());
}

// omCreate makes the file when it is missing; the SQL may hold several statements separated by
// semicolons, as init() passes two tables at a time.
void MakeDb(const QString& file, const QString& sql) {
  TSqliteConnection db(file, TSqliteConnection::omCreate);
  db.Connect();
  db.ExecSQL(sql);
}

// A project over the aliases with one item per table name, all keyed by "id".
void MakeProject(const QString& file, const QString& sourceAlias, const QString& targetAlias, const QStringList& tables,
                 const QString& key = QStringLiteral("id")) {
  // Each table name gives one item whose source and destination queries read that same table, so
  // passing a name three times gives three items with equal settings. The saver writes the INI
  // form whose "[NodesN]" sections the damaged-project rows cut at.
  TPrjData project;
  project.SetSourceDBAlias(sourceAlias);
  project.SetDestDBAlias(targetAlias);
  for (const QString& t : tables) {
    auto item = TMergeItemBase::CreateItem(6, &project.Values(), &project);
    item->SetName(t);
    item->SetSourceQuerySQL(QStringLiteral("SELECT * FROM ") + t);
    item->SetDestQuerySQL(QStringLiteral("SELECT * FROM ") + t);
    item->SetDestTableName(t);
    item->SetPrimaryKeySpec(key);
    project.Add(std::move(item));
  }
  TPrjIniFileSaver::SaveProject(project, file);
}

// Every line of standard error is a message of the program.
bool AllPrefixed(const QString& err) {
  // Empty lines are skipped, so a trailing newline is allowed. An empty standard error gives
  // false: for example "" yields no lines and fails the check, while "rowvane-cli: x\n" yields one
  // prefixed line and passes.
  const QStringList lines = err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  if (lines.isEmpty()) return false;
  for (const QString& line : lines)
    if (!line.startsWith(QLatin1String("rowvane-cli: "))) return false;
  return true;
}

// The ten commands; help_data and statuses_data give each of them the same rows, so a new command
// must be added here to be held to the common help format and option reader.
const QStringList Commands{QStringLiteral("compare"),   QStringLiteral("diff"),       QStringLiteral("execute"),
                           QStringLiteral("demo"),      QStringLiteral("init"),       QStringLiteral("lookups"),
                           QStringLiteral("items"),     QStringLiteral("definition"), QStringLiteral("upgrade"),
                           QStringLiteral("delete-all")};

}  // namespace

// A single fixture whose helpers return fixed paths inside one temporary folder; the slots share
// these files and rely on init() to restore them.
class TestCliCommands : public QObject {
  Q_OBJECT

private:
  // Made once for the whole run and removed with everything in it when the object is destroyed.
  QTemporaryDir FDir;
  QString Path(const QString& name) const { return FDir.filePath(name); }
  QString Src() const { return Path(QStringLiteral("src.db")); }
  QString Dst() const { return Path(QStringLiteral("dst.db")); }
  QString Junk() const { return Path(QStringLiteral("junk.db")); }
  // The project that most rows use; refusesOutputsNotOurs makes it read-only, and init() undoes
  // that.
  QString Project() const { return Path(QStringLiteral("p.RVP")); }

private Q_SLOTS:
  void initTestCase();
  void init();
  void help_data();
  void help();
  void version();
  void statuses_data();
  void statuses();
  void damagedProjectLeavesOutput_data();
  void damagedProjectLeavesOutput();
  void refusesOutputsNotOurs_data();
  void refusesOutputsNotOurs();
  void writesOutputOverOwnFile();
  void logHeaderMasksSecrets_data();
  void logHeaderMasksSecrets();
  void initKeepsPasswordProjectPrivate();
  void readCommandsLeaveRecentFiles();
  void sqlitePathsFollowProject();
};

// The folder named like a project lets the "is a folder" rows pass a directory where a project
// file is expected. init() is called here because the first data function runs before any per-test
// init(), and damagedProjectLeavesOutput_data reads the project.
void TestCliCommands::initTestCase() {
  QVERIFY(FDir.isValid());
  QVERIFY(QDir(FDir.path()).mkpath(QStringLiteral("folder.RVP")));
  init();
}

// Fresh databases and project for every test: a failure must not spoil the next one.
void TestCliCommands::init() {
  // Owner read and write are restored before removal so a mode left by an earlier test, such as
  // the read-only project, cannot carry over into the rewritten files; removing a file that does
  // not exist yet is harmless.
  for (const QString& f : {Src(), Dst(), Junk(), Project()}) {
    QFile::setPermissions(f, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QFile::remove(f);
  }
  // Source t holds ids 1 'a' and 2 'b', target t holds id 1 'old', so comparing t gives an UPDATE
  // setting 'a' and a row to add, which is why compare is expected to end with 1. Source k has no
  // "id" column while target k has one, for the missing-key row.
  MakeDb(Src(), QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT); INSERT INTO t VALUES (1, 'a'), (2, 'b');"
                               "CREATE TABLE k (other INTEGER, v TEXT); INSERT INTO k VALUES (1, 'a')"));
  MakeDb(Dst(), QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT); INSERT INTO t VALUES (1, 'old');"
                               "CREATE TABLE k (id INTEGER, v TEXT)"));
  // Plain text that SQLite cannot open as a database; it serves as the "not a database" source or
  // target in several rows.
  WriteBytes(Junk(), QByteArray("this is no database, only a few words of text that SQLite cannot read\n").repeated(20));
  MakeProject(Project(), QStringLiteral("sqlite:") + Src(), QStringLiteral("sqlite:") + Dst(), {QStringLiteral("t")});
  // A whole, readable project whose source is the junk file, so the error comes from opening the
  // database and not from reading the project.
  MakeProject(Path(QStringLiteral("junk-source.RVP")), QStringLiteral("sqlite:") + Junk(), QStringLiteral("sqlite:") + Dst(),
              {QStringLiteral("t")});
  // A definition with no tables: upgrading the target with it has nothing to add and must end with
  // 0.
  WriteBytes(Path(QStringLiteral("empty.xml")), "<RowvaneDataBaseDefinition><Tables/></RowvaneDataBaseDefinition>\n");
}

// Three program-level rows expect the general usage with "COMMAND"; each of the ten commands adds
// three rows (--help, -h, help NAME), giving 33 rows in all.
void TestCliCommands::help_data() {
  QTest::addColumn<QStringList>("args");
  QTest::addColumn<QString>("usage");
  QTest::newRow("program --help") << QStringList{QStringLiteral("--help")} << QStringLiteral("COMMAND");
  QTest::newRow("program -h") << QStringList{QStringLiteral("-h")} << QStringLiteral("COMMAND");
  QTest::newRow("program help") << QStringList{QStringLiteral("help")} << QStringLiteral("COMMAND");
  for (const QString& command : Commands) {
    QTest::addRow("%s --help", qPrintable(command)) << QStringList{command, QStringLiteral("--help")} << command;
    QTest::addRow("%s -h", qPrintable(command)) << QStringList{command, QStringLiteral("-h")} << command;
    QTest::addRow("help %s", qPrintable(command)) << QStringList{QStringLiteral("help"), command} << command;
  }
}

// One format for every command: usage line, description, options, the exit statuses.
void TestCliCommands::help() {
  // Help is no error: status 0, nothing on standard error, and the text starts with the usage line
  // of the command asked about.
  QFETCH(QStringList, args);
  QFETCH(QString, usage);
  const TCliRun r = RunCli(args);
  QCOMPARE(r.Status, 0);
  QCOMPARE(r.Err, QString());
  QVERIFY2(r.Out.startsWith(QStringLiteral("Usage: rowvane-cli ") + usage), qPrintable(r.Out));
  QVERIFY2(r.Out.contains(QStringLiteral("\nOptions:\n")), qPrintable(r.Out));
  QVERIFY2(r.Out.contains(QStringLiteral("-h, --help")), qPrintable(r.Out));
  QVERIFY2(r.Out.contains(QStringLiteral("Exit status")), qPrintable(r.Out));
  // Where an alias is asked for, the demo aliases are named as they are typed.
  if (usage == QLatin1String("COMMAND") || usage == QLatin1String("diff") || usage == QLatin1String("execute") ||
      usage == QLatin1String("init")) {
    QVERIFY2(r.Out.contains(QStringLiteral("SampleDatabaseA (build in for demoing purposes)")), qPrintable(r.Out));
    QVERIFY2(r.Out.contains(QStringLiteral("SampleDatabaseB (build in for demoing purposes)")), qPrintable(r.Out));
  }
}

// The pattern allows exactly one line, the name followed by two or three numeric parts:
// "rowvane-cli 1.4\n" and "rowvane-cli 1.4.2\n" match, "rowvane-cli 1.4.2-beta\n" and any extra
// line do not.
void TestCliCommands::version() {
  const TCliRun r = RunCli({QStringLiteral("--version")});
  QCOMPARE(r.Status, 0);
  QVERIFY2(QRegularExpression(QStringLiteral("^rowvane-cli \\d+\\.\\d+(\\.\\d+)?\n$")).match(r.Out).hasMatch(),
           qPrintable(r.Out));
}

// Each row gives the arguments, the status expected, a piece of standard error that must appear,
// and a file that must be missing afterwards; the message is only checked when the status is 2.
void TestCliCommands::statuses_data() {
  QTest::addColumn<QStringList>("args");
  QTest::addColumn<int>("status");
  QTest::addColumn<QString>("message");  // a part of standard error
  QTest::addColumn<QString>("notMade");  // a file that must not exist afterwards
  const QString junk = QStringLiteral("sqlite:") + Junk();
  const QString src = QStringLiteral("sqlite:") + Src(), dst = QStringLiteral("sqlite:") + Dst();
  const QString made = Path(QStringLiteral("made.RVP"));
  // Without a command only the prefix is checked, since any text after it is accepted.
  QTest::newRow("no command") << QStringList{} << 2 << QStringLiteral("rowvane-cli: ") << QString();
  QTest::newRow("unknown command") << QStringList{QStringLiteral("frobnicate")} << 2
                                   << QStringLiteral("unknown command \"frobnicate\"") << QString();
  // Every command must reject an unknown option through the common option reader and name it in
  // its message.
  for (const QString& command : Commands)
    QTest::addRow("%s, unknown option", qPrintable(command))
        << QStringList{command, QStringLiteral("--bogus")} << 2 << QStringLiteral("bogus") << QString();
  QTest::newRow("demo, stray argument") << QStringList{QStringLiteral("demo"), QStringLiteral("now")} << 2
                                        << QStringLiteral("\"now\"") << QString();
  // "made" must not exist afterwards: init has to find the missing option before it writes any
  // project.
  QTest::newRow("init, no target") << QStringList{QStringLiteral("init"), QStringLiteral("--source"), src,
                                                  QStringLiteral("--output"), made}
                                   << 2 << QStringLiteral("--target") << made;
  // The prefixes "target: " and "source: " show which of the two connections failed; the project
  // must not be created in either case.
  QTest::newRow("init, target file not a database") << QStringList{QStringLiteral("init"),
                                                                   QStringLiteral("--source"),
                                                                   src,
                                                                   QStringLiteral("--target"),
                                                                   junk,
                                                                   QStringLiteral("--output"),
                                                                   made}
                                                    << 2 << QStringLiteral("rowvane-cli: target: ") << made;
  QTest::newRow("init, source file not a database") << QStringList{QStringLiteral("init"),
                                                                   QStringLiteral("--source"),
                                                                   junk,
                                                                   QStringLiteral("--target"),
                                                                   dst,
                                                                   QStringLiteral("--output"),
                                                                   made}
                                                    << 2 << QStringLiteral("rowvane-cli: source: ") << made;
  // The fixture project already exists at the output path, so init without --force must refuse and
  // name that option.
  QTest::newRow("init, project exists") << QStringList{QStringLiteral("init"),
                                                       QStringLiteral("--source"),
                                                       src,
                                                       QStringLiteral("--target"),
                                                       dst,
                                                       QStringLiteral("--output"),
                                                       Project()}
                                        << 2 << QStringLiteral("--force") << QString();
  // none.db is never created by the fixture, so opening the source fails and the message is tied
  // to the source side.
  QTest::newRow("diff, source missing") << QStringList{QStringLiteral("diff"),
                                                       QStringLiteral("--source"),
                                                       QStringLiteral("sqlite:") + Path(QStringLiteral("none.db")),
                                                       QStringLiteral("--target"),
                                                       dst,
                                                       QStringLiteral("--key"),
                                                       QStringLiteral("id"),
                                                       QStringLiteral("--table"),
                                                       QStringLiteral("t")}
                                        << 2 << QStringLiteral("rowvane-cli: source: ") << QString();
  QTest::newRow("diff, target not a database") << QStringList{QStringLiteral("diff"),
                                                              QStringLiteral("--source"),
                                                              src,
                                                              QStringLiteral("--target"),
                                                              junk,
                                                              QStringLiteral("--key"),
                                                              QStringLiteral("id"),
                                                              QStringLiteral("--table"),
                                                              QStringLiteral("t")}
                                               << 2 << QStringLiteral("rowvane-cli: target: ") << QString();
  // Uses table k, whose source has no "id" column, so the check on the key field in the source is
  // what fails.
  QTest::newRow("diff, key field missing in the source")
      << QStringList{QStringLiteral("diff"),
                     QStringLiteral("--source"),
                     src,
                     QStringLiteral("--target"),
                     dst,
                     QStringLiteral("--key"),
                     QStringLiteral("id"),
                     QStringLiteral("--table"),
                     QStringLiteral("k")}
      << 2 << QStringLiteral("rowvane-cli: The primary key field \"id\" does not exist in the source.") << QString();
  // folder.RVP is the directory made in initTestCase; each command that takes a project must say
  // it is a folder rather than fail while reading it.
  QTest::newRow("items, a folder") << QStringList{QStringLiteral("items"), Path(QStringLiteral("folder.RVP"))} << 2
                                   << QStringLiteral("is a folder") << QString();
  QTest::newRow("compare, a folder") << QStringList{QStringLiteral("compare"), Path(QStringLiteral("folder.RVP"))} << 2
                                     << QStringLiteral("is a folder") << QString();
  QTest::newRow("lookups, a folder") << QStringList{QStringLiteral("lookups"), Path(QStringLiteral("folder.RVP"))} << 2
                                     << QStringLiteral("is a folder") << QString();
  QTest::newRow("lookups, missing project") << QStringList{QStringLiteral("lookups"), Path(QStringLiteral("none.RVP"))} << 2
                                            << QStringLiteral("does not exist") << QString();
  // The definition command needs --output; without it the message must name the option.
  QTest::newRow("definition, no output") << QStringList{QStringLiteral("definition"), Project()} << 2
                                         << QStringLiteral("--output") << QString();
  // The project itself reads fine, but its source is the junk file; the output named must not be
  // created.
  QTest::newRow("definition, source not a database")
      << QStringList{QStringLiteral("definition"), Path(QStringLiteral("junk-source.RVP")), QStringLiteral("--output"), made} << 2
      << QStringLiteral("rowvane-cli: ") << made;
  // The definition file is missing as well, yet the missing --target is reported, since no target
  // is given at all.
  QTest::newRow("upgrade, no target") << QStringList{QStringLiteral("upgrade"), Path(QStringLiteral("none.xml"))} << 2
                                      << QStringLiteral("--target") << QString();
  QTest::newRow("upgrade, missing definition")
      << QStringList{QStringLiteral("upgrade"), QStringLiteral("--target"), dst, Path(QStringLiteral("none.xml"))} << 2
      << QStringLiteral("none.xml") << QString();
  QTest::newRow("upgrade, target not a database")
      << QStringList{QStringLiteral("upgrade"), QStringLiteral("--target"), junk, Path(QStringLiteral("empty.xml"))} << 2
      << QStringLiteral("rowvane-cli: target: ") << QString();
  // The empty definition adds nothing to the target, which ends with 0 and no message checked.
  QTest::newRow("upgrade, nothing to add") << QStringList{QStringLiteral("upgrade"), QStringLiteral("--target"), dst,
                                                          Path(QStringLiteral("empty.xml"))}
                                           << 0 << QString() << QString();
  QTest::newRow("delete-all, a folder") << QStringList{QStringLiteral("delete-all"), Path(QStringLiteral("folder.RVP"))} << 2
                                        << QStringLiteral("is a folder") << QString();
  // A name given with --item that matches no item in the project is an error, not an empty
  // selection.
  QTest::newRow("delete-all, unknown item") << QStringList{QStringLiteral("delete-all"), Project(), QStringLiteral("--item"),
                                                           QStringLiteral("nope")}
                                            << 2 << QStringLiteral("no item \"nope\"") << QString();
  // Without --output the script goes to standard output; the status expected is 1 and nothing on
  // standard error is checked.
  QTest::newRow("delete-all") << QStringList{QStringLiteral("delete-all"), Project()} << 1 << QString() << QString();
  // A demonstration shows differences; it ends with 0 when it ran.
  QTest::newRow("demo") << QStringList{QStringLiteral("demo")} << 0 << QString() << QString();
  // A successful init with fresh source and target and a new output path ends with 0.
  QTest::newRow("init")
      << QStringList{QStringLiteral("init"),     QStringLiteral("--source"),      src, QStringLiteral("--target"), dst,
                     QStringLiteral("--output"), Path(QStringLiteral("fine.RVP"))}
      << 0 << QString() << QString();
}

// Runs one row of statuses_data and checks its status, its message and the file that must be
// missing.
void TestCliCommands::statuses() {
  QFETCH(QStringList, args);
  QFETCH(int, status);
  QFETCH(QString, message);
  QFETCH(QString, notMade);
  const TCliRun r = RunCli(args);
  // QVERIFY2 rather than QCOMPARE so a wrong status shows the program's standard error in the
  // failure.
  QVERIFY2(r.Status == status, qPrintable(QStringLiteral("status %1: %2").arg(r.Status).arg(r.Err)));
  // Only usage and input errors (status 2) are required to print prefixed messages; rows with 0 or
  // 1 give an empty message and skip this.
  if (status == 2) {
    QVERIFY2(AllPrefixed(r.Err), qPrintable(r.Err));
    QVERIFY2(r.Err.contains(message), qPrintable(r.Err));
  }
  if (!notMade.isEmpty()) QVERIFY2(!QFileInfo::exists(notMade), qPrintable(notMade));
}

// Builds one damaged project file per row from projects the fixture's saver wrote, so the cut rows
// follow the saver's real layout.
void TestCliCommands::damagedProjectLeavesOutput_data() {
  QTest::addColumn<QByteArray>("content");
  const QByteArray whole = ReadBytes(Project());
  QByteArray random;
  // 512 bytes computed the same way on every run, so a failure on this row can be reproduced.
  for (int i = 0; i < 512; ++i) random += char((i * 197 + 89) % 256);
  // Three items: a file cut before its last sections misses item sections it counts.
  const QString three = Path(QStringLiteral("three.RVP"));
  MakeProject(three, QStringLiteral("sqlite:") + Src(), QStringLiteral("sqlite:") + Dst(),
              {QStringLiteral("t"), QStringLiteral("t"), QStringLiteral("t")});
  const QByteArray full = ReadBytes(three);
  QTest::newRow("empty file") << QByteArray();
  QTest::newRow("random bytes") << random;
  QTest::newRow("text that is no project") << QByteArray("hello\nworld\n");
  // Everything before the first item section: the header and its count stay, the items it counts
  // are gone. If the section name were missing, indexOf gives -1 and left(-1) returns the whole
  // file, which is why the check below guards the name.
  QTest::newRow("cut after the item count") << full.left(full.indexOf("[Nodes0]"));
  // Keeps the first two of the three item sections, so the count promises one item more than the
  // file holds.
  QTest::newRow("cut inside the items") << full.left(full.indexOf("[Nodes2]"));
  // Guards the section name the cut rows rely on; without it the cut rows would test a whole
  // project.
  QVERIFY(whole.contains("[Nodes0]"));
}

// A file that is not a whole project ends the command with status 2; the output named is kept.
void TestCliCommands::damagedProjectLeavesOutput() {
  QFETCH(QByteArray, content);
  const QString project = Path(QStringLiteral("damaged.RVP")), output = Path(QStringLiteral("kept.sql"));
  WriteBytes(project, content);
  WriteBytes(output, "-- the script of yesterday\n");
  const TCliRun compare = RunCli({QStringLiteral("compare"), project, QStringLiteral("--output"), output});
  QCOMPARE(compare.Status, 2);
  QVERIFY2(AllPrefixed(compare.Err), qPrintable(compare.Err));
  QCOMPARE(ReadBytes(output), QByteArray("-- the script of yesterday\n"));
  // items must print nothing on standard output, not a partial list of the items it could read
  // before the damage.
  const TCliRun items = RunCli({QStringLiteral("items"), project});
  QCOMPARE(items.Status, 2);
  QCOMPARE(items.Out, QString());
  QVERIFY2(AllPrefixed(items.Err), qPrintable(items.Err));
}

// Each row names an output or log the program must refuse: a special file, a folder, a database,
// the project or the script. "kept" is a file whose bytes and mode must not change; "special" is a
// node that must still exist and still not be a regular file.
void TestCliCommands::refusesOutputsNotOurs_data() {
  QTest::addColumn<QStringList>("args");
  QTest::addColumn<QString>("kept");  // a file whose bytes and mode must be as before
  QTest::addColumn<QString>("special");  // a file that must still not be a regular file
  const QString src = QStringLiteral("sqlite:") + Src(), dst = QStringLiteral("sqlite:") + Dst();
  const QStringList diff{QStringLiteral("diff"),
                         QStringLiteral("--source"),
                         src,
                         QStringLiteral("--target"),
                         dst,
                         QStringLiteral("--key"),
                         QStringLiteral("id"),
                         QStringLiteral("--table"),
                         QStringLiteral("t"),
                         QStringLiteral("--output")};
  // The script would change the target's row 1 to 'new'; the test later checks that it still reads
  // 'old'.
  const QString script = Path(QStringLiteral("one.sql"));
  WriteBytes(script, "UPDATE t SET v = 'new' WHERE id = 1;\n");
  const QString fifo = Path(QStringLiteral("pipe"));
  // Made once for all rows; mkfifo fails if the name exists, and a data function runs once per
  // test function.
  QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QString link = Path(QStringLiteral("link.RVP"));
  // A symbolic link to the project, so the program has to see through the link to the file it
  // reads.
  QVERIFY(QFile::link(Project(), link));
  // A null device of the test's own (root may make one): a program that got this wrong must not
  // take the system's with it.
  const QString device = Path(QStringLiteral("null-device"));
  // mknod needs privilege; when it fails the two device rows are left out instead of failing the
  // test.
  const bool haveDevice = ::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
  if (haveDevice) QTest::newRow("diff --output, a character device") << diff + QStringList{device} << QString() << device;
  QTest::newRow("diff --output, a fifo") << diff + QStringList{fifo} << QString() << fifo;
  // The temporary folder itself, a directory where a file is expected.
  QTest::newRow("diff --output, a folder") << diff + QStringList{FDir.path()} << QString() << FDir.path();
  QTest::newRow("diff --output, the target database") << diff + QStringList{Dst()} << Dst() << QString();
  QTest::newRow("diff --output, the source database") << diff + QStringList{Src()} << Src() << QString();
  QTest::newRow("compare --output, the project")
      << QStringList{QStringLiteral("compare"), Project(), QStringLiteral("--output"), Project()} << Project() << QString();
  // "/./folder.RVP/../p.RVP" resolves to p.RVP, so comparing the paths as typed would not show
  // that the output is the project.
  QTest::newRow("compare --output, the project by another path")
      << QStringList{QStringLiteral("compare"), Project(), QStringLiteral("--output"),
                     FDir.path() + QStringLiteral("/./folder.RVP/../p.RVP")}
      << Project() << QString();
  QTest::newRow("compare --output, a link to the project")
      << QStringList{QStringLiteral("compare"), Project(), QStringLiteral("--output"), link} << Project() << QString();
  QTest::newRow("compare --output, the project's target database")
      << QStringList{QStringLiteral("compare"), Project(), QStringLiteral("--output"), Dst()} << Dst() << QString();
  QTest::newRow("definition --output, the project")
      << QStringList{QStringLiteral("definition"), Project(), QStringLiteral("--output"), Project()} << Project() << QString();
  QTest::newRow("definition --output, the project's source database")
      << QStringList{QStringLiteral("definition"), Project(), QStringLiteral("--output"), Src()} << Src() << QString();
  // The project is listed as kept, since reading it for the definition must not change it while
  // the fifo is refused.
  QTest::newRow("definition --output, a fifo")
      << QStringList{QStringLiteral("definition"), Project(), QStringLiteral("--output"), fifo} << Project() << fifo;
  QTest::newRow("upgrade --output, the target database")
      << QStringList{QStringLiteral("upgrade"), QStringLiteral("--target"), dst, QStringLiteral("--output"), Dst(), script}
      << Dst() << QString();
  QTest::newRow("delete-all --output, the project's target database")
      << QStringList{QStringLiteral("delete-all"), Project(), QStringLiteral("--output"), Dst()} << Dst() << QString();
  // Dst() is kept here so the check after the run also shows the script was not executed before
  // the log was refused.
  QTest::newRow("execute --log, a fifo")
      << QStringList{QStringLiteral("execute"), QStringLiteral("--target"), dst, QStringLiteral("--log"), fifo, script} << Dst()
      << fifo;
  QTest::newRow("execute --log, the target database")
      << QStringList{QStringLiteral("execute"), QStringLiteral("--target"), dst, QStringLiteral("--log"), Dst(), script} << Dst()
      << QString();
  // The same file is both the script to run and the log to write.
  QTest::newRow("execute --log, the script")
      << QStringList{QStringLiteral("execute"), QStringLiteral("--target"), dst, QStringLiteral("--log"), script, script} << Dst()
      << QString();
  // --force allows replacing a project but not writing over the source database.
  QTest::newRow("init --output, the source database") << QStringList{QStringLiteral("init"),
                                                                     QStringLiteral("--source"),
                                                                     src,
                                                                     QStringLiteral("--target"),
                                                                     dst,
                                                                     QStringLiteral("--output"),
                                                                     Src(),
                                                                     QStringLiteral("--force")}
                                                      << Src() << QString();
  if (haveDevice)
    QTest::newRow("init --output, a character device") << QStringList{QStringLiteral("init"),
                                                                      QStringLiteral("--source"),
                                                                      src,
                                                                      QStringLiteral("--target"),
                                                                      dst,
                                                                      QStringLiteral("--output"),
                                                                      device,
                                                                      QStringLiteral("--force")}
                                                       << QString() << device;
}

// Runs one refused-output row, then checks the program's message, the files it named and the
// target database.
void TestCliCommands::refusesOutputsNotOurs() {
  QFETCH(QStringList, args);
  QFETCH(QString, kept);
  QFETCH(QString, special);
  // The project read-only: replacing it would also have lost that.
  QVERIFY(QFile::setPermissions(Project(), QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
  // An empty "kept" means the row has only a special file to check, so no bytes or mode are read.
  const QByteArray before = kept.isEmpty() ? QByteArray() : ReadBytes(kept);
  const auto mode = kept.isEmpty() ? QFileDevice::Permissions() : QFileInfo(kept).permissions();
  TCliRunOptions options;
  options.TimeoutMs = 60000;  // a fifo opened for writing would wait for a reader for ever
  const TCliRun r = RunCli(args, options);
  // A refused output is a usage error, status 2, and stderr must be a single prefixed line:
  // exactly one newline.
  QVERIFY2(r.Status == 2, qPrintable(QStringLiteral("status %1: %2").arg(r.Status).arg(r.Err)));
  QVERIFY2(AllPrefixed(r.Err), qPrintable(r.Err));
  QCOMPARE(r.Err.count(QLatin1Char('\n')), 1);
  if (!kept.isEmpty()) {
    QCOMPARE(ReadBytes(kept), before);
    QCOMPARE(QFileInfo(kept).permissions(), mode);
  }
  if (!special.isEmpty()) {
    QVERIFY(QFileInfo::exists(special));
    QVERIFY(!QFileInfo(special).isFile());
  }
  // Nothing was executed on the target.
  QCOMPARE(RunCli({QStringLiteral("items"), Project()}).Status, 0);
  TSqliteConnection db(Dst(), TSqliteConnection::omExisting);
  db.Connect();
  auto q = db.OpenQuery(QStringLiteral("SELECT v FROM t WHERE id = 1"));
  q->First();
  // The query returns one column, so FieldCount() - 1 is 0; 'old' shows the script's UPDATE and
  // any generated statements never reached the target.
  QCOMPARE(q->Fields(q->FieldCount() - 1).AsString(), QStringLiteral("old"));
}

// A regular file of the user's is ours to replace, and it is replaced whole, keeping its mode.
void TestCliCommands::writesOutputOverOwnFile() {
  // The old text is many times longer than any script compare writes here, so a write that did not
  // truncate would leave its tail behind and "old text" would still be found.
  const QString out = Path(QStringLiteral("mine.sql"));
  WriteBytes(out, QByteArray("old text that is longer than the new script would ever be\n").repeated(200));
  QVERIFY(QFile::setPermissions(out, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
  const TCliRun r = RunCli({QStringLiteral("compare"), Project(), QStringLiteral("--output"), out});
  // Status 1 means compare found differences, which the fixture databases always have for table t.
  QCOMPARE(r.Status, 1);
  const QByteArray text = ReadBytes(out);
  QVERIFY2(text.contains("UPDATE t SET v = 'a'"), text.constData());
  QVERIFY(!text.contains("old text"));
  // On Unix the User bits describe the user running the test, who owns the file, so they equal the
  // Owner bits; the expected mode is exactly the owner-only mode set above.
  QCOMPARE(QFileInfo(out).permissions(),
           QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
}

// Each row gives a target alias with secrets in it and the texts that must not reach the log
// header.
void TestCliCommands::logHeaderMasksSecrets_data() {
  QTest::addColumn<QString>("alias");
  QTest::addColumn<QStringList>("secrets");
  // Uses the ODBC SQLite3 driver on the fixture's target, so this row runs on any machine with
  // that driver.
  const QString db = QStringLiteral("DRIVER=SQLite3;Database=%1;").arg(Dst());
  // The braced value holds a ';' and a doubled '}', so the masking has to follow ODBC brace
  // quoting; the check looks for "se;cr", the part before the ';'.
  QTest::newRow("odbc-sqlite3, token, secret and api key")
      << db + QStringLiteral("AuthToken=tok-4711;ClientSecret={se;cr}}et};ApiKey=key-0815;")
      << QStringList{QStringLiteral("tok-4711"), QStringLiteral("se;cr"), QStringLiteral("key-0815")};
  // An optional PostgreSQL connection string from the environment; without a password in it the
  // row is left out.
  const QString pg = qEnvironmentVariable("ROWVANE_TEST_PG");
  // Group 1 keeps the ';' or start before the entry, group 2 is the value: in
  // "DRIVER=x;PWD=s3;Server=h" the match is ";PWD=s3;" with group 1 ";" and group 2 "s3".
  const QRegularExpression pwd(QStringLiteral("(^|;)\\s*pwd\\s*=\\s*([^;]*);?"), QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch m = pwd.match(pg);
  if (m.hasMatch() && !m.captured(2).isEmpty()) {
    // The password handed to the driver inside its options for the client library.
    QString alias = pg;
    // Replacing the whole match by its leading ';' drops the entry: the example becomes
    // "DRIVER=x;Server=h", and after the added ';' the alias ends "pqopt={password=s3};".
    alias.replace(m.capturedStart(0), m.capturedLength(0), m.captured(1));
    if (!alias.endsWith(QLatin1Char(';'))) alias += QLatin1Char(';');
    alias += QStringLiteral("pqopt={password=%1};").arg(m.captured(2));
    QTest::newRow("odbc-postgresql, password in pqopt") << alias << QStringList{m.captured(2)};
  } else if (qEnvironmentVariable("ROWVANE_REQUIRE_PG") == QLatin1String("1")) {
    QTest::newRow("odbc-postgresql, password in pqopt") << QString() << QStringList();
  }
}

// The execution log's header names the target without its secrets; the run works all the same.
void TestCliCommands::logHeaderMasksSecrets() {
  // Runs a small script against the row's alias and reads the log header it writes.
  QFETCH(QString, alias);
  QFETCH(QStringList, secrets);
  // Only the required-but-missing PostgreSQL row has an empty alias.
  if (alias.isEmpty()) QFAIL("ROWVANE_TEST_PG holds no password");
  const QString log = Path(QStringLiteral("secret.log"));
  QFile::remove(log);
  // The script is named "-" and "SELECT 1;" is handed to the program through the first member of
  // the run options; the log is removed beforehand so an old one cannot satisfy the checks.
  const TCliRun r =
      RunCli({QStringLiteral("execute"), QStringLiteral("--target"), alias, QStringLiteral("--log"), log, QStringLiteral("-")},
             TCliRunOptions{QByteArray("SELECT 1;\n"), {}, {}});
  QVERIFY2(r.Status == 0, qPrintable(r.Err));
  const QString text = QString::fromUtf8(ReadBytes(log));
  QVERIFY2(text.contains(QStringLiteral("/* Target ODBC alias \"")), qPrintable(text));
  // A mask must appear in place of the secrets, and no secret, not even its braced part, may
  // remain.
  QVERIFY2(text.contains(QStringLiteral("***")), qPrintable(text));
  for (const QString& secret : secrets) QVERIFY2(!text.contains(secret), qPrintable(text));
}

// A project that holds a password is readable by its owner only, and init's help says so.
void TestCliCommands::initKeepsPasswordProjectPrivate() {
  const QString withPassword = Path(QStringLiteral("private.RVP")), plain = Path(QStringLiteral("plain.RVP"));
  // An ODBC alias for the fixture's target with a password, so the project init writes must hold a
  // secret.
  const QString target = QStringLiteral("DRIVER=SQLite3;Database=%1;Pwd=hush-42;").arg(Dst());
  const TCliRun secret = RunCli({QStringLiteral("init"), QStringLiteral("--source"), QStringLiteral("sqlite:") + Src(),
                                 QStringLiteral("--target"), target, QStringLiteral("--output"), withPassword});
  QVERIFY2(secret.Status == 0, qPrintable(secret.Err));
  QVERIFY(!secret.Out.contains(QStringLiteral("hush-42")));
  QVERIFY(ReadBytes(withPassword).contains("hush-42"));  // the project keeps what it needs to connect
  const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                      QFileDevice::WriteOther | QFileDevice::ExeOther;
  // The mask ignores the owner's exec bit and the User bits, so exactly owner read and write must
  // be set and nothing for group or others.
  QCOMPARE(QFileInfo(withPassword).permissions() & (others | QFileDevice::ReadOwner | QFileDevice::WriteOwner),
           QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  const TCliRun open = RunCli({QStringLiteral("init"), QStringLiteral("--source"), QStringLiteral("sqlite:") + Src(),
                               QStringLiteral("--target"), QStringLiteral("sqlite:") + Dst(), QStringLiteral("--output"), plain});
  QVERIFY2(open.Status == 0, qPrintable(open.Err));
  // A project without a password stays readable by others: the restriction applies only to
  // projects that hold one.
  QVERIFY(QFileInfo(plain).permissions() & QFileDevice::ReadOther);
  // Replacing a project with --force keeps it private too.
  const TCliRun again =
      RunCli({QStringLiteral("init"), QStringLiteral("--source"), QStringLiteral("sqlite:") + Src(), QStringLiteral("--target"),
              target, QStringLiteral("--output"), plain, QStringLiteral("--force")});
  QVERIFY2(again.Status == 0, qPrintable(again.Err));
  // Replacing the readable project with one that holds a password removes every group and other
  // bit.
  QVERIFY(!(QFileInfo(plain).permissions() & others));
  QVERIFY(RunCli({QStringLiteral("init"), QStringLiteral("--help")}).Out.contains(QStringLiteral("0600")));
}

// Reading a project from the command line is no open of the desktop's: the recent-files list
// (in the settings under the XDG config home) does not learn it.
void TestCliCommands::readCommandsLeaveRecentFiles() {
  // The settings are sent to a folder under the test's home, so the check below sees everything
  // the program saved and the user's own settings are not touched.
  const QString config = TestHome() + QStringLiteral("/config");
  const QStringList env{QStringLiteral("XDG_CONFIG_HOME=") + config};
  QCOMPARE(RunCli({QStringLiteral("items"), Project()}, TCliRunOptions{{}, {}, env}).Status, 0);
  // compare is expected to end with 1 because the fixture's tables differ.
  QCOMPARE(RunCli({QStringLiteral("compare"), Project()}, TCliRunOptions{{}, {}, env}).Status, 1);
  // Every file under the config folder is searched; if the program saved nothing there the loop
  // finds nothing and the test passes.
  QDirIterator it(config, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString file = it.next();
    QVERIFY2(!ReadBytes(file).contains("p.RVP"), qPrintable(file + QLatin1String(": ") + QString::fromUtf8(ReadBytes(file))));
  }
}

// "sqlite:NAME" in a project is found beside the project, wherever the command runs; a project
// made by init from another folder names its databases from its own.
void TestCliCommands::sqlitePathsFollowProject() {
  // Working directory for the runs, a folder with no databases in it, so relative names can only
  // be found from the project's folder.
  QTemporaryDir elsewhere;
  const QString moved = Path(QStringLiteral("moved"));
  QVERIFY(QDir().mkpath(moved));
  QVERIFY(QFile::copy(Src(), moved + QStringLiteral("/a.db")));
  QVERIFY(QFile::copy(Dst(), moved + QStringLiteral("/b.db")));
  const QString project = moved + QStringLiteral("/rel.RVP");
  // Both relative forms, a bare name and one starting with "./", must be read from the project's
  // folder.
  MakeProject(project, QStringLiteral("sqlite:a.db"), QStringLiteral("sqlite:./b.db"), {QStringLiteral("t")});
  // Status 1 and the UPDATE from the source's 'a' show that both databases were opened beside the
  // project.
  const TCliRun r = RunCli({QStringLiteral("compare"), project}, TCliRunOptions{{}, elsewhere.path(), {}});
  QVERIFY2(r.Status == 1, qPrintable(r.Err));
  QVERIFY(r.Out.contains(QStringLiteral("UPDATE t SET v = 'a'")));

  // init run in the databases' folder, the project saved into a subfolder.
  QVERIFY(QDir().mkpath(moved + QStringLiteral("/projects")));
  // init runs in the databases' folder with bare names, while the project is saved one folder
  // deeper; the names written must still resolve when the project is read from elsewhere.
  const TCliRun init =
      RunCli({QStringLiteral("init"), QStringLiteral("--source"), QStringLiteral("sqlite:a.db"), QStringLiteral("--target"),
              QStringLiteral("sqlite:b.db"), QStringLiteral("--output"), QStringLiteral("projects/made.RVP")},
             TCliRunOptions{{}, moved, {}});
  QVERIFY2(init.Status == 0, qPrintable(init.Err));
  const TCliRun again = RunCli(
      {QStringLiteral("compare"), moved + QStringLiteral("/projects/made.RVP"), QStringLiteral("--item"), QStringLiteral("t")},
      TCliRunOptions{{}, elsewhere.path(), {}});
  QVERIFY2(again.Status == 1, qPrintable(again.Err));
  // The folder moves with its project.
  const QString other = Path(QStringLiteral("other place"));
  // The whole folder moves, databases and projects together, to a name with a space, and the
  // project's relative names must still find the databases.
  QVERIFY(QDir().rename(moved, other));
  const TCliRun after =
      RunCli({QStringLiteral("compare"), other + QStringLiteral("/rel.RVP")}, TCliRunOptions{{}, elsewhere.path(), {}});
  QVERIFY2(after.Status == 1, qPrintable(after.Err));
}

// Runs the tests with a QCoreApplication, needing no display.
QTEST_GUILESS_MAIN(TestCliCommands)
#include "tst_CliCommands.moc"
