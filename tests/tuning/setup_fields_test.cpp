// The setup fields of the tuning window: the field table, the store rules and their
// inverses, the texts, and the refreshes that copy the Calibration into the fields.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "core/calibration.h"
#include "core/map_catalogue.h"
#include "core/startup.h"
#include "core/window_loop.h"
#include "ecu_link/live_values.h"
#include "ecu_link/serial_port.h"
#include "platform/test_hooks.h"
#include "platform/ui.h"
#include "support/program_fixture.h"
#include "support/pty_fixture.h"
#include "tuning/setup_fields.h"
#include "tuning/setup_pages.h"
#include "tuning/setup_refresh.h"
#include "tuning/tuning_loop.h"
#include "tuning/tuning_services.h"
#include "tuning/tuning_state.h"
#include "tuning/tuning_window.h"
#include "tuning_window_fixture.h"

namespace k29 {
namespace {

using testing::ProgramTest;

void SetMember(const char* name, int32_t v) {
  const CalibrationMember* m = FindMemberByName(name);
  ASSERT_NE(m, nullptr) << name;
  SetMemberValue(*m, v);
}

const SetupField& Field(int gadget) {
  const SetupField* f = FindSetupField(gadget);
  EXPECT_NE(f, nullptr) << gadget;
  static const SetupField kNone{};
  return f ? *f : kNone;
}

void RefreshAll() {
  RefreshSetupOptionGroups();
  RefreshSetupCheckboxes();
  RefreshSetupSpinGadgets();
  RefreshSetupLimitSliders();
}

// ---- The table ----------------------------------------------------------------------------

TEST(SetupFieldTable, EveryRowNamesAMemberOnce) {
  std::set<int> gadgets;
  int checks = 0, spins = 0, bars = 0, options = 0;
  for (const SetupField& f : SetupFields()) {
    SCOPED_TRACE(f.gadget);
    EXPECT_TRUE(gadgets.insert(f.gadget).second) << "twice";
    const CalibrationMember* m = FindMemberByName(f.member);
    ASSERT_NE(m, nullptr) << f.member;
    switch (f.kind) {
      case SetupFieldKind::CheckBox:
        ++checks;
        EXPECT_EQ(m->kind, MemberKind::Flag);
        EXPECT_GE(m->switchWord, 1);
        break;
      case SetupFieldKind::Option: ++options; break;
      case SetupFieldKind::Spin: ++spins; break;
      case SetupFieldKind::TrackBar: ++bars; break;
    }
    // A spin or track bar sent at once goes out under its member's tag.
    if (f.kind == SetupFieldKind::Spin && f.send != SetupSend::Button) {
      EXPECT_FALSE(m->tag.empty());
      EXPECT_NE(f.form, SendForm::None);
    }
  }
  EXPECT_EQ(bars, 10);
  EXPECT_EQ(options, 11);   // 3 learn speeds, 2 load types, 3 sync triggers, 3 ignition types
  // The send groups name members with tags, or SwitchWords and sensor pairs.
  for (const SendGroup& g : SetupSendGroups()) {
    for (const SendGroupLine& l : g.lines) {
      if (l.form == SendForm::Signed || l.form == SendForm::Unsigned) {
        EXPECT_NE(FindMemberByTag(l.tag), nullptr) << g.button << " " << l.tag;
      }
    }
  }
  EXPECT_EQ(SetupSendGroups().size(), 11u);
}

// Positions across a field's range, the member value each stands for (worked out by hand from
// the field's range and rule) and back; a value between two positions shows the position it
// truncates to.
TEST(SetupFieldTable, StoreRuleAndInverseRoundTrip) {
  struct Point {
    int p, value;
  };
  struct Row {
    int gadget, minimum, maximum;
    Point low, middle, high;
  };
  const Row kRows[] = {
      {895, 0, 40, {0, -20}, {20, 0}, {40, 20}},             // overall fuel: p - 20
      {899, 0, 10, {0, 0}, {4, -4}, {10, -10}},               // max. ign. retard: -p
      {911, 50, 100, {50, 5000}, {73, 7300}, {100, 10000}},   // rev limiter: 100 p
      {915, 0, 20, {0, 4000}, {10, 4500}, {20, 5000}},        // max load: 50 p + 4000
      {931, 0, 40, {0, 100}, {21, 205}, {40, 300}},           // water injection: 5 p + 100
      {943, 0, 40, {0, 150}, {10, 200}, {40, 350}},           // max. boost: 5 p + 150
      {838, 50, 800, {50, 500}, {222, 2220}, {800, 8000}},    // engine volume: 10 p
      {869, 0, 10, {0, -5}, {5, 0}, {10, 5}},                 // ignition offset: p - 5
      {1255, 0, 63, {0, 63}, {13, 50}, {63, 0}},              // knock gain: 63 - p
      {1397, 0, 40, {0, -20}, {25, 5}, {40, 20}},             // knock window start: p - 20
      {877, 20, 50, {20, 2000}, {35, 3500}, {50, 5000}},      // launch rpm: 100 p
      {1299, 0, 20, {0, -10}, {13, 3}, {20, 10}},             // injector 1 trim: p - 10
      {1076, 0, 12, {0, 0}, {7, -70}, {12, -120}},            // decel max. ign retard: -10 p
      {1102, 80, 100, {80, 800}, {93, 930}, {100, 1000}},     // ALS max. exhaust: 10 p
      {1111, 0, 10, {0, 0}, {3, 3000}, {10, 10000}},          // ALS max. time: 1000 p
      {1320, 2, 20, {2, -20}, {11, -11}, {20, -2}},           // idle min PWM: p - 22
      {1379, 0, 80, {0, -80}, {60, -20}, {80, 0}},            // boost PWM at TPS 60 %: p - 80
      {568, 0, 20, {0, -5}, {5, 0}, {20, 15}},                // crank ignition: p - 5
  };
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.gadget);
    const SetupField& f = Field(r.gadget);
    EXPECT_EQ(f.minimum, r.minimum);
    EXPECT_EQ(f.maximum, r.maximum);
    for (const Point& pt : {r.low, r.middle, r.high}) {
      EXPECT_EQ(SetupValueAt(f, pt.p), pt.value) << "at " << pt.p;
      EXPECT_EQ(SetupPositionOf(f, pt.value), pt.p) << "of " << pt.value;
    }
  }
  const struct {
    int gadget, value, p;
  } kBetween[] = {
      {911, 7050, 70}, {915, 4525, 10}, {931, 103, 0}, {1076, -125, 12},
      {1102, 859, 85}, {1111, 2500, 2}, {838, 2229, 222},
  };
  for (const auto& b : kBetween) EXPECT_EQ(SetupPositionOf(Field(b.gadget), b.value), b.p) << b.gadget;
}

