// Statement text for the target: literals, comments, identifier quoting, key conditions and the
// statements of an item, checked as text and by running them on real databases (the SQLite
// engine, ODBC with the SQLite3 driver, ODBC with PostgreSQL).
#include "Common/DbBackends.h"
#include "Library/quenbyScriptedDialogs.h"
#include "Source/Data/Errors_RV.h"
#include "Source/Data/TextBytes_RV.h"
#include "Source/Engine/CompareEngine_RV.h"
#include "Source/System/ExtraObjects/SQLGen_Prj.h"
#include "Source/System/ExtraObjects/ScriptExec_Prj.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtTest>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Each part is narrowed to the width of its TTimeStamp member, so the caller keeps the values in
// range. Fraction counts nanoseconds: 125000000 is written as ".125" in the literals below.
// Time-only values pass year, month and day as 0, as in Ts(0, 0, 0, 13, 45, 0).
TTimeStamp Ts(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, quint32 ns = 0) {
  TTimeStamp t;
  t.Year = qint16(y);
  t.Month = quint8(mo);
  t.Day = quint8(d);
  t.Hour = quint8(h);
  t.Minute = quint8(mi);
  t.Second = quint8(s);
  t.Fraction = ns;
  return t;
}

// A table with one field of the type holding one value (an invalid QVariant: NULL).
std::unique_ptr<TMemData> OneValue(TFieldType type, const QVariant& value) {
  // The table is named "V" and its one field "F" is given size 200. Data fields are addressed from
  // index 1 here, so callers read the value as row 0, field 1.
  auto t = std::make_unique<TMemData>(QStringLiteral("V"));
  t->AddField(QStringLiteral("F"), type, 200);
  t->Open();
  TMemDataWriter w(*t);
  w.BeginRow();
  // The writer is chosen by the kind of value. A time stamp goes through SetTimeStamp. Decimals go
  // in as text, so digits beyond a double's precision survive, such as
  // "-123456789012345678901234567890.123456789". Everything else goes through SetValue.
  if (!value.isValid()) w.SetNull(1);
  else if (value.userType() == qMetaTypeId<TTimeStamp>()) w.SetTimeStamp(1, value.value<TTimeStamp>());
  else if (type == ftBCD || type == ftFMTBcd) w.SetText(1, value.toString());
  else w.SetValue(1, value);
  // Ending the row stores it, so the returned table holds exactly one row, row 0.
  w.EndRow();
  return t;
}

// The status fields of the target row table, then the data fields of the query, its rows
// copied; and the as-loaded snapshot with the same RecIds.
struct TRowTables {
  // These are the five Boolean status fields in a fixed order (OnlyInDest 1, Difference 2,
  // NewField 3, UpdateField 4, Del 5), followed by the query's data fields. Other tests rely on
  // these positions when they call SetBool(3..5) and SetInt64(6, ...).
  std::unique_ptr<TMemData> Target;
  // This is a copy of Target taken right after loading, before any Mark or AppendNew. The
  // generator compares against it to find old values and delete contents.
  std::unique_ptr<TMemData> Orig;
  // These are the data field names exactly as the query reports them, so PostgreSQL gives folded
  // lower-case names. They are passed to the generator unchanged.
  QStringList QueryFields;

  TRowTables(TDbConnection& db, const QString& sql) {
    // The query's fields are read from index 1 on, as the data fields are elsewhere in this file.
    std::unique_ptr<TMemData> query = db.OpenQuery(sql);
    Target = std::make_unique<TMemData>(QStringLiteral("DestMemData"));
    // The status fields are added first and tagged with StatusFieldTag. This puts the data fields
    // after them, at index 6 on.
    for (const char* name : {"OnlyInDest", "Difference", "NewField", "UpdateField", "Del"})
      Target->AddField(QString::fromLatin1(name), ftBoolean).Tag = StatusFieldTag;
    for (int f = 1; f < query->FieldCount(); ++f) {
      const TField& q = query->Fields(f);
      QueryFields << q.FieldName;
      // Each data field keeps the query's type and size, so the literals follow the column's own
      // kind.
      Target->AddField(q.FieldName, q.DataType, q.Size);
    }
    Target->Open();
    // The rows are copied only after Open, because the table has to be open to take rows.
    Target->CopyFromDataSet(*query);
    // The snapshot is cloned after the copy, so it holds the rows as loaded. Passing true makes it
    // carry the rows, while statementsOfAwkwardValues clones with false and then opens and fills
    // its snapshot itself.
    Orig = Target->Clone(QStringLiteral("OrigMemData"), true);
  }

  // Row with the key value (first data field) as text.
  void GotoKey(const QString& keyField, const QVariant& key) {
    // Locate moves the cursor to the first row whose field equals the key. On failure the message
    // shows the key as text.
    QVERIFY2(Target->Locate(keyField, key), qPrintable(key.toString()));
  }
  void Mark(const QString& keyField, const QVariant& key, const QString& status,
            const QList<QPair<QString, QVariant>>& changes = {}) {
    // The row is found by the value of any field, not only a key field. nullInEveryPosition uses
    // this to find a row by a non-key value.
    GotoKey(keyField, key);
    Target->Edit();
    for (const auto& c : changes) {
      // An invalid QVariant in a change clears the field to NULL, so a test can mark a
      // value-to-NULL change.
      if (c.second.isValid()) Target->FieldByName(c.first).SetValue(c.second);
      else Target->FieldByName(c.first).Clear();
    }
    // The status named here must be one of the five status fields. Setting it to true is what
    // makes the generator write a statement for the row.
    Target->FieldByName(status).SetValue(true);
    Target->Post();
  }
  // Fields not listed stay as Append leaves them. The INSERT texts in quotedNamesOnPostgres and
  // nullInEveryPosition show those fields as NULL.
  void AppendNew(const QList<QPair<QString, QVariant>>& values) {
    Target->Append();
    for (const auto& c : values)
      if (c.second.isValid()) Target->FieldByName(c.first).SetValue(c.second);
    // NewField marks the row for an INSERT. No status is set on the snapshot, so the row has no
    // partner there.
    Target->FieldByName(QStringLiteral("NewField")).SetValue(true);
    Target->Post();
  }

  // ItemName is "Item", to match the text Header() expects. The dialect is taken from the live
  // connection, so identifier case, quoting and literal forms follow the backend under test.
  TStatementInput Input(TDbConnection& db, const QString& table, const QString& keySpec) const {
    TStatementInput in;
    in.Target = Target.get();
    in.Orig = Orig.get();
    in.QueryFields = QueryFields;
    in.TableName = table;
    in.ItemName = QStringLiteral("Item");
    in.KeySpec = keySpec;
    // The caption shows up without its ampersand and trailing dots in the no-table-name message,
    // as orderAndMessages checks.
    in.TableNameCaption = QStringLiteral("&Dest. Table...");
    in.Dialect = TSqlDialect::Of(db);
    return in;
  }
};

// Runs every line that is not the header comment.
void RunStatements(TDbConnection& db, const QStringList& lines) {
  for (const QString& l : lines)
    if (!l.startsWith(QLatin1String("/*"))) db.ExecSQL(l);
}

// This must match what GenerateStatements writes first for ItemName "Item", as set in
// TRowTables::Input.
QString Header() { return QStringLiteral("/* Statements for Merge Setup Item \"Item\" */"); }

}  // namespace

// Each slot is one test run by QtTest. The *_data slots that call AddDbBackendRows add one row per
// database backend to the test that follows, and that test opens its database through DB_SCRATCH.
class TSqlGenTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void sqlValue_data();
  void sqlValue();
  void commentSafe_data();
  void commentSafe();
  void doubleTextAsQtWritesIt_data();
  void doubleTextAsQtWritesIt();
  void doubleTextAsQtWritesItAtRandom();
  void timeStampTextAsIsoText_data();
  void timeStampTextAsIsoText();
  void textInCommentsAsCommentSafe_data();
  void textInCommentsAsCommentSafe();
  void textInCommentsAsCommentSafeForEveryShortText();
  void binaryLiteralPerDialect_data();
  void binaryLiteralPerDialect();
  void edgeValuePerDialect_data();
  void edgeValuePerDialect();
  void statementsOfAwkwardValues();
  void partnersInAnyOrderAndNullKey();
  void quoteIdentifier_data();
  void quoteIdentifier();
  void quoteTableName_data();
  void quoteTableName();
  void unquoteIdentifier_data();
  void unquoteIdentifier();
  void obrienUpdate_data() { AddDbBackendRows(); }
  void obrienUpdate();
  void quotedNamesOnPostgres();
  void typedTableNameAsWritten_data() { AddDbBackendRows(); }
  void typedTableNameAsWritten();
  void nullInEveryPosition_data() { AddDbBackendRows(); }
  void nullInEveryPosition();
  void nullSingleKeyLeftOutOfInsert_data() { AddDbBackendRows(); }
  void nullSingleKeyLeftOutOfInsert();
  void commentMarkersInValues_data() { AddDbBackendRows(); }
  void commentMarkersInValues();
  void unchangedRowGivesNothing_data() { AddDbBackendRows(); }
  void unchangedRowGivesNothing();
  void compositeKey_data() { AddDbBackendRows(); }
  void compositeKey();
  void keyConditionProblems_data();
  void keyConditionProblems();
  void orderAndMessages();
  void problemsAsData_data();
  void problemsAsData();
  void lookupComments();
  void literalRoundTrip_data();
  void literalRoundTrip();
  void backslashesUnderEitherSqlMode_data();
  void backslashesUnderEitherSqlMode();
  void generatedScriptRoundTrip_data() { AddDbBackendRows(); }
  void generatedScriptRoundTrip();
};

// ---------------------------------------------------------------- pure text

void TSqlGenTest::sqlValue_data() {
  // The type is stored as int and cast back to TFieldType. "literal" is the statement form and
  // "raw" is the form SQLValue gives when its last argument is true, which is the form the
  // comments use.
  QTest::addColumn<int>("type");
  QTest::addColumn<QVariant>("value");
  QTest::addColumn<QString>("literal");
  QTest::addColumn<QString>("raw");
  // Each row gives a name, field type, stored value and the two expected texts.
  const auto row = [](const char* name, TFieldType t, const QVariant& v, const QString& lit, const QString& raw) {
    QTest::newRow(name) << int(t) << v << lit << raw;
  };
  row("null string", ftString, QVariant(), "NULL", "NULL");
  row("null integer", ftInteger, QVariant(), "NULL", "NULL");
  row("null date", ftDate, QVariant(), "NULL", "NULL");
  // In both forms the quote is doubled. Only the literal form adds the surrounding quotes.
  row("string with quote", ftString, QString("O'Brien"), "'O''Brien'", "O''Brien");
  row("empty string", ftString, QString(""), "''", "");
  row("wide string", ftWideString, QString("Zoë"), "'Zoë'", "Zoë");
  row("memo", ftMemo, QString("a\r\nb'"), "'a\r\nb'''", "a\r\nb''");
  row("wide memo quoted like text", ftWideMemo, QString("it's"), "'it''s'", "it''s");
  row("fixed char", ftFixedChar, QString("ab"), "'ab'", "ab");
  // Dates and times keep their quotes even in the raw form. An ftDate value writes the date alone,
  // since its time parts are zero.
  row("date", ftDate, QVariant::fromValue(Ts(2026, 3, 1)), "'2026-03-01'", "'2026-03-01'");
  row("time", ftTime, QVariant::fromValue(Ts(0, 0, 0, 13, 45, 0)), "'13:45:00'", "'13:45:00'");
  row("date-time with fraction", ftDateTime, QVariant::fromValue(Ts(2026, 3, 1, 13, 45, 0, 125000000)),
      "'2026-03-01 13:45:00.125'", "'2026-03-01 13:45:00.125'");
  row("SQL time stamp quoted like date-time", ftTimeStamp, QVariant::fromValue(Ts(1999, 12, 31, 23, 59, 59, 123456000)),
      "'1999-12-31 23:59:59.123456'", "'1999-12-31 23:59:59.123456'");
  // A Boolean is quoted as '1' or '0' in a statement and written bare as 1 or 0 in the raw form.
  row("boolean true", ftBoolean, true, "'1'", "1");
  row("boolean false", ftBoolean, false, "'0'", "0");
  row("smallint", ftSmallint, -32768, "-32768", "-32768");
  // The 64-bit extremes are written exactly. Going through a double would change them.
  row("largest 64-bit integer", ftLargeint, qlonglong(9223372036854775807LL), "9223372036854775807", "9223372036854775807");
  row("smallest 64-bit integer", ftLargeint, qlonglong(std::numeric_limits<qint64>::min()), "-9223372036854775808",
      "-9223372036854775808");
  // Doubles get 17 significant digits so the text reads back as the same bits: 0.1 is written
  // 0.10000000000000001.
  row("double one tenth 17 digits", ftFloat, 0.1, "0.10000000000000001", "0.10000000000000001");
  row("double one third", ftFloat, 1.0 / 3.0, "0.33333333333333331", "0.33333333333333331");
  // A whole double needs no point or exponent: 42.0 is written "42".
  row("double whole", ftFloat, 42.0, "42", "42");
  row("double tiny", ftFloat, 1e-300, "1e-300", "1e-300");
  // Not-a-number and the infinities are quoted by name in the literal form and bare in the raw
  // form.
  row("double not a number", ftFloat, std::nan(""), "'NaN'", "NaN");
  row("double minus infinity", ftFloat, -std::numeric_limits<double>::infinity(), "'-Infinity'", "-Infinity");
  // Currency is written as a plain number, 12.5.
  row("currency", ftCurrency, 12.5, "12.5", "12.5");
  row("decimal all digits", ftFMTBcd, QString("-123456789012345678901234567890.123456789"),
      "-123456789012345678901234567890.123456789", "-123456789012345678901234567890.123456789");
  // A decimal keeps the scale it was stored with, so "12.3400" keeps its two trailing zeros.
  row("decimal trailing zeros kept", ftBCD, QString("12.3400"), "12.3400", "12.3400");
  // The exponent is written out in full: 1.5E-7 moves the point seven places, giving 0.00000015.
  row("decimal exponent written out", ftFMTBcd, QString("1.5E-7"), "0.00000015", "0.00000015");
  // Bytes become an X'...' literal with two upper-case hex digits per byte: 0x01 and 0xAB give
  // X'01AB'.
  row("bytes", ftBlob, QByteArray("\x01\xAB", 2), "X'01AB'", "X'01AB'");
}

void TSqlGenTest::sqlValue() {
  QFETCH(int, type);
  QFETCH(QVariant, value);
  QFETCH(QString, literal);
  QFETCH(QString, raw);
  // Decimal separators of the user's locale must not leak into statements.
  const QLocale saved;
  // The German locale writes decimals with a comma. Any value formatted through the default locale
  // would come out as "0,1" and fail the comparisons.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  std::unique_ptr<TMemData> t = OneValue(TFieldType(type), value);
  // Both overloads address the value by row 0 and field 1. The raw form is asked for by passing
  // true.
  const QString gotLiteral = SQLValue(*t, 0, 1);
  const QString gotRaw = SQLValue(*t, 0, 1, true);
  // The TField overload reads the current record, so the cursor must be on row 0 first.
  t->First();
  const QString viaField = SQLValue(t->Fields(1));
  // The locale is restored before any QCOMPARE, because a failing QCOMPARE returns from the test
  // and would leave the German default in place for the tests after it.
  QLocale::setDefault(saved);
  QCOMPARE(gotLiteral, literal);
  QCOMPARE(gotRaw, raw);
  // The field overload must give the same text as the literal form.
  QCOMPARE(viaField, literal);
}

