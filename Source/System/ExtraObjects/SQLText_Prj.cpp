#include "Source/System/ExtraObjects/SQLText_Prj.h"


#include "Library/quenbyExceptions.h"
#include "Source/Data/MemColumn_RV.h"
#include "Source/Data/MemLocator_RV.h"
#include "Source/Data/TextBytes_RV.h"
#include "Source/Data/Errors_RV.h"
#include "Library/quenbyUtils.h"
#include "Source/Engine/CompareEngine_RV.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <tuple>

namespace {

const QLatin1Char Quote('\'');

[[noreturn]] void Stop(TStatementProblem::TKind kind, const QString& text, int row = -1) {
  throw TStatementStop{{kind, text, row}};
}

// ---- Text written straight into the output string.

// Makes room for n more characters at the end of out; the caller writes them through the
// pointer returned and gives back what it did not use with Shrink.
inline char16_t* Grow(QString& out, qsizetype n) {
  const qsizetype size = out.size();
  out.resize(size + n);
  return reinterpret_cast<char16_t*>(out.data()) + size;
}

inline void Shrink(QString& out, const char16_t* end) { out.truncate(end - reinterpret_cast<const char16_t*>(out.constData())); }

// Texts up to this length are copied character by character; longer ones are searched for the
// characters that need care and copied in runs.
constexpr qsizetype ShortText = 64;

// V is QStringView or QLatin1StringView.
template <typename V>
void AppendDoubledQuotesOf(QString& out, V text) {
  if (text.size() <= ShortText) {
    char16_t* p = Grow(out, 2 * text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
      const char16_t c = text[i].unicode();
      *p++ = c;
      if (c == u'\'') *p++ = u'\'';
    }
    Shrink(out, p);
    return;
  }
  qsizetype from = 0;
  for (qsizetype q = text.indexOf(Quote); q >= 0; q = text.indexOf(Quote, from)) {
    out += text.mid(from, q + 1 - from);
    out += Quote;
    from = q + 1;
  }
  out += text.mid(from);
}

void AppendInt(QString& out, qint64 value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out += QLatin1String(digits, end - digits);
}

// True when the exact value of a finite, non-zero d may lie halfway between two texts of 17
// significant digits. Only there does std::to_chars (ties to even) write other digits than
// QString::number (ties away from zero). Halfway means exactly 18 significant digits, the last a
// 5: d = N / 2^k with N odd has the digits of N * 5^k, which stay below 10^18 only for k <= 25,
// so d has at most 25 fraction bits, is no integer, and its 18th digit is a 5.
bool MayBeHalfway(double d) {
  const double a = std::fabs(d);
  if (!(a < 9007199254740992.0) || a == std::trunc(a)) return false;  // 2^53 and above are integers
  const double scaled = std::ldexp(a, 25);
  if (scaled != std::trunc(scaled)) return false;
  char digits[32];
  const char* end = std::to_chars(digits, digits + sizeof digits, a, std::chars_format::scientific, 17).ptr;
  const char* e = std::find(static_cast<const char*>(digits), end, 'e');
  return e[-1] == '5';
}

// Not-a-number (nan) or an infinity (else) as the target reads it: SQLite takes a number too
// large for a double as an infinity and stores NULL for not-a-number; the others read the names
// in quotes ('NaN', 'Infinity', '-Infinity'), which PostgreSQL takes for its floating and
// numeric types. raw: the name alone.
void AppendNonFinite(QString& out, const TSqlDialect& dialect, bool nan, bool negative, bool raw) {
  if (!raw && dialect.Dbms == TSqlDialect::dmSqlite) {
    out += nan ? QLatin1String("NULL") : negative ? QLatin1String("-9e999") : QLatin1String("9e999");
    return;
  }
  if (!raw) out += Quote;
  out += nan ? QLatin1String("NaN") : negative ? QLatin1String("-Infinity") : QLatin1String("Infinity");
  if (!raw) out += Quote;
}

// Seventeen significant digits in the C locale, the text of QString::number(d, 'g', 17).
void AppendDouble(QString& out, const TSqlDialect& dialect, double d, bool raw) {
  if (!std::isfinite(d)) {
    AppendNonFinite(out, dialect, std::isnan(d), d < 0, raw);
    return;
  }
  if (d == 0) {
    out += QLatin1Char('0');  // minus zero too, as QString::number writes it
    return;
  }
  if (MayBeHalfway(d)) {
    out += QString::number(d, 'g', 17);
    return;
  }
  char digits[32];
  const auto end = std::to_chars(digits, digits + sizeof digits, d, std::chars_format::general, 17).ptr;
  out += QLatin1String(digits, end - digits);
}

// TTimeStamp::ToIsoText appended: "2026-03-01", "13:45:00" or "2026-03-01 13:45:00.125" by the
// field type.
void AppendIsoText(QString& out, const TTimeStamp& ts, TFieldType type) {
  char16_t* const begin = Grow(out, TTimeStamp::IsoTextMax);
  Shrink(out, ts.WriteIsoText(begin, type));
}

// The bytes in upper-case hexadecimal.
void AppendHex(QString& out, QByteArrayView bytes) {
  static constexpr char digits[] = "0123456789ABCDEF";
  char16_t* p = Grow(out, 2 * bytes.size());
  for (const char b : bytes) {
    *p++ = char16_t(digits[uchar(b) >> 4]);
    *p++ = char16_t(digits[uchar(b) & 15]);
  }
}

void AppendBinaryLiteral(QString& out, TSqlDialect::TBinaryStyle style, QByteArrayView bytes) {
  // What comes before and after the digits, in the order of TBinaryStyle.
  static constexpr const char* around[][2] = {{"X'", "'"}, {"decode('", "', 'hex')"}, {"0x", ""}, {"HEXTORAW('", "')"}};
  static_assert(TSqlDialect::bsHexLiteral == 0 && TSqlDialect::bsPostgreSQL == 1 && TSqlDialect::bsSqlServer == 2 &&
                TSqlDialect::bsOracle == 3);
  out += QLatin1String(around[style][0]);
  AppendHex(out, bytes);
  out += QLatin1String(around[style][1]);
}

// CommentSafe in one pass: a chain of two small state machines over the characters. The first
// puts a marker before every "/*", the second turns every "*/" it sees into "*//*" and every
// marker into "*/"; the marker is a token of its own that no character equals, so a "*/" that
// shares its slash with a "/*" ("*/*") is cut by the marker and only the "/*" gets a closer.
class TCommentWriter {
public:
  // Where the next characters go; End tells where the last one went. The state (a "/" or "*"
  // held back) goes on across targets.
  void Target(char16_t* out) { P = out; }
  char16_t* End() const { return P; }
  // "/*" becomes marker + "/*".
  void Put(char16_t c) {
    if (FSlash) {
      FSlash = false;
      if (c == u'*') {
        PutMarked(Marker);
        PutMarked(u'/');
        PutMarked(u'*');
        return;
      }
      PutMarked(u'/');
    }
    if (c == u'/') FSlash = true;
    else PutMarked(c);
  }
  char16_t* Finish() {
    if (FSlash) PutMarked(u'/');
    if (FStar) *P++ = u'*';
    FSlash = FStar = false;
    return P;
  }
  // The most characters that Put of n characters and Finish can write:
  // one Put writes at most 5 (a held "*" and "/" come out as "*//*" before the new character),
  // Finish at most 4.
  static constexpr qsizetype MaxSize(qsizetype n) { return 5 * n + 4; }

private:
  static constexpr int Marker = -1;
  // "*/" becomes "*//*".
  void PutMarked(int c) {
    if (FStar) {
      FStar = false;
      if (c == u'/') {
        *P++ = u'*';
        *P++ = u'/';
        *P++ = u'/';
        *P++ = u'*';
        return;
      }
      *P++ = u'*';
    }
    if (c == u'*') {
      FStar = true;
    } else if (c == Marker) {  // the marker becomes "*/"
      *P++ = u'*';
      *P++ = u'/';
    } else {
      *P++ = c == u';' ? CommentSemicolon.unicode() : char16_t(c);
    }
  }

