// The project file: the golden example, layout rules, round trips, damaged and hand-edited files,
// saving that never harms the previous file, single-item files.

#include "Library/quenbyError.h"
#include "Library/quenbyMemIniFile.h"
#include "Library/quenbyScriptedDialogs.h"
#include "Source/Data/Errors_RV.h"
#include "Source/Entities/MergeSetupItem_RV.h"
#include "Source/Entities/PossibleMergeItem_RV.h"
#include "Source/Entities/PrjData_RV.h"
#include "Source/Entities/RVObject_RV.h"
#include "Source/System/ExtraObjects/PrjIniFileSaver_Prj.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Tests how TPrjIniFileSaver writes a project to an INI-style file and how LoadFromIniFile and
// LoadItemFromFile read it back. The checks cover byte-exact output against a golden file, key
// order, quoting, encodings, damaged input, failed saves and single-item files. BuildExample and
// ExampleBytes describe one project twice: once as document calls and once as the expected bytes.
// Files go into a temporary folder owned by the test object and shared by all slots. ReadAll
// returns empty bytes if a file cannot be opened, and Failure turns a raised Exception into
// "ClassName: Message" text.
QByteArray ReadAll(const QString& fileName) {
  QFile file(fileName);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Bytes are written exactly as given, with no line-end conversion; qFatal stops the whole run if
// the file cannot be opened.
void WriteAll(const QString& fileName, const QByteArray& bytes) {
  QFile file(fileName);
  if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(fileName));
  file.write(bytes);
}

// Same helper as the document tests: the owned item is read back from the last index.
TMergeSetupItem* AddSetupItem(TPrjData& project) {
  project.Add(TMergeItemBase::CreateItem(NodeKind::MergeSetupItem, &project.Values(), &project));
  return static_cast<TMergeSetupItem*>(project.GetItem(project.Count() - 1));
}

// The example project: aliases Src and Dst, one item Customers with one lookup definition.
void BuildExample(TPrjData& project) {
  project.SetSourceDBAlias(QStringLiteral("Src"));
  project.SetDestDBAlias(QStringLiteral("Dst"));
  TMergeSetupItem* item = AddSetupItem(project);
  item->SetName(QStringLiteral("Customers"));
  item->SetSourceQuerySQL(QStringLiteral("SELECT * FROM Customers"));
  item->SetDestQuerySQL(QStringLiteral("SELECT * FROM Customers"));
  item->SetPrimaryKeySpec(QStringLiteral("CustomerID"));
  item->SetDestTableName(QStringLiteral("Customers"));
  // Gives the DisplayOrder=1 line of the example.
  item->SetDisplayOrder(1);
  // A new lookup carries the default size, which shows up as Width=100 and Height=70 in the
  // example bytes.
  auto* lookup = static_cast<TRVLookupObject*>(item->AddLookup(RVObjectType::Lookup));
  lookup->SetFieldName(QStringLiteral("CountryID"));
  lookup->SetLookupTableName(QStringLiteral("Countries"));
  lookup->SetLookupKeyFieldName(QStringLiteral("CountryID"));
  lookup->SetLookupDisplayFieldName(QStringLiteral("Name"));
}

// The example's lines; the integrity value is the size of the file holding it, masked.
QByteArray ExampleBytes() {
  // Strings are written in quotes, and a value containing a blank gets doubled quotes, as the
  // queries show. The section order is Div, Nodes, each node and its objects, then Settings.
  QByteArray text =
      "[Div]\r\n"
      "Info=" +
      TPrjIniFileSaver::InfoText().toUtf8() +
      "\r\n"
      "IMPORTANT=This project file can not be edited outside the Rowvane editor. If you do so Rowvane will not be able load it again.\r\n"
      "QUIMMABACHZAHN=@@@@@@@@@@@\r\n"
      "\r\n"
      "[Nodes]\r\n"
      "Count=1\r\n"
      "\r\n"
      "[Nodes0]\r\n"
      "Kind=6\r\n"
      "Name=\"Customers\"\r\n"
      "SourceQuerySQL=\"\"SELECT * FROM Customers\"\"\r\n"
      "DestQuerySQL=\"\"SELECT * FROM Customers\"\"\r\n"
      "PrimaryKeySpec=\"CustomerID\"\r\n"
      "DestTableName=\"Customers\"\r\n"
      "DisplayOrder=1\r\n"
      "ObjectCount=1\r\n"
      "\r\n"
      "[Nodes0 Object0]\r\n"
      "Type=1\r\n"
      "Width=100\r\n"
      "Height=70\r\n"
      "FieldName=\"CountryID\"\r\n"
      "LookupTableName=\"Countries\"\r\n"
      "LookupKeyFieldName=\"CountryID\"\r\n"
      "LookupDisplayFieldName=\"Name\"\r\n"
      "\r\n"
      "[Settings]\r\n"
      "Version=1\r\n"
      "SourceDBAlias=\"Src\"\r\n"
      "DestDBAlias=\"Dst\"\r\n"
      "\r\n";
  // The count is taken with the eleven-character placeholder still in place, and the number is
  // padded to eleven characters, so the replacement keeps the size. Example: 700 bytes gives 700 ^
  // 0x5A3C = 22656, written as six blanks and then 22656.
  const QByteArray integrity = QByteArray::number(qint64(text.size()) ^ 0x5A3C).rightJustified(11, ' ');
  return text.replace("@@@@@@@@@@@", integrity);
}

