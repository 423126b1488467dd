// The texts of scaled values in the graphs and gauges: a value held in tenths or
// hundredths printed with its decimals, the same in every locale.
#pragma once

#include <cstdint>
#include <string>

namespace k29 {

// decimals 1: value / 10 with one decimal (125 -> "12.5", -5 -> "-0.5"); 2: value / 100
// with two decimals (105 -> "1.05"); any other number: the whole value ("-5").
std::string ScaledValueText(int32_t value, int32_t decimals);

}  // namespace k29
