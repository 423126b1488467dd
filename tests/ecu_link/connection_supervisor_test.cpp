// The connection supervisor: tick-rate measurement, the no-ECU rule and fallback, the
// end of a full read, the simulation echo, and the whole road of a connection against
// the simulated ECU.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "core/calibration.h"
#include "core/map_catalogue.h"
#include "core/map_file.h"
#include "core/program_state.h"
#include "core/startup.h"
#include "core/window_loop.h"
#include "ecu-sim/ecu_sim.h"
#include "ecu_link/connection_supervisor.h"
#include "ecu_link/link_state.h"
#include "ecu_link/live_values.h"
#include "ecu_link/receiver.h"
#include "ecu_link/senders.h"
#include "ecu_link/serial_port.h"
#include "live/live_state.h"
#include "platform/host.h"
#include "platform/test_hooks.h"
#include "platform/ui.h"
#include "ecu_link/receiver_test_support.h"
#include "support/event_pumping.h"
#include "support/program_fixture.h"
#include "support/sim_program_fixture.h"
#include "support/pty_fixture.h"
#include "tuning/tuning_state.h"

namespace k29 {
namespace {

using testing::ProgramTest;
using testing::PumpUntil;

int DingsPlayed() {
  const auto& sounds = plat::test::PlayedSounds();
  return static_cast<int>(std::count(sounds.begin(), sounds.end(), 2));
}

TEST(TimerCorrectionTest, TicksPerTenSecondsFromTheClockSeconds) {
  struct Case {
    int32_t start, end, expected;
  };
  const Case cases[] = {{50, 44, 111}, {10, 50, 150}, {10, 30, 75}, {20, 20, 100}, {0, 59, 102}, {59, 29, 200}};
  for (const Case& c : cases) {
    EXPECT_EQ(TimerCorrectionFromSeconds(c.start, c.end), c.expected) << c.start << " " << c.end;
  }
}

class SupervisorTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    BaseFolder = Base();
    mapFileFolder = Base();
    mapFileName = " ";
    InitMapCatalogue();
    plat::OpenWindow(LauncherWindowNo, 0, 0, 200, 100, "launcher");
    StartConnectionClock();
  }
  // One tick at fake time `ms`.
  void TickAt(int32_t ms) {
    plat::test::SetFakeClock(ms);
    OnConnectionTimer();
  }
};

TEST_F(SupervisorTest, NoEcuRuleWaitsMoreThanFourSecondsAndRunsOnce) {
  WaitingForEcu = 1;
  EcuConnected = 0;
  NoAnswerTimer = 0;
  defaultMapFileName = "";
  TickAt(4000);
  EXPECT_EQ(DingsPlayed(), 0);
  EXPECT_EQ(WaitingForEcu, 1);
  TickAt(4001);
  EXPECT_EQ(DingsPlayed(), 1);
  EXPECT_EQ(WaitingForEcu, 0);
  // No default map file: the open dialog was asked, with its own filter.
  ASSERT_EQ(plat::test::AskedDialogs().size(), 1u);
  EXPECT_EQ(plat::test::AskedDialogs()[0].title, "Load MAP File");
  TickAt(9000);
  EXPECT_EQ(DingsPlayed(), 1);
}

TEST_F(SupervisorTest, AnEcuThatAnswersEndsTheWaitWithoutFallback) {
  WaitingForEcu = 1;
  EcuConnected = 1;
  TickAt(5000);
  EXPECT_EQ(WaitingForEcu, 0);
  EXPECT_EQ(DingsPlayed(), 0);
}

