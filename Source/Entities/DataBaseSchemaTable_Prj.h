#pragma once
// One table of a database schema model (TDataBaseSchema): its name, the merge setup item it
// stands for, and its references to the tables it points to with foreign keys. A table X
// references a table Y when X holds a foreign key to Y's key: X is the child, Y the parent.

#include <QString>
#include <memory>
#include <vector>

class TMergeItemBase;
class TDataBaseSchemaTable;

// The referenced end of a reference: the parent table (not owned).
class TDataBaseSchemaTableReferencePointBack {
public:
  explicit TDataBaseSchemaTableReferencePointBack(TDataBaseSchemaTable* table) : FTable(table) {}
  TDataBaseSchemaTable* Table() const { return FTable; }

private:
  TDataBaseSchemaTable* FTable;
};

// One reference in the list of the referencing table; owns its point-back object.
class TDataBaseSchemaTableReference {
public:
  explicit TDataBaseSchemaTableReference(TDataBaseSchemaTable* referenced)
      : FPointBack(std::make_unique<TDataBaseSchemaTableReferencePointBack>(referenced)) {}
  TDataBaseSchemaTableReferencePointBack& PointBack() const { return *FPointBack; }
  TDataBaseSchemaTable* Referenced() const { return FPointBack->Table(); }

private:
  std::unique_ptr<TDataBaseSchemaTableReferencePointBack> FPointBack;
};

class TDataBaseSchemaTable {
public:
  TDataBaseSchemaTable(TMergeItemBase* mergeItem, const QString& tableName) : FMergeItem(mergeItem), FTableName(tableName) {}
  TDataBaseSchemaTable(const TDataBaseSchemaTable&) = delete;
  TDataBaseSchemaTable& operator=(const TDataBaseSchemaTable&) = delete;

  // A reference to table, appended to the list.
  TDataBaseSchemaTableReference& AddReference(TDataBaseSchemaTable* table);
  // True when one of the references points to table.
  bool References(const TDataBaseSchemaTable* table) const;
  int ReferenceCount() const { return int(FReferences.size()); }
  TDataBaseSchemaTableReference& Reference(int index) const { return *FReferences.at(size_t(index)); }

  QString TableName() const { return FTableName; }
  void SetTableName(const QString& name) { FTableName = name; }
  // The item; reading it while none is set is an assertion failure.
  TMergeItemBase* MergeItem() const;
  bool HasMergeItem() const { return FMergeItem != nullptr; }
  void SetMergeItem(TMergeItemBase* item) { FMergeItem = item; }

private:
  std::vector<std::unique_ptr<TDataBaseSchemaTableReference>> FReferences;
  TMergeItemBase* FMergeItem;
  QString FTableName;
};
