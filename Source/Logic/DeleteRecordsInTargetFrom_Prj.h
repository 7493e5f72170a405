#pragma once
// TDeleteRecordsInTargetFrom: the multi-table delete. It builds the schema model of the
// project's visible merge setup items from the target's foreign keys, lists the items in an
// order that deletes every referencing table before the tables it references
// (ParamsSetups: Selected, Name, DestTableName, MergeItemBase), lets the user choose, and then
// makes the DELETE statements of the chosen items in that order in the Script tab: one
// "DELETE FROM" per table when DeleteAll is set, else one DELETE per target row.
//
// References that go round through several tables leave no such order: preparing then fails
// with a message naming the tables, and no script is made.

#include "Source/Data/MemData_RV.h"

#include <QString>
#include <QStringList>
#include <functional>

class TActionsDM;
class TDataBaseSchema;
class TDbConnection;
class TDM;
class TMergeItemBase;
class TPrjData;
class TScriptPage;

class TDeleteRecordsInTargetFrom {
public:
  // The window that lets the user choose (the desktop sets it): shows the list and the two
  // options, modally; true on OK.
  using TForm = std::function<bool(TDeleteRecordsInTargetFrom& command, const QString& title)>;
  static void SetForm(TForm form);

  TDeleteRecordsInTargetFrom(TDM& dm, TActionsDM& actions, TScriptPage& page);
  ~TDeleteRecordsInTargetFrom();
  TDeleteRecordsInTargetFrom(const TDeleteRecordsInTargetFrom&) = delete;
  TDeleteRecordsInTargetFrom& operator=(const TDeleteRecordsInTargetFrom&) = delete;

  // The schema model of the project's visible items, references read from target's catalogue.
  static std::unique_ptr<TDataBaseSchema> BuildSchema(TPrjData& project, TDbConnection& target);

  // Connects the target and fills ParamsSetups in delete order. ERVNonFatalError naming the
  // tables when their references go round.
  void Prepare();
  // The form (without one: the dialog seam's item choice, its option being DeleteAll); true on OK.
  bool Ask();
  // The script: the Script tab's text is replaced by the statements of the selected rows, in
  // list order. A row that fails is left out and the run goes on; the failures come back, one
  // "ITEM: message" each.
  QStringList Run();

  // The title of the form: the action's caption without accelerators and "...".
  QString Title() const;
  TMergeItemBase* ItemOfRow(int row) const;

  TMemData ParamsSetups{QStringLiteral("ParamsSetups")};
  bool Visualize = false;  // "Visualize on screen while making script"
  bool DeleteAll = false;  // "Delete all (don't limit to selected records)"

private:
  void Report(const QString& text);

  TDM& FDM;
  TActionsDM& FActions;
  TScriptPage& FPage;
};
