// The project document and its items: factories, look-ups, query helpers, copying, and the
// dirty tracking with its notifications.

#include "Library/quenbyMemIniFile.h"
#include "Library/quenbyScriptedDialogs.h"
#include "Source/Entities/MergeSetupItem_RV.h"
#include "Source/Entities/PossibleMergeItem_RV.h"
#include "Source/Entities/PrjData_RV.h"
#include "Source/Entities/RVObject_RV.h"
#include "Source/System/ExtraObjects/PrjIniFileSaver_Prj.h"
#include "Source/System/Impl/GlobalPrjProperties_Prj.h"
#include "Source/System/Impl/ProjectNotify_Prj.h"

#include <QtTest>
#include <functional>

namespace {

// Tests the project document (TPrjData) and its items: items come from the kind-driven factory
// TMergeItemBase::CreateItem and are added with Add, then looked up, queried, copied, reordered
// and marked dirty. Failure runs a lambda and turns any Exception it raises into "ClassName:
// Message", or returns an empty string when nothing is raised, so error cases are checked by their
// text. AddSetupItem hands each test a fresh setup item, and TRecorder keeps project-state
// notifications in arrival order. The recorder only hears events while it is installed through
// SetProjectStateListener. Each slot builds its own TPrjData, so no slot depends on another's
// state.
QString Failure(const std::function<void()>& f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.ClassName() + QStringLiteral(": ") + e.Message();
  }
  return QString();
}

// Gives the item the project's value list as parent values and the project as owner. It then reads
// the item back at the last index, because the pointer moved into Add is no longer held here. The
// static_cast relies on kind MergeSetupItem producing a TMergeSetupItem.
TMergeSetupItem* AddSetupItem(TPrjData& project) {
  project.Add(TMergeItemBase::CreateItem(NodeKind::MergeSetupItem, &project.Values(), &project));
  return static_cast<TMergeSetupItem*>(project.GetItem(project.Count() - 1));
}

// Records the notifications in the order they come.
struct TRecorder : TProjectStateListener {
  // A list rather than a set, so tests can compare exact sequences and repeats.
  QStringList Events;
  void ProjectModified() override { Events << QStringLiteral("modified"); }
  void ProjectClean() override { Events << QStringLiteral("clean"); }
};

}  // namespace

// QTest runs each private slot as a test, and a slot ending in _data supplies the rows that QFETCH
// reads in the slot of the same name.
class TestProjectDocument : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void newItemHasKindSix();
  void factoryErrors_data();
  void factoryErrors();
  void lookups();
  void tableFromQuery_data();
  void tableFromQuery();
  void isEmpty_data();
  void isEmpty();
  void fillKeySpec_data();
  void fillKeySpec();
  void lookupDisplayText();
  void assignKeepsKind();
  void projectAssignCopiesEverything();
  void structuralChanges();
  void itemIndexLimits();
  void dirtyTracking();
  void notificationsOfViewProject();
  void possibleItemFollowsProject();
  void projectValuesFollowGlobalDefaults();
};

// The kind lives both in GetKind and in the piKind value, and the value is what gets written to
// the file.
void TestProjectDocument::newItemHasKindSix() {
  TPrjData project;
  TMergeSetupItem* item = AddSetupItem(project);
  QCOMPARE(item->GetKind(), 6);
  QCOMPARE(item->Values().GetInteger(TMergeItemBase::piKind), 6);
  TFastMemIniFile ini(QString(), false);
  // Writing with index 0 puts the item's keys in section Nodes0, which the next line reads.
  item->Values().SaveToIni(ini, 0, -1);
  QCOMPARE(ini.ReadString(QStringLiteral("Nodes0"), QStringLiteral("Kind"), QString()), QStringLiteral("6"));
  // Created but not added to the project; possible merge items are kind 7, distinct from setup
  // items.
  auto possible = TMergeItemBase::CreateItem(NodeKind::PossibleMergeItem, &project.Values(), &project);
  QCOMPARE(possible->GetKind(), 7);
}

