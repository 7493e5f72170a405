// The schema commands of rowvane-cli end to end on SQLite files: "definition" writes the
// project's definition, "upgrade" the DDL an empty target needs (status 1) and then nothing
// (status 0) once "execute" ran it; "delete-all" writes the DELETE statements in foreign-key
// order (only the items named, with --item), which "execute" runs in one transaction.
#include "Common/CliRun.h"
#include "Source/Data/SqliteConnection_RV.h"
#include "Source/Entities/MergeItemBase_RV.h"
#include "Source/Entities/PrjData_RV.h"
#include "Source/System/ExtraObjects/PrjIniFileSaver_Prj.h"

#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#ifndef ROWVANE_CLI
#error "ROWVANE_CLI must name the rowvane-cli program"
#endif

namespace {

// Starts the program that ROWVANE_CLI names with these arguments and returns its exit status,
// standard output and standard error as TCliRun.
TCliRun RunCli(const QStringList& args) { return RunProgram(QStringLiteral(ROWVANE_CLI), args); }

void MakeDb(const QString& file, const QString& sql) {
  TSqliteConnection db(file, TSqliteConnection::omCreate);
  db.Connect();
  db.ExecSQL(sql);
}

// Opens an existing file, runs sql and collects DisplayTextAt(row, 1) for each row. Every caller
// selects a single column, so the list holds one entry per row.
QStringList Rows(const QString& file, const QString& sql) {
  TSqliteConnection db(file, TSqliteConnection::omExisting);
  db.Connect();
  std::unique_ptr<TMemData> t = db.OpenQuery(sql);
  QStringList rows;
  for (int row = 0; row < t->RecordCount(); ++row) rows << t->DisplayTextAt(row, 1);
  return rows;
}

// Saves a project file whose source and target aliases are "sqlite:" plus the path. It has one
// item per name in tables, in the order given, and each item reads and writes the whole table
// keyed on id.
void MakeProject(const QString& file, const QString& source, const QString& target, const QStringList& tables) {
  TPrjData project;
  project.SetSourceDBAlias(QStringLiteral("sqlite:") + source);
  project.SetDestDBAlias(QStringLiteral("sqlite:") + target);
  for (const QString& t : tables) {
    auto item = TMergeItemBase::CreateItem(6, &project.Values(), &project);
    item->SetName(t);
    item->SetSourceQuerySQL(QStringLiteral("SELECT * FROM ") + t);
    item->SetDestQuerySQL(QStringLiteral("SELECT * FROM ") + t);
    item->SetSourceTableName(t);
    item->SetDestTableName(t);
    item->SetSourcePrimaryKeyFieldName(QStringLiteral("id"));
    item->SetPrimaryKeySpec(QStringLiteral("id"));
    // The item is moved into the project, so it must not be touched after this line.
    project.Add(std::move(item));
  }
  TPrjIniFileSaver::SaveProject(project, file);
}

// orders.customer_id references customer, so customer rows cannot go while orders rows still point
// at them. The two tables have 2 + 3 = 5 columns.
const QString Shop = QStringLiteral(
    "CREATE TABLE customer (id INTEGER PRIMARY KEY, name VARCHAR(30) NOT NULL);"
    "CREATE TABLE orders (id INTEGER PRIMARY KEY, customer_id INTEGER NOT NULL REFERENCES customer (id), note VARCHAR(10));"
    "INSERT INTO customer VALUES (1, 'Ann'), (2, 'Bob');"
    "INSERT INTO orders VALUES (10, 1, NULL), (11, 2, 'x')");

}  // namespace

class TestCliSchema : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void definitionThenUpgrade();
  void deleteAllInKeyOrder();
};

void TestCliSchema::definitionThenUpgrade() {
  QTemporaryDir dir;
  const QString source = dir.filePath("source.db"), target = dir.filePath("target.db"), project = dir.filePath("shop.RVP");
  MakeDb(source, Shop);
  MakeDb(target, QStringLiteral("PRAGMA user_version = 1"));
  MakeProject(project, source, target, {"customer", "orders"});

  const QString definition = dir.filePath("shop.xml");
  TCliRun r = RunCli({"definition", project, "--output", definition});
  QVERIFY2(r.Status == 0, qPrintable(r.Err));
  QDomDocument doc;
  QFile file(definition);
  QVERIFY(file.open(QIODevice::ReadOnly));
  QVERIFY(doc.setContent(&file));
  // Two items give two Table elements. Their columns give 5 Field elements: id and name, then id,
  // customer_id and note.
  QCOMPARE(doc.elementsByTagName("Table").size(), 2);
  QCOMPARE(doc.elementsByTagName("Field").size(), 5);

  const QString script = dir.filePath("upgrade.sql");
  r = RunCli({"upgrade", "--target", "sqlite:" + target, definition, "--output", script});
  // Status 1 means statements were written, because the target has no tables yet.
  QVERIFY2(r.Status == 1, qPrintable(r.Err));
  r = RunCli({"execute", "--target", "sqlite:" + target, script});
  QVERIFY2(r.Status == 0, qPrintable(r.Err));
  QCOMPARE(Rows(target, "SELECT name FROM pragma_table_info('orders') ORDER BY cid"), (QStringList{"id", "customer_id", "note"}));
  // Up to date: only the comment lines, status 0.
  r = RunCli({"upgrade", "--target", "sqlite:" + target, definition});
  QVERIFY2(r.Status == 0, qPrintable(r.Err));
  // Each table still gets its header comment, but no statements follow it.
  QCOMPARE(r.Out, QStringLiteral("/* Statements for Table \"customer\" */\n/* Statements for Table \"orders\" */\n"));
}

void TestCliSchema::deleteAllInKeyOrder() {
  QTemporaryDir dir;
  const QString source = dir.filePath("source.db"), target = dir.filePath("target.db"), project = dir.filePath("shop.RVP");
  MakeDb(source, QStringLiteral("PRAGMA user_version = 1"));
  MakeDb(target, Shop);
  MakeProject(project, source, target, {"customer", "orders"});

  // No --output is given, so the script is read from standard output. Status 1 again marks that
  // statements were written.
  TCliRun r = RunCli({"delete-all", project, "--item", "orders"});
  QVERIFY2(r.Status == 1, qPrintable(r.Err));
  QCOMPARE(r.Out.count("DELETE FROM"), 1);
  QVERIFY(r.Out.contains("DELETE FROM orders;"));

  const QString script = dir.filePath("empty.sql");
  r = RunCli({"delete-all", project, "--output", script});
  QVERIFY2(r.Status == 1, qPrintable(r.Err));
  QFile file(script);
  QVERIFY(file.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(file.readAll());
  // The first check rules out a missing orders statement, since indexOf would give -1, which is
  // below any position. Orders must come first because it references customer.
  QVERIFY2(
      text.indexOf("DELETE FROM orders;") >= 0 && text.indexOf("DELETE FROM orders;") < text.indexOf("DELETE FROM customer;"),
      qPrintable(text));
  r = RunCli({"execute", "--target", "sqlite:" + target, script});
  QVERIFY2(r.Status == 0, qPrintable(r.Err));
  // Both tables are empty, so every DELETE in the script ran.
  QCOMPARE(Rows(target, "SELECT count(*) FROM customer"), QStringList{"0"});
  QCOMPARE(Rows(target, "SELECT count(*) FROM orders"), QStringList{"0"});
}

// Builds main around a QCoreApplication. The moc include is needed because TestCliSchema declares
// Q_OBJECT in this .cpp file.
QTEST_GUILESS_MAIN(TestCliSchema)
#include "tst_CliSchema.moc"
