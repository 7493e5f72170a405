#pragma once
// TTextStyleConverter: splits a text into tokens (words, single characters between them,
// special tokens such as addresses, ordinals such as "3." before a lower-case word) and rewrites
// it in one of twelve text styles. Also the position-ruled sub-string replacement of the
// "Replace Sub Strings" command. Pure text functions; the commands that apply them to the target
// rows live in Source/Logic/TextStyleCommands_Prj.
//
// Character classes (a character above 255 is classed as a letter, like the single-byte codes
// 128 to 254 it would have been): letter A-Z, a-z, 128-254 and above 255 (255 itself is not);
// digit 0-9; word character = letter or digit; blank = code up to 32; other = neither.
// Upper- and lower-casing change only the ASCII letters.

#include <QList>
#include <QString>
#include <QStringList>

class TMemData;

class TTextStyleConverter {
public:
  static constexpr int StyleCount = 12;

  struct TStyleInfo {
    int StyleID;
    QString StyleName;
    QString DisplayText;  // what the list shows; also the style applied to SampleText()
  };
  // The twelve styles in the order of the style table.
  static const QList<TStyleInfo>& Styles();
  // "Applying a text formatting style, easily"
  static QString SampleText();
  // Creates the fields StyleID, StyleName and DisplayText of a closed table, opens it and fills
  // it with the twelve styles.
  static void FillStylesTable(TMemData& styles);

  // Splits text into Tokens(); concatenating the tokens gives the text back.
  void Split(const QString& text);
  const QStringList& Tokens() const { return FTokens; }
  static QStringList SplitText(const QString& text);

  // Style 1 to 12; another identifier is an assertion failure.
  QString Convert(const QString& text, int styleId);

  // ---- The basic conversions and clean-up steps the styles are made of.
  QString SentenceCase(const QString& text);
  QString LowerCase(const QString& text);
  QString UpperCase(const QString& text);
  QString TitleCase(const QString& text, bool withSmallWords);
  // A "." token between a token that is neither digits only, letters only nor blank and a
  // single blank becomes separator.
  QString SentenceDotsTo(const QString& text, const QString& separator);
  // Drops every one-character token that is not blank, not a word character and not "_".
  QString RemovePunctuation(const QString& text);

  // ---- Tests on tokens and characters.
  static bool IsLetter(QChar c);
  static bool IsDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }
  static bool IsWordChar(QChar c) { return IsLetter(c) || IsDigit(c); }
  static bool IsBlankChar(QChar c) { return c.unicode() <= 32; }
  static bool IsOtherChar(QChar c) { return !IsWordChar(c) && !IsBlankChar(c); }
  static bool IsBlankText(QStringView text);
  // Every letter upper-case (no letters counts) and longer than one character.
  static bool IsAcronym(QStringView token);
  // One of "a", "an", "the", "and", "or", "by", "to", "in", ignoring case.
  static bool IsSmallWord(QStringView token);
  // More than one other character: an address, a path, a.b/c.
  static bool IsSpecialToken(QStringView token);
  static QString AsciiUpper(QStringView text);
  static QString AsciiLower(QStringView text);
  // First character upper-cased, the rest lower-cased.
  static QString Capitalised(QStringView token);

private:
  QStringList FTokens;
};

// The choices of the "Replace Sub Strings" command (the dialog's ParamsMemData row).
struct TReplaceSubStringParams {
  QString SubString;  // "Text to find"
  QString ReplaceWith;
  bool OnlyIfBeginning = false;
  bool OnlyIfEnd = false;
  bool OnlyIfMiddle = false;
  bool CaseSensitive = false;  // kept for the dialog; comparisons are always case-sensitive
  bool PromptOnReplace = false;  // kept for the dialog; not used
  bool OnlyFromCursor = false;
  bool OnlySelected = false;  // kept for the dialog; not used
};

// The replacement of one value, all comparisons case-sensitive:
//  - with OnlyIfBeginning and/or OnlyIfEnd: a leading and/or trailing SubString of the value is
//    replaced (both judged on the value as it was, and only where the two do not overlap);
//  - else with OnlyIfMiddle: every occurrence, unless the value starts or ends with SubString;
//  - else every occurrence.
// Occurrences are replaced left to right over the text not yet searched; an empty SubString
// replaces no occurrence (but is found at the beginning and the end).
QString ReplaceSubString(const QString& text, const TReplaceSubStringParams& params);
// Every non-overlapping occurrence of find, left to right; an empty find changes nothing.
QString ReplaceAllOccurrences(const QString& text, const QString& find, const QString& replaceWith);
