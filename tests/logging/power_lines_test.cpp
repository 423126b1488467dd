// The power-mode receiver: a "pm1" line filling its members, lengths, tags, fields, the
// clock, line ends, the link-lost rule, its bounds, a lost link heard again under the
// ConnectionTimer's clock, and a line split over two ticks on a pseudo-terminal.
#include "logging/power_lines.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <string>
#include <thread>

#include "core/program_state.h"
#include "core/window_loop.h"
#include "ecu_link/connection_supervisor.h"
#include "ecu_link/link_state.h"
#include "ecu_link/live_values.h"
#include "ecu_link/receiver.h"
#include "ecu_link/senders.h"
#include "ecu_link/serial_port.h"
#include "platform/test_hooks.h"
#include "platform/ui.h"
#include "support/ecu_port_lines.h"
#include "support/program_fixture.h"
#include "support/pty_fixture.h"

namespace k29 {
namespace {

// Bytes the fake source holds; `failReads` makes every read fail.
std::deque<uint8_t> FakeBytes;
bool FailReads = false;
int ReadCalls = 0;

int32_t FakeCount() { return static_cast<int32_t>(FakeBytes.size()); }
int32_t FakeRead(uint8_t* buffer, int32_t count) {
  ++ReadCalls;
  if (FailReads) return 0;
  int32_t n = 0;
  while (n < count && !FakeBytes.empty()) {
    buffer[n++] = FakeBytes.front();
    FakeBytes.pop_front();
  }
  return n;
}

// A field of `width` characters, right-aligned and padded with blanks.
std::string F(int32_t v, std::size_t width) {
  std::string s = std::to_string(v);
  return std::string(width > s.size() ? width - s.size() : 0, ' ') + s;
}

std::string Pm1(int32_t s, int32_t ms, int32_t rpm, int32_t speed, int32_t tps, int32_t boost,
                int32_t gear, int32_t afr, int32_t air, int32_t itc) {
  return "pm1" + F(s, 5) + F(ms, 5) + F(rpm, 5) + F(speed, 4) + F(tps, 4) + F(boost, 4) +
         F(gear, 4) + F(afr, 4) + F(air, 5) + F(itc, 5);
}

class PowerLinesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FakeBytes.clear();
    FailReads = false;
    ReadCalls = 0;
    EcuInput = EcuByteSource{FakeCount, FakeRead};
    ResetEcuReceiver();
    Live = LiveValues{};
    TransferErrorCount = 0;
    ReceivedLineCount = 0;
    EcuConnected = 0;
    ReconnectPending = 0;
    LinkSilenceMs = 0;
    plat::test::ResetHooks();
    plat::test::UseFakeClock(true, 1000);
    ResetPowerModeReceiver();
  }
  void TearDown() override {
    UseEcuPortInput();
    ResetEcuReceiver();
    ResetPowerModeReceiver();
    Live = LiveValues{};
  }
  void Feed(const std::string& bytes) {
    FakeBytes.insert(FakeBytes.end(), bytes.begin(), bytes.end());
    ReceivePowerModeLines();
  }
  // The next call, as long after the last as a "pm1" waits for its "pm2": a "pm1" waiting
  // then is a sample alone.
  void PartnerWaitPasses() {
    plat::test::AdvanceFakeClock(kPowerLinePartnerWaitMs);
    ReceivePowerModeLines();
  }
};

TEST_F(PowerLinesTest, Pm1ExampleFillsItsMembers) {
  const std::string line = Pm1(12, 345, 5500, 1234, 100, 210, 2, 125, 254, 312);
  ASSERT_EQ(line.size(), 48u);
  Feed(line + "\r");
  EXPECT_EQ(ReceivedLineCount, 1);
  // It waits for its "pm2"; none comes, and it is a sample alone.
  EXPECT_EQ(Live.engineRpm, 0);
  plat::test::AdvanceFakeClock(kPowerLinePartnerWaitMs - 1);
  ReceivePowerModeLines();
  EXPECT_EQ(Live.engineRpm, 0);
  PartnerWaitPasses();
  EXPECT_EQ(Live.ecuTimeMs, 12345);
  EXPECT_EQ(Live.engineRpm, 5500);
  EXPECT_EQ(Live.vehicleSpeed, 1234);
  EXPECT_EQ(Live.tpsPercent, 100);
  EXPECT_EQ(Live.boostKpa, 210);
  EXPECT_EQ(Live.gear, 2);
  EXPECT_EQ(Live.afr, 125);
  EXPECT_EQ(Live.airTemp, 254);
  EXPECT_EQ(Live.itcTemp, 312);
  EXPECT_EQ(ReceivedLineCount, 1);
  EXPECT_EQ(TransferErrorCount, 0);
  EXPECT_EQ(LinkSilenceMs, 0);
}

