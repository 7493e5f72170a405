/*
 * Turns PostgreSQL result columns and COPY data into the fields and rows of a TMemData.
 * DescribePgColumn maps a column's type OID and modifier to a field type, size, precision and
 * scale, and CreatePgTable builds the table from those columns. TPgCopyParser splits each COPY
 * message into rows and values and passes each value to TPgValueWriter, which decodes it from the
 * binary (big-endian) or text format into writer fields 1..n. The parser keeps its header and
 * trailer state across messages, and the writer reuses its buffers between values. Once a table
 * has been read whole, SetScaleFromValues sizes numeric expressions by the text of their values,
 * and any value that cannot be decoded raises EDatabaseError.
 */
#include "Source/Data/PgReader_RV.h"

#include "Source/Data/DbConnection_RV.h"
#include "Source/Data/MemColumn_RV.h"
#include "Source/Data/MemData_RV.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Type OIDs of the server's built-in types (fixed in its catalogue).
enum : quint32 {
  oidBool = 16,
  oidBytea = 17,
  oidChar = 18,
  oidName = 19,
  oidInt8 = 20,
  oidInt2 = 21,
  oidInt4 = 23,
  oidText = 25,
  oidOid = 26,
  oidXid = 28,
  oidJson = 114,
  oidXml = 142,
  oidFloat4 = 700,
  oidFloat8 = 701,
  // Money has no decoding of its own: PgValueKindOf gives pvOther, DescribePgColumn makes it
  // ftFloat, and WriteText strips its text down to a number.
  oidMoney = 790,
  oidBpchar = 1042,
  oidVarchar = 1043,
  oidDate = 1082,
  oidTime = 1083,
  oidTimestamp = 1114,
  oidTimestampTz = 1184,
  oidInterval = 1186,
  oidTimeTz = 1266,
  oidNumeric = 1700,
  oidUuid = 2950,
  oidJsonb = 3802
};

// Microseconds of a day, and the days from 1970-01-01 to 2000-01-01 (the server's epoch).
constexpr qint64 UsecPerDay = qint64(86400) * 1000000;
constexpr qint64 EpochDays = 10957;

// Wire integers are big-endian: the bytes 0x01 0x02 read as 0x0102 = 258.
inline quint16 Get16(const char* p) { return quint16((quint16(uchar(p[0])) << 8) | uchar(p[1])); }
inline quint32 Get32(const char* p) {
  return (quint32(uchar(p[0])) << 24) | (quint32(uchar(p[1])) << 16) | (quint32(uchar(p[2])) << 8) | uchar(p[3]);
}
inline quint64 Get64(const char* p) { return (quint64(Get32(p)) << 32) | Get32(p + 4); }

// The date of a day counted from 2000-01-01 (proleptic Gregorian calendar); false outside the
// years 1 to 9999, or 4713 BC to 9999 with bc (a year before Christ is negative: 4713 BC is
// -4713, as the ODBC path reads the time stamps of those years).
bool DateOfDay(qint64 pgDay, TTimeStamp& ts, bool bc = false) {
  // Shifts the day count so the 400-year cycle (146097 days) and March-based years can be counted.
  // Day 0 traces to z 730425, era 4, doe 146037, yoe 399, doy 306, mp 10, giving 2000-01-01.
  const qint64 z = pgDay + EpochDays + 719468;
  // Floor division, so negative day counts still land in the era before.
  const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
  const qint64 doe = z - era * 146097;
  const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const qint64 mp = (5 * doy + 2) / 153;
  const qint64 d = doy - (153 * mp + 2) / 5 + 1;
  const qint64 m = mp < 10 ? mp + 3 : mp - 9;
  qint64 y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  // Year 0 and earlier are accepted only with bc; y 0 becomes -1 (1 BC) and y -4712 becomes -4713.
  if (y < 1) {
    if (!bc || y < -4712) return false;
    y -= 1;  // year 0 is 1 BC
  }
  if (y > 9999) return false;
  ts.Year = qint16(y);
  ts.Month = quint8(m);
  ts.Day = quint8(d);
  return true;
}

