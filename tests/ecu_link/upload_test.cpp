// The full upload: the exact sequence of lines the ECU receives, the calibration the
// ECU holds afterwards, the send progress window, the refusal without a port, the stop at
// a line that takes no more bytes, and a measurement of the upload's duration at the real
// line rate.
#include "ecu_link/upload.h"

#include <algorithm>
#include <cstdint>
#include <chrono>
#include <cstdio>
#include <deque>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/calibration.h"
#include "core/calibration_snapshot.h"
#include "core/map_catalogue.h"
#include "core/window_loop.h"
#include "ecu-sim/ecu_sim.h"
#include "ecu_link/connection_supervisor.h"
#include "ecu_link/link_state.h"
#include "ecu_link/senders.h"
#include "ecu_link/serial_port.h"
#include "platform/test_hooks.h"
#include "platform/ui.h"
#include "core/launcher_window.h"
#include "support/map_file_tail.h"
#include "support/program_fixture.h"
#include "support/pty_fixture.h"
#include "support/sim_link.h"
#include "tuning/tuning_window_timer.h"
#include "expected_cell_groups.h"

namespace k29 {
namespace {

// ---- The order the ECU expects, written out independently of the program's tables ----

// Tags and forms (S signed, U unsigned) of the two scalar lists.
constexpr const char* kFirstScalars =
    "ofcS miaS mirS mrvU malU milU syoS f1fS f1oS f2fS f2oS wioU mabU obtU matS marU cynU "
    "envU iszU iotU fprU eldU cthU mthU strU rsgU ssgU rhiU";
constexpr const char* kSecondScalars =
    "conU dwtU igoU wloU wtpU icrS gcrU enlU eneU idmS fctU rfhU rflU idaU lcrU lcsU lctU "
    "lcaU bcrU bcsU bctU bp1S bp2S bp3S bp4S bp5S bp6S btsS ivsU ivtU imaU imiS ipmU kcpU "
    "kiaU itpU larU latU lbsU lakU lapU lasU trdU triU trbU trpU trsU ga1U ga2U ga3U ga4U "
    "ga5U ga6U spsU spcS atpS arpU awtS aexU atiU ainS aigS aidU ktlU kfrU kwsS kwlU tpiU "
    "mpiU in1S in2S in3S in4S in5S aplU apfU al2U af2U";

struct ExpectedScalar {
  std::string tag;
  bool signedForm;
};

std::vector<ExpectedScalar> ParseScalars(const char* list) {
  std::vector<ExpectedScalar> out;
  std::istringstream in(list);
  std::string word;
  while (in >> word) out.push_back({word.substr(0, 3), word[3] == 'S'});
  return out;
}

using test::ExpectedCellGroup;
using test::ExpectedCellGroups;

const std::vector<std::string> kPairTags = {"wc1", "wc2", "ac1", "ac2", "bc1", "bc2", "ec1",
                                            "ec2", "tc1", "tc2", "it1", "it2", "at1", "at2"};

std::string Digits(int64_t magnitude, size_t width) {
  std::string s = std::to_string(magnitude);
  if (s.size() < width) s.insert(0, width - s.size(), '0');
  return s;
}
std::string SignedText(int32_t v) { return (v < 0 ? "-" : "+") + Digits(v < 0 ? -int64_t{v} : v, 3); }
// A negative value keeps the minus sign in front ("-005"), never "000-5".
std::string UnsignedText(int32_t v) { return v < 0 ? SignedText(v) : Digits(v, 4); }

int32_t& ScalarRef(const std::string& tag) {
  const CalibrationMember* m = FindMemberByTag(tag);
  EXPECT_NE(m, nullptr) << tag;
  return *m->intValue;
}

std::span<int32_t> CellsOf(const std::string& tag) {
  const RecordDescriptor* d = FindRecordByEcuCode(tag);
  EXPECT_NE(d, nullptr) << tag;
  return RecordValues(*d);
}

MapTable& SensorOf(const std::string& pairTag) { return *FindSensorByPairTag(pairTag)->map; }

// The line value of a scalar as the ECU receives it.
int32_t ScalarLineValue(const std::string& tag) {
  return tag == "mrv" ? ScalarRef(tag) / 10 : ScalarRef(tag);
}
int32_t CellLineValue(const std::string& tag, int index) {
  const int32_t v = CellsOf(tag)[static_cast<size_t>(index)];
  return tag == "idr" ? v / 10 : v;
}
std::pair<int32_t, int32_t> PairValues(const std::string& tag) {
  const MapTable& s = SensorOf(tag);
  return tag.back() == '1' ? std::pair{SensorLowValue(s), SensorLowMv(s)}
                           : std::pair{SensorHighValue(s), SensorHighMv(s)};
}

// A calibration in which nearly every value differs from its neighbours and from the
// simulated ECU's own, with negative values where the forms matter.
void FillKnownCalibration() {
  int n = 0;
  for (const char* list : {kFirstScalars, kSecondScalars}) {
    for (const ExpectedScalar& s : ParseScalars(list)) ScalarRef(s.tag) = 300 + 7 * n++;
  }
  revLimitRpm = 7000;          // travels as 700
  knockWindowStartDeg = -5;    // signed form
  ignitionOffsetDeg = -3;      // unsigned form with a negative value
  accMaxIgnRetard = -50;
  crankIgnitionDeg = -5;
  maxIgnitionRetardDeg = -10;
  idleMinPwm = -8;

  int r = 0;
  for (const ExpectedCellGroup& g : ExpectedCellGroups()) {
    for (const std::string& tag : g.tags) {
      auto cells = CellsOf(tag);
      for (int i = 0; i < g.cells; ++i) cells[static_cast<size_t>(i)] = (r * 31 + i * 7) % 400 - 100;
      ++r;
    }
  }
  CellsOf("inj")[215] = -12;
  for (int i = 0; i < 12; ++i) idleRpmCurve.values[static_cast<size_t>(i)] = 1305 - i * 40;
  idleRpmCurve.values[3] = 905;  // travels as 90

  int p = 0;
  for (const std::string& tag : kPairTags) {
    MapTable& s = SensorOf(tag);
    if (tag.back() == '1') SetSensorLowPoint(s, 10 + p, 400 + p * 11);
    else SetSensorHighPoint(s, 100 + p, 4000 + p * 13);
    ++p;
  }
  SetSensorLowPoint(waterSensorCal, 80, 1500);
  SetSensorLowPoint(airSensorCal, -40, 4500);

  boostClosedLoopOn = boostMaxCheckOn = uegoLambdaSensor = 1;  // sws 4101
  idleValveOn = alsOn = 1;                                      // sw2 16385
  revLimiterSoft = aux2PwmInvert = tractionControlOn = idleSwitchOn = automaticGear =
      safetyFunctionOn = acOn = sensorFilterOn = cylinder1On = cylinder2On = cylinder3On =
          cylinder4On = cylinder5On = 1;                        // sw3 8191

  carName = "";
  mapFileName = "S2_ABY.map";
  mapDate = "01.02.2024";
  mapTime = "12:34:56";
}

// Every line the ECU should receive for the current calibration, in order.
std::vector<std::string> ExpectedUpload() {
  std::vector<std::string> lines = {"send all"};
  const auto scalars = [&lines](const char* list) {
    for (const ExpectedScalar& s : ParseScalars(list)) {
      const int32_t v = ScalarLineValue(s.tag);
      lines.push_back(s.tag + (s.signedForm ? SignedText(v) : UnsignedText(v)));
    }
  };
  scalars(kFirstScalars);
  for (const ExpectedCellGroup& g : ExpectedCellGroups()) {
    for (int i = 0; i < g.cells; ++i) {
      for (const std::string& tag : g.tags) lines.push_back(tag + Digits(i, 3) + SignedText(CellLineValue(tag, i)));
    }
  }
  lines.push_back("sws4101");
  lines.push_back("sw216385");
  lines.push_back("sw38191");
  scalars(kSecondScalars);
  for (const std::string& tag : kPairTags) {
    const auto [a, b] = PairValues(tag);
    lines.push_back(tag + UnsignedText(a) + UnsignedText(b));
  }
  lines.push_back("Store Cal1");
  lines.push_back("Store Cal2");
  for (const auto& [tag, text] : {std::pair<std::string, std::string>{"cad", carName},
                                  {"mad", mapFileName}, {"mda", mapDate}, {"mti", mapTime}}) {
    lines.push_back("delay Data");
    for (size_t p = 0; p < text.size(); ++p) lines.push_back(tag + Digits(static_cast<int64_t>(p), 3) + text[p]);
    lines.push_back(tag + Digits(static_cast<int64_t>(text.size()), 3));
  }
  return lines;
}

// ---- The tables --------------------------------------------------------------------------

TEST(UploadTables, ScalarRowsFollowTheEcuOrderAndNameMembersWithTheirForms) {
  const auto rows = UploadScalarTable();
  std::vector<ExpectedScalar> expected = ParseScalars(kFirstScalars);
  const auto second = ParseScalars(kSecondScalars);
  ASSERT_EQ(expected.size(), kUploadFirstScalarCount);
  ASSERT_EQ(second.size(), kUploadSecondScalarCount);
  expected.insert(expected.end(), second.begin(), second.end());
  ASSERT_EQ(rows.size(), expected.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].tag, expected[i].tag) << i;
    EXPECT_EQ(rows[i].list, i < kUploadFirstScalarCount ? UploadScalarList::First : UploadScalarList::Second);
    const CalibrationMember* m = FindMemberByTag(rows[i].tag);
    ASSERT_NE(m, nullptr) << rows[i].tag;
    EXPECT_EQ(m->kind, MemberKind::Int32) << rows[i].tag;
    EXPECT_EQ(m->form, expected[i].signedForm ? SendForm::Signed : SendForm::Unsigned) << rows[i].tag;
  }
}

