#include "Source/Logic/FindLookups_Prj.h"

#include "Library/quenbyDialogs.h"
#include "Library/quenbyError.h"
#include "Library/quenbyExceptions.h"
#include "Library/quenbyUtils.h"
#include "Source/Data/Errors_RV.h"
#include "Source/Data/MemData_RV.h"
#include "Source/Entities/MergeSetupItem_RV.h"
#include "Source/Entities/PrjData_RV.h"
#include "Source/Entities/RVObject_RV.h"
#include "Source/System/ExtraObjects/Actions_RV.h"
#include "Source/System/ExtraObjects/DM_Prj.h"
#include "Source/System/ExtraObjects/MsgDlg_Prj.h"
#include "Source/System/ExtraObjects/SQLGen_Prj.h"
#include "Source/System/ExtraObjects/Utils_RV.h"

namespace {

// Order matters: BaseName takes the first of these that occurs anywhere in the column name, with
// letter case respected, so "CustomerID" gives "Customer" and "OrderNo" gives "Order".
const char* const KeySuffixes[] = {"ID", "Id", "Key", "Ref", "No", "Number", "Nr", "Nummer"};

// ASCII letters only: accented or other letters count as neither lower nor upper, so
// RestAfterFirstWord records no position for them.
bool IsLowerLetter(QChar c) { return c.unicode() >= 'a' && c.unicode() <= 'z'; }
bool IsUpperLetter(QChar c) { return c.unicode() >= 'A' && c.unicode() <= 'Z'; }

// The first candidate column the table has, in the table's own letter case; empty when none.
QString FirstColumnOf(const TMemData& table, const QStringList& candidates) {
  // Candidate order comes before column order, so the first candidate that the table has wins
  // wherever its column stands; field 0 is left out, as in the other column loops here.
  for (const QString& name : candidates)
    for (int f = 1; f < table.FieldCount(); ++f)
      if (table.Fields(f).FieldName.compare(name, Qt::CaseInsensitive) == 0) return table.Fields(f).FieldName;
  return QString();
}

// Captions go through StripAccelerators so that dialog titles carry no accelerator markers.
QString Title(const QString& caption) { return TqbUtils::StripAccelerators(caption); }

// These captions become the dialog titles through Title.
const QString AddLookupCaption = QStringLiteral("Add Lookup...");
const QString EditLookupCaption = QStringLiteral("Edit Lookup...");
const QString DeleteLookupCaption = QStringLiteral("Delete Lookup...");
const QString AutoProjectCaption = QStringLiteral("Auto create lookup definitions for project...");
const QString AutoItemCaption = QStringLiteral("Auto create lookup definitions for merge setup item...");

// One column for AddColumns; a null Label leaves the display label as AddField set it, and
// Required is what MissingRequired checks.
struct TColumnSpec {
  const char* Name;
  TFieldType Type;
  int Size;
  const char* Label;
  bool Required;
};

// Fields are added in list order, so field indices follow the order of the list.
void AddColumns(TMemData& table, std::initializer_list<TColumnSpec> columns) {
  for (const TColumnSpec& c : columns) {
    TField& field = table.AddField(QString::fromLatin1(c.Name), c.Type, c.Size);
    if (c.Label) field.DisplayLabel = QString::fromLatin1(c.Label);
    field.Required = c.Required;
  }
}

}  // namespace

// Only a reference to dm is kept, so the finder must not outlive it.
TFindLookup::TFindLookup(TDM& dm) : FDM(dm) {}

// A function-local static gives one hook set for every use; an unset hook makes the commands fall
// back to the ...ViaSeam functions below.
TLookupDialogHooks& TFindLookup::Hooks() {
  static TLookupDialogHooks hooks;
  return hooks;
}

// ---- Names

std::optional<QString> TFindLookup::BaseName(const QString& columnName) {
  // Only the first suffix found is used, and remove() deletes every occurrence of it in the name,
  // not only a trailing one.
  for (const char* suffix : KeySuffixes) {
    const QString s = QString::fromLatin1(suffix);
    if (!columnName.contains(s, Qt::CaseSensitive)) continue;
    QString base = columnName;
    base.remove(s, Qt::CaseSensitive);
    // A column that is nothing but the suffix ("ID") names no other table.
    if (base.isEmpty()) return std::nullopt;
    return base;
  }
  return std::nullopt;
}

