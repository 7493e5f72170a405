// The XML database definition: the document a project on SQLite gives (byte for byte against
// a checked-in file), its edge cases (hidden items, no rows, rows without marker columns, null
// values, wide strings, key names), the reading of damaged definitions, the column types of
// each dialect, and the round trip: a definition upgraded into an empty target of every
// database runs, a second upgrade adds nothing, and a table that lacks two columns gets
// exactly those two.
#include "Common/CompareFixture.h"
#include "Common/DbBackends.h"

#include "Library/quenbyExceptions.h"
#include "Source/Logic/MakeDDXML_Prj.h"
#include "Source/Logic/SchemaCommands_Prj.h"
#include "Source/Logic/UpgradeDBViaDDXML_Prj.h"
#include "Source/System/ExtraObjects/DMScript_Prj.h"
#include "Source/System/ExtraObjects/ScriptActions_RV.h"

#include <QDomDocument>
#include <QFile>

namespace {

// Returns a placeholder text when the file cannot be opened, so a golden file that cannot be read
// fails the comparison below with a readable difference.
QByteArray ReadBytes(const QString& fileName) {
  QFile f(fileName);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// QVERIFY and QCOMPARE inside this void helper return from the helper only; the test itself goes
// on, but the failure is recorded.
void WriteBytes(const QString& fileName, const QByteArray& bytes) {
  QFile f(fileName);
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  // QFile::write returns the number of bytes written, so equality with the size means the whole
  // content reached the file.
  QCOMPARE(f.write(bytes), bytes.size());
}

// A source with the kinds of column and row the definition describes: Customer (every type of
// the field type table that SQLite reports, the marker columns, nulls), Empty (no rows, key
// named in another case), Plain (rows without markers, a key of two columns) and a hidden item.
struct TDefinitionSetup {
  // The fixture is declared first because members are built in declaration order and the page
  // below is constructed from the fixture's members.
  TCompareFixture fx{cbSqliteEngine};
  TMemScriptPage page{fx.dm};

  TDefinitionSetup() {
    // Row 2 puts a double quote and the text "&lt;" into Name, so the writer must escape them in
    // the XML. Row 4 is NULL in every column but ID and Name. Empty gets no rows, Plain one row
    // and a two-column key, and Secret exists only for the hidden item.
    fx.RunSource(QStringLiteral(
        "CREATE TABLE Customer (ID INTEGER PRIMARY KEY, Name VARCHAR(40) NOT NULL, Nick NVARCHAR(20), Weight FLOAT,"
        " Born DATE, Seen DATETIME, Rank SMALLINT, Fundamental BOOLEAN, Example BOOLEAN);"
        "INSERT INTO Customer VALUES (1, 'Ann', 'A', 1.5, '2001-02-03', '2026-03-01 13:45:00', 3, 1, 0);"
        "INSERT INTO Customer VALUES (2, 'Bob \"&lt;', NULL, NULL, NULL, NULL, NULL, 0, 1);"
        "INSERT INTO Customer VALUES (3, 'Cy', 'C', 2, '2001-01-01', NULL, 1, 0, 0);"
        "INSERT INTO Customer VALUES (4, 'Di', NULL, NULL, NULL, NULL, NULL, NULL, NULL);"
        "CREATE TABLE Empty (code VARCHAR(5) NOT NULL, qty INTEGER);"
        "CREATE TABLE Plain (a INTEGER NOT NULL, b INTEGER NOT NULL, txt VARCHAR(10), PRIMARY KEY (a, b));"
        "INSERT INTO Plain VALUES (1, 2, 'x');"
        "CREATE TABLE Secret (x INTEGER)"));
    Add("Customers", "Customer", "ID");
    // The key is given as "CODE" while the column is "code": the definition must still find the
    // key column whatever its case.
    Add("Empty one", "Empty", "CODE");
    // Two key columns are written as one text, separated by a semicolon.
    Add("Plain rows", "Plain", "a;b");
    // Hiding this item leaves Secret out of the definition, which is why the round trip expects
    // three tables rather than four.
    Add("Hidden one", "Secret", "x").SetHidden(true);
    // The items are all added before the project is set and loaded, so the loaded project already
    // holds the four of them.
    fx.dm.SetProject(&fx.project);
    fx.LoadProject(0);
  }

  // Source and destination get the same SELECT and the same table name. The reference is returned
  // so a caller can change the item afterwards, for example hide it, replace its query or clear
  // its table name.
  TMergeItemBase& Add(const char* name, const char* table, const char* key) {
    TMergeItemBase& item = fx.AddItem(QString::fromLatin1(name), QStringLiteral("SELECT * FROM %1").arg(QLatin1String(table)),
                                      QStringLiteral("SELECT * FROM %1").arg(QLatin1String(table)), QString::fromLatin1(key));
    item.SetSourceTableName(QString::fromLatin1(table));
    item.SetDestTableName(QString::fromLatin1(table));
    item.SetSourcePrimaryKeyFieldName(QString::fromLatin1(key));
    return item;
  }

  // Builds the definition as bytes from the project's current items, with no file involved; tests
  // that parse or write it themselves use this.
  QByteArray Definition() { return TMakeDDXML::Definition(fx.dm, page, fx.project); }
};

// The path is built from ROWVANE_SOURCE_DIR, so the comparison is made against the checked-in file
// in the source tree rather than against a copy in the build folder.
QString GoldenFile() { return QStringLiteral(ROWVANE_SOURCE_DIR "/Tests/Core/Golden/Definition.xml"); }

// The statements of a list that change something (the comment lines left out).
QStringList Statements(const QStringList& lines) {
  QStringList out;
  for (const QString& line : lines)
    if (!line.startsWith(QLatin1String("/*"))) out << line;
  return out;
}

// Runs the lines as one script on the target through the script runner, in one transaction.
void RunScript(TCompareFixture& fx, const QStringList& lines) {
  // The script gets a page of its own, so the statements never mix with a setup page's text.
  TMemScriptPage page(fx.dm);
  page.SetScriptText(lines.join(QLatin1Char('\n')));
  TScriptActions actions(fx.dm, fx.actions, page);
  // The lambda captures the fixture by reference and puts run.log into the fixture's folder, so
  // the runner's log stays inside the test's temporary files.
  actions.LogFileName = [&fx] { return fx.dir.filePath(QStringLiteral("run.log")); };
  const TScriptRunResult result = actions.ExecuteScript();
  // The message carries both the runner's error and the whole script, so a failure shows which
  // statements were sent. Because QVERIFY2 only returns from this helper, callers check
  // QTest::currentTestFailed() afterwards.
  QVERIFY2(result.Outcome == roSucceeded, qPrintable(result.ErrorMessage + QLatin1Char('\n') + lines.join(QLatin1Char('\n'))));
}

}  // namespace

// Each slot builds its own TDefinitionSetup or connection, so no test depends on the state another
// one left behind.
class TestDatabaseDefinition : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void goldenDefinition();
  void allHiddenGivesEmptyTables();
  void typeOutsideTableStopsWriter();
  void columnMissingFromCatalogueStopsWriter();
  void itemWithoutSourceTableStopsWriter();
  void damagedDefinitions_data();
  void damagedDefinitions();
  void columnDefinitions_data();
  void columnDefinitions();
  void roundTrip_data();
  void roundTrip();
  void upgradeCommandAppends();
};

