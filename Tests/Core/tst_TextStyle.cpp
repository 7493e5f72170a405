// Text styles: tokens, the twelve styles, the replacement rules, and both commands on a string
// column of a loaded target (SQLite engine files).
#include "Common/CompareFixture.h"
#include "Library/quenbyExceptions.h"
#include "Source/Logic/TextStyleCommands_Prj.h"
#include "Source/Utils/TextStyle_Prj.h"

#include <QtTest>

namespace {

// Two upper-case acronyms among lower-case words. Every style must keep the acronyms while it
// re-cases the other words.
const QString IBM = QStringLiteral("IBM and the NASA");

// Person rows on both sides; the target is loaded with the cursor on its first row.
void LoadPersons(TCompareFixture& f) {
  // Row 1 gets changed by the styles, row 2 is NULL and must be skipped, row 3 is already in title
  // case, and row 4 repeats "ab" for find-and-replace. The same SQL runs on both sides, so no row
  // differs before a command.
  const QString sql =
      "CREATE TABLE Person (Id INTEGER PRIMARY KEY, Name VARCHAR(60), Age INTEGER);"
      "INSERT INTO Person VALUES (1, 'applying a text', 30), (2, NULL, 40), (3, 'Already Done', 50), (4, 'abcab', 60);";
  f.RunSource(sql);
  f.RunTarget(sql);
  f.AddItem("Person", "SELECT * FROM Person", "SELECT * FROM Person", "Id");
  f.LoadProject();
  f.OpenSource();
  f.OpenTarget();
}

// "value|update mark" for each target row in row order.
QStringList NamesAndMarks(TCompareFixture& f) {
  // Gives one entry per row: the value, or "<null>", followed by "|U" when the row's update mark
  // is set. For example, "Applying a Text|U".
  const TMemData& t = f.dm.TargetTable();
  const int name = t.FieldByName("Name").Index();
  QStringList rows;
  for (int row = 0; row < t.RecordCount(); ++row)
    rows << (t.IsNullAt(row, name) ? QStringLiteral("<null>") : t.DisplayTextAt(row, name)) +
                (t.BoolAt(row, TDM::tfUpdateField) ? QStringLiteral("|U") : QString());
  return rows;
}

// Resets the command hooks after a test.
struct THooksReset {
  // Puts back default hooks, so a FocusedTargetField set in one test cannot leak into later tests.
  // The destructor runs even when a failed QCOMPARE returns early.
  ~THooksReset() { TTextStyleCommands::Hooks() = TTextStyleHooks(); }
};

}  // namespace

class TestTextStyle : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void styleTable();
  void styleAppliedToSample_data();
  void styleAppliedToSample();
  void acronymsSurvive_data();
  void acronymsSurvive();
  void tokens_data();
  void tokens();
  void tokensGiveTextBack_data();
  void tokensGiveTextBack();
  void styledTexts_data();
  void styledTexts();
  void unknownStyleIsAssertion();
  void replaceRules_data();
  void replaceRules();
  void replaceDoesNotTruncateLongTexts();

  void applyStyleToTargetColumn();
  void replaceOnTargetColumn_data();
  void replaceOnTargetColumn();
  void refusals_data();
  void refusals();
  void commandsThroughActions();
  void dialogTables();
};

void TestTextStyle::styleTable() {
  const auto& styles = TTextStyleConverter::Styles();
  QCOMPARE(styles.size(), 12);
  // IDs run 1..12 in table order, so Styles()[id - 1] is the style with that id, which
  // styleAppliedToSample relies on.
  for (int i = 0; i < styles.size(); ++i) QCOMPARE(styles[i].StyleID, i + 1);
  QCOMPARE(styles[1].StyleName, QString::fromUtf8("Alpha + num text in lower case with \u201C-\u201C between words"));
  TMemData table("Styles");
  TTextStyleConverter::FillStylesTable(table);
  QCOMPARE(table.RecordCount(), 12);
  // Record 5 is style 6. Its DisplayText is the sample text as that style renders it.
  QCOMPARE(table.DisplayTextAt(5, table.FieldByName("StyleName").Index()), QString("Programmers style"));
  QCOMPARE(table.DisplayTextAt(5, table.FieldByName("DisplayText").Index()), QString("ApplyingATextFormattingStyleEasily"));
}

