// The demonstration databases: tables and rows of both, creation of what is missing only, the
// reset, numbers in the C locale under a decimal-comma locale, and the demonstration's start
// (project made by the catalogue scan, comparison results, the script applied).
#include "Common/TestEnvironment.h"
#include "Library/quenbyEssentials.h"
#include "Library/quenbyScriptedDialogs.h"
#include "Source/Data/SqliteConnection_RV.h"
#include "Source/Data/SqliteEngine_RV.h"
#include "Source/Logic/CreateDemoDatabases_Prj.h"
#include "Source/Logic/DemoRun_Prj.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QtTest>
#include <clocale>

namespace {

// Every table of a database file with its rows, as text, in a stable order.
QStringList Dump(const QString& file) {
  // Each call opens its own connection to the file, so a dump always reads what is on disk at that
  // moment and holds nothing open between dumps.
  TSqliteConnection db(file);
  db.Connect();
  QStringList out;
  std::unique_ptr<TMemData> tables = db.OpenQuery("SELECT name, sql FROM sqlite_master ORDER BY name");
  for (int r = 0; r < tables->RecordCount(); ++r) {
    // Columns are read from index 1, as in Rows: the expected rows in the tests, such as five
    // values for a PaymentMethod row, show that index 1 holds the first selected column.
    const QString name = tables->TextAt(r, 1).toString();
    out << "schema " + name + ": " + tables->TextAt(r, 2).toString();
    // Ordering by the first two columns gives the same row order on every dump, so two dumps of an
    // unchanged file compare equal; the name is quoted in case it is a keyword.
    std::unique_ptr<TMemData> rows = db.OpenQuery(QString("SELECT * FROM \"%1\" ORDER BY 1, 2").arg(name));
    for (int row = 0; row < rows->RecordCount(); ++row) {
      QStringList cells;
      // Null is written as a marker so that a null cell and an empty text cell give different
      // dumps.
      for (int f = 1; f < rows->FieldCount(); ++f) cells << (rows->IsNullAt(row, f) ? "<null>" : rows->TextAt(row, f).toString());
      out << name + ": " + cells.join('|');
    }
  }
  return out;
}

// Runs one query and joins each row's cells with '|', with no null marker, so the expected strings
// in the tests are written in this form.
QStringList Rows(const QString& file, const QString& sql) {
  TSqliteConnection db(file);
  db.Connect();
  std::unique_ptr<TMemData> rows = db.OpenQuery(sql);
  QStringList out;
  for (int row = 0; row < rows->RecordCount(); ++row) {
    QStringList cells;
    for (int f = 1; f < rows->FieldCount(); ++f) cells << rows->TextAt(row, f).toString();
    out << cells.join('|');
  }
  return out;
}

// The user's locale with a decimal comma for the life of the object.
class TDecimalCommaLocale {
public:
  // The Qt default locale is saved before it is replaced, so that the destructor can put the
  // user's locale back.
  TDecimalCommaLocale() : FSaved(QLocale()) {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Passing nullptr only queries the current C numeric locale; the name is copied into FOldC
    // because a later setlocale call may overwrite the returned string.
    const char* old = setlocale(LC_NUMERIC, nullptr);
    FOldC = old ? old : "C";
    // The machine may have no German locale installed; the Qt locale is set either way.
    CAvailable = setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr || setlocale(LC_NUMERIC, "de_DE") != nullptr;
  }
  // Restores both locales, so later tests in the same process see the user's settings again.
  ~TDecimalCommaLocale() {
    QLocale::setDefault(FSaved);
    setlocale(LC_NUMERIC, FOldC.constData());
  }
  // False when neither German locale name is accepted; in that case only Qt formatting uses a
  // decimal comma.
  bool CAvailable = false;

private:
  QLocale FSaved;
  QByteArray FOldC;
};

}  // namespace

class TestDemoDatabases : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void exactRowsAfterReset();
  void creationTwiceChangesNothing();
  void resetStartsFromNothing();
  void amountsWithPointUnderDecimalCommaLocale();
  void initializeMakesProjectAndComparisonFindsTheDifferences();
  void demoRunAppliesScriptAndNothingDiffers();
  void declinedNewProjectCancelsDemo();
};

