#include "logging/power_lines.h"

#include <algorithm>
#include <array>
#include <string>

#include "core/number_reader.h"
#include "ecu_link/link_state.h"
#include "ecu_link/receiver.h"
#include "logging/usb_log.h"
#include "platform/host.h"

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

int32_t ReadField(std::string_view fields, const PowerLineField& f) {
  return ReadInt32Field(fields, f.position - 1 - kTagLength, f.width);
}

void ApplyLinkLostRule() {
  if (EcuConnected == 1 && LinkSilenceMs > LinkLostTimeoutMs) {
    EcuConnected = 0;
    ReconnectPending = 1;
    plat::PlaySound(DingSound);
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
    CountOne(ReceivedLineCount);
    const std::string line = std::move(EcuLineBuffer);
    EcuLineBuffer.clear();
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

}  // namespace

std::span<const PowerLineKind> PowerLineKinds() { return kKinds; }

void DispatchPowerModeLine(std::string_view line) {
  for (const PowerLineKind& kind : kKinds) {
    if (!line.starts_with(kind.tag)) continue;
    if (line.size() != kind.length) {
      CountOne(TransferErrorCount);
      return;
    }
    // Every occurrence of the tag goes, in any letter case; the positions then count from
    // the character after the tag.
    const std::string fields = RemoveCodeIgnoringCase(line, kind.tag);
    const int64_t ms = int64_t{ReadField(fields, kSecondsField)} * 1000 +
                       ReadField(fields, kMillisecondsField);
    for (std::size_t i = 0; i < kind.fieldCount; ++i) {
      Live.*kind.fields[i].member = ReadField(fields, kind.fields[i]);
    }
    Live.ecuTimeMs = SaturateInt32(ms);
    return;
  }
}

void ReceivePowerModeLines() {
  const int32_t waiting = EcuInput.inputCount != nullptr ? EcuInput.inputCount() : 0;
  if (waiting <= 0) {
    ApplyLinkLostRule();
    return;
  }
  // At most what was waiting now: a sender that never stops cannot hold the GUI thread.
  int32_t budget = std::min(waiting, kMaxEcuBytesPerCall);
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
  }
}

}  // namespace k29
