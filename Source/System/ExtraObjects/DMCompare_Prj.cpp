/*
 * Implements the comparison rules that work on whole in-memory tables: splitting a key
 * specification, deciding whether two cells or two rows differ, counting rows whose key does not
 * single them out, and finding a row's partner in the other table. Cell comparison takes typed
 * storage first and falls back to normalised decimals, numbers, timestamps, QVariant values and
 * display text. TRowDiffer batches RowDiffers: a TMemRowComparer built over the same pairs filters
 * rows pair by pair, and ValuesDiffer runs only where that does not settle a pair. TPartnerMatcher
 * searches through a TMemLocator when both key sides keep one data kind, and otherwise through
 * LocateRow checked by KeyTextsEqual.
 */
#include "Source/System/ExtraObjects/DMCompare_Prj.h"

#include "Source/Data/MemColumn_RV.h"
#include "Source/Data/MemData_RV.h"
#include "Source/Data/MemLocator_RV.h"

#include "Library/quenbyExceptions.h"

#include <QVariantList>
#include <algorithm>
#include <cmath>

// Semicolons plus one, so blanks count as fields: "A;B" gives 2 and "A;;B" gives 3.
int KeyFieldCount(const QString& spec) { return spec.isEmpty() ? 0 : int(spec.count(QLatin1Char(';'))) + 1; }

// Skips index semicolons and returns the text up to the next one; an index past the last field
// gives an empty string. For "A;B;C" and index 1, start ends at 2, end is 3, and mid(2, 1) is "B".
QString KeyFieldName(const QString& spec, int index) {
  qsizetype start = 0;
  for (int i = 0; i < index; ++i) {
    const qsizetype semi = spec.indexOf(QLatin1Char(';'), start);
    if (semi < 0) return QString();
    start = semi + 1;
  }
  const qsizetype end = spec.indexOf(QLatin1Char(';'), start);
  return end < 0 ? spec.mid(start) : spec.mid(start, end - start);
}

