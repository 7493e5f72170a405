/*
 * Wires the script page's actions to handlers and reads and writes script files as lines. The
 * constructor sets seven action handlers that capture this object, and the destructor clears the
 * same seven. ExecuteScript builds a run context from the connection state and runs the editor's
 * text. When the run executes exactly the statements that FDM.UndoScript undoes, it then writes
 * that undo script next to the log. CreateScript steps through the chosen merge setup items: it
 * opens both sides, makes the target equal to the source and generates statements, with the
 * page-change handler detached the whole time.
 */
#include "Source/System/ExtraObjects/ScriptActions_RV.h"

#include "Library/quenbyDialogs.h"
#include "Library/quenbyEssentials.h"
#include "Library/quenbyExceptions.h"
#include "Library/quenbyUtils.h"
#include "Source/Entities/MergeItemBase_RV.h"
#include "Source/Entities/PrjData_RV.h"
#include "Source/System/ExtraObjects/Actions_RV.h"
#include "Source/System/ExtraObjects/DM_Prj.h"
#include "Source/System/ExtraObjects/MsgDlg_Prj.h"
#include "Source/System/ExtraObjects/Preferences_RV.h"
#include "Source/Utils/ExtCollection_Prj.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// The page control's change handler detached for the life of the object; pending messages are
// processed before it is attached again.
class TPageHandlerDetached {
public:
  // Detaching the handler keeps it from reacting to each page and item switch made by code. The
  // destructor processes pending messages first, so events queued meanwhile are handled while the
  // handler is still detached.
  explicit TPageHandlerDetached(TScriptPage& page) : FPage(page) { page.SetPageChangeHandlerAttached(false); }
  ~TPageHandlerDetached() {
    FPage.ProcessMessages();
    FPage.SetPageChangeHandlerAttached(true);
  }
  // Not copyable, so each detach is matched by exactly one re-attach.
  TPageHandlerDetached(const TPageHandlerDetached&) = delete;
  TPageHandlerDetached& operator=(const TPageHandlerDetached&) = delete;

private:
  TScriptPage& FPage;
};

// Turns CR LF into LF before lone CRs, since the other order would make each CR LF two line
// breaks. Exactly one trailing break is dropped: "a\nb\n" gives ["a","b"] and "a\n\n" gives
// ["a",""]. Empty text gives no lines at all.
QStringList SplitLines(QString text) {
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  if (text.isEmpty()) return {};
  if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
  return text.split(QLatin1Char('\n'));
}

}  // namespace

// ---- Script files

const QList<TScriptFileFormat>& ScriptFileFormats() {
  static const QList<TScriptFileFormat> formats{{QStringLiteral("SQL"), QStringLiteral("SQL text files")},
                                                {QStringLiteral("TXT"), QStringLiteral("Text files")}};
  return formats;
}

QString ScriptSaveFilter() { return TExtCollection::Instance().ScriptFilter(); }

QString ScriptOpenFilter() { return QStringLiteral("SQL text files|*.SQL|Text Files|*.TXT"); }

// A file that cannot be opened raises EInOutError carrying the name and the system's reason.
QStringList ReadScriptLines(const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly))
    throw EInOutError(QStringLiteral("Cannot open the file \"%1\": %2").arg(fileName, file.errorString()));
  return SplitLines(TqbEssentials::DecodeText(file.readAll()));
}

// Every line, the last included, is followed by CR LF, and the whole text is written as UTF-8.
// QSaveFile replaces the file only on commit, so a failed open, write or commit leaves the old
// file in place and raises EInOutError.
void WriteScriptLines(const QString& fileName, const QStringList& lines) {
  QString text;
  for (const QString& l : lines) {
    text += l;
    text += QLatin1String("\r\n");
  }
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit())
    throw EInOutError(QStringLiteral("Cannot write the file \"%1\": %2").arg(fileName, file.errorString()));
}

// ---- The actions

TScriptActions::TScriptActions(TDM& dm, TActionsDM& actions, TScriptPage& page) : FDM(dm), FActions(actions), FPage(page) {
  actions.Action(QStringLiteral("ExecuteScriptAction")).SetHandler([this] { ExecuteScript(); });
  actions.Action(QStringLiteral("CreateScriptAction")).SetHandler([this] { CreateScript(); });
  actions.Action(QStringLiteral("ScriptNewAction")).SetHandler([this] { NewScript(); });
  actions.Action(QStringLiteral("ScriptOpenAction")).SetHandler([this] { OpenScript(); });
  actions.Action(QStringLiteral("ScriptSaveAsAction")).SetHandler([this] { SaveScriptAs(); });
  actions.Action(QStringLiteral("MakeScriptAction")).SetHandler([this] { MakeScript(); });
  actions.Action(QStringLiteral("SaveUndoScriptAction")).SetHandler([this] { SaveUndoScript(); });
}

