// The data logging window: its duty and lambda rules, the file-name rule of "Load Data",
// recording and playback through the window's own handlers and timer (times, steps, pause,
// slow, the export at "Stop"), the channel popup, and the window end to end from the
// launcher against the simulated ECU.
#include "logging/data_logging_window.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/calibration.h"
#include "core/printing.h"
#include "core/program_state.h"
#include "core/startup.h"
#include "core/window_loop.h"
#include "ecu-sim/ecu_sim.h"
#include "ecu-sim/usb_logger.h"
#include "ecu_link/connection_supervisor.h"
#include "ecu_link/link_state.h"
#include "ecu_link/live_values.h"
#include "ecu_link/receiver.h"
#include "logging/chart_backgrounds.h"
#include "logging/csv_log_export.h"
#include "logging/data_log_graphs.h"
#include "logging/log_channels.h"
#include "logging/log_file.h"
#include "logging/log_file_io.h"
#include "logging/log_session.h"
#include "logging/logging_state.h"
#include "logging/usb_log.h"
#include "platform/test_hooks.h"
#include "platform/ui.h"
#include "logging/log_test_support.h"
#include "support/ecu_port_lines.h"
#include "support/mark_contrast.h"
#include "support/program_fixture.h"
#include "support/sim_program_fixture.h"
#include "tuning/tuning_loop.h"

namespace k29 {
namespace {

using test::Le32;

// A LogFile read by its own offsets: two longs, four text lines, the calibration block;
// records of `recordBytes` fill the file from the end of the header (whose last long is
// its own end offset).
struct ReadLog {
  int32_t count = 0;
  int32_t duration = 0;
  std::vector<std::string> lines;   // title, time, date, car
  std::size_t calibrationAt = 0;
  std::size_t firstRecord = 0;
  std::vector<std::string> records;
};

ReadLog ReadLogBytes(const std::string& b, std::size_t recordBytes) {
  ReadLog log;
  log.count = Le32(b, 0);
  log.duration = Le32(b, 4);
  std::size_t at = 8;
  for (int k = 0; k < 4; ++k) {
    const std::size_t end = b.find("\r\n", at);
    if (end == std::string::npos) return log;
    log.lines.push_back(b.substr(at, end - at));
    at = end + 2;
  }
  log.calibrationAt = at;
  if (b.size() < recordBytes * static_cast<std::size_t>(log.count)) return log;
  log.firstRecord = b.size() - recordBytes * static_cast<std::size_t>(log.count);
  for (std::size_t r = log.firstRecord; r + recordBytes <= b.size(); r += recordBytes)
    log.records.push_back(b.substr(r, recordBytes));
  return log;
}

// Records of firmware 31: 142 longs (137 above 29, else 131), the log time in long 130.
constexpr std::size_t kRecordBytes = 142 * 4;
constexpr std::size_t kTimeAt = 130 * 4;
std::size_t RecordBytesFor(int32_t firmware) { return 4u * (firmware > 30 ? 142u : firmware > 29 ? 137u : 131u); }

// ---- Rules -----------------------------------------------------------------------------------

TEST(DataLoggingRules, InjectorDutyOfThisWindow) {
  struct Case {
    int32_t injTime, openTime, rpm, duty;
  };
  const Case cases[] = {
      {800, 10, 6000, 40},             // ((800 + 10) x 10) / 100 / 2 = 40.5, truncated
      {800, 10, 0, 0},
      {0, 10, 6000, 0},
      {800, 10, 700000, 0},            // 600000 / 700000 is 0: no period to divide by
      {800, 10, 600000, 4050},         // no upper limit
      {100, 0, 3000, 2},               // 1000 / 200 / 2
      {INT_MAX, INT_MAX, 600000, INT_MAX},   // saturated, not wrapped
      {-5, 10, 6000, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DataLoggingInjectorDuty(c.injTime, c.openTime, c.rpm), c.duty) << c.injTime << "/" << c.rpm;
}

TEST(DataLoggingRules, LambdaPercentWhileRecording) {
  EXPECT_EQ(DataLoggingLambdaPercent(25, 500, 20), 5);
  EXPECT_EQ(DataLoggingLambdaPercent(-7, 300, 20), -2);
  EXPECT_EQ(DataLoggingLambdaPercent(-7, 300, 21), -7);
  EXPECT_EQ(DataLoggingLambdaPercent(25, 0, 20), 0);
  EXPECT_EQ(DataLoggingLambdaPercent(25, -3, 31), 0);
  EXPECT_EQ(DataLoggingLambdaPercent(INT_MAX, 1, 10), INT_MAX);
}

TEST(DataLoggingRules, LoadDataNameRule) {
  const std::pair<const char*, bool> cases[] = {
      {"/base/tune_3.log", true},  {"/base/", false},         {"", false},
      {"/base/a\"b.log", false},   {"/base/a*b.log", false},  {"/base/a?.log", false},
      {"/base/a<b>.log", false},   {"/base/a|b.log", false},  {"/base/a:b.log", false},
      {"/base/a\x01.log", false},  {"/base/weird name.log", true},
  };
  for (const auto& [path, valid] : cases) {
    logFileName = "before.log";
    EXPECT_EQ(ChooseDataLogFile(path), valid) << path;
    if (valid) {
      EXPECT_EQ(logFolder, "/base/");
    } else {
      EXPECT_EQ(logFileName, "") << path;
    }
  }
  ASSERT_TRUE(ChooseDataLogFile("/base/tune_3.log"));
  EXPECT_EQ(logFileName, "tune_3.log");
  logFileName.clear();
}

// ---- The window with its handlers and timer --------------------------------------------------

class DataLoggingWindowTest : public testing::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    int argc = 0;
    plat::InitToolkit(argc, nullptr);
    plat::test::EnableHeadlessDialogs(true);
    InitLogChannelRecords();
    SetStartupLogSlots();
    DrawChartBackgroundImages();
    for (auto& on : DataLoggingSlotOn) on = 1;
    BaseFolder = Base();
    mapFileStem = "tune";
    mapFileName = "tune.map";
    firmwareVersion = 31;
    injectorOpenTime = 10;
    Live = LiveValues{};
    logTimeMs = 0;
    logFileName.clear();
    logFolder.clear();
    LoggingActive = PlaybackRunning = PlaybackPaused = PlaybackStepCount = 0;
    PlaybackSlow = SlowPlaybackTick = 0;
    UsbLogPlaying = 0;
    EcuConnected = 0;
    EcuHasClock = 0;
    PrintRequest = 0;
    CurrentWindow = DataLoggingWindowNo;
    ASSERT_NE(OpenDataLoggingWindow(), 0);
    BeginDataLoggingWindow();
    // The test ticks itself: a real tick inside a slow layer call would add a record.
    timerStarted = plat::IsWindowTimer(DataLoggingWindowNo, kDataLoggingTimer);
    plat::RemoveWindowTimer(DataLoggingWindowNo, kDataLoggingTimer);
  }
  bool timerStarted = false;
  void TearDown() override {
    if (plat::IsWindow(DataLoggingWindowNo)) {
      EndDataLoggingWindow();
      plat::CloseWindow(DataLoggingWindowNo);
    }
    LogFile1.Close();
    logFileName.clear();
    Live = LiveValues{};
    ProgramTest::TearDown();
  }
  static bool Enabled(int gadget) { return !plat::IsGadgetDisabled(gadget); }
  static void Press(int gadget) { OnDataLoggingGadget(gadget); }
  // Records `n` ticks with the engine at 3000 + tick rpm.
  static void RecordTicks(int n) {
    for (int i = 0; i < n; ++i) {
      Live.engineRpm = 3000 + i;
      OnDataLoggingWindowTimer();
    }
  }
  ReadLog Recorded(const std::string& name) const { return ReadLogBytes(ReadFile(Base() + name), kRecordBytes); }
  std::vector<std::string> CsvLines(const std::string& path) const {
    std::vector<std::string> lines;
    const std::string text = ReadFile(path);
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = text.find("\r\n", at);
      if (end == std::string::npos) break;
      lines.push_back(text.substr(at, end - at));
      at = end + 2;
    }
    return lines;
  }
};