void TestProjectDocument::factoryErrors_data() {
  QTest::addColumn<int>("kind");
  QTest::addColumn<QString>("message");
  // Kinds 0, 1 and 3 raise fixed texts, while other unknown kinds put the number into the message,
  // as row kind 5 shows.
  QTest::newRow("uninitialised") << 0 << "464356 - Uninitialised";
  QTest::newRow("kind 1") << 1 << "6786586- Can't convert node kind";
  QTest::newRow("kind 3") << 3 << "6786586- Can't convert node kind";
  QTest::newRow("kind 5") << 5 << "Unknown node kind 5";
}

void TestProjectDocument::factoryErrors() {
  QFETCH(int, kind);
  QFETCH(QString, message);
  TPrjData project;
  // If the factory accepted the kind, raised is empty and the check below fails with that empty
  // text shown.
  const QString raised = Failure([&] { TMergeItemBase::CreateItem(kind, &project.Values(), &project); });
  QVERIFY2(raised.startsWith(QStringLiteral("EProgError: ")) && raised.contains(message), qPrintable(raised));
  // Every rejected kind also carries the generic program-error text after the specific one.
  QVERIFY(raised.contains(QStringLiteral("Possible program error detected!")));
}

// Table look-ups ignore case, while look-ups by name and by lookup field do not.
void TestProjectDocument::lookups() {
  TPrjData project;
  TMergeSetupItem* a = AddSetupItem(project);
  TMergeSetupItem* b = AddSetupItem(project);
  AddSetupItem(project);  // no name: never found by name
  a->SetName(QStringLiteral("Customers"));
  a->SetDestTableName(QStringLiteral("Customers"));
  a->SetSourceTableName(QStringLiteral("CUST"));
  b->SetName(QStringLiteral("Orders"));
  // Both a and b target the table Customers; the search returns a, the earlier item.
  b->SetDestTableName(QStringLiteral("Customers"));
  QCOMPARE(project.FindByDestTable(QStringLiteral("customers")), a);
  QVERIFY(project.HasDestTable(QStringLiteral("CUSTOMERS")));
  QCOMPARE(project.FindBySourceTable(QStringLiteral("cust")), a);
  QVERIFY(!project.HasSourceTable(QStringLiteral("Orders")));
  // A missed source-table search raises an assertion instead of returning null, so callers test
  // with HasSourceTable first.
  QVERIFY(Failure([&] { project.FindBySourceTable(QStringLiteral("Orders")); }).startsWith(QStringLiteral("EAssertionFailed")));
  QCOMPARE(project.FindByName(QStringLiteral("Orders")), b);
  // Passing true turns a miss into nullptr; "customers" misses because names are compared with
  // case.
  QCOMPARE(project.FindByName(QStringLiteral("customers"), true), nullptr);
  // An empty name is not found even though the third item has no name.
  QCOMPARE(project.FindByName(QString(), true), nullptr);
  // Without the flag, a miss raises an assertion naming the quoted search text and the source
  // location.
  QVERIFY(Failure([&] {
            project.FindByName(QStringLiteral("customers"));
          }).startsWith(QStringLiteral("EAssertionFailed: \"customers\" not found (Source/Entities/PrjData_RV, line ")));
  // The first lookup added becomes object index 0.
  a->AddLookup(RVObjectType::Lookup);
  static_cast<TRVLookupObject*>(a->GetObject(0))->SetFieldName(QStringLiteral("CountryId"));
  QVERIFY(a->HasLookupFor(QStringLiteral("CountryId")));
  // Field names are compared with case, unlike table names.
  QVERIFY(!a->HasLookupFor(QStringLiteral("countryid")));
  // One object exists, so index 1 raises.
  QVERIFY(!Failure([&] { a->GetObject(1); }).isEmpty());
  QVERIFY(!project.AnyHidden());
  // AnyHidden becomes true as soon as any one item is hidden.
  b->SetHidden(true);
  QVERIFY(project.AnyHidden());
}

