// Panels, containers, spins, track bars, scroll bars, combo boxes, lists, editors and
// the mouse messages of image gadgets.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/test_hooks.h"
#include "platform/ui.h"
#include "support/toolkit_fixture.h"

namespace {

// Drives the toolkit's gadgets from both sides and checks what each side can observe. A test opens
// a window, builds gadgets by number, then either writes through the plat setters as the program
// would or acts as the user through the plat::test hooks. It then reads back the gadget's state
// and empties the event queue into comparable records, so an empty list asserts silence and a
// filled one asserts the exact events in order. Window and gadget numbers recur with other
// meanings (1841 is a scroll bar in one test and an image in another), so no test may build on
// what another has made.
class LayerGadgets : public k29::testing::FreshToolkitTest {};

// Every event queued now, as (event, gadget, type).
struct Seen {
  // The expectations fill these by position in brace lists. All three are int, so reordering them
  // would still compile and quietly change what the tests compare.
  int event, gadget, type;
  bool operator==(const Seen&) const = default;
};

// Polls until PollEvent returns 0, the sign of an empty queue. The gadget and type are those of
// the event just polled, so they have to be read before the next poll. Draining consumes the
// events, so a second call reports only what was raised in between.
std::vector<Seen> Drain() {
  std::vector<Seen> seen;
  for (int e = plat::PollEvent(); e != 0; e = plat::PollEvent())
    seen.push_back({e, plat::EventGadget(), plat::EventType()});
  return seen;
}

// ---- Panels ------------------------------------------------------------------------------

TEST_F(LayerGadgets, RemovingATabTakesItsGadgetsAndTheirNumbersWithIt) {
  plat::OpenWindow(2, 0, 0, 940, 580, "tuning");
  // Rows are taken in order and nest. A Tab row carrying the panel's number starts a page, and the
  // rows after it land on that page. The Container row opens a level of its own, which the first
  // CloseList ends, so 746 sits directly on "Set 4" while 745 is inside container 700. The second
  // CloseList ends the panel itself.
  const plat::GadgetDef table[] = {
      {plat::GadgetKind::Panel, 87, 130, 10, 670, 520, nullptr},
      {plat::GadgetKind::Tab, 87, 0, 0, 0, 0, "Injection"},
      {plat::GadgetKind::Text, 396, 6, 5, 175, 20, "Injection VE MAP "},
      {plat::GadgetKind::Tab, 87, 0, 0, 0, 0, "Set 4"},
      {plat::GadgetKind::Container, 700, 10, 10, 100, 100, nullptr},
      {plat::GadgetKind::Text, 745, 0, 0, 50, 20, "on set 4, in a container"},
      {plat::GadgetKind::CloseList, 0, 0, 0, 0, 0, nullptr},
      {plat::GadgetKind::Spin, 746, 10, 150, 50, 20, "", 0, 0, 0, 0, 10},
      {plat::GadgetKind::Tab, 87, 0, 0, 0, 0, "M-MAP"},
      {plat::GadgetKind::Text, 697, 0, 0, 50, 20, "on m-map"},
      {plat::GadgetKind::CloseList, 0, 0, 0, 0, 0, nullptr},
      {plat::GadgetKind::Image, 381, 5, 10, 120, 103, nullptr},
  };
  ASSERT_TRUE(plat::CreateGadgets(table));
  ASSERT_EQ(plat::CountGadgetItems(87), 3);
  EXPECT_EQ(plat::GetGadgetItemText(87, 1), "Set 4");
  // The rows after the panel's CloseList went onto the window again.
  EXPECT_EQ(plat::GadgetX(381), 5);

  // Highest index first: once one tab is gone only two remain, so removing 1 first would leave
  // index 2 naming no tab and "M-MAP" would survive.
  plat::RemoveGadgetItem(87, 2);
  plat::RemoveGadgetItem(87, 1);
  EXPECT_EQ(plat::CountGadgetItems(87), 1);
  // 745 is the deep case, as it belongs to the page only through container 700. 746 and 697 lie
  // directly on the two removed pages.
  for (int gone : {700, 745, 746, 697}) {
    EXPECT_FALSE(plat::IsGadget(gone)) << gone;
    // Writes to a number whose gadget is gone must do nothing: the text read back is empty, not
    // "x", and the window is 0.
    plat::SetGadgetText(gone, "x");
    plat::SetGadgetState(gone, 1);
    EXPECT_EQ(plat::GetGadgetText(gone), "") << gone;
    EXPECT_EQ(plat::GadgetWindow(gone), 0) << gone;
  }
  // 396 lives on the remaining tab and 381 on the window itself, so neither may be caught up in
  // the removal.
  EXPECT_EQ(plat::GetGadgetText(396), "Injection VE MAP ");
  EXPECT_TRUE(plat::IsGadget(381));
  EXPECT_EQ(Drain(), std::vector<Seen>{});
}

TEST_F(LayerGadgets, TabStateIsSilentForTheProgramAndAnEventForTheUser) {
  plat::OpenWindow(2, 0, 0, 940, 580, "tuning");
  plat::PanelGadget(87, 130, 10, 670, 520);
  // Index -1 appends. The first tab added becomes the current one, hence state 0 without any call
  // to set it.
  for (const char* tab : {"Injection", "Ignition", "Bst-PWM", "Bst-TPS"}) plat::AddGadgetItem(87, -1, tab);
  plat::CloseGadgetList();
  EXPECT_EQ(plat::GetGadgetState(87), 0);
  plat::SetGadgetState(87, 3);
  EXPECT_EQ(plat::GetGadgetState(87), 3);
  plat::SetGadgetState(87, 9);   // no such tab: nothing changes
  EXPECT_EQ(plat::GetGadgetState(87), 3);
  EXPECT_EQ(Drain(), std::vector<Seen>{});

  // The hook changes the tab as a user would. A panel reports this as LeftClick, unlike the value
  // gadgets further down, which report FieldChange.
  plat::test::ChangeGadgetState(87, 1);
  EXPECT_EQ(Drain(), (std::vector<Seen>{{plat::GadgetEvent, 87, plat::LeftClick}}));
  EXPECT_EQ(plat::GetGadgetState(87), 1);
  // A panel's text is the label of its current tab, here index 1.
  EXPECT_EQ(plat::GetGadgetText(87), "Ignition");
}

TEST_F(LayerGadgets, PagesSitTwoPixelsInAndTwentyTwoDownInTheirPanel) {
  // The program's page layouts and graph hit tests count on these offsets.
  plat::OpenWindow(1, 0, 0, 300, 200, "w");
  plat::SetWindowColour(1, 0x00FFFFFF);
  plat::PanelGadget(10, 30, 10, 200, 150);
  plat::AddGadgetItem(10, -1, "one");
  plat::TextGadget(11, 0, 0, 20, 20, "");
  plat::CloseGadgetList();
  plat::SetControlColour(11, 0, 0x0000FF);
  // Positions are relative to the page, so this stays 0 although the gadget is drawn at window x
  // 32.
  EXPECT_EQ(plat::GadgetX(11), 0);
  // The page starts at (30 + 2, 10 + 22) = (32, 32), and the 20 by 20 gadget covers 32 to 51 both
  // ways. Its two opposite corners must have its colour, and the pixels just left of and just
  // above the first corner must not, which pins the offset exactly.
  EXPECT_EQ(plat::WindowPixelColour(1, 30 + 2, 10 + 22), 0x0000FFu);
  EXPECT_EQ(plat::WindowPixelColour(1, 30 + 2 + 19, 10 + 22 + 19), 0x0000FFu);
  EXPECT_NE(plat::WindowPixelColour(1, 30 + 1, 10 + 22), 0x0000FFu);
  EXPECT_NE(plat::WindowPixelColour(1, 30 + 2, 10 + 21), 0x0000FFu);
}

TEST_F(LayerGadgets, OnlyTheCurrentPageShows) {
  plat::OpenWindow(1, 0, 0, 300, 200, "w");
  plat::PanelGadget(10, 0, 0, 300, 200);
  plat::AddGadgetItem(10, -1, "one");
  plat::TextGadget(11, 0, 0, 40, 40, "");
  plat::AddGadgetItem(10, -1, "two");
  plat::TextGadget(12, 0, 0, 40, 40, "");
  plat::CloseGadgetList();
  plat::SetControlColour(11, 0, 0x0000FF);
  plat::SetControlColour(12, 0, 0x00FF00);
  // Window pixel (10, 30) is (8, 8) on the page, inside both 40 by 40 gadgets, so its colour tells
  // which page is showing.
  EXPECT_EQ(plat::WindowPixelColour(1, 10, 30), 0x0000FFu);
  plat::SetGadgetState(10, 1);
  EXPECT_EQ(plat::WindowPixelColour(1, 10, 30), 0x00FF00u);
  // Opening the list of an existing page later adds to that page.
  plat::OpenGadgetList(10, 0);
  plat::TextGadget(13, 50, 0, 40, 40, "later");
  plat::CloseGadgetList();
  // Page "two" is current at this point. That 13 disappears with item 0 shows it joined the page
  // that was named, not the one on display.
  plat::RemoveGadgetItem(10, 0);
  EXPECT_FALSE(plat::IsGadget(13));
  EXPECT_TRUE(plat::IsGadget(12));
}

// ---- Program writes raise no events ---------------------------------------------------

struct WriteCase {
  // Goes into the failure trace, since all the kinds share one loop body.
  const char* name;
  std::function<void()> make;   // creates gadget 50
  // Makes only program-side calls on gadget 50, in the window the loop has just opened.
  std::function<void()> write;
};

TEST_F(LayerGadgets, NoProgramWriteOnAnyKindRaisesAnEvent) {
  const std::vector<WriteCase> cases = {
      {"spin", [] { plat::SpinGadget(50, 0, 0, 60, 20, 0, 63); },
       [] {
         // Deliberately beyond the spin's range of 0 to 63: out-of-range writes must be silent
         // too.
         plat::SetGadgetState(50, 75);
         plat::SetGadgetText(50, "12 kHz");
       }},
      {"track bar", [] { plat::TrackBarGadget(50, 0, 0, 200, 20, 0, 40, plat::Ticks); },
       [] { plat::SetGadgetState(50, 17); }},
      {"scroll bar", [] { plat::ScrollBarGadget(50, 0, 0, 200, 15, 0, 180, 1); },
       [] { plat::SetGadgetState(50, 90); }},
      {"combo box", [] { plat::ComboBoxGadget(50, 0, 0, 135, 200); },
       [] {
         plat::AddGadgetItem(50, -1, "15 sec");
         plat::AddGadgetItem(50, -1, "30 sec");
         plat::SetGadgetState(50, 1);
         plat::SetGadgetItemText(50, 0, "15 s");
         plat::SetGadgetText(50, "15 s");
         plat::RemoveGadgetItem(50, 1);
         plat::ClearGadgetItems(50);
       }},
      {"list", [] { plat::ListGadget(50, 0, 0, 135, 100); },
       [] {
         plat::AddGadgetItem(50, -1, "a");
         plat::AddGadgetItem(50, -1, "b");
         plat::SetGadgetState(50, 1);
         plat::SetGadgetState(50, -1);
         plat::RemoveGadgetItem(50, 0);
       }},
      {"editor", [] { plat::EditorGadget(50, 0, 0, 200, 100); },
       [] {
         plat::AddGadgetItem(50, 0, "first");
         plat::AddGadgetItem(50, -1, "last");
         // Two lines are present, so a limit of 1 forces a line out; trimming must be as quiet as
         // adding.
         plat::SetEditorLineLimit(50, 1);
         plat::SetGadgetText(50, "a\nb");
         plat::SetGadgetItemText(50, 0, "c");
         plat::ClearGadgetItems(50);
       }},
      {"panel", [] {
         plat::PanelGadget(50, 0, 0, 200, 150);
         // A panel leaves its page list open for further gadgets, so it is closed here before the
         // entry's writes run.
         plat::CloseGadgetList();
       },
       [] {
         plat::AddGadgetItem(50, -1, "one");
         plat::AddGadgetItem(50, -1, "two");
         plat::SetGadgetState(50, 1);
         plat::SetGadgetItemText(50, 1, "zwei");
         // Removes the current tab, then the last one left, covering both a forced change of page
         // and a panel with no pages.
         plat::RemoveGadgetItem(50, 1);
         plat::RemoveGadgetItem(50, 0);
       }},
      {"string", [] { plat::StringGadget(50, 0, 0, 60, 20, ""); },
       [] {
         plat::SetGadgetText(50, "x");
         plat::SetActiveGadget(50);
       }},
  };
  // Each pass reuses window 1 and gadget 50, so both must be gone before the next pass begins.
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    plat::OpenWindow(1, 0, 0, 300, 300, "w");
    c.make();
    ASSERT_TRUE(plat::IsGadget(50));
    c.write();
    // These calls apply to every kind, so they are made here and not repeated in each entry.
    plat::DisableGadget(50, true);
    plat::DisableGadget(50, false);
    plat::HideGadget(50, true);
    plat::HideGadget(50, false);
    plat::ResizeGadget(50, 5, 5, 100, 30);
    EXPECT_EQ(Drain(), std::vector<Seen>{});
    // Freeing gets a check of its own, so a failure shows whether the writes or the removal raised
    // the event.
    plat::FreeGadget(50);
    EXPECT_EQ(Drain(), std::vector<Seen>{});
    plat::CloseWindow(1);
  }
}