TEST_F(SupervisorTest, NestedTicksInsideTheFallbacksQuestionDoNotStartASecondFallback) {
  // The default map file does not exist: reading it asks a question, shown for real
  // while the ConnectionTimer keeps ticking.
  defaultMapFileName = "Missing.map";
  WaitingForEcu = 1;
  EcuConnected = 0;
  plat::test::EnableHeadlessDialogs(false);
  plat::test::ScriptMessageBox(plat::AnswerNo, 400);
  plat::test::ScriptMessageBox(plat::AnswerNo, 0);
  StartConnectionTimer();
  plat::test::SetFakeClock(4500);
  ASSERT_TRUE(PumpUntil([] { return DingsPlayed() >= 1 && plat::test::AskedBoxes().size() >= 1; }, 3000));
  plat::test::AdvanceFakeClock(5000);
  PumpUntil([] { return false; }, 300);
  plat::test::EnableHeadlessDialogs(true);
  StopConnectionTimer();
  EXPECT_EQ(DingsPlayed(), 1);
  EXPECT_FALSE(std::filesystem::exists(Base() + "Missing.map"));   // reading never creates a file
}

TEST_F(SupervisorTest, FallbackNeverLoadsOverUnsavedEdits) {
  carName = "edited";
  mapFileName = "Other.map";
  ASSERT_TRUE(WriteMapFile());
  carName = "edited, unsaved";
  MapChanged = 1;
  defaultMapFileName = "Other.map";
  WaitingForEcu = 1;
  TickAt(4500);
  EXPECT_EQ(DingsPlayed(), 1);
  EXPECT_EQ(carName, "edited, unsaved");
  EXPECT_EQ(WaitingForEcu, 0);
}

TEST_F(SupervisorTest, FallbackLoadsTheDefaultMapFileFromTheBaseFolder) {
  mapFileName = "Default.map";
  carName = "From file";
  injectionMap.values[37] = 1234;
  ASSERT_TRUE(WriteMapFile());
  carName = "";
  injectionMap.values[37] = 0;
  mapFileName = " ";
  mapFileFolder = "/elsewhere/";
  defaultMapFileName = "Default.map";
  WaitingForEcu = 1;
  TickAt(4500);
  EXPECT_EQ(carName, "From file");
  EXPECT_EQ(mapFileName, "Default.map");
  EXPECT_EQ(injectionMap.values[37], 1234);
  EXPECT_EQ(injectionMap.compareCopy[37], 1234);   // loaded values count as unchanged
}

TEST_F(SupervisorTest, ABlankDefaultNameAsksForAFile) {
  defaultMapFileName = "   ";
  WaitingForEcu = 1;
  TickAt(4500);
  EXPECT_EQ(plat::test::AskedDialogs().size(), 1u);
}

TEST_F(SupervisorTest, EndOfFullReadClosesTheLoadWindowAndTakesTheCompareCopy) {
  EcuLoadWindowOpen = 1;
  FullReadComplete = 0;
  ProgressCount = 24 * 53;
  EcuConnected = 1;
  ASSERT_NE(OpenEcuLoadProgressWindow(), 0);
  TickAt(100);
  EXPECT_EQ(plat::GetGadgetText(1667), "53%");
  EXPECT_EQ(plat::GetGadgetState(1665), 53);
  EXPECT_EQ(plat::GetGadgetText(1668), "ECU connect");
  const std::filesystem::path shots = std::filesystem::temp_directory_path() / "k29-shots";
  std::filesystem::create_directories(shots);
  EXPECT_TRUE(plat::SaveWindowPng(EcuLoadProgressWindowNo, (shots / "load_window.png").string()));

  ignitionMap.values[5] = 33;
  FullReadComplete = 1;
  TickAt(200);
  EXPECT_EQ(EcuLoadWindowOpen, 0);
  EXPECT_EQ(SetupReloadRequest, 1);
  EXPECT_EQ(ignitionMap.compareCopy[5], 33);
}

// ---- The load window on the screen ------------------------------------------------
//
// The load window runs a wait of its own, opened from the program's start-up and from
// inside a timer callback (the receiver's, when the ECU starts a read). Each time, its
// bar and its orange texts must reach the screen while it waits, not only a picture
// rendered on request.

constexpr uint32_t kOrangeText = 0x000080FF;   // red 255, green 128, blue 0
constexpr int kWatchTimer = 61;

