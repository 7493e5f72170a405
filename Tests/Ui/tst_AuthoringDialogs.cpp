// The windows of the lookup and text commands, shown by the catalogue's actions over real SQLite
// files and driven through their own controls: the hand-made lookup (its lists, the suggestion
// from a reference, the required-field messages), the chooser of Edit and Delete Lookup, the
// review of proposed lookups, the text style choice and the sub-string replacement.
#include "Common/CompareFixture.h"

#include "Library/Widgets/quenbyFlexGroupBox.h"

#include "Source/Components/DBCheckBox_Prj.h"
#include "Source/Components/DBEdit_Prj.h"
#include "Source/Components/DBLookupEdit_Prj.h"
#include "Source/Components/DBMemo_Prj.h"
#include "Source/Components/Grid_Prj.h"
#include "Source/Entities/RVObject_RV.h"
#include "Source/Logic/FindLookups_Prj.h"
#include "Source/Logic/TextStyleCommands_Prj.h"
#include "Source/UI/AddLookupF_Prj.h"
#include "Source/UI/AuthoringDialogs_RV.h"
#include "Source/UI/AutoAddLookupsF_Prj.h"
#include "Source/UI/EditLookupsF_Prj.h"
#include "Source/UI/EditRemoveSubStringF_Prj.h"
#include "Source/UI/EditTextStylesF_Prj.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <functional>
#include <memory>

namespace {

// Runs act on the dialog of class T once it is shown modally. Every act closes its dialog; one
// that failed half-way leaves it open, and it is closed for it, so the test fails instead of
// waiting.
template <class T>
void WhenShown(std::function<void(T*)> act, int triesLeft = 1000) {
  // Polls every 10 ms on the application object, so the check runs inside the modal event loop the
  // action starts; with the default of 1000 tries it stops looking after roughly ten seconds.
  QTimer::singleShot(10, qApp, [act, triesLeft] {
    // Only the active modal widget is examined, and qobject_cast gives null for another class, so
    // a modal window of a different type keeps the poll going instead of being acted on.
    if (auto* form = qobject_cast<T*>(QApplication::activeModalWidget()); form && form->isVisible()) {
      act(form);
      // The guard timer is parented to the form, so it goes away with it; if act returned early
      // with the dialog still up, as a failed QVERIFY inside the lambda does, reject ends the
      // modal loop a second later.
      QTimer::singleShot(1000, form, [form] {
        if (form->isVisible()) form->reject();
      });
      return;
    }
    // Each retry schedules a fresh single shot with one try fewer, copying act into the new
    // lambda.
    if (triesLeft > 0) WhenShown<T>(act, triesLeft - 1);
  });
}

// Types text into an assisting lookup edit and leaves it, as the user does.
void Type(TrvDBLookupEdit* edit, const QString& text) {
  // Selecting all and pressing Delete clears what the edit already holds, so the text replaces it
  // instead of being appended.
  edit->lineEdit()->selectAll();
  QTest::keyClick(edit->lineEdit(), Qt::Key_Delete);
  QTest::keyClicks(edit->lineEdit(), text);
  // CommitTyping is what reports the typed value to the owner; the keystrokes alone only write it
  // into the bound field.
  edit->CommitTyping();
}

// Entry texts in list order; a list with no entries gives an empty QStringList.
QStringList Items(const TrvDBLookupEdit* edit) {
  QStringList items;
  for (int i = 0; i < edit->count(); ++i) items << edit->itemText(i);
  return items;
}

// Payment refers to Country and PaymentMethod; each table is an item of its own.
struct TPaymentSetup {
  // The same SQL is run on source and target below, so both SQLite sides hold identical tables and
  // rows.
  TCompareFixture f{cbSqliteEngine};
  QString field = QStringLiteral("Notes");
  std::unique_ptr<TAuthoringDialogs> windows;