void TestDemoDatabases::exactRowsAfterReset() {
  THeadlessSession session;
  // Builds the demo databases from scratch, so the rows checked below are the freshly created
  // ones.
  ResetDemoEngine(session.DM);
  const QString prefix = TCreateDemoDatabases::EngineConfigPath();
  // The engine's configuration path is the application data folder plus "DemoDataBases/Data",
  // normalised by cleanPath.
  QCOMPARE(session.DM.Engine().ConfigPath(), QDir::cleanPath(TqbEssentials::AppDataFolder() + "DemoDataBases/Data"));
  const QString a = TCreateDemoDatabases::DatabaseFile(prefix, "SampleA");
  const QString b = TCreateDemoDatabases::DatabaseFile(prefix, "SampleB");
  // The two database files lie in separate folders named by the prefix followed by A and B.
  QVERIFY(a.startsWith(prefix + "A/"));
  QVERIFY(b.startsWith(prefix + "B/"));
  QCOMPARE(session.DM.Engine().FindDatabase("SampleA")->Path, a);
  QCOMPARE(session.DM.Engine().FindDatabase("SampleB")->Description, TCreateDemoDatabases::DatabaseDescription());

  const QStringList tables = {"PaymentMethod", "Country", "CountryPaymentMethod", "PaymentStatus", "Payment"};
  // The expected list is ordered, so the tables must come back in this order, not only exist.
  QCOMPARE(Rows(a, "SELECT name FROM sqlite_master WHERE type = 'table'"), tables);
  QCOMPARE(Rows(b, "SELECT name FROM sqlite_master WHERE type = 'table'"), tables);

  // Enabled takes its default, true.
  const QStringList methods = {"1|CreditCard|Credit Card|10000|True", "2|SwitchSolo|Switch/solo|5200|True",
                               "3|WireTransfer|Bank/Wire Transfer|100000|True", "4|Check|Check|1000|True"};
  // SampleA has a fifth method, Cash, that SampleB lacks; this is the row the comparison later
  // reports as only in the source.
  QCOMPARE(Rows(a, "SELECT * FROM PaymentMethod ORDER BY Id"), methods + QStringList{"5|Cash|Cash|500|True"});
  QCOMPARE(Rows(b, "SELECT * FROM PaymentMethod ORDER BY Id"), methods);
  const QStringList statuses = {"2|11|Verification|Please wait|True", "3|20|Fraud|Fraud Detected|True",
                                "4|21|Completed|Payment Complete|True"};
  // Status 1 differs between the files ("01" and "Initial Processing" in A, "1" and "Received" in
  // B); the other three statuses are the same in both.
  QCOMPARE(Rows(a, "SELECT * FROM PaymentStatus ORDER BY StatusId"),
           QStringList{"1|01|Initial|Initial Processing|True"} + statuses);
  QCOMPARE(Rows(b, "SELECT * FROM PaymentStatus ORDER BY StatusId"), QStringList{"1|1|Initial|Received|True"} + statuses);
  for (const QString& file : {a, b}) {
    QCOMPARE(Rows(file, "SELECT Id, Name, Code FROM Country ORDER BY Id"),
             QStringList({"1|Denmark|DK", "2|Greenland|GL", "3|Greece|GR", "4|Thailand|TH", "5|Grenada|GD", "6|Jamaica|JM"}));
    // The three ids are concatenated into one column, so each expected string is one row's
    // country, method and link id.
    QCOMPARE(Rows(file, "SELECT CountryId || ',' || PaymentMethodId || ',' || Id FROM CountryPaymentMethod ORDER BY Id"),
             QStringList({"1,1,1", "1,2,2", "1,3,3", "1,4,4", "2,1,5", "2,2,6", "2,3,7", "6,2,8", "6,3,9"}));
    // printf with two decimals gives text independent of how the amount is stored, e.g. 354.1 is
    // shown as 354.10.
    QCOMPARE(Rows(file, "SELECT StatusId, PaymentMethodId, printf('%.2f', Amount), ID FROM Payment ORDER BY ID"),
             QStringList({"2|1|354.10|1", "2|1|1033.50|2", "1|1|53334.00|3", "4|1|2300.00|4"}));
    // The declared constraints are there: a payment of an unknown method is refused.
    TSqliteConnection db(file);
    db.Connect();
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, db.ExecSQL("INSERT INTO Payment VALUES (1, 99, 1.0, 10)"));
  }
}

