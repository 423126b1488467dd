// The one rule for the times of a recording's records, used by every window that records:
// the data logging window, the log strip in whichever window's timer runs it, and the power
// logging window.
//
// A window stamps its records from one of two sources: the ECU's clock while the ECU is
// connected (ecuTimeMs - logStartEcuTimeMs), and its own time without the ECU (OfflineTime).
// While a source runs on, its time is taken exactly as it comes: the ECU clock may step by 0
// (a repeated time) or forward by no more than the time that passed on the program's
// millisecond clock since its previous value arrived, plus kRecordingClockMarginMs (so a
// stream that stalls and catches up is no jump). A step back of at most that margin, within
// that margin of the program's clock (two lines stamped out of order), holds the time until
// the ECU clock passes its highest value again.
//
// Where the source changes (the ECU connects, comes back, or goes away), or the ECU clock
// runs back or leaps ahead beyond that (the ECU restarted, or kept its clock over "Reset
// Timer"), the time goes on from the last time by the time that passed on the program's
// clock (modulo 2^32), until the source's first value after the change; the ECU clock value
// that stood at the change (the 0 "Reset Timer" leaves, say) is no such value. From that
// value on the time follows the source's steps again, shifted by one offset taken there.
// Values read in one go (a power recording's samples that piled up while the program was
// busy, handed over in one tick) came at one moment, however long the program takes to record
// each, so they cannot go on by its clock: where the value that stood at the change is
// followed in the same go by a later one within the margin, the value at the change was the
// source's first, and the later one follows it by its step. A held time without the ECU stays
// held. The times of a recording therefore never fall.
#pragma once

#include <cstdint>

namespace k29 {

// How a window's time goes on without the ECU.
enum class OfflineTime : uint8_t {
  FromCounter,   // the window's time from its record counter (counter × 10000 / TimerCorrection ms)
  PlusTick,      // + kDataLoggingTickMs every tick
  Unchanged,     // logTimeMs is left as it is
};
inline constexpr int32_t kDataLoggingTickMs = 100;

// The slack of the ECU clock against the program's clock (line batches, the timers' pace).
inline constexpr int32_t kRecordingClockMarginMs = 1000;

// What the window's sources say on one tick.
struct RecordingTimeSource {
  bool ecuConnected = false;
  int32_t ecuTimeMs = 0;       // the ECU clock as it stands
  int32_t ecuStartMs = 0;      // logStartEcuTimeMs
  OfflineTime offline = OfflineTime::Unchanged;
  int32_t counterTimeMs = 0;   // FromCounter: the window's time from its record counter
  int32_t currentTimeMs = 0;   // logTimeMs as it stands
  // The ECU clock was read in one go with the value of the tick before (the second and later
  // samples the power receiver hands over in one tick).
  bool readWithPrevious = false;
};

class RecordingClock {
 public:
  // A recording starts with the time `timeMs` while the ECU clock stands at `ecuTimeMs`; no
  // later time falls below it.
  void Begin(int32_t timeMs, int32_t ecuTimeMs);
  // The time of this tick.
  int32_t Next(const RecordingTimeSource& source);

 private:
  int64_t Passed(int32_t sinceMs, int32_t nowMs) const;
  // The last time, gone on by the time that passed on the program's clock since it was taken.
  int64_t GoneOn(int32_t nowMs) const { return timeMs_ + Passed(timeAtMs_, nowMs); }
  // The ECU clock's value of this tick begins a run: the offset puts it at GoneOn.
  void StartEcuRun(const RecordingTimeSource& source, int32_t nowMs);
  int32_t Give(int64_t timeMs, int32_t nowMs);

  bool started_ = false;        // a time has been given since Begin
  int32_t beginClockMs_ = 0;    // the ECU clock at Begin
  int32_t beginAtMs_ = 0;       // Begin, on the program's clock
  bool ecu_ = false;            // the source of the last tick
  bool waiting_ = false;        // for the ECU clock's first value after a change
  int32_t staleClockMs_ = 0;    // the ECU clock as it stood at that change
  int32_t clockMs_ = 0;         // the ECU clock as it stood on the last tick
  int32_t highClockMs_ = 0;     // the highest ECU clock taken in this run
  int32_t highAtMs_ = 0;        // when it arrived, on the program's clock
  int64_t offsetMs_ = 0;
  int64_t timeMs_ = 0;          // the last time given
  int32_t timeAtMs_ = 0;        // when it was taken, on the program's clock
};

// The clock of the recording that runs (there is one at a time).
extern RecordingClock LogRecordingClock;

// The sources as the program holds them now: EcuConnected, ecuTimeMs, logStartEcuTimeMs and
// logTimeMs, with the window's rule without the ECU.
RecordingTimeSource CurrentRecordingTimeSource(OfflineTime offline, int32_t counterTimeMs = 0);

}  // namespace k29
