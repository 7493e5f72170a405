#include "Source/System/PrjViewController_RV.h"

#include "Library/quenbyExceptions.h"
#include "Source/Entities/PrjData_RV.h"
#include "Source/System/ExtraObjects/DM_Prj.h"

namespace {

void ConnectToModule(TPrjData& project, TDM& dm) {
  project.SetIsViewProject(true);
  // The edits pending in the item table belong in the file.
  project.OnBeforeSave = [&dm](TPrjData& saved) {
    if (dm.Project() == &saved) dm.CommitPendingEdits(false);
  };
}

}  // namespace

TProjectViewController::TProjectViewController(TDM& dm) : FDM(dm), FProject(std::make_unique<TPrjData>()) {
  SetName(QStringLiteral("PrjView"));
  ConnectToModule(*FProject, FDM);
}

TProjectViewController::~TProjectViewController() {
  FDestroying = true;
  if (TUndoHandler::Instance().RevertTarget() == this) TUndoHandler::Instance().SetRevertTarget(nullptr);
  // The module must not keep pointing at a freed project.
  if (FDM.Project() == FProject.get()) FDM.SetProject(nullptr);
}

bool TProjectViewController::GetModified() const { return FProject->IsModified(); }

void TProjectViewController::SetModified(bool modified) { FProject->SetModified(modified); }

void TProjectViewController::SetFileName(const QString& fileName) {
  TqbAbstractPrj::SetFileName(fileName);
  FProject->SetFileName(fileName);
}

void TProjectViewController::Open(const QString& fileName) {
  TqbAbstractPrj::SetFileName(fileName);
  FProject->LoadFromIniFile(fileName);
  const QString sourceAlias = FDM.AliasOf(sdSource);
  const QString targetAlias = FDM.AliasOf(sdTarget);
  FDM.LoadProjectIntoTables(FProject.get());
  if (sourceAlias.compare(FProject->SourceDBAlias(), Qt::CaseInsensitive) != 0) FDM.DisconnectSource();
  if (targetAlias.compare(FProject->DestDBAlias(), Qt::CaseInsensitive) != 0) FDM.DisconnectTarget();
  FDM.LogAliasHeaderPending = true;
  FProject->SetModified(false);
  FDM.View().RefreshItemList();
}

void TProjectViewController::FilterHiddenItems() {
  FDM.HiddenItemsVisible = false;
  TMemData& table = FDM.TablesMemData;
  table.SetFiltered(true);
  if (table.Active()) table.Refresh();
}

void TProjectViewController::ReplaceProject(std::unique_ptr<TPrjData> project) {
  QB_ASSERT(project);
  std::unique_ptr<TPrjData> old = std::move(FProject);
  FProject = std::move(project);
  ConnectToModule(*FProject, FDM);
  FProject->SetFileName(FileName());
  // The table is filled from the new project before the old one goes: the module never points at
  // a freed project.
  FDM.LoadProjectIntoTables(FProject.get());
  old.reset();
  FProject->SetModified(true);
}

int TProjectViewController::CurrentItemIndex() const {
  const TMemData& table = FDM.TablesMemData;
  if (!table.Active() || table.IsEmpty()) return -1;
  return int(table.Fields(0).AsLargeInt()) - 1;
}

void TProjectViewController::SelectIndex(int index) {
  if (index == CurrentItemIndex()) return;
  TMemData& table = FDM.TablesMemData;
  QB_ASSERT(!table.ControlsDisabled());
  table.DisableControls();
  struct TEnable {
    TMemData& Table;
    ~TEnable() { Table.EnableControls(); }
  } enable{table};
  const bool found = table.Locate(QStringLiteral("RecId"), QVariant(index + 1));
  // A hidden item has no row while hidden items are filtered out: there is nothing to go to and
  // the cursor stays. Any other missing row is a fault.
  QB_ASSERT(found || (index >= 0 && index < FProject->Count() && FProject->GetItem(index)->Hidden() && !FDM.HiddenItemsVisible));
}

void TProjectViewController::SelectItem(TMergeItemBase* item) { SelectIndex(FProject->GetItemIndex(item)); }
