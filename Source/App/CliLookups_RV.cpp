/*
 * Finds lookup definitions for a project's merge setup items and can add them to the project.
 * Unlike the other commands, it parses its own arguments, writes to the streams it is given and
 * returns 0 or 2 itself. After checking the arguments, it opens the project through the program's
 * modules with a headless window and non-interactive dialogs. It shows every item, connects the
 * target, runs discovery for one named item or for all of them, and lists the proposals. With
 * --apply it adds them and saves the project. The connections are closed on every return once the
 * project is open.
 */
#include "Source/App/CliLookups_RV.h"

#include "Library/quenbyScriptedDialogs.h"
#include "Source/Data/Errors_RV.h"
#include "Source/Data/MemData_RV.h"
#include "Source/Entities/MergeItemBase_RV.h"
#include "Source/Entities/PrjData_RV.h"
#include "Source/Logic/FindLookups_Prj.h"
#include "Source/System/AppModules_RV.h"
#include "Source/System/ExtraObjects/DM_Prj.h"
#include "Source/System/ExtraObjects/FrameSeam_RV.h"
#include "Source/System/ExtraObjects/MainView_RV.h"
#include "Source/System/MainDM_RV.h"

#include <QFileInfo>

namespace {

QString Usage() { return QStringLiteral("usage: rowvane-cli lookups PROJECT.RVP [--item NAME] [--apply]"); }

// Messages from the program's own Exception type keep their text. Other exceptions fall back to
// what(), decoded in the local 8-bit encoding.
QString TextOf(const std::exception& e) {
  if (const auto* own = dynamic_cast<const Exception*>(&e)) return own->Message();
  return QString::fromLocal8Bit(e.what());
}

}  // namespace

int RunLookupsCommand(const QStringList& arguments, QTextStream& out, QTextStream& err) {
  QStringList args = arguments;
  // A leading command word is dropped, so the arguments work with or without it.
  if (!args.isEmpty() && args.first() == QLatin1String("lookups")) args.removeFirst();
  QString projectPath, itemName;
  bool apply = false, itemGiven = false;
  for (int i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    // --help ends the parsing at once with status 0, whatever else was given.
    if (a == QLatin1String("--help")) {
      out << Usage() << "\n"
          << "Runs the automatic lookup discovery on the project's target database for every merge setup item\n"
             "(or the one named) and lists the proposals; --apply adds them all and saves the project.\n";
      out.flush();
      return 0;
    } else if (a == QLatin1String("--apply")) {
      apply = true;
    } else if (a == QLatin1String("--item")) {
      if (i + 1 >= args.size()) {
        err << "--item needs a merge setup item name\n" << Usage() << "\n";
        return 2;
      }
      // The word after --item is taken as the name even when it starts with "--". For example,
      // "--item --apply" names an item "--apply".
      itemName = args[++i];
      itemGiven = true;
    } else if (a.startsWith(QLatin1String("--"))) {
      err << "Unknown option " << a << "\n" << Usage() << "\n";
      return 2;
    } else if (projectPath.isEmpty()) {
      projectPath = a;
    } else {
      err << "Only one project file can be given\n" << Usage() << "\n";
      return 2;
    }
  }
  if (projectPath.isEmpty()) {
    err << Usage() << "\n";
    return 2;
  }
  // A folder and a missing file get separate messages. The missing-file message shows the absolute
  // path.
  if (QFileInfo(projectPath).isDir()) {
    err << "The project \"" << projectPath << "\" is a folder, not a project file\n";
    return 2;
  }
  if (!QFileInfo(projectPath).isFile()) {
    err << "The file " << QFileInfo(projectPath).absoluteFilePath() << " does not exist.\n";
    return 2;
  }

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
  // Dialog messages are echoed to the error stream, since no one sees them otherwise.
  dialogs.SetMessageEcho([&err](const TShownMessage& shown) { err << shown.Request.Text << "\n"; });
  try {
    // A false result from OpenFile and a project that is still not open after it both count as
    // failure. Exceptions thrown while reading are reported separately below.
    if (!modules.MainDM().DocHandler().OpenFile(QFileInfo(projectPath).absoluteFilePath()) || !modules.MainDM().ProjectOpen()) {
      err << "Cannot open the project " << projectPath << "\n";
      return 2;
    }
  } catch (const std::exception& e) {
    err << "Cannot read the project " << projectPath << ": " << TextOf(e) << "\n";
    return 2;
  }
  TPrjData& project = *modules.MainDM().CurrentProject();
  if (project.DestDBAlias().trimmed().isEmpty()) {
    err << "The project names no target database\n";
    return 2;
  }
  // From here on, each return, early or normal, closes both connections through this destructor.
  struct TDetach {
    TDM& DM;
    ~TDetach() { DM.CloseBoth(); }
  } detach{dm};
  // Hidden items too: discovery runs over the whole project.
  dm.HiddenItemsVisible = true;
  dm.TablesMemData.SetFiltered(false);
  // Unfiltering alone leaves an already active table as it was. Refreshing makes it list every
  // item.
  if (dm.TablesMemData.Active()) dm.TablesMemData.Refresh();
  try {
    // Quietly: no catalogue scan is offered.
    dm.ConnectTarget(true, false, false);
  } catch (const EAbort&) {
    return 2;  // the connection error has been printed
  } catch (const std::exception& e) {
    err << TextOf(e) << "\n";
    return 2;
  }

  auto proposals = TFindLookup::CreateProposalTable();
  TFindLookup finder(dm);
  bool failed = false;
  try {
    if (itemGiven) {
      // When an item is named, an unknown name ends the command with status 2 before any discovery
      // runs.
      TMergeItemBase* item = project.FindByName(itemName, true);
      if (!item) {
        err << "The project has no merge setup item named \"" << itemName << "\"\n";
        return 2;
      }
      finder.DiscoverItem(*item, *proposals);
    } else {
      // A failure in one item is printed and remembered, not thrown. The proposals from the other
      // items are still listed, but the exit status becomes 2.
      finder.DiscoverProject(*proposals, [&](int index, const QString& message) {
        err << "Item " << TFindLookup::ItemDisplayText(*project.GetItem(index)) << ": " << message << "\n";
        failed = true;
      });
    }
  } catch (const std::exception& e) {
    err << "Cannot analyse the item: " << TextOf(e) << "\n";
    return 2;
  }

  for (const QString& line : TFindLookup::ProposalLines(*proposals, true)) out << line << "\n";
  out << proposals->RecordCount() << " lookup definition(s) proposed\n";
  // With no proposals, --apply neither adds anything nor saves the project.
  if (apply && !proposals->IsEmpty()) {
    try {
      const int added = TFindLookup::AddEnabledProposals(dm, *proposals);
      if (!modules.MainDM().DocHandler().Save()) {
        err << "The project was not saved\n";
        return 2;
      }
      out << "Added " << added << " lookup definition(s); saved " << project.FileName() << "\n";
    } catch (const std::exception& e) {
      err << "Cannot add the lookup definitions: " << TextOf(e) << "\n";
      return 2;
    }
  }
  out.flush();
  err.flush();
  return failed ? 2 : 0;
}
