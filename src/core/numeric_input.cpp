#include "core/numeric_input.h"

#include <algorithm>
#include <vector>

#include "platform/ui.h"

namespace k29 {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whether the whole number spelt by the first `keepBefore` of the `before` digits at `at`
// (those before the caret) followed by the first `keepAfter` of the others stays below
// `bound`. Reads no further than the bound needs: leading zeros add nothing, and the value
// stops growing once it reaches the bound, so any length is read without overflow.
bool BelowBound(const std::string& text, const std::vector<std::size_t>& at, std::size_t before,
                std::size_t keepBefore, std::size_t keepAfter, int32_t bound) {
  int64_t value = 0;
  const auto add = [&](std::size_t k) {
    value = value * 10 + (text[at[k]] - '0');
    return value < bound;
  };
  for (std::size_t k = 0; k < keepBefore; ++k) {
    if (!add(k)) return false;
  }
  for (std::size_t k = before; k < before + keepAfter; ++k) {
    if (!add(k)) return false;
  }
  return true;
}

// The greatest n in 0 .. most for which `fits`(n) holds; fits(0) holds and fits only falls
// as n grows (one digit more never makes a number smaller).
template <typename Fits>
std::size_t MostThatFit(std::size_t most, Fits fits) {
  std::size_t low = 0, high = most;
  while (low < high) {
    const std::size_t mid = low + (high - low + 1) / 2;
    if (fits(mid)) low = mid;
    else high = mid - 1;
  }
  return low;
}

// Keeps the whole part of `out` below the rule's bound. The digit that takes it there is the
// one the user typed: the digits of the whole part just before the caret go first, from the
// caret leftwards (a digit typed in front of a full number is refused, the number stays), then,
// when the caret stands in front of them all, the last ones of the whole part.
void KeepBelowBound(FilteredNumericText& out, int32_t bound) {
  std::vector<std::size_t> whole;  // positions of the whole part's digits in out.text
  for (std::size_t i = 0; i < out.text.size() && out.text[i] != '.'; ++i) {
    if (IsDigit(out.text[i])) whole.push_back(i);
  }
  const std::size_t before = static_cast<std::size_t>(
      std::count_if(whole.begin(), whole.end(), [&](std::size_t i) { return i < out.caret; }));
  const std::size_t after = whole.size() - before;
  const auto fits = [&](std::size_t keepBefore, std::size_t keepAfter) {
    return BelowBound(out.text, whole, before, keepBefore, keepAfter, bound);
  };
  if (fits(before, after)) return;
  // Keep the first `keepBefore` digits before the caret and all after it, or, when even the
  // digits after the caret reach the bound, none before it and the first `keepAfter` after it.
  std::size_t keepBefore = 0, keepAfter = after;
  if (fits(0, after)) {
    keepBefore = MostThatFit(before, [&](std::size_t n) { return fits(n, after); });
  } else {
    keepAfter = MostThatFit(after, [&](std::size_t n) { return fits(0, n); });
  }
  std::vector<bool> drop(out.text.size(), false);
  for (std::size_t k = keepBefore; k < before; ++k) drop[whole[k]] = true;
  for (std::size_t k = before + keepAfter; k < whole.size(); ++k) drop[whole[k]] = true;
  std::string kept;
  std::size_t caret = out.caret;
  for (std::size_t i = 0; i < out.text.size(); ++i) {
    if (!drop[i]) kept.push_back(out.text[i]);
    else if (i < out.caret) --caret;
  }
  out.text = std::move(kept);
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
    const char c = text[i];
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
  out.changed = out.text.size() != text.size();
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