TEST_F(DataLoggingWindowTest, OpensWithItsCaptionsAndNothingToPlay) {
  EXPECT_EQ(plat::GetWindowTitle(DataLoggingWindowNo), "  Data Logging Window");
  EXPECT_EQ(plat::WindowWidth(DataLoggingWindowNo), 800);
  EXPECT_EQ(plat::GetGadgetText(kDlSpan), "15 sec");
  EXPECT_EQ(plat::GetGadgetText(kDlSlow), "Play slow");
  EXPECT_EQ(plat::GetGadgetText(kDlPlayData), "PLay Data");
  EXPECT_EQ(plat::GetGadgetText(kLogSlotGadgets[3].channelButton), "km/h");
  EXPECT_EQ(plat::GetGadgetText(kLogSlotGadgets[14].channelButton), "Knock peak");
  for (int g : {kDlPlayData, kDlSlow, kDlStop, kDlSpan, kDlStep}) EXPECT_FALSE(Enabled(g)) << g;
  for (int g : {kDlStartLog, kDlStopLog, kDlLoadData, kDlClear, kDlExit}) EXPECT_TRUE(Enabled(g)) << g;
  EXPECT_TRUE(timerStarted);
  EXPECT_EQ(plat::GetGadgetState(1627), 99) << "the face images until the graphs are first cleared";
  EXPECT_EQ(plat::GetGadgetState(1646), 100);
  const std::string dir = std::filesystem::temp_directory_path() / "k29-shots";
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(plat::SaveWindowPng(DataLoggingWindowNo, dir + "/data_logging_open.png"));
  EXPECT_EQ(plat::GetGadgetState(kLogSlotGadgets[7].checkBox), 1);
  // The check box stores its state in the slot's flag.
  plat::SetGadgetState(kLogSlotGadgets[7].checkBox, 0);
  Press(kLogSlotGadgets[7].checkBox);
  EXPECT_EQ(DataLoggingSlotOn[7], 0);
  // Span and slow toggle their captions.
  Press(kDlSpan);
  EXPECT_EQ(logSpanFactor, 4);
  EXPECT_EQ(plat::GetGadgetText(kDlSpan), "30 sec");
  Press(kDlSpan);
  EXPECT_EQ(logSpanFactor, 2);
  Press(kDlSlow);
  EXPECT_EQ(PlaybackSlow, 1);
  EXPECT_EQ(plat::GetGadgetText(kDlSlow), "Play fast");
  // "Setup" does nothing; "Exit" and the two keys end the loop.
  EXPECT_FALSE(OnDataLoggingGadget(kDlSetup));
  EXPECT_TRUE(OnDataLoggingGadget(kDlExit));
  EXPECT_TRUE(OnDataLoggingMenu(2532));
  EXPECT_TRUE(OnDataLoggingMenu(2533));
}

// Each slot's box is filled with the legend colour of its place in the field (dark purple,
// blue, red, green) and shows its tick against it, black label or white.
TEST_F(DataLoggingWindowTest, EveryTickedSlotBoxShowsItsTickOnItsLegendColour) {
  constexpr uint32_t kLegend[] = {0x400040, 0xFF0000, 0x0000FF, 0x008000};
  constexpr int kShot = 2700;
  for (int k = 1; k <= kLogSlotCount; ++k) EXPECT_EQ(plat::GetGadgetState(kLogSlotGadgets[k].checkBox), 1) << k;
  ASSERT_TRUE(plat::GrabWindowImage(DataLoggingWindowNo, kShot));
  for (int k = 1; k <= kLogSlotCount; ++k) {
    const int box = kLogSlotGadgets[k].checkBox;
    SCOPED_TRACE("slot " + std::to_string(k));
    const testing::MarkReading tick = testing::ReadMark(kShot, box);
    EXPECT_EQ(tick.fill, kLegend[(k - 1) % 4]) << tick.Describe();
    EXPECT_GE(tick.markPixels, testing::kMarkPixels) << tick.Describe();
  }
  // An empty box shows nothing the measure takes for a tick.
  plat::SetGadgetState(kLogSlotGadgets[1].checkBox, 0);
  plat::SetGadgetState(kLogSlotGadgets[2].checkBox, 0);
  ASSERT_TRUE(plat::GrabWindowImage(DataLoggingWindowNo, kShot));
  EXPECT_EQ(testing::ReadMark(kShot, kLogSlotGadgets[1].checkBox).markPixels, 0);
  EXPECT_EQ(testing::ReadMark(kShot, kLogSlotGadgets[2].checkBox).markPixels, 0);
}

TEST_F(DataLoggingWindowTest, OfflineRecordingTakesATenthOfASecondATick) {
  Press(kDlStep);   // before anything is played: nothing is pending
  EXPECT_EQ(PlaybackStepCount, 0);
  Live.injTime = 800;
  Press(kDlStartLog);
  ASSERT_EQ(LoggingActive, 1);
  EXPECT_EQ(logFileName, "tune_1.log");
  for (int g : {kDlLoadData, kDlPlayData, kDlSlow, kDlStop, kDlStartLog, kDlSpan, kDlStep})
    EXPECT_FALSE(Enabled(g)) << g;
  Live.engineRpm = 6000;
  OnDataLoggingWindowTimer();
  EXPECT_EQ(Live.injDutyPercent, 40);
  RecordTicks(2);
  EXPECT_EQ(plat::GetStatusBarText(3, 2), "Time: 0.3 sec");
  Press(kDlStopLog);
  EXPECT_EQ(LoggingActive, 0);
  for (int g : {kDlLoadData, kDlPlayData, kDlSlow, kDlStop, kDlStartLog, kDlSpan}) EXPECT_TRUE(Enabled(g)) << g;
  EXPECT_FALSE(Enabled(kDlStep));

  const ReadLog log = Recorded("tune_1.log");
  EXPECT_EQ(log.count, 3);
  EXPECT_EQ(log.duration, 300);
  ASSERT_EQ(log.lines.size(), 4u);
  EXPECT_EQ(log.lines[0], "K29 Log File");
  ASSERT_EQ(log.records.size(), 3u);
  EXPECT_EQ(Le32(ReadFile(Base() + "tune_1.log"), log.firstRecord - 4), static_cast<int32_t>(log.firstRecord));
  for (int r = 0; r < 3; ++r) EXPECT_EQ(Le32(log.records[static_cast<size_t>(r)], kTimeAt), 100 * (r + 1)) << r;

  // The next recording takes the next name.
  Press(kDlStartLog);
  EXPECT_EQ(logFileName, "tune_2.log");
  Press(kDlStopLog);
}

