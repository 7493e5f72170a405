#include "Source/Data/OdbcConnection_RV.h"

#include "Library/quenbyJobProgress.h"
#include "Source/Data/MemColumn_RV.h"
#include "Source/Data/TextBytes_RV.h"

#include <QRegularExpression>
#include <limits>
#include <QStringDecoder>
#include <QVarLengthArray>
#include <algorithm>
#include <climits>
#include <optional>
#include <vector>

namespace {

// Columns up to these sizes are bound into the block buffers; longer or unbounded ones are read
// with SQLGetData in pieces.
constexpr SQLULEN MaxBoundTextChars = 4000;
constexpr SQLULEN MaxBoundBinaryBytes = 8000;
constexpr SQLULEN MaxRowsPerFetch = 1024;
constexpr SQLULEN MinRowsPerFetch = 16;
constexpr size_t BlockBufferBytes = 8u << 20;
constexpr SQLLEN PieceBytes = 64 * 1024;

QString Lower(const QString& s) { return s.trimmed().toLower(); }

bool TypeNameIsBoolean(const QString& typeName) {
  const QString t = Lower(typeName);
  return t == QLatin1String("bool") || t == QLatin1String("boolean");
}

bool TypeNameIsFixedChar(const QString& typeName) {
  const QString t = Lower(typeName);
  return t == QLatin1String("char") || t.startsWith(QLatin1String("char(")) || t == QLatin1String("character") ||
         t.startsWith(QLatin1String("character("));
}

bool TypeNameIsBlob(const QString& typeName) {
  const QString t = Lower(typeName);
  return t.contains(QLatin1String("blob")) || t == QLatin1String("bytea") || t == QLatin1String("image");
}

bool TypeNameHasTimeZone(const QString& typeName) {
  const QString t = Lower(typeName);
  return t == QLatin1String("timestamptz") || t.contains(QLatin1String("with time zone"));
}

bool TypeNameIsDecimal(const QString& typeName) {
  const QString t = Lower(typeName);
  return t.startsWith(QLatin1String("decimal")) || t.startsWith(QLatin1String("numeric"));
}

// The field type code of an ODBC SQL type. Some drivers describe booleans and decimals as
// character columns (psqlODBC with BoolsAsChar, the SQLite3 driver's DECIMAL); their type names
// still tell what they are.
TFieldType FieldTypeOfSqlType(SQLSMALLINT sqlType, const QString& typeName, bool isUnsigned, bool autoIncrement) {
  switch (sqlType) {
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_WCHAR:
    case SQL_WVARCHAR:
      if (TypeNameIsBoolean(typeName)) return ftBoolean;
      if (TypeNameIsDecimal(typeName)) return ftFMTBcd;
      if (sqlType == SQL_VARCHAR && TypeNameIsFixedChar(typeName)) return ftFixedChar;  // the SQLite3 driver
      switch (sqlType) {
        case SQL_CHAR: return ftFixedChar;
        case SQL_VARCHAR: return ftString;
        case SQL_WCHAR: return ftFixedWideChar;
        default: return ftWideString;
      }
    case SQL_LONGVARCHAR: return ftMemo;
    case SQL_WLONGVARCHAR: return ftWideMemo;
    case SQL_TINYINT:
    case SQL_SMALLINT: return ftSmallint;
    case SQL_INTEGER:
      if (autoIncrement || Lower(typeName) == QLatin1String("serial")) return ftAutoInc;
      return isUnsigned ? ftLargeint : ftInteger;
    case SQL_BIGINT: return isUnsigned ? ftFMTBcd : ftLargeint;  // unsigned 64-bit kept exact as text
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE: return ftFloat;
    case SQL_DECIMAL:
    case SQL_NUMERIC: return ftFMTBcd;
    case SQL_BIT: return ftBoolean;
    case SQL_TYPE_DATE:
    case SQL_DATE: return ftDate;
    case SQL_TYPE_TIME:
    case SQL_TIME:
    case -154:  // SQL_SS_TIME2
      return ftTime;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP: return ftDateTime;
    case SQL_BINARY: return TypeNameIsBlob(typeName) ? ftBlob : ftBytes;  // the SQLite3 driver's BLOB
    case SQL_VARBINARY: return TypeNameIsBlob(typeName) ? ftBlob : ftVarBytes;
    case SQL_LONGVARBINARY: return ftBlob;
    case SQL_GUID: return ftGuid;
    default: return ftWideString;  // intervals and driver-specific types are read as text
  }
}

// How one result column is fetched.
struct TFetchColumn {
  TFieldType Type = ftUnknown;
  SQLSMALLINT CType = SQL_C_WCHAR;
  SQLLEN ElemBytes = 0;  // bytes per row in the bound buffer
  bool Long = false;  // read with SQLGetData in pieces
  bool Bound = false;
  bool TimeAsText = false;  // times arrive as text and are parsed (keeps the fraction)
  bool Instant = false;  // date-times in UTC of a type with a time zone
  QString Name;  // the result column's name, for messages
  std::vector<char> Data;  // column-wise block buffer
  std::vector<SQLLEN> Ind;
};

// Text of the ANSI API (UTF-8) into UTF-16, in a buffer reused value after value; bytes that are
// not valid UTF-8 are kept (TextBytes_RV.h).
class TUtf8Text {
public:
  QStringView Decode(QByteArrayView bytes) {
    if (FBuffer.size() < bytes.size()) FBuffer.resize(bytes.size() * 2 + 16);
    char16_t* out = reinterpret_cast<char16_t*>(FBuffer.data());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    qsizetype i = 0;
    for (; i < bytes.size() && p[i] < 0x80; ++i) out[i] = p[i];
    if (i == bytes.size()) return QStringView(out, i);
    const char16_t* end = DecodeUtf8Bytes(bytes.data() + i, bytes.size() - i, out + i);
    return QStringView(out, end - out);
  }

private:
  QString FBuffer;
};

// Bytes of the terminator the driver adds to a text value.
SQLLEN TerminatorBytes(SQLSMALLINT cType) {
  return cType == SQL_C_WCHAR ? SQLLEN(sizeof(SQLWCHAR)) : cType == SQL_C_CHAR ? 1 : 0;
}

bool IsTextCType(SQLSMALLINT cType) { return cType == SQL_C_WCHAR || cType == SQL_C_CHAR; }

// datesAsText: dates and date-times arrive as text too (MySQL and MariaDB, whose driver hands
// a zero date over as NULL in the date structures).
void PlanColumn(TFetchColumn& c, SQLULEN columnSize, bool forceLong, bool narrow, bool datesAsText) {
  switch (StorageKindOf(c.Type)) {
    case skInt64:
      c.CType = SQL_C_SBIGINT;
      c.ElemBytes = sizeof(SQLBIGINT);
      break;
    case skDouble:
      c.CType = SQL_C_DOUBLE;
      c.ElemBytes = sizeof(SQLDOUBLE);
      break;
    case skBool:
      c.CType = SQL_C_BIT;
      c.ElemBytes = sizeof(SQLCHAR);
      break;
    case skTimeStamp:
      if (c.Type == ftDate && !datesAsText) {
        c.CType = SQL_C_TYPE_DATE;
        c.ElemBytes = sizeof(SQL_DATE_STRUCT);
      } else if (c.Type == ftTime || datesAsText) {
        c.CType = narrow ? SQL_C_CHAR : SQL_C_WCHAR;
        c.ElemBytes = 40 * sizeof(SQLWCHAR);
        c.TimeAsText = true;
      } else {
        c.CType = SQL_C_TYPE_TIMESTAMP;
        c.ElemBytes = sizeof(SQL_TIMESTAMP_STRUCT);
      }
      break;
    case skDecimal: {
      c.CType = narrow ? SQL_C_CHAR : SQL_C_WCHAR;
      const SQLULEN chars = std::max<SQLULEN>(columnSize + 3, 48);  // sign, point, leading zero
      if (forceLong || columnSize > MaxBoundTextChars) c.Long = true;
      else c.ElemBytes = SQLLEN((chars + 1) * sizeof(SQLWCHAR));
      break;
    }
    case skBlob:
      c.CType = SQL_C_BINARY;
      if (forceLong || c.Type == ftBlob || columnSize == 0 || columnSize > MaxBoundBinaryBytes) c.Long = true;
      else c.ElemBytes = SQLLEN(columnSize);
      break;
    case skText:
    default: {
      c.CType = narrow ? SQL_C_CHAR : SQL_C_WCHAR;
      if (c.Type == ftGuid) columnSize = 38;
      if (forceLong || c.Type == ftMemo || c.Type == ftWideMemo || c.Type == ftFmtMemo || columnSize == 0 ||
          columnSize > MaxBoundTextChars)
        c.Long = true;
      else  // room for characters outside the BMP: two UTF-16 units, four UTF-8 bytes
        c.ElemBytes = SQLLEN(columnSize * 4 + 2);
      break;
    }
  }
}

void WriteTimeText(TMemDataWriter& w, int field, const TFetchColumn& c, QStringView text) {
  TTimeStamp ts;
  // MySQL's zero dates ("0000-00-00", "2026-00-00") name no day: they are reported, never
  // taken for NULL or for another date.
  if (!ParseDbTimeStamp(text, ts))
    throw EDatabaseError(
        QStringLiteral("The date or time value \"%1\" of column %2 cannot be read").arg(text.toString(), c.Name));
  w.SetTimeStamp(field, ts);
}

// A value that arrived as text: times are parsed, decimals in exponent notation (the SQLite3
// driver renders REAL values so) written out.
void WriteText(TMemDataWriter& w, int field, const TFetchColumn& c, QStringView text) {
  if (c.TimeAsText) {
    WriteTimeText(w, field, c, text);
  } else if (StorageKindOf(c.Type) == skDecimal) {
    // Not-a-number and the infinities (PostgreSQL's numeric) in one spelling.
    const QLatin1StringView nonFinite = NonFiniteDecimalText(text);
    if (!nonFinite.isEmpty()) w.SetText(field, QString(nonFinite));
    else if (HasExponent(text)) w.SetText(field, PlainDecimalText(text));
    else w.SetText(field, text);
  } else {
    w.SetText(field, text);
  }
}

// One bound value (or a fixed-size value read with SQLGetData) into the writer.
void WriteValue(TMemDataWriter& w, int field, const TFetchColumn& c, const char* p, SQLLEN ind, TUtf8Text& utf8) {
  if (ind == SQL_NULL_DATA) {
    w.SetNull(field);
    return;
  }
  switch (c.CType) {
    case SQL_C_SBIGINT: w.SetInt64(field, *reinterpret_cast<const SQLBIGINT*>(p)); break;
    case SQL_C_DOUBLE: w.SetDouble(field, *reinterpret_cast<const SQLDOUBLE*>(p)); break;
    case SQL_C_BIT: w.SetBool(field, *reinterpret_cast<const SQLCHAR*>(p) != 0); break;
    case SQL_C_TYPE_DATE: {
      const auto* d = reinterpret_cast<const SQL_DATE_STRUCT*>(p);
      TTimeStamp ts;
      ts.Year = qint16(d->year);
      ts.Month = quint8(d->month);
      ts.Day = quint8(d->day);
      w.SetTimeStamp(field, ts);
      break;
    }
    case SQL_C_TYPE_TIMESTAMP: {
      const auto* t = reinterpret_cast<const SQL_TIMESTAMP_STRUCT*>(p);
      TTimeStamp ts;
      ts.Year = qint16(t->year);
      ts.Month = quint8(t->month);
      ts.Day = quint8(t->day);
      ts.Hour = quint8(t->hour);
      ts.Minute = quint8(t->minute);
      ts.Second = quint8(t->second);
      ts.Fraction = quint32(t->fraction);
      ts.Instant = c.Instant ? 1 : 0;
      w.SetTimeStamp(field, ts);
      break;
    }
    case SQL_C_BINARY: w.SetBytes(field, QByteArrayView(p, qsizetype(ind))); break;
    case SQL_C_CHAR: {
      const QStringView text = utf8.Decode(QByteArrayView(p, qsizetype(ind)));
      WriteText(w, field, c, text);
      break;
    }
    case SQL_C_WCHAR:
    default: {
      const QStringView text(reinterpret_cast<const char16_t*>(p), qsizetype(ind / sizeof(SQLWCHAR)));
      WriteText(w, field, c, text);
      break;
    }
  }
}

// Reads a column of the current row with SQLGetData; text and binary in pieces of any length.
// 'text' and 'bytes' are reused buffers.
void ReadByGetData(const TOdbcStmt& stmt, SQLUSMALLINT column, const TFetchColumn& c, TMemDataWriter& w, int field, QString& text,
                   QByteArray& bytes, TUtf8Text& utf8) {
  if (IsTextCType(c.CType) || c.CType == SQL_C_BINARY) {
    const bool wide = c.CType == SQL_C_WCHAR;
    const SQLLEN terminator = TerminatorBytes(c.CType);
    char piece[PieceBytes];
    text.resize(0);
    bytes.resize(0);
    for (bool first = true;; first = false) {
      SQLLEN ind = 0;
      const SQLRETURN rc = SQLGetData(stmt.Handle(), column, c.CType, piece, PieceBytes, &ind);
      if (rc == SQL_NO_DATA) break;
      stmt.Check(rc, "Reading a column value");
      if (ind == SQL_NULL_DATA) {
        if (first) {
          w.SetNull(field);
          return;
        }
        break;
      }
      const bool more = rc == SQL_SUCCESS_WITH_INFO && (ind == SQL_NO_TOTAL || ind > PieceBytes - terminator);
      const SQLLEN got = more ? PieceBytes - terminator : ind;
      if (wide) text.append(reinterpret_cast<const QChar*>(piece), qsizetype(got / sizeof(SQLWCHAR)));
      else bytes.append(piece, qsizetype(got));
      if (!more) break;
    }
    if (c.CType == SQL_C_BINARY) {
      w.SetBytes(field, bytes);
      return;
    }
    WriteText(w, field, c, wide ? QStringView(text) : utf8.Decode(bytes));
    return;
  }
  alignas(8) char value[sizeof(SQL_TIMESTAMP_STRUCT) + 8];
  SQLLEN ind = 0;
  stmt.Check(SQLGetData(stmt.Handle(), column, c.CType, value, sizeof(value), &ind), "Reading a column value");
  WriteValue(w, field, c, value, ind, utf8);
}

// One catalogue row, every column read as text (NULL -> null QString).
std::vector<QString> ReadCatalogueRow(const TOdbcStmt& stmt, int columns, bool narrow) {
  std::vector<QString> row(static_cast<size_t>(columns));
  SQLWCHAR piece[1024];
  for (int i = 0; i < columns; ++i) {
    QString value;
    if (narrow) {
      QByteArray bytes;
      bool isNull = true;
      for (;;) {
        SQLLEN ind = 0;
        const SQLRETURN rc = SQLGetData(stmt.Handle(), SQLUSMALLINT(i + 1), SQL_C_CHAR, piece, sizeof(piece), &ind);
        if (rc == SQL_NO_DATA) break;
        stmt.Check(rc, "Reading the catalogue");
        if (ind == SQL_NULL_DATA) break;
        isNull = false;
        const bool more = rc == SQL_SUCCESS_WITH_INFO && (ind == SQL_NO_TOTAL || ind > SQLLEN(sizeof(piece) - 1));
        bytes.append(reinterpret_cast<const char*>(piece), qsizetype(more ? SQLLEN(sizeof(piece) - 1) : ind));
        if (!more) break;
      }
      row[size_t(i)] = isNull ? QString() : QString::fromUtf8(bytes.isNull() ? QByteArray("") : bytes);
      if (!isNull && row[size_t(i)].isNull()) row[size_t(i)] = QLatin1String("");
      continue;
    }
    for (bool first = true;; first = false) {
      SQLLEN ind = 0;
      const SQLRETURN rc = SQLGetData(stmt.Handle(), SQLUSMALLINT(i + 1), SQL_C_WCHAR, piece, sizeof(piece), &ind);
      if (rc == SQL_NO_DATA) break;
      stmt.Check(rc, "Reading the catalogue");
      if (ind == SQL_NULL_DATA) break;
      if (first) value = QLatin1String("");  // not null, even when empty
      const bool more = rc == SQL_SUCCESS_WITH_INFO && (ind == SQL_NO_TOTAL || ind > SQLLEN(sizeof(piece) - 2));
      const SQLLEN got = more ? SQLLEN(sizeof(piece) - 2) : ind;
      value.append(reinterpret_cast<const QChar*>(piece), qsizetype(got / 2));
      if (!more) break;
    }
    row[size_t(i)] = value;
  }
  return row;
}

int ResultColumnCount(const TOdbcStmt& stmt) {
  SQLSMALLINT n = 0;
  stmt.Check(SQLNumResultCols(stmt.Handle(), &n), "Describing the result");
  return n;
}

// Catalogue and schema: the SQLite3 driver gives NULL in one function and "" in another.
QVariant NameOrNull(const QString& s) { return s.isEmpty() ? QVariant() : QVariant(s); }

QVariant IntOrNull(const QString& s) {
  bool ok = false;
  const qlonglong v = s.trimmed().toLongLong(&ok);
  return ok ? QVariant(v) : QVariant();
}

// A null QString for an empty argument (NULL for the catalogue functions), else the text.
struct TCatalogueArg {
  QString Text;
  QByteArray Utf8;
  bool Null;
  explicit TCatalogueArg(const QString& s) : Text(s), Utf8(s.toUtf8()), Null(s.isEmpty()) {}
  SQLWCHAR* Ptr() { return Null ? nullptr : OdbcText(Text); }
  SQLSMALLINT Len() const { return Null ? 0 : OdbcTextLength<SQLSMALLINT>(Text); }
  SQLCHAR* Ptr8() { return Null ? nullptr : reinterpret_cast<SQLCHAR*>(Utf8.data()); }
  SQLSMALLINT Len8() const { return Null ? 0 : SQLSMALLINT(Utf8.size()); }
};

SQLRETURN ExecDirect(const TOdbcStmt& stmt, const QString& sql, bool narrow) {
  if (narrow) {
    QByteArray text = sql.toUtf8();
    return SQLExecDirect(stmt.Handle(), reinterpret_cast<SQLCHAR*>(text.data()), SQLINTEGER(text.size()));
  }
  QString text = sql;
  return SQLExecDirectW(stmt.Handle(), OdbcText(text), OdbcTextLength<SQLINTEGER>(text));
}

}  // namespace

