// Message boxes on an X server without a window manager, where nothing but the program
// decides which window lies on top: a box stands above the window it belongs to and takes
// the keyboard, whatever window beneath it is activated, closed or opened while it is open.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/window_loop.h"
#include "ecu_link/connection_supervisor.h"
#include "ecu_link/senders.h"
#include "ecu_link/serial_port.h"
#include "platform/test_hooks.h"
#include "platform/ui.h"
#include "support/program_fixture.h"
#include "support/pty_fixture.h"
#include "support/started_program.h"

namespace k29 {
namespace {

using plat::test::StackedWindow;

// What a step inside the open box saw of the server's stacking, and when.
struct Seen {
  std::string when;
  std::vector<StackedWindow> stacking;
};
std::vector<Seen> Sightings;

std::string Describe(const std::vector<StackedWindow>& stacking) {
  std::string text;
  for (const StackedWindow& w : stacking) {
    text += (w.window == 0 ? "box \"" + w.title + "\"" : "window " + std::to_string(w.window));
    if (w.transientFor != 0) text += " for " + std::to_string(w.transientFor);
    if (w.focused) text += " (keyboard)";
    text += "; ";
  }
  return text;
}

// The box on top of every window of the program, with the keyboard.
bool BoxOnTopWithTheKeyboard(const std::vector<StackedWindow>& stacking) {
  return !stacking.empty() && stacking.front().window == 0 && stacking.front().focused;
}

// A step inside the open box waits up to 10 s (1000 steps of 10 ms) for the server to show
// what is asked, then records what it shows either way.
constexpr int kStepsToWait = 1000;

// ---- The layer alone -----------------------------------------------------------------------

int OwnerOfTheTest = 0;
int OwnerRule() { return OwnerOfTheTest; }

class DialogsOnX : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::ShutdownToolkit();
    plat::test::ResetHooks();
    Sightings.clear();
    plat::SetDialogOwnerRule(OwnerRule);
  }
  void TearDown() override {
    plat::SetDialogOwnerRule(nullptr);
    plat::ShutdownToolkit();
  }
};

// The phases of the box's life in the test below; each begins once the one before has been
// seen (or waited for in vain).
int Phase = 0;
int Waited = 0;

bool RecordWhenOnTop(const char* when) {
  const std::vector<StackedWindow> stacking = plat::test::WindowStacking();
  if (!BoxOnTopWithTheKeyboard(stacking) && ++Waited < kStepsToWait) return false;
  Sightings.push_back({when, stacking});
  Waited = 0;
  return true;
}

bool StepThroughWindowsBeneathTheBox() {
  switch (Phase) {
    case 0:
      if (!RecordWhenOnTop("opened over the progress window")) return false;
      // A timer tick closes the progress window and gives the caller back its window.
      plat::CloseWindow(15);
      plat::ActivateWindow(1);
      break;
    case 1:
      if (!RecordWhenOnTop("launcher activated")) return false;
      // The window the box belongs to closes.
      plat::CloseWindow(2);
      break;
    case 2:
      if (!RecordWhenOnTop("its own window closed")) return false;
      // A tick opens a window.
      plat::OpenWindow(3, 100, 100, 300, 200, "opened beneath");
      break;
    case 3:
      if (!RecordWhenOnTop("a window opened")) return false;
      plat::test::SendKeyToDisplayFocus(plat::KeyReturn);
      return true;
  }
  ++Phase;
  return false;
}

