#pragma once
// Column storage of the in-memory table: one typed vector per column, a null mask that is only
// allocated once the column receives its first NULL, text kept in one UTF-16 arena with an
// offset and a length per row. Columns are shared between tables through std::shared_ptr and
// copied (detached) by the table before it writes to a shared one.

#include "Source/Data/DataTypes_RV.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <QVariant>
#include <cstdint>
#include <memory>
#include <vector>

// One typed value outside a column: a Locate key, an edit buffer cell, a converted QVariant.
// Only the member of the column's storage kind is meaningful.
struct TCellValue {
  bool Null = true;
  qint64 Int = 0;
  double Dbl = 0;
  bool Bool = false;
  QString Text;        // skText and skDecimal
  TTimeStamp Stamp;
  QByteArray Bytes;
};

// Converts a QVariant to a value of the storage kind. An invalid or null QVariant is NULL; an
// empty text is NULL for every kind but text. Returns false (with a reason) when the value has
// no meaning in that kind ("abc" for a number).
bool VariantToCell(const QVariant& value, TStorageKind kind, TCellValue& out, QString* error = nullptr);
// The QVariant of a value as the table hands it out for a field type (see MemData_RV.h).
QVariant CellToVariant(const TCellValue& cell, TStorageKind kind, TFieldType type);
// Display text: numbers plainly, Booleans "True"/"False", date-times as ISO text, blobs "(BLOB)".
QString CellToDisplayText(const TCellValue& cell, TStorageKind kind, TFieldType type);

// Doubles as the shortest text that reads back as the same number ("-0", "inf", "nan" included).
QString DoubleToText(double value);
bool TextToDouble(QStringView text, double& out);
// Exact decimal text: optional sign, digits, optional point and digits (at least one digit).
bool IsDecimalText(QStringView text);
// Typed equality of two values of one kind; ci applies to text only.
bool CellValuesEqual(const TCellValue& a, const TCellValue& b, TStorageKind kind, bool caseInsensitive);
size_t CellValueHash(const TCellValue& value, TStorageKind kind, bool caseInsensitive);

class TMemColumn {
public:
  explicit TMemColumn(TStorageKind kind);
  // A column of the row numbers start, start + 1, ... (the RecId column); no storage is used
  // while values keep following on.
  static std::shared_ptr<TMemColumn> MakeSequence(qint64 start, int count);
  // A private copy for a table about to write to a shared column; text keeps some spare room
  // so that the first rewrites do not move the whole arena again.
  std::shared_ptr<TMemColumn> Detached() const;

  TStorageKind Kind() const { return FKind; }
  int Count() const { return FCount; }
  bool HasNulls() const { return !FNulls.empty(); }
  bool IsNull(int row) const {
    return !FNulls.empty() && ((FNulls[size_t(row) >> 6] >> (row & 63)) & 1u);
  }

  qint64 Int64(int row) const { return FSeq ? FSeqStart + row : FInts[size_t(row)]; }
  double Double(int row) const { return FDoubles[size_t(row)]; }
  bool Bool(int row) const { return FBools[size_t(row)] != 0; }
  QStringView Text(int row) const {
    return QStringView(FArena.data() + FOffsets[size_t(row)], qsizetype(FLengths[size_t(row)]));
  }
  const TTimeStamp& Stamp(int row) const { return FStamps[size_t(row)]; }
  const QByteArray& Bytes(int row) const { return FBlobs[size_t(row)]; }
  TCellValue Cell(int row) const;

  void Reserve(int rows);
  void AppendNull();
  void AppendNulls(int count);
  void AppendInt64(qint64 value);
  void AppendDouble(double value);
  void AppendBool(bool value);
  void AppendText(QStringView value);
  void AppendStamp(const TTimeStamp& value);
  void AppendBytes(QByteArrayView value);
  void AppendCell(const TCellValue& value);
  // Appends the given rows of a column of the same kind.
  void AppendRows(const TMemColumn& source, const int* rows, int count);
  void Truncate(int count);

  void SetNull(int row);
  void SetCell(int row, const TCellValue& value);

  // Typed equality and hash of a cell against a value of this column's kind (NULL never equal).
  bool CellEquals(int row, const TCellValue& value, bool caseInsensitive) const;
  size_t CellHash(int row, bool caseInsensitive) const;
  // Order for sorting: NULL first, then by value (text case-insensitively, then exactly).
  int CompareRows(int a, int b) const;

  size_t MemoryBytes() const;

private:
  void MarkNull(int row);
  void ClearNull(int row);
  void GrowNullMask();
  void Materialize();
  void CompactArena();
  void PushDefault();

  TStorageKind FKind;
  int FCount = 0;
  std::vector<quint64> FNulls;  // bit set = NULL; empty while the column has no NULL
  bool FSeq = false;
  qint64 FSeqStart = 0;
  std::vector<qint64> FInts;
  std::vector<double> FDoubles;
  std::vector<quint8> FBools;
  std::vector<char16_t> FArena;
  std::vector<qint64> FOffsets;
  std::vector<quint32> FLengths;
  qint64 FGarbage = 0;          // arena characters no row refers to any more
  std::vector<TTimeStamp> FStamps;
  std::vector<QByteArray> FBlobs;
};
