// The COM-port window on pseudo-terminals and against the simulated ECU.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/calibration.h"
#include "core/com_port_window.h"
#include "core/launcher_window.h"
#include "core/map_catalogue.h"
#include "core/map_file.h"
#include "core/program_state.h"
#include "core/startup.h"
#include "core/status_bars.h"
#include "core/window_loop.h"
#include "ecu_link/connection_supervisor.h"
#include "ecu_link/link_state.h"
#include "ecu_link/senders.h"
#include "ecu_link/serial_port.h"
#include "platform/test_hooks.h"
#include "platform/ui.h"
#include "support/program_fixture.h"
#include "support/pty_fixture.h"
#include "support/sim_program_fixture.h"
#include "tuning/tuning_state.h"

namespace k29 {
namespace {

class ComPortWindowTest : public testing::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    BaseFolder = Base();
    ASSERT_TRUE(pty1_.ok());
    pty1_.PointComPortAt(1);
    com2_ = std::make_unique<test::ScopedEnv>("K29_COM2", Base() + "missing-device");
    EcuBaudRate = 115200;
    BuildComPortStringTable();
    ComPortNumber = 1;
    ASSERT_EQ(OpenEcuPort(), 1);
    plat::OpenWindow(LauncherWindowNo, 0, 0, 200, 100, "launcher");
    CurrentWindow = LauncherWindowNo;
    StartConnectionTimer();
  }
  void TearDown() override {
    com2_.reset();
    ProgramTest::TearDown();
  }
  test::PseudoTerminal pty1_;
  std::unique_ptr<test::ScopedEnv> com2_;
};

// No ECU answers the new connection: a wait later the clock is past the 4-second rule.
void EndTheConnectionWait() { plat::test::AdvanceFakeClock(4500); }

TEST_F(ComPortWindowTest, ChoosingAPortAndClosingKeepsItForTheNextStartOnly) {
  const int32_t handle = EcuPortHandle;
  plat::test::AtWait(0, [] {
    EXPECT_EQ(plat::GetGadgetState(1865), 1);
    EXPECT_TRUE(plat::IsGadgetHidden(1868));
    EXPECT_TRUE(plat::IsGadgetHidden(1869));
    const std::filesystem::path shots = std::filesystem::temp_directory_path() / "k29-shots";
    std::filesystem::create_directories(shots);
    EXPECT_TRUE(plat::SaveWindowPng(ComPortWindowNo, (shots / "com_port.png").string()));
    plat::test::ClickGadget(1866);
    plat::test::QueueCloseEvent(ComPortWindowNo);
  });
  RunComPortWindow(LauncherWindowNo);
  EXPECT_EQ(ComPortNumber, 2);
  EXPECT_EQ(EcuPortHandle, handle);   // the open port was not touched
  EXPECT_EQ(CurrentWindow, LauncherWindowNo);
  EXPECT_FALSE(plat::IsWindow(ComPortWindowNo));
}

TEST_F(ComPortWindowTest, OkReopensThePortAndStartsANewConnection) {
  pty1_.Drain();
  plat::test::AtWait(0, [] { plat::test::ClickGadget(1870); });
  plat::test::AtWait(2, EndTheConnectionWait);
  RunComPortWindow(LauncherWindowNo);
  EXPECT_NE(EcuPortHandle, 0);
  EXPECT_EQ(ComPortNumber, 1);
  const std::string sent = pty1_.ReadFor(200);
  EXPECT_NE(sent.find("PM off\n\r"), std::string::npos);
  EXPECT_NE(sent.find("K29 ready\n\r"), std::string::npos);
}

// The chosen port does not open: its number is not kept, and the previous port is not
// opened again behind the user's back; whatever is sent afterwards goes nowhere.
TEST_F(ComPortWindowTest, OkOnAPortThatDoesNotOpenPutsThePreviousNumberBackAndOpensNothing) {
  pty1_.Drain();
  plat::test::AtWait(0, [] {
    plat::test::ClickGadget(1866);
    plat::test::ClickGadget(1870);
  });
  // Should a connection start after all, its wait ends and the test fails instead of waiting.
  plat::test::AtWait(3, EndTheConnectionWait);
  RunComPortWindow(LauncherWindowNo);
  ASSERT_GE(plat::test::AskedBoxes().size(), 1u);
  EXPECT_EQ(plat::test::AskedBoxes()[0].text, "COM_Port Error");
  EXPECT_EQ(ComPortNumber, 1);
  EXPECT_EQ(EcuPortHandle, 0);
  EXPECT_FALSE(EcuPortIsOpen());
  EXPECT_FALSE(plat::IsWindow(ComPortWindowNo));
  EXPECT_EQ(CurrentWindow, LauncherWindowNo);
  SendLiveDataStop();
  EXPECT_EQ(pty1_.ReadFor(200), "");
}

