#include "Source/System/AppModules_RV.h"

#include "Source/System/ExtraObjects/Actions_RV.h"
#include "Source/System/ExtraObjects/DM_Prj.h"
#include "Source/System/ExtraObjects/StatView_RV.h"
#include "Source/System/MainDM_RV.h"

TAppModules::TAppModules() {
  FMainDM = std::make_unique<TMainDM>();
  FDM = std::make_unique<TDM>(nullptr, &FMainDM->StatView());
  FMainDM->SetDM(FDM.get());
  FActions = std::make_unique<TActionsDM>(*FDM);
  FMainDM->SetActions(FActions.get());
}

TAppModules::~TAppModules() {
  FMainDM->DocHandler().SetController(nullptr);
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
