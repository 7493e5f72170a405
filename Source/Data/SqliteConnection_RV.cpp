#include "Source/Data/SqliteConnection_RV.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <sqlite3.h>

#include <atomic>
#include <bit>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

// ---- Errors ----

void RaiseSqliteError(sqlite3* db, int rc, const QString& context) {
  const int code = db ? sqlite3_extended_errcode(db) : rc;
  QString text = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
  if (text.isEmpty()) text = QString::fromUtf8(sqlite3_errstr(rc));
  if (!context.isEmpty()) text = QStringLiteral("%1: %2").arg(context, text);
  const QString state = (code & 0xff) == SQLITE_CONSTRAINT ? QStringLiteral("23000") : QStringLiteral("HY000");
  throw EDatabaseError(text, state, {QStringLiteral("[%1] (%2) %3").arg(state).arg(code).arg(text)}, code);
}

namespace {

// A prepared statement, finalised when it goes.
class TStmt {
public:
  TStmt() = default;
  TStmt(const TStmt&) = delete;
  TStmt& operator=(const TStmt&) = delete;
  ~TStmt() { sqlite3_finalize(S); }
  sqlite3_stmt* S = nullptr;
};

// Prepares the first statement of [sql, end); 'tail' receives where the next one starts.
void Prepare(sqlite3* db, const char* sql, int length, TStmt& stmt, const char** tail) {
  sqlite3_finalize(stmt.S);
  stmt.S = nullptr;
  const int rc = sqlite3_prepare_v2(db, sql, length, &stmt.S, tail);
  if (rc != SQLITE_OK) RaiseSqliteError(db, rc);
}

void PrepareText(sqlite3* db, const QByteArray& sql, TStmt& stmt) {
  Prepare(db, sql.constData(), int(sql.size()), stmt, nullptr);
  if (!stmt.S) throw EDatabaseError(QStringLiteral("The statement is empty"));
}

bool Step(sqlite3* db, sqlite3_stmt* s) {
  const int rc = sqlite3_step(s);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  RaiseSqliteError(db, rc);
}

QString ColumnText(sqlite3_stmt* s, int i) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
  if (!text) return QString();
  return QString::fromUtf8(text, sqlite3_column_bytes(s, i));
}

QVariant ColumnTextOrNull(sqlite3_stmt* s, int i) {
  if (sqlite3_column_type(s, i) == SQLITE_NULL) return QVariant();
  return ColumnText(s, i);
}

// The shortest text that reads back as the same double, in plain positional notation.
QString DecimalTextOfDouble(double d) {
  if (!std::isfinite(d)) return QString::number(d);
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

// The storage classes met in a column without a declared type, over all its rows.
struct TValueClasses {
  bool Integer = false, Float = false, Text = false, Blob = false, WideInteger = false;
  void Add(sqlite3_stmt* s, int col) {
    switch (sqlite3_column_type(s, col)) {
      case SQLITE_INTEGER: {
        Integer = true;
        const qint64 v = sqlite3_column_int64(s, col);
        if (v > (qint64(1) << 53) || v < -(qint64(1) << 53)) WideInteger = true;
        break;
      }
      case SQLITE_FLOAT: Float = true; break;
      case SQLITE_TEXT: Text = true; break;
      case SQLITE_BLOB: Blob = true; break;
      default: break;
    }
  }
  // The type that holds every value met without loss.
  TFieldType Type() const {
    if (Blob) return ftBlob;
    if (Text || (!Integer && !Float)) return ftWideString;  // text, or only NULLs: text holds any value
    if (!Float) return ftLargeint;
    if (!Integer || !WideInteger) return ftFloat;
    return ftFMTBcd;  // integers beyond a double's 53 bits beside floating-point values
  }
};

// SQLite keeps an INTEGER column's values as 64-bit integers; dates as text, Julian day numbers
// (REAL) or Unix seconds (INTEGER).
TTimeStamp TimeStampOfUnixSeconds(qint64 secs) {
  return TTimeStamp::FromDateTime(QDateTime::fromSecsSinceEpoch(secs, Qt::UTC));
}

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
    case SQLITE_INTEGER: c.Int = sqlite3_value_int64(v); c.Dbl = double(c.Int); break;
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
  TCellReader() : FDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless) {}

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
    QChar* end = FDecoder.appendToBuffer(out + i, bytes.sliced(i));
    return QStringView(out, end - out);
  }

  QStringDecoder FDecoder;
  QString FBuffer;
};

