// The grid model over an in-memory table, checked by QAbstractItemModelTester while the table
// changes under it in every way a table can change.

#include "Source/Components/MemDataModel_Prj.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Builds an open table with the fields Id, Name, Secret (hidden) and Amount, then fills it with
// rows 1 to rows through the writer. The writer's indexes 1 to 4 are those four fields in the
// order they were added. For example, row 2 gets Id 2, Name "n2" and Amount "2.50".
std::unique_ptr<TMemData> MakeTable(int rows) {
  auto t = std::make_unique<TMemData>(QStringLiteral("Grid"));
  t->AddField(QStringLiteral("Id"), ftInteger);
  TField& name = t->AddField(QStringLiteral("Name"), ftString, 20);
  name.DisplayLabel = QStringLiteral("Customer Name");
  t->AddField(QStringLiteral("Secret"), ftString).Visible = false;
  t->AddField(QStringLiteral("Amount"), ftBCD);
  t->Open();
  TMemDataWriter writer(*t);
  for (int i = 1; i <= rows; ++i) {
    writer.BeginRow();
    writer.SetInt64(1, i);
    writer.SetText(2, QStringLiteral("n%1").arg(i));
    writer.SetText(3, u"hidden");
    writer.SetText(4, QStringLiteral("%1.50").arg(i));
    writer.EndRow();
  }
  return t;
}

// Every cell the model shows equals the table's display text.
void CheckModelMatchesTable(const TMemDataModel& model, const TMemData& table) {
  // The row counts are compared first so that the loop covers every record. Columns go through
  // FieldOfColumn, so the hidden field is never compared.
  QCOMPARE(model.rowCount(), table.RecordCount());
  for (int r = 0; r < model.rowCount(); ++r)
    for (int c = 0; c < model.columnCount(); ++c)
      QCOMPARE(model.data(model.index(r, c)).toString(), table.DisplayTextAt(r, model.FieldOfColumn(c)));
}

}  // namespace

class TestMemDataModel : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void columnsAndHeaders() {
    auto t = MakeTable(2);
    TMemDataModel model(t.get());
    // The tester watches every signal and answer of the model for as long as the test runs. It
    // fails the test on any inconsistency, not only the checks written here.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.columnCount(), 4);  // RecId, Id, Name, Amount; Secret is hidden
    // Column 2 shows the field's DisplayLabel rather than its name.
    QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Customer Name"));
    QCOMPARE(model.headerData(3, Qt::Horizontal).toString(), QStringLiteral("Amount"));
    // Column 3 maps to field 4 because field 3, Secret, is hidden and skipped; the hidden field in
    // turn has no column.
    QCOMPARE(model.FieldOfColumn(3), 4);
    QCOMPARE(model.ColumnOfField(3), -1);
    QCOMPARE(model.data(model.index(1, 3)).toString(), QStringLiteral("2.50"));
    // EditRole gives the typed value as a qlonglong, not the display text.
    QCOMPARE(model.data(model.index(1, 1), Qt::EditRole), QVariant(qlonglong(2)));
    QCOMPARE(model.data(model.index(0, 1), Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight, Qt::AlignRight);
  }

  void followsEveryChange() {
    auto t = MakeTable(5);
    TMemDataModel model(t.get());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy cursor(&model, &TMemDataModel::CurrentRowChanged);

    t->Last();
    t->Append();
    t->FieldByName(QStringLiteral("Name")).SetValue(QStringLiteral("appended"));
    t->Post();
    QCOMPARE(inserted.size(), 1);
    // rowsInserted carries (parent, first, last), so [0][1] is the first new row: 5, the sixth row
    // after five.
    QCOMPARE(inserted[0][1].toInt(), 5);
    CheckModelMatchesTable(model, *t);

    // RecNo counts from 1, so inserting at record 2 shows up as model row 1.
    t->SetRecNo(2);
    t->Insert();
    t->FieldByName(QStringLiteral("Name")).SetValue(QStringLiteral("inserted"));
    t->Post();
    QCOMPARE(inserted.size(), 2);
    QCOMPARE(inserted[1][1].toInt(), 1);
    CheckModelMatchesTable(model, *t);

    // The cursor is still on the inserted record, so dataChanged reports row 1.
    t->Edit();
    t->FieldByName(QStringLiteral("Amount")).SetValue(QStringLiteral("9.99"));
    t->Post();
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed[0][0].toModelIndex().row(), 1);
    CheckModelMatchesTable(model, *t);

