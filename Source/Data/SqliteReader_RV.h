#pragma once
// Reading the rows of a SQLite statement into a table. Cells are captured a block of rows at a
// time and written a field at a time, each converted from SQLite's storage class to its field's
// kind without loss.

#include "Source/Data/DataTypes_RV.h"

#include <QStringList>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
class TMemDataWriter;

// Steps the statement: true on a row, false at its end; raises the connection's error otherwise.
bool SqliteStep(sqlite3* db, sqlite3_stmt* s);

// A prepared statement, finalised when it goes.
class TSqliteStatement {
public:
  TSqliteStatement() = default;
  ~TSqliteStatement();
  TSqliteStatement(const TSqliteStatement&) = delete;
  TSqliteStatement& operator=(const TSqliteStatement&) = delete;
  sqlite3_stmt* S = nullptr;
};

// Writes the statement's rows, from its current one when haveRow and on to the end, into the
// writer's table; kinds and names are the table's data fields 1..n in result column order. A
// value that its field cannot hold raises, naming the value and the field. Reports "rows read"
// every ReadReportRows rows (DbConnection_RV.h); a stop on request leaves the rows written so far.
void ReadSqliteRows(sqlite3* db, sqlite3_stmt* s, bool haveRow, const std::vector<TStorageKind>& kinds, const QStringList& names,
                    TMemDataWriter& writer);
// The same for at most maxRows rows: the statement then sits on the next row. Returns whether it
// sits on a row not read yet.
bool ReadSqliteRowBlock(sqlite3* db, sqlite3_stmt* s, bool haveRow, const std::vector<TStorageKind>& kinds,
                        const QStringList& names, TMemDataWriter& writer, int maxRows);
