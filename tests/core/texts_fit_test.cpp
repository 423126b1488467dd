// Every window of the program, opened headless as the user opens it and looked at once its
// timers have drawn it with a fixed set of live values: every text a visible gadget or a
// status bar field shows fits the room its gadget kind or field leaves for it, measured
// with the metrics of the font it is drawn in, and is drawn in the font its gadget is
// named in, but for the few texts listed below. The tuning window is walked page by page
// in each of its sizes (the opening one and the three of the "Window Size" menu). One PNG
// per window (and per page and size of the tuning window) goes to window-shots/ beside
// the test program, for looking at them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "core/about_window.h"
#include "core/com_port_window.h"
#include "core/map_catalogue.h"
#include "core/program_state.h"
#include "core/window_loop.h"
#include "ecu_link/connection_supervisor.h"
#include "ecu_link/live_values.h"
#include "ecu_link/upload.h"
#include "live/adc_window.h"
#include "live/gauge_window.h"
#include "live/realtime_window.h"
#include "live/simulation_window.h"
#include "live/statistic_window.h"
#include "live/terminal_windows.h"
#include "logging/car_data_window.h"
#include "logging/data_logging_window.h"
#include "logging/logplay_window.h"
#include "logging/power_window.h"
#include "platform/host.h"
#include "platform/test_hooks.h"
#include "platform/ui.h"
#include "support/event_pumping.h"
#include "support/started_program.h"
#include "tuning/maf_window.h"
#include "tuning/map_windows.h"
#include "tuning/tuning_loop.h"
#include "tuning/tuning_menu.h"
#include "tuning/tuning_window.h"

namespace k29::testing {
namespace {

// Texts wider than their gadget in the font the window names for them, which the gadget
// draws in a smaller size of that font so that they read whole; the gadget keeps its size.
struct DrawnSmaller {
  int window;
  int gadget;
};
constexpr DrawnSmaller kDrawnSmaller[] = {
    {TuningWindowNo, 1051},     // "Speed", Arial 10, in a 35-pixel text
    {AdcSwitchWindowNo, 1901},  // "Close Window", Arial 10, in an 80-pixel button
    {AboutWindowNo, 1553},      // the system's own name, up to 26 characters of any width
};

bool MayBeDrawnSmaller(int window, const plat::test::ShownText& t) {
  for (const auto& k : kDrawnSmaller) {
    if (k.window == window && t.gadget != 0 && k.gadget == t.gadget) return true;
  }
  return false;
}

std::filesystem::path ShotFolder() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  std::filesystem::path dir = (ec ? std::filesystem::current_path() : exe.parent_path()) / "window-shots";
  std::filesystem::create_directories(dir, ec);
  return dir;
}

std::vector<std::string> gCut;
std::vector<std::string> gSmaller;
std::vector<std::string> gLooked;

std::string Where(const plat::test::ShownText& t) {
  if (t.gadget != 0) return "gadget " + std::to_string(t.gadget);
  return "status bar " + std::to_string(t.statusBar) + " field " + std::to_string(t.field);
}

// Measures what window `window` shows now and saves its picture as `name`.png.
void Look(int window, const std::string& name) {
  ASSERT_TRUE(plat::IsWindow(window)) << name;
  gLooked.push_back(name);
  for (const plat::test::ShownText& t : plat::test::ShownTexts(window)) {
    std::ostringstream line;
    line << name << ": " << Where(t) << " \"" << t.text << "\" ";
    if (t.width > t.room || t.height > t.roomHeight) {
      std::ostringstream cut;
      cut << line.str() << "needs " << t.width << " x " << t.height << ", has " << t.room << " x " << t.roomHeight
          << " (drawn in " << t.drawnPixels << " px)";
      gCut.push_back(cut.str());
    }
    if (t.drawnPixels < t.namedPixels && !MayBeDrawnSmaller(window, t)) {
      line << "is drawn in " << t.drawnPixels << " px, named " << t.namedPixels << " px";
      gSmaller.push_back(line.str());
    }
  }
  EXPECT_TRUE(plat::SaveWindowPng(window, (ShotFolder() / (name + ".png")).string())) << name;
}

// ---- The live values and the timers that draw the windows ------------------------------------
// The live values every window is drawn with: an engine pulling in third gear.
void SetLiveValues() {
  Live.engineRpm = 4250;
  Live.targetRpm = 900;
  Live.waterTempMv = 1800;
  Live.airTempMv = 2600;
  Live.itcTempMv = 2400;
  Live.tpsMv = 3600;
  Live.loadMv = 3900;
  Live.boostMv = 3900;
  Live.lambdaMv = 2300;
  Live.exhaustTempMv = 2100;
  Live.knockMv = 900;
  Live.batteryMv = 4550;
  Live.altitudeMv = 2000;
  Live.mafMv = 2800;
  Live.afr = 118;
  Live.targetAfr = 120;
  Live.injTime = 1245;
  Live.injCalcTime = 1210;
  Live.ignTime = 18;
  Live.cylinderIgnTime1 = Live.cylinderIgnTime2 = Live.cylinderIgnTime3 = 18;
  Live.cylinderIgnTime4 = Live.cylinderIgnTime5 = 17;
  Live.cylinderKnock2 = 3;
  Live.knockPeak = 24;
  Live.knockAverage = 11;
  Live.knockCount = 2;
  Live.boostPwm = 62;
  Live.boostPwmMapValue = 60;
  Live.targetBoost = 150;
  Live.idlePwm = 35;
  Live.gear = 3;
  Live.gearIndex = 3;
  Live.vehicleSpeed = 1034;
  Live.fuelPerHour = 264;
  Live.fuelPer100Km = 142;
  Live.fuelLevel = 38;
  Live.fuelPump = 1;
  Live.fan1 = 1;
  Live.odometer = 1234567;
  Live.tripDistance = 14325;
  Live.ecuTemp = 41;
  Live.rpmErrorCount = 1;
  Live.mapSetA = 1;
}

struct TickWait {
  int window = 0;
  int64_t until = 0;
  int64_t deadline = 0;
  void (*then)() = nullptr;
};
TickWait gTickWait;

void AwaitTicks() {
  const TickWait& w = gTickWait;
  if (plat::test::TimerTicks(w.window) >= w.until || plat::MonotonicMs() > w.deadline) {
    EXPECT_GE(plat::test::TimerTicks(w.window), w.until) << "the timers of window " << w.window << " stopped";
    w.then();
    return;
  }
  plat::test::AtWait(0, AwaitTicks);
}

// Runs `then` at the first wait after `ticks` more ticks of `window`'s timers (at once for
// window 0). The clock moves on first, so that what a timer refreshes by the clock (titles,
// status bars) is due on its next tick.
void AfterTicks(int window, int ticks, void (*then)()) {
  if (window == 0) {
    plat::test::AtWait(0, then);
    return;
  }
  plat::test::AdvanceFakeClock(1000);
  gTickWait = {window, plat::test::TimerTicks(window) + ticks, plat::MonotonicMs() + 20000, then};
  plat::test::AtWait(0, AwaitTicks);
}

std::string Listed(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& l : lines) all += l + "\n";
  return all;
}