// A table name is taken only from the upper-case form "SELECT * FROM name" with nothing after the
// name; blanks and line breaks count as separators.
void TestProjectDocument::tableFromQuery_data() {
  QTest::addColumn<QString>("query");
  QTest::addColumn<QString>("table");
  QTest::newRow("plain") << "SELECT * FROM Orders"
                         << "Orders";
  QTest::newRow("with condition") << "SELECT * FROM Orders WHERE Id > 3"
                                  << "";
  QTest::newRow("lower-case keyword") << "select * from Orders"
                                      << "";
  QTest::newRow("blanks around") << "  SELECT * FROM   Orders  "
                                 << "Orders";
  QTest::newRow("no FROM") << "SELECT 1"
                           << "";
  QTest::newRow("nothing after FROM") << "SELECT * FROM "
                                      << "";
  QTest::newRow("empty") << ""
                         << "";
  // CR LF between the words works like a blank, so "Orders" is still found.
  QTest::newRow("line break after keyword") << "SELECT *\r\nFROM\r\nOrders"
                                            << "Orders";
}

// Dest and source queries are parsed by the same rule, so each row checks both.
void TestProjectDocument::tableFromQuery() {
  QFETCH(QString, query);
  QFETCH(QString, table);
  TPrjData project;
  TMergeSetupItem* item = AddSetupItem(project);
  item->SetDestQuerySQL(query);
  item->SetSourceQuerySQL(query);
  QCOMPARE(item->DestTableFromQuery(), table);
  QCOMPARE(item->SourceTableFromQuery(), table);
}

// An item is empty while both queries name no table and SourceTableName, PrimaryKeySpec and
// BigFieldName are unset; Description is not looked at.
void TestProjectDocument::isEmpty_data() {
  QTest::addColumn<QString>("sourceQuery");
  QTest::addColumn<QString>("destQuery");
  QTest::addColumn<QString>("field");  // one further property set to "X"
  QTest::addColumn<bool>("empty");
  QTest::newRow("both queries bare") << "SELECT * FROM "
                                     << "SELECT * FROM "
                                     << "" << true;
  QTest::newRow("blank-only names") << "SELECT * FROM"
                                    << " SELECT * FROM  "
                                    << "" << true;
  QTest::newRow("source table named") << "SELECT * FROM "
                                      << "SELECT * FROM "
                                      << "SourceTableName" << false;
  QTest::newRow("key spec given") << "SELECT * FROM "
                                  << "SELECT * FROM "
                                  << "PrimaryKeySpec" << false;
  QTest::newRow("big field given") << "SELECT * FROM "
                                   << "SELECT * FROM "
                                   << "BigFieldName" << false;
  QTest::newRow("query with table") << "SELECT * FROM T"
                                    << "SELECT * FROM "
                                    << "" << false;
  // Empty query strings do not count as empty, so the check looks for the bare "SELECT * FROM"
  // form rather than for missing text.
  QTest::newRow("no queries") << ""
                              << ""
                              << "" << false;
  QTest::newRow("description does not count") << "SELECT * FROM "
                                              << "SELECT * FROM "
                                              << "Description" << true;
}

void TestProjectDocument::isEmpty() {
  QFETCH(QString, sourceQuery);
  QFETCH(QString, destQuery);
  QFETCH(QString, field);
  QFETCH(bool, empty);
  TPrjData project;
  TMergeSetupItem* item = AddSetupItem(project);
  item->SetSourceQuerySQL(sourceQuery);
  item->SetDestQuerySQL(destQuery);
  // FindValue looks the property up by its name, so one row column can set any of several
  // properties.
  if (!field.isEmpty()) item->Values().FindValue(field)->SetText(QStringLiteral("X"));
  QCOMPARE(item->IsEmpty(), empty);
  // With exactly one item, IsSingleEmptyItem gives the same answer as IsEmpty.
  QCOMPARE(project.IsSingleEmptyItem(), empty);
  // A second item makes IsSingleEmptyItem false whatever the items hold.
  AddSetupItem(project);
  QVERIFY(!project.IsSingleEmptyItem());
}