  // paymentKind sets the node kind of the Payment item only; Country and PaymentMethod are always
  // MergeSetupItem, and addLookupThroughTheDialog passes PossibleMergeItem.
  explicit TPaymentSetup(int paymentKind = NodeKind::MergeSetupItem) {
    // PaymentMethod's key is PaymentMethodID and its text column DisplayText, unlike the other
    // tables; of the Notes values only row 1 ends in "Ltd.", row 3 begins with it and row 2 is
    // NULL.
    const QString sql =
        "CREATE TABLE Payment (ID INTEGER PRIMARY KEY, CountryId INTEGER, PaymentMethodId INTEGER, Notes VARCHAR(40));"
        "CREATE TABLE Country (ID INTEGER PRIMARY KEY, Name VARCHAR(40));"
        "CREATE TABLE PaymentMethod (PaymentMethodID INTEGER PRIMARY KEY, DisplayText VARCHAR(40));"
        "INSERT INTO Payment VALUES (1, 1, 1, 'paid by card Ltd.'), (2, 2, 1, NULL), (3, 1, 1, 'Ltd. first');";
    f.RunSource(sql);
    f.RunTarget(sql);
    for (const char* table : {"Payment", "Country", "PaymentMethod"}) {
      const QString name = QString::fromLatin1(table);
      // Items are added in the order Payment, Country, PaymentMethod, so Payment is item 0, which
      // Payment() relies on.
      TMergeItemBase& item = f.AddItem(name, "SELECT * FROM " + name, "SELECT * FROM " + name, "ID",
                                       name == "Payment" ? paymentKind : int(NodeKind::MergeSetupItem));
      item.SetDestTableName(name);
      item.SetSourceTableName(name);
    }
    f.LoadProject();
    TFindLookup::RegisterActions(f.actions);
    TTextStyleCommands::RegisterActions(f.actions);
    // windows is declared last, so it is destroyed before field and f; its callback captures this
    // and reads field each time it is called, so a test can change the focused field.
    windows = std::make_unique<TAuthoringDialogs>(f.dm, nullptr, [this] { return field; });
  }

  // dynamic_cast yields null while item 0 is not a TMergeSetupItem; Lookups() checks for that
  // case.
  TMergeSetupItem* Payment() { return dynamic_cast<TMergeSetupItem*>(f.project.GetItem(0)); }
  // Adds a Lookup object on Payment that points at Country.ID with Name as display; an empty name
  // leaves the definition unnamed, so the chooser lists it by field and target.
  TRVLookupObject& AddDefinition(const QString& fieldName, const QString& name = QString()) {
    auto* lookup = static_cast<TRVLookupObject*>(Payment()->AddLookup(RVObjectType::Lookup));
    lookup->SetFieldName(fieldName);
    lookup->SetLookupTableName("Country");
    lookup->SetLookupKeyFieldName("ID");
    lookup->SetLookupDisplayFieldName("Name");
    lookup->SetName(name);
    return *lookup;
  }
  // One line per object of Payment as "LookupName: Field -> Table.Key: Display [Name]"; for
  // example AddDefinition("CountryId") alone reads ": CountryId -> Country.ID: Name []".
  QStringList Lookups() {
    QStringList texts;
    if (TMergeSetupItem* item = Payment())
      for (int i = 0; i < item->ObjectCount(); ++i) {
        auto* l = static_cast<TRVLookupObject*>(item->GetObject(i));
        texts << QStringLiteral("%1: %2 -> %3.%4: %5 [%6]")
                     .arg(l->LookupName(), l->FieldName(), l->LookupTableName(), l->LookupKeyFieldName(),
                          l->LookupDisplayFieldName(), l->Name());
      }
    return texts;
  }
  // "value|U" (U: marked for update) of the Notes column of the target rows, in row order.
  QStringList Notes() {
    // Reads the target table held by the data module, which the text commands change in place; the
    // tfUpdateField flag of a row adds "|U".
    const TMemData& t = f.dm.TargetTable();
    const int notes = t.FieldByName("Notes").Index();
    QStringList rows;
    for (int row = 0; row < t.RecordCount(); ++row)
      rows << (t.IsNullAt(row, notes) ? QStringLiteral("<null>") : t.DisplayTextAt(row, notes)) +
                  (t.BoolAt(row, TDM::tfUpdateField) ? QStringLiteral("|U") : QString());
    return rows;
  }
};

}  // namespace

