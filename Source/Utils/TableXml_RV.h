#pragma once
// Chosen rows and columns of an in-memory table written to an XML file, for other programs to
// read: every value exactly as the table holds it, NULL apart from empty text.
//
// The file (UTF-8, XML 1.0):
//
//   <?xml version="1.0" encoding="UTF-8"?>
//   <table format="rowvane-table" version="1" columns="2" rows="2">
//    <columns>
//     <column type="ftInteger" kind="integer">ID</column>
//     <column type="ftString" kind="text">Name "first" &lt;main&gt;</column>
//    </columns>
//    <rows>
//     <row><c>1</c><c null="true"/></row>
//     <row><c>2</c><c></c></row>
//    </rows>
//   </table>
//
// Columns: one <column> per field written, in the order given; the element's content is the
// field name (any name: markup characters escaped, Unicode as it is). "type" is the field type
// ("ftString", "ftInteger", ...), "kind" how the value is written:
//   integer   decimal digits with an optional "-"
//   float     the shortest decimal text that reads back as the same double ("1.5", "1e+300",
//             "-0"); "NaN", "INF" and "-INF" for the values that have no digits
//   boolean   "true" or "false"
//   decimal   the exact decimal text the database gave ("-12.3400"), never through a double
//   date      "2026-03-01"
//   time      "13:45:00" or "13:45:00.000000125" (fraction in up to nine digits, no trailing zeros)
//   datetime  "2026-03-01 13:45:00.125"; a moment in UTC ends in "+00:00"
//   text      the characters
//   binary    always base64 (see below)
// Rows: one <row> per row written, in the order given; in it one <c> per column, in the order of
// <columns>. A NULL is <c null="true"/>; any other cell, empty text included, has no "null"
// attribute. A cell with encoding="base64" holds the value's bytes in base64: always for binary
// columns, and for text (or a name in <column>) that XML cannot carry as characters: control
// characters other than tab, line feed and carriage return, U+FFFE, U+FFFF, and text that was
// not valid UTF-8 in the database. The bytes are then the text's own bytes, valid characters
// in UTF-8 and every other byte as it was, so a reader gets the database's bytes back. A
// carriage return in text is written as "&#13;" so that XML readers do not turn it into a
// line feed.

#include <QString>
#include <QStringList>
#include <vector>

class TMemData;

// Writes the rows at the given visible row positions (0-based, as TMemData::ValueAt counts
// them; in the order given, a row may appear more than once) with the named fields (looked up
// as TMemData::FindField does) to path. The file is replaced whole or not at all: a temporary
// file in the same folder takes the name when it is complete. A link to a file writes that
// file. Raises ERVNonFatalError, leaving any file that was there untouched, when a field is
// missing, a row position is out of range, the path names something other than a file, or the
// file cannot be written.
void WriteTableXml(const TMemData& table, const std::vector<int>& rowPositions, const QStringList& fieldNames,
                   const QString& path);
// The same with the fields given by their positions in the table (a status field and a data
// field of the same name stay apart); a position out of range raises ERVNonFatalError.
void WriteTableXml(const TMemData& table, const std::vector<int>& rowPositions, const std::vector<int>& fields,
                   const QString& path);
