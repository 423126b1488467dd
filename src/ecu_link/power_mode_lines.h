// The power-mode lines the ECU sends between "PM on" and "PM off" in place of its live
// stream: their kinds, lengths and fields, and how one line is read. The power logging
// window's receiver records them; the normal receiver only needs to know one when it sees
// it (an ECU that did not take "PM off" is told again).
//
// "pm1" (exactly 48 characters) and "pm2" (exactly 52): the tag, then fixed-width decimal
// fields (positions counted from 1 in the line as received): the ECU clock's seconds
// (4, 5) and milliseconds (9, 5), which give the clock seconds x 1000 + milliseconds (a
// millisecond field of 1000 or more is added as it stands), then the values of the kind's
// table. Every occurrence of the tag, in any letter case, is removed before the fields are
// cut, so the positions count from the character after the tag.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "ecu_link/live_values.h"

namespace k29 {

struct PowerLineField {
  std::size_t position;  // 1-based, in the line as received
  std::size_t width;
  int32_t LiveValues::* member;
};

inline constexpr std::size_t kPowerLineMaxFields = 9;
struct PowerLineKind {
  std::string_view tag;
  std::size_t length;
  std::size_t fieldCount;
  PowerLineField fields[kPowerLineMaxFields];  // after the two clock fields
};

// "pm1", then "pm2".
std::span<const PowerLineKind> PowerLineKinds();
// The kind whose tag begins the line (compared case-sensitively), whatever the line's length;
// none for a line of another tag.
const PowerLineKind* PowerLineKindOf(std::string_view line);
// A "pm1" or "pm2" line of its exact length (the kind of line whose values are stored).
bool IsWholePowerModeLine(std::string_view line);

// One whole power-mode line, read: its kind, its ECU clock and its fields in the kind's order.
struct PowerModeLine {
  const PowerLineKind* kind = nullptr;
  int32_t clockMs = 0;
  std::array<int32_t, kPowerLineMaxFields> values{};
};
// The line read; none for a line that is not whole (another tag, another length).
std::optional<PowerModeLine> ReadPowerModeLine(std::string_view line);
// Stores the line's fields into their members of `live` and its clock as ecuTimeMs.
void StorePowerModeLine(const PowerModeLine& line, LiveValues& live);

}  // namespace k29
