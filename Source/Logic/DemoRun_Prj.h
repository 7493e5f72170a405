#pragma once
// A comparison session without a screen (headless main view, comparison module, action module,
// the item authoring commands and an owned project), and the two command-line runs built on it:
// the demonstration (demo databases reset and created, a project made by the catalogue scan,
// every item synchronised into one script, optionally applied and compared again) and the
// making of a project from two aliases.

#include "Source/Entities/PrjData_RV.h"
#include "Source/Logic/AddItemsFromDatabases_Prj.h"
#include "Source/System/ExtraObjects/Actions_RV.h"
#include "Source/System/ExtraObjects/DM_Prj.h"
#include "Source/System/ExtraObjects/MainView_RV.h"
#include "Source/System/ExtraObjects/SQLGen_Prj.h"
#include "Source/System/ExtraObjects/StatView_RV.h"

#include <QTextStream>
#include <memory>

class THeadlessSession {
public:
  THeadlessSession();
  ~THeadlessSession();
  THeadlessSession(const THeadlessSession&) = delete;
  THeadlessSession& operator=(const THeadlessSession&) = delete;

  // A new empty project, mirrored into the item table.
  bool NewProject();
  TPrjData* Project() const { return FProject.get(); }
  // Sets the alias row (and the project's aliases).
  void SetAliases(const QString& source, const QString& target);

  struct TItemCounts {
    int SourceOnly = 0, TargetOnly = 0, Differences = 0;
    int Total() const { return SourceOnly + TargetOnly + Differences; }
  };
  // Loads and compares both sides of the item at index.
  TItemCounts CompareItem(int index);
  // CompareItem, then every change marked to make the target equal the source ("Copy, change
  // and delete records to match source"), then the statements.
  TStatementOutput SyncItem(int index, TItemCounts* counts = nullptr);

  THeadlessMainView View;
  TStatView Stat{&View};
  TDM DM{&View, &Stat};
  TActionsDM Actions{DM};

private:
  std::unique_ptr<TPrjData> FProject;

public:
  TItemAuthoring Authoring;
};

// rowvane-cli demo [--apply]: exit code 0 when the run succeeded (with apply: when the second
// comparison finds no differences), 2 with the reason on err otherwise.
int RunDemoSession(bool apply, QTextStream& out, QTextStream& err);
// rowvane-cli init: a new project on the two aliases, populated by the scan and saved to output;
// an existing file is replaced only with force. Both sides must be readable; a failure writes
// nothing and returns 2 (the reason on err; one that concerns a side begins with "source: " or
// "target: "). The file is written whole and then renamed into place, with mode 0600 when an
// alias holds a password; a relative "sqlite:" path is stored relative to the project's folder.
// Returns 0 when saved.
int RunInitSession(const QString& sourceAlias, const QString& targetAlias, const QString& output, bool force, QTextStream& out,
                   QTextStream& err);
