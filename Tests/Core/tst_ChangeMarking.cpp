// The change-marking commands, marking by hand, the counts and the after-post recomputation,
// against real SQLite databases (embedded engine and ODBC).
#include "Common/CompareFixture.h"
#include "Source/Engine/CompareEngine_RV.h"
#include "Source/System/ExtraObjects/DMScript_Prj.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtTest>

namespace {

// Ids 1 and 5 exist only in the source and Id 4 only in the target. Id 2 is equal on both sides,
// while Id 3 differs in Name and Amount. The Name type is a parameter, so a test can narrow it to
// VARCHAR(5), where 'a long name' (11 characters) no longer fits.
void MakeTables(TCompareFixture& f, const QString& targetNameType = "VARCHAR(20)") {
  f.RunSource(
      "CREATE TABLE T (Id INTEGER PRIMARY KEY, Name VARCHAR(20), Amount DOUBLE);"
      "INSERT INTO T VALUES (1, 'one', 1.5), (2, 'two', 2.5), (3, 'three', 3.5), (5, 'a long name', 5.5)");
  f.RunTarget(QString("CREATE TABLE T (Id INTEGER PRIMARY KEY, Name %1, Amount DOUBLE);"
                      "INSERT INTO T VALUES (2, 'two', 2.5), (3, 'THREE', 3.25), (4, 'four', 4.5)")
                  .arg(targetNameType));
  // The item compares T with T, with Id as the primary key. Both sides are then opened, so each
  // test starts from a loaded comparison.
  f.AddItem("T", "SELECT * FROM T", "SELECT * FROM T", "Id");
  f.LoadProject();
  f.OpenSource();
  f.OpenTarget();
}

// Column list for TCompareFixture::Rows: three data fields followed by five mark columns.
// Marks.mid(3) gives the marks alone.
const QStringList Marks{"Id", "Name", "Amount", "NewField", "UpdateField", "Del", "OnlyInDest", "Difference"};

}  // namespace

class TestChangeMarking : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void copySourceOnly_data() { AddCompareBackendRows(); }
  void copySourceOnly();
  void copySelectedSourceOnly_data() { AddCompareBackendRows(); }
  void copySelectedSourceOnly();
  void truncationAnsweredNo_data() { AddCompareBackendRows(); }
  void truncationAnsweredNo();
  void truncationAnsweredYesCuts_data();
  void truncationAnsweredYesCuts();
  void copyChangeAndDelete_data() { AddCompareBackendRows(); }
  void copyChangeAndDelete();
  void markAllIncludingAppended_data() { AddCompareBackendRows(); }
  void markAllIncludingAppended();
  void markingByHand_data() { AddCompareBackendRows(); }
  void markingByHand();
  void checkKeyFields_data();
  void checkKeyFields();
  void afterPostEqualsFullRecomputation();
  void actionStates();
};

// Source-only Ids 1 and 5 are appended after the three loaded rows with NewField True and
// UpdateField and Del False. The loaded rows keep null update and delete marks, Id 4 stays only in
// the target, and Id 3 still differs.
void TestChangeMarking::copySourceOnly() {
  QFETCH(TCompareBackend, backend);
  TCompareFixture f(backend);
  MakeTables(f);
  f.actions.Execute("CopySourceOnlyRecordsToDestAction");
  QCOMPARE(TCompareFixture::Rows(f.dm.TargetTable(), Marks),
           (QStringList{"2|two|2.5|False|<null>|<null>|False|False", "3|THREE|3.25|False|<null>|<null>|False|True",
                        "4|four|4.5|False|<null>|<null>|True|False", "1|one|1.5|True|False|False|False|False",
                        "5|a long name|5.5|True|False|False|False|False"}));
  // Unlike the selected-rows copy, this command updates the source statuses of the copied rows at
  // once.
  QCOMPARE(f.SourceStatus("Id", "1"), QString("0"));
  QCOMPARE(f.SourceStatus("Id", "5"), QString("0"));
  QCOMPARE(f.stat.Texts()[0], QString("Inserts: 2"));
  // Exactly one demo step is recorded; its number is 6 and its text points to the Script tab.
  QCOMPARE(f.view.DemoSteps.size(), 1);
  QCOMPARE(f.view.DemoSteps[0].first, 6);
  QVERIFY(f.view.DemoSteps[0].second.contains("\"Script\" tab"));
  QVERIFY(!f.view.Bulk);
  // The copy of the target follows, the snapshot of the loaded rows does not.
  QCOMPARE(f.dm.DestMemDataCopy.RecordCount(), 5);
  QCOMPARE(f.dm.OrigMemData.RecordCount(), 3);
}

