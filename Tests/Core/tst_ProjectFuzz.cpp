// Thousands of damaged project files (truncated, bytes changed, lines repeated, dropped or
// shuffled), made from good ones with a fixed seed: each must load, or fail with one of the
// documented errors. What loads must save, and what was saved must load again.
// Files that are no project at all, or whose counts disagree with the sections that follow, are
// refused; every file the writer produces is accepted.

#include "Library/quenbyScriptedDialogs.h"
#include "Source/Data/Errors_RV.h"
#include "Source/Entities/MergeSetupItem_RV.h"
#include "Source/Entities/PrjData_RV.h"
#include "Source/Entities/RVObject_RV.h"
#include "Source/System/ExtraObjects/PrjIniFileSaver_Prj.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Checks that damaged and hand-edited .RVP project files either load or fail in a controlled way,
// and that files written by TPrjIniFileSaver load back cleanly. The seed files are the rich
// project built in memory and saved through TPrjIniFileSaver, and the golden fixture. Mutate
// derives variants from them using one QRandomGenerator, whose fixed seed gives the same sequence
// of cases on every run. Each slot writes its bytes into the shared QTemporaryDir FDir with
// WriteAll and reads them with TPrjData::LoadFromIniFile. Any exception is judged by
// IsDocumentedFailure, while the refusedFiles rows also name the exact class and message part
// expected.
QByteArray ReadAll(const QString& fileName) {
  QFile file(fileName);
  // An unreadable file yields an empty array, which the callers' isEmpty checks turn into a failed
  // test instead of a later load of nothing.
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteAll(const QString& fileName, const QByteArray& bytes) {
  // A new file each time: truncating one that was just written makes some file systems write
  // it out first, which would slow thousands of cases down to a crawl.
  QFile::remove(fileName);
  // The QFile closes when it leaves scope, so the bytes are flushed to disk before the caller's
  // next load reads the file.
  QFile file(fileName);
  // qFatal ends the whole test process, because without the file every later case would load the
  // wrong bytes.
  if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(fileName));
  file.write(bytes);
}

// A project that uses every part of the layout: both item kinds, objects with links, multi-line
// and quoted texts, accented names.
void BuildRichProject(TPrjData& project) {
  project.SetSourceDBAlias(QStringLiteral("Source db"));
  project.SetDestDBAlias(QString::fromUtf8("Zieldatenbank ä"));
  for (int i = 0; i < 4; ++i) {
    // Index 2 gets kind 7 and the rest kind 6, so the project holds both kinds. The data rows
    // below rely on item 2 having no object sections and on item 3 being a TMergeSetupItem.
    project.Add(TMergeItemBase::CreateItem(i == 2 ? 7 : 6, &project.Values(), &project));
    TMergeItemBase* item = project.GetItem(i);
    item->SetName(QStringLiteral("Item %1").arg(i));
    // CRLF line breaks, double quotes and a comma inside the value make the saver write texts that
    // the reader must split and unquote correctly.
    item->SetSourceQuerySQL(QStringLiteral("SELECT *\r\nFROM \"T%1\"\r\nWHERE a, b").arg(i));
    item->SetDestQuerySQL(QStringLiteral("SELECT * FROM T%1").arg(i));
    item->SetPrimaryKeySpec(QStringLiteral("Id;No"));
    item->SetDisplayOrder(i + 1);
    item->SetHidden(i == 1);
    item->SetShortCut(i != 3);
    if (auto* setup = dynamic_cast<TMergeSetupItem*>(item)) {
      // Item i gets i + 1 objects, so item 3 gets four. This is why the file has a [Nodes3
      // Object2] section that the "cut inside the objects" row can cut before.
      for (int j = 0; j < i + 1; ++j) {
        TRVObject* object =
            setup->AddLookup(j % 2 ? RVObjectType::Plain : RVObjectType::Lookup, j > 0 ? setup->GetObject(0) : nullptr);
        object->SetBounds(j, j * 2, 100 + j, 70);
        // From the third object on, each one is anchored to the object before it, so the saved
        // file holds links between objects that the reader must resolve.
        if (j > 1) object->SetAnchor(TRVObject::asBottom, setup->GetObject(j - 1));
        // Only Lookup objects get a field name and a multi-line custom SQL text; Plain ones keep
        // only bounds and anchors.
        if (auto* lookup = dynamic_cast<TRVLookupObject*>(object)) {
          lookup->SetFieldName(QStringLiteral("F%1").arg(j));
          lookup->SetCustomLookupSQLQuery(QStringLiteral("SELECT Id, Name\r\nFROM L"));
        }
      }
    }
  }
}