void TSqlGenTest::commentSafe_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("safe");
  // Doubled quotes are left alone, because CommentSafe is applied after quote doubling.
  QTest::newRow("plain") << "O''Brien"
                         << "O''Brien";
  QTest::newRow("closer") << "a*/b"
                          << "a*//*b";
  // An opener is rewritten the same way as a closer, so every marker in the value turns into the
  // same balanced pair.
  QTest::newRow("opener") << "a/*b"
                          << "a*//*b";
  QTest::newRow("both") << "/* x */"
                        << "*//* x *//*";
  // A "£@" pair of the value stays: turned into "*/" it would end the comment inside the value.
  QTest::newRow("pound-at pair in the value stays") << QString(QChar(0xA3)) + "@x */" << QString(QChar(0xA3)) + "@x *//*";
  // A private-use character before an opener stays itself. Only the opener is rewritten.
  QTest::newRow("private-use characters in the value") << QString(QChar(0xE000)) + "/*" << QString(QChar(0xE000)) + "*//*";
  // The pound sign without "@" after it is plain text.
  QTest::newRow("pound alone stays") << QString(QChar(0xA3)) + "5" << QString(QChar(0xA3)) + "5";
  QTest::newRow("overlapping closer and opener") << "*/*"
                                                 << "**//*";
  // A semicolon becomes the full-width semicolon U+FF1B, so a script runner that cuts at ';' does
  // not cut inside a comment. commentMarkersInValues checks the cut.
  QTest::newRow("semicolon") << "a; DROP TABLE t" << QString("a") + QChar(0xFF1B) + " DROP TABLE t";
  // A value that holds every private-use character: each stays itself, none becomes a closer
  // that would end the comment inside the value.
  QString everyPrivateUse;
  // This covers every code unit from U+E000 to U+F8FF, which is 6400 characters. The loop variable
  // reaches U+F900 and stops, well within char16_t.
  for (char16_t c = 0xE000; c <= 0xF8FF; ++c) everyPrivateUse += QChar(c);
  QTest::newRow("every private-use character in the value stays")
      << everyPrivateUse + "/* x */" << everyPrivateUse + "*//* x *//*";
}

void TSqlGenTest::commentSafe() {
  QFETCH(QString, text);
  QFETCH(QString, safe);
  // This compares CommentSafe alone, without SQLValue around it.
  QCOMPARE(CommentSafe(text), safe);
}

// ---------------------------------------------------------------- values written in place

// Doubles are written with 17 significant digits exactly as QString::number(d, 'g', 17) writes
// them: the scripts of former versions stay byte for byte the same.
void TSqlGenTest::doubleTextAsQtWritesIt_data() {
  // There is no expected column: each row's expected text is computed in the test from
  // QString::number.
  QTest::addColumn<double>("value");
  // The lambda adds a row whose name is the label and whose one value is the double.
  const auto row = [](const char* name, double d) { QTest::newRow(name) << d; };
  row("zero", 0.0);
  // Minus zero is kept distinct from zero. The expected text is whatever QString::number writes
  // for it.
  row("minus zero", -0.0);
  row("whole", 42.0);
  row("whole negative", -7.0);
  row("one tenth", 0.1);
  row("one third negative", -1.0 / 3.0);
  // Above 2^53 doubles are spaced two apart, so 2^53 and 2^53 + 2 are neighbours, and the text
  // must tell them apart.
  row("2^53", 9007199254740992.0);
  row("2^53 + 2", 9007199254740994.0);
  row("17 digits whole", 12345678901234567.0);
  // With 'g' and precision 17, fixed notation is used while the decimal exponent is below 17. So
  // 1e16 is written as seventeen digits, and 1e17 switches to an exponent.
  row("1e16 fixed", 1e16);
  row("1e17 exponent", 1e17);
  row("1e+20", 1e20);
  row("1e22", 1e22);
  row("1e23 not exact", 1e23);
  // At the small end the switch happens below exponent -4: 1e-4 is written fixed as 0.0001, and
  // 1e-5 with an exponent.
  row("1e-4 fixed", 1e-4);
  row("1e-5 exponent", 1e-5);
  row("1e-300", 1e-300);
  row("largest", std::numeric_limits<double>::max());
  row("smallest normal", std::numeric_limits<double>::min());
  // This is the largest value below the smallest normal double, so its text has to round-trip with
  // reduced precision.
  row("largest denormal", 2.2250738585072009e-308);
  row("smallest denormal", std::numeric_limits<double>::denorm_min());
  row("epsilon", std::numeric_limits<double>::epsilon());
  // The exact value lies halfway between two 17-digit texts: Qt rounds away from zero.
  row("halfway, rounded up", 6372381070845.65625);
  row("halfway negative", -1345239085148312.25);
  row("halfway small fraction", 96055494236683.0625);
  // 12.5 is exact in binary and needs only three digits. It is written "12.5", not padded to 17
  // digits.
  row("dyadic not halfway", 12.5);
  // 19.99 is not exact in binary, so its 17-digit text shows the stored approximation.
  row("price", 19.99);
}

void TSqlGenTest::doubleTextAsQtWritesIt() {
  QFETCH(double, value);
  std::unique_ptr<TMemData> t = OneValue(ftFloat, value);
  // Qt's own text is the expected value for every form.
  const QString qt = QString::number(value, 'g', 17);
  QCOMPARE(SQLValue(*t, 0, 1), qt);
  QCOMPARE(SQLValue(*t, 0, 1, true), qt);
  // The short comment form (true) is the bare text, and the long form (false) prefixes " Was: ".
  QCOMPARE(FieldComment(*t, 0, 1, true), qt);
  QCOMPARE(FieldComment(*t, 0, 1, false), " Was: " + qt);
}

void TSqlGenTest::doubleTextAsQtWritesItAtRandom() {
  // Random bit patterns (every exponent), thirds, and fractions of few bits (where halfway cases
  // lie), each one written as QString::number writes it.
  QRandomGenerator random(20260313);
  // The single field "F" is at index 1, like the OneValue tables.
  TMemData t("V");
  t.AddField("F", ftFloat);
  t.Open();
  std::vector<double> values;
  // Each pass adds two or three values, so the loop stops with 200000 to 200002 of them.
  while (values.size() < 200000) {
    // These are random 64-bit patterns read as a double. All exponents and signs occur, and
    // denormals too.
    const quint64 bits = random.generate64();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    // Patterns with an all-ones exponent are skipped, because they are NaN or infinite and have no
    // decimal text to compare.
    if (std::isfinite(d)) values.push_back(d);
    // The top 44 bits make a nonnegative integer, and dividing it by 3 gives a fraction whose
    // binary expansion does not end.
    values.push_back(double(qint64(random.generate64() >> 20)) / 3.0);
    // The shift leaves 14 to 53 significant bits, so the integer is exact in a double. ldexp then
    // scales it down by 0 to 29 powers of two, which gives exact dyadic fractions with short
    // mantissas.
    values.push_back(std::ldexp(double(qint64(random.generate64() >> (11 + random.bounded(40)))), -random.bounded(30)));
  }
  {
    // The writer lives in its own block, so it is finished before the rows are read back below.
    TMemDataWriter w(t, int(values.size()));
    for (double d : values) {
      w.BeginRow();
      w.SetDouble(1, d);
      w.EndRow();
    }
  }
  for (int r = 0; r < int(values.size()); ++r) {
    const QString qt = QString::number(values[size_t(r)], 'g', 17);
    const QString ours = SQLValue(t, r, 1);
    // The test stops at the first mismatch. The value is shown in hexadecimal float form ('a'), so
    // the exact bits of the failing double can be read off the message.
    if (ours != qt) QFAIL(qPrintable(QString("%1: %2 instead of %3").arg(values[size_t(r)], 0, 'a').arg(ours, qt)));
  }
}

// Dates and times as the data layer's ISO text, in quotes.
void TSqlGenTest::timeStampTextAsIsoText_data() {
  // TTimeStamp is used directly as a column type, so QtTest has to know it as a meta type.
  QTest::addColumn<int>("type");
  QTest::addColumn<TTimeStamp>("value");
  const TFieldType types[] = {ftDate, ftTime, ftDateTime, ftTimeStamp};
  const QList<QPair<const char*, TTimeStamp>> values{
      {"midnight", Ts(2026, 3, 1)},
      {"whole seconds", Ts(2026, 12, 31, 23, 59, 59)},
      {"milliseconds", Ts(2026, 3, 1, 13, 45, 0, 125000000)},
      {"microseconds", Ts(1999, 12, 31, 23, 59, 59, 123456000)},
      {"one nanosecond", Ts(2000, 2, 29, 0, 0, 0, 1)},
      {"all nine digits", Ts(1970, 1, 1, 1, 2, 3, 987654321)},
      {"year 1", Ts(1, 1, 1, 9, 8, 7, 600000000)},
      {"year 9999", Ts(9999, 12, 31, 23, 59, 59, 999999999)},
      {"three-digit year", Ts(476, 9, 4, 12, 0, 0)},
      {"negative year", Ts(-44, 3, 15, 12, 0, 0)},
  };
  // Every type is combined with every value: 4 types times 10 values gives 40 rows, each named
  // "<type name>, <value name>".
  for (TFieldType t : types)
    for (const auto& v : values) QTest::addRow("%s, %s", qPrintable(FieldTypeName(t)), v.first) << int(t) << v.second;
}

void TSqlGenTest::timeStampTextAsIsoText() {
  QFETCH(int, type);
  QFETCH(TTimeStamp, value);
  std::unique_ptr<TMemData> t = OneValue(TFieldType(type), QVariant::fromValue(value));
  // The expected text comes from the data layer's own ToIsoText for the field type, applied to the
  // value as stored. So an ftDate row expects the date alone and an ftTime row the time alone.
  const QString iso = "'" + t->TimeStampAt(0, 1).ToIsoText(TFieldType(type)) + "'";
  QCOMPARE(SQLValue(*t, 0, 1), iso);
  QCOMPARE(SQLValue(*t, 0, 1, true), iso);
  // The long comment form keeps the quotes of the date literal after " Was: ".
  QCOMPARE(FieldComment(*t, 0, 1, false), " Was: " + iso);
}

// Texts written in place into literals and comments give exactly what quote doubling and
// CommentSafe give.
void TSqlGenTest::textInCommentsAsCommentSafe_data() {
  // There is only an input column. The expected texts are built in the test from QuotesPaired and
  // CommentSafe.
  QTest::addColumn<QString>("text");
  QString everyPrivateUse;
  for (char16_t c = 0xE000; c <= 0xF8FF; ++c) everyPrivateUse += QChar(c);
  QTest::newRow("empty") << QString("");
  QTest::newRow("plain") << QString("Smith");
  QTest::newRow("quotes") << QString("O'Brien's ''x''");
  QTest::newRow("closer") << QString("a */ b");
  QTest::newRow("opener") << QString("a /* b");
  QTest::newRow("slash star slash") << QString("/*/");
  QTest::newRow("star slash star") << QString("*/*");
  QTest::newRow("runs of slashes and stars") << QString("//**//**/*/*");
  QTest::newRow("quote inside a marker") << QString("/'*'/ */'");
  QTest::newRow("semicolons") << QString(";a;;b; DROP TABLE t;");
  // A value that already holds U+FF1B keeps it, and only the plain ';' after it changes.
  QTest::newRow("full-width semicolon kept") << QString(QChar(0xFF1B)) + ";";
  QTest::newRow("non-ASCII") << QString("Zoë – 東京 ☃ 𝄞 */");
  // The line breaks stay as they are, and the closer between them is still rewritten.
  QTest::newRow("line breaks") << QString("a\r\n*/\nb");
  QTest::newRow("pound-at pair") << QString(QChar(0xA3)) + "@ */";
  QTest::newRow("private-use characters") << QString(QChar(0xE000)) + QChar(0xE001) + "/* */";
  QTest::newRow("private-use character, not the first") << QString(QChar(0xE001)) + "/* */";
  // Every private-use character taken: the marker is one of the value's own.
  QTest::newRow("every private-use character") << everyPrivateUse + "/* x */" + QChar(0xF8FF);
  QTest::newRow("long") << QString("ab/*cd*/;'").repeated(1000);
  // Long texts are written in parts of 1024 characters: markers and quotes across the seams.
  QTest::newRow("opener across a seam") << QString(1023, 'x') + "/*" + QString(1023, 'y') + "*/";
  QTest::newRow("closer across a seam") << QString(1023, 'x') + "*/" + QString(1022, 'y') + "/*/";
  QTest::newRow("quote at a seam") << QString(1023, 'x') + "'*/" + QString(2000, '*');
  QTest::newRow("slashes and stars to the end") << QString("*/").repeated(1500) + "/";
}

void TSqlGenTest::textInCommentsAsCommentSafe() {
  QFETCH(QString, text);
  // Three text types are checked, the short and the long ones, and each is written through the
  // same text path.
  for (TFieldType type : {ftString, ftWideMemo, ftMemo}) {
    std::unique_ptr<TMemData> t = OneValue(type, text);
    // QuotesPaired doubles every quote, so it is the reference for the literal body.
    const QString paired = QuotesPaired(text);
    QCOMPARE(SQLValue(*t, 0, 1), "'" + paired + "'");
    QCOMPARE(SQLValue(*t, 0, 1, true), paired);
    // CommentSafe runs after quote pairing, so the comment forms are built in the same order.
    QCOMPARE(FieldComment(*t, 0, 1, true), CommentSafe(paired));
    // CommentSafe is applied to the whole long form, prefix included. The prefix holds no markers,
    // so this equals prefixing the safe text.
    QCOMPARE(FieldComment(*t, 0, 1, false), CommentSafe(" Was: " + paired));
  }
}

void TSqlGenTest::textInCommentsAsCommentSafeForEveryShortText() {
  // Every text of up to six characters from the characters that the comment and quote rules
  // look at, and an ordinary one.
  const QChar alphabet[] = {QChar('/'), QChar('*'), QChar(';'), QChar('\''), QChar('x'), QChar(0xE000)};
  const int letters = int(std::size(alphabet));
  QStringList texts{QString("")};
  // The texts are built level by level. Each length extends every text of the previous length,
  // which lies in texts[from, to), with each of the six letters.
  for (int length = 1, from = 0; length <= 6; ++length) {
    const int to = int(texts.size());
    for (int i = from; i < to; ++i)
      for (QChar c : alphabet) texts << texts[i] + c;
    from = to;
  }
  // With six letters, all texts up to length 6 number 1+6+36+216+1296+7776+46656 = 55987, which is
  // (6^7 - 1) / 5.
  QCOMPARE(texts.size(), (std::pow(letters, 7) - 1) / (letters - 1));
  TMemData t("V");
  // Size 10 is enough, since no stored text exceeds six characters. Quote doubling happens only in
  // the output.
  t.AddField("F", ftString, 10);
  t.Open();
  {
    // The total row count is passed when the writer is created, and all texts are written in one
    // block before any is read.
    TMemDataWriter w(t, int(texts.size()));
    for (const QString& text : texts) {
      w.BeginRow();
      w.SetText(1, text);
      w.EndRow();
    }
  }
  for (int r = 0; r < int(texts.size()); ++r) {
    const QString paired = QuotesPaired(texts[r]);
    const QString shortForm = FieldComment(t, r, 1, true);
    const QString longForm = FieldComment(t, r, 1, false);
    // Only the two comment forms are checked here, against CommentSafe applied to the quote-paired
    // text.
    if (shortForm != CommentSafe(paired) || longForm != CommentSafe(" Was: " + paired))
      QFAIL(qPrintable(QString("\"%1\": \"%2\" / \"%3\"").arg(texts[r], shortForm, longForm)));
  }
}

