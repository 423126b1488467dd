// The Log / Play strip as a user drives it over its caller, with the caller's timer stood in
// for by LogSessionTick calls: recording and every end of it, Load Data with its errors and
// USB logs' MAP files, playback with pause, seek, steps, slow play, stop and closing.
#include "logging/logplay_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "core/calibration.h"
#include "core/map_catalogue.h"
#include "core/map_file.h"
#include "core/program_state.h"
#include "core/startup.h"
#include "core/window_loop.h"
#include "ecu-sim/usb_logger.h"
#include "ecu_link/link_state.h"
#include "ecu_link/live_values.h"
#include "ecu_link/connection_supervisor.h"
#include "ecu_link/serial_port.h"
#include "live/display_slots.h"
#include "live/gauge_catalogue.h"
#include "logging/log_file.h"
#include "logging/log_file_io.h"
#include "logging/log_session.h"
#include "logging/logging_services.h"
#include "logging/logging_state.h"
#include "logging/usb_log.h"
#include "logging/window_script.h"
#include "platform/test_hooks.h"
#include "platform/ui.h"
#include "logging/log_test_support.h"
#include "support/program_fixture.h"
#include "support/started_program.h"
#include "support/pty_fixture.h"
#include "tuning/tuning_loop.h"
#include "tuning/tuning_window_timer.h"
#include "tuning/tuning_state.h"

namespace k29 {
namespace {

using test::Le32;

// Turns the platform's "disabled" query round, so a failed expectation reads as the button state a
// user would see.
bool Enabled(int gadget) { return !plat::IsGadgetDisabled(gadget); }
// One call stands for one timer tick of the caller. The result is a set of flags, so the tests
// mask it with kLogTickWrote, kLogTickRead, kLogTickRecordingEnded or kLogTickPlaybackEnded
// instead of comparing it whole.
int Tick() { return LogSessionTick(LogHost::TuningStrip, nullptr); }

// Tests queue steps on `script` first and then call Run, which blocks in the strip's own loop
// while the steps are played. A step usually ends with a click or key, and the next step checks
// its effect. The last step has to close the strip, or Run does not return.
class LogPlayWindowTest : public testing::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    // This sets TimerCorrection to 100, which makes a tick worth 10000 / 100 = 100 ms. The times
    // expected in the tests build on that.
    test::ResetLogSessionState(Base());
    carName = "Strip Car";
    LogPlayPlaybackOn = 0;
    // A single space is the "no log chosen" value; a cancelled Load Data is expected to leave the
    // same value.
    logFileName = " ";
    // Tall enough that the strip leaves its caller where it is. The low screen test overrides this
    // with 768.
    ScreenHeight = 1024;
    InitBarRecords();
    // At y = 300 the caller leaves room for the strip, which docks 130 higher, well clear of its
    // upper limit of y = 10.
    ASSERT_NE(plat::OpenWindow(TuningWindowNo, 100, 300, 800, 500, "tuning", 0), 0);
    CurrentWindow = TuningWindowNo;
  }
  void TearDown() override {
    // LogFile1 is shared by the whole program, so a test that stopped halfway must not hand an
    // open log to the next one.
    LogFile1.Close();
    Live = LiveValues{};
    ProgramTest::TearDown();
  }
  // A LogFile written directly: record i has rpm 2000 + i and the given time.
  void WriteLog(const std::string& name, const std::vector<int32_t>& times) {
    // Names are relative to the test's own folder and times are in milliseconds.
    test::WriteLogWithTimes(Base() + name, times);
  }
  // Record times start at 5000 and rise by 100. With 5 records the last is at 5400 and the log
  // lasts 400 ms, which the playback checks rely on.
  void WriteUsbLog(const std::string& name, const std::string& mapName, int records) {
    ecusim::UsbLogContent content;
    content.mapFileName = mapName;
    content.records = ecusim::UsbLogRecordsFromModel(records, 5000, 100);
    ASSERT_TRUE(ecusim::WriteUsbLogFile(Base() + name, content));
  }
  // Queues the click as a step of its own. The gadget number is captured by value because the step
  // runs long after this method has returned.
  void Click(int gadget) {
    script.Do([gadget] { plat::test::ClickGadget(gadget); });
  }
  // The answer is set before the click, since the button's handler opens the dialog and takes the
  // answer from there. An empty answer stands for a cancelled dialog.
  void Load(const std::string& answer) {
    script.Do([answer] {
      plat::test::ScriptFileDialog(answer);
      plat::test::ClickGadget(kLogPlayLoadButton);
    });
  }
  // Returns when the strip has closed. Finished() then catches a strip that closed early and left
  // steps, and so their checks, unplayed.
  void Run(int caller = TuningWindowNo) {
    script.Start();
    RunLogPlayWindow(caller);
    EXPECT_TRUE(script.Finished());
    EXPECT_FALSE(plat::IsWindow(LogPlayWindowNo));
  }
  // Returns the whole file as it is on disk, not just its header. Le32 at 0 then gives the record
  // count and at 4 the duration in ms.
  std::string Header(const std::string& name) { return ReadFile(Base() + name); }
  // Steps may capture locals of the test body by reference, because Run plays them before that
  // body ends.
  test::WindowScript script;
};

