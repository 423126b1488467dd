// The live stream as the program stops and restarts it, against the simulated ECU: the
// silence the program asks for ("K29 stop" from the error list, the input simulation, an
// upload) is no lost link, the silence after "disconnect ECU" is one after 6 s, and after a
// log was played the restarted stream marks the ECU connected again, without a full read,
// while lines still on their way after "K29 stop" leave a playback alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/calibration.h"
#include "core/launcher_window.h"
#include "core/map_catalogue.h"
#include "core/startup.h"
#include "core/status_bars.h"
#include "core/window_loop.h"
#include "ecu-sim/ecu_sim.h"
#include "ecu_link/connection_supervisor.h"
#include "ecu_link/link_state.h"
#include "ecu_link/receiver.h"
#include "ecu_link/serial_port.h"
#include "live/live_state.h"
#include "live/simulation_window.h"
#include "live/terminal_windows.h"
#include "logging/data_logging_window.h"
#include "logging/log_test_support.h"
#include "logging/logging_state.h"
#include "logging/logplay_window.h"
#include "logging/power_window.h"
#include "logging/window_script.h"
#include "platform/test_hooks.h"
#include "platform/ui.h"
#include "support/ecu_port_lines.h"
#include "support/event_pumping.h"
#include "support/sim_program_fixture.h"
#include "tuning/tuning_loop.h"
#include "tuning/tuning_state.h"