void TestDatabaseDefinition::goldenDefinition() {
  TDefinitionSetup s;
  const QString file = s.fx.dir.filePath(QStringLiteral("slet.xml"));
  // A stale file is put in place first, so the comparison proves that WriteDefinition replaces the
  // old content completely.
  WriteBytes(file, "an older file");
  TMakeDDXML::WriteDefinition(s.fx.dm, s.page, s.fx.project, file);
  const QByteArray written = ReadBytes(file);
  // With ROWVANE_WRITE_GOLDEN set, the current output overwrites the golden file before the
  // comparison, so the comparison passes and the change shows up in the checked-in file instead.
  if (qEnvironmentVariableIsSet("ROWVANE_WRITE_GOLDEN")) WriteBytes(GoldenFile(), written);
  // The bytes are compared as QString so that a failure prints readable text rather than a byte
  // dump.
  QCOMPARE(QString::fromUtf8(written), QString::fromUtf8(ReadBytes(GoldenFile())));
  // The writer moved the project view to each visible item and left the last one's source open.
  QCOMPARE(s.fx.dm.TablesMemData.FieldByName("Name").AsString(), QStringLiteral("Plain rows"));
  QVERIFY(s.fx.dm.SourceTable().Active());
}

void TestDatabaseDefinition::allHiddenGivesEmptyTables() {
  TDefinitionSetup s;
  // The loop covers every item, including the one that is already hidden.
  for (int i = 0; i < s.fx.project.Count(); ++i) s.fx.project.GetItem(i)->SetHidden(true);
  QDomDocument doc;
  QVERIFY(doc.setContent(s.Definition()));
  QCOMPARE(doc.documentElement().tagName(), QStringLiteral("RowvaneDataBaseDefinition"));
  const QDomElement tables = doc.documentElement().firstChildElement();
  QCOMPARE(tables.tagName(), QStringLiteral("Tables"));
  // The Tables element has no child node at all: no Table element and no other node.
  QVERIFY(tables.firstChild().isNull());
  // Nothing follows Tables under the root.
  QVERIFY(tables.nextSibling().isNull());
}