void TSqlGenTest::binaryLiteralPerDialect_data() {
  // The style is kept as int and cast to TSqlDialect::TBinaryStyle.
  QTest::addColumn<int>("style");
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<QString>("literal");
  // The explicit length 5 keeps the leading zero byte, which a C string would end at.
  const QByteArray some("\x00\x01\xAB\xFF\x7F", 5);
  QTest::newRow("standard") << int(TSqlDialect::bsHexLiteral) << some << "X'0001ABFF7F'";
  // Empty bytes still give a complete literal in every style: X'', decode('', 'hex'), 0x and
  // HEXTORAW('').
  QTest::newRow("standard, empty") << int(TSqlDialect::bsHexLiteral) << QByteArray("") << "X''";
  QTest::newRow("PostgreSQL") << int(TSqlDialect::bsPostgreSQL) << some << "decode('0001ABFF7F', 'hex')";
  QTest::newRow("PostgreSQL, empty") << int(TSqlDialect::bsPostgreSQL) << QByteArray("") << "decode('', 'hex')";
  QTest::newRow("SQL Server") << int(TSqlDialect::bsSqlServer) << some << "0x0001ABFF7F";
  QTest::newRow("SQL Server, empty") << int(TSqlDialect::bsSqlServer) << QByteArray("") << "0x";
  QTest::newRow("Oracle") << int(TSqlDialect::bsOracle) << some << "HEXTORAW('0001ABFF7F')";
  QTest::newRow("Oracle, empty") << int(TSqlDialect::bsOracle) << QByteArray("") << "HEXTORAW('')";
}

void TSqlGenTest::binaryLiteralPerDialect() {
  QFETCH(int, style);
  QFETCH(QByteArray, bytes);
  QFETCH(QString, literal);
  // A default dialect with only its binary style set, so every other choice stays the default.
  TSqlDialect dialect;
  dialect.Binary = TSqlDialect::TBinaryStyle(style);
  QCOMPARE(dialect.BinaryLiteral(bytes), literal);
  // In an INSERT, and in a comment (always the standard form there).
  TMemData target("DestMemData"), orig("OrigMemData");
  for (TMemData* t : {&target, &orig}) {
    for (const char* name : {"OnlyInDest", "Difference", "NewField", "UpdateField", "Del"})
      t->AddField(QString::fromLatin1(name), ftBoolean).Tag = StatusFieldTag;
    t->AddField("id", ftInteger);
    t->AddField("data", ftBlob);
    t->Open();
    TMemDataWriter w(*t);
    w.BeginRow();
    // Only the target row has NewField (3) and Del (5) set, while the snapshot row has every flag
    // false. So one row yields both an INSERT and a DELETE.
    w.SetBool(3, t == &target);
    w.SetBool(5, t == &target);
    w.SetInt64(6, 1);
    w.SetValue(7, bytes);
    w.EndRow();
  }
  // Value on the dialect writes the style's literal for row 0, field 7.
  QCOMPARE(dialect.Value(target, 0, 7), literal);
  TStatementInput in;
  in.Target = &target;
  in.Orig = &orig;
  in.QueryFields = {"id", "data"};
  in.TableName = "t";
  in.ItemName = "Bin";
  in.KeySpec = "id";
  in.Dialect = dialect;
  // The DELETE's key is id = 1, which finds the snapshot row, so its record contents are shown.
  const TStatementOutput out = GenerateStatements(in);
  // toHex writes lower case, so it is upper-cased to match the comment's X'...' form.
  const QString hex = QString::fromLatin1(bytes.toHex().toUpper());
  // The INSERT carries the style's literal. The DELETE comment always uses the standard X'...'
  // form, whatever the style.
  QCOMPARE(out.Lines,
           QStringList({"/* Statements for Merge Setup Item \"Bin\" */", "INSERT INTO t (id, data) VALUES (1, " + literal + ");",
                        "DELETE FROM t WHERE id = 1 /* Record contents: \"id\" = 1, \"data\" = X'" + hex + "' */;"}));
}

// Values that cannot be written as an ordinary literal, in each target's own form, and in a
// comment. A text with a zero character or bytes that are not UTF-8 goes as its bytes (the
// comment shows U+2400 and U+FFFD); PostgreSQL stores neither in text, so writing one for it is
// an error rather than another value. Not-a-number and the infinities go as SQLite stores them
// and by name elsewhere; an instant carries its offset.
void TSqlGenTest::edgeValuePerDialect_data() {
  // The backend is stored as int and cast to TSqlDialect::TDbms.
  QTest::addColumn<int>("dbms");
  QTest::addColumn<int>("type");
  QTest::addColumn<QVariant>("value");
  QTest::addColumn<QString>("literal");  // empty: the value cannot be written for the target
  QTest::addColumn<QString>("comment");
  const double inf = std::numeric_limits<double>::infinity();
  // The literal is split after "\xFF" because a hex escape takes every hex digit that follows:
  // "\xFFB" would be read as one escape.
  const QString notUtf8 = Utf8BytesToString(
      "A\xFF"
      "B");
  // An explicit length of 5 keeps the zero character at the end of the string.
  const QString withZero = QStringView(u"it's\0", 5).toString();
  const auto row = [](const char* name, TSqlDialect::TDbms d, TFieldType t, const QVariant& v, const QString& lit,
                      const QString& comment) { QTest::newRow(name) << int(d) << int(t) << v << lit << comment; };
  TTimeStamp instant = Ts(2026, 11, 1, 5, 30);
  // With Instant set, the PostgreSQL literal carries an offset, which is +00:00 for this value.
  instant.Instant = 1;
  // The SQLite literal holds the three bytes 41 FF 42 cast to text. The comment shows the invalid
  // byte as U+FFFD.
  row("SQLite, byte not UTF-8", TSqlDialect::dmSqlite, ftMemo, notUtf8, "CAST(X'41FF42' AS TEXT)",
      QString::fromUtf16(u"A\uFFFDB"));
  // The bytes include the quote and the zero, unescaped. In the comment the quote is doubled and
  // the zero is shown as U+2400.
  row("SQLite, zero character and quote", TSqlDialect::dmSqlite, ftString, withZero, "CAST(X'6974277300' AS TEXT)",
      QString::fromUtf16(u"it''s\u2400"));
  // Valid UTF-8 without a zero character stays an ordinary quoted literal, even for SQLite.
  row("SQLite, valid text stays quoted", TSqlDialect::dmSqlite, ftWideMemo, QString("Zoë 😀 'q'"), "'Zoë 😀 ''q'''", "Zoë 😀 ''q''");
  row("standard, byte not UTF-8", TSqlDialect::dmStandard, ftString, notUtf8, "CAST(X'41FF42' AS TEXT)",
      QString::fromUtf16(u"A\uFFFDB"));
  // SQL Server, Oracle and the standard dialect each wrap the same bytes in their own cast.
  row("SQL Server, byte not UTF-8", TSqlDialect::dmSqlServer, ftString, notUtf8, "CAST(0x41FF42 AS VARCHAR(MAX))",
      QString::fromUtf16(u"A\uFFFDB"));
  row("Oracle, byte not UTF-8", TSqlDialect::dmOracle, ftString, notUtf8, "UTL_RAW.CAST_TO_VARCHAR2(HEXTORAW('41FF42'))",
      QString::fromUtf16(u"A\uFFFDB"));
  // An empty literal means Value must throw for PostgreSQL. The comment form is still written.
  row("PostgreSQL, byte not UTF-8", TSqlDialect::dmPostgreSQL, ftMemo, notUtf8, "", QString::fromUtf16(u"A\uFFFDB"));
  row("PostgreSQL, zero character", TSqlDialect::dmPostgreSQL, ftString, withZero, "", QString::fromUtf16(u"it''s\u2400"));
  // SQLite gets a number too large for a double in place of infinity, and NULL for not-a-number.
  row("SQLite, double infinity", TSqlDialect::dmSqlite, ftFloat, inf, "9e999", "Infinity");
  row("SQLite, double minus infinity", TSqlDialect::dmSqlite, ftFloat, -inf, "-9e999", "-Infinity");
  row("SQLite, double not a number", TSqlDialect::dmSqlite, ftFloat, std::nan(""), "NULL", "NaN");
  // A decimal holding "Infinity" gets the same treatment as a double infinity.
  row("SQLite, decimal infinity", TSqlDialect::dmSqlite, ftFMTBcd, QString("Infinity"), "9e999", "Infinity");
  // PostgreSQL takes the quoted names for doubles and decimals alike.
  row("PostgreSQL, double not a number", TSqlDialect::dmPostgreSQL, ftFloat, std::nan(""), "'NaN'", "NaN");
  row("PostgreSQL, double minus infinity", TSqlDialect::dmPostgreSQL, ftFloat, -inf, "'-Infinity'", "-Infinity");
  row("PostgreSQL, decimal not a number", TSqlDialect::dmPostgreSQL, ftFMTBcd, QString("NaN"), "'NaN'", "NaN");
  row("PostgreSQL, decimal minus infinity", TSqlDialect::dmPostgreSQL, ftBCD, QString("-Infinity"), "'-Infinity'", "-Infinity");
  row("PostgreSQL, instant", TSqlDialect::dmPostgreSQL, ftDateTime, QVariant::fromValue(instant), "'2026-11-01 05:30:00+00:00'",
      "'2026-11-01 05:30:00+00:00'");
}

void TSqlGenTest::edgeValuePerDialect() {
  QFETCH(int, dbms);
  QFETCH(int, type);
  QFETCH(QVariant, value);
  QFETCH(QString, literal);
  QFETCH(QString, comment);
  // The value is written under one dialect, and only Dbms is set on that dialect.
  std::unique_ptr<TMemData> t = OneValue(TFieldType(type), value);
  TSqlDialect dialect;
  dialect.Dbms = TSqlDialect::TDbms(dbms);
  if (literal.isEmpty()) {
    try {
      // The value cannot be written for this target, so Value is expected to throw before
      // returning.
      dialect.Value(*t, 0, 1);
      QFAIL("a value the target cannot store was written");
    } catch (const ERVNonFatalError& e) {
      // The error must name the field, "F", so the user can find the value.
      QVERIFY2(e.Message().contains(QLatin1String("\"F\"")), qPrintable(e.Message()));
    }
  } else {
    QCOMPARE(dialect.Value(*t, 0, 1), literal);
  }
  // The raw form takes no dialect: it is the same text for every backend.
  QCOMPARE(SQLValue(*t, 0, 1, true), comment);
  QCOMPARE(FieldComment(*t, 0, 1, true), CommentSafe(comment));
}

