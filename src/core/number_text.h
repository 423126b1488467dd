// Numbers printed with a fixed count of decimals and a decimal point, the same in every
// locale (the toolkit switches the C++ locale to the user's).
#pragma once

#include <string>

namespace k29 {

// `value` rounded to `decimals` (0..9) places, the nearest text of the exact binary value:
// FixedText(33.3333, 2) is "33.33", FixedText(234.5, 1) "234.5". A value that is not
// finite gives "0" with the decimals.
std::string FixedText(double value, int decimals);

}  // namespace k29