namespace k29 {
namespace {

using testing::PumpUntil;

constexpr int kErrorListExitButton = 2080;
constexpr int kTuningRecPlayButton = 1224;

int DingsPlayed() {
  const auto& sounds = plat::test::PlayedSounds();
  return static_cast<int>(std::count(sounds.begin(), sounds.end(), DingSound));
}

std::string LauncherStatus() { return plat::GetStatusBarText(kLauncherStatusBar, 0); }

// Everything the ECU sent has arrived and been taken in.
struct QuietWatch {
  test::QuietLineWatch watch;
  bool operator()(const ecusim::EcuSim& sim) { return watch(sim.OutputPending()); }
};

class LiveStreamTest : public testing::ProgramOnSimulatedEcuTest {
 protected:
  void SetUp() override {
    ProgramOnSimulatedEcuTest::SetUp();
    plat::test::EnableHeadlessDialogs(true);
  }
  void TearDown() override {
    plat::test::OnWindowPainted(nullptr);
    LogFile1.Close();
    ProgramOnSimulatedEcuTest::TearDown();
  }
  int GetDataRequests() const {
    const auto lines = sim_.ReceivedLines();
    return static_cast<int>(std::count(lines.begin(), lines.end(), std::string("get data")));
  }
  // The line drops both ways: 6000 ms of silence are not yet a lost link, 6001 are.
  void DropTheLineUntilTheLinkIsLost() {
    sim_.SetLineDown(true);
    WaitForQuiet();
    plat::test::AdvanceFakeClock(LinkLostTimeoutMs);
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(EcuConnected, 1) << "6000 ms";
    plat::test::AdvanceFakeClock(1);
    ASSERT_TRUE(PumpUntil([] { return EcuConnected == 0; }, 3000)) << "6001 ms";
    EXPECT_EQ(ReconnectPending, 1);
  }
  // In the data logging window: "Start Log", five ticks, "Stop Log".
  void ScriptAShortLog(test::WindowScript& script) {
    script.DoWhen([] { return CurrentWindow == DataLoggingWindowNo; }, [this] {
      ticksAtStartLog_ = plat::test::TimerTicks(DataLoggingWindowNo);
      plat::test::ClickGadget(kDlStartLog);
    });
    script.DoWhen([this] { return plat::test::TimerTicks(DataLoggingWindowNo) >= ticksAtStartLog_ + 5; },
                  [] { plat::test::ClickGadget(kDlStopLog); });
  }
  int64_t ticksAtStartLog_ = 0;
  // The line comes back to an ECU that never heard the power window's "PM off" and a link
  // marked lost: "PM off" is said again before the read the reconnect rule asks for (the ECU
  // names its car "Read again"), and the live values come again.
  void BringTheLineBackToAnEcuInPowerMeterMode() {
    sim_.ClearReceived();
    sim_.SetLineDown(false);
    ASSERT_TRUE(PumpUntil([] { return carName == "Read again" && FullReadComplete == 1; }, 10000));
    const std::vector<std::string> heard = sim_.ReceivedLines();
    const auto off = std::find(heard.begin(), heard.end(), "PM off");
    const auto read = std::find(heard.begin(), heard.end(), "get data");
    ASSERT_NE(off, heard.end());
    EXPECT_LT(off, read) << "out of power-meter mode before the read";
    EXPECT_FALSE(sim_.PowerMode());
    // Live values come again: the ECU clock moves on.
    Live.ecuTimeMs = -1;
    EXPECT_TRUE(PumpUntil([] { return Live.ecuTimeMs >= 0; }, 5000));
    EXPECT_EQ(EcuConnected, 1);
  }
  // Waits until every byte the ECU sent so far has been received.
  void WaitForQuiet() {
    QuietWatch quiet;
    ASSERT_TRUE(PumpUntil([&] { return quiet(sim_); }, 5000, 20));
  }
  // Waits until `count` more complete lines were received.
  bool ReceiveMoreLines(int count) {
    const uint64_t before = EcuBytesTaken();
    return PumpUntil([&] { return EcuBytesTaken() >= before + 20u * static_cast<uint64_t>(count); }, 5000);
  }
};

// ---- Silence asked for ------------------------------------------------------------------------

// Inside a window the program keeps the ECU silent in: ten seconds pass on the program's
// clock (its timers tick on), then the window is left.
struct SilenceScript {
  ecusim::EcuSim* sim = nullptr;
  int phase = 0;
  int waitsAfterAdvance = 0;
  QuietWatch quiet;
  void (*leave)() = nullptr;
};
SilenceScript Silence;

void SitOutTenSeconds() {
  SilenceScript& s = Silence;
  if (s.phase == 0 && s.quiet(*s.sim)) {
    plat::test::AdvanceFakeClock(10000);
    s.phase = 1;
  } else if (s.phase == 1 && ++s.waitsAfterAdvance >= 6) {
    s.leave();
    s.phase = 2;
    return;
  }
  plat::test::AtWait(0, SitOutTenSeconds);
}

void AdvanceTenSecondsOnce(int) {
  plat::test::AdvanceFakeClock(10000);
  plat::test::OnWindowPainted(nullptr);
}

TEST_F(LiveStreamTest, SilenceTheProgramAskedForIsNoLostLinkAndReadsNothingAgain) {
  struct Case {
    const char* what;
    void (*run)();
  };
  const Case cases[] = {
      {"error list", [] {
         Silence.leave = [] { plat::test::ClickGadget(kErrorListExitButton); };
         plat::test::AtWait(0, SitOutTenSeconds);
         RunErrorListWindow(LauncherWindowNo);
       }},
      {"input simulation", [] {
         Silence.leave = [] { plat::test::PressKey(SimulateInputWindowNo, plat::KeyEscape); };
         plat::test::AtWait(0, SitOutTenSeconds);
         RunSimulateInputWindow(LauncherWindowNo);
       }},
      {"upload", [] {
         // Ten seconds pass while the calibration goes out (from the first paint of the
         // send window on); F4 is the launcher's "Save to ECU".
         plat::test::OnWindowPainted(AdvanceTenSecondsOnce);
         RunLauncherAction(plat::MenuEvent, 2526);
         Silence.phase = 2;
       }},
  };
  ASSERT_TRUE(StartUp());
  ASSERT_EQ(EcuConnected, 1);
  ASSERT_EQ(FullReadComplete, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A calibration loaded but not yet uploaded: a new full read would replace it.
    carName = "Not uploaded";
    injectionMap.values[17] = 4321;
    const int readsBefore = sim_.FullReadCount();
    const int getDataBefore = GetDataRequests();
    const int dingsBefore = DingsPlayed();
    // The stream is silent from before the window on, so no line still on its way can
    // hide a link counted as lost after it.
    sim_.SetSilent(true);
    WaitForQuiet();

    Silence = SilenceScript{};
    Silence.sim = &sim_;
    c.run();
    EXPECT_EQ(Silence.phase, 2);
    // The first ticks after it find no byte waiting yet.
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(EcuConnected, 1);
    EXPECT_EQ(ReconnectPending, 0);
    EXPECT_EQ(DingsPlayed(), dingsBefore);

    // The stream comes back: lines are taken as live lines, nothing is read again.
    sim_.SetSilent(false);
    ASSERT_TRUE(ReceiveMoreLines(40));
    EXPECT_EQ(EcuConnected, 1);
    EXPECT_EQ(GetDataRequests(), getDataBefore);
    EXPECT_EQ(sim_.FullReadCount(), readsBefore);
    EXPECT_EQ(DingsPlayed(), dingsBefore);
    EXPECT_EQ(FullReadComplete, 1);
    EXPECT_FALSE(plat::IsWindow(EcuLoadProgressWindowNo));
    if (std::string(c.what) != "upload") {
      EXPECT_EQ(carName, "Not uploaded");
      EXPECT_EQ(injectionMap.values[17], 4321);
    }
    ASSERT_TRUE(PumpUntil([] { return LauncherStatus() == " Status: ECU connect"; }, 2000));
  }

  // A silence the program did not ask for is still a lost link.
  const int dingsBefore = DingsPlayed();
  sim_.SetSilent(true);
  WaitForQuiet();
  plat::test::AdvanceFakeClock(LinkLostTimeoutMs + 500);
  ASSERT_TRUE(PumpUntil([] { return EcuConnected == 0 && ReconnectPending == 1; }, 3000));
  EXPECT_EQ(DingsPlayed(), dingsBefore + 1);
}

// ---- "disconnect ECU" ---------------------------------------------------------------------------

// The launcher's button 3 only sends the stop line: the silence that follows is a lost link
// after more than 6 s, and the data logging window's "Start Log" then asks for the stream
// again.
TEST_F(LiveStreamTest, DisconnectEcuLeavesTheSilenceToTheLinkLostRule) {
  ASSERT_TRUE(StartUp());
  ASSERT_EQ(EcuConnected, 1);
  const int dingsBefore = DingsPlayed();
  RunLauncherAction(plat::GadgetEvent, 3);
  ASSERT_TRUE(sim_.WaitForLine("K29 stop", 2000));
  WaitForQuiet();
  EXPECT_EQ(EcuConnected, 1) << "the stop line alone changes nothing";
  plat::test::AdvanceFakeClock(LinkLostTimeoutMs + 500);
  ASSERT_TRUE(PumpUntil([] { return EcuConnected == 0; }, 3000));
  EXPECT_EQ(ReconnectPending, 1);
  EXPECT_EQ(DingsPlayed(), dingsBefore + 1);
  ASSERT_TRUE(PumpUntil([] { return LauncherStatus() == " Status: ECU not connect"; }, 3000));
  PumpUntil([] { return false; }, 300);
  EXPECT_EQ(DingsPlayed(), dingsBefore + 1) << "one sound";

  // F8, "Start Log": "Reset Timer" and, the ECU counting as not connected, "K29 connect".
  // The ECU stays silent, so that no full read of the reconnect rule comes in between.
  sim_.SetSilent(true);
  sim_.ClearReceived();
  test::WindowScript script;
  script.DoWhen([] { return CurrentWindow == DataLoggingWindowNo; },
                [] { plat::test::ClickGadget(kDlStartLog); });
  script.DoWhen([this] { return sim_.WaitForLine("K29 connect", 0); }, [] {
    EXPECT_EQ(LoggingActive, 1);
    plat::test::ClickGadget(kDlStopLog);
  });
  script.Do([] { plat::test::ClickGadget(kDlExit); });
  script.Start();
  RunDataLoggingWindow(LauncherWindowNo);
  ASSERT_TRUE(script.Finished());
  const std::vector<std::string> lines = sim_.ReceivedLines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Reset Timer");
  EXPECT_EQ(lines[1], "K29 connect");
}

// ---- A loose cable -----------------------------------------------------------------------------

// The line drops both ways while the data logging window is open: the link is lost, "Load
// Data" asks the ECU to be quiet on the dead line, the line comes back with the ECU streaming
// on and is read again. After Escape the line drops again, and that loss is seen (6000 ms of
// silence are not yet one, 6001 are), so "Start Log" asks for the stream again.
TEST_F(LiveStreamTest, ALinkBackWhileALogIsLoadedIsWatchedAgain) {
  ASSERT_TRUE(StartUp());
  ASSERT_EQ(EcuConnected, 1);
  const int dingsBefore = DingsPlayed();
  const int getDataBefore = GetDataRequests();
  sim_.SetText("cad", "Read again");
  QuietWatch quiet;

  test::WindowScript script;
  ScriptAShortLog(script);
  // The line drops for 7.5 s: the link is lost.
  script.DoWhen([] { return LoggingActive == 0; }, [this] { sim_.SetLineDown(true); });
  script.DoWhen([&] { return quiet(sim_); }, [] { plat::test::AdvanceFakeClock(7500); });
  script.DoWhen([] { return EcuConnected == 0; }, [&] {
    EXPECT_EQ(ReconnectPending, 1);
    EXPECT_EQ(DingsPlayed(), dingsBefore + 1);
    plat::test::ScriptFileDialog(logFolder + logFileName);
    plat::test::ClickGadget(kDlLoadData);
  });
  // The log is loaded, its "K29 stop" lost on the dead line; the line comes back.
  script.DoWhen([this] {
    const std::vector<std::string> lost = sim_.LostLines();
    return std::find(lost.begin(), lost.end(), "K29 stop") != lost.end();
  }, [this] {
    EXPECT_EQ(LiveStreamStopped, 1);
    sim_.SetLineDown(false);
  });
  // The ECU never took "K29 stop": it streams on, the reconnect rule reads it again, and
  // the window is left once the read has ended.
  script.DoWhen([] {
    return carName == "Read again" && FullReadComplete == 1 && !plat::IsWindow(EcuLoadProgressWindowNo) &&
           CurrentWindow == DataLoggingWindowNo;
  }, [] {
    EXPECT_EQ(EcuConnected, 1);
    EXPECT_EQ(LiveStreamStopped, 0);
    plat::test::PressKey(DataLoggingWindowNo, plat::KeyEscape);
  });
  script.Start();
  RunDataLoggingWindow(LauncherWindowNo);
  ASSERT_TRUE(script.Finished());
  const std::vector<std::string> heard = sim_.ReceivedLines();
  EXPECT_EQ(std::find(heard.begin(), heard.end(), "K29 stop"), heard.end());
  EXPECT_EQ(GetDataRequests(), getDataBefore + 1);
  EXPECT_EQ(std::find(heard.begin(), heard.end(), "K29 connect"), heard.end())
      << "the ECU counted as connected when the window ended";

  // The line drops again, for longer than 6 s.
  DropTheLineUntilTheLinkIsLost();
  EXPECT_EQ(DingsPlayed(), dingsBefore + 2);

  // F8, "Start Log": "Reset Timer" and "K29 connect". The line is back with the ECU keeping
  // quiet, so that no full read of the reconnect rule comes in between.
  sim_.SetSilent(true);
  sim_.SetLineDown(false);
  sim_.ClearReceived();
  test::WindowScript again;
  again.DoWhen([] { return CurrentWindow == DataLoggingWindowNo; },
               [] { plat::test::ClickGadget(kDlStartLog); });
  again.DoWhen([this] { return sim_.WaitForLine("K29 connect", 0); },
               [] { plat::test::ClickGadget(kDlStopLog); });
  again.Do([] { plat::test::ClickGadget(kDlExit); });
  again.Start();
  RunDataLoggingWindow(LauncherWindowNo);
  ASSERT_TRUE(again.Finished());
  const std::vector<std::string> lines = sim_.ReceivedLines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Reset Timer");
  EXPECT_EQ(lines[1], "K29 connect");
}

// The power window is left while the line is down: its "PM off" and "K29 connect" are lost, so
// the ECU goes on in power-meter mode. When the line comes back, the reconnect rule says
// "PM off" again before it asks for the read, and the ECU streams its live values again.
TEST_F(LiveStreamTest, APowerWindowLeftOnADeadLineTakesTheEcuOutOfPowerMeterModeWhenTheLineIsBack) {
  ASSERT_TRUE(StartUp());
  ASSERT_EQ(EcuConnected, 1);
  sim_.SetText("cad", "Read again");
  PowerLogTriggerOn = 0;
  QuietWatch quiet;

  constexpr int kPowerStartLog = 1749;
  test::WindowScript script;
  script.DoWhen([this] { return CurrentWindow == PowerLoggingWindowNo && sim_.PowerMode(); },
                [] { plat::test::ClickGadget(kPowerStartLog); });
  script.DoWhen([] { return LoggingActive == 1; }, [this] { sim_.SetLineDown(true); });
  script.DoWhen([&] { return quiet(sim_); }, [] { plat::test::AdvanceFakeClock(7500); });
  script.DoWhen([] { return EcuConnected == 0; }, [] {
    EXPECT_EQ(ReconnectPending, 1);
    plat::test::PressKey(PowerLoggingWindowNo, plat::KeyEscape);
  });
  script.Start();
  RunPowerLoggingWindow(LauncherWindowNo);
  ASSERT_TRUE(script.Finished());
  const std::vector<std::string> lost = sim_.LostLines();
  ASSERT_NE(std::find(lost.begin(), lost.end(), "PM off"), lost.end());
  EXPECT_TRUE(sim_.PowerMode()) << "the ECU never heard the window's end";
  EXPECT_EQ(EcuConnected, 0);

  // The line comes back a while later: the first line the ECU sends is a power-mode line.
  plat::test::AdvanceFakeClock(kPowerMeterOffSettleMs + 1);
  ASSERT_NO_FATAL_FAILURE(BringTheLineBackToAnEcuInPowerMeterMode());
  EXPECT_EQ(GetDataRequests(), 1);
}

// The line drops while the power window idles (nothing reads the port then, so nothing sees the
// loss) and the window is left on the dead line: its "PM off" is lost, and the loss is seen
// only after the window. When the line comes back, the ECU's power-mode lines get "PM off"
// said again, the reconnect rule reads the ECU, and its live values come again.
TEST_F(LiveStreamTest, APowerWindowLeftOnALineThatWentDownUnseenTakesTheEcuOutOfPowerMeterMode) {
  ASSERT_TRUE(StartUp());
  ASSERT_EQ(EcuConnected, 1);
  sim_.SetText("cad", "Read again");
  QuietWatch quiet;

  test::WindowScript script;
  script.DoWhen([this] { return CurrentWindow == PowerLoggingWindowNo && sim_.PowerMode(); },
                [this] { sim_.SetLineDown(true); });
  script.DoWhen([&] { return quiet(sim_); },
                [] { plat::test::PressKey(PowerLoggingWindowNo, plat::KeyEscape); });
  script.Start();
  RunPowerLoggingWindow(LauncherWindowNo);
  ASSERT_TRUE(script.Finished());
  const std::vector<std::string> lost = sim_.LostLines();
  ASSERT_NE(std::find(lost.begin(), lost.end(), "PM off"), lost.end());
  EXPECT_TRUE(sim_.PowerMode()) << "the ECU never heard the window's end";
  EXPECT_EQ(EcuConnected, 1) << "the loss is not seen yet";

  // The loss is seen after the window, once the lines that waited in the port were taken;
  // then the line comes back.
  ASSERT_NO_FATAL_FAILURE(DropTheLineUntilTheLinkIsLost());
  ASSERT_NO_FATAL_FAILURE(BringTheLineBackToAnEcuInPowerMeterMode());
}

// A log is loaded (the ECU took "K29 stop") and the ECU then starts a read of its own: the read
// marks it connected, but says nothing of its stream, so the silence asked for stands. The
// window gives the stream back when it ends all the same, and from there the silence counts:
// 6000 ms of it are not yet a loss, 6001 are.
TEST_F(LiveStreamTest, AReadTheEcuStartsUnderALoadedLogLeavesTheStreamToTheWindowsEnd) {
  ASSERT_TRUE(StartUp());
  ASSERT_EQ(EcuConnected, 1);
  const int dingsBefore = DingsPlayed();
  sim_.SetText("cad", "Own read");

  test::WindowScript script;
  ScriptAShortLog(script);
  script.DoWhen([] { return LoggingActive == 0; }, [this] {
    sim_.ClearReceived();
    plat::test::ScriptFileDialog(logFolder + logFileName);
    plat::test::ClickGadget(kDlLoadData);
  });
  // The ECU took the stop; then it reads its calibration out on its own.
  script.DoWhen([this] { return sim_.WaitForLine("K29 stop", 0); }, [this] {
    EXPECT_EQ(LiveStreamStopped, 1);
    sim_.ClearReceived();
    sim_.SendUnaskedFullRead();
  });
  script.DoWhen([] {
    return carName == "Own read" && FullReadComplete == 1 && !plat::IsWindow(EcuLoadProgressWindowNo) &&
           CurrentWindow == DataLoggingWindowNo;
  }, [] {
    EXPECT_EQ(EcuConnected, 1);
    EXPECT_EQ(LiveStreamStopped, 1) << "a read of the ECU's own leaves the silence asked for";
    plat::test::PressKey(DataLoggingWindowNo, plat::KeyEscape);
  });
  script.Start();
  RunDataLoggingWindow(LauncherWindowNo);
  ASSERT_TRUE(script.Finished());
  ASSERT_TRUE(sim_.WaitForLine("K29 connect", 3000)) << "the window's end gives the stream back";
  EXPECT_EQ(LiveStreamStopped, 0);

  // The line drops for longer than 6 s: a loss, seen.
  DropTheLineUntilTheLinkIsLost();
  EXPECT_EQ(DingsPlayed(), dingsBefore + 1);
}

// ---- The stream restarted after a playback -------------------------------------------------------

// A log of 300 records, 100 ms apart: about half a minute of playback.
void WriteLongLog(const std::string& path) {
  std::vector<int32_t> times;
  for (int32_t i = 0; i < 300; ++i) times.push_back(100 * i);
  test::WriteLogWithTimes(path, times);
}

// After the loss of an ECU that streamed again, the ding.
void ExpectALaterLossIsHeard(ecusim::EcuSim& sim, int dingsBefore) {
  sim.SetSilent(true);
  QuietWatch quiet;
  ASSERT_TRUE(PumpUntil([&] { return quiet(sim); }, 5000, 20));
  plat::test::AdvanceFakeClock(LinkLostTimeoutMs + 500);
  ASSERT_TRUE(PumpUntil([] { return EcuConnected == 0; }, 3000));
  EXPECT_EQ(DingsPlayed(), dingsBefore + 1);
  EXPECT_EQ(ReconnectPending, 1);
}

TEST_F(LiveStreamTest, AfterAPlaybackInTheDataLoggingWindowItsClosingBringsTheLinkBack) {
  ASSERT_TRUE(StartUp());
  ASSERT_EQ(EcuConnected, 1);
  const std::string log = Base() + "replay.log";
  WriteLongLog(log);
  const int getDataBefore = GetDataRequests();
  const int dingsBefore = DingsPlayed();

  test::WindowScript script;
  static QuietWatch quiet;
  quiet = QuietWatch{};
  script.DoWhen([] { return CurrentWindow == DataLoggingWindowNo; }, [log] {
    plat::test::ScriptFileDialog(log);
    plat::test::ClickGadget(kDlLoadData);
  });
  script.Do([] { plat::test::ClickGadget(kDlPlayData); });
  // The lines the ECU sent before it took "K29 stop" arrive while the log plays.
  script.DoWhen([this] { return PlaybackRunning == 1 && sim_.WaitForLine("K29 stop", 0) && quiet(sim_); }, [] {
    EXPECT_EQ(PlaybackRunning, 1);
    EXPECT_EQ(EcuConnected, 0);
    plat::test::ClickGadget(kDlStop);
  });
  // Nothing restarts the stream while the window stays open.
  script.DoWhen([] { return PlaybackRunning == 0 && LauncherStatus() == " Status: ECU not connect"; }, [] {
    EXPECT_EQ(PlaybackRunning, 0);
    EXPECT_EQ(EcuConnected, 0);
    plat::test::ClickGadget(kDlExit);
  });
  script.Start();
  RunDataLoggingWindow(LauncherWindowNo);
  ASSERT_TRUE(script.Finished());

  // Closing sent "K29 connect": the first live line marks the ECU connected.
  ASSERT_TRUE(sim_.WaitForLine("K29 connect", 2000));
  ASSERT_TRUE(PumpUntil([] { return LauncherStatus() == " Status: ECU connect"; }, 3000));
  EXPECT_EQ(EcuConnected, 1);
  EXPECT_EQ(GetDataRequests(), getDataBefore);
  EXPECT_EQ(DingsPlayed(), dingsBefore);
  EXPECT_FALSE(plat::IsWindow(EcuLoadProgressWindowNo));

  ExpectALaterLossIsHeard(sim_, dingsBefore);
}

TEST_F(LiveStreamTest, AfterAPlaybackOnTheStripTheNextLiveLineBringsTheLinkBack) {
  ASSERT_TRUE(StartUp());
  ASSERT_EQ(EcuConnected, 1);
  // A screen wide enough for the tuning window's "Rec/Play Data" button.
  ScreenWidth = 1280;
  ScreenHeight = 1024;
  const std::string log = Base() + "strip.log";
  WriteLongLog(log);
  const int getDataBefore = GetDataRequests();
  const int dingsBefore = DingsPlayed();
  static QuietWatch quiet;
  const auto tuningStatus = [] { return plat::GetStatusBarText(kTuningStatusBar, 0); };

  test::WindowScript script;
  script.DoWhen([] { return CurrentWindow == TuningWindowNo; },
                [] { plat::test::ClickGadget(kTuningRecPlayButton); });
  script.DoWhen([] { return CurrentWindow == LogPlayWindowNo; }, [log] {
    plat::test::ScriptFileDialog(log);
    plat::test::ClickGadget(kLogPlayLoadButton);
  });
  for (int round = 0; round < 2; ++round) {
    script.Do([] {
      quiet = QuietWatch{};
      plat::test::ClickGadget(kLogPlayPlayButton);
    });
    // Lines still on their way after "K29 stop" do not end the playback.
    script.DoWhen([this] { return PlaybackRunning == 1 && quiet(sim_); }, [] {
      EXPECT_EQ(PlaybackRunning, 1);
      EXPECT_EQ(EcuConnected, 0);
      plat::test::ClickGadget(kLogPlayStopButton);
    });
    // "Stop" restarts the stream; its next live line marks the ECU connected, and the
    // status bars say so once they are refreshed.
    script.DoWhen([] { return EcuConnected == 1; }, [] {
      EXPECT_EQ(EcuConnected, 1);
      EXPECT_EQ(PlaybackRunning, 0);
      plat::test::AdvanceFakeClock(1100);
    });
    script.DoWhen([tuningStatus] {
      return tuningStatus() == " Status: ECU connect" && LauncherStatus() == " Status: ECU connect";
    }, [tuningStatus] {
      EXPECT_EQ(tuningStatus(), " Status: ECU connect");
      EXPECT_EQ(LauncherStatus(), " Status: ECU connect");
    });
  }
  script.Do([] { plat::test::PressKey(LogPlayWindowNo, plat::KeyEscape); });
  script.DoWhen([] { return !plat::IsWindow(LogPlayWindowNo); },
                [] { plat::test::PressCloseBox(TuningWindowNo); });
  script.Start();
  RunTuningWindow(LauncherWindowNo);
  ASSERT_TRUE(script.Finished());

  EXPECT_EQ(EcuConnected, 1);
  EXPECT_EQ(GetDataRequests(), getDataBefore);
  EXPECT_EQ(DingsPlayed(), dingsBefore);
  ExpectALaterLossIsHeard(sim_, dingsBefore);
}

}  // namespace
}  // namespace k29


