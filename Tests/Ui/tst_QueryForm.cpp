// The Query tab of the main window, driven through its own controls: a query on the chosen
// database fills the grid and the count; a failing one shows the database's message and leaves
// the rest alone; the count forgets a connection that goes; the result grid sorts and filters as
// the other grids do. On every database backend.
#include "Common/DbBackends.h"
#include "Common/TestEnvironment.h"
#include "Library/quenbyScriptedDialogs.h"
#include "Source/Components/Grid_Prj.h"
#include "Source/Components/MemDataModel_Prj.h"
#include "Source/Data/MemData_RV.h"
#include "Source/System/AppModules_RV.h"
#include "Source/System/ExtraObjects/Actions_RV.h"
#include "Source/System/ExtraObjects/DM_Prj.h"
#include "Source/System/ExtraObjects/Preferences_RV.h"
#include "Source/UI/MainF_RV.h"
#include "Source/UI/QueryF_Prj.h"
#include "Source/UI/QueryFr_Prj.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QtTest>
#include <memory>

namespace {

struct TWindow {
  TqbScopedScriptedDialogs Dialogs;
  std::unique_ptr<TAppModules> Modules;
  std::unique_ptr<TMainForm> Form;

  TWindow() {
    Modules = std::make_unique<TAppModules>(TAppModules::muDesktop);
    Form = std::make_unique<TMainForm>(*Modules);
    Form->resize(1100, 800);
    Form->show();
    Form->FormShow(QString());
    QCoreApplication::processEvents();
  }
  ~TWindow() {
    Form.reset();
    Modules.reset();
  }
  TDM& DM() const { return Modules->DM(); }
  TQueryFrame& Frame() const { return *Form->QueryForm()->Frame(); }
  // Both sides name the scratch database (a new project holds the aliases).
  void UseDatabase(const QString& alias) {
    Form->ActionNamed(QStringLiteral("PrjNewAction"))->trigger();
    TMemData& setup = DM().DBSetupMemData;
    if (setup.State() == dsBrowse) setup.Edit();
    setup.Fields(1).SetValue(alias);
    setup.Fields(2).SetValue(alias);
    setup.Post();
  }
  // The first connection of a side in a new project offers to scan the database: no.
  void DeclineScan() { Dialogs.AnswerMessage(mrNo, false, QStringLiteral("scan for new tables")); }
  // Types the SQL into the tab's memo and clicks its open button.
  void Run(const QString& sql) {
    if (!Dialogs.Failures().isEmpty()) qWarning() << "failures before:" << Dialogs.Failures();
    Form->Tabs()->setCurrentIndex(TMainForm::tbQuery);
    QPlainTextEdit* memo = Frame().SQLMemo;
    memo->clear();
    memo->setFocus();
    QTest::keyClicks(memo, sql);
    QTest::mouseClick(Frame().OpenQueryButton, Qt::LeftButton);
    QCoreApplication::processEvents();
    if (!Dialogs.Failures().isEmpty()) qWarning() << "failures:" << Dialogs.Failures();
  }
  // The grid's rows, cells joined with "|".
  QStringList GridRows() const {
    const QAbstractItemModel* model = Frame().Grid->model();
    QStringList rows;
    for (int r = 0; r < model->rowCount(); ++r) {
      QStringList cells;
      for (int c = 0; c < model->columnCount(); ++c) cells << model->index(r, c).data().toString();
      rows << cells.join(QLatin1Char('|'));
    }
    return rows;
  }
  QStringList GridHeaders() const {
    const QAbstractItemModel* model = Frame().Grid->model();
    QStringList headers;
    for (int c = 0; c < model->columnCount(); ++c) headers << model->headerData(c, Qt::Horizontal).toString().toLower();
    return headers;
  }
};

void ResetPreferences() {
  TPreferences& p = TPreferences::Instance();
  p.SetLoadLastPrjAtStartup(false);
  p.SetAutoCreateEmptyPrjAtStartup(false);
  p.SetShowDemoPanelAtStartup(false);
  p.SetLastProject(QString());
  p.Snapshot();
}

void MakeTable(TDbScratch& db) {
  db.Db().ExecSQL("CREATE TABLE qt_people (id INTEGER, name VARCHAR(20))");
  db.Db().ExecSQL("INSERT INTO qt_people VALUES (1, 'O''Brien'), (2, NULL), (3, 'Zoë')");
}

}  // namespace

