// The setup fields and "send to ECU" buttons of the tuning window as a user works them:
// each change goes through the gadget and the window's dispatch; the pseudo-terminal
// behind COM1 records every line that reaches the ECU's end.
#include "tuning/setup_handlers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/calibration.h"
#include "core/calibration_snapshot.h"
#include "core/map_catalogue.h"
#include "core/map_file.h"
#include "core/program_state.h"
#include "core/startup.h"
#include "core/window_loop.h"
#include "ecu_link/link_state.h"
#include "ecu_link/senders.h"
#include "ecu_link/serial_port.h"
#include "ecu_link/switch_words.h"
#include "platform/test_hooks.h"
#include "platform/ui.h"
#include "support/map_file_tail.h"
#include "tuning/setup_page_fixture.h"
#include "tuning/axis_scales.h"
#include "tuning/setup_fields.h"
#include "tuning/tuning_loop.h"
#include "tuning/tuning_state.h"
#include "tuning/tuning_window.h"
#include "tuning/tuning_window_timer.h"

namespace k29 {
namespace {

using test::Lines;
using test::SetupPageTest;

// "sws*", "sw2*", "sw3*" stand for that SwitchWord as the flags pack now.
Lines Expand(const Lines& lines) {
  Lines out;
  for (const std::string& l : lines) {
    if (l.size() == 4 && l.back() == '*') {
      for (const SwitchWordRow& row : SwitchWordTable()) {
        if (row.tag == l.substr(0, 3)) out.push_back(l.substr(0, 3) + std::to_string(PackedSwitchWord(row)));
      }
    } else {
      out.push_back(l);
    }
  }
  return out;
}

int32_t Member(const char* name) { return MemberValue(*FindMemberByName(name)); }

enum class Act { Spin, Slide, Click };

struct FieldCase {
  const char* what;
  Act act;
  int gadget;
  int state;            // spin or track bar position
  const char* member;
  int32_t value;
  int textGadget;       // 0: no text checked
  const char* text;
  Lines lines;          // exactly what the ECU receives
  int flags;            // SwitchFlagsRefresh afterwards
  int reload;           // SetupReloadRequest afterwards
};

TEST_F(SetupPageTest, EachFieldStoresShowsAndSendsAsItsRowSays) {
  const FieldCase cases[] = {
      {"min PWM", Act::Spin, 1320, 2, "idleMinPwm", -20, 1320, "-20", {"imi-020"}, 0, 1},
      {"crank injection", Act::Spin, 566, 35, "crankInjection", 35, 566, "3.5", {"icr0035"}, 0, 0},
      {"crank ignition", Act::Spin, 568, 0, "crankIgnitionDeg", -5, 568, "-5", {"gcr-005"}, 0, 0},
      {"max. Ign ret.", Act::Spin, 1071, 12, "accMaxIgnRetard", -120, 1071, "-12", {"ida-120"}, 0, 0},
      {"decel retard", Act::Spin, 1076, 3, "decelMaxIgnRetard", -30, 1076, "-3", {"idm-030"}, 0, 0},
      {"Klima inj", Act::Spin, 1351, 7, "acInjection", 7, 1351, "0.07", {"kia0007"}, 0, 1},
      {"ALS max. Time", Act::Spin, 1111, 4, "alsMaxTimeMs", 4000, 1111, "4", {"ati4000"}, 0, 0},
      {"fuel cut rpm high", Act::Spin, 1117, 18, "fuelCutRpmHigh", 1800, 1117, "1800", {"rfh1800"}, 0, 0},
      {"boost PWM gear 3", Act::Spin, 1370, 25, "boostPwmGear3", 5, 1370, "5", {"bp3+005"}, 0, 1},
      {"boost PWM TPS 60%", Act::Spin, 1379, 0, "boostPwmTps60", -80, 1379, "-80", {"bts-080"}, 0, 1},
      {"boost control range", Act::Spin, 614, 12, "boostCtrlRangePct", 12, 614, "12", {"bcr+012"}, 0, 1},
      {"lambda start", Act::Spin, 631, 40, "lambdaCtrlStartDeg", 40, 631, "40", {"lca+040"}, 0, 1},
      {"WOT load", Act::Spin, 544, 80, "wotLoadPct", 80, 544, "80", {"wlo0080"}, 0, 0},
      {"Switch lambda range", Act::Spin, 1009, 9, "lambdaCtrlRangePct", 9, 1009, "9", {"lcr+009"}, 0, 1},
      {"Switch idle speed waits", Act::Spin, 1018, 7, "idleCtrlSpeed", 7, 1018, "7", {}, 0, 1},
      {"TPS Idle waits, no reload", Act::Spin, 1290, 4, "idleTpsPct", 4, 1290, "4", {}, 0, 0},
      {"Rev Limiter", Act::Slide, 911, 70, "revLimitRpm", 7000, 910, "7000 RPM", {}, 0, 0},
      {"overall Fuel", Act::Slide, 895, 5, "overallFuelCorrectionPct", -15, 894, "-15%", {}, 0, 0},
      {"max. Boost", Act::Slide, 943, 10, "emergencyMaxBoostKpa", 200, 942, "200 kPa", {}, 0, 0},
      {"water injection", Act::Spin, 931, 16, "waterInjectionKpa", 180, 931, "180", {}, 0, 0},
      {"injector trim", Act::Spin, 1303, 13, "injectorTrim3Pct", 3, 1303, "3", {}, 0, 0},
      {"engine volume", Act::Spin, 838, 223, "engineVolumeCcm", 2230, 838, "2230", {}, 0, 0},
      {"dwell", Act::Spin, 862, 35, "dwellTime", 35, 862, "3.5", {}, 0, 0},
      {"knock gain lowest code", Act::Spin, 1255, 63, "knockGain", 0, 1255, "2.00", {}, 0, 0},
      {"knock gain highest code", Act::Spin, 1255, 0, "knockGain", 63, 1255, "0.11", {}, 0, 0},
      {"knock frequency", Act::Spin, 1258, 63, "knockFrequency", 63, 1258, "19.98", {}, 0, 0},
      {"launch km/h", Act::Spin, 880, 12, "launchMaxSpeed", 120, 880, "12", {}, 0, 1},
      {"traction retard", Act::Spin, 890, 15, "tractionMaxIgnRetard", 150, 890, "15", {}, 0, 1},
      {"Zylinder 2", Act::Click, 1408, 0, "cylinder2On", -1, 0, "", {"sw3*"}, 0, 0},
      {"Klima on", Act::Click, 1384, 0, "acOn", -1, 0, "", {"sw3*"}, 1, 0},
      {"Boost Valve on", Act::Click, 484, 0, "boostValveOn", -1, 0, "", {"sw2*"}, 1, 0},
      {"Lam UEGO", Act::Click, 512, 0, "uegoLambdaSensor", -1, 0, "", {"sws*"}, 1, 0},
      {"Switch Rev Limiter waits", Act::Click, 993, 0, "revLimiterOn", -1, 0, "", {}, 1, 0},
      {"Set 1 Fan 1 waits", Act::Click, 925, 0, "fan1ControlOn", -1, 0, "", {}, 1, 0},
      {"learn speed slow", Act::Click, 590, 0, "lambdaLearnSpeed", 3, 0, "", {"lls+003"}, 1, 0},
      {"learn speed fast", Act::Click, 597, 0, "lambdaLearnSpeed", 1, 0, "", {"lls+001"}, 1, 0},
      {"coil type", Act::Click, 866, 0, "ignitionType", 4, 0, "", {}, 0, 0},
  };
  for (const FieldCase& k : cases) {
    SwitchFlagsRefresh = SetupReloadRequest = 0;
    const int32_t before = Member(k.member);
    // A check box shows its flag, as the refresh of its page leaves it.
    if (k.value == -1) plat::SetGadgetState(k.gadget, before == 1 ? 1 : 0);
    switch (k.act) {
      case Act::Spin: SpinTo(k.gadget, k.state); break;
      case Act::Slide: SlideTo(k.gadget, k.state); break;
      case Act::Click: Click(k.gadget); break;
    }
    // A check box stands for its new state, the opposite of what the flag was.
    const int32_t expected = k.value == -1 ? (before == 1 ? 0 : 1) : k.value;
    EXPECT_EQ(Member(k.member), expected) << k.what;
    if (k.textGadget != 0) {
      EXPECT_EQ(plat::GetGadgetText(k.textGadget), k.text) << k.what;
    }
    EXPECT_EQ(SentLines(), Expand(k.lines)) << k.what;
    EXPECT_EQ(SwitchFlagsRefresh, k.flags) << k.what;
    EXPECT_EQ(SetupReloadRequest, k.reload) << k.what;
  }
  EXPECT_EQ(MapChanged, 0);
}

TEST_F(SetupPageTest, FocusMovesOnlyWhereThePageSaysAndEmptiesTheInputField) {
  struct Case {
    int gadget;
    int state;
    int focus;   // gadget with the focus afterwards; 0: unchanged
  };
  const Case cases[] = {
      {614, 10, 479},    // Bst-PWM control spin
      {1366, 10, 0},     // Bst-PWM gear spin keeps it
      {600, 10, 519},    // Lambda
      {544, 60, 593},    // Idle/Wot
      {1183, 3, 0},      // WU: never
      {1068, 10, 1082},  // Acc/Dec
      {1020, 10, kTuningPanel},
      {923, 70, kTuningPanel},
      {838, 100, kTuningPanel},
      {1393, 2, 0},      // Set 2 sensor gains keep it
      {873, 90, 0},      // Launch keeps it
  };
  for (const Case& k : cases) {
    // The user works on the page that is shown.
    plat::SetGadgetState(kTuningPanel, FindSetupField(k.gadget)->tab);
    plat::SetActiveGadget(kExitButton);
    for (int field : {479, 519, 593, 1082}) plat::SetGadgetText(field, "12");
    SpinTo(k.gadget, k.state);
    const int expected = k.focus == 0 ? kExitButton : k.focus;
    EXPECT_EQ(plat::ActiveGadget(TuningWindowNo), expected) << k.gadget;
    if (k.focus != 0 && k.focus != kTuningPanel) {
      EXPECT_EQ(plat::GetGadgetText(k.focus), "") << k.gadget;
    }
  }
  SentLines();
}

TEST_F(SetupPageTest, FollowUpsOfSingleFields) {
  // The ignition limits become the ignition map's input range, and only its.
  const int32_t boostMin = boostPwmMap.valueMin, boostMax = boostPwmMap.valueMax;
  SlideTo(899, 10);
  EXPECT_EQ(maxIgnitionRetardDeg, -10);
  EXPECT_EQ(plat::GetGadgetText(898), "-10 Deg.");
  EXPECT_EQ(ignitionMap.valueMin, -10);
  SlideTo(903, 40);
  EXPECT_EQ(ignitionMap.valueMax, 40);
  EXPECT_EQ(ignitionMap.valueMin, -10);
  EXPECT_EQ(boostPwmMap.valueMin, boostMin);
  EXPECT_EQ(boostPwmMap.valueMax, boostMax);

  // "man PWM" mirrors into the "Switch" page's spin, beyond that spin's own range.
  SpinTo(1171, 200);
  EXPECT_EQ(idleManualPwm, 200);
  EXPECT_EQ(plat::GetGadgetText(1007), "200");
  EXPECT_EQ(plat::GetGadgetState(1007), 200);
  EXPECT_EQ(SentLines(), Lines{"ipm0200"});
  EXPECT_EQ(SetupReloadRequest, 0);

  // The rev range switches the rpm axes; the button sends the state.
  SpinTo(1387, 1);
  EXPECT_EQ(rpmRangeHigh, 1);
  EXPECT_EQ(plat::GetGadgetText(1387), "10000");
  const int32_t highTop = RpmAxisBreakpoints[kRpmAxisPoints - 1];
  SpinTo(1387, 0);
  EXPECT_EQ(plat::GetGadgetText(1387), "8000");
  EXPECT_LT(RpmAxisBreakpoints[kRpmAxisPoints - 1], highTop);
  EXPECT_EQ(SentLines(), Lines{});

  // MAP or MAF load hides or shows "cal. MAF".
  plat::DisableGadget(847, false);
  Click(847);
  EXPECT_EQ(engineLoadType, 1);
  EXPECT_FALSE(plat::IsGadgetHidden(848));
  Click(846);
  EXPECT_EQ(engineLoadType, 0);
  EXPECT_TRUE(plat::IsGadgetHidden(848));

  // Load limits recompute the load axis.
  const int32_t topBefore = injectionMap.loadAxisMax;
  SlideTo(915, 0);
  EXPECT_EQ(maxLoadMv, 4000);
  EXPECT_NE(injectionMap.loadAxisMax, topBefore);
  EXPECT_EQ(SentLines(), Lines{});
}

TEST_F(SetupPageTest, CheckBoxMirrorsItsCurvesAtOnce) {
  waterCorrMapOn = 0;
  for (CurveTable* c : {&waterTempInjCorrCurve, &waterTempIgnCorrCurve, &waterTempBoostCorrCurve}) c->mapOn = 0;
  plat::SetGadgetState(980, 0);
  Click(980);
  EXPECT_EQ(waterCorrMapOn, 1);
  EXPECT_EQ(waterTempInjCorrCurve.mapOn, 1);
  EXPECT_EQ(waterTempIgnCorrCurve.mapOn, 1);
  EXPECT_EQ(waterTempBoostCorrCurve.mapOn, 1);
  EXPECT_EQ(SwitchFlagsRefresh, 1);
  EXPECT_EQ(SentLines(), Lines{});   // it reaches the ECU with its button only
  Click(982);
  const Lines lines = SentLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), Expand({"sws*"}).front());

