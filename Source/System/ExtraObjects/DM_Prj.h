#pragma once
// TDM, the comparison data module: the editable mirror of the current project (the merge setup
// item table and the alias row), the source and target connections, the two row tables with
// their statuses, the snapshots of the target and the source, and the lookup tables. It owns
// them and tells the view; the matching, the statuses and their counts come from the comparison
// engine (Source/Engine). Its methods live in one unit per responsibility: DM_Prj (tables,
// project mirror, connections), DMLoading_Prj (loading and closing a side, lookups),
// DMComparePasses_Prj (comparing, finding a partner), DMMarking_Prj (row events, marking,
// counting) and DMSnapshots_Prj (snapshots, positions).

#include "Source/Data/ConnectionSlot_RV.h"
#include "Source/Data/DbConnection_RV.h"
#include "Source/Data/MemData_RV.h"
#include "Source/Engine/CompareEngine_RV.h"
#include "Source/System/ExtraObjects/MainView_RV.h"
#include "Source/Utils/FieldTypes_Prj.h"

#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class TPrjData;
class TMergeItemBase;
class TSqliteEngine;
class TStatView;

class TDM {
public:
  // Field positions of the row tables' status fields (tag 555).
  enum { sfOnlyInSource = 1 };
  enum { tfOnlyInDest = 1, tfDifference, tfNewField, tfUpdateField, tfDel, tfFirstData };
  static constexpr int StatusTag = TField::StatusTag;

  TDM(TMainViewSeam* view = nullptr, TStatView* statView = nullptr);
  ~TDM();
  TDM(const TDM&) = delete;
  TDM& operator=(const TDM&) = delete;

  static QString SourceDemoAlias();  // "SampleDatabaseA (build in for demoing purposes)"
  static QString TargetDemoAlias();  // "SampleDatabaseB (build in for demoing purposes)"

  // ---- Collaborators.
  TMainViewSeam& View() const { return *FView; }
  void SetView(TMainViewSeam* view);
  void SetStatView(TStatView* statView) { FStatView = statView; }
  // The open project (none: nullptr). Not owned.
  TPrjData* Project() const { return FProject; }
  void SetProject(TPrjData* project) { FProject = project; }
  // The item of the current row of the item table (RecId - 1), or nullptr.
  TMergeItemBase* CurrentMergeItem() const;
  // The embedded engine of the demonstration databases, created on first use in this folder
  // (default: the per-user data folder followed by "DemoDataBases/Data").
  TSqliteEngine& Engine();
  bool HasEngine() const { return FEngine != nullptr; }
  // Shuts the engine down: the connections of demo sides are dropped first, and the next
  // Engine() sets up a new one (after its folder was deleted and made again, for instance).
  void FreeEngine();
  void SetEngineConfigPath(const QString& path) { FEngineConfigPath = path; }
  // The project population that connecting may offer (side, ask before scanning, undo label).
  std::function<void(TSide, bool, const QString&)> OnPopulateProject;
  // Set by the action module while it adds items: a post then keeps suggested items.
  bool AddingItems = false;
  // HiddenItemsVisibleAction's checked state, read by the item table's filter.
  bool HiddenItemsVisible = false;
  bool LogAliasHeaderPending = false;
  // Every item's UPDATE and DELETE statements are guarded, whatever the item says (the command
  // line's --guard).
  bool GuardAllItems = false;
  // Compare rules the command line adds to every item's own (--ignore, --rule).
  TCompareRules ExtraCompareRules;
  // The current item's compare rules with ExtraCompareRules. ERVNonFatalError when the item's
  // rule text cannot be read: comparing without them would show differences the user ruled out.
  TCompareRules CompareRules() const;
  // The undo script of the statements made for the Script tab since it was last emptied: the
  // items' undo blocks, the latest first (so it undoes them in the reverse order of the script);
  // and the script text those statements made, to tell whether a run executes exactly them.
  QStringList UndoScript;
  QString ScriptOfUndo;
  // How long a statement of either side waits for a lock that another session holds before it
  // fails with a message naming the side and what is locked (0: no limit). Read at connecting.
  int LockWaitSeconds = 30;

