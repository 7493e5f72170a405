/*
 * Adds the headless main view's non-recording behaviour. Query editors read the current item's SQL
 * fields. Unchecking a connected box fires a callback. Grids are detached and reattached. The
 * target grid's shown rows, columns and captions come from its table. ShowKeyProblems's default
 * forwards to the message viewer.
 */
#include "Source/System/ExtraObjects/MainView_RV.h"

#include "Source/Data/MemData_RV.h"
#include "Source/System/ExtraObjects/MsgDlg_Prj.h"

void TMainViewSeam::ShowKeyProblems(const QString& text) { TPrjMsgViewer::Instance().ShowInfo(text); }

static const char* QueryFieldOf(TSide side) { return side == sdSource ? "SourceQuerySQL" : "DestQuerySQL"; }

QString THeadlessMainView::QueryEditorLines(TSide side) const {
  // A non-null override wins even when empty, so a test can force an empty editor; only a null
  // string falls back to the item table.
  if (!QueryOverride[side].isNull()) return QueryOverride[side];
  // No table, a closed table or one without rows gives an empty text, as does a missing field.
  if (!ItemTable || !ItemTable->Active() || ItemTable->IsEmpty()) return QString();
  const TField* field = ItemTable->FindField(QString::fromLatin1(QueryFieldOf(side)));
  return field ? field->AsString() : QString();
}

QString THeadlessMainView::QueryEditorText(TSide side) const { return QueryEditorLines(side); }

void THeadlessMainView::SetConnectedCheckBox(TSide side, bool checked) {
  const bool was = Connected[side];
  Connected[side] = checked;
  // Fires only on a change from checked to unchecked, so unchecking twice calls the handler once.
  if (was && !checked && OnConnectedUnchecked) OnConnectedUnchecked(side);
}

void THeadlessMainView::DetachGrid(TSide side) {
  DetachedGrid[side] = Grid[side];
  Grid[side] = nullptr;
}

void THeadlessMainView::AttachGrid(TSide side, TMemData* table) { Grid[side] = table; }

TGridShown THeadlessMainView::TargetGridShown() const {
  if (TargetShown) return *TargetShown;
  TGridShown shown;
  const TMemData* table = Grid[sdTarget];
  if (!table || !table->Active()) return shown;
  for (int r = 0; r < table->RecordCount(); ++r) shown.Rows.push_back(r);
  for (int f = 0; f < table->FieldCount(); ++f)
    if (table->Fields(f).Visible) shown.Fields.push_back(f);
  return shown;
}

void THeadlessMainView::SetLargeTextColumn(TSide side, const QString& fieldName, bool found) {
  LargeTextField[side] = found ? fieldName : QString();
}

QString THeadlessMainView::TargetColumnCaption(const QString& fieldName) const {
  if (Grid[sdTarget]) {
    // The status column of that name before a user's column named alike.
    if (const TField* field = Grid[sdTarget]->FindStatusField(fieldName)) return field->DisplayName();
    if (const TField* field = Grid[sdTarget]->FindField(fieldName)) return field->DisplayName();
  }
  return fieldName;
}
