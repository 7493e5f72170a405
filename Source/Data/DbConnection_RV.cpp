/*
 * Builds connections from aliases, keeps each connection's lock-wait setting and the messages
 * built from it, and provides helpers the drivers share: schema table shapes, unique field names,
 * exponent-free decimal text, the table a statement names and time stamp parsing.
 * CreateConnectionForAlias picks SQLite by a "sqlite:" prefix, then PostgreSQL when TPgConnection
 * recognizes the alias, and ODBC for everything else. The time stamp parser is one template over
 * the character type, so text and raw bytes follow the same rules.
 */
#include "Source/Data/DbConnection_RV.h"

#include "Source/Data/OdbcConnection_RV.h"
#include "Source/Data/PgConnection_RV.h"
#include "Source/Data/SqliteConnection_RV.h"

#include <QDir>
#include <algorithm>
#include <vector>

QString SqliteAliasFile(const QString& alias, const QString& baseFolder) {
  static const QLatin1String sqlitePrefix("sqlite:");
  // The prefix is matched without regard to case, and other aliases give an empty string;
  // "SQLite:data/x.db" with base folder "/p" gives "/p/data/x.db", while an absolute path or an
  // empty base folder leaves the path as written.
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
  if (TPgConnection::IsPgAlias(alias)) return std::make_unique<TPgConnection>(TPgConnection::ConnInfoForAlias(alias), access);
  return std::make_unique<TOdbcConnection>(alias, access);
}

TDbConnection::TDbConnection(TDbAccess access) : FAccess(access) {}

void TDbConnection::SetLockWait(int seconds, const QString& sideName) {
  // Negative seconds are clamped to 0, which LockedMessage words as no wait; an unconnected
  // connection only stores the value here.
  FLockWaitSeconds = qMax(0, seconds);
  FSideName = sideName;
  if (Connected()) ApplyLockWait();
}

QString TDbConnection::LockedMessage(const QString& what) const {
  const QString text = FLockWaitSeconds > 0
                           ? QStringLiteral("%1 is locked by another session (waited %2 s)").arg(what).arg(FLockWaitSeconds)
                           : QStringLiteral("%1 is locked by another session").arg(what);
  // When a side name is set it prefixes the text, as in "Side: Orders is locked by another session
  // (waited 5 s)".
  return FSideName.isEmpty() ? text : FSideName + QStringLiteral(": ") + text;
}

QString TDbConnection::ReadOnlyMessage(const QString& driverText) const {
  const QString text =
      QStringLiteral("the database is open for reading only and the statement would change it (%1)").arg(driverText);
  return FSideName.isEmpty() ? text : FSideName + QStringLiteral(": ") + text;
}

std::unique_ptr<TMemData> CreateSchemaTable(TSchemaKind kind) {
  // names is indexed by kind, so the schema kinds must count from zero in the order Tables,
  // Columns, PrimaryKeys, ForeignKeys.
  static const char* const names[] = {"Tables", "Columns", "PrimaryKeys", "ForeignKeys"};
  auto table = std::make_unique<TMemData>(QString::fromLatin1(names[kind]));
  // name adds a 128-character wide string field and integer an ftInteger field; the order of the
  // calls below is the column order of the table.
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
  // An empty name becomes "Column" plus its position; a taken name gets the first free suffix, so
  // with "ID" and "ID_1" present, "ID" gives "ID_2".
  const QString base = name.isEmpty() ? QStringLiteral("Column%1").arg(position) : name;
  if (!table.FindField(base)) return base;
  for (int i = 1;; ++i) {
    const QString candidate = QStringLiteral("%1_%2").arg(base).arg(i);
    if (!table.FindField(candidate)) return candidate;
  }
}

