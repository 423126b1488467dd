// Entry of the tests that need an X server without a window manager: the toolkit runs on
// the display in DISPLAY. The platform test DialogsOnAnXServer starts an Xvfb of its own
// and runs this binary on it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "platform/test_hooks.h"
#include "platform/ui.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (std::getenv("DISPLAY") == nullptr) {
    std::fprintf(stderr, "these tests run on an X server: DISPLAY is not set\n");
    return 2;
  }
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  plat::InitToolkit(argc, argv);
  plat::test::EnableHeadlessDialogs(true);
  plat::test::ResetHooks();
  return RUN_ALL_TESTS();
}
