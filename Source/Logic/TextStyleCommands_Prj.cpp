/*
 * Implements two commands that rewrite the text of one string column of the target table row by
 * row: applying a text style and replacing substrings. Each command takes the focused column from
 * the hooks and checks it with CheckTargetField. It then gets its parameters from a hook or from
 * the input-dialog fallback and hands a per-value transform to TransformColumn. TransformColumn
 * walks the rows, posts only changed values and marks them updated. RegisterActions ties the two
 * actions to these commands and enables them only while the target is open. The params-table
 * helpers build and read the one-row tables a dialog can edit.
 */
#include "Source/Logic/TextStyleCommands_Prj.h"

#include "Library/quenbyDialogs.h"
#include "Library/quenbyExceptions.h"
#include "Library/quenbyUtils.h"
#include "Source/System/ExtraObjects/Actions_RV.h"
#include "Source/System/ExtraObjects/DMLoading_Prj.h"
#include "Source/System/ExtraObjects/MsgDlg_Prj.h"

namespace {

// Only these four character types count; any other type is refused.
bool IsStringField(const TField& field) {
  switch (field.DataType) {
    case ftString:
    case ftWideString:
    case ftFixedChar:
    case ftFixedWideChar: return true;
    default: return false;
  }
}

// The grid updates of the target switched off for the life of the object.
class TGridUpdatesOff {
public:
  // Resuming in the destructor keeps the target grid from staying frozen when the row walk throws.
  explicit TGridUpdatesOff(TMainViewSeam& view) : FView(view) { view.SuspendGridUpdates(sdTarget); }
  ~TGridUpdatesOff() { FView.ResumeGridUpdates(sdTarget); }

private:
  TMainViewSeam& FView;
};

// The target's copy rebuilt once at the end instead of after every changed row.
class TDeferCopy {
public:
  // Ending the deferral in the destructor rebuilds the copy even when the row walk throws.
  explicit TDeferCopy(TDM& dm) : FDM(dm) { dm.BeginDeferCopy(); }
  ~TDeferCopy() { FDM.EndDeferCopy(); }

private:
  TDM& FDM;
};

QString CleanTitle(const QString& caption) { return TqbUtils::StripAccelerators(caption); }

}  // namespace

TTextStyleHooks& TTextStyleCommands::Hooks() {
  static TTextStyleHooks hooks;
  return hooks;
}

void TTextStyleCommands::RegisterActions(TActionsDM& actions) {
  TDM* dm = &actions.DM();
  // The handlers capture the DM pointer and the rule below captures actions by reference; both
  // must outlive the registered callbacks.
  actions.Action(QStringLiteral("ApplyTextStyleAction")).SetHandler([dm] { ApplyTextStyleCommand(*dm, StyleCaption()); });
  actions.Action(QStringLiteral("ReplaceSubStringAction")).SetHandler([dm] { ReplaceSubStringCommand(*dm, ReplaceCaption()); });
  actions.AddRule(TActionsDM::rpAfterTargetRules, [&actions] { UpdateActions(actions); });
  // Called once here so the enabling is right before the first rule pass.
  UpdateActions(actions);
}

void TTextStyleCommands::UpdateActions(TActionsDM& actions) {
  const bool targetOpen = actions.TargetOpen();
  for (const char* name : {"ApplyTextStyleAction", "ReplaceSubStringAction"})
    actions.Action(QString::fromLatin1(name)).SetEnabled(targetOpen);
}

// Answers the usable field or nullptr. An empty name, a closed target or an unknown column give
// nullptr silently, while a status or non-data column and a non-string column each show their own
// message first.
TField* TTextStyleCommands::CheckTargetField(TDM& dm, const QString& fieldName) {
  TMemData& target = dm.TargetTable();
  if (fieldName.isEmpty() || !target.Active()) return nullptr;
  TField* field = target.FindField(fieldName);
  if (!field) return nullptr;
  // The status columns are Booleans: they are told apart first, so that their own message shows.
  if (field->Tag == TDM::StatusTag || field->FieldKind != fkData) {
    TPrjMsgViewer::Instance().ShowInfo(
        QStringLiteral("You can only use this functionality on actual field, not the Rowvane control fields"));
    return nullptr;
  }
  if (!IsStringField(*field)) {
    TPrjMsgViewer::Instance().ShowInfo(QStringLiteral("You can only use this functionality on string fields"));
    return nullptr;
  }
  return field;
}

