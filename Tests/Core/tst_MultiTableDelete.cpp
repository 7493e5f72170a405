// The multi-table delete: the schema model's levels (a referencing table always below the
// tables it references, self-references not counted), cycles named table by table, the list of
// items in delete order (hidden items left out, foreign keys of other tables ignored, ties in
// text order of positions), and the script that empties four tables with enforced foreign keys
// in one transaction on real databases, with one statement per table or one per row.
#include "Common/CompareFixture.h"
#include "Common/DbBackends.h"

#include "Library/quenbyExceptions.h"
#include "Source/Entities/DataBaseSchema_Prj.h"
#include "Source/Logic/DeleteRecordsInTargetFrom_Prj.h"
#include "Source/Logic/SchemaCommands_Prj.h"
#include "Source/System/ExtraObjects/DMScript_Prj.h"
#include "Source/System/ExtraObjects/ScriptActions_RV.h"

namespace {

// "A>B C>C": A references B, C references itself. Tables in the order of names.
void BuildSchema(TDataBaseSchema& schema, const QStringList& names, const QString& references) {
  // All tables are added before any reference is made, so a pair may name a table that appears
  // later in names; FindTable with true gives nullptr for a name it does not find (see findTable),
  // so every name in references must also be in names.
  for (const QString& name : names) schema.AddTable(nullptr, name);
  // Blank-separated pairs, with empty parts skipped so "" adds no reference; for "C>B" section 0
  // is C, the referencing table, and section 1 onward is B, the referenced one.
  for (const QString& pair : references.split(QLatin1Char(' '), Qt::SkipEmptyParts))
    schema.FindTable(pair.section(QLatin1Char('>'), 0, 0), true)
        ->AddReference(schema.FindTable(pair.section(QLatin1Char('>'), 1), true));
}

// Column 2 of ParamsSetups holds the item's name ("<table> item" from TDeleteSetup); rows are read
// top to bottom, which is the delete order Prepare produced.
QStringList ListNames(const TDeleteRecordsInTargetFrom& command) {
  QStringList names;
  for (int row = 0; row < command.ParamsSetups.RecordCount(); ++row) names << command.ParamsSetups.DisplayTextAt(row, 2);
  return names;
}

// country <- customer (and customer <- customer) <- orders <- order_line -> country; audit
// references orders but is no item's table. Items listed parents first, the order that fails.
const char* const ShopTables[] = {"country", "customer", "orders", "order_line"};

// selfReference: a customer row that refers to itself (InnoDB checks keys row by row and
// refuses to delete such a row even in one statement).
void MakeShop(TDbConnection& db, bool selfReference = true) {
  // Five tables are created but only four become items, so audit's key to orders is a foreign key
  // of a table outside the list and must not raise any level.
  db.ExecSQL(QStringLiteral("CREATE TABLE country (id INTEGER PRIMARY KEY, name VARCHAR(20))"));
  db.ExecSQL(
      QStringLiteral("CREATE TABLE customer (id INTEGER PRIMARY KEY, country_id INTEGER, referrer_id INTEGER,"
                     " FOREIGN KEY (country_id) REFERENCES country (id), FOREIGN KEY (referrer_id) REFERENCES customer (id))"));
  db.ExecSQL(
      QStringLiteral("CREATE TABLE orders (id INTEGER PRIMARY KEY, customer_id INTEGER NOT NULL,"
                     " FOREIGN KEY (customer_id) REFERENCES customer (id))"));
  db.ExecSQL(
      QStringLiteral("CREATE TABLE order_line (id INTEGER PRIMARY KEY, order_id INTEGER NOT NULL, country_id INTEGER,"
                     " FOREIGN KEY (order_id) REFERENCES orders (id), FOREIGN KEY (country_id) REFERENCES country (id))"));
  db.ExecSQL(QStringLiteral(
      "CREATE TABLE audit (id INTEGER PRIMARY KEY, order_id INTEGER, FOREIGN KEY (order_id) REFERENCES orders (id))"));
  // Row counts are 2 countries, 2 customers, 3 orders and 4 order lines, which gives the 11
  // per-row statements expected in emptiesTablesInOneTransaction.
  db.ExecSQL(QStringLiteral("INSERT INTO country VALUES (1, 'NL'), (2, 'DK')"));
  // A customer that refers to itself: deleting its row removes the reference with it.
  db.ExecSQL(QStringLiteral("INSERT INTO customer VALUES (1, 2, NULL)"));
  // MariaDB runs get false here (see emptiesTablesInOneTransaction), so customer 2 refers to
  // itself only on the other backends.
  db.ExecSQL(selfReference ? QStringLiteral("INSERT INTO customer VALUES (2, 1, 2)")
                           : QStringLiteral("INSERT INTO customer VALUES (2, 1, NULL)"));
  // Orders 10 and 12 belong to customer 1 and order 11 to customer 2, and order lines use both
  // countries, so neither orders, customer nor country can be emptied while order_line still holds
  // rows.
  db.ExecSQL(QStringLiteral("INSERT INTO orders VALUES (10, 1), (11, 2), (12, 1)"));
  db.ExecSQL(QStringLiteral("INSERT INTO order_line VALUES (100, 10, 1), (101, 10, 2), (102, 11, NULL), (103, 12, 2)"));
}

// A SQLite-engine compare fixture plus an in-memory script page on its data module; the
// constructor adds one item per table, keyed on id, with the table as destination.
struct TDeleteSetup {
  TCompareFixture fx{cbSqliteEngine};
  TMemScriptPage page{fx.dm};