class TextsFitTest : public StartedProgramTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartedProgramTest::SetUp());
    gCut.clear();
    gSmaller.clear();
    gLooked.clear();
    ScreenWidth = 1280;
    ScreenHeight = 1024;
    SetLiveValues();
  }
};

// ---- Windows with a loop of their own, run from the launcher -------------------------------------
struct RunCase {
  const char* name;
  int window;
  int (*run)(int);
  int drawnBy = 0;   // the window whose timers draw it (0: none), and how many of their ticks to wait
  int ticks = 0;
};

const RunCase* gRunning = nullptr;

// The input simulation window: each number of a bar's scale text stands under the bar's
// position it names (its middle within a few pixels of the handle's middle there).
void CheckSimulationScales() {
  constexpr int kBars[] = {1947, 1951, 1955, 1983, 1959, 1963, 1967, 1971, 1987, 1975, 1979};
  constexpr int kMaxima[] = {1000, 500, 500, 500, 500, 500, 500, 500, 500, 200, 60};
  // The texts set their numbers with whole blanks (about 3 pixels each).
  constexpr int kTolerance = 6;
  constexpr int kMeasure = 4999;   // an image to measure texts on
  ASSERT_TRUE(plat::CreateImage(kMeasure, 8, 8));
  ASSERT_TRUE(plat::StartImageDrawing(kMeasure));
  for (size_t i = 0; i < std::size(kBars); ++i) {
    const int bar = kBars[i];
    const int scale = bar + 1;
    const std::string text = plat::GetGadgetText(scale);
    SCOPED_TRACE(text);
    // The gadget's font is loaded under its number.
    ASSERT_TRUE(plat::IsFont(scale));
    plat::SetDrawingFont(scale);
    struct Number {
      int value;
      int middle;   // window x
    };
    std::vector<Number> numbers;
    for (size_t at = 0; at < text.size();) {
      if (text[at] == ' ') {
        ++at;
        continue;
      }
      size_t end = at;
      while (end < text.size() && text[end] != ' ') ++end;
      const std::string number = text.substr(at, end - at);
      numbers.push_back({std::stoi(number), plat::GadgetX(scale) + plat::TextWidth(text.substr(0, at)) +
                                                plat::TextWidth(number) / 2});
      at = end;
    }
    ASSERT_GE(numbers.size(), 2u);
    const int first = numbers.front().value, last = numbers.back().value;
    for (const Number& n : numbers) {
      const int position = (n.value - first) * kMaxima[i] / (last - first);
      const int handle = plat::GadgetX(bar) + plat::test::TrackBarPositionX(bar, position);
      EXPECT_NEAR(n.middle, handle, kTolerance) << n.value;
    }
  }
  plat::StopDrawing();
  plat::FreeImage(kMeasure);
}

