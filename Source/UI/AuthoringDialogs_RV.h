#pragma once
// The windows of the lookup and text style commands, put in place of the stand-ins the commands
// use without them (TFindLookup::Hooks, TTextStyleCommands::Hooks) for the life of the object:
// the review of proposed lookups, the hand-made lookup definition, the chooser of a definition,
// the text style and the sub-string replacement. The text commands also learn the field of the
// focused column of the target grid from here. The desktop's entry point makes one after the
// main window; the command line and the core tests never do, so they keep the stand-ins.

#include <QString>
#include <functional>

class QWidget;
class TDM;

class TAuthoringDialogs {
public:
  // parent owns the windows while they are shown; focusedTargetField answers the field name of
  // the target grid's focused column (empty: none). Without windows only the focused field is
  // installed (the screenshot tour, which may not wait for a person).
  TAuthoringDialogs(TDM& dm, QWidget* parent, std::function<QString()> focusedTargetField, bool windows = true);
  ~TAuthoringDialogs();
  TAuthoringDialogs(const TAuthoringDialogs&) = delete;
  TAuthoringDialogs& operator=(const TAuthoringDialogs&) = delete;
};
