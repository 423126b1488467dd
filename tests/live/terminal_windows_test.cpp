// The terminal and the error list against the simulated ECU: rows as the ECU's lines
// arrive, pause and clear, and the error list's requests around the live stream.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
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


// ---- The error list as the user sees it -----------------------------------------------------
// The column titles are drawn in a proportional font, the rows in a typewriter font: the
// check is on the window's pixels. A "word" is a run of ink columns with gaps of fewer
// than 8 blank columns (the gaps inside a field or title are at most about 6).

constexpr int kErrorListShot = 9702;

struct InkSpan {
  int left = 0;
  int right = 0;
};

bool IsInk(uint32_t bgr) {
  const int sum = static_cast<int>(bgr & 0xFF) + static_cast<int>((bgr >> 8) & 0xFF) + static_cast<int>((bgr >> 16) & 0xFF);
  return sum < 3 * 110;
}

std::vector<InkSpan> InkWords(int x0, int x1, int y0, int y1) {
  std::vector<InkSpan> words;
  int lastInk = -100;
  for (int x = x0; x < x1; ++x) {
    bool ink = false;
    for (int y = y0; y <= y1 && !ink; ++y) ink = IsInk(plat::ImagePixel(kErrorListShot, x, y));
    if (!ink) continue;
    if (words.empty() || x - lastInk > 8) words.push_back({x, x});
    words.back().right = x;
    lastInk = x;
  }
  return words;
}

// The text lines of a band: runs of pixel rows holding ink between x0 and x1.
std::vector<std::pair<int, int>> InkLines(int x0, int x1, int y0, int y1) {
  std::vector<std::pair<int, int>> lines;
  bool inLine = false;
  for (int y = y0; y <= y1; ++y) {
    bool ink = false;
    for (int x = x0; x < x1 && !ink; ++x) ink = IsInk(plat::ImagePixel(kErrorListShot, x, y));
    if (ink && !inLine) lines.push_back({y, y});
    if (ink) lines.back().second = y;
    inLine = ink;
  }
  return lines;
}

int gListedErrors = 0;
bool gErrorListGrabbed = false;

TEST_F(ServiceWindowsTest, ErrorLinesLineUpUnderTheirColumnTitlesWithinTheEditor) {
  link_.sim().AddError(1, 3120, 45);
  link_.sim().AddError(3, 6480, 12);
  gListedErrors = static_cast<int>(link_.sim().ErrorLines().size());
  gErrorListGrabbed = false;
  // The window is grabbed once its lines are listed and closed in any case; the pixels are
  // checked afterwards.
  plat::test::AtWait(0, [] {
    const int n = gListedErrors;
    if (ReceiveUntil([n] { return plat::CountGadgetItems(kErrorListEditorGadget) >= n; })) {
      ReceiveFor(200);
      SaveShot(ErrorListWindowNo, "error_list_columns.png");
      gErrorListGrabbed = plat::GrabWindowImage(ErrorListWindowNo, kErrorListShot);
    }
    plat::test::PressCloseBox(ErrorListWindowNo);
  });
  EXPECT_EQ(RunErrorListWindow(TuningWindowNo), 0);
  ASSERT_TRUE(gErrorListGrabbed);

  // The titles: "ErrNr.", "ErrCode", "rpm", "rpm132", "time", "date" above the editor
  // (text 2083 at y 5, 20 high; the editor at x 0..600 from y 30).
  const std::vector<InkSpan> titles = InkWords(0, 600, 5, 25);
  const std::vector<std::pair<int, int>> lines = InkLines(3, 597, 33, 480);
  std::vector<std::vector<InkSpan>> rows;
  for (const auto& [top, bottom] : lines) rows.push_back(InkWords(3, 597, top, bottom));
  plat::FreeImage(kErrorListShot);

  ASSERT_EQ(titles.size(), 6u);
  ASSERT_EQ(static_cast<int>(rows.size()), gListedErrors);
  for (size_t r = 0; r < rows.size(); ++r) {
    const std::vector<InkSpan>& fields = rows[r];
    ASSERT_EQ(fields.size(), titles.size()) << "row " << r;
    for (size_t i = 0; i < fields.size(); ++i) {
      // Under its title, and ending nearer the end of its own title than of any other.
      EXPECT_LE(fields[i].left, titles[i].right) << "row " << r << " field " << i;
      EXPECT_GE(fields[i].right, titles[i].left) << "row " << r << " field " << i;
      for (size_t j = 0; j < titles.size(); ++j) {
        if (j == i) continue;
        EXPECT_LT(std::abs(fields[i].right - titles[i].right), std::abs(fields[i].right - titles[j].right))
            << "row " << r << " field " << i << " ends at " << fields[i].right;
      }
    }
    // The date ends within the editor, clear of its frame.
    EXPECT_LT(fields.back().right, 590) << "row " << r;
  }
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
