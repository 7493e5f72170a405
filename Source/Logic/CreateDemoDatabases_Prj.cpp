/*
 * Builds the two demo SQLite databases, SampleA and SampleB, with their five tables and fixed
 * rows, creating only what is missing. TableStatements turns the row tables into one CREATE TABLE
 * statement followed by INSERT statements, and filters rows by database through SourceOnly and In.
 * Execute first registers any missing database with the engine, then CreateTables opens each one
 * and runs the statements of every absent table in its own transaction. The C locale is the
 * default for the whole run. ResetDemoEngine wipes the demo folder and drives a fresh engine
 * through the same steps.
 */
#include "Source/Logic/CreateDemoDatabases_Prj.h"

#include "Library/quenbyEssentials.h"
#include "Source/Data/SqliteEngine_RV.h"
#include "Source/System/ExtraObjects/DM_Prj.h"

#include <QDir>
#include <QLocale>
#include <QStringList>

namespace {

// The statement texts of the tables, with "%1" for the table name.
const char* const CreatePaymentMethod =
    "CREATE TABLE \"%1\" (\r\n\"Id\" INTEGER NOT NULL,\r\n\"Name\" VARCHAR(25) NOT NULL,\r\n\"DisplayText\" VARCHAR(25) "
    "NOT NULL,\r\n\"MaxAmount\" DECIMAL NOT NULL,\r\n\"Enabled\" BOOLEAN DEFAULT TRUE NOT NULL,\r\nCONSTRAINT \"PK_%1\" "
    "PRIMARY KEY (\"Id\")\r\n)";
const char* const CreateCountry =
    "CREATE TABLE \"%1\" (\r\n\"Id\" INTEGER NOT NULL,\r\n\"Name\" VARCHAR(25) NOT NULL,\r\n\"Code\" VARCHAR(2) NOT "
    "NULL,\r\nCONSTRAINT \"PK_%1\" PRIMARY KEY (\"Id\")\r\n)";
const char* const CreateCountryPaymentMethod =
    "CREATE TABLE \"%1\" (\r\n\"CountryId\" INTEGER NOT NULL,\r\n\"PaymentMethodId\" INTEGER NOT NULL,\r\n\"Id\" INTEGER "
    "NOT NULL,\r\nCONSTRAINT \"FK_Country_%1\" FOREIGN KEY (\"CountryId\") REFERENCES \"Country\" (\"Id\"),\r\nCONSTRAINT "
    "\"FK_PaymentMethod_%1\" FOREIGN KEY (\"PaymentMethodId\") REFERENCES \"PaymentMethod\" (\"Id\"),\r\nCONSTRAINT "
    "\"PK_%1\" PRIMARY KEY (\"Id\")\r\n)";
const char* const CreatePaymentStatus =
    "CREATE TABLE \"%1\" (\r\n\"StatusId\" INTEGER NOT NULL,\r\n\"StatusCode\" VARCHAR(5) NOT NULL,\r\n\"StatusName\" "
    "VARCHAR(25) NOT NULL,\r\n\"DisplayText\" VARCHAR(25) NOT NULL,\r\n\"Enabled\" BOOLEAN DEFAULT TRUE NOT "
    "NULL,\r\nCONSTRAINT \"PK_%1\" PRIMARY KEY (\"StatusId\")\r\n)";
const char* const CreatePayment =
    "CREATE TABLE \"%1\" (\r\n\"StatusId\" INTEGER NOT NULL,\r\n\"PaymentMethodId\" INTEGER NOT NULL,\r\n\"Amount\" "
    "DECIMAL NOT NULL,\r\n\"ID\" INTEGER NOT NULL,\r\nCONSTRAINT \"FK_Status_%1\" FOREIGN KEY (\"StatusId\") REFERENCES "
    "\"PaymentStatus\" (\"StatusId\"),\r\nCONSTRAINT \"FK_PaymentMethod_%1\" FOREIGN KEY (\"PaymentMethodId\") "
    "REFERENCES \"PaymentMethod\" (\"Id\"),\r\nCONSTRAINT \"PK_%1\" PRIMARY KEY (\"ID\")\r\n)";

QString Text(const char* text) { return QString::fromLatin1(text); }
// A text literal: the values are the fixed demo texts, quotes doubled all the same.
QString Lit(const char* text) {
  // Each single quote is doubled before the value is wrapped, so "it's" becomes 'it''s' and the
  // statement stays well formed.
  return QLatin1Char('\'') + Text(text).replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
}
QString Num(qint64 value) { return QString::number(value); }
// Two decimals and "." whatever the locale: QString::number always writes the C locale's form.
QString Amount(double value) { return QString::number(value, 'f', 2); }

// The numbers of the statements are formatted in the C locale while the creation runs; the
// user's default locale comes back afterwards, also on failure.
class TCLocaleScope {
public:
  // The current default locale is kept before it is switched, and the destructor puts it back when
  // the scope ends, also while an exception unwinds. Copying is deleted so the restore happens
  // exactly once.
  TCLocaleScope() : FSaved(QLocale()) { QLocale::setDefault(QLocale::c()); }
  ~TCLocaleScope() { QLocale::setDefault(FSaved); }
  TCLocaleScope(const TCLocaleScope&) = delete;
  TCLocaleScope& operator=(const TCLocaleScope&) = delete;

private:
  QLocale FSaved;
};

struct TPaymentMethodRow {
  int Id;
  const char* Name;
  const char* DisplayText;
  int MaxAmount;
  // When set, the row goes only into the source database, so Cash exists in SampleA alone.
  bool SourceOnly;
};
const TPaymentMethodRow PaymentMethods[] = {{1, "CreditCard", "Credit Card", 10000, false},
                                            {2, "SwitchSolo", "Switch/solo", 5200, false},
                                            {3, "WireTransfer", "Bank/Wire Transfer", 100000, false},
                                            {4, "Check", "Check", 1000, false},
                                            {5, "Cash", "Cash", 500, true}};

struct TCountryRow {
  int Id;
  const char* Name;
  const char* Code;
};
const TCountryRow Countries[] = {{1, "Denmark", "DK"},  {2, "Greenland", "GL"}, {3, "Greece", "GR"},
                                 {4, "Thailand", "TH"}, {5, "Grenada", "GD"},   {6, "Jamaica", "JM"}};

// Each entry is {CountryId, PaymentMethodId, Id}. The first two must match the Id values of
// Countries and PaymentMethods, because the table's foreign keys refer to them.
const int CountryPaymentMethods[][3] = {{1, 1, 1}, {1, 2, 2}, {1, 3, 3}, {1, 4, 4}, {2, 1, 5},
                                        {2, 2, 6}, {2, 3, 7}, {6, 2, 8}, {6, 3, 9}};

struct TPaymentStatusRow {
  int StatusId;
  const char* StatusCode;
  const char* StatusName;
  const char* DisplayText;
  // StatusId is the primary key, so the two rows with StatusId 1 must never reach the same
  // database; this flag sends one to each.
  int In;  // 0 both, 1 SampleA only, 2 SampleB only
};
const TPaymentStatusRow PaymentStatuses[] = {{1, "01", "Initial", "Initial Processing", 1},
                                             {1, "1", "Initial", "Received", 2},
                                             {2, "11", "Verification", "Please wait", 0},
                                             {3, "20", "Fraud", "Fraud Detected", 0},
                                             {4, "21", "Completed", "Payment Complete", 0}};

struct TPaymentRow {
  int StatusId;
  int PaymentMethodId;
  double Amount;
  int Id;
};
// The StatusId values 1, 2 and 4 are present in both databases, so every payment row satisfies its
// foreign key on either side.
const TPaymentRow Payments[] = {{2, 1, 354.10, 1}, {2, 1, 1033.50, 2}, {1, 1, 53334.00, 3}, {4, 1, 2300.00, 4}};

}  // namespace

