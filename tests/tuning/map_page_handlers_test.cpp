// The map pages' check boxes, buttons and canvases as the tuning window's loop serves
// them: what each leaves in the program state and the records.
#include "tuning/map_page_handlers.h"

#include <gtest/gtest.h>

#include "core/map_catalogue.h"
#include "core/startup.h"
#include "ecu_link/live_values.h"
#include "platform/test_hooks.h"
#include "platform/ui.h"
#include "support/program_fixture.h"
#include "tuning/tuning_loop.h"
#include "tuning/tuning_state.h"
#include "tuning/tuning_window.h"

namespace k29 {
namespace {

using testing::ProgramTest;

void AdvancePastNoAnswer() { plat::test::AdvanceFakeClock(4500); }

class MapPageHandlersTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    plat::test::AtWait(0, AdvancePastNoAnswer);
    ASSERT_TRUE(StartUp());
    ASSERT_NE(OpenTuningWindow(), 0);
    RemoveUnusedTuningTabs();
  }
  void TearDown() override {
    StoreValuesOn = 0;
    KnockMarkerOn = 0;
    FollowingCursor = 0;
    ProgramTest::TearDown();
  }
  // The user clicks `gadget`; the loop takes the event.
  void Click(int gadget, int type = plat::LeftClick) {
    plat::test::ClickGadget(gadget, type);
    ASSERT_EQ(plat::WaitEvent(), plat::GadgetEvent);
    DispatchTuningEvent(plat::GadgetEvent);
  }
};

TEST_F(MapPageHandlersTest, StoreClearAndKnockBoxesFollowTheirGadgets) {
  SwitchFlagsRefresh = 0;
  Click(kStoreValuesBox);
  EXPECT_EQ(StoreValuesOn, 1);
  EXPECT_EQ(SwitchFlagsRefresh, 1);
  Click(kStoreValuesBox);
  EXPECT_EQ(StoreValuesOn, 0);

  injectionMap.traceLayer.fill(123);
  ignitionMap.traceLayer.fill(123);
  Click(kClearValuesButton);
  EXPECT_EQ(injectionMap.traceLayer[0], kColourWhite);
  EXPECT_EQ(ignitionMap.traceLayer[215], kColourWhite);

  // "Knock Marker": the pending knock event is dropped, the flag and its copy follow.
  SwitchFlagsRefresh = 0;
  Live.knockEvent = 1;
  Click(kKnockMarkerBox);
  EXPECT_EQ(KnockMarkerOn, 1);
  EXPECT_EQ(ignitionMap.knockMarkerOn, 1);
  EXPECT_EQ(Live.knockEvent, 0);
  EXPECT_EQ(SwitchFlagsRefresh, 1);
  Click(kKnockMarkerBox);
  EXPECT_EQ(KnockMarkerOn, 0);
  EXPECT_EQ(ignitionMap.knockMarkerOn, 0);

  // "Reset" of the ignition page whitens its knock marks and nothing else.
  ignitionMap.knockLayer.fill(255);
  injectionMap.knockLayer.fill(255);
  ignitionMap.markLayer[5] = 255;
  Click(kKnockResetButton);
  EXPECT_EQ(ignitionMap.knockLayer[0], kColourWhite);
  EXPECT_EQ(ignitionMap.knockLayer[ignitionMap.cellCount - 1], kColourWhite);
  EXPECT_EQ(injectionMap.knockLayer[0], 255u);
  EXPECT_EQ(ignitionMap.markLayer[5], 255u);

  // The same functions, called directly as another loop does, read the boxes too.
  plat::SetGadgetState(kStoreValuesBox, 1);
  OnStoreValuesBox();
  EXPECT_EQ(StoreValuesOn, 1);
}

}  // namespace
}  // namespace k29
