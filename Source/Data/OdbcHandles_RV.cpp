/*
 * Implements the ODBC wrappers declared beside it. Diagnostic records are read from a handle and
 * folded by RaiseOdbcError into one EDatabaseError, which OdbcCheck and each wrapper raise on
 * failure. Handles are allocated under their parent (environment, then connection, then
 * statement), and a failed allocation is explained by the parent's diagnostics. TOdbcDbc connects
 * without prompting and reads driver information. TOdbcTransaction turns auto-commit off when it
 * is built and turns it back on when it commits or rolls back.
 */
#include "Source/Data/OdbcHandles_RV.h"

#include <QVarLengthArray>

std::vector<TOdbcDiagnostic> OdbcDiagnostics(SQLSMALLINT handleType, SQLHANDLE handle, bool narrow) {
  std::vector<TOdbcDiagnostic> result;
  if (handle == SQL_NULL_HANDLE) return result;
  // The loop's only condition is 'narrow'. With narrow set, records are read through the ANSI API
  // until a call fails, and the function returns from inside the loop. So the W loop below runs
  // only when narrow is false.
  for (SQLSMALLINT record = 1; narrow; ++record) {
    SQLCHAR state[6] = {};
    SQLINTEGER native = 0;
    QVarLengthArray<SQLCHAR, 2048> text(2048);
    SQLSMALLINT textLength = 0;
    // Records are numbered from 1. The call stops succeeding past the last record, which ends the
    // loop.
    SQLRETURN rc = SQLGetDiagRec(handleType, handle, record, state, &native, text.data(), SQLSMALLINT(text.size()), &textLength);
    // textLength is the full message length, not counting the terminator. For example, a 3000-byte
    // message overflows the 2048-byte buffer, so the buffer grows to 3001 and the record is read
    // again.
    if (rc == SQL_SUCCESS_WITH_INFO && textLength >= text.size()) {
      text.resize(textLength + 1);
      rc = SQLGetDiagRec(handleType, handle, record, state, &native, text.data(), SQLSMALLINT(text.size()), &textLength);
    }
    if (!SQL_SUCCEEDED(rc)) return result;
    TOdbcDiagnostic d;
    // A SQLSTATE is five ASCII characters, and the sixth byte is the terminator.
    d.SqlState = QString::fromLatin1(reinterpret_cast<const char*>(state), 5);
    d.NativeError = int(native);
    d.Text =
        QString::fromUtf8(reinterpret_cast<const char*>(text.data()), qMin<qsizetype>(textLength, text.size() - 1)).trimmed();
    result.push_back(std::move(d));
  }
  for (SQLSMALLINT record = 1;; ++record) {
    SQLWCHAR state[6] = {};
    SQLINTEGER native = 0;
    QVarLengthArray<SQLWCHAR, 1024> text(1024);
    SQLSMALLINT textLength = 0;
    SQLRETURN rc = SQLGetDiagRecW(handleType, handle, record, state, &native, text.data(), SQLSMALLINT(text.size()), &textLength);
    if (rc == SQL_SUCCESS_WITH_INFO && textLength >= text.size()) {
      // The message was longer than the buffer: ask again with room for all of it.
      text.resize(textLength + 1);
      rc = SQLGetDiagRecW(handleType, handle, record, state, &native, text.data(), SQLSMALLINT(text.size()), &textLength);
    }
    if (!SQL_SUCCEEDED(rc)) break;
    TOdbcDiagnostic d;
    d.SqlState = OdbcString(state, 5);
    d.NativeError = int(native);
    d.Text = OdbcString(text.data(), qMin<qsizetype>(textLength, text.size() - 1)).trimmed();
    result.push_back(std::move(d));
  }
  return result;
}

