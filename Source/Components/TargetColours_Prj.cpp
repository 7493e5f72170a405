#include "Source/Components/TargetColours_Prj.h"

#include "Source/Data/Errors_RV.h"
#include "Source/Engine/KeyMatch_RV.h"
#include "Source/Engine/RowDiff_RV.h"
#include "Source/System/ExtraObjects/DM_Prj.h"

namespace {

// The row of a snapshot with the RecId: where the snapshot keeps it when both are in step, found
// by search otherwise.
int RowOfRecId(const TMemData& table, int recId) {
  const int guess = recId - 1;
  if (guess >= 0 && guess < table.RecordCount() && table.RecIdAt(guess) == recId) return guess;
  return table.LocateRow(QStringLiteral("RecId"), recId);
}

// The field of a table that stands for a field of the target by name: a data field before a
// status field of the same name.
int NamesakeIndex(const TMemData& table, const QString& name, bool* isStatus = nullptr) {
  const TField* f = table.FindField(name);
  if (isStatus) *isStatus = f && f->Tag == TField::StatusTag;
  return f ? f->Index() : -1;
}

// Sets UIEventLock for the drawing of one cell and clears it on every way out.
class TEventLock {
public:
  explicit TEventLock(TMainViewSeam& view) : FView(view) { FView.SetUIEventLock(true); }
  ~TEventLock() { FView.SetUIEventLock(false); }

private:
  TMainViewSeam& FView;
};

}  // namespace

TTargetCellColours::TTargetCellColours(TDM& dm, TGridHandler& grid) : FDM(dm), FGrid(grid) {}

TTargetCellColours::~TTargetCellColours() = default;

void TTargetCellColours::Invalidate() {
  FPrepared = false;
  FRow = -1;
}

bool TTargetCellColours::Prepare() {
  const TMemData& target = FDM.TargetTable();
  const TMemData& source = FDM.SourceTable();
  const int counts[4] = {target.FieldCount(), FDM.DestMemDataCopy.FieldCount(), FDM.OrigMemData.FieldCount(),
                         FDM.SourceMemDataCopy.FieldCount()};
  const bool sourceOpen = source.Active() && FDM.SourceMemDataCopy.Active();
  if (FPrepared && sourceOpen == FSourceOpen && std::equal(counts, counts + 4, FFieldCounts)) return true;
  std::copy(counts, counts + 4, FFieldCounts);
  FSourceOpen = sourceOpen;
  FFields.assign(size_t(target.FieldCount()), TFieldMap());
  FFieldKnown.assign(size_t(target.FieldCount()), 0);
  FMatcher.reset();
  // Rules that cannot be read stop every comparison with a message; the colours then follow
  // the values alone.
  try {
    FRules = FDM.CompareRules();
  } catch (const ERVNonFatalError&) {
    FRules = TCompareRules();
  }
  // The source table is searched (read by row number, never positioned): its key index is there
  // from the comparison already.
  if (sourceOpen) FMatcher = std::make_unique<TPartnerMatcher>(FDM.SourceTable(), target, FDM.PrimaryKeySpec(), false);
  FRow = -1;
  FPrepared = true;
  return true;
}

const TTargetCellColours::TFieldMap& TTargetCellColours::FieldsOf(int targetField) {
  TFieldMap& m = FFields[size_t(targetField)];
  if (!FFieldKnown[size_t(targetField)]) {
    const QString name = FDM.TargetTable().Fields(targetField).FieldName;
    m.Copy = NamesakeIndex(FDM.DestMemDataCopy, name, &m.CopyIsStatus);
    m.Orig = NamesakeIndex(FDM.OrigMemData, name, &m.OrigIsStatus);
    m.Source = FSourceOpen ? NamesakeIndex(FDM.SourceTable(), name) : -1;
    m.Rule = FRules.Empty() ? TColumnRule() : FRules.For(name);
    FFieldKnown[size_t(targetField)] = 1;
  }
  return m;
}

void TTargetCellColours::PositionRow(int tableRow) {
  const TMemData& target = FDM.TargetTable();
  const int recId = target.RecIdAt(tableRow);
  if (tableRow == FRow && recId == FRecId) return;
  FRow = tableRow;
  FRecId = recId;
  FCopyRow = FDM.DestMemDataCopy.Active() ? RowOfRecId(FDM.DestMemDataCopy, recId) : -1;
  FOrigRow = RowOfRecId(FDM.OrigMemData, recId);
  FSourceRow = -1;
  if (FMatcher && FMatcher->SetupProblem().isEmpty()) {
    int found = -1;
    if (FMatcher->Match(tableRow, found) == TPartnerMatcher::mrFound) FSourceRow = found;
  }
}

void TTargetCellColours::Draw(TGridCell& cell) {
  TMainViewSeam& view = FDM.View();
  const TMemData& target = FDM.TargetTable();
  if (view.UIEventLock() || cell.TableRow < 0 || !target.Active() || target.IsEmpty() || !FDM.OrigMemData.Active()) return;
  TEventLock lock(view);
  if (cell.Field && cell.Field->FieldKind != fkLookup && cell.TableRow < target.RecordCount() && Prepare()) {
    const int field = cell.Field->Index();
    const TFieldMap& m = FieldsOf(field);
    if (m.CopyIsStatus) {
      cell.Colour = FGrid.Legend("InfoFieldLabel");
    } else {
      PositionRow(cell.TableRow);
      const TMemData& copy = FDM.DestMemDataCopy;
      const TMemData& orig = FDM.OrigMemData;
      const TMemData& source = FDM.SourceTable();
      const bool inCopy = FCopyRow >= 0 && m.Copy >= 0;
      const bool inOrig = FOrigRow >= 0 && m.Orig >= 0;
      const bool hasSource = FSourceRow >= 0 && m.Source >= 0;
      const auto flag = [&](int statusField) {
        return !target.IsNullAt(cell.TableRow, statusField) && target.BoolAt(cell.TableRow, statusField);
      };
      const bool onlyInDest = flag(TDM::tfOnlyInDest);
      // Under a compare rule a value may differ from the source's and still count as equal: it
      // is then neither red nor lime, and an ignored column is never either.
      const bool sourceDiffers = hasSource && inCopy && ValuesDiffer(source, FSourceRow, m.Source, copy, FCopyRow, m.Copy);
      const bool ruleDiffers =
          !m.Rule.Any() ? sourceDiffers
                        : hasSource && inCopy && RuleValuesDiffer(m.Rule, source, FSourceRow, m.Source, copy, FCopyRow, m.Copy);
      const char* label = nullptr;
      if (flag(TDM::tfNewField) || !inCopy) label = "NewLabel";
      else if (!onlyInDest && ruleDiffers) label = "DiffLabel";
      else if (inOrig && ValuesDiffer(orig, FOrigRow, m.Orig, copy, FCopyRow, m.Copy)) label = "DifferentFromOriginalLabel";
      else if (inOrig && !m.OrigIsStatus && FSourceOpen && !onlyInDest && hasSource && !sourceDiffers && !m.Rule.Ignore)
        label = "SameLabel";
      if (label) cell.Colour = FGrid.Legend(label);
    }
  }
  FGrid.DefaultCellColour(cell);
}
