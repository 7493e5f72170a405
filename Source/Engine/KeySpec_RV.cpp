/*
 * Reads a key specification of field names separated by semicolons, counts for one table the rows
 * whose key does not single them out, and words those counts for the user. CountKeyProblems
 * resolves the names to field indexes and first tries one ascending pass over whole-number keys.
 * If that pass fails, it searches the table against itself with a TMemLocator, a block of rows at
 * a time. KeyProblemText joins the counts of both sides into one message through SideProblemText.
 */
#include "Source/Engine/KeySpec_RV.h"

#include "Source/Data/MemData_RV.h"
#include "Source/Data/MemLocator_RV.h"

#include <algorithm>
#include <vector>

// Each ';' adds one field: "A;B" gives 2, ";" gives two blank names, and "" gives 0.
int KeyFieldCount(const QString& spec) { return spec.isEmpty() ? 0 : int(spec.count(QLatin1Char(';'))) + 1; }

QString KeyFieldName(const QString& spec, int index) {
  qsizetype start = 0;
  // Skips index separators: "A;B;C" with index 1 starts after the first ';' at position 2 and ends
  // at the next ';', giving "B". An index past the last field gives an empty string.
  for (int i = 0; i < index; ++i) {
    const qsizetype semi = spec.indexOf(QLatin1Char(';'), start);
    if (semi < 0) return QString();
    start = semi + 1;
  }
  const qsizetype end = spec.indexOf(QLatin1Char(';'), start);
  return end < 0 ? spec.mid(start) : spec.mid(start, end - start);
}

namespace {

// Whole-number keys that rise strictly from row to row (rows read in key order, the usual case)
// repeat no key, which one pass shows without building an index. Counts the rows with a NULL key
// field into count and returns true when the keys rise; false (count untouched) as soon as one
// does not, or when a key field is not a whole number.
bool CountNullsOfAscendingKeys(const TMemData& table, const std::vector<int>& fields, int maxExamples,
                               TKeyProblemCount& count) {
  // Only stored whole-number data fields can be compared as qint64 values; any other key leaves
  // the decision to the index.
  for (int f : fields)
    if (table.Fields(f).FieldKind != fkData || table.Fields(f).StorageKind() != skInt64) return false;
  const int n = table.RecordCount();
  const size_t width = fields.size();
  std::vector<qint64> previous(width), current(width);
  bool havePrevious = false;
  int nullRows = 0;
  QStringList nullExamples;
  for (int row = 0; row < n; ++row) {
    bool null = false;
    for (size_t k = 0; k < width; ++k) {
      if (table.IsNullAt(row, fields[k])) {
        null = true;
        break;
      }
      current[k] = table.Int64At(row, fields[k]);
    }
    // Rows with a NULL key field are left out of the ascent, so NULLs between rising keys do not
    // stop the pass.
    if (null) {
      if (nullExamples.size() < maxExamples) nullExamples << QStringLiteral("row %1").arg(row + 1);
      ++nullRows;
      continue;
    }
    // Composite keys compare field by field: (1,5) then (2,0) rises, but 2 then 2 again, or 3 then
    // 2, does not.
    if (havePrevious && !std::lexicographical_compare(previous.begin(), previous.end(), current.begin(), current.end()))
      return false;
    previous.swap(current);
    havePrevious = true;
  }
  // Written only on success, so after a failed pass the index path below counts the NULL rows from
  // zero.
  count.NullRows = nullRows;
  count.NullExamples = nullExamples;
  return true;
}

}  // namespace

