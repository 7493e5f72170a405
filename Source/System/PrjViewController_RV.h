#pragma once
// TProjectViewController: the document controller of the one project the main window shows. It
// owns the project (a view project: its changes reach the status bar) and keeps it in step with
// the comparison module's item table: opening a file fills the table, undo puts a recorded
// project back through ReplaceProject and SelectIndex.

#include "Library/quenbyAbstractPrj.h"
#include "Source/Entities/UndoHandler_Prj.h"

#include <memory>

class TDM;
class TPrjData;
class TMergeItemBase;

class TProjectViewController : public TqbAbstractPrj, public TUndoRevertTarget {
public:
  // A new empty view project; dm is the comparison module whose tables mirror it.
  explicit TProjectViewController(TDM& dm);
  ~TProjectViewController() override;

  TPrjData& Project() const { return *FProject; }
  TDM& DM() const { return FDM; }
  bool Destroying() const { return FDestroying; }

  // The project's dirty test and its marking / clearing.
  bool GetModified() const override;
  void SetModified(bool modified) override;
  // The project's file name follows the controller's.
  void SetFileName(const QString& fileName) override;

  // Loads the file into the project, fills the item table from it, disconnects a side whose
  // alias the project changes (letter case aside), tells the module that a project was opened,
  // clears the modified state and refreshes the project list. A failure while reading
  // propagates: the project keeps what was read and the table is not filled.
  virtual void Open(const QString& fileName);

  // The project list shows no hidden items.
  void FilterHiddenItems();
  // Frees the current project and shows project instead (undo). The restored project counts as
  // modified: it differs from the one shown before, whatever the file on disk holds.
  void ReplaceProject(std::unique_ptr<TPrjData> project) override;
  // The index of the item on the item table's current row (its RecId - 1), -1 without one.
  int CurrentItemIndex() const;
  // Moves the item table to the row of the item at index (RecId index + 1), when it is not
  // already there. The table's controls must not be detached already (assertion). A hidden item
  // filtered out of the table has no row: the cursor stays; any other missing row is an
  // assertion failure.
  void SelectIndex(int index) override;
  void SelectItem(TMergeItemBase* item);

private:
  TDM& FDM;
  std::unique_ptr<TPrjData> FProject;
  bool FDestroying = false;
};
