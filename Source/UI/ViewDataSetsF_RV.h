#pragma once
// The hidden test window that shows the four row tables of the current comparison side by side:
// the source rows, the target rows, the target as loaded and the target's copy.

class QWidget;
class TDM;

class TViewDataSetsForm {
public:
  // Opens the window (not modal; it deletes itself when closed).
  static void Show(TDM& dm, QWidget* parent);
};
