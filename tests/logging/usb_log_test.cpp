// The UsbLogFile reader: every code's fields, the code rules, the knock peak, the opening
// steps on a hand-made file, on the simulated ECU's own log and on files too short.
#include "logging/usb_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "core/calibration.h"
#include "core/text_rules.h"
#include "ecu-sim/usb_logger.h"
#include "ecu_link/link_state.h"
#include "ecu_link/live_values.h"
#include "logging/log_file.h"
#include "logging/log_file_io.h"
#include "support/test_files.h"
#include "support/program_fixture.h"

namespace k29 {
namespace {

using test::WriteBytes;

using L = LiveValues;
using Member = int32_t L::*;

// `member` is a pointer to a field of LiveValues, so a table row can name the field it means and
// the test reads it from the global with `Live.*member`.
struct Expect {
  Member member;
  int32_t value;
};

// One line per code, each field a value of its own, worked out from the field table.
struct CodeCase {
  // Given to ParseUsbLogLine as it stands, code included and without a line end.
  const char* line;
  // Only the members listed here are compared, so a line may carry fields that its case leaves
  // out, as "AL" does after its first.
  std::vector<Expect> expect;
};

// Fields have fixed widths and no separators. "AA00012345005123499" splits into 00012345, 005 and
// 1234, and the 99 left over belongs to no field. A minus sign takes up one place of the width:
// "AO0100-0200003-004" gives 100, -20, 3 and -4. "AG" appears twice to show its last field, one
// digit wide, first absent (read as 0) and then present.
const CodeCase kCodeCases[] = {
    {"AA00012345005123499",
     {{&L::ecuTimeMs, 12345}, {&L::cylinderIgnTime5, 5}, {&L::cylinderKnock5, 1234}}},
    {"AB0101020203036789",
     {{&L::injTime, 101}, {&L::ignTime, 202}, {&L::injLambdaCorr, 303}, {&L::engineRpm, 6789}}},
    {"AC1111222233334444",
     {{&L::tpsMv, 1111}, {&L::lambdaMv, 2222}, {&L::boostMv, 3333}, {&L::loadMv, 4444}}},
    {"AD123456789012345678",
     {{&L::liveCellMain, 123}, {&L::liveCellBoostTps, 45}, {&L::liveIndexAccelCurves, 6},
      {&L::liveIndexBoostCurve, 78}, {&L::liveIndexCurve10, 90}, {&L::liveIndexCurve16, 12},
      {&L::liveCellAux1, 345}, {&L::liveCellAux2, 678}}},
    {"AE011011102202220333",
     {{&L::cylinderIgnTime1, 11}, {&L::cylinderKnock1, 111}, {&L::cylinderIgnTime2, 22},
      {&L::cylinderKnock2, 222}, {&L::vehicleSpeed, 333}}},
    {"AF03303330440444055",
     {{&L::cylinderIgnTime3, 33}, {&L::cylinderKnock3, 333}, {&L::cylinderIgnTime4, 44},
      {&L::cylinderKnock4, 444}, {&L::rpmCount, 55}}},
    {"AG1112223334445555",
     {{&L::boostPwm, 111}, {&L::idlePwm, 222}, {&L::boostPwmMapValue, 333},
      {&L::targetBoost, 444}, {&L::ignMapValue, 5555}, {&L::liveIndexCurve16, 0}}},
    {"AG11122233344455551",
     {{&L::ignMapValue, 5555}, {&L::liveIndexCurve16, 1}}},
    {"AH34567-12301230456",
     {{&L::activeMapSet, 3}, {&L::gear, 4}, {&L::boostMapValue, 567}, {&L::tpsAccel, -123},
      {&L::injAccelCorr, 123}, {&L::i02Field1, 456}}},
    {"AI147123425836",
     {{&L::afr, 147}, {&L::injCalcTime, 1234}, {&L::injMapValue, 258}, {&L::g02Field1, 36}}},
    {"AJ1000200030004000",
     {{&L::waterTempMv, 1000}, {&L::itcTempMv, 2000}, {&L::airTempMv, 3000},
      {&L::batteryMv, 4000}}},
    {"AK101230123147",
     {{&L::fuelPump, 1}, {&L::injWarmUpEffPercent, 123}, {&L::injWarmUpPercent, 123},
      {&L::targetAfr, 147}}},
    {"AL0800111122223333", {{&L::exhaustTemp, 800}}},
    {"AM0101020203034321",
     {{&L::injPostStartPercent, 101}, {&L::injColdAccelPercent, 202}, {&L::ecuTemp, 303},
      {&L::exhaustTempMv, 4321}}},
    {"AN12342345345456",
     {{&L::probeHeaterCurrent, 1234}, {&L::probePumpCurrent, 2345}, {&L::probeResistance, 345},
      {&L::probeHeaterPwm, 456}}},
    {"AO0100-0200003-004",
     {{&L::injWaterCorrPercent, 100}, {&L::injExhaustCorrPercent, -20}, {&L::ignAirCorr, 3},
      {&L::ignBoostCorr, -4}}},
    {"AP0011002200330044",
     {{&L::ignWaterCorr, 11}, {&L::ignBoostCorr, 22}, {&L::boostWaterCorr, 33},
      {&L::boostAirCorr, 44}}},
    {"AQ12345678",
     {{&L::liveIndexAirCurves, 12}, {&L::liveIndexWaterCurves, 34},
      {&L::liveIndexExhaustCurve, 56}, {&L::liveIndexCurve12, 78}}},
};

// The member of each field of each code, in field order, named from the field table
// (nullptr: the field is parsed and discarded).
const std::pair<const char*, std::vector<Member>> kFieldMembers[] = {
    {"AA", {&L::ecuTimeMs, &L::cylinderIgnTime5, &L::cylinderKnock5}},
    {"AB", {&L::injTime, &L::ignTime, &L::injLambdaCorr, &L::engineRpm}},
    {"AC", {&L::tpsMv, &L::lambdaMv, &L::boostMv, &L::loadMv}},
    {"AD", {&L::liveCellMain, &L::liveCellBoostTps, &L::liveIndexAccelCurves, &L::liveIndexBoostCurve,
            &L::liveIndexCurve10, &L::liveIndexCurve16, &L::liveCellAux1, &L::liveCellAux2}},
    {"AE", {&L::cylinderIgnTime1, &L::cylinderKnock1, &L::cylinderIgnTime2, &L::cylinderKnock2, &L::vehicleSpeed}},
    {"AF", {&L::cylinderIgnTime3, &L::cylinderKnock3, &L::cylinderIgnTime4, &L::cylinderKnock4, &L::rpmCount}},
    {"AG", {&L::boostPwm, &L::idlePwm, &L::boostPwmMapValue, &L::targetBoost, &L::ignMapValue,
            &L::liveIndexCurve16}},
    {"AH", {&L::activeMapSet, &L::gear, &L::boostMapValue, &L::tpsAccel, &L::injAccelCorr, &L::i02Field1}},
    {"AI", {&L::afr, &L::injCalcTime, &L::injMapValue, &L::g02Field1}},
    {"AJ", {&L::waterTempMv, &L::itcTempMv, &L::airTempMv, &L::batteryMv}},
    {"AK", {&L::fuelPump, &L::injWarmUpEffPercent, &L::injWarmUpPercent, &L::targetAfr}},
    {"AL", {&L::exhaustTemp, nullptr, nullptr, nullptr}},
    {"AM", {&L::injPostStartPercent, &L::injColdAccelPercent, &L::ecuTemp, &L::exhaustTempMv}},
    {"AN", {&L::probeHeaterCurrent, &L::probePumpCurrent, &L::probeResistance, &L::probeHeaterPwm}},
    {"AO", {&L::injWaterCorrPercent, &L::injExhaustCorrPercent, &L::ignAirCorr, &L::ignBoostCorr}},
    {"AP", {&L::ignWaterCorr, &L::ignBoostCorr, &L::boostWaterCorr, &L::boostAirCorr}},
    {"AQ", {&L::liveIndexAirCurves, &L::liveIndexWaterCurves, &L::liveIndexExhaustCurve, &L::liveIndexCurve12}},
};

// Gives a pointer into the static table, which stays valid for the whole run, or nullptr for a
// code the table lacks; the caller has to check for that before using it.
const std::vector<Member>* FieldMembersOf(const std::string& code) {
  // The binding has to be a reference: with a copy, the address returned below would point into a
  // loop variable that is gone after the return.
  for (const auto& [c, members] : kFieldMembers) {
    // `code` is a std::string, so this compares the text and not the addresses of two literals.
    if (code == c) return &members;
  }
  return nullptr;
}

// The reader works on globals (Live, LogFile1, the usbLog values), so the fixture clears those
// that would carry one test's result into the next.
class UsbLogTest : public testing::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    Live = LiveValues{};
    path = Base() + "usb.log";
  }
  void TearDown() override {
    // Some tests end with the log still open, and a failed ASSERT leaves a test before its own
    // Close, so the file is closed here.
    LogFile1.Close();
    Live = LiveValues{};
    // OpenUsbLog sets this flag to 1, so it is put back for whatever test runs next.
    UsbLogPlaying = 0;
    EcuHasClock = 0;
    ProgramTest::TearDown();
  }
  std::string path;
};

