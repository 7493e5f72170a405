/*
 * Turns an XML database definition into DDL for a target database. ReadDefinition loads the file,
 * and ParseDefinition walks its Tables, Table, Fields and Field elements into TDefinitionTable and
 * TDefinitionField values, stopping at the first malformed part with ERVNonFatalError through Bad.
 * UpgradeStatements then probes the target for each table. A missing table gets a CREATE TABLE
 * built from ColumnDefinition and ColumnType; an existing one has its columns read from the
 * catalogue and gets one ALTER TABLE for each column it lacks. Upgrade chains these steps,
 * connecting the target first when it is not connected, and appends the lines to the script page.
 */
#include "Source/Logic/UpgradeDBViaDDXML_Prj.h"

#include "Library/quenbyExceptions.h"
#include "Source/Data/DbConnection_RV.h"
#include "Source/System/ExtraObjects/DMScript_Prj.h"
#include "Source/System/ExtraObjects/DM_Prj.h"
#include "Source/Utils/FieldTypes_Prj.h"

#include <QDomDocument>
#include <QFile>
#include <QSet>

namespace {

// Plain means the name can be written without quotes: it is not empty, does not start with a
// digit, holds only ASCII letters, digits and underscores, and is not a reserved word. For
// example, "2nd" fails on its first character and "a-b" fails on the hyphen.
bool IsPlainName(const QString& name) {
  if (name.isEmpty() || name.at(0).isDigit()) return false;
  // isLetterOrNumber alone would accept accented and other non-ASCII letters; the code-point test
  // keeps a plain name ASCII, so a name such as "Straße" is quoted.
  for (QChar c : name)
    if (!(c.unicode() < 0x80 && (c.isLetterOrNumber() || c == QLatin1Char('_')))) return false;
  return !IsReservedWord(name);
}

// Gives the name as a database that folds unquoted identifiers stores it. icMixed, and any value
// outside the enum, leave it unchanged.
QString Folded(const QString& name, TIdentifierCase identifierCase) {
  switch (identifierCase) {
    case icUpper: return name.toUpper();
    case icLower: return name.toLower();
    case icMixed: break;
  }
  return name;
}

// Every parse error goes through here, so each message starts with the file name. Because it is
// [[noreturn]], value-returning readers can end with it and need no return statement after it.
[[noreturn]] void Bad(const QString& fileName, const QString& what) {
  throw ERVNonFatalError(QStringLiteral("The file \"%1\" is no database definition: %2").arg(fileName, what));
}

// The attribute is required and must read True or False in any letter case, so "TRUE" and "false"
// are accepted. Anything else, including an empty value, ends in Bad, which is why no return
// follows the last call.
bool ReadBoolean(const QDomElement& e, const QString& attribute, const QString& fileName, const QString& where) {
  if (!e.hasAttribute(attribute)) Bad(fileName, QStringLiteral("%1 has no %2").arg(where, attribute));
  const QString v = e.attribute(attribute);
  if (v.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return true;
  if (v.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return false;
  Bad(fileName, QStringLiteral("%1 has %2 \"%3\" (True or False)").arg(where, attribute, v));
}

// Surrounding blanks are trimmed, so " 50 " gives 50, while "-1", "5.5" or an empty value are
// refused. Callers only call it when the attribute is present.
int ReadNumber(const QDomElement& e, const QString& attribute, const QString& fileName, const QString& where) {
  bool ok = false;
  const int v = e.attribute(attribute).trimmed().toInt(&ok);
  if (!ok || v < 0)
    Bad(fileName, QStringLiteral("%1 has %2 \"%3\" (a whole number)").arg(where, attribute, e.attribute(attribute)));
  return v;
}

// The element's first child element of the name.
QDomElement Child(const QDomElement& parent, const QString& name) { return parent.firstChildElement(name); }

}  // namespace

// A name is returned exactly as written only when the text carried no quotes (UnquoteIdentifier
// left it unchanged) and the name is plain. In every other case the unquoted text goes to
// dialect.Table as one name part; for example, "Order Lines" with its space is not plain and gets
// the target's quoting.
QString StatementTableName(const QString& sqlText, const TSqlDialect& dialect) {
  const QString trimmed = sqlText.trimmed();
  const QString name = UnquoteIdentifier(trimmed);
  // A quoted plain name stays quoted, so its exact letter case reaches the target.
  if (name == trimmed && IsPlainName(name)) return name;
  return dialect.Table({name});
}

// Uses the same split as StatementTableName, but for the catalogue lookup. A plain unquoted name
// is folded the way the database stores it, and any other name is returned unquoted and unchanged,
// because the catalogue holds the stored spelling.
QString CatalogueTableName(const QString& sqlText, const TSqlDialect& dialect) {
  const QString trimmed = sqlText.trimmed();
  const QString name = UnquoteIdentifier(trimmed);
  if (name == trimmed && IsPlainName(name)) return Folded(name, dialect.IdentifierCase);
  return name;
}

// The file is read whole; a file that cannot be opened is reported with Qt's error text before any
// parsing.
QList<TDefinitionTable> TUpgradeDBViaDDXML::ReadDefinition(const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly))
    throw ERVNonFatalError(QStringLiteral("The database definition \"%1\" cannot be read: %2").arg(fileName, file.errorString()));
  return ParseDefinition(file.readAll(), fileName);
}

