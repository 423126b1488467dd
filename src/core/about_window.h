// The About window (window 7) and the host measurements it shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace k29 {

// Sets ScreenWidth and ScreenHeight from the desktop.
int GetScreenResolution();
// Total physical memory in MB.
int32_t GetTotalRamMb();
// Processor clock in MHz, measured over about 150 ms.
int32_t MeasureCpuClockMhz();
// Start-up measures the processor clock on a helper thread while it goes on (the
// measurement sleeps); CpuClock() is how the program reads CpuClockMhz: its first call
// after a measurement started waits for it and stores the result in CpuClockMhz.
void StartCpuClockMeasurement();
int32_t CpuClock();

// Longest system name (with its version) the system field shows, in characters: as many
// of the widest letter as the field holds in the smallest size it draws a text in.
inline constexpr std::size_t kSystemNameMaxChars = 26;
// The system field's text: " OS : " + `name` + " " + `version` + " ", an empty part left
// out with its blank; control characters removed, and the name and version together
// bounded to kSystemNameMaxChars characters so that the text fits the field.
std::string SystemNameText(const std::string& name, const std::string& version);

intptr_t OpenAboutWindow();
int RunAboutWindow(int caller);

}  // namespace k29