void TestDatabaseDefinition::typeOutsideTableStopsWriter() {
  TDefinitionSetup s;
  // The new table is created after the setup has run; the item for it is added to the project that
  // is already loaded.
  s.fx.RunSource(QStringLiteral("CREATE TABLE Big (id BIGINT)"));
  s.Add("Big", "Big", "id");
  const QString file = s.fx.dir.filePath(QStringLiteral("slet.xml"));
  WriteBytes(file, "an older file");
  try {
    TMakeDDXML::WriteDefinition(s.fx.dm, s.page, s.fx.project, file);
    QFAIL("the writer did not stop");
  } catch (const EAssertionFailed& e) {
    // Only the start of the message is checked; the number in it is taken exactly as the writer
    // prints it.
    QVERIFY2(e.Message().startsWith(QStringLiteral("Fieldtype 25 not found")), qPrintable(e.Message()));
  }
  // The older file still holds its old text, so a writer that stops part way leaves the existing
  // file untouched.
  QCOMPARE(ReadBytes(file), QByteArray("an older file"));
}

void TestDatabaseDefinition::columnMissingFromCatalogueStopsWriter() {
  TDefinitionSetup s;
  TMergeItemBase& item = s.Add("Computed", "Plain", "a");
  // The query Add set is replaced by one with a computed column, total, which Plain's catalogue
  // does not list.
  item.SetSourceQuerySQL(QStringLiteral("SELECT a, txt || 'x' AS total FROM Plain"));
  try {
    s.Definition();
    QFAIL("the writer did not stop");
  } catch (const ERVNonFatalError& e) {
    // The message has to name both the column and the table, each in double quotes.
    QVERIFY2(e.Message().contains(QStringLiteral("\"total\"")) && e.Message().contains(QStringLiteral("\"Plain\"")),
             qPrintable(e.Message()));
  }
}

// Without its table's name the catalogue would be asked for the columns of every table.
void TestDatabaseDefinition::itemWithoutSourceTableStopsWriter() {
  TDefinitionSetup s;
  // Add has just set the source table name; it is cleared here so the item has no table to ask the
  // catalogue about.
  s.Add("Nameless", "Plain", "a").SetSourceTableName(QString());
  const QString file = s.fx.dir.filePath(QStringLiteral("slet.xml"));
  try {
    TMakeDDXML::WriteDefinition(s.fx.dm, s.page, s.fx.project, file);
    QFAIL("the writer did not stop");
  } catch (const ERVNonFatalError& e) {
    QVERIFY2(e.Message().contains(QStringLiteral("\"Nameless\" names no source table")), qPrintable(e.Message()));
  }
  // The file did not exist before and still does not, so the writer stopped before it created
  // anything.
  QVERIFY(!QFile::exists(file));
}

