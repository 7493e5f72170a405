// The field type table: its rows as the comparison module fills them, the three look-ups, the
// first-match rule for "string", case-sensitive words, and the failures of codes and words the
// table does not know.
#include "Library/quenbyExceptions.h"
#include "Source/System/ExtraObjects/DM_Prj.h"
#include "Source/Utils/FieldTypes_Prj.h"

#include <QtTest>

// The look-ups are static and search the table of the most recently created TDM that is still
// alive, so every slot creates a module before it looks anything up.
class TestFieldTypes : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void filledWhenModuleIsCreated();
  void lookUps_data();
  void lookUps();
  void stringWordGivesPlainCode();
  void unknownCodesAndWords_data();
  void unknownCodesAndWords();
  void lookUpLeavesRowOnMatch();
  void lastTableInUseWins();
};

// The TDM constructor fills and opens FieldTypeData. The expected rows follow code order, and
// codes 1 and 24 both carry the words "string" and "nvarchar".
void TestFieldTypes::filledWhenModuleIsCreated() {
  TDM dm;
  const TMemData& t = dm.FieldTypeData;
  QVERIFY(t.Active());
  QStringList rows;
  for (int row = 0; row < t.RecordCount(); ++row)
    rows << QStringLiteral("%1 %2 %3")
                .arg(t.DisplayTextAt(row, t.FieldByName("FieldTypeID").Index()),
                     t.DisplayTextAt(row, t.FieldByName("XMLString").Index()),
                     t.DisplayTextAt(row, t.FieldByName("SQLServerString").Index()));
  QCOMPARE(rows,
           (QStringList{"1 string nvarchar", "2 smallint smallint", "3 integer integer", "5 boolean boolean", "6 float float",
                        "7 currency currency", "8 BCD BCD", "9 date date", "11 datetime datetime", "24 string nvarchar"}));
  // Both word fields are 50 characters wide.
  QCOMPARE(t.FieldByName("XMLString").Size, 50);
  QCOMPARE(t.FieldByName("SQLServerString").Size, 50);
}

void TestFieldTypes::lookUps_data() {
  QTest::addColumn<int>("code");
  QTest::addColumn<QString>("xml");
  QTest::addColumn<QString>("ddl");
  // ftWideString maps to the same XML and DDL words as ftString, because both rows of the table
  // hold them.
  QTest::newRow("plain string") << int(ftString) << "string"
                                << "nvarchar";
  QTest::newRow("wide string, the same words") << int(ftWideString) << "string"
                                               << "nvarchar";
  QTest::newRow("BCD keeps its XML word in DDL") << int(ftBCD) << "BCD"
                                                 << "BCD";
  QTest::newRow("date-time") << int(ftDateTime) << "datetime"
                             << "datetime";
}

void TestFieldTypes::lookUps() {
  QFETCH(int, code);
  QFETCH(QString, xml);
  QFETCH(QString, ddl);
  TDM dm;
  // Codes are passed to the look-ups as quint8.
  QCOMPARE(TFieldTypes::XMLStringOfFieldType(quint8(code)), xml);
  QCOMPARE(TFieldTypes::SQLServerStringOfFieldType(quint8(code)), ddl);
}

void TestFieldTypes::stringWordGivesPlainCode() {
  TDM dm;
  // A wide-string column that goes out as "string" comes back as a plain string.
  QCOMPARE(int(TFieldTypes::FieldTypeOfXMLString(TFieldTypes::XMLStringOfFieldType(ftWideString))), int(ftString));
  // The BCD row carries the same word in both columns, so the reverse look-up of "BCD" is
  // unambiguous.
  QCOMPARE(int(TFieldTypes::FieldTypeOfXMLString("BCD")), int(ftBCD));
}

