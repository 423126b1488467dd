// Number fields of the ECU's serial lines, as the simulated ECU writes and reads them.
// Written from the line formats alone, independently of the program's own parsers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ecusim {

// Signed value form of a value line: "+" or "-", then the magnitude with at least three
// digits ("+005", "-012", "+1234").
std::string SignedValue(int32_t value);

// Unsigned value form: at least four digits ("0700", "12345"). Negative values are written
// in the signed form instead, so that the far side reads them back correctly.
std::string UnsignedValue(int32_t value);

// A fixed-width field of exactly `width` characters: zero-padded digits, a leading "-" for
// negative values. Values that do not fit are clamped to the largest that fit.
std::string FixedField(int32_t value, int width);

// A three-digit index ("005", "215"); 1000 and more as the plain decimal.
std::string IndexField(int32_t index);

// Reads a number the way the ECU reads the value part of a line: blanks and tabs skipped,
// optional sign, digits up to the first other character; no digits read 0. A value that a
// sender wrote as zeros followed by a minus and digits ("000-5", the unsigned form of a
// negative value) is read as that negative value.
int32_t ReadNumber(std::string_view text);

// True when every character is a decimal digit (and there is at least one).
bool AllDigits(std::string_view text);

}  // namespace ecusim
