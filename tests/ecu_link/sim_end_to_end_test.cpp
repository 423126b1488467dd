// The program's own serial layer, senders and receiver against the simulated ECU: a full
// read lands in the Calibration and the maps exactly as the ECU sent it, the live stream
// moves the LiveValues, every live kind lands in its members, and the statistics and the
// error list reach their tables and editor.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/calibration.h"
#include "core/map_catalogue.h"
#include "core/program_state.h"
#include "ecu-sim/ecu_sim.h"
#include "ecu_link/link_state.h"
#include "ecu_link/live_values.h"
#include "ecu_link/receiver.h"
#include "ecu_link/senders.h"
#include "ecu_link/serial_port.h"
#include "ecu_link/statistics_lines.h"
#include "live/live_state.h"
#include "live/live_window_steps.h"
#include "platform/test_hooks.h"
#include "support/ecu_port_lines.h"
#include "support/program_fixture.h"

namespace k29 {
namespace {

using test::ReceiveUntil;

// Connects the program's serial layer to a simulated ECU through a device path the simulator hands
// out, so the real open, send and receive code runs. The program's state is global, so SetUp has
// to reset it before the port opens and TearDown has to put back the hooks and flags it changed.
class EcuSimEndToEnd : public testing::ProgramTest {
 protected:
  // The order matters: the simulator must be running before its device path can be read, and the
  // path must be in the environment before the port is opened. Calibration, receiver, statistics
  // and live values are reset before that too, so nothing an earlier test left behind can satisfy
  // a check.
  void SetUp() override {
    ProgramTest::SetUp();
    savedHook_ = RunEcuLoadProgressWindowHook;
    RunEcuLoadProgressWindowHook = nullptr;  // no load window: the test drives the receiver
    ecusim::EcuSimOptions options;
    options.paced = false;
    ASSERT_TRUE(sim_.Start(options));
    // The variable name ends in 1 to match ComPortNumber = 1 below; changing one without the other
    // would leave the port pointing elsewhere.
    comEnv_ = std::make_unique<test::ScopedEnv>("K29_COM1", sim_.SlavePath());
    ClearCalibration();
    InitCalibrationPresets(Base());  // the fixed vehicle constants, as at start-up
    ResetEcuReceiver();
    ClearStatistics();
    Live = LiveValues{};
    ComPortNumber = 1;
    EcuBaudRate = 115200;
    BuildComPortStringTable();
    // A fatal check, because without an open port each later wait in the test would only run into
    // its timeout.
    ASSERT_EQ(OpenEcuPort(), 1);
    ASSERT_NE(EcuPortHandle, 0);
  }
  // The port is closed while the simulator still runs, and the environment entry is dropped only
  // after the simulator has stopped. The handle is tested first because the test closes the port
  // itself on its normal path.
  void TearDown() override {
    if (EcuPortHandle != 0) SerialClose(EcuPortHandle);
    TerminalEchoOn = ErrorListEchoOn = 0;
    UseToolkitEditors();
    RunEcuLoadProgressWindowHook = savedHook_;
    sim_.Stop();
    comEnv_.reset();
    ProgramTest::TearDown();
  }
  // Runs the receiver for `ms`, whatever arrives.
  void ReceiveFor(int ms) { ReceiveUntil([] { return false; }, ms); }

  // Stops the stream and takes in everything the ECU sent until then.
  void StopStreamAndDrain() {
    // The request alone is not enough: lines may still be queued after the ECU has seen it. The
    // steps wait for the ECU to log the command, then for its output queue to empty, then read a
    // little longer for bytes still between the two ends. Afterwards Live no longer changes under
    // the comparison.
    SendLiveDataStop();
    ASSERT_TRUE(sim_.WaitForLine("K29 stop", 2000));
    ASSERT_TRUE(ReceiveUntil([this] { return !sim_.Streaming() && sim_.OutputPending() == 0; }, 3000));
    ReceiveFor(150);
  }

  // The serial number has its own accessor in the simulator, so the tag "sno" is routed there and
  // the other tags go through Value. This lets the member loop treat both alike.
  int32_t SimLineValue(const std::string& tag) const {
    return tag == "sno" ? sim_.SerialNumber() : sim_.Value(tag);
  }

