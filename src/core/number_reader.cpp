/*
 * Turns the leading part of a text into a 32-bit integer, a double or a float, and narrows wider
 * numbers without overflow. The two prefix parsers do the scanning and also tell how many
 * characters they used; the Read functions keep only the value. Integer results end in
 * SaturateInt32, while float results go through the double parser and then ToFloat32. No state is
 * kept between calls, and bad input shows up in the result rather than as an error.
 */
#include "core/number_reader.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>

namespace k29 {

namespace {

// Plain character comparisons, so neither the locale nor a negative char value matters, as it
// would with the <cctype> functions.
constexpr bool IsBlank(char c) { return c == ' ' || c == '\t'; }
constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t SkipBlanks(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  return i;
}

}  // namespace

// Both comparisons are made in 64 bits, before the cast can drop the high bits.
int32_t SaturateInt32(int64_t value) {
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

Int32Prefix ParseInt32Prefix(std::string_view text) {
  Int32Prefix result;
  std::size_t i = SkipBlanks(text);
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // The magnitude is gathered in 64 bits and stops growing once it passes the 32-bit
  // range; further digits are still consumed.
  constexpr int64_t kLimit = int64_t{1} << 32;
  int64_t magnitude = 0;
  const std::size_t firstDigit = i;
  while (i < text.size() && IsDigit(text[i])) {
    // The test comes before the multiplication, so the magnitude stays below about 4.3e10 and
    // cannot overflow. "99999999999" stops growing at 9999999999, which is already enough to
    // saturate.
    if (magnitude < kLimit) magnitude = magnitude * 10 + (text[i] - '0');
    ++i;
  }
  // Skipped blanks or a lone sign do not count: consumed stays 0.
  if (i == firstDigit) return result;  // no digits: 0
  result.hasDigits = true;
  result.consumed = i;
  // Negating in 64 bits lets "-2147483648" through exactly, without being marked saturated.
  const int64_t signedValue = negative ? -magnitude : magnitude;
  result.value = SaturateInt32(signedValue);
  result.saturated = result.value != signedValue;
  return result;
}

int32_t ReadInt32(std::string_view text) { return ParseInt32Prefix(text).value; }

int32_t ReadInt32Field(std::string_view text, std::size_t pos, std::size_t len) {
  // substr throws when pos is past the end, so this test must come first; a len that is too long
  // is simply cut.
  if (pos >= text.size()) return 0;
  return ReadInt32(text.substr(pos, len));
}

DoublePrefix ParseDoublePrefix(std::string_view text) {
  DoublePrefix result;
  std::size_t i = SkipBlanks(text);
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  const std::size_t intStart = i;
  while (i < text.size() && IsDigit(text[i])) ++i;
  const std::string_view intDigits = text.substr(intStart, i - intStart);
  std::string_view fracDigits;
  if (i < text.size() && text[i] == '.') {
    const std::size_t fracStart = i + 1;
    std::size_t j = fracStart;
    while (j < text.size() && IsDigit(text[j])) ++j;
    fracDigits = text.substr(fracStart, j - fracStart);
    // The point is taken only with a digit on at least one side: "5." uses two characters, "."
    // none.
    if (!intDigits.empty() || !fracDigits.empty()) i = j;
  }
  if (intDigits.empty() && fracDigits.empty()) return result;  // no digits: 0

  // Exponent: only when at least one digit follows "e" and its optional sign. Its value
  // is clamped far beyond any finite double so that it cannot overflow.
  int64_t exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    // A separate index looks ahead, so that "2em" gives 2 with consumed 1 and leaves the "e"
    // unread.
    std::size_t j = i + 1;
    bool expNegative = false;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
      expNegative = text[j] == '-';
      ++j;
    }
    if (j < text.size() && IsDigit(text[j])) {
      while (j < text.size() && IsDigit(text[j])) {
        if (exponent < 100000000) exponent = exponent * 10 + (text[j] - '0');
        ++j;
      }
      if (expNegative) exponent = -exponent;
      i = j;
    }
  }
  result.hasDigits = true;
  result.consumed = i;

  // A normalised copy for std::from_chars, which never looks at the locale.
  std::string normal;
  normal.reserve(intDigits.size() + fracDigits.size() + 16);
  // ".5" becomes "0.5"; the sign is left out and put back at the end.
  normal.append(intDigits.empty() ? std::string_view("0") : intDigits);
  if (!fracDigits.empty()) {
    normal.push_back('.');
    normal.append(fracDigits);
  }
  if (exponent != 0) {
    normal.push_back('e');
    normal.append(std::to_string(exponent));
  }
  double magnitude = 0.0;
  const auto [end, ec] = std::from_chars(normal.data(), normal.data() + normal.size(), magnitude,
                                         std::chars_format::general);
  (void)end;
  if (ec == std::errc::result_out_of_range) {
    // Overflow or underflow: decide by the decimal position of the first non-zero digit.
    const std::string digits = std::string(intDigits) + std::string(fracDigits);
    const std::size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos) {
      magnitude = 0.0;
    } else {
      // Counts the places from the first non-zero digit to the decimal point, exponent included.
      // "123e400" gives 3 - 0 + 400 = 403, an overflow; "0.001e-400" gives 1 - 3 - 400 = -402, an
      // underflow.
      const int64_t leadExponent = static_cast<int64_t>(intDigits.size()) -
                                   static_cast<int64_t>(first) + exponent;
      magnitude = leadExponent > 0 ? std::numeric_limits<double>::max() : 0.0;
    }
  } else if (ec != std::errc()) {
    magnitude = 0.0;
  }
  result.value = negative ? -magnitude : magnitude;
  return result;
}

double ReadDouble(std::string_view text) { return ParseDoublePrefix(text).value; }

float ReadFloat32(std::string_view text) { return ToFloat32(ReadDouble(text)); }

int32_t SaturatingRound(double value) {
  // NaN fails every comparison below, and casting it to an integer would be undefined, so it is
  // caught first.
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  const double below = std::floor(value);
  const double fraction = value - below;
  int64_t rounded = static_cast<int64_t>(below);
  // With floor the fraction is never negative, so one rule serves both signs: 2.5 stays 2, 3.5
  // becomes 4, and -2.5 goes from -3 up to -2.
  if (fraction > 0.5 || (fraction == 0.5 && (rounded & 1) != 0)) rounded += 1;
  return SaturateInt32(rounded);
}

int32_t SaturatingTrunc(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(std::trunc(value));
}

float ToFloat32(double value) {
  constexpr double kMax = std::numeric_limits<float>::max();
  if (std::isnan(value)) return std::numeric_limits<float>::quiet_NaN();
  // Must precede the limit checks, which would turn an infinity into the largest finite float.
  if (std::isinf(value)) return static_cast<float>(value);
  if (value > kMax) return std::numeric_limits<float>::max();
  if (value < -kMax) return -std::numeric_limits<float>::max();
  return static_cast<float>(value);
}

}  // namespace k29
