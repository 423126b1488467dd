// The one filter of the numeric input fields: whole texts as a field may hold them after a
// change (characters typed anywhere, several at once), what stays and where the caret goes.
#include "core/numeric_input.h"

#include <gtest/gtest.h>

#include <string>

namespace k29 {
namespace {

struct Case {
  const char* text;
  std::size_t caret;    // where the user's caret stood in `text`
  const char* kept;
  std::size_t keptCaret;
};

void Check(const NumericFieldRule& rule, std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\" caret " + std::to_string(c.caret));
    const FilteredNumericText f = FilterNumericText(rule, c.text, c.caret);
    EXPECT_EQ(f.text, c.kept);
    EXPECT_EQ(f.caret, c.keptCaret);
    EXPECT_EQ(f.changed, std::string(c.text) != c.kept);
  }
}

TEST(NumericInputFilter, SignedWholeNumbers) {
  Check(kSignedIntegerField, {
      {"", 0, "", 0},
      {"12", 2, "12", 2},
      // A letter first, in the middle, last: it goes, the caret keeps its place among the digits.
      {"a12", 1, "12", 0},
      {"1a2", 2, "12", 1},
      {"12a", 3, "12", 2},
      {"1a2", 3, "12", 2},
      // Several characters at once (keys that waited for a busy program, a paste).
      {"a1-b", 4, "1", 1},
      {"q123", 4, "123", 3},
      {"x-7", 3, "-7", 2},
      // "-" only as the very first character of what stays.
      {"-", 1, "-", 1},
      {"-5", 2, "-5", 2},
      {"5-", 2, "5", 1},
      {"--1", 3, "-1", 2},
      {"-1-", 3, "-1", 2},
      {"1-2", 1, "12", 1},
      // No point, no blanks, no plus.
      {"-7.5", 4, "-75", 3},
      {" 3", 2, "3", 1},
      {"+3", 2, "3", 1},
      // A caret beyond the end counts as the end.
      {"12", 99, "12", 2},
      // A letter of two bytes before the caret takes both bytes with it.
      {"1\xC3\xA4" "2", 3, "12", 1},
      {"\xE2\x82\xAC" "5", 3, "5", 0},
  });
}

TEST(NumericInputFilter, UnsignedWholeNumbersBelowABound) {
  Check(UnsignedIntegerField(10000), {
      {"9999", 4, "9999", 4},
      {"12345", 5, "1234", 4},       // the fifth digit would make 12345
      {"10000", 5, "1000", 4},       // the bound itself is refused
      // A digit put in front of or into a full number is the one refused, however far from
      // the end it landed; the number the field held stays.
      {"19234", 2, "1234", 1},
      {"91500", 1, "1500", 0},
      {"15900", 3, "1500", 2},
      // Several typed in front: the ones nearest the caret go first, as few as needed.
      {"781500", 2, "1500", 0},
      {"78315", 3, "7815", 2},
      // The caret in front of every digit: the last ones go.
      {"12345", 0, "1234", 0},
      {"00012345", 8, "0001234", 7},  // leading zeros add nothing
      {"a1500", 5, "1500", 4},
      {"-500", 4, "500", 3},
      {"1.5", 3, "15", 2},
  });
  Check(UnsignedIntegerField(5000), {
      {"4999", 4, "4999", 4},
      {"50000", 5, "500", 3},
      {"9499", 1, "499", 0},
  });
}

TEST(NumericInputFilter, FractionsBelowABound) {
  Check(FractionField(2), {
      {"0.65", 4, "0.65", 4},
      {"0.5.5", 5, "0.55", 4},       // one point only
      {"1.99", 4, "1.99", 4},
      {"1.9999999999", 12, "1.9999999999", 12},
      {"2", 1, "", 0},               // 2.0 is not below 2.0
      {"2.5", 0, ".5", 0},
      {"12.5", 4, "1.5", 3},
      {"1,5", 3, "1", 1},            // the point is "." in every locale; 15 is too large
      {"-0.3", 4, "0.3", 3},
      {"..5", 1, ".5", 1},
  });
  Check(FractionField(1), {
      {".015", 4, ".015", 4},
      {"0.0.12", 6, "0.012", 5},
      {"1", 1, "", 0},
  });
}

}  // namespace
}  // namespace k29