  ecusim::EcuSim sim_;
  std::unique_ptr<test::ScopedEnv> comEnv_;
  // Holds the load window hook found in SetUp so that TearDown can restore it for tests that do
  // use the window.
  void (*savedHook_)(int) = nullptr;
};

// Band seconds as the ECU's "1" and "2" lines give them: (low + high x 10000) / 4.63.
std::vector<int64_t> BandSeconds(const std::string& line1, const std::string& line2, int bands) {
  std::vector<int64_t> seconds;
  for (int k = 0; k < bands; ++k) {
    // A line is a three-character tag followed by five-digit fields without separators, so field k
    // starts at 3 + 5k: band 2 is read from position 13.
    const int64_t low = std::atoll(line1.substr(3 + 5 * k, 5).c_str());
    const int64_t high = std::atoll(line2.substr(3 + 5 * k, 5).c_str());
    // The sum is formed in 64 bits and rounded to the nearest second. For example low 463 and high
    // 0 give 100, while low 0 and high 1 give 10000 / 4.63 = 2159.8, so 2160.
    seconds.push_back(std::llround(static_cast<double>(low + high * 10000) / 4.63));
  }
  return seconds;
}

// The maximum is the tenth field, behind the nine bands of five digits, so it starts at position 3
// + 45 = 48. Only the "1" lines of the rpm, boost and speed tables are passed in, since the gear
// line has no such field.
int32_t LineMaximum(const std::string& line1) { return std::atoi(line1.substr(3 + 45, 5).c_str()); }

TEST_F(EcuSimEndToEnd, FullReadLiveStreamStatisticsAndErrorList) {
  // ---- The full read ----------------------------------------------------------------------
  SendGetDataRequest();
  // The lambda is polled while the receiver runs, so the wait ends as soon as the read completes;
  // 20 s is only the upper limit.
  ASSERT_TRUE(ReceiveUntil([] { return FullReadComplete == 1; }, 20000));
  EXPECT_EQ(TransferErrorCount, 0);
  EXPECT_TRUE(plat::test::AskedBoxes().empty()) << "no retry question";

  const auto fullRead = sim_.FullReadLines();
  std::set<std::string> sentTags;
  // The firmware line is plain text without a three-character tag; taking its first letters would
  // put a false tag into the set.
  for (const auto& line : fullRead)
    if (line.rfind("Firmware ", 0) != 0) sentTags.insert(line.substr(0, 3));

  // Every member whose tag the ECU sent holds the value of its line.
  size_t compared = 0;
  for (const CalibrationMember& m : CalibrationMembers()) {
    // Members without a tag, or whose tag was not part of this read, have no line to compare with
    // and are left out here. The count below keeps this skip from hiding a catalogue that matches
    // almost nothing.
    if (m.tag.empty() || !sentTags.count(std::string(m.tag))) continue;
    const std::string tag(m.tag);
    ++compared;
    if (m.kind == MemberKind::Text) {
      // Fatal because the next line dereferences the pointer.
      ASSERT_NE(m.textValue, nullptr) << tag;
      EXPECT_EQ(*m.textValue, sim_.Text(tag)) << tag;
    } else {
      EXPECT_EQ(MemberLineValue(m), SimLineValue(tag)) << tag << " (" << m.name << ")";
    }
  }
  // A lower bound that stops the loop from passing with few or no comparisons, for instance if the
  // tags on both sides no longer matched.
  EXPECT_GE(compared, 110u);
  // The option flags come out of the switch words.
  const std::map<int32_t, std::string> words = {{1, "sws"}, {2, "sw2"}, {3, "sw3"}};
  size_t flags = 0;
  for (const CalibrationMember& m : CalibrationMembers()) {
    if (m.kind != MemberKind::Flag || m.switchWord == 0) continue;
    ++flags;
    // Each flag is one bit of its switch word: with a word of 5, bits 0 and 2 give 1 and bit 1
    // gives 0. The expected value comes from the simulator's word, not from the program's copy, so
    // a wrongly stored word fails too.
    EXPECT_EQ(*m.intValue, (sim_.Value(words.at(m.switchWord)) >> m.bit) & 1) << m.name;
  }
  EXPECT_EQ(flags, kOptionFlagCount);

  // Every cell of every map and curve the ECU sent, the sensor pairs and the MAF curve.
  size_t cells = 0;
  for (const RecordDescriptor& r : MapCatalogue()) {
    const std::string tag(r.lineTag);
    // A sensor calibration arrives as two lines, tag plus "1" for the low point and tag plus "2"
    // for the high one, each carrying a value and its millivolts. It is compared point by point
    // and skips the cell comparison below.
    if (r.kind == RecordKind::SensorCalibration) {
      const auto low = sim_.Pair(tag + "1");
      const auto high = sim_.Pair(tag + "2");
      EXPECT_EQ(SensorLowValue(*r.map), low.first) << tag;
      EXPECT_EQ(SensorLowMv(*r.map), low.second) << tag;
      EXPECT_EQ(SensorHighValue(*r.map), high.first) << tag;
      EXPECT_EQ(SensorHighMv(*r.map), high.second) << tag;
      continue;
    }
    if (tag.empty() || sim_.CellCount(tag) == 0) continue;
    const auto values = RecordValues(r);
    // Fatal, because the loop below uses this count to index both sides.
    ASSERT_EQ(RecordCellCount(r), sim_.CellCount(tag)) << tag;
    // The line carries the value divided by the record's lineScale, so the simulator's cell is
    // multiplied back: with a scale of 10, a sent 12 must be stored as 120. The cell counter runs
    // along with the index to feed the lower bound after the loop.
    for (int i = 0; i < RecordCellCount(r); ++i, ++cells)
      EXPECT_EQ(values[i], sim_.Cell(tag, i) * r.lineScale) << tag << " cell " << i;
  }
  EXPECT_GT(cells, 2000u);
  for (int i = 0; i < kMafCurvePoints; ++i) EXPECT_EQ(MafCalibrationCurve[i], sim_.Cell("ldc", i)) << i;

  EXPECT_EQ(carName, sim_.Text("cad"));
  EXPECT_EQ(mapFileName, sim_.Text("mad"));
  EXPECT_EQ(mapDate, sim_.Text("mda"));
  EXPECT_EQ(mapTime, sim_.Text("mti"));
  EXPECT_EQ(firmwareText, sim_.Firmware());
  EXPECT_EQ(ecuSerialNumber, sim_.SerialNumber());
  EXPECT_GT(firmwareVersion, 21) << "the clock lines count";

  // ---- The live stream moves the LiveValues -----------------------------------------------
  ReceiveFor(300);
  const LiveValues first = Live;
  std::vector<LiveValues> samples;
  // Eight samples 200 ms apart cover about 1.6 s, which gives slowly changing values time to move.
  for (int i = 0; i < 8; ++i) {
    ReceiveFor(200);
    samples.push_back(Live);
  }
  const LiveValues later = Live;
  EXPECT_EQ(TransferErrorCount, 0) << "every live line has its length";
  for (auto [name, member] : std::vector<std::pair<const char*, int32_t LiveValues::*>>{
           {"engineRpm", &LiveValues::engineRpm},
           {"ecuTimeMs", &LiveValues::ecuTimeMs},
           {"lambdaMv", &LiveValues::lambdaMv},
           {"batteryMv", &LiveValues::batteryMv},
           {"knockMv", &LiveValues::knockMv},
           {"probePumpCurrent", &LiveValues::probePumpCurrent},
           {"injIntValue", &LiveValues::injIntValue},
           {"cylinderAccel1", &LiveValues::cylinderAccel1},
           {"waterTempMv", &LiveValues::waterTempMv},
       }) {
    // The set starts with the first reading and drops duplicates, so two entries mean the member
    // changed at least once. Checking the samples in between, and not just the last, still catches
    // a value that has returned to where it began.
    std::set<int32_t> seen = {first.*member};
    for (const LiveValues& v : samples) seen.insert(v.*member);
    EXPECT_GE(seen.size(), 2u) << name << " does not move";
  }
  EXPECT_GE(later.engineRpm, 800);
  EXPECT_LE(later.engineRpm, 7000);
  // A running engine's battery: the gauges and bars show 13.8 V.
  for (const LiveValues& v : samples) EXPECT_EQ(BatteryVolts(v.batteryMv), 138) << v.batteryMv;
  EXPECT_GT(later.ecuTimeMs, first.ecuTimeMs);
  for (int32_t mv : {later.waterTempMv, later.airTempMv, later.loadMv, later.tpsMv, later.boostMv,
                     later.itcTempMv, later.exhaustTempMv, later.altitudeMv, later.mafMv}) {
    EXPECT_GT(mv, 0);
    EXPECT_LE(mv, 5000);
  }
  EXPECT_EQ(later.activeMapSet, 1);
  EXPECT_EQ(later.mapSetA, 1);
  EXPECT_EQ(later.auxOutBit0, 1);
  EXPECT_NEAR(later.airPressure, 1013, 5);
  EXPECT_GT(later.odometer, 1234567 - 1);
  EXPECT_GT(later.fuelLevel, 0);
  EXPECT_GE(later.rpmErrorCount, 3);
  // The ECU's clock is the PC's.
  {
    // The PC time is taken after the last sample, so a small lag is expected; the 3 s tolerance
    // covers it as well as the whole-second resolution.
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    tm.tm_sec = later.ecuClockSecond;
    tm.tm_min = later.ecuClockMinute;
    tm.tm_hour = later.ecuClockHour;
    tm.tm_mday = later.ecuClockDay;
    // std::tm counts months from 0 and years from 1900, while the ECU sends months from 1 and
    // two-digit years: November 2025 arrives as 11 and 25 and becomes 10 and 125.
    tm.tm_mon = later.ecuClockMonth - 1;
    tm.tm_year = later.ecuClockYear + 100;
    // A negative value makes mktime decide itself whether daylight saving applies; a fixed 0 would
    // be an hour off in summer.
    tm.tm_isdst = -1;
    EXPECT_NEAR(static_cast<double>(std::mktime(&tm)), static_cast<double>(now), 3.0);
  }

  // ---- Statistics -----------------------------------------------------------------------------
  const auto before = sim_.StatisticLines();
  SendEcuCommand(EcuCommand::SendStatistic);
  // The gear pair stands last among the statistic lines, and its low part alone cannot exceed
  // 99999. A value above 300000 therefore shows that the high line has been combined as well.
  ASSERT_TRUE(ReceiveUntil([] { return StatisticsGearTable[4] > 300000; }, 5000));
  // The simulator's times may advance while the answer travels, so an exact match cannot be
  // demanded. Snapshots from before and after the request form the lower and upper bound for each
  // band.
  const auto after = sim_.StatisticLines();
  ASSERT_EQ(before.size(), 8u);
  ASSERT_EQ(after.size(), 8u);
  const std::array<int32_t, 11>* tables[] = {&StatisticsRpmTable, &StatisticsBoostTable,
                                             &StatisticsSpeedTable, &StatisticsGearTable};
  for (int t = 0; t < 4; ++t) {
    // The gear table has six bands and no maximum; the other three have nine bands with the
    // maximum at index 9.
    const int bands = t == 3 ? 6 : 9;
    const auto low = BandSeconds(before[2 * t], before[2 * t + 1], bands);
    const auto high = BandSeconds(after[2 * t], after[2 * t + 1], bands);
    for (int k = 0; k < bands; ++k) {
      EXPECT_GE((*tables[t])[k], low[k]) << before[2 * t].substr(0, 3) << " band " << k;
      EXPECT_LE((*tables[t])[k], high[k]) << before[2 * t].substr(0, 3) << " band " << k;
    }
    if (t < 3) {
      EXPECT_EQ((*tables[t])[9], LineMaximum(after[2 * t])) << "maximum " << t;
    }
  }
  EXPECT_EQ(StatisticsRpmTable[9], 7450);
  EXPECT_EQ(StatisticsSpeedTable[9], 2345);
  EXPECT_EQ(TransferErrorCount, 0) << "every statistics line has its length";

  // Reset, then a second's worth of idling.
  SendEcuCommand(EcuCommand::ResetStatistic);
  ASSERT_TRUE(sim_.WaitForLine("Reset Statistic", 2000));
  ReceiveFor(600);
  // The old table still holds a maximum of 7450. Without clearing it, the wait below would be
  // satisfied before the new answer arrived.
  ClearStatistics();
  SendEcuCommand(EcuCommand::SendStatistic);
  ASSERT_TRUE(ReceiveUntil([] { return StatisticsRpmTable[9] > 0; }, 5000));
  // The maximum comes with the first rpm line, while the bands are still raw counts. Reading on
  // lets the second line arrive and turn them into seconds before they are added up.
  ReceiveFor(200);
  int64_t rpmSeconds = 0;
  for (int k = 0; k < 9; ++k) rpmSeconds += StatisticsRpmTable[k];
  EXPECT_LE(rpmSeconds, 2);
  EXPECT_LT(StatisticsRpmTable[9], 7450);

  // ---- Every live kind in its members ----------------------------------------------------------
  struct Pin {
    const char* tag;
    // The values the simulator is told to send under this tag, in line order.
    std::vector<int32_t> fields;
    // Members that must hold these values afterwards. A field may be left out, as with e02, or two
    // fields may be joined into one member, as with f03.
    std::vector<std::pair<int32_t LiveValues::*, int32_t>> expect;
  };
  using L = LiveValues;
  // Most fields go straight into one member, but some are combined: f03 gives 123 x 10000 + 4567 =
  // 1234567, f05 gives 1 x 10000 + 2345 = 12345, and lf1 gives 12 x 1000 + 345 = 12345. The words
  // are split into bits: aux output 128 is bit 7 alone, which sets fan1 and leaves auxOutBit0 at
  // 0, and ser 1280 is 1024 + 256, two bits for two sensor errors. Tags that share a member must
  // be pinned to agreeing values, or the result would depend on which came last.
  const std::vector<Pin> pins = {
      {"i01", {1234, 2345}, {{&L::injMapValue, 1234}, {&L::injCalcTime, 2345}}},
      {"i02", {123, 456}, {{&L::i02Field1, 123}, {&L::i02Field2, 456}}},
      {"i03", {1111, 2222}, {{&L::injWarmUpEffPercent, 1111}, {&L::injWarmUpPercent, 2222}}},
      {"i04", {33, 44}, {{&L::injWaterCorrPercent, 33}, {&L::injExhaustCorrPercent, 44}}},
      {"i05", {-12, 34}, {{&L::injLambdaCorr, -12}, {&L::injAccelCorr, 34}}},
      {"i06", {1450, 25}, {{&L::injTime, 1450}, {&L::injPostStartPercent, 25}}},
      {"i07", {5, 48}, {{&L::injColdAccelPercent, 5}, {&L::ecuTemp, 48}}},
      {"i08", {850, 1020}, {{&L::reqFuel, 850}, {&L::injMapTime, 1020}}},
      {"i09", {11800, 99}, {{&L::airDensity, 11800}}},
      {"u01", {150, 80}, {{&L::probePumpCurrent, 150}, {&L::probeResistance, 80}}},
      {"u02", {120, 60}, {{&L::probeHeaterCurrent, 120}, {&L::probeHeaterPwm, 60}}},
      {"g01", {-5, 28}, {{&L::ignMapValue, -5}, {&L::ignTime, 28}}},
      {"g02", {12, 34}, {{&L::g02Field1, 12}, {&L::g02Field2, 34}}},
      {"g04", {3, -4}, {{&L::ignWaterCorr, 3}, {&L::ignBoostCorr, -4}}},
      {"g05", {-30, -12}, {{&L::ignDecel, -30}, {&L::ignRev, -12}}},
      {"g06", {-2, 7}, {{&L::ignAirCorr, -2}}},
      {"g07", {-6, -3}, {{&L::ignLaunch, -6}, {&L::ignSpin, -3}}},
      {"g08", {21, 301}, {{&L::cylinderIgnTime1, 21}, {&L::cylinderKnock1, 301}}},
      {"g09", {22, 302}, {{&L::cylinderIgnTime2, 22}, {&L::cylinderKnock2, 302}}},
      {"g10", {23, 303}, {{&L::cylinderIgnTime3, 23}, {&L::cylinderKnock3, 303}}},
      {"g11", {24, 304}, {{&L::cylinderIgnTime4, 24}, {&L::cylinderKnock4, 304}}},
      {"g12", {25, 305}, {{&L::cylinderIgnTime5, 25}, {&L::cylinderKnock5, 305}}},
      {"b01", {180, 210}, {{&L::boostPwmMapValue, 180}, {&L::targetBoost, 210}}},
      {"b02", {220, 15}, {{&L::boostMapValue, 220}, {&L::tpsAccel, 15}}},
      {"b04", {-5, -9}, {{&L::boostWaterCorr, -5}, {&L::boostAirCorr, -9}}},
      {"b05", {1, 240}, {{&L::boostErrorFlag, 1}, {&L::rpmAccel, 240}}},
      {"c20", {11, 12}, {{&L::liveIndexWaterCurves, 11}, {&L::liveIndexAirCurves, 12}}},
      {"c21", {13, 9}, {{&L::liveIndexExhaustCurve, 13}, {&L::liveIndexCurve12, 9}}},
      {"c22", {147, 55}, {{&L::liveCellMain, 147}, {&L::liveCellBoostTps, 55}}},
      {"c23", {14, 8}, {{&L::liveIndexCurve16, 14}, {&L::liveIndexCurve10, 8}}},
      {"c24", {15, 3}, {{&L::liveIndexBoostCurve, 15}, {&L::liveIndexAccelCurves, 3}}},
      {"c25", {148, 149}, {{&L::liveCellAux1, 148}, {&L::liveCellAux2, 149}}},
      {"ad0", {1900, 2725}, {{&L::waterTempMv, 1900}, {&L::airTempMv, 2725}}},
      {"ad1", {3100, 4300}, {{&L::loadMv, 3100}, {&L::tpsMv, 4300}}},
      {"ad3", {3500, 520}, {{&L::boostMv, 3500}, {&L::knockMv, 520}}},
      {"ad4", {1392, 2600}, {{&L::batteryMv, 1392}, {&L::itcTempMv, 2600}}},
      {"ad6", {870, 1500}, {{&L::lambdaMv, 870}, {&L::exhaustTempMv, 1500}}},
      {"ad7", {1700, 4200}, {{&L::altitudeMv, 1700}, {&L::mafMv, 4200}}},
      {"e01", {12345, 678}, {{&L::rpmErrorCount, 12345}, {&L::ignErrorCount, 678}}},
      {"e02", {1, 2}, {}},
      {"l01", {121, 125}, {{&L::afr, 121}, {&L::targetAfr, 125}}},
      {"l02", {-4, 12}, {{&L::lambdaDiff, -4}, {&L::boostDiff, 12}}},
      {"k01", {7, 150}, {{&L::knockCount, 7}, {&L::knockCellIndex, 150}, {&L::knockEvent, 1}}},
      {"k02", {45, 90}, {{&L::knockAverage, 45}, {&L::knockPeak, 90}}},
      {"p01", {55, 66}, {{&L::idlePwm, 55}, {&L::boostPwm, 66}}},
      // 3000 rpm in third gear: 73.0 km/h.
      {"r01", {3000, 900}, {{&L::engineRpm, 3000}, {&L::targetRpm, 900}, {&L::gearSpeed, 730}}},
      {"r02", {2000, 3}, {{&L::rpmCount, 2000}, {&L::gear, 3}}},
      {"a02", {77, 88}, {{&L::aux1Pwm, 77}, {&L::aux2Pwm, 88}}},
      {"a03", {1013, 12345}, {{&L::airPressure, 1013}, {&L::syncGlitchCount, 12345}}},
      {"v01", {11111, 22222}, {{&L::v0Value, 11111}, {&L::v1Value, 22222}}},
      {"v02", {33333, 44444}, {{&L::v2Value, 33333}, {&L::v3Value, 44444}}},
      {"v03", {55555, 66666}, {{&L::v4Value, 55555}, {&L::v5Value, 66666}}},
      {"f01", {123, 730}, {{&L::fuelPerHour, 123}, {&L::vehicleSpeed, 730}}},
      {"f02", {1, 45}, {{&L::fuelPump, 1}, {&L::fuelLevel, 45}}},
      {"f03", {123, 4567}, {{&L::odometer, 1234567}}},
      {"f04", {85, 3}, {{&L::fuelPer100Km, 85}, {&L::gearIndex, 3}}},
      {"f05", {1, 2345}, {{&L::tripDistance, 12345}}},
      {"rt0", {56, 34}, {{&L::ecuClockSecond, 56}, {&L::ecuClockMinute, 34}}},
      {"rt1", {12, 24}, {{&L::ecuClockHour, 12}, {&L::ecuClockDay, 24}}},
      {"rt2", {11, 25}, {{&L::ecuClockMonth, 11}, {&L::ecuClockYear, 25}}},
      {"lf1", {12, 345}, {{&L::ecuTimeMs, 12345}}},
      {"zyd",
       {1, 2, 3, 4, 5},
       {{&L::cylinderAccel1, 1},
        {&L::cylinderAccel2, 2},
        {&L::cylinderAccel3, 3},
        {&L::cylinderAccel4, 4},
        {&L::cylinderAccel5, 5}}},
      {"int", {321}, {{&L::injIntValue, 321}}},
      {"mpf", {2}, {{&L::activeMapSet, 2}}},
      // Second writers of fuelLevel, knockCount and idlePwm agree with the first.
      {"fue", {45}, {{&L::fuelLevel, 45}}},
      {"knc", {7}, {{&L::knockCount, 7}}},
      {"ipw", {55}, {{&L::idlePwm, 55}}},
      {"aux",
       {1, 128},
       {{&L::auxInWord, 1},
        {&L::auxOutWord, 128},
        {&L::mapSetA, 1},
        {&L::aux1In, 0},
        {&L::fan1, 1},
        {&L::fan2, 0},
        {&L::shiftLight, 0},
        {&L::auxOutBit0, 0}}},
      {"ser",
       {1280},
       {{&L::sensorErrorWord, 1280},
        {&L::syncSensorError, 1},
        {&L::itcSensorError, 1},
        {&L::waterSensorError, 0}}},
  };
  EXPECT_EQ(pins.size(), 69u) << "every live kind";
  for (const Pin& p : pins) sim_.SetLive(p.tag, p.fields);
  const uint64_t sentBefore = sim_.LiveLinesSent();
  // Waits for three lines per kind, 207 in all, so that older values are overwritten. The repeats
  // also matter for gearSpeed, which needs a gear that the r01 line itself does not carry.
  ASSERT_TRUE(ReceiveUntil([&] { return sim_.LiveLinesSent() >= sentBefore + 3 * pins.size(); }, 10000));
  StopStreamAndDrain();
  EXPECT_EQ(TransferErrorCount, 0);
  for (const Pin& p : pins) {
    // Checked only once the stream has stopped, so the members of different tags belong to the
    // same pinned state.
    for (const auto& [member, value] : p.expect) EXPECT_EQ(Live.*member, value) << p.tag;
  }

  // ---- The error list ------------------------------------------------------------------------
  static std::vector<std::string> listed;
  // The list is static because the hook is a plain function pointer: the lambda may not capture,
  // but it can reach a static. A static outlives the test body, so it is emptied first in case the
  // test runs again in the same process.
  listed.clear();
  InsertEditorLineAtTop = [](int gadget, const std::string& text) {
    if (gadget == kErrorListEditorGadget) listed.push_back(text);
  };
  ErrorListEchoOn = 1;
  TerminalLineNumber = 0;
  // Drops what is left in the line buffer so the first error line does not get joined to an old
  // fragment.
  ClearEcuLineBuffer();
  SendEcuCommand(EcuCommand::SendErrorList);
  const auto errors = sim_.ErrorLines();
  ASSERT_EQ(errors.size(), 3u);
  ASSERT_TRUE(ReceiveUntil([&] { return listed.size() >= errors.size(); }, 3000));
  // Reads a little longer than needed, so a surplus or repeated line would show up in the exact
  // count that follows.
  ReceiveFor(100);
  ASSERT_EQ(listed.size(), errors.size());
  // The editor receives the text without its three-character tag, in the order the ECU sent it.
  for (size_t i = 0; i < errors.size(); ++i) EXPECT_EQ(listed[i], errors[i].substr(3)) << i;
  EXPECT_EQ(TerminalLineNumber, 3);
  EXPECT_EQ(TransferErrorCount, 0);

  SendEcuCommand(EcuCommand::ClearErrorList);
  // The command is seen in the simulator's log before its error count is read, since sending
  // returns without an answer to wait for.
  ASSERT_TRUE(sim_.WaitForLine("clear ERROR", 2000));
  EXPECT_EQ(sim_.ErrorCount(), 0u);
  ErrorListEchoOn = 0;
  UseToolkitEditors();

  // Closing also sets the handle to 0, which is what keeps TearDown from closing the port a second
  // time.
  SerialClose(EcuPortHandle);
  EXPECT_EQ(EcuPortHandle, 0);
}

}  // namespace
}  // namespace k29