struct ShownLoadWindow {
  bool openFromTick = false;   // the next tick opens the window from inside its callback
  int ticksOpen = 0;
  bool textsOrange = false;    // "Load Data" and "ECU not connect" showed their orange
  bool faceAsDrawn = false;    // the window face and the bar show what the window draws
};
ShownLoadWindow g_shown;

bool ShowsAsDrawn(int x, int y) {
  uint32_t shown = 0;
  return plat::test::ShownPixelColour(EcuLoadProgressWindowNo, x, y, &shown) &&
         shown == plat::WindowPixelColour(EcuLoadProgressWindowNo, x, y);
}

void WatchTheLoadWindow() {
  if (g_shown.openFromTick) {
    g_shown.openFromTick = false;
    RunEcuLoadProgressWindow(LauncherWindowNo);
    return;
  }
  if (!plat::IsWindow(EcuLoadProgressWindowNo)) return;
  ++g_shown.ticksOpen;
  uint32_t action = 0;
  uint32_t state = 0;
  // Corners of the texts' boxes: their background, clear of the letters.
  if (plat::test::ShownPixelColour(EcuLoadProgressWindowNo, 47, 52, &action) &&
      plat::test::ShownPixelColour(EcuLoadProgressWindowNo, 47, 77, &state) && action == kOrangeText &&
      state == kOrangeText) {
    g_shown.textsOrange = true;
    g_shown.faceAsDrawn = ShowsAsDrawn(5, 5) && ShowsAsDrawn(30, 30) && ShowsAsDrawn(215, 25);
  }
  // A generous limit in place of a timed expectation: the window closes once it showed
  // its texts, or after about five seconds of ticks.
  if (g_shown.textsOrange || g_shown.ticksOpen > 500) plat::test::QueueCloseEvent(EcuLoadProgressWindowNo);
}

TEST_F(SupervisorTest, LoadWindowWaitingShowsItsBarAndTextsOnTheScreen) {
  EcuConnected = 0;
  WaitingForEcu = 0;
  FullReadComplete = 0;
  for (const bool fromTick : {false, true}) {
    SCOPED_TRACE(fromTick ? "opened inside a timer callback" : "opened by the program's flow");
    g_shown = ShownLoadWindow{};
    g_shown.openFromTick = fromTick;
    plat::AddWindowTimer(LauncherWindowNo, kWatchTimer, 10, WatchTheLoadWindow);
    if (fromTick) {
      ASSERT_TRUE(PumpUntil([] { return !g_shown.openFromTick && !plat::IsWindow(EcuLoadProgressWindowNo); },
                            20000));
    } else {
      RunEcuLoadProgressWindow(LauncherWindowNo);
    }
    plat::RemoveWindowTimer(LauncherWindowNo, kWatchTimer);
    EXPECT_FALSE(plat::IsWindow(EcuLoadProgressWindowNo));
    EXPECT_TRUE(g_shown.textsOrange) << g_shown.ticksOpen << " ticks";
    EXPECT_TRUE(g_shown.faceAsDrawn);
  }
}

TEST_F(SupervisorTest, SimulationEchoesTheInputsInsteadOfReceiving) {
  test::PseudoTerminal pty;
  ASSERT_TRUE(pty.ok());
  pty.PointComPortAt(1);
  ComPortNumber = 1;
  EcuBaudRate = 115200;
  BuildComPortStringTable();
  ASSERT_EQ(OpenEcuPort(), 1);
  SimulationActive = 1;
  Live.engineRpm = 3000;
  Live.waterTempMv = 1200;
  Live.airTempMv = 2500;
  Live.lambdaMv = 450;
  Live.exhaustTempMv = 3100;
  TickAt(100);
  const std::string sent = pty.ReadFor(200);
  EXPECT_EQ(sent.find("r0130000000\n\r"), 0u) << sent;
  EXPECT_NE(sent.find("ad012002500\n\r"), std::string::npos);
  EXPECT_NE(sent.find("ad604503100\n\r"), std::string::npos);
  SimulationActive = 0;
}