// The ECU clock reaches the program in "lf1" lines: seconds and milliseconds, five digits
// each. "Reset Timer" restarts it from 0, but lines already on their way still carry the
// clock of before: the recording stores nothing until a line shows a clock below the one
// before the reset, and its times then count from the restart and never run back.
TEST_F(DataLoggingWindowTest, ConnectedRecordingFollowsTheEcuClockFromStartLog) {
  EcuConnected = 1;
  EcuHasClock = 1;
  DispatchEcuLine("lf10098700654");
  ASSERT_EQ(Live.ecuTimeMs, 987654);
  Press(kDlStartLog);   // "Reset Timer": the ECU clock restarts at 0
  ASSERT_EQ(LoggingActive, 1);
  EXPECT_EQ(Live.ecuTimeMs, 0);
  // Still on their way: two lines of the old run, the second exactly at the old clock.
  for (const char* old : {"lf10098700745", "lf10098700654"}) {
    DispatchEcuLine(old);
    OnDataLoggingWindowTimer();
    EXPECT_EQ(Live.ecuTimeMs, 0) << old;
    EXPECT_EQ(LogPlayRecordCounter, 0) << old;
  }
  // The new run's lines: every tick stores from the first on.
  for (const char* line : {"lf10000000090", "lf10000000185", "lf10000000260"}) {
    DispatchEcuLine(line);
    OnDataLoggingWindowTimer();
  }
  Press(kDlStopLog);
  const ReadLog log = Recorded("tune_1.log");
  EXPECT_EQ(log.lines[0], "K29_RTC Log File");
  ASSERT_EQ(log.records.size(), 3u);
  EXPECT_EQ(Le32(log.records[0], kTimeAt), 90);
  EXPECT_EQ(Le32(log.records[1], kTimeAt), 185);
  EXPECT_EQ(Le32(log.records[2], kTimeAt), 260);
  EXPECT_EQ(log.count, 3);
  EXPECT_EQ(log.duration, 260);
}

// Without a line of the restarted clock the recording waits one second on the program's
// clock, no longer; what an old line carried is not taken as the new clock.
TEST_F(DataLoggingWindowTest, ConnectedRecordingWaitsASecondAtMostForTheRestartedClock) {
  EcuConnected = 1;
  plat::test::SetFakeClock(5000);
  DispatchEcuLine("lf10000300847");
  Press(kDlStartLog);
  DispatchEcuLine("lf10000300950");
  plat::test::SetFakeClock(5999);
  OnDataLoggingWindowTimer();
  EXPECT_EQ(LogPlayRecordCounter, 0);
  plat::test::SetFakeClock(6000);
  OnDataLoggingWindowTimer();
  EXPECT_EQ(LogPlayRecordCounter, 1);
  // From then on a line stores its clock, whatever it is.
  DispatchEcuLine("lf10000000120");
  OnDataLoggingWindowTimer();
  Press(kDlStopLog);
  const ReadLog log = Recorded("tune_1.log");
  ASSERT_EQ(log.records.size(), 2u);
  EXPECT_EQ(Le32(log.records[0], kTimeAt), 0);
  EXPECT_EQ(Le32(log.records[1], kTimeAt), 120);
  EXPECT_EQ(log.duration, 120);
}

TEST_F(DataLoggingWindowTest, PlaybackPausesStepsAndStopWritesTheExport) {
  Press(kDlStartLog);
  RecordTicks(5);
  Press(kDlStopLog);
  EndDataLoggingWindow();
  EcuHasClock = 1;   // as the ECU left it; the playback of a plain log clears it meanwhile
  BeginDataLoggingWindow();   // a new window session saves it
  plat::RemoveWindowTimer(DataLoggingWindowNo, kDataLoggingTimer);

  Live = LiveValues{};
  Press(kDlPlayData);
  ASSERT_EQ(PlaybackRunning, 1);
  EXPECT_EQ(EcuHasClock, 0);
  EXPECT_EQ(plat::GetGadgetText(kDlPlayData), "Pause");
  for (int g : {kDlStartLog, kDlStopLog, kDlLoadData, kDlSpan, kDlStep}) EXPECT_FALSE(Enabled(g)) << g;
  OnDataLoggingWindowTimer();
  EXPECT_EQ(logTimeMs, 100);
  EXPECT_EQ(Live.engineRpm, 3000);
  EXPECT_EQ(plat::GetGadgetText(kLogSlotGadgets[1].valueText), "3000");

  Press(kDlPlayData);   // pause
  EXPECT_EQ(plat::GetGadgetText(kDlPlayData), "Play Data");
  EXPECT_TRUE(Enabled(kDlStep));
  OnDataLoggingWindowTimer();
  EXPECT_EQ(logTimeMs, 100) << "paused: nothing read";
  Press(kDlStep);
  OnDataLoggingWindowTimer();
  EXPECT_EQ(logTimeMs, 200);
  EXPECT_EQ(Live.engineRpm, 3001);
  OnDataLoggingWindowTimer();
  EXPECT_EQ(logTimeMs, 200) << "one step, one record";

  Press(kDlPlayData);   // resume
  EXPECT_FALSE(Enabled(kDlStep));
  OnDataLoggingWindowTimer();
  EXPECT_EQ(logTimeMs, 300);

  Press(kDlStop);
  EXPECT_EQ(PlaybackRunning, 0);
  EXPECT_EQ(EcuHasClock, 1) << "restored";
  for (int g : {kDlStartLog, kDlStopLog, kDlLoadData, kDlPlayData, kDlSpan}) EXPECT_TRUE(Enabled(g)) << g;
  const std::vector<std::string> csv = CsvLines(Base() + "K29_1.csv");
  ASSERT_EQ(csv.size(), 6u);
  EXPECT_EQ(csv[0], ",tune_1.log," + logDateText + "," + logTimeText);
  EXPECT_EQ(csv[2], kCsvLogHeadings);
  EXPECT_EQ(csv[3].substr(0, 10), "10.0,0.0,0");
  EXPECT_NE(csv[3].find(",3000,"), std::string::npos);
  EXPECT_EQ(csv[4].substr(0, 5), "20.0,");
  EXPECT_EQ(csv[5].substr(0, 5), "30.0,");

  // A playback that runs to the end of its file writes no export at "Stop".
  Press(kDlPlayData);
  for (int i = 0; i < 7 && PlaybackRunning == 1; ++i) OnDataLoggingWindowTimer();
  EXPECT_EQ(PlaybackRunning, 0);
  EXPECT_EQ(plat::GetGadgetText(kDlPlayData), "Play Data");
  EXPECT_TRUE(Enabled(kDlStartLog));
  Press(kDlStop);
  EXPECT_FALSE(std::filesystem::exists(Base() + "K29_2.csv"));
}

