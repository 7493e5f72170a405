#pragma once
// A database reached through unixODBC: a data source name ("DSN=<alias>;") or a whole
// connection string (an alias that contains "=").

#include "Source/Data/DbConnection_RV.h"
#include "Source/Data/OdbcHandles_RV.h"

#include <memory>
#include <vector>

struct TOdbcFetch;

class TOdbcConnection : public TDbConnection {
public:
  // alias: a data source name, or a connection string when it contains "=". A read-only
  // connection asks the driver for read-only access, puts the session into read-only mode where
  // the database has one (SQLite, PostgreSQL, MySQL and MariaDB), and runs every query in a
  // transaction that is rolled back.
  explicit TOdbcConnection(const QString& alias, TDbAccess access = daReadWrite);
  ~TOdbcConnection() override;

  // The connection string used for an alias.
  static QString ConnectionStringForAlias(const QString& alias);

  void Connect() override;
  void Disconnect() override;
  bool Connected() const override;

  std::unique_ptr<TMemData> OpenQuery(const QString& sql) override;
  std::unique_ptr<TRowStream> OpenStream(const QString& sql) override;
  qint64 ExecSQL(const QString& sql) override;

  void BeginTrans() override;
  void CommitTrans() override;
  void RollbackTrans() override;
  bool InTransaction() const override;

  std::unique_ptr<TMemData> OpenSchema(TSchemaKind kind, const QString& tableName = QString()) override;

  QString IdentifierQuote() const override;
  TIdentifierCase IdentifierCase() const override;
  QString DbmsName() const override;
  bool BackslashEscapesInLiterals() const override { return FBackslashEscapes; }

  // The driver's own name ("psqlodbcw.so", "libsqlite3odbc.so", ...), empty while disconnected.
  QString DriverName() const;

protected:
  void ApplyLockWait() override;

private:
  enum TDbmsKind { dkOther, dkSqlite, dkPostgres, dkMySql };
  void RequireConnected() const;
  bool IsMySqlFamily() const;
  void ReadSessionSettings();
  std::unique_ptr<TMemData> RunQuery(const QString& sql);
  // Runs the query and prepares f for FetchRows; forceLong[i]: column i is read in pieces.
  void StartFetch(TOdbcFetch& f, const QString& sql, const std::vector<bool>& forceLong);
  void RunSetting(const QString& sql);
  // Raises e again, in words of this connection when a lock wait ran out or a read-only session
  // refused a write; 'sql' is the statement that failed.
  [[noreturn]] void Reraise(const EDatabaseError& e, const QString& sql) const;
  QString SingleText(const QString& sql, const char* what);
  QString CatalogSchema();
  QString CurrentCatalog();
  bool SameTableName(const QString& a, const QString& b) const;
  bool OtherCatalog(const QString& rowCatalog, const QString& catalog) const;
  QString EscapePattern(const QString& name) const;
  QStringList TableNames();
  void ReadTables(TMemData& out, const QString& tableName);
  void ReadColumns(TMemData& out, const QString& tableName);
  void ReadPrimaryKeys(TMemData& out, const QString& tableName);
  void ReadForeignKeys(TMemData& out, const QString& pkTableName);

  QString FConnectionString;
  bool FSessionInUtc = false;  // the session's time zone is UTC (PostgreSQL, set on connect)
  TOdbcEnv FEnv;
  TOdbcDbc FDbc;
  std::unique_ptr<TOdbcTransaction> FTransaction;
  QString FDbmsName;
  TDbmsKind FDbmsKind = dkOther;
  QString FDriverName;
  QString FQuote;
  QString FSearchEscape;
  TIdentifierCase FIdentifierCase = icUpper;
  bool FNarrow = false;  // text through the ANSI API as UTF-8
  bool FUtf8Values = false;  // text values and catalogue rows fetched as UTF-8 (SQL_C_CHAR)
  bool FCatalogs = false;  // the driver names catalogues (databases) in its catalogue functions
  bool FBackslashEscapes = false;
  // MySQL/MariaDB's lower_case_table_names: 0 stores and compares table names as given, 1
  // stores them in lower case, 2 stores them as given and compares them in lower case.
  int FLowerCaseTableNames = 0;
};