// ---- Spins -----------------------------------------------------------------------------

TEST_F(LayerGadgets, SpinKeepsItsPositionApartFromItsTextAndOutsideItsRange) {
  plat::OpenWindow(2, 0, 0, 300, 200, "w");
  plat::SpinGadget(1255, 10, 10, 50, 20, 0, 63);
  EXPECT_EQ(plat::GetGadgetState(1255), 0);
  // A program's write is not clamped: 75 is kept although the range ends at 63. A track bar, by
  // contrast, is held to its range.
  plat::SetGadgetState(1255, 75);        // a stored value outside the field's range
  plat::SetGadgetText(1255, "Off");
  EXPECT_EQ(plat::GetGadgetState(1255), 75);
  EXPECT_EQ(plat::GetGadgetText(1255), "Off");
  // The other order, state after text: the text must not be rewritten from the new position, even
  // one below the minimum.
  plat::SetGadgetState(1255, -4);
  EXPECT_EQ(plat::GetGadgetText(1255), "Off");
  EXPECT_EQ(plat::GetGadgetState(1255), -4);
  EXPECT_EQ(Drain(), std::vector<Seen>{});
}

TEST_F(LayerGadgets, OnlyTheUsersArrowsRaiseSpinEventsAndTheyStepIntoTheRange) {
  plat::OpenWindow(2, 0, 0, 300, 200, "w");
  plat::SpinGadget(1787, 10, 10, 50, 20, 0, 100);
  plat::SetGadgetText(1787, "75%");
  plat::SetGadgetState(1787, 75);

  plat::test::TypeIntoGadget(1787, "80%");   // typing is no change of the position
  EXPECT_EQ(Drain(), std::vector<Seen>{});

  // One click on an arrow: the position set beforehand, the direction, the position expected
  // afterwards and whether an event is due.
  struct Step {
    int from;
    bool up;
    int to;
    bool event;
  };
  // The arrow moves by one and the result is then brought into 0 to 100. From 100, up gives 101,
  // cut back to 100: no change, so no event. From 130, up gives 131, cut to 100, which is a change
  // and does raise one.
  const Step steps[] = {
      {75, true, 76, true}, {75, false, 74, true}, {100, true, 100, false}, {0, false, 0, false},
      {130, true, 100, true},   // from outside the range the arrows land inside it
      {-7, true, 0, true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::to_string(s.from) + (s.up ? " up" : " down"));
    // This write is silent, so whatever is drained below comes from the click alone.
    plat::SetGadgetState(1787, s.from);
    plat::test::ClickSpinArrow(1787, s.up);
    EXPECT_EQ(plat::GetGadgetState(1787), s.to);
    // Both arms spell out the vector type because a bare brace list cannot be an operand of the
    // conditional operator.
    const std::vector<Seen> expected =
        s.event ? std::vector<Seen>{{plat::GadgetEvent, 1787, plat::FieldChange}} : std::vector<Seen>{};
    EXPECT_EQ(Drain(), expected);
  }
  // The text stays the program's.
  EXPECT_EQ(plat::GetGadgetText(1787), "75%");
  plat::DisableGadget(1787, true);
  plat::test::ClickSpinArrow(1787, true);
  EXPECT_EQ(Drain(), std::vector<Seen>{});
}