// ROWVANE_SOURCE_DIR must be defined by the build; if the fixture cannot be read the result is
// empty, and the callers' QVERIFY catches that.
QByteArray GoldenBytes() { return ReadAll(QStringLiteral(ROWVANE_SOURCE_DIR "/Tests/Core/Golden/Customers.RVP")); }

// The bytes with the one occurrence of what replaced by with.
QByteArray Replaced(QByteArray bytes, const QByteArray& what, const QByteArray& with) {
  // QByteArray::replace changes every occurrence, so requiring exactly one keeps each row a
  // single, known edit. A fixture change that breaks this stops the run instead of quietly testing
  // unchanged bytes.
  if (bytes.count(what) != 1) qFatal("\"%s\" is not in the fixture exactly once", what.constData());
  return bytes.replace(what, with);
}

// The bytes up to (not including) the one occurrence of what.
QByteArray CutBefore(const QByteArray& bytes, const QByteArray& what) {
  if (bytes.count(what) != 1) qFatal("\"%s\" is not in the fixture exactly once", what.constData());
  return bytes.left(bytes.indexOf(what));
}

// Splitting on '\n' leaves each line's trailing '\r' in place, so joining with '\n' in Mutate
// rebuilds the CRLF file byte for byte apart from the intended change.
QList<QByteArray> SplitLines(const QByteArray& bytes) {
  QList<QByteArray> lines = bytes.split('\n');
  return lines;
}

QByteArray Mutate(const QByteArray& original, QRandomGenerator& random) {
  QByteArray bytes = original;
  // Kinds 0 to 2 change bytes directly; kinds 3 to 6 all go through the line-based default branch,
  // so about four cases in seven edit whole lines.
  const int kind = int(random.bounded(7));
  switch (kind) {
    case 0:  // truncated
      // The new length is drawn from 0 to size minus one, so at least one byte is always lost, and
      // a draw of 0 leaves an empty file.
      bytes.truncate(qsizetype(random.bounded(quint32(bytes.size()))));
      break;
    case 1: {  // a few bytes changed
      const int flips = 1 + int(random.bounded(6));
      // Each of the 1 to 6 changes picks a position and any byte value independently, so the same
      // position may be hit twice, or a byte may keep its value.
      for (int i = 0; i < flips; ++i) bytes[qsizetype(random.bounded(quint32(bytes.size())))] = char(random.bounded(256));
      break;
    }
    case 2: {  // characters that matter to the reader put in random places
      static const char special[] = "[]=\";,\r\n0-$x";
      const int count = 1 + int(random.bounded(4));
      for (int i = 0; i < count; ++i)
        bytes[qsizetype(random.bounded(quint32(bytes.size())))] = special[random.bounded(int(sizeof special - 1))];
      break;
    }
    default: {
      QList<QByteArray> lines = SplitLines(bytes);
      if (kind == 3) {  // lines repeated
        const int count = 1 + int(random.bounded(5));
        for (int i = 0; i < count; ++i) {
          const qsizetype at = qsizetype(random.bounded(quint32(lines.size())));
          // The source line and the insertion point are drawn separately, so a section header or a
          // key can appear twice, anywhere in the file.
          lines.insert(qsizetype(random.bounded(quint32(lines.size()))), lines.at(at));
        }
      } else if (kind == 4) {  // lines dropped
        const int count = 1 + int(random.bounded(5));
        // Stops while one line is left, so the file never becomes a bare empty line list.
        for (int i = 0; i < count && lines.size() > 1; ++i) lines.removeAt(qsizetype(random.bounded(quint32(lines.size()))));
      } else if (kind == 5) {  // lines shuffled
        // A Fisher–Yates pass: each index from the end swaps with a random index at or below it,
        // giving any order of the lines.
        for (qsizetype i = lines.size() - 1; i > 0; --i) lines.swapItemsAt(i, qsizetype(random.bounded(quint32(i + 1))));
      } else {  // a value replaced by a number of any size or by text
        static const char* values[] = {"0",   "1",     "3",          "6",           "7",   "-1",  "255",   "256",
                                       "263", "99999", "2147483647", "-2147483648", "$FF", "0x7", "seven", ""};
        const qsizetype at = qsizetype(random.bounded(quint32(lines.size())));
        const qsizetype eq = lines.at(at).indexOf('=');
        // left(eq + 1) drops the old value together with its '\r', so "\r" restores the CRLF
        // ending. Lines without '=' (headers, blank lines) stay as they are, so this kind can
        // return the seed unchanged.
        if (eq >= 0) lines[at] = lines.at(at).left(eq + 1) + values[random.bounded(int(std::size(values)))] + "\r";
      }
      bytes = lines.join('\n');
      break;
    }
  }
  return bytes;
}

