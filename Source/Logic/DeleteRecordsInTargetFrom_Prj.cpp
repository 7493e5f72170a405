/*
 * Makes the multi-table delete script. BuildSchema links the project's visible items through the
 * target's foreign keys. Prepare checks that the links form no cycle, then fills ParamsSetups
 * level by level so that referencing tables come first. Ask lets the user tick rows and choose
 * DeleteAll, through an installed form or the dialog seam. Run then drives the script page item by
 * item: it opens the target, runs a marking action and generates statements, and records each
 * failing row instead of stopping. The calls are meant to go Prepare, Ask, Run. The form is a
 * single static shared by all instances.
 */
#include "Source/Logic/DeleteRecordsInTargetFrom_Prj.h"

#include "Library/quenbyDialogs.h"
#include "Library/quenbyExceptions.h"
#include "Library/quenbyUtils.h"
#include "Source/Data/DbConnection_RV.h"
#include "Source/Entities/DataBaseSchema_Prj.h"
#include "Source/Entities/MergeItemBase_RV.h"
#include "Source/Entities/PrjData_RV.h"
#include "Source/Logic/UpgradeDBViaDDXML_Prj.h"
#include "Source/System/ExtraObjects/Actions_RV.h"
#include "Source/System/ExtraObjects/DMScript_Prj.h"
#include "Source/System/ExtraObjects/DM_Prj.h"

#include <QCollator>
#include <QHash>
#include <QSet>
#include <algorithm>

namespace {

// A function-local static, created on first use and empty until SetForm runs. While it is empty,
// Ask falls back to the dialog.
TDeleteRecordsInTargetFrom::TForm& Form() {
  static TDeleteRecordsInTargetFrom::TForm form;
  return form;
}

const QString ActionName = QStringLiteral("DeleteFromMultibleTablesAction");

}  // namespace

void TDeleteRecordsInTargetFrom::SetForm(TForm form) { Form() = std::move(form); }

TDeleteRecordsInTargetFrom::TDeleteRecordsInTargetFrom(TDM& dm, TActionsDM& actions, TScriptPage& page)
    : FDM(dm), FActions(actions), FPage(page) {
  ParamsSetups.AddField(QStringLiteral("Selected"), ftBoolean);
  TField& name = ParamsSetups.AddField(QStringLiteral("Name"), ftString, 255);
  name.DisplayLabel = QStringLiteral("Setup Name");
  name.ReadOnly = true;
  TField& table = ParamsSetups.AddField(QStringLiteral("DestTableName"), ftString, 255);
  table.DisplayLabel = QStringLiteral("Dest. Table");
  table.ReadOnly = true;
  // Holds the item's address as an integer. ItemOfRow compares it against the items currently in
  // the project and never dereferences it, so an item removed meanwhile yields null.
  TField& item = ParamsSetups.AddField(QStringLiteral("MergeItemBase"), ftLargeint);
  item.Visible = false;
  ParamsSetups.Open();
}

TDeleteRecordsInTargetFrom::~TDeleteRecordsInTargetFrom() = default;

std::unique_ptr<TDataBaseSchema> TDeleteRecordsInTargetFrom::BuildSchema(TPrjData& project, TDbConnection& target) {
  auto schema = std::make_unique<TDataBaseSchema>();
  const TSqlDialect dialect = TSqlDialect::Of(target);
  // SQLite names tables without regard to case.
  const bool sqlite = dialect.Dbms == TSqlDialect::dmSqlite;
  // For SQLite the keys are lowercased, so "Payment" and "payment" land in the same bucket. Other
  // systems keep exact case.
  auto key = [sqlite](const QString& name) { return sqlite ? name.toLower() : name; };
  QHash<QString, QList<TDataBaseSchemaTable*>> byCatalogueName;
  for (int i = 0; i < project.Count(); ++i) {
    TMergeItemBase* item = project.GetItem(i);
    if (item->Hidden()) continue;
    // Hidden items are never added to the schema, so only visible items take part in ordering and
    // in the list.
    TDataBaseSchemaTable& table = schema->AddTable(item, item->DestTableName());
    // One catalogue table can hold several items, so each key maps to a list of schema tables.
    byCatalogueName[key(CatalogueTableName(item->DestTableName(), dialect))] << &table;
  }
  QSet<QString> read;
  for (int i = 0; i < schema->TableCount(); ++i) {
    TDataBaseSchemaTable& parent = schema->Table(i);
    const QString name = CatalogueTableName(parent.TableName(), dialect);
    // Two items of one table: its foreign keys are read once, for the first of them.
    if (read.contains(key(name))) continue;
    read.insert(key(name));
    // The rows are foreign keys that point at this table, and FK_TABLE_NAME names the referencing
    // table. Each such row makes every item of that child table reference every item of this one.
    const std::unique_ptr<TMemData> keys = target.OpenSchema(skForeignKeys, name);
    const int childField = keys->FieldByName(QStringLiteral("FK_TABLE_NAME")).Index();
    const QList<TDataBaseSchemaTable*> parents = byCatalogueName.value(key(name));
    for (int row = 0; row < keys->RecordCount(); ++row) {
      // Foreign keys of tables that no item names are not the command's business.
      for (TDataBaseSchemaTable* child : byCatalogueName.value(key(keys->DisplayTextAt(row, childField))))
        for (TDataBaseSchemaTable* p : parents)
          if (!child->References(p)) child->AddReference(p);
    }
  }
  return schema;
}

