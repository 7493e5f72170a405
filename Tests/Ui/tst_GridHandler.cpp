// The grid handler over an in-memory table, driven through its view and header: columns built
// from the fields, FindColumn, sorting in the locale's order without regard to case, column
// filters, grouping, the order of selected values, arrow keys in cell editors, editing through
// the model, the default cell colours, the XML export of what the grid shows.

#include "Library/quenbyExceptions.h"
#include "Source/Components/Grid_Prj.h"
#include "Source/Data/Errors_RV.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCollator>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTableView>
#include <QToolButton>
#include <QXmlStreamReader>
#include <QtTest>
#include <memory>

namespace {

struct TRow {
  const char* Name;
  const char* City;
  int Score;
};

// Id (RecId order), Name, City, Score, a hidden Secret, a read-only Note and a memo.
std::unique_ptr<TMemData> MakeTable(const std::vector<TRow>& rows) {
  auto t = std::make_unique<TMemData>(QStringLiteral("People"));
  t->AddField(QStringLiteral("Name"), ftString, 40);
  t->AddField(QStringLiteral("City"), ftString, 40).DisplayLabel = QStringLiteral("Home Town");
  t->AddField(QStringLiteral("Score"), ftInteger);
  t->AddField(QStringLiteral("Secret"), ftString, 10).Visible = false;
  t->AddField(QStringLiteral("Note"), ftString, 10).ReadOnly = true;
  t->AddField(QStringLiteral("Memo"), ftMemo);
  t->Open();
  TMemDataWriter w(*t);
  for (const TRow& r : rows) {
    w.BeginRow();
    if (r.Name) w.SetText(1, QString::fromUtf8(r.Name));
    if (r.City) w.SetText(2, QString::fromUtf8(r.City));
    w.SetInt64(3, r.Score);
    w.SetText(4, u"s");
    w.SetText(5, u"n");
    w.SetText(6, u"line one");
    w.EndRow();
  }
  return t;
}

const std::vector<TRow> People = {{"beta", "Oslo", 3},  {"Alpha", "Rome", 1}, {"gamma", "Oslo", 2},
                                  {"alpha", "Oslo", 5}, {"Beta", "Rome", 4},  {nullptr, "Bern", 6}};

struct TGrid {
  std::unique_ptr<TMemData> Table;  // outlives the grid
  QWidget Owner;
  TGridHandler* Handler;
  explicit TGrid(const std::vector<TRow>& rows = People) : Table(MakeTable(rows)) {
    Owner.resize(700, 400);
    Handler = new TGridHandler(&Owner, QStringLiteral("Grid"));
    Handler->Attach(&Owner, Table.get(), QStringLiteral("RecId"));
    Handler->ClearColumns();
    Handler->AddColumnsForDataSet(*Table, 0);
    Handler->SetColumnVisible(QStringLiteral("RecId"), false);
    Owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&Owner));
  }
  QTableView* View() const { return Handler->View(); }
  TMemDataModel* Model() const { return Handler->Model(); }
  // The column's texts top to bottom; group rows as "[caption]".
  QStringList Column(const QString& field) const {
    QStringList out;
    const int c = Handler->FindColumn(field);
    for (int r = 0; r < Model()->rowCount(); ++r) {
      if (Model()->IsNewItemRow(r)) continue;
      if (Model()->IsGroupRow(r))
        out << QStringLiteral("[%1]").arg(Model()->data(Model()->index(r, Model()->GroupTextColumn)).toString());
      else out << Model()->data(Model()->index(r, c)).toString();
    }
    return out;
  }
  void ClickHeader(const QString& field) {
    QHeaderView* header = View()->horizontalHeader();
    const int c = Handler->FindColumn(field);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(c) + 6, header->height() / 2));
  }
  QLineEdit* EditCell(int row, const QString& field) {
    const QModelIndex index = Model()->index(row, Handler->FindColumn(field));
    View()->setFocus();
    View()->setCurrentIndex(index);
    View()->edit(index);
    return qobject_cast<QLineEdit*>(QApplication::focusWidget());
  }
};

