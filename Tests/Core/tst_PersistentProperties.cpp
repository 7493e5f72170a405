// Property descriptions and value lists: kinds, defaults, group switches, copying, the INI
// text encoding and the reading and writing of one section.

#include "Library/quenbyMemIniFile.h"
#include "Source/Data/Errors_RV.h"
#include "Source/Data/MemData_RV.h"
#include "Source/System/ExtraObjects/Utils_RV.h"
#include "Source/System/Impl/DefaultPrjProperties_Prj.h"
#include "Source/System/Impl/GlobalPrjProperties_Prj.h"
#include "Source/System/Impl/PersistentPropertyList_Prj.h"
#include "Source/System/Impl/ProjectNotify_Prj.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

namespace {

// The message of the EAssertionFailed that f raises; a null string when it raises none.
QString AssertionText(const std::function<void()>& f) {
  // Any exception other than EAssertionFailed passes through to the caller.
  try {
    f();
  } catch (const EAssertionFailed& e) {
    return e.Message();
  }
  return QString();
}

// A small class description: a text, an integer, a boolean and an integer with an explicit
// default, plus a group with a switch and two governed values.
const TPropDescrList& Sample() {
  // Built once by the lambda and shared by every test as a const list; the enum below must follow
  // the order of the Add calls, so inserting a description shifts every later index.
  static const TPropDescrList list = [] {
    TPropDescrList l;
    l.AddString(QStringLiteral("Title"));
    l.AddInteger(QStringLiteral("Count"));
    l.AddBoolean(QStringLiteral("Flag"));
    // The true argument is also given to Explicit, which has no default and asserts when read;
    // Offset avoids that with -1.
    l.AddInteger(QStringLiteral("Offset"), true)->SetDefaultInteger(-1);
    TPropDescr* copied = l.AddString(QStringLiteral("Private"));
    // NotCopied: AssignValues keeps the target's own value (see assignValues).
    copied->NotCopied = true;
    // AlwaysWrite: saved even when equal to its default; NotStored on Hidden: never saved (see
    // saveSkipsDefaultsAndUnset).
    l.AddInteger(QStringLiteral("Forced"))->AlwaysWrite = true;
    l.AddString(QStringLiteral("Hidden"))->NotStored = true;
    // The switch defaults to true, so Font and Size, which pass sw as their last argument, follow
    // the parent until a member is set.
    TPropDescr* sw = l.Add(QStringLiteral("UseParent"), PropKind::GroupSwitch, true);
    sw->SetDefaultBoolean(true);
    l.AddString(QStringLiteral("Font"), false, QString(), sw);
    l.AddInteger(QStringLiteral("Size"), false, QString(), sw);
    l.AddString(QStringLiteral("Explicit"), true);
    return l;
  }();
  return list;
}

enum { iTitle, iCount, iFlag, iOffset, iPrivate, iForced, iHidden, iUseParent, iFont, iSize, iExplicit };

struct TListener : TProjectStateListener {
  // Counts the calls to ProjectModified and ProjectClean that the listener receives.
  int Modified = 0;
  int Clean = 0;
  void ProjectModified() override { ++Modified; }
  void ProjectClean() override { ++Clean; }
};

}  // namespace

class TestPersistentProperties : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void encodeText_data();
  void encodeText();
  void decodeHandWritten_data();
  void decodeHandWritten();
  void readNumbers_data();
  void readNumbers();
  void defaultsAndSetState();
  void explicitDefaultWithoutDefault();
  void wrongKindAndUnknownNames();
  void findValueIgnoresCaseFindDescrDoesNot();
  void modifiedOnlyOnChange();
  void notifyOnChange();
  void groupSwitchInheritsAndMaterialises();
  void revertToParent();
  void assignValues();
  void copyConstruction();
  void descrListCopyKeepsSwitches();
  void sectionNames();
  void saveSkipsDefaultsAndUnset();
  void loadMarksAbsentKeysSet();
  void globalDefaultsFile();
  void recordIntegersToProps_data();
  void recordIntegersToProps();
};

