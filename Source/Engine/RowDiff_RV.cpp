/*
 * Decides whether two cells, and so two rows, differ under a typed rule, and applies that rule to
 * many row pairs at once. ValuesDiffer compares data cells by their storage kinds. When the kinds
 * differ it parses text into numbers or time stamps, and it sends lookup and calculated fields
 * through VariantsDiffer. RowDiffers and TRowDiffer::DiffersMany try the cheap same-kind cell
 * comparison first. Only where that does not settle a pair do they fall back to ValuesDiffer, or
 * to RuleValuesDiffer when column rules are given.
 */
#include "Source/Engine/RowDiff_RV.h"

#include "Source/Data/MemColumn_RV.h"
#include "Source/Data/MemData_RV.h"
#include "Source/Data/MemLocator_RV.h"
#include "Source/Engine/CompareRules_RV.h"

#include <QVariant>
#include <cmath>

namespace {

// A decimal text without exponent, written without sign of zero, leading zeros and trailing
// fraction zeros; false when it is no such text.
bool NormalDecimal(QStringView text, QString& out) {
  // Surrounding blanks and one sign are dropped: "-00.500" becomes "-0.5", "+0.0" and "-0" become
  // "0", and "12." becomes "12".
  text = text.trimmed();
  bool negative = false;
  if (!text.isEmpty() && (text[0] == QLatin1Char('-') || text[0] == QLatin1Char('+'))) {
    negative = text[0] == QLatin1Char('-');
    text = text.mid(1);
  }
  const qsizetype dot = text.indexOf(QLatin1Char('.'));
  QStringView whole = dot < 0 ? text : text.left(dot);
  QStringView fraction = dot < 0 ? QStringView() : text.mid(dot + 1);
  // A lone sign, a lone '.' or an empty text holds no digits; letters such as an exponent, and
  // inner blanks, fail the digit checks below.
  if (whole.isEmpty() && fraction.isEmpty()) return false;
  for (QChar c : whole)
    if (!c.isDigit()) return false;
  for (QChar c : fraction)
    if (!c.isDigit()) return false;
  while (!whole.isEmpty() && whole[0] == QLatin1Char('0')) whole = whole.mid(1);
  while (!fraction.isEmpty() && fraction.back() == QLatin1Char('0')) fraction.chop(1);
  out.clear();
  if (negative && (!whole.isEmpty() || !fraction.isEmpty())) out += QLatin1Char('-');
  out += whole.isEmpty() ? QStringLiteral("0") : whole.toString();
  if (!fraction.isEmpty()) out += QLatin1Char('.') + fraction.toString();
  return true;
}

bool NumberOfText(QStringView text, double& out) {
  bool ok = false;
  out = text.trimmed().toDouble(&ok);
  return ok;
}

bool NumberOfCell(QAnyStringView text, double& out) {
  return WithUtf16(text, [&](QStringView v) { return NumberOfText(v, out); });
}

bool StampOfText(QAnyStringView text, TTimeStamp& out) {
  return WithUtf16(text, [&](QStringView v) { return TTimeStamp::FromIsoText(v, out); });
}

bool IsNumberKind(TStorageKind kind) { return kind == skInt64 || kind == skDouble || kind == skDecimal || kind == skBool; }

// Decimals and any other kind are read from their text; text that does not parse counts as 0.
double NumberAt(const TMemData& t, int row, int field, TStorageKind kind) {
  switch (kind) {
    case skInt64: return double(t.Int64At(row, field));
    case skDouble: return t.DoubleAt(row, field);
    case skBool: return t.BoolAt(row, field) ? 1 : 0;
    default: {
      double value = 0;
      NumberOfCell(t.TextAt(row, field), value);
      return value;
    }
  }
}

// The typed rule on values that came through QVariant (lookup and calculated fields).
bool VariantsDiffer(const QVariant& a, const QVariant& b) {
  if (a.isNull() != b.isNull()) return true;
  if (a.isNull()) return false;
  const int ta = a.metaType().id(), tb = b.metaType().id();
  auto isText = [](int t) { return t == QMetaType::QString; };
  auto isNumber = [](int t) {
    return t == QMetaType::LongLong || t == QMetaType::Int || t == QMetaType::Double || t == QMetaType::Bool ||
           t == QMetaType::ULongLong || t == QMetaType::UInt;
  };
  if (isText(ta) && isText(tb)) return a.toString() != b.toString();
  if (isNumber(ta) && isNumber(tb)) {
    // Mixed integers and doubles compare as doubles, so 1 and 1.0 are equal; integers and bools
    // compare as qint64, so true equals 1.
    if (ta == QMetaType::Double || tb == QMetaType::Double) return a.toDouble() != b.toDouble();
    return a.toLongLong() != b.toLongLong();
  }
  if ((isText(ta) && isNumber(tb)) || (isNumber(ta) && isText(tb))) {
    double x = 0;
    // Text that does not parse as a number differs from any number.
    if (!NumberOfText(isText(ta) ? a.toString() : b.toString(), x)) return true;
    return x != (isText(ta) ? b.toDouble() : a.toDouble());
  }
  // Other pairs of one type use QVariant equality; pairs of unrelated types fall back to their
  // text.
  if (ta == tb) return a != b;
  return a.toString() != b.toString();
}

}  // namespace

