// Operations of the tuning window and the map views that start-up, the launcher and the
// tuning window's builder call. Those not built yet return at once or have nothing to
// prepare.
#pragma once

#include <span>

#include "core/gadget_rows.h"

namespace k29 {

int RunTuningWindow(int caller);
// Projects a map record for the 3-D view (by catalogue name).
void ProjectMap3dByName(const char* mapName);
// Rescales the rpm axes of the maps to the ECU's rev range.
void ApplyRpmScale();
// The setup fields of one page of the tuning window's panel, created right after the
// page's map and curve gadgets.
std::span<const GadgetRow> SetupPageRows(int tab);

}  // namespace k29
