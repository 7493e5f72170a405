// The result grids of the main window over a real pair of SQLite databases on the embedded
// engine: the target grid's cell colours after marking, copying and typing, the project grid's
// colours, the focus of the source grid moving the target grid, and the statistics strip after
// each posted edit.

#include "Common/TestEnvironment.h"
#include "Library/quenbyScriptedDialogs.h"
#include "Source/Components/Grid_Prj.h"
#include "Source/Data/SqliteConnection_RV.h"
#include "Source/Entities/MergeSetupItem_RV.h"
#include "Source/Entities/PrjData_RV.h"
#include "Source/Entities/RVObject_RV.h"
#include "Source/System/AppModules_RV.h"
#include "Source/System/ExtraObjects/DM_Prj.h"
#include "Source/System/ExtraObjects/Preferences_RV.h"
#include "Source/System/MainDM_RV.h"
#include "Source/UI/LegendBar_RV.h"
#include "Source/UI/MainF_RV.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

void Run(const QString& path, const QString& sql) {
  TSqliteConnection db(path, TSqliteConnection::omCreate);
  db.Connect();
  db.ExecSQL(sql);
  db.Disconnect();
}

const char* const StatusSql =
    "CREATE TABLE Status (StatusId INTEGER, Caption VARCHAR(20)); INSERT INTO Status VALUES (1, 'Open'); "
    "INSERT INTO Status VALUES (2, 'Closed')";

// The window over a pair: People with Id 1 equal, 2 differing in Name, 3 equal, 4 only in the
// target, 5 only in the source; the target has a column Extra the source lacks; StatusId shows
// its caption through a lookup.
struct TPairWindow {
  QTemporaryDir Dir;
  TqbScopedScriptedDialogs Dialogs;
  std::unique_ptr<TAppModules> Modules;
  std::unique_ptr<TMainForm> Form;

