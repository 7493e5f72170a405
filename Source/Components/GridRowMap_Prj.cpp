/*
 * Builds the order in which a grid shows a table's rows. Each row is first tested against filter
 * matchers: OR within a field, AND across fields. The kept rows are then stably sorted by the sort
 * field's keys, and after that stably sorted by the grouping field's keys, so runs of equal group
 * values become groups. TGridSortKeys turns a column into integers, doubles, timestamps or rank
 * bytes once, so comparisons while sorting read no cells. The resulting map lists table rows in
 * display order, with negative entries for group captions, and gives the display position of every
 * table row.
 */
#include "Source/Components/GridRowMap_Prj.h"

#include <QCollator>
#include <algorithm>
#include <array>
#include <type_traits>
#include <cstring>

namespace {

// The collation rank of each printable ASCII character in the locale's case-insensitive order:
// for texts made of them alone, comparing ranks character by character gives the collator's
// order (no contractions or expansions among them), without a sort key per row.
const std::array<quint8, 128>& AsciiRanks() {
  // Built once on first use, with the default QCollator of that moment; a later locale change is
  // not seen.
  static const std::array<quint8, 128> ranks = [] {
    std::array<quint8, 128> r{};
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<char16_t> chars;
    for (char16_t c = 32; c < 127; ++c) chars.push_back(c);
    // Characters outside 32..126 keep rank 0 but never reach the table, since BuildAscii rejects
    // texts containing them.
    const auto cmp = [&](char16_t a, char16_t b) { return collator.compare(QStringView(&a, 1), QStringView(&b, 1)); };
    // The stable sort keeps characters the collator holds equal next to each other, as one run.
    std::stable_sort(chars.begin(), chars.end(), [&](char16_t a, char16_t b) { return cmp(a, b) < 0; });
    quint8 rank = 1;
    for (size_t i = 0; i < chars.size(); ++i) {
      // The rank rises only where neighbours differ, so each run of equal characters shares one
      // rank; the 95 characters need at most 95 ranks, which fits a quint8.
      if (i > 0 && cmp(chars[i - 1], chars[i]) != 0) ++rank;
      r[chars[i]] = rank;
    }
    return r;
  }();
  return ranks;
}

}  // namespace

// ---- Sort keys

TGridSortKeys::TGridSortKeys(const TMemData& table, int field) {
  const int n = table.RecordCount();
  // FNull holds one flag per row for every kind; the value vectors of the other kinds stay empty,
  // and Compare reads only the one for FKind.
  FNull.assign(size_t(n), 0);
  const TField& f = table.Fields(field);
  switch (f.StorageKind()) {
    case skInt64:
    case skBool:
      FKind = kInt;
      FInts.resize(size_t(n));
      for (int r = 0; r < n; ++r) {
        // A NULL row is flagged and skipped; its key slot keeps zero, and Compare checks the flags
        // before it reads any key.
        if ((FNull[size_t(r)] = table.IsNullAt(r, field))) continue;
        // Booleans key as 0 and 1, so false sorts before true.
        FInts[size_t(r)] = f.StorageKind() == skBool ? qint64(table.BoolAt(r, field)) : table.Int64At(r, field);
      }
      break;
    case skDouble:
    case skDecimal:
      FKind = kDouble;
      FDoubles.resize(size_t(n));
      for (int r = 0; r < n; ++r) {
        if ((FNull[size_t(r)] = table.IsNullAt(r, field))) continue;
        // Decimals stored as text are parsed; a text that does not parse keys as 0.
        FDoubles[size_t(r)] =
            f.StorageKind() == skDouble ? table.DoubleAt(r, field) : table.TextAt(r, field).toString().toDouble();
      }
      break;
    case skTimeStamp:
      FKind = kTime;
      FTimes.resize(size_t(n));
      for (int r = 0; r < n; ++r)
        if (!(FNull[size_t(r)] = table.IsNullAt(r, field))) FTimes[size_t(r)] = table.TimeStampAt(r, field);
      break;
    case skText:
      // Texts of printable ASCII alone get rank bytes; any other character, or too many bytes for
      // 32-bit offsets, falls back to collator ranks kept as integers.
      if (!BuildAscii(table, field, n)) BuildRanks(table, field, n);
      break;
    default: FKind = kNone;
  }
}