  // The WOT box on "Idle/Wot" switches both WOT curves and sends "sw2" at once.
  wotMapOn = 1;
  plat::SetGadgetState(543, 1);
  Click(543);
  EXPECT_EQ(wotInjectionCurve.mapOn, 0);
  EXPECT_EQ(wotIgnitionCurve.mapOn, 0);
  EXPECT_EQ(SentLines(), Expand({"sw2*"}));
}

TEST_F(SetupPageTest, OnlyTheUsersOwnEventsAct) {
  const int32_t pwm = idleMinPwm;
  plat::SetGadgetState(1320, 10);
  plat::test::QueueGadgetEvent(1320, plat::FocusGained);
  plat::test::QueueGadgetEvent(1320, plat::LeftClick);
  plat::test::QueueGadgetEvent(1407, plat::FieldChange);
  plat::test::QueueGadgetEvent(933, plat::RightClick);
  Pump();
  EXPECT_EQ(idleMinPwm, pwm);
  EXPECT_EQ(SentLines(), Lines{});
}

// Each button's lines with the members set to values worked out by hand.
TEST_F(SetupPageTest, EachButtonSendsItsGroupInOrder) {
  overallFuelCorrectionPct = -5;
  maxIgnitionAdvanceDeg = 42;
  maxIgnitionRetardDeg = -10;
  revLimitRpm = 7000;
  syncOffsetDeg = 58;
  maxLoadMv = 5000;
  minLoadMv = 500;
  fan1OffTempC = 85;
  fan1OnTempC = 92;
  fan2OffTempC = 90;
  fan2OnTempC = 98;
  waterInjectionKpa = 180;
  emergencyMaxRevRpm = 3000;
  emergencyMaxTempC = 105;
  emergencyMaxBoostKpa = 250;
  overboostTimeMs = 1000;
  injectorTrim1Pct = -3;
  injectorTrim2Pct = 0;
  injectorTrim3Pct = 4;
  injectorTrim4Pct = 0;
  injectorTrim5Pct = 10;
  gearIndex1 = 10;
  gearIndex2 = 18;
  gearIndex3 = 27;
  gearIndex4 = 37;
  gearIndex5 = 46;
  gearIndex6 = 0;
  speedSensorPulses = 2;
  speedSensorCorrPct = -7;
  cylinderCount = 5;
  engineVolumeCcm = 2230;
  injectorSizeCcm = 440;
  injectorOpenTime = 8;
  fuelPressure = 30;
  engineLoadType = 0;
  crankTeeth = 135;
  missingTeeth = 0;
  syncTrigger = 1;
  ignitionType = 4;
  dwellTime = 30;
  ignitionOffsetDeg = -2;
  knockIntegratorTime = 12;
  knockFrequency = 42;
  knockGain = 40;
  rpmSensorGain = 2;
  refMarkSensorGain = 1;
  knockWindowStartDeg = -5;
  knockWindowLengthDeg = 40;
  launchRpm = 4000;
  launchMinTpsPct = 90;
  launchMaxBoostKpa = 120;
  launchMaxSpeed = 100;
  launchMaxPwm = 150;
  launchMaxPwmRetard = 20;
  tractionStartRpmDiff = 30;
  tractionMaxIgnRetard = 100;
  tractionMinBoostKpa = 150;
  tractionMaxPwm = 160;
  tractionMaxPwmRetard = 25;
  boostCtrlRangePct = 10;
  boostCtrlSpeed = 5;
  boostCtrlStep = 2;
  idleManualPwm = 50;
  idleCtrlSpeed = 6;
  idleCtrlStep = 3;
  lambdaCtrlRangePct = 12;
  lambdaCtrlSpeed = 7;
  lambdaMaxStepPct = 2;
  idleTpsPct = 3;
  idleMapKpa = 80;
  rpmRangeHigh = 1;
  struct Case {
    int button;
    Lines lines;
  };
  const Case cases[] = {
      {933, {"ofc-005", "mia+042", "mir-010", "mrv0700", "syo+058", "mal5000", "mil0500", "f1f0085", "f1o0092",
             "f2f0090", "f2o0098", "wio0180", "sws*"}},
      {952, {"mab0250", "mat+105", "mar3000", "obt1000"}},
      {955, {"in1-003", "in2+000", "in3+004", "in4+000", "in5+010", "ga10010", "ga20018", "ga30027", "ga40037",
             "ga50046", "ga60000", "sps0002", "spc-007", "sw3*"}},
      {859, {"cyn0005", "env2230", "isz0440", "iot0008", "fpr0030", "eld0000", "cth0135", "mth0000", "str0001",
             "sw2*"}},
      {867, {"con0004", "dwt0030", "igo-002", "kti0012", "kfr0042", "ktl0040", "rsg0002", "ssg0001", "kws-005",
             "kwl0040", "sw3*"}},
      {886, {"lar4000", "lat0090", "lbs0120", "lak0100", "lap0150", "las0020", "trd0030", "tri0100", "trb0150",
             "trp0160", "trs0025", "sws*", "sw3*"}},
      {982, {"sws*", "sw2*", "bcr+010", "bcs+005", "bct+002"}},
      {991, {"sws*", "sw2*", "sw3*", "ipm0050", "ivs0006", "ivt0003", "lcr0012", "lcs0007", "lct0002", "tpi0003",
             "mpi0080"}},
      {1006, {"sws*", "sw2*", "sw3*", "rhi0001"}},
  };
  for (const Case& k : cases) {
    Click(k.button);
    EXPECT_EQ(SentLines(), Expand(k.lines)) << k.button;
  }
  EXPECT_EQ(MapChanged, 0);
}