// Tables and fields keep the order of the document. Every child element of Tables and of Fields is
// taken, whatever its tag name, and the first error aborts through Bad, so a partly read list is
// never returned.
QList<TDefinitionTable> TUpgradeDBViaDDXML::ParseDefinition(const QByteArray& xml, const QString& fileName) {
  QDomDocument doc;
  QString error;
  int line = 0, column = 0;
  if (!doc.setContent(xml, &error, &line, &column))
    Bad(fileName, QStringLiteral("line %1, column %2: %3").arg(line).arg(column).arg(error));
  // The document element's name is not checked: the tables are what counts.
  const QDomElement tables = Child(doc.documentElement(), QStringLiteral("Tables"));
  if (tables.isNull()) Bad(fileName, QStringLiteral("it has no Tables element"));
  QList<TDefinitionTable> out;
  for (QDomElement t = tables.firstChildElement(); !t.isNull(); t = t.nextSiblingElement()) {
    TDefinitionTable table;
    table.TargetTableName = t.attribute(QStringLiteral("TargetTableName"));
    const QString tableWhere = QStringLiteral("the table \"%1\"").arg(table.TargetTableName);
    // A name made only of blanks is refused too, but the stored name is kept untrimmed. tableWhere
    // is built before this check so that the later messages can name the table.
    if (table.TargetTableName.trimmed().isEmpty()) Bad(fileName, QStringLiteral("a Table has no TargetTableName"));
    const QDomElement fields = Child(t, QStringLiteral("Fields"));
    if (fields.isNull()) Bad(fileName, tableWhere + QStringLiteral(" has no Fields element"));
    for (QDomElement f = fields.firstChildElement(); !f.isNull(); f = f.nextSiblingElement()) {
      TDefinitionField field;
      field.FieldName = f.attribute(QStringLiteral("FieldName"));
      const QString where = QStringLiteral("the field \"%1\" of %2").arg(field.FieldName, tableWhere);
      if (field.FieldName.isEmpty()) Bad(fileName, QStringLiteral("a field of %1 has no FieldName").arg(tableWhere));
      field.FieldType = TFieldTypes::FieldTypeOfXMLString(f.attribute(QStringLiteral("FieldTypeString")));
      field.Required = ReadBoolean(f, QStringLiteral("Required"), fileName, where);
      field.IsPrimaryKey = ReadBoolean(f, QStringLiteral("IsPrimaryKey"), fileName, where);
      // Size and Precision are optional and stay -1 when absent. So a BCD field without Size is
      // refused by the check below, and so is a Precision of 0, while a Size of 0 (no digits after
      // the point) passes.
      if (f.hasAttribute(QStringLiteral("Size"))) field.Size = ReadNumber(f, QStringLiteral("Size"), fileName, where);
      if (f.hasAttribute(QStringLiteral("Precision")))
        field.Precision = ReadNumber(f, QStringLiteral("Precision"), fileName, where);
      // A decimal needs both its precision and its scale.
      if (field.FieldType == ftBCD && (field.Size < 0 || field.Precision <= 0))
        Bad(fileName, where + QStringLiteral(" is a BCD field without Size and Precision"));
      table.Fields << field;
    }
    out << table;
  }
  return out;
}