// FillKeySpec fills an empty spec from the key field names. One name given, or two equal names, is
// used as it is; two different names leave the spec empty; a blank-only name counts as none; a
// spec already set is kept.
void TestProjectDocument::fillKeySpec_data() {
  QTest::addColumn<QString>("spec");
  QTest::addColumn<QString>("sourceKey");
  QTest::addColumn<QString>("destKey");
  QTest::addColumn<QString>("result");
  QTest::newRow("only source key") << ""
                                   << "Id"
                                   << ""
                                   << "Id";
  QTest::newRow("only target key") << ""
                                   << ""
                                   << "No"
                                   << "No";
  QTest::newRow("equal keys") << ""
                              << "Id"
                              << "Id"
                              << "Id";
  QTest::newRow("different keys") << ""
                                  << "Id"
                                  << "No"
                                  << "";
  QTest::newRow("blank source key") << ""
                                    << "  "
                                    << ""
                                    << "";
  QTest::newRow("spec kept") << "A;B"
                             << "Id"
                             << ""
                             << "A;B";
}

void TestProjectDocument::fillKeySpec() {
  QFETCH(QString, spec);
  QFETCH(QString, sourceKey);
  QFETCH(QString, destKey);
  QFETCH(QString, result);
  TPrjData project;
  TMergeSetupItem* item = AddSetupItem(project);
  item->SetPrimaryKeySpec(spec);
  item->SetSourcePrimaryKeyFieldName(sourceKey);
  item->SetDestPrimaryKeyFieldName(destKey);
  item->FillKeySpec();
  QCOMPARE(item->PrimaryKeySpec(), result);
}

// Without a name, DisplayText reads "field -> table.key: display"; once a name is set, the name
// replaces the whole text.
void TestProjectDocument::lookupDisplayText() {
  TPrjData project;
  TMergeSetupItem* item = AddSetupItem(project);
  auto* lookup = static_cast<TRVLookupObject*>(item->AddLookup(RVObjectType::Lookup));
  lookup->SetFieldName(QStringLiteral("CustomerId"));
  lookup->SetLookupTableName(QStringLiteral("Customers"));
  lookup->SetLookupKeyFieldName(QStringLiteral("Id"));
  lookup->SetLookupDisplayFieldName(QStringLiteral("Name"));
  QCOMPARE(lookup->DisplayText(), QStringLiteral("CustomerId -> Customers.Id: Name"));
  lookup->SetName(QStringLiteral("Customer"));
  QCOMPARE(lookup->DisplayText(), QStringLiteral("Customer"));
  // Object type 2 is not one the factory creates.
  QVERIFY(Failure([&] { TRVObject::CreateObject(2, item); }).contains(QStringLiteral("Unknown type")));
  QVERIFY(Failure([&] {
            // Constructing the base object directly is refused; the assertion points to the
            // factory instead.
            TRVObject direct(item, false);
          }).startsWith(QStringLiteral("EAssertionFailed: This must not be called directly. Use CreateMediaObjectType")));
  // A setup item constructed directly with false is refused in the same way.
  QVERIFY(Failure([&] { TMergeSetupItem direct(&project.Values(), false); }).startsWith(QStringLiteral("EAssertionFailed")));
  // Objects refuse to be marked modified directly; dirtyTracking shows the project taking their
  // changes instead.
  QVERIFY(Failure([&] { lookup->SetModified(true); }).startsWith(QStringLiteral("EAssertionFailed")));
  // Replaces message boxes with scripted answers until the end of the function; here it answers OK
  // to the message with the given text.
  TqbScopedScriptedDialogs dialogs;
  dialogs.AnswerMessage(mrOk, false, QStringLiteral("Do not call AdjustBounds"));
  // AdjustBounds only shows that message and leaves the default width of 100 unchanged.
  lookup->AdjustBounds();
  QCOMPARE(dialogs.Messages().size(), 1);
  QCOMPARE(dialogs.Messages().first().Request.Text, QStringLiteral("Do not call AdjustBounds"));
  QCOMPARE(lookup->Width(), 100);
}

