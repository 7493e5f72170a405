// The result grids of the main window over a real pair of SQLite databases on the embedded
// engine: the target grid's cell colours after marking, copying and typing, the project grid's
// colours, the colours kept on the selected row, the focus of the source grid moving the target
// grid, the statistics strip after each posted edit, and compare rules set from the grids' column
// menus and the item's settings.

#include "Common/MainWindowFixture.h"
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
#include "Source/UI/CompareRulesDlg_RV.h"
#include "Source/UI/MainF_RV.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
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

  // targetChanges: SQL run on the target after it was filled; without lookup, StatusId shows no
  // caption column.
  explicit TPairWindow(const QString& targetChanges = QString(), bool lookup = true) {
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
    if (!targetChanges.isEmpty()) Run(target, targetChanges);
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
    TMergeItemBase& item = AddWholeTableItem(project, QStringLiteral("People"), QStringLiteral("Id"));
    if (lookup) {
      auto* l = static_cast<TRVLookupObject*>(static_cast<TMergeSetupItem&>(item).AddLookup(RVObjectType::Lookup));
      l->SetLookupName(QStringLiteral("S"));
      l->SetFieldName(QStringLiteral("StatusId"));
      l->SetLookupTableName(QStringLiteral("Status"));
      l->SetLookupKeyFieldName(QStringLiteral("StatusId"));
      l->SetLookupDisplayFieldName(QStringLiteral("Caption"));
    }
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
  // The compare rules menu of a column of a side's grid, opened by a right click on its header.
  QMenu* RulesMenu(TSide side, const QString& field) {
    QHeaderView* header = Grid(side).View()->horizontalHeader();
    const int column = Grid(side).FindColumn(field);
    const QPoint pos(header->sectionViewportPosition(column) + 4, header->height() / 2);
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, header->viewport()->mapToGlobal(pos));
    QApplication::sendEvent(header->viewport(), &event);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu && menu->objectName() != QLatin1String("CompareRulesMenu")) menu = nullptr;
    return menu;
  }
  // Chooses an entry of a column's rules menu, as the user does.
  void ChooseRule(TSide side, const QString& field, const QString& actionName) {
    QMenu* menu = RulesMenu(side, field);
    QVERIFY2(menu, qPrintable(field));
    QAction* action = menu->findChild<QAction*>(actionName);
    QVERIFY2(action && action->isEnabled(), qPrintable(actionName));
    menu->setActiveAction(action);
    QTest::keyClick(menu, Qt::Key_Return);
    QTRY_VERIFY(!QApplication::activePopupWidget());
  }
  // The background of a target cell as the model gives it (invalid: none of its own).
  QColor TargetColour(int id, const QString& field) const {
    TGridHandler& grid = Grid(sdTarget);
    return grid.Model()
        ->data(grid.Model()->index(RowOf(sdTarget, id), grid.FindColumn(field)), Qt::BackgroundRole)
        .value<QColor>();
  }
  // The colour a cell of the target grid should have for a legend label (empty: none of its own).
  QColor Expected(int id, const QString& label, bool statusColumn) const;
  TMergeSetupItem& Item() const { return static_cast<TMergeSetupItem&>(*Modules->DM().CurrentMergeItem()); }
  QStringList Strip() const {
    QStringList texts;
    for (int i = 0; i < 5; ++i) texts << Form->StatLabel(i)->text();
    return texts;
  }
};

QColor Darker(const QColor& c) { return QColor(c.red() * 235 / 255, c.green() * 235 / 255, c.blue() * 240 / 255); }

QColor TPairWindow::Expected(int id, const QString& label, bool statusColumn) const {
  TGridHandler& grid = Grid(sdTarget);
  const bool odd = grid.Model()->DataRowsBefore(RowOf(sdTarget, id)) % 2 == 1;
  QColor expected = label.isEmpty() ? QColor() : Form->LegendBar()->LabelColour(label);
  if (odd && !statusColumn) expected = Darker(expected.isValid() ? expected : grid.View()->palette().color(QPalette::Base));
  return expected;
}