// ---- TOdbcConnection ----

TOdbcConnection::TOdbcConnection(const QString& alias, TDbAccess access)
    : TDbConnection(access), FConnectionString(ConnectionStringForAlias(alias)) {}

TOdbcConnection::~TOdbcConnection() { Disconnect(); }

QString TOdbcConnection::ConnectionStringForAlias(const QString& alias) {
  if (alias.contains(QLatin1Char('='))) return alias;
  return QStringLiteral("DSN=%1;").arg(alias);
}

void TOdbcConnection::Connect() {
  if (Connected()) return;
  TOdbcEnv env = TOdbcEnv::Create();
  TOdbcDbc dbc = TOdbcDbc::Create(env);
  // Drivers that know read-only access refuse writes themselves; the others are held by the
  // session setting below and by the rolled-back transaction around every query.
  if (Access() == daReadOnly)
    SQLSetConnectAttrW(dbc.Handle(), SQL_ATTR_ACCESS_MODE, reinterpret_cast<SQLPOINTER>(SQL_MODE_READ_ONLY), SQL_IS_UINTEGER);
  // A connection string for a SQLite driver goes through the ANSI API as UTF-8 (see below), so
  // that a database path outside ASCII reaches the driver intact.
  static const QRegularExpression sqliteDriver(QStringLiteral(R"((^|;)\s*DRIVER\s*=\s*\{?[^;]*sqlite)"),
                                               QRegularExpression::CaseInsensitiveOption);
  const bool sqlite = sqliteDriver.match(FConnectionString).hasMatch();
  QString connectionString = FConnectionString;
  if (sqlite) {
    // The SQLite3 driver waits for a locked file as long as its Timeout option says (in ms),
    // whatever the session is told later; a Timeout of the user's own stays.
    static const QRegularExpression timeout(QStringLiteral(R"((^|;)\s*Timeout\s*=)"), QRegularExpression::CaseInsensitiveOption);
    if (!timeout.match(connectionString).hasMatch()) {
      const qint64 seconds = LockWaitSeconds();
      if (!connectionString.trimmed().endsWith(QLatin1Char(';'))) connectionString += QLatin1Char(';');
      connectionString += QStringLiteral("Timeout=%1;").arg(seconds == 0 ? INT_MAX : qMin<qint64>(seconds * 1000, INT_MAX));
    }
  }
  dbc.DriverConnect(connectionString, sqlite);
  FDbmsName = dbc.InfoText(SQL_DBMS_NAME);
  FDriverName = dbc.InfoText(SQL_DRIVER_NAME);
  const QString quote = dbc.InfoText(SQL_IDENTIFIER_QUOTE_CHAR);
  FQuote = quote.trimmed();  // " " means quoting is not supported
  FSearchEscape = dbc.InfoText(SQL_SEARCH_PATTERN_ESCAPE);
  FCatalogs = dbc.InfoText(SQL_CATALOG_NAME).startsWith(QLatin1Char('Y'), Qt::CaseInsensitive);
  switch (dbc.InfoSmallInt(SQL_IDENTIFIER_CASE)) {
    case SQL_IC_UPPER: FIdentifierCase = icUpper; break;
    case SQL_IC_LOWER: FIdentifierCase = icLower; break;
    default: FIdentifierCase = icMixed; break;
  }
  // The SQLite ODBC drivers take and give UTF-8 on the ANSI API; the Debian build has no W
  // entry points, and the driver manager's W-to-ANSI mapping loses every non-Latin-1 character.
  FNarrow = FDbmsName.startsWith(QLatin1String("SQLite"), Qt::CaseInsensitive);
  const QString dbms = FDbmsName.toLower();
  FDbmsKind = FNarrow                                                                            ? dkSqlite
              : dbms.contains(QLatin1String("postgres"))                                         ? dkPostgres
              : dbms.contains(QLatin1String("mysql")) || dbms.contains(QLatin1String("mariadb")) ? dkMySql
                                                                                                 : dkOther;
  // The MariaDB driver's length of a wide text comes back short by a character for some texts
  // outside the BMP (the characters are all there, the length is not); its UTF-8 is exact.
  FUtf8Values = FNarrow || IsMySqlFamily();
  FEnv = std::move(env);
  FDbc = std::move(dbc);
  try {
    // PostgreSQL hands a time stamp with a time zone over in the session's time zone without its
    // offset, so that the two 01:30 of a night when clocks go back read alike. In UTC every
    // instant has a wall-clock time of its own, whatever the session's time zone was set to.
    FSessionInUtc = false;
    if (FDbmsName.startsWith(QLatin1String("PostgreSQL"), Qt::CaseInsensitive)) {
      ExecSQL(QStringLiteral("SET TIME ZONE 'UTC'"));
      FSessionInUtc = true;
    }
    if (Access() == daReadOnly) {
      switch (FDbmsKind) {
        case dkSqlite: RunSetting(QStringLiteral("PRAGMA query_only = 1")); break;
        case dkPostgres: RunSetting(QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY")); break;
        case dkMySql: RunSetting(QStringLiteral("SET SESSION TRANSACTION READ ONLY")); break;
        case dkOther: break;
      }
    }
    ApplyLockWait();
    ReadSessionSettings();
  } catch (...) {
    Disconnect();
    throw;
  }
}

void TOdbcConnection::RunSetting(const QString& sql) {
  TOdbcStmt stmt = TOdbcStmt::Create(FDbc, FNarrow);
  stmt.Check(ExecDirect(stmt, sql, FNarrow), "Setting up the session", true);
}

void TOdbcConnection::ApplyLockWait() {
  const qint64 seconds = LockWaitSeconds();
  switch (FDbmsKind) {
    case dkSqlite:  // for a data source name; a connection string has the driver's Timeout option (Connect)
      RunSetting(QStringLiteral("PRAGMA busy_timeout = %1").arg(seconds == 0 ? INT_MAX : qMin<qint64>(seconds * 1000, INT_MAX)));
      break;
    case dkPostgres: RunSetting(QStringLiteral("SET lock_timeout = %1").arg(seconds * 1000)); break;
    case dkMySql: {
      const qint64 s = seconds == 0 ? 31536000 : seconds;  // the servers' largest
      RunSetting(QStringLiteral("SET SESSION innodb_lock_wait_timeout = %1, SESSION lock_wait_timeout = %1").arg(s));
      break;
    }
    case dkOther: break;
  }
}

bool TOdbcConnection::IsMySqlFamily() const {
  return FDbmsName.startsWith(QLatin1String("MariaDB"), Qt::CaseInsensitive) ||
         FDbmsName.startsWith(QLatin1String("MySQL"), Qt::CaseInsensitive);
}

// MySQL and MariaDB: how the session reads string literals and how the server stores table
// names. Read once, when connecting.
void TOdbcConnection::ReadSessionSettings() {
  FBackslashEscapes = false;
  FLowerCaseTableNames = 0;
  if (!IsMySqlFamily()) return;
  std::unique_ptr<TMemData> t = RunQuery(QStringLiteral("SELECT @@SESSION.sql_mode, @@lower_case_table_names"));
  if (t->RecordCount() != 1) throw EDatabaseError(QStringLiteral("The session's sql_mode cannot be read"));
  const QStringList modes = t->IsNullAt(0, 1) ? QStringList() : t->TextAt(0, 1).toString().split(QLatin1Char(','));
  FBackslashEscapes = !modes.contains(QLatin1String("NO_BACKSLASH_ESCAPES"), Qt::CaseInsensitive);
  FLowerCaseTableNames = t->IsNullAt(0, 2) ? 0 : t->ValueAt(0, 2).toInt();
}

void TOdbcConnection::Disconnect() {
  FTransaction.reset();  // rolls back an open transaction
  FDbc.Disconnect();
  FDbc.Reset();
  FEnv.Reset();
}

bool TOdbcConnection::Connected() const { return FDbc.Connected(); }

void TOdbcConnection::RequireConnected() const {
  if (!Connected()) throw EDatabaseError(QStringLiteral("The database is not connected"));
}

QString TOdbcConnection::IdentifierQuote() const { return FQuote; }
TIdentifierCase TOdbcConnection::IdentifierCase() const { return FIdentifierCase; }
QString TOdbcConnection::DbmsName() const { return FDbmsName; }
QString TOdbcConnection::DriverName() const { return FDriverName; }

std::unique_ptr<TMemData> TOdbcConnection::OpenQuery(const QString& sql) {
  try {
    RequireConnected();
    try {
      if (Access() == daReadOnly && !FTransaction) {
        // Whatever a driver lets through, nothing of it stays (a driver without transactions
        // has only its read-only access).
        std::optional<TOdbcTransaction> transaction;
        try {
          transaction.emplace(FDbc);
        } catch (const EDatabaseError&) {}
        std::unique_ptr<TMemData> table = RunQuery(sql);
        if (transaction) transaction->Rollback();
        return table;
      }
      return RunQuery(sql);
    } catch (const EDatabaseError& e) {
      Reraise(e, sql);
    }
  } catch (const EDatabaseError& e) {
    throw EOpenQueryError(e.Message());
  }
}

// A query run, described and bound for block fetches: the rows are then fetched a block at a
// time into tables made from Template.
struct TOdbcFetch {
  TOdbcStmt Stmt;
  std::vector<TFetchColumn> Cols;
  std::unique_ptr<TMemData> Template;  // closed, with the query's fields
  SQLULEN Rows = 1;  // rows per fetch
  SQLULEN Fetched = 0;  // rows of the fetched block
  SQLULEN Next = 0;  // the block's first row not yet read
  bool Ended = false;
  int Truncated = -1;  // the column whose value did not fit its bound buffer, -1 none
  QString TextBuffer;
  QByteArray BytesBuffer;
  TUtf8Text Utf8;
};

namespace {

// Reads rows of the fetch into the writer's table: up to maxRows, or to the end. Stops at a value
// that does not fit its bound buffer (f.Truncated), leaving that row out. Returns whether rows
// may follow. A whole read (report) tells the job's progress every ReadReportRows rows.
bool FetchRows(TOdbcFetch& f, TMemDataWriter& writer, qint64 maxRows, bool report = false) {
  const int count = int(f.Cols.size());
  qint64 read = 0;
  while (read < maxRows && !f.Ended && f.Truncated < 0) {
    if (f.Next >= f.Fetched) {
      const SQLRETURN rc = SQLFetch(f.Stmt.Handle());
      if (rc == SQL_NO_DATA) {
        f.Ended = true;
        break;
      }
      f.Stmt.Check(rc, "Fetching rows");
      f.Next = 0;
      continue;
    }
    const SQLULEN r = f.Next;
    writer.BeginRow();
    for (int i = 0; i < count; ++i) {
      const TFetchColumn& c = f.Cols[size_t(i)];
      if (!c.Bound) {
        ReadByGetData(f.Stmt, SQLUSMALLINT(i + 1), c, writer, i + 1, f.TextBuffer, f.BytesBuffer, f.Utf8);
        continue;
      }
      const SQLLEN ind = c.Ind[r];
      if ((IsTextCType(c.CType) || c.CType == SQL_C_BINARY) &&
          (ind == SQL_NO_TOTAL || ind > c.ElemBytes - TerminatorBytes(c.CType))) {
        f.Truncated = i;
        break;
      }
      WriteValue(writer, i + 1, c, c.Data.data() + size_t(r) * size_t(c.ElemBytes), ind, f.Utf8);
    }
    if (f.Truncated >= 0) break;
    writer.EndRow();
    ++f.Next;
    ++read;
    if (report && read % ReadReportRows == 0) ReportJobProgress(QStringLiteral("rows read"), read);
  }
  return !f.Ended;
}

// The rows of one query on an ODBC connection, a block at a time; a source's read-only
// transaction stays open while they are read and is rolled back at the end.
class TOdbcRowStream : public TRowStream {
public:
  TOdbcRowStream(std::unique_ptr<TOdbcTransaction> transaction, std::unique_ptr<TOdbcFetch> fetch)
      : FTransaction(std::move(transaction)), FFetch(std::move(fetch)) {}
  ~TOdbcRowStream() override {
    FFetch.reset();
    if (FTransaction) {
      try {
        FTransaction->Rollback();
      } catch (const std::exception&) {}
    }
  }
  std::unique_ptr<TMemData> Next(int maxRows) override {
    std::unique_ptr<TMemData> table = FFetch->Template->Clone(QString(), false);
    table->Open();
    {
      TMemDataWriter writer(*table, maxRows);
      FetchRows(*FFetch, writer, maxRows);
    }
    // A value longer than the driver said: the whole read takes the column in pieces from the
    // start, which a stream cannot do.
    if (FFetch->Truncated >= 0)
      throw EDatabaseError(QStringLiteral("The column \"%1\" holds longer values than the driver reports")
                               .arg(FFetch->Cols[size_t(FFetch->Truncated)].Name));
    table->First();
    return table;
  }

private:
  std::unique_ptr<TOdbcTransaction> FTransaction;
  std::unique_ptr<TOdbcFetch> FFetch;
};

}  // namespace

void TOdbcConnection::StartFetch(TOdbcFetch& f, const QString& sql, const std::vector<bool>& forceLong) {
  f.Stmt = TOdbcStmt::Create(FDbc, FNarrow);
  TOdbcStmt& stmt = f.Stmt;
  stmt.Check(ExecDirect(stmt, sql, FNarrow), "Running the query", true);
  const int count = ResultColumnCount(stmt);
  if (count == 0) throw EDatabaseError(QStringLiteral("The statement does not return a result set"));

  f.Template = std::make_unique<TMemData>();
  TMemData* table = f.Template.get();
  f.Cols.assign(static_cast<size_t>(count), TFetchColumn());
  std::vector<TFetchColumn>& cols = f.Cols;
  for (int i = 0; i < count; ++i) {
    SQLWCHAR name[512] = {};
    SQLSMALLINT nameLength = 0, sqlType = 0, digits = 0, nullable = SQL_NULLABLE_UNKNOWN;
    SQLULEN size = 0;
    QString columnName;
    if (FNarrow) {
      SQLCHAR name8[1024] = {};
      stmt.Check(SQLDescribeCol(stmt.Handle(), SQLUSMALLINT(i + 1), name8, SQLSMALLINT(sizeof(name8)), &nameLength, &sqlType,
                                &size, &digits, &nullable),
                 "Describing a result column");
      columnName = QString::fromUtf8(reinterpret_cast<const char*>(name8), qMin<qsizetype>(nameLength, 1023));
    } else {
      stmt.Check(SQLDescribeColW(stmt.Handle(), SQLUSMALLINT(i + 1), name, SQLSMALLINT(std::size(name)), &nameLength, &sqlType,
                                 &size, &digits, &nullable),
                 "Describing a result column");
      columnName = OdbcString(name, qMin<qsizetype>(nameLength, 511));
    }
    SQLLEN autoUnique = SQL_FALSE, isUnsigned = SQL_FALSE;
    SQLColAttributeW(stmt.Handle(), SQLUSMALLINT(i + 1), SQL_DESC_AUTO_UNIQUE_VALUE, nullptr, 0, nullptr, &autoUnique);
    SQLColAttributeW(stmt.Handle(), SQLUSMALLINT(i + 1), SQL_DESC_UNSIGNED, nullptr, 0, nullptr, &isUnsigned);
    SQLWCHAR typeName[128] = {};
    SQLSMALLINT typeNameBytes = 0;
    SQLColAttributeW(stmt.Handle(), SQLUSMALLINT(i + 1), SQL_DESC_TYPE_NAME, typeName, sizeof(typeName), &typeNameBytes, nullptr);
    const QString typeText = OdbcString(typeName);
    // Numeric types answer SQL_DESC_UNSIGNED true on some drivers only when they are really unsigned.
    const bool unsignedInt = isUnsigned == SQL_TRUE && (sqlType == SQL_INTEGER || sqlType == SQL_BIGINT);

    TFetchColumn& c = cols[size_t(i)];
    c.Name = columnName;
    c.Type = FieldTypeOfSqlType(sqlType, typeText, unsignedInt, autoUnique == SQL_TRUE);
    PlanColumn(c, size, i < int(forceLong.size()) && forceLong[size_t(i)], FUtf8Values, IsMySqlFamily());
    // A time stamp with a time zone arrives as the session's wall-clock time, which is UTC
    // (Connect): it is the instant.
    c.Instant = c.Type == ftDateTime && FSessionInUtc && TypeNameHasTimeZone(typeText);

    const QString fieldName = UniqueFieldName(*table, columnName, i + 1);
    TField& field = table->AddField(fieldName, c.Type, 0);
    switch (StorageKindOf(c.Type)) {
      case skText:
      case skBlob: field.Size = (c.Type == ftGuid) ? 38 : int(qMin<SQLULEN>(size, SQLULEN(INT_MAX))); break;
      case skDecimal:
        field.Precision = int(qMin<SQLULEN>(size, 1000));
        field.Scale = digits;
        field.Size = digits;
        break;
      default: break;
    }
    field.Required = nullable == SQL_NO_NULLS;
    field.AutoIncrement = autoUnique == SQL_TRUE || c.Type == ftAutoInc;
  }

  // The block: column-wise binding of every column before the first piecewise one. With a
  // piecewise column the rows come one at a time (SQLGetData needs a single-row rowset).
  int firstLong = count;
  for (int i = 0; i < count; ++i)
    if (cols[size_t(i)].Long) {
      firstLong = i;
      break;
    }
  SQLULEN rowBytes = 0;
  for (int i = 0; i < firstLong; ++i) rowBytes += SQLULEN(cols[size_t(i)].ElemBytes) + sizeof(SQLLEN);
  SQLULEN& rows = f.Rows;
  rows = 1;
  if (firstLong == count)
    rows = std::clamp<SQLULEN>(BlockBufferBytes / std::max<SQLULEN>(rowBytes, 1), MinRowsPerFetch, MaxRowsPerFetch);

  stmt.Check(SQLSetStmtAttrW(stmt.Handle(), SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), 0),
             "Preparing the fetch");
  const SQLRETURN arc = SQLSetStmtAttrW(stmt.Handle(), SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(rows), 0);
  if (!SQL_SUCCEEDED(arc)) rows = 1;
  SQLULEN actualRows = rows;
  if (SQL_SUCCEEDED(SQLGetStmtAttrW(stmt.Handle(), SQL_ATTR_ROW_ARRAY_SIZE, &actualRows, 0, nullptr)) && actualRows > 0)
    rows = actualRows;
  if (rows > 1 && firstLong < count) rows = 1;
  stmt.Check(SQLSetStmtAttrW(stmt.Handle(), SQL_ATTR_ROWS_FETCHED_PTR, &f.Fetched, 0), "Preparing the fetch");

  for (int i = 0; i < firstLong; ++i) {
    TFetchColumn& c = cols[size_t(i)];
    c.Data.resize(size_t(c.ElemBytes) * rows);
    c.Ind.resize(rows);
    stmt.Check(SQLBindCol(stmt.Handle(), SQLUSMALLINT(i + 1), c.CType, c.Data.data(), c.ElemBytes, c.Ind.data()),
               "Binding a result column");
    c.Bound = true;
  }
}

