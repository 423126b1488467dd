// The line receiver: byte assembly into lines, the status replies and the full read's
// bookkeeping, the retry question, the link-lost and reconnect rules, re-entry from a
// nested load window, and the dispatch by tag.
#include "ecu_link/receiver.h"

#include <chrono>
#include <climits>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ecu_link/calibration_lines.h"
#include "ecu_link/live_lines.h"
#include "ecu_link/senders.h"
#include "ecu_link/serial_port.h"
#include "ecu_link/statistics_lines.h"
#include "ecu_link/receiver_test_support.h"
#include "logging/logging_state.h"
#include "platform/ui.h"
#include "support/ecu_port_lines.h"
#include "support/pty_fixture.h"

namespace k29 {
namespace {

using test::FakeInput;
using test::ReceiverTest;

const std::string kRpmLine = "r01030000900";  // engineRpm 3000, targetRpm 900

// ---- Byte assembly ------------------------------------------------------------------------

TEST_F(ReceiverTest, AssemblesBytesIntoLines) {
  struct Case {
    const char* what;
    std::string bytes;
    int32_t lines;        // complete lines processed
    int32_t errors;       // TransferErrorCount
    std::string rest;     // left in EcuLineBuffer
    int32_t rpm;          // engineRpm afterwards
  };
  const std::string longLine(kMaxEcuLineLength, 'x');
  const Case cases[] = {
      {"CR ends a line", kRpmLine + "\r", 1, 0, "", 3000},
      {"LF ends a line", kRpmLine + "\n", 1, 0, "", 3000},
      {"CR LF gives one line", kRpmLine + "\r\n", 1, 0, "", 3000},
      {"LF CR gives one line", kRpmLine + "\n\r", 1, 0, "", 3000},
      {"a line without its end waits", kRpmLine, 0, 0, kRpmLine, 0},
      {"four characters are a line", "abcd\r", 1, 0, "", 0},
      {"three characters are an error", "abc\r\n", 0, 1, "", 0},
      {"two characters are an error", "ab\n", 0, 1, "", 0},
      {"one character stays", "a\r", 0, 0, "a", 0},
      {"a lone character starts the next line", "a\r" + kRpmLine + "\r", 1, 0, "", 0},
      {"empty lines are nothing", "\r\n\r\n\n\n", 0, 0, "", 0},
      {"NUL bytes leave no trace", std::string("r010\0" "3000\0" "0900\r", 15), 1, 0, "", 3000},
      {"a line of the longest length", longLine + "\r", 1, 0, "", 0},
      {"a longer line is dropped and counted", longLine + "y\r", 0, 1, "", 0},
      {"the rest of a long line is dropped up to its end",
       longLine + "yyy" + kRpmLine + "\r" + kRpmLine + "\r", 1, 1, "", 3000},
      {"two lines in one read", "abcd\r" + kRpmLine + "\r", 2, 0, "", 3000},
  };
  for (const Case& c : cases) {
    SetUp();
    Feed(c.bytes);
    EXPECT_EQ(ReceivedLineCount, c.lines) << c.what;
    EXPECT_EQ(TransferErrorCount, c.errors) << c.what;
    EXPECT_EQ(EcuLineBuffer, c.rest) << c.what;
    EXPECT_EQ(Live.engineRpm, c.rpm) << c.what;
  }
}

TEST_F(ReceiverTest, LineSplitOverSeveralCallsIsJoined) {
  Feed("r0103");
  EXPECT_EQ(Live.engineRpm, 0);
  Feed("000");
  Feed("0900\r");
  EXPECT_EQ(Live.engineRpm, 3000);
  EXPECT_EQ(Live.targetRpm, 900);
}

TEST_F(ReceiverTest, ClearingTheBufferEmptiesIt) {
  Feed("ab");
  ClearEcuLineBuffer();
  EXPECT_EQ(EcuLineBuffer, "");
  // Nothing is left that a line end could count as a short line.
  Feed("\r");
  EXPECT_EQ(TransferErrorCount, 0);
  Feed(kRpmLine + "\r");
  EXPECT_EQ(Live.engineRpm, 3000);
}

TEST_F(ReceiverTest, ClearingDuringALongLineEndsItsDropping) {
  Feed(std::string(kMaxEcuLineLength + 5, 'x'));
  ClearEcuLineBuffer();
  Feed(kRpmLine + "\r");
  EXPECT_EQ(Live.engineRpm, 3000);
  EXPECT_EQ(TransferErrorCount, 0);
}

// A device that never stops: whatever is read, as much again is waiting.
int32_t EndlessBytesRead = 0;
int32_t EndlessWaiting = 100;
int32_t EndlessCount() { return EndlessWaiting; }
int32_t EndlessRead(uint8_t* buffer, int32_t count) {
  const std::string line = kRpmLine + "\r";
  for (int32_t i = 0; i < count; ++i) {
    buffer[i] = static_cast<uint8_t>(line[static_cast<std::size_t>(EndlessBytesRead + i) % line.size()]);
  }
  EndlessBytesRead += count;
  return count;
}

TEST_F(ReceiverTest, OneCallReadsAtMostWhatWasWaitingWhenItStarted) {
  EndlessBytesRead = 0;
  EndlessWaiting = 100;
  EcuInput = EcuByteSource{EndlessCount, EndlessRead};
  ReceiveEcuLines();
  EXPECT_EQ(EndlessBytesRead, 100);
  ReceiveEcuLines();
  EXPECT_EQ(EndlessBytesRead, 200);
}

TEST_F(ReceiverTest, OneCallReadsNoMoreThanItsBoundWhateverThePortClaims) {
  EndlessBytesRead = 0;
  EndlessWaiting = INT32_MAX;
  EcuInput = EcuByteSource{EndlessCount, EndlessRead};
  ReceiveEcuLines();
  EndlessWaiting = 100;
  EXPECT_EQ(EndlessBytesRead, kMaxEcuBytesPerCall);
  EXPECT_GT(Live.engineRpm, 0);
}

TEST_F(ReceiverTest, FailedReadsAreRetriedAFewTimesThenLeftForTheNextCall) {
  FakeInput().failuresLeft = kEcuReadAttempts - 1;
  Feed(kRpmLine + "\r");
  EXPECT_EQ(Live.engineRpm, 3000);

  SetUp();
  FakeInput().failuresLeft = kEcuReadAttempts;
  Feed(kRpmLine + "\r");
  EXPECT_EQ(FakeInput().reads, kEcuReadAttempts);
  EXPECT_EQ(Live.engineRpm, 0);
  ReceiveEcuLines();  // the bytes are still waiting
  EXPECT_EQ(Live.engineRpm, 3000);
}

TEST_F(ReceiverTest, CompleteLineResetsTheLinkTimers) {
  LinkSilenceTimer = 5000;
  NoAnswerTimer = 3000;
  Feed("abc\r");  // a short line is no complete line
  EXPECT_EQ(LinkSilenceTimer, 5000);
  EXPECT_EQ(NoAnswerTimer, 3000);
  Feed("zzzz\r");  // an unknown line is
  EXPECT_EQ(LinkSilenceTimer, 0);
  EXPECT_EQ(NoAnswerTimer, 0);
  EXPECT_EQ(ReceivedLineCount, 1);
  EXPECT_EQ(ProgressCount, 0);
  EXPECT_EQ(TransferErrorCount, 1);
}

TEST_F(ReceiverTest, CountsStopAtTheirLargestValue) {
  TransferErrorCount = INT32_MAX;
  ReceivedLineCount = INT32_MAX;
  Feed("ab\rzzzz\r");
  EXPECT_EQ(TransferErrorCount, INT32_MAX);
  EXPECT_EQ(ReceivedLineCount, INT32_MAX);
}

// ---- Status replies -------------------------------------------------------------------------

struct Flags {
  int32_t connected, waiting, clock, chime, complete, reload;
  bool operator==(const Flags&) const = default;
};
Flags CurrentFlags() {
  return {EcuConnected, WaitingForEcu, EcuHasClock, ChimePlayed, FullReadComplete,
          SetupReloadRequest};
}

TEST_F(ReceiverTest, StatusRepliesSetTheLinkFlags) {
  struct Case {
    std::string line;
    int32_t clockBefore;
    Flags after;
    std::vector<int> sounds;
  };
  const Case cases[] = {
      {"K29 ready", 1, {0, 0, 1, 1, 0, 0}, {1}},
      {"K29 start", 1, {1, 1, 0, 1, 0, 0}, {1}},
      {"K29_RTC start", 0, {1, 1, 1, 1, 0, 0}, {1}},
      {"K29 on", 1, {1, 1, 0, 1, 0, 0}, {1}},
      {"K29_RTC on", 0, {1, 1, 1, 1, 0, 0}, {1}},
      {"send all", 0, {1, 0, 0, 1, 1, 1}, {1}},
      // Anywhere in the line.
      {"xx send all yy", 0, {1, 0, 0, 1, 1, 1}, {1}},
      {">>K29 start<<", 0, {1, 1, 0, 1, 0, 0}, {1}},
      // The first reply of the table wins.
      {"K29 start send all", 0, {1, 1, 0, 1, 0, 0}, {1}},
      // Case matters.
      {"k29 start", 0, {0, 0, 0, 0, 0, 0}, {}},
  };
  for (const Case& c : cases) {
    SetUp();
    EcuHasClock = c.clockBefore;
    FeedLine(c.line);
    EXPECT_EQ(CurrentFlags(), c.after) << c.line;
    EXPECT_EQ(Sounds(), c.sounds) << c.line;
    EXPECT_EQ(ProgressCount, 0) << c.line;
  }
}

TEST_F(ReceiverTest, UnrequestedSendStartResetsAndRunsTheLoadWindow) {
  static std::vector<int> windows;
  windows.clear();
  RunEcuLoadProgressWindowHook = [](int returnWindow) {
    windows.push_back(returnWindow);
    EXPECT_EQ(WaitingForEcu, 1);
    EXPECT_EQ(EcuConnected, 0);
  };
  CurrentWindow = TuningWindowNo;
  EcuConnected = 1;
  ReconnectPending = 1;
  FullReadComplete = 1;
  ProgressCount = 77;
  NoAnswerTimer = 1234;
  TransferErrorCount = 5;
  FeedLine("send start");
  EXPECT_EQ(windows, std::vector<int>{TuningWindowNo});
  EXPECT_EQ(TransferErrorCount, 0);
  EXPECT_EQ(ProgressCount, 0);
  EXPECT_EQ(FullReadComplete, 0);
  EXPECT_EQ(ReconnectPending, 0);
  EXPECT_EQ(NoAnswerTimer, 0);
  EXPECT_EQ(Sounds(), std::vector<int>{ChimeSound});
  EXPECT_EQ(ChimePlayed, 0);  // not changed by "send start"
}

TEST_F(ReceiverTest, SendStartAwaitedByTheLoadWindowOnlyClearsTheErrors) {
  static int runs = 0;
  runs = 0;
  RunEcuLoadProgressWindowHook = [](int) { ++runs; };
  EcuLoadWindowOpen = 1;
  EcuConnected = 1;
  ProgressCount = 10;
  TransferErrorCount = 3;
  FeedLine("send start");
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(TransferErrorCount, 0);
  EXPECT_EQ(ProgressCount, 10);
  EXPECT_EQ(EcuConnected, 1);
}

TEST_F(ReceiverTest, SendStartRightAfterK29OnPlaysNoSecondChime) {
  EcuLoadWindowOpen = 1;
  Feed("K29 on\rsend start\r");
  EXPECT_EQ(Sounds(), std::vector<int>{ChimeSound});
}

// The load window's loop runs timer ticks, and with them the receiver, which must take the
// bytes the outer call had already read before the ones that arrive later.
TEST_F(ReceiverTest, NestedLoadWindowReceivesTheRestOfTheReadInOrder) {
  static int32_t weightSeenInWindow = -1;
  static int runs = 0;
  runs = 0;
  RunEcuLoadProgressWindowHook = [](int) {
    ++runs;
    EcuLoadWindowOpen = 1;
    FakeInput().bytes.append("cwg1500\rsend all\r");
    ReceiveEcuLines();  // one tick inside the window
    weightSeenInWindow = carWeightKg;
    EcuLoadWindowOpen = 0;
  };
  Feed("send start\rcwg1450\r");
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(weightSeenInWindow, 1500);
  EXPECT_EQ(carWeightKg, 1500);
  EXPECT_EQ(FullReadComplete, 1);
  EXPECT_EQ(EcuConnected, 1);
  EXPECT_EQ(ProgressCount, 2);
  EXPECT_EQ(plat::test::AskedBoxes().size(), 0u);
}

TEST_F(ReceiverTest, PartLineLeftByTheNestedCallsIsCompletedAfterwards) {
  RunEcuLoadProgressWindowHook = [](int) {
    ReceiveEcuLines();  // takes the rest of the bytes, ending in half a line
  };
  Feed("send start\rcwg1450\rr0103");
  EXPECT_EQ(carWeightKg, 1450);
  EXPECT_EQ(EcuLineBuffer, "r0103");
  Feed("0000900\r");
  EXPECT_EQ(Live.engineRpm, 3000);
}

// ---- Free texts --------------------------------------------------------------------------------

TEST_F(ReceiverTest, StatusTextsInsideFreeTextsAreNoReplies) {
  const char* lines[] = {
      "cadK29 only",          "madsend all.map", "mdaK29_RTC on",
      "mtisend start",        "Firmware K29 start V2.9",
  };
  for (const char* line : lines) {
    SetUp();
    static int runs = 0;
    runs = 0;
    RunEcuLoadProgressWindowHook = [](int) { ++runs; };
    FeedLine(line);
    EXPECT_EQ(CurrentFlags(), (Flags{0, 0, 0, 0, 0, 0})) << line;
    EXPECT_EQ(Sounds(), std::vector<int>{}) << line;
    EXPECT_EQ(runs, 0) << line;
    EXPECT_EQ(ProgressCount, 1) << line;  // stored and counted as the text it is
  }
  EXPECT_EQ(firmwareText, "K29 start V2.9");
}

TEST_F(ReceiverTest, FreeTextKindIsRecognisedOnlyAtTheLineStart) {
  FeedLine("xcadK29 on");
  EXPECT_EQ(EcuConnected, 1);
  EXPECT_EQ(carName, "");
}

// ---- Retry question -----------------------------------------------------------------------------

TEST_F(ReceiverTest, TransferErrorsAtSendAllAskForARetry) {
  struct Case {
    int answer;
    int32_t errorsAfter;
    std::vector<std::string> boxTitles;
  };
  const Case cases[] = {
      {plat::AnswerYes, 0, {"3 COM-Error"}},
      {plat::AnswerNo, 3, {"3 COM-Error", "Error"}},
      {plat::AnswerCancel, 3, {"3 COM-Error"}},
  };
  for (const Case& c : cases) {
    SetUp();
    Feed("send start\rabc\rxy\rinj01+005\r");  // three malformed lines
    ASSERT_EQ(TransferErrorCount, 3);
    plat::test::ScriptMessageBox(c.answer);
    FeedLine("send all");
    const auto& boxes = plat::test::AskedBoxes();
    ASSERT_EQ(boxes.size(), c.boxTitles.size()) << c.answer;
    EXPECT_EQ(boxes[0].text, "Data Transfer Error, try again ?");
    EXPECT_EQ(boxes[0].buttons, plat::BoxYesNoCancel);
    for (std::size_t i = 0; i < boxes.size(); ++i) EXPECT_EQ(boxes[i].title, c.boxTitles[i]);
    if (boxes.size() > 1) {
      EXPECT_EQ(boxes[1].text, "Data Transfer work not correct, do not send Data to ECU");
      EXPECT_EQ(boxes[1].buttons, plat::BoxOk);
    }
    EXPECT_EQ(TransferErrorCount, c.errorsAfter) << c.answer;
    EXPECT_EQ(FullReadComplete, 1) << c.answer;
  }
}

TEST_F(ReceiverTest, CleanReadAsksNothing) {
  Feed("send start\rcwg1450\rsend all\r");
  EXPECT_TRUE(plat::test::AskedBoxes().empty());
  EXPECT_EQ(FullReadComplete, 1);
}

// ---- Link lost and reconnect ----------------------------------------------------------------------

TEST_F(ReceiverTest, SilentLinkIsLostOnlyAfterMoreThanSixSeconds) {
  EcuConnected = 1;
  LinkSilenceTimer = LinkLostTimeoutMs;
  ReceiveEcuLines();
  EXPECT_EQ(EcuConnected, 1);
  LinkSilenceTimer = LinkLostTimeoutMs + 1;
  ReceiveEcuLines();
  EXPECT_EQ(EcuConnected, 0);
  EXPECT_EQ(ReconnectPending, 1);
  EXPECT_EQ(Sounds(), std::vector<int>{DingSound});
}

TEST_F(ReceiverTest, CallThatDrainsBytesDoesNotJudgeTheLink) {
  EcuConnected = 1;
  LinkSilenceTimer = 10000;
  Feed("ab");  // bytes, but no complete line
  EXPECT_EQ(EcuConnected, 1);
  EXPECT_EQ(ReconnectPending, 0);
}

TEST_F(ReceiverTest, FirstLineAfterALostLinkAsksForAFullRead) {
  ReconnectPending = 1;
  FeedLine(kRpmLine);
  EXPECT_EQ(Live.engineRpm, 0);  // the line that triggered the rule is not stored
  EXPECT_EQ(EcuConnected, 1);
  EXPECT_EQ(WaitingForEcu, 1);
  EXPECT_EQ(ReconnectPending, 0);
  EXPECT_EQ(ChimePlayed, 1);
  EXPECT_EQ(Sounds(), std::vector<int>{ChimeSound});
  FeedLine(kRpmLine);
  EXPECT_EQ(Live.engineRpm, 3000);
}

TEST_F(ReceiverTest, ALinkLostWhileTheLoadWindowWaitsEndsTheWindow) {
  EcuConnected = 1;
  EcuLoadWindowOpen = 1;
  FeedLine("send start");
  FeedLine("cadHalf a read");
  LinkSilenceTimer = LinkLostTimeoutMs + 1;
  ReceiveEcuLines();
  EXPECT_EQ(EcuLoadWindowOpen, 0);
  EXPECT_EQ(FullReadComplete, 0);
  EXPECT_EQ(carName, "");   // put back as it was before the read
  EXPECT_EQ(ReconnectPending, 1);
  EXPECT_EQ(Sounds(), (std::vector<int>{ChimeSound, DingSound}));   // "send start", then the loss
}

// After "K29 connect" the first live line marks the ECU connected again, only while the
// link was not lost and no log is recorded, played or paused; the line is stored anyway.
TEST_F(ReceiverTest, TheRestartedStreamsFirstLiveLineMarksTheEcuConnected) {
  struct Case {
    const char* what;
    int32_t* flag;       // set to 1 before the line (nullptr: none)
    std::string line;
    int32_t connected;   // EcuConnected afterwards
  };
  const Case cases[] = {
      {"a live line", nullptr, kRpmLine, 1},
      {"not after the link was lost (a full read follows)", &ReconnectPending, kRpmLine, 1},
      {"not while recording", &LoggingActive, kRpmLine, 0},
      {"not while playing", &PlaybackRunning, kRpmLine, 0},
      {"not while paused", &PlaybackPaused, kRpmLine, 0},
      {"not by a calibration line", nullptr, "cwg1450", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    LoggingActive = PlaybackRunning = PlaybackPaused = 0;
    EcuConnected = 0;
    LiveStreamRestartArmed = 1;
    if (c.flag != nullptr) *c.flag = 1;
    FeedLine(c.line);
    EXPECT_EQ(EcuConnected, c.connected);
    EXPECT_EQ(Sounds().empty(), c.flag != &ReconnectPending);
    if (c.line == kRpmLine && c.flag != &ReconnectPending) {
      EXPECT_EQ(Live.engineRpm, 3000);
    }
    if (c.flag == nullptr && c.connected == 1) {
      // Once: the flag is spent.
      EXPECT_EQ(LiveStreamRestartArmed, 0);
    }
    LoggingActive = PlaybackRunning = PlaybackPaused = 0;
  }
}

// Either "K29 stop" disarms the restart of the stream, so lines still on their way mark
// nothing. Only the stop of a window or an action that sends "K29 connect" itself when it
// ends marks the silence as asked for; the plain stop ("disconnect ECU", "Offline") leaves
// it counting, also after a mark that was left standing.
TEST_F(ReceiverTest, StopAndAStartedSessionDisarmTheRestartOfTheStream) {
  struct Case {
    const char* what;
    void (*stop)();
    int32_t askedFor;   // LiveStreamStopped afterwards
  };
  const Case cases[] = {
      {"the plain stop", SendLiveDataStop, 0},
      {"the stop until the program restarts the stream", SendLiveDataStopUntilRestart, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    SendLiveDataStart();
    EXPECT_EQ(LiveStreamRestartArmed, 1);
    EXPECT_EQ(LiveStreamStopped, 0);
    c.stop();
    EXPECT_EQ(LiveStreamRestartArmed, 0);
    EXPECT_EQ(LiveStreamStopped, c.askedFor);
    // Lines still on their way after "K29 stop" mark nothing.
    FeedLine(kRpmLine);
    EXPECT_EQ(EcuConnected, 0);
    EXPECT_EQ(Live.engineRpm, 3000);
  }
  // A plain stop after the stop of a window: the silence counts again.
  SendLiveDataStopUntilRestart();
  SendLiveDataStop();
  EXPECT_EQ(LiveStreamStopped, 0);
}

// A playback asked for silence, and the ECU talks on its own meanwhile: it announces itself
// (it has started again), or it is heard again after a lost link (the stop went out on the
// dead line, and it streams on). The window then sends no "K29 connect" (the ECU is
// connected), so the silence must count again from there, or a later loss would never be
// seen. Lines of the stream alone, and the end of a read the ECU started on its own, leave
// the silence asked for as it is: neither says the ECU took no "K29 stop".
TEST_F(ReceiverTest, AnEcuThatTalksOnItsOwnEndsTheSilenceAskedOfIt) {
  struct Case {
    const char* what;
    int32_t linkLost;                 // ReconnectPending before the lines
    std::vector<std::string> lines;
    int32_t connected, askedFor;      // EcuConnected and LiveStreamStopped afterwards
  };
  const Case cases[] = {
      {"K29 on", 0, {"K29 on"}, 1, 0},
      {"K29_RTC on", 0, {"K29_RTC on"}, 1, 0},
      {"K29 start", 0, {"K29 start"}, 1, 0},
      {"K29_RTC start", 0, {"K29_RTC start"}, 1, 0},
      {"a line after a lost link", 1, {kRpmLine}, 1, 0},
      {"the read that line asked for", 1, {kRpmLine, "send start", "cadRead again", "send all"}, 1, 0},
      {"a line of the stream", 0, {kRpmLine}, 0, 1},
      {"a read the ECU starts on its own", 0, {"send start", "cadOwn read", "send all"}, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    ReconnectPending = c.linkLost;
    SendLiveDataStopUntilRestart();
    ASSERT_EQ(LiveStreamStopped, 1);
    for (const std::string& line : c.lines) FeedLine(line);
    EXPECT_EQ(EcuConnected, c.connected);
    EXPECT_EQ(LiveStreamStopped, c.askedFor);
  }
}

TEST_F(ReceiverTest, StatusReplyAfterALostLinkIsTakenAsTheReply) {
  ReconnectPending = 1;
  FeedLine("K29 start");
  EXPECT_EQ(ReconnectPending, 1);
  EXPECT_EQ(EcuConnected, 1);
}

// ---- Dispatch ----------------------------------------------------------------------------------------

TEST(LineDispatch, KnowsEveryTagOnce) {
  // Every data tag the ECU sends.
  const char* tags[] = {
      "rr1", "rr2", "br1", "br2", "kr1", "kr2", "gr1", "gr2",
      "zyd", "i01", "i02", "i03", "i04", "i05", "i06", "i07", "i08", "i09", "u01", "u02",
      "g01", "g02", "g04", "g05", "g06", "g07", "g08", "g09", "g10", "g11", "g12", "b01",
      "b02", "b04", "b05", "c20", "c21", "c22", "c23", "c24", "c25", "ad0", "ad1", "ad3",
      "ad4", "ad6", "ad7", "e01", "e02", "l01", "l02", "k01", "k02", "p01", "r01", "r02",
      "a02", "a03", "v01", "v02", "v03", "f01", "f02", "f03", "f04", "f05", "rt0", "rt1",
      "rt2", "sno", "aux", "ser",
      "cad", "mad", "mda", "mti", "cwg", "cda", "atp", "arp", "awt", "aex", "ati", "ain",
      "aig", "aid", "apl", "apf", "al2", "af2", "ilv", "ili", "lvm", "lim", "ivc", "iic",
      "lmo", "int", "icr", "mpf", "gcr", "fue", "knc", "lfh", "lfm", "lfs", "lf1", "ktl",
      "kti", "kfr", "kws", "kwl", "rhi", "ipm", "ipa", "ipw", "act", "acr", "enl", "enr",
      "ene", "gdc", "idm", "rfl", "rfh", "fct", "ida", "lcr", "lcs", "lct", "lca", "lls",
      "bcr", "bcs", "bct", "bp1", "bp2", "bp3", "bp4", "bp5", "bp6", "bts", "ivs", "ivt",
      "ima", "imi", "kcp", "kia", "itp", "wlo", "wtp", "rsg", "ssg",
      "inj", "apw", "ap2", "wci", "exi", "ign", "wcg", "bcg", "acg", "abt", "pwm", "btp",
      "wcb", "lab", "ini", "igi", "ilm", "inw", "idr", "idp", "ldc", "jwt", "gwt", "iem",
      "acc", "acx", "acm", "acs", "aco", "ips", "sws", "sw2", "sw3",
      "ofc", "mia", "mir", "mrv", "syo", "mal", "mil", "f1f", "f1o", "f2f", "f2o", "wio",
      "mab", "obt", "mat", "mar", "abc", "ibc", "acb", "cyn", "env", "isz", "iot", "fpr",
      "eld", "cth", "mth", "str", "con", "dwt", "igo", "bso", "lar", "lat", "lbs", "lak",
      "lap", "las", "trd", "tri", "trb", "trp", "trs", "ga1", "ga2", "ga3", "ga4", "ga5",
      "ga6", "tpi", "mpi", "in1", "in2", "in3", "in4", "in5", "sps", "spc",
      "wc1", "wc2", "ac1", "ac2", "bc1", "bc2", "tc1", "tc2", "ec1", "ec2", "at1", "at2",
      "it1", "it2",
  };
  std::set<std::string> expected;
  for (const char* tag : tags) {
    expected.insert(tag);
    EXPECT_NE(FindLineHandler(std::string(tag) + "0000"), nullptr) << tag;
  }
  EXPECT_NE(FindLineHandler("Firmware x"), nullptr);
  EXPECT_EQ(FindLineHandler("Firmwarex"), nullptr);
  EXPECT_EQ(FindLineHandler("get data"), nullptr);
  EXPECT_EQ(FindLineHandler("err0000"), nullptr);

  // No tag is registered twice (the dispatch would silently take only the first).
  const std::size_t registered = CalibrationLineHandlers().size() + LiveLineHandlers().size() +
                                 StatisticsLineHandlers().size();
  EXPECT_EQ(DispatchTagCount(), registered);
  EXPECT_EQ(DispatchTagCount(), expected.size() + 1);  // and "Firmware "
}

// ---- Through the real port ------------------------------------------------------------------------------

class ReceiverPortTest : public test::PtyTest {
 protected:
  void SetUp() override {
    test::PtyTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(test::OpenEcuPortOnCom1());
    test::ResetLinkState();
    Live = LiveValues{};
    ClearCalibration();
    for (const RecordDescriptor& d : MapCatalogue()) std::ranges::fill(RecordValues(d), 0);
    UseEcuPortInput();
    ResetEcuReceiver();
    plat::test::ResetHooks();
  }
  void TearDown() override {
    SerialClose(EcuPortHandle);
    ResetEcuReceiver();
  }
  // Runs the receiver as the ConnectionTimer would until `done` or a second has passed.
  template <typename Done>
  bool ReceiveUntil(Done done) {
    for (int tick = 0; tick < 100 && !done(); ++tick) {
      ReceiveEcuLines();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
  }
};

TEST_F(ReceiverPortTest, StoresLinesWrittenAtTheFarEnd) {
  ASSERT_TRUE(pty.WriteFarEnd("K29 on\r\n" + kRpmLine + "\r\ncwg1450\r\ninj037+105\r\n"));
  ASSERT_TRUE(ReceiveUntil([] { return injectionMap.values[37] == 105; }));
  EXPECT_EQ(EcuConnected, 1);
  EXPECT_EQ(Live.engineRpm, 3000);
  EXPECT_EQ(carWeightKg, 1450);
  EXPECT_EQ(ReceivedLineCount, 4);
  EXPECT_EQ(TransferErrorCount, 0);
  // "K29 on" is answered directly, without the run of CR bytes.
  EXPECT_EQ(pty.ReadFor(100), "get data\n\r");
}

TEST_F(ReceiverPortTest, LinkLostRuleRunsWhenThePortIsQuiet) {
  EcuConnected = 1;
  LinkSilenceTimer = LinkLostTimeoutMs + 1;
  ReceiveEcuLines();
  EXPECT_EQ(EcuConnected, 0);
  // The next line brings the link back with a request for a full read.
  ASSERT_TRUE(pty.WriteFarEnd(kRpmLine + "\r"));
  ASSERT_TRUE(ReceiveUntil([] { return EcuConnected == 1; }));
  EXPECT_EQ(pty.ReadFor(100), "get data\n\r");
}

// An ECU that still sends power-mode lines a second after "PM off" went out never took it: it
// is told again (once a second while its lines go on). Lines within that second were on their
// way before it took it, and a live line is no sign at all.
TEST_F(ReceiverPortTest, AnEcuStillInPowerMeterModeIsToldPmOffAgain) {
  // "pm1", ECU clock 1.500 s, then eight values: 48 characters in all.
  const std::string pm1 = "pm1    1  500 3000 400  90 100   2 140  250  300";
  ASSERT_EQ(pm1.size(), 48u);
  plat::test::UseFakeClock(true, 10000);
  EcuConnected = 1;
  SendPowerMeterOff();
  EXPECT_EQ(test::SentLinesOf(pty.ReadFor(100)), std::vector<std::string>{"PM off"});
  struct Heard {
    int32_t atMs;
    std::string line;
    bool toldAgain;
  };
  const Heard heard[] = {
      {10500, pm1, false},  {11000, pm1, false}, {11001, pm1, true},
      {12001, pm1, false},  {12002, pm1, true},  {14000, kRpmLine, false},
  };
  for (const Heard& h : heard) {
    SCOPED_TRACE(std::to_string(h.atMs) + " " + h.line);
    plat::test::SetFakeClock(h.atMs);
    const int32_t lines = ReceivedLineCount;
    ASSERT_TRUE(pty.WriteFarEnd(h.line + "\r"));
    ASSERT_TRUE(ReceiveUntil([lines] { return ReceivedLineCount > lines; }));
    EXPECT_EQ(test::SentLinesOf(pty.ReadFor(50)),
              h.toldAgain ? std::vector<std::string>{"PM off"} : std::vector<std::string>{});
  }
  EXPECT_EQ(PowerMeterMode, 0);
  EXPECT_EQ(EcuConnected, 1);
  plat::test::UseFakeClock(false);
}

// The millisecond clock is 32 bits and wraps: a "PM off" said days ago lies behind, however the
// difference of the two clock readings comes out. 24 days are 2 073 600 000 ms, within 2^31;
// 25 and 40 days lie beyond it (a negative difference), 50 beyond 2^32 (the clock went round once
// and 6.95 hours more). The clock also passes from its highest value to its lowest between the
// two "PM off" of each case.
TEST_F(ReceiverPortTest, APmOffSaidDaysAgoIsSaidAgainHoweverTheClockWrapped) {
  const std::string pm1 = "pm1    1  500 3000 400  90 100   2 140  250  300";
  constexpr int64_t kDayMs = 86'400'000;
  constexpr int32_t kSentAtMs = 2'147'000'000;
  const auto clockAt = [](int64_t ms) { return static_cast<int32_t>(static_cast<uint32_t>(ms)); };
  plat::test::UseFakeClock(true, kSentAtMs);
  EcuConnected = 1;
  for (const int days : {24, 25, 40, 50}) {
    SCOPED_TRACE(std::to_string(days) + " days");
    plat::test::SetFakeClock(kSentAtMs);
    SendPowerMeterOff();
    ASSERT_EQ(test::SentLinesOf(pty.ReadFor(100)), std::vector<std::string>{"PM off"});
    const int64_t later = int64_t{kSentAtMs} + days * kDayMs;
    for (const int64_t atMs : {later, later + 500, later + kPowerMeterOffSettleMs + 1}) {
      plat::test::SetFakeClock(clockAt(atMs));
      const int32_t lines = ReceivedLineCount;
      ASSERT_TRUE(pty.WriteFarEnd(pm1 + "\r"));
      ASSERT_TRUE(ReceiveUntil([lines] { return ReceivedLineCount > lines; }));
      // Told at once; then, the second after, not again; then again.
      EXPECT_EQ(test::SentLinesOf(pty.ReadFor(50)),
                atMs == later + 500 ? std::vector<std::string>{} : std::vector<std::string>{"PM off"})
          << "at " << atMs - kSentAtMs << " ms";
    }
  }
  plat::test::UseFakeClock(false);
}

}  // namespace
}  // namespace k29