// The text of the exception f raises, with its class name; empty when it raises none.
QString Failure(const std::function<void()>& f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.ClassName() + QStringLiteral(": ") + e.Message();
  }
  return QString();
}

}  // namespace

class TestProjectFile : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void goldenExample();
  void goldenLoadsBack();
  void emptyProject();
  void twoSavesAreIdentical();
  void newItemSettingsOnlyWhenUsed_data();
  void newItemSettingsOnlyWhenUsed();
  void fileWithoutVersionStaysModified();
  void multiLineQuery();
  void mediaFilePathInProjectFolder();
  void objectSections();
  void handEditedNames();
  void damagedFiles_data();
  void damagedFiles();
  void loadsWhatItCan_data();
  void loadsWhatItCan();
  void windowsProjectKeepsAccents();
  void failedSaveKeepsPreviousFile();
  void failedItemKeepsPreviousFile();
  void beforeSaveHook();
  void singleItemFile();
  void singleItemFileErrors();

private:
  QString Path(const QString& name) const { return FDir.filePath(name); }
  // Removed with its contents when the test object is destroyed; slots reuse file names, so a
  // later save overwrites an earlier one.
  QTemporaryDir FDir;
};

// Saving writes the example bytes exactly, clears the dirty flag, takes over the file name and
// raises a new document's version from 0 to 1.
void TestProjectFile::goldenExample() {
  TPrjData project;
  BuildExample(project);
  const QString name = Path(QStringLiteral("golden.RVP"));
  TPrjIniFileSaver::SaveProject(project, name);
  const QByteArray expected = ExampleBytes();
  QCOMPARE(ReadAll(name), expected);
  // The same lines as the example file kept beside the tests.
  QCOMPARE(ReadAll(QStringLiteral(ROWVANE_SOURCE_DIR "/Tests/Core/Golden/Customers.RVP")), expected);
  QVERIFY(!project.IsModified());
  QCOMPARE(project.FileName(), name);
  QCOMPARE(project.Version(), 1);
}

// Every field of the golden file must load into the matching property, and a file that has a
// Version loads clean.
void TestProjectFile::goldenLoadsBack() {
  TPrjData project;
  project.LoadFromIniFile(QStringLiteral(ROWVANE_SOURCE_DIR "/Tests/Core/Golden/Customers.RVP"));
  QVERIFY(!project.IsModified());
  QCOMPARE(project.SourceDBAlias(), QStringLiteral("Src"));
  QCOMPARE(project.DestDBAlias(), QStringLiteral("Dst"));
  QCOMPARE(project.Count(), 1);
  auto* item = dynamic_cast<TMergeSetupItem*>(project.GetItem(0));
  QVERIFY(item);
  QCOMPARE(item->GetKind(), 6);
  QCOMPARE(item->Name(), QStringLiteral("Customers"));
  QCOMPARE(item->SourceQuerySQL(), QStringLiteral("SELECT * FROM Customers"));
  QCOMPARE(item->DestQuerySQL(), QStringLiteral("SELECT * FROM Customers"));
  QCOMPARE(item->PrimaryKeySpec(), QStringLiteral("CustomerID"));
  QCOMPARE(item->DestTableName(), QStringLiteral("Customers"));
  QCOMPARE(item->SourceTableName(), QString());
  QCOMPARE(item->DisplayOrder(), 1);
  QCOMPARE(item->ShortCut(), true);  // absent: its default
  QCOMPARE(item->ObjectCount(), 1);
  auto* lookup = dynamic_cast<TRVLookupObject*>(item->GetObject(0));
  QVERIFY(lookup);
  QCOMPARE(lookup->Width(), 100);
  QCOMPARE(lookup->Height(), 70);
  QCOMPARE(lookup->DisplayText(), QStringLiteral("CountryID -> Countries.CountryID: Name"));
  // An object without a ParentIdx key reads back as -1, meaning no parent.
  QCOMPARE(lookup->Values().GetInteger(TRVObject::piParentIdx), -1);
  QVERIFY(item->HasLookupFor(QStringLiteral("CountryID")));

  // Saved again, the document gives the example's lines plus RandSeed (loading marks it set).
  const QString name = Path(QStringLiteral("resaved.RVP"));
  TPrjIniFileSaver::SaveProject(project, name);
  TFastMemIniFile resaved(name);
  TFastMemIniFile golden(QStringLiteral(ROWVANE_SOURCE_DIR "/Tests/Core/Golden/Customers.RVP"));
  // The only extra key allowed is RandSeed. Values in Div are not compared, because the integrity
  // value follows the file size, which grows by the RandSeed line.
  QCOMPARE(resaved.ReadSections(), golden.ReadSections());
  for (const QString& section : golden.ReadSections()) {
    QStringList keys = resaved.ReadSection(section);
    keys.removeAll(QStringLiteral("RandSeed"));
    QCOMPARE(keys, golden.ReadSection(section));
    if (section != QLatin1String("Div"))
      for (const QString& key : keys)
        QCOMPARE(resaved.ReadString(section, key, QString()), golden.ReadString(section, key, QString()));
  }
  QVERIFY(resaved.ValueExists(QStringLiteral("Settings"), QStringLiteral("RandSeed")));
}