void TestChangeMarking::copySelectedSourceOnly() {
  QFETCH(TCompareBackend, backend);
  TCompareFixture f(backend);
  MakeTables(f);
  // RecId 1 is source-only, RecId 2 is not (and is skipped).
  f.view.SelectedRecIds = "2,1";
  f.actions.Execute("CopySelectedSourceOnlyRecordsToDestinationAction");
  // The three loaded rows plus the one copied source-only row; RecId 2 adds nothing.
  QCOMPARE(f.dm.TargetTable().RecordCount(), 4);
  QCOMPARE(f.TargetStatus("Id", "1", "NewField"), QString("1"));
  // The source statuses wait for the next comparison; the target's are recomputed per post.
  QCOMPARE(f.SourceStatus("Id", "1"), QString("1"));
  QCOMPARE(f.TargetStatus("Id", "1", "OnlyInDest"), QString("0"));
  QCOMPARE(f.stat.Texts()[0], QString("Inserts: 1"));
}

void TestChangeMarking::truncationAnsweredNo() {
  QFETCH(TCompareBackend, backend);
  TCompareFixture f(backend);
  MakeTables(f, "VARCHAR(5)");
  // 'one' fits; 'a long name' does not: asked once, answered No, the command stops there.
  f.dialogs.AnswerMessage(mrNo, false, "Related field name: Name.");
  f.actions.Execute("CopySourceOnlyRecordsToDestAction");
  QVERIFY(f.dialogs.AllAnswersUsed());
  // Only one question is asked, because the refusal ends the command at 'a long name'.
  QCOMPARE(f.dialogs.Messages().size(), 1);
  QVERIFY(f.dialogs.Messages()[0].Request.Text.startsWith("Some of the values will be truncated"));
  QVERIFY(f.dialogs.Messages()[0].Request.Text.endsWith("\r\nContinue?"));
  // The cancelled row keeps what was copied before the question (Id), marked as new.
  QCOMPARE(TCompareFixture::Rows(f.dm.TargetTable(), {"Id", "Name", "Amount", "NewField"}).mid(3),
           (QStringList{"1|one|1.5|True", "5||<null>|True"}));
  // The half-copied Id 5 is still counted, so there are two inserts.
  QCOMPARE(f.stat.Texts()[0], QString("Inserts: 2"));
}

// Answered Yes, the truncation question's promise is kept: the text is cut to the target field's
// size in the target row and so in the statement (never inside a surrogate pair).
void TestChangeMarking::truncationAnsweredYesCuts_data() {
  // The rows are built by hand, since each one also needs the command, the source text and the
  // expected cut.
  AddCompareBackendColumn();
  QTest::addColumn<QString>("command");
  QTest::addColumn<QString>("sourceText");
  QTest::addColumn<QString>("cut");
  // With VARCHAR(5) the cut falls after five UTF-16 units. Here the surrogate pair takes units 5
  // and 6, so keeping five units would split it; the whole pair is dropped instead, leaving
  // "abcd".
  const QString pairAtCut = QString("abcd") + QString::fromUcs4(U"\U0001F600") + "x";
  // Here the pair takes units 3 and 4, wholly inside the first five, so the expected cut is
  // left(5): "ab", the emoji, then "c".
  const QString pairBeforeCut = QString("ab") + QString::fromUcs4(U"\U0001F600") + "cdef";
  for (TCompareBackend b : {cbSqliteEngine, cbOdbcSqlite})
    for (const char* command : {"CopySourceOnlyRecordsToDestAction", "ChangeRecsWithDifferencesToEqualSourceAction"}) {
      const QString name = CompareBackendName(b) + ": " + command;
      QTest::newRow(qPrintable(name + ", plain text")) << b << QString(command) << "a long name"
                                                       << "a lon";
      QTest::newRow(qPrintable(name + ", pair at the cut")) << b << QString(command) << pairAtCut << "abcd";
      QTest::newRow(qPrintable(name + ", pair before the cut"))
          << b << QString(command) << pairBeforeCut << pairBeforeCut.left(5);
    }
}