// ---- Track bars, scroll bars, combo boxes, lists -----------------------------------------

TEST_F(LayerGadgets, ValueGadgetsReportTheUsersChanges) {
  plat::OpenWindow(13, 0, 0, 800, 580, "power");
  plat::TrackBarGadget(899, 105, 65, 200, 20, 0, 10, plat::Ticks);
  plat::ScrollBarGadget(1840, 50, 393, 600, 15, 0, 180, 1);
  plat::ScrollBarGadget(1841, 50, 420, 600, 15, 0, 100, 10);
  plat::ComboBoxGadget(1827, 655, 480, 135, 200);
  for (const char* t : {"15 sec", "30 sec", "45 sec", "60 sec", "90 sec", "120 sec"}) plat::AddGadgetItem(1827, -1, t);
  plat::ListGadget(1828, 10, 10, 100, 100);
  plat::AddGadgetItem(1828, -1, "b");
  // Index 0 inserts ahead of "b", so the list reads a, b and index 1 below means "b".
  plat::AddGadgetItem(1828, 0, "a");

  EXPECT_EQ(plat::GetGadgetState(1827), -1);   // no selection until one is made
  EXPECT_EQ(plat::GetGadgetItemText(1828, 0), "a");
  // A scroll bar's highest position is its maximum minus the page plus one. With a page of 1 that
  // is 180 - 1 + 1 = 180, so this write fits; for 1841 it is 100 - 10 + 1 = 91, so a write of 100
  // is cut.
  plat::SetGadgetState(1840, 180);
  EXPECT_EQ(plat::GetGadgetState(1840), 180);
  plat::SetGadgetState(1841, 100);
  EXPECT_EQ(plat::GetGadgetState(1841), 91);   // a page of 10 shows 91..100
  plat::SetGadgetState(899, 50);
  EXPECT_EQ(plat::GetGadgetState(899), 10);    // a track bar stays within its range
  EXPECT_EQ(Drain(), std::vector<Seen>{});

  // Four user changes are made before the queue is read, so the comparison also checks that events
  // arrive in the order of the changes.
  plat::test::ChangeGadgetState(899, 4);
  plat::test::ChangeGadgetState(1840, 12);
  plat::test::ChangeGadgetState(1827, 2);
  plat::test::ChangeGadgetState(1828, 1);
  EXPECT_EQ(Drain(), (std::vector<Seen>{{plat::GadgetEvent, 899, plat::FieldChange},
                                        {plat::GadgetEvent, 1840, plat::FieldChange},
                                        {plat::GadgetEvent, 1827, plat::FieldChange},
                                        {plat::GadgetEvent, 1828, plat::FieldChange}}));
  EXPECT_EQ(plat::GetGadgetState(899), 4);
  EXPECT_EQ(plat::GetGadgetState(1840), 12);
  // A combo box's text is that of its selected item, and index 2 counted from 0 is "45 sec".
  EXPECT_EQ(plat::GetGadgetText(1827), "45 sec");
  EXPECT_EQ(plat::GetGadgetText(1828), "b");
}

