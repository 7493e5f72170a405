// A merge setup item's compare rules as the desktop edits them, over a real loaded pair (SQLite
// files through the embedded engine and through ODBC): a column's own rule set and cleared in the
// item's text, the whole text replaced, and the loaded sides' statuses and counts following each
// change at once, with the project marked modified.
#include "Common/CompareFixture.h"
#include "Source/System/ExtraObjects/ColumnRules_RV.h"

#include <QtTest>

Q_DECLARE_METATYPE(TColumnRule)

namespace {

TColumnRule Rule(bool ignore, bool noCase, bool trim, double absolute = 0) {
  TColumnRule r;
  r.Ignore = ignore;
  r.NoCase = noCase;
  r.Trim = trim;
  r.Absolute = absolute;
  return r;
}

// Row 2 equal, 3 differs by case and blanks in Name and by 0.25 in Amount, 4 only in the target.
void MakePair(TCompareFixture& f) {
  f.RunSource(
      "CREATE TABLE T (Id INTEGER PRIMARY KEY, Name VARCHAR(20), Amount DOUBLE);"
      "INSERT INTO T VALUES (1, 'one', 1.5), (2, 'two', 2.5), (3, 'three', 3.5)");
  f.RunTarget(
      "CREATE TABLE T (Id INTEGER PRIMARY KEY, Name VARCHAR(20), Amount DOUBLE);"
      "INSERT INTO T VALUES (2, 'two', 2.5), (3, ' THREE', 3.25), (4, 'four', 4.5)");
  f.AddItem("T", "SELECT * FROM T", "SELECT * FROM T", "Id");
  f.LoadProject();
  f.OpenSource();
  f.OpenTarget();
}

}  // namespace

class TestColumnRules : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void ownRulesInTheText_data();
  void ownRulesInTheText();
  void changesFollowAtOnce_data() { AddCompareBackendRows(); }
  void changesFollowAtOnce();
  void unreadableTextChangesNothing_data() { AddCompareBackendRows(); }
  void unreadableTextChangesNothing();
};

void TestColumnRules::ownRulesInTheText_data() {
  QTest::addColumn<QString>("before");
  QTest::addColumn<QString>("column");
  QTest::addColumn<TColumnRule>("rule");
  QTest::addColumn<QString>("after");
  QTest::newRow("first rule") << ""
                              << "Name" << Rule(false, true, false) << "Name:nocase";
  QTest::newRow("kept in its place, letter case aside")
      << "A:trim\nname:ignore\nB:nocase"
      << "NAME" << Rule(false, true, true) << "A:trim\nNAME:nocase,trim\nB:nocase";
  QTest::newRow("repeated lines become one") << "Name:trim\nA:nocase\nName:ignore"
                                             << "Name" << Rule(false, false, true, 0.5) << "Name:trim,abs=0.5\nA:nocase";
  QTest::newRow("a rule of nothing clears") << "A:trim\nName:ignore"
                                            << "Name" << TColumnRule() << "A:trim";
  QTest::newRow("every column stays apart") << "*:trim"
                                            << "Name" << Rule(true, false, false) << "*:trim\nName:ignore";
  QTest::newRow("a column name with a colon") << ""
                                              << "a:b" << Rule(false, false, true) << "a:b:trim";
}

void TestColumnRules::ownRulesInTheText() {
  QFETCH(QString, before);
  QFETCH(QString, column);
  QFETCH(TColumnRule, rule);
  QFETCH(QString, after);
  TCompareRules rules;
  QString error;
  QVERIFY2(TCompareRules::Parse(before, rules, error), qPrintable(error));
  QVERIFY(rules.Set(column, rule));
  QCOMPARE(rules.Text(), after);
  // What Own reads back is what was set, and the text reads back as the same rules.
  const TColumnRule own = rules.Own(column);
  QCOMPARE(own.Any(), rule.Any());
  QCOMPARE(own.NoCase, rule.NoCase);
  QCOMPARE(own.Trim, rule.Trim);
  QCOMPARE(own.Ignore, rule.Ignore);
  TCompareRules again;
  QVERIFY2(TCompareRules::Parse(rules.Text(), again, error), qPrintable(error));
  QCOMPARE(again.Text(), after);
  // A name the text cannot hold is refused and changes nothing.
  for (const QString& bad : {QString(), QStringLiteral("two\nlines"), QStringLiteral("cr\r")}) {
    QVERIFY(!rules.Set(bad, Rule(true, false, false)));
    QCOMPARE(rules.Text(), after);
  }
}

