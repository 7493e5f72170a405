// Chosen rows and columns of a table written as XML: read back with an XML reader, every cell
// and every column name is what the table holds; the file is replaced whole or not at all.

#include "Source/Data/Errors_RV.h"
#include "Source/Data/MemData_RV.h"
#include "Source/Data/TextBytes_RV.h"
#include "Source/Utils/TableXml_RV.h"

#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>
#include <cmath>
#include <cstring>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Builds a time stamp field by field with narrowing casts; ns goes into Fraction unchanged, and
// instant sets the Instant flag to 1, otherwise 0.
TTimeStamp Stamp(int y, int mo, int d, int h, int mi, int s, quint32 ns, bool instant = false) {
  TTimeStamp ts;
  ts.Year = qint16(y);
  ts.Month = quint8(mo);
  ts.Day = quint8(d);
  ts.Hour = quint8(h);
  ts.Minute = quint8(mi);
  ts.Second = quint8(s);
  ts.Fraction = ns;
  ts.Instant = instant ? 1 : 0;
  return ts;
}

// What a reader of the file sees.
struct TXmlColumn {
  // Type and Kind come from the column element's attributes; Name is its text content, decoded
  // when the element says base64.
  QString Name, Type, Kind;
};
struct TXmlCell {
  // Null and Base64 mirror the null="true" and encoding="base64" attributes; Text is kept as read,
  // still encoded, so CellDiffers can decode it according to the field's kind.
  bool Null = false;
  bool Base64 = false;
  QString Text;
};
struct TXmlTable {
  QString Error;  // empty when the file read well
  // Both stay -1 when the file has no table element.
  int DeclaredRows = -1, DeclaredColumns = -1;
  QList<TXmlColumn> Columns;
  QList<QList<TXmlCell>> Rows;
};

// Text content as a reader gets it back: the characters, or the bytes of a base64 element.
QString Decoded(bool base64, const QString& text) {
  // Base64 text is pure ASCII, so toLatin1 loses nothing; the decoded bytes go through
  // Utf8BytesToString, the same conversion the test rows use to build strings from raw bytes.
  return base64 ? Utf8BytesToString(QByteArray::fromBase64(text.toLatin1())) : text;
}

// Reads the whole file flat: it looks only at start elements by name, ignores nesting, and puts
// each c cell into the row most recently started. Error holds the open failure or the parser's
// message, and is empty when the file read to its end.
TXmlTable ReadXml(const QString& path) {
  TXmlTable t;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    t.Error = file.errorString();
    return t;
  }
  QXmlStreamReader xml(&file);
  while (!xml.atEnd()) {
    if (!xml.readNext() || !xml.isStartElement()) continue;
    const QXmlStreamAttributes attrs = xml.attributes();
    const QStringView name = xml.name();
    if (name == u"table") {
      t.DeclaredRows = attrs.value(QLatin1String("rows")).toInt();
      t.DeclaredColumns = attrs.value(QLatin1String("columns")).toInt();
    } else if (name == u"column") {
      TXmlColumn c{QString(), attrs.value(QLatin1String("type")).toString(), attrs.value(QLatin1String("kind")).toString()};
      const bool base64 = attrs.value(QLatin1String("encoding")) == u"base64";
      // readElementText consumes through the matching end tag, so the name's text is taken here
      // and is not met again in the loop.
      c.Name = Decoded(base64, xml.readElementText());
      t.Columns << c;
    } else if (name == u"row") {
      t.Rows.append(QList<TXmlCell>());
    } else if (name == u"c") {
      TXmlCell cell;
      cell.Null = attrs.value(QLatin1String("null")) == u"true";
      cell.Base64 = attrs.value(QLatin1String("encoding")) == u"base64";
      cell.Text = xml.readElementText();
      t.Rows.last() << cell;
    }
  }
  // Malformed XML stops the loop early; its message becomes Error so a test fails with the reason.
  if (xml.hasError()) t.Error = xml.errorString();
  return t;
}

