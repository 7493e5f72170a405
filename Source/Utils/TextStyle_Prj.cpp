/*
 * Cuts text into tokens, rewrites it in twelve casing and joining styles, and replaces sub-strings
 * by their position. SplitText cuts text into words, single characters, runs holding several
 * punctuation characters, and ordinals. Each conversion calls Split to refill FTokens and then
 * rebuilds the text token by token, so FTokens holds only the tokens of the latest call's input.
 * Convert chains these steps; for the joined styles it turns sentence dots into blanks, drops
 * punctuation, changes case and then replaces blanks. ReplaceAllOccurrences and ReplaceSubString
 * work without the converter.
 */
#include "Source/Utils/TextStyle_Prj.h"

#include "Library/quenbyExceptions.h"
#include "Source/Data/MemData_RV.h"

#include <vector>

namespace {

bool IsAsciiUpper(QChar c) { return c.unicode() >= 'A' && c.unicode() <= 'Z'; }
bool IsAsciiLower(QChar c) { return c.unicode() >= 'a' && c.unicode() <= 'z'; }

// The letter that opens a sentence after an ordinal: ASCII A-Z, or an upper-case letter beyond
// ASCII ("4. Åge").
bool StartsUpperCaseWord(QChar c) { return IsAsciiUpper(c) || (c.unicode() > 127 && c.isUpper()); }

bool DigitsOnly(QStringView token) {
  if (token.isEmpty()) return false;
  for (QChar c : token)
    if (!TTextStyleConverter::IsDigit(c)) return false;
  return true;
}

bool LettersOnly(QStringView token) {
  if (token.isEmpty()) return false;
  for (QChar c : token)
    if (!TTextStyleConverter::IsLetter(c)) return false;
  return true;
}

QString ReplaceBlanks(const QString& text, const QString& with) {
  QString result;
  result.reserve(text.size());
  for (QChar c : text) {
    if (TTextStyleConverter::IsBlankChar(c)) result += with;
    else result += c;
  }
  return result;
}

QString LeftQuote() { return QString(QChar(0x201C)); }

}  // namespace

// ---- Character and token tests

bool TTextStyleConverter::IsLetter(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= 128 && u != 255);
}

bool TTextStyleConverter::IsBlankText(QStringView text) {
  for (QChar c : text)
    if (!IsBlankChar(c)) return false;
  return true;
}

bool TTextStyleConverter::IsAcronym(QStringView token) {
  // A single character is never an acronym, so "A" or "I" still gets cased. Any longer token
  // without ASCII lower-case letters is left as it is, and that includes digits such as "12" and
  // ordinals such as "3.".
  if (token.size() <= 1) return false;
  for (QChar c : token)
    if (IsAsciiLower(c)) return false;
  return true;
}

bool TTextStyleConverter::IsSmallWord(QStringView token) {
  static const QStringList small = {QStringLiteral("a"),  QStringLiteral("an"), QStringLiteral("the"), QStringLiteral("and"),
                                    QStringLiteral("or"), QStringLiteral("by"), QStringLiteral("to"),  QStringLiteral("in")};
  // No small word is longer than three characters, so longer tokens are rejected before the
  // lower-cased copy is made.
  if (token.size() > 3) return false;
  const QString lower = AsciiLower(token);
  return small.contains(lower);
}

bool TTextStyleConverter::IsSpecialToken(QStringView token) {
  int others = 0;
  // Stops at the second other character. "a.b/c" qualifies, while "end." with a single one does
  // not.
  for (QChar c : token)
    if (IsOtherChar(c) && ++others > 1) return true;
  return false;
}

QString TTextStyleConverter::AsciiUpper(QStringView text) {
  QString result = text.toString();
  for (QChar& c : result)
    if (IsAsciiLower(c)) c = QChar(c.unicode() - 32);
  return result;
}

QString TTextStyleConverter::AsciiLower(QStringView text) {
  QString result = text.toString();
  for (QChar& c : result)
    if (IsAsciiUpper(c)) c = QChar(c.unicode() + 32);
  return result;
}

QString TTextStyleConverter::Capitalised(QStringView token) {
  if (token.isEmpty()) return QString();
  // Only the first UTF-16 unit is upper-cased, and only if it is ASCII. "élan" keeps its first
  // letter as it is, and "nASA" becomes "Nasa".
  return AsciiUpper(token.left(1)) + AsciiLower(token.mid(1));
}

// ---- Splitting