void TestTextStyle::styleAppliedToSample_data() {
  QTest::addColumn<int>("styleId");
  // One data row per style, named after the style.
  for (const auto& style : TTextStyleConverter::Styles()) QTest::newRow(qPrintable(style.StyleName)) << style.StyleID;
}

void TestTextStyle::styleAppliedToSample() {
  QFETCH(int, styleId);
  TTextStyleConverter converter;
  // Each style's DisplayText must equal what Convert gives for the sample text, so the preview in
  // the table and the converter stay in step.
  QCOMPARE(converter.Convert(TTextStyleConverter::SampleText(), styleId), TTextStyleConverter::Styles()[styleId - 1].DisplayText);
}

void TestTextStyle::acronymsSurvive_data() {
  QTest::addColumn<int>("styleId");
  QTest::addColumn<QString>("expected");
  const char* expected[] = {"IBM and the NASA", "IBM-and-the-NASA", "IBM-and-the-NASA", "IBM-and-the-NASA",
                            "IBM and the NASA", "IBMAndTheNASA",    "IBM_AND_THE_NASA", "IBM and the NASA",
                            "IBM AND THE NASA", "IBM And The NASA", "IBM-And-The-NASA", "IBM-AND-THE-NASA"};
  // Indexed by id - 1. For example, style 6 gives "IBMAndTheNASA" and style 7 gives
  // "IBM_AND_THE_NASA", while the acronyms keep their case throughout.
  for (int id = 1; id <= 12; ++id) QTest::newRow(qPrintable(QString("style %1").arg(id))) << id << QString(expected[id - 1]);
}

void TestTextStyle::acronymsSurvive() {
  QFETCH(int, styleId);
  QFETCH(QString, expected);
  TTextStyleConverter converter;
  QCOMPARE(converter.Convert(IBM, styleId), expected);
}

void TestTextStyle::tokens_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QStringList>("expected");
  QTest::newRow("sample") << "style, easily" << QStringList{"style", ",", " ", "easily"};
  // After digits, the dot stays with them as an ordinal ("3.") only when a lower-case word follows
  // the blank. Before an upper-case word, or when the text ends after the blank, the dot becomes
  // its own token.
  QTest::newRow("ordinal before lower-case word") << "den 3. juni" << QStringList{"den", " ", "3.", " ", "juni"};
  QTest::newRow("dot before upper-case word") << "den 4. Maj" << QStringList{"den", " ", "4", ".", " ", "Maj"};
  QTest::newRow("ordinal at the start") << "3. juni" << QStringList{"3.", "", " ", "juni"};
  QTest::newRow("text ends before the following character") << "12. " << QStringList{"12", ".", " "};
  QTest::newRow("digits ending a word") << "Page12. next" << QStringList{"Page", "12.", "", " ", "next"};
  // A run with inner dots and slashes stays one token.
  QTest::newRow("special token") << "see a.b/c now" << QStringList{"see", " ", "a.b/c", " ", "now"};
  QTest::newRow("mail address with comma") << "x@y.com, ok" << QStringList{"x@y.com,", "", " ", "ok"};
  // A text that opens with a separator starts with an empty token.
  QTest::newRow("leading blank") << " the cat" << QStringList{"", " ", "the", " ", "cat"};
  QTest::newRow("leading bracket") << "(the cat)" << QStringList{"", "(", "the", " ", "cat", ")"};
  // Letters beyond ASCII count as word characters when splitting, although the styles re-case
  // ASCII letters only.
  QTest::newRow("letters beyond ASCII are word characters")
      << QString::fromUtf8("Stra\u00DFe-\u00FCber")
      << QStringList{QString::fromUtf8("Stra\u00DFe"), "-", QString::fromUtf8("\u00FCber")};
  // An empty text gives no tokens at all, not one empty token.
  QTest::newRow("empty") << "" << QStringList{};
}

void TestTextStyle::tokens() {
  QFETCH(QString, text);
  QFETCH(QStringList, expected);
  TTextStyleConverter converter;
  converter.Split(text);
  QCOMPARE(converter.Tokens(), expected);
}

void TestTextStyle::tokensGiveTextBack_data() {
  QTest::addColumn<QString>("text");
  QTest::newRow("lines and tabs") << "first line\r\n\tsecond, third.";
  QTest::newRow("punctuation runs") << "a..b -- c!? (d) [e]";
  QTest::newRow("digits and dots") << "1. 2.3 4. X 5.";
  QTest::newRow("paths") << "/usr/local/bin and C:\\x\\y";
  QTest::newRow("only blanks") << "   ";
}

