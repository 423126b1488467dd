// The terminal and the error list against the simulated ECU: rows as the ECU's lines
// arrive, pause and clear, and the error list's requests around the live stream.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/window_loop.h"
#include "ecu_link/link_state.h"
#include "ecu_link/receiver.h"
#include "ecu_link/senders.h"
#include "ecu_link/statistics_lines.h"
#include "live/live_state.h"
#include "live/terminal_windows.h"
#include "platform/test_hooks.h"
#include "platform/ui.h"
#include "ecu_link/receiver_test_support.h"
#include "support/program_fixture.h"
#include "support/sim_link.h"

namespace k29 {
namespace {

ecusim::EcuSim* gSim = nullptr;

// Reads the ECU's lines until `done` or 10 s.
bool ReceiveUntil(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    ReceiveEcuLines();
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void ReceiveFor(int ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  ReceiveUntil([until] { return std::chrono::steady_clock::now() >= until; });
}

// The number in front of an editor row ("12: ..." -> 12).
int RowNumber(const std::string& row) { return std::stoi(row.substr(0, row.find(':'))); }

void SaveShot(int window, const char* name) {
  const auto dir = std::filesystem::temp_directory_path() / "k29-shots";
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(plat::SaveWindowPng(window, (dir / name).string()));
}

class ServiceWindowsTest : public testing::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    ASSERT_TRUE(link_.Open(test::StreamingSimOptions({"ad1", "r01"})));
    gSim = &link_.sim();
    plat::OpenWindow(TuningWindowNo, 0, 0, 200, 100, "tuning");
    CurrentWindow = TuningWindowNo;
    WriteEcuBytes(FormatCommandLine("K29 ready"));
    ASSERT_TRUE(ReceiveUntil([] { return EcuConnected == 1; }));
  }
  void TearDown() override {
    gSim = nullptr;
    link_.Close();
    UseToolkitEditors();
    ProgramTest::TearDown();
  }
  test::SimulatedEcuLink link_;
};

int gRowsAtPause = 0;
int gLastNumberAtPause = 0;

TEST_F(ServiceWindowsTest, TerminalShowsNumberedRowsNewestFirstPausesAndClears) {
  plat::test::AtWait(0, [] {
    EXPECT_EQ(plat::GetWindowTitle(TerminalWindowNo), "  Terminal");
    EXPECT_EQ(TerminalEchoOn, 1);
    // Every "r01" line ends a row: "n: " first, then "n+1: " with the tokens, "r01" last.
    ASSERT_TRUE(ReceiveUntil([] { return plat::CountGadgetItems(kTerminalEditorGadget) >= 6; }));
    const std::string top = plat::GetGadgetItemText(kTerminalEditorGadget, 0);
    const std::string next = plat::GetGadgetItemText(kTerminalEditorGadget, 1);
    EXPECT_GT(RowNumber(top), RowNumber(next));
    SaveShot(TerminalWindowNo, "terminal.png");
    plat::test::ClickGadget(2077);  // "Pause"
    plat::test::AtWait(0, [] {
      EXPECT_EQ(TerminalEchoOn, 0);
      EXPECT_EQ(plat::GetGadgetText(2077), "Start");
      gRowsAtPause = plat::CountGadgetItems(kTerminalEditorGadget);
      gLastNumberAtPause = RowNumber(plat::GetGadgetItemText(kTerminalEditorGadget, 0));
      ReceiveFor(300);
      EXPECT_EQ(plat::CountGadgetItems(kTerminalEditorGadget), gRowsAtPause);
      plat::test::ClickGadget(2077);  // "Start"
      plat::test::AtWait(0, [] {
        EXPECT_EQ(plat::GetGadgetText(2077), "Pause");
        ASSERT_TRUE(ReceiveUntil([] { return plat::CountGadgetItems(kTerminalEditorGadget) > gRowsAtPause + 2; }));
        // The numbering goes on from where it stopped.
        const int rows = plat::CountGadgetItems(kTerminalEditorGadget);
        const std::string firstNew = plat::GetGadgetItemText(kTerminalEditorGadget, rows - gRowsAtPause - 1);
        EXPECT_EQ(RowNumber(firstNew), gLastNumberAtPause + 1) << firstNew;
        plat::test::ClickGadget(2078);  // "Clear"
        plat::test::AtWait(0, [] {
          EXPECT_EQ(plat::CountGadgetItems(kTerminalEditorGadget), 0);
          EXPECT_EQ(TerminalLineNumber, 0);
          plat::test::ClickGadget(2076);
        });
      });
    });
  });
  EXPECT_EQ(RunTerminalWindow(TuningWindowNo), 0);
  EXPECT_EQ(TerminalEchoOn, 0);
  EXPECT_EQ(CurrentWindow, TuningWindowNo);
  EXPECT_FALSE(plat::IsWindow(TerminalWindowNo));
}

TEST_F(ServiceWindowsTest, ErrorListAsksStopsTheStreamListsAndClears) {
  link_.sim().AddError(1, 3120, 45);
  link_.sim().AddError(3, 6480, 12);
  plat::test::AtWait(0, [] {
    EXPECT_EQ(plat::GetWindowTitle(ErrorListWindowNo), "  Error List");
    EXPECT_EQ(plat::GetGadgetText(2092), "  8:  UEGO Error");
    const auto lines = gSim->ErrorLines();  // the ECU's stored errors and the two added
    ASSERT_GE(lines.size(), 2u);
    const int n = static_cast<int>(lines.size());
    ASSERT_TRUE(ReceiveUntil([n] { return plat::CountGadgetItems(kErrorListEditorGadget) >= n; }));
    ReceiveFor(200);
    // Newest first, each without its "err"; no live line among them.
    ASSERT_EQ(plat::CountGadgetItems(kErrorListEditorGadget), n);
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(plat::GetGadgetItemText(kErrorListEditorGadget, i), lines[static_cast<size_t>(n - 1 - i)].substr(3));
    }
    EXPECT_FALSE(gSim->Streaming());
    SaveShot(ErrorListWindowNo, "error_list.png");
    plat::test::ClickGadget(2082);  // "Clear Error"
    plat::test::AtWait(0, [] {
      EXPECT_EQ(plat::CountGadgetItems(kErrorListEditorGadget), 0);
      EXPECT_TRUE(ReceiveUntil([] { return gSim->ErrorCount() == 0; }));
      ReceiveFor(200);
      EXPECT_EQ(plat::CountGadgetItems(kErrorListEditorGadget), 0);  // not asked again
      plat::test::PressCloseBox(ErrorListWindowNo);
    });
  });
  EXPECT_EQ(RunErrorListWindow(TuningWindowNo), 0);
  EXPECT_EQ(ErrorListEchoOn, 0);
  const std::string bytes = link_.sim().ReceivedBytes();
  const std::string run(13, '\r');
  EXPECT_NE(bytes.find("K29 stop\n\r" + run + "send ERROR\n\r" + run), std::string::npos);
  EXPECT_NE(bytes.find("clear ERROR\n\r" + run), std::string::npos);
  // Closing brings the live stream back.
  EXPECT_TRUE(ReceiveUntil([] { return gSim->Streaming(); }));
  EXPECT_NE(link_.sim().ReceivedBytes().rfind("K29 connect\n\r"), std::string::npos);
}


