#pragma once
// A tour of the desktop program for its developers: the real main window is driven through its
// own actions into a few states (no project, the demo's PaymentMethod open on both sides, the
// generated script, the Database tab, the preferences, then each guide window and the About box)
// and each state is written as a PNG into a folder. Started by "rowvane --screenshots FOLDER"
// (scripts/screenshots.sh runs it under Xvfb with a temporary home); the program ends when the
// tour is over, with status 1 when a picture could not be written.

#include <QString>
#include <functional>

class QWidget;
class TMainForm;

// Starts the tour on the running event loop. showPreferences opens the preferences dialog
// without blocking and answers it (nullptr when there is none to show).
void StartScreenshotTour(TMainForm& form, const QString& folder, std::function<QWidget*()> showPreferences);