// SQL Server mostly uses the field type table's own word, and the other databases get standard
// spellings chosen here. Types without a case fall back to that word for every dialect. For
// example, ftString with Size 50 gives the table's word followed by (50) on SQL Server,
// NVARCHAR2(50) on Oracle and VARCHAR(50) elsewhere.
QString TUpgradeDBViaDDXML::ColumnType(const TDefinitionField& field, const TSqlDialect& dialect) {
  // The look-up fails for a code the table does not know, whatever the dialect.
  const QString word = TFieldTypes::SQLServerStringOfFieldType(field.FieldType);
  const TSqlDialect::TDbms dbms = dialect.Dbms;
  const bool sqlServer = dbms == TSqlDialect::dmSqlServer;
  switch (field.FieldType) {
    case ftString:
    case ftWideString:
      // A string without its size (the definition writes none for a wide string) is text of
      // any length.
      if (field.Size <= 0) {
        if (sqlServer) return QStringLiteral("nvarchar(max)");
        if (dbms == TSqlDialect::dmOracle) return QStringLiteral("NCLOB");
        return QStringLiteral("TEXT");
      }
      if (sqlServer) return QStringLiteral("%1(%2)").arg(word).arg(field.Size);
      if (dbms == TSqlDialect::dmOracle) return QStringLiteral("NVARCHAR2(%1)").arg(field.Size);
      return QStringLiteral("VARCHAR(%1)").arg(field.Size);
    case ftSmallint: return sqlServer ? word : QStringLiteral("SMALLINT");
    case ftInteger: return sqlServer ? QStringLiteral("int") : QStringLiteral("INTEGER");
    case ftBoolean:
      if (sqlServer) return QStringLiteral("bit");
      if (dbms == TSqlDialect::dmOracle) return QStringLiteral("NUMBER(1)");
      return QStringLiteral("BOOLEAN");
    case ftFloat:
      if (sqlServer) return QStringLiteral("float");
      if (dbms == TSqlDialect::dmSqlite) return QStringLiteral("FLOAT");
      if (dbms == TSqlDialect::dmMySql) return QStringLiteral("DOUBLE");
      return QStringLiteral("DOUBLE PRECISION");
    case ftCurrency: return sqlServer ? QStringLiteral("money") : QStringLiteral("NUMERIC(19, 4)");
    // For example, Precision 10 and Size 2 give decimal(10, 2) on SQL Server and NUMERIC(10, 2) on
    // the other databases.
    case ftBCD:
      // Precision first, then the digits after the point (the definition's Size).
      return QStringLiteral("%1(%2, %3)")
          .arg(sqlServer ? QStringLiteral("decimal") : QStringLiteral("NUMERIC"))
          .arg(field.Precision)
          .arg(field.Size);
    case ftDate: return sqlServer ? word : QStringLiteral("DATE");
    case ftDateTime:
      if (sqlServer) return QStringLiteral("datetime2");
      if (dbms == TSqlDialect::dmSqlite || dbms == TSqlDialect::dmMySql) return QStringLiteral("DATETIME");
      return QStringLiteral("TIMESTAMP");
    default: break;
  }
  return word;
}

// The name is quoted only as far as dialect.Name requires. A field that is not Required gets an
// explicit NULL. For example, a required integer key Id gives "Id int PRIMARY KEY NOT NULL" on SQL
// Server when Name leaves Id unquoted.
QString TUpgradeDBViaDDXML::ColumnDefinition(const TDefinitionField& field, const TSqlDialect& dialect, bool withKey) {
  QString text = dialect.Name(field.FieldName) + QLatin1Char(' ') + ColumnType(field, dialect);
  if (withKey && field.IsPrimaryKey) text += QStringLiteral(" PRIMARY KEY");
  text += field.Required ? QStringLiteral(" NOT NULL") : QStringLiteral(" NULL");
  return text;
}

