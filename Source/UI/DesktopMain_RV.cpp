// The desktop program: the data modules first (TAppModules: main data module, comparison module,
// action module and the command units), the main window last; then the message loop, and at the
// end an orderly teardown: the window, the modules, then the program-wide objects (preferences,
// undo history, the global project defaults, which are written to their file on the way out).
//
//   rowvane [PROJECT.RVP]
//   rowvane --screenshots FOLDER   (for developers: the screenshot tour, ScreenshotTour_RV.h)

#include "Library/Widgets/quenbyQtDialogs.h"
#include "Library/quenbyDialogs.h"
#include "Library/quenbyScriptedDialogs.h"
#include "Source/System/AppModules_RV.h"
#include "Source/System/Impl/GlobalPrjProperties_Prj.h"
#include "Source/Entities/UndoHandler_Prj.h"
#include "Source/System/MainDM_RV.h"
#include "Source/System/ExtraObjects/Preferences_RV.h"
#include "Source/Components/Grid_Prj.h"
#include "Source/UI/AuthoringDialogs_RV.h"
#include "Source/UI/MainF_RV.h"
#include "Source/UI/Prefs_Prj.h"
#include "Source/UI/ProgramIcon_RV.h"
#include "Source/UI/ScreenshotTour_RV.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Rowvane"));
  QApplication::setApplicationDisplayName(QStringLiteral("Rowvane"));
  QApplication::setApplicationVersion(QStringLiteral(ROWVANE_VERSION));
  QApplication::setWindowIcon(RowvaneProgramIcon());
  QApplication::setDesktopFileName(QStringLiteral("rowvane"));

  QStringList args = QApplication::arguments();
  args.removeFirst();
  if (args.contains(QStringLiteral("--version"))) {
    std::printf("rowvane %s\n", ROWVANE_VERSION);
    return 0;
  }
  if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
    std::printf("Usage: rowvane [PROJECT.RVP]\n\nThe desktop program; rowvane-cli is its command-line companion.\n");
    return 0;
  }
  QString shotsFolder;
  if (const qsizetype at = args.indexOf(QStringLiteral("--screenshots")); at >= 0) {
    if (at + 1 >= args.size()) {
      std::fprintf(stderr, "rowvane: --screenshots needs a folder\n");
      return 2;
    }
    shotsFolder = args.at(at + 1);
    args.remove(at, 2);
  }
  const QString projectFile = args.isEmpty() ? QString() : args.first();

  // The tour answers every question itself: nothing waits for a person.
  TqbQtDialogs qtDialogs;
  TqbScriptedDialogs tourDialogs;
  tourDialogs.SetNonInteractive(true);
  SetDialogs(shotsFolder.isEmpty() ? static_cast<TqbDialogs*>(&qtDialogs) : &tourDialogs);
  int status = 0;
  {
    TAppModules modules(TAppModules::muDesktop);
    TMainForm form(modules);
    // The windows of the lookup and text style commands (the tour shows them by itself, without
    // waiting for anyone); the text commands work on the target grid's focused column.
    TAuthoringDialogs authoring(
        modules.DM(), &form,
        [&form] {
          const TField* field = form.GridHandler(sdTarget)->FocusedField();
          return field ? field->FieldName : QString();
        },
        shotsFolder.isEmpty());
    form.showMaximized();
    // A project named on the command line (a double-clicked .RVP) takes the place of the
    // start-up choice.
    if (!form.FormShow(projectFile.isEmpty() ? QString() : QFileInfo(projectFile).absoluteFilePath())) {
      app.exec();
      status = 1;
    } else {
      if (!shotsFolder.isEmpty())
        StartScreenshotTour(form, shotsFolder, [&form]() -> QWidget* {
          auto* preferences = new TOptionsForm(&form);
          preferences->setAttribute(Qt::WA_DeleteOnClose);
          preferences->show();
          return preferences;
        });
      status = app.exec();
    }
  }
  try {
    TPreferences::FreeInstance();
    TUndoHandler::FreeInstance();
    TGlobalPrjProperties::FreeInstance();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "rowvane: %s\n", e.what());
    if (status == 0) status = 1;
  }
  SetDialogs(nullptr);
  return status;
}
