/*
 * Describes the stored properties of plain and lookup objects and moves each object between its
 * property values and its live fields. The values hold what the file holds, links included as
 * positions in the item's object list; the fields hold the geometry and pointers to the parent and
 * anchor objects. LoadFromIni fills the values and geometry, ResolveLinks then turns the stored
 * positions into pointers, and SaveToIni turns the fields back into values before writing.
 * CreateObject builds objects by type and passes fromFactory as true, which the constructors
 * assert.
 */
#include "Source/Entities/RVObject_RV.h"

#include "Library/quenbyDialogs.h"
#include "Library/quenbyError.h"
#include "Library/quenbyMemIniFile.h"
#include "Source/Entities/MergeSetupItem_RV.h"
#include "Source/Entities/PrjData_RV.h"

const TPropDescrList& TRVObject::ObjectDescriptions() {
  // Built once on first call and kept for the program's life, so value lists may keep its address.
  static const TPropDescrList descriptions = [] {
    TPropDescrList list;
    TPropDescr* type = list.AddInteger(QStringLiteral("ObjectType"), true, QStringLiteral("Type"));
    // Type, Width and Height are flagged to be written always.
    type->AlwaysWrite = true;
    list.AddInteger(QStringLiteral("Left"));
    list.AddInteger(QStringLiteral("Top"));
    list.AddInteger(QStringLiteral("Width"), true)->AlwaysWrite = true;
    list.AddInteger(QStringLiteral("Height"), true)->AlwaysWrite = true;
    // A link index of -1 means no object; ObjectAt maps it to nullptr.
    list.AddInteger(QStringLiteral("ParentIdx"), true)->SetDefaultInteger(-1);
    list.AddInteger(QStringLiteral("AnchorLeftObjectIdx"), true)->SetDefaultInteger(-1);
    list.AddBoolean(QStringLiteral("AnchorLeftToRightSide"));
    // As with ObjectType and its key "Type", the third argument is the key in the file, which
    // differs from the property name.
    list.AddInteger(QStringLiteral("AnchorRightObjectIdx"), true, QStringLiteral("AnchorRigthObjectIdx"))->SetDefaultInteger(-1);
    list.AddBoolean(QStringLiteral("AnchorRightToLeftSide"));
    list.AddInteger(QStringLiteral("AnchorTopObjectIdx"), true)->SetDefaultInteger(-1);
    list.AddBoolean(QStringLiteral("AnchorTopToBottomSide"));
    list.AddInteger(QStringLiteral("AnchorBottomObjectIdx"), true)->SetDefaultInteger(-1);
    list.AddBoolean(QStringLiteral("AnchorBottomToTopSide"));
    return list;
  }();
  return descriptions;
}

const TPropDescrList& TRVLookupObject::LookupDescriptions() {
  static const TPropDescrList descriptions = [] {
    // Starting from a copy of the object descriptions keeps their positions, so the lookup
    // properties begin at piObjectCount, as TRVLookupObject's enum expects.
    TPropDescrList list(ObjectDescriptions());
    for (const char* name : {"Name", "LookupName", "FieldName", "LookupTableName", "LookupKeyFieldName", "LookupDisplayFieldName",
                             "CustomLookupSQLQuery"})
      list.AddString(QString::fromLatin1(name));
    return list;
  }();
  return descriptions;
}

TRVObject::TRVObject(TMergeSetupItem* item, bool fromFactory)
    : TRVObject(ObjectDescriptions(), RVObjectType::Plain, item, fromFactory) {}

TRVObject::TRVObject(const TPropDescrList& descriptions, int type, TMergeSetupItem* item, bool fromFactory)
    : FValues(std::make_unique<TPropValueList>(&descriptions)), FItem(item) {
  PRJ_ASSERT_MSG(fromFactory, QStringLiteral("This must not be called directly. Use CreateMediaObjectType"));
  QB_ASSERT(item);
  // Change notifications are on only when the item belongs to a project that is a view project; an
  // item without a project gets none.
  FValues->SetNotifyOnChange(item->Project() && item->Project()->IsViewProject());
  FValues->SetInteger(piObjectType, type);
  // The values are filled from the fields, so a new object holds 0, 0, 100, 70 in both.
  SetBounds(0, 0, 100, 70);
  FValues->SetInteger(piLeft, FLeft);
  FValues->SetInteger(piTop, FTop);
  FValues->SetInteger(piWidth, FWidth);
  FValues->SetInteger(piHeight, FHeight);
  // The link indexes count as given, so that writing the object does not change it.
  for (int index : {piParentIdx, piAnchorLeftObjectIdx, piAnchorRightObjectIdx, piAnchorTopObjectIdx, piAnchorBottomObjectIdx})
    FValues->SetInteger(index, -1);
}

TRVObject::~TRVObject() = default;

TRVLookupObject::TRVLookupObject(TMergeSetupItem* item, bool fromFactory)
    : TRVObject(LookupDescriptions(), RVObjectType::Lookup, item, fromFactory) {}