  char16_t* P = nullptr;
  bool FSlash = false;
  bool FStar = false;
};

// A text for a comment or a message: every byte kept from text that is not UTF-8 (and any other
// lone surrogate) becomes U+FFFD and a zero character U+2400, so that the script's text stays
// valid UTF-8 and is not cut at the zero.
template <typename V>
QString Printable(V text) {
  QString out = WithUtf16(text, [](QStringView v) { return v.toString(); });
  for (qsizetype i = 0; i < out.size(); ++i) {
    if (out[i].unicode() == 0) out[i] = QChar(0x2400);
    else if (IsLoneSurrogateAt(out, i)) out[i] = QChar(QChar::ReplacementCharacter);
  }
  return out;
}

// CommentSafe of a text appended, of QuotesPaired of it when pairQuotes.
template <typename V>
void AppendCommentSafeOf(QString& out, V text, bool pairQuotes) {
  // In parts, so that a long text needs no room for the worst case of all of it at once.
  constexpr qsizetype Part = 1024;
  TCommentWriter w;
  for (qsizetype from = 0; from < text.size(); from += Part) {
    const V part = text.mid(from, Part);
    w.Target(Grow(out, TCommentWriter::MaxSize(2 * part.size())));
    for (qsizetype i = 0; i < part.size(); ++i) {
      const char16_t c = part[i].unicode();
      w.Put(c);
      if (pairQuotes && c == u'\'') w.Put(c);
    }
    Shrink(out, w.End());
  }
  w.Target(Grow(out, TCommentWriter::MaxSize(0)));
  Shrink(out, w.Finish());
}

// QuotesPaired and CommentSafe of a text, appended.
template <typename V>
void AppendCommentTextOf(QString& out, V text) {
  if (NeedsTextBytes(text)) {
    const QString printable = Printable(text);
    AppendCommentTextOf(out, QStringView(printable));
    return;
  }
  if (text.size() > ShortText && !text.contains(QLatin1Char('*')) && !text.contains(QLatin1Char(';'))) {
    AppendDoubledQuotesOf(out, text);
    return;
  }
  AppendCommentSafeOf(out, text, true);
}

void AppendCommentText(QString& out, QAnyStringView text) {
  VisitText(text, [&](auto v) { AppendCommentTextOf(out, v); });
}

// A text that cannot go in quotes (NeedsTextBytes) as the target reads its bytes back as text;
// false when the target cannot store it.
bool AppendTextBytesLiteral(QString& out, const TSqlDialect& dialect, QStringView text) {
  const QByteArray bytes = StringToUtf8Bytes(text);
  switch (dialect.Dbms) {
    case TSqlDialect::dmPostgreSQL: return false;
    case TSqlDialect::dmSqlServer:
      out += QLatin1String("CAST(");
      AppendBinaryLiteral(out, TSqlDialect::bsSqlServer, bytes);
      out += QLatin1String(" AS VARCHAR(MAX))");
      return true;
    case TSqlDialect::dmOracle:
      out += QLatin1String("UTL_RAW.CAST_TO_VARCHAR2(");
      AppendBinaryLiteral(out, TSqlDialect::bsOracle, bytes);
      out += QLatin1Char(')');
      return true;
    case TSqlDialect::dmMySql:  // a binary string: the column's character set takes the bytes
      AppendBinaryLiteral(out, TSqlDialect::bsHexLiteral, bytes);
      return true;
    case TSqlDialect::dmStandard:
    case TSqlDialect::dmSqlite: break;
  }
  out += QLatin1String("CAST(");
  AppendBinaryLiteral(out, TSqlDialect::bsHexLiteral, bytes);
  out += QLatin1String(" AS TEXT)");
  return true;
}

// The literal of a text in the dialect, the one place where text literals are made: in quotes,
// quotes doubled, unless it needs its bytes written; raw: for a comment. False when the target
// cannot store the text.
bool AppendTextLiteral(QString& out, const TSqlDialect& dialect, QAnyStringView text, bool raw) {
  return VisitText(text, [&](auto v) {
    if (NeedsTextBytes(v)) {
      if (raw) {
        AppendDoubledQuotesOf(out, QStringView(Printable(v)));
        return true;
      }
      return WithUtf16(v, [&](QStringView wide) { return AppendTextBytesLiteral(out, dialect, wide); });
    }
    if (!raw) out += Quote;
    AppendDoubledQuotesOf(out, v);
    if (!raw) out += Quote;
    return true;
  });
}

// SQLValue appended to out, in the dialect.
void AppendSQLValue(QString& out, const TSqlDialect& dialect, const TMemData& table, int row, int field, bool raw) {
  if (table.IsNullAt(row, field)) {
    out += QLatin1String("NULL");
    return;
  }
  const TField& f = table.Fields(field);
  switch (f.StorageKind()) {
    case skText:
      if (!AppendTextLiteral(out, dialect, table.TextAt(row, field), raw))
        Stop(TStatementProblem::pkUnwritableValue,
             QStringLiteral("The value of the field \"%1\" cannot be written for the target: it holds a zero character or "
                            "bytes that are not UTF-8, which the target does not store in text. Value: \"%2\"")
                 .arg(f.FieldName, Printable(table.TextAt(row, field))),
             row);
      return;
    case skTimeStamp:
      out += Quote;
      AppendIsoText(out, table.TimeStampAt(row, field), f.DataType);
      out += Quote;
      return;
    case skBool:
      if (!raw) out += Quote;
      out += table.BoolAt(row, field) ? QLatin1Char('1') : QLatin1Char('0');
      if (!raw) out += Quote;
      return;
    case skInt64: AppendInt(out, table.Int64At(row, field)); return;
    case skDouble: AppendDouble(out, dialect, table.DoubleAt(row, field), raw); return;
    case skDecimal: {
      VisitText(table.TextAt(row, field), [&](auto text) {
        const auto trimmed = text.trimmed();
        const bool nan = trimmed.endsWith(QLatin1Char('N'));
        if (nan || trimmed.endsWith(QLatin1Char('y'))) {  // "NaN", "Infinity", "-Infinity"
          AppendNonFinite(out, dialect, nan, trimmed.startsWith(QLatin1Char('-')), raw);
          return;
        }
        if (!trimmed.contains(QLatin1Char('e')) && !trimmed.contains(QLatin1Char('E'))) out += trimmed;
        else out += WithUtf16(text, [](QStringView wide) { return PlainDecimalText(wide); });
      });
      return;
    }
    case skBlob: AppendBinaryLiteral(out, raw ? TSqlDialect::bsHexLiteral : dialect.Binary, table.BytesAt(row, field)); return;
    case skNone: break;
  }
  out += table.DisplayTextAt(row, field);
}

// SQLValue without a dialect: the standard forms.
void AppendSQLValue(QString& out, const TMemData& table, int row, int field, bool raw) {
  static const TSqlDialect standard;
  AppendSQLValue(out, standard, table, row, field, raw);
}

// Doubles every backslash of out from `from` on.
void DoubleBackslashes(QString& out, qsizetype from) {
  const qsizetype first = out.indexOf(QLatin1Char('\\'), from);
  if (first < 0) return;
  QString tail;
  tail.reserve(2 * (out.size() - first));
  for (qsizetype i = first; i < out.size(); ++i) {
    tail += out[i];
    if (out[i] == QLatin1Char('\\')) tail += out[i];
  }
  out.truncate(first);
  out += tail;
}

}  // namespace

