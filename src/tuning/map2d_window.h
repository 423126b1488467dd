// The Map2dWindow (window 5): one curve of the calibration as an enlarged line graph
// (DrawMap2d draws it) with the axis value and value of the point shown.
#pragma once

#include <cstdint>

namespace k29 {

// Builds window 5 hidden with its ten gadgets and shows it; the window's handle, or 0
// when the window could not be created (then no gadget is built).
intptr_t OpenMap2dWindow();

}  // namespace k29