// ---------------------------------------------------------------- encoding

void TestPersistentProperties::encodeText_data() {
  // The whole value is quoted once; an item holding a blank, comma, tab or quote is quoted again
  // with its quotes doubled, and lines are joined by commas.
  QTest::addColumn<QString>("value");
  QTest::addColumn<QString>("stored");
  QTest::addColumn<QString>("readBack");
  QTest::newRow("plain word") << "abc"
                              << "\"abc\""
                              << "abc";
  QTest::newRow("blank inside") << "Hello World"
                                << "\"\"Hello World\"\""
                                << "Hello World";
  QTest::newRow("comma inside") << "a,b"
                                << "\"\"a,b\"\""
                                << "a,b";
  QTest::newRow("two lines") << "a\r\nb"
                             << "\"a,b\""
                             << "a\r\nb";
  QTest::newRow("two lines with LF") << "a\nb"
                                     << "\"a,b\""
                                     << "a\r\nb";
  // The item is say "hi"; it contains quotes, so it is wrapped as "say ""hi""", and the outer pair
  // makes ""say ""hi"""".
  QTest::newRow("double quotes") << "say \"hi\""
                                 << "\"\"say \"\"hi\"\"\"\""
                                 << "say \"hi\"";
  // An empty value is stored as empty text with no quotes.
  QTest::newRow("empty") << ""
                         << ""
                         << "";
  QTest::newRow("query of two lines") << "SELECT *\r\nFROM T"
                                      << "\"\"SELECT *\",\"FROM T\"\""
                                      << "SELECT *\r\nFROM T";
  QTest::newRow("trailing break dropped") << "abc\r\n"
                                          << "\"abc\""
                                          << "abc";
  // The quoted empty item reads back as "", the same as the empty row, not as a line break.
  QTest::newRow("single empty line") << "\r\n"
                                     << "\"\"\"\""
                                     << "";
  QTest::newRow("empty middle line") << "a\r\n\r\nb"
                                     << "\"a,,b\""
                                     << "a\r\n\r\nb";
  QTest::newRow("tab is quoted") << "a\tb"
                                 << "\"\"a\tb\"\""
                                 << "a\tb";
  // Non-ASCII letters need no inner quotes.
  QTest::newRow("accented") << QString::fromUtf8("Müller") << QString::fromUtf8("\"Müller\"") << QString::fromUtf8("Müller");
}

void TestPersistentProperties::encodeText() {
  QFETCH(QString, value);
  QFETCH(QString, stored);
  QFETCH(QString, readBack);
  QCOMPARE(EncodePropText(value), stored);
  QCOMPARE(DecodePropText(stored), readBack);
}

void TestPersistentProperties::decodeHandWritten_data() {
  QTest::addColumn<QString>("stored");
  QTest::addColumn<QString>("value");
  // Text without an opening quote is read back unchanged, commas included.
  QTest::newRow("two words") << "two words"
                             << "two words";
  QTest::newRow("words and comma") << "two,words"
                                   << "two,words";
  QTest::newRow("leading blanks kept inside quotes") << "  x"
                                                     << "  x";
  QTest::newRow("open quote only") << "\"abc"
                                   << "abc";
  QTest::newRow("lone quote") << "\""
                              << "";
  QTest::newRow("comma at end adds empty line") << "\"a,\""
                                                << "a\r\n";
  // Blanks around a comma are dropped; a trailing comma adds an empty last line.
  QTest::newRow("blanks between items") << "\"a , b\""
                                        << "a\r\nb";
  // Text after a closing inner quote starts the next line.
  QTest::newRow("text after quoted item") << "\"\"ab\"cd\""
                                          << "ab\r\ncd";
}

void TestPersistentProperties::decodeHandWritten() {
  QFETCH(QString, stored);
  QFETCH(QString, value);
  QCOMPARE(DecodePropText(stored), value);
}

