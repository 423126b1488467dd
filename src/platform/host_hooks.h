// What tests may replace of the host's answers; shared by the layer's own files.
#pragma once

#include <cstdint>
#include <map>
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
  // When set, the one release file RunningSystemName reads.
  std::string osReleaseFile;
  uint64_t totalMemory = 0;
  bool documentsRecordedOnly = false;
  std::vector<std::string> openedDocuments;
  std::vector<int> playedSounds;
  // The sounds handed to the player (theme events or files), and whether they stop
  // there; the player's answer to the last one (0 when it started).
  std::vector<std::string> soundRequests;
  bool soundsRecordedOnly = false;
  bool soundDeviceAssumed = false;   // hand sounds to the player without a device check
  int lastSoundResult = 0;
  // > 0: serial devices take bytes at this rate once a 4096-byte queue is full.
  int serialBytesPerSecond = 0;
  // File replacements: their steps in order while recordFileSteps is set (see
  // plat::test::RecordFileSteps); a step named in failFileSteps fails with its error
  // number instead of being taken.
  bool recordFileSteps = false;
  std::vector<std::string> fileSteps;
  std::map<std::string, int> failFileSteps;
};

HostHooks& Hooks();

}  // namespace plat
