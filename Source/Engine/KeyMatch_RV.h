#pragma once
// Finding a row's partner in the other table by the key: through that table's hash index when
// the key fields keep one kind on both sides (linear in rows, whatever the order of the sides),
// by the key's text otherwise.

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <memory>
#include <vector>

class TMemData;
class TMemLocator;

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
  // Set when the key cannot be used at all (a missing field): what the user is told of it; the
  // result of every Match is then mrKeyUnusable.
  QString SetupProblem() const { return FSetupProblem; }
  // A field of a composite key is missing from K: no row of K can be compared, and a pass over
  // them stops before it writes anything.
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
