/*
 * Asks Qt, SQLite and the unixODBC driver manager for their versions at run time, each on its own,
 * with an empty text when one gives none.
 */
#include "Source/Data/LibraryVersions_RV.h"

#include <QtGlobal>
#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>

QString TLibraryVersions::Qt() { return QString::fromLatin1(qVersion()); }

QString TLibraryVersions::Sqlite() { return QString::fromLatin1(sqlite3_libversion()); }

QString TLibraryVersions::UnixOdbc() {
#ifdef SQL_ATTR_UNIXODBC_VERSION
  SQLHENV env = SQL_NULL_HENV;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) return QString();
  char version[64] = {};
  SQLINTEGER length = 0;
  // One byte less than the buffer is offered, so the zeroed last byte always ends the text that
  // fromLatin1 reads.
  const SQLRETURN rc = SQLGetEnvAttr(env, SQL_ATTR_UNIXODBC_VERSION, version, SQLINTEGER(sizeof version - 1), &length);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  if (!SQL_SUCCEEDED(rc)) return QString();
  return QString::fromLatin1(version).trimmed();
#else
  return QString();
#endif
}
