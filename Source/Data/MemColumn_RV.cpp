/*
 * Column storage for an in-memory table, plus the conversion, equality, hashing and ordering rules
 * for cell values. A column keeps its rows in chunks of ChunkRows rows held by shared_ptr: each
 * chunk has one vector for the column's storage kind, a null bitmap made on its first null and,
 * for text, an arena in Latin-1, UTF-8 or UTF-16 addressed by per-row offsets. Detached copies
 * share chunks, and WritableChunk or Tail copy a shared chunk before it changes. An int64 column
 * may be a bare sequence (start and count) until a value breaks the run and Materialize writes it
 * out. Text chunks start packed (each text ends where the next begins), are unpacked with explicit
 * lengths when a cell is rewritten in place, and are compacted once garbage dominates. The free
 * hash and equality functions serve both stored cells and TCellValue, so equal values hash alike.
 */
#include "Source/Data/MemColumn_RV.h"

#include "Source/Data/TextBytes_RV.h"

#include <QDate>
#include <QDateTime>
#include <QHashFunctions>
#include <QLocale>
#include <QTime>
#include <QVarLengthArray>
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <cstring>
#include <limits>
#include <type_traits>

namespace {

// ---- Hash primitives shared by cells and free values, so both always agree.

inline size_t Mix(quint64 v) {
  // Shifts and odd multiplies, each invertible, spread every input bit over the whole 64-bit
  // result.
  v ^= v >> 33;
  v *= 0xff51afd7ed558ccdULL;
  v ^= v >> 33;
  v *= 0xc4ceb9fe1a85ec53ULL;
  v ^= v >> 33;
  return size_t(v);
}

inline size_t HashInt(qint64 v) { return Mix(quint64(v)); }

inline size_t HashDouble(double v) {
  // The comparison is also true for -0.0, so assigning 0 gives both zeros the bits of +0.0 before
  // hashing.
  if (v == 0) v = 0;  // -0.0 equals 0.0
  // NaNs with different payload bits are replaced by one quiet NaN, so all hash alike.
  if (v != v) v = std::numeric_limits<double>::quiet_NaN();  // every not-a-number equals every other
  quint64 bits;
  std::memcpy(&bits, &v, sizeof bits);
  // The bits are xored with a fixed constant first, so a double does not hash like the integer
  // with the same bit pattern.
  return Mix(bits ^ 0x9e3779b97f4a7c15ULL);
}

inline size_t HashStamp(const TTimeStamp& t) {
  // Fields are packed into one word: year from bit 40, month 32, day 24, hour 16, minute 8, second
  // in the low byte. The year goes through quint16 so a negative year cannot sign-extend over the
  // other fields.
  const quint64 a = (quint64(quint16(t.Year)) << 40) | (quint64(t.Month) << 32) | (quint64(t.Day) << 24) |
                    (quint64(t.Hour) << 16) | (quint64(t.Minute) << 8) | t.Second;
  return Mix(a * 31 + t.Fraction);
}

// Case folding one code point at a time (surrogate pairs folded as one), ASCII on a fast path.
// V is QStringView or QLatin1StringView.
template <typename V>
inline char32_t FoldNext(V s, qsizetype& i) {
  // Returns one folded code point and moves i past it: one unit, or two for a proper surrogate
  // pair; a lone surrogate is folded as itself.
  const char16_t c = s[i].unicode();
  ++i;
  // Only A to Z change on the ASCII path, by adding 32.
  if (c < 128) return (c >= 'A' && c <= 'Z') ? char32_t(c + 32) : char32_t(c);
  if (QChar::isHighSurrogate(c) && i < s.size() && QChar::isLowSurrogate(s[i].unicode())) {
    const char32_t cp = QChar::surrogateToUcs4(c, s[i].unicode());
    ++i;
    return QChar::toCaseFolded(cp);
  }
  return QChar::toCaseFolded(char32_t(c));
}

// 1 for a Latin-1 view, 2 for a UTF-8 one, 0 for UTF-16.
inline int NarrowForm(QAnyStringView text) {
  // The lambda's view type is known at compile time, so the branch is chosen without a run-time
  // type test.
  return text.visit([](auto v) {
    if constexpr (std::is_same_v<decltype(v), QLatin1StringView>) return 1;
    else if constexpr (std::is_same_v<decltype(v), QUtf8StringView>) return 2;
    else return 0;
  });
}

// Exact equality; texts held alike as Latin-1 or as UTF-8 compare their bytes, each form having
// one way of writing a text.
inline bool SameText(QAnyStringView a, QAnyStringView b) {
  // Bytes are compared only when both views share a narrow form; mixed forms and UTF-16 go through
  // QAnyStringView::equal, which compares characters.
  const int form = NarrowForm(a);
  if (form != 0 && form == NarrowForm(b))
    return a.size() == b.size() && (a.size() == 0 || std::memcmp(a.data(), b.data(), size_t(a.size())) == 0);
  return QAnyStringView::equal(a, b);
}

// Case-insensitive matching takes one folded code point from each side at a time and needs both to
// end together, so texts whose code point counts differ never match.
bool TextEqual(QAnyStringView a, QAnyStringView b, bool ci) {
  if (!ci) return SameText(a, b);
  return VisitText(a, [&](auto x) {
    return VisitText(b, [&](auto y) {
      qsizetype i = 0, j = 0;
      while (i < x.size() && j < y.size())
        if (FoldNext(x, i) != FoldNext(y, j)) return false;
      return i == x.size() && j == y.size();
    });
  });
}

// Hashes of texts go by their characters, so a text hashes alike in whichever form it is held.
size_t HashText(QAnyStringView text, bool ci, quint64 seed = 0) {
  // The seed changes the start value, giving another family of hashes for the same text.
  // Case-sensitive hashing takes UTF-16 units one at a time, case-insensitive takes folded code
  // points; the length is mixed in at the end.
  return VisitText(text, [&](auto s) {
    quint64 h = 1469598103934665603ULL ^ (seed * 0x9e3779b97f4a7c15ULL);
    qsizetype i = 0;
    if (ci)
      while (i < s.size()) h = (h ^ FoldNext(s, i)) * 1099511628211ULL;
    else
      for (; i < s.size(); ++i) h = (h ^ s[i].unicode()) * 1099511628211ULL;
    return Mix(h ^ quint64(s.size()));
  });
}

int CompareTextForSort(QAnyStringView a, QAnyStringView b) {
  // Case-insensitive order first, so "abc" and "ABC" sort together; the case-sensitive order then
  // breaks the tie, so only identical texts compare as 0.
  const int ci = QAnyStringView::compare(a, b, Qt::CaseInsensitive);
  if (ci != 0) return ci;
  return QAnyStringView::compare(a, b, Qt::CaseSensitive);
}

// A decimal text split into sign, integer digits without leading zeros and fraction digits
// without trailing zeros; zero has no digits and no sign. The parts are ASCII digits, so parts
// of texts held in either form compare as Latin-1.
struct TDecimalParts {
  bool Valid = false;
  bool Negative = false;
  // Int and Frac view either the text itself (Latin-1) or the caller's digit buffer, so they are
  // valid only while both live.
  QByteArrayView Int, Frac;
};

template <typename V>
TDecimalParts SplitDecimalOf(V s, QVarLengthArray<char, 64>& digits) {
  // Accepts an optional sign, digits, and an optional "." with digits, at least one digit in all;
  // spaces and exponents make it invalid. Example: "-007.50" gives Negative, Int "7", Frac "5";
  // ".5" gives Int "" and Frac "5"; "5." is valid.
  TDecimalParts p;
  qsizetype i = 0;
  auto at = [&](qsizetype k) { return s[k].unicode(); };
  auto digit = [&](qsizetype k) { return at(k) >= u'0' && at(k) <= u'9'; };
  if (i < s.size() && (at(i) == u'-' || at(i) == u'+')) {
    p.Negative = at(i) == u'-';
    ++i;
  }
  const qsizetype intStart = i;
  while (i < s.size() && digit(i)) ++i;
  const qsizetype intEnd = i;
  qsizetype fracStart = i, fracEnd = i;
  if (i < s.size() && at(i) == u'.') {
    fracStart = ++i;
    while (i < s.size() && digit(i)) ++i;
    fracEnd = i;
  }
  // Rejects trailing characters ("1e5", "1 ") and texts with no digit at all ("", ".", "-").
  if (i != s.size() || (intEnd == intStart && fracEnd == fracStart)) return p;
  qsizetype a = intStart;
  while (a < intEnd && at(a) == u'0') ++a;
  qsizetype b = fracEnd;
  while (b > fracStart && at(b - 1) == u'0') --b;
  p.Valid = true;
  // The digits as bytes: Latin-1 texts are viewed in place, UTF-16 ones copied (no heap below 64).
  if constexpr (std::is_same_v<V, QLatin1StringView>) {
    p.Int = QByteArrayView(s.data() + a, intEnd - a);
    p.Frac = QByteArrayView(s.data() + fracStart, b - fracStart);
  } else {
    // Integer digits first, then fraction digits, in one buffer; the two views split it at intEnd
    // - a.
    digits.resize(0);
    for (qsizetype k = a; k < intEnd; ++k) digits.append(char(at(k)));
    for (qsizetype k = fracStart; k < b; ++k) digits.append(char(at(k)));
    p.Int = QByteArrayView(digits.constData(), intEnd - a);
    p.Frac = QByteArrayView(digits.constData() + (intEnd - a), b - fracStart);
  }
  // A zero such as "-0.00" has no digits left, so its sign is dropped and it equals "0".
  if (p.Int.isEmpty() && p.Frac.isEmpty()) p.Negative = false;
  return p;
}

TDecimalParts SplitDecimal(QAnyStringView s, QVarLengthArray<char, 64>& digits) {
  return VisitText(s, [&](auto v) { return SplitDecimalOf(v, digits); });
}

bool DecimalEqual(QAnyStringView a, QAnyStringView b) {
  // Identical texts count as equal even when they are no number, so "abc" equals "abc".
  if (SameText(a, b)) return true;  // the same text is the same number, or the same non-number
  QVarLengthArray<char, 64> da, db;
  const TDecimalParts x = SplitDecimal(a, da), y = SplitDecimal(b, db);
  if (!x.Valid || !y.Valid) return false;
  // With leading and trailing zeros gone, "01.50" and "1.5" give the same parts and are equal.
  return x.Negative == y.Negative && x.Int == y.Int && x.Frac == y.Frac;
}

size_t HashDecimal(QAnyStringView s) {
  QVarLengthArray<char, 64> digits;
  const TDecimalParts p = SplitDecimal(s, digits);
  // A non-number is hashed as plain text with seed 1; a number hashes its normalized parts, the
  // sign picking the seed, so "1.50" and "1.5" agree as DecimalEqual requires while "5" and "-5"
  // differ.
  if (!p.Valid) return HashText(s, false, 1);
  return Mix(qHash(p.Int, p.Negative ? 7 : 3) * 31 + qHash(p.Frac, 5));
}

int CompareDecimal(QAnyStringView a, QAnyStringView b) {
  QVarLengthArray<char, 64> da, db;
  const TDecimalParts x = SplitDecimal(a, da), y = SplitDecimal(b, db);
  // When either side is no number the two are ordered as plain text.
  if (!x.Valid || !y.Valid) return QAnyStringView::compare(a, b);
  if (x.Negative != y.Negative) return x.Negative ? -1 : 1;
  int magnitude;
  // Integer parts have no leading zeros, so the longer one is the larger magnitude: "100" against
  // "99" is 1.
  if (x.Int.size() != y.Int.size()) magnitude = x.Int.size() < y.Int.size() ? -1 : 1;
  else {
    magnitude = x.Int.compare(y.Int);
    // Fractions compare as digit strings: "5" against "45" gives 0.5 > 0.45, and "4" against "45"
    // (a prefix) gives 0.4 < 0.45, which holds only because trailing zeros were removed.
    if (magnitude == 0) magnitude = x.Frac.compare(y.Frac);  // no trailing zeros: plain order works
    magnitude = magnitude < 0 ? -1 : (magnitude > 0 ? 1 : 0);
  }
  // For two negatives the order of magnitudes reverses: -100 < -99.
  return x.Negative ? -magnitude : magnitude;
}

template <typename T>
int Cmp(const T& a, const T& b) {
  // Needs only operator<; values neither less nor greater count as equal.
  return a < b ? -1 : (b < a ? 1 : 0);
}

bool IsTextLike(const QVariant& v) {
  const int id = v.metaType().id();
  // QChar counts as text, so a single character can be parsed like a string.
  return id == QMetaType::QString || id == QMetaType::QByteArray || id == QMetaType::QChar;
}

bool IsIntegral(const QVariant& v) {
  switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar: return true;
    default: return false;
  }
}

