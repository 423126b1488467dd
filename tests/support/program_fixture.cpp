/*
 * Gives each test a folder of its own and puts the program's globals back to fixed starting values
 * before and after it. SetUp prepares the folder and the environment, then resets; TearDown resets
 * first, so that the ECU port is closed before the environment is restored and the folder removed.
 */
#include "support/program_fixture.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "core/about_window.h"
#include "core/calibration.h"
#include "core/launcher_window.h"
#include "core/map_catalogue.h"
#include "core/program_state.h"
#include "core/window_loop.h"
#include "ecu_link/calibration_lines.h"
#include "ecu_link/connection_supervisor.h"
#include "ecu_link/link_state.h"
#include "ecu_link/receiver.h"
#include "ecu_link/senders.h"
#include "ecu_link/serial_port.h"
#include "live/live_state.h"
#include "platform/test_hooks.h"
#include "platform/ui.h"
#include "tuning/tuning_state.h"

namespace k29::testing {

void ResetProgramState() {
  // A measurement a start-up began ends here, not in the next test's reading.
  CpuClock();
  plat::ShutdownToolkit();
  plat::test::ResetHooks();
  ClearCalibration();
  ResetMafCurveReceived();
  MapChanged = 0;
  SetupReloadRequest = 0;
  CurrentWindow = ReturnWindow = 0;
  LauncherQuit = 0;
  EcuConnected = 0;
  WaitingForEcu = 0;
  FullReadComplete = 0;
  EcuLoadWindowOpen = 0;
  ReconnectPending = 0;
  PowerMeterOffSentAtMs = 0;
  ProgressCount = 0;
  TransferErrorCount = 0;
  NoAnswerTimer = 0;
  LinkSilenceTimer = 0;
  LiveStreamStopped = 0;
  LiveStreamRestartArmed = 0;
  FullWriteRunning = 0;
  FullWriteDone = 0;
  SimulationActive = 0;
  PowerMeterMode = 0;
  ResetEcuReceiver();
  UseEcuPortOutput();
  // Handle 0 means no open port. Zeroing it afterwards keeps the next reset from closing the same
  // handle again.
  if (EcuPortHandle != 0) SerialClose(EcuPortHandle);
  EcuPortHandle = 0;
  ForgetReportedEcuPortFailure();
  ComPortNumber = 1;
  TimerCorrection = 0;
}

// gtest allows one capture of standard error at a time, so a test must not be capturing it when it
// calls this.
void SaveToEcuFromTheLauncher() {
  plat::test::ClearAskedBoxes();
  ::testing::internal::CaptureStderr();
  RunLauncherAction(plat::MenuEvent, 2526);
  ::testing::internal::GetCapturedStderr();
}

void ProgramTest::SetUp() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // Suite, test and process id keep concurrent runs apart, and the final slash lets callers append
  // a file name directly.
  base_ = (std::filesystem::temp_directory_path() /
           ("k29-" + std::string(info->test_suite_name()) + "-" + info->name() + "-" +
            std::to_string(::getpid())))
              .string() +
          "/";
  std::filesystem::remove_all(base_);
  std::filesystem::create_directories(base_);
  baseEnv_ = std::make_unique<ScopedEnv>("K29_BASE_FOLDER", base_);
  // The folder was just created empty, so this path names nothing.
  comEnv_ = std::make_unique<ScopedEnv>("K29_COM1", base_ + "no-such-port");
  ResetProgramState();
  // The folder start-up would choose: a test that started the program earlier left the
  // folder of its own (now removed) base behind.
  BaseFolder = base_;
  plat::test::UseFakeClock(true, 0);
  plat::test::SetCpuMhz(2000);
}

void ProgramTest::TearDown() {
  ResetProgramState();
  comEnv_.reset();
  baseEnv_.reset();
  // With an error code, a failed removal does not throw out of TearDown.
  std::error_code ec;
  std::filesystem::remove_all(base_, ec);
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ProgramTest::ReadFile(const std::string& path) const {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void ProgramTest::WriteFile(const std::string& path, const std::string& bytes) const {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

}  // namespace k29::testing
