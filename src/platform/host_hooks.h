// What tests may replace of the host's answers; shared by the layer's own files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat {

struct HostHooks {
  bool fakeClock = false;
  int32_t fakeClockMs = 0;
  bool clockLibraryMissing = false;
  int screenWidth = 0;
  int screenHeight = 0;
  int cpuMhz = 0;
  int osVersionCode = 0;
  uint64_t totalMemory = 0;
  bool documentsRecordedOnly = false;
  std::vector<std::string> openedDocuments;
  std::vector<int> playedSounds;
};

HostHooks& Hooks();

}  // namespace plat