void TestTextStyle::tokensGiveTextBack() {
  QFETCH(QString, text);
  // Joining the tokens must rebuild the input exactly, including CR LF, tabs and a text of blanks
  // only, so splitting never drops or adds characters.
  QCOMPARE(TTextStyleConverter::SplitText(text).join(QString()), text);
}

void TestTextStyle::styledTexts_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("styleId");
  QTest::addColumn<QString>("expected");
  QTest::newRow("date keeps its ordinal, title case") << "den 3. juni" << 5 << "Den 3. Juni";
  QTest::newRow("date keeps its ordinal, joined") << "den 3. juni" << 2 << "den-3.-juni";
  // In the joined style, the dot before an upper-case word is dropped: "den 4. Maj" becomes
  // "den-4-maj", while "3." before "juni" is kept.
  QTest::newRow("dot before upper-case word removed") << "den 4. Maj" << 2 << "den-4-maj";
  // The special token "a.b/c" comes out unchanged in the title and joined styles alike.
  QTest::newRow("special token not re-cased, title") << "see a.b/c now" << 5 << "See a.b/c Now";
  QTest::newRow("special token not re-cased, title all") << "see a.b/c now" << 10 << "See a.b/c Now";
  QTest::newRow("special token not re-cased, joined title") << "see a.b/c now" << 4 << "See-a.b/c-Now";
  // Style 1 turns "the cat" into "The cat", but with a leading blank or bracket the text comes
  // back unchanged.
  QTest::newRow("leading blank keeps first word") << " the cat" << 1 << " the cat";
  QTest::newRow("leading bracket keeps first word") << "(the cat)" << 1 << "(the cat)";
  QTest::newRow("first word capitalised") << "the cat" << 1 << "The cat";
  // Style 5 capitalises the first word even when it is "the", leaves the later "the" lower and
  // capitalises "Of".
  QTest::newRow("small word first is capitalised") << "the lord of the rings" << 5 << "The Lord Of the Rings";
  QTest::newRow("sentence dot after mixed token") << "abc1. Next" << 6 << "Abc1_Next";
  // Style 9 upper-cases only ASCII letters, so ü and ß stay as they are.
  QTest::newRow("casing only ASCII") << QString::fromUtf8("\u00FCber stra\u00DFe") << 9
                                     << QString::fromUtf8("\u00FCBER STRA\u00DFE");
  // Style 6 keeps the underscore inside "snake_case" and capitalises the letter after it.
  QTest::newRow("underscore kept by programmers style") << "snake_case name" << 6 << "Snake_CaseName";
}

void TestTextStyle::styledTexts() {
  QFETCH(QString, text);
  QFETCH(int, styleId);
  QFETCH(QString, expected);
  TTextStyleConverter converter;
  QCOMPARE(converter.Convert(text, styleId), expected);
}

void TestTextStyle::unknownStyleIsAssertion() {
  TTextStyleConverter converter;
  // Style IDs outside 1..12, checked at 0 and 13, raise EAssertionFailed instead of giving text.
  QVERIFY_THROWS_EXCEPTION(EAssertionFailed, converter.Convert("x", 0));
  QVERIFY_THROWS_EXCEPTION(EAssertionFailed, converter.Convert("x", 13));
}