void RaiseOdbcError(SQLSMALLINT handleType, SQLHANDLE handle, const QString& context, bool narrow) {
  const std::vector<TOdbcDiagnostic> records = OdbcDiagnostics(handleType, handle, narrow);
  // Without any record there is no driver text, so the caller's context names the failed step.
  if (records.empty()) throw EDatabaseError(QStringLiteral("%1 failed without a diagnostic message").arg(context));
  QStringList texts, diagnostics;
  for (const TOdbcDiagnostic& d : records) {
    // Repeated texts appear once in the message, but every record stays in the diagnostics list.
    if (!texts.contains(d.Text)) texts << d.Text;
    diagnostics << QStringLiteral("[%1] (%2) %3").arg(d.SqlState).arg(d.NativeError).arg(d.Text);
  }
  throw EDatabaseError(texts.join(QLatin1Char('\n')), records.front().SqlState, diagnostics, records.front().NativeError);
}

// ---- TOdbcHandle ----

void TOdbcHandle::Reset() noexcept {
  if (FHandle != SQL_NULL_HANDLE) {
    SQLFreeHandle(FType, FHandle);
    FHandle = SQL_NULL_HANDLE;
  }
}

SQLHANDLE TOdbcHandle::Allocate(SQLSMALLINT type, SQLSMALLINT parentType, SQLHANDLE parent) {
  SQLHANDLE handle = SQL_NULL_HANDLE;
  const SQLRETURN rc = SQLAllocHandle(type, parent, &handle);
  if (!SQL_SUCCEEDED(rc)) {
    // An environment has no parent, so there are no diagnostics to read when it cannot be
    // allocated.
    if (parent == SQL_NULL_HANDLE)
      throw EDatabaseError(QStringLiteral("The ODBC driver manager could not allocate an environment"));
    RaiseOdbcError(parentType, parent, QStringLiteral("Allocating an ODBC handle"));
  }
  return handle;
}

// ---- TOdbcEnv ----

TOdbcEnv TOdbcEnv::Create() {
  TOdbcEnv env(Allocate(SQL_HANDLE_ENV, 0, SQL_NULL_HANDLE));
  // ODBC requires the version to be set on the environment before any connection handle is
  // allocated from it.
  OdbcCheck(SQLSetEnvAttr(env.Handle(), SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0), SQL_HANDLE_ENV,
            env.Get(), "Setting the ODBC version");
  return env;
}

// ---- TOdbcDbc ----

TOdbcDbc TOdbcDbc::Create(const TOdbcEnv& env) { return TOdbcDbc(Allocate(SQL_HANDLE_DBC, SQL_HANDLE_ENV, env.Get())); }

void TOdbcDbc::DriverConnect(const QString& connectionString, bool narrow) {
  SQLRETURN rc;
  SQLSMALLINT outLength = 0;
  if (narrow) {
    QByteArray text = connectionString.toUtf8();
    SQLCHAR out[2048];
    // The out buffer receives the completed connection string, which is not used afterwards.
    rc = SQLDriverConnect(Handle(), nullptr, reinterpret_cast<SQLCHAR*>(text.data()), SQLSMALLINT(text.size()), out,
                          SQLSMALLINT(sizeof(out)), &outLength, SQL_DRIVER_NOPROMPT);
  } else {
    // The copy gives OdbcText a QString of its own to point into.
    QString text = connectionString;  // SQLDriverConnectW takes a non-const pointer
    SQLWCHAR out[1024];
    rc = SQLDriverConnectW(Handle(), nullptr, OdbcText(text), OdbcTextLength<SQLSMALLINT>(text), out, SQLSMALLINT(std::size(out)),
                           &outLength, SQL_DRIVER_NOPROMPT);
  }
  // FConnected is set only after the check passes. After a failed connect, Disconnect therefore
  // skips SQLDisconnect.
  OdbcCheck(rc, SQL_HANDLE_DBC, Get(), "Connecting to the data source", false, narrow);
  FConnected = true;
}

void TOdbcDbc::Disconnect() noexcept {
  if (FConnected && Get() != SQL_NULL_HANDLE) {
    SQLDisconnect(Handle());
  }
  FConnected = false;
}

QString TOdbcDbc::InfoText(SQLUSMALLINT infoType) const {
  SQLWCHAR buffer[512] = {};
  SQLSMALLINT length = 0;
  OdbcCheck(SQLGetInfoW(Handle(), infoType, buffer, sizeof(buffer), &length), SQL_HANDLE_DBC, Get(),
            "Reading connection information");
  // SQLGetInfoW reports the length in bytes. For example, 20 bytes is 10 characters. When the
  // value was cut, the count is capped at the 511 characters that fit before the terminator.
  const qsizetype chars = qMin<qsizetype>(length / qsizetype(sizeof(SQLWCHAR)), std::size(buffer) - 1);
  return OdbcString(buffer, chars);
}

