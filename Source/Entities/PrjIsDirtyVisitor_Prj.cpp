/*
 * Tests or clears the modified state of each project item; both item kinds share one Visit, and a
 * clearing run never sets Dirty.
 */
#include "Source/Entities/PrjIsDirtyVisitor_Prj.h"

#include "Source/Entities/MergeSetupItem_RV.h"

TPrjIsDirtyVisitor::TPrjIsDirtyVisitor(TPrjData* project, TMode mode) : TPrjVisitor(project), FMode(mode) {}

void TPrjIsDirtyVisitor::Visit(TMergeItemBase& item) {
  if (FMode == dmClear) item.SetModified(false);
  else if (item.IsModified()) FDirty = true;
}

void TPrjIsDirtyVisitor::VisitPossibleMergeItem(TMergeItemBase& item) { Visit(item); }

void TPrjIsDirtyVisitor::VisitMergeSetupItem(TMergeSetupItem& item) { Visit(item); }