namespace {

// A decimal text without exponent, written without sign of zero, leading zeros and trailing
// fraction zeros; false when it is no such text.
bool NormalDecimal(QStringView text, QString& out) {
  // Example: " -007.50" trims, loses its sign into negative, splits into "007" and "50", and is
  // written as "-7.5"; "1e5" fails on the 'e', so callers fall back to reading it as a double.
  text = text.trimmed();
  bool negative = false;
  if (!text.isEmpty() && (text[0] == QLatin1Char('-') || text[0] == QLatin1Char('+'))) {
    negative = text[0] == QLatin1Char('-');
    text = text.mid(1);
  }
  const qsizetype dot = text.indexOf(QLatin1Char('.'));
  QStringView whole = dot < 0 ? text : text.left(dot);
  QStringView fraction = dot < 0 ? QStringView() : text.mid(dot + 1);
  // A lone sign or "." has no digits on either side and is rejected.
  if (whole.isEmpty() && fraction.isEmpty()) return false;
  for (QChar c : whole)
    if (!c.isDigit()) return false;
  for (QChar c : fraction)
    if (!c.isDigit()) return false;
  while (!whole.isEmpty() && whole[0] == QLatin1Char('0')) whole = whole.mid(1);
  while (!fraction.isEmpty() && fraction.back() == QLatin1Char('0')) fraction.chop(1);
  out.clear();
  // The minus is dropped when nothing is left, so "-0.00" and "0" both become "0".
  if (negative && (!whole.isEmpty() || !fraction.isEmpty())) out += QLatin1Char('-');
  out += whole.isEmpty() ? QStringLiteral("0") : whole.toString();
  if (!fraction.isEmpty()) out += QLatin1Char('.') + fraction.toString();
  return true;
}

// Reads the trimmed text as a double, exponents included; false when it is no number.
bool NumberOfText(QStringView text, double& out) {
  bool ok = false;
  out = text.trimmed().toDouble(&ok);
  return ok;
}

bool NumberOfCell(QAnyStringView text, double& out) {
  return WithUtf16(text, [&](QStringView v) { return NumberOfText(v, out); });
}

bool StampOfText(QAnyStringView text, TTimeStamp& out) {
  return WithUtf16(text, [&](QStringView v) { return TTimeStamp::FromIsoText(v, out); });
}

bool IsNumberKind(TStorageKind kind) { return kind == skInt64 || kind == skDouble || kind == skDecimal || kind == skBool; }

// Any other kind, decimals included, is read from its text, and text that does not read as a
// number counts as 0 here.
double NumberAt(const TMemData& t, int row, int field, TStorageKind kind) {
  switch (kind) {
    case skInt64: return double(t.Int64At(row, field));
    case skDouble: return t.DoubleAt(row, field);
    case skBool: return t.BoolAt(row, field) ? 1 : 0;
    default: {
      double value = 0;
      NumberOfCell(t.TextAt(row, field), value);
      return value;
    }
  }
}

// The typed rule on values that came through QVariant (lookup and calculated fields).
bool VariantsDiffer(const QVariant& a, const QVariant& b) {
  // Exactly one null differs; two nulls are equal.
  if (a.isNull() != b.isNull()) return true;
  if (a.isNull()) return false;
  const int ta = a.metaType().id(), tb = b.metaType().id();
  auto isText = [](int t) { return t == QMetaType::QString; };
  auto isNumber = [](int t) {
    return t == QMetaType::LongLong || t == QMetaType::Int || t == QMetaType::Double || t == QMetaType::Bool ||
           t == QMetaType::ULongLong || t == QMetaType::UInt;
  };
  if (isText(ta) && isText(tb)) return a.toString() != b.toString();
  if (isNumber(ta) && isNumber(tb)) {
    // A double on either side compares as double; otherwise both compare as 64-bit integers, so 1
    // and true are equal.
    if (ta == QMetaType::Double || tb == QMetaType::Double) return a.toDouble() != b.toDouble();
    return a.toLongLong() != b.toLongLong();
  }
  if ((isText(ta) && isNumber(tb)) || (isNumber(ta) && isText(tb))) {
    double x = 0;
    // Text that does not read as a number always differs from a number.
    if (!NumberOfText(isText(ta) ? a.toString() : b.toString(), x)) return true;
    return x != (isText(ta) ? b.toDouble() : a.toDouble());
  }
  // Other types of the same kind use QVariant equality; mixed leftovers compare by their string
  // form.
  if (ta == tb) return a != b;
  return a.toString() != b.toString();
}

}  // namespace