// An exported file read back by an XML parser: the column names, then each row's cells joined
// by "|" (NULL as "<null>").
QStringList ReadExport(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {QStringLiteral("cannot open: ") + file.errorString()};
  QXmlStreamReader xml(&file);
  QStringList columns, rows, row;
  bool inRow = false;
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isEndElement() && xml.name() == u"row") {
      rows << row.join(QLatin1Char('|'));
      inRow = false;
    }
    if (!xml.isStartElement()) continue;
    if (xml.name() == u"column") {
      columns << xml.readElementText();
    } else if (xml.name() == u"row") {
      row.clear();
      inRow = true;
    } else if (xml.name() == u"c" && inRow) {
      const bool null = xml.attributes().value(QLatin1String("null")) == u"true";
      const QString text = xml.readElementText();
      row << (null ? QStringLiteral("<null>") : text);
    }
  }
  if (xml.hasError()) return {QStringLiteral("XML error: ") + xml.errorString()};
  return QStringList{columns.join(QLatin1Char('|'))} + rows;
}

}  // namespace

class TestGridHandler : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void columnsFollowTheFields() {
    TGrid g;
    QAbstractItemModelTester tester(g.Model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The hidden field has no column; RecId has one, hidden.
    QCOMPARE(g.Handler->FindColumn(QStringLiteral("Secret"), true), -1);
    QVERIFY(!g.Handler->ColumnVisible(QStringLiteral("RecId")));
    QVERIFY(g.Handler->ColumnVisible(QStringLiteral("name")));
    QCOMPARE(g.Model()->headerData(g.Handler->FindColumn(QStringLiteral("City")), Qt::Horizontal).toString(),
             QStringLiteral("Home Town"));
    QCOMPARE(TGridHandler::ColumnObjectName(QStringLiteral("Home Town")), QStringLiteral("ColumnHomeTown"));
    // Read-only fields are not editable, others are once the grid allows editing.
    g.Handler->SetAppendMode();
    const auto editable = [&](const char* field) {
      return bool(g.Model()->flags(g.Model()->index(0, g.Handler->FindColumn(QLatin1String(field)))) & Qt::ItemIsEditable);
    };
    QVERIFY(!editable("Note"));
    QVERIFY(!editable("RecId"));
    QVERIFY(editable("Name"));
    // A field that is hidden in the table but asked for by name gets a hidden column.
    g.Handler->ClearColumns();
    g.Handler->AddColumn(QStringLiteral("Secret"));
    QCOMPARE(g.Handler->ColumnCount(), 1);
    QVERIFY(!g.Handler->ColumnVisible(QStringLiteral("Secret")));
  }

  void findColumnMayFailOrAsserts() {
    TGrid g;
    QCOMPARE(g.Handler->FindColumn(QStringLiteral("NoSuchField"), true), -1);
    try {
      g.Handler->FindColumn(QStringLiteral("NoSuchField"));
      QFAIL("no assertion");
    } catch (const EAssertionFailed& e) {
      QVERIFY2(e.Message().startsWith(QStringLiteral("There is no column with fieldname \"NoSuchField\"")),
               qPrintable(e.Message()));
      QVERIFY2(e.Message().contains(QStringLiteral("Source/Components/Grid_Prj")), qPrintable(e.Message()));
    }
  }

  void sortingFollowsTheCollator_data() {
    QTest::addColumn<QStringList>("names");
    QTest::newRow("case ignored") << QStringList{"beta", "Alpha", "gamma", "alpha", "Beta"};
    QTest::newRow("punctuation and digits") << QStringList{"a-b", "ab", "a b", "a_b", "a.b", "10", "9", "A1", "a2"};
    QTest::newRow("prefixes") << QStringList{"abc", "ab", "a", "ABD", "Ab"};
    QTest::newRow("accents") << QStringList{"été", "ete", "Eta", "évite", "zèbre", "Zoo"};
    QTest::newRow("symbols") << QStringList{"~x", "!x", "#x", "x", "(x)", "[x]", "@x", "$x"};
  }
  // Header click sorts in the collator's case-insensitive order (equal keys keep their order).
  void sortingFollowsTheCollator() {
    QFETCH(QStringList, names);
    std::vector<std::string> utf8;
    for (const QString& n : names) utf8.push_back(n.toStdString());
    std::vector<TRow> rows;
    for (const std::string& s : utf8) rows.push_back({s.c_str(), "x", 0});
    TGrid g(rows);
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    QStringList expected = names;
    std::stable_sort(expected.begin(), expected.end(),
                     [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });

    g.ClickHeader(QStringLiteral("Name"));
    QCOMPARE(g.Handler->SortedField(), QStringLiteral("Name"));
    QCOMPARE(g.Column(QStringLiteral("Name")), expected);
    // A second click turns the order round.
    g.ClickHeader(QStringLiteral("Name"));
    QStringList reversed = names;
    std::stable_sort(reversed.begin(), reversed.end(),
                     [&](const QString& a, const QString& b) { return collator.compare(a, b) > 0; });
    QCOMPARE(g.Column(QStringLiteral("Name")), reversed);
    // The table itself is untouched: the rows are only mapped.
    QCOMPARE(g.Table->DisplayTextAt(0, 1), names.first());
  }

