#include "logging/power_lines.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "core/number_reader.h"
#include "ecu_link/ecu_clock_restart.h"
#include "ecu_link/link_state.h"
#include "ecu_link/receiver.h"
#include "logging/usb_log.h"

namespace k29 {

namespace {

using L = LiveValues;

const PowerLineKind kKinds[] = {
    {"pm1", 48, 8,
     {{14, 5, &L::engineRpm}, {19, 4, &L::vehicleSpeed}, {23, 4, &L::tpsPercent},
      {27, 4, &L::boostKpa}, {31, 4, &L::gear}, {35, 4, &L::afr}, {39, 5, &L::airTemp},
      {44, 5, &L::itcTemp}}},
    {"pm2", 52, 9,
     {{14, 5, &L::engineRpm}, {19, 4, &L::vehicleSpeed}, {23, 4, &L::injTime},
      {27, 4, &L::ignTime}, {31, 4, &L::rpmErrorCount}, {35, 4, &L::ignErrorCount},
      {39, 5, &L::exhaustTemp}, {44, 5, &L::knockPeak}, {49, 4, &L::boostPwm}}},
};

constexpr std::size_t kTagLength = 3;
constexpr PowerLineField kSecondsField{4, 5, nullptr};
constexpr PowerLineField kMillisecondsField{9, 5, nullptr};
// A line end completes a line only when the buffer holds more than this.
constexpr std::size_t kFragmentMax = 3;

// The rest of a line beyond kMaxEcuLineLength is being dropped.
bool PowerLineTooLong = false;

// Dropping what waited before "Reset Timer": complete lines only raise droppedClockMax.
bool droppingStale = false;
std::optional<int32_t> droppedClockMax;
// Lines are held back until one with a clock below the highest dropped one comes.
EcuClockRestartHold staleHold;
// However much a streaming ECU sends meanwhile, the drop reads no more than this.
constexpr int64_t kMaxStaleDropBytes = 4 * int64_t{kMaxEcuBytesPerCall};

// The kind whose tag begins the line; none for a line of another tag.
const PowerLineKind* KindOf(std::string_view line) {
  for (const PowerLineKind& kind : kKinds) {
    if (line.starts_with(kind.tag)) return &kind;
  }
  return nullptr;
}

// The same for a line of its kind's exact length only.
const PowerLineKind* WholeLineKind(std::string_view line) {
  const PowerLineKind* kind = KindOf(line);
  return kind != nullptr && line.size() == kind->length ? kind : nullptr;
}

int32_t ReadField(std::string_view fields, const PowerLineField& f) {
  return ReadInt32Field(fields, f.position - 1 - kTagLength, f.width);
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
    // After a lost link the first whole power-mode line marks the ECU connected again; no
    // full read is asked while the ECU is in power-meter mode. A line dropped or held back
    // below as one of the old run still shows that the link is up.
    if (IsWholePowerModeLine(line)) MarkLinkHeardAgain();
    if (droppingStale) {
      if (const auto clock = PowerModeLineClock(line)) {
        droppedClockMax = std::max(droppedClockMax.value_or(*clock), *clock);
      }
      return;
    }
    CountOne(ReceivedLineCount);
    if (staleHold.Held()) {
      // Still stamped by the clock of before "Reset Timer" (or no power-mode line at all).
      const auto clock = PowerModeLineClock(line);
      if (!clock || !staleHold.TakeLineClock(*clock)) return;
    }
    DispatchPowerModeLine(line);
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

}  // namespace

std::span<const PowerLineKind> PowerLineKinds() { return kKinds; }

bool IsWholePowerModeLine(std::string_view line) { return WholeLineKind(line) != nullptr; }

std::optional<int32_t> PowerModeLineClock(std::string_view line) {
  const PowerLineKind* kind = WholeLineKind(line);
  if (kind == nullptr) return std::nullopt;
  const std::string fields = RemoveCodeIgnoringCase(line, kind->tag);
  return SaturateInt32(int64_t{ReadField(fields, kSecondsField)} * 1000 + ReadField(fields, kMillisecondsField));
}

void DispatchPowerModeLine(std::string_view line) {
  const PowerLineKind* kind = KindOf(line);
  if (kind == nullptr) return;
  if (line.size() != kind->length) {
    CountOne(TransferErrorCount);
    return;
  }
  // Every occurrence of the tag goes, in any letter case; the positions then count from
  // the character after the tag.
  const std::string fields = RemoveCodeIgnoringCase(line, kind->tag);
  for (std::size_t i = 0; i < kind->fieldCount; ++i) {
    Live.*kind->fields[i].member = ReadField(fields, kind->fields[i]);
  }
  Live.ecuTimeMs = PowerModeLineClock(line).value_or(Live.ecuTimeMs);
}

void ReceivePowerModeLines() {
  const int32_t waiting = WaitingBytes();
  if (waiting <= 0) {
    MarkLinkLostAfterSilence();
    return;
  }
  // At most what was waiting now: a sender that never stops cannot hold the GUI thread.
  ReadBytes(std::min(waiting, kMaxEcuBytesPerCall));
}

std::optional<int32_t> DropStalePowerModeLines() {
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
  else staleHold.End();
  return droppedClockMax;
}

bool PowerModeLinesHeld() { return staleHold.Held(); }

}  // namespace k29