TEST_F(PowerLinesTest, Pm2FillsItsMembers) {
  const std::string line = "pm2" + F(1, 5) + F(1500, 5) + F(6100, 5) + F(1500, 4) + F(1234, 4) +
                           F(-12, 4) + F(3, 4) + F(1, 4) + F(850, 5) + F(240, 5) + F(180, 4);
  ASSERT_EQ(line.size(), 52u);
  Feed(line + "\n");
  EXPECT_EQ(Live.ecuTimeMs, 2500);  // 1 s + 1500 ms, not carried first
  EXPECT_EQ(Live.engineRpm, 6100);
  EXPECT_EQ(Live.vehicleSpeed, 1500);
  EXPECT_EQ(Live.injTime, 1234);
  EXPECT_EQ(Live.ignTime, -12);
  EXPECT_EQ(Live.rpmErrorCount, 3);
  EXPECT_EQ(Live.ignErrorCount, 1);
  EXPECT_EQ(Live.exhaustTemp, 850);
  EXPECT_EQ(Live.knockPeak, 240);
  EXPECT_EQ(Live.boostPwm, 180);
}

TEST_F(PowerLinesTest, LengthsTagsAndFields) {
  const std::string good = Pm1(12, 345, 5500, 1234, 100, 210, 2, 125, 254, 312);
  struct Case {
    std::string line;
    int32_t errors;   // transfer errors counted
    int32_t rpm;      // engineRpm after the line, from 777
  };
  const Case cases[] = {
      {good.substr(0, 47), 1, 777},
      {good + "0", 1, 777},
      {"pm2" + good.substr(3), 1, 777},       // a 48-long pm2
      {"x" + good, 0, 777},                     // something before the tag
      {"PM1" + good.substr(3), 0, 777},         // the tag is compared case-sensitively
      {"r01" + good.substr(3), 0, 777},
      {"pm1" + F(0, 5) + F(0, 5) + "-0012" + good.substr(18), 0, -12},
      {"pm1" + F(0, 5) + F(0, 5) + "    7" + good.substr(18), 0, 7},
      {"pm1" + F(0, 5) + F(0, 5) + "   ab" + good.substr(18), 0, 0},
      // The tag goes wherever it stands, in any case, and what follows moves left.
      {"pm1" + F(0, 5) + F(0, 5) + "  pM1" + good.substr(18), 0, 123},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Live.engineRpm = 777;
    TransferErrorCount = 0;
    Feed(c.line + "\r\n");
    PartnerWaitPasses();
    EXPECT_EQ(TransferErrorCount, c.errors);
    EXPECT_EQ(Live.engineRpm, c.rpm);
  }
}

TEST_F(PowerLinesTest, LineEndsAndFragments) {
  const std::string good = Pm1(1, 0, 3000, 500, 50, 100, 3, 140, 250, 300);
  Feed(good + "\r\n");
  PartnerWaitPasses();
  EXPECT_EQ(ReceivedLineCount, 1) << "CR LF completes a line once";
  EXPECT_EQ(Live.engineRpm, 3000);
  // A fragment of three characters before a line end is kept and prefixes the next line,
  // which then no longer begins with its tag.
  Live.engineRpm = 0;
  Feed("abc\r" + good + "\r");
  PartnerWaitPasses();
  EXPECT_EQ(Live.engineRpm, 0);
  EXPECT_EQ(ReceivedLineCount, 2);
  EXPECT_EQ(TransferErrorCount, 0);
}

TEST_F(PowerLinesTest, LinkLostOnlyWithNothingWaiting) {
  struct Case {
    int32_t silence;
    bool bytesWaiting;
    bool lost;
  };
  for (const Case& c : {Case{6001, false, true}, Case{6000, false, false}, Case{99999, true, false}}) {
    SCOPED_TRACE(c.silence);
    plat::test::ResetHooks();
    EcuConnected = 1;
    ReconnectPending = 0;
    LinkSilenceMs = c.silence;
    FakeBytes.clear();
    if (c.bytesWaiting) FakeBytes.assign({'p', 'm'});
    ReceivePowerModeLines();
    EXPECT_EQ(EcuConnected, c.lost ? 0 : 1);
    EXPECT_EQ(ReconnectPending, c.lost ? 1 : 0);
    EXPECT_EQ(plat::test::PlayedSounds(), c.lost ? std::vector<int>{2} : std::vector<int>{});
  }
}