TEST_F(SetupPageTest, ChangesOnButtonPagesStayUntilTheirButton) {
  SlideTo(911, 80);
  SpinTo(1253, 30);
  SpinTo(877, 35);
  Click(1403);
  EXPECT_EQ(SentLines(), Lines{});
  Click(952);   // another group of the same page leaves them out
  for (const std::string& l : SentLines()) EXPECT_NE(l.substr(0, 3), "mrv");
  Click(933);
  const Lines lines = SentLines();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[3], "mrv0800");
}

// A MAP file loaded at firmware 0 leaves its tail 2, 1, 10, 40 in the file (the members
// stay 0). The tuner sets the rpm sensor gain to 3 and back to 0, the value it showed: the
// save writes the tuner's 0, and the three values nobody touched as the file held them.
TEST_F(SetupPageTest, ATailFieldTheTunerSetIsSavedAsSetTheOthersAsTheFileHeldThem) {
  ASSERT_EQ(firmwareVersion, 0);
  ASSERT_NO_FATAL_FAILURE(testing::SaveAndLoadMapFileWithTail(Base(), 0));
  ASSERT_EQ(rpmSensorGain, 0);
  // The field as a window opened at firmware 30 or above offers it.
  plat::DisableGadget(1393, false);
  SpinTo(1393, 3);
  ASSERT_EQ(rpmSensorGain, 3);
  SpinTo(1393, 0);
  ASSERT_EQ(rpmSensorGain, 0);
  ASSERT_TRUE(WriteMapFile());
  EXPECT_EQ(testing::MapFileTail(ReadFile(Base() + "car.map")), (ExtendedSetupTailValues{0, 1, 10, 40}));
}

