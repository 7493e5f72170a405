/*
 * Holds the tables of a schema in order and answers questions about the graph their references
 * form: cycles and levels. ReferencedBy inverts the references into lists of referencing tables
 * per position, which Cycle and Levels walk without recursion. Levels caches its result and
 * recomputes it when the count of tables plus references changes. It asserts that the schema has
 * no cycle.
 */
#include "Source/Entities/DataBaseSchema_Prj.h"

#include "Library/quenbyExceptions.h"

#include <algorithm>

namespace {

// The tables that reference table i (self-references left out), by position.
std::vector<std::vector<int>> ReferencedBy(const TDataBaseSchema& schema) {
  const int n = schema.TableCount();
  std::vector<std::vector<int>> by(static_cast<size_t>(n));
  for (int child = 0; child < n; ++child) {
    const TDataBaseSchemaTable& t = schema.Table(child);
    for (int r = 0; r < t.ReferenceCount(); ++r) {
      const int parent = schema.IndexOf(t.Reference(r).Referenced());
      // References to tables outside this schema and self-references are dropped, and a child that
      // references the same parent twice is listed once.
      if (parent < 0 || parent == child) continue;
      std::vector<int>& list = by[size_t(parent)];
      if (std::find(list.begin(), list.end(), child) == list.end()) list.push_back(child);
    }
  }
  return by;
}

size_t ReferenceTotal(const TDataBaseSchema& schema) {
  // Tables plus references: the stamp Levels keeps to tell whether its cached result is stale.
  size_t total = size_t(schema.TableCount());
  for (int i = 0; i < schema.TableCount(); ++i) total += size_t(schema.Table(i).ReferenceCount());
  return total;
}

}  // namespace

TDataBaseSchemaTable& TDataBaseSchema::AddTable(TMergeItemBase* mergeItem, const QString& tableName) {
  FTables.push_back(std::make_unique<TDataBaseSchemaTable>(mergeItem, tableName));
  return *FTables.back();
}

TDataBaseSchemaTable& TDataBaseSchema::Table(int index) const {
  QB_ASSERT(index >= 0 && index < TableCount());
  return *FTables[size_t(index)];
}

int TDataBaseSchema::IndexOf(const TDataBaseSchemaTable* table) const {
  for (size_t i = 0; i < FTables.size(); ++i)
    if (FTables[i].get() == table) return int(i);
  return -1;
}

TDataBaseSchemaTable* TDataBaseSchema::FindTable(const QString& name, bool stopAtFirst) const {
  TDataBaseSchemaTable* found = nullptr;
  for (const auto& table : FTables) {
    if (table->TableName() != name) continue;
    // With stopAtFirst the first namesake wins; otherwise a second table of that name is an
    // assertion failure. Returns nullptr when no table has the name.
    if (stopAtFirst) return table.get();
    QB_ASSERT(!found);
    found = table.get();
  }
  return found;
}

bool TDataBaseSchema::IsInCycle(const TDataBaseSchemaTable* table) const {
  const int start = IndexOf(table);
  QB_ASSERT(start >= 0);
  // Walk from the table to the tables that reference it, and on; the table is in a cycle when
  // the walk comes back to it.
  std::vector<char> seen(FTables.size(), 0);
  std::vector<int> todo{start};
  while (!todo.empty()) {
    const int b = todo.back();
    todo.pop_back();
    for (size_t c = 0; c < FTables.size(); ++c) {
      // References is asked directly, so a table that references itself counts as in a cycle here,
      // unlike in Cycle and Levels.
      if (!FTables[c]->References(FTables[size_t(b)].get())) continue;
      if (int(c) == start) return true;
      if (!seen[c]) {
        seen[c] = 1;
        todo.push_back(int(c));
      }
    }
  }
  return false;
}