// Answers -1 when the field is refused, else the number of rows whose value changed. It starts at
// the first row, or at the current row when fromCursor is set. Null values are skipped and
// unchanged results are not edited, so the update flag is set only on real changes. Example: rows
// "a", null, "B" with an upper-casing transform edit only the first and answer 1.
int TTextStyleCommands::TransformColumn(TDM& dm, const QString& fieldName, bool fromCursor,
                                        const std::function<QString(const QString&)>& transform) {
  TField* field = CheckTargetField(dm, fieldName);
  if (!field) return -1;
  TMemData& target = dm.TargetTable();
  // A pending edit is posted first, so the walk starts in browse state with that row saved.
  if (target.State() != dsBrowse) target.Post();
  // Declaration order sets the unwinding: the current row is restored first, then the deferred
  // copy is rebuilt, then the grid resumes, and the busy mode ends last.
  TBusyMode busy;
  TGridUpdatesOff gridOff(dm.View());
  TDeferCopy deferCopy(dm);
  // Remembers the current row and goes back to it on every exit; a row left in edit state by
  // a failure is cancelled there.
  TTableSuspension suspension(target);
  // The tfUpdateField status column flags each edited row as updated.
  TField& update = target.Fields(TDM::tfUpdateField);
  int changed = 0;
  if (!fromCursor) target.First();
  while (!target.IsEmpty() && !target.Eof()) {
    if (!field->IsNull()) {
      const QString old = field->AsString();
      const QString text = transform(old);
      if (text != old) {
        target.Edit();
        field->SetValue(text);
        update.SetValue(true);
        target.Post();
        ++changed;
      }
    }
    target.Next();
  }
  return changed;
}

int TTextStyleCommands::ApplyTextStyle(TDM& dm, const QString& fieldName, int styleId) {
  // styleId must be one of the converter's numbered styles, from 1 to StyleCount.
  QB_ASSERT(styleId >= 1 && styleId <= TTextStyleConverter::StyleCount);
  TTextStyleConverter converter;
  return TransformColumn(dm, fieldName, false, [&](const QString& text) { return converter.Convert(text, styleId); });
}

int TTextStyleCommands::ReplaceSubStrings(TDM& dm, const QString& fieldName, const TReplaceSubStringParams& params) {
  return TransformColumn(dm, fieldName, params.OnlyFromCursor,
                         [&](const QString& text) { return ReplaceSubString(text, params); });
}

void TTextStyleCommands::ApplyTextStyleCommand(TDM& dm, const QString& caption) {
  // Without a FocusedTargetField hook the name is empty and CheckTargetField refuses it silently,
  // so the command does nothing.
  const QString fieldName = Hooks().FocusedTargetField ? Hooks().FocusedTargetField() : QString();
  if (!CheckTargetField(dm, fieldName)) return;
  int styleId = 0;
  const QString title = CleanTitle(caption);
  const bool ok = Hooks().ChooseStyle ? Hooks().ChooseStyle(title, styleId) : ChooseStyleViaSeam(title, styleId);
  if (!ok) return;
  ApplyTextStyle(dm, fieldName, styleId);
}

void TTextStyleCommands::ReplaceSubStringCommand(TDM& dm, const QString& caption) {
  const QString fieldName = Hooks().FocusedTargetField ? Hooks().FocusedTargetField() : QString();
  if (!CheckTargetField(dm, fieldName)) return;
  TReplaceSubStringParams params;  // the position rules and the scope start unticked
  const QString title = CleanTitle(caption);
  const bool ok = Hooks().EditReplaceParams ? Hooks().EditReplaceParams(title, params) : EditReplaceParamsViaSeam(title, params);
  if (!ok) return;
  ReplaceSubStrings(dm, fieldName, params);
}

// The row is appended and left for a dialog to fill; StyleID is marked required so a dialog can
// refuse an empty style.
std::unique_ptr<TMemData> TTextStyleCommands::CreateStyleParamsTable() {
  auto table = std::make_unique<TMemData>(QStringLiteral("ParamsMemData"));
  TField& style = table->AddField(QStringLiteral("StyleID"), ftInteger);
  style.Required = true;
  style.DisplayLabel = QStringLiteral("Style");
  table->Open();
  table->Append();
  return table;
}

