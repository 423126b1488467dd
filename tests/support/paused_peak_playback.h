// A log played into the rpm gauge of a display window and paused there: the held peak of
// that gauge while the values stand still, through "Step +", "Step -", "Reset Peak" and
// "Play". The window's own timer plays the log and its own popup resets the peak; the checks
// read the record's peak and the red peak needle on the window.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "live/display_slots.h"
#include "live/gauge_catalogue.h"
#include "logging/log_session.h"
#include "logging/log_test_support.h"
#include "logging/logging_state.h"
#include "platform/ui.h"

namespace k29::testing {

struct PeakWindow {
  void (*tick)();       // one tick of the window's timer
  int window;
  GaugeRecord* gauge;   // the rpm gauge the window shows (scale 0 to 9000)
  int gadget;           // the image gadget that shows it
  int position;         // its position, for the popup's "Reset Peak"
  int resetPeakItem;    // "Reset Peak" in the popup of that position
  bool playsSteps;      // the window's timer plays the single steps of a paused playback
};

// The played log: a peak of 6000 rpm, then 3000 falling by 100 a record down to 500.
inline std::vector<int32_t> PeakLogRpms() {
  std::vector<int32_t> rpms{6000};
  for (int32_t rpm = 3000; rpm >= 500; rpm -= 100) rpms.push_back(rpm);
  return rpms;
}

// Whether the red peak needle is drawn at 6000 rpm: on the 0 to 9000 scale that is
// 6000 x 270 / 9000 + 45 = 225 degrees, up and to the right of the centre, where neither
// the main needle (at 3000 rpm or less: 135 degrees or less, to the left) nor a text lies.
// The point looked at lies halfway along the needle: sin 45 x 1/2 = 0.354 of its length
// right of and above the centre (size, size).
inline bool PeakNeedleAt6000(const PeakWindow& w) {
  const GaugeRecord& g = *w.gauge;
  const int d = (g.needleLength * 354 + 500) / 1000;
  const int x = plat::GadgetX(w.gadget) + g.size + d;
  const int y = plat::GadgetY(w.gadget) + g.size - d;
  return plat::WindowPixelColour(w.window, x, y) == 0x0000FFu;
}

// Plays the log in `folder` until its peak has been drawn once, then pauses. Each tick draws
// what the tick before read: tick 1 the values before the log, tick 2 the 6000 (a new peak,
// held for 20 drawings, this drawing the first of them, so 19 are left), and the first paused
// tick the 3000 read last.
inline void PlayToThePeakAndPause(const PeakWindow& w, const std::string& folder) {
  test::WriteRpmLog(folder + "peak.log", PeakLogRpms());
  logFolder = folder;
  logFileName = "peak.log";
  ASSERT_EQ(StartLogPlayback(), LogOpenResult::LogFile);
  GaugeRecord& g = *w.gauge;
  ASSERT_EQ(g.minValue, 0);
  ASSERT_EQ(g.maxValue, 9000);
  g.peakEnabled = 1;
  g.peakShortHold = 1;
  g.peakValue = 0;
  g.peakHoldCounter = 0;
  w.tick();
  w.tick();
  ASSERT_EQ(g.value, 6000);
  ASSERT_EQ(g.peakValue, 6000);
  ASSERT_EQ(g.peakHoldCounter, 19);
  PauseLogPlayback();
  w.tick();
  ASSERT_EQ(g.value, 3000);
  ASSERT_TRUE(PeakNeedleAt6000(w));
}

// While paused the peak and its hold count stand; each step the window plays advances the
// peak once; after "Play" the hold runs out from where it stood and the peak then decays:
// 6000 x 92 / 100 = 5520, 5520 x 92 / 100 = 5078 (5078.4), 5078 x 92 / 100 = 4671 (4671.76).
inline void ExpectPeakHeldWhilePausedAndSteppedOnce(const PeakWindow& w) {
  GaugeRecord& g = *w.gauge;
  for (int tick = 0; tick < 60; ++tick) w.tick();
  EXPECT_EQ(g.value, 3000);
  EXPECT_EQ(g.peakValue, 6000);
  EXPECT_EQ(g.peakHoldCounter, 19);
  EXPECT_TRUE(PeakNeedleAt6000(w)) << "the peak needle stays where it stood";

  // "Step +": the window shows the next record, 2900, drawn once with the peak advanced.
  // A window that plays no steps goes on showing the 3000, and its peak stands.
  int32_t held = 19;
  StepLogPlayback(+1);
  for (int tick = 0; tick < 30; ++tick) w.tick();
  if (w.playsSteps) --held;
  EXPECT_EQ(g.value, w.playsSteps ? 2900 : 3000);
  EXPECT_EQ(g.peakValue, 6000);
  EXPECT_EQ(g.peakHoldCounter, held);
  EXPECT_TRUE(PeakNeedleAt6000(w));
  if (w.playsSteps) {
    // "Step -": the record before, the 3000 again, once more one advance.
    StepLogPlayback(-1);
    for (int tick = 0; tick < 30; ++tick) w.tick();
    --held;
    EXPECT_EQ(g.value, 3000);
    EXPECT_EQ(g.peakValue, 6000);
    EXPECT_EQ(g.peakHoldCounter, held);
  }

  // "Play": the held drawings that are left, then the decay.
  ResumeLogPlayback();
  for (int tick = 0; tick < held; ++tick) w.tick();
  EXPECT_EQ(g.peakValue, 6000);
  EXPECT_EQ(g.peakHoldCounter, 0);
  EXPECT_LT(g.value, 3000);
  std::vector<int32_t> decay;
  for (int tick = 0; tick < 3; ++tick) {
    w.tick();
    decay.push_back(g.peakValue);
  }
  EXPECT_EQ(decay, (std::vector<int32_t>{5520, 5078, 4671}));
}

// "Reset Peak" while paused: the value shown becomes the peak, held for 20 drawings from
// "Play" on; the paused drawings count none of them. Plays the log in `folder` to its pause
// first and stops the playback at the end.
inline void ExpectResetPeakWhilePausedTakesTheValue(const PeakWindow& w, const std::string& folder) {
  ASSERT_NO_FATAL_FAILURE(PlayToThePeakAndPause(w, folder));
  GaugeRecord& g = *w.gauge;
  for (int tick = 0; tick < 10; ++tick) w.tick();
  PopupSlotNumber = w.position;
  ASSERT_TRUE(HandleSlotMenuItem(w.window, w.resetPeakItem));
  EXPECT_EQ(g.peakValue, 0);
  w.tick();
  EXPECT_EQ(g.peakValue, 3000);
  EXPECT_FALSE(PeakNeedleAt6000(w));
  for (int tick = 0; tick < 40; ++tick) w.tick();
  EXPECT_EQ(g.value, 3000);
  EXPECT_EQ(g.peakValue, 3000);
  EXPECT_EQ(g.peakHoldCounter, 20);

  // Played on, the records fall below it: 20 held drawings, then 3000 x 92 / 100 = 2760.
  ResumeLogPlayback();
  for (int tick = 0; tick < 20; ++tick) w.tick();
  EXPECT_EQ(g.peakValue, 3000);
  w.tick();
  EXPECT_EQ(g.peakValue, 2760);
  StopLogPlayback();
}

}  // namespace k29::testing