// Finds where a second word starts: after a lower-to-upper step, after an underscore, or at the
// last capital of a run of capitals that is followed by a lower letter. In "AolOnline" the 'O' at
// position 4 follows the lower letter at 3, so "Online" is returned; in "AOLOnline" the 'n' at 5
// follows capitals at 3 and 4, so the result starts at position 4. Names of three characters or
// fewer give an empty string.
QString TFindLookup::RestAfterFirstWord(const QString& name) {
  const int n = int(name.size());
  if (n <= 3) return QString();
  // Positions count from 1; "none" lies far enough below 1 that no "directly follows" holds.
  constexpr int none = -10;
  // With none set to 0, a name starting with a lower letter would match "lastLower ==
  // lastUnderscore + 1" at position 1 and be returned whole; -10 keeps none + 1 at -9.
  int lastLower = none, lastUpper = none, lastUnderscore = none;
  auto isUpperAt = [&](int pos) { return pos >= 1 && pos <= n && IsUpperLetter(name[pos - 1]); };
  for (int i = 1; i <= n; ++i) {
    const QChar c = name[i - 1];
    if (IsLowerLetter(c)) lastLower = i;
    else if (IsUpperLetter(c)) lastUpper = i;
    else if (c == QLatin1Char('_')) lastUnderscore = i;
    // Position i starts the rest: "abc_def" returns "def" at i = 5, and "OnlineAOL" returns "AOL"
    // at i = 7.
    if (lastUpper == lastLower + 1 || lastLower == lastUnderscore + 1 || lastUpper == lastUnderscore + 1) return name.mid(i - 1);
    // Positions i - 2 and i - 1 are both capitals and i is lower, so the word starts at i - 1,
    // which is name.mid(i - 2) in 0-based terms.
    if (i >= 4 && isUpperAt(i - 2) && lastLower == lastUpper + 1) {
      const QString result = name.mid(i - 2);
      if (result.size() > 1) return result;
    }
  }
  return QString();
}

// Runs on every FindItemForBaseName call; the cases pin down the expected splits, including the
// ones that yield nothing.
void TFindLookup::SelfCheck() {
  QB_ASSERT(RestAfterFirstWord(QString()).isEmpty());
  QB_ASSERT(RestAfterFirstWord(QStringLiteral("Abs")).isEmpty());
  QB_ASSERT(RestAfterFirstWord(QStringLiteral("aBs")).isEmpty());
  QB_ASSERT(RestAfterFirstWord(QStringLiteral("ABs")).isEmpty());
  QB_ASSERT(RestAfterFirstWord(QStringLiteral("AolOnline")) == QLatin1String("Online"));
  QB_ASSERT(RestAfterFirstWord(QStringLiteral("AOLOnline")) == QLatin1String("Online"));
  QB_ASSERT(RestAfterFirstWord(QStringLiteral("OnlineAOL")) == QLatin1String("AOL"));
  QB_ASSERT(RestAfterFirstWord(QStringLiteral("AbsAbsAbs")) == QLatin1String("AbsAbs"));
}

// Four passes, each over every item: the item's name, that name after its first word, the unquoted
// target table, and that table after its first word. The first item hit in the earliest pass wins,
// so any name match beats any table match; for example, base "Customer" matches an item named
// "TblCustomer" in pass 2. Empty texts never match.
TMergeItemBase* TFindLookup::FindItemForBaseName(const TPrjData& project, const QString& baseName) {
  SelfCheck();
  auto equal = [&](const QString& text) { return !text.isEmpty() && text.compare(baseName, Qt::CaseInsensitive) == 0; };
  const std::function<QString(const TMergeItemBase&)> passes[] = {
      [](const TMergeItemBase& item) { return item.Name(); },
      [](const TMergeItemBase& item) { return RestAfterFirstWord(item.Name()); },
      // Target table names are SQL text (quoted where the database needs it): the name they
      // stand for is matched.
      [](const TMergeItemBase& item) { return UnquoteIdentifier(item.DestTableName()); },
      [](const TMergeItemBase& item) { return RestAfterFirstWord(UnquoteIdentifier(item.DestTableName())); },
  };
  for (const auto& pass : passes)
    for (int i = 0; i < project.Count(); ++i)
      if (equal(pass(*project.GetItem(i)))) return project.GetItem(i);
  return nullptr;
}

// Only the first "WHERE " in upper case counts. The rest is bracketed so that an OR in it cannot
// outweigh the false test: "SELECT * FROM T WHERE A=1 OR B=2" becomes "SELECT * FROM T WHERE (A=1
// OR B=2) AND 0 = 1", and "SELECT * FROM T" becomes "SELECT * FROM T WHERE 0 = 1".
QString TFindLookup::NoRowsQuery(const QString& sql) {
  const QString where = QStringLiteral("WHERE ");
  const qsizetype at = sql.indexOf(where, 0, Qt::CaseSensitive);
  if (at >= 0) {
    const QString head = sql.left(at + where.size());
    const QString rest = sql.mid(at + where.size());
    return QStringLiteral("%1 (%2) AND").arg(head, rest) + QStringLiteral(" 0 = 1");
  }
  return sql + QStringLiteral(" WHERE") + QStringLiteral(" 0 = 1");
}