void TestDemoDatabases::creationTwiceChangesNothing() {
  // A temporary directory keeps this test away from the application's real demo folder.
  QTemporaryDir dir;
  TSqliteEngine engine(dir.filePath("Data"));
  const QString prefix = engine.ConfigPath();
  TCreateDemoDatabases(engine).Execute(prefix, "demo");
  const QString a = TCreateDemoDatabases::DatabaseFile(prefix, "SampleA");
  const QString b = TCreateDemoDatabases::DatabaseFile(prefix, "SampleB");
  // A row changed by the user and a table dropped: the next creation adds back only the
  // missing table and leaves the existing one as it is.
  {
    TSqliteConnection db(b);
    db.Connect();
    db.ExecSQL("UPDATE Country SET Name = 'Danmark' WHERE Id = 1");
    db.ExecSQL("DROP TABLE Payment");
  }
  // A is not touched, so its dump before the second creation must match the dump after it.
  const QStringList beforeA = Dump(a);
  TCreateDemoDatabases(engine).Execute(prefix, "demo");
  QCOMPARE(Dump(a), beforeA);
  // The user's edit in B survives the second creation.
  QCOMPARE(Rows(b, "SELECT Name FROM Country WHERE Id = 1"), QStringList{"Danmark"});
  // The dropped Payment table is created again with its four rows.
  QCOMPARE(Rows(b, "SELECT count(*) FROM Payment"), QStringList{"4"});
  const QStringList beforeB = Dump(b);
  // A third creation, after the table was restored, must change neither file.
  TCreateDemoDatabases(engine).Execute(prefix, "demo");
  QCOMPARE(Dump(a), beforeA);
  QCOMPARE(Dump(b), beforeB);
  // Three creations over the same engine still register only the two databases, with no
  // duplicates.
  QCOMPARE(engine.Databases().size(), 2);
}

void TestDemoDatabases::resetStartsFromNothing() {
  THeadlessSession session;
  ResetDemoEngine(session.DM);
  const QString a = session.DM.Engine().FindDatabase("SampleA")->Path;
  {
    TSqliteConnection db(a);
    db.Connect();
    // Empties Country and its link table and adds an unknown table, so the checks below show the
    // reset rebuilt the file instead of filling in what is missing.
    db.ExecSQL("DELETE FROM CountryPaymentMethod; DELETE FROM Country; CREATE TABLE Extra (x INTEGER)");
  }
  // A file the reset knows nothing about; its removal shows the reset clears the whole demo
  // folder.
  QFile stray(TCreateDemoDatabases::DemoFolder() + "/stray.txt");
  QVERIFY(stray.open(QIODevice::WriteOnly));
  stray.close();
  // A connected demo side does not keep the old file alive through the reset.
  session.SetAliases(TDM::SourceDemoAlias(), TDM::TargetDemoAlias());
  session.DM.ConnectSource(true, false, false);
  ResetDemoEngine(session.DM);
  // The reset disconnects the source side that was connected to the demo alias.
  QVERIFY(!session.DM.SourceConnected());
  QVERIFY(!QFile::exists(stray.fileName()));
  // Country has its six rows again and the extra table is gone.
  QCOMPARE(Rows(a, "SELECT count(*) FROM Country"), QStringList{"6"});
  QCOMPARE(Rows(a, "SELECT count(*) FROM sqlite_master WHERE name = 'Extra'"), QStringList{"0"});
  // Reconnecting after the reset reads the new file.
  session.DM.ConnectSource(true, false, false);
  QCOMPARE(session.DM.OpenSourceQuery("SELECT count(*) FROM Country")->Fields(1).AsString(), QString("6"));
}