// One strip session goes through three ends of a recording: the stop button, the record limit and
// closing the strip. A new recording takes the next free number, so car_2, car_3 and car_4 follow
// the taken car_1.
TEST_F(LogPlayWindowTest, RecordingsEndWithCountAndDurationInTheHeader) {
  WriteFile(Base() + "car_1.log", "x");  // taken: the strip records into car_2.log first
  script.Do([this] {
    EXPECT_EQ(plat::GetWindowTitle(LogPlayWindowNo), "   Log / Play Data");
    EXPECT_EQ(plat::WindowX(LogPlayWindowNo), plat::WindowX(TuningWindowNo));
    EXPECT_EQ(plat::WindowY(LogPlayWindowNo), plat::WindowY(TuningWindowNo) - 130);
    EXPECT_TRUE(Enabled(kLogPlayLoadButton));
    EXPECT_TRUE(Enabled(kLogPlayStartLogButton));
    EXPECT_TRUE(Enabled(kLogPlayStopButton));
    EXPECT_FALSE(Enabled(kLogPlayPlayButton));
    EXPECT_FALSE(Enabled(kLogPlaySlowButton));
    EXPECT_FALSE(Enabled(kLogPlayStepPlusButton));
    EXPECT_FALSE(Enabled(kLogPlayStepMinusButton));
    plat::test::ClickGadget(kLogPlayStartLogButton);
  });
  script.Do([] {
    EXPECT_EQ(LoggingActive, 1);
    EXPECT_EQ(logFileName, "car_2.log");
    // rfind with position 0 tests for a prefix. The date and time after it vary from run to run,
    // so the car name is looked for separately, anywhere in the title.
    EXPECT_EQ(plat::GetWindowTitle(LogPlayWindowNo).rfind("Logfile: car_2.log  Date: ", 0), 0u);
    EXPECT_NE(plat::GetWindowTitle(LogPlayWindowNo).find("  Car Data : Strip Car"), std::string::npos);
    EXPECT_FALSE(Enabled(kLogPlayLoadButton));
    EXPECT_FALSE(Enabled(kLogPlayPlayButton));
    EXPECT_FALSE(Enabled(kLogPlayStartLogButton));
    for (int i = 0; i < 3; ++i) Tick();
    EXPECT_EQ(plat::GetGadgetText(kLogPlayTimeText), "0.30 sec");  // 3 records x 10000 / 100 ms
    const std::filesystem::path shots = std::filesystem::temp_directory_path() / "k29-shots";
    std::filesystem::create_directories(shots);
    // The picture is for looking at; the test checks just that it could be saved. The folder is
    // created first because the save needs it to exist.
    EXPECT_TRUE(plat::SaveWindowPng(LogPlayWindowNo, (shots / "logplay_recording.png").string()));
    plat::test::ClickGadget(kLogPlayStopLogButton);
  });
  script.Do([this] {
    EXPECT_EQ(LoggingActive, 0);
    const std::string h = Header("car_2.log");
    EXPECT_EQ(Le32(h, 0), 3);
    // The three records carry 0, 100 and 200 ms. The header holds the log time after the last one,
    // 300, and not that record's own time.
    EXPECT_EQ(Le32(h, 4), 300);
    for (int g : {kLogPlayLoadButton, kLogPlayPlayButton, kLogPlayStopButton, kLogPlaySlowButton,
                  kLogPlayStartLogButton})
      EXPECT_TRUE(Enabled(g)) << g;
    plat::test::ClickGadget(kLogPlayStartLogButton);
  });
  // The record limit: the record that takes the count past 36000 ends the recording.
  script.Do([this] {
    EXPECT_EQ(logFileName, "car_3.log");
    Tick();
    // Moves the counter to the limit instead of ticking through an hour of 100 ms records. The
    // next tick writes a record, takes the counter to 36001 and ends the recording.
    LogPlayRecordCounter = 36000;
    EXPECT_NE(Tick() & kLogTickRecordingEnded, 0);
    EXPECT_EQ(LoggingActive, 0);
    // Two ticks wrote to this file, yet the header says 36001: the count comes from
    // LogPlayRecordCounter and not from the file's size.
    EXPECT_EQ(Le32(Header("car_3.log"), 0), 36001);
    EXPECT_TRUE(Enabled(kLogPlayLoadButton));
    // Unlike the ends checked with ExpectTheStripAsAfterStopLog, reaching the limit leaves the
    // track bar enabled.
    EXPECT_TRUE(Enabled(kLogPlayTrackBar));
    plat::test::ClickGadget(kLogPlayStartLogButton);
  });
  // Closing the strip ends the third recording.
  script.Do([] {
    EXPECT_EQ(logFileName, "car_4.log");
    Tick();
    Tick();
    plat::test::PressKey(LogPlayWindowNo, plat::KeyEscape);
  });
  Run();
  EXPECT_EQ(LoggingActive, 0);
  // Read after Run, because the header is completed while the strip closes. Two ticks give 2
  // records and 200 ms.
  EXPECT_EQ(Le32(Header("car_4.log"), 0), 2);
  EXPECT_EQ(Le32(Header("car_4.log"), 4), 200);
  // Closing has to give the current window back to the caller, whose own loop carries on from
  // there.
  EXPECT_EQ(CurrentWindow, TuningWindowNo);
}