// ---- Editors ------------------------------------------------------------------------------

TEST_F(LayerGadgets, EditorInsertsAtTheTopAppendsAndKeepsAtMostItsLimit) {
  plat::OpenWindow(19, 0, 0, 800, 550, "  Terminal");
  // The font and the editor share the number 2075: fonts and gadgets are numbered separately.
  plat::LoadFont(2075, "Courier", 12, plat::FontFixed);
  plat::EditorGadget(2075, 0, 0, 780, 500);
  plat::SetGadgetFont(2075, 2075);
  EXPECT_EQ(plat::CountGadgetItems(2075), 0);

  plat::AddGadgetItem(2075, 0, "0: ");
  plat::AddGadgetItem(2075, 0, "1: r01");
  plat::AddGadgetItem(2075, -1, "oldest");
  // Lines are joined by a newline with none after the last.
  EXPECT_EQ(plat::GetGadgetText(2075), "1: r01\n0: \noldest");
  EXPECT_EQ(plat::CountGadgetItems(2075), 3);

  plat::SetEditorLineLimit(2075, 3);
  // A full editor drops a line from the end opposite the insertion, so the new line always
  // survives. Inserting at the top pushes out "oldest"; the append that follows pushes out "2:
  // newest".
  plat::AddGadgetItem(2075, 0, "2: newest");   // the bottom line goes
  EXPECT_EQ(plat::GetGadgetText(2075), "2: newest\n1: r01\n0: ");
  plat::AddGadgetItem(2075, -1, "appended");   // the top line goes
  EXPECT_EQ(plat::GetGadgetText(2075), "1: r01\n0: \nappended");
  // Lowering the limit trims at once, from the bottom: "appended" goes, without waiting for the
  // next insertion.
  plat::SetEditorLineLimit(2075, 2);
  EXPECT_EQ(plat::GetGadgetText(2075), "1: r01\n0: ");

  plat::RemoveGadgetItem(2075, 1);
  EXPECT_EQ(plat::GetGadgetText(2075), "1: r01");
  plat::ClearGadgetItems(2075);
  EXPECT_EQ(plat::CountGadgetItems(2075), 0);
  EXPECT_EQ(plat::GetGadgetText(2075), "");
  EXPECT_EQ(Drain(), std::vector<Seen>{});

  // Typing counts as a change in an editor, whereas in a spin it raises nothing.
  plat::test::TypeIntoGadget(2075, "typed");
  EXPECT_EQ(Drain(), (std::vector<Seen>{{plat::GadgetEvent, 2075, plat::FieldChange}}));
}