// Every kind of value in each kind of statement, against the text the generator has always
// written.
void TSqlGenTest::statementsOfAwkwardValues() {
  // The layout is the status fields at 1 to 5, id at 6, then Name 7, note 8, price 9, amount 10,
  // born 11, at 12, changed 13, active 14, data 15 and "order" 16.
  TMemData target("DestMemData");
  for (const char* name : {"OnlyInDest", "Difference", "NewField", "UpdateField", "Del"})
    target.AddField(QString::fromLatin1(name), ftBoolean).Tag = StatusFieldTag;
  target.AddField("id", ftLargeint);
  target.AddField("Name", ftString, 40);
  target.AddField("note", ftWideMemo);
  target.AddField("price", ftFloat);
  target.AddField("amount", ftFMTBcd);
  target.AddField("born", ftDate);
  target.AddField("at", ftTime);
  target.AddField("changed", ftTimeStamp);
  target.AddField("active", ftBoolean);
  target.AddField("data", ftVarBytes);
  // The field name "order" is written quoted in every statement, as the expected text shows, while
  // Name stays bare.
  target.AddField("order", ftInteger);
  target.Open();
  // One row of values for fields 7 to 16. An invalid QVariant stands for NULL.
  struct TRow {
    qint64 Id;
    QVariant Name, Note, Price, Amount, Born, At, Changed, Active, Data, Order;
  };
  // Row 3 is all NULL. Rows 1, 2 and 4 hold edge values: quotes and markers in text, -0.0, the
  // smallest and largest dates, and nine fraction digits.
  const QList<TRow> rows{
      {1, QString("O'Brien"), QString("a */ b; c"), 0.1, QString("12.50"), QVariant::fromValue(Ts(2026, 3, 1)),
       QVariant::fromValue(Ts(0, 0, 0, 13, 45, 0, 5000000)), QVariant::fromValue(Ts(2026, 3, 1, 13, 45, 0, 125000000)), true,
       QByteArray("\x01\xAB", 2), 7},
      {2, QString(""), QString("Zoë /* 東京 */ 𝄞"), -0.0, QString("-123456789012345678901234567890.123456789"),
       QVariant::fromValue(Ts(1, 1, 1)), QVariant::fromValue(Ts(0, 0, 0, 0, 0, 0)),
       QVariant::fromValue(Ts(1999, 12, 31, 23, 59, 59, 123456789)), false, QByteArray(""), -2147483647},
      {3, QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
      {4, QString("*/*/;'"), QString("line\r\nbreak"), 1e-300, QString("1.5E-7"), QVariant::fromValue(Ts(9999, 12, 31)),
       QVariant::fromValue(Ts(0, 0, 0, 23, 59, 59, 999999999)), QVariant::fromValue(Ts(2000, 2, 29, 0, 0, 0, 1)), true,
       QByteArray("\xFF", 1), 0},
  };
  // Value i goes to field 7 + i. Field 10 is the FMTBcd amount, written as text so all its digits
  // survive.
  const auto write = [](TMemDataWriter& w, qint64 id, const TRow& r) {
    const QVariant values[] = {r.Name, r.Note, r.Price, r.Amount, r.Born, r.At, r.Changed, r.Active, r.Data, r.Order};
    w.SetInt64(6, id);
    for (int i = 0; i < 10; ++i) {
      const int f = 7 + i;
      if (!values[i].isValid()) w.SetNull(f);
      else if (values[i].userType() == qMetaTypeId<TTimeStamp>()) w.SetTimeStamp(f, values[i].value<TTimeStamp>());
      else if (f == 10) w.SetText(f, values[i].toString());
      else w.SetValue(f, values[i]);
    }
  };
  // The clone is taken with false and then opened, so the snapshot starts with the target's fields
  // and no rows. The writer o fills it.
  std::unique_ptr<TMemData> orig = target.Clone("OrigMemData", false);
  orig->Open();
  {
    // As loaded: ids 1 to 4 with the rows above. Now: each row holds the values of the next one
    // (marked for update), rows 1 and 2 are also deleted, row 5 is new and deleted (no record
    // contents to show).
    TMemDataWriter o(*orig), w(target);
    // As loaded, id k holds rows[k-1]. In the target, id k holds rows[k % 4], so id 4 holds
    // rows[0] again.
    for (int i = 0; i < 4; ++i) {
      o.BeginRow();
      write(o, rows[i].Id, rows[i]);
      o.EndRow();
      w.BeginRow();
      write(w, rows[i].Id, rows[(i + 1) % 4]);
      // UpdateField (4) is set for every loaded row, and Del (5) only for ids 1 and 2.
      w.SetBool(4, true);
      w.SetBool(5, i < 2);
      w.EndRow();
    }
    // Row 5 is both NewField (3) and Del (5). It has no snapshot partner, so its DELETE comment
    // says there are no contents.
    w.BeginRow();
    write(w, 5, rows[3]);
    w.SetBool(3, true);
    w.SetBool(5, true);
    w.EndRow();
  }
  TStatementInput in;
  in.Target = &target;
  in.Orig = orig.get();
  in.QueryFields = {"id", "Name", "note", "price", "amount", "born", "at", "changed", "active", "data", "order"};
  in.TableName = "t";
  in.ItemName = "Awkward */ 'item'";
  in.KeySpec = "id";
  const TStatementOutput out = GenerateStatements(in);
  // This is the character the generator puts in comments in place of ';'.
  const QString semicolon(CommentSemicolon);
  // Statements are grouped: UPDATEs in row order, then the INSERT, then the DELETEs. Unchanged
  // fields are left out of a SET: id 4 omits active because rows[0] and rows[3] both hold true. A
  // NULL old value is shown as " Was: NULL", and an old empty text as nothing after "Was: ".
  const QStringList expected{
      "/* Statements for Merge Setup Item \"Awkward *//* ''item''\" */",
      "UPDATE t SET Name = ''/*  Was: O''Brien */, note = 'Zoë /* 東京 */ 𝄞'/*  Was: a *//* b" + semicolon +
          " "
          "c */, price = 0/*  Was: 0.10000000000000001 */, amount = -123456789012345678901234567890.123456789/* "
          " Was: 12.50 */, born = '0001-01-01'/*  Was: '2026-03-01' */, at = '00:00:00'/*  Was: '13:45:00.005' "
          "*/, changed = '1999-12-31 23:59:59.123456789'/*  Was: '2026-03-01 13:45:00.125' */, active = '0'/*  "
          "Was: 1 */, data = X''/*  Was: X'01AB' */, \"order\" = -2147483647/*  Was: 7 */ WHERE id = 1;",
      "UPDATE t SET Name = NULL/*  Was:  */, note = NULL/*  Was: Zoë *//* 東京 *//* 𝄞 */, price = NULL/*  Was: "
      "0 */, amount = NULL/*  Was: -123456789012345678901234567890.123456789 */, born = NULL/*  Was: '0001-01-01' "
      "*/, at = NULL/*  Was: '00:00:00' */, changed = NULL/*  Was: '1999-12-31 23:59:59.123456789' */, active "
      "= NULL/*  Was: 0 */, data = NULL/*  Was: X'' */, \"order\" = NULL/*  Was: -2147483647 */ WHERE id = "
      "2;",
      "UPDATE t SET Name = '*/*/;'''/*  Was: NULL */, note = 'line\r\nbreak'/*  Was: NULL */, price = 1e-300/* "
      " Was: NULL */, amount = 0.00000015/*  Was: NULL */, born = '9999-12-31'/*  Was: NULL */, at = '23:59:59.999999999'/* "
      " Was: NULL */, changed = '2000-02-29 00:00:00.000000001'/*  Was: NULL */, active = '1'/*  Was: NULL "
      "*/, data = X'FF'/*  Was: NULL */, \"order\" = 0/*  Was: NULL */ WHERE id = 3;",
      "UPDATE t SET Name = 'O''Brien'/*  Was: **//*//*" + semicolon +
          "'' */, note = 'a */ b; c'/*  Was: line\r\nbreak "
          "*/, price = 0.10000000000000001/*  Was: 1e-300 */, amount = 12.50/*  Was: 0.00000015 */, born = '2026-03-01'/* "
          " Was: '9999-12-31' */, at = '13:45:00.005'/*  Was: '23:59:59.999999999' */, changed = '2026-03-01 13:45:00.125'/* "
          " Was: '2000-02-29 00:00:00.000000001' */, data = X'01AB'/*  Was: X'FF' */, \"order\" = 7/*  Was: 0 */ "
          "WHERE id = 4;",
      "INSERT INTO t (id, Name, note, price, amount, born, at, changed, active, data, \"order\") VALUES (5, "
      "'*/*/;''', 'line\r\nbreak', 1e-300, 0.00000015, '9999-12-31', '23:59:59.999999999', '2000-02-29 00:00:00.000000001', "
      "'1', X'FF', 0);",
      "DELETE FROM t WHERE id = 1 /* Record contents: \"id\" = 1, \"Name\" = O''Brien, \"note\" = a *//* b" + semicolon +
          " "
          "c, \"price\" = 0.10000000000000001, \"amount\" = 12.50, \"born\" = '2026-03-01', \"at\" = '13:45:00.005', "
          "\"changed\" = '2026-03-01 13:45:00.125', \"active\" = 1, \"data\" = X'01AB', \"order\" = 7 */;",
      "DELETE FROM t WHERE id = 2 /* Record contents: \"id\" = 2, \"Name\" = , \"note\" = Zoë *//* 東京 *//* "
      "𝄞, \"price\" = 0, \"amount\" = -123456789012345678901234567890.123456789, \"born\" = '0001-01-01', \"at\" "
      "= '00:00:00', \"changed\" = '1999-12-31 23:59:59.123456789', \"active\" = 0, \"data\" = X'', \"order\" "
      "= -2147483647 */;",
      "DELETE FROM t WHERE id = 5 /* Unable to make comment about previous record contents */;",
  };
  QCOMPARE(out.Lines, expected);
  // 4 UPDATEs (ids 1 to 4), 1 INSERT (id 5) and 3 DELETEs (ids 1, 2 and 5).
  QCOMPARE(out.Updates, 4);
  QCOMPARE(out.Inserts, 1);
  QCOMPARE(out.Deletes, 3);
  // Through a sink that keeps the lines it is given, and one that only reads them, as the
  // command line does: the same lines.
  QStringList kept;
  // The sink takes each line as an rvalue. This one copies it into a list.
  in.LineSink = [&](QString&& line) { kept << line; };
  GenerateStatements(in);
  QCOMPARE(kept, expected);
  QByteArray written;
  // This sink only encodes each line and appends a newline, so the output is the expected lines
  // joined with '\n' and ended by one more.
  in.LineSink = [&](QString&& line) { written += line.toUtf8() + '\n'; };
  GenerateStatements(in);
  QCOMPARE(QString::fromUtf8(written), expected.join('\n') + '\n');
}

// The partners of UPDATE rows are found whatever the order of the two tables; a null key ends the
// generation at its row, after the statements of the rows before it.
void TSqlGenTest::partnersInAnyOrderAndNullKey() {
  // Both tables have the status fields at 1 to 5, id at 6 and v at 7.
  TMemData target("DestMemData"), orig("OrigMemData");
  for (TMemData* t : {&target, &orig}) {
    for (const char* name : {"OnlyInDest", "Difference", "NewField", "UpdateField", "Del"})
      t->AddField(QString::fromLatin1(name), ftBoolean).Tag = StatusFieldTag;
    t->AddField("id", ftInteger);
    t->AddField("v", ftString, 10);
    t->Open();
  }
  const int n = 10000;
  {
    TMemDataWriter o(orig, n), w(target, n);
    for (int i = 0; i < n; ++i) {
      o.BeginRow();
      o.SetInt64(6, i);
      o.SetText(7, QString("old %1").arg(i));
      o.EndRow();
      // The target in reverse order; every third row changed and marked.
      const int id = n - 1 - i;
      w.BeginRow();
      w.SetInt64(6, id);
      w.SetText(7, QString(id % 3 == 0 ? "new %1" : "old %1").arg(id));
      // UpdateField (4) is set only on ids that are multiples of 3, and only those ids got the
      // "new" text.
      w.SetBool(4, id % 3 == 0);
      w.EndRow();
    }
  }
  TStatementInput in;
  in.Target = &target;
  in.Orig = &orig;
  in.QueryFields = {"id", "v"};
  in.TableName = "t";
  in.ItemName = "Item";
  in.KeySpec = "id";
  TStatementOutput out = GenerateStatements(in);
  // The multiples of 3 from 0 to 9999 number 3334, which is (10000 + 2) / 3.
  QCOMPARE(out.Updates, (n + 2) / 3);
  QVERIFY(!out.Aborted);
  for (int k = 1; k < out.Lines.size(); ++k) {
    // The UPDATEs follow target order, so the k-th comes from the k-th marked id from the top: k =
    // 1 gives 9999 - 0 = 9999, then 9996, and so on.
    const int id = n - 1 - (n - 1) % 3 - 3 * (k - 1);
    QCOMPARE(out.Lines[k], QString("UPDATE t SET v = 'new %1'/*  Was: old %1 */ WHERE id = %1;").arg(id));
  }
  // A null key in the third marked row.
  int nullRow = -1;
  // Marked rows in target order hold ids 9999, 9996 and 9993 at rows 0, 3 and 6, so the third
  // marked row is row 6.
  for (int r = 0, marked = 0; nullRow < 0; ++r)
    if (target.BoolAt(r, 4) && ++marked == 3) nullRow = r;
  // SetRecNo counts from 1, while BoolAt and the problem's Row count from 0.
  target.SetRecNo(nullRow + 1);
  target.Edit();
  target.FieldByName("id").Clear();
  target.Post();
  // The scripted dialogs collect any message box. At the end the test checks that none was shown.
  TqbScopedScriptedDialogs dialogs;
  out = GenerateStatements(in);
  QVERIFY(out.Aborted);
  // The lines are the header and the UPDATEs for 9999 and 9996. Generation stops at the row with
  // the null key.
  QCOMPARE(out.Lines.size(), 3);
  QCOMPARE(out.Lines[2], QString("UPDATE t SET v = 'new %1'/*  Was: old %1 */ WHERE id = %1;").arg(n - 1 - (n - 1) % 3 - 3));
  // The problem names the key field and gives the row as a 0-based index into the target.
  QCOMPARE(out.Problems,
           QList<TStatementProblem>({{TStatementProblem::pkNullKey,
                                      "Key field \"id\" contained a null value. Primary key fields should not be allowed "
                                      "to contain null",
                                      nullRow}}));
  QVERIFY(dialogs.Messages().isEmpty());
}

void TSqlGenTest::quoteIdentifier_data() {
  // identifierCase is the target's folding of unquoted names (icMixed, icLower or icUpper), stored
  // as int.
  QTest::addColumn<QString>("name");
  QTest::addColumn<int>("identifierCase");
  QTest::addColumn<QString>("quote");
  QTest::addColumn<QString>("written");
  // A name is written bare when it is a plain identifier that the target's folding leaves
  // unchanged. Otherwise it is quoted, such as "NAME" on a lower-folding target.
  QTest::newRow("plain mixed case, case-insensitive target") << "CustName" << int(icMixed) << "\""
                                                             << "CustName";
  QTest::newRow("lower on lower-folding target") << "cust_name" << int(icLower) << "\""
                                                 << "cust_name";
  QTest::newRow("upper on lower-folding target") << "NAME" << int(icLower) << "\""
                                                 << "\"NAME\"";
  QTest::newRow("mixed on lower-folding target") << "CustName" << int(icLower) << "\""
                                                 << "\"CustName\"";
  QTest::newRow("upper on upper-folding target") << "NAME" << int(icUpper) << "\""
                                                 << "NAME";
  QTest::newRow("lower on upper-folding target") << "name" << int(icUpper) << "\""
                                                 << "\"name\"";
  // Blanks, hyphens, non-ASCII letters and a leading digit each make a name that would not parse
  // bare, so it is quoted.
  QTest::newRow("blank inside") << "Order Date" << int(icMixed) << "\""
                                << "\"Order Date\"";
  QTest::newRow("hyphen") << "a-b" << int(icMixed) << "\""
                          << "\"a-b\"";
  QTest::newRow("non-ASCII letter") << "Größe" << int(icMixed) << "\""
                                    << "\"Größe\"";
  QTest::newRow("leading digit") << "1st" << int(icMixed) << "\""
                                 << "\"1st\"";
  // Reserved words are quoted even when their case would survive folding.
  QTest::newRow("reserved word") << "Order" << int(icMixed) << "\""
                                 << "\"Order\"";
  QTest::newRow("reserved word lower") << "user" << int(icLower) << "\""
                                       << "\"user\"";
  // A quote character inside the name is doubled within the quotes.
  QTest::newRow("quote inside doubled") << "a\"b" << int(icMixed) << "\""
                                        << "\"a\"\"b\"";
  QTest::newRow("other quote character") << "a b" << int(icMixed) << "`"
                                         << "`a b`";
  QTest::newRow("empty name") << "" << int(icMixed) << "\""
                              << "\"\"";
  // With an empty quote character the name is written as it is, blanks included.
  QTest::newRow("no quote character") << "a b" << int(icMixed) << ""
                                      << "a b";
  QTest::newRow("underscore and digits") << "_x9" << int(icMixed) << "\""
                                         << "_x9";
}

void TSqlGenTest::quoteIdentifier() {
  QFETCH(QString, name);
  QFETCH(int, identifierCase);
  QFETCH(QString, quote);
  QFETCH(QString, written);
  QCOMPARE(QuoteIdentifier(name, quote, TIdentifierCase(identifierCase)), written);
}

void TSqlGenTest::quoteTableName_data() {
  QTest::addColumn<QStringList>("parts");
  QTest::addColumn<QString>("written");
  // Each part is quoted on its own under lower folding, and the parts are joined with '.'.
  QTest::newRow("plain") << QStringList{"customers"} << "customers";
  QTest::newRow("blanks are part of the name") << QStringList{" customers"} << "\" customers\"";
  QTest::newRow("qualified") << QStringList{"sales", "customers"} << "sales.customers";
  QTest::newRow("qualified, one part needs quotes") << QStringList{"sales", "Order Lines"} << "sales.\"Order Lines\"";
  // A dot inside a part is quoted as part of that name, so it is not read as a qualifier.
  QTest::newRow("a dot inside a part") << QStringList{"My.Schema", "t"} << "\"My.Schema\".t";
  // Text that already looks quoted is treated as a name of its own, so its quotes are doubled and
  // it is quoted again.
  QTest::newRow("a part that looks quoted is quoted again") << QStringList{"\"T\""} << "\"\"\"T\"\"\"";
  // A part whose quotes would end the quoting early has each quote doubled. The whole text then
  // stays one quoted name.
  QTest::newRow("a part made to end the quoting") << QStringList{"\"x\" SET v=v WHERE 0; DELETE FROM victim; UPDATE \"x\""}
                                                  << "\"\"\"x\"\" SET v=v WHERE 0; DELETE FROM victim; UPDATE \"\"x\"\"\"";
  // Upper-case letters are not kept under lower folding, so both parts are quoted.
  QTest::newRow("upper-case part") << QStringList{"Sales", "T"} << "\"Sales\".\"T\"";
}

void TSqlGenTest::quoteTableName() {
  QFETCH(QStringList, parts);
  QFETCH(QString, written);
  // The quote is always '"' and the folding always lower, so the rows vary only the parts.
  QCOMPARE(QuoteTableName(parts, "\"", icLower), written);
}

void TSqlGenTest::unquoteIdentifier_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("name");
  // Surrounding blanks are trimmed, and one pair of double quotes, back quotes or square brackets
  // is removed. Doubled quotes inside become one.
  QTest::newRow("bare") << "Customer"
                        << "Customer";
  QTest::newRow("blanks around") << "  Customer "
                                 << "Customer";
  QTest::newRow("double quotes") << "\"Order Lines\""
                                 << "Order Lines";
  QTest::newRow("doubled quote inside") << "\"a\"\"b\""
                                        << "a\"b";
  QTest::newRow("back quotes") << "`My Table`"
                               << "My Table";
  QTest::newRow("square brackets") << "[My Table]"
                                   << "My Table";
  // Text that is not exactly one quoted identifier is returned as it was given.
  QTest::newRow("two identifiers stay text") << "\"a\".\"b\""
                                             << "\"a\".\"b\"";
  QTest::newRow("a lone quote inside stays text") << "\"x\" SET v=v; UPDATE \"x\""
                                                  << "\"x\" SET v=v; UPDATE \"x\"";
  // A lone quote has no closing partner, so it stays as it is.
  QTest::newRow("only a quote") << "\""
                                << "\"";
  QTest::newRow("empty quoted name") << "\"\""
                                     << "";
}

void TSqlGenTest::unquoteIdentifier() {
  QFETCH(QString, text);
  QFETCH(QString, name);
  QCOMPARE(UnquoteIdentifier(text), name);
  // What the scan stores for a name comes back to that name.
  if (!name.isEmpty() && text == name) QCOMPARE(UnquoteIdentifier(QuoteIdentifier(name, "\"", icLower)), name);
}

// ---------------------------------------------------------------- statements on real databases