TEST_F(DialogsOnX, ABoxStaysAboveTheWindowsBeneathItAndTakesItsKey) {
  ASSERT_NE(plat::OpenWindow(1, 0, 0, 400, 300, "launcher"), 0);
  ASSERT_NE(plat::OpenWindow(2, 50, 50, 400, 300, "tuning"), 0);
  // A progress window, active while the box opens.
  ASSERT_NE(plat::OpenWindow(15, 100, 100, 250, 100, "progress"), 0);
  OwnerOfTheTest = 2;
  Phase = 0;
  Waited = 0;
  plat::test::WhileNextDialogOpen(StepThroughWindowsBeneathTheBox);
  // Unless a key answers it, the box gives Cancel after 30 s.
  plat::test::ScriptMessageBox(plat::AnswerCancel, 30000);

  const int answer = plat::MessageBox("Error", "COM_Port Error", plat::BoxOk);

  EXPECT_EQ(answer, plat::AnswerOk) << "the Return key did not reach the box";
  ASSERT_EQ(Sightings.size(), 4u);
  for (const Seen& seen : Sightings) {
    SCOPED_TRACE(seen.when);
    EXPECT_TRUE(BoxOnTopWithTheKeyboard(seen.stacking)) << Describe(seen.stacking);
    ASSERT_FALSE(seen.stacking.empty());
    EXPECT_EQ(seen.stacking.front().title, "Error");
  }
  // Transient for the window it belongs to, not for the active progress window.
  EXPECT_EQ(Sightings[0].stacking.front().transientFor, 2) << Describe(Sightings[0].stacking);
  EXPECT_FALSE(plat::IsWindow(2));
  EXPECT_TRUE(plat::IsWindow(3));
}

// ---- The program: the box that reports a cut upload ----------------------------------------

// The program started by its own start-up on a port that no ECU answers.
class UploadBoxOnX : public testing::ProgramTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(testing::ProgramTest::SetUp());
    Sightings.clear();
    ASSERT_TRUE(pty_.ok());
    pty_.PointComPortAt(1);
    plat::test::AtWait(0, testing::AdvancePastNoAnswer);
    ASSERT_TRUE(StartUp());
    ASSERT_NE(EcuPortHandle, 0);
    // From now on the line takes no byte: the upload stops at its first line.
    EcuOutput = EcuByteSink{[](std::string_view) { return int32_t{0}; }};
  }
  void TearDown() override {
    UseEcuPortOutput();
    testing::ProgramTest::TearDown();
  }
  test::PseudoTerminal pty_;
};

bool WaitForTheTickThenPressReturn() {
  // The connection timer's tick closes the send window and activates the launcher.
  if (plat::IsWindow(EcuSendProgressWindowNo)) return false;
  if (!RecordWhenOnTop("after the tick that closed the send window")) return false;
  plat::test::SendKeyToDisplayFocus(plat::KeyReturn);
  return true;
}

TEST_F(UploadBoxOnX, TheCutUploadsBoxStandsAboveTheLauncherAndTakesItsKey) {
  Waited = 0;
  plat::test::WhileNextDialogOpen(WaitForTheTickThenPressReturn);
  plat::test::ScriptMessageBox(plat::AnswerCancel, 30000);

  testing::SaveToEcuFromTheLauncher();

  ASSERT_EQ(plat::test::AskedBoxes().size(), 1u);
  EXPECT_EQ(plat::test::AskedBoxes()[0].text, "COM_Port Error");
  EXPECT_EQ(plat::test::AskedBoxes()[0].answer, plat::AnswerOk) << "the Return key did not reach the box";
  ASSERT_EQ(Sightings.size(), 1u);
  const std::vector<StackedWindow>& stacking = Sightings[0].stacking;
  EXPECT_TRUE(BoxOnTopWithTheKeyboard(stacking)) << Describe(stacking);
  ASSERT_FALSE(stacking.empty());
  EXPECT_EQ(stacking.front().title, "Error");
  EXPECT_EQ(stacking.front().transientFor, LauncherWindowNo) << Describe(stacking);
  // Answered, the box gives the keyboard back to the launcher.
  const std::vector<StackedWindow> after = plat::test::WindowStacking();
  ASSERT_FALSE(after.empty());
  EXPECT_EQ(after.front().window, LauncherWindowNo) << Describe(after);
  EXPECT_TRUE(after.front().focused) << Describe(after);
}

}  // namespace
}  // namespace k29
