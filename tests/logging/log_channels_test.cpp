// The log channel catalogue, the sixteen log slots, the channel popup menu, the copy
// of the live values into the channels and the slot value texts.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/calibration.h"
#include "ecu_link/live_values.h"
#include "logging/log_channels.h"
#include "platform/test_hooks.h"
#include "platform/ui.h"
#include "support/toolkit_fixture.h"

namespace k29 {
namespace {

// Pins down the log channel catalogue, the sixteen slots that point into it, and the menu, gadgets
// and texts built on both. Slots hold pointers to catalogue records, so a value copied into a
// record is at once the value of the slots showing that channel. The menu id ties the parts
// together: it finds a record, names its popup entry and carries its check mark. Catalogue, slots,
// Live and firmwareVersion are globals, so the fixture sets them up before each test and resets
// the last two afterwards.
class LogChannels : public testing::FreshToolkitTest {
 protected:
  void SetUp() override {
    FreshToolkitTest::SetUp();
    Live = LiveValues{};
    firmwareVersion = 0;
    // The records are set up before the slots, because the slots point at catalogue records rather
    // than hold copies of them.
    InitLogChannelRecords();
    SetStartupLogSlots();
  }
  void TearDown() override {
    FreshToolkitTest::TearDown();
    Live = LiveValues{};
    Live.tpsPercent = 0;
    firmwareVersion = 0;
  }
};

const LogChannelRecord& Named(const std::string& name) {
  for (const LogChannelRecord& r : LogChannelRecords) {
    if (r.name == name) return r;
  }
  // ADD_FAILURE marks the test failed but does not stop it, so a valid record still has to be
  // returned. Checks that follow then compare against RPM, the first record, and may fail as well.
  ADD_FAILURE() << "no channel " << name;
  return LogChannelRecords[0];
}

std::vector<std::string> SlotNames() {
  std::vector<std::string> names;
  // Slots count from 1, so the returned list is shifted by one: slot 3 is names[2] and slot 14 is
  // names[13], which is how the expected lists are indexed.
  for (int k = 1; k <= kLogSlotCount; ++k) names.push_back(logSlots[static_cast<size_t>(k)]->name);
  return names;
}

TEST_F(LogChannels, CatalogueHoldsFortyFiveRecordsInMenuIdOrder) {
  ASSERT_EQ(LogChannelRecords.size(), 45u);
  for (size_t i = 0; i < LogChannelRecords.size(); ++i) {
    const LogChannelRecord& r = LogChannelRecords[i];
    EXPECT_EQ(r.menuId, static_cast<int32_t>(2729 + i));
    EXPECT_LT(r.minValue, r.maxValue) << r.name;
    EXPECT_GE(r.decimals, 0);
    EXPECT_LE(r.decimals, 3);
    // Comparing addresses shows that the lookup returns the catalogue record itself. Code that
    // sets a value through the returned pointer depends on that, as the copy test does for HP and
    // Nm.
    EXPECT_EQ(FindLogChannel(r.menuId), &r);
  }
  // With 45 records from 2729 the last id is 2773, so these are the neighbours on both sides. 2774
  // is also the popup's default entry, which must not resolve to a channel.
  EXPECT_EQ(FindLogChannel(2728), nullptr);
  EXPECT_EQ(FindLogChannel(2774), nullptr);

  struct Row {
    const char* name;
    const char* unit;
    int32_t menuId, minValue, maxValue, decimals;
  };
  // Limits are in the same scaled integers as the values: A/F runs from 100 to 200 with one
  // decimal, which reads as 10.0 to 20.0, and ih ends at 2.000.
  const Row rows[] = {
      {"RPM", "", 2729, 0, 8000, 0},          {"A/F", "", 2730, 100, 200, 1},
      {"TPS", "%", 2732, -5, 105, 0},         {"Inj Time", "ms", 2737, 0, 2500, 2},
      {"Ign Knock", "deg", 2744, -10, 10, 0}, {"rpm count", "", 2758, 127, 137, 0},
      {"ITC Temp", "deg", 2759, 0, 60, 0},    {"inj lam", "ms", 2760, -300, 300, 2},
      {"inj lam%", "%", 2761, -30, 30, 0},    {"ACC", "", 2764, -1000, 1000, 2},
      {"HP", "", 2768, 0, 500, 0},            {"Nm", "", 2769, 0, 600, 0},
      {"ip", "mA", 2770, -200, 400, 2},       {"ri", "Ohm", 2771, 0, 200, 0},
      {"ih", "A", 2772, 0, 2000, 3},          {"pwm_heat", "", 2773, 0, 255, 0},
  };
  for (const Row& row : rows) {
    const LogChannelRecord& r = Named(row.name);
    EXPECT_EQ(r.unit, row.unit) << row.name;
    EXPECT_EQ(r.menuId, row.menuId) << row.name;
    EXPECT_EQ(r.minValue, row.minValue) << row.name;
    EXPECT_EQ(r.maxValue, row.maxValue) << row.name;
    EXPECT_EQ(r.decimals, row.decimals) << row.name;
  }
}

TEST_F(LogChannels, StartupAndDefaultSlotSetsDifferInSlotsThreeAndFourteen) {
  const std::vector<std::string> startup = {"RPM",      "A/F",      "km/h",    "TPS",      "Boost",      "Target Bst",
                                            "Bst PWM",  "Bst MAP",  "Inj Time", "Inj Duty", "Inj ACC",    "Air Temp",
                                            "Ign Time", "Knock peak", "Ign Knock", "Wat Temp"};
  EXPECT_EQ(SlotNames(), startup);
  EXPECT_EQ(logSlots[1], &LogChannelRecords[0]);   // a reference into the catalogue, not a copy

  SetDefaultLogValueSlots();
  std::vector<std::string> defaults = startup;
  defaults[2] = "Load";
  defaults[13] = "Knock";
  EXPECT_EQ(SlotNames(), defaults);

  SetStartupLogSlots();
  EXPECT_EQ(SlotNames(), startup);
}

TEST_F(LogChannels, EachSlotOwnsFourGadgetsAndItsColours) {
  for (int k = 1; k <= 16; ++k) {
    const LogSlotGadgets& g = kLogSlotGadgets[static_cast<size_t>(k)];
    // Two id ranges have a gap: the check boxes go from 1615 for slot 8 to 1617 for slot 9, and
    // the buttons from 1645 for slot 14 to 1647 for slot 15.
    const int checkBox = k <= 8 ? 1607 + k : 1608 + k;
    const int button = k <= 14 ? 1631 + k : 1632 + k;
    EXPECT_EQ(g.checkBox, checkBox) << k;
    EXPECT_EQ(g.channelButton, button) << k;
    EXPECT_EQ(g.valueText, 1591 + k) << k;
    EXPECT_EQ(g.swatch, 1648 + k) << k;
    EXPECT_EQ(std::string(g.traceKey), "log_" + std::to_string(k) + "_on");
    for (int gadget : {g.checkBox, g.channelButton, g.valueText, g.swatch}) EXPECT_EQ(LogSlotOfGadget(gadget), k);
  }
  // The ids in the two gaps, and 0, belong to no slot. The answer 0 is unambiguous because slots
  // start at 1.
  EXPECT_EQ(LogSlotOfGadget(1616), 0);
  EXPECT_EQ(LogSlotOfGadget(1646), 0);
  EXPECT_EQ(LogSlotOfGadget(0), 0);

  // Colours follow the position in the graph field: slots 1, 5, 9, 13 share one.
  const uint32_t legend[4] = {0x400040, 0xFF0000, 0x0000FF, 0x008000};
  const uint32_t trace[4] = {0x000000, 0xFF0009, 0x0000FF, 0x008000};
  // Slot 6, for example, gives (6 - 1) % 4 = 1, so its legend is 0xFF0000 and its trace 0xFF0009.
  // The two tables differ in their first two entries.
  for (int k = 1; k <= 16; ++k) {
    EXPECT_EQ(LogSlotLegendColour(k), legend[(k - 1) % 4]) << k;
    EXPECT_EQ(LogSlotTraceColour(k), trace[(k - 1) % 4]) << k;
  }
}

TEST_F(LogChannels, PopupOffersFortyTwoChannelsThenDefaultAndHelp) {
  CreateLogChannelPopupMenu();
  ASSERT_TRUE(plat::IsMenu(kLogChannelPopupMenu));
  const std::vector<std::string> popupOrder = {
      "RPM",       "A/F",        "Load",      "TPS",        "Boost",    "Target Bst", "Bst PWM",  "Bst MAP",
      "Inj Time",  "Inj Duty",   "Inj ACC",   "Air Temp",   "ITC Temp", "Ign Time",   "Ign Meas", "Knock",
      "Ign Knock", "Wat Temp",   "km/h",      "km/h corr",  "ECU Temp", "A/F MAP",    "Exh Temp", "Gear",
      "Gear Index", "rpm acc",   "TPS acc",   "MAP acc",    "Knock avr", "Knock peak", "rpm count", "inj lam%",
      "lam dif",   "Idle PWM",   "ACC",       "inj wu",     "ign launch", "ign spin",  "ip",       "ih",
      "ri",        "pwm_heat"};
  ASSERT_EQ(popupOrder.size(), 42u);
  const std::vector<int> items = plat::PopupMenuItems(kLogChannelPopupMenu);
  // The 42 channels are followed by a separator, the default entry, another separator and Help,
  // which makes 46. Separators are listed with id 0.
  ASSERT_EQ(items.size(), 46u);
  for (size_t i = 0; i < popupOrder.size(); ++i) {
    EXPECT_EQ(plat::GetMenuItemText(kLogChannelPopupMenu, items[i]), popupOrder[i] + " Value") << i;
    EXPECT_EQ(items[i], Named(popupOrder[i]).menuId) << i;
  }
  EXPECT_EQ(std::vector<int>(items.begin() + 42, items.end()), (std::vector<int>{0, 2774, 0, 2696}));
  EXPECT_EQ(plat::GetMenuItemText(kLogChannelPopupMenu, 2774), "default Log Value");
  EXPECT_EQ(plat::GetMenuItemText(kLogChannelPopupMenu, 2696), "Help");
  for (int absent : {2760, 2768, 2769}) EXPECT_EQ(plat::GetMenuItemText(kLogChannelPopupMenu, absent), "");

  // Building it again replaces the old menu instead of adding to it.
  CreateLogChannelPopupMenu();
  EXPECT_EQ(plat::PopupMenuItems(kLogChannelPopupMenu).size(), 46u);
}

int CheckedChannelItems() {
  int count = 0;
  for (int id = 2729; id <= 2773; ++id) count += plat::IsMenuItemChecked(kLogChannelPopupMenu, id) ? 1 : 0;
  return count;
}

TEST_F(LogChannels, ChecksMarkExactlyTheChannelsInTheSlots) {
  CreateLogChannelPopupMenu();
  RefreshLogChannelMenuChecks();
  EXPECT_EQ(CheckedChannelItems(), 16);
  EXPECT_TRUE(plat::IsMenuItemChecked(kLogChannelPopupMenu, 2746));    // km/h in slot 3
  EXPECT_FALSE(plat::IsMenuItemChecked(kLogChannelPopupMenu, 2731));   // Load is in no slot

  // Slot 3 takes the channel of slot 1: km/h loses its mark, RPM keeps one.
  logSlots[3] = logSlots[1];
  // The refresh has to clear old marks as well as set new ones. Sixteen slots now name fifteen
  // different channels, since RPM fills two of them.
  RefreshLogChannelMenuChecks();
  EXPECT_EQ(CheckedChannelItems(), 15);
  EXPECT_FALSE(plat::IsMenuItemChecked(kLogChannelPopupMenu, 2746));
  EXPECT_TRUE(plat::IsMenuItemChecked(kLogChannelPopupMenu, 2729));
}

TEST_F(LogChannels, InjLambdaPercentFollowsTheFirmwareRule) {
  struct Case {
    int32_t injTime, injCalcTime, corr, firmware, expected;
  };
  // Up to firmware 20 the percentage is corr * 100 / injCalcTime: 25 * 100 / 500 = 5, and -7 * 100
  // / 300 = -2.33 becomes -2. The product needs more than 32 bits: INT32_MIN * 100 / -1 is far
  // above INT32_MAX and is limited to it.
  const Case cases[] = {
      {0, 500, 25, 20, 0},         // no injection: 0 whatever the correction
      {-3, 500, 25, 21, 0},
      {100, 0, 25, 20, 0},         // nothing to divide by
      {100, 500, 25, 20, 5},
      {100, 300, -7, 20, -2},      // truncated toward zero
      {100, 0, 12, 21, 12},        // above 20 the ECU already sends percent
      {100, 500, 25, 21, 25},
      {100, -1, INT32_MIN, 20, INT32_MAX},   // values from a log: no overflow
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InjLambdaPercentChannel(c.injTime, c.injCalcTime, c.corr, c.firmware), c.expected)
        << c.injTime << " " << c.injCalcTime << " " << c.corr << " " << c.firmware;
  }
}

TEST_F(LogChannels, CopyTakesEachSourceUnchangedAndLeavesPowerChannelsAlone) {
  Live.engineRpm = 9100;            // beyond the chart range: copied as it is
  Live.afr = 147;
  Live.probeHeaterCurrent = 1500;
  Live.probeResistance = 80;
  Live.injLambdaCorr = 25;
  Live.injCalcTime = 500;
  Live.injTime = 610;
  Live.gearSpeed = 1234;
  Live.ignKnockRetard = -4;
  Live.injDutyPercent = 85;
  Live.tpsPercent = 150;
  firmwareVersion = 20;
  LogChannelRecord* hp = FindLogChannel(2768);
  LogChannelRecord* nm = FindLogChannel(2769);
  // HP and Nm get marker values first, so that a copy which touched them, even with 0, would show.
  hp->value = 77;
  nm->value = 88;

  CopyLiveValuesToLogChannels();
  EXPECT_EQ(Named("RPM").value, 9100);
  EXPECT_EQ(Named("A/F").value, 147);
  EXPECT_EQ(Named("ih").value, 1500);
  EXPECT_EQ(Named("ri").value, 80);
  EXPECT_EQ(Named("Inj Time").value, 610);
  EXPECT_EQ(Named("km/h corr").value, 1234);
  EXPECT_EQ(Named("TPS").value, 150);
  EXPECT_EQ(Named("Ign Knock").value, -4);
  EXPECT_EQ(Named("Inj Duty").value, 85);
  EXPECT_EQ(Named("inj lam").value, 25);
  EXPECT_EQ(Named("inj lam%").value, 5);
  EXPECT_EQ(hp->value, 77);
  EXPECT_EQ(nm->value, 88);

  // "ACC" rounds the float acceleration to the nearest integer, halves to even.
  const std::pair<float, int32_t> acc[] = {{12.5f, 12}, {13.5f, 14}, {-2.5f, -2}, {7.6f, 8}, {-0.4f, 0}};
  for (const auto& [in, out] : acc) {
    Live.acceleration = in;
    CopyLiveValuesToLogChannels();
    EXPECT_EQ(Named("ACC").value, out) << in;
  }
}

TEST_F(LogChannels, SlotValueTextUsesTheChannelDecimals) {
  struct Case {
    int32_t value, decimals;
    const char* text;
  };
  // The text is the value divided by ten to the number of decimals, with that many digits kept:
  // 1500 with 3 gives 1.500. The sign must survive when the whole part is 0, as in -50 with 2.
  const Case cases[] = {
      {147, 1, "14.7"}, {875, 2, "8.75"}, {1500, 3, "1.500"}, {0, 0, "0"},   {-50, 2, "-0.50"},
      {-5, 0, "-5"},    {8000, 0, "8000"}, {0, 2, "0.00"},     {1, 3, "0.001"}, {-1000, 2, "-10.00"},
  };
  for (const Case& c : cases) EXPECT_EQ(LogChannelValueText(c.value, c.decimals), c.text) << c.value;

  ASSERT_NE(plat::OpenWindow(9, 0, 0, 200, 100, "log", plat::WindowInvisible), 0);
  ASSERT_TRUE(plat::TextGadget(1594, 0, 0, 80, 20, "old"));
  // Works on a copy of the record, so the changed value and the 4 decimals do not reach the shared
  // catalogue.
  LogChannelRecord ih = *FindLogChannel(2772);
  ih.value = 1500;
  RefreshLogSlotValue(1594, ih);
  EXPECT_EQ(plat::GetGadgetText(1594), "1.500");
  ih.decimals = 4;   // no catalogue record has it: the text stays
  RefreshLogSlotValue(1594, ih);
  EXPECT_EQ(plat::GetGadgetText(1594), "1.500");
}

}  // namespace
}  // namespace k29
