// The lines sent to the ECU, byte for byte, and the catch-up of the timer callbacks
// during long series of sends.
#include "ecu_link/senders.h"

#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/calibration.h"
#include "ecu_link/connection_supervisor.h"
#include "ecu_link/link_state.h"
#include "ecu_link/live_values.h"
#include "ecu_link/serial_port.h"
#include "platform/test_hooks.h"
#include "platform/ui.h"
#include "support/ecu_port_lines.h"
#include "support/pty_fixture.h"
#include "tuning/tuning_window_timer.h"

namespace k29 {
namespace {

// Thirteen carriage returns that follow a line's own "\n\r". Tests add them to the expected bytes
// by hand, so a run that is missing or sent twice fails the comparison.
const std::string kRun(13, '\r');

// ---- Formatting --------------------------------------------------------------------------

TEST(TaggedValueLine, FormatsIndexAndBothValueForms) {
  struct Case {
    const char* tag;
    // A negative index drops the index part of the line altogether; from 0 up it is padded to
    // three digits and simply grows wider above 999.
    int32_t index;
    // An integer and not a bool, because the table also passes 2 and -1 to show that exactly 1
    // selects the signed form.
    int32_t signedForm;
    int32_t value;
    const char* line;
  };
  const Case cases[] = {
      // Examples of the protocol.
      {"ofc", -1, 1, 5, "ofc+005"},
      {"ofc", -1, 1, -12, "ofc-012"},
      {"ofc", -1, 1, 1234, "ofc+1234"},
      {"mrv", -1, 0, 700, "mrv0700"},
      {"mrv", -1, 0, 7, "mrv0007"},
      {"mrv", -1, 0, 12345, "mrv12345"},
      {"inj", 37, 1, 105, "inj037+105"},
      {"wci", 5, 1, -3, "wci005-003"},
      // Index part.
      {"inj", 0, 1, 1, "inj000+001"},
      {"inj", 5, 1, 1, "inj005+001"},
      {"inj", 9, 1, 1, "inj009+001"},
      {"inj", 10, 1, 1, "inj010+001"},
      {"inj", 99, 1, 1, "inj099+001"},
      {"inj", 100, 1, 1, "inj100+001"},
      {"inj", 215, 1, 1, "inj215+001"},
      {"inj", 1000, 1, 1, "inj1000+001"},
      {"inj", -1, 1, 1, "inj+001"},
      {"inj", -7, 1, 1, "inj+001"},
      {"inj", INT32_MIN, 1, 1, "inj+001"},
      // Signed form.
      {"ofc", -1, 1, 0, "ofc+000"},
      {"ofc", -1, 1, -7, "ofc-007"},
      {"ofc", -1, 1, 123, "ofc+123"},
      {"ofc", -1, 1, 99, "ofc+099"},
      {"ofc", -1, 1, -100, "ofc-100"},
      {"ofc", -1, 1, INT32_MAX, "ofc+2147483647"},
      {"ofc", -1, 1, INT32_MIN, "ofc-2147483648"},
      // Unsigned form: every value other than 1 selects it.
      {"mrv", -1, 0, 0, "mrv0000"},
      {"mrv", -1, 0, 9, "mrv0009"},
      {"mrv", -1, 0, 99, "mrv0099"},
      {"mrv", -1, 0, 999, "mrv0999"},
      {"mrv", -1, 0, 1000, "mrv1000"},
      {"mrv", -1, 0, 10000, "mrv10000"},
      {"mrv", -1, 2, 7, "mrv0007"},
      {"mrv", -1, -1, 7, "mrv0007"},
      {"mrv", -1, 0, INT32_MAX, "mrv2147483647"},
      // Negative values in the unsigned form take the signed form's minus and three
      // digits instead of "000-5".
      {"mrv", -1, 0, -5, "mrv-005"},
      {"mrv", -1, 0, -50, "mrv-050"},
      {"mrv", -1, 0, -1234, "mrv-1234"},
      {"mrv", -1, 0, INT32_MIN, "mrv-2147483648"},
      {"cmp", 3, 0, -1, "cmp003-001"},
  };
  for (const Case& k : cases) {
    // The rows leave out the line end, which is added here for each of them. The inputs are
    // printed because several rows share one expected line: indexes -1, -7 and INT32_MIN all give
    // "inj+001".
    EXPECT_EQ(FormatTaggedValueLine(k.tag, k.index, k.signedForm, k.value),
              std::string(k.line) + "\n\r")
        << k.tag << " " << k.index << " " << k.signedForm << " " << k.value;
  }
}

// The two numbers follow each other without a separator, so the reader depends on their four
// places: 80 and 1500 after "wc1" become "0080" and "1500". A value above 9999 takes more room and
// shifts what follows, as 12345 and 7 give "123450007".
TEST(ValuePairLine, BothValuesTakeTheUnsignedForm) {
  struct Case {
    const char* tag;
    int32_t first, second;
    const char* line;
  };
  const Case cases[] = {
      {"wc1", 80, 1500, "wc100801500"},
      {"r01", 0, 0, "r0100000000"},
      {"ad0", 12345, 7, "ad0123450007"},
      {"at2", 999, 1000, "at209991000"},
      // A negative calibration point keeps the four places.
      {"wc1", -40, 4500, "wc1-0404500"},
      {"ad6", 5, -5, "ad60005-005"},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(FormatValuePairLine(k.tag, k.first, k.second), std::string(k.line) + "\n\r")
        << k.line;
  }
}

// A text of n characters makes n + 1 lines. The last one carries the index n and no character,
// which marks the length, so an empty text still gives one line, "cad000".
TEST(TextParameterLines, OneLinePerCharacterThenTheClosingPosition) {
  EXPECT_EQ(FormatTextParameterLines("cad", "abc"),
            (std::vector<std::string>{"cad000a\n\r", "cad001b\n\r", "cad002c\n\r", "cad003\n\r"}));
  EXPECT_EQ(FormatTextParameterLines("cad", ""), (std::vector<std::string>{"cad000\n\r"}));
  // Blanks and punctuation go out as they are.
  EXPECT_EQ(FormatTextParameterLines("mti", "1 :"),
            (std::vector<std::string>{"mti0001\n\r", "mti001 \n\r", "mti002:\n\r", "mti003\n\r"}));

  // Long enough to cross both changes of width, 99 to 100 and 999 to 1000. The two marked
  // characters at 99 and 100 show that each character stays with its own index there.
  std::string longText(1001, 'q');
  longText[99] = 'A';
  longText[100] = 'B';
  const auto lines = FormatTextParameterLines("mad", longText);
  ASSERT_EQ(lines.size(), 1002u);
  EXPECT_EQ(lines[99], "mad099A\n\r");
  EXPECT_EQ(lines[100], "mad100B\n\r");
  EXPECT_EQ(lines[999], "mad999q\n\r");
  EXPECT_EQ(lines[1000], "mad1000q\n\r");
  EXPECT_EQ(lines[1001], "mad1001\n\r");
}

// ---- Writing on a pseudo-terminal -------------------------------------------------------

class SendersTest : public test::PtyTest {
 protected:
  // A fatal assertion inside a helper leaves only the helper, so the macro around the call is what
  // ends the set-up when the port does not open.
  void SetUp() override {
    test::PtyTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(test::OpenEcuPortOnCom1());
    ProgressCount = 0;
    // Keep the catch-up step quiet: the clock stands still.
    plat::test::UseFakeClock(true, 0);
    // With the clock at 0 and the last send at 0, each value sent adds 0 ms. Neither catch-up
    // limit is reached, so no timer callback can put its own bytes between the expected ones.
    SendClockLast = 0;
    ConnectionCatchUpTimer = 0;
    TuningCatchUpTimer = 0;
    TuningWindowOpen = 0;
  }
  void TearDown() override {
    SerialClose(EcuPortHandle);
    plat::test::UseFakeClock(false);
  }
  // What the program wrote; waits for exactly `expected.size()` bytes, then checks
  // that nothing more follows.
  void ExpectSent(const std::string& expected, const std::string& what = "") {
    // Reading the exact length would not notice surplus bytes, such as a run after "ref" that
    // should have none. The short second read catches them and keeps them from spoiling the next
    // comparison.
    EXPECT_EQ(pty.ReadExactly(expected.size()), expected) << what;
    EXPECT_EQ(pty.ReadFor(20), "") << what;
  }
};

// The text alone does not identify a command: GetData and GetDataReply both send "get data", and
// StoreCal1 and StoreCal1Sensors both send "Store Cal1". They differ only in whether the run of
// carriage returns follows.
TEST_F(SendersTest, EveryCommandGoesOutWithItsLineEndAndRun) {
  struct Case {
    EcuCommand command;
    const char* text;
    bool run;
  };
  const Case cases[] = {
      {EcuCommand::PowerMeterOff, "PM off", true},
      {EcuCommand::K29Ready, "K29 ready", true},
      {EcuCommand::LiveDataStart, "K29 connect", true},
      {EcuCommand::LiveDataStop, "K29 stop", true},
      {EcuCommand::ResetTimer, "Reset Timer", true},
      {EcuCommand::PowerMeterOn, "PM on", true},
      {EcuCommand::DelayData, "delay Data", true},
      {EcuCommand::GetData, "get data", true},
      {EcuCommand::GetDataReply, "get data", false},
      {EcuCommand::SendAll, "send all", true},
      {EcuCommand::StoreCal1, "Store Cal1", true},
      {EcuCommand::StoreCal2, "Store Cal2", true},
      {EcuCommand::StoreCal1Sensors, "Store Cal1", false},
      {EcuCommand::StoreCal2Sensors, "Store Cal2", false},
      {EcuCommand::BackupEeprom, "Backup EEP", true},
      {EcuCommand::LoadBackupEeprom, "Load EEP2", true},
      {EcuCommand::CopyMapAToB, "copy_A_B", true},
      {EcuCommand::ResetVeCorr, "Reset ve", false},
      {EcuCommand::ResetError, "Reset Error", false},
      {EcuCommand::SendStatistic, "Send Statistic", false},
      {EcuCommand::ResetStatistic, "Reset Statistic", false},
      {EcuCommand::SendErrorList, "send ERROR", true},
      {EcuCommand::ClearErrorList, "clear ERROR", true},
      {EcuCommand::ResetFuelCounter, "ref", false},
      {EcuCommand::ResetDayDistance, "rek", false},
  };
  // Ties the rows to the command table, so that a command added there without a row here fails the
  // test instead of going unchecked.
  ASSERT_EQ(std::size(cases), EcuCommandTable.size());
  for (const Case& k : cases) {
    SendEcuCommand(k.command);
    ExpectSent(std::string(k.text) + "\n\r" + (k.run ? kRun : ""), k.text);
  }
  // Plain commands do not move the upload's progress; only values, pairs and texts are counted.
  EXPECT_EQ(ProgressCount, 0);
}

TEST_F(SendersTest, NamedSendersWriteTheirCommandsAndSetTheirState) {
  // Any value other than 0 serves, so that the reset done by SendResetTimer can be seen
  // afterwards.
  Live.ecuTimeMs = 123456;
  SendResetTimer();
  ExpectSent("Reset Timer\n\r" + kRun);
  EXPECT_EQ(Live.ecuTimeMs, 0);

  SendPowerMeterOn();
  ExpectSent("PM on\n\r" + kRun);
  EXPECT_EQ(PowerMeterMode, 1);
  SendPowerMeterOff();
  ExpectSent("PM off\n\r" + kRun);
  EXPECT_EQ(PowerMeterMode, 0);

  // Senders that touch no state checked here. The last one writes the carriage returns alone,
  // without a command or a line end before them.
  const std::pair<void (*)(), std::string> plain[] = {
      {SendLiveDataStart, "K29 connect\n\r" + kRun},
      {SendLiveDataStop, "K29 stop\n\r" + kRun},
      {SendDelayData, "delay Data\n\r" + kRun},
      {SendGetDataRequest, "get data\n\r" + kRun},
      {SendCarriageReturnRun, kRun},
  };
  for (const auto& [send, bytes] : plain) {
    send();
    ExpectSent(bytes);
  }
  EXPECT_EQ(ProgressCount, 0);
}

TEST_F(SendersTest, ValuePairAndTextSendersFrameEveryLineAndCountOnce) {
  SendEcuValue("inj", 37, 1, 105);
  ExpectSent("inj037+105\n\r" + kRun);
  EXPECT_EQ(ProgressCount, 1);

  SendEcuValuePair("wc1", 80, 1500);
  ExpectSent("wc100801500\n\r" + kRun);
  EXPECT_EQ(ProgressCount, 2);

  // A text is preceded by the "delay Data" command, and each of its lines has its own run. For
  // "ab" that makes four framed lines on the wire, yet the count rises by one, from 2 to 3:
  // progress counts parameters and not lines.
  SendEcuText("cad", "ab");
  ExpectSent("delay Data\n\r" + kRun + "cad000a\n\r" + kRun + "cad001b\n\r" + kRun +
             "cad002\n\r" + kRun);
  EXPECT_EQ(ProgressCount, 3);

  // An empty text is not skipped. The delay command and the closing line still go out, and it
  // counts like any other text.
  SendEcuText("mda", "");
  ExpectSent("delay Data\n\r" + kRun + "mda000\n\r" + kRun);
  EXPECT_EQ(ProgressCount, 4);
}

// Counting must not depend on the port. Of the five sends, the value, the pair and the text count,
// which makes 3; the two commands do not. PowerMeterMode also changes although nothing was
// written.
TEST(SendersWithoutPort, LinesAreLostSilentlyButStillCounted) {
  if (EcuPortHandle != 0) SerialClose(EcuPortHandle);
  ASSERT_EQ(EcuPortHandle, 0);
  plat::test::UseFakeClock(true, 0);
  SendClockLast = 0;
  ConnectionCatchUpTimer = 0;
  TuningCatchUpTimer = 0;
  ProgressCount = 0;
  SendEcuValue("ofc", -1, 1, 5);
  SendEcuValuePair("wc1", 1, 2);
  SendEcuText("cad", "abc");
  SendLiveDataStart();
  SendPowerMeterOn();
  EXPECT_EQ(ProgressCount, 3);
  EXPECT_EQ(PowerMeterMode, 1);
  // Puts PowerMeterMode back to 0, since it is a global that outlives this test.
  SendPowerMeterOff();
  plat::test::UseFakeClock(false);
}

// ---- Catch-up of the timer callbacks -------------------------------------------------------

class CatchUpTest : public ::testing::Test {
 protected:
  // No port is open here: the tests look only at the timers, the counter and the gadget, and sends
  // without a port still go through the catch-up step.
  void SetUp() override {
    if (EcuPortHandle != 0) SerialClose(EcuPortHandle);
    plat::test::UseFakeClock(true, 0);
    SendClockLast = 0;
    ConnectionCatchUpTimer = 0;
    TuningCatchUpTimer = 0;
    TuningWindowOpen = 0;
    ProgressCount = 0;
    // The TuningWindow's warning text, to see whether the tuning catch-up ran.
    ASSERT_NE(plat::OpenWindow(2, 0, 0, 200, 100, "tuning"), 0);
    // The callback writes into this gadget, so it has to exist before the first send. The start
    // text is one that the callback would not write, which makes "did not run" visible.
    ASSERT_TRUE(plat::TextGadget(TuningWarningGadget, 0, 0, 100, 20, "untouched"));
  }
  void TearDown() override {
    plat::CloseWindow(2);
    TuningWindowOpen = 0;
    FullWriteRunning = 0;
    plat::test::UseFakeClock(false);
  }
  // A send after `ms` milliseconds.
  void SendAfter(int32_t ms) {
    // The clock moves first, so the send finds exactly `ms` milliseconds between SendClockLast and
    // now.
    plat::test::AdvanceFakeClock(ms);
    SendEcuValue("inj", 1, 1, 1);
  }
  // The state a ConnectionTimer and TuningWindowTimer tick leave at the current clock.
  void TickAtClock(int32_t clock) {
    // Clock and SendClockLast get the same value, so the next SendAfter contributes only its own
    // milliseconds and not the whole time since 0.
    plat::test::SetFakeClock(clock);
    SendClockLast = clock;
    ConnectionCatchUpTimer = 0;
    TuningCatchUpTimer = 0;
  }
};

TEST_F(CatchUpTest, ConnectionCallbackRunsOnceMoreThan110MsAddUp) {
  TickAtClock(5000);
  SendAfter(60);
  EXPECT_EQ(ConnectionCatchUpTimer, 60);
  SendAfter(50);
  EXPECT_EQ(ConnectionCatchUpTimer, 110);  // 110 is not more than 110
  SendAfter(10);
  EXPECT_EQ(ConnectionCatchUpTimer, 0);  // 120: ran, and starts again from 0
  SendAfter(60);
  EXPECT_EQ(ConnectionCatchUpTimer, 60);
  // 5000 + 60 + 50 + 10 + 60. Each value sent moves SendClockLast up to the clock, whether or not
  // the callback ran, so no interval is added twice.
  EXPECT_EQ(SendClockLast, 5180);
  EXPECT_EQ(ProgressCount, 4);
}

// SendClockLast is still 0, so the first value sees 4000 ms at once. That is above 110, and the
// connection callback runs a single time and resets its timer, however many periods have passed.
TEST_F(CatchUpTest, TheFirstSendOfTheRunSeesAllTheTimeSinceTheClockStarted) {
  plat::test::SetFakeClock(4000);
  SendEcuValue("inj", 1, 1, 1);
  EXPECT_EQ(ConnectionCatchUpTimer, 0);
  EXPECT_EQ(SendClockLast, 4000);
  // The TuningWindow is closed: its share keeps growing.
  EXPECT_EQ(TuningCatchUpTimer, 4000);
}

// While the window is closed the share is only collected, 3 x 100 = 300, although the limit of 120
// was passed at the second send.
TEST_F(CatchUpTest, TuningCallbackRunsOnlyWhileTheTuningWindowIsOpen) {
  TickAtClock(1000);
  SendAfter(100);
  SendAfter(100);
  SendAfter(100);
  EXPECT_EQ(TuningCatchUpTimer, 300);
  EXPECT_EQ(plat::GetGadgetText(TuningWarningGadget), "untouched");

  // The first send after the window opened runs the callback at once and shows the
  // milliseconds of that send. Long series of sends come from an upload, during which
  // the callback leaves the box to them.
  TuningWindowOpen = 1;
  FullWriteRunning = 1;
  // 300 + 7 = 307 is above 120, so the callback runs on this send. The box shows 7, the time of
  // this send alone, and not the collected 307.
  SendAfter(7);
  EXPECT_EQ(TuningCatchUpTimer, 0);
  EXPECT_EQ(plat::GetGadgetText(TuningWarningGadget), "7");

  SendAfter(60);
  SendAfter(60);
  EXPECT_EQ(TuningCatchUpTimer, 120);  // not more than 120
  SendAfter(1);
  EXPECT_EQ(TuningCatchUpTimer, 0);
  EXPECT_EQ(plat::GetGadgetText(TuningWarningGadget), "1");

  // Without an upload the callback's own warning text replaces them.
  FullWriteRunning = 0;
  // 0 + 121 is just over the limit, so the callback runs again. The text it leaves is the one
  // SensorWarning gives for the live values, and the 121 of the send is not what remains.
  SendAfter(121);
  EXPECT_NE(plat::GetGadgetText(TuningWarningGadget), "121");
  EXPECT_EQ(plat::GetGadgetText(TuningWarningGadget), SensorWarning(Live, emergencyMaxBoostKpa).text);
}

// 500 ms would be enough for both callbacks, but only SendEcuValue takes the step. SendClockLast
// stays at 1000, so the time is not lost: the next value sent would find it.
TEST_F(CatchUpTest, PairsAndTextsTakeNoCatchUpStep) {
  TickAtClock(1000);
  plat::test::AdvanceFakeClock(500);
  SendEcuValuePair("wc1", 1, 2);
  SendEcuText("cad", "x");
  EXPECT_EQ(SendClockLast, 1000);
  EXPECT_EQ(ConnectionCatchUpTimer, 0);
  EXPECT_EQ(TuningCatchUpTimer, 0);
}

// From INT32_MAX - 10 it is 10 ms to the largest value, 1 to wrap round to INT32_MIN and 20 more,
// 31 in all. A plain signed subtraction would overflow here.
TEST_F(CatchUpTest, ElapsedTimeCrossesTheClockWrap) {
  TickAtClock(INT32_MAX - 10);
  plat::test::SetFakeClock(INT32_MIN + 20);
  SendEcuValue("inj", 1, 1, 1);
  EXPECT_EQ(ConnectionCatchUpTimer, 31);
  EXPECT_EQ(TuningCatchUpTimer, 31);
  EXPECT_EQ(SendClockLast, INT32_MIN + 20);
}

// The share grows without a callback for as long as the window is closed, so the addition has to
// stop at the limit. Wrapping to a negative number would hold the callback back long after the
// window opens; held at INT32_MAX, it runs on the first send.
TEST_F(CatchUpTest, ClosedTuningWindowShareStopsAtTheLargestValue) {
  TickAtClock(0);
  TuningCatchUpTimer = INT32_MAX - 5;
  SendAfter(100);
  EXPECT_EQ(TuningCatchUpTimer, INT32_MAX);
  SendAfter(100);
  EXPECT_EQ(TuningCatchUpTimer, INT32_MAX);
  TuningWindowOpen = 1;
  SendAfter(1);
  EXPECT_EQ(TuningCatchUpTimer, 0);
}

}  // namespace
}  // namespace k29
