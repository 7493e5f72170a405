/*
 * Runs comparison and synchronisation without a window. THeadlessSession pairs a TDM with actions,
 * a view and item authoring whose new-project callback is NewProject. CompareItem opens an item's
 * two sides and counts its flagged rows, and SyncItem marks the target to equal the source and
 * produces the statements. RunDemoSession builds the demo project, prints the script and per-item
 * counts, and with apply runs the script on the target and compares again. RunInitSession probes
 * both aliases, fills a new project from their catalogues and saves it, rewriting relative SQLite
 * paths against the file's folder. Both return 0 on success and 2 on any failure.
 */
#include "Source/Logic/DemoRun_Prj.h"

#include "Library/quenbyExceptions.h"
#include "Library/quenbyScriptedDialogs.h"
#include "Source/Entities/MergeItemBase_RV.h"
#include "Source/System/ExtraObjects/ChangeMarking_RV.h"
#include "Source/System/ExtraObjects/DMScript_Prj.h"
#include "Source/System/ExtraObjects/MsgDlg_Prj.h"
#include "Source/System/ExtraObjects/ScriptExec_Prj.h"

#include "Source/Data/DbConnection_RV.h"
#include "Source/System/ExtraObjects/PrjIniFileSaver_Prj.h"
#include "Source/Utils/AliasText_Prj.h"
#include "Source/Utils/ReplaceFile_Prj.h"

#include <QDir>
#include <QFileInfo>

// ---------------------------------------------------------------- THeadlessSession

THeadlessSession::THeadlessSession() : Authoring(Actions, TItemAuthoringHost{[this] { return NewProject(); }, nullptr, nullptr}) {
  // The view's item list is the DM's own item table, so locating a row there selects the current
  // item.
  View.ItemTable = &DM.TablesMemData;
  DM.OpenItemTables(false);
}

THeadlessSession::~THeadlessSession() {
  DM.CloseBoth();
  // Closing both sides and detaching the project comes first, before the session's members are
  // destroyed.
  DM.SetProject(nullptr);
}

bool THeadlessSession::NewProject() {
  DM.CloseBoth();
  auto project = std::make_unique<TPrjData>();
  // The new project is loaded before ownership moves. The old project is only released on the next
  // line, after the DM has been given its replacement.
  DM.LoadProjectIntoTables(project.get());
  FProject = std::move(project);
  return true;
}

void THeadlessSession::SetAliases(const QString& source, const QString& target) {
  TMemData& row = DM.DBSetupMemData;
  if (!row.Active()) DM.OpenItemTables(false);
  // In browse state, an empty table gets a new row and otherwise the one existing row is edited. A
  // row already being edited or inserted is written into directly.
  if (row.State() == dsBrowse) {
    if (row.IsEmpty()) row.Append();
    else row.Edit();
  }
  row.FieldByName(QStringLiteral("SourceDBAlias")).SetValue(source);
  row.FieldByName(QStringLiteral("DestDBAlias")).SetValue(target);
  row.Post();
  // The project carries the same aliases as the setup row, so saving it stores them.
  if (FProject) {
    FProject->SetSourceDBAlias(source);
    FProject->SetDestDBAlias(target);
  }
}

THeadlessSession::TItemCounts THeadlessSession::CompareItem(int index) {
  // RecId starts at 1, so index 0 locates RecId 1.
  DM.TablesMemData.Locate(QStringLiteral("RecId"), index + 1);
  DM.OpenSource(false);
  DM.OpenTarget(false);
  TItemCounts counts;
  const TMemData& source = DM.SourceTable();
  for (int row = 0; row < source.RecordCount(); ++row)
    if (!source.IsNullAt(row, TDM::sfOnlyInSource) && source.BoolAt(row, TDM::sfOnlyInSource)) ++counts.SourceOnly;
  const TMemData& target = DM.TargetTable();
  for (int row = 0; row < target.RecordCount(); ++row) {
    if (!target.IsNullAt(row, TDM::tfOnlyInDest) && target.BoolAt(row, TDM::tfOnlyInDest)) ++counts.TargetOnly;
    if (!target.IsNullAt(row, TDM::tfDifference) && target.BoolAt(row, TDM::tfDifference)) ++counts.Differences;
  }
  return counts;
}

