// Bulk resets of the per-cell colour layers that the map and curve graphs draw: the
// MarkLayer of each tab's grids, the trace layer of the live operating point and the
// knock layer. (The CompareCopy operations live with the MapCatalogue.) They draw
// nothing and send nothing; the next tuning-window tick shows the result.
#pragma once

namespace k29 {

struct MapTable;

// MarkLayer := white for the grids of one tab.
void ClearMarksInjectionTab();
void ClearMarksIgnitionTab();
void ClearMarksBoostPwmTab();
void ClearMarksBoostTpsTab();
void ClearMarksLambdaTab();
void ClearMarksWotIdleTab();
void ClearMarksWarmupTab();
// Entries 0-11 of each acceleration curve (the 5-point curves use 5 of them).
void ClearMarksAccelTab();
// The four cells of each of the seven sensor tables.
void ClearMarksCalibrationPoints();
// The clear of tab 0-7 or 11 by its index; other tabs have no grids and nothing happens.
void ClearMarksOfTab(int tab);

// Trace layer := white, all 216 entries, of the maps whose live cell is traced.
void ClearLiveTraces();
// Knock layer := white for the record's cells (its cellCount, bounded to the layer).
void ClearKnockMarks(MapTable& map);

}  // namespace k29
