#pragma once
// SQL text for the target database, value by value: literals of field values in the target's own
// forms, comment texts of old values, identifier quoting, and the problems that keep a value from
// being written. Functions of their inputs: no message, no window. The statements made of them
// are SQLGen_Prj's.

#include "Source/Data/DbConnection_RV.h"
#include "Source/Data/MemData_RV.h"

#include <QString>
#include <QStringList>

// ---- Literals and comments.

// The SQL literal of the value of field `field` in visible row `row`:
//  - NULL for a null value;
//  - text kinds (string, wide string, fixed char, GUID, memo, wide memo, formatted memo): the
//    text with every single quote doubled, in single quotes unless raw;
//  - date, time, date-time and SQL time stamp: ISO 8601 text ('2026-03-01', '13:45:00',
//    '2026-03-01 13:45:00.125'), always in single quotes; an instant (a time stamp with a time
//    zone) with its offset, '2026-11-01 05:30:00+00:00';
//  - Boolean: '1' or '0' (1 or 0 when raw); a quoted digit is read as a Boolean by databases
//    whose Boolean type takes no integer, and as the number by the others;
//  - integers whole, doubles and currency with 17 significant digits in the C locale (the
//    shortest form that every double reads back from exactly), not-a-number and the infinities
//    as 'NaN', 'Infinity', '-Infinity'; decimals with all their digits in positional notation
//    (and decimals that are not finite like doubles);
//  - byte kinds as the standard binary literal X'hex'.
// raw is for comments: text is not enclosed in quotes there.
// A text that holds a zero character or bytes that are not UTF-8 (TextBytes_RV.h) cannot be
// quoted: it is written as its bytes, CAST(X'..' AS TEXT), which reads back exactly; in a
// comment each such byte shows as U+FFFD and a zero character as U+2400.
// In a target's dialect (TSqlDialect::Value) binary values take the target's form; SQLite
// gets the infinities as 9e999 and -9e999 and not-a-number as NULL (what SQLite stores for it);
// a text that the target cannot store (PostgreSQL keeps neither a zero character nor other
// bytes than UTF-8 in text) raises ERVNonFatalError naming the field, rather than write
// another value (GenerateStatements returns it as a problem instead).
QString SQLValue(const TMemData& table, int row, int field, bool raw = false);
// The same for the current row of the field's table.
QString SQLValue(const TField& field, bool raw = false);

// Makes text safe inside a /* */ comment, in one pass over the text: a closer "*/" goes before
// every "/*" (which becomes "*//*"), and an opener "/*" after every other "*/" (which becomes
// "*//*" too), so the text can neither end the surrounding comment nor open one inside it
// ("*/*", a closer and an opener sharing the slash, becomes "**//*"). Every other character
// stays as it is. Then every ";" becomes the full-width semicolon U+FF1B: the script runner ends
// a statement at a semicolon inside a comment, so a value's semicolon would otherwise cut the
// statement there and run the rest of the value as SQL.
QString CommentSafe(const QString& text);
constexpr QChar CommentSemicolon = QChar(0xFF1B);
// The text with every single quote doubled, so that texts put into comments (names, lookup
// displays) keep the quotes of a statement paired for the script runner.
QString QuotesPaired(const QString& text);

// Where FieldComment finds the lookup display of a value: the target row table (which holds the
// lookup fields, named after their data field with "_Lookup") with the row the comment is about,
// and the as-loaded snapshot OrigMemData with that row's partner (-1: none).
struct TCommentLookup {
  const TMemData* Target = nullptr;
  int TargetRow = -1;
  const TMemData* Orig = nullptr;
  int OrigRow = -1;
};

// The comment text of the value of field `field` in row `row` of `table`:
//  v = SQLValue raw; when the target row table has a lookup field for the field's name, the
//  as-loaded value (from OrigMemData's row, else this row) is looked up in the lookup table and,
//  when found, v becomes v + " \"display\"". Short form: v. Long form: for a lookup field
//  "Lookup Value: \"<the lookup field's value in the target row>\"", then " Was: " + v.
//  The result is CommentSafe.
QString FieldComment(const TMemData& table, int row, int field, bool shortForm, const TCommentLookup& lookup = TCommentLookup());

// ---- Identifiers.

// A name exactly as given when the target reads it back unquoted as the same name; otherwise
// the name in the target's quote character, quote characters inside it doubled. A name needs
// quoting when it is empty, starts with a digit, holds a character other than an ASCII letter,
// digit or underscore, is a reserved word, or has letters in a case that the target folds
// unquoted names away from (upper-case letters under icLower, lower-case under icUpper). An
// empty quote character (a driver that has none) leaves every name as it is.
QString QuoteIdentifier(const QString& name, const QString& quote, TIdentifierCase identifierCase);
// True for the reserved words of SQL that no common database takes as a bare name.
bool IsReservedWord(const QString& name);
// A name that came in separate parts (schema, table): each part quoted by QuoteIdentifier, the
// parts joined with ".". A part is a name, never SQL text: one that looks quoted already is
// quoted again, its quote characters doubled, so no name can end the quoting and go on as SQL.
QString QuoteTableName(const QStringList& parts, const QString& quote, TIdentifierCase identifierCase);
// The name that SQL text of one identifier stands for: the text inside the quotes (with doubled
// quote characters made single again) when the whole text is one identifier in double quotes,
// back quotes or square brackets; otherwise the text without surrounding blanks. Used to match a
// table name stored as SQL text against a name read from a catalogue.
QString UnquoteIdentifier(const QString& sqlText);

