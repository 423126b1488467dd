// The setup pages end to end: the program connected to the simulated ECU, its tuning
// window running; a user changes fields on every setup page and presses the eleven
// "send to ECU" buttons. Afterwards the ECU holds what the program holds.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/calibration.h"
#include "core/map_catalogue.h"
#include "core/program_state.h"
#include "core/startup.h"
#include "core/window_loop.h"
#include "ecu-sim/ecu_sim.h"
#include "ecu_link/link_state.h"
#include "ecu_link/switch_words.h"
#include "platform/test_hooks.h"
#include "platform/ui.h"
#include "support/program_fixture.h"
#include "support/sim_program_fixture.h"
#include "tuning/setup_fields.h"
#include "tuning/tuning_loop.h"
#include "tuning/tuning_state.h"
#include "tuning/tuning_window.h"
#include "tuning/tuning_window_timer.h"

namespace k29 {
namespace {

class SetupOverSimulatedEcu : public testing::ProgramOnSimulatedEcuTest {};

ecusim::EcuSim* gSim = nullptr;
bool gStoredBoth = false;

// User actions; the window's loop takes each queued event before any timer tick.
void SpinTo(int gadget, int state) {
  const bool fromBelow = state > plat::GetGadgetState(gadget) || state == 0;
  plat::SetGadgetState(gadget, fromBelow ? state - 1 : state + 1);
  plat::test::ClickSpinArrow(gadget, fromBelow);
}
void SlideTo(int gadget, int state) {
  plat::SetGadgetState(gadget, state == 0 ? 1 : state - 1);
  plat::test::ChangeGadgetState(gadget, state);
}
void Click(int gadget) { plat::test::ClickGadget(gadget); }
void ShowTab(int tab) { plat::SetGadgetState(kTuningPanel, tab); }

// The spins and boxes the user changes, page by page.
constexpr int kChangedAtOnce[] = {614, 1366, 1379, 600, 631, 544, 566, 568, 1171, 1320, 1351, 1071, 1117, 1111, 1105};

int gWaitsLeft = 0;

// Runs at every wait until the last store command arrived (the loop takes the queued
// clicks in between), then closes the window.
void WaitForStoresThenClose() {
  gStoredBoth = gSim->WaitForLine("Store Cal1", 0) && gSim->WaitForLine("Store Cal2", 0);
  if (!gStoredBoth && --gWaitsLeft > 0) {
    plat::test::AtWait(0, WaitForStoresThenClose);
    return;
  }
  plat::test::PressCloseBox(TuningWindowNo);
}

void PressTheButtons() {
  for (int b : {982, 991, 1006}) Click(b);
  ShowTab(kTabSet1);
  for (int b : {933, 952, 955}) Click(b);
  ShowTab(kTabSet2);
  for (int b : {859, 867, 886}) Click(b);
  ShowTab(kTabSet3);
  // Values typed into the sensor page and confirmed.
  SetSensorLowPoint(waterSensorCal, 15, 3700);
  SetSensorHighPoint(altitudeSensorCal, 2500, 1200);
  for (int b : {795, 829}) Click(b);
  plat::test::AtWait(0, WaitForStoresThenClose);
}

void ChangeEveryPage() {
  ShowTab(kTabBoostPwm);
  Click(484);
  SpinTo(614, 20);
  SpinTo(1366, 30);
  SpinTo(1379, 50);
  ShowTab(kTabLambda);
  Click(513);
  SpinTo(600, 15);
  SpinTo(631, 30);
  ShowTab(kTabIdleWot);
  Click(543);
  SpinTo(544, 70);
  SpinTo(566, 35);
  SpinTo(568, 12);
  Click(1409);
  ShowTab(kTabWarmup);
  Click(1142);
  SpinTo(1171, 120);
  SpinTo(1320, 5);
  SpinTo(1351, 20);
  ShowTab(kTabAccel);
  Click(1074);
  SpinTo(1071, 6);
  SpinTo(1117, 20);
  SpinTo(1111, 3);
  SpinTo(1105, 40);
  ShowTab(kTabSwitch);
  Click(980);
  Click(1015);
  SpinTo(1020, 25);
  SpinTo(1007, 60);
  SpinTo(1009, 20);
  SpinTo(1387, 1);
  ShowTab(kTabSet1);
  SlideTo(911, 75);
  SlideTo(899, 8);
  SlideTo(943, 20);
  SpinTo(923, 80);
  Click(929);
  SpinTo(958, 15);
  Click(970);
  SpinTo(1299, 12);
  ShowTab(kTabSet2);
  SpinTo(838, 180);
  SpinTo(842, 9);
  SpinTo(1255, 30);
  SpinTo(1258, 20);
  SpinTo(869, 7);
  SpinTo(877, 45);
  Click(879);
  SpinTo(890, 12);
  Click(1209);
  Click(1403);
  ShowTab(kTabSwitch);
  plat::test::AtWait(0, PressTheButtons);
}

TEST_F(SetupOverSimulatedEcu, EveryGroupReachesTheEcuAsTheProgramHoldsIt) {
  ASSERT_TRUE(StartUp());
  ASSERT_EQ(EcuConnected, 1);
  gSim = &sim_;
  gStoredBoth = false;
  gWaitsLeft = 200;
  const int32_t revLimitBefore = revLimitRpm;
  plat::test::AtWait(0, ChangeEveryPage);
  RunTuningWindow(LauncherWindowNo);
  gSim = nullptr;
  if (!gStoredBoth) {
    const std::vector<std::string> got = sim_.ReceivedLines();
    std::string tail;
    for (std::size_t i = got.size() > 40 ? got.size() - 40 : 0; i < got.size(); ++i) tail += got[i] + " | ";
    FAIL() << "the ECU did not get both store commands; last lines: " << tail;
  }

  // The user's changes are in the program ...
  EXPECT_EQ(revLimitRpm, 7500);
  EXPECT_NE(revLimitRpm, revLimitBefore);
  EXPECT_EQ(crankInjection, 35);
  EXPECT_EQ(knockGain, 33);
  EXPECT_EQ(rpmRangeHigh, 1);
  // ... and the ECU holds the same: every line of the nine groups,
  for (const SendGroup& g : SetupSendGroups()) {
    if (g.tab == kTabSet3) continue;
    for (const SendGroupLine& line : g.lines) {
      if (line.form == SendForm::Plain) {
        for (const SwitchWordRow& row : SwitchWordTable()) {
          if (row.tag == line.tag) {
            EXPECT_EQ(sim_.Value(line.tag), PackedSwitchWord(row)) << line.tag;
          }
        }
      } else {
        EXPECT_EQ(sim_.Value(line.tag), MemberLineValue(*FindMemberByTag(line.tag))) << g.button << " " << line.tag;
      }
    }
  }
  // the fields sent at once,
  for (int gadget : kChangedAtOnce) {
    const CalibrationMember& m = SetupFieldMember(*FindSetupField(gadget));
    EXPECT_EQ(sim_.Value(std::string(m.tag)), MemberValue(m)) << gadget;
  }
  // and the fourteen sensor pairs, each group closed by its store command.
  for (const std::string prefix : {"bc", "wc", "ac", "tc", "ec", "it", "at"}) {
    const MapTable& s = *FindSensorByPairTag(prefix + "1")->map;
    EXPECT_EQ(sim_.Pair(prefix + "1"), std::make_pair(SensorLowValue(s), SensorLowMv(s))) << prefix;
    EXPECT_EQ(sim_.Pair(prefix + "2"), std::make_pair(SensorHighValue(s), SensorHighMv(s))) << prefix;
  }
  EXPECT_EQ(sim_.Pair("wc1"), std::make_pair(15, 3700));
  EXPECT_EQ(sim_.Pair("at2"), std::make_pair(2500, 1200));
  const std::vector<std::string> lines = sim_.ReceivedLines();
  int stores = 0;
  for (const std::string& l : lines) stores += l == "Store Cal1" || l == "Store Cal2" ? 1 : 0;
  EXPECT_EQ(stores, 2);
}

}  // namespace
}  // namespace k29