class TestQueryForm : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void initTestCase() { UseTestProgramFolder(); }
  void init() { ResetPreferences(); }

  void controlsAtStart() {
    TWindow w;
    TQueryFrame& f = w.Frame();
    QVERIFY(w.Form->QueryTabHost()->isAncestorOf(w.Form->QueryForm()->MainPanel()));
    QVERIFY(!w.Form->QueryForm()->isVisible());
    QCOMPARE(f.RichEdit1->toPlainText(), QStringLiteral("This tab is used for a quick ad-hoc query."));
    QVERIFY(f.RichEdit1->isReadOnly());
    QVERIFY(f.UseTargetRadioButton->isChecked());
    QVERIFY(!f.UseSourceRadioButton->isChecked());
    QCOMPARE(f.UseSourceRadioButton->text(), QStringLiteral("Use &Source Database"));
    QCOMPARE(f.UseTargetRadioButton->text(), QStringLiteral("Use &Target Database"));
    QCOMPARE(f.RecCountLabel->text(), QStringLiteral("Not open"));
    QCOMPARE(f.SQLLabel->text(), QStringLiteral("SQL &Query"));
    QCOMPARE(f.SQLLabel->buddy(), f.SQLMemo);
    QCOMPARE(f.OpenQueryButton->text(), QStringLiteral("&Open (F7)"));
    QCOMPARE(f.Grid->model()->rowCount(), 0);
  }

  void queryShowsRowsAndCount_data() { AddDbBackendRows(); }
  void queryShowsRowsAndCount() {
    DB_SCRATCH(db);
    MakeTable(db);
    TWindow w;
    w.UseDatabase(db.Alias());
    w.DeclineScan();
    w.Run(QStringLiteral("SELECT id, name FROM %1 ORDER BY id").arg(db.TableName("qt_people")));
    QCOMPARE(w.Dialogs.Failures(), QStringList());
    QCOMPARE(w.Frame().RecCountLabel->text(), QStringLiteral("3 records"));
    QCOMPARE(w.GridHeaders(), (QStringList{"id", "name"}));
    QCOMPARE(w.GridRows(), (QStringList{"1|O'Brien", "2|", "3|Zoë"}));
    QVERIFY(w.DM().TargetConnected());
    QVERIFY(!w.DM().SourceConnected());  // only the chosen side

    // The source, through its radio button; F7 runs the same command.
    w.DeclineScan();
    QTest::mouseClick(w.Frame().UseSourceRadioButton, Qt::LeftButton);
    QVERIFY(w.Frame().UseSourceRadioButton->isChecked());
    w.Frame().SQLMemo->setPlainText(
        QStringLiteral("SELECT COUNT(*) AS n FROM %1 WHERE name IS NOT NULL").arg(db.TableName("qt_people")));
    w.Frame().SQLMemo->setFocus();
    QTest::keyClick(w.Frame().SQLMemo, Qt::Key_F7);
    QCoreApplication::processEvents();
    QCOMPARE(w.Dialogs.Failures(), QStringList());
    QVERIFY(w.DM().SourceConnected());
    QCOMPARE(w.Frame().RecCountLabel->text(), QStringLiteral("1 records"));
    QCOMPARE(w.GridRows(), QStringList{"2"});
  }

  // The result grid is a grid like the others: a header click sorts (again: the other way
  // round), a column filter keeps the rows of one value; the next query starts afresh.
  void resultGridSortsAndFilters_data() { AddDbBackendRows(); }
  void resultGridSortsAndFilters() {
    DB_SCRATCH(db);
    MakeTable(db);
    TWindow w;
    w.UseDatabase(db.Alias());
    w.DeclineScan();
    const QString sql = QStringLiteral("SELECT id, name FROM %1 ORDER BY id").arg(db.TableName("qt_people"));
    w.Run(sql);
    QCOMPARE(w.Dialogs.Failures(), QStringList());
    TGridHandler& grid = *w.Frame().GridHandler;
    QCOMPARE(grid.View(), w.Frame().Grid);
    QHeaderView* header = w.Frame().Grid->horizontalHeader();
    const int name = grid.FindColumn(QStringLiteral("name"));
    const auto clickName = [&] {
      QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                        QPoint(header->sectionViewportPosition(name) + 6, header->height() / 2));
    };
    clickName();
    QCOMPARE(w.GridRows(), (QStringList{"2|", "1|O'Brien", "3|Zoë"}));
    clickName();
    QCOMPARE(w.GridRows(), (QStringList{"3|Zoë", "1|O'Brien", "2|"}));
    std::unique_ptr<QMenu> menu(grid.CreateFilterMenu(name, nullptr));
    QAction* zoe = nullptr;
    for (QAction* a : menu->actions())
      if (a->text() == QStringLiteral("Zoë")) zoe = a;
    QVERIFY(zoe);
    zoe->trigger();
    QCOMPARE(w.GridRows(), QStringList{"3|Zoë"});
    QCOMPARE(grid.FilterText(), QStringLiteral("name = 'Zoë'"));
    w.Run(sql);
    QCOMPARE(grid.FilterText(), QString());
    QCOMPARE(grid.SortedField(), QString());
    QCOMPARE(w.GridRows(), (QStringList{"1|O'Brien", "2|", "3|Zoë"}));
  }

  void failingQueryShowsTheDatabasesMessage_data() { AddDbBackendRows(); }
  void failingQueryShowsTheDatabasesMessage() {
    DB_SCRATCH(db);
    MakeTable(db);
    const QString bad = QStringLiteral("SELECT nope FROM %1").arg(db.TableName("qt_people"));
    QString expected;
    try {
      db.Db().OpenQuery(bad);
    } catch (const Exception& e) {
      expected = e.Message();
    }
    QVERIFY(!expected.isEmpty());

    TWindow w;
    w.UseDatabase(db.Alias());
    w.DeclineScan();
    w.Run(QStringLiteral("SELECT id FROM %1").arg(db.TableName("qt_people")));
    QCOMPARE(w.GridRows().size(), 3);
    const QString aliasBefore = w.DM().AliasOf(sdTarget);
    const int messages = w.Dialogs.Messages().size();
    w.Dialogs.AnswerMessage(mrOk, false, expected.left(40));
    w.Run(bad);
    QCOMPARE(w.Dialogs.Failures(), QStringList());
    QCOMPARE(w.Dialogs.Messages().size(), messages + 1);
    QVERIFY2(w.Dialogs.Messages().last().Request.Text.contains(expected), qPrintable(w.Dialogs.Messages().last().Request.Text));
    QCOMPARE(w.Frame().RecCountLabel->text(), QStringLiteral("Not open"));
    QCOMPARE(w.Frame().Grid->model()->rowCount(), 0);
    QVERIFY(!w.Form->QueryForm()->Result());
    // The rest is as it was: the connection, the alias, the text typed, and the next query works.
    QVERIFY(w.DM().TargetConnected());
    QCOMPARE(w.DM().AliasOf(sdTarget), aliasBefore);
    QCOMPARE(w.Frame().SQLMemo->toPlainText(), bad);
    w.Run(QStringLiteral("SELECT name FROM %1 WHERE id = 3").arg(db.TableName("qt_people")));
    QCOMPARE(w.GridRows(), QStringList{"Zoë"});
  }

  // A connection that goes resets the count of the side chosen only; the grid keeps its rows.
  void disconnectedSideResetsTheCount() {
    QTemporaryDir dir;
    TDbScratch db(dbSqliteEngine);
    MakeTable(db);
    TWindow w;
    w.UseDatabase(db.Alias());
    w.DeclineScan();
    w.Run(QStringLiteral("SELECT id FROM qt_people"));
    QCOMPARE(w.Frame().RecCountLabel->text(), QStringLiteral("3 records"));
    w.DM().ConnectSource(true, false, false);
    w.DM().DisconnectSource();
    QCOMPARE(w.Frame().RecCountLabel->text(), QStringLiteral("3 records"));
    w.DM().DisconnectTarget();
    QCOMPARE(w.Frame().RecCountLabel->text(), QStringLiteral("Not open"));
    QCOMPARE(w.GridRows().size(), 3);
    QCOMPARE(w.Dialogs.Failures(), QStringList());
  }
};

QTEST_MAIN(TestQueryForm)
#include "tst_QueryForm.moc"
