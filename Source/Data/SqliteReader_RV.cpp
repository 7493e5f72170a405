#include "Source/Data/SqliteReader_RV.h"

#include "Library/quenbyJobProgress.h"
#include "Source/Data/DbConnection_RV.h"
#include "Source/Data/MemColumn_RV.h"
#include "Source/Data/MemData_RV.h"
#include "Source/Data/SqliteConnection_RV.h"
#include "Source/Data/TextBytes_RV.h"

#include <QDateTime>
#include <QLocale>
#include <QStringDecoder>
#include <sqlite3.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <optional>
#include <vector>

bool SqliteStep(sqlite3* db, sqlite3_stmt* s) {
  const int rc = sqlite3_step(s);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  RaiseSqliteError(db, rc);
}

TSqliteStatement::~TSqliteStatement() { sqlite3_finalize(S); }

namespace {

// The shortest text that reads back as the same double, in plain positional notation.
QString DecimalTextOfDouble(double d) {
  if (std::isnan(d)) return QStringLiteral("NaN");
  if (std::isinf(d)) return d > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
  return QString::number(d, 'f', QLocale::FloatingPointShortest);
}

bool IsDecimalText(QByteArrayView t) {
  qsizetype i = 0, n = t.size();
  if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
  qsizetype digits = 0;
  while (i < n && t[i] >= '0' && t[i] <= '9') ++i, ++digits;
  if (i < n && t[i] == '.') {
    ++i;
    while (i < n && t[i] >= '0' && t[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < n && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
    qsizetype e = 0;
    while (i < n && t[i] >= '0' && t[i] <= '9') ++i, ++e;
    if (e == 0) return false;
  }
  return i == n;
}

// SQLite keeps an INTEGER column's values as 64-bit integers; dates as text, Julian day numbers
// (REAL) or Unix seconds (INTEGER).
TTimeStamp TimeStampOfUnixSeconds(qint64 secs) { return TTimeStamp::FromDateTime(QDateTime::fromSecsSinceEpoch(secs, Qt::UTC)); }

TTimeStamp TimeStampOfJulianDay(double jd) {
  const double days = std::floor(jd + 0.5);
  const double dayFraction = jd + 0.5 - days;
  const QDate date = QDate::fromJulianDay(qint64(days));
  qint64 ns = qint64(std::llround(dayFraction * 86400.0 * 1000.0)) * 1000000;  // to the millisecond
  TTimeStamp ts = TTimeStamp::FromDate(date);
  const qint64 secs = ns / 1000000000;
  ts.Hour = quint8(secs / 3600);
  ts.Minute = quint8(secs / 60 % 60);
  ts.Second = quint8(secs % 60);
  ts.Fraction = quint32(ns % 1000000000);
  return ts;
}

// One result cell as SQLite hands it over: the storage class, the number, and the bytes (of a text
// or a blob, or the text SQLite makes of a number where the field's kind needs it).
struct TRawCell {
  int Type = SQLITE_NULL;
  qint64 Int = 0;
  double Dbl = 0;
  const char* Data = nullptr;
  qsizetype Size = 0;
};

// Whether converting a number into a field of this kind reads the number's text.
inline bool NeedsNumberText(int type, TStorageKind kind) {
  if (kind == skBlob) return true;
  if (type == SQLITE_INTEGER)
    return kind != skInt64 && kind != skDouble && kind != skBool && kind != skDecimal && kind != skTimeStamp;
  return kind == skInt64;  // a float that is no whole number: its text goes into the error
}

// Takes a cell of the current row; the bytes stay valid until the statement steps on.
inline void CaptureCell(sqlite3_stmt* s, int col, TStorageKind kind, TRawCell& c) {
  sqlite3_value* v = sqlite3_column_value(s, col);
  c.Type = sqlite3_value_type(v);
  c.Data = nullptr;
  c.Size = 0;
  switch (c.Type) {
    case SQLITE_NULL: return;
    case SQLITE_INTEGER:
      c.Int = sqlite3_value_int64(v);
      c.Dbl = double(c.Int);
      break;
    case SQLITE_FLOAT: c.Dbl = sqlite3_value_double(v); break;
    case SQLITE_BLOB:
      if (kind == skBlob) {
        c.Data = static_cast<const char*>(sqlite3_value_blob(v));
        c.Size = sqlite3_value_bytes(v);
        return;
      }
      [[fallthrough]];
    default:
      c.Data = reinterpret_cast<const char*>(sqlite3_value_text(v));
      c.Size = sqlite3_value_bytes(v);
      return;
  }
  if (NeedsNumberText(c.Type, kind)) {
    c.Data = reinterpret_cast<const char*>(sqlite3_value_text(v));
    c.Size = sqlite3_value_bytes(v);
  }
}

// Writes cells into the writer, converting SQLite's storage class to the field's kind without
// loss; a value that cannot be held raises.
class TCellReader {
public:
  void Write(const TRawCell& c, TStorageKind kind, TMemDataWriter& w, int field, const QString& fieldName) {
    const int type = c.Type;
    if (type == SQLITE_NULL) {
      w.SetNull(field);
      return;
    }
    switch (kind) {
      case skInt64:
        if (type == SQLITE_INTEGER) {
          w.SetInt64(field, c.Int);
          return;
        }
        if (type == SQLITE_FLOAT) {
          const double d = c.Dbl;
          if (d == std::trunc(d) && std::fabs(d) < 9.2e18) {
            w.SetInt64(field, qint64(d));
            return;
          }
        } else {
          bool ok = false;
          const qint64 v = Decode(Bytes(c)).toString().trimmed().toLongLong(&ok);
          if (ok) {
            w.SetInt64(field, v);
            return;
          }
        }
        break;
      case skDouble:
        if (type == SQLITE_FLOAT || type == SQLITE_INTEGER) {
          w.SetDouble(field, c.Dbl);
          return;
        } else {
          bool ok = false;
          const double v = Decode(Bytes(c)).toString().trimmed().toDouble(&ok);
          if (ok) {
            w.SetDouble(field, v);
            return;
          }
        }
        break;
      case skBool:
        if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
          w.SetBool(field, c.Dbl != 0);
          return;
        } else {
          const QString t = Decode(Bytes(c)).toString().trimmed().toLower();
          if (t == QLatin1String("true") || t == QLatin1String("t") || t == QLatin1String("yes") || t == QLatin1String("1")) {
            w.SetBool(field, true);
            return;
          }
          if (t == QLatin1String("false") || t == QLatin1String("f") || t == QLatin1String("no") || t == QLatin1String("0")) {
            w.SetBool(field, false);
            return;
          }
        }
        break;
      case skDecimal:
        if (type == SQLITE_INTEGER) {
          w.SetText(field, QString::number(c.Int));
          return;
        }
        if (type == SQLITE_FLOAT) {
          const double d = c.Dbl;
          if (std::isfinite(d)) {
            // The shortest positional text that reads back as the same double.
            char buffer[400];
            const auto r = std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::fixed);
            if (r.ec == std::errc()) {
              w.SetUtf8(field, buffer, r.ptr - buffer);
              return;
            }
          }
          w.SetText(field, DecimalTextOfDouble(d));
          return;
        } else {
          const QByteArrayView bytes = Bytes(c).trimmed();
          const QLatin1StringView nonFinite = NonFiniteDecimalText(Decode(bytes));
          if (!nonFinite.isEmpty()) {
            w.SetText(field, QString(nonFinite));
            return;
          }
          if (IsDecimalText(bytes)) {
            if (bytes.contains('e') || bytes.contains('E')) w.SetText(field, PlainDecimalText(Decode(bytes)));
            else w.SetUtf8(field, bytes.data(), bytes.size());
            return;
          }
        }
        break;
      case skTimeStamp:
        if (type == SQLITE_TEXT || type == SQLITE_BLOB) {
          TTimeStamp ts;
          if (ParseDbTimeStamp(Bytes(c), ts)) {
            w.SetTimeStamp(field, ts);
            return;
          }
        } else if (type == SQLITE_INTEGER) {
          w.SetTimeStamp(field, TimeStampOfUnixSeconds(c.Int));
          return;
        } else {
          w.SetTimeStamp(field, TimeStampOfJulianDay(c.Dbl));
          return;
        }
        break;
      case skBlob:
        if (type == SQLITE_BLOB || type == SQLITE_TEXT) {
          w.SetBytes(field, Bytes(c));
        } else {
          w.SetBytes(field, Bytes(c));  // a number: its text
        }
        return;
      case skText:
      default:
        if (type == SQLITE_FLOAT) {
          w.SetText(field, QString::number(c.Dbl, 'g', QLocale::FloatingPointShortest));
        } else {
          const QByteArrayView bytes = Bytes(c);
          w.SetUtf8(field, bytes.data(), bytes.size());
        }
        return;
    }
    throw EDatabaseError(QStringLiteral("The value \"%1\" of the column \"%2\" does not fit its declared type")
                             .arg(QString::fromUtf8(Bytes(c)), fieldName));
  }

private:
  static QByteArrayView Bytes(const TRawCell& c) { return QByteArrayView(c.Data, c.Size); }

  // UTF-8 to UTF-16 into a buffer that is reused cell after cell.
  QStringView Decode(QByteArrayView bytes) {
    if (FBuffer.size() < bytes.size()) FBuffer.resize(bytes.size() * 2 + 16);
    QChar* out = FBuffer.data();
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    for (; i < n && p[i] < 0x80; ++i) out[i] = QChar(p[i]);  // ASCII, the usual case
    if (i == n) return QStringView(out, n);
    const char16_t* end = DecodeUtf8Bytes(bytes.data() + i, n - i, reinterpret_cast<char16_t*>(out + i));
    return QStringView(reinterpret_cast<const char16_t*>(out), end - reinterpret_cast<const char16_t*>(out));
  }

  QString FBuffer;
};

// Rows captured from the statement, a block at a time: each cell packed into 24 bytes, the bytes
// of texts and blobs one after the other. Written into the table a field at a time (WriteBatch).
struct TBatch {
  static constexpr int Capacity = 1024;
  static_assert(ReadReportRows % Capacity == 0);
  struct TPackedCell {
    qint64 Value;  // SQLITE_INTEGER: the integer; SQLITE_FLOAT: the double's bits
    qint64 Offset;  // where the cell's bytes start in Bytes
    qint32 Size;  // the bytes' length, -1 when the cell has none
    qint32 Type;  // SQLite's storage class
  };
  std::vector<TPackedCell> Cells;  // Capacity rows of the result's cells
  std::vector<char> Bytes;
  int Rows = 0;