TEST_F(PowerLinesTest, BoundedLinesAndReads) {
  // A line longer than the receiver's bound is dropped whole and counted once.
  Feed("pm1" + std::string(600, '1') + "\r");
  EXPECT_EQ(TransferErrorCount, 1);
  EXPECT_EQ(Live.engineRpm, 0);
  EXPECT_TRUE(EcuLineBuffer.empty());
  const std::string good = Pm1(1, 0, 3000, 500, 50, 100, 3, 140, 250, 300);
  Feed(good + "\r");
  PartnerWaitPasses();
  EXPECT_EQ(Live.engineRpm, 3000) << "the next line is whole again";

  // A source that claims bytes but fails every read is left after a few tries.
  FakeBytes.assign(100, 'x');
  FailReads = true;
  ReadCalls = 0;
  ReceivePowerModeLines();
  EXPECT_EQ(ReadCalls, kEcuReadAttempts);

  // A call reads no more than what was waiting when it started.
  FailReads = false;
  FakeBytes.clear();
  const std::string many = good + "\r";
  FakeBytes.assign(many.begin(), many.end());
  ReceivePowerModeLines();
  EXPECT_TRUE(FakeBytes.empty());
}

// ---- Lines from before a recording ---------------------------------------------------------------

std::string Pm2(int32_t s, int32_t ms, int32_t rpm) {
  return "pm2" + F(s, 5) + F(ms, 5) + F(rpm, 5) + F(1500, 4) + F(1234, 4) + F(20, 4) + F(3, 4) + F(1, 4) +
         F(850, 5) + F(240, 5) + F(180, 4);
}

TEST_F(PowerLinesTest, StartLogDropsWhatWaitedAndHoldsTheOldRunBack) {
  Live.tpsPercent = 5;
  Live.ecuTimeMs = 777;
  LinkSilenceMs = 9000;
  // The last tick of a recording left half a line; then the ECU went on with its run while
  // nobody read: the rest of that line, two more and the start of a fourth.
  const std::string first = Pm1(130, 500, 5900, 1450, 100, 200, 3, 118, 254, 312);
  const std::string fourth = Pm1(133, 202, 6100, 1550, 100, 200, 3, 118, 254, 312);
  EcuLineBuffer = first.substr(0, 8);
  const std::string waiting = first.substr(8) + "\r\n" + Pm1(131, 226, 6000, 1500, 100, 200, 3, 118, 254, 312) +
                              "\r\n" + Pm2(132, 202, 6050) + "\r\n" + fourth.substr(0, 20);
  FakeBytes.assign(waiting.begin(), waiting.end());
  EXPECT_EQ(DropStalePowerModeLines(), 132202);
  EXPECT_TRUE(FakeBytes.empty());
  EXPECT_TRUE(EcuLineBuffer.empty());
  EXPECT_EQ(Live.tpsPercent, 5);
  EXPECT_EQ(Live.ecuTimeMs, 777);
  EXPECT_EQ(Live.engineRpm, 0);
  EXPECT_EQ(ReceivedLineCount, 0);
  EXPECT_EQ(TransferErrorCount, 0);
  EXPECT_EQ(LinkSilenceMs, 0) << "the ECU was heard";
  EXPECT_TRUE(PowerModeLinesHeld());

  // Still on their way: the rest of the cut line and another of the old run.
  Feed(fourth.substr(20) + "\r\n" + Pm1(133, 227, 6150, 1560, 100, 200, 3, 118, 254, 312) + "\r\n");
  EXPECT_EQ(Live.tpsPercent, 5);
  EXPECT_EQ(Live.ecuTimeMs, 777);
  EXPECT_EQ(ReceivedLineCount, 2);
  EXPECT_TRUE(PowerModeLinesHeld());

  // The new run's first line, its clock below the old one's, ends the hold; its sample counts
  // as held until it is whole, here when no "pm2" came.
  Feed(Pm1(0, 75, 2100, 0, 100, 100, 1, 118, 254, 312) + "\r\n");
  EXPECT_EQ(Live.tpsPercent, 5);
  EXPECT_TRUE(PowerModeLinesHeld());
  PartnerWaitPasses();
  EXPECT_EQ(Live.tpsPercent, 100);
  EXPECT_EQ(Live.ecuTimeMs, 75);
  EXPECT_FALSE(PowerModeLinesHeld());
  // From then on every line counts, whatever its clock.
  Feed(Pm1(140, 0, 2200, 10, 90, 100, 1, 118, 254, 312) + "\r\n");
  PartnerWaitPasses();
  EXPECT_EQ(Live.tpsPercent, 90);
  EXPECT_EQ(Live.ecuTimeMs, 140000);
}

