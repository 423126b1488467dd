// A string field's caret after the program writes its text: at the end of it after a plain
// write, where the program puts it after a write with a caret.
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

// The filters take characters out and write the rest back with the caret where the user
// typed: positions are bytes of the program's UTF-8 text, whatever the toolkit counts.
TEST_F(LayerCaret, CaretPositionsAreBytesOfTheProgramsText) {
  plat::SetGadgetText(50, "\xC3\xA4" "12");   // a two-byte letter, then 12
  EXPECT_EQ(plat::GetStringFieldCaret(50), 4);
  plat::test::SetStringFieldCaret(50, 2);             // after the letter
  plat::test::SendKeyToGadget(50, 'A');
  EXPECT_EQ(plat::GetGadgetText(50), "\xC3\xA4" "a12");
  EXPECT_EQ(plat::GetStringFieldCaret(50), 3);
  // Inside a character: its start; outside the text: its ends.
  plat::test::SetStringFieldCaret(50, 1);
  EXPECT_EQ(plat::GetStringFieldCaret(50), 0);
  plat::test::SetStringFieldCaret(50, 99);
  EXPECT_EQ(plat::GetStringFieldCaret(50), 5);
  plat::test::SetStringFieldCaret(50, -3);
  EXPECT_EQ(plat::GetStringFieldCaret(50), 0);

  // A write with its caret raises no event; the next key lands at that caret.
  while (plat::PollEvent() != 0) {
  }
  plat::SetStringFieldText(50, "7\xE2\x82\xAC" "8", 4);
  EXPECT_EQ(plat::PollEvent(), 0);
  EXPECT_EQ(plat::GetGadgetText(50), "7\xE2\x82\xAC" "8");
  EXPECT_EQ(plat::GetStringFieldCaret(50), 4);
  plat::test::SendKeyToGadget(50, 'B');
  EXPECT_EQ(plat::GetGadgetText(50), "7\xE2\x82\xAC" "b8");
  plat::SetStringFieldText(50, "7\xE2\x82\xAC" "b8", 1);   // the same text: the caret alone
  EXPECT_EQ(plat::GetStringFieldCaret(50), 1);

  // Other gadgets have no caret.
  ASSERT_TRUE(plat::TextGadget(51, 10, 40, 120, 20, "abc"));
  EXPECT_EQ(plat::GetStringFieldCaret(51), 0);
  plat::SetStringFieldText(51, "x", 0);
  EXPECT_EQ(plat::GetGadgetText(51), "abc");
  EXPECT_EQ(plat::GetStringFieldCaret(999), 0);
}

}  // namespace
