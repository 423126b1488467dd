// The power-mode lines the ECU sends between "PM on" and "PM off" instead of its live
// stream, and their receiver, which the power logging window's timer calls while a
// recording runs (the normal receiver does not run in power-meter mode).
//
// "pm1" (exactly 48 characters) and "pm2" (exactly 52): the tag, then fixed-width decimal
// fields (positions counted from 1 in the line as received): the ECU clock's seconds
// (4, 5) and milliseconds (9, 5), which give ecuTimeMs = seconds x 1000 + milliseconds,
// then the values of kPowerLineKinds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "ecu_link/live_values.h"

namespace k29 {

struct PowerLineField {
  std::size_t position;  // 1-based, in the line as received
  std::size_t width;
  int32_t LiveValues::* member;
};

inline constexpr std::size_t kPowerLineMaxFields = 9;
struct PowerLineKind {
  std::string_view tag;
  std::size_t length;
  std::size_t fieldCount;
  PowerLineField fields[kPowerLineMaxFields];  // after the two clock fields
};

std::span<const PowerLineKind> PowerLineKinds();

// One complete line: a "pm1" or "pm2" line of its exact length stores its fields; of
// another length it counts one transfer error; any other line changes nothing.
void DispatchPowerModeLine(std::string_view line);
// The ECU clock (seconds x 1000 + milliseconds) of a "pm1" or "pm2" line of its exact
// length; none for any other line.
std::optional<int32_t> PowerModeLineClock(std::string_view line);
// A "pm1" or "pm2" line of its exact length (the kind of line whose values are stored).
bool IsWholePowerModeLine(std::string_view line);

// Reads at most the bytes waiting now from the ECU byte source (a failed read is tried
// kEcuReadAttempts times), assembles lines in EcuLineBuffer (bounded as the receiver's:
// a longer line is dropped and counted) and dispatches each. A line end while the buffer
// holds 3 characters or fewer is dropped and the buffer kept. With no byte waiting it
// applies the link-lost rule (more than 6000 ms of silence: not connected, reconnect
// pending, sound 2). After a lost link the first whole power-mode line marks the ECU
// connected again (sound 1, its silence counting from that line) and is stored as any
// other; the full read that a link back asks for waits for the end of power-meter mode
// (ReconnectPending stays set). A fragment, a line of another tag or of a wrong length
// marks nothing: right after a cable comes back the first line is often a cut one.
void ReceivePowerModeLines();

// ---- Lines from before a recording ------------------------------------------------------------
// Nothing reads the port between recordings, so the lines the ECU sent meanwhile wait in the
// input queue, stamped with the ECU clock of before "Reset Timer"; more of them are still on
// their way when a recording starts. "Start Log" calls DropStalePowerModeLines before it
// sends "Reset Timer":
// - every byte waiting now and the line being assembled are read and dropped: nothing is
//   stored or counted (the link counts as heard when a line was complete);
// - from then on ReceivePowerModeLines drops each line until a power-mode line comes whose
//   clock lies below the highest clock of the dropped ones (the ECU's clock started again:
//   that line is the first of the new run and is stored), or until kEcuClockRestartHoldMs
//   have passed on the millisecond clock (the rule of ecu_link/ecu_clock_restart.h).
//   Nothing is held back when no power-mode line was dropped.
// Returns the highest clock of the dropped power-mode lines, none when there was none.
std::optional<int32_t> DropStalePowerModeLines();
// True while lines are held back (the time-out counts).
bool PowerModeLinesHeld();

}  // namespace k29