void TestChangeMarking::truncationAnsweredYesCuts() {
  QFETCH(TCompareBackend, backend);
  QFETCH(QString, command);
  QFETCH(QString, sourceText);
  QFETCH(QString, cut);
  TCompareFixture f(backend);
  // Single quotes are doubled so the text forms a valid SQL literal.
  const QString quoted = "'" + QString(sourceText).replace("'", "''") + "'";
  f.RunSource("CREATE TABLE T (Id INTEGER, Name VARCHAR(20));INSERT INTO T VALUES (1, " + quoted + ")");
  // For the Change command the target already holds Id 1 with 'x', so that row is updated.
  // Otherwise Id 1 is missing from the target and gets inserted.
  f.RunTarget(QString("CREATE TABLE T (Id INTEGER, Name VARCHAR(5));") +
              (command.startsWith("Change") ? "INSERT INTO T VALUES (1, 'x')" : "INSERT INTO T VALUES (2, 'y')"));
  f.AddItem("T", "SELECT * FROM T", "SELECT * FROM T", "Id").SetDestTableName("T");
  f.LoadProject();
  f.OpenSource();
  f.OpenTarget();
  f.dialogs.AnswerMessage(mrYes, false, "Related field name: Name.");
  f.actions.Execute(command);
  QVERIFY(f.dialogs.AllAnswersUsed());
  // Whichever command ran, row 1 must end up marked either for update or as new.
  QCOMPARE(f.TargetStatus("Id", "1", "UpdateField") == "1" || f.TargetStatus("Id", "1", "NewField") == "1", true);
  QCOMPARE(TCompareFixture::Rows(f.dm.TargetTable(), {"Id", "Name"}).filter(QRegularExpression("^1\\|")),
           QStringList{"1|" + cut});
  QStringList script;
  // The generated statements must carry the cut text as well; the UPDATE form keeps the old value
  // in a "Was" comment.
  GenerateCurrentItemStatements(f.dm, f.actions, "Target Table Name", [&](QString&& line) { script << line; });
  const QString statement = command.startsWith("Change") ? QString("UPDATE T SET Name = '%1'/*  Was: x */ WHERE Id = 1;").arg(cut)
                                                         : QString("INSERT INTO T (Id, Name) VALUES (1, '%1');").arg(cut);
  // On failure the whole generated script is printed.
  QVERIFY2(script.contains(statement), qPrintable(script.join("\n")));
}

// One command does all three jobs: source-only rows are inserted, Id 3 takes the source values and
// is marked for update, and target-only Id 4 is marked for deletion.
void TestChangeMarking::copyChangeAndDelete() {
  QFETCH(TCompareBackend, backend);
  TCompareFixture f(backend);
  MakeTables(f);
  f.actions.Execute("ChangeDataToEqualSourceAction");
  QCOMPARE(TCompareFixture::Rows(f.dm.TargetTable(), Marks),
           (QStringList{"2|two|2.5|False|<null>|<null>|False|False", "3|three|3.5|False|True|<null>|False|False",
                        "4|four|4.5|False|<null>|True|True|False", "1|one|1.5|True|False|False|False|False",
                        "5|a long name|5.5|True|False|False|False|False"}));
  // After the change Id 3 matches the source, so no dual record differs any more, and the single
  // target-only row is still counted.
  QCOMPARE(f.stat.Texts(),
           (QStringList{"Inserts: 2", "Updates: 1", "Deletes: 1", "No dual records different", "Local records: 1"}));
  // The demo step for this command is number 11 and explains the update mark.
  QCOMPARE(f.view.DemoSteps.first().first, 11);
  QVERIFY(f.view.DemoSteps.first().second.contains("\"Upd.\" (update)"));
  // The loaded rows are still there to write the statements against.
  QCOMPARE(TCompareFixture::Rows(f.dm.OrigMemData, {"Id", "Name", "Amount"}),
           (QStringList{"2|two|2.5", "3|THREE|3.25", "4|four|4.5"}));
  // The target copy equals the edited target row for row, marks included.
  QCOMPARE(TCompareFixture::Rows(f.dm.DestMemDataCopy, Marks), TCompareFixture::Rows(f.dm.TargetTable(), Marks));
}

