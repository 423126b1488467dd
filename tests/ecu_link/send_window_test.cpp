// The send window during a full upload on a port that takes bytes at the line rate
// once its queue is full, as a real serial port does: the window is painted and its
// bar advances while the lines go out, and nothing else runs meanwhile; and the first
// tick's percentage painted over the built text.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/window_loop.h"
#include "ecu_link/connection_supervisor.h"
#include "ecu_link/link_state.h"
#include "ecu_link/senders.h"
#include "ecu_link/serial_port.h"
#include "ecu_link/upload.h"
#include "platform/host.h"
#include "platform/test_hooks.h"
#include "platform/ui.h"
#include "support/program_fixture.h"
#include "support/pty_fixture.h"
#include "tuning/tuning_window_timer.h"

namespace k29 {
namespace {

constexpr int kLineBytesPerSecond = 11520;   // 115200 baud, 8N1
constexpr int kShotImage = 9701;

struct Paint {
  int window;
  int percent;
  std::string percentText;
  bool actionShown;   // the orange box of "Send Data" was on the screen after the paint
};
std::vector<Paint> g_paints;
std::string g_shotPath;
int g_timerCallbacks = 0;

void RecordPaint(int window) {
  const int percent = plat::GetGadgetState(kSendProgressBar);
  uint32_t action = 0;
  const bool shown = plat::test::ShownPixelColour(window, 47, 52, &action) && action == 0x000080FF;
  g_paints.push_back({window, percent, plat::GetGadgetText(kSendProgressPercent), shown});
  // One picture part-way through, as the user sees the window then.
  if (g_shotPath.empty() && percent >= 40 && percent <= 70) {
    g_shotPath = (std::filesystem::temp_directory_path() / "k29-shots" / "send_window_midway.png").string();
    std::filesystem::create_directories(std::filesystem::path(g_shotPath).parent_path());
    if (!plat::GrabWindowImage(window, kShotImage) || !plat::SaveImagePng(kShotImage, g_shotPath)) g_shotPath = "failed";
  }
}

void CountTimerCallback() { ++g_timerCallbacks; }

class SendWindowOnSlowPortTest : public testing::ProgramTest {
 protected:
  void TearDown() override {
    plat::test::PaceSerialDevices(0);
    stop_ = true;
    if (drain_.joinable()) drain_.join();
    plat::test::OnWindowPainted(nullptr);
    plat::FreeImage(kShotImage);
    if (plat::IsWindow(EcuSendProgressWindowNo)) plat::CloseWindow(EcuSendProgressWindowNo);
    plat::CloseWindow(LauncherWindowNo);
    SerialClose(EcuPortHandle);
    testing::ProgramTest::TearDown();
  }

  // COM1 on the pseudo-terminal at 115200 baud, and the launcher as the caller's window.
  void OpenThePortAndTheCaller() {
    ASSERT_TRUE(pty_.ok());
    pty_.PointComPortAt(1);
    ComPortNumber = 1;
    EcuBaudRate = 115200;
    BuildComPortStringTable();
    ASSERT_EQ(OpenEcuPort(), 1);
    ASSERT_NE(plat::OpenWindow(LauncherWindowNo, 0, 0, 300, 200, "launcher"), 0);
  }

  // The far end takes everything at once; the pace is the port's.
  void DrainTheFarEnd() {
    drain_ = std::thread([this] {
      while (!stop_) pty_.ReadFor(20);
    });
  }

