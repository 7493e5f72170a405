#include "Source/App/CliLookups_RV.h"

#include "Library/quenbyScriptedDialogs.h"
#include "Source/App/CliCommon_RV.h"
#include "Source/Data/MemData_RV.h"
#include "Source/Entities/MergeItemBase_RV.h"
#include "Source/Entities/PrjData_RV.h"
#include "Source/Logic/FindLookups_Prj.h"
#include "Source/System/Errors_RV.h"
#include "Source/System/ExtraObjects/DM_Prj.h"
#include "Source/System/AppModules_RV.h"
#include "Source/System/FrameSeam_RV.h"
#include "Source/System/MainDM_RV.h"
#include "Source/System/MainView_RV.h"

#include <QFileInfo>

namespace {

QString TextOf(const std::exception& e) {
  if (const auto* own = dynamic_cast<const Exception*>(&e)) return own->Message();
  return QString::fromLocal8Bit(e.what());
}

struct TLookupsCommand : TCliCommand {
  TLookupsCommand()
      : TCliCommand(QStringLiteral("lookups"), QStringLiteral("PROJECT.RVP [--item NAME] [--apply]"),
                    QStringLiteral("Runs the automatic lookup discovery on the project's target database for every merge\n"
                                   "setup item (or the one named) and lists the proposals; --apply adds them all and saves\n"
                                   "the project."),
                    QStringLiteral("Messages: every message of the discovery is printed on standard error and takes its\n"
                                   "default answer.\n"
                                   "Exit status: 0 when every item was analysed (and, with --apply, the project saved),\n"
                                   "2 on an error (the other items are still listed).\n")) {
    AddPositional(QStringLiteral("PROJECT.RVP"), QStringLiteral("The project file."));
    AddOption(QStringLiteral("item"), QStringLiteral("Only the merge setup item of this name."), QStringLiteral("NAME"));
    AddOption(QStringLiteral("apply"), QStringLiteral("Add every proposal as a lookup definition and save the project."));
  }
};

}  // namespace

int RunLookupsCommand(const QStringList& args) {
  TLookupsCommand a;
  if (!a.Parse(args)) return csNothing;
  if (a.Positional().isEmpty()) throw ECliError(QStringLiteral("lookups needs a project file (see --help)"));
  if (a.Positional().size() > 1) throw ECliError(QStringLiteral("only one project file can be given (see --help)"));
  const QString projectPath = a.Positional().first();
  const QString itemName = a.Value(QStringLiteral("item"));
  const bool itemGiven = a.Has(QStringLiteral("item"));
  const bool apply = a.Flag(QStringLiteral("apply"));
  CliCheckProjectFile(projectPath);
  QTextStream out(stdout);

  // No one to ask: messages are printed and take their default answer.
  TqbScopedScriptedDialogs dialogs;
  dialogs.SetNonInteractive(true);

  // The program's modules with a headless window; the project opens through the document
  // handler, as the desktop opens it. Start-up notes (a missing manual) are not echoed.
  THeadlessMainView view;
  THeadlessFrame frame;
  TAppModules modules;
  // Only the desktop's own opens go on its recent-files list.
  modules.MainDM().RecordRecentFiles = false;
  modules.AttachWindow(&view, &frame);
  TDM& dm = modules.DM();
  view.ItemTable = &dm.TablesMemData;
  dialogs.SetMessageEcho([](const TShownMessage& shown) { CliPrintError(shown.Request.Text); });
  try {
    if (!modules.MainDM().DocHandler().OpenFile(QFileInfo(projectPath).absoluteFilePath()) ||
        !modules.MainDM().ProjectOpen()) {
      throw ECliError(QStringLiteral("cannot open the project \"%1\"").arg(projectPath));
    }
  } catch (const ECliError&) {
    throw;
  } catch (const std::exception& e) {
    throw ECliError(QStringLiteral("cannot read the project \"%1\": %2").arg(projectPath, TextOf(e)));
  }
  TPrjData& project = *modules.MainDM().CurrentProject();
  if (project.DestDBAlias().trimmed().isEmpty()) {
    throw ECliError(QStringLiteral("target: the project names no target database"));
  }
  struct TDetach {
    TDM& DM;
    ~TDetach() { DM.CloseBoth(); }
  } detach{dm};
  // Hidden items too: discovery runs over the whole project.
  dm.HiddenItemsVisible = true;
  dm.TablesMemData.SetFiltered(false);
  if (dm.TablesMemData.Active()) dm.TablesMemData.Refresh();
  try {
    // Quietly: no catalogue scan is offered.
    dm.ConnectTarget(true, false, false);
  } catch (const EAbort&) {
    return csError;  // the connection error has been printed
  } catch (const std::exception& e) {
    throw ECliError(CliSideMessage(sdTarget, TextOf(e)));
  }

  auto proposals = TFindLookup::CreateProposalTable();
  TFindLookup finder(dm);
  bool failed = false;
  try {
    if (itemGiven) {
      TMergeItemBase* item = project.FindByName(itemName, true);
      if (!item) {
        throw ECliError(QStringLiteral("the project has no item \"%1\"").arg(itemName));
      }
      finder.DiscoverItem(*item, *proposals);
    } else {
      finder.DiscoverProject(*proposals, [&](int index, const QString& message) {
        CliPrintError(QStringLiteral("item %1: %2").arg(TFindLookup::ItemDisplayText(*project.GetItem(index)), message));
        failed = true;
      });
    }
  } catch (const ECliError&) {
    throw;
  } catch (const std::exception& e) {
    throw ECliError(QStringLiteral("cannot analyse the item: %1").arg(TextOf(e)));
  }

  for (const QString& line : TFindLookup::ProposalLines(*proposals, true)) out << line << "\n";
  out << proposals->RecordCount() << " lookup definition(s) proposed\n";
  if (apply && !proposals->IsEmpty()) {
    try {
      const int added = TFindLookup::AddEnabledProposals(dm, *proposals);
      if (!modules.MainDM().DocHandler().Save()) throw ECliError(QStringLiteral("the project was not saved"));
      out << "Added " << added << " lookup definition(s); saved " << project.FileName() << "\n";
    } catch (const ECliError&) {
      throw;
    } catch (const std::exception& e) {
      throw ECliError(QStringLiteral("cannot add the lookup definitions: %1").arg(TextOf(e)));
    }
  }
  out.flush();
  return failed ? csError : csNothing;
}