// An empty project still writes Count=0 and no node sections, and it loads back clean.
void TestProjectFile::emptyProject() {
  TPrjData project;
  const QString name = Path(QStringLiteral("empty.RVP"));
  TPrjIniFileSaver::SaveProject(project, name);
  TFastMemIniFile ini(name);
  QCOMPARE(ini.ReadString(QStringLiteral("Nodes"), QStringLiteral("Count"), QString()), QStringLiteral("0"));
  QVERIFY(!ini.SectionExists(QStringLiteral("Nodes0")));
  TPrjData loaded;
  loaded.LoadFromIniFile(name);
  QCOMPARE(loaded.Count(), 0);
  QVERIFY(!loaded.IsModified());
}

// The description holds a line break so that multi-line values are also shown to save the same way
// twice.
void TestProjectFile::twoSavesAreIdentical() {
  TPrjData project;
  BuildExample(project);
  project.GetItem(0)->SetDescription(QStringLiteral("two\r\nlines"));
  const QString first = Path(QStringLiteral("first.RVP"));
  const QString second = Path(QStringLiteral("second.RVP"));
  TPrjIniFileSaver::SaveProject(project, first);
  TPrjIniFileSaver::SaveProject(project, second);
  QCOMPARE(ReadAll(first), ReadAll(second));
  // A loaded document, saved twice, too.
  TPrjData loaded;
  // A loaded document keeps its loaded seed, so two saves after loading also match byte for byte.
  loaded.LoadFromIniFile(first);
  TPrjIniFileSaver::SaveProject(loaded, first);
  const QByteArray once = ReadAll(first);
  TPrjIniFileSaver::SaveProject(loaded, first);
  QCOMPARE(ReadAll(first), once);
}

void TestProjectFile::newItemSettingsOnlyWhenUsed_data() {
  QTest::addColumn<QString>("file");
  QTest::newRow("golden example") << QStringLiteral(ROWVANE_SOURCE_DIR "/Tests/Core/Golden/Customers.RVP");
  // Written by rowvane-cli init of the version before the guard and the compare rules.
  QTest::newRow("previous version") << QStringLiteral(ROWVANE_SOURCE_DIR "/Tests/Core/Golden/PreviousVersion.RVP");
}