void TestColumnRules::changesFollowAtOnce() {
  QFETCH(TCompareBackend, backend);
  TCompareFixture f(backend);
  MakePair(f);
  TColumnRulesEdit edit(f.dm);
  QVERIFY(edit.Available());
  f.project.SetModified(false);
  QCOMPARE(f.TargetStatus("Id", "3", "Difference"), QString("1"));
  QCOMPARE(f.stat.Texts()[3], QString("Records with differences: 1"));

  // Name alike without case and blanks; Amount still differs.
  QCOMPARE(edit.SetColumnRule("Name", Rule(false, true, true)), QString());
  QVERIFY(f.project.IsModified());
  QCOMPARE(edit.Text(), QString("Name:nocase,trim"));
  QCOMPARE(f.TargetStatus("Id", "3", "Difference"), QString("1"));
  // Amount within 0.25: the row is equal now, and the counts say so.
  QCOMPARE(edit.SetColumnRule("Amount", Rule(false, false, false, 0.25)), QString());
  QCOMPARE(edit.Text(), QString("Name:nocase,trim\nAmount:abs=0.25"));
  QCOMPARE(f.TargetStatus("Id", "3", "Difference"), QString("0"));
  QCOMPARE(f.stat.Texts()[3], QString("No dual records different"));
  QVERIFY(edit.ColumnRule("amount").Absolute == 0.25);
  // Keys decide the other statuses, untouched by rules.
  QCOMPARE(f.TargetStatus("Id", "4", "OnlyInDest"), QString("1"));
  QCOMPARE(f.SourceStatus("Id", "1"), QString("1"));

  // Clearing Name's rule brings the difference back; the same text again changes nothing.
  QCOMPARE(edit.SetColumnRule("Name", TColumnRule()), QString());
  QCOMPARE(f.TargetStatus("Id", "3", "Difference"), QString("1"));
  f.project.SetModified(false);
  QCOMPARE(edit.SetText("Amount:abs=0.25\n"), QString());
  QVERIFY(!f.project.IsModified());
  // The whole text at once.
  QCOMPARE(edit.SetText("Name:ignore\r\n\r\namount:abs=1"), QString());
  QCOMPARE(edit.Text(), QString("Name:ignore\namount:abs=1"));
  QCOMPARE(f.TargetStatus("Id", "3", "Difference"), QString("0"));
  QCOMPARE(edit.SetText(QString()), QString());
  QCOMPARE(edit.Text(), QString());
  QCOMPARE(f.TargetStatus("Id", "3", "Difference"), QString("1"));
  QCOMPARE(f.stat.Texts()[3], QString("Records with differences: 1"));
  QCOMPARE(f.MessageTexts(), QStringList());
}

void TestColumnRules::unreadableTextChangesNothing() {
  QFETCH(TCompareBackend, backend);
  TCompareFixture f(backend);
  MakePair(f);
  TColumnRulesEdit edit(f.dm);
  QCOMPARE(edit.SetText("Name:nocase"), QString());
  f.project.SetModified(false);
  const QString problem = edit.SetText("Name:nocase\nAmount:roughly");
  QVERIFY2(problem.contains("roughly"), qPrintable(problem));
  QCOMPARE(edit.Text(), QString("Name:nocase"));
  QVERIFY(!f.project.IsModified());
  // A text stored by hand that cannot be read: the column menus refuse to build on it.
  static_cast<TMergeSetupItem*>(f.dm.CurrentMergeItem())->SetCompareRules("Name:sometimes");
  QVERIFY(!edit.SetColumnRule("Amount", Rule(true, false, false)).isEmpty());
  QCOMPARE(edit.Text(), QString("Name:sometimes"));
  QVERIFY(!edit.ColumnRule("Name").Any());
}

QTEST_GUILESS_MAIN(TestColumnRules)
#include "tst_ColumnRules.moc"
