// The order of the user's input: events the window system delivers in a burst (while the program
// was busy) reach the program one at a time, each with its own position and target, exactly as
// the same input given slowly does; a box, file dialog or popup menu that an earlier event opens
// takes the keys typed after that event.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/test_hooks.h"
#include "platform/ui.h"
#include "support/dialog_deadline.h"
#include "support/test_files.h"
#include "support/toolkit_fixture.h"

namespace k29 {
namespace {

constexpr int kWindow = 1;
constexpr int kOther = 2;
constexpr int kCanvas = 10;     // an image gadget
constexpr int kField = 11;      // a string field emptied when the user gives it the focus
constexpr int kAskButton = 12;  // its click asks a question
constexpr int kLoadButton = 13; // its click opens a file dialog
constexpr int kCheck = 14;
constexpr int kImage = 100;
constexpr int kPopup = 2560;
constexpr int kItemA = 2600;
constexpr int kItemB = 2601;

// How long a real box, dialog or popup waits for the keys before the test's script answers it
// instead, and how long a test waits for what it checks: far longer than the keys take, even on
// a machine whose every core is busy.
constexpr int kAnswerLaterMs = 30000;

class InputOrderTest : public testing::FreshToolkitTest {
 protected:
  void SetUp() override {
    FreshToolkitTest::SetUp();
    ASSERT_NE(plat::OpenWindow(kWindow, 0, 0, 300, 200, "input"), 0);
    ASSERT_TRUE(plat::CreateImage(kImage, 100, 100));
    ASSERT_TRUE(plat::ImageGadget(kCanvas, 10, 10, 100, 100, kImage));
    ASSERT_TRUE(plat::StringGadget(kField, 120, 10, 100, 20, "", plat::EmptiedOnFocus));
    ASSERT_TRUE(plat::ButtonGadget(kAskButton, 120, 40, 80, 25, "Ask"));
    ASSERT_TRUE(plat::ButtonGadget(kLoadButton, 120, 70, 80, 25, "Load"));
    ASSERT_TRUE(plat::CheckBoxGadget(kCheck, 120, 100, 100, 20, "store"));
    ASSERT_TRUE(plat::CreatePopupMenu(kPopup));
    plat::AddMenuItem(kItemA, "first");
    plat::AddMenuItem(kItemB, "second");
    ASSERT_TRUE(Settle(kWindow));
  }
  void TearDown() override {
    plat::test::EnableHeadlessDialogs(true);
    FreshToolkitTest::TearDown();
  }
  // Waits until the toolkit has made `window` active and every event is taken.
  static bool Settle(int window) {
    const int64_t end = plat::MonotonicMs() + kAnswerLaterMs;
    while (!plat::test::IsWindowActiveInToolkit(window) || plat::test::QueuedEventCount() != 0 ||
           plat::test::HeldInputCount() != 0) {
      if (plat::MonotonicMs() > end) return false;
      plat::PollEvent();
      plat::SleepMs(2);
    }
    return true;
  }
  // The program's loop: takes every event until none is queued or kept, handing each to
  // `handle`; false when that takes longer than a box waits for its keys.
  static bool TakeAll(const std::function<void(int)>& handle) {
    const int64_t end = plat::MonotonicMs() + 2 * kAnswerLaterMs;
    for (;;) {
      const int e = plat::PollEvent();
      if (e != 0) {
        handle(e);
      } else if (plat::test::HeldInputCount() == 0 && plat::test::QueuedEventCount() == 0) {
        return true;
      }
      if (plat::MonotonicMs() > end) return false;
    }
  }
};

// What the program's handlers saw of one event.
struct Seen {
  int event, gadget, type;
  int x, y;       // GadgetMouseX / Y of the canvas while it was handled
  bool leftDown;  // IsLeftButtonDown while it was handled
  bool operator==(const Seen&) const = default;
};

// A press, a move and a release on the canvas, then a click elsewhere: the position and the
// left button each handler asks for are those of the event it handles, in a burst as one by one.
TEST_F(InputOrderTest, PointerQueriesAnswerForTheEventBeingHandled) {
  struct Act {
    int message, x, y;
  };
  const std::vector<Act> acts = {{plat::LeftButtonDownMessage, 10, 20},
                                 {plat::MouseMoveMessage, 40, 50},
                                 {plat::LeftButtonUpMessage, 60, 70}};
  std::vector<std::vector<Seen>> ways;
  for (const bool burst : {false, true}) {
    SCOPED_TRACE(burst ? "in one burst" : "one by one");
    std::vector<Seen> seen;
    const auto handle = [&seen](int e) {
      if (plat::EventGadget() != kCanvas) return;
      seen.push_back({e, plat::EventGadget(), plat::EventType(), plat::GadgetMouseX(kCanvas),
                      plat::GadgetMouseY(kCanvas), plat::IsLeftButtonDown()});
    };
    for (const Act& a : acts) {
      ASSERT_TRUE(plat::test::ArriveMouse(kCanvas, a.message, a.x, a.y));
      if (!burst) {
        ASSERT_TRUE(TakeAll(handle));
      }
    }
    // The pointer goes on to the button; a click there is no canvas event.
    ASSERT_TRUE(plat::test::ArriveClick(kAskButton));
    if (burst) {
      EXPECT_GT(plat::test::HeldInputCount(), 0);
    }
    ASSERT_TRUE(TakeAll(handle));
    ways.push_back(seen);
  }
  const std::vector<Seen> expected = {
      {plat::LeftButtonDownMessage, kCanvas, 0, 10, 20, true},
      {plat::GadgetEvent, kCanvas, plat::LeftClick, 10, 20, true},
      {plat::MouseMoveMessage, kCanvas, 0, 40, 50, true},
      {plat::LeftButtonUpMessage, kCanvas, 0, 60, 70, false},
  };
  EXPECT_EQ(ways[0], expected);
  EXPECT_EQ(ways[1], expected);
}

// A left button released where no message reached the program (over another program, say)
// still ends what asks whether it is held; one whose release is on its way is held until the
// program takes that release.
TEST_F(InputOrderTest, TheLeftButtonIsHeldUntilTheProgramTakesItsRelease) {
  ASSERT_TRUE(plat::test::ArriveMouse(kCanvas, plat::LeftButtonDownMessage, 5, 5));
  ASSERT_TRUE(plat::test::ArriveMouse(kCanvas, plat::LeftButtonUpMessage, 5, 5));
  ASSERT_EQ(plat::WaitEvent(), plat::LeftButtonDownMessage);
  EXPECT_TRUE(plat::IsLeftButtonDown());
  ASSERT_EQ(plat::WaitEvent(), plat::GadgetEvent);
  EXPECT_TRUE(plat::IsLeftButtonDown());
  ASSERT_EQ(plat::WaitEvent(), plat::LeftButtonUpMessage);
  EXPECT_FALSE(plat::IsLeftButtonDown());

  ASSERT_TRUE(plat::test::ArriveMouse(kCanvas, plat::LeftButtonDownMessage, 5, 5));
  ASSERT_EQ(plat::WaitEvent(), plat::LeftButtonDownMessage);
  EXPECT_TRUE(plat::IsLeftButtonDown());
  plat::test::SetLeftButton(false);
  EXPECT_FALSE(plat::IsLeftButtonDown());
}

// Keys typed after a click that asks a question: the box takes them (Return answers it, Escape
// cancels it), and the keys typed after that reach the field the window has, as they do one by
// one (the answer typed while the box is on the screen).
int gAnswerKey = 0;

TEST_F(InputOrderTest, ABoxTheProgramOpensTakesTheKeysTypedAfterTheEventThatOpenedIt) {
  plat::test::EnableHeadlessDialogs(false);
  for (const int answerKey : {plat::KeyReturn, plat::KeyEscape}) {
    for (const bool burst : {false, true}) {
      SCOPED_TRACE(std::string(answerKey == plat::KeyReturn ? "Return" : "Escape") +
                   (burst ? " in one burst" : " one by one"));
      gAnswerKey = answerKey;
      plat::SetGadgetText(kField, "");
      plat::SetActiveGadget(kField);
      // Answered "No" by the script only if no key reaches the box.
      plat::test::ScriptMessageBox(plat::AnswerNo, kAnswerLaterMs);
      std::vector<int> answers;
      const auto handle = [&answers](int e) {
        if (e == plat::GadgetEvent && plat::EventGadget() == kAskButton)
          answers.push_back(plat::MessageBox("Question", "Go on ?", plat::BoxYesNoCancel));
      };
      const int64_t start = plat::MonotonicMs();
      ASSERT_TRUE(plat::test::ArriveClick(kAskButton));
      if (burst) {
        ASSERT_TRUE(plat::test::ArriveKey(answerKey));
      } else {
        plat::test::WhileNextDialogOpen([] { return plat::test::ArriveKey(gAnswerKey); });
        ASSERT_TRUE(TakeAll(handle));
      }
      for (const int k : {'4', '2'}) {
        ASSERT_TRUE(plat::test::ArriveKey(k));
        if (!burst) {
          ASSERT_TRUE(TakeAll(handle));
        }
      }
      ASSERT_TRUE(TakeAll(handle));
      EXPECT_LT(plat::MonotonicMs() - start, kAnswerLaterMs);
      EXPECT_EQ(answers, std::vector<int>{answerKey == plat::KeyReturn ? plat::AnswerYes : plat::AnswerCancel});
      EXPECT_EQ(plat::GetGadgetText(kField), "42");
    }
  }
}

// While a box is open, the program's windows take no click: a click on a button beneath it does
// nothing, and the box still takes the key after it.
TEST_F(InputOrderTest, AWindowABoxBlocksTakesNoClick) {
  plat::test::EnableHeadlessDialogs(false);
  plat::test::ScriptMessageBox(plat::AnswerNo, kAnswerLaterMs);
  std::vector<int> answers;
  int asks = 0;
  const auto handle = [&answers, &asks](int e) {
    if (e == plat::GadgetEvent && plat::EventGadget() == kAskButton) {
      ++asks;
      plat::test::WhileNextDialogOpen([] {
        return plat::test::ArriveClick(kAskButton) && plat::test::ArriveKey(plat::KeyReturn);
      });
      answers.push_back(plat::MessageBox("Question", "Go on ?", plat::BoxYesNoCancel));
    }
  };
  ASSERT_TRUE(plat::test::ArriveClick(kAskButton));
  ASSERT_TRUE(TakeAll(handle));
  EXPECT_EQ(asks, 1);
  EXPECT_EQ(answers, std::vector<int>{plat::AnswerYes});
}

// A click that opens a file dialog, the name of a file and Return, in one burst: the dialog
// takes the name and opens that file.
TEST_F(InputOrderTest, AFileDialogTakesTheNameTypedAfterTheClickThatOpenedIt) {
  const std::filesystem::path folder = test::FreshTempFolder("input-order-dialog");
  std::ofstream(folder / "abc.map") << "K29 MAP File\r\n";
  plat::test::EnableHeadlessDialogs(false);
  std::vector<std::string> chosen;
  const auto handle = [&chosen, &folder](int e) {
    if (e == plat::GadgetEvent && plat::EventGadget() == kLoadButton) {
      testing::CloseNextDialogAfter(kAnswerLaterMs);
      chosen.push_back(plat::OpenFileDialog("Load", (folder / "").string(), "MAP|*.map"));
    }
  };
  ASSERT_TRUE(plat::test::ArriveClick(kLoadButton));
  for (const char c : std::string("abc.map")) {
    ASSERT_TRUE(plat::test::ArriveKey(c == '.' ? plat::KeyPeriod : c - 'a' + 'A'));
  }
  ASSERT_TRUE(plat::test::ArriveKey(plat::KeyReturn));
  EXPECT_GT(plat::test::HeldInputCount(), 0);
  ASSERT_TRUE(TakeAll(handle));
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_EQ(std::filesystem::path(chosen[0]), folder / "abc.map");
}

// A right click that opens a popup menu and the keys after it, in one burst: Escape closes the
// menu (and nothing else), Down and Return choose its first item, as one by one.
TEST_F(InputOrderTest, APopupMenuTakesTheKeysTypedAfterTheClickThatOpenedIt) {
  struct Case {
    const char* name;
    std::vector<int> keys;
    int chosen;
  };
  const Case cases[] = {{"Escape", {plat::KeyEscape}, 0}, {"Down, Return", {plat::KeyDown, plat::KeyReturn}, kItemA}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Answered with the second item by the script only if no key reaches the menu.
    plat::test::ScriptPopupMenu(kItemB, kAnswerLaterMs);
    std::vector<int> shortcutsAfter;
    plat::AddKeyboardShortcut(kWindow, plat::KeyEscape, 27);
    const auto handle = [&shortcutsAfter](int e) {
      if (e == plat::GadgetEvent && plat::EventGadget() == kCanvas && plat::EventType() == plat::RightClick)
        plat::DisplayPopupMenu(kPopup, kWindow);
      else if (e == plat::MenuEvent && plat::EventMenu() == 27)
        shortcutsAfter.push_back(27);
    };
    const int64_t start = plat::MonotonicMs();
    ASSERT_TRUE(plat::test::ArriveMouse(kCanvas, plat::RightButtonDownMessage, 30, 30));
    ASSERT_TRUE(plat::test::ArriveMouse(kCanvas, plat::RightButtonUpMessage, 30, 30));
    for (int k : c.keys) ASSERT_TRUE(plat::test::ArriveKey(k));
    EXPECT_GT(plat::test::HeldInputCount(), 0);
    ASSERT_TRUE(TakeAll(handle));
    EXPECT_LT(plat::MonotonicMs() - start, kAnswerLaterMs);
    ASSERT_FALSE(plat::test::ShownPopups().empty());
    EXPECT_EQ(plat::test::ShownPopups().back().chosen, c.chosen);
    EXPECT_TRUE(shortcutsAfter.empty());
  }
}

// A click on a check box and Space in one burst: both reach the box, each toggles it, as one by one.
TEST_F(InputOrderTest, SpaceAfterAClickOnACheckBoxTogglesItAgain) {
  for (const bool burst : {false, true}) {
    SCOPED_TRACE(burst ? "in one burst" : "one by one");
    plat::SetGadgetState(kCheck, 0);
    int clicks = 0;
    const auto handle = [&clicks](int e) {
      if (e == plat::GadgetEvent && plat::EventGadget() == kCheck) ++clicks;
    };
    ASSERT_TRUE(plat::test::ArriveClick(kCheck, 7, 10));   // on the box itself
    if (!burst) {
      ASSERT_TRUE(TakeAll(handle));
      EXPECT_EQ(plat::GetGadgetState(kCheck), 1);
    }
    ASSERT_TRUE(plat::test::ArriveKey(plat::KeySpace));
    ASSERT_TRUE(TakeAll(handle));
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(plat::GetGadgetState(kCheck), 0);
  }
}

// While the program runs its own code (a timer callback), the user's input waits: it reaches the
// field only when the program waits again.
TEST_F(InputOrderTest, InputWaitsWhileATimerCallbackRuns) {
  static std::string seenInside;
  seenInside = "?";
  plat::SetActiveGadget(kField);
  plat::SetGadgetText(kField, "");
  plat::AddWindowTimer(kWindow, 1, 10, [] {
    plat::RemoveWindowTimer(kWindow, 1);
    EXPECT_TRUE(plat::test::ArriveKey('7'));
    // Painting the window lets the toolkit take what is pending; the key still waits.
    plat::SaveWindowPng(kWindow, (std::filesystem::temp_directory_path() / "k29-input-order.png").string());
    seenInside = plat::GetGadgetText(kField);
  });
  const int64_t end = plat::MonotonicMs() + 5000;
  while (seenInside == "?" && plat::MonotonicMs() < end) plat::WaitEvent();
  EXPECT_EQ(seenInside, "");
  ASSERT_TRUE(TakeAll([](int) {}));
  EXPECT_EQ(plat::GetGadgetText(kField), "7");
}

// The user's first click into a field empties it, whatever focus it had before: the program's
// own, the one its window's showing or activation gives. A click into the field the user is in
// empties nothing; leaving for another window makes the next click a first one again, and so
// does Tab into the field.
TEST_F(InputOrderTest, TheUsersFirstClickIntoAFieldEmptiesItWhateverFocusItHadBefore) {
  std::vector<int> focusEvents;
  const auto handle = [&focusEvents](int e) {
    if (e == plat::GadgetEvent && plat::EventGadget() == kField && plat::EventType() == plat::FocusGained)
      focusEvents.push_back(kField);
  };
  const auto type = [&handle](const char* keys) {
    for (const char* k = keys; *k != 0; ++k) EXPECT_TRUE(plat::test::ArriveKey(*k));
    EXPECT_TRUE(TakeAll(handle));
  };
  plat::SetGadgetText(kField, "1730");
  plat::SetActiveGadget(kField);
  ASSERT_TRUE(plat::test::ArriveClick(kField));
  type("1740");
  EXPECT_EQ(plat::GetGadgetText(kField), "1740");
  EXPECT_EQ(focusEvents.size(), 1u);

  // Clicked again: the user is in it.
  ASSERT_TRUE(plat::test::ArriveClick(kField, 3, 5));
  type("5");
  EXPECT_EQ(plat::GetGadgetText(kField), "51740");
  EXPECT_EQ(focusEvents.size(), 1u);

  // Another window, then back by a click into the field (the window system activates its window
  // first, as a window manager does).
  ASSERT_NE(plat::OpenWindow(kOther, 400, 0, 100, 100, "other"), 0);
  ASSERT_TRUE(Settle(kOther));
  plat::ActivateWindow(kWindow);
  ASSERT_TRUE(Settle(kWindow));
  EXPECT_EQ(plat::ActiveGadget(kWindow), kField);
  EXPECT_EQ(plat::GetGadgetText(kField), "51740");   // the window's activation empties nothing
  ASSERT_TRUE(plat::test::ArriveClick(kField));
  type("1750");
  EXPECT_EQ(plat::GetGadgetText(kField), "1750");
  EXPECT_EQ(focusEvents.size(), 2u);

  // Tab away and back with Shift+Tab.
  ASSERT_TRUE(plat::test::ArriveKey(plat::KeyTab));
  ASSERT_TRUE(plat::test::ArriveKey(plat::KeyTab | plat::ModShift));
  ASSERT_TRUE(TakeAll(handle));
  EXPECT_EQ(plat::GetGadgetText(kField), "");
  EXPECT_EQ(focusEvents.size(), 3u);
}

}  // namespace
}  // namespace k29
