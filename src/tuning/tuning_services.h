// Operations of the tuning window that start-up, the launcher and the tuning window's
// own run operation call. Those not built yet return at once or have nothing to do.
#pragma once

#include <cstdint>
#include <span>

#include "core/gadget_rows.h"

namespace k29 {

// Projects a map record for the 3-D view (by catalogue name).
void ProjectMap3dByName(const char* mapName);
// Rescales the rpm axes of the maps to the ECU's rev range.
void ApplyRpmScale();
// The setup fields of one page of the tuning window's panel, created right after the
// page's map and curve gadgets.
std::span<const GadgetRow> SetupPageRows(int tab);

// Axis variants and knock codes.
void ApplyExhaustAxisLabels();
void ComputeLoadAxisBreakpoints();
void ComputeLoadRangeFromBoostCalibration();
void DecodeKnockTime(int32_t code);
void DecodeKnockFrequency(int32_t code);
void DecodeKnockGain(int32_t code);
// Setup refreshes of the tuning window.
void RefreshSetupOptionGroups();
void RefreshSetupCheckboxes();
void RefreshSetupSpinGadgets();
void RefreshSetupLimitSliders();

}  // namespace k29
