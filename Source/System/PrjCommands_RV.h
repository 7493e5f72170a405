#pragma once
// TPrjCommands: the handlers of the catalogue's actions that need no window of their own: the
// project file commands, deleting, moving, hiding and pasting merge setup items, undo, the view
// toggles, the demonstration panel's commands, the three open commands, preferences, the help
// and information windows, the web pages and the mail. Each handler works on the main data
// module, the comparison module and the window's seams (TFrameSeam, TMainViewSeam); the
// constructor attaches them to the declared actions and the destructor detaches them again.

#include "Source/System/ExtraObjects/FrameSeam_RV.h"

#include <QList>
#include <QString>
#include <QStringList>

class TActionsDM;
class TDM;
class TItemAuthoring;
class TMainDM;
class TMainViewSeam;
class TMergeItemBase;

class TPrjCommands {
public:
  // actions, mainDM and authoring must outlive this object; actions must know mainDM.
  TPrjCommands(TActionsDM& actions, TMainDM& mainDM, TItemAuthoring& authoring);
  ~TPrjCommands();
  TPrjCommands(const TPrjCommands&) = delete;
  TPrjCommands& operator=(const TPrjCommands&) = delete;

  // ---- File.
  // A new project with its first "Possible" item and the aliases of the current setup; false
  // when the user kept the old project.
  bool NewProject();
  void OpenProject();
  void SaveProject();
  void SaveProjectAs();
  void CloseProject();
  void Exit();

  // ---- Merge setup items.
  // Deletes the items selected in the project grid after an undo step captioned caption; with
  // more than one selected, the item before the first of the selection becomes current.
  void DeleteSelectedItems(const QString& caption);
  // The current item changes places with its neighbour below (+1) or above (-1); a beep at the
  // end of the list.
  void MoveItem(int step);
  void HideItem();

  // ---- Edit.
  void Undo();
  // Adds the items of the program's clipboard format to the project after an undo step.
  void Paste();
  // The selected items (the current one when the grid reports no selection) to the clipboard;
  // Cut also deletes them, as DeleteSelectedItems does.
  void Copy();
  void Cut();
  void SelectAll();

  // ---- Main.
  void Preferences();
  void OpenProductPage();
  void OpenMakerPage();
  void Mail();

  // ---- View: the action's check flips and the part follows it.
  void ToggleView(const QString& actionName, TFrameSeam::TFramePart part, bool updateActions);
  void ToggleHiddenItems();

  // ---- Demonstration panel.
  void CloseDemo();
  void ContinueWithDemo();
  static QString CloseDemoQuestion(const QString& fileMenu, const QString& preferencesCaption);

  // ---- Toolkit.
  void OpenSource();
  void OpenTarget();
  void OpenBoth();
  void ShowBasicText();
  void About();
  void HelpContents();
  // The guidance texts the open commands offer (4, 5, 10, 15, 17), with the captions they quote.
  QString DemoStepText(int step) const;

  // The window after a command: item count, action states, the window's own refresh.
  void RefreshWindow();

private:
  void AttachHandlers();
  TDM& DM() const;
  TFrameSeam& Frame() const;
  TMainViewSeam& View() const;
  QString CaptionOf(const char* actionName) const;
  // The position of the current item, -1 without one.
  int CurrentIndex() const;
  // The position to record with an undo step: one the restored project can select.
  int UndoIndex() const;
  // The items behind the RecIds selected in the project grid (the current one when none is
  // selected), each once, in selection order.
  QList<TMergeItemBase*> SelectedItems(QList<int>* recIds = nullptr) const;
  void DeleteItems(const QList<TMergeItemBase*>& items, const QList<int>& recIds, const QString& caption);
  void SelectIndex(int index);
  void OfferDemoStep(int step);

  TActionsDM& FActions;
  TMainDM& FMain;
  TItemAuthoring& FAuthoring;
  QStringList FAttached;
};