void TestDatabaseDefinition::damagedDefinitions_data() {
  QTest::addColumn<QByteArray>("xml");
  // Each row pairs a damaged document with a part of the error message. An empty message means the
  // row expects an assertion from the field type table instead of a read error.
  QTest::addColumn<QString>("message");  // a part of the message; empty: the field type table's assertion
  // A valid field, used only by the last row, so that row fails on the missing table name alone.
  const QByteArray field = R"(<Field FieldName="id" FieldTypeString="integer" Required="True" IsPrimaryKey="True"/>)";
  // The document ends inside Tables, so the XML parser rejects it; its message gives the position,
  // which is why "line" is expected.
  QTest::newRow("not XML") << QByteArray("<Def><Tables>") << "line";
  QTest::newRow("no Tables") << QByteArray("<Def><Other/></Def>") << "no Tables element";
  QTest::newRow("Table without Fields") << QByteArray(R"(<Def><Tables><Table TargetTableName="t"/></Tables></Def>)")
                                        << "the table \"t\" has no Fields element";
  QTest::newRow("Field without Required")
      << QByteArray(
             R"(<Def><Tables><Table TargetTableName="t"><Fields><Field FieldName="id" FieldTypeString="integer" IsPrimaryKey="False"/></Fields></Table></Tables></Def>)")
      << "the field \"id\" of the table \"t\" has no Required";
  QTest::newRow("Boolean not True or False")
      << QByteArray(
             R"(<Def><Tables><Table TargetTableName="t"><Fields><Field FieldName="id" FieldTypeString="integer" Required="yes" IsPrimaryKey="False"/></Fields></Table></Tables></Def>)")
      << "Required \"yes\"";
  // Size is present but Precision is absent, and a BCD field needs both.
  QTest::newRow("BCD without Precision")
      << QByteArray(
             R"(<Def><Tables><Table TargetTableName="t"><Fields><Field FieldName="p" FieldTypeString="BCD" Required="False" IsPrimaryKey="False" Size="2"/></Fields></Table></Tables></Def>)")
      << "BCD field without Size and Precision";
  // The type word "bigint" is not known to the field type table, so reading stops with that
  // table's assertion rather than a read error.
  QTest::newRow("type word the table does not know")
      << QByteArray(
             R"(<Def><Tables><Table TargetTableName="t"><Fields><Field FieldName="id" FieldTypeString="bigint" Required="True" IsPrimaryKey="True"/></Fields></Table></Tables></Def>)")
      << "";
  QTest::newRow("Table without name") << QByteArray("<Def><Tables><Table><Fields>" + field + "</Fields></Table></Tables></Def>")
                                      << "a Table has no TargetTableName";
}

void TestDatabaseDefinition::damagedDefinitions() {
  QFETCH(QByteArray, xml);
  QFETCH(QString, message);
  TDM dm;
  // The file name "d.xml" is used only in the message, where the second catch expects it.
  try {
    TUpgradeDBViaDDXML::ParseDefinition(xml, QStringLiteral("d.xml"));
    QFAIL("the definition was read");
  } catch (const EAssertionFailed& e) {
    // Each branch also checks that its row expected this kind of error. An assertion is right only
    // for a row with an empty message, and a read error only for a row with a non-empty one.
    QVERIFY2(message.isEmpty(), qPrintable(e.Message()));
    // Only the prefix is checked: an assertion raised from the field type source file.
    QVERIFY2(e.Message().startsWith(QStringLiteral("Assertion failure (Source/Utils/FieldTypes_Prj")), qPrintable(e.Message()));
  } catch (const ERVNonFatalError& e) {
    QVERIFY2(!message.isEmpty() && e.Message().contains(message), qPrintable(e.Message()));
    // Every read error starts by naming the file and saying it is no database definition, followed
    // by the specific reason.
    QVERIFY2(e.Message().startsWith(QStringLiteral("The file \"d.xml\" is no database definition: ")), qPrintable(e.Message()));
  }
}

