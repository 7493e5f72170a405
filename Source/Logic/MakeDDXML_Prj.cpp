/*
 * Builds the XML database definition of a project by walking its items in project order, skipping
 * hidden ones, and writing a Table element for each with its Fields and, where rows are marked,
 * its Records. Definition drives the walk. It connects the source when needed and opens the item's
 * source query for the column list. It then makes the item current and opens the source side, so
 * that dm.SourceTable holds the rows WriteRecords reads. A TRequiredTest made per item caches
 * table nullability from the source catalogue. WriteDefinition writes the finished bytes to a
 * temporary file and commits it over the chosen name.
 */
#include "Source/Logic/MakeDDXML_Prj.h"

#include "Library/quenbyExceptions.h"
#include "Source/Data/DbConnection_RV.h"
#include "Source/Entities/MergeItemBase_RV.h"
#include "Source/Entities/PrjData_RV.h"
#include "Source/Logic/UpgradeDBViaDDXML_Prj.h"
#include "Source/System/ExtraObjects/DMScript_Prj.h"
#include "Source/System/ExtraObjects/DM_Prj.h"
#include "Source/Utils/FieldTypes_Prj.h"
#include "Source/Utils/ReplaceFile_Prj.h"

#include <QFile>
#include <QHash>
#include <QXmlStreamWriter>

namespace {

// Gives the "True"/"False" spelling that every Boolean attribute of the definition uses.
QString BoolText(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }

// Whether the columns of a table are required, from the source's catalogue, read once per table.
class TRequiredTest {
public:
  // The dialect is fixed at construction; it decides how a table's SQL text becomes a catalogue
  // name and whether the case-insensitive fallback below applies.
  explicit TRequiredTest(TDbConnection& db) : FDb(db), FDialect(TSqlDialect::Of(db)) {}

  // Reads the catalogue columns of a table on its first request and keeps a map from column name
  // to IS_NULLABLE text, so later columns of the same table cost no query. A column is required
  // exactly when that text is "NO" in any case; a column absent from the map throws a non-fatal
  // error rather than guessing.
  bool Required(const QString& tableSqlText, const QString& column) {
    const QString table = CatalogueTableName(tableSqlText, FDialect);
    auto it = FTables.find(table);
    if (it == FTables.end()) {
      QHash<QString, QString> nullable;
      std::unique_ptr<TMemData> columns = FDb.OpenSchema(skColumns, table);
      const int name = columns->FieldByName(QStringLiteral("COLUMN_NAME")).Index();
      const int isNullable = columns->FieldByName(QStringLiteral("IS_NULLABLE")).Index();
      for (int row = 0; row < columns->RecordCount(); ++row)
        nullable.insert(columns->DisplayTextAt(row, name), columns->DisplayTextAt(row, isNullable));
      // insert answers an iterator to the new entry, so the column lookup below searches the map
      // just read.
      it = FTables.insert(table, nullable);
    }
    auto c = it->find(column);
    if (c == it->end() && FDialect.Dbms == TSqlDialect::dmSqlite) {
      // SQLite gives a result column the case of the query's text, whatever the table says.
      for (auto i = it->begin(); i != it->end(); ++i)
        if (i.key().compare(column, Qt::CaseInsensitive) == 0) c = i;
    }
    if (c == it->end())
      throw ERVNonFatalError(QStringLiteral("The column \"%1\" is not a column of the table \"%2\" in the source's catalogue, "
                                            "so the definition cannot say whether it is required")
                                 .arg(column, tableSqlText));
    return c->compare(QLatin1String("NO"), Qt::CaseInsensitive) == 0;
  }

private:
  TDbConnection& FDb;
  TSqlDialect FDialect;
  QHash<QString, QHash<QString, QString>> FTables;
};

// Writes one Field per query column after the first, in query order. The primary key test compares
// upper-cased names, so a query column "custid" is marked as key when the item's key field is
// "CustID".
void WriteFields(QXmlStreamWriter& xml, const TMemData& query, const TMergeItemBase& item, TRequiredTest& required) {
  xml.writeStartElement(QStringLiteral("Fields"));
  const QString key = item.SourcePrimaryKeyFieldName().toUpper();
  for (int i = 1; i < query.FieldCount(); ++i) {  // RecId is the table's, not the query's
    const TField& f = query.Fields(i);
    // The type word first: an unknown type ends the writing before anything else is asked.
    const QString type = TFieldTypes::XMLStringOfFieldType(quint8(f.DataType));
    xml.writeStartElement(QStringLiteral("Field"));
    xml.writeAttribute(QStringLiteral("FieldName"), f.FieldName);
    xml.writeAttribute(QStringLiteral("FieldTypeString"), type);
    // Required asks the catalogue of the item's source table, not the query, so a query column
    // that is not found under that name in the table throws there and ends the document.
    xml.writeAttribute(QStringLiteral("Required"), BoolText(required.Required(item.SourceTableName(), f.FieldName)));
    xml.writeAttribute(QStringLiteral("IsPrimaryKey"), BoolText(f.FieldName.toUpper() == key));
    // A string column gives its character length as Size and a BCD column its Scale, so a BCD
    // field with Precision 18 and Scale 4 gets Size="4" Precision="18".
    if (f.DataType == ftString) xml.writeAttribute(QStringLiteral("Size"), QString::number(f.Size));
    if (f.DataType == ftBCD) xml.writeAttribute(QStringLiteral("Size"), QString::number(f.Scale));
    if (f.DataType == ftFloat || f.DataType == ftBCD)
      xml.writeAttribute(QStringLiteral("Precision"), QString::number(f.Precision));
    xml.writeEndElement();
  }
  xml.writeEndElement();
}

// True when the value of a marker column in the row is the Boolean true.
bool Marked(const TMemData& rows, int row, int field) {
  if (field < 0 || rows.IsNullAt(row, field)) return false;
  const TField& f = rows.Fields(field);
  if (f.DataType == ftBoolean || IsNumericFieldType(f.DataType)) return rows.BoolAt(row, field);
  const QString text = rows.DisplayTextAt(row, field).trimmed();
  return text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || text == QLatin1String("1");
}

// With no rows nothing is written, not even an empty Records element; with rows but none marked,
// an empty Records element is written.
void WriteRecords(QXmlStreamWriter& xml, const TMemData& rows) {
  if (rows.RecordCount() == 0) return;
  std::vector<int> columns;
  // Column indexes of the three marker columns, found by case-insensitive name; -1 stays when a
  // column is absent, and only the first match of each name is kept.
  int markers[3] = {-1, -1, -1};
  const QString markerNames[3] = {QStringLiteral("Fundamental"), QStringLiteral("Example"), QStringLiteral("HardCoded")};
  // Starts at 1, skipping the first column as WriteFields does.
  for (int i = 1; i < rows.FieldCount(); ++i) {
    const TField& f = rows.Fields(i);
    // The row's own columns: neither the status fields of the comparison nor lookup displays.
    if (f.Tag == TField::StatusTag || f.FieldKind != fkData) continue;
    columns.push_back(i);
    for (int m = 0; m < 3; ++m)
      if (markers[m] < 0 && f.FieldName.compare(markerNames[m], Qt::CaseInsensitive) == 0) markers[m] = i;
  }
  xml.writeStartElement(QStringLiteral("Records"));
  for (int row = 0; row < rows.RecordCount(); ++row) {
    // A row is written only when at least one of its three markers is true.
    if (!Marked(rows, row, markers[0]) && !Marked(rows, row, markers[1]) && !Marked(rows, row, markers[2])) continue;
    xml.writeStartElement(QStringLiteral("Record"));
    for (int i : columns) {
      xml.writeStartElement(QStringLiteral("NameValuePair"));
      xml.writeAttribute(QStringLiteral("Name"), rows.Fields(i).FieldName);
      if (!rows.IsNullAt(row, i)) xml.writeAttribute(QStringLiteral("Value"), rows.DisplayTextAt(row, i));
      xml.writeEndElement();
    }
    xml.writeEndElement();
  }
  xml.writeEndElement();
}

}  // namespace