// TSqlDialect::Value appended to out.
void AppendValue(QString& out, const TSqlDialect& dialect, const TMemData& table, int row, int field) {
  const TStorageKind kind = table.IsNullAt(row, field) ? skNone : table.Fields(field).StorageKind();
  if (dialect.BareBooleans && kind == skBool) {
    AppendSQLValue(out, dialect, table, row, field, true);
    return;
  }
  const qsizetype start = out.size();
  AppendSQLValue(out, dialect, table, row, field, false);
  // In a standard literal a backslash is itself; a target that reads escapes needs two.
  if (dialect.BackslashEscapes && kind == skText) DoubleBackslashes(out, start);
}


QString PrintableText(QStringView text) { return Printable(text); }


// ---------------------------------------------------------------- literals and comments

TSqlDialect TSqlDialect::Of(const TDbConnection& db) {
  TSqlDialect d{db.IdentifierQuote(), db.IdentifierCase()};
  const QString dbms = db.DbmsName();
  if (dbms.startsWith(QLatin1String("PostgreSQL"), Qt::CaseInsensitive)) {
    d.Binary = bsPostgreSQL;
    d.Dbms = dmPostgreSQL;
  } else if (dbms.contains(QLatin1String("SQL Server"), Qt::CaseInsensitive)) {
    d.Binary = bsSqlServer;
    d.Dbms = dmSqlServer;
  } else if (dbms.startsWith(QLatin1String("Oracle"), Qt::CaseInsensitive)) {
    d.Binary = bsOracle;
    d.Dbms = dmOracle;
  } else if (dbms.startsWith(QLatin1String("SQLite"), Qt::CaseInsensitive)) {
    d.Dbms = dmSqlite;
  } else if (dbms.startsWith(QLatin1String("MySQL"), Qt::CaseInsensitive) ||
             dbms.startsWith(QLatin1String("MariaDB"), Qt::CaseInsensitive)) {
    d.Dbms = dmMySql;
    d.BackslashEscapes = db.BackslashEscapesInLiterals();
    d.BareBooleans = true;
  }
  return d;
}