class TestAuthoringDialogs : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void addLookupThroughTheDialog();
  void addLookupRequiredFields_data();
  void addLookupRequiredFields();
  void referenceThatNamesNoItem();
  void advancedPanel();
  void editLookupThroughChooser();
  void deleteLookupThroughChooser();
  void chooserWithoutDefinitions();
  void reviewOfProposals_data();
  void reviewOfProposals();
  void reviewWithoutProposals();
  void textStyleDialog();
  void replaceDialog();
  void replaceDialogCancelled();
  void windowsGoWithTheirOwner();
};

// Walks the whole Add Lookup form: reads its lists, types a field and a reference, uses the
// suggestion, opens the key and display lists, picks Name, names the definition and confirms.
void TestAuthoringDialogs::addLookupThroughTheDialog() {
  TPaymentSetup s(NodeKind::PossibleMergeItem);
  QString title, suggestionBefore, suggestionAfter, tableAfterUse;
  QStringList fields, references, tables, keys, displays, labels;
  WhenShown<TAddLookupForm>([&](TAddLookupForm* form) {
    title = form->windowTitle();
    // Visible labels are gathered in child order, leaving out the suggestion label, whose text
    // changes while typing.
    for (QLabel* label : form->findChildren<QLabel*>())
      if (label->isVisibleTo(form) && label != form->SuggestionLabel()) labels << label->text();
    fields = Items(form->FieldNameEdit());
    references = Items(form->LookupNameEdit());
    tables = Items(form->LookupTableNameEdit());
    QCOMPARE(form->LookupKeyFieldNameEdit()->currentText(), QStringLiteral("ID"));
    QCOMPARE(form->LookupDisplayFieldNameEdit()->currentText(), QStringLiteral("Name"));
    QCOMPARE(form->FieldNameEdit()->width(), 300);
    Type(form->FieldNameEdit(), "CountryId");
    // Read after only the target field is typed: with no reference yet the label shows "-none-".
    suggestionBefore = form->SuggestionLabel()->text();
    Type(form->LookupNameEdit(), "Country");
    suggestionAfter = form->SuggestionLabel()->text();
    // "<< Use" copies the suggested table, Country, into the lookup table edit, as tableAfterUse
    // then shows.
    form->UseButton()->click();
    tableAfterUse = form->LookupTableNameEdit()->currentText();
    // The key and display lists are read from the lookup table as they open.
    form->LookupKeyFieldNameEdit()->showPopup();
    keys = Items(form->LookupKeyFieldNameEdit());
    form->LookupKeyFieldNameEdit()->hidePopup();
    form->LookupDisplayFieldNameEdit()->showPopup();
    displays = Items(form->LookupDisplayFieldNameEdit());
    form->LookupDisplayFieldNameEdit()->hidePopup();
    // Emitting activated(1) picks the second entry, "Name", as a click on it would.
    Q_EMIT form->LookupDisplayFieldNameEdit()->activated(1);
    form->NameEdit()->setFocus();
    QTest::keyClicks(form->NameEdit(), "Countries");
    form->OkButton()->click();
  });
  // Execute shows the modal form; the polling timer fires inside that modal loop, so every
  // captured value is set by the time Execute returns.
  QVERIFY(s.f.actions.Execute("AddLookupAction"));
  QCOMPARE(title, QStringLiteral("Add Lookup"));
  QCOMPARE(labels,
           (QStringList{"On Target Field", "Lookup Reference (Optional) (Name of Another Table Setup Item)", "Lookup Table Name",
                        "Lookup Key Field Name", "Lookup Display Field Name", "Name of this Lookup Definition (Optional)"}));
  // Payment's columns in table order.
  QCOMPARE(fields, (QStringList{"ID", "CountryId", "PaymentMethodId", "Notes"}));
  QCOMPARE(references, (QStringList{"Payment", "Country", "PaymentMethod"}));
  QCOMPARE(tables, (QStringList{"Payment", "Country", "PaymentMethod"}));
  QCOMPARE(suggestionBefore, QStringLiteral("-none-"));
  QCOMPARE(suggestionAfter, QStringLiteral("Country"));
  QCOMPARE(tableAfterUse, QStringLiteral("Country"));
  QCOMPARE(keys, (QStringList{"ID", "Name"}));
  QCOMPARE(displays, (QStringList{"ID", "Name"}));
  // The suggested item became real; the lookup name holds the item's own name.
  QVERIFY(s.Payment());
  QCOMPARE(s.Lookups(), QStringList{"Payment: CountryId -> Country.ID: Name [Countries]"});
  QCOMPARE(s.f.dialogs.UnexpectedCount(), 0);
}