TEST_F(PowerLinesTest, HeldLinesPassAfterASecondAndNothingIsHeldWithoutOldLines) {
  plat::test::SetFakeClock(5000);
  const std::string old = Pm1(10, 0, 2000, 0, 100, 100, 1, 118, 254, 312) + "\r\n";
  FakeBytes.assign(old.begin(), old.end());
  EXPECT_EQ(DropStalePowerModeLines(), 10000);
  plat::test::AdvanceFakeClock(999);
  Feed(Pm1(11, 0, 2000, 0, 50, 100, 1, 118, 254, 312) + "\r\n");
  EXPECT_EQ(Live.tpsPercent, 0);
  EXPECT_TRUE(PowerModeLinesHeld());
  plat::test::AdvanceFakeClock(1);
  Feed(Pm1(12, 0, 2000, 0, 60, 100, 1, 118, 254, 312) + "\r\n");
  EXPECT_FALSE(PowerModeLinesHeld()) << "a hold that timed out leaves no line waiting as the new run's first";
  PartnerWaitPasses();
  EXPECT_EQ(Live.tpsPercent, 60);

  // Only other lines waited, or nothing: there is nothing to hold back.
  const std::string other = "lf1   12   34\r\n";
  FakeBytes.assign(other.begin(), other.end());
  EXPECT_FALSE(DropStalePowerModeLines().has_value());
  EXPECT_FALSE(PowerModeLinesHeld());
  EXPECT_FALSE(DropStalePowerModeLines().has_value());
  Feed(Pm1(30, 0, 2000, 0, 70, 100, 1, 118, 254, 312) + "\r\n");
  EXPECT_FALSE(PowerModeLinesHeld());
  PartnerWaitPasses();
  EXPECT_EQ(Live.tpsPercent, 70);
}

// ---- Samples ----------------------------------------------------------------------------------------

// What the recording sees of a sample: its clock, a value of its "pm1" and one of its "pm2".
struct Seen {
  int32_t clock, tps, inj;
  bool operator==(const Seen&) const = default;
};
std::vector<Seen> seen;
bool NoteSample() {
  seen.push_back({Live.ecuTimeMs, Live.tpsPercent, Live.injTime});
  return true;
}

// A sample's "pm1" with its throttle, and its "pm2" with its injection time.
std::string A(int32_t ms, int32_t tps) {
  return Pm1(ms / 1000, ms % 1000, 3000, 500, tps, 100, 3, 140, 250, 300) + "\r\n";
}
std::string B(int32_t ms, int32_t inj) {
  return "pm2" + F(ms / 1000, 5) + F(ms % 1000, 5) + F(3000, 5) + F(500, 4) + F(inj, 4) + F(20, 4) + F(0, 4) +
         F(0, 4) + F(700, 5) + F(90, 5) + F(128, 4) + "\r\n";
}

