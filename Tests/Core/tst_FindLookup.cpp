// Automatic lookup discovery: the name functions, item finding, discovery on real SQLite target
// files, adding definitions from proposal rows, the five lookup commands and the command line.
#include "Common/CompareFixture.h"
#include "Library/quenbyExceptions.h"
#include "Source/Entities/PossibleMergeItem_RV.h"
#include "Source/Entities/RVObject_RV.h"
#include "Source/Logic/FindLookups_Prj.h"

// The command-line unit is not part of the core library; its one function is compiled here.
#include "Source/App/CliLookups_RV.cpp"
#include "Source/System/ExtraObjects/PrjIniFileSaver_Prj.h"

#include <QtTest>

namespace {

// "name|destTable" or "name|destTable|destQuery"; the query defaults to SELECT * FROM destTable.
TMergeItemBase& AddItemSpec(TCompareFixture& f, const QString& spec, int kind = NodeKind::MergeSetupItem) {
  // parts.value(1) returns an empty string when the spec has no '|'. "|NoName" gives an item with
  // an empty name, and "NoTable|" gives an empty table.
  const QStringList parts = spec.split('|');
  const QString table = parts.value(1);
  // The third part, when present, replaces the default query verbatim.
  const QString query = parts.size() > 2 ? parts[2] : "SELECT * FROM " + table;
  // The same query is passed twice, and "ID" is passed as the fourth argument.
  TMergeItemBase& item = f.AddItem(parts[0], query, query, "ID", kind);
  // The source and target table names are set to the same table.
  item.SetDestTableName(table);
  item.SetSourceTableName(table);
  return item;
}

// The payment set-up: Payment refers to Country and PaymentMethod.
void PaymentSetup(TCompareFixture& f, int paymentKind = NodeKind::MergeSetupItem) {
  // The DDL runs on both sides. PaymentMethod's key column is PaymentMethodID and it has no Name
  // column, so its proposal uses PaymentMethodID and DisplayText instead of ID and Name.
  const QString sql =
      "CREATE TABLE Payment (ID INTEGER PRIMARY KEY, CountryId INTEGER, PaymentMethodId INTEGER, Notes VARCHAR(20));"
      "CREATE TABLE Country (ID INTEGER PRIMARY KEY, Name VARCHAR(40));"
      "CREATE TABLE PaymentMethod (PaymentMethodID INTEGER PRIMARY KEY, DisplayText VARCHAR(40));";
  f.RunSource(sql);
  f.RunTarget(sql);
  AddItemSpec(f, "Payment|Payment", paymentKind);
  AddItemSpec(f, "Country|Country");
  AddItemSpec(f, "PaymentMethod|PaymentMethod");
  // The project is loaded only after all three items exist.
  f.LoadProject();
}

// Every definition made here points at Country.ID and shows Name. Only the field and the optional
// Name vary, and LookupName is never set, so it stays empty.
TRVLookupObject& AddDefinition(TMergeItemBase& item, const QString& field, const QString& name = QString()) {
  // The static_cast assumes a TMergeSetupItem, and the callers only pass items built with
  // PaymentSetup's default kind.
  auto* lookup = static_cast<TRVLookupObject*>(static_cast<TMergeSetupItem&>(item).AddLookup(RVObjectType::Lookup));
  lookup->SetFieldName(field);
  lookup->SetLookupTableName("Country");
  lookup->SetLookupKeyFieldName("ID");
  lookup->SetLookupDisplayFieldName("Name");
  lookup->SetName(name);
  return *lookup;
}

// Each definition becomes "LookupName: Field -> Table.Key: Display". Items that are not
// TMergeSetupItem, such as possible merge items, give an empty list.
QStringList LookupTexts(const TMergeItemBase* item) {
  QStringList texts;
  if (auto* real = dynamic_cast<const TMergeSetupItem*>(item))
    for (int i = 0; i < real->ObjectCount(); ++i) {
      auto* l = static_cast<TRVLookupObject*>(real->GetObject(i));
      texts << l->LookupName() + ": " + l->FieldName() + " -> " + l->LookupTableName() + "." + l->LookupKeyFieldName() + ": " +
                   l->LookupDisplayFieldName();
    }
  return texts;
}

// The destructor assigns default hooks to the shared Hooks(), so a hook installed by a test is
// removed even when a failed check returns from that test early.
struct THooksReset {
  ~THooksReset() { TFindLookup::Hooks() = TLookupDialogHooks(); }
};

}  // namespace

class TestFindLookup : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void restAfterFirstWord_data();
  void restAfterFirstWord();
  void selfCheckPasses();
  void baseName_data();
  void baseName();
  void findItem_data();
  void findItem();
  void noRowsQuery_data();
  void noRowsQuery();
  void discovery_data();
  void discovery();
  void proposalRowContents();
  void existingDefinitionNotProposedAgain();
  void addingMakesSuggestedItemReal();
  void autoCreateForItem();
  void autoCreateForItemWithBrokenQuery();
  void autoCreateForProjectGoesOnAfterAnError();
  void notRealItemMessage_data();
  void notRealItemMessage();
  void chooserAndDelete();
  void editLookup();
  void addLookup();
  void addLookupRequiredField();
  void dialogRules();
  void actionStates();
  void commandLine();
};