// "Start Log" where the folder is a file: the strip says so and shows its buttons as after
// "Stop Log"; nothing records.
TEST_F(LogPlayWindowTest, StartLogThatCannotCreateItsFileSaysSo) {
  // A path that goes through a plain file fails with "Not a directory" for any user. A folder
  // without write permission would not do, as a superuser could still write there.
  WriteFile(Base() + "plain-file", "x");
  BaseFolder = Base() + "plain-file/";
  // Static, so that lambdas without captures can use it and the value lasts from one step to the
  // next and past Run.
  static std::size_t boxes = 0;
  script.Do([] {
    // Taken before the click, so that just the boxes this attempt causes are counted. Capturing
    // stderr also starts before the click and ends in the next step, once the loop has handled it.
    boxes = plat::test::AskedBoxes().size();
    ::testing::internal::CaptureStderr();
    plat::test::ClickGadget(kLogPlayStartLogButton);
  });
  script.Do([this] {
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "k29: Error create Log File: " + Base() + "plain-file/car_1.log: Not a directory\n");
    test::ExpectOneBoxSince(boxes, "Error Log File", "Error create Log File");
    EXPECT_EQ(LoggingActive, 0);
    // A tick after the failed start must not write: LogFile1 has no file behind it.
    EXPECT_EQ(Tick() & kLogTickWrote, 0);
    for (int g : {kLogPlayLoadButton, kLogPlayPlayButton, kLogPlayStopButton, kLogPlaySlowButton,
                  kLogPlayStartLogButton, kLogPlayStopLogButton})
      EXPECT_TRUE(Enabled(g)) << g;
    for (int g : {kLogPlayStepPlusButton, kLogPlayStepMinusButton, kLogPlayTrackBar}) EXPECT_FALSE(Enabled(g)) << g;
    plat::test::ClickGadget(kLogPlayCloseButton);
  });
  Run();
  // Closing the strip afterwards must not report the failure a second time.
  EXPECT_EQ(plat::test::AskedBoxes().size(), boxes + 1);
}

TEST_F(LogPlayWindowTest, LoadPlayPauseSeekStepAndCloseWhilePaused) {
  EcuHasClock = 1;  // written by an ECU with a clock: an RTC log
  // Records 0 to 4 get rpm 2000 to 2004, so an rpm tells which record was read. Records 1 and 2
  // share the time 100 on purpose.
  WriteLog("run.log", {0, 100, 100, 200, 300});
  // Back to 0, so that the 1 expected after loading can come from nothing but the log.
  EcuHasClock = 0;
  Load(Base() + "run.log");
  script.Do([this] {
    ASSERT_FALSE(plat::test::AskedDialogs().empty());
    EXPECT_EQ(plat::test::AskedDialogs().back().title, "Load Log File");
    EXPECT_EQ(plat::test::AskedDialogs().back().filter, "K29 Log File (*.log)|*.log|All (*.*)|*.*");
    EXPECT_EQ(plat::test::AskedDialogs().back().startPath, Base());
    EXPECT_EQ(plat::GetWindowTitle(LogPlayWindowNo),
              LogPlayTitle("run.log", logDateText, logTimeText, "Strip Car"));
    EXPECT_EQ(plat::GetGadgetText(kLogPlayDurationText), " 0.30 sec");
    EXPECT_EQ(plat::GetGadgetText(kLogPlayTimeText), " 0.0 sec");
    EXPECT_EQ(Live.engineRpm, 2000);  // the first record is loaded
    EXPECT_EQ(EcuHasClock, 1);
    // Loading reads the header and the first record and closes the file again; it is open again
    // during playback.
    EXPECT_FALSE(LogFile1.IsOpen());
    EXPECT_TRUE(Enabled(kLogPlayPlayButton));
    plat::test::ClickGadget(kLogPlayPlayButton);
  });
  script.Do([] {
    EXPECT_EQ(plat::GetGadgetText(kLogPlayPlayButton), "Pause");
    EXPECT_FALSE(Enabled(kLogPlayLoadButton));
    EXPECT_FALSE(Enabled(kLogPlayStartLogButton));
    EXPECT_EQ(LogPlayPlaybackOn, 1);
    std::vector<int32_t> rpm;
    // Tick 1 shows record 0 and tick 2 record 1, at 100 ms. Tick 3 passes record 2, also at 100
    // ms, and ends on record 3 at 200 ms, so rpm 2002 is not seen after a tick.
    for (int i = 0; i < 3; ++i) {
      Tick();
      rpm.push_back(Live.engineRpm);
    }
    // Two records of one time play in one tick.
    EXPECT_EQ(rpm, (std::vector<int32_t>{2000, 2001, 2003}));
    EXPECT_EQ(plat::GetGadgetText(kLogPlayTimeText), " 0.20 sec");
    plat::test::ClickGadget(kLogPlayPlayButton);  // pause
  });
  script.Do([] {
    EXPECT_EQ(plat::GetGadgetText(kLogPlayPlayButton), "Play Data");
    EXPECT_TRUE(Enabled(kLogPlayTrackBar));
    EXPECT_TRUE(Enabled(kLogPlayStepPlusButton));
    // While paused, a tick must leave the log position alone, or the seek and the steps below
    // would start from the wrong record.
    EXPECT_EQ(Tick() & kLogTickRead, 0);
    plat::test::ChangeGadgetState(kLogPlayTrackBar, 20);
  });
  script.Do([] {
    // 20 * 5 / 100 = 1 is the index of the next record to read, counted from 0. The time shown is
    // worked out from the duration, 20 * 300 / 100 = 60 ms, and not from that record's own 100 ms.
    EXPECT_EQ(LogPlayRecordCounter, 1);                                 // 20 % of 5 records
    EXPECT_EQ(plat::GetGadgetText(kLogPlayTimeText), " 0.06 sec");     // 20 % of 300 ms
    plat::test::ClickGadget(kLogPlayStepPlusButton);
  });
  script.Do([] {
    // The step lets one record through although playback is still paused. After the seek to index
    // 1 that is the record with rpm 2001.
    EXPECT_NE(Tick() & kLogTickRead, 0);
    EXPECT_EQ(Live.engineRpm, 2001);
    Tick();
    EXPECT_EQ(PlaybackStepCount, 0);
    plat::test::ClickGadget(kLogPlaySlowButton);
  });
  script.Do([] {
    EXPECT_EQ(plat::GetGadgetText(kLogPlaySlowButton), "Play fast");
    // Slow play takes the track bar away even when it is chosen during a pause.
    EXPECT_FALSE(Enabled(kLogPlayTrackBar));
    plat::test::ClickGadget(kLogPlaySlowButton);
  });
  script.Do([] {
    EXPECT_EQ(plat::GetGadgetText(kLogPlaySlowButton), "Play slow");
    EXPECT_EQ(PlaybackSlow, 0);
    // A pause keeps the log open. Closing the strip now therefore has to close the file and clear
    // the playback flags itself, which is checked after Run.
    EXPECT_TRUE(LogFile1.IsOpen());
    const std::filesystem::path shots = std::filesystem::temp_directory_path() / "k29-shots";
    std::filesystem::create_directories(shots);
    EXPECT_TRUE(plat::SaveWindowPng(LogPlayWindowNo, (shots / "logplay_paused.png").string()));
    plat::test::PressCloseBox(LogPlayWindowNo);
  });
  Run();
  EXPECT_FALSE(LogFile1.IsOpen());
  EXPECT_EQ(PlaybackRunning, 0);
  EXPECT_EQ(PlaybackPaused, 0);
  // The loaded log had set this to 1. After closing, the value describes the ECU again and not the
  // log.
  EXPECT_EQ(EcuHasClock, 0);
  EXPECT_EQ(LogPlayPlaybackOn, 0);
}

