#pragma once
// A database reached through unixODBC: a data source name ("DSN=<alias>;") or a whole
// connection string (an alias that contains "=").

#include "Source/Data/DbConnection_RV.h"
#include "Source/Data/OdbcHandles_RV.h"

#include <memory>

class TOdbcConnection : public TDbConnection {
public:
  // alias: a data source name, or a connection string when it contains "=".
  explicit TOdbcConnection(const QString& alias);
  ~TOdbcConnection() override;

  // The connection string used for an alias.
  static QString ConnectionStringForAlias(const QString& alias);

  void Connect() override;
  void Disconnect() override;
  bool Connected() const override;

  std::unique_ptr<TMemData> OpenQuery(const QString& sql) override;
  qint64 ExecSQL(const QString& sql) override;

  void BeginTrans() override;
  void CommitTrans() override;
  void RollbackTrans() override;
  bool InTransaction() const override;

  std::unique_ptr<TMemData> OpenSchema(TSchemaKind kind, const QString& tableName = QString()) override;

  QString IdentifierQuote() const override;
  TIdentifierCase IdentifierCase() const override;
  QString DbmsName() const override;

  // The driver's own name ("psqlodbcw.so", "libsqlite3odbc.so", ...), empty while disconnected.
  QString DriverName() const;

private:
  void RequireConnected() const;
  std::unique_ptr<TMemData> RunQuery(const QString& sql);
  QString CatalogSchema();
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
  QString FDriverName;
  QString FQuote;
  QString FSearchEscape;
  TIdentifierCase FIdentifierCase = icUpper;
  bool FNarrow = false;  // text through the ANSI API as UTF-8
};