// tblCustomer gives Customer because the lower-case prefix ends at the first capital. AOLOnline
// gives Online because the capital run ends before the capital that starts "Online". Underscores
// also split words. Names without a second word give an empty string.
void TestFindLookup::restAfterFirstWord_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("expected");
  QTest::newRow("no name") << ""
                           << "";
  QTest::newRow("Abs") << "Abs"
                       << "";
  QTest::newRow("aBs") << "aBs"
                       << "";
  QTest::newRow("ABs") << "ABs"
                       << "";
  QTest::newRow("AolOnline") << "AolOnline"
                             << "Online";
  QTest::newRow("AOLOnline") << "AOLOnline"
                             << "Online";
  QTest::newRow("OnlineAOL") << "OnlineAOL"
                             << "AOL";
  QTest::newRow("AbsAbsAbs") << "AbsAbsAbs"
                             << "AbsAbs";
  QTest::newRow("prefix in lower case") << "tblCustomer"
                                        << "Customer";
  QTest::newRow("underscore before upper case") << "TBL_CUSTOMER"
                                                << "CUSTOMER";
  QTest::newRow("underscore before lower case") << "customer_name"
                                                << "name";
  QTest::newRow("one word") << "Customer"
                            << "";
  QTest::newRow("all upper case") << "CUSTOMER"
                                  << "";
}

void TestFindLookup::restAfterFirstWord() {
  QFETCH(QString, name);
  QFETCH(QString, expected);
  QCOMPARE(TFindLookup::RestAfterFirstWord(name), expected);
}

// The slot passes as long as SelfCheck returns without throwing.
void TestFindLookup::selfCheckPasses() { TFindLookup::SelfCheck(); }

// The suffix markers are removed wherever they occur, so Notes loses "No" and IDCardID loses both
// "ID"s. A name with no marker, or one left empty after removal, has no base name.
void TestFindLookup::baseName_data() {
  QTest::addColumn<QString>("column");
  QTest::addColumn<QString>("expected");  // "<none>" when there is no base name
  QTest::newRow("CountryID") << "CountryID"
                             << "Country";
  QTest::newRow("PaymentMethodId") << "PaymentMethodId"
                                   << "PaymentMethod";
  QTest::newRow("Notes merely contains No") << "Notes"
                                            << "tes";
  QTest::newRow("removed wherever it occurs") << "IDCardID"
                                              << "Card";
  QTest::newRow("Key") << "CustomerKey"
                       << "Customer";
  QTest::newRow("Number") << "OrderNumber"
                          << "Order";
  QTest::newRow("Nummer after Nr is not tried") << "KundeNummer"
                                                << "Kunde";
  QTest::newRow("case-sensitive") << "Countryid"
                                  << "<none>";
  QTest::newRow("no suffix") << "Name"
                             << "<none>";
  QTest::newRow("nothing but the suffix") << "ID"
                                          << "<none>";
}

void TestFindLookup::baseName() {
  QFETCH(QString, column);
  QFETCH(QString, expected);
  const std::optional<QString> base = TFindLookup::BaseName(column);
  QCOMPARE(base ? *base : QString("<none>"), expected);
}

// Items are matched in passes: name ignoring case, rest of the name, target table, then rest of
// the target table. Every item is tried in a pass before the next pass starts. So base "Country"
// finds item 1 by its name, although item 0's target table is Country.
void TestFindLookup::findItem_data() {
  QTest::addColumn<QStringList>("items");  // "name|destTable"
  QTest::addColumn<QString>("base");
  QTest::addColumn<int>("expected");  // position, -1 none
  const QStringList items = {"Customer|tblClient", "tblOrder|Orders", "X|Product", "Y|dboSupplier"};
  QTest::newRow("name, ignoring case") << items << "customer" << 0;
  QTest::newRow("rest of the name") << items << "ORDER" << 1;
  QTest::newRow("target table") << items << "product" << 2;
  QTest::newRow("rest of the target table") << items << "Supplier" << 3;
  QTest::newRow("rest of an earlier item's target table") << items << "Client" << 0;
  QTest::newRow("none") << items << "Invoice" << -1;
  QTest::newRow("an earlier pass wins over an earlier item") << QStringList{"Foo|Country", "Country|Land"} << "Country" << 1;
  QTest::newRow("empty names never match") << QStringList{"|", "|T"} << "" << -1;
  // Target tables read from a catalogue are stored quoted where the database needs it.
  QTest::newRow("quoted target table") << QStringList{"X|\"Order\""} << "order" << 0;
  // Quotes and brackets are stripped before matching. "[tblCountry]" has the rest "Country" and is
  // found at position 1.
  QTest::newRow("rest of a quoted target table") << QStringList{"X|\"tblOrder Lines\"", "Y|[tblCountry]"} << "Country" << 1;
}

