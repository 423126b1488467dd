/*
 * Turns numbers into the decimal fields of serial lines and reads them back. ZeroPadded sees only
 * magnitudes, so the writers handle the sign first, and its digit count is a minimum, which is why
 * FixedField clamps before calling it.
 */
#include "ecu-sim/ecu_lines.h"

#include <algorithm>
#include <cstdlib>

namespace ecusim {

namespace {

std::string ZeroPadded(int64_t magnitude, int digits) {
  std::string s = std::to_string(magnitude);
  if (static_cast<int>(s.size()) < digits) s.insert(0, digits - s.size(), '0');
  return s;
}

}  // namespace

std::string SignedValue(int32_t value) {
  // Widened first because the magnitude of the lowest int32_t does not fit in 32 bits.
  const int64_t v = value;
  return (v < 0 ? "-" : "+") + ZeroPadded(std::llabs(v), 3);
}

std::string UnsignedValue(int32_t value) {
  if (value < 0) return SignedValue(value);
  return ZeroPadded(value, 4);
}

std::string FixedField(int32_t value, int width) {
  if (width <= 0) return {};
  int64_t max = 1;
  for (int i = 0; i < width; ++i) max *= 10;
  max -= 1;
  int64_t min = 0;
  // The minus takes one position: width 4 spans -999 to 9999, while width 1 has no negatives, so
  // -5 becomes 0.
  if (width > 1) {
    min = 1;
    for (int i = 0; i < width - 1; ++i) min *= 10;
    min = -(min - 1);
  }
  const int64_t v = std::clamp<int64_t>(value, min, max);
  if (v < 0) return "-" + ZeroPadded(-v, width - 1);
  return ZeroPadded(v, width);
}

std::string IndexField(int32_t index) { return ZeroPadded(std::max(index, 0), 3); }

int32_t ReadNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  const size_t digitsStart = i;
  int64_t v = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    // Saturating at each digit keeps v * 10 from overflowing, however many digits follow.
    v = std::min<int64_t>(v * 10 + (text[i] - '0'), 0x7fffffff);
    ++i;
  }
  // "000-5": the unsigned form of -5.
  if (!negative && i > digitsStart && v == 0 && i + 1 < text.size() && text[i] == '-' &&
      text[i + 1] >= '0' && text[i + 1] <= '9') {
    // The rest starts with the minus, so the nested call cannot recurse again.
    return ReadNumber(text.substr(i));
  }
  return static_cast<int32_t>(negative ? -v : v);
}

bool AllDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace ecusim