void TestTextStyle::replaceRules_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("find");
  QTest::addColumn<QString>("with");
  // B, E and M set OnlyIfBeginning, OnlyIfEnd and OnlyIfMiddle. An empty options string means
  // replace everywhere.
  QTest::addColumn<QString>("options");  // B, E, M
  QTest::addColumn<QString>("expected");
  QTest::newRow("empty find at beginning") << "abc"
                                           << ""
                                           << "X"
                                           << "B"
                                           << "Xabc";
  QTest::newRow("empty find at end") << "abc"
                                     << ""
                                     << "X"
                                     << "E"
                                     << "abcX";
  QTest::newRow("empty find at both ends") << "abc"
                                           << ""
                                           << "X"
                                           << "BE"
                                           << "XabcX";
  // An empty find string with no position option leaves the text unchanged. With B or E it inserts
  // the replacement at that end.
  QTest::newRow("empty find everywhere changes nothing") << "abc"
                                                         << ""
                                                         << "X"
                                                         << ""
                                                         << "abc";
  QTest::newRow("beginning") << "abcab"
                             << "ab"
                             << "X"
                             << "B"
                             << "Xcab";
  QTest::newRow("beginning without match") << "cab"
                                           << "ab"
                                           << "X"
                                           << "B"
                                           << "cab";
  QTest::newRow("end") << "abcab"
                       << "ab"
                       << "X"
                       << "E"
                       << "abcX";
  QTest::newRow("both ends, replacement of another length") << "abcab"
                                                            << "ab"
                                                            << "1234"
                                                            << "BE"
                                                            << "1234c1234";
  // The two end matches of "aa" overlap in "aaa", and the result "Xa" shows only one of them is
  // replaced.
  QTest::newRow("both ends overlapping") << "aaa"
                                         << "aa"
                                         << "X"
                                         << "BE"
                                         << "Xa";
  // With M every inner match is replaced, but a text that starts or ends with the find string is
  // left whole. That is why "abxabx" and "xabxab" keep even their inner "ab".
  QTest::newRow("middle") << "xabxab_"
                          << "ab"
                          << "-"
                          << "M"
                          << "x-x-_";
  QTest::newRow("middle, starts with find") << "abxabx"
                                            << "ab"
                                            << "-"
                                            << "M"
                                            << "abxabx";
  QTest::newRow("middle, ends with find") << "xabxab"
                                          << "ab"
                                          << "-"
                                          << "M"
                                          << "xabxab";
  // The search runs left to right and does not look inside inserted text. "ababab" becomes "bbb",
  // and "aaa" with "a" replaced by "aa" stops at "aaaaaa".
  QTest::newRow("everywhere, left to right") << "ababab"
                                             << "ab"
                                             << "b"
                                             << ""
                                             << "bbb";
  QTest::newRow("replaced text not searched again") << "aaa"
                                                    << "a"
                                                    << "aa"
                                                    << ""
                                                    << "aaaaaa";
  // Matching is case-sensitive, so "AB" is not replaced.
  QTest::newRow("case-sensitive") << "ABab"
                                  << "ab"
                                  << "X"
                                  << ""
                                  << "ABX";
}

void TestTextStyle::replaceRules() {
  QFETCH(QString, text);
  QFETCH(QString, find);
  QFETCH(QString, with);
  QFETCH(QString, options);
  QFETCH(QString, expected);
  TReplaceSubStringParams p;
  p.SubString = find;
  p.ReplaceWith = with;
  p.OnlyIfBeginning = options.contains('B');
  p.OnlyIfEnd = options.contains('E');
  p.OnlyIfMiddle = options.contains('M');
  QCOMPARE(ReplaceSubString(text, p), expected);
}

void TestTextStyle::replaceDoesNotTruncateLongTexts() {
  // The text is 20002 characters long, and the whole tail must come back after the leading match
  // is replaced.
  const QString text = "ab" + QString(20000, 'x');
  TReplaceSubStringParams p;
  p.SubString = "ab";
  p.ReplaceWith = "Z";
  p.OnlyIfBeginning = true;
  QCOMPARE(ReplaceSubString(text, p), "Z" + QString(20000, 'x'));
}

void TestTextStyle::applyStyleToTargetColumn() {
  TCompareFixture f(cbSqliteEngine);
  LoadPersons(f);
  TMemData& t = f.dm.TargetTable();
  // The cursor is put on the last row to check that the command restores it.
  t.SetRecNo(3);
  // Style 5 changes rows 1 and 4, so the result is 2. The NULL row is skipped, and "Already Done"
  // already matches the style, so it is neither changed nor marked.
  QCOMPARE(TTextStyleCommands::ApplyTextStyle(f.dm, "Name", 5), 2);
  QCOMPARE(NamesAndMarks(f), (QStringList{"Applying a Text|U", "<null>", "Already Done", "Abcab|U"}));
  QCOMPARE(t.RecNo(), 3);
  // After the command the table is back in browse state, not left editing.
  QCOMPARE(t.State(), dsBrowse);
  // The changed rows now differ from the source and carry their new text in the target's copy.
  QCOMPARE(f.TargetStatus("Id", "1", "Difference"), QString("1"));
  QCOMPARE(f.TargetStatus("Id", "3", "Difference"), QString("0"));
  QCOMPARE(TCompareFixture::Rows(f.dm.DestMemDataCopy, {"Id", "Name"}).first(), QString("1|Applying a Text"));
  // The second count must equal the two changed rows.
  QCOMPARE(f.dm.Counts()[1], 2);
}

