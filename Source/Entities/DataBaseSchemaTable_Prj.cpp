/*
 * Keeps a table's outgoing references, each owned through a unique_ptr so a returned reference
 * stays valid as the list grows; References compares by identity.
 */
#include "Source/Entities/DataBaseSchemaTable_Prj.h"

#include "Library/quenbyExceptions.h"

TDataBaseSchemaTableReference& TDataBaseSchemaTable::AddReference(TDataBaseSchemaTable* table) {
  QB_ASSERT(table);
  FReferences.push_back(std::make_unique<TDataBaseSchemaTableReference>(table));
  return *FReferences.back();
}

bool TDataBaseSchemaTable::References(const TDataBaseSchemaTable* table) const {
  for (const auto& reference : FReferences)
    if (reference->Referenced() == table) return true;
  return false;
}

TMergeItemBase* TDataBaseSchemaTable::MergeItem() const {
  QB_ASSERT(FMergeItem);
  return FMergeItem;
}
