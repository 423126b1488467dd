#include "core/text_rules.h"

namespace k29 {

namespace {

constexpr bool IsControl(unsigned char c) { return c < 32 || c == 127; }

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool MatchesIgnoringCaseAt(std::string_view text, std::size_t at, std::string_view code) {
  if (text.size() - at < code.size()) return false;
  for (std::size_t i = 0; i < code.size(); ++i) {
    if (AsciiLower(text[at + i]) != AsciiLower(code[i])) return false;
  }
  return true;
}

// Keeps the whole characters of `text`, control characters left out, while there are at
// most `maxChars` of them in at most `maxBytes` bytes.
std::string BoundChars(std::string_view text, std::size_t maxChars, std::size_t maxBytes) {
  // The characters kept lie within the first 4 x maxChars bytes once the control
  // characters are gone (no character is longer), and within maxBytes, of which the last
  // character may need 3 more to show its length: a huge text costs no more than that.
  std::size_t keep = text.size();
  if (maxChars < keep / 4) keep = maxChars * 4;
  if (keep > 3 && maxBytes < keep - 3) keep = maxBytes + 3;
  std::string clean;
  clean.reserve(keep);
  for (std::size_t i = 0; i < text.size() && clean.size() < keep; ++i) {
    if (!IsControl(static_cast<unsigned char>(text[i]))) clean.push_back(text[i]);
  }
  std::size_t end = 0;
  for (std::size_t chars = 0; end < clean.size() && chars < maxChars; ++chars) {
    const std::size_t length = CharLength(clean, end);
    if (end + length > maxBytes) break;
    end += length;
  }
  clean.resize(end);
  return clean;
}

}  // namespace

std::size_t CountChars(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); i += CharLength(text, i)) ++count;
  return count;
}

std::string_view FirstChars(std::string_view text, std::size_t maxChars) {
  std::size_t end = 0;
  for (std::size_t chars = 0; end < text.size() && chars < maxChars; ++chars) end += CharLength(text, end);
  return text.substr(0, end);
}

std::string BoundText(std::string_view text, std::size_t maxChars) {
  return BoundChars(text, maxChars, text.size());
}

std::string BoundTextBytes(std::string_view text, std::size_t maxBytes) {
  return BoundChars(text, maxBytes, maxBytes);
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
  // Room for the extension within the bound, cut at a character's start.
  constexpr std::size_t kExtensionChars = 4;
  if (CountChars(name) + kExtensionChars > kPlainFileNameMaxChars) {
    name = BoundText(name, kPlainFileNameMaxChars - kExtensionChars);
    name.resize(name.find_last_not_of(' ') + 1);
  }
  return name + ".map";
}

std::string RemoveCodeIgnoringCase(std::string_view text, std::string_view code) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (!code.empty() && MatchesIgnoringCaseAt(text, i, code)) {
      i += code.size();
    } else {
      out.push_back(text[i++]);
    }
  }
  return out;
}

}  // namespace k29
