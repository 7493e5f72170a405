/*
 * Adds to the base merge item three more values and a list of owned objects that load, save, copy
 * and track changes with the item. Loading reads the values, then creates each object by its
 * stored type, loads it, and only after all exist resolves their links. Assign copies the values
 * and rebuilds the objects with links mapped by position. The modified state and view-project
 * notification cover the objects as well as the values.
 */
#include "Source/Entities/MergeSetupItem_RV.h"

#include "Library/quenbyMemIniFile.h"
#include "Source/Entities/PrjData_RV.h"
#include "Source/Entities/PrjVisitorU_RV.h"
#include "Source/Entities/RVObject_RV.h"

// Starts from a copy of the base list, so the three added values take the positions from
// piBaseCount on; the order here must match piWasImageSlide, piGuard and piCompareRules.
const TPropDescrList& TMergeSetupItem::SetupDescriptions() {
  static const TPropDescrList descriptions = [] {
    TPropDescrList list(BaseDescriptions());
    list.AddBoolean(QStringLiteral("WasImageSlide"));
    // Kept only when set: a project that uses neither is written as before.
    list.AddBoolean(QStringLiteral("Guard"), false, QStringLiteral("ConcurrencyGuard"));
    list.AddString(QStringLiteral("CompareRules"));
    return list;
  }();
  return descriptions;
}

TMergeSetupItem::TMergeSetupItem(TPropValueList* projectValues, bool fromFactory)
    : TMergeItemBase(SetupDescriptions(), projectValues, fromFactory) {}

TMergeSetupItem::~TMergeSetupItem() = default;

// Objects get the same notify setting as the values, so a view project hears of changes to either.
void TMergeSetupItem::SetProject(TPrjData* project) {
  TMergeItemBase::SetProject(project);
  const bool notify = project && project->IsViewProject();
  for (int i = 0; i < FObjects.Count(); ++i) FObjects.Items(i)->SetNotifyOnChange(notify);
}

TRVObject* TMergeSetupItem::GetObject(int index) const {
  QB_ASSERT(index >= 0 && index < FObjects.Count());
  return FObjects.Items(index);
}

bool TMergeSetupItem::HasLookupFor(const QString& fieldName) const {
  for (int i = 0; i < FObjects.Count(); ++i)
    if (auto* lookup = dynamic_cast<TRVLookupObject*>(FObjects.Items(i)))
      if (lookup->FieldName() == fieldName) return true;
  return false;
}

// Add returns the new index, which Items turns back into the object; the item becomes the object's
// owner.
TRVObject* TMergeSetupItem::AddLookup(int type, TRVObject* parent) {
  TRVObject* object = FObjects.Items(FObjects.Add(TRVObject::CreateObject(type, this)));
  object->SetParentObject(parent);
  return object;
}

void TMergeSetupItem::LoadFromIni(const TFastMemIniFile& ini, int node, bool flag, int object) {
  TMergeItemBase::LoadFromIni(ini, node, flag, object);
  LoadObjectsFromIni(ini, node);
}

// Node -1 reads the section Nodes0; a missing ObjectCount loads no objects. Links resolve in a
// second pass so an object may refer to one that comes later in the list.
void TMergeSetupItem::LoadObjectsFromIni(const TFastMemIniFile& ini, int node) {
  FObjects.Clear();
  const QString section = QStringLiteral("Nodes") + QString::number(node == -1 ? 0 : node);
  const int count = ini.ReadInteger(section, QStringLiteral("ObjectCount"), 0);
  for (int j = 0; j < count; ++j) {
    const int type = TRVObject::ReadType(ini, node, j);
    TRVObject* object = FObjects.Items(FObjects.Add(TRVObject::CreateObject(type, this)));
    object->LoadFromIni(ini, node, j);
  }
  for (int j = 0; j < FObjects.Count(); ++j) FObjects.Items(j)->ResolveLinks();
}

void TMergeSetupItem::SaveObjectsToIni(TFastMemIniFile& ini, int node) {
  ini.WriteInteger(QStringLiteral("Nodes") + QString::number(node == -1 ? 0 : node), QStringLiteral("ObjectCount"),
                   FObjects.Count());
  for (int j = 0; j < FObjects.Count(); ++j) FObjects.Items(j)->SaveToIni(ini, node, j);
}

// Copies are all made before any link is set, so a parent or anchor at a later position already
// has its copy. A link to an object outside the source's list becomes null; a source that is no
// setup item leaves no objects.
void TMergeSetupItem::Assign(const TMergeItemBase& item) {
  TMergeItemBase::Assign(item);
  FObjects.Clear();
  const auto* source = dynamic_cast<const TMergeSetupItem*>(&item);
  if (!source) return;
  for (int j = 0; j < source->FObjects.Count(); ++j) {
    const TRVObject* from = source->FObjects.Items(j);
    TRVObject* to = FObjects.Items(FObjects.Add(TRVObject::CreateObject(from->ObjectType(), this)));
    to->Assign(*from);
  }
  // Parent and anchors point to the copies at the same positions.
  auto mapped = [&](const TRVObject* object) -> TRVObject* {
    const int index = object ? source->FObjects.IndexOf(object) : -1;
    return index >= 0 ? FObjects.Items(index) : nullptr;
  };
  for (int j = 0; j < FObjects.Count(); ++j) {
    const TRVObject* from = source->FObjects.Items(j);
    TRVObject* to = FObjects.Items(j);
    to->SetParentObject(mapped(from->ParentObject()));
    for (auto side : {TRVObject::asLeft, TRVObject::asRight, TRVObject::asTop, TRVObject::asBottom})
      to->SetAnchor(side, mapped(from->Anchor(side)));
  }
}

void TMergeSetupItem::Accept(TPrjVisitor& visitor) { visitor.VisitMergeSetupItem(*this); }

// Any modified object makes the item modified even when its own values are clean.
bool TMergeSetupItem::IsModified() const {
  if (TMergeItemBase::IsModified()) return true;
  for (int i = 0; i < FObjects.Count(); ++i)
    if (FObjects.Items(i)->IsModified()) return true;
  return false;
}

// Only clearing reaches the objects; setting true marks just the item's structure.
void TMergeSetupItem::SetModified(bool flag) {
  if (!flag)
    for (int i = 0; i < FObjects.Count(); ++i) FObjects.Items(i)->SetModified(false);
  TMergeItemBase::SetModified(flag);
}
