#pragma once
// The main window's menu bar and tool bar, built from the mirrored actions in the order the
// program shows them: File (with the Reopen submenu of recent files), Edit (hidden), View, Merge
// Setup Item, Script, Project, Actions, Best Pratices (always hidden), Help and Test (hidden
// until "Show Test Menu"); the tool bar with new, open, save, execute and create script, and the
// hidden button of the diagnostic window.

class QAction;
class QMainWindow;
class QMenu;
class QToolBar;
class TActionMirror;

struct TMainMenus {
  QMenu* File = nullptr;
  QMenu* Edit = nullptr;
  QMenu* View = nullptr;
  QMenu* Item = nullptr;
  QMenu* Script = nullptr;
  QMenu* Project = nullptr;
  QMenu* Actions = nullptr;
  QMenu* BestPractices = nullptr;
  QMenu* Help = nullptr;
  QMenu* Test = nullptr;
  QMenu* Reopen = nullptr;  // filled by the window from the recent-files list
  QToolBar* ToolBar = nullptr;
  QAction* ViewDataSets = nullptr;  // "View Data Sets Test", hidden
};

TMainMenus BuildMainMenus(QMainWindow& window, TActionMirror& actions);