TEST(UploadTables, CellGroupsCoverEveryUploadableRecordOnceWithItsWholeSize) {
  std::set<std::string> seen;
  size_t lines = 0;
  const auto groups = UploadCellGroups();
  ASSERT_EQ(groups.size(), ExpectedCellGroups().size());
  for (size_t g = 0; g < groups.size(); ++g) {
    const ExpectedCellGroup& want = ExpectedCellGroups()[g];
    EXPECT_EQ(groups[g].cellCount, want.cells);
    ASSERT_EQ(groups[g].recordCount, static_cast<int32_t>(want.tags.size()));
    for (size_t r = 0; r < want.tags.size(); ++r) {
      EXPECT_EQ(groups[g].tags[r], want.tags[r]);
      const RecordDescriptor* d = FindRecordByEcuCode(want.tags[r]);
      ASSERT_NE(d, nullptr) << want.tags[r];
      EXPECT_EQ(RecordCellCount(*d), want.cells) << want.tags[r];
      EXPECT_TRUE(seen.insert(want.tags[r]).second) << want.tags[r];
      lines += static_cast<size_t>(want.cells);
    }
  }
  EXPECT_EQ(lines, kUploadCellLineCount);
  // Every record with an ECU code is uploaded; the read-only ones are not.
  for (const RecordDescriptor& d : MapCatalogue()) {
    EXPECT_EQ(seen.count(std::string(d.ecuCode)), d.ecuCode.empty() ? 0u : 1u) << d.id;
  }
}

