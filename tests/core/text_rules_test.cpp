// The text rules count characters so that every bound also holds in bytes: a valid UTF-8
// sequence is one character, and so is each byte that belongs to none.
#include "core/text_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace k29 {
namespace {

TEST(TextRules, EveryByteOutsideAValidSequenceIsACharacter) {
  struct Case {
    const char* what;
    std::string text;
    std::size_t chars;
  };
  const Case cases[] = {
      {"plain", "abc", 3},
      {"two-byte letters", "Gr\xC3\xBC\xC3\x9F", 4},   // "Grüß"
      {"three-byte sign", "\xE2\x82\xAC", 1},           // the euro sign
      {"four-byte sign", "\xF0\x9F\x98\x80", 1},
      {"stray continuation bytes", "a\x80\x80", 3},
      {"lead byte at the end", "\xC3", 1},
      {"lead byte before a letter", "\xC3" "a", 2},
      {"sequence cut short", "\xE2\x82" "a", 3},
      {"overlong slash", "\xC0\xAF", 2},
      {"overlong three-byte form", "\xE0\x80\xAF", 3},
      {"surrogate", "\xED\xA0\x80", 3},
      {"above U+10FFFF", "\xF4\x90\x80\x80", 4},
      {"highest code point", "\xF4\x8F\xBF\xBF", 1},
      {"no sequence starts with FF", "\xFF\xFE", 2},
  };
  for (const Case& c : cases) EXPECT_EQ(CountChars(c.text), c.chars) << c.what;
}

TEST(TextRules, BoundsHoldInBytes) {
  const std::string stray = "a" + std::string(1000000, '\x80');
  EXPECT_EQ(CountChars(stray), 1000001u);
  EXPECT_EQ(BoundText(stray, 80), "a" + std::string(79, '\x80'));

  struct Case {
    const char* what;
    std::string text;
    std::size_t bound;
    std::string kept;
  };
  const Case chars[] = {
      {"whole signs", "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC", 2, "\xE2\x82\xAC\xE2\x82\xAC"},
      {"a cut sequence is two characters", "\xE2\x82xyz", 3, "\xE2\x82x"},
      {"control characters are no characters", "a\x01\tb\x7f" "c", 2, "ab"},
      {"a stray byte after a letter", "\xC3\xBC\xBC\xBC", 2, "\xC3\xBC\xBC"},
  };
  for (const Case& c : chars) EXPECT_EQ(BoundText(c.text, c.bound), c.kept) << c.what;

  const Case bytes[] = {
      {"a sign that does not fit", "\xE2\x82\xAC\xE2\x82\xAC", 5, "\xE2\x82\xAC"},
      {"letters before a sign", "ab\xE2\x82\xAC", 4, "ab"},
      {"stray bytes one by one", "a" + std::string(300, '\x80'), 255, "a" + std::string(254, '\x80')},
  };
  for (const Case& c : bytes) EXPECT_EQ(BoundTextBytes(c.text, c.bound), c.kept) << c.what;

  // A name quoted in a report keeps its control characters (the report shows them as
  // escapes); each is one character of the bound.
  const Case quoted[] = {
      {"control characters are kept and counted", "a\tb\x1b" "cd", 4, "a\tb\x1b"},
      {"whole signs", "\xE2\x82\xAC\xE2\x82\xAC", 1, "\xE2\x82\xAC"},
      {"a cut sequence is two characters", "\xE2\x82xyz", 2, "\xE2\x82"},
      {"a short text stays whole", "ab\n", 80, "ab\n"},
      {"a million escape characters", std::string(1000000, '\x1b'), 80, std::string(80, '\x1b')},
  };
  for (const Case& c : quoted) EXPECT_EQ(FirstChars(c.text, c.bound), c.kept) << c.what;
}

// A name from outside made of stray bytes is bounded like any other: 80 characters in 80
// bytes, room made for ".map".
TEST(TextRules, AMillionStrayBytesMakeAnEightyCharacterName) {
  const std::string name = PlainMapFileName("a" + std::string(1000000, '\x80'));
  EXPECT_EQ(name, "a" + std::string(75, '\x80') + ".map");
  EXPECT_EQ(PlainFileName("x" + std::string(200, '\xBF') + ".log"), "x" + std::string(79, '\xBF'));
}

}  // namespace
}  // namespace k29