int gMafWindowSeen = 0;

// Closes the MAF window by its close box once its loop runs.
void CloseMafWindowOnceOpen() {
  if (CurrentWindow != MafCalibrationWindowNo) {
    plat::test::AtWait(0, CloseMafWindowOnceOpen);
    return;
  }
  gMafWindowSeen = CurrentWindow;
  plat::test::PressCloseBox(MafCalibrationWindowNo);
}

TEST_F(SetupPageTest, CalMafRunsTheCalibrationWindowAndComesBack) {
  CurrentWindow = TuningWindowNo;
  gMafWindowSeen = 0;
  plat::test::AtWait(0, CloseMafWindowOnceOpen);
  Click(848);
  EXPECT_EQ(gMafWindowSeen, MafCalibrationWindowNo);
  EXPECT_FALSE(plat::IsWindow(MafCalibrationWindowNo));
  EXPECT_EQ(CurrentWindow, TuningWindowNo);
  EXPECT_EQ(SentLines(), Lines{});  // closed by its close box: nothing sent
  EXPECT_TRUE(plat::IsWindow(TuningWindowNo));
}

}  // namespace
}  // namespace k29

namespace k29 {
namespace {

// The pages after a user's changes, saved for a look.
TEST_F(SetupPageTest, PagesShowTheChangedTexts) {
  const std::filesystem::path shots = std::filesystem::temp_directory_path() / "k29-shots";
  std::filesystem::create_directories(shots);
  plat::SetGadgetState(kTuningPanel, kTabSet1);
  SlideTo(911, 70);
  SlideTo(899, 10);
  SlideTo(895, 5);
  EXPECT_TRUE(plat::SaveWindowPng(TuningWindowNo, (shots / "setup_set1.png").string()));
  plat::SetGadgetState(kTuningPanel, kTabSet2);
  SpinTo(1255, 40);
  SpinTo(1258, 20);
  SpinTo(842, 9);
  SpinTo(880, 12);
  EXPECT_TRUE(plat::SaveWindowPng(TuningWindowNo, (shots / "setup_set2.png").string()));
  plat::SetGadgetState(kTuningPanel, kTabSwitch);
  SpinTo(1387, 1);
  EXPECT_TRUE(plat::SaveWindowPng(TuningWindowNo, (shots / "setup_switch.png").string()));
  EXPECT_EQ(plat::GetGadgetText(910), "7000 RPM");
  EXPECT_EQ(plat::GetGadgetText(894), "-15%");
  EXPECT_EQ(plat::GetGadgetText(880), "12");
  SentLines();
}

}  // namespace
}  // namespace k29