bool TGridSortKeys::BuildAscii(const TMemData& table, int field, int n) {
  const auto& ranks = AsciiRanks();
  FKind = kAscii;
  // Row r's bytes are FBytes[FOffsets[r] .. FOffsets[r+1]]; a NULL row has an empty span, and the
  // extra entry holds the end of the last row.
  FOffsets.resize(size_t(n) + 1);
  // The keys take one byte per character: sized once, so that no growing copy doubles the memory
  // while they are built.
  size_t total = 0;
  for (int r = 0; r < n; ++r)
    if (!table.IsNullAt(r, field)) total += size_t(table.TextAt(r, field).size());
  // The offsets are quint32, so a total near 4 GiB would wrap them; the build gives up before
  // anything is allocated.
  if (total > 0xFFFFFFF0u) {
    FOffsets = {};
    return false;
  }
  FBytes.reserve(total);
  bool ascii = true;
  // The loop stops after the first row holding a character outside 32..126; the return in the
  // visitor only leaves that row's text.
  for (int r = 0; r < n && ascii; ++r) {
    FOffsets[size_t(r)] = quint32(FBytes.size());
    if ((FNull[size_t(r)] = table.IsNullAt(r, field))) continue;
    table.TextAt(r, field).visit([&](auto view) {
      for (auto ch : view) {
        uint c;
        // UTF-16 views yield QChar, the other views yield bytes; a byte is read unsigned, so
        // anything above 127, including every multi-byte UTF-8 sequence, fails the printable test.
        if constexpr (std::is_same_v<decltype(ch), QChar> || std::is_same_v<decltype(ch), QLatin1Char>) c = ch.unicode();
        else c = uint(uchar(ch));
        if (c < 32 || c > 126) {
          ascii = false;
          return;
        }
        FBytes.push_back(char(ranks[c]));
      }
    });
  }
  FOffsets[size_t(n)] = quint32(FBytes.size());
  // On failure the partial keys are released for BuildRanks, which sets every FNull flag again.
  if (!ascii || FBytes.size() > 0xFFFFFFF0u) {
    FBytes = {};
    FOffsets = {};
    return false;
  }
  return true;
}

// Texts beyond printable ASCII: the rows are put in the collator's order once and each row
// keys by its place (equal texts share one).
void TGridSortKeys::BuildRanks(const TMemData& table, int field, int n) {
  // Example: texts "b", "A", "a" and NULL rank 1, 0, 0, with the NULL row carrying only its flag.
  FKind = kInt;
  FInts.assign(size_t(n), 0);
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  std::vector<QString> texts;
  texts.resize(size_t(n));
  std::vector<int> order;
  order.reserve(size_t(n));
  for (int r = 0; r < n; ++r) {
    if ((FNull[size_t(r)] = table.IsNullAt(r, field))) continue;
    texts[size_t(r)] = table.TextAt(r, field).toString();
    order.push_back(r);
  }
  // std::sort is enough here: rows the collator calls equal get one rank whatever their order, and
  // the row order the grid shows comes from the caller's stable sort.
  std::sort(order.begin(), order.end(), [&](int a, int b) { return collator.compare(texts[size_t(a)], texts[size_t(b)]) < 0; });
  qint64 rank = 0;
  for (size_t i = 0; i < order.size(); ++i) {
    if (i > 0 && collator.compare(texts[size_t(order[i - 1])], texts[size_t(order[i])]) != 0) ++rank;
    FInts[size_t(order[i])] = rank;
  }
}

// ---- Filter values

TGridCellMatcher::TGridCellMatcher(const TMemData& table, int field, const QVariant& value)
    : FTable(table), FField(field), FValue(value), FKind(table.Fields(field).StorageKind()) {
  // All three forms are computed once, so Matches converts nothing per row; only the form that
  // suits the field's storage is used.
  FText = value.toString();
  FInt = value.toLongLong();
  FDouble = value.toDouble();
}

bool TGridCellMatcher::Matches(int row) const {
  const bool null = FTable.IsNullAt(row, FField);
  // An invalid or null filter value matches exactly the NULL cells.
  if (!FValue.isValid() || FValue.isNull()) return null;
  if (null) return false;
  switch (FKind) {
    // Text compares exactly, case included, against the stored view, with no QString built per
    // row.
    case skText: return FTable.TextAt(row, FField) == QAnyStringView(FText);
    case skInt64: return FTable.Int64At(row, FField) == FInt;
    case skBool: return FTable.BoolAt(row, FField) == FValue.toBool();
    case skDouble: return FTable.DoubleAt(row, FField) == FDouble;
    default: return FTable.ValueAt(row, FField) == FValue;
  }
}

