// The ECU's clock after "Reset Timer". The ECU starts its clock again from 0 when it takes
// the line, but the lines already on their way (in its output, on the wire, in the port's
// input queue) still carry the clock of before. A recording that stamps its records with
// the ECU clock holds them back until the restart shows: from "Reset Timer" on, a line
// whose clock is not below the clock as it stood before the reset belongs to the old run;
// the first line with a lower clock is the first of the new run and ends the hold. A hold
// also ends once kEcuClockRestartHoldMs have passed on the program's millisecond clock
// since it began (an ECU that sends no clock, a stream that stopped), so a recording
// never waits for good.
#pragma once

#include <cstdint>

namespace k29 {

inline constexpr int32_t kEcuClockRestartHoldMs = 1000;

// Milliseconds from `sinceMs` to `nowMs` on the program's millisecond clock, which wraps: the
// difference is taken modulo 2^32 (negative when `sinceMs` lies ahead).
int32_t ClockMsBetween(int32_t sinceMs, int32_t nowMs);

class EcuClockRestartHold {
 public:
  // Begins holding; `clockBeforeMs` is the ECU clock as it stood before "Reset Timer".
  void Begin(int32_t clockBeforeMs);
  void End();
  // True while the hold lasts; the time-out is applied here.
  bool Held();
  // A line with the ECU clock `clockMs` arrived: true when it belongs to the new run (the
  // first such line ends the hold; without a hold every line does), false for a line of
  // the old run.
  bool TakeLineClock(int32_t clockMs);

 private:
  bool held_ = false;
  int32_t clockBeforeMs_ = 0;
  int32_t sinceMs_ = 0;
};

// The hold of the live stream, whose clock line is "lf1". The data logging window's
// "Start Log" begins it together with "Reset Timer"; while it lasts an "lf1" line of the
// old run leaves ecuTimeMs as the reset set it, and a recording stores no record stamped
// by the ECU clock.
extern EcuClockRestartHold LiveClockRestart;

}  // namespace k29