QString TSqlDialect::BinaryLiteral(const QByteArray& bytes) const {
  QString out;
  AppendBinaryLiteral(out, Binary, bytes);
  return out;
}

QString TSqlDialect::Value(const TMemData& table, int row, int field) const {
  QString out;
  try {
    AppendValue(out, *this, table, row, field);
  } catch (const TStatementStop& stop) {
    throw ERVNonFatalError(stop.Problem.Text);
  }
  return out;
}

QString SQLValue(const TMemData& table, int row, int field, bool raw) {
  QString out;
  AppendSQLValue(out, table, row, field, raw);
  return out;
}

QString SQLValue(const TField& field, bool raw) {
  const TMemData& t = field.DataSet();
  return SQLValue(t, t.RecNo() - 1, field.Index(), raw);
}

QString CommentSafe(const QString& text) {
  if (!text.contains(QLatin1Char('*')) && !text.contains(QLatin1Char(';'))) return text;
  QString out;
  out.reserve(text.size() + 8);
  AppendCommentSafeOf(out, QStringView(text), false);
  return out;
}

QString QuotesPaired(const QString& text) {
  if (!text.contains(Quote)) return text;
  QString t = text;
  t.replace(Quote, QLatin1String("''"));
  return t;
}

const TField* LookupFieldFor(const TMemData* target, const QString& name) {
  if (!target) return nullptr;
  const TField* f = target->FindField(name + QLatin1String("_Lookup"));
  return f && f->FieldKind == fkLookup ? f : nullptr;
}