TCreateDemoDatabases::TCreateDemoDatabases(TSqliteEngine& engine) : FEngine(engine) {}

TCreateDemoDatabases::~TCreateDemoDatabases() = default;

QString TCreateDemoDatabases::DemoFolder() { return TqbEssentials::AppDataFolder() + QStringLiteral("DemoDataBases"); }

QString TCreateDemoDatabases::EngineConfigPath() { return DemoFolder() + QStringLiteral("/Data"); }

QString TCreateDemoDatabases::DatabaseFile(const QString& pathPrefix, const QString& name) {
  // Any name other than the source name gets "B". With the prefix "P", SampleA maps to
  // "PA/SampleA.sqlite" and SampleB to "PB/SampleB.sqlite".
  const QString suffix = name == SourceDatabaseName() ? QStringLiteral("A") : QStringLiteral("B");
  return pathPrefix + suffix + QLatin1Char('/') + name + QStringLiteral(".sqlite");
}

QStringList TCreateDemoDatabases::TableNames() {
  // The order matters: PaymentMethod and Country come before CountryPaymentMethod, and
  // PaymentStatus before Payment. Every referenced table is therefore created before any table
  // whose foreign keys name it.
  return {QStringLiteral("PaymentMethod"), QStringLiteral("Country"), QStringLiteral("CountryPaymentMethod"),
          QStringLiteral("PaymentStatus"), QStringLiteral("Payment")};
}

