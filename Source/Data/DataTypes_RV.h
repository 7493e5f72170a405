#pragma once
// Field data types and the exact value types the data layer and the in-memory table share.

#include <QMetaType>
#include <QString>
#include <QDate>
#include <QDateTime>
#include <QTime>
#include <cstdint>

// Field type codes. The numbers are stored in project and table files and must never change.
enum TFieldType : int {
  ftUnknown = 0,
  ftString = 1,
  ftSmallint = 2,
  ftInteger = 3,
  ftWord = 4,
  ftBoolean = 5,
  ftFloat = 6,
  ftCurrency = 7,
  ftBCD = 8,
  ftDate = 9,
  ftTime = 10,
  ftDateTime = 11,
  ftBytes = 12,
  ftVarBytes = 13,
  ftAutoInc = 14,
  ftBlob = 15,
  ftMemo = 16,
  ftGraphic = 17,
  ftFmtMemo = 18,
  ftParadoxOle = 19,
  ftDBaseOle = 20,
  ftTypedBinary = 21,
  ftCursor = 22,
  ftFixedChar = 23,
  ftWideString = 24,
  ftLargeint = 25,
  ftADT = 26,
  ftArray = 27,
  ftReference = 28,
  ftDataSet = 29,
  ftOraBlob = 30,
  ftOraClob = 31,
  ftVariant = 32,
  ftInterface = 33,
  ftIDispatch = 34,
  ftGuid = 35,
  ftTimeStamp = 36,
  ftFMTBcd = 37,
  ftFixedWideChar = 38,
  ftWideMemo = 39
};
constexpr int FieldTypeCount = 40;

// How the in-memory table keeps the values of a field type.
enum TStorageKind {
  skNone,  // cannot be stored
  skInt64,  // smallint, integer, word, auto-increment, large integer
  skDouble,  // float, currency
  skBool,  // boolean
  skText,  // string, wide string, fixed char, fixed wide char, GUID, memo, wide memo, formatted memo
  skDecimal,  // BCD, FMT BCD: exact decimal text, never through a double
  skTimeStamp,  // date, time, date-time, SQL time stamp
  skBlob  // bytes, var-bytes, blob, graphic, OLE kinds, typed binary
};

TStorageKind StorageKindOf(TFieldType type);
bool CanStoreFieldType(TFieldType type);  // StorageKindOf(type) != skNone
QString FieldTypeName(TFieldType type);  // "ftString", "ftInteger", ...
bool IsTextFieldType(TFieldType type);  // stored as text and shown as text (not decimals)
bool IsNumericFieldType(TFieldType type);  // integers, floats, currency, decimals

// A date, a time or a date-time with a fraction down to nanoseconds, as databases hand it over.
// A date has a zero time; a time has Year 0, Month 0, Day 0.
// A date-time that a database keeps with its time zone is an instant: it is held in UTC with
// Instant set, so that two such values are equal exactly when they name the same moment, and
// its text carries the offset "+00:00", so that a statement means the same in every session.
struct TTimeStamp {
  qint16 Year = 0;
  quint8 Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
  quint8 Instant = 0;  // 1: a moment in UTC (takes the place of padding)
  quint32 Fraction = 0;  // nanoseconds

  friend bool operator==(const TTimeStamp&, const TTimeStamp&) = default;
  friend auto operator<=>(const TTimeStamp&, const TTimeStamp&) = default;

  static TTimeStamp FromDate(const QDate& d);
  static TTimeStamp FromTime(const QTime& t);
  static TTimeStamp FromDateTime(const QDateTime& dt);  // its wall-clock date and time
  static TTimeStamp FromInstant(const QDateTime& dt);  // the instant it names
  QDate ToDate() const;
  QTime ToTime() const;  // milliseconds precision
  QDateTime ToDateTime() const;  // milliseconds precision, local time spec (UTC for an instant)
  // The instant of a wall-clock date-time that lies offsetSeconds east of UTC.
  static TTimeStamp InstantOf(TTimeStamp local, int offsetSeconds);
  // ISO 8601 text: "2026-03-01", "13:45:00", "2026-03-01 13:45:00.125" (fraction without
  // trailing zeros, left out when zero), chosen by the field type; an instant ends in "+00:00".
  QString ToIsoText(TFieldType type) const;
  // The same text written to out (room for IsoTextMax characters); returns its end.
  static constexpr int IsoTextMax = 48;
  char16_t* WriteIsoText(char16_t* out, TFieldType type) const;
  // Parses what ToIsoText writes (also with a "T" separator, and a date-time with any offset
  // "+HH:MM", which gives its instant); false when it is no such text.
  static bool FromIsoText(QStringView text, TTimeStamp& out);
};
static_assert(sizeof(TTimeStamp) == 12, "time stamps are stored by the million: keep them small");
Q_DECLARE_METATYPE(TTimeStamp)
