#include "Source/System/ExtraObjects/Actions_RV.h"

#include "Library/quenbyExceptions.h"
#include "Source/System/ExtraObjects/ChangeMarking_RV.h"
#include "Source/System/ExtraObjects/DM_Prj.h"


// ---- TAction

TAction& TAction::SetRunTimeHint(const QString& hint) {
  QB_ASSERT(!FRunTimeHintSet);
  FRunTimeHintSet = true;
  return SetHint(hint);
}

void TAction::Execute() {
  if (!FHandler) return;
  try {
    FHandler();
  } catch (const EAbort&) {
    // Already spoken.
  }
}

// ---- TActionsDM

TActionsDM::TActionsDM(TDM& dm) : FDM(dm), FMarking(std::make_unique<TChangeMarking>(dm, *this)) {
  CreateMarkingActions();
}

TActionsDM::~TActionsDM() = default;

TAction& TActionsDM::AddAction(const QString& name, const QString& category, const QString& caption) {
  QB_ASSERT(!FindAction(name));
  FActions.push_back(std::make_unique<TAction>(name, category));
  FActions.back()->SetCaption(caption);
  return *FActions.back();
}

TAction* TActionsDM::FindAction(const QString& name) const {
  for (const auto& action : FActions)
    if (action->Name().compare(name, Qt::CaseInsensitive) == 0) return action.get();
  return nullptr;
}

TAction& TActionsDM::Action(const QString& name) const {
  TAction* action = FindAction(name);
  QB_ASSERT(action);
  return *action;
}

void TActionsDM::CreateMarkingActions() {
  const QString list = QStringLiteral("ProjectActionList");
  AddAction(QStringLiteral("DeleteAllRecordsFromDestinationAction"), list, QStringLiteral("Mark all target records for deletion"))
      .SetHandler([this] { FMarking->DeleteAllRecordsFromDestination(); });
  AddAction(QStringLiteral("CopySourceOnlyRecordsToDestAction"), list, QStringLiteral("Copy 'source only' records to target"))
      .SetHandler([this] { FMarking->CopySourceOnlyRecordsToDest(); });
  AddAction(QStringLiteral("CopySelectedSourceOnlyRecordsToDestinationAction"), list,
            QStringLiteral("Copy selected 'source only' records to target"))
      .SetHandler([this] { FMarking->CopySelectedSourceOnlyRecordsToDestination(); });
  AddAction(QStringLiteral("ChangeRecsWithDifferencesToEqualSourceAction"), list,
            QStringLiteral("Change 'difference' records to match source"))
      .SetHandler([this] { FMarking->ChangeRecsWithDifferencesToEqualSource(); });
  AddAction(QStringLiteral("ChangeDataToEqualSourceAction"), list, QStringLiteral("Copy, change and delete records to match source"))
      .SetHandler([this] { FMarking->ChangeDataToEqualSource(); });
  AddAction(QStringLiteral("DeleteDestOnlyRecordsAction"), list, QStringLiteral("Mark 'target only' records for deletion"))
      .SetHandler([this] { FMarking->DeleteDestOnlyRecords(); });
  AddAction(QStringLiteral("ChangeDataToEqualSourceNoDeleteAction"), list,
            QStringLiteral("Copy and change records to match source (No delete)"))
      .SetHandler([this] { FMarking->ChangeDataToEqualSourceNoDelete(); });
  AddAction(QStringLiteral("DeleteAllRecordsViaDeleteAllFromDestinationAction"), list,
            QStringLiteral("DeleteAllRecordsViaDeleteAllFromDestinationAction"))
      .SetHandler([this] { FMarking->DeleteAllRecordsViaDeleteAllFromDestination(); });
  UpdateActions();
}

void TActionsDM::UpdateActions() {
  const bool sourceOpen = FDM.SourceTable().Active();
  const bool targetOpen = FDM.TargetTable().Active();
  Action(QStringLiteral("DeleteAllRecordsFromDestinationAction")).SetEnabled(targetOpen);
  for (const char* name : {"CopySourceOnlyRecordsToDestAction", "CopySelectedSourceOnlyRecordsToDestinationAction",
                           "ChangeRecsWithDifferencesToEqualSourceAction", "ChangeDataToEqualSourceAction",
                           "DeleteDestOnlyRecordsAction", "ChangeDataToEqualSourceNoDeleteAction"})
    Action(QString::fromLatin1(name)).SetEnabled(sourceOpen && targetOpen);
}

