// The statistic, terminal and error list windows as a tuner reaches them: from the
// tuning window's menu, with the program started on the simulated ECU, the tuning
// window's timer ticking underneath (it prints what "Print" asks for).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/printing.h"
#include "core/program_state.h"
#include "core/startup.h"
#include "core/window_loop.h"
#include "ecu-sim/ecu_sim.h"
#include "ecu_link/link_state.h"
#include "ecu_link/statistics_lines.h"
#include "live/live_state.h"
#include "live/statistic_window.h"
#include "live/terminal_windows.h"
#include "platform/test_hooks.h"
#include "platform/ui.h"
#include "support/program_fixture.h"
#include "support/sim_program_fixture.h"
#include "../logging/window_script.h"
#include "tuning/tuning_state.h"
#include "tuning/tuning_window.h"
#include "tuning/tuning_window_timer.h"

namespace k29 {
namespace {

// The directory is created on each call, so a caller can write to the returned path at once. The
// same name gives the same path from run to run.
std::string ShotPath(const std::string& name) {
  const auto dir = std::filesystem::temp_directory_path() / "k29-shots";
  std::filesystem::create_directories(dir);
  return (dir / name).string();
}

class ServiceWindowsFromTheMenu : public testing::ProgramOnSimulatedEcuTest {
 protected:
  void SetUp() override {
    ProgramOnSimulatedEcuTest::SetUp();
    sim = &sim_;
    // This program global outlives a single test, so it is cleared here and again in TearDown.
    StatisticShowsTime = 0;
    plat::test::UsePdfPrinter(Base() + "statistic.pdf", 2000, 2800, 300);
  }
  void TearDown() override {
    PrintRequest = 0;
    StatisticShowsTime = 0;
    ProgramOnSimulatedEcuTest::TearDown();
    // Cleared last, so the pointer stays set while the base class tears down.
    sim = nullptr;
  }

