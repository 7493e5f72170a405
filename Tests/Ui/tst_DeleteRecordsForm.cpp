// The window of the multi-table delete, shown modally by the catalogue's action: the items in
// delete order with their check marks, the two options unticked, the choices going back to the
// command on OK (an unticked item left out of the script, one DELETE per table), the steps shown
// when asked for, and Cancel leaving the script alone.
#include "Common/CompareFixture.h"

#include "Source/Logic/DeleteRecordsInTargetFrom_Prj.h"
#include "Source/Logic/SchemaCommands_Prj.h"
#include "Source/System/ExtraObjects/DMScript_Prj.h"
#include "Source/UI/DeleteRecordsInTargetFromF_Prj.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <functional>

namespace {

// Polls every 10 ms through single-shot timers on qApp until the active modal widget is a visible
// delete form, then runs act on it once. Execute blocks inside the dialog's own event loop, so the
// callback has to be queued before the action starts. With the default 1000 retries it waits at
// least ten seconds.
void WhenShown(std::function<void(TDeleteRecordsInTargetFromForm*)> act, int triesLeft = 1000) {
  QTimer::singleShot(10, qApp, [act, triesLeft] {
    if (auto* form = qobject_cast<TDeleteRecordsInTargetFromForm*>(QApplication::activeModalWidget());
        form && form->isVisible()) {
      act(form);
      return;
    }
    // Each retry queues a new timer with one try fewer. When no tries are left, act never runs and
    // the dialog stays open.
    if (triesLeft > 0) WhenShown(act, triesLeft - 1);
  });
}

// Clicks the form's standard button, so the dialog closes through the button's clicked signal, as
// it would for a user.
void Press(QDialog* dialog, QDialogButtonBox::StandardButton which) {
  dialog->findChild<QDialogButtonBox*>()->button(which)->click();
}

// Three tables, each referencing the one before: the window lists them children first.
struct TFormSetup {
  // Members are built in declaration order, so fx exists before page and commands receive its data
  // module and actions.
  TCompareFixture fx{cbSqliteEngine};
  TMemScriptPage page{fx.dm};
  TSchemaCommands commands{fx.dm, fx.actions, page};

  TFormSetup() {
    // Table a has one row, b has one, and c has two. The two rows in c are what
    // stepsShownWhenAsked counts.
    fx.RunTarget(
        QStringLiteral("CREATE TABLE a (id INTEGER PRIMARY KEY);"
                       "CREATE TABLE b (id INTEGER PRIMARY KEY, a_id INTEGER REFERENCES a (id));"
                       "CREATE TABLE c (id INTEGER PRIMARY KEY, b_id INTEGER REFERENCES b (id));"
                       "INSERT INTO a VALUES (1); INSERT INTO b VALUES (1, 1); INSERT INTO c VALUES (1, 1), (2, 1)"));
    for (const char* t : {"a", "b", "c"}) {
      TMergeItemBase& item =
          fx.AddItem(QStringLiteral("Item %1").arg(QLatin1String(t)), QStringLiteral("SELECT * FROM %1").arg(QLatin1String(t)),
                     QStringLiteral("SELECT * FROM %1").arg(QLatin1String(t)), QStringLiteral("id"));
      // The destination table name is what the form's third column shows.
      item.SetDestTableName(QString::fromLatin1(t));
    }
    fx.dm.HiddenItemsVisible = true;
    fx.dm.SetProject(&fx.project);
    fx.LoadProject(0);
    // The action opens the window through this installed factory. The destructor clears it, so a
    // later test does not reuse it.
    TDeleteRecordsInTargetFrom::SetForm([](TDeleteRecordsInTargetFrom& command, const QString& title) {
      return TDeleteRecordsInTargetFromForm::Execute(command, title, nullptr);
    });
  }
  ~TFormSetup() { TDeleteRecordsInTargetFrom::SetForm({}); }
};

}  // namespace

class TestDeleteRecordsForm : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void showsItemsInDeleteOrder();
  void choicesGoToTheScript();
  void stepsShownWhenAsked();
  void cancelLeavesScript();
};

