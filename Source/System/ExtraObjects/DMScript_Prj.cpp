/*
 * Builds the SQL generator's input from TDM's current merge item and target table, runs the
 * generation and puts its lines into a script page. CurrentItemStatementInput gathers the tables,
 * the query's column names, the key, the dialect, the compare rules and the guard flag.
 * GenerateCurrentItemStatements generates under busy mode with both row tables suspended and
 * reports the problems. GenerateStatements of the Script tab appends the lines and keeps
 * TDM::UndoScript tied to the editor text through ScriptOfUndo. TMemScriptPage is an in-memory
 * page that records activations, handler changes and message loops.
 */
#include "Source/System/ExtraObjects/DMScript_Prj.h"

#include "Library/quenbyExceptions.h"
#include "Source/System/ExtraObjects/Actions_RV.h"
#include "Source/System/ExtraObjects/DM_Prj.h"
#include "Source/System/ExtraObjects/DMLoading_Prj.h"
#include "Source/Data/Errors_RV.h"
#include "Source/System/ExtraObjects/MsgDlg_Prj.h"
#include "Source/Entities/MergeSetupItem_RV.h"

namespace {

QString ItemText(TDM& dm, const char* field) {
  // Reads a column of TablesMemData's current row, which is the current item. A missing or null
  // column gives an empty text.
  const TField* f = dm.TablesMemData.FindField(QString::fromLatin1(field));
  return f && !f->IsNull() ? f->AsString() : QString();
}

// SuspendBoth for the life of the object, both row tables' positions kept.
class TBothSuspended {
public:
  // Positions are pushed before suspending and popped after resuming, in reverse order, so each
  // side's pop matches its push.
  explicit TBothSuspended(TDM& dm) : FDM(dm) {
    dm.PushSourcePosition();
    dm.PushTargetPosition();
    dm.SuspendBoth();
  }
  ~TBothSuspended() {
    FDM.ResumeBoth();
    FDM.PopTargetPosition();
    FDM.PopSourcePosition();
  }
  TBothSuspended(const TBothSuspended&) = delete;
  TBothSuspended& operator=(const TBothSuspended&) = delete;

private:
  TDM& FDM;
};

const QString DeleteAllAction = QStringLiteral("DeleteAllRecordsViaDeleteAllFromDestinationAction");

}  // namespace

void TMemScriptPage::AppendScriptLines(const QStringList& lines) {
  if (lines.isEmpty()) return;
  QString text = MemEditor.Text();
  qsizetype size = text.size();
  // Each line adds its length plus one for a newline. For example, text "A" with lines "B" and "C"
  // ends as "A\nB\nC", with no newline before the first line of an empty script.
  for (const QString& l : lines) size += l.size() + 1;
  text.reserve(size);
  for (const QString& l : lines) {
    if (!text.isEmpty()) text += QLatin1Char('\n');
    text += l;
  }
  MemEditor.SetText(text);
}

void TMemScriptPage::OpenSide(TSide side) { FDM.OpenSide(side, false); }

void TMemScriptPage::MakeCurrentItem(int index) {
  // Both sides are closed before the item changes, though CloseBoth does nothing while TDM is
  // busy. Index 0 locates RecId 1.
  FDM.CloseBoth();
  FDM.TablesMemData.Locate(QStringLiteral("RecId"), index + 1);
}

void RaiseStatementProblems(const QList<TStatementProblem>& problems) {
  for (const TStatementProblem& p : problems) {
    switch (p.Kind) {
      case TStatementProblem::pkNoPartner: TPrjMsgViewer::Instance().ShowError(p.Text); break;
      case TStatementProblem::pkUnwritableValue: throw ERVNonFatalError(p.Text);
      case TStatementProblem::pkNoTableName:
      case TStatementProblem::pkNoKeyFields:
      case TStatementProblem::pkKeyFieldMissing:
      case TStatementProblem::pkNullKey: TPrjMsgViewer::Instance().ShowInfo(p.Text); break;
    }
  }
}