// The guard and the compare rules are written only while an item uses them, after the item's
// other keys: a project that uses neither is saved exactly as before, and one that did and no
// longer does is saved as if it never had.
void TestProjectFile::newItemSettingsOnlyWhenUsed() {
  // Loading alone must not add the new settings when the file does not use them.
  QFETCH(QString, file);
  TPrjData project;
  project.LoadFromIniFile(file);
  const QString plain = Path(QStringLiteral("plain.RVP")), used = Path(QStringLiteral("used.RVP")),
                unused = Path(QStringLiteral("unused.RVP"));
  TPrjIniFileSaver::SaveProject(project, plain);
  const QByteArray plainBytes = ReadAll(plain);
  QVERIFY(!plainBytes.contains("ConcurrencyGuard") && !plainBytes.contains("CompareRules"));
  // Loading marks the random seed and each item's display order set (always written once set),
  // and the check line follows the text: every other line is the file's own, byte for byte.
  const auto withoutSeed = [](const QByteArray& bytes) {
    // Splitting on '\n' keeps each '\r', so the remaining lines are compared with their original
    // endings.
    QList<QByteArray> lines = bytes.split('\n');
    lines.removeIf([](const QByteArray& l) {
      return l.startsWith("RandSeed=") || l.startsWith("QUIMMABACHZAHN=") || l.startsWith("DisplayOrder=");
    });
    return lines;
  };
  QCOMPARE(withoutSeed(plainBytes), withoutSeed(ReadAll(file)));

  // Setup items (kind 6) get the settings; the others have no place for them.
  TMergeSetupItem* setup = nullptr;
  // Takes the first setup item; the loop stops as soon as one is found.
  for (int i = 0; i < project.Count() && !setup; ++i) setup = dynamic_cast<TMergeSetupItem*>(project.GetItem(i));
  // With no setup item in the file, one is added and plain is saved again, so before already
  // contains it.
  if (!setup) {
    setup = AddSetupItem(project);
    setup->SetName(QStringLiteral("Added"));
    TPrjIniFileSaver::SaveProject(project, plain);
  }
  const QByteArray before = ReadAll(plain);
  // The rules hold CR LF, blanks, ';', '=' and ':' to show that such text survives a save and a
  // load unchanged.
  const QString rules = QStringLiteral("Name:nocase,trim\r\nPrice:abs=0.005\r\nweird: name;=x:ignore");
  setup->SetGuard(true);
  setup->SetCompareRules(rules);
  TPrjIniFileSaver::SaveProject(project, used);
  TFastMemIniFile ini(used);
  const QString section = QStringLiteral("Nodes%1").arg(project.GetItemIndex(setup));
  const QStringList keys = ini.ReadSection(section);
  QVERIFY(keys.size() >= 2);
  // The settings must be the last two keys, or the two before a trailing ObjectCount.
  const QStringList tail = keys.mid(keys.size() - 2);
  // ObjectCount, when the item has objects, is written after its values.
  QVERIFY2(tail == (QStringList{"ConcurrencyGuard", "CompareRules"}) ||
               keys.mid(keys.size() - 3, 2) == (QStringList{"ConcurrencyGuard", "CompareRules"}),
           qPrintable(keys.join(QLatin1Char(' '))));
  TPrjData reloaded;
  reloaded.LoadFromIniFile(used);
  auto* again = dynamic_cast<TMergeSetupItem*>(reloaded.GetItem(project.GetItemIndex(setup)));
  QVERIFY(again);
  QCOMPARE(again->Guard(), true);
  QCOMPARE(again->CompareRules(), rules);

  // Turning the guard off and clearing the rules must give back exactly the bytes saved before
  // they were used.
  setup->SetGuard(false);
  setup->SetCompareRules(QString());
  TPrjIniFileSaver::SaveProject(project, unused);
  QCOMPARE(ReadAll(unused), before);
}

// Without a Settings section and Version the loaded document stays modified. The unquoted Name=B
// reads as B, and Kind=7 makes a possible merge item.
void TestProjectFile::fileWithoutVersionStaysModified() {
  const QString name = Path(QStringLiteral("noversion.RVP"));
  WriteAll(name, "[Nodes]\r\nCount=2\r\n[Nodes0]\r\nKind=6\r\nName=\"A\"\r\n[Nodes1]\r\nKind=7\r\nName=B\r\n");
  TPrjData project;
  project.LoadFromIniFile(name);
  QCOMPARE(project.Count(), 2);
  QCOMPARE(project.GetItem(1)->Name(), QStringLiteral("B"));
  QVERIFY(dynamic_cast<TPossibleMergeItem*>(project.GetItem(1)));
  QVERIFY(project.IsModified());
  project.SetModified(false);
  QVERIFY(!project.IsModified());
}

void TestProjectFile::multiLineQuery() {
  TPrjData project;
  TMergeSetupItem* item = AddSetupItem(project);
  item->SetSourceQuerySQL(QStringLiteral("SELECT *\r\nFROM T"));
  const QString name = Path(QStringLiteral("multiline.RVP"));
  TPrjIniFileSaver::SaveProject(project, name);
  // The two lines of the query are written as separate quoted parts joined by a comma, inside
  // doubled quotes because of the blank.
  QVERIFY(ReadAll(name).contains("\r\nSourceQuerySQL=\"\"SELECT *\",\"FROM T\"\"\r\n"));
  TPrjData loaded;
  loaded.LoadFromIniFile(name);
  QCOMPARE(loaded.GetItem(0)->SourceQuerySQL(), QStringLiteral("SELECT *\r\nFROM T"));
}

