/*
 * Parses, stores, writes back and applies per-column compare rules. Parse passes each non-blank
 * line to AddText, which reads every word with ReadRuleWord and hands the rule to Add; Text writes
 * the stored lines back through RuleWords. For and Own merge the stored lines that match a column.
 * RuleValuesDiffer then decides one cell pair in a fixed order (ignore, non-data fields, nulls,
 * text folding, number tolerance, time precision) and otherwise uses ValuesDiffer.
 */
#include "Source/Engine/CompareRules_RV.h"

#include "Source/Data/MemColumn_RV.h"
#include "Source/Data/MemData_RV.h"
#include "Source/Engine/RowDiff_RV.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

// Flags are ORed and tolerances take the larger value, so the merged rule excuses every difference
// either rule excuses. TimeDigits takes the smaller set count, and -1 yields to any set count: 3
// merged with 0 gives 0, which means seconds.
void TColumnRule::Merge(const TColumnRule& other) {
  Ignore = Ignore || other.Ignore;
  NoCase = NoCase || other.NoCase;
  Trim = Trim || other.Trim;
  NullIsEmpty = NullIsEmpty || other.NullIsEmpty;
  Absolute = std::max(Absolute, other.Absolute);
  Relative = std::max(Relative, other.Relative);
  if (other.TimeDigits >= 0) TimeDigits = TimeDigits < 0 ? other.TimeDigits : std::min(TimeDigits, other.TimeDigits);
}

namespace {

// One rule word into rule; false when it is none.
bool ReadRuleWord(QStringView word, TColumnRule& rule) {
  // Blanks around a word are dropped, so "nocase, trim" reads as two words. An empty word, as
  // after a trailing comma, matches nothing and fails.
  word = word.trimmed();
  if (word == QLatin1String("ignore")) rule.Ignore = true;
  else if (word == QLatin1String("nocase")) rule.NoCase = true;
  else if (word == QLatin1String("trim")) rule.Trim = true;
  else if (word == QLatin1String("null-empty")) rule.NullIsEmpty = true;
  else if (word == QLatin1String("time=s")) rule.TimeDigits = 0;
  else if (word == QLatin1String("time=ms")) rule.TimeDigits = 3;
  else if (word.startsWith(QLatin1String("abs=")) || word.startsWith(QLatin1String("rel="))) {
    // Both prefixes are four characters long, so mid(4) is the number for either one. "abs=0.5"
    // sets Absolute to 0.5, while "rel=-1", "abs=inf" or "abs=x" reject the word.
    bool ok = false;
    const double value = word.mid(4).toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < 0) return false;
    (word.startsWith(QLatin1String("abs=")) ? rule.Absolute : rule.Relative) = value;
  } else return false;
  return true;
}

// Only the parts that are set are written, in a fixed order. A rule with nothing set gives an
// empty string. The shortest float form reads back as the same double.
QString RuleWords(const TColumnRule& r) {
  QStringList words;
  if (r.Ignore) words << QStringLiteral("ignore");
  if (r.NoCase) words << QStringLiteral("nocase");
  if (r.Trim) words << QStringLiteral("trim");
  if (r.NullIsEmpty) words << QStringLiteral("null-empty");
  if (r.Absolute > 0) words << QStringLiteral("abs=") + QString::number(r.Absolute, 'g', QLocale::FloatingPointShortest);
  if (r.Relative > 0) words << QStringLiteral("rel=") + QString::number(r.Relative, 'g', QLocale::FloatingPointShortest);
  if (r.TimeDigits == 0) words << QStringLiteral("time=s");
  if (r.TimeDigits == 3) words << QStringLiteral("time=ms");
  return words.join(QLatin1Char(','));
}

}  // namespace

