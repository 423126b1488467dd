#include "core/numeric_input.h"

#include <algorithm>

#include "platform/ui.h"

namespace k29 {

FilteredNumericText FilterNumericText(const NumericFieldRule& rule, std::string_view text, std::size_t caret) {
  FilteredNumericText out;
  out.text.reserve(text.size());
  caret = std::min(caret, text.size());
  std::size_t droppedBeforeCaret = 0;
  bool pointKept = false;
  // The whole part of the kept text. Digits after the point never bring a text to a
  // whole bound, so only the whole part is compared with it (it stays below the bound,
  // so ten times it plus a digit cannot overflow).
  int64_t whole = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    bool keep = false;
    if (c >= '0' && c <= '9') {
      keep = true;
      if (rule.bound > 0 && !pointKept) {
        const int64_t next = whole * 10 + (c - '0');
        keep = next < rule.bound;
        if (keep) whole = next;
      }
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
