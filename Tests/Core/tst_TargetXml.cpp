// "Save Target Contents as XML...": the two questions decide which columns of the loaded target
// go out, the grid's preview field never does, the rows go in the grid's order, and the save
// dialog and its refusals behave; on the embedded engine and on ODBC.
#include "Common/CompareFixture.h"
#include "Source/Data/Errors_RV.h"
#include "Source/Entities/RVObject_RV.h"
#include "Source/System/ExtraObjects/TargetXml_RV.h"
#include "Source/Utils/ExtCollection_Prj.h"

#include <QXmlStreamReader>
#include <QtTest>

namespace {

// The column names and the rows ("v1|v2|...", NULL as "<null>") of a written file.
struct TWritten {
  QStringList Columns;
  QStringList Rows;
};

// Walks the file with a streaming reader: each column element adds its text to Columns, a row
// start clears the cell list, each c element adds "<null>" when its null attribute is "true" and
// its text otherwise, and a row end joins the cells with '|'. For example, cells 3, null and ""
// give "3|<null>|".
TWritten ReadWritten(const QString& path) {
  TWritten w;
  QFile file(path);
  // A file that cannot be opened gives no columns and no rows, so the tests' column and row checks
  // fail rather than crash.
  if (!file.open(QIODevice::ReadOnly)) return w;
  QXmlStreamReader xml(&file);
  QStringList row;
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement() && xml.name() == u"column") w.Columns << xml.readElementText();
    else if (xml.isStartElement() && xml.name() == u"row") row.clear();
    else if (xml.isStartElement() && xml.name() == u"c")
      row << (xml.attributes().value(QLatin1String("null")) == u"true" ? QStringLiteral("<null>") : xml.readElementText());
    else if (xml.isEndElement() && xml.name() == u"row") w.Rows << row.join(QLatin1Char('|'));
  }
  // On a parse error Columns is replaced by one "XML error: ..." entry, so any column check fails
  // and shows the reason.
  if (xml.hasError()) w.Columns = QStringList{QStringLiteral("XML error: ") + xml.errorString()};
  return w;
}

// The item must really be a merge setup item, because both casts are unchecked. The lookup maps
// StatusId to Status.Caption, and the target then carries the lookup field StatusId_Lookup.
void AddStatusLookup(TMergeItemBase& item) {
  auto* lookup = static_cast<TRVLookupObject*>(static_cast<TMergeSetupItem&>(item).AddLookup(RVObjectType::Lookup));
  lookup->SetLookupName("L");
  lookup->SetFieldName("StatusId");
  lookup->SetLookupTableName("Status");
  lookup->SetLookupKeyFieldName("StatusId");
  lookup->SetLookupDisplayFieldName("Caption");
}

// Orders on both sides, row 2 differing and row 3 only in the target; a lookup on StatusId.
void Load(TCompareFixture& f) {
  // Both sides get the same Status rows, so the lookup shows the same captions on each side.
  const QString status =
      "CREATE TABLE Status (StatusId INTEGER, Caption VARCHAR(30));"
      "INSERT INTO Status VALUES (10, 'Open'), (20, 'Closed');";
  f.RunSource(status +
              "CREATE TABLE Orders (Id INTEGER, StatusId INTEGER, Note VARCHAR(10));"
              "INSERT INTO Orders VALUES (1, 10, 'a'), (2, 20, 'b')");
  // In the target, row 2 has a changed Note and row 3 exists only there. Row 3's NULL StatusId
  // gives a null caption and its empty Note stays "", which the expected "3/<null>/" depends on.
  f.RunTarget(status +
              "CREATE TABLE Orders (Id INTEGER, StatusId INTEGER, Note VARCHAR(10));"
              "INSERT INTO Orders VALUES (1, 10, 'a'), (2, 20, 'changed'), (3, NULL, '')");
  // The target query orders by Id, so the grid rows are fixed as Id 1, 2, 3.
  AddStatusLookup(f.AddItem("Orders", "SELECT * FROM Orders", "SELECT * FROM Orders ORDER BY Id", "Id"));
  f.LoadProject();
  f.OpenSource();
  f.OpenTarget();
  // The view's target grid slot is bound to the loaded table before the save action is registered.
  f.view.Grid[sdTarget] = &f.dm.TargetTable();
  RegisterTargetXmlAction(f.actions);
}

// Visible fields tagged as status fields. The list both decides which info columns must go out and
// checks that exporting leaves the grid's fields unchanged.
QStringList StatusFieldNames(const TMemData& t) {
  QStringList names;
  for (int i = 0; i < t.FieldCount(); ++i)
    if (t.Fields(i).Tag == TField::StatusTag && t.Fields(i).Visible) names << t.Fields(i).FieldName;
  return names;
}

}  // namespace

