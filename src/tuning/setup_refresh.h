// The setup refreshes of the tuning window: they copy the Calibration into the setup
// fields (check boxes, option groups, spins, the "Set 1" track bars), apply the
// dependencies between fields and mirror the curve switches into the curve records.
// A gadget that does not exist is skipped; the records and the decoded knock values are
// written in every case. No write raises a gadget event or sends a line.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace k29 {

struct CurveTable;

// Background colours of a curve by its switch.
inline constexpr uint32_t kCurveOnColour = 0xFFFFFF;
inline constexpr uint32_t kCurveOtherSetColour = 0xC6FFFF;   // on, while map set B runs
inline constexpr uint32_t kCurveOffColour = 0xC7C0C4;

// A curve switch and the curves it switches on.
struct CurveMirror {
  std::string_view flag;    // member name of the option flag
  CurveTable* curves[4];
  bool byMapSet;            // on: white in map set A, light yellow otherwise
};
std::span<const CurveMirror> CurveMirrors();
// Writes mapOn and the background colour of the curves that `flag` switches (nothing
// for a flag without curves).
void ApplyCurveMirror(std::string_view flag);

// RefreshSetupCheckboxes, RefreshSetupOptionGroups, RefreshSetupSpinGadgets and
// RefreshSetupLimitSliders are declared with the tuning window's services.

// The decoded value that a knock text shows for `code` (runs the decoder, which also
// stores the decoded value).
int32_t DecodeKnockForText(int format, int32_t code);

}  // namespace k29
