#pragma once
// SQL statement text for the target database, built from the marks of the target row table: the
// key condition, the INSERT of one row, and the whole-table statement list of a merge setup item
// (literals, comments and names come from SQLText_Prj). Everything here builds text only; running
// it is the script runner's job (ScriptExec_Prj).
//
// The builders are functions of their inputs: they show no message and reach no window, module
// or action. What keeps them from writing a statement comes back as a TStatementProblem, which
// the caller turns into the user's message (DMScript_Prj does for the comparison module).
//
// Values are read by visible row number (0-based) without moving any cursor, so the builders
// can run over tables that grids are attached to.

#include "Source/System/ExtraObjects/SQLText_Prj.h"

#include <QString>
#include <QStringList>
#include <functional>

// The tag of the record status fields (OnlyInSource, OnlyInDest, Difference, NewField,
// UpdateField, Del): statement builders skip them.
constexpr int StatusFieldTag = 555;

// ---- One row.

// The key condition of row `row` of `table`: "<key> = <literal>" for each key field of the
// specification ("A;B", blanks kept) in order, joined by " AND "; a null key value gives
// "<key> IS NULL" (an "= NULL" would match no row). Names as the table spells them, quoted as
// the dialect needs. A key field missing from the table or an empty specification
// (pkKeyFieldMissing, pkNoKeyFields), or a key value the target cannot store
// (pkUnwritableValue), gives no condition but the problem.
struct TKeyCondition {
  QString Text;
  QList<TStatementProblem> Problems;  // empty, or the one problem that left Text empty
};
TKeyCondition KeyCondition(const TMemData& table, int row, const QString& keySpec, const TSqlDialect& dialect);

// "INSERT INTO <table> (<columns>) VALUES (<values>);", made as GenerateStatements makes its
// INSERTs.
QString InsertStatement(const QString& table, const QStringList& columns, const QStringList& values);

// ---- The statements of one merge setup item.

// The three groups of an item's statements, in the order they are written.
enum TStatementGroup { sgUpdates, sgInserts, sgDeletes };

struct TStatementInput {
  const TMemData* Target = nullptr;  // target row table, with its marks
  const TMemData* Orig = nullptr;  // OrigMemData: the target rows as loaded
  const TMemData* DestCopy = nullptr;  // DestMemDataCopy (DELETE comments when Orig lacks the row); may be null
  QStringList QueryFields;  // the target query dataset's field names, in order
  QString TableName;  // DestTableName: SQL text, written as it is
  QString ItemName;  // the item's Name
  QString KeySpec;  // PrimaryKeySpec
  // No two rows of Orig share a key of KeySpec (counted at load): a key without NULL then never
  // meets several rows of Orig, and Orig is not searched for it.
  bool OrigKeysUnique = false;
  QString IdentityFieldName;  // IndentityFieldName: never written
  QString TableNameCaption;  // caption of the window's table name label (accelerators stripped here)
  TSqlDialect Dialect;
  bool DeleteAllArmed = false;  // DeleteAllRecordsViaDeleteAllFromDestinationAction checked
  // The row of Orig that is the partner of target row `targetRow`, or -1. Unset: an exact
  // locate of the key values in Orig (a NULL key value is the problem pkNullKey).
  std::function<int(int targetRow)> FindPartner;
  // Whether the values of two fields differ. Unset: the comparison's rule, ValuesDiffer
  // (RowDiff_RV), so an UPDATE names exactly the columns the comparison found different.
  std::function<bool(const TMemData& a, int rowA, int fieldA, const TMemData& b, int rowB, int fieldB)> ValuesDiffer;
  // Where the lines go as they are made (a file writer of the command line). Unset: into
  // TStatementOutput::Lines.
  std::function<void(QString&& line)> LineSink;
  // Told before the lines of each group are made (after the header line), so that a caller can
  // send the groups to different places. Unset: nothing is told.
  std::function<void(TStatementGroup group)> GroupStarts;
  // Columns that are not compared (a compare rule ignores them): a guard leaves them out.
  QStringList UncomparedFields;
  // Also make the undo statements (TStatementOutput::UndoLines).
  bool MakeUndo = false;
  // Each UPDATE and DELETE also requires the old values of the compared columns, so that it
  // changes no row that was changed after the rows were loaded, and carries a leading
  // GuardComment: the script runner checks that it changed exactly one row.
  bool Guard = false;
};

struct TStatementOutput {
  QStringList Lines;  // to append to the script, one line each (empty with a LineSink)
  bool DeleteAllConsumed = false;  // the armed whole-table delete was written: uncheck the action
  bool Aborted = false;  // a problem ended the generation (the last of Problems); Lines hold what was made before
  int Updates = 0, Inserts = 0, Deletes = 0;
  QList<TStatementProblem> Problems;  // in the order met
  // With MakeUndo: the statements that put the target back as it was loaded, one line each: a
  // header comment, then the inverse of every statement written, in reverse order (an INSERT of
  // the old row for a DELETE, a DELETE by key for an INSERT, an UPDATE back to the old values for
  // an UPDATE; under Guard these are guarded too). A statement whose inverse cannot be made (an
  // inserted row with a NULL key part, a deleted row whose contents are unknown) gets a comment
  // line in its place, counted in UndoGaps.
  QStringList UndoLines;
  int UndoGaps = 0;
};

// The leading comment of a guarded statement: "/* Guard: the row where <key condition> */ ".
QString GuardComment(const QString& keyCondition);
// The key condition of a statement's leading guard comment (the comments before its first code
// character), as GuardComment got it; empty when there is none.
QString GuardOf(QStringView statement);

// The statements of one item: the header comment, then (unless the whole-table delete is armed)
// an UPDATE per row with UpdateField set and NewField not set, an INSERT per row with NewField
// set, and, while the Del field is visible, a DELETE per row with Del set; all UPDATEs first,
// then all INSERTs, then all DELETEs, each group in row order. Under Guard an UPDATE or DELETE
// whose old row is unknown is not written: a comment line takes its place. An empty table name gives only
// the problem and its message as a comment line. Shows nothing: the caller tells the user of
// out.Problems.
TStatementOutput GenerateStatements(const TStatementInput& input);