// A media file inside the project folder is written as a name relative to it, with doubled quotes
// because of the blank; a path elsewhere stays absolute. In memory both keep their full paths.
void TestProjectFile::mediaFilePathInProjectFolder() {
  TPrjData project;
  TMergeSetupItem* near = AddSetupItem(project);
  TMergeSetupItem* far = AddSetupItem(project);
  const QString name = Path(QStringLiteral("media.RVP"));
  const QString nearPath = Path(QStringLiteral("Near item.rvn"));
  near->SetMediaFilePath(nearPath);
  far->SetMediaFilePath(QStringLiteral("/elsewhere/Far.rvn"));
  TPrjIniFileSaver::SaveProject(project, name);
  TFastMemIniFile ini(name);
  QCOMPARE(ini.ReadString(QStringLiteral("Nodes0"), QStringLiteral("FilePath"), QString()),
           QStringLiteral("\"\"Near item.rvn\"\""));
  QCOMPARE(ini.ReadString(QStringLiteral("Nodes1"), QStringLiteral("FilePath"), QString()),
           QStringLiteral("\"/elsewhere/Far.rvn\""));
  QCOMPARE(near->MediaFilePath(), nearPath);
  QCOMPARE(near->FileName(), nearPath);
  QVERIFY(!project.IsModified());
}

void TestProjectFile::objectSections() {
  TPrjData project;
  AddSetupItem(project);
  const QString name = Path(QStringLiteral("objects.RVP"));
  TPrjIniFileSaver::SaveProject(project, name);
  // An item without objects still writes ObjectCount=0.
  QCOMPARE(TFastMemIniFile(name).ReadString(QStringLiteral("Nodes0"), QStringLiteral("ObjectCount"), QString()),
           QStringLiteral("0"));
  // Object 1 has Type 0, parent 0 and a right anchor to object 2; object 2 points its left anchor
  // at index 7, which does not exist.
  WriteAll(name,
           "[Settings]\r\nVersion=1\r\n[Nodes]\r\nCount=4\r\n"
           "[Nodes0]\r\nKind=6\r\n[Nodes1]\r\nKind=6\r\n[Nodes2]\r\nKind=6\r\n"
           "[Nodes3]\r\nKind=6\r\nObjectCount=3\r\n"
           "[Nodes3 Object0]\r\nType=1\r\nFieldName=\"CustomerId\"\r\nLeft=5\r\n"
           "[Nodes3 Object1]\r\nType=0\r\nParentIdx=0\r\nAnchorRigthObjectIdx=2\r\nAnchorRightToLeftSide=1\r\n"
           "[Nodes3 Object2]\r\nType=1\r\nAnchorLeftObjectIdx=7\r\n");
  project.LoadFromIniFile(name);
  auto* item = static_cast<TMergeSetupItem*>(project.GetItem(3));
  QCOMPARE(item->ObjectCount(), 3);
  auto* lookup = dynamic_cast<TRVLookupObject*>(item->GetObject(0));
  QVERIFY(lookup);
  QCOMPARE(lookup->FieldName(), QStringLiteral("CustomerId"));
  QCOMPARE(lookup->Left(), 5);
  QVERIFY(!dynamic_cast<TRVLookupObject*>(item->GetObject(1)));
  QCOMPARE(item->GetObject(1)->ParentObject(), item->GetObject(0));
  QCOMPARE(item->GetObject(1)->Anchor(TRVObject::asRight), item->GetObject(2));
  // An anchor index past the last object loads as no anchor.
  QCOMPARE(item->GetObject(2)->Anchor(TRVObject::asLeft), nullptr);  // no object 7
  // Links survive a save; the anchor key keeps its historic spelling.
  TPrjIniFileSaver::SaveProject(project, name);
  TFastMemIniFile ini(name);
  QCOMPARE(ini.ReadString(QStringLiteral("Nodes3 Object1"), QStringLiteral("ParentIdx"), QString()), QStringLiteral("0"));
  // Width and Height are written although the file lacked them, before the link keys, and the
  // right-to-left-side flag is kept.
  QCOMPARE(ini.ReadSection(QStringLiteral("Nodes3 Object1")),
           QStringList({"Type", "Width", "Height", "ParentIdx", "AnchorRigthObjectIdx", "AnchorRightToLeftSide"}));
  // An anchor that loaded as nothing is not written back.
  QVERIFY(!ini.ValueExists(QStringLiteral("Nodes3 Object2"), QStringLiteral("AnchorLeftObjectIdx")));
}

// Section and key names match without regard to case, the first of two duplicate keys wins, and
// unknown keys and sections are skipped. An unquoted value with a blank reads as it stands.
void TestProjectFile::handEditedNames() {
  const QString name = Path(QStringLiteral("hand.RVP"));
  WriteAll(name,
           "[settings]\r\nversion=1\r\nSOURCEDBALIAS=Left side\r\n"
           "[NODES]\r\ncount=1\r\n"
           "[nodes0]\r\nkind=6\r\nname=\"First\"\r\nNAME=\"Second\"\r\nunknownkey=1\r\n"
           "[Extra]\r\nWhatever=1\r\n");
  TPrjData project;
  project.LoadFromIniFile(name);
  QCOMPARE(project.SourceDBAlias(), QStringLiteral("Left side"));
  QCOMPARE(project.Count(), 1);
  QCOMPARE(project.GetItem(0)->Name(), QStringLiteral("First"));
  QVERIFY(!project.IsModified());
}