TEST_F(UsbLogTest, EveryCodeFillsItsMembers) {
  for (const CodeCase& c : kCodeCases) {
    SCOPED_TRACE(c.line);
    // Cleared for each line, so that a value found below can only come from the line just parsed
    // and not from an earlier one.
    Live = LiveValues{};
    ParseUsbLogLine(c.line);
    for (const Expect& e : c.expect) EXPECT_EQ(Live.*e.member, e.value);
  }
}

// engineRpm serves as the probe because it is the last field of "AB", behind three fields of four
// characters. It starts at 7, which tells two outcomes apart: 7 afterwards means the line was
// ignored, 0 means the code was recognised but the field was empty.
TEST_F(UsbLogTest, CodeRulesAndFieldReading) {
  struct Case {
    const char* line;
    int32_t expectedRpm;  // engineRpm after the line, from 7
  };
  const Case cases[] = {
      {"ab0101020203036789", 7},        // lower-case code: not recognised
      {" AB0101020203036789", 7},       // leading blank: not recognised
      {"XAB0101020203036789", 7},       // code not at the very start
      {"AB0101020203036ab789", 6789},   // every occurrence of the code goes, in any case
      {"AB010102020303 +42", 42},       // blanks and a sign
      {"AB010102020303\t-42x", -42},      // a tab, digits up to the first other character
      {"AB010102020303", 0},            // missing field
      {"AB", 0},
      {"", 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Set again for each case, since the case before may have left another value and "ignored"
    // could then not be recognised.
    Live.engineRpm = 7;
    ParseUsbLogLine(c.line);
    EXPECT_EQ(Live.engineRpm, c.expectedRpm);
  }
  // Seven letters hold three pairs whatever their case; those go, and the odd seventh stays in
  // front of the 1.
  EXPECT_EQ(RemoveCodeIgnoringCase("AAaAaaA1", "AA"), "A1");
  EXPECT_EQ(RemoveCodeIgnoringCase("BC0000012", "BC"), "0000012");
}

// Ten lines of a record; `knock` gives cylinders 1..5.
std::string RecordLines(int32_t timeMs, int32_t peak, const int32_t knock[5], bool apLast) {
  // Room enough for the longest formatted line: even with two numbers of eleven characters, the
  // "AE" line needs 34 characters and the terminating zero.
  char buf[64];
  std::string out;
  // Each line ends in CR LF, two bytes that the record sizes and tail offsets in the tests below
  // include.
  auto line = [&](const std::string& l) { out += l + "\r\n"; };
  // Padding keeps the line's length the same for different times, which lets record n be found at
  // a multiple of the record size. Cylinder 5, knock[4], travels in this line with the time; the
  // other four are in "AE" and "AF".
  std::snprintf(buf, sizeof buf, "AA%08d020%04d", timeMs, knock[4]);
  line(buf);
  line("AB0101020203036789");
  std::snprintf(buf, sizeof buf, "AE010%04d020%04d0300", knock[0], knock[1]);
  line(buf);
  std::snprintf(buf, sizeof buf, "AF030%04d040%04d055", knock[2], knock[3]);
  line(buf);
  line("AC1111222233334444");
  line("AQ12345678");
  line("AJ1000200030004000");
  // Both codes feed ignBoostCorr, "AO" with -4 and "AP" with 22, so swapping the two lines shows
  // which one prevails.
  line(apLast ? "AO0100-0200003-004" : "AP0011002200330044");
  line(apLast ? "AP0011002200330044" : "AO0100-0200003-004");
  line("ZZ" + std::to_string(peak));  // unknown code: skipped
  return out;
}

TEST_F(UsbLogTest, RecordOrderAndKnockPeak) {
  struct Case {
    int32_t peak;
    int32_t knock[5];
    int32_t expected;
  };
  // The old peak falls to 80 % and is then raised to the highest of the five cylinders. 100 falls
  // to 80: a knock of 95 lifts it, one of 79 does not. -7 gives -5.6, cut towards zero to -5, and
  // all the cylinders lie below that. 1000 falls to 800 and cylinder 5 lifts it to 950.
  const Case cases[] = {
      {100, {10, 20, 95, 30, 40}, 95},  // 80, raised to cylinder 3
      {100, {79, 10, 0, 5, 1}, 80},
      {-7, {-10, -20, -30, -40, -50}, -5},
      {1000, {900, 850, 801, 799, 950}, 950},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.peak);
    const std::string bytes = RecordLines(1000, c.peak, c.knock, false);
    WriteBytes(path, bytes);
    ASSERT_TRUE(LogFile1.OpenRead(path));
    Live = LiveValues{};
    // Set after the clearing above, because the reader starts from the peak that Live holds before
    // the record.
    Live.knockPeak = c.peak;
    ReadUsbLogRecord();
    EXPECT_EQ(Live.knockPeak, c.expected);
    EXPECT_EQ(Live.ecuTimeMs, 1000);
    EXPECT_EQ(Live.ignBoostCorr, -4) << "the line parsed later wins";
    // One call takes all ten lines, the unknown one included; a line left over would shift the
    // start of the next record.
    EXPECT_TRUE(LogFile1.AtEnd());
    LogFile1.Close();
  }
  // "AO" after "AP": AO's value stands.
  const int32_t knock[5] = {0, 0, 0, 0, 0};
  // With `true` the "AP" line comes last, so its second field, 0022, replaces the -4 that "AO" had
  // set.
  WriteBytes(path, RecordLines(1000, 0, knock, true));
  ASSERT_TRUE(LogFile1.OpenRead(path));
  ReadUsbLogRecord();
  EXPECT_EQ(Live.ignBoostCorr, 22);
}

