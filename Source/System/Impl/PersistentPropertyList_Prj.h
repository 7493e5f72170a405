#pragma once
// TPropValueList: the property values of one object, one slot per description of its class. It
// knows which values were given explicitly, tracks modification, reads and writes itself as one
// section of an INI file and copies itself from another list.

#include "Source/System/Impl/PersistentProperty_Prj.h"

#include <memory>
#include <vector>

class TFastMemIniFile;

class TPropValueList {
public:
  // descriptions is shared, not owned, and must outlive the list.
  explicit TPropValueList(const TPropDescrList* descriptions, TPropValueList* parent = nullptr);
  // The same descriptions, Parent and Modified; each non-empty slot gets a new value with the
  // same set state and content.
  TPropValueList(const TPropValueList& other);
  TPropValueList& operator=(const TPropValueList&) = delete;
  virtual ~TPropValueList();

  bool Modified() const { return FModified; }
  // Stores the flag; a list with NotifyOnChange then sends *project modified*, whatever the flag.
  void SetModified(bool flag);

  const TPropDescrList& Descriptions() const { return *FDescriptions; }
  TPropValueList* Parent() const { return FParent; }
  void SetParent(TPropValueList* parent) { FParent = parent; }
  bool Loading() const { return FLoading; }
  bool NotifyOnChange() const { return FNotifyOnChange; }
  void SetNotifyOnChange(bool on) { FNotifyOnChange = on; }

  // The value in that slot, created (not set, empty, 0) when the slot is empty.
  TPropValue* ValueAt(int index) const;
  // ValueAt of the name's position; an unknown name gives nullptr when silent and is an
  // assertion failure "Property "<name>" not found" otherwise.
  TPropValue* FindValue(const QString& name, bool silent = false) const;
  // The slots as they are: SlotValue is nullptr for an empty slot.
  int SlotCount() const { return int(FValues.size()); }
  TPropValue* SlotValue(int index) const;
  // Frees the value in the slot; the property reverts to its default.
  void DiscardSlot(int index);

  // Typed access by position.
  QString GetText(int index) const { return ValueAt(index)->GetText(); }
  qint32 GetInteger(int index) const { return ValueAt(index)->GetInteger(); }
  bool GetBoolean(int index) const { return ValueAt(index)->GetBoolean(); }
  void SetText(int index, const QString& value) { ValueAt(index)->SetText(value); }
  void SetInteger(int index, qint32 value) { ValueAt(index)->SetInteger(value); }
  void SetBoolean(int index, bool value) { ValueAt(index)->SetBoolean(value); }

  // The INI section of a description: its Section for node and object -1, otherwise "Nodes<n>"
  // and, with an object, " Object<m>".
  static QString SectionName(const TPropDescr& description, int node, int object);

  // Reads every description's key; a missing key marks the value set with its content kept
  // (a value that was never set takes its description's default first).
  void LoadFromIni(const TFastMemIniFile& ini, int node, int object);
  // Writes every set, not inherited, stored value that differs from its default (or that is
  // AlwaysWrite or governed by a group switch).
  void SaveToIni(TFastMemIniFile& ini, int node, int object) const;

  // Copies the values of other by name, skipping NotCopied properties; an empty slot of other
  // empties the slot here.
  void AssignValues(const TPropValueList& other);

private:
  bool FModified = false;
  mutable std::vector<std::unique_ptr<TPropValue>> FValues;
  const TPropDescrList* FDescriptions;
  TPropValueList* FParent;
  bool FLoading = false;
  bool FNotifyOnChange = false;
};
