// The link against an ECU that misbehaves or goes away: a full read that does not end
// loses nothing, questions and load windows do not nest inside themselves, one receiver
// call stays bounded, a lost device is closed and reconnects with F3, a link lost in the
// middle of a read ends the load window (F3 or the ECU talking again reads anew), the
// port's lock ends with the program, and a map-file name from the ECU never reaches
// another file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/calibration.h"
#include "core/calibration_snapshot.h"
#include "core/launcher_window.h"
#include "core/map_catalogue.h"
#include "core/program_state.h"
#include "core/startup.h"
#include "core/status_bars.h"
#include "core/window_loop.h"
#include "ecu-sim/ecu_sim.h"
#include "ecu_link/calibration_lines.h"
#include "ecu_link/connection_supervisor.h"
#include "ecu_link/link_state.h"
#include "ecu_link/receiver.h"
#include "ecu_link/serial_port.h"
#include "platform/host.h"
#include "platform/test_hooks.h"
#include "platform/ui.h"
#include "receiver_test_support.h"
#include "support/ecu_port_lines.h"
#include "support/event_pumping.h"
#include "support/program_fixture.h"

namespace k29 {
namespace {

using testing::ProgramTest;
using testing::PumpUntil;

int BoxesTitled(const std::string& suffix) {
  int n = 0;
  for (const auto& box : plat::test::AskedBoxes()) {
    if (box.title.ends_with(suffix)) ++n;
  }
  return n;
}

// ---- One receiver call, against a device that repeats itself --------------------------

// An endless device: `Pattern` over and over, `kWaiting` bytes always reported waiting.
std::string Pattern;
constexpr int32_t kWaiting = 4096;
uint64_t PatternBytesRead = 0;
int32_t PatternCount() { return kWaiting; }
int32_t PatternRead(uint8_t* buffer, int32_t count) {
  for (int32_t i = 0; i < count; ++i) buffer[i] = static_cast<uint8_t>(Pattern[(PatternBytesRead + i) % Pattern.size()]);
  PatternBytesRead += static_cast<uint64_t>(count);
  return count;
}

int WindowsOpened = 0;
// The load window as it behaves: open until the read ends; three timer ticks run inside
// it, each ending the window once the read is complete, as the ConnectionTimer does.
void LoadWindowWithThreeTicks(int) {
  ++WindowsOpened;
  EcuLoadWindowOpen = 1;
  for (int tick = 0; tick < 3; ++tick) {
    if (FullReadComplete == 1) EcuLoadWindowOpen = 0;
    ReceiveEcuLines();
  }
  EcuLoadWindowOpen = 0;
}

class BoundedReceiverTest : public test::ReceiverTest {};

TEST_F(BoundedReceiverTest, ARepeatingDeviceOpensOneWindowAndOneCallReadsABoundedAmount) {
  const char* const patterns[] = {
      "send start\r\n",
      "send start\r\ncadCar\r\ninj000+005\r\nsend all\r\n",
  };
  for (const char* pattern : patterns) {
    SCOPED_TRACE(pattern);
    SetUp();
    Pattern = pattern;
    PatternBytesRead = 0;
    WindowsOpened = 0;
    EcuInput = EcuByteSource{PatternCount, PatternRead};
    RunEcuLoadProgressWindowHook = LoadWindowWithThreeTicks;
    ReceiveEcuLines();
    EXPECT_EQ(WindowsOpened, 1);
    // What the call itself may take plus what the three ticks inside its window took.
    EXPECT_LE(PatternBytesRead, 4u * kWaiting);
  }
}

int SlowFailures = 0;
int32_t SlowFailingRead(uint8_t*, int32_t) {
  ++SlowFailures;
  std::this_thread::sleep_for(std::chrono::milliseconds(15));  // a read that waits out its time-out
  return 0;
}

TEST_F(BoundedReceiverTest, FailedReadsAreGivenUpWithinTheCallsTimeBudget) {
  SlowFailures = 0;
  EcuInput = EcuByteSource{PatternCount, SlowFailingRead};
  ReceiveEcuLines();
  // Two slow failures already use up more than the budget for retries.
  EXPECT_GE(SlowFailures, 1);
  EXPECT_LE(SlowFailures, 2);
  EXPECT_LT(SlowFailures, kEcuReadAttempts);
}

// A stream of malformed lines, each followed by "send all", while the retry question
// is shown: the real ConnectionTimer's stand-in ticks inside the question's own loop.
TEST_F(BoundedReceiverTest, TheRetryQuestionIsNeverAskedInsideItself) {
  plat::test::EnableHeadlessDialogs(true);  // a nested question would be answered at once
  ASSERT_NE(plat::OpenWindow(LauncherWindowNo, 0, 0, 200, 100, "launcher"), 0);
  Pattern = "ab\r\nsend all\r\n";
  PatternBytesRead = 0;
  EcuInput = EcuByteSource{[] { return static_cast<int32_t>(Pattern.size()); }, PatternRead};
  plat::AddWindowTimer(LauncherWindowNo, 3, 30, [] { ReceiveEcuLines(); });
  plat::test::ScriptMessageBox(plat::AnswerCancel, 400);
  ReceiveEcuLines();
  plat::RemoveWindowTimer(LauncherWindowNo, 3);
  plat::CloseWindow(LauncherWindowNo);
  EXPECT_GT(PatternBytesRead, Pattern.size());  // the ticks inside the question read on
  EXPECT_EQ(BoxesTitled(" COM-Error"), 1);
  ASSERT_FALSE(plat::test::AskedBoxes().empty());
  EXPECT_EQ(plat::test::AskedBoxes()[0].text, "Data Transfer Error, try again ?");
}

// ---- Against the simulated ECU -----------------------------------------------------------

// Everything a full read can change, to compare before and after.
struct CalibrationPicture {
  CalibrationSnapshotValues snapshot{};
  std::vector<std::vector<int32_t>> records;
  std::string car, firmware, mapName;
  bool operator==(const CalibrationPicture&) const = default;
};

CalibrationPicture TakePicture() {
  CalibrationPicture p;
  TakeCalibrationSnapshot(p.snapshot, 0);
  for (const RecordDescriptor& r : MapCatalogue()) {
    const auto cells = RecordValues(r);
    p.records.emplace_back(cells.begin(), cells.end());
  }
  p.car = carName;
  p.firmware = firmwareText;
  p.mapName = mapFileName;
  return p;
}

std::string Joined(const std::vector<std::string>& lines, std::size_t from, std::size_t to) {
  std::string bytes;
  for (std::size_t i = from; i < to && i < lines.size(); ++i) bytes += lines[i] + "\r\n";
  return bytes;
}

class LinkSafetyTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    plat::test::EnableHeadlessDialogs(true);
    ecusim::EcuSimOptions options;
    options.paced = false;
    options.streamLive = false;
    ASSERT_TRUE(sim_.Start(options));
    comEnv_ = std::make_unique<test::ScopedEnv>("K29_COM1", sim_.SlavePath());
  }
  void TearDown() override {
    StopConnectionTimer();
    ProgramTest::TearDown();
    secondEnv_.reset();
    comEnv_.reset();
    second_.Stop();
    sim_.Stop();
  }
  bool ComPortErrorShown() const {
    for (const auto& box : plat::test::AskedBoxes()) {
      if (box.text == "COM_Port Error") return true;
    }
    return false;
  }
  ecusim::EcuSim sim_;
  ecusim::EcuSim second_;
  std::unique_ptr<test::ScopedEnv> comEnv_;
  std::unique_ptr<test::ScopedEnv> secondEnv_;
};