// The silence after "K29 stop" counts towards a lost link unless the stop was that of a
// window or an action that restarts the stream itself: more than 6000 ms of it lose a
// connected link, exactly 6000 do not yet.
TEST_F(SupervisorTest, OnlyTheSilenceOfAWindowThatRestartsTheStreamIsNoLostLink) {
  struct Case {
    const char* what;
    void (*stop)();
    int32_t connected, reconnect, dings;   // after 6001 ms
  };
  const Case cases[] = {
      {"disconnect ECU", SendLiveDataStop, 0, 1, 1},
      {"error list, simulation, upload, playback", SendLiveDataStopUntilRestart, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int dingsBefore = DingsPlayed();
    plat::test::SetFakeClock(1000);
    StartConnectionClock();
    EcuConnected = 1;
    ReconnectPending = 0;
    LinkSilenceTimer = 0;
    c.stop();
    TickAt(7000);
    EXPECT_EQ(EcuConnected, 1);
    TickAt(7001);
    EXPECT_EQ(EcuConnected, c.connected);
    EXPECT_EQ(ReconnectPending, c.reconnect);
    EXPECT_EQ(DingsPlayed() - dingsBefore, c.dings);
    // "K29 connect" ends the silence asked for and counts from 0.
    SendLiveDataStart();
    EXPECT_EQ(LiveStreamStopped, 0);
    EXPECT_EQ(LinkSilenceTimer, 0);
  }
}

// A loose cable under a window that plays logs: the link is lost, the window asks the ECU
// to be quiet (the stop never reaches it), the line comes back with the ECU streaming on and
// the reconnect rule reads it again. From the last line on, the silence counts as it does
// when no window asked for quiet: 6000 ms of it are not yet a loss, 6001 are.
TEST_F(SupervisorTest, ALinkBackUnderAWindowsQuietIsWatchedAgain) {
  struct Case {
    const char* what;
    bool quietAsked;   // a log was loaded while the link was lost
  };
  const Case cases[] = {{"a log loaded meanwhile", true}, {"nothing asked meanwhile", false}};
  const std::string live = "r01030000900\r";
  RunEcuLoadProgressWindowHook = nullptr;
  EcuInput = EcuByteSource{test::FakeInputCount, test::FakeRead};
  struct PortInputBack {
    ~PortInputBack() { UseEcuPortInput(); }
  } portInputBack;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::FakeInput() = test::FakeEcuInput{};
    ResetEcuReceiver();
    plat::test::SetFakeClock(1000);
    StartConnectionClock();
    EcuConnected = 1;
    ReconnectPending = WaitingForEcu = LiveStreamStopped = LiveStreamRestartArmed = 0;
    FullReadComplete = 0;
    carName.clear();
    const int dingsBefore = DingsPlayed();

    test::FakeInput().bytes += live;
    TickAt(1000);
    // The line is down for 7.5 s: lost after more than 6 s.
    TickAt(7000);
    EXPECT_EQ(EcuConnected, 1);
    TickAt(8500);
    ASSERT_EQ(EcuConnected, 0);
    ASSERT_EQ(ReconnectPending, 1);
    EXPECT_EQ(DingsPlayed(), dingsBefore + 1);
    if (c.quietAsked) {
      // "Load Data": its stop goes out on the dead line.
      SendLiveDataStopUntilRestart();
      EcuConnected = 0;
    }

    // The line is back: the ECU streams on, the reconnect rule asks for a read, the ECU
    // answers with a read of its own and streams on after it.
    test::FakeInput().bytes += live;
    TickAt(9000);
    EXPECT_EQ(EcuConnected, 1);
    EXPECT_EQ(ReconnectPending, 0);
    EXPECT_EQ(LiveStreamStopped, 0);
    test::FakeInput().bytes += "send start\rcadLoose cable\rsend all\r" + live;
    TickAt(9100);
    EXPECT_EQ(FullReadComplete, 1);
    EXPECT_EQ(carName, "Loose cable");
    EXPECT_EQ(EcuConnected, 1);

    // The line drops again.
    TickAt(15100);
    EXPECT_EQ(EcuConnected, 1) << "6000 ms";
    TickAt(15101);
    EXPECT_EQ(EcuConnected, 0) << "6001 ms";
    EXPECT_EQ(ReconnectPending, 1);
    EXPECT_EQ(DingsPlayed(), dingsBefore + 2);
  }
}