namespace {

// FieldComment with the lookup field resolved (nullptr: none) and the field's position in
// lookup.Orig (-1: none).
QString FieldCommentWith(const TMemData& table, int row, int field, bool shortForm, const TCommentLookup& lookup,
                         const TField* lookupField, int origField) {
  QString v = SQLValue(table, row, field, true);
  QString prefix;
  if (lookupField) {
    // The key as loaded: from the partner in OrigMemData when there is one, else this row.
    const TMemData* keyTable = &table;
    int keyRow = row;
    int keyField = field;
    if (lookup.Orig && lookup.OrigRow >= 0 && origField >= 0) {
      keyTable = lookup.Orig;
      keyRow = lookup.OrigRow;
      keyField = origField;
    }
    const TMemData* list = lookupField->LookupDataSet;
    if (list && list->Active() && !keyTable->IsNullAt(keyRow, keyField)) {
      const int found = list->LocateRow(lookupField->LookupKeyFields, keyTable->ValueAt(keyRow, keyField));
      if (found >= 0) {
        if (const TField* display = list->FindField(lookupField->LookupResultField))
          v = QStringLiteral("%1 \"%2\"").arg(v, QuotesPaired(list->DisplayTextAt(found, display->Index())));
      }
    }
    if (!shortForm && lookup.TargetRow >= 0)
      prefix = QStringLiteral("Lookup Value: \"%1\"")
                   .arg(QuotesPaired(lookup.Target->DisplayTextAt(lookup.TargetRow, lookupField->Index())));
  }
  // The lookup texts may hold what a script cannot carry, as values do.
  if (shortForm) return CommentSafe(Printable(QStringView(v)));
  return CommentSafe(Printable(QStringView(prefix + QLatin1String(" Was: ") + v)));
}

}  // namespace