// Reading a long result on two threads: this one steps the statement and copies each row's cells
// into batches; a worker converts the batches into the table's columns, in order. The connection
// is used by this thread only; the writer by the worker only, until Finish or the destructor has
// joined it. An error of the worker (a value that does not fit) comes out of Add or Finish.
class TRowPipeline {
public:
  static constexpr int AfterRows = 4096;  // rows read on one thread before a pipeline pays

  TRowPipeline(const std::vector<TStorageKind>& kinds, const QStringList& names, TMemDataWriter& writer)
      : FKinds(kinds), FNames(names), FWriter(writer), FCount(int(kinds.size())) {
    for (int i = 0; i < Batches; ++i) {
      FBatches[i].Cells.resize(size_t(BatchRows) * size_t(FCount));
      FBatches[i].Bytes.reserve(size_t(BatchRows) * 64);
      FFree.push_back(i);
    }
    FWorker = std::thread([this] { Run(); });
  }
  ~TRowPipeline() { Stop(); }

  void Add(sqlite3_stmt* s) {
    if (FCurrent < 0) Take();
    TBatch& b = FBatches[FCurrent];
    TRawCell cell;
    TPackedCell* out = b.Cells.data() + size_t(b.Rows) * size_t(FCount);
    for (int i = 0; i < FCount; ++i, ++out) {
      CaptureCell(s, i, FKinds[size_t(i)], cell);
      out->Type = cell.Type;
      out->Value = cell.Type == SQLITE_FLOAT ? std::bit_cast<qint64>(cell.Dbl) : cell.Int;
      if (cell.Data) {
        out->Offset = qint64(b.Bytes.size());
        out->Size = qint32(cell.Size);
        b.Bytes.insert(b.Bytes.end(), cell.Data, cell.Data + cell.Size);
      } else {
        out->Size = -1;
      }
    }
    if (++b.Rows == BatchRows) Hand();
  }

  void Finish() {
    if (FCurrent >= 0 && FBatches[FCurrent].Rows > 0) Hand();
    Stop();
    if (FError) std::rethrow_exception(FError);
  }

private:
  static constexpr int BatchRows = 1024;
  static constexpr int Batches = 4;
  // A captured cell in a batch: 24 bytes instead of a TRawCell and an offset, so that a batch
  // crosses from this thread's cache to the worker's in fewer lines.
  struct TPackedCell {
    qint64 Value;   // SQLITE_INTEGER: the integer; SQLITE_FLOAT: the double's bits
    qint64 Offset;  // where the cell's bytes start in Bytes
    qint32 Size;    // the bytes' length, -1 when the cell has none
    qint32 Type;    // SQLite's storage class
  };
  struct TBatch {
    std::vector<TPackedCell> Cells;  // BatchRows rows of FCount cells
    std::vector<char> Bytes;
    int Rows = 0;
  };

  // A free batch for this thread to fill.
  void Take() {
    std::unique_lock<std::mutex> lock(FMutex);
    FFreed.wait(lock, [this] { return !FFree.empty() || FError; });
    if (FError) {
      lock.unlock();
      Stop();
      std::rethrow_exception(FError);
    }
    FCurrent = FFree.front();
    FFree.pop_front();
  }

  void Hand() {
    {
      std::lock_guard<std::mutex> lock(FMutex);
      FReady.push_back(FCurrent);
    }
    FCurrent = -1;
    FFilled.notify_one();
  }

  void Stop() {
    {
      std::lock_guard<std::mutex> lock(FMutex);
      FDone = true;
    }
    FFilled.notify_one();
    if (FWorker.joinable()) FWorker.join();
  }

