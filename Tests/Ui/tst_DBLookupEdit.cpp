// The data-aware drop-down list: choosing an entry stores its key in the bound field at once, the
// field's value shows as its entry, Del empties the field, the list is filled by its owner just
// before it opens and sized by its rows and its widest text, and in assisting mode a typed value
// that is not in the list is stored and reported once it is entered. Also the data-aware check box.
#include "Source/Components/DBCheckBox_Prj.h"
#include "Source/Components/DBLookupEdit_Prj.h"
#include "Source/Data/MemData_RV.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QtTest>
#include <memory>

namespace {

// The one-row table a dialog keeps its choice in: a key (integer) and a text.
std::unique_ptr<TMemData> ParamsRow() {
  auto t = std::make_unique<TMemData>("ParamsMemData");
  t->AddField("StyleID", ftInteger);
  t->AddField("Text", ftString, 100);
  t->AddField("Flag", ftBoolean);
  t->Open();
  t->Append();
  t->Post();
  return t;
}

// A list of n rows: ID 1..n, DisplayText "<prefix><ID>".
std::unique_ptr<TMemData> KeyedList(int n, const QString& prefix = "Style ") {
  auto t = std::make_unique<TMemData>("Styles");
  t->AddField("ID", ftInteger);
  t->AddField("DisplayText", ftString, 200);
  t->Open();
  for (int i = 1; i <= n; ++i) {
    t->Append();
    t->FieldByName("ID").SetValue(i);
    t->FieldByName("DisplayText").SetValue(prefix + QString::number(i));
    t->Post();
  }
  return t;
}

void Bind(TrvDBLookupEdit& edit, TMemData& params, TMemData& list, const QString& field = "StyleID") {
  edit.SetKeyFieldName("ID");
  edit.SetListFieldName("DisplayText");
  edit.SetListSource(&list);
  edit.SetDataSource(&params);
  edit.SetDataField(field);
}

}  // namespace

