#pragma once
// The statements of the comparison module's current merge setup item: the generator's input
// taken from TDM (the target row table with its marks, the snapshots, the target query's
// columns, the item's names and key, the target's identifier rules, the armed whole-table
// delete of TActionsDM) and the result put into the Script tab, reached through TScriptPage.

#include "Source/System/ExtraObjects/SQLGen_Prj.h"
#include "Source/System/ExtraObjects/ScriptExec_Prj.h"
#include "Source/System/ExtraObjects/MainView_RV.h"

#include <QStringList>
#include <functional>

class TDM;
class TActionsDM;

// What the script commands need of the main window beyond the comparison seam: the Script tab's
// editor and text, the page control, the table name label, message processing and the
// reload flag. The desktop window implements it; TMemScriptPage serves the command line and tests.
class TScriptPage {
public:
  enum TPage { pgMerge, pgScript };
  virtual ~TScriptPage() = default;

  virtual TScriptEditor& Editor() = 0;
  // Replaces the whole script text (caret to the start).
  virtual void SetScriptText(const QString& text) = 0;
  // Appends lines at the end of the script, each on a line of its own.
  virtual void AppendScriptLines(const QStringList& lines) = 0;
  // Makes a page active by command: the regeneration a user's tab change runs does not run.
  virtual void ActivatePage(TPage page) = 0;
  virtual TPage ActivePage() const = 0;
  // Detaches (false) or reattaches (true) the page control's change handler.
  virtual void SetPageChangeHandlerAttached(bool attached) = 0;
  // The caption of the table name label of the merge setup item.
  virtual QString TableNameCaption() const = 0;
  // Lets pending window messages be processed.
  virtual void ProcessMessages() = 0;
  // Opens a side as the window's open button does (connect when needed, load, compare).
  virtual void OpenSide(TSide side) = 0;
  // Makes item `index` (0-based, project order) the current item of the project view.
  virtual void MakeCurrentItem(int index) = 0;
  virtual bool TargetReloadPending() const = 0;
  virtual void SetTargetReloadPending(bool pending) = 0;
  // Called after a script run that reached its statements (the guided demonstration advances).
  virtual void AfterScriptRun() = 0;
};

// A Script tab in memory, working on a TDM directly.
class TMemScriptPage : public TScriptPage {
public:
  explicit TMemScriptPage(TDM& dm) : FDM(dm) {}

  TScriptEditor& Editor() override { return MemEditor; }
  void SetScriptText(const QString& text) override { MemEditor.SetText(text); }
  void AppendScriptLines(const QStringList& lines) override;
  void ActivatePage(TPage page) override {
    FPage = page;
    PageActivations.append(page);
  }
  TPage ActivePage() const override { return FPage; }
  void SetPageChangeHandlerAttached(bool attached) override {
    HandlerAttached = attached;
    ++HandlerChanges;
  }
  QString TableNameCaption() const override { return QStringLiteral("&Target Table Name..."); }
  void ProcessMessages() override { ++MessageLoops; }
  void OpenSide(TSide side) override;
  void MakeCurrentItem(int index) override;
  bool TargetReloadPending() const override { return FReloadPending; }
  void SetTargetReloadPending(bool pending) override { FReloadPending = pending; }
  void AfterScriptRun() override { ++RunsFinished; }

  TMemScriptEditor MemEditor;
  QList<TPage> PageActivations;
  bool HandlerAttached = true;
  int HandlerChanges = 0;
  int MessageLoops = 0;
  int RunsFinished = 0;

private:
  TDM& FDM;
  TPage FPage = pgMerge;
  bool FReloadPending = false;
};

// Tells the user of the problems a generation returned, in their order: an information message
// each, an error message for a row without its partner, and for a value the target cannot store
// the ERVNonFatalError that ends the operation (nothing after it is told).
void RaiseStatementProblems(const QList<TStatementProblem>& problems);

// The generator's input for the current item of dm; sink, when set, receives the lines.
// Guard: the item's ConcurrencyGuard, or TDM::GuardAllItems. makeUndo: TStatementInput::MakeUndo.
TStatementInput CurrentItemStatementInput(TDM& dm, TActionsDM& actions, const QString& tableNameCaption,
                                          std::function<void(QString&&)> sink = {}, bool makeUndo = false,
                                          std::function<void(TStatementGroup)> groupStarts = {});

// The statements of the current item (the target must be loaded): generated with both row
// tables' controls suspended and their positions kept, and their problems raised
// (RaiseStatementProblems) before the controls resume; the armed whole-table delete is disarmed
// once written; the target row table ends on its first row. Lines go to sink when given,
// otherwise into the result's Lines. groupStarts: TStatementInput::GroupStarts.
TStatementOutput GenerateCurrentItemStatements(TDM& dm, TActionsDM& actions, const QString& tableNameCaption,
                                               std::function<void(QString&&)> sink = {}, bool makeUndo = false,
                                               std::function<void(TStatementGroup)> groupStarts = {});

// GenerateStatements of the Script tab: empties the script first when clearFirst, then appends
// the current item's statements; their undo statements go in front of TDM::UndoScript (emptied
// with the script). A silent abort of the generation (a null key) is raised again
// after what was made has been appended.
TStatementOutput GenerateStatements(TDM& dm, TActionsDM& actions, TScriptPage& page, bool clearFirst);