TEST_F(LogPlayWindowTest, ThePlaybackEndsAtTheEndOfTheLogAndByStop) {
  // Stands in for the serial cable, so the test can read what the program sends to the ECU when
  // playback starts and ends.
  test::PseudoTerminal pty;
  ASSERT_TRUE(pty.ok());
  pty.PointComPortAt(1);
  ComPortNumber = 1;
  EcuBaudRate = 115200;
  // The port must be open before the strip runs, since the stop and connect commands are looked
  // for on it.
  ASSERT_EQ(OpenEcuPort(), 1);
  EcuHasClock = 1;
  WriteLog("run.log", {0, 100});
  EcuHasClock = 0;
  Load(Base() + "run.log");
  Click(kLogPlayPlayButton);
  script.Do([&pty] {
    // Starting playback tells the ECU to stop sending, so live data does not mix with the log's.
    // The text is searched for because other bytes may surround it.
    EXPECT_NE(pty.ReadFor(100).find("K29 stop"), std::string::npos);
    EXPECT_EQ(EcuHasClock, 1);
    Tick();
    Tick();
    // The two ticks before read the records at 0 and 100 ms. The end is found by the third tick,
    // which has nothing left to read.
    EXPECT_NE(Tick() & kLogTickPlaybackEnded, 0);
    EXPECT_EQ(EcuHasClock, 0);
    EXPECT_FALSE(LogFile1.IsOpen());
    // The end of playback asks the ECU to connect again, the counterpart of the stop sent at the
    // start.
    EXPECT_NE(pty.ReadFor(100).find("K29 connect"), std::string::npos);
    EXPECT_EQ(plat::GetGadgetText(kLogPlayPlayButton), "Play Data");
    for (int g : {kLogPlayLoadButton, kLogPlayStartLogButton, kLogPlayStopLogButton}) EXPECT_TRUE(Enabled(g)) << g;
    EXPECT_FALSE(Enabled(kLogPlayTrackBar));
    plat::test::ClickGadget(kLogPlayPlayButton);  // plays again from the start
  });
  script.Do([] {
    EXPECT_EQ(PlaybackRunning, 1);
    Tick();
    // Rpm 2000 is record 0: "Play Data" after the end starts over and does not resume at the end
    // position.
    EXPECT_EQ(Live.engineRpm, 2000);
    plat::test::ClickGadget(kLogPlayStopButton);
  });
  script.Do([] {
    EXPECT_EQ(PlaybackRunning, 0);
    EXPECT_FALSE(LogFile1.IsOpen());
    EXPECT_EQ(EcuHasClock, 0);
    EXPECT_EQ(plat::GetGadgetText(kLogPlayPlayButton), "Play Data");
    EXPECT_TRUE(Enabled(kLogPlayLoadButton));
    plat::test::PressKey(LogPlayWindowNo, plat::KeyF1 + 9);
  });
  Run();
}