bool TCompareRules::AddText(const QString& line, QString& error) {
  // The last colon splits the line, so "a:b:nocase" names the column "a:b". A line with no colon,
  // or with nothing before the colon, fails.
  const qsizetype colon = line.lastIndexOf(QLatin1Char(':'));
  const QString column = colon < 0 ? QString() : line.left(colon);
  if (column.isEmpty()) {
    error = QStringLiteral("the rule \"%1\" names no column (COLUMN:RULE)").arg(line);
    return false;
  }
  TColumnRule rule;
  // The rule is added only after every word has been read, so a bad word leaves these rules
  // unchanged.
  for (QStringView word : QStringView(line).mid(colon + 1).split(QLatin1Char(',')))
    if (!ReadRuleWord(word, rule)) {
      error = QStringLiteral(
                  "the rule \"%1\" is not one of ignore, nocase, trim, null-empty, abs=NUMBER, rel=NUMBER, time=s, time=ms")
                  .arg(word.trimmed().toString());
      return false;
    }
  Add(column, rule);
  return true;
}

bool TCompareRules::Parse(const QString& text, TCompareRules& out, QString& error) {
  // out is reset first, so after a failure it holds only the lines before the bad one.
  out = TCompareRules();
  for (const QString& line : text.split(QLatin1Char('\n'))) {
    QString l = line;
    // A trailing carriage return is dropped so that CRLF text reads the same as LF text.
    if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
    if (l.trimmed().isEmpty()) continue;
    if (!out.AddText(l, error)) return false;
  }
  return true;
}

void TCompareRules::Add(const QString& column, const TColumnRule& rule) {
  // Names are compared exactly here, so "A" and "a" stay separate lines. For and Own still merge
  // both, because they ignore letter case.
  for (auto& [name, r] : FRules)
    if (name == column) {
      r.Merge(rule);
      return;
    }
  FRules.append({column, rule});
}

TColumnRule TCompareRules::For(const QString& column) const {
  TColumnRule rule;
  for (const auto& [name, r] : FRules)
    if (name == QLatin1String("*") || name.compare(column, Qt::CaseInsensitive) == 0) rule.Merge(r);
  return rule;
}

TColumnRule TCompareRules::Own(const QString& column) const {
  TColumnRule rule;
  for (const auto& [name, r] : FRules)
    if (name.compare(column, Qt::CaseInsensitive) == 0) rule.Merge(r);
  return rule;
}

bool TCompareRules::Set(const QString& column, const TColumnRule& rule) {
  // A name that is empty or holds a line break could not be read back by Parse, so it is refused.
  if (column.isEmpty() || column.contains(QLatin1Char('\n')) || column.contains(QLatin1Char('\r'))) return false;
  qsizetype at = -1;
  // Every line with this name, letter case aside, is removed, and the position of the first one is
  // kept.
  for (qsizetype i = 0; i < FRules.size();) {
    if (FRules[i].first.compare(column, Qt::CaseInsensitive) != 0) {
      ++i;
      continue;
    }
    if (at < 0) at = i;
    FRules.removeAt(i);
  }
  // A rule with nothing set leaves the column with no lines of its own.
  if (!rule.Any()) return true;
  FRules.insert(at < 0 ? FRules.size() : at, {column, rule});
  return true;
}

QString TCompareRules::Text() const {
  QStringList lines;
  for (const auto& [name, r] : FRules) lines << name + QLatin1Char(':') + RuleWords(r);
  return lines.join(QLatin1Char('\n'));
}

// ---- Values under a rule

