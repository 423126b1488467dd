// The windowing toolkit for the benchmarks: started once, offscreen unless the environment
// says otherwise.
#pragma once

#include <cstdlib>

#include "platform/ui.h"

inline void EnsureBenchToolkit() {
  if (plat::ToolkitReady()) return;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static int argc = 1;
  static char name[] = "k29_bench";
  static char* argv[] = {name, nullptr};
  plat::InitToolkit(argc, argv);
}