// One row for each column definition that UpgradeStatements can produce. A size or precision of -1
// means the value is not given. For BCD, size is the scale and precision is the total number of
// digits: size 4 with precision 19 gives NUMERIC(19, 4).
void TestDatabaseDefinition::columnDefinitions_data() {
  QTest::addColumn<int>("dbms");
  QTest::addColumn<QString>("type");
  QTest::addColumn<int>("size");
  QTest::addColumn<int>("precision");
  QTest::addColumn<bool>("required");
  QTest::addColumn<bool>("key");
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("expected");
  const int sqlServer = TSqlDialect::dmSqlServer, sqlite = TSqlDialect::dmSqlite, pg = TSqlDialect::dmPostgreSQL,
            standard = TSqlDialect::dmStandard;
  // SQL Server keeps the field type table's own lower-case word, while the other dialects below
  // use upper-case SQL type names.
  QTest::newRow("SQL Server keeps the table's word") << sqlServer << "string" << 50 << -1 << true << true << "Name"
                                                     << "Name nvarchar(50) PRIMARY KEY NOT NULL";
  QTest::newRow("optional integer") << standard << "integer" << -1 << -1 << false << false << "Qty"
                                    << "Qty INTEGER NULL";
  QTest::newRow("decimal: precision, then scale") << pg << "BCD" << 4 << 19 << false << false << "price"
                                                  << "price NUMERIC(19, 4) NULL";
  QTest::newRow("decimal on SQL Server") << sqlServer << "BCD" << 2 << 10 << true << false << "Price"
                                         << "Price decimal(10, 2) NOT NULL";
  QTest::newRow("string on SQLite") << sqlite << "string" << 20 << -1 << false << false << "Nick"
                                    << "Nick VARCHAR(20) NULL";
  // A string with no size becomes TEXT instead of VARCHAR.
  QTest::newRow("string without size is text") << pg << "string" << -1 << -1 << false << false << "note"
                                               << "note TEXT NULL";
  QTest::newRow("float on PostgreSQL") << pg << "float" << -1 << 15 << false << false << "w"
                                       << "w DOUBLE PRECISION NULL";
  QTest::newRow("date-time on PostgreSQL") << pg << "datetime" << -1 << -1 << false << false << "seen"
                                           << "seen TIMESTAMP NULL";
  QTest::newRow("currency, generic") << standard << "currency" << -1 << -1 << false << false << "amount"
                                     << "amount NUMERIC(19, 4) NULL";
  // The space in "Order Id" forces quotes on any dialect.
  QTest::newRow("name quoted by the target's rules") << pg << "integer" << -1 << -1 << false << false << "Order Id"
                                                     << "\"Order Id\" INTEGER NULL";
  // Active is quoted only because this row's dialect folds names to lower case; unquoted, it would
  // become active.
  QTest::newRow("mixed case on a folding target") << pg << "boolean" << -1 << -1 << false << false << "Active"
                                                  << "\"Active\" BOOLEAN NULL";
}

void TestDatabaseDefinition::columnDefinitions() {
  QFETCH(int, dbms);
  QFETCH(QString, type);
  QFETCH(int, size);
  QFETCH(int, precision);
  QFETCH(bool, required);
  QFETCH(bool, key);
  QFETCH(QString, name);
  QFETCH(QString, expected);
  TDM dm;
  TSqlDialect dialect;
  dialect.Dbms = TSqlDialect::TDbms(dbms);
  // Only PostgreSQL is given lower-case folding, so quoting because of mixed case can only appear
  // in the PostgreSQL rows.
  dialect.IdentifierCase = dbms == TSqlDialect::dmPostgreSQL ? icLower : icMixed;
  TDefinitionField field;
  field.FieldName = name;
  // The type comes from the same XML words as a definition's FieldTypeString, so the table's type
  // words are checked along with the DDL.
  field.FieldType = TFieldTypes::FieldTypeOfXMLString(type);
  field.Size = size;
  field.Precision = precision;
  field.Required = required;
  field.IsPrimaryKey = key;
  QCOMPARE(TUpgradeDBViaDDXML::ColumnDefinition(field, dialect), expected);
}