TEST_F(PowerLinesTest, LinesBecomeSamplesAndOnlyWholeOnes) {
  struct Call {
    int32_t afterMs;   // on the program's clock since the call before
    std::string bytes;
    std::size_t samples;  // handed over by this call
  };
  struct Case {
    const char* what;
    std::vector<Call> calls;
    std::vector<Seen> seen;
    int32_t errors = 0;
  };
  const Case cases[] = {
      {"a pm1 and its pm2", {{15, A(25, 10) + B(25, 200), 1}}, {{25, 10, 200}}},
      // The pm2 on its way when the tick came: the pm1 waits, and the sample is stored whole.
      {"the pm2 in the next call", {{15, A(25, 10), 0}, {15, B(25, 200), 1}}, {{25, 10, 200}}},
      {"the pm2 after the wait",
       {{15, A(25, 10), 0}, {kPowerLinePartnerWaitMs, "", 1}, {15, B(25, 200), 1}},
       {{25, 10, 0}, {25, 10, 200}}},
      {"pm1 lines only: a second pm1 ends the first, the last one ends by the wait",
       {{15, A(25, 10) + A(50, 20) + A(75, 30), 2}, {kPowerLinePartnerWaitMs - 1, "", 0}, {1, "", 1}},
       {{25, 10, 0}, {50, 20, 0}, {75, 30, 0}}},
      {"pm2 lines only", {{15, B(25, 200) + B(50, 210), 2}}, {{25, 0, 200}, {50, 0, 210}}},
      // A pm2 stamped a little after its pm1 (the ECU read its clock for each line) is still
      // its partner: one sample, with the pm2's clock, not two records 4 ms apart.
      {"a pm2 stamped 4 ms after its pm1", {{15, A(25, 10) + B(29, 200), 1}}, {{29, 10, 200}}},
      {"a pm2 stamped 20 ms after its pm1", {{15, A(25, 10) + B(45, 200), 1}}, {{45, 10, 200}}},
      // A pm2 of another sample: stamped more than 20 ms after the pm1, or before it.
      {"a pm2 stamped 21 ms after the pm1", {{15, A(25, 10) + B(46, 210), 2}}, {{25, 10, 0}, {46, 10, 210}}},
      {"a pm2 of the next sample", {{15, A(25, 10) + B(50, 210), 2}}, {{25, 10, 0}, {50, 10, 210}}},
      {"a pm2 stamped before the pm1", {{15, A(25, 10) + B(24, 210), 2}}, {{25, 10, 0}, {24, 10, 210}}},
      {"a pm2 cut short", {{15, A(25, 10) + B(25, 200).substr(0, 30) + "\r\n" + A(50, 20) + B(50, 210), 2}},
       {{25, 10, 0}, {50, 20, 210}}, 1},
      // Lines of another tag end nothing.
      {"another line between", {{15, A(25, 10) + "r01030000900\r\n" + B(25, 200), 1}}, {{25, 10, 200}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetPowerModeReceiver();
    Live = LiveValues{};
    TransferErrorCount = 0;
    seen.clear();
    for (std::size_t k = 0; k < c.calls.size(); ++k) {
      plat::test::AdvanceFakeClock(c.calls[k].afterMs);
      FakeBytes.insert(FakeBytes.end(), c.calls[k].bytes.begin(), c.calls[k].bytes.end());
      EXPECT_EQ(ReceivePowerModeLines(NoteSample), static_cast<int32_t>(c.calls[k].samples)) << "call " << k;
    }
    EXPECT_EQ(seen, c.seen);
    EXPECT_EQ(TransferErrorCount, c.errors);
  }
}

// A recording that wants no more samples (it ended) leaves the rest stored all the same.
TEST_F(PowerLinesTest, SamplesNoLongerWantedAreStoredAll) {
  seen.clear();
  const std::string bytes = A(25, 10) + B(25, 200) + A(50, 20) + B(50, 210) + A(75, 30) + B(75, 220);
  FakeBytes.assign(bytes.begin(), bytes.end());
  EXPECT_EQ(ReceivePowerModeLines([] {
              NoteSample();
              return false;
            }),
            3);
  EXPECT_EQ(seen, (std::vector<Seen>{{25, 10, 200}}));
  EXPECT_EQ(Live.ecuTimeMs, 75);
  EXPECT_EQ(Live.injTime, 220);
}

// ---- A lost link heard again, on the ConnectionTimer's clock -----------------------------------
// The ConnectionTimer adds the time that passed to the link's silence (it runs no receiver in
// power-meter mode); the power receiver runs after it on each tick, as the power window's
// timer runs it during a recording.

std::string written;
int32_t LogWrite(std::string_view bytes) {
  written.append(bytes);
  return 1;
}

class PowerLinkTest : public testing::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    FakeBytes.clear();
    FailReads = false;
    EcuInput = EcuByteSource{FakeCount, FakeRead};
    EcuOutput = EcuByteSink{LogWrite};
    written.clear();
    ResetEcuReceiver();
    ResetPowerModeReceiver();
    Live = LiveValues{};
    plat::OpenWindow(LauncherWindowNo, 0, 0, 200, 100, "launcher");
    PowerMeterMode = 1;
    EcuConnected = 1;
    plat::test::SetFakeClock(1000);
    StartConnectionClock();
  }
  void TearDown() override {
    UseEcuPortInput();
    ResetEcuReceiver();
    Live = LiveValues{};
    ProgramTest::TearDown();
  }
  // At `ms` on the program's clock: a ConnectionTimer tick, then the ECU's `bytes` and a call
  // of the power receiver.
  void TickAt(int32_t ms, const std::string& bytes = "") {
    plat::test::SetFakeClock(ms);
    OnConnectionTimer();
    FakeBytes.insert(FakeBytes.end(), bytes.begin(), bytes.end());
    ReceivePowerModeLines();
  }
  static std::vector<int> Sounds() { return plat::test::PlayedSounds(); }
};