void TestPersistentProperties::readNumbers_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("integer");
  QTest::addColumn<bool>("boolean");
  // The same text is read as the integer Count and as the boolean Flag; text that does not parse
  // gives -1 and false, not the default 0.
  QTest::newRow("decimal") << "42" << 42 << true;
  QTest::newRow("negative") << "-7" << -7 << true;
  QTest::newRow("zero") << "0" << 0 << false;
  QTest::newRow("dollar hex") << "$1F" << 31 << true;
  QTest::newRow("0x hex") << "0x10" << 16 << true;
  QTest::newRow("digits then letters") << "12ab" << -1 << false;
  QTest::newRow("two is true") << "2" << 2 << true;
  QTest::newRow("yes is false") << "yes" << -1 << false;
  QTest::newRow("empty") << "" << -1 << false;
  QTest::newRow("trailing blank") << "5 " << -1 << false;
  // 2^32 does not fit and is refused, while "$FFFFFFFF" is taken as 32-bit two's complement, -1,
  // and counts as true.
  QTest::newRow("too large") << "4294967296" << -1 << false;
  QTest::newRow("hex two's complement") << "$FFFFFFFF" << -1 << true;
}

void TestPersistentProperties::readNumbers() {
  QFETCH(QString, text);
  QFETCH(int, integer);
  QFETCH(bool, boolean);
  // An in-memory INI with no file; LoadFromIni(ini, 0, -1) reads section Nodes0 (see
  // sectionNames).
  TFastMemIniFile ini(QString(), false);
  ini.SetBytes(QStringLiteral("[Nodes0]\r\nCount=%1\r\nFlag=%1\r\n").arg(text).toUtf8());
  TPropValueList values(&Sample());
  values.LoadFromIni(ini, 0, -1);
  QCOMPARE(values.GetInteger(iCount), integer);
  QCOMPARE(values.GetBoolean(iFlag), boolean);
}

// ---------------------------------------------------------------- values

void TestPersistentProperties::defaultsAndSetState() {
  TPropValueList values(&Sample());
  QCOMPARE(values.GetText(iTitle), QString());
  // Kind defaults: empty text, 0 and false; Offset falls back to its explicit -1.
  QCOMPARE(values.GetInteger(iCount), 0);
  QCOMPARE(values.GetBoolean(iFlag), false);
  QCOMPARE(values.GetInteger(iOffset), -1);
  // A value counts as set only once it has been written.
  QVERIFY(!values.ValueAt(iTitle)->IsSet());
  values.SetText(iTitle, QStringLiteral("T"));
  QVERIFY(values.ValueAt(iTitle)->IsSet());
  QCOMPARE(values.GetText(iTitle), QStringLiteral("T"));
}

void TestPersistentProperties::explicitDefaultWithoutDefault() {
  TPropValueList values(&Sample());
  const QString text = AssertionText([&] { values.GetText(iExplicit); });
  // The message starts with the description's name and gives the source unit and line.
  QVERIFY2(text.startsWith(QStringLiteral(
               "Property description \"Explicit\". No default value set (Source/System/Impl/PersistentProperty_Prj, line ")),
           qPrintable(text));
  TPropDescr descr(QStringLiteral("N"), PropKind::Integer, false, QString(), nullptr);
  // Setting a text default on an integer description asserts, and the message starts with the name
  // N.
  QCOMPARE(AssertionText([&] { descr.SetDefaultText(QStringLiteral("x")); }).section(QLatin1Char(' '), 0, 0),
           QStringLiteral("N"));
}

void TestPersistentProperties::wrongKindAndUnknownNames() {
  TPropValueList values(&Sample());
  // Reading or writing with the wrong kind asserts.
  QVERIFY(!AssertionText([&] { values.ValueAt(iCount)->GetText(); }).isNull());
  QVERIFY(!AssertionText([&] { values.ValueAt(iTitle)->SetInteger(1); }).isNull());
  QVERIFY(AssertionText([&] {
            values.FindValue(QStringLiteral("Nope"));
          }).startsWith(QStringLiteral("Property \"Nope\" not found (")));
  // With true as its second argument, FindValue gives nullptr for an unknown name instead of
  // asserting.
  QCOMPARE(values.FindValue(QStringLiteral("Nope"), true), nullptr);
  QVERIFY(AssertionText([&] {
            Sample().FindDescr(QStringLiteral("Nope"));
          }).startsWith(QStringLiteral("PropDescr \"Nope\" not found (")));
}