  // ---- Tables of the module.
  // The field type table, filled before anything else and used by TFieldTypes while the module
  // lives.
  TMemData FieldTypeData{QStringLiteral("FieldTypeData")};
  TMemData DBSetupMemData{QStringLiteral("DBSetupMemData")};
  TMemData TablesMemData{QStringLiteral("TablesMemData")};
  TMemData KindLookupDataSet{QStringLiteral("KindLookupDataSet")};
  TMemData AutoLookupMemData{QStringLiteral("AutoLookupMemData")};
  TMemData SourceMemDataCopy{QStringLiteral("SourceMemDataCopy")};
  TMemData DestMemDataCopy{QStringLiteral("DestMemDataCopy")};
  TMemData OrigMemData{QStringLiteral("OrigMemData")};
  // The row tables (never null; closed while their side is not loaded).
  TMemData& SourceTable() const { return *FRowTable[sdSource]; }
  TMemData& TargetTable() const { return *FRowTable[sdTarget]; }
  TMemData& RowTable(TSide side) const { return *FRowTable[side]; }
  // The query dataset of a side, or nullptr.
  TMemData* QueryDataSet(TSide side) const { return FQuery[side].get(); }

  bool Loading() const { return FLoading; }
  bool KeepOpen() const { return FKeepOpen; }
  bool Busy() const { return FBusy; }
  bool NotBusy() const { return !FBusy; }
  bool BothOpen() const { return FBothOpen; }

  // ---- Item table and project mirror.
  void LoadProjectIntoTables(TPrjData* project);
  void WriteCurrentRowToProject();
  void OpenItemTables(bool useDefaults);
  void SaveItemTableDefaults();
  // The item table has a row whose Name equals name; its current row is kept.
  bool NameInTable(const QString& name);

  // ---- Connections.
  void ConnectSource(bool quiet, bool askBeforeScanning, bool suppressError) {
    Connect(sdSource, quiet, askBeforeScanning, suppressError);
  }
  void ConnectTarget(bool quiet, bool askBeforeScanning, bool suppressError) {
    Connect(sdTarget, quiet, askBeforeScanning, suppressError);
  }
  void Connect(TSide side, bool quiet, bool askBeforeScanning, bool suppressError);
  void DisconnectSource() { Disconnect(sdSource); }
  void DisconnectTarget() { Disconnect(sdTarget); }
  void Disconnect(TSide side);
  bool SourceConnected() const { return IsConnected(sdSource); }
  bool TargetConnected() const { return IsConnected(sdTarget); }
  bool IsConnected(TSide side) const;
  // The side's connection (nullptr: none). The target's prefetched query is waited for and
  // dropped first: the connection is never used by two threads at once.
  TDbConnection* Connection(TSide side) { return FConnection[side].Get(); }
  // The side's connection for what connecting fixed (quoting, case, DBMS), also while its rows are
  // being read on another thread (nullptr: none).
  const TDbConnection* ConnectionInfo(TSide side) const { return FConnection[side].Describe(); }
  // The query's rows read ahead a block at a time on a thread that holds the side's connection
  // until the stream is destroyed (Connection raises meanwhile); nullptr when the side's
  // connection cannot stream the query or is not connected.
  std::unique_ptr<TRowStream> StreamQuery(TSide side, const QString& sql, int blockRows) {
    return FConnection[side].StartStream(sql, blockRows);
  }
  bool SourceIsDemo() const { return IsDemo(sdSource); }
  bool TargetIsDemo() const { return IsDemo(sdTarget); }
  bool IsDemo(TSide side) const;
  QString AliasOf(TSide side) const;
  QString SourceAliasDisplayName() const;
  QString TargetAliasDisplayName() const;
  std::unique_ptr<TMemData> OpenSourceQuery(const QString& sql) { return OpenQuery(sdSource, sql); }
  std::unique_ptr<TMemData> OpenTargetQuery(const QString& sql) { return OpenQuery(sdTarget, sql); }
  std::unique_ptr<TMemData> OpenQuery(TSide side, const QString& sql);
  void ExecuteStatement(const QString& sql);
  void StartTransaction();
  void CommitTransaction();
  void RollbackTransaction();
  bool TargetTableExists(const QString& table);

