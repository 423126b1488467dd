// What a character of a text is, and the one form in which any text reaches standard
// error: one line of readable UTF-8 that still says, byte for byte, what the text holds.
// Names from outside (the ECU's lines, K29.ini, file headers, paths) may hold terminal
// control sequences or bytes of another encoding; on a terminal those would move the
// cursor, retitle the window or start an 8-bit control sequence instead of being read.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace plat {

// A character is one valid UTF-8 sequence (no overlong form, no surrogate, nothing above
// U+10FFFF), or one byte that is not part of such a sequence: a stray byte counts as one
// character, so a text of n characters is never longer than 4 x n bytes.
// The length in bytes of the character that starts at `at` (0 at the end of the text).
std::size_t CharLength(std::string_view text, std::size_t at);

// `text` as one line of readable UTF-8: valid UTF-8 characters are kept as they are, except
// these, which are shown as escapes:
// - tab, line feed and carriage return as "\t", "\n" and "\r";
// - the other control characters (below 32, 127, and U+0080..U+009F, whether a raw byte or
//   a valid two-byte sequence) and every byte that is no part of a valid character, as
//   "\xNN" for each of their bytes, NN the byte's value in two lowercase hex digits;
// - a backslash as "\\", so that a name holding the four characters \x1b literally is told
//   from one holding the escape character.
// The result holds no control character at all, and the text can be read back from it.
std::string ReadableText(std::string_view text);

// `command`, a shell command a line advises, as a part of a line of readable text that shows
// it as it is to be typed: every character is kept as it is, a backslash too (ReadableText
// would double it, and the shell would take both), except what no terminal may be given,
// which is shown as ReadableText shows it (such a command cannot be typed as it stands).
std::string TypedCommandText(std::string_view command);

// Writes ReadableText(line) and a line end to standard error at once. Every line the
// program writes there goes through this or WriteReadableErrorLine.
void WriteErrorLine(std::string_view line);
// Writes `line`, made of parts made readable already (ReadableText, TypedCommandText), and a
// line end to standard error at once: its backslashes are left as they are, and a control
// character or stray byte it may still hold is escaped as ReadableText escapes it.
void WriteReadableErrorLine(std::string_view line);

}  // namespace plat