// Watches, at every wait of the event loops, for the interrupted read to have arrived and
// then closes the load window as the user would.
struct InterruptScript {
  ecusim::EcuSim* sim = nullptr;
  std::string carOfLastRead;
  bool arrived = false;
  bool closed = false;
  uint64_t lastTaken = 0;
  int quietWaits = 0;
  int waits = 0;
};
InterruptScript Interrupt;

void WatchInterruptedRead() {
  ++Interrupt.waits;
  if (EcuLoadWindowOpen == 1 && carName == Interrupt.carOfLastRead) Interrupt.arrived = true;
  const uint64_t taken = EcuBytesTaken();
  const bool quiet = Interrupt.sim->OutputPending() == 0 && taken == Interrupt.lastTaken;
  Interrupt.quietWaits = Interrupt.arrived && quiet ? Interrupt.quietWaits + 1 : 0;
  Interrupt.lastTaken = taken;
  if (Interrupt.quietWaits >= 3 || Interrupt.waits > 400) {
    Interrupt.closed = true;
    plat::test::PressCloseBox(EcuLoadProgressWindowNo);
    return;
  }
  plat::test::AtWait(0, WatchInterruptedRead);
}

TEST_F(LinkSafetyTest, AReadThatDoesNotEndLeavesEveryValueOfTheLastCompleteRead) {
  struct Case {
    const char* what;
    int interruptions;  // unasked "send start"s, each followed by part of a read
  };
  const Case cases[] = {{"one unasked read cut off", 1}, {"a second send start mid-read", 2}};
  sim_.SetText("cad", "First car");
  ASSERT_TRUE(StartUp());
  ASSERT_EQ(FullReadComplete, 1);
  ASSERT_EQ(carName, "First car");
  const CalibrationPicture first = TakePicture();
  const std::string firstLabel = plat::GetGadgetText(kEngineLabelGadget);
  const std::string firstFirmware = sim_.Firmware();
  ASSERT_GE(firstFirmware.size(), 8u);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes;
    std::string lastCar;
    for (int k = 1; k <= c.interruptions; ++k) {
      // Another calibration in the ECU: other texts and values, other cells.
      lastCar = "Car " + std::to_string(k);
      sim_.SetText("cad", lastCar);
      sim_.SetValue("ofc", 10 + k);
      sim_.SetFirmware(std::string(firstFirmware).replace(5, 3, "XY" + std::to_string(k)));
      for (int i = 0; i < sim_.CellCount("inj"); ++i) sim_.SetCell("inj", i, 100 + k);
      const std::vector<std::string> lines = sim_.FullReadLines();
      bytes += "send start\r\n" + Joined(lines, 0, lines.size() / (k + 1));
    }
    Interrupt = InterruptScript{&sim_, lastCar};
    plat::test::AtWait(0, WatchInterruptedRead);
    sim_.SendRaw(bytes);
    ASSERT_TRUE(PumpUntil([] { return Interrupt.closed && !plat::IsWindow(EcuLoadProgressWindowNo); }, 20000));
    EXPECT_TRUE(Interrupt.arrived);  // the partial read did reach the calibration
    EXPECT_EQ(FullReadComplete, 0);
    EXPECT_TRUE(TakePicture() == first);
    EXPECT_EQ(carName, "First car");
    EXPECT_EQ(plat::GetGadgetText(kEngineLabelGadget), firstLabel);
  }
}