bool ValuesDiffer(const TMemData& a, int rowA, int fieldA, const TMemData& b, int rowB, int fieldB) {
  const TField& fa = a.Fields(fieldA);
  const TField& fb = b.Fields(fieldB);
  // Lookup and calculated fields are read as QVariant values; only data fields have their typed
  // storage read below.
  if (fa.FieldKind != fkData || fb.FieldKind != fkData) return VariantsDiffer(a.ValueAt(rowA, fieldA), b.ValueAt(rowB, fieldB));
  const bool na = a.IsNullAt(rowA, fieldA), nb = b.IsNullAt(rowB, fieldB);
  if (na != nb) return true;
  if (na) return false;
  const TStorageKind ka = fa.StorageKind(), kb = fb.StorageKind();
  if (ka == kb) {
    switch (ka) {
      case skInt64: return a.Int64At(rowA, fieldA) != b.Int64At(rowB, fieldB);
      case skDouble: return !SameDouble(a.DoubleAt(rowA, fieldA), b.DoubleAt(rowB, fieldB));
      case skBool: return a.BoolAt(rowA, fieldA) != b.BoolAt(rowB, fieldB);
      case skText: return a.TextAt(rowA, fieldA) != b.TextAt(rowB, fieldB);
      case skTimeStamp: return a.TimeStampAt(rowA, fieldA) != b.TimeStampAt(rowB, fieldB);
      case skBlob: return a.BytesAt(rowA, fieldA) != b.BytesAt(rowB, fieldB);
      case skDecimal: {
        const QAnyStringView x = a.TextAt(rowA, fieldA), y = b.TextAt(rowB, fieldB);
        // Equal texts settle it at once. Otherwise normalized decimals compare as text ("1.50"
        // equals "01.5"), and texts with an exponent compare as doubles ("1e2" equals "100").
        if (x == y) return false;
        return WithUtf16(x, [&](QStringView wx) {
          return WithUtf16(y, [&](QStringView wy) {
            QString nx, ny;
            if (NormalDecimal(wx, nx) && NormalDecimal(wy, ny)) return nx != ny;
            double dx = 0, dy = 0;
            return !(NumberOfText(wx, dx) && NumberOfText(wy, dy) && dx == dy);
          });
        });
      }
      case skNone: return false;
    }
  }
  if (IsNumberKind(ka) && IsNumberKind(kb)) {
    // Int64 against bool compares as integers, true being 1; other mixed number kinds compare as
    // doubles.
    if (ka == skInt64 && kb == skBool) return a.Int64At(rowA, fieldA) != (b.BoolAt(rowB, fieldB) ? 1 : 0);
    if (ka == skBool && kb == skInt64) return (a.BoolAt(rowA, fieldA) ? 1 : 0) != b.Int64At(rowB, fieldB);
    return NumberAt(a, rowA, fieldA, ka) != NumberAt(b, rowB, fieldB, kb);
  }
  if ((ka == skText && IsNumberKind(kb)) || (IsNumberKind(ka) && kb == skText)) {
    double x = 0;
    // A text that does not parse as a number differs; otherwise its value is compared with the
    // other side's number.
    if (ka == skText) return !NumberOfCell(a.TextAt(rowA, fieldA), x) || x != NumberAt(b, rowB, fieldB, kb);
    return !NumberOfCell(b.TextAt(rowB, fieldB), x) || x != NumberAt(a, rowA, fieldA, ka);
  }
  if ((ka == skText && kb == skTimeStamp) || (ka == skTimeStamp && kb == skText)) {
    TTimeStamp stamp;
    // Text against a time stamp: the text must be read by TTimeStamp::FromIsoText and then equal
    // the stamp.
    if (ka == skText) return !StampOfText(a.TextAt(rowA, fieldA), stamp) || stamp != b.TimeStampAt(rowB, fieldB);
    return !StampOfText(b.TextAt(rowB, fieldB), stamp) || stamp != a.TimeStampAt(rowA, fieldA);
  }
  return a.DisplayTextAt(rowA, fieldA) != b.DisplayTextAt(rowB, fieldB);
}

