// A string field's caret after the program writes its text: the input filters cut the
// last typed character and write the rest back, and the user's next key must land at
// the end of it.
#include <gtest/gtest.h>

#include "platform/test_hooks.h"
#include "platform/ui.h"
#include "support/toolkit_fixture.h"

namespace {

class LayerCaret : public k29::testing::FreshToolkitTest {
 protected:
  void SetUp() override {
    FreshToolkitTest::SetUp();
    plat::OpenWindow(2, 0, 0, 300, 100, "caret");
    ASSERT_TRUE(plat::StringGadget(50, 10, 10, 120, 20, ""));
  }
};

TEST_F(LayerCaret, AProgramWriteLeavesTheCaretAtTheEndOfTheText) {
  plat::SetGadgetText(50, "12");
  plat::test::SendKeyToGadget(50, 'A');
  EXPECT_EQ(plat::GetGadgetText(50), "12a");

  // The caret moved to the front by the user; a write puts it back at the end.
  for (int i = 0; i < 3; ++i) plat::test::SendKeyToGadget(50, plat::KeyLeft);
  plat::test::SendKeyToGadget(50, 'B');
  EXPECT_EQ(plat::GetGadgetText(50), "b12a");
  plat::SetGadgetText(50, "-123");
  plat::test::SendKeyToGadget(50, 'C');
  EXPECT_EQ(plat::GetGadgetText(50), "-123c");

  // A shorter text, and an emptied field.
  plat::SetGadgetText(50, "7");
  plat::test::SendKeyToGadget(50, 'D');
  EXPECT_EQ(plat::GetGadgetText(50), "7d");
  plat::SetGadgetText(50, "");
  plat::test::SendKeyToGadget(50, 'E');
  EXPECT_EQ(plat::GetGadgetText(50), "e");
}

}  // namespace
