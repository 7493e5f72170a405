#pragma once
// The field type table FieldTypeData: the data layer's field type code of a column, the type
// word of the XML database definition and the type word of generated DDL, one row per type the
// definition tools know (ten rows, filled once by the comparison module TDM when it is created).
// TFieldTypes looks a code or a word up in the table that is in use.
//
// A look-up that finds no row is an assertion failure naming this unit: a code with
// "Fieldtype <code> not found", the others with the plain assertion text.

#include "Source/Data/MemData_RV.h"

#include <QString>

class TFieldTypes {
public:
  // Opens an empty table and appends the ten rows (FieldTypeID, XMLString, SQLServerString).
  static void FillFieldTypeData(TMemData& table);

  // The table the look-ups use, for the life of the object (the newest one alive is in use).
  class TUse {
  public:
    explicit TUse(TMemData& table);
    ~TUse();
    TUse(const TUse&) = delete;
    TUse& operator=(const TUse&) = delete;

  private:
    TMemData* FTable;
  };

  // The look-ups. Each leaves the table's current row on the matched row.
  static QString XMLStringOfFieldType(quint8 fieldType);
  static QString SQLServerStringOfFieldType(quint8 fieldType);
  // The first row of the word, so "string" gives the plain string code, never the wide one.
  static quint8 FieldTypeOfXMLString(const QString& xmlString);

private:
  static TMemData& Table();
};