// Takes microseconds since midnight: 45296000000 gives 12:34:56.
void TimeOfDay(qint64 usec, TTimeStamp& ts) {
  ts.Hour = quint8(usec / 3600000000LL);
  ts.Minute = quint8(usec / 60000000LL % 60);
  ts.Second = quint8(usec / 1000000 % 60);
  // Fraction is kept in nanoseconds: 250000 microseconds become 250000000.
  ts.Fraction = quint32(usec % 1000000) * 1000;
}

// The infinities of a time stamp as the ODBC path reads them: the last second of 9999, and the
// first day of 9999 BC.
void InfiniteStamp(bool positive, TTimeStamp& ts) {
  // Clears every field first, so the time of the negative infinity stays at midnight.
  ts = TTimeStamp();
  if (positive) {
    ts.Year = 9999;
    ts.Month = 12;
    ts.Day = 31;
    ts.Hour = 23;
    ts.Minute = 59;
    ts.Second = 59;
  } else {
    ts.Year = -9999;
    ts.Month = 1;
    ts.Day = 1;
  }
}

// A time stamp in microseconds from 2000-01-01 00:00; false for years a time stamp does not hold.
bool StampOfUsec(qint64 usec, TTimeStamp& ts) {
  // The two int64 extremes are read as the infinities instead of as dates.
  if (usec == std::numeric_limits<qint64>::min() || usec == std::numeric_limits<qint64>::max()) {
    InfiniteStamp(usec > 0, ts);
    return true;
  }
  // Floor split of the day and the time: -1 becomes day -1 with rest UsecPerDay-1, that is
  // 1999-12-31 23:59:59.999999.
  qint64 day = usec / UsecPerDay;
  qint64 rest = usec % UsecPerDay;
  if (rest < 0) {
    rest += UsecPerDay;
    --day;
  }
  if (!DateOfDay(day, ts, true)) return false;
  TimeOfDay(rest, ts);
  return true;
}

// The text of a binary NUMERIC value, as the server writes it: the digits its display scale
// keeps, "NaN", "Infinity" or "-Infinity". Returns the end of the text in out, or nullptr when the
// value is damaged; out needs room for NumericTextMax(value) characters.
qsizetype NumericTextMax(const char* data, qsizetype length) {
  // A bound, not an exact length: a sign and the point, up to four digits for each integer group,
  // and dscale fraction digits. Weight 0 with dscale 2 gives 16+4+2+4 = 26.
  if (length < 8) return 0;
  const qint16 weight = qint16(Get16(data + 2));
  const qint16 dscale = qint16(Get16(data + 6));
  return 16 + 4 * (qMax<qsizetype>(weight, 0) + 1) + qMax<qsizetype>(dscale, 0) + 4;
}

char* NumericText(const char* data, qsizetype length, char* out) {
  if (length < 8) return nullptr;
  // The header is four 16-bit fields: digit count, weight of the first group in base 10000, sign,
  // and display scale.
  const int ndigits = qint16(Get16(data));
  const int weight = qint16(Get16(data + 2));
  const quint16 sign = Get16(data + 4);
  const int dscale = qint16(Get16(data + 6));
  // The digit groups must fill the rest exactly: 2 groups need 12 bytes.
  if (ndigits < 0 || dscale < 0 || length != 8 + 2 * qsizetype(ndigits)) return nullptr;
  auto put = [&](const char* s) {
    const size_t n = std::strlen(s);
    std::memcpy(out, s, n);
    return out + n;
  };
  // Signs other than these four mark a damaged value.
  switch (sign) {
    case 0xC000: return put("NaN");
    case 0xD000: return put("Infinity");
    case 0xF000: return put("-Infinity");
    case 0x0000:
    case 0x4000: break;
    default: return nullptr;
  }
  const char* digits = data + 8;
  // Groups past the stored ones read as 0, so 10000 (one group [1], weight 1) prints "1" then
  // "0000".
  auto digit = [&](int i) -> int { return i >= 0 && i < ndigits ? qint16(Get16(digits + 2 * i)) : 0; };
  // Each group is a base-10000 digit; anything outside 0..9999 is rejected before any text is
  // written.
  for (int i = 0; i < ndigits; ++i)
    if (digit(i) < 0 || digit(i) > 9999) return nullptr;
  char* p = out;
  if (sign == 0x4000) *p++ = '-';
  // With weight below 0 the integer part is only zeros, written as one "0".
  if (weight < 0) {
    *p++ = '0';
  } else {
    for (int i = 0; i <= weight; ++i) {
      const int d = digit(i);
      if (i == 0) {
        // The first group is unpadded, so 12 prints "12", not "0012".
        p = std::to_chars(p, p + 8, d).ptr;
      } else {
        // Later integer groups are zero-padded to four digits.
        p[0] = char('0' + d / 1000);
        p[1] = char('0' + d / 100 % 10);
        p[2] = char('0' + d / 10 % 10);
        p[3] = char('0' + d % 10);
        p += 4;
      }
    }
  }
  if (dscale > 0) {
    *p++ = '.';
    int written = 0;
    // Writes exactly dscale digits, cutting the last group. For 12.50 (groups [12, 5000], weight
    // 0, dscale 2), group 5000 gives "50". For 0.05 (group [500], weight -1), the fraction starts
    // at group 0 and gives "05".
    for (int i = weight + 1; written < dscale; ++i) {
      const int d = digit(i);
      const char four[4] = {char('0' + d / 1000), char('0' + d / 100 % 10), char('0' + d / 10 % 10), char('0' + d % 10)};
      for (int k = 0; k < 4 && written < dscale; ++k, ++written) *p++ = four[k];
    }
  }
  return p;
}

