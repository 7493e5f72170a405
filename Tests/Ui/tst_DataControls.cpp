// The data-aware edits bound to a one-row table (typing writes the field, a change of the field
// shows in the edit) and the heading-style group box's drawing.
#include "Library/Widgets/quenbyFlexGroupBox.h"
#include "Source/Components/DBEdit_Prj.h"
#include "Source/Components/DBMemo_Prj.h"
#include "Source/Data/MemData_RV.h"

#include <QApplication>
#include <QImage>
#include <QtTest>

namespace {

// A one-row table as the dialogs keep their settings in.
void MakeRow(TMemData& t) {
  t.AddField("Name", ftString, 40);
  t.AddField("Count", ftInteger);
  t.AddField("Notes", ftMemo);
  t.Open();
  t.Append();
  t.FieldByName("Name").SetValue(QStringLiteral("first"));
  t.FieldByName("Count").SetValue(7);
  t.Post();
}

// Colours compared as RGB values (the image's colours and the palette's differ in their spec).
QRgb Pixel(const QImage& image, int x, int y) { return image.pixel(x, y) | 0xFF000000u; }

}  // namespace

class TestDataControls : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void editWritesTheField_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QVariant>("stored");
    QTest::newRow("text") << "Name"
                          << "Say 'x' <y>" << QVariant(QStringLiteral("Say 'x' <y>"));
    QTest::newRow("number") << "Count"
                            << "42" << QVariant(42);
    QTest::newRow("number emptied is NULL") << "Count"
                                            << "" << QVariant();
    QTest::newRow("text emptied is empty text") << "Name"
                                                << "" << QVariant(QString(""));
  }

  void editWritesTheField() {
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QVariant, stored);
    TMemData t("Settings");
    MakeRow(t);
    TrvDBEdit edit;
    int before = 0, changes = 0;
    edit.OnBeforeChange = [&] { ++before; };
    edit.OnChange = [&] { ++changes; };
    edit.SetDataSource(&t);
    edit.SetDataField(field);
    QCOMPARE(edit.text(), t.FieldByName(field).AsString());
    edit.show();
    edit.setFocus();
    edit.selectAll();
    QTest::keyClick(&edit, Qt::Key_Delete);
    QTest::keyClicks(&edit, typed);
    QCOMPARE(t.State(), dsBrowse);
    const TField& f = t.FieldByName(field);
    QCOMPARE(f.IsNull(), !stored.isValid());
    if (stored.isValid()) QCOMPARE(f.Value(), stored);
    QCOMPARE(before, 1);  // once per change, however many keys
    QCOMPARE(changes, 1 + typed.size());
    QCOMPARE(edit.text(), typed);
  }

  void textThatDoesNotConvertLeavesTheField() {
    TMemData t("Settings");
    MakeRow(t);
    TrvDBEdit edit;
    edit.SetDataSource(&t);
    edit.SetDataField("Count");
    edit.show();
    edit.setFocus();
    edit.selectAll();
    QTest::keyClicks(&edit, "x");
    QCOMPARE(t.State(), dsBrowse);
    QCOMPARE(t.FieldByName("Count").Value(), QVariant(7));
  }

  void fieldChangeShowsInTheEdits() {
    TMemData t("Settings");
    MakeRow(t);
    TrvDBEdit edit;
    edit.SetDataSource(&t);
    edit.SetDataField("name");  // as field look-ups go: any case
    TrvDBTextEdit memo;
    memo.SetDataSource(&t);
    memo.SetDataField("Notes");
    QCOMPARE(memo.toPlainText(), QString());
    t.Edit();
    t.FieldByName("Name").SetValue(QStringLiteral("second"));
    t.FieldByName("Notes").SetValue(QStringLiteral("line 1\nline 2"));
    t.Post();
    QCOMPARE(edit.text(), QStringLiteral("second"));
    QCOMPARE(memo.toPlainText(), QStringLiteral("line 1\nline 2"));
    t.Edit();
    t.FieldByName("Name").Clear();
    t.Post();
    QCOMPARE(edit.text(), QString());
    // Unbound, the edit no longer follows the table.
    edit.SetDataSource(nullptr);
    t.Edit();
    t.FieldByName("Name").SetValue(QStringLiteral("third"));
    t.Post();
    QCOMPARE(edit.text(), QString());
  }

  void memoWritesTheField() {
    TMemData t("Settings");
    MakeRow(t);
    TrvDBTextEdit memo;
    int changes = 0;
    memo.OnChange = [&] { ++changes; };
    memo.SetDataSource(&t);
    memo.SetDataField("Notes");
    QCOMPARE(changes, 0);  // showing the value is no change
    memo.show();
    memo.setFocus();
    QTest::keyClicks(&memo, "ab");
    QTest::keyClick(&memo, Qt::Key_Return);
    QTest::keyClicks(&memo, "c");
    QCOMPARE(t.FieldByName("Notes").Value().toString(), QStringLiteral("ab\nc"));
    QCOMPARE(changes, 1);
    QCOMPARE(t.State(), dsBrowse);
  }

  void readOnlyFieldIsNotWritten() {
    TMemData t("Settings");
    MakeRow(t);
    t.FieldByName("Name").ReadOnly = true;
    TrvDBEdit edit;
    edit.SetDataSource(&t);
    edit.SetDataField("Name");
    edit.show();
    edit.setFocus();
    QTest::keyClicks(&edit, "zz");
    QCOMPARE(t.FieldByName("Name").Value().toString(), QStringLiteral("first"));
  }

  void groupBoxDrawing_data() {
    QTest::addColumn<bool>("border");
    QTest::addColumn<QString>("caption");
    QTest::newRow("border, caption") << true << "Columns";
    QTest::newRow("border, no caption") << true << "";
    QTest::newRow("no border, caption") << false << "Columns";
    QTest::newRow("no border, no caption") << false << "";
  }

  void groupBoxDrawing() {
    QFETCH(bool, border);
    QFETCH(QString, caption);
    TqbFlexGroupBox box(caption);
    box.SetBorder(border);
    box.resize(300, 120);
    const QImage image = box.grab().toImage();
    const QPalette& pal = box.palette();
    const QRgb window = pal.color(QPalette::Window).rgb(), shadow = pal.color(QPalette::Dark).rgb(),
               light = pal.color(QPalette::Light).rgb();
    QVERIFY(shadow != window && light != window);
    const int m = box.HeadingMiddle();
    const int w = image.width(), h = image.height();
    // The frame: shadow at the top (m - 1) and left, highlight at the right and bottom edges.
    QCOMPARE(Pixel(image, 0, h / 2), border ? shadow : window);
    QCOMPARE(Pixel(image, w - 1, h / 2), border ? light : window);
    QCOMPARE(Pixel(image, w / 2, h - 1), border ? light : window);
    QCOMPARE(Pixel(image, 0, m - 2), window);  // nothing above the frame
    // The heading line right of the caption, at m and m + 1.
    const QRect captionRect = box.CaptionRect();
    if (caption.isEmpty()) {
      QVERIFY(captionRect.isNull());
      QCOMPARE(Pixel(image, w / 2, m), border ? light : window);  // the highlight frame's top, one pixel down
      // Inside, the box is plain.
      for (int y = m + 2; y < h - 2; y += 7)
        for (int x = 2; x < w - 2; x += 7) QCOMPARE(Pixel(image, x, y), window);
      return;
    }
    QCOMPARE(captionRect.left(), 4);
    QCOMPARE(Pixel(image, captionRect.right() + 2, m), shadow);
    QCOMPARE(Pixel(image, w - 3, m), shadow);
    QCOMPARE(Pixel(image, w - 3, m + 1), light);
    QCOMPARE(Pixel(image, captionRect.right() + 1, m), border ? light : window);  // a gap after the caption
    // The caption is drawn: text pixels in its rectangle, on the background.
    int text = 0;
    for (int y = captionRect.top(); y <= captionRect.bottom(); ++y)
      for (int x = captionRect.left(); x <= captionRect.right(); ++x)
        if (Pixel(image, x, y) != window && Pixel(image, x, y) != shadow) ++text;
    QVERIFY(text > 10);
    // Right to left: the caption at the right, the line to its left.
    box.setLayoutDirection(Qt::RightToLeft);
    const QImage rtl = box.grab().toImage();
    QCOMPARE(box.CaptionRect().right(), w - 5);
    QCOMPARE(Pixel(rtl, 2, m), shadow);
    QCOMPARE(Pixel(rtl, box.CaptionRect().left() - 2, m), shadow);
  }
};

QTEST_MAIN(TestDataControls)
#include "tst_DataControls.moc"