// Assign copies values such as Name but not the kind, so the setup item stays kind 6 when copied
// from a kind-7 item.
void TestProjectDocument::assignKeepsKind() {
  TPrjData project;
  TMergeSetupItem* target = AddSetupItem(project);
  auto source = TMergeItemBase::CreateItem(NodeKind::PossibleMergeItem, &project.Values(), &project);
  source->SetName(QStringLiteral("From"));
  target->Assign(*source);
  QCOMPARE(target->Name(), QStringLiteral("From"));
  QCOMPARE(target->GetKind(), 6);
  QCOMPARE(source->GetKind(), 7);
}

void TestProjectDocument::projectAssignCopiesEverything() {
  TPrjData source;
  source.SetSourceDBAlias(QStringLiteral("S"));
  source.SetFileName(QStringLiteral("/p/a.RVP"));
  TMergeSetupItem* item = AddSetupItem(source);
  item->SetName(QStringLiteral("One"));
  TRVObject* first = item->AddLookup(RVObjectType::Lookup);
  // The second object gets the first as parent and is anchored with its top to it; both links must
  // survive the copy.
  TRVObject* second = item->AddLookup(RVObjectType::Plain, first);
  second->SetAnchor(TRVObject::asTop, first);
  source.Add(TMergeItemBase::CreateItem(NodeKind::PossibleMergeItem, &source.Values(), &source));

  TPrjData copy;
  copy.Assign(source);
  // Assign must not leave the copy in its loading state.
  QVERIFY(!copy.Loading());
  QCOMPARE(copy.SourceDBAlias(), QStringLiteral("S"));
  QCOMPARE(copy.FileName(), QStringLiteral("/p/a.RVP"));
  QCOMPARE(copy.Count(), 2);
  // Each item's class follows its kind, so the second copy is again a possible merge item.
  QVERIFY(dynamic_cast<TPossibleMergeItem*>(copy.GetItem(1)));
  auto* copied = static_cast<TMergeSetupItem*>(copy.GetItem(0));
  QVERIFY(copied != item);
  QCOMPARE(copied->Name(), QStringLiteral("One"));
  // Copied items point to the new document and its values, not to the source's.
  QCOMPARE(copied->Project(), &copy);
  QCOMPARE(copied->ProjectValues(), &copy.Values());
  QCOMPARE(copied->ObjectCount(), 2);
  QVERIFY(dynamic_cast<TRVLookupObject*>(copied->GetObject(0)));
  // Parent and anchor are re-linked to the copy's own objects, not left pointing at the originals.
  QCOMPARE(copied->GetObject(1)->ParentObject(), copied->GetObject(0));
  QCOMPARE(copied->GetObject(1)->Anchor(TRVObject::asTop), copied->GetObject(0));
  QVERIFY(copy.IsModified());  // every item was inserted
  // Renaming the copy leaves the source item alone, which shows the items are separate objects.
  copied->SetName(QStringLiteral("Changed"));
  QCOMPARE(item->Name(), QStringLiteral("One"));
}