TEST_F(DataLoggingWindowTest, ClosingFinishesARecordingAndWritesNoExport) {
  Press(kDlStartLog);
  RecordTicks(2);
  EndDataLoggingWindow();
  plat::CloseWindow(DataLoggingWindowNo);
  EXPECT_EQ(LoggingActive, 0);
  const ReadLog log = Recorded("tune_1.log");
  EXPECT_EQ(log.count, 2);
  EXPECT_EQ(log.duration, 200);

  ASSERT_NE(OpenDataLoggingWindow(), 0);
  BeginDataLoggingWindow();
  plat::RemoveWindowTimer(DataLoggingWindowNo, kDataLoggingTimer);
  EXPECT_TRUE(Enabled(kDlPlayData)) << "the log chosen before is kept";
  EXPECT_FALSE(Enabled(kDlStep));
  Press(kDlPlayData);
  OnDataLoggingWindowTimer();
  EndDataLoggingWindow();
  plat::CloseWindow(DataLoggingWindowNo);
  EXPECT_EQ(PlaybackRunning + PlaybackPaused, 0);
  EXPECT_FALSE(std::filesystem::exists(Base() + "K29_1.csv"));
}

// The disk fills during the fourth record: the recording stops at once, the file holds the
// header and three whole records counted in it, and the user is told once.
TEST_F(DataLoggingWindowTest, AFullDiskStopsTheRecordingWithItsWholeRecords) {
  Press(kDlStartLog);
  ASSERT_EQ(LoggingActive, 1);
  const std::size_t boxes = plat::test::AskedBoxes().size();
  SetLogDiskSpaceForTest(3 * kRecordBytes + 100, ENOSPC);
  ::testing::internal::CaptureStderr();
  RecordTicks(4);
  const bool stoppedAtOnce = LoggingActive == 0 && !LogFile1.IsOpen();
  RecordTicks(6);   // later ticks write nothing
  const std::string err = ::testing::internal::GetCapturedStderr();
  SetLogDiskSpaceForTest(-1, 0);
  EXPECT_TRUE(stoppedAtOnce);
  EXPECT_EQ(LoggingActive, 0);
  test::ExpectOneBoxSince(boxes, "Error Log File", "Error writing Log File, the recording is stopped");
  EXPECT_EQ(err, "k29: Error writing Log File: " + Base() + "tune_1.log: No space left on device\n");
  for (int g : {kDlLoadData, kDlPlayData, kDlSlow, kDlStop, kDlStartLog, kDlSpan}) EXPECT_TRUE(Enabled(g)) << g;
  EXPECT_FALSE(Enabled(kDlStep));
  const std::string dir = std::filesystem::temp_directory_path() / "k29-shots";
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(plat::SaveWindowPng(DataLoggingWindowNo, dir + "/data_logging_disk_full.png"));

  const std::string bytes = ReadFile(Base() + "tune_1.log");
  const ReadLog log = Recorded("tune_1.log");
  EXPECT_EQ(log.count, 3);
  EXPECT_EQ(log.duration, 300);
  ASSERT_EQ(log.records.size(), 3u);
  EXPECT_EQ(Le32(bytes, log.firstRecord - 4), static_cast<int32_t>(log.firstRecord))
      << "the header and three whole records, nothing after them";
  for (int r = 0; r < 3; ++r) EXPECT_EQ(Le32(log.records[static_cast<size_t>(r)], kTimeAt), 100 * (r + 1)) << r;

  // With room again, the next recording runs as ever.
  Press(kDlStartLog);
  EXPECT_EQ(logFileName, "tune_2.log");
  RecordTicks(2);
  Press(kDlStopLog);
  EXPECT_EQ(Recorded("tune_2.log").count, 2);
  EXPECT_EQ(plat::test::AskedBoxes().size(), boxes + 1);
}

// The log file loses its name mid-recording (the file deleted, or the whole base folder):
// the next record write finds it and the recording ends as after a failed write, once told,
// with the window as after "Stop Log"; a "Stop Log" before the next record finds it too.
// Nothing of the lost file comes back.
TEST_F(DataLoggingWindowTest, ARecordingWhoseFileIsRemovedStopsAndSaysSo) {
  struct Case {
    const char* what;
    bool wholeFolder;
    bool stopAtOnce;  // "Stop Log" before the next tick
  };
  for (const Case& c : {Case{"the file", false, false}, Case{"the base folder", true, false},
                        Case{"the file, then Stop Log", false, true}}) {
    SCOPED_TRACE(c.what);
    std::filesystem::create_directories(Base());
    logFileName.clear();
    Press(kDlStartLog);
    ASSERT_EQ(LoggingActive, 1);
    ASSERT_EQ(logFileName, "tune_1.log");
    RecordTicks(3);
    if (c.wholeFolder) std::filesystem::remove_all(Base());
    else std::filesystem::remove(Base() + "tune_1.log");
    const std::size_t boxes = plat::test::AskedBoxes().size();
    ::testing::internal::CaptureStderr();
    if (c.stopAtOnce) Press(kDlStopLog);
    else RecordTicks(1);
    const bool stoppedAtOnce = LoggingActive == 0 && !LogFile1.IsOpen();
    RecordTicks(3);
    Press(kDlStopLog);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(stoppedAtOnce);
    test::ExpectOneBoxSince(boxes, "Error Log File", "Error writing Log File, the recording is stopped");
    EXPECT_EQ(err, "k29: Error writing Log File: " + Base() + "tune_1.log: the file was removed\n");
    for (int g : {kDlLoadData, kDlPlayData, kDlSlow, kDlStop, kDlStartLog, kDlSpan}) EXPECT_TRUE(Enabled(g)) << g;
    EXPECT_FALSE(Enabled(kDlStep));
    EXPECT_FALSE(std::filesystem::exists(Base() + "tune_1.log"));
  }
}

// A recording the program ends itself leaves in its header the time of the last whole record
// the file keeps, as "Stop Log" after that record would: a full disk cuts the fourth record
// and the header keeps the third's 300 ms; a file that lost its name took the fourth whole, and
// its header says 400 ms. The nameless file is read through a handle opened before.
TEST_F(DataLoggingWindowTest, ARecordingThatEndsItselfKeepsTheTimeOfItsLastWholeRecord) {
  struct Case {
    const char* what;
    bool removed;
    int32_t count;
    int32_t durationMs;
  };
  for (const Case& c : {Case{"a full disk", false, 3, 300}, Case{"a removed file", true, 4, 400}}) {
    SCOPED_TRACE(c.what);
    Press(kDlStartLog);
    ASSERT_EQ(LoggingActive, 1);
    const std::string path = Base() + logFileName;
    std::ifstream kept(path, std::ios::binary);
    RecordTicks(3);
    if (c.removed) std::filesystem::remove(path);
    else SetLogDiskSpaceForTest(100, ENOSPC);
    ::testing::internal::CaptureStderr();
    RecordTicks(1);
    ::testing::internal::GetCapturedStderr();
    SetLogDiskSpaceForTest(-1, 0);
    ASSERT_EQ(LoggingActive, 0);
    const std::string bytes{std::istreambuf_iterator<char>(kept), std::istreambuf_iterator<char>()};
    const ReadLog log = ReadLogBytes(bytes, kRecordBytes);
    EXPECT_EQ(log.count, c.count);
    EXPECT_EQ(log.duration, c.durationMs);
    ASSERT_EQ(log.records.size(), static_cast<std::size_t>(c.count));
    EXPECT_EQ(Le32(log.records.back(), kTimeAt), c.durationMs);
    EXPECT_EQ(Le32(bytes, log.firstRecord - 4), static_cast<int32_t>(log.firstRecord)) << "nothing after the records";
  }
}

