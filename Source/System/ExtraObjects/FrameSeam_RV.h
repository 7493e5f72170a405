#pragma once
// What the main data module and the action commands need of the main window beyond
// TMainViewSeam: the texts of the status bar panels (0 the hint, 2 the item count, 3 the
// "Modified" mark), the panels the View commands show and hide, the project splitter, the
// project grid's selection and filter, the windows and dialogs the commands open, the
// recent-files menu, the guide windows, the exit request and a state refresh. The desktop window implements it;
// THeadlessFrame serves tests and the command line.

#include <QList>
#include <QString>
#include <QStringList>

class TFrameSeam {
public:
  enum TStatusPanel { spHint = 0, spSummary = 2, spModified = 3 };
  // The parts of the window the View commands show and hide. fpMainArea is the client area
  // (the browser panel above the project panel).
  enum TFramePart { fpToolBar, fpStatusBar, fpProjectPanel, fpMainArea, fpGroupingPanel, fpTestMenu, fpDemoPanel };
  static constexpr int FramePartCount = 7;
  // The main menus whose captions texts quote.
  enum TMenu { mnFile, mnView, mnMergeSetupItem, mnActions };
  // The best-practice guide windows.
  enum TGuide { gdSystemKey, gdLogging, gdDescriptionTables, gdDatabaseVersioning, gdLayering, gdChangeTracking };

  virtual ~TFrameSeam() = default;
  virtual void SetStatusText(TStatusPanel panel, const QString& text) = 0;
  virtual QString StatusText(TStatusPanel panel) const = 0;
  virtual void SetSlideShowPanelVisible(bool visible) = 0;
  virtual void SetPrjSplitterVisible(bool visible) = 0;
  virtual bool IsPrjSplitterVisible() const = 0;
  // Puts the splitter back at the bottom of the client area, directly above the project panel.
  virtual void AlignPrjSplitterToBottom() = 0;
  // The recent-files list changed; the menu shows files, most recent first.
  virtual void RecentFilesChanged(const QStringList& files) = 0;
  // The window brings its captions and enabled states up to date.
  virtual void RefreshState() = 0;

  virtual void SetPartVisible(TFramePart part, bool visible) = 0;
  virtual bool PartVisible(TFramePart part) const = 0;
  virtual QString MenuCaption(TMenu menu) const = 0;
  // The demonstration panel's IntroButton and ContinueDemoButton.
  virtual void SetDemoButtonsVisible(bool visible) = 0;
  // Lays the window out again after panels changed.
  virtual void Relayout() = 0;
  // The project grid shows or hides its Hidden column (the item table's filter is the
  // caller's).
  virtual void ShowHiddenItems(bool show) = 0;
  virtual void ShowMergeTab() = 0;
  // The RecId values of the rows selected in the project grid, in the grid's selection order.
  virtual QList<int> ProjectGridSelectedRecIds() const = 0;
  // The project grid's filter: Hidden equals false, shown as "no".
  virtual void SetProjectGridHiddenFilter() = 0;
  // The project grid scrolls its current row into view.
  virtual void MakeProjectGridCurrentRowVisible() = 0;
  // The preferences dialog, modal, over TPreferences::Instance(); true when closed with OK.
  virtual bool ShowPreferencesDialog() = 0;
  // The program information window, modal.
  virtual void ShowAboutWindow() = 0;
  // The information window: title, size, and the document shown in its rich-text view (empty:
  // none); modal.
  virtual void ShowInformationWindow(const QString& title, int width, int height, const QString& documentFile) = 0;
  // One guide window, modal; it only informs, whichever button closes it.
  virtual void ShowGuideWindow(TGuide guide) = 0;
  // Closes the main window (which asks about a modified project first).
  virtual void CloseMainWindow() = 0;
};

// A main window without a screen: it keeps what it is told.
class THeadlessFrame : public TFrameSeam {
public:
  THeadlessFrame();

  QString StatusTexts[4];
  bool SlideShowPanelVisible = false;
  bool PrjSplitterVisible = true;
  int SplitterAlignments = 0;
  QStringList RecentMenu;
  int StateRefreshes = 0;
  // Every text written to the "Modified" panel, in order.
  QStringList ModifiedPanelHistory;
  bool Parts[FramePartCount];
  bool DemoButtonsVisible = false;
  int Relayouts = 0;
  bool HiddenItemsShown = false;
  int MergeTabShown = 0;
  // The project grid: its selection (set by the test) and the filters it received.
  QList<int> SelectedRecIds;
  int HiddenFilters = 0;
  int CurrentRowShown = 0;
  // The answer of the preferences dialog and how often it was shown.
  bool PreferencesAnswer = false;
  int PreferencesShown = 0;
  int AboutShown = 0;
  struct TInformationWindow {
    QString Title;
    int Width = 0, Height = 0;
    QString DocumentFile;
  };
  QList<TInformationWindow> InformationWindows;
  QList<TGuide> GuidesShown;
  int CloseRequests = 0;

  void SetStatusText(TStatusPanel panel, const QString& text) override;
  QString StatusText(TStatusPanel panel) const override { return StatusTexts[panel]; }
  void SetSlideShowPanelVisible(bool visible) override { SlideShowPanelVisible = visible; }
  void SetPrjSplitterVisible(bool visible) override { PrjSplitterVisible = visible; }
  bool IsPrjSplitterVisible() const override { return PrjSplitterVisible; }
  void AlignPrjSplitterToBottom() override { ++SplitterAlignments; }
  void RecentFilesChanged(const QStringList& files) override { RecentMenu = files; }
  void RefreshState() override { ++StateRefreshes; }
  void SetPartVisible(TFramePart part, bool visible) override { Parts[part] = visible; }
  bool PartVisible(TFramePart part) const override { return Parts[part]; }
  QString MenuCaption(TMenu menu) const override;
  void SetDemoButtonsVisible(bool visible) override { DemoButtonsVisible = visible; }
  void Relayout() override { ++Relayouts; }
  void ShowHiddenItems(bool show) override { HiddenItemsShown = show; }
  void ShowMergeTab() override { ++MergeTabShown; }
  QList<int> ProjectGridSelectedRecIds() const override { return SelectedRecIds; }
  void SetProjectGridHiddenFilter() override { ++HiddenFilters; }
  void MakeProjectGridCurrentRowVisible() override { ++CurrentRowShown; }
  bool ShowPreferencesDialog() override {
    ++PreferencesShown;
    return PreferencesAnswer;
  }
  void ShowAboutWindow() override { ++AboutShown; }
  void ShowInformationWindow(const QString& title, int width, int height, const QString& documentFile) override {
    InformationWindows.append({title, width, height, documentFile});
  }
  void ShowGuideWindow(TGuide guide) override { GuidesShown.append(guide); }
  void CloseMainWindow() override { ++CloseRequests; }
};