// The text of a UUID's 16 bytes, with its four dashes, in capitals as psqlODBC gives it.
void UuidText(const char* data, char* out) {
  // Writes 36 characters and no terminator. The dashes before bytes 4, 6, 8 and 10 give the
  // 8-4-4-4-12 grouping.
  static const char hex[] = "0123456789ABCDEF";
  char* p = out;
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) *p++ = '-';
    *p++ = hex[uchar(data[i]) >> 4];
    *p++ = hex[uchar(data[i]) & 15];
  }
}

// A float4 as the ODBC path reads it: the server's shortest text for it, read as a double
// ("1.1" is 1.1, not 1.100000023841858).
double WidenFloat4(float f) {
  if (std::isnan(f)) return std::numeric_limits<double>::quiet_NaN();
  if (std::isinf(f)) return f > 0 ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity();
  char text[32];
  // to_chars of a float gives the shortest text that reads back as the same float; from_chars then
  // reads that text as a double.
  const auto r = std::to_chars(text, text + sizeof(text), f);
  double d = 0;
  std::from_chars(text, r.ptr, d);
  return d;
}

template <typename T>
bool ParseInteger(const char* data, qsizetype length, T& out) {
  // The whole text must be consumed. Out-of-range text fails, and so does "-1" for an unsigned T.
  const auto r = std::from_chars(data, data + length, out);
  return r.ec == std::errc() && r.ptr == data + length;
}

