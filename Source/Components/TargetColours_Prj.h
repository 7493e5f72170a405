#pragma once
// The target grid's cell colours: for each data cell, whether the row is new, whether the field
// differs from the matching source row, differs from the value first read from the target, or
// equals both. The values are read from the comparison module's copies of the tables
// (DestMemDataCopy by RecId, OrigMemData by RecId, SourceMemDataCopy by key), never from the
// tables bound to the grids, so drawing never moves a grid's current row. Each look-up is a
// position check or a hash search, and the look-ups of one row are kept for the next cell of
// the same row.

#include "Source/Components/Grid_Prj.h"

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
  };
  bool Prepare();
  const TFieldMap& FieldsOf(int targetField);
  void PositionRow(int tableRow);

  TDM& FDM;
  TGridHandler& FGrid;
  std::unique_ptr<TPartnerMatcher> FMatcher;
  bool FPrepared = false;
  int FFieldCounts[4] = {-1, -1, -1, -1};
  bool FSourceOpen = false;
  std::vector<TFieldMap> FFields;
  std::vector<quint8> FFieldKnown;
  // The row looked up last.
  int FRow = -1, FRecId = -1, FCopyRow = -1, FOrigRow = -1, FSourceRow = -1;
};