TStatementOutput THeadlessSession::SyncItem(int index, TItemCounts* counts) {
  const TItemCounts found = CompareItem(index);
  if (counts) *counts = found;
  // The marking makes the target equal the source, which is what the generated statements then
  // carry out.
  Actions.Marking().ChangeDataToEqualSource();
  return GenerateCurrentItemStatements(DM, Actions, QStringLiteral("&Target Table Name..."));
}

// ---------------------------------------------------------------- command-line runs

namespace {

// Messages of the program go to the error stream; questions take their default answer.
class TQuietDialogs : public TqbScopedScriptedDialogs {
public:
  explicit TQuietDialogs(QTextStream& err) {
    SetNonInteractive(true);
    // Only errors and warnings are written and counted; other messages are not echoed.
    // RunInitSession uses the count to detect a failed scan.
    SetMessageEcho([this, &err](const TShownMessage& shown) {
      if (shown.Request.Type == mtError || shown.Request.Type == mtWarning) {
        err << shown.Request.Text << Qt::endl;
        ++Errors;
      }
    });
  }
  int Errors = 0;
};

// A "sqlite:" alias with a relative path, rewritten from the current folder to the folder of
// the project file that will name it; any other alias as it is.
QString AliasForProjectIn(const QString& alias, const QString& projectFolder) {
  const QString path = SqliteAliasFile(alias);
  // A non-SQLite alias gives an empty path and is returned as it is, like an absolute path. For
  // example, "sqlite:data/a.sqlite" run from /home/u for a project in /home/u/proj becomes
  // "sqlite:../data/a.sqlite".
  if (path.isEmpty() || QDir::isAbsolutePath(path)) return alias;
  return QStringLiteral("sqlite:") + QDir(projectFolder).relativeFilePath(QFileInfo(path).absoluteFilePath());
}

QString Plural(int n, const char* one, const char* many) {
  // For example, Plural(1, "insert", "inserts") gives "1 insert", and counts of 0 or 3 use the
  // plural.
  return QStringLiteral("%1 %2").arg(n).arg(QString::fromLatin1(n == 1 ? one : many));
}

}  // namespace

int RunDemoSession(bool apply, QTextStream& out, QTextStream& err) {
  TQuietDialogs dialogs(err);
  try {
    THeadlessSession session;
    session.Authoring.InitializeDemoDatabases();
    TPrjData* project = session.Project();
    if (!project || project->Count() == 0) {
      err << "The demo databases gave no merge setup items." << Qt::endl;
      return 2;
    }
    QStringList script;
    QStringList summary;
    for (int i = 0; i < project->Count(); ++i) {
      THeadlessSession::TItemCounts counts;
      const TStatementOutput statements = session.SyncItem(i, &counts);
      // One item whose script cannot be made stops the whole run with exit code 2, and nothing is
      // printed to out.
      if (statements.Aborted) {
        err << "The script of \"" << project->GetItem(i)->Name() << "\" could not be made." << Qt::endl;
        return 2;
      }
      script << statements.Lines;
      summary << QStringLiteral("%1: %2, %3, %4; script: %5, %6, %7")
                     .arg(project->GetItem(i)->Name(), Plural(counts.SourceOnly, "row only in source", "rows only in source"),
                          Plural(counts.TargetOnly, "row only in target", "rows only in target"),
                          Plural(counts.Differences, "differing row", "differing rows"),
                          Plural(statements.Inserts, "insert", "inserts"), Plural(statements.Updates, "update", "updates"),
                          Plural(statements.Deletes, "delete", "deletes"));
    }
    out << script.join(QLatin1Char('\n')) << Qt::endl << Qt::endl;
    for (const QString& line : summary) out << line << Qt::endl;
    // Without apply, the run ends after printing, with exit code 0.
    if (!apply) return 0;

    // The comparison sides are closed before the script runs against the target connection.
    session.DM.CloseBoth();
    // The script that is run is the same joined text that was printed above.
    TMemScriptEditor editor(script.join(QLatin1Char('\n')));
    TScriptOptions options;
    options.DisableLogging = true;
    editor.SetOptions(options);
    TScriptRunContext context;
    context.Target = session.DM.Connection(sdTarget);
    context.SourceAlias = session.DM.AliasOf(sdSource);
    context.TargetAlias = session.DM.AliasOf(sdTarget);
    context.SourceConnected = session.DM.SourceConnected();
    const TScriptRunResult run = ExecuteScript(editor, context);
    if (run.Outcome != roSucceeded) {
      err << "The script failed on the demo target"
          << (run.ErrorMessage.isEmpty() ? QString() : QStringLiteral(": ") + run.ErrorMessage) << Qt::endl;
      return 2;
    }
    out << "Script applied to the demo target: " << Plural(run.Executed, "statement", "statements") << "." << Qt::endl;
    int remaining = 0;
    for (int i = 0; i < project->Count(); ++i) {
      // A fresh comparison after the script shows whether the target now matches; any remainder
      // makes the exit code 2.
      const int n = session.CompareItem(i).Total();
      remaining += n;
      if (n > 0) out << project->GetItem(i)->Name() << ": " << Plural(n, "difference remains", "differences remain") << Qt::endl;
    }
    if (remaining == 0) {
      out << "No differences remain." << Qt::endl;
      return 0;
    }
    out << Plural(remaining, "difference remains", "differences remain") << " after the script." << Qt::endl;
    return 2;
  } catch (const EAbort&) {
    return 2;  // the message has been written already
  } catch (const std::exception& e) {
    err << TPrjMsgViewer::ExceptionText(e) << Qt::endl;
    return 2;
  }
}