std::unique_ptr<TMemData> TOdbcConnection::RunQuery(const QString& sql) {
  std::vector<bool> forceLong;
  // A bound value that does not fit its buffer (a driver that reports a smaller size than it
  // delivers) makes the column a piecewise one and the query runs again: nothing is cut off.
  for (;;) {
    TOdbcFetch f;
    StartFetch(f, sql, forceLong);
    forceLong.resize(f.Cols.size(), false);
    std::unique_ptr<TMemData> table = std::move(f.Template);
    table->Open();
    {
      TMemDataWriter writer(*table);
      FetchRows(f, writer, std::numeric_limits<qint64>::max(), true);
    }
    if (f.Truncated >= 0) {
      forceLong[size_t(f.Truncated)] = true;
      continue;
    }
    table->First();
    return table;
  }
}

std::unique_ptr<TRowStream> TOdbcConnection::OpenStream(const QString& sql) {
  try {
    RequireConnected();
    try {
      // A source's rows are read in a transaction that is rolled back, as OpenQuery reads them.
      std::unique_ptr<TOdbcTransaction> transaction;
      if (Access() == daReadOnly && !FTransaction) {
        try {
          transaction = std::make_unique<TOdbcTransaction>(FDbc);
        } catch (const EDatabaseError&) {}
      }
      auto fetch = std::make_unique<TOdbcFetch>();
      StartFetch(*fetch, sql, {});
      return std::make_unique<TOdbcRowStream>(std::move(transaction), std::move(fetch));
    } catch (const EDatabaseError& e) {
      Reraise(e, sql);
    }
  } catch (const EDatabaseError& e) {
    throw EOpenQueryError(e.Message());
  }
}

