// The event sounds reach the desktop's player, and playing them for real works on a
// machine without sound device or theme: nothing plays, nothing fails and nothing is
// written on standard error.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/test_hooks.h"

namespace {

class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override { plat::test::ResetHooks(); }
  void TearDown() override {
    plat::LoadSound(1, "");
    plat::LoadSound(2, "");
    plat::LoadSound(3, "");
    plat::test::ResetHooks();
  }
};

TEST_F(SoundTest, RequestsReachThePlayerByThemeEventOrExistingFile) {
  const std::string missing = (std::filesystem::temp_directory_path() / "k29-no-such-sound.wav").string();
  std::filesystem::remove(missing);
  plat::LoadSound(1, "complete");
  plat::LoadSound(2, "bell");
  plat::LoadSound(3, missing);
  plat::PlaySound(2);
  plat::PlaySound(3);   // a missing file plays nothing
  plat::PlaySound(4);   // never loaded
  plat::PlaySound(1);
  EXPECT_EQ(plat::test::PlayedSounds(), (std::vector<int>{2, 3, 4, 1}));
  EXPECT_EQ(plat::test::SoundRequests(), (std::vector<std::string>{"bell", "complete"}));
}

TEST_F(SoundTest, PlayingAloudWithoutDeviceOrThemeReturnsAndKeepsWorking) {
  plat::test::PlaySoundsAloud(true);
  const std::string file = (std::filesystem::temp_directory_path() / "k29-not-a-sound.wav").string();
  { std::ofstream(file) << "not a sound"; }
  plat::LoadSound(1, "complete");
  plat::LoadSound(2, "bell");
  plat::LoadSound(3, file);
  // Each call hands the sound to the player and returns; a second round shows that a
  // failed request leaves the player usable.
  for (int round = 0; round < 2; ++round) {
    for (int n : {1, 2, 3}) plat::PlaySound(n);
    plat::LoadSound(2, "no-such-theme-event");
  }
  EXPECT_EQ(plat::test::SoundRequests().size(), 6u);
  EXPECT_EQ(plat::test::SoundRequests()[4], "no-such-theme-event");
  std::filesystem::remove(file);
}

// A short silent sound file the player can decode: 16-bit mono PCM at 8000 Hz.
void WriteSilentWave(const std::string& path, uint32_t samples) {
  const auto le32 = [](std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  const auto le16 = [](std::string& out, uint16_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
  };
  const uint32_t dataBytes = samples * 2;
  std::string wave = "RIFF";
  le32(wave, 36 + dataBytes);
  wave += "WAVEfmt ";
  le32(wave, 16);
  le16(wave, 1);          // PCM
  le16(wave, 1);          // mono
  le32(wave, 8000);       // samples per second
  le32(wave, 8000 * 2);   // bytes per second
  le16(wave, 2);          // bytes per frame
  le16(wave, 16);         // bits per sample
  wave += "data";
  le32(wave, dataBytes);
  wave.append(dataBytes, '\0');
  std::ofstream(path, std::ios::binary) << wave;
}

// Where the player is asked but no device can play (a sound server configured, no sound
// card), the sound library's complaints do not reach standard error: it stays for the
// program's own causes. On a machine with a device the sounds play and nothing is
// written either.
TEST_F(SoundTest, PlayingWhereNoDeviceCanPlayWritesNothingOnStandardError) {
  plat::test::PlaySoundsAloud(true);
  const std::string file = (std::filesystem::temp_directory_path() / "k29-silent-sound.wav").string();
  WriteSilentWave(file, 800);
  plat::LoadSound(1, file);
  plat::LoadSound(2, "bell");
  ::testing::internal::CaptureStderr();
  for (int round = 0; round < 2; ++round) {
    plat::PlaySound(1);
    plat::PlaySound(2);
  }
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "");
  EXPECT_EQ(plat::test::SoundRequests(), (std::vector<std::string>{file, "bell", file, "bell"}));
  std::filesystem::remove(file);
}

}  // namespace
