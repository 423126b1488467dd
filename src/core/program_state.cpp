/*
 * Holds the storage of the program-wide values, all of it zero or empty until other code fills it.
 */
#include "core/program_state.h"

namespace k29 {

std::string BaseFolder;
std::string logFileFolder;
std::string mamFileFolder;
std::string powerLogFileFolder;
std::string mapFileExtension;
std::string mamFileExtension;
std::string logFileExtension;
std::string powerLogFileExtension;
std::string helpFilePath;

int32_t PortDllLoaded = 0;
int32_t OsVersionCode = 0;
int32_t ScreenWidth = 0;
int32_t ScreenHeight = 0;
int32_t TotalRamMb = 0;
int32_t CpuClockMhz = 0;
int32_t CpuLoadPercent = 0;
uint32_t WindowBackColour = 0;
int32_t TimerCorrection = 0;

// Starts without any rows, so it has to be sized before it is indexed; the arrays below have their
// full length from the start.
std::vector<std::vector<int32_t>> LogSampleBuffers;
std::array<int32_t, 11> StatisticsRpmTable{};
std::array<int32_t, 11> StatisticsBoostTable{};
std::array<int32_t, 11> StatisticsSpeedTable{};
std::array<int32_t, 11> StatisticsGearTable{};
std::array<int32_t, 21> LoadAxisBreakpoints{};
std::array<int32_t, 21> RpmAxisBreakpoints{};
// 361 entries let 360 degrees be looked up without wrapping to 0.
std::array<float, 361> SinTable{};
std::array<float, 361> CosTable{};

int32_t Map3dCanvasWidth = 0;
int32_t Map3dCanvasHeight = 0;

}  // namespace k29
