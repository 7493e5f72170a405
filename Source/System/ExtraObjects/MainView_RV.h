#pragma once
// What the comparison and action modules need of the main window, as one small interface: the
// query editors, the connected check boxes, the count and statistics labels, the grids of the two
// sides, painting suspension, the bulk-change flag and UIEventLock, the demonstration steps, the
// key-problem notification and the beep. The desktop window implements it; THeadlessMainView
// serves tests and the command line.

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class TMemData;

enum TSide { sdSource, sdTarget };

// What a grid shows of its table: its rows as visible row positions of the table, in the order
// shown; its visible columns as field positions, in the order shown; the field of its preview
// row (-1 without one, or while it is hidden).
struct TGridShown {
  std::vector<int> Rows;
  std::vector<int> Fields;
  int PreviewField = -1;
};

class TMainViewSeam {
public:
  virtual ~TMainViewSeam() = default;

  // The query editor of a side: its text, and its full multi-line text (the lines joined).
  virtual QString QueryEditorText(TSide side) const = 0;
  virtual QString QueryEditorLines(TSide side) const = 0;

  virtual bool ConnectedCheckBox(TSide side) const = 0;
  virtual void SetConnectedCheckBox(TSide side, bool checked) = 0;

  // "Not open" or "%d records initially".
  virtual void SetCountLabel(TSide side, const QString& text) = 0;
  // The five labels of the statistics strip, left to right (inserts, updates, deletes,
  // differences, local rows).
  virtual void SetStatLabels(const QStringList& texts) = 0;

  // The grid of a side: detach it from its table (remembering it), bind it, clear it, refresh it.
  virtual void DetachGrid(TSide side) = 0;
  virtual void AttachGrid(TSide side, TMemData* table) = 0;
  virtual void ClearGrid(TSide side) = 0;
  virtual void RefreshGrid(TSide side) = 0;
  virtual void SuspendGridUpdates(TSide side) = 0;
  virtual void ResumeGridUpdates(TSide side) = 0;
  // What the target grid shows (nothing while it has no table).
  virtual TGridShown TargetGridShown() const = 0;
  // The large-text column of a side's grid bound to fieldName (empty: none).
  virtual void SetLargeTextColumn(TSide side, const QString& fieldName, bool found) = 0;
  // The choices of the large-text field chooser.
  virtual void SetLargeTextChoices(const QStringList& fieldNames) = 0;
  // The item list refreshes itself after the item table was reloaded.
  virtual void RefreshItemList() = 0;
  // The RecId values of the rows selected in the source grid, comma-separated.
  virtual QString SelectedSourceRecIds() const = 0;
  // Column captions the texts of the demonstration refer to.
  virtual QString ScriptTabCaption() const = 0;
  // The caption of a side's title panel above its grid ("Merge From Source", "Target").
  virtual QString TitlePanelCaption(TSide side) const = 0;
  virtual QString TargetColumnCaption(const QString& fieldName) const = 0;

  virtual void Repaint() = 0;
  virtual void SuspendPainting() = 0;  // nests
  virtual void ResumePainting() = 0;

  virtual bool BulkChangeInProgress() const = 0;
  virtual void SetBulkChangeInProgress(bool on) = 0;
  virtual bool UIEventLock() const = 0;
  virtual void SetUIEventLock(bool on) = 0;

  // Moves the focus away from the grids so a cell being edited is posted, and back.
  virtual void ForceFocusAwayEdit() = 0;
  virtual void RestoreFocus() = 0;

  virtual void ShowDemoStep(int step, const QString& text) = 0;
  virtual void PostKeyProblem() = 0;
  // Rows whose key does not single them out were found by a load that compared both sides: an
  // information box of the message viewer, unless the window shows it otherwise.
  virtual void ShowKeyProblems(const QString& text);
  virtual void Beep() = 0;
  // The query window forgets a connection that has gone.
  virtual void ConnectionGone(TSide side) = 0;
  // The window brings its state (captions, enabled actions) up to date.
  virtual void RefreshState() = 0;
};