// A field without a lookup field is written in place.
void AppendFieldComment(QString& out, const TMemData& table, int row, int field, bool shortForm, const TCommentLookup& lookup,
                        const TField* lookupField, int origField) {
  if (lookupField) {
    out += FieldCommentWith(table, row, field, shortForm, lookup, lookupField, origField);
    return;
  }
  // " Was: " ends in a blank and holds no private-use character, so CommentSafe of the whole is
  // " Was: " and CommentSafe of the value.
  if (!shortForm) out += QLatin1String(" Was: ");
  if (table.Fields(field).StorageKind() == skText && !table.IsNullAt(row, field)) {
    AppendCommentText(out, table.TextAt(row, field));
    return;
  }
  // Numbers, dates and times, Booleans and bytes hold no character that a comment needs changed;
  // what another kind writes is checked.
  const qsizetype start = out.size();
  AppendSQLValue(out, table, row, field, true);
  const QStringView added = QStringView(out).mid(start);
  if (added.contains(QLatin1Char('*')) || added.contains(QLatin1Char(';'))) {
    const QString safe = CommentSafe(added.toString());
    out.truncate(start);
    out += safe;
  }
}

QString FieldComment(const TMemData& table, int row, int field, bool shortForm, const TCommentLookup& lookup) {
  const QString name = table.Fields(field).FieldName;
  const TField* origField = lookup.Orig ? lookup.Orig->FindField(name) : nullptr;
  QString out;
  AppendFieldComment(out, table, row, field, shortForm, lookup, LookupFieldFor(lookup.Target, name),
                     origField ? origField->Index() : -1);
  return out;
}

// ---------------------------------------------------------------- identifiers