// A hand-made file: 8 bytes (a CR and a LF among them), the title, lines 2-9, three
// records, the tail lines.
std::string HandMadeUsbLog(const std::string& mapLine) {
  // The length must be given: without it the string would end at the first zero byte, after one
  // character.
  std::string out("\x0d\x00\x0a\x00\x01\x02\x03\x04", 8);
  out += "K_29 USB Log File\r\nline 2\r\nline 3\r\nMy Car\r\nline 5\r\n" + mapLine +
         "\r\n7\r\n8\r\n9\r\n";
  const int32_t knock[5] = {1, 2, 3, 4, 5};
  // The steps are uneven, 100 and then 150 ms, so the expected duration of 250 is no multiple of
  // one step.
  for (int32_t t : {20000, 20100, 20250}) out += RecordLines(t, 0, knock, false);
  out += "AA00020250\r\n";                          // 12 bytes, 38 before the end
  out += "BC00000003" + std::string(14, ' ') + "\r\n";  // 26 bytes
  return out;
}

TEST_F(UsbLogTest, OpeningStepsOnAHandMadeFile) {
  WriteBytes(path, HandMadeUsbLog("stage2.map"));
  ASSERT_TRUE(LogFile1.OpenRead(path));
  // This and the index below start with values that OpenUsbLog has to replace, so a step it left
  // out would show.
  EcuHasClock = 1;
  usbLogRecordIndex = 9;
  OpenUsbLog();
  EXPECT_EQ(EcuHasClock, 0);
  EXPECT_EQ(UsbLogPlaying, 1);
  EXPECT_EQ(logCarName, "My Car");
  EXPECT_EQ(usbLogMapFileName, "stage2.map");
  const int64_t headerEnd = 8 + std::string("K_29 USB Log File\r\nline 2\r\nline 3\r\nMy Car\r\nline 5\r\n"
                                            "stage2.map\r\n7\r\n8\r\n9\r\n").size();
  EXPECT_EQ(usbLogFirstRecordPos, headerEnd);
  const int32_t knock[5] = {1, 2, 3, 4, 5};
  EXPECT_EQ(logRecordSize, static_cast<int64_t>(RecordLines(20000, 0, knock, false).size()));
  EXPECT_EQ(usbLogStartMs, 20000);
  EXPECT_EQ(loadedLogDurationMs, 250);
  EXPECT_EQ(usbLogRecordCount, 3);
  EXPECT_EQ(usbLogRecordIndex, 0);
  // Opening ends at the first record, so the reads below need no seek of their own.
  EXPECT_EQ(LogFile1.Position(), usbLogFirstRecordPos);
  for (int32_t t : {20000, 20100, 20250}) {
    ReadUsbLogRecord();
    EXPECT_EQ(Live.ecuTimeMs, t);
  }
}

