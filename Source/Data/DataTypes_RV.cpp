/*
 * Maps field type codes to names and storage kinds through one table, and converts TTimeStamp to
 * and from Qt date types and ISO 8601 text. The parsing helpers share a position that each
 * advances only on success, so FromIsoText chains them left to right and fails as soon as one step
 * fails. WriteIsoText writes into the caller's buffer without allocating, and ToIsoText wraps it
 * with a stack buffer of IsoTextMax characters.
 */
#include "Source/Data/DataTypes_RV.h"

#include <array>

namespace {

// Name is the enumerator's spelling returned by FieldTypeName; Kind is what StorageKindOf hands
// out.
struct TTypeInfo {
  const char* Name;
  TStorageKind Kind;
};

// Indexed by the field type code.
constexpr std::array<TTypeInfo, FieldTypeCount> TypeInfos = {{
    {"ftUnknown", skNone},        {"ftString", skText},      {"ftSmallint", skInt64},     {"ftInteger", skInt64},
    {"ftWord", skInt64},          {"ftBoolean", skBool},     {"ftFloat", skDouble},       {"ftCurrency", skDouble},
    {"ftBCD", skDecimal},         {"ftDate", skTimeStamp},   {"ftTime", skTimeStamp},     {"ftDateTime", skTimeStamp},
    {"ftBytes", skBlob},          {"ftVarBytes", skBlob},    {"ftAutoInc", skInt64},      {"ftBlob", skBlob},
    {"ftMemo", skText},           {"ftGraphic", skBlob},     {"ftFmtMemo", skText},       {"ftParadoxOle", skBlob},
    {"ftDBaseOle", skBlob},       {"ftTypedBinary", skBlob}, {"ftCursor", skNone},        {"ftFixedChar", skText},
    {"ftWideString", skText},     {"ftLargeint", skInt64},   {"ftADT", skNone},           {"ftArray", skNone},
    {"ftReference", skNone},      {"ftDataSet", skNone},     {"ftOraBlob", skNone},       {"ftOraClob", skNone},
    {"ftVariant", skNone},        {"ftInterface", skNone},   {"ftIDispatch", skNone},     {"ftGuid", skText},
    {"ftTimeStamp", skTimeStamp}, {"ftFMTBcd", skDecimal},   {"ftFixedWideChar", skText}, {"ftWideMemo", skText},
}};

// Guards every lookup in TypeInfos: a code outside 0 to FieldTypeCount-1, as read from a file,
// would index past the table.
bool ValidCode(TFieldType type) { return type >= 0 && type < FieldTypeCount; }

// Reads exactly `count` decimal digits at `pos`; false when one is missing.
bool ReadDigits(QStringView text, qsizetype& pos, int count, int& out) {
  // Checked before reading, so a short text fails instead of reading past its end; pos and out
  // stay unchanged on any failure.
  if (pos + count > text.size()) return false;
  int value = 0;
  for (int i = 0; i < count; ++i) {
    const QChar c = text[pos + i];
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    value = value * 10 + (c.unicode() - '0');
  }
  pos += count;
  out = value;
  return true;
}

bool Expect(QStringView text, qsizetype& pos, char c) {
  if (pos >= text.size() || text[pos] != QLatin1Char(c)) return false;
  ++pos;
  return true;
}

// "yyyy-MM-dd", an optional leading minus for years before 0.
bool ParseDatePart(QStringView text, qsizetype& pos, TTimeStamp& ts) {
  bool negative = false;
  if (pos < text.size() && text[pos] == QLatin1Char('-')) {
    negative = true;
    ++pos;
  }
  int year = 0, month = 0, day = 0;
  if (!ReadDigits(text, pos, 4, year) || !Expect(text, pos, '-') || !ReadDigits(text, pos, 2, month) || !Expect(text, pos, '-') ||
      !ReadDigits(text, pos, 2, day))
    return false;
  if (month > 12 || day > 31) return false;
  ts.Year = qint16(negative ? -year : year);
  ts.Month = quint8(month);
  ts.Day = quint8(day);
  return true;
}

// "HH:mm:ss" with an optional fraction of up to nine digits.
bool ParseTimePart(QStringView text, qsizetype& pos, TTimeStamp& ts) {
  int hour = 0, minute = 0, second = 0;
  if (!ReadDigits(text, pos, 2, hour) || !Expect(text, pos, ':') || !ReadDigits(text, pos, 2, minute) ||
      !Expect(text, pos, ':') || !ReadDigits(text, pos, 2, second))
    return false;
  // A second of 60 passes this bound.
  if (hour > 23 || minute > 59 || second > 60) return false;
  quint32 fraction = 0;
  if (pos < text.size() && text[pos] == QLatin1Char('.')) {
    ++pos;
    int digits = 0;
    while (pos < text.size() && text[pos] >= QLatin1Char('0') && text[pos] <= QLatin1Char('9')) {
      // More than nine fraction digits reject the text rather than being cut off; ".125" gives 125
      // with three digits, scaled by ten six times to 125000000 nanoseconds.
      if (++digits > 9) return false;
      fraction = fraction * 10 + (text[pos].unicode() - '0');
      ++pos;
    }
    if (digits == 0) return false;
    for (; digits < 9; ++digits) fraction *= 10;
  }
  ts.Hour = quint8(hour);
  ts.Minute = quint8(minute);
  ts.Second = quint8(second);
  ts.Fraction = fraction;
  return true;
}

}  // namespace

