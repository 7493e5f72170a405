#pragma once
// TCreateDemoDatabases: the two demonstration databases "SampleA" (source) and "SampleB"
// (target) on the embedded engine, with five tables that differ in two rows: the target lacks
// the payment method Cash, and payment status 1 differs in StatusCode and DisplayText. Whatever
// is missing is created; what exists is left as it is.
//
// ResetDemoEngine deletes the demo folder and builds both databases from nothing;
// InitializeDemoDatabases (in AddItemsFromDatabases_Prj) starts a project on them.

#include <QString>
#include <memory>

class TSqliteEngine;
class TSqliteConnection;
class TDM;

class TCreateDemoDatabases {
public:
  explicit TCreateDemoDatabases(TSqliteEngine& engine);
  ~TCreateDemoDatabases();
  TCreateDemoDatabases(const TCreateDemoDatabases&) = delete;
  TCreateDemoDatabases& operator=(const TCreateDemoDatabases&) = delete;

  // Creates what is missing: each database (in the folder pathPrefix + "A" or "B") and, in each,
  // the tables PaymentMethod, Country, CountryPaymentMethod, PaymentStatus and Payment with
  // their rows. An existing table keeps its rows. Engine errors go to the caller; what was
  // created before stays. Numbers are written in the C locale whatever the user's locale.
  void Execute(const QString& pathPrefix, const QString& description);

  static QString SourceDatabaseName() { return QStringLiteral("SampleA"); }
  static QString TargetDatabaseName() { return QStringLiteral("SampleB"); }
  // The per-user data folder followed by "DemoDataBases" (no trailing "/").
  static QString DemoFolder();
  // DemoFolder followed by "/Data": the engine's configuration folder.
  static QString EngineConfigPath();
  // The description stored with the two databases.
  static QString DatabaseDescription() { return QStringLiteral("SQLite sample applications database"); }
  // The file of a database in its folder: pathPrefix + "A/SampleA.sqlite".
  static QString DatabaseFile(const QString& pathPrefix, const QString& name);

  // The statements that create the tables and fill them, in the order run, for one database.
  static QStringList TableStatements(const QString& table, bool sourceDatabase);
  static QStringList TableNames();

private:
  bool DatabaseExists(const QString& name) const;
  static bool TableExists(TSqliteConnection& db, const QString& table);
  void CreateTables(const QString& name);

  TSqliteEngine& FEngine;
};

// The engine reset of the demonstration: the comparison module's engine is shut down (demo
// sides disconnected), the demo folder is deleted with its contents and made again with its
// "Data" folder, a new engine is set up there and both databases are created from nothing.
void ResetDemoEngine(TDM& dm);