qint64 TOdbcConnection::ExecSQL(const QString& sql) {
  RequireConnected();
  TOdbcStmt stmt = TOdbcStmt::Create(FDbc, FNarrow);
  // The text is sent as it is: no escape clauses are rewritten (drivers without the option
  // refuse it, and scan nothing anyway).
  SQLSetStmtAttrW(stmt.Handle(), SQL_ATTR_NOSCAN, reinterpret_cast<SQLPOINTER>(SQL_NOSCAN_ON), 0);
  SQLRETURN rc = SQL_SUCCESS;
  try {
    rc = stmt.Check(ExecDirect(stmt, sql, FNarrow), "Running the statement", true);
  } catch (const EDatabaseError& e) {
    Reraise(e, sql);
  }
  if (rc == SQL_NO_DATA) return 0;  // a searched UPDATE or DELETE that touched no row
  SQLLEN affected = -1;
  if (!SQL_SUCCEEDED(SQLRowCount(stmt.Handle(), &affected))) affected = -1;
  stmt.CloseCursor();
  return affected;
}

void TOdbcConnection::Reraise(const EDatabaseError& e, const QString& sql) const {
  const QString state = e.SqlState();
  const int native = e.NativeError();
  const QString all = e.Diagnostics().join(QLatin1Char('\n')) + QLatin1Char('\n') + e.Message();
  bool locked = false, readOnly = false;
  switch (FDbmsKind) {
    case dkPostgres:
      locked = state == QLatin1String("55P03");
      readOnly = state == QLatin1String("25006");
      break;
    case dkSqlite:
      locked = (native & 0xff) == 5 || (native & 0xff) == 6 || all.contains(QLatin1String("database is locked")) ||
               all.contains(QLatin1String("database table is locked"));
      readOnly = (native & 0xff) == 8 || all.contains(QLatin1String("readonly database"));
      break;
    case dkMySql:
      locked = native == 1205;
      readOnly = native == 1792 || native == 1290;
      break;
    case dkOther: break;
  }
  QString text;
  if (locked) {
    QString what;
    if (FDbmsKind == dkSqlite) {
      static const QRegularExpression database(QStringLiteral(R"((?:^|;)\s*Database\s*=\s*([^;]*))"),
                                               QRegularExpression::CaseInsensitiveOption);
      const QString path = database.match(FConnectionString).captured(1).trimmed();
      what = path.isEmpty() ? QStringLiteral("the database") : QStringLiteral("the database \"%1\"").arg(path);
    } else {
      // The server names the relation for a row it waited on; else the statement's own table.
      static const QRegularExpression relation(QStringLiteral(R"(relation \"((?:[^"]|"")+)\")"));
      QString table = relation.match(all).captured(1);
      if (table.isEmpty()) table = StatementTableName(sql);
      what = table.isEmpty() ? QStringLiteral("a table") : QStringLiteral("the table \"%1\"").arg(table);
    }
    text = LockedMessage(what);
  } else if (readOnly && Access() == daReadOnly) {
    text = ReadOnlyMessage(e.Message());
  } else {
    throw e;
  }
  throw EDatabaseError(text, state, QStringList{text} + e.Diagnostics(), native);
}

