#pragma once
// The desktop program's modules and main window, created as the program creates them, over
// scripted dialogs, shown offscreen; for the test programs that drive the real window (header
// only: the core test library links no widgets).

#include "Library/quenbyScriptedDialogs.h"
#include "Source/Entities/MergeItemBase_RV.h"
#include "Source/Entities/PrjData_RV.h"
#include "Source/System/AppModules_RV.h"
#include "Source/System/ExtraObjects/DM_Prj.h"
#include "Source/System/MainDM_RV.h"
#include "Source/UI/MainF_RV.h"
#include "Source/UI/StatusBar_Prj.h"

#include <QAction>
#include <QCoreApplication>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>
#include <functional>
#include <memory>

// A merge setup item that reads the whole table on both sides, matched by key and written to the
// table of the same name, added to the project.
inline TMergeItemBase& AddWholeTableItem(TPrjData& project, const QString& table, const QString& key) {
  auto made = TMergeItemBase::CreateItem(6, &project.Values(), &project);
  TMergeItemBase& item = *made;
  project.Add(std::move(made));
  item.SetName(table);
  item.SetSourceQuerySQL(QStringLiteral("SELECT * FROM ") + table);
  item.SetDestQuerySQL(QStringLiteral("SELECT * FROM ") + table);
  item.SetPrimaryKeySpec(key);
  item.SetDestTableName(table);
  return item;
}

struct TMainWindowFixture {
  TqbScopedScriptedDialogs Dialogs;
  std::unique_ptr<TAppModules> Modules;
  std::unique_ptr<TMainForm> Form;

  // prepare gets the scripted dialogs before the window is made (for questions at start-up).
  explicit TMainWindowFixture(const QString& projectFile = QString(),
                              const std::function<void(TqbScriptedDialogs&)>& prepare = {}) {
    if (prepare) prepare(Dialogs);
    Modules = std::make_unique<TAppModules>(TAppModules::muDesktop);
    Form = std::make_unique<TMainForm>(*Modules);
    Form->resize(1280, 900);
    Form->show();
    Form->FormShow(projectFile);
    QCoreApplication::processEvents();
  }
  ~TMainWindowFixture() {
    Form.reset();
    Modules.reset();
  }
  QAction* Action(const char* name) const { return Form->ActionNamed(QLatin1String(name)); }
  TDM& DM() const { return Modules->DM(); }
  QString Status(int panel) const { return Form->RVStatusBar()->PanelText(panel); }
  // A click on a tab, as the user changes it.
  void ClickTab(int index) const {
    QTabBar* bar = Form->Tabs()->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    QCoreApplication::processEvents();
  }
  QString CurrentItemName() const {
    TMergeItemBase* item = Modules->MainDM().CurrentMergeItem();
    return item ? item->Name() : QString();
  }
};