QStringList TTextStyleConverter::SplitText(const QString& text) {
  QStringList tokens;
  const int n = int(text.size());
  // The end of the run that starts at each position (the next blank, or the end), and the
  // number of other characters before each position: every run is judged in constant time.
  std::vector<int> runEnd(size_t(n) + 1);
  std::vector<int> othersBefore(size_t(n) + 1, 0);
  // The sentinel runEnd[n] = n lets the backward fill read runEnd[i + 1] at the last position.
  runEnd[size_t(n)] = n;
  // The fill runs backwards: a blank ends its own run (runEnd[i] = i), and any other position
  // takes the end found after it.
  for (int i = n - 1; i >= 0; --i) runEnd[size_t(i)] = IsBlankChar(text[i]) ? i : runEnd[size_t(i) + 1];
  // These are prefix sums: the count of other characters in [pos, end) is othersBefore[end] -
  // othersBefore[pos].
  for (int i = 0; i < n; ++i) othersBefore[size_t(i) + 1] = othersBefore[size_t(i)] + (IsOtherChar(text[i]) ? 1 : 0);

  QString pending;
  bool inWord = true;
  auto flushPending = [&] {
    if (!pending.isEmpty()) {
      tokens << pending;
      pending.clear();
    }
  };
  int pos = 0;
  while (pos < n) {
    // 1. A run of several other characters up to the next blank is one special token.
    const int end = runEnd[size_t(pos)];
    // Take "see a.b/c now": at pos 4 the run ends at the blank at 9 and holds "." and "/", so
    // "a.b/c" becomes one token. A run starting at a blank is empty and counts zero.
    if (othersBefore[size_t(end)] - othersBefore[size_t(pos)] > 1) {
      flushPending();
      tokens << text.mid(pos, end - pos);
      pos = end;
      continue;
    }
    // 2. An ordinal: digits, ".", a blank and a character that is not an upper-case letter.
    if (IsDigit(text[pos])) {
      int d = pos;
      while (d < n && IsDigit(text[d])) ++d;
      // The test d + 2 < n makes sure a character follows the blank. "3. apple" yields the token
      // "3." and resumes at the blank. "3. Apple" is not an ordinal, so "3" joins the pending word
      // and "." becomes a token of its own.
      if (d + 2 < n && text[d] == QLatin1Char('.') && IsBlankChar(text[d + 1]) && !StartsUpperCaseWord(text[d + 2])) {
        flushPending();
        tokens << text.mid(pos, d + 1 - pos);
        pos = d + 1;
        continue;
      }
    }
    // 3. One character: a word character joins the pending word, any other ends it.
    const QChar c = text[pos];
    if (IsWordChar(c)) {
      pending += c;
      inWord = true;
    } else {
      // The pending word is emitted once, at its end. Each following non-word character, blanks
      // included, becomes its own token, so a blank is always a one-character token.
      if (inWord) {
        tokens << pending;
        pending.clear();
      }
      inWord = false;
      tokens << QString(c);
    }
    ++pos;
  }
  flushPending();
  return tokens;
}

void TTextStyleConverter::Split(const QString& text) { FTokens = SplitText(text); }

// ---- Conversions

QString TTextStyleConverter::SentenceCase(const QString& text) {
  Split(text);
  QString result;
  result.reserve(text.size());
  for (int i = 0; i < FTokens.size(); ++i) {
    const QString& t = FTokens[i];
    // Only token 0 is capitalised. Every later token is lower-cased unless it is an acronym.
    if (IsAcronym(t)) result += t;
    else result += i == 0 ? Capitalised(t) : AsciiLower(t);
  }
  return result;
}

QString TTextStyleConverter::LowerCase(const QString& text) {
  Split(text);
  QString result;
  result.reserve(text.size());
  for (const QString& t : FTokens) result += IsAcronym(t) ? t : AsciiLower(t);
  return result;
}

QString TTextStyleConverter::UpperCase(const QString& text) {
  Split(text);
  QString result;
  result.reserve(text.size());
  for (const QString& t : FTokens) result += IsAcronym(t) ? t : AsciiUpper(t);
  return result;
}

QString TTextStyleConverter::TitleCase(const QString& text, bool withSmallWords) {
  Split(text);
  QString result;
  result.reserve(text.size());
  for (int i = 0; i < FTokens.size(); ++i) {
    const QString& t = FTokens[i];
    if (IsAcronym(t) || IsSpecialToken(t)) result += t;
    else if (withSmallWords && i > 0 && IsSmallWord(t)) result += AsciiLower(t);
    else result += Capitalised(t);
  }
  return result;
}

