#pragma once
// TRVUtils: copying property values to and from a row of an in-memory table.

#include <QStringList>

class TPropValueList;
class TMemData;

class TRVUtils {
public:
  // The table must be in edit or insert state. For each description of the list, in order, a
  // column of the same name receives the effective value when it differs from what it holds.
  static void PropsToRecord(const TPropValueList& list, TMemData& table);
  // For each column of the table, in column order, other than RecId, the excluded names and
  // (unless includeCalculated) calculated and lookup columns: the property of the same name
  // (which must exist) is set from the column through its kind's setter. An integer beyond the
  // 32 bits of an integer property raises ERVNonFatalError naming the column and the value, and
  // then nothing is copied.
  static void RecordToProps(TPropValueList& list, const TMemData& table, bool includeCalculated,
                            const QStringList& excludedNames = QStringList());
};
