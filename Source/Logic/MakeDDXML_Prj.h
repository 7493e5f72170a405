#pragma once
// TMakeDDXML: writes the XML database definition of a project: for every merge setup item that
// is not hidden, a Table named after the item's source table with a Field for each column of
// the item's source query (type word from the field type table, Required from the source's
// catalogue, IsPrimaryKey from the item's source key field, Size and Precision by type), and,
// when the source returned rows, the Records of the rows marked as fundamental, example or hard
// coded. The layout:
//
//   <RowvaneDataBaseDefinition>
//     <Tables>
//       <Table TargetTableName="...">
//         <Fields>
//           <Field FieldName="..." FieldTypeString="..." Required="True|False"
//                  IsPrimaryKey="True|False" [Size="..."] [Precision="..."]/>
//         </Fields>
//         [<Records><Record><NameValuePair Name="..." [Value="..."]/>...</Record>...</Records>]
//       </Table>
//     </Tables>
//   </RowvaneDataBaseDefinition>
//
// Size: the characters of a plain string column, the digits after the point of a BCD column.
// Precision: the digits of a float or BCD column. A null value leaves Value out.

#include <QByteArray>
#include <QString>

class TDM;
class TPrjData;
class TScriptPage;

class TMakeDDXML {
public:
  // The definition document of the project's visible items. It connects the source as the open
  // commands do, moves the project view to each item in turn and opens its source.
  static QByteArray Definition(TDM& dm, TScriptPage& page, TPrjData& project);
  // The same, written to fileName whole (the file there is replaced only by a complete one).
  static void WriteDefinition(TDM& dm, TScriptPage& page, TPrjData& project, const QString& fileName);
};
