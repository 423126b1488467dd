// The input simulation window: eleven track bars drive the engine inputs in the
// LiveValues by hand, while the ConnectionTimer sends the simulated sensor values to the
// ECU in place of reading its live stream (SimulationActive).
#pragma once

#include <cstdint>
#include <string>

namespace k29 {

// The track bars the Up and Down keys walk, positions 1 to 7.
inline constexpr int kSimulationKeyBars[7] = {1947, 1951, 1955, 1959, 1963, 1967, 1971};

// Sets the LiveValues of track bar `bar` at `position` and returns its value text.
// `byMouse` adds the extras of a mouse move: RPM sets gear 1 and the vehicle speed,
// Load copies into boost. An unknown bar changes nothing and gives "".
std::string ApplySimulationBar(int bar, int position, bool byMouse);
// The keyboard-list position after Up (-1) or Down (+1), wrapping within 1..7.
int StepSimulationKeyPosition(int position, int delta);
// Where bar `bar` starts for the current LiveValues, and its text then ("" for a bar
// that keeps its built text).
int SimulationBarStart(int bar);
std::string SimulationBarStartText(int bar);

intptr_t OpenSimulateInputWindow();
// Runs the window until it is closed; the live stream is stopped meanwhile and
// restarted afterwards; `caller` is activated at the end.
int RunSimulateInputWindow(int caller);

}  // namespace k29
