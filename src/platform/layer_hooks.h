// What tests may script or record of menus and printing (layer-internal).
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/test_hooks.h"

namespace plat {

struct ScriptedPopup {
  int item = 0;      // 0: the user dismisses the popup
  int showMs = 0;    // > 0: a real popup, answered after that many milliseconds
};

struct LayerHooks {
  int failWindowOpen = 0;   // the next opening of this window number fails
  std::deque<ScriptedPopup> popupAnswers;
  std::vector<test::ShownPopup> shownPopups;
  // Printing: with `printerFake` the default printer is the one described here and
  // its jobs go to `pdfPath` (none when empty); without it the system's default
  // printer serves, unless `printerBlocked`.
  bool printerFake = false;
  bool printerBlocked = false;
  std::string printerName;
  int pageWidth = 0;
  int pageHeight = 0;
  int dpi = 0;
  std::string pdfPath;
  std::vector<test::PrintedJob> printedJobs;
  // Called after every PaintWindowNow with the window's number.
  void (*windowPainted)(int window) = nullptr;
  // Called whenever the toolkit paints a window's frame widget (its first showing
  // among them), with the window's number.
  void (*windowPaint)(int window) = nullptr;
  // Paints of gadgets, per gadget, while counted.
  bool countGadgetPaints = false;
  std::map<int, test::GadgetPaints> gadgetPaints;
  // Timer ticks whose callback ran, per window.
  std::map<int, int64_t> timerTicks;
};

LayerHooks& LHooks();

}  // namespace plat
