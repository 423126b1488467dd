// The shared numeric reader: blanks, sign, digits, saturation, no digits, fixed-width
// fields, decimal numbers independent of the locale, and the range-checked conversions.
#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "core/number_reader.h"

namespace k29 {
namespace {

// Input beyond these limits is expected to clamp to them. The range is lopsided: 2147483648 is
// already one too many and gives kMax, while -2147483648 is read exactly as kMin.
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

struct IntCase {
  const char* text;
  int32_t value;
};

TEST(NumberReader, ReadsIntegersByTheSharedRule) {
  // 4294967296 is 2^32 and would wrap to 0 in plain 32-bit arithmetic. The row with many leading
  // zeros must still give 12, so the length of a text alone may not trigger saturation.
  const IntCase cases[] = {
      {"", 0},
      {"   ", 0},
      {"abc", 0},
      {"12", 12},
      {"  -12x", -12},
      {"+7", 7},
      {"\t \t42", 42},
      {"0005", 5},
      {"-0", 0},
      {"+000", 0},
      {"-007", -7},
      {"1 2", 1},
      {"- 5", 0},
      {"+-3", 0},
      {"--3", 0},
      {"x12", 0},
      {"\n12", 0},  // only blanks and tabs are skipped
      {"2147483647", kMax},
      {"2147483648", kMax},
      {"-2147483648", kMin},
      {"-2147483649", kMin},
      {"99999999999999999999999", kMax},
      {"-99999999999999999999999", kMin},
      {"4294967296", kMax},
      {"000000000000000000000012", 12},
      {"2.9", 2},
  };
  for (const IntCase& c : cases) {
    EXPECT_EQ(ReadInt32(c.text), c.value) << "text \"" << c.text << "\"";
  }
}

TEST(NumberReader, ReportsWhatItRead) {
  Int32Prefix p = ParseInt32Prefix("  -12x");
  EXPECT_EQ(p.value, -12);
  // The count includes the skipped blanks and the sign: two blanks, "-" and two digits make 5.
  EXPECT_EQ(p.consumed, 5u);
  EXPECT_TRUE(p.hasDigits);
  EXPECT_FALSE(p.saturated);

  p = ParseInt32Prefix("  +x");
  EXPECT_EQ(p.value, 0);
  // Without a digit nothing counts as consumed, not even the blanks and the sign already passed.
  EXPECT_EQ(p.consumed, 0u);
  EXPECT_FALSE(p.hasDigits);

  p = ParseInt32Prefix("12345678901");
  EXPECT_EQ(p.value, kMax);
  // Saturation does not end the scan: all 11 digits are consumed, so a caller continues behind the
  // number and not inside it.
  EXPECT_EQ(p.consumed, 11u);
  EXPECT_TRUE(p.saturated);
}

TEST(NumberReader, CutsFixedWidthFieldsFirst) {
  // A MapCellLine: tag, three characters of index, four of value.
  EXPECT_EQ(ReadInt32Field("inj037+105", 3, 3), 37);
  EXPECT_EQ(ReadInt32Field("inj037+105", 6, 4), 105);
  EXPECT_EQ(ReadInt32Field("inj215-012", 6, 4), -12);
  EXPECT_EQ(ReadInt32Field("idr003 080", 6, 4), 80);  // blank-padded
  // Offset 5 lies past the three characters, which must read like an empty field.
  EXPECT_EQ(ReadInt32Field("abc", 5, 4), 0);            // beyond the end
  EXPECT_EQ(ReadInt32Field("abc12", 3, 10), 12);        // shorter than the field
}

struct RealCase {
  const char* text;
  double value;
};

TEST(NumberReader, ReadsDecimalNumbers) {
  // The comparison below is exact, so a result one rounding step away from the compiler's literal
  // fails. Overflow gives the largest finite double, not infinity, and a zero mantissa stays 0
  // however large its exponent.
  const RealCase cases[] = {
      {"2.9", 2.9},
      {"3.1", 3.1},
      {"0.624", 0.624},
      {"0.624000", 0.624},
      {" \t-1.5e2", -150.0},
      {"+2.5E-1", 0.25},
      {"1e", 1.0},
      {"1e+", 1.0},
      {"1ex", 1.0},
      {".5", 0.5},
      {"5.", 5.0},
      {".", 0.0},
      {"-.", 0.0},
      {"", 0.0},
      {"abc", 0.0},
      {"inf", 0.0},
      {"nan", 0.0},
      {"0x10", 0.0},
      {"1,5", 1.0},
      {"2.9abc", 2.9},
      {"1e400", DBL_MAX},
      {"-1e400", -DBL_MAX},
      {"1e-400", 0.0},
      {"0.0000e99999999999", 0.0},
      {"123456789012345678901234567890", 123456789012345678901234567890.0},
  };
  for (const RealCase& c : cases) {
    EXPECT_EQ(ReadDouble(c.text), c.value) << "text \"" << c.text << "\"";
  }
  const DoublePrefix p = ParseDoublePrefix("  1.5e3xyz");
  EXPECT_TRUE(p.hasDigits);
  EXPECT_EQ(p.consumed, 7u);
  // An exponent without digits is given back whole, so only the "1" counts.
  EXPECT_EQ(ParseDoublePrefix("1e+").consumed, 1u);
  // The digit of an exponent does not make a number when the mantissa has none.
  EXPECT_FALSE(ParseDoublePrefix(" .e5").hasDigits);
}

TEST(NumberReader, RoundsToFloat) {
  EXPECT_EQ(ReadFloat32("0.624"), 0.624f);
  EXPECT_EQ(ReadFloat32("0.02"), 0.02f);
  EXPECT_EQ(ReadFloat32("1e300"), FLT_MAX);
  EXPECT_EQ(ReadFloat32("-1e300"), -FLT_MAX);
  // NaN passes through here, whereas the integer conversions turn it into 0. It never equals
  // itself, hence isnan.
  EXPECT_TRUE(std::isnan(ToFloat32(std::numeric_limits<double>::quiet_NaN())));
  EXPECT_EQ(ToFloat32(2.9 * 10.0), 29.0f);
}

TEST(NumberReader, SaturatingRoundIsNearestHalvesToEven) {
  EXPECT_EQ(SaturatingRound(0.5), 0);
  EXPECT_EQ(SaturatingRound(1.5), 2);
  EXPECT_EQ(SaturatingRound(2.5), 2);
  EXPECT_EQ(SaturatingRound(2.5000001), 3);
  EXPECT_EQ(SaturatingRound(-0.5), 0);
  EXPECT_EQ(SaturatingRound(-1.5), -2);
  EXPECT_EQ(SaturatingRound(-2.6), -3);
  // 0.624f is slightly above 0.624, so the product is about 624.00001 and needs rounding to
  // nearest.
  EXPECT_EQ(SaturatingRound(0.624f * 1000.0), 624);
  EXPECT_EQ(SaturatingRound(std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_EQ(SaturatingRound(1e20), kMax);
  EXPECT_EQ(SaturatingRound(-1e20), kMin);
  EXPECT_EQ(SaturatingRound(std::numeric_limits<double>::infinity()), kMax);
  EXPECT_EQ(SaturatingRound(-std::numeric_limits<double>::infinity()), kMin);
  EXPECT_EQ(SaturatingRound(2147483646.6), kMax);
  EXPECT_EQ(SaturatingRound(2147483646.4), kMax - 1);
  EXPECT_EQ(SaturatingRound(-2147483648.4), kMin);
}

TEST(NumberReader, SaturatingTruncCutsTowardZero) {
  EXPECT_EQ(SaturatingTrunc(28.999999999999996), 28);
  EXPECT_EQ(SaturatingTrunc(-2.7), -2);
  EXPECT_EQ(SaturatingTrunc(std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_EQ(SaturatingTrunc(3e9), kMax);
  EXPECT_EQ(SaturatingTrunc(-3e9), kMin);
  EXPECT_EQ(SaturatingTrunc(FLT_MAX), kMax);
  // The low 32 bits of 2^40 are all zero, so a plain narrowing would give 0 instead of the limit.
  EXPECT_EQ(SaturateInt32(int64_t{1} << 40), kMax);
  EXPECT_EQ(SaturateInt32(-(int64_t{1} << 40)), kMin);
  EXPECT_EQ(SaturateInt32(-5), -5);
}

// The reader must not follow the process locale: in a German locale (decimal comma) the
// point still separates the fraction.
TEST(NumberReader, IgnoresTheLocale) {
  // Copied into a string because later setlocale calls may overwrite the buffer behind the
  // returned pointer.
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  const char* german = nullptr;
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"}) {
    if (std::setlocale(LC_ALL, name) != nullptr) {
      german = name;
      break;
    }
  }
  // Failed setlocale calls leave the locale unchanged, so skipping here needs no restore.
  if (german == nullptr) GTEST_SKIP() << "no German locale installed";
  const bool commaLocale = std::string(std::localeconv()->decimal_point) == ",";
  const double viaLibc = std::strtod("2.9", nullptr);
  const double ours = ReadDouble("2.9");
  const double comma = ReadDouble("2,9");
  const float cda = ReadFloat32("0.624000");
  // Restored before any check, since a failing ASSERT leaves the test at once and later tests
  // would run in the German locale.
  std::setlocale(LC_ALL, saved.c_str());

  ASSERT_TRUE(commaLocale) << german << " has no decimal comma";
  EXPECT_EQ(viaLibc, 2.0);  // the C library follows the locale ...
  EXPECT_EQ(ours, 2.9);     // ... this reader does not
  EXPECT_EQ(comma, 2.0);
  EXPECT_EQ(cda, 0.624f);
}

}  // namespace
}  // namespace k29