TEST(SetupFieldTable, StoreRulesOfTheFieldsThatRunAgainstTheirPosition) {
  struct Case {
    int gadget, p, value;
  };
  const Case kCases[] = {
      {899, 7, -7},      {1071, 12, -120}, {1076, 3, -30},   {1255, 0, 63},    {1255, 63, 0},
      {1320, 2, -20},    {911, 70, 7000},  {915, 0, 4000},   {915, 20, 5000},  {943, 10, 200},
      {931, 40, 300},    {1379, 0, -80},   {568, 0, -5},     {1111, 10, 10000}, {895, 0, -20},
      {1253, 40, 20},    {869, 10, 5},     {1397, 0, -20},   {1102, 85, 850},  {1366, 40, 20},
  };
  for (const Case& c : kCases) EXPECT_EQ(SetupValueAt(Field(c.gadget), c.p), c.value) << c.gadget;
  // The options stand for their values; " 5 Coil / single Coil" for 4.
  EXPECT_EQ(Field(866).add, 4);
  EXPECT_EQ(Field(590).add, 3);
  EXPECT_EQ(Field(597).add, 1);
  // Ranges kept as they are, and the one mended.
  EXPECT_EQ(Field(836).minimum, 5);
  EXPECT_EQ(Field(836).maximum, 5);
  EXPECT_EQ(Field(1171).maximum, 255);
  EXPECT_EQ(Field(1007).maximum, 100);
  EXPECT_EQ(Field(1186).minimum, 2);
  EXPECT_EQ(Field(1018).minimum, 0);
  EXPECT_EQ(Field(1387).maximum, 1);
}

