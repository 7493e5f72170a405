#pragma once
// One connection interface over every database the program reaches: ODBC data sources
// (Source/Data/OdbcConnection_RV), PostgreSQL through libpq (Source/Data/PgConnection_RV) and the
// embedded SQLite engine (Source/Data/SqliteConnection_RV).

#include "Source/Data/Errors_RV.h"
#include "Source/Data/MemData_RV.h"

#include <QString>
#include <memory>

// The catalogue rowsets. Column names of the returned tables:
//  skTables:      TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, TABLE_TYPE ("TABLE", "VIEW", ...)
//  skColumns:     TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME, ORDINAL_POSITION,
//                 DATA_TYPE (field type code), TYPE_NAME, CHARACTER_MAXIMUM_LENGTH,
//                 NUMERIC_PRECISION, NUMERIC_SCALE, IS_NULLABLE ("YES"/"NO"), COLUMN_DEFAULT
//  skPrimaryKeys: TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME, ORDINAL (1-based), PK_NAME
//  skForeignKeys: PK_TABLE_NAME, PK_COLUMN_NAME, FK_TABLE_NAME, FK_COLUMN_NAME, ORDINAL, FK_NAME, PK_NAME
// A restriction names one table (for foreign keys: the primary-key table); empty means all.
enum TSchemaKind { skTables, skColumns, skPrimaryKeys, skForeignKeys };

// How the database treats unquoted identifiers.
enum TIdentifierCase { icUpper, icLower, icMixed };

// What a connection may do to its database. A read-only connection (the source side of a
// comparison) can never change it: the database refuses every write with an error that says so.
enum TDbAccess { daReadWrite, daReadOnly };

// A whole read (OpenQuery) reports ReportJobProgress("rows read", rows) every this many rows, from
// the thread it runs on; a stop on request raises EqbJobStopped out of OpenQuery and leaves the
// connection usable.
constexpr qint64 ReadReportRows = 8192;

// The rows of one query read a block at a time, for a reader that keeps a block and not the whole
// result. The connection must stay connected, and run nothing else, while the stream lives.
class TRowStream {
public:
  virtual ~TRowStream() = default;
  // The next rows (at most maxRows, at least one unless the result has ended) in a new open table
  // whose fields are those OpenQuery gives for the query, each value read as OpenQuery reads it.
  // An empty table once the rows have ended. Raises EDatabaseError when the rows cannot be read
  // on, or cannot be read as OpenQuery would read them.
  virtual std::unique_ptr<TMemData> Next(int maxRows) = 0;
};

class TDbConnection {
public:
  virtual ~TDbConnection() = default;

  virtual void Connect() = 0;  // raises EDatabaseError with the driver's text
  virtual void Disconnect() = 0;
  virtual bool Connected() const = 0;

  // Runs a query and returns all its rows in an open table (RecId, then one field per result
  // column with name, type code, size, precision, scale, Required and AutoIncrement set),
  // positioned on the first row. Raises EOpenQueryError with the driver's message on failure,
  // EqbJobStopped when the job's progress says to stop (see ReadReportRows).
  virtual std::unique_ptr<TMemData> OpenQuery(const QString& sql) = 0;
  // The query's rows as a stream, when this connection can read them a block at a time exactly as
  // OpenQuery reads them whole; nullptr when it cannot (the caller then reads them whole). Raises
  // EOpenQueryError as OpenQuery does.
  virtual std::unique_ptr<TRowStream> OpenStream(const QString& sql) {
    Q_UNUSED(sql);
    return nullptr;
  }
  // Runs a statement that returns no rows; no parameter parsing (a colon is text).
  // Returns the number of rows affected, or -1 when the driver does not say.
  virtual qint64 ExecSQL(const QString& sql) = 0;

  virtual void BeginTrans() = 0;
  virtual void CommitTrans() = 0;
  virtual void RollbackTrans() = 0;
  virtual bool InTransaction() const = 0;

  virtual std::unique_ptr<TMemData> OpenSchema(TSchemaKind kind, const QString& tableName = QString()) = 0;

