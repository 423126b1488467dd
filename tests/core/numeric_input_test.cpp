// The one filter of the numeric input fields: whole texts as a field may hold them after a
// change (characters typed anywhere, several at once), what stays and where the caret goes.
#include "core/numeric_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
      // A digit typed in front of the number's sign goes, the sign stays (not 12).
      {"1-2", 1, "-2", 0},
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
      {"1,5", 3, "1.5", 3},          // a decimal comma is the point, and becomes "."
      {"0,3,5", 5, "0.35", 4},       // one separator only, "." or ","
      {"0.3,5", 5, "0.35", 4},
      {"-0.3", 4, "0.3", 3},
      // A point typed while the field holds one (after the caret) is the second one and goes,
      // wherever it was typed: the held point stays with the digits around it.
      {"..5", 1, ".5", 0},
      {",0.624", 1, "0.624", 0},
      {"1,0.624", 2, "0.624", 0},   // "1" in front would make 10, "," a second point
      {"1,.5", 2, "1.5", 1},
      {"0.5.", 4, "0.5", 3},        // the point before the caret is the field's own
      // Pasted behind the point: the fraction stays whole, the digits after the caret too.
      {"0.246", 4, "0.246", 4},
      {"1.9999", 3, "1.9999", 3},
      // Pasted with a point in front of a number without one: that number is the fraction.
      {"1.1", 2, "1.1", 2},
  });
  Check(FractionField(1), {
      {".015", 4, ".015", 4},
      {"0.0.12", 6, "0.012", 5},
      {"1", 1, "", 0},
      {"0,015", 5, "0.015", 5},
      {"0.0915", 3, "0.0915", 3},
  });
  // The whole-number fields take no separator at all, "," no more than ".".
  Check(UnsignedIntegerField(10000), {{"1,5", 3, "15", 2}});
  Check(kSignedIntegerField, {{"-1,5", 4, "-15", 3}});
}

// A number a field holds, with the caret anywhere in it (the user clicked there or went there
// with the arrow keys) and nothing typed: the pass that Return or "OK" makes before reading the
// field leaves it whole, the fraction behind the caret included.
TEST(NumericInputFilter, AHeldNumberSurvivesAPassWithTheCaretAnywhere) {
  struct Held {
    const char* name;
    NumericFieldRule rule;
    std::vector<std::string> numbers;
  };
  const Held held[] = {
      {"cda", FractionField(2), {"0.624", "1.999", ".5", "1.", "0", "1.05", "0.0001", "01.5"}},
      {"rolling", FractionField(1), {"0.015", ".999", "0.", "0", "0.05"}},
      {"weight", UnsignedIntegerField(10000), {"9999", "1234", "0", "1000"}},
      {"circumference", UnsignedIntegerField(5000), {"4999", "100"}},
      {"signed", kSignedIntegerField, {"-12", "305", "-", "0"}},
  };
  for (const Held& h : held) {
    for (const std::string& number : h.numbers) {
      for (std::size_t caret = 0; caret <= number.size(); ++caret) {
        SCOPED_TRACE(std::string(h.name) + " \"" + number + "\" caret " + std::to_string(caret));
        const FilteredNumericText f = FilterNumericText(h.rule, number, caret);
        EXPECT_EQ(f.text, number);
        EXPECT_EQ(f.caret, caret);
        EXPECT_FALSE(f.changed);
      }
    }
  }
}

// A field as the user works it: the keys at its caret one at a time, each change filtered by
// the window's loop before the next key comes, then the pass of Return or "OK" that reads it.
// In `keys` the capitals are editing keys (L Left, R Right, H Home, E End, B BackSpace,
// D Delete); every other character is typed. A key that changes nothing raises no change.
FilteredNumericText Worked(const NumericFieldRule& rule, const std::string& held, std::size_t caret,
                           const std::string& keys) {
  std::string text = held;
  for (char k : keys) {
    bool changed = false;
    switch (k) {
      case 'L': caret -= caret > 0 ? 1 : 0; break;
      case 'R': caret += caret < text.size() ? 1 : 0; break;
      case 'H': caret = 0; break;
      case 'E': caret = text.size(); break;
      case 'B':
        changed = caret > 0;
        if (changed) text.erase(--caret, 1);
        break;
      case 'D':
        changed = caret < text.size();
        if (changed) text.erase(caret, 1);
        break;
      default:
        text.insert(caret++, 1, k);
        changed = true;
    }
    if (!changed) continue;
    FilteredNumericText f = FilterNumericText(rule, text, caret);
    text = std::move(f.text);
    caret = f.caret;
  }
  return FilterNumericText(rule, text, caret);
}