  TPairWindow() {
    TPreferences& p = TPreferences::Instance();
    p.SetLoadLastPrjAtStartup(false);
    p.SetAutoCreateEmptyPrjAtStartup(false);
    p.SetShowDemoPanelAtStartup(false);
    const QString source = Dir.filePath(QStringLiteral("source.db")), target = Dir.filePath(QStringLiteral("target.db"));
    Run(source, QLatin1String(StatusSql));
    Run(target, QLatin1String(StatusSql));
    Run(source,
        QStringLiteral("CREATE TABLE People (Id INTEGER PRIMARY KEY, Name VARCHAR(20), Code VARCHAR(5), StatusId INTEGER); "
                       "INSERT INTO People VALUES (1, 'Alice', 'A', 1); INSERT INTO People VALUES (2, 'Bob', 'B', 1); "
                       "INSERT INTO People VALUES (3, 'Carl', 'C', 2); INSERT INTO People VALUES (5, 'Eve', 'E', 2)"));
    Run(target,
        QStringLiteral("CREATE TABLE People (Id INTEGER PRIMARY KEY, Name VARCHAR(20), Code VARCHAR(5), StatusId INTEGER, "
                       "Extra VARCHAR(10)); INSERT INTO People VALUES (1, 'Alice', 'A', 1, 'x'); "
                       "INSERT INTO People VALUES (2, 'Bobby', 'B', 1, 'y'); INSERT INTO People VALUES (3, 'Carl', 'C', "
                       "2, 'z'); INSERT INTO People VALUES (4, 'Dan', 'D', 1, 'w')"));
    Modules = std::make_unique<TAppModules>(TAppModules::muDesktop);
    Form = std::make_unique<TMainForm>(*Modules);
    Form->resize(1280, 900);
    Form->show();
    Form->FormShow();
    QCoreApplication::processEvents();
    Action("PrjNewAction")->trigger();
    TDM& dm = Modules->DM();
    TPrjData& project = *dm.Project();
    project.SetSourceDBAlias(QStringLiteral("sqlite:") + source);
    project.SetDestDBAlias(QStringLiteral("sqlite:") + target);
    auto made = TMergeItemBase::CreateItem(6, &project.Values(), &project);
    TMergeItemBase& item = *made;
    project.Add(std::move(made));
    item.SetName(QStringLiteral("People"));
    item.SetSourceQuerySQL(QStringLiteral("SELECT * FROM People"));
    item.SetDestQuerySQL(QStringLiteral("SELECT * FROM People"));
    item.SetPrimaryKeySpec(QStringLiteral("Id"));
    item.SetDestTableName(QStringLiteral("People"));
    auto* lookup = static_cast<TRVLookupObject*>(static_cast<TMergeSetupItem&>(item).AddLookup(RVObjectType::Lookup));
    lookup->SetLookupName(QStringLiteral("S"));
    lookup->SetFieldName(QStringLiteral("StatusId"));
    lookup->SetLookupTableName(QStringLiteral("Status"));
    lookup->SetLookupKeyFieldName(QStringLiteral("StatusId"));
    lookup->SetLookupDisplayFieldName(QStringLiteral("Caption"));
    dm.LoadProjectIntoTables(&project);
    dm.TablesMemData.Locate(QStringLiteral("RecId"), project.Count());
    Action("OpenTargetAction")->trigger();
    Action("OpenSourceAction")->trigger();
  }
  ~TPairWindow() {
    Form.reset();
    Modules.reset();
  }
  QAction* Action(const char* name) const { return Form->ActionNamed(QLatin1String(name)); }
  TGridHandler& Grid(TSide side) const { return *Form->GridHandler(side); }
  // The grid row showing the row with the Id.
  int RowOf(TSide side, int id) const {
    TGridHandler& g = Grid(side);
    const TMemData& table = *g.GetDataSet();
    const int idField = table.FieldByName(QStringLiteral("Id")).Index();
    for (int r = 0; r < g.Model()->rowCount(); ++r) {
      const int t = g.Model()->TableRowOf(r);
      if (t >= 0 && table.Int64At(t, idField) == id) return r;
    }
    return -1;
  }
  int FocusedId(TSide side) const {
    const TMemData& table = *Grid(side).GetDataSet();
    return int(table.FieldByName(QStringLiteral("Id")).AsLargeInt());
  }
  void ClickRow(TSide side, int id) {
    QTableView* view = Grid(side).View();
    const QRect rect = view->visualRect(view->model()->index(RowOf(side, id), Grid(side).FindColumn(QStringLiteral("Name"))));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
  }
  // Types a value into a cell of the target grid, as the user does.
  void Type(int id, const QString& field, const QString& text) {
    QTableView* view = Grid(sdTarget).View();
    const QModelIndex index = view->model()->index(RowOf(sdTarget, id), Grid(sdTarget).FindColumn(field));
    view->setFocus();
    view->setCurrentIndex(index);
    QTest::keyClick(view, Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(QApplication::focusWidget() != editor);
  }
  QStringList Strip() const {
    QStringList texts;
    for (int i = 0; i < 5; ++i) texts << Form->StatLabel(i)->text();
    return texts;
  }
};

QColor Darker(const QColor& c) { return QColor(c.red() * 235 / 255, c.green() * 235 / 255, c.blue() * 240 / 255); }

}  // namespace

class TestResultGrids : public QObject {
  Q_OBJECT

  std::unique_ptr<TPairWindow> FMarked;

private Q_SLOTS:
  void initTestCase() {
    UseTestProgramFolder();
    QDir().mkpath(TestHome() + QStringLiteral("/appdata"));
  }
  void cleanupTestCase() { FMarked.reset(); }

  // After start-up the strip is empty; after loading it shows the comparison's counts; each
  // posted edit recounts.
  void stripCountsAfterEveryPost() {
    TPairWindow w;
    QCOMPARE(w.Dialogs.Failures(), QStringList());
    QCOMPARE(w.Strip(),
             (QStringList{"No inserts", "No updates", "No deletes", "Records with differences: 1", "Local records: 1"}));
    w.Type(3, QStringLiteral("Code"), QStringLiteral("Q"));
    QCOMPARE(w.Strip().at(1), QStringLiteral("Updates: 1"));
    QCOMPARE(w.Strip().at(3), QStringLiteral("Records with differences: 2"));
    // Ticking Del on a row is a post too.
    QTableView* view = w.Grid(sdTarget).View();
    const QModelIndex del = view->model()->index(w.RowOf(sdTarget, 4), w.Grid(sdTarget).FindColumn(QStringLiteral("Del")));
    QVERIFY(view->model()->setData(del, Qt::Checked, Qt::CheckStateRole));
    QCOMPARE(w.Strip().at(2), QStringLiteral("Deletes: 1"));
    // The grid is still on the row it was on.
    QCOMPARE(w.FocusedId(sdTarget), 4);
    QCOMPARE(w.Dialogs.Failures(), QStringList());
  }