void TestFindLookup::findItem() {
  QFETCH(QStringList, items);
  QFETCH(QString, base);
  QFETCH(int, expected);
  TPrjData project;
  for (const QString& spec : items) {
    // Each item is created against the project's value store, so positions follow the order of the
    // spec list.
    auto item = TMergeItemBase::CreateItem(NodeKind::MergeSetupItem, &project.Values(), &project);
    item->SetName(spec.section('|', 0, 0));
    item->SetDestTableName(spec.section('|', 1, 1));
    project.Add(std::move(item));
  }
  const TMergeItemBase* found = TFindLookup::FindItemForBaseName(project, base);
  // Index() is the item's 0-based position in the project.
  QCOMPARE(found ? found->Index() : -1, expected);
}

// Appending "0 = 1" keeps the column list but returns no rows. An existing upper-case WHERE
// condition is wrapped in parentheses, so an OR cannot bypass the added "AND 0 = 1". A lower-case
// "where" is not detected, so a second WHERE is appended.
void TestFindLookup::noRowsQuery_data() {
  QTest::addColumn<QString>("sql");
  QTest::addColumn<QString>("expected");
  QTest::newRow("plain") << "SELECT * FROM Payment"
                         << "SELECT * FROM Payment WHERE 0 = 1";
  QTest::newRow("WHERE clause wrapped") << "SELECT * FROM Payment WHERE Amount > 10 OR ID = 1"
                                        << "SELECT * FROM Payment WHERE  (Amount > 10 OR ID = 1) AND 0 = 1";
  QTest::newRow("lower-case where is not seen") << "SELECT * FROM P where x = 1"
                                                << "SELECT * FROM P where x = 1 WHERE 0 = 1";
}

void TestFindLookup::noRowsQuery() {
  QFETCH(QString, sql);
  QFETCH(QString, expected);
  QCOMPARE(TFindLookup::NoRowsQuery(sql), expected);
}

// Each case runs on both backends, and the row name is prefixed with the backend's name.
void TestFindLookup::discovery_data() {
  AddCompareBackendColumn();
  QTest::addColumn<QString>("ddl");
  QTest::addColumn<QStringList>("items");
  QTest::addColumn<QStringList>("expected");
  const QString payment = "CREATE TABLE Payment (ID INTEGER, CountryId INTEGER, Amount NUMERIC, Notes VARCHAR(10));";
  const auto row = [](const char* name, TCompareBackend backend) -> QTestData& {
    return QTest::newRow(qPrintable(CompareBackendName(backend) + ": " + name)) << backend;
  };
  for (TCompareBackend b : {cbSqliteEngine, cbOdbcSqlite}) {
    // CountryId gives base Country, which finds the Country item. The key is ID, the display
    // column is Name, and the lookup name is the base plus "Lookup".
    row("CountryId on Payment proposes Country", b)
        << payment + "CREATE TABLE Country (ID INTEGER, Name VARCHAR(40));" << QStringList{"Payment|Payment", "Country|Country"}
        << QStringList{"Payment: CountryId -> Country.ID: Name (CountryLookup)"};
    // Base "Parent" finds the analysed item itself, and a table is not proposed as its own lookup.
    row("ParentId on Parent not proposed", b) << "CREATE TABLE Parent (ID INTEGER, ParentId INTEGER, Name VARCHAR(20));"
                                              << QStringList{"Parent|Parent"} << QStringList{};
    row("WHERE clause wrapped", b) << payment + "CREATE TABLE Country (ID INTEGER, Name VARCHAR(40));"
                                   << QStringList{"Payment|Payment|SELECT * FROM Payment WHERE Amount > 10 OR ID = 1",
                                                  "Country|Country"}
                                   << QStringList{"Payment: CountryId -> Country.ID: Name (CountryLookup)"};
    row("Name preferred to DisplayText", b) << payment +
                                                   "CREATE TABLE Country (ID INTEGER, DisplayText VARCHAR(40), Name VARCHAR(40));"
                                            << QStringList{"Payment|Payment", "Country|Country"}
                                            << QStringList{"Payment: CountryId -> Country.ID: Name (CountryLookup)"};
    // Name is tried first. DisplayText is used only when the table has no Name column.
    row("DisplayText as last resort", b) << payment + "CREATE TABLE Country (ID INTEGER, DisplayText VARCHAR(40));"
                                         << QStringList{"Payment|Payment", "Country|Country"}
                                         << QStringList{"Payment: CountryId -> Country.ID: DisplayText (CountryLookup)"};
    // Columns named after the base, such as "Countryid" and "CountryName" compared without case,
    // win over ID and Name, and the proposal keeps the table's own spelling.
    row("base name columns preferred, in the table's case", b)
        << payment + "CREATE TABLE Country (ID INTEGER, COUNTRYid INTEGER, Name VARCHAR(9), countryNAME VARCHAR(9));"
        << QStringList{"Payment|Payment", "Country|Country"}
        << QStringList{"Payment: CountryId -> Country.COUNTRYid: countryNAME (CountryLookup)"};
    // Columns built from the analysed item's name, such as PaymentID and PaymentName, are tried
    // before those built from the base name.
    row("the analysed item's own name first", b)
        << payment + "CREATE TABLE Country (ID INTEGER, PaymentID INTEGER, Name VARCHAR(9), PaymentName VARCHAR(9));"
        << QStringList{"Payment|Payment", "Country|Country"}
        << QStringList{"Payment: CountryId -> Country.PaymentID: PaymentName (CountryLookup)"};
    row("no key column", b) << payment + "CREATE TABLE Country (Code INTEGER, Name VARCHAR(40));"
                            << QStringList{"Payment|Payment", "Country|Country"} << QStringList{};
    row("no display column", b) << payment + "CREATE TABLE Country (ID INTEGER, Title VARCHAR(40));"
                                << QStringList{"Payment|Payment", "Country|Country"} << QStringList{};
    // The base "Country" matches tblCountry by the rest of its name.
    row("item found by the rest of its name", b) << payment + "CREATE TABLE tblCountry (ID INTEGER, Name VARCHAR(40));"
                                                 << QStringList{"Payment|Payment", "tblCountry|tblCountry"}
                                                 << QStringList{"Payment: CountryId -> tblCountry.ID: Name (CountryLookup)"};
    // An unnamed item is described by its 1-based position and its target table. Payment is second
    // in the list, hence "#2".
    row("unnamed item shown by position and table", b)
        << payment + "CREATE TABLE Country (ID INTEGER, Name VARCHAR(40));" << QStringList{"Country|Country", "|Payment"}
        << QStringList{"#2 - target table \"Payment\": CountryId -> Country.ID: Name (CountryLookup)"};
    // Country's item also uses the Payment table, and a referenced item on the analysed table
    // gives no proposal.
    row("referenced item on the same table", b) << payment << QStringList{"Payment|Payment", "Country|Payment"} << QStringList{};
    // A table whose name is a reserved word, stored quoted as the catalogue scan stores it.
    row("quoted target table", b)
        << "CREATE TABLE Payment (ID INTEGER, OrderId INTEGER);CREATE TABLE \"Order\" (ID INTEGER, Name VARCHAR(40));"
        << QStringList{"Payment|Payment", "Sales|\"Order\""}
        << QStringList{"Payment: OrderId -> \"Order\".ID: Name (OrderLookup)"};
  }
}

