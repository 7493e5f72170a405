#pragma once
// Undo of whole projects. Before a command changes the project's item list in bulk it records a
// copy of the project with the current item index and its caption; Undo puts the copy back
// through the project view controller (TUndoRevertTarget). One step can be undone; the step
// before it is kept only as Previous and is discarded by Undo.

#include <QString>
#include <memory>

class TPrjData;

// What Undo needs of the project view controller.
class TUndoRevertTarget {
public:
  virtual ~TUndoRevertTarget() = default;
  // Frees the current project and shows project instead.
  virtual void ReplaceProject(std::unique_ptr<TPrjData> project) = 0;
  // Selects the item at index in the project list.
  virtual void SelectIndex(int index) = 0;
};

class TUndoItem {
public:
  virtual ~TUndoItem() = default;
  virtual QString GetCaption() const { return FCaption; }
  virtual void SetCaption(const QString& caption) { FCaption = caption; }
  // Puts the recorded state back; the base class has nothing to put back (assertion failure).
  virtual void Revert(TUndoRevertTarget* target);

private:
  QString FCaption;
};

class TProjectChangeUndoItem : public TUndoItem {
public:
  // ProjectCopy becomes a copy of project.
  TProjectChangeUndoItem(const TPrjData& project, int itemIndex);
  ~TProjectChangeUndoItem() override;
  TPrjData* ProjectCopy() const { return FProjectCopy.get(); }
  int ItemIndex() const { return FItemIndex; }
  // Hands the copy to the target (which owns it from then on) and selects ItemIndex.
  void Revert(TUndoRevertTarget* target) override;

private:
  std::unique_ptr<TPrjData> FProjectCopy;
  int FItemIndex;
};

class TUndoHandler {
public:
  TUndoHandler();
  ~TUndoHandler();
  // The program's handler, created on first use; FreeInstance at program end.
  static TUndoHandler& Instance();
  static void FreeInstance();

  // The controller that Undo hands the recorded project to (not owned; nullptr removes it).
  void SetRevertTarget(TUndoRevertTarget* target) { FTarget = target; }
  TUndoRevertTarget* RevertTarget() const { return FTarget; }

  // Records a step captioned "Project -> " + caption (cleaned).
  void RecordProjectChange(const QString& caption, const TPrjData& project, int itemIndex);
  // The same with "Thumbnail -> ".
  void RecordThumbnailChange(const QString& caption, const TPrjData& project, int itemIndex);
  bool CanUndo() const { return FLatest != nullptr; }
  // "" without a step or with an empty caption, else the caption in single quotes.
  QString UndoCaption() const;
  // Reverts Latest, then discards both steps.
  void Undo();
  // Discards both steps.
  void Clear();

  TUndoItem* Latest() const { return FLatest.get(); }
  TUndoItem* Previous() const { return FPrevious.get(); }

  // Every "&" removed ("&&" leaves one "&"), then every "..." removed.
  static QString CleanCaption(const QString& caption);

private:
  void Record(const QString& caption, const TPrjData& project, int itemIndex);

  std::unique_ptr<TUndoItem> FLatest;
  std::unique_ptr<TUndoItem> FPrevious;
  TUndoRevertTarget* FTarget = nullptr;
};
