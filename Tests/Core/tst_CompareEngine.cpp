// The comparison engine on its own: two small in-memory tables and a key in; the partner of
// each row, the statuses, their counts and the problems out as data.

#include "Source/Data/MemData_RV.h"
#include "Source/Engine/CompareEngine_RV.h"

#include <QRandomGenerator>
#include <QtTest>
#include <algorithm>

namespace {

// A table from a schema "Id:i,Name:s" (i integer, s text) and rows "1|a", "~" standing for NULL.
std::unique_ptr<TMemData> MakeTable(const QString& schema, const QStringList& rows) {
  auto t = std::make_unique<TMemData>(QStringLiteral("T"));
  QList<TFieldType> types;
  // Each column spec splits on ':' into a name and a type letter. Any letter other than "i" gives
  // a text field of size 30, and an integer gets size 0. Every field is added before Open is
  // called, and only then are rows appended.
  for (const QString& column : schema.split(QLatin1Char(','))) {
    const QStringList parts = column.split(QLatin1Char(':'));
    types << (parts[1] == QLatin1String("i") ? ftInteger : ftString);
    t->AddField(parts[0], types.last(), types.last() == ftString ? 30 : 0);
  }
  t->Open();
  for (const QString& row : rows) {
    t->Append();
    const QStringList values = row.split(QLatin1Char('|'));
    // Value f is written to Fields(f + 1), one past its schema position, so field 0 is never
    // written here. A "~" leaves its field unset, and a row with fewer values leaves its trailing
    // fields unset as well.
    for (int f = 0; f < values.size(); ++f)
      if (values[f] != QLatin1String("~")) t->Fields(f + 1).SetValue(values[f]);
    t->Post();
  }
  return t;
}

QString SideName(TCompareSide side) { return side == TCompareSide::Source ? QStringLiteral("source") : QStringLiteral("target"); }

// One line per problem, everything it says but the message.
QString Describe(const TCompareProblem& p) {
  // p.Kind indexes this array directly, so the names follow the numeric order of the problem
  // kinds.
  static const char* const kinds[] = {"missing key field", "null key", "duplicate key", "no partner"};
  // For example, a target problem of the fourth kind with Rows 2, FirstRows {0,3} and Examples
  // {9,8} gives "target no partner rows 2 at 0,3 [9,8]".
  QString text = SideName(p.Side) + QLatin1Char(' ') + QLatin1String(kinds[p.Kind]);
  if (!p.Field.isEmpty()) text += QStringLiteral(" %1").arg(p.Field);
  if (p.Stops) text += QStringLiteral(" stops");
  // Zero counts are left out, so a missing key field problem has no "rows" or "keys" part.
  if (p.Rows > 0) text += QStringLiteral(" rows %1").arg(p.Rows);
  if (p.Keys > 0) text += QStringLiteral(" keys %1").arg(p.Keys);
  QStringList first;
  for (int row : p.FirstRows) first << QString::number(row);
  if (!first.isEmpty()) text += QStringLiteral(" at %1").arg(first.join(QLatin1Char(',')));
  if (!p.Examples.isEmpty()) text += QStringLiteral(" [%1]").arg(p.Examples.join(QLatin1Char(',')));
  return text;
}

// Lines keep the order of the vector, so the test's expected list is the target pass's problems
// followed by the source pass's.
QStringList Describe(const std::vector<TCompareProblem>& problems) {
  QStringList lines;
  for (const TCompareProblem& p : problems) lines << Describe(p);
  return lines;
}

// Per target row: '=' same, 'D' different, 'L' only in the target, '?' key unusable.
QString TargetText(const TTargetComparison& r) {
  QString text;
  // A negative entry is checked first, so '?' wins over everything else. Different is only read
  // for rows that have a partner, and it is indexed in step with OnlyInTarget.
  for (size_t i = 0; i < r.OnlyInTarget.size(); ++i)
    text += r.OnlyInTarget[i] < 0 ? QLatin1Char('?')
            : r.OnlyInTarget[i]   ? QLatin1Char('L')
            : r.Different[i]      ? QLatin1Char('D')
                                  : QLatin1Char('=');
  return text;
}

// Per source row: '=' has a partner, 'L' only in the source, '?' key unusable.
QString SourceText(const TSourceComparison& r) {
  QString text;
  // The same three-way value as on the target side: negative means the key is unusable, non-zero
  // means the row has no partner.
  for (const qint8 only : r.OnlyInSource) text += only < 0 ? QLatin1Char('?') : only ? QLatin1Char('L') : QLatin1Char('=');
  return text;
}

}  // namespace

