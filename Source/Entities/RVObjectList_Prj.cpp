/*
 * Owns the objects of a merge setup item in order; positions are vector indexes, so removing an
 * object shifts every later one down by one.
 */
#include "Source/Entities/RVObjectList_Prj.h"

#include "Library/quenbyExceptions.h"
#include "Source/Entities/RVObject_RV.h"

TRVObjectList::TRVObjectList() = default;

TRVObjectList::~TRVObjectList() { Clear(); }

int TRVObjectList::Add(std::unique_ptr<TRVObject> object) {
  QB_ASSERT(object);
  FItems.push_back(std::move(object));
  return int(FItems.size()) - 1;
}

TRVObject* TRVObjectList::Items(int index) const {
  QB_ASSERT(index >= 0 && index < Count());
  return FItems[size_t(index)].get();
}

int TRVObjectList::IndexOf(const TRVObject* object) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].get() == object) return int(i);
  return -1;
}

void TRVObjectList::Remove(TRVObject* object) {
  const int index = IndexOf(object);
  if (index < 0) return;
  // The removed object stays alive until the remaining objects have dropped their pointers to it,
  // and is freed when this method returns.
  std::unique_ptr<TRVObject> removed = std::move(FItems[size_t(index)]);
  FItems.erase(FItems.begin() + index);
  for (const auto& other : FItems) other->DropReferencesTo(removed.get());
}

// Popping from the back frees the objects last first.
void TRVObjectList::Clear() {
  while (!FItems.empty()) FItems.pop_back();
}