// Unnamed items are numbered from 1: index 2 with table Orders gives #3 - target table "Orders".
QString TFindLookup::ItemDisplayText(const TMergeItemBase& item) {
  if (!item.Name().isEmpty()) return item.Name();
  return QStringLiteral("#%1 - target table \"%2\"").arg(item.Index() + 1).arg(item.DestTableName());
}

// ---- Discovery

std::unique_ptr<TMemData> TFindLookup::CreateProposalTable() {
  auto table = std::make_unique<TMemData>(QStringLiteral("NewLookupsMemData"));
  // ForTableSetup holds the owning item's index, which AddEnabledProposals uses when it is given
  // no item index. Enabled, ForTableSetup and the two Setup columns are left out when a row is
  // copied into a lookup.
  AddColumns(*table, {
                         {"Enabled", ftBoolean, 0, "Create", false},
                         {"TableSetupDisplayText", ftString, 100, "Add On Item", false},
                         {"TableRefSetupName", ftString, 255, "Merge Setup Item Reference", false},
                         {"FieldName", ftString, 255, "Field Name", false},
                         {"LookupName", ftString, 255, "New Lookup Name", false},
                         {"LookupTableName", ftString, 255, "Lookup Table Name", false},
                         {"LookupKeyFieldName", ftString, 255, "Lookup Key Field Name", false},
                         {"LookupDisplayFieldName", ftString, 255, "Lookup Display Field Name", false},
                         {"CustomLookupSQLQuery", ftString, 255, "Custom Lookup SQL Query", false},
                         {"ForTableSetup", ftInteger, 0, nullptr, false},
                     });
  table->FieldByName(QStringLiteral("ForTableSetup")).Visible = false;
  table->Fields(0).Visible = false;
  // The table must be open before DiscoverItem appends rows.
  table->Open();
  return table;
}

void TFindLookup::DiscoverItem(TMergeItemBase& item, TMemData& proposals) {
  FItem = &item;
  // TForget clears FItem on every exit from this function, a thrown error included, so FItem is
  // only set while this item is being scanned.
  struct TForget {
    TMergeItemBase*& Item;
    ~TForget() { Item = nullptr; }
  } forget{FItem};
  TPrjData* project = FDM.Project();
  QB_ASSERT(project);
  // Only the column list is wanted; an error opening the query leaves this function, and
  // DiscoverProject catches the non-fatal ones.
  const std::unique_ptr<TMemData> columns = FDM.OpenTargetQuery(NoRowsQuery(item.DestQuerySQL()));
  const QString ownTable = item.DestTableName();
  const QString itemName = item.Name();
  for (int f = 1; f < columns->FieldCount(); ++f) {
    const QString column = columns->Fields(f).FieldName;
    if (item.HasLookupFor(column)) continue;
    const std::optional<QString> base = BaseName(column);
    // No suffix found, or the base is the item's own unquoted table, so the column does not point
    // to another table.
    if (!base || *base == UnquoteIdentifier(ownTable)) continue;
    const TMergeItemBase* ref = FindItemForBaseName(*project, *base);
    // A referenced item without a target table has nothing to look up in.
    if (!ref || ref->DestTableName() == ownTable || ref->DestTableName().trimmed().isEmpty()) continue;
    // The referenced table name is used as SQL text as it stands; no rows are fetched, only the
    // columns.
    const std::unique_ptr<TMemData> lookupTable =
        FDM.OpenTargetQuery(QStringLiteral("SELECT * FROM %1 WHERE 0 = 1").arg(ref->DestTableName()));
    // With a scanned item named "Order" and column "CustomerID" (base "Customer"), keys are tried
    // as OrderID, CustomerID, ID and display columns as OrderName, CustomerName, Name,
    // DisplayText.
    QStringList keys, displays;
    if (!itemName.isEmpty()) keys << itemName + QStringLiteral("ID");
    keys << *base + QStringLiteral("ID") << QStringLiteral("ID");
    if (!itemName.isEmpty()) displays << itemName + QStringLiteral("Name");
    displays << *base + QStringLiteral("Name") << QStringLiteral("Name") << QStringLiteral("DisplayText");
    const QString key = FirstColumnOf(*lookupTable, keys);
    const QString display = FirstColumnOf(*lookupTable, displays);
    // A proposal needs both a key column and a display column; otherwise the column is skipped.
    if (key.isEmpty() || display.isEmpty()) continue;
    // Each hit becomes a new row that is ticked by default, with the lookup named after the base,
    // for example "CustomerLookup".
    proposals.Append();
    proposals.FieldByName(QStringLiteral("Enabled")).SetValue(true);
    proposals.FieldByName(QStringLiteral("FieldName")).SetValue(column);
    proposals.FieldByName(QStringLiteral("LookupName")).SetValue(*base + QStringLiteral("Lookup"));
    proposals.FieldByName(QStringLiteral("LookupKeyFieldName")).SetValue(key);
    proposals.FieldByName(QStringLiteral("LookupDisplayFieldName")).SetValue(display);
    proposals.FieldByName(QStringLiteral("LookupTableName")).SetValue(ref->DestTableName());
    proposals.FieldByName(QStringLiteral("TableRefSetupName")).SetValue(ref->Name());
    proposals.FieldByName(QStringLiteral("ForTableSetup")).SetValue(item.Index());
    proposals.FieldByName(QStringLiteral("TableSetupDisplayText")).SetValue(ItemDisplayText(item));
    proposals.Post();
  }
  proposals.First();
}

