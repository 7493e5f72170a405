#pragma once
// Reading PostgreSQL results into a table: the field each result column becomes (the type code,
// size, precision and scale the ODBC path gives the same column), and the values of binary or
// text results and of COPY data decoded straight into the table's columns, each equal to the
// value the ODBC path reads.

#include "Source/Data/DataTypes_RV.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

class TMemData;
class TMemDataWriter;

// How a column's values are decoded.
enum TPgValueKind {
  pvBool,
  pvInt2,
  pvInt4,
  pvInt8,
  pvOid,
  pvFloat4,
  pvFloat8,
  pvNumeric,
  pvText,  // text, varchar, bpchar, name, json, "char"
  pvJsonb,
  pvBytea,
  pvDate,
  pvTime,
  pvTimestamp,
  pvTimestampTz,
  pvUuid,
  pvOther  // read in text only (intervals, arrays, network addresses, ...)
};

// One result column: what the server describes, and the field it becomes.
struct TPgColumn {
  QString Name;
  quint32 TypeOid = 0;
  int TypeMod = -1;
  quint32 Table = 0;  // the table a plain column comes from, 0 for an expression
  int TableColumn = 0;  // its column number there
  TPgValueKind Kind = pvOther;
  TFieldType Type = ftWideString;
  int Size = 0, Precision = 0, Scale = 0;
  bool Required = false, AutoIncrement = false;
  // A numeric expression without a declared precision: the ODBC path sizes it by the values
  // read (SetScaleFromValues).
  bool ScaleFromValues = false;
};

// The decoding of a type; pvOther for a type whose values are read only in text.
TPgValueKind PgValueKindOf(quint32 typeOid);
// Sets the column's Kind, Type, Size, Precision and Scale from its type and modifier.
void DescribePgColumn(TPgColumn& column);
// Sets the size and scale of the ScaleFromValues columns of a table read whole as the ODBC path
// sets them: the longest text of a value (at least 28) and the most digits after the point (6
// without rows).
void SetScaleFromValues(TMemData& table, const std::vector<TPgColumn>& columns);
// A new closed table with RecId and one field per column.
std::unique_ptr<TMemData> CreatePgTable(const std::vector<TPgColumn>& columns);

// Writes values of the columns into a writer's fields 1..n, from the binary or the text format.
class TPgValueWriter {
public:
  TPgValueWriter(const std::vector<TPgColumn>& columns, bool binary);
  // The value of a column (0-based) in the current row; data nullptr: NULL. Raises
  // EDatabaseError when the value cannot be read as its type.
  void Write(TMemDataWriter& w, int column, const char* data, qsizetype length);
  bool Binary() const { return FBinary; }

private:
  void WriteBinary(TMemDataWriter& w, int column, const char* data, qsizetype length);
  void WriteText(TMemDataWriter& w, int column, const char* data, qsizetype length);
  [[noreturn]] void Unreadable(int column, const char* data, qsizetype length) const;

  const std::vector<TPgColumn>& FColumns;
  bool FBinary;
  QString FText;  // reused for decimal text
  QByteArray FBytes;  // reused for decoded bytes
};

// The rows of COPY ... TO STDOUT data, one CopyData message at a time: the binary format (header,
// tuples, trailer) or the text format (one line per row, tab between values, \N for NULL).
class TPgCopyParser {
public:
  TPgCopyParser(TPgValueWriter& values, int columnCount);
  // Writes the rows of one message (BeginRow to EndRow each); returns how many. Raises
  // EDatabaseError on data that is not what the format says.
  int Parse(const char* data, qsizetype length, TMemDataWriter& w);
  bool Ended() const { return FEnded; }  // the binary trailer was met

private:
  int ParseBinary(const char* data, qsizetype length, TMemDataWriter& w);
  int ParseText(const char* data, qsizetype length, TMemDataWriter& w);

  TPgValueWriter& FValues;
  int FColumnCount;
  bool FHeaderRead = false;
  bool FEnded = false;
  QByteArray FValue;  // one text value with its escapes decoded
};