// Table names in a merge setup item (DestTableName, SourceTableName, LookupTableName) are SQL
// text: what the user typed is written into statements exactly as typed, so a table created
// unquoted is reached by the name as the user knows it on every database (PostgreSQL reads
// Customer as customer). A name read from a catalogue is not SQL text; the catalogue scan
// stores it quoted by the database's own rules where the database would not read it back
// unquoted ("Order Lines", "Order", a mixed-case name on PostgreSQL), and bare otherwise, so the
// project file keeps its format and ordinary names look as they always did. Column names are
// always names: they come from the result set of the query and are quoted as needed.

// How the target spells names: its quote character and its folding of unquoted names.
struct TSqlDialect {
  // How the target reads a binary literal: X'..' (SQLite, MySQL and the SQL standard),
  // decode('..', 'hex') (PostgreSQL's bytea), 0x.. (SQL Server), HEXTORAW('..') (Oracle).
  enum TBinaryStyle { bsHexLiteral, bsPostgreSQL, bsSqlServer, bsOracle };
  // The kind of database, where literals differ beyond the binary form: text that cannot go in
  // quotes (a zero character, bytes that are not UTF-8) and numbers that are not finite.
  enum TDbms { dmStandard, dmSqlite, dmPostgreSQL, dmSqlServer, dmOracle, dmMySql };

  QString Quote = QStringLiteral("\"");
  TIdentifierCase IdentifierCase = icMixed;
  TBinaryStyle Binary = bsHexLiteral;
  TDbms Dbms = dmStandard;
  // The target reads a backslash in a string literal as an escape (MySQL and MariaDB unless
  // the session's sql_mode holds NO_BACKSLASH_ESCAPES): every backslash of a text is doubled.
  bool BackslashEscapes = false;
  // Booleans as the numbers 1 and 0 (MySQL and MariaDB: a quoted '1' is the character 0x31 to
  // a BIT column).
  bool BareBooleans = false;
  // The dialect of a connected target, from its driver's quote character, folding and DBMS name.
  static TSqlDialect Of(const TDbConnection& db);
  // The literal of a value in a statement: SQLValue in the target's own forms (below), with
  // booleans and backslashes as MySQL and MariaDB need them.
  QString Value(const TMemData& table, int row, int field) const;
  QString BinaryLiteral(const QByteArray& bytes) const;
  QString Name(const QString& identifier) const { return QuoteIdentifier(identifier, Quote, IdentifierCase); }
  QString Table(const QStringList& parts) const { return QuoteTableName(parts, Quote, IdentifierCase); }
};

// ---- Problems.

// What kept the builders from writing a statement, in the order met, for the caller to tell the
// user. Text is the message without the full stop the message viewer adds.
struct TStatementProblem {
  enum TKind {
    // The item names no target table: only a comment line with the message is written. Told as
    // information.
    pkNoTableName,
    // A row is to be changed or deleted but the key specification is empty, or names a field
    // the table lacks: no UPDATE or DELETE may go without its condition, as it would change
    // every row. Generation stops. Told as information.
    pkNoKeyFields,
    pkKeyFieldMissing,
    // A row to update has a NULL in a key field: no partner can be found for it. Generation
    // stops. Told as information.
    pkNullKey,
    // A row to update has no partner among the rows as loaded (its key was changed): its UPDATE
    // is left out and the other rows go on. Told as an error.
    pkNoPartner,
    // The target cannot store a value (a text with a zero character or bytes that are not UTF-8
    // for PostgreSQL): generation stops rather than write another value. Raised as an error
    // (ERVNonFatalError) that ends the operation.
    pkUnwritableValue,
  };
  TKind Kind = pkNoTableName;
  QString Text;
  int Row = -1;  // the row of the target row table it is about, -1 for none
  // Whether the generation ended at it.
  bool Stops() const { return Kind != pkNoTableName && Kind != pkNoPartner; }
  bool operator==(const TStatementProblem&) const = default;
};

// ---- For the statement builders.

// Thrown where a problem ends the making of statements; the function the caller called turns it
// into data (TStatementOutput) or an error.
struct TStatementStop {
  TStatementProblem Problem;
};

// TSqlDialect::Value appended to out; raises TStatementStop for a value the target cannot store.
void AppendValue(QString& out, const TSqlDialect& dialect, const TMemData& table, int row, int field);
// A text for a comment or a message: bytes kept from text that is not UTF-8 (and any other lone
// surrogate) become U+FFFD and a zero character U+2400, so the script stays valid UTF-8.
QString PrintableText(QStringView text);
// The lookup field of the target row table that shows the value of a field of this name, or
// nullptr.
const TField* LookupFieldFor(const TMemData* target, const QString& name);
// FieldComment appended to out, with the lookup field already resolved (nullptr: none) and the
// field's position in lookup.Orig (-1: none).
void AppendFieldComment(QString& out, const TMemData& table, int row, int field, bool shortForm, const TCommentLookup& lookup,
                        const TField* lookupField, int origField);
