// Bad input from the ECU line, a MAP file or the settings file: many seeded random and
// mutated inputs, run under the sanitizers, must neither crash nor write outside the
// calibration, and a rejected MAP file must change nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/calibration.h"
#include "core/calibration_snapshot.h"
#include "core/map_catalogue.h"
#include "core/map_file.h"
#include "core/program_state.h"
#include "core/settings_file.h"
#include "ecu_link/receiver_test_support.h"

namespace k29 {
namespace {

using test::ReceiverTest;

// A byte stream of the ECU's own shapes, cut and mixed with noise: tags, digits, signs,
// blanks, line ends, NULs and random bytes.
std::string MangledEcuStream(std::mt19937& rng, std::size_t length) {
  static const char* const kPieces[] = {
      "inj", "ign", "r01", "ad0", "sws", "cad", "mad", "ldc", "wc1", "Firmware ", "sno", "rr1", "rr2",
      "aux", "zyd", "err", "K29 on", "send start", "send all", "K29_RTC start", "+", "-", "999", "0000",
      "2147483647", "-2147483648", " ", "\t", "\r", "\n", "\r\n", "..", "/", "\\"};
  std::string out;
  std::uniform_int_distribution<int> pick(0, 9);
  std::uniform_int_distribution<std::size_t> piece(0, std::size(kPieces) - 1);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> digit('0', '9');
  while (out.size() < length) {
    const int p = pick(rng);
    if (p < 4) out += kPieces[piece(rng)];
    else if (p < 8) out += static_cast<char>(digit(rng));
    else out += static_cast<char>(byte(rng));
  }
  return out;
}

TEST_F(ReceiverTest, MangledStreamsNeverCrashOrWriteOutside) {
  // The receiver opens no window here and answers every question at once.
  std::mt19937 rng(29);
  for (int round = 0; round < 200; ++round) {
    Feed(MangledEcuStream(rng, 4000));
    EXPECT_LE(EcuLineBuffer.size(), kMaxEcuLineLength);
  }
  EXPECT_LE(carName.size(), kCarNameMaxChars * 4);   // characters of up to four bytes
  EXPECT_EQ(mapFileName.find('/'), std::string::npos);
  EXPECT_EQ(mapFileName.find('\\'), std::string::npos);
  // A line far beyond the bound is dropped and counted, and the next line is read.
  const int32_t errors = TransferErrorCount;
  // (One call takes at most 64 KiB; the rest waits for the next tick.)
  Feed(std::string(100000, 'x') + "\r");
  ReceiveEcuLines();
  EXPECT_EQ(TransferErrorCount, errors + 1);
  Feed("r01030000000\r");
  EXPECT_EQ(Live.engineRpm, 3000);
}

TEST(MapFileRobustness, MutatedFilesAreEitherReadWhollyOrRejectedWithoutChange) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("k29-mapfuzz-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  ClearCalibration();
  InitMapCatalogue();
  InitMapDefaultValues();
  mapFileFolder = dir.string() + "/";
  mapFileName = "fuzz.map";
  const std::string good = BuildMapFileBytes("12:00:00", "01.01.2026", "Original");
  std::mt19937 rng(1835);
  std::uniform_int_distribution<std::size_t> where(0, good.size() - 1);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> kind(0, 3);
  for (int round = 0; round < 120; ++round) {
    std::string bytes = good;
    switch (kind(rng)) {
      case 0: bytes.resize(where(rng)); break;                                  // cut short
      case 1: bytes[where(rng) % 60] = static_cast<char>(byte(rng)); break;    // text lines hit
      case 2: bytes.insert(where(rng) % 60, std::string(300, 'L')); break;      // an endless line
      default:
        for (int i = 0; i < 20; ++i) bytes[where(rng)] = static_cast<char>(byte(rng));
        break;
    }
    ParsedMapFile parsed;
    const bool readable = ParseMapFileBytes(bytes, parsed) == MapFileParse::Ok;
    {
      std::ofstream out(dir / "fuzz.map", std::ios::binary | std::ios::trunc);
      out << bytes;
    }
    CalibrationSnapshotValues before{};
    TakeCalibrationSnapshot(before, 0);
    const std::string carBefore = carName;
    mapFileName = "fuzz.map";
    // Every question is answered Cancel: a corrupt file is neither replaced nor deleted.
    ReadMapFile();
    CalibrationSnapshotValues after{};
    TakeCalibrationSnapshot(after, 0);
    if (!readable) {
      EXPECT_EQ(before, after) << "round " << round;
      EXPECT_EQ(carName, carBefore);
    }
    EXPECT_LE(carName.size(), kCarNameMaxChars * 4);
  }
  std::filesystem::remove_all(dir);
}

TEST(SettingsRobustness, RandomTextsReadWithoutCrashing) {
  std::mt19937 rng(44);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> len(0, 3000);
  static const char* const kKeys[] = {"MAP_File", "COM_Port", "Timer_Correction", "Car_CdA", "log_16_on",
                                      "trigger_level", "[group]", ";", "="};
  std::uniform_int_distribution<std::size_t> key(0, std::size(kKeys) - 1);
  for (int round = 0; round < 300; ++round) {
    std::string text;
    const int n = len(rng);
    while (static_cast<int>(text.size()) < n) {
      if (byte(rng) < 64) text += kKeys[key(rng)];
      text += static_cast<char>(byte(rng));
    }
    ApplySettingsText(text);
    EXPECT_GT(TimerCorrection, 0);
  }
}

}  // namespace
}  // namespace k29
