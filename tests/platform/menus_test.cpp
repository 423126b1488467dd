// Menu bars and popup menus.
#include <gtest/gtest.h>

#include <string>

#include "platform/host.h"
#include "platform/test_hooks.h"
#include "platform/ui.h"
#include "support/toolkit_fixture.h"

namespace {

// Checks menu bars and popup menus through the toolkit's event queue, with the user's choices
// supplied by test hooks. Two helpers build the menus the tests share; a choice from a bar or a
// popup then has to come out of PollEvent or WaitEvent as a MenuEvent carrying the item's number.
// Bar choices are injected directly, while popup answers are scripted before the popup is
// displayed.
class LayerMenus : public k29::testing::FreshToolkitTest {};

// Window 2 must be open before this runs. Titles and items name no menu: they go to the one just
// created, so the order of the calls is the layout. A failed ASSERT leaves this helper but not the
// test that called it.
void BuildTuningMenu() {
  ASSERT_TRUE(plat::CreateMenuBar(1, 2));
  plat::AddMenuTitle("&File");
  plat::AddMenuItem(47, "Load MAP from ECU");
  plat::AddMenuItem(48, "Save MAP to ECU");
  plat::AddMenuSeparator();
  plat::AddMenuItem(54, "Exit");
  plat::AddMenuTitle("&Window Size");
  plat::AddMenuItem(73, "default");
  plat::AddMenuItem(74, "extended");
}

TEST_F(LayerMenus, MenuBarKeepsTheClientAreaAndItsItemsCarryMarksAndStates) {
  plat::OpenWindow(2, 0, 0, 940, 580, "  ZARN Vuruvo ECU Control", plat::WindowCentred);
  plat::SetWindowColour(2, 0x00FFFFFF);
  BuildTuningMenu();
  EXPECT_TRUE(plat::IsMenu(1));
  EXPECT_EQ(plat::WindowWidth(2), 940);
  EXPECT_EQ(plat::WindowHeight(2), 580);
  // Client coordinate (0, 0) lies below the bar.
  plat::TextGadget(409, 0, 0, 20, 20, "");
  plat::SetControlColour(409, 0, 0x0000FF);
  // The gadget is 20 pixels wide, so x = 0 shows its colour and x = 25 the window's background.
  EXPECT_EQ(plat::WindowPixelColour(2, 0, 0), 0x0000FFu);
  EXPECT_EQ(plat::WindowPixelColour(2, 25, 0), 0x00FFFFFFu);

  EXPECT_EQ(plat::GetMenuItemText(1, 74), "extended");
  plat::SetMenuItemChecked(1, 74, true);
  plat::DisableMenuItem(1, 48, true);
  EXPECT_TRUE(plat::IsMenuItemChecked(1, 74));
  EXPECT_FALSE(plat::IsMenuItemChecked(1, 73));
  EXPECT_TRUE(plat::IsMenuItemDisabled(1, 48));
  // Marks and states set by the program queue no event.
  EXPECT_EQ(plat::PollEvent(), 0);

  // The user's choice arrives as a MenuEvent of the window; the check mark stays the
  // program's.
  plat::test::ChooseMenuItem(1, 74);
  ASSERT_EQ(plat::PollEvent(), plat::MenuEvent);
  EXPECT_EQ(plat::EventMenu(), 74);
  EXPECT_EQ(plat::EventWindow(), 2);
  EXPECT_TRUE(plat::IsMenuItemChecked(1, 74));
  plat::test::ChooseMenuItem(1, 48);   // disabled
  plat::test::ChooseMenuItem(1, 99);   // no such item
  EXPECT_EQ(plat::PollEvent(), 0);

  // Unknown menus and items do nothing.
  plat::SetMenuItemChecked(7, 74, true);
  plat::DisableMenuItem(1, 99, true);
  EXPECT_FALSE(plat::IsMenuItemChecked(7, 74));

  // The bar goes with its window.
  plat::CloseWindow(2);
  EXPECT_FALSE(plat::IsMenu(1));
}

// Needs no open window; the window is named when the popup is displayed.
void BuildGaugePopup() {
  ASSERT_TRUE(plat::CreatePopupMenu(2554));
  plat::AddMenuItem(2569, "RPM Gauge");
  plat::AddMenuItem(2572, "Boost Gauge");
  plat::AddMenuSeparator();
  plat::AddMenuItem(2608, "Reset Peak");
  plat::AddMenuItem(2606, "Hold Peak");
  plat::AddMenuItem(2607, "Hold Peak short");
}

TEST_F(LayerMenus, PopupChoiceArrivesAtTheNextWaitAndADismissalAsNothing) {
  plat::OpenWindow(2, 0, 0, 300, 200, "w");
  BuildGaugePopup();
  plat::SetMenuItemChecked(2554, 2606, false);
  plat::DisableMenuItem(2554, 2607, true);

  plat::test::ScriptPopupMenu(2572);
  // The choice is both returned here and queued as an event for the next wait.
  EXPECT_EQ(plat::DisplayPopupMenu(2554, 2), 2572);
  ASSERT_EQ(plat::WaitEvent(), plat::MenuEvent);
  EXPECT_EQ(plat::EventMenu(), 2572);
  EXPECT_EQ(plat::EventWindow(), 2);

  // Scripted answers are used up in order, one for each display below.
  plat::test::ScriptPopupMenu(0);      // dismissed
  plat::test::ScriptPopupMenu(2607);   // disabled: cannot be chosen
  plat::test::ScriptPopupMenu(2700);   // not in this menu
  EXPECT_EQ(plat::DisplayPopupMenu(2554, 2), 0);
  EXPECT_EQ(plat::DisplayPopupMenu(2554, 2), 0);
  EXPECT_EQ(plat::DisplayPopupMenu(2554, 2), 0);
  EXPECT_EQ(plat::DisplayPopupMenu(2554, 2), 0);   // unscripted in headless mode
  EXPECT_EQ(plat::DisplayPopupMenu(2999, 2), 0);   // no such menu
  EXPECT_EQ(plat::PollEvent(), 0);
  // One accepted choice, three answers that gave 0 and one unscripted display make five; the
  // unknown menu 2999 leaves no record. Index 4 is therefore the unscripted one.
  ASSERT_EQ(plat::test::ShownPopups().size(), 5u);
  EXPECT_EQ(plat::test::ShownPopups()[0].chosen, 2572);
  EXPECT_FALSE(plat::test::ShownPopups()[4].scripted);
}

TEST_F(LayerMenus, PopupRebuiltUnderItsNumberReplacesTheOldOne) {
  BuildGaugePopup();
  // The first menu is deliberately not freed: creating the number again has to drop its items, so
  // 2569 has no text afterwards.
  ASSERT_TRUE(plat::CreatePopupMenu(2554));
  plat::AddMenuItem(2609, "default Gauge");
  EXPECT_EQ(plat::GetMenuItemText(2554, 2569), "");
  EXPECT_EQ(plat::GetMenuItemText(2554, 2609), "default Gauge");
  plat::FreeMenu(2554);
  EXPECT_FALSE(plat::IsMenu(2554));
}

// Kept at file scope because the timer's callback captures nothing; the test resets it before
// adding the timer.
int g_ticks = 0;

TEST_F(LayerMenus, TimersTickWhileARealPopupIsOpen) {
  plat::OpenWindow(2, 0, 0, 300, 200, "w");
  BuildGaugePopup();
  g_ticks = 0;
  plat::AddWindowTimer(2, 2, 20, [] { ++g_ticks; });
  // The answer comes after 300 ms, time for about 15 ticks of 20 ms. The checks ask for just 250
  // ms and 3 ticks, which leaves room for a slow machine.
  plat::test::ScriptPopupMenu(2608, 300);
  const int64_t start = plat::MonotonicMs();
  EXPECT_EQ(plat::DisplayPopupMenu(2554, 2), 2608);
  EXPECT_GE(plat::MonotonicMs() - start, 250);
  EXPECT_GE(g_ticks, 3);
  // The tick events queued meanwhile come first, then the choice.
  int event = plat::PollEvent();
  while (event == plat::TimerMessage) event = plat::PollEvent();
  EXPECT_EQ(event, plat::MenuEvent);
  EXPECT_EQ(plat::EventMenu(), 2608);
}

}  // namespace