SQLUSMALLINT TOdbcDbc::InfoSmallInt(SQLUSMALLINT infoType) const {
  SQLUSMALLINT value = 0;
  OdbcCheck(SQLGetInfoW(Handle(), infoType, &value, sizeof(value), nullptr), SQL_HANDLE_DBC, Get(),
            "Reading connection information");
  return value;
}

SQLUINTEGER TOdbcDbc::InfoInteger(SQLUSMALLINT infoType) const {
  SQLUINTEGER value = 0;
  OdbcCheck(SQLGetInfoW(Handle(), infoType, &value, sizeof(value), nullptr), SQL_HANDLE_DBC, Get(),
            "Reading connection information");
  return value;
}

void TOdbcDbc::SetAttribute(SQLINTEGER attribute, SQLULEN value) {
  // ODBC passes an integer attribute as the pointer value itself, not as a pointer to it.
  OdbcCheck(SQLSetConnectAttrW(Handle(), attribute, reinterpret_cast<SQLPOINTER>(value), SQL_IS_UINTEGER), SQL_HANDLE_DBC, Get(),
            "Setting a connection attribute");
}

// ---- TOdbcStmt ----

TOdbcStmt TOdbcStmt::Create(const TOdbcDbc& dbc, bool narrow) {
  return TOdbcStmt(Allocate(SQL_HANDLE_STMT, SQL_HANDLE_DBC, dbc.Get()), narrow);
}

void TOdbcStmt::CloseCursor() noexcept {
  // SQL_CLOSE ends the open cursor and drops pending results. The handle stays allocated.
  if (Get() != SQL_NULL_HANDLE) SQLFreeStmt(Handle(), SQL_CLOSE);
}

// ---- TOdbcTransaction ----

TOdbcTransaction::TOdbcTransaction(TOdbcDbc& dbc) : FDbc(dbc) { FDbc.SetAttribute(SQL_ATTR_AUTOCOMMIT, SQL_AUTOCOMMIT_OFF); }

TOdbcTransaction::~TOdbcTransaction() {
  if (!FActive || !FDbc.Connected()) return;
  // Leaving without a commit: roll back, and never throw from here.
  SQLEndTran(SQL_HANDLE_DBC, FDbc.Handle(), SQL_ROLLBACK);
  SQLSetConnectAttrW(FDbc.Handle(), SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), SQL_IS_UINTEGER);
}

void TOdbcTransaction::Commit() { End(SQL_COMMIT); }

void TOdbcTransaction::Rollback() { End(SQL_ROLLBACK); }

void TOdbcTransaction::End(SQLSMALLINT completion) {
  if (!FActive) return;
  // FActive is cleared before the call. A second Commit or Rollback then does nothing, and the
  // destructor does not roll back again after End has thrown.
  FActive = false;
  const SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, FDbc.Handle(), completion);
  if (!SQL_SUCCEEDED(rc)) {
    // Read the diagnostics before the attribute call clears them; then restore auto-commit.
    try {
      RaiseOdbcError(SQL_HANDLE_DBC, FDbc.Get(),
                     completion == SQL_COMMIT ? QStringLiteral("Commit") : QStringLiteral("Rollback"));
    } catch (...) {
      // Under ODBC, turning auto-commit on while a transaction is open commits it. The failed
      // commit is therefore rolled back first.
      if (completion == SQL_COMMIT) SQLEndTran(SQL_HANDLE_DBC, FDbc.Handle(), SQL_ROLLBACK);
      SQLSetConnectAttrW(FDbc.Handle(), SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), SQL_IS_UINTEGER);
      throw;
    }
  }
  // On success a failure to restore auto-commit raises, unlike on the error path above.
  FDbc.SetAttribute(SQL_ATTR_AUTOCOMMIT, SQL_AUTOCOMMIT_ON);
}