void TSqlGenTest::obrienUpdate() {
  // DB_SCRATCH opens a scratch database for the backend of the current data row.
  DB_SCRATCH(s);
  TDbConnection& db = s.Db();
  // PostgreSQL folds unquoted names to lower case: the query reports them so, and they stay bare.
  const QString table = s.IsPostgres() ? "t" : "T";
  db.ExecSQL("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40))");
  db.ExecSQL("INSERT INTO T (ID, NAME) VALUES (7, 'O''Brien')");
  db.ExecSQL("INSERT INTO T (ID, NAME) VALUES (8, 'Other')");
  TRowTables rt(db, "SELECT * FROM T ORDER BY ID");
  // The field names are taken from the query, so each backend's reported case is used.
  const QString id = rt.QueryFields.at(0), name = rt.QueryFields.at(1);
  // Row 7 gets NAME changed to Smith. The old value O'Brien shows up in the comment with its quote
  // doubled.
  rt.Mark(id, 7, "UpdateField", {{name, QString("Smith")}});
  const TStatementOutput out = GenerateStatements(rt.Input(db, table, id));
  const QString expected = s.IsPostgres() ? "UPDATE t SET name = 'Smith'/*  Was: O''Brien */ WHERE id = 7;"
                                          : "UPDATE T SET NAME = 'Smith'/*  Was: O''Brien */ WHERE ID = 7;";
  QCOMPARE(out.Lines, QStringList({Header(), expected}));
  QCOMPARE(out.Updates, 1);
  QVERIFY(!out.Aborted);
  // The statement is run on the database, and the table must then hold the new value.
  RunStatements(db, out.Lines);
  QCOMPARE(QueryRows(db, "SELECT ID, NAME FROM T ORDER BY ID"), QStringList({"7|Smith", "8|Other"}));
}

void TSqlGenTest::quotedNamesOnPostgres() {
  // The variable only switches the test on. The scratch below picks the PostgreSQL backend itself.
  const QString alias = qEnvironmentVariable("ROWVANE_TEST_PG");
  if (alias.isEmpty()) QSKIP("ROWVANE_TEST_PG is not set: no PostgreSQL server for this test");
  // The backend is set here, not by a data row, so this test runs only on PostgreSQL through ODBC.
  TDbScratch s(dbOdbcPostgres);
  QVERIFY2(s.Available(), qPrintable(s.Unavailable()));
  TDbConnection& db = s.Db();
  // PostgreSQL folds unquoted names to lower case, so "ID", "NAME" and "T" need quotes.
  QCOMPARE(db.IdentifierCase(), icLower);
  // Names made with quotes keep their case; written bare they would fold to other names.
  db.ExecSQL(
      "CREATE TABLE \"T\" (\"ID\" INTEGER NOT NULL PRIMARY KEY, \"NAME\" VARCHAR(40), \"Order Date\" DATE, \"user\" INTEGER)");
  db.ExecSQL("INSERT INTO \"T\" VALUES (7, 'O''Brien', '2026-03-01', 1)");
  TRowTables rt(db, "SELECT * FROM \"T\"");
  // The query reports the names with their case, and "Order Date" with its blank.
  QCOMPARE(rt.QueryFields, QStringList({"ID", "NAME", "Order Date", "user"}));
  // Three fields change: a text, a date and the reserved name "user". Each must be quoted in the
  // SET.
  rt.Mark("ID", 7, "UpdateField", {{"NAME", QString("Smith")}, {"Order Date", QVariant::fromValue(Ts(2026, 3, 2))}, {"user", 2}});
  // "Order Date" is not given, so the INSERT writes NULL for it.
  rt.AppendNew({{"ID", 9}, {"NAME", QString("New")}, {"user", 3}});
  // The table name as the catalogue scan stores it: SQL text, quoted as PostgreSQL needs it.
  const TStatementOutput out = GenerateStatements(rt.Input(db, "\"T\"", "ID"));
  QCOMPARE(out.Lines,
           QStringList({Header(),
                        "UPDATE \"T\" SET \"NAME\" = 'Smith'/*  Was: O''Brien */, \"Order Date\" = "
                        "'2026-03-02'/*  Was: '2026-03-01' */, \"user\" = 2/*  Was: 1 */ WHERE \"ID\" = 7;",
                        "INSERT INTO \"T\" (\"ID\", \"NAME\", \"Order Date\", \"user\") VALUES (9, 'New', NULL, 3);"}));
  RunStatements(db, out.Lines);
  // Judging by the expected rows, QueryRows joins columns with '|' and shows NULL as <null>.
  QCOMPARE(QueryRows(db, "SELECT \"ID\", \"NAME\", \"Order Date\", \"user\" FROM \"T\" ORDER BY 1"),
           QStringList({"7|Smith|2026-03-02|2", "9|New|<null>|3"}));
}

// A table name the user typed is SQL text: a table made unquoted is reached by the name as the
// user wrote it (PostgreSQL stores Customer as customer), in every statement, as the item's own
// query reaches it.
void TSqlGenTest::typedTableNameAsWritten() {
  DB_SCRATCH(s);
  TDbConnection& db = s.Db();
  // The table is created unquoted, so each backend stores the name under its own folding.
  db.ExecSQL("CREATE TABLE Customer (Id INTEGER NOT NULL PRIMARY KEY, Name VARCHAR(40))");
  db.ExecSQL("INSERT INTO Customer (Id, Name) VALUES (1, 'a')");
  db.ExecSQL("INSERT INTO Customer (Id, Name) VALUES (2, 'b')");
  TRowTables rt(db, "SELECT * FROM Customer ORDER BY Id");
  const QString id = rt.QueryFields.at(0), name = rt.QueryFields.at(1);
  rt.Mark(id, 1, "UpdateField", {{name, QString("z")}});
  // Row 2 gets Del, and a new row 3 is appended.
  rt.Mark(id, 2, "Del");
  rt.AppendNew({{id, 3}, {name, QString("c")}});
  TStatementInput in = rt.Input(db, "Customer", id);
  const TStatementOutput out = GenerateStatements(in);
  // The four lines are the header, UPDATE, INSERT and DELETE, in that order.
  QCOMPARE(out.Lines.size(), 4);
  QVERIFY2(out.Lines[1].startsWith("UPDATE Customer SET "), qPrintable(out.Lines[1]));
  QVERIFY2(out.Lines[2].startsWith("INSERT INTO Customer ("), qPrintable(out.Lines[2]));
  QVERIFY2(out.Lines[3].startsWith("DELETE FROM Customer WHERE "), qPrintable(out.Lines[3]));
  RunStatements(db, out.Lines);
  QCOMPARE(QueryRows(db, "SELECT Id, Name FROM Customer ORDER BY Id"), QStringList({"1|z", "3|c"}));
  // The whole-table delete names it the same way.
  in.DeleteAllArmed = true;
  // The same input, now with the whole-table delete armed. Its last line must name the table as
  // typed.
  const TStatementOutput all = GenerateStatements(in);
  QCOMPARE(all.Lines.last(), QString("DELETE FROM Customer;"));
  RunStatements(db, all.Lines);
  QCOMPARE(QueryRows(db, "SELECT Id, Name FROM Customer"), QStringList());
}

void TSqlGenTest::nullInEveryPosition() {
  DB_SCRATCH(s);
  TDbConnection& db = s.Db();
  // There is no primary key, and key value k = 3 occurs twice, told apart by c.
  db.ExecSQL("CREATE TABLE nt (k INTEGER NOT NULL, c VARCHAR(10), a VARCHAR(10), b INTEGER)");
  db.ExecSQL("INSERT INTO nt VALUES (1, NULL, NULL, 5)");  // a: null -> value
  db.ExecSQL("INSERT INTO nt VALUES (2, NULL, 'x', NULL)");  // a: value -> null
  db.ExecSQL("INSERT INTO nt VALUES (3, 'c', NULL, NULL)");  // deleted; c is null in its key
  db.ExecSQL("INSERT INTO nt VALUES (3, NULL, 'n', NULL)");  // deleted: the key's null part
  TRowTables rt(db, "SELECT * FROM nt");
  // A composite key with a null part: matched by IS NULL, never by "= NULL".
  TStatementInput in = rt.Input(db, "nt", "k;c");
  // A null key part stops a search by key, so the partners are found by RecId here, which the
  // snapshot shares with the row table.
  in.FindPartner = [&](int row) { return rt.Orig->LocateRow("RecId", rt.Target->RecIdAt(row)); };
  rt.Mark("k", 1, "UpdateField", {{"a", QString("v")}});
  rt.Mark("k", 2, "UpdateField", {{"a", QVariant()}});
  // The row is found by its non-key value a = 'n', because k = 3 alone is ambiguous.
  rt.Mark("a", QString("n"), "Del");
  // Only k is given. The INSERT lists every field and writes NULL for c, a and b.
  rt.AppendNew({{"k", 4}});
  const TStatementOutput out = GenerateStatements(in);
  // A NULL key part gives "c IS NULL", so the DELETE removes the (3, NULL) row and keeps (3, 'c').
  QCOMPARE(out.Lines, QStringList({Header(), "UPDATE nt SET a = 'v'/*  Was: NULL */ WHERE k = 1 AND c IS NULL;",
                                   "UPDATE nt SET a = NULL/*  Was: x */ WHERE k = 2 AND c IS NULL;",
                                   "INSERT INTO nt (k, c, a, b) VALUES (4, NULL, NULL, NULL);",
                                   "DELETE FROM nt WHERE k = 3 AND c IS NULL /* Record contents: \"k\" = 3, \"c\" = NULL, "
                                   "\"a\" = n, \"b\" = NULL */;"}));
  RunStatements(db, out.Lines);
  QCOMPARE(QueryRows(db, "SELECT k, c, a, b FROM nt ORDER BY k, c"),
           QStringList({"1|<null>|v|5", "2|<null>|<null>|<null>", "3|c|<null>|<null>", "4|<null>|<null>|<null>"}));
}

void TSqlGenTest::nullSingleKeyLeftOutOfInsert() {
  DB_SCRATCH(s);
  TDbConnection& db = s.Db();
  // Each backend gets an automatically numbered id: SERIAL, AUTO_INCREMENT, or SQLite's INTEGER
  // PRIMARY KEY.
  db.ExecSQL(s.IsPostgres()  ? "CREATE TABLE ik (id SERIAL PRIMARY KEY, name VARCHAR(10))"
             : s.IsMariaDB() ? "CREATE TABLE ik (id INTEGER NOT NULL AUTO_INCREMENT PRIMARY KEY, name VARCHAR(10))"
                             : "CREATE TABLE ik (id INTEGER PRIMARY KEY, name VARCHAR(10))");
  // The first row is inserted without an id, so it gets id 1.
  db.ExecSQL("INSERT INTO ik (name) VALUES ('first')");
  TRowTables rt(db, "SELECT * FROM ik");
  // A new row with a NULL single key leaves id out of its INSERT, so the database assigns 2.
  rt.AppendNew({{"name", QString("second")}});
  // An id that is given is written into the INSERT.
  rt.AppendNew({{"id", 10}, {"name", QString("tenth")}});
  const TStatementOutput out = GenerateStatements(rt.Input(db, "ik", "id"));
  QCOMPARE(out.Lines, QStringList({Header(), "INSERT INTO ik (name) VALUES ('second');",
                                   "INSERT INTO ik (id, name) VALUES (10, 'tenth');"}));
  RunStatements(db, out.Lines);
  QCOMPARE(QueryRows(db, "SELECT id, name FROM ik ORDER BY id"), QStringList({"1|first", "2|second", "10|tenth"}));
}

void TSqlGenTest::commentMarkersInValues() {
  DB_SCRATCH(s);
  TDbConnection& db = s.Db();
  db.ExecSQL("CREATE TABLE cm (id INTEGER NOT NULL PRIMARY KEY, v VARCHAR(40))");
  db.ExecSQL("INSERT INTO cm VALUES (1, 'a*/b')");
  // The value holds an opener, a closer, semicolons and a "--", all of which must stay inside the
  // DELETE's comment.
  db.ExecSQL("INSERT INTO cm VALUES (2, '/* x */; DROP TABLE cm; --')");
  db.ExecSQL("INSERT INTO cm VALUES (3, 'keep')");
  TRowTables rt(db, "SELECT * FROM cm ORDER BY id");
  rt.Mark("id", 1, "UpdateField", {{"v", QString("new */ value")}});
  rt.Mark("id", 2, "Del");
  const TStatementOutput out = GenerateStatements(rt.Input(db, "cm", "id"));
  QCOMPARE(out.Lines,
           QStringList({Header(), "UPDATE cm SET v = 'new */ value'/*  Was: a*//*b */ WHERE id = 1;",
                        QString("DELETE FROM cm WHERE id = 2 /* Record contents: \"id\" = 2, \"v\" = *//* x *//*%1 DROP "
                                "TABLE cm%1 -- */;")
                            .arg(CommentSemicolon)}));
  // The script runner cuts the script into exactly these statements (the header comment goes
  // with the first).
  const QList<TScriptPiece> pieces = SplitScript(out.Lines.join("\r\n"));
  // The header line has no ';', so three lines give two pieces.
  QCOMPARE(pieces.size(), out.Lines.size() - 1);
  // Piece texts leave out the closing ';', so the test adds it back before comparing.
  QCOMPARE(pieces[0].Text + ";", out.Lines[0] + "\r\n" + out.Lines[1]);
  QCOMPARE(pieces[1].Text + ";", out.Lines[2]);
  RunStatements(db, out.Lines);
  QCOMPARE(QueryRows(db, "SELECT id, v FROM cm ORDER BY id"), QStringList({"1|new */ value", "3|keep"}));
}

void TSqlGenTest::unchangedRowGivesNothing() {
  DB_SCRATCH(s);
  TDbConnection& db = s.Db();
  // The row holds a text and a double, 0.1, that must compare equal after the round trip.
  db.ExecSQL("CREATE TABLE uc (id INTEGER NOT NULL PRIMARY KEY, v VARCHAR(10), d DOUBLE PRECISION)");
  db.ExecSQL("INSERT INTO uc VALUES (1, 'same', 0.1)");
  TRowTables rt(db, "SELECT * FROM uc");
  // The row is marked for update, but both new values equal the loaded ones.
  rt.Mark("id", 1, "UpdateField", {{"v", QString("same")}, {"d", 0.1}});
  const TStatementOutput out = GenerateStatements(rt.Input(db, "uc", "id"));
  // Only the header is written: no field differs, so no UPDATE is written.
  QCOMPARE(out.Lines, QStringList{Header()});
  QCOMPARE(out.Updates, 0);
}

void TSqlGenTest::compositeKey() {
  DB_SCRATCH(s);
  TDbConnection& db = s.Db();
  // The primary key is the pair (a, b).
  db.ExecSQL("CREATE TABLE ck (a INTEGER NOT NULL, b VARCHAR(10) NOT NULL, v INTEGER, PRIMARY KEY (a, b))");
  db.ExecSQL("INSERT INTO ck VALUES (1, 'x', 10)");
  db.ExecSQL("INSERT INTO ck VALUES (1, 'y', 20)");
  db.ExecSQL("INSERT INTO ck VALUES (2, 'x', 30)");
  TRowTables rt(db, "SELECT * FROM ck ORDER BY a, b");
  // SetRecNo counts from 1, while KeyCondition takes a 0-based row. Both point at (1, 'x') here.
  rt.Target->SetRecNo(1);
  // Each key part becomes "field = literal", joined with AND.
  QCOMPARE(KeyCondition(*rt.Target, 0, "a;b", TSqlDialect::Of(db)).Text, QString("a = 1 AND b = 'x'"));
  rt.Target->Edit();
  rt.Target->FieldByName("v").SetValue(11);
  rt.Target->FieldByName("UpdateField").SetValue(true);
  rt.Target->Post();
  // Record 3 is (2, 'x'), which gets only Del.
  rt.Target->SetRecNo(3);
  rt.Target->Edit();
  rt.Target->FieldByName("Del").SetValue(true);
  rt.Target->Post();
  const TStatementOutput out = GenerateStatements(rt.Input(db, "ck", "a;b"));
  QCOMPARE(out.Lines,
           QStringList({Header(), "UPDATE ck SET v = 11/*  Was: 10 */ WHERE a = 1 AND b = 'x';",
                        "DELETE FROM ck WHERE a = 2 AND b = 'x' /* Record contents: \"a\" = 2, \"b\" = x, \"v\" = 30 */;"}));
  RunStatements(db, out.Lines);
  QCOMPARE(QueryRows(db, "SELECT a, b, v FROM ck ORDER BY a, b"), QStringList({"1|x|11", "1|y|20"}));
}

