// The in-memory table's text file: awkward values load back identical, fields are matched or
// created, damaged files are refused whole with the file name and the line.

#include "Source/Data/Errors_RV.h"
#include "Source/Data/MemData_RV.h"

#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <limits>

namespace {

// Copies each part into a TTimeStamp as given, with no range check. The narrowing casts would wrap
// out-of-range numbers, but the rows below pass only in-range parts. The fraction is stored
// unchanged, so 123456789 in the nanosecond row must come back as exactly that number.
TTimeStamp Stamp(int y, int mo, int d, int h, int mi, int s, quint32 ns) {
  TTimeStamp ts;
  ts.Year = qint16(y);
  ts.Month = quint8(mo);
  ts.Day = quint8(d);
  ts.Hour = quint8(h);
  ts.Minute = quint8(mi);
  ts.Second = quint8(s);
  ts.Fraction = ns;
  return ts;
}

// Values as the table holds them, compared exactly (doubles bit for bit).
bool SameCell(const TMemData& a, int rowA, const TMemData& b, int rowB, int field) {
  // Null state has to match before any value is read. Two NULL cells count as equal at once, so
  // the typed readers below only ever see cells that hold a value.
  if (a.IsNullAt(rowA, field) != b.IsNullAt(rowB, field)) return false;
  if (a.IsNullAt(rowA, field)) return true;
  // The storage kind is taken from table a alone, so both tables must hold the same kind at this
  // field index. roundTrip checks this for the tested field by comparing DataType first.
  switch (a.Fields(field).StorageKind()) {
    case skDouble: {
      const double x = a.DoubleAt(rowA, field), y = b.DoubleAt(rowB, field);
      // memcmp compares bits, so -0.0 and 0.0 differ here although == would call them equal. Two
      // NaNs fail both memcmp and ==, so any two NaNs are accepted through isnan.
      return std::memcmp(&x, &y, sizeof x) == 0 || (std::isnan(x) && std::isnan(y));
    }
    case skTimeStamp: return a.TimeStampAt(rowA, field) == b.TimeStampAt(rowB, field);
    case skBlob: return a.BytesAt(rowA, field) == b.BytesAt(rowB, field);
    case skText:
    // Decimals are compared as text, so "-00012.34000" must come back with its zeros, not as
    // -12.34.
    case skDecimal: return a.TextAt(rowA, field) == b.TextAt(rowB, field).toString();
    default: return a.ValueAt(rowA, field) == b.ValueAt(rowB, field);
  }
}

// Returns the message of an Exception thrown by call. If nothing is thrown it returns an empty
// string, which then fails the callers' contains checks. Other exception types pass through
// uncaught.
QString ErrorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const Exception& e) {
    return e.Message();
  }
  return QString();
}

}  // namespace

class TestMemDataText : public QObject {
  Q_OBJECT

  QTemporaryDir FDir;

  // Files go into the temporary folder, which QTemporaryDir removes when the test object is
  // destroyed.
  QString Path(const QString& name) const { return FDir.filePath(name); }