void TestProjectDocument::structuralChanges() {
  TPrjData project;
  for (const char* name : {"A", "B", "C"}) AddSetupItem(project)->SetName(QString::fromLatin1(name));
  // Concatenates the names and adds "bad index" wherever Index() differs from the position, so
  // each comparison also checks the renumbering.
  auto names = [&] {
    QStringList list;
    for (int i = 0; i < project.Count(); ++i) {
      list << project.GetItem(i)->Name();
      if (project.GetItem(i)->Index() != i) list << QStringLiteral("bad index");
    }
    return list.join(QString());
  };
  // Moving A from 0 to 2 gives B C A.
  project.Move(0, 2);
  QCOMPARE(names(), QStringLiteral("BCA"));
  // Deleting index 1 removes C, leaving B A.
  project.Delete(1);
  QCOMPARE(names(), QStringLiteral("BA"));
  // Created with no owning project; Insert at 0 still accepts it.
  auto item = TMergeItemBase::CreateItem(NodeKind::MergeSetupItem, &project.Values(), nullptr);
  item->SetName(QStringLiteral("N"));
  project.Insert(0, std::move(item));
  QCOMPARE(names(), QStringLiteral("NBA"));
  QCOMPARE(project.GetItemIndex(project.GetItem(2)), 2);
  auto replacement = TMergeItemBase::CreateItem(NodeKind::PossibleMergeItem, &project.Values(), &project);
  replacement->SetName(QStringLiteral("R"));
  // Replace swaps B at index 1 for a kind-7 item named R.
  project.Replace(1, std::move(replacement));
  QCOMPARE(names(), QStringLiteral("NRA"));
  TPrjData other;
  auto foreign = TMergeItemBase::CreateItem(NodeKind::MergeSetupItem, &other.Values(), &other);
  // An item owned by another project is refused by Replace.
  QVERIFY(Failure([&] { project.Replace(0, std::move(foreign)); }).startsWith(QStringLiteral("EAssertionFailed")));
  auto stranger = TMergeItemBase::CreateItem(NodeKind::MergeSetupItem, &other.Values(), &other);
  // Asking the index of an item the project does not hold raises instead of returning -1.
  QVERIFY(Failure([&] { project.GetItemIndex(stranger.get()); }).contains(QStringLiteral("Can't find item")));
  QVERIFY(Failure([&] {
            // Index 5 lies beyond the three items, so Insert raises.
            project.Insert(5, TMergeItemBase::CreateItem(6, &project.Values(), &project));
          }).startsWith(QStringLiteral("EAssertionFailed")));
  project.Clear();
  QCOMPARE(project.Count(), 0);
}

// GetItem at MaxItems raises a precondition question. Answering No ends with an exception naming
// TPrjData.GetItem; answering Yes still ends in an assertion.
void TestProjectDocument::itemIndexLimits() {
  TPrjData project;
  AddSetupItem(project);
  TqbScopedScriptedDialogs dialogs;
  dialogs.AnswerMessage(mrNo, false, QStringLiteral("Precondition violated"));
  const QString raised = Failure([&] { project.GetItem(TPrjData::MaxItems); });
  QVERIFY2(raised.contains(QStringLiteral("Terminating program in TPrjData.GetItem")), qPrintable(raised));
  // Going on past the question still never reads beyond the items.
  dialogs.AnswerMessage(mrYes);
  QVERIFY(Failure([&] { project.GetItem(TPrjData::MaxItems); }).startsWith(QStringLiteral("EAssertionFailed")));
  // With one item, index 1 fails the assertion at once.
  QVERIFY(Failure([&] { project.GetItem(1); }).startsWith(QStringLiteral("EAssertionFailed")));
}

