// Operations of the tuning window that start-up, the launcher and the tuning window's
// own run operation call, gathered in one header.
#pragma once

#include <cstdint>
#include <span>

#include "core/gadget_rows.h"
#include "tuning/maf_window.h"
#include "tuning/map3d.h"
#include "tuning/map_windows.h"

namespace k29 {

// The setup fields of one page of the tuning window's panel, created right after the
// page's map and curve gadgets.
std::span<const GadgetRow> SetupPageRows(int tab);

// Setup refreshes of the tuning window.
void RefreshSetupOptionGroups();
void RefreshSetupCheckboxes();
void RefreshSetupSpinGadgets();
void RefreshSetupLimitSliders();

}  // namespace k29
