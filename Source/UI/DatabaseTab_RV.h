#pragma once
// The Database tab: the source and target alias edits (editable lists of recently used names,
// bound to the connection settings row, kept in "SourceAliasMRUList.DAT" and
// "DestAliasMRUList.DAT" in the per-user data folder), their "&Connected" / "Co&nnected" boxes,
// and the button that initialises the demo databases. Starting to type in an alias closes that
// side's connection first; a name chosen from the list moves to its top; a click on a box
// connects or disconnects its side. The window's event lock keeps these handlers from running
// inside one another.

#include "Source/System/ExtraObjects/MainView_RV.h"

#include <QWidget>
#include <functional>

class QCheckBox;
class QComboBox;
class TActionMirror;
class TDM;
class TItemEditors;

class TDatabaseTab : public QWidget {
  Q_OBJECT

public:
  // run executes a piece of handling and reports what it raised; refresh brings the window's
  // state up to date.
  TDatabaseTab(TDM& dm, TMainViewSeam& view, TItemEditors& editors, TActionMirror& actions,
               std::function<void(const std::function<void()>&)> run, std::function<void()> refresh, QWidget* parent = nullptr);

  QComboBox* AliasEdit(TSide side) const { return FAlias[side]; }
  QCheckBox* ConnectedBox(TSide side) const { return FConnected[side]; }

  // The list file of a side's alias edit.
  static QString ListFile(TSide side);
  // Fills the lists from their files (a missing file is skipped).
  void LoadLists();
  // Writes both lists, each with its edit's text added when it is new (the folder is made when
  // missing; a list is replaced only by a complete new file).
  void SaveLists();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void EditStarted(TSide side);
  void TextChanged(TSide side);
  void ConnectedClicked(TSide side, bool checked);
  void WithEventLock(const std::function<void()>& body);

  TDM& FDM;
  TMainViewSeam& FView;
  std::function<void(const std::function<void()>&)> FRun;
  std::function<void()> FRefresh;
  QComboBox* FAlias[2] = {nullptr, nullptr};
  QCheckBox* FConnected[2] = {nullptr, nullptr};
  bool FListOpened[2] = {false, false};
};