class TestCompareEngine : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void statusesCountsAndProblems_data();
  void statusesCountsAndProblems();
  void manyShuffledRowsAgreeOnOneAndTwoThreads();
};

// spec names the key fields, separated by ';' for a composite key. The remaining columns give both
// tables and every expected outcome.
void TestCompareEngine::statusesCountsAndProblems_data() {
  QTest::addColumn<QString>("spec");
  QTest::addColumn<QString>("sourceSchema");
  QTest::addColumn<QStringList>("sourceRows");
  QTest::addColumn<QString>("targetSchema");
  QTest::addColumn<QStringList>("targetRows");
  QTest::addColumn<QString>("target");  // statuses per target row
  QTest::addColumn<QList<int>>("partners");  // per target row, -1 none
  QTest::addColumn<QString>("source");  // statuses per source row
  QTest::addColumn<QStringList>("problems");  // of the target pass, then of the source pass
  QTest::addColumn<QStringList>("keyProblems");  // of the source, then of the target

  const QString plain = QStringLiteral("Id:i,Name:s");
  // Ids 1, 2 and 3 pair up in place. Only the second row's Name differs ("b" against "x"), which
  // gives "=D=" and partners 0, 1, 2.
  QTest::newRow("in step, one row changed") << "Id" << plain << QStringList{"1|a", "2|b", "3|c"} << plain
                                            << QStringList{"1|a", "2|x", "3|c"} << "=D=" << QList<int>{0, 1, 2}
                                            << "===" << QStringList() << QStringList();
  QTest::newRow("other order, a NULL against a value")
      << "Id" << plain << QStringList{"1|a", "2|~", "3|c"} << plain << QStringList{"3|c", "2|b", "1|a"}
      << "=D=" << QList<int>{2, 1, 0} << "===" << QStringList() << QStringList();
  // Target ids 9 and 8 and source id 7 have no partner. Each pass reports its unmatched rows by
  // row number and lists their keys as examples.
  QTest::newRow("rows without a partner on both sides")
      << "Id" << plain << QStringList{"1|a", "7|g", "2|b"} << plain << QStringList{"9|i", "2|b", "1|a", "8|h"} << "L==L"
      << QList<int>{-1, 2, 0, -1}
      << "=L=" << QStringList{"target no partner rows 2 at 0,3 [9,8]", "source no partner rows 1 at 1 [7]"} << QStringList();
  QTest::newRow("NULL key in the target") << "Id" << plain << QStringList{"1|a", "2|b"} << plain
                                          << QStringList{"1|a", "~|b", "2|b"} << "=?=" << QList<int>{0, -1, 1}
                                          << "==" << QStringList{"target null key rows 1 at 1"}
                                          << QStringList{"target null key rows 1"};
  QTest::newRow("NULL key in the source") << "Id" << plain << QStringList{"~|a", "2|b"} << plain << QStringList{"2|b"} << "="
                                          << QList<int>{1} << "?=" << QStringList{"source null key rows 1 at 0"}
                                          << QStringList{"source null key rows 1"};
  // Target rows 0 and 1 both find source row 0 ("1|a"), so only target row 0 ("1|b") differs.
  // Duplicates show up only in the key problems: the source has 2 rows sharing 1 key, and the
  // target has 4 rows over keys 1 and 2.
  QTest::newRow("repeated key: every target row finds the first source row")
      << "Id" << plain << QStringList{"1|a", "1|b", "2|c"} << plain << QStringList{"1|b", "1|a", "2|c", "2|c"}
      << "D===" << QList<int>{0, 0, 2, 2} << "===" << QStringList()
      << QStringList{"source duplicate key rows 2 keys 1 [1]", "target duplicate key rows 4 keys 2 [1,2]"};
  // With a single key field missing, the target pass still gives a '?' per row. Neither problem
  // "stops".
  QTest::newRow("single key field missing from the target")
      << "Id" << plain << QStringList{"1|a", "2|b"} << "Name:s" << QStringList{"a", "b"} << "??" << QList<int>{-1, -1} << "??"
      << QStringList{"target missing key field Id", "target missing key field Id"} << QStringList();
  // With a composite key field missing, the target pass stops: it gives no statuses and no
  // partners, and only its own problem carries "stops".
  QTest::newRow("composite key field missing from the target")
      << "Id;Code"
      << "Id:i,Code:s,Name:s" << QStringList{"1|x|a", "2|y|b"} << plain << QStringList{"1|a"} << "" << QList<int>{} << "??"
      << QStringList{"target missing key field Code stops", "target missing key field Code"} << QStringList();
  QTest::newRow("composite key, NULL in its second field")
      << "Id;Code"
      << "Id:i,Code:s,Name:s" << QStringList{"1|x|a", "1|y|b"} << "Id:i,Code:s,Name:s" << QStringList{"1|y|b", "1|~|a", "1|x|z"}
      << "=?D" << QList<int>{1, -1, 0} << "==" << QStringList{"target null key rows 1 at 1"}
      << QStringList{"target null key rows 1"};
  // Source Id "02" is text and target Id 2 is an integer. Compared by their text, "02" and "2"
  // differ, so neither row finds a partner, while "1" and "3" still match.
  QTest::newRow("keys of different kinds match by their text")
      << "Id"
      << "Id:s,Name:s" << QStringList{"1|a", "02|b", "3|c"} << plain << QStringList{"1|a", "2|b", "3|x"} << "=LD"
      << QList<int>{0, -1, 2} << "=L=" << QStringList{"target no partner rows 1 at 1 [2]", "source no partner rows 1 at 1 [02]"}
      << QStringList();
  // An empty target gives an empty status string without Stopped, because targetRows is empty too.
  QTest::newRow("empty target") << "Id" << plain << QStringList{"1|a"} << plain << QStringList() << "" << QList<int>{} << "L"
                                << QStringList{"source no partner rows 1 at 0 [1]"} << QStringList();
}

