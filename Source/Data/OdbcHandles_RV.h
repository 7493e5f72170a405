#pragma once
// Owning wrappers of the unixODBC handles, the collection of diagnostic records into
// EDatabaseError, and a transaction guard. Text crosses the API as UTF-16 (SQLWCHAR is two
// bytes with unixODBC), so QString data is handed over without conversion.

#include "Source/System/Errors_RV.h"

#include <QString>
#include <QStringList>
#include <sql.h>
#include <sqlext.h>
#include <utility>
#include <vector>

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "the W API must use two-byte characters");

// QString <-> SQLWCHAR pointers. The text handed over always ends with a terminator (utf16()
// copies a text that does not own its characters).
inline SQLWCHAR* OdbcText(const QString& text) {
  return reinterpret_cast<SQLWCHAR*>(const_cast<char16_t*>(reinterpret_cast<const char16_t*>(text.utf16())));
}
// The length to hand over beside OdbcText: SQL_NTS, so that the driver reads to the terminator,
// unless the text holds a NUL of its own. The API counts a length in UTF-16 units, but a driver
// may count characters and then read one unit past the end for every letter beyond U+FFFF.
template <typename TLength>
TLength OdbcTextLength(const QString& text) {
  return text.contains(QChar(0)) ? TLength(text.size()) : TLength(SQL_NTS);
}
inline QString OdbcString(const SQLWCHAR* text, qsizetype length = -1) {
  const auto* chars = reinterpret_cast<const char16_t*>(text);
  if (length < 0) {
    length = 0;
    while (chars[length]) ++length;
  }
  return QString(reinterpret_cast<const QChar*>(chars), length);
}

// One diagnostic record of a handle.
struct TOdbcDiagnostic {
  QString SqlState;
  int NativeError = 0;
  QString Text;
};

// Every diagnostic record the handle holds (records of the last call only). 'narrow' reads them
// through the ANSI API as UTF-8 (for drivers without the W API, see TOdbcConnection).
std::vector<TOdbcDiagnostic> OdbcDiagnostics(SQLSMALLINT handleType, SQLHANDLE handle, bool narrow = false);

// Raises EDatabaseError for a failed call: the message is the text of every record (joined by
// line breaks), the SQLSTATE and native error of the first record, and every record as
// "[SQLSTATE] (native) text". 'context' is used when the driver gave no record at all.
[[noreturn]] void RaiseOdbcError(SQLSMALLINT handleType, SQLHANDLE handle, const QString& context, bool narrow = false);

// Raises for any return code that is not SQL_SUCCESS / SQL_SUCCESS_WITH_INFO (nor SQL_NO_DATA
// when 'noDataIsSuccess'). Returns the code.
inline SQLRETURN OdbcCheck(SQLRETURN rc, SQLSMALLINT handleType, SQLHANDLE handle, const char* context,
                           bool noDataIsSuccess = false, bool narrow = false) {
  if (SQL_SUCCEEDED(rc) || (noDataIsSuccess && rc == SQL_NO_DATA)) return rc;
  RaiseOdbcError(handleType, handle, QString::fromLatin1(context), narrow);
}

// A handle freed when the wrapper goes. Move-only.
class TOdbcHandle {
public:
  TOdbcHandle() = default;
  TOdbcHandle(const TOdbcHandle&) = delete;
  TOdbcHandle& operator=(const TOdbcHandle&) = delete;
  TOdbcHandle(TOdbcHandle&& other) noexcept { Swap(other); }
  TOdbcHandle& operator=(TOdbcHandle&& other) noexcept {
    TOdbcHandle old(std::move(other));
    Swap(old);
    return *this;
  }
  ~TOdbcHandle() { Reset(); }