// ---- The ECU's bytes fed by hand ------------------------------------------------------------
// The receiver takes its bytes from memory and lists what it inserts (oldest first), so
// each case can place a line exactly where it matters.

using test::EditorInserts;
using Inserts = std::vector<std::pair<int, std::string>>;

class ServiceWindowsFedByHand : public test::ReceiverTest {
 protected:
  void SetUp() override {
    ReceiverTest::SetUp();
    plat::OpenWindow(TuningWindowNo, 0, 0, 200, 100, "tuning");
    CurrentWindow = TuningWindowNo;
  }
  void TearDown() override {
    plat::CloseWindow(TuningWindowNo);
    ReceiverTest::TearDown();
  }
};

// Six tokens of 13 characters: an 11-character line and two blanks.
const std::string kSixTokens =
    "ad312341234  ad412341234  ad612341234  ad712341234  ad012341234  ad112341234  ";

TEST_F(ServiceWindowsFedByHand, TerminalRowsStartEmptyEachSessionAndClearKeepsTheRowBeingCollected) {
  // The first session closes with two lines of a row collected.
  plat::test::AtWait(0, [] {
    FeedLine("ad012341234");
    FeedLine("ad112341234");
    EXPECT_TRUE(EditorInserts().empty());
    plat::test::ClickGadget(2076);  // "Exit"
  });
  RunTerminalWindow(TuningWindowNo);
  EXPECT_EQ(TerminalRowTokenCount, 2);

  plat::test::AtWait(0, [] {
    // The rpm line ends a row holding only what this session received.
    FeedLine("r01030000900");
    EXPECT_EQ(EditorInserts(), (Inserts{{kTerminalEditorGadget, "0: "}, {kTerminalEditorGadget, "1: r01030000900 "}}));
    FeedLine("ad012341234");
    FeedLine("ad112341234");
    plat::test::ClickGadget(2078);  // "Clear"
    plat::test::AtWait(0, [] {
      EXPECT_EQ(TerminalRowTokenCount, 0);
      EXPECT_EQ(TerminalLineNumber, 0);
      EditorInserts().clear();
      // Six more lines make the row; the two collected before "Clear" stay in front.
      for (const char* line : {"ad312341234", "ad412341234", "ad612341234", "ad712341234", "ad012341234",
                               "ad112341234"}) {
        FeedLine(line);
      }
      EXPECT_EQ(EditorInserts(), (Inserts{{kTerminalEditorGadget, "0: ad012341234  ad112341234  " + kSixTokens}}));
      EXPECT_EQ(TerminalLineNumber, 1);
      plat::test::PressCloseBox(TerminalWindowNo);
    });
  });
  RunTerminalWindow(TuningWindowNo);
  EXPECT_EQ(TerminalEchoOn, 0);
}