TEST_F(LayerGadgets, ShortcutsTakeTheirKeysBeforeAFocusedEditor) {
  plat::OpenWindow(2, 0, 0, 300, 200, "w");
  plat::EditorGadget(2075, 0, 0, 200, 100);
  plat::AddKeyboardShortcut(2, 'G', 2534);
  plat::ActivateWindow(2);
  plat::SetActiveGadget(2075);
  // Discards anything that activation and focus may have queued, so the first poll after the key
  // belongs to the shortcut.
  Drain();
  plat::test::SendKeyToGadget(2075, 'G');
  ASSERT_EQ(plat::PollEvent(), plat::MenuEvent);
  EXPECT_EQ(plat::EventMenu(), 2534);
  // The empty text shows the key was used up by the shortcut and not also typed into the focused
  // editor.
  EXPECT_EQ(plat::GetGadgetText(2075), "");
}

// ---- Image gadgets and the mouse ---------------------------------------------------------

struct Raw {
  // For a GadgetEvent, x holds the event type and y is 0; for a raw mouse message they are the
  // pointer position.
  int event, gadget, x, y;
  bool operator==(const Raw&) const = default;
};

// Like Drain, but keeps what matters for each sort of event, so raw messages and gadget events can
// be compared in one sequence.
std::vector<Raw> DrainRaw() {
  std::vector<Raw> seen;
  for (int e = plat::PollEvent(); e != 0; e = plat::PollEvent()) {
    const int detail = e == plat::GadgetEvent ? plat::EventType() : plat::EventMouseX();
    seen.push_back({e, plat::EventGadget(), detail, e == plat::GadgetEvent ? 0 : plat::EventMouseY()});
  }
  return seen;
}

