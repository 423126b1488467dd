/*
 * Recognises a power-mode line by its tag and exact length, cuts it into a clock and raw integers,
 * and separately copies those into the live values. Reading touches no shared state, so a caller
 * can hold a line before storing it. The table drives both steps, so the order of a kind's fields
 * ties each value to its member.
 */
#include "ecu_link/power_mode_lines.h"

#include <string>

#include "core/number_reader.h"
#include "core/text_rules.h"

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

int32_t ReadField(std::string_view fields, const PowerLineField& f) {
  // Turns a 1-based line position into an offset behind the removed tag: engineRpm at position 14
  // starts at 14 - 1 - 3 = 10.
  return ReadInt32Field(fields, f.position - 1 - kTagLength, f.width);
}

}  // namespace

std::span<const PowerLineKind> PowerLineKinds() { return kKinds; }

const PowerLineKind* PowerLineKindOf(std::string_view line) {
  for (const PowerLineKind& kind : kKinds) {
    if (line.starts_with(kind.tag)) return &kind;
  }
  return nullptr;
}

bool IsWholePowerModeLine(std::string_view line) {
  const PowerLineKind* kind = PowerLineKindOf(line);
  return kind != nullptr && line.size() == kind->length;
}

std::optional<PowerModeLine> ReadPowerModeLine(std::string_view line) {
  PowerModeLine read;
  read.kind = PowerLineKindOf(line);
  // The length is checked before the tag is removed, because removal shortens the text.
  if (read.kind == nullptr || line.size() != read.kind->length) return std::nullopt;
  const std::string fields = RemoveCodeIgnoringCase(line, read.kind->tag);
  const int64_t seconds = ReadField(fields, kSecondsField);
  read.clockMs = SaturateInt32(seconds * 1000 + ReadField(fields, kMillisecondsField));
  // Entries past fieldCount stay 0, as the ninth does for "pm1".
  for (std::size_t i = 0; i < read.kind->fieldCount; ++i) read.values[i] = ReadField(fields, read.kind->fields[i]);
  return read;
}

void StorePowerModeLine(const PowerModeLine& line, LiveValues& live) {
  // A default-constructed line has no kind and leaves `live` untouched, clock included.
  if (line.kind == nullptr) return;
  for (std::size_t i = 0; i < line.kind->fieldCount; ++i) live.*line.kind->fields[i].member = line.values[i];
  live.ecuTimeMs = line.clockMs;
}

}  // namespace k29