TEST(SetupFieldTable, TextsFormatsLocaleFree) {
  EXPECT_EQ(FormatScaled(125, 10, 1), "12.5");
  EXPECT_EQ(FormatScaled(25, 100, 2), "0.25");
  EXPECT_EQ(FormatScaled(5, 100, 2), "0.05");
  EXPECT_EQ(FormatScaled(-5, 10, 1), "-0.5");
  EXPECT_EQ(FormatScaled(-125, 10, 1), "-12.5");
  EXPECT_EQ(FormatScaled(-55, 10, 0), "-5");
  EXPECT_EQ(FormatScaled(2500, 1000, 0), "2");
  EXPECT_EQ(SetupValueText(Field(566), 35), "3.5");
  EXPECT_EQ(SetupValueText(Field(1071), -120), "-12");
  EXPECT_EQ(SetupValueText(Field(911), 7000), "7000 RPM");
  EXPECT_EQ(SetupValueText(Field(899), -10), "-10 Deg.");
  EXPECT_EQ(SetupValueText(Field(895), 0), "0%");
}

// The send groups in their order, as the ECU gets them.
TEST(SetupFieldTable, SendGroupOrder) {
  auto tags = [](int button) {
    std::string out;
    for (const SendGroup& g : SetupSendGroups()) {
      if (g.button != button) continue;
      for (const SendGroupLine& l : g.lines) out += std::string(l.tag) + (l.form == SendForm::Signed ? "S " : " ");
    }
    return out;
  };
  EXPECT_EQ(tags(982), "sws sw2 bcrS bcsS bctS ");
  EXPECT_EQ(tags(1006), "sws sw2 sw3 rhi ");
  EXPECT_EQ(tags(952), "mab matS mar obt ");
  EXPECT_EQ(tags(867), "con dwt igoS kti kfr ktl rsg ssg kwsS kwl sw3 ");
  EXPECT_EQ(tags(829), "ec it at Store Cal2 ");
}

// ---- The window ---------------------------------------------------------------------------

class SetupWindowTest : public testing::TuningWindowBuiltTest {};

TEST_F(SetupWindowTest, EveryPositionComesBackFromTheRefresh) {
  for (const SetupField& f : SetupFields()) {
    if (f.kind != SetupFieldKind::Spin && f.kind != SetupFieldKind::TrackBar) continue;
    const CalibrationMember& m = SetupFieldMember(f);
    const int32_t before = MemberValue(m);
    for (int p : {f.minimum, (f.minimum + f.maximum) / 2, f.maximum}) {
      SetMemberValue(m, SetupValueAt(f, p));
      if (f.kind == SetupFieldKind::Spin) RefreshSetupSpinGadgets();
      else RefreshSetupLimitSliders();
      EXPECT_EQ(plat::GetGadgetState(f.gadget), p) << f.gadget;
    }
    SetMemberValue(m, before);
  }
  // A value off the grid comes back truncated.
  SetMember("minLoadMv", 525);
  RefreshSetupLimitSliders();
  EXPECT_EQ(plat::GetGadgetState(919), 10);
  EXPECT_EQ(plat::GetGadgetText(918), "525 ADC");
}

