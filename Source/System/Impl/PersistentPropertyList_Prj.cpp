/*
 * Stores one object's property values in lazily filled slots indexed like its description list,
 * and moves them between slots, INI sections and other lists. ValueAt creates a slot's value on
 * first access, so reading through it also fills the slot; SlotValue and SlotCount inspect slots
 * without creating them. LoadFromIni marks every value set, while SaveToIni writes only set,
 * non-inherited values, skipping defaults. The descriptions and the parent are shared pointers,
 * never owned.
 */
#include "Source/System/Impl/PersistentPropertyList_Prj.h"

#include "Library/quenbyMemIniFile.h"
#include "Source/System/Impl/Config_RV.h"
#include "Source/System/Impl/ProjectNotify_Prj.h"

TPropValueList::TPropValueList(const TPropDescrList* descriptions, TPropValueList* parent)
    : FDescriptions(descriptions), FParent(parent) {
  QB_ASSERT(descriptions);
}

TPropValueList::TPropValueList(const TPropValueList& other)
    : FModified(other.FModified), FDescriptions(other.FDescriptions), FParent(other.FParent) {
  // The copy keeps the source's slot layout: empty slots stay empty, and the others get a fresh
  // value with the raw state copied.
  FValues.resize(other.FValues.size());
  for (size_t i = 0; i < other.FValues.size(); ++i) {
    const TPropValue* source = other.FValues[i].get();
    if (!source) continue;
    // A new value is made rather than copied so that it refers to this list and its own index.
    FValues[i] = std::make_unique<TPropValue>(this, int(i));
    FValues[i]->SetRaw(source->IsSet(), source->RawText(), source->RawNumber());
  }
}

TPropValueList::~TPropValueList() = default;

void TPropValueList::SetModified(bool flag) {
  FModified = flag;
  // Notification follows every call, also when the flag is false or unchanged.
  if (FNotifyOnChange) NotifyProjectModified();
}

TPropValue* TPropValueList::ValueAt(int index) const {
  QB_ASSERT(index >= 0 && index < FDescriptions->Count());
  // The vector grows on demand, so there may be fewer slots than descriptions. Reading index 7 of
  // a list with 3 slots resizes it to 8.
  if (size_t(index) >= FValues.size()) FValues.resize(size_t(index) + 1);
  auto& slot = FValues[size_t(index)];
  // FValues is mutable, so even a const list creates values on read.
  if (!slot) slot = std::make_unique<TPropValue>(const_cast<TPropValueList*>(this), index);
  return slot.get();
}

TPropValue* TPropValueList::FindValue(const QString& name, bool silent) const {
  const int index = FDescriptions->IndexOf(name);
  if (index < 0) {
    PRJ_ASSERT_MSG(silent, QStringLiteral("Property \"%1\" not found").arg(name));
    return nullptr;
  }
  return ValueAt(index);
}

TPropValue* TPropValueList::SlotValue(int index) const {
  // Out-of-range indexes give nullptr instead of asserting.
  return index >= 0 && size_t(index) < FValues.size() ? FValues[size_t(index)].get() : nullptr;
}

void TPropValueList::DiscardSlot(int index) {
  if (index >= 0 && size_t(index) < FValues.size()) FValues[size_t(index)].reset();
}

QString TPropValueList::SectionName(const TPropDescr& description, int node, int object) {
  if (node == -1 && object == -1) return description.Section;
  PRJ_ASSERT_MSG(description.Section.isEmpty(),
                 QStringLiteral("Property \"%1\" has its own section and can not be stored in a node").arg(description.Name));
  // Node -1 counts as node 0, and the object part is added only when both node and object are
  // given. For example, node 2 with object 5 gives "Nodes2 Object5", while node -1 with object 5
  // gives "Nodes0".
  QString section = QStringLiteral("Nodes") + QString::number(node == -1 ? 0 : node);
  if (node != -1 && object != -1) section += QStringLiteral(" Object") + QString::number(object);
  return section;
}