bool IsFloating(const QVariant& v) {
  const int id = v.metaType().id();
  return id == QMetaType::Double || id == QMetaType::Float;
}

QString VariantText(const QVariant& v) {
  // Byte arrays are read as UTF-8; every other type goes through QVariant::toString.
  if (v.metaType().id() == QMetaType::QByteArray) return QString::fromUtf8(v.toByteArray());
  return v.toString();
}

// Stores the message only when the caller asked for one, and returns false so conversion branches
// end in one statement.
bool Fail(QString* error, const QString& text) {
  if (error) *error = text;
  return false;
}

}  // namespace

QString DoubleToText(double value) {
  // Negative zero is written as "-0"; other values take the shortest 'g' form that reads back to
  // the same double.
  if (value == 0 && std::signbit(value)) return QStringLiteral("-0");
  return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

bool TextToDouble(QStringView text, double& out) {
  bool ok = false;
  // The C locale makes "." the decimal point whatever the user's locale, and surrounding spaces
  // are trimmed first.
  out = QLocale::c().toDouble(text.trimmed(), &ok);
  return ok;
}

bool IsDecimalText(QStringView text) {
  QVarLengthArray<char, 64> digits;
  // True for a plain decimal or for exactly "NaN", "Infinity" or "-Infinity"; other spellings of
  // those are not decimal text.
  return SplitDecimal(text, digits).Valid || IsNonFiniteDecimalText(text);
}

// Maps loose spellings such as " +INF ", "nan" or "-infinity" to the canonical forms; the sign of
// a NaN is dropped, and anything else gives an empty view.
QLatin1StringView NonFiniteDecimalText(QStringView text) {
  text = text.trimmed();
  bool negative = false;
  if (!text.isEmpty() && (text[0] == QLatin1Char('-') || text[0] == QLatin1Char('+'))) {
    negative = text[0] == QLatin1Char('-');
    text = text.sliced(1);
  }
  if (text.compare(QLatin1String("nan"), Qt::CaseInsensitive) == 0) return QLatin1StringView("NaN");
  if (text.compare(QLatin1String("inf"), Qt::CaseInsensitive) == 0 ||
      text.compare(QLatin1String("infinity"), Qt::CaseInsensitive) == 0)
    return negative ? QLatin1StringView("-Infinity") : QLatin1StringView("Infinity");
  return QLatin1StringView();
}

bool IsNonFiniteDecimalText(QStringView text) {
  return text == QLatin1String("NaN") || text == QLatin1String("Infinity") || text == QLatin1String("-Infinity");
}

bool VariantToCell(const QVariant& value, TStorageKind kind, TCellValue& out, QString* error) {
  // The result starts as NULL: an invalid or null variant returns true with a NULL cell, and false
  // comes only from a value the kind cannot hold.
  out = TCellValue();
  if (!value.isValid() || value.isNull()) return true;
  const int id = value.metaType().id();
  const bool stamp = id == qMetaTypeId<TTimeStamp>();
  const bool textLike = IsTextLike(value);
  // The trimmed copy serves parsing; the text kind keeps the original text untrimmed.
  const QString text = textLike ? VariantText(value).trimmed() : QString();
  // Text that is empty stands for NULL in every kind but text.
  if (textLike && kind != skText && kind != skBlob && text.isEmpty()) return true;
  out.Null = false;
  switch (kind) {
    case skInt64:
      if (id == QMetaType::Bool) out.Int = value.toBool() ? 1 : 0;
      else if (IsIntegral(value)) out.Int = value.toLongLong();
      else {
        double d = 0;
        bool ok = false;
        if (textLike) {
          // Integer text is parsed exactly first; only when that fails is it read as a double and
          // kept if whole: "12.0" gives 12, "1e3" gives 1000, "12.5" fails.
          out.Int = text.toLongLong(&ok);
          if (ok) return true;
          ok = TextToDouble(text, d);
        } else if (IsFloating(value)) {
          d = value.toDouble();
          ok = true;
        }
        // The 9.2e18 limit keeps the double within qint64 before it is cast.
        if (!ok || !std::isfinite(d) || d != std::trunc(d) || std::fabs(d) > 9.2e18)
          return Fail(error, QStringLiteral("'%1' is not a valid integer").arg(value.toString()));
        out.Int = qint64(d);
      }
      return true;
    case skDouble:
      if (id == QMetaType::Bool) out.Dbl = value.toBool() ? 1 : 0;
      else if (IsIntegral(value) || IsFloating(value)) out.Dbl = value.toDouble();
      else if (!textLike || !TextToDouble(text, out.Dbl))
        return Fail(error, QStringLiteral("'%1' is not a valid floating point value").arg(value.toString()));
      return true;
    case skBool:
      if (id == QMetaType::Bool) out.Bool = value.toBool();
      else if (IsIntegral(value) || IsFloating(value)) out.Bool = value.toDouble() != 0;
      else if (textLike) {
        const QString t = text.toLower();
        // The spellings are matched after lowercasing, so "YES" and "T" are accepted as well.
        if (t == u"true" || t == u"t" || t == u"yes" || t == u"y" || t == u"1") out.Bool = true;
        else if (t == u"false" || t == u"f" || t == u"no" || t == u"n" || t == u"0") out.Bool = false;
        else return Fail(error, QStringLiteral("'%1' is not a valid boolean value").arg(text));
      } else return Fail(error, QStringLiteral("'%1' is not a valid boolean value").arg(value.toString()));
      return true;
    case skText:
      if (textLike) out.Text = VariantText(value);
      else if (id == QMetaType::Bool) out.Text = value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
      else if (IsFloating(value)) out.Text = DoubleToText(value.toDouble());
      else if (stamp) out.Text = value.value<TTimeStamp>().ToIsoText(ftDateTime);
      else if (id == QMetaType::QDate) out.Text = TTimeStamp::FromDate(value.toDate()).ToIsoText(ftDate);
      else if (id == QMetaType::QTime) out.Text = TTimeStamp::FromTime(value.toTime()).ToIsoText(ftTime);
      else if (id == QMetaType::QDateTime) out.Text = TTimeStamp::FromDateTime(value.toDateTime()).ToIsoText(ftDateTime);
      else if (value.canConvert<QString>()) out.Text = value.toString();
      else return Fail(error, QStringLiteral("a value of type %1 is no text").arg(QString::fromLatin1(value.typeName())));
      return true;
    case skDecimal:
      if (IsIntegral(value)) out.Text = QString::number(value.toLongLong());
      else if (IsFloating(value) && std::isfinite(value.toDouble())) {
        // The 'f' format with shortest precision writes positional digits with no exponent;
        // non-finite doubles fall to the failure branch.
        out.Text = QString::number(value.toDouble(), 'f', QLocale::FloatingPointShortest);
        // A negative zero is stored as "0".
        if (out.Text == u"-0") out.Text = QStringLiteral("0");
      } else if (textLike && IsDecimalText(text)) out.Text = text;
      else return Fail(error, QStringLiteral("'%1' is not a valid decimal number").arg(value.toString()));
      return true;
    case skTimeStamp:
      if (stamp) out.Stamp = value.value<TTimeStamp>();
      else if (id == QMetaType::QDate) out.Stamp = TTimeStamp::FromDate(value.toDate());
      else if (id == QMetaType::QTime) out.Stamp = TTimeStamp::FromTime(value.toTime());
      else if (id == QMetaType::QDateTime) {
        // An instant comes back as a date-time in UTC (TTimeStamp::ToDateTime).
        const QDateTime dt = value.toDateTime();
        // A local-time date-time is taken as a wall-clock stamp; one in UTC or with an offset is
        // taken as the instant it names.
        out.Stamp = dt.timeSpec() == Qt::LocalTime ? TTimeStamp::FromDateTime(dt) : TTimeStamp::FromInstant(dt);
      } else if (!textLike || !TTimeStamp::FromIsoText(text, out.Stamp))
        return Fail(error, QStringLiteral("'%1' is not a valid date or time").arg(value.toString()));
      return true;
    case skBlob:
      if (id == QMetaType::QByteArray) out.Bytes = value.toByteArray();
      else if (textLike) out.Bytes = VariantText(value).toUtf8();
      else return Fail(error, QStringLiteral("a value of type %1 is no binary data").arg(QString::fromLatin1(value.typeName())));
      return true;
    case skNone: break;
  }
  // Only a field of kind skNone arrives here.
  return Fail(error, QStringLiteral("the field cannot hold values"));
}

QVariant CellToVariant(const TCellValue& cell, TStorageKind kind, TFieldType type) {
  // Decimals come back as QString text; a timestamp becomes a QDate, QTime or QDateTime according
  // to the field type.
  if (cell.Null) return QVariant();
  switch (kind) {
    case skInt64: return QVariant(qlonglong(cell.Int));
    case skDouble: return QVariant(cell.Dbl);
    case skBool: return QVariant(cell.Bool);
    case skText:
    case skDecimal: return QVariant(cell.Text);
    case skTimeStamp:
      if (type == ftDate) return QVariant(cell.Stamp.ToDate());
      if (type == ftTime) return QVariant(cell.Stamp.ToTime());
      return QVariant(cell.Stamp.ToDateTime());
    case skBlob: return QVariant(cell.Bytes);
    case skNone: break;
  }
  return QVariant();
}

QString CellToDisplayText(const TCellValue& cell, TStorageKind kind, TFieldType type) {
  if (cell.Null) return QString();
  switch (kind) {
    case skInt64: return QString::number(cell.Int);
    case skDouble: return DoubleToText(cell.Dbl);
    case skBool: return cell.Bool ? QStringLiteral("True") : QStringLiteral("False");
    case skText:
    case skDecimal: return cell.Text;
    case skTimeStamp: return cell.Stamp.ToIsoText(type);
    // A binary value shows a fixed placeholder, never its bytes.
    case skBlob: return QStringLiteral("(BLOB)");
    case skNone: break;
  }
  return QString();
}

bool CellValuesEqual(const TCellValue& a, const TCellValue& b, TStorageKind kind, bool ci) {
  // NULL equals nothing, not even another NULL. Decimals ignore ci and compare by value.
  if (a.Null || b.Null) return false;
  switch (kind) {
    case skInt64: return a.Int == b.Int;
    case skDouble: return SameDouble(a.Dbl, b.Dbl);
    case skBool: return a.Bool == b.Bool;
    case skText: return TextEqual(a.Text, b.Text, ci);
    case skDecimal: return DecimalEqual(a.Text, b.Text);
    case skTimeStamp: return a.Stamp == b.Stamp;
    case skBlob: return a.Bytes == b.Bytes;
    case skNone: break;
  }
  return false;
}

size_t CellValueHash(const TCellValue& v, TStorageKind kind, bool ci) {
  // NULL hashes to 0 and booleans to 1 or 2, so false and NULL differ; each kind uses the
  // primitives TMemColumn::CellHash uses, so free values and stored rows hash alike.
  if (v.Null) return 0;
  switch (kind) {
    case skInt64: return HashInt(v.Int);
    case skDouble: return HashDouble(v.Dbl);
    case skBool: return v.Bool ? 1 : 2;
    case skText: return HashText(v.Text, ci);
    case skDecimal: return HashDecimal(v.Text);
    case skTimeStamp: return HashStamp(v.Stamp);
    case skBlob: return qHash(v.Bytes, 0);
    case skNone: break;
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------

TMemColumn::TMemColumn(TStorageKind kind) : FKind(kind) {}

// A column of count rows holding start, start + 1, ... with no chunks; start 1 and count 3 read as
// 1, 2, 3.
std::shared_ptr<TMemColumn> TMemColumn::MakeSequence(qint64 start, int count) {
  auto column = std::make_shared<TMemColumn>(skInt64);
  column->FSeq = true;
  column->FSeqStart = start;
  column->FCount = count;
  return column;
}

std::shared_ptr<TMemColumn> TMemColumn::Detached() const {
  // The chunk list is copied; the chunks themselves are shared until one is written.
  return std::make_shared<TMemColumn>(*this);
}

TCellValue TMemColumn::Cell(int row) const {
  // Copies the row's value into a free cell; text is copied into a new QString.
  TCellValue v;
  if (IsNull(row)) return v;
  v.Null = false;
  switch (FKind) {
    case skInt64: v.Int = Int64(row); break;
    case skDouble: v.Dbl = Double(row); break;
    case skBool: v.Bool = Bool(row); break;
    case skText:
    case skDecimal: v.Text = Text(row).toString(); break;
    case skTimeStamp: v.Stamp = Stamp(row); break;
    case skBlob: v.Bytes = Bytes(row); break;
    case skNone: break;
  }
  return v;
}

void TMemColumn::Reserve(int rows) {
  // The largest row count asked for is remembered for StartChunk; chunk slots are rounded up:
  // (rows + ChunkMask) >> ChunkBits.
  FReserveRows = std::max(FReserveRows, rows);
  FChunks.reserve((size_t(std::max(rows, 0)) + ChunkMask) >> ChunkBits);
}

TMemColumn::TChunk& TMemColumn::WritableChunk(int row) {
  // The row's upper bits choose the chunk; only a chunk shared with another column is copied.
  std::shared_ptr<TChunk>& p = FChunks[size_t(row) >> ChunkBits];
  if (p.use_count() > 1) p = std::make_shared<TChunk>(*p);  // copy on write, this chunk only
  return *p;
}

void TMemColumn::StartChunk() {
  if (!FChunks.empty()) FinishTail();
  auto chunk = std::make_shared<TChunk>();
  // Rows expected in this chunk: the reserved count, or a full chunk once a table has filled one.
  const int expected = std::min(ChunkRows, std::max(FReserveRows - FCount, FChunks.empty() ? 0 : ChunkRows));
  if (expected > 0) {
    const size_t n = size_t(expected);
    switch (FKind) {
      case skInt64: chunk->Ints.reserve(n); break;
      case skDouble: chunk->Doubles.reserve(n); break;
      case skBool: chunk->Bools.reserve(n); break;
      case skText:
      case skDecimal:
        chunk->Offsets.reserve(n);
        // A text arena is sized from the last full chunk's arena, plus a sixteenth and 64 spare.
        if (FArenaHint > 0) chunk->Narrow.reserve(FArenaHint + FArenaHint / 16 + 64);
        break;
      case skTimeStamp: chunk->Stamps.reserve(n); break;
      case skBlob: chunk->Blobs.reserve(n); break;
      case skNone: break;
    }
  }
  FChunks.push_back(std::move(chunk));
}

void TMemColumn::FinishTail() {
  // A full text chunk gives back the room its arena grew by, and tells the next one its size.
  std::shared_ptr<TChunk>& p = FChunks.back();
  // A chunk still shared or not yet full is left as it is.
  if (p.use_count() > 1 || p->Count < ChunkRows) return;
  if (FKind == skText || FKind == skDecimal) {
    FArenaHint = ArenaSize(*p);
    auto shrink = [](auto& arena) {
      // The arena shrinks only when its spare room exceeds an eighth of its size plus 64.
      if (arena.capacity() > arena.size() + arena.size() / 8 + 64) arena.shrink_to_fit();
    };
    if (p->Form == tfUtf16) shrink(p->Arena);
    else shrink(p->Narrow);
  }
}

TMemColumn::TChunk& TMemColumn::Tail() {
  // A new chunk is started when there is none or the last one is full.
  if (FChunks.empty() || FChunks.back()->Count >= ChunkRows) StartChunk();
  std::shared_ptr<TChunk>& p = FChunks.back();
  // A partly filled chunk shared with a snapshot is copied before rows are added to it.
  if (p.use_count() > 1) p = std::make_shared<TChunk>(*p);
  return *p;
}

// Writes a sequence out as real chunks; every append other than the run's next number needs it.
// FCount is reset and counted up again row by row.
void TMemColumn::Materialize() {
  if (!FSeq) return;
  const int count = FCount;
  const qint64 start = FSeqStart;
  FSeq = false;
  FCount = 0;
  FChunks.clear();
  Reserve(count);
  for (int i = 0; i < count; ++i) {
    TChunk& c = Tail();
    c.Ints.push_back(start + i);
    ++c.Count;
    ++FCount;
  }
}

void TMemColumn::MarkNull(TChunk& c, int i) {
  // The bitmap has one bit per row of a whole chunk and is allocated on the chunk's first null;
  // FAnyNulls is set for the column.
  if (c.Nulls.empty()) c.Nulls.assign(ChunkRows / 64, 0);
  c.Nulls[size_t(i) >> 6] |= quint64(1) << (i & 63);
  FAnyNulls = true;
}

void TMemColumn::PushDefault(TChunk& c) {
  // A NULL row still takes a slot in the kind's vector so row indices line up; a text NULL is an
  // empty text at the arena end, with a length entry only while the chunk is unpacked.
  switch (FKind) {
    case skInt64: c.Ints.push_back(0); break;
    case skDouble: c.Doubles.push_back(0); break;
    case skBool: c.Bools.push_back(0); break;
    case skText:
    case skDecimal:
      c.Offsets.push_back(quint32(ArenaSize(c)));
      if (!c.Lengths.empty()) c.Lengths.push_back(0);
      break;
    case skTimeStamp: c.Stamps.emplace_back(); break;
    case skBlob: c.Blobs.emplace_back(); break;
    case skNone: break;
  }
}

void TMemColumn::AppendNull() {
  Materialize();
  TChunk& c = Tail();
  PushDefault(c);
  // The bit of index c.Count is set before the count grows, marking the new row.
  MarkNull(c, c.Count);
  ++c.Count;
  ++FCount;
}

void TMemColumn::AppendNulls(int count) {
  if (count <= 0) return;
  Materialize();
  // The sequence is materialized first, as its chunks are about to be filled directly.
  Reserve(FCount + count);
  // A chunk at a time: the default values in one step, the null bits a word at a time.
  while (count > 0) {
    TChunk& c = Tail();
    const int k = std::min(count, ChunkRows - c.Count);
    const size_t grown = size_t(c.Count + k);
    switch (FKind) {
      case skInt64: c.Ints.resize(grown); break;
      case skDouble: c.Doubles.resize(grown); break;
      case skBool: c.Bools.resize(grown); break;
      case skText:
      case skDecimal:
        // Every new offset points at the arena end, so each new row holds an empty text.
        c.Offsets.resize(grown, quint32(ArenaSize(c)));
        if (!c.Lengths.empty()) c.Lengths.resize(grown, 0);
        break;
      case skTimeStamp: c.Stamps.resize(grown); break;
      case skBlob: c.Blobs.resize(grown); break;
      case skNone: break;
    }
    if (c.Nulls.empty()) c.Nulls.assign(ChunkRows / 64, 0);
    for (int i = c.Count; i < c.Count + k;) {
      const int bit = i & 63;
      // A run covers the bits from i up to the word border or the end: with Count 60 and k 10,
      // bits 60 to 63 of word 0, then bits 0 to 5 of word 1.
      const int run = std::min(64 - bit, c.Count + k - i);
      // A run of 64 is written as all ones, as shifting by 64 is undefined.
      c.Nulls[size_t(i) >> 6] |= (run == 64 ? ~quint64(0) : ((quint64(1) << run) - 1)) << bit;
      i += run;
    }
    FAnyNulls = true;
    c.Count += k;
    FCount += k;
    count -= k;
  }
}

void TMemColumn::AppendInt64(qint64 value) {
  // The run grows while each value is the next number: start 1 with count 3 takes 4 without
  // storage, while 7 materializes the column.
  if (FSeq && value == FSeqStart + FCount) {
    ++FCount;
    return;
  }
  Materialize();
  TChunk& c = Tail();
  c.Ints.push_back(value);
  ++c.Count;
  ++FCount;
}

void TMemColumn::AppendDouble(double value) {
  // Only int64 columns can be sequences, so no Materialize is needed here or in the other typed
  // appends.
  TChunk& c = Tail();
  c.Doubles.push_back(value);
  ++c.Count;
  ++FCount;
}

void TMemColumn::AppendBool(bool value) {
  TChunk& c = Tail();
  c.Bools.push_back(value ? 1 : 0);
  ++c.Count;
  ++FCount;
}

namespace {

// The form a chunk needs for the text: Latin-1 when every character fits, UTF-8 when it is
// Unicode that UTF-8 carries, UTF-16 when it holds a lone surrogate (a kept byte among them).
TTextForm FormOf(QStringView text) {
  TTextForm form = tfLatin1;
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t c = text[i].unicode();
    // Characters up to 0xFF fit Latin-1; anything higher needs at least UTF-8.
    if (c <= 0xff) continue;
    form = tfUtf8;
    if (c < 0xD800 || c > 0xDFFF) continue;
    // A proper surrogate pair is one code point that UTF-8 carries; the first lone surrogate makes
    // the answer UTF-16 at once.
    if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) ++i;
    else return tfUtf16;
  }
  return form;
}

TTextForm FormOf(const TUtf8Scan& scan) { return scan.Latin1 ? tfLatin1 : scan.Valid ? tfUtf8 : tfUtf16; }

// The most elements a text of n characters (units, or bytes of UTF-8) of a form takes in a chunk
// of another form.
size_t Bound(TTextForm from, TTextForm to, qsizetype n) {
  // A Latin-1 text of 10 characters takes 20 bytes in a UTF-8 chunk, a UTF-16 one 30; every other
  // pairing takes one element per character.
  if (to != tfUtf8 || from == tfUtf8) return size_t(n);
  return size_t(n) * (from == tfLatin1 ? 2 : 3);
}

// Appends a text to the end of an arena of the chunk's form, which holds it; a narrow arena has
// room for Bound() more bytes. Each writes the form's one way of writing the text, so texts held
// alike are equal exactly when their elements are.
void PutLatin1(std::vector<char>& narrow, std::vector<char16_t>& wide, TTextForm form, const char* p, qsizetype n) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  switch (form) {
    case tfLatin1: narrow.insert(narrow.end(), p, p + n); break;
    case tfUtf8:
      for (qsizetype i = 0; i < n; ++i) {
        if (u[i] < 0x80) {
          narrow.push_back(char(u[i]));
        } else {
          // A byte from 0x80 up becomes two UTF-8 bytes: 0xE9 becomes C3 A9.
          narrow.push_back(char(0xC0 | (u[i] >> 6)));
          narrow.push_back(char(0x80 | (u[i] & 0x3F)));
        }
      }
      break;
    // Each Latin-1 byte becomes the UTF-16 unit of the same value.
    case tfUtf16: wide.insert(wide.end(), u, u + n); break;
  }
}

void PutUtf16(std::vector<char>& narrow, std::vector<char16_t>& wide, TTextForm form, QStringView v) {
  switch (form) {
    case tfLatin1:
      // The caller has chosen Latin-1 only when every unit is at most 0xFF, so the cast keeps each
      // character.
      for (const QChar ch : v) narrow.push_back(char(ch.unicode()));
      break;
    case tfUtf8: {
      const size_t at = narrow.size();
      // Room for three bytes per unit, then cut to the end EncodeUtf8 returns.
      narrow.resize(at + size_t(v.size()) * 3);
      narrow.resize(size_t(EncodeUtf8(v, narrow.data() + at) - narrow.data()));
      break;
    }
    case tfUtf16: wide.insert(wide.end(), v.utf16(), v.utf16() + v.size()); break;
  }
}

// Bytes of valid UTF-8 (of Latin-1 characters only when the form is Latin-1), or any bytes when
// the form is UTF-16, decoded keeping the bytes that are not valid.
void PutUtf8(std::vector<char>& narrow, std::vector<char16_t>& wide, TTextForm form, const char* p, qsizetype n, bool ascii) {
  // ASCII, or UTF-8 into a UTF-8 arena, is copied as it is; ASCII into a UTF-16 arena becomes one
  // unit per byte.
  if (ascii || form == tfUtf8) {
    if (form == tfUtf16) wide.insert(wide.end(), reinterpret_cast<const unsigned char*>(p), reinterpret_cast<const unsigned char*>(p) + n);
    else narrow.insert(narrow.end(), p, p + n);
    return;
  }
  if (form == tfUtf16) {
    const size_t at = wide.size();
    wide.resize(at + size_t(n));
    // Decoding writes at most one unit per byte, so n units are made room for and the rest cut
    // off.
    wide.resize(size_t(DecodeUtf8Bytes(p, n, wide.data() + at) - wide.data()));
    return;
  }
  // Latin-1 characters: one byte, or a lead byte C2 or C3 and one more.
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  for (qsizetype i = 0; i < n; ++i) {
    if (u[i] < 0x80) narrow.push_back(char(u[i]));
    else {
      // The form is Latin-1 here only for well-formed text, so a byte from 0x80 is a C2 or C3 lead
      // with a continuation after it: C3 A9 gives E9.
      narrow.push_back(char(((u[i] & 0x03) << 6) | (u[i + 1] & 0x3F)));
      ++i;
    }
  }
}

}  // namespace