  void targetCellColours_data() {
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("label");  // legend label; empty: no colour of its own
    QTest::addColumn<bool>("statusColumn");
    QTest::newRow("copied row: data cell yellow") << 5 << "Name"
                                                  << "NewLabel" << false;
    QTest::newRow("copied row: target-only field yellow too") << 5 << "Extra"
                                                              << "NewLabel" << false;
    QTest::newRow("copied row: Ins. keeps Info Fields") << 5 << "NewField"
                                                        << "InfoFieldLabel" << true;
    QTest::newRow("marked equal: changed field aqua") << 2 << "Name"
                                                      << "DifferentFromOriginalLabel" << false;
    QTest::newRow("marked equal: rest of the row lime") << 2 << "Code"
                                                        << "SameLabel" << false;
    QTest::newRow("typed differing value red") << 3 << "Code"
                                               << "DiffLabel" << false;
    QTest::newRow("typed row: other cells lime") << 3 << "Name"
                                                 << "SameLabel" << false;
    QTest::newRow("equal row lime") << 1 << "Name"
                                    << "SameLabel" << false;
    QTest::newRow("target-only row: edited cell aqua") << 4 << "Name"
                                                       << "DifferentFromOriginalLabel" << false;
    QTest::newRow("target-only row: other cell neither red nor lime") << 4 << "Code"
                                                                      << "" << false;
    QTest::newRow("target-only field never red or lime") << 1 << "Extra"
                                                         << "" << false;
    QTest::newRow("target-only field of a marked row") << 2 << "Extra"
                                                       << "" << false;
    QTest::newRow("lookup column uncoloured") << 3 << "StatusId_Lookup"
                                              << "" << false;
    QTest::newRow("Upd. is Info Fields") << 3 << "UpdateField"
                                         << "InfoFieldLabel" << true;
    QTest::newRow("read-only Local is Local") << 2 << "OnlyInDest"
                                              << "LocalFieldLabel" << true;
    QTest::newRow("read-only Difference is Local") << 4 << "Difference"
                                                   << "LocalFieldLabel" << true;
  }
  // The pair after "Change 'difference' records", "Copy 'source only' records" and two typed
  // values: the background of named cells; odd rows darker by the exact factors, status cells
  // not darkened.
  void targetCellColours() {
    QFETCH(int, id);
    QFETCH(QString, field);
    QFETCH(QString, label);
    QFETCH(bool, statusColumn);
    if (!FMarked) {
      FMarked = std::make_unique<TPairWindow>();
      TPairWindow& w = *FMarked;
      w.Action("ChangeRecsWithDifferencesToEqualSourceAction")->trigger();
      w.Action("CopySourceOnlyRecordsToDestAction")->trigger();
      w.Type(3, QStringLiteral("Code"), QStringLiteral("Q"));
      w.Type(4, QStringLiteral("Name"), QStringLiteral("Daniel"));
      QCOMPARE(w.Dialogs.Failures(), QStringList());
      // The typed value turned the row's Upd. on; so did the marking of the differing row.
      const TMemData& t = w.Modules->DM().TargetTable();
      for (int row : {1, 2, 3}) QVERIFY2(t.BoolAt(row, TDM::tfUpdateField), qPrintable(QString::number(row)));
      QCOMPARE(w.Strip().mid(0, 2), (QStringList{"Inserts: 1", "Updates: 3"}));
    }
    TPairWindow& w = *FMarked;
    TGridHandler& grid = w.Grid(sdTarget);
    const int row = w.RowOf(sdTarget, id);
    QVERIFY(row >= 0);
    const int column = grid.FindColumn(field);
    const bool odd = grid.Model()->DataRowsBefore(row) % 2 == 1;
    QColor expected = label.isEmpty() ? QColor() : w.Form->LegendBar()->LabelColour(label);
    if (odd && !statusColumn) expected = Darker(expected.isValid() ? expected : grid.View()->palette().color(QPalette::Base));
    const QColor actual = grid.Model()->data(grid.Model()->index(row, column), Qt::BackgroundRole).value<QColor>();
    QCOMPARE(actual.isValid(), expected.isValid());
    if (expected.isValid()) QCOMPARE(actual.name(), expected.name());
    // Drawing moved no grid and left the lock clear.
    QVERIFY(!w.Form->UIEventLock());
    QCOMPARE(w.Modules->DM().TargetTable().State(), dsBrowse);
  }