void TOdbcConnection::BeginTrans() {
  RequireConnected();
  if (FTransaction) throw EDatabaseError(QStringLiteral("A transaction is already active"));
  FTransaction = std::make_unique<TOdbcTransaction>(FDbc);
}

void TOdbcConnection::CommitTrans() {
  if (!FTransaction) throw EDatabaseError(QStringLiteral("No transaction is active"));
  std::unique_ptr<TOdbcTransaction> t = std::move(FTransaction);
  t->Commit();
}

void TOdbcConnection::RollbackTrans() {
  if (!FTransaction) throw EDatabaseError(QStringLiteral("No transaction is active"));
  std::unique_ptr<TOdbcTransaction> t = std::move(FTransaction);
  t->Rollback();
}

bool TOdbcConnection::InTransaction() const { return FTransaction && FTransaction->Active(); }

// ---- Catalogue ----

// The first column of the first row of a query, as text; empty when it has no row or is NULL.
QString TOdbcConnection::SingleText(const QString& sql, const char* what) {
  TOdbcStmt stmt = TOdbcStmt::Create(FDbc, FNarrow);
  stmt.Check(ExecDirect(stmt, sql, FNarrow), what);
  QString text;
  if (stmt.Check(SQLFetch(stmt.Handle()), what, true) != SQL_NO_DATA) text = ReadCatalogueRow(stmt, 1, FUtf8Values)[0];
  return text;
}