// ---- Against the simulated ECU ------------------------------------------------------------

class UploadTest : public testing::ProgramTest {
 protected:
  void StartEcu(bool paced) {
    ecusim::EcuSimOptions options;
    options.paced = paced;
    options.reply = ecusim::Reply::None;
    options.streamLive = false;
    ASSERT_TRUE(sim_.Start(options));
    comEnv_ = std::make_unique<test::ScopedEnv>("K29_COM1", sim_.SlavePath());
    ComPortNumber = 1;
    EcuBaudRate = 115200;
    BuildComPortStringTable();
    ASSERT_EQ(OpenEcuPort(), 1);
    SendClockLast = 0;
    ConnectionCatchUpTimer = 0;
    TuningCatchUpTimer = 0;
    TuningWindowOpen = 0;
  }
  void TearDown() override {
    if (plat::IsWindow(EcuSendProgressWindowNo)) plat::CloseWindow(EcuSendProgressWindowNo);
    testing::ProgramTest::TearDown();
    sim_.Stop();
    comEnv_.reset();
  }
  // Waits for `count` lines at the ECU and returns them.
  std::vector<std::string> Received(size_t count) {
    EXPECT_TRUE(sim_.WaitForLineCount(count, 10000)) << sim_.ReceivedLineCount();
    // Nothing more follows.
    EXPECT_FALSE(sim_.WaitForLineCount(count + 1, 50));
    return sim_.ReceivedLines();
  }

  ecusim::EcuSim sim_;
  std::unique_ptr<test::ScopedEnv> comEnv_;
};