// ERVNonFatalError is accepted only if its message contains " is damaged: ". ERuntimeError,
// EProgError and EAssertionFailed are accepted only if the message contains one of the listed
// texts. Any other class, or a listed class with another message, counts as undocumented.
bool IsDocumentedFailure(const Exception& e) {
  static const QStringList texts = {QStringLiteral("Illegal nodekind"),
                                    QStringLiteral("464356 - Uninitialised"),
                                    QStringLiteral("6786586- Can't convert node kind"),
                                    QStringLiteral("Unknown node kind"),
                                    QStringLiteral("No type found in section"),
                                    QStringLiteral("Unknown type")};
  if (dynamic_cast<const ERVNonFatalError*>(&e)) return e.Message().contains(QStringLiteral(" is damaged: "));
  const bool knownClass =
      dynamic_cast<const ERuntimeError*>(&e) || dynamic_cast<const EProgError*>(&e) || dynamic_cast<const EAssertionFailed*>(&e);
  if (!knownClass) return false;
  // The texts are matched as substrings, so a message may carry file names or other detail around
  // them.
  for (const QString& text : texts)
    if (e.Message().contains(text)) return true;
  return false;
}

}  // namespace

// All slots share one FDir; QTemporaryDir deletes the directory and everything written into it
// when the test object is destroyed.
class TestProjectFuzz : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void mutatedFiles();
  void refusedFiles_data();
  void refusedFiles();
  void writtenFilesLoad_data();
  void writtenFilesLoad();

private:
  QByteArray RichBytes();
  QTemporaryDir FDir;
};

// Builds a new rich project and saves it to rich.RVP, overwriting the file each call, so every
// caller gets the saver's current output.
QByteArray TestProjectFuzz::RichBytes() {
  TPrjData rich;
  BuildRichProject(rich);
  const QString name = FDir.filePath(QStringLiteral("rich.RVP"));
  TPrjIniFileSaver::SaveProject(rich, name);
  return ReadAll(name);
}

void TestProjectFuzz::mutatedFiles() {
  TqbScopedScriptedDialogs dialogs;  // any question asked would fail the test
  TPrjData rich;
  BuildRichProject(rich);
  const QString richName = FDir.filePath(QStringLiteral("rich.RVP"));
  TPrjIniFileSaver::SaveProject(rich, richName);
  // Cases alternate between the two seeds by i % 2, so each seed is mutated 2000 times.
  QList<QByteArray> seeds = {ReadAll(richName), ReadAll(QStringLiteral(ROWVANE_SOURCE_DIR "/Tests/Core/Golden/Customers.RVP"))};
  QVERIFY(!seeds.at(0).isEmpty() && !seeds.at(1).isEmpty());

  // A fixed seed makes the same 4000 mutations in every run, so a case number from a failure
  // report reproduces the same bytes.
  QRandomGenerator random(20240611u);
  const QString name = FDir.filePath(QStringLiteral("mutated.RVP"));
  const QString resaved = FDir.filePath(QStringLiteral("resaved.RVP"));
  int loaded = 0;
  int failed = 0;
  const int cases = 4000;
  for (int i = 0; i < cases; ++i) {
    const QByteArray bytes = Mutate(seeds.at(i % seeds.size()), random);
    // The same file name is reused for every case; WriteAll removes it first, so no bytes from an
    // earlier, longer case remain.
    WriteAll(name, bytes);
    TPrjData project;
    try {
      project.LoadFromIniFile(name);
      ++loaded;
    } catch (const Exception& e) {
      if (!IsDocumentedFailure(e)) {
        // The offending bytes are written to failing.RVP before QFAIL, and the report gives the
        // case number, exception class and message.
        WriteAll(FDir.filePath(QStringLiteral("failing.RVP")), bytes);
        QFAIL(qPrintable(QStringLiteral("case %1: %2: %3").arg(i).arg(e.ClassName(), e.Message())));
      }
      ++failed;
      // Even a failed load must not leave the project in its loading state.
      QVERIFY(!project.Loading());
      continue;
    }
    // What loaded saves, and the saved file loads back to the same item count (every 50th
    // case: a save waits for the disk).
    if (i % 50 == 0) {
      TPrjIniFileSaver::SaveProject(project, resaved);
      TPrjData again;
      again.LoadFromIniFile(resaved);
      QCOMPARE(again.Count(), project.Count());
      // A project that has just been loaded must not count as modified, so saving and reloading
      // leaves a clean project.
      QVERIFY(!again.IsModified());
    }
  }
  QVERIFY(dialogs.Messages().isEmpty());
  // Both outcomes occur often enough for the run to mean something.
  QVERIFY2(loaded > cases / 10 && failed > cases / 20,
           qPrintable(QStringLiteral("%1 loaded, %2 failed").arg(loaded).arg(failed)));
}

