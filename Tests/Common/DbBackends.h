#pragma once
// The database backends the data-layer tests run against, each with a fresh connection and a
// clean scratch area:
//  - the embedded SQLite engine on a database in a temporary folder,
//  - ODBC with the SQLite3 driver ("DRIVER=SQLite3;Database=<temporary file>;"),
//  - ODBC with PostgreSQL, from the connection string in ROWVANE_TEST_PG, in a schema of its
//    own that is dropped at the end. Without ROWVANE_TEST_PG these rows are skipped, unless
//    ROWVANE_REQUIRE_PG=1 asks for them, then they fail.
//  - PostgreSQL through libpq (the native path), on the same server as the ODBC row: the
//    connection URI made from ROWVANE_TEST_PG's Server, Port, Database, Uid and Pwd; skipped and
//    required as the ODBC PostgreSQL rows are.
//  - ODBC with MariaDB/MySQL, from the connection string in ROWVANE_TEST_MARIADB, connected to a
//    database of its own (the string's Database= replaced) that is dropped at the end. Without
//    ROWVANE_TEST_MARIADB these rows are skipped, unless ROWVANE_REQUIRE_MARIADB=1.

#include "Source/Data/DbConnection_RV.h"
#include "Source/Data/SqliteEngine_RV.h"

#include <QMetaType>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

enum TDbBackend { dbSqliteEngine, dbOdbcSqlite, dbOdbcPostgres, dbOdbcMariaDB, dbPgNative };
Q_DECLARE_METATYPE(TDbBackend)

const QList<TDbBackend>& AllDbBackends();
QString DbBackendName(TDbBackend backend);  // "sqlite-engine", "odbc-sqlite3", "odbc-postgresql", "odbc-mariadb", "pg-native"
// The libpq connection URI of an ODBC connection string for PostgreSQL (its Server, Port,
// Database, Uid and Pwd); empty when it names no server.
QString PgUriOfOdbcString(const QString& connectionString);

// Adds the column "backend" of a _data() table.
void AddDbBackendColumn();
// Adds one row per backend, named after it, for tests that take no other data.
void AddDbBackendRows();

class TDbScratch {
public:
  explicit TDbScratch(TDbBackend backend);
  ~TDbScratch();
  TDbScratch(const TDbScratch&) = delete;
  TDbScratch& operator=(const TDbScratch&) = delete;

  TDbBackend Backend() const { return FBackend; }
  bool Available() const { return FAvailable; }
  bool MustFail() const { return FMustFail; }
  QString Unavailable() const { return FUnavailable; }

  // The connected connection of the scratch area.
  TDbConnection& Db() { return *FDb; }
  // Another connected connection on the same scratch area (to see what others see).
  std::unique_ptr<TDbConnection> NewConnection() const;
  // The alias that reaches the scratch area through CreateConnectionForAlias.
  QString Alias() const { return FAlias; }
  // An alias whose connections start in the scratch area (PostgreSQL: the connection string
  // with the schema as its search path), for code that connects by alias itself.
  QString ScratchAlias() const;
  // The database is PostgreSQL (through ODBC or libpq).
  bool IsPostgres() const { return FBackend == dbOdbcPostgres || FBackend == dbPgNative; }
  bool IsSqlite() const { return FBackend == dbSqliteEngine || FBackend == dbOdbcSqlite; }
  bool IsMariaDB() const { return FBackend == dbOdbcMariaDB; }
  QString TempPath() const { return FDir.path(); }
  // The scratch database's name (MariaDB), or schema's name (PostgreSQL); empty for SQLite.
  QString ScratchName() const { return FSchema.isEmpty() ? FDatabase : FSchema; }
  // A table of the scratch area as SQL on a connection that does not start there reaches it
  // (PostgreSQL: qualified by the schema); the name itself is a plain identifier.
  QString TableName(const QString& name) const { return IsPostgres() ? ScratchName() + QLatin1Char('.') + name : name; }
  // Points a (re)connected connection at the scratch area (PostgreSQL: its schema; MariaDB: its
  // database, which the alias names already).
  void UseScratchArea(TDbConnection& db) const;

private:
  TDbBackend FBackend;
  bool FAvailable = true;
  bool FMustFail = false;
  QString FUnavailable;
  QTemporaryDir FDir;
  QString FAlias;
  QString FSchema;
  QString FDatabase;
  std::unique_ptr<TSqliteEngine> FEngine;
  std::unique_ptr<TDbConnection> FDb;
};

// The rows of a query, one text per row: the cells (RecId left out) joined with "|", NULL as "<null>".
QStringList QueryRows(TDbConnection& db, const QString& sql);

// Fetches the column "backend" and makes the scratch area 'var', or skips (or fails) the row
// when the backend is not there.
#define DB_SCRATCH(var)                                       \
  QFETCH(TDbBackend, backend);                                \
  TDbScratch var(backend);                                    \
  if (!var.Available()) {                                     \
    if (var.MustFail()) QFAIL(qPrintable(var.Unavailable())); \
    QSKIP(qPrintable(var.Unavailable()));                     \
  }
