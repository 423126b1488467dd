// The one form of a line on standard error: whatever bytes a text holds, the line is valid
// UTF-8 without a single control character, and it still says exactly what the text held.
// Both are checked over every text of one and two bytes and over longer texts built from
// the bytes where UTF-8 has its edges, with the toolkit's own UTF-8 decoder as the judge
// and a reader of the escapes written here.
#include "platform/readable_text.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>
#include <string>
#include <vector>

namespace {

// True when `line` is valid UTF-8 and holds no control character (C0, DEL, C1), as the
// toolkit's decoder reads it: an invalid byte would come back as U+FFFD, not as itself.
bool ReadableUtf8(const std::string& line) {
  const QByteArray bytes(line.data(), static_cast<qsizetype>(line.size()));
  const QString decoded = QString::fromUtf8(bytes);
  if (decoded.toUtf8() != bytes) return false;
  for (const char32_t c : decoded.toUcs4()) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
  }
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;  // capitals are not written
}

// The text a line shows, read back from its escapes; nullopt for a backslash that starts
// no escape.
std::optional<std::string> ReadBack(const std::string& line) {
  std::string text;
  for (std::size_t k = 0; k < line.size(); ++k) {
    if (line[k] != '\\') {
      text += line[k];
      continue;
    }
    if (++k == line.size()) return std::nullopt;
    switch (line[k]) {
      case '\\': text += '\\'; break;
      case 't': text += '\t'; break;
      case 'n': text += '\n'; break;
      case 'r': text += '\r'; break;
      case 'x': {
        if (k + 2 >= line.size()) return std::nullopt;
        const int high = HexDigit(line[k + 1]), low = HexDigit(line[k + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        text += static_cast<char>(high * 16 + low);
        k += 2;
        break;
      }
      default:
        return std::nullopt;
    }
  }
  return text;
}

void ExpectReadableAndFaithful(const std::string& text) {
  const std::string line = plat::ReadableText(text);
  EXPECT_TRUE(ReadableUtf8(line)) << testing::PrintToString(text) << " -> " << testing::PrintToString(line);
  EXPECT_EQ(ReadBack(line), text) << testing::PrintToString(line);
}

TEST(ReadableText, EveryTextOfOneOrTwoBytes) {
  for (int a = 0; a < 256; ++a) {
    ExpectReadableAndFaithful(std::string(1, static_cast<char>(a)));
    for (int b = 0; b < 256; ++b) {
      ExpectReadableAndFaithful(std::string{static_cast<char>(a), static_cast<char>(b)});
      if (HasFailure()) return;  // one case says enough
    }
  }
}

// Three and four bytes from the edges: letters, the characters that are escaped, the first
// and last continuation bytes, the C1 range in both forms, lead bytes of every length with
// the bounds of their second byte (overlongs, surrogates, beyond U+10FFFF) and bytes that
// start nothing.
TEST(ReadableText, LongerTextsFromTheEdgesOfUtf8) {
  const std::vector<unsigned char> edges = {'a',  '\\', 'x',  '\t', '\n', 0x00, 0x1B, 0x7F, 0x80, 0x85,
                                            0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC2, 0xDF, 0xE0, 0xED,
                                            0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
  std::string text;
  for (const unsigned char a : edges) {
    for (const unsigned char b : edges) {
      for (const unsigned char c : edges) {
        text = {static_cast<char>(a), static_cast<char>(b), static_cast<char>(c)};
        ExpectReadableAndFaithful(text);
        for (const unsigned char d : edges) {
          ExpectReadableAndFaithful(text + static_cast<char>(d));
          if (HasFailure()) return;
        }
      }
    }
  }
}

// The line written is the text's readable form and its own end, nothing else, and a NUL
// in the text does not end it early.
TEST(ReadableText, TheLineWrittenToStandardError) {
  testing::internal::CaptureStderr();
  plat::WriteErrorLine(std::string("k29: a\0b\x1b[2J\n", 13));
  plat::WriteErrorLine("");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "k29: a\\x00b\\x1b[2J\\n\n\n");
}

// A command a line advises shows every character it is typed with, its backslashes and quotes
// too; what no terminal may be given is escaped as in any text, whatever bytes it holds. The
// line that carries it is written without a second pass over its backslashes.
TEST(ReadableText, ACommandShowsWhatItIsTypedWith) {
  const struct {
    std::string command;
    std::string shown;
  } cases[] = {
      {"xauth -f '/home/o'\\''neil/a\\b' list ':9 $X'", "xauth -f '/home/o'\\''neil/a\\b' list ':9 $X'"},
      {"cat 'M\xc3\xbcller-\xc3\x84.map'", "cat 'M\xc3\xbcller-\xc3\x84.map'"},
      {"ls 'a\tb\x1b[2J\x7f'", "ls 'a\\tb\\x1b[2J\\x7f'"},
      {"ls '\xc2\x85 \xff'", "ls '\\xc2\\x85 \\xff'"},
  };
  for (const auto& c : cases) EXPECT_EQ(plat::TypedCommandText(c.command), c.shown);
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      const std::string text{static_cast<char>(a), static_cast<char>(b)};
      EXPECT_TRUE(ReadableUtf8(plat::TypedCommandText(text))) << testing::PrintToString(text);
      if (HasFailure()) return;
    }
  }
  testing::internal::CaptureStderr();
  plat::WriteReadableErrorLine("k29: " + plat::ReadableText("a\\b") + " (" + plat::TypedCommandText("ls 'a\\b'") +
                               ")\x1b");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "k29: a\\\\b (ls 'a\\b')\\x1b\n");
}

// The toolkit's own messages go out by the same rule: a file name it quotes, holding an escape
// sequence and a line break, stays on its one line and moves no cursor; its notice that the
// headless plugin cannot raise windows is left out.
TEST(ReadableText, TheToolkitsOwnMessagesAreReadableLines) {
  testing::internal::CaptureStderr();
  qWarning("QFile::open: cannot open \"%s\"", "a\x1b[2Jb\nc.map");
  qWarning("This plugin does not support raise()");
  qCritical("%s", "caf\xc3\xa9 \x7f");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "QFile::open: cannot open \"a\\x1b[2Jb\\nc.map\"\n"
            "caf\xc3\xa9 \\x7f\n");
}

}  // namespace
