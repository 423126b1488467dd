// Rules for texts that come from outside the program (the ECU's lines, files): a text
// that becomes a file name is reduced to a plain file name, and texts stored into the
// Calibration are bounded in length. Pure functions; the setters that apply them to the
// Calibration's texts are in core/calibration.h.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/readable_text.h"

namespace k29 {

// Longest plain file name PlainFileName returns, in characters.
inline constexpr std::size_t kPlainFileNameMaxChars = 80;

// Reduces a received text to a plain file name that can be joined to a folder safely:
// - only the part after the last "/", "\" or ":" is kept (no folder or drive parts);
// - control characters (below 32 and 127) are removed;
// - runs of points are reduced to one point, so no ".." remains, and a name that is then
//   only "." is dropped;
// - blanks at both ends are removed;
// - at most kPlainFileNameMaxChars characters are kept.
// An empty or blank result, and one of points and blanks only, gives " " (one blank), the
// Calibration's "no map file". The result is never "", "." or "..".
std::string PlainFileName(std::string_view text);

// True when a name ends in ".map" in any letter case.
bool HasMapExtension(std::string_view name);
// A map-file name from outside (the ECU's "mad" line, the settings file, a log header):
// PlainFileName, and ".map" added unless it already ends so (any letter case), within
// kPlainFileNameMaxChars. So such a name can only ever name a MAP file in the map
// folder, never the manual, the settings file or another file. " " stays " ".
std::string PlainMapFileName(std::string_view text);

// A character is one valid UTF-8 sequence, or one byte that is not part of such a
// sequence (platform/readable_text.h): the rules below count characters so, the same way
// as the lines on standard error show them.
using plat::CharLength;

// Removes control characters (below 32 and 127) and keeps at most `maxChars`
// characters of what is left.
std::string BoundText(std::string_view text, std::size_t maxChars);
// Removes control characters and keeps the whole characters that fit in `maxBytes` bytes.
std::string BoundTextBytes(std::string_view text, std::size_t maxBytes);

// Number of characters of a text as BoundText counts them.
std::size_t CountChars(std::string_view text);

// The first `maxChars` characters of a text as they stand, control characters counted and
// kept: for quoting a name from outside in a line on standard error, which shows them as
// escapes.
std::string_view FirstChars(std::string_view text, std::size_t maxChars);

// `text` with every occurrence of `code` removed, in any letter case (the ECU's power-mode
// lines and the USB logger's lines drop their code so wherever it stands).
std::string RemoveCodeIgnoringCase(std::string_view text, std::string_view code);

}  // namespace k29