TScriptActions::~TScriptActions() {
  // The names match those set in the constructor, so no action can call into a destroyed object.
  for (const char* name : {"ExecuteScriptAction", "CreateScriptAction", "ScriptNewAction", "ScriptOpenAction",
                           "ScriptSaveAsAction", "MakeScriptAction", "SaveUndoScriptAction"})
    FActions.Action(QString::fromLatin1(name)).SetHandler(nullptr);
}

TScriptRunResult TScriptActions::ExecuteScript() {
  TScriptRunContext context;
  context.Target = FDM.TargetConnected() ? FDM.Connection(sdTarget) : nullptr;
  // The lambda captures the local context by reference, so it may only be called during the
  // ::ExecuteScript call below. It returns false on EAbort; otherwise it stores the connection and
  // reports whether the target is now connected.
  context.EnsureTargetConnection = [this, &context] {
    try {
      FDM.ConnectTarget(true, false, false);
    } catch (const EAbort&) {
      return false;  // reported by the connection, the check box unchecked
    }
    context.Target = FDM.Connection(sdTarget);
    return FDM.TargetConnected();
  };
  // A LogFileName callback, when set, overrides the preferences' automatic log name.
  context.LogFileName = LogFileName ? LogFileName() : TPreferences::Instance().AutoLogFileName();
  context.SourceAlias = FDM.SourceAliasDisplayName();
  context.TargetAlias = FDM.TargetAliasDisplayName();
  context.SourceConnected = FDM.SourceConnected();
  context.LogAliasHeaderPending = FDM.LogAliasHeaderPending;
  context.TargetQueryOpen = FDM.TargetTable().Active();
  context.AfterRun = [this] { FPage.AfterScriptRun(); };
  // The undo script goes beside the log when the run executes exactly the statements it undoes.
  const QDateTime started = QDateTime::currentDateTime();
  // The undo script fits the run only when the whole editor text runs (no selection) and equals
  // the text it was made with. Logging must also be on with a log file name, since the file goes
  // beside the log.
  const bool undoable = !FDM.UndoScript.isEmpty() && FPage.Editor().SelLength() == 0 &&
                        FPage.Editor().Text() == FDM.ScriptOfUndo && !FPage.Editor().Options().DisableLogging &&
                        !context.LogFileName.isEmpty();
  const QStringList undo = undoable ? FDM.UndoScript : QStringList();
  const TScriptRunResult result = ::ExecuteScript(FPage.Editor(), context);
  // A failed run, or one that executed no statement, leaves no undo file.
  if (undoable && result.Outcome == roSucceeded && result.Executed > 0) {
    const QString file = UndoFileBesideLog(context.LogFileName, started);
    try {
      WriteScriptLines(file, undo);
    } catch (const Exception& e) {
      // The run has committed: the user learns that its undo script is missing, and why.
      TPrjMsgViewer::Instance().ShowError(
          QStringLiteral("The script ran, but its undo script could not be kept beside the log: %1").arg(e.Message()));
    }
  }
  // The run may have written the alias header, so its pending flag is copied back to FDM.
  FDM.LogAliasHeaderPending = context.LogAliasHeaderPending;
  if (context.TargetReloadPending) FPage.SetTargetReloadPending(true);
  return result;
}

// With visualize off this does nothing; otherwise it shows the step's message and repaints the
// view after the dialog closes.
void TScriptActions::Note(bool visualize, const QString& text) {
  if (!visualize) return;
  MessageDlg(text, mtCustom, mbOK, mrOk);
  FDM.View().Repaint();
}