// PostgreSQL lists the tables of every schema; an unqualified name in a statement means the
// first schema of the search path, so the catalogue is read from there.
QString TOdbcConnection::CatalogSchema() {
  if (FDbmsName.compare(QLatin1String("PostgreSQL"), Qt::CaseInsensitive) != 0) return QString();
  return SingleText(QStringLiteral("SELECT current_schema()"), "Reading the current schema");
}

// A driver with catalogues (MySQL and MariaDB call their databases so) lists the tables of
// every one it can reach: the catalogue functions are kept to the connection's current one, the
// one an unqualified name in a statement means. Empty when the driver has none or names none.
QString TOdbcConnection::CurrentCatalog() {
  if (!FCatalogs) return QString();
  // The server's own answer follows a USE; the driver's attribute may not.
  if (IsMySqlFamily()) return SingleText(QStringLiteral("SELECT DATABASE()"), "Reading the current database");
  SQLWCHAR name[1024] = {};
  SQLINTEGER bytes = 0;
  if (!SQL_SUCCEEDED(SQLGetConnectAttrW(FDbc.Handle(), SQL_ATTR_CURRENT_CATALOG, name, sizeof(name) - sizeof(SQLWCHAR), &bytes)))
    return QString();
  return OdbcString(name, qBound<qsizetype>(0, bytes / qsizetype(sizeof(SQLWCHAR)), std::size(name) - 1));
}