std::unique_ptr<TMemData> TTextStyleCommands::CreateReplaceParamsTable() {
  auto table = std::make_unique<TMemData>(QStringLiteral("ParamsMemData"));
  table->AddField(QStringLiteral("SubString"), ftString, 1000);
  table->AddField(QStringLiteral("ReplaceWith"), ftString, 1000);
  for (const char* name :
       {"OnlyIfBeginning", "OnlyIfEnd", "OnlyIfMiddle", "CaseSensitive", "PromptOnReplace", "OnlyFromCursor", "OnlySelected"})
    table->AddField(QString::fromLatin1(name), ftBoolean);
  table->Open();
  table->Append();
  // Only these four flags are set to false; CaseSensitive, PromptOnReplace and OnlySelected are
  // left unset in the new row.
  for (const char* name : {"OnlyIfBeginning", "OnlyIfMiddle", "OnlyIfEnd", "OnlyFromCursor"})
    table->FieldByName(QString::fromLatin1(name)).SetValue(false);
  return table;
}

TReplaceSubStringParams TTextStyleCommands::ReplaceParamsFromRow(const TMemData& params) {
  auto flag = [&](const char* name) { return params.FieldByName(QString::fromLatin1(name)).AsBoolean(); };
  TReplaceSubStringParams p;
  p.SubString = params.FieldByName(QStringLiteral("SubString")).AsString();
  p.ReplaceWith = params.FieldByName(QStringLiteral("ReplaceWith")).AsString();
  p.OnlyIfBeginning = flag("OnlyIfBeginning");
  p.OnlyIfEnd = flag("OnlyIfEnd");
  p.OnlyIfMiddle = flag("OnlyIfMiddle");
  p.CaseSensitive = flag("CaseSensitive");
  p.PromptOnReplace = flag("PromptOnReplace");
  p.OnlyFromCursor = flag("OnlyFromCursor");
  p.OnlySelected = flag("OnlySelected");
  return p;
}

// Lists the styles as "<id>: <text>" lines under the prompt and asks again until the answer is a
// whole number from 1 to StyleCount or the user cancels; an answer such as "0" or "two" shows the
// error and repeats.
bool TTextStyleCommands::ChooseStyleViaSeam(const QString& title, int& styleId) {
  QStringList lines{QStringLiteral("Style")};
  for (const auto& style : TTextStyleConverter::Styles())
    lines << QStringLiteral("%1: %2").arg(style.StyleID).arg(style.DisplayText);
  TInputRequest request;
  request.Caption = title;
  request.Prompt = lines.join(QLatin1Char('\n'));
  for (;;) {
    QString value;
    if (!Dialogs().InputQuery(request, value)) return false;
    bool number = false;
    const int id = value.trimmed().toInt(&number);
    if (number && id >= 1 && id <= TTextStyleConverter::StyleCount) {
      styleId = id;
      return true;
    }
    TPrjMsgViewer::Instance().ShowError(QStringLiteral("Field 'Style' must have a value"));
  }
}

// Asks three questions in turn and changes params only after all three are answered, so Cancel at
// any step leaves it as it was. Option letters are read in any case, so "bc" sets OnlyIfBeginning
// and OnlyFromCursor and clears the other two. CaseSensitive, PromptOnReplace and OnlySelected are
// not touched.
bool TTextStyleCommands::EditReplaceParamsViaSeam(const QString& title, TReplaceSubStringParams& params) {
  TInputRequest request;
  request.Caption = title;
  request.Prompt = QStringLiteral("Text to find");
  request.Value = params.SubString;
  QString find, with, options;
  if (!Dialogs().InputQuery(request, find)) return false;
  request.Prompt = QStringLiteral("Replace with");
  request.Value = params.ReplaceWith;
  if (!Dialogs().InputQuery(request, with)) return false;
  request.Prompt = QStringLiteral(
      "Options: B = Only if at beginning of text, E = Only if at end of text, "
      "M = Only if not beginning and not end of text, C = Only from cursor");
  // The options prompt starts empty rather than showing the previous replacement text.
  request.Value = QString();
  if (!Dialogs().InputQuery(request, options)) return false;
  options = options.toUpper();
  params.SubString = find;
  params.ReplaceWith = with;
  params.OnlyIfBeginning = options.contains(QLatin1Char('B'));
  params.OnlyIfEnd = options.contains(QLatin1Char('E'));
  params.OnlyIfMiddle = options.contains(QLatin1Char('M'));
  params.OnlyFromCursor = options.contains(QLatin1Char('C'));
  return true;
}