void TScriptActions::CreateScript() {
  TPrjData* project = FDM.Project();
  if (!project) return;
  TChooseRequest request;
  request.Title = TqbUtils::StripAccelerators(FActions.Action(QStringLiteral("CreateScriptAction")).Caption());
  request.Text = QStringLiteral("Select the merge setup items (target tables), you want to update (script).");
  request.GroupTitle = QStringLiteral("Merge Setup Items");
  request.Columns = QStringList{QStringLiteral("Selected"), QStringLiteral("Setup Name"), QStringLiteral("Dest. Table")};
  for (int i = 0; i < project->Count(); ++i) {
    const TMergeItemBase* item = project->GetItem(i);
    // The chosen indexes are used below as project item indexes, so rows are added in item order;
    // an item starts checked unless it is hidden.
    request.Rows.append(QStringList{QString(), item->Name(), item->DestTableName()});
    request.Checked.append(!item->Hidden());
  }
  request.OptionCaption = QStringLiteral("Visualize on screen while making script");
  TChooseAnswer answer;
  if (!Dialogs().ChooseItems(request, answer)) return;

  // Cleared before the handler is detached, so the loop starts from an empty script.
  FPage.SetScriptText(QString());
  TPageHandlerDetached detached(FPage);
  const bool visualize = answer.OptionChecked;
  // For each item the order is: make it current, open source, open target, make the data equal,
  // process messages, then generate statements.
  for (int index : answer.Chosen) {
    FPage.MakeCurrentItem(index);
    FPage.OpenSide(sdSource);
    Note(visualize, QStringLiteral("Opened Source"));
    FPage.OpenSide(sdTarget);
    Note(visualize, QStringLiteral("Opened Dest"));
    FActions.Action(QStringLiteral("ChangeDataToEqualSourceAction")).Execute();
    Note(visualize, QStringLiteral("Analyzed"));
    FPage.ProcessMessages();
    GenerateStatements(FDM, FActions, FPage, false);
    Note(visualize, QStringLiteral("Produced script to update table"));
    FPage.ActivatePage(TScriptPage::pgMerge);
  }
}

void TScriptActions::NewScript() { FPage.SetScriptText(QString()); }

void TScriptActions::OpenScript() {
  TFileRequest request;
  request.Title = QStringLiteral("Select a SQL script file");
  request.Filter = ScriptOpenFilter();
  request.DefaultExt = QStringLiteral("*.SQL");
  QString fileName;
  if (!Dialogs().PromptOpenFile(request, fileName)) return;
  FPage.ActivatePage(TScriptPage::pgScript);
  // The script page is shown even when no file name came back.
  if (fileName.isEmpty()) return;
  FPage.SetScriptText(ReadScriptLines(fileName).join(QLatin1Char('\n')));
}

bool TScriptActions::SaveScriptAs() {
  const QString fileName = FActions.AskSaveFileName(ScriptSaveFilter());
  if (fileName.isEmpty()) return false;
  WriteScriptLines(fileName, SplitLines(FPage.Editor().Text()));
  return true;
}

bool TScriptActions::SaveUndoScript() {
  // The undo script fits only while the editor holds exactly the text it was made with.
  if (FDM.UndoScript.isEmpty() || FPage.Editor().Text() != FDM.ScriptOfUndo) {
    TPrjMsgViewer::Instance().ShowInfo(
        QStringLiteral("There is no undo script for this script: it is made together with the statements of the "
                       "merge setup items, and is gone once the script is changed"));
    return false;
  }
  const QString fileName = FActions.AskSaveFileName(ScriptSaveFilter());
  if (fileName.isEmpty()) return false;
  WriteScriptLines(fileName, FDM.UndoScript);
  return true;
}

// For log "run.log" the name is "run-undo-<yyyyMMdd-HHmmss>.sql" in the log's folder, then "-2",
// "-3" and so on while that name is taken. A dangling symbolic link, which exists() reports as
// absent, is skipped too.
QString TScriptActions::UndoFileBesideLog(const QString& logFileName, const QDateTime& time) {
  const QFileInfo log(logFileName);
  const QString stem = log.absolutePath() + QLatin1Char('/') + log.completeBaseName() + QStringLiteral("-undo-") +
                       time.toString(QStringLiteral("yyyyMMdd-HHmmss"));
  QString name = stem + QStringLiteral(".sql");
  for (int n = 2; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++n) name = stem + QStringLiteral("-%1.sql").arg(n);
  return name;
}

// The script page is shown only when target data is open.
void TScriptActions::MakeScript() {
  if (FDM.TargetTable().Active()) FPage.ActivatePage(TScriptPage::pgScript);
  else TPrjMsgViewer::Instance().ShowInfo(QStringLiteral("Unable to script because there is no target data open to script from"));
}
