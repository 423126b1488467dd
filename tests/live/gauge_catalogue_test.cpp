// The gauge and bar catalogues: every record's description, the medium and large
// gauges' inheritance, refills that keep what the displays hold, and the boost limit.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/calibration.h"
#include "core/program_state.h"
#include "ecu_link/calibration_lines.h"
#include "ecu_link/receiver_test_support.h"
#include "live/display_slots.h"
#include "live/gauge_catalogue.h"

namespace k29 {
namespace {

// Fills the two record catalogues and reads them back, first for the rules that hold over a whole
// catalogue, then for chosen values and for what a second fill may overwrite. The records, the
// slots, the window colour and the boost limit are globals shared with the code under test, so the
// order in which they are set and filled matters. The last fixture feeds calibration lines through
// the receiver instead and watches the boost bars change.
constexpr uint32_t kBack = 0xD8E9EC;

class GaugeCatalogue : public ::testing::Test {
 protected:
  // The background colour has to be set before the two fills, because each fill copies it into its
  // records. Blanking first makes sure that no value is left from an earlier test.
  void SetUp() override {
    WindowBackColour = kBack;
    for (GaugeRecord* g : AllGaugeRecords()) *g = GaugeRecord{};
    for (BarRecord* b : AllBarRecords()) *b = BarRecord{};
    InitGaugeRecords();
    InitBarRecords();
  }
  // The hook is a global that outlives the fixture. Left set, a calibration line fed in a later
  // test would still write into these bars.
  void TearDown() override { ApplyBoostLimitToBarsHook = nullptr; }
};

bool InRange(int v, int lo, int hi) { return v >= lo && v <= hi; }

TEST_F(GaugeCatalogue, EveryRecordIsDrawableAndNumberedWithinItsRange) {
  ASSERT_EQ(AllGaugeRecords().size(), 62u);
  ASSERT_EQ(AllBarRecords().size(), 34u);
  std::set<int> images, ids;
  int small = 0, medium = 0, large = 0;
  for (const GaugeRecord* g : AllGaugeRecords()) {
    SCOPED_TRACE(std::string(GaugeRecordName(*g)));
    // Only inequality is required, since a scale may run downwards: the small A/F gauge goes from
    // 200 to 100. Equal ends would leave no span to divide by.
    EXPECT_NE(g->maxValue, g->minValue);
    EXPECT_GE(g->majorDivisions, 1);
    EXPECT_GE(g->minorTicks, 1);
    EXPECT_EQ(g->backColour, static_cast<int32_t>(kBack));
    EXPECT_FALSE(g->label.empty());
    EXPECT_FALSE(g->menuName.empty());
    EXPECT_TRUE(images.insert(g->faceImage).second);
    EXPECT_TRUE(ids.insert(g->menuId).second);
    // Each size has its own blocks of numbers, exactly as long as its count of gauges: 4010 to
    // 4046 and 2569 to 2605 both hold 37, the medium blocks 20 and the large ones 5. With the
    // uniqueness checks above, no number is left over.
    if (g->size == 60) {
      ++small;
      EXPECT_EQ(g->needleLength, 40);
      EXPECT_TRUE(InRange(g->faceImage, 4010, 4046));
      EXPECT_TRUE(InRange(g->menuId, 2569, 2605));
    } else if (g->size == 70) {
      ++medium;
      EXPECT_EQ(g->needleLength, g == &mediumRpmGauge ? 50 : 47);
      EXPECT_TRUE(InRange(g->faceImage, 4050, 4069));
      EXPECT_TRUE(InRange(g->menuId, 2611, 2630));
    } else {
      ++large;
      EXPECT_EQ(g->size, 100);
      EXPECT_EQ(g->needleLength, 75);
      EXPECT_TRUE(InRange(g->faceImage, 4075, 4079));
      EXPECT_TRUE(InRange(g->menuId, 2635, 2639));
    }
    const bool speed = g == &largeSpeedGauge;
    EXPECT_EQ(g->textUp, speed ? 1 : 0);
    EXPECT_EQ(g->extraDecimals, speed ? 1 : 0);
  }
  EXPECT_EQ(small, 37);
  EXPECT_EQ(medium, 20);
  EXPECT_EQ(large, 5);

  std::set<int> barImages, barIds;
  for (const BarRecord* b : AllBarRecords()) {
    SCOPED_TRACE(std::string(BarRecordName(*b)));
    EXPECT_NE(b->maxValue, b->minValue);
    EXPECT_GE(b->divisions, 1);
    EXPECT_EQ(b->backColour, static_cast<int32_t>(kBack));
    EXPECT_TRUE(b->barStyle == 11 || b->barStyle == 21);
    // The three image ranges hold 4 + 21 + 9 = 34 numbers, one for each bar, so uniqueness here
    // means that every number is in use.
    EXPECT_TRUE(barImages.insert(b->image).second);
    EXPECT_TRUE(InRange(b->image, 4071, 4074) || InRange(b->image, 4080, 4100) || InRange(b->image, 4110, 4118));
    if (InRange(b->image, 4080, 4100)) {
      // Only the middle range has menu ids, and the id follows from the image: 4080 gives 2654 and
      // 4100 gives 2674. The other bars share the id 0, which is why they stay out of the
      // uniqueness check.
      EXPECT_EQ(b->menuId, b->image - 4080 + 2654);
      EXPECT_TRUE(barIds.insert(b->menuId).second);
    } else {
      EXPECT_EQ(b->menuId, 0);
    }
  }
  EXPECT_EQ(barIds.size(), 21u);
}

TEST_F(GaugeCatalogue, RecordsAreFoundByNameAndWalkedInCatalogueOrder) {
  EXPECT_EQ(FindGaugeRecord("smallRpmGauge"), &smallRpmGauge);
  EXPECT_EQ(FindGaugeRecord("largeSpeedGauge"), &largeSpeedGauge);
  EXPECT_EQ(FindBarRecord("afrBar2"), &afrBar2);
  // The two catalogues are searched separately: a bar's name finds no gauge. A name that is not in
  // the catalogue, the empty one included, gives a null pointer and not some default record.
  EXPECT_EQ(FindGaugeRecord("afrBar2"), nullptr);
  EXPECT_EQ(FindBarRecord(""), nullptr);
  EXPECT_EQ(AllGaugeRecords().front(), &smallRpmGauge);
  EXPECT_EQ(AllGaugeRecords()[37], &mediumRpmGauge);
  EXPECT_EQ(AllGaugeRecords().back(), &largeSpeedGauge);
  EXPECT_EQ(AllBarRecords()[4], &rtRpmBar);
  EXPECT_EQ(AllBarRecords().back(), &afrBar2);
  EXPECT_EQ(GaugeRecordName(smallKnock5Gauge), "smallKnock5Gauge");
  EXPECT_EQ(smallKnock5Gauge.label, "Knock-5");
}

// A medium or large gauge is its small source plus the differences of its row.
TEST_F(GaugeCatalogue, MediumAndLargeGaugesTakeTheirSourceScaleWithTheirOwnChanges) {
  struct Row {
    const GaugeRecord* record;
    const GaugeRecord* source;
    const char* label;
    const char* menuName;
    // These are compared with literal numbers because a row may change them. The large boost
    // gauge, for one, keeps the 0 to 300 scale but has 5 divisions of 60 where the small one has 6
    // of 50.
    int minValue, divisions, needle, extraDecimals, textUp;
  };
  const Row rows[] = {
      {&mediumInjGauge, &smallInjGauge, "Inj", "Injection", 0, 15, 47, 0, 0},
      {&mediumOilTempGauge, &smallOilTempGauge, "Oil", "Oil-Temp", 50, 10, 47, 0, 0},
      {&mediumBatteryGauge, &smallBatteryGauge, "Volt", "Ubat", 60, 9, 47, 0, 0},
      {&largeBoostGauge, &smallBoostGauge, "Boost", "Boost", 0, 5, 75, 0, 0},
      {&largeSpeedGauge, &smallSpeedGauge, "km/h", "km/h", 0, 15, 75, 1, 1},
      {&mediumRpmGauge, &smallRpmGauge, "RPM", "RPM", 0, 9, 50, 0, 0},
      {&largeAfrGauge, &smallAfrGauge, "A/F", "A/F", 200, 10, 75, 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(GaugeRecordName(*r.record)));
    EXPECT_EQ(r.record->label, r.label);
    EXPECT_EQ(r.record->menuName, r.menuName);
    EXPECT_EQ(r.record->minValue, r.minValue);
    EXPECT_EQ(r.record->majorDivisions, r.divisions);
    EXPECT_EQ(r.record->needleLength, r.needle);
    EXPECT_EQ(r.record->extraDecimals, r.extraDecimals);
    EXPECT_EQ(r.record->textUp, r.textUp);
    // The rest of the scale is the source's.
    EXPECT_EQ(r.record->warnFrom, r.source->warnFrom);
    EXPECT_EQ(r.record->alarmFrom, r.source->alarmFrom);
    EXPECT_EQ(r.record->maxValue, r.source->maxValue);
    EXPECT_EQ(r.record->minorTicks, r.source->minorTicks);
    EXPECT_EQ(r.record->decimals, r.source->decimals);
    EXPECT_EQ(r.record->normalColour, r.source->normalColour);
    EXPECT_EQ(r.record->warnColour, r.source->warnColour);
    EXPECT_EQ(r.record->alarmColour, r.source->alarmColour);
  }
  // Spot checks of the small table itself.
  EXPECT_EQ(smallFuelGauge.minorTicks, 27);
  EXPECT_EQ(smallFuelGauge.normalColour, 0x0000FF);   // low fuel is the danger
  EXPECT_EQ(smallAfrGauge.secondNeedle, 1);
  EXPECT_EQ(mediumAfrGauge.secondNeedle, 1);
  EXPECT_EQ(mediumRpmGauge.secondNeedle, 0);
  EXPECT_EQ(smallTpsGauge.warnColour, 0x008000);
}

TEST_F(GaugeCatalogue, BarsCarryTheirTableValues) {
  EXPECT_EQ(rtIgnAirBar.minValue, 15);
  EXPECT_EQ(rtIgnAirBar.maxValue, -15);
  EXPECT_EQ(rtIgnKnockBar.limitValue, -5);
  EXPECT_EQ(rtBatteryBar.decimals, 1);
  EXPECT_EQ(injAccBar.unit, " ms");
  EXPECT_EQ(afrBar.normalColour, 0x0000FF);
  EXPECT_EQ(boostBar.alarmColour, 0x0000FF);
  EXPECT_EQ(rtLoadBar.normalColour, 0);   // vertical bars keep no colours
  EXPECT_EQ(logRpmBar.width, 10);
  EXPECT_EQ(logRpmBar.height, 320);
  EXPECT_EQ(tpsAccBar.label, "TPS Acc");
  EXPECT_EQ(rtTpsAccBar.label, "TPS-Acc");
}

// A refill treats its fields in three ways: live values and held peaks stay, scale and background
// go back to their sources, and a peak option is rewritten only if the table sets it. The three
// gauges between them cover options left alone, switched on and switched off.
TEST_F(GaugeCatalogue, RefillKeepsValuesAndHeldPeaksAndResetsOnlyTheTablesFlags) {
  // smallAfrGauge's peak options are left alone ("–"), smallRpmGauge's are on / off.
  for (GaugeRecord* g : {&smallAfrGauge, &smallRpmGauge, &largeRpmGauge}) {
    g->value = 1234;
    g->extraValue = 5;
    g->secondValue = 77;
    g->peakValue = 4321;
    g->peakHoldCounter = 12;
  }
  smallAfrGauge.peakEnabled = 1;
  smallAfrGauge.peakShortHold = 1;
  smallRpmGauge.peakEnabled = 0;
  smallRpmGauge.peakShortHold = 1;
  largeRpmGauge.peakShortHold = 1;   // "–" on the short hold
  // A changed rpm scale and background.
  for (GaugeRecord* g : {&smallRpmGauge, &mediumRpmGauge, &largeRpmGauge}) {
    g->maxValue = 10000;
    g->warnFrom = 9000;
    g->alarmFrom = 9500;
    g->majorDivisions = 10;
  }
  rtLoadBar.value = 4000;
  boostBar.value = 250;
  WindowBackColour = 0x112233;
  TuningGaugeSlots.Set(2, smallMafGauge);
  // A copy by value, taken before the refill. The slots refer to records, and a refill rewrites
  // those in place, so each slot must still point at the same record afterwards.
  const GaugeSlotSet before = TuningGaugeSlots;

  InitGaugeRecords();
  InitBarRecords();

  for (GaugeRecord* g : {&smallAfrGauge, &smallRpmGauge, &largeRpmGauge}) {
    SCOPED_TRACE(std::string(GaugeRecordName(*g)));
    EXPECT_EQ(g->value, 1234);
    EXPECT_EQ(g->extraValue, 5);
    EXPECT_EQ(g->secondValue, 77);
    EXPECT_EQ(g->peakValue, 4321);
    EXPECT_EQ(g->peakHoldCounter, 12);
    EXPECT_EQ(g->backColour, 0x112233);
  }
  EXPECT_EQ(smallAfrGauge.peakEnabled, 1);
  EXPECT_EQ(smallAfrGauge.peakShortHold, 1);
  EXPECT_EQ(smallRpmGauge.peakEnabled, 1);
  EXPECT_EQ(smallRpmGauge.peakShortHold, 0);
  EXPECT_EQ(largeRpmGauge.peakEnabled, 1);
  EXPECT_EQ(largeRpmGauge.peakShortHold, 1);
  for (GaugeRecord* g : {&smallRpmGauge, &mediumRpmGauge, &largeRpmGauge}) {
    EXPECT_EQ(g->minValue, 0);
    EXPECT_EQ(g->maxValue, 9000);
    EXPECT_EQ(g->warnFrom, 7000);
    EXPECT_EQ(g->alarmFrom, 7500);
    EXPECT_EQ(g->majorDivisions, 9);
  }
  EXPECT_EQ(rtLoadBar.value, 4000);
  EXPECT_EQ(boostBar.value, 250);
  EXPECT_EQ(rtLoadBar.backColour, 0x112233);
  for (int p = 1; p <= 8; ++p) EXPECT_EQ(TuningGaugeSlots.At(p), before.At(p));
  EXPECT_EQ(TuningGaugeSlots.At(2), &smallMafGauge);
  // The slot set is global and TearDown does not touch it, so the changed position is put back
  // here.
  SetGaugeSlotDefaults();
}

TEST_F(GaugeCatalogue, BoostBarsTakeTheCalibrationLimitAtEveryFill) {
  // The fill reads the limit each time it runs and does not keep the one from SetUp. The A/F bar
  // is the control: its limit of 100 does not follow the calibration.
  emergencyMaxBoostKpa = 215;
  InitBarRecords();
  EXPECT_EQ(boostBar.limitValue, 215);
  EXPECT_EQ(targetBoostBar.limitValue, 215);
  EXPECT_EQ(afrBar.limitValue, 100);
}

class BoostLimitLine : public test::ReceiverTest {};

TEST_F(BoostLimitLine, EveryMabLineWritesBothBoostBarLimits) {
  WindowBackColour = kBack;
  InitGaugeRecords();
  InitBarRecords();
  EXPECT_EQ(boostBar.limitValue, 0);
  FeedLine("mab0250");
  EXPECT_EQ(boostBar.limitValue, 250);
  EXPECT_EQ(targetBoostBar.limitValue, 250);
  FeedLine("mab0180");
  EXPECT_EQ(boostBar.limitValue, 180);
  EXPECT_EQ(targetBoostBar.limitValue, 180);
  EXPECT_EQ(rtBoostPwmBar.limitValue, 230);
  ApplyBoostLimitToBarsHook = nullptr;
}

}  // namespace
}  // namespace k29
