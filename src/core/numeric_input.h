// The one filter of the program's numeric input fields: the value fields of the tuning
// window and of the 2-D and 3-D windows, and the numeric fields of the car data window.
//
// After every change a field holds exactly what its rule allows. The text is read from its
// start, character by character, and every character that the rule refuses at its place is
// dropped, wherever the user put it and however many characters arrived at once (a paste;
// keys reach a field one at a time, each change taken before the next key). The number the program then reads from the
// field is the number the field shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace k29 {

// What a field kind allows besides the digits "0".."9".
struct NumericFieldRule {
  bool leadingMinus = false;   // a "-" as the very first character of the text; a digit or
                               // point typed in front of a held "-" is refused (the rules
                               // with a sign have no bound)
  bool onePoint = false;       // one "." anywhere in the text; a "," is taken as it
  int32_t bound = 0;           // above 0: the text's value stays below it; a digit the user
                               // types that would make it reach the bound is dropped
};

// A whole number with an optional sign (the cell value fields of the tuning windows).
inline constexpr NumericFieldRule kSignedIntegerField{true, false, 0};
// A whole number below `bound`, no sign.
constexpr NumericFieldRule UnsignedIntegerField(int32_t bound) { return {false, false, bound}; }
// A decimal fraction with one "." below `bound`, no sign.
constexpr NumericFieldRule FractionField(int32_t bound) { return {false, true, bound}; }

struct FilteredNumericText {
  std::string text;
  std::size_t caret = 0;   // byte position in `text`
  bool changed = false;    // the text differs from the one given (characters dropped or made a point)
};

// Filters `text` (UTF-8) by `rule`. `caret` is the caret's byte position in `text` (a
// position beyond the end counts as the end); it moves left by the bytes dropped before it,
// so it stays where the user typed as far as the filtered text allows. Bytes of characters
// beyond ASCII are never digits and go whole. What stands after the caret is taken as what the
// field held, what stands before it as keys typed one by one. A "-" the field held stays its sign:
// a digit or point typed in front of it is refused, as it would leave no number (a "-" typed
// there becomes the sign in its place, the text the same). A point the field held stays and
// one typed while it stands there is refused (a second point); without one after the caret the
// first point typed stays. Only the whole part, the digits in front of the point that stays, is
// weighed against the bound, wherever the caret stands: the digits of the fraction always stay,
// those behind the caret too. The digits of the whole part after the caret are the number the
// field held; those before it are taken from the left, each staying only while the number stays
// below the bound (a digit put in front of a full number is refused and the number stays as it
// was). Keys that arrive together thus leave the text that the same keys typed one at a time
// leave, but for a point pasted with digits in front of a number without one: it makes that
// number the fraction ("1." pasted in front of 1 leaves 1.1, where a "1" typed first would have
// made 11 and gone). Takes time in proportion to the text.
FilteredNumericText FilterNumericText(const NumericFieldRule& rule, std::string_view text, std::size_t caret);

// Filters the text of string field `gadget` where it stands: when characters had to go, the
// filtered text is written back with the caret kept (a program write, so no change event
// follows). Returns the filtered text, which is what the field shows afterwards.
std::string FilterNumericField(int gadget, const NumericFieldRule& rule);

}  // namespace k29
