// The file formats of the save dialogs and the filter texts made from them.

#include "Source/Data/MemData_RV.h"
#include "Source/Utils/ExtCollection_Prj.h"

#include <QtTest>

// TestExtCollection reads the shared TExtCollection::Instance() in every slot except
// sameAsNextJoinsEntries, which builds its own collection so that its edits stay local.
class TestExtCollection : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // Each row of the format table is joined into one "Short/DisplayText/native/image/SameAsNext"
  // string, so a single comparison checks the order and every flag. Boolean fields display as
  // "True" or "False".
  void formatsInDialogOrder() {
    const TMemData& t = TExtCollection::Instance().Formats();
    QCOMPARE(t.RecordCount(), 3);
    QStringList rows;
    for (int r = 0; r < t.RecordCount(); ++r) {
      QStringList cells;
      for (const char* f : {"Short", "DisplayText", "RowvaneNativeFormatBoolean", "ImageFormatBoolean", "SameAsNext"})
        cells << t.DisplayTextAt(r, t.FieldByName(QString::fromLatin1(f)).Index());
      rows << cells.join(QLatin1Char('/'));
    }
    QCOMPARE(rows, (QStringList{"SQL/SQL text files/False/True/False", "TXT/Text files/False/True/False",
                                "XML/XML files/False/False/False"}));
    // The DisplayText field is declared 30 characters wide.
    QCOMPARE(t.FieldByName(QStringLiteral("DisplayText")).Size, 30);
  }

  // The four rows cover every combination of imageOnly and allFormats. With imageOnly set, XML
  // drops out because its ImageFormatBoolean is False. The all-formats entry lists each included
  // pattern followed by ';', for example "*.SQL;*.TXT;" for the two image formats.
  void filterLists_data() {
    QTest::addColumn<bool>("imageOnly");
    QTest::addColumn<bool>("allFormats");
    QTest::addColumn<QString>("filter");
    QTest::newRow("every format") << false << false
                                  << "SQL text files (*.SQL)|*.SQL|Text files (*.TXT)|*.TXT|XML files (*.XML)|*.XML";
    QTest::newRow("image formats") << true << false << "SQL text files (*.SQL)|*.SQL|Text files (*.TXT)|*.TXT";
    QTest::newRow("image formats, all-formats entry")
        << true << true << "All Formats|*.SQL;*.TXT;|SQL text files (*.SQL)|*.SQL|Text files (*.TXT)|*.TXT";
    QTest::newRow("every format, all-formats entry")
        << false << true
        << "All Formats|*.SQL;*.TXT;*.XML;|SQL text files (*.SQL)|*.SQL|Text files (*.TXT)|*.TXT|XML files (*.XML)|*.XML";
  }

  void filterLists() {
    QFETCH(bool, imageOnly);
    QFETCH(bool, allFormats);
    QFETCH(QString, filter);
    QCOMPARE(TExtCollection::Instance().FilterList(imageOnly, allFormats), filter);
  }

  void scriptAndXmlFilters() {
    // ScriptFilter gives the same text as FilterList(true, false) in the "image formats" row.
    QCOMPARE(TExtCollection::Instance().ScriptFilter(), QStringLiteral("SQL text files (*.SQL)|*.SQL|Text files (*.TXT)|*.TXT"));
    // XMLFilter is static and is called on the class, without the shared instance.
    QCOMPARE(TExtCollection::XMLFilter(), QStringLiteral("XML files (XML)|*.XML"));
  }

  // Formats marked SameAsNext share one entry under the first one's display text.
  void sameAsNextJoinsEntries_data() {
    // marked holds 0-based row positions whose SameAsNext flag is set before the filter is built.
    QTest::addColumn<QList<int>>("marked");
    QTest::addColumn<bool>("imageOnly");
    QTest::addColumn<QString>("filter");
    // With row 0 marked, SQL absorbs TXT. The entry keeps SQL's display text and joins the
    // patterns with ';' but no trailing ';', while XML stays separate.
    QTest::newRow("first two joined") << QList<int>{0} << false
                                      << "All Formats|*.SQL;*.TXT;*.XML;|SQL text files (*.SQL;*.TXT)|*.SQL;*.TXT|"
                                         "XML files (*.XML)|*.XML";
    // Marking rows 0 and 1 chains all three formats into a single entry headed by the first one.
    QTest::newRow("all three joined") << QList<int>{0, 1} << false
                                      << "All Formats|*.SQL;*.TXT;*.XML;|SQL text files (*.SQL;*.TXT;*.XML)|*.SQL;*.TXT;*.XML";
    // TXT is marked, but imageOnly excludes XML, so TXT has no following format to join and keeps
    // its own entry.
    QTest::newRow("last taken marked: its own entry") << QList<int>{1} << true
                                                      << "All Formats|*.SQL;*.TXT;|SQL text files (*.SQL)|*.SQL|"
                                                         "Text files (*.TXT)|*.TXT";
  }

  void sameAsNextJoinsEntries() {
    QFETCH(QList<int>, marked);
    QFETCH(bool, imageOnly);
    QFETCH(QString, filter);
    // This local collection has its own format table, so the SameAsNext edits below never reach
    // Instance().
    TExtCollection own;
    TMemData& t = own.Formats();
    for (const int row : marked) {
      // SetRecNo counts records from 1, so the 0-based row r is record r + 1.
      t.SetRecNo(row + 1);
      t.Edit();
      t.FieldByName(QStringLiteral("SameAsNext")).SetValue(true);
      t.Post();
    }
    QCOMPARE(own.FilterList(imageOnly, true), filter);
    // Three separate entries of two parts each give six parts and five '|' separators. Any joined
    // entry in the shared instance would lower that count.
    QCOMPARE(TExtCollection::Instance().FilterList(false, false).count(QLatin1Char('|')), 5);  // the shared one unchanged
  }

  // Entry numbers are 1-based and count display/pattern pairs. Entry 0, or a number past the last
  // pair, gives an empty string.
  void entryExtensions_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("ext");
    const QString scripts = QStringLiteral("SQL text files (*.SQL)|*.SQL|Text files (*.TXT)|*.TXT");
    QTest::newRow("first entry") << scripts << 1 << ".SQL";
    QTest::newRow("second entry") << scripts << 2 << ".TXT";
    QTest::newRow("after the last") << scripts << 3 << "";
    QTest::newRow("zero") << scripts << 0 << "";
    QTest::newRow("XML filter") << TExtCollection::XMLFilter() << 1 << ".XML";
    // When an entry's pattern lists several extensions, only the first is returned, with its
    // leading dot kept.
    QTest::newRow("joined patterns: the first") << "All Formats|*.SQL;*.TXT;" << 1 << ".SQL";
    // A pattern without a dot yields no extension.
    QTest::newRow("pattern without extension") << "Any|*" << 1 << "";
  }

  void entryExtensions() {
    QFETCH(QString, filter);
    QFETCH(int, entry);
    QFETCH(QString, ext);
    QCOMPARE(TExtCollection::FilterEntryExtension(filter, entry), ext);
  }
};

QTEST_GUILESS_MAIN(TestExtCollection)
#include "tst_ExtCollection.moc"
