#include "logging/power_lines.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "ecu_link/ecu_clock_restart.h"
#include "ecu_link/link_state.h"
#include "ecu_link/live_values.h"
#include "ecu_link/power_mode_lines.h"
#include "ecu_link/receiver.h"
#include "platform/host.h"

namespace k29 {

namespace {

// A line end completes a line only when the buffer holds more than this.
constexpr std::size_t kFragmentMax = 3;

// The rest of a line beyond kMaxEcuLineLength is being dropped.
bool PowerLineTooLong = false;

// Dropping what waited before "Reset Timer": complete lines only raise droppedClockMax.
bool droppingStale = false;
std::optional<int32_t> droppedClockMax;
// Lines are held back until one with a clock below the highest dropped one comes.
EcuClockRestartHold staleHold;
// The line that ended the hold has not yet become a whole sample.
bool newRunStarting = false;
// However much a streaming ECU sends meanwhile, the drop reads no more than this.
constexpr int64_t kMaxStaleDropBytes = 4 * int64_t{kMaxEcuBytesPerCall};

// One sample of the ECU: its lines in the order they came.
struct PowerModeSample {
  std::array<PowerModeLine, 2> lines{};
  std::size_t count = 0;
};

// A "pm1" waiting for its "pm2", since when on the program's clock.
std::optional<PowerModeLine> waitingLine;
int32_t waitingSinceMs = 0;
// Samples this call completed, not yet stored and handed over.
std::vector<PowerModeSample> completedSamples;

void Complete(const PowerModeSample& sample) {
  completedSamples.push_back(sample);
  newRunStarting = false;
}

// The "pm1" waiting becomes a sample alone.
void CompleteWaitingLine() {
  if (!waitingLine) return;
  Complete(PowerModeSample{{*waitingLine}, 1});
  waitingLine.reset();
}

bool BeginsSample(const PowerModeLine& line) { return line.kind == &PowerLineKinds().front(); }

// Whether `second` (a "pm2") belongs to the sample `first` (a "pm1") began.
bool SameSample(const PowerModeLine& first, const PowerModeLine& second) {
  const int64_t later = int64_t{second.clockMs} - first.clockMs;
  return later >= 0 && later <= kPowerLinePartnerClockMs;
}

void TakeWholeLine(const PowerModeLine& line) {
  if (BeginsSample(line)) {
    CompleteWaitingLine();
    waitingLine = line;
    waitingSinceMs = plat::ClockRead();
    return;
  }
  if (waitingLine && SameSample(*waitingLine, line)) {
    Complete(PowerModeSample{{*waitingLine, line}, 2});
    waitingLine.reset();
    return;
  }
  CompleteWaitingLine();
  Complete(PowerModeSample{{line}, 1});
}

void TakeLine(const std::string& line) {
  const std::optional<PowerModeLine> read = ReadPowerModeLine(line);
  // After a lost link the first whole power-mode line marks the ECU connected again; no
  // full read is asked while the ECU is in power-meter mode. A line dropped or held back
  // below as one of the old run still shows that the link is up.
  if (read) MarkLinkHeardAgain();
  if (droppingStale) {
    if (read) droppedClockMax = std::max(droppedClockMax.value_or(read->clockMs), read->clockMs);
    return;
  }
  CountOne(ReceivedLineCount);
  if (staleHold.Held()) {
    // Still stamped by the clock of before "Reset Timer" (or no power-mode line at all).
    if (!read || !staleHold.TakeLineClock(read->clockMs)) return;
    newRunStarting = true;
  }
  if (read) {
    TakeWholeLine(*read);
  } else if (PowerLineKindOf(line) != nullptr) {
    CountOne(TransferErrorCount);
  }
}

void TakeByte(uint8_t byte) {
  if (byte == '\r' || byte == '\n') {
    if (PowerLineTooLong) {
      PowerLineTooLong = false;
      EcuLineBuffer.clear();
      return;
    }
    if (EcuLineBuffer.size() <= kFragmentMax) return;
    LinkSilenceMs = 0;
    const std::string line = std::move(EcuLineBuffer);
    EcuLineBuffer.clear();
    TakeLine(line);
    return;
  }
  if (PowerLineTooLong) return;
  if (EcuLineBuffer.size() >= kMaxEcuLineLength) {
    PowerLineTooLong = true;
    EcuLineBuffer.clear();
    CountOne(TransferErrorCount);
    return;
  }
  EcuLineBuffer.push_back(static_cast<char>(byte));
}

// Reads at most `budget` bytes of the source (a failed read is tried kEcuReadAttempts times)
// and takes each; returns the bytes read.
int64_t ReadBytes(int32_t budget) {
  int64_t taken = 0;
  int failures = 0;
  std::array<uint8_t, 256> bytes{};
  while (budget > 0 && EcuInput.read != nullptr) {
    const int32_t want = std::min(budget, static_cast<int32_t>(bytes.size()));
    const int32_t got = EcuInput.read(bytes.data(), want);
    if (got <= 0) {
      if (++failures >= kEcuReadAttempts) break;
      continue;
    }
    const int32_t used = std::min(got, want);
    for (int32_t i = 0; i < used; ++i) TakeByte(bytes[static_cast<std::size_t>(i)]);
    budget -= used;
    taken += used;
  }
  return taken;
}

int32_t WaitingBytes() { return EcuInput.inputCount != nullptr ? EcuInput.inputCount() : 0; }

// Stores every completed sample in order and hands it over while `onSample` wants more.
int32_t HandOverSamples(PowerSampleSink onSample) {
  // Taken out first: whatever the recording does with a sample (a box about a failed write
  // runs a loop of its own) cannot disturb the samples still to come.
  const std::vector<PowerModeSample> samples = std::exchange(completedSamples, {});
  bool wanted = onSample != nullptr;
  for (const PowerModeSample& sample : samples) {
    for (std::size_t i = 0; i < sample.count; ++i) StorePowerModeLine(sample.lines[i], Live);
    if (wanted) wanted = onSample();
  }
  return static_cast<int32_t>(samples.size());
}

}  // namespace

int32_t ReceivePowerModeLines(PowerSampleSink onSample) {
  const int32_t waiting = WaitingBytes();
  if (waiting <= 0) {
    MarkLinkLostAfterSilence();
  } else {
    // At most what was waiting now: a sender that never stops cannot hold the GUI thread.
    ReadBytes(std::min(waiting, kMaxEcuBytesPerCall));
  }
  // A "pm1" whose partner has not come by now will not come.
  if (waitingLine) {
    const int32_t waited = ClockMsBetween(waitingSinceMs, plat::ClockRead());
    if (waited >= kPowerLinePartnerWaitMs || waited < 0) CompleteWaitingLine();
  }
  return HandOverSamples(onSample);
}

void ResetPowerModeReceiver() {
  waitingLine.reset();
  completedSamples.clear();
  staleHold.End();
  newRunStarting = false;
}

std::optional<int32_t> DropStalePowerModeLines() {
  ResetPowerModeReceiver();
  droppingStale = true;
  droppedClockMax.reset();
  int64_t dropped = 0;
  for (int32_t waiting = WaitingBytes(); waiting > 0 && dropped < kMaxStaleDropBytes; waiting = WaitingBytes()) {
    const int64_t read = ReadBytes(std::min(waiting, kMaxEcuBytesPerCall));
    if (read <= 0) break;
    dropped += read;
  }
  droppingStale = false;
  // A line cut off here ends in the queue; its rest has no tag and is ignored.
  EcuLineBuffer.clear();
  PowerLineTooLong = false;
  if (droppedClockMax) staleHold.Begin(*droppedClockMax);
  return droppedClockMax;
}

bool PowerModeLinesHeld() { return staleHold.Held() || newRunStarting; }

}  // namespace k29
