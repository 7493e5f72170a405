#pragma once
// The text file of the in-memory table (SaveToTextFile / LoadFromTextFile). UTF-8, lines
// ended by LF, cells separated by TAB:
//
//   ROWVANE-MEMDATA <TAB> 1
//   FIELD <TAB> name <TAB> type code <TAB> size <TAB> precision <TAB> scale <TAB> flags
//         <TAB> tag <TAB> display width <TAB> display label          (one line per data field)
//   ROWS <TAB> row count
//   one line per row, one cell per field above
//   END
//
// Flags: R required, A auto-increment, O read-only, H hidden. A cell is \N for NULL, otherwise
// its text with backslash, TAB, LF and CR written as \\, \t, \n, \r (and a lone UTF-16
// surrogate as \uXXXX), so an empty text and NULL stay apart. Integers in decimal, Booleans 1
// or 0, doubles as the shortest text that reads back exactly ("-0", "inf", "nan" included),
// decimals as their exact text, date-times as "yyyy-MM-dd HH:mm:ss.fffffffff" (fraction without
// trailing zeros; an instant followed by "+00:00"), binary data in base64. The RecId cell is written for the reader's sake; a
// loading table numbers the rows itself.

#include <QString>

class TMemData;

class TMemDataText {
public:
  static void Save(const TMemData& table, const QString& fileName);
  static void Load(TMemData& table, const QString& fileName);
};