void TPropValueList::LoadFromIni(const TFastMemIniFile& ini, int node, int object) {
  QB_ASSERT(node >= -1 && object >= -1);
  FLoading = true;
  // The guard resets FLoading when the loop ends or throws, so an exception cannot leave the list
  // in the loading state.
  struct TEndLoading {
    bool& Flag;
    ~TEndLoading() { Flag = false; }
  } endLoading{FLoading};
  for (int i = 0; i < FDescriptions->Count(); ++i) {
    const TPropDescr& descr = *FDescriptions->Items(i);
    const QString section = SectionName(descr, node, object);
    TPropValue* value = ValueAt(i);
    if (!ini.ValueExists(section, descr.KeyName)) {
      // An absent key was omitted because it held the default: a value that was never set
      // takes its default (when there is one) before it counts as set.
      if (!value->IsSet() && descr.DefaultSet) {
        QString text;
        qint32 number = 0;
        descr.GetDefaultRaw(text, number);
        value->SetRaw(false, text, number);
      }
      // An absent key still marks the value set. For example, a never-set integer with default 5
      // becomes a set 5.
      value->MarkSet(true);
      continue;
    }
    switch (descr.Kind) {
      case PropKind::Text: value->SetText(DecodePropText(ini.ReadString(section, descr.KeyName, QString()))); break;
      // A key whose integer cannot be read falls back to -1; a boolean is true for any non-zero
      // number.
      case PropKind::Integer: value->SetInteger(ini.ReadInteger(section, descr.KeyName, -1)); break;
      case PropKind::Integer2: value->SetInteger2(ini.ReadInteger(section, descr.KeyName, -1)); break;
      default: value->SetBoolean(ini.ReadInteger(section, descr.KeyName, 0) != 0); break;
    }
  }
}

void TPropValueList::SaveToIni(TFastMemIniFile& ini, int node, int object) const {
  QB_ASSERT(node >= -1 && object >= -1);
  // With SaveAllProps, every slot is created through ValueAt before the writing loop runs.
  if (TPrjConfig::Instance().SaveAllProps())
    for (int i = 0; i < FDescriptions->Count(); ++i) ValueAt(i);
  for (size_t i = 0; i < FValues.size(); ++i) {
    const TPropValue* value = FValues[i].get();
    // Empty slots and values that are unset, inherited or NotStored are never written.
    if (!value || !value->IsSet() || value->IsInherited()) continue;
    const TPropDescr& descr = value->Descr();
    if (descr.NotStored) continue;
    // AlwaysWrite and GroupSwitch properties are written even at their default; others are skipped
    // when equal to it. For example, an integer with default 0 that holds 0 writes no key, and
    // LoadFromIni later treats that absence as the default.
    const bool compare = !descr.AlwaysWrite && !descr.GroupSwitch;
    const QString section = SectionName(descr, node, object);
    switch (descr.Kind) {
      case PropKind::Text: {
        const QString text = value->GetText();
        if (compare && text == descr.GetDefaultText()) break;
        ini.WriteString(section, descr.KeyName, EncodePropText(text));
        break;
      }
      case PropKind::Integer: {
        const qint32 number = value->GetInteger();
        if (compare && number == descr.GetDefaultInteger()) break;
        ini.WriteInteger(section, descr.KeyName, number);
        break;
      }
      case PropKind::Integer2: {
        const qint32 number = value->GetInteger2();
        if (compare && number == descr.GetDefaultInteger2()) break;
        ini.WriteInteger(section, descr.KeyName, number);
        break;
      }
      default: {
        const bool flag = value->GetBoolean();
        if (compare && flag == descr.GetDefaultBoolean()) break;
        ini.WriteBool(section, descr.KeyName, flag);
        break;
      }
    }
  }
}

void TPropValueList::AssignValues(const TPropValueList& other) {
  // Iterates the source's slots and resolves each name against this list's descriptions, so the
  // two lists may have different descriptions. Names missing here are skipped.
  for (size_t i = 0; i < other.FValues.size(); ++i) {
    const QString name = other.Descriptions().Items(int(i))->Name;
    const int index = FDescriptions->IndexOf(name);
    if (index < 0) continue;
    if (FDescriptions->Items(index)->NotCopied) continue;
    if (const TPropValue* source = other.FValues[i].get()) ValueAt(index)->Assign(*source);
    else DiscardSlot(index);
  }
}
