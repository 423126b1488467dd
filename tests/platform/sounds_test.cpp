// The event sounds reach the desktop's player, and playing them for real works on a
// machine without sound device or theme: nothing plays and nothing fails.
#include <gtest/gtest.h>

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

}  // namespace
