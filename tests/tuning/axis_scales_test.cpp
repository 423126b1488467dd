// The rpm, exhaust and load axes with their labels and record fields, the load range from
// the boost sensor, and the knock code tables.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/map_file.h"
#include "ecu_link/switch_words.h"
#include "platform/test_hooks.h"
#include "platform/ui.h"
#include "tuning/axis_scales.h"
#include "tuning/tuning_test_support.h"

namespace k29 {
namespace {

using testing::TuningStateTest;

// The label gadgets of the TuningWindow's map pages on a bare window: rpm, exhaust and
// load labels at the numbers the pages give them.
class AxisLabels : public TuningStateTest {
 protected:
  // Each label starts as "?", so a test can tell a label that was rewritten from one that was left
  // alone. The toolkit is shut down first, so the window and its gadget numbers start afresh
  // whatever ran before.
  void SetUp() override {
    TuningStateTest::SetUp();
    plat::ShutdownToolkit();
    plat::test::ResetHooks();
    ASSERT_NE(plat::OpenWindow(2, 0, 0, 940, 580, "labels"), 0);
    for (int g : AllLabelNumbers()) {
      ASSERT_TRUE(plat::TextGadget(g, 0, 0, 30, 12, "?")) << g;
    }
  }
  void TearDown() override {
    plat::ShutdownToolkit();
    TuningStateTest::TearDown();
  }

