#include "core/numeric_input.h"

#include <algorithm>
#include <vector>

#include "platform/ui.h"

namespace k29 {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// `value` with `digit` written after it, or -1 when that reaches `bound`. Values are kept below
// the bound, so no length of text overflows them.
int64_t Appended(int64_t value, char digit, int32_t bound) {
  const int64_t next = value * 10 + (digit - '0');
  return next < bound ? next : -1;
}

// Whether `head` followed by `tailDigits` digits of value `tailValue` (below the bound) stays
// below `bound`. Ten places already take any head above 0 beyond a 32-bit bound.
bool HeadFits(int64_t head, std::size_t tailDigits, int64_t tailValue, int32_t bound) {
  if (head == 0) return true;
  if (tailDigits >= 10) return false;
  for (std::size_t k = 0; k < tailDigits; ++k) head *= 10;
  return head + tailValue < bound;
}

// Keeps the whole part of `out` below the rule's bound, as the digits would be kept if the user
// typed them one at a time. The whole part ends at the point, wherever the caret stands; the
// fraction stays whole. What stands after the caret came first (the field held it, or it was
// typed before the caret went back): the digits of the whole part among it are taken from the
// left, each kept only while that number stays below the bound. The characters before the caret
// are then taken from the left as keys typed in front of it: a digit of the whole part stays
// only when the whole part with it (its digits so far, then those after the caret) stays below
// the bound. A digit that would reach the bound goes and a later, smaller one may still come in,
// as when the same keys come one by one. One pass.
void KeepBelowBound(FilteredNumericText& out, int32_t bound) {
  std::vector<bool> drop(out.text.size(), false);
  bool dropped = false;
  // The text holds one point at most; with the caret behind it nothing after the caret is weighed.
  const std::size_t wholeEnd = std::min(out.text.find('.'), out.text.size());
  // After the caret, on its own.
  int64_t tail = 0;
  std::size_t tailDigits = 0;
  for (std::size_t i = out.caret; i < wholeEnd; ++i) {
    if (!IsDigit(out.text[i])) continue;
    const int64_t next = Appended(tail, out.text[i], bound);
    if (next < 0) {
      drop[i] = dropped = true;
    } else {
      tail = next;
      ++tailDigits;
    }
  }
  // Before it, typed in front of that.
  int64_t head = 0;
  for (std::size_t i = 0; i < out.caret && i < wholeEnd; ++i) {
    if (!IsDigit(out.text[i])) continue;
    const int64_t next = Appended(head, out.text[i], bound);
    if (next >= 0 && HeadFits(next, tailDigits, tail, bound)) head = next;
    else drop[i] = dropped = true;
  }
  if (!dropped) return;
  std::string text;
  text.reserve(out.text.size());
  std::size_t caret = out.caret;
  for (std::size_t i = 0; i < out.text.size(); ++i) {
    if (!drop[i]) text.push_back(out.text[i]);
    else if (i < out.caret) --caret;
  }
  out.text = std::move(text);
  out.caret = caret;
}

}  // namespace

FilteredNumericText FilterNumericText(const NumericFieldRule& rule, std::string_view text, std::size_t caret) {
  FilteredNumericText out;
  out.text.reserve(text.size());
  caret = std::min(caret, text.size());
  // A field with a decimal point takes a "," as the point: a desktop set to a decimal comma
  // writes it there, and a pasted value may carry it.
  const auto isPoint = [&rule](char c) { return rule.onePoint && (c == '.' || c == ','); };
  // The point the field held (one after the caret) stays; a point typed while it stands there is
  // a second one and is refused, wherever it was typed.
  const bool pointHeld = std::any_of(text.begin() + static_cast<std::ptrdiff_t>(caret), text.end(), isPoint);
  // The sign the field held: the number after the caret starts with a "-". A digit or point typed
  // in front of it would stand before the sign ("1-20" is no number, and dropping the "-" instead
  // would turn -20 into 120), so it is refused and the field keeps its sign. A "-" typed there
  // stays as the sign and the held one goes, which leaves the same text.
  const auto held = std::find_if(text.begin() + static_cast<std::ptrdiff_t>(caret), text.end(),
                                 [&isPoint](char c) { return IsDigit(c) || c == '-' || isPoint(c); });
  const bool signHeld = rule.leadingMinus && held != text.end() && *held == '-';
  std::size_t droppedBeforeCaret = 0;
  bool pointKept = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = isPoint(text[i]) ? '.' : text[i];
    // Nothing kept yet, so a digit or point here would come before the held sign.
    const bool beforeHeldSign = signHeld && i < caret && out.text.empty();
    bool keep = false;
    if (IsDigit(c)) {
      keep = !beforeHeldSign;
    } else if (c == '-') {
      keep = rule.leadingMinus && out.text.empty();
    } else if (c == '.') {
      keep = rule.onePoint && !beforeHeldSign && !pointKept && (i >= caret || !pointHeld);
      pointKept = pointKept || keep;
    }
    if (keep) {
      out.text.push_back(c);
    } else if (i < caret) {
      ++droppedBeforeCaret;
    }
  }
  out.caret = caret - droppedBeforeCaret;
  if (rule.bound > 0) KeepBelowBound(out, rule.bound);
  out.changed = out.text != text;
  return out;
}

std::string FilterNumericField(int gadget, const NumericFieldRule& rule) {
  const std::string text = plat::GetGadgetText(gadget);
  const int caret = plat::GetStringFieldCaret(gadget);
  FilteredNumericText f = FilterNumericText(rule, text, static_cast<std::size_t>(std::max(caret, 0)));
  if (f.changed) plat::SetStringFieldText(gadget, f.text, static_cast<int>(f.caret));
  return std::move(f.text);
}

}  // namespace k29
