#pragma once
// Merge setup items that come into a project without being typed field by field:
//  - TAddItemsFromDatabases, the scan of the source and target catalogues that creates or
//    completes one item per table;
//  - TItemAuthoring, the commands around it: "Refresh/Populate Project" (also run when a side
//    is connected), "Add New Merge Setup Item...", "Smart Fill In Merge Setup Item...", the first
//    item of a new project, and "Initialize Demo Databases". They are registered into the action
//    module and hooked into the comparison module's OnPopulateProject.

#include "Source/Data/DbConnection_RV.h"
#include "Source/System/ExtraObjects/MainView_RV.h"

#include <QHash>
#include <QList>
#include <QString>
#include <functional>

class TActionsDM;
class TDbConnection;
class TDM;
class TMergeItemBase;
class TPrjData;

// One table of a catalogue: its name and its primary key ("" without one; the columns of a
// composite key joined with ";" in key order).
struct TTableInfoRecord {
  QString TableName;
  QString PrimaryKey;
};
using TTableInfoRecordArray = QList<TTableInfoRecord>;

class TAddItemsFromDatabases {
public:
  explicit TAddItemsFromDatabases(TDM& dm);

  // Fills in missing table names from the queries, then adds or completes an item for every
  // table of the source and of the target. Without noConnect the sides are connected first
  // (quiet is handed to the connecting): a source that cannot be connected is skipped, a target
  // that cannot be connected ends the scan (the silent abort propagates). A second scan while
  // one runs is an assertion failure. True when the scan ran to its end.
  bool Scan(bool noConnect, bool quiet);

  // Add or complete the item of a table of the source (target); the item table follows the
  // project when something was set. The table is a catalogue name: the item gets it as SQL text,
  // quoted as the side's database needs (see SQLGen_Prj.h).
  void AddSourceTable(const QString& table, const QString& key) { AddTable(sdSource, table, key); }
  void AddTargetTable(const QString& table, const QString& key) { AddTable(sdTarget, table, key); }
  void AddTable(TSide side, const QString& table, const QString& key);

  // The first item the current scan created or changed; nullptr when none.
  TMergeItemBase* FirstItemTouched() const { return FFirstTouched; }

  // The tables of a database: base tables only (no views, no system tables, never
  // "sysdiagrams"), in catalogue order. The embedded engine's files are read from SQLite's own
  // catalogue, everything else from the connection's schema rowsets.
  static TTableInfoRecordArray TableList(TDbConnection& db);
  static TTableInfoRecordArray TablesFromSchemaRowsets(TDbConnection& db);
  static TTableInfoRecordArray TablesFromEngine(TDbConnection& db);

  // True while a scan runs.
  static bool Scanning();

private:
  void FillInMissingTableNames();
  void ScanSide(TSide side);
  void BuildIndexes();
  // The item no longer carries table on side (pairing gave it another name): the index of that
  // side stops finding it under table.
  void Unindex(TSide side, TMergeItemBase* item, const QString& table);
  // AddTable without the reload of the item table; true when something was set.
  bool AddOrComplete(TSide side, const QString& table, const QString& key);
  void Touch(TMergeItemBase* item);
  void ReloadItemTable();

  TDM& FDM;
  bool FNoConnect = false;
  TMergeItemBase* FFirstTouched = nullptr;
  bool FChanged = false;
  bool FIndexed = false;
  // How each side's database spells names (its quote character and folding); until a side is
  // read, the standard double quote and no folding.
  QString FQuote[2];
  TIdentifierCase FCase[2] = {icMixed, icMixed};
  // The first item (project order) of each table name, lower case, per side.
  QHash<QString, TMergeItemBase*> FByTable[2];
};

// What the authoring commands need of the program around them beyond the comparison module.
struct TItemAuthoringHost {
  // Asks the document handler for a new (empty) project and shows it (the comparison module's
  // Project() is the new one afterwards); false when the user declined. Unset: no project can be
  // made, the commands that need one stop.
  std::function<bool()> NewProject;
  // Makes the item at the index the current item of the project view. Unset: the item table's
  // cursor goes to the item's row.
  std::function<void(int index)> SelectItem;
  // Refreshes the project grid and the window's state after a command. Unset: the item list
  // refreshes itself through the main view.
  std::function<void()> RefreshProject;
};

class TItemAuthoring {
public:
  // Attaches the handlers of PopulateAction, AddTableSetupAction, QuickFillTableSetupAction and
  // InitializeDemoDatabasesAction of the catalogue and installs the scan offered on connecting
  // into the comparison module; the destructor removes both again.
  TItemAuthoring(TActionsDM& actions, TItemAuthoringHost host = TItemAuthoringHost());
  ~TItemAuthoring();
  TItemAuthoring(const TItemAuthoring&) = delete;
  TItemAuthoring& operator=(const TItemAuthoring&) = delete;

  static QString PopulateCaption() { return QStringLiteral("Refresh/Populate Project"); }
  static QString ProjectMenuCaption() { return QStringLiteral("&Project"); }
  static QString AddItemCaption() { return QStringLiteral("Add New Merge Setup Item..."); }
  static QString SmartFillCaption() { return QStringLiteral("Smart Fill In Merge Setup Item..."); }
  static QString InitializeDemoCaption() { return QStringLiteral("Initialize Demo Databases"); }
  static QString FirstItemName() { return QStringLiteral("First New Merge Item Setup"); }
  // The question asked before the scan that connecting offers.
  static QString ScanQuestion();

  // Refresh/Populate Project: with askFirst only offered (see ScanQuestion) when a project is
  // open, the item table has rows and the project has no items or only the first item of a new
  // project; then pending edits are committed, the undo point recorded and the scan run. True
  // when the scan ran.
  bool PopulateProject(bool askFirst, const QString& undoLabel, bool noConnect);
  // Whether connecting a side runs (or offers) the scan above; on from construction.
  void SetScanOnConnect(bool on);
  void AddNewMergeSetupItem();
  void SmartFillInMergeSetupItem();
  // A new project (through the host) with the aliases of the current setup and the one
  // suggested item "First New Merge Item Setup"; false when the new project was declined.
  bool CreateNewProjectWithFirstItem();
  // Steps 1 to 7 of the demonstration's start: new project, demo aliases, engine reset, both
  // sides connected with the scan requested outright, aliases stored, demonstration step 3.
  void InitializeDemoDatabases();

  TDM& DM() const;

private:
  void RegisterActions();
  void UnregisterActions();
  void OnPopulate(TSide side, bool askFirst, const QString& undoLabel);
  void SelectItem(int index);
  void Refresh();
  void RecordUndo(const QString& caption);
  void UpdateActions();

  TActionsDM& FActions;
  TItemAuthoringHost FHost;
};