std::vector<std::pair<int, int>> SameNamedFields(const TMemData& a, const TMemData& b) {
  // Status fields are never compared, also not with a user's column that carries their name.
  std::vector<std::pair<int, int>> pairs;
  // Starts at field 1, so field 0 is never paired. A status field of a is skipped, and so is a
  // namesake in b that is field 0 or a status field.
  for (int f = 1; f < a.FieldCount(); ++f) {
    if (a.Fields(f).Tag == TField::StatusTag) continue;
    if (const TField* other = b.FindField(a.Fields(f).FieldName); other && other->Index() != 0 && other->Tag != TField::StatusTag)
      pairs.emplace_back(f, other->Index());
  }
  return pairs;
}

bool RowDiffers(const TMemData& a, int rowA, const TMemData& b, int rowB, const std::vector<std::pair<int, int>>& pairs,
                const std::vector<TColumnRule>& rules) {
  // With rules, every pair goes through RuleValuesDiffer and the first pair that differs decides;
  // pairs and rules share their positions.
  if (!rules.empty()) {
    for (size_t p = 0; p < pairs.size(); ++p)
      if (RuleValuesDiffer(rules[p], a, rowA, pairs[p].first, b, rowB, pairs[p].second)) return true;
    return false;
  }
  for (const auto& [fa, fb] : pairs) {
    // Data cells of one kind: the table compares them typed; decimals that are not plainly
    // equal go on to the fuller rule (blanks, exponents).
    const TField& x = a.Fields(fa);
    const TField& y = b.Fields(fb);
    if (x.FieldKind == fkData && y.FieldKind == fkData && x.StorageKind() == y.StorageKind()) {
      if (a.SameCellAt(rowA, fa, b, rowB, fb)) continue;
      // Same-kind cells that are not the same differ at once, except decimals, whose texts may
      // differ while their numbers agree.
      if (x.StorageKind() != skDecimal) return true;
    }
    if (ValuesDiffer(a, rowA, fa, b, rowB, fb)) return true;
  }
  return false;
}

// ---- TRowDiffer

TRowDiffer::TRowDiffer(const TMemData& a, const TMemData& b, const std::vector<std::pair<int, int>>& pairs,
                       const std::vector<TColumnRule>& rules)
    : A(a), B(b), FPairs(pairs), FRules(rules), FComparer(std::make_unique<TMemRowComparer>(a, b, pairs)) {
  for (size_t p = 0; p < FPairs.size(); ++p) {
    const auto [fa, fb] = FPairs[p];
    const TField& x = a.Fields(fa);
    const TField& y = b.Fields(fb);
    // A plain pair is settled by the comparer alone: a difference it finds is final, so
    // ValuesDiffer is never called for it.
    FPlain.push_back(x.FieldKind == fkData && y.FieldKind == fkData && x.StorageKind() == y.StorageKind() &&
                     x.StorageKind() != skDecimal && (FRules.empty() || !FRules[p].Any()));
    FDataOnly = FDataOnly && x.FieldKind == fkData && y.FieldKind == fkData;
  }
}

TRowDiffer::~TRowDiffer() = default;

void TRowDiffer::DiffersMany(const int* rowsA, const int* rowsB, int n, quint8* out) const {
  std::vector<int> physA(static_cast<size_t>(n)), physB(static_cast<size_t>(n)), which;
  std::vector<quint8> notSame(static_cast<size_t>(n));
  // Both sides' row numbers go through the comparer's PhysRows once, for every pair the loop below
  // compares.
  FComparer->PhysRows(true, rowsA, n, physA.data());
  FComparer->PhysRows(false, rowsB, n, physB.data());
  which.reserve(size_t(n));
  for (int i = 0; i < n; ++i) {
    out[i] = 0;
    // Rows without a partner keep out[i] = 0 and are never compared.
    if (rowsB[i] >= 0) which.push_back(i);
  }
  // RowDiffers, pair by pair over the rows not yet known to differ: a plain pair whose cells are
  // not the same differs; the others go on to the full rule.
  for (int p = 0; p < int(FPairs.size()) && !which.empty(); ++p) {
    FComparer->NotSame(p, physA.data(), physB.data(), which.data(), int(which.size()), notSame.data());
    size_t kept = 0;
    // Rows found to differ leave which, so later pairs only look at undecided rows. The rest are
    // packed to the front in their order, and the loop ends early when none is left.
    for (const int i : which) {
      if (notSame[size_t(i)] &&
          (FPlain[size_t(p)] ||
           (FRules.empty() ? ValuesDiffer(A, rowsA[i], FPairs[size_t(p)].first, B, rowsB[i], FPairs[size_t(p)].second)
                           : RuleValuesDiffer(FRules[size_t(p)], A, rowsA[i], FPairs[size_t(p)].first, B, rowsB[i],
                                              FPairs[size_t(p)].second))))
        out[i] = 1;
      else which[kept++] = i;
    }
    which.resize(kept);
  }
}