// Each row names the edit to empty by its object name without the "Edit" suffix, and the error
// text the form must report for it.
void TestAuthoringDialogs::addLookupRequiredFields_data() {
  QTest::addColumn<QString>("emptied");
  QTest::addColumn<QString>("message");
  QTest::newRow("target field") << "FieldName"
                                << "Field 'On Target Field' must have a value.";
  QTest::newRow("lookup table") << "LookupTableName"
                                << "Field 'Lookup Table Name' must have a value.";
  QTest::newRow("key field") << "LookupKeyFieldName"
                             << "Field 'Lookup Key Field Name' must have a value.";
  QTest::newRow("display field") << "LookupDisplayFieldName"
                                 << "Field 'Lookup Display Field Name' must have a value.";
}

// Only the two typed fields are filled here; key and display start as ID and Name, as the first
// test checks, so exactly the emptied field is missing.
void TestAuthoringDialogs::addLookupRequiredFields() {
  QFETCH(QString, emptied);
  QFETCH(QString, message);
  TPaymentSetup s;
  bool stayedOpen = false;
  WhenShown<TAddLookupForm>([&](TAddLookupForm* form) {
    Type(form->FieldNameEdit(), "CountryId");
    Type(form->LookupTableNameEdit(), "Country");
    // The object name is built from the row, for example "LookupTableName" + "Edit"; QVERIFY fails
    // the row if no such child exists.
    TrvDBLookupEdit* edit = form->findChild<TrvDBLookupEdit*>(emptied + "Edit");
    QVERIFY(edit);
    edit->lineEdit()->setFocus();
    QTest::keyClick(edit->lineEdit(), Qt::Key_Delete);  // Del empties the field
    form->OkButton()->click();
    // The form must still be visible after a refused OK; reject then closes it so Execute can
    // return.
    stayedOpen = form->isVisible();
    form->reject();
  });
  // The expected message is answered in advance with OK; its type is checked as an error
  // afterwards.
  s.f.dialogs.AnswerMessage(mrOk, false, message);
  QVERIFY(s.f.actions.Execute("AddLookupAction"));
  QVERIFY(stayedOpen);
  QCOMPARE(s.f.MessageTexts(), QStringList{message});
  QCOMPARE(s.f.dialogs.Messages().first().Request.Type, mtError);
  // Nothing is added when OK is refused and the form is cancelled.
  QCOMPARE(s.Lookups(), QStringList{});
}

// A reference that names no item: the typed text stays, there is no suggestion, and an information
// notice is shown.
void TestAuthoringDialogs::referenceThatNamesNoItem() {
  TPaymentSetup s;
  QString reference, suggestion;
  WhenShown<TAddLookupForm>([&](TAddLookupForm* form) {
    Type(form->LookupNameEdit(), "Nowhere");
    reference = form->LookupNameEdit()->currentText();
    suggestion = form->SuggestionLabel()->text();
    // Without a suggestion "<< Use" only beeps.
    form->UseButton()->click();
    QCOMPARE(form->LookupTableNameEdit()->currentText(), QString());
    form->reject();
  });
  // The notice is matched word for word, so its text must stay exactly as the form words it.
  const QString notice =
      "Please be aware: the \"Lookup Reference (Optional) (Name of Another Table Setup Item)\" to a another "
      "item is not valid.";
  s.f.dialogs.AnswerMessage(mrOk, false, notice);
  QVERIFY(s.f.actions.Execute("AddLookupAction"));
  QCOMPARE(s.f.MessageTexts(), QStringList{notice});
  QCOMPARE(s.f.dialogs.Messages().first().Request.Type, mtInformation);
  QCOMPARE(reference, QStringLiteral("Nowhere"));  // the value stays
  QCOMPARE(suggestion, QStringLiteral("-none-"));
  QCOMPARE(s.Lookups(), QStringList{});
}