void TestChangeMarking::markAllIncludingAppended() {
  QFETCH(TCompareBackend, backend);
  TCompareFixture f(backend);
  MakeTables(f);
  f.actions.Execute("CopySourceOnlyRecordsToDestAction");
  // Every row is marked for deletion, including the two just appended, so Deletes is 5 while
  // Inserts stays at 2.
  f.actions.Execute("DeleteAllRecordsFromDestinationAction");
  const TMemData& t = f.dm.TargetTable();
  QCOMPARE(t.RecordCount(), 5);
  for (int row = 0; row < t.RecordCount(); ++row) QVERIFY(t.BoolAt(row, TDM::tfDel));
  QCOMPARE(f.stat.Texts()[0], QString("Inserts: 2"));
  QCOMPARE(f.stat.Texts()[2], QString("Deletes: 5"));
  // Arming the whole-table delete only checks its action.
  f.actions.Execute("DeleteAllRecordsViaDeleteAllFromDestinationAction");
  QVERIFY(f.actions.Action("DeleteAllRecordsViaDeleteAllFromDestinationAction").Checked());
}

void TestChangeMarking::markingByHand() {
  QFETCH(TCompareBackend, backend);
  TCompareFixture f(backend);
  MakeTables(f);
  TMemData& t = f.dm.TargetTable();
  QCOMPARE(f.stat.Texts()[1], QString("No updates"));
  t.First();  // Id 2
  t.Edit();
  t.FieldByName("Name").SetValue(QString("TWO"));
  // TargetCellEdited updates the target copy before the post, so the new name already shows there.
  f.dm.TargetCellEdited(t.FieldByName("Name"));
  QCOMPARE(TCompareFixture::Rows(f.dm.DestMemDataCopy, {"Id", "Name"}).first(), QString("2|TWO"));
  t.Post();
  // After the post Id 2 is marked for update and now differs from the source; together with Id 3,
  // two records differ.
  QCOMPARE(f.TargetStatus("Id", "2", "UpdateField"), QString("1"));
  QCOMPARE(f.TargetStatus("Id", "2", "Difference"), QString("1"));
  QCOMPARE(f.stat.Texts()[1], QString("Updates: 1"));
  QCOMPARE(f.stat.Texts()[3], QString("Records with differences: 2"));
  // The user ticks Del on another row.
  t.Last();
  t.Edit();
  t.FieldByName("Del").SetValue(true);
  t.Post();
  QCOMPARE(f.stat.Texts()[2], QString("Deletes: 1"));
  // A row marked Del is not marked for update by an edit.
  t.Edit();
  t.FieldByName("Name").SetValue(QString("x"));
  f.dm.TargetCellEdited(t.FieldByName("Name"));
  t.Post();
  QCOMPARE(f.TargetStatus("Id", "x", "UpdateField"), QString("<no row>"));
  // The count stays at 1, so editing the Del row added no update.
  QCOMPARE(f.stat.Texts()[1], QString("Updates: 1"));
  // After a recount the grid is still on its row.
  t.SetRecNo(2);
  f.dm.CountMarks();
  QCOMPARE(t.RecNo(), 2);
}