  void Run() {
    TCellReader reader;
    for (;;) {
      int index = -1;
      {
        std::unique_lock<std::mutex> lock(FMutex);
        FFilled.wait(lock, [this] { return !FReady.empty() || FDone; });
        if (FReady.empty() || FError) return;
        index = FReady.front();
        FReady.pop_front();
      }
      TBatch& b = FBatches[index];
      try {
        size_t k = 0;
        for (int r = 0; r < b.Rows; ++r) {
          FWriter.BeginRow();
          for (int i = 0; i < FCount; ++i, ++k) {
            const TPackedCell& p = b.Cells[k];
            TRawCell cell;
            cell.Type = p.Type;
            if (p.Type == SQLITE_INTEGER) {
              cell.Int = p.Value;
              cell.Dbl = double(p.Value);
            } else if (p.Type == SQLITE_FLOAT) {
              cell.Dbl = std::bit_cast<double>(p.Value);
            }
            if (p.Size >= 0) {
              cell.Data = b.Bytes.data() + p.Offset;
              cell.Size = p.Size;
            }
            reader.Write(cell, FKinds[size_t(i)], FWriter, i + 1, FNames[i]);
          }
          FWriter.EndRow();
        }
      } catch (...) {
        std::lock_guard<std::mutex> lock(FMutex);
        FError = std::current_exception();
        FFreed.notify_one();
        return;
      }
      b.Bytes.clear();
      b.Rows = 0;
      {
        std::lock_guard<std::mutex> lock(FMutex);
        FFree.push_back(index);
      }
      FFreed.notify_one();
    }
  }

  const std::vector<TStorageKind>& FKinds;
  const QStringList& FNames;
  TMemDataWriter& FWriter;
  const int FCount;
  TBatch FBatches[Batches];
  int FCurrent = -1;
  std::mutex FMutex;
  std::condition_variable FFilled, FFreed;
  std::deque<int> FReady, FFree;
  bool FDone = false;
  std::exception_ptr FError;
  std::thread FWorker;
};

// Results being read in this process right now. A second thread for one read pays only while the
// cores are not busy with other reads (the target's query runs beside the source's): on a machine
// of two cores, two reads of two threads each cost more than two of one.
std::atomic<int> ReadsRunning{0};

struct TReadRunning {
  TReadRunning() { ++ReadsRunning; }
  ~TReadRunning() { --ReadsRunning; }
};

bool CoresForPipeline() {
  const unsigned cores = std::thread::hardware_concurrency();
  return cores > 1 && unsigned(ReadsRunning.load()) * 2 <= cores;
}

struct TQueryColumn {
  TFieldType Type = ftUnknown;
  TStorageKind Kind = skNone;
  int Size = 0, Precision = 0, Scale = 0;
  bool Required = false, AutoIncrement = false;
  QString Name;
};

QString Unquote(QString name) {
  name = name.trimmed();
  if (name.size() >= 2) {
    const QChar a = name.front(), b = name.back();
    if ((a == QLatin1Char('"') && b == QLatin1Char('"')) || (a == QLatin1Char('`') && b == QLatin1Char('`')) ||
        (a == QLatin1Char('[') && b == QLatin1Char(']'))) {
      name = name.mid(1, name.size() - 2);
      if (a == QLatin1Char('"')) name.replace(QLatin1String("\"\""), QLatin1String("\""));
    }
  }
  return name;
}

QStringList UnquoteList(const QString& list) {
  QStringList out;
  for (const QString& part : list.split(QLatin1Char(','))) out << Unquote(part).toLower();
  return out;
}