void TFindLookup::DiscoverProject(TMemData& proposals, const std::function<void(int, const QString&)>& onError) {
  TPrjData* project = FDM.Project();
  QB_ASSERT(project);
  for (int i = 0; i < project->Count(); ++i) {
    // A non-fatal error in one item is reported with that item's index and the scan moves on; rows
    // the item added before failing stay in the table, and any other exception leaves the loop.
    try {
      DiscoverItem(*project->GetItem(i), proposals);
    } catch (const ERVNonFatalError& e) {
      if (onError) onError(i, e.Message());
    }
  }
  proposals.First();
}

// ---- Adding definitions

TMergeSetupItem& TFindLookup::MakeItemReal(TDM& dm, int index) {
  TPrjData* project = dm.Project();
  QB_ASSERT(project && index >= 0 && index < project->Count());
  // A pending edit of the item table goes into the project first.
  if (dm.TablesMemData.Active() && dm.TablesMemData.State() != dsBrowse) dm.TablesMemData.Post();
  TMergeItemBase* item = project->GetItem(index);
  // The class and the kind must both say merge setup item. Otherwise a new item is built on the
  // same project values, copied from the old one, given the right kind and put in its place.
  if (item->GetKind() != NodeKind::MergeSetupItem || !dynamic_cast<TMergeSetupItem*>(item)) {
    auto real = TMergeItemBase::CreateItem(NodeKind::MergeSetupItem, item->ProjectValues(), project);
    real->Assign(*item);
    real->SetKind(NodeKind::MergeSetupItem);
    project->Replace(index, std::move(real));
    // The object at this index has changed, so the item table is loaded again from the project.
    dm.LoadProjectIntoTables(project);
  }
  auto* real = dynamic_cast<TMergeSetupItem*>(project->GetItem(index));
  QB_ASSERT(real);
  return *real;
}

TRVLookupObject& TFindLookup::AddLookupFromRow(TDM& dm, int index, const TMemData& table, const std::optional<QString>& name) {
  // The item is made real before the lookup is added, so the lookup always belongs to a
  // TMergeSetupItem.
  TMergeSetupItem& item = MakeItemReal(dm, index);
  auto* lookup = dynamic_cast<TRVLookupObject*>(item.AddLookup(RVObjectType::Lookup));
  QB_ASSERT(lookup);
  // Every other column of the current row is copied into the lookup's properties by field name.
  TRVUtils::RecordToProps(lookup->Values(), table, false,
                          {QStringLiteral("Enabled"), QStringLiteral("ForTableSetup"), QStringLiteral("TableRefSetupName"),
                           QStringLiteral("TableSetupDisplayText")});
  // Without an explicit name, the TableRefSetupName cell is used, or an empty string when the
  // table has no such column.
  if (name) {
    lookup->SetLookupName(*name);
  } else {
    const TField* ref = table.FindField(QStringLiteral("TableRefSetupName"));
    lookup->SetLookupName(ref ? ref->AsString() : QString());
  }
  // The item table's HasLookups follows.
  if (dm.TablesMemData.Active()) dm.TablesMemData.Refresh();
  return *lookup;
}

int TFindLookup::AddEnabledProposals(TDM& dm, TMemData& proposals, std::optional<int> itemIndex) {
  // A pending edit is posted first, so that the last tick counts.
  if (proposals.State() != dsBrowse) proposals.Post();
  int added = 0;
  // Rows are walked from the first; an empty table adds nothing and returns 0. Three rows with two
  // ticked return 2.
  for (proposals.First(); !proposals.IsEmpty() && !proposals.Eof(); proposals.Next()) {
    if (!proposals.FieldByName(QStringLiteral("Enabled")).AsBoolean()) continue;
    // A given itemIndex puts every ticked row on that item; otherwise each row goes to the item
    // stored in its ForTableSetup.
    const int index = itemIndex ? *itemIndex : int(proposals.FieldByName(QStringLiteral("ForTableSetup")).AsLargeInt());
    AddLookupFromRow(dm, index, proposals, std::nullopt);
    ++added;
  }
  return added;
}

