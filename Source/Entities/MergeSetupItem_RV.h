#pragma once
// TMergeSetupItem: a merge setup item (node kind 6): the base item's properties, WasImageSlide,
// and the objects it owns (lookup definitions).

#include "Source/Entities/MergeItemBase_RV.h"
#include "Source/Entities/RVObjectList_Prj.h"

class TRVObject;

class TMergeSetupItem : public TMergeItemBase {
public:
  enum { piWasImageSlide = piBaseCount, piGuard, piCompareRules };

  TMergeSetupItem(TPropValueList* projectValues, bool fromFactory);
  ~TMergeSetupItem() override;
  static const TPropDescrList& SetupDescriptions();

  QString ClassName() const override { return QStringLiteral("TMergeSetupItem"); }
  int ClassKind() const override { return NodeKind::MergeSetupItem; }
  void SetProject(TPrjData* project) override;

  bool WasImageSlide() const { return FValues->GetBoolean(piWasImageSlide); }
  void SetWasImageSlide(bool value) { FValues->SetBoolean(piWasImageSlide, value); }
  // UPDATE and DELETE statements also require the old values of the compared columns, and a run
  // checks that each changed exactly one row (key "ConcurrencyGuard", written only when on).
  bool Guard() const { return FValues->GetBoolean(piGuard); }
  void SetGuard(bool value) { FValues->SetBoolean(piGuard, value); }
  // The item's compare rules as text (TCompareRules, key "CompareRules", written only when some
  // rule is set).
  QString CompareRules() const { return FValues->GetText(piCompareRules); }
  void SetCompareRules(const QString& value) { FValues->SetText(piCompareRules, value); }

  TRVObjectList& Objects() { return FObjects; }
  const TRVObjectList& Objects() const { return FObjects; }
  int ObjectCount() const { return FObjects.Count(); }
  // An index at or beyond the count is an assertion failure.
  TRVObject* GetObject(int index) const;
  // Some lookup object's FieldName equals fieldName exactly.
  bool HasLookupFor(const QString& fieldName) const override;
  // Creates an object of the type (RVObjectType) for this item, appends it with the given parent
  // object (or none) and returns it.
  TRVObject* AddLookup(int type, TRVObject* parent = nullptr);

  // The values, then the objects: ObjectCount from the node section and each object's section.
  void LoadFromIni(const TFastMemIniFile& ini, int node, bool flag, int object) override;
  void LoadObjectsFromIni(const TFastMemIniFile& ini, int node);
  // Writes ObjectCount into the node section and each object into its own section.
  void SaveObjectsToIni(TFastMemIniFile& ini, int node);
  // The values (Kind excluded); the objects are replaced by copies of item's objects when item is
  // a merge setup item, their links kept by position.
  void Assign(const TMergeItemBase& item) override;
  void Accept(TPrjVisitor& visitor) override;
  bool IsModified() const override;
  void SetModified(bool flag) override;

private:
  TRVObjectList FObjects;
};
