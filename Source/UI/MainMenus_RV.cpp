/*
 * Builds the main window's menu bar and tool bar from actions looked up by name in the action
 * mirror, and returns the menus it made in a TMainMenus so the window can later fill the Reopen
 * submenu and reach each menu. Every menu entry and most tool buttons are the QAction the mirror
 * returns, so one action added to a menu and to the tool bar is the same object in both places.
 * The Edit, Best Pratices and Test menus start hidden, and so does the tool bar's last action.
 */
#include "Source/UI/MainMenus_RV.h"

#include "Source/UI/ActionMirror_RV.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

TMainMenus BuildMainMenus(QMainWindow& window, TActionMirror& actions) {
  TMainMenus m;
  // An empty name is a separator.
  const auto add = [&actions](QMenu* menu, std::initializer_list<const char*> names) {
    for (const char* name : names) {
      if (!*name) menu->addSeparator();
      else menu->addAction(actions.Get(QLatin1String(name)));
    }
  };
  QMenuBar* bar = window.menuBar();
  m.File = bar->addMenu(QStringLiteral("&File"));
  add(m.File, {"PrjNewAction", "PrjOpenAction", "PrjSaveAction", "PrjSaveAsAction", "PrjCloseAction", ""});
  // Created after the separator, so the Reopen submenu sits between Close and the global-defaults
  // entry; its object name lets it be found by name.
  m.Reopen = m.File->addMenu(QStringLiteral("Reopen"));
  m.Reopen->setObjectName(QStringLiteral("ReopenMenu"));
  add(m.File, {"EditGlobalDefaultsAction", "PreferencesAction", "ExitAction"});
  m.Edit = bar->addMenu(QStringLiteral("&Edit"));
  add(m.Edit,
      {"UndoAction", "", "CutAction", "CopyAction", "PasteAction", "PasteShortcutAction", "", "SelectAllAction", "InvertAction"});
  // Hiding the menu's own action takes the menu off the bar, but the menu and its entries still
  // exist.
  m.Edit->menuAction()->setVisible(false);
  m.View = bar->addMenu(QStringLiteral("&View"));
  add(m.View, {"HiddenItemsVisibleAction", "ViewGroupingPanelAction", "ViewMainAreaAction", "ViewProjectWindowAction", "",
               "ViewToolbarAction", "ViewStatusbarAction", "", "RefreshAction"});
  m.Item = bar->addMenu(QStringLiteral("Merge Setup Item"));
  add(m.Item, {"AddTableSetupAction", "QuickFillTableSetupAction", "", "OpenSourceAction", "OpenTargetAction",
               "OpenBothSourceAndTargetAction", "", "AddLookupAction", "EditLookupAction", "DeleteLookupAction",
               "AutoCreateLookupDefsTableActionAction", "", "HideItemAction"});
  m.Script = bar->addMenu(QStringLiteral("&Script"));
  add(m.Script, {"ScriptNewAction", "ScriptOpenAction", "ScriptSaveAction", "ScriptSaveAsAction", "SaveUndoScriptAction", "",
                 "MakeScriptAction", "ExecuteScriptAction", "", "SaveTargetGridAsXMLAction"});
  m.Project = bar->addMenu(QStringLiteral("&Project"));
  add(m.Project, {"CreateScriptAction", "", "DelSlideAction", "MoveUpAction", "MoveDownAction", "", "EditPrjSettingsAction", "",
                  "PopulateAction", "AutoCreateLookupDefsProjectAction", "DeleteFromMultibleTablesAction"});
  m.Actions = bar->addMenu(QStringLiteral("&Actions"));
  add(m.Actions, {"CopySourceOnlyRecordsToDestAction", "ChangeRecsWithDifferencesToEqualSourceAction",
                  "DeleteDestOnlyRecordsAction", "", "ChangeDataToEqualSourceNoDeleteAction", "ChangeDataToEqualSourceAction", "",
                  "CopySelectedSourceOnlyRecordsToDestinationAction", "DeleteAllRecordsFromDestinationAction", "",
                  "ApplyTextStyleAction", "ReplaceSubStringAction"});
  m.BestPractices = bar->addMenu(QStringLiteral("Best Pratices"));
  add(m.BestPractices, {"BestPSystemKeyAction", "BestPLoggingAction", "BestPDescTablesAction", "BestPDBVersioningAction",
                        "BestPLayerAction", "BestPChangeTrackingAction"});
  m.BestPractices->menuAction()->setVisible(false);
  m.Help = bar->addMenu(QStringLiteral("&Help"));
  add(m.Help, {"HelpContentsAction", "", "WWWProductAction", "WWWQuenbyAction", "", "AboutAction"});
  m.Test = bar->addMenu(QStringLiteral("&Test"));
  add(m.Test, {"QueryOpenAction", "SaveRowvaneXMLDBDefinitionAction", "UpgradeDBFromXMLDDAction", "ShowTestMenuAction"});
  m.Test->menuAction()->setVisible(false);

  m.ToolBar = window.addToolBar(QStringLiteral("Tool Bar"));
  m.ToolBar->setObjectName(QStringLiteral("ToolBar"));
  // The tool bar is fixed in place and uses 24 by 24 pixel icons.
  m.ToolBar->setMovable(false);
  m.ToolBar->setIconSize(QSize(24, 24));
  for (const char* name : {"PrjNewAction", "PrjOpenAction", "PrjSaveAction"})
    m.ToolBar->addAction(actions.Get(QLatin1String(name)));
  m.ToolBar->addSeparator();
  for (const char* name : {"ExecuteScriptAction", "CreateScriptAction"}) m.ToolBar->addAction(actions.Get(QLatin1String(name)));
  // This one action is not from the mirror: addAction with a caption creates a new action owned by
  // the tool bar.
  m.ViewDataSets = m.ToolBar->addAction(QStringLiteral("View Data Sets Test"));
  m.ViewDataSets->setObjectName(QStringLiteral("ViewDataSetsTestAction"));
  m.ViewDataSets->setVisible(false);
  // Only pointers are returned; the menus and the tool bar belong to the window's menu bar and to
  // the window.
  return m;
}