QStringList TCreateDemoDatabases::TableStatements(const QString& table, bool sourceDatabase) {
  QStringList out;
  const QString quoted = table;  // the fixed names of this unit, put between double quotes below
  if (table == QLatin1String("PaymentMethod")) {
    out << Text(CreatePaymentMethod).arg(quoted);
    for (const TPaymentMethodRow& r : PaymentMethods) {
      if (r.SourceOnly && !sourceDatabase) continue;
      out << QStringLiteral(
                 "INSERT INTO \"%1\" (\r\n  ID, \r\n  Name, \r\n  DisplayText, \r\n  MaxAmount\r\n) VALUES "
                 "(\r\n  %2, \r\n  %3, \r\n  %4, \r\n  %5 \r\n);")
                 .arg(quoted, Num(r.Id), Lit(r.Name), Lit(r.DisplayText), Num(r.MaxAmount));
    }
  } else if (table == QLatin1String("Country")) {
    out << Text(CreateCountry).arg(quoted);
    for (const TCountryRow& r : Countries)
      out << QStringLiteral(
                 "INSERT INTO \"%1\" (\r\n  ID, \r\n  Name, \r\n  Code\r\n) VALUES (\r\n  %2, \r\n  %3, \r\n  %4\r\n);")
                 .arg(quoted, Num(r.Id), Lit(r.Name), Lit(r.Code));
  } else if (table == QLatin1String("CountryPaymentMethod")) {
    out << Text(CreateCountryPaymentMethod).arg(quoted);
    for (const auto& r : CountryPaymentMethods)
      out << QStringLiteral(
                 "INSERT INTO \"%1\" (\r\n  CountryId, \r\n  PaymentMethodId, \r\n  Id\r\n) VALUES (\r\n  %2, "
                 "\r\n  %3, \r\n  %4 \r\n);")
                 .arg(quoted, Num(r[0]), Num(r[1]), Num(r[2]));
  } else if (table == QLatin1String("PaymentStatus")) {
    out << Text(CreatePaymentStatus).arg(quoted);
    for (const TPaymentStatusRow& r : PaymentStatuses) {
      // In 0 keeps the row everywhere, 1 only in the source and 2 only in the target. The source
      // thus gets "01"/"Initial Processing" for status 1, and the target gets "1"/"Received".
      if ((r.In == 1 && !sourceDatabase) || (r.In == 2 && sourceDatabase)) continue;
      out << QStringLiteral(
                 "INSERT INTO \"%1\" (\r\n  StatusId, \r\n  StatusCode, \r\n  StatusName, \r\n  DisplayText\r\n) "
                 "VALUES (\r\n  %2, \r\n  %3, \r\n  %4, \r\n  %5 \r\n);")
                 .arg(quoted, Num(r.StatusId), Lit(r.StatusCode), Lit(r.StatusName), Lit(r.DisplayText));
    }
  } else if (table == QLatin1String("Payment")) {
    out << Text(CreatePayment).arg(quoted);
    for (const TPaymentRow& r : Payments)
      out << QStringLiteral(
                 "INSERT INTO \"%1\" (\r\n  StatusId, \r\n  PaymentMethodId, \r\n  Amount, \r\n  ID\r\n) VALUES "
                 "(\r\n  %2, \r\n  %3, \r\n  %4, \r\n  %5 \r\n);")
                 .arg(quoted, Num(r.StatusId), Num(r.PaymentMethodId), Amount(r.Amount), Num(r.Id));
  }
  // An unknown table name returns an empty list, which creates nothing.
  return out;
}

