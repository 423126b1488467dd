// The receiver of the power-mode lines (their format: ecu_link/power_mode_lines.h), which the
// power logging window's timer calls while a recording runs (the normal receiver does not
// run in power-meter mode). It reads the lines, groups them into the ECU's samples and stores
// each sample in the LiveValues, handing every one to the recording in turn, so that lines
// that piled up while the program was busy each become a record of their own.
#pragma once

#include <cstdint>
#include <optional>

namespace k29 {

// ---- Samples --------------------------------------------------------------------------------
// A sample of the ECU is a "pm1" line with the "pm2" line that follows it, or either line
// alone (the ECU may send one kind only, or lose one). The "pm2" of a sample carries the
// clock of its "pm1" or a little later (an ECU may read its clock for each line it forms;
// a "pm1" line takes about 4.4 ms on the line): up to kPowerLinePartnerClockMs later.
// - a "pm2" ends the sample: with the "pm1" of its sample waiting before it, the two are one
//   sample (its clock the "pm2"'s); a "pm1" of another sample waiting (a clock after the
//   "pm2"'s, or more than kPowerLinePartnerClockMs before it) is a sample alone, and so is
//   the "pm2";
// - a "pm1" begins a sample and waits for its "pm2": a second "pm1" ends it (a sample
//   alone), and so does a call that comes kPowerLinePartnerWaitMs or more on the program's
//   clock after it arrived, so the last line before the stream stops is not kept for good.
// A "pm1" waiting is not yet in the LiveValues: a sample is stored only whole, so that its
// new clock never stands beside the other line's values of the sample before, and an ECU
// that stamps its two lines a few milliseconds apart gives one record per sample, not two.
inline constexpr int32_t kPowerLinePartnerClockMs = 20;
inline constexpr int32_t kPowerLinePartnerWaitMs = 50;

// Called for each sample once it is stored in the LiveValues (ecuTimeMs its clock); returns
// false when no more samples are wanted in this call (the recording ended).
using PowerSampleSink = bool (*)();

// Reads at most the bytes waiting now from the ECU byte source (a failed read is tried
// kEcuReadAttempts times), assembles lines in EcuLineBuffer (bounded as the receiver's: a
// longer line is dropped and counted) and takes each complete one: a "pm1" or "pm2" line of
// its exact length goes into its sample; of another length it counts one transfer error;
// any other line changes nothing. A line end while the buffer holds 3 characters or fewer
// is dropped and the buffer kept. With no byte waiting it applies the link-lost rule (more
// than 6000 ms of silence: not connected, reconnect pending, sound 2). After a lost link the
// first whole power-mode line marks the ECU connected again (sound 1, its silence counting
// from that line); the full read that a link back asks for waits for the end of
// power-meter mode (ReconnectPending stays set). A fragment, a line of another tag or of a
// wrong length marks nothing: right after a cable comes back the first line is often a cut
// one.
// Then every sample this call completed is stored in the LiveValues in order and handed to
// `onSample` (when given, until it says no more). Returns the number of samples stored.
int32_t ReceivePowerModeLines(PowerSampleSink onSample = nullptr);

// ---- Lines from before a recording ------------------------------------------------------------
// Nothing reads the port between recordings, so the lines the ECU sent meanwhile wait in the
// input queue, stamped with the ECU clock of before "Reset Timer"; more of them are still on
// their way when a recording starts. "Start Log" calls DropStalePowerModeLines before it
// sends "Reset Timer":
// - every byte waiting now, the line being assembled and a "pm1" waiting for its partner are
//   read and dropped: nothing is stored or counted (the link counts as heard when a line was
//   complete);
// - from then on ReceivePowerModeLines drops each line until a power-mode line comes whose
//   clock lies below the highest clock of the dropped ones (the ECU's clock started again:
//   that line is the first of the new run and is stored), or until kEcuClockRestartHoldMs
//   have passed on the millisecond clock (the rule of ecu_link/ecu_clock_restart.h).
//   Nothing is held back when no power-mode line was dropped.
// Returns the highest clock of the dropped power-mode lines, none when there was none.
std::optional<int32_t> DropStalePowerModeLines();
// True while lines are held back (the time-out counts), and while the new run's first line
// waits for its partner: until the new run's first sample is whole, nothing of the old run's
// values is recorded or fires the trigger.
bool PowerModeLinesHeld();

// Forgets a line waiting for its partner, the samples not yet handed over and a hold (a fresh
// start).
void ResetPowerModeReceiver();

}  // namespace k29