QStringList TDataBaseSchema::Cycle() const {
  const std::vector<std::vector<int>> by = ReferencedBy(*this);
  const int n = TableCount();
  // Depth-first search over "is referenced by"; a table met again while still on the path
  // closes a cycle.
  std::vector<char> state(size_t(n), 0);  // 0 new, 1 on the path, 2 done
  std::vector<int> path;
  std::vector<size_t> next;
  for (int root = 0; root < n; ++root) {
    if (state[size_t(root)]) continue;
    path = {root};
    next = {0};
    state[size_t(root)] = 1;
    while (!path.empty()) {
      const int at = path.back();
      if (next.back() < by[size_t(at)].size()) {
        const int to = by[size_t(at)][next.back()++];
        if (state[size_t(to)] == 1) {
          QStringList names;
          // The path from the repeated table on, listed in the order the references go: each
          // table references the one before it in the walk, so the walk is reversed.
          auto from = std::find(path.begin(), path.end(), to);
          // If A references B, B references C and C references A, the walk from A goes A, C, B and
          // meets A again. The list is then B, C, A, each table referencing the next.
          for (auto it = path.end(); it != from;) names << FTables[size_t(*--it)]->TableName();
          return names;
        }
        if (state[size_t(to)] == 0) {
          state[size_t(to)] = 1;
          path.push_back(to);
          next.push_back(0);
        }
      } else {
        state[size_t(at)] = 2;
        path.pop_back();
        next.pop_back();
      }
    }
  }
  return {};
}

const std::vector<int>& TDataBaseSchema::Levels() const {
  const size_t stamp = ReferenceTotal(*this);
  // Cached levels serve while the stamp matches and there is one level per table.
  if (FLevelsFor == stamp && FLevels.size() == FTables.size()) return FLevels;
  // The walk below needs an acyclic graph; a cycle is an assertion failure.
  QB_ASSERT(Cycle().isEmpty());
  const std::vector<std::vector<int>> by = ReferencedBy(*this);
  const int n = TableCount();
  // Longest chain of referencing tables, by a depth-first walk with the results kept.
  std::vector<int> level(size_t(n), -1);
  for (int root = 0; root < n; ++root) {
    if (level[size_t(root)] >= 0) continue;
    std::vector<std::pair<int, size_t>> stack{{root, 0}};
    while (!stack.empty()) {
      auto& [at, i] = stack.back();
      if (i < by[size_t(at)].size()) {
        const int child = by[size_t(at)][i++];
        // Unvisited children are walked first. The parent is revisited after each one and computes
        // its level only once all its children have one.
        if (level[size_t(child)] < 0) stack.push_back({child, 0});
        continue;
      }
      // A table that no one references gets 0, and a parent gets one more than its highest child:
      // C references B and B references A give C 0, B 1, A 2.
      int best = 0;
      for (int child : by[size_t(at)]) best = std::max(best, level[size_t(child)] + 1);
      level[size_t(at)] = best;
      stack.pop_back();
    }
  }
  FLevels = std::move(level);
  FLevelsFor = stamp;
  return FLevels;
}

int TDataBaseSchema::Level(const TDataBaseSchemaTable* table) const {
  const int index = IndexOf(table);
  QB_ASSERT(index >= 0);
  return Levels()[size_t(index)];
}

int TDataBaseSchema::CountAtLevel(int level) const {
  const std::vector<int>& levels = Levels();
  return int(std::count(levels.begin(), levels.end(), level));
}

TDataBaseSchemaTable* TDataBaseSchema::TableAtLevel(int level, int n) const {
  const std::vector<int>& levels = Levels();
  for (size_t i = 0; i < levels.size(); ++i)
    if (levels[i] == level && n-- == 0) return FTables[i].get();
  return nullptr;
}

int TDataBaseSchema::MaxLevel() const {
  const std::vector<int>& levels = Levels();
  // Returns -1 for a schema with no tables.
  return levels.empty() ? -1 : *std::max_element(levels.begin(), levels.end());
}