  SQLHANDLE Get() const { return FHandle; }
  SQLSMALLINT Type() const { return FType; }
  explicit operator bool() const { return FHandle != SQL_NULL_HANDLE; }
  void Reset() noexcept;

protected:
  TOdbcHandle(SQLSMALLINT type, SQLHANDLE handle) : FType(type), FHandle(handle) {}
  void Swap(TOdbcHandle& other) noexcept {
    std::swap(FType, other.FType);
    std::swap(FHandle, other.FHandle);
  }
  // The ODBC allocation; raises with the parent's diagnostics on failure.
  static SQLHANDLE Allocate(SQLSMALLINT type, SQLSMALLINT parentType, SQLHANDLE parent);

private:
  SQLSMALLINT FType = 0;
  SQLHANDLE FHandle = SQL_NULL_HANDLE;
};

// An environment handle set to ODBC 3 behaviour.
class TOdbcEnv : public TOdbcHandle {
public:
  TOdbcEnv() = default;
  static TOdbcEnv Create();
  SQLHENV Handle() const { return static_cast<SQLHENV>(Get()); }

private:
  explicit TOdbcEnv(SQLHANDLE h) : TOdbcHandle(SQL_HANDLE_ENV, h) {}
};

// A connection handle; disconnects (when connected) before it is freed.
class TOdbcDbc : public TOdbcHandle {
public:
  TOdbcDbc() = default;
  TOdbcDbc(TOdbcDbc&& other) noexcept : TOdbcHandle(std::move(other)) { std::swap(FConnected, other.FConnected); }
  TOdbcDbc& operator=(TOdbcDbc&& other) noexcept {
    Disconnect();
    TOdbcHandle::operator=(std::move(other));
    FConnected = std::exchange(other.FConnected, false);
    return *this;
  }
  ~TOdbcDbc() { Disconnect(); }
  static TOdbcDbc Create(const TOdbcEnv& env);
  SQLHDBC Handle() const { return static_cast<SQLHDBC>(Get()); }

  // SQLDriverConnectW without prompting (SQLDriverConnect with UTF-8 when 'narrow'); raises
  // EDatabaseError with the driver manager's or driver's text. The connection string never
  // appears in the error.
  void DriverConnect(const QString& connectionString, bool narrow = false);
  bool Connected() const { return FConnected; }
  void Disconnect() noexcept;

  QString InfoText(SQLUSMALLINT infoType) const;
  SQLUSMALLINT InfoSmallInt(SQLUSMALLINT infoType) const;
  SQLUINTEGER InfoInteger(SQLUSMALLINT infoType) const;
  void SetAttribute(SQLINTEGER attribute, SQLULEN value);

private:
  explicit TOdbcDbc(SQLHANDLE h) : TOdbcHandle(SQL_HANDLE_DBC, h) {}
  bool FConnected = false;
};

// A statement handle; its cursor is closed when it is freed.
class TOdbcStmt : public TOdbcHandle {
public:
  TOdbcStmt() = default;
  // narrow: diagnostics are read through the ANSI API as UTF-8.
  static TOdbcStmt Create(const TOdbcDbc& dbc, bool narrow = false);
  SQLHSTMT Handle() const { return static_cast<SQLHSTMT>(Get()); }
  // Raises EDatabaseError with this statement's diagnostics unless rc succeeded.
  SQLRETURN Check(SQLRETURN rc, const char* context, bool noDataIsSuccess = false) const {
    return OdbcCheck(rc, SQL_HANDLE_STMT, Get(), context, noDataIsSuccess, FNarrow);
  }
  void CloseCursor() noexcept;

private:
  TOdbcStmt(SQLHANDLE h, bool narrow) : TOdbcHandle(SQL_HANDLE_STMT, h), FNarrow(narrow) {}
  bool FNarrow = false;
};

// Switches auto-commit off for its lifetime: Commit() commits, Rollback() rolls back, and
// leaving without either rolls back. Auto-commit is switched on again in every case.
class TOdbcTransaction {
public:
  explicit TOdbcTransaction(TOdbcDbc& dbc);
  TOdbcTransaction(const TOdbcTransaction&) = delete;
  TOdbcTransaction& operator=(const TOdbcTransaction&) = delete;
  ~TOdbcTransaction();
  void Commit();
  void Rollback();
  bool Active() const { return FActive; }

private:
  void End(SQLSMALLINT completion);
  TOdbcDbc& FDbc;
  bool FActive = true;
};