  // Both ends are included: Range(106, 123) gives 18 numbers, one for each rpm point.
  static std::vector<int> Range(int first, int last) {
    std::vector<int> r;
    for (int g = first; g <= last; ++g) r.push_back(g);
    return r;
  }
  // The first list is taken by value and extended, so the caller's list is unchanged. Order
  // counts, because the texts are later compared position by position.
  static std::vector<int> Join(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }
  // Written out from the pages' tables, apart from the program's own list.
  static std::vector<std::vector<int>> RpmPages() {
    // One list per page, from the lowest rpm point to the highest. Two pages have gaps in their
    // numbering: 264 to 279 gives only 16 labels, so 376 and 377 supply the last two points, as
    // 379 and 380 do after 308.
    return {Range(106, 123), Range(174, 191), Join(Range(264, 279), {376, 377}), Range(314, 331),
            Join(Range(293, 308), {379, 380})};
  }
  static std::vector<int> ExhaustLabels() { return Join(Range(144, 158), {246, 372, 374}); }
  static std::vector<std::vector<int>> LoadPages() {
    // Each page has 12 labels, and the fifth one (92 + 4 on the first page) is the 100 kPa point.
    return {Range(92, 103), Range(160, 171), Range(252, 263), Range(281, 292)};
  }
  static std::vector<int> AllLabelNumbers() {
    std::vector<int> all = ExhaustLabels();
    for (const auto& p : RpmPages()) all = Join(all, p);
    for (const auto& p : LoadPages()) all = Join(all, p);
    return all;
  }
  static std::vector<std::string> Texts(const std::vector<int>& gadgets) {
    std::vector<std::string> texts;
    for (int g : gadgets) texts.push_back(plat::GetGadgetText(g));
    return texts;
  }
};

std::vector<std::string> Strings(std::initializer_list<int> values, const char* unit = "") {
  std::vector<std::string> s;
  for (int v : values) s.push_back(std::to_string(v) + unit);
  return s;
}

// Runs through the settings on the same labels without a reset. The closing 0 shows that the low
// scale comes back after a high one.
TEST_F(AxisLabels, RpmAxisFollowsTheRevRangeAnyNonZeroIsHigh) {
  const auto low = Strings({250, 500, 750, 1000, 1500, 2000, 2500, 3000, 3500, 4000, 4500, 5000,
                            5500, 6000, 6500, 7000, 7500, 8000});
  // Both scales share the first ten points. Above 4000 the step is 750 instead of 500, so eight
  // more points end at 4000 + 8 * 750 = 10000 rather than 8000.
  const auto high = Strings({250, 500, 750, 1000, 1500, 2000, 2500, 3000, 3500, 4000, 4750, 5500,
                             6250, 7000, 7750, 8500, 9250, 10000});
  const struct {
    int32_t rpmRangeHigh;
    bool high;
  } cases[] = {{0, false}, {1, true}, {2, true}, {-1, true}, {0, false}};
  for (const auto& c : cases) {
    rpmRangeHigh = c.rpmRangeHigh;
    ApplyRpmScale();
    const auto& expected = c.high ? high : low;
    for (const auto& page : RpmPages()) EXPECT_EQ(Texts(page), expected) << c.rpmRangeHigh;
    for (int i = 0; i < 18; ++i) {
      EXPECT_EQ(std::to_string(RpmAxisBreakpoints[static_cast<std::size_t>(i)]),
                expected[static_cast<std::size_t>(i)]);
    }
    // The array has room beyond the 18 points, and a write one place too far would show here.
    EXPECT_EQ(RpmAxisBreakpoints[18], 0) << "only the 18 points";
  }
  EXPECT_EQ(rpmRangeHigh, 0) << "the value itself is kept";
}

// Levels 19 and 20 are the two sides of the switch. Both axes have 18 points ending at 1000: 150 +
// 17 * 50 below the switch, 575 + 17 * 25 from it on. The curve's own limits must move with the
// labels.
TEST_F(AxisLabels, ExhaustAxisByFirmwareLevel) {
  firmwareVersion = 19;
  ApplyExhaustAxisLabels();
  EXPECT_EQ(Texts(ExhaustLabels()),
            Strings({150, 200, 250, 300, 350, 400, 450, 500, 550, 600, 650, 700, 750, 800, 850,
                     900, 950, 1000}));
  EXPECT_EQ(exhaustTempInjCorrCurve.axisLabelMin, 150);
  EXPECT_EQ(exhaustTempInjCorrCurve.axisMin, 150);
  EXPECT_EQ(exhaustTempInjCorrCurve.axisLabelMax, 1000);
  EXPECT_EQ(exhaustTempInjCorrCurve.axisMax, 1000);

  firmwareVersion = 20;
  ApplyExhaustAxisLabels();
  EXPECT_EQ(Texts(ExhaustLabels()),
            Strings({575, 600, 625, 650, 675, 700, 725, 750, 775, 800, 825, 850, 875, 900, 925,
                     950, 975, 1000}));
  EXPECT_EQ(exhaustTempInjCorrCurve.axisLabelMin, 575);
  EXPECT_EQ(exhaustTempInjCorrCurve.axisMin, 575);
  EXPECT_EQ(exhaustTempInjCorrCurve.axisMax, 1000);
}

TEST_F(AxisLabels, LoadAxisInKpaAndInPercentWithTheInternalSensor) {
  internalMapSensor = 1;
  maxLoadMv = 5000;
  minLoadMv = 500;

  LoadAxisInPercent = 0;
  ComputeLoadAxisBreakpoints();
  // These results fit (mV - 436) / 14, rounded: 5000 mV gives 326, 500 mV gives 4.57 and so 5, and
  // 100 kPa lies at 100 * 14 + 436 = 1836 mV.
  EXPECT_EQ(maxLoadKpa, 326);
  EXPECT_EQ(minLoadKpa, 5);
  EXPECT_EQ(loadMvAt100Kpa, 1836);
  // The axis has two even parts that meet at 100 kPa. Four steps of 23.75 lead up from 5 (28.75
  // becomes 29, 52.5 becomes 53), then seven steps of 32 or 33 lead to 326.
  const auto kpa = Strings({5, 29, 53, 76, 100, 132, 165, 197, 229, 262, 294, 326});
  for (const auto& page : LoadPages()) EXPECT_EQ(Texts(page), kpa);
  EXPECT_EQ(LoadAxisBreakpoints[4], 100);
  EXPECT_EQ(LoadAxisBreakpoints[11], 326);
  for (MapTable* m : {&injectionMap, &ignitionMap, &boostPwmMap, &lambdaTargetMap}) {
    EXPECT_EQ(m->loadAxisMin, 5);
    EXPECT_EQ(m->loadAxisMax, 326);
    EXPECT_EQ(m->loadAxisUnit, "kpa");
  }

  LoadAxisInPercent = 1;
  ComputeLoadAxisBreakpoints();
  // Percent is the share of maxLoadMv in millivolts: 500 / 5000 is 10%, and the 100 kPa point is
  // 1836 / 5000 = 36.72%, shown as 37. The steps run from the unrounded value: 10 + 2 * 6.68 =
  // 23.36 gives 23, where starting from 37 would give 23.5.
  const auto percent = Strings({10, 17, 23, 30, 37, 46, 55, 64, 73, 82, 91, 100}, "%");
  for (const auto& page : LoadPages()) EXPECT_EQ(Texts(page), percent);
  EXPECT_EQ(LoadAxisBreakpoints[4], 37);
  for (MapTable* m : {&injectionMap, &ignitionMap, &boostPwmMap, &lambdaTargetMap}) {
    EXPECT_EQ(m->loadAxisMin, 10);
    EXPECT_EQ(m->loadAxisMax, 100);
    EXPECT_EQ(m->loadAxisUnit, "%");
  }
  EXPECT_EQ(injVeCorrMap.loadAxisUnit, FindRecordOf(injVeCorrMap)->axisUnit) << "not a main map";

  // Any other setting is the kPa axis again.
  LoadAxisInPercent = 2;
  ComputeLoadAxisBreakpoints();
  for (const auto& page : LoadPages()) EXPECT_EQ(Texts(page), kpa);
}

TEST_F(AxisLabels, MafLoadLeavesTheLoadAxisAsItWas) {
  internalMapSensor = 1;
  maxLoadMv = 5000;
  minLoadMv = 500;
  engineLoadType = 1;
  // A marker like the "?" on the labels: any rewrite of the axis unit would replace it.
  injectionMap.loadAxisUnit = "kg";
  ComputeLoadAxisBreakpoints();
  for (const auto& page : LoadPages()) {
    EXPECT_EQ(Texts(page), std::vector<std::string>(12, "?"));
  }
  EXPECT_EQ(injectionMap.loadAxisUnit, "kg");
  EXPECT_EQ(LoadAxisBreakpoints[11], 0);
  EXPECT_EQ(maxLoadKpa, 0) << "the load range is not computed either";
}

TEST_F(AxisLabels, LoadRangeGuardsAndThePause) {
  maxLoadMv = 5000;
  minLoadMv = 500;
  internalMapSensor = 0;
  // 0 kPa at 500 mV, 250 kPa at 4500 mV: 16 mV per kPa.
  SetSensorLowPoint(boostSensorCal, 0, 500);
  SetSensorHighPoint(boostSensorCal, 250, 4500);
  ComputeLoadRangeFromBoostCalibration();
  EXPECT_EQ(maxLoadKpa, 281);  // 4500 / 16 = 281.25
  EXPECT_EQ(minLoadKpa, 0);
  // 100 kPa above the low point at 16 mV each: 500 + 100 * 16 = 2100.
  EXPECT_EQ(loadMvAt100Kpa, 2100);

  // Equal values, equal millivolts: the three values stay.
  for (auto [lowValue, lowMv, highValue, highMv] :
       std::vector<std::array<int32_t, 4>>{{100, 500, 100, 4500}, {0, 2000, 250, 2000}}) {
    // Neither pair gives a usable line: the first spans 0 kPa, the second 0 mV, and working out a
    // load from either would mean dividing by zero.
    SetSensorLowPoint(boostSensorCal, lowValue, lowMv);
    SetSensorHighPoint(boostSensorCal, highValue, highMv);
    ComputeLoadAxisBreakpoints();
    EXPECT_EQ(maxLoadKpa, 281);
    EXPECT_EQ(minLoadKpa, 0);
    EXPECT_EQ(loadMvAt100Kpa, 2100);
  }
  // The axis is then built from the values held.
  EXPECT_EQ(plat::GetGadgetText(92 + 4), "100");
  EXPECT_EQ(plat::GetGadgetText(92 + 11), "281");

  // A paused playback keeps the derived values; the axis is built from them.
  internalMapSensor = 1;
  // With the internal sensor selected the range would become 326, so a result of 281 proves that
  // the pause held it. Clearing the pause and computing again brings 326.
  PlaybackPaused = 1;
  PlaybackStepCount = 3;  // steps do not matter here
  ComputeLoadAxisBreakpoints();
  EXPECT_EQ(maxLoadKpa, 281);
  EXPECT_EQ(plat::GetGadgetText(92 + 11), "281");
  PlaybackPaused = 0;
  ComputeLoadAxisBreakpoints();
  EXPECT_EQ(maxLoadKpa, 326);
  EXPECT_EQ(plat::GetGadgetText(92 + 11), "326");

  // The internal sensor is taken only when the flag is exactly 1 here.
  internalMapSensor = 2;
  // The points are set again because the loop above left a flat pair behind. The range stands at
  // 326 by now, so 281 can only come from the calibration.
  SetSensorLowPoint(boostSensorCal, 0, 500);
  SetSensorHighPoint(boostSensorCal, 250, 4500);
  ComputeLoadRangeFromBoostCalibration();
  EXPECT_EQ(maxLoadKpa, 281);
}

TEST_F(AxisLabels, ExtremeLoadLimitsSaturate) {
  internalMapSensor = 1;
  // With limits this far out, subtracting the sensor's offset from INT_MIN already leaves the
  // 32-bit range. The points must still never fall from one to the next, in kPa or in percent.
  maxLoadMv = INT_MAX;
  minLoadMv = INT_MIN;
  for (int32_t percent : {0, 1}) {
    LoadAxisInPercent = percent;
    ComputeLoadAxisBreakpoints();
    for (int i = 1; i < 12; ++i) {
      EXPECT_LE(LoadAxisBreakpoints[static_cast<std::size_t>(i - 1)],
                LoadAxisBreakpoints[static_cast<std::size_t>(i)])
          << "percent " << percent << " point " << i;
    }
  }
  // Integer division drops a remainder of 13 out of 14 here, so the + 1 gives the nearest whole
  // kPa.
  EXPECT_EQ(maxLoadKpa, (INT_MAX - 436) / 14 + 1);  // 153391658.6
}

TEST_F(AxisLabels, MapFileLoadedWithTheTuningWindowOpenRewritesTheLoadLabels) {
  // The process id in the folder name keeps test runs going on at the same time out of each
  // other's files.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("k29_axis_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  mapFileFolder = dir.string() + "/";
  SetMapFileName("axis.map");
  internalMapSensor = 1;
  maxLoadMv = 5000;
  minLoadMv = 500;
  PackSwitchWords();
  {
    std::ofstream out(MapFilePath(), std::ios::binary);
    // The file is written while minLoadMv is 500. The later change to 1500 is what reading it back
    // has to undo.
    out << BuildMapFileBytes("12:00:00", "01.01.2026", "car");
  }

  // (1500 - 436) / 14 = 76, so the first label tells the changed limit from the stored one, which
  // gives 5.
  minLoadMv = 1500;
  ComputeLoadAxisBreakpoints();
  ASSERT_EQ(plat::GetGadgetText(92), "76");

  TuningWindowOpen = 0;
  ReadMapFile();
  EXPECT_EQ(minLoadMv, 500);
  EXPECT_EQ(plat::GetGadgetText(92), "76") << "closed window: the labels stay";

  // The same file is read a second time, and only the window flag differs. The limit was already
  // restored by the first read, so it is the open window that brings the labels up to date.
  TuningWindowOpen = 1;
  ReadMapFile();
  EXPECT_EQ(Texts(LoadPages()[2]),
            Strings({5, 29, 53, 76, 100, 132, 165, 197, 229, 262, 294, 326}));
  std::filesystem::remove_all(dir);
}

// ---- Knock codes ------------------------------------------------------------------------------

TEST(KnockCodes, TableEndsAndCodesOutsideKeepTheValue) {
  // One row per table: last is the highest valid code, while first and lastValue are the results
  // for code 0 and for that code.
  struct Decoder {
    const char* name;
    void (*decode)(int32_t);
    int32_t* decoded;
    int32_t last;
    int32_t first, lastValue;
  };
  const Decoder decoders[] = {
      {"time", DecodeKnockTime, &decodedKnockTimeUs, 31, 40, 600},
      {"frequency", DecodeKnockFrequency, &decodedKnockFrequency, 63, 122, 1998},
      {"gain", DecodeKnockGain, &decodedKnockGain, 63, 200, 11},
  };
  for (const Decoder& d : decoders) {
    d.decode(0);
    EXPECT_EQ(*d.decoded, d.first) << d.name;
    d.decode(d.last);
    EXPECT_EQ(*d.decoded, d.lastValue) << d.name;
    // The last valid code was decoded just before, so its value must survive each code outside the
    // table: one past either end and both integer extremes.
    for (int32_t outside : {d.last + 1, -1, INT_MIN, INT_MAX}) {
      d.decode(outside);
      EXPECT_EQ(*d.decoded, d.lastValue) << d.name << " code " << outside;
    }
  }
  // Inside the tables, where their steps change.
  EXPECT_EQ(KnockTimeUsOf(8), 80);
  // The steps widen along the table: 5 us a code on average from 0 to 8 (40 to 80), 10 from 8 to
  // 9, and 40 on average from 25 to 31 (360 to 600).
  EXPECT_EQ(KnockTimeUsOf(9), 90);
  EXPECT_EQ(KnockTimeUsOf(17), 180);
  EXPECT_EQ(KnockTimeUsOf(25), 360);
  EXPECT_EQ(KnockFrequencyOf(16), 246);
  EXPECT_EQ(KnockFrequencyOf(48), 1012);
  EXPECT_EQ(KnockGainOf(13), 106);
  EXPECT_EQ(KnockGainOf(54), 16);
  EXPECT_EQ(KnockGainOf(61), 13);
  // The frequency rises and the gain falls through the whole table.
  for (int32_t c = 1; c < 64; ++c) {
    // Both codes stay within 0 to 63, so each lookup has a value to dereference. Frequencies must
    // differ from code to code, while neighbouring gains may be equal.
    EXPECT_LT(*KnockFrequencyOf(c - 1), *KnockFrequencyOf(c)) << c;
    EXPECT_GE(*KnockGainOf(c - 1), *KnockGainOf(c)) << c;
  }
  // This test has no fixture to restore state, so it clears the shared results itself for the
  // tests that follow.
  decodedKnockTimeUs = decodedKnockFrequency = decodedKnockGain = 0;
}

}  // namespace
}  // namespace k29
