#pragma once
// TPrjIsDirtyVisitor: visits every item of a project (it never stops early). In test mode it
// reports Dirty when some item is modified (values, structure, or a merge setup item's
// objects); in clear mode it clears every item.

#include "Source/Entities/PrjVisitorU_RV.h"

class TPrjIsDirtyVisitor : public TPrjVisitor {
public:
  enum TMode { dmTest = 0, dmClear = 1 };

  TPrjIsDirtyVisitor(TPrjData* project, TMode mode);

  TMode Mode() const { return FMode; }
  bool Dirty() const { return FDirty; }

  void BeginVisit() override { FDirty = false; }
  void VisitPossibleMergeItem(TMergeItemBase& item) override;
  void VisitMergeSetupItem(TMergeSetupItem& item) override;

private:
  void Visit(TMergeItemBase& item);

  TMode FMode;
  bool FDirty = false;
};