TEST_F(UploadTest, EcuReceivesTheWholeCalibrationInItsOrderAndForms) {
  StartEcu(false);
  FillKnownCalibration();
  const std::vector<std::string> expected = ExpectedUpload();

  UploadAllToEcu(LauncherWindowNo);
  const std::vector<std::string> got = Received(expected.size());

  // 1 + 28 + 1652 + 3 + 78 + 14 + 2 lines, then the four texts with their "delay Data".
  const size_t textLines = 4 + 1 + (10 + 1) + (10 + 1) + (8 + 1);
  ASSERT_EQ(expected.size(), 1778u + textLines);
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], expected[i]) << "line " << i;

  // Landmarks of the sequence, byte for byte.
  const auto at = [&got](const std::string& line) {
    return std::find(got.begin(), got.end(), line) - got.begin();
  };
  EXPECT_EQ(got[0], "send all");
  EXPECT_EQ(got[1].substr(0, 3), "ofc");
  EXPECT_EQ(got[4], "mrv0700");
  EXPECT_EQ(got[29].substr(0, 6), "inj000");
  EXPECT_EQ(got[30].substr(0, 6), "ign000");
  EXPECT_EQ(got[35].substr(0, 6), "inj001");
  EXPECT_EQ(got[1680].substr(0, 6), "iem015");
  EXPECT_EQ(got[1681], "sws4101");
  EXPECT_EQ(got[1683], "sw38191");
  EXPECT_LT(at("inj215-012"), 1681);
  EXPECT_LT(at("idr003+090"), 1681);
  EXPECT_EQ(got[1684].substr(0, 3), "con");
  EXPECT_EQ(got[1686], "igo-003");
  EXPECT_EQ(at("kws-005"), 1684 + 65);
  EXPECT_EQ(got[1762], "wc100801500");
  EXPECT_EQ(got[1764], "ac1-0404500");
  EXPECT_EQ(got[1776], "Store Cal1");
  EXPECT_EQ(got[1777], "Store Cal2");
  EXPECT_EQ(got[1778], "delay Data");
  EXPECT_EQ(got[1779], "cad000");  // the empty car name: one closing line
  EXPECT_EQ(got.back(), "mti008");

  // Every line went out as line, LF CR and a run of 13 CR; the texts' "delay Data" too.
  const std::string bytes = sim_.ReceivedBytes();
  const std::string run(13, '\r');
  EXPECT_EQ(bytes.substr(0, 8 + 2 + 13), "send all\n\r" + run);
  EXPECT_EQ(bytes.substr(bytes.size() - 6 - 2 - 13), "mti008\n\r" + run);
  size_t framed = 0;
  for (const std::string& line : expected) framed += line.size() + 2 + 13;
  EXPECT_EQ(bytes.size(), framed);

  EXPECT_EQ(ProgressCount, kUploadProgressLines);
  EXPECT_EQ(FullWriteDone, 1);
}

TEST_F(UploadTest, EcuHoldsTheProgramsCalibrationAfterwards) {
  StartEcu(false);
  FillKnownCalibration();
  carName = "Audi S2 Coupe 3B";

  UploadAllToEcu(LauncherWindowNo);
  ASSERT_TRUE(sim_.WaitForLine("mti008", 10000));

  for (const char* list : {kFirstScalars, kSecondScalars}) {
    for (const ExpectedScalar& s : ParseScalars(list)) EXPECT_EQ(sim_.Value(s.tag), ScalarLineValue(s.tag)) << s.tag;
  }
  EXPECT_EQ(sim_.Value("sws"), switchWord1);
  EXPECT_EQ(sim_.Value("sw2"), switchWord2);
  EXPECT_EQ(sim_.Value("sw3"), switchWord3);
  for (const ExpectedCellGroup& g : ExpectedCellGroups()) {
    for (const std::string& tag : g.tags) {
      ASSERT_EQ(sim_.CellCount(tag), g.cells) << tag;
      for (int i = 0; i < g.cells; ++i) EXPECT_EQ(sim_.Cell(tag, i), CellLineValue(tag, i)) << tag << i;
    }
  }
  for (const std::string& tag : kPairTags) EXPECT_EQ(sim_.Pair(tag), PairValues(tag)) << tag;
  EXPECT_EQ(sim_.Text("cad"), carName);
  EXPECT_EQ(sim_.Text("mad"), mapFileName);
  EXPECT_EQ(sim_.Text("mda"), mapDate);
  EXPECT_EQ(sim_.Text("mti"), mapTime);
}