TKeyProblemCount CountKeyProblems(const TMemData& table, const QString& spec, int maxExamples) {
  TKeyProblemCount count;
  count.Spec = spec;
  const int keys = KeyFieldCount(spec);
  if (keys == 0 || !table.Active()) return count;
  std::vector<int> fields;
  for (int i = 0; i < keys; ++i) {
    const TField* f = table.FindField(KeyFieldName(spec, i));
    // Field 0 and status fields cannot be key fields; the count is returned with Counted false, as
    // when a name is not found.
    if (!f || f->Index() == 0 || f->Tag == TField::StatusTag) return count;
    fields.push_back(f->Index());
  }
  const int n = table.RecordCount();
  if (CountNullsOfAscendingKeys(table, fields, maxExamples, count)) {
    count.Counted = true;
    return count;
  }
  // Each row with a full key finds the first row with its key; a row that finds another one
  // repeats that row's key.
  const TMemLocator self(table, fields, table, fields);
  count.Counted = self.Usable();
  std::vector<int> later(self.Usable() ? size_t(n) : 0, 0);
  constexpr int Block = 4096;
  std::vector<int> rows(Block), first(Block);
  for (int start = 0; start < n; start += Block) {
    const int m = std::min(Block, n - start);
    int full = 0;
    for (int row = start; row < start + m; ++row) {
      bool null = false;
      for (int f : fields) null = null || table.IsNullAt(row, f);
      if (null) {
        if (count.NullExamples.size() < maxExamples) count.NullExamples << QStringLiteral("row %1").arg(row + 1);
        ++count.NullRows;
      } else rows[size_t(full++)] = row;
    }
    if (!self.Usable() || full == 0) continue;
    // first[i] is the first row with rows[i]'s key; a row that finds another row adds one to that
    // row's tally in later.
    self.FindMany(rows.data(), full, first.data());
    for (int i = 0; i < full; ++i)
      if (first[size_t(i)] >= 0 && first[size_t(i)] != rows[size_t(i)]) ++later[size_t(first[size_t(i)])];
  }
  for (int row = 0; row < int(later.size()); ++row) {
    if (later[size_t(row)] == 0) continue;
    ++count.RepeatedKeys;
    // Counts the first row plus every later one: key 7 in rows 2, 5 and 9 gives later[2] = 2, so
    // one repeated key and 3 repeated rows.
    count.RepeatedRows += later[size_t(row)] + 1;
    if (count.Examples.size() >= maxExamples) continue;
    QStringList parts;
    for (int f : fields) parts << table.DisplayTextAt(row, f);
    count.Examples << (parts.size() == 1 ? parts.first() : QStringLiteral("(%1)").arg(parts.join(QStringLiteral(", "))));
  }
  return count;
}

namespace {

QString RowsText(int n) { return n == 1 ? QStringLiteral("1 row") : QStringLiteral("%1 rows").arg(n); }

QString SideProblemText(const QString& side, const TKeyProblemCount& c) {
  QStringList parts;
  if (c.NullRows > 0)
    parts << QStringLiteral("%1 with a null key field (first: %2)")
                 .arg(RowsText(c.NullRows), c.NullExamples.join(QStringLiteral("; ")));
  if (c.RepeatedRows > 0)
    parts << QStringLiteral("%1 sharing %2 (first: %3)")
                 .arg(RowsText(c.RepeatedRows),
                      c.RepeatedKeys == 1 ? QStringLiteral("1 key") : QStringLiteral("%1 keys").arg(c.RepeatedKeys),
                      c.Examples.join(QStringLiteral("; ")));
  // For example: "Source: 3 rows with a null key field (first: row 1; row 4), 2 rows sharing 1 key
  // (first: 7)."
  return QStringLiteral("%1: %2.").arg(side, parts.join(QStringLiteral(", ")));
}

}  // namespace

QString KeyProblemText(const QString& spec, const TKeyProblemCount* source, const TKeyProblemCount* target) {
  const bool inSource = source && source->Any(), inTarget = target && target->Any();
  if (!inSource && !inTarget) return QString();
  QString text = QStringLiteral("The key \"%1\" does not identify every row.").arg(spec);
  if (inSource) text += QLatin1Char(' ') + SideProblemText(QStringLiteral("Source"), *source);
  if (inTarget) text += QLatin1Char(' ') + SideProblemText(QStringLiteral("Target"), *target);
  text += QStringLiteral(
      " These rows are not compared reliably, and no UPDATE or DELETE is written for a key that more than "
      "one target row has.");
  return text;
}