  void sortingNumbersAndNulls() {
    TGrid g;
    g.Handler->SetSorted(QStringLiteral("Score"), true);
    QCOMPARE(g.Column(QStringLiteral("Score")), (QStringList{"1", "2", "3", "4", "5", "6"}));
    g.Handler->SetSorted(QStringLiteral("Name"), true);
    // NULL first.
    QCOMPARE(g.Column(QStringLiteral("Name")).first(), QString());
    try {
      g.Handler->SetSorted(QStringLiteral("Name"), false);
      QFAIL("descending accepted");
    } catch (const EAssertionFailed&) {}
  }

  void filtering() {
    TGrid g;
    g.Handler->SetFiltering(true);
    const int city = g.Handler->FindColumn(QStringLiteral("City"));
    g.Handler->AddFilterCondition(city, QStringLiteral("Oslo"), QStringLiteral("Oslo"));
    QCOMPARE(g.Column(QStringLiteral("Name")), (QStringList{"beta", "gamma", "alpha"}));
    // A second value of the same column is an alternative; another column must hold too.
    g.Handler->AddFilterCondition(city, QStringLiteral("Rome"), QStringLiteral("Rome"));
    QCOMPARE(g.Column(QStringLiteral("Name")), (QStringList{"beta", "Alpha", "gamma", "alpha", "Beta"}));
    g.Handler->AddFilterCondition(g.Handler->FindColumn(QStringLiteral("Score")), qlonglong(4), QStringLiteral("4"));
    QCOMPARE(g.Column(QStringLiteral("Name")), (QStringList{"Beta"}));
    auto* bar = g.Owner.findChild<QWidget*>(QStringLiteral("FilterBar"));
    QVERIFY(bar->isVisible());
    QCOMPARE(g.Owner.findChild<QLabel*>(QStringLiteral("FilterText"))->text(),
             QStringLiteral("(Home Town = 'Oslo' OR Home Town = 'Rome') AND Score = '4'"));
    // Sorting works on the filtered rows.
    g.Handler->ClearFilter();
    g.Handler->AddFilterCondition(city, QStringLiteral("Oslo"), QStringLiteral("Oslo"));
    g.Handler->SetSorted(QStringLiteral("Name"), true);
    QCOMPARE(g.Column(QStringLiteral("Name")), (QStringList{"alpha", "beta", "gamma"}));
    // The bar's clear button shows every row again.
    g.Owner.findChild<QToolButton*>(QStringLiteral("ClearFilterButton"))->click();
    QCOMPARE(g.Column(QStringLiteral("Name")).size(), 6);
    QVERIFY(!bar->isVisible());
  }

