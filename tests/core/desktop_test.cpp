// What a user on a Linux desktop meets: the sounds reach the desktop's player, numbers
// print with a point under a German locale, failures name their cause on standard
// error.
#include <gtest/gtest.h>

#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/calibration.h"
#include "core/map_file.h"
#include "core/number_reader.h"
#include "core/program_state.h"
#include "core/settings_file.h"
#include "core/startup.h"
#include "core/status_bars.h"
#include "core/window_loop.h"
#include "ecu_link/connection_supervisor.h"
#include "ecu_link/link_state.h"
#include "ecu_link/senders.h"
#include "ecu_link/serial_port.h"
#include "logging/logging_state.h"
#include "platform/test_hooks.h"
#include "platform/ui.h"
#include "support/program_fixture.h"
#include "support/started_program.h"

namespace k29 {
namespace {

using testing::ProgramTest;

using testing::AdvancePastNoAnswer;

int CountBoxes(const std::string& text) {
  int n = 0;
  for (const auto& box : plat::test::AskedBoxes()) n += box.text == text ? 1 : 0;
  return n;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool HasLine(const std::string& text, const std::string& line) {
  for (const std::string& l : Lines(text)) {
    if (l == line) return true;
  }
  return false;
}

class DesktopTest : public ProgramTest {};

// ---- Sounds ------------------------------------------------------------------------------

TEST_F(DesktopTest, StartChimesAndAMissingEcuDingsThroughTheSoundTheme) {
  plat::test::AtWait(0, AdvancePastNoAnswer);
  ASSERT_TRUE(StartUp());
  // The chime at start-up (step 6), then the ding of the first start without a
  // settings file and of the ECU that did not answer.
  const std::vector<std::string>& played = plat::test::SoundRequests();
  ASSERT_GE(played.size(), 2u);
  EXPECT_EQ(played.front(), "complete");
  EXPECT_EQ(played.back(), "bell");
  ShutDown();
}

// ---- Failures on standard error ----------------------------------------------------------

TEST_F(DesktopTest, PortThatDoesNotOpenNamesDeviceAndReason) {
  const std::string device = Base() + "no-such-port";
  ComPortNumber = 1;
  EcuBaudRate = 115200;
  BuildComPortStringTable();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(OpenEcuPort(), 0);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(HasLine(err, "k29: COM_Port Error: COM1 (" + device + "): No such file or directory")) << err;
  EXPECT_EQ(CountBoxes("COM_Port Error"), 1);

  // A file that is no terminal.
  WriteFile(device, "not a port");
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(OpenEcuPortDevice());
  const std::string err2 = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(HasLine(err2, "k29: COM_Port Error: COM1 (" + device + "): Inappropriate ioctl for device")) << err2;
  EXPECT_EQ(CountBoxes("COM_Port Error"), 1);   // asked not to show its box
}

TEST_F(DesktopTest, BaseFolderThatCannotBeMadeAndSettingsThatCannotBeWrittenAreNamed) {
  // The base folder would lie below a plain file: it cannot be made, and K29.ini in it
  // cannot be written at exit. The program still starts and ends without a box of its own.
  WriteFile(Base() + "plain-file", "");
  const std::string base = Base() + "plain-file/k29/";
  test::ScopedEnv baseEnv("K29_BASE_FOLDER", base);
  plat::test::AtWait(0, AdvancePastNoAnswer);
  ::testing::internal::CaptureStderr();
  const bool started = StartUp();
  if (started) ShutDown();
  const std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(started);
  EXPECT_TRUE(HasLine(err, "k29: cannot create the base folder: " + base + ": Not a directory")) << err;
  EXPECT_TRUE(HasLine(err, "k29: cannot write the settings file: " + base + "K29.ini: Not a directory")) << err;
  for (const auto& box : plat::test::AskedBoxes()) {
    EXPECT_EQ(box.text, "COM_Port Error") << "no other box: " << box.text;
  }
}

TEST_F(DesktopTest, MapFileThatCannotBeCreatedIsNamed) {
  WriteFile(Base() + "plain-file", "");
  BaseFolder = Base();
  mapFileFolder = Base() + "plain-file/";
  mapFileName = "tune.map";
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(WriteMapFile());
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(HasLine(err, "k29: Error create MAP File: " + Base() + "plain-file/tune.map: Not a directory")) << err;
  EXPECT_EQ(CountBoxes("Error create MAP File"), 1);
}

// ---- Numbers under a German locale ---------------------------------------------------------

// Runs in a process of its own that starts with LC_ALL=de_DE.UTF-8, so the toolkit
// takes the German locale at its start as it does on a German desktop.
TEST(GermanDesktopChild, NumbersPrintAndReadWithAPoint) {
  const char* child = std::getenv("K29_GERMAN_CHILD");
  if (child == nullptr || *child == '\0') GTEST_SKIP() << "runs inside GermanDesktop.NumbersPrintAndReadWithAPoint";
  // The environment did reach the toolkit: every category but the numbers is German.
  const char* time = std::setlocale(LC_TIME, nullptr);
  ASSERT_NE(time, nullptr);
  ASSERT_EQ(std::string(time).rfind("de_DE", 0), 0u) << time;
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", 12.3);
  EXPECT_STREQ(buf, "12.3");

  // Status-bar texts.
  logTimeMs = 12345;
  EXPECT_EQ(StatusLogTimeText(), "Time: 12.3 sec");
  // The sender's forms.
  EXPECT_EQ(FormatTaggedValueLine("ofc", -1, 1, -12), "ofc-012\n\r");
  EXPECT_EQ(FormatTaggedValueLine("inj", 37, 1, 105), "inj037+105\n\r");
  EXPECT_EQ(FormatValuePairLine("wc1", 80, 1500), "wc100801500\n\r");
  // K29.ini, written and read back.
  const std::string base = (std::filesystem::temp_directory_path() /
                            ("k29-german-" + std::to_string(::getpid()))).string() + "/";
  std::filesystem::create_directories(base);
  BaseFolder = base;
  carCdA = 0.7123f;
  rollingResistance = 0.015f;
  ASSERT_TRUE(WriteSettingsFile());
  std::ifstream in(base + "K29.ini", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("Car_CdA = 0.712300\r\n"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("rolling_resistance = 0.015000\r\n"), std::string::npos) << text.str();
  carCdA = 0;
  rollingResistance = 0;
  ReadSettingsFile();
  EXPECT_FLOAT_EQ(carCdA, 0.7123f);
  EXPECT_FLOAT_EQ(rollingResistance, 0.015f);
  std::filesystem::remove_all(base);

  // Without the layer's setting the same process would print a comma.
  std::setlocale(LC_NUMERIC, "");
  std::snprintf(buf, sizeof buf, "%.1f", 12.3);
  EXPECT_STREQ(buf, "12,3");
  std::setlocale(LC_NUMERIC, "C");
}

TEST(GermanDesktop, NumbersPrintAndReadWithAPoint) {
  if (std::getenv("K29_GERMAN_CHILD") != nullptr) GTEST_SKIP();
  char self[4096];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  self[n] = '\0';
  const std::string log = (std::filesystem::temp_directory_path() /
                           ("k29-german-child-" + std::to_string(::getpid()) + ".txt")).string();
  const std::string command = "K29_GERMAN_CHILD=1 LC_ALL=de_DE.UTF-8 LANG=de_DE.UTF-8 '" + std::string(self) +
                              "' --gtest_filter=GermanDesktopChild.NumbersPrintAndReadWithAPoint >'" + log +
                              "' 2>&1";
  const int status = std::system(command.c_str());
  std::ifstream in(log);
  std::stringstream output;
  output << in.rdbuf();
  std::filesystem::remove(log);
  EXPECT_EQ(status, 0) << output.str();
  EXPECT_NE(output.str().find("[  PASSED  ] 1 test"), std::string::npos) << output.str();
}

}  // namespace
}  // namespace k29
