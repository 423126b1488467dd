// The power logging window: its chart width and span rules, the window's buttons as a user
// presses them, and a power run end to end from the launcher against the simulated ECU.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/calibration.h"
#include "core/launcher_window.h"
#include "core/printing.h"
#include "core/program_state.h"
#include "core/window_loop.h"
#include "ecu-sim/ecu_services.h"
#include "ecu-sim/ecu_sim.h"
#include "ecu_link/connection_supervisor.h"
#include "ecu_link/link_state.h"
#include "ecu_link/live_values.h"
#include "ecu_link/receiver.h"
#include "ecu_link/receiver_test_support.h"
#include "ecu_link/senders.h"
#include "ecu_link/serial_port.h"
#include "logging/chart_backgrounds.h"
#include "logging/log_file.h"
#include "logging/log_channels.h"
#include "logging/log_file_io.h"
#include "logging/log_session.h"
#include "logging/logging_state.h"
#include "logging/power_charts.h"
#include "logging/power_computation.h"
#include "logging/power_log.h"
#include "logging/power_logging_timer.h"
#include "logging/power_window.h"
#include "logging/simulated_power_run.h"
#include "platform/host.h"
#include "platform/test_hooks.h"
#include "platform/ui.h"
#include "logging/log_test_support.h"
#include "logging/power_script_link.h"
#include "support/mark_contrast.h"
#include "support/program_fixture.h"
#include "support/pty_fixture.h"

namespace k29 {
namespace {

namespace fs = std::filesystem;

constexpr int kExit = 1748, kStartLog = 1749, kStopLog = 1750, kLoadData = 1751, kPlay = 1778;
constexpr int kStop = 1780, kZoom = 1849, kShowHp = 1848, kClearHp = 1847, kSpanBox = 1827;
constexpr int kTriggerSpin = 1787, kTriggerBox = 1788, kChartView = 1841;

using test::Le32;

std::string ShotPath(const std::string& name) {
  const fs::path shots = fs::temp_directory_path() / "k29-shots";
  fs::create_directories(shots);
  return (shots / name).string();
}

TEST(PowerChartWidthTest, FollowsTheRunAndNeverItsDamagedHeader) {
  struct Case {
    int64_t header, file;
    int32_t factor, zoom, width;
  };
  const Case cases[] = {
      {1000, 1000, 2, 0, 602},              // 482 raised to the view
      {1000, 1000, 1, 1, 2002},             // 25 steps of 40, two pixels each
      {1000, 1000, 1, 0, 1002},
      {2147483647, 10, 1, 1, 602},          // the header claims more than the file holds
      {2147483647, 1000000, 1, 1, 40002},   // bounded by the sample buffers
      {-5, 1000, 2, 0, 602},
      {8000, 8000, 3, 0, 2642},             // 8000 / 3 = 2666, down to 2640, + 2
      {8000, 8000, 0, 0, 8002},             // a factor of 0 counts as 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    EXPECT_EQ(PowerChartWidth(c.header, c.file, c.factor, c.zoom), c.width);
  }
}

TEST(PowerSpanTest, ItemsGiveTheirFactorAndSeconds) {
  const PowerSpan expected[] = {{1, 15}, {2, 30}, {3, 45}, {4, 60}, {6, 90}, {8, 120}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(PowerSpanOf(i).factor, expected[i].factor);
    EXPECT_EQ(PowerSpanOf(i).seconds, expected[i].seconds);
  }
  EXPECT_EQ(PowerSpanOf(-3).factor, 1);
  EXPECT_EQ(PowerSpanOf(99).factor, 8);
}

TEST(PowerLogNameTest, RefusesNamesThatAreNoPlainFile) {
  EXPECT_TRUE(IsAcceptablePowerLogName("abc_1.plg"));
  EXPECT_TRUE(IsAcceptablePowerLogName("run 2 (hot).plg"));
  for (const char* bad : {"", "a\"b.plg", "a\\b", "a/b", "c:x", "a*", "a?", "a<b", "a>b", "a|b", "a\tb"}) {
    EXPECT_FALSE(IsAcceptablePowerLogName(bad)) << bad;
  }
}

// ---- The window, driven by steps that run inside its loop --------------------------------------

// Each step runs at a wait of the window's loop; it returns false to be run again at the
// next wait (a click it made has then been handled, or a condition is not yet met).
using Step = bool (*)();
// A message no window acts on.
constexpr int kWakeUpMessage = 0x0401;
std::vector<Step> steps;
std::size_t stepIndex = 0;
int stepRuns = 0;

void DriveSteps() {
  if (stepIndex < steps.size() && ++stepRuns < 20000) {
    if (steps[stepIndex]()) {
      ++stepIndex;
    } else {
      // Not yet: look again shortly, even when nothing else would end the wait.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (!plat::IsWindowTimer(PowerLoggingWindowNo, 2)) plat::test::QueueRawMessage(kWakeUpMessage);
    }
    plat::test::AtWait(0, DriveSteps);
  } else if (stepIndex < steps.size()) {
    ADD_FAILURE() << "step " << stepIndex << " never finished";
    plat::test::PressCloseBox(PowerLoggingWindowNo);
  }
}

void RunSteps(std::vector<Step> list, void (*open)() = [] { RunPowerLoggingWindow(LauncherWindowNo); }) {
  steps = std::move(list);
  stepIndex = 0;
  stepRuns = 0;
  plat::test::AtWait(0, DriveSteps);
  open();
  EXPECT_EQ(stepIndex, steps.size()) << "the window closed before its steps ran";
}

bool Enabled(int gadget) { return !plat::IsGadgetDisabled(gadget); }

// A first step: Start Log pressed.
bool PressStartLog() {
  plat::test::ClickGadget(kStartLog);
  return true;
}
// The end of a step that plays the loaded run with the window's timer stopped, so that
// the test ticks it.
bool PlayTickedByTheTest() {
  StopPowerLoggingWindowTimer();
  plat::test::ClickGadget(kPlay);
  return true;
}

class PowerWindowTest : public testing::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    plat::test::EnableHeadlessDialogs(true);
    BaseFolder = Base();
    logFolder.clear();
    mapFileStem = "abc";
    powerLogFileName.clear();
    powerLogFolder.clear();
    Live = LiveValues{};
    logTimeMs = 0;
    LoggingActive = PlaybackRunning = PlaybackPaused = 0;
    PowerSpanChoice = 1;
    PowerSpanScale = 2;
    PowerSpanSeconds = 30;
    powerZoom = 0;
    PowerLogTriggerLevel = 75;
    PowerLogTriggerOn = 1;
    loadedLogRecordCount = 0;
    powerLogFileRecords = 0;
    for (auto& on : PowerLoggingSlotOn) on = 1;
    PowerLoggingSlotOn[3] = 0;
    firmwareVersion = 31;
    // The charts' ranges and background images, as start-up makes them.
    InitLogChannelRecords();
    DrawChartBackgroundImages();
    plat::OpenWindow(LauncherWindowNo, 0, 0, 200, 100, "launcher");
    CurrentWindow = LauncherWindowNo;
    // The port the window talks on (the far end reads nothing back unless a test does).
    ecuEnd_ = std::make_unique<test::PseudoTerminal>();
    ASSERT_TRUE(ecuEnd_->ok());
    ecuEnd_->PointComPortAt(1);
    ASSERT_EQ(OpenEcuPort(), 1);
  }
  void TearDown() override {
    LogFile1.Close();
    LoggingActive = PlaybackRunning = PlaybackPaused = 0;
    PowerMeterMode = 0;
    powerZoom = 0;
    logFolder.clear();
    if (EcuPortHandle != 0) SerialClose(EcuPortHandle);
    ecuEnd_.reset();
    ProgramTest::TearDown();
  }
  std::unique_ptr<test::PseudoTerminal> ecuEnd_;
};

TEST_F(PowerWindowTest, OpensWithItsSettingsAndClosesByEveryWay) {
  RunSteps({[] {
              EXPECT_EQ(CurrentWindow, PowerLoggingWindowNo);
              EXPECT_EQ(plat::GetWindowTitle(PowerLoggingWindowNo), " Power Logging Window");
              EXPECT_EQ(plat::WindowWidth(PowerLoggingWindowNo), 799);
              EXPECT_EQ(PowerMeterMode, 1);
              EXPECT_TRUE(Enabled(kStartLog));
              EXPECT_TRUE(Enabled(kLoadData));
              EXPECT_FALSE(Enabled(kPlay)) << "no file yet";
              EXPECT_FALSE(Enabled(kStopLog));
              EXPECT_FALSE(Enabled(kStop));
              EXPECT_FALSE(Enabled(kShowHp));
              EXPECT_FALSE(Enabled(kClearHp));
              EXPECT_FALSE(Enabled(kZoom)) << "only at 15 s";
              EXPECT_EQ(plat::GetGadgetState(kSpanBox), 1);
              EXPECT_EQ(plat::CountGadgetItems(kSpanBox), 6);
              EXPECT_EQ(plat::GetGadgetItemText(kSpanBox, 5), "120 sec");
              EXPECT_EQ(plat::GetGadgetText(kTriggerSpin), "75%");
              EXPECT_EQ(plat::GetGadgetState(kTriggerBox), 1);
              EXPECT_EQ(plat::GetGadgetState(1754), 1);
              EXPECT_EQ(plat::GetGadgetState(1760), 0) << "A/F is off in the settings";
              EXPECT_EQ(plat::GetGadgetState(kChartView), 2785);
              EXPECT_EQ(plat::GetGadgetState(1785), 2791);
              EXPECT_EQ(plat::ImageWidth(2786), 602);
              EXPECT_EQ(plat::GetGadgetText(1752), " RPM");
              EXPECT_EQ(plat::GetGadgetText(1828), "HP @");
              // Ticked here, not by the running timer.
              StopPowerLoggingWindowTimer();
              return true;
            },
            [] {
              // The status bar after the timer's refresh.
              OnPowerLoggingWindowTimer();
              for (int k = 0; k < 10; ++k) OnPowerLoggingWindowTimer();
              EXPECT_EQ(plat::GetStatusBarText(kPowerStatusBar, 0), " Status: ECU not connect");
              EXPECT_EQ(plat::GetStatusBarText(kPowerStatusBar, 1), " Log File: ");
              const std::string dt = plat::GetStatusBarText(kPowerStatusBar, 3);
              EXPECT_EQ(dt, " Date: " + currentDateText + "      Time: " + currentTimeText);
              EXPECT_EQ(currentDateText.size(), 10u);
              EXPECT_EQ(currentDateText[2], '.');
              logTimeMs = 12345;
              RefreshPowerLoggingStatusLogTime();
              EXPECT_EQ(plat::GetStatusBarText(kPowerStatusBar, 2), "Log Time: 12.345 sec");
              // The boxes store what the user sets.
              plat::test::ClickGadget(1760);
              plat::test::ClickSpinArrow(kTriggerSpin, true);
              plat::test::ClickGadget(kTriggerBox);
              return true;
            },
            [] { return PowerLoggingSlotOn[3] == 1; },
            [] { return PowerLogTriggerLevel == 76; },
            [] {
              if (PowerLogTriggerOn != 0) return false;
              EXPECT_EQ(PowerLoggingSlotOn[3], 1);
              EXPECT_EQ(PowerLogTriggerLevel, 76);
              EXPECT_EQ(plat::GetGadgetText(kTriggerSpin), "76%");
              EXPECT_EQ(PowerLogTriggerOn, 0);
              plat::test::ClickGadget(1781);  // Printscreen
              return true;
            },
            [] {
              if (PrintRequest != 1) return false;
              OnPowerLoggingWindowTimer();
              EXPECT_EQ(PrintRequest, 0) << "the next tick prints";
              plat::test::PressKey(PowerLoggingWindowNo, plat::KeyEscape);
              return true;
            }});
  EXPECT_FALSE(plat::IsWindow(PowerLoggingWindowNo));
  EXPECT_EQ(CurrentWindow, LauncherWindowNo);
  EXPECT_EQ(PowerMeterMode, 0);
  EXPECT_EQ(EcuConnected, 1) << "the stream is asked for again";
  EXPECT_EQ(WaitingForEcu, 1);
  EXPECT_FALSE(plat::IsImage(2784));
  EXPECT_FALSE(plat::IsImage(2787));

  for (auto closer : {+[] { plat::test::PressKey(PowerLoggingWindowNo, plat::KeyF1 + 9); },
                      +[] { plat::test::ClickGadget(kExit); },
                      +[] { plat::test::PressCloseBox(PowerLoggingWindowNo); }}) {
    plat::test::AtWait(0, closer);
    RunPowerLoggingWindow(LauncherWindowNo);
    EXPECT_FALSE(plat::IsWindow(PowerLoggingWindowNo));
  }

  // A window that cannot be built frees its chart images and returns.
  plat::test::FailNextWindowOpen(PowerLoggingWindowNo);
  plat::CreateImage(2786, 10, 10);
  RunPowerLoggingWindow(LauncherWindowNo);
  EXPECT_FALSE(plat::IsImage(2786));
  EXPECT_EQ(CurrentWindow, LauncherWindowNo);
}

