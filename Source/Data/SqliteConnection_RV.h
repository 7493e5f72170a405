#pragma once
// One SQLite database file through the SQLite C API: the embedded engine's databases and any
// file named by an alias "sqlite:PATH".

#include "Source/Data/DbConnection_RV.h"

struct sqlite3;
struct sqlite3_stmt;

class TSqliteConnection : public TDbConnection {
public:
  enum TOpenMode {
    omExisting,  // the file must exist: a missing file is an error, never a new empty database
    omCreate  // a missing file becomes a new empty database
  };

  // A read-only connection opens the file for reading only (never creating it).
  explicit TSqliteConnection(const QString& path, TOpenMode mode = omExisting, TDbAccess access = daReadWrite);
  ~TSqliteConnection() override;

  QString Path() const { return FPath; }

  void Connect() override;  // foreign keys enforced, waits LockWaitSeconds() for a locked file
  void Disconnect() override;  // rolls back an open transaction
  bool Connected() const override { return FDb != nullptr; }

  std::unique_ptr<TMemData> OpenQuery(const QString& sql) override;
  // Streams a query whose every column has a declared type (others are read whole).
  std::unique_ptr<TRowStream> OpenStream(const QString& sql) override;
  // Runs every statement of the text in turn; the rows changed by all of them.
  qint64 ExecSQL(const QString& sql) override;

  void BeginTrans() override;
  void CommitTrans() override;
  void RollbackTrans() override;
  bool InTransaction() const override;

  std::unique_ptr<TMemData> OpenSchema(TSchemaKind kind, const QString& tableName = QString()) override;

  QString IdentifierQuote() const override { return QStringLiteral("\""); }
  TIdentifierCase IdentifierCase() const override { return icMixed; }
  QString DbmsName() const override { return QStringLiteral("SQLite"); }

  // The field type of a declared column type ("VARCHAR(40)", "DECIMAL(18,4)", ...), with the
  // size, precision and scale it gives. ftUnknown when the declaration does not tell (no type,
  // or a name SQLite gives no meaning): such columns take the type of their first value.
  static TFieldType FieldTypeOfDeclaredType(const QString& declared, int* size = nullptr, int* precision = nullptr,
                                            int* scale = nullptr);

  sqlite3* Handle() const { return FDb; }

protected:
  void ApplyLockWait() override;

private:
  void RequireConnected() const;
  // Raises e again, in words of this connection when the file was locked or is read-only.
  [[noreturn]] void Reraise(const EDatabaseError& e) const;
  std::unique_ptr<TMemData> RunQuery(const QString& sql);
  void Exec(const char* sql);
  QStringList TableNames(bool tablesOnly);
  void ReadColumns(TMemData& out, const QString& table);
  void ReadPrimaryKeys(TMemData& out, const QString& table);
  void ReadForeignKeys(TMemData& out, const QStringList& childTables, const QString& pkTable);

  QString FPath;
  TOpenMode FMode;
  sqlite3* FDb = nullptr;
};

// Raises EDatabaseError for an SQLite result code: the message is SQLite's text, the native error
// the extended result code, the SQLSTATE "23000" for constraint violations and "HY000" otherwise.
[[noreturn]] void RaiseSqliteError(sqlite3* db, int rc, const QString& context = QString());