  // tables may be empty, as in listLeavesOutHiddenAndSortsTies, which adds its own items
  // afterwards and calls LoadProject again.
  explicit TDeleteSetup(const QString& targetAlias, const QStringList& tables) {
    fx.targetAlias = targetAlias;
    for (const QString& t : tables) {
      TMergeItemBase& item = fx.AddItem(t + QStringLiteral(" item"), QStringLiteral("SELECT * FROM ") + t,
                                        QStringLiteral("SELECT * FROM ") + t, QStringLiteral("id"));
      item.SetDestTableName(t);
    }
    // Hidden items are visible in the data module here, yet listLeavesOutHiddenAndSortsTies still
    // expects them to be missing from the delete list, so that list does not follow this switch.
    fx.dm.HiddenItemsVisible = true;
    // The project is set and loaded only after all items exist, so the loaded project contains
    // them.
    fx.dm.SetProject(&fx.project);
    fx.LoadProject(0);
  }
};

int RowCount(TDbConnection& db, const QString& table) {
  // The count is the first column of the first row that the count(*) query returns.
  return QueryRows(db, QStringLiteral("SELECT count(*) FROM ") + table).value(0).toInt();
}

}  // namespace

class TestMultiTableDelete : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void levels_data();
  void levels();
  void cycles_data();
  void cycles();
  void findTable();
  void mergeItemMustBeSet();
  void emptiesTablesInOneTransaction_data();
  void emptiesTablesInOneTransaction();
  void cycleGivesMessageAndNoScript_data();
  void cycleGivesMessageAndNoScript();
  void listLeavesOutHiddenAndSortsTies();
  void commandThroughCatalogue();
};

void TestMultiTableDelete::levels_data() {
  QTest::addColumn<QStringList>("tables");
  QTest::addColumn<QString>("references");
  // Worked example "chain of four, mixed": D>C C>B B>A puts D at 0, C at 1, B at 2 and A at 3, and
  // listing B D A C gives "B:2 D:0 A:3 C:1".
  QTest::addColumn<QString>("levels");  // "name:level" in table order
  QTest::newRow("no references") << QStringList{"A", "B", "C"} << ""
                                 << "A:0 B:0 C:0";
  QTest::newRow("chain, parents listed first") << QStringList{"A", "B", "C"} << "C>B B>A"
                                               << "A:2 B:1 C:0";
  QTest::newRow("chain, children listed first") << QStringList{"C", "B", "A"} << "C>B B>A"
                                                << "C:0 B:1 A:2";
  QTest::newRow("chain of four, mixed") << QStringList{"B", "D", "A", "C"} << "D>C C>B B>A"
                                        << "B:2 D:0 A:3 C:1";
  // B is referenced by D (level 0) and by C (level 1), so it takes the longer way: 1 + 1 = 2, and
  // A becomes 3.
  QTest::newRow("diamond, longest way counts") << QStringList{"A", "B", "C", "D"} << "D>B D>C C>B B>A"
                                               << "A:3 B:2 C:1 D:0";
  // A's self reference and B's self reference add nothing, so only B>A counts: B at 0 and A at 1.
  QTest::newRow("self reference is no step") << QStringList{"A", "B"} << "A>A B>A B>B"
                                             << "A:1 B:0";
}