TEST_F(LinkSafetyTest, F2AfterAReadWhoseMapNameIsTheManualLeavesTheManualAlone) {
  WriteFile(Base() + "manual.pdf", "the manual");
  sim_.SetText("mad", "manual.pdf");
  ASSERT_TRUE(StartUp());
  ASSERT_EQ(FullReadComplete, 1);
  EXPECT_EQ(mapFileName, "manual.pdf.map");
  RunLauncherAction(plat::MenuEvent, 2524);  // F2 "Save to Disk"
  EXPECT_EQ(ReadFile(Base() + "manual.pdf"), "the manual");
  EXPECT_TRUE(std::filesystem::exists(Base() + "manual.pdf.map"));
}

TEST_F(LinkSafetyTest, ALostDeviceIsClosedAndF3ReconnectsToTheReplacement) {
  ASSERT_TRUE(StartUp());
  ASSERT_EQ(FullReadComplete, 1);
  ASSERT_TRUE(EcuPortIsOpen());

  // The adapter is pulled: the far end goes away.
  sim_.Stop();
  ASSERT_TRUE(PumpUntil([] { return !EcuPortIsOpen(); }, 3000));

  // It is plugged back (a new far end behind the same configured port) and F3 pressed.
  ecusim::EcuSimOptions options;
  options.paced = false;
  options.streamLive = false;
  ASSERT_TRUE(second_.Start(options));
  second_.SetText("cad", "Replugged");
  secondEnv_ = std::make_unique<test::ScopedEnv>("K29_COM1", second_.SlavePath());
  plat::test::ClearAskedBoxes();
  RunLauncherAction(plat::MenuEvent, 2525);
  EXPECT_TRUE(EcuPortIsOpen());
  EXPECT_TRUE(second_.WaitForLine("K29 ready", 2000));
  EXPECT_TRUE(second_.WaitForLine("get data", 2000));
  EXPECT_EQ(FullReadComplete, 1);
  EXPECT_EQ(carName, "Replugged");
  EXPECT_FALSE(ComPortErrorShown());
}

// ---- A link lost while the load window waits for the rest of a read ---------------------