// ---- The hand-made dialog's table and rules

std::unique_ptr<TMemData> TFindLookup::CreateParamsTable(const TRVLookupObject* from) {
  auto table = std::make_unique<TMemData>(QStringLiteral("ParamsMemData"));
  AddColumns(*table, {
                         {"FieldName", ftString, 255, "On Target Field", true},
                         {"LookupName", ftString, 100, "Lookup Reference (Optional) (Name of Another Table Setup Item)", false},
                         {"LookupTableName", ftString, 255, "Lookup Table Name", true},
                         {"LookupKeyFieldName", ftString, 255, "Lookup Key Field Name", true},
                         {"LookupDisplayFieldName", ftString, 255, "Lookup Display Field Name", true},
                         {"CustomLookupSQLQuery", ftString, 255, "Custom Lookup SQL Query", false},
                         {"Name", ftString, 255, "Name of this Lookup Definition (Optional)", false},
                     });
  table->Open();
  // The table always holds exactly one row. An existing lookup fills it with its values; a new one
  // starts with key "ID" and display "Name".
  table->Append();
  if (from) {
    table->FieldByName(QStringLiteral("FieldName")).SetValue(from->FieldName());
    table->FieldByName(QStringLiteral("LookupName")).SetValue(from->LookupName());
    table->FieldByName(QStringLiteral("LookupTableName")).SetValue(from->LookupTableName());
    table->FieldByName(QStringLiteral("LookupKeyFieldName")).SetValue(from->LookupKeyFieldName());
    table->FieldByName(QStringLiteral("LookupDisplayFieldName")).SetValue(from->LookupDisplayFieldName());
    table->FieldByName(QStringLiteral("CustomLookupSQLQuery")).SetValue(from->CustomLookupSQLQuery());
    table->FieldByName(QStringLiteral("Name")).SetValue(from->Name());
  } else {
    table->FieldByName(QStringLiteral("LookupKeyFieldName")).SetValue(QStringLiteral("ID"));
    table->FieldByName(QStringLiteral("LookupDisplayFieldName")).SetValue(QStringLiteral("Name"));
  }
  table->Post();
  return table;
}

// A null value and an empty string both count as missing; display names come back in field order,
// starting after field 0.
QStringList TFindLookup::MissingRequired(const TMemData& params) {
  QStringList missing;
  for (int f = 1; f < params.FieldCount(); ++f) {
    const TField& field = params.Fields(f);
    if (field.Required && (field.IsNull() || field.AsString().isEmpty())) missing << field.DisplayName();
  }
  return missing;
}

// Starts at field 0, unlike the other loops here, and leaves out the status column and RecID.
QStringList TFindLookup::TargetFieldChoices(const TMemData& targetTable) {
  QStringList names;
  for (int f = 0; f < targetTable.FieldCount(); ++f) {
    const TField& field = targetTable.Fields(f);
    if (field.Tag == TDM::StatusTag || field.FieldName.compare(QLatin1String("RecID"), Qt::CaseInsensitive) == 0) continue;
    names << field.FieldName;
  }
  return names;
}

// Unnamed items are skipped; duplicate names are kept.
QStringList TFindLookup::ItemNameChoices(const TPrjData& project) {
  QStringList names;
  for (int i = 0; i < project.Count(); ++i)
    if (!project.GetItem(i)->Name().isEmpty()) names << project.GetItem(i)->Name();
  return names;
}

// Items without a target table are skipped; duplicate table names are kept.
QStringList TFindLookup::TableNameChoices(const TPrjData& project) {
  QStringList names;
  for (int i = 0; i < project.Count(); ++i)
    if (!project.GetItem(i)->DestTableName().isEmpty()) names << project.GetItem(i)->DestTableName();
  return names;
}

// Returns false without a target connection, for a blank name, or on a non-fatal error; columns is
// written only on success.
bool TFindLookup::LookupTableColumns(TDM& dm, const QString& tableName, QStringList& columns) {
  if (!dm.TargetConnected() || tableName.trimmed().isEmpty()) return false;
  try {
    const std::unique_ptr<TMemData> table = dm.OpenTargetQuery(QStringLiteral("SELECT * FROM %1 WHERE 0=1").arg(tableName));
    QStringList names;
    for (int f = 1; f < table->FieldCount(); ++f) names << table->Fields(f).FieldName;
    columns = names;
    return true;
  } catch (const ERVNonFatalError&) {
    return false;
  }
}

bool TFindLookup::SuggestTable(const TPrjData& project, const QString& reference, QString& suggestion, QString& notice) {
  // On a match, suggestion gets that item's target table; otherwise only notice is set and
  // suggestion is left as it was.
  if (const TMergeItemBase* item = project.FindByName(reference, true)) {
    suggestion = item->DestTableName();
    return true;
  }
  notice = QStringLiteral("Please be aware: the \"%1\" to a another item is not valid")
               .arg(QStringLiteral("Lookup Reference (Optional) (Name of Another Table Setup Item)"));
  return false;
}

