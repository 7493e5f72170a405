#pragma once
// Compare rules: per column of an item, what does not count as a difference. A column may be
// left out of the comparison, or its values compared without regard to case, without leading and
// trailing blanks, with NULL and empty text as equal, as numbers within an absolute or relative
// tolerance, or as date-times at a precision of seconds or milliseconds. Rules only ever make
// fewer values different; what is written to a target is the source's value as it is.
//
// As text (the item's "CompareRules" and the command line's --rule), one rule per line:
// "COLUMN:RULE[,RULE]...", the column name being everything before the last ":", "*" meaning
// every column. RULE is one of ignore, nocase, trim, null-empty, abs=NUMBER, rel=NUMBER, time=s,
// time=ms.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class TMemData;

struct TColumnRule {
  bool Ignore = false;
  bool NoCase = false;
  bool Trim = false;  // leading and trailing blanks (spaces, tabs, line breaks) do not count
  bool NullIsEmpty = false;
  double Absolute = 0;  // numbers within this distance are equal (0: exactly)
  double Relative = 0;  // ... or within this share of the larger magnitude
  int TimeDigits = -1;  // fraction digits of a second that count: 0 or 3; -1 all
  bool Any() const { return Ignore || NoCase || Trim || NullIsEmpty || Absolute > 0 || Relative > 0 || TimeDigits >= 0; }
  // Both rules at once (the looser tolerance and precision).
  void Merge(const TColumnRule& other);
};

class TCompareRules {
public:
  // Reads the text; false with the reason in error (naming the line) when a line is no rule.
  // Empty lines are skipped.
  static bool Parse(const QString& text, TCompareRules& out, QString& error);
  // One "COLUMN:RULE" (the command line's --rule), added to these rules; false with error.
  bool AddText(const QString& line, QString& error);
  void Add(const QString& column, const TColumnRule& rule);
  void Add(const TCompareRules& other) {
    for (const auto& [column, rule] : other.FRules) Add(column, rule);
  }
  bool Empty() const { return FRules.isEmpty(); }
  // The rule of a column: those of "*" and of its name (letter case aside) merged.
  TColumnRule For(const QString& column) const;
  // The rule written for the column's own name (letter case aside), "*" left out.
  TColumnRule Own(const QString& column) const;
  // Makes rule the column's own (in the place of the first line of that name, or last); a rule
  // that rules nothing out removes the column's lines. false, nothing changed, for a name that
  // cannot stand in the text (empty, or holding a line break).
  bool Set(const QString& column, const TColumnRule& rule);
  // The rules as text, one line each, as Parse reads them.
  QString Text() const;

private:
  QList<QPair<QString, TColumnRule>> FRules;
};

// Whether the values of field fa of row ra of a and field fb of row rb of b differ under the rule
// (nulls included): the typed rule of ValuesDiffer where the rule does not settle it. An ignored
// column never differs.
bool RuleValuesDiffer(const TColumnRule& rule, const TMemData& a, int ra, int fa, const TMemData& b, int rb, int fb);