namespace {

bool IsNumberKind(TStorageKind kind) { return kind == skInt64 || kind == skDouble || kind == skDecimal || kind == skBool; }

QString TextOf(const TMemData& t, int row, int field) {
  return WithUtf16(t.TextAt(row, field), [](QStringView v) { return v.toString(); });
}

// The number of a cell of a number kind or a text that reads as one.
bool NumberOf(const TMemData& t, int row, int field, double& out) {
  // Decimals and texts are read from trimmed text, so " 12.5 " gives 12.5. Kinds not listed give
  // false.
  switch (t.Fields(field).StorageKind()) {
    case skInt64: out = double(t.Int64At(row, field)); return true;
    case skDouble: out = t.DoubleAt(row, field); return true;
    case skBool: out = t.BoolAt(row, field) ? 1 : 0; return true;
    case skDecimal:
    case skText: {
      bool ok = false;
      out = TextOf(t, row, field).trimmed().toDouble(&ok);
      return ok;
    }
    default: return false;
  }
}

bool StampOf(const TMemData& t, int row, int field, TTimeStamp& out) {
  switch (t.Fields(field).StorageKind()) {
    case skTimeStamp: out = t.TimeStampAt(row, field); return true;
    case skText: return TTimeStamp::FromIsoText(TextOf(t, row, field).trimmed(), out);
    default: return false;
  }
}

// A NULL, or (with NullIsEmpty) a text that is empty once the rule's blanks are gone.
bool CountsAsNull(const TColumnRule& rule, const TMemData& t, int row, int field) {
  // NullIsEmpty applies only to text fields. With Trim also set, text made only of blanks counts
  // as NULL too.
  if (t.IsNullAt(row, field)) return true;
  if (!rule.NullIsEmpty || t.Fields(field).StorageKind() != skText) return false;
  const QString text = TextOf(t, row, field);
  return rule.Trim ? text.trimmed().isEmpty() : text.isEmpty();
}

}  // namespace

bool RuleValuesDiffer(const TColumnRule& rule, const TMemData& a, int ra, int fa, const TMemData& b, int rb, int fb) {
  if (rule.Ignore) return false;
  const TField& x = a.Fields(fa);
  const TField& y = b.Fields(fb);
  // A pair where either field is not a data field gets no rule and is compared as it is.
  if (x.FieldKind != fkData || y.FieldKind != fkData) return ValuesDiffer(a, ra, fa, b, rb, fb);
  const bool na = CountsAsNull(rule, a, ra, fa), nb = CountsAsNull(rule, b, rb, fb);
  // When either side counts as NULL, the values differ only if the other side does not.
  if (na || nb) return na != nb;
  const TStorageKind ka = x.StorageKind(), kb = y.StorageKind();
  // Case and blanks are waived only when both fields are text.
  if ((rule.NoCase || rule.Trim) && ka == skText && kb == skText) {
    QString s = TextOf(a, ra, fa), t = TextOf(b, rb, fb);
    if (rule.Trim) {
      s = s.trimmed();
      t = t.trimmed();
    }
    return s.compare(t, rule.NoCase ? Qt::CaseInsensitive : Qt::CaseSensitive) != 0;
  }
  // Tolerance applies when either side is a number kind. Both sides must read as finite numbers.
  // With rel=0.01, 100 and 101 are equal, because 1 <= 0.01*101. A pair that fails this check
  // falls through to the later checks rather than counting as different.
  if ((rule.Absolute > 0 || rule.Relative > 0) && (IsNumberKind(ka) || IsNumberKind(kb))) {
    double s = 0, t = 0;
    if (NumberOf(a, ra, fa, s) && NumberOf(b, rb, fb, t) && std::isfinite(s) && std::isfinite(t)) {
      const double distance = std::fabs(s - t);
      if (distance <= rule.Absolute || distance <= rule.Relative * std::max(std::fabs(s), std::fabs(t))) return false;
    }
  }
  if (rule.TimeDigits >= 0 && (ka == skTimeStamp || kb == skTimeStamp)) {
    TTimeStamp s, t;
    if (StampOf(a, ra, fa, s) && StampOf(b, rb, fb, t)) {
      // Each Fraction is cut down to a multiple of unit. With time=ms, a Fraction of 123456789
      // becomes 123000000.
      const quint32 unit = rule.TimeDigits == 0 ? 1000000000u : 1000000u;
      s.Fraction -= s.Fraction % unit;
      t.Fraction -= t.Fraction % unit;
      return s != t;
    }
  }
  return ValuesDiffer(a, ra, fa, b, rb, fb);
}