void TestFindLookup::discovery() {
  QFETCH(TCompareBackend, backend);
  QFETCH(QString, ddl);
  QFETCH(QStringList, items);
  QFETCH(QStringList, expected);
  // The DDL runs on the target only, because discovery reads the target database.
  TCompareFixture f(backend);
  f.RunTarget(ddl);
  for (const QString& spec : items) AddItemSpec(f, spec);
  f.LoadProject();
  // Discovery needs an open target connection.
  f.dm.ConnectTarget(true, false, false);
  auto proposals = TFindLookup::CreateProposalTable();
  TFindLookup finder(f.dm);
  // The progress callback turns any reported error into a test failure.
  finder.DiscoverProject(*proposals, [](int, const QString& message) { QFAIL(qPrintable(message)); });
  // Passing true prefixes each line with the item's description.
  QCOMPARE(TFindLookup::ProposalLines(*proposals, true), expected);
}

// Proposals follow Payment's column order. New rows are enabled, have no custom SQL, and the
// cursor is left on the first one.
void TestFindLookup::proposalRowContents() {
  TCompareFixture f(cbSqliteEngine);
  PaymentSetup(f);
  f.dm.ConnectTarget(true, false, false);
  auto proposals = TFindLookup::CreateProposalTable();
  TFindLookup(f.dm).DiscoverItem(*f.project.GetItem(0), *proposals);
  QCOMPARE(
      TCompareFixture::Rows(
          *proposals, {"Enabled", "TableSetupDisplayText", "TableRefSetupName", "FieldName", "LookupName", "LookupTableName",
                       "LookupKeyFieldName", "LookupDisplayFieldName", "CustomLookupSQLQuery", "ForTableSetup"}),
      (QStringList{
          "True|Payment|Country|CountryId|CountryLookup|Country|ID|Name|<null>|0",
          "True|Payment|PaymentMethod|PaymentMethodId|PaymentMethodLookup|PaymentMethod|PaymentMethodID|DisplayText|<null>|0"}));
  QCOMPARE(proposals->RecNo(), 1);
  // These display names become the chooser's column captions.
  QCOMPARE(proposals->FieldByName("Enabled").DisplayName(), QString("Create"));
  QCOMPARE(proposals->FieldByName("TableSetupDisplayText").DisplayName(), QString("Add On Item"));
}

