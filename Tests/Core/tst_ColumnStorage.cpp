// Column storage below the table: text chunks that are appended in order and later edited, cut
// and copied, checked against a plain list after every step.

#include "Source/Data/MemColumn_RV.h"
#include "Source/Data/TextBytes_RV.h"

#include <QRandomGenerator>
#include <QtTest>
#include <optional>

namespace {

using TReference = std::vector<std::optional<QString>>;

// Texts of Latin-1 characters; one text in wideEvery (never when 0) also holds characters beyond
// Latin-1, which turn the chunk it reaches to UTF-8, or (one in five of those) a byte kept from
// text that was not valid UTF-8, which turns it to UTF-16.
QString RandomText(QRandomGenerator& rng, int wideEvery) {
  static const QString pool = QStringLiteral("abcXYZ 0123456789äöüßµÿ'\";*/--");
  static const QStringList wide = {QStringLiteral("Ω"), QStringLiteral("€"), QStringLiteral("😀"), QStringLiteral("Ω€"),
                                   QString(QChar(0xDCFF))};
  const int length = int(rng.bounded(0, 24));
  QString s;
  for (int i = 0; i < length; ++i) s += pool[int(rng.bounded(pool.size()))];
  if (wideEvery > 0 && rng.bounded(wideEvery) == 0) s.insert(int(rng.bounded(s.size() + 1)), wide[int(rng.bounded(wide.size()))]);
  return s;
}

TCellValue TextCell(const QString& s) {
  TCellValue v;
  v.Null = false;
  v.Text = s;
  return v;
}

// The first row where the column and the list disagree, or -1.
int FirstDifference(const TMemColumn& column, const TReference& reference) {
  if (column.Count() != int(reference.size())) return -2;
  for (int row = 0; row < column.Count(); ++row) {
    const std::optional<QString>& want = reference[size_t(row)];
    if (column.IsNull(row) != !want.has_value()) return row;
    if (want && column.Text(row) != *want) return row;
  }
  return -1;
}

}  // namespace

