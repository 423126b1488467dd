#include "platform/readable_text.h"

#include <cstdio>

namespace plat {

namespace {

constexpr bool InRange(unsigned char c, unsigned char low, unsigned char high) { return c >= low && c <= high; }

void AppendByteEscape(std::string& out, unsigned char c) {
  constexpr char kHex[] = "0123456789abcdef";
  out += "\\x";
  out += kHex[c >> 4];
  out += kHex[c & 0x0F];
}

}  // namespace

std::size_t CharLength(std::string_view text, std::size_t at) {
  if (at >= text.size()) return 0;
  const unsigned char lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) return 1;
  // The length of the sequence the lead byte starts and the range of its second byte,
  // which rules out overlong forms, surrogates and values above U+10FFFF.
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;
  if (InRange(lead, 0xC2, 0xDF)) {
    length = 2;
  } else if (InRange(lead, 0xE0, 0xEF)) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (InRange(lead, 0xF0, 0xF4)) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 1;  // a continuation byte on its own, or a byte no sequence starts with
  }
  if (text.size() - at < length) return 1;
  if (!InRange(static_cast<unsigned char>(text[at + 1]), low, high)) return 1;
  for (std::size_t k = 2; k < length; ++k) {
    if (!InRange(static_cast<unsigned char>(text[at + k]), 0x80, 0xBF)) return 1;
  }
  return length;
}

namespace {

// The escapes of ReadableText; a backslash is doubled only with `doubleBackslashes`.
std::string Escaped(std::string_view text, bool doubleBackslashes) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = CharLength(text, at);
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    if (length == 1) {
      switch (lead) {
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\\': out += doubleBackslashes ? "\\\\" : "\\"; break;
        default:
          // A control character, or a byte outside every valid sequence (0x80 and up).
          if (lead < 0x20 || lead >= 0x7F) AppendByteEscape(out, lead);
          else out += static_cast<char>(lead);
      }
    } else if (lead == 0xC2 && static_cast<unsigned char>(text[at + 1]) <= 0x9F) {
      // U+0080..U+009F, the C1 controls, written as valid UTF-8.
      AppendByteEscape(out, lead);
      AppendByteEscape(out, static_cast<unsigned char>(text[at + 1]));
    } else {
      out.append(text.substr(at, length));
    }
    at += length;
  }
  return out;
}

void WriteLine(std::string out) {
  out += '\n';
  std::fwrite(out.data(), 1, out.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

std::string ReadableText(std::string_view text) { return Escaped(text, true); }

std::string TypedCommandText(std::string_view command) { return Escaped(command, false); }

void WriteErrorLine(std::string_view line) { WriteLine(ReadableText(line)); }

void WriteReadableErrorLine(std::string_view line) { WriteLine(TypedCommandText(line)); }

}  // namespace plat