// Forms compare as ordered values and a chunk changes only to a form above its own. Rewriting
// every row in order drops all garbage, so the chunk is packed afterwards and its lengths are
// discarded.
void TMemColumn::Recode(TChunk& c, TTextForm form) {
  if (form <= c.Form) return;
  std::vector<char> narrow;
  std::vector<char16_t> wide;
  const size_t size = ArenaSize(c);
  // A UTF-8 arena gets the old size plus an eighth and 64 bytes, a UTF-16 one the old size plus 64
  // units.
  if (form == tfUtf8) narrow.reserve(std::max(c.Narrow.capacity(), size + size / 8 + 64));
  else wide.reserve(std::max(c.Narrow.capacity(), size + 64));
  // Rows in order: an offset is read before it is written, and the end of a row (the next
  // row's offset while packed) before the next row is moved.
  for (size_t r = 0; r < size_t(c.Count); ++r) {
    const quint32 at = c.Offsets[r];
    const quint32 end = TextEnd(c, r);
    const size_t moved = form == tfUtf8 ? narrow.size() : wide.size();
    const char* p = c.Narrow.data() + at;
    if (c.Form == tfLatin1) PutLatin1(narrow, wide, form, p, qsizetype(end - at));
    else PutUtf8(narrow, wide, form, p, qsizetype(end - at), false);  // UTF-8 to UTF-16
    c.Offsets[r] = quint32(moved);
  }
  c.Narrow.swap(narrow);
  c.Arena.swap(wide);
  c.Form = form;
  c.Garbage = 0;
  std::vector<quint32>().swap(c.Lengths);
  // Offsets are 32-bit, so a recoded arena that outgrows them cannot be kept.
  if (ArenaSize(c) > size_t(0xffffffffu)) throw std::length_error("The texts of 16384 rows of one column exceed 4G characters");
}

