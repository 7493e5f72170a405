/*
 * Finds, for rows of the key table K, the row of the search table S that has the same key, field
 * by field in the spec's order. The constructor resolves the key names in both tables, records why
 * a key cannot be used, and builds a TMemLocator only when every key pair keeps one storage kind.
 * Otherwise Match falls back to S.LocateRow with typed or text values and confirms the hit with
 * KeyTextsEqual. MatchRows and MatchRangeKnown work in blocks of 256 rows. MatchRangeKnown answers
 * from known hits and uses a locator over K itself.
 */
#include "Source/Engine/KeyMatch_RV.h"

#include "Source/Data/MemData_RV.h"
#include "Source/Data/MemLocator_RV.h"
#include "Source/Engine/KeySpec_RV.h"

#include "Library/quenbyExceptions.h"

#include <QVariantList>
#include <algorithm>

// Pairs of data fields with the same kind are skipped, since they were matched by value. For any
// other pair, a NULL on either side fails, and the display texts must be equal. Only as many
// fields as the shorter list holds are checked.
bool KeyTextsEqual(const TMemData& s, int sRow, const std::vector<int>& sFields, const TMemData& k, int kRow,
                   const std::vector<int>& kFields) {
  for (size_t i = 0; i < sFields.size() && i < kFields.size(); ++i) {
    const TField& sf = s.Fields(sFields[i]);
    const TField& kf = k.Fields(kFields[i]);
    if (sf.FieldKind == fkData && kf.FieldKind == fkData && sf.StorageKind() == kf.StorageKind()) continue;
    if (s.IsNullAt(sRow, sFields[i]) || k.IsNullAt(kRow, kFields[i])) return false;
    if (s.DisplayTextAt(sRow, sFields[i]) != k.DisplayTextAt(kRow, kFields[i])) return false;
  }
  return true;
}

TPartnerMatcher::TPartnerMatcher(const TMemData& search, const TMemData& keySource, const QString& spec, bool requireBoth)
    : S(search), K(keySource), FSpec(spec) {
  const int n = KeyFieldCount(spec);
  for (int i = 0; i < n; ++i) FNames << KeyFieldName(spec, i);
  // With one field, the whole spec is looked up as the field name. requireBoth makes a field
  // missing from either table leave the key unusable.
  if (n == 1) {
    const TField* kf = K.FindField(spec);
    const TField* sf = S.FindField(spec);
    if (!kf || (requireBoth && !sf)) {
      FUnusable = true;
      FSetupProblem = QStringLiteral("Key field \"%1\" not found in source - cannot locate record").arg(spec);
    } else if (!sf || (requireBoth && !kf)) {
      FUnusable = true;
      FSetupProblem = QStringLiteral("Key field \"%1\" not found in target - cannot locate record").arg(spec);
    } else {
      FKFields.push_back(kf->Index());
      FSFields.push_back(sf->Index());
      FSameKind = kf->StorageKind() == sf->StorageKind() && kf->FieldKind == fkData;
    }
  } else if (n >= 2) {
    // The first missing name ends setup. A name missing from K aborts the setup, while a name
    // missing from S only makes the key unusable.
    for (const QString& name : FNames) {
      const TField* kf = K.FindField(name);
      if (!kf) {
        FSetupProblem = QStringLiteral("Key field \"%1\" not found").arg(name);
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
  // The locator is used only for typed, complete keys. It is dropped when it reports itself
  // unusable, which leaves Match on LocateRow.
  if (FSameKind && !FUnusable && !FSetupAborts && !FKFields.empty()) {
    FLocator = std::make_shared<TMemLocator>(S, FSFields, K, FKFields);
    if (!FLocator->Usable()) FLocator.reset();
  }
}

void TPartnerMatcher::Prepare(bool knownOnly) {
  if (!FLocator) return;
  // knownOnly prepares the locator of K over itself, which MatchRangeKnown needs, instead of the
  // locator over S. A matcher with no locator does nothing here.
  if (!knownOnly) FLocator->Prepare();
  else {
    if (!FSelfLocator) {
    QB_ASSERT(!K.Frozen());  // read by several threads: Prepare(true) made it
    FSelfLocator = std::make_shared<TMemLocator>(K, FKFields, K, FKFields);
  }
    FSelfLocator->Prepare();
  }
}

void TPartnerMatcher::MatchRange(int first, int count, int* foundRows, quint8* results) {
  int rows[256];
  for (int done = 0; done < count; done += 256) {
    const int m = std::min(256, count - done);
    for (int j = 0; j < m; ++j) rows[j] = first + done + j;
    MatchRows(rows, m, foundRows + done, results + done);
  }
}

// Without a locator, each row goes through Match. With one, every output is preset to not found or
// key unusable, and the non-null rows of a block are searched together. For rows {5,6,7} with 6
// NULL, keyRows is {5,7} and at is {0,2}, so the found rows land back at indexes 0 and 2.
void TPartnerMatcher::MatchRows(const int* rows, int count, int* foundRows, quint8* results) {
  if (count <= 0) return;
  if (!FLocator) {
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
      foundRows[done] = -1;
      results[done] = quint8(null ? mrKeyUnusable : mrNotFound);
      if (!null) {
        keyRows[m] = row;
        at[m++] = done;
      }
    }
    FLocator->FindMany(keyRows, m, found);
    for (int j = 0; j < m; ++j) {
      foundRows[at[j]] = found[j];
      results[at[j]] = quint8(found[j] >= 0 ? mrFound : mrNotFound);
    }
  }
}

// A row marked in known is found. For any other usable row, the self-locator gives the first row
// of K with the same key, and the row counts as found when that first row is marked. If rows 2 and
// 9 share a key and known[2] is set, row 9 is found too.
void TPartnerMatcher::MatchRangeKnown(int first, int count, const std::vector<quint8>& known, quint8* results) {
  QB_ASSERT(FLocator && known.size() == size_t(K.RecordCount()));
  if (!FSelfLocator) {
    // Building the self-locator here needs K not frozen, so when K is frozen the locator must
    // already exist from Prepare(true).
    QB_ASSERT(!K.Frozen());  // read by several threads: Prepare(true) made it
    FSelfLocator = std::make_shared<TMemLocator>(K, FKFields, K, FKFields);
  }
  int rows[256];
  int firstOfKey[256];
  for (int done = 0; done < count;) {
    int m = 0;
    for (; done < count && m < 256; ++done) {
      const int row = first + done;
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
  // FNullField keeps the key position of the first NULL field, or -1.
  FNullField = -1;
  // An empty spec never matches, and a failed setup makes every row unusable.
  if (FNames.isEmpty()) return mrNotFound;
  if (FUnusable || FSetupAborts) return mrKeyUnusable;
  const size_t n = FKFields.size();
  for (size_t i = 0; i < n; ++i)
    if (K.IsNullAt(kRow, FKFields[i])) {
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
    foundRow = S.LocateRow(S.Fields(FSFields[0]).FieldName, keyValue(0));
  } else {
    QVariantList values;
    values.reserve(qsizetype(n));
    for (size_t i = 0; i < n; ++i) values.append(keyValue(i));
    foundRow = S.LocateRow(FSpec, values);
  }
  // The hit from LocateRow is checked again by text, and a pair of different kinds whose texts
  // differ drops it.
  if (foundRow >= 0 && !KeyTextsEqual(S, foundRow, FSFields, K, kRow, FKFields)) foundRow = -1;
  return foundRow >= 0 ? mrFound : mrNotFound;
}