// The head declares two items but gives only the first, so each row damages the second. failure is
// the class name, ": ", and part of the message.
void TestProjectFile::damagedFiles_data() {
  QTest::addColumn<QByteArray>("text");
  QTest::addColumn<QString>("failure");  // class name and a part of the message
  QTest::addColumn<int>("itemsLoaded");
  const QByteArray head = "[Settings]\r\nVersion=1\r\nSourceDBAlias=\"S\"\r\n[Nodes]\r\nCount=2\r\n[Nodes0]\r\nKind=6\r\n";
  QTest::newRow("missing Kind") << head + "[Nodes1]\r\nName=\"x\"\r\n"
                                << "ERuntimeError: Illegal nodekind" << 1;
  QTest::newRow("non-numeric Kind") << head + "[Nodes1]\r\nKind=six\r\n"
                                    << "ERuntimeError: Illegal nodekind" << 1;
  // A missing node section fails like a missing Kind.
  QTest::newRow("missing node section") << head << "ERuntimeError: Illegal nodekind" << 1;
  QTest::newRow("kind 0") << head + "[Nodes1]\r\nKind=0\r\n"
                          << "EProgError: 464356 - Uninitialised" << 1;
  // Kinds are taken modulo 256: 256 acts as 0 here, and 263 (256 + 7) loads as a possible merge
  // item in the rows below.
  QTest::newRow("kind 256 is kind 0") << head + "[Nodes1]\r\nKind=256\r\n"
                                      << "EProgError: 464356 - Uninitialised" << 1;
  QTest::newRow("kind 2") << head + "[Nodes1]\r\nKind=2\r\n"
                          << "EProgError: 6786586- Can't convert node kind" << 1;
  QTest::newRow("unknown kind 9") << head + "[Nodes1]\r\nKind=9\r\n"
                                  << "EProgError: Unknown node kind 9" << 1;
  // The second item counts as loaded before its broken object raises, so two items remain.
  QTest::newRow("object without Type") << head + "[Nodes1]\r\nKind=6\r\nObjectCount=1\r\n[Nodes1 Object0]\r\nLeft=3\r\n"
                                       << "EAssertionFailed: No type found in section Nodes1 Object0" << 2;
  QTest::newRow("object Type not a number")
      << head + "[Nodes1]\r\nKind=6\r\nObjectCount=2\r\n[Nodes1 Object0]\r\nType=1\r\n[Nodes1 Object1]\r\nType=x\r\n"
      << "EAssertionFailed: No type found in section Nodes1 Object1" << 2;
  QTest::newRow("unknown object type") << head + "[Nodes1]\r\nKind=6\r\nObjectCount=1\r\n[Nodes1 Object0]\r\nType=4\r\n"
                                       << "EProgError: Unknown type" << 2;
}

// After a failed load, the file name is already the new one, everything read before the failure
// stays, Settings (placed first) are applied, the document is dirty and no longer loading.
void TestProjectFile::damagedFiles() {
  QFETCH(QByteArray, text);
  QFETCH(QString, failure);
  QFETCH(int, itemsLoaded);
  const QString name = Path(QStringLiteral("damaged.RVP"));
  WriteAll(name, text);
  TPrjData project;
  project.SetFileName(QStringLiteral("before.RVP"));
  const QString raised = Failure([&] { project.LoadFromIniFile(name); });
  // Splits the expected text at the first ": " into the class name and the message part.
  const QString className = failure.section(QStringLiteral(": "), 0, 0);
  QVERIFY2(raised.startsWith(className + QStringLiteral(": ")), qPrintable(raised));
  QVERIFY2(raised.contains(failure.section(QStringLiteral(": "), 1)), qPrintable(raised));
  QCOMPARE(project.FileName(), name);
  QCOMPARE(project.Count(), itemsLoaded);
  QCOMPARE(project.SourceDBAlias(), QStringLiteral("S"));
  QVERIFY(project.IsModified());
  QVERIFY(!project.Loading());
  if (className == QLatin1String("ERuntimeError")) QVERIFY(raised.contains(QStringLiteral("TPrjData.LoadFromIniFile")));
}

