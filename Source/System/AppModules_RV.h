#pragma once
// The program's three data modules, created in the order of the program entry: the main data
// module TMainDM, the comparison module TDM (which reports its counts to the main data module's
// statistics view) and the action module TActionsDM. The desktop program and the command line
// both start through this object; the window arrives last (AttachWindow).
//
// Teardown frees the open project first, quietly: its controller refers to the comparison
// module, which goes before the main data module.

#include <memory>

class TActionsDM;
class TDM;
class TFrameSeam;
class TMainDM;
class TMainViewSeam;

class TAppModules {
public:
  TAppModules();
  ~TAppModules();
  TAppModules(const TAppModules&) = delete;
  TAppModules& operator=(const TAppModules&) = delete;

  TMainDM& MainDM() const { return *FMainDM; }
  TDM& DM() const { return *FDM; }
  TActionsDM& Actions() const { return *FActions; }

  // The main window's two seams (nullptr: the headless ones).
  void AttachWindow(TMainViewSeam* view, TFrameSeam* frame);

private:
  std::unique_ptr<TMainDM> FMainDM;
  std::unique_ptr<TDM> FDM;
  std::unique_ptr<TActionsDM> FActions;
};
