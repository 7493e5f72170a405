#pragma once
// The common ground of the best-practice guide windows: an OK/Cancel dialog whose upper part is a
// read-only rich-text view of the guide's fixed text. The windows only inform; OK and Cancel both
// just close them.

#include "Library/Widgets/quenbyEditPopup.h"
#include "Source/System/ExtraObjects/FrameSeam_RV.h"

#include <memory>

class QTextBrowser;

class TGuideForm : public TqbEditPopup {
  Q_OBJECT

public:
  // The window of one guide.
  static std::unique_ptr<TGuideForm> Create(TFrameSeam::TGuide guide, QWidget* parent = nullptr);
  // Creates, shows modally and frees the window of one guide.
  static void Execute(TFrameSeam::TGuide guide, QWidget* parent);

  QTextBrowser* TextView() const { return FText; }

protected:
  // title is the window's title; html its text (empty: the view stays empty).
  TGuideForm(const QString& title, const QString& html, QWidget* parent);

private:
  QTextBrowser* FText;
};