TEST_F(UploadTest, SendWindowShowsProgressKeepsTheReceiverOffAndClosesOnTheNextTick) {
  StartEcu(false);
  ASSERT_NE(plat::OpenWindow(LauncherWindowNo, 0, 0, 300, 200, "launcher"), 0);
  FillKnownCalibration();
  // A status reply waits at the port; only the receiver would take it.
  sim_.SendLine("K29 start");
  ASSERT_TRUE(sim_.WaitForOutputDrained(2000));
  EcuConnected = 0;
  // 500 ms since the last tick: the first value sent runs the ConnectionTimer callback.
  plat::test::SetFakeClock(500);
  ConnectionClockLast = 0;

  UploadAllToEcu(LauncherWindowNo);

  EXPECT_EQ(CurrentWindow, LauncherWindowNo);
  EXPECT_TRUE(plat::IsWindow(EcuSendProgressWindowNo));
  EXPECT_EQ(plat::GetWindowTitle(EcuSendProgressWindowNo), "  Send to ECU");
  EXPECT_EQ(plat::GetGadgetText(kSendProgressTitle), "Send Data");
  EXPECT_EQ(plat::GetGadgetText(kSendProgressState), "ECU not connect");
  // The callback ran during the upload (before the first line was counted) and the
  // receiver stayed off the port.
  EXPECT_EQ(plat::GetGadgetText(kSendProgressPercent), "0%");
  EXPECT_EQ(ConnectionClockLast, 500);
  EXPECT_EQ(EcuConnected, 0);
  EXPECT_EQ(FullWriteRunning, 1);
  EXPECT_EQ(FullWriteDone, 1);

  // The next tick closes the window, gives the caller back its window and lets the
  // receiver read again.
  plat::test::AdvanceFakeClock(90);
  OnConnectionTimer();
  EXPECT_FALSE(plat::IsWindow(EcuSendProgressWindowNo));
  EXPECT_EQ(FullWriteRunning, 0);
  EXPECT_EQ(EcuConnected, 1);
  plat::CloseWindow(LauncherWindowNo);
}

TEST_F(UploadTest, ProgressDuringTheUploadIsTheLineCountOverSeventeen) {
  StartEcu(false);
  UploadAllToEcu(LauncherWindowNo);
  ASSERT_TRUE(plat::IsWindow(EcuSendProgressWindowNo));
  // A tick that saw the upload still sending would show the count so far.
  FullWriteDone = 0;
  ProgressCount = 850;
  OnConnectionTimer();
  EXPECT_EQ(plat::GetGadgetText(kSendProgressPercent), "50%");
  EXPECT_EQ(plat::GetGadgetState(kSendProgressBar), 50);
  EXPECT_TRUE(plat::IsWindow(EcuSendProgressWindowNo));
  FullWriteDone = 1;
  OnConnectionTimer();
  EXPECT_FALSE(plat::IsWindow(EcuSendProgressWindowNo));
}

TEST_F(UploadTest, ConnectedEcuIsNamedInTheWindow) {
  StartEcu(false);
  EcuConnected = 1;
  UploadAllToEcu(TuningWindowNo);
  EXPECT_EQ(plat::GetGadgetText(kSendProgressState), "ECU connect");
  EXPECT_EQ(CurrentWindow, TuningWindowNo);
}

TEST_F(UploadTest, WithoutAPortNothingStartsAndTheUserIsTold) {
  StartEcu(false);
  SerialClose(EcuPortHandle);
  ASSERT_EQ(EcuPortHandle, 0);
  plat::test::ClearAskedBoxes();
  ProgressCount = 7;

  UploadAllToEcu(LauncherWindowNo);

  ASSERT_EQ(plat::test::AskedBoxes().size(), 1u);
  EXPECT_EQ(plat::test::AskedBoxes()[0].title, "Error");
  EXPECT_EQ(plat::test::AskedBoxes()[0].text, "COM_Port Error");
  EXPECT_FALSE(plat::IsWindow(EcuSendProgressWindowNo));
  EXPECT_EQ(FullWriteRunning, 0);
  EXPECT_EQ(FullWriteDone, 0);
  EXPECT_EQ(ProgressCount, 7);
  EXPECT_FALSE(sim_.WaitForLineCount(1, 100));
}

// ---- A MAP file's tail the reader left in the file ----------------------------------------