// The user is told once; standard error names the port that failed, and no other port
// is tried.
TEST_F(ComPortWindowTest, FailedOkShowsItsErrorOnceAndNamesThePortOnStandardError) {
  test::ScopedEnv com1Gone("K29_COM1", Base() + "unplugged");
  plat::test::AtWait(0, [] {
    plat::test::ClickGadget(1866);
    plat::test::ClickGadget(1870);
  });
  ::testing::internal::CaptureStderr();
  RunComPortWindow(LauncherWindowNo);
  const std::string err = ::testing::internal::GetCapturedStderr();
  int boxes = 0;
  for (const auto& box : plat::test::AskedBoxes()) {
    if (box.text == "COM_Port Error") {
      ++boxes;
      EXPECT_EQ(box.title, "Error");
    }
  }
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(EcuPortHandle, 0);
  EXPECT_EQ(ComPortNumber, 1);
  EXPECT_EQ(err, "k29: COM_Port Error: COM2 (" + Base() + "missing-device): No such file or directory\n");
}

TEST_F(ComPortWindowTest, AHiddenPortFromTheSettingsShowsNoOption) {
  ComPortNumber = 4;
  plat::test::AtWait(0, [] {
    // The hidden option of port 4 is the selected one, so none that shows is.
    for (int g = 1865; g <= 1867; ++g) EXPECT_EQ(plat::GetGadgetState(g), 0) << g;
    EXPECT_EQ(plat::GetGadgetState(1868), 1);
    EXPECT_TRUE(plat::IsGadgetHidden(1868));
    plat::test::QueueCloseEvent(ComPortWindowNo);
  });
  RunComPortWindow(LauncherWindowNo);
  EXPECT_EQ(ComPortNumber, 4);
}

// ---- A failed "OK" with a simulated ECU behind the previous port ---------------------------

// COM1 is the simulated ECU, COM2 names no device. The calibration in memory is a MAP file
// loaded from disk and not uploaded: two cells of the injection map differ from the ECU's
// (75 and 90 where the ECU holds 69 and 80) and are marked so; the settings name another
// MAP file (11 and 22 there), which the no-ECU fallback would load.
class ComPortWindowOnEcuTest : public testing::ProgramOnSimulatedEcuTest {
 protected:
  void SetUp() override {
    ProgramOnSimulatedEcuTest::SetUp();
    com2_ = std::make_unique<test::ScopedEnv>("K29_COM2", Base() + "missing-device");
    InitMapCatalogue();
    BaseFolder = mapFileFolder = Base();

    // Written before any port is open: saving sends the file's name, date and time.
    mapFileName = "Settings.map";
    carName = "Settings car";
    injectionMap.values[71] = 11;
    injectionMap.values[150] = 22;
    ASSERT_TRUE(WriteMapFile());
    defaultMapFileName = "Settings.map";

    mapFileName = "Loaded.map";
    carName = "Loaded car";
    injectionMap.values.fill(50);
    injectionMap.compareCopy.fill(50);
    injectionMap.values[71] = 75;
    injectionMap.values[150] = 90;
    injectionMap.compareCopy[71] = 69;
    injectionMap.compareCopy[150] = 80;
    RecolourChangedCells();
    MapChanged = 0;
    for (int i = 0; i < sim_.CellCount("inj"); ++i) sim_.SetCell("inj", i, 50);
    sim_.SetCell("inj", 71, 69);
    sim_.SetCell("inj", 150, 80);
    sim_.SetText("cad", "ECU car");

    EcuBaudRate = 115200;
    BuildComPortStringTable();
    ComPortNumber = 1;
    ASSERT_EQ(OpenEcuPort(), 1);
    ASSERT_NE(OpenLauncherWindow(), 0);
    CurrentWindow = LauncherWindowNo;
    StartConnectionTimer();
    sim_.ClearReceived();
  }
  void TearDown() override {
    ProgramOnSimulatedEcuTest::TearDown();
    com2_.reset();
  }

  // COM Port 2 and "OK", with the boxes counted from here (its line on standard error is
  // kept out of the test's output).
  static void ChooseThePortThatDoesNotOpen() {
    plat::test::ClearAskedBoxes();
    plat::test::AtWait(0, [] {
      plat::test::ClickGadget(1866);
      plat::test::ClickGadget(1870);
    });
    ::testing::internal::CaptureStderr();
    RunComPortWindow(LauncherWindowNo);
    ::testing::internal::GetCapturedStderr();
  }

  // The ConnectionTimer's ticks over `ms` of the clock, 90 ms apart.
  static void TicksFor(int32_t ms) {
    for (int32_t t = 0; t < ms; t += 90) {
      plat::test::AdvanceFakeClock(90);
      OnConnectionTimer();
    }
  }

  std::unique_ptr<test::ScopedEnv> com2_;
};