void TestFindLookup::existingDefinitionNotProposedAgain() {
  TCompareFixture f(cbSqliteEngine);
  PaymentSetup(f);
  // CountryId already has a definition, so only PaymentMethodId is proposed.
  AddDefinition(*f.project.GetItem(0), "CountryId");
  f.dm.ConnectTarget(true, false, false);
  auto proposals = TFindLookup::CreateProposalTable();
  TFindLookup(f.dm).DiscoverItem(*f.project.GetItem(0), *proposals);
  // Passing false leaves out the item prefix.
  QCOMPARE(TFindLookup::ProposalLines(*proposals, false),
           QStringList{"PaymentMethodId -> PaymentMethod.PaymentMethodID: DisplayText (PaymentMethodLookup)"});
}

void TestFindLookup::addingMakesSuggestedItemReal() {
  TCompareFixture f(cbSqliteEngine);
  // Payment is added as a possible merge item, so applying a proposal has to turn it into a setup
  // item.
  PaymentSetup(f, NodeKind::PossibleMergeItem);
  QVERIFY(dynamic_cast<TPossibleMergeItem*>(f.project.GetItem(0)));
  f.dm.ConnectTarget(true, false, false);
  auto proposals = TFindLookup::CreateProposalTable();
  TFindLookup(f.dm).DiscoverItem(*f.project.GetItem(0), *proposals);
  // The second proposal is unticked.
  proposals->Last();
  proposals->Edit();
  proposals->FieldByName("Enabled").SetValue(false);
  proposals->Post();
  // The return value counts the definitions added, and only enabled rows are applied.
  QCOMPARE(TFindLookup::AddEnabledProposals(f.dm, *proposals), 1);
  TMergeItemBase* item = f.project.GetItem(0);
  // The item's kind changes, but its name and target table are kept.
  QCOMPARE(item->GetKind(), NodeKind::MergeSetupItem);
  QCOMPARE(item->Name(), QString("Payment"));
  QCOMPARE(item->DestTableName(), QString("Payment"));
  // The lookup name is the referenced item's name.
  QCOMPARE(LookupTexts(item), QStringList{"Country: CountryId -> Country.ID: Name"});
  // The definition's Name stays empty; only LookupName is filled.
  QCOMPARE(static_cast<TRVLookupObject*>(static_cast<TMergeSetupItem*>(item)->GetObject(0))->Name(), QString());
  // The item table was reloaded and shows the lookups.
  f.dm.TablesMemData.Locate("RecId", 1);
  QCOMPARE(f.dm.TablesMemData.FieldByName("Kind").AsLargeInt(), qint64(6));
  QVERIFY(f.dm.TablesMemData.FieldByName("HasLookups").AsBoolean());
}

void TestFindLookup::autoCreateForItem() {
  TCompareFixture f(cbSqliteEngine);
  PaymentSetup(f, NodeKind::PossibleMergeItem);
  // The actions must be registered before Execute can find them by name.
  TFindLookup::RegisterActions(f.actions);
  // Rows 0 and 1 are ticked in the chooser, so both proposals are applied.
  f.dialogs.AnswerChoose({0, 1});
  f.actions.Execute("AutoCreateLookupDefsTableActionAction");
  const TChooseRequest& shown = f.dialogs.Prompts().first().Choose;
  QCOMPARE(shown.Title, QString("Auto create lookup definitions for merge setup item"));
  QCOMPARE(shown.GroupTitle, QString("Create"));
  // No "Add On Item" column for a single item.
  QCOMPARE(shown.Columns, (QStringList{"Merge Setup Item Reference", "Field Name", "New Lookup Name", "Lookup Table Name",
                                       "Lookup Key Field Name", "Lookup Display Field Name"}));
  QCOMPARE(shown.Rows.first(), (QStringList{"Country", "CountryId", "CountryLookup", "Country", "ID", "Name"}));
  // Every proposal is shown ticked at first.
  QCOMPARE(shown.Checked, (QList<bool>{true, true}));
  QCOMPARE(LookupTexts(f.project.GetItem(0)),
           (QStringList{"Country: CountryId -> Country.ID: Name",
                        "PaymentMethod: PaymentMethodId -> PaymentMethod.PaymentMethodID: DisplayText"}));
  // Applying the proposals records exactly one demo step.
  QCOMPARE(f.view.DemoSteps.size(), 1);
  QCOMPARE(f.view.DemoSteps.first().first, 16);
  QVERIFY(
      f.view.DemoSteps.first().second.endsWith("Now again click the [Open Target (Destination)] button and watch the magic."));
  // Run again: nothing left to propose, so only Cancel is possible and nothing changes.
  f.actions.Execute("AutoCreateLookupDefsTableActionAction");
  QCOMPARE(LookupTexts(f.project.GetItem(0)).size(), 2);
  // The second run records no further prompt, and the prompt count stays at one.
  QCOMPARE(f.dialogs.Prompts().size(), 1);
  QCOMPARE(f.dialogs.UnexpectedCount(), 0);
}