class TestTargetXml : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void questionsChooseColumns_data();
  void questionsChooseColumns();
  void previewFieldNeverWritten_data() { AddCompareBackendRows(); }
  void previewFieldNeverWritten();
  void hiddenIdColumnStaysOut_data() { AddCompareBackendRows(); }
  void hiddenIdColumnStaysOut();
  void dialogExtensionAndOverwrite_data() { AddCompareBackendRows(); }
  void dialogExtensionAndOverwrite();
  void cancelAndClosedTarget_data() { AddCompareBackendRows(); }
  void cancelAndClosedTarget();
};

void TestTargetXml::questionsChooseColumns_data() {
  AddCompareBackendColumn();
  QTest::addColumn<bool>("hideInfo");
  QTest::addColumn<bool>("hideIds");
  // Each backend is crossed with the four answer combinations, giving eight rows.
  for (TCompareBackend backend : {cbSqliteEngine, cbOdbcSqlite}) {
    const QByteArray name = CompareBackendName(backend).toLatin1();
    QTest::newRow(name + ": keep both") << backend << false << false;
    QTest::newRow(name + ": hide info fields") << backend << true << false;
    QTest::newRow(name + ": hide lookup ids") << backend << false << true;
    QTest::newRow(name + ": hide both") << backend << true << true;
  }
}

void TestTargetXml::questionsChooseColumns() {
  QFETCH(TCompareBackend, backend);
  QFETCH(bool, hideInfo);
  QFETCH(bool, hideIds);
  TCompareFixture f(backend);
  Load(f);
  const TMemData& target = f.dm.TargetTable();
  const QStringList statusFields = StatusFieldNames(target);
  QVERIFY(statusFields.contains("Difference"));
  QVERIFY(target.FieldByName("StatusId_Lookup").FieldKind == fkLookup);

  const QString file = f.dir.filePath("target.xml");
  // The answers are set before Execute in the order the action asks: the info-field question
  // first, then the lookup-id question.
  f.dialogs.AnswerMessage(hideInfo ? mrYes : mrNo, false, "hide the infofields from the output? (Recommended)");
  f.dialogs.AnswerMessage(hideIds ? mrYes : mrNo, false, "hide the id fields for lookup columns from the output? (Recommended)");
  f.dialogs.AnswerFile(file);
  QVERIFY(f.actions.Execute("SaveTargetGridAsXMLAction"));
  // Only the save dialog counts as a prompt, and its filter must be the XML filter.
  QCOMPARE(f.dialogs.Prompts().size(), 1);
  QCOMPARE(f.dialogs.Prompts().first().Prompt, TExtCollection::XMLFilter());

  const TWritten w = ReadWritten(file);
  // Each status field is present exactly when the info fields were kept, and StatusId is present
  // exactly when the lookup ids were kept.
  for (const QString& status : statusFields) QCOMPARE(w.Columns.contains(status), !hideInfo);
  QCOMPARE(w.Columns.contains("StatusId"), !hideIds);
  // Id, the lookup caption column and Note go out in every combination.
  for (const char* always : {"Id", "StatusId_Lookup", "Note"}) QVERIFY2(w.Columns.contains(always), always);
  QVERIFY(!w.Columns.contains("RecId"));  // not a column of the grid
  // The rows as the grid shows them, every value as loaded.
  QCOMPARE(w.Rows.size(), target.RecordCount());
  // The columns are found by name, so this check holds whatever order the columns are written in.
  const int id = w.Columns.indexOf("Id"), note = w.Columns.indexOf("Note"), caption = w.Columns.indexOf("StatusId_Lookup");
  QStringList got;
  for (const QString& row : w.Rows) {
    const QStringList cells = row.split('|');
    got << cells[id] + '/' + cells[caption] + '/' + cells[note];
  }
  QCOMPARE(got, (QStringList{"1/Open/a", "2/Closed/changed", "3/<null>/"}));
  // The grid's columns are left as they were.
  QCOMPARE(StatusFieldNames(target), statusFields);
}

void TestTargetXml::previewFieldNeverWritten() {
  QFETCH(TCompareBackend, backend);
  TCompareFixture f(backend);
  Load(f);
  const TMemData& target = f.dm.TargetTable();
  // Starts from what the grid shows now, then makes Note the preview field and shows only two
  // records.
  TGridShown shown = f.view.TargetGridShown();
  shown.PreviewField = target.FieldByName("Note").Index();
  // These are record indexes: 2 is Id 3 and 0 is Id 1. The file must therefore list Id 3 before Id
  // 1 and leave out Id 2.
  shown.Rows = {2, 0};  // the grid's own order
  f.view.TargetShown = shown;
  const QString file = f.dir.filePath("preview.xml");
  // Both questions are answered No, so StatusId is expected in the output and Note is missing only
  // because it is the preview field.
  f.dialogs.AnswerMessage(mrNo);
  f.dialogs.AnswerMessage(mrNo);
  f.dialogs.AnswerFile(file);
  QVERIFY(f.actions.Execute("SaveTargetGridAsXMLAction"));
  const TWritten w = ReadWritten(file);
  QVERIFY(!w.Columns.isEmpty());
  QVERIFY(!w.Columns.contains("Note"));
  QVERIFY(w.Columns.contains("StatusId"));
  const int id = w.Columns.indexOf("Id");
  QCOMPARE(w.Rows.size(), 2);
  QCOMPARE(w.Rows[0].split('|')[id], QString("3"));
  QCOMPARE(w.Rows[1].split('|')[id], QString("1"));
}