void TestDeleteRecordsForm::showsItemsInDeleteOrder() {
  TFormSetup s;
  QStringList rows, headers;
  QString title, text, group;
  // Starts true, so the final check fails if the callback never ran.
  bool optionsTicked = true;
  WhenShown([&](TDeleteRecordsInTargetFromForm* form) {
    title = form->windowTitle();
    text = form->findChild<QLabel*>()->text();
    group = form->findChild<QGroupBox*>()->title();
    for (int c = 0; c < form->List()->columnCount(); ++c) headers << form->List()->horizontalHeaderItem(c)->text();
    // Each row is read as check mark, setup name and destination table, for example "x Item c c".
    for (int r = 0; r < form->List()->rowCount(); ++r)
      rows << QStringLiteral("%1 %2 %3")
                  .arg(form->List()->item(r, 0)->checkState() == Qt::Checked ? "x" : "-", form->List()->item(r, 1)->text(),
                       form->List()->item(r, 2)->text());
    optionsTicked = form->VisualizeBox()->isChecked() || form->DeleteAllBox()->isChecked();
    QCOMPARE(form->VisualizeBox()->text(), QStringLiteral("Visualize on screen while making script"));
    QCOMPARE(form->DeleteAllBox()->text(), QStringLiteral("Delete all (don't limit to selected records)"));
    Press(form, QDialogButtonBox::Cancel);
  });
  // The callback queued by WhenShown fires inside this call, while the form is modal.
  QVERIFY(s.fx.actions.Execute(QStringLiteral("DeleteFromMultibleTablesAction")));
  QCOMPARE(title, QStringLiteral("Delete Records in Target Automatically From"));
  QCOMPARE(text, QStringLiteral("Select the merge setup items (target tables), you want to delete records in (script)."));
  QCOMPARE(group, QStringLiteral("Merge Setup Items"));
  QCOMPARE(headers, (QStringList{"Selected", "Setup Name", "Dest. Table"}));
  QCOMPARE(rows, (QStringList{"x Item c c", "x Item b b", "x Item a a"}));
  QVERIFY(!optionsTicked);
}

void TestDeleteRecordsForm::choicesGoToTheScript() {
  TFormSetup s;
  WhenShown([](TDeleteRecordsInTargetFromForm* form) {
    // Row 1 is Item b, because the list is in delete order: c, b, a.
    form->List()->item(1, 0)->setCheckState(Qt::Unchecked);  // Item b
    form->DeleteAllBox()->setChecked(true);
    Press(form, QDialogButtonBox::Ok);
  });
  QVERIFY(s.fx.actions.Execute(QStringLiteral("DeleteFromMultibleTablesAction")));
  // Only lines containing DELETE are kept, so the script's other lines do not affect the
  // comparison.
  const QStringList statements = s.page.MemEditor.Text().split(QLatin1Char('\n')).filter(QStringLiteral("DELETE"));
  QCOMPARE(statements, (QStringList{"DELETE FROM c;", "DELETE FROM a;"}));
  QCOMPARE(s.fx.dialogs.UnexpectedCount(), 0);
}

void TestDeleteRecordsForm::stepsShownWhenAsked() {
  TFormSetup s;
  WhenShown([](TDeleteRecordsInTargetFromForm* form) {
    form->List()->item(1, 0)->setCheckState(Qt::Unchecked);
    form->List()->item(2, 0)->setCheckState(Qt::Unchecked);
    form->VisualizeBox()->setChecked(true);
    Press(form, QDialogButtonBox::Ok);
  });
  // The answers are queued before the action, because the step messages appear while Execute is
  // still running.
  for (const char* step : {"Opened Dest", "Analyzed", "Produced script to update table"})
    s.fx.dialogs.AnswerMessage(mrOk, false, QString::fromLatin1(step));
  QVERIFY(s.fx.actions.Execute(QStringLiteral("DeleteFromMultibleTablesAction")));
  QCOMPARE(s.fx.dialogs.UnexpectedCount(), 0);
  QCOMPARE(s.fx.dialogs.Messages().size(), 3);
  // Without the whole-table option: one DELETE per row of the target as loaded.
  QCOMPARE(s.page.MemEditor.Text().count(QStringLiteral("DELETE FROM c ")), 2);
}

void TestDeleteRecordsForm::cancelLeavesScript() {
  TFormSetup s;
  // Pre-set text that Cancel must leave unchanged, even though the whole-table option was ticked
  // first.
  s.page.SetScriptText(QStringLiteral("-- mine"));
  WhenShown([](TDeleteRecordsInTargetFromForm* form) {
    form->DeleteAllBox()->setChecked(true);
    Press(form, QDialogButtonBox::Cancel);
  });
  QVERIFY(s.fx.actions.Execute(QStringLiteral("DeleteFromMultibleTablesAction")));
  QCOMPARE(s.page.MemEditor.Text(), QStringLiteral("-- mine"));
}

// QTEST_MAIN creates the QApplication that the widgets and the modal event loop need.
QTEST_MAIN(TestDeleteRecordsForm)
#include "tst_DeleteRecordsForm.moc"