    t->First();
    t->Delete();
    t->Last();
    t->Delete();
    QCOMPARE(removed.size(), 2);
    CheckModelMatchesTable(model, *t);

    {
      // The writer sits in its own scope so that it finishes before the checks. Its three rows
      // arrive as one rowsInserted span: last - first + 1 = 3.
      TMemDataWriter writer(*t);
      for (int i = 0; i < 3; ++i) {
        writer.BeginRow();
        writer.SetText(2, u"bulk");
        writer.EndRow();
      }
    }
    QCOMPARE(inserted.size(), 3);
    QCOMPARE(inserted[2][2].toInt() - inserted[2][1].toInt() + 1, 3);
    CheckModelMatchesTable(model, *t);

    t->SetSortedField(QStringLiteral("Name"));
    QCOMPARE(reset.size(), 1);
    CheckModelMatchesTable(model, *t);
    t->Locate(QStringLiteral("Name"), QStringLiteral("n3"));
    // CurrentRowChanged reports a 0-based row, one less than the 1-based RecNo.
    QCOMPARE(cursor.last()[0].toInt(), t->RecNo() - 1);
    // A sorted table moves an edited row: removal and insertion.
    t->Edit();
    t->FieldByName(QStringLiteral("Name")).SetValue(QStringLiteral("zzz"));
    t->Post();
    // "zzz" sorts after every other name in the table, so the edited row moves to the last record.
    QCOMPARE(t->RecNo(), t->RecordCount());
    CheckModelMatchesTable(model, *t);

    // The filter hides the three "bulk" rows; the model must follow both filtering and
    // unfiltering.
    t->OnFilterRecord = [](TMemData& d) { return d.FieldByName(QStringLiteral("Name")).AsString() != u"bulk"; };
    t->SetFiltered(true);
    CheckModelMatchesTable(model, *t);
    t->SetFiltered(false);
    CheckModelMatchesTable(model, *t);
  }

  void suspendedControlsResetOnce() {
    auto t = MakeTable(4);
    TMemDataModel model(t.get());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    // The calls nest. The first EnableControls only undoes the second DisableControls, so no reset
    // happens until the second EnableControls. The changes made meanwhile come through as a single
    // reset with no row signals; the table then has 4 - 1 + 2 = 5 rows.
    t->DisableControls();
    t->DisableControls();
    t->First();
    t->Delete();
    t->Append();
    t->Post();
    t->Append();
    t->Post();
    QCOMPARE(model.rowCount(), 4);  // the model waits for the table to resume
    t->EnableControls();
    QCOMPARE(reset.size(), 0);
    t->EnableControls();
    QCOMPARE(reset.size(), 1);
    QCOMPARE(inserted.size(), 0);
    CheckModelMatchesTable(model, *t);
  }

  void closingAndSwitchingTables() {
    auto t = MakeTable(3);
    auto other = MakeTable(1);
    TMemDataModel model(t.get());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    t->Close();
    // A closed table shows no rows.
    QCOMPARE(model.rowCount(), 0);
    t->Open();
    t->AddField(QStringLiteral("Late"), ftFloat);
    // A field added to the open observed table becomes a fifth column.
    QCOMPARE(model.columnCount(), 5);
    model.SetDataSet(other.get());
    CheckModelMatchesTable(model, *other);
    // After SetDataSet the old table's changes no longer reach the model, which keeps the other
    // table's single row.
    t->Append();  // no longer observed
    t->Post();
    QCOMPARE(model.rowCount(), 1);
    model.SetDataSet(nullptr);
    QCOMPARE(model.columnCount(), 0);
  }
};

// Creates the application object and runs every private slot of the test class in turn.
QTEST_MAIN(TestMemDataModel)
#include "tst_MemDataModel.moc"
