#pragma once
// The program's data modules, created in the order of the program entry: the main data module
// TMainDM, the comparison module TDM (which reports its counts to the main data module's
// statistics view) and the action module TActionsDM, followed by the command units whose
// handlers the action module's actions run (item authoring, the project commands, lookups and
// text styles). The desktop program and the command line both start through this object; the
// window arrives last (AttachWindow).
//
// The desktop (muDesktop) lets connecting a side offer the catalogue scan that adds merge setup
// items (Refresh/Populate Project); the command line (muCommandLine) never changes a project
// behind its commands' backs, so there connecting only connects.
//
// Teardown frees the open project first, quietly: its controller refers to the comparison
// module, which goes before the main data module.

#include <memory>

class TActionsDM;
class TDM;
class TFrameSeam;
class TItemAuthoring;
class TMainDM;
class TMainViewSeam;
class TPrjCommands;

class TAppModules {
public:
  enum TModulesUse { muCommandLine, muDesktop };

  explicit TAppModules(TModulesUse use = muCommandLine);
  ~TAppModules();
  TAppModules(const TAppModules&) = delete;
  TAppModules& operator=(const TAppModules&) = delete;

  TMainDM& MainDM() const { return *FMainDM; }
  TDM& DM() const { return *FDM; }
  TActionsDM& Actions() const { return *FActions; }
  TItemAuthoring& Authoring() const { return *FAuthoring; }
  TPrjCommands& Commands() const { return *FCommands; }

  // The main window's two seams (nullptr: the headless ones).
  void AttachWindow(TMainViewSeam* view, TFrameSeam* frame);

private:
  // Asks the document handler for a new project and mirrors it into the item table.
  bool NewProject();
  void SelectItem(int index);

  std::unique_ptr<TMainDM> FMainDM;
  std::unique_ptr<TDM> FDM;
  std::unique_ptr<TActionsDM> FActions;
  std::unique_ptr<TItemAuthoring> FAuthoring;
  std::unique_ptr<TPrjCommands> FCommands;
};