 public:
  // Static because the script's lambdas capture nothing and SimMaxRpm is a free function. It may
  // be used only between SetUp and TearDown.
  static inline ecusim::EcuSim* sim = nullptr;
};

// The rpm block's maximum as the ECU's first statistics line holds it.
int SimMaxRpm() { return std::stoi(ServiceWindowsFromTheMenu::sim->StatisticLines()[0].substr(3 + 5 * 9, 5)); }

// This and gErrorRows sit at namespace scope so that captureless lambdas can share them between
// steps.
size_t gJobsBefore = 0;
int gErrorRows = 0;

// The steps are queued first and run inside RunMainLoop. Each condition waits for the effect of
// the step before it, and several conditions are the same return to the tuning window, so the
// order of the DoWhen calls matters.
TEST_F(ServiceWindowsFromTheMenu, StatisticTerminalAndErrorListRunFromTheTuningMenu) {
  ASSERT_TRUE(StartUp());
  ASSERT_EQ(EcuConnected, 1);
  gJobsBefore = plat::test::PrintedJobs().size();
  // Makes the later check for no asked boxes cover this run alone.
  plat::test::ClearAskedBoxes();
  test::WindowScript script;
  script.DoWhen([] { return CurrentWindow == TuningWindowNo && TuningWindowOpen == 1; },
                [] { plat::test::QueueMenuEvent(kMenuStatistic); });
  // The first answer fills the fields about a second after opening.
  script.DoWhen([] { return CurrentWindow == StatisticWindowNo && !plat::GetGadgetText(2012).empty(); }, [] {
    EXPECT_EQ(plat::GetWindowTitle(StatisticWindowNo), "Statistic");
    // The field shows an answer received earlier, while SimMaxRpm reads the simulator now, hence
    // the tolerance.
    EXPECT_NEAR(std::stoi(plat::GetGadgetText(2012)), SimMaxRpm(), 200);
    EXPECT_EQ(plat::GetGadgetText(2056), "234.5");  // the ECU's top speed, 2345
    EXPECT_TRUE(plat::SaveWindowPng(StatisticWindowNo, ShotPath("statistic_from_menu.png")));
    // Emptied before the click, so a "Reset Statistic" line found by the next step must come from
    // this button.
    sim->ClearReceived();
    plat::test::ClickGadget(2074);  // "Reset"
  });
  script.DoWhen([] { return sim->WaitForLine("Reset Statistic", 0); },
                [] { plat::test::ClickGadget(2072); });  // "Print": no question, one page
  script.DoWhen([] { return plat::test::PrintedJobs().size() > gJobsBefore; }, [] {
    // The condition would also accept two new jobs, so the exact count is checked here: with 4
    // jobs before, it must now be 5.
    ASSERT_EQ(plat::test::PrintedJobs().size(), gJobsBefore + 1);
    EXPECT_EQ(plat::test::PrintedJobs().back().pages, 1);
    EXPECT_EQ(plat::test::PrintedJobs().back().images, 1);  // the window's picture
    EXPECT_EQ(PrintRequest, 0);
    EXPECT_TRUE(plat::test::AskedBoxes().empty()) << plat::test::AskedBoxes().back().text;
    EXPECT_TRUE(std::filesystem::exists(plat::test::PrintedJobs().back().path));
    plat::test::ClickGadget(2071);  // "Exit"
  });
  script.DoWhen([] { return CurrentWindow == TuningWindowNo; }, [] {
    EXPECT_FALSE(plat::IsWindow(StatisticWindowNo));
    EXPECT_EQ(StatisticWindowOpen, 0);
    plat::test::QueueMenuEvent(kMenuTerminal);
  });
  // Three rows guarantee that rows 0 and 1, compared below, both exist.
  script.DoWhen([] { return CurrentWindow == TerminalWindowNo && plat::CountGadgetItems(kTerminalEditorGadget) >= 3; },
                [] {
                  EXPECT_EQ(TerminalEchoOn, 1);
                  const std::string top = plat::GetGadgetItemText(kTerminalEditorGadget, 0);
                  const std::string next = plat::GetGadgetItemText(kTerminalEditorGadget, 1);
                  EXPECT_GT(std::stoi(top), std::stoi(next)) << "newest row first";
                  plat::test::PressCloseBox(TerminalWindowNo);
                });
  script.DoWhen([] { return CurrentWindow == TuningWindowNo; }, [] {
    EXPECT_EQ(TerminalEchoOn, 0);
    sim->AddError(2, 4100, 30);
    sim->AddError(5, 5200, 40);
    // Counted from the simulator after adding both errors, so lines it already held are included.
    gErrorRows = static_cast<int>(sim->ErrorLines().size());
    // Drops the earlier traffic, so the "K29 connect" checked after the list closes must have been
    // sent since this point.
    sim->ClearReceived();
    plat::test::QueueMenuEvent(kMenuErrorList);
  });
  script.DoWhen(
      [] { return CurrentWindow == ErrorListWindowNo && plat::CountGadgetItems(kErrorListEditorGadget) >= gErrorRows; },
      [] {
        EXPECT_FALSE(sim->Streaming());
        const std::string top = plat::GetGadgetItemText(kErrorListEditorGadget, 0);
        // rfind with position 0 tests only the start of the row; it returns 0 just when the row
        // begins with "err".
        EXPECT_NE(top.rfind("err", 0), 0u) << "rows lose their \"err\": " << top;
        EXPECT_TRUE(plat::SaveWindowPng(ErrorListWindowNo, ShotPath("error_list_from_menu.png")));
        plat::test::ClickGadget(2082);  // "Clear Error"
      });
  // Waits for the simulator's own errors to go, then checks that the window has emptied too.
  script.DoWhen([] { return sim->ErrorCount() == 0; }, [] {
    EXPECT_EQ(plat::CountGadgetItems(kErrorListEditorGadget), 0);
    plat::test::PressCloseBox(ErrorListWindowNo);
  });
  // Streaming was off while the list was open, so the step waits for it to resume as well as for
  // the window.
  script.DoWhen([] { return CurrentWindow == TuningWindowNo && sim->Streaming(); }, [] {
    EXPECT_EQ(ErrorListEchoOn, 0);
    EXPECT_TRUE(sim->WaitForLine("K29 connect", 0));
    plat::test::PressKey(TuningWindowNo, plat::KeyF1 + 9);  // F10 closes the tuning window
  });
  // Closing the launcher is the last step and lets RunMainLoop return.
  script.DoWhen([] { return CurrentWindow == LauncherWindowNo; },
                [] { plat::test::PressKey(LauncherWindowNo, plat::KeyF1 + 9); });
  plat::test::ClickGadget(5);  // "2D MAP" opens the tuning window
  script.Start();
  RunMainLoop();
  // Without this, a loop that ended early would skip the remaining steps and their checks
  // unnoticed.
  EXPECT_TRUE(script.Finished());
  EXPECT_EQ(TuningWindowOpen, 0);
}

}  // namespace
}  // namespace k29