void TestPersistentProperties::findValueIgnoresCaseFindDescrDoesNot() {
  TPropValueList values(&Sample());
  // FindValue and IndexOf ignore case; FindDescr asserts on "title" and finds only "Title".
  QCOMPARE(values.FindValue(QStringLiteral("tItLe")), values.ValueAt(iTitle));
  QCOMPARE(Sample().IndexOf(QStringLiteral("COUNT")), int(iCount));
  QVERIFY(!AssertionText([&] { Sample().FindDescr(QStringLiteral("title")); }).isNull());
  QCOMPARE(Sample().FindDescr(QStringLiteral("Title")), Sample().Items(iTitle));
}

void TestPersistentProperties::modifiedOnlyOnChange() {
  TPropValueList values(&Sample());
  QVERIFY(!values.Modified());
  values.SetText(iTitle, QStringLiteral("a"));
  QVERIFY(values.Modified());
  values.SetModified(false);
  values.SetText(iTitle, QStringLiteral("a"));
  QVERIFY2(!values.Modified(), "setting the same text again is no change");
  values.SetText(iTitle, QStringLiteral("A"));
  QVERIFY2(values.Modified(), "texts compare case-sensitively");
  values.SetModified(false);
  // Count had never been set, so writing its default 0 still counts as a change.
  values.SetInteger(iCount, 0);
  QVERIFY2(values.Modified(), "a value that was not set counts as changed");
}

void TestPersistentProperties::notifyOnChange() {
  TListener listener;
  // The listener is process-wide; the previous one is restored at the end so other tests keep
  // theirs.
  TProjectStateListener* previous = SetProjectStateListener(&listener);
  TPropValueList values(&Sample());
  values.SetText(iTitle, QStringLiteral("a"));
  // Notification is off until SetNotifyOnChange(true), so the first change is not reported.
  QCOMPARE(listener.Modified, 0);
  values.SetNotifyOnChange(true);
  values.SetText(iTitle, QStringLiteral("b"));
  QCOMPARE(listener.Modified, 1);
  values.SetModified(false);
  QCOMPARE(listener.Modified, 2);  // whatever the flag
  SetProjectStateListener(previous);
}

void TestPersistentProperties::groupSwitchInheritsAndMaterialises() {
  TPropValueList parent(&Sample());
  parent.SetText(iFont, QStringLiteral("Arial"));
  parent.SetInteger(iSize, 12);
  // A child list has the parent as its second argument; while UseParent is on, members of that
  // group read the parent's values.
  TPropValueList child(&Sample(), &parent);
  // The switch defaults to on: the group follows the parent.
  QVERIFY(child.ValueAt(iFont)->IsInherited());
  QCOMPARE(child.GetText(iFont), QStringLiteral("Arial"));
  QCOMPARE(child.GetInteger(iSize), 12);
  // Setting one member turns the switch off and fixes the others at their present value.
  child.SetInteger(iSize, 14);
  QCOMPARE(child.GetBoolean(iUseParent), false);
  QVERIFY(child.ValueAt(iFont)->IsSet());
  // Once the switch is off, the child no longer follows the parent, and Font shows the default it
  // held, not "Arial" or "Courier".
  parent.SetText(iFont, QStringLiteral("Courier"));
  QCOMPARE(child.GetText(iFont), QString());  // its default, read when the switch went off
  QCOMPARE(child.GetInteger(iSize), 14);
}

