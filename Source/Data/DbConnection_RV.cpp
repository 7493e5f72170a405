#include "Source/Data/DbConnection_RV.h"

#include "Source/Data/OdbcConnection_RV.h"
#include "Source/Data/SqliteConnection_RV.h"

#include <QDir>
#include <algorithm>

QString SqliteAliasFile(const QString& alias, const QString& baseFolder) {
  static const QLatin1String sqlitePrefix("sqlite:");
  if (!alias.startsWith(sqlitePrefix, Qt::CaseInsensitive)) return QString();
  const QString path = alias.mid(sqlitePrefix.size()).trimmed();
  if (path.isEmpty() || baseFolder.isEmpty() || QDir::isAbsolutePath(path)) return path;
  return QDir::cleanPath(QDir(baseFolder).absoluteFilePath(path));
}

std::unique_ptr<TDbConnection> CreateConnectionForAlias(const QString& alias, TDbAccess access, const QString& baseFolder) {
  if (alias.startsWith(QLatin1String("sqlite:"), Qt::CaseInsensitive)) {
    const QString path = SqliteAliasFile(alias, baseFolder);
    if (path.isEmpty()) throw EDatabaseError(QStringLiteral("The alias \"%1\" names no database file").arg(alias));
    // An alias names an existing database: a missing file is an error, never a new empty database.
    return std::make_unique<TSqliteConnection>(path, TSqliteConnection::omExisting, access);
  }
  return std::make_unique<TOdbcConnection>(alias, access);
}

TDbConnection::TDbConnection(TDbAccess access) : FAccess(access) {}

void TDbConnection::SetLockWait(int seconds, const QString& sideName) {
  FLockWaitSeconds = qMax(0, seconds);
  FSideName = sideName;
  if (Connected()) ApplyLockWait();
}

QString TDbConnection::LockedMessage(const QString& what) const {
  const QString text = FLockWaitSeconds > 0
                           ? QStringLiteral("%1 is locked by another session (waited %2 s)").arg(what).arg(FLockWaitSeconds)
                           : QStringLiteral("%1 is locked by another session").arg(what);
  return FSideName.isEmpty() ? text : FSideName + QStringLiteral(": ") + text;
}

QString TDbConnection::ReadOnlyMessage(const QString& driverText) const {
  const QString text =
      QStringLiteral("the database is open for reading only and the statement would change it (%1)").arg(driverText);
  return FSideName.isEmpty() ? text : FSideName + QStringLiteral(": ") + text;
}

std::unique_ptr<TMemData> CreateSchemaTable(TSchemaKind kind) {
  static const char* const names[] = {"Tables", "Columns", "PrimaryKeys", "ForeignKeys"};
  auto table = std::make_unique<TMemData>(QString::fromLatin1(names[kind]));
  auto name = [&](const char* fieldName) { table->AddField(QString::fromLatin1(fieldName), ftWideString, 128); };
  auto integer = [&](const char* fieldName) { table->AddField(QString::fromLatin1(fieldName), ftInteger); };
  switch (kind) {
    case skTables:
      name("TABLE_CATALOG");
      name("TABLE_SCHEMA");
      name("TABLE_NAME");
      table->AddField(QStringLiteral("TABLE_TYPE"), ftWideString, 32);
      break;
    case skColumns:
      name("TABLE_CATALOG");
      name("TABLE_SCHEMA");
      name("TABLE_NAME");
      name("COLUMN_NAME");
      integer("ORDINAL_POSITION");
      table->AddField(QStringLiteral("DATA_TYPE"), ftSmallint);
      name("TYPE_NAME");
      table->AddField(QStringLiteral("CHARACTER_MAXIMUM_LENGTH"), ftLargeint);
      integer("NUMERIC_PRECISION");
      integer("NUMERIC_SCALE");
      table->AddField(QStringLiteral("IS_NULLABLE"), ftWideString, 3);
      table->AddField(QStringLiteral("COLUMN_DEFAULT"), ftWideMemo);
      break;
    case skPrimaryKeys:
      name("TABLE_CATALOG");
      name("TABLE_SCHEMA");
      name("TABLE_NAME");
      name("COLUMN_NAME");
      integer("ORDINAL");
      name("PK_NAME");
      break;
    case skForeignKeys:
      name("PK_TABLE_NAME");
      name("PK_COLUMN_NAME");
      name("FK_TABLE_NAME");
      name("FK_COLUMN_NAME");
      integer("ORDINAL");
      name("FK_NAME");
      name("PK_NAME");
      break;
  }
  table->Open();
  return table;
}

QString UniqueFieldName(const TMemData& table, const QString& name, int position) {
  const QString base = name.isEmpty() ? QStringLiteral("Column%1").arg(position) : name;
  if (!table.FindField(base)) return base;
  for (int i = 1;; ++i) {
    const QString candidate = QStringLiteral("%1_%2").arg(base).arg(i);
    if (!table.FindField(candidate)) return candidate;
  }
}