// The pair of compare rule tests (made without the lookup, whose caption column would differ
// with StatusId): row 1 differs in StatusId (1 against 2), row 2 in Name ("Bob" against
// "Bobby"), row 3 in Code ("C" against "c ").
const char* const RuleChanges = "UPDATE People SET Code = 'c ' WHERE Id = 3; UPDATE People SET StatusId = 2 WHERE Id = 1";

}  // namespace

class TestResultGrids : public QObject {
  Q_OBJECT

  std::unique_ptr<TPairWindow> FMarked;

  // The pair after "Change 'difference' records", "Copy 'source only' records" and two typed
  // values (made once, shared by the colour tables).
  void MakeMarked() {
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
  }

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
    MakeMarked();
    if (QTest::currentTestFailed()) return;
    TPairWindow& w = *FMarked;
    TGridHandler& grid = w.Grid(sdTarget);
    const int row = w.RowOf(sdTarget, id);
    QVERIFY(row >= 0);
    const int column = grid.FindColumn(field);
    const QColor expected = w.Expected(id, label, statusColumn);
    const QColor actual = grid.Model()->data(grid.Model()->index(row, column), Qt::BackgroundRole).value<QColor>();
    QCOMPARE(actual.isValid(), expected.isValid());
    if (expected.isValid()) QCOMPARE(actual.name(), expected.name());
    // Drawing moved no grid and left the lock clear.
    QVERIFY(!w.Form->UIEventLock());
    QCOMPARE(w.Modules->DM().TargetTable().State(), dsBrowse);
  }

  void selectedRowKeepsItsColours_data() { targetCellColours_data(); }
  // On the focused, selected row the cells keep their colour, tinted by the selection colour, as
  // the grid paints them: the differences stay visible where the user is.
  void selectedRowKeepsItsColours() {
    QFETCH(int, id);
    QFETCH(QString, field);
    QFETCH(QString, label);
    QFETCH(bool, statusColumn);
    MakeMarked();
    if (QTest::currentTestFailed()) return;
    TPairWindow& w = *FMarked;
    TGridHandler& grid = w.Grid(sdTarget);
    QTableView* view = grid.View();
    const int row = w.RowOf(sdTarget, id);
    view->selectionModel()->setCurrentIndex(view->model()->index(row, grid.FindColumn(QStringLiteral("Id"))),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QVERIFY(view->selectionModel()->isRowSelected(row));
    const QModelIndex cell = view->model()->index(row, grid.FindColumn(field));
    view->scrollTo(cell);
    const QImage image = view->viewport()->grab().toImage();
    const QRect rect = view->visualRect(cell);
    const QColor painted = image.pixelColor(rect.center().x(), rect.top() + 1);
    const QColor highlight = view->palette().color(QPalette::Active, QPalette::Highlight);
    const QColor own = w.Expected(id, label, statusColumn);
    const QColor base = view->palette().color(QPalette::Base);
    QCOMPARE(painted.name(), TGridHandler::SelectedCellColour(own.isValid() ? own : base, highlight).name());
    // A cell with a colour of its own stands out from the plain cells of the selected row.
    if (!label.isEmpty()) QVERIFY(painted != TGridHandler::SelectedCellColour(base, highlight));
  }

  // Compare rules chosen on a column's context menu: stored in the item (project modified), the
  // sides compared again, the counts and the colours following.
  void compareRulesFromTheColumnMenu_data() {
    QTest::addColumn<int>("side");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QStringList>("actions");  // chosen in this order
    QTest::addColumn<QString>("answer");  // typed into the tolerance prompt
    QTest::addColumn<QString>("rules");  // the item's rules after
    QTest::addColumn<QString>("differences");
    QTest::addColumn<int>("id");  // the target cell of the column whose colour is checked
    QTest::addColumn<QString>("label");
    QTest::newRow("ignore a column on the target") << int(sdTarget) << "Name" << QStringList{"RuleIgnoreAction"} << ""
                                                   << "Name:ignore"
                                                   << "Records with differences: 2" << 2 << "";
    QTest::newRow("ignored column not lime either") << int(sdTarget) << "Name" << QStringList{"RuleIgnoreAction"} << ""
                                                    << "Name:ignore"
                                                    << "Records with differences: 2" << 1 << "";
    QTest::newRow("no case alone: blanks still count") << int(sdSource) << "Code" << QStringList{"RuleNoCaseAction"} << ""
                                                       << "Code:nocase"
                                                       << "Records with differences: 3" << 3 << "DiffLabel";
    QTest::newRow("no case and trim on the source grid")
        << int(sdSource) << "Code" << QStringList{"RuleNoCaseAction", "RuleTrimAction"} << ""
        << "Code:nocase,trim"
        << "Records with differences: 2" << 3 << "";
    QTest::newRow("equal values stay lime under a rule")
        << int(sdTarget) << "Code" << QStringList{"RuleNoCaseAction", "RuleTrimAction"} << ""
        << "Code:nocase,trim"
        << "Records with differences: 2" << 1 << "SameLabel";
    QTest::newRow("clear the column") << int(sdTarget) << "Code"
                                      << QStringList{"RuleNoCaseAction", "RuleTrimAction", "RuleClearAction"} << ""
                                      << ""
                                      << "Records with differences: 3" << 3 << "DiffLabel";
    QTest::newRow("absolute tolerance") << int(sdTarget) << "StatusId" << QStringList{"RuleAbsoluteAction"} << "1"
                                        << "StatusId:abs=1"
                                        << "Records with differences: 2" << 1 << "";
    QTest::newRow("relative tolerance too small") << int(sdTarget) << "StatusId" << QStringList{"RuleRelativeAction"} << "0.4"
                                                  << "StatusId:rel=0.4"
                                                  << "Records with differences: 3" << 1 << "DiffLabel";
    QTest::newRow("relative tolerance") << int(sdTarget) << "StatusId" << QStringList{"RuleRelativeAction"} << "0.5"
                                        << "StatusId:rel=0.5"
                                        << "Records with differences: 2" << 1 << "";
    QTest::newRow("time precision toggles") << int(sdTarget) << "Code"
                                            << QStringList{"RuleSecondsAction", "RuleMillisecondsAction"} << ""
                                            << "Code:time=ms"
                                            << "Records with differences: 3" << 3 << "DiffLabel";
  }
  void compareRulesFromTheColumnMenu() {
    QFETCH(int, side);
    QFETCH(QString, field);
    QFETCH(QStringList, actions);
    QFETCH(QString, answer);
    QFETCH(QString, rules);
    QFETCH(QString, differences);
    QFETCH(int, id);
    QFETCH(QString, label);
    TPairWindow w{QString::fromLatin1(RuleChanges), false};
    TPrjData& project = *w.Modules->DM().Project();
    project.SetModified(false);
    QCOMPARE(w.Strip().at(3), QStringLiteral("Records with differences: 3"));
    for (const QString& action : actions) {
      if (!answer.isEmpty()) w.Dialogs.AnswerInput(answer);
      w.ChooseRule(TSide(side), field, action);
      if (QTest::currentTestFailed()) return;
    }
    QCOMPARE(w.Dialogs.Failures(), QStringList());
    QVERIFY(w.Dialogs.AllAnswersUsed());
    QCOMPARE(w.Item().CompareRules(), rules);
    QVERIFY(project.IsModified());
    QCOMPARE(w.Strip().at(3), differences);
    const QColor expected = w.Expected(id, label, false);
    const QColor actual = w.TargetColour(id, field);
    QCOMPARE(actual.isValid(), expected.isValid());
    if (expected.isValid()) QCOMPARE(actual.name(), expected.name());
    // The menu shows the column's rule as it now stands.
    QMenu* menu = w.RulesMenu(TSide(side), field);
    QVERIFY(menu);
    QCOMPARE(menu->findChild<QAction*>(QStringLiteral("RuleClearAction"))->isEnabled(), !rules.isEmpty());
    menu->close();
  }

  // Status columns take no rules; their menu offers nothing to choose but the item's rules.
  void statusColumnsTakeNoRules() {
    TPairWindow w;
    QMenu* menu = w.RulesMenu(sdTarget, QStringLiteral("UpdateField"));
    QVERIFY(menu);
    for (const char* name : {"RuleIgnoreAction", "RuleNoCaseAction", "RuleAbsoluteAction", "RuleClearAction"})
      QVERIFY2(!menu->findChild<QAction*>(QLatin1String(name))->isEnabled(), name);
    QVERIFY(menu->findChild<QAction*>(QStringLiteral("RuleEditItemAction"))->isEnabled());
    menu->close();
    // A tolerance that is no number changes nothing and says why.
    w.Dialogs.AnswerInput(QStringLiteral("a lot"));
    w.Dialogs.AnswerMessage(mrOk, false, QStringLiteral("is no tolerance"));
    w.ChooseRule(sdTarget, QStringLiteral("StatusId"), QStringLiteral("RuleAbsoluteAction"));
    QVERIFY(w.Dialogs.AllAnswersUsed());
    QCOMPARE(w.Item().CompareRules(), QString());
  }

  // Under a rule the marking still writes the source's exact values: the rule only decides which
  // rows differ.
  void markingUnderRulesWritesSourceValues() {
    TPairWindow w{QString::fromLatin1(RuleChanges), false};
    w.ChooseRule(sdTarget, QStringLiteral("Code"), QStringLiteral("RuleNoCaseAction"));
    w.ChooseRule(sdTarget, QStringLiteral("Name"), QStringLiteral("RuleIgnoreAction"));
    QCOMPARE(w.Strip().at(3), QStringLiteral("Records with differences: 2"));
    w.Action("ChangeRecsWithDifferencesToEqualSourceAction")->trigger();
    QCOMPARE(w.Dialogs.Failures(), QStringList());
    const TMemData& t = w.Modules->DM().TargetTable();
    const auto value = [&](int id, const char* field) {
      const int row = t.LocateRow(QStringLiteral("Id"), id);
      return t.DisplayTextAt(row, t.FieldByName(QLatin1String(field)).Index());
    };
    QCOMPARE(value(3, "Code"), QStringLiteral("C"));
    QCOMPARE(value(1, "StatusId"), QStringLiteral("1"));
    // The ignored column is no difference and keeps the target's value.
    QCOMPARE(value(2, "Name"), QStringLiteral("Bobby"));
    QCOMPARE(w.Strip().at(3), QStringLiteral("No dual records different"));
  }

  // The item's settings: the rules as text in a dialog; a text that is no rule keeps the dialog
  // open with the reason, a good one is stored and compared with at once.
  void compareRulesInTheItemSettings() {
    TPairWindow w{QString::fromLatin1(RuleChanges), false};
    auto* button = w.Form->findChild<QPushButton*>(QStringLiteral("CompareRulesButton"));
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
    TCompareRulesDlg* dialog = nullptr;
    QTRY_VERIFY((dialog = w.Form->findChild<TCompareRulesDlg*>()) != nullptr && dialog->isVisible());
    QCOMPARE(dialog->RulesEdit()->toPlainText(), QString());
    dialog->RulesEdit()->setPlainText(QStringLiteral("Name:ignore\nCode:sometimes"));
    QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
    QVERIFY(dialog->isVisible());
    QVERIFY(dialog->ErrorLabel()->isVisible());
    QVERIFY(dialog->ErrorLabel()->text().contains(QStringLiteral("sometimes")));
    QCOMPARE(w.Item().CompareRules(), QString());
    dialog->RulesEdit()->setPlainText(QStringLiteral("Name:ignore\n\nstatusid:abs=1"));
    QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
    QTRY_VERIFY(!w.Form->findChild<TCompareRulesDlg*>());
    QCOMPARE(w.Item().CompareRules(), QStringLiteral("Name:ignore\nstatusid:abs=1"));
    QCOMPARE(w.Strip().at(3), QStringLiteral("Records with differences: 1"));
    QCOMPARE(w.Dialogs.Failures(), QStringList());
    // The column menu reads the item's rules.
    QMenu* menu = w.RulesMenu(sdTarget, QStringLiteral("Name"));
    QVERIFY(menu);
    QVERIFY(menu->findChild<QAction*>(QStringLiteral("RuleIgnoreAction"))->isChecked());
    menu->close();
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