// The ECU behind a device name of its own (a link in the test's folder), so that a
// replugged adapter can come back under the same name; the simulator paced at the line
// rate, so that a read takes long enough to be cut in the middle.
class LostMidReadTest : public LinkSafetyTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    plat::test::EnableHeadlessDialogs(true);
    device_ = Base() + "ttyECU";
    ASSERT_TRUE(sim_.Start(PacedOptions()));
    PointDeviceAt(sim_);
    comEnv_ = std::make_unique<test::ScopedEnv>("K29_COM1", device_);
  }
  static ecusim::EcuSimOptions PacedOptions() { return ecusim::EcuSimOptions{}; }
  void PointDeviceAt(const ecusim::EcuSim& sim) {
    std::filesystem::remove(device_);
    std::filesystem::create_symlink(sim.SlavePath(), device_);
  }
  std::string device_;
};

// What a read cut in the middle leaves behind, seen from inside the load window's loop.
struct CutScript {
  enum class Cut { PullAdapter, FallSilent };
  Cut cut = Cut::PullAdapter;
  ecusim::EcuSim* sim = nullptr;
  int phase = 0;                  // 0 reading, 1 cut, 2 past six seconds, 3 window gone
  CalibrationPicture before;
  std::vector<int32_t> compareBefore;
  long dingsBefore = 0;
  bool pictureTaken = false;
  test::QuietLineWatch quiet;
  std::chrono::steady_clock::time_point deadline;
};
CutScript Cut;

// A read the program waits for holds about 1,900 counted lines; the cut comes at half.
constexpr int32_t kHalfARead = 950;

void WatchCutRead() {
  CutScript& c = Cut;
  if (c.phase == 0) {
    if (!c.pictureTaken && EcuLoadWindowOpen == 1 && ProgressCount == 0) {
      c.before = TakePicture();
      c.compareBefore.assign(std::begin(injectionMap.compareCopy), std::end(injectionMap.compareCopy));
      const auto& sounds = plat::test::PlayedSounds();
      c.dingsBefore = std::count(sounds.begin(), sounds.end(), DingSound);
      c.pictureTaken = true;
    }
    if (EcuLoadWindowOpen == 1 && ProgressCount >= kHalfARead) {
      if (c.cut == CutScript::Cut::PullAdapter) c.sim->Stop();
      else c.sim->SetSilent(true);
      c.phase = 1;
    }
  } else if (c.phase == 1) {
    // Past six seconds of silence once the port is gone, or everything sent before the ECU
    // fell silent has been taken in.
    const bool quiet = c.cut == CutScript::Cut::PullAdapter ? !EcuPortIsOpen() : c.quiet(c.sim->OutputPending());
    if (quiet) {
      plat::test::AdvanceFakeClock(LinkLostTimeoutMs + 500);
      c.phase = 2;
    }
  } else if (EcuLoadWindowOpen == 0) {
    c.phase = 3;
    return;
  }
  if (std::chrono::steady_clock::now() > c.deadline) {
    // The window stayed: the user's close box gets out of it, and the test reports.
    ADD_FAILURE() << "the load window was still open in phase " << c.phase;
    plat::test::PressCloseBox(EcuLoadProgressWindowNo);
    return;
  }
  plat::test::AtWait(0, WatchCutRead);
}

// F10 ends the launcher's loop once a new read has come in (or the time is up).
void QuitOnceReadAgain() {
  const bool read = FullReadComplete == 1 && EcuLoadWindowOpen == 0 && CurrentWindow == LauncherWindowNo;
  if (read || std::chrono::steady_clock::now() > Cut.deadline) {
    plat::test::PressKey(LauncherWindowNo, plat::KeyF1 + 9);
    return;
  }
  plat::test::AtWait(0, QuitOnceReadAgain);
}

void CutTheReadAtHalf(ecusim::EcuSim& sim, CutScript::Cut how) {
  Cut = CutScript{};
  Cut.cut = how;
  Cut.sim = &sim;
  Cut.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  plat::test::AtWait(0, WatchCutRead);
}