TStorageKind StorageKindOf(TFieldType type) { return ValidCode(type) ? TypeInfos[type].Kind : skNone; }

bool CanStoreFieldType(TFieldType type) { return StorageKindOf(type) != skNone; }

QString FieldTypeName(TFieldType type) {
  if (!ValidCode(type)) return QStringLiteral("ft%1").arg(int(type));
  return QString::fromLatin1(TypeInfos[type].Name);
}

bool IsTextFieldType(TFieldType type) { return StorageKindOf(type) == skText; }

bool IsNumericFieldType(TFieldType type) {
  const TStorageKind kind = StorageKindOf(type);
  return kind == skInt64 || kind == skDouble || kind == skDecimal;
}

TTimeStamp TTimeStamp::FromDate(const QDate& d) {
  TTimeStamp ts;
  // An invalid date leaves every field zero, the same as the date of a time-only stamp.
  if (!d.isValid()) return ts;
  ts.Year = qint16(d.year());
  ts.Month = quint8(d.month());
  ts.Day = quint8(d.day());
  return ts;
}

TTimeStamp TTimeStamp::FromTime(const QTime& t) {
  TTimeStamp ts;
  if (!t.isValid()) return ts;
  ts.Hour = quint8(t.hour());
  ts.Minute = quint8(t.minute());
  ts.Second = quint8(t.second());
  // QTime holds milliseconds, so 250 ms becomes 250000000 nanoseconds.
  ts.Fraction = quint32(t.msec()) * 1000000u;
  return ts;
}

TTimeStamp TTimeStamp::FromDateTime(const QDateTime& dt) {
  TTimeStamp ts = FromDate(dt.date());
  const TTimeStamp time = FromTime(dt.time());
  ts.Hour = time.Hour;
  ts.Minute = time.Minute;
  ts.Second = time.Second;
  ts.Fraction = time.Fraction;
  return ts;
}

TTimeStamp TTimeStamp::FromInstant(const QDateTime& dt) {
  // Converting to UTC first makes two instants written with different offsets compare equal when
  // they name the same moment; an invalid dt gives a zero stamp with Instant 0.
  TTimeStamp ts = FromDateTime(dt.toUTC());
  ts.Instant = dt.isValid() ? 1 : 0;
  return ts;
}

QDate TTimeStamp::ToDate() const { return QDate(Year, Month, Day); }

// The nanoseconds are cut down to whole milliseconds, so 123456789 becomes 123 ms.
QTime TTimeStamp::ToTime() const { return QTime(Hour, Minute, Second, int(Fraction / 1000000u)); }

QDateTime TTimeStamp::ToDateTime() const {
  return Instant ? QDateTime(ToDate(), ToTime(), Qt::UTC) : QDateTime(ToDate(), ToTime());
}

