#include "Source/Entities/PrjVisitorU_RV.h"

#include "Library/quenbyExceptions.h"
#include "Source/Entities/MergeItemBase_RV.h"
#include "Source/Entities/PrjData_RV.h"

TPrjVisitor::TPrjVisitor(TPrjData* project) : FProject(project) {}

TPrjVisitor::~TPrjVisitor() = default;

bool TPrjVisitor::Execute() {
  QB_ASSERT(FProject);
  FFinished = false;
  try {
    BeginVisit();
    FStop = false;
    for (int i = 0; i < FProject->Count() && !FStop; ++i) {
      BeforeItem();
      FCurrentIndex = i;
      FProject->GetItem(i)->Accept(*this);
      AfterItem();
    }
    FFinished = true;
  } catch (...) {
    // The first failure is the one reported; one of the finishing step is dropped.
    try {
      EndVisit();
    } catch (...) {}
    throw;
  }
  EndVisit();
  return true;
}