void LookAndClose() {
  Look(gRunning->window, gRunning->name);
  if (gRunning->window == SimulateInputWindowNo) CheckSimulationScales();
  plat::test::PressCloseBox(gRunning->window);
}

// Runs each window from `caller`, looks at it once the timers that draw it ticked as often
// as its case says, and closes it with its close box.
void RunEachAndLook(std::span<const RunCase> cases, int caller) {
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.name);
    gRunning = &c;
    plat::test::AtWait(0, [] { AfterTicks(gRunning->drawnBy, gRunning->ticks, LookAndClose); });
    c.run(caller);
    EXPECT_FALSE(plat::IsWindow(c.window));
  }
}

TEST_F(TextsFitTest, EveryWindowRunFromTheLauncherShowsItsTextsWhole) {
  static const RunCase kCases[] = {
      {"about", AboutWindowNo, RunAboutWindow},
      {"com-port", ComPortWindowNo, RunComPortWindow},
      {"real-time", RealTimeTuningWindowNo, RunRealTimeTuningWindow, RealTimeTuningWindowNo, 3},
      {"gauges", GaugeWindowNo, RunGaugeWindow, GaugeWindowNo, 3},
      {"car-data", CarDataWindowNo, RunCarDataWindow},
      {"data-logging", DataLoggingWindowNo, RunDataLoggingWindow, DataLoggingWindowNo, 3},
      {"log-play", LogPlayWindowNo, RunLogPlayWindow},
      // Its status bar is refreshed on every tenth tick.
      {"power-logging", PowerLoggingWindowNo, RunPowerLoggingWindow, PowerLoggingWindowNo, 12},
  };
  ASSERT_TRUE(plat::IsWindow(LauncherWindowNo));
  plat::test::AdvanceFakeClock(1000);
  const int64_t launcherTicks = plat::test::TimerTicks(LauncherWindowNo) + 2;
  ASSERT_TRUE(PumpUntil([&] { return plat::test::TimerTicks(LauncherWindowNo) >= launcherTicks; }, 20000));
  Look(LauncherWindowNo, "launcher");
  RunEachAndLook(kCases, LauncherWindowNo);
  // The two progress windows show while the program is busy and have no loop.
  const struct {
    const char* name;
    int window;
    intptr_t (*open)();
  } kProgress[] = {{"ecu-load-progress", EcuLoadProgressWindowNo, OpenEcuLoadProgressWindow},
                   {"ecu-send-progress", EcuSendProgressWindowNo, OpenEcuSendProgressWindow}};
  for (const auto& p : kProgress) {
    ASSERT_NE(p.open(), 0) << p.name;
    Look(p.window, p.name);
    plat::CloseWindow(p.window);
  }
  EXPECT_EQ(gLooked.size(), 11u);
  EXPECT_TRUE(gCut.empty()) << Listed(gCut);
  EXPECT_TRUE(gSmaller.empty()) << Listed(gSmaller);
}

// The system field of the About window shows the widest names the system may give whole:
// 26 characters of the widest letter, of a wide lower-case letter and of digits (drawn
// smaller where they must be).
TEST_F(TextsFitTest, TheAboutWindowShowsTheWidestSystemNameWhole) {
  const std::string release = Base() + "os-release";
  plat::test::SetOsReleaseFile(release);
  for (const char letter : {'W', 'm', '0'}) {
    SCOPED_TRACE(letter);
    WriteFile(release, "NAME=\"" + std::string(30, letter) + "\"\nVERSION_ID=1\n");
    plat::test::AtWait(0, [] {
      EXPECT_EQ(plat::GetGadgetText(1553).size(), 6u + 26u + 1u);
      Look(AboutWindowNo, "about-widest-name");
      plat::test::PressCloseBox(AboutWindowNo);
    });
    RunAboutWindow(LauncherWindowNo);
  }
  EXPECT_EQ(gLooked.size(), 3u);
  EXPECT_TRUE(gCut.empty()) << Listed(gCut);
}