TTimeStamp TTimeStamp::InstantOf(TTimeStamp ts, int offsetSeconds) {
  // Seconds of the day in UTC, and the days it moves the date by.
  qint64 secs = qint64(ts.Hour) * 3600 + ts.Minute * 60 + ts.Second - offsetSeconds;
  // days rounds toward minus infinity so that secs ends in 0 to 86399; 01:30 at offset +02:00
  // gives -1800 seconds, days -1, then 84600 seconds, which is 23:30 of the day before.
  qint64 days = secs >= 0 ? secs / 86400 : -((-secs + 86399) / 86400);
  secs -= days * 86400;
  if (days != 0) {
    // addDays carries the change across month and year ends; it runs only when the day changes.
    const QDate d = QDate(ts.Year, ts.Month, ts.Day).addDays(days);
    ts.Year = qint16(d.year());
    ts.Month = quint8(d.month());
    ts.Day = quint8(d.day());
  }
  ts.Hour = quint8(secs / 3600);
  ts.Minute = quint8(secs / 60 % 60);
  ts.Second = quint8(secs % 60);
  ts.Instant = 1;
  return ts;
}

namespace {

// Writes v in decimal with at least width digits (zeros in front); returns the end.
char16_t* PutPadded(char16_t* p, quint32 v, int width) {
  char16_t digits[10];
  int n = 0;
  do {
    // Digits are collected in reverse, at most ten for a 32-bit value, then written after the
    // padding; v 7 with width 2 gives "07".
    digits[n++] = char16_t(u'0' + v % 10);
    v /= 10;
  } while (v);
  for (int i = n; i < width; ++i) *p++ = u'0';
  while (n) *p++ = digits[--n];
  return p;
}

}  // namespace

QString TTimeStamp::ToIsoText(TFieldType type) const {
  char16_t buffer[IsoTextMax];
  const char16_t* end = WriteIsoText(buffer, type);
  return QString(reinterpret_cast<const QChar*>(buffer), end - buffer);
}

char16_t* TTimeStamp::WriteIsoText(char16_t* p, TFieldType type) const {
  // "-YYYY-MM-DD HH:MM:SS.fffffffff" at most 32 characters.
  if (type != ftTime) {
    // A negative year gets a minus before its four-digit padded absolute value, so -44 is written
    // "-0044".
    if (Year < 0) *p++ = u'-';
    p = PutPadded(p, quint32(qAbs(int(Year))), 4);
    *p++ = u'-';
    p = PutPadded(p, Month, 2);
    *p++ = u'-';
    p = PutPadded(p, Day, 2);
    if (type == ftDate) return p;
    *p++ = u' ';
  }
  p = PutPadded(p, Hour, 2);
  *p++ = u':';
  p = PutPadded(p, Minute, 2);
  *p++ = u':';
  p = PutPadded(p, Second, 2);
  // A fraction of 125000000 is written as nine digits and trimmed back to "125"; a zero fraction
  // writes no point at all.
  if (Fraction != 0) {
    *p++ = u'.';
    char16_t* digits = p;
    p = PutPadded(p, Fraction, 9);
    while (p > digits && p[-1] == u'0') --p;  // no trailing zeros (the fraction is not zero)
  }
  // Only the date-time kinds carry the offset; the loop skips the literal's terminating null.
  if (Instant && type != ftTime && type != ftDate)
    for (const char16_t c : u"+00:00")
      if (c) *p++ = c;
  return p;
}

bool TTimeStamp::FromIsoText(QStringView text, TTimeStamp& out) {
  TTimeStamp ts;
  qsizetype pos = 0;
  // A time alone has a colon as its third character.
  if (text.size() >= 3 && text[2] == QLatin1Char(':')) {
    if (!ParseTimePart(text, pos, ts) || pos != text.size()) return false;
    out = ts;
    return true;
  }
  if (!ParseDatePart(text, pos, ts)) return false;
  if (pos < text.size()) {
    if (text[pos] != QLatin1Char(' ') && text[pos] != QLatin1Char('T')) return false;
    ++pos;
    if (!ParseTimePart(text, pos, ts)) return false;
    if (pos < text.size()) {
      // "+HH:MM" or "-HH:MM": the instant.
      const bool west = text[pos] == QLatin1Char('-');
      if (!west && text[pos] != QLatin1Char('+')) return false;
      ++pos;
      int hours = 0, minutes = 0;
      if (!ReadDigits(text, pos, 2, hours) || !Expect(text, pos, ':') || !ReadDigits(text, pos, 2, minutes) ||
          pos != text.size() || minutes > 59)
        return false;
      const int offset = (hours * 3600 + minutes * 60) * (west ? -1 : 1);
      ts = InstantOf(ts, offset);
    }
  }
  out = ts;
  return true;
}