void TestMultiTableDelete::levels() {
  QFETCH(QStringList, tables);
  QFETCH(QString, references);
  QFETCH(QString, levels);
  TDataBaseSchema schema;
  BuildSchema(schema, tables, references);
  // The schema must be free of cycles before Level is called; cycles shows that Level asserts when
  // one exists.
  QVERIFY(schema.Cycle().isEmpty());
  QStringList got;
  int counted = 0;
  for (int i = 0; i < schema.TableCount(); ++i) {
    got << QStringLiteral("%1:%2").arg(schema.Table(i).TableName()).arg(schema.Level(&schema.Table(i)));
    // Every referencing table lies below the tables it references.
    for (int r = 0; r < schema.Table(i).ReferenceCount(); ++r) {
      const TDataBaseSchemaTable* parent = schema.Table(i).Reference(r).Referenced();
      // A self reference is skipped here because a table cannot lie below itself.
      if (parent != &schema.Table(i)) QVERIFY(schema.Level(&schema.Table(i)) < schema.Level(parent));
    }
  }
  QCOMPARE(got.join(QLatin1Char(' ')), levels);
  // Every level from 0 to MaxLevel is walked, and each table found must report that same level;
  // the sum checked afterwards proves each table sits at exactly one level.
  for (int level = 0; level <= schema.MaxLevel(); ++level) {
    counted += schema.CountAtLevel(level);
    for (int n = 0; n < schema.CountAtLevel(level); ++n) QCOMPARE(schema.Level(schema.TableAtLevel(level, n)), level);
    // Asking one index past the last table of a level gives nullptr, not an assertion.
    QCOMPARE(schema.TableAtLevel(level, schema.CountAtLevel(level)), nullptr);
  }
  QCOMPARE(counted, tables.size());
}

void TestMultiTableDelete::cycles_data() {
  QTest::addColumn<QStringList>("tables");
  QTest::addColumn<QString>("references");
  QTest::addColumn<QStringList>("cycle");
  QTest::addColumn<QString>("inCycle");  // the tables IsInCycle answers true for
  // C references A but nothing leads back to C, so C is outside the cycle and IsInCycle is false
  // for it.
  QTest::newRow("two tables") << QStringList{"A", "B", "C"} << "A>B B>A C>A" << QStringList{"A", "B"} << "A B";
  QTest::newRow("three tables, entered at the side")
      << QStringList{"X", "A", "B", "C"} << "X>A A>B B>C C>A" << QStringList{"A", "B", "C"} << "A B C";
  // A self reference alone makes Cycle return an empty list, while IsInCycle still answers true
  // for A.
  QTest::newRow("self reference alone") << QStringList{"A", "B"} << "A>A B>A" << QStringList{} << "A";
}