TMemColumn::TChunk& TMemColumn::TextTail(size_t length, TTextForm form) {
  // Tail comes first because it may start a new chunk; that chunk is then raised to the text's
  // form, and length is the bound in its elements.
  TChunk& c = Tail();
  Recode(c, form);
  const size_t at = ArenaSize(c);
  if (at + length > size_t(0xffffffffu)) throw std::length_error("The texts of 16384 rows of one column exceed 4G characters");
  // Grows by half rather than doubling: the arena of a chunk is most of a text column's memory.
  auto room = [&](auto& arena) {
    // The arena grows to at least the need, else to one and a half times its size plus 256.
    if (arena.capacity() < at + length) arena.reserve(std::max(at + length, at + at / 2 + 256));
  };
  if (c.Form == tfUtf16) room(c.Arena);
  else room(c.Narrow);
  return c;
}

void TMemColumn::PushText(TChunk& c, size_t at, size_t length) {
  c.Offsets.push_back(quint32(at));  // packed: 'at' is where the previous text ends
  // A length is kept only while the chunk is unpacked.
  if (!c.Lengths.empty()) c.Lengths.push_back(quint32(length));
  ++c.Count;
  ++FCount;
}

void TMemColumn::AppendText(QAnyStringView value) {
  value.visit([&](auto v) {
    using V = decltype(v);
    if constexpr (std::is_same_v<V, QUtf8StringView>) {
      AppendUtf8(v.data(), v.size());
    } else if constexpr (std::is_same_v<V, QLatin1StringView>) {
      // Tail is taken first to learn the chunk's form for the bound; TextTail then returns the
      // same, now unshared chunk.
      TChunk& c = Tail();
      TChunk& t = TextTail(Bound(tfLatin1, c.Form, v.size()), tfLatin1);
      const size_t at = ArenaSize(t);
      PutLatin1(t.Narrow, t.Arena, t.Form, v.data(), v.size());
      PushText(t, at, ArenaSize(t) - at);
    } else {
      const TTextForm form = FormOf(v);
      TChunk& c = Tail();
      // The bound uses the wider of the two forms, as Recode raises the chunk to at least the
      // text's: 10 units into a UTF-8 chunk take 30 bytes.
      TChunk& t = TextTail(Bound(tfUtf16, std::max(form, c.Form), v.size()), form);
      const size_t at = ArenaSize(t);
      PutUtf16(t.Narrow, t.Arena, t.Form, v);
      PushText(t, at, ArenaSize(t) - at);
    }
  });
}

