// Real input on a real X server, with a window manager (openbox) and without: the server's own
// pointer and keyboard (its XTEST extension) give the clicks, moves and keys, while the program
// is busy, so that they reach it in one burst. The platform test InputOnAnXServer runs these
// once on a bare server and once with openbox on it (K29_WINDOW_MANAGER=1).
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/calibration.h"
#include "core/map_catalogue.h"
#include "core/program_state.h"
#include "core/startup.h"
#include "core/window_loop.h"
#include "logging/window_script.h"
#include "platform/host.h"
#include "platform/test_hooks.h"
#include "platform/ui.h"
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
  void TearDown() override { plat::ShutdownToolkit(); }
  // The program's loop until every event is taken and the server has nothing more for it.
  void TakeAll() {
    const int64_t end = plat::MonotonicMs() + 500;
    while (plat::MonotonicMs() < end) {
      const int e = plat::PollEvent();
      if (e == plat::GadgetEvent && plat::EventGadget() == kField && plat::EventType() == plat::FocusGained)
        ++focusEvents;
      if (e == 0) plat::SleepMs(5);
    }
  }
  int focusEvents = 0;
};

// "1730" typed into the field, a click on the other window, a click back into the field and
// "1740": the click back empties the field, whichever way its window got its focus, so the field
// holds what was typed after it. One at a time, then all while the program is busy.
TEST_F(FieldsOnX, AClickBackIntoAFieldFromAnotherWindowEmptiesIt) {
  for (const bool burst : {false, true}) {
    SCOPED_TRACE(burst ? "in one burst" : "one by one");
    plat::SetGadgetText(kField, "");
    focusEvents = 0;
    std::vector<std::function<bool()>> acts = {
        [] { return ServerClick(kField, 20, 12); },      [] { return ServerType("1730"); },
        [] { return ServerClick(kOtherButton, 20, 15); }, [] { return ServerClick(kField, 20, 12); },
        [] { return ServerType("1740"); }};
    if (burst) {
      for (auto& act : acts) ASSERT_TRUE(act());
    } else {
      for (auto& act : acts) {
        ASSERT_TRUE(act());
        TakeAll();
      }
    }
    TakeAll();
    EXPECT_EQ(plat::GetGadgetText(kField), "1740");
    EXPECT_EQ(focusEvents, 2);
    // The other window has the focus again for the next round.
    ASSERT_TRUE(ServerClick(kOtherButton, 20, 15));
    TakeAll();
  }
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

}  // namespace
}  // namespace k29