class TestColumnStorage : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // A column appended to another: shared chunks where the first ends at a chunk border, copied
  // rows elsewhere; either way every value lands in its row, and writes to the result (edits in
  // the appended rows, more rows after them) never reach the appended column.
  void appendColumn_data() {
    QTest::addColumn<int>("firstRows");
    QTest::addColumn<int>("secondRows");
    QTest::newRow("empty first column") << 0 << TMemColumn::ChunkRows + 9;
    QTest::newRow("first ends at a chunk border") << TMemColumn::ChunkRows << 2 * TMemColumn::ChunkRows + 77;
    QTest::newRow("first ends inside a chunk") << TMemColumn::ChunkRows + 5 << TMemColumn::ChunkRows + 3;
  }
  void appendColumn() {
    QFETCH(int, firstRows);
    QFETCH(int, secondRows);
    QRandomGenerator rng(11);
    TReference reference;
    auto fill = [&](TMemColumn& c, int rows) {
      for (int i = 0; i < rows; ++i) {
        if (rng.bounded(5) == 0) {
          c.AppendNull();
          reference.emplace_back();
        } else {
          const QString s = RandomText(rng, 50);
          c.AppendText(s);
          reference.emplace_back(s);
        }
      }
    };
    TMemColumn first(skText), second(skText);
    fill(first, firstRows);
    fill(second, secondRows);
    const TReference secondBefore(reference.begin() + firstRows, reference.end());
    first.AppendColumn(second);
    QCOMPARE(first.Count(), firstRows + secondRows);
    QCOMPARE(first.HasNulls(), true);
    auto verify = [](const TMemColumn& c, const TReference& r, const char* what) {
      for (int i = 0; i < int(r.size()); ++i) {
        const bool same = r[size_t(i)] ? !c.IsNull(i) && c.Text(i) == *r[size_t(i)] : c.IsNull(i);
        if (!same) QFAIL(qPrintable(QStringLiteral("%1, row %2").arg(QLatin1String(what)).arg(i)));
      }
    };
    verify(first, reference, "appended");
    TCellValue edit;
    edit.Null = false;
    edit.Text = QStringLiteral("edited Ω");
    first.SetCell(firstRows + 3, edit);
    first.SetNull(firstRows + secondRows - 1);
    first.AppendText(u"one more");
    verify(second, secondBefore, "the appended column after writes to the result");
    QVERIFY(first.Text(firstRows + 3) == QStringLiteral("edited Ω"));
    QVERIFY(first.IsNull(firstRows + secondRows - 1));
    QVERIFY(first.Text(firstRows + secondRows) == QLatin1String("one more"));
  }

  // Rows are appended (texts, NULLs, the UTF-8 path), then edited at random: shorter and longer
  // texts, NULLs, values set again after NULL, cuts inside and at chunk borders; a copy taken
  // half way must keep the values it had while the original goes on changing.
  // Chunks hold Latin-1 until a text beyond it arrives: by appends, or by edits of a chunk that
  // was Latin-1 so far (wideInAppends, wideInEdits: one text in so many; 0 never).
  void textChunksFollowEveryEdit_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("edits");
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("wideInAppends");
    QTest::addColumn<int>("wideInEdits");
    QTest::newRow("one partial chunk") << 100 << 300 << 1u << 2 << 2;
    QTest::newRow("three chunks, few edits") << 2 * TMemColumn::ChunkRows + 77 << 50 << 2u << 2 << 2;
    QTest::newRow("three chunks, edits enough to compact") << 2 * TMemColumn::ChunkRows + 77 << 60000 << 3u << 2 << 2;
    QTest::newRow("exactly one full chunk") << TMemColumn::ChunkRows << 2000 << 4u << 2 << 2;
    QTest::newRow("Latin-1 only, edits enough to compact") << 2 * TMemColumn::ChunkRows + 77 << 60000 << 5u << 0 << 0;
    QTest::newRow("Latin-1 chunks turned wide by edits") << 2 * TMemColumn::ChunkRows + 77 << 60000 << 6u << 0 << 5000;
    QTest::newRow("one wide text late in a chunk") << TMemColumn::ChunkRows + 5 << 3000 << 7u << 12000 << 0;
  }
  void textChunksFollowEveryEdit() {
    QFETCH(int, rows);
    QFETCH(int, edits);
    QFETCH(quint32, seed);
    QFETCH(int, wideInAppends);
    QFETCH(int, wideInEdits);
    QRandomGenerator rng(seed);
    TMemColumn column(skText);
    TReference reference;
    column.Reserve(rows);
    for (int i = 0; i < rows; ++i) {
      switch (rng.bounded(4)) {
        case 0:
          column.AppendNull();
          reference.emplace_back();
          break;
        case 1: {
          const QString s = RandomText(rng, wideInAppends);
          const QByteArray utf8 = StringToUtf8Bytes(s);
          column.AppendUtf8(utf8.constData(), utf8.size());
          reference.emplace_back(s);
          break;
        }
        default: {
          const QString s = RandomText(rng, wideInAppends);
          column.AppendText(s);
          reference.emplace_back(s);
        }
      }
    }
    QCOMPARE(FirstDifference(column, reference), -1);

    std::shared_ptr<TMemColumn> copy;
    TReference copyReference;
    for (int e = 0; e < edits; ++e) {
      if (e == edits / 2) {
        copy = column.Detached();
        copyReference = reference;
      }
      const int row = int(rng.bounded(column.Count()));
      const quint32 what = rng.bounded(20);
      if (what == 0) {
        column.SetNull(row);
        reference[size_t(row)].reset();
      } else if (what == 1 && e % 7 == 0) {
        // A cut, then rows appended after it into the cut chunk.
        column.Truncate(row);
        reference.resize(size_t(row));
        for (int k = 0; k < 5; ++k) {
          const QString s = RandomText(rng, wideInEdits);
          column.AppendText(s);
          reference.emplace_back(s);
        }
      } else {
        const QString s = what < 10 ? RandomText(rng, wideInEdits) : RandomText(rng, wideInEdits).repeated(3);
        column.SetCell(row, TextCell(s));
        reference[size_t(row)] = s;
      }
    }
    QCOMPARE(FirstDifference(column, reference), -1);
    if (copy) QCOMPARE(FirstDifference(*copy, copyReference), -1);
  }

  // A text held as Latin-1, as UTF-8 or as UTF-16 (its chunk turned by another text) is equal to
  // and hashes alike with the same text held in any form, exactly, case-insensitively and as
  // decimals.
  void latinAndWideTextsAgree_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("exact");
    QTest::addColumn<bool>("folded");
    QTest::newRow("ASCII") << int(skText) << "Customer 17"
                           << "Customer 17" << true << true;
    QTest::newRow("empty") << int(skText) << ""
                           << "" << true << true;
    QTest::newRow("Latin-1 letters") << int(skText) << "Ärger ß ÿ"
                                     << "Ärger ß ÿ" << true << true;
    QTest::newRow("case differs") << int(skText) << "ÄBC"
                                  << "äbc" << false << true;
    QTest::newRow("y diaeresis folds with its capital beyond Latin-1") << int(skText) << "ÿ"
                                                                       << "Ÿ" << false << true;
    QTest::newRow("micro sign folds with Greek mu") << int(skText) << "µ"
                                                    << "μ" << false << true;
    QTest::newRow("different") << int(skText) << "abc"
                               << "abd" << false << false;
    QTest::newRow("prefix") << int(skText) << "abc"
                            << "abcd" << false << false;
    QTest::newRow("decimal trailing zeros") << int(skDecimal) << "1.50"
                                            << "01.5" << false << false;
    QTest::newRow("decimal zero signs") << int(skDecimal) << "-0.0"
                                        << "0" << false << false;
    QTest::newRow("decimal differs") << int(skDecimal) << "1.51"
                                     << "1.5" << false << false;
  }
  void latinAndWideTextsAgree() {
    QFETCH(int, kind);
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, exact);
    QFETCH(bool, folded);
    // Decimals compare by value: the rows give the textual answers, the value decides.
    const bool decimal = kind == skDecimal;
    const bool sameValue = decimal ? a.toDouble() == b.toDouble() : exact;
    // The first text of a column sets its chunk's form.
    const QString turns[] = {QStringLiteral("0"), QStringLiteral("Ω"), QString(QChar(0xDC80))};
    const char* names[] = {"Latin-1", "UTF-8", "UTF-16"};
    for (const TTextForm aForm : {tfLatin1, tfUtf8, tfUtf16})
      for (const TTextForm bForm : {tfLatin1, tfUtf8, tfUtf16}) {
        TMemColumn x{TStorageKind(kind)}, y{TStorageKind(kind)};
        x.AppendText(turns[aForm]);
        y.AppendText(turns[bForm]);
        x.AppendText(a);
        y.AppendText(b);
        const QString where = QStringLiteral("a %1, b %2").arg(names[aForm], names[bForm]);
        QCOMPARE(x.TextForm(1), aForm);
        QVERIFY2(x.Text(1) == a && y.Text(1) == b, qPrintable(where));
        QVERIFY2(x.CellEqualsRow(1, y, 1, false) == sameValue, qPrintable(where));
        if (sameValue) QVERIFY2(x.CellHash(1, false) == y.CellHash(1, false), qPrintable(where));
        if (!decimal) {
          QVERIFY2(x.CellEqualsRow(1, y, 1, true) == folded, qPrintable(where));
          if (folded) QVERIFY2(x.CellHash(1, true) == y.CellHash(1, true), qPrintable(where));
        }
        // Against a free value, which is always UTF-16.
        TCellValue v = TextCell(b);
        QVERIFY2(x.CellEquals(1, v, false) == sameValue, qPrintable(where));
        if (sameValue) QVERIFY2(x.CellHash(1, false) == CellValueHash(v, TStorageKind(kind), false), qPrintable(where));
      }
  }

  // A text handed over as UTF-8 is stored as Latin-1 while the chunk's characters fit, turns the
  // chunk to UTF-8 (kept as it came) when not, and to UTF-16 with bytes that are not valid UTF-8;
  // every text reads back as it was given through each turn.
  void utf8TextsAreStoredByCharacter() {
    TMemColumn column(skText);
    const QByteArray given[] = {QByteArray("Gr\xc3\xbc\xc3\x9f"
                                           "e"),
                                QByteArray("\xce\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"), QByteArray("\xc3\xbf", 2),
                                QByteArray("zero \0 inside", 13), QByteArray("bad \xff\xc3 bytes \xed\xa0\x80")};
    const TTextForm after[] = {tfLatin1, tfUtf8, tfUtf8, tfUtf8, tfUtf16};
    for (int i = 0; i < 5; ++i) {
      column.AppendUtf8(given[i].constData(), given[i].size());
      QCOMPARE(column.TextForm(0), after[i]);
      for (int row = 0; row <= i; ++row) {
        const QString text = Utf8BytesToString(given[row]);
        QVERIFY2(column.Text(row) == text, qPrintable(QString::number(row)));
        // The bytes written back are the bytes given.
        QCOMPARE(WithUtf16(column.Text(row), [](QStringView v) { return StringToUtf8Bytes(v); }), given[row]);
      }
    }
  }

  // Runs of NULLs appended at once, starting and ending inside chunks and on their borders, with
  // values before and after; a text column keeps its packed texts around them.
  void appendedNullRunsKeepTheRowsAround_data() {
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("nulls");
    QTest::newRow("inside one chunk") << 10 << 100;
    QTest::newRow("from a word border") << 64 << 64;
    QTest::newRow("across two borders") << 100 << 2 * TMemColumn::ChunkRows + 3;
    QTest::newRow("from a chunk border to a chunk border") << TMemColumn::ChunkRows << TMemColumn::ChunkRows;
    QTest::newRow("into an empty column") << 0 << 70;
  }
  void appendedNullRunsKeepTheRowsAround() {
    QFETCH(int, before);
    QFETCH(int, nulls);
    TMemColumn texts(skText), numbers(skInt64);
    TReference reference;
    for (int i = 0; i < before; ++i) {
      texts.AppendText(QString::number(i));
      numbers.AppendInt64(i * 3);
      reference.emplace_back(QString::number(i));
    }
    texts.AppendNulls(nulls);
    numbers.AppendNulls(nulls);
    reference.resize(reference.size() + size_t(nulls));
    texts.AppendText(QStringLiteral("after"));
    numbers.AppendInt64(-1);
    reference.emplace_back(QStringLiteral("after"));
    QCOMPARE(FirstDifference(texts, reference), -1);
    QCOMPARE(numbers.Count(), int(reference.size()));
    for (int row = 0; row < numbers.Count(); ++row) {
      const bool null = !reference[size_t(row)].has_value();
      if (numbers.IsNull(row) != null) QFAIL(qPrintable(QStringLiteral("row %1").arg(row)));
      if (!null && numbers.Int64(row) != (row < before ? row * 3 : -1))
        QFAIL(qPrintable(QStringLiteral("value of row %1").arg(row)));
    }
  }

  // A cut inside a chunk that was never edited, and appends after it, on a shared copy.
  void cuttingAnUneditedChunkKeepsTheCopy() {
    TMemColumn column(skDecimal);
    TReference reference;
    for (int i = 0; i < TMemColumn::ChunkRows + 10; ++i) {
      const QString s = QString::number(i) + QStringLiteral(".5");
      column.AppendText(s);
      reference.emplace_back(s);
    }
    const std::shared_ptr<TMemColumn> copy = column.Detached();
    column.Truncate(TMemColumn::ChunkRows - 3);
    column.AppendText(QStringLiteral("1.25"));
    column.AppendNull();
    TReference cut(reference.begin(), reference.begin() + TMemColumn::ChunkRows - 3);
    cut.emplace_back(QStringLiteral("1.25"));
    cut.emplace_back();
    QCOMPARE(FirstDifference(column, cut), -1);
    QCOMPARE(FirstDifference(*copy, reference), -1);
  }
};

QTEST_GUILESS_MAIN(TestColumnStorage)
#include "tst_ColumnStorage.moc"