  test::PseudoTerminal pty_;
  std::thread drain_;
  std::atomic<bool> stop_{false};
};

TEST_F(SendWindowOnSlowPortTest, WindowIsPaintedAndItsBarAdvancesWhileTheLinesGoOut) {
  ASSERT_NO_FATAL_FAILURE(OpenThePortAndTheCaller());
  // A window timer of the caller: its callback must not run inside the upload, which
  // runs only the callbacks the senders call themselves.
  plat::AddWindowTimer(LauncherWindowNo, 77, 10, CountTimerCallback);
  g_paints.clear();
  g_shotPath.clear();
  g_timerCallbacks = 0;
  plat::test::OnWindowPainted(RecordPaint);
  plat::test::UseFakeClock(false);
  SendClockLast = plat::ClockRead();
  ConnectionClockLast = plat::ClockRead();
  ConnectionCatchUpTimer = 0;
  TuningWindowOpen = 0;
  EcuConnected = 0;
  WaitingForEcu = 0;
  // The port takes the bytes at the line rate once its queue is full, as a real one.
  plat::test::PaceSerialDevices(kLineBytesPerSecond);
  DrainTheFarEnd();

  UploadAllToEcu(LauncherWindowNo);
  plat::RemoveWindowTimer(LauncherWindowNo, 77);

  // The first paint shows the empty bar before any line went out; later ones show the
  // percentage the ConnectionTimer callback changed, each a new one, the bar never going
  // back. Only the first tick can leave the bar where it was ("0%" replacing the built
  // text); every later paint shows the bar further than the one before.
  ASSERT_FALSE(g_paints.empty());
  EXPECT_EQ(g_paints.front().percent, 0);
  int partWay = 0;
  for (size_t i = 0; i < g_paints.size(); ++i) {
    EXPECT_EQ(g_paints[i].window, EcuSendProgressWindowNo);
    EXPECT_TRUE(g_paints[i].actionShown) << i;
    if (i > 0) {
      EXPECT_NE(g_paints[i].percentText, g_paints[i - 1].percentText) << i;
      if (i == 1 && g_paints[i].percent == 0) {
        EXPECT_EQ(g_paints[i].percentText, "0%");
      } else {
        EXPECT_GT(g_paints[i].percent, g_paints[i - 1].percent) << i;
      }
    }
    if (g_paints[i].percent > 0 && g_paints[i].percent < 100) {
      ++partWay;
      EXPECT_EQ(g_paints[i].percentText, std::to_string(g_paints[i].percent) + "%");
    }
  }
  // About four seconds of sending, the bar moved by the 110-ms catch-up: many paints.
  EXPECT_GE(partWay, 10);
  EXPECT_EQ(g_timerCallbacks, 0);
  ASSERT_FALSE(g_shotPath.empty());
  EXPECT_NE(g_shotPath, "failed");
  EXPECT_EQ(FullWriteDone, 1);
}

// The window is built with "100%" beside its empty bar. The first tick of the upload
// shows "0%" while the bar stays empty: that text is painted too, so the user never
// sees "100%" beside an upload that has only begun.
class SendWindowTest : public SendWindowOnSlowPortTest {};

TEST_F(SendWindowTest, FirstTicksZeroPercentIsPaintedOverTheBuiltTextBesideTheEmptyBar) {
  ASSERT_NO_FATAL_FAILURE(OpenThePortAndTheCaller());
  g_paints.clear();
  g_shotPath.clear();
  plat::test::OnWindowPainted(RecordPaint);
  // 500 ms since the last send: the first value sent runs the ConnectionTimer callback
  // (before any line is counted); the fake clock then stands still, so it runs once.
  plat::test::SetFakeClock(500);
  SendClockLast = 0;
  ConnectionCatchUpTimer = 0;
  ConnectionClockLast = 0;
  TuningWindowOpen = 0;
  EcuConnected = 0;
  WaitingForEcu = 0;
  DrainTheFarEnd();

  UploadAllToEcu(LauncherWindowNo);

  ASSERT_EQ(g_paints.size(), 2u);
  EXPECT_EQ(g_paints[0].window, EcuSendProgressWindowNo);
  EXPECT_EQ(g_paints[0].percent, 0);
  EXPECT_EQ(g_paints[0].percentText, "100%");
  EXPECT_EQ(g_paints[1].window, EcuSendProgressWindowNo);
  EXPECT_EQ(g_paints[1].percent, 0);
  EXPECT_EQ(g_paints[1].percentText, "0%");
  EXPECT_EQ(FullWriteDone, 1);
}

}  // namespace
}  // namespace k29