TEST_F(LogPlayWindowTest, LoadDataErrorsAndTheMapFilesOfUsbLogs) {
  // A name that no log refers to, so a failed load can be seen to leave the chosen map as it was.
  mapFileName = "current.map";
  mapFileFolder = Base();
  WriteFile(Base() + "usbcar.map", BuildMapFileBytes("12:00:00", "01.01.2026", "Usb Car"));
  std::filesystem::create_directories(Base() + "sub");
  WriteFile(Base() + "sub/usbcar.map", BuildMapFileBytes("12:00:00", "01.01.2026", "Usb Car"));
  WriteUsbLog("found.log", "usbcar.map", 5);
  WriteUsbLog("missing.log", "gone.map", 5);
  // sub/usbcar.map does exist, yet loading this log is expected to say it was not found: a name
  // with a folder in it is not followed.
  WriteUsbLog("folder.log", "sub/usbcar.map", 5);
  // Returns a copy, and an empty box when none was shown. A missing box then fails the text
  // comparison instead of calling back() on an empty list, which is undefined.
  auto lastBox = [] {
    const auto& boxes = plat::test::AskedBoxes();
    return boxes.empty() ? plat::test::AskedBox{} : boxes.back();
  };
  // Cancelled: no name, and "Play Data" has nothing to play.
  Load("");
  script.Do([&] {
    EXPECT_EQ(lastBox().title, "Error Log File");
    EXPECT_EQ(lastBox().text, "Error: incorrect Filename");
    EXPECT_EQ(logFileName, " ");
    // Cleared after each failed load, so that the text seen next belongs to the next load and the
    // good load can expect no box.
    plat::test::ClearAskedBoxes();
  });
  // A missing file is a corrupt log and is not created.
  Load(Base() + "none.log");
  script.Do([&, this] {
    EXPECT_EQ(lastBox().text, "corrupt Log File");
    // Opening for playback must not create the file, or a mistyped name would leave an empty log
    // behind.
    EXPECT_FALSE(std::filesystem::exists(Base() + "none.log"));
    plat::test::ClearAskedBoxes();
  });
  Load(Base() + "missing.log");
  script.Do([&] {
    EXPECT_EQ(lastBox().title, "Error USB Log File");
    EXPECT_EQ(lastBox().text, "    MAP File not found   ");
    EXPECT_EQ(mapFileName, "current.map");
    // The log itself is still named in the title when its map is missing. The car is the one from
    // the log, not the "Strip Car" of SetUp, and a USB log shows no date.
    EXPECT_EQ(plat::GetWindowTitle(LogPlayWindowNo), "Logfile: missing.log  Car Data : Sim Car");
    plat::test::ClearAskedBoxes();
  });
  Load(Base() + "folder.log");
  script.Do([&] {
    EXPECT_EQ(lastBox().text, "    MAP File not found   ");
    EXPECT_EQ(mapFileName, "current.map");
    plat::test::ClearAskedBoxes();
  });
  Load(Base() + "found.log");
  script.Do([&, this] {
    EXPECT_TRUE(plat::test::AskedBoxes().empty()) << lastBox().text;
    EXPECT_EQ(mapFileName, "usbcar.map");
    EXPECT_EQ(mapFileFolder, Base());
    EXPECT_EQ(carName, "Usb Car");
    EXPECT_EQ(UsbLogPlaying, 1);
    // The duration is last minus first, 5400 - 5000 = 400 ms; USB log times need not start at 0.
    EXPECT_EQ(plat::GetGadgetText(kLogPlayDurationText), " 0.40 sec");
    plat::test::ClickGadget(kLogPlayPlayButton);
  });
  // The track bar at 100 % on a USB log: the last record, not beyond it.
  Click(kLogPlayPlayButton);  // pause
  // A step of its own, so that the loop has handled the pause before the track bar moves.
  script.Do([] { plat::test::ChangeGadgetState(kLogPlayTrackBar, 100); });
  script.Do([] {
    // Indexes run from 0 to 4 for 5 records. Taking 100 % of 5 unclamped would give 5, past the
    // last record.
    EXPECT_EQ(usbLogRecordIndex, 4);
    plat::test::ClickGadget(kLogPlayStepPlusButton);
  });
  script.Do([] {
    EXPECT_NE(Tick() & kLogTickRead, 0);
    EXPECT_EQ(Live.ecuTimeMs, 5400);
    Tick();
    plat::test::ClickGadget(kLogPlayStepPlusButton);
  });
  script.Do([] {
    // The first step read the last record, at 5400. The second step has no record left, so its
    // tick ends the playback even though it was paused.
    EXPECT_NE(Tick() & kLogTickPlaybackEnded, 0);
    EXPECT_EQ(PlaybackRunning, 0);
    plat::test::PressKey(LogPlayWindowNo, plat::KeyEscape);
  });
  Run();
}

TEST_F(LogPlayWindowTest, TheLoopServesTheCallersGaugePopupsAndPeakReset) {
  SetGaugeSlotDefaults();
  // The strip's loop opens the caller's popup menu. The tuning window does not run in this test,
  // so the menu has to be made here.
  CreateTuningGaugePopupMenu();
  HelpTopic.clear();
  // Slots count from 1. The high peak makes the reset visible, since it has to bring the peaks
  // down to the slots' minimum.
  for (int i = 1; i <= TuningGaugeSlots.count(); ++i) TuningGaugeSlots[i].peakValue = 99999;
  // The start value is remembered so that the check is for a toggle, whatever the default is.
  const int32_t peakBefore = TuningGaugeSlots[2].peakEnabled;
  script.Do([] { plat::test::PressKey(LogPlayWindowNo, plat::ModCtrl + 'R'); });
  script.Do([] {
    for (int i = 1; i <= TuningGaugeSlots.count(); ++i)
      EXPECT_EQ(TuningGaugeSlots[i].peakValue, TuningGaugeSlots[i].minValue) << i;
    // A right click on the caller's second small gauge; its popup answers "Hold Peak".
    plat::test::ScriptPopupMenu(2606);
    plat::test::QueueGadgetEvent(382, plat::RightClick);
  });
  script.Do([] {});  // the chosen item arrives
  script.Do([peakBefore] {
    EXPECT_EQ(HelpTopic, "Select_Gauge.htm");
    EXPECT_EQ(PopupSlotNumber, 2);
    EXPECT_NE(TuningGaugeSlots[2].peakEnabled, peakBefore);
    plat::test::ClickGadget(kLogPlayCloseButton);
  });
  Run();
}