QString PlainDecimalText(QStringView text) {
  text = text.trimmed();
  // Whichever of "e" or "E" occurs is found, since the absent one gives -1; without an exponent
  // the trimmed text is returned as is.
  const qsizetype e = std::max(text.indexOf(QLatin1Char('e')), text.indexOf(QLatin1Char('E')));
  if (e < 0) return text.toString();
  bool ok = false;
  const int exponent = text.mid(e + 1).toInt(&ok);
  // Exponents beyond 100000 either way keep the text unchanged, which bounds the zeros padded in
  // below.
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
  // Any non-digit in the mantissa, such as a second point or a sign after the first, leaves the
  // text unchanged.
  for (QChar c : digits)
    if (!c.isDigit()) return text.toString();
  // intDigits is where the point lands: "1.25E3" has digits "125" and intDigits 1+3=4, padded to
  // "1250"; "-5e-3" gives -2, so "00" is prepended and the result is "-0.005".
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

QString StatementTableName(const QString& sql) {
  // Word marks an unquoted identifier or keyword, Name anything that can be part of a table name
  // (a word, or a double-quoted or backquoted identifier), Dot a period.
  struct TToken {
    QString Text;
    bool Word = false, Name = false, Dot = false;
  };
  std::vector<TToken> tokens;
  const qsizetype n = sql.size();
  for (qsizetype i = 0; i < n;) {
    const QChar c = sql[i];
    const QChar next = i + 1 < n ? sql[i + 1] : QChar();
    if (c.unicode() <= 32) {
      ++i;
    } else if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
      while (i < n && sql[i] != QLatin1Char('\n')) ++i;
    } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
      // An unclosed block comment runs to the end of the text.
      const qsizetype close = sql.indexOf(QLatin1String("*/"), i + 2);
      i = close < 0 ? n : close + 2;
    } else if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
      QString text;
      qsizetype j = i + 1;
      for (; j < n; ++j) {
        if (sql[j] == c) {
          // A doubled quote inside quotes stands for one quote character, as in 'it''s'.
          if (j + 1 < n && sql[j + 1] == c) {
            text += c;
            ++j;
            continue;
          }
          break;
        }
        text += sql[j];
      }
      TToken t;
      t.Text = text;
      // Single quotes make a string literal, which is never taken as a name; quoted names keep
      // their text without the quotes.
      t.Name = c != QLatin1Char('\'');
      tokens.push_back(t);
      i = j + 1;
    } else if (c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$')) {
      qsizetype j = i;
      while (j < n && (sql[j].isLetterOrNumber() || sql[j] == QLatin1Char('_') || sql[j] == QLatin1Char('$'))) ++j;
      TToken t;
      t.Text = sql.mid(i, j - i);
      t.Word = t.Name = true;
      tokens.push_back(t);
      i = j;
    } else {
      TToken t;
      t.Text = c;
      t.Dot = c == QLatin1Char('.');
      tokens.push_back(t);
      ++i;
    }
  }
  const auto word = [&](size_t k, const char* w) {
    return k < tokens.size() && tokens[k].Word && tokens[k].Text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
  };
  const auto nameAt = [&](size_t k) {
    QStringList parts;
    while (k < tokens.size() && tokens[k].Name) {
      parts << tokens[k].Text;
      // A dot continues the name only when a token follows it, so schema . table joins as
      // "schema.table", and a quoted part such as "My Table" keeps its space.
      if (k + 2 < tokens.size() && tokens[k + 1].Dot) k += 2;
      else break;
    }
    return parts.join(QLatin1Char('.'));
  };
  // UPDATE, INSERT INTO and DELETE FROM name their target right after the keywords, skipping ONLY;
  // any other statement takes the name after its first FROM, which may lie in a subquery, and
  // gives an empty string when no name follows.
  if (word(0, "UPDATE")) return nameAt(word(1, "ONLY") ? 2 : 1);
  if (word(0, "INSERT") && word(1, "INTO")) return nameAt(2);
  if (word(0, "DELETE") && word(1, "FROM")) return nameAt(word(2, "ONLY") ? 3 : 2);
  for (size_t k = 0; k + 1 < tokens.size(); ++k)
    if (word(k, "FROM")) return nameAt(k + 1);
  return QString();
}

// ---- Date and time text ----

namespace {

// Days of a month of the proleptic Gregorian calendar (year 1 to 9999 here).
inline int DaysInMonth(int year, int month) {
  static constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // 1900 is not a leap year and 2000 is, by the 100 and 400 rules.
  const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
  return month == 2 && leap ? 29 : days[month - 1];
}

template <typename Char>
class TTimeStampParser {
public:
  // Only spaces are trimmed at either end, not tabs or newlines.
  TTimeStampParser(const Char* text, qsizetype length) : p(text), end(text + length) {
    while (p < end && *p == ' ') ++p;
    while (end > p && end[-1] == ' ') --end;
  }

  bool Parse(TTimeStamp& out) {
    TTimeStamp ts;
    // A ':' as third character marks a time alone, as in "13:45"; otherwise a date must come
    // first.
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
    // A trailing 'Z' is skipped after any form, even a time alone, and changes nothing; anything
    // else left over fails the parse.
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
    // Year 0 is refused and the day must exist in its month, so the 30th of February fails.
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
          // Digits beyond the ninth are read and dropped, so the fraction is cut to nanoseconds
          // instead of failing; ",5" gives 500000000, a comma serving as the decimal mark too.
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
  // Bytes are compared with ASCII characters, so a non-ASCII byte fails wherever a digit or
  // separator is expected.
  return TTimeStampParser<char>(text.data(), text.size()).Parse(out);
}