TEST_F(LayerGadgets, ImageGadgetsPassRawMouseMessagesInGadgetCoordinates) {
  plat::OpenWindow(13, 0, 0, 800, 580, "power");
  plat::CreateImage(2788, 602, 375, 0xF4F4F4);
  plat::ContainerGadget(1783, 10, 10, 640, 375);
  // Placed 38 pixels into a container that is itself offset, so the positions expected below can
  // only match if they are the image's own coordinates.
  plat::ImageGadget(1841, 38, 0, 602, 375, 2788);
  plat::CloseGadgetList();

  using plat::test::MouseOnGadget;
  MouseOnGadget(1841, plat::LeftButtonDownMessage, 10, 20);
  // The button state follows the press at once, before any event has been polled.
  EXPECT_TRUE(plat::IsLeftButtonDown());
  MouseOnGadget(1841, plat::MouseMoveMessage, 11, 20);
  MouseOnGadget(1841, plat::MouseMoveMessage, 30, 25);   // merged with the move before
  MouseOnGadget(1841, plat::LeftButtonUpMessage, 31, 25);
  EXPECT_FALSE(plat::IsLeftButtonDown());
  MouseOnGadget(1841, plat::RightButtonDownMessage, 5, 6);
  MouseOnGadget(1841, plat::RightButtonUpMessage, 5, 6);
  MouseOnGadget(1841, plat::LeftDoubleClickMessage, 7, 8);
  // The container around the image hears none of it.
  EXPECT_EQ(DrainRaw(), (std::vector<Raw>{
                            {plat::LeftButtonDownMessage, 1841, 10, 20},
                            {plat::GadgetEvent, 1841, plat::LeftClick, 0},
                            {plat::MouseMoveMessage, 1841, 30, 25},
                            {plat::LeftButtonUpMessage, 1841, 31, 25},
                            {plat::RightButtonDownMessage, 1841, 5, 6},
                            {plat::GadgetEvent, 1841, plat::RightClick, 0},
                            {plat::RightButtonUpMessage, 1841, 5, 6},
                            {plat::LeftDoubleClickMessage, 1841, 7, 8},
                            {plat::GadgetEvent, 1841, plat::LeftDoubleClick, 0},
                        }));
  // Polled by hand because Raw has no place for the wheel amount.
  MouseOnGadget(1841, plat::MouseWheelMessage, 3, 4, -2);
  ASSERT_EQ(plat::PollEvent(), plat::MouseWheelMessage);
  EXPECT_EQ(plat::EventWheel(), -2);
  EXPECT_EQ(plat::EventWindow(), 13);
}

