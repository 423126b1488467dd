// Real input on a real X server, with a window manager (openbox) and without: the server's own
// pointer and keyboard (its XTEST extension) give the clicks, moves and keys, while the program
// is busy, so that they reach it in one burst. The platform test InputOnAnXServer runs these
// once on a bare server and once with openbox on it (K29_WINDOW_MANAGER=1).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/calibration.h"
#include "core/map_catalogue.h"
#include "core/program_state.h"
#include "core/startup.h"
#include "core/window_loop.h"
#include "logging/car_data_window.h"
#include "logging/window_script.h"
#include "platform/host.h"
#include "platform/test_hooks.h"
#include "platform/ui.h"
#include "support/dialog_deadline.h"
#include "support/program_fixture.h"
#include "support/pty_fixture.h"
#include "support/started_program.h"
#include "tuning/canvas_points.h"
#include "tuning/tuning_loop.h"
#include "tuning/tuning_window.h"

namespace k29 {
namespace {

bool WindowManagerWanted() {
  const char* wanted = std::getenv("K29_WINDOW_MANAGER");
  return wanted != nullptr && std::string(wanted) == "1";
}

// The window manager the run asks for has taken the display (up to 10 s), or none runs.
::testing::AssertionResult TheWindowManagerAsked() {
  const int64_t end = plat::MonotonicMs() + 10000;
  while (plat::test::WindowManagerRunning() != WindowManagerWanted()) {
    if (plat::MonotonicMs() > end)
      return ::testing::AssertionFailure()
             << (WindowManagerWanted() ? "no window manager came up" : "a window manager runs");
    plat::PollEvent();
    plat::SleepMs(20);
  }
  return ::testing::AssertionSuccess();
}

// Waits for the toolkit to make `window` active, taking events meanwhile (up to `ms`).
bool ActiveInToolkit(int window, int ms = 10000) {
  const int64_t end = plat::MonotonicMs() + ms;
  while (!plat::test::IsWindowActiveInToolkit(window)) {
    if (plat::MonotonicMs() > end) return false;
    plat::PollEvent();
    plat::SleepMs(10);
  }
  return true;
}

// A window manager that activates a window on a click holds the pointer (not the keyboard) until
// it has passed the click on; a user's next move or key comes later than that. The tests give it
// this long after each button, while the program stays busy.
constexpr int kManagerPassesTheClickMs = 500;

bool ServerButton(bool press) {
  if (!plat::test::ServerButton(1, press)) return false;
  if (WindowManagerWanted()) plat::SleepMs(kManagerPassesTheClickMs);
  return true;
}

// A click of the server's left button over (x, y) of a gadget.
bool ServerClick(int gadget, int x, int y) {
  return plat::test::ServerPointerTo(gadget, x, y) && ServerButton(true) && ServerButton(false);
}

bool ServerType(const std::string& keys) {
  for (char k : keys) {
    if (!plat::test::ServerKey(k)) return false;
  }
  return true;
}

// ---- The user's first click into a field, with and without a window manager -----------------

// How long a test waits for what it checks before it reports what it saw instead: far longer
// than the input takes even on a machine whose every core is busy.
constexpr int kWaitForMs = 20000;

class FieldsOnX : public ::testing::Test {
 protected:
  static constexpr int kField = 11;
  static constexpr int kOtherButton = 21;
  void SetUp() override {
    plat::ShutdownToolkit();
    plat::test::ResetHooks();
    ASSERT_TRUE(TheWindowManagerAsked());
    ASSERT_NE(plat::OpenWindow(1, 50, 50, 300, 120, "fields", 0), 0);
    ASSERT_TRUE(plat::StringGadget(kField, 10, 10, 150, 24, "", plat::EmptiedOnFocus));
    ASSERT_NE(plat::OpenWindow(2, 500, 50, 200, 120, "other", 0), 0);
    ASSERT_TRUE(plat::ButtonGadget(kOtherButton, 10, 10, 100, 30, "other"));
    // The user clicks into the other window: a window manager may keep the focus it had on the
    // first window rather than give it to a window that just opened.
    ASSERT_TRUE(ActiveInToolkit(2, 2000) || (ServerClick(kOtherButton, 20, 15) && ActiveInToolkit(2)));
  }
  void TearDown() override {
    plat::test::EnableHeadlessDialogs(true);
    plat::ShutdownToolkit();
  }
  // The program's loop: takes every event, counting the field's FocusGained and noting the
  // field's text when a close request reaches the program, until `done` holds and no input
  // waits (or kWaitForMs have passed).
  bool TakeUntil(const std::function<bool()>& done) {
    const int64_t end = plat::MonotonicMs() + kWaitForMs;
    for (;;) {
      const int e = plat::PollEvent();
      if (e == plat::GadgetEvent && plat::EventGadget() == kField && plat::EventType() == plat::FocusGained)
        ++focusEvents;
      if (e == plat::CloseEvent) textAtClose.push_back(plat::GetGadgetText(kField));
      if (e == 0) {
        if (done() && plat::test::HeldInputCount() == 0 && plat::test::QueuedEventCount() == 0) return true;
        if (plat::MonotonicMs() > end) return false;
        plat::SleepMs(5);
      }
    }
  }
  bool TakeUntilFieldReads(const std::string& text) {
    return TakeUntil([&text] { return plat::GetGadgetText(kField) == text; });
  }
  // The field's window has the keyboard and the field the focus, empty.
  void IntoTheField() {
    ASSERT_TRUE(ServerClick(kField, 20, 12));
    ASSERT_TRUE(TakeUntil([] { return plat::test::IsWindowActiveInToolkit(1); }));
    plat::SetGadgetText(kField, "");
    focusEvents = 0;
  }
  int focusEvents = 0;
  std::vector<std::string> textAtClose;
};

// "1730" typed into the field, a click on the other window, a click back into the field and
// "1740": the click back empties the field, whichever way its window got its focus, so the field
// holds what was typed after it. One at a time, then all while the program is busy.
TEST_F(FieldsOnX, AClickBackIntoAFieldFromAnotherWindowEmptiesIt) {
  for (const bool burst : {false, true}) {
    SCOPED_TRACE(burst ? "in one burst" : "one by one");
    plat::SetGadgetText(kField, "");
    focusEvents = 0;
    struct Act {
      std::function<bool()> input;
      std::string fieldAfter;
    };
    const std::vector<Act> acts = {{[] { return ServerClick(kField, 20, 12); }, ""},
                                   {[] { return ServerType("1730"); }, "1730"},
                                   {[] { return ServerClick(kOtherButton, 20, 15); }, "1730"},
                                   {[] { return ServerClick(kField, 20, 12); }, ""},
                                   {[] { return ServerType("1740"); }, "1740"}};
    for (const Act& act : acts) {
      ASSERT_TRUE(act.input());
      if (!burst) {
        EXPECT_TRUE(TakeUntilFieldReads(act.fieldAfter));
      }
    }
    EXPECT_TRUE(TakeUntilFieldReads("1740"));
    EXPECT_EQ(plat::GetGadgetText(kField), "1740");
    EXPECT_EQ(focusEvents, 2);
    // The other window has the focus again for the next round.
    ASSERT_TRUE(ServerClick(kOtherButton, 20, 15));
    ASSERT_TRUE(TakeUntil([] { return plat::test::IsWindowActiveInToolkit(2); }));
  }
}

// Return and "12" typed into the field's window while the program is busy; the program then opens
// a box before it reads them. The window system has delivered them to the window beneath the box
// before the box had the keyboard: the Return answers the box with its default button, and the
// keys after it reach the field once the box has gone.
TEST_F(FieldsOnX, KeysTheWindowSystemDeliversBeneathABoxThatIsOpeningReachTheBox) {
  ASSERT_NO_FATAL_FAILURE(IntoTheField());
  ASSERT_TRUE(plat::test::ServerKey(plat::KeyReturn));
  ASSERT_TRUE(ServerType("12"));
  // Answered "No" by the script only if no key reaches the box.
  plat::test::ScriptMessageBox(plat::AnswerNo, kWaitForMs);
  const int64_t start = plat::MonotonicMs();
  EXPECT_EQ(plat::MessageBox("Question", "Go on ?", plat::BoxYesNoCancel), plat::AnswerYes);
  EXPECT_LT(plat::MonotonicMs() - start, kWaitForMs);
  EXPECT_TRUE(TakeUntilFieldReads("12"));
  EXPECT_EQ(plat::GetGadgetText(kField), "12");
}

// The window system's close request of the field's window after a click into the field and
// "1730": the program takes the request after the keys before it, one at a time and in one burst.
TEST_F(FieldsOnX, ACloseRequestIsTakenAfterTheInputBeforeIt) {
  for (const bool burst : {false, true}) {
    SCOPED_TRACE(burst ? "in one burst" : "one by one");
    plat::SetGadgetText(kField, "1450");
    textAtClose.clear();
    const std::vector<std::function<bool()>> acts = {[] { return ServerClick(kField, 20, 12); },
                                                     [] { return ServerType("1730"); },
                                                     [] { return plat::test::ServerCloseRequest(1); }};
    for (const auto& act : acts) {
      ASSERT_TRUE(act());
      if (!burst) {
        EXPECT_TRUE(TakeUntil([] { return true; }));
      }
    }
    EXPECT_TRUE(TakeUntil([this] { return !textAtClose.empty(); }));
    EXPECT_EQ(textAtClose, std::vector<std::string>{"1730"});
    EXPECT_TRUE(plat::IsWindow(1));
    ASSERT_TRUE(ServerClick(kOtherButton, 20, 15));
    ASSERT_TRUE(TakeUntil([] { return plat::test::IsWindowActiveInToolkit(2); }));
  }
}

// A whole path typed and Return while the program is busy, before it opens a file dialog: the
// dialog takes the keys one at a time and opens the file the path names, wherever it started.
TEST_F(FieldsOnX, AFullPathTypedBeforeAFileDialogOpensOpensThatFile) {
  // A name with nothing but what the test's keyboard types without Shift.
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("k29xpath" + std::to_string(getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder / "start");
  std::filesystem::create_directories(folder / "cars");
  const std::filesystem::path file = folder / "cars" / "picked.map";
  std::ofstream(file) << "K29 MAP File\r\n";
  const std::string path = file.string();
  for (const char c : path) {
    if (!(c == '/' || c == '.' || c == '-' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')))
      GTEST_SKIP() << "the temporary folder's name cannot be typed: " << path;
  }
  ASSERT_NO_FATAL_FAILURE(IntoTheField());
  plat::test::EnableHeadlessDialogs(false);
  testing::CloseNextDialogAfter(kWaitForMs);
  for (const char c : path) {
    const int key = c == '.' ? plat::KeyPeriod : c == '-' ? plat::KeyMinus : (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;
    ASSERT_TRUE(plat::test::ServerKey(key)) << c;
  }
  ASSERT_TRUE(plat::test::ServerKey(plat::KeyReturn));
  const std::string chosen = plat::OpenFileDialog("Load MAP File", (folder / "start" / "").string(), "MAP|*.map");
  EXPECT_EQ(std::filesystem::path(chosen), file);
  std::filesystem::remove_all(folder);
}

// ---- The tuning window ----------------------------------------------------------------------

// The program started without an ECU on a pseudo-terminal, whose other end reads the lines the
// tuning window sends.
class TuningWindowOnX : public testing::ProgramTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(testing::ProgramTest::SetUp());
    ASSERT_TRUE(TheWindowManagerAsked());
    ASSERT_TRUE(pty_.ok());
    pty_.PointComPortAt(1);
    plat::test::AtWait(0, testing::AdvancePastNoAnswer);
    ASSERT_TRUE(StartUp());
  }
  // The cell lines ("inj...") the ECU got since the last call.
  std::vector<std::string> CellLines() {
    std::vector<std::string> lines;
    std::string line;
    for (char c : pty_.ReadFor(50)) {
      if (c == '\r' || c == '\n') {
        if (line.rfind("inj", 0) == 0) lines.push_back(line);
        line.clear();
      } else {
        line += c;
      }
    }
    return lines;
  }
  test::PseudoTerminal pty_;
};

// A tuner's steps given all while the program is busy: each click acts where it was made,
// wherever the pointer went after it; the keys after a click reach the field the click readied;
// a drag marks the cells between its press and its release; a box that a Return brings takes the
// Return after it. The ECU gets what the same steps one at a time send.
TEST_F(TuningWindowOnX, ABurstOfClicksDragsAndKeysSendsWhatOneAtATimeSends) {
  const MapTable& m = injectionMap;
  const auto at = [&m](int cell) { return testing::MapCellCentre(m, cell); };
  struct Burst {
    const char* name;
    std::function<bool()> input;
    std::vector<std::string> sent;
  };
  const std::vector<Burst> bursts = {
      {"a click, the pointer on to another cell, a value",
       [&] {
         return ServerClick(kCanvasInjection, at(116).x, at(116).y) &&
                plat::test::ServerPointerTo(kCanvasInjection, at(135).x, at(135).y) && ServerType("77") &&
                plat::test::ServerKey(plat::KeyReturn);
       },
       {"inj116+077"}},
      {"two clicks with a value each",
       [&] {
         return ServerClick(kCanvasInjection, at(116).x, at(116).y) && ServerType("78") &&
                plat::test::ServerKey(plat::KeyReturn) && ServerClick(kCanvasInjection, at(135).x, at(135).y) &&
                ServerType("79") && plat::test::ServerKey(plat::KeyReturn);
       },
       {"inj116+078", "inj135+079"}},
      {"a click on a cell, then into the input field below the map",
       [&] {
         return ServerClick(kCanvasInjection, at(97).x, at(97).y) && ServerClick(1223, 10, 10) && ServerType("76") &&
                plat::test::ServerKey(plat::KeyReturn);
       },
       {"inj097+076"}},
      {"a drag over three loads and three rpm points",
       [&] {
         return plat::test::ServerPointerTo(kCanvasInjection, at(116).x, at(116).y) && ServerButton(true) &&
                plat::test::ServerPointerTo(kCanvasInjection, at(135).x, at(135).y) &&
                plat::test::ServerPointerTo(kCanvasInjection, at(154).x, at(154).y) && ServerButton(false) &&
                ServerType("66") && plat::test::ServerKey(plat::KeyReturn);
       },
       {"inj116+066", "inj117+066", "inj118+066", "inj134+066", "inj135+066", "inj136+066", "inj152+066",
        "inj153+066", "inj154+066"}},
      {"a value out of range, the box it brings answered by the next Return, a value",
       [&] {
         return ServerClick(kCanvasInjection, at(66).x, at(66).y) && ServerType("999") &&
                plat::test::ServerKey(plat::KeyReturn) && plat::test::ServerKey(plat::KeyReturn) &&
                ServerType("73") && plat::test::ServerKey(plat::KeyReturn);
       },
       {"inj066+073"}},
  };
  // Unless a key answers it, the box gives Cancel after 30 s.
  plat::test::ScriptMessageBox(plat::AnswerCancel, 30000);
  std::vector<std::vector<std::string>> sent(bursts.size());
  test::WindowScript script;
  script.DoWhen([] { return plat::test::IsWindowActiveInToolkit(TuningWindowNo); }, [this] { CellLines(); });
  for (std::size_t i = 0; i < bursts.size(); ++i) {
    // The whole burst while the program is held in this step.
    script.Do([&bursts, i] { EXPECT_TRUE(bursts[i].input()) << bursts[i].name; });
    script.DoWhen(
        [this, &sent, &bursts, i] {
          for (const std::string& line : CellLines()) sent[i].push_back(line);
          return sent[i].size() >= bursts[i].sent.size() && plat::test::HeldInputCount() == 0;
        },
        [] {});
  }
  script.Do([] { plat::test::PressKey(TuningWindowNo, plat::KeyEscape); });
  script.Start();
  RunTuningWindow(LauncherWindowNo);
  EXPECT_TRUE(script.Finished());
  for (std::size_t i = 0; i < bursts.size(); ++i) {
    SCOPED_TRACE(bursts[i].name);
    std::vector<std::string> expected = bursts[i].sent;
    EXPECT_EQ(sent[i], expected);
  }
  ASSERT_EQ(plat::test::AskedBoxes().size(), 1u);
  EXPECT_EQ(plat::test::AskedBoxes()[0].answer, plat::AnswerOk) << "the Return after the value did not reach the box";
}

// The car data window opened from the tuning window's menu stays above it; a click meant for the
// tuning window's title bar lands on its menu bar and opens a menu; the car data window is
// brought back as a taskbar does; a click into the weight field and "1460" Return: the ECU gets
// the weight, not the name with the digits behind it.
TEST_F(TuningWindowOnX, AClickIntoTheCarDataWindowWhileATuningMenuIsOpenReachesTheField) {
  constexpr int kWeightField = 1562;
  std::vector<std::string> sent;
  const auto carLines = [this, &sent] {
    std::string line;
    for (char c : pty_.ReadFor(20)) {
      if (c == '\r' || c == '\n') {
        // The weight line whole; the name goes a character a line, counted by its tag.
        if (line.rfind("cwg", 0) == 0) sent.push_back(line);
        if (line.rfind("cad", 0) == 0) sent.push_back("cad");
        line.clear();
      } else {
        line += c;
      }
    }
    return sent;
  };
  const auto carDataHasTheKeyboard = [] {
    const std::vector<plat::test::StackedWindow> stacking = plat::test::WindowStacking();
    return !stacking.empty() && stacking.front().window == CarDataWindowNo && stacking.front().focused;
  };
  test::WindowScript script;
  script.DoWhen([] { return plat::test::IsWindowActiveInToolkit(TuningWindowNo); }, [] {});
  script.Do([] { plat::test::ChooseMenuItem(kTuningMenu, kMenuCarData); });
  script.DoWhen([] { return plat::test::IsWindowActiveInToolkit(CarDataWindowNo); }, [this] {
    pty_.ReadFor(20);
    EXPECT_TRUE(plat::test::ServerPointerToWindow(TuningWindowNo, 20, 8) && ServerButton(true) && ServerButton(false));
  });
  script.DoWhen([] { return plat::test::PopupMenuOpen(); }, [] {
    // The car data window belongs to the tuning window: a window manager that raised the tuning
    // window on the click keeps the car data window above it.
    const std::vector<plat::test::StackedWindow> stacking = plat::test::WindowStacking();
    const auto place = [&stacking](int window) {
      return std::find_if(stacking.begin(), stacking.end(),
                          [window](const plat::test::StackedWindow& w) { return w.window == window; }) -
             stacking.begin();
    };
    ASSERT_LT(place(CarDataWindowNo), static_cast<std::ptrdiff_t>(stacking.size()));
    EXPECT_EQ(stacking[static_cast<std::size_t>(place(CarDataWindowNo))].transientFor, TuningWindowNo);
    EXPECT_LT(place(CarDataWindowNo), place(TuningWindowNo));
    EXPECT_TRUE(plat::test::ServerActivateWindow(CarDataWindowNo));
  });
  script.DoWhen(carDataHasTheKeyboard, [] { EXPECT_TRUE(ServerClick(kWeightField, 20, 10)); });
  // The keys once the program has taken the click (typed before it, while the menu still held the
  // keyboard, they can be lost: see the README).
  script.DoWhen([] { return !plat::test::PopupMenuOpen() && plat::test::HeldInputCount() == 0; },
                [] { EXPECT_TRUE(ServerType("1460") && plat::test::ServerKey(plat::KeyReturn)); });
  script.DoWhen([&carLines] { return !carLines().empty() && plat::test::HeldInputCount() == 0; },
                [] { plat::test::PressKey(CarDataWindowNo, plat::KeyEscape); });
  script.DoWhen([] { return !plat::IsWindow(CarDataWindowNo); },
                [] { plat::test::PressKey(TuningWindowNo, plat::KeyEscape); });
  script.Start();
  RunTuningWindow(LauncherWindowNo);
  EXPECT_TRUE(script.Finished());
  EXPECT_EQ(sent, std::vector<std::string>{"cwg1460"});
}

// A value typed into a cell and the window manager's close request right after it, while the
// program is busy: the ECU gets the value, then the window closes.
TEST_F(TuningWindowOnX, AValueAndTheCloseRequestAfterItSendTheValueThenCloseTheWindow) {
  const MapTable& m = injectionMap;
  const auto at = testing::MapCellCentre(m, 66);
  test::WindowScript script;
  script.DoWhen([] { return plat::test::IsWindowActiveInToolkit(TuningWindowNo); }, [this] { CellLines(); });
  script.Do([&at] {
    EXPECT_TRUE(ServerClick(kCanvasInjection, at.x, at.y) && ServerType("78") &&
                plat::test::ServerKey(plat::KeyReturn) && plat::test::ServerCloseRequest(TuningWindowNo));
  });
  script.Start();
  RunTuningWindow(LauncherWindowNo);
  EXPECT_TRUE(script.Finished());
  EXPECT_FALSE(plat::IsWindow(TuningWindowNo));
  EXPECT_EQ(CellLines(), std::vector<std::string>{"inj066+078"});
}

}  // namespace
}  // namespace k29