void TestFindLookup::autoCreateForItemWithBrokenQuery() {
  TCompareFixture f(cbSqliteEngine);
  // Only Country exists on the target. Payment's query cannot open, and the error comes back as an
  // ERVNonFatalError that wraps the EOpenQueryError message.
  f.RunTarget("CREATE TABLE Country (ID INTEGER, Name VARCHAR(40))");
  AddItemSpec(f, "Payment|Payment");  // no such table on the target
  AddItemSpec(f, "Country|Country");
  f.LoadProject();
  try {
    TFindLookup::AutoCreateForItem(f.dm);
    QFAIL("no error");
  } catch (const ERVNonFatalError& e) {
    QVERIFY2(e.Message().startsWith(
                 "Cannot initialize window, because query cannot be opened (Previous Error Message (EOpenQueryError): "),
             qPrintable(e.Message()));
  }
}

// Item positions are 0 Payment, 1 Country, 2 PaymentMethod, 3 Broken and 4 Order. Broken's missing
// table raises an error message, and discovery still goes on to Order.
void TestFindLookup::autoCreateForProjectGoesOnAfterAnError() {
  TCompareFixture f(cbSqliteEngine);
  PaymentSetup(f);
  AddItemSpec(f, "Broken|Missing");
  AddItemSpec(f, "Order|Orders");
  f.RunTarget("CREATE TABLE Orders (ID INTEGER, CountryID INTEGER)");
  f.LoadProject();
  f.dialogs.AnswerMessage(mrOk, false, "Window could not be initialized completely: ");
  // Ticking rows 1 and 2 applies Payment's PaymentMethodId proposal and Order's CountryID
  // proposal, and skips Payment's CountryId.
  f.dialogs.AnswerChoose({1, 2});  // the first proposal unticked
  TFindLookup::AutoCreateForProject(f.dm);
  QCOMPARE(f.dialogs.Messages().first().Request.Type, mtError);
  const TChooseRequest& shown = f.dialogs.Prompts().first().Choose;
  QCOMPARE(shown.Title, QString("Auto create lookup definitions for project"));
  // The project-wide chooser puts an "Add On Item" column first.
  QCOMPARE(shown.Columns.first(), QString("Add On Item"));
  QCOMPARE(shown.Rows.last().first(), QString("Order"));
  QCOMPARE(LookupTexts(f.project.GetItem(0)),
           QStringList{"PaymentMethod: PaymentMethodId -> PaymentMethod.PaymentMethodID: DisplayText"});
  QCOMPARE(LookupTexts(f.project.GetItem(4)), QStringList{"Country: CountryID -> Country.ID: Name"});
  // Every queued dialog answer must have been consumed.
  QVERIFY(f.dialogs.AllAnswersUsed());
}

void TestFindLookup::notRealItemMessage_data() {
  QTest::addColumn<QString>("action");
  QTest::newRow("edit") << "EditLookupAction";
  QTest::newRow("delete") << "DeleteLookupAction";
}

// Both actions show an information message on an item with no definitions, and they leave the
// item's kind unchanged.
void TestFindLookup::notRealItemMessage() {
  QFETCH(QString, action);
  TCompareFixture f(cbSqliteEngine);
  PaymentSetup(f, NodeKind::PossibleMergeItem);
  TFindLookup::RegisterActions(f.actions);
  f.dialogs.AnswerMessage(mrOk);
  f.actions.Execute(action);
  QCOMPARE(f.MessageTexts(), QStringList{"This merge setup item does not have any lookups defined yet."});
  QCOMPARE(f.dialogs.Messages().first().Request.Type, mtInformation);
  QCOMPARE(f.project.GetItem(0)->GetKind(), NodeKind::PossibleMergeItem);
}

// SetModified(false) clears the flag, so IsModified afterwards shows that the deletion marked the
// project.
void TestFindLookup::chooserAndDelete() {
  TCompareFixture f(cbSqliteEngine);
  PaymentSetup(f);
  AddDefinition(*f.project.GetItem(0), "CountryId");
  AddDefinition(*f.project.GetItem(0), "OtherId", "Named definition");
  TFindLookup::RegisterActions(f.actions);
  f.project.SetModified(false);
  // OK without a choice: the message, and the chooser stays.
  f.dialogs.AnswerInput("");
  f.dialogs.AnswerMessage(mrOk, false, "You must select a lookup definition");
  f.dialogs.AnswerInput("2");
  f.actions.Execute("DeleteLookupAction");
  QCOMPARE(f.dialogs.Prompts().first().Caption, QString("Delete Lookup"));
  // The chooser numbers definitions from 1. A definition with a Name shows that name, and one
  // without shows its field description.
  QCOMPARE(f.dialogs.Prompts().first().Prompt, QString("1: CountryId -> Country.ID: Name\n2: Named definition"));
  // The remaining line starts with ": " because AddDefinition never sets a lookup name.
  QCOMPARE(LookupTexts(f.project.GetItem(0)), QStringList{": CountryId -> Country.ID: Name"});
  QVERIFY(f.project.IsModified());
  // Cancel changes nothing.
  f.dialogs.CancelInput();
  f.actions.Execute("DeleteLookupAction");
  QCOMPARE(LookupTexts(f.project.GetItem(0)).size(), 1);
  QVERIFY(f.dialogs.AllAnswersUsed());
}

