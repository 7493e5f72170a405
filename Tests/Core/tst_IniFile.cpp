// TFastMemIniFile: reading rules, writing order and line ends, encodings, and a write that fails
// without harming the previous file.

#include "Library/quenbyExceptions.h"
#include "Library/quenbyMemIniFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Returns an empty array when the file cannot be opened, so a file that was never written compares
// as empty instead of stopping the test.
QByteArray ReadAll(const QString& fileName) {
  QFile file(fileName);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// WriteOnly truncates any earlier content. A failed open marks the test as failed but only returns
// from this helper, so the calling test goes on running.
void WriteAll(const QString& fileName, const QByteArray& bytes) {
  QFile file(fileName);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

}  // namespace

class TestIniFile : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void readRules_data();
  void readRules();
  void sectionOrderAndLineEnds();
  void rewriteKeepsKeyOrder();
  void windows1252AndUtf8();
  void missingFileIsEmpty();
  void failedWriteKeepsOldFile();
  void eraseAndClear();

private:
  // One temporary folder serves every test function of this object and is removed with it, so each
  // test uses its own file name (order.ini, enc.ini, keep.ini) to keep them apart.
  QTemporaryDir FDir;
};

// Every row except the last three parses the same text, so each row checks one rule against a file
// that holds all the other cases as well.
void TestIniFile::readRules_data() {
  QTest::addColumn<QByteArray>("text");
  QTest::addColumn<QString>("section");
  QTest::addColumn<QString>("key");
  QTest::addColumn<QString>("expected");  // "<none>" when the key must be absent
  const QByteArray file =
      "Lost=before any section\r\n"
      "[Main]\r\n"
      "Name=first\r\n"
      "NAME=second\r\n"
      "; Name=comment\r\n"
      "Spaced =  value with blanks  \r\n"
      "Eq=a=b\r\n"
      "garbage line\r\n"
      "\r\n"
      " [NotASection]\r\n"
      "[main]\r\n"
      "Late=joined\r\n";
  // Both the section and the key match without regard to case, and the later duplicate NAME=second
  // does not replace the first value.
  QTest::newRow("first key wins, any case") << file << "MAIN"
                                            << "name"
                                            << "first";
  // The key is the exact text before the equals sign, trailing blank included, and the value keeps
  // its blanks at both ends.
  QTest::newRow("values are not trimmed") << file << "Main"
                                          << "Spaced "
                                          << "  value with blanks  ";
  QTest::newRow("key is not trimmed") << file << "Main"
                                      << "Spaced"
                                      << "<none>";
  // Only the first equals sign splits the line, so "Eq=a=b" gives key "Eq" and value "a=b".
  QTest::newRow("split at the first equals sign") << file << "Main"
                                                  << "Eq"
                                                  << "a=b";
  QTest::newRow("comment skipped") << file << "Main"
                                   << "; Name"
                                   << "<none>";
  // A line with no equals sign is kept under the empty key, with the whole line as its value.
  QTest::newRow("line without equals has empty key") << file << "Main"
                                                     << ""
                                                     << "garbage line";
  // A key line before any header is dropped; it is not stored under an empty section name.
  QTest::newRow("lines before first section ignored") << file << ""
                                                      << "Lost"
                                                      << "<none>";
  // The leading blank stops the line from being a header. With no equals sign it goes to the empty
  // key, which "garbage line" already holds, and the later lines stay in Main.
  QTest::newRow("blank before bracket is a key line") << file << "Main"
                                                      << " [NotASection]"
                                                      << "<none>";
  // "[main]" differs from "[Main]" only in case, so it reopens the same section and "Late" is
  // added there.
  QTest::newRow("repeated header continues section") << file << "Main"
                                                     << "Late"
                                                     << "joined";
  QTest::newRow("LF line ends") << QByteArray("[A]\nK=1\nL=2\n") << "A"
                                << "L"
                                << "2";
  QTest::newRow("CR line ends") << QByteArray("[A]\rK=1\rL=2") << "A"
                                << "L"
                                << "2";
  // The byte order mark is skipped, so the first line is still read as the "[A]" header.
  QTest::newRow("UTF-8 byte order mark") << QByteArray("\xEF\xBB\xBF[A]\r\nK=1\r\n") << "A"
                                         << "K"
                                         << "1";
}

void TestIniFile::readRules() {
  QFETCH(QByteArray, text);
  QFETCH(QString, section);
  QFETCH(QString, key);
  QFETCH(QString, expected);
  TFastMemIniFile ini(QString(), false);
  ini.SetBytes(text);
  // Absent rows check two things: ValueExists is false, and ReadString returns the given default.
  if (expected == QLatin1String("<none>")) {
    QVERIFY(!ini.ValueExists(section, key));
    QCOMPARE(ini.ReadString(section, key, QStringLiteral("dflt")), QStringLiteral("dflt"));
  } else {
    QVERIFY(ini.ValueExists(section, key));
    // The default here is empty, so a present key that read as empty would show up as a mismatch.
    QCOMPARE(ini.ReadString(section, key, QString()), expected);
  }
}

// Sections come out sorted by plain character order, not by number: "Nodes10" comes before
// "Nodes2", and "Nodes0" comes before "Nodes0 Object0". Every line ends in CRLF, and a blank line
// closes each section.
void TestIniFile::sectionOrderAndLineEnds() {
  TFastMemIniFile ini(FDir.filePath(QStringLiteral("order.ini")), false);
  for (const char* name : {"Settings", "Nodes2", "Nodes10", "Nodes1", "Nodes0 Object0", "Nodes0", "Nodes", "Div"})
    ini.WriteInteger(QString::fromLatin1(name), QStringLiteral("K"), 1);
  QCOMPARE(ini.ToBytes(),
           QByteArray("[Div]\r\nK=1\r\n\r\n[Nodes]\r\nK=1\r\n\r\n[Nodes0]\r\nK=1\r\n\r\n[Nodes0 Object0]\r\nK=1\r\n\r\n"
                      "[Nodes1]\r\nK=1\r\n\r\n[Nodes10]\r\nK=1\r\n\r\n[Nodes2]\r\nK=1\r\n\r\n[Settings]\r\nK=1\r\n\r\n"));
  // UpdateFile writes exactly the bytes that ToBytes returns.
  ini.UpdateFile();
  QCOMPARE(ReadAll(ini.FileName()), ini.ToBytes());
}