// Each channel's box is filled with its channel's colour, from dark purple (RPM) through
// yellow (Gear) and cyan (Inj), and shows its tick against it; so does " Trigger on".
TEST_F(PowerWindowTest, EveryTickedChannelBoxShowsItsTickOnItsColour) {
  for (auto& on : PowerLoggingSlotOn) on = 1;
  RunSteps({[] {
    struct Box {
      int gadget;
      uint32_t colour;
    };
    constexpr Box kBoxes[] = {{1754, 0x400040}, {1757, 0xFF0000}, {1760, 0x0000FF}, {1763, 0x008000},
                              {1766, 0x4080FF}, {1769, 0x00FFFF}, {1772, 0x00FF00}, {1775, 0xFF00FF},
                              {1807, 0xFF0080}, {1810, 0xFFFF00}, {1813, 0x808040}, {1816, 0x004080},
                              {1819, 0x8000FF}, {1822, 0xFF8080}, {1825, 0x008080}};
    constexpr int kShot = 2700;
    EXPECT_TRUE(plat::GrabWindowImage(PowerLoggingWindowNo, kShot));
    for (const Box& b : kBoxes) {
      SCOPED_TRACE("box " + std::to_string(b.gadget));
      EXPECT_EQ(plat::GetGadgetState(b.gadget), 1);
      const testing::MarkReading tick = testing::ReadMark(kShot, b.gadget);
      EXPECT_EQ(tick.fill, b.colour) << tick.Describe();
      EXPECT_GE(tick.markPixels, testing::kMarkPixels) << tick.Describe();
    }
    EXPECT_EQ(plat::GetGadgetState(kTriggerBox), 1);
    const testing::MarkReading trigger = testing::ReadMark(kShot, kTriggerBox);
    EXPECT_GE(trigger.markPixels, testing::kMarkPixels) << "Trigger on: " << trigger.Describe();
    plat::test::PressKey(PowerLoggingWindowNo, plat::KeyEscape);
    return true;
  }});
}

// Ticks the window timer `n` times with the ECU clock 20 ms further each time.
void RecordTicks(int n) {
  for (int k = 0; k < n; ++k) {
    Live.ecuTimeMs += 20;
    OnPowerLoggingWindowTimer();
  }
}

TEST_F(PowerWindowTest, RecordsTheNextFreeFileAndStopLogFinalisesIt) {
  WriteFile(Base() + "abc_1.plg", "first");
  WriteFile(Base() + "abc_2.plg", "second");
  PowerLogTriggerOn = 0;
  RunSteps({PressStartLog,
            [] {
              if (LoggingActive != 1) return false;
              // Counted here, not by the running timer.
              StopPowerLoggingWindowTimer();
              EXPECT_EQ(powerLogFileName, "abc_3.plg");
              EXPECT_EQ(EcuConnected, 1);
              EXPECT_FALSE(Enabled(kStartLog));
              EXPECT_FALSE(Enabled(kLoadData));
              EXPECT_FALSE(Enabled(kPlay));
              EXPECT_FALSE(Enabled(kSpanBox));
              EXPECT_TRUE(Enabled(kStopLog));
              RecordTicks(500);
              plat::test::ClickGadget(kStopLog);
              return true;
            },
            [] {
              if (LoggingActive != 0) return false;
              EXPECT_TRUE(Enabled(kStartLog));
              EXPECT_TRUE(Enabled(kPlay));
              EXPECT_TRUE(Enabled(kSpanBox));
              plat::test::ClickGadget(kExit);
              return true;
            }});
  const std::string b = ReadFile(Base() + "abc_3.plg");
  ASSERT_GT(b.size(), 8u);
  EXPECT_EQ(Le32(b, 0), 500);
  EXPECT_EQ(Le32(b, 4), 10000);
  EXPECT_EQ(b.substr(8, 19), "K29 PowerLog File\r\n");
  ASSERT_EQ(b.size(), static_cast<std::size_t>(firstRecordOffset) + 500u * 84u);
  EXPECT_EQ(Le32(b, b.size() - 4), 10000) << "the last record's time";
  EXPECT_EQ(ReadFile(Base() + "abc_1.plg"), "first");
  EXPECT_EQ(ReadFile(Base() + "abc_2.plg"), "second");
}

// No port is open (a COM port chosen that did not open): nothing can answer the stream the
// window asks for. "Start Log" and closing the window leave the link down, and the
// lost-link rule finds nothing to ring for in the silence that follows.
TEST_F(PowerWindowTest, WithNoPortStartLogAndClosingLeaveTheLinkDown) {
  SerialClose(EcuPortHandle);
  ecuEnd_->Drain();
  PowerLogTriggerOn = 0;
  RunSteps({PressStartLog,
            [] {
              if (LoggingActive != 1) return false;
              EXPECT_EQ(EcuConnected, 0);
              plat::test::ClickGadget(kStopLog);
              return true;
            },
            [] {
              if (LoggingActive != 0) return false;
              plat::test::ClickGadget(kExit);
              return true;
            }});
  EXPECT_EQ(EcuConnected, 0);
  EXPECT_EQ(WaitingForEcu, 0);
  StartConnectionClock();
  for (int32_t ms = 0; ms < 7000; ms += 90) {
    plat::test::AdvanceFakeClock(90);
    OnConnectionTimer();
  }
  EXPECT_EQ(EcuConnected, 0);
  EXPECT_EQ(ReconnectPending, 0);
  const std::vector<int>& sounds = plat::test::PlayedSounds();
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), DingSound), 0);
  EXPECT_EQ(ecuEnd_->ReadFor(100), "");
}

TEST_F(PowerWindowTest, ClosingDuringARecordingFinalisesItsHeader) {
  PowerLogTriggerOn = 0;
  RunSteps({PressStartLog,
            [] {
              if (LoggingActive != 1) return false;
              StopPowerLoggingWindowTimer();
              RecordTicks(7);
              plat::test::PressCloseBox(PowerLoggingWindowNo);
              return true;
            }});
  EXPECT_EQ(LoggingActive, 0);
  const std::string b = ReadFile(Base() + "abc_1.plg");
  ASSERT_GT(b.size(), 8u);
  EXPECT_EQ(Le32(b, 0), 7);
  EXPECT_EQ(Le32(b, 4), 140);
}

// The files in `folder`, by name.
std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::size_t boxesBefore = 0;
std::string capturedErr;
bool stoppedAtOnce = false;

// A recording that is to end by itself: `ticks` records with standard error captured, after
// which it must have stopped, then `later` ticks that must write nothing; the buttons are
// then as after "Stop Log".
void RecordUntilItStops(int ticks, int later) {
  boxesBefore = plat::test::AskedBoxes().size();
  ::testing::internal::CaptureStderr();
  RecordTicks(ticks);
  stoppedAtOnce = LoggingActive == 0 && !LogFile1.IsOpen();
  RecordTicks(later);
  capturedErr = ::testing::internal::GetCapturedStderr();
  for (int g : {kLoadData, kPlay, kStop, kStartLog, kSpanBox}) EXPECT_TRUE(Enabled(g)) << g;
}

// The disk fills during the sixth record: the recording stops at once, the file holds the
// header and five whole records counted in it, and the user is told once.
TEST_F(PowerWindowTest, AFullDiskStopsTheRecordingWithItsWholeRecords) {
  PowerLogTriggerOn = 0;
  RunSteps({PressStartLog,
            [] {
              if (LoggingActive != 1) return false;
              StopPowerLoggingWindowTimer();
              SetLogDiskSpaceForTest(5 * 84 + 40, ENOSPC);
              RecordUntilItStops(6, 10);
              SetLogDiskSpaceForTest(-1, 0);
              plat::test::ClickGadget(kExit);
              return true;
            }});
  EXPECT_TRUE(stoppedAtOnce);
  EXPECT_EQ(LoggingActive, 0);
  EXPECT_EQ(capturedErr, "k29: Error writing Log File: " + Base() + "abc_1.plg: No space left on device\n");
  test::ExpectOneBoxSince(boxesBefore, "Error Log File", "Error writing Log File, the recording is stopped");
  const std::string b = ReadFile(Base() + "abc_1.plg");
  ASSERT_EQ(b.size(), static_cast<std::size_t>(firstRecordOffset) + 5u * 84u);
  EXPECT_EQ(Le32(b, static_cast<std::size_t>(firstRecordOffset) - 4), firstRecordOffset);
  EXPECT_EQ(Le32(b, 0), 5);
  EXPECT_EQ(Le32(b, 4), 100) << "five records 20 ms apart";
  EXPECT_EQ(Le32(b, b.size() - 4), 100) << "the last record's time";
}

// The base folder is removed mid-recording: the next record write finds the file gone,
// the recording ends as after a failed write, the user is told once, and the buttons are
// as after "Stop Log".
TEST_F(PowerWindowTest, ARecordingWhoseFolderIsRemovedStopsAndSaysSo) {
  PowerLogTriggerOn = 0;
  RunSteps({PressStartLog,
            [] {
              if (LoggingActive != 1) return false;
              StopPowerLoggingWindowTimer();
              RecordTicks(4);
              std::filesystem::remove_all(BaseFolder);
              RecordUntilItStops(1, 5);
              plat::test::ClickGadget(kExit);
              return true;
            }});
  EXPECT_TRUE(stoppedAtOnce);
  EXPECT_EQ(LoggingActive, 0);
  EXPECT_EQ(capturedErr, "k29: Error writing Log File: " + Base() + "abc_1.plg: the file was removed\n");
  test::ExpectOneBoxSince(boxesBefore, "Error Log File", "Error writing Log File, the recording is stopped");
  EXPECT_FALSE(fs::exists(Base() + "abc_1.plg"));
}