void TSqlGenTest::orderAndMessages() {
  // The dialogs are captured for the whole test. At the end none may have been shown.
  TqbScopedScriptedDialogs dialogs;
  // In-memory tables stand for the loaded target: the text alone is checked here.
  TMemData target("DestMemData");
  for (const char* name : {"OnlyInDest", "Difference", "NewField", "UpdateField", "Del"})
    target.AddField(QString::fromLatin1(name), ftBoolean).Tag = StatusFieldTag;
  target.AddField("id", ftInteger);
  target.AddField("v", ftString, 10);
  target.Open();
  // Each row is added with all three action flags false, so only the edits below mark rows.
  const auto add = [&](int id, const char* v) {
    target.Append();
    target.FieldByName("id").SetValue(id);
    target.FieldByName("v").SetValue(QString::fromLatin1(v));
    target.FieldByName("NewField").SetValue(false);
    target.FieldByName("UpdateField").SetValue(false);
    target.FieldByName("Del").SetValue(false);
    target.Post();
  };
  add(1, "a");
  add(2, "b");
  add(3, "c");
  // The snapshot holds rows 1 to 3 as they are now, before any edit.
  std::unique_ptr<TMemData> orig = target.Clone("OrigMemData", true);
  // recNo counts from 1.
  const auto set = [&](int recNo, const char* field, const QVariant& v) {
    target.SetRecNo(recNo);
    target.Edit();
    target.FieldByName(field).SetValue(v);
    target.Post();
  };
  // Row 1: delete and update (both written); row 2: key changed, so no partner; row 3: insert
  // and delete (both written); a new row 4.
  set(1, "Del", true);
  set(1, "v", QString("A"));
  set(1, "UpdateField", true);
  set(2, "id", 20);
  set(2, "v", QString("B"));
  set(2, "UpdateField", true);
  set(3, "NewField", true);
  set(3, "Del", true);
  target.Append();
  target.FieldByName("id").SetValue(4);
  target.FieldByName("NewField").SetValue(true);
  target.Post();

  TStatementInput in;
  in.Target = &target;
  in.Orig = orig.get();
  in.QueryFields = {"id", "v"};
  in.TableName = "t";
  in.ItemName = "Item";
  in.KeySpec = "id";
  in.TableNameCaption = "&Dest. Table...";
  // The dialog is given as quote character '"' and mixed identifier case, so plain names stay
  // bare.
  in.Dialect = {"\"", icMixed};
  TStatementOutput out = GenerateStatements(in);
  // The UPDATE for row 1 comes first. Row 2 gets none, because its new id 20 has no partner in the
  // snapshot. Then come INSERTs for 3 and 4, and DELETEs for 1 and 3.
  QCOMPARE(out.Lines, QStringList({Header(), "UPDATE t SET v = 'A'/*  Was: a */ WHERE id = 1;",
                                   "INSERT INTO t (id, v) VALUES (3, 'c');", "INSERT INTO t (id, v) VALUES (4, NULL);",
                                   "DELETE FROM t WHERE id = 1 /* Record contents: \"id\" = 1, \"v\" = a */;",
                                   "DELETE FROM t WHERE id = 3 /* Record contents: \"id\" = 3, \"v\" = c */;"}));
  // The row without its partner is told of, not shown: the generator shows nothing.
  QCOMPARE(out.Problems.size(), 1);
  QCOMPARE(out.Problems.at(0).Kind, TStatementProblem::pkNoPartner);
  // The problem's row is 0-based: row 2 of the table is index 1.
  QCOMPARE(out.Problems.at(0).Row, 1);
  QVERIFY(!out.Aborted);

  // A row added after the load and marked for deletion: its contents come from the target's
  // copy when it has the row, otherwise the comment says there are none.
  target.SetRecNo(4);
  target.Edit();
  target.FieldByName("v").SetValue(QString("d"));
  target.FieldByName("Del").SetValue(true);
  target.Post();
  in.QueryFields = {"id"};  // no UPDATE, no partner message
  TStatementOutput added = GenerateStatements(in);
  // Row 4 has no snapshot partner and there is no target copy, so the comment says the contents
  // are unknown.
  QCOMPARE(added.Lines.last(),
           QString("DELETE FROM t WHERE id = 4 /* Unable to make comment about previous record contents */;"));
  // The copy is taken after the edit, so it holds v = 'd' for id 4.
  std::unique_ptr<TMemData> destCopy = target.Clone("DestMemDataCopy", true);
  in.DestCopy = destCopy.get();
  added = GenerateStatements(in);
  QCOMPARE(added.Lines.last(), QString("DELETE FROM t WHERE id = 4 /* Record contents: \"id\" = 4, \"v\" = d */;"));
  // The input and row 4 are reset so the later checks see the earlier marks only.
  in.DestCopy = nullptr;
  in.QueryFields = {"id", "v"};
  target.Edit();
  target.FieldByName("Del").SetValue(false);
  target.FieldByName("v").Clear();
  target.Post();

  // A hidden Del field writes no DELETE.
  target.FieldByName("Del").Visible = false;
  out = GenerateStatements(in);
  QCOMPARE(out.Deletes, 0);
  // The two INSERTs are for rows 3 and 4. Deletes are 0 because the Del field is hidden.
  QCOMPARE(out.Inserts, 2);
  target.FieldByName("Del").Visible = true;

  // The armed whole-table delete replaces everything else and is consumed.
  in.DeleteAllArmed = true;
  out = GenerateStatements(in);
  QCOMPARE(out.Lines, QStringList({Header(), "DELETE FROM t;"}));
  // DeleteAllConsumed reports that the armed delete was used, and the test disarms it itself.
  QVERIFY(out.DeleteAllConsumed);
  in.DeleteAllArmed = false;

  // An empty table name: the message and its comment line only.
  in.TableName = "   ";
  out = GenerateStatements(in);
  // There is no header, only the message as a comment. The caption's '&' and trailing dots are
  // dropped.
  QCOMPARE(out.Lines,
           QStringList{"/* Cannot make script because no table name has been entered, in the \"Dest. Table\" edit */"});
  QCOMPARE(out.Problems, QList<TStatementProblem>(
                             {{TStatementProblem::pkNoTableName,
                               "Cannot make script because no table name has been entered, in the \"Dest. Table\" edit"}}));
  QVERIFY(!out.Aborted);

  // A key field missing from the table ends the generation; what was made stays.
  in.TableName = "t";
  // A key field missing from the target stops generation. The header written before it stays.
  in.KeySpec = "nokey";
  out = GenerateStatements(in);
  QVERIFY(out.Aborted);
  QCOMPARE(out.Lines.first(), Header());
  QCOMPARE(out.Problems, QList<TStatementProblem>({{TStatementProblem::pkKeyFieldMissing, "Key field \"nokey\" not found"}}));
  QVERIFY(dialogs.Messages().isEmpty());
}

namespace {

// This gives the short names used by Described. "?" covers any value outside the listed kinds.
QString KindName(TStatementProblem::TKind kind) {
  switch (kind) {
    case TStatementProblem::pkNoTableName: return "no table name";
    case TStatementProblem::pkNoKeyFields: return "no key fields";
    case TStatementProblem::pkKeyFieldMissing: return "key field missing";
    case TStatementProblem::pkNullKey: return "null key";
    case TStatementProblem::pkNoPartner: return "no partner";
    case TStatementProblem::pkUnwritableValue: return "unwritable value";
  }
  return "?";
}

// "<kind> at <row>" for each problem, in order.
QStringList Described(const QList<TStatementProblem>& problems) {
  QStringList out;
  // A problem not about any row carries Row -1, as the expected texts "at -1" show.
  for (const TStatementProblem& p : problems) out << QString("%1 at %2").arg(KindName(p.Kind)).arg(p.Row);
  return out;
}

// Two rows as loaded, (1, 'a') and (2, 'b'), as the target row table (status fields first) and
// its snapshot.
struct TTwoRows {
  // The layout is the status fields at 1 to 5, id at 6 and v at 7.
  TMemData Target{"DestMemData"};
  std::unique_ptr<TMemData> Orig;
  TTwoRows() {
    for (const char* name : {"OnlyInDest", "Difference", "NewField", "UpdateField", "Del"})
      Target.AddField(QString::fromLatin1(name), ftBoolean).Tag = StatusFieldTag;
    Target.AddField("id", ftInteger);
    Target.AddField("v", ftString, 20);
    Target.Open();
    {
      TMemDataWriter w(Target);
      for (int id : {1, 2}) {
        w.BeginRow();
        // All status flags start false, so only Set marks rows.
        for (int f = 1; f <= 5; ++f) w.SetBool(f, false);
        w.SetInt64(6, id);
        // Id 1 gets "a" and id 2 gets "b".
        w.SetText(7, QString(QChar('a' + id - 1)));
        w.EndRow();
      }
    }
    // The snapshot is cloned after the writer's block ends, so it holds both rows.
    Orig = Target.Clone("OrigMemData", true);
  }
  // recNo counts from 1, and an invalid value clears the field to NULL.
  void Set(int recNo, const QString& field, const QVariant& value) {
    Target.SetRecNo(recNo);
    Target.Edit();
    if (value.isValid()) Target.FieldByName(field).SetValue(value);
    else Target.FieldByName(field).Clear();
    Target.Post();
  }
};

}  // namespace

// The key condition of one row, or the problem that leaves it out.
void TSqlGenTest::keyConditionProblems_data() {
  QTest::addColumn<QString>("keySpec");
  QTest::addColumn<int>("dbms");
  QTest::addColumn<QString>("condition");
  QTest::addColumn<QStringList>("problems");
  QTest::addColumn<QString>("text");
  // The quotes in "x' || 'y" are doubled, so the text stays one literal and the || is not an
  // operator.
  QTest::newRow("usable key") << "id;v" << int(TSqlDialect::dmStandard) << "id = 1 AND v = 'x'' || ''y'" << QStringList() << "";
  // Problems not about a row give Row -1 and an empty condition.
  QTest::newRow("empty key specification") << "" << int(TSqlDialect::dmStandard) << "" << QStringList{"no key fields at -1"}
                                           << "Cannot make a statement that changes one row because the merge setup item "
                                              "has no key fields";
  QTest::newRow("key field missing") << "id;nokey" << int(TSqlDialect::dmStandard) << "" << QStringList{"key field missing at -1"}
                                     << "Key field \"nokey\" not found";
  // PostgreSQL cannot store the zero character, so the key is unwritable at row 0.
  QTest::newRow("key value PostgreSQL cannot store")
      << "id;v" << int(TSqlDialect::dmPostgreSQL) << "" << QStringList{"unwritable value at 0"}
      << "The value of the field \"v\" cannot be written for the target: it holds a zero character or bytes that are "
         "not UTF-8, which the target does not store in text. Value: \"x\u2400y\"";
  // SQLite takes the same value as bytes 78 00 79 cast to text.
  QTest::newRow("same value for SQLite") << "id;v" << int(TSqlDialect::dmSqlite) << "id = 1 AND v = CAST(X'780079' AS TEXT)"
                                         << QStringList() << "";
}

void TSqlGenTest::keyConditionProblems() {
  QFETCH(QString, keySpec);
  QFETCH(int, dbms);
  QFETCH(QString, condition);
  QFETCH(QStringList, problems);
  QFETCH(QString, text);
  TTwoRows rows;
  // The non-standard rows use the zero-character value, and the standard row uses the quote value.
  const bool zero = dbms != TSqlDialect::dmStandard;
  // Record 1 is row 0, the row whose condition is asked for.
  rows.Set(1, "v", zero ? QStringView(u"x\0y", 3).toString() : QString("x' || 'y"));
  TSqlDialect dialect;
  dialect.Dbms = TSqlDialect::TDbms(dbms);
  TqbScopedScriptedDialogs dialogs;
  const TKeyCondition got = KeyCondition(rows.Target, 0, keySpec, dialect);
  QCOMPARE(got.Text, condition);
  QCOMPARE(Described(got.Problems), problems);
  // Only the last problem's text is compared with the expected one.
  if (!got.Problems.isEmpty()) QCOMPARE(got.Problems.last().Text, text);
  QVERIFY(dialogs.Messages().isEmpty());
}

// Whatever keeps a statement from being written comes back as data, in the order met, with the
// row it is about; the generation goes on past a row without its partner and stops at the
// others, keeping what it made before. Row 0 is always updated (v 'a' to 'z'); row 1 is changed
// and marked as each row says.
void TSqlGenTest::problemsAsData_data() {
  QTest::addColumn<QString>("table");
  QTest::addColumn<QString>("keySpec");
  QTest::addColumn<int>("dbms");
  QTest::addColumn<QString>("field");  // of row 1
  QTest::addColumn<QVariant>("value");  // invalid: NULL
  QTest::addColumn<QString>("mark");  // of row 1
  QTest::addColumn<QStringList>("problems");
  QTest::addColumn<int>("lines");
  QTest::addColumn<bool>("aborted");
  QTest::addColumn<QString>("lastText");  // how the last problem's text starts
  // The value is three characters long with a zero in the middle.
  const QVariant zero = QStringView(u"x\0y", 3).toString();
  const QVariant notUtf8 = Utf8BytesToString("x\xFFy");
  const QString unwritable = "The value of the field \"v\" cannot be written for the target";
  const int pg = TSqlDialect::dmPostgreSQL, sqlite = TSqlDialect::dmSqlite, standard = TSqlDialect::dmStandard;
  QTest::newRow("nothing in the way") << "t"
                                      << "id" << standard << "v" << QVariant("B") << "UpdateField" << QStringList() << 3 << false
                                      << "";
  // A single blank counts as no name, so only the message line is written and generation is not
  // aborted.
  QTest::newRow("no table name") << " "
                                 << "id" << standard << "v" << QVariant("B") << "UpdateField"
                                 << QStringList{"no table name at -1"} << 1 << false
                                 << "Cannot make script because no table name";
  // Row 1's new value cannot be written, so there are two lines, with row 0's UPDATE kept, and
  // generation is aborted.
  QTest::newRow("update: zero character for PostgreSQL")
      << "t"
      << "id" << pg << "v" << zero << "UpdateField" << QStringList{"unwritable value at 1"} << 2 << true << unwritable;
  QTest::newRow("insert: byte not UTF-8 for PostgreSQL")
      << "t"
      << "id" << pg << "v" << notUtf8 << "NewField" << QStringList{"unwritable value at 1"} << 2 << true << unwritable;
  // Row 0's changed key finds no partner; row 1's key cannot be written.
  QTest::newRow("delete: key PostgreSQL cannot store")
      << "t"
      << "v" << pg << "v" << zero << "Del" << QStringList{"no partner at 0", "unwritable value at 1"} << 1 << true << unwritable;
  // SQLite writes the zero character as bytes, so nothing stops it.
  QTest::newRow("update: zero character for SQLite")
      << "t"
      << "id" << sqlite << "v" << zero << "UpdateField" << QStringList() << 3 << false << "";
  // A NULL key on row 1 stops generation after row 0's UPDATE.
  QTest::newRow("update: null key") << "t"
                                    << "id" << standard << "id" << QVariant() << "UpdateField" << QStringList{"null key at 1"}
                                    << 2 << true << "Key field \"id\" contained a null value";
  // A changed key finds no partner. Generation goes on and is not aborted, but row 1 gets no
  // UPDATE.
  QTest::newRow("update: key changed, no partner")
      << "t"
      << "id" << standard << "id" << QVariant(10) << "UpdateField" << QStringList{"no partner at 1"} << 2 << false
      << "Was unable to locate matching record";
  // With no key fields, the problem comes at -1 before any row, so only the header is written.
  QTest::newRow("empty key specification")
      << "t"
      << "" << standard << "v" << QVariant("B") << "Del" << QStringList{"no key fields at -1"} << 1 << true
      << "Cannot make a statement that changes one row because the merge setup item has no key fields";
  QTest::newRow("key field missing") << "t"
                                     << "nokey" << standard << "v" << QVariant("B") << "Del"
                                     << QStringList{"key field missing at -1"} << 1 << true << "Key field \"nokey\" not found";
}