// At home, without an ECU (firmware 0, nothing answers), car.map with the tail rsg 2, ssg 1,
// kws 10, kwl 40 is loaded: the members stay 0 and the file's values are kept beside them.
// The upload sends the tail a MAP save would write: the file's value for every member not
// changed since the load, the tuner's for one changed.
TEST_F(UploadTest, AfterALoadBelowFirmware30TheTailLinesCarryTheFilesValues) {
  StartEcu(false);
  struct Case {
    const char* what;
    void (*change)();
    std::vector<std::string> lines;  // "rsg", "ssg" of the first list, "kws", "kwl" of the second
  };
  const Case cases[] = {
      {"nothing changed", [] {}, {"rsg0002", "ssg0001", "kws+010", "kwl0040"}},
      {"window start set to -5 and length to 50",
       [] {
         knockWindowStartDeg = -5;
         knockWindowLengthDeg = 50;
       },
       {"rsg0002", "ssg0001", "kws-005", "kwl0050"}},
      // The field set to the value the member held at the load: the tuner's 0 goes out.
      {"rpm sensor gain field set to 0",
       [] { ForgetKeptExtendedSetupTailValue(&rpmSensorGain); },
       {"rsg0000", "ssg0001", "kws+010", "kwl0040"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearCalibration();
    ASSERT_NO_FATAL_FAILURE(testing::SaveAndLoadMapFileWithTail(Base(), 0));
    c.change();
    sim_.ClearReceived();

    UploadAllToEcu(LauncherWindowNo);
    ASSERT_EQ(EcuConnected, 0);
    ASSERT_TRUE(sim_.WaitForLine("mti" + Digits(static_cast<int64_t>(mapTime.size()), 3), 10000));
    // The last tail line may still be on its way when the upload's last line has been read.
    EXPECT_TRUE(sim_.WaitForLinePrefix(c.lines.back().substr(0, 3), 10000));

    EXPECT_EQ(testing::TailMemberLines(sim_.ReceivedLines()), c.lines);
    OnConnectionTimer();
    ASSERT_FALSE(plat::IsWindow(EcuSendProgressWindowNo));
  }
}

// ---- A line that stops taking bytes --------------------------------------------------------

// Every write the senders make, in order, with its result; at write number `blockAt` the
// line stops taking bytes (the queue towards the far end is filled and nobody reads it),
// so that write and every later one wait out their time-out on the real port.
struct WriteLog {
  std::vector<std::string> writes;
  std::vector<int32_t> results;
  std::size_t blockAt = 0;
  test::PseudoTerminal* pty = nullptr;
};
WriteLog Writes;

int32_t LoggedWrite(std::string_view bytes) {
  if (Writes.writes.size() == Writes.blockAt) Writes.pty->FillProgramOutput();
  const int32_t whole = SerialWrite(EcuPortHandle, bytes);
  Writes.writes.emplace_back(bytes);
  Writes.results.push_back(whole);
  return whole;
}

// The launcher open and the ECU port on a pseudo-terminal; the test puts its own sink
// behind the senders.
class LauncherWithAPortTest : public testing::ProgramTest {
 protected:
  void SetUp() override {
    testing::ProgramTest::SetUp();
    plat::test::EnableHeadlessDialogs(true);
    ASSERT_TRUE(pty_.ok());
    ASSERT_TRUE(test::OpenEcuPortOnPty(pty_));
    ASSERT_NE(plat::OpenWindow(LauncherWindowNo, 0, 0, 300, 200, "launcher"), 0);
  }
  void TearDown() override {
    UseEcuPortOutput();
    if (plat::IsWindow(EcuSendProgressWindowNo)) plat::CloseWindow(EcuSendProgressWindowNo);
    testing::ProgramTest::TearDown();
  }
  test::PseudoTerminal pty_;
};

class UploadIntoABlockedLineTest : public LauncherWithAPortTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(LauncherWithAPortTest::SetUp());
    Writes = WriteLog{};
    Writes.pty = &pty_;
    EcuOutput = EcuByteSink{LoggedWrite};
  }
};

