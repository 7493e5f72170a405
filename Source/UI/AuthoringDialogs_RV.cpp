/*
 * Installs the callbacks through which the text-style and lookup commands open their dialogs, in
 * two process-wide hook tables, and the destructor resets both tables to their defaults. A second
 * instance replaces the first's hooks, and either destructor clears them all.
 */
#include "Source/UI/AuthoringDialogs_RV.h"

#include "Source/Logic/FindLookups_Prj.h"
#include "Source/Logic/TextStyleCommands_Prj.h"
#include "Source/UI/AddLookupF_Prj.h"
#include "Source/UI/AutoAddLookupsF_Prj.h"
#include "Source/UI/EditLookupsF_Prj.h"
#include "Source/UI/EditRemoveSubStringF_Prj.h"
#include "Source/UI/EditTextStylesF_Prj.h"

#include <QPointer>

TAuthoringDialogs::TAuthoringDialogs(TDM& dm, QWidget* parent, std::function<QString()> focusedTargetField, bool windows) {
  TTextStyleHooks& text = TTextStyleCommands::Hooks();
  text.FocusedTargetField = std::move(focusedTargetField);
  // Without windows only the focused-field hook is set; the dialog hooks keep whatever they held.
  if (!windows) return;
  // The parent may go before the hooks are taken back: the windows then stand alone.
  QPointer<QWidget> owner(parent);
  text.ChooseStyle = [owner](const QString& title, int& styleId) {
    return TEditTextStylesForm::Execute(title, styleId, owner.data());
  };
  text.EditReplaceParams = [owner](const QString& title, TReplaceSubStringParams& params) {
    return TEditRemoveSubStringForm::Execute(title, params, owner.data());
  };
  TLookupDialogHooks& lookups = TFindLookup::Hooks();
  lookups.Review = [owner](const QString& title, TMemData& proposals, bool singleItem) {
    return TAutoAddLookupsForm::Execute(title, proposals, singleItem, owner.data());
  };
  // A plain pointer: dm must outlive the hooks, which this object clears on destruction.
  TDM* module = &dm;
  lookups.EditDefinition = [owner, module](const QString& title, TMemData& params, TPrjData& project, TMemData& targetTable) {
    return TAddLookupForm::Execute(title, params, project, targetTable, module, owner.data());
  };
  lookups.Choose = [owner](const QString& title, const QStringList& displayTexts) {
    return TEditLookupsForm::Execute(title, displayTexts, owner.data());
  };
}

TAuthoringDialogs::~TAuthoringDialogs() {
  // Assigning default tables drops every installed callback, the focused-field hook included.
  TTextStyleCommands::Hooks() = TTextStyleHooks();
  TFindLookup::Hooks() = TLookupDialogHooks();
}
