#include "tuning/value_text.h"

namespace k29 {

std::string ScaledValueText(int32_t value, int32_t decimals) {
  if (decimals != 1 && decimals != 2) return std::to_string(value);
  // Whole and fraction digits are cut from the magnitude, so the text is exact and
  // "-0.5" keeps its sign.
  const int64_t divisor = decimals == 1 ? 10 : 100;
  const int64_t magnitude = value < 0 ? -static_cast<int64_t>(value) : value;
  std::string fraction = std::to_string(magnitude % divisor);
  if (decimals == 2 && fraction.size() < 2) fraction.insert(0, "0");
  return (value < 0 ? "-" : "") + std::to_string(magnitude / divisor) + "." + fraction;
}

}  // namespace k29