void TestMultiTableDelete::cycles() {
  QFETCH(QStringList, tables);
  QFETCH(QString, references);
  QFETCH(QStringList, cycle);
  QFETCH(QString, inCycle);
  TDataBaseSchema schema;
  BuildSchema(schema, tables, references);
  // The cycle comes back in reference order from an unspecified start; it is checked link by link
  // first and only then sorted to compare as a set.
  QStringList got = schema.Cycle();
  // Each table of the cycle references the next, the last the first; any starting point.
  for (int i = 0; i < got.size(); ++i)
    QVERIFY(schema.FindTable(got[i], true)->References(schema.FindTable(got[(i + 1) % got.size()], true)));
  std::sort(got.begin(), got.end());
  QCOMPARE(got, cycle);
  QStringList in;
  for (int i = 0; i < schema.TableCount(); ++i)
    if (schema.IsInCycle(&schema.Table(i))) in << schema.Table(i).TableName();
  QCOMPARE(in.join(QLatin1Char(' ')), inCycle);
  // Level is only probed when Cycle is non-empty; in the self-reference-only row Level must not be
  // assumed to throw.
  if (!cycle.isEmpty()) QVERIFY_THROWS_EXCEPTION(EAssertionFailed, schema.Level(&schema.Table(0)));
}

void TestMultiTableDelete::findTable() {
  TDataBaseSchema schema;
  TDataBaseSchemaTable& first = schema.AddTable(nullptr, QStringLiteral("Orders"));
  // The same name is added twice to test lookup with a duplicate.
  schema.AddTable(nullptr, QStringLiteral("Orders"));
  // With true the first table of that name is returned; the match is case-sensitive, so "orders"
  // gives nullptr.
  QCOMPARE(schema.FindTable(QStringLiteral("Orders"), true), &first);
  QCOMPARE(schema.FindTable(QStringLiteral("orders"), true), nullptr);
  // With false the lookup of the duplicated name raises EAssertionFailed.
  QVERIFY_THROWS_EXCEPTION(EAssertionFailed, schema.FindTable(QStringLiteral("Orders"), false));
}

void TestMultiTableDelete::mergeItemMustBeSet() {
  TDataBaseSchemaTable table(nullptr, QStringLiteral("t"));
  try {
    // The table was constructed with nullptr as its first argument, and MergeItem asserts on it.
    table.MergeItem();
    QFAIL("no assertion");
  } catch (const EAssertionFailed& e) {
    // The assertion message must carry the source unit path
    // "Source/Entities/DataBaseSchemaTable_Prj".
    QVERIFY2(e.Message().contains(QStringLiteral("Source/Entities/DataBaseSchemaTable_Prj")), qPrintable(e.Message()));
  }
}

void TestMultiTableDelete::emptiesTablesInOneTransaction_data() {
  AddDbBackendColumn();
  QTest::addColumn<bool>("deleteAll");
  // Each backend gets two rows, one with deleteAll true and one with it false.
  for (TDbBackend b : AllDbBackends()) {
    QTest::addRow("%s, one statement per table", qPrintable(DbBackendName(b))) << b << true;
    QTest::addRow("%s, one statement per row", qPrintable(DbBackendName(b))) << b << false;
  }
}

