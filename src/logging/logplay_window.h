// The Log / Play strip (window 12): records the live values into a log file and plays a log
// back through the displays of the window that opened it. The strip has no timer of its own:
// its buttons set the log session's state and the caller's timer runs LogSessionTick; the
// strip installs the session's view (position bar, track bar, time text, button states).
// While it runs, its loop also serves the caller's gauge popups, tab change and the map
// page's "store Values", "clear Values", "Knock Marker" and knock-mark reset.
#pragma once

#include <cstdint>
#include <string>

namespace k29 {

// Gadgets of the strip that other code sets or tests read.
inline constexpr int kLogPlayCloseButton = 1726;
inline constexpr int kLogPlayStartLogButton = 1727;
inline constexpr int kLogPlayStopLogButton = 1728;
inline constexpr int kLogPlayLoadButton = 1729;
inline constexpr int kLogPlayPlayButton = 1730;
inline constexpr int kLogPlayStopButton = 1731;
inline constexpr int kLogPlaySlowButton = 1732;
inline constexpr int kLogPlayBarImage = 1735;
inline constexpr int kLogPlayTrackBar = 1736;
inline constexpr int kLogPlayTimeText = 1738;
inline constexpr int kLogPlayDurationText = 1740;
inline constexpr int kLogPlaySimulateButton = 1745;
inline constexpr int kLogPlayStepPlusButton = 1746;
inline constexpr int kLogPlayStepMinusButton = 1747;

// A name the open-file dialog gave is usable as a log file name: not empty, no control
// character and none of " \ / : * ? < > |.
bool IsValidLogFileName(const std::string& name);

// "Logfile: " + name + "  Date: " + date + "  Time: " + time + "  Car Data : " + car.
std::string LogPlayTitle(const std::string& name, const std::string& date, const std::string& time,
                         const std::string& car);

struct LogSessionView;
// The view the strip installs on the log session while it runs: the position bar (logTimeBar
// drawn into 1735) and the track bar, the time text, the buttons after the ends.
const LogSessionView& LogPlayView();

intptr_t OpenLogPlayWindow();
// Runs the strip docked above `caller` (2 the tuning window, 3 the real-time window) until it
// is closed; every recording is finalised and every playback closed when it ends.
int RunLogPlayWindow(int caller);

}  // namespace k29
