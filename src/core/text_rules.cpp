#include "core/text_rules.h"

namespace k29 {

namespace {

constexpr bool IsControl(unsigned char c) { return c < 32 || c == 127; }
// A byte that continues a UTF-8 sequence (10xxxxxx).
constexpr bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

std::size_t CountChars(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i == 0 || !IsContinuation(static_cast<unsigned char>(text[i]))) ++count;
  }
  return count;
}

std::string BoundText(std::string_view text, std::size_t maxChars) {
  std::string out;
  out.reserve(text.size() < 256 ? text.size() : 256);
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (IsControl(c)) continue;
    const bool startsChar = out.empty() || !IsContinuation(c);
    if (startsChar) {
      if (chars == maxChars) break;
      ++chars;
    }
    out.push_back(static_cast<char>(c));
  }
  return out;
}

std::string PlainFileName(std::string_view text) {
  // The last path component only.
  const std::size_t cut = text.find_last_of("/\\:");
  if (cut != std::string_view::npos) text.remove_prefix(cut + 1);

  std::string name;
  name.reserve(text.size());
  for (const char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (IsControl(c)) continue;
    if (c == '.' && !name.empty() && name.back() == '.') continue;  // no ".."
    name.push_back(ch);
  }
  // Blanks at both ends.
  const std::size_t first = name.find_first_not_of(' ');
  if (first == std::string::npos) return " ";
  name = name.substr(first, name.find_last_not_of(' ') - first + 1);
  if (name == ".") return " ";

  name = BoundText(name, kPlainFileNameMaxChars);
  const std::size_t last = name.find_last_not_of(' ');
  name.resize(last + 1);
  return name;
}

}  // namespace k29