// Opens Edit Lookup once for each definition: index 0 has its own SQL query, index 1 has none.
void TestAuthoringDialogs::advancedPanel() {
  TPaymentSetup s;
  s.AddDefinition("CountryId").SetCustomLookupSQLQuery("SELECT ID, Name FROM Country");
  s.AddDefinition("PaymentMethodId");
  s.f.LoadProject();
  for (int chosen : {0, 1}) {
    bool panelShown = false, buttonShown = false, panelAfterClick = false, buttonAfterClick = true;
    QString query;
    // Both polls start before Execute; while the chooser is the active modal widget the
    // TAddLookupForm poll finds no match and retries until the edit form opens.
    WhenShown<TEditLookupsForm>([chosen](TEditLookupsForm* form) {
      form->List()->setCurrentRow(chosen);
      form->OkButton()->click();
    });
    WhenShown<TAddLookupForm>([&](TAddLookupForm* form) {
      panelShown = form->AdvancedPanel()->isVisible();
      buttonShown = form->AdvancedButton()->isVisible();
      query = form->CustomLookupSQLQueryMemo()->toPlainText();
      // Clicking Advanced shows the panel and hides the button, in both passes.
      form->AdvancedButton()->click();
      panelAfterClick = form->AdvancedPanel()->isVisible();
      buttonAfterClick = form->AdvancedButton()->isVisible();
      form->reject();
    });
    QVERIFY(s.f.actions.Execute("EditLookupAction"));
    // The panel shows from the start only for a definition with its own query.
    QCOMPARE(panelShown, chosen == 0);
    QCOMPARE(buttonShown, chosen != 0);
    QCOMPARE(query, chosen == 0 ? QStringLiteral("SELECT ID, Name FROM Country") : QString());
    QVERIFY(panelAfterClick);
    QVERIFY(!buttonAfterClick);
  }
}

void TestAuthoringDialogs::editLookupThroughChooser() {
  TPaymentSetup s;
  // The first definition is unnamed but has lookup name "Old"; the second has a name, so the
  // chooser lists the first by field and target and the second by its name.
  s.AddDefinition("CountryId").SetLookupName("Old");
  s.AddDefinition("PaymentMethodId", "Named definition");
  s.f.LoadProject();
  QString chooserTitle, dialogTitle, startField;
  QStringList entries;
  bool okEnabled = false, stayedOpen = false;
  WhenShown<TEditLookupsForm>([&](TEditLookupsForm* form) {
    chooserTitle = form->windowTitle();
    for (int i = 0; i < form->List()->count(); ++i) entries << form->List()->item(i)->text();
    okEnabled = form->OkButton()->isEnabled();
    // OK without a choice says so and keeps the chooser.
    form->OkButton()->click();
    stayedOpen = form->isVisible();
    form->List()->setCurrentRow(0);
    form->OkButton()->click();
  });
  WhenShown<TAddLookupForm>([&](TAddLookupForm* form) {
    dialogTitle = form->windowTitle();
    startField = form->FieldNameEdit()->currentText();
    // Only the display field of the chosen definition changes: after OK the first line of Lookups
    // ends in "ID []" while the second stays as it was.
    Type(form->LookupDisplayFieldNameEdit(), "ID");
    form->OkButton()->click();
  });
  // Answered in advance for the OK clicked before a row is chosen.
  s.f.dialogs.AnswerMessage(mrOk, false, "You must select a lookup definition.");
  QVERIFY(s.f.actions.Execute("EditLookupAction"));
  QCOMPARE(chooserTitle, QStringLiteral("Edit Lookup"));
  QCOMPARE(entries, (QStringList{"CountryId -> Country.ID: Name", "Named definition"}));
  QVERIFY(okEnabled);
  QVERIFY(stayedOpen);
  QCOMPARE(s.f.MessageTexts(), QStringList{"You must select a lookup definition."});
  QCOMPARE(dialogTitle, QStringLiteral("Edit Lookup"));
  QCOMPARE(startField, QStringLiteral("CountryId"));
  QCOMPARE(s.Lookups(),
           (QStringList{"Old: CountryId -> Country.ID: ID []", ": PaymentMethodId -> Country.ID: Name [Named definition]"}));
}