void TestTextStyle::replaceOnTargetColumn_data() {
  QTest::addColumn<QString>("find");
  QTest::addColumn<QString>("with");
  // The cursor stands on index 2, so C limits the replace to the last two rows.
  QTest::addColumn<QString>("options");  // B, E, M, C (from the cursor, which stands on row 2)
  QTest::addColumn<QStringList>("expected");
  // An empty find string with B prefixes every non-null value. The NULL row stays null and
  // unmarked.
  QTest::newRow("empty find at beginning prefixes every value")
      << ""
      << ">"
      << "B" << QStringList{">applying a text|U", "<null>", ">Already Done|U", ">abcab|U"};
  QTest::newRow("empty find at end appends to every value")
      << ""
      << "<"
      << "E" << QStringList{"applying a text<|U", "<null>", "Already Done<|U", "abcab<|U"};
  // "applying a text" and "abcab" start with "a", so M leaves them whole. "Already Done" starts
  // with upper-case "A", so its inner "a" is replaced.
  QTest::newRow("middle only leaves values starting or ending with it")
      << "a"
      << "4"
      << "M" << QStringList{"applying a text", "<null>", "Alre4dy Done|U", "abcab"};
  // From the cursor, only "Already Done" and "abcab" change. The first two rows stay as they were
  // even though row 1 contains "a".
  QTest::newRow("from the cursor") << "a"
                                   << "4"
                                   << "C" << QStringList{"applying a text", "<null>", "Alre4dy Done|U", "4bc4b|U"};
}

void TestTextStyle::replaceOnTargetColumn() {
  QFETCH(QString, find);
  QFETCH(QString, with);
  QFETCH(QString, options);
  QFETCH(QStringList, expected);
  TCompareFixture f(cbSqliteEngine);
  LoadPersons(f);
  f.dm.TargetTable().SetRecNo(2);
  TReplaceSubStringParams p;
  p.SubString = find;
  p.ReplaceWith = with;
  p.OnlyIfBeginning = options.contains('B');
  p.OnlyIfEnd = options.contains('E');
  p.OnlyIfMiddle = options.contains('M');
  p.OnlyFromCursor = options.contains('C');
  // The return value is the number of rows that end up marked "|U".
  QCOMPARE(TTextStyleCommands::ReplaceSubStrings(f.dm, "Name", p), int(expected.filter("|U").size()));
  QCOMPARE(NamesAndMarks(f), expected);
  QCOMPARE(f.dm.TargetTable().RecNo(), 2);
}

void TestTextStyle::refusals_data() {
  QTest::addColumn<QString>("field");
  QTest::addColumn<QString>("message");
  // Age is an integer field and UpdateField is a control field, so each is refused with a message.
  // An empty field name is refused silently.
  QTest::newRow("integer field") << "Age"
                                 << "You can only use this functionality on string fields.";
  QTest::newRow("status field") << "UpdateField"
                                << "You can only use this functionality on actual field, not the Rowvane control fields.";
  QTest::newRow("no focused column") << ""
                                     << "";
}

void TestTextStyle::refusals() {
  QFETCH(QString, field);
  QFETCH(QString, message);
  TCompareFixture f(cbSqliteEngine);
  LoadPersons(f);
  const QStringList before = NamesAndMarks(f);
  // Each refusal message is answered with OK before the command that raises it.
  if (!message.isEmpty()) f.dialogs.AnswerMessage(mrOk, false, message);
  // Both commands return -1 on refusal and leave the rows as they were.
  QCOMPARE(TTextStyleCommands::ApplyTextStyle(f.dm, field, 9), -1);
  if (!message.isEmpty()) f.dialogs.AnswerMessage(mrOk, false, message);
  // The braces fill SubString and ReplaceWith in that order.
  QCOMPARE(TTextStyleCommands::ReplaceSubStrings(f.dm, field, TReplaceSubStringParams{"a", "b"}), -1);
  // When a message applies, it is shown once for each command, so twice in all.
  QCOMPARE(f.MessageTexts(), message.isEmpty() ? QStringList{} : (QStringList{message, message}));
  // The first message, if any, must be an information message. With no messages the comparison
  // holds trivially.
  QCOMPARE(f.dialogs.Messages().isEmpty() ? mtInformation : f.dialogs.Messages().first().Request.Type, mtInformation);
  QCOMPARE(NamesAndMarks(f), before);
}