TEST_F(UploadIntoABlockedLineTest, TheUploadStopsAtItsFirstFailedWriteAndTheCallerGetsOneConnectWrite) {
  FillKnownCalibration();
  // F4 on the launcher: "K29 stop" (line and run), then the upload; the line blocks at
  // the upload's 61st write, among the first scalars.
  Writes.blockAt = 2 + 60;
  plat::test::ClearAskedBoxes();
  ::testing::internal::CaptureStderr();
  RunLauncherAction(plat::MenuEvent, 2526);
  const std::string stderrText = ::testing::internal::GetCapturedStderr();

  ASSERT_GT(Writes.writes.size(), Writes.blockAt);
  EXPECT_EQ(Writes.writes[0], "K29 stop\n\r");
  EXPECT_EQ(Writes.writes[2], "send all\n\r");
  // The queue takes a few more lines after it was filled; then a write times out.
  const auto failed = std::find(Writes.results.begin(), Writes.results.end(), 0);
  ASSERT_NE(failed, Writes.results.end());
  const std::size_t firstFailed = static_cast<std::size_t>(failed - Writes.results.begin());
  EXPECT_GE(firstFailed, Writes.blockAt);
  // That write is the upload's last: the caller's "K29 connect" follows it at once, as
  // one write, behind a CR that ends whatever part of a line the ECU got.
  ASSERT_EQ(Writes.writes.size(), firstFailed + 2);
  EXPECT_EQ(Writes.writes.back(), "\rK29 connect\n\r");
  for (const std::string& w : Writes.writes) EXPECT_EQ(w.find("Store Cal"), std::string::npos) << w;

  // The ECU got the first lines and nothing of the end.
  const std::string atEcu = pty_.ReadFor(200);
  EXPECT_EQ(atEcu.rfind("K29 stop\n\r", 0), 0u);
  EXPECT_NE(atEcu.find("send all\n\r"), std::string::npos);
  EXPECT_EQ(atEcu.find("Store Cal"), std::string::npos);

  // Told once in a box, once on standard error.
  ASSERT_EQ(plat::test::AskedBoxes().size(), 1u);
  EXPECT_EQ(plat::test::AskedBoxes()[0].title, "Error");
  EXPECT_EQ(plat::test::AskedBoxes()[0].text, "COM_Port Error");
  EXPECT_EQ(std::count(stderrText.begin(), stderrText.end(), '\n'), 1) << stderrText;
  EXPECT_EQ(stderrText.rfind("k29: COM_Port Error: COM1 (" + pty_.slavePath() + "): upload stopped", 0), 0u)
      << stderrText;

  // The upload counts as done: the next tick closes the window and gives the launcher back.
  EXPECT_EQ(FullWriteDone, 1);
  plat::test::AdvanceFakeClock(90);
  OnConnectionTimer();
  EXPECT_FALSE(plat::IsWindow(EcuSendProgressWindowNo));
  EXPECT_EQ(FullWriteRunning, 0);
  EXPECT_EQ(CurrentWindow, LauncherWindowNo);

  // That write timed out too: the line is still cut, so the next line that reaches a line
  // taking bytes again begins with the CR; after it went out whole every line goes out
  // whole, with its run, as before.
  EXPECT_EQ(Writes.results.back(), 0);
  pty_.Drain();
  Writes.blockAt = SIZE_MAX;
  SendLiveDataStart();
  EXPECT_EQ(Writes.writes.back(), "\rK29 connect\n\r");
  EXPECT_EQ(Writes.results.back(), 1);
  SendLiveDataStart();
  EXPECT_EQ(Writes.writes.back(), std::string(CarriageReturnRun));
  EXPECT_EQ(Writes.writes[Writes.writes.size() - 2], "K29 connect\n\r");
}

// ---- A cut line and the lines after it --------------------------------------------------

// The line as the ECU receives it: every write goes out whole while `budget` bytes are
// left; the write that meets the end of the budget goes out only in part. After such a
// write the line takes the next budget of `after` (then nothing), until the test gives
// it more.
struct LineAtEcu {
  std::string received;
  std::size_t budget = SIZE_MAX;
  std::deque<std::size_t> after;
};
LineAtEcu Line;

int32_t LineWrite(std::string_view bytes) {
  const std::size_t taken = std::min(Line.budget, bytes.size());
  Line.received.append(bytes.substr(0, taken));
  Line.budget -= taken;
  if (taken == bytes.size()) return 1;
  Line.budget = Line.after.empty() ? 0 : Line.after.front();
  if (!Line.after.empty()) Line.after.pop_front();
  return 0;
}

const std::string kRun(13, '\r');
// What F4 on the launcher puts on the line before the upload's first scalar: "K29 stop"
// and "send all", each with its run (10 + 13 bytes each).
const std::string kBeforeFirstScalar = "K29 stop\n\r" + kRun + "send all\n\r" + kRun;
// The first scalar of the upload ("ofc", 300 in the known calibration) is cut after its
// sign: the ECU holds "ofc+" of "ofc+300".
const std::string kCutScalar = "ofc+";