bool ValuesDiffer(const TMemData& a, int rowA, int fieldA, const TMemData& b, int rowB, int fieldB) {
  const TField& fa = a.Fields(fieldA);
  const TField& fb = b.Fields(fieldB);
  // Any non-data field (lookup or calculated) goes through the QVariant rule instead of the
  // storage.
  if (fa.FieldKind != fkData || fb.FieldKind != fkData) return VariantsDiffer(a.ValueAt(rowA, fieldA), b.ValueAt(rowB, fieldB));
  const bool na = a.IsNullAt(rowA, fieldA), nb = b.IsNullAt(rowB, fieldB);
  if (na != nb) return true;
  if (na) return false;
  const TStorageKind ka = fa.StorageKind(), kb = fb.StorageKind();
  if (ka == kb) {
    switch (ka) {
      case skInt64: return a.Int64At(rowA, fieldA) != b.Int64At(rowB, fieldB);
      case skDouble: return !SameDouble(a.DoubleAt(rowA, fieldA), b.DoubleAt(rowB, fieldB));
      case skBool: return a.BoolAt(rowA, fieldA) != b.BoolAt(rowB, fieldB);
      case skText: return a.TextAt(rowA, fieldA) != b.TextAt(rowB, fieldB);
      case skTimeStamp: return a.TimeStampAt(rowA, fieldA) != b.TimeStampAt(rowB, fieldB);
      case skBlob: return a.BytesAt(rowA, fieldA) != b.BytesAt(rowB, fieldB);
      case skDecimal: {
        const QAnyStringView x = a.TextAt(rowA, fieldA), y = b.TextAt(rowB, fieldB);
        // Identical texts are equal without being parsed.
        if (x == y) return false;
        return WithUtf16(x, [&](QStringView wx) {
          return WithUtf16(y, [&](QStringView wy) {
            QString nx, ny;
            // Both plain decimals: their normal forms decide, so "1.50" and "01.5" both become
            // "1.5" and do not differ.
            if (NormalDecimal(wx, nx) && NormalDecimal(wy, ny)) return nx != ny;
            double dx = 0, dy = 0;
            // Otherwise both must read as equal doubles: "1e2" and "100" are equal, while an
            // unreadable text always differs.
            return !(NumberOfText(wx, dx) && NumberOfText(wy, dy) && dx == dy);
          });
        });
      }
      case skNone: return false;
    }
  }
  if (IsNumberKind(ka) && IsNumberKind(kb)) {
    // Integer against boolean compares as integers, without the detour through double.
    if (ka == skInt64 && kb == skBool) return a.Int64At(rowA, fieldA) != (b.BoolAt(rowB, fieldB) ? 1 : 0);
    if (ka == skBool && kb == skInt64) return (a.BoolAt(rowA, fieldA) ? 1 : 0) != b.Int64At(rowB, fieldB);
    return NumberAt(a, rowA, fieldA, ka) != NumberAt(b, rowB, fieldB, kb);
  }
  if ((ka == skText && IsNumberKind(kb)) || (IsNumberKind(ka) && kb == skText)) {
    double x = 0;
    // A text that does not read as a number differs; otherwise it is compared with the number as
    // doubles.
    if (ka == skText) return !NumberOfCell(a.TextAt(rowA, fieldA), x) || x != NumberAt(b, rowB, fieldB, kb);
    return !NumberOfCell(b.TextAt(rowB, fieldB), x) || x != NumberAt(a, rowA, fieldA, ka);
  }
  if ((ka == skText && kb == skTimeStamp) || (ka == skTimeStamp && kb == skText)) {
    TTimeStamp stamp;
    if (ka == skText) return !StampOfText(a.TextAt(rowA, fieldA), stamp) || stamp != b.TimeStampAt(rowB, fieldB);
    return !StampOfText(b.TextAt(rowB, fieldB), stamp) || stamp != a.TimeStampAt(rowA, fieldA);
  }
  // Any remaining pair of kinds is compared by the text the grid would show.
  return a.DisplayTextAt(rowA, fieldA) != b.DisplayTextAt(rowB, fieldB);
}

