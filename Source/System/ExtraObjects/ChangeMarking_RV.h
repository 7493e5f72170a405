#pragma once
// The change-marking commands: copying source-only rows into the target, giving differing target
// rows the source's values, and marking target rows for deletion, each over the whole loaded
// pair. The action catalogue (TActionsDM) runs them through its marking actions.

#include <utility>
#include <vector>

class TActionsDM;
class TDM;
class TField;

class TChangeMarking {
public:
  TChangeMarking(TDM& dm, TActionsDM& actions);
  TChangeMarking(const TChangeMarking&) = delete;
  TChangeMarking& operator=(const TChangeMarking&) = delete;

  void CopySourceOnlyRecordsToDest();
  void CopySelectedSourceOnlyRecordsToDestination();
  void ChangeRecsWithDifferencesToEqualSource();
  void DeleteDestOnlyRecords() { MarkForDeletion(true); }
  void DeleteAllRecordsFromDestination() { MarkForDeletion(false); }
  void ChangeDataToEqualSource();
  void ChangeDataToEqualSourceNoDelete();
  void DeleteAllRecordsViaDeleteAllFromDestination();

  // Copies the current source row into a new target row; false when the user cancelled a
  // truncation question (the row keeps what was copied so far).
  bool CopyRowToTarget();
  // Gives the current target row (in edit state) the differing values of the current source
  // row; false when cancelled.
  bool CopyDifferingValues();

  // The commands take their bulk forms where those store exactly what the row-by-row loops
  // store; switched off, the loops always run row by row (tests compare the two).
  void SetBulkAllowed(bool allowed) { FBulkAllowed = allowed; }

private:
  class TPreparedPairs;
  // (target field, source field) for every value a copy may write; prepared for a command's loop.
  const std::vector<std::pair<int, int>>& CopyPairs();
  std::vector<std::pair<int, int>> MakeCopyPairs() const;
  void MarkForDeletion(bool onlyTargetOnly);
  // Asks the truncation question when the source value does not fit the target field; false on No.
  bool FitsOrAccepted(const TField& to, const TField& from);
  // The bulk forms of the loops of ChangeRecsWithDifferencesToEqualSource and
  // CopySourceOnlyRecordsToDest; false (having changed nothing) when the loop must run row by row.
  bool BulkChangeDifferences();
  // What the bulk copy did: the source rows copied, the first appended target row, and whether
  // every key field was copied from its source namesake (each copied row then has its partner).
  struct TBulkCopy {
    std::vector<int> SourceRows;
    int FirstTargetRow = -1;
    bool KeysCopied = false;
  };
  bool BulkCopySourceOnly(TBulkCopy& done);
  // The deletion marking's loop: Del set in place and the rows recompared as after their posts.
  bool BulkMarkForDeletion(bool onlyTargetOnly);
  // Every copy pair holds one storage kind on both sides, so no value copy can fail.
  bool PairsOfOneKind();
  // Per copy pair: a source value may be too long for the target field (the truncation question).
  std::vector<unsigned char> PairsThatMayAsk();

  TDM& FDM;
  TActionsDM& FActions;
  std::vector<std::pair<int, int>> FPairs;
  bool FPairsPrepared = false;
  bool FBulkAllowed = true;
};