// Each command checks the key only against the side it needs. Copying needs the key in the source,
// while deleting needs it only in the target, so OnlyTarget passes the delete check.
void TestChangeMarking::checkKeyFields_data() {
  QTest::addColumn<QString>("spec");
  QTest::addColumn<QString>("action");
  QTest::addColumn<QString>("message");
  QTest::newRow("empty key") << ""
                             << "CopySourceOnlyRecordsToDestAction"
                             << "The primary key is empty, please specify one. Operation aborted.";
  QTest::newRow("not in source") << "OnlyTarget"
                                 << "CopySourceOnlyRecordsToDestAction"
                                 << "The primary key field \"OnlyTarget\" does not exist in the source. Operation aborted.";
  QTest::newRow("deleting checks the target only") << "OnlyTarget"
                                                   << "DeleteDestOnlyRecordsAction"
                                                   << "";
  QTest::newRow("not in target") << "OnlySource"
                                 << "DeleteAllRecordsFromDestinationAction"
                                 << "The primary key field \"OnlySource\" does not exist in the target. Operation aborted.";
}

void TestChangeMarking::checkKeyFields() {
  QFETCH(QString, spec);
  QFETCH(QString, action);
  QFETCH(QString, message);
  TCompareFixture f(cbSqliteEngine);
  f.RunSource("CREATE TABLE T (Id INTEGER, OnlySource INTEGER);INSERT INTO T VALUES (1, 1)");
  f.RunTarget("CREATE TABLE T (Id INTEGER, OnlyTarget INTEGER);INSERT INTO T VALUES (2, 2)");
  f.AddItem("T", "SELECT * FROM T", "SELECT * FROM T", "Id");
  f.LoadProject();
  f.OpenSource();
  f.OpenTarget();
  // The spec is written straight into the item, so a key missing from one table reaches the check.
  f.dm.TablesMemData.Edit();
  f.dm.TablesMemData.FieldByName("PrimaryKeySpec").SetValue(spec);
  f.dm.TablesMemData.Post();
  f.dialogs.SetNonInteractive(true);
  // The marks are captured first, to prove that a refused command leaves every mark unchanged.
  const QStringList before = TCompareFixture::Rows(f.dm.TargetTable(), Marks.mid(3));
  f.actions.Execute(action);
  if (message.isEmpty()) {
    QCOMPARE(f.dialogs.Messages().size(), 0);
    return;
  }
  QCOMPARE(f.MessageTexts(), QStringList{message});
  QCOMPARE(TCompareFixture::Rows(f.dm.TargetTable(), Marks.mid(3)), before);
}

