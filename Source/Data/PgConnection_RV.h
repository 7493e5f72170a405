#pragma once
// A PostgreSQL database reached through libpq, the server's own client library: a connection URI
// ("postgresql://user@host:5432/db") or a service name of the client's service file. Reads the
// rows of a query with COPY, decoded straight into the table, and gives every field and value the
// ODBC path gives for PostgreSQL.

#include "Source/Data/DbConnection_RV.h"

#include <QByteArray>
#include <QStringList>
#include <memory>
#include <vector>

struct pg_conn;
struct pg_result;
struct TPgColumn;

class TPgConnection : public TDbConnection {
public:
  // conninfo: a libpq connection URI or a "key=value ..." connection string. A read-only
  // connection makes its session read only and reads every query in a read-only transaction
  // that is rolled back.
  explicit TPgConnection(const QString& conninfo, TDbAccess access = daReadWrite);
  ~TPgConnection() override;

  // True for an alias that names a libpq connection: "postgresql://...", "postgres://..." (a
  // connection URI) or "postgres:NAME" (a service name).
  static bool IsPgAlias(const QString& alias);
  // The libpq connection string of such an alias: a URI as it is, a service name as
  // "service='NAME'".
  static QString ConnInfoForAlias(const QString& alias);

  void Connect() override;  // raises EDatabaseError with libpq's text (never the password)
  void Disconnect() override;
  bool Connected() const override;

  std::unique_ptr<TMemData> OpenQuery(const QString& sql) override;
  std::unique_ptr<TRowStream> OpenStream(const QString& sql) override;
  qint64 ExecSQL(const QString& sql) override;

  void BeginTrans() override;
  void CommitTrans() override;
  void RollbackTrans() override;
  bool InTransaction() const override { return FTransaction; }

  std::unique_ptr<TMemData> OpenSchema(TSchemaKind kind, const QString& tableName = QString()) override;

  QString IdentifierQuote() const override { return QStringLiteral("\""); }
  TIdentifierCase IdentifierCase() const override { return icLower; }
  QString DbmsName() const override { return QStringLiteral("PostgreSQL"); }

protected:
  void ApplyLockWait() override;

private:
  friend class TPgRead;
  using TResult = std::unique_ptr<pg_result, void (*)(pg_result*)>;

  void RequireConnected() const;
  // Runs a statement and returns its last result; raises the server's error (in words of this
  // connection when a lock wait ran out or a read-only session refused a write).
  TResult Exec(const QString& sql, const QString& what = QString());
  TResult ExecParams(const char* sql, const std::vector<QByteArray>& params);
  // Raises the error of a result (nullptr: of the connection).
  [[noreturn]] void Raise(const pg_result* result, const QString& sql) const;
  // The fields of a query's result, described by the server without running it.
  // severalStatements: set (and nothing described) when the text holds several statements.
  std::vector<TPgColumn> Describe(const QString& sql, bool* severalStatements = nullptr);
  // The fields of a described statement or of a result.
  std::vector<TPgColumn> DescribeResult(const pg_result* result);
  // Takes a query's columns' NOT NULL and default sequence from the catalogue.
  void ReadColumnOrigins(std::vector<TPgColumn>& columns);
  std::unique_ptr<TMemData> RunQuery(const QString& sql);
  void FindSecrets(const QByteArray& conninfo);
  // The text with the connection's password masked.
  QString Masked(QString text) const;

  void ReadTables(TMemData& out, const QString& tableName);
  void ReadColumns(TMemData& out, const QString& tableName);
  void ReadPrimaryKeys(TMemData& out, const QString& tableName);
  void ReadForeignKeys(TMemData& out, const QString& pkTableName);

  QString FConnInfo;
  QStringList FSecrets;  // the password as given and as read, taken out of every message
  pg_conn* FConn = nullptr;
  bool FTransaction = false;
};
