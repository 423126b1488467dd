// The time rule of every recording; see recording_clock.h.
#include "logging/recording_clock.h"

#include "core/number_reader.h"
#include "ecu_link/ecu_clock_restart.h"
#include "ecu_link/link_state.h"
#include "ecu_link/live_values.h"
#include "logging/logging_state.h"
#include "logging/power_log.h"
#include "platform/host.h"

namespace k29 {

RecordingClock LogRecordingClock;

void RecordingClock::Begin(int32_t timeMs, int32_t ecuTimeMs) {
  started_ = false;
  beginClockMs_ = ecuTimeMs;
  beginAtMs_ = plat::ClockRead();
  timeMs_ = timeMs;
  timeAtMs_ = beginAtMs_;
}

int64_t RecordingClock::Passed(int32_t sinceMs, int32_t nowMs) const {
  const int32_t passed = ClockMsBetween(sinceMs, nowMs);
  return passed < 0 ? 0 : passed;
}

void RecordingClock::StartEcuRun(const RecordingTimeSource& source, int32_t nowMs) {
  offsetMs_ = GoneOn(nowMs) - (int64_t{source.ecuTimeMs} - source.ecuStartMs);
  highClockMs_ = source.ecuTimeMs;
  highAtMs_ = nowMs;
}

int32_t RecordingClock::Give(int64_t timeMs, int32_t nowMs) {
  if (timeMs < timeMs_) timeMs = timeMs_;
  if (timeMs != timeMs_) {
    timeMs_ = timeMs;
    timeAtMs_ = nowMs;
  }
  return SaturateInt32(timeMs_);
}

int32_t RecordingClock::Next(const RecordingTimeSource& source) {
  const int32_t now = plat::ClockRead();
  const int32_t clock = source.ecuTimeMs;
  const bool changed = started_ && source.ecuConnected != ecu_;
  if (!started_) {
    // The first time is the window's own (never below the time the recording began
    // with); the rule follows from there. The ECU clock as it stood at the start (the 0
    // "Reset Timer" set, say) counts from the start.
    started_ = true;
    waiting_ = false;
    offsetMs_ = 0;
    clockMs_ = highClockMs_ = clock;
    highAtMs_ = clock == beginClockMs_ ? beginAtMs_ : now;
  }
  ecu_ = source.ecuConnected;
  if (!source.ecuConnected) {
    switch (source.offline) {
      case OfflineTime::Unchanged:
        return Give(source.currentTimeMs, now);
      case OfflineTime::PlusTick:
        return Give(changed ? GoneOn(now) : int64_t{source.currentTimeMs} + kDataLoggingTickMs, now);
      case OfflineTime::FromCounter:
        if (changed) offsetMs_ = GoneOn(now) - source.counterTimeMs;
        return Give(source.counterTimeMs + offsetMs_, now);
    }
  }
  if (changed) {
    // The value standing now is left from before: the run starts with the next one.
    waiting_ = true;
    staleClockMs_ = clock;
  }
  if (waiting_) {
    if (clock == staleClockMs_) return Give(GoneOn(now), now);
    waiting_ = false;
    const int64_t step = int64_t{clock} - staleClockMs_;
    if (source.readWithPrevious && step > 0 && step <= kRecordingClockMarginMs) {
      // Read in one go with the value that stood at the change (samples that piled up while
      // the program was busy): that value was the new source's first, and this one follows
      // it by the ECU's own step, so each keeps a time of its own, whatever the program's
      // clock did while the first was recorded.
      offsetMs_ = timeMs_ + step - (int64_t{clock} - source.ecuStartMs);
      highClockMs_ = clock;
      highAtMs_ = now;
    } else {
      StartEcuRun(source, now);
    }
  } else if (clock != clockMs_) {
    const int64_t step = int64_t{clock} - highClockMs_;
    const int64_t passed = Passed(highAtMs_, now);
    if (step > 0 && step <= passed + kRecordingClockMarginMs) {
      highClockMs_ = clock;
      highAtMs_ = now;
    } else if (step > 0 || -step > kRecordingClockMarginMs || passed > kRecordingClockMarginMs) {
      // Restarted, or a clock that did not take "Reset Timer".
      StartEcuRun(source, now);
    }
    // Otherwise a line stamped before the highest one: the time holds until the clock passes it.
  }
  clockMs_ = clock;
  return Give(int64_t{highClockMs_} - source.ecuStartMs + offsetMs_, now);
}

RecordingTimeSource CurrentRecordingTimeSource(OfflineTime offline, int32_t counterTimeMs) {
  RecordingTimeSource source;
  source.ecuConnected = EcuConnected != 0;
  source.ecuTimeMs = Live.ecuTimeMs;
  source.ecuStartMs = logStartEcuTimeMs;
  source.offline = offline;
  source.counterTimeMs = counterTimeMs;
  source.currentTimeMs = logTimeMs;
  return source;
}

}  // namespace k29