TKeyProblemCount CountKeyProblems(const TMemData& table, const QString& spec, int maxExamples) {
  TKeyProblemCount count;
  count.Spec = spec;
  const int keys = KeyFieldCount(spec);
  // An empty specification or an inactive table gives all-zero counts.
  if (keys == 0 || !table.Active()) return count;
  std::vector<int> fields;
  for (int i = 0; i < keys; ++i) {
    const TField* f = table.FindField(KeyFieldName(spec, i));
    // Field 0 and status fields are never key fields; a missing or such field stops counting with
    // the counts still zero.
    if (!f || f->Index() == 0 || f->Tag == TField::StatusTag) return count;
    fields.push_back(f->Index());
  }
  const int n = table.RecordCount();
  // Each row with a full key finds the first row with its key; a row that finds another one
  // repeats that row's key.
  const TMemLocator self(table, fields, table, fields);
  // later[r] counts the rows after r that share the key of r, the first row with that key; it
  // stays empty when the locator is not usable, so only null rows are counted then.
  std::vector<int> later(self.Usable() ? size_t(n) : 0, 0);
  // Rows are handled in blocks of 4096, so the row and result buffers keep a fixed size whatever
  // the table size.
  constexpr int Block = 4096;
  std::vector<int> rows(Block), first(Block);
  for (int start = 0; start < n; start += Block) {
    const int m = std::min(Block, n - start);
    int full = 0;
    for (int row = start; row < start + m; ++row) {
      bool null = false;
      // One null key field puts the row among the null rows, and it is never searched.
      for (int f : fields) null = null || table.IsNullAt(row, f);
      if (null) ++count.NullRows;
      else rows[size_t(full++)] = row;
    }
    if (!self.Usable() || full == 0) continue;
    self.FindMany(rows.data(), full, first.data());
    for (int i = 0; i < full; ++i)
      if (first[size_t(i)] >= 0 && first[size_t(i)] != rows[size_t(i)]) ++later[size_t(first[size_t(i)])];
  }
  for (int row = 0; row < int(later.size()); ++row) {
    if (later[size_t(row)] == 0) continue;
    ++count.RepeatedKeys;
    // The first row counts too: a key held by rows 3, 7 and 9 gives later[3] = 2, adding 3 to
    // RepeatedRows and 1 to RepeatedKeys.
    count.RepeatedRows += later[size_t(row)] + 1;
    // Counting goes on past maxExamples; only the example list stops growing.
    if (count.Examples.size() >= maxExamples) continue;
    QStringList parts;
    for (int f : fields) parts << table.DisplayTextAt(row, f);
    // One key field shows its bare text, and a composite key shows as "(1, a)".
    count.Examples << (parts.size() == 1 ? parts.first() : QStringLiteral("(%1)").arg(parts.join(QStringLiteral(", "))));
  }
  return count;
}

namespace {

QString RowsText(int n) { return n == 1 ? QStringLiteral("1 row") : QStringLiteral("%1 rows").arg(n); }

QString SideProblemText(const QString& side, const TKeyProblemCount& c) {
  QStringList parts;
  if (c.NullRows > 0) parts << QStringLiteral("%1 with a null key field").arg(RowsText(c.NullRows));
  if (c.RepeatedRows > 0)
    parts << QStringLiteral("%1 sharing %2 (first: %3)")
                 .arg(RowsText(c.RepeatedRows),
                      c.RepeatedKeys == 1 ? QStringLiteral("1 key") : QStringLiteral("%1 keys").arg(c.RepeatedKeys),
                      c.Examples.join(QStringLiteral("; ")));
  // Example: "Source: 2 rows with a null key field, 3 rows sharing 1 key (first: 7)."
  return QStringLiteral("%1: %2.").arg(side, parts.join(QStringLiteral(", ")));
}

}  // namespace