std::unique_ptr<TRVObject> TRVObject::CreateObject(int type, TMergeSetupItem* item) {
  QB_ASSERT(item);
  switch (type) {
    case RVObjectType::Plain: return std::make_unique<TRVObject>(item, true);
    case RVObjectType::Lookup: return std::make_unique<TRVLookupObject>(item, true);
    default: TqbError::ProgramError(QStringLiteral("Unknown type"), QStringLiteral("45693"));
  }
}

int TRVObject::ReadType(const TFastMemIniFile& ini, int node, int index) {
  const QString section = TPropValueList::SectionName(*ObjectDescriptions().Items(piObjectType), node, index);
  const int type = ini.ReadInteger(section, QStringLiteral("Type"), -1);
  PRJ_ASSERT_MSG(type != -1, QStringLiteral("No type found in section %1").arg(section));
  return type;
}

void TRVObject::SetBounds(int left, int top, int width, int height) {
  FLeft = left;
  FTop = top;
  FWidth = width;
  FHeight = height;
}

void TRVObject::DropReferencesTo(const TRVObject* object) {
  if (FParentObject == object) FParentObject = nullptr;
  for (TRVObject*& anchor : FAnchors)
    if (anchor == object) anchor = nullptr;
}

// Null gives -1, and so does an object not in the item's list.
int TRVObject::IndexInItem(const TRVObject* object) const { return object ? FItem->Objects().IndexOf(object) : -1; }

// An index out of range or pointing at this object itself gives nullptr, so -1 or a self-link
// leaves the link empty.
TRVObject* TRVObject::ObjectAt(int index) const {
  const TRVObjectList& objects = FItem->Objects();
  if (index < 0 || index >= objects.Count()) return nullptr;
  TRVObject* object = objects.Items(index);
  return object == this ? nullptr : object;
}

void TRVObject::LoadFromIni(const TFastMemIniFile& ini, int node, int index) {
  FValues->LoadFromIni(ini, node, index);
  // Links are not resolved here: an index can point to an object read later, so ResolveLinks must
  // run once all objects are in the list.
  SetBounds(FValues->GetInteger(piLeft), FValues->GetInteger(piTop), FValues->GetInteger(piWidth), FValues->GetInteger(piHeight));
}

void TRVObject::SaveToIni(TFastMemIniFile& ini, int node, int index) {
  FValues->SetInteger(piObjectType, ObjectType());
  FValues->SetInteger(piLeft, FLeft);
  FValues->SetInteger(piTop, FTop);
  FValues->SetInteger(piWidth, FWidth);
  FValues->SetInteger(piHeight, FHeight);
  // Pointers become positions at write time, so an object removed earlier (its pointers dropped to
  // nullptr) is written as -1.
  FValues->SetInteger(piParentIdx, IndexInItem(FParentObject));
  FValues->SetInteger(piAnchorLeftObjectIdx, IndexInItem(FAnchors[asLeft]));
  FValues->SetInteger(piAnchorRightObjectIdx, IndexInItem(FAnchors[asRight]));
  FValues->SetInteger(piAnchorTopObjectIdx, IndexInItem(FAnchors[asTop]));
  FValues->SetInteger(piAnchorBottomObjectIdx, IndexInItem(FAnchors[asBottom]));
  FValues->SaveToIni(ini, node, index);
}

void TRVObject::ResolveLinks() {
  // With three objects, ParentIdx 2 gives the third; ParentIdx 5 gives nullptr.
  FParentObject = ObjectAt(FValues->GetInteger(piParentIdx));
  FAnchors[asLeft] = ObjectAt(FValues->GetInteger(piAnchorLeftObjectIdx));
  FAnchors[asRight] = ObjectAt(FValues->GetInteger(piAnchorRightObjectIdx));
  FAnchors[asTop] = ObjectAt(FValues->GetInteger(piAnchorTopObjectIdx));
  FAnchors[asBottom] = ObjectAt(FValues->GetInteger(piAnchorBottomObjectIdx));
}

void TRVObject::Assign(const TRVObject& other) {
  FValues->AssignValues(*other.FValues);
  SetBounds(other.FLeft, other.FTop, other.FWidth, other.FHeight);
  // The parent is reset rather than copied; the copied values still hold the link indexes, from
  // which ResolveLinks can find objects of this item.
  FParentObject = nullptr;
}

void TRVObject::SetModified(bool flag) {
  // Only clearing is supported.
  QB_ASSERT(!flag);
  FValues->SetModified(false);
}

void TRVObject::AdjustBounds() { MessageDlg(QStringLiteral("Do not call AdjustBounds"), mtInformation, mbOK, mrOk); }

QString TRVLookupObject::DisplayText() const {
  // With an empty Name, FieldName "CustID", LookupTableName "Customers", LookupKeyFieldName "ID"
  // and LookupDisplayFieldName "Name", the text is "CustID -> Customers.ID: Name".
  if (!Name().isEmpty()) return Name();
  return QStringLiteral("%1 -> %2.%3: %4").arg(FieldName(), LookupTableName(), LookupKeyFieldName(), LookupDisplayFieldName());
}