void TMemColumn::AppendUtf8(const char* data, qsizetype size) {
  const TUtf8Scan scan = ScanUtf8Bytes(data, size);
  // Bytes of a form come in as they are, one byte or one unit each: a bound of size elements.
  TChunk& c = TextTail(size_t(size), FormOf(scan));
  const size_t at = ArenaSize(c);
  PutUtf8(c.Narrow, c.Arena, c.Form, data, size, scan.Ascii);
  PushText(c, at, ArenaSize(c) - at);
}

void TMemColumn::AppendTextOf(const TMemColumn& src, int row) {
  const TTextSpan s = src.TextSpan(row);
  // UTF-8 into a UTF-8 chunk copies the bytes without decoding; any other pairing goes through the
  // text view.
  if (s.Form == tfUtf8 && Tail().Form == tfUtf8) {
    TChunk& c = TextTail(s.Size, tfUtf8);
    const size_t at = ArenaSize(c);
    c.Narrow.insert(c.Narrow.end(), s.Data, s.Data + s.Size);
    return PushText(c, at, s.Size);
  }
  AppendText(src.Text(row));
}

void TMemColumn::AppendStamp(const TTimeStamp& value) {
  TChunk& c = Tail();
  c.Stamps.push_back(value);
  ++c.Count;
  ++FCount;
}