  void Reset(int columns) {
    Cells.resize(size_t(Capacity) * size_t(columns));
    Bytes.reserve(size_t(Capacity) * 64);
    Clear();
  }
  void Clear() {
    Bytes.clear();
    Rows = 0;
  }
  // Appends the statement's current row; the caller writes the batch once Rows reaches Capacity.
  void Capture(sqlite3_stmt* s, const std::vector<TStorageKind>& kinds) {
    const int count = int(kinds.size());
    TRawCell cell;
    TPackedCell* out = Cells.data() + size_t(Rows) * size_t(count);
    for (int i = 0; i < count; ++i, ++out) {
      CaptureCell(s, i, kinds[size_t(i)], cell);
      out->Type = cell.Type;
      out->Value = cell.Type == SQLITE_FLOAT ? std::bit_cast<qint64>(cell.Dbl) : cell.Int;
      if (cell.Data) {
        out->Offset = qint64(Bytes.size());
        out->Size = qint32(cell.Size);
        Bytes.insert(Bytes.end(), cell.Data, cell.Data + cell.Size);
      } else {
        out->Size = -1;
      }
    }
    ++Rows;
  }
  TRawCell Cell(const TPackedCell& p) const {
    TRawCell cell;
    cell.Type = p.Type;
    if (p.Type == SQLITE_INTEGER) {
      cell.Int = p.Value;
      cell.Dbl = double(p.Value);
    } else if (p.Type == SQLITE_FLOAT) {
      cell.Dbl = std::bit_cast<double>(p.Value);
    }
    if (p.Size >= 0) {
      cell.Data = Bytes.data() + p.Offset;
      cell.Size = p.Size;
    }
    return cell;
  }
};

// The usual cells straight into the column, as TCellReader::Write would store them: a NULL, a
// number of a number field, a text of a text field, a decimal's plain text, a date-time's text.
// False for every other cell, which then goes through TCellReader.
inline bool WriteUsualCell(TMemColumn& c, TStorageKind kind, const TBatch::TPackedCell& p, const char* bytes) {
  if (p.Type == SQLITE_NULL) {
    c.AppendNull();
    return true;
  }
  switch (kind) {
    case skInt64:
      if (p.Type != SQLITE_INTEGER) return false;
      c.AppendInt64(p.Value);
      return true;
    case skDouble:
      if (p.Type == SQLITE_FLOAT) c.AppendDouble(std::bit_cast<double>(p.Value));
      else if (p.Type == SQLITE_INTEGER) c.AppendDouble(double(p.Value));
      else return false;
      return true;
    case skBool:
      if (p.Type == SQLITE_FLOAT) c.AppendBool(std::bit_cast<double>(p.Value) != 0);
      else if (p.Type == SQLITE_INTEGER) c.AppendBool(double(p.Value) != 0);
      else return false;
      return true;
    case skText:
      if (p.Type != SQLITE_TEXT) return false;
      c.AppendUtf8(bytes + p.Offset, p.Size);
      return true;
    case skDecimal: {
      if (p.Type != SQLITE_TEXT) return false;
      const QByteArrayView text = QByteArrayView(bytes + p.Offset, p.Size).trimmed();
      if (!IsDecimalText(text) || text.contains('e') || text.contains('E')) return false;
      c.AppendUtf8(text.data(), text.size());
      return true;
    }
    case skTimeStamp: {
      if (p.Type != SQLITE_TEXT) return false;
      TTimeStamp ts;
      if (!ParseDbTimeStamp(QByteArrayView(bytes + p.Offset, p.Size), ts)) return false;
      c.AppendStamp(ts);
      return true;
    }
    default: return false;
  }
}

// Writes the batch's rows into the table a field at a time: one column's appends follow each
// other, and the per-cell work is one switch.
void WriteBatch(const TBatch& b, const std::vector<TStorageKind>& kinds, const QStringList& names, TMemDataWriter& w,
                TCellReader& reader) {
  const int count = int(kinds.size());
  w.BeginBlock(b.Rows);
  for (int i = 0; i < count; ++i) {
    const TStorageKind kind = kinds[size_t(i)];
    TMemColumn& c = w.BlockColumn(i + 1);
    const bool direct = c.Kind() == kind;
    const TBatch::TPackedCell* p = b.Cells.data() + i;
    for (int r = 0; r < b.Rows; ++r, p += count) {
      if (direct && WriteUsualCell(c, kind, *p, b.Bytes.data())) continue;
      w.BlockRow(r);
      reader.Write(b.Cell(*p), kind, w, i + 1, names[i]);
    }
  }
  w.EndBlock();
}

}  // namespace

