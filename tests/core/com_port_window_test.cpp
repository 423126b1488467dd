// The COM-port window on pseudo-terminals.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/com_port_window.h"
#include "core/program_state.h"
#include "core/startup.h"
#include "core/window_loop.h"
#include "ecu_link/link_state.h"
#include "ecu_link/senders.h"
#include "ecu_link/serial_port.h"
#include "platform/test_hooks.h"
#include "platform/ui.h"
#include "support/program_fixture.h"
#include "support/pty_fixture.h"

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

TEST_F(ComPortWindowTest, OkOnAPortThatDoesNotOpenGoesBackToThePreviousOne) {
  plat::test::AtWait(0, [] {
    plat::test::ClickGadget(1866);
    plat::test::ClickGadget(1870);
  });
  plat::test::AtWait(3, EndTheConnectionWait);
  RunComPortWindow(LauncherWindowNo);
  ASSERT_GE(plat::test::AskedBoxes().size(), 1u);
  EXPECT_EQ(plat::test::AskedBoxes()[0].text, "COM_Port Error");
  EXPECT_EQ(ComPortNumber, 1);
  // The previous port is open again, and the link talks on it.
  EXPECT_NE(EcuPortHandle, 0);
  pty1_.Drain();
  SendLiveDataStop();
  EXPECT_EQ(pty1_.ReadFor(100).rfind("K29 stop\n\r", 0), 0u);
}

// The previous port has gone meanwhile too: neither the chosen nor the previous one
// opens. The user is told once; standard error names both tries.
TEST_F(ComPortWindowTest, FailedOkShowsItsErrorOnceAndNamesBothPortsOnStandardError) {
  test::ScopedEnv com1Gone("K29_COM1", Base() + "unplugged");
  plat::test::AtWait(0, [] {
    plat::test::ClickGadget(1866);
    plat::test::ClickGadget(1870);
  });
  plat::test::AtWait(3, EndTheConnectionWait);
  ::testing::internal::CaptureStderr();
  RunComPortWindow(LauncherWindowNo);
  const std::string err = ::testing::internal::GetCapturedStderr();
  int boxes = 0;
  for (const auto& box : plat::test::AskedBoxes()) boxes += box.text == "COM_Port Error" ? 1 : 0;
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(EcuPortHandle, 0);
  EXPECT_EQ(ComPortNumber, 1);
  EXPECT_NE(err.find("k29: COM_Port Error: COM2 (" + Base() + "missing-device): No such file or directory\n"),
            std::string::npos) << err;
  EXPECT_NE(err.find("k29: COM_Port Error: COM1 (" + Base() + "unplugged): No such file or directory\n"),
            std::string::npos) << err;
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

}  // namespace
}  // namespace k29
