// The layout of the tuning window's setup pages ("Switch", "Set 1", "Set 2", "Set 3") and
// of the setup groups on the map pages: the frames, labels, unit texts, buttons and the
// sensor groups around the setup fields, built as gadget rows.
#pragma once

#include <span>

#include "core/gadget_rows.h"

namespace k29 {

// The rows of one page's setup part, in creation order (frames first).
GadgetRows BuildSetupPageRows(int tab);

// A sensor group of "Set 3": its frame number (the group's gadgets are frame + 0..9),
// where it lies, its record's canvas image and its name.
struct SensorGroup {
  int frame;
  int fx, fy;
  const char* name;
  int image;
  const char* unitTop;      // +4
  const char* unitBottom;   // +7
};
std::span<const SensorGroup> SensorGroups();

}  // namespace k29