  // The colours come from the legend's labels: change a label, the grid follows.
  void coloursFollowTheLegend() {
    TPairWindow w;
    TGridHandler& grid = w.Grid(sdTarget);
    const int row = w.RowOf(sdTarget, 1);
    const QModelIndex cell = grid.Model()->index(row, grid.FindColumn(QStringLiteral("Name")));
    QCOMPARE(grid.Model()->data(cell, Qt::BackgroundRole).value<QColor>(), QColor(0, 255, 0));
    w.Form->LegendBar()->SetLabelColour(QStringLiteral("SameLabel"), QColor(10, 200, 30));
    QCOMPARE(grid.Model()->data(cell, Qt::BackgroundRole).value<QColor>(), QColor(10, 200, 30));
    // The source grid uses the default drawing only: no legend colours there.
    TGridHandler& source = w.Grid(sdSource);
    const int sourceRow = w.RowOf(sdSource, 1);
    QVERIFY(!source.Model()
                 ->data(source.Model()->index(sourceRow, source.FindColumn(QStringLiteral("Name"))), Qt::BackgroundRole)
                 .isValid());
  }

  // Moving in the source grid moves the target grid to the partner; a row without one beeps and
  // leaves the target where it was.
  void sourceFocusMovesTheTarget() {
    TPairWindow w;
    QSignalSpy beeps(w.Form.get(), &TMainForm::Beeped);
    w.ClickRow(sdSource, 3);
    QCOMPARE(w.FocusedId(sdSource), 3);
    QCOMPARE(w.FocusedId(sdTarget), 3);
    QCOMPARE(w.Grid(sdTarget).View()->currentIndex().row(), w.RowOf(sdTarget, 3));
    QCOMPARE(beeps.count(), 0);
    w.ClickRow(sdSource, 5);
    QCOMPARE(w.FocusedId(sdSource), 5);
    QCOMPARE(beeps.count(), 1);
    QCOMPARE(w.FocusedId(sdTarget), 3);
    // And the other way round.
    w.ClickRow(sdTarget, 2);
    QCOMPARE(w.FocusedId(sdSource), 2);
    QVERIFY(!w.Form->UIEventLock());
    // The source grid offers its selected rows' RecIds in the order they were picked.
    QTableView* view = w.Grid(sdSource).View();
    view->clearSelection();
    const auto ctrlClick = [&](int id) {
      const QRect rect =
          view->visualRect(view->model()->index(w.RowOf(sdSource, id), w.Grid(sdSource).FindColumn(QStringLiteral("Name"))));
      QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, rect.center());
    };
    ctrlClick(5);
    ctrlClick(1);
    QCOMPARE(w.Form->SelectedSourceRecIds(), QStringLiteral("4, 1"));
  }

  // Project grid: a suggested ("Possible") item lavender, a real one white, in every column, no
  // banding.
  void projectGridColours() {
    TPairWindow w;
    TDM& dm = w.Modules->DM();
    TPrjData& project = *dm.Project();
    for (int kind : {7, 6, 7}) {
      auto item = TMergeItemBase::CreateItem(kind, &project.Values(), &project);
      item->SetName(QStringLiteral("Item%1").arg(project.Count()));
      project.Add(std::move(item));
    }
    dm.LoadProjectIntoTables(&project);
    TGridHandler& grid = *w.Form->ProjectGridHandler();
    const TMemData& table = dm.TablesMemData;
    const int kind = table.FieldByName(QStringLiteral("Kind")).Index();
    QCOMPARE(grid.Model()->rowCount(), project.Count());
    for (int r = 0; r < project.Count(); ++r)
      for (int c = 0; c < grid.ColumnCount(); ++c) {
        const QColor expected = table.Int64At(grid.Model()->TableRowOf(r), kind) == 7 ? QColor(225, 210, 255) : QColor(Qt::white);
        QCOMPARE(grid.Model()->data(grid.Model()->index(r, c), Qt::BackgroundRole).value<QColor>(), expected);
      }
  }
};

QTEST_MAIN(TestResultGrids)
#include "tst_ResultGrids.moc"