// ---- The row map

std::shared_ptr<const TGridRowMap> TGridRowOrder::Map(const TMemData& table) const {
  if (!table.Active() || IsEmpty()) return nullptr;
  const int sortField = SortField, groupField = GroupField;
  const int n = table.RecordCount();
  auto map = std::make_shared<TGridRowMap>();
  std::vector<int> rows;
  rows.reserve(size_t(n));
  if (Conditions.empty()) {
    for (int r = 0; r < n; ++r) rows.push_back(r);
  } else {
    // Per column, one of its values; every column.
    std::vector<std::vector<TGridCellMatcher>> byField;
    std::vector<int> fields;
    for (const TCondition& c : Conditions) {
      const int f = c.Field;
      auto it = std::find(fields.begin(), fields.end(), f);
      if (it == fields.end()) {
        fields.push_back(f);
        byField.emplace_back();
        it = fields.end() - 1;
      }
      // Matchers are grouped by field in the order the fields first appear: conditions A=1, B=2,
      // A=3 give [[A=1, A=3], [B=2]].
      byField[size_t(it - fields.begin())].emplace_back(table, f, c.Value);
    }
    for (int r = 0; r < n; ++r) {
      bool keep = true;
      for (const auto& alternatives : byField) {
        bool any = false;
        for (const TGridCellMatcher& m : alternatives)
          if ((any = m.Matches(r))) break;
        if (!(keep = any)) break;
      }
      if (keep) rows.push_back(r);
    }
  }
  if (sortField >= 0) {
    const TGridSortKeys keys(table, sortField);
    if (keys.Sortable()) {
      // Descending flips the comparison, so the stable sort still keeps ties in table order, and
      // NULL rows move to the end.
      if (Order == Qt::AscendingOrder)
        std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) { return keys.Compare(a, b) < 0; });
      else std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) { return keys.Compare(a, b) > 0; });
    }
  }
  if (groupField >= 0) {
    const TGridSortKeys keys(table, groupField);
    // Grouping sorts last and stably, so within each group the rows keep the sort field's order.
    if (keys.Sortable()) std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) { return keys.Compare(a, b) < 0; });
    const TField& f = table.Fields(groupField);
    map->Rows.reserve(rows.size() + 128);
    for (size_t i = 0; i < rows.size();) {
      size_t j = i + 1;
      // Each pass takes the run i..j-1 of equal group keys; a field without keys compares the
      // display texts of neighbours instead, so only adjacent equal texts join one group.
      while (j < rows.size() &&
             (keys.Sortable() ? keys.Compare(rows[i], rows[j]) == 0
                              : table.DisplayTextAt(rows[i], groupField) == table.DisplayTextAt(rows[j], groupField)))
        ++j;
      // Example caption: a field shown as City with value Bergen over 3 rows gives "City : Bergen
      // (3)".
      const QString value =
          table.IsNullAt(rows[i], groupField) ? QStringLiteral("(Blanks)") : table.DisplayTextAt(rows[i], groupField);
      map->GroupTexts << QStringLiteral("%1 : %2 (%3)").arg(f.DisplayName(), value).arg(j - i);
      // GroupRows holds each group row's index in Rows, ascending.
      map->GroupRows.push_back(int(map->Rows.size()));
      // A group row is stored as minus its 1-based caption index, so the first group is -1 and 0
      // stays a table row.
      map->Rows.push_back(-int(map->GroupTexts.size()));
      map->Rows.insert(map->Rows.end(), rows.begin() + qsizetype(i), rows.begin() + qsizetype(j));
      i = j;
    }
  } else {
    map->Rows = std::move(rows);
  }
  // Position maps each table row to its index in Rows; rows filtered out stay -1.
  map->Position.assign(size_t(n), -1);
  for (size_t d = 0; d < map->Rows.size(); ++d)
    if (map->Rows[d] >= 0) map->Position[size_t(map->Rows[d])] = int(d);
  return map;
}