// The third write matches "S" and "B" without regard to case. It changes the value in place and
// keeps the first spelling and the position of B ahead of A.
void TestIniFile::rewriteKeepsKeyOrder() {
  TFastMemIniFile ini(QString(), false);
  ini.WriteString(QStringLiteral("S"), QStringLiteral("B"), QStringLiteral("1"));
  ini.WriteString(QStringLiteral("S"), QStringLiteral("A"), QStringLiteral("2"));
  ini.WriteString(QStringLiteral("s"), QStringLiteral("b"), QStringLiteral("3"));
  QCOMPARE(ini.ToBytes(), QByteArray("[S]\r\nB=3\r\nA=2\r\n\r\n"));
}

void TestIniFile::windows1252AndUtf8() {
  const QString name = FDir.filePath(QStringLiteral("enc.ini"));
  // Saved on Windows: "Müller – Größe" in Windows-1252 (0x96 is the en dash there).
  WriteAll(name, QByteArray("[A]\r\nName=M\xFCller \x96 Gr\xF6\xDF"
                            "e\r\n"));
  // With only a file name, the constructor reads the file at once, so ReadString needs no further
  // load step.
  TFastMemIniFile windows(name);
  const QString expected = QString::fromUtf8("Müller – Größe");
  QCOMPARE(windows.ReadString(QStringLiteral("A"), QStringLiteral("Name"), QString()), expected);
  windows.UpdateFile();
  // The rewrite is UTF-8 with no byte order mark, because the expected bytes start directly with
  // "[A]".
  QCOMPARE(ReadAll(name), QByteArray("[A]\r\nName=") + expected.toUtf8() + QByteArray("\r\n\r\n"));
  // A second reader decodes the UTF-8 file to the same text, so both encodings are accepted on
  // load.
  TFastMemIniFile utf8(name);
  QCOMPARE(utf8.ReadString(QStringLiteral("A"), QStringLiteral("Name"), QString()), expected);
}

void TestIniFile::missingFileIsEmpty() {
  // A missing file is not an error: it loads as having no sections, and reads return their
  // defaults.
  TFastMemIniFile ini(FDir.filePath(QStringLiteral("nothing-here.ini")));
  QVERIFY(ini.ReadSections().isEmpty());
  QCOMPARE(ini.ReadInteger(QStringLiteral("A"), QStringLiteral("B"), 7), 7);
}

void TestIniFile::failedWriteKeepsOldFile() {
  const QString name = FDir.filePath(QStringLiteral("keep.ini"));
  WriteAll(name, "[Old]\r\nK=1\r\n");
  // A file in a folder that does not exist cannot be written.
  TFastMemIniFile bad(FDir.filePath(QStringLiteral("no-such-folder/x.ini")), false);
  bad.WriteString(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"));
  bool raised = false;
  try {
    // The EInOutError must name the file it failed to write; any other exception type would fail
    // the test.
    bad.UpdateFile();
  } catch (const EInOutError& e) {
    raised = e.Message().contains(QStringLiteral("x.ini"));
  }
  QVERIFY(raised);
  // The target is a folder: the write fails and the folder is untouched.
  const QString folderTarget = FDir.filePath(QStringLiteral("afolder"));
  QVERIFY(QDir().mkpath(folderTarget));
  TFastMemIniFile onFolder(folderTarget, false);
  onFolder.WriteString(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"));
  QVERIFY_THROWS_EXCEPTION(EInOutError, onFolder.UpdateFile());
  // The failed write leaves the folder in place.
  QVERIFY(QFileInfo(folderTarget).isDir());
  // Neither failed write touched the earlier file.
  QCOMPARE(ReadAll(name), QByteArray("[Old]\r\nK=1\r\n"));
  TFastMemIniFile good(name);
  good.WriteString(QStringLiteral("New"), QStringLiteral("K"), QStringLiteral("2"));
  good.UpdateFile();
  // The new section sorts ahead of the old one, and the old content is kept.
  QCOMPARE(ReadAll(name), QByteArray("[New]\r\nK=2\r\n\r\n[Old]\r\nK=1\r\n\r\n"));
  // Exactly one entry matches "keep.ini*", so the write leaves no extra file next to the target.
  QCOMPARE(QDir(FDir.path()).entryList(QStringList() << QStringLiteral("keep.ini*"), QDir::Files).size(), 1);
}

void TestIniFile::eraseAndClear() {
  TFastMemIniFile ini(QString(), false);
  ini.SetBytes("[A]\r\nK=1\r\n[B]\r\nK=2\r\n[C]\r\nK=3\r\n");
  // Lower-case "b" removes section B; the remaining sections keep their order and values.
  ini.EraseSection(QStringLiteral("b"));
  QCOMPARE(ini.ReadSections(), QStringList({QStringLiteral("A"), QStringLiteral("C")}));
  QCOMPARE(ini.ReadInteger(QStringLiteral("C"), QStringLiteral("K"), 0), 3);
  ini.Clear();
  // After Clear nothing is left to write, so ToBytes is empty.
  QVERIFY(ini.ToBytes().isEmpty());
}

// The test runs without a GUI application object.
QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_IniFile.moc"