bool ParseDouble(const char* data, qsizetype length, double& out) {
  // from_chars follows strtod's pattern without a leading '+', so the server's "NaN", "Infinity"
  // and "-Infinity" are accepted. A '+' is refused here explicitly as well.
  if (length > 0 && data[0] == '+') return false;
  const auto r = std::from_chars(data, data + length, out);
  return r.ec == std::errc() && r.ptr == data + length;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Types not listed, such as money, xml, interval and arrays, fall to pvOther and can be decoded
// only from text.
TPgValueKind PgValueKindOf(quint32 typeOid) {
  switch (typeOid) {
    case oidBool: return pvBool;
    case oidInt2: return pvInt2;
    case oidInt4: return pvInt4;
    case oidInt8: return pvInt8;
    case oidOid: return pvOid;
    case oidFloat4: return pvFloat4;
    case oidFloat8: return pvFloat8;
    case oidNumeric: return pvNumeric;
    case oidText:
    case oidVarchar:
    case oidBpchar:
    case oidName:
    case oidJson: return pvText;
    case oidJsonb: return pvJsonb;
    case oidBytea: return pvBytea;
    case oidDate: return pvDate;
    case oidTime: return pvTime;
    case oidTimestamp: return pvTimestamp;
    case oidTimestampTz: return pvTimestampTz;
    case oidUuid: return pvUuid;
    default: return pvOther;
  }
}

namespace {

// The size the ODBC path gives an interval of a declared range (the modifier's upper half).
int IntervalSize(int typeMod) {
  // A negative modifier means no declared range or precision.
  if (typeMod < 0) return 32;
  const int range = (typeMod >> 16) & 0x7FFF;
  const int precision = typeMod & 0xFFFF;
  // When a precision is given, only two sizes apply, chosen by whether the range is the full mask.
  if (precision != 0xFFFF) return range == 0x7FFF ? 31 : 24;
  enum { Month = 2, Year = 4, Day = 8, Hour = 1024, Minute = 2048, Second = 4096 };
  // For example, YEAR TO MONTH is Year|Month = 6 and gives 24. Combinations not listed give 32.
  switch (range) {
    case Year:
    case Month:
    case Day: return 16;
    case Hour:
    case Hour | Minute:
    case Hour | Minute | Second: return 17;
    case Minute:
    case Minute | Second: return 15;
    case Second: return 9;
    case Year | Month: return 24;
    case Day | Hour:
    case Day | Hour | Minute:
    case Day | Hour | Minute | Second: return 25;
    default: return 32;
  }
}

}  // namespace

void DescribePgColumn(TPgColumn& c) {
  c.Kind = PgValueKindOf(c.TypeOid);
  c.Size = c.Precision = c.Scale = 0;
  c.ScaleFromValues = false;
  // Character lengths beyond this are long text, as psqlODBC describes them.
  constexpr int MaxVarchar = 255;
  // The character types store their length plus 4 in the modifier: varchar(300) has 304, which
  // gives 300. No modifier gives -1.
  const int length = c.TypeMod >= 4 ? c.TypeMod - 4 : -1;
  switch (c.TypeOid) {
    case oidBool: c.Type = ftBoolean; break;
    case oidInt2: c.Type = ftSmallint; break;
    case oidInt4: c.Type = ftInteger; break;
    case oidInt8:
    case oidOid: c.Type = ftLargeint; break;
    case oidFloat4:
    case oidFloat8:
    case oidMoney: c.Type = ftFloat; break;
    case oidNumeric:
      c.Type = ftFMTBcd;
      // numeric(10,2) has the modifier ((10 << 16) | 2) + 4, which gives precision 10 and scale 2.
      // Precision is capped at 1000.
      if (c.TypeMod >= 4) {
        c.Precision = qMin(((c.TypeMod - 4) >> 16) & 0xFFFF, 1000);
        c.Scale = (c.TypeMod - 4) & 0xFFFF;
      } else {
        c.Precision = 28;
        c.Scale = 6;
        // Only an expression (Table 0) is resized later from its values; an undeclared numeric
        // table column keeps 28 and 6.
        c.ScaleFromValues = c.Table == 0;
      }
      c.Size = c.Scale;
      break;
    case oidText:
      c.Type = ftWideMemo;
      c.Size = 8190;
      break;
    case oidXml:
      c.Type = ftWideMemo;
      c.Size = 255;
      break;
    case oidVarchar:
      // varchar(300) becomes a memo of size 300; varchar with no length becomes a string of size
      // 255.
      c.Type = length > MaxVarchar ? ftWideMemo : ftWideString;
      c.Size = length < 0 ? MaxVarchar : length;
      break;
    case oidBpchar:
      c.Type = length > MaxVarchar ? ftWideMemo : ftFixedWideChar;
      c.Size = length < 0 ? MaxVarchar : length;
      break;
    case oidChar:
      c.Type = ftFixedWideChar;
      c.Size = 1;
      break;
    case oidName:
      c.Type = ftWideString;
      c.Size = 63;
      break;
    case oidBytea: c.Type = ftBlob; break;
    case oidDate: c.Type = ftDate; break;
    case oidTime: c.Type = ftTime; break;
    case oidTimestamp:
    case oidTimestampTz: c.Type = ftDateTime; break;
    case oidUuid:
      c.Type = ftGuid;
      c.Size = 38;
      break;
    case oidInterval:
      c.Type = ftWideString;
      c.Size = IntervalSize(c.TypeMod);
      break;
    case 869:  // inet
    case 650:  // cidr
      c.Type = ftWideString;
      c.Size = 50;
      break;
    default:  // json, jsonb, time with time zone, arrays, ...: text
      c.Type = ftWideString;
      c.Size = 255;
      break;
  }
}

void SetScaleFromValues(TMemData& table, const std::vector<TPgColumn>& columns) {
  for (size_t i = 0; i < columns.size(); ++i) {
    if (!columns[i].ScaleFromValues) continue;
    // Field 0 of the table is RecId, so column i is field i+1.
    const int field = int(i) + 1;
    const int rows = table.RecordCount();
    // With no rows the scale is 6. If there are rows but every one is NULL, the scale stays 0.
    int longest = 0, scale = rows > 0 ? 0 : 6;
    for (int r = 0; r < rows; ++r) {
      if (table.IsNullAt(r, field)) continue;
      VisitText(table.TextAt(r, field), [&](auto value) {
        longest = qMax(longest, int(value.size()));
        const qsizetype point = value.indexOf(QLatin1Char('.'));
        if (point >= 0) scale = qMax(scale, int(value.size() - point - 1));
      });
    }
    TField& f = table.Fields(field);
    // Values "3.14159" and "12.5" give a longest text of 7 and scale 5; precision is max(28, 7) =
    // 28, capped at 1000.
    f.Precision = qMin(qMax(28, longest), 1000);
    f.Scale = scale;
    f.Size = scale;
  }
}

std::unique_ptr<TMemData> CreatePgTable(const std::vector<TPgColumn>& columns) {
  auto table = std::make_unique<TMemData>();
  int position = 0;
  for (const TPgColumn& c : columns) {
    ++position;
    // The name goes through UniqueFieldName with the 1-based position, and the field size is then
    // taken from the column.
    TField& field = table->AddField(UniqueFieldName(*table, c.Name, position), c.Type, 0);
    field.Size = c.Size;
    field.Precision = c.Precision;
    field.Scale = c.Scale;
    field.Required = c.Required;
    field.AutoIncrement = c.AutoIncrement;
  }
  return table;
}

// ---- TPgValueWriter ----

TPgValueWriter::TPgValueWriter(const std::vector<TPgColumn>& columns, bool binary) : FColumns(columns), FBinary(binary) {}

void TPgValueWriter::Write(TMemDataWriter& w, int column, const char* data, qsizetype length) {
  // A null data pointer means NULL, whatever the length.
  if (!data) {
    w.SetNull(column + 1);
    return;
  }
  if (FBinary) WriteBinary(w, column, data, length);
  else WriteText(w, column, data, length);
}

void TPgValueWriter::Unreadable(int column, const char* data, qsizetype length) const {
  const TPgColumn& c = FColumns[size_t(column)];
  // Always throws. Binary values are shown as "0x" and hex, text values as UTF-8, and either is
  // cut to 100 characters.
  const QString value =
      FBinary ? QStringLiteral("0x") + QString::fromLatin1(QByteArray(data, length).toHex()) : QString::fromUtf8(data, length);
  throw EDatabaseError(QStringLiteral("The value \"%1\" of column %2 cannot be read").arg(value.left(100), c.Name));
}

void TPgValueWriter::WriteBinary(TMemDataWriter& w, int column, const char* data, qsizetype length) {
  const TPgColumn& c = FColumns[size_t(column)];
  const int field = column + 1;
  // Each fixed-size type must have exactly its width; any other length raises.
  auto need = [&](qsizetype n) {
    if (length != n) Unreadable(column, data, length);
  };
  switch (c.Kind) {
    case pvBool:
      need(1);
      w.SetBool(field, data[0] != 0);
      break;
    case pvInt2:
      need(2);
      // Casting through qint16 keeps the sign: the bytes 0xFF 0xFF give -1.
      w.SetInt64(field, qint16(Get16(data)));
      break;
    case pvInt4:
      need(4);
      w.SetInt64(field, qint32(Get32(data)));
      break;
    case pvOid:
      need(4);
      // An oid is unsigned 32-bit, widened to 64 bits so that values above 2^31 stay positive.
      w.SetInt64(field, qint64(Get32(data)));
      break;
    case pvInt8:
      need(8);
      w.SetInt64(field, qint64(Get64(data)));
      break;
    case pvFloat4: {
      need(4);
      const quint32 bits = Get32(data);
      float f;
      // memcpy moves the IEEE bits into a float without breaking aliasing rules.
      std::memcpy(&f, &bits, 4);
      w.SetDouble(field, WidenFloat4(f));
      break;
    }
    case pvFloat8: {
      need(8);
      const quint64 bits = Get64(data);
      double d;
      std::memcpy(&d, &bits, 8);
      w.SetDouble(field, d);
      break;
    }
    case pvNumeric: {
      const qsizetype room = NumericTextMax(data, length);
      // A bound of 0 means a header shorter than 8 bytes. Bounds above 1 MiB are refused before
      // any buffer is grown.
      if (room <= 0 || room > (1 << 20)) Unreadable(column, data, length);
      // The usual numbers on the stack, longer ones in the reused buffer.
      char small[128];
      char* text = small;
      // FBytes only grows, so a long numeric leaves its room in place for later values.
      if (room > qsizetype(sizeof small)) {
        if (FBytes.size() < room) FBytes.resize(room);
        text = FBytes.data();
      }
      const char* end = NumericText(data, length, text);
      if (!end) Unreadable(column, data, length);
      w.SetUtf8(field, text, end - text);
      break;
    }
    case pvText: w.SetUtf8(field, data, length); break;
    case pvJsonb:
      // jsonb binary is a version byte of 1 followed by the JSON text.
      if (length < 1 || data[0] != 1) Unreadable(column, data, length);
      w.SetUtf8(field, data + 1, length - 1);
      break;
    case pvBytea: w.SetBytes(field, QByteArrayView(data, length)); break;
    case pvDate: {
      need(4);
      TTimeStamp ts;
      // Called without bc, so dates before year 1 or after 9999, including the infinities, raise.
      if (!DateOfDay(qint32(Get32(data)), ts)) Unreadable(column, data, length);
      w.SetTimeStamp(field, ts);
      break;
    }
    case pvTime: {
      need(8);
      const qint64 usec = qint64(Get64(data));
      // Times must lie in [0, UsecPerDay) microseconds.
      if (usec < 0 || usec >= UsecPerDay) Unreadable(column, data, length);
      TTimeStamp ts;
      TimeOfDay(usec, ts);
      w.SetTimeStamp(field, ts);
      break;
    }
    case pvTimestamp:
    case pvTimestampTz: {
      need(8);
      TTimeStamp ts;
      if (!StampOfUsec(qint64(Get64(data)), ts)) Unreadable(column, data, length);
      // Instant marks the time-zone form, for both the finite and the infinite values.
      ts.Instant = c.Kind == pvTimestampTz ? 1 : 0;
      w.SetTimeStamp(field, ts);
      break;
    }
    case pvUuid: {
      need(16);
      char text[36];
      UuidText(data, text);
      w.SetUtf8(field, text, 36);
      break;
    }
    // Types without a binary decoding always raise here; Unreadable does not return, so no break
    // is needed.
    case pvOther: Unreadable(column, data, length);
  }
}

void TPgValueWriter::WriteText(TMemDataWriter& w, int column, const char* data, qsizetype length) {
  const TPgColumn& c = FColumns[size_t(column)];
  const int field = column + 1;
  switch (c.Kind) {
    case pvBool:
      // The server writes booleans as a single 't' or 'f'.
      if (length != 1 || (data[0] != 't' && data[0] != 'f')) Unreadable(column, data, length);
      w.SetBool(field, data[0] == 't');
      break;
    case pvInt2:
    case pvInt4:
    case pvInt8: {
      qint64 v = 0;
      // All three integer widths are parsed as qint64, so an int2 or int4 text never overflows
      // here.
      if (!ParseInteger(data, length, v)) Unreadable(column, data, length);
      w.SetInt64(field, v);
      break;
    }
    case pvOid: {
      quint32 v = 0;
      if (!ParseInteger(data, length, v)) Unreadable(column, data, length);
      w.SetInt64(field, qint64(v));
      break;
    }
    case pvFloat4:
    case pvFloat8: {
      double v = 0;
      if (!ParseDouble(data, length, v)) Unreadable(column, data, length);
      w.SetDouble(field, v);
      break;
    }
    case pvNumeric: {
      const QString text = QString::fromLatin1(data, length);
      // Non-finite text gets the value NonFiniteDecimalText returns; other text must pass
      // IsDecimalText and is stored unchanged.
      const QLatin1StringView nonFinite = NonFiniteDecimalText(text);
      if (!nonFinite.isEmpty()) w.SetText(field, QString(nonFinite));
      else if (!IsDecimalText(text)) Unreadable(column, data, length);
      else w.SetUtf8(field, data, length);
      break;
    }
    case pvBytea: {
      // Only the hex format is read: "\x4a0f" becomes the two bytes 0x4A 0x0F. An odd length or a
      // non-hex digit raises.
      if (length < 2 || data[0] != '\\' || data[1] != 'x' || length % 2 != 0) Unreadable(column, data, length);
      FBytes.resize((length - 2) / 2);
      char* out = FBytes.data();
      for (qsizetype i = 2; i < length; i += 2) {
        const int hi = HexValue(data[i]), lo = HexValue(data[i + 1]);
        if (hi < 0 || lo < 0) Unreadable(column, data, length);
        *out++ = char(hi * 16 + lo);
      }
      w.SetBytes(field, QByteArrayView(FBytes.constData(), FBytes.size()));
      break;
    }
    case pvDate:
    case pvTime:
    case pvTimestamp:
    case pvTimestampTz: {
      TTimeStamp ts;
      QByteArrayView text(data, length);
      const bool stamp = c.Kind == pvTimestamp || c.Kind == pvTimestampTz;
      // Only time stamps accept "infinity" and "-infinity"; they read the same as the binary
      // extremes.
      if (stamp && (text == "infinity" || text == "-infinity")) {
        InfiniteStamp(text == "infinity", ts);
        ts.Instant = c.Kind == pvTimestampTz ? 1 : 0;
        w.SetTimeStamp(field, ts);
        break;
      }
      // " BC" is cut before parsing, then the year is negated: "0044-03-15 00:00:00 BC" gives year
      // -44.
      const bool bc = stamp && text.endsWith(" BC");
      if (bc) text.chop(3);
      if (!ParseDbTimeStamp(text, ts)) Unreadable(column, data, length);
      if (bc) ts.Year = qint16(-ts.Year);
      // The session is in UTC: a time stamp with a time zone is written with "+00".
      if (c.Kind == pvTimestampTz) ts.Instant = 1;
      w.SetTimeStamp(field, ts);
      break;
    }
    case pvUuid: {
      char text[36];
      if (length != 36) Unreadable(column, data, length);
      // Capitals, so the text form matches the binary path's UuidText output.
      for (int i = 0; i < 36; ++i) text[i] = data[i] >= 'a' && data[i] <= 'f' ? char(data[i] - 'a' + 'A') : data[i];
      w.SetUtf8(field, text, 36);
      break;
    }
    case pvText:
    case pvJsonb:
    case pvOther:
      // Keeps only digits, '.' and '-': "-$1,234.56" becomes "-1234.56", which reads as -1234.56.
      // At most 64 characters are kept.
      if (c.Type == ftFloat) {  // money: "$1,234.56", "-$0.50"
        char number[64];
        qsizetype n = 0;
        for (qsizetype i = 0; i < length && n < qsizetype(sizeof number); ++i)
          if ((data[i] >= '0' && data[i] <= '9') || data[i] == '.' || data[i] == '-') number[n++] = data[i];
        double v = 0;
        if (!ParseDouble(number, n, v)) Unreadable(column, data, length);
        w.SetDouble(field, v);
      } else {
        // Text, jsonb in text form, and other types are stored as the UTF-8 they arrive in.
        w.SetUtf8(field, data, length);
      }
      break;
  }
}

// ---- TPgCopyParser ----

TPgCopyParser::TPgCopyParser(TPgValueWriter& values, int columnCount) : FValues(values), FColumnCount(columnCount) {}

int TPgCopyParser::Parse(const char* data, qsizetype length, TMemDataWriter& w) {
  return FValues.Binary() ? ParseBinary(data, length, w) : ParseText(data, length, w);
}

int TPgCopyParser::ParseBinary(const char* data, qsizetype length, TMemDataWriter& w) {
  // The header is the 11-byte signature, a 32-bit flags word that is not read, and a 32-bit
  // extension length: 19 bytes, then the extension.
  static const char signature[11] = {'P', 'G', 'C', 'O', 'P', 'Y', '\n', '\377', '\r', '\n', '\0'};
  auto damaged = []() -> int { throw EDatabaseError(QStringLiteral("The server's binary COPY data cannot be read")); };
  const char* p = data;
  const char* end = data + length;
  // Only the first message carries the header; FHeaderRead keeps it from being looked for again.
  if (!FHeaderRead) {
    if (length < 19 || std::memcmp(p, signature, 11) != 0) damaged();
    const quint32 extension = Get32(p + 15);
    p += 19;
    // The extension must fit in this message; it is skipped unread.
    if (quint64(end - p) < extension) damaged();
    p += extension;
    FHeaderRead = true;
  }
  int rows = 0;
  while (p < end) {
    // Any data after the trailer, in this message or a later one, counts as damaged.
    if (FEnded || end - p < 2) damaged();
    const qint16 count = qint16(Get16(p));
    p += 2;
    // A count of -1 is the trailer; Ended() then reports true.
    if (count == -1) {
      FEnded = true;
      continue;
    }
    // Each tuple must have exactly the described column count.
    if (count != FColumnCount) damaged();
    w.BeginRow();
    for (int i = 0; i < count; ++i) {
      if (end - p < 4) damaged();
      const qint32 size = qint32(Get32(p));
      p += 4;
      if (size == -1) {
        FValues.Write(w, i, nullptr, 0);
        continue;
      }
      // A length of -1 is NULL. Any other negative length, or a value running past the message,
      // raises, so a tuple cannot span two messages.
      if (size < 0 || end - p < size) damaged();
      FValues.Write(w, i, p, size);
      p += size;
    }
    w.EndRow();
    ++rows;
  }
  // Counts only whole tuples; a message holding just the trailer returns 0.
  return rows;
}

int TPgCopyParser::ParseText(const char* data, qsizetype length, TMemDataWriter& w) {
  auto damaged = []() -> int { throw EDatabaseError(QStringLiteral("The server's COPY data cannot be read")); };
  // Each text message is one row ending in a newline; end stops before it.
  if (length == 0 || data[length - 1] != '\n') damaged();
  const char* p = data;
  const char* end = data + length - 1;
  w.BeginRow();
  for (int i = 0; i < FColumnCount; ++i) {
    if (i > 0) {
      // COPY writes a tab inside a value as \t, so every raw tab is a separator and exactly
      // FColumnCount-1 are required.
      if (p >= end || *p != '\t') damaged();
      ++p;
    }
    const char* start = p;
    while (p < end && *p != '\t') ++p;
    const qsizetype n = p - start;
    // Only the unescaped \N is NULL; an escaped backslash followed by N decodes to the text "\N".
    if (n == 2 && start[0] == '\\' && start[1] == 'N') {
      FValues.Write(w, i, nullptr, 0);
      continue;
    }
    // A value with no backslash is passed straight from the message, with no copy.
    if (!std::memchr(start, '\\', size_t(n))) {
      FValues.Write(w, i, start, n);
      continue;
    }
    // Escapes never decode to more bytes than they take, so n bytes are enough.
    FValue.resize(n);
    char* out = FValue.data();
    for (const char* q = start; q < p; ++q) {
      // A backslash that is the last character of the field is kept literally.
      if (*q != '\\' || q + 1 >= p) {
        *out++ = *q;
        continue;
      }
      const char e = *++q;
      switch (e) {
        case 'b': *out++ = '\b'; break;
        case 'f': *out++ = '\f'; break;
        case 'n': *out++ = '\n'; break;
        case 'r': *out++ = '\r'; break;
        case 't': *out++ = '\t'; break;
        case 'v': *out++ = '\v'; break;
        // \x takes one or two hex digits: "\x41" gives 'A'. A \x without any hex digit gives a
        // plain 'x'.
        case 'x':
          if (q + 1 < p && HexValue(q[1]) >= 0) {
            int v = HexValue(*++q);
            if (q + 1 < p && HexValue(q[1]) >= 0) v = v * 16 + HexValue(*++q);
            *out++ = char(v);
          } else {
            *out++ = 'x';
          }
          break;
        default:
          // Up to three octal digits: "\101" gives 65, 'A'. Any other escaped character stands for
          // itself, so "\\" gives one backslash.
          if (e >= '0' && e <= '7') {
            int v = e - '0';
            for (int k = 0; k < 2 && q + 1 < p && q[1] >= '0' && q[1] <= '7'; ++k) v = v * 8 + (*++q - '0');
            *out++ = char(v);
          } else {
            *out++ = e;
          }
          break;
      }
    }
    FValues.Write(w, i, FValue.constData(), out - FValue.constData());
  }
  // Text left over after the last column means the row has too many values.
  if (p != end) damaged();
  w.EndRow();
  // A text message always holds exactly one row.
  return 1;
}