// Table names as the server compares them: MySQL and MariaDB with lower_case_table_names 1 or 2
// take them regardless of case.
bool TOdbcConnection::SameTableName(const QString& a, const QString& b) const {
  return a.compare(b, FLowerCaseTableNames != 0 ? Qt::CaseInsensitive : Qt::CaseSensitive) == 0;
}

// A catalogue row of another catalogue than the current one (a driver that ignores the
// argument, or takes it for a pattern).
bool TOdbcConnection::OtherCatalog(const QString& rowCatalog, const QString& catalog) const {
  return !catalog.isEmpty() && !rowCatalog.isEmpty() && !SameTableName(rowCatalog, catalog);
}

QString TOdbcConnection::EscapePattern(const QString& name) const {
  if (FSearchEscape.isEmpty()) return name;
  QString out;
  for (QChar ch : name) {
    if (ch == QLatin1Char('_') || ch == QLatin1Char('%') || FSearchEscape.contains(ch)) out += FSearchEscape;
    out += ch;
  }
  return out;
}

QStringList TOdbcConnection::TableNames() {
  std::unique_ptr<TMemData> tables = CreateSchemaTable(skTables);
  ReadTables(*tables, QString());
  QStringList names;
  const int nameField = tables->FieldByName(QStringLiteral("TABLE_NAME")).Index();
  const int typeField = tables->FieldByName(QStringLiteral("TABLE_TYPE")).Index();
  for (int r = 0; r < tables->RecordCount(); ++r)
    if (tables->TextAt(r, typeField) == QLatin1String("TABLE")) names << tables->TextAt(r, nameField).toString();
  return names;
}

std::unique_ptr<TMemData> TOdbcConnection::OpenSchema(TSchemaKind kind, const QString& tableName) {
  RequireConnected();
  std::unique_ptr<TMemData> out = CreateSchemaTable(kind);
  switch (kind) {
    case skTables: ReadTables(*out, tableName); break;
    case skColumns: ReadColumns(*out, tableName); break;
    case skPrimaryKeys:
      if (!tableName.isEmpty()) ReadPrimaryKeys(*out, tableName);
      else
        for (const QString& t : TableNames()) ReadPrimaryKeys(*out, t);
      break;
    case skForeignKeys:
      if (!tableName.isEmpty()) ReadForeignKeys(*out, tableName);
      else
        for (const QString& t : TableNames()) ReadForeignKeys(*out, t);
      break;
  }
  out->First();
  return out;
}

void TOdbcConnection::ReadTables(TMemData& out, const QString& tableName) {
  TOdbcStmt stmt = TOdbcStmt::Create(FDbc, FNarrow);
  TCatalogueArg catalog(CurrentCatalog()), schema(CatalogSchema()), table(EscapePattern(tableName));
  stmt.Check(FNarrow ? SQLTables(stmt.Handle(), catalog.Ptr8(), catalog.Len8(), schema.Ptr8(), schema.Len8(), table.Ptr8(),
                                 table.Len8(), nullptr, 0)
                     : SQLTablesW(stmt.Handle(), catalog.Ptr(), catalog.Len(), schema.Ptr(), schema.Len(), table.Ptr(),
                                  table.Len(), nullptr, 0),
             "Reading the tables");
  const int n = std::min(ResultColumnCount(stmt), 5);
  TMemDataWriter w(out);
  while (stmt.Check(SQLFetch(stmt.Handle()), "Reading the tables", true) != SQL_NO_DATA) {
    const std::vector<QString> row = ReadCatalogueRow(stmt, n, FUtf8Values);
    if (OtherCatalog(row[0], catalog.Text)) continue;
    if (!tableName.isEmpty() && !SameTableName(row[2], tableName)) continue;
    w.BeginRow();
    w.SetValue(1, NameOrNull(row[0]));
    w.SetValue(2, NameOrNull(row[1]));
    w.SetValue(3, row[2]);
    w.SetValue(4, row[3]);
    w.EndRow();
  }
}