void TestPersistentProperties::revertToParent() {
  TPropValueList parent(&Sample());
  parent.SetInteger(iSize, 9);
  TPropValueList child(&Sample(), &parent);
  child.SetInteger(iSize, 20);
  QCOMPARE(child.GetInteger(iSize), 20);
  // With false, reverting a group member unsets it and turns UseParent back on, so Size reads 9
  // from the parent again.
  child.ValueAt(iSize)->RevertToParent(false);
  QVERIFY(!child.ValueAt(iSize)->IsSet());
  QCOMPARE(child.GetBoolean(iUseParent), true);
  QCOMPARE(child.GetInteger(iSize), 9);
  // Title belongs to no group: RevertToParent(false) asserts on it, while RevertToParent(true)
  // must return without one.
  QVERIFY(!AssertionText([&] { child.ValueAt(iTitle)->RevertToParent(false); }).isNull());
  child.ValueAt(iTitle)->RevertToParent(true);
}

void TestPersistentProperties::assignValues() {
  TPropValueList source(&Sample());
  source.SetText(iTitle, QStringLiteral("from"));
  source.SetText(iPrivate, QStringLiteral("secret"));
  source.SetInteger(iOffset, 5);
  TPropValueList target(&Sample());
  target.SetText(iPrivate, QStringLiteral("mine"));
  target.SetInteger(iCount, 77);
  // Title and Offset are copied, Private keeps "mine", and Count follows the source's missing
  // slot.
  target.AssignValues(source);
  QCOMPARE(target.GetText(iTitle), QStringLiteral("from"));
  QCOMPARE(target.GetText(iPrivate), QStringLiteral("mine"));
  QCOMPARE(target.GetInteger(iOffset), 5);
  // Count had no slot in source (it was never touched there): the target's value is dropped.
  QVERIFY(source.SlotValue(iCount) == nullptr);
  QVERIFY(target.SlotValue(iCount) == nullptr);
  QCOMPARE(target.GetInteger(iCount), 0);
}

void TestPersistentProperties::copyConstruction() {
  TPropValueList parent(&Sample());
  TPropValueList source(&Sample(), &parent);
  source.SetText(iTitle, QStringLiteral("t"));
  // ValueAt creates a slot without setting a value; SlotValue only looks and gives nullptr for a
  // slot that was never created.
  source.ValueAt(iCount);  // a slot with an unset value
  TPropValueList copy(source);
  QCOMPARE(copy.Parent(), &parent);
  // The copy keeps the parent, the modified flag and each slot (Count present but unset, Flag
  // absent), yet changing it leaves the source as it was.
  QCOMPARE(copy.Modified(), true);
  QCOMPARE(copy.GetText(iTitle), QStringLiteral("t"));
  QVERIFY(copy.SlotValue(iCount) && !copy.SlotValue(iCount)->IsSet());
  QVERIFY(copy.SlotValue(iFlag) == nullptr);
  copy.SetText(iTitle, QStringLiteral("changed"));
  QCOMPARE(source.GetText(iTitle), QStringLiteral("t"));
}

void TestPersistentProperties::descrListCopyKeepsSwitches() {
  TPropDescrList copy(Sample());
  QCOMPARE(copy.Count(), Sample().Count());
  // The copy points its group members at its own UseParent, not at the original's, and keeps the
  // defaults.
  QCOMPARE(copy.Items(iFont)->GroupSwitch, copy.Items(iUseParent));
  QVERIFY(copy.Items(iFont)->GroupSwitch != Sample().Items(iUseParent));
  QCOMPARE(copy.Items(iOffset)->DefaultInteger, -1);
  copy.AddString(QStringLiteral("Extra"));
  // A new description is appended after the copied ones, at index Count.
  QCOMPARE(copy.IndexOf(QStringLiteral("Extra")), Sample().Count());
}

void TestPersistentProperties::sectionNames() {
  TPropDescr plain(QStringLiteral("A"), PropKind::Text, false, QString(), nullptr);
  // A node index gives Nodes<n>, and an object index adds " Object<m>"; with node -1 and object 2
  // the name is still Nodes0, and with both -1 it is empty.
  QCOMPARE(TPropValueList::SectionName(plain, 3, -1), QStringLiteral("Nodes3"));
  QCOMPARE(TPropValueList::SectionName(plain, 3, 0), QStringLiteral("Nodes3 Object0"));
  QCOMPARE(TPropValueList::SectionName(plain, -1, 2), QStringLiteral("Nodes0"));
  QCOMPARE(TPropValueList::SectionName(plain, -1, -1), QString());
  TPropDescr settings(QStringLiteral("B"), PropKind::Text, false, QString(), nullptr);
  settings.Section = QStringLiteral("Settings");
  // A description with its own Section uses that name when both indexes are -1, and asserts when a
  // node index is given.
  QCOMPARE(TPropValueList::SectionName(settings, -1, -1), QStringLiteral("Settings"));
  QVERIFY(!AssertionText([&] { TPropValueList::SectionName(settings, 1, -1); }).isNull());
}