QString KeyProblemText(const QString& spec, const TKeyProblemCount* source, const TKeyProblemCount* target) {
  // A nullptr side counts as a side without problems.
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

std::vector<std::pair<int, int>> SameNamedFields(const TMemData& a, const TMemData& b) {
  // Status fields are never compared, also not with a user's column that carries their name.
  std::vector<std::pair<int, int>> pairs;
  // Starts at 1, so field 0 of a is never paired.
  for (int f = 1; f < a.FieldCount(); ++f) {
    if (a.Fields(f).Tag == TField::StatusTag) continue;
    // The namesake in b may not be its field 0 or a status field either.
    if (const TField* other = b.FindField(a.Fields(f).FieldName); other && other->Index() != 0 && other->Tag != TField::StatusTag)
      pairs.emplace_back(f, other->Index());
  }
  return pairs;
}

// Stops at the first differing pair; an empty pair list means the rows are equal.
bool RowDiffers(const TMemData& a, int rowA, const TMemData& b, int rowB, const std::vector<std::pair<int, int>>& pairs) {
  for (const auto& [fa, fb] : pairs) {
    // Data cells of one kind: the table compares them typed; decimals that are not plainly
    // equal go on to the fuller rule (blanks, exponents).
    const TField& x = a.Fields(fa);
    const TField& y = b.Fields(fb);
    if (x.FieldKind == fkData && y.FieldKind == fkData && x.StorageKind() == y.StorageKind()) {
      // Equal cells settle the pair; unequal ones settle it as different except for decimals,
      // which go on to ValuesDiffer.
      if (a.SameCellAt(rowA, fa, b, rowB, fb)) continue;
      if (x.StorageKind() != skDecimal) return true;
    }
    if (ValuesDiffer(a, rowA, fa, b, rowB, fb)) return true;
  }
  return false;
}

// ---- TRowDiffer

TRowDiffer::TRowDiffer(const TMemData& a, const TMemData& b, const std::vector<std::pair<int, int>>& pairs)
    : A(a), B(b), FPairs(pairs), FComparer(std::make_unique<TMemRowComparer>(a, b, pairs)) {
  // FPlain holds one entry per entry of FPairs, in the same order, so pair index p means the same
  // pair here and in FComparer.
  for (const auto& [fa, fb] : FPairs) {
    const TField& x = a.Fields(fa);
    const TField& y = b.Fields(fb);
    FPlain.push_back(x.FieldKind == fkData && y.FieldKind == fkData && x.StorageKind() == y.StorageKind() &&
                     x.StorageKind() != skDecimal);
    // One pair with a non-data field on either side makes DataOnly false.
    FDataOnly = FDataOnly && x.FieldKind == fkData && y.FieldKind == fkData;
  }
}

TRowDiffer::~TRowDiffer() = default;

void TRowDiffer::DiffersMany(const int* rowsA, const int* rowsB, int n, quint8* out) const {
  // notSame is indexed by the row's position i, not by its place in which, so it needs n entries.
  std::vector<int> physA(static_cast<size_t>(n)), physB(static_cast<size_t>(n)), which;
  std::vector<quint8> notSame(static_cast<size_t>(n));
  // The visible rows of both sides are translated once by the comparer, and NotSame then reads
  // those translated rows.
  FComparer->PhysRows(true, rowsA, n, physA.data());
  FComparer->PhysRows(false, rowsB, n, physB.data());
  which.reserve(size_t(n));
  for (int i = 0; i < n; ++i) {
    out[i] = 0;
    // Rows without a partner keep 0 and never enter the pair loop.
    if (rowsB[i] >= 0) which.push_back(i);
  }
  // RowDiffers, pair by pair over the rows not yet known to differ: a plain pair whose cells are
  // not the same differs; the others go on to the full rule.
  for (int p = 0; p < int(FPairs.size()) && !which.empty(); ++p) {
    FComparer->NotSame(p, physA.data(), physB.data(), which.data(), int(which.size()), notSame.data());
    size_t kept = 0;
    for (const int i : which) {
      // For a plain pair NotSame is final; for other pairs ValuesDiffer decides, for example
      // decimals written differently or mixed kinds.
      if (notSame[size_t(i)] &&
          (FPlain[size_t(p)] || ValuesDiffer(A, rowsA[i], FPairs[size_t(p)].first, B, rowsB[i], FPairs[size_t(p)].second)))
        out[i] = 1;
      else which[kept++] = i;
    }
    // which keeps only rows still equal, so each later pair tests fewer rows and the loop ends
    // once every row differs.
    which.resize(kept);
  }
}

// ---- TPartnerMatcher

bool KeyTextsEqual(const TMemData& s, int sRow, const std::vector<int>& sFields, const TMemData& k, int kRow,
                   const std::vector<int>& kFields) {
  // Only as many pairs as the shorter list holds are checked.
  for (size_t i = 0; i < sFields.size() && i < kFields.size(); ++i) {
    const TField& sf = s.Fields(sFields[i]);
    const TField& kf = k.Fields(kFields[i]);
    // Pairs of one data kind are skipped: their equality is left to the typed search that found
    // the row.
    if (sf.FieldKind == fkData && kf.FieldKind == fkData && sf.StorageKind() == kf.StorageKind()) continue;
    if (s.IsNullAt(sRow, sFields[i]) || k.IsNullAt(kRow, kFields[i])) return false;
    // An integer 1 against a text "01" reads "1" against "01" and fails.
    if (s.DisplayTextAt(sRow, sFields[i]) != k.DisplayTextAt(kRow, kFields[i])) return false;
  }
  return true;
}

TPartnerMatcher::TPartnerMatcher(const TMemData& search, const TMemData& keySource, const QString& spec, bool requireBoth)
    : S(search), K(keySource), FSpec(spec) {
  const int n = KeyFieldCount(spec);
  for (int i = 0; i < n; ++i) FNames << KeyFieldName(spec, i);
  // A single key uses the whole specification as the field name.
  if (n == 1) {
    const TField* kf = K.FindField(spec);
    const TField* sf = S.FindField(spec);
    // A field missing from K, or from S when both are required, is reported as missing in the
    // source; any other missing S field is reported as missing in the target.
    if (!kf || (requireBoth && !sf)) {
      FUnusable = true;
      FSetupProblem = QStringLiteral("Key field \"%1\" not found in source - cannot locate record").arg(spec);
    } else if (!sf || (requireBoth && !kf)) {
      FUnusable = true;
      FSetupProblem = QStringLiteral("Key field \"%1\" not found in target - cannot locate record").arg(spec);
    } else {
      FKFields.push_back(kf->Index());
      FSFields.push_back(sf->Index());
      // Typed search needs equal storage kinds and a data field on the key-source side.
      FSameKind = kf->StorageKind() == sf->StorageKind() && kf->FieldKind == fkData;
    }
  } else if (n >= 2) {
    for (const QString& name : FNames) {
      const TField* kf = K.FindField(name);
      if (!kf) {
        FSetupProblem = QStringLiteral("Key field \"%1\" not found").arg(name);
        // A field missing from K aborts setup at once; the fields after it are not looked up.
        FSetupAborts = true;
        return;
      }
      const TField* sf = S.FindField(name);
      if (!sf) {
        // Not in the search table: nothing can be located there.
        FUnusable = true;
        FSetupProblem = QStringLiteral("Key field \"%1\" not found in target - cannot locate record").arg(name);
        return;
      }
      FKFields.push_back(kf->Index());
      FSFields.push_back(sf->Index());
      FSameKind = FSameKind && kf->StorageKind() == sf->StorageKind() && kf->FieldKind == fkData;
    }
  }
  // The locator exists only for typed keys on a usable setup; one that reports itself unusable is
  // dropped, and Match then falls back to LocateRow.
  if (FSameKind && !FUnusable && !FSetupAborts && !FKFields.empty()) {
    FLocator = std::make_shared<TMemLocator>(S, FSFields, K, FKFields);
    if (!FLocator->Usable()) FLocator.reset();
  }
}

void TPartnerMatcher::Prepare(bool knownOnly) {
  if (!FLocator) return;
  // knownOnly builds K's search of itself instead of the search into S.
  if (!knownOnly) FLocator->Prepare();
  else {
    if (!FSelfLocator) FSelfLocator = std::make_shared<TMemLocator>(K, FKFields, K, FKFields);
    FSelfLocator->Prepare();
  }
}

void TPartnerMatcher::MatchRange(int first, int count, int* foundRows, quint8* results) {
  int rows[256];
  // Groups of 256 consecutive row numbers; results are written at the group's offset in the
  // caller's arrays.
  for (int done = 0; done < count; done += 256) {
    const int m = std::min(256, count - done);
    for (int j = 0; j < m; ++j) rows[j] = first + done + j;
    MatchRows(rows, m, foundRows + done, results + done);
  }
}

void TPartnerMatcher::MatchRows(const int* rows, int count, int* foundRows, quint8* results) {
  if (count <= 0) return;
  if (!FLocator) {
    // Without a locator each row goes through Match, which also sets NullKeyField.
    for (int i = 0; i < count; ++i) results[i] = quint8(Match(rows[i], foundRows[i]));
    return;
  }
  // Rows with a null key field are unusable; the others are searched together.
  int keyRows[256];
  int at[256];
  int found[256];
  for (int done = 0; done < count;) {
    int m = 0;
    for (; done < count && m < 256; ++done) {
      const int row = rows[done];
      bool null = false;
      for (size_t i = 0; i < FKFields.size() && !null; ++i) null = K.IsNullAt(row, FKFields[i]);
      // Every row gets a result before the search, so rows with a null key keep mrKeyUnusable and
      // row -1.
      foundRows[done] = -1;
      results[done] = quint8(null ? mrKeyUnusable : mrNotFound);
      if (!null) {
        keyRows[m] = row;
        at[m++] = done;
      }
    }
    FLocator->FindMany(keyRows, m, found);
    for (int j = 0; j < m; ++j) {
      // at maps each searched key back to its position in the caller's list.
      foundRows[at[j]] = found[j];
      results[at[j]] = quint8(found[j] >= 0 ? mrFound : mrNotFound);
    }
  }
}

void TPartnerMatcher::MatchRangeKnown(int first, int count, const std::vector<quint8>& known, quint8* results) {
  // Needs the typed search and one known flag per row of K.
  QB_ASSERT(FLocator && known.size() == size_t(K.RecordCount()));
  if (!FSelfLocator) {
    QB_ASSERT(!K.Frozen());  // read by several threads: Prepare(true) made it
    FSelfLocator = std::make_shared<TMemLocator>(K, FKFields, K, FKFields);
  }
  int rows[256];
  int firstOfKey[256];
  for (int done = 0; done < count;) {
    int m = 0;
    for (; done < count && m < 256; ++done) {
      const int row = first + done;
      // A row found by some row of S is found without searching.
      if (known[size_t(row)]) {
        results[done] = quint8(mrFound);
        continue;
      }
      bool null = false;
      for (size_t i = 0; i < FKFields.size() && !null; ++i) null = K.IsNullAt(row, FKFields[i]);
      results[done] = quint8(null ? mrKeyUnusable : mrNotFound);
      if (!null) rows[m++] = row;
    }
    FSelfLocator->FindMany(rows, m, firstOfKey);
    for (int j = 0; j < m; ++j)
      if (firstOfKey[j] >= 0 && firstOfKey[j] != rows[j] && known[size_t(firstOfKey[j])])
        results[rows[j] - first] = quint8(mrFound);
  }
}

TPartnerMatcher::TResult TPartnerMatcher::Match(int kRow, int& foundRow) {
  foundRow = -1;
  FNullField = -1;
  // An empty specification gives mrNotFound, not mrKeyUnusable.
  if (FNames.isEmpty()) return mrNotFound;
  if (FUnusable || FSetupAborts) return mrKeyUnusable;
  const size_t n = FKFields.size();
  for (size_t i = 0; i < n; ++i)
    if (K.IsNullAt(kRow, FKFields[i])) {
      // Records the position of the first null key field within the key, not its field index.
      FNullField = int(i);
      return mrKeyUnusable;
    }
  if (FLocator) {
    foundRow = FLocator->Find(kRow);
    return foundRow >= 0 ? mrFound : mrNotFound;
  }
  // The key as the search table compares it: the typed value when both fields keep the same
  // kind (equal values have equal text), otherwise the text.
  auto keyValue = [&](size_t i) -> QVariant {
    if (FSameKind) return K.ValueAt(kRow, FKFields[i]);
    return K.DisplayTextAt(kRow, FKFields[i]);
  };
  if (n == 1) {
    // A single key searches by S's field name, and a composite key by the whole specification with
    // one value per field.
    foundRow = S.LocateRow(S.Fields(FSFields[0]).FieldName, keyValue(0));
  } else {
    QVariantList values;
    values.reserve(qsizetype(n));
    for (size_t i = 0; i < n; ++i) values.append(keyValue(i));
    foundRow = S.LocateRow(FSpec, values);
  }
  // A located row whose mixed-kind key fields do not read alike is dropped, giving mrNotFound.
  if (foundRow >= 0 && !KeyTextsEqual(S, foundRow, FSFields, K, kRow, FKFields)) foundRow = -1;
  return foundRow >= 0 ? mrFound : mrNotFound;
}