TEST_F(PowerLinkTest, TheFirstWholePowerModeLineAfterALostLinkMarksItConnected) {
  const std::string line = Pm1(1, 0, 3000, 500, 90, 100, 2, 140, 250, 300);
  TickAt(1000, line + "\r\n");
  TickAt(7000);
  EXPECT_EQ(EcuConnected, 1) << "6000 ms are not yet lost";
  TickAt(7001);
  EXPECT_EQ(EcuConnected, 0) << "6001 ms are";
  EXPECT_EQ(ReconnectPending, 1);
  EXPECT_EQ(Sounds(), std::vector<int>{2});

  // The cable comes back. A fragment is no line; kept, it prefixes the next line, which then
  // has a wrong length; a line of another tag is none of the ECU's power-mode lines. None of
  // them marks the link heard.
  Live.engineRpm = 0;
  TickAt(8000, "pm1\r");
  TickAt(8100, line + "\r");
  EXPECT_EQ(TransferErrorCount, 1) << "the fragment and the line it prefixed";
  TickAt(8200, "r01030000900\r");
  EXPECT_EQ(EcuConnected, 0);
  EXPECT_EQ(ReconnectPending, 1);
  EXPECT_EQ(Live.engineRpm, 0);
  EXPECT_EQ(Sounds(), std::vector<int>{2});

  // The first whole one: connected again, its values stored, sound 1; no full read is asked
  // in power-meter mode (nothing written), so the read stays pending for the window's end.
  const std::string pm2 = "pm2" + F(9, 5) + F(200, 5) + F(4100, 5) + F(620, 4) + F(250, 4) + F(20, 4) +
                          F(0, 4) + F(0, 4) + F(700, 5) + F(90, 5) + F(128, 4);
  TickAt(8500, pm2 + "\r\n");
  EXPECT_EQ(EcuConnected, 1);
  EXPECT_EQ(Live.engineRpm, 4100);
  EXPECT_EQ(Live.ecuTimeMs, 9200);
  EXPECT_EQ(Sounds(), (std::vector<int>{2, 1}));
  EXPECT_EQ(written, "");
  EXPECT_EQ(ReconnectPending, 1);

  // The silence counts again from that line.
  TickAt(14500);
  EXPECT_EQ(EcuConnected, 1);
  TickAt(14501);
  EXPECT_EQ(EcuConnected, 0);
  EXPECT_EQ(Sounds(), (std::vector<int>{2, 1, 2}));
}

// ---- Through a pseudo-terminal ----------------------------------------------------------------

class PowerLinesPortTest : public test::PtyTest {
 protected:
  void SetUp() override {
    test::PtyTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(test::OpenEcuPortOnCom1());
    UseEcuPortInput();
    ResetEcuReceiver();
    ResetPowerModeReceiver();
    Live = LiveValues{};
  }
  void TearDown() override {
    SerialClose(EcuPortHandle);
    EcuPortHandle = 0;
    ResetEcuReceiver();
    Live = LiveValues{};
  }
  // Ticks until something is waiting and has been read.
  void TickUntilRead() {
    for (int i = 0; i < 100 && SerialInputCount(EcuPortHandle) <= 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ReceivePowerModeLines();
  }
};

TEST_F(PowerLinesPortTest, LineSplitOverTwoTicks) {
  const std::string line = Pm1(3, 250, 4500, 800, 99, 180, 3, 120, 260, 330);
  ASSERT_TRUE(pty.WriteFarEnd(line.substr(0, 20)));
  TickUntilRead();
  EXPECT_EQ(Live.engineRpm, 0);
  ASSERT_TRUE(pty.WriteFarEnd(line.substr(20) + "\r\n" + Pm2(3, 250, 4510) + "\r\n"));
  TickUntilRead();
  EXPECT_EQ(Live.engineRpm, 4510);
  EXPECT_EQ(Live.ecuTimeMs, 3250);
  EXPECT_EQ(Live.boostKpa, 180);
  EXPECT_EQ(Live.boostPwm, 180);
}

}  // namespace
}  // namespace k29