class TestDBLookupEdit : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void choosingStoresTheKey() {
    auto params = ParamsRow();
    auto list = KeyedList(4);
    TrvDBLookupEdit edit;
    int changes = 0;
    edit.OnChange = [&] { ++changes; };
    Bind(edit, *params, *list);
    QCOMPARE(edit.count(), 4);
    QCOMPARE(edit.currentIndex(), -1);  // NULL shows nothing
    edit.show();
    Q_EMIT edit.activated(2);  // the user picks "Style 3"
    QCOMPARE(params->State(), dsBrowse);
    QCOMPARE(params->FieldByName("StyleID").Value(), QVariant(3));
    QCOMPARE(changes, 1);
    // A value set in the table shows as its entry.
    params->Edit();
    params->FieldByName("StyleID").SetValue(4);
    params->Post();
    QCOMPARE(edit.currentText(), QStringLiteral("Style 4"));
  }

  void rowBeingInsertedIsEdited() {
    // A dialog's row may still be in insert state, the table otherwise empty.
    TMemData params("ParamsMemData");
    params.AddField("StyleID", ftInteger).Required = true;
    params.Open();
    params.Append();
    auto list = KeyedList(3);
    TrvDBLookupEdit edit;
    Bind(edit, params, *list);
    edit.show();
    Q_EMIT edit.activated(1);
    QCOMPARE(params.State(), dsInsert);
    QCOMPARE(params.FieldByName("StyleID").Value(), QVariant(2));
    QCOMPARE(params.FirstMissingRequired(), nullptr);
    QCOMPARE(edit.currentText(), QStringLiteral("Style 2"));
    edit.setFocus();
    QTest::keyClick(&edit, Qt::Key_Delete);
    QCOMPARE(params.FirstMissingRequired(), &params.FieldByName("StyleID"));
    QCOMPARE(TMemData::RequiredFieldMessage(params.FieldByName("StyleID")), QStringLiteral("Field 'StyleID' must have a value"));
  }

  void deleteKeyEmptiesTheField_data() {
    QTest::addColumn<bool>("assisting");
    QTest::newRow("drop-down list") << false;
    QTest::newRow("assisting edit") << true;
  }

  void deleteKeyEmptiesTheField() {
    QFETCH(bool, assisting);
    auto params = ParamsRow();
    auto list = KeyedList(3);
    TrvDBLookupEdit edit;
    edit.SetAssisting(assisting);
    Bind(edit, *params, *list);
    params->Edit();
    params->FieldByName("StyleID").SetValue(2);
    params->Post();
    edit.show();
    edit.setFocus();
    // The key goes where the user's keys go: the edit of an assisting control, else the list.
    QWidget* keys = assisting ? static_cast<QWidget*>(edit.lineEdit()) : &edit;
    QTest::keyClick(keys, Qt::Key_Delete);
    QVERIFY(params->FieldByName("StyleID").IsNull());
    QCOMPARE(edit.currentText(), QString());
    // Without CanDeleteText the key does not clear.
    params->Edit();
    params->FieldByName("StyleID").SetValue(2);
    params->Post();
    edit.SetCanDeleteText(false);
    QTest::keyClick(keys, Qt::Key_Delete);
    QCOMPARE(params->FieldByName("StyleID").Value(), QVariant(2));
  }

  void listSizing_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<int>("shownRows");
    QTest::addColumn<bool>("asWideAsTheControl");
    QTest::newRow("3 rows of short texts") << 3 << "S" << 3 << true;
    QTest::newRow("40 rows") << 40 << "S" << 15 << true;
    QTest::newRow("wide texts") << 5 << QString(60, QLatin1Char('W')) << 5 << false;
  }

  void listSizing() {
    QFETCH(int, rows);
    QFETCH(QString, prefix);
    QFETCH(int, shownRows);
    QFETCH(bool, asWideAsTheControl);
    auto params = ParamsRow();
    auto list = KeyedList(rows, prefix);
    TrvDBLookupEdit edit;
    Bind(edit, *params, *list);
    edit.setFixedWidth(200);
    edit.show();
    list->SetRecNo(2);
    edit.showPopup();
    QCOMPARE(edit.DropDownRows(), shownRows);
    const int widest = edit.fontMetrics().horizontalAdvance(prefix + QString::number(rows));
    QCOMPARE(edit.DropDownWidth(), asWideAsTheControl ? 200 : widest + TrvDBLookupEdit::ListWidthMargin);
    QVERIFY(edit.view()->minimumWidth() >= edit.DropDownWidth());
    QCOMPARE(list->RecNo(), 2);  // measuring does not move the list
    edit.hidePopup();
  }

  void ownerFillsTheListBeforeItOpens() {
    auto params = ParamsRow();
    auto list = TrvDBLookupEdit::CreateTextList({});
    TrvDBLookupEdit edit;
    edit.SetAssisting(true);
    edit.SetKeyFieldName(TrvDBLookupEdit::TextListField);
    edit.SetListFieldName(TrvDBLookupEdit::TextListField);
    edit.SetListSource(list.get());
    edit.SetDataSource(params.get());
    edit.SetDataField("Text");
    int populates = 0, drops = 0, closes = 0;
    edit.OnChanceToPopulateDropDown = [&] {
      ++populates;
      TrvDBLookupEdit::SetTextList(*list, {"ID", "Name", QString("Call %1").arg(populates)});
    };
    edit.OnDropDown = [&] { ++drops; };
    edit.OnCloseUp = [&] { ++closes; };
    QCOMPARE(edit.count(), 0);
    edit.show();
    edit.showPopup();
    edit.hidePopup();
    edit.showPopup();
    QCOMPARE(populates, 2);
    QCOMPARE(drops, 2);
    QVERIFY(closes >= 1);
    QStringList items;
    for (int i = 0; i < edit.count(); ++i) items << edit.itemText(i);
    QCOMPARE(items, (QStringList{"ID", "Name", "Call 2"}));
    edit.hidePopup();
  }

  void assistingStoresTypedText() {
    auto params = ParamsRow();
    auto list = TrvDBLookupEdit::CreateTextList({"Country", "Payment"});
    TrvDBLookupEdit edit;
    edit.SetAssisting(true);
    edit.SetKeyFieldName(TrvDBLookupEdit::TextListField);
    edit.SetListFieldName(TrvDBLookupEdit::TextListField);
    edit.SetListSource(list.get());
    edit.SetDataSource(params.get());
    edit.SetDataField("Text");
    QStringList entered;
    edit.OnChange = [&] { entered << params->FieldByName("Text").AsString(); };
    edit.show();
    edit.lineEdit()->setFocus();
    QTest::keyClicks(edit.lineEdit(), "Nowhere");
    // Typing goes into the field as it is typed; the owner hears of it once it is entered.
    QCOMPARE(params->FieldByName("Text").AsString(), QStringLiteral("Nowhere"));
    QVERIFY(entered.isEmpty());
    edit.CommitTyping();
    edit.CommitTyping();
    QCOMPARE(entered, QStringList{"Nowhere"});
    // Choosing an entry of the list enters it too.
    Q_EMIT edit.activated(1);
    QCOMPARE(entered, (QStringList{"Nowhere", "Payment"}));
    QCOMPARE(edit.currentText(), QStringLiteral("Payment"));
  }

  void checkBoxStoresTrueAndFalse() {
    auto params = ParamsRow();
    TrvDBCheckBox box("Only from cursor");
    box.SetDataSource(params.get());
    box.SetDataField("Flag");
    QVERIFY(!box.isChecked());  // NULL shows unticked
    QVERIFY(params->FieldByName("Flag").IsNull());
    box.show();
    box.click();
    QCOMPARE(params->FieldByName("Flag").Value(), QVariant(true));
    box.click();
    QCOMPARE(params->FieldByName("Flag").Value(), QVariant(false));
    params->Edit();
    params->FieldByName("Flag").SetValue(true);
    params->Post();
    QVERIFY(box.isChecked());
  }
};

QTEST_MAIN(TestDBLookupEdit)
#include "tst_DBLookupEdit.moc"