void TestFindLookup::editLookup() {
  TCompareFixture f(cbSqliteEngine);
  PaymentSetup(f);
  // LookupName "Old" shows that the prompts start from the stored values.
  AddDefinition(*f.project.GetItem(0), "CountryId").SetLookupName("Old");
  TFindLookup::RegisterActions(f.actions);
  // The answer "1" picks the first definition in the chooser.
  f.dialogs.AnswerInput("1");
  // The stand-in dialog asks each column, starting from the definition's values.
  for (const char* value : {"CountryId", "Country", "Country", "ID", "Name", "", "Countries"}) f.dialogs.AnswerInput(value);
  f.actions.Execute("EditLookupAction");
  // Prompt 0 is the chooser, prompt 1 asks for the field and prompt 2 asks for the lookup name.
  QCOMPARE(f.dialogs.Prompts().at(1).InitialValue, QString("CountryId"));
  QCOMPARE(f.dialogs.Prompts().at(2).InitialValue, QString("Old"));
  QVERIFY(f.dm.TargetTable().Active());  // the target was opened for the drop-down lists
  auto* lookup = static_cast<TRVLookupObject*>(static_cast<TMergeSetupItem*>(f.project.GetItem(0))->GetObject(0));
  QCOMPARE(lookup->LookupName(), QString("Country"));
  QCOMPARE(lookup->Name(), QString("Countries"));
  // DisplayText follows the Name that was entered.
  QCOMPARE(lookup->DisplayText(), QString("Countries"));
}

void TestFindLookup::addLookup() {
  // Declared before the fixture, this object is destroyed after it.
  THooksReset reset;
  TCompareFixture f(cbSqliteEngine);
  PaymentSetup(f, NodeKind::PossibleMergeItem);
  TFindLookup::RegisterActions(f.actions);
  QStringList fieldChoices;
  QString startKey, startDisplay, shownTitle;
  TPrjData* shownProject = nullptr;
  // The hook gets the title, the parameter record, the project and the target table, and returning
  // true accepts the edited values.
  TFindLookup::Hooks().EditDefinition = [&](const QString& title, TMemData& params, TPrjData& project, TMemData& target) {
    shownTitle = title;
    shownProject = &project;
    fieldChoices = TFindLookup::TargetFieldChoices(target);
    startKey = params.FieldByName("LookupKeyFieldName").AsString();
    startDisplay = params.FieldByName("LookupDisplayFieldName").AsString();
    params.Edit();
    params.FieldByName("FieldName").SetValue("CountryId");
    params.FieldByName("LookupName").SetValue("Country");
    params.FieldByName("LookupTableName").SetValue("Country");
    params.Post();
    return true;
  };
  f.actions.Execute("AddLookupAction");
  QCOMPARE(shownTitle, QString("Add Lookup"));
  QCOMPARE(shownProject, &f.project);
  // The parameters start with ID and Name as the key and display columns.
  QCOMPARE(startKey, QString("ID"));
  QCOMPARE(startDisplay, QString("Name"));
  // The target field choices list Payment's columns in the order of its DDL.
  QCOMPARE(fieldChoices, (QStringList{"ID", "CountryId", "PaymentMethodId", "Notes"}));
  QCOMPARE(f.project.GetItem(0)->GetKind(), NodeKind::MergeSetupItem);
  // The lookup name ends up holding the current item's name.
  QCOMPARE(LookupTexts(f.project.GetItem(0)), QStringList{"Payment: CountryId -> Country.ID: Name"});
}

// The first answer leaves FieldName empty, so a required-field message is shown and nothing is
// added.
void TestFindLookup::addLookupRequiredField() {
  TCompareFixture f(cbSqliteEngine);
  PaymentSetup(f);
  TFindLookup::RegisterActions(f.actions);
  for (const char* value : {"", "Country", "Country", "ID", "Name", "", ""}) f.dialogs.AnswerInput(value);
  f.dialogs.AnswerMessage(mrOk, false, "Field 'On Target Field' must have a value");
  f.actions.Execute("AddLookupAction");
  QCOMPARE(LookupTexts(f.project.GetItem(0)), QStringList{});
  QVERIFY(f.dialogs.AllAnswersUsed());
}