void TestDemoDatabases::amountsWithPointUnderDecimalCommaLocale() {
  TDecimalCommaLocale german;
  // The test continues either way, since the Qt default locale still has a decimal comma.
  if (!german.CAvailable) qInfo("No German C locale installed: only the Qt default locale has a decimal comma");
  QCOMPARE(QLocale().toString(1.5), QString("1,5"));
  const QStringList statements = TCreateDemoDatabases::TableStatements("Payment", true);
  QCOMPARE(statements.size(), 5);
  // Statements 1 and 3 carry the first and third payment amounts; they must be written with a
  // decimal point.
  QVERIFY2(statements[1].contains("  354.10, \r\n"), qPrintable(statements[1]));
  QVERIFY(statements[3].contains("  53334.00, \r\n"));
  // Any digit, comma, digit sequence in any statement would be a number written with a decimal
  // comma.
  for (const QString& s : statements) QVERIFY2(!s.contains(QRegularExpression("\\d,\\d")), qPrintable(s));

  QTemporaryDir dir;
  TSqliteEngine engine(dir.filePath("Data"));
  TCreateDemoDatabases(engine).Execute(engine.ConfigPath(), "demo");
  // The sum of the four amounts, 354.10 + 1033.50 + 53334.00 + 2300.00, is 57021.60; it only comes
  // out right if every amount was stored with its decimal point.
  QCOMPARE(
      Rows(TCreateDemoDatabases::DatabaseFile(engine.ConfigPath(), "SampleA"), "SELECT printf('%.2f', sum(Amount)) FROM Payment"),
      QStringList{"57021.60"});
  // The user's locale is back afterwards.
  QCOMPARE(QLocale().decimalPoint(), QString(","));
}

void TestDemoDatabases::initializeMakesProjectAndComparisonFindsTheDifferences() {
  THeadlessSession session;
  // Creates the demo databases and a project whose source and target are the two demo aliases.
  session.Authoring.InitializeDemoDatabases();
  TPrjData* project = session.Project();
  QVERIFY(project);
  QCOMPARE(project->SourceDBAlias(), TDM::SourceDemoAlias());
  QCOMPARE(project->DestDBAlias(), TDM::TargetDemoAlias());
  QStringList items;
  for (int i = 0; i < project->Count(); ++i) {
    const TMergeItemBase& item = *project->GetItem(i);
    QCOMPARE(item.GetKind(), int(NodeKind::PossibleMergeItem));
    items << QString("%1|%2|%3|%4|%5")
                 .arg(item.Name(), item.SourceQuerySQL(), item.DestTableName(), item.PrimaryKeySpec(),
                      item.DestPrimaryKeyFieldName());
  }
  // Each string is name, source query, target table, key and target key; PaymentStatus is keyed on
  // StatusId and Payment on upper-case ID.
  QCOMPARE(items, QStringList({"PaymentMethod|SELECT * FROM PaymentMethod|PaymentMethod|Id|Id",
                               "Country|SELECT * FROM Country|Country|Id|Id",
                               "CountryPaymentMethod|SELECT * FROM CountryPaymentMethod|CountryPaymentMethod|Id|Id",
                               "PaymentStatus|SELECT * FROM PaymentStatus|PaymentStatus|StatusId|StatusId",
                               "Payment|SELECT * FROM Payment|Payment|ID|ID"}));
  QCOMPARE(session.DM.TablesMemData.RecordCount(), 5);
  // Two demo steps are shown, numbered 2 and 3; the second tells the user which button to press
  // next.
  QCOMPARE(session.View.DemoSteps.size(), 2);
  QCOMPARE(session.View.DemoSteps[0].first, 2);
  QCOMPARE(session.View.DemoSteps[1].first, 3);
  QVERIFY(session.View.DemoSteps[1].second.startsWith("Thanks! A new project was automatically created"));
  QVERIFY(session.View.DemoSteps[1].second.endsWith(
      "\r\n\r\nClick the \"Merge\" tab now, and click the [Open Target (Destination)] button"));

  // Indexes into the item list above: 0 is PaymentMethod and 3 is PaymentStatus.
  const int method = 0, status = 3;
  THeadlessSession::TItemCounts counts = session.CompareItem(method);
  // Only the Cash row, which is present in SampleA alone, is flagged as only in the source.
  QCOMPARE(counts.SourceOnly, 1);
  QCOMPARE(counts.TargetOnly + counts.Differences, 0);
  const TMemData& source = session.DM.SourceTable();
  for (int row = 0; row < source.RecordCount(); ++row)
    QCOMPARE(source.BoolAt(row, TDM::sfOnlyInSource), source.TextAt(row, source.FieldByName("Name").Index()) == QString("Cash"));

  counts = session.CompareItem(status);
  // Only status 1, whose code and text differ between the files, is flagged as a difference.
  QCOMPARE(counts.Differences, 1);
  QCOMPARE(counts.SourceOnly + counts.TargetOnly, 0);
  const TMemData& target = session.DM.TargetTable();
  for (int row = 0; row < target.RecordCount(); ++row)
    QCOMPARE(target.BoolAt(row, TDM::tfDifference), target.TextAt(row, target.FieldByName("StatusId").Index()) == QString("1"));
  // Country, CountryPaymentMethod and Payment hold the same rows in both files, so nothing is
  // found for them.
  for (int i : {1, 2, 4}) QCOMPARE(session.CompareItem(i).Total(), 0);
}