  // On a failed open, QVERIFY returns from this helper and marks the test as failed. The QFile
  // destructor closes and flushes the file before any caller reads it.
  void Write(const QString& name, const QByteArray& bytes) {
    QFile f(Path(name));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }

private Q_SLOTS:
  // Each row gives a field type and a value that roundTrip stores in both rows. An invalid
  // QVariant stands for NULL.
  void roundTrip_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("text with line breaks, CR, tabs") << int(ftMemo) << QVariant(QStringLiteral("a\nb\r\nc\td\re"));
    QTest::newRow("text with backslashes and quotes")
        << int(ftString) << QVariant(QStringLiteral("C:\\x\\\\y \"q\" 'r' \\N \\t"));
    // A literal backslash followed by N must load back as this text, not as NULL. SameCell checks
    // the null state first, so a mix-up fails there.
    QTest::newRow("text that reads like NULL") << int(ftString) << QVariant(QStringLiteral("\\N"));
    QTest::newRow("empty text is no NULL") << int(ftString) << QVariant(QString(""));
    QTest::newRow("NULL text") << int(ftString) << QVariant();
    QTest::newRow("blanks kept") << int(ftWideString) << QVariant(QStringLiteral("  lead and trail  "));
    QTest::newRow("emoji and accents") << int(ftWideMemo) << QVariant(QStringLiteral("Grüße 😀 ßẞ"));
    QTest::newRow("lone surrogate") << int(ftWideString) << QVariant(QString(QChar(0xD800)) + QStringLiteral("x"));
    // The explicit length of 5 keeps the embedded U+0000 and the z after it. Without a length the
    // string would end at the zero.
    QTest::newRow("control characters") << int(ftString) << QVariant(QString::fromUtf16(u"\u0001\u001f\u007f\u0000z", 5));
    QTest::newRow("largest integer") << int(ftLargeint) << QVariant(std::numeric_limits<qlonglong>::max());
    QTest::newRow("smallest integer") << int(ftLargeint) << QVariant(std::numeric_limits<qlonglong>::min());
    QTest::newRow("double 0.1") << int(ftFloat) << QVariant(0.1);
    QTest::newRow("double 1/3") << int(ftFloat) << QVariant(1.0 / 3.0);
    QTest::newRow("double negative zero") << int(ftFloat) << QVariant(-0.0);
    QTest::newRow("double denormal") << int(ftFloat) << QVariant(std::numeric_limits<double>::denorm_min());
    QTest::newRow("double largest") << int(ftCurrency) << QVariant(std::numeric_limits<double>::max());
    QTest::newRow("double infinity") << int(ftFloat) << QVariant(-std::numeric_limits<double>::infinity());
    QTest::newRow("double NaN") << int(ftFloat) << QVariant(std::numeric_limits<double>::quiet_NaN());
    QTest::newRow("boolean false") << int(ftBoolean) << QVariant(false);
    QTest::newRow("decimal as given") << int(ftFMTBcd) << QVariant(QStringLiteral("-00012.34000"));
    QTest::newRow("decimal long") << int(ftBCD) << QVariant(QStringLiteral("123456789012345678901234567890.000000001"));
    QTest::newRow("time stamp nanoseconds") << int(ftTimeStamp) << QVariant::fromValue(Stamp(2026, 3, 1, 13, 45, 59, 123456789));
    QTest::newRow("time alone") << int(ftTime) << QVariant::fromValue(Stamp(0, 0, 0, 23, 59, 59, 1));
    QTest::newRow("date alone") << int(ftDate) << QVariant::fromValue(Stamp(1, 1, 1, 0, 0, 0, 0));
    // The explicit length of 6 keeps the leading zero byte. Without it the array would be empty.
    QTest::newRow("blob with zero bytes") << int(ftBlob) << QVariant(QByteArray("\0\xff\n\t\\N", 6));
    QTest::newRow("empty blob") << int(ftVarBytes) << QVariant(QByteArray(""));
    QTest::newRow("GUID as text") << int(ftGuid) << QVariant(QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}"));
  }

  // Value sits between a text field and an integer field, so a badly written cell would shift its
  // neighbours. Three fields are added, yet the loaded table has four with Value at index 2, so
  // the table holds one more field ahead of them.
  void roundTrip() {
    QFETCH(int, type);
    QFETCH(QVariant, value);
    TMemData t(QStringLiteral("Src"));
    t.AddField(QStringLiteral("Before"), ftString);
    TField& f = t.AddField(QStringLiteral("Value"), TFieldType(type), 50);
    // Field properties must survive the file as well. The label contains a tab, the same character
    // that separates items in the file.
    f.Tag = 555;
    f.DisplayLabel = QStringLiteral("Label\twith tab");
    f.Visible = false;
    t.AddField(QStringLiteral("After"), ftInteger);
    t.Open();
    // Two rows, so a value with line breaks must not run over into the second row.
    for (int i = 0; i < 2; ++i) {
      t.Append();
      t.FieldByName(QStringLiteral("Before")).SetValue(QStringLiteral("b%1").arg(i));
      f.SetValue(value);
      t.FieldByName(QStringLiteral("After")).SetValue(i);
      t.Post();
    }
    // Confirms the setup before saving: row 0's Value cell is NULL exactly for the invalid
    // QVariant rows.
    QCOMPARE(t.IsNullAt(0, 2), !value.isValid());
    const QString file = Path(QStringLiteral("round.txt"));
    t.SaveToTextFile(file);
    if (QTest::currentDataTag() == QLatin1String("lone surrogate")) {
      QFile saved(file);
      QVERIFY(saved.open(QIODevice::ReadOnly));
      QVERIFY(saved.readAll().contains("\\ud800x"));
    }

    TMemData loaded(QStringLiteral("Loaded"));
    loaded.LoadFromTextFile(file);
    QCOMPARE(loaded.FieldCount(), 4);
    QCOMPARE(loaded.RecordCount(), 2);
    const TField& g = loaded.Fields(2);
    QCOMPARE(g.FieldName, QStringLiteral("Value"));
    QCOMPARE(int(g.DataType), type);
    QCOMPARE(g.Size, 50);
    QCOMPARE(g.Tag, 555);
    QCOMPARE(g.DisplayLabel, QStringLiteral("Label\twith tab"));
    QVERIFY(!g.Visible);
    // Field 0 is skipped. The failure message names the field index that differed.
    for (int row = 0; row < 2; ++row)
      for (int field = 1; field < 4; ++field) QVERIFY2(SameCell(t, row, loaded, row, field), qPrintable(QString::number(field)));
  }

  // Sorting by N and filtering out N = 1 are switched on after the rows are posted. The file must
  // still hold all three rows in the order 3, 1, 2, not the sorted 1, 2, 3 or the filtered pair.
  void allRowsAreSavedInAppendOrder() {
    TMemData t(QStringLiteral("T"));
    t.AddField(QStringLiteral("N"), ftInteger);
    t.Open();
    for (int i : {3, 1, 2}) {
      t.Append();
      t.FieldByName(QStringLiteral("N")).SetValue(i);
      t.Post();
    }
    t.SetSortedField(QStringLiteral("N"));
    t.OnFilterRecord = [](TMemData& d) { return d.FieldByName(QStringLiteral("N")).AsLargeInt() != 1; };
    t.SetFiltered(true);
    t.SaveToTextFile(Path(QStringLiteral("order.txt")));
    TMemData loaded(QStringLiteral("L"));
    loaded.LoadFromTextFile(Path(QStringLiteral("order.txt")));
    QCOMPARE(loaded.RecordCount(), 3);
    QCOMPARE(loaded.Int64At(0, 1), 3);
    QCOMPARE(loaded.Int64At(2, 1), 2);
  }

  // The target already has a row and its own field order. COUNT and name match the file's Count
  // and Name despite the case difference. Extra has no column in the file.
  void loadingMatchesFieldsByNameAndAppends() {
    TMemData source(QStringLiteral("S"));
    source.AddField(QStringLiteral("Name"), ftString);
    source.AddField(QStringLiteral("Count"), ftString);
    source.AddField(QStringLiteral("Gone"), ftFloat);
    source.Open();
    source.Append();
    source.FieldByName(QStringLiteral("Name")).SetValue(QStringLiteral("x"));
    source.FieldByName(QStringLiteral("Count")).SetValue(QStringLiteral("42"));
    source.Post();
    source.SaveToTextFile(Path(QStringLiteral("match.txt")));

    TMemData target(QStringLiteral("T"));
    target.AddField(QStringLiteral("COUNT"), ftInteger);
    target.AddField(QStringLiteral("Extra"), ftString);
    target.AddField(QStringLiteral("name"), ftString);
    target.Open();
    target.Append();
    target.Post();
    target.LoadFromTextFile(Path(QStringLiteral("match.txt")));
    // The count stays at 4, so the file's Gone column gets no field in a table that already has
    // fields.
    QCOMPARE(target.FieldCount(), 4);
    QCOMPARE(target.RecordCount(), 2);
    // The loaded row gets RecId 2, continuing after the table's own row.
    QCOMPARE(target.RecIdAt(1), 2);
    // The text "42" from the file is converted into the integer field COUNT.
    QCOMPARE(target.Int64At(1, 1), 42);
    // Extra gets no value from the file, so the appended row leaves it NULL.
    QVERIFY(target.IsNullAt(1, 2));
    QCOMPARE(target.DisplayTextAt(1, 3), QStringLiteral("x"));
  }

  void damagedFilesAreRefusedWhole_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("reason");
    const QByteArray head =
        "ROWVANE-MEMDATA\t1\nFIELD\tRecId\t3\t0\t0\t0\tO\t0\t0\t\nFIELD\tN\t3\t0\t0\t0\t\t0\t0\t\n"
        "FIELD\tS\t1\t10\t0\t0\t\t0\t0\t\n";
    QTest::newRow("empty file") << QByteArray() << 1 << "ends where the header";
    QTest::newRow("not a table file") << QByteArray("hello\n") << 1 << "no table file";
    QTest::newRow("unknown version") << QByteArray("ROWVANE-MEMDATA\t9\n") << 1 << "version 9";
    QTest::newRow("type that cannot be stored")
        << QByteArray("ROWVANE-MEMDATA\t1\nFIELD\tRecId\t22\t0\t0\t0\t\t0\t0\t\n") << 2 << "type 22";
    QTest::newRow("RecId missing") << QByteArray("ROWVANE-MEMDATA\t1\nFIELD\tN\t3\t0\t0\t0\t\t0\t0\t\nROWS\t0\nEND\n") << 3
                                   << "RecId";
    QTest::newRow("file cut in the rows") << head + "ROWS\t3\n1\t1\ta\n2\t2\tb\n" << 8 << "ends where a row";
    QTest::newRow("too few cells") << head + "ROWS\t2\n1\t1\ta\n2\t2\n" << 7 << "2 values where 3";
    QTest::newRow("bad integer") << head + "ROWS\t2\n1\t1\ta\n2\t2x\tb\nEND\n" << 7 << "bad ftInteger value \"2x\"";
    QTest::newRow("bad escape") << head + "ROWS\t1\n1\t1\ta\\qb\nEND\n" << 6 << "bad ftString";
    QTest::newRow("more rows than counted") << head + "ROWS\t1\n1\t1\ta\n2\t2\tb\nEND\n" << 7 << "END was expected";
    QTest::newRow("END missing") << head + "ROWS\t1\n1\t1\ta\n" << 7 << "ends where END";
    QTest::newRow("text after END") << head + "ROWS\t0\nEND\nmore\n" << 7 << "after END";
  }

  // The target starts with fields N and S and one posted row. After any refusal it must still have
  // one row and three fields, so nothing read before the damaged line may be kept.
  void damagedFilesAreRefusedWhole() {
    QFETCH(QByteArray, content);
    QFETCH(int, line);
    QFETCH(QString, reason);
    Write(QStringLiteral("bad.txt"), content);
    TMemData t(QStringLiteral("T"));
    t.AddField(QStringLiteral("N"), ftInteger);
    t.AddField(QStringLiteral("S"), ftString);
    t.Open();
    t.Append();
    t.Post();
    const QString file = Path(QStringLiteral("bad.txt"));
    const QString message = ErrorOf([&] { t.LoadFromTextFile(file); });
    // The message must contain the quoted file path and the line, in the form "path", line N:.
    QVERIFY2(message.contains(QStringLiteral("\"%1\", line %2:").arg(file).arg(line)), qPrintable(message));
    QVERIFY2(message.contains(reason), qPrintable(message));
    QCOMPARE(t.RecordCount(), 1);
    QCOMPARE(t.FieldCount(), 3);
  }

  // Loading a missing file raises even on a table that was never opened. Saving is tried after
  // Open, into a folder that does not exist.
  void missingFileAndUnwritableFolderRaise() {
    TMemData t(QStringLiteral("T"));
    QVERIFY_THROWS_EXCEPTION(EInOutError, t.LoadFromTextFile(Path(QStringLiteral("missing.txt"))));
    t.Open();
    QVERIFY_THROWS_EXCEPTION(EInOutError, t.SaveToTextFile(Path(QStringLiteral("no/such/folder/t.txt"))));
  }

  // The file starts with a UTF-8 byte order mark and uses CR LF line ends. The row's escaped \r
  // must become a carriage return, while the CR before each LF is dropped.
  void windowsLineEndsAreRead() {
    Write(QStringLiteral("crlf.txt"),
          "\xEF\xBB\xBFROWVANE-MEMDATA\t1\r\nFIELD\tRecId\t3\t0\t0\t0\tO\t0\t0\t\r\n"
          "FIELD\tS\t1\t10\t0\t0\t\t0\t0\t\r\nROWS\t1\r\n1\ta\\r\r\nEND\r\n");
    TMemData t(QStringLiteral("T"));
    t.LoadFromTextFile(Path(QStringLiteral("crlf.txt")));
    QCOMPARE(t.TextAt(0, 1).toString(), QStringLiteral("a\r"));
  }
};

QTEST_GUILESS_MAIN(TestMemDataText)
#include "tst_MemDataText.moc"