int RunInitSession(const QString& sourceAlias, const QString& targetAlias, const QString& output, bool force, QTextStream& out,
                   QTextStream& err) {
  // Without force, an existing output file is never replaced.
  if (QFileInfo::exists(output) && !force) {
    err << "The file \"" << output << "\" exists already; use --force to replace it." << Qt::endl;
    return 2;
  }
  // Both sides must be readable: a project on a database that cannot be opened is not made.
  for (TSide side : {sdSource, sdTarget}) {
    const QString& alias = side == sdSource ? sourceAlias : targetAlias;
    // The demo aliases are not probed.
    if (alias == (side == sdSource ? TDM::SourceDemoAlias() : TDM::TargetDemoAlias())) continue;
    try {
      auto db = CreateConnectionForAlias(alias);
      db->Connect();
      // The table list is discarded. It is read only so that an unreadable catalogue fails here,
      // before a project is made.
      TAddItemsFromDatabases::TableList(*db);
    } catch (const std::exception& e) {
      err << (side == sdSource ? "source: " : "target: ") << MaskAliasPasswords(TPrjMsgViewer::ExceptionText(e)) << Qt::endl;
      return 2;
    }
  }
  // The quiet dialogs are installed only after the probes, so probe failures do not count toward
  // Errors.
  TQuietDialogs dialogs(err);
  try {
    THeadlessSession session;
    session.NewProject();
    session.SetAliases(sourceAlias, targetAlias);
    session.Authoring.PopulateProject(false, TItemAuthoring::PopulateCaption(), false);
    session.DM.CommitPendingEdits(false);
    // A scan that reported an error has not seen both catalogues.
    if (dialogs.Errors > 0) return 2;
    TPrjData& project = *session.Project();
    const QString folder = QFileInfo(output).absolutePath();
    // The aliases are rewritten after population, which used them relative to the current folder,
    // so the saved file names paths relative to its own folder.
    session.SetAliases(AliasForProjectIn(sourceAlias, folder), AliasForProjectIn(targetAlias, folder));
    // Written whole beside the old file, then put in its place; readable by the owner alone
    // when it holds a password.
    TReplaceFile file(output);
    TPrjIniFileSaver::SaveProject(project, file.TempName());
    file.Commit(AliasHoldsSecret(project.SourceDBAlias()) || AliasHoldsSecret(project.DestDBAlias()));
    project.SetFileName(output);
    out << "Saved \"" << output << "\" with " << Plural(project.Count(), "merge setup item", "merge setup items") << "."
        << Qt::endl;
    for (int i = 0; i < project.Count(); ++i) {
      const TMergeItemBase& item = *project.GetItem(i);
      // An item without a primary key spec is listed as "key: none".
      out << "  " << item.Name()
          << " (key: " << (item.PrimaryKeySpec().isEmpty() ? QStringLiteral("none") : item.PrimaryKeySpec()) << ")" << Qt::endl;
    }
    return 0;
  } catch (const EAbort&) {
    return 2;
  } catch (const std::exception& e) {
    err << MaskAliasPasswords(TPrjMsgViewer::ExceptionText(e)) << Qt::endl;
    return 2;
  }
}
