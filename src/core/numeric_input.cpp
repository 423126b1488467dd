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
// typed them one at a time at the caret. The digits after the caret are what the field held and
// stay when they are below the bound by themselves; the digits before it are then taken from the
// left, each kept only when the number with it stays below the bound. A digit that would reach
// the bound goes and a later, smaller one may still come in, so keys that arrive together leave
// the text the same keys leave one by one. When the digits after the caret reach the bound by
// themselves, those before it go and the ones after are taken the same way. One pass.
void KeepBelowBound(FilteredNumericText& out, int32_t bound) {
  std::vector<std::size_t> whole;  // positions of the whole part's digits in out.text
  for (std::size_t i = 0; i < out.text.size() && out.text[i] != '.'; ++i) {
    if (IsDigit(out.text[i])) whole.push_back(i);
  }
  const std::size_t before = static_cast<std::size_t>(
      std::count_if(whole.begin(), whole.end(), [&](std::size_t i) { return i < out.caret; }));
  int64_t tail = 0;
  for (std::size_t k = before; k < whole.size() && tail >= 0; ++k) tail = Appended(tail, out.text[whole[k]], bound);
  std::vector<bool> drop(out.text.size(), false);
  bool dropped = false;
  const auto take = [&](std::size_t from, std::size_t to, std::size_t tailDigits, int64_t tailValue) {
    int64_t head = 0;
    for (std::size_t k = from; k < to; ++k) {
      const int64_t next = Appended(head, out.text[whole[k]], bound);
      if (next >= 0 && HeadFits(next, tailDigits, tailValue, bound)) head = next;
      else drop[whole[k]] = dropped = true;
    }
  };
  if (tail >= 0) {
    take(0, before, whole.size() - before, tail);
  } else {
    for (std::size_t k = 0; k < before; ++k) drop[whole[k]] = dropped = true;
    take(before, whole.size(), 0, 0);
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
  std::size_t droppedBeforeCaret = 0;
  bool pointKept = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A field with a decimal point takes a "," as the point: a desktop set to a decimal comma
    // writes it there, and a pasted value may carry it.
    const char c = rule.onePoint && text[i] == ',' ? '.' : text[i];
    bool keep = false;
    if (IsDigit(c)) {
      keep = true;
    } else if (c == '-') {
      keep = rule.leadingMinus && out.text.empty();
    } else if (c == '.') {
      keep = rule.onePoint && !pointKept;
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