// Random edits of single target rows: the counts, statuses and the target copy kept by the
// after-post handler equal what a full comparison, copy and count give.
void TestChangeMarking::afterPostEqualsFullRecomputation() {
  TCompareFixture f(cbSqliteEngine);
  QString values;
  // Ids 1 to 300 get names n0 to n16, with Amount null on every fifth row; for example, Id 5 gives
  // 'n5' and NULL, and Id 4 gives 'n4' and 2. The source then drops multiples of 23, the target
  // drops multiples of 19 and renames multiples of 7 to 'x'.
  for (int i = 1; i <= 300; ++i)
    values +=
        QString("%1(%2, 'n%3', %4)").arg(i > 1 ? "," : "").arg(i).arg(i % 17).arg(i % 5 == 0 ? "NULL" : QString::number(i * 0.5));
  f.RunSource("CREATE TABLE T (Id INTEGER, Name VARCHAR(20), Amount DOUBLE);INSERT INTO T VALUES " + values +
              ";DELETE FROM T WHERE Id % 23 = 0");
  f.RunTarget("CREATE TABLE T (Id INTEGER, Name VARCHAR(20), Amount DOUBLE);INSERT INTO T VALUES " + values +
              ";DELETE FROM T WHERE Id % 19 = 0;UPDATE T SET Name = 'x' WHERE Id % 7 = 0");
  // The target is ordered differently from the source, so rows can be matched only by key.
  f.AddItem("T", "SELECT * FROM T", "SELECT * FROM T ORDER BY Name, Id DESC", "Id");
  f.LoadProject();
  f.OpenSource();
  f.OpenTarget();
  TMemData& t = f.dm.TargetTable();
  // A fixed seed keeps all 150 steps repeatable from run to run.
  QRandomGenerator random(4711);
  const QStringList all{"RecId", "Id", "Name", "Amount", "OnlyInDest", "Difference", "NewField", "UpdateField", "Del"};
  for (int step = 0; step < 150; ++step) {
    // One step in six appends a row. The rest edit a random row's Name, Amount, key, Del or
    // UpdateField.
    const int kind = random.bounded(6);
    if (kind == 5) {
      t.Append();
      t.FieldByName("Id").SetValue(random.bounded(1, 400));
      t.FieldByName("Name").SetValue(QString("n%1").arg(random.bounded(17)));
      t.Post();
    } else {
      // RecNo starts at 1, hence the +1 on a zero-based random index.
      t.SetRecNo(random.bounded(t.RecordCount()) + 1);
      t.Edit();
      switch (kind) {
        case 0: t.FieldByName("Name").SetValue(QString("n%1").arg(random.bounded(17))); break;
        case 1:
          // Half the time Amount becomes null; otherwise it becomes a multiple of 0.5 from 0 to
          // 149.5.
          t.FieldByName("Amount").SetValue(random.bounded(2) ? QVariant() : QVariant(double(random.bounded(300)) * 0.5));
          break;
        // New Ids up to 319 can collide with existing rows or land on Ids missing from one side.
        case 2: t.FieldByName("Id").SetValue(random.bounded(1, 320)); break;
        case 3: t.FieldByName("Del").SetValue(bool(random.bounded(2))); break;
        default: t.FieldByName("UpdateField").SetValue(bool(random.bounded(2))); break;
      }
      t.Post();
    }
    // The incrementally kept state is captured before the three full recomputations below, which
    // must reproduce it exactly.
    const auto counts = f.dm.Counts();
    const QStringList labels = f.stat.Texts();
    const QStringList copy = TCompareFixture::Rows(f.dm.DestMemDataCopy, all);
    const QStringList rows = TCompareFixture::Rows(t, all);
    f.dm.CompareTargetWithSource();
    f.dm.RebuildDestMemDataCopy();
    f.dm.CountMarks();
    QCOMPARE(TCompareFixture::Rows(t, all), rows);
    QCOMPARE(TCompareFixture::Rows(f.dm.DestMemDataCopy, all), copy);
    QCOMPARE(f.dm.Counts(), counts);
    QCOMPARE(f.stat.Texts(), labels);
  }
}

void TestChangeMarking::actionStates() {
  TCompareFixture f(cbSqliteEngine);
  MakeTables(f);
  TAction& copy = f.actions.Action("CopySourceOnlyRecordsToDestAction");
  QCOMPARE(copy.Caption(), QString("Copy 'source only' records to target"));
  // UpdateActions recomputes each action's enabled state from the open sides.
  f.actions.UpdateActions();
  QVERIFY(copy.Enabled());
  int changes = 0;
  // The handler is attached after the first update, so the count covers only the close below.
  copy.OnChanged = [&](TAction&) { ++changes; };
  f.dm.CloseSource();
  f.actions.UpdateActions();
  // Closing the source disables the copy, while delete-all needs only the target; the copy's
  // single state change fires OnChanged once.
  QVERIFY(!copy.Enabled());
  QVERIFY(f.actions.Action("DeleteAllRecordsFromDestinationAction").Enabled());
  QCOMPARE(changes, 1);
  copy.SetRunTimeHint("hint");
  // A run-time hint can be set only once; setting a second one fails an assertion.
  QVERIFY_THROWS_EXCEPTION(EAssertionFailed, copy.SetRunTimeHint("again"));
}

QTEST_GUILESS_MAIN(TestChangeMarking)
#include "tst_ChangeMarking.moc"
