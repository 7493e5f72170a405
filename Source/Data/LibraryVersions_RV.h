#pragma once
// The versions of the libraries the program runs on, as each reports itself at run time (empty
// when a library does not tell).

#include <QString>

class TLibraryVersions {
public:
  static QString Qt();
  static QString Sqlite();
  // The ODBC driver manager's own version, asked of a fresh environment handle.
  static QString UnixOdbc();
};