void TestCompareEngine::statusesCountsAndProblems() {
  QFETCH(QString, spec);
  QFETCH(QString, sourceSchema);
  QFETCH(QStringList, sourceRows);
  QFETCH(QString, targetSchema);
  QFETCH(QStringList, targetRows);
  QFETCH(QString, target);
  QFETCH(QList<int>, partners);
  QFETCH(QString, source);
  QFETCH(QStringList, problems);
  QFETCH(QStringList, keyProblems);
  const auto s = MakeTable(sourceSchema, sourceRows);
  const auto t = MakeTable(targetSchema, targetRows);
  TCompareSettings settings;
  settings.KeySpec = spec;
  TCompareEngine engine(*s, *t, settings);

  const TTargetComparison forward = engine.CompareTarget();
  const TSourceComparison backward = engine.CompareSource(forward.SourceHits);
  QCOMPARE(TargetText(forward), target);
  QCOMPARE(QList<int>(forward.Partner.begin(), forward.Partner.end()), partners);
  QCOMPARE(SourceText(backward), source);
  QCOMPARE(Describe(forward.Problems) + Describe(backward.Problems), problems);
  QCOMPARE(Describe(engine.KeyProblems(TCompareSide::Source)) + Describe(engine.KeyProblems(TCompareSide::Target)), keyProblems);
  // Stopped is expected exactly when a target with rows gets no statuses; in this data that
  // happens only in the composite missing field row.
  QCOMPARE(forward.Stopped, target.isEmpty() && !targetRows.isEmpty());
  for (const TCompareProblem& p : forward.Problems)
    if (p.Kind == TCompareProblem::pkMissingKeyField) QVERIFY(p.Message.contains(p.Field));

  // The counts are those of the statuses.
  QCOMPARE(forward.Matched, int(target.count(QLatin1Char('=')) + target.count(QLatin1Char('D'))));
  QCOMPARE(forward.DifferentRows, int(target.count(QLatin1Char('D'))));
  QCOMPARE(forward.OnlyInTargetRows, int(target.count(QLatin1Char('L'))));
  QCOMPARE(forward.UnusableRows, int(target.count(QLatin1Char('?'))));
  // The source side has no 'D' status, so its Matched counts '=' alone.
  QCOMPARE(backward.Matched, int(source.count(QLatin1Char('='))));
  QCOMPARE(backward.OnlyInSourceRows, int(source.count(QLatin1Char('L'))));
  QCOMPARE(backward.UnusableRows, int(source.count(QLatin1Char('?'))));

  // The source pass without the target pass's help, the target rows listed backwards and one
  // by one: the same answers.
  QCOMPARE(SourceText(TCompareEngine(*s, *t, settings).CompareSource()), source);
  // A stopped pass has no per-row results to compare, so the listed-row and single-row checks are
  // skipped.
  if (forward.Stopped) return;
  std::vector<int> rows(size_t(t->RecordCount()));
  // The rows are listed in reverse, for example {2,1,0} for three rows. The results come back in
  // list order, and the two reverses below restore table order.
  for (int i = 0; i < t->RecordCount(); ++i) rows[size_t(i)] = t->RecordCount() - 1 - i;
  TTargetComparison listed = TCompareEngine(*s, *t, settings).CompareTargetRows(rows);
  std::reverse(listed.OnlyInTarget.begin(), listed.OnlyInTarget.end());
  std::reverse(listed.Different.begin(), listed.Different.end());
  QCOMPARE(TargetText(listed), target);
  QString single;
  for (int row = 0; row < t->RecordCount(); ++row) {
    // Each single-row call is made on the engine that already ran both passes. Its Partner must
    // match the table's expected partner, including -1 for unusable and unmatched rows.
    const TRowComparison r = engine.CompareTargetRow(row);
    // The precedence matches TargetText: unusable first, then not found, then different.
    single += !r.Usable ? QLatin1Char('?') : !r.Found ? QLatin1Char('L') : r.Different ? QLatin1Char('D') : QLatin1Char('=');
    QCOMPARE(r.Partner, partners[row]);
  }
  QCOMPARE(single, target);
}