bool TCreateDemoDatabases::DatabaseExists(const QString& name) const {
  try {
    // A database counts as existing when the engine's catalogue lists it under this name.
    return FEngine.FindDatabase(name).has_value();
  } catch (const std::exception&) {
    return false;  // a catalogue that cannot be read counts as "missing"
  }
}

bool TCreateDemoDatabases::TableExists(TSqliteConnection& db, const QString& table) {
  std::unique_ptr<TMemData> found =
      db.OpenQuery(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = '%1'")
                       .arg(QString(table).replace(QLatin1Char('\''), QLatin1String("''"))));
  return !found->IsEmpty();
}

void TCreateDemoDatabases::CreateTables(const QString& name) {
  std::unique_ptr<TSqliteConnection> db = FEngine.OpenDatabase(name);
  db->Connect();
  const bool source = name == SourceDatabaseName();
  for (const QString& table : TableNames()) {
    // A table that already exists is skipped as a whole, whatever its rows hold; it is never
    // compared or refilled.
    if (TableExists(*db, table)) continue;
    // A table and its rows come together or not at all, so that a failed creation leaves no
    // half-filled table for the next creation to skip.
    db->BeginTrans();
    try {
      for (const QString& statement : TableStatements(table, source)) db->ExecSQL(statement);
      db->CommitTrans();
    } catch (...) {
      db->RollbackTrans();
      // The exception is rethrown, so the caller learns of the failure. Tables committed in
      // earlier iterations stay in place.
      throw;
    }
  }
  db->Disconnect();
}

void TCreateDemoDatabases::Execute(const QString& pathPrefix, const QString& description) {
  // One scope covers both databases, so every statement of this run is formatted in the C locale.
  TCLocaleScope cLocale;
  for (const QString& name : {SourceDatabaseName(), TargetDatabaseName()})
    if (!DatabaseExists(name)) FEngine.AddDatabase(name, DatabaseFile(pathPrefix, name), description);
  CreateTables(SourceDatabaseName());
  CreateTables(TargetDatabaseName());
}

void ResetDemoEngine(TDM& dm) {
  // The engine is freed before its folder is deleted, and it is only fetched again after the new
  // configuration path is set.
  dm.FreeEngine();
  QDir(TCreateDemoDatabases::DemoFolder()).removeRecursively();
  QDir().mkpath(TCreateDemoDatabases::EngineConfigPath());
  dm.SetEngineConfigPath(TCreateDemoDatabases::EngineConfigPath());
  TSqliteEngine& engine = dm.Engine();
  // The databases are placed under the new engine's ConfigPath followed by "A" or "B".
  TCreateDemoDatabases(engine).Execute(engine.ConfigPath(), TCreateDemoDatabases::DatabaseDescription());
}
