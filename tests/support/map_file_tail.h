// A MAP file whose tail the reader leaves in the file: car.map saved with the tail 2, 1, 10,
// 40 and loaded back at a firmware level below 30, where the four members keep their values.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/calibration.h"
#include "core/calibration_snapshot.h"
#include "core/map_file.h"

namespace k29::testing {

// Saves the calibration as `folder` + "car.map" with the tail 2, 1, 10, 40, sets the four
// members to 0 and loads the file at `firmware`.
inline void SaveAndLoadMapFileWithTail(const std::string& folder, int32_t firmware) {
  mapFileFolder = folder;
  SetMapFileName("car.map");
  rpmSensorGain = 2;
  refMarkSensorGain = 1;
  knockWindowStartDeg = 10;
  knockWindowLengthDeg = 40;
  ASSERT_TRUE(WriteMapFile());
  rpmSensorGain = refMarkSensorGain = knockWindowStartDeg = knockWindowLengthDeg = 0;
  firmwareVersion = firmware;
  ReadMapFile();
}

// Values 1831 to 1834 of a whole MAP file: its last 16 bytes (0 for a shorter file).
inline ExtendedSetupTailValues MapFileTail(const std::string& bytes) {
  ExtendedSetupTailValues tail{};
  if (bytes.size() < 16) return tail;
  for (std::size_t i = 0; i < tail.size(); ++i) tail[i] = DecodeLe32(bytes, bytes.size() - 16 + 4 * i);
  return tail;
}

// The lines among `lines` that carry a tail member ("rsg", "ssg", "kws", "kwl"), in order:
// the upload's lines or usb.map's records.
inline std::vector<std::string> TailMemberLines(const std::vector<std::string>& lines) {
  std::vector<std::string> found;
  for (const std::string& line : lines) {
    for (const char* tag : {"rsg", "ssg", "kws", "kwl"}) {
      if (line.starts_with(tag)) found.push_back(line);
    }
  }
  return found;
}

}  // namespace k29::testing
