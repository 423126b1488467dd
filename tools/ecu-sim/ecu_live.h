// Live value lines of the simulated ECU: the line formats of every live kind and a small
// engine model that makes the values move plausibly (idle, a run through the gears,
// cruising, coasting, warming up).
//
// Not thread-safe; EcuSim guards it.
#pragma once

#include <cstdint>
#include <map>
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

// The kinds streamed when no list is given.
std::vector<std::string> DefaultLiveKinds();

class LiveModel {
 public:
  // Restarts the engine model's run and the ECU's millisecond counter at `nowMs`.
  void Start(int64_t nowMs);
  // "Reset Timer": the millisecond counter restarts at `nowMs`.
  void ResetTimer(int64_t nowMs) { timerStartMs_ = nowMs; }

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
  std::map<std::string, std::vector<int32_t>, std::less<>> pinned_;
};

}  // namespace ecusim
