// Live value lines of the simulated ECU: the line formats of every live kind and a small
// engine model that makes the values move plausibly (idle, a run through the gears,
// cruising, coasting, warming up).
//
// Not thread-safe; EcuSim guards it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ecusim {

class SimCalibration;

// The shape of one live kind.
struct LiveKind {
  enum class Shape {
    Fields,  // fixed-width fields right after the tag (widths below); one exact length
    Single,  // one number of any length ("int", "mpf", "fue", "knc", "ipw")
    Aux,     // two 3-character bit words ("aux")
    Plain,   // one plain decimal of any length ("ser")
  };
  const char* tag;
  Shape shape;
  std::vector<int> widths;  // Fields and Aux
};

// Every live kind the ECU sends.
const std::vector<LiveKind>& LiveKinds();
const LiveKind* FindLiveKind(std::string_view tag);

// The exact length of a fixed-length live kind (tag included), or 0 for any length.
int LiveLineLength(std::string_view tag);

// Builds a live line from its field values (missing fields read 0). Empty for an unknown tag.
std::string FormatLiveLine(std::string_view tag, const std::vector<int32_t>& fields);

// The kinds streamed when no list is given: every kind, the rpm line first, the way the
// ECU sends its kinds in turn.
std::vector<std::string> DefaultLiveKinds();

// Gear ratios, final drive and tyre circumference of the car the ECU sits in.
inline constexpr double kGearRatios[] = {3.5, 2.059, 1.4, 1.034, 0.828};
inline constexpr double kFinalDrive = 3.375;
inline constexpr double kTyreCircumferenceM = 1.915;

// The vehicle speed in 0.1 km/h at `rpm` in `gear` (0 out of gear).
double GearSpeed(double rpm, int gear);

// The length of the engine model's run, which repeats: a measurement over a whole number of
// runs sees every state of the engine alike, wherever it starts.
inline constexpr double kEngineRunS = 20.0;

// The engine at one moment of the model's 20-second run: idle, a pull through gears 1 to 4,
// cruising in fifth, coasting back to idle. The coolant warms up over the first minute.
struct EngineState {
  double runS = 0;      // seconds since the model's run began
  double rpm = 0;
  int gear = 0;         // 0: neutral or clutch
  double loadPct = 0;
  double tpsPct = 0;
  double boostKpa = 0;  // absolute
  double waterC = 0;
  double airC = 0;
  double exhaustC = 0;
  double itcC = 0;
  double lambdaMv = 0;
  double knockMv = 0;
  double speed = 0;     // 0.1 km/h
  bool pulling = false;  // full throttle through the gears
};
EngineState EngineAt(double runSeconds);

class LiveModel {
 public:
  // Restarts the engine model's run and the ECU's millisecond counter at `nowMs`.
  void Start(int64_t nowMs);
  // "Reset Timer": the millisecond counter restarts at `nowMs`. A time before it still reads
  // the count of before (a sample that fell due then and goes out late carries that).
  void ResetTimer(int64_t nowMs) {
    timerBeforeStartMs_ = timerStartMs_;
    timerStartMs_ = nowMs;
  }
  // "ref": the fuel level starts again from a full tank at `nowMs`.
  void ResetFuel(int64_t nowMs) { fuelStartMs_ = nowMs; }
  // "rek": the day distance starts again at 0 at `nowMs`.
  void ResetTrip(int64_t nowMs) { tripStartMs_ = nowMs; }
  // "Reset Error": the rpm and ignition error counters ("e01") start again at 0 and count
  // only the errors after `nowMs`.
  void ResetErrors(int64_t nowMs) { errorsResetMs_ = nowMs; }
  // Seconds of the engine model's run at `nowMs`.
  double RunSeconds(int64_t nowMs) const;
  // The ECU's millisecond counter at `atMs` (what "lf1" and the power-mode lines carry).
  int64_t TimerMs(int64_t atMs) const;

  // Pins the fields of one kind (for tests); the model no longer moves them.
  void Pin(std::string_view tag, std::vector<int32_t> fields) { pinned_[std::string(tag)] = std::move(fields); }
  void Unpin(std::string_view tag) { pinned_.erase(std::string(tag)); }
  void UnpinAll() { pinned_.clear(); }

  // The field values of one kind at time `nowMs`, from the engine model and the ECU's own
  // calibration (map values at the operating point, sensor pairs for the millivolts).
  std::vector<int32_t> Fields(std::string_view tag, int64_t nowMs, const SimCalibration& cal) const;

  // One line per kind in `kinds`, in that order.
  std::vector<std::string> Cycle(const std::vector<std::string>& kinds, int64_t nowMs,
                                 const SimCalibration& cal) const;

 private:
  int64_t runStartMs_ = 0;
  int64_t timerStartMs_ = 0;
  int64_t timerBeforeStartMs_ = 0;  // the start before the last "Reset Timer"
  int64_t fuelStartMs_ = 0;
  int64_t tripStartMs_ = 0;
  std::optional<int64_t> errorsResetMs_;
  std::map<std::string, std::vector<int32_t>, std::less<>> pinned_;
};

}  // namespace ecusim
