// The cell edit commands against the line the ECU sees: values, colours, the lines and
// their order, the range message.
#include "tuning/cell_edits.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "core/map_catalogue.h"
#include "ecu_link/link_state.h"
#include "ecu_link/senders.h"
#include "ecu_link/serial_port.h"
#include "platform/test_hooks.h"
#include "platform/ui.h"
#include "support/ecu_port_lines.h"
#include "support/pty_fixture.h"
#include "support/toolkit_fixture.h"
#include "tuning/map_page_handlers.h"
#include "tuning/tuning_loop.h"
#include "tuning/tuning_state.h"
#include "tuning/tuning_window_timer.h"

namespace k29 {
namespace {

class CellEditsTest : public test::PtyTest {
 protected:
  void SetUp() override {
    test::PtyTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(test::OpenEcuPortOnCom1());
    plat::test::UseFakeClock(true, 0);
    SendClockLast = 0;
    ConnectionCatchUpTimer = 0;
    TuningCatchUpTimer = 0;
    TuningWindowOpen = 0;
    ResetRecords();
  }
  void ResetRecords() {
    plat::test::ClearAskedBoxes();
    map = MapTable{};
    map.cellCount = 216;
    map.loadCount = 12;
    map.rpmCount = 18;
    map.valueMin = 0;
    map.valueMax = 200;
    map.editable = 1;
    map.ecuCode = "inj";
    map.markLayer.fill(kColourWhite);
    map.changeColour.fill(kColourWhite);
    curve = CurveTable{};
    curve.pointCount = 10;
    curve.valueMin = -50;
    curve.valueMax = 2000;
    curve.editable = 1;
    curve.ecuCode = "idr";
    curve.markLayer.fill(kColourWhite);
    curve.changeColour.fill(kColourWhite);
  }
  void TearDown() override {
    SerialClose(EcuPortHandle);
    plat::test::UseFakeClock(false);
  }
  // The lines the program wrote, without their LF CR and CR runs.
  std::vector<std::string> SentLines() { return test::SentLinesOf(pty.ReadFor(60)); }
  MapTable map;
  CurveTable curve;
};

using Lines = std::vector<std::string>;

// One marked map cell per case: old value, range and compare copy as the row gives them.
TEST_F(CellEditsTest, MapStepsOnOneMarkedCell) {
  struct Case {
    const char* what;
    void (*op)(MapTable&, int32_t);
    int32_t old, arg, min, max;
    int32_t expected;
    const char* line;   // "" = nothing sent
  };
  auto inc = [](MapTable& m, int32_t) { IncrementMarkedMapCells(m); };
  auto dec = [](MapTable& m, int32_t) { DecrementMarkedMapCells(m); };
  auto raise = [](MapTable& m, int32_t) { RaiseMarkedMapCellsTwoPercent(m); };
  auto lower = [](MapTable& m, int32_t) { LowerMarkedMapCellsTwoPercent(m); };
  auto set = [](MapTable& m, int32_t a) { SetMarkedMapCells(m, a); };
  auto scale = [](MapTable& m, int32_t a) { ScaleMarkedMapCells(m, a); };
  const Case cases[] = {
      {"+1", inc, 104, 0, 0, 200, 105, "inj037+105"},
      {"+1 at max refused", inc, 200, 0, 0, 200, 200, ""},
      {"-1", dec, 1, 0, 0, 200, 0, "inj037+000"},
      {"-1 at min refused", dec, 0, 0, 0, 200, 0, ""},
      {"-1 into negatives", dec, -4, 0, -10, 200, -5, "inj037-005"},
      {"2% of 10 is 0, resent", raise, 10, 0, 0, 200, 10, "inj037+010"},
      {"2% of 74 is 1", raise, 74, 0, 0, 200, 75, "inj037+075"},
      {"2% of 75 is 2", raise, 75, 0, 0, 200, 77, "inj037+077"},
      {"2% raise never reaches max", raise, 199, 0, 0, 200, 199, ""},
      {"2% raise of a negative moves down", raise, -100, 0, -200, 200, -101, "inj037-101"},
      {"2% lower", lower, 100, 0, 0, 200, 98, "inj037+098"},
      {"2% lower never reaches min", lower, 26, 0, 25, 200, 26, ""},
      {"set", set, 5, 150, 15, 200, 150, "inj037+150"},
      {"set at limits", set, 5, 15, 15, 200, 15, "inj037+015"},
      {"+10%", scale, 100, 10, 0, 200, 110, "inj037+110"},
      {"-10% rounds asymmetric", scale, 100, -10, 0, 200, 91, "inj037+091"},
      {"-100% leaves 1", scale, 100, -100, 0, 200, 1, "inj037+001"},
      {"-100% clamps to min above 1", scale, 100, -100, 5, 200, 5, "inj037+005"},
      {"0% resends", scale, 42, 0, 0, 200, 42, "inj037+042"},
      {"clamp to max", scale, 150, 50, 0, 200, 200, "inj037+200"},
      {"clamp to min", scale, -150, 50, -200, 200, -200, "inj037-200"},
      {"huge percentage clamps, no wrap", scale, 150, INT32_MAX, 0, 200, 200, "inj037+200"},
      {"huge negative percentage clamps", scale, 150, INT32_MIN, 0, 200, 0, "inj037+000"},
  };
  for (const Case& k : cases) {
    ResetRecords();
    map.valueMin = k.min;
    map.valueMax = k.max;
    map.values[37] = k.old;
    map.compareCopy[37] = k.old;
    map.markLayer[37] = 255;
    k.op(map, k.arg);
    EXPECT_EQ(map.values[37], k.expected) << k.what;
    const Lines lines = SentLines();
    if (*k.line) {
      EXPECT_EQ(lines, Lines{k.line}) << k.what;
      EXPECT_EQ(map.changeColour[37], k.expected == k.old ? kColourWhite : kColourChanged) << k.what;
    } else {
      EXPECT_TRUE(lines.empty()) << k.what;
    }
    EXPECT_TRUE(plat::test::AskedBoxes().empty()) << k.what;
  }
}

TEST_F(CellEditsTest, MarkedCellsGoOutInAscendingOrderAfterDelayDataInRowMode) {
  map.rowMode = 1;
  for (int cell : {40, 3, 215, 18}) map.markLayer[cell] = cell == 18 ? 0x8000 : 255;
  map.values[215] = 200;  // at max: left alone, the others still change
  map.values[3] = 7;
  map.values[18] = 9;
  map.values[40] = 0;
  IncrementMarkedMapCells(map);
  EXPECT_EQ(SentLines(), (Lines{"delay Data", "inj003+008", "inj018+010", "inj040+001"}));
  EXPECT_EQ(map.values[215], 200);
  EXPECT_EQ(map.changeColour[215], kColourWhite);
}

TEST_F(CellEditsTest, RowModeWithoutMarksStillSendsDelayData) {
  map.rowMode = 1;
  IncrementMarkedMapCells(map);
  EXPECT_EQ(SentLines(), Lines{"delay Data"});
  map.rowMode = 0;
  IncrementMarkedMapCells(map);
  EXPECT_TRUE(SentLines().empty());
}

TEST_F(CellEditsTest, ACellSetBackToItsCompareValueTurnsWhite) {
  map.values[5] = 50;
  map.compareCopy[5] = 50;
  map.markLayer[5] = 255;
  IncrementMarkedMapCells(map);
  EXPECT_EQ(map.changeColour[5], kColourChanged);
  DecrementMarkedMapCells(map);
  EXPECT_EQ(map.changeColour[5], kColourWhite);
  EXPECT_EQ(SentLines(), (Lines{"inj005+051", "inj005+050"}));
}

TEST_F(CellEditsTest, TypedValueOutOfRangeShowsOneBoxAndChangesNothing) {
  map.valueMin = 15;
  map.valueMax = 200;
  for (int cell = 0; cell < 30; ++cell) map.markLayer[cell] = 255;
  SetMarkedMapCells(map, 250);
  ASSERT_EQ(plat::test::AskedBoxes().size(), 1u);
  EXPECT_EQ(plat::test::AskedBoxes()[0].title, "Error");
  EXPECT_EQ(plat::test::AskedBoxes()[0].text, "Input out of range  min: 15  max: 200");
  EXPECT_EQ(map.values[0], 0);
  EXPECT_TRUE(SentLines().empty());

  // Without marks there is no box.
  plat::test::ClearAskedBoxes();
  map.markLayer.fill(kColourWhite);
  SetMarkedMapCells(map, 250);
  EXPECT_TRUE(plat::test::AskedBoxes().empty());
}

TEST_F(CellEditsTest, CurveStepsAndTheIdleRpmCurveInTens) {
  curve.markAllMode = 1;
  curve.markLayer[3] = 255;
  curve.values[3] = 895;
  IncrementMarkedCurveCellsByTen(curve);
  EXPECT_EQ(curve.values[3], 905);
  SetMarkedCurveCellsByTen(curve, 905);
  EXPECT_EQ(curve.values[3], 900);
  SetMarkedCurveCellsByTen(curve, -15);
  EXPECT_EQ(curve.values[3], -10);
  DecrementMarkedCurveCellsByTen(curve);
  EXPECT_EQ(curve.values[3], -20);
  EXPECT_EQ(SentLines(), (Lines{"delay Data", "idr003+090", "delay Data", "idr003+090",
                                "delay Data", "idr003-001", "delay Data", "idr003-002"}));
  // The by-ten step tests the old value: one step may pass the limit.
  curve.markAllMode = 0;
  curve.values[3] = 1995;
  IncrementMarkedCurveCellsByTen(curve);
  EXPECT_EQ(curve.values[3], 2005);
  IncrementMarkedCurveCellsByTen(curve);
  EXPECT_EQ(curve.values[3], 2005);
  EXPECT_EQ(SentLines(), Lines{"idr003+200"});
  // Points beyond the curve's count are never visited.
  curve.markLayer[12] = 255;
  curve.values[12] = 1;
  IncrementMarkedCurveCells(curve);
  EXPECT_EQ(curve.values[12], 1);
}

TEST_F(CellEditsTest, LiveCellOperationsActOnTheLiveCellInsideTheMapOnly) {
  map.liveCell = 40;
  map.values[40] = 100;
  IncrementLiveMapCell(map);
  DecrementLiveMapCell(map);
  SetLiveMapCell(map, 120);
  EXPECT_EQ(map.values[40], 120);
  EXPECT_EQ(map.changeColour[40], kColourChanged);
  EXPECT_EQ(SentLines(), (Lines{"inj040+101", "inj040+100", "inj040+120"}));
  SetLiveMapCell(map, 300);
  EXPECT_EQ(plat::test::AskedBoxes().size(), 1u);
  for (int32_t bad : {-1, 216, 999}) {
    map.liveCell = bad;
    IncrementLiveMapCell(map);
    SetLiveMapCell(map, 10);
  }
  map.cellCount = 100;
  map.liveCell = 150;   // inside the array but outside this map
  IncrementLiveMapCell(map);
  EXPECT_TRUE(SentLines().empty());
  EXPECT_EQ(plat::test::AskedBoxes().size(), 1u);
}

TEST_F(CellEditsTest, ReadOnlyOrUntaggedRecordsAreLeftAlone) {
  map.markLayer[1] = 255;
  map.rowMode = 1;
  map.editable = 0;
  IncrementMarkedMapCells(map);
  map.editable = 1;
  map.ecuCode.clear();
  IncrementMarkedMapCells(map);
  SetMarkedMapCells(map, 999);
  EXPECT_EQ(map.values[1], 0);
  EXPECT_TRUE(SentLines().empty());
  EXPECT_TRUE(plat::test::AskedBoxes().empty());
}

// The "+"/"-" buttons and load-column buttons on the catalogue's own records.
TEST_F(CellEditsTest, PlusMinusButtonsActOnTheFocusedGridOrTheLiveCell) {
  const MapTable savedMap = injectionMap;
  const CurveTable savedCurve = idleRpmCurve;
  const int32_t savedTab = CurrentTab;
  MapTable* const savedRecord = CurrentMapRecord;
  injectionMap = map;
  injectionMap.values[37] = 104;
  injectionMap.markLayer[37] = 255;
  FollowingCursor = 0;
  FocusedMapId = 1;
  MapChanged = 0;
  EXPECT_TRUE(RunPlusMinusButton(1210));
  EXPECT_EQ(SentLines(), Lines{"inj037+105"});
  EXPECT_EQ(injectionMap.changeColour[37], kColourChanged);
  EXPECT_EQ(MapChanged, 1);

  // "36%": the fourth load line, in RowMode.
  CurrentTab = 0;
  CurrentMapRecord = &injectionMap;
  EXPECT_TRUE(RunLoadColumnButton(95));
  RunPlusMinusButton(1210);
  Lines expected{"delay Data"};
  for (int cell = 54; cell < 72; ++cell) expected.push_back("inj0" + std::to_string(cell) + "+001");
  EXPECT_EQ(SentLines(), expected);

  // An id of another page does nothing, but the press still counts as a change.
  FocusedMapId = 20;
  MapChanged = 0;
  RunPlusMinusButton(1211);
  EXPECT_TRUE(SentLines().empty());
  EXPECT_EQ(MapChanged, 1);

  // WU page, idle-rpm point 3: ten rpm up, sent in tens.
  idleRpmCurve = curve;
  idleRpmCurve.values[3] = 900;
  idleRpmCurve.markLayer[3] = 255;
  RunPlusMinusButton(1180);
  EXPECT_EQ(idleRpmCurve.values[3], 910);
  EXPECT_EQ(SentLines(), Lines{"idr003+091"});

  // Following Cursor: the live cell of the page's map, nothing outside the map.
  FollowingCursor = 1;
  injectionMap.liveCell = 40;
  RunPlusMinusButton(1210);
  EXPECT_EQ(SentLines(), Lines{"inj040+001"});
  injectionMap.liveCell = 999;
  RunPlusMinusButton(1210);
  EXPECT_TRUE(SentLines().empty());
  EXPECT_FALSE(RunPlusMinusButton(92));

  FollowingCursor = 0;
  injectionMap = savedMap;
  idleRpmCurve = savedCurve;
  CurrentTab = savedTab;
  CurrentMapRecord = savedRecord;
}

// A value field as the window loops filter it: real keys into a real field, each change
// filtered when the loop takes its event; characters that land anywhere are taken out and
// the caret stays where the user types.
class InputFieldFilter : public testing::FreshToolkitTest {
 protected:
  static constexpr int kField = 1537;
  void SetUp() override {
    FreshToolkitTest::SetUp();
    plat::OpenWindow(5, 0, 0, 300, 100, "field");
    ASSERT_TRUE(plat::StringGadget(kField, 10, 10, 120, 20, "", plat::EmptiedOnFocus));
    plat::SetActiveGadget(kField);
  }
  // The loop's turn: every queued event of the field, in order.
  void HandleEvents() {
    while (plat::PollEvent() != 0) {
      if (plat::EventGadget() == kField) FilterNumericInputField(kField, plat::EventType());
    }
  }
  void Keys(std::initializer_list<int> keys) {
    for (int k : keys) plat::test::SendKeyToGadget(kField, k);
  }
  std::string Text() { return plat::GetGadgetText(kField); }
  int Caret() { return plat::GetStringFieldCaret(kField); }
};

TEST_F(InputFieldFilter, TakesOutWhatLandsAnywhereAndKeepsTheCaret) {
  // "12", Home, "a": the letter goes, the caret stays in front, the next digit lands there.
  Keys({'1', '2', plat::KeyHome, 'A'});
  HandleEvents();
  EXPECT_EQ(Text(), "12");
  EXPECT_EQ(Caret(), 0);
  Keys({'5'});
  HandleEvents();
  EXPECT_EQ(Text(), "512");

  // The user's focus empties the field at once; keys that arrive with it, before the loop takes
  // any of their events, stay.
  plat::test::FocusGadget(kField);
  EXPECT_EQ(Text(), "");
  Keys({'4', '2'});
  HandleEvents();
  EXPECT_EQ(Text(), "42");
  // A second click into the field the user clicked into keeps what it holds; once the program
  // has readied the field again, the user's next click is a first one and empties it.
  plat::test::FocusGadget(kField);
  HandleEvents();
  EXPECT_EQ(Text(), "42");
  plat::SetActiveGadget(kField);
  plat::test::FocusGadget(kField);
  HandleEvents();
  EXPECT_EQ(Text(), "");
  // Keys that all arrive before the loop takes their events.
  Keys({'X', plat::KeyMinus, '7', plat::KeyMinus});
  HandleEvents();
  EXPECT_EQ(Text(), "-7");
  EXPECT_EQ(Caret(), 2);
  // A second "-" in front goes; one in front of a number without a sign is its sign.
  Keys({plat::KeyHome, plat::KeyMinus});
  HandleEvents();
  EXPECT_EQ(Text(), "-7");
  EXPECT_EQ(Caret(), 1);
  plat::SetGadgetText(kField, "7");
  Keys({plat::KeyHome, plat::KeyMinus});
  HandleEvents();
  EXPECT_EQ(Text(), "-7");
  EXPECT_EQ(Caret(), 1);

  // A letter of two bytes in the text: the caret counts bytes of the program's text.
  plat::SetGadgetText(kField, "1\xC3\xA4" "2");
  plat::test::SetStringFieldCaret(kField, 3);
  Keys({'B'});
  EXPECT_EQ(Text(), "1\xC3\xA4" "b2");
  EXPECT_EQ(Caret(), 4);
  HandleEvents();
  EXPECT_EQ(Text(), "12");
  EXPECT_EQ(Caret(), 1);
  Keys({'3'});
  HandleEvents();
  EXPECT_EQ(Text(), "132");

  // Everything deleted, a digit, then a text the filter empties.
  plat::test::TypeIntoGadget(kField, "");
  HandleEvents();
  Keys({'7'});
  HandleEvents();
  EXPECT_EQ(Text(), "7");
  plat::test::TypeIntoGadget(kField, "x");
  HandleEvents();
  EXPECT_EQ(Text(), "");
}

}  // namespace
}  // namespace k29