// "Start Log" where no file can be made: under a name that is a file, not a folder, and on a
// disk without room for the header. Nothing is recorded or left behind, and the user is told.
TEST_F(DataLoggingWindowTest, StartLogThatCannotCreateItsFileSaysSo) {
  WriteFile(Base() + "plain-file", "x");
  struct Case {
    std::string folder;
    int64_t room;
    std::string reason;
  };
  for (const Case& c : {Case{Base() + "plain-file/", -1, "Not a directory"},
                        Case{Base(), 1000, "No space left on device"}}) {
    SCOPED_TRACE(c.reason);
    BaseFolder = c.folder;
    SetLogDiskSpaceForTest(c.room, ENOSPC);
    const std::size_t boxes = plat::test::AskedBoxes().size();
    ::testing::internal::CaptureStderr();
    Press(kDlStartLog);
    RecordTicks(3);
    const std::string err = ::testing::internal::GetCapturedStderr();
    SetLogDiskSpaceForTest(-1, 0);
    EXPECT_EQ(LoggingActive, 0) << c.reason;
    EXPECT_FALSE(LogFile1.IsOpen()) << c.reason;
    test::ExpectOneBoxSince(boxes, "Error Log File", "Error create Log File");
    EXPECT_EQ(err, "k29: Error create Log File: " + c.folder + "tune_1.log: " + c.reason + "\n");
    EXPECT_FALSE(std::filesystem::exists(c.folder + "tune_1.log")) << c.reason;
    for (int g : {kDlLoadData, kDlPlayData, kDlSlow, kDlStop, kDlStartLog, kDlSpan})
      EXPECT_TRUE(Enabled(g)) << g << " " << c.reason;
    EXPECT_FALSE(Enabled(kDlStep)) << c.reason;
  }
}

// The export at "Stop" cannot be written: the playback stops all the same, no file takes the
// export's name, the temporary file is gone, and the user is told.
TEST_F(DataLoggingWindowTest, AnExportThatCannotBeWrittenSaysSoAndLeavesNoFile) {
  Press(kDlStartLog);
  RecordTicks(5);
  Press(kDlStopLog);
  Press(kDlPlayData);
  ASSERT_EQ(PlaybackRunning, 1);
  RecordTicks(3);
  const std::size_t boxes = plat::test::AskedBoxes().size();
  SetLogDiskSpaceForTest(40, ENOSPC);
  ::testing::internal::CaptureStderr();
  Press(kDlStop);
  const std::string err = ::testing::internal::GetCapturedStderr();
  SetLogDiskSpaceForTest(-1, 0);
  EXPECT_EQ(PlaybackRunning + PlaybackPaused, 0);
  EXPECT_FALSE(LogFile1.IsOpen());
  for (int g : {kDlStartLog, kDlStopLog, kDlLoadData, kDlPlayData, kDlSpan}) EXPECT_TRUE(Enabled(g)) << g;
  test::ExpectOneBoxSince(boxes, "Error CSV File", "Error writing CSV File");
  EXPECT_EQ(err, "k29: Error writing CSV File: " + Base() + "K29_1.csv: No space left on device\n");
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(Base())) files.push_back(e.path().filename().string());
  EXPECT_EQ(files, std::vector<std::string>{"tune_1.log"}) << "neither the export nor its temporary file";
}

TEST_F(DataLoggingWindowTest, SlowPlaybackReadsEverySecondTick) {
  Press(kDlStartLog);
  RecordTicks(6);
  Press(kDlStopLog);
  Press(kDlSlow);
  Press(kDlPlayData);
  std::vector<int32_t> times;
  for (int i = 0; i < 4; ++i) {
    OnDataLoggingWindowTimer();
    times.push_back(logTimeMs);
  }
  EXPECT_EQ(times[1], 100);
  EXPECT_EQ(times[2], 100);
  EXPECT_EQ(times[3], 200);
  Press(kDlSlow);   // fast again: the next tick reads
  OnDataLoggingWindowTimer();
  EXPECT_EQ(logTimeMs, 300);
  Press(kDlStop);
}

TEST_F(DataLoggingWindowTest, StepBeforeAStartLogIsForgotten) {
  Press(kDlStartLog);
  RecordTicks(3);
  Press(kDlStopLog);
  Press(kDlPlayData);
  OnDataLoggingWindowTimer();
  Press(kDlPlayData);   // paused
  Press(kDlStep);
  Press(kDlStep);
  Press(kDlStop);
  EXPECT_EQ(PlaybackStepCount, 0);
  Press(kDlStartLog);
  RecordTicks(2);
  Press(kDlStopLog);
  EXPECT_EQ(Recorded("tune_2.log").count, 2) << "no pending step closed the recording";
}

TEST_F(DataLoggingWindowTest, LoadDataRefusesBadNamesAndReportsCorruptLogs) {
  plat::test::ScriptFileDialog("");   // cancelled
  Press(kDlLoadData);
  ASSERT_EQ(plat::test::AskedBoxes().size(), 1u);
  EXPECT_EQ(plat::test::AskedBoxes()[0].title, "Error Log File");
  EXPECT_EQ(plat::test::AskedBoxes()[0].text, "Error: incorrect Filename");
  EXPECT_EQ(logFileName, "");
  Press(kDlPlayData);   // no log: nothing happens
  EXPECT_EQ(PlaybackRunning, 0);
  EXPECT_EQ(plat::test::AskedBoxes().size(), 1u);

  WriteFile(Base() + "junk.log", std::string(8, '\0') + "Something else\r\nmore\r\n");
  plat::test::ScriptFileDialog(Base() + "junk.log");
  EcuConnected = 1;
  Press(kDlLoadData);
  EXPECT_EQ(logFileName, "junk.log");
  EXPECT_EQ(EcuConnected, 0);
  EXPECT_TRUE(Enabled(kDlPlayData));
  Press(kDlPlayData);
  ASSERT_EQ(plat::test::AskedBoxes().size(), 2u);
  EXPECT_EQ(plat::test::AskedBoxes()[1].text, "corrupt Log File");
  EXPECT_EQ(PlaybackRunning, 0);
  for (int g : {kDlLoadData, kDlPlayData, kDlStop, kDlSlow, kDlStartLog, kDlSpan}) EXPECT_TRUE(Enabled(g)) << g;

  // A chosen log that has gone is reported the same way and not created.
  plat::test::ScriptFileDialog(Base() + "gone.log");
  Press(kDlLoadData);
  Press(kDlPlayData);
  ASSERT_EQ(plat::test::AskedBoxes().size(), 3u);
  EXPECT_EQ(plat::test::AskedBoxes()[2].text, "corrupt Log File");
  EXPECT_FALSE(std::filesystem::exists(Base() + "gone.log"));
  ASSERT_EQ(plat::test::AskedDialogs().size(), 3u);
  EXPECT_EQ(plat::test::AskedDialogs()[0].title, "Load Log File");
  EXPECT_EQ(plat::test::AskedDialogs()[0].filter, "K29 Log File (*.log)|*.log|All (*.*)|*.*");
}

