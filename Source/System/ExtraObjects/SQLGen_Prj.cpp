#include "Source/System/ExtraObjects/SQLGen_Prj.h"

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

// Ends the making of statements at a problem (no key, a value the target cannot store): thrown
// inside this unit only, and turned into data by the function the caller called.
struct TStop {
  TStatementProblem Problem;
};

[[noreturn]] void Stop(TStatementProblem::TKind kind, const QString& text, int row = -1) { throw TStop{{kind, text, row}}; }

// "A;B": the key field names, blanks kept; an empty specification has none.
QStringList KeyNames(const QString& spec) {
  QStringList names;
  const int count = KeyFieldCount(spec);
  for (int i = 0; i < count; ++i) names << KeyFieldName(spec, i);
  return names;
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

}  // namespace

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
  } catch (const TStop& stop) {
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

namespace {

// The lookup field of the target row table that shows the value of a field of this name, or
// nullptr.
const TField* LookupFieldFor(const TMemData* target, const QString& name) {
  if (!target) return nullptr;
  const TField* f = target->FindField(name + QLatin1String("_Lookup"));
  return f && f->FieldKind == fkLookup ? f : nullptr;
}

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

// FieldCommentWith appended to out; a field without a lookup field is written in place.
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

}  // namespace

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

// ---------------------------------------------------------------- one row

namespace {

struct TKeyPart {
  QString Name;  // as the target writes it
  int Field;
};

std::vector<TKeyPart> ResolveKey(const TMemData& table, const QString& keySpec, const TSqlDialect& dialect) {
  const QStringList keys = KeyNames(keySpec);
  if (keys.isEmpty())
    Stop(TStatementProblem::pkNoKeyFields,
         QStringLiteral("Cannot make a statement that changes one row because the merge setup item has no key fields"));
  std::vector<TKeyPart> parts;
  for (const QString& key : keys) {
    const TField* f = table.FindField(key);
    if (!f) Stop(TStatementProblem::pkKeyFieldMissing, QStringLiteral("Key field \"%1\" not found").arg(key));
    parts.push_back({dialect.Name(f->FieldName), f->Index()});
  }
  return parts;
}

void AppendKeyCondition(QString& out, const TMemData& table, int row, const std::vector<TKeyPart>& parts,
                        const TSqlDialect& dialect) {
  bool first = true;
  for (const TKeyPart& p : parts) {
    if (!first) out += QLatin1String(" AND ");
    first = false;
    out += p.Name;
    if (table.IsNullAt(row, p.Field)) {
      out += QLatin1String(" IS NULL");
    } else {
      out += QLatin1String(" = ");
      AppendValue(out, dialect, table, row, p.Field);
    }
  }
}

QString KeyConditionOf(const TMemData& table, int row, const std::vector<TKeyPart>& parts, const TSqlDialect& dialect) {
  QString out;
  AppendKeyCondition(out, table, row, parts, dialect);
  return out;
}

}  // namespace

TKeyCondition KeyCondition(const TMemData& table, int row, const QString& keySpec, const TSqlDialect& dialect) {
  TKeyCondition condition;
  try {
    condition.Text = KeyConditionOf(table, row, ResolveKey(table, keySpec, dialect), dialect);
  } catch (const TStop& stop) {
    condition.Problems.append(stop.Problem);
  }
  return condition;
}

namespace {

// "INSERT INTO <table> (<columns>) VALUES (": the start of every INSERT, its columns those of
// `columns` (each a name as written) for which `take` holds.
template <typename Columns, typename Take, typename Name>
void AppendInsertHead(QString& out, const QString& table, const Columns& columns, Take take, Name name) {
  out += QLatin1String("INSERT INTO ");
  out += table;
  out += QLatin1String(" (");
  bool first = true;
  for (const auto& c : columns) {
    if (!take(c)) continue;
    if (!first) out += QLatin1String(", ");
    first = false;
    out += name(c);
  }
  out += QLatin1String(") VALUES (");
}

// The end of an INSERT after its values.
void AppendInsertEnd(QString& out) { out += QLatin1String(");"); }

}  // namespace

QString InsertStatement(const QString& table, const QStringList& columns, const QStringList& values) {
  QString out;
  AppendInsertHead(
      out, table, columns, [](const QString&) { return true; }, [](const QString& c) { return c; });
  out += values.join(QLatin1String(", "));
  AppendInsertEnd(out);
  return out;
}

// ---------------------------------------------------------------- the statements of an item

namespace {

void Emit(const TStatementInput& in, TStatementOutput& out, QString&& line) {
  if (in.LineSink) in.LineSink(std::move(line));
  else out.Lines.append(std::move(line));
}

class TGenerator {
public:
  TGenerator(const TStatementInput& in, TStatementOutput& out) : In(in), Out(out), T(*in.Target), O(*in.Orig) {}

  void Run();
  // The undo statements of a whole-table delete: an INSERT of every row as loaded.
  void UndoDeleteAll();

private:
  struct TColumn {
    QString Name;  // as the query reports it
    QString Written;  // as the statements write it
    int TargetField;  // in the target row table
    int OrigField;  // in OrigMemData, -1 when missing
    bool IsKeySpec;  // the name is the whole key specification
    const TField* Lookup;  // the target row table's lookup field for it, or nullptr
  };
  // What a DELETE comment shows of one field of the table it reads.
  struct TCommentField {
    int Field;
    QString Label;  // "\"name\" = "
    const TField* Lookup;
    int OrigField;
  };
  const std::vector<TKeyPart>& Key() {
    if (!FKeyResolved) {
      FKey = ResolveKey(T, In.KeySpec, In.Dialect);
      FKeyResolved = true;
    }
    return FKey;
  }
  const std::vector<TCommentField>& CommentFields(const TMemData& from);

  // The partner of target row `row`; `found` is what a search made ahead found for it (-2: none
  // made).
  int Partner(int row, int found);
  void PreparePartner();
  [[noreturn]] void StopAtNullKey(int row) const;
  bool Differ(int row, int targetField, int origRow, int origField) const;
  void Update(int row, int partner);
  void Insert(int row);
  void Delete(int row);
  // The key condition of target row `row` meets more than one row of the target as loaded
  // (OrigMemData, what the database holds): no UPDATE or DELETE may be written for it, as it
  // would change every one of them. A comment line takes the statement's place.
  bool KeyMatchesSeveral(int row);
  bool SkippedForRepeatedKey(int row, const char* statement);
  // The line buffer, emptied; it keeps its capacity from line to line unless the last line was
  // kept by the sink.
  QString& StartLine();
  void EmitLine();
  // Reads the Boolean field `field` (-1: none, read as false) of count rows from first on:
  // -1 NULL, 0 false, 1 true.
  void Marks(int field, int first, int count, qint8* out) const;
  void PrepareInsert();
  void PrepareColumns();
  // The field of column c in from (O or DestCopy), -1 when it has none.
  int FieldIn(const TMemData& from, const TColumn& c) const;
  // A column that is part of the key (written by the key condition, never by a guard).
  bool IsKeyField(const TColumn& c) {
    return c.IsKeySpec || std::any_of(Key().begin(), Key().end(), [&](const TKeyPart& p) { return p.Field == c.TargetField; });
  }
  // " AND <column> = <value>" (" IS NULL" for a NULL) for every compared column but the key,
  // the value of column c read by value(c) as (table, row, field); field < 0 leaves c out.
  template <typename Value>
  void AppendGuard(QString& out, Value value);
  QString GuardKeyText(int row);
  // Appends an undo line (or, gap, a comment that stands for one).
  void Undo(QString&& line, bool gap = false);
  void UndoInsertOf(const TMemData& from, int fromRow);
  void FinishUndo();

  const TStatementInput& In;
  TStatementOutput& Out;
  const TMemData& T;
  const TMemData& O;
  QString Table;
  std::vector<TColumn> Columns;
  std::vector<TKeyPart> FKey;
  bool FKeyResolved = false;
  std::vector<TCommentField> FCommentFields[2];  // of O, of DestCopy
  bool FCommentFieldsMade[2] = {false, false};
  bool FPartnerPrepared = false;
  std::unique_ptr<TMemLocator> FPartnerLocator;  // the partner search over integer and text keys
  std::vector<int> FPartnerFields;  // its key fields in the target row table
  // KeyMatchesSeveral: the key fields in T and in O, O searched by T's key, and the number of
  // rows of O per key with a NULL part (written "IS NULL", which meets every such row).
  bool FRepeatPrepared = false;
  std::vector<int> FRepeatT, FRepeatO;
  std::unique_ptr<TMemLocator> FRepeatLocator;
  QHash<QString, int> FNullKeyRows;
  bool FNullKeyRowsMade = false;
  QString FLine;
  // "INSERT INTO t (<columns>) VALUES (": with every column, and without the columns named like
  // the whole key specification (left out when null).
  QString FInsertAll, FInsertWithoutKey;
  bool FHasKeySpecColumn = false;
  std::vector<QString> FUndo;  // the undo lines in the order of the statements they undo
};

QString& TGenerator::StartLine() {
  if (FLine.isDetached()) {
    FLine.resize(0);
  } else {
    FLine = QString();
    FLine.reserve(256);
  }
  return FLine;
}

void TGenerator::EmitLine() {
  if (In.LineSink) {
    In.LineSink(QString(FLine));  // shares the buffer until the sink lets it go
  } else {
    Out.Lines.append(QString(FLine.constData(), FLine.size()));  // no spare capacity kept per line
  }
}

void TGenerator::Marks(int field, int first, int count, qint8* out) const {
  if (field < 0) std::fill(out, out + count, qint8(0));
  else T.BoolsAt(field, first, count, out);
}

const std::vector<TGenerator::TCommentField>& TGenerator::CommentFields(const TMemData& from) {
  const int which = &from == &O ? 0 : 1;
  if (!FCommentFieldsMade[which]) {
    for (int f = 1; f < from.FieldCount(); ++f) {
      const TField& field = from.Fields(f);
      if (field.Tag == StatusFieldTag || field.FieldKind == fkLookup) continue;
      const TField* of = O.FindField(field.FieldName);
      FCommentFields[which].push_back({f, QStringLiteral("\"%1\" = ").arg(CommentSafe(QuotesPaired(field.FieldName))),
                                       LookupFieldFor(&T, field.FieldName), of ? of->Index() : -1});
    }
    FCommentFieldsMade[which] = true;
  }
  return FCommentFields[which];
}

void TGenerator::PrepareColumns() {
  // DestTableName is SQL text (see SQLGen_Prj.h): written as it is, blanks around it aside.
  Table = In.TableName.trimmed();
  // The columns statements name: the query's fields that have a data field in the row table.
  for (const QString& name : In.QueryFields) {
    if (!In.IdentityFieldName.isEmpty() && name == In.IdentityFieldName) continue;
    const TField* f = T.FindField(name);
    if (!f || f->Tag == StatusFieldTag || f->FieldKind != fkData || f->Index() == 0) continue;
    const TField* of = O.FindField(name);
    Columns.push_back({f->FieldName, In.Dialect.Name(f->FieldName), f->Index(), of ? of->Index() : -1,
                       f->FieldName.compare(In.KeySpec, Qt::CaseInsensitive) == 0, LookupFieldFor(&T, f->FieldName)});
  }
}

void TGenerator::Run() {
  PrepareColumns();
  // The marks by their status fields: a user's column may carry one of their names.
  const TField* upd = T.FindStatusField(QStringLiteral("UpdateField"));
  const TField* ins = T.FindStatusField(QStringLiteral("NewField"));
  const TField* del = T.FindStatusField(QStringLiteral("Del"));
  const int updField = upd ? upd->Index() : -1;
  const int insField = ins ? ins->Index() : -1;
  const int delField = del ? del->Index() : -1;
  PrepareInsert();
  // The marks are read in blocks; making statements changes none of them.
  constexpr int Block = 4096;
  const int rows = T.RecordCount();
  std::vector<qint8> marks(Block), news(Block);
  // An UPDATE needs the row's partner when some column is not the key specification; with the
  // prepared search, the partners of a block are looked up together.
  const bool partners =
      !In.FindPartner && std::any_of(Columns.begin(), Columns.end(), [](const TColumn& c) { return !c.IsKeySpec; });
  std::vector<int> updates, found;
  updates.reserve(Block);
  for (int first = 0; first < rows; first += Block) {
    const int count = std::min(Block, rows - first);
    Marks(updField, first, count, marks.data());
    Marks(insField, first, count, news.data());
    updates.clear();
    for (int i = 0; i < count; ++i)
      if (marks[size_t(i)] == 1 && news[size_t(i)] != 1) updates.push_back(first + i);
    found.assign(updates.size(), -2);
    if (partners && !updates.empty()) {
      if (!FPartnerPrepared) PreparePartner();
      if (FPartnerLocator) FPartnerLocator->FindMany(updates.data(), int(updates.size()), found.data());
    }
    for (size_t i = 0; i < updates.size(); ++i) Update(updates[i], found[i]);
  }
  for (int first = 0; first < rows; first += Block) {
    const int count = std::min(Block, rows - first);
    Marks(insField, first, count, news.data());
    for (int i = 0; i < count; ++i)
      if (news[size_t(i)] == 1) Insert(first + i);
  }
  if (del && del->Visible)
    for (int first = 0; first < rows; first += Block) {
      const int count = std::min(Block, rows - first);
      Marks(delField, first, count, marks.data());
      for (int i = 0; i < count; ++i)
        if (marks[size_t(i)] == 1) Delete(first + i);
    }
  FinishUndo();
}

void TGenerator::UndoDeleteAll() {
  PrepareColumns();
  for (int row = 0; row < O.RecordCount(); ++row) UndoInsertOf(O, row);
  FinishUndo();
}

int TGenerator::FieldIn(const TMemData& from, const TColumn& c) const {
  if (&from == &O) return c.OrigField;
  const TField* f = from.FindField(c.Name);
  return f && f->FieldKind == fkData && f->Tag != StatusFieldTag ? f->Index() : -1;
}

template <typename Value>
void TGenerator::AppendGuard(QString& out, Value value) {
  for (const TColumn& c : Columns) {
    if (IsKeyField(c) || In.UncomparedFields.contains(c.Name, Qt::CaseInsensitive)) continue;
    const auto [table, row, field] = value(c);
    if (field < 0) continue;
    out += QLatin1String(" AND ");
    out += c.Written;
    // The old value is known: NULL is asked for with IS NULL (an "= NULL" meets no row), any other
    // value with "=" and its literal as the statements write it, which every dialect reads.
    const qsizetype at = out.size();
    out += QLatin1String(" = ");
    if (table->IsNullAt(row, field)) {
      out.truncate(at);
      out += QLatin1String(" IS NULL");
      continue;
    }
    const qsizetype literal = out.size();
    AppendValue(out, In.Dialect, *table, row, field);
    if (QStringView(out).mid(literal) == QLatin1String("NULL")) {  // a value the target keeps as NULL
      out.truncate(at);
      out += QLatin1String(" IS NULL");
    }
  }
}

QString TGenerator::GuardKeyText(int row) {
  QString condition;
  AppendKeyCondition(condition, T, row, Key(), In.Dialect);
  return condition;
}

void TGenerator::Undo(QString&& line, bool gap) {
  FUndo.push_back(std::move(line));
  if (gap) ++Out.UndoGaps;
}

void TGenerator::UndoInsertOf(const TMemData& from, int fromRow) {
  QString line;
  AppendInsertHead(
      line, Table, Columns, [&](const TColumn& c) { return FieldIn(from, c) >= 0; },
      [](const TColumn& c) -> const QString& { return c.Written; });
  bool first = true;
  for (const TColumn& c : Columns) {
    const int field = FieldIn(from, c);
    if (field < 0) continue;
    if (!first) line += QLatin1String(", ");
    first = false;
    AppendValue(line, In.Dialect, from, fromRow, field);
  }
  AppendInsertEnd(line);
  Undo(std::move(line));
}

void TGenerator::FinishUndo() {
  if (!In.MakeUndo) return;
  Out.UndoLines.reserve(qsizetype(FUndo.size()) + 1);
  Out.UndoLines.append(QStringLiteral("/* Undo of the statements for %1 \"%2\" */")
                           .arg(QStringLiteral("Merge Setup Item"), CommentSafe(QuotesPaired(In.ItemName))));
  for (auto it = FUndo.rbegin(); it != FUndo.rend(); ++it) Out.UndoLines.append(std::move(*it));
  FUndo.clear();
}

void TGenerator::PrepareInsert() {
  const auto written = [](const TColumn& c) -> const QString& { return c.Written; };
  AppendInsertHead(
      FInsertAll, Table, Columns, [](const TColumn&) { return true; }, written);
  AppendInsertHead(
      FInsertWithoutKey, Table, Columns, [](const TColumn& c) { return !c.IsKeySpec; }, written);
  FHasKeySpecColumn = std::any_of(Columns.begin(), Columns.end(), [](const TColumn& c) { return c.IsKeySpec; });
}

void TGenerator::PreparePartner() {
  FPartnerPrepared = true;
  // Keys of integers and texts on both sides: a prepared search finds what the locate of the key
  // values finds (the first row with equal values), without converting them row by row.
  std::vector<int> tFields, oFields;
  for (const QString& key : KeyNames(In.KeySpec)) {
    const TField* tf = T.FindField(key);
    const TField* of = O.FindField(key);
    if (!tf || !of || tf->StorageKind() != of->StorageKind() || (tf->StorageKind() != skInt64 && tf->StorageKind() != skText))
      return;
    tFields.push_back(tf->Index());
    oFields.push_back(of->Index());
  }
  if (tFields.empty()) return;
  auto locator = std::make_unique<TMemLocator>(O, oFields, T, tFields);
  if (!locator->Usable()) return;
  FPartnerLocator = std::move(locator);
  FPartnerFields = tFields;
}

int TGenerator::Partner(int row, int found) {
  if (In.FindPartner) return In.FindPartner(row);
  if (!FPartnerPrepared) PreparePartner();
  if (FPartnerLocator) {
    for (int f : FPartnerFields)
      if (T.IsNullAt(row, f)) StopAtNullKey(row);
    return found != -2 ? found : FPartnerLocator->Find(row);
  }
  const QStringList keys = KeyNames(In.KeySpec);
  if (keys.isEmpty()) return -1;
  QVariantList values;
  QStringList names;
  for (const QString& key : keys) {
    const TField* f = T.FindField(key);
    if (!f || !O.FindField(key))
      Stop(TStatementProblem::pkKeyFieldMissing, QStringLiteral("Key field \"%1\" not found").arg(key));
    if (T.IsNullAt(row, f->Index())) StopAtNullKey(row);
    values << T.ValueAt(row, f->Index());
    names << f->FieldName;
  }
  if (keys.size() == 1) return O.LocateRow(names.first(), values.first());
  return O.LocateRow(names.join(QLatin1Char(';')), values);
}

void TGenerator::StopAtNullKey(int row) const {
  Stop(TStatementProblem::pkNullKey,
       QStringLiteral("Key field \"%1\" contained a null value. Primary key fields should not be allowed to contain null")
           .arg(In.KeySpec),
       row);
}

bool TGenerator::Differ(int row, int targetField, int origRow, int origField) const {
  if (In.ValuesDiffer) return In.ValuesDiffer(T, row, targetField, O, origRow, origField);
  return ValuesDiffer(T, row, targetField, O, origRow, origField);
}

namespace {

// The key of a row with a NULL part as one text: each part's text, or a mark for NULL.
QString NullKeyText(const TMemData& table, int row, const std::vector<int>& fields) {
  QString text;
  for (int f : fields) {
    if (table.IsNullAt(row, f)) text += QChar(0x2400);
    else text += QLatin1Char('=') + table.DisplayTextAt(row, f);
    text += QChar(0);
  }
  return text;
}

}  // namespace

bool TGenerator::KeyMatchesSeveral(int row) {
  if (!FRepeatPrepared) {
    FRepeatPrepared = true;
    for (const TKeyPart& p : Key()) {
      const TField* of = O.FindField(T.Fields(p.Field).FieldName);
      if (!of) {
        FRepeatT.clear();
        FRepeatO.clear();
        break;
      }
      FRepeatT.push_back(p.Field);
      FRepeatO.push_back(of->Index());
    }
    if (!FRepeatT.empty()) {
      auto locator = std::make_unique<TMemLocator>(O, FRepeatO, T, FRepeatT);
      if (locator->Usable()) FRepeatLocator = std::move(locator);
    }
  }
  if (FRepeatT.empty() || !O.Active()) return false;
  bool null = false;
  for (int f : FRepeatT) null = null || T.IsNullAt(row, f);
  // O is made from T's fields, so the search is usable for every key of data fields.
  if (!null) return FRepeatLocator && FRepeatLocator->Repeated(row);
  if (!FNullKeyRowsMade) {
    FNullKeyRowsMade = true;
    for (int r = 0; r < O.RecordCount(); ++r) {
      bool anyNull = false;
      for (int f : FRepeatO) anyNull = anyNull || O.IsNullAt(r, f);
      if (anyNull) ++FNullKeyRows[NullKeyText(O, r, FRepeatO)];
    }
  }
  return FNullKeyRows.value(NullKeyText(T, row, FRepeatT)) > 1;
}

bool TGenerator::SkippedForRepeatedKey(int row, const char* statement) {
  if (!KeyMatchesSeveral(row)) return false;
  QString& line = StartLine();
  line += QLatin1String("/* No ");
  line += QLatin1String(statement);
  line += QLatin1String(" written for the row where ");
  QString condition;
  AppendKeyCondition(condition, T, row, Key(), In.Dialect);
  line += CommentSafe(QuotesPaired(condition));
  line += QLatin1String(": more than one row of the target has this key */");
  EmitLine();
  return true;
}

void TGenerator::Update(int row, int partner) {
  // "UPDATE t SET a = v/* Was: w */, ... WHERE key = k;" written into one string.
  if (SkippedForRepeatedKey(row, "UPDATE")) return;
  QString& line = StartLine();
  if (In.Guard) line += GuardComment(GuardKeyText(row));
  int origRow = -2;  // -2: not looked for yet
  bool any = false;
  QString undo;  // "UPDATE t SET a = w, ..." back to the old values
  std::vector<quint8> changed;  // per column, with MakeUndo and Guard: this UPDATE sets it
  if (In.MakeUndo && In.Guard) changed.assign(Columns.size(), 0);
  for (const TColumn& c : Columns) {
    if (c.IsKeySpec) continue;
    if (origRow == -2) {
      origRow = Partner(row, partner);
      if (origRow < 0) {
        Out.Problems.append({TStatementProblem::pkNoPartner,
                             QStringLiteral("Was unable to locate matching record within datasets while processing. This is "
                                            "probably because you have altered the primary key field for a record. You have "
                                            "to use another primary key while altering the field"),
                             row});
        return;
      }
    }
    if (c.OrigField < 0) continue;
    if (!Differ(row, c.TargetField, origRow, c.OrigField)) continue;
    if (!any) {
      line += QLatin1String("UPDATE ");
      line += Table;
      line += QLatin1String(" SET ");
      any = true;
    } else {
      line += QLatin1String(", ");
    }
    const TCommentLookup lookup{&T, row, &O, origRow};
    line += c.Written;
    line += QLatin1String(" = ");
    AppendValue(line, In.Dialect, T, row, c.TargetField);
    line += QLatin1String("/* ");
    AppendFieldComment(line, O, origRow, c.OrigField, false, lookup, c.Lookup, c.OrigField);
    line += QLatin1String(" */");
    if (In.MakeUndo) {
      undo += undo.isEmpty() ? QLatin1String("UPDATE ") + Table + QLatin1String(" SET ") : QStringLiteral(", ");
      undo += c.Written;
      undo += QLatin1String(" = ");
      AppendValue(undo, In.Dialect, O, origRow, c.OrigField);
      if (!changed.empty()) changed[size_t(&c - Columns.data())] = 1;
    }
  }
  if (!any) return;
  const QString key = In.MakeUndo ? GuardKeyText(row) : QString();
  line += QLatin1String(" WHERE ");
  AppendKeyCondition(line, T, row, Key(), In.Dialect);
  // The row must still hold every compared value it was loaded with.
  if (In.Guard)
    AppendGuard(line, [&](const TColumn& c) { return std::tuple<const TMemData*, int, int>(&O, origRow, c.OrigField); });
  line += QLatin1Char(';');
  if (In.MakeUndo) {
    // Back to the old values, by the key as the UPDATE left it; guarded by the values it wrote
    // and the compared values it left as they were.
    QString u = In.Guard ? GuardComment(key) : QString();
    u += undo;
    u += QLatin1String(" WHERE ");
    u += key;
    if (In.Guard)
      AppendGuard(u, [&](const TColumn& c) {
        const size_t i = size_t(&c - Columns.data());
        return changed[i] ? std::tuple<const TMemData*, int, int>(&T, row, c.TargetField)
                          : std::tuple<const TMemData*, int, int>(&O, origRow, c.OrigField);
      });
    u += QLatin1Char(';');
    Undo(std::move(u));
  }
  EmitLine();
  ++Out.Updates;
}

void TGenerator::Insert(int row) {
  // "INSERT INTO t (a, b) VALUES (v, w);"
  QString& line = StartLine();
  // The column names: prepared unless the columns named like the key specification are null in
  // some rows and not in others.
  bool allKeySpecNull = true, anyKeySpecNull = false;
  if (FHasKeySpecColumn)
    for (const TColumn& c : Columns)
      if (c.IsKeySpec) {
        const bool null = T.IsNullAt(row, c.TargetField);
        allKeySpecNull = allKeySpecNull && null;
        anyKeySpecNull = anyKeySpecNull || null;
      }
  if (!anyKeySpecNull) {
    line += FInsertAll;
  } else if (allKeySpecNull) {
    line += FInsertWithoutKey;
  } else {
    AppendInsertHead(
        line, Table, Columns, [&](const TColumn& c) { return !(c.IsKeySpec && T.IsNullAt(row, c.TargetField)); },
        [](const TColumn& c) -> const QString& { return c.Written; });
  }
  bool first = true;
  for (const TColumn& c : Columns) {
    if (c.IsKeySpec && T.IsNullAt(row, c.TargetField)) continue;
    if (!first) line += QLatin1String(", ");
    first = false;
    AppendValue(line, In.Dialect, T, row, c.TargetField);
  }
  AppendInsertEnd(line);
  EmitLine();
  ++Out.Inserts;
  if (!In.MakeUndo) return;
  // The inserted row goes again by its key; a NULL key part would meet other rows as well, and
  // without key fields nothing tells the row apart.
  bool nullKey = false;
  try {
    for (const TKeyPart& p : Key()) nullKey = nullKey || T.IsNullAt(row, p.Field);
  } catch (const TStop&) {
    nullKey = true;
  }
  QString u;
  if (nullKey) {
    u = QStringLiteral("/* The row inserted with ");
    QString values;
    for (const TColumn& c : Columns) {
      if (!values.isEmpty()) values += QLatin1String(", ");
      values += c.Written + QLatin1String(" = ") + SQLValue(T, row, c.TargetField, true);
    }
    u += CommentSafe(QuotesPaired(Printable(QStringView(values))));
    u += QLatin1String(" cannot be told apart by its key and is not removed: remove it by hand */");
    Undo(std::move(u), true);
    return;
  }
  const QString key = GuardKeyText(row);
  if (In.Guard) u += GuardComment(key);
  u += QLatin1String("DELETE FROM ");
  u += Table;
  u += QLatin1String(" WHERE ");
  u += key;
  if (In.Guard) AppendGuard(u, [&](const TColumn& c) { return std::tuple<const TMemData*, int, int>(&T, row, c.TargetField); });
  u += QLatin1Char(';');
  Undo(std::move(u));
}

// The row of a snapshot with this RecId: the snapshots number their rows like the target, so it is
// usually the row recId - 1.
int RowOfRecId(const TMemData& table, int recId) {
  const int guess = recId - 1;
  if (guess >= 0 && guess < table.RecordCount() && table.RecIdAt(guess) == recId) return guess;
  return table.LocateRow(QStringLiteral("RecId"), recId);
}

void TGenerator::Delete(int row) {
  // "DELETE FROM t WHERE key = k /* Record contents: "a" = v, ... */;"
  if (SkippedForRepeatedKey(row, "DELETE")) return;
  const int recId = T.RecIdAt(row);
  const TMemData* from = &O;
  int fromRow = RowOfRecId(O, recId);
  if (fromRow < 0 && In.DestCopy) {
    from = In.DestCopy;
    fromRow = RowOfRecId(*In.DestCopy, recId);
  }
  if (fromRow < 0 && In.Guard) {
    // A guarded DELETE needs the row as loaded; without it the row could have changed unseen.
    QString& line = StartLine();
    line += QLatin1String("/* No DELETE written for the row where ");
    line += CommentSafe(QuotesPaired(GuardKeyText(row)));
    line += QLatin1String(": its contents as loaded are unknown, so the guard cannot check them */");
    EmitLine();
    return;
  }
  QString& line = StartLine();
  if (In.Guard) line += GuardComment(GuardKeyText(row));
  line += QLatin1String("DELETE FROM ");
  line += Table;
  line += QLatin1String(" WHERE ");
  AppendKeyCondition(line, T, row, Key(), In.Dialect);
  if (In.Guard)
    AppendGuard(line, [&](const TColumn& c) { return std::tuple<const TMemData*, int, int>(from, fromRow, FieldIn(*from, c)); });
  if (In.MakeUndo) {
    if (fromRow >= 0) {
      UndoInsertOf(*from, fromRow);
    } else {
      Undo(QStringLiteral("/* The deleted row where %1 is not restored: its contents as loaded are unknown */")
               .arg(CommentSafe(QuotesPaired(GuardKeyText(row)))),
           true);
    }
  }
  if (fromRow < 0) {
    line += QLatin1String(" /* Unable to make comment about previous record contents */");
  } else {
    line += QLatin1String(" /* Record contents: ");
    const TCommentLookup lookup{&T, row, from == &O ? &O : nullptr, from == &O ? fromRow : -1};
    bool first = true;
    for (const TCommentField& c : CommentFields(*from)) {
      if (!first) line += QLatin1String(", ");
      first = false;
      line += c.Label;
      AppendFieldComment(line, *from, fromRow, c.Field, true, lookup, c.Lookup, c.OrigField);
    }
    line += QLatin1String(" */");
  }
  line += QLatin1Char(';');
  EmitLine();
  ++Out.Deletes;
}

}  // namespace

TStatementOutput GenerateStatements(const TStatementInput& input) {
  TStatementOutput out;
  QB_ASSERT(input.Target && input.Orig);
  if (input.TableName.trimmed().isEmpty()) {
    const QString text = QStringLiteral("Cannot make script because no table name has been entered, in the \"%1\" edit")
                             .arg(TqbUtils::StripAccelerators(input.TableNameCaption));
    out.Problems.append({TStatementProblem::pkNoTableName, text});
    Emit(input, out, QString(QStringLiteral("/* ") + CommentSafe(QuotesPaired(text)) + QStringLiteral(" */")));
    return out;
  }
  Emit(input, out,
       QStringLiteral("/* Statements for %1 \"%2\" */")
           .arg(QStringLiteral("Merge Setup Item"), CommentSafe(QuotesPaired(input.ItemName))));
  if (input.DeleteAllArmed) {
    out.DeleteAllConsumed = true;
    Emit(input, out, QStringLiteral("DELETE FROM %1;").arg(input.TableName.trimmed()));
    if (input.MakeUndo) {
      try {
        TGenerator(input, out).UndoDeleteAll();
      } catch (const TStop& stop) {
        out.Problems.append(stop.Problem);
        out.Aborted = true;
      }
    }
    return out;
  }
  try {
    TGenerator(input, out).Run();
  } catch (const TStop& stop) {
    out.Problems.append(stop.Problem);
    out.Aborted = true;
  }
  return out;
}

QString GuardComment(const QString& keyCondition) {
  return QStringLiteral("/* Guard: the row where ") + CommentSafe(QuotesPaired(keyCondition)) + QStringLiteral(" */ ");
}

QString GuardOf(QStringView statement) {
  static const QLatin1String Head("/* Guard: the row where ");
  qsizetype i = 0;
  const qsizetype n = statement.size();
  while (i < n) {
    const QChar c = statement[i];
    if (c.isSpace()) {
      ++i;
    } else if (statement.mid(i).startsWith(QLatin1String("--"))) {
      const qsizetype end = statement.indexOf(QLatin1Char('\n'), i);
      i = end < 0 ? n : end + 1;
    } else if (statement.mid(i).startsWith(QLatin1String("/*"))) {
      const qsizetype end = statement.indexOf(QLatin1String("*/"), i + 2);
      if (end < 0) return QString();
      if (statement.mid(i).startsWith(Head)) {
        // The comment holds the condition with its quotes doubled (GuardComment): made single again.
        QString key = statement.mid(i + Head.size(), end - i - Head.size()).trimmed().toString();
        key.replace(QLatin1String("''"), QLatin1String("'"));
        return key;
      }
      i = end + 2;
    } else {
      return QString();
    }
  }
  return QString();
}