void TestCompareEngine::manyShuffledRowsAgreeOnOneAndTwoThreads() {
  // Enough rows for the passes to share them out and to compare by partner; a reference by a
  // plain map of the keys.
  constexpr int N = 60000;
  QStringList sourceRows, targetRows;
  std::vector<int> ids;
  // Source row i has id 2i, so every source id is even and below 2N. Every twentieth id (i % 20 ==
  // 0) is left out of the target, which is 3000 rows.
  for (int i = 0; i < N; ++i) {
    sourceRows << QStringLiteral("%1|n%2").arg(i * 2).arg(i);
    if (i % 20 != 0) ids.push_back(i * 2);  // 5% of the source missing from the target
  }
  // These 3000 target ids are odd and at least 2N + 1, so none of them can match a source id.
  for (int i = 0; i < N / 20; ++i) ids.push_back(2 * N + 2 * i + 1);  // rows of the target's own
  // The fixed seed makes the shuffle the same on every run.
  QRandomGenerator random(17);
  std::shuffle(ids.begin(), ids.end(), random);
  // A matched id gets name "n" plus id/2, the same as source row id/2, except ids divisible by 14,
  // which get "n-1". For example, id 28 pairs with source row 14 ("n14") against "n-1" and becomes
  // 'D'. Target-only ids are odd, so they never hit that case.
  for (int id : ids) targetRows << QStringLiteral("%1|n%2").arg(id).arg(id % 14 == 0 ? -1 : id / 2);
  const auto s = MakeTable(QStringLiteral("Id:i,Name:s"), sourceRows);
  const auto t = MakeTable(QStringLiteral("Id:i,Name:s"), targetRows);

  // Every source row starts as 'L', and each matched target id marks source row id/2 as '='. The
  // rows with i % 20 == 0 stay 'L'.
  QString expectedTarget, expectedSource(N, QLatin1Char('L'));
  for (int id : ids) {
    if (id >= 2 * N) expectedTarget += QLatin1Char('L');
    else expectedTarget += id % 14 == 0 ? QLatin1Char('D') : QLatin1Char('=');
    if (id < 2 * N) expectedSource[id / 2] = QLatin1Char('=');
  }
  // The same tables are compared with threads disallowed and then allowed. Both runs must give the
  // same statuses and partners in table order.
  for (const bool threads : {false, true}) {
    TCompareSettings settings;
    settings.KeySpec = QStringLiteral("Id");
    settings.AllowThreads = threads;
    TCompareEngine engine(*s, *t, settings);
    const TTargetComparison forward = engine.CompareTarget();
    QCOMPARE(TargetText(forward), expectedTarget);
    for (size_t i = 0; i < ids.size(); ++i) QCOMPARE(forward.Partner[i], ids[i] < 2 * N ? ids[i] / 2 : -1);
    QCOMPARE(SourceText(engine.CompareSource(forward.SourceHits)), expectedSource);
  }
}

QTEST_GUILESS_MAIN(TestCompareEngine)
#include "tst_CompareEngine.moc"
