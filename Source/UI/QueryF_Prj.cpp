/*
 * Runs SQL typed in the query frame against the source or target connection and shows the result
 * in the frame's grid. The constructor binds the named open action's handler to run the memo's
 * text. The destructor unbinds that handler and detaches the grid. The form owns the result table,
 * and the grid only points at it, so the grid is always detached before a result is dropped.
 */
#include "Source/UI/QueryF_Prj.h"

#include "Library/quenbyExceptions.h"
#include "Source/Components/Grid_Prj.h"
#include "Source/Data/MemData_RV.h"
#include "Source/System/ExtraObjects/Actions_RV.h"
#include "Source/System/ExtraObjects/DM_Prj.h"
#include "Source/UI/QueryFr_Prj.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// The constructor and destructor must use the same name, so the handler they set and clear is on
// one action.
const QString OpenActionName = QStringLiteral("QueryOpenAction");

}  // namespace

TQueryForm::TQueryForm(TDM& dm, TActionsDM& actions, QAction* openAction, QWidget* parent)
    : QWidget(parent), FDM(dm), FActions(actions) {
  setObjectName(QStringLiteral("QueryForm"));
  setWindowTitle(QStringLiteral("Query"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  FMainPanel = new QWidget(this);
  FMainPanel->setObjectName(QStringLiteral("MainPanel"));
  auto* panel = new QVBoxLayout(FMainPanel);
  panel->setContentsMargins(0, 0, 0, 0);
  FFrame = new TQueryFrame(FMainPanel);
  panel->addWidget(FFrame);
  layout->addWidget(FMainPanel);

  const TAction& open = FActions.Action(OpenActionName);
  // The button shows the action's caption with its shortcut in parentheses.
  FFrame->OpenQueryButton->setText(QStringLiteral("%1 (%2)").arg(open.Caption(), open.ShortCut()));
  // A click triggers the QAction rather than RunQuery directly. The button does nothing when no
  // QAction is passed.
  if (openAction) connect(FFrame->OpenQueryButton, &QPushButton::clicked, openAction, &QAction::trigger);
  FActions.Action(OpenActionName).SetHandler([this] { RunQuery(FFrame->SQLMemo->toPlainText()); });
}

// The handler is cleared first so the action no longer calls into this form. The grid lets go
// before the member result is destroyed.
TQueryForm::~TQueryForm() {
  FActions.Action(OpenActionName).SetHandler(nullptr);
  FFrame->GridHandler->SetDataSource(nullptr);
}

void TQueryForm::RunQuery(const QString& sql) {
  // The previous result goes first, with its columns (and the sorting and filters on them): a
  // failing query leaves an empty grid.
  TGridHandler& grid = *FFrame->GridHandler;
  // The grid is detached before the old result is freed, so it never points at a destroyed table.
  grid.SetDataSource(nullptr);
  grid.ClearColumns();
  FResult.reset();
  const bool source = FFrame->UseSourceRadioButton->isChecked();
  QB_ASSERT(source || FFrame->UseTargetRadioButton->isChecked());
  const TSide side = source ? sdSource : sdTarget;
  FDM.Connect(side, false, true, false);
  // The label is set to "Not open" before opening. If OpenQuery raises, the label stays so and the
  // grid stays empty.
  FFrame->RecCountLabel->setText(QStringLiteral("Not open"));
  std::unique_ptr<TMemData> result = FDM.OpenQuery(side, sql);
  if (!result->Active()) result->Open();
  result->Fields(0).Visible = false;  // RecId is the table's, not the query's
  FFrame->RecCountLabel->setText(QStringLiteral("%1 records").arg(result->RecordCount()));
  FResult = std::move(result);
  grid.BeginUpdate();
  grid.SetDataSource(FResult.get());
  grid.AddColumnsForDataSet(*FResult, 0);
  grid.BestFit();
  grid.EndUpdate();
}

// Only the label changes, and only when the lost side is the one chosen. The grid keeps the last
// result.
void TQueryForm::ConnectionGone(TSide side) {
  const bool chosen = side == sdSource ? FFrame->UseSourceRadioButton->isChecked() : FFrame->UseTargetRadioButton->isChecked();
  if (chosen) FFrame->RecCountLabel->setText(QStringLiteral("Not open"));
}