TEST_F(UsbLogTest, MapFileLineBecomesANameOnlyWhenPlain) {
  struct Case {
    const char* line;
    const char* name;
  };
  // Blanks around a plain name are trimmed. A line with a path in it, or with nothing but blanks,
  // becomes a single space.
  const Case cases[] = {
      {"stage2.map", "stage2.map"}, {"  stage2.map  ", "stage2.map"}, {"../../etc/passwd", " "},
      {"c:\\maps\\a.map", " "},     {"", " "},                      {"   ", " "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    WriteBytes(path, HandMadeUsbLog(c.line));
    ASSERT_TRUE(LogFile1.OpenRead(path));
    // The name of the map in use is set first to show that opening a log leaves it alone.
    mapFileName = "current.map";
    OpenUsbLog();
    EXPECT_EQ(usbLogMapFileName, c.name);
    EXPECT_EQ(mapFileName, "current.map");
    LogFile1.Close();
  }
}

TEST_F(UsbLogTest, ShortFilesAndNegativeCounts) {
  // 20 bytes: no tail lines at all.
  WriteBytes(path, std::string(8, '\0') + "K_29 USB Log");
  ASSERT_TRUE(LogFile1.OpenRead(path));
  // Leftovers of an earlier log: a file too short for the tail lines must give 0 and not keep
  // these.
  loadedLogDurationMs = 5;
  usbLogRecordCount = 5;
  OpenUsbLog();
  EXPECT_EQ(loadedLogDurationMs, 0);
  EXPECT_EQ(usbLogRecordCount, 0);
  EXPECT_EQ(logCarName, "");
  ReadUsbLogRecord();  // reads empty lines, changes nothing
  EXPECT_EQ(Live.ecuTimeMs, 0);
  LogFile1.Close();

  // 30 bytes: a count line but no duration line.
  WriteBytes(path, std::string(4, 'x') + "BC00000009" + std::string(14, ' ') + "\r\n");
  ASSERT_TRUE(LogFile1.OpenRead(path));
  OpenUsbLog();
  // The count line is the last 26 bytes and fits into 30; the duration line would start 38 bytes
  // before the end, ahead of the file's start.
  EXPECT_EQ(usbLogRecordCount, 9);
  EXPECT_EQ(loadedLogDurationMs, 0);
  LogFile1.Close();

  std::string bytes = HandMadeUsbLog("a.map");
  // The new line is also 26 bytes long, so the line before it keeps its distance from the end and
  // only the count changes, to -3, which is read as 0.
  bytes.replace(bytes.size() - 26, 26, "BC-0000003" + std::string(14, ' ') + "\r\n");
  WriteBytes(path, bytes);
  ASSERT_TRUE(LogFile1.OpenRead(path));
  OpenUsbLog();
  EXPECT_EQ(usbLogRecordCount, 0);
}

TEST_F(UsbLogTest, ReadsTheSimulatedEcusOwnLog) {
  ecusim::UsbLogContent content;
  content.carName = "Sim Quattro";
  content.mapFileName = "sim_stage1.map";
  content.records = ecusim::UsbLogRecordsFromModel(40, 7000, 100);
  ASSERT_TRUE(ecusim::WriteUsbLogFile(path, content));

  ASSERT_TRUE(LogFile1.OpenRead(path));
  // The first 8 bytes share a line with the title. Reading that line moves the position, so
  // OpenUsbLog is then called on a file that is not at its start.
  ASSERT_EQ(LogFile1.ReadLine().substr(8), kUsbLogFileTitle);
  OpenUsbLog();
  EXPECT_EQ(logCarName, "Sim Quattro");
  EXPECT_EQ(usbLogMapFileName, "sim_stage1.map");
  EXPECT_EQ(usbLogStartMs, 7000);
  // Forty records 100 ms apart have 39 gaps between them.
  EXPECT_EQ(loadedLogDurationMs, 39 * 100);
  EXPECT_EQ(usbLogRecordCount, 40);
  for (int n = 0; n < 40; ++n) {
    SCOPED_TRACE(n);
    // Stops the test at the first record that starts in the wrong place, as the ones after it
    // would be read out of step too.
    ASSERT_EQ(LogFile1.Position(), usbLogFirstRecordPos + n * logRecordSize);
    ReadUsbLogRecord();
    // Each line's fields, as the simulator wrote them, landed in the members of its code;
    // where two lines feed one member, the later one's value stands.
    const ecusim::UsbLogRecord& record = content.records[static_cast<std::size_t>(n)];
    // knockPeak is worked out from the old peak and the cylinders, not copied from a field, so it
    // counts as dealt with from the start.
    std::vector<Member> seen{&L::knockPeak};
    int checked = 0;
    // Backwards, so the line that wrote a member last is met first and the earlier ones are passed
    // over. liveIndexCurve16, for instance, is fed by both "AD" and "AG".
    for (auto line = record.rbegin(); line != record.rend(); ++line) {
      const std::vector<Member>* members = FieldMembersOf(line->code);
      ASSERT_NE(members, nullptr) << line->code;
      // The loop below uses one index for both lists, so their lengths must agree.
      ASSERT_EQ(members->size(), line->fields.size()) << line->code;
      for (std::size_t f = 0; f < members->size(); ++f) {
        const Member m = (*members)[f];
        if (m == nullptr || std::find(seen.begin(), seen.end(), m) != seen.end()) continue;
        seen.push_back(m);
        ++checked;
        EXPECT_EQ(Live.*m, line->fields[f]) << line->code << " field " << f + 1;
      }
    }
    // Guards against a loop that skips nearly everything and so passes without having compared
    // much.
    EXPECT_GT(checked, 20);
  }
}

}  // namespace
}  // namespace k29