void TestTargetXml::hiddenIdColumnStaysOut() {
  QFETCH(TCompareBackend, backend);
  TCompareFixture f(backend);
  Load(f);
  const TMemData& target = f.dm.TargetTable();
  TGridShown shown = f.view.TargetGridShown();
  // std::erase drops the index from the shown fields. Removing Note before inserting it at the
  // front moves it without a duplicate.
  std::erase(shown.Fields, target.FieldByName("StatusId").Index());  // the user hid the column
  const int note = target.FieldByName("Note").Index();
  std::erase(shown.Fields, note);
  shown.Fields.insert(shown.Fields.begin(), note);  // and moved Note to the front
  f.view.TargetShown = shown;
  // Two exports from the same grid state, each with its own three answers. A StatusId hidden in
  // the grid stays out whichever answer the lookup-id question gets, and the grid's order (Note
  // first) is kept.
  for (const bool hideIds : {true, false}) {
    const QString file = f.dir.filePath(hideIds ? "hide.xml" : "keep.xml");
    f.dialogs.AnswerMessage(mrNo);
    f.dialogs.AnswerMessage(hideIds ? mrYes : mrNo);
    f.dialogs.AnswerFile(file);
    QVERIFY(f.actions.Execute("SaveTargetGridAsXMLAction"));
    const TWritten w = ReadWritten(file);
    QVERIFY(!w.Columns.contains("StatusId"));
    QCOMPARE(w.Columns.first(), QString("Note"));
    QVERIFY(w.Columns.contains("StatusId_Lookup"));
  }
}

void TestTargetXml::dialogExtensionAndOverwrite() {
  QFETCH(TCompareBackend, backend);
  TCompareFixture f(backend);
  Load(f);
  // An existing file with an upper-case extension, whose content must survive.
  const QString existing = f.dir.filePath("Old.XML");
  {
    QFile old(existing);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("keep me");
  }
  f.dialogs.AnswerMessage(mrYes);
  f.dialogs.AnswerMessage(mrYes);
  // The dialog answers "Old" without an extension. The first overwrite question is declined, so
  // the save dialog is shown again and answered with "New", which is written as New.XML.
  f.dialogs.AnswerFile(f.dir.filePath("Old"));  // exists once ".XML" is added: declined
  f.dialogs.AnswerMessage(mrNo, false, "already exists");
  f.dialogs.AnswerFile(f.dir.filePath("New"));
  QVERIFY(f.actions.Execute("SaveTargetGridAsXMLAction"));
  // Two prompts: the declined save and the accepted one.
  QCOMPARE(f.dialogs.Prompts().size(), 2);
  QFile old(existing);
  QVERIFY(old.open(QIODevice::ReadOnly));
  QCOMPARE(old.readAll(), QByteArray("keep me"));
  // All three target rows are written to the new file.
  QCOMPARE(ReadWritten(f.dir.filePath("New.XML")).Rows.size(), 3);
}

void TestTargetXml::cancelAndClosedTarget() {
  QFETCH(TCompareBackend, backend);
  TCompareFixture f(backend);
  Load(f);
  // Snapshot of the directory's files, so the cancelled save can be shown to write nothing.
  const QStringList before = QDir(f.dir.path()).entryList(QDir::Files);
  f.dialogs.AnswerMessage(mrYes);
  f.dialogs.AnswerMessage(mrYes);
  f.dialogs.CancelFile();
  // A cancelled save dialog still counts as a successful Execute.
  QVERIFY(f.actions.Execute("SaveTargetGridAsXMLAction"));
  QCOMPARE(QDir(f.dir.path()).entryList(QDir::Files), before);

  // Once the target is closed, the action throws ERVNonFatalError before either question. The
  // unchanged message count shows nothing was asked.
  f.dm.CloseTarget();
  const int messages = f.dialogs.Messages().size();
  QVERIFY_THROWS_EXCEPTION(ERVNonFatalError, f.actions.Execute("SaveTargetGridAsXMLAction"));
  QCOMPARE(f.dialogs.Messages().size(), messages);  // nothing asked
}

QTEST_GUILESS_MAIN(TestTargetXml)
#include "tst_TargetXml.moc"