const QString NamePattern = QStringLiteral(R"(("(?:[^"]|"")+"|\[[^\]]+\]|`[^`]+`|[\w$]+))");

// Names of table constraints, read from the table's CREATE statement (SQLite keeps no other record).
QString PrimaryKeyConstraintName(const QString& createSql) {
  static const QRegularExpression re(QStringLiteral(R"(\bCONSTRAINT\s+%1\s+PRIMARY\s+KEY\b)").arg(NamePattern),
                                     QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch m = re.match(createSql);
  return m.hasMatch() ? Unquote(m.captured(1)) : QString();
}

// Foreign key constraint name by its (lower-case) column list.
std::map<QStringList, QString> ForeignKeyConstraintNames(const QString& createSql) {
  static const QRegularExpression re(
      QStringLiteral(R"(\bCONSTRAINT\s+%1\s+FOREIGN\s+KEY\s*\(([^)]*)\))").arg(NamePattern),
      QRegularExpression::CaseInsensitiveOption);
  std::map<QStringList, QString> names;
  for (auto it = re.globalMatch(createSql); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    names.emplace(UnquoteList(m.captured(2)), Unquote(m.captured(1)));
  }
  return names;
}

}  // namespace

// ---- Declared types ----

TFieldType TSqliteConnection::FieldTypeOfDeclaredType(const QString& declared, int* size, int* precision, int* scale) {
  QString base = declared.trimmed().toUpper();
  int a = -1, b = -1;
  const int open = base.indexOf(QLatin1Char('('));
  if (open >= 0) {
    const int close = base.indexOf(QLatin1Char(')'), open);
    const QStringList args = base.mid(open + 1, close < 0 ? -1 : close - open - 1).split(QLatin1Char(','));
    bool ok = false;
    if (!args.isEmpty()) a = args[0].trimmed().toInt(&ok);
    if (!ok) a = -1;
    if (args.size() > 1) {
      b = args[1].trimmed().toInt(&ok);
      if (!ok) b = -1;
    }
    base = (base.left(open) + QLatin1Char(' ') + (close < 0 ? QString() : base.mid(close + 1)));
  }
  base = base.simplified();
  base.remove(QLatin1String(" UNSIGNED"));
  if (size) *size = 0;
  if (precision) *precision = 0;
  if (scale) *scale = 0;
  auto sized = [&](TFieldType t, int n) {
    if (size) *size = n;
    return t;
  };
  auto is = [&](std::initializer_list<const char*> names) {
    for (const char* n : names)
      if (base == QLatin1String(n)) return true;
    return false;
  };

  if (is({"BOOLEAN", "BOOL", "BIT"})) return ftBoolean;
  if (is({"DATE"})) return ftDate;
  if (is({"TIME", "TIME WITHOUT TIME ZONE"})) return ftTime;
  if (is({"TIMESTAMP", "DATETIME", "TIMESTAMP WITHOUT TIME ZONE", "DATETIME2", "SMALLDATETIME"})) return ftDateTime;
  if (is({"GUID", "UUID", "UNIQUEIDENTIFIER"})) return sized(ftGuid, 38);
  if (is({"DECIMAL", "NUMERIC", "NUMBER", "DEC"})) {
    if (precision) *precision = a > 0 ? a : 0;
    if (scale) *scale = b > 0 ? b : 0;
    if (size) *size = b > 0 ? b : 0;
    return ftFMTBcd;
  }
  if (base.contains(QLatin1String("INT"))) {
    if (is({"BIGINT", "INT8", "BIG INT", "UNSIGNED BIG INT"})) return ftLargeint;
    if (is({"SMALLINT", "TINYINT", "INT2"})) return ftSmallint;
    return ftInteger;
  }
  if (is({"NCHAR", "NATIONAL CHAR", "NATIONAL CHARACTER"})) return sized(ftFixedWideChar, a > 0 ? a : 1);
  if (is({"NVARCHAR", "NVARCHAR2", "NATIONAL CHARACTER VARYING", "NATIONAL CHAR VARYING", "NCHAR VARYING"}))
    return a > 0 ? sized(ftWideString, a) : ftWideMemo;
  if (is({"VARCHAR", "VARCHAR2", "CHARACTER VARYING", "CHAR VARYING", "VARYING CHARACTER"}))
    return a > 0 ? sized(ftString, a) : ftMemo;
  if (is({"CHAR", "CHARACTER"})) return sized(ftFixedChar, a > 0 ? a : 1);
  if (is({"NTEXT", "NCLOB"})) return ftWideMemo;
  if (base.contains(QLatin1String("CHAR")) || base.contains(QLatin1String("CLOB")) || base.contains(QLatin1String("TEXT")))
    return ftMemo;
  if (is({"BINARY"})) return a > 0 ? sized(ftBytes, a) : ftBlob;
  if (is({"VARBINARY"})) return a > 0 ? sized(ftVarBytes, a) : ftBlob;
  if (base.contains(QLatin1String("BLOB")) || is({"BYTEA", "IMAGE"})) return ftBlob;
  if (base.contains(QLatin1String("REAL")) || base.contains(QLatin1String("FLOA")) || base.contains(QLatin1String("DOUB")))
    return ftFloat;
  return ftUnknown;
}

// ---- TSqliteConnection ----

TSqliteConnection::TSqliteConnection(const QString& path, TOpenMode mode) : FPath(path), FMode(mode) {}

TSqliteConnection::~TSqliteConnection() { Disconnect(); }

void TSqliteConnection::Connect() {
  if (FDb) return;
  if (FMode == omExisting && !QFileInfo(FPath).isFile())
    throw EDatabaseError(QStringLiteral("The database file \"%1\" does not exist").arg(FPath), QStringLiteral("08001"));
  sqlite3* db = nullptr;
  const int flags = SQLITE_OPEN_READWRITE | (FMode == omCreate ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
  const int rc = sqlite3_open_v2(QFile::encodeName(FPath).constData(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    try {
      RaiseSqliteError(db, rc, QStringLiteral("Cannot open \"%1\"").arg(FPath));
    } catch (...) {
      sqlite3_close_v2(db);
      throw;
    }
  }
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, 5000);
  FDb = db;
  try {
    // Reading the schema proves that the file is a database.
    Exec("PRAGMA foreign_keys = ON; SELECT count(*) FROM sqlite_master;");
  } catch (...) {
    Disconnect();
    throw;
  }
}

void TSqliteConnection::Disconnect() {
  if (!FDb) return;
  sqlite3_close_v2(FDb);  // an open transaction is rolled back
  FDb = nullptr;
}

void TSqliteConnection::RequireConnected() const {
  if (!FDb) throw EDatabaseError(QStringLiteral("The database is not connected"));
}

void TSqliteConnection::Exec(const char* sql) {
  char* error = nullptr;
  const int rc = sqlite3_exec(FDb, sql, nullptr, nullptr, &error);
  sqlite3_free(error);
  if (rc != SQLITE_OK) RaiseSqliteError(FDb, rc);
}

std::unique_ptr<TMemData> TSqliteConnection::OpenQuery(const QString& sql) {
  try {
    RequireConnected();
    return RunQuery(sql);
  } catch (const EDatabaseError& e) {
    throw EOpenQueryError(e.Message());
  }
}

std::unique_ptr<TMemData> TSqliteConnection::RunQuery(const QString& sql) {
  const QByteArray text = sql.toUtf8();
  TStmt stmt;
  const char* tail = nullptr;
  Prepare(FDb, text.constData(), int(text.size()), stmt, &tail);
  if (!stmt.S) throw EDatabaseError(QStringLiteral("The statement is empty"));
  {
    TStmt next;  // a query is one statement; only blanks and comments may follow it
    const char* end = text.constData() + text.size();
    Prepare(FDb, tail, int(end - tail), next, nullptr);
    if (next.S) throw EDatabaseError(QStringLiteral("Only one statement can be opened as a query"));
  }
  sqlite3_stmt* s = stmt.S;
  const int count = sqlite3_column_count(s);
  if (count == 0) throw EDatabaseError(QStringLiteral("The statement does not return a result set"));

  std::vector<TQueryColumn> cols(static_cast<size_t>(count));
  bool undeclared = false;
  for (int i = 0; i < count; ++i) {
    TQueryColumn& c = cols[size_t(i)];
    c.Name = QString::fromUtf8(sqlite3_column_name(s, i));
    const char* decl = sqlite3_column_decltype(s, i);
    c.Type = decl ? FieldTypeOfDeclaredType(QString::fromUtf8(decl), &c.Size, &c.Precision, &c.Scale) : ftUnknown;
    undeclared = undeclared || c.Type == ftUnknown;
    const char* dbName = sqlite3_column_database_name(s, i);
    const char* tableName = sqlite3_column_table_name(s, i);
    const char* originName = sqlite3_column_origin_name(s, i);
    if (dbName && tableName && originName) {
      int notNull = 0, primaryKey = 0, autoinc = 0;
      if (sqlite3_table_column_metadata(FDb, dbName, tableName, originName, nullptr, nullptr, &notNull, &primaryKey,
                                        &autoinc) == SQLITE_OK) {
        c.Required = notNull != 0;
        c.AutoIncrement = autoinc != 0;
        if (c.AutoIncrement && (c.Type == ftInteger || c.Type == ftUnknown)) c.Type = ftAutoInc;
      }
    }
  }

  bool haveRow = Step(FDb, s);
  if (undeclared) {
    // Expressions have no declared type: their values decide, all of them, so that a later row
    // never meets a type that cannot hold it. The statement then runs again from the start.
    std::vector<TValueClasses> classes(static_cast<size_t>(count));
    for (; haveRow; haveRow = Step(FDb, s))
      for (int i = 0; i < count; ++i)
        if (cols[size_t(i)].Type == ftUnknown) classes[size_t(i)].Add(s, i);
    for (int i = 0; i < count; ++i)
      if (cols[size_t(i)].Type == ftUnknown) cols[size_t(i)].Type = classes[size_t(i)].Type();
    sqlite3_reset(s);
    haveRow = Step(FDb, s);
  }

  auto table = std::make_unique<TMemData>();
  QStringList fieldNames;
  for (int i = 0; i < count; ++i) {
    TQueryColumn& c = cols[size_t(i)];
    c.Kind = StorageKindOf(c.Type);
    TField& f = table->AddField(UniqueFieldName(*table, c.Name, i + 1), c.Type, 0);
    f.Size = c.Size;
    f.Precision = c.Precision;
    f.Scale = c.Scale;
    f.Required = c.Required;
    f.AutoIncrement = c.AutoIncrement;
    fieldNames << f.FieldName;
  }
  table->Open();
  {
    const TReadRunning running;
    TMemDataWriter writer(*table);
    std::vector<TStorageKind> kinds;
    for (const TQueryColumn& c : cols) kinds.push_back(c.Kind);
    // The first rows on this thread; a longer result goes on through the pipeline while a core
    // is free for it.
    TCellReader reader;
    TRawCell cell;
    for (int rows = 0; haveRow; haveRow = Step(FDb, s), ++rows) {
      if (rows == TRowPipeline::AfterRows && CoresForPipeline()) break;
      writer.BeginRow();
      for (int i = 0; i < count; ++i) {
        CaptureCell(s, i, kinds[size_t(i)], cell);
        reader.Write(cell, kinds[size_t(i)], writer, i + 1, fieldNames[i]);
      }
      writer.EndRow();
    }
    if (haveRow) {
      TRowPipeline pipeline(kinds, fieldNames, writer);
      for (; haveRow; haveRow = Step(FDb, s)) pipeline.Add(s);
      pipeline.Finish();
    }
  }
  table->First();
  return table;
}

qint64 TSqliteConnection::ExecSQL(const QString& sql) {
  RequireConnected();
  const QByteArray text = sql.toUtf8();
  const char* p = text.constData();
  const char* end = p + text.size();
  const qint64 before = sqlite3_total_changes64(FDb);
  while (p < end) {
    TStmt stmt;
    const char* tail = nullptr;
    Prepare(FDb, p, int(end - p), stmt, &tail);
    if (!stmt.S) break;  // only blanks or comments left
    while (Step(FDb, stmt.S)) {
    }
    p = tail;
  }
  return sqlite3_total_changes64(FDb) - before;
}

void TSqliteConnection::BeginTrans() {
  RequireConnected();
  if (InTransaction()) throw EDatabaseError(QStringLiteral("A transaction is already active"));
  Exec("BEGIN");
}

void TSqliteConnection::CommitTrans() {
  RequireConnected();
  if (!InTransaction()) throw EDatabaseError(QStringLiteral("No transaction is active"));
  Exec("COMMIT");
}

void TSqliteConnection::RollbackTrans() {
  RequireConnected();
  if (!InTransaction()) throw EDatabaseError(QStringLiteral("No transaction is active"));
  Exec("ROLLBACK");
}

bool TSqliteConnection::InTransaction() const { return FDb && sqlite3_get_autocommit(FDb) == 0; }

// ---- Catalogue ----

QStringList TSqliteConnection::TableNames(bool tablesOnly) {
  TStmt stmt;
  PrepareText(FDb,
              tablesOnly ? QByteArrayLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                                             "'sqlite\\_%' ESCAPE '\\' ORDER BY name")
                         : QByteArrayLiteral("SELECT name FROM sqlite_master WHERE type IN ('table', 'view') AND name "
                                             "NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name"),
              stmt);
  QStringList names;
  while (Step(FDb, stmt.S)) names << ColumnText(stmt.S, 0);
  return names;
}

std::unique_ptr<TMemData> TSqliteConnection::OpenSchema(TSchemaKind kind, const QString& tableName) {
  RequireConnected();
  std::unique_ptr<TMemData> out = CreateSchemaTable(kind);
  switch (kind) {
    case skTables: {
      TStmt stmt;
      PrepareText(FDb,
                  "SELECT name, upper(type) FROM sqlite_master WHERE type IN ('table', 'view') AND name NOT LIKE "
                  "'sqlite\\_%' ESCAPE '\\' AND (?1 IS NULL OR name = ?1) ORDER BY type, name",
                  stmt);
      const QByteArray name = tableName.toUtf8();
      if (!tableName.isEmpty()) sqlite3_bind_text(stmt.S, 1, name.constData(), int(name.size()), SQLITE_STATIC);
      TMemDataWriter w(*out);
      while (Step(FDb, stmt.S)) {
        w.BeginRow();
        w.SetNull(1);
        w.SetNull(2);
        w.SetValue(3, ColumnText(stmt.S, 0));
        w.SetValue(4, ColumnText(stmt.S, 1));
        w.EndRow();
      }
      break;
    }
    case skColumns:
      for (const QString& t : tableName.isEmpty() ? TableNames(false) : QStringList{tableName}) ReadColumns(*out, t);
      break;
    case skPrimaryKeys:
      for (const QString& t : tableName.isEmpty() ? TableNames(true) : QStringList{tableName}) ReadPrimaryKeys(*out, t);
      break;
    case skForeignKeys:
      ReadForeignKeys(*out, TableNames(true), tableName);
      break;
  }
  out->First();
  return out;
}

void TSqliteConnection::ReadColumns(TMemData& out, const QString& table) {
  TStmt stmt;
  PrepareText(FDb, "SELECT cid, name, type, \"notnull\", dflt_value, pk, (SELECT count(*) FROM pragma_table_info(?1) "
                   "WHERE pk > 0) FROM pragma_table_info(?1) ORDER BY cid",
              stmt);
  const QByteArray name = table.toUtf8();
  sqlite3_bind_text(stmt.S, 1, name.constData(), int(name.size()), SQLITE_STATIC);
  TMemDataWriter w(out);
  while (Step(FDb, stmt.S)) {
    const QString declared = ColumnText(stmt.S, 2);
    int size = 0, precision = 0, scale = 0;
    TFieldType type = FieldTypeOfDeclaredType(declared, &size, &precision, &scale);
    if (type == ftUnknown) type = declared.isEmpty() ? ftBlob : ftFMTBcd;  // SQLite's BLOB and NUMERIC affinity
    // An INTEGER PRIMARY KEY is the row id: never NULL, whatever the declaration says.
    const bool rowId = sqlite3_column_int(stmt.S, 5) == 1 && sqlite3_column_int(stmt.S, 6) == 1 &&
                       declared.trimmed().compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0;
    const bool notNull = sqlite3_column_int(stmt.S, 3) != 0 || rowId;
    const TStorageKind storage = StorageKindOf(type);
    w.BeginRow();
    w.SetNull(1);
    w.SetNull(2);
    w.SetValue(3, table);
    w.SetValue(4, ColumnText(stmt.S, 1));
    w.SetInt64(5, sqlite3_column_int64(stmt.S, 0) + 1);
    w.SetInt64(6, type);
    w.SetValue(7, declared);
    if ((storage == skText || storage == skBlob) && size > 0) w.SetInt64(8, size);
    if (storage == skDecimal && precision > 0) {
      w.SetInt64(9, precision);
      w.SetInt64(10, scale);
    }
    w.SetValue(11, notNull ? QStringLiteral("NO") : QStringLiteral("YES"));
    w.SetValue(12, ColumnTextOrNull(stmt.S, 4));
    w.EndRow();
  }
}

void TSqliteConnection::ReadPrimaryKeys(TMemData& out, const QString& table) {
  TStmt stmt;
  PrepareText(FDb, "SELECT name, pk, (SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?1) "
                   "FROM pragma_table_info(?1) WHERE pk > 0 ORDER BY pk",
              stmt);
  const QByteArray name = table.toUtf8();
  sqlite3_bind_text(stmt.S, 1, name.constData(), int(name.size()), SQLITE_STATIC);
  TMemDataWriter w(out);
  while (Step(FDb, stmt.S)) {
    const QString constraint = PrimaryKeyConstraintName(ColumnText(stmt.S, 2));
    w.BeginRow();
    w.SetNull(1);
    w.SetNull(2);
    w.SetValue(3, table);
    w.SetValue(4, ColumnText(stmt.S, 0));
    w.SetInt64(5, sqlite3_column_int64(stmt.S, 1));
    w.SetValue(6, constraint.isEmpty() ? QVariant() : QVariant(constraint));
    w.EndRow();
  }
}

void TSqliteConnection::ReadForeignKeys(TMemData& out, const QStringList& childTables, const QString& pkTable) {
  TStmt stmt;
  PrepareText(FDb, "SELECT id, seq, \"table\", \"from\", \"to\", (SELECT sql FROM sqlite_master WHERE type = 'table' "
                   "AND name = ?1) FROM pragma_foreign_key_list(?1) ORDER BY id, seq",
              stmt);
  TMemDataWriter w(out);
  for (const QString& child : childTables) {
    const QByteArray name = child.toUtf8();
    sqlite3_reset(stmt.S);
    sqlite3_bind_text(stmt.S, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    struct TRow { int Id, Seq; QString Parent, From, To; };
    std::vector<TRow> rows;
    QString createSql;
    while (Step(FDb, stmt.S)) {
      rows.push_back({sqlite3_column_int(stmt.S, 0), sqlite3_column_int(stmt.S, 1), ColumnText(stmt.S, 2),
                      ColumnText(stmt.S, 3), ColumnText(stmt.S, 4)});
      createSql = ColumnText(stmt.S, 5);
    }
    if (rows.empty()) continue;
    const std::map<QStringList, QString> fkNames = ForeignKeyConstraintNames(createSql);
    // pragma_foreign_key_list numbers the constraints in reverse order of declaration.
    std::stable_sort(rows.begin(), rows.end(), [](const TRow& a, const TRow& b) {
      return a.Id != b.Id ? a.Id > b.Id : a.Seq < b.Seq;
    });
    for (size_t first = 0; first < rows.size();) {
      size_t last = first;
      while (last < rows.size() && rows[last].Id == rows[first].Id) ++last;
      const QString parent = rows[first].Parent;
      if (pkTable.isEmpty() || parent.compare(pkTable, Qt::CaseInsensitive) == 0) {
        // A reference without columns means the parent's primary key.
        std::unique_ptr<TMemData> parentKey;
        QStringList fromColumns;
        for (size_t i = first; i < last; ++i) fromColumns << rows[i].From.toLower();
        const auto named = fkNames.find(fromColumns);
        QString pkName;
        {
          TStmt pk;
          PrepareText(FDb, "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?1", pk);
          const QByteArray p = parent.toUtf8();
          sqlite3_bind_text(pk.S, 1, p.constData(), int(p.size()), SQLITE_STATIC);
          if (Step(FDb, pk.S)) pkName = PrimaryKeyConstraintName(ColumnText(pk.S, 0));
        }
        for (size_t i = first; i < last; ++i) {
          QString to = rows[i].To;
          if (to.isEmpty()) {
            if (!parentKey) {
              parentKey = CreateSchemaTable(skPrimaryKeys);
              ReadPrimaryKeys(*parentKey, parent);
            }
            const int seq = rows[i].Seq;
            if (seq < parentKey->RecordCount())
              to = parentKey->TextAt(seq, parentKey->FieldByName(QStringLiteral("COLUMN_NAME")).Index()).toString();
          }
          w.BeginRow();
          w.SetValue(1, parent);
          w.SetValue(2, to);
          w.SetValue(3, child);
          w.SetValue(4, rows[i].From);
          w.SetInt64(5, rows[i].Seq + 1);
          w.SetValue(6, named != fkNames.end() ? QVariant(named->second) : QVariant());
          w.SetValue(7, pkName.isEmpty() ? QVariant() : QVariant(pkName));
          w.EndRow();
        }
      }
      first = last;
    }
  }
}
