#pragma once
// The two bulk text commands on one string column of the target rows: "Apply a Text Style (for
// current column).." and "Replace Sub Strings (for current column)...". Each changed row gets
// the new text and its UpdateField mark, so that the script writes UPDATE statements for it.
// The dialogs come from the desktop through TTextStyleHooks; without a hook the choices are
// asked through the dialog seam.

#include "Source/Utils/TextStyle_Prj.h"

#include <QString>
#include <functional>
#include <memory>

class TActionsDM;
class TDM;
class TField;
class TMemData;

struct TTextStyleHooks {
  // The field name of the focused column of the target grid; empty when there is none.
  std::function<QString()> FocusedTargetField;
  // The style dialog with its title: true and the chosen StyleID on OK.
  std::function<bool(const QString& title, int& styleId)> ChooseStyle;
  // The replacement dialog with its title, started from params: true and the choices on OK.
  std::function<bool(const QString& title, TReplaceSubStringParams& params)> EditReplaceParams;
};

class TTextStyleCommands {
public:
  static TTextStyleHooks& Hooks();

  // Attaches the handlers of ApplyTextStyleAction and ReplaceSubStringAction of the catalogue,
  // and their enabling rule to the catalogue's UpdateActions.
  static void RegisterActions(TActionsDM& actions);
  // Their enabling rule: enabled while the target is open.
  static void UpdateActions(TActionsDM& actions);

  // The target field named fieldName when the commands may work on it; otherwise nullptr, after
  // an information box for a status column, a lookup column or a field that is no string field
  // (an empty name or a name the target does not have gives nullptr silently).
  static TField* CheckTargetField(TDM& dm, const QString& fieldName);

  // The rows' work: with the busy cursor and the grid updates off, every non-null value of the
  // field is converted; a changed value is stored and its row marked UpdateField. The current
  // row is restored afterwards, also on failure. Answers the number of rows changed (-1 when
  // the field was refused).
  static int ApplyTextStyle(TDM& dm, const QString& fieldName, int styleId);
  static int ReplaceSubStrings(TDM& dm, const QString& fieldName, const TReplaceSubStringParams& params);

  // The commands: the focused column, the refusals, the dialog, the rows.
  static void ApplyTextStyleCommand(TDM& dm, const QString& caption);
  static void ReplaceSubStringCommand(TDM& dm, const QString& caption);

  // The dialogs' one-row tables: the style choice (the required StyleID, labelled "Style"), and
  // the replacement's choices with the position rules and the scope unticked.
  static std::unique_ptr<TMemData> CreateStyleParamsTable();
  static std::unique_ptr<TMemData> CreateReplaceParamsTable();
  static TReplaceSubStringParams ReplaceParamsFromRow(const TMemData& params);

  // Dialog stand-ins over the dialog seam (used when no hook is installed).
  // The style: an input of its StyleID with the list in the prompt; no valid choice shows the
  // required-field message and asks again.
  static bool ChooseStyleViaSeam(const QString& title, int& styleId);
  // "Text to find", "Replace with" and the options as letters: B (only if at beginning), E
  // (only if at end), M (only if not beginning and not end), C (only from cursor).
  static bool EditReplaceParamsViaSeam(const QString& title, TReplaceSubStringParams& params);

  static QString StyleCaption() { return QStringLiteral("Apply a Text Style (for current column).."); }
  static QString ReplaceCaption() { return QStringLiteral("Replace Sub Strings (for current column)..."); }

private:
  static int TransformColumn(TDM& dm, const QString& fieldName, bool fromCursor,
                             const std::function<QString(const QString&)>& transform);
};
