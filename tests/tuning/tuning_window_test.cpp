// The TuningWindow's builder: every gadget of the frame and of the map and curve pages
// in place, checked against the numbers, sizes and texts of the window's description.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <span>
#include <sstream>
#include <string>

#include "core/map_catalogue.h"
#include "core/startup.h"
#include "core/window_loop.h"
#include "platform/test_hooks.h"
#include "platform/ui.h"
#include "support/program_fixture.h"
#include "support/started_program.h"
#include "tuning/tuning_services.h"
#include "tuning/tuning_window.h"

namespace k29 {
namespace {

using testing::ProgramTest;

// "87, 381-384, 1404" -> the numbers.
std::set<int> Numbers(const std::string& list) {
  std::set<int> out;
  std::stringstream in(list);
  std::string item;
  while (std::getline(in, item, ',')) {
    const auto dash = item.find('-');
    const int first = std::stoi(item.substr(0, dash));
    const int last = dash == std::string::npos ? first : std::stoi(item.substr(dash + 1));
    for (int n = first; n <= last; ++n) out.insert(n);
  }
  return out;
}

std::set<int> RowNumbers(const GadgetRows& rows) {
  std::set<int> out;
  for (const GadgetRow& r : rows) out.insert(r.number);
  return out;
}

const GadgetRow* FindRow(const GadgetRows& rows, int number) {
  for (const GadgetRow& r : rows) {
    if (r.number == number) return &r;
  }
  return nullptr;
}

class TuningWindowTest : public testing::StartedProgramTest {
 protected:
  // Opens the window and removes the two unused pages, as the run operation does.
  void Open() {
    ASSERT_NE(OpenTuningWindow(), 0);
    RemoveUnusedTuningTabs();
  }
};

// The numbers of each tab, written from the window's table of gadget numbers by tab.
struct TabNumbers {
  int tab;   // -1: outside the panel
  int count;
  const char* numbers;
};

const TabNumbers kTabNumbers[] = {
    {-1, 34, "87, 381-384, 407-409, 618-626, 1262-1276, 1404, 1405"},
    {0, 123,
     "91-158, 246, 372, 374, 385-387, 393-406, 410-427, 445, 446, 449-451, 580, 592, 1210, 1211, 1220-1225, 1317, "
     "1318"},
    {1, 132,
     "159-226, 228-245, 247-249, 373, 375, 428-444, 447, 448, 452-458, 505, 646, 647, 1212, 1213, 1226-1235"},
    {2, 87, "251-279, 376, 377, 459-484, 506, 609-617, 1214, 1215, 1236, 1237, 1365-1380"},
    {3, 96, "309-371, 378, 485-504, 578, 579, 1200, 1201, 1240-1245, 1381, 1382"},
    {4, 93,
     "280-308, 379, 380, 507-520, 571-577, 581-585, 587-591, 597-606, 629-645, 1216, 1217, 1238, 1239"},
    {5, 116, "521-569, 586, 593-596, 607, 608, 1188-1193, 1277-1285, 1330-1349, 1356-1364, 1406-1421"},
    {6, 90, "1123-1187, 1194-1199, 1319-1329, 1350-1355, 1384, 1385"},
    {7, 99, "1026-1122, 1246, 1247"},
    {8, 74, "971-1025, 1287-1297, 1314-1316, 1383, 1386-1389"},
    {9, 101, "891-970, 1250-1253, 1286, 1298-1313"},
    {10, 88, "833-890, 1202-1209, 1254-1261, 1390-1403"},
    {11, 78, "755-832"},
};

TEST(TuningWindowRows, NumbersByTabMatchTheTable) {
  std::set<int> seen;
  for (const TabNumbers& t : kTabNumbers) {
    SCOPED_TRACE(t.tab);
    const std::set<int> expected = Numbers(t.numbers);
    ASSERT_EQ(static_cast<int>(expected.size()), t.count);
    GadgetRows rows = t.tab < 0 ? OutsidePanelRows() : MapPageRows(t.tab);
    if (t.tab >= 0) {
      const std::span<const GadgetRow> setup = SetupPageRows(t.tab);
      rows.insert(rows.end(), setup.begin(), setup.end());
    }
    std::set<int> built = RowNumbers(rows);
    EXPECT_EQ(built.size(), rows.size()) << "a number is built twice";
    if (t.tab < 0) built.insert(kTuningPanel);
    EXPECT_EQ(built, expected);
    for (int n : built) EXPECT_TRUE(seen.insert(n).second) << n << " on two pages";
  }
  // The numbers that name no gadget.
  for (int n : Numbers("88-90, 227, 250, 388-392, 570, 627, 628, 648")) EXPECT_FALSE(seen.count(n)) << n;
}

TEST(TuningWindowRows, CanvasesAreTheRecordsCanvasPlusOne) {
  ASSERT_EQ(TuningCanvases().size(), 27u);
  InitMapCatalogue();
  for (const TuningCanvasInfo& c : TuningCanvases()) {
    SCOPED_TRACE(c.gadget);
    int w = 0, h = 0;
    if (c.maps[0]) {
      w = c.maps[0]->canvasWidth;
      h = c.maps[0]->canvasHeight;
    } else {
      ASSERT_NE(c.curves[0], nullptr);
      w = c.curves[0]->canvasWidth;
      h = c.curves[0]->canvasHeight;
    }
    const bool horizontal = c.layout == CanvasLayout::HorizontalCurve;
    EXPECT_EQ(c.w, w + (horizontal ? 1 : 0));
    EXPECT_EQ(c.h, h + 1);
    // Every record a shared canvas can show has the same canvas.
    for (int v = 1; v < 3; ++v) {
      if (c.maps[v]) {
        EXPECT_EQ(c.maps[v]->canvasHeight, h);
      }
      if (c.curves[v]) {
        EXPECT_EQ(c.curves[v]->canvasHeight, h);
      }
    }
  }
}

// The generated label series against the values written out by hand.
struct LabelCase {
  int tab;
  int first, last;   // the lowest and the highest label's numbers
  const char* lowText;
  const char* highText;
  int x;
  // Colours from the top: two red, two orange, then green.
};

TEST(TuningWindowRows, AxisLabelSeriesAndColours) {
  const LabelCase kCases[] = {
      {0, 125, 142, "-24", "112", 495}, {0, 144, 374, "150", "1000", 560}, {1, 193, 210, "-24", "112", 495},
      {1, 212, 230, "100", "270", 560}, {1, 237, 431, "-15", "70", 625},   {3, 333, 350, "-24", "112", 445},
      {3, 352, 369, "-15", "70", 510},
  };
  for (const LabelCase& c : kCases) {
    SCOPED_TRACE(c.first);
    const GadgetRows rows = MapPageRows(c.tab);
    const GadgetRow* low = FindRow(rows, c.first);
    const GadgetRow* high = FindRow(rows, c.last);
    ASSERT_TRUE(low && high);
    EXPECT_EQ(low->text, c.lowText);
    EXPECT_EQ(high->text, c.highText);
    EXPECT_EQ(low->x, c.x);
    EXPECT_EQ(low->y, 365);
    EXPECT_EQ(high->y, 25);
    EXPECT_EQ(high->back, kBackRed);
    EXPECT_EQ(low->back, kBackGreen);
  }
  // The exhaust column by hand: green to 800, orange 850 and 900, red 950 and 1000.
  const GadgetRows inj = MapPageRows(0);
  EXPECT_EQ(FindRow(inj, 157)->text, "800");
  EXPECT_EQ(FindRow(inj, 157)->back, kBackGreen);
  EXPECT_EQ(FindRow(inj, 158)->text, "850");
  EXPECT_EQ(FindRow(inj, 158)->back, kBackOrange);
  EXPECT_EQ(FindRow(inj, 246)->text, "900");
  EXPECT_EQ(FindRow(inj, 246)->back, kBackOrange);
  EXPECT_EQ(FindRow(inj, 372)->text, "950");
  EXPECT_EQ(FindRow(inj, 372)->back, kBackRed);
  // The air column reads -15, -10, -5, 0, 5 ... from the bottom.
  const GadgetRows ign = MapPageRows(1);
  const char* kAir[] = {"-15", "-10", "-5", "0", "5", "10"};
  const int kAirNumbers[] = {237, 238, 239, 240, 241, 242};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(FindRow(ign, kAirNumbers[i])->text, kAir[i]);
  EXPECT_EQ(FindRow(ign, 249)->text, "40");
  EXPECT_EQ(FindRow(ign, 373)->text, "45");
  // 1234 and 1235 lie exactly on 212 and 213.
  for (auto [over, under] : {std::pair{1234, 212}, std::pair{1235, 213}}) {
    const GadgetRow* a = FindRow(ign, over);
    const GadgetRow* b = FindRow(ign, under);
    EXPECT_EQ(std::tie(a->x, a->y, a->w, a->h, a->text, a->back, a->fontSize),
              std::tie(b->x, b->y, b->w, b->h, b->text, b->back, b->fontSize));
  }
  // Temperature labels of "WU" and "Acc/Dec": -20 .. 90, 33 wide but two 34 wide.
  const GadgetRows wu = MapPageRows(6);
  EXPECT_EQ(FindRow(wu, 1126)->text, "-20");
  EXPECT_EQ(FindRow(wu, 1137)->text, "90");
  EXPECT_EQ(FindRow(wu, 1137)->x, 423);
  EXPECT_EQ(FindRow(wu, 1135)->w, 34);
  EXPECT_EQ(FindRow(wu, 1136)->w, 33);
  EXPECT_EQ(FindRow(wu, 1165)->w, 34);
  const GadgetRows acc = MapPageRows(7);
  EXPECT_EQ(FindRow(acc, 1039)->x, 623);
  EXPECT_EQ(FindRow(acc, 1037)->w, 34);
}

TEST(TuningWindowRows, RegularSeriesAndTheirExceptions) {
  const GadgetRows pwm = MapPageRows(2);
  // LoadPointButtons: x = 5 + 35 i, 12% .. 100%; 259 alone in Arial 9 bold.
  EXPECT_EQ(FindRow(pwm, 252)->text, "12%");
  EXPECT_EQ(FindRow(pwm, 263)->text, "100%");
  EXPECT_EQ(FindRow(pwm, 263)->x, 390);
  EXPECT_EQ(FindRow(pwm, 259)->fontSize, 9);
  EXPECT_EQ(FindRow(pwm, 258)->fontSize, 10);
  EXPECT_TRUE(FindRow(pwm, 259)->bold);
  // The rpm column's broken run: 279 is 7000 rpm, 376 and 377 the top two.
  EXPECT_EQ(FindRow(pwm, 264)->text, "250");
  EXPECT_EQ(FindRow(pwm, 279)->text, "7000");
  EXPECT_EQ(FindRow(pwm, 377)->text, "8000");
  EXPECT_EQ(FindRow(pwm, 377)->y, 25);
  EXPECT_EQ(FindRow(pwm, 377)->w, 40);
  // Boxes created empty.
  for (int n : {584, 587}) EXPECT_EQ(FindRow(MapPageRows(4), n)->text, "");
  for (int n : {1190, 1192, 1278, 1280, 1282, 1284, 1413, 1415, 1417, 1419, 1421}) {
    EXPECT_EQ(FindRow(MapPageRows(5), n)->text, "") << n;
  }
  for (int n : {1196, 1198}) EXPECT_EQ(FindRow(MapPageRows(6), n)->text, "");
  // The idle rpm labels of the lambda page and the WOT labels.
  EXPECT_EQ(FindRow(MapPageRows(4), 643)->text, "1700");
  EXPECT_EQ(FindRow(MapPageRows(4), 643)->y, 185);
  EXPECT_EQ(FindRow(MapPageRows(5), 539)->text, "8000");
  EXPECT_EQ(FindRow(MapPageRows(5), 539)->y, 45);
  // Texts with their exact blanks.
  const GadgetRows outside = OutsidePanelRows();
  EXPECT_EQ(FindRow(outside, 1268)->text, "Ign1 Time ");
  EXPECT_EQ(FindRow(outside, 1276)->text, "Ign5 Time ");
  EXPECT_EQ(FindRow(outside, 1276)->y, 600);
  EXPECT_EQ(FindRow(outside, 408)->text, "Water !");
  EXPECT_EQ(FindRow(outside, 409)->text, "RPM !");
  EXPECT_EQ(FindRow(MapPageRows(0), 1224)->flags & plat::MultiLine, plat::MultiLine);
}

TEST_F(TuningWindowTest, OpensWithTwelveTabsMenuAndEveryGadget) {
  Open();
  EXPECT_EQ(plat::GetWindowTitle(TuningWindowNo), "  ZARN Vuruvo ECU Control");
  EXPECT_EQ(plat::WindowWidth(TuningWindowNo), 940);
  EXPECT_EQ(plat::WindowHeight(TuningWindowNo), 580);
  EXPECT_FALSE(plat::IsGadgetHidden(kTuningPanel));
  ASSERT_EQ(plat::CountGadgetItems(kTuningPanel), 12);
  const char* kTabs[] = {"Injection", "Ignition", "Bst-PWM", "Bst-TPS", "Lambda", "Idle/Wot",
                         "WU",        "Acc/Dec",  "Switch",  "Set 1",   "Set 2",  "Set 3"};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(plat::GetGadgetItemText(kTuningPanel, i), kTabs[i]);
  EXPECT_EQ(plat::GetGadgetState(kTuningPanel), 0);

  // Every row exists on window 2.
  int built = 0;
  for (int tab = -1; tab < 12; ++tab) {
    GadgetRows rows = tab < 0 ? OutsidePanelRows() : MapPageRows(tab);
    if (tab >= 0) {
      const std::span<const GadgetRow> setup = SetupPageRows(tab);
      rows.insert(rows.end(), setup.begin(), setup.end());
    }
    for (const GadgetRow& r : rows) {
      EXPECT_TRUE(plat::IsGadget(r.number)) << r.number;
      EXPECT_EQ(plat::GadgetWindow(r.number), TuningWindowNo);
      ++built;
    }
  }
  // Nothing else lies on window 2 but the panel.
  int onWindow = 0;
  for (int n = 1; n < 3000; ++n) onWindow += plat::IsGadget(n) && plat::GadgetWindow(n) == TuningWindowNo;
  EXPECT_EQ(onWindow, built + 1);

  // The canvases show their images; one tooltip.
  for (const TuningCanvasInfo& c : TuningCanvases()) {
    EXPECT_EQ(plat::GetGadgetState(c.gadget), c.image) << c.gadget;
    EXPECT_EQ(plat::GadgetWidth(c.gadget), c.w);
    EXPECT_EQ(plat::GadgetHeight(c.gadget), c.h);
    EXPECT_EQ(plat::GetGadgetToolTip(c.gadget), c.gadget == 91 ? "Injection VE MAP" : "") << c.gadget;
  }
  EXPECT_EQ(plat::GetGadgetToolTip(381), "Press Right Button");
  EXPECT_EQ(plat::GetGadgetToolTip(618), "Press Right Button");
  EXPECT_EQ(plat::GetGadgetState(381), 14);
  EXPECT_EQ(plat::GetGadgetState(621), 29);
  EXPECT_EQ(plat::GetGadgetState(1266), 65);

  // Menu 1: items in place, enabled, unchecked; the unused numbers are no items.
  for (int item : Numbers("47-54, 56-60, 62-65, 67, 68, 70, 71, 73-75, 77-81, 83, 85, 86")) {
    EXPECT_FALSE(plat::GetMenuItemText(kTuningMenu, item).empty()) << item;
    EXPECT_FALSE(plat::IsMenuItemDisabled(kTuningMenu, item));
    EXPECT_FALSE(plat::IsMenuItemChecked(kTuningMenu, item));
  }
  EXPECT_EQ(plat::GetMenuItemText(kTuningMenu, 81), "Saves all MAP Screen");
  EXPECT_EQ(plat::GetMenuItemText(kTuningMenu, 75), "extended-2");
  for (int item : {55, 61, 66, 69, 72, 76, 82, 84}) EXPECT_TRUE(plat::GetMenuItemText(kTuningMenu, item).empty());

  // Texts as created.
  EXPECT_EQ(plat::GetGadgetText(396), "Injection VE MAP ");
  EXPECT_EQ(plat::GetGadgetText(398), "Input Range 15-200");
  EXPECT_EQ(plat::GetGadgetText(437), "Input Range 0 - 40 deg");
  EXPECT_EQ(plat::GetGadgetText(583), "A");
  EXPECT_EQ(plat::GetGadgetText(1224), "Rec/Play Data");

  // Status bar 2 with its four empty fields.
  for (int f = 0; f < 4; ++f) EXPECT_EQ(plat::GetStatusBarText(2, f), "");
}

TEST_F(TuningWindowTest, RemovedPagesAndHiddenGadgets) {
  Open();
  for (int n : {697, 745, 649, 702}) {
    EXPECT_FALSE(plat::IsGadget(n)) << n;
    plat::SetGadgetText(n, "x");
    plat::SetGadgetState(n, 1);
    EXPECT_EQ(plat::GetGadgetText(n), "");
  }
  // A second removal finds twelve tabs and removes nothing.
  RemoveUnusedTuningTabs();
  EXPECT_EQ(plat::CountGadgetItems(kTuningPanel), 12);
  for (int n : Numbers("1356-1364")) {
    EXPECT_TRUE(plat::IsGadget(n)) << n;
    EXPECT_TRUE(plat::IsGadgetHidden(n)) << n;
  }
  EXPECT_FALSE(plat::IsGadgetHidden(1406));
}

TEST_F(TuningWindowTest, FailedWindowCreationBuildsNothing) {
  plat::test::FailNextWindowOpen(TuningWindowNo);
  EXPECT_EQ(OpenTuningWindow(), 0);
  EXPECT_FALSE(plat::IsWindow(TuningWindowNo));
  for (int n : {87, 91, 381, 1404}) EXPECT_FALSE(plat::IsGadget(n));
  EXPECT_FALSE(plat::IsMenu(kTuningMenu));
  // The hook fails one opening only.
  EXPECT_NE(OpenTuningWindow(), 0);
  EXPECT_TRUE(plat::IsGadget(91));
}

// A picture of each page as the program switches the panel, to look at.
TEST_F(TuningWindowTest, PagesSavedAsPictures) {
  Open();
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "k29-shots";
  std::filesystem::create_directories(dir);
  for (int tab = 0; tab < 12; ++tab) {
    plat::SetGadgetState(kTuningPanel, tab);
    const std::string path = (dir / ("tuning_tab" + std::to_string(tab) + ".png")).string();
    EXPECT_TRUE(plat::SaveWindowPng(TuningWindowNo, path)) << tab;
  }
}

}  // namespace
}  // namespace k29
