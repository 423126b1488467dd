// The line receiver: the only reader of the text stream the ECU sends. Each call drains
// the bytes waiting on the ECU port, assembles them into lines and dispatches every
// complete line: status replies drive the connection state and the full read, data
// lines go by their three-character tag to the Calibration and the maps, the
// LiveValues, or the statistics tables, the terminal and the error list.
//
// Bounds that keep a faulty or endless sender harmless:
// - a line longer than kMaxEcuLineLength bytes is dropped as a whole and counted in
//   TransferErrorCount;
// - one call reads at most the bytes that were waiting when it started (and never more
//   than kMaxEcuBytesPerCall), counting what the calls inside a load window it opened
//   read, so a device that never stops sending cannot keep the GUI thread in the
//   receiver;
// - while the retry question or a load window the receiver opened is shown, the same
//   lines do not open another one inside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>

namespace k29 {

// ---- Where the bytes come from ----------------------------------------------------------
// The receiver reads through this pair, which by default asks the ECU port
// (SerialInputCount / SerialRead on EcuPortHandle); tests and benchmarks put a byte
// source of their own in its place.
struct EcuByteSource {
  // Bytes waiting now (0 or less when none).
  int32_t (*inputCount)() = nullptr;
  // Reads up to `count` bytes (never more than inputCount reported); returns the number
  // read, 0 or less when the read failed.
  int32_t (*read)(uint8_t* buffer, int32_t count) = nullptr;
};
extern EcuByteSource EcuInput;
// Puts the ECU port back as the byte source.
void UseEcuPortInput();

// ---- Line assembly -------------------------------------------------------------------------
// The characters of the line being assembled, without CR and LF.
extern std::string EcuLineBuffer;
inline constexpr std::size_t kMaxEcuLineLength = 512;
// However many bytes a port claims to hold, one call takes no more than this (at the line
// rate, more than five seconds of traffic).
inline constexpr int32_t kMaxEcuBytesPerCall = 65536;
// A failed read while bytes are reported waiting is tried this often, and only within
// this many milliseconds of the call's start, before the call gives up until the next
// tick.
inline constexpr int kEcuReadAttempts = 3;
inline constexpr int kEcuReadRetryMs = 20;

// Empties the line being assembled (also a line being dropped for its length). The
// ErrorListWindow calls it when it opens, so the first error line starts clean.
void ClearEcuLineBuffer();
// Forgets every byte taken from the source but not yet assembled, the line being
// assembled and a hold of the live stream's clock (for a fresh start and tests).
void ResetEcuReceiver();
// Bytes taken from the source since the program started (all calls together).
uint64_t EcuBytesTaken();

// ---- The receiver ----------------------------------------------------------------------------
// Called by the ConnectionTimer on each tick (not during an upload, in power-meter mode or
// during the input simulation). May run the EcuLoadProgressWindow and the retry question,
// and is entered again from the timer while either is shown.
void ReceiveEcuLines();

// The steps of one complete line: link timers, the terminal echo or the error-list step,
// then the dispatch.
void ProcessEcuLine(std::string_view line);
// The dispatch alone: status replies (looked for anywhere in the line, except in lines
// that carry a free text), the reconnect rule, then the data line by its tag.
void DispatchEcuLine(std::string_view line);

// Runs the EcuLoadProgressWindow with the number of the window to return to; set by the
// connection supervisor. While it is not set, an unrequested "send start" only makes the
// resets of a new read.
extern void (*RunEcuLoadProgressWindowHook)(int returnWindow);

// ---- Data line kinds ---------------------------------------------------------------------------
// One kind of data line. The dispatch finds it by the line's first three characters
// (a hash of the tag); `prefix` is what the line must begin with (the tag, or the longer
// "Firmware ") and what is cut from its front before the value text is read.
struct LineHandler {
  std::string_view prefix;
  void (*handle)(const LineHandler& handler, std::string_view line) = nullptr;
  const void* row = nullptr;  // the kind's table row
  int32_t arg = 0;            // a small fact of the kind (meaning set by its handler)
  bool freeText = false;      // the line carries a free text: no status reply is sought in it
};

// The kind of a line by its first three characters, or nullptr (also for a line that
// does not begin with the kind's whole prefix).
const LineHandler* FindLineHandler(std::string_view line);
// Number of distinct tags the dispatch knows.
std::size_t DispatchTagCount();

// Adds 1 to a count of lines or errors. A device that sends malformed lines for weeks
// leaves the count at its largest value instead of wrapping it.
inline void CountOne(int32_t& counter) {
  if (counter < std::numeric_limits<int32_t>::max()) ++counter;
}

// ---- Reading rules shared by the line kinds ----------------------------------------------------
// The value text R: the line without the kind's prefix.
std::string_view ValueText(const LineHandler& handler, std::string_view line);
// True when the whole line has exactly `length` characters; otherwise counts a transfer
// error and returns false.
bool AcceptLineLength(std::string_view line, std::size_t length);
// Fields of R read as signed decimal integers: the first n characters, the last n
// characters, n characters from 0-based position `pos` (fewer when R ends earlier).
int32_t FirstField(std::string_view rest, std::size_t n);
int32_t LastField(std::string_view rest, std::size_t n);
int32_t FieldAt(std::string_view rest, std::size_t pos, std::size_t n);

}  // namespace k29
