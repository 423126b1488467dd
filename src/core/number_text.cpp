#include "core/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace k29 {

std::string FixedText(double value, int decimals) {
  if (!std::isfinite(value)) value = 0.0;
  decimals = std::clamp(decimals, 0, 9);
  char buffer[400];  // the largest double in fixed notation with 9 decimals fits
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  if (result.ec != std::errc()) return "0";
  return std::string(buffer, result.ptr);
}

}  // namespace k29