TEST_F(SetupWindowTest, EdgeCasesOfTheRefresh) {
  struct Case {
    const char* member;
    int32_t value;
    int gadget;
    int position;
    const char* text;
  };
  const Case kCases[] = {
      {"crankIgnitionDeg", -5, 568, 0, "-5"},
      {"crankIgnitionDeg", 15, 568, 20, "15"},
      {"alsMaxTimeMs", 2500, 1111, 2, "2"},
      {"rpmRangeHigh", 0, 1387, 0, "8000"},
      {"rpmRangeHigh", 1, 1387, 1, "10000"},
      {"acInjection", 25, 1351, 25, "0.25"},
      {"crankInjection", 35, 566, 35, "3.5"},
      {"decelMaxIgnRetard", -55, 1076, 5, "-5"},
      {"idleMinPwm", -20, 1320, 2, "-20"},
      {"fuelCutRpmHigh", 1850, 1117, 18, "1850"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.member) + " " + std::to_string(c.value));
    SetMember(c.member, c.value);
    RefreshSetupSpinGadgets();
    EXPECT_EQ(plat::GetGadgetState(c.gadget), c.position);
    EXPECT_EQ(plat::GetGadgetText(c.gadget), c.text);
  }
  // A rev range received as 2 reads "10000" and stays 2.
  SetMember("rpmRangeHigh", 2);
  RefreshSetupSpinGadgets();
  EXPECT_EQ(plat::GetGadgetText(1387), "10000");
  EXPECT_EQ(rpmRangeHigh, 2);
  // Values outside a field's range are not clamped in the member.
  SetMember("cylinderCount", 4);
  RefreshSetupSpinGadgets();
  EXPECT_EQ(plat::GetGadgetText(836), "4");
  EXPECT_EQ(cylinderCount, 4);

  // Option groups: a value without an option leaves the selection.
  SetMember("ignitionType", 2);
  RefreshSetupOptionGroups();
  EXPECT_EQ(plat::GetGadgetState(865), 1);
  SetMember("ignitionType", 3);
  RefreshSetupOptionGroups();
  EXPECT_EQ(plat::GetGadgetState(865), 1);
  EXPECT_EQ(plat::GetGadgetState(864), 0);
  EXPECT_EQ(plat::GetGadgetState(866), 0);
  SetMember("ignitionType", 4);
  RefreshSetupOptionGroups();
  EXPECT_EQ(plat::GetGadgetState(866), 1);
  EXPECT_EQ(plat::GetGadgetState(865), 0);
  // Load type: MAP hides "cal. MAF", MAF shows it.
  SetMember("engineLoadType", 0);
  RefreshSetupOptionGroups();
  EXPECT_EQ(plat::GetGadgetState(846), 1);
  EXPECT_TRUE(plat::IsGadgetHidden(848));
  SetMember("engineLoadType", 1);
  RefreshSetupOptionGroups();
  EXPECT_EQ(plat::GetGadgetState(847), 1);
  EXPECT_EQ(plat::GetGadgetState(846), 0);
  EXPECT_FALSE(plat::IsGadgetHidden(848));
  SetMember("engineLoadType", 7);
  RefreshSetupOptionGroups();
  EXPECT_EQ(plat::GetGadgetState(847), 1);
  EXPECT_FALSE(plat::IsGadgetHidden(848));
  // The learn speeds.
  SetMember("lambdaLearnSpeed", 3);
  RefreshSetupOptionGroups();
  EXPECT_EQ(plat::GetGadgetState(590), 1);
  EXPECT_EQ(plat::GetGadgetState(597), 0);
}

// The knock gain runs against its position and shows the gain its code decodes to.
TEST_F(SetupWindowTest, KnockTextsAfterTheDecoders) {
  struct Case {
    int32_t value;
    int position;
    const char* text;
  };
  for (const Case& c : {Case{0, 63, "2.00"}, Case{63, 0, "0.11"}}) {
    SetMember("knockGain", c.value);
    RefreshSetupSpinGadgets();
    EXPECT_EQ(plat::GetGadgetState(1255), c.position) << c.value;
    EXPECT_EQ(plat::GetGadgetText(1255), c.text) << c.value;
  }
}

TEST_F(SetupWindowTest, CheckBoxesEnableRulesAndCurveMirrors) {
  SetMember("boostValveOn", 1);
  SetMember("boostClosedLoopOn", 0);
  SetMember("revLimiterOn", 0);
  SetMember("lambdaClosedLoopOn", 1);
  SetMember("wotMapOn", 1);
  SetMember("accMapOn", 1);
  SetMember("idleValveInvert", 1);
  BoostTpsMarkerOn = 1;
  Live.mapSetA = 0;
  SwitchFlagsRefresh = 1;
  RefreshSetupCheckboxes();
  EXPECT_EQ(SwitchFlagsRefresh, 0);
  // A flag shown twice sets both boxes.
  EXPECT_EQ(plat::GetGadgetState(484), 1);
  EXPECT_EQ(plat::GetGadgetState(973), 1);
  EXPECT_EQ(plat::GetGadgetState(1170), 1);
  EXPECT_EQ(plat::GetGadgetState(990), 1);
  EXPECT_EQ(plat::GetGadgetState(1242), 1);
  EXPECT_EQ(plat::GetGadgetState(481), 0);
  EXPECT_EQ(plat::GetGadgetState(514), 1);
  EXPECT_EQ(plat::GetGadgetState(984), 1);
  for (int g : {611, 976, 1287, 598, 590, 591, 597, 1239}) EXPECT_TRUE(plat::IsGadgetDisabled(g)) << g;
  EXPECT_FALSE(plat::IsGadgetDisabled(610));
  // Curve mirrors.
  EXPECT_EQ(wotInjectionCurve.backgroundColour, 0xC6FFFFu);
  EXPECT_EQ(wotIgnitionCurve.backgroundColour, 0xC6FFFFu);
  EXPECT_EQ(wotIgnitionCurve.mapOn, 1);
  for (CurveTable* c : {&accMinCurve, &accMaxCurve, &accTimeCurve, &accSpeedCurve}) {
    EXPECT_EQ(c->mapOn, 1);
    EXPECT_EQ(c->backgroundColour, 0xFFFFFFu);
  }

  SetMember("boostClosedLoopOn", 1);
  SetMember("revLimiterOn", 1);
  SetMember("lambdaClosedLoopOn", 0);
  SetMember("wotMapOn", 0);
  SetMember("accMapOn", 0);
  SetMember("waterCorrMapOn", 1);
  Live.mapSetA = 1;
  RefreshSetupCheckboxes();
  for (int g : {611, 976, 1287, 598, 590, 591, 597, 1239}) EXPECT_FALSE(plat::IsGadgetDisabled(g)) << g;
  EXPECT_EQ(wotInjectionCurve.backgroundColour, 0xC7C0C4u);
  EXPECT_EQ(wotInjectionCurve.mapOn, 0);
  EXPECT_EQ(accSpeedCurve.backgroundColour, 0xC7C0C4u);
  for (CurveTable* c : {&waterTempInjCorrCurve, &waterTempIgnCorrCurve, &waterTempBoostCorrCurve}) {
    EXPECT_EQ(c->backgroundColour, 0xFFFFFFu);
  }
  // A flag value other than 0/1 counts as off for the colour, but is mirrored as held.
  SetMember("idleMapOn", 2);
  RefreshSetupCheckboxes();
  EXPECT_EQ(idleLambdaCurve.mapOn, 2);
  EXPECT_EQ(idleLambdaCurve.backgroundColour, 0xC7C0C4u);
}

