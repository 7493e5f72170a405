#include "Source/App/CliCommon_RV.h"

#include "Library/quenbyExceptions.h"
#include "Source/Entities/PrjData_RV.h"
#include "Source/System/ExtraObjects/DMScript_Prj.h"
#include "Source/System/MainDM_RV.h"
#include "Source/System/MsgDlg_Prj.h"
#include "Source/Utils/AliasText_Prj.h"

#include <QFileInfo>
#include <cstdio>

QString CliOneLine(const QString& text) {
  QString line = MaskAliasPasswords(text);
  line.replace(QLatin1String("\r\n"), QLatin1String(" "));
  line.replace(QLatin1Char('\n'), QLatin1Char(' '));
  line.replace(QLatin1Char('\r'), QLatin1Char(' '));
  return line.simplified();
}

void CliPrintError(const QString& text) {
  std::fprintf(stderr, "rowvane-cli: %s\n", CliOneLine(text).toUtf8().constData());
  std::fflush(stderr);
}

// ---- TCliDialogs

void TCliDialogs::Unanswerable(const QString& text) {
  if (FUnanswered.isEmpty()) FUnanswered = text;
  throw ECliError(text);
}

TMessageAnswer TCliDialogs::ShowMessage(const TMessageRequest& request) {
  TMessageAnswer answer;
  if (request.Buttons == mbOK) {
    FMessages << request.Text;
    answer.Result = mrOk;
    return answer;
  }
  for (auto it = Defaults.cbegin(); it != Defaults.cend(); ++it)
    if (request.Text.startsWith(it.key())) {
      answer.Result = it.value();
      return answer;
    }
  Unanswerable(request.Text);
}

bool TCliDialogs::InputQuery(const TInputRequest& request, QString&) {
  Unanswerable(request.Prompt.isEmpty() ? request.Caption : request.Prompt);
}

bool TCliDialogs::PromptOpenFile(const TFileRequest& request, QString&) { Unanswerable(request.Title); }
bool TCliDialogs::PromptSaveFile(const TFileRequest& request, QString&) { Unanswerable(request.Title); }
bool TCliDialogs::ChooseItems(const TChooseRequest& request, TChooseAnswer&) {
  Unanswerable(request.Text.isEmpty() ? request.Title : request.Text);
}

// ---- TCliArgs

TCliArgs::TCliArgs(const QStringList& args, const QStringList& valueOptions, const QStringList& flags,
                   const QStringList& repeatable) {
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString& a = args.at(i);
    if (a.startsWith(QLatin1String("--"))) {
      QString name = a.mid(2), value;
      bool hasValue = false;
      const qsizetype eq = name.indexOf(QLatin1Char('='));
      if (eq >= 0) {
        value = name.mid(eq + 1);
        name = name.left(eq);
        hasValue = true;
      }
      if (name == QLatin1String("help") || flags.contains(name)) {
        if (hasValue) throw ECliError(QStringLiteral("option --%1 takes no value").arg(name));
        FFlags << name;
      } else if (valueOptions.contains(name)) {
        if (!hasValue) {
          if (i + 1 >= args.size()) throw ECliError(QStringLiteral("option --%1 needs a value").arg(name));
          value = args.at(++i);
        }
        if (FValues.contains(name) && !repeatable.contains(name))
          throw ECliError(QStringLiteral("option --%1 given more than once").arg(name));
        FValues[name] << value;
      } else {
        throw ECliError(QStringLiteral("unknown option --%1").arg(name));
      }
    } else {
      FPositional << a;
    }
  }
}

QString TCliArgs::Value(const QString& name, const QString& fallback) const {
  const QStringList v = FValues.value(name);
  return v.isEmpty() ? fallback : v.last();
}

// ---- Modes

TCliMode ParseCliMode(const QString& text) {
  static const QMap<QString, TCliMode> modes{{QStringLiteral("sync"), cmSync},
                                             {QStringLiteral("sync-no-delete"), cmSyncNoDelete},
                                             {QStringLiteral("copy"), cmCopy},
                                             {QStringLiteral("change"), cmChange},
                                             {QStringLiteral("delete-target-only"), cmDeleteTargetOnly},
                                             {QStringLiteral("none"), cmNone}};
  if (!modes.contains(text))
    throw ECliError(QStringLiteral("unknown mode \"%1\" (sync, sync-no-delete, copy, change, delete-target-only, none)").arg(text));
  return modes.value(text);
}

QString CliModeAction(TCliMode mode) {
  switch (mode) {
    case cmSync: return QStringLiteral("ChangeDataToEqualSourceAction");
    case cmSyncNoDelete: return QStringLiteral("ChangeDataToEqualSourceNoDeleteAction");
    case cmCopy: return QStringLiteral("CopySourceOnlyRecordsToDestAction");
    case cmChange: return QStringLiteral("ChangeRecsWithDifferencesToEqualSourceAction");
    case cmDeleteTargetOnly: return QStringLiteral("DeleteDestOnlyRecordsAction");
    case cmNone: return QString();
  }
  return QString();
}

QString TCliItemSummary::Line() const {
  return QStringLiteral("%1: %2 inserts, %3 updates, %4 deletes, %5 different, %6 target-only")
      .arg(Name)
      .arg(Inserts)
      .arg(Updates)
      .arg(Deletes)
      .arg(Different)
      .arg(TargetOnly);
}