// A recording the program ends itself leaves in its header the time of the last whole record
// the file keeps: after four records (20 ... 80 ms) a full disk cuts the fifth and the header
// keeps 80; a file that lost its name took the fifth whole, and its header says 100. The
// nameless file is read through a handle opened before.
TEST_F(PowerWindowTest, ARecordingThatEndsItselfKeepsTheTimeOfItsLastWholeRecord) {
  struct Case {
    const char* what;
    bool removed;
    int32_t count;
    int32_t durationMs;
  };
  static bool removed = false;
  static std::string kept;
  PowerLogTriggerOn = 0;
  for (const Case& c : {Case{"a full disk", false, 4, 80}, Case{"a removed file", true, 5, 100}}) {
    SCOPED_TRACE(c.what);
    removed = c.removed;
    kept.clear();
    RunSteps({PressStartLog,
              [] {
                if (LoggingActive != 1) return false;
                StopPowerLoggingWindowTimer();
                const std::string path = powerLogFolder + powerLogFileName;
                std::ifstream file(path, std::ios::binary);
                RecordTicks(4);
                if (removed) fs::remove(path);
                else SetLogDiskSpaceForTest(40, ENOSPC);
                RecordUntilItStops(1, 3);
                SetLogDiskSpaceForTest(-1, 0);
                kept.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
                plat::test::ClickGadget(kExit);
                return true;
              }});
    EXPECT_TRUE(stoppedAtOnce);
    ASSERT_EQ(kept.size(), static_cast<std::size_t>(firstRecordOffset) + 84u * static_cast<std::size_t>(c.count));
    EXPECT_EQ(Le32(kept, 0), c.count);
    EXPECT_EQ(Le32(kept, 4), c.durationMs);
    EXPECT_EQ(Le32(kept, kept.size() - 4), c.durationMs) << "the last record's time";
  }
}

// "Start Log" where the folder is a file: told, nothing recorded, the buttons as after
// "Stop Log".
TEST_F(PowerWindowTest, StartLogThatCannotCreateItsFileSaysSo) {
  WriteFile(Base() + "plain-file", "x");
  BaseFolder = Base() + "plain-file/";
  RunSteps({[] {
              boxesBefore = plat::test::AskedBoxes().size();
              ::testing::internal::CaptureStderr();
              plat::test::ClickGadget(kStartLog);
              return true;
            },
            [] {
              if (plat::test::AskedBoxes().size() == boxesBefore) return false;
              capturedErr = ::testing::internal::GetCapturedStderr();
              EXPECT_EQ(LoggingActive, 0);
              for (int g : {kLoadData, kPlay, kStop, kStartLog, kSpanBox}) EXPECT_TRUE(Enabled(g)) << g;
              plat::test::ClickGadget(kExit);
              return true;
            }});
  EXPECT_EQ(capturedErr, "k29: Error create Log File: " + Base() + "plain-file/abc_1.plg: Not a directory\n");
  test::ExpectOneBoxSince(boxesBefore, "Error Log File", "Error create Log File");
  EXPECT_EQ(FilesIn(Base()), std::vector<std::string>{"plain-file"});
}

// A .plg of `records` records, made by the program's own writer.
void MakePowerLog(const std::string& base, const std::string& name, int records) {
  ASSERT_TRUE(LogFile1.Create(base + name));
  PowerMeterMode = 1;
  ASSERT_TRUE(WriteLogFileHeader());
  PowerMeterMode = 0;
  for (int r = 0; r < records; ++r) {
    Live.engineRpm = 2000 + 10 * r;
    Live.vehicleSpeed = 5 * r;
    Live.gear = 1;
    Live.tpsPercent = 100;
    Live.logRecordNumber = r + 1;
    logTimeMs = 25 * r;
    ASSERT_TRUE(WritePowerLogRecord());
  }
  LogFile1.Seek(0);
  LogFile1.WriteLong(records);
  LogFile1.WriteLong(25 * (records - 1));
  LogFile1.Close();
  Live = LiveValues{};
  logTimeMs = 0;
}

TEST_F(PowerWindowTest, PlayButtonRefusesMissingAndForeignFiles) {
  // A data log's title is no power log.
  ASSERT_TRUE(LogFile1.Create(Base() + "data.plg"));
  ASSERT_TRUE(WriteLogFileHeader());
  LogFile1.Close();
  powerLogFolder = Base();
  powerLogFileName = "data.plg";
  RunSteps({[] {
              EXPECT_TRUE(Enabled(kPlay));
              plat::test::ScriptMessageBox(plat::AnswerOk);
              plat::test::ClickGadget(kPlay);
              return true;
            },
            [] {
              if (plat::test::AskedBoxes().empty()) return false;
              EXPECT_EQ(plat::test::AskedBoxes().back().title, "Error Log File");
              EXPECT_EQ(plat::test::AskedBoxes().back().text, "corrupt Log File");
              EXPECT_EQ(PlaybackRunning, 0);
              EXPECT_FALSE(LogFile1.IsOpen());
              EXPECT_EQ(EcuConnected, 0);
              EXPECT_FALSE(Enabled(kStartLog)) << "set for a playback until Stop";
              EXPECT_TRUE(Enabled(kStop));
              // A file that vanished: the same message, and no empty file in its place.
              powerLogFileName = "gone.plg";
              plat::test::ClearAskedBoxes();
              plat::test::ScriptMessageBox(plat::AnswerOk);
              plat::test::ClickGadget(kPlay);
              return true;
            },
            [] {
              if (plat::test::AskedBoxes().empty()) return false;
              EXPECT_EQ(plat::test::AskedBoxes().back().text, "corrupt Log File");
              EXPECT_FALSE(fs::exists(BaseFolder + "gone.plg"));
              // Stop asks nothing: nothing plays.
              plat::test::ClearAskedBoxes();
              plat::test::ClickGadget(kStop);
              return true;
            },
            [] {
              if (!Enabled(kStartLog)) return false;
              EXPECT_TRUE(plat::test::AskedBoxes().empty());
              // A refused load leaves no file, and the play button then does nothing.
              plat::test::ScriptFileDialog("");
              plat::test::ScriptMessageBox(plat::AnswerOk);
              plat::test::ClickGadget(kLoadData);
              return true;
            },
            [] {
              if (plat::test::AskedBoxes().empty()) return false;
              EXPECT_EQ(plat::test::AskedBoxes().back().text, "Error: incorrect Filename");
              EXPECT_EQ(plat::test::AskedDialogs().back().title, "Load Log File");
              EXPECT_EQ(plat::test::AskedDialogs().back().filter,
                        "K29 PowerLog File (*.plg)|*.plg|All (*.*)|*.*");
              EXPECT_EQ(powerLogFileName, "");
              plat::test::ClearAskedBoxes();
              plat::test::ClickGadget(kPlay);
              return true;
            },
            [] {
              EXPECT_TRUE(plat::test::AskedBoxes().empty());
              EXPECT_EQ(PlaybackRunning, 0);
              EXPECT_TRUE(Enabled(kStartLog));
              plat::test::ClickGadget(kExit);
              return true;
            }});
}

TEST_F(PowerWindowTest, LoadedRunPlaysPausesAndStopsWithoutCsvOnNo) {
  MakePowerLog(Base(), "abc_1.plg", 150);
  const std::string other = Base() + "elsewhere/";
  fs::create_directories(other);
  fs::copy_file(Base() + "abc_1.plg", other + "abc_9.plg");
  static std::string loadPath;
  loadPath = other + "abc_9.plg";
  RunSteps({[] {
              plat::test::ScriptFileDialog(loadPath);
              plat::test::ClickGadget(kLoadData);
              return true;
            },
            [] {
              if (powerLogFileName != "abc_9.plg") return false;
              EXPECT_EQ(powerLogFolder, plat::GetPathPart(loadPath));
              EXPECT_TRUE(Enabled(kPlay));
              EXPECT_TRUE(Enabled(kStop));
              return PlayTickedByTheTest();
            },
            [] {
              if (PlaybackRunning != 1) return false;
              EXPECT_EQ(plat::GetGadgetText(kPlay), "Pause");
              EXPECT_EQ(loadedLogRecordCount, 150);
              EXPECT_EQ(powerChartWidth, 602);
              EXPECT_EQ(plat::GetGadgetState(kChartView), 2788);
              EXPECT_EQ(plat::GetWindowTitle(PowerLoggingWindowNo),
                        " Power Logging Window / " + powerLogCarName + " / abc_9.plg");
              for (int k = 0; k < 120; ++k) OnPowerLoggingWindowTimer();
              plat::test::ClickGadget(kPlay);  // pause
              return true;
            },
            [] {
              if (PlaybackPaused != 1) return false;
              EXPECT_EQ(PlaybackRunning, 0);
              EXPECT_EQ(plat::GetGadgetText(kPlay), "Play Data");
              const int32_t count = ProgramPowerRun().sampleCount;
              EXPECT_EQ(count, 120);
              OnPowerLoggingWindowTimer();
              EXPECT_EQ(ProgramPowerRun().sampleCount, count) << "paused";
              plat::test::ScriptMessageBox(plat::AnswerNo);
              plat::test::ClickGadget(kStop);  // stopped while paused
              return true;
            },
            [] {
              if (plat::test::AskedBoxes().empty()) return false;
              EXPECT_EQ(plat::test::AskedBoxes().back().title, "Create .csv File");
              EXPECT_EQ(plat::test::AskedBoxes().back().text, "Create .csv File ?");
              EXPECT_EQ(plat::test::AskedBoxes().back().buttons, plat::BoxYesNoCancel);
              EXPECT_EQ(PlaybackPaused, 0);
              EXPECT_FALSE(LogFile1.IsOpen());
              EXPECT_TRUE(Enabled(kShowHp)) << "more than 100 samples";
              EXPECT_EQ(plat::GetGadgetText(kPlay), "Play Data");
              // Played again and closed while paused: the file closes, both flags clear.
              plat::test::ClickGadget(kPlay);
              return true;
            },
            [] {
              if (PlaybackRunning != 1) return false;
              OnPowerLoggingWindowTimer();
              plat::test::ClickGadget(kPlay);
              return true;
            },
            [] {
              if (PlaybackPaused != 1) return false;
              plat::test::PressKey(PowerLoggingWindowNo, plat::KeyEscape);
              return true;
            }});
  EXPECT_EQ(PlaybackRunning, 0);
  EXPECT_EQ(PlaybackPaused, 0);
  EXPECT_FALSE(LogFile1.IsOpen());
  EXPECT_FALSE(fs::exists(Base() + "K29_1.csv"));
  EXPECT_EQ(EcuConnected, 1);
}