TEST_F(LogPlayWindowTest, TheLoopServesTheMapPagesMarkerBoxes) {
  // Puts the new gadgets into the caller's window and not the strip's, with the numbers the map
  // page uses. The clicks below thus test that the strip's loop passes the caller's events on.
  plat::UseGadgetList(TuningWindowNo);
  ASSERT_TRUE(plat::CheckBoxGadget(400, 10, 10, 80, 25, "store Values"));
  ASSERT_TRUE(plat::ButtonGadget(401, 100, 10, 80, 25, "clear Values"));
  ASSERT_TRUE(plat::CheckBoxGadget(1229, 10, 40, 80, 25, "Knock Marker"));
  ASSERT_TRUE(plat::ButtonGadget(1230, 100, 40, 80, 25, "Reset"));
  StoreValuesOn = 0;
  KnockMarkerOn = 0;
  ignitionMap.cellCount = 216;
  // 255 is a colour other than the cleared value 0xFFFFFF, so a button that did nothing would be
  // noticed.
  ignitionMap.knockLayer.fill(255);
  ignitionMap.traceLayer.fill(255);
  Click(400);
  Click(1229);
  Click(401);
  Click(1230);
  script.Do([] {
    EXPECT_EQ(StoreValuesOn, 1);
    EXPECT_EQ(KnockMarkerOn, 1);
    // Button 401 clears the trace layer and 1230 the knock layer. The first cell of one and the
    // last of the other, 215 of 216, touch both ends of the range.
    EXPECT_EQ(ignitionMap.traceLayer[0], 0xFFFFFFu);
    EXPECT_EQ(ignitionMap.knockLayer[215], 0xFFFFFFu);
    plat::test::ClickGadget(kLogPlayCloseButton);
  });
  Run();
}

TEST_F(LogPlayWindowTest, OnALowScreenTheCallerMovesDownAndBack) {
  ScreenHeight = 768;
  plat::MoveWindow(TuningWindowNo, 100, 60);
  // Read back and not assumed, since the platform decides where the window really ends up.
  const int y = plat::WindowY(TuningWindowNo);
  script.Do([y] {
    EXPECT_EQ(plat::WindowY(TuningWindowNo), y + 50);
    // With y = 60 the caller moves to 110, and 110 - 130 = -20 would put the strip off the screen,
    // so the limit of 10 applies.
    EXPECT_EQ(plat::WindowY(LogPlayWindowNo), 10);  // never above y = 10
    plat::test::ClickGadget(kLogPlayCloseButton);
  });
  Run();
  EXPECT_EQ(plat::WindowY(TuningWindowNo), y);
}

// The strip's buttons after "Stop Log" (or a recording that ended by itself).
void ExpectTheStripAsAfterStopLog() {
  for (int g : {kLogPlayLoadButton, kLogPlayPlayButton, kLogPlayStopButton, kLogPlaySlowButton, kLogPlayStartLogButton})
    EXPECT_TRUE(Enabled(g)) << g;
  // Steps and seeking belong to a paused playback, and after a stopped recording none is running.
  for (int g : {kLogPlayStepPlusButton, kLogPlayStepMinusButton, kLogPlayTrackBar}) EXPECT_FALSE(Enabled(g)) << g;
}

// The strip from the tuning window's "Rec/Play Data" button after the program's own start-up:
// docked above it, serving its tab panel and "store Values", gone when closed.
class LogPlayOverTheTuningWindowTest : public testing::StartedProgramTest {
 protected:
  void SetUp() override {
    // A fatal failure in the base SetUp returns from that function alone. The macro carries it up,
    // so the rest is not set on a program that did not start.
    ASSERT_NO_FATAL_FAILURE(StartedProgramTest::SetUp());
    ScreenWidth = 1280;
    ScreenHeight = 1024;
    TuningWindowExtended = 0;
    // CurrentTab and StoreValuesOn start at 0 because steps wait for them to become 1. A leftover
    // 1 would release those steps before their click.
    CurrentTab = 0;
    StoreValuesOn = 0;
  }
  void TearDown() override {
    TuningWindowOpen = 0;
    // Runs even when SetUp failed. The timer is stopped before the base clears the state, so no
    // tick meets a half-cleared program.
    StopConnectionTimer();
    ProgramTest::TearDown();
  }
  // Ends the script by closing the strip with Escape and then the tuning window, and runs it.
  void CloseBothAndRun() {
    // The test's own last step has to press Escape in the strip; this one waits until the strip is
    // gone, as the tuning window is to be closed from its own loop.
    script.DoWhen([] { return !plat::IsWindow(LogPlayWindowNo); },
                  [] { plat::test::PressCloseBox(TuningWindowNo); });
    script.Start();
    RunTuningWindow(LauncherWindowNo);
    EXPECT_TRUE(script.Finished());
  }
  test::WindowScript script;
};

