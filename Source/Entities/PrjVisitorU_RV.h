#pragma once
// TPrjVisitor: a traversal over the items of a project. Execute calls BeginVisit, then for each
// item BeforeItem, the item's Accept (which calls VisitMergeSetupItem or VisitPossibleMergeItem)
// and AfterItem, until the items are done or Stop is set; EndVisit runs in every case, also when
// a step failed (the failure then propagates after it). Finished tells whether the traversal ran
// to its end.

class TPrjData;
class TMergeSetupItem;
class TMergeItemBase;

class TPrjVisitor {
public:
  explicit TPrjVisitor(TPrjData* project);
  virtual ~TPrjVisitor();

  virtual void BeginVisit() {}
  virtual void EndVisit() {}
  virtual void BeforeItem() {}
  virtual void AfterItem() {}
  virtual void VisitPossibleMergeItem(TMergeItemBase& item) {}
  virtual void VisitMergeSetupItem(TMergeSetupItem& item) {}
  virtual bool Execute();

  TPrjData* Project() const { return FProject; }
  int CurrentIndex() const { return FCurrentIndex; }
  bool Stop() const { return FStop; }
  void SetStop(bool stop) { FStop = stop; }
  bool Finished() const { return FFinished; }

protected:
  int FCurrentIndex = -1;
  bool FStop = false;
  TPrjData* FProject;
  bool FFinished = false;
};
