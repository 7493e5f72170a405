#pragma once
// A small schema model of the target database: one table per merge setup item, in the order
// added, with the foreign-key references between them, and the order in which the rows of the
// tables can be deleted: a table comes before every table it references.
//
// Levels: a table that no other table references has level 0; any other table has a level one
// above the highest level of the tables that reference it. So a referencing table always has a
// lower level than the table it references, and deleting level by level from 0 upwards never
// removes a row that a row still to be deleted points to. A table that references itself is
// deleted with one statement, which the database checks as a whole: a self-reference does not
// count for the order. References that go round through two or more tables leave no such
// order: Cycle() names the tables, and Level is an assertion failure then.

#include "Source/Entities/DataBaseSchemaTable_Prj.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class TDataBaseSchema {
public:
  TDataBaseSchema() = default;
  TDataBaseSchema(const TDataBaseSchema&) = delete;
  TDataBaseSchema& operator=(const TDataBaseSchema&) = delete;

  TDataBaseSchemaTable& AddTable(TMergeItemBase* mergeItem, const QString& tableName);
  int TableCount() const { return int(FTables.size()); }
  TDataBaseSchemaTable& Table(int index) const;
  int IndexOf(const TDataBaseSchemaTable* table) const;

  // The table of the name (exact, with case). stopAtFirst: the first of that name; otherwise a
  // second table of the name is an assertion failure.
  TDataBaseSchemaTable* FindTable(const QString& name, bool stopAtFirst) const;

  // True when table can be reached from itself by going, once or more, from a table to one
  // that references it (a table that references itself is in a cycle).
  bool IsInCycle(const TDataBaseSchemaTable* table) const;
  // The tables of one cycle that leaves no delete order (two or more tables, self-references
  // not counted), in the order the references go round; empty when there is none.
  QStringList Cycle() const;
  int Level(const TDataBaseSchemaTable* table) const;
  int CountAtLevel(int level) const;
  // The n-th table (from 0) of the level in list order, or nullptr.
  TDataBaseSchemaTable* TableAtLevel(int level, int n) const;
  // The highest level of any table (-1 for an empty schema).
  int MaxLevel() const;

private:
  // Computes the levels once the tables and references are complete.
  const std::vector<int>& Levels() const;

  std::vector<std::unique_ptr<TDataBaseSchemaTable>> FTables;
  mutable std::vector<int> FLevels;
  mutable size_t FLevelsFor = size_t(-1);  // the reference count the levels were computed for
};