void TestTextStyle::commandsThroughActions() {
  // Declared first, so it is destroyed after the fixture and the hooks are reset last.
  THooksReset reset;
  TCompareFixture f(cbSqliteEngine);
  LoadPersons(f);
  TTextStyleCommands::RegisterActions(f.actions);
  QVERIFY(f.actions.Action("ApplyTextStyleAction").Enabled());
  // The hook supplies "Name" as the focused column in place of a grid.
  TTextStyleCommands::Hooks().FocusedTargetField = [] { return QStringLiteral("Name"); };
  // No valid choice: the required-field message, and the dialog is asked again.
  f.dialogs.AnswerInput("none");
  f.dialogs.AnswerMessage(mrOk, false, "Field 'Style' must have a value");
  f.dialogs.AnswerInput("12");
  f.actions.Execute("ApplyTextStyleAction");
  QCOMPARE(f.dialogs.Prompts().first().Caption, QString("Apply a Text Style (for current column).."));
  QCOMPARE(NamesAndMarks(f), (QStringList{"APPLYING-A-TEXT|U", "<null>", "ALREADY-DONE|U", "ABCAB|U"}));

  // Replacement with "only if at end" through the stand-in dialog.
  f.dialogs.AnswerInput("B");
  f.dialogs.AnswerInput("-x");
  f.dialogs.AnswerInput("E");
  f.actions.Execute("ReplaceSubStringAction");
  QCOMPARE(f.dialogs.Prompts().last().Caption, QString("Replace Sub Strings (for current column)"));
  QCOMPARE(NamesAndMarks(f), (QStringList{"APPLYING-A-TEXT|U", "<null>", "ALREADY-DONE|U", "ABCA-x|U"}));

  // Cancelled: nothing changes.
  f.dialogs.CancelInput();
  f.actions.Execute("ApplyTextStyleAction");
  QCOMPARE(NamesAndMarks(f), (QStringList{"APPLYING-A-TEXT|U", "<null>", "ALREADY-DONE|U", "ABCA-x|U"}));
  // Every answer set up was used, and nothing unplanned was asked.
  QVERIFY(f.dialogs.AllAnswersUsed());
  QCOMPARE(f.dialogs.UnexpectedCount(), 0);

  f.dm.CloseTarget();
  // Once the target is closed, refreshing the actions disables the replace action.
  TTextStyleCommands::UpdateActions(f.actions);
  QVERIFY(!f.actions.Action("ReplaceSubStringAction").Enabled());
}

void TestTextStyle::dialogTables() {
  auto style = TTextStyleCommands::CreateStyleParamsTable();
  // StyleID is required and shown as "Style". The table starts in insert state, ready for the
  // dialog's input.
  QVERIFY(style->FieldByName("StyleID").Required);
  QCOMPARE(style->FieldByName("StyleID").DisplayName(), QString("Style"));
  QCOMPARE(style->State(), dsInsert);
  auto replace = TTextStyleCommands::CreateReplaceParamsTable();
  replace->FieldByName("SubString").SetValue("a");
  replace->FieldByName("ReplaceWith").SetValue("b");
  // Only OnlyIfEnd is set, yet the row gives false for every other option. "cba" then becomes
  // "cbb" because "a" is at the end.
  replace->FieldByName("OnlyIfEnd").SetValue(true);
  replace->Post();
  const TReplaceSubStringParams p = TTextStyleCommands::ReplaceParamsFromRow(*replace);
  QCOMPARE(p.SubString, QString("a"));
  QCOMPARE(p.ReplaceWith, QString("b"));
  QVERIFY(p.OnlyIfEnd && !p.OnlyIfBeginning && !p.OnlyIfMiddle && !p.OnlyFromCursor);
  QVERIFY(replace->FieldByName("OnlyIfMiddle").Value().isValid());  // set to false, not left null
  QCOMPARE(ReplaceSubString("cba", p), QString("cbb"));
}

QTEST_GUILESS_MAIN(TestTextStyle)
#include "tst_TextStyle.moc"