// ---- TCliJob

TCliJob::TCliJob() {
  // The only question a comparison job has a documented answer for: none. Execution adds the
  // empty-log-name default itself.
  FModules.AttachWindow(&View, &Frame);
  View.ItemTable = &DM.TablesMemData;
  DM.HiddenItemsVisible = true;
  DM.OpenItemTables(false);
  // Start-up notes (a missing manual, say) are no failure of the command.
  Scope.Dialogs.ClearMessages();
}

TCliJob::~TCliJob() {
  DM.CloseBoth();
  // The document (if any) goes with the modules; a project of the command's own is let go here.
  if (!MainDM.ProjectOpen()) DM.SetProject(nullptr);
}

TPrjData& TCliJob::OpenProject(const QString& fileName) {
  const QString path = QFileInfo(fileName).absoluteFilePath();
  const int before = Scope.Dialogs.Messages().size();
  bool opened = false;
  try {
    opened = MainDM.DocHandler().OpenFile(path);
  } catch (const ECliError&) {
    throw;
  } catch (const std::exception& e) {
    throw ECliError(QStringLiteral("cannot read the project \"%1\": %2").arg(fileName, TPrjMsgViewer::ExceptionText(e)));
  }
  CheckQuestions();
  if (!opened || !MainDM.ProjectOpen()) {
    if (Scope.Dialogs.Messages().size() > before) throw ECliError(Scope.Dialogs.LastMessage());
    throw ECliError(QStringLiteral("the project file \"%1\" could not be opened").arg(fileName));
  }
  Project = MainDM.CurrentProject();
  // The desktop hides hidden items from the list; a command reaches every item by position.
  DM.HiddenItemsVisible = true;
  DM.TablesMemData.SetFiltered(false);
  if (DM.TablesMemData.Active()) DM.TablesMemData.Refresh();
  return *Project;
}

void TCliJob::Load(TPrjData& project) {
  Project = &project;
  DM.LoadProjectIntoTables(&project);
}

void TCliJob::GoToItem(int index) {
  if (!DM.TablesMemData.Locate(QStringLiteral("RecId"), index + 1))
    throw ECliError(QStringLiteral("item %1 of the project cannot be found").arg(index + 1));
}

void TCliJob::CheckQuestions() const {
  if (!Scope.Dialogs.Unanswered().isEmpty()) throw ECliError(Scope.Dialogs.Unanswered());
}

void TCliJob::FailWithLastMessage(const QString& fallback) const {
  CheckQuestions();
  const QString last = Scope.Dialogs.LastMessage();
  throw ECliError(last.isEmpty() ? fallback : last);
}

void TCliJob::ConnectSide(TSide side) {
  try {
    DM.Connect(side, true, false, false);
  } catch (const EAbort&) {
  }
  CheckQuestions();
  if (!DM.IsConnected(side))
    FailWithLastMessage(side == sdSource ? QStringLiteral("cannot connect the source") : QStringLiteral("cannot connect the target"));
}

void TCliJob::OpenSide(TSide side) {
  try {
    DM.OpenSide(side, false);
  } catch (const EAbort&) {
  }
  CheckQuestions();
  if (!DM.RowTable(side).Active())
    FailWithLastMessage(side == sdSource ? QStringLiteral("cannot load the source") : QStringLiteral("cannot load the target"));
}

TCliItemSummary TCliJob::RunItem(TCliMode mode, const std::function<void(QString&&)>& sink) {
  TCliItemSummary summary;
  const TField* name = DM.TablesMemData.FindField(QStringLiteral("Name"));
  summary.Name = name ? name->AsString() : QString();
  // The target's query runs on a second thread while the source loads.
  DM.PrefetchTargetQuery();
  OpenSide(sdSource);
  OpenSide(sdTarget);
  // Rows that the key cannot single out make the statuses and the script unreliable: the
  // command stops before anything is marked.
  if (const QString problems = DM.KeyProblemText(); !problems.isEmpty()) throw ECliError(problems);
  DM.CountMarks();
  summary.Different = DM.Counts()[3];
  summary.TargetOnly = DM.Counts()[4];
  const QString action = CliModeAction(mode);
  if (!action.isEmpty()) {
    const int before = Scope.Dialogs.Messages().size();
    Actions.Action(action).Execute();
    CheckQuestions();
    // A marking command that stopped with a message (key problems) leaves no usable marks.
    if (Scope.Dialogs.Messages().size() > before) FailWithLastMessage(QString());
  }
  const int before = Scope.Dialogs.Messages().size();
  const TStatementOutput out = GenerateCurrentItemStatements(DM, Actions, QStringLiteral("Target Table Name"), sink);
  CheckQuestions();
  if (out.Aborted || Scope.Dialogs.Messages().size() > before) FailWithLastMessage(QStringLiteral("the statements could not be made"));
  summary.Inserts = out.Inserts;
  summary.Updates = out.Updates;
  summary.Deletes = out.Deletes + (out.DeleteAllConsumed ? 1 : 0);
  return summary;
}

int CliFailure(const std::exception& e) {
  if (const auto* cli = dynamic_cast<const ECliError*>(&e))
    CliPrintError(cli->Message());
  else
    CliPrintError(TPrjMsgViewer::ExceptionText(e));
  return csError;
}
