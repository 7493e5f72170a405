#include "Source/System/ExtraObjects/Utils_RV.h"

#include "Library/quenbyExceptions.h"
#include "Source/Data/MemData_RV.h"
#include "Source/System/Impl/PersistentPropertyList_Prj.h"

void TRVUtils::PropsToRecord(const TPropValueList& list, TMemData& table) {
  QB_ASSERT(table.State() == dsEdit || table.State() == dsInsert);
  const TPropDescrList& descriptions = list.Descriptions();
  for (int i = 0; i < descriptions.Count(); ++i) {
    const TPropDescr& descr = *descriptions.Items(i);
    TField* field = table.FindField(descr.Name);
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
        const qint32 number = descr.Kind == PropKind::Integer ? value.GetInteger() : value.GetInteger2();
        if (field->IsNull() || field->AsLargeInt() != number) field->SetValue(qlonglong(number));
        break;
      }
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
  for (int f = 1; f < table.FieldCount(); ++f) {
    const TField& field = table.Fields(f);
    if (excludedNames.contains(field.FieldName, Qt::CaseInsensitive)) continue;
    if (field.FieldKind != fkData && !includeCalculated) continue;
    // An unknown name is an assertion failure "Property "<name>" not found".
    TPropValue* value = list.FindValue(field.FieldName);
    const int index = list.Descriptions().IndexOf(field.FieldName);
    switch (list.Descriptions().Items(index)->Kind) {
      case PropKind::Text: value->SetText(field.AsString()); break;
      case PropKind::Integer: value->SetInteger(qint32(field.AsLargeInt())); break;
      case PropKind::Integer2: value->SetInteger2(qint32(field.AsLargeInt())); break;
      default: value->SetBoolean(field.AsBoolean()); break;
    }
  }
}