void TestProjectFuzz::refusedFiles_data() {
  QTest::addColumn<QByteArray>("bytes");
  // Each value is the class name, then ": ", then the message part; refusedFiles splits it at the
  // first ": ".
  QTest::addColumn<QString>("failure");  // class name and a part of the message
  const QByteArray golden = GoldenBytes();
  const QByteArray rich = RichBytes();
  QVERIFY(!golden.isEmpty() && !rich.isEmpty());
  // 20 KB produced from a fixed seed, so the noise is the same on every run.
  QByteArray noise(20 * 1024, Qt::Uninitialized);
  QRandomGenerator random(77u);
  for (char& c : noise) c = char(random.bounded(256));

  const QString noNodes = QStringLiteral("ERVNonFatalError: the section [Nodes] is missing");
  const QString badCount = QStringLiteral("ERVNonFatalError: the key Count of [Nodes] is missing or not a number");
  QTest::newRow("empty file") << QByteArray() << noNodes;
  QTest::newRow("20 KB of random bytes") << noise << noNodes;
  QTest::newRow("cut after 200 bytes") << golden.left(200) << noNodes;
  // The golden file has one item with one object, which is why Count=1 and ObjectCount=1 occur in
  // it exactly once.
  QTest::newRow("without the [Nodes] section") << Replaced(golden, "[Nodes]\r\nCount=1\r\n\r\n", "") << noNodes;
  QTest::newRow("Count missing") << Replaced(golden, "\nCount=1\r\n", "\n") << badCount;
  QTest::newRow("Count not a number") << Replaced(golden, "\nCount=1\r\n", "\nCount=one\r\n") << badCount;
  QTest::newRow("Count negative") << Replaced(golden, "\nCount=1\r\n", "\nCount=-1\r\n") << badCount;
  // The cut keeps [Nodes] with Count=4 but no item sections, so reading the first item's kind
  // fails.
  QTest::newRow("cut after the item count") << CutBefore(rich, "[Nodes0]") << QStringLiteral("ERuntimeError: Illegal nodekind");
  QTest::newRow("Count above the items") << Replaced(golden, "\nCount=1\r\n", "\nCount=2\r\n")
                                         << QStringLiteral("ERuntimeError: Illegal nodekind");
  // The rich file declares four items; declaring three leaves [Nodes3] as an unexpected extra
  // section.
  QTest::newRow("Count below the items") << Replaced(rich, "\nCount=4\r\n", "\nCount=3\r\n")
                                         << QStringLiteral(
                                                "ERVNonFatalError: [Nodes] declares 3 items, but the section [Nodes3] follows");
  // Item 3 has four objects; cutting before Object2 leaves Object0 and Object1, so the third
  // object section is missing.
  QTest::newRow("cut inside the objects") << CutBefore(rich, "[Nodes3 Object2]")
                                          << QStringLiteral("ERVNonFatalError: the section [Nodes3 Object2] is missing");
  QTest::newRow("ObjectCount above the objects") << Replaced(golden, "ObjectCount=1", "ObjectCount=2")
                                                 << QStringLiteral("ERVNonFatalError: the section [Nodes0 Object1] is missing");
  QTest::newRow("ObjectCount below the objects")
      << Replaced(golden, "ObjectCount=1", "ObjectCount=0")
      << QStringLiteral("ERVNonFatalError: [Nodes0] declares 0 objects, but the section [Nodes0 Object0] follows");
  QTest::newRow("ObjectCount not a number") << Replaced(golden, "ObjectCount=1", "ObjectCount=x")
                                            << QStringLiteral(
                                                   "ERVNonFatalError: the key ObjectCount of [Nodes0] is not a number");
  // As the expected message shows, a missing ObjectCount is read as 0 objects, so the existing
  // Object0 section is extra.
  QTest::newRow("objects without ObjectCount")
      << Replaced(golden, "ObjectCount=1\r\n", "")
      << QStringLiteral("ERVNonFatalError: [Nodes0] declares 0 objects, but the section [Nodes0 Object0] follows");
  // An object section for item 2, which has no objects, is inserted just before [Nodes3].
  QTest::newRow("objects of an item that has none")
      << Replaced(rich, "[Nodes3]\r\n", "[Nodes2 Object0]\r\nType=0\r\n\r\n[Nodes3]\r\n")
      << QStringLiteral("ERVNonFatalError: [Nodes2] declares 0 objects, but the section [Nodes2 Object0] follows");
}