// ItemNameChoices skips unnamed items and TableNameChoices skips items without a target table.
// Both keep project order.
void TestFindLookup::dialogRules() {
  TCompareFixture f(cbSqliteEngine);
  PaymentSetup(f);
  AddItemSpec(f, "|NoName");
  AddItemSpec(f, "NoTable|");
  QCOMPARE(TFindLookup::ItemNameChoices(f.project), (QStringList{"Payment", "Country", "PaymentMethod", "NoTable"}));
  QCOMPARE(TFindLookup::TableNameChoices(f.project), (QStringList{"Payment", "Country", "PaymentMethod", "NoName"}));
  QString suggestion, notice;
  QVERIFY(TFindLookup::SuggestTable(f.project, "Country", suggestion, notice));
  QCOMPARE(suggestion, QString("Country"));
  // SuggestTable matches item names case-sensitively, so "country" fails and fills the notice
  // instead.
  QVERIFY(!TFindLookup::SuggestTable(f.project, "country", suggestion, notice));
  QCOMPARE(
      notice,
      QString(
          "Please be aware: the \"Lookup Reference (Optional) (Name of Another Table Setup Item)\" to a another item is not valid"));
  // The "kept" entry shows that a failed call leaves the list untouched.
  QStringList columns{"kept"};
  QVERIFY(!TFindLookup::LookupTableColumns(f.dm, "Country", columns));  // not connected
  f.dm.ConnectTarget(true, false, false);
  QVERIFY(!TFindLookup::LookupTableColumns(f.dm, "Missing", columns));
  QCOMPARE(columns, QStringList{"kept"});
  QVERIFY(TFindLookup::LookupTableColumns(f.dm, "Country", columns));
  QCOMPARE(columns, (QStringList{"ID", "Name"}));
}

void TestFindLookup::actionStates() {
  TCompareFixture f(cbSqliteEngine);
  TFindLookup::RegisterActions(f.actions);
  QVERIFY(!f.actions.Action("AutoCreateLookupDefsProjectAction").Enabled());
  // Loading a project without items enables the project action, while EditLookupAction also needs
  // an item. UpdateActions must run after each change for the states to update.
  f.dm.LoadProjectIntoTables(&f.project);  // a project without items
  TFindLookup::UpdateActions(f.actions);
  QVERIFY(f.actions.Action("AutoCreateLookupDefsProjectAction").Enabled());
  QVERIFY(!f.actions.Action("EditLookupAction").Enabled());
  AddItemSpec(f, "Payment|Payment");
  f.LoadProject();
  TFindLookup::UpdateActions(f.actions);
  QVERIFY(f.actions.Action("EditLookupAction").Enabled());
  QCOMPARE(f.actions.Action("AddLookupAction").Caption(), QString("Add Lookup..."));
}

void TestFindLookup::commandLine() {
  TCompareFixture f(cbSqliteEngine);
  PaymentSetup(f);
  const QString file = f.dir.filePath("Payments.RVP");
  TPrjIniFileSaver::SaveProject(f.project, file);
  // Each run clears both buffers and returns RunLookupsCommand's exit code.
  auto run = [](const QStringList& args, QString& out, QString& err) {
    out.clear();
    err.clear();
    QTextStream o(&out), e(&err);
    return RunLookupsCommand(args, o, e);
  };
  QString out, err;
  // A leading "lookups" word is accepted. Without --apply, proposals are only listed.
  QCOMPARE(run({"lookups", file}, out, err), 0);
  QCOMPARE(out, QString("Payment: CountryId -> Country.ID: Name (CountryLookup)\n"
                        "Payment: PaymentMethodId -> PaymentMethod.PaymentMethodID: DisplayText (PaymentMethodLookup)\n"
                        "2 lookup definition(s) proposed\n"));
  // The Country item references nothing, so nothing is proposed.
  QCOMPARE(run({file, "--item", "Country"}, out, err), 0);
  QCOMPARE(out, QString("0 lookup definition(s) proposed\n"));
  // An unknown item, an unknown option, no arguments or a missing file each give exit code 2.
  QCOMPARE(run({file, "--item", "Nothing"}, out, err), 2);
  QVERIFY(err.contains("no merge setup item named \"Nothing\""));
  QCOMPARE(run({file, "--bogus"}, out, err), 2);
  QCOMPARE(run({}, out, err), 2);
  QCOMPARE(run({f.dir.filePath("missing.RVP")}, out, err), 2);
  // --help exits with 0 and prints the usage text to the output stream.
  QCOMPARE(run({"--help"}, out, err), 0);
  QVERIFY(out.startsWith("usage: rowvane-cli lookups PROJECT.RVP [--item NAME] [--apply]"));

  // --apply adds the proposals and saves the file, and the output ends with the file's absolute
  // path.
  QCOMPARE(run({file, "--item", "Payment", "--apply"}, out, err), 0);
  QVERIFY(out.endsWith("Added 2 lookup definition(s); saved " + QFileInfo(file).absoluteFilePath() + "\n"));
  // Reading the file back confirms that the definitions were saved.
  TPrjData reread;
  reread.LoadFromIniFile(file);
  QCOMPARE(LookupTexts(reread.GetItem(0)),
           (QStringList{"Country: CountryId -> Country.ID: Name",
                        "PaymentMethod: PaymentMethodId -> PaymentMethod.PaymentMethodID: DisplayText"}));
  // Nothing left to propose afterwards.
  QCOMPARE(run({file, "--apply"}, out, err), 0);
  QCOMPARE(out, QString("0 lookup definition(s) proposed\n"));
}

QTEST_GUILESS_MAIN(TestFindLookup)
#include "tst_FindLookup.moc"