QString PlainDecimalText(QStringView text) {
  text = text.trimmed();
  const qsizetype e = std::max(text.indexOf(QLatin1Char('e')), text.indexOf(QLatin1Char('E')));
  if (e < 0) return text.toString();
  bool ok = false;
  const int exponent = text.mid(e + 1).toInt(&ok);
  if (!ok || exponent > 100000 || exponent < -100000) return text.toString();
  QStringView mantissa = text.left(e);
  QString sign;
  if (!mantissa.isEmpty() && (mantissa.front() == QLatin1Char('-') || mantissa.front() == QLatin1Char('+'))) {
    if (mantissa.front() == QLatin1Char('-')) sign = QStringLiteral("-");
    mantissa = mantissa.mid(1);
  }
  const qsizetype point = mantissa.indexOf(QLatin1Char('.'));
  QString digits = mantissa.toString();
  qsizetype intDigits = point < 0 ? digits.size() : point;
  if (point >= 0) digits.remove(point, 1);
  for (QChar c : digits)
    if (!c.isDigit()) return text.toString();
  intDigits += exponent;
  if (intDigits <= 0) {
    digits.prepend(QString(-intDigits, QLatin1Char('0')));
    intDigits = 0;
  } else if (intDigits > digits.size()) {
    digits.append(QString(intDigits - digits.size(), QLatin1Char('0')));
  }
  QString whole = digits.left(intDigits);
  const QString fraction = digits.mid(intDigits);
  while (whole.size() > 1 && whole.front() == QLatin1Char('0')) whole.remove(0, 1);
  if (whole.isEmpty()) whole = QStringLiteral("0");
  return sign + whole + (fraction.isEmpty() ? QString() : QLatin1Char('.') + fraction);
}

// ---- Date and time text ----

namespace {

// Days of a month of the proleptic Gregorian calendar (year 1 to 9999 here).
inline int DaysInMonth(int year, int month) {
  static constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
  return month == 2 && leap ? 29 : days[month - 1];
}

template <typename Char>
class TTimeStampParser {
public:
  TTimeStampParser(const Char* text, qsizetype length) : p(text), end(text + length) {
    while (p < end && *p == ' ') ++p;
    while (end > p && end[-1] == ' ') --end;
  }

  bool Parse(TTimeStamp& out) {
    TTimeStamp ts;
    if (Remaining() >= 3 && p[2] == ':') {
      if (!Time(ts)) return false;
    } else {
      if (!Date(ts)) return false;
      if (p < end) {
        if (*p != ' ' && *p != 'T') return false;
        ++p;
        if (!Time(ts)) return false;
        if (p < end && (*p == '+' || *p == '-')) {
          int offset = 0;
          if (!Offset(offset)) return false;
          ts = TTimeStamp::InstantOf(ts, offset);
        }
      }
    }
    if (p < end && *p == 'Z') ++p;
    if (p != end) return false;
    out = ts;
    return true;
  }

private:
  qsizetype Remaining() const { return end - p; }

  bool Digits(int count, int& value) {
    if (Remaining() < count) return false;
    value = 0;
    for (int i = 0; i < count; ++i) {
      const Char c = p[i];
      if (c < '0' || c > '9') return false;
      value = value * 10 + int(c - '0');
    }
    p += count;
    return true;
  }

  bool Expect(char c) {
    if (p >= end || *p != Char(c)) return false;
    ++p;
    return true;
  }

  bool Date(TTimeStamp& ts) {
    int y = 0, m = 0, d = 0;
    if (!Digits(4, y) || !Expect('-') || !Digits(2, m) || !Expect('-') || !Digits(2, d)) return false;
    if (y == 0 || m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m)) return false;
    ts.Year = qint16(y);
    ts.Month = quint8(m);
    ts.Day = quint8(d);
    return true;
  }

  // "+HH", "+HHMM", "+HH:MM" or "+HH:MM:SS" (or with "-"), as databases write the offset of a
  // time stamp with a time zone; seconds east of UTC.
  bool Offset(int& seconds) {
    const bool west = *p == '-';
    ++p;
    int h = 0, m = 0, s = 0;
    if (!Digits(2, h)) return false;
    if (p < end && *p == ':') {
      ++p;
      if (!Digits(2, m)) return false;
      if (p < end && *p == ':') {
        ++p;
        if (!Digits(2, s)) return false;
      }
    } else if (Remaining() >= 2 && !Digits(2, m)) {
      return false;
    }
    if (h > 23 || m > 59 || s > 59) return false;
    seconds = (h * 3600 + m * 60 + s) * (west ? -1 : 1);
    return true;
  }

  bool Time(TTimeStamp& ts) {
    int h = 0, mi = 0, s = 0;
    if (!Digits(2, h) || !Expect(':') || !Digits(2, mi)) return false;
    if (p < end && *p == ':') {
      ++p;
      if (!Digits(2, s)) return false;
      if (p < end && (*p == '.' || *p == ',')) {
        ++p;
        quint32 fraction = 0;
        int digits = 0;
        while (p < end && *p >= '0' && *p <= '9') {
          if (digits < 9) {
            fraction = fraction * 10 + quint32(*p - '0');
            ++digits;
          }
          ++p;
        }
        if (digits == 0) return false;
        for (int i = digits; i < 9; ++i) fraction *= 10;
        ts.Fraction = fraction;
      }
    }
    if (h > 23 || mi > 59 || s > 59) return false;
    ts.Hour = quint8(h);
    ts.Minute = quint8(mi);
    ts.Second = quint8(s);
    return true;
  }

  const Char* p;
  const Char* end;
};

}  // namespace

bool ParseDbTimeStamp(QStringView text, TTimeStamp& out) {
  return TTimeStampParser<char16_t>(text.utf16(), text.size()).Parse(out);
}

bool ParseDbTimeStamp(QByteArrayView text, TTimeStamp& out) {
  return TTimeStampParser<char>(text.data(), text.size()).Parse(out);
}