TEST_F(LayerGadgets, PointerQueriesInWindowAndGadgetCoordinates) {
  plat::OpenWindow(2, 0, 0, 940, 580, "tuning");
  plat::PanelGadget(87, 130, 10, 670, 520);
  plat::AddGadgetItem(87, -1, "Injection");
  plat::CreateImage(4, 420, 361);
  plat::ImageGadget(91, 5, 25, 420, 361, 4);
  plat::CloseGadgetList();

  // The hook takes coordinates relative to the gadget, which is why the two queries below return
  // them unchanged.
  plat::test::SetMousePosition(91, 40, 60);
  EXPECT_EQ(plat::GadgetMouseX(91), 40);
  EXPECT_EQ(plat::GadgetMouseY(91), 60);
  // In the window: panel + page offset + gadget position.
  EXPECT_EQ(plat::WindowMouseX(2), 130 + 2 + 5 + 40);
  EXPECT_EQ(plat::WindowMouseY(2), 10 + 22 + 25 + 60);
  // In the window this is 130 + 2 + 5 - 200 = -63. Once the pointer is outside, both window
  // queries answer -1, even though y alone would still be 117; the gadget query keeps giving the
  // true offset.
  plat::test::SetMousePosition(91, -200, 60);   // left of the client area
  EXPECT_EQ(plat::GadgetMouseX(91), -200);
  EXPECT_EQ(plat::WindowMouseX(2), -1);
  EXPECT_EQ(plat::WindowMouseY(2), -1);
  // Unknown numbers have different answers: -1 for a window, 0 for a gadget.
  EXPECT_EQ(plat::WindowMouseX(9), -1);
  EXPECT_EQ(plat::GadgetMouseX(999), 0);
}