void TSqlGenTest::problemsAsData() {
  QFETCH(QString, table);
  QFETCH(QString, keySpec);
  QFETCH(int, dbms);
  QFETCH(QString, field);
  QFETCH(QVariant, value);
  QFETCH(QString, mark);
  QFETCH(QStringList, problems);
  QFETCH(int, lines);
  QFETCH(bool, aborted);
  QFETCH(QString, lastText);
  TTwoRows rows;
  // Row 0 always changes v from 'a' to 'z' and is marked for update.
  rows.Set(1, "v", QString("z"));
  rows.Set(1, "UpdateField", true);
  // Row 1 gets the row's value and then its mark, in that order.
  rows.Set(2, field, value);
  rows.Set(2, mark, true);
  TStatementInput in;
  in.Target = &rows.Target;
  in.Orig = rows.Orig.get();
  in.QueryFields = {"id", "v"};
  in.TableName = table;
  in.ItemName = "Item";
  in.KeySpec = keySpec;
  in.TableNameCaption = "&Dest. Table...";
  // Only Dbms is set on the default dialect.
  in.Dialect.Dbms = TSqlDialect::TDbms(dbms);
  TqbScopedScriptedDialogs dialogs;
  const TStatementOutput out = GenerateStatements(in);
  QVERIFY(dialogs.Messages().isEmpty());
  QCOMPARE(Described(out.Problems), problems);
  QCOMPARE(out.Aborted, aborted);
  QCOMPARE(out.Lines.size(), lines);
  // Whenever row 0's statement was reached, it is the second line.
  if (lines >= 2) QCOMPARE(out.Lines.at(1), QString("UPDATE t SET v = 'z'/*  Was: a */ WHERE id = 1;"));
  if (!problems.isEmpty()) QVERIFY2(out.Problems.last().Text.startsWith(lastText), qPrintable(out.Problems.last().Text));
  // The same lines and problems through a sink.
  QStringList sunk;
  in.LineSink = [&](QString&& line) { sunk << line; };
  const TStatementOutput viaSink = GenerateStatements(in);
  QCOMPARE(sunk, out.Lines);
  // Problems through a sink match those without one.
  QCOMPARE(viaSink.Problems, out.Problems);
}

void TSqlGenTest::lookupComments() {
  TMemData kinds("Kinds");
  kinds.AddField("KindID", ftInteger);
  kinds.AddField("Display", ftString, 20);
  kinds.Open();
  // The second display text holds a quote and a semicolon, which the comment must double and
  // replace.
  for (const auto& k : QList<QPair<int, QString>>{{1, "Real"}, {2, "O'Neil; Ltd"}}) {
    kinds.Append();
    kinds.FieldByName("KindID").SetValue(k.first);
    kinds.FieldByName("Display").SetValue(k.second);
    kinds.Post();
  }
  TMemData target("DestMemData");
  for (const char* name : {"OnlyInDest", "Difference", "NewField", "UpdateField", "Del"})
    target.AddField(QString::fromLatin1(name), ftBoolean).Tag = StatusFieldTag;
  target.AddField("id", ftInteger);
  target.AddField("kind", ftInteger);
  // The lookup field maps kind through Kinds.KindID to Kinds.Display.
  TField& lookup = target.AddField("kind_Lookup", ftString, 20);
  lookup.FieldKind = fkLookup;
  lookup.KeyFields = "kind";
  lookup.LookupDataSet = &kinds;
  lookup.LookupKeyFields = "KindID";
  lookup.LookupResultField = "Display";
  target.Open();
  target.Append();
  target.FieldByName("id").SetValue(5);
  // Kind 2's display is "O'Neil; Ltd".
  target.FieldByName("kind").SetValue(2);
  target.Post();
  // The snapshot holds no lookup fields.
  TMemData orig("OrigMemData");
  for (const char* name : {"OnlyInDest", "Difference", "NewField", "UpdateField", "Del"})
    orig.AddField(QString::fromLatin1(name), ftBoolean).Tag = StatusFieldTag;
  orig.AddField("id", ftInteger);
  orig.AddField("kind", ftInteger);
  orig.Open();
  // The snapshot is copied before the edit, so it holds kind 2. It has no lookup field to copy
  // into.
  orig.CopyFromDataSet(target);
  // Kind is changed to 1 ("Real"), and the row is marked for both update and delete.
  target.Edit();
  target.FieldByName("kind").SetValue(1);
  target.FieldByName("UpdateField").SetValue(true);
  target.FieldByName("Del").SetValue(true);
  target.Post();

  // Table and row pairs for the target and the snapshot let a comment find the lookup display of a
  // value.
  const TCommentLookup where{&target, 0, &orig, 0};
  // The value is followed by its display in quotes, with the quote doubled and ';' replaced.
  const QString display = QString("2 \"O''Neil%1 Ltd\"").arg(CommentSemicolon);
  const int kind = orig.FieldByName("kind").Index();
  // The short form is the old value with its display.
  QCOMPARE(FieldComment(orig, 0, kind, true, where), display);
  // The long form puts the new value's display first ("Real" for kind 1), then " Was: " and the
  // old value.
  QCOMPARE(FieldComment(orig, 0, kind, false, where), "Lookup Value: \"Real\" Was: " + display);

  TStatementInput in;
  in.Target = &target;
  in.Orig = &orig;
  in.QueryFields = {"id", "kind"};
  in.TableName = "t";
  in.ItemName = "It's";
  // The item name holds a quote, which the header doubles.
  in.KeySpec = "id";
  const TStatementOutput out = GenerateStatements(in);
  QCOMPARE(out.Lines, QStringList({"/* Statements for Merge Setup Item \"It''s\" */",
                                   "UPDATE t SET kind = 1/* Lookup Value: \"Real\" Was: " + display + " */ WHERE id = 5;",
                                   "DELETE FROM t WHERE id = 5 /* Record contents: \"id\" = 5, \"kind\" = " + display + " */;"}));
  // The same lines through a sink, as the command line writes them.
  QStringList sunk;
  in.LineSink = [&](QString&& line) { sunk << line; };
  const TStatementOutput viaSink = GenerateStatements(in);
  QCOMPARE(sunk, out.Lines);
  // With a sink, the lines go only to the sink, and the output's Lines stays empty.
  QVERIFY(viaSink.Lines.isEmpty());
  // Every quote paired and no semicolon but the statements' own: the runner sees the two
  // statements (the header comment goes with the first).
  QCOMPARE(SplitScript(out.Lines.join("\n")).size(), 2);
}

// ---------------------------------------------------------------- literals read back equal

namespace {

struct TLiteralCase {
  const char* Name;
  // Kind is the key into ColumnType's table of column types.
  const char* Kind;  // column kind
  TFieldType Type;
  QVariant Value;
  // These flags limit a case to the PostgreSQL backends or to MariaDB.
  bool PostgresOnly = false;
  bool MariaDBOnly = false;
};

// The list is built anew on each call. Tests store an index into it, so the order of the cases
// must not change.
QList<TLiteralCase> LiteralCases() {
  QList<TLiteralCase> cases{
      {"double one tenth", "double", ftFloat, 0.1},
      {"double one third", "double", ftFloat, 1.0 / 3.0},
      {"double largest", "double", ftFloat, std::numeric_limits<double>::max()},
      {"double smallest normal negative", "double", ftFloat, -std::numeric_limits<double>::min()},
      {"double denormal", "double", ftFloat, std::numeric_limits<double>::denorm_min()},
      {"double 2^53+2", "double", ftFloat, 9007199254740994.0},
      {"bigint largest", "bigint", ftLargeint, qlonglong(std::numeric_limits<qint64>::max())},
      {"bigint smallest", "bigint", ftLargeint, qlonglong(std::numeric_limits<qint64>::min() + 1)},
      {"integer negative", "int", ftInteger, -2147483647},
      {"decimal simple", "decimal", ftFMTBcd, QString("-12.25")},
      {"decimal many digits", "decimal", ftFMTBcd, QString("-123456789012345678901234567890.1234567891"), true},
      {"text non-ASCII", "text", ftWideMemo, QString("Zoë – 東京 ☃ 𝄞")},
      {"text quotes", "varchar", ftString, QString("it's ''doubled'' '")},
      {"text semicolons", "varchar", ftString, QString("a;b;';'")},
      {"text comment markers", "varchar", ftString, QString("/* not a comment */ -- nor this")},
      {"text empty", "varchar", ftString, QString("")},
      {"text line breaks", "text", ftMemo, QString("line 1\r\nline 2\n")},
      {"date", "date", ftDate, QVariant::fromValue(Ts(2026, 3, 1))},
      {"date early", "date", ftDate, QVariant::fromValue(Ts(1, 1, 1))},
      {"time", "time", ftTime, QVariant::fromValue(Ts(0, 0, 0, 13, 45, 0))},
      {"time with fraction", "time", ftTime, QVariant::fromValue(Ts(0, 0, 0, 23, 59, 59, 500000000))},
      {"date-time with fraction", "timestamp", ftDateTime, QVariant::fromValue(Ts(2026, 3, 1, 13, 45, 0, 125000000))},
      {"SQL time stamp microseconds", "timestamp", ftTimeStamp, QVariant::fromValue(Ts(1999, 12, 31, 23, 59, 59, 123456000))},
      {"boolean true", "bool", ftBoolean, true},
      {"boolean false", "bool", ftBoolean, false},
      // Backslashes are text: a server that reads escapes in literals must get them doubled.
      {"text backslashes everywhere", "varchar", ftString, QString("\\C:\\temp\\new\\x\\0 end\\")},
      {"text backslash before quote", "varchar", ftString, QString("a\\'b\\''\\")},
      {"text backslash escapes as characters", "text", ftMemo, QString("\\n \\t \\0 \\Z \\% \\_ \\\\")},
      {"text lone backslash", "varchar", ftString, QString("\\")},
      {"binary", "blob", ftBlob, QByteArray("\x00\\\x27\xff\x00;", 6)},
      {"binary empty", "blob", ftBlob, QByteArray("")},
      // The types of MariaDB and MySQL.
      {"BIT(1) set", "bit1", ftBoolean, true, false, true},
      {"BIT(1) clear", "bit1", ftBoolean, false, false, true},
      {"BIT(12)", "bit12", ftVarBytes, QByteArray("\x0a\xbc", 2), false, true},
      {"unsigned BIGINT above 2^63", "ubigint", ftFMTBcd, QString("18446744073709551615"), false, true},
      {"TINYINT(1) beyond a Boolean", "tinyint1", ftSmallint, -128, false, true},
      {"DATETIME(6) microseconds", "timestamp", ftDateTime, QVariant::fromValue(Ts(9999, 12, 31, 23, 59, 59, 999999000)), false,
       true},
      {"TIMESTAMP(6) microseconds", "mtimestamp", ftDateTime, QVariant::fromValue(Ts(2026, 3, 1, 13, 45, 7, 123456000)), false,
       true},
      {"ENUM", "enum", ftWideString, QString("b\\'c"), false, true},
      {"SET", "set", ftWideString, QString("a,b\\'c"), false, true},
      {"JSON with escapes", "json", ftWideMemo, QString("{\"a\\\\b\": \"x\\\"y\\n\", \"u\": \"\\u00e9\"}"), false, true},
      {"BLOB", "mblob", ftBlob, QByteArray("\x5c\x27\x00\x22", 4), false, true},
  };
  return cases;
}

QString ColumnType(const TDbScratch& s, const QString& kind) {
  struct TTypes {
    // The SQLite column is used for any backend that is neither PostgreSQL nor MariaDB.
    const char* sqlite;
    const char* postgres;
    const char* mariadb;
  };
  // MariaDB-only kinds leave the other columns empty. literalRoundTrip_data leaves those rows out.
  static const QHash<QString, TTypes> types{
      {"int", {"INTEGER", "INTEGER", "INTEGER"}},
      {"bigint", {"BIGINT", "BIGINT", "BIGINT"}},
      {"double", {"DOUBLE PRECISION", "DOUBLE PRECISION", "DOUBLE PRECISION"}},
      {"decimal", {"DECIMAL(20,4)", "NUMERIC(60,30)", "DECIMAL(20,4)"}},
      {"varchar", {"VARCHAR(100)", "VARCHAR(100)", "VARCHAR(100)"}},
      {"text", {"TEXT", "TEXT", "TEXT"}},
      {"bool", {"BOOLEAN", "BOOLEAN", "BOOLEAN"}},
      {"date", {"DATE", "DATE", "DATE"}},
      {"time", {"TIME", "TIME(6)", "TIME(6)"}},
      {"timestamp", {"TIMESTAMP", "TIMESTAMP(6)", "DATETIME(6)"}},
      {"blob", {"BLOB", "BYTEA", "BLOB"}},
      {"bit1", {"", "", "BIT(1)"}},
      {"bit12", {"", "", "BIT(12)"}},
      {"ubigint", {"", "", "BIGINT UNSIGNED"}},
      {"tinyint1", {"", "", "TINYINT(1)"}},
      {"mtimestamp", {"", "", "TIMESTAMP(6) NULL"}},
      {"enum", {"", "", "ENUM('a', 'b\\\\''c', 'd')"}},
      {"set", {"", "", "SET('a', 'b\\\\''c', 'd')"}},
      {"json", {"", "", "JSON"}},
      {"mblob", {"", "", "LONGBLOB"}},
  };
  const TTypes t = types.value(kind);
  return QString::fromLatin1(s.IsPostgres() ? t.postgres : s.IsMariaDB() ? t.mariadb : t.sqlite);
}

// Trailing zeros after the point are dropped, and a bare point with them: "-12.2500" gives
// "-12.25" and "1.000" gives "1". A text without a point keeps its zeros.
QString NormalDecimal(QString text) {
  text = text.trimmed();
  if (text.contains(QLatin1Char('.'))) {
    while (text.endsWith(QLatin1Char('0'))) text.chop(1);
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
  }
  return text;
}

}  // namespace

void TSqlGenTest::literalRoundTrip_data() {
  // AddDbBackendColumn adds the backend column, and each row names the backend and the case.
  AddDbBackendColumn();
  QTest::addColumn<int>("index");
  const QList<TLiteralCase> cases = LiteralCases();
  for (TDbBackend b : AllDbBackends())
    for (int i = 0; i < cases.size(); ++i) {
      // The PostgreSQL-only cases run on both PostgreSQL backends, and the MariaDB-only ones only
      // on MariaDB through ODBC.
      if (cases[i].PostgresOnly && b != dbOdbcPostgres && b != dbPgNative) continue;
      if (cases[i].MariaDBOnly && b != dbOdbcMariaDB) continue;
      QTest::addRow("%s: %s", qPrintable(DbBackendName(b)), cases[i].Name) << b << i;
    }
}