void TestAuthoringDialogs::deleteLookupThroughChooser() {
  TPaymentSetup s;
  s.AddDefinition("CountryId");
  s.AddDefinition("PaymentMethodId", "Named definition");
  s.f.LoadProject();
  // The modified flag is cleared after loading, so the check after deletion shows that the delete
  // itself set it.
  s.f.project.SetModified(false);
  // A double click chooses like OK.
  WhenShown<TEditLookupsForm>([](TEditLookupsForm* form) {
    // Row 1 is the named definition; after deleting it only the CountryId one remains.
    QListWidgetItem* item = form->List()->item(1);
    form->List()->setCurrentItem(item);
    Q_EMIT form->List()->itemDoubleClicked(item);
  });
  QVERIFY(s.f.actions.Execute("DeleteLookupAction"));
  QCOMPARE(s.Lookups(), QStringList{": CountryId -> Country.ID: Name []"});
  QVERIFY(s.f.project.IsModified());
  // Cancel deletes nothing.
  WhenShown<TEditLookupsForm>([](TEditLookupsForm* form) {
    form->List()->setCurrentRow(0);
    form->reject();
  });
  QVERIFY(s.f.actions.Execute("DeleteLookupAction"));
  // Still the one definition left by the first deletion.
  QCOMPARE(s.Lookups().size(), 1);
  QCOMPARE(s.f.dialogs.UnexpectedCount(), 0);
}

void TestAuthoringDialogs::chooserWithoutDefinitions() {
  TPaymentSetup s;
  // Start values are the opposite of the expected ones, so a poll that never ran fails the checks.
  bool okEnabled = true;
  int entries = -1;
  WhenShown<TEditLookupsForm>([&](TEditLookupsForm* form) {
    okEnabled = form->OkButton()->isEnabled();
    entries = form->List()->count();
    form->reject();
  });
  QVERIFY(s.f.actions.Execute("EditLookupAction"));
  QCOMPARE(entries, 0);
  QVERIFY(!okEnabled);
  QCOMPARE(s.f.dialogs.UnexpectedCount(), 0);
}

// The project-wide review shows one column more, "Add On Item", than the review for one item;
// action names are matched exactly as registered.
void TestAuthoringDialogs::reviewOfProposals_data() {
  QTest::addColumn<QString>("action");
  QTest::addColumn<QString>("title");
  QTest::addColumn<QStringList>("headers");
  QTest::newRow("project")
      << "AutoCreateLookupDefsProjectAction"
      << "Auto create lookup definitions for project"
      << QStringList{"Create",          "Add On Item",       "Merge Setup Item Reference", "Field Name",
                     "New Lookup Name", "Lookup Table Name", "Lookup Key Field Name",      "Lookup Display Field Name"};
  QTest::newRow("one item") << "AutoCreateLookupDefsTableActionAction"
                            << "Auto create lookup definitions for merge setup item"
                            << QStringList{"Create",
                                           "Merge Setup Item Reference",
                                           "Field Name",
                                           "New Lookup Name",
                                           "Lookup Table Name",
                                           "Lookup Key Field Name",
                                           "Lookup Display Field Name"};
}

void TestAuthoringDialogs::reviewOfProposals() {
  QFETCH(QString, action);
  QFETCH(QString, title);
  QFETCH(QStringList, headers);
  TPaymentSetup s;
  QString shownTitle;
  QStringList shownHeaders;
  int rows = 0;
  bool okEnabled = false;
  WhenShown<TAutoAddLookupsForm>([&](TAutoAddLookupsForm* form) {
    shownTitle = form->windowTitle();
    QTableView* view = form->Grid()->View();
    // Only visible columns count, so hidden model columns are left out of the headers.
    for (int c = 0; c < view->model()->columnCount(); ++c)
      if (!view->isColumnHidden(c)) shownHeaders << view->model()->headerData(c, Qt::Horizontal).toString();
    // Two proposals, one per reference of Payment: CountryId in row 0, PaymentMethodId in row 1.
    rows = view->model()->rowCount();
    okEnabled = form->OkButton()->isEnabled();
    // The user unticks the first proposal (CountryId) in its "Create" cell.
    QVERIFY(view->model()->setData(view->model()->index(0, 0), Qt::Unchecked, Qt::CheckStateRole));
    form->OkButton()->click();
  });
  QVERIFY(s.f.actions.Execute(action));
  QCOMPARE(shownTitle, title);
  QCOMPARE(shownHeaders, headers);
  QCOMPARE(rows, 2);
  QVERIFY(okEnabled);
  // Only the still-ticked proposal becomes a definition; its key and display come from
  // PaymentMethod's own columns, PaymentMethodID and DisplayText.
  QCOMPARE(s.Lookups(), QStringList{"PaymentMethod: PaymentMethodId -> PaymentMethod.PaymentMethodID: DisplayText []"});
  QCOMPARE(s.f.dialogs.UnexpectedCount(), 0);
}

