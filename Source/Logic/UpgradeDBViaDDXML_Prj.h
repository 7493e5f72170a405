#pragma once
// TUpgradeDBViaDDXML: reads an XML database definition (TMakeDDXML writes them) and makes the
// DDL statements that bring a target database up to it, in the target's own dialect: a
// CREATE TABLE for each table the target lacks, and an ALTER TABLE ... ADD COLUMN for each
// column that a table of the target lacks (read from the target's catalogue). Before the
// statements of a table stands the comment line  /* Statements for Table "NAME" */.
//
// Table names in a definition are SQL text as a merge setup item keeps them (a plain name is
// written as it is, so the target folds it as it folds it in every statement the program
// writes; a quoted name is quoted again in the target's own quote character); column names
// are names, quoted where the target would not read them back unquoted. Types come from the
// field type table (TFieldTypes) and are written as the target's dialect spells them.
//
// The statements are only made; running them is the script runner's job.

#include "Source/System/ExtraObjects/SQLGen_Prj.h"

#include <QList>
#include <QString>
#include <QStringList>

class TDM;
class TScriptPage;
class TDbConnection;

// One Field element of a definition. Size, Precision: -1 when the element has none.
struct TDefinitionField {
  QString FieldName;
  quint8 FieldType = 0;  // the code of FieldTypeString
  bool Required = false;
  bool IsPrimaryKey = false;
  int Size = -1;
  int Precision = -1;
};

// One Table element: its TargetTableName and its fields.
struct TDefinitionTable {
  QString TargetTableName;
  QList<TDefinitionField> Fields;
};

// How a table name kept as SQL text reaches a database: in statements, and in the catalogue.
// A plain name (ASCII letters, digits and underscores, not starting with a digit, no reserved
// word) is written as it is and found in the catalogue as the database folds it; anything else
// is taken as one name (the text inside its quotes when it is quoted) and quoted.
QString StatementTableName(const QString& sqlText, const TSqlDialect& dialect);
QString CatalogueTableName(const QString& sqlText, const TSqlDialect& dialect);

class TUpgradeDBViaDDXML {
public:
  // Reads the definition file. ERVNonFatalError when the file cannot be read or is no
  // definition (no Tables element, a Table without Fields, a Field without an attribute its
  // column needs); the field type table's assertion for a type word it does not know.
  static QList<TDefinitionTable> ReadDefinition(const QString& fileName);
  static QList<TDefinitionTable> ParseDefinition(const QByteArray& xml, const QString& fileName);

  // The column definition of a field in the dialect: name, type, PRIMARY KEY when withKey and
  // the field is the key, NOT NULL or NULL.
  static QString ColumnDefinition(const TDefinitionField& field, const TSqlDialect& dialect, bool withKey = true);
  // The type of a field in the dialect ("VARCHAR(50)", "NUMERIC(19, 4)", ...).
  static QString ColumnType(const TDefinitionField& field, const TSqlDialect& dialect);

  // The statements (with their comment lines) that bring target up to the definition.
  static QStringList UpgradeStatements(const QList<TDefinitionTable>& tables, TDbConnection& target);

  // The command: reads the file, connects the target of the open project as the open commands
  // do, and appends the statements to the Script tab's text.
  static void Upgrade(TDM& dm, TScriptPage& page, const QString& fileName);
};