void TestPersistentProperties::saveSkipsDefaultsAndUnset() {
  TPropValueList values(&Sample());
  // Only Flag and Forced reach the file; Count and Offset equal their defaults, Title equals its
  // default and Hidden is never stored.
  values.SetText(iTitle, QString());  // equal to the default: not written
  values.SetInteger(iCount, 0);  // equal to the default: not written
  values.SetBoolean(iFlag, true);
  values.SetInteger(iOffset, -1);  // equal to its explicit default
  values.SetInteger(iForced, 0);  // AlwaysWrite
  values.SetText(iHidden, QStringLiteral("x"));  // NotStored
  TFastMemIniFile ini(QString(), false);
  values.SaveToIni(ini, 2, -1);
  QCOMPARE(ini.ReadSection(QStringLiteral("Nodes2")), QStringList({QStringLiteral("Flag"), QStringLiteral("Forced")}));
  // A true boolean is written as 1.
  QCOMPARE(ini.ReadString(QStringLiteral("Nodes2"), QStringLiteral("Flag"), QString()), QStringLiteral("1"));
  TPropValueList back(&Sample());
  // Keys missing from the file read back as their defaults.
  back.LoadFromIni(ini, 2, -1);
  QCOMPARE(back.GetInteger(iCount), 0);
  QCOMPARE(back.GetInteger(iOffset), -1);
  QCOMPARE(back.GetBoolean(iFlag), true);
}

void TestPersistentProperties::loadMarksAbsentKeysSet() {
  TFastMemIniFile ini(QString(), false);
  ini.SetBytes("[Nodes0]\r\nTitle=\"x\"\r\n");
  TPropValueList values(&Sample());
  // Count is set to 5 before the load, and that key is absent from the section.
  values.SetInteger(iCount, 5);
  values.SetModified(false);
  values.LoadFromIni(ini, 0, -1);
  QVERIFY(!values.Loading());
  QVERIFY(values.Modified());  // Title was not set before
  QCOMPARE(values.GetText(iTitle), QStringLiteral("x"));
  // Flag is absent from the section yet counts as set after the load.
  QVERIFY(values.ValueAt(iFlag)->IsSet());
  QCOMPARE(values.GetInteger(iCount), 5);  // absent: content kept
  QCOMPARE(values.GetInteger(iOffset), -1);  // absent and never set: its default
  values.SetModified(false);
  // A second load of the same section sets nothing new, so Modified stays false.
  values.LoadFromIni(ini, 0, -1);
  QVERIFY2(!values.Modified(), "reading the same section again changes nothing");
}

void TestPersistentProperties::globalDefaultsFile() {
  // Any instance left by earlier code is freed and its file removed, so the instance below starts
  // from defaults.
  TGlobalPrjProperties::FreeInstance();
  QFile::remove(TGlobalPrjProperties::FileName());
  TGlobalPrjProperties& globals = TGlobalPrjProperties::Instance();
  QCOMPARE(globals.Parent(), &TDefaultPrjProperties::Instance());
  QCOMPARE(globals.WipeGroupIdx(), 0);
  // Freeing the instance writes the file: a [Settings] section with each key, CRLF line ends and a
  // closing blank line.
  TGlobalPrjProperties::FreeInstance();
  QFile file(TGlobalPrjProperties::FileName());
  QVERIFY(file.open(QIODevice::ReadOnly));
  QCOMPARE(file.readAll(), QByteArray("[Settings]\r\nWipeGroupIdx=0\r\nWipeIdx=0\r\n\r\n"));
  file.close();
  QVERIFY(file.open(QIODevice::WriteOnly));
  // Section and key names in another case are matched, so WipeIdx reads 3; the next write keeps
  // only the known keys in their own case and drops Junk and [Other].
  file.write("[settings]\r\nwipeidx=3\r\nJunk=1\r\n[Other]\r\nA=1\r\n");
  file.close();
  QCOMPARE(TGlobalPrjProperties::Instance().WipeIdx(), 3);
  TGlobalPrjProperties::FreeInstance();
  QVERIFY(file.open(QIODevice::ReadOnly));
  QCOMPARE(file.readAll(), QByteArray("[Settings]\r\nWipeGroupIdx=0\r\nWipeIdx=3\r\n\r\n"));
}

