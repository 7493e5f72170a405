#pragma once
// TRVObject: an object owned by a merge setup item, with its own property values, a position
// and size, a parent object and four anchor objects of the same item. Objects are no windows
// here: only their values and geometry are kept and written. TRVLookupObject, the only kind
// with a meaning, is the lookup definition of one column of the item.

#include "Source/System/Impl/PersistentPropertyList_Prj.h"

#include <QString>
#include <memory>

class TFastMemIniFile;
class TMergeSetupItem;

// Object types of the project file.
namespace RVObjectType {
constexpr int Plain = 0;
constexpr int Lookup = 1;
}  // namespace RVObjectType

class TRVObject {
public:
  enum TAnchorSide { asLeft, asRight, asTop, asBottom };
  // Positions of the object properties.
  enum {
    piObjectType,
    piLeft,
    piTop,
    piWidth,
    piHeight,
    piParentIdx,
    piAnchorLeftObjectIdx,
    piAnchorLeftToRightSide,
    piAnchorRightObjectIdx,
    piAnchorRightToLeftSide,
    piAnchorTopObjectIdx,
    piAnchorTopToBottomSide,
    piAnchorBottomObjectIdx,
    piAnchorBottomToTopSide,
    piObjectCount
  };

  // fromFactory must be true: objects are made by CreateObject only ("This must not be called
  // directly. Use CreateMediaObjectType"). A new object lies at 0, 0 and is 100 wide, 70 high.
  TRVObject(TMergeSetupItem* item, bool fromFactory);
  virtual ~TRVObject();
  TRVObject(const TRVObject&) = delete;
  TRVObject& operator=(const TRVObject&) = delete;

  // Type 0 a TRVObject, 1 a TRVLookupObject, any other a program error "Unknown type" ("45693").
  // The item must be a merge setup item; the object is not yet in its list.
  static std::unique_ptr<TRVObject> CreateObject(int type, TMergeSetupItem* item);
  // The integer under "Type" in the object's section; none (or no number) is an assertion
  // failure "No type found in section <section>".
  static int ReadType(const TFastMemIniFile& ini, int node, int index);
  static const TPropDescrList& ObjectDescriptions();

  virtual QString ClassName() const { return QStringLiteral("TRVObject"); }
  virtual int ObjectType() const { return RVObjectType::Plain; }

  TPropValueList& Values() { return *FValues; }
  const TPropValueList& Values() const { return *FValues; }
  TMergeSetupItem* Item() const { return FItem; }
  void SetNotifyOnChange(bool on) { FValues->SetNotifyOnChange(on); }

  // The geometry of the object (the properties Left, Top, Width and Height are refreshed from it
  // when the object is written).
  int Left() const { return FLeft; }
  int Top() const { return FTop; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  void SetBounds(int left, int top, int width, int height);
  TRVObject* ParentObject() const { return FParentObject; }
  void SetParentObject(TRVObject* parent) { FParentObject = parent; }
  TRVObject* Anchor(TAnchorSide side) const { return FAnchors[side]; }
  void SetAnchor(TAnchorSide side, TRVObject* object) { FAnchors[side] = object; }
  // Forgets every reference to object (it is being removed).
  void DropReferencesTo(const TRVObject* object);

  // The values, then the geometry from them.
  void LoadFromIni(const TFastMemIniFile& ini, int node, int index);
  // Refreshes ObjectType, geometry, ParentIdx and the anchor indexes, then writes the values.
  void SaveToIni(TFastMemIniFile& ini, int node, int index);
  // Sets parent and anchors from ParentIdx and the anchor indexes (after all objects are read).
  void ResolveLinks();
  // Values and bounds; the copy has no parent.
  virtual void Assign(const TRVObject& other);

  bool IsModified() const { return FValues->Modified(); }
  // Clears the values' flag; true is an assertion failure.
  void SetModified(bool flag);
  // Objects size themselves only through their properties: shows "Do not call AdjustBounds".
  void AdjustBounds();

protected:
  TRVObject(const TPropDescrList& descriptions, int type, TMergeSetupItem* item, bool fromFactory);

private:
  int IndexInItem(const TRVObject* object) const;
  TRVObject* ObjectAt(int index) const;

  std::unique_ptr<TPropValueList> FValues;
  TMergeSetupItem* FItem;
  int FLeft = 0;
  int FTop = 0;
  int FWidth = 0;
  int FHeight = 0;
  TRVObject* FParentObject = nullptr;
  TRVObject* FAnchors[4] = {nullptr, nullptr, nullptr, nullptr};
};

class TRVLookupObject : public TRVObject {
public:
  enum {
    piName = piObjectCount,
    piLookupName,
    piFieldName,
    piLookupTableName,
    piLookupKeyFieldName,
    piLookupDisplayFieldName,
    piCustomLookupSQLQuery
  };

  TRVLookupObject(TMergeSetupItem* item, bool fromFactory);
  static const TPropDescrList& LookupDescriptions();

  QString ClassName() const override { return QStringLiteral("TRVLookupObject"); }
  int ObjectType() const override { return RVObjectType::Lookup; }

  QString Name() const { return Values().GetText(piName); }
  void SetName(const QString& value) { Values().SetText(piName, value); }
  QString LookupName() const { return Values().GetText(piLookupName); }
  void SetLookupName(const QString& value) { Values().SetText(piLookupName, value); }
  QString FieldName() const { return Values().GetText(piFieldName); }
  void SetFieldName(const QString& value) { Values().SetText(piFieldName, value); }
  QString LookupTableName() const { return Values().GetText(piLookupTableName); }
  void SetLookupTableName(const QString& value) { Values().SetText(piLookupTableName, value); }
  QString LookupKeyFieldName() const { return Values().GetText(piLookupKeyFieldName); }
  void SetLookupKeyFieldName(const QString& value) { Values().SetText(piLookupKeyFieldName, value); }
  QString LookupDisplayFieldName() const { return Values().GetText(piLookupDisplayFieldName); }
  void SetLookupDisplayFieldName(const QString& value) { Values().SetText(piLookupDisplayFieldName, value); }
  QString CustomLookupSQLQuery() const { return Values().GetText(piCustomLookupSQLQuery); }
  void SetCustomLookupSQLQuery(const QString& value) { Values().SetText(piCustomLookupSQLQuery, value); }

  // Name when not empty, else "<FieldName> -> <LookupTableName>.<LookupKeyFieldName>: <LookupDisplayFieldName>".
  QString DisplayText() const;
};