TStatementInput CurrentItemStatementInput(TDM& dm, TActionsDM& actions, const QString& tableNameCaption,
                                          std::function<void(QString&&)> sink, bool makeUndo,
                                          std::function<void(TStatementGroup)> groupStarts) {
  TStatementInput in;
  in.Target = &dm.TargetTable();
  in.Orig = &dm.OrigMemData;
  in.DestCopy = dm.DestMemDataCopy.Active() ? &dm.DestMemDataCopy : nullptr;
  if (const TMemData* query = dm.QueryDataSet(sdTarget))
    for (int f = 0; f < query->FieldCount(); ++f) {
      const QString name = query->Fields(f).FieldName;
      // Every target query column goes in except RecId, which is matched case-insensitively.
      if (name.compare(QStringLiteral("RecId"), Qt::CaseInsensitive) != 0) in.QueryFields << name;
    }
  in.TableName = ItemText(dm, "DestTableName");
  in.ItemName = ItemText(dm, "Name");
  in.KeySpec = dm.PrimaryKeySpec();
  // Original keys count as unique only when they were found unique for this very key spec at the
  // target's last load.
  in.OrigKeysUnique = !in.KeySpec.isEmpty() && dm.OrigKeysUniqueFor() == in.KeySpec;
  in.IdentityFieldName = ItemText(dm, "IndentityFieldName");
  in.TableNameCaption = tableNameCaption;
  if (const TDbConnection* db = dm.ConnectionInfo(sdTarget)) in.Dialect = TSqlDialect::Of(*db);
  in.DeleteAllArmed = actions.Action(DeleteAllAction).Checked();
  in.LineSink = std::move(sink);
  in.GroupStarts = std::move(groupStarts);
  in.MakeUndo = makeUndo;
  // Under compare rules an UPDATE writes the columns that differ by them, each with the source's
  // value as it is; ignored columns are neither written nor guarded.
  if (TCompareRules rules = dm.CompareRules(); !rules.Empty()) {
    for (const QString& name : in.QueryFields)
      if (rules.For(name).Ignore) in.UncomparedFields << name;
    // The rules move into the lambda, which lives on in the returned input. A column with a rule
    // compares by that rule, and any other column by plain ValuesDiffer.
    in.ValuesDiffer = [rules = std::move(rules)](const TMemData& a, int ra, int fa, const TMemData& b, int rb, int fb) {
      const TColumnRule rule = rules.For(a.Fields(fa).FieldName);
      return rule.Any() ? RuleValuesDiffer(rule, a, ra, fa, b, rb, fb) : ValuesDiffer(a, ra, fa, b, rb, fb);
    };
  }
  const auto* setup = dynamic_cast<const TMergeSetupItem*>(dm.CurrentMergeItem());
  in.Guard = dm.GuardAllItems || (setup && setup->Guard());
  return in;
}

TStatementOutput GenerateCurrentItemStatements(TDM& dm, TActionsDM& actions, const QString& tableNameCaption,
                                               std::function<void(QString&&)> sink, bool makeUndo,
                                               std::function<void(TStatementGroup)> groupStarts) {
  QB_ASSERT(dm.TargetTable().Active());
  const TStatementInput in =
      CurrentItemStatementInput(dm, actions, tableNameCaption, std::move(sink), makeUndo, std::move(groupStarts));
  TStatementOutput out;
  {
    // The scope ends before the action is disarmed and before the target moves: resuming restores
    // both positions, then First overrides the target's.
    TBusyMode busy;  // a job of its own: its progress shows, and it may be cancelled
    TBothSuspended suspended(dm);
    out = GenerateStatements(in);
    RaiseStatementProblems(out.Problems);
  }
  if (out.DeleteAllConsumed) actions.Action(DeleteAllAction).SetChecked(false);
  dm.TargetTable().First();
  return out;
}

TStatementOutput GenerateStatements(TDM& dm, TActionsDM& actions, TScriptPage& page, bool clearFirst) {
  if (clearFirst) page.SetScriptText(QString());
  // The undo script belongs to the statements made since the script was last emptied: a script
  // that is not what they made (emptied, opened, edited) starts it again.
  if (page.Editor().Text() != dm.ScriptOfUndo) dm.UndoScript.clear();
  TStatementOutput out = GenerateCurrentItemStatements(dm, actions, page.TableNameCaption(), {}, true);
  page.AppendScriptLines(out.Lines);
  // The newest undo comes first: a second run's U2 goes before the first run's U1.
  out.UndoLines.append(dm.UndoScript);
  dm.UndoScript = std::move(out.UndoLines);
  dm.ScriptOfUndo = page.Editor().Text();
  // The abort is raised only after the lines, the undo script and ScriptOfUndo have been stored.
  if (out.Aborted) Abort();
  return out;
}