void TDeleteRecordsInTargetFrom::Prepare() {
  TPrjData* project = FDM.Project();
  QB_ASSERT(project);
  // The target is connected here if needed, because the foreign keys are read from it.
  if (!FDM.TargetConnected()) FDM.ConnectTarget(true, false, false);
  TDbConnection* target = FDM.Connection(sdTarget);
  QB_ASSERT(target);
  const std::unique_ptr<TDataBaseSchema> schema = BuildSchema(*project, *target);
  const QStringList cycle = schema->Cycle();
  if (!cycle.isEmpty())
    throw ERVNonFatalError(
        QStringLiteral("The foreign keys of the tables %1 refer to each other in a circle (%2), so no order of DELETE "
                       "statements empties them one after the other. No script was made")
            .arg(cycle.join(QStringLiteral(", ")), (cycle + QStringList{cycle.first()}).join(QStringLiteral(" -> "))));
  ParamsSetups.DisableControls();
  ParamsSetups.Close();
  ParamsSetups.Open();
  // Level by level from the highest down, each row put at the top: the list starts with
  // level 0 (tables no other table references) and ends with the most referenced ones. Within
  // a level the rows stand in descending text order of the items' project positions.
  for (int level = schema->MaxLevel(); level >= 0; --level) {
    QStringList positions;
    // The inner loop ends when TableAtLevel returns null for the next index n.
    for (int n = 0; TDataBaseSchemaTable* t = schema->TableAtLevel(level, n); ++n)
      positions << QString::number(project->GetItemIndex(t->MergeItem()));
    // The sort compares text, so positions 2, 10 and 9 sort as "10", "2", "9". Each of them is
    // inserted at the top, so the level finally reads 9, 2, 10.
    std::sort(positions.begin(), positions.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    for (const QString& position : positions) {
      const TMergeItemBase* item = project->GetItem(position.toInt());
      ParamsSetups.First();
      ParamsSetups.Insert();
      // Every item in the schema is visible, so each row starts out selected.
      ParamsSetups.FieldByName(QStringLiteral("Selected")).SetValue(!item->Hidden());
      ParamsSetups.FieldByName(QStringLiteral("Name")).SetValue(item->Name());
      ParamsSetups.FieldByName(QStringLiteral("DestTableName")).SetValue(item->DestTableName());
      ParamsSetups.FieldByName(QStringLiteral("MergeItemBase")).SetValue(qint64(quintptr(item)));
      ParamsSetups.Post();
    }
  }
  ParamsSetups.First();
  ParamsSetups.EnableControls();
}

QString TDeleteRecordsInTargetFrom::Title() const { return TqbUtils::StripAccelerators(FActions.Action(ActionName).Caption()); }

bool TDeleteRecordsInTargetFrom::Ask() {
  // An installed form replaces the whole dialog below and alone decides the rows and DeleteAll.
  if (Form()) return Form()(*this, Title());
  TChooseRequest request;
  request.Title = Title();
  request.Text = QStringLiteral("Select the merge setup items (target tables), you want to delete records in (script).");
  request.GroupTitle = QStringLiteral("Merge Setup Items");
  request.Columns = QStringList{QStringLiteral("Selected"), QStringLiteral("Setup Name"), QStringLiteral("Dest. Table")};
  const int selected = ParamsSetups.FieldByName(QStringLiteral("Selected")).Index();
  for (int row = 0; row < ParamsSetups.RecordCount(); ++row) {
    // The first column's text is left empty; its check state comes from Checked.
    request.Rows.append(QStringList{QString(), ParamsSetups.DisplayTextAt(row, 2), ParamsSetups.DisplayTextAt(row, 3)});
    request.Checked.append(ParamsSetups.BoolAt(row, selected));
  }
  request.OptionCaption = QStringLiteral("Delete all (don't limit to selected records)");
  request.OptionChecked = DeleteAll;
  TChooseAnswer answer;
  // On cancel, the selection and DeleteAll stay as they were.
  if (!Dialogs().ChooseItems(request, answer)) return false;
  // Chosen holds row indices. A row that is not listed is unticked, including one that was ticked
  // before.
  for (int row = 0; row < ParamsSetups.RecordCount(); ++row) ParamsSetups.SetBoolAt(row, selected, answer.Chosen.contains(row));
  DeleteAll = answer.OptionChecked;
  return true;
}

TMergeItemBase* TDeleteRecordsInTargetFrom::ItemOfRow(int row) const {
  const TPrjData* project = FDM.Project();
  if (!project) return nullptr;
  const qint64 id = ParamsSetups.Int64At(row, ParamsSetups.FieldByName(QStringLiteral("MergeItemBase")).Index());
  // A linear search of the current project. If the project is gone or the item was removed, the
  // result is null.
  for (int i = 0; i < project->Count(); ++i)
    if (qint64(quintptr(project->GetItem(i))) == id) return project->GetItem(i);
  return nullptr;
}

void TDeleteRecordsInTargetFrom::Report(const QString& text) {
  // Only with Visualize is each step shown modally and the view repainted, so the user can watch
  // the run.
  if (!Visualize) return;
  MessageDlg(text, mtCustom, mbOK, mrOk);
  FDM.View().Repaint();
}

QStringList TDeleteRecordsInTargetFrom::Run() {
  TPrjData* project = FDM.Project();
  QB_ASSERT(project);
  QStringList failures;
  FPage.SetScriptText(QString());
  // The page-change handler is detached while the loop switches tabs, and it is attached again at
  // the end.
  FPage.SetPageChangeHandlerAttached(false);
  const int selected = ParamsSetups.FieldByName(QStringLiteral("Selected")).Index();
  for (int row = 0; row < ParamsSetups.RecordCount(); ++row) {
    if (!ParamsSetups.BoolAt(row, selected)) continue;
    const QString name = ParamsSetups.DisplayTextAt(row, 2);
    try {
      TMergeItemBase* item = ItemOfRow(row);
      if (!item) throw ERVNonFatalError(QStringLiteral("the item is no longer in the project"));
      FPage.MakeCurrentItem(project->GetItemIndex(item));
      // The statements are made from the target as loaded, also the one whole-table delete.
      FPage.OpenSide(sdTarget);
      // If the target could not be opened, Abort raises EAbort. It is caught below and becomes the
      // "failure was reported" entry.
      if (!FDM.TargetTable().Active()) Abort();
      Report(QStringLiteral("Opened Dest"));
      const QString marking = DeleteAll ? QStringLiteral("DeleteAllRecordsViaDeleteAllFromDestinationAction")
                                        : QStringLiteral("DeleteAllRecordsFromDestinationAction");
      // An action that does not run is reported as unavailable, and that row is left out.
      if (!FActions.Execute(marking))
        throw ERVNonFatalError(QStringLiteral("the command \"%1\" is not available")
                                   .arg(TqbUtils::StripAccelerators(FActions.Action(marking).Caption())));
      Report(QStringLiteral("Analyzed"));
      FPage.ActivatePage(TScriptPage::pgScript);
      GenerateStatements(FDM, FActions, FPage, false);
      Report(QStringLiteral("Produced script to update table"));
    } catch (const EAbort&) {
      failures << QStringLiteral("%1: the failure was reported").arg(name);
    } catch (const Exception& e) {
      failures << QStringLiteral("%1: %2").arg(name, e.Message());
    } catch (const std::exception& e) {
      failures << QStringLiteral("%1: %2").arg(name, QString::fromLocal8Bit(e.what()));
    }
    // A whole-table delete that was armed but not written must not reach the next item.
    FActions.Action(QStringLiteral("DeleteAllRecordsViaDeleteAllFromDestinationAction")).SetChecked(false);
    FPage.ActivatePage(TScriptPage::pgMerge);
  }
  // The run ends on the Script tab, so the result is visible.
  FPage.ActivatePage(TScriptPage::pgScript);
  FPage.ProcessMessages();
  FPage.SetPageChangeHandlerAttached(true);
  return failures;
}