void TestPersistentProperties::recordIntegersToProps_data() {
  QTest::addColumn<qint64>("count");  // the row's value for the integer Count
  // Offset is the first column and Count the second, both 64-bit.
  QTest::addColumn<qint64>("offset");  // for the integer Offset, the column before Count
  QTest::addColumn<bool>("fits");
  QTest::newRow("largest 32-bit value") << qint64(2147483647) << qint64(5) << true;
  QTest::newRow("smallest 32-bit value") << qint64(-2147483647 - 1) << qint64(5) << true;
  QTest::newRow("one above") << qint64(2147483648) << qint64(5) << false;
  QTest::newRow("one below") << qint64(-2147483649) << qint64(5) << false;
  // 4294967303 = 2^32 + 7 is refused instead of being cut down to 7.
  QTest::newRow("2^32 + 7, which cut to 32 bits is 7") << qint64(4294967303) << qint64(5) << false;
  // 2^40 = 1099511627776 is too large for Offset.
  QTest::newRow("Offset too large, Count fits") << qint64(5) << (qint64(1) << 40) << false;
}

void TestPersistentProperties::recordIntegersToProps() {
  QFETCH(qint64, count);
  QFETCH(qint64, offset);
  QFETCH(bool, fits);
  TMemData table;
  table.AddField(QStringLiteral("Offset"), ftLargeint);
  table.AddField(QStringLiteral("Count"), ftLargeint);
  table.Open();
  table.Append();
  table.FieldByName(QStringLiteral("Offset")).SetValue(offset);
  table.FieldByName(QStringLiteral("Count")).SetValue(count);
  table.Post();
  TPropValueList values(&Sample());
  // The values start at 11 and 12 and are marked unmodified, so a refusal must leave both
  // untouched.
  values.ValueAt(iCount)->SetInteger(11);
  values.ValueAt(iOffset)->SetInteger(12);
  values.SetModified(false);
  if (fits) {
    TRVUtils::RecordToProps(values, table, false);
    QCOMPARE(qint64(values.ValueAt(iCount)->GetInteger()), count);
    QCOMPARE(qint64(values.ValueAt(iOffset)->GetInteger()), offset);
    return;
  }
  // A value the property cannot hold is refused with its name and value; nothing is copied.
  QString message;
  try {
    // Each value is checked before any is copied: in the Count rows, Offset (5) fits and comes
    // first, yet it still keeps 12.
    TRVUtils::RecordToProps(values, table, false);
  } catch (const ERVNonFatalError& e) {
    message = e.Message();
  }
  // Count is bad when its 32-bit cast differs from it, for example 4294967303 to 7; otherwise
  // Offset is at fault and its value 1099511627776 must appear in the message.
  const bool countBad = count != qint32(count);
  QVERIFY2(message.contains(QString::number(countBad ? count : offset)), qPrintable(message));
  QVERIFY2(message.contains(countBad ? QStringLiteral("Count") : QStringLiteral("Offset")), qPrintable(message));
  QCOMPARE(values.ValueAt(iCount)->GetInteger(), 11);
  QCOMPARE(values.ValueAt(iOffset)->GetInteger(), 12);
  QVERIFY(!values.Modified());
}

QTEST_GUILESS_MAIN(TestPersistentProperties)
#include "tst_PersistentProperties.moc"
