// A test of the layer's windows, gadgets, menus or drawing on a toolkit of its own: shut
// down with the test hooks reset before the test, shut down again after it.
#pragma once

#include <gtest/gtest.h>

#include "platform/test_hooks.h"
#include "platform/ui.h"

namespace k29::testing {

class FreshToolkitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::ShutdownToolkit();
    plat::test::ResetHooks();
  }
  void TearDown() override { plat::ShutdownToolkit(); }
};

}  // namespace k29::testing
