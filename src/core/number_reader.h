// The one numeric reader of the program: every parser of received lines, files and
// typed fields reads numbers through these functions.
//
// Integers: leading blanks and tabs are skipped, then an optional "+" or "-", then
// decimal digits up to the first other character; a text without digits reads 0. A
// number beyond the 32-bit range gives the nearest 32-bit limit (no overflow).
//
// Decimal numbers with fraction: the same start, then digits with an optional point and
// fraction, and an optional exponent ("e" or "E", optional sign, at least one digit);
// reading stops at the first character that cannot continue the number; no digits reads
// 0. The point is always ".", whatever the process locale says.
//
// Every float-to-integer conversion of the program goes through SaturatingRound (nearest,
// halves to even) or SaturatingTrunc (toward zero): NaN gives 0 and values beyond the
// 32-bit range give the nearest limit, never undefined behaviour.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace k29 {

struct Int32Prefix {
  int32_t value = 0;
  std::size_t consumed = 0;   // characters used, blanks included; 0 when no digits
  bool hasDigits = false;
  bool saturated = false;     // the digits stood for a number beyond the 32-bit range
};

struct DoublePrefix {
  double value = 0.0;
  std::size_t consumed = 0;   // 0 when no digits
  bool hasDigits = false;
};

// Integer reading with the details of what was read.
Int32Prefix ParseInt32Prefix(std::string_view text);
// The value alone: "  -12abc" gives -12, "x" gives 0, "99999999999" gives 2147483647.
int32_t ReadInt32(std::string_view text);
// A fixed-width field cut by position first (characters pos .. pos + len - 1, fewer
// when the text is shorter, none when pos lies beyond it), then read with ReadInt32.
int32_t ReadInt32Field(std::string_view text, std::size_t pos, std::size_t len);

// Decimal number with fraction and exponent, locale-independent. Overflow gives the
// largest double of that sign, underflow gives 0.
DoublePrefix ParseDoublePrefix(std::string_view text);
double ReadDouble(std::string_view text);
// ReadDouble rounded to the nearest 32-bit float (saturating at the float limits).
float ReadFloat32(std::string_view text);

// Range-checked conversions.
int32_t SaturateInt32(int64_t value);
// Nearest integer, halves to even; NaN gives 0; beyond the range the nearest limit.
int32_t SaturatingRound(double value);
// Toward zero; NaN gives 0; beyond the range the nearest limit.
int32_t SaturatingTrunc(double value);
// Nearest 32-bit float; finite values beyond the float range give the largest float
// of that sign; NaN stays NaN and infinities stay infinite.
float ToFloat32(double value);

}  // namespace k29