TEST_F(LogPlayOverTheTuningWindowTest, RecPlayOpensTheStripAboveTheTuningWindow) {
  // The tuning window's timers tick meanwhile: each check waits for what it looks at.
  script.DoWhen([] { return CurrentWindow == TuningWindowNo; }, [] { plat::test::ClickGadget(1224); });
  script.DoWhen([] { return CurrentWindow == LogPlayWindowNo; }, [] {
    EXPECT_EQ(CurrentWindow, LogPlayWindowNo);
    EXPECT_TRUE(plat::IsWindow(TuningWindowNo));
    EXPECT_EQ(plat::WindowX(LogPlayWindowNo), plat::WindowX(TuningWindowNo));
    // Computed from where the tuning window really is, including the case where 130 above it would
    // be higher than y = 10.
    EXPECT_EQ(plat::WindowY(LogPlayWindowNo), std::max(plat::WindowY(TuningWindowNo) - 130, 10));
    // Gadget 87 is the tuning window's tab panel. The change arrives while the strip is the
    // current window, so the strip's loop has to act on it.
    plat::test::ChangeGadgetState(87, 1);
  });
  script.DoWhen([] { return CurrentTab == 1; }, [] {
    EXPECT_EQ(CurrentTab, 1);
    plat::test::ClickGadget(400);
  });
  script.DoWhen([] { return StoreValuesOn == 1; }, [] {
    EXPECT_EQ(StoreValuesOn, 1);
    const std::filesystem::path shots = std::filesystem::temp_directory_path() / "k29-shots";
    std::filesystem::create_directories(shots);
    EXPECT_TRUE(plat::SaveWindowPng(LogPlayWindowNo, (shots / "logplay_over_tuning.png").string()));
    plat::test::PressKey(LogPlayWindowNo, plat::KeyF1 + 9);
  });
  script.DoWhen([] { return !plat::IsWindow(LogPlayWindowNo); }, [] {
    EXPECT_FALSE(plat::IsWindow(LogPlayWindowNo));
    EXPECT_EQ(CurrentWindow, TuningWindowNo);
    plat::test::PressCloseBox(TuningWindowNo);
  });
  script.Start();
  RunTuningWindow(LauncherWindowNo);
  EXPECT_TRUE(script.Finished());
}

TEST_F(LogPlayOverTheTuningWindowTest, TheTuningTimerRecordsAndPlaysThroughTheStrip) {
  mapFileStem = "timer";
  BaseFolder = Base();
  // Without a connection a tick counts 10000 / TimerCorrection = 100 ms, which makes the duration
  // check below exact for any number of records.
  EcuConnected = 0;
  TimerCorrection = 100;
  // The strip's tests call the tuning window's timer themselves; its own ticks may add
  // records meanwhile, so counts are compared with the file, not fixed.
  script.DoWhen([] { return CurrentWindow == TuningWindowNo; }, [] { plat::test::ClickGadget(1224); });
  script.DoWhen([] { return CurrentWindow == LogPlayWindowNo; },
                [] { plat::test::ClickGadget(kLogPlayStartLogButton); });
  script.DoWhen([] { return LoggingActive == 1; }, [] {
    EXPECT_EQ(logFileName, "timer_1.log");
    for (int i = 0; i < 5; ++i) OnTuningWindowTimer();
    EXPECT_GE(LogPlayRecordCounter, 5);
    plat::test::ClickGadget(kLogPlayStopLogButton);
  });
  script.DoWhen([] { return LoggingActive == 0; }, [this] {
    const std::string bytes = ReadFile(Base() + "timer_1.log");
    const int32_t count = Le32(bytes, 0);
    EXPECT_GE(count, 5);
    // Both numbers come from the same file, so the check holds however many ticks the window's own
    // timer added.
    EXPECT_EQ(Le32(bytes, 4), count * 100);
    plat::test::ScriptFileDialog(Base() + "timer_1.log");
    plat::test::ClickGadget(kLogPlayLoadButton);
  });
  // Loading writes " 0.0 sec" with a leading space, while a recording shows text such as "0.50
  // sec". The wait therefore cannot be met by what the recording left there.
  script.DoWhen([] { return plat::GetGadgetText(kLogPlayTimeText) == " 0.0 sec"; },
                [] { plat::test::ClickGadget(kLogPlayPlayButton); });
  script.DoWhen([] { return PlaybackRunning == 1; }, [] {
    // Playback ends by itself after the last record. The bound merely turns an endless playback
    // into a failed check instead of a hanging test.
    for (int i = 0; i < 100000 && PlaybackRunning == 1; ++i) OnTuningWindowTimer();
    EXPECT_EQ(PlaybackRunning, 0);
    EXPECT_FALSE(LogFile1.IsOpen());
    EXPECT_EQ(plat::GetGadgetText(kLogPlayPlayButton), "Play Data");
    plat::test::PressKey(LogPlayWindowNo, plat::KeyEscape);
  });
  CloseBothAndRun();
}