  // ---- Loading and comparing.
  void OpenSource(bool askBeforeScanning) { OpenSide(sdSource, askBeforeScanning); }
  void OpenTarget(bool askBeforeScanning) { OpenSide(sdTarget, askBeforeScanning); }
  // Loads a side's rows and compares them. A load stopped on request (the job's progress) leaves
  // the side closed as a failed load does, the other side as it was, and raises EqbJobStopped
  // without a message.
  void OpenSide(TSide side, bool askBeforeScanning);
  // Starts the target's query (its SQL as OpenTarget takes it) on a second thread, for a job that
  // loads the source and then the target: only when both sides are connected, the target is a
  // SQLite database of its own (not a demo database) and the SQL is a SELECT. The next OpenTarget
  // with the same SQL takes its result, or its error, where it would have run the query, so
  // messages and states stay those of the two loads one after the other. The connection belongs
  // to the query's thread meanwhile (TConnectionSlot): any other use of it first waits for the
  // query and drops it.
  void PrefetchTargetQuery();
  // Waits for a started target query and drops its result (nothing when none was started).
  void DiscardPrefetch();
  // Rows that the next load of a side takes in place of running its SQL, when that SQL is sql
  // (a reader that hands the loads the rows of a query part by part); other queries run as usual.
  // rows nullptr drops rows not taken.
  void SupplyRows(TSide side, const QString& sql, std::unique_ptr<TMemData> rows);
  // The side's SQL as its next load takes it.
  QString SideSqlOf(TSide side) const { return SideSql(side); }
  void CloseSource() { CloseSide(sdSource); }
  void CloseTarget() { CloseSide(sdTarget); }
  void CloseSide(TSide side);
  void CloseBoth();
  void CompareTargetWithSource();
  // CompareTargetWithSource with the changed flags written in place instead of posted row by
  // row: for a command that rebuilds DestMemDataCopy and recounts right after, which is all the
  // after-post handler would have added.
  void CompareTargetWithSourceInPlace();
  // CompareSourceWithTarget, then CompareTargetWithSourceInPlace: the same statuses; when both
  // searches are the prepared ones and no compared field is a status field, the target goes first
  // and the source takes its rows' partners from the target's matches.
  void CompareSourceThenTargetInPlace();
  // What the after-post handler does to the statuses of each of these target rows after a post
  // of it (nothing while it would stand aside), written in place; copy and counts are left to
  // the caller.
  void RecompareTargetRowsInPlace(const std::vector<int>& rows);
  void CompareSourceWithTarget();
  void CompareBoth();
  // S's cursor on K's current row's partner; keyUnusable tells that the key could not be used.
  bool FindPartner(TMemData& search, TMemData& keySource, bool requireBoth, bool silent, bool& keyUnusable);
  int KeyFieldCount() const;
  QString KeyFieldName(int index) const;
  // The rows of a loaded side whose key does not single them out (NULL or repeated keys),
  // counted after every load before the statuses are used; empty for a side not loaded.
  const TKeyProblemCount& KeyProblems(TSide side) const { return FKeyProblems[side]; }
  // What the user is told of them after a load that compared both sides (the main window shows
  // it, TMainViewSeam::ShowKeyProblems); empty when there are none.
  QString KeyProblemText() const;
  QString PrimaryKeySpec() const;
  void CountMarks();
  // The counts CountMarks last showed: inserts, updates, deletes, differences, local rows.
  std::array<int, 5> Counts() const { return FCounts; }
  void SyncSourceToTarget();
  void SyncTargetToSource();
  void PushPosition(TSide side);
  void PopPosition(TSide side);
  void PushSourcePosition() { PushPosition(sdSource); }
  void PopSourcePosition() { PopPosition(sdSource); }
  void PushTargetPosition() { PushPosition(sdTarget); }
  void PopTargetPosition() { PopPosition(sdTarget); }
  void SuspendBoth();
  void ResumeBoth();
  void RefreshLargeTextChoices();
  QStringList LargeTextChoices() const { return FLargeTextChoices; }
  void ReloadLookupDefinitions();
  void AddLookupFields(TMemData& rowTable, const QString& dataFieldName, TSide side);

  // Snapshots.
  void RebuildDestMemDataCopy();
  void RebuildOrigMemData();
  void RebuildSourceMemDataCopy();
  // The key specification for which no two rows of OrigMemData share a key and none has a NULL
  // in it, as counted when the target was loaded; empty when that is not known.
  const QString& OrigKeysUniqueFor() const { return FOrigKeysUniqueFor; }