// Lines without '=' and stray brackets are skipped, a value cut off at the end of the file is read
// up to that end, a header cut short leaves the item without a name, and a NUL byte stays inside
// the name.
void TestProjectFile::loadsWhatItCan_data() {
  QTest::addColumn<QByteArray>("text");
  QTest::addColumn<int>("items");
  QTest::addColumn<QString>("firstName");
  QTest::newRow("garbage lines")
      << QByteArray("%%%\r\n[Nodes]\r\n???\r\nCount=1\r\n=\r\n[Nodes0]\r\nKind=6\r\n!!!\r\nName=\"A\"\r\n[\r\n]\r\n") << 1 << "A";
  QTest::newRow("truncated in a value") << QByteArray("[Nodes]\r\nCount=1\r\n[Nodes0]\r\nKind=6\r\nName=\"Half") << 1 << "Half";
  QTest::newRow("truncated in a header") << QByteArray("[Nodes]\r\nCount=1\r\n[Nodes0]\r\nKind=6\r\n[Nod") << 1 << "";
  QTest::newRow("kind 263 is a possible merge item")
      << QByteArray("[Settings]\r\nVersion=1\r\n[Nodes]\r\nCount=1\r\n[Nodes0]\r\nKind=263\r\nName=P\r\n") << 1 << "P";
  QTest::newRow("binary zero in a value") << QByteArray("[Nodes]\r\nCount=1\r\n[Nodes0]\r\nKind=7\r\nName=a") +
                                                 QByteArray(1, '\0') + QByteArray("b\r\n")
                                          << 1 << QString::fromLatin1("a\0b", 3);
}

// Whatever was loaded must save and load again with the same count and first kind.
void TestProjectFile::loadsWhatItCan() {
  QFETCH(QByteArray, text);
  QFETCH(int, items);
  QFETCH(QString, firstName);
  const QString name = Path(QStringLiteral("partial.RVP"));
  WriteAll(name, text);
  TPrjData project;
  project.LoadFromIniFile(name);
  QCOMPARE(project.Count(), items);
  if (items > 0) QCOMPARE(project.GetItem(0)->Name(), firstName);
  // Whatever loaded can be saved and loads back.
  TPrjIniFileSaver::SaveProject(project, name);
  TPrjData again;
  again.LoadFromIniFile(name);
  QCOMPARE(again.Count(), items);
  if (items > 0) QCOMPARE(again.GetItem(0)->GetKind(), project.GetItem(0)->GetKind());
}

// Bytes that are not valid UTF-8 are read in the Windows-1252 code page: 0xEB is ë, 0xDF is ß and
// 0x80 is €. Saving writes them back as UTF-8.
void TestProjectFile::windowsProjectKeepsAccents() {
  const QString name = Path(QStringLiteral("windows.RVP"));
  // Written by the Windows program in its ANSI code page.
  WriteAll(name,
           "[Settings]\r\nVersion=1\r\nSourceDBAlias=\"Zo\xEB\"\r\n[Nodes]\r\nCount=1\r\n"
           "[Nodes0]\r\nKind=6\r\nName=\"\"Stra\xDF"
           "e \x80\"\"\r\n");
  TPrjData project;
  project.LoadFromIniFile(name);
  QCOMPARE(project.SourceDBAlias(), QString::fromUtf8("Zoë"));
  QCOMPARE(project.GetItem(0)->Name(), QString::fromUtf8("Straße €"));
  TPrjIniFileSaver::SaveProject(project, name);
  QVERIFY(ReadAll(name).contains(QString::fromUtf8("Name=\"\"Straße €\"\"\r\n").toUtf8()));
  TPrjData again;
  again.LoadFromIniFile(name);
  QCOMPARE(again.GetItem(0)->Name(), QString::fromUtf8("Straße €"));
}

// The target folder does not exist, so the save raises EInOutError, creates no file and leaves the
// document dirty.
void TestProjectFile::failedSaveKeepsPreviousFile() {
  TPrjData project;
  BuildExample(project);
  project.GetItem(0)->SetName(QStringLiteral("Changed"));
  const QString name = Path(QStringLiteral("no-such-folder/x.RVP"));
  QVERIFY_THROWS_EXCEPTION(EInOutError, TPrjIniFileSaver::SaveProject(project, name));
  QVERIFY(project.IsModified());
  QVERIFY(!QFileInfo::exists(name));
}

void TestProjectFile::failedItemKeepsPreviousFile() {
  const QString name = Path(QStringLiteral("keep.RVP"));
  TPrjData project;
  BuildExample(project);
  TPrjIniFileSaver::SaveProject(project, name);
  const QByteArray before = ReadAll(name);
  // An item whose stored kind names no visitable class stops the writer half-way.
  project.Add(TMergeItemBase::CreateItem(NodeKind::PossibleMergeItem, &project.Values(), &project));
  // The item is still a possible merge item but now claims kind 6, which the writer cannot visit.
  project.GetItem(1)->SetKind(NodeKind::MergeSetupItem);
  const QString raised = Failure([&] { TPrjIniFileSaver::SaveProject(project, name); });
  QVERIFY2(raised.contains(QStringLiteral("Can't accept TRVNodeData")), qPrintable(raised));
  // The old file keeps its bytes, and the listing below shows no other file starting with keep
  // left behind.
  QCOMPARE(ReadAll(name), before);
  QVERIFY(project.IsModified());
  QCOMPARE(QDir(FDir.path()).entryList(QStringList() << QStringLiteral("keep*"), QDir::Files), QStringList()
                                                                                                   << QStringLiteral("keep.RVP"));
}