void TestDemoDatabases::demoRunAppliesScriptAndNothingDiffers() {
  QString outText, errText;
  QTextStream out(&outText), err(&errText);
  // Without applying the script, the run prints the script and one summary line per item and
  // returns 0.
  QCOMPARE(RunDemoSession(false, out, err), 0);
  QVERIFY2(outText.contains("INSERT INTO PaymentMethod"), qPrintable(outText));
  QVERIFY(outText.contains("UPDATE PaymentStatus SET"));
  QVERIFY(outText.contains(
      "PaymentMethod: 1 row only in source, 0 rows only in target, 0 differing rows; script: 1 insert, 0 updates, 0 deletes"));
  QVERIFY(outText.contains(
      "PaymentStatus: 0 rows only in source, 0 rows only in target, 1 differing row; script: 0 inserts, 1 update, 0 deletes"));
  // Without --apply the target keeps its differences; with it they are gone.
  outText.clear();
  // The applying run must end with no differences left; errText is printed as well if it does not.
  QCOMPARE(RunDemoSession(true, out, err), 0);
  QVERIFY2(outText.contains("No differences remain."), qPrintable(outText + errText));
  const QString b = TCreateDemoDatabases::DatabaseFile(TCreateDemoDatabases::EngineConfigPath(), "SampleB");
  // The Cash method has been inserted into SampleB.
  QCOMPARE(Rows(b, "SELECT Name FROM PaymentMethod WHERE Id = 5"), QStringList{"Cash"});
  // SampleB's status 1 now has SampleA's code and text.
  QCOMPARE(Rows(b, "SELECT StatusCode || '|' || DisplayText FROM PaymentStatus WHERE StatusId = 1"),
           QStringList{"01|Initial Processing"});
}

void TestDemoDatabases::declinedNewProjectCancelsDemo() {
  // Dialogs are answered from a queue, so the action runs without a user.
  TqbScopedScriptedDialogs dialogs;
  THeadlessMainView view;
  TDM dm(&view);
  view.ItemTable = &dm.TablesMemData;
  dm.OpenItemTables(false);
  TActionsDM actions(dm);
  // The host's first callback always returns false; under it the action must end with nothing set
  // up.
  TItemAuthoring authoring(actions, TItemAuthoringHost{[] { return false; }, nullptr, nullptr});
  QCOMPARE(actions.Action("InitializeDemoDatabasesAction").Caption(), QString("Initialize Demo Databases"));
  // Queues the one message answer, mrOk, that the action is expected to use; AllAnswersUsed checks
  // that it was used.
  dialogs.AnswerMessage(mrOk, false, "Demo cancelled");
  actions.Execute("InitializeDemoDatabasesAction");
  QVERIFY(dialogs.AllAnswersUsed());
  QVERIFY(view.DemoSteps.isEmpty());
  // Neither an engine nor a source alias was set, so the cancelled demo left the session as it
  // was.
  QVERIFY(!dm.HasEngine());
  QCOMPARE(dm.AliasOf(sdSource), QString());
}

QTEST_GUILESS_MAIN(TestDemoDatabases)
#include "tst_DemoDatabases.moc"