// Whether a cell of the file holds exactly the table's value (doubles bit for bit).
QString CellDiffers(const TXmlCell& cell, const TMemData& table, int row, int field) {
  // Returns an empty string on a match and a short reason otherwise. NULL must agree first, and a
  // NULL cell must have no text, so NULL and an empty string stay distinct.
  if (cell.Null != table.IsNullAt(row, field)) return QStringLiteral("NULL differs");
  if (cell.Null) return cell.Text.isEmpty() ? QString() : QStringLiteral("a NULL with content");
  const TField& f = table.Fields(field);
  // The comparison follows how the table stores the field, not the declared field type.
  switch (f.StorageKind()) {
    case skInt64: {
      bool ok = false;
      const qlonglong v = cell.Text.toLongLong(&ok);
      // Text that is not a whole integer leaves ok false, so trailing characters or overflow count
      // as a difference.
      return ok && v == table.Int64At(row, field) ? QString() : QStringLiteral("integer ") + cell.Text;
    }
    case skDouble: {
      const double want = table.DoubleAt(row, field);
      double got = 0;
      // The three special spellings are matched literally before any number parsing.
      if (cell.Text == u"NaN") got = std::numeric_limits<double>::quiet_NaN();
      else if (cell.Text == u"INF") got = std::numeric_limits<double>::infinity();
      else if (cell.Text == u"-INF") got = -std::numeric_limits<double>::infinity();
      else {
        bool ok = false;
        // The C locale makes the decimal point a dot whatever the system locale is.
        got = QLocale::c().toDouble(cell.Text, &ok);
        if (!ok) return QStringLiteral("no number: ") + cell.Text;
      }
      // NaN never equals itself and its bits may vary, so any NaN read back matches any NaN
      // stored.
      if (std::isnan(want) && std::isnan(got)) return QString();
      // Bytes are compared instead of using ==, so -0.0 and 0.0 differ and the negative zero row
      // needs its sign in the file; a denormal must also come back exactly.
      return std::memcmp(&want, &got, sizeof got) == 0 ? QString() : QStringLiteral("double ") + cell.Text;
    }
    case skBool:
      // Booleans must be written as exactly true or false, in lower case.
      return cell.Text == (table.BoolAt(row, field) ? u"true" : u"false") ? QString() : QStringLiteral("boolean ") + cell.Text;
    case skTimeStamp: {
      TTimeStamp ts;
      // The text must parse as ISO time and then equal the stored stamp under TTimeStamp's ==.
      if (!TTimeStamp::FromIsoText(cell.Text, ts)) return QStringLiteral("no time stamp: ") + cell.Text;
      return ts == table.TimeStampAt(row, field) ? QString() : QStringLiteral("time stamp ") + cell.Text;
    }
    case skBlob:
      // Binary cells must be flagged base64; decoding aborts on characters outside base64 rather
      // than skipping them.
      if (!cell.Base64) return QStringLiteral("binary without base64");
      return QByteArray::fromBase64(cell.Text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors) == table.BytesAt(row, field)
                 ? QString()
                 : QStringLiteral("bytes differ");
    default: {
      // Every other kind is compared as text, decoded from base64 when the cell says so; the
      // decimal rows rely on this, so their digits must come back as given, zeros included.
      const QString want = table.TextAt(row, field).toString();
      const QString got = Decoded(cell.Base64, cell.Text);
      return got == want ? QString() : QStringLiteral("text \"%1\"").arg(got);
    }
  }
}

// Runs call and returns the message of an ERVNonFatalError it throws, or an empty string when it
// returns normally; other exceptions pass through.
QString ErrorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const ERVNonFatalError& e) {
    return e.Message();
  }
  return QString();
}