// ---- The chooser and the commands

TMergeSetupItem* TFindLookup::CurrentRealItemOrTell(TDM& dm) {
  // Tells the user and returns null unless the current item is a TMergeSetupItem whose kind also
  // says so.
  TMergeItemBase* item = dm.CurrentMergeItem();
  auto* real = dynamic_cast<TMergeSetupItem*>(item);
  if (!real || real->GetKind() != NodeKind::MergeSetupItem) {
    TPrjMsgViewer::Instance().ShowInfo(
        QStringLiteral("This %1 does not have any lookups defined yet").arg(QStringLiteral("merge setup item")));
    return nullptr;
  }
  return real;
}

// Only lookup objects are offered, and the two lists are filled side by side, so the chosen
// position maps back to its lookup; -1 or any position out of range gives null.
TRVLookupObject* TFindLookup::ChooseLookup(TDM& dm, const QString& caption) {
  auto* item = dynamic_cast<TMergeSetupItem*>(dm.CurrentMergeItem());
  if (!item) return nullptr;
  QStringList texts;
  QList<TRVLookupObject*> lookups;
  for (int i = 0; i < item->ObjectCount(); ++i)
    if (auto* lookup = dynamic_cast<TRVLookupObject*>(item->GetObject(i))) {
      lookups << lookup;
      texts << lookup->DisplayText();
    }
  const QString title = Title(caption);
  const int chosen = Hooks().Choose ? Hooks().Choose(title, texts) : ChooseViaSeam(title, texts);
  return chosen >= 0 && chosen < lookups.size() ? lookups[chosen] : nullptr;
}

void TFindLookup::AutoCreateForProject(TDM& dm) {
  QB_ASSERT(dm.Project());
  // The target is connected before the scan because discovery runs queries against it.
  dm.ConnectTarget(false, true, false);
  auto proposals = CreateProposalTable();
  TFindLookup finder(dm);
  finder.DiscoverProject(*proposals, [](int, const QString& message) {
    TPrjMsgViewer::Instance().ShowError(QStringLiteral("Window could not be initialized completely: %1").arg(message));
  });
  const QString title = Title(AutoProjectCaption);
  // The review is not for a single item, so the item column stays in the list; rows go to their
  // own items through ForTableSetup.
  const bool ok = Hooks().Review ? Hooks().Review(title, *proposals, false) : ReviewViaSeam(title, *proposals, false);
  if (!ok) return;
  AddEnabledProposals(dm, *proposals);
}

void TFindLookup::AutoCreateForItem(TDM& dm) {
  QB_ASSERT(dm.Project());
  if (!dm.CurrentMergeItem()) return;
  dm.ConnectTarget(false, true, false);
  // Connecting may have filled the project: the current item is taken afterwards.
  TMergeItemBase* item = dm.CurrentMergeItem();
  if (!item) return;
  auto proposals = CreateProposalTable();
  TFindLookup finder(dm);
  try {
    finder.DiscoverItem(*item, *proposals);
  } catch (const ERVNonFatalError& e) {
    // A failed scan of this item goes to RaiseWithPreviousMessage with the extra message, before
    // any review.
    RaiseWithPreviousMessage(e, QStringLiteral("Cannot initialize window, because query cannot be opened"), nullptr);
  }
  const QString title = Title(AutoItemCaption);
  const bool ok = Hooks().Review ? Hooks().Review(title, *proposals, true) : ReviewViaSeam(title, *proposals, true);
  if (!ok) return;
  // The index is taken before MakeItemReal, because the item at that index may then be a new
  // object.
  const int index = dm.Project()->GetItemIndex(item);
  MakeItemReal(dm, index);
  AddEnabledProposals(dm, *proposals, index);
  // Step 16 of the demonstration, shown after lookups were added for a single item.
  dm.View().ShowDemoStep(
      16, QStringLiteral(
              "Where you now have numeric id's to look at, you will soon have some nice drop down edits with display texts "
              "to use. \r\nThis is such a simply but amazingly productive and failsafe measure. \r\n\r\nRowvane can add "
              "configuration for a lot of these types of fields automatically, you can also do it for the whole "
              "project/database in one go.\r\nNow again click the [%1] button and watch the magic.")
              .arg(QStringLiteral("Open Target (Destination)")));
}

