#pragma once
// Reading the text of a SQL script the way the target database reads it, as far as the script
// runner needs: where a statement ends (a ";" that is code, not part of a literal, a quoted name
// or a comment) and what is left of a statement once its comments are gone (what the driver is
// sent). Pure functions of the text; the database's own rules come in a TScriptSyntax.

#include <QString>
#include <QStringView>

// The lexical rules of one kind of database that decide where literals, quoted names and
// comments begin and end. Every kind knows '...' literals ('' inside is a quote), "..." names
// ("" inside is a quote), "--" line comments and "/* */" block comments.
struct TScriptSyntax {
  bool Backticks = false;  // `name` (MySQL, MariaDB, SQLite)
  bool Brackets = false;  // [name] (SQLite, SQL Server)
  bool NestedComments = false;  // "/*" inside a block comment opens another one (PostgreSQL)
  bool HashComments = false;  // "#" to the end of the line (MySQL, MariaDB)
  bool DashCommentNeedsBlank = false;  // "--" opens a comment only before a blank, a control
      // character or the end (MySQL, MariaDB)
  bool BackslashEscapes = false;  // a backslash escapes the next character in '...' and "..."
      // (MySQL, MariaDB unless NO_BACKSLASH_ESCAPES)
  bool DollarQuotes = false;  // $tag$ ... $tag$ literals and E'...' with backslash escapes (PostgreSQL)
  bool CodeComments = false;  // "/*!" and "/*+" comments are code (MySQL, MariaDB): kept

  // The rules of a database by the name its driver gives ("SQLite", "PostgreSQL", "MySQL",
  // "MariaDB", "Microsoft SQL Server", ...); an unknown name gets the common rules.
  static TScriptSyntax ForDbms(const QString& dbmsName);
};

// The 1-based position of the first ";" of the text that is code, or 0 when there is none. A
// literal, quoted name or comment left open runs to the end of the text.
qsizetype FindStatementEnd(QStringView text, const TScriptSyntax& syntax = TScriptSyntax());

// The statement as the driver is to be sent it: every comment removed (a block comment stands
// for a blank between the code around it, a line comment ends before its line break), blanks and
// line breaks at both ends removed; literals and quoted names exactly as written. Empty when the
// text holds nothing but comments and blanks.
QString StatementCode(QStringView text, const TScriptSyntax& syntax = TScriptSyntax());

// The first line of a statement's code (StatementCode), for messages; at most maxChars
// characters, a longer line cut with "...", and " ..." behind it when more lines follow.
QString StatementFirstLine(QStringView code, qsizetype maxChars = 80);