// One row per database backend, so the same SQLite definition is upgraded into every kind of
// target.
void TestDatabaseDefinition::roundTrip_data() { AddDbBackendRows(); }

// Definition from the SQLite source, upgraded into an empty target: the statements run, the
// tables have the columns, nullability and keys of the definition, and a second upgrade has
// nothing to add. Then a table that lacks two columns gets those two and no other.
void TestDatabaseDefinition::roundTrip() {
  // Gives the scratch database of the current row's backend; it is declared first so it lives
  // through the whole test.
  DB_SCRATCH(scratch);
  TDefinitionSetup s;
  // The definition comes from the SQLite source and is parsed back: three tables, because the
  // hidden item's table is left out.
  const QList<TDefinitionTable> tables = TUpgradeDBViaDDXML::ParseDefinition(s.Definition(), QStringLiteral("d.xml"));
  QCOMPARE(tables.size(), 3);
  // Both sides are closed and the target disconnected before its alias is changed; the project is
  // then reloaded so that the reconnect below uses the scratch database.
  s.fx.dm.CloseBoth();
  s.fx.dm.DisconnectTarget();
  s.fx.targetAlias = scratch.ScratchAlias();
  s.fx.LoadProject(0);
  s.fx.dm.ConnectTarget(true, false, false);
  TDbConnection& target = *s.fx.dm.Connection(sdTarget);

  // The target is empty at this point, so each of the three tables gets a CREATE TABLE statement.
  const QStringList first = TUpgradeDBViaDDXML::UpgradeStatements(tables, target);
  QCOMPARE(first.filter(QStringLiteral("CREATE TABLE ")).size(), 3);
  // The layout of the first table is a header comment, then "CREATE TABLE Customer (", then all
  // column definitions on the line at index 2, then ");".
  QCOMPARE(first.first(), QStringLiteral("/* Statements for Table \"Customer\" */"));
  QVERIFY2(first.at(1) == QStringLiteral("CREATE TABLE Customer (") && first.at(3) == QStringLiteral(");"),
           qPrintable(first.join('\n')));
  RunScript(s.fx, first);
  // RunScript's failure only returned from RunScript itself, so the test has to stop here.
  if (QTest::currentTestFailed()) return;

  // The tables as the target's catalogue now has them.
  std::unique_ptr<TMemData> columns = target.OpenSchema(skColumns, CatalogueTableName("Customer", TSqlDialect::Of(target)));
  QStringList described;
  for (int row = 0; row < columns->RecordCount(); ++row)
    described << columns->DisplayTextAt(row, columns->FieldByName("COLUMN_NAME").Index()) + QLatin1Char(' ') +
                     columns->DisplayTextAt(row, columns->FieldByName("IS_NULLABLE").Index());
  // Column names keep their case everywhere (quoted where the target folds names).
  QCOMPARE(described.first(), QStringLiteral("ID NO"));
  QVERIFY2(described.contains(QStringLiteral("Name NO")), qPrintable(described.join(", ")));
  QVERIFY2(described.contains(QStringLiteral("Nick YES")), qPrintable(described.join(", ")));
  // Nine columns, matching Customer's nine in the source.
  QCOMPARE(described.size(), 9);
  std::unique_ptr<TMemData> key = target.OpenSchema(skPrimaryKeys, CatalogueTableName("Customer", TSqlDialect::Of(target)));
  // ID is the only key column, so the target reports exactly one primary-key row.
  QCOMPARE(key->RecordCount(), 1);

  // Run again on the upgraded target, the upgrade produces nothing but header comments.
  QCOMPARE(Statements(TUpgradeDBViaDDXML::UpgradeStatements(tables, target)), QStringList());

  // Two columns gone from one table: exactly those two come back.
  target.ExecSQL(QStringLiteral("DROP TABLE Plain"));
  target.ExecSQL(QStringLiteral("CREATE TABLE Plain (a INTEGER NOT NULL, b INTEGER NOT NULL)"));
  target.ExecSQL(QStringLiteral("DROP TABLE Empty"));
  target.ExecSQL(QStringLiteral("CREATE TABLE Empty (qty INTEGER)"));
  const QStringList second = Statements(TUpgradeDBViaDDXML::UpgradeStatements(tables, target));
  // Two statements, in the definition's table order: Empty comes before Plain because its item was
  // added first.
  QCOMPARE(second.size(), 2);
  // Only the start of code's statement is checked, so the text after the type is not fixed by this
  // test.
  QVERIFY2(second.at(0).startsWith(QStringLiteral("ALTER TABLE Empty ADD COLUMN code VARCHAR(5)")),
           qPrintable(second.join('\n')));
  // txt is nullable in the source, so it comes back with NULL.
  QVERIFY2(second.at(1).startsWith(QStringLiteral("ALTER TABLE Plain ADD COLUMN txt VARCHAR(10) NULL;")),
           qPrintable(second.join('\n')));
  // The statements are generated afresh on the altered target before they are run.
  RunScript(s.fx, TUpgradeDBViaDDXML::UpgradeStatements(tables, target));
  if (QTest::currentTestFailed()) return;
  QCOMPARE(Statements(TUpgradeDBViaDDXML::UpgradeStatements(tables, target)), QStringList());
}

