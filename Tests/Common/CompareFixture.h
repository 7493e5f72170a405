#pragma once
// A comparison set-up for tests: two SQLite database files (source and target) made from SQL
// scripts, a project with merge setup items, a comparison module with a headless main window,
// a statistics view and scripted dialogs. The databases are reached either through the embedded
// engine ("sqlite:PATH") or through ODBC with the SQLite3 driver.

#include "Library/quenbyScriptedDialogs.h"
#include "Source/Entities/MergeSetupItem_RV.h"
#include "Source/Entities/PrjData_RV.h"
#include "Source/System/ExtraObjects/Actions_RV.h"
#include "Source/System/ExtraObjects/DM_Prj.h"
#include "Source/System/ExtraObjects/MainView_RV.h"
#include "Source/System/ExtraObjects/StatView_RV.h"

#include <QTemporaryDir>
#include <QtTest>
#include <memory>

enum TCompareBackend { cbSqliteEngine, cbOdbcSqlite };
Q_DECLARE_METATYPE(TCompareBackend)

// Adds the column "backend" and, for tests with no other data, one row per backend.
void AddCompareBackendColumn();
void AddCompareBackendRows();
QString CompareBackendName(TCompareBackend backend);

class TCompareFixture {
public:
  explicit TCompareFixture(TCompareBackend backend);
  ~TCompareFixture();

  // Runs the SQL (statements separated by ";") on the source or target file.
  void RunSource(const QString& sql);
  void RunTarget(const QString& sql);
  // Adds a merge setup item (kind 6 or 7) and returns it.
  TMergeItemBase& AddItem(const QString& name, const QString& sourceSql, const QString& targetSql, const QString& keySpec,
                          int kind = 6);
  // Mirrors the project into the item table and goes to item index (0-based).
  void LoadProject(int index = 0);
  // Opens a side; the exception of a failed query open propagates.
  void OpenSource() { dm.OpenSource(false); }
  void OpenTarget() { dm.OpenTarget(false); }

  // A status of the row whose key field has the value (text compare), as "1", "0" or "" (null).
  QString SourceStatus(const QString& keyField, const QString& key, const QString& status = "OnlyInSource");
  QString TargetStatus(const QString& keyField, const QString& key, const QString& status);
  // The rows of a table as "v1|v2|..." over the named fields, in row order.
  static QStringList Rows(const TMemData& table, const QStringList& fields);
  QStringList MessageTexts() const;

  QString sourcePath, targetPath;
  QString sourceAlias, targetAlias;
  QTemporaryDir dir;
  TqbScopedScriptedDialogs dialogs;
  THeadlessMainView view;
  TStatView stat{&view};
  TPrjData project;
  TDM dm{&view, &stat};
  TActionsDM actions{dm};
};