TEST_F(ServiceWindowsFedByHand, ErrorListDropsAHalfLiveLineAndPauses) {
  TerminalLineNumber = 7;
  Feed("r0103");  // half a live line is waiting when the list opens
  plat::test::AtWait(0, [] {
    EXPECT_EQ(ErrorListEchoOn, 1);
    EXPECT_EQ(TerminalLineNumber, 0);
    FeedLine("err1 3120 45");
    FeedLine("r01030000900");  // a late live line is not listed
    FeedLine("err3 6480 12");
    EXPECT_EQ(EditorInserts(), (Inserts{{kErrorListEditorGadget, "1 3120 45"}, {kErrorListEditorGadget, "3 6480 12"}}));
    EXPECT_EQ(TerminalLineNumber, 2);
    plat::test::ClickGadget(2081);  // "Pause"
    plat::test::AtWait(0, [] {
      EXPECT_EQ(ErrorListEchoOn, 0);
      EXPECT_EQ(plat::GetGadgetText(2081), "Start");
      FeedLine("err2 4100 30");
      EXPECT_EQ(EditorInserts().size(), 2u);
      plat::test::ClickGadget(2081);  // "Start"
      plat::test::AtWait(0, [] {
        EXPECT_EQ(ErrorListEchoOn, 1);
        EXPECT_EQ(plat::GetGadgetText(2081), "Pause");
        plat::test::ClickGadget(2082);  // "Clear Error"
        plat::test::AtWait(0, [] {
          EXPECT_EQ(TerminalLineNumber, 0);
          EXPECT_EQ(TerminalRowTokenCount, 0);
          plat::test::ClickGadget(2080);  // "Exit"
        });
      });
    });
  });
  EXPECT_EQ(RunErrorListWindow(TuningWindowNo), 0);
  EXPECT_EQ(ErrorListEchoOn, 0);
  EXPECT_EQ(CurrentWindow, TuningWindowNo);
}

}  // namespace
}  // namespace k29