void TMemColumn::AppendBytes(QByteArrayView value) {
  TChunk& c = Tail();
  c.Blobs.emplace_back(value.data(), value.size());
  ++c.Count;
  ++FCount;
}

void TMemColumn::AppendCell(const TCellValue& v) {
  if (v.Null) return AppendNull();
  switch (FKind) {
    case skInt64: AppendInt64(v.Int); break;
    case skDouble: AppendDouble(v.Dbl); break;
    case skBool: AppendBool(v.Bool); break;
    case skText:
    case skDecimal: AppendText(v.Text); break;
    case skTimeStamp: AppendStamp(v.Stamp); break;
    case skBlob: {
      TChunk& c = Tail();
      c.Blobs.push_back(v.Bytes);  // shares the bytes
      ++c.Count;
      ++FCount;
      break;
    }
    case skNone: break;
  }
}

void TMemColumn::AppendRows(const TMemColumn& src, const int* rows, int count) {
  // Rows are indices into src, in any order and with repeats allowed; each one appends one row
  // here.
  Reserve(FCount + count);
  for (int i = 0; i < count; ++i) {
    const int r = rows[i];
    // A NULL in the source stays NULL, whatever the kind.
    if (src.IsNull(r)) {
      AppendNull();
      continue;
    }
    switch (FKind) {
      case skInt64: AppendInt64(src.Int64(r)); break;
      case skDouble: AppendDouble(src.Double(r)); break;
      case skBool: AppendBool(src.Bool(r)); break;
      case skText:
      case skDecimal: AppendTextOf(src, r); break;
      case skTimeStamp: AppendStamp(src.Stamp(r)); break;
      case skBlob: {
        TChunk& c = Tail();
        c.Blobs.push_back(src.Bytes(r));
        ++c.Count;
        ++FCount;
        break;
      }
      case skNone: break;
    }
  }
}