// What a tuner expects of keys typed at any place of a number, worked out by hand: a digit
// stays unless the whole part (the digits before the point) would reach the field's bound;
// the digits of the fraction always stay, wherever the caret is; one point only, "," taken
// as it; a "-" only in front of a signed number.
TEST(NumericInputFilter, KeysAtAnyCaretLeaveTheNumberATunerExpects) {
  const NumericFieldRule cda = FractionField(2), rolling = FractionField(1);
  const NumericFieldRule weight = UnsignedIntegerField(10000), circumference = UnsignedIntegerField(5000);
  const NumericFieldRule& sign = kSignedIntegerField;
  struct Row {
    const char* what;
    const NumericFieldRule& rule;
    const char* held;
    std::size_t caret;
    const char* keys;
    const char* kept;
    std::size_t keptCaret;
  };
  const Row rows[] = {
      // The caret in the fraction.
      {"cda left left", cda, "0.624", 5, "LL", "0.624", 3},
      {"cda 2 put back", cda, "0.64", 4, "L2", "0.624", 4},
      {"cda BackSpace in the fraction", cda, "0.624", 5, "LB", "0.64", 3},
      {"cda Delete after the point", cda, "0.624", 2, "D", "0.24", 2},
      {"cda 9 between nines", cda, "1.99", 3, "9", "1.999", 4},
      {"cda 0 after the point", cda, "0.5", 2, "0", "0.05", 3},
      {"rolling 1 put back", rolling, "0.05", 4, "L1", "0.015", 4},
      {"rolling 9 after the point", rolling, ".015", 1, "9", ".9015", 2},
      // The caret in the whole part.
      {"cda 0 into 1.5", cda, "1.5", 1, "0", "1.5", 1},                  // 10.5
      {"cda 1 after 0 of 0.5", cda, "0.5", 1, "1", "01.5", 2},
      {"cda BackSpace in the whole part", cda, "1.05", 1, "B", ".05", 0},
      {"weight 3 into 1500", weight, "1500", 2, "3", "1500", 2},         // 15300
      {"weight 9 into 150", weight, "150", 2, "9", "1590", 3},
      {"weight BackSpace inside", weight, "1500", 2, "B", "100", 1},
      {"weight Delete at Home", weight, "1500", 4, "HD", "500", 0},
      {"circumference 9 into 499", circumference, "499", 1, "9", "4999", 2},
      {"circumference 0 into 4999", circumference, "4999", 1, "0", "4999", 1},  // 40999
      // At Home.
      {"cda 1 at Home", cda, "0.624", 5, "H1", "0.624", 0},              // 10.624
      {"cda 2 at Home", cda, "0.5", 3, "H2", "0.5", 0},                  // 20.5
      {"cda 1 at Home of a fraction", cda, ".624", 4, "H1", "1.624", 1},
      {"rolling 0 at Home", rolling, ".05", 3, "H0", "0.05", 1},
      {"rolling 1 at Home", rolling, ".05", 3, "H1", ".05", 0},          // 1.05
      {"weight 1 at Home", weight, "234", 3, "H1", "1234", 1},
      {"weight 5 at Home", weight, "1234", 4, "H5", "1234", 0},          // 51234
      {"circumference 5 then 4 at Home", circumference, "499", 3, "H54", "4499", 1},
      // At the end.
      {"cda 4 at the end", cda, "0.62", 4, "4", "0.624", 5},
      {"cda 9 at the end", cda, "1.99", 4, "9", "1.999", 5},
      {"cda 9 after 1", cda, "1", 1, "9", "1", 1},                       // 19
      {"weight 5 at the end", weight, "1234", 4, "5", "1234", 4},        // 12345
      {"circumference 0 at the end", circumference, "500", 3, "0", "500", 3},
      // Typed into an empty field up to the bound.
      {"weight 12345", weight, "", 0, "12345", "1234", 4},
      {"circumference 5000", circumference, "", 0, "5000", "500", 3},
      {"circumference 4999", circumference, "", 0, "4999", "4999", 4},
      {"cda 2", cda, "", 0, "2", "", 0},
      {"cda 20.5", cda, "", 0, "20.5", "0.5", 3},
      {"cda 1.99", cda, "", 0, "1.99", "1.99", 4},
      {"rolling 1", rolling, "", 0, "1", "", 0},
      {"rolling 0.999", rolling, "", 0, "0.999", "0.999", 5},
      // A second point, wherever it is typed.
      {"cda . at Home", cda, "0.6", 0, ".", "0.6", 0},
      {"cda . before the point", cda, "0.6", 1, ".", "0.6", 1},
      {"cda . after the point", cda, "0.6", 2, ".", "0.6", 2},
      {"cda . at the end", cda, "0.6", 3, ".", "0.6", 3},
      {"cda , after the point", cda, "0.6", 2, ",", "0.6", 2},
      {"cda . then 2 in the fraction", cda, "0.64", 3, ".2", "0.624", 4},
      {"rolling . in the fraction", rolling, "0.05", 3, ".", "0.05", 3},
      // A comma is the point.
      {"cda 0,624", cda, "", 0, "0,624", "0.624", 5},
      {"cda 0,64 left 2", cda, "", 0, "0,64L2", "0.624", 4},
      {"cda ,5 after 1", cda, "1", 1, ",5", "1.5", 3},
      {"rolling ,015 after 0", rolling, "0", 1, ",015", "0.015", 5},
      {"weight , inside", weight, "1500", 2, ",", "1500", 2},
      // The signed fields: a "-" only in front, digits anywhere.
      {"signed - at Home", sign, "12", 0, "-", "-12", 1},
      {"signed - inside", sign, "12", 1, "-", "12", 1},
      {"signed - at the end", sign, "12", 2, "-", "12", 2},
      {"signed - in front of -12", sign, "-12", 0, "-", "-12", 1},
      {"signed - after the sign", sign, "-12", 1, "-", "-12", 1},
      {"signed 5 inside", sign, "-12", 2, "5", "-152", 3},
      {"signed 0 inside", sign, "12", 1, "0", "102", 2},
      {"signed BackSpace on the sign", sign, "-12", 1, "B", "12", 0},
      {"signed Delete inside", sign, "102", 1, "D", "12", 1},
      {"signed . inside", sign, "12", 1, ".", "12", 1},
      // In front of the sign a key would leave no number ("1-20"): a digit or point is refused
      // and the field keeps its negative number; a "-" there is the sign again. After the
      // sign a digit goes in; the sign itself can still be deleted.
      {"signed 1 at Home of -20", sign, "-20", 3, "H1", "-20", 0},           // not 120
      {"signed 15 at Home of -20", sign, "-20", 3, "H15", "-20", 0},
      {"signed 0 in front of -5", sign, "-5", 0, "0", "-5", 0},
      {"signed . in front of -20", sign, "-20", 0, ".", "-20", 0},
      {"signed - in front of -20", sign, "-20", 0, "-", "-20", 1},
      {"signed -1 at Home of -20", sign, "-20", 3, "H-1", "-120", 2},
      {"signed 9 in front of a lone -", sign, "-", 1, "H9", "-", 0},
      {"signed 1 after the sign of -20", sign, "-20", 3, "HR1", "-120", 2},
      {"signed 7 at the end of -20", sign, "-20", 3, "7", "-207", 4},
      {"signed Delete of the sign, then 1", sign, "-20", 3, "HD1", "120", 1},
      {"signed BackSpace of the sign, then 1", sign, "-20", 1, "B1", "120", 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const FilteredNumericText f = Worked(r.rule, r.held, r.caret, r.keys);
    EXPECT_EQ(f.text, r.kept);
    EXPECT_EQ(f.caret, r.keptCaret);
  }
}

// Keys typed at the caret of a field: each filtered before the next arrives, or all arriving
// before the field is filtered (a busy program, a fast typist). Both leave the same text and
// caret, in every field kind; the bound refuses the digit that would reach it and takes a later
// smaller one, as a user typing them one by one sees.
struct KeyRun {
  const char* name;
  NumericFieldRule rule;
  const char* start;    // the field's text before the keys
  std::size_t caret;    // where the caret stands in it
  const char* keys;
  const char* kept;     // the text both ways leave (worked out key by key)
  std::size_t keptCaret;
};

FilteredNumericText TypedOneByOne(const KeyRun& r) {
  FilteredNumericText f{r.start, r.caret, false};
  for (const char* k = r.keys; *k != 0; ++k) {
    std::string text = f.text;
    text.insert(f.caret, 1, *k);
    f = FilterNumericText(r.rule, text, f.caret + 1);
  }
  return f;
}

FilteredNumericText TypedTogether(const KeyRun& r) {
  std::string text = r.start;
  const std::string keys = r.keys;
  text.insert(r.caret, keys);
  return FilterNumericText(r.rule, text, r.caret + keys.size());
}

TEST(NumericInputFilter, KeysArrivingTogetherLeaveWhatTheyLeaveOneByOne) {
  const NumericFieldRule weight = UnsignedIntegerField(10000), circumference = UnsignedIntegerField(5000);
  const NumericFieldRule cda = FractionField(2), rolling = FractionField(1);
  const KeyRun runs[] = {
      {"cda 4-1", cda, "", 0, "4-1", "1", 1},               // 4 is too large, then 1 fits
      {"cda 12345", cda, "", 0, "12345", "1", 1},
      {"cda 0,5,5", cda, "", 0, "0,5,5", "0.55", 4},
      {"cda 0.5.5", cda, "", 0, "0.5.5", "0.55", 4},
      {"cda 0.5,5", cda, "", 0, "0.5,5", "0.55", 4},
      {"cda 1.99", cda, "", 0, "1.99", "1.99", 4},
      {"cda 2", cda, "", 0, "2", "", 0},
      {"cda ,5", cda, "", 0, ",5", ".5", 2},
      {"cda -0.3", cda, "", 0, "-0.3", "0.3", 3},
      {"cda 5.3", cda, "", 0, "5.3", ".3", 2},
      {"cda 31,4", cda, "", 0, "31,4", "1.4", 3},
      {"cda 12 before 0.5", cda, "0.5", 0, "12", "0.5", 0},  // in front of a number
      {"cda 1, before 0.624", cda, "0.624", 0, "1,", "0.624", 0},
      {"cda ,1 before 0.624", cda, "0.624", 0, ",1", "0.624", 0},
      {"cda .5 before 1", cda, "1", 0, ".5", ".51", 2},     // no point held: the typed one stays
      {"cda , into 1.5", cda, "1.5", 1, ",", "1.5", 1},
      {"rolling 0. before .015", rolling, ".015", 0, "0.", "0.015", 1},
      {"rolling 10", rolling, "", 0, "10", "0", 1},
      {"rolling 9,05", rolling, "", 0, "9,05", ".05", 3},
      {"weight 12345", weight, "", 0, "12345", "1234", 4},
      {"weight 4-1", weight, "", 0, "4-1", "41", 2},
      {"weight 99999", weight, "", 0, "99999", "9999", 4},
      {"weight 95 before 150", weight, "150", 0, "95", "9150", 1},
      {"weight 3 into 1500", weight, "1500", 2, "3", "1500", 2},
      {"weight 05 before 12 places", weight, "000000000001", 0, "05", "0000000000001", 1},
      {"circumference 6999", circumference, "", 0, "6999", "699", 3},
      {"circumference 50000", circumference, "", 0, "50000", "500", 3},
      {"circumference 49 before 99", circumference, "99", 0, "49", "4999", 2},
      {"circumference 94 before 999", circumference, "999", 0, "94", "4999", 1},
      {"signed a1-b", kSignedIntegerField, "", 0, "a1-b", "1", 1},
      {"signed x-7", kSignedIntegerField, "", 0, "x-7", "-7", 2},
      {"signed --1", kSignedIntegerField, "", 0, "--1", "-1", 2},
      {"signed - before 12", kSignedIntegerField, "12", 0, "-", "-12", 1},
      {"signed -- before -1", kSignedIntegerField, "-1", 0, "--", "-1", 1},
      {"signed 5- after 1", kSignedIntegerField, "1", 1, "5-", "15", 2},
      {"signed 15 before -20", kSignedIntegerField, "-20", 0, "15", "-20", 0},
      {"signed 1-5 before -20", kSignedIntegerField, "-20", 0, "1-5", "-520", 2},
      {"signed x-1 before -20", kSignedIntegerField, "-20", 0, "x-1", "-120", 2},
  };
  for (const KeyRun& r : runs) {
    SCOPED_TRACE(r.name);
    const FilteredNumericText one = TypedOneByOne(r), together = TypedTogether(r);
    EXPECT_EQ(one.text, r.kept);
    EXPECT_EQ(one.caret, r.keptCaret);
    EXPECT_EQ(together.text, r.kept);
    EXPECT_EQ(together.caret, r.keptCaret);
  }
}

// Every text of one to four keys typed at one place of a field (empty, or holding a number of
// its kind with the caret in front, inside or behind it): each key filtered before the next,
// all keys before one filter (a burst), and the keys pasted at once. All three leave the same
// text and caret. (A burst in which the caret moves after a refused key cannot be told from
// one in which it does not: the caret then moved over the refused character.)
FilteredNumericText TypedAt(const NumericFieldRule& rule, const std::string& held, std::size_t caret,
                            const std::string& keys, bool oneByOne) {
  FilteredNumericText f{held, caret, false};
  if (!oneByOne) {
    f.text.insert(caret, keys);
    return FilterNumericText(rule, f.text, caret + keys.size());
  }
  for (char k : keys) {
    std::string text = f.text;
    text.insert(f.caret, 1, k);
    f = FilterNumericText(rule, text, f.caret + 1);
  }
  return f;
}

// The texts of one to `longest` keys from `alphabet`.
std::vector<std::string> KeyTexts(const std::string& alphabet, std::size_t longest) {
  std::vector<std::string> texts{""}, out;
  for (std::size_t length = 1; length <= longest; ++length) {
    std::vector<std::string> longer;
    for (const std::string& t : texts) {
      for (char k : alphabet) longer.push_back(t + k);
    }
    out.insert(out.end(), longer.begin(), longer.end());
    texts = std::move(longer);
  }
  return out;
}

// How many of the texts leave something else in a burst than one by one; the first few are shown.
int DifferingTexts(const char* name, const NumericFieldRule& rule, const std::string& held, std::size_t caret,
                   const std::vector<std::string>& texts) {
  int differing = 0;
  for (const std::string& keys : texts) {
    const FilteredNumericText one = TypedAt(rule, held, caret, keys, true);
    const FilteredNumericText burst = TypedAt(rule, held, caret, keys, false);
    if (one.text == burst.text && one.caret == burst.caret) continue;
    if (++differing <= 5) {
      ADD_FAILURE() << name << " \"" << keys << "\" at " << caret << " of \"" << held << "\": one by one \""
                    << one.text << "\" |" << one.caret << ", together or pasted \"" << burst.text << "\" |"
                    << burst.caret;
    }
  }
  return differing;
}

TEST(NumericInputFilter, EveryShortTextLeavesTheSameOneByOneAsTogetherOrPasted) {
  // As the user met it: digits, "." and "," in front of the CdA 0.624, 22,620 texts.
  const std::vector<std::string> cdaTexts = KeyTexts("0123456789.,", 4);
  ASSERT_EQ(cdaTexts.size(), 22620u);
  EXPECT_EQ(DifferingTexts("cda", FractionField(2), "0.624", 0, cdaTexts), 0);
  // Every kind of field, at every place of a number it may hold, with a sign and a letter too.
  struct Kind {
    const char* name;
    NumericFieldRule rule;
    const char* held;
  };
  const Kind kinds[] = {{"cda", FractionField(2), "1.05"},
                        {"rolling", FractionField(1), "0.015"},
                        {"weight", UnsignedIntegerField(10000), "1500"},
                        {"circumference", UnsignedIntegerField(5000), "4999"},
                        {"signed", kSignedIntegerField, "-12"}};
  const std::vector<std::string> texts = KeyTexts("0159.,-x", 4);
  for (const Kind& k : kinds) {
    const std::string held = k.held;
    EXPECT_EQ(DifferingTexts(k.name, k.rule, "", 0, texts), 0);
    for (std::size_t caret = 0; caret <= held.size(); ++caret)
      EXPECT_EQ(DifferingTexts(k.name, k.rule, held, caret, texts), 0);
  }
}

}  // namespace
}  // namespace k29