TEST_F(LayerGadgets, DragLoopEndsOnButtonUpOrWhenTheButtonIsNoLongerHeld) {
  plat::OpenWindow(2, 0, 0, 300, 300, "w");
  plat::CreateImage(4, 100, 100);
  plat::ImageGadget(91, 0, 0, 100, 100, 4);

  // A drag whose release reaches the program as message 514.
  plat::test::MouseOnGadget(91, plat::LeftButtonDownMessage, 10, 10);
  // Empties the queue of the press, so the loop below starts with nothing but what the hook
  // brings.
  while (plat::PollEvent() != 0) {
  }
  // The move and the release are played while the loop is waiting, as in a real drag, and not
  // queued beforehand.
  plat::test::AtWait(1, [] {
    plat::test::MouseOnGadget(91, plat::MouseMoveMessage, 50, 60);
    plat::test::MouseOnGadget(91, plat::LeftButtonUpMessage, 50, 60);
  });
  int passes = 0;
  while (plat::WaitEvent() != plat::LeftButtonUpMessage) ++passes;
  // The move is queued ahead of the release, so the loop turns at least once before it meets the
  // release.
  EXPECT_GE(passes, 1);

  // A release the program never hears of: the held-button query ends the loop.
  plat::test::MouseOnGadget(91, plat::LeftButtonDownMessage, 10, 10);
  // The release below queues no message, so the timer gives WaitEvent something to return for;
  // without it the loop might never get back to asking about the button.
  plat::AddWindowTimer(2, 2, 10, [] {});
  plat::test::AtWait(3, [] { plat::test::SetLeftButton(false); });
  passes = 0;
  while (plat::IsLeftButtonDown()) {
    plat::WaitEvent();
    ++passes;
    // Turns a loop that would never end into a failed test.
    ASSERT_LT(passes, 1000);
  }
}

TEST_F(LayerGadgets, ImageGadgetsCarryTooltips) {
  plat::OpenWindow(2, 0, 0, 300, 300, "w");
  plat::CreateImage(14, 120, 103);
  plat::ImageGadget(381, 5, 10, 120, 103, 14);
  plat::SetGadgetToolTip(381, "Press Right Button");
  EXPECT_EQ(plat::GetGadgetToolTip(381), "Press Right Button");
  // A number with no gadget has an empty tooltip.
  EXPECT_EQ(plat::GetGadgetToolTip(382), "");
}

}  // namespace