void TestProjectFuzz::refusedFiles() {
  QFETCH(QByteArray, bytes);
  QFETCH(QString, failure);
  const QString name = FDir.filePath(QStringLiteral("refused.RVP"));
  WriteAll(name, bytes);
  TPrjData project;
  QString raised;
  // If the load succeeds, raised stays empty and the startsWith check below fails the row.
  try {
    project.LoadFromIniFile(name);
  } catch (const Exception& e) {
    raised = e.ClassName() + QStringLiteral(": ") + e.Message();
    QVERIFY2(IsDocumentedFailure(e), qPrintable(raised));
  }
  // section() with field 1 and no end field returns everything after the first ": ", so expected
  // messages that contain ": " later are compared whole.
  const QString className = failure.section(QStringLiteral(": "), 0, 0);
  QVERIFY2(raised.startsWith(className + QStringLiteral(": ")), qPrintable(raised));
  QVERIFY2(raised.contains(failure.section(QStringLiteral(": "), 1)), qPrintable(raised));
  // The user learns which file it is.
  if (className == QLatin1String("ERVNonFatalError")) QVERIFY2(raised.contains(name), qPrintable(raised));
  QVERIFY(!project.Loading());
  // A refused load is expected to leave the project marked as modified.
  QVERIFY(project.IsModified());
}

void TestProjectFuzz::writtenFilesLoad_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<int>("items");
  // A value of -1 skips the object-count check in writtenFilesLoad.
  QTest::addColumn<int>("lastItemObjects");  // -1: the last item is a possible merge item or there is none
  TPrjData empty;
  const QString emptyName = FDir.filePath(QStringLiteral("empty.RVP"));
  // A project with no items, saved so that writtenFilesLoad loads saver output with nothing in
  // [Nodes] beyond its count.
  TPrjIniFileSaver::SaveProject(empty, emptyName);
  TPrjData rich;
  BuildRichProject(rich);
  TPrjData bare;
  bare.Add(TMergeItemBase::CreateItem(NodeKind::MergeSetupItem, &bare.Values(), &bare));
  const QString bareName = FDir.filePath(QStringLiteral("bare.RVP"));
  TPrjIniFileSaver::SaveProject(bare, bareName);
  QTest::newRow("no items") << ReadAll(emptyName) << 0 << -1;
  QTest::newRow("an item without objects") << ReadAll(bareName) << 1 << 0;
  // rich.Count() is 4, and item 3 has four objects. RichBytes saves a freshly built equal project,
  // so these counts describe its bytes.
  QTest::newRow("both kinds, objects, texts")
      << RichBytes() << rich.Count() << static_cast<TMergeSetupItem*>(rich.GetItem(3))->ObjectCount();
  // The golden fixture holds one item with one object.
  QTest::newRow("golden file") << GoldenBytes() << 1 << 1;
}

void TestProjectFuzz::writtenFilesLoad() {
  QFETCH(QByteArray, bytes);
  QFETCH(int, items);
  QFETCH(int, lastItemObjects);
  const QString name = FDir.filePath(QStringLiteral("written.RVP"));
  WriteAll(name, bytes);
  TPrjData project;
  project.LoadFromIniFile(name);
  QCOMPARE(project.Count(), items);
  // Only rows with at least one item give a value of 0 or more, so items - 1 is a valid index
  // here.
  if (lastItemObjects >= 0) QCOMPARE(static_cast<TMergeSetupItem*>(project.GetItem(items - 1))->ObjectCount(), lastItemObjects);
  // A clean load, unlike the refused ones, must leave the project unmodified.
  QVERIFY(!project.IsModified());
}

QTEST_GUILESS_MAIN(TestProjectFuzz)
#include "tst_ProjectFuzz.moc"
