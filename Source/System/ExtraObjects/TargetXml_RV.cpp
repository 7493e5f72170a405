/*
 * Builds the column list for the target grid's XML export and runs the export command.
 * SaveTargetContentsAsXML asks its two questions and a file name, then passes the grid's shown
 * rows and the columns TargetXmlFields keeps to WriteTableXml. Columns to hide are first gathered
 * in a set and the visible list is then filtered, so the grid's column order is kept.
 */
#include "Source/System/ExtraObjects/TargetXml_RV.h"

#include "Source/Data/Errors_RV.h"
#include "Source/Data/MemData_RV.h"
#include "Source/System/ExtraObjects/Actions_RV.h"
#include "Source/System/ExtraObjects/DM_Prj.h"
#include "Source/System/ExtraObjects/MsgDlg_Prj.h"
#include "Source/Utils/ExtCollection_Prj.h"
#include "Source/Utils/TableXml_RV.h"

#include <QSet>

std::vector<int> TargetXmlFields(const TMemData& target, const TGridShown& shown, bool hideInfoFields, bool hideLookupIds) {
  QSet<int> hidden;
  // The preview field is left out even when it is not among the shown fields; a negative index
  // means there is none.
  if (shown.PreviewField >= 0) hidden.insert(shown.PreviewField);
  for (const int field : shown.Fields) {
    const TField& f = target.Fields(field);
    if (hideInfoFields && f.Tag == TField::StatusTag) hidden.insert(field);
    if (hideLookupIds && f.FieldKind == fkLookup) {
      // KeyFields may name several keys separated by ";". Each is trimmed and looked up, unknown
      // names are skipped, and a key that is a status field is not hidden by this rule.
      for (const QString& key : f.KeyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const TField* id = target.FindField(key.trimmed());
        if (id && id->Tag != TField::StatusTag) hidden.insert(id->Index());
      }
    }
  }
  std::vector<int> fields;
  // Filtering happens in a second pass so that a key field is removed even when the lookup column
  // naming it comes later in the grid. For example, with fields 4 and 5, where 5 is a lookup keyed
  // on 4, field 4 is dropped.
  for (const int field : shown.Fields)
    if (!hidden.contains(field)) fields.push_back(field);
  return fields;
}

void SaveTargetContentsAsXML(TActionsDM& actions) {
  TDM& dm = actions.DM();
  if (!actions.TargetOpen()) throw ERVNonFatalError(QStringLiteral("The target is not open: there is nothing to save."));
  TPrjMsgViewer& msg = TPrjMsgViewer::Instance();
  // Both answers are taken before the file dialog.
  const bool hideInfo = msg.AskYesNo(QStringLiteral("Do you want to hide the infofields from the output? (Recommended)"));
  const bool hideIds =
      msg.AskYesNo(QStringLiteral("Do you want to hide the id fields for lookup columns from the output? (Recommended)"));
  const QString fileName = actions.AskSaveFileName(TExtCollection::XMLFilter());
  // An empty name ends the command without writing anything or raising an error.
  if (fileName.isEmpty()) return;
  const TMemData& target = dm.TargetTable();
  const TGridShown shown = dm.View().TargetGridShown();
  WriteTableXml(target, shown.Rows, TargetXmlFields(target, shown, hideInfo, hideIds), fileName);
}

void RegisterTargetXmlAction(TActionsDM& actions) {
  TActionsDM* a = &actions;
  // The handler keeps a pointer to actions, so actions must outlive the registered action.
  actions.Action(QStringLiteral("SaveTargetGridAsXMLAction")).SetHandler([a] { SaveTargetContentsAsXML(*a); });
}