void TOdbcConnection::ReadColumns(TMemData& out, const QString& tableName) {
  const bool sqlite = FDbmsName.startsWith(QLatin1String("SQLite"), Qt::CaseInsensitive);
  TOdbcStmt stmt = TOdbcStmt::Create(FDbc, FNarrow);
  TCatalogueArg catalog(CurrentCatalog()), schema(CatalogSchema()), table(EscapePattern(tableName));
  stmt.Check(FNarrow ? SQLColumns(stmt.Handle(), catalog.Ptr8(), catalog.Len8(), schema.Ptr8(), schema.Len8(), table.Ptr8(),
                                  table.Len8(), nullptr, 0)
                     : SQLColumnsW(stmt.Handle(), catalog.Ptr(), catalog.Len(), schema.Ptr(), schema.Len(), table.Ptr(),
                                   table.Len(), nullptr, 0),
             "Reading the columns");
  const int n = std::min(ResultColumnCount(stmt), 18);
  std::vector<std::vector<QString>> rows;
  while (stmt.Check(SQLFetch(stmt.Handle()), "Reading the columns", true) != SQL_NO_DATA) {
    std::vector<QString> row = ReadCatalogueRow(stmt, n, FUtf8Values);
    if (OtherCatalog(row[0], catalog.Text)) continue;
    if (!tableName.isEmpty() && !SameTableName(row[2], tableName)) continue;
    row.resize(18);
    rows.push_back(std::move(row));
  }
  stmt.Reset();

  // The SQLite3 driver calls an INTEGER PRIMARY KEY nullable; it is the row id and never NULL.
  QString keyTable, rowIdColumn;
  auto rowIdOf = [&](const QString& t) {
    if (t == keyTable) return rowIdColumn;
    keyTable = t;
    rowIdColumn.clear();
    std::unique_ptr<TMemData> keys = CreateSchemaTable(skPrimaryKeys);
    ReadPrimaryKeys(*keys, t);
    if (keys->RecordCount() == 1)
      rowIdColumn = keys->TextAt(0, keys->FieldByName(QStringLiteral("COLUMN_NAME")).Index()).toString();
    return rowIdColumn;
  };

  TMemDataWriter w(out);
  for (const std::vector<QString>& row : rows) {
    bool sqlTypeOk = false;
    const SQLSMALLINT sqlType = SQLSMALLINT(row[4].toInt(&sqlTypeOk));
    const TFieldType type = FieldTypeOfSqlType(sqlType, row[5], false, false);
    QString nullable = row[17].trimmed().toUpper();
    if (nullable.isEmpty()) {  // psqlODBC leaves IS_NULLABLE NULL: NULLABLE says it
      const QVariant code = IntOrNull(row[10]);
      nullable = (code.isValid() && code.toInt() == SQL_NO_NULLS) ? QStringLiteral("NO") : QStringLiteral("YES");
    }
    if (sqlite && nullable == QLatin1String("YES") &&
        row[5].trimmed().compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0 && rowIdOf(row[2]) == row[3])
      nullable = QStringLiteral("NO");
    const TStorageKind storage = StorageKindOf(type);
    const bool sized = storage == skText || storage == skBlob;
    const bool numeric = storage == skDecimal || storage == skInt64 || storage == skDouble;
    w.BeginRow();
    w.SetValue(1, NameOrNull(row[0]));
    w.SetValue(2, NameOrNull(row[1]));
    w.SetValue(3, row[2]);
    w.SetValue(4, row[3]);
    w.SetValue(5, IntOrNull(row[16]));
    w.SetValue(6, sqlTypeOk ? QVariant(qlonglong(type)) : QVariant());
    w.SetValue(7, row[5]);
    w.SetValue(8, sized ? IntOrNull(row[6]) : QVariant());
    w.SetValue(9, numeric ? IntOrNull(row[6]) : QVariant());
    w.SetValue(10, numeric ? IntOrNull(row[8]) : QVariant());
    w.SetValue(11, nullable);
    w.SetValue(12, row[12].isNull() ? QVariant() : QVariant(row[12]));
    w.EndRow();
  }
}

void TOdbcConnection::ReadPrimaryKeys(TMemData& out, const QString& tableName) {
  TOdbcStmt stmt = TOdbcStmt::Create(FDbc, FNarrow);
  TCatalogueArg catalog(CurrentCatalog()), schema(CatalogSchema()), table(tableName);
  stmt.Check(FNarrow ? SQLPrimaryKeys(stmt.Handle(), catalog.Ptr8(), catalog.Len8(), schema.Ptr8(), schema.Len8(), table.Ptr8(),
                                      table.Len8())
                     : SQLPrimaryKeysW(stmt.Handle(), catalog.Ptr(), catalog.Len(), schema.Ptr(), schema.Len(), table.Ptr(),
                                       table.Len()),
             "Reading the primary keys");
  const int n = std::min(ResultColumnCount(stmt), 6);
  std::vector<std::vector<QString>> rows;
  while (stmt.Check(SQLFetch(stmt.Handle()), "Reading the primary keys", true) != SQL_NO_DATA) {
    std::vector<QString> row = ReadCatalogueRow(stmt, n, FUtf8Values);
    if (OtherCatalog(row[0], catalog.Text)) continue;
    row.resize(6);
    rows.push_back(std::move(row));
  }
  std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a[4].toInt() < b[4].toInt(); });
  TMemDataWriter w(out);
  for (const auto& row : rows) {
    w.BeginRow();
    w.SetValue(1, NameOrNull(row[0]));
    w.SetValue(2, NameOrNull(row[1]));
    w.SetValue(3, row[2]);
    w.SetValue(4, row[3]);
    w.SetValue(5, IntOrNull(row[4]));
    w.SetValue(6, NameOrNull(row[5]));
    w.EndRow();
  }
}

void TOdbcConnection::ReadForeignKeys(TMemData& out, const QString& pkTableName) {
  TOdbcStmt stmt = TOdbcStmt::Create(FDbc, FNarrow);
  TCatalogueArg catalog(CurrentCatalog()), schema(CatalogSchema()), table(pkTableName);
  stmt.Check(FNarrow ? SQLForeignKeys(stmt.Handle(), catalog.Ptr8(), catalog.Len8(), schema.Ptr8(), schema.Len8(), table.Ptr8(),
                                      table.Len8(), nullptr, 0, nullptr, 0, nullptr, 0)
                     : SQLForeignKeysW(stmt.Handle(), catalog.Ptr(), catalog.Len(), schema.Ptr(), schema.Len(), table.Ptr(),
                                       table.Len(), nullptr, 0, nullptr, 0, nullptr, 0),
             "Reading the foreign keys");
  const int n = std::min(ResultColumnCount(stmt), 13);
  TMemDataWriter w(out);
  while (stmt.Check(SQLFetch(stmt.Handle()), "Reading the foreign keys", true) != SQL_NO_DATA) {
    std::vector<QString> row = ReadCatalogueRow(stmt, n, FUtf8Values);
    row.resize(13);
    // Both ends in the current catalogue: a reference from another database is not ours.
    if (OtherCatalog(row[0], catalog.Text) || OtherCatalog(row[4], catalog.Text)) continue;
    w.BeginRow();
    w.SetValue(1, row[2]);
    w.SetValue(2, row[3]);
    w.SetValue(3, row[6]);
    w.SetValue(4, row[7]);
    w.SetValue(5, IntOrNull(row[8]));
    w.SetValue(6, NameOrNull(row[11]));
    w.SetValue(7, NameOrNull(row[12]));
    w.EndRow();
  }
}