void TMemColumn::AppendColumn(const TMemColumn& src) {
  if (src.FCount == 0) return;
  // Chunks can be shared only when neither column is a sequence and this one ends on a chunk
  // border; otherwise every row is copied.
  if (FSeq || src.FSeq || (FCount & ChunkMask) != 0) {
    std::vector<int> rows(size_t(src.FCount));
    for (int i = 0; i < src.FCount; ++i) rows[size_t(i)] = i;
    AppendRows(src, rows.data(), src.FCount);
    return;
  }
  // The last chunk here is full, so FinishTail can shrink its arena before the shared chunks
  // follow it.
  if (!FChunks.empty()) FinishTail();
  FChunks.resize(size_t(FCount) >> ChunkBits);  // no chunk is started and left empty at a border
  // The source's chunks are shared, not copied; a later write on either column copies the chunk it
  // touches.
  FChunks.insert(FChunks.end(), src.FChunks.begin(), src.FChunks.end());
  FCount += src.FCount;
  FAnyNulls = FAnyNulls || src.FAnyNulls;
  FArenaHint = std::max(FArenaHint, src.FArenaHint);
}

void TMemColumn::Truncate(int count) {
  // A sequence needs only its count lowered; for stored rows the chunks past the new count are
  // dropped and the chunk holding the last kept row is cut to rest rows.
  if (count >= FCount) return;
  count = std::max(count, 0);
  if (!FSeq) {
    FChunks.resize((size_t(count) + ChunkMask) >> ChunkBits);
    const int rest = count & ChunkMask;
    if (rest != 0) {
      // Row count - 1 lies in the last kept chunk, which is copied first if shared.
      TChunk& c = WritableChunk(count - 1);
      switch (FKind) {
        case skInt64: c.Ints.resize(size_t(rest)); break;
        case skDouble: c.Doubles.resize(size_t(rest)); break;
        case skBool: c.Bools.resize(size_t(rest)); break;
        case skText:
        case skDecimal:
          // In a packed chunk texts lie in row order, so the offset of the first cut row is where
          // the kept texts end; in an unpacked one the cut texts stay in the arena and are counted
          // as garbage.
          if (c.Lengths.empty()) {
            // The texts of the rows cut off end the arena.
            if (c.Form == tfUtf16) c.Arena.resize(c.Offsets[size_t(rest)]);
            else c.Narrow.resize(c.Offsets[size_t(rest)]);
          } else {
            for (int r = rest; r < c.Count; ++r) c.Garbage += c.Lengths[size_t(r)];
            c.Lengths.resize(size_t(rest));
          }
          c.Offsets.resize(size_t(rest));
          break;
        case skTimeStamp: c.Stamps.resize(size_t(rest)); break;
        case skBlob: c.Blobs.resize(size_t(rest)); break;
        case skNone: break;
      }
      if (!c.Nulls.empty()) {
        // The bits of cut rows are cleared, as appends only set bits and a row appended there
        // later must read as not NULL.
        for (size_t w = (size_t(rest) + 63) / 64; w < c.Nulls.size(); ++w) c.Nulls[w] = 0;
        if (rest & 63) c.Nulls[size_t(rest) >> 6] &= (quint64(1) << (rest & 63)) - 1;
      }
      c.Count = rest;
    }
  }
  FCount = count;
}

void TMemColumn::SetNull(int row) {
  // A text row is unpacked so its old length can be counted as garbage and the row reads empty; a
  // binary row lets go of its bytes.
  Materialize();
  if (IsNull(row)) return;
  TChunk& c = WritableChunk(row);
  const int i = row & ChunkMask;
  MarkNull(c, i);
  if (FKind == skText || FKind == skDecimal) {
    Unpack(c);
    c.Garbage += c.Lengths[size_t(i)];
    c.Lengths[size_t(i)] = 0;
  } else if (FKind == skBlob) c.Blobs[size_t(i)] = QByteArray();
}

void TMemColumn::SetBool(int row, bool value) {
  // Clears the row's NULL bit before storing the value.
  TChunk& c = WritableChunk(row);
  const int i = row & ChunkMask;
  if (!c.Nulls.empty()) c.Nulls[size_t(i) >> 6] &= ~(quint64(1) << (i & 63));
  c.Bools[size_t(i)] = value ? 1 : 0;
}

