/*
 * Keeps at most two whole-project snapshots for undo and replays the newest one into the project
 * view. Record pushes the current latest step down to Previous, dropping the older one, and makes
 * a fresh copy of the project the latest step. Undo hands that copy to the revert target set
 * through SetRevertTarget and selects the saved item index. Undo then clears both steps. The
 * handler sits in a function-local unique_ptr: Instance creates it lazily, and after FreeInstance
 * the next Instance call makes a new, empty handler.
 */
#include "Source/Entities/UndoHandler_Prj.h"

#include "Library/quenbyExceptions.h"
#include "Library/quenbyUtils.h"
#include "Source/Entities/PrjData_RV.h"

namespace {
// A function-local static is constructed on the first call, so Instance and FreeInstance share one
// holder whatever the order of static initialisation.
std::unique_ptr<TUndoHandler>& Holder() {
  static std::unique_ptr<TUndoHandler> instance;
  return instance;
}
}  // namespace

void TUndoItem::Revert(TUndoRevertTarget* target) { QB_ASSERT(false); }

TProjectChangeUndoItem::TProjectChangeUndoItem(const TPrjData& project, int itemIndex)
    : FProjectCopy(std::make_unique<TPrjData>()), FItemIndex(itemIndex) {
  FProjectCopy->Assign(project);
}

TProjectChangeUndoItem::~TProjectChangeUndoItem() = default;

void TProjectChangeUndoItem::Revert(TUndoRevertTarget* target) {
  QB_ASSERT(target);
  QB_ASSERT(FProjectCopy);
  // After the move FProjectCopy is null, so a second Revert of the same item would fail the
  // assertion above; Undo discards the step straight after.
  target->ReplaceProject(std::move(FProjectCopy));
  target->SelectIndex(FItemIndex);
}

TUndoHandler::TUndoHandler() = default;

TUndoHandler::~TUndoHandler() = default;

TUndoHandler& TUndoHandler::Instance() {
  auto& instance = Holder();
  if (!instance) instance = std::make_unique<TUndoHandler>();
  return *instance;
}

void TUndoHandler::FreeInstance() { Holder().reset(); }

// For example "&Project" becomes "Project", and "Add New Merge Setup Item..." loses its trailing
// dots.
QString TUndoHandler::CleanCaption(const QString& caption) { return TqbUtils::StripAccelerators(caption); }

void TUndoHandler::Record(const QString& caption, const TPrjData& project, int itemIndex) {
  // The step being replaced becomes Previous; whatever Previous held before is destroyed here.
  FPrevious = std::move(FLatest);
  auto step = std::make_unique<TProjectChangeUndoItem>(project, itemIndex);
  step->SetCaption(CleanCaption(caption));
  FLatest = std::move(step);
}

void TUndoHandler::RecordProjectChange(const QString& caption, const TPrjData& project, int itemIndex) {
  Record(QStringLiteral("Project -> ") + caption, project, itemIndex);
}

void TUndoHandler::RecordThumbnailChange(const QString& caption, const TPrjData& project, int itemIndex) {
  Record(QStringLiteral("Thumbnail -> ") + caption, project, itemIndex);
}

QString TUndoHandler::UndoCaption() const {
  // For example the caption "Project -> Populate" is returned as 'Project -> Populate', ready to
  // be put into a menu text.
  if (!FLatest || FLatest->GetCaption().isEmpty()) return QString();
  return QLatin1Char('\'') + FLatest->GetCaption() + QLatin1Char('\'');
}

void TUndoHandler::Undo() {
  QB_ASSERT(FLatest);
  // The steps are discarded also when reverting fails: a half-used step is never offered again.
  struct TDiscard {
    TUndoHandler& Handler;
    ~TDiscard() { Handler.Clear(); }
  } discard{*this};
  // With no revert target set, FTarget is null and Revert's assertion fails; the discard guard
  // still clears both steps.
  FLatest->Revert(FTarget);
}

void TUndoHandler::Clear() {
  FLatest.reset();
  FPrevious.reset();
}
