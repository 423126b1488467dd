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
  // Blanks at both ends, then the bound, then the blanks the bound may have left at the
  // end. Only then is it known whether anything but points and blanks is left: a name
  // of points alone ("." or "..") would name a folder.
  const std::size_t first = name.find_first_not_of(' ');
  if (first == std::string::npos) return " ";
  name = BoundText(name.substr(first), kPlainFileNameMaxChars);
  name.resize(name.find_last_not_of(' ') + 1);
  if (name.find_first_not_of(". ") == std::string::npos) return " ";
  return name;
}

bool HasMapExtension(std::string_view name) {
  if (name.size() < 4 || name[name.size() - 4] != '.') return false;
  for (std::size_t i = 0; i < 3; ++i) {
    const char c = name[name.size() - 3 + i];
    if (c != "map"[i] && c != "MAP"[i]) return false;
  }
  return true;
}

std::string PlainMapFileName(std::string_view text) {
  std::string name = PlainFileName(text);
  if (name == " " || HasMapExtension(name)) return name;
  // Room for the extension within the bound, cut at a character start.
  std::size_t keep = name.size();
  std::size_t chars = CountChars(name);
  while (chars + 4 > kPlainFileNameMaxChars && keep > 0) {
    --keep;
    if (!IsContinuation(static_cast<unsigned char>(name[keep]))) --chars;
  }
  name.resize(keep);
  name.resize(name.find_last_not_of(' ') + 1);
  return name + ".map";
}

}  // namespace k29
