#pragma once
// The key of a comparison: its specification "A;B;C" and the rows of a table whose key does not
// single them out (a NULL key field, a key that more than one row has).

#include <QString>
#include <QStringList>

class TMemData;

// "A;B;C": the number of key fields (0 for an empty specification) and the i-th name (0-based),
// blanks kept.
int KeyFieldCount(const QString& spec);
QString KeyFieldName(const QString& spec, int index);

// The rows of one side whose key does not single them out.
struct TKeyProblemCount {
  int NullRows = 0;  // rows with a NULL in a key field
  QStringList NullExamples;  // the first of them in row order, as "row N" (1-based, as loaded)
  int RepeatedRows = 0;  // rows whose key another row has too (all of them)
  int RepeatedKeys = 0;  // keys that more than one row has
  QStringList Examples;  // the first repeated keys in row order, as text ("1", "(1, a)")
  QString Spec;  // the key specification they were counted for
  bool Counted = false;  // whether NULL and repeated keys were both looked for (not when a key field is missing)
  bool Any() const { return NullRows > 0 || RepeatedRows > 0; }
};
// Counts them over the visible rows through the table's hash index (linear in rows). Nothing is
// counted when a key field is missing (the searches report that themselves).
TKeyProblemCount CountKeyProblems(const TMemData& table, const QString& spec, int maxExamples = 5);
// What the user is told of them (empty when neither side has any); a side that is not loaded
// passes nullptr.
QString KeyProblemText(const QString& spec, const TKeyProblemCount* source, const TKeyProblemCount* target);