void TestMultiTableDelete::emptiesTablesInOneTransaction() {
  DB_SCRATCH(scratch);
  QFETCH(bool, deleteAll);
  // The self-referring customer is left out on MariaDB only.
  MakeShop(scratch.Db(), !scratch.IsMariaDB());
  // The database enforces the keys: the referenced table cannot go first.
  if (scratch.Backend() != dbOdbcSqlite) {
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, scratch.Db().ExecSQL(QStringLiteral("DELETE FROM country")));
    QCOMPARE(RowCount(scratch.Db(), QStringLiteral("country")), 2);
  }
  TDeleteSetup s(scratch.ScratchAlias(), {"country", "customer", "orders", "order_line"});
  TDeleteRecordsInTargetFrom command(s.fx.dm, s.fx.actions, s.page);
  command.Prepare();
  // Levels give this order: order_line 0 (audit is no item), orders 1, customer 2 (its self
  // reference not counted), and country 3, since customer at 2 references it.
  QCOMPARE(ListNames(command), (QStringList{"order_line item", "orders item", "customer item", "country item"}));
  command.DeleteAll = deleteAll;
  // The old text must be replaced and not appended to, as the next checks prove.
  s.page.SetScriptText(QStringLiteral("-- an older script"));
  const QStringList failures = command.Run();
  QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
  const QString script = s.page.MemEditor.Text();
  QVERIFY(!script.contains(QStringLiteral("older")));
  // Either 4 whole-table statements or one per row: 2 + 2 + 3 + 4 = 11.
  QCOMPARE(script.count(QStringLiteral("DELETE FROM ")), deleteAll ? 4 : 2 + 2 + 3 + 4);
  QVERIFY(script.indexOf(QStringLiteral("DELETE FROM order_line")) < script.indexOf(QStringLiteral("DELETE FROM orders")));
  QVERIFY(script.indexOf(QStringLiteral("DELETE FROM customer")) < script.indexOf(QStringLiteral("DELETE FROM country")));
  // Run leaves the page showing the script, with its handler attached.
  QCOMPARE(s.page.ActivePage(), TScriptPage::pgScript);
  QVERIFY(s.page.HandlerAttached);

  TScriptActions run(s.fx.dm, s.fx.actions, s.page);
  // The log file is placed in the fixture's directory.
  run.LogFileName = [&s] { return s.fx.dir.filePath(QStringLiteral("run.log")); };
  const TScriptRunResult result = run.ExecuteScript();
  // On failure, both the error message and the generated script are printed.
  QVERIFY2(result.Outcome == roSucceeded, qPrintable(result.ErrorMessage + QLatin1Char('\n') + script));
  // The target is disconnected before the rows are counted through the scratch connection.
  s.fx.dm.DisconnectTarget();
  // audit is not in ShopTables; it was never filled.
  for (const char* table : ShopTables) QCOMPARE(RowCount(scratch.Db(), QString::fromLatin1(table)), 0);
}

void TestMultiTableDelete::cycleGivesMessageAndNoScript_data() { AddDbBackendRows(); }

void TestMultiTableDelete::cycleGivesMessageAndNoScript() {
  DB_SCRATCH(scratch);
  TDbConnection& db = scratch.Db();
  // hen and egg end up referencing each other; nest references hen from outside the cycle.
  db.ExecSQL(QStringLiteral("CREATE TABLE hen (id INTEGER PRIMARY KEY, egg_id INTEGER)"));
  db.ExecSQL(
      QStringLiteral("CREATE TABLE egg (id INTEGER PRIMARY KEY, hen_id INTEGER, FOREIGN KEY (hen_id) REFERENCES hen (id))"));
  if (scratch.IsSqlite()) {
    // SQLite changes no constraint of a table: the table is made again with the key.
    db.ExecSQL(QStringLiteral("DROP TABLE hen"));
    db.ExecSQL(
        QStringLiteral("CREATE TABLE hen (id INTEGER PRIMARY KEY, egg_id INTEGER, FOREIGN KEY (egg_id) REFERENCES egg (id))"));
  } else {
    db.ExecSQL(QStringLiteral("ALTER TABLE hen ADD FOREIGN KEY (egg_id) REFERENCES egg (id)"));
  }
  db.ExecSQL(
      QStringLiteral("CREATE TABLE nest (id INTEGER PRIMARY KEY, hen_id INTEGER, FOREIGN KEY (hen_id) REFERENCES hen (id))"));
  // The items are listed as nest, hen, egg; nest is an item but not part of the cycle.
  TDeleteSetup s(scratch.ScratchAlias(), {"nest", "hen", "egg"});
  // TSchemaCommands is constructed before the action is executed by name through s.fx.actions.
  TSchemaCommands commands(s.fx.dm, s.fx.actions, s.page);
  s.page.SetScriptText(QStringLiteral("-- untouched"));
  try {
    s.fx.actions.Execute(QStringLiteral("DeleteFromMultibleTablesAction"));
    QFAIL("no message");
  } catch (const ERVNonFatalError& e) {
    // The message must name both cycle tables and leave out nest, which only references the cycle.
    QVERIFY2(e.Message().contains(QStringLiteral("hen")) && e.Message().contains(QStringLiteral("egg")) &&
                 !e.Message().contains(QStringLiteral("nest")),
             qPrintable(e.Message()));
  }
  // The cycle is reported before any dialog is shown or the script is touched.
  QCOMPARE(s.page.MemEditor.Text(), QStringLiteral("-- untouched"));
  QCOMPARE(s.fx.dialogs.Prompts().size(), 0);
}

