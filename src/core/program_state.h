// Program-wide values that start-up sets and the whole program reads: folders and file
// extensions, the host's measurements, shared arrays and tables.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace k29 {

// ---- Folders and file names ---------------------------------------------------------
extern std::string BaseFolder;            // with trailing separator
extern std::string logFileFolder;
extern std::string mamFileFolder;
extern std::string powerLogFileFolder;
extern std::string mapFileExtension;      // "map" (without the point)
extern std::string mamFileExtension;      // "mam"
extern std::string logFileExtension;      // "log"
extern std::string powerLogFileExtension; // "plg"
extern std::string helpFilePath;          // BaseFolder + "k29_Manual.chm"

inline constexpr const char* kMapFileFilter = "kelvatra_29 MAP File (*.map)|*.MAP|All (*.*)|*.*";

// ---- Host ---------------------------------------------------------------------------
extern int32_t PortDllLoaded;     // the program's millisecond clock is available
extern int32_t OsVersionCode;
extern int32_t ScreenWidth;
extern int32_t ScreenHeight;
extern int32_t TotalRamMb;
extern int32_t CpuClockMhz;
extern int32_t CpuLoadPercent;
extern uint32_t WindowBackColour; // the launcher's background, read at start-up

// ConnectionTimer ticks per ten seconds (settings key "Timer_Correction").
extern int32_t TimerCorrection;

// ---- Shared arrays ------------------------------------------------------------------
inline constexpr int kLogSampleBufferCount = 23;
inline constexpr int kLogSampleBufferMax = 20000;
extern std::vector<std::vector<int32_t>> LogSampleBuffers;   // 23 x (0..20000)
extern std::array<int32_t, 11> StatisticsRpmTable;
extern std::array<int32_t, 11> StatisticsBoostTable;
extern std::array<int32_t, 11> StatisticsSpeedTable;
extern std::array<int32_t, 11> StatisticsGearTable;
extern std::array<int32_t, 21> LoadAxisBreakpoints;
extern std::array<int32_t, 21> RpmAxisBreakpoints;
// -sin(d) and cos(d) for whole degrees 0..360.
extern std::array<float, 361> SinTable;
extern std::array<float, 361> CosTable;

extern int32_t Map3dCanvasWidth;
extern int32_t Map3dCanvasHeight;

}  // namespace k29
