/*
 * Builds the program's modules in a fixed order and wires them to each other. The constructor
 * creates the main data module, the comparison module and the action module, and cross-links them.
 * It then adds item authoring, with callbacks back into this object, the project commands, and the
 * lookup, text-style and target-XML actions, and ends with one UpdateActions so that each action
 * starts with its enabled state. The destructor undoes the links in reverse.
 */
#include "Source/System/AppModules_RV.h"

#include "Source/Logic/AddItemsFromDatabases_Prj.h"
#include "Source/Logic/FindLookups_Prj.h"
#include "Source/Logic/TextStyleCommands_Prj.h"
#include "Source/System/ExtraObjects/Actions_RV.h"
#include "Source/System/ExtraObjects/DM_Prj.h"
#include "Source/System/ExtraObjects/StatView_RV.h"
#include "Source/System/ExtraObjects/TargetXml_RV.h"
#include "Source/System/MainDM_RV.h"
#include "Source/System/PrjCommands_RV.h"
#include "Source/System/PrjViewController_RV.h"

TAppModules::TAppModules(TModulesUse use) {
  FMainDM = std::make_unique<TMainDM>();
  FDM = std::make_unique<TDM>(nullptr, &FMainDM->StatView());
  FMainDM->SetDM(FDM.get());
  FActions = std::make_unique<TActionsDM>(*FDM);
  FActions->SetHost(FMainDM.get());
  FMainDM->SetActions(FActions.get());

  // RefreshProject dereferences FCommands, which is created after TItemAuthoring, so that callback
  // must not run while TItemAuthoring is being constructed.
  TItemAuthoringHost host;
  host.NewProject = [this] { return NewProject(); };
  host.SelectItem = [this](int index) { SelectItem(index); };
  host.RefreshProject = [this] { FCommands->RefreshWindow(); };
  FAuthoring = std::make_unique<TItemAuthoring>(*FActions, std::move(host));
  FAuthoring->SetScanOnConnect(use == muDesktop);
  FCommands = std::make_unique<TPrjCommands>(*FActions, *FMainDM, *FAuthoring);
  TFindLookup::RegisterActions(*FActions);
  TTextStyleCommands::RegisterActions(*FActions);
  RegisterTargetXmlAction(*FActions);
  FActions->UpdateActions();
}

// The controller link is cleared first, then each module is released only after the links pointing
// back to it from the main data module have been cleared.
TAppModules::~TAppModules() {
  FMainDM->DocHandler().SetController(nullptr);
  FCommands.reset();
  FAuthoring.reset();
  FMainDM->SetActions(nullptr);
  FActions.reset();
  FMainDM->SetDM(nullptr);
  FDM.reset();
  FMainDM.reset();
}

void TAppModules::AttachWindow(TMainViewSeam* view, TFrameSeam* frame) {
  FDM->SetView(view);
  FMainDM->StatView().SetView(view);
  FMainDM->SetFrame(frame);
}

bool TAppModules::NewProject() {
  if (!FMainDM->DocHandler().New()) return false;
  FDM->LoadProjectIntoTables(FMainDM->CurrentProject());
  return true;
}

// Does nothing when the main data module has no controller.
void TAppModules::SelectItem(int index) {
  if (TProjectViewController* controller = FMainDM->Controller()) controller->SelectIndex(index);
}
