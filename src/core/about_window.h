// The About window (window 7) and the host measurements it shows.
#pragma once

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

// " OS : Windows XP " and the other texts of the version field.
std::string OsVersionText(int32_t code);

intptr_t OpenAboutWindow();
int RunAboutWindow(int caller);

}  // namespace k29
