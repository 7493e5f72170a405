#pragma once
// The document side of the program for tests: scripted dialogs, a headless frame, the comparison
// module and the main data module wired together, in the order they live (the comparison module
// outlives the main data module's controller).

#include "Library/quenbyEditorDocHandler.h"
#include "Library/quenbyScriptedDialogs.h"
#include "Source/Entities/PrjData_RV.h"
#include "Source/System/ExtraObjects/DM_Prj.h"
#include "Source/System/ExtraObjects/FrameSeam_RV.h"
#include "Source/System/MainDM_RV.h"
#include "Source/System/PrjViewController_RV.h"

struct TMainStack {
  TqbScopedScriptedDialogs Dialogs;
  THeadlessFrame Frame;
  TDM DM;
  TMainDM Main;
  TMainStack() {
    Main.SetDM(&DM);
    Main.SetFrame(&Frame);
  }
  TqbEditorDocHandler& Handler() { return Main.DocHandler(); }
  TProjectViewController* Controller() { return Main.Controller(); }
  TPrjData& Project() { return Main.Controller()->Project(); }
};