// A power log of 80 records whose header claims 100000 and whose record offset is damaged
// (negative: the bytes 00 00 00 80; or inside the header): the window counts the 80 records
// the file holds, sizes the zoomed 15-second chart by them and plays all 80.
TEST_F(PowerWindowTest, ADamagedRecordOffsetCountsTheRecordsTheFileHolds) {
  MakePowerLog(Base(), "abc_1.plg", 80);
  const std::string written = ReadFile(Base() + "abc_1.plg");
  const std::size_t headerEnd = written.size() - 80u * 84u;
  ASSERT_EQ(Le32(written, headerEnd - 4), static_cast<int32_t>(headerEnd));
  PowerSpanChoice = 0;
  PowerSpanScale = 1;
  PowerSpanSeconds = 15;
  for (const std::string& offset : {std::string("\x00\x00\x00\x80", 4), std::string("\x08\x00\x00\x00", 4)}) {
    SCOPED_TRACE(Le32(offset, 0));
    std::string bytes = written;
    bytes.replace(0, 4, std::string("\xA0\x86\x01\x00", 4));  // 100000
    bytes.replace(headerEnd - 4, 4, offset);
    WriteFile(Base() + "abc_1.plg", bytes);
    powerLogFolder = Base();
    powerLogFileName = "abc_1.plg";
    powerZoom = 1;
    RunSteps({PlayTickedByTheTest,
              [] {
                if (PlaybackRunning != 1) return false;
                EXPECT_EQ(loadedLogRecordCount, 100000);
                EXPECT_EQ(powerLogFileRecords, 80);
                // 80 samples, one per pixel, zoomed: (80 / 40 x 40) x 2 + 2 = 162, the view's 602.
                EXPECT_EQ(powerChartWidth, 602);
                for (int k = 0; k < 1000 && PlaybackRunning == 1; ++k) OnPowerLoggingWindowTimer();
                EXPECT_EQ(PlaybackRunning, 0);
                EXPECT_EQ(ProgramPowerRun().sampleCount, 80);
                EXPECT_EQ(logTimeMs, 25 * 79);
                plat::test::ClickGadget(kExit);
                return true;
              }});
  }
}

// The CSV export cannot be written: the playback has stopped all the same, no file takes the
// export's name, the temporary file is gone, and the user is told.
TEST_F(PowerWindowTest, AnExportThatCannotBeWrittenSaysSoAndLeavesNoFile) {
  MakePowerLog(Base(), "abc_1.plg", 150);
  RunSteps({[] {
              plat::test::ScriptFileDialog(BaseFolder + "abc_1.plg");
              plat::test::ClickGadget(kLoadData);
              return true;
            },
            [] {
              if (powerLogFileName != "abc_1.plg") return false;
              return PlayTickedByTheTest();
            },
            [] {
              if (PlaybackRunning != 1) return false;
              for (int k = 0; k < 120; ++k) OnPowerLoggingWindowTimer();
              boxesBefore = plat::test::AskedBoxes().size();
              plat::test::ScriptMessageBox(plat::AnswerYes);
              SetLogDiskSpaceForTest(30, ENOSPC);
              ::testing::internal::CaptureStderr();
              plat::test::ClickGadget(kStop);
              return true;
            },
            [] {
              if (plat::test::AskedBoxes().size() < boxesBefore + 2) return false;
              capturedErr = ::testing::internal::GetCapturedStderr();
              SetLogDiskSpaceForTest(-1, 0);
              EXPECT_EQ(PlaybackRunning + PlaybackPaused, 0);
              EXPECT_FALSE(LogFile1.IsOpen());
              EXPECT_EQ(plat::GetGadgetText(kPlay), "Play Data");
              plat::test::ClickGadget(kExit);
              return true;
            }});
  SetLogDiskSpaceForTest(-1, 0);
  const auto& asked = plat::test::AskedBoxes();
  ASSERT_EQ(asked.size(), boxesBefore + 2);
  EXPECT_EQ(asked[boxesBefore].title, "Create .csv File");
  EXPECT_EQ(asked[boxesBefore + 1].title, "Error CSV File");
  EXPECT_EQ(asked[boxesBefore + 1].text, "Error writing CSV File");
  EXPECT_EQ(capturedErr, "k29: Error writing CSV File: " + Base() + "K29_1.csv: No space left on device\n");
  EXPECT_EQ(FilesIn(Base()), std::vector<std::string>{"abc_1.plg"}) << "neither the export nor its temporary file";
}

// What a played run shows when it ends (or is stopped): peaks, run times and the gap text.
struct PlayedFigures {
  std::string hp, nm, gaps;
  std::vector<std::string> runTimes;
};
PlayedFigures played;

PlayedFigures ReadPlayedFigures() {
  PlayedFigures f{plat::GetGadgetText(1829), plat::GetGadgetText(1833), plat::GetGadgetText(2090), {}};
  for (int g = 1790; g <= 1804; g += 2) f.runTimes.push_back(plat::GetGadgetText(g));
  return f;
}

// Loads `name` from the base folder, plays it with the test ticking the timer until the file
// ends, and keeps its figures in `played`; what it wrote on standard error meanwhile in
// `capturedErr`.
// The files the steps of PlayToTheEnd play, in the order their steps were made.
std::vector<std::string> filesToPlay;
std::size_t fileToPlay = 0;

std::vector<Step> PlayToTheEnd(const char* name) {
  static std::string path;
  filesToPlay.push_back(name);
  return {[] {
            path = BaseFolder + filesToPlay.at(fileToPlay++);
            plat::test::ScriptFileDialog(path);
            plat::test::ClickGadget(kLoadData);
            return true;
          },
          [] {
            if (powerLogFileName != plat::GetFilePart(path)) return false;
            ::testing::internal::CaptureStderr();
            return PlayTickedByTheTest();
          },
          [] {
            if (PlaybackRunning != 1) return false;
            for (int k = 0; k < 5000 && PlaybackRunning == 1; ++k) OnPowerLoggingWindowTimer();
            capturedErr = ::testing::internal::GetCapturedStderr();
            EXPECT_EQ(PlaybackRunning, 0) << "played to its end";
            played = ReadPlayedFigures();
            return true;
          }};
}

// The number a text shows (a run time marked as an estimate across a gap after its "~").
double Number(const std::string& text) {
  return std::strtod(text.c_str() + (text.starts_with("~") ? 1 : 0), nullptr);
}

// The car data of the car the simulated run drives.
void UseTheSimulatedCar() {
  carWeightKg = 1450;
  carCdA = 0.624f;
  rollingResistance = 0.02f;
  revLimitRpm = 7000;
}