// Every number of the setup pages exists on window 2 once the window is open; a page
// that was removed is skipped by the refreshes.
TEST_F(SetupWindowTest, RefreshesSkipMissingGadgets) {
  plat::FreeGadget(1255);
  plat::FreeGadget(911);
  plat::FreeGadget(1287);
  SetMember("knockGain", 10);
  SetMember("revLimitRpm", 6000);
  RefreshAll();
  EXPECT_FALSE(plat::IsGadget(1255));
  EXPECT_EQ(plat::GetGadgetText(910), "6000 RPM");
}

// ---- Silence ----------------------------------------------------------------------------------

class SetupSilenceTest : public SetupWindowTest {
 protected:
  test::PseudoTerminal pty;
};

TEST_F(SetupSilenceTest, RefreshesRaiseNoEventAndSendNothing) {
  ASSERT_TRUE(pty.ok());
  pty.PointComPortAt(1);
  ComPortNumber = 1;
  EcuBaudRate = 115200;
  if (EcuPortHandle != 0) SerialClose(EcuPortHandle);
  ASSERT_EQ(OpenEcuPort(), 1);
  pty.Drain();
  while (plat::PollEvent() != 0) {
  }
  for (int round = 0; round < 2; ++round) {
    for (const CalibrationMember& m : CalibrationMembers()) {
      if (m.kind == MemberKind::Flag) SetMemberValue(m, round);
    }
    SetMember("engineLoadType", round);
    SetMember("ignitionType", 1 + round);
    RefreshAll();
    // Timer ticks may come in meanwhile; no gadget event does.
    for (int e = plat::PollEvent(); e != 0; e = plat::PollEvent()) EXPECT_NE(e, plat::GadgetEvent);
  }
  EXPECT_EQ(pty.ReadFor(50), "");
  SerialClose(EcuPortHandle);
}

// ---- Pictures -------------------------------------------------------------------------------

TEST_F(SetupWindowTest, SetupPagesSavedAsPictures) {
  InitSetupDefaults();
  Live.mapSetA = 1;
  RefreshAll();
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "k29-shots";
  std::filesystem::create_directories(dir);
  for (int tab : {kTabBoostPwm, kTabLambda, kTabIdleWot, kTabWarmup, kTabAccel, kTabSwitch, kTabSet1, kTabSet2,
                  kTabSet3}) {
    plat::SetGadgetState(kTuningPanel, tab);
    const std::string path = (dir / ("setup_tab" + std::to_string(tab) + ".png")).string();
    EXPECT_TRUE(plat::SaveWindowPng(TuningWindowNo, path)) << tab;
  }
}

}  // namespace
}  // namespace k29
