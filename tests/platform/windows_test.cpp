// The window, event and timer layer and the WindowLoop convention.
#include <gtest/gtest.h>

#include <sys/utsname.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/window_loop.h"
#include "platform/host.h"
#include "platform/test_hooks.h"
#include "platform/ui.h"
#include "support/event_pumping.h"
#include "support/test_files.h"
#include "support/toolkit_fixture.h"

namespace {

using namespace k29;

class LayerTest : public k29::testing::FreshToolkitTest {
 protected:
  void SetUp() override {
    FreshToolkitTest::SetUp();
    CurrentWindow = ReturnWindow = 1;
  }
};

// Waits (through the program's own wait) until `pred` holds or `ms` pass.
template <typename Pred>
bool WaitUntil(Pred pred, int ms) {
  return k29::testing::PumpUntil(pred, ms, 1);
}

// ---- Re-entry of timer callbacks ------------------------------------------------

int g_ticks = 0;
int g_depth = 0;
int g_maxDepth = 0;
int g_ticksInsideNested = 0;
bool g_openNestedOnce = false;
bool g_insideNested = false;

// How long a nested loop or box waits for the ticks it wants before it gives up: far more
// than five 30-ms ticks take even on a machine loaded to many times its cores.
constexpr int kTicksDeadlineMs = 10000;
constexpr int kTicksWanted = 5;

void NestedLoopTick() {
  ++g_ticks;
  ++g_depth;
  g_maxDepth = std::max(g_maxDepth, g_depth);
  if (g_insideNested) ++g_ticksInsideNested;
  if (g_openNestedOnce) {
    g_openNestedOnce = false;
    // A callback that opens a window loop of its own, as the load progress window does; it
    // runs until the ticks came or the deadline passed (a timer of its own window wakes the
    // wait then, should no tick come at all).
    plat::OpenWindow(5, 0, 0, 100, 100, "nested");
    plat::AddWindowTimer(5, 1, kTicksDeadlineMs, [] {});
    g_insideNested = true;
    const int64_t end = plat::MonotonicMs() + kTicksDeadlineMs;
    while (g_ticksInsideNested < kTicksWanted && plat::MonotonicMs() < end) plat::WaitEvent();
    g_insideNested = false;
    plat::CloseWindow(5);
  }
  --g_depth;
}

TEST_F(LayerTest, TimerKeepsTickingInsideNestedLoopItOpened) {
  g_ticks = g_depth = g_maxDepth = g_ticksInsideNested = 0;
  g_openNestedOnce = true;
  plat::OpenWindow(1, 0, 0, 200, 100, "launcher");
  plat::AddWindowTimer(1, 3, 30, NestedLoopTick);
  ASSERT_TRUE(WaitUntil([] { return !g_openNestedOnce && !g_insideNested; }, 2 * kTicksDeadlineMs));
  EXPECT_GE(g_ticksInsideNested, kTicksWanted);
  EXPECT_EQ(g_maxDepth, 2);
}

// The box's step: once the ticks came, the user answers Yes.
bool AnswerOnceTheTicksCame() {
  return g_ticksInsideNested >= kTicksWanted && plat::test::PressBoxButton(plat::AnswerYes);
}

void BoxTick() {
  ++g_ticks;
  if (g_openNestedOnce) {
    g_openNestedOnce = false;
    g_insideNested = true;
    // A real box, answered Yes once the ticks came; Cancel when the deadline passes first.
    plat::test::WhileNextDialogOpen(AnswerOnceTheTicksCame);
    plat::test::ScriptMessageBox(plat::AnswerCancel, kTicksDeadlineMs);
    const int answer = plat::MessageBox("t", "question", plat::BoxYesNoCancel);
    EXPECT_EQ(answer, plat::AnswerYes) << "the deadline passed with " << g_ticksInsideNested << " ticks";
    g_insideNested = false;
  } else if (g_insideNested) {
    ++g_ticksInsideNested;
  }
}

TEST_F(LayerTest, TimerKeepsTickingInsideRealMessageBox) {
  plat::test::EnableHeadlessDialogs(false);
  g_ticks = g_ticksInsideNested = 0;
  g_openNestedOnce = true;
  plat::OpenWindow(1, 0, 0, 200, 100, "launcher");
  plat::AddWindowTimer(1, 3, 30, BoxTick);
  ASSERT_TRUE(WaitUntil([] { return !g_openNestedOnce && !g_insideNested; }, 2 * kTicksDeadlineMs));
  plat::test::EnableHeadlessDialogs(true);
  EXPECT_GE(g_ticksInsideNested, kTicksWanted);
  ASSERT_EQ(plat::test::AskedBoxes().size(), 1u);
  EXPECT_EQ(plat::test::AskedBoxes()[0].text, "question");
}

void CountTick() { ++g_ticks; }

TEST_F(LayerTest, StoppedTimerDoesNotFireAgainAndItsPendingTickIsDropped) {
  g_ticks = 0;
  plat::OpenWindow(1, 0, 0, 200, 100, "launcher");
  plat::AddWindowTimer(1, 3, 20, CountTick);
  ASSERT_TRUE(WaitUntil([] { return g_ticks >= 1; }, 2000));
  plat::RemoveWindowTimer(1, 3);
  EXPECT_FALSE(plat::IsWindowTimer(1, 3));
  const int seen = g_ticks;
  // Nothing left in the queue from the stopped timer.
  int event = plat::PollEvent();
  while (event != 0) {
    EXPECT_NE(event, plat::TimerMessage);
    event = plat::PollEvent();
  }
  plat::SleepMs(100);
  plat::PollEvent();
  EXPECT_EQ(g_ticks, seen);
}

TEST_F(LayerTest, EveryTickReturnsTheWaitOnceAfterItsCallback) {
  g_ticks = 0;
  plat::OpenWindow(1, 0, 0, 200, 100, "launcher");
  plat::AddWindowTimer(1, 3, 20, CountTick);
  int returns = 0;
  while (returns < 5) {
    const int event = plat::WaitEvent();
    ASSERT_EQ(event, plat::TimerMessage);
    EXPECT_EQ(plat::EventTimer(), 3);
    ++returns;
    // The callback has run before the wait returned for its tick.
    EXPECT_GE(g_ticks, returns);
  }
  EXPECT_LE(g_ticks, returns + 1);
}

TEST_F(LayerTest, ClosingAWindowStopsItsTimers) {
  g_ticks = 0;
  plat::OpenWindow(2, 0, 0, 200, 100, "tuning");
  plat::AddWindowTimer(2, 2, 20, CountTick);
  plat::CloseWindow(2);
  EXPECT_FALSE(plat::IsWindowTimer(2, 2));
  plat::SleepMs(60);
  plat::PollEvent();
  EXPECT_EQ(g_ticks, 0);
}

// ---- Nested window loops ----------------------------------------------------------

std::vector<std::string> g_log;

intptr_t OpenPlain(int number) { return plat::OpenWindow(number, 0, 0, 200, 100, "w"); }

int RunB(int caller) {
  WindowLoopDef def;
  def.window = 6;
  def.open = [] { return OpenPlain(6); };
  def.onEvent = [](int event) {
    if (event == plat::GadgetEvent) g_log.push_back("B gadget " + std::to_string(plat::EventGadget()));
    return false;
  };
  return RunWindowLoop(def, caller);
}

int RunA(int caller) {
  WindowLoopDef def;
  def.window = 5;
  def.open = [] { return OpenPlain(5); };
  def.onEvent = [](int event) {
    if (event != plat::GadgetEvent) return false;
    const int gadget = plat::EventGadget();
    if (gadget == 500) RunB(5);
    else g_log.push_back("A gadget " + std::to_string(gadget));
    return false;
  };
  return RunWindowLoop(def, caller);
}

TEST_F(LayerTest, InnermostLoopGetsEveryWindowsEventsAndNumbersAreRestored) {
  g_log.clear();
  plat::OpenWindow(1, 0, 0, 300, 200, "launcher");
  plat::ButtonGadget(10, 10, 10, 80, 24, "one");
  plat::ButtonGadget(500, 10, 40, 80, 24, "open B");
  CurrentWindow = 1;

  // Launcher -> A -> B. A gadget of window 1 reaches B; A's close box while B runs is
  // ignored and not replayed; then B closes, then A.
  plat::test::QueueGadgetEvent(500);                       // taken by A: opens B
  plat::test::AtWait(2, [] {
    EXPECT_EQ(CurrentWindow, 6);
    EXPECT_EQ(ReturnWindow, 5);
    plat::test::QueueGadgetEvent(10);                      // launcher's gadget, B's loop
    plat::test::QueueCloseEvent(5);                        // A's close box while B runs
    plat::test::QueueCloseEvent(6);                        // ends B
    plat::test::AtWait(3, [] {
      EXPECT_EQ(CurrentWindow, 5);
      EXPECT_TRUE(plat::IsWindow(5));                      // A survived its ignored close box
      plat::test::QueueCloseEvent(5);
    });
  });
  RunA(1);
  EXPECT_EQ(g_log, (std::vector<std::string>{"B gadget 10"}));
  EXPECT_FALSE(plat::IsWindow(5));
  EXPECT_FALSE(plat::IsWindow(6));
  // Each run operation hands back its own caller's number, so nothing names a closed window.
  EXPECT_EQ(CurrentWindow, 1);
}

TEST_F(LayerTest, RunOperationWhoseWindowCannotOpenChangesNothing) {
  CurrentWindow = 3;
  ReturnWindow = 4;
  WindowLoopDef def;
  def.window = 7;
  def.open = [] { return intptr_t{0}; };
  bool started = false;
  def.start = [&] { started = true; };
  EXPECT_EQ(RunWindowLoop(def, 1), 0);
  EXPECT_FALSE(started);
  EXPECT_EQ(CurrentWindow, 3);
  EXPECT_EQ(ReturnWindow, 4);
}

// A message box belongs to the window whose loop runs, never to a progress window (the
// next tick may close it while the box is open); when that window is not open, to the
// window it returns to, else to the launcher.
TEST_F(LayerTest, BoxesBelongToTheRunningWindowAndNeverToAProgressWindow) {
  struct Case {
    const char* name;
    std::vector<int> open;
    int current;
    int returnTo;
    int owner;
  };
  const Case cases[] = {
      {"an action of the launcher", {1}, 1, 1, 1},
      {"the tuning window's upload with the send window active", {1, 2, 15}, 2, 1, 2},
      {"a full read's load window run from the tuning window", {1, 2, 10}, 10, 2, 2},
      {"a full read's load window run from the launcher", {1, 10}, 10, 1, 1},
      {"the running window already closed", {1, 9}, 4, 9, 9},
      {"neither open", {1}, 10, 15, 1},
      {"before the launcher opens", {}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int window : c.open) plat::OpenWindow(window, 0, 0, 200, 100, "w");
    CurrentWindow = c.current;
    ReturnWindow = c.returnTo;
    EXPECT_EQ(DialogOwnerWindow(), c.owner);
    for (int window : c.open) plat::CloseWindow(window);
  }
}

// ---- Shortcuts -----------------------------------------------------------------

TEST_F(LayerTest, ShortcutsFireOnlyForTheActiveWindowAndReRegistrationReplaces) {
  plat::OpenWindow(1, 0, 0, 200, 100, "one");
  plat::OpenWindow(7, 0, 0, 200, 100, "seven");
  plat::AddKeyboardShortcut(1, plat::KeyF1 + 9, 2532);
  plat::AddKeyboardShortcut(7, plat::KeyEscape, 2533);
  plat::AddKeyboardShortcut(7, plat::KeyEscape, 27);   // replaces 2533

  plat::test::PressKey(7, plat::KeyF1 + 9);            // F10 is not window 7's key
  EXPECT_EQ(plat::PollEvent(), 0);
  plat::test::PressKey(7, plat::KeyEscape);
  ASSERT_EQ(plat::PollEvent(), plat::MenuEvent);
  EXPECT_EQ(plat::EventMenu(), 27);
  plat::test::PressKey(1, plat::KeyF1 + 9);
  ASSERT_EQ(plat::PollEvent(), plat::MenuEvent);
  EXPECT_EQ(plat::EventMenu(), 2532);
  EXPECT_EQ(plat::ActiveWindow(), 1);
}

TEST_F(LayerTest, RealKeyPressGoesToShortcutBeforeTheFocusedField) {
  plat::OpenWindow(2, 0, 0, 200, 100, "tuning");
  plat::StringGadget(300, 10, 10, 100, 22, "");
  plat::AddKeyboardShortcut(2, 'G', 2534);
  plat::ActivateWindow(2);
  plat::SetActiveGadget(300);
  while (plat::PollEvent() != 0) {
  }
  // A real key event through the toolkit, sent to the focused field.
  plat::test::SendKeyToGadget(300, 'G');
  ASSERT_EQ(plat::PollEvent(), plat::MenuEvent);
  EXPECT_EQ(plat::EventMenu(), 2534);
  EXPECT_EQ(plat::GetGadgetText(300), "");
}

// ---- Gadgets ----------------------------------------------------------------------

TEST_F(LayerTest, OperationsOnMissingGadgetsAndClosedWindowsDoNothing) {
  plat::SetGadgetText(999, "x");
  plat::SetGadgetState(999, 1);
  plat::DisableGadget(999, true);
  plat::HideGadget(999, true);
  plat::ResizeGadget(999, 0, 0, 1, 1);
  plat::SetGadgetFont(999, 1);
  plat::ActivateWindow(12);
  plat::SetWindowTitle(12, "x");
  EXPECT_EQ(plat::GetGadgetText(999), "");
  EXPECT_EQ(plat::GetGadgetState(999), 0);
  EXPECT_FALSE(plat::IsGadget(999));
  EXPECT_EQ(plat::WindowPixelColour(12, 1, 1), 0u);

  plat::OpenWindow(3, 0, 0, 200, 100, "w");
  plat::TextGadget(1422, 0, 0, 50, 20, "t");
  plat::CloseWindow(3);
  EXPECT_FALSE(plat::IsGadget(1422));
  plat::SetGadgetText(1422, "after close");
  EXPECT_EQ(plat::GetGadgetText(1422), "");
  EXPECT_EQ(plat::PollEvent(), 0);
}

TEST_F(LayerTest, ProgramWritesRaiseNoEventsUserActionsDo) {
  plat::OpenWindow(1, 0, 0, 300, 200, "w");
  plat::StringGadget(20, 10, 10, 100, 22, "a");
  plat::CheckBoxGadget(21, 10, 40, 100, 22, "c");
  plat::OptionGadget(22, 10, 70, 100, 22, "o1", 1);
  plat::OptionGadget(23, 10, 90, 100, 22, "o2", 1);
  plat::ProgressBarGadget(24, 10, 120, 100, 10, 0, 100);
  plat::SetGadgetText(20, "b");
  plat::SetGadgetState(21, 1);
  plat::SetGadgetState(22, 1);
  plat::SetActiveGadget(20);
  plat::SetGadgetState(24, 150);
  EXPECT_EQ(plat::PollEvent(), 0);
  EXPECT_EQ(plat::GetGadgetState(24), 150);   // beyond the range: the bar shows full

  // Options of one group exclude each other; none may be set.
  plat::SetGadgetState(23, 1);
  EXPECT_EQ(plat::GetGadgetState(22), 0);
  EXPECT_EQ(plat::GetGadgetState(23), 1);
  plat::SetGadgetState(23, 0);
  EXPECT_EQ(plat::GetGadgetState(22) + plat::GetGadgetState(23), 0);

  plat::test::TypeIntoGadget(20, "typed");
  ASSERT_EQ(plat::PollEvent(), plat::GadgetEvent);
  EXPECT_EQ(plat::EventGadget(), 20);
  EXPECT_EQ(plat::EventType(), plat::FieldChange);
  plat::test::ClickGadget(21);
  ASSERT_EQ(plat::PollEvent(), plat::GadgetEvent);
  EXPECT_EQ(plat::GetGadgetState(21), 0);
}

TEST_F(LayerTest, CloseBoxQueuesACloseEventAndLeavesTheWindowOpen) {
  plat::OpenWindow(4, 0, 0, 200, 100, "gauges");
  plat::test::PressCloseBox(4);
  ASSERT_EQ(plat::PollEvent(), plat::CloseEvent);
  EXPECT_EQ(plat::EventWindow(), 4);
  EXPECT_TRUE(plat::IsWindow(4));
}

TEST_F(LayerTest, ControlColourRulesAndPixelReading) {
  plat::OpenWindow(1, 0, 0, 200, 100, "w");
  plat::SetWindowColour(1, 0x00D8E9EC);
  plat::TextGadget(30, 0, 0, 60, 40, "", 0);
  plat::TextGadget(31, 60, 0, 60, 40, "", 0);
  plat::TextGadget(32, 120, 0, 60, 40, "", 0);
  plat::SetControlColour(30, 0, 0x0000FF);      // opaque red
  plat::SetControlColour(31, 0, 0);             // button face
  plat::SetControlColour(32, 0, -1);            // transparent
  EXPECT_EQ(plat::WindowPixelColour(1, 30, 20), 0x0000FFu);
  EXPECT_EQ(plat::WindowPixelColour(1, 90, 20), plat::ButtonFaceColour());
  EXPECT_EQ(plat::WindowPixelColour(1, 150, 20), 0x00D8E9ECu);
  // The registration outlives the window and applies to the next gadget of that number.
  plat::CloseWindow(1);
  plat::OpenWindow(1, 0, 0, 200, 100, "w");
  plat::TextGadget(30, 0, 0, 60, 40, "", 0);
  EXPECT_EQ(plat::WindowPixelColour(1, 30, 20), 0x0000FFu);
}

TEST_F(LayerTest, MessageBoxAnswersAndRecords) {
  plat::test::ScriptMessageBox(plat::AnswerNo);
  EXPECT_EQ(plat::MessageBox("MAP Data has changed", "Save changed MAP File to Disk ?", plat::BoxYesNoCancel),
            plat::AnswerNo);
  EXPECT_EQ(plat::MessageBox("Error", "COM_Port Error"), plat::AnswerOk);   // unscripted: answers at once
  EXPECT_EQ(plat::MessageBox("q", "unscripted", plat::BoxYesNoCancel), plat::AnswerCancel);
  ASSERT_EQ(plat::test::AskedBoxes().size(), 3u);
  EXPECT_EQ(plat::test::AskedBoxes()[0].title, "MAP Data has changed");
  EXPECT_TRUE(plat::test::AskedBoxes()[0].scripted);
  EXPECT_FALSE(plat::test::AskedBoxes()[1].scripted);
}

TEST_F(LayerTest, FileDialogScriptAndPathHelpers) {
  plat::test::ScriptFileDialog("/tmp/x/Car.MAP");
  const std::string filter = "kelvatra_29 MAP File (*.map)|*.MAP|All (*.*)|*.*";
  EXPECT_EQ(plat::OpenFileDialog("Load MAP File", "/tmp/", filter), "/tmp/x/Car.MAP");
  EXPECT_EQ(plat::SaveFileDialog("Save MAP File", "/tmp/", filter), "");
  ASSERT_EQ(plat::test::AskedDialogs().size(), 2u);
  EXPECT_TRUE(plat::test::AskedDialogs()[1].save);
  EXPECT_EQ(plat::GetPathPart("/tmp/x/Car.MAP"), "/tmp/x/");
  EXPECT_EQ(plat::GetFilePart("/tmp/x/Car.MAP"), "Car.MAP");
  EXPECT_EQ(plat::GetExtensionPart("/tmp/x/Car.MAP"), "MAP");
  EXPECT_EQ(plat::GetExtensionPart("/tmp/x.d/Car"), "");
}

TEST_F(LayerTest, HostSubstitutes) {
  setenv("K29_COM3", "/tmp/fake-port", 1);
  EXPECT_EQ(plat::ComDevicePath(3), "/tmp/fake-port");
  unsetenv("K29_COM3");
  EXPECT_EQ(plat::ComDevicePath(3), "/dev/ttyUSB2");
  setenv("K29_BASE_FOLDER", "/tmp/k29base", 1);
  EXPECT_EQ(plat::BaseFolder(), "/tmp/k29base/");
  unsetenv("K29_BASE_FOLDER");
  EXPECT_EQ(plat::OsVersionCode(), 70);
  EXPECT_TRUE(plat::ClockLibraryLoaded());
  plat::test::UseFakeClock(true, 1000);
  plat::test::AdvanceFakeClock(4001);
  EXPECT_EQ(plat::ClockRead(), 5001);
  EXPECT_GT(plat::TotalMemoryBytes(), 0u);
}

// The system's name from its release file: NAME and VERSION_ID as the shell would read
// them (PRETTY_NAME and VERSION are other keys), else the kernel's name and release.
TEST_F(LayerTest, SystemNameFromTheReleaseFileElseTheKernel) {
  const std::filesystem::path dir = k29::test::FreshTempFolder("k29_os_release_");
  const std::string file = (dir / "os-release").string();
  utsname kernel{};
  ASSERT_EQ(::uname(&kernel), 0);
  const plat::SystemName uname{kernel.sysname, kernel.release};
  const struct {
    const char* what;
    const char* text;  // nullptr: no file
    plat::SystemName named;
  } cases[] = {
      {"both keys, quoted, among others",
       "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\n"
       "VERSION=\"12 (bookworm)\"\nID=debian\n",
       {"Debian GNU/Linux", "12"}},
      {"unquoted, without a version", "ID=arch\nNAME=Arch\nBUILD_ID=rolling", {"Arch", ""}},
      {"single quotes keep everything", "NAME='A \\\"B\\\" $C'\nVERSION_ID='1'\n", {"A \\\"B\\\" $C", "1"}},
      {"escapes in double quotes", "NAME=\"A \\\"B\\\" \\\\ \\$C \\x\"\n", {"A \"B\" \\ $C \\x", ""}},
      {"the last of a key counts", "NAME=One\nNAME=Two\nVERSION_ID=3\n", {"Two", "3"}},
      {"line ends of another system stay", "NAME=\"X\"\r\nVERSION_ID=1\r\n", {"X\r", "1\r"}},
      {"no name", "VERSION_ID=12\nPRETTY_NAME=\"Debian\"\n", uname},
      {"an empty file", "", uname},
      {"no file", nullptr, uname},
  };
  plat::test::SetOsReleaseFile(file);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(file);
    if (c.text) k29::test::WriteBytes(file, c.text);
    const plat::SystemName named = plat::RunningSystemName();
    EXPECT_EQ(named.name, c.named.name);
    EXPECT_EQ(named.version, c.named.version);
  }
  std::filesystem::remove_all(dir);
}