// The order inside an item matters: the fields come from a separate source query before
// MakeCurrentItem and OpenSide load the rows that WriteRecords reads. Any throw, such as for an
// item without a source table or a column of unknown type, ends the whole document with nothing
// returned.
QByteArray TMakeDDXML::Definition(TDM& dm, TScriptPage& page, TPrjData& project) {
  QByteArray out;
  QXmlStreamWriter xml(&out);
  xml.setAutoFormatting(true);
  xml.setAutoFormattingIndent(2);
  xml.writeStartDocument();
  xml.writeStartElement(QStringLiteral("RowvaneDataBaseDefinition"));
  xml.writeStartElement(QStringLiteral("Tables"));
  for (int index = 0; index < project.Count(); ++index) {
    TMergeItemBase& item = *project.GetItem(index);
    if (item.Hidden()) continue;
    // The table's name is also where the catalogue is asked whether a column is required.
    if (item.SourceTableName().trimmed().isEmpty())
      throw ERVNonFatalError(
          QStringLiteral("The merge setup item \"%1\" names no source table, so its table cannot be described").arg(item.Name()));
    xml.writeStartElement(QStringLiteral("Table"));
    xml.writeAttribute(QStringLiteral("TargetTableName"), item.SourceTableName());
    if (!dm.SourceConnected()) dm.ConnectSource(true, false, false);
    TDbConnection* source = dm.Connection(sdSource);
    QB_ASSERT(source);
    // A fresh TRequiredTest for each item, so its catalogue cache lasts only for that item's
    // fields.
    TRequiredTest required(*source);
    {
      // The query lives only in this block, so it is released before the page opens the source
      // side.
      const std::unique_ptr<TMemData> query = dm.OpenSourceQuery(item.SourceQuerySQL());
      WriteFields(xml, *query, item, required);
    }
    page.MakeCurrentItem(index);
    page.OpenSide(sdSource);
    // A source that did not open has been reported already.
    if (!dm.SourceTable().Active()) Abort();
    WriteRecords(xml, dm.SourceTable());
    xml.writeEndElement();
  }
  xml.writeEndElement();
  xml.writeEndElement();
  xml.writeEndDocument();
  return out;
}

// Builds the whole document in memory first, so a failure in Definition leaves the file untouched.
// The bytes go to the replacement's temporary name, and Commit runs only after a full write and
// flush; a failed open, a short write or a failed flush throws with the file's error text.
void TMakeDDXML::WriteDefinition(TDM& dm, TScriptPage& page, TPrjData& project, const QString& fileName) {
  const QByteArray document = Definition(dm, page, project);
  TReplaceFile replace(fileName);
  QFile file(replace.TempName());
  if (!file.open(QIODevice::WriteOnly) || file.write(document) != document.size() || !file.flush())
    throw ERVNonFatalError(
        QStringLiteral("The database definition \"%1\" cannot be written: %2").arg(fileName, file.errorString()));
  file.close();
  replace.Commit(false);
}
