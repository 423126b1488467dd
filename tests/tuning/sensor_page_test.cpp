// The sensor calibration page as a user works it: clicks on its tables mark one entry of
// the whole page; its two buttons send their sensors' pairs and store command.
#include "tuning/sensor_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/calibration.h"
#include "core/map_catalogue.h"
#include "core/program_state.h"
#include "platform/test_hooks.h"
#include "platform/ui.h"
#include "tuning/axis_scales.h"
#include "tuning/setup_page_fixture.h"
#include "tuning/tuning_loop.h"
#include "tuning/tuning_window.h"

namespace k29 {
namespace {

using test::Lines;
using test::SetupPageTest;

MapTable* const kTables[] = {&waterSensorCal,   &airSensorCal,          &tpsSensorCal,     &boostSensorCal,
                             &exhaustSensorCal, &intercoolerSensorCal, &altitudeSensorCal};
constexpr int kTableGadgets[] = {756, 766, 776, 786, 800, 810, 820};

int MarkedCells(const MapTable& t, uint32_t colour) {
  int n = 0;
  for (int c = 0; c < 4; ++c) n += t.markLayer[static_cast<std::size_t>(c)] == colour ? 1 : 0;
  return n;
}

class SensorPageTest : public SetupPageTest {
 protected:
  void SetUp() override {
    SetupPageTest::SetUp();
    plat::SetGadgetState(kTuningPanel, kTabSet3);
    for (MapTable* t : kTables) {
      for (int c = 0; c < 4; ++c) t->markLayer[static_cast<std::size_t>(c)] = kColourWhite;
    }
    HelpTopic.clear();
  }
  // A click with the pointer at (x, y) of a table's 80 x 41 canvas.
  void ClickAt(int gadget, int x, int y, int type) {
    plat::test::SetMousePosition(gadget, x, y);
    Click(gadget, type);
  }
};

TEST_F(SensorPageTest, LeftClickMarksOneEntryRedAndReadiesTheGroupsField) {
  // Marks left on other tables by earlier clicks.
  exhaustSensorCal.markLayer[0] = kColourMarked;
  airSensorCal.markLayer[2] = kColourSensorRightMark;
  waterSensorCal.rowMode = 1;
  plat::SetGadgetText(798, "17");
  // The low point's millivolts: right column, upper row ("VL").
  ClickAt(756, 60, 5, plat::LeftClick);
  EXPECT_EQ(FocusedMapId, 30);
  EXPECT_EQ(waterSensorCal.markLayer[3], kColourMarked);
  EXPECT_EQ(MarkedCells(waterSensorCal, kColourWhite), 3);
  for (int i = 1; i < 7; ++i) EXPECT_EQ(MarkedCells(*kTables[i], kColourWhite), 4) << kTableGadgets[i];
  EXPECT_EQ(waterSensorCal.rowMode, 0);
  EXPECT_EQ(plat::ActiveGadget(TuningWindowNo), 798);
  EXPECT_EQ(plat::GetGadgetText(798), "");

  // A table of the lower group readies the lower field.
  ClickAt(820, 10, 30, plat::LeftClick);
  EXPECT_EQ(FocusedMapId, 36);
  EXPECT_EQ(altitudeSensorCal.markLayer[0], kColourMarked);
  EXPECT_EQ(MarkedCells(waterSensorCal, kColourWhite), 4);
  EXPECT_EQ(plat::ActiveGadget(TuningWindowNo), 832);
  EXPECT_EQ(SentLines(), Lines{});
}

// The input fields of a map tab, a setup tab and this page: a leftover key in the field, then the
// user's focus into it (a click), a value and Return, one at a time or all before the loop takes
// any of their events. The focus empties the field at once, before the keys after it, so both
// ways set the value typed into the marked cell.
TEST_F(SensorPageTest, InputFieldsSetTheValueTypedAfterTheFocusOneByOneOrTogether) {
  RegisterTuningKeys();
  plat::test::ClearAskedBoxes();
  struct Case {
    const char* name;
    int tab;
    int grid;       // FocusedMapId
    int field;
    MapTable* map;
    int cell;
    const char* keys;
    int32_t value;
  };
  const Case cases[] = {
      {"injection tab", kTabInjection, 1, 1223, &injectionMap, 37, "123", 123},
      {"Bst-PWM tab", kTabBoostPwm, 8, 479, &boostPwmMap, 5, "42", 42},
      {"sensor page", kTabSet3, 30, 798, &waterSensorCal, 3, "1200", 1200},
  };
  for (const Case& c : cases) {
    for (bool together : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (together ? " together" : " one by one"));
      CurrentTab = c.tab;
      plat::SetGadgetState(kTuningPanel, c.tab);
      FocusedMapId = c.grid;
      FollowingCursor = 0;
      std::fill(c.map->markLayer.begin(), c.map->markLayer.end(), kColourWhite);
      c.map->markLayer[static_cast<std::size_t>(c.cell)] = kColourMarked;
      c.map->values[static_cast<std::size_t>(c.cell)] = 7;
      plat::test::SendKeyToGadget(c.field, '9');
      Pump();
      ASSERT_EQ(plat::GetGadgetText(c.field), "9");
      ASSERT_TRUE(plat::test::ArriveClick(c.field));
      if (!together) Pump();
      for (const char* k = c.keys; *k != 0; ++k) {
        ASSERT_TRUE(plat::test::ArriveKey(*k));
        if (!together) Pump();
      }
      ASSERT_TRUE(plat::test::ArriveKey(plat::KeyReturn));
      if (together) {
        EXPECT_GT(plat::test::HeldInputCount(), 0);
      }
      Pump();
      EXPECT_EQ(plat::test::HeldInputCount(), 0);
      EXPECT_EQ(c.map->values[static_cast<std::size_t>(c.cell)], c.value);
      EXPECT_EQ(plat::GetGadgetText(c.field), "");
    }
  }
  EXPECT_TRUE(plat::test::AskedBoxes().empty());
}

// The value fields of a map tab, of the page's two groups and of the idle rpm curve (kept in
// tens): the user clicks into the number typed and puts a digit there, a "-" there is refused
// (a sign only stands in front); Return sets the number the field shows.
TEST_F(SensorPageTest, InputFieldsTakeADigitPutInsideTheNumber) {
  RegisterTuningKeys();
  plat::test::ClearAskedBoxes();
  const auto onlyMarked = [](auto& table, std::size_t cell) {
    std::fill(table.markLayer.begin(), table.markLayer.end(), kColourWhite);
    table.markLayer[cell] = kColourMarked;
    table.values[cell] = 7;
    return &table.values[cell];
  };
  struct Case {
    const char* name;
    int tab;
    int grid;       // FocusedMapId
    int field;
    std::function<int32_t*()> ready;   // marks the one cell, gives its value
    const char* typed;
    int caret;      // the click into the typed number
    const char* inside;
    const char* shown;
    int32_t value;
    Lines sent;
  };
  const Case cases[] = {
      {"injection tab", kTabInjection, 1, 1223, [&] { return onlyMarked(injectionMap, 37); }, "15", 1, "-0", "105",
       105, {"inj037+105"}},
      {"sensor page, upper group", kTabSet3, 30, 798, [&] { return onlyMarked(waterSensorCal, 3); }, "100", 1, "-2",
       "1200", 1200, {}},
      {"sensor page, lower group", kTabSet3, 34, 832, [&] { return onlyMarked(exhaustSensorCal, 1); }, "45", 1, "0",
       "405", 405, {}},
      {"idle rpm in tens", kTabWarmup, 20, 1178, [&] { return onlyMarked(idleRpmCurve, 2); }, "95", 1, "0-", "905", 900,
       {"idr002+090"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CurrentTab = c.tab;
    FocusedMapId = c.grid;
    FollowingCursor = 0;
    const int32_t* value = c.ready();
    SentLines();
    plat::test::FocusGadget(c.field);
    Pump();
    const auto type = [&c](const char* keys) {
      for (const char* k = keys; *k != 0; ++k) {
        plat::test::SendKeyToGadget(c.field, *k == '-' ? plat::KeyMinus : *k);
        Pump();
      }
    };
    type(c.typed);
    plat::test::SetStringFieldCaret(c.field, c.caret);
    type(c.inside);
    EXPECT_EQ(plat::GetGadgetText(c.field), c.shown);
    EXPECT_EQ(plat::GetStringFieldCaret(c.field), c.caret + 1);
    plat::test::SendKeyToGadget(c.field, plat::KeyReturn);
    Pump();
    EXPECT_EQ(*value, c.value);
    EXPECT_EQ(plat::GetGadgetText(c.field), "");
    EXPECT_EQ(SentLines(), c.sent);
  }
  EXPECT_TRUE(plat::test::AskedBoxes().empty());
}

// Two sensors' entries set in a row: a click on the water sensor's high-point millivolts, the
// value and Return, then a click on the air sensor's low-point value, its value and Return, one
// at a time or all arriving while the program is busy. Each click marks the entry under its own
// position, so both ways set the same two entries.
TEST_F(SensorPageTest, ClicksInABurstSetTheEntriesTheyWereMadeOn) {
  RegisterTuningKeys();
  plat::test::ClearAskedBoxes();
  for (const bool burst : {false, true}) {
    SCOPED_TRACE(burst ? "in one burst" : "one by one");
    CurrentTab = kTabSet3;
    FollowingCursor = 0;
    for (MapTable* t : {&waterSensorCal, &airSensorCal}) {
      for (std::size_t c = 0; c < 4; ++c) t->values[c] = static_cast<int32_t>(100 * (c + 1));
    }
    const auto arrive = [burst](const std::function<bool()>& act) {
      EXPECT_TRUE(act());
      if (!burst) Pump();
    };
    const auto setEntry = [&arrive](int table, int x, int y, const char* keys) {
      arrive([=] { return plat::test::ArriveClick(table, x, y); });
      for (const char* k = keys; *k != 0; ++k) arrive([k] { return plat::test::ArriveKey(*k); });
      arrive([] { return plat::test::ArriveKey(plat::KeyReturn); });
    };
    setEntry(756, 60, 30, "800");   // right column, lower row: the high point's millivolts
    setEntry(766, 5, 5, "20");      // left column, upper row: the low point's value
    Pump();
    EXPECT_EQ(plat::test::HeldInputCount(), 0);
    const auto entries = [](const MapTable& t) { return std::vector<int32_t>(t.values.begin(), t.values.begin() + 4); };
    EXPECT_EQ(entries(waterSensorCal), (std::vector<int32_t>{100, 200, 800, 400}));
    EXPECT_EQ(entries(airSensorCal), (std::vector<int32_t>{100, 20, 300, 400}));
    EXPECT_EQ(airSensorCal.markLayer[1], kColourMarked);
    EXPECT_EQ(MarkedCells(waterSensorCal, kColourWhite), 4);
  }
  EXPECT_TRUE(plat::test::AskedBoxes().empty());
}

TEST_F(SensorPageTest, EachQuarterOfATableIsItsEntry) {
  struct Case {
    int x, y;
    int cell;
  };
  // Value column left, millivolts right; the low point ("VL") above the high ("VH").
  const Case cases[] = {{5, 5, 1}, {35, 15, 1}, {5, 35, 0}, {45, 5, 3}, {79, 40, 2}, {-20, 200, 0}};
  for (int i = 0; i < 7; ++i) {
    for (const Case& k : cases) {
      ClickAt(kTableGadgets[i], k.x, k.y, plat::LeftClick);
      EXPECT_EQ(kTables[i]->markLayer[static_cast<std::size_t>(k.cell)], kColourMarked)
          << kTableGadgets[i] << " at " << k.x << "," << k.y;
      EXPECT_EQ(FocusedMapId, 30 + i);
    }
  }
}

TEST_F(SensorPageTest, RightClickMarksGreenAndLeavesTheFocus) {
  waterSensorCal.markLayer[3] = kColourMarked;
  // The focus in the other group's field, which a left click on this table would leave.
  plat::SetActiveGadget(832);
  plat::SetGadgetText(798, "55");
  ClickAt(800, 10, 30, plat::RightClick);
  EXPECT_EQ(FocusedMapId, 34);
  EXPECT_EQ(exhaustSensorCal.markLayer[0], kColourSensorRightMark);
  EXPECT_EQ(MarkedCells(exhaustSensorCal, kColourWhite), 3);
  EXPECT_EQ(MarkedCells(waterSensorCal, kColourWhite), 4);
  EXPECT_EQ(HelpTopic, "Setup3.htm");
  ClickAt(756, 10, 5, plat::RightClick);
  EXPECT_EQ(waterSensorCal.markLayer[1], kColourSensorRightMark);
  EXPECT_EQ(MarkedCells(exhaustSensorCal, kColourWhite), 4);
  EXPECT_EQ(plat::ActiveGadget(TuningWindowNo), 832);
  EXPECT_EQ(plat::GetGadgetText(798), "55");
  EXPECT_TRUE(plat::test::ShownPopups().empty());

  // Other events of a table change nothing but the focused grid.
  Click(766, plat::LeftDoubleClick);
  EXPECT_EQ(FocusedMapId, 31);
  EXPECT_EQ(waterSensorCal.markLayer[1], kColourSensorRightMark);
}

TEST_F(SensorPageTest, UpperButtonSendsItsFourSensorsAndStoreCal1WithoutCrRun) {
  SetSensorLowPoint(boostSensorCal, 10, 400);
  SetSensorHighPoint(boostSensorCal, 250, 4600);
  SetSensorLowPoint(waterSensorCal, 20, 3500);
  SetSensorHighPoint(waterSensorCal, 110, 600);
  SetSensorLowPoint(airSensorCal, 0, 3900);
  SetSensorHighPoint(airSensorCal, 80, 900);
  SetSensorLowPoint(tpsSensorCal, 0, 450);
  SetSensorHighPoint(tpsSensorCal, 100, 4550);
  SetSensorLowPoint(exhaustSensorCal, 1, 1);   // the lower group stays out
  engineLoadType = 0;
  const int32_t maxKpaBefore = maxLoadKpa;
  Click(795);
  const std::string bytes = SentBytes();
  const std::string store = "Store Cal1\n\r";
  ASSERT_GE(bytes.size(), store.size());
  EXPECT_EQ(bytes.substr(bytes.size() - store.size()), store);   // nothing after it
  const Lines lines = test::SentLinesOf(bytes);
  EXPECT_EQ(lines, (Lines{"delay Data", "bc100100400", "bc202504600", "wc100203500", "wc201100600", "ac100003900",
                          "ac200800900", "tc100000450", "tc201004550", "Store Cal1"}));
  // The new boost calibration rescales the load axes.
  EXPECT_NE(maxLoadKpa, maxKpaBefore);
}

TEST_F(SensorPageTest, LowerButtonSendsItsThreeSensorsAndStoreCal2) {
  SetSensorLowPoint(exhaustSensorCal, 0, 50);
  SetSensorHighPoint(exhaustSensorCal, 1000, 4950);
  SetSensorLowPoint(intercoolerSensorCal, 20, 3000);
  SetSensorHighPoint(intercoolerSensorCal, 100, 800);
  SetSensorLowPoint(altitudeSensorCal, 0, 4000);
  SetSensorHighPoint(altitudeSensorCal, 3000, 1000);
  Click(829);
  EXPECT_EQ(SentLines(), (Lines{"delay Data", "ec100000050", "ec210004950", "it100203000", "it201000800",
                                "at100004000", "at230001000", "Store Cal2"}));
  Click(829, plat::RightClick);
  EXPECT_EQ(SentLines(), Lines{});
}

}  // namespace
}  // namespace k29
