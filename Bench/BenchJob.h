#pragma once
// The comparison module over a one-item project on two SQLite files (table T, key Id, every
// column of both sides), both sides connected and nothing loaded yet: the set-up the job
// benchmarks share. Dialogs are scripted and non-interactive; the sides are closed at the end.

#include "Library/quenbyScriptedDialogs.h"
#include "Source/Entities/MergeItemBase_RV.h"
#include "Source/Entities/PrjData_RV.h"
#include "Source/System/ExtraObjects/Actions_RV.h"
#include "Source/System/ExtraObjects/DM_Prj.h"
#include "Source/System/ExtraObjects/MainView_RV.h"
#include "Source/System/ExtraObjects/StatView_RV.h"

#include <QString>

struct TBenchJob {
  TqbScopedScriptedDialogs Dialogs;
  THeadlessMainView View;
  TStatView Stat{&View};
  TPrjData Project;
  TDM DM{&View, &Stat};
  TActionsDM Actions{DM};

  TBenchJob(const QString& sourceFile, const QString& targetFile) {
    Dialogs.SetNonInteractive(true);
    View.ItemTable = &DM.TablesMemData;
    DM.OpenItemTables(false);
    Project.SetSourceDBAlias(QStringLiteral("sqlite:") + sourceFile);
    Project.SetDestDBAlias(QStringLiteral("sqlite:") + targetFile);
    auto item = TMergeItemBase::CreateItem(6, &Project.Values(), &Project);
    item->SetName(QStringLiteral("T"));
    item->SetDestTableName(QStringLiteral("T"));
    item->SetPrimaryKeySpec(QStringLiteral("Id"));
    item->SetSourceQuerySQL(QStringLiteral("SELECT * FROM T"));
    item->SetDestQuerySQL(QStringLiteral("SELECT * FROM T"));
    Project.Add(std::move(item));
    DM.LoadProjectIntoTables(&Project);
    DM.TablesMemData.Locate(QStringLiteral("RecId"), 1);
    DM.ConnectSource(true, false, false);
    DM.ConnectTarget(true, false, false);
  }
  ~TBenchJob() {
    DM.CloseBoth();
    DM.SetProject(nullptr);
  }
  TBenchJob(const TBenchJob&) = delete;
  TBenchJob& operator=(const TBenchJob&) = delete;
};
