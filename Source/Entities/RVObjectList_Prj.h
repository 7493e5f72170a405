#pragma once
// TRVObjectList: the ordered objects of a merge setup item; owns them.

#include <memory>
#include <vector>

class TRVObject;

class TRVObjectList {
public:
  TRVObjectList();
  ~TRVObjectList();
  TRVObjectList(const TRVObjectList&) = delete;
  TRVObjectList& operator=(const TRVObjectList&) = delete;

  // Appends the object (which must exist) and returns its position.
  int Add(std::unique_ptr<TRVObject> object);
  int Count() const { return int(FItems.size()); }
  TRVObject* Items(int index) const;
  int IndexOf(const TRVObject* object) const;
  // Frees the object; the others forget their references to it.
  void Remove(TRVObject* object);
  // Frees all, last first.
  void Clear();

private:
  std::vector<std::unique_ptr<TRVObject>> FItems;
};