// ---- File dialogs ------------------------------------------------------------------------------
// The dialogs for logs (and every other file) open wide enough for the size, type and date
// of a file in their list.
TEST_F(TextsFitTest, TheFileDialogsShowTheirColumnsWhole) {
  WriteFile(Base() + "application-2026-12-16.log", std::string(143360, 'x'));
  WriteFile(Base() + "a.log", "x");
  WriteFile(Base() + "calibration with a long name.map", std::string(1200, 'x'));
  const std::string kLogFilter = "K29 Log File (*.log)|*.log|All (*.*)|*.*";
  for (const bool save : {false, true}) {
    SCOPED_TRACE(save);
    const std::string png = (ShotFolder() / (save ? "file-dialog-save.png" : "file-dialog-open.png")).string();
    const std::vector<std::string> cut =
        plat::test::CutFileDialogColumns(save, "Load Log File", Base(), kLogFilter, png);
    EXPECT_TRUE(cut.empty()) << Listed(cut);
  }
}

// ---- The tuning window and the windows it opens -------------------------------------------------
constexpr int kSizeItems[] = {0, kMenuSizeDefault, kMenuSizeExtended, kMenuSizeExtended2};
int gSize = 0;
int gTab = 0;

int RunMap2dOnIdleRpm(int caller) { return RunMap2dWindow(caller, idleRpmCurve); }
int RunMap3dOnInjection(int caller) { return RunMap3dWindow(caller, injectionMap); }

void RunTheChildWindows() {
  static const RunCase kChildren[] = {
      // The tuning window's timer draws the 2-D and 3-D views.
      {"map-2d", Map2dWindowNo, RunMap2dOnIdleRpm, TuningWindowNo, 2},
      {"map-3d", Map3dWindowNo, RunMap3dOnInjection, TuningWindowNo, 2},
      {"maf-calibration", MafCalibrationWindowNo, RunMafCalibrationWindow},
      // The launcher's connection timer writes the converter values, serves the terminal
      // and counts the statistic window's ticks (it asks again every tenth).
      {"adc", AdcSwitchWindowNo, RunAdcSwitchWindow, LauncherWindowNo, 2},
      {"input-simulation", SimulateInputWindowNo, RunSimulateInputWindow},
      {"statistic", StatisticWindowNo, RunStatisticWindow, LauncherWindowNo, 12},
      {"terminal", TerminalWindowNo, RunTerminalWindow, LauncherWindowNo, 2},
      {"error-list", ErrorListWindowNo, RunErrorListWindow},
  };
  RunEachAndLook(kChildren, TuningWindowNo);
}

void TuningStep() {
  std::ostringstream name;
  name << "tuning-" << plat::WindowWidth(TuningWindowNo) << "x" << plat::WindowHeight(TuningWindowNo) << "-page"
       << (gTab < 10 ? "0" : "") << gTab;
  Look(TuningWindowNo, name.str());
  if (++gTab == kShownTuningTabs) {
    gTab = 0;
    if (++gSize == static_cast<int>(std::size(kSizeItems))) {
      RunTheChildWindows();
      plat::test::QueueMenuEvent(kKeyQuitEscape);
      return;
    }
    ApplyTuningWindowSize(kSizeItems[gSize]);
  }
  plat::test::ChangeGadgetState(kTuningPanel, gTab);
  AfterTicks(TuningWindowNo, 2, TuningStep);
}

TEST_F(TextsFitTest, EveryPageOfTheTuningWindowInEverySizeAndItsWindowsShowTheirTextsWhole) {
  CurrentTab = 0;
  gSize = 0;
  gTab = 0;
  plat::test::AtWait(0, [] {
    // The opening size comes first; the page shown first is the first.
    EXPECT_EQ(plat::WindowWidth(TuningWindowNo), kTuningClientWidth);
    plat::test::ChangeGadgetState(kTuningPanel, 0);
    AfterTicks(TuningWindowNo, 2, TuningStep);
  });
  RunTuningWindow(LauncherWindowNo);
  EXPECT_FALSE(plat::IsWindow(TuningWindowNo));
  EXPECT_EQ(gLooked.size(), 4u * kShownTuningTabs + 8u);
  EXPECT_TRUE(gCut.empty()) << Listed(gCut);
  EXPECT_TRUE(gSmaller.empty()) << Listed(gSmaller);
}

}  // namespace
}  // namespace k29::testing