class CutLineTest : public LauncherWithAPortTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(LauncherWithAPortTest::SetUp());
    FillKnownCalibration();
    Line = LineAtEcu{};
    EcuOutput = EcuByteSink{LineWrite};
  }
  void TearDown() override {
    // Leaves the line whole for the next test: a write that goes out ends the cut.
    Line = LineAtEcu{};
    SendCarriageReturnRun();
    LauncherWithAPortTest::TearDown();
  }
  // F4 on the launcher with a line that takes the bytes up to the middle of the first
  // scalar; the caller's "K29 connect" then gets `connectBytes` of its write, and the
  // line takes nothing more.
  static void UploadCutInTheFirstScalar(std::size_t connectBytes) {
    Line = LineAtEcu{};
    Line.budget = kBeforeFirstScalar.size() + kCutScalar.size();
    Line.after = {connectBytes};
    testing::SaveToEcuFromTheLauncher();
    ASSERT_EQ(plat::test::AskedBoxes().size(), 1u);
    EXPECT_EQ(plat::test::AskedBoxes()[0].text, "COM_Port Error");
    plat::test::AdvanceFakeClock(90);
    OnConnectionTimer();
    EXPECT_FALSE(plat::IsWindow(EcuSendProgressWindowNo));
  }
};

// After the cut upload, the caller's "K29 connect" is refused whole, goes out as its CR
// alone, or goes out cut again; the line then takes everything: "PM off" arrives behind a
// CR, as a line of its own, and the line after it has no CR before it.
TEST_F(CutLineTest, TheCommandAfterACutUploadIsALineOfItsOwn) {
  struct Case {
    std::size_t connectBytes;
    std::string connectReceived;
  };
  const Case cases[] = {{0, ""}, {1, "\r"}, {4, "\rK29"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.connectBytes);
    UploadCutInTheFirstScalar(c.connectBytes);
    ASSERT_EQ(Line.received, kBeforeFirstScalar + kCutScalar + c.connectReceived);

    Line.budget = SIZE_MAX;
    SendPowerMeterOff();
    SendResetTimer();
    EXPECT_EQ(Line.received, kBeforeFirstScalar + kCutScalar + c.connectReceived + "\rPM off\n\r" + kRun +
                                 "Reset Timer\n\r" + kRun);
  }
}

// Whatever sender writes first after the cut (a command without a run, a cell of the
// tuning window, the gauge window's reset written as it is, a new upload), its line begins
// with the CR.
TEST_F(CutLineTest, EverySenderBeginsItsLineWithTheCrWhileTheLineIsCut) {
  struct Case {
    const char* name;
    void (*send)();
    std::string expected;  // what the line takes after the cut bytes
  };
  const Case cases[] = {
      {"Store Cal1 after a sensor group", [] { SendEcuCommand(EcuCommand::StoreCal1Sensors); }, "\rStore Cal1\n\r"},
      {"a map cell", [] { SendEcuValue("inj", 37, 1, 105); }, "\rinj037+105\n\r" + kRun},
      {"written as it is", [] { WriteEcuBytes("ref\n\r"); }, "\rref\n\r"},
      {"a new upload", [] { UploadAllToEcu(LauncherWindowNo); }, "\rsend all\n\r" + kRun + "ofc+300\n\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UploadCutInTheFirstScalar(0);
    const std::size_t cutEnd = Line.received.size();
    ASSERT_EQ(Line.received, kBeforeFirstScalar + kCutScalar);

    Line.budget = SIZE_MAX;
    c.send();
    EXPECT_EQ(Line.received.substr(cutEnd, c.expected.size()), c.expected);
    if (plat::IsWindow(EcuSendProgressWindowNo)) {
      plat::test::AdvanceFakeClock(90);
      OnConnectionTimer();
    }
  }
}

// Not a timed assertion: prints how long the upload takes against an ECU at the real
// line rate, next to what the line itself needs for the same bytes.
TEST_F(UploadTest, MeasuresTheUploadAgainstTheLineRate) {
  StartEcu(true);
  FillKnownCalibration();
  plat::test::UseFakeClock(false);
  const size_t lines = ExpectedUpload().size();

  const auto start = std::chrono::steady_clock::now();
  UploadAllToEcu(LauncherWindowNo);
  const auto written = std::chrono::steady_clock::now();
  ASSERT_TRUE(sim_.WaitForLineCount(lines, 20000));
  const auto received = std::chrono::steady_clock::now();

  const double bytes = static_cast<double>(sim_.ReceivedBytes().size());
  const auto ms = [](auto d) { return std::chrono::duration<double, std::milli>(d).count(); };
  std::printf("upload: %zu lines, %.0f bytes; written in %.1f ms, received in %.1f ms; "
              "line-rate limit at %d bytes/s: %.1f ms\n",
              lines, bytes, ms(written - start), ms(received - start),
              ecusim::kLineBytesPerSecond, bytes * 1000.0 / ecusim::kLineBytesPerSecond);
  OnConnectionTimer();
  EXPECT_FALSE(plat::IsWindow(EcuSendProgressWindowNo));
}

}  // namespace
}  // namespace k29