// Adding an item or object and changing an item, an object or a project property each make the
// project dirty. Clearing the project clears its items and objects too.
void TestProjectDocument::dirtyTracking() {
  TPrjData project;
  QVERIFY(!project.IsModified());
  TMergeSetupItem* item = AddSetupItem(project);
  QVERIFY(project.IsModified());
  project.SetModified(false);
  QVERIFY(!project.IsModified());
  item->SetName(QStringLiteral("x"));
  QVERIFY(item->IsModified());
  QVERIFY(project.IsModified());
  project.SetModified(false);
  QVERIFY(!item->IsModified());
  TRVObject* object = item->AddLookup(RVObjectType::Lookup);
  QVERIFY(project.IsModified());
  project.SetModified(false);
  static_cast<TRVLookupObject*>(object)->SetFieldName(QStringLiteral("F"));
  QVERIFY2(project.IsModified(), "an object's change makes the project dirty");
  project.SetModified(false);
  QVERIFY(!object->IsModified());
  project.SetSourceDBAlias(QStringLiteral("S"));
  QVERIFY(project.IsModified());
  project.SetModified(false);
  // Setting the flag to true also sets StructureModified.
  project.SetModified(true);
  QVERIFY(project.StructureModified());
  QVERIFY(project.IsModified());
  // Writing the item into a helper file changes nothing in the document.
  project.SetModified(false);
  TFastMemIniFile ini(QString(), false);
  // Saving into a separate in-memory file does not touch the dirty state.
  object->SaveToIni(ini, 0, 0);
  QVERIFY(!project.IsModified());
}

// Only a view project reports state changes; a plain project stays silent through edits, clearing
// and destruction.
void TestProjectDocument::notificationsOfViewProject() {
  TRecorder recorder;
  // The previous listener is kept so the end of the test can put it back.
  TProjectStateListener* previous = SetProjectStateListener(&recorder);
  {
    TPrjData plain;
    AddSetupItem(plain)->SetName(QStringLiteral("quiet"));
    plain.SetModified(false);
    QVERIFY(recorder.Events.isEmpty());
  }
  TPrjData project;
  project.SetIsViewProject(true);
  TMergeSetupItem* item = AddSetupItem(project);
  TRVObject* object = item->AddLookup(RVObjectType::Lookup);
  QVERIFY(recorder.Events.contains(QStringLiteral("modified")));
  recorder.Events.clear();
  // Changing an object's value directly sends exactly one "modified".
  object->Values().SetInteger(TRVObject::piTop, 3);
  QCOMPARE(recorder.Events, QStringList() << QStringLiteral("modified"));
  recorder.Events.clear();
  // Clearing may send other events first, but it ends with "clean".
  project.SetModified(false);
  QVERIFY(!recorder.Events.isEmpty());
  QCOMPARE(recorder.Events.last(), QStringLiteral("clean"));
  recorder.Events.clear();
  item->SetName(QStringLiteral("n"));
  QCOMPARE(recorder.Events, QStringList() << QStringLiteral("modified"));
  SetProjectStateListener(previous);
}

// A possible merge item's values fall back to the project's values as their parent.
void TestProjectDocument::possibleItemFollowsProject() {
  TPrjData project;
  auto item = TMergeItemBase::CreateItem(NodeKind::PossibleMergeItem, &project.Values(), &project);
  QCOMPARE(item->Values().Parent(), &project.Values());
  QCOMPARE(item->ProjectValues(), &project.Values());
}

// The project's values have the global properties instance as parent, so any value the document
// never sets comes from the global defaults.
void TestProjectDocument::projectValuesFollowGlobalDefaults() {
  TPrjData project;
  QCOMPARE(project.Values().Parent(), static_cast<TPropValueList*>(&TGlobalPrjProperties::Instance()));
  QCOMPARE(project.Version(), 0);
  QVERIFY(!project.IsModified());
  // RandSeed is drawn once for the program: two documents share the default.
  TPrjData other;
  QCOMPARE(other.Values().GetInteger(TPrjData::piRandSeed), project.Values().GetInteger(TPrjData::piRandSeed));
  // The seed is read through that default and is not set in the document itself.
  QVERIFY(!project.Values().ValueAt(TPrjData::piRandSeed)->IsSet());
}

// Builds a main() that runs all the slots under a non-GUI application object.
QTEST_GUILESS_MAIN(TestProjectDocument)
#include "tst_ProjectDocument.moc"