// OnBeforeSave runs once, after the new document's version has become 1, and changes made in it
// appear in the saved file.
void TestProjectFile::beforeSaveHook() {
  TPrjData project;
  int calls = 0;
  project.OnBeforeSave = [&](TPrjData& document) {
    ++calls;
    QCOMPARE(document.Version(), 1);
    document.SetSourceDBAlias(QStringLiteral("FromTable"));
  };
  const QString name = Path(QStringLiteral("hook.RVP"));
  TPrjIniFileSaver::SaveProject(project, name);
  QCOMPARE(calls, 1);
  QCOMPARE(TFastMemIniFile(name).ReadString(QStringLiteral("Settings"), QStringLiteral("SourceDBAlias"), QString()),
           QStringLiteral("\"FromTable\""));
}

// A single-item file holds only Nodes, Nodes0 and the item's object sections, with no Div or
// Settings; ShortCut=0 is written because it differs from the default.
void TestProjectFile::singleItemFile() {
  TPrjData project;
  BuildExample(project);
  TMergeItemBase* item = project.GetItem(0);
  item->SetShortCut(false);
  const QString name = Path(QStringLiteral("Customers.rvn"));
  TPrjIniFileSaver::SaveSingleItem(*item, name);
  TFastMemIniFile ini(name);
  QCOMPARE(ini.ReadSections(), QStringList({"Nodes", "Nodes0", "Nodes0 Object0"}));
  QCOMPARE(ini.ReadInteger(QStringLiteral("Nodes"), QStringLiteral("Count"), 0), 1);
  QCOMPARE(ini.ReadString(QStringLiteral("Nodes0"), QStringLiteral("ShortCut"), QString()), QStringLiteral("0"));
  QVERIFY(!ini.SectionExists(QStringLiteral("Div")));
  // -1 gives the same section name as index 0.
  QCOMPARE(TPrjIniFileSaver::SectionName(-1), QStringLiteral("Nodes0"));
  QCOMPARE(TPrjIniFileSaver::SectionName(12), QStringLiteral("Nodes12"));

  TPrjData other;
  // The loaded item takes the file name and the given project. ShortCut comes back true although
  // the file holds 0.
  std::unique_ptr<TMergeItemBase> loaded = LoadItemFromFile(name, &other.Values(), &other);
  auto* setup = dynamic_cast<TMergeSetupItem*>(loaded.get());
  QVERIFY(setup);
  QCOMPARE(setup->Name(), QStringLiteral("Customers"));
  QCOMPARE(setup->FileName(), name);
  QCOMPARE(setup->ShortCut(), true);
  QCOMPARE(setup->ObjectCount(), 1);
  QCOMPARE(setup->Project(), &other);
}

void TestProjectFile::singleItemFileErrors() {
  TPrjData project;
  // A name ending in .RVP is refused by an assertion, while the missing .RVN name below reaches
  // the file-not-found question.
  QVERIFY(Failure([&] {
            LoadItemFromFile(Path(QStringLiteral("x.RVP")), &project.Values(), &project);
          }).startsWith(QStringLiteral("EAssertionFailed")));
  TqbScopedScriptedDialogs dialogs;
  // Answering No to that question ends with a terminating exception whose text ends in
  // "precondition violation".
  dialogs.AnswerMessage(mrNo, false, QStringLiteral("File not found"));
  const QString raised = Failure([&] { LoadItemFromFile(Path(QStringLiteral("missing.RVN")), &project.Values(), &project); });
  QVERIFY2(raised.contains(QStringLiteral("Terminating program in 323543")), qPrintable(raised));
  QVERIFY(raised.endsWith(QStringLiteral(" - precondition violation.")));
  // A single-item file without Kind fails the same way as a project node does.
  WriteAll(Path(QStringLiteral("nokind.rvn")), "[Nodes0]\r\nName=x\r\n");
  QVERIFY(Failure([&] {
            LoadItemFromFile(Path(QStringLiteral("nokind.rvn")), &project.Values(), &project);
          }).contains(QStringLiteral("Illegal nodekind")));
}

QTEST_GUILESS_MAIN(TestProjectFile)
#include "tst_ProjectFile.moc"