void TestAuthoringDialogs::reviewWithoutProposals() {
  TPaymentSetup s;
  // Country refers to nothing: the review has no rows and only Cancel.
  s.f.LoadProject(1);
  bool okEnabled = true;
  WhenShown<TAutoAddLookupsForm>([&](TAutoAddLookupsForm* form) {
    okEnabled = form->OkButton()->isEnabled();
    form->OkButton()->click();  // ignored while disabled
    if (form->isVisible()) form->reject();
  });
  QVERIFY(s.f.actions.Execute("AutoCreateLookupDefsTableActionAction"));
  QVERIFY(!okEnabled);
  QCOMPARE(s.Lookups(), QStringList{});
}

void TestAuthoringDialogs::textStyleDialog() {
  TPaymentSetup s;
  // Source and target are opened so Notes has rows to change; UpdateActions refreshes the actions
  // after opening.
  s.f.OpenSource();
  s.f.OpenTarget();
  s.f.actions.UpdateActions();
  QString title, label;
  QStringList styles;
  int editWidth = 0;
  bool stayedOpen = false;
  WhenShown<TEditTextStylesForm>([&](TEditTextStylesForm* form) {
    title = form->windowTitle();
    label = form->StyleLabel()->text();
    styles = Items(form->StyleEdit());
    editWidth = form->StyleEdit()->width();
    // OK without a choice: the required-field message, and the dialog stays.
    form->OkButton()->click();
    stayedOpen = form->isVisible();
    Q_EMIT form->StyleEdit()->activated(8);  // "APPLYING A TEXT FORMATTING STYLE, EASILY"
    form->OkButton()->click();
  });
  s.f.dialogs.AnswerMessage(mrOk, false, "Field 'Style' must have a value.");
  QVERIFY(s.f.actions.Execute("ApplyTextStyleAction"));
  QCOMPARE(title, QStringLiteral("Apply a Text Style (for current column).."));
  QCOMPARE(label, QStringLiteral("Style"));
  // Twelve styles, entry 0 as written and entry 8 all in capitals.
  QCOMPARE(styles.size(), 12);
  QCOMPARE(styles.first(), QStringLiteral("Applying a text formatting style, easily"));
  QCOMPARE(styles.at(8), QStringLiteral("APPLYING A TEXT FORMATTING STYLE, EASILY"));
  QCOMPARE(editWidth, 500);
  QVERIFY(stayedOpen);
  QCOMPARE(s.f.MessageTexts(), QStringList{"Field 'Style' must have a value."});
  // The style is applied to each non-null Notes value and those rows are marked for update; the
  // NULL row stays NULL and unmarked.
  QCOMPARE(s.Notes(), (QStringList{"PAID BY CARD LTD.|U", "<null>", "LTD. FIRST|U"}));
}