QString TTextStyleConverter::SentenceDotsTo(const QString& text, const QString& separator) {
  Split(text);
  // Starting at 1 and stopping before the last token gives each candidate both neighbours. A
  // letters-only word before the dot disqualifies it, so "word. X" is unchanged. "abc1. X" splits
  // into "abc1", ".", " ", "X", and its dot becomes separator.
  for (int i = 1; i + 1 < FTokens.size(); ++i) {
    const QString& before = FTokens[i - 1];
    const QString& after = FTokens[i + 1];
    if (!DigitsOnly(before) && !LettersOnly(before) && !IsBlankText(before) && FTokens[i] == QLatin1String(".") &&
        after.size() == 1 && IsBlankChar(after[0]))
      FTokens[i] = separator;
  }
  return FTokens.join(QString());
}

QString TTextStyleConverter::RemovePunctuation(const QString& text) {
  Split(text);
  QString result;
  result.reserve(text.size());
  for (const QString& t : FTokens) {
    // A multi-character special token survives, so "a.b/c" stays whole while a lone "," is
    // dropped. The "_" that style 6 puts in for sentence dots is kept.
    if (t.size() == 1 && !IsBlankChar(t[0]) && !IsWordChar(t[0]) && t[0] != QLatin1Char('_')) continue;
    result += t;
  }
  return result;
}

QString TTextStyleConverter::Convert(const QString& text, int styleId) {
  const QString blank = QStringLiteral(" ");
  const QString dash = QStringLiteral("-");
  // The joined styles: sentence dots to a blank, punctuation removed, cased, blanks to dashes.
  auto joined = [&](auto casing, const QString& joint) {
    // Each step works on the full result of the step before, and each calls Split in turn. For the
    // sample in style 2, the "," token goes, leaving "style easily" with one blank. Lower case
    // follows, and blanks become "-", giving "applying-a-text-formatting-style-easily".
    return ReplaceBlanks(casing(RemovePunctuation(SentenceDotsTo(text, blank))), joint);
  };
  switch (styleId) {
    case 1: return SentenceCase(text);
    case 2: return joined([this](const QString& t) { return LowerCase(t); }, dash);
    case 3: return joined([this](const QString& t) { return SentenceCase(t); }, dash);
    case 4: return joined([this](const QString& t) { return TitleCase(t, true); }, dash);
    case 5: return TitleCase(text, true);
    // Style 6 is not joined. Its sentence dots become "_", it title-cases without small words
    // before punctuation goes, and its blanks are dropped, so the sample becomes
    // "ApplyingATextFormattingStyleEasily".
    case 6: return ReplaceBlanks(RemovePunctuation(TitleCase(SentenceDotsTo(text, QStringLiteral("_")), false)), QString());
    case 7: return joined([this](const QString& t) { return UpperCase(t); }, QStringLiteral("_"));
    case 8: return LowerCase(text);
    case 9: return UpperCase(text);
    case 10: return TitleCase(text, false);
    case 11: return joined([this](const QString& t) { return TitleCase(t, false); }, dash);
    case 12: return joined([this](const QString& t) { return UpperCase(t); }, dash);
    default: QB_ASSERT(false && "style identifier outside 1 to 12");
  }
  // If the assertion returns, an unknown style leaves the text unchanged.
  return text;
}

// ---- The style table

QString TTextStyleConverter::SampleText() { return QStringLiteral("Applying a text formatting style, easily"); }

const QList<TTextStyleConverter::TStyleInfo>& TTextStyleConverter::Styles() {
  // Built once, on the first call, as a function-local static. The list order is StyleID order, 1
  // to 12.
  static const QList<TStyleInfo> styles = [] {
    const QString between = LeftQuote() + QStringLiteral("-") + LeftQuote() + QStringLiteral(" between words");
    return QList<TStyleInfo>{
        {1, QStringLiteral("Sentence case"), QStringLiteral("Applying a text formatting style, easily")},
        {2, QStringLiteral("Alpha + num text in lower case with ") + between,
         QStringLiteral("applying-a-text-formatting-style-easily")},
        {3, QStringLiteral("Alpha + num text in sentence case with ") + between,
         QStringLiteral("Applying-a-text-formatting-style-easily")},
        {4, QStringLiteral("Alpha + num text in title case with ") + between,
         QStringLiteral("Applying-a-Text-Formatting-Style-Easily")},
        {5, QStringLiteral("Title case"), QStringLiteral("Applying a Text Formatting Style, Easily")},
        {6, QStringLiteral("Programmers style"), QStringLiteral("ApplyingATextFormattingStyleEasily")},
        {7, QStringLiteral("Database administrator style"), QStringLiteral("APPLYING_A_TEXT_FORMATTING_STYLE_EASILY")},
        {8, QStringLiteral("Lower case"), QStringLiteral("applying a text formatting style, easily")},
        {9, QStringLiteral("Upper case"), QStringLiteral("APPLYING A TEXT FORMATTING STYLE, EASILY")},
        {10, QStringLiteral("Title case all"), QStringLiteral("Applying A Text Formatting Style, Easily")},
        {11, QStringLiteral("Alpha + num text in title all case with ") + between,
         QStringLiteral("Applying-A-Text-Formatting-Style-Easily")},
        {12, QStringLiteral("Alpha + num text in upper case with ") + between,
         QStringLiteral("APPLYING-A-TEXT-FORMATTING-STYLE-EASILY")},
    };
  }();
  return styles;
}

