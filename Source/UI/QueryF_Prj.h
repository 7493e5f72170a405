#pragma once
// The query page: runs any SQL text on the source or the target database of the comparison
// module and shows the result with its row count. The main window makes the form when it is
// made, moves MainPanel into its Query tab, and takes the panel back before it frees the form.
//
// The form attaches the handler of QueryOpenAction (which runs the SQL text) and detaches it when
// it goes. A failing query is not caught here: its error reaches the window's error display,
// the count keeps "Not open" and the grid stays empty.

#include "Source/System/ExtraObjects/MainView_RV.h"

#include <QWidget>
#include <memory>

class QAction;
class TActionsDM;
class TDM;
class TMemData;
class TQueryFrame;

class TQueryForm : public QWidget {
  Q_OBJECT

public:
  // openAction: the window's action of QueryOpenAction, which the open button runs.
  TQueryForm(TDM& dm, TActionsDM& actions, QAction* openAction, QWidget* parent = nullptr);
  ~TQueryForm() override;

  QWidget* MainPanel() const { return FMainPanel; }
  TQueryFrame* Frame() const { return FFrame; }
  // The result shown (nullptr before the first query opened, and after a failed one).
  TMemData* Result() const { return FResult.get(); }

  // Runs sql on the chosen side (connecting it first) and shows the result.
  void RunQuery(const QString& sql);
  // A side's connection has gone: when it is the side chosen, the count reads "Not open" (the
  // last result stays in the grid).
  void ConnectionGone(TSide side);

private:
  TDM& FDM;
  TActionsDM& FActions;
  QWidget* FMainPanel;
  TQueryFrame* FFrame;
  std::unique_ptr<TMemData> FResult;
};
