// Test entry: every test binary runs headless with the toolkit up, and dialogs that a
// test did not script answer at once instead of waiting for a person.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/test_hooks.h"
#include "platform/ui.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  plat::InitToolkit(argc, argv);
  plat::test::EnableHeadlessDialogs(true);
  plat::test::ResetHooks();
  return RUN_ALL_TESTS();
}
