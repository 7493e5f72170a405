#pragma once
// TFindLookup: the automatic discovery of lookup definitions by column names on the target
// side, adding a definition from a proposal or dialog row, and the five lookup commands ("Add
// Lookup...", "Edit Lookup...", "Delete Lookup...", "Auto create lookup definitions for
// project..." and "... for merge setup item..."). The review dialog, the hand-made dialog and the
// chooser come from the desktop through TLookupDialogHooks; without a hook their choices are made
// through the dialog seam.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class TActionsDM;
class TDM;
class TMemData;
class TMergeItemBase;
class TMergeSetupItem;
class TPrjData;
class TRVLookupObject;

struct TLookupDialogHooks {
  // The review dialog over the proposal table (NewLookupsMemData); the user may untick Enabled.
  // True on OK. singleItem hides the column "Add On Item".
  std::function<bool(const QString& title, TMemData& proposals, bool singleItem)> Review;
  // The hand-made dialog over its one-row table ParamsMemData, with the project and the target
  // table as the opening of the target left it. True on OK, the row posted.
  std::function<bool(const QString& title, TMemData& params, TPrjData& project, TMemData& targetTable)> EditDefinition;
  // The chooser over the display texts of an item's definitions: the chosen position, or -1.
  std::function<int(const QString& title, const QStringList& displayTexts)> Choose;
};

class TFindLookup {
public:
  // dm supplies the project, the current item and the target connection.
  explicit TFindLookup(TDM& dm);

  static TLookupDialogHooks& Hooks();

  // ---- Names.
  // The column name without the first of "ID", "Id", "Key", "Ref", "No", "Number", "Nr",
  // "Nummer" that occurs in it (case-sensitive), removed wherever it occurs; none (and a name
  // that is nothing but the suffix): no base name.
  static std::optional<QString> BaseName(const QString& columnName);
  // The name after its first word ("tblCustomer" gives "Customer", "AOLOnline" "Online"); empty
  // for three characters or fewer and for a name of one word.
  static QString RestAfterFirstWord(const QString& name);
  // RestAfterFirstWord against its fixed examples; a mismatch is an assertion failure.
  static void SelfCheck();
  // The item for a base name: four passes in project order, ignoring case: Name, the rest after
  // the first word of Name, DestTableName, the rest after the first word of DestTableName.
  static TMergeItemBase* FindItemForBaseName(const TPrjData& project, const QString& baseName);
  // The item's target query made to return no rows.
  static QString NoRowsQuery(const QString& sql);
  // "#<position from 1> - target table "<DestTableName>"" for an item without a Name.
  static QString ItemDisplayText(const TMergeItemBase& item);

  // ---- Discovery.
  // A new, open proposal table (NewLookupsMemData) with its columns and display labels.
  static std::unique_ptr<TMemData> CreateProposalTable();
  // Appends the proposals for one item of the project (the target must be connected); an error
  // opening the item's query propagates. Ends on the first proposal row.
  void DiscoverItem(TMergeItemBase& item, TMemData& proposals);
  // Every item in project order; a non-fatal error of one item goes to onError (the item's
  // position and the error's message) and the next item follows.
  void DiscoverProject(TMemData& proposals, const std::function<void(int, const QString&)>& onError);

  // ---- Adding definitions.
  // Makes the item at the position a real merge setup item (a suggested item is replaced by a
  // real one with the same properties and the item table is reloaded) and returns it.
  static TMergeSetupItem& MakeItemReal(TDM& dm, int index);
  // A new lookup definition on the item at the position, from the current row of table: every
  // column into the property of its name (except Enabled, ForTableSetup, TableRefSetupName and
  // TableSetupDisplayText); then LookupName = name when given, else the row's TableRefSetupName.
  static TRVLookupObject& AddLookupFromRow(TDM& dm, int index, const TMemData& table, const std::optional<QString>& name);
  // Adds every row with Enabled true, in row order, to the item at its ForTableSetup (or at
  // itemIndex when that is given). Answers the number added.
  static int AddEnabledProposals(TDM& dm, TMemData& proposals, std::optional<int> itemIndex = std::nullopt);

  // ---- The hand-made dialog's table and rules.
  // A new, open one-row table ParamsMemData, filled from the definition or with "ID" and "Name".
  static std::unique_ptr<TMemData> CreateParamsTable(const TRVLookupObject* from = nullptr);
  // Empty required columns of the current row, by display label.
  static QStringList MissingRequired(const TMemData& params);
  // The columns of the target table without the status columns and RecID.
  static QStringList TargetFieldChoices(const TMemData& targetTable);
  static QStringList ItemNameChoices(const TPrjData& project);
  static QStringList TableNameChoices(const TPrjData& project);
  // The columns of a lookup table on the target (false, list untouched, when it cannot be read).
  static bool LookupTableColumns(TDM& dm, const QString& tableName, QStringList& columns);
  // The suggestion for a lookup reference: true and the item's DestTableName (may be empty) when
  // an item has that exact name; false and the notice text otherwise.
  static bool SuggestTable(const TPrjData& project, const QString& reference, QString& suggestion, QString& notice);

  // ---- The chooser and the commands.
  // The chosen definition of the current item, or nullptr on Cancel.
  static TRVLookupObject* ChooseLookup(TDM& dm, const QString& caption);
  static void AutoCreateForProject(TDM& dm);
  static void AutoCreateForItem(TDM& dm);
  static void AddLookup(TDM& dm);
  static void EditLookup(TDM& dm);
  static void DeleteLookup(TDM& dm);

  // Attaches the handlers of the five lookup actions of the catalogue, and their enabling rule
  // to the catalogue's UpdateActions.
  static void RegisterActions(TActionsDM& actions);
  // Their enabling rules: the auto-create actions with a project open, the other three with a
  // project open and items in the item table.
  static void UpdateActions(TActionsDM& actions);

  // Dialog stand-ins over the dialog seam: the review as a list choice with a check box per
  // proposal, the hand-made dialog as one input per column, the chooser as an input of the
  // position in the list.
  static bool ReviewViaSeam(const QString& title, TMemData& proposals, bool singleItem);
  static bool EditDefinitionViaSeam(const QString& title, TMemData& params);
  static int ChooseViaSeam(const QString& title, const QStringList& displayTexts);
  // One line per proposal: "<item>: <field> -> <table>.<key>: <display> (<lookup name>)".
  static QStringList ProposalLines(const TMemData& proposals, bool withItem);

private:
  // The current item when it is a real merge setup item; otherwise the message and nullptr.
  static TMergeSetupItem* CurrentRealItemOrTell(TDM& dm);

  TDM& FDM;
  TMergeItemBase* FItem = nullptr;
};