void ReadSqliteRows(sqlite3* db, sqlite3_stmt* s, bool haveRow, const std::vector<TStorageKind>& kinds, const QStringList& names,
                    TMemDataWriter& writer) {
  TCellReader reader;
  TBatch batch;
  batch.Reset(int(kinds.size()));
  qint64 rows = 0;
  for (; haveRow; haveRow = SqliteStep(db, s)) {
    batch.Capture(s, kinds);
    if (batch.Rows == TBatch::Capacity) {
      WriteBatch(batch, kinds, names, writer, reader);
      batch.Clear();
      rows += TBatch::Capacity;
      if (rows % ReadReportRows == 0) ReportJobProgress(QStringLiteral("rows read"), rows);
    }
  }
  if (batch.Rows > 0) WriteBatch(batch, kinds, names, writer, reader);
}

bool ReadSqliteRowBlock(sqlite3* db, sqlite3_stmt* s, bool haveRow, const std::vector<TStorageKind>& kinds,
                        const QStringList& names, TMemDataWriter& writer, int maxRows) {
  TCellReader reader;
  TBatch batch;
  batch.Reset(int(kinds.size()));
  for (int rows = 0; haveRow && rows < maxRows; haveRow = SqliteStep(db, s), ++rows) {
    batch.Capture(s, kinds);
    if (batch.Rows == TBatch::Capacity) {
      WriteBatch(batch, kinds, names, writer, reader);
      batch.Clear();
    }
  }
  if (batch.Rows > 0) WriteBatch(batch, kinds, names, writer, reader);
  return haveRow;
}