bool IsReservedWord(const QString& name) {
  static const QSet<QString> words = [] {
    const char* list[] = {"ALL",
                          "ALTER",
                          "ANALYSE",
                          "ANALYZE",
                          "AND",
                          "ANY",
                          "ARRAY",
                          "AS",
                          "ASC",
                          "ASYMMETRIC",
                          "AUTHORIZATION",
                          "BETWEEN",
                          "BINARY",
                          "BOTH",
                          "BY",
                          "CASE",
                          "CAST",
                          "CHECK",
                          "COLLATE",
                          "COLUMN",
                          "CONSTRAINT",
                          "CREATE",
                          "CROSS",
                          "CURRENT_CATALOG",
                          "CURRENT_DATE",
                          "CURRENT_ROLE",
                          "CURRENT_SCHEMA",
                          "CURRENT_TIME",
                          "CURRENT_TIMESTAMP",
                          "CURRENT_USER",
                          "DEFAULT",
                          "DEFERRABLE",
                          "DELETE",
                          "DESC",
                          "DISTINCT",
                          "DO",
                          "DROP",
                          "ELSE",
                          "END",
                          "ESCAPE",
                          "EXCEPT",
                          "EXISTS",
                          "FALSE",
                          "FETCH",
                          "FOR",
                          "FOREIGN",
                          "FROM",
                          "FULL",
                          "GRANT",
                          "GROUP",
                          "HAVING",
                          "IN",
                          "INDEX",
                          "INITIALLY",
                          "INNER",
                          "INSERT",
                          "INTERSECT",
                          "INTO",
                          "IS",
                          "ISNULL",
                          "JOIN",
                          "KEY",
                          "LATERAL",
                          "LEADING",
                          "LEFT",
                          "LIKE",
                          "LIMIT",
                          "LOCALTIME",
                          "LOCALTIMESTAMP",
                          "NATURAL",
                          "NOT",
                          "NOTNULL",
                          "NULL",
                          "OFFSET",
                          "ON",
                          "ONLY",
                          "OR",
                          "ORDER",
                          "OUTER",
                          "OVERLAPS",
                          "PLACING",
                          "PRIMARY",
                          "REFERENCES",
                          "RETURNING",
                          "RIGHT",
                          "ROW",
                          "ROWS",
                          "SELECT",
                          "SESSION_USER",
                          "SET",
                          "SIMILAR",
                          "SOME",
                          "SYMMETRIC",
                          "TABLE",
                          "THEN",
                          "TO",
                          "TRAILING",
                          "TRANSACTION",
                          "TRUE",
                          "UNION",
                          "UNIQUE",
                          "UPDATE",
                          "USER",
                          "USING",
                          "VALUES",
                          "VARIADIC",
                          "VERBOSE",
                          "VIEW",
                          "WHEN",
                          "WHERE",
                          "WINDOW",
                          "WITH"};
    QSet<QString> s;
    for (const char* w : list) s.insert(QString::fromLatin1(w));
    return s;
  }();
  return words.contains(name.toUpper());
}

QString QuoteIdentifier(const QString& name, const QString& quote, TIdentifierCase identifierCase) {
  if (quote.isEmpty()) return name;
  bool needs = name.isEmpty() || name[0].isDigit();
  for (qsizetype i = 0; !needs && i < name.size(); ++i) {
    const char16_t c = name[i].unicode();
    const bool upper = c >= u'A' && c <= u'Z';
    const bool lower = c >= u'a' && c <= u'z';
    const bool digit = c >= u'0' && c <= u'9';
    if (!upper && !lower && !digit && c != u'_') needs = true;
    else if (upper && identifierCase == icLower) needs = true;
    else if (lower && identifierCase == icUpper) needs = true;
  }
  if (!needs) needs = IsReservedWord(name);
  if (!needs) return name;
  QString inner = name;
  inner.replace(quote, quote + quote);
  return quote + inner + quote;
}

QString QuoteTableName(const QStringList& parts, const QString& quote, TIdentifierCase identifierCase) {
  QStringList written;
  written.reserve(parts.size());
  for (const QString& part : parts) written << QuoteIdentifier(part, quote, identifierCase);
  return written.join(QLatin1Char('.'));
}

QString UnquoteIdentifier(const QString& sqlText) {
  const QString text = sqlText.trimmed();
  if (text.size() < 2) return text;
  const QChar open = text.front();
  QChar close;
  if (open == QLatin1Char('"') || open == QLatin1Char('`')) close = open;
  else if (open == QLatin1Char('[')) close = QLatin1Char(']');
  else return text;
  if (text.back() != close) return text;
  // The closing character may appear inside only doubled; a single one ends the identifier
  // early, and then the text is more than one identifier.
  QString name;
  name.reserve(text.size() - 2);
  for (qsizetype i = 1; i < text.size() - 1; ++i) {
    if (text[i] == close) {
      if (i + 1 >= text.size() - 1 || text[i + 1] != close) return text;
      ++i;
    }
    name += text[i];
  }
  return name;
}