// Works through the tables in definition order. Each table gets its comment line, then either a
// CREATE TABLE written as three lines (the opening, the column definitions joined by commas, the
// closing) or zero or more ALTER TABLE lines. Nothing is run against the target except the
// existence probe and the catalogue read.
QStringList TUpgradeDBViaDDXML::UpgradeStatements(const QList<TDefinitionTable>& tables, TDbConnection& target) {
  const TSqlDialect dialect = TSqlDialect::Of(target);
  // SQLite takes column names without regard to case.
  const bool sqlite = dialect.Dbms == TSqlDialect::dmSqlite;
  // Lowering both sides for SQLite makes "ID" and "id" count as the same column in the present
  // set.
  auto columnKey = [&](const QString& name) { return sqlite ? name.toLower() : name; };
  QStringList lines;
  for (const TDefinitionTable& table : tables) {
    const QString name = StatementTableName(table.TargetTableName, dialect);
    bool exists = true;
    try {
      // The probe selects nothing (WHERE 0 = 1), so it returns no rows. Any exception from it, not
      // only a missing table, counts as absence and leads to CREATE TABLE.
      target.OpenQuery(QStringLiteral("SELECT 1 FROM %1 WHERE 0 = 1").arg(name));
    } catch (const std::exception&) {
      exists = false;
    }
    // The definition's own spelling of the table name is placed inside the comment after
    // QuotesPaired and CommentSafe.
    lines << QStringLiteral("/* Statements for Table \"%1\" */").arg(CommentSafe(QuotesPaired(table.TargetTableName)));
    if (!exists) {
      QStringList columns;
      for (const TDefinitionField& field : table.Fields) columns << ColumnDefinition(field, dialect);
      lines << QStringLiteral("CREATE TABLE %1 (").arg(name) << columns.join(QStringLiteral(", ")) << QStringLiteral(");");
      continue;
    }
    // The columns the table has, as the catalogue names them.
    QSet<QString> present;
    // The catalogue is asked with the stored spelling of the table name, not the statement
    // spelling. COLUMN_NAME is located once by name and then read in each row.
    std::unique_ptr<TMemData> columns = target.OpenSchema(skColumns, CatalogueTableName(table.TargetTableName, dialect));
    const int column = columns->FieldByName(QStringLiteral("COLUMN_NAME")).Index();
    for (int row = 0; row < columns->RecordCount(); ++row) present.insert(columnKey(columns->DisplayTextAt(row, column)));
    for (const TDefinitionField& field : table.Fields) {
      // A name written without quotes reaches the column the database folds it to.
      const QString written = dialect.Name(field.FieldName);
      // When dialect.Name left the name unquoted, the database stores it folded, so it is compared
      // in the folded form; a name that needed quotes is stored exactly as written. For example,
      // with icUpper, amount becomes AMOUNT and matches a catalogue entry AMOUNT.
      const QString stored = written == field.FieldName ? Folded(field.FieldName, dialect.IdentifierCase) : field.FieldName;
      if (present.contains(columnKey(stored))) continue;
      // The field is copied, so the SQLite adjustment below leaves the caller's definition
      // untouched.
      TDefinitionField added = field;
      // SQLite adds no NOT NULL column without a default value; the column comes in without
      // the constraint, and the line before it says so.
      if (sqlite && added.Required) {
        added.Required = false;
        lines << QStringLiteral("/* \"%1\" is required by the definition: SQLite adds it as a column that takes NULL */")
                     .arg(CommentSafe(QuotesPaired(field.FieldName)));
      }
      // The table keeps the key it has: a column added later is never its primary key.
      lines << QStringLiteral("ALTER TABLE %1 %2 %3;")
                   .arg(name,
                        dialect.Dbms == TSqlDialect::dmSqlServer || dialect.Dbms == TSqlDialect::dmOracle
                            ? QStringLiteral("ADD")
                            : QStringLiteral("ADD COLUMN"),
                        ColumnDefinition(added, dialect, false));
    }
  }
  return lines;
}

// The file is read and parsed before any connecting, so an unreadable or malformed definition
// fails without touching the connection. The statements are only appended to the page, never run.
void TUpgradeDBViaDDXML::Upgrade(TDM& dm, TScriptPage& page, const QString& fileName) {
  const QList<TDefinitionTable> tables = ReadDefinition(fileName);
  // Connects only when the target is not yet connected; an existing connection is reused.
  if (!dm.TargetConnected()) dm.ConnectTarget(true, false, false);
  TDbConnection* target = dm.Connection(sdTarget);
  QB_ASSERT(target);
  page.AppendScriptLines(UpgradeStatements(tables, *target));
}