TEST_F(DataLoggingWindowTest, UsbLogPlaysFromItsFirstSampleAndKeepsTheMapFile) {
  ecusim::UsbLogContent usb;
  usb.carName = "USB Car";
  usb.mapFileName = "other.map";
  usb.records = ecusim::UsbLogRecordsFromModel(4, 5000, 100);
  ASSERT_TRUE(ecusim::WriteUsbLogFile(Base() + "usb.log", usb));
  plat::test::ScriptFileDialog(Base() + "usb.log");
  Press(kDlLoadData);
  Press(kDlPlayData);
  ASSERT_EQ(PlaybackRunning, 1);
  EXPECT_EQ(UsbLogPlaying, 1);
  EXPECT_EQ(logCarName, "USB Car");
  EXPECT_EQ(mapFileName, "tune.map");
  std::vector<int32_t> times;
  for (int i = 0; i < 6 && PlaybackRunning == 1; ++i) {
    OnDataLoggingWindowTimer();
    if (PlaybackRunning == 1) times.push_back(logTimeMs);
  }
  EXPECT_EQ(times, (std::vector<int32_t>{0, 100, 200, 300}));
}

TEST_F(DataLoggingWindowTest, ChannelButtonsOpenThePopupOnlyWhileIdle) {
  plat::test::ScriptPopupMenu(2733);
  Press(kLogSlotGadgets[4].channelButton);
  ASSERT_EQ(plat::test::ShownPopups().size(), 1u);
  EXPECT_EQ(plat::test::ShownPopups()[0].menu, 2565);
  EXPECT_TRUE(plat::IsMenuItemChecked(2565, 2746)) << "km/h sits in slot 3";
  EXPECT_FALSE(plat::IsMenuItemChecked(2565, 2743));
  EXPECT_EQ(selectedLogSlot, 4);
  OnDataLoggingMenu(2733);
  EXPECT_EQ(logSlots[4]->name, "Boost");
  EXPECT_EQ(plat::GetGadgetText(kLogSlotGadgets[4].channelButton), "Boost");
  OnDataLoggingMenu(2768);   // "HP" is no item of the popup
  EXPECT_EQ(logSlots[4]->name, "Boost");
  OnDataLoggingMenu(2774);
  EXPECT_EQ(logSlots[3]->name, "Load");
  EXPECT_EQ(plat::GetGadgetText(kLogSlotGadgets[14].channelButton), "Knock");
  EXPECT_EQ(plat::test::PlayedSounds(), (std::vector<int>{1, 1, 1}));

  // Help: the manual at this window's topic (without the page beside it, the manual itself).
  OnDataLoggingMenu(2696);
  EXPECT_EQ(HelpTopic, "Logging_Window.htm");
  ASSERT_FALSE(plat::test::OpenedDocuments().empty());
  EXPECT_NE(plat::test::OpenedDocuments().back().find("K29_Manual.chm"), std::string::npos);
  WriteFile(Base() + "Logging_Window.htm", "<html></html>");
  OnDataLoggingMenu(2696);
  EXPECT_NE(plat::test::OpenedDocuments().back().find("Logging_Window.htm"), std::string::npos);

  Press(kDlStartLog);
  Press(kLogSlotGadgets[4].channelButton);
  EXPECT_EQ(plat::test::ShownPopups().size(), 1u) << "not while recording";
  Press(kDlStopLog);
}

TEST_F(DataLoggingWindowTest, PrintscreenPrintsAtTheNextTick) {
  const std::string pdf = Base() + "print.pdf";
  plat::test::UsePdfPrinter(pdf, 4800, 6800, 600);
  Press(kDlPrintscreen);
  EXPECT_EQ(PrintRequest, 1);
  OnDataLoggingWindowTimer();
  EXPECT_EQ(PrintRequest, 0);
  ASSERT_EQ(plat::test::PrintedJobs().size(), 1u);
  EXPECT_EQ(plat::test::PrintedJobs()[0].images, 1);
}

TEST_F(DataLoggingWindowTest, PlaybackLooksFinished) {
  Press(kDlStartLog);
  for (int i = 0; i < 120; ++i) {
    Live.engineRpm = 2000 + 40 * i;
    Live.afr = 120 + (i % 30);
    Live.loadMv = 1000 + 30 * i;
    Live.vehicleSpeed = 10 * i;
    Live.boostKpa = 100 + i;
    Live.injTime = 300 + 5 * i;
    Live.ignTime = 10 + (i % 20);
    Live.knockPeak = 50 * (i % 40);
    OnDataLoggingWindowTimer();
  }
  Press(kDlStopLog);
  Press(kDlPlayData);
  for (int i = 0; i < 100; ++i) OnDataLoggingWindowTimer();
  const std::string dir = std::filesystem::temp_directory_path() / "k29-shots";
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(plat::SaveWindowPng(DataLoggingWindowNo, dir + "/data_logging_playback.png"));
  EXPECT_EQ(plat::GetGadgetText(kLogSlotGadgets[1].valueText), std::to_string(2000 + 40 * 99));
  Press(kDlStop);
}

// ---- End to end --------------------------------------------------------------------------------

class DataLoggingOverLiveLink : public testing::ProgramOnSimulatedEcuTest {
 protected:
  ecusim::EcuSimOptions SimOptions() const override {
    ecusim::EcuSimOptions options = ProgramOnSimulatedEcuTest::SimOptions();
    options.reply = reply;
    return options;
  }
  ecusim::Reply reply = ecusim::Reply::On;
};

// The ECU clock the stream carries up to "Start Log" (pinned at the simulator), and the two
// lines of that run that are still on their way when the ECU takes "Reset Timer".
constexpr int32_t kClockBeforeResetMs = 3847;
const std::vector<int32_t> kOldRunClock1 = {3, 950};   // 3950 ms
const std::vector<int32_t> kOldRunClock2 = {4, 52};    // 4052 ms

// The steps the test takes inside the window's loop, each when its moment has come.
struct Script {
  ecusim::EcuSim* sim = nullptr;
  int phase = 0;
  std::chrono::steady_clock::time_point mark;
  std::chrono::steady_clock::time_point startLogAt;
  std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  test::QuietLineWatch quiet;
  int32_t linesBefore = 0;
  int64_t ticksBefore = 0;
  int32_t recordsWhileHeld = -1;
  int32_t clockWhileHeld = -1;
  int64_t startToStopMs = 0;
  int32_t recordsPlayed = 0;
  bool sawWindow = false;
  bool pngSaved = false;
  std::string logName;
};
Script gScript;