QByteArray FileBytes(const QString& path) {
  QFile f(path);
  // A missing or unreadable file gives empty bytes.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

// FDir lives as long as the test object, so each data row of a test writes over the same file
// name.
class TestTableXml : public QObject {
  Q_OBJECT

  QTemporaryDir FDir;
  QString Path(const QString& name) const { return FDir.filePath(name); }

  // A table of ID, Name and Amount with the given rows.
  static void FillPeople(TMemData& t, const QList<QVariantList>& rows) {
    t.AddField(QStringLiteral("ID"), ftInteger);
    t.AddField(QStringLiteral("Name"), ftString, 40);
    t.AddField(QStringLiteral("Amount"), ftFloat);
    t.Open();
    TMemDataWriter w(t);
    for (const QVariantList& row : rows) {
      w.BeginRow();
      // SetValue takes field numbers from 1, so the value at list index 0 goes to field 1, ID.
      for (int i = 0; i < row.size(); ++i) w.SetValue(i + 1, row[i]);
      w.EndRow();
    }
  }

private Q_SLOTS:
  // Each row puts one value of one field type into the middle column; an invalid QVariant means
  // NULL.
  void cellsReadBackExactly_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("NULL text") << int(ftString) << QVariant();
    QTest::newRow("empty text is no NULL") << int(ftString) << QVariant(QString(""));
    QTest::newRow("markup characters") << int(ftString) << QVariant(QStringLiteral("<a href=\"x\">&amp;</a> ]]> 'q'"));
    QTest::newRow("line breaks, CR, tabs kept") << int(ftMemo) << QVariant(QStringLiteral("a\nb\r\nc\td\re\r"));
    QTest::newRow("blanks kept") << int(ftWideString) << QVariant(QStringLiteral("  lead and trail  "));
    QTest::newRow("only blanks") << int(ftString) << QVariant(QStringLiteral("   "));
    QTest::newRow("accents, CJK and emoji") << int(ftWideMemo) << QVariant(QStringLiteral("Grüße 名前 😀 ẞ"));
    // The explicit length 5 keeps the U+0000 and the z after it, which a terminated literal would
    // cut off; none of these characters may appear in XML 1.0 text.
    QTest::newRow("control characters") << int(ftString) << QVariant(QString::fromUtf16(u"a\u0001\u001f\u0000z", 5));
    QTest::newRow("U+FFFF") << int(ftWideString) << QVariant(QString(QChar(0xFFFF)) + QStringLiteral("x"));
    // The byte array's length is given, so all six bytes are kept; they are not valid UTF-8, and
    // whatever Utf8BytesToString makes of them must come back unchanged.
    QTest::newRow("bytes that are not UTF-8") << int(ftString) << QVariant(Utf8BytesToString(QByteArray("ab\xff\xfe\xc3(", 6)));
    QTest::newRow("Latin-1 bytes in a database") << int(ftMemo) << QVariant(Utf8BytesToString(QByteArray("caf\xe9", 4)));
    QTest::newRow("largest integer") << int(ftLargeint) << QVariant(std::numeric_limits<qlonglong>::max());
    QTest::newRow("smallest integer") << int(ftLargeint) << QVariant(std::numeric_limits<qlonglong>::min());
    QTest::newRow("NULL integer") << int(ftInteger) << QVariant();
    QTest::newRow("double 0.1") << int(ftFloat) << QVariant(0.1);
    QTest::newRow("double 1/3") << int(ftFloat) << QVariant(1.0 / 3.0);
    QTest::newRow("double negative zero") << int(ftFloat) << QVariant(-0.0);
    QTest::newRow("double denormal") << int(ftFloat) << QVariant(std::numeric_limits<double>::denorm_min());
    QTest::newRow("double largest") << int(ftCurrency) << QVariant(std::numeric_limits<double>::max());
    QTest::newRow("double minus infinity") << int(ftFloat) << QVariant(-std::numeric_limits<double>::infinity());
    QTest::newRow("double NaN") << int(ftFloat) << QVariant(std::numeric_limits<double>::quiet_NaN());
    QTest::newRow("boolean false") << int(ftBoolean) << QVariant(false);
    QTest::newRow("boolean true") << int(ftBoolean) << QVariant(true);
    QTest::newRow("decimal as given") << int(ftFMTBcd) << QVariant(QStringLiteral("-00012.34000"));
    QTest::newRow("decimal long") << int(ftBCD) << QVariant(QStringLiteral("123456789012345678901234567890.000000001"));
    QTest::newRow("time stamp nanoseconds") << int(ftTimeStamp) << QVariant::fromValue(Stamp(2026, 3, 1, 13, 45, 59, 123456789));
    QTest::newRow("moment in UTC") << int(ftDateTime) << QVariant::fromValue(Stamp(1999, 12, 31, 23, 0, 0, 5000, true));
    QTest::newRow("time alone") << int(ftTime) << QVariant::fromValue(Stamp(0, 0, 0, 23, 59, 59, 1));
    QTest::newRow("date alone") << int(ftDate) << QVariant::fromValue(Stamp(1, 1, 1, 0, 0, 0, 0));
    // Length 6 keeps the leading zero byte, which would otherwise end the literal at once.
    QTest::newRow("blob with zero bytes") << int(ftBlob) << QVariant(QByteArray("\0\xff<&\n\t", 6));
    QTest::newRow("empty blob") << int(ftVarBytes) << QVariant(QByteArray(""));
    QTest::newRow("NULL blob") << int(ftBlob) << QVariant();
  }

  // A Before and an After field around the value show that one odd cell leaves its neighbours'
  // cells intact.
  void cellsReadBackExactly() {
    QFETCH(int, type);
    QFETCH(QVariant, value);
    TMemData t(QStringLiteral("T"));
    t.AddField(QStringLiteral("Before"), ftString, 10);
    TField& f = t.AddField(QStringLiteral("Value"), TFieldType(type), 50);
    t.AddField(QStringLiteral("After"), ftInteger);
    t.Open();
    t.Append();
    t.FieldByName(QStringLiteral("Before")).SetValue(QStringLiteral("b"));
    f.SetValue(value);
    t.FieldByName(QStringLiteral("After")).SetValue(7);
    t.Post();
    // Makes sure the invalid QVariant rows really stored NULL and the others did not, before any
    // XML is involved.
    QCOMPARE(t.IsNullAt(0, f.Index()), !value.isValid());

    const QString file = Path(QStringLiteral("cell.xml"));
    // Row position 0 and the three fields by name; CellDiffers then gets field numbers i + 1
    // because fields count from 1.
    WriteTableXml(t, {0}, {QStringLiteral("Before"), QStringLiteral("Value"), QStringLiteral("After")}, file);
    const TXmlTable xml = ReadXml(file);
    QVERIFY2(xml.Error.isEmpty(), qPrintable(xml.Error));
    QCOMPARE(xml.Columns.size(), 3);
    // The column's type attribute must be the name FieldTypeName gives for the field's type.
    QCOMPARE(xml.Columns[1].Type, FieldTypeName(TFieldType(type)));
    QCOMPARE(xml.Rows.size(), 1);
    QCOMPARE(xml.Rows[0].size(), 3);
    for (int i = 0; i < 3; ++i) {
      const QString diff = CellDiffers(xml.Rows[0][i], t, 0, i + 1);
      QVERIFY2(diff.isEmpty(), qPrintable(QStringLiteral("column %1: %2").arg(i).arg(diff)));
    }
    // Text that XML can carry is readable in the file as it is.
    if (QTest::currentDataTag() == QLatin1String("accents, CJK and emoji"))
      QVERIFY(FileBytes(file).contains(value.toString().toUtf8()));
  }

  // Names with quotes, markup, blanks, Unicode, line breaks and a control character, which must
  // all survive as column text.
  void columnNamesReadBackExactly_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("quotes") << QStringLiteral("say \"hi\" 'there'");
    QTest::newRow("markup") << QStringLiteral("<a>&b;</a>");
    QTest::newRow("blanks") << QStringLiteral("  first name ");
    QTest::newRow("Unicode") << QStringLiteral("Größe 名前 😀");
    QTest::newRow("line break and tab") << QStringLiteral("a\nb\tc\rd");
    QTest::newRow("control character") << QString::fromUtf16(u"x\u0002y");
  }

  void columnNamesReadBackExactly() {
    QFETCH(QString, name);
    TMemData t(QStringLiteral("T"));
    // The odd name is the table's only field, so it is also the name used to select it.
    t.AddField(name, ftInteger);
    t.Open();
    t.Append();
    t.Fields(1).SetValue(42);
    t.Post();
    const QString file = Path(QStringLiteral("names.xml"));
    WriteTableXml(t, {0}, {name}, file);
    const TXmlTable xml = ReadXml(file);
    QVERIFY2(xml.Error.isEmpty(), qPrintable(xml.Error));
    QCOMPARE(xml.Columns.size(), 1);
    QCOMPARE(xml.Columns[0].Name, name);
    QCOMPARE(xml.Columns[0].Kind, QStringLiteral("integer"));
    QCOMPARE(xml.Rows.size(), 1);
    // Integer cells are plain decimal text.
    QCOMPARE(xml.Rows[0][0].Text, QStringLiteral("42"));
  }

  // The rows and fields given, in the order given; positions count the table's visible rows.
  void rowsAndFieldsAsGiven() {
    // Field numbers 1 to 3 are ID, Name and Amount; Bob's Amount is NULL.
    TMemData t(QStringLiteral("People"));
    FillPeople(t, {{1, "Ann", 1.5}, {2, "Bob", QVariant()}, {3, "Cy", -2.25}, {4, "Di", 0.0}});
    t.SetSortedField(QStringLiteral("Amount"));  // NULL first, then -2.25, 0, 1.5
    // Visible row 1 after sorting is Cy, and field 2 is Name; positions given to WriteTableXml
    // count in this sorted order.
    QCOMPARE(t.DisplayTextAt(1, 2), QStringLiteral("Cy"));

    const QString file = Path(QStringLiteral("order.xml"));
    // Positions 3, 1, 3 are Ann, Cy, Ann: order is kept and a repeated position is written twice.
    // The lower-case name still finds the Name field.
    WriteTableXml(t, {3, 1, 3}, {QStringLiteral("name"), QStringLiteral("ID")}, file);
    const TXmlTable xml = ReadXml(file);
    QVERIFY2(xml.Error.isEmpty(), qPrintable(xml.Error));
    // The declared counts match what was asked: two fields and three positions, the repeat
    // included.
    QCOMPARE(xml.DeclaredColumns, 2);
    QCOMPARE(xml.DeclaredRows, 3);
    QCOMPARE(xml.Columns.size(), 2);
    QCOMPARE(xml.Columns[0].Name, QStringLiteral("Name"));  // the field's own spelling
    QCOMPARE(xml.Columns[1].Name, QStringLiteral("ID"));
    QStringList got;
    for (const QList<TXmlCell>& row : xml.Rows) got << row[0].Text + QLatin1Char('/') + row[1].Text;
    QCOMPARE(got, (QStringList{"Ann/1", "Cy/3", "Ann/1"}));
  }

  void noRowsWritesColumnsOnly() {
    TMemData t(QStringLiteral("People"));
    FillPeople(t, {{1, "Ann", 1.5}});
    const QString file = Path(QStringLiteral("empty.xml"));
    // An empty position list still writes the table element and its columns.
    WriteTableXml(t, {}, {QStringLiteral("ID"), QStringLiteral("Amount")}, file);
    const TXmlTable xml = ReadXml(file);
    QVERIFY2(xml.Error.isEmpty(), qPrintable(xml.Error));
    QCOMPARE(xml.Columns.size(), 2);
    // Amount, an ftFloat field, is declared with kind float.
    QCOMPARE(xml.Columns[1].Kind, QStringLiteral("float"));
    QCOMPARE(xml.DeclaredRows, 0);
    QVERIFY(xml.Rows.isEmpty());
  }

  // Lookup fields go out with the value they show.
  void lookupFieldsWriteTheirValue() {
    // Kinds maps KindID 1 to small and 2 to large; it is the lookup table for Items.
    TMemData kinds(QStringLiteral("Kinds"));
    kinds.AddField(QStringLiteral("KindID"), ftInteger);
    kinds.AddField(QStringLiteral("Text"), ftString, 20);
    kinds.Open();
    for (const QVariantList& row : QList<QVariantList>{{1, "small"}, {2, "large"}}) {
      kinds.Append();
      kinds.Fields(1).SetValue(row[0]);
      kinds.Fields(2).SetValue(row[1]);
      kinds.Post();
    }
    TMemData items(QStringLiteral("Items"));
    items.AddField(QStringLiteral("Kind"), ftInteger);
    TField& lookup = items.AddField(QStringLiteral("KindName"), ftString, 20);
    // KindName is not filled by hand: it takes Text from the Kinds row whose KindID equals this
    // row's Kind.
    lookup.FieldKind = fkLookup;
    lookup.KeyFields = QStringLiteral("Kind");
    lookup.LookupDataSet = &kinds;
    lookup.LookupKeyFields = QStringLiteral("KindID");
    lookup.LookupResultField = QStringLiteral("Text");
    items.Open();
    // Kind 9 has no row in Kinds, so its KindName has no value.
    for (const QVariant& kind : {QVariant(2), QVariant(9), QVariant(1)}) {
      items.Append();
      items.Fields(1).SetValue(kind);
      items.Post();
    }
    const QString file = Path(QStringLiteral("lookup.xml"));
    WriteTableXml(items, {0, 1, 2}, {QStringLiteral("Kind"), QStringLiteral("KindName")}, file);
    const TXmlTable xml = ReadXml(file);
    QVERIFY2(xml.Error.isEmpty(), qPrintable(xml.Error));
    QCOMPARE(xml.Rows.size(), 3);
    QCOMPARE(xml.Rows[0][1].Text, QStringLiteral("large"));
    QVERIFY(xml.Rows[1][1].Null);  // no partner row
    QCOMPARE(xml.Rows[2][1].Text, QStringLiteral("small"));
  }

  // By position, a status field and the data field of the same name stay apart.
  void fieldsByPosition() {
    // Two fields share the name Del: field 1 carries the status tag, field 2 is ordinary data, so
    // only numbers tell them apart.
    TMemData t(QStringLiteral("Target"));
    TField& status = t.AddField(QStringLiteral("Del"), ftBoolean);
    status.Tag = TField::StatusTag;
    t.AddField(QStringLiteral("Del"), ftString, 10);
    t.Open();
    t.Append();
    status.SetValue(true);
    t.Fields(2).SetValue(QStringLiteral("user value"));
    t.Post();
    const QString file = Path(QStringLiteral("positions.xml"));
    // The std::vector<int> overload selects fields by number, here 2 then 1, and the columns come
    // out in that order.
    WriteTableXml(t, {0}, std::vector<int>{2, 1}, file);
    const TXmlTable xml = ReadXml(file);
    QVERIFY2(xml.Error.isEmpty(), qPrintable(xml.Error));
    QCOMPARE(xml.Columns.size(), 2);
    QCOMPARE(xml.Columns[0].Kind, QStringLiteral("text"));
    QCOMPARE(xml.Columns[1].Kind, QStringLiteral("boolean"));
    QCOMPARE(xml.Rows[0][0].Text, QStringLiteral("user value"));
    QCOMPARE(xml.Rows[0][1].Text, QStringLiteral("true"));
    // The table has two fields, so number 3 is refused with a message naming it, and no file is
    // created.
    const QString error = ErrorOf([&] { WriteTableXml(t, {0}, std::vector<int>{3}, Path(QStringLiteral("bad.xml"))); });
    QVERIFY2(error.contains(QStringLiteral("no field number 3")), qPrintable(error));
    QVERIFY(!QFile::exists(Path(QStringLiteral("bad.xml"))));
  }

  // More rows than one write block: all of them, in order.
  void manyRowsAllWritten() {
    TMemData t(QStringLiteral("People"));
    // Each name carries markup characters and 30 x's, and i / 7.0 gives doubles that need many
    // digits to come back exactly.
    QList<QVariantList> rows;
    for (int i = 0; i < 5000; ++i)
      rows.append({i, QStringLiteral("name %1 <%2>").arg(i).arg(QString(30, QLatin1Char('x'))), i / 7.0});
    FillPeople(t, rows);
    std::vector<int> positions;
    // Positions run from the last visible row down to 0, so the file holds the rows in reverse.
    for (int i = t.RecordCount() - 1; i >= 0; --i) positions.push_back(i);
    const QString file = Path(QStringLiteral("many.xml"));
    WriteTableXml(t, positions, {QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("Amount")}, file);
    QVERIFY(QFileInfo(file).size() > 200000);
    const TXmlTable xml = ReadXml(file);
    QVERIFY2(xml.Error.isEmpty(), qPrintable(xml.Error));
    QCOMPARE(xml.Rows.size(), 5000);
    for (int i = 0; i < 5000; ++i)
      for (int c = 0; c < 3; ++c) {
        // File row i was written from positions[i], so that is the table row it must match; the
        // first difference fails the test.
        const QString diff = CellDiffers(xml.Rows[i][c], t, positions[size_t(i)], c + 1);
        if (!diff.isEmpty()) QFAIL(qPrintable(QStringLiteral("row %1, column %2: %3").arg(i).arg(c).arg(diff)));
      }
  }

  // Refused calls say why and leave what was at the path as it was.
  void refusalsLeaveTheFileAlone_data() {
    // what picks one fault; message is a piece the error must contain, compared without regard to
    // case.
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown field") << "field"
                                   << "no field \"Nope\"";
    QTest::newRow("row after the last") << "row"
                                        << "Row 1 is not a row";
    QTest::newRow("negative row") << "negative"
                                  << "Row -1 is not a row";
    QTest::newRow("path is a folder") << "folder"
                                      << "is a folder";
    QTest::newRow("path is a pipe") << "fifo"
                                    << "is not a regular file";
    QTest::newRow("link to nothing") << "dangling"
                                     << "link to nothing";
    QTest::newRow("folder does not exist") << "nofolder"
                                           << "cannot write the file";
  }

  void refusalsLeaveTheFileAlone() {
    QFETCH(QString, what);
    QFETCH(QString, message);
    TMemData t(QStringLiteral("People"));
    FillPeople(t, {{1, "Ann", 1.5}});
    QTemporaryDir dir;
    // out.xml gets old content first; every case must leave it as it was, whether the fault is in
    // the arguments or path is moved to another entry.
    QString path = dir.filePath(QStringLiteral("out.xml"));
    QStringList fields{QStringLiteral("ID")};
    std::vector<int> rows{0};
    const QByteArray old = "old content";
    {
      QFile f(path);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(old);
    }
    if (what == u"field") fields << QStringLiteral("Nope");
    else if (what == u"row") rows.push_back(1);
    else if (what == u"negative") rows.push_back(-1);
    else if (what == u"folder") QVERIFY(QDir(dir.path()).mkdir((path = dir.filePath(QStringLiteral("sub"))).section('/', -1)));
    else if (what == u"fifo")
      QCOMPARE(::mkfifo(QFile::encodeName(path = dir.filePath(QStringLiteral("pipe"))).constData(), 0600), 0);
    else if (what == u"dangling")
      QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone.xml")), path = dir.filePath(QStringLiteral("link.xml"))));
    else if (what == u"nofolder") path = dir.filePath(QStringLiteral("missing/out.xml"));

    const QString error = ErrorOf([&] { WriteTableXml(t, rows, fields, path); });
    QVERIFY2(error.contains(message, Qt::CaseInsensitive), qPrintable(error));
    // Always reads out.xml, even when path was moved to another entry, since none of the cases may
    // touch it.
    QCOMPARE(FileBytes(dir.filePath(QStringLiteral("out.xml"))), old);
    // No temporary file is left behind.
    QStringList left = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // Only the entries the cases made themselves are removed from the list before it must be
    // empty.
    left.removeAll(QStringLiteral("out.xml"));
    left.removeAll(QStringLiteral("sub"));
    left.removeAll(QStringLiteral("pipe"));
    left.removeAll(QStringLiteral("link.xml"));
    QVERIFY2(left.isEmpty(), qPrintable(left.join(", ")));
  }

  // An existing file is replaced whole; a link to a file writes that file and stays a link.
  void replacesFilesAndWritesThroughLinks() {
    TMemData t(QStringLiteral("People"));
    FillPeople(t, {{1, "Ann", 1.5}});
    QTemporaryDir dir;
    // real.xml is the target; link.xml will be a symbolic link to it.
    const QString real = dir.filePath(QStringLiteral("real.xml")), link = dir.filePath(QStringLiteral("link.xml"));
    {
      QFile f(real);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(QByteArray(100000, 'z'));  // longer than the new content: nothing of it may stay
    }
    // Owner read and write plus group read, so the check after writing can see whether the
    // replaced file kept them.
    QVERIFY(QFile::setPermissions(real, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    QVERIFY(QFile::link(real, link));
    // The path given is the link, not the file it points to.
    WriteTableXml(t, {0}, {QStringLiteral("Name")}, link);
    // The link itself must still be a link, not a regular file put in its place.
    QVERIFY(QFileInfo(link).isSymLink());
    const QByteArray written = FileBytes(real);
    // No z from the longer old content remains, so the file was not only overwritten at its start.
    QVERIFY(!written.contains('z'));
    const TXmlTable xml = ReadXml(real);
    QVERIFY2(xml.Error.isEmpty(), qPrintable(xml.Error));
    QCOMPARE(xml.Rows.size(), 1);
    QCOMPARE(xml.Rows[0][0].Text, QStringLiteral("Ann"));
    // Within the masked bits, the file written must have the same permissions that were set
    // before.
    QCOMPARE(QFile::permissions(real) & QFileDevice::Permissions(0x7077),
             QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    // Exactly two entries, real.xml and link.xml: no temporary file remains.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 2);
  }
};

QTEST_GUILESS_MAIN(TestTableXml)
#include "tst_TableXml.moc"
