/*
 * Keeps a stack of remembered cursor positions for each side, rebuilds the snapshot tables from
 * the row tables, and works out which large-text columns the snapshots offer. PushPosition and
 * PopPosition must be called in pairs. The first push on a side disables its table's controls and
 * suspends grid updates, and the pop that empties the stack turns them back on. RebuildSnapshot
 * cuts a snapshot down to its first field, copies the row table's field definitions and then its
 * rows. RefreshLargeTextChoices reads DestMemDataCopy and SourceMemDataCopy, so it reflects them
 * only as they were last rebuilt.
 */
#include "Source/System/ExtraObjects/DMSnapshots_Prj.h"

#include "Library/quenbyExceptions.h"
#include "Source/System/ExtraObjects/DMLoading_Prj.h"

// ---- Positions

void TDM::PushPosition(TSide side) {
  TMemData& table = RowTable(side);
  if (FPositions[side].isEmpty()) {
    table.DisableControls();
    FView->SuspendGridUpdates(side);
  }
  // "-" marks a closed table and an empty string marks an open table with no rows. PopPosition
  // skips the move for "-" and goes to the first row for an empty string.
  FPositions[side].append(table.Active() ? (table.IsEmpty() ? QString() : table.Bookmark()) : QStringLiteral("-"));
}

void TDM::PopPosition(TSide side) {
  if (FPositions[side].isEmpty()) return;
  TMemData& table = RowTable(side);
  const QString bookmark = FPositions[side].takeLast();
  if (bookmark != QLatin1String("-") && table.Active()) {
    try {
      // A pending edit is posted before moving. If that post or the move raises EDatabaseError,
      // the error is swallowed and the cursor stays where it is.
      if (table.State() != dsBrowse) table.Post();
      if (bookmark.isEmpty()) table.First();
      else if (table.BookmarkValid(bookmark)) table.GotoBookmark(bookmark);
    } catch (const EDatabaseError&) {
      // Going back failed: stay.
    }
  }
  // Controls come back only when the outermost push is popped, so nested pairs leave the grid
  // suspended until the last pop.
  if (FPositions[side].isEmpty()) {
    table.EnableControls();
    FView->ResumeGridUpdates(side);
    FView->RefreshGrid(side);
  }
}

void TDM::SuspendBoth() {
  SourceTable().DisableControls();
  TargetTable().DisableControls();
}

void TDM::ResumeBoth() {
  // Turns controls back on in the reverse order of SuspendBoth.
  TargetTable().EnableControls();
  SourceTable().EnableControls();
}

// ---- Snapshots

void TDM::RebuildSnapshot(TMemData& snapshot, const TMemData& rowTable, bool skipStatus) {
  snapshot.Close();
  // Field 0 (RecId) is kept. Every other field is removed from the end, so the remaining indexes
  // do not shift during the loop.
  while (snapshot.FieldCount() > 1) {
    QB_ASSERT(snapshot.FieldCount() - 1 != 0);
    snapshot.RemoveFieldAt(snapshot.FieldCount() - 1);
  }
  const bool isSourceCopy = &snapshot == &SourceMemDataCopy;
  for (int f = 1; f < rowTable.FieldCount(); ++f) {
    const TField& from = rowTable.Fields(f);
    // Lookup fields are copied only into SourceMemDataCopy. DestMemDataCopy and OrigMemData leave
    // them out.
    if (from.FieldKind == fkLookup && !isSourceCopy) continue;
    TField& to = snapshot.AddField(from.FieldName, from.DataType, from.Size);
    to.DisplayLabel = from.DisplayLabel;
    to.DisplayWidth = from.DisplayWidth;
    to.Precision = from.Precision;
    to.Scale = from.Scale;
    to.Required = from.Required;
    to.Tag = from.Tag;
    to.FieldKind = from.FieldKind;
    to.KeyFields = from.KeyFields;
    to.LookupDataSet = from.LookupDataSet;
    to.LookupKeyFields = from.LookupKeyFields;
    to.LookupResultField = from.LookupResultField;
    to.LookupCache = from.LookupCache;
  }
  snapshot.Open();
  // A closed row table leaves the snapshot open with its fields but no rows. OrigMemData is the
  // only snapshot rebuilt with skipStatus true.
  if (rowTable.Active()) snapshot.CopyFromDataSet(rowTable, QStringList(), skipStatus);
}

void TDM::ClearSnapshot(TMemData& snapshot) {
  snapshot.Close();
  while (snapshot.FieldCount() > 1) snapshot.RemoveFieldAt(snapshot.FieldCount() - 1);
}

void TDM::RebuildDestMemDataCopy() { RebuildSnapshot(DestMemDataCopy, TargetTable(), false); }
void TDM::RebuildOrigMemData() { RebuildSnapshot(OrigMemData, TargetTable(), true); }
void TDM::RebuildSourceMemDataCopy() { RebuildSnapshot(SourceMemDataCopy, SourceTable(), false); }

// ---- Large-text column choices

void TDM::RefreshLargeTextChoices() {
  QStringList choices;
  const QString current = TablesMemData.Active() && !TablesMemData.IsEmpty()
                              ? TablesMemData.FieldByName(QStringLiteral("BigFieldName")).AsString()
                              : QString();
  // The current choice always comes first, even when it is empty or neither copy has such a
  // column.
  choices << current;
  for (const TMemData* table : {&DestMemDataCopy, &SourceMemDataCopy}) {
    if (!table->Active()) continue;
    for (int f = 1; f < table->FieldCount(); ++f) {
      const TField& field = table->Fields(f);
      if (field.FieldKind == fkLookup) continue;
      if (field.DataType != ftString && field.DataType != ftMemo && field.DataType != ftWideString) continue;
      // Duplicates are found case-insensitively and the first spelling wins. For example, "Notes"
      // in DestMemDataCopy and "NOTES" in SourceMemDataCopy give one entry, "Notes".
      if (!choices.contains(field.FieldName, Qt::CaseInsensitive)) choices << field.FieldName;
    }
  }
  FLargeTextChoices = choices;
  FView->SetLargeTextChoices(choices);
  for (TSide side : {sdTarget, sdSource}) {
    const TMemData& table = RowTable(side);
    // The column is looked up in the live row tables, not in the snapshots. The view is told the
    // field's own spelling, or an empty name and false when that side has no such field or is
    // closed.
    const TField* field = current.isEmpty() || !table.Active() ? nullptr : table.FindField(current);
    FView->SetLargeTextColumn(side, field ? field->FieldName : QString(), field != nullptr);
  }
}