// Phases 10 to 14: "Start Log" with two lines of the old clock still on their way. The
// stream runs with the clock pinned at kClockBeforeResetMs until the program has it, then
// stops; once everything sent has arrived, "Start Log"; when the ECU has taken
// "Reset Timer", the two old-run lines follow, and two ticks of the window pass after the
// program took them. Then the stream comes back with the ECU's restarted clock.
bool HoldOldClockLinesOverStartLog(Script& s) {
  ecusim::EcuSim& sim = *s.sim;
  switch (s.phase) {
    case 10:
      if (Live.ecuTimeMs != kClockBeforeResetMs) return false;
      sim.SetStreaming(false);
      s.quiet = test::QuietLineWatch{};
      s.phase = 11;
      return false;
    case 11:
      if (!s.quiet(sim.OutputPending())) return false;
      plat::test::ClickGadget(kDlStartLog);
      s.startLogAt = std::chrono::steady_clock::now();
      s.phase = 12;
      return false;
    case 12:
      if (!sim.WaitForLine("Reset Timer", 0)) return false;
      s.linesBefore = ReceivedLineCount;
      for (const auto& clock : {kOldRunClock1, kOldRunClock2}) {
        sim.SetLive("lf1", clock);
        sim.SendLine(sim.LiveLine("lf1"));
      }
      s.phase = 13;
      return false;
    case 13:
      if (ReceivedLineCount < s.linesBefore + 2) return false;
      s.ticksBefore = plat::test::TimerTicks(DataLoggingWindowNo);
      s.phase = 14;
      return false;
    case 14:
      if (plat::test::TimerTicks(DataLoggingWindowNo) < s.ticksBefore + 2) return false;
      s.recordsWhileHeld = LogPlayRecordCounter;
      s.clockWhileHeld = Live.ecuTimeMs;
      sim.ClearLive("lf1");
      sim.SetStreaming(true);
      return true;
    default:
      return false;
  }
}

void Drive() {
  using Clock = std::chrono::steady_clock;
  Script& s = gScript;
  if (Clock::now() > s.deadline && s.phase != 5) {
    // Something never came: end both loops so that the test reports instead of hanging.
    ADD_FAILURE() << "stuck in phase " << s.phase;
    s.phase = 5;
    plat::test::PressKey(DataLoggingWindowNo, plat::KeyEscape);
  }
  const auto elapsed = [&] { return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - s.mark).count(); };
  bool again = true;
  switch (s.phase) {
    case 0:   // the window is open: record
      if (CurrentWindow != DataLoggingWindowNo || EcuConnected != 1) break;
      s.sawWindow = plat::IsWindowTimer(DataLoggingWindowNo, kDataLoggingTimer);
      s.sim->SetLive("lf1", {kClockBeforeResetMs / 1000, kClockBeforeResetMs % 1000});
      s.phase = 10;
      break;
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
      if (HoldOldClockLinesOverStartLog(s)) {
        s.mark = Clock::now();
        s.phase = 1;
      }
      break;
    case 1:   // about three seconds later: stop
      if (elapsed() < 3000) break;
      plat::test::ClickGadget(kDlStopLog);
      s.startToStopMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - s.startLogAt).count();
      s.logName = logFileName;
      s.phase = 2;
      break;
    case 2:   // play it back
      if (LoggingActive != 0) break;
      plat::test::ClickGadget(kDlPlayData);
      s.mark = Clock::now();
      s.phase = 3;
      break;
    case 3:   // a picture during the playback, then "Stop"
      if (PlaybackRunning != 1 || csvLogRows.size() < 12) break;
      {
        const std::string dir = std::filesystem::temp_directory_path() / "k29-shots";
        std::filesystem::create_directories(dir);
        s.pngSaved = plat::SaveWindowPng(DataLoggingWindowNo, dir + "/data_logging_sim_playback.png");
      }
      s.recordsPlayed = static_cast<int32_t>(csvLogRows.size());
      plat::test::ClickGadget(kDlStop);
      s.phase = 4;
      break;
    case 4:   // F8's window closes with Escape, the launcher with F10
      if (PlaybackRunning != 0) break;
      plat::test::PressKey(DataLoggingWindowNo, plat::KeyEscape);
      s.phase = 5;
      break;
    case 5:
      if (plat::IsWindow(DataLoggingWindowNo)) break;
      plat::test::PressKey(LauncherWindowNo, plat::KeyF1 + 9);
      again = false;
      break;
  }
  if (again) plat::test::AtWait(0, Drive);
}

// Times of the records, in the order written.
std::vector<int32_t> RecordTimes(const ReadLog& log) {
  std::vector<int32_t> times;
  for (const std::string& r : log.records) times.push_back(Le32(r, kTimeAt));
  return times;
}

TEST_F(DataLoggingOverLiveLink, F8RecordsThreeSecondsAndPlaysThemBack) {
  ASSERT_TRUE(StartUp());
  ASSERT_EQ(EcuConnected, 1);
  gScript = Script{};
  gScript.sim = &sim_;
  plat::test::PressKey(LauncherWindowNo, plat::KeyF1 + 7);   // F8
  plat::test::AtWait(0, Drive);
  RunMainLoop();
  ASSERT_EQ(gScript.phase, 5);
  EXPECT_TRUE(gScript.sawWindow);
  EXPECT_TRUE(gScript.pngSaved);
  EXPECT_EQ(gScript.logName, mapFileStem + "_1.log");

  // The log by this test's own reading.
  const std::string bytes = ReadFile(Base() + gScript.logName);
  const ReadLog log = ReadLogBytes(bytes, RecordBytesFor(firmwareVersion));
  ASSERT_EQ(log.lines.size(), 4u);
  EXPECT_EQ(log.lines[0], "K29 Log File");
  EXPECT_GE(log.count, 20) << "about three seconds of 90-ms ticks";
  EXPECT_LE(log.count, 40);
  ASSERT_EQ(log.records.size(), static_cast<size_t>(log.count));
  for (int c = 0; c < 216; c += 17)
    EXPECT_EQ(Le32(bytes, log.calibrationAt + 4 * (1 + 6 * static_cast<size_t>(c))), sim_.Cell("inj", c)) << c;
  // While the two old-run lines came, nothing was stored and the clock stayed as the reset
  // left it.
  EXPECT_EQ(gScript.recordsWhileHeld, 0);
  EXPECT_EQ(gScript.clockWhileHeld, 0);
  // Times from the ECU's clock, restarted by "Reset Timer": from below the clock of before
  // the reset, rising, about 90 ms apart.
  const std::vector<int32_t> times = RecordTimes(log);
  ASSERT_FALSE(times.empty());
  EXPECT_GE(times.front(), 0);
  EXPECT_LT(times.front(), kClockBeforeResetMs);
  int32_t previous = -1;
  int rising = 0;
  for (const int32_t t : times) {
    EXPECT_GE(t, previous);
    rising += t > previous ? 1 : 0;
    previous = t;
  }
  EXPECT_GE(rising * 10, log.count * 8) << "most ticks see a new ECU time";
  EXPECT_EQ(log.duration, previous);
  // The ECU's clock ran from "Reset Timer", which the ECU took after the click.
  EXPECT_GE(previous, 2000);
  EXPECT_LE(previous, gScript.startToStopMs);

  // The export has a row per record shown.
  const std::string csv = ReadFile(Base() + "K29_1.csv");
  std::size_t rows = 0;
  for (std::size_t at = 0; (at = csv.find("\r\n", at)) != std::string::npos; at += 2) ++rows;
  EXPECT_EQ(rows, 3u + static_cast<std::size_t>(gScript.recordsPlayed));
  EXPECT_EQ(CurrentWindow, LauncherWindowNo);
}