void TTextStyleConverter::FillStylesTable(TMemData& styles) {
  // Fields are added only when StyleID is missing. The three indices are then looked up by name,
  // whether the fields were just added or were already there.
  if (!styles.FindField(QStringLiteral("StyleID"))) {
    styles.AddField(QStringLiteral("StyleID"), ftInteger);
    styles.AddField(QStringLiteral("StyleName"), ftString, 100);
    styles.AddField(QStringLiteral("DisplayText"), ftString, 100);
  }
  if (!styles.Active()) styles.Open();
  TMemDataWriter writer(styles, StyleCount);
  const int id = styles.FieldByName(QStringLiteral("StyleID")).Index();
  const int name = styles.FieldByName(QStringLiteral("StyleName")).Index();
  const int display = styles.FieldByName(QStringLiteral("DisplayText")).Index();
  // Writes one row per entry of Styles(), in StyleID order.
  for (const TStyleInfo& style : Styles()) {
    writer.BeginRow();
    writer.SetInt64(id, style.StyleID);
    writer.SetText(name, style.StyleName);
    writer.SetText(display, style.DisplayText);
    writer.EndRow();
  }
}

// ---- Sub-string replacement

QString ReplaceAllOccurrences(const QString& text, const QString& find, const QString& replaceWith) {
  // An empty find would match at every position, so the text is returned unchanged.
  if (find.isEmpty()) return text;
  QString result;
  qsizetype from = 0;
  for (;;) {
    const qsizetype at = text.indexOf(find, from, Qt::CaseSensitive);
    if (at < 0) break;
    result += QStringView(text).mid(from, at - from);
    result += replaceWith;
    // The search resumes after each match, so matches never overlap: "aaa" with find "aa" and "b"
    // gives "ba".
    from = at + find.size();
  }
  // from stays 0 only when nothing matched, since a match moves it past at least one character. In
  // that case the original is returned as it is.
  if (from == 0) return text;
  result += QStringView(text).mid(from);
  return result;
}

QString ReplaceSubString(const QString& text, const TReplaceSubStringParams& params) {
  const QString& find = params.SubString;
  const qsizetype n = text.size();
  const qsizetype l = find.size();
  if (params.OnlyIfBeginning || params.OnlyIfEnd) {
    // An empty find starts and ends every text, so with both flags the replacement lands at both
    // ends.
    const bool atBeginning = params.OnlyIfBeginning && text.startsWith(find, Qt::CaseSensitive);
    // The end is judged on the value as it was; an end that overlaps the replaced beginning is
    // left alone, so no character is replaced twice.
    const bool atEnd = params.OnlyIfEnd && text.endsWith(find, Qt::CaseSensitive) && !(atBeginning && 2 * l > n);
    if (!atBeginning && !atEnd) return text;
    // Take "aaa" with "aa" and both flags: the beginning matches, but the end overlaps it (2*2 >
    // 3), so the result is the replacement followed by "a". For "abab" with "ab", both ends are
    // replaced and nothing is kept between them.
    const qsizetype start = atBeginning ? l : 0;
    const qsizetype stop = atEnd ? n - l : n;
    QString result;
    result.reserve(stop - start + 2 * params.ReplaceWith.size());
    if (atBeginning) result += params.ReplaceWith;
    result += QStringView(text).mid(start, stop - start);
    if (atEnd) result += params.ReplaceWith;
    return result;
  }
  if (params.OnlyIfMiddle) {
    // A value that starts or ends with find is returned whole; otherwise every occurrence is
    // replaced, as in the plain case. An empty find starts every text, so here it changes nothing.
    if (text.startsWith(find, Qt::CaseSensitive) || text.endsWith(find, Qt::CaseSensitive)) return text;
  }
  return ReplaceAllOccurrences(text, find, params.ReplaceWith);
}
