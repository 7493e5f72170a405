/*
 * Copies values between a property list and the current row of an in-memory table, matching
 * property names to column names. PropsToRecord writes a column only when it is null or holds a
 * different value. RecordToProps first checks every column it will copy and only then writes, so
 * an out-of-range integer leaves the list unchanged.
 */
#include "Source/System/ExtraObjects/Utils_RV.h"

#include "Library/quenbyExceptions.h"
#include "Source/Data/Errors_RV.h"
#include "Source/Data/MemData_RV.h"
#include "Source/System/Impl/PersistentPropertyList_Prj.h"

#include <limits>
#include <vector>

void TRVUtils::PropsToRecord(const TPropValueList& list, TMemData& table) {
  QB_ASSERT(table.State() == dsEdit || table.State() == dsInsert);
  const TPropDescrList& descriptions = list.Descriptions();
  for (int i = 0; i < descriptions.Count(); ++i) {
    const TPropDescr& descr = *descriptions.Items(i);
    TField* field = table.FindField(descr.Name);
    // Column 0, which RecordToProps also never copies, is not written; neither are missing columns
    // or non-data columns.
    if (!field || field->Index() == 0 || field->FieldKind != fkData) continue;
    const TPropValue& value = *list.ValueAt(i);
    switch (descr.Kind) {
      case PropKind::Text: {
        const QString text = value.GetText();
        if (field->IsNull() || field->AsString() != text) field->SetValue(text);
        break;
      }
      case PropKind::Integer:
      case PropKind::Integer2: {
        // Both integer kinds are 32-bit and are compared against the column as 64-bit through
        // AsLargeInt. So a property holding 7 against a stored 7 writes nothing.
        const qint32 number = descr.Kind == PropKind::Integer ? value.GetInteger() : value.GetInteger2();
        if (field->IsNull() || field->AsLargeInt() != number) field->SetValue(qlonglong(number));
        break;
      }
      // Every kind other than text and the two integer kinds is handled as a boolean.
      default: {
        const bool flag = value.GetBoolean();
        if (field->IsNull() || field->AsBoolean() != flag) field->SetValue(flag);
        break;
      }
    }
  }
}

void TRVUtils::RecordToProps(TPropValueList& list, const TMemData& table, bool includeCalculated,
                             const QStringList& excludedNames) {
  // Each planned copy records the field, the target value and the property kind, so the second
  // loop needs no lookups.
  struct TCopy {
    const TField* Field;
    TPropValue* Value;
    quint8 Kind;
  };
  std::vector<TCopy> copies;
  copies.reserve(size_t(table.FieldCount()));
  // Starts at 1 so column 0 is never copied.
  for (int f = 1; f < table.FieldCount(); ++f) {
    const TField& field = table.Fields(f);
    if (excludedNames.contains(field.FieldName, Qt::CaseInsensitive)) continue;
    if (field.FieldKind != fkData && !includeCalculated) continue;
    // An unknown name is an assertion failure "Property "<name>" not found".
    TPropValue* value = list.FindValue(field.FieldName);
    // The kind is looked up by name again; FindValue above has already asserted that the name
    // exists.
    const quint8 kind = list.Descriptions().Items(list.Descriptions().IndexOf(field.FieldName))->Kind;
    // Integer properties hold 32 bits; a column value beyond them is refused before anything is
    // copied, never cut down to another number.
    if ((kind == PropKind::Integer || kind == PropKind::Integer2) && !field.IsNull()) {
      const qint64 number = field.AsLargeInt();
      if (number < std::numeric_limits<qint32>::min() || number > std::numeric_limits<qint32>::max())
        throw ERVNonFatalError(QStringLiteral("The value %1 of \"%2\" is out of range (%3 to %4).")
                                   .arg(number)
                                   .arg(field.FieldName)
                                   .arg(std::numeric_limits<qint32>::min())
                                   .arg(std::numeric_limits<qint32>::max()));
    }
    copies.push_back({&field, value, kind});
  }
  // This second pass is reached only when no checked column was out of range, so the qint32 casts
  // cannot cut a value. For example, 3000000000 has already raised an error before anything is
  // written.
  for (const TCopy& copy : copies) {
    switch (copy.Kind) {
      case PropKind::Text: copy.Value->SetText(copy.Field->AsString()); break;
      case PropKind::Integer: copy.Value->SetInteger(qint32(copy.Field->AsLargeInt())); break;
      case PropKind::Integer2: copy.Value->SetInteger2(qint32(copy.Field->AsLargeInt())); break;
      default: copy.Value->SetBoolean(copy.Field->AsBoolean()); break;
    }
  }
}