void TFindLookup::AddLookup(TDM& dm) {
  TPrjData* project = dm.Project();
  QB_ASSERT(project);
  if (!dm.CurrentMergeItem()) return;
  auto params = CreateParamsTable();
  try {
    // Target errors do not stop the dialog: an abort is passed over silently, and other non-fatal
    // errors are only shown.
    dm.OpenTarget(true);
  } catch (const EAbort&) {
    // The connection has shown its own message; the dialog still opens.
  } catch (const ERVNonFatalError& e) {
    TPrjMsgViewer::Instance().ShowError(QStringLiteral("Cannot populate drop down edits: %1").arg(e.Message()));
  }
  const QString title = Title(AddLookupCaption);
  const bool ok = Hooks().EditDefinition ? Hooks().EditDefinition(title, *params, *project, dm.TargetTable())
                                         : EditDefinitionViaSeam(title, *params);
  if (!ok) return;
  // Opening the target may have reloaded the item table: the current item is taken again.
  TMergeItemBase* item = dm.CurrentMergeItem();
  QB_ASSERT(item);
  const int index = project->GetItemIndex(item);
  const QString itemName = item->Name();
  // The new definition is named after the current item.
  AddLookupFromRow(dm, index, *params, itemName);
}

void TFindLookup::EditLookup(TDM& dm) {
  TPrjData* project = dm.Project();
  QB_ASSERT(project);
  if (!CurrentRealItemOrTell(dm)) return;
  TRVLookupObject* lookup = ChooseLookup(dm, EditLookupCaption);
  if (!lookup) return;
  auto params = CreateParamsTable(lookup);
  // Unlike AddLookup, errors from opening the target are not caught here.
  dm.OpenTarget(true);
  // Connecting may have changed the project: the definition must still be the current item's.
  auto* item = dynamic_cast<TMergeSetupItem*>(dm.CurrentMergeItem());
  if (!item || item->Objects().IndexOf(lookup) < 0) return;
  const QString title = Title(EditLookupCaption);
  const bool ok = Hooks().EditDefinition ? Hooks().EditDefinition(title, *params, *project, dm.TargetTable())
                                         : EditDefinitionViaSeam(title, *params);
  if (!ok) return;
  // Every column of the edited row, Name included, is written back into the lookup's properties.
  TRVUtils::RecordToProps(lookup->Values(), *params, false);
  if (dm.TablesMemData.Active()) dm.TablesMemData.Refresh();
}

void TFindLookup::DeleteLookup(TDM& dm) {
  TMergeSetupItem* item = CurrentRealItemOrTell(dm);
  if (!item) return;
  TRVLookupObject* lookup = ChooseLookup(dm, DeleteLookupCaption);
  if (!lookup) return;
  // The lookup is removed from the item and the item is marked as modified, so the change counts
  // as unsaved.
  item->Objects().Remove(lookup);
  item->SetModified(true);
  if (dm.TablesMemData.Active()) dm.TablesMemData.Refresh();
}

// Handlers keep a pointer to the DM and the rule keeps a reference to actions, so both must
// outlive the registered actions.
void TFindLookup::RegisterActions(TActionsDM& actions) {
  TDM* dm = &actions.DM();
  actions.Action(QStringLiteral("AddLookupAction")).SetHandler([dm] { AddLookup(*dm); });
  actions.Action(QStringLiteral("DeleteLookupAction")).SetHandler([dm] { DeleteLookup(*dm); });
  actions.Action(QStringLiteral("EditLookupAction")).SetHandler([dm] { EditLookup(*dm); });
  actions.Action(QStringLiteral("AutoCreateLookupDefsProjectAction")).SetHandler([dm] { AutoCreateForProject(*dm); });
  actions.Action(QStringLiteral("AutoCreateLookupDefsTableActionAction")).SetHandler([dm] { AutoCreateForItem(*dm); });
  // The rule runs after the item rules, and the direct call below sets the initial state.
  actions.AddRule(TActionsDM::rpAfterItemRules, [&actions] { UpdateActions(actions); });
  UpdateActions(actions);
}

// The auto-create commands need only an open project; add, edit and delete also need items.
void TFindLookup::UpdateActions(TActionsDM& actions) {
  const bool projectOpen = actions.ProjectOpen();
  const bool itemsExist = projectOpen && actions.ItemsExist();
  for (const char* name : {"AutoCreateLookupDefsProjectAction", "AutoCreateLookupDefsTableActionAction"})
    actions.Action(QString::fromLatin1(name)).SetEnabled(projectOpen);
  for (const char* name : {"AddLookupAction", "DeleteLookupAction", "EditLookupAction"})
    actions.Action(QString::fromLatin1(name)).SetEnabled(itemsExist);
}

// ---- Dialog stand-ins over the dialog seam