// The load window ended by the lost link as its close box ends it: the calibration of
// before the read, no CompareCopy, the ding, the link shown as lost, the launcher active.
void ExpectTheWindowEndedByTheLostLink() {
  EXPECT_EQ(Cut.phase, 3);
  ASSERT_TRUE(Cut.pictureTaken);
  EXPECT_FALSE(plat::IsWindow(EcuLoadProgressWindowNo));
  EXPECT_EQ(EcuLoadWindowOpen, 0);
  EXPECT_EQ(FullReadComplete, 0);
  EXPECT_TRUE(TakePicture() == Cut.before);
  EXPECT_TRUE(std::equal(Cut.compareBefore.begin(), Cut.compareBefore.end(), std::begin(injectionMap.compareCopy)));
  const auto& sounds = plat::test::PlayedSounds();
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), DingSound), Cut.dingsBefore + 1);
  EXPECT_EQ(EcuConnected, 0);
  EXPECT_EQ(CurrentWindow, LauncherWindowNo);
  EXPECT_EQ(plat::ActiveWindow(), LauncherWindowNo);
  ASSERT_TRUE(PumpUntil(
      [] { return plat::GetStatusBarText(kLauncherStatusBar, 0) == " Status: ECU not connect"; }, 2000));
  const std::filesystem::path shots = std::filesystem::temp_directory_path() / "k29-shots";
  std::filesystem::create_directories(shots);
  EXPECT_TRUE(plat::SaveWindowPng(LauncherWindowNo, (shots / "launcher_after_lost_read.png").string()));
}

TEST_F(LostMidReadTest, AnAdapterPulledMidReadEndsTheLoadWindowAndF3ReadsFromTheReplugged) {
  sim_.SetText("cad", "Pulled");
  for (int i = 0; i < sim_.CellCount("inj"); ++i) sim_.SetCell("inj", i, 77);
  CutTheReadAtHalf(sim_, CutScript::Cut::PullAdapter);
  ASSERT_TRUE(StartUp());
  ExpectTheWindowEndedByTheLostLink();
  EXPECT_FALSE(EcuPortIsOpen());

  // The adapter comes back under the same name; F3 on the launcher reopens it and reads.
  ecusim::EcuSimOptions options;
  options.paced = false;
  options.streamLive = false;
  ASSERT_TRUE(second_.Start(options));
  second_.SetText("cad", "Replugged");
  PointDeviceAt(second_);
  plat::test::ClearAskedBoxes();
  Cut.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  plat::test::PressKey(LauncherWindowNo, plat::KeyF1 + 2);   // F3
  plat::test::AtWait(0, QuitOnceReadAgain);
  RunMainLoop();
  EXPECT_TRUE(EcuPortIsOpen());
  EXPECT_TRUE(second_.WaitForLine("get data", 2000));
  EXPECT_EQ(FullReadComplete, 1);
  EXPECT_EQ(EcuConnected, 1);
  EXPECT_EQ(carName, "Replugged");
  EXPECT_EQ(injectionMap.values[0], second_.Cell("inj", 0));
  EXPECT_FALSE(ComPortErrorShown());
}

TEST_F(LostMidReadTest, AnEcuSilentMidReadEndsTheLoadWindowAndReadsByItselfWhenItTalksAgain) {
  sim_.SetText("cad", "Came back");
  CutTheReadAtHalf(sim_, CutScript::Cut::FallSilent);
  ASSERT_TRUE(StartUp());
  ExpectTheWindowEndedByTheLostLink();
  EXPECT_EQ(ReconnectPending, 1);

  // It talks again: its first line asks for a new read, in a window of its own.
  sim_.SetSilent(false);
  sim_.SetStreaming(true);
  ASSERT_TRUE(PumpUntil([this] { return sim_.FullReadCount() >= 2; }, 5000));
  ASSERT_TRUE(PumpUntil([] { return FullReadComplete == 1 && EcuLoadWindowOpen == 0 && EcuConnected == 1; },
                        15000));
  EXPECT_FALSE(plat::IsWindow(EcuLoadProgressWindowNo));
  EXPECT_EQ(carName, "Came back");
  EXPECT_EQ(plat::ActiveWindow(), LauncherWindowNo);
}

TEST_F(LinkSafetyTest, TwoStartsInARowBothConnectAndTheLockEndsWithTheProgram) {
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    sim_.ClearReceived();
    sim_.SetText("cad", "Run " + std::to_string(run));
    plat::test::ClearAskedBoxes();
    ASSERT_TRUE(StartUp());
    EXPECT_FALSE(ComPortErrorShown());
    EXPECT_EQ(FullReadComplete, 1);
    EXPECT_EQ(carName, "Run " + std::to_string(run));
    ShutDown();
    EXPECT_EQ(EcuPortHandle, 0);
    // The terminal's exclusive mode, which keeps every other user's open out, is gone.
    const int fd = ::open(sim_.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    int exclusive = -1;
    ASSERT_EQ(::ioctl(fd, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 0);
    ::close(fd);
    testing::ResetProgramState();
    plat::test::EnableHeadlessDialogs(true);
    plat::test::UseFakeClock(true, 0);
  }
}

}  // namespace
}  // namespace k29