// ---- A window from a gadget table --------------------------------------------------

TEST_F(LayerTest, DemoWindowFromGadgetTableRendersToPng) {
  plat::LoadFont(40, "Arial", 10, plat::FontBold);
  plat::CreateImage(3, 100, 60, 0x00FFFFFF);
  const plat::GadgetDef table[] = {
      {plat::GadgetKind::Frame, 41, 5, 5, 290, 150, " Demo "},
      {plat::GadgetKind::Text, 42, 15, 25, 120, 20, "Car:", plat::AlignLeft, 0, 40},
      {plat::GadgetKind::String, 43, 140, 25, 140, 20, "Audi S2"},
      {plat::GadgetKind::Button, 44, 15, 55, 120, 40, "Load from\nDisk", plat::MultiLine},
      {plat::GadgetKind::CheckBox, 45, 15, 105, 120, 20, "store Values"},
      {plat::GadgetKind::Image, 46, 180, 55, 100, 60, nullptr, 0, 3},
      {plat::GadgetKind::ProgressBar, 47, 15, 130, 265, 12, nullptr, 0, 100},
  };
  ASSERT_NE(plat::OpenWindow(1, 0, 0, 300, 160, "Demo", plat::WindowCentred | plat::WindowInvisible), 0);
  ASSERT_TRUE(plat::CreateGadgets(table));
  plat::SetGadgetState(47, 60);
  plat::CreateStatusBar(1, 1);
  plat::AddStatusBarField(1, 150);
  plat::AddStatusBarField(1, 150);
  plat::SetStatusBarText(1, 0, "COM1");
  plat::ShowWindow(1);
  EXPECT_EQ(plat::WindowHeight(1), 160);
  const std::string dir = std::filesystem::temp_directory_path() / "k29-shots";
  std::filesystem::create_directories(dir);
  ASSERT_TRUE(plat::SaveWindowPng(1, dir + "/demo_window.png"));
  EXPECT_GT(std::filesystem::file_size(dir + "/demo_window.png"), 1000u);
}

}  // namespace
