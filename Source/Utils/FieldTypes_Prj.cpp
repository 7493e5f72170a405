#include "Source/Utils/FieldTypes_Prj.h"

#include "Library/quenbyExceptions.h"
#include "Source/Data/DataTypes_RV.h"

#include <algorithm>
#include <vector>

namespace {

// The tables in use, oldest first.
std::vector<TMemData*>& TablesInUse() {
  static std::vector<TMemData*> tables;
  return tables;
}

void AddFieldType(TMemData& table, TFieldType code, const QString& xmlString, const QString& sqlServerString) {
  table.Append();
  table.FieldByName(QStringLiteral("FieldTypeID")).SetValue(int(code));
  table.FieldByName(QStringLiteral("XMLString")).SetValue(xmlString);
  table.FieldByName(QStringLiteral("SQLServerString")).SetValue(sqlServerString.isEmpty() ? xmlString : sqlServerString);
  table.Post();
}

}  // namespace

void TFieldTypes::FillFieldTypeData(TMemData& table) {
  if (!table.FindField(QStringLiteral("FieldTypeID"))) {
    table.AddField(QStringLiteral("FieldTypeID"), ftInteger);
    table.AddField(QStringLiteral("XMLString"), ftString, 50);
    table.AddField(QStringLiteral("SQLServerString"), ftString, 50);
  }
  table.Close();
  table.Open();
  AddFieldType(table, ftString, QStringLiteral("string"), QStringLiteral("nvarchar"));
  AddFieldType(table, ftSmallint, QStringLiteral("smallint"), QString());
  AddFieldType(table, ftInteger, QStringLiteral("integer"), QString());
  AddFieldType(table, ftBoolean, QStringLiteral("boolean"), QString());
  AddFieldType(table, ftFloat, QStringLiteral("float"), QString());
  AddFieldType(table, ftCurrency, QStringLiteral("currency"), QString());
  AddFieldType(table, ftBCD, QStringLiteral("BCD"), QString());
  AddFieldType(table, ftDate, QStringLiteral("date"), QString());
  AddFieldType(table, ftDateTime, QStringLiteral("datetime"), QString());
  AddFieldType(table, ftWideString, QStringLiteral("string"), QStringLiteral("nvarchar"));
  table.First();
}

TFieldTypes::TUse::TUse(TMemData& table) : FTable(&table) { TablesInUse().push_back(FTable); }

TFieldTypes::TUse::~TUse() {
  std::vector<TMemData*>& tables = TablesInUse();
  tables.erase(std::find(tables.rbegin(), tables.rend(), FTable).base() - 1);
}

TMemData& TFieldTypes::Table() {
  const std::vector<TMemData*>& tables = TablesInUse();
  QB_ASSERT(!tables.empty() && tables.back()->Active());
  return *tables.back();
}

QString TFieldTypes::XMLStringOfFieldType(quint8 fieldType) {
  TMemData& table = Table();
  if (!table.Locate(QStringLiteral("FieldTypeID"), int(fieldType)))
    throw EAssertionFailed(QStringLiteral("Fieldtype %1 not found (%2, line %3)")
                               .arg(int(fieldType))
                               .arg(AssertionUnitName(__FILE__))
                               .arg(__LINE__));
  return table.FieldByName(QStringLiteral("XMLString")).AsString();
}

QString TFieldTypes::SQLServerStringOfFieldType(quint8 fieldType) {
  TMemData& table = Table();
  QB_ASSERT(table.Locate(QStringLiteral("FieldTypeID"), int(fieldType)));
  return table.FieldByName(QStringLiteral("SQLServerString")).AsString();
}

quint8 TFieldTypes::FieldTypeOfXMLString(const QString& xmlString) {
  TMemData& table = Table();
  QB_ASSERT(table.Locate(QStringLiteral("XMLString"), xmlString));
  return quint8(table.FieldByName(QStringLiteral("FieldTypeID")).AsLargeInt());
}