// ---- "Start Log" after a lost link ------------------------------------------------------------

// The user's steps: "disconnect ECU" on the launcher, eight silent seconds (the link is
// lost), F8, "Start Log" (which sends "Reset Timer" and "K29 connect"), six seconds during
// which the first live line brings the reconnect's full read, "Stop Log". The program's
// millisecond clock follows the real one (the simulator's clock runs in real time), with the
// eight silent seconds added at once.
struct LostLinkRun {
  ecusim::EcuSim* sim = nullptr;
  int phase = 0;
  std::chrono::steady_clock::time_point clockAt = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point startLogAt;
  std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now() + std::chrono::seconds(40);
  test::QuietLineWatch quiet;
  int fullReadsBefore = 0;
  bool reconnected = false;
  int64_t startToStopMs = 0;
  std::string logName;
};
LostLinkRun gLostLink;

void DriveLostLink() {
  using Clock = std::chrono::steady_clock;
  LostLinkRun& r = gLostLink;
  const auto now = Clock::now();
  const auto passed = std::chrono::duration_cast<std::chrono::milliseconds>(now - r.clockAt);
  plat::test::AdvanceFakeClock(static_cast<int32_t>(passed.count()));
  r.clockAt += passed;
  if (now > r.deadline && r.phase < 5) {
    ADD_FAILURE() << "stuck in phase " << r.phase;
    r.phase = 5;
  }
  bool again = true;
  switch (r.phase) {
    case 0:   // connected and streaming: "disconnect ECU"
      if (CurrentWindow != LauncherWindowNo || EcuConnected != 1) break;
      plat::test::ClickGadget(3);
      r.phase = 1;
      break;
    case 1:   // the ECU took "K29 stop" and what it sent before has arrived: eight silent seconds
      if (!r.sim->WaitForLine("K29 stop", 0) || !r.quiet(r.sim->OutputPending())) break;
      plat::test::AdvanceFakeClock(8000);
      r.phase = 2;
      break;
    case 2:   // the link is lost: F8
      if (EcuConnected != 0 || ReconnectPending != 1) break;
      plat::test::PressKey(LauncherWindowNo, plat::KeyF1 + 7);
      r.phase = 3;
      break;
    case 3:   // the window is open: "Start Log"
      if (CurrentWindow != DataLoggingWindowNo) break;
      r.fullReadsBefore = r.sim->FullReadCount();
      plat::test::ClickGadget(kDlStartLog);
      r.startLogAt = now;
      r.phase = 4;
      break;
    case 4:   // six seconds later, back in the window after the read: "Stop Log"
      if (CurrentWindow != DataLoggingWindowNo || now - r.startLogAt < std::chrono::seconds(6)) break;
      r.reconnected = EcuConnected == 1 && r.sim->FullReadCount() > r.fullReadsBefore;
      plat::test::ClickGadget(kDlStopLog);
      r.startToStopMs = std::chrono::duration_cast<std::chrono::milliseconds>(now - r.startLogAt).count();
      r.logName = logFileName;
      r.phase = 5;
      break;
    case 5:   // the window closes with Escape, the launcher with F10
      if (LoggingActive != 0 || CurrentWindow != DataLoggingWindowNo) break;
      plat::test::PressKey(DataLoggingWindowNo, plat::KeyEscape);
      r.phase = 6;
      break;
    case 6:
      if (plat::IsWindow(DataLoggingWindowNo)) break;
      plat::test::PressKey(LauncherWindowNo, plat::KeyF1 + 9);
      again = false;
      break;
  }
  if (again) plat::test::AtWait(0, DriveLostLink);
}

// The simulator sends at the line's real rate, so that the reconnect's full read takes the
// seconds it takes on the wire.
class DataLoggingOverPacedLink : public DataLoggingOverLiveLink {
 protected:
  ecusim::EcuSimOptions SimOptions() const override {
    ecusim::EcuSimOptions options = DataLoggingOverLiveLink::SimOptions();
    options.paced = true;
    return options;
  }
};

// The records go on from the time without the ECU by the time that passed, through the read,
// into the ECU clock restarted by "Reset Timer": no time falls, and the header's duration is
// close to the time from "Start Log" to "Stop Log".
TEST_F(DataLoggingOverPacedLink, StartLogAfterALostLinkKeepsTimesThatNeverFall) {
  ASSERT_TRUE(StartUp());
  ASSERT_EQ(EcuConnected, 1);
  gLostLink = LostLinkRun{};
  gLostLink.sim = &sim_;
  plat::test::AtWait(0, DriveLostLink);
  RunMainLoop();
  ASSERT_EQ(gLostLink.phase, 6);
  EXPECT_TRUE(gLostLink.reconnected) << "the first live line brought a full read";
  const ReadLog log = ReadLogBytes(ReadFile(Base() + gLostLink.logName), RecordBytesFor(firmwareVersion));
  const std::vector<int32_t> times = RecordTimes(log);
  ASSERT_GE(times.size(), 20u);
  for (std::size_t i = 1; i < times.size(); ++i) EXPECT_GE(times[i], times[i - 1]) << "record " << i;
  EXPECT_EQ(log.duration, times.back());
  EXPECT_GE(log.duration, gLostLink.startToStopMs * 6 / 10);
  EXPECT_LE(log.duration, gLostLink.startToStopMs * 16 / 10);
}

class DataLoggingOverRtcLink : public DataLoggingOverLiveLink {
 protected:
  DataLoggingOverRtcLink() { reply = ecusim::Reply::RtcOn; }
};

TEST_F(DataLoggingOverRtcLink, AnEcuWithAClockGivesAnRtcLog) {
  ASSERT_TRUE(StartUp());
  ASSERT_EQ(EcuHasClock, 1);
  ASSERT_EQ(EcuConnected, 1);
  gScript = Script{};
  gScript.sim = &sim_;
  plat::test::PressKey(LauncherWindowNo, plat::KeyF1 + 7);
  plat::test::AtWait(0, Drive);
  RunMainLoop();
  ASSERT_EQ(gScript.phase, 5);
  const ReadLog log = ReadLogBytes(ReadFile(Base() + gScript.logName), RecordBytesFor(firmwareVersion));
  ASSERT_FALSE(log.lines.empty());
  EXPECT_EQ(log.lines[0], "K29_RTC Log File");
  EXPECT_EQ(EcuHasClock, 1) << "restored after the playback";
}

}  // namespace
}  // namespace k29