void TestFieldTypes::unknownCodesAndWords_data() {
  QTest::addColumn<int>("lookUp");  // 0 XML word of a code, 1 DDL word of a code, 2 code of a word
  QTest::addColumn<int>("code");
  QTest::addColumn<QString>("word");
  QTest::addColumn<QString>("message");  // the start of the assertion's message
  // A failed code-to-XML look-up names the missing code, here 14, before the unit and line. The
  // DDL and word-to-code look-ups report only the generic "Assertion failure" prefix.
  QTest::newRow("auto-increment code, XML word") << 0 << int(ftAutoInc) << ""
                                                 << "Fieldtype 14 not found (Source/Utils/FieldTypes_Prj, line ";
  QTest::newRow("unknown code 0, XML word") << 0 << int(ftUnknown) << ""
                                            << "Fieldtype 0 not found";
  QTest::newRow("large integer, DDL word") << 1 << int(ftLargeint) << ""
                                           << "Assertion failure (Source/Utils/FieldTypes_Prj, line ";
  QTest::newRow("time, DDL word") << 1 << int(ftTime) << ""
                                  << "Assertion failure";
  // Words are compared case-sensitively, so only the lower-case "string" in the table would match.
  QTest::newRow("word with a capital") << 2 << 0 << "String"
                                       << "Assertion failure (Source/Utils/FieldTypes_Prj, line ";
  // FieldTypeOfXMLString searches the XML words only, so a DDL-only word such as "nvarchar" fails.
  QTest::newRow("DDL word is no XML word") << 2 << 0 << "nvarchar"
                                           << "Assertion failure";
}

void TestFieldTypes::unknownCodesAndWords() {
  QFETCH(int, lookUp);
  QFETCH(int, code);
  QFETCH(QString, word);
  QFETCH(QString, message);
  TDM dm;
  // The cursor is moved to FieldTypeID 6, which is record 5 (float), so each failing look-up
  // starts from a row other than the first.
  dm.FieldTypeData.Locate("FieldTypeID", 6);
  try {
    if (lookUp == 0) TFieldTypes::XMLStringOfFieldType(quint8(code));
    else if (lookUp == 1) TFieldTypes::SQLServerStringOfFieldType(quint8(code));
    else TFieldTypes::FieldTypeOfXMLString(word);
    // This line is reached only when the look-up returned without throwing.
    QFAIL("the look-up did not fail");
  } catch (const EAssertionFailed& e) {
    // On a mismatch, the actual message is printed with the failure.
    QVERIFY2(e.Message().startsWith(message), qPrintable(e.Message()));
  }
  // The table is unchanged.
  QCOMPARE(dm.FieldTypeData.RecordCount(), 10);
}

// A successful look-up leaves the cursor on the matched record.
void TestFieldTypes::lookUpLeavesRowOnMatch() {
  TDM dm;
  // Date is the eighth row: 1 string, 2 smallint, 3 integer, 4 boolean, 5 float, 6 currency, 7
  // BCD, 8 date.
  TFieldTypes::SQLServerStringOfFieldType(ftDate);
  QCOMPARE(dm.FieldTypeData.RecNo(), 8);
  // "string" occurs on records 1 and 10, and the first match wins, so the cursor ends on record 1.
  TFieldTypes::FieldTypeOfXMLString("string");
  QCOMPARE(dm.FieldTypeData.RecNo(), 1);
}

// While both modules exist, the look-up moves only second's cursor, to float on record 5. first's
// cursor stays on record 1.
void TestFieldTypes::lastTableInUseWins() {
  TDM first;
  {
    TDM second;
    TFieldTypes::XMLStringOfFieldType(ftFloat);
    QCOMPARE(second.FieldTypeData.RecNo(), 5);
    QCOMPARE(first.FieldTypeData.RecNo(), 1);
  }
  // The first module's table is in use again once the second one is gone.
  QCOMPARE(TFieldTypes::XMLStringOfFieldType(ftCurrency), QStringLiteral("currency"));
  // Currency is the sixth row, so first's cursor now sits on record 6.
  QCOMPARE(first.FieldTypeData.RecNo(), 6);
}

QTEST_GUILESS_MAIN(TestFieldTypes)
#include "tst_FieldTypes.moc"