void TMemColumn::SetCell(int row, const TCellValue& v) {
  if (v.Null) return SetNull(row);
  Materialize();
  // Read before the write: a NULL row holds no live text, so its old length is taken as 0.
  const bool wasNull = IsNull(row);
  TChunk& c = WritableChunk(row);
  const size_t i = size_t(row & ChunkMask);
  if (!c.Nulls.empty()) c.Nulls[i >> 6] &= ~(quint64(1) << (i & 63));
  switch (FKind) {
    case skInt64: c.Ints[i] = v.Int; break;
    case skDouble: c.Doubles[i] = v.Dbl; break;
    case skBool: c.Bools[i] = v.Bool ? 1 : 0; break;
    case skText:
    case skDecimal: {
      // The chunk is widened first if the new text needs it, then unpacked, as the row's text may
      // move.
      Recode(c, FormOf(v.Text));
      Unpack(c);
      const quint32 oldLength = wasNull ? 0 : c.Lengths[i];
      // The text in the chunk's form, on the stack for the usual lengths (a UTF-16 chunk takes it
      // as it is).
      QVarLengthArray<char, 256> narrow;
      if (c.Form != tfUtf16) {
        narrow.resize(qsizetype(Bound(tfUtf16, c.Form, v.Text.size())));
        char* end = c.Form == tfUtf8 ? EncodeUtf8(v.Text, narrow.data())
                                     : std::transform(v.Text.utf16(), v.Text.utf16() + v.Text.size(), narrow.data(),
                                                      [](char16_t u) { return char(u); });
        narrow.resize(end - narrow.data());
      }
      const quint32 newLength = quint32(c.Form == tfUtf16 ? size_t(v.Text.size()) : size_t(narrow.size()));
      auto write = [&](auto& arena, const auto* text) {
        // A text no longer than the old one is written in place and the rest counted as garbage
        // (old 10, new 4: garbage grows by 6); a longer one goes to the arena end and the whole
        // old text becomes garbage.
        if (newLength <= oldLength) {
          std::copy(text, text + newLength, arena.begin() + qsizetype(c.Offsets[i]));
          c.Garbage += oldLength - newLength;
        } else {
          c.Garbage += oldLength;
          c.Offsets[i] = quint32(arena.size());
          arena.insert(arena.end(), text, text + newLength);
        }
      };
      if (c.Form == tfUtf16) write(c.Arena, v.Text.utf16());
      else write(c.Narrow, narrow.constData());
      c.Lengths[i] = newLength;
      // The arena is compacted once garbage passes 4096 elements and more than half its size.
      if (c.Garbage > 4096 && c.Garbage * 2 > qint64(ArenaSize(c))) CompactArena(c);
      break;
    }
    case skTimeStamp: c.Stamps[i] = v.Stamp; break;
    case skBlob: c.Blobs[i] = v.Bytes; break;
    case skNone: break;
  }
}

void TMemColumn::Unpack(TChunk& c) {
  // A packed or empty chunk gets lengths from each row's end minus its offset; a chunk that has
  // lengths is left alone.
  if (!c.Lengths.empty() || c.Count == 0) return;
  std::vector<quint32> lengths(size_t(c.Count));
  for (size_t i = 0; i < lengths.size(); ++i) lengths[i] = TextEnd(c, i) - c.Offsets[i];
  c.Lengths.swap(lengths);
}

void TMemColumn::CompactArena(TChunk& c) {
  // The texts are laid out again in row order, so the chunk is packed afterwards.
  auto relay = [&](auto& old) {
    std::remove_reference_t<decltype(old)> arena;
    // The new arena needs only the live texts: the old size less the garbage.
    arena.reserve(old.size() - size_t(c.Garbage));
    for (size_t r = 0; r < size_t(c.Count); ++r) {
      const quint32 offset = quint32(arena.size());
      arena.insert(arena.end(), old.begin() + c.Offsets[r], old.begin() + TextEnd(c, r));
      c.Offsets[r] = offset;
    }
    old.swap(arena);
  };
  if (c.Form == tfUtf16) relay(c.Arena);
  else relay(c.Narrow);
  c.Garbage = 0;
  std::vector<quint32>().swap(c.Lengths);
}

bool TMemColumn::CellEquals(int row, const TCellValue& v, bool ci) const {
  // The same rules as CellValuesEqual, with a stored row on one side.
  if (v.Null || IsNull(row)) return false;
  switch (FKind) {
    case skInt64: return Int64(row) == v.Int;
    case skDouble: return SameDouble(Double(row), v.Dbl);
    case skBool: return Bool(row) == v.Bool;
    case skText: return TextEqual(Text(row), v.Text, ci);
    case skDecimal: return DecimalEqual(Text(row), v.Text);
    case skTimeStamp: return Stamp(row) == v.Stamp;
    case skBlob: return Bytes(row) == v.Bytes;
    case skNone: break;
  }
  return false;
}

bool TMemColumn::CellEqualsRow(int row, const TMemColumn& o, int orow, bool ci) const {
  if (IsNull(row) || o.IsNull(orow)) return false;
  switch (FKind) {
    case skInt64: return Int64(row) == o.Int64(orow);
    case skDouble: return SameDouble(Double(row), o.Double(orow));
    case skBool: return Bool(row) == o.Bool(orow);
    // Case-insensitive text compares folded characters; other text and decimals go through
    // TextCellsEqual.
    case skText: return ci ? TextEqual(Text(row), o.Text(orow), true) : TextCellsEqual(row, o, orow);
    case skDecimal: return TextCellsEqual(row, o, orow);
    case skTimeStamp: return Stamp(row) == o.Stamp(orow);
    case skBlob: return Bytes(row) == o.Bytes(orow);
    case skNone: break;
  }
  return false;
}

bool TMemColumn::TextCellsEqualByCharacters(int row, const TMemColumn& o, int orow) const {
  // By characters: text exactly, decimals by numeric value.
  return FKind == skText ? TextEqual(Text(row), o.Text(orow), false) : DecimalEqual(Text(row), o.Text(orow));
}

size_t TMemColumn::CellHash(int row, bool ci) const {
  // Uses the same primitives as CellValueHash, so a row and an equal free value hash alike.
  if (IsNull(row)) return 0;
  switch (FKind) {
    case skInt64: return HashInt(Int64(row));
    case skDouble: return HashDouble(Double(row));
    case skBool: return Bool(row) ? 1 : 2;
    case skText: return HashText(Text(row), ci);
    case skDecimal: return HashDecimal(Text(row));
    case skTimeStamp: return HashStamp(Stamp(row));
    case skBlob: return qHash(Bytes(row), 0);
    case skNone: break;
  }
  return 0;
}

int TMemColumn::CompareRows(int a, int b) const {
  const bool na = IsNull(a), nb = IsNull(b);
  // NULLs sort before every value and two NULLs are equal; text sorts case-insensitively first,
  // decimals by value.
  if (na || nb) return na == nb ? 0 : (na ? -1 : 1);
  switch (FKind) {
    case skInt64: return Cmp(Int64(a), Int64(b));
    case skDouble: return Cmp(Double(a), Double(b));
    case skBool: return Cmp(Bool(a), Bool(b));
    case skText: return CompareTextForSort(Text(a), Text(b));
    case skDecimal: return CompareDecimal(Text(a), Text(b));
    case skTimeStamp: return Cmp(Stamp(a), Stamp(b));
    case skBlob: return Cmp(Bytes(a), Bytes(b));
    case skNone: break;
  }
  return 0;
}

size_t TMemColumn::MemoryBytes() const {
  // Counts capacities, not sizes; a chunk shared with another column is counted in each, and
  // binary values only by the size of their QByteArray handles.
  size_t bytes = FChunks.capacity() * sizeof(std::shared_ptr<TChunk>);
  for (const auto& p : FChunks) {
    const TChunk& c = *p;
    bytes += sizeof(TChunk) + c.Nulls.capacity() * 8 + c.Ints.capacity() * 8 + c.Doubles.capacity() * 8 + c.Bools.capacity() +
             c.Narrow.capacity() + c.Arena.capacity() * 2 + c.Offsets.capacity() * 4 + c.Lengths.capacity() * 4 +
             c.Stamps.capacity() * sizeof(TTimeStamp) + c.Blobs.capacity() * sizeof(QByteArray);
  }
  return bytes;
}