  // ExportXML writes the rows the grid shows in its order (filtered, sorted) and its visible
  // columns in their visual order, the preview's field and hidden columns left out, NULL apart.
  void exportXmlWritesWhatTheGridShows() {
    TGrid g;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("grid.xml"));
    g.Handler->SetFiltering(true);
    const int city = g.Handler->FindColumn(QStringLiteral("City"));
    g.Handler->AddFilterCondition(city, QStringLiteral("Oslo"), QStringLiteral("Oslo"));
    g.Handler->AddFilterCondition(city, QStringLiteral("Bern"), QStringLiteral("Bern"));
    g.ClickHeader(QStringLiteral("Score"));
    g.ClickHeader(QStringLiteral("Score"));  // descending
    QHeaderView* header = g.View()->horizontalHeader();
    header->moveSection(header->visualIndex(g.Handler->FindColumn(QStringLiteral("Score"))), 0);
    g.Handler->SetColumnVisible(QStringLiteral("Note"), false);
    g.Handler->SetPreviewColumn(QStringLiteral("Memo"));
    g.Handler->SetPreviewVisible(true);
    g.Handler->ExportXML(path);
    QCOMPARE(ReadExport(path), (QStringList{"Score|Name|City", "6|<null>|Bern", "5|alpha|Oslo", "3|beta|Oslo", "2|gamma|Oslo"}));
    // Grouped: the group rows are no rows of the file; the grouped column is hidden and so left out.
    g.Handler->ClearFilter();
    g.Handler->SetPreviewVisible(false);
    g.Handler->GroupBy(QStringLiteral("City"));
    g.Handler->ExportXML(path);
    QCOMPARE(ReadExport(path), (QStringList{"Score|Name|Memo", "6|<null>|line one", "5|alpha|line one", "3|beta|line one",
                                            "2|gamma|line one", "4|Beta|line one", "1|Alpha|line one"}));
    // Without a table there is nothing to export, and the last file stays.
    g.Handler->SetDataSource(nullptr);
    QVERIFY_THROWS_EXCEPTION(ERVNonFatalError, g.Handler->ExportXML(path));
    QCOMPARE(ReadExport(path).size(), 7);
  }

  // BestFit makes every column wide enough for its widest text (at most 300 pixels), check box
  // columns for their box.
  void bestFitShowsWholeTexts() {
    TGrid g({{"a rather long name for one person", "Oslo", 1}, {"Bo", "a town with a very, very, very, very, very long name", 2}});
    g.Handler->BestFit();
    QTableView* view = g.View();
    const QFontMetricsF metrics(view->font());
    const int name = g.Handler->FindColumn(QStringLiteral("Name"));
    QVERIFY(view->columnWidth(name) >= metrics.horizontalAdvance(QStringLiteral("a rather long name for one person")) + 2);
    QVERIFY(view->columnWidth(name) <= 300);
    QCOMPARE(view->columnWidth(g.Handler->FindColumn(QStringLiteral("City"))), 300);
    // The text is drawn whole: the view does not elide it.
    const QRect cell = view->visualRect(g.Model()->index(0, name));
    QVERIFY(cell.width() >= metrics.horizontalAdvance(QStringLiteral("a rather long name for one person")));
  }

  // The header's filter button lists the distinct values; choosing one filters on it alone.
  void filterMenuOffersDistinctValues() {
    TGrid g;
    g.Handler->SetFiltering(true);
    std::unique_ptr<QMenu> menu(g.Handler->CreateFilterMenu(g.Handler->FindColumn(QStringLiteral("Name")), nullptr));
    QStringList texts;
    for (QAction* a : menu->actions()) texts << a->text();
    QCOMPARE(texts, (QStringList{"(All)", "(Blanks)", "Alpha", "alpha", "beta", "Beta", "gamma"}));
    menu->actions().at(5)->trigger();
    QCOMPARE(g.Column(QStringLiteral("Score")), (QStringList{"4"}));
    menu->actions().at(1)->trigger();
    QCOMPARE(g.Column(QStringLiteral("Score")), (QStringList{"6"}));
    menu->actions().at(0)->trigger();
    QCOMPARE(g.Column(QStringLiteral("Score")).size(), 6);
  }

  // A header dropped into the grouping box groups the rows under group rows and hides the column.
  void groupingByDroppedHeader() {
    TGrid g;
    g.Handler->ShowGroupByBox(true);
    g.Handler->SetSorted(QStringLiteral("Score"), true);
    QWidget* box = g.Handler->GroupByBox();
    QMimeData mime;
    mime.setData(QStringLiteral("application/x-rowvane-grid-column"), QByteArray("City"));
    QDragEnterEvent enter(QPoint(5, 5), Qt::MoveAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(box, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::MoveAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(box, &drop);
    QCOMPARE(g.Handler->GroupedField(), QStringLiteral("City"));
    QVERIFY(!g.Handler->ColumnVisible(QStringLiteral("City")));
    // Groups in sorted order, rows within a group in the sort order.
    QCOMPARE(g.Column(QStringLiteral("Score")), (QStringList{"[Home Town : Bern (1)]", "6", "[Home Town : Oslo (3)]", "2", "3",
                                                             "5", "[Home Town : Rome (2)]", "1", "4"}));
    // Group rows cannot be selected, and the table's cursor follows a data row under a group.
    QVERIFY(!(g.Model()->flags(g.Model()->index(0, 1)) & Qt::ItemIsSelectable));
    g.View()->setCurrentIndex(g.Model()->index(4, g.Handler->FindColumn(QStringLiteral("Name"))));
    QCOMPARE(g.Table->RecNo(), 1);  // "beta", Oslo, 3
    // The box's button ends the grouping.
    box->findChild<QToolButton*>(QStringLiteral("UngroupButton"))->click();
    QCOMPARE(g.Handler->GroupedField(), QString());
    QVERIFY(g.Handler->ColumnVisible(QStringLiteral("City")));
    QCOMPARE(g.Column(QStringLiteral("Score")), (QStringList{"1", "2", "3", "4", "5", "6"}));
  }

  // Values of the selected rows in the order the user selected them, not in row order.
  void selectedValuesInSelectionOrder() {
    TGrid g;
    g.Handler->SetMultiSelect(true);
    g.View()->clearSelection();
    QCOMPARE(g.Handler->SelectedCount(), 0);
    QCOMPARE(g.Handler->SelectedValues(QStringLiteral("Score")), QString());
    const auto click = [&](int row, Qt::KeyboardModifiers modifiers) {
      const QRect rect = g.View()->visualRect(g.Model()->index(row, g.Handler->FindColumn(QStringLiteral("Name"))));
      QTest::mouseClick(g.View()->viewport(), Qt::LeftButton, modifiers, rect.center());
    };
    click(4, {});
    click(1, Qt::ControlModifier);
    click(2, Qt::ControlModifier);
    QCOMPARE(g.Handler->SelectedCount(), 3);
    QCOMPARE(g.Handler->SelectedValues(QStringLiteral("Score")), QStringLiteral("4, 1, 2"));
    QCOMPARE(g.Handler->SelectedValues(QStringLiteral("RecId")), QStringLiteral("5, 2, 3"));
    click(1, Qt::ControlModifier);  // deselects
    QCOMPARE(g.Handler->SelectedValues(QStringLiteral("Score")), QStringLiteral("4, 2"));
    // In a sorted grid the values are still those of the rows clicked.
    g.Handler->SetSorted(QStringLiteral("Name"), true);
    click(1, {});
    click(0, Qt::ControlModifier);
    QCOMPARE(g.Handler->SelectedValues(QStringLiteral("Score")), QStringLiteral("1, 6"));
  }

  void arrowKeysInCellEditors_data() {
    QTest::addColumn<int>("caret");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("caretAfter");  // -1: the editor was left
    QTest::addColumn<QString>("columnAfter");
    QTest::newRow("left in the middle moves the caret") << 2 << int(Qt::Key_Left) << 1 << "City";
    QTest::newRow("left at the start leaves the cell") << 0 << int(Qt::Key_Left) << -1 << "Name";
    QTest::newRow("right in the middle moves the caret") << 1 << int(Qt::Key_Right) << 2 << "City";
    QTest::newRow("right at the end leaves the cell") << 4 << int(Qt::Key_Right) << -1 << "Score";
  }
  void arrowKeysInCellEditors() {
    QFETCH(int, caret);
    QFETCH(int, key);
    QFETCH(int, caretAfter);
    QFETCH(QString, columnAfter);
    TGrid g;
    g.Handler->SetAppendMode();
    QLineEdit* editor = g.EditCell(0, QStringLiteral("City"));
    QVERIFY(editor);
    QCOMPARE(editor->text(), QStringLiteral("Oslo"));
    editor->deselect();
    editor->setCursorPosition(caret);
    QTest::keyClick(editor, Qt::Key(key));
    if (caretAfter >= 0) {
      QCOMPARE(QApplication::focusWidget(), editor);
      QCOMPARE(editor->cursorPosition(), caretAfter);
    } else {
      QTRY_VERIFY(QApplication::focusWidget() != editor);
    }
    QCOMPARE(g.View()->currentIndex().column(), g.Handler->FindColumn(columnAfter));
    QCOMPARE(g.View()->currentIndex().row(), 0);
  }

  // A value typed into a cell reaches the table's row, also in a sorted grid; the new-item line
  // appends a row.
  void editingWritesTheTableRow() {
    TGrid g;
    g.Handler->SetAppendMode();
    QStringList edited;
    g.Handler->OnCellEdited = [&](TField& f) { edited << f.FieldName + QLatin1Char('=') + f.AsString(); };
    g.Handler->SetSorted(QStringLiteral("Score"), true);
    QLineEdit* editor = g.EditCell(0, QStringLiteral("City"));  // Score 1: "Alpha", Rome
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Turin"));
    QTest::keyClick(editor, Qt::Key_Return);  // the editor commits once the key is handled
    QTRY_COMPARE(g.Table->DisplayTextAt(1, 2), QStringLiteral("Turin"));
    QCOMPARE(edited, QStringList{"City=Turin"});

    g.Handler->ShowNewItemRow(true);
    QVERIFY(g.Model()->IsNewItemRow(0));
    QCOMPARE(g.Model()->data(g.Model()->index(0, g.Handler->FindColumn(QStringLiteral("Name")))).toString(), QString());
    editor = g.EditCell(0, QStringLiteral("Name"));
    QVERIFY(editor);
    QTest::keyClicks(editor, QStringLiteral("delta"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(g.Table->RecordCount(), 7);
    QCOMPARE(g.Table->DisplayTextAt(6, 1), QStringLiteral("delta"));
  }

  // Large-text columns edit through the pop-up memo, which keeps Enter and Tab as text.
  void memoColumnsEditThroughThePopUp() {
    TGrid g;
    g.Handler->SetAppendMode();
    const QModelIndex index = g.Model()->index(0, g.Handler->FindColumn(QStringLiteral("Memo")));
    g.View()->setCurrentIndex(index);
    g.View()->edit(index);
    auto* memo = qobject_cast<QPlainTextEdit*>(QApplication::focusWidget());
    QVERIFY(memo);
    QVERIFY(memo->height() > g.View()->rowHeight(0));
    memo->moveCursor(QTextCursor::End);
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClick(memo, Qt::Key_Tab);
    QTest::keyClicks(memo, QStringLiteral("two"));
    QCOMPARE(memo->toPlainText(), QStringLiteral("line one\n\ttwo"));
    g.View()->setFocus();  // leaving the memo stores it
    QTRY_COMPARE(g.Table->DisplayTextAt(0, 6), QStringLiteral("line one\n\ttwo"));
  }

  // Without a drawing of its own a grid darkens the odd data rows, status columns excepted.
  void defaultColoursDarkenOddRows() {
    TGrid g;
    TField& status = g.Table->Fields(3);
    const QColor window = g.View()->palette().color(QPalette::Base);
    const QColor darker(window.red() * 235 / 255, window.green() * 235 / 255, window.blue() * 240 / 255);
    const int name = g.Handler->FindColumn(QStringLiteral("Name"));
    QVERIFY(!g.Handler->CellColour(0, name).isValid());
    QCOMPARE(g.Handler->CellColour(1, name), darker);
    QCOMPARE(g.Model()->data(g.Model()->index(3, name), Qt::BackgroundRole).value<QColor>(), darker);
    // Odd and even count data rows: group rows do not shift the banding.
    // [Bern] 0 [Oslo] 1 2 3 [Rome] 4 5
    g.Handler->GroupBy(QStringLiteral("City"));
    QVERIFY(g.Model()->IsGroupRow(0) && g.Model()->IsGroupRow(2) && g.Model()->IsGroupRow(6));
    QVERIFY(!g.Handler->CellColour(1, name).isValid());
    QCOMPARE(g.Handler->CellColour(5, name), darker);
    QVERIFY(!g.Handler->CellColour(7, name).isValid());
    QCOMPARE(g.Handler->CellColour(8, name), darker);
    QVERIFY(!g.Handler->CellColour(0, name).isValid());
    g.Handler->GroupBy(QString());
    // A status field shows the legend's colour, unbanded.
    status.Tag = TField::StatusTag;
    QCOMPARE(g.Handler->CellColour(1, g.Handler->FindColumn(QStringLiteral("Score"))), g.Handler->Legend("InfoFieldLabel"));
    status.ReadOnly = true;
    QCOMPARE(g.Handler->CellColour(1, g.Handler->FindColumn(QStringLiteral("Score"))), g.Handler->Legend("LocalFieldLabel"));
    // A custom drawing replaces it.
    g.Handler->SetCustomDraw([](TGridCell& cell) { cell.Colour = QColor(1, 2, 3); });
    QCOMPARE(g.Handler->CellColour(1, name), QColor(1, 2, 3));
  }
};

QTEST_MAIN(TestGridHandler)
#include "tst_GridHandler.moc"