void TestAuthoringDialogs::replaceDialog() {
  TPaymentSetup s;
  s.f.OpenSource();
  s.f.OpenTarget();
  s.f.actions.UpdateActions();
  QString title, scope;
  QStringList boxes, hidden;
  WhenShown<TEditRemoveSubStringForm>([&](TEditRemoveSubStringForm* form) {
    title = form->windowTitle();
    scope = form->ScopeGroupBox()->title();
    // Each data-aware check box goes to the visible or the hidden list by whether it shows within
    // the form; each one must start unticked.
    for (TrvDBCheckBox* box : form->findChildren<TrvDBCheckBox*>()) {
      (box->isVisibleTo(form) ? boxes : hidden) << box->text();
      QVERIFY(!box->isChecked());
    }
    form->SubStringEdit()->setFocus();
    QTest::keyClicks(form->SubStringEdit(), "Ltd.");
    // "Copy from above" starts the replacement from the text to find; "Clear" empties it.
    form->CopyFromAboveButton()->click();
    QCOMPARE(form->ReplaceWithEdit()->text(), QStringLiteral("Ltd."));
    form->ClearButton()->click();
    QCOMPARE(form->ReplaceWithEdit()->text(), QString());
    form->ReplaceWithEdit()->setFocus();
    QTest::keyClicks(form->ReplaceWithEdit(), "Limited");
    // Ticks "Only if at end of text", looked up by its name "OnlyIfEnd".
    form->CheckBox("OnlyIfEnd")->click();
    form->OkButton()->click();
  });
  QVERIFY(s.f.actions.Execute("ReplaceSubStringAction"));
  QCOMPARE(title, QStringLiteral("Replace Sub Strings (for current column)"));
  QCOMPARE(scope, QStringLiteral("Scope"));
  // The four scope boxes are visible in child order; case sensitivity and prompting exist but are
  // hidden.
  QCOMPARE(boxes, (QStringList{"Only if at beginning of text", "Only if at end of text",
                               "Only if not beginning and not end of text", "Only from cursor"}));
  QCOMPARE(hidden, (QStringList{"Case sensitive", "Prompt on replace"}));
  // Only the value that ends in the text changes.
  QCOMPARE(s.Notes(), (QStringList{"paid by card Limited|U", "<null>", "Ltd. first"}));
  QCOMPARE(s.f.dialogs.UnexpectedCount(), 0);
}

void TestAuthoringDialogs::replaceDialogCancelled() {
  TPaymentSetup s;
  s.f.OpenSource();
  s.f.OpenTarget();
  s.f.actions.UpdateActions();
  WhenShown<TEditRemoveSubStringForm>([](TEditRemoveSubStringForm* form) {
    QTest::keyClicks(form->SubStringEdit(), "Ltd.");
    form->reject();
  });
  QVERIFY(s.f.actions.Execute("ReplaceSubStringAction"));
  // After Cancel no value changes and no row is marked for update, even though text was typed.
  QCOMPARE(s.Notes(), (QStringList{"paid by card Ltd.", "<null>", "Ltd. first"}));
}

void TestAuthoringDialogs::windowsGoWithTheirOwner() {
  {
    TCompareFixture f(cbSqliteEngine);
    // Constructing TAuthoringDialogs installs the hooks of both command classes, with the given
    // callback as FocusedTargetField.
    TAuthoringDialogs windows(f.dm, nullptr, [] { return QStringLiteral("Notes"); });
    QVERIFY(TFindLookup::Hooks().Review && TFindLookup::Hooks().EditDefinition && TFindLookup::Hooks().Choose);
    QVERIFY(TTextStyleCommands::Hooks().ChooseStyle && TTextStyleCommands::Hooks().EditReplaceParams);
    QCOMPARE(TTextStyleCommands::Hooks().FocusedTargetField(), QStringLiteral("Notes"));
  }
  // Gone: the commands are back on their stand-ins.
  QVERIFY(!TFindLookup::Hooks().Review && !TFindLookup::Hooks().EditDefinition && !TFindLookup::Hooks().Choose);
  QVERIFY(!TTextStyleCommands::Hooks().FocusedTargetField && !TTextStyleCommands::Hooks().ChooseStyle);
  {
    TCompareFixture f(cbSqliteEngine);
    // Without windows (the screenshot tour) only the focused field is installed.
    TAuthoringDialogs windows(
        f.dm, nullptr, [] { return QStringLiteral("Notes"); }, false);
    QVERIFY(TTextStyleCommands::Hooks().FocusedTargetField);
    QVERIFY(!TFindLookup::Hooks().Review && !TTextStyleCommands::Hooks().ChooseStyle);
  }
}

// QTEST_MAIN creates the QApplication the dialogs and timers need; the moc include supplies the
// Q_OBJECT code.
QTEST_MAIN(TestAuthoringDialogs)
#include "tst_AuthoringDialogs.moc"