// Whatever the link was doing when "OK" was pressed, the failed port leaves it down: the
// ECU hears nothing, nothing is read, the calibration in memory and its marks stay as
// they were, and neither the 4-s fallback nor the 6-s lost-link rule acts on the
// silence that follows.
TEST_F(ComPortWindowOnEcuTest, FailedOkSendsNothingReadsNothingAndKeepsTheCalibration) {
  struct Case {
    const char* link;
    int32_t connected, waiting, noAnswerMs, reconnectPending;
  };
  const Case cases[] = {
      {"connected", 1, 0, 0, 0},
      // A connection attempt whose load window was closed, 100 ms before its fallback.
      {"waiting for the ECU", 0, 1, 3900, 0},
      {"lost", 0, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    if (!EcuPortIsOpen()) {
      ASSERT_EQ(OpenEcuPort(), 1);
    }
    EcuConnected = c.connected;
    WaitingForEcu = c.waiting;
    NoAnswerTimer = c.noAnswerMs;
    ReconnectPending = c.reconnectPending;
    LinkSilenceTimer = 0;
    const std::vector<int> soundsBefore = plat::test::PlayedSounds();
    const size_t dialogsBefore = plat::test::AskedDialogs().size();

    ChooseThePortThatDoesNotOpen();
    int boxes = 0;
    for (const auto& box : plat::test::AskedBoxes()) boxes += box.text == "COM_Port Error" ? 1 : 0;
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(ComPortNumber, 1);
    EXPECT_EQ(EcuPortHandle, 0);
    EXPECT_EQ(EcuConnected, 0);
    EXPECT_EQ(WaitingForEcu, 0);

    TicksFor(7000);
    EXPECT_FALSE(sim_.WaitForLineCount(1, 300));
    EXPECT_EQ(sim_.ReceivedBytes(), "");
    EXPECT_EQ(EcuConnected, 0);
    EXPECT_EQ(WaitingForEcu, 0);
    EXPECT_EQ(plat::test::PlayedSounds(), soundsBefore);
    EXPECT_EQ(plat::test::AskedDialogs().size(), dialogsBefore);
    EXPECT_EQ(plat::GetStatusBarText(kLauncherStatusBar, 0), " Status: ECU not connect");
    EXPECT_FALSE(plat::IsWindow(EcuLoadProgressWindowNo));

    EXPECT_EQ(carName, "Loaded car");
    EXPECT_EQ(mapFileName, "Loaded.map");
    EXPECT_EQ(MapChanged, 0);
    EXPECT_EQ(injectionMap.values[71], 75);
    EXPECT_EQ(injectionMap.values[150], 90);
    EXPECT_EQ(injectionMap.compareCopy[71], 69);
    EXPECT_EQ(injectionMap.compareCopy[150], 80);
    EXPECT_EQ(injectionMap.changeColour[71], kColourChanged);
    EXPECT_EQ(injectionMap.changeColour[150], kColourChanged);
    EXPECT_EQ(injectionMap.changeColour[70], kColourWhite);
  }
}

// After a failed "OK" the link comes back when the user asks for it: F3 and "connect ECU"
// open the configured port again, a later "OK" on a port that opens does the same, and
// each starts a connection whose full read brings the ECU's calibration.
TEST_F(ComPortWindowOnEcuTest, F3ConnectEcuOrALaterOkReconnectsAfterAFailedOk) {
  struct Case {
    const char* how;
    void (*reconnect)();
  };
  const Case cases[] = {
      {"F3", [] { RunLauncherAction(plat::MenuEvent, 2525); }},
      {"connect ECU", [] { RunLauncherAction(plat::GadgetEvent, 2); }},
      {"OK on COM Port 1",
       [] {
         plat::test::AtWait(0, [] {
           plat::test::ClickGadget(1865);
           plat::test::ClickGadget(1870);
         });
         RunComPortWindow(LauncherWindowNo);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    injectionMap.values[71] = 75;
    FullReadComplete = 0;
    ChooseThePortThatDoesNotOpen();
    ASSERT_EQ(EcuPortHandle, 0);
    sim_.ClearReceived();
    plat::test::ClearAskedBoxes();

    c.reconnect();
    EXPECT_TRUE(EcuPortIsOpen());
    EXPECT_EQ(ComPortNumber, 1);
    EXPECT_TRUE(plat::test::AskedBoxes().empty());
    // The connection's own lines first, then the read its "K29 on" answer asked for.
    std::vector<std::string> lines = sim_.ReceivedLines();
    lines.resize(std::min<size_t>(lines.size(), 3));
    EXPECT_EQ(lines, (std::vector<std::string>{"PM off", "K29 ready", "get data"}));
    EXPECT_EQ(FullReadComplete, 1);
    EXPECT_EQ(EcuConnected, 1);
    EXPECT_EQ(injectionMap.values[71], 69);
    EXPECT_EQ(carName, "ECU car");
    OnConnectionTimer();
    EXPECT_EQ(plat::GetStatusBarText(kLauncherStatusBar, 0), " Status: ECU connect");
  }
}

}  // namespace
}  // namespace k29