QStringList TFindLookup::ProposalLines(const TMemData& proposals, bool withItem) {
  // One line per row, for example "CustomerID -> Customers.ID: Name (CustomerLookup)"; withItem
  // puts the item's display text in front.
  QStringList lines;
  auto text = [&](int row, const char* name) {
    return proposals.DisplayTextAt(row, proposals.FieldByName(QString::fromLatin1(name)).Index());
  };
  for (int row = 0; row < proposals.RecordCount(); ++row) {
    QString line = QStringLiteral("%1 -> %2.%3: %4 (%5)")
                       .arg(text(row, "FieldName"), text(row, "LookupTableName"), text(row, "LookupKeyFieldName"),
                            text(row, "LookupDisplayFieldName"), text(row, "LookupName"));
    if (withItem) line = text(row, "TableSetupDisplayText") + QStringLiteral(": ") + line;
    lines << line;
  }
  return lines;
}

bool TFindLookup::ReviewViaSeam(const QString& title, TMemData& proposals, bool singleItem) {
  // OK needs at least one row: with none, only Cancel is possible.
  if (proposals.State() != dsBrowse) proposals.Post();
  if (proposals.IsEmpty()) return false;
  // The grid's columns as a list with a "Create" check box per row.
  QStringList columns;
  for (const char* name : {"TableSetupDisplayText", "TableRefSetupName", "FieldName", "LookupName", "LookupTableName",
                           "LookupKeyFieldName", "LookupDisplayFieldName"})
    if (!singleItem || qstrcmp(name, "TableSetupDisplayText") != 0) columns << QString::fromLatin1(name);
  TChooseRequest request;
  request.Title = title;
  request.GroupTitle = proposals.FieldByName(QStringLiteral("Enabled")).DisplayName();
  const int enabled = proposals.FieldByName(QStringLiteral("Enabled")).Index();
  for (const QString& column : columns) request.Columns << proposals.FieldByName(column).DisplayName();
  for (int row = 0; row < proposals.RecordCount(); ++row) {
    QStringList cells;
    for (const QString& column : columns) cells << proposals.DisplayTextAt(row, proposals.FieldByName(column).Index());
    request.Rows << cells;
    // A null Enabled cell shows as unticked.
    request.Checked << (!proposals.IsNullAt(row, enabled) && proposals.BoolAt(row, enabled));
  }
  TChooseAnswer answer;
  // On Cancel the table stays as it was and false is returned.
  if (!Dialogs().ChooseItems(request, answer)) return false;
  // The ticks go back into the table.
  int row = 0;
  for (proposals.First(); !proposals.Eof(); proposals.Next(), ++row) {
    const bool chosen = answer.Chosen.contains(row);
    if (proposals.FieldByName(QStringLiteral("Enabled")).AsBoolean() == chosen) continue;
    proposals.Edit();
    proposals.FieldByName(QStringLiteral("Enabled")).SetValue(chosen);
    proposals.Post();
  }
  proposals.First();
  return true;
}

// Asks once per field after field 0, in field order. Cancel at any prompt discards every answer;
// the row is posted only when no required field is left empty.
bool TFindLookup::EditDefinitionViaSeam(const QString& title, TMemData& params) {
  params.First();
  params.Edit();
  for (int f = 1; f < params.FieldCount(); ++f) {
    TField& field = params.Fields(f);
    TInputRequest request;
    request.Caption = title;
    request.Prompt = field.DisplayName();
    request.Value = field.AsString();
    QString value = request.Value;
    if (!Dialogs().InputQuery(request, value)) {
      params.Cancel();
      return false;
    }
    // An emptied answer is stored as an empty string, which MissingRequired still counts as
    // missing.
    field.SetValue(value);
  }
  // Only the first missing field is named in the error message.
  const QStringList missing = MissingRequired(params);
  if (!missing.isEmpty()) {
    params.Cancel();
    TPrjMsgViewer::Instance().ShowError(QStringLiteral("Field '%1' must have a value").arg(missing.first()));
    return false;
  }
  params.Post();
  return true;
}

// Offers a list numbered from 1 and asks again until a valid number or Cancel: "2" returns 1,
// while "0" or "x" shows a notice and asks again.
int TFindLookup::ChooseViaSeam(const QString& title, const QStringList& displayTexts) {
  // With an empty list only Cancel is possible.
  if (displayTexts.isEmpty()) return -1;
  QStringList lines;
  for (int i = 0; i < displayTexts.size(); ++i) lines << QStringLiteral("%1: %2").arg(i + 1).arg(displayTexts[i]);
  TInputRequest request;
  request.Caption = title;
  request.Prompt = lines.join(QLatin1Char('\n'));
  for (;;) {
    QString value;
    if (!Dialogs().InputQuery(request, value)) return -1;
    bool number = false;
    const int chosen = value.trimmed().toInt(&number);
    if (number && chosen >= 1 && chosen <= displayTexts.size()) return chosen - 1;
    TPrjMsgViewer::Instance().ShowInfo(QStringLiteral("You must select a lookup definition"));
  }
}