void TSqlGenTest::literalRoundTrip() {
  QFETCH(int, index);
  DB_SCRATCH(s);
  TDbConnection& db = s.Db();
  const TLiteralCase c = LiteralCases().at(index);
  // The column type is the backend's type for the case's kind.
  db.ExecSQL(QStringLiteral("CREATE TABLE rt (id INTEGER NOT NULL PRIMARY KEY, v %1)").arg(ColumnType(s, c.Kind)));

  TMemData row("row");
  row.AddField("id", ftInteger);
  // The in-memory row holds id at field 1 and the value at field 2, of the case's type.
  row.AddField("v", c.Type, 200);
  row.Open();
  {
    TMemDataWriter w(row);
    w.BeginRow();
    w.SetInt64(1, 1);
    // Time stamps, decimals (as text) and bytes each go in through their own setter.
    if (c.Value.userType() == qMetaTypeId<TTimeStamp>()) w.SetTimeStamp(2, c.Value.value<TTimeStamp>());
    else if (StorageKindOf(c.Type) == skDecimal) w.SetText(2, c.Value.toString());
    else if (StorageKindOf(c.Type) == skBlob) w.SetBytes(2, c.Value.toByteArray());
    else w.SetValue(2, c.Value);
    w.EndRow();
  }
  // The dialect comes from the connection, so the INSERT uses the backend's own literal forms.
  const TSqlDialect dialect = TSqlDialect::Of(db);
  // InsertStatement builds the INSERT from the table, the field names and the literal texts.
  const QString sql = InsertStatement("rt", {"id", "v"}, {dialect.Value(row, 0, 1), dialect.Value(row, 0, 2)});
  db.ExecSQL(sql);

  // The SQLite ODBC driver hands doubles over with 15 digits; what the file holds is read
  // through the engine on the same file.
  std::unique_ptr<TDbConnection> engine;
  if (s.Backend() == dbOdbcSqlite && StorageKindOf(c.Type) == skDouble) {
    // The second connection opens the same file through the SQLite engine.
    engine = CreateConnectionForAlias("sqlite:" + s.TempPath() + "/scratch.sqlite");
    engine->Connect();
  }
  std::unique_ptr<TMemData> back = (engine ? *engine : db).OpenQuery("SELECT v FROM rt WHERE id = 1");
  QCOMPARE(back->RecordCount(), 1);
  // A NULL read-back means the literal was not taken, and the message shows the statement.
  QVERIFY2(!back->IsNullAt(0, 1), qPrintable(sql));
  const TField& f = back->Fields(1);
  switch (StorageKindOf(c.Type)) {
    case skDouble: {
      const double want = c.Value.toDouble();
      const double got = back->ValueAt(0, 1).toDouble();
      // The bits are compared, so -0.0 against 0.0 or a last-digit change fails.
      QVERIFY2(std::memcmp(&want, &got, sizeof want) == 0,
               qPrintable(QString("%1 read back as %2").arg(sql, QString::number(got, 'g', 17))));
      break;
    }
    case skInt64: QCOMPARE(back->ValueAt(0, 1).toLongLong(), c.Value.toLongLong()); break;
    // The decimal is compared through normalized text, because the column's scale adds trailing
    // zeros.
    case skDecimal: QCOMPARE(NormalDecimal(back->DisplayTextAt(0, 1)), NormalDecimal(c.Value.toString())); break;
    case skText: QCOMPARE(back->ValueAt(0, 1).toString(), c.Value.toString()); break;
    case skBlob: QCOMPARE(back->BytesAt(0, 1), c.Value.toByteArray()); break;
    case skTimeStamp: {
      const TTimeStamp want = c.Value.value<TTimeStamp>();
      TTimeStamp got;
      // The driver hands over either a time stamp or text. Text is parsed, and then both are
      // compared as ISO text for the case's type.
      if (f.StorageKind() == skTimeStamp) got = back->TimeStampAt(0, 1);
      else QVERIFY2(ParseDbTimeStamp(back->TextAt(0, 1).toString(), got), qPrintable(back->DisplayTextAt(0, 1)));
      QCOMPARE(got.ToIsoText(c.Type), want.ToIsoText(c.Type));
      break;
    }
    case skBool: {
      // Drivers hand Booleans over as Booleans, numbers or text.
      const QString text = back->DisplayTextAt(0, 1).toLower();
      // Without a Boolean field, "1", "true" or "t" count as true.
      const bool got = f.StorageKind() == skBool ? back->BoolAt(0, 1) : (text == "1" || text == "true" || text == "t");
      // The drivers' text must be one of the known forms, or the check fails and shows the text.
      QVERIFY2(f.StorageKind() == skBool || text == "1" || text == "0" || text == "true" || text == "false", qPrintable(text));
      QCOMPARE(got, c.Value.toBool());
      break;
    }
    default: QFAIL("unexpected kind");
  }
}

// MariaDB reads escapes in literals unless the session's sql_mode says otherwise; the mode is
// read on connecting and the literals follow it.
void TSqlGenTest::backslashesUnderEitherSqlMode_data() {
  AddDbBackendColumn();
  QTest::addColumn<QString>("initStatement");
  QTest::addColumn<bool>("escapes");
  // An empty statement means the default session, where MariaDB reads escapes.
  QTest::newRow("escapes read") << dbOdbcMariaDB << QString() << true;
  QTest::newRow("NO_BACKSLASH_ESCAPES") << dbOdbcMariaDB
                                        << QString("SET SESSION sql_mode = CONCAT(@@SESSION.sql_mode, ',NO_BACKSLASH_ESCAPES')")
                                        << false;
}

void TSqlGenTest::backslashesUnderEitherSqlMode() {
  QFETCH(QString, initStatement);
  QFETCH(bool, escapes);
  DB_SCRATCH(s);
  // The table is made through the scratch connection, and the second connection opens the same
  // database.
  s.Db().ExecSQL("CREATE TABLE bs (id INTEGER NOT NULL PRIMARY KEY, v VARCHAR(60))");
  std::unique_ptr<TDbConnection> db =
      CreateConnectionForAlias(initStatement.isEmpty() ? s.Alias() : s.Alias() + "InitStmt={" + initStatement + "};");
  db->Connect();
  // The connection reports the session's mode, which is read when it connects.
  QCOMPARE(db->BackslashEscapesInLiterals(), escapes);
  // The text has backslashes at the start, at the end, before letters, before '0' and before a
  // quote.
  const QString text = "\\C:\\temp\\new\\x\\0 end\\ \\'\\";
  TMemData row("row");
  row.AddField("id", ftInteger);
  row.AddField("v", ftString, 60);
  row.Open();
  {
    TMemDataWriter w(row);
    w.BeginRow();
    w.SetInt64(1, 1);
    w.SetText(2, text);
    w.EndRow();
  }
  const TSqlDialect dialect = TSqlDialect::Of(*db);
  db->ExecSQL(InsertStatement("bs", {"id", "v"}, {dialect.Value(row, 0, 1), dialect.Value(row, 0, 2)}));
  // The value read back must equal the text, whatever the mode.
  QCOMPARE(QueryRows(*db, "SELECT v FROM bs"), QStringList{text});
}

// ---------------------------------------------------------------- a whole script, run

namespace {

// The rows of a table as loaded, in key order.
std::unique_ptr<TMemData> Load(TDbConnection& db, const QString& table) {
  // Rows are read in id order, so the two tables line up row by row.
  return db.OpenQuery(QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(table));
}

// The first difference between two loaded tables with the same columns, or an empty text.
QString FirstDifference(const TMemData& a, const TMemData& b) {
  // Different row counts are reported first.
  if (a.RecordCount() != b.RecordCount()) return QStringLiteral("%1 rows against %2").arg(a.RecordCount()).arg(b.RecordCount());
  for (int r = 0; r < a.RecordCount(); ++r)
    for (int f = 1; f < a.FieldCount(); ++f) {
      const TField* other = b.FindField(a.Fields(f).FieldName);
      if (!other) return QStringLiteral("no field %1").arg(a.Fields(f).FieldName);
      if (ValuesDiffer(a, r, f, b, r, other->Index()))
        return QStringLiteral("row %1 field %2: %3 against %4")
            .arg(r + 1)
            .arg(a.Fields(f).FieldName, a.DisplayTextAt(r, f), b.DisplayTextAt(r, other->Index()));
    }
  return QString();
}

}  // namespace

void TSqlGenTest::generatedScriptRoundTrip() {
  DB_SCRATCH(s);
  TqbScopedScriptedDialogs dialogs;
  TDbConnection& db = s.Db();
  const bool pg = s.IsPostgres();
  // src and dst get the same columns, and the types differ only by backend.
  for (const char* table : {"src", "dst"})
    db.ExecSQL(QStringLiteral("CREATE TABLE %1 (id INTEGER NOT NULL PRIMARY KEY, t VARCHAR(60), m TEXT, "
                              "d DOUBLE PRECISION, n %2, b BOOLEAN, dt DATE, ts %3, i BIGINT, bin %4)")
                   .arg(table, pg ? "NUMERIC(40,12)" : "DECIMAL(20,4)",
                        pg              ? "TIMESTAMP(6)"
                        : s.IsMariaDB() ? "DATETIME(6)"
                                        : "TIMESTAMP",
                        pg ? "BYTEA" : "BLOB"));
  // The decimal fits NUMERIC(40,12) on PostgreSQL and DECIMAL(20,4) elsewhere.
  const QString bigDecimal = pg ? "-1234567890123456789012345678.123456789012" : "-12.25";
  // Texts with backslashes in every position, "\0" and "\n" as two characters each.
  const QStringList source{
      "1, 'alpha', 'C:\\temp\\new\\x\\0 end\\', 1.5, 12.5, TRUE, '2026-03-01', '2026-03-01 13:45:00.125', 1, X'DEADBEEF'",
      "2, 'O''Brien; x\\', 'a;b', 0.1, 0.25, FALSE, '1999-12-31', '1999-12-31 23:59:59', -2, X'005C2700'",
      "3, '\\/* c */ -- ; ''\\''', '*/ /* ;', 0.33333333333333331, " + bigDecimal +
          ", TRUE, '2000-02-29', '2000-02-29 00:00:00.5', 3, X''",
      "4, 'Zoë – 東京 ☃ \\0 \\n \\\\', 'ünïcödé', -1.7976931348623157e308, 1, FALSE, '0001-01-01', '2026-01-01 00:00:00', "
      "9223372036854775807, X'5C5C'",
      "5, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL",
      "6, '', '\\', 4.9406564584124654e-324, 0, TRUE, '2026-12-31', '2026-12-31 23:59:59.999', -9223372036854775807, X'27'",
      "7, 'it''s', 'line 1\nline 2', 2.2250738585072014e-308, -0.5, FALSE, '2026-06-15', '2026-06-15 12:00:00', 7, "
      "X'3B2D2D'"};
  // Target ids 1, 2, 3, 5, 9 and 10 against source ids 1 to 7. Id 1 is equal, 2, 3 and 5 differ, 9
  // and 10 are target-only, and 4, 6 and 7 are source-only.
  const QStringList target{
      "1, 'alpha', 'C:\\temp\\new\\x\\0 end\\', 1.5, 12.5, TRUE, '2026-03-01', '2026-03-01 13:45:00.125', 1, X'DEADBEEF'",
      "2, 'OBrien', 'a;b', 0.1, 0.25, FALSE, '1999-12-31', '1999-12-31 23:59:59', -2, X'00'",
      "3, 'x', 'y', 0.33333333333333326, 0, FALSE, '2000-03-01', '2000-02-29 00:00:00', 0, NULL",
      "5, 'was', 'set', 1, 1, TRUE, '2026-01-01', '2026-01-01 00:00:00', 5, X'01'",
      "9, 'extra', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL",
      "10, '; DROP TABLE src; --\\', '*/; DELETE FROM src; /*', NULL, NULL, NULL, NULL, NULL, NULL, X'2F2A'"};
  // The fixture's literals in the backend's own forms: MariaDB reads escapes in literals, and
  // PostgreSQL's bytea takes hexadecimal through decode().
  static const QRegularExpression hexLiteral(QStringLiteral("X'([0-9A-F]*)'"));
  auto literals = [&](QString values) {
    // MariaDB reads escapes in literals, so backslashes are doubled to store the fixture text as
    // written.
    if (s.IsMariaDB()) values.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    // The regex turns each X'..' into decode('..', 'hex'), keeping the captured hex digits.
    if (pg) values.replace(hexLiteral, QStringLiteral("decode('\\1', 'hex')"));
    return values;
  };
  for (const QString& v : source) db.ExecSQL("INSERT INTO src VALUES (" + literals(v) + ")");
  for (const QString& v : target) db.ExecSQL("INSERT INTO dst VALUES (" + literals(v) + ")");
  // The fixture text of id 4 must be stored exactly as written, backslashes included.
  QCOMPARE(QueryRows(db, "SELECT t FROM src WHERE id = 4"), QStringList{"Zoë – 東京 ☃ \\0 \\n \\\\"});
  std::unique_ptr<TMemData> src = Load(db, "src");
  TRowTables rt(db, "SELECT * FROM dst ORDER BY id");

  // Mark as a sync does: differing rows take the source's values, target-only rows are
  // deleted, source-only rows inserted.
  TMemData& t = *rt.Target;
  const int rows = t.RecordCount();
  for (int r = 0; r < rows; ++r) {
    // The partner is the source row with the same id, or -1 when there is none.
    const int partner = src->LocateRow("id", t.ValueAt(r, t.FieldByName("id").Index()));
    // SetRecNo counts from 1, while r counts from 0.
    t.SetRecNo(r + 1);
    t.Edit();
    if (partner < 0) {
      t.FieldByName("Del").SetValue(true);
    } else {
      bool differs = false;
      for (const QString& name : rt.QueryFields) {
        const int sf = src->FieldByName(name).Index(), tf = t.FieldByName(name).Index();
        // Only differing fields take the source's value, and a NULL in the source clears the
        // field.
        if (!ValuesDiffer(*src, partner, sf, t, r, tf)) continue;
        differs = true;
        if (src->IsNullAt(partner, sf)) t.FieldByName(name).Clear();
        else t.FieldByName(name).SetValue(src->ValueAt(partner, sf));
      }
      // UpdateField is set only when a field differed, so identical id 1 gets no UPDATE.
      t.FieldByName("UpdateField").SetValue(differs);
    }
    t.Post();
  }
  for (int r = 0; r < src->RecordCount(); ++r) {
    // Source rows whose id is already in the target are skipped. Field 1 of the source is id.
    if (t.LocateRow("id", src->ValueAt(r, 1)) >= 0) continue;
    t.Append();
    for (const QString& name : rt.QueryFields) {
      const int sf = src->FieldByName(name).Index();
      // NULL source values are left unset in the new row.
      if (!src->IsNullAt(r, sf)) t.FieldByName(name).SetValue(src->ValueAt(r, sf));
    }
    t.FieldByName("NewField").SetValue(true);
    t.Post();
  }
  const TStatementOutput out = GenerateStatements(rt.Input(db, "dst", "id"));
  // 3 UPDATEs (ids 2, 3 and 5), 3 INSERTs (4, 6 and 7) and 2 DELETEs (9 and 10).
  QCOMPARE(out.Updates, 3);
  QCOMPARE(out.Inserts, 3);
  QCOMPARE(out.Deletes, 2);

  // The script is joined with CRLF and ended by one, the way the editor holds a script.
  TMemScriptEditor editor(out.Lines.join("\r\n") + "\r\n");
  TScriptRunContext context;
  context.Target = &db;
  context.LogFileName = s.TempPath() + "/roundtrip.log";
  const TScriptRunResult run = ExecuteScript(editor, context);
  // On failure the message shows the error and the whole script.
  QVERIFY2(run.Outcome == roSucceeded, qPrintable(run.ErrorMessage + "\n" + out.Lines.join("\n")));
  // All 8 statements must run. The header comment goes with the first and is not counted on its
  // own.
  QCOMPARE(run.Executed, 8);
  const QString difference = FirstDifference(*Load(db, "src"), *Load(db, "dst"));
  // After the run, dst must equal src in every field.
  QVERIFY2(difference.isEmpty(), qPrintable(difference + "\n" + out.Lines.join("\n")));
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TSqlGenTest)
#include "tst_SqlGen.moc"