  virtual QString IdentifierQuote() const = 0;  // "\"" usually; empty when unsupported
  virtual TIdentifierCase IdentifierCase() const = 0;
  virtual QString DbmsName() const = 0;  // "SQLite", "PostgreSQL", ...
  // True when the database reads a backslash in a string literal as the start of an escape
  // (MySQL and MariaDB unless the session's sql_mode holds NO_BACKSLASH_ESCAPES); such a
  // backslash must be doubled to stand for itself.
  virtual bool BackslashEscapesInLiterals() const { return false; }

  TDbAccess Access() const { return FAccess; }

  // How long a statement waits for a lock that another session holds (0: no limit), and the
  // name of the connection's side ("source", "target") that starts the message when the wait
  // runs out: "target: the table "x" is locked by another session (waited 30 s)". Applied at
  // once when connected, else when connecting; set it before connecting, as the SQLite3 ODBC
  // driver takes its wait only then.
  void SetLockWait(int seconds, const QString& sideName);
  int LockWaitSeconds() const { return FLockWaitSeconds; }
  QString SideName() const { return FSideName; }

protected:
  explicit TDbConnection(TDbAccess access = daReadWrite);
  // Sets the database's own lock wait from LockWaitSeconds(); called while connected.
  virtual void ApplyLockWait() = 0;
  // The message of a lock wait that ran out on 'what' ("the table \"x\"", "the database ...").
  QString LockedMessage(const QString& what) const;
  // The message of a write refused by a read-only connection.
  QString ReadOnlyMessage(const QString& driverText) const;

private:
  TDbAccess FAccess;
  int FLockWaitSeconds = 30;
  QString FSideName;
};

// A connection for an alias: "sqlite:PATH" opens that SQLite file on the embedded engine (the
// file must exist: connecting to a missing one raises EDatabaseError and creates nothing); an
// alias that starts with "postgresql://" or "postgres://" is a libpq connection URI and
// "postgres:NAME" a libpq service name, both reached through libpq (Source/Data/PgConnection_RV);
// any other alias that contains "=" is a whole ODBC connection string; any other alias is an ODBC
// data source name ("DSN=<alias>;"). A relative SQLite path is taken from baseFolder when one is
// given (the folder of the project that names the alias), else from the current folder. Not yet
// connected.
std::unique_ptr<TDbConnection> CreateConnectionForAlias(const QString& alias, TDbAccess access = daReadWrite,
                                                        const QString& baseFolder = QString());
// The file of a "sqlite:PATH" alias, relative paths taken from baseFolder (or the current
// folder); empty for any other alias.
QString SqliteAliasFile(const QString& alias, const QString& baseFolder = QString());

// ---- Shared by the implementations.
// An open, empty catalogue table of the kind, with the columns listed above (RecId first).
std::unique_ptr<TMemData> CreateSchemaTable(TSchemaKind kind);
// A field name for a result column that the table does not have yet: the name itself, else the
// name followed by "_1", "_2", ...; an empty name becomes "Column<position>".
QString UniqueFieldName(const TMemData& table, const QString& name, int position);
// Reads a date ("2026-03-01"), a time ("13:45:00.123456") or a date and time ("2026-03-01
// 13:45:00.5", also with "T" and a closing "Z") as databases keep them in text; fractions up
// to nanoseconds. A date and time followed by an offset ("-04", "+05:30", "+0100") is the
// instant it names (TTimeStamp::Instant). False for anything else (and for impossible dates and
// times).
bool ParseDbTimeStamp(QStringView text, TTimeStamp& out);
bool ParseDbTimeStamp(QByteArrayView text, TTimeStamp& out);
// A decimal number in exponent notation ("1.5E-7") written out in positional notation
// ("0.00000015"), digit for digit; other text is returned trimmed and unchanged.
QString PlainDecimalText(QStringView text);
// The table a statement names first, for messages: after "UPDATE", "INSERT INTO" or "DELETE
// FROM", else after the first "FROM"; parts of a qualified name joined by ".", quoted parts
// without their quotes. Empty when there is none.
QString StatementTableName(const QString& sql);
inline bool HasExponent(QStringView text) { return text.contains(QLatin1Char('e')) || text.contains(QLatin1Char('E')); }