// The simulated run recorded with two holes (0.5 s mid-pull, 3 s in fourth gear, where the
// torque peaks): the window shows the figures of the whole run, says how many gaps it met
// and the longest, and says it once on standard error; the CSV keeps one row per record.
TEST_F(PowerWindowTest, APlayedRunWithGapsShowsTheWholeRunsFiguresAndSaysSo) {
  UseTheSimulatedCar();
  const std::vector<test::RecordedPowerSample> whole = test::SimulatedPowerRun();
  ASSERT_TRUE(test::WriteSimulatedPowerLog(Base() + "abc_1.plg", whole));
  ASSERT_TRUE(test::WriteSimulatedPowerLog(Base() + "abc_2.plg", test::WithHoles(whole, {{400, 20}, {600, 120}})));
  static PlayedFigures wholeRun;
  filesToPlay.clear();
  fileToPlay = 0;
  std::vector<Step> list = PlayToTheEnd("abc_1.plg");
  list.push_back([] {
    wholeRun = played;
    EXPECT_EQ(capturedErr, "") << "a whole run says nothing";
    return true;
  });
  for (const Step& step : PlayToTheEnd("abc_2.plg")) list.push_back(step);
  list.push_back([]() -> bool {
    // 0.5 s and 3 s missing; the longer one after the sample at 14.975 s.
    EXPECT_EQ(played.gaps, "samples missing: 2 gaps, longest 3.00 s at 14.98 s\n~ time estimated across a gap");
    EXPECT_EQ(capturedErr, "k29: played power run: " + BaseFolder +
                               "abc_2.plg: samples missing: 2 gaps, longest 3.00 s at 14.98 s (bridged up to 1.000 s, "
                               "computed afresh after longer ones); time estimated across a gap: 0-180\n");
    EXPECT_GT(Number(wholeRun.hp), 250.0);
    EXPECT_NEAR(Number(played.hp), Number(wholeRun.hp), 0.03 * Number(wholeRun.hp));
    EXPECT_NEAR(Number(played.nm), Number(wholeRun.nm), 0.03 * Number(wholeRun.nm));
    // Every mark but 0-180, whose moment lies in the 3-s gap, within a sample of the whole
    // run's.
    for (std::size_t k = 0; k < wholeRun.runTimes.size(); ++k) {
      EXPECT_NE(wholeRun.runTimes[k], "") << k;
      if (k == 6) continue;
      EXPECT_NEAR(Number(played.runTimes[k]), Number(wholeRun.runTimes[k]), 0.025) << k;
    }
    // Played again and stopped past both gaps.
    plat::test::ClickGadget(kPlay);
    return true;
  });
  list.push_back([] {
    if (PlaybackRunning != 1) return false;
    EXPECT_EQ(plat::GetGadgetText(2090), "") << "a new playback starts without gaps";
    for (int k = 0; k < 700; ++k) OnPowerLoggingWindowTimer();
    EXPECT_EQ(plat::GetGadgetText(2090), "samples missing: 2 gaps, longest 3.00 s at 14.98 s\n~ time estimated across a gap");
    ::testing::internal::CaptureStderr();
    plat::test::ScriptMessageBox(plat::AnswerYes);
    plat::test::ClickGadget(kStop);
    return true;
  });
  list.push_back([] {
    if (PlaybackRunning + PlaybackPaused != 0) return false;
    plat::test::ClickGadget(kExit);
    return true;
  });
  RunSteps(list);
  capturedErr = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(capturedErr, "k29: played power run: " + Base() +
                             "abc_2.plg: samples missing: 2 gaps, longest 3.00 s at 14.98 s (bridged up to 1.000 s, "
                             "computed afresh after longer ones); time estimated across a gap: 0-180\n")
      << "said once when stopped, not again when the window closes";

  // One row per record played, bridged samples none: the row after the first gap shows it.
  std::vector<std::string> lines;
  std::istringstream csv(ReadFile(Base() + "K29_1.csv"));
  for (std::string line; std::getline(csv, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 3u + 700u);
  EXPECT_TRUE(lines[3 + 400].starts_with("10.5000,0.5250,")) << lines[3 + 400];
  EXPECT_TRUE(lines[3 + 401].starts_with("10.5250,0.0250,")) << lines[3 + 401];
}

// Whether a text shown in the window needs more room than its gadget leaves it.
bool ShownWhole(int gadget) {
  for (const plat::test::ShownText& t : plat::test::ShownTexts(PowerLoggingWindowNo)) {
    if (t.gadget == gadget) return t.width <= t.room && t.height <= t.roomHeight;
  }
  return true;  // an empty text is not measured
}

// The simulated run recorded with its first second missing (the ECU silent at the launch: the
// first record shows 4.0 km/h) and a 3-s hole at 180 km/h, played to its end: no run time is
// shown (neither counted from its first record nor marked "~", and none named on standard
// error), its notes say why and fit their place, the peaks are shown as ever. The whole run
// played after it shows its eight times from standstill and no note.
TEST_F(PowerWindowTest, ARunThatDidNotStartFromStandstillShowsNoRunTimesAndSaysWhy) {
  UseTheSimulatedCar();
  const std::vector<test::RecordedPowerSample> whole = test::SimulatedPowerRun();
  ASSERT_EQ(whole[40].timeMs, 1000);
  ASSERT_GT(whole[40].live.vehicleSpeed, 30) << "the first record left is above 3.0 km/h";
  ASSERT_TRUE(test::WriteSimulatedPowerLog(Base() + "abc_1.plg", test::WithHoles(whole, {{0, 40}, {600, 120}})));
  ASSERT_TRUE(test::WriteSimulatedPowerLog(Base() + "abc_2.plg", whole));
  filesToPlay.clear();
  fileToPlay = 0;
  std::vector<Step> list = PlayToTheEnd("abc_1.plg");
  list.push_back([] {
    for (const std::string& time : played.runTimes) EXPECT_EQ(time, "");
    EXPECT_NE(played.hp, "");
    EXPECT_NE(played.nm, "");
    // Times count from the first record (1.000 s into the whole run): the last sample before
    // the hole (14.975 s) lies at 13.975 s, and 3.000 s are missing after it.
    EXPECT_EQ(played.gaps, "samples missing: 1 gap, longest 3.00 s at 13.98 s\nno run times: no standstill at the start");
    EXPECT_TRUE(ShownWhole(2090));
    EXPECT_EQ(capturedErr, "k29: played power run: " + BaseFolder +
                               "abc_1.plg: samples missing: 1 gap, longest 3.00 s at 13.98 s (bridged up to 1.000 s, "
                               "computed afresh after longer ones)\n");
    EXPECT_TRUE(plat::SaveWindowPng(PowerLoggingWindowNo, ShotPath("power_no_standstill.png")));
    plat::test::ClickGadget(kShowHp);
    return true;
  });
  list.push_back([] {
    if (plat::GetGadgetState(kChartView) != 2793) return false;
    EXPECT_TRUE(plat::SaveImagePng(2793, ShotPath("power_no_standstill_sheet.png")));
    return true;
  });
  for (const Step& step : PlayToTheEnd("abc_2.plg")) list.push_back(step);
  list.push_back([] {
    // The simulated run's times from standstill, as its description gives them.
    EXPECT_EQ(played.runTimes, (std::vector<std::string>{"3.350", "4.950", "6.200", "8.300", "10.150", "12.975",
                                                          "15.875", "19.400"}));
    EXPECT_EQ(played.gaps, "");
    EXPECT_EQ(capturedErr, "");
    plat::test::ClickGadget(kExit);
    return true;
  });
  RunSteps(list);
}

// The simulated run recorded after a roll: the car comes at 70 km/h (past the 60 km/h mark),
// brakes in neutral to a stop in 3.5 s, stands for a second and then makes the simulated run.
// Its times count from that stop, which is the simulated run's own start: the window shows
// the eight times of the run as its description gives them, and its notes, which said "no run
// times: no standstill at the start" while the car rolled, say nothing at the end.
TEST_F(PowerWindowTest, ARunThatRollsStopsAndLaunchesShowsItsTimesFromTheStop) {
  UseTheSimulatedCar();
  const std::vector<test::RecordedPowerSample> launch = test::SimulatedPowerRun();
  ASSERT_EQ(launch.front().live.vehicleSpeed, 0) << "the simulated run starts at standstill";
  std::vector<test::RecordedPowerSample> rolled;
  test::RecordedPowerSample roll = launch.front();
  roll.live.gear = 0;
  roll.live.tpsPercent = 0;
  roll.live.engineRpm = 900;
  for (int n = 0; n <= 180; ++n) {  // 70.0 km/h down by 0.5 a sample: 0 from n = 140
    roll.timeMs = n * test::kSimulatedRunStepMs;
    roll.live.vehicleSpeed = std::max(700 - 5 * n, 0);
    rolled.push_back(roll);
  }
  for (test::RecordedPowerSample s : launch) {
    s.timeMs += 181 * test::kSimulatedRunStepMs;
    rolled.push_back(s);
  }
  ASSERT_TRUE(test::WriteSimulatedPowerLog(Base() + "abc_1.plg", rolled));
  filesToPlay.clear();
  fileToPlay = 0;
  std::vector<Step> list = PlayToTheEnd("abc_1.plg");
  list.push_back([] {
    EXPECT_EQ(played.runTimes, (std::vector<std::string>{"3.350", "4.950", "6.200", "8.300", "10.150", "12.975",
                                                          "15.875", "19.400"}));
    EXPECT_EQ(played.gaps, "") << "not \"no run times: no standstill at the start\"";
    EXPECT_EQ(capturedErr, "");
    plat::test::ClickGadget(kExit);
    return true;
  });
  RunSteps(list);
}

// The fields of a CSV line.
std::vector<std::string> CsvFields(std::string line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  std::vector<std::string> fields;
  std::size_t from = 0;
  for (std::size_t comma; (comma = line.find(',', from)) != std::string::npos; from = comma + 1) {
    fields.push_back(line.substr(from, comma - from));
  }
  fields.push_back(line.substr(from));
  return fields;
}

// What the ticks of a playback wrote into the HP and Nm texts while the sample just computed
// had no figure: whether any wrote a figure there, and how often a text was emptied.
struct FigureTexts {
  int writtenWithoutFigure = 0;
  int emptied = 0;
  int samplesWithoutFigure = 0;
};
FigureTexts figureTexts;

// The stretches of samples without a figure (first and last of each), after the long gaps.
std::vector<std::pair<int32_t, int32_t>> noFigure;
// The samples after each gap that show no figure: the first five at least, and the stretch
// without a figure that begins there.
std::vector<std::pair<int32_t, int32_t>> afterGaps;

bool WithoutFigure(int32_t i) {
  for (const auto& [from, to] : afterGaps) {
    if (i >= from && i <= to) return true;
  }
  return false;
}

// The simulated run with a 1.5-s hole mid-pull and a 3-s hole at the power peak, played in
// the window and stopped past both: the samples after each gap whose figure the
// computation does not have show none anywhere (CSV fields empty, no power or torque line
// on the chart, no point on the sheet, no running text), the run times across a gap are
// marked and fit, the gap text says what is missing and what the mark means, the sheet
// carries the note. "Start Log" keeps the run times on show, as the peaks, and with them the
// line that says what their "~" means; the gaps of the last playback go.
TEST_F(PowerWindowTest, SamplesWithoutAFigureShowNoneAndStartLogKeepsTheWordForTheMarkedTimes) {
  UseTheSimulatedCar();
  const std::vector<test::RecordedPowerSample> whole = test::SimulatedPowerRun();
  ASSERT_TRUE(test::WriteSimulatedPowerLog(Base() + "abc_1.plg", test::WithHoles(whole, {{400, 60}, {840, 120}})));
  figureTexts = FigureTexts{};
  noFigure.clear();
  afterGaps.clear();
  RunSteps({[] {
              plat::test::ScriptFileDialog(BaseFolder + "abc_1.plg");
              plat::test::ClickGadget(kLoadData);
              return true;
            },
            [] {
              if (powerLogFileName != "abc_1.plg") return false;
              ::testing::internal::CaptureStderr();
              return PlayTickedByTheTest();
            },
            [] {
              if (PlaybackRunning != 1) return false;
              const PowerRun& run = ProgramPowerRun();
              // Past the 3-s gap (after sample 779 of the holed run) and its filling windows.
              // At 150 km/h and more in third and fourth gear the derivative window spans 23
              // samples and more: the first 12 after a gap are without a figure in any case.
              int32_t afterGap = 1000;
              while (run.sampleCount < 900 && PlaybackRunning == 1) {
                const std::string hp = plat::GetGadgetText(1818), nm = plat::GetGadgetText(1821);
                OnPowerLoggingWindowTimer();
                const int32_t i = run.sampleCount - 1;
                if (i <= 0) continue;
                afterGap = run.At(kTimeSamples, i) - run.At(kTimeSamples, i - 1) > 1000 ? 0 : afterGap + 1;
                if (afterGap >= 12 && HoldsPowerFigure(run, kPowerSamples, i)) continue;
                ++figureTexts.samplesWithoutFigure;
                const std::string hpNow = plat::GetGadgetText(1818), nmNow = plat::GetGadgetText(1821);
                figureTexts.writtenWithoutFigure += (hpNow != "" && hpNow != hp) + (nmNow != "" && nmNow != nm);
                figureTexts.emptied += (hpNow == "" && hp != "") + (nmNow == "" && nm != "");
              }
              EXPECT_EQ(PlaybackRunning, 1);
              // The texts as shown now: the gap text and the run times.
              EXPECT_EQ(plat::GetGadgetText(2090),
                        "samples missing: 2 gaps, longest 3.00 s at 20.98 s\n~ time estimated across a gap");
              int marked = 0;
              for (int g = 1790; g <= 1804; g += 2) {
                const std::string time = plat::GetGadgetText(g);
                SCOPED_TRACE(time);
                EXPECT_TRUE(ShownWhole(g));
                marked += time.starts_with("~");
                EXPECT_EQ(time.starts_with("~"), RunTimeAcrossGap(run, static_cast<std::size_t>(g - 1790) / 2));
              }
              EXPECT_GT(marked, 0);
              EXPECT_TRUE(ShownWhole(2090));
              EXPECT_TRUE(plat::SaveWindowPng(PowerLoggingWindowNo, ShotPath("power_gap_texts.png")));
              plat::test::ScriptMessageBox(plat::AnswerYes);
              plat::test::ClickGadget(kStop);
              return true;
            },
            [] {
              if (PlaybackRunning + PlaybackPaused != 0) return false;
              capturedErr = ::testing::internal::GetCapturedStderr();
              const PowerRun& run = ProgramPowerRun();
              for (int32_t i = 0; i < run.sampleCount; ++i) {
                if (HoldsPowerFigure(run, kPowerSamples, i)) continue;
                if (noFigure.empty() || noFigure.back().second != i - 1) noFigure.emplace_back(i, i);
                noFigure.back().second = i;
              }
              // The first samples after the gaps (the holes took samples 400 ... 459 and
              // 840 ... 959 of the whole run).
              std::vector<int32_t> firsts;
              for (const auto& stretch : noFigure) firsts.push_back(stretch.first);
              EXPECT_EQ(firsts, (std::vector<int32_t>{400, 780}));
              for (const int32_t first : {400, 780}) {
                int32_t last = first + 4;
                for (const auto& [from, to] : noFigure) last = from == first ? std::max(last, to) : last;
                afterGaps.emplace_back(first, last);
              }
              for (const auto& [from, to] : afterGaps) {
                SCOPED_TRACE(from);
                EXPECT_GE(to, from + 11) << "the windows at that speed fill for 12 samples at least";
                // The chart: no power or torque line over the columns of those samples (two
                // samples a column at the 30-s span).
                int figurePixels = 0;
                for (int x = from / 2 + 1; x < to / 2; ++x) {
                  for (int y = 0; y < 375; ++y) {
                    const uint32_t c = plat::ImagePixel(2787, x, y);
                    figurePixels += c == 0x8000FFu || c == 0xFF8080u;
                  }
                }
                EXPECT_EQ(figurePixels, 0);
              }
              plat::test::ClickGadget(kShowHp);
              return true;
            },
            [] {
              if (plat::GetGadgetState(kChartView) != 2793) return false;
              // The sheet: no point for those samples (0 HP or 0 Nm, red or green, would lie at
              // row 355).
              for (const auto& [from, to] : afterGaps) {
                for (int32_t i = from; i <= to; ++i) {
                  const int32_t x = (ProgramPowerRun().At(kSmoothedRpmSamples, i) - 1000) * 600 / 7000;
                  for (int y = 353; y <= 357; ++y) {
                    const uint32_t c = plat::ImagePixel(2793, x, y);
                    EXPECT_TRUE(c != 0x0000FFu && c != 0x008000u) << i;
                  }
                }
              }
              EXPECT_TRUE(plat::SaveImagePng(2793, ShotPath("power_gap_sheet.png")));
              played = ReadPlayedFigures();
              plat::test::ClickGadget(kStartLog);
              return true;
            },
            [] {
              if (LoggingActive != 1) return false;
              const std::vector<std::string> runTimes = ReadPlayedFigures().runTimes;
              EXPECT_EQ(runTimes, played.runTimes) << "the last playback's times stay on show";
              EXPECT_TRUE(std::ranges::any_of(runTimes, [](const std::string& t) { return t.starts_with("~"); }));
              EXPECT_EQ(plat::GetGadgetText(2090), "~ time estimated across a gap")
                  << "the word for the \"~\" shown stays; the last playback's gaps are not the new recording's";
              EXPECT_TRUE(ShownWhole(2090));
              plat::test::ClickGadget(kStopLog);
              return true;
            },
            [] {
              if (LoggingActive != 0) return false;
              EXPECT_EQ(ReadPlayedFigures().runTimes, played.runTimes);
              EXPECT_EQ(plat::GetGadgetText(2090), "~ time estimated across a gap");
              EXPECT_TRUE(plat::SaveWindowPng(PowerLoggingWindowNo, ShotPath("power_start_log_after_gaps.png")));
              plat::test::ClickGadget(kExit);
              return true;
            }});

  EXPECT_GT(figureTexts.samplesWithoutFigure, 4);
  EXPECT_EQ(figureTexts.writtenWithoutFigure, 0) << "no running text from a sample without a figure";
  EXPECT_GT(figureTexts.emptied, 0);
  EXPECT_EQ(capturedErr, "k29: played power run: " + Base() +
                             "abc_1.plg: samples missing: 2 gaps, longest 3.00 s at 20.98 s (bridged up to 1.000 s, "
                             "computed afresh after longer ones); time estimated across a gap: 0-140\n");

  // The CSV: every row has its 14 fields; those of the samples without a figure have empty
  // power and torque fields, and no other row has.
  std::vector<std::string> lines;
  std::istringstream csv(ReadFile(Base() + "K29_1.csv"));
  for (std::string line; std::getline(csv, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 3u + 900u);
  for (int32_t i = 0; i < 900; ++i) {
    const std::vector<std::string> fields = CsvFields(lines[3 + static_cast<std::size_t>(i)]);
    ASSERT_EQ(fields.size(), 14u) << i;
    const bool none = WithoutFigure(i);
    EXPECT_EQ(fields[6].empty(), none) << i << ": " << lines[3 + static_cast<std::size_t>(i)];
    EXPECT_EQ(fields[7].empty(), none) << i;
    if (!none && i > 4 && fields[10] == "100" && Number(fields[3]) > 90.0) {
      EXPECT_NE(fields[6], "0") << i;
    }
  }
}

TEST_F(PowerWindowTest, FifteenSecondsAllowZoomAndLongerSpansClearIt) {
  MakePowerLog(Base(), "abc_1.plg", 1000);
  powerLogFolder = Base();
  powerLogFileName = "abc_1.plg";
  RunSteps({[] {
              plat::test::ChangeGadgetState(kSpanBox, 0);
              return true;
            },
            [] {
              if (PowerSpanScale != 1) return false;
              EXPECT_EQ(PowerSpanChoice, 0);
              EXPECT_EQ(PowerSpanSeconds, 15);
              EXPECT_TRUE(Enabled(kZoom));
              return PlayTickedByTheTest();
            },
            [] {
              if (PlaybackRunning != 1) return false;
              EXPECT_EQ(powerChartWidth, 1002);
              EXPECT_EQ(plat::ImageWidth(2787), 1002);
              plat::test::ClickGadget(kZoom);
              return true;
            },
            [] {
              if (powerZoom != 1) return false;
              EXPECT_EQ(plat::GetGadgetText(kZoom), "Zoom out");
              EXPECT_EQ(powerChartWidth, 2002);
              EXPECT_EQ(plat::ImageWidth(2786), 2002);
              plat::test::ScriptMessageBox(plat::AnswerCancel);
              plat::test::ClickGadget(kStop);
              return true;
            },
            [] {
              if (!Enabled(kSpanBox)) return false;
              plat::test::ChangeGadgetState(kSpanBox, 1);
              return true;
            },
            [] {
              if (PowerSpanScale != 2) return false;
              EXPECT_EQ(powerZoom, 0);
              EXPECT_EQ(plat::GetGadgetText(kZoom), "Zoom in");
              EXPECT_FALSE(Enabled(kZoom));
              EXPECT_EQ(powerChartWidth, 602);
              plat::test::ClickGadget(kZoom);  // disabled: a stray event changes nothing
              return true;
            },
            [] {
              EXPECT_EQ(powerZoom, 0);
              plat::test::ClickGadget(kExit);
              return true;
            }});
  EXPECT_FALSE(fs::exists(Base() + "K29_1.csv")) << "Cancel writes nothing";
}

TEST_F(PowerWindowTest, DraggingOnTheChartPlacesTheCursorWhileThePlaybackGoesOn) {
  MakePowerLog(Base(), "abc_1.plg", 3000);
  powerLogFolder = Base();
  powerLogFileName = "abc_1.plg";
  static int32_t before = 0;
  RunSteps({[] {
              plat::test::ClickGadget(kPlay);
              return true;
            },
            [] {
              if (PlaybackRunning != 1 || ProgramPowerRun().sampleCount < 5) return false;
              before = ProgramPowerRun().sampleCount;
              plat::test::MouseOnGadget(kChartView, plat::LeftButtonDownMessage, 300, 100);
              return true;
            },
            [] {
              if (powerCursorOn != 1) return false;
              EXPECT_EQ(powerCursorX, 300);
              EXPECT_EQ(plat::GetGadgetState(1785), 2791);
              plat::test::MouseOnGadget(kChartView, plat::MouseMoveMessage, 200, 100);
              return true;
            },
            [] {
              // The timer plays on inside the drag loop.
              if (powerCursorX != 200 || ProgramPowerRun().sampleCount < before + 10) return false;
              EXPECT_EQ(PlaybackRunning, 1);
              plat::test::MouseOnGadget(kChartView, plat::LeftButtonUpMessage, 150, 100);
              return true;
            },
            [] {
              if (powerCursorX != 150) return false;
              // The loop has ended: keys reach the window again.
              plat::test::PressKey(PowerLoggingWindowNo, plat::ModShift | plat::KeyRight);
              return true;
            },
            [] {
              if (powerCursorX != 151) return false;
              plat::test::PressKey(PowerLoggingWindowNo, plat::KeyEscape);
              return true;
            }});
  EXPECT_FALSE(plat::IsLeftButtonDown());
  EXPECT_EQ(PlaybackRunning, 0);
}

// ---- Closing after a lost link ---------------------------------------------------------------------
// A link lost during the window may have been an ECU that restarted: after the window the
// program reads it again as after any link that came back (the first normal line asks "get
// data"), whether or not the power-mode lines came back before the closing. A window whose
// link was never lost closes as it always did: "PM off", and "K29 connect" only for a stream
// the program stopped itself (a loaded or played log).

std::string written;
int32_t LogWrite(std::string_view bytes) {
  written.append(bytes);
  return 1;
}
// The lines written, without the runs of CR.
std::vector<std::string> WrittenLines() { return test::SentLinesOf(written); }

// One sample of the ECU's run, stamped `ms` by the ECU clock.
ecusim::PowerSample SampleAt(int32_t ms) {
  ecusim::PowerSample sample;
  sample.seconds = ms / 1000;
  sample.milliseconds = ms % 1000;
  sample.rpm = 3000 + ms % 1000;
  sample.speed = 400;
  sample.tpsPercent = 90;
  sample.gear = 2;
  return sample;
}
// Its "pm1" line.
std::string Pm1Line(int32_t ms) { return ecusim::FormatPowerLine1(SampleAt(ms)) + "\r\n"; }

// The ECU sends `bytes`, then the window's timer ticks once.
void PowerTick(const std::string& bytes = "") {
  test::FakeInput().bytes += bytes;
  OnPowerLoggingWindowTimer();
}

// The status bar's connection field after the timer's next refresh of it.
std::string ConnectionFieldAfterRefresh() {
  for (int k = 0; k < 10; ++k) PowerTick();
  return plat::GetStatusBarText(kPowerStatusBar, 0);
}

struct ClosingCase {
  const char* what;
  int32_t connectedAtOpen;  // 0: a log was loaded or played before (the program stopped the stream)
  bool lose;                // a recording whose line falls silent for more than 6 s
  bool back;                // then the first whole "pm1" line of the ECU
  // After the closing:
  bool connectSent;         // "K29 connect" follows "PM off"
  int32_t connected, reconnectPending, waiting;
  // The first line the normal receiver gets after the window, more than a second after its
  // "PM off": a live line, or a power-mode line of an ECU that never took that "PM off".
  bool stillInPowerMeterMode;
  // What that line makes the program send: "get data" asks for the read; "PM off" is said
  // again to an ECU that still sends power-mode lines.
  std::vector<std::string> firstLineReply;
};
const ClosingCase kClosingCases[] = {
    {"recorded, never lost", 1, false, false, false, 1, 0, 0, false, {}},
    {"lost and not back", 1, true, false, true, 0, 1, 0, false, {"get data"}},
    {"lost and not back, PM off not taken", 1, true, false, true, 0, 1, 0, true, {"PM off", "get data"}},
    {"lost and back", 1, true, true, true, 0, 1, 0, false, {"get data"}},
    {"never lost, PM off not taken", 1, false, false, false, 1, 0, 0, true, {"PM off"}},
    {"a played log before, nothing lost", 0, false, false, true, 1, 0, 1, false, {}},
};
const ClosingCase* closing = nullptr;

TEST_F(PowerWindowTest, ClosingAfterALostLinkReadsTheEcuAgainOnItsFirstLine) {
  EcuInput = EcuByteSource{test::FakeInputCount, test::FakeRead};
  EcuOutput = EcuByteSink{LogWrite};
  struct PortBack {
    ~PortBack() {
      UseEcuPortInput();
      UseEcuPortOutput();
    }
  } portBack;
  PowerLogTriggerOn = 0;
  for (const ClosingCase& c : kClosingCases) {
    SCOPED_TRACE(c.what);
    closing = &c;
    test::FakeInput() = test::FakeEcuInput{};
    ResetEcuReceiver();
    written.clear();
    EcuConnected = c.connectedAtOpen;
    ReconnectPending = WaitingForEcu = LiveStreamStopped = LiveStreamRestartArmed = 0;
    LinkSilenceMs = 0;
    Live = LiveValues{};
    if (c.connectedAtOpen == 0) {
      RunSteps({[] {
        plat::test::PressCloseBox(PowerLoggingWindowNo);
        return true;
      }});
    } else {
      RunSteps({PressStartLog,
                [] {
                  if (LoggingActive != 1) return false;
                  StopPowerLoggingWindowTimer();
                  PowerTick(Pm1Line(20));
                  if (closing->lose) {
                    LinkSilenceMs = 6001;
                    PowerTick();
                    EXPECT_EQ(EcuConnected, 0);
                    EXPECT_EQ(ReconnectPending, 1);
                    EXPECT_EQ(ConnectionFieldAfterRefresh(), " Status: ECU not connect");
                  }
                  if (closing->back) {
                    PowerTick(Pm1Line(7600));
                    EXPECT_EQ(EcuConnected, 1);
                    EXPECT_EQ(ConnectionFieldAfterRefresh(), " Status: ECU connect");
                  }
                  EXPECT_EQ(WrittenLines().back(), "Reset Timer") << "no read asked in power-meter mode";
                  written.clear();
                  plat::test::PressCloseBox(PowerLoggingWindowNo);
                  return true;
                }});
    }
    EXPECT_EQ(PowerMeterMode, 0);
    std::vector<std::string> closed = WrittenLines();
    const auto off = std::find(closed.begin(), closed.end(), "PM off");
    ASSERT_NE(off, closed.end());
    EXPECT_EQ(std::vector<std::string>(off + 1, closed.end()),
              c.connectSent ? std::vector<std::string>{"K29 connect"} : std::vector<std::string>{});
    EXPECT_EQ(EcuConnected, c.connected);
    EXPECT_EQ(ReconnectPending, c.reconnectPending);
    EXPECT_EQ(WaitingForEcu, c.waiting);

    // The normal receiver's first line after the window.
    written.clear();
    plat::test::AdvanceFakeClock(kPowerMeterOffSettleMs + 1);
    test::FakeInput().bytes += c.stillInPowerMeterMode ? Pm1Line(9000) : "r01030000900\r";
    ReceiveEcuLines();
    EXPECT_EQ(WrittenLines(), c.firstLineReply);
    EXPECT_EQ(EcuConnected, 1);
    EXPECT_EQ(ReconnectPending, 0);
  }
}

// ---- A busy moment ---------------------------------------------------------------------------------

// The two lines of the sample stamped `ms`.
std::string SampleLines(int32_t ms) { return Pm1Line(ms) + ecusim::FormatPowerLine2(SampleAt(ms)) + "\r\n"; }

// The disk fills among the samples of a busy moment: the recording stops at the first record
// that does not fit, as at any other; the file keeps the whole records before it and its
// header counts them with the time of the last; the user is told once, however many samples
// were still to come, and the ticks after write nothing.
TEST_F(PowerWindowTest, AFullDiskAmongTheSamplesOfABusyMomentStopsTheRecordingOnce) {
  EcuInput = EcuByteSource{test::FakeInputCount, test::FakeRead};
  struct PortBack {
    ~PortBack() { UseEcuPortInput(); }
  } portBack;
  test::FakeInput() = test::FakeEcuInput{};
  EcuConnected = 1;
  PowerLogTriggerOn = 0;
  RunSteps({PressStartLog,
            [] {
              if (LoggingActive != 1) return false;
              StopPowerLoggingWindowTimer();
              test::FakeInput().bytes += SampleLines(25) + SampleLines(50);
              OnPowerLoggingWindowTimer();
              // Room for two more records and part of a third; eight samples wait.
              SetLogDiskSpaceForTest(2 * 84 + 40, ENOSPC);
              for (int32_t ms = 75; ms <= 250; ms += 25) test::FakeInput().bytes += SampleLines(ms);
              boxesBefore = plat::test::AskedBoxes().size();
              ::testing::internal::CaptureStderr();
              OnPowerLoggingWindowTimer();
              stoppedAtOnce = LoggingActive == 0 && !LogFile1.IsOpen();
              test::FakeInput().bytes += SampleLines(275);
              for (int k = 0; k < 3; ++k) OnPowerLoggingWindowTimer();
              capturedErr = ::testing::internal::GetCapturedStderr();
              SetLogDiskSpaceForTest(-1, 0);
              for (int g : {kLoadData, kPlay, kStop, kStartLog, kSpanBox}) EXPECT_TRUE(Enabled(g)) << g;
              plat::test::ClickGadget(kExit);
              return true;
            }});
  EXPECT_TRUE(stoppedAtOnce);
  EXPECT_EQ(capturedErr, "k29: Error writing Log File: " + Base() + "abc_1.plg: No space left on device\n");
  test::ExpectOneBoxSince(boxesBefore, "Error Log File", "Error writing Log File, the recording is stopped");
  const std::string b = ReadFile(Base() + "abc_1.plg");
  ASSERT_EQ(b.size(), static_cast<std::size_t>(firstRecordOffset) + 4u * 84u);
  EXPECT_EQ(Le32(b, 0), 4);
  EXPECT_EQ(Le32(b, 4), 100);
  for (int32_t r = 0; r < 4; ++r) {
    EXPECT_EQ(Le32(b, static_cast<std::size_t>(firstRecordOffset) + 84u * static_cast<std::size_t>(r) + 80),
              25 * (r + 1));
  }
}

// The window's tests against the simulated ECU behind COM1, which each starts in its set-up.
class PowerWindowSimTest : public PowerWindowTest {
 protected:
  void SetUp() override {
    PowerWindowTest::SetUp();
    current = this;
  }
  void TearDown() override {
    current = nullptr;
    link.Stop();
    PowerWindowTest::TearDown();
  }

 public:
  // The test that runs, for the steps.
  static inline PowerWindowSimTest* current = nullptr;
  test::PowerScriptLink link;
  ecusim::EcuSim& sim = link.sim;
};

// The real window, its timer running, against the simulated ECU's own run at its own pace:
// twice during a recording the program is held up for 0.4 s (the GUI thread does nothing, as
// when a screenshot is taken or a window dragged) while the ECU goes on sending. No sample is
// missing: the recorded times step by the ECU's 25 ms from the first to the last, and the
// playback takes every one of them as a sample.
class PowerWindowBusyTest : public PowerWindowSimTest {
 protected:
  void SetUp() override {
    PowerWindowSimTest::SetUp();
    plat::test::UseFakeClock(false);
    ASSERT_NO_FATAL_FAILURE(link.StartOwnRun());
    EcuConnected = 1;
    PowerLogTriggerOn = 0;
  }

 public:
  static inline std::chrono::steady_clock::time_point since;
  static inline int holds = 0;
};

// True once `ms` have passed since the step before set `since` (and sets it again then).
bool AfterMs(int ms) {
  auto& since = PowerWindowBusyTest::since;
  if (std::chrono::steady_clock::now() - since < std::chrono::milliseconds(ms)) return false;
  since = std::chrono::steady_clock::now();
  return true;
}

TEST_F(PowerWindowBusyTest, AProgramHeldUpForAMomentLosesNoSample) {
  holds = 0;
  RunSteps({[] {
              // Samples have gone out since the window said "PM on": they wait in the input
              // queue, and "Start Log" drops them (the recording then begins with the first
              // sample of the ECU's restarted clock).
              if (!current->sim.PowerMode() || SerialInputCount(EcuPortHandle) < 3 * 104) return false;
              return PressStartLog();
            },
            [] {
              if (LoggingActive != 1) return false;
              since = std::chrono::steady_clock::now();
              return true;
            },
            [] {
              if (!AfterMs(600)) return false;
              // Held up: nothing of the program runs meanwhile.
              std::this_thread::sleep_for(std::chrono::milliseconds(400));
              since = std::chrono::steady_clock::now();
              return ++holds == 2;
            },
            [] {
              if (!AfterMs(600)) return false;
              plat::test::ClickGadget(kStopLog);
              return true;
            },
            [] {
              if (LoggingActive != 0) return false;
              return PlayTickedByTheTest();
            },
            [] {
              if (PlaybackRunning != 1) return false;
              for (int k = 0; k < 100000 && PlaybackRunning == 1; ++k) OnPowerLoggingWindowTimer();
              plat::test::ClickGadget(kExit);
              return true;
            }});
  const std::string b = ReadFile(Base() + "abc_1.plg");
  const int32_t records = Le32(b, 0);
  ASSERT_EQ(b.size(), static_cast<std::size_t>(firstRecordOffset) + 84u * static_cast<std::size_t>(records));
  std::vector<int32_t> times;
  for (int32_t r = 0; r < records; ++r) {
    const int32_t t = Le32(b, static_cast<std::size_t>(firstRecordOffset) + 84u * static_cast<std::size_t>(r) + 80);
    if (times.empty() || t != times.back()) times.push_back(t);
  }
  // About 2.6 s of the run, held up twice.
  ASSERT_GE(times.size(), 60u);
  for (std::size_t i = 1; i < times.size(); ++i) {
    ASSERT_EQ(times[i] - times[i - 1], 25) << "after " << times[i - 1] << " ms, sample " << i;
  }
  EXPECT_EQ(ProgramPowerRun().sampleCount, static_cast<int32_t>(times.size()));
}

// ---- End to end: the launcher's button 7 against the simulated ECU ----------------------------

constexpr int kStepMs = 25;

class PowerWindowEndToEndTest : public PowerWindowSimTest {
 protected:
  void SetUp() override {
    PowerWindowSimTest::SetUp();
    script = ecusim::StandardPowerScript();
    ASSERT_NO_FATAL_FAILURE(link.Start(script, kStepMs));
    logFolder = Base() + "logs/";
    fs::create_directories(logFolder);
    WriteFile(logFolder + "K29_1.csv", "1");
    WriteFile(logFolder + "K29_2.csv", "2");
    self = this;
  }

 public:
  static PowerWindowEndToEndTest* self;
  static int32_t exportedRows;
  std::vector<ecusim::ScriptedPowerSample> script;
};
PowerWindowEndToEndTest* PowerWindowEndToEndTest::self = nullptr;
int32_t PowerWindowEndToEndTest::exportedRows = 0;

// Plays the loaded run to its end by ticking the timer.
void PlayToTheEnd() {
  for (int k = 0; k < 100000 && PlaybackRunning == 1; ++k) OnPowerLoggingWindowTimer();
}

TEST_F(PowerWindowEndToEndTest, ButtonSevenRecordsPlaysAndExportsARun) {
  RunSteps(
      {[] {
         EXPECT_TRUE(self->sim.WaitForLine("PM on", 2000));
         EXPECT_TRUE(self->sim.PowerMode());
         plat::test::ClickGadget(kStartLog);
         return true;
       },
       [] {
         if (LoggingActive != 1) return false;
         // "Reset Timer" restarts the script; then sample by sample while the window ticks.
         EXPECT_TRUE(self->sim.WaitForLine("Reset Timer", 2000));
         EXPECT_TRUE(self->sim.WaitForLine("K29 connect", 2000));
         for (std::size_t k = 0; k < self->script.size(); ++k) {
           EXPECT_TRUE(self->link.FeedOneSample(OnPowerLoggingWindowTimer)) << "sample " << k;
         }
         RefreshPowerValueTexts();
         EXPECT_TRUE(plat::SaveWindowPng(PowerLoggingWindowNo, ShotPath("power_window_recording.png")));
         EXPECT_EQ(plat::GetStatusBarText(kPowerStatusBar, 1).rfind(" Log File: abc_1.plg   Log Data", 0), 0u);
         plat::test::ClickGadget(kStopLog);
         return true;
       },
       [] {
         if (LoggingActive != 0) return false;
         // Played, and stopped halfway with Yes: the export of what has been computed.
         return PlayTickedByTheTest();
       },
       [] {
         if (PlaybackRunning != 1) return false;
         EXPECT_TRUE(self->sim.WaitForLine("K29 stop", 2000));
         for (int k = 0; k < 400; ++k) OnPowerLoggingWindowTimer();
         exportedRows = ProgramPowerRun().sampleCount;
         EXPECT_GT(exportedRows, 100);
         plat::test::ScriptMessageBox(plat::AnswerYes);
         plat::test::ClickGadget(kStop);
         return true;
       },
       [] {
         if (plat::test::AskedBoxes().empty()) return false;
         EXPECT_EQ(plat::test::AskedBoxes().back().text, "Create .csv File ?");
         EXPECT_TRUE(fs::exists(logFolder + "K29_3.csv"));
         plat::test::ClearAskedBoxes();
         plat::test::ClickGadget(kPlay);
         return true;
       },
       [] {
         if (PlaybackRunning != 1) return false;
         PlayToTheEnd();
         RefreshPowerRunTimeTexts();
         const PowerRun& run = ProgramPowerRun();
         EXPECT_EQ(plat::GetGadgetText(1790), FormatPowerValue(run.marks[0].timeMs - run.start.timeMs, 3));
         EXPECT_EQ(plat::GetGadgetText(1804), FormatPowerValue(run.marks[7].timeMs - run.start.timeMs, 3));
         EXPECT_NE(plat::GetGadgetText(1804), "");
         EXPECT_EQ(plat::GetGadgetText(1831), std::to_string(run.peakHpRpm));
         EXPECT_EQ(plat::GetGadgetText(1835), std::to_string(run.peakNmRpm));
         EXPECT_NE(plat::GetGadgetText(1829), "");
         EXPECT_TRUE(plat::SaveWindowPng(PowerLoggingWindowNo, ShotPath("power_window_played.png")));
         // After the end "Stop" asks nothing.
         plat::test::ClickGadget(kStop);
         return true;
       },
       [] {
         if (!Enabled(kStartLog)) return false;
         EXPECT_TRUE(plat::test::AskedBoxes().empty());
         EXPECT_TRUE(Enabled(kShowHp));
         EXPECT_TRUE(Enabled(kClearHp));
         // Read the run: a click places the cursor, the keys scroll and step it.
         plat::test::MouseOnGadget(kChartView, plat::LeftButtonDownMessage, 150, 100);
         plat::test::MouseOnGadget(kChartView, plat::LeftButtonUpMessage, 150, 100);
         return true;
       },
       [] {
         if (powerCursorOn != 1) return false;
         // The run fits the view: Right leaves it where it is.
         EXPECT_EQ(powerChartWidth, 602);
         plat::test::PressKey(PowerLoggingWindowNo, plat::KeyRight);
         plat::test::PressKey(PowerLoggingWindowNo, plat::ModShift | plat::KeyRight);
         return true;
       },
       [] {
         if (powerCursorX != 151) return false;
         EXPECT_EQ(powerScrollX, 0);
         EXPECT_EQ(plat::GetGadgetText(1753), std::to_string(ProgramPowerRun().At(kRpmSamples, PowerCursorSample())));
         EXPECT_TRUE(plat::SaveWindowPng(PowerLoggingWindowNo, ShotPath("power_playback_cursor.png")));
         plat::test::ClickGadget(kShowHp);
         return true;
       },
       [] {
         if (plat::GetGadgetState(kChartView) != 2793) return false;
         EXPECT_EQ(plat::GetGadgetState(1785), 2795);
         plat::test::ClickGadget(kPlay);   // a second run onto the same sheet
         return true;
       },
       [] {
         if (PlaybackRunning != 1) return false;
         PlayToTheEnd();
         plat::test::ClickGadget(kShowHp);
         return true;
       },
       [] {
         if (plat::GetGadgetState(kChartView) != 2793) return false;
         EXPECT_TRUE(plat::SaveWindowPng(PowerLoggingWindowNo, ShotPath("power_sheet_two_runs.png")));
         self->sim.ClearReceived();
         plat::test::ClickGadget(kExit);
         return true;
       }},
      [] { RunLauncherAction(plat::GadgetEvent, 7); });
  // The launcher's button 7 ran it: the launcher is current again.
  EXPECT_EQ(CurrentWindow, LauncherWindowNo);

  // Run times and peaks of the whole run are on show.
  const PowerRun& run = ProgramPowerRun();
  EXPECT_EQ(run.marks[0].passed, 1);
  EXPECT_GT(run.peakHp, 0.0f);

  // Closing: "PM off", then "K29 connect" since playing marked the ECU not connected.
  EXPECT_TRUE(sim.WaitForLine("PM off", 2000));
  EXPECT_TRUE(sim.WaitForLine("K29 connect", 2000));
  const std::vector<std::string> lines = sim.ReceivedLines();
  std::size_t off = lines.size(), connect = lines.size();
  for (std::size_t k = 0; k < lines.size(); ++k) {
    if (lines[k] == "PM off" && off == lines.size()) off = k;
    if (lines[k] == "K29 connect") connect = k;
  }
  EXPECT_LT(off, connect);

  // The export: the played file's head, then one row per computed sample from time 0.
  const std::string csv = ReadFile(Base() + "logs/K29_3.csv");
  EXPECT_EQ(ReadFile(Base() + "logs/K29_1.csv"), "1");
  const std::string head = powerLogCarName + ",abc_1.plg," + powerLogDateText + "," + powerLogTimeText + "\r\n\r\n";
  EXPECT_EQ(csv.substr(0, head.size()), head);
  const std::size_t row0 = csv.find("ITC-Temp\r\n") + 10;
  EXPECT_EQ(csv.substr(row0, 9), "0.0000,0,");
  std::size_t rows = 0;
  for (std::size_t at = row0; (at = csv.find("\r\n", at)) != std::string::npos; at += 2) ++rows;
  EXPECT_EQ(rows, static_cast<std::size_t>(exportedRows));
}

// ---- Start Log after the window stood open -------------------------------------------------------
// The power-mode lines the ECU sent while the window stood open waited in the input queue
// with its clock of before "Reset Timer". With the trigger on and off, the run recorded then
// holds only the new run's samples, its times count from 0, and the played run's 0-100 time
// is the script's own.

// The ECU port as the program reads it, counting what it takes: a sample has wholly reached
// the program once every byte the simulator wrote was taken.
uint64_t portBytesTaken = 0;
int32_t CountingInputCount() { return SerialInputCount(EcuPortHandle); }
int32_t CountingRead(uint8_t* buffer, int32_t count) {
  const int32_t n = SerialRead(EcuPortHandle, buffer, count);
  if (n > 0) portBytesTaken += static_cast<uint64_t>(n);
  return n;
}

// Samples the ECU sends while the window stands open: 3 s of its clock, all at full throttle
// (the script's car stands with the foot down, then pulls away).
constexpr std::size_t kStaleSamples = 120;
constexpr int kZeroTo100Text = 1794;

class PowerStartLogTest : public PowerWindowSimTest, public ::testing::WithParamInterface<int32_t> {
 protected:
  void SetUp() override {
    PowerWindowSimTest::SetUp();
    // The standard run up to its first sample above 110 km/h.
    script = ecusim::StandardPowerScript();
    for (std::size_t k = 0; k < script.size(); ++k) {
      if (script[k].sample.speed > 1100) {
        script.resize(k + 1);
        break;
      }
    }
    ASSERT_NO_FATAL_FAILURE(link.Start(script, kStepMs));
    EcuInput = EcuByteSource{CountingInputCount, CountingRead};
    portBytesTaken = 0;
    EcuConnected = 1;
    PowerLogTriggerOn = GetParam();
    self = this;
  }
  void TearDown() override {
    self = nullptr;
    PowerWindowSimTest::TearDown();
  }

 public:
  // Asks the ECU for the next sample of its run and ticks the window's timer until the
  // program has taken every byte the ECU wrote, then once more. False when it never came.
  bool FeedOneSample() {
    const std::size_t index = sim.PowerScriptIndex();
    sim.SendPowerScriptSamples(1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (sim.PowerScriptIndex() <= index && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (sim.PowerScriptIndex() <= index || !sim.WaitForOutputDrained(2000)) return false;
    while (portBytesTaken < sim.BytesWritten() && std::chrono::steady_clock::now() < deadline) {
      OnPowerLoggingWindowTimer();
      if (portBytesTaken < sim.BytesWritten()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    OnPowerLoggingWindowTimer();
    return portBytesTaken == sim.BytesWritten();
  }
  int32_t LastStamp() const { return static_cast<int32_t>((script.size() - 1) * kStepMs); }
  std::string Recorded() const { return ReadFile(Base() + powerLogFileName); }

  static inline PowerStartLogTest* self = nullptr;
  std::vector<ecusim::ScriptedPowerSample> script;
};

TEST_P(PowerStartLogTest, ARunRecordedAfterTheWindowStoodOpenHoldsOnlyItsOwnSamples) {
  RunSteps({[] {
              if (!self->sim.PowerMode()) return false;
              // The ECU streams while nobody reads the port.
              self->sim.SendPowerScriptSamples(static_cast<int>(kStaleSamples));
              const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
              while (self->sim.PowerScriptIndex() < kStaleSamples && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
              EXPECT_EQ(self->sim.PowerScriptIndex(), kStaleSamples);
              EXPECT_TRUE(self->sim.WaitForOutputDrained(5000));
              EXPECT_EQ(portBytesTaken, 0u) << "nothing reads the port before Start Log";
              return PressStartLog();
            },
            [] {
              if (LoggingActive != 1) return false;
              StopPowerLoggingWindowTimer();
              EXPECT_TRUE(self->sim.WaitForLine("Reset Timer", 2000));
              // "PM on" and "Reset Timer" started the ECU's run again, sample by sample.
              for (std::size_t k = 0; k < self->script.size(); ++k) {
                if (!self->FeedOneSample()) {
                  ADD_FAILURE() << "sample " << k << " never came";
                  break;
                }
              }
              plat::test::ClickGadget(kStopLog);
              return true;
            },
            [] {
              if (LoggingActive != 0) return false;
              // The recording by its own offsets: every time from the new run's clock, from 0 on.
              const std::string b = self->Recorded();
              const int32_t records = Le32(b, 0);
              EXPECT_GT(records, 0);
              const std::size_t first = b.size() - 84u * static_cast<std::size_t>(std::max(records, 0));
              EXPECT_EQ(Le32(b, first + 80), 0) << "the first record is the new run's first sample";
              int32_t previous = 0;
              for (int32_t r = 0; r < records; ++r) {
                const int32_t t = Le32(b, first + 84u * static_cast<std::size_t>(r) + 80);
                EXPECT_GE(t, previous) << "record " << r + 1;
                previous = t;
              }
              EXPECT_EQ(previous, self->LastStamp());
              EXPECT_EQ(Le32(b, 4), self->LastStamp());
              return PlayTickedByTheTest();
            },
            [] {
              if (PlaybackRunning != 1) return false;
              for (int k = 0; k < 100000 && PlaybackRunning == 1; ++k) OnPowerLoggingWindowTimer();
              EXPECT_EQ(PlaybackRunning, 0);
              const PowerRun& run = ProgramPowerRun();
              // One sample for each of the new run's, none of the old one's.
              EXPECT_EQ(run.sampleCount, static_cast<int32_t>(self->script.size()));
              for (int32_t i = 1; i < run.sampleCount; ++i) {
                EXPECT_GT(run.At(kTimeSamples, i), run.At(kTimeSamples, i - 1)) << "sample " << i;
              }
              const int64_t expected = test::ScriptedRunTimeMs(self->script, 1000, kStepMs);
              EXPECT_GT(expected, 0);
              EXPECT_EQ(run.marks[2].passed, 1);
              EXPECT_EQ(run.marks[2].timeMs - run.start.timeMs, expected);
              RefreshPowerRunTimeTexts();
              EXPECT_EQ(plat::GetGadgetText(kZeroTo100Text), FormatPowerValue(expected, 3));
              RefreshPowerLoggingStatusLogTime();
              EXPECT_EQ(plat::GetStatusBarText(kPowerStatusBar, 2),
                        "Log Time: " + FormatPowerValue(self->LastStamp(), 3) + " sec");
              EXPECT_TRUE(plat::SaveWindowPng(
                  PowerLoggingWindowNo, ShotPath("power_start_log_trigger_" + std::to_string(self->GetParam()) + ".png")));
              plat::test::ClickGadget(kExit);
              return true;
            }});
}

INSTANTIATE_TEST_SUITE_P(TriggerOnAndOff, PowerStartLogTest, ::testing::Values(1, 0));

}  // namespace
}  // namespace k29