  // ---- Marking.
  // Posts a cell being edited and the item table (keep open set unless allowClosing).
  void CommitPendingEdits(bool allowClosing);
  void CheckKeyFields(bool targetOnly);
  // The user changed a data cell of the current target row (the grid's edit handler).
  void TargetCellEdited(const TField& field);
  // The target's after-edit handler; the bulk commands detach it while they run.
  void SetTargetAfterEditAttached(bool attached);
  // While deferred (nesting), posts in the target keep statuses and counts up to date but leave
  // DestMemDataCopy alone; the last EndDeferCopy rebuilds it by sharing the target's columns, so
  // a command that changes many rows keeps one copy of the changed columns, not two.
  void BeginDeferCopy() { ++FDeferCopy; }
  void EndDeferCopy();

private:
  void CreateItemTables();
  std::unique_ptr<TMemData> NewRowTable(TSide side);
  void TablesAfterScroll();
  void TablesAfterPost();
  void TablesCalcFields(TMemData& table);
  void DBSetupAfterPost();
  void TargetNewRecord(TMemData& table);
  void TargetAfterPost();
  void LoadSide(TSide side);
  void AfterLoad(TSide side);
  void RebuildSnapshot(TMemData& snapshot, const TMemData& rowTable, bool skipStatus);
  // Closes a snapshot and removes every field but RecId.
  static void ClearSnapshot(TMemData& snapshot);
  void AddOneLookupField(TMemData& rowTable, const QString& dataFieldName, TSide side);
  // CompareTargetWithSource; with clearNewField also NewField false on every row (a fresh load).
  // sourceHits, when given, receives per source row whether some target row found it (only when
  // the key search is the prepared, symmetric one), for CompareSourceRows right after.
  void CompareTargetRows(bool clearNewField, std::vector<quint8>* sourceHits);
  // NewField false on every target row, written in place (a fresh load).
  void ClearNewFieldInPlace();
  // CompareSourceWithTarget; rows marked in hits are known to have a partner.
  void CompareSourceRows(const std::vector<quint8>* hits);
  // What the comparison engine is given of the current item.
  TCompareSettings CompareSettings() const;
  // Writes the statuses of one target row when usable (write) and changed: in place while
  // loading, otherwise through an edit and a post.
  void ApplyTargetStatus(int row, bool write, bool found, bool different, bool setNewField);
  void SyncDestCopyRow(int row);
  // The side's SQL as the query editor gives it.
  QString SideSql(TSide side) const;
  quint8 StatusBitsAt(int row) const;
  void ShowCountsNow();
  void SetCountLabel(TSide side, int count);

  std::unique_ptr<TFieldTypes::TUse> FFieldTypesInUse;
  THeadlessMainView FHeadless;
  TMainViewSeam* FView;
  TStatView* FStatView;
  TPrjData* FProject = nullptr;
  QString FEngineConfigPath;
  std::unique_ptr<TSqliteEngine> FEngine;
  // The connections, the target's with the query PrefetchTargetQuery started on it.
  TConnectionSlot FConnection[2];
  std::unique_ptr<TMemData> FQuery[2];
  struct TSupplied {
    QString Sql;
    std::unique_ptr<TMemData> Rows;
  } FSupplied[2];
  std::unique_ptr<TMemData> FRowTable[2];
  std::vector<std::unique_ptr<TMemData>> FLookupTables[2];  // belong to the row table of the side
  TKeyProblemCount FKeyProblems[2];
  QString FOrigKeysUniqueFor;
  QStringList FPositions[2];
  QString FKnownAlias[2];
  bool FLoading = false, FKeepOpen = false, FBusy = false, FBothOpen = false;
  bool FInAfterPost = false, FInCalc = false, FInPlaceCompare = false;
  bool FAfterEditAttached = true;
  int FDeferCopy = 0;
  // Count bookkeeping: the status bits of each target row by RecId, and their totals.
  std::vector<quint8> FRowBits;
  std::array<int, 5> FCounts{};
  int FCountedRows = -1;
  QStringList FLargeTextChoices;
  // Changes whenever a side is loaded or closed.
  quint64 FLoadGeneration = 0;
  // What the after-post handler compares with, kept between posts (see TargetAfterPost).
  struct TPostMatch {
    std::unique_ptr<TCompareEngine> Engine;
    quint64 Generation = 0;
    QString Spec;
    int SourceFields = 0, TargetFields = 0;
  } FPostMatch;
};
