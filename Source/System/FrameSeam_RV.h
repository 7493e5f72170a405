#pragma once
// What the main data module needs of the main window beyond TMainViewSeam: the texts of the
// status bar panels (0 the hint, 2 the item count, 3 the "Modified" mark), the demonstration
// panel and the project splitter, the recent-files menu and a state refresh. The desktop window
// implements it; THeadlessFrame serves tests and the command line.

#include <QString>
#include <QStringList>

class TFrameSeam {
public:
  enum TStatusPanel { spHint = 0, spSummary = 2, spModified = 3 };

  virtual ~TFrameSeam() = default;
  virtual void SetStatusText(TStatusPanel panel, const QString& text) = 0;
  virtual QString StatusText(TStatusPanel panel) const = 0;
  virtual void SetSlideShowPanelVisible(bool visible) = 0;
  virtual void SetPrjSplitterVisible(bool visible) = 0;
  // The recent-files list changed; the menu shows files, most recent first.
  virtual void RecentFilesChanged(const QStringList& files) = 0;
  // The window brings its captions and enabled states up to date.
  virtual void RefreshState() = 0;
};

// A main window without a screen: it keeps what it is told.
class THeadlessFrame : public TFrameSeam {
public:
  QString StatusTexts[4];
  bool SlideShowPanelVisible = false;
  bool PrjSplitterVisible = true;
  QStringList RecentMenu;
  int StateRefreshes = 0;
  // Every text written to the "Modified" panel, in order.
  QStringList ModifiedPanelHistory;

  void SetStatusText(TStatusPanel panel, const QString& text) override;
  QString StatusText(TStatusPanel panel) const override { return StatusTexts[panel]; }
  void SetSlideShowPanelVisible(bool visible) override { SlideShowPanelVisible = visible; }
  void SetPrjSplitterVisible(bool visible) override { PrjSplitterVisible = visible; }
  void RecentFilesChanged(const QStringList& files) override { RecentMenu = files; }
  void RefreshState() override { ++StateRefreshes; }
};
