#pragma once
// The target grid's cell colours: for each data cell, whether the row is new, whether the field
// differs from the matching source row, differs from the value first read from the target, or
// equals both. The target's values are read from the comparison module's copies
// (DestMemDataCopy by RecId, OrigMemData by RecId); the source's from the read-only source table
// itself, by key through the hash index the comparison built on it (its copy holds the same
// rows, and a second index over a million rows cost as much time and memory as binding the
// grids). Nothing is positioned: rows are read by number, so drawing never moves a grid's
// current row. Each look-up is a position check or a hash search, and the look-ups of one row
// are kept for the next cell of the same row. The item's compare rules decide which values count
// as different, as they do for the comparison.

#include "Source/Components/Grid_Prj.h"
#include "Source/Engine/CompareRules_RV.h"

#include <memory>

class TDM;
class TPartnerMatcher;

class TTargetCellColours {
public:
  TTargetCellColours(TDM& dm, TGridHandler& grid);
  ~TTargetCellColours();
  // The custom drawing of the target grid: chooses a legend colour, then the default drawing.
  void Draw(TGridCell& cell);
  // Forgets what was looked up: the tables were reloaded or rows changed.
  void Invalidate();

private:
  struct TFieldMap {
    int Copy = -1, Orig = -1, Source = -1;
    bool CopyIsStatus = false, OrigIsStatus = false;
    TColumnRule Rule;  // the item's compare rule of the field
  };
  bool Prepare();
  const TFieldMap& FieldsOf(int targetField);
  void PositionRow(int tableRow);

  TDM& FDM;
  TGridHandler& FGrid;
  std::unique_ptr<TPartnerMatcher> FMatcher;
  TCompareRules FRules;
  bool FPrepared = false;
  int FFieldCounts[4] = {-1, -1, -1, -1};
  bool FSourceOpen = false;
  std::vector<TFieldMap> FFields;
  std::vector<quint8> FFieldKnown;
  // The row looked up last.
  int FRow = -1, FRecId = -1, FCopyRow = -1, FOrigRow = -1, FSourceRow = -1;
};