// The disk fills while the tuning window's timer records through the strip: the recording
// stops at the first record that does not fit, the file keeps the whole records and counts
// them, and the user is told once; the strip shows its buttons as after "Stop Log".
TEST_F(LogPlayOverTheTuningWindowTest, AFullDiskStopsTheRecordingWithItsWholeRecords) {
  mapFileStem = "timer";
  BaseFolder = Base();
  EcuConnected = 0;
  TimerCorrection = 100;   // 10000 / 100 = 100 ms a record while the ECU is not connected
  firmwareVersion = 31;    // 142 longs a record
  // 142 * 4 = 568 bytes. A changed record layout or firmwareVersion has to be followed here.
  constexpr int64_t kRecord = 142 * 4;
  static int64_t before = 0;
  static std::size_t boxes = 0;
  static std::string err;
  script.DoWhen([] { return CurrentWindow == TuningWindowNo; }, [] { plat::test::ClickGadget(1224); });
  script.DoWhen([] { return CurrentWindow == LogPlayWindowNo; },
                [] { plat::test::ClickGadget(kLogPlayStartLogButton); });
  script.DoWhen([] { return LoggingActive == 1; }, [this] {
    // The timer may have written some records already; room for two more and a part.
    const int64_t size = static_cast<int64_t>(std::filesystem::file_size(Base() + "timer_1.log"));
    // The header and the records so far are completely on disk; otherwise the record count taken
    // next would be wrong.
    EXPECT_EQ((size - firstRecordOffset) % kRecord, 0);
    before = (size - firstRecordOffset) / kRecord;
    boxes = plat::test::AskedBoxes().size();
    // 2 * 568 + 50 = 1186 bytes: two records fit and the third finds 50 bytes, so its write fails
    // partway.
    SetLogDiskSpaceForTest(2 * kRecord + 50, ENOSPC);
    ::testing::internal::CaptureStderr();
    // Two ticks write, the third fails and stops the recording. The remaining seven must stay
    // silent, which the single line in `err` and the single box confirm.
    for (int i = 0; i < 10; ++i) OnTuningWindowTimer();
    err = ::testing::internal::GetCapturedStderr();
    // The limit is lifted within the same step, so that later writes are not affected.
    SetLogDiskSpaceForTest(-1, 0);
    EXPECT_EQ(LoggingActive, 0);
    EXPECT_FALSE(LogFile1.IsOpen());
    ExpectTheStripAsAfterStopLog();
    plat::test::PressKey(LogPlayWindowNo, plat::KeyEscape);
  });
  CloseBothAndRun();

  EXPECT_EQ(err, "k29: Error writing Log File: " + Base() + "timer_1.log: No space left on device\n");
  test::ExpectOneBoxSince(boxes, "Error Log File", "Error writing Log File, the recording is stopped");
  const std::string bytes = ReadFile(Base() + "timer_1.log");
  const int64_t records = before + 2;
  // The exact size shows that the 50 bytes of the third record were cut off again.
  ASSERT_EQ(static_cast<int64_t>(bytes.size()), firstRecordOffset + records * kRecord);
  // The last long of the header holds the offset of the first record. It must survive the
  // rewriting of the count and the time at the start.
  EXPECT_EQ(Le32(bytes, static_cast<std::size_t>(firstRecordOffset) - 4), firstRecordOffset);
  EXPECT_EQ(Le32(bytes, 0), records);
  // Record n carries (n - 1) x 100 ms; the header, as at "Stop Log", the time after the last.
  EXPECT_EQ(Le32(bytes, 4), records * 100);
  // The log time is the long at index 130 of a record, byte 520. With no earlier records the file
  // holds two: the last carries 100 and the header 200.
  EXPECT_EQ(Le32(bytes, static_cast<std::size_t>(firstRecordOffset + (records - 1) * kRecord + 130 * 4)),
            (records - 1) * 100);
}

// The log file is deleted while the tuning window's timer records through the strip: the
// next record write finds it, the recording ends as after a failed write, the user is told
// once, and the strip shows its buttons as after "Stop Log".
TEST_F(LogPlayOverTheTuningWindowTest, ARecordingWhoseFileIsRemovedStopsAndSaysSo) {
  mapFileStem = "timer";
  BaseFolder = Base();
  EcuConnected = 0;
  TimerCorrection = 100;
  static std::size_t boxes = 0;
  static std::string err;
  static bool stoppedAtOnce = false;
  script.DoWhen([] { return CurrentWindow == TuningWindowNo; }, [] { plat::test::ClickGadget(1224); });
  script.DoWhen([] { return CurrentWindow == LogPlayWindowNo; },
                [] { plat::test::ClickGadget(kLogPlayStartLogButton); });
  script.DoWhen([] { return LoggingActive == 1; }, [this] {
    for (int i = 0; i < 3; ++i) OnTuningWindowTimer();
    // On a POSIX system an open file can be removed and writes to it still succeed. A write error
    // alone would not show the loss, so the recording has to notice the missing file itself.
    ASSERT_TRUE(std::filesystem::remove(Base() + "timer_1.log"));
    boxes = plat::test::AskedBoxes().size();
    ::testing::internal::CaptureStderr();
    OnTuningWindowTimer();
    // Noted right after one tick, before the extra ticks, so a recording that stopped later would
    // not pass.
    stoppedAtOnce = LoggingActive == 0 && !LogFile1.IsOpen();
    // These ticks must add neither a line on stderr nor a second box.
    for (int i = 0; i < 5; ++i) OnTuningWindowTimer();
    err = ::testing::internal::GetCapturedStderr();
    ExpectTheStripAsAfterStopLog();
    plat::test::PressKey(LogPlayWindowNo, plat::KeyEscape);
  });
  CloseBothAndRun();

  EXPECT_TRUE(stoppedAtOnce);
  EXPECT_EQ(err, "k29: Error writing Log File: " + Base() + "timer_1.log: the file was removed\n");
  test::ExpectOneBoxSince(boxes, "Error Log File", "Error writing Log File, the recording is stopped");
  // Ending the recording normally writes the header; here that must not bring the removed file
  // back.
  EXPECT_FALSE(std::filesystem::exists(Base() + "timer_1.log"));
}

}  // namespace
}  // namespace k29
