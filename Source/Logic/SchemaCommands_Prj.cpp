/*
 * Binds the three schema actions of the catalogue to this object's methods for its lifetime: the
 * constructor sets the handlers and the destructor clears them under the same names. The two file
 * commands ask for a file before any work and return quietly on Cancel or an empty name. The
 * delete command prepares, asks and only then runs, reporting the items it could not handle.
 */
#include "Source/Logic/SchemaCommands_Prj.h"

#include "Library/quenbyDialogs.h"
#include "Library/quenbyUtils.h"
#include "Source/Data/Errors_RV.h"
#include "Source/Globals_Prj.h"
#include "Source/Logic/DeleteRecordsInTargetFrom_Prj.h"
#include "Source/Logic/MakeDDXML_Prj.h"
#include "Source/Logic/UpgradeDBViaDDXML_Prj.h"
#include "Source/System/ExtraObjects/Actions_RV.h"
#include "Source/System/ExtraObjects/DMScript_Prj.h"
#include "Source/System/ExtraObjects/DM_Prj.h"
#include "Source/System/ExtraObjects/MsgDlg_Prj.h"

#include <QDir>

namespace {

// The positions are relied on: index 0 is the save command, 1 the upgrade and 2 the delete, both
// for the handlers and for the dialog captions.
const char* const CommandNames[] = {"SaveRowvaneXMLDBDefinitionAction", "UpgradeDBFromXMLDDAction",
                                    "DeleteFromMultibleTablesAction"};

QString DefinitionFilter() { return QStringLiteral("XML files (*.xml)|*.xml"); }

}  // namespace

TSchemaCommands::TSchemaCommands(TDM& dm, TActionsDM& actions, TScriptPage& page) : FDM(dm), FActions(actions), FPage(page) {
  actions.Action(QString::fromLatin1(CommandNames[0])).SetHandler([this] { SaveDefinition(); });
  actions.Action(QString::fromLatin1(CommandNames[1])).SetHandler([this] { UpgradeFromDefinition(); });
  actions.Action(QString::fromLatin1(CommandNames[2])).SetHandler([this] { DeleteFromMultipleTables(); });
}

TSchemaCommands::~TSchemaCommands() {
  // Sets an empty handler under each name so the actions no longer call into a destroyed object.
  for (const char* name : CommandNames) FActions.Action(QString::fromLatin1(name)).SetHandler({});
}

QString TSchemaCommands::DefaultDefinitionFile() { return QDir(PrjUserDataFolder()).filePath(QStringLiteral("slet.xml")); }

void TSchemaCommands::SaveDefinition() {
  TPrjData* project = FDM.Project();
  if (!project) return;
  TFileRequest request;
  request.Title = TqbUtils::StripAccelerators(FActions.Action(QString::fromLatin1(CommandNames[0])).Caption());
  request.Filter = DefinitionFilter();
  request.DefaultExt = QStringLiteral("xml");
  request.InitialDir = PrjUserDataFolder();
  request.FileName = DefaultDefinitionFile();
  request.OverwritePrompt = true;
  QString fileName;
  if (!Dialogs().PromptSaveFile(request, fileName) || fileName.isEmpty()) return;
  // Pending edits are committed before the item pages are reopened while the definition is built.
  FDM.CommitPendingEdits(false);
  TMakeDDXML::WriteDefinition(FDM, FPage, *project, fileName);
}

void TSchemaCommands::UpgradeFromDefinition() {
  TFileRequest request;
  request.Title = TqbUtils::StripAccelerators(FActions.Action(QString::fromLatin1(CommandNames[1])).Caption());
  request.Filter = DefinitionFilter();
  request.DefaultExt = QStringLiteral("xml");
  request.InitialDir = PrjUserDataFolder();
  request.FileName = DefaultDefinitionFile();
  QString fileName;
  if (!Dialogs().PromptOpenFile(request, fileName) || fileName.isEmpty()) return;
  // The Script tab is brought forward before the upgrade appends its DDL there.
  FPage.ActivatePage(TScriptPage::pgScript);
  TUpgradeDBViaDDXML::Upgrade(FDM, FPage, fileName);
}

void TSchemaCommands::DeleteFromMultipleTables() {
  if (!FDM.Project()) return;
  TDeleteRecordsInTargetFrom command(FDM, FActions, FPage);
  command.Prepare();
  if (!command.Ask()) return;
  // Run answers the items it made no statements for; only a non-empty list is shown, one item per
  // line.
  const QStringList failures = command.Run();
  if (!failures.isEmpty())
    TPrjMsgViewer::Instance().ShowError(QStringLiteral("No statements were made for these items:\n") +
                                        failures.join(QLatin1Char('\n')));
}
