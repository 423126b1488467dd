// Start-up fills every display record and slot and draws every gauge face.
#include <gtest/gtest.h>

#include "core/calibration.h"
#include "core/program_state.h"
#include "core/startup.h"
#include "live/display_slots.h"
#include "live/gauge_catalogue.h"
#include "live/gauge_faces.h"
#include "platform/test_hooks.h"
#include "platform/ui.h"
#include "support/program_fixture.h"

namespace k29 {
namespace {

// Blanks every gauge and bar record, puts a different gauge into a tuning slot, runs start-up once
// and reads everything back, so the values found can only come from start-up itself. The function
// below moves the fake clock on by 4500 from inside the first wait. It is queued before the call
// to StartUp, since start-up does its waiting inside that call.
void AdvancePastNoAnswer() { plat::test::AdvanceFakeClock(4500); }

class DisplayStartup : public testing::ProgramTest {};

TEST_F(DisplayStartup, StartUpFillsRecordsAndSlotsAndDrawsEveryFace) {
  for (GaugeRecord* g : AllGaugeRecords()) *g = GaugeRecord{};
  for (BarRecord* b : AllBarRecords()) *b = BarRecord{};
  TuningGaugeSlots.Set(1, smallMafGauge);
  plat::test::AtWait(0, AdvancePastNoAnswer);
  ASSERT_TRUE(StartUp());
  // With a window colour of 0, a blank record could pass the colour checks below without having
  // been filled.
  ASSERT_NE(WindowBackColour, 0u);
  for (const GaugeRecord* g : AllGaugeRecords()) {
    SCOPED_TRACE(std::string(GaugeRecordName(*g)));
    EXPECT_EQ(g->backColour, static_cast<int32_t>(WindowBackColour));
    const FaceGeometry geometry = GaugeFaceGeometry(g->size);
    ASSERT_TRUE(plat::IsImage(g->faceImage));
    EXPECT_EQ(plat::ImageWidth(g->faceImage), geometry.width);
    EXPECT_EQ(plat::ImageHeight(g->faceImage), geometry.height);
    EXPECT_EQ(plat::ImagePixel(g->faceImage, 0, 0), WindowBackColour);
  }
  for (const BarRecord* b : AllBarRecords()) EXPECT_EQ(b->backColour, static_cast<int32_t>(WindowBackColour));
  EXPECT_EQ(boostBar.limitValue, emergencyMaxBoostKpa);
  EXPECT_EQ(TuningGaugeSlots.At(1), &smallRpmGauge);
  EXPECT_EQ(GaugeWindowSlots.At(9), &mediumAirGauge);
  EXPECT_EQ(GaugeWindowSlots.At(11), &mediumOilTempGauge);
  EXPECT_EQ(RealTimeBarSlots.At(8), &rtBoostPwmBar);
}

}  // namespace
}  // namespace k29
