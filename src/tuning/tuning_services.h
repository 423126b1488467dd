// Operations of the tuning window that start-up, the launcher and the tuning window's
// own run operation call. Those not built yet return at once or have nothing to do.
#pragma once

#include <cstdint>
#include <span>

#include "core/gadget_rows.h"
#include "tuning/maf_window.h"
#include "tuning/map3d.h"
#include "tuning/map_windows.h"

namespace k29 {

// Projects a map record for the 3-D view (by catalogue name).
struct MapTable;
struct CurveTable;
// 1 while the 2-D / 3-D map window's loop runs (the tuning timer then redraws it).
extern int32_t Map2dWindowOpen;
extern int32_t Map3dWindowOpen;
// The curve the 2-D window shows and the map the 3-D window shows (null: none yet).
extern CurveTable* Map2dCurve;
extern MapTable* Map3dMap;
// The setup fields of one page of the tuning window's panel, created right after the
// page's map and curve gadgets.
std::span<const GadgetRow> SetupPageRows(int tab);

// Setup refreshes of the tuning window.
void RefreshSetupOptionGroups();
void RefreshSetupCheckboxes();
void RefreshSetupSpinGadgets();
void RefreshSetupLimitSliders();

}  // namespace k29