void TestMultiTableDelete::listLeavesOutHiddenAndSortsTies() {
  // The probe fixture only creates table t on a target, and s then reuses that target through
  // probe.targetAlias.
  TCompareFixture probe(cbSqliteEngine);
  probe.RunTarget(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY)"));
  TDeleteSetup s(probe.targetAlias, {});
  // Eleven items, numbered 0 to 10, all with destination t; only items 1, 2 and 10 stay visible.
  for (int i = 0; i <= 10; ++i) {
    TMergeItemBase& item = s.fx.AddItem(QStringLiteral("item %1").arg(i), QStringLiteral("SELECT * FROM t"),
                                        QStringLiteral("SELECT * FROM t"), QStringLiteral("id"));
    item.SetDestTableName(QStringLiteral("t"));
    item.SetHidden(i != 1 && i != 2 && i != 10);
  }
  // The project is loaded again so that the items added after TDeleteSetup are included.
  s.fx.LoadProject(0);
  TDeleteRecordsInTargetFrom command(s.fx.dm, s.fx.actions, s.page);
  command.Prepare();
  // One level: descending text order of the positions ("1" < "10" < "2").
  QCOMPARE(ListNames(command), (QStringList{"item 2", "item 10", "item 1"}));
  // Column 1 holds a boolean that is true for each listed row.
  for (int row = 0; row < 3; ++row) QVERIFY(command.ParamsSetups.BoolAt(row, 1));
  QCOMPARE(command.ParamsSetups.FieldByName("Name").DisplayLabel, QStringLiteral("Setup Name"));
  QCOMPARE(command.ParamsSetups.FieldByName("DestTableName").DisplayLabel, QStringLiteral("Dest. Table"));
}

// The action: the list through the dialog seam, an unticked row left out, the whole-table
// option; Cancel leaves the script as it was.
void TestMultiTableDelete::commandThroughCatalogue() {
  TCompareFixture probe(cbSqliteEngine);
  TDeleteSetup s(probe.targetAlias, {"country", "customer", "orders", "order_line"});
  {
    // The connection lives only inside this block, so it is destroyed before the action runs
    // against the same target.
    std::unique_ptr<TDbConnection> db = CreateConnectionForAlias(probe.targetAlias);
    db->Connect();
    MakeShop(*db);
  }
  TSchemaCommands commands(s.fx.dm, s.fx.actions, s.page);
  s.page.SetScriptText(QStringLiteral("-- kept"));
  // The next choose dialog is cancelled; Execute still returns true.
  s.fx.dialogs.CancelChoose();
  QVERIFY(s.fx.actions.Execute(QStringLiteral("DeleteFromMultibleTablesAction")));
  QCOMPARE(s.page.MemEditor.Text(), QStringLiteral("-- kept"));

  // Rows 0 (order_line) and 3 (country) chosen: orders and customer stay out.
  s.fx.dialogs.AnswerChoose({0, 3}, true);
  QVERIFY(s.fx.actions.Execute(QStringLiteral("DeleteFromMultibleTablesAction")));
  QCOMPARE(s.fx.dialogs.UnexpectedCount(), 0);
  // The last prompt recorded is the choose dialog answered above.
  const TChooseRequest& shown = s.fx.dialogs.Prompts().last().Choose;
  QCOMPARE(shown.Title, QStringLiteral("Delete Records in Target Automatically From"));
  // All four items are offered, even though only two are chosen.
  QCOMPARE(shown.Rows.size(), 4);
  const QStringList statements = s.page.MemEditor.Text().split(QLatin1Char('\n')).filter(QStringLiteral("DELETE"));
  // The chosen rows keep list order, and each gives one whole-table statement.
  QCOMPARE(statements, (QStringList{"DELETE FROM order_line;", "DELETE FROM country;"}));
}

QTEST_GUILESS_MAIN(TestMultiTableDelete)
#include "tst_MultiTableDelete.moc"