// A main window without a screen: it records what it is told, and its query editors show the
// current merge setup item's queries unless a test sets a text of its own.
class THeadlessMainView : public TMainViewSeam {
public:
  // Where the query editors read the current item's queries (the item table); may be null.
  TMemData* ItemTable = nullptr;
  // A text set here replaces the editor's bound text (null string: use the item table).
  QString QueryOverride[2];
  bool Connected[2] = {false, false};
  QString CountLabel[2] = {QStringLiteral("Not open"), QStringLiteral("Not open")};
  QStringList StatLabels = QStringList{QString(), QString(), QString(), QString(), QString()};
  TMemData* Grid[2] = {nullptr, nullptr};
  TMemData* DetachedGrid[2] = {nullptr, nullptr};
  QString LargeTextField[2];
  QStringList LargeTextChoices;
  QString SelectedRecIds;
  int PaintSuspension = 0;
  int Repaints = 0;
  int Beeps = 0;
  int KeyProblems = 0;
  QStringList KeyProblemTexts;  // ShowKeyProblems
  int ItemListRefreshes = 0;
  int StateRefreshes = 0;
  bool Bulk = false;
  bool EventLock = false;
  QList<QPair<int, QString>> DemoSteps;
  QList<TSide> GoneConnections;
  // What the target grid shows when a test says so; otherwise every row of the target table in
  // its order, the visible fields in field order, and no preview row.
  std::optional<TGridShown> TargetShown;
  // Called when a check box is unchecked, as the window's click handler disconnects the side.
  std::function<void(TSide)> OnConnectedUnchecked;

  QString QueryEditorText(TSide side) const override;
  QString QueryEditorLines(TSide side) const override;
  bool ConnectedCheckBox(TSide side) const override { return Connected[side]; }
  void SetConnectedCheckBox(TSide side, bool checked) override;
  void SetCountLabel(TSide side, const QString& text) override { CountLabel[side] = text; }
  void SetStatLabels(const QStringList& texts) override { StatLabels = texts; }
  void DetachGrid(TSide side) override;
  void AttachGrid(TSide side, TMemData* table) override;
  void ClearGrid(TSide side) override { Grid[side] = nullptr; }
  void RefreshGrid(TSide) override {}
  void SuspendGridUpdates(TSide) override {}
  void ResumeGridUpdates(TSide) override {}
  TGridShown TargetGridShown() const override;
  void SetLargeTextColumn(TSide side, const QString& fieldName, bool found) override;
  void SetLargeTextChoices(const QStringList& fieldNames) override { LargeTextChoices = fieldNames; }
  void RefreshItemList() override { ++ItemListRefreshes; }
  QString SelectedSourceRecIds() const override { return SelectedRecIds; }
  QString ScriptTabCaption() const override { return QStringLiteral("Script"); }
  QString TitlePanelCaption(TSide side) const override {
    return side == sdSource ? QStringLiteral("Merge From Source") : QStringLiteral("Target");
  }
  QString TargetColumnCaption(const QString& fieldName) const override;
  void Repaint() override { ++Repaints; }
  void SuspendPainting() override { ++PaintSuspension; }
  void ResumePainting() override { --PaintSuspension; }
  bool BulkChangeInProgress() const override { return Bulk; }
  void SetBulkChangeInProgress(bool on) override { Bulk = on; }
  bool UIEventLock() const override { return EventLock; }
  void SetUIEventLock(bool on) override { EventLock = on; }
  void ForceFocusAwayEdit() override {}
  void RestoreFocus() override {}
  void ShowDemoStep(int step, const QString& text) override { DemoSteps.append({step, text}); }
  void PostKeyProblem() override { ++KeyProblems; }
  void ShowKeyProblems(const QString& text) override { KeyProblemTexts << text; }
  void Beep() override { ++Beeps; }
  void ConnectionGone(TSide side) override { GoneConnections.append(side); }
  void RefreshState() override { ++StateRefreshes; }
};