// The command reads the file it is given and appends; the script text is never cleared.
void TestDatabaseDefinition::upgradeCommandAppends() {
  TDefinitionSetup s;
  const QString file = s.fx.dir.filePath(QStringLiteral("def.xml"));
  // The definition is written to a file because the command reads its definition from the file the
  // dialog answers with.
  WriteBytes(file, s.Definition());
  TMemScriptPage page(s.fx.dm);
  // This line must survive both runs of the command.
  page.SetScriptText(QStringLiteral("-- kept"));
  // The commands object is built on this page and the fixture's actions, and it stays alive for
  // both Execute calls below.
  TSchemaCommands commands(s.fx.dm, s.fx.actions, page);
  // Each run asks for one file, so an answer is queued before each Execute.
  s.fx.dialogs.AnswerFile(file);
  QVERIFY(s.fx.actions.Execute(QStringLiteral("UpgradeDBFromXMLDDAction")));
  s.fx.dialogs.AnswerFile(file);
  QVERIFY(s.fx.actions.Execute(QStringLiteral("UpgradeDBFromXMLDDAction")));
  // Every dialog the command opened had an answer waiting for it.
  QCOMPARE(s.fx.dialogs.UnexpectedCount(), 0);
  // The first prompt offered the default definition file as its starting value.
  QCOMPARE(s.fx.dialogs.Prompts().at(0).InitialValue, TSchemaCommands::DefaultDefinitionFile());
  QCOMPARE(page.ActivePage(), TScriptPage::pgScript);
  const QString text = page.MemEditor.Text();
  // The old text stays in front and the new statements follow it on a new line.
  QVERIFY(text.startsWith(QStringLiteral("-- kept\n")));
  // The target (empty) lacks every table: three CREATE TABLE statements per run.
  QCOMPARE(text.count(QStringLiteral("CREATE TABLE ")), 6);
  // One header for Empty per run, so each run added one full set of statements.
  QCOMPARE(text.count(QStringLiteral("/* Statements for Table \"Empty\" */")), 2);
}

QTEST_GUILESS_MAIN(TestDatabaseDefinition)
#include "tst_DatabaseDefinition.moc"
