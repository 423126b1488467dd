// Bit test: whether one bit of a signed 32-bit value is set.
#pragma once

#include <cstdint>

namespace k29 {

// Returns 1 when bit `bit` of `value` is set (bit 0 is the lowest), else 0. The callers
// use bits 0 to 15 (the SwitchWords); a bit number outside 0..31 gives 0.
constexpr int32_t TestBit(int32_t value, int32_t bit) {
  if (bit < 0 || bit > 31) return 0;
  return ((static_cast<uint32_t>(value) >> bit) & 1u) != 0 ? 1 : 0;
}

static_assert(TestBit(0x8001, 15) == 1);
static_assert(TestBit(0x8001, 1) == 0);
static_assert(TestBit(0x8001, 0) == 1);
static_assert(TestBit(-1, 31) == 1);
static_assert(TestBit(-1, 32) == 0);

}  // namespace k29
