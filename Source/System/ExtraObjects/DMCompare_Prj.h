#pragma once
// The matching and difference rules of the comparison module, on whole in-memory tables: the key
// specification, the typed "values differ" rule, and a matcher that finds a row's partner in the
// other table through that table's hash index (linear in rows, whatever the order of the sides).

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <memory>
#include <vector>

class TMemData;
class TMemLocator;
class TMemRowComparer;

// "A;B;C": the number of key fields (0 for an empty specification) and the i-th name (0-based),
// blanks kept.
int KeyFieldCount(const QString& spec);
QString KeyFieldName(const QString& spec, int index);

// Exactly one null, or both non-null and unequal under a typed comparison: numbers numerically,
// date-times as date-times, text exactly, a text against a number by converting the text. Works
// on data, calculated and lookup fields.
bool ValuesDiffer(const TMemData& a, int rowA, int fieldA, const TMemData& b, int rowB, int fieldB);

// The rows of one side whose key does not single them out.
struct TKeyProblemCount {
  int NullRows = 0;  // rows with a NULL in a key field
  int RepeatedRows = 0;  // rows whose key another row has too (all of them)
  int RepeatedKeys = 0;  // keys that more than one row has
  QStringList Examples;  // the first repeated keys in row order, as text ("1", "(1, a)")
  QString Spec;  // the key specification they were counted for
  bool Any() const { return NullRows > 0 || RepeatedRows > 0; }
};
// Counts them over the visible rows through the table's hash index (linear in rows). Nothing is
// counted when a key field is missing (the searches report that themselves).
TKeyProblemCount CountKeyProblems(const TMemData& table, const QString& spec, int maxExamples = 5);
// What the user is told of them (empty when neither side has any); a side that is not loaded
// passes nullptr.
QString KeyProblemText(const QString& spec, const TKeyProblemCount* source, const TKeyProblemCount* target);

// Pairs (field of a, namesake in b) for every field of a but RecId and the status fields that b
// has as a field that is no status field.
std::vector<std::pair<int, int>> SameNamedFields(const TMemData& a, const TMemData& b);
// Some pair of fields differs between row rowA of a and row rowB of b.
bool RowDiffers(const TMemData& a, int rowA, const TMemData& b, int rowB, const std::vector<std::pair<int, int>>& pairs);

// RowDiffers for many row pairs of the same two tables: the plain typed cell comparisons run on
// prepared columns, the fuller rule only where they do not settle it.
class TRowDiffer {
public:
  TRowDiffer(const TMemData& a, const TMemData& b, const std::vector<std::pair<int, int>>& pairs);
  ~TRowDiffer();
  // RowDiffers for n pairs of visible rows at once, field pair by field pair: out[i] = whether
  // row rowsA[i] of a differs from row rowsB[i] of b; 0 where rowsB[i] < 0 (no partner).
  void DiffersMany(const int* rowsA, const int* rowsB, int n, quint8* out) const;
  // Only data fields are compared: DiffersMany reads the tables' storage and nothing else, so it may
  // run on several threads at once while the tables do not change.
  bool DataOnly() const { return FDataOnly; }

private:
  const TMemData& A;
  const TMemData& B;
  std::vector<std::pair<int, int>> FPairs;
  std::vector<quint8> FPlain;  // per pair: data fields of one kind other than decimals
  bool FDataOnly = true;
  std::unique_ptr<TMemRowComparer> FComparer;
};

// Key fields of different kinds on the two sides (an integer against a text, say) match when
// their values read as the same text, exactly as the grids show them: 1 matches '1' but not '01'
// or '1.0'. Fields of one kind match by their typed equality. True when every pair of key fields
// of row sRow of s and row kRow of k that differ in kind reads alike (and neither is NULL).
bool KeyTextsEqual(const TMemData& s, int sRow, const std::vector<int>& sFields, const TMemData& k, int kRow,
                   const std::vector<int>& kFields);

// Finds, for a row of the key-source table K, the first row of the search table S that has its
// key. The tables must stay open and keep their fields while the matcher is used.
class TPartnerMatcher {
public:
  enum TResult { mrFound, mrNotFound, mrKeyUnusable };
  // A missing key field (composite keys) raises the silent abort after the information message.
  struct TProblem {
    QString Message;  // empty: none
  };

  TPartnerMatcher(const TMemData& search, const TMemData& keySource, const QString& spec, bool requireBoth);
  // The result for row kRow of K; the row of S in foundRow when found.
  TResult Match(int kRow, int& foundRow);
  // Match for the rows first..first+count-1 of K (the same results row by row, into foundRows[i]
  // and results[i]), the searches of the prepared locator run in groups.
  void MatchRange(int first, int count, int* foundRows, quint8* results);
  // The same for the listed rows of K: rows[i]'s result in foundRows[i] and results[i].
  void MatchRows(const int* rows, int count, int* foundRows, quint8* results);
  // The result of Match for rows of K when, for every row of K, known tells whether some row of S
  // found it as its partner with the reverse matcher (both prepared): a row has a partner in S
  // exactly when the first row of K with its key was found so. Searches K itself, not S.
  void MatchRangeKnown(int first, int count, const std::vector<quint8>& known, quint8* results);
  // The prepared search is used: results follow the typed, symmetric equality of the keys.
  bool Prepared() const { return FLocator != nullptr; }
  // With the search prepared: builds what MatchRange and MatchRows (or, knownOnly, only
  // MatchRangeKnown, which never searches S) need, so that over frozen tables (TFrozenTables)
  // they only read and may run on several threads.
  void Prepare(bool knownOnly = false);
  // Set when the key cannot be used at all (missing field): the message FindPartner shows when
  // it is not silent; the result of every Match is then mrKeyUnusable (single keys) or the
  // composite rule.
  QString SetupProblem() const { return FSetupProblem; }
  bool SetupAborts() const { return FSetupAborts; }
  int NullKeyField() const { return FNullField; }  // the last key field found null, -1 none

private:
  const TMemData& S;
  const TMemData& K;
  QString FSpec;
  QStringList FNames;
  std::vector<int> FKFields, FSFields;
  bool FSameKind = true;
  std::shared_ptr<TMemLocator> FLocator;  // the prepared search while both sides keep the same kinds
  std::shared_ptr<TMemLocator> FSelfLocator;  // K searched by its own key, for MatchRangeKnown
  QString FSetupProblem;
  bool FSetupAborts = false;
  bool FUnusable = false;
  int FNullField = -1;
};