// ---- The road of a connection ------------------------------------------------------

class RoadTest : public testing::ProgramOnSimulatedEcuTest {
 protected:
  int GetDataRequests() const {
    const auto lines = sim_.ReceivedLines();
    return static_cast<int>(std::count(lines.begin(), lines.end(), std::string("get data")));
  }
};

TEST_F(RoadTest, StartUpConnectsReadsLosesTheLinkAndReadsAgain) {
  sim_.SetText("cad", "Sim Car");
  ASSERT_TRUE(StartUp());
  // "PM off" and "K29 ready" went out first; "K29 on" made the program ask for a read.
  const auto lines = sim_.ReceivedLines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "PM off");
  EXPECT_EQ(lines[1], "K29 ready");
  EXPECT_EQ(lines[2], "get data");
  EXPECT_EQ(FullReadComplete, 1);
  EXPECT_EQ(EcuLoadWindowOpen, 0);
  EXPECT_FALSE(plat::IsWindow(EcuLoadProgressWindowNo));
  EXPECT_EQ(TransferErrorCount, 0);
  EXPECT_EQ(carName, "Sim Car");

  // The once-a-second refresh shows the ECU's data on the launcher.
  plat::test::AdvanceFakeClock(1100);
  ASSERT_TRUE(PumpUntil([] { return plat::GetGadgetText(18) == "  Sim Car"; }, 2000));
  EXPECT_EQ(plat::GetGadgetText(22), "  " + firmwareText);
  EXPECT_NE(plat::GetGadgetText(20).find(mapFileName), std::string::npos);
  ASSERT_TRUE(PumpUntil([] { return plat::GetGadgetText(45).rfind("S/N: ", 0) == 0; }, 2000));
  EXPECT_EQ(EcuConnected, 1);

  // The ECU falls silent for more than 6 s: the link is lost.
  sim_.SetSilent(true);
  PumpUntil([] { return false; }, 300);
  plat::test::AdvanceFakeClock(6500);
  ASSERT_TRUE(PumpUntil([] { return EcuConnected == 0 && ReconnectPending == 1; }, 3000));

  // It speaks again: the next line brings a new full read, in a load window the
  // receiver opens itself.
  sim_.SetSilent(false);
  sim_.SetStreaming(true);
  ASSERT_TRUE(PumpUntil([this] { return GetDataRequests() >= 2; }, 5000));
  ASSERT_TRUE(PumpUntil([] { return FullReadComplete == 1 && EcuLoadWindowOpen == 0 && EcuConnected == 1; },
                        8000));
  EXPECT_FALSE(plat::IsWindow(EcuLoadProgressWindowNo));
}

TEST_F(RoadTest, WithNoAnswerTheDefaultMapFileIsLoadedAfterFourSeconds) {
  sim_.SetReply(ecusim::Reply::None);
  // A map file named in the settings, in the base folder.
  BaseFolder = Base();
  mapFileFolder = Base();
  mapFileName = "Fallback.map";
  carName = "Fallback car";
  ASSERT_TRUE(WriteMapFile());
  WriteFile(Base() + "K29.ini", "; K29 Initialisierungs File\r\nMAP_File = Fallback.map\r\n");
  ClearCalibration();
  plat::test::AtWait(3, [] { plat::test::AdvanceFakeClock(4200); });
  ASSERT_TRUE(StartUp());
  EXPECT_EQ(carName, "Fallback car");
  EXPECT_EQ(mapFileName, "Fallback.map");
  EXPECT_EQ(EcuConnected, 0);
  EXPECT_EQ(DingsPlayed(), 1);
}

}  // namespace
}  // namespace k29
