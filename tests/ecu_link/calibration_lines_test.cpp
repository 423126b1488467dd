// The calibration lines of a full read: where each line's value lands, which lines count
// for the progress, fixed lengths, cell index bounds and the texts from outside.
#include "ecu_link/calibration_lines.h"

#include <functional>
#include <numeric>
#include <string>

#include <gtest/gtest.h>

#include "ecu_link/receiver_test_support.h"
#include "platform/ui.h"

namespace k29 {
namespace {

using test::ReceiverTest;

using CalibrationLinesTest = ReceiverTest;

// Adds up magnitudes rather than plain values, so +5 in one cell and -5 in another give 10 and
// cannot pass for untouched records. A result of 0 therefore means that no cell holds anything,
// which lets the tests below prove that a line was stored nowhere, not merely absent from the cell
// it names.
int64_t AllRecordValues() {
  int64_t sum = 0;
  for (const RecordDescriptor& d : MapCatalogue()) {
    // Widening to 64 bits comes before the minus sign, because negating the lowest int32_t in 32
    // bits would overflow.
    for (const int32_t v : RecordValues(d)) sum += v < 0 ? -int64_t{v} : v;
  }
  // The catalogue loop does not reach this curve, so it is added by hand. Were it in both,
  // "ldc009+001" in the index test would give 2 instead of 1.
  for (const int32_t v : MafCalibrationCurve) sum += v < 0 ? -int64_t{v} : v;
  return sum;
}

TEST_F(CalibrationLinesTest, EachLineLandsInItsMember) {
  // The target is held as a function, not a value, because the table is built before any line is
  // fed and the member must be read afterwards.
  struct Case {
    std::string line;
    std::function<int64_t()> read;
    int64_t expected;
    int32_t progress;  // lines counted for the progress bar
  };
  // A cell line is a three-letter tag, three characters of index and four of value: "ign215-012"
  // puts -12 in cell 215. Some tags scale, so "idr0050080" stores 80 * 10 = 800 in cell 5. A
  // sensor line has two four-character numbers after its tag: "it2-0200300" is -20 and 300 mV. A
  // line that writes two places appears once for each, as "ilv005+123" does.
  const Case cases[] = {
      // Map and curve cells: the same text the program sends as a CellWriteCommand.
      {"inj037+105", [] { return injectionMap.values[37]; }, 105, 1},
      {"ign215-012", [] { return ignitionMap.values[215]; }, -12, 1},
      {"pwm000 080", [] { return boostPwmMap.values[0]; }, 80, 1},
      {"idr0050080", [] { return idleRpmCurve.values[5]; }, 800, 1},
      {"wci003-012", [] { return waterTempInjCorrCurve.values[3]; }, -12, 0},
      {"ips017+009", [] { return postStartCurve.values[17]; }, 9, 1},
      {"ldc0091234", [] { return MafCalibrationCurve[9]; }, 1234, 1},
      // Read-only records count until the read is complete.
      {"lvm010+100", [] { return lambdaMeasMap.values[10]; }, 100, 1},
      {"iic002+007", [] { return idleInjVeCorrCurve.values[2]; }, 7, 1},
      {"ilv005+123", [] { return injLambdaStartMap.values[5]; }, 123, 1},
      {"ilv005+123", [] { return Live.ilvLastValue; }, 123, 1},
      {"ili004-050", [] { return Live.iliLastValue; }, -50, 1},
      // Parameters, counted and not, with the two conversions of the sending side.
      {"cwg1450", [] { return carWeightKg; }, 1450, 1},
      {"cda0624", [] { return static_cast<int64_t>(carCdA * 1000.0f + 0.5f); }, 624, 1},
      {"mrv0700", [] { return revLimitRpm; }, 7000, 1},
      {"ofc+005", [] { return overallFuelCorrectionPct; }, 5, 1},
      {"mir-010", [] { return maxIgnitionRetardDeg; }, -10, 1},
      {"atp0008", [] { return alsMaxTpsPct; }, 8, 1},
      {"af20050", [] { return aux2PwmFreqHz; }, 50, 1},
      {"spc-003", [] { return speedSensorCorrPct; }, -3, 1},
      {"acb0012", [] { return ecuValueAcb; }, 12, 1},
      {"bso1", [] { return internalMapSensor; }, 1, 1},
      {"ktl0045", [] { return knockGain; }, 45, 0},
      {"act0080", [] { return ecuValueAct; }, 80, 0},
      {"lfh12345", [] { return runHours; }, 12345, 0},
      {"bp6-007", [] { return boostPwmGear6; }, -7, 0},
      {"rsg0002", [] { return rpmSensorGain; }, 2, 0},
      {"ssg0003", [] { return refMarkSensorGain; }, 3, 0},
      // A missing number reads 0.
      {"cwgx", [] { return carWeightKg; }, 0, 1},
      // Discarded values: two counted, the others not.
      {"abc0123", [] { return AllRecordValues(); }, 0, 1},
      {"ibc0123", [] { return AllRecordValues(); }, 0, 1},
      {"lmo0005", [] { return AllRecordValues(); }, 0, 0},
      {"enr0005", [] { return AllRecordValues(); }, 0, 0},
      // Sensor pairs: 1 is the low point, 2 the high point.
      {"wc100801500", [] { return SensorLowValue(waterSensorCal); }, 80, 1},
      {"wc100801500", [] { return SensorLowMv(waterSensorCal); }, 1500, 1},
      {"tc201004500", [] { return SensorHighValue(tpsSensorCal); }, 100, 1},
      {"tc201004500", [] { return SensorHighMv(tpsSensorCal); }, 4500, 1},
      {"it2-0200300", [] { return SensorHighValue(intercoolerSensorCal); }, -20, 1},
      // Switch words and the flags of their bits.
      {"sws1024", [] { return switchWord1; }, 1024, 1},
      {"sws1024", [] { return waterInjectionOn; }, 1, 1},
      {"sws1024", [] { return SwitchFlagsRefresh; }, 1, 1},
      {"sw28", [] { return internalMapSensor; }, 1, 1},
      {"sw34096", [] { return cylinder5On; }, 1, 1},
      // Serial number: not counted.
      {"sno12345678", [] { return ecuSerialNumber; }, 12345678, 0},
      {"sno12345678", [] { return SerialNumberReceived; }, 1, 0},
  };
  for (const Case& c : cases) {
    // The targets are globals, so the fixture is reset for each row. Otherwise ProgressCount would
    // add up over the table and a value left by an earlier row could satisfy a later one.
    SetUp();
    FeedLine(c.line);
    EXPECT_EQ(c.read(), c.expected) << c.line;
    EXPECT_EQ(ProgressCount, c.progress) << c.line;
    EXPECT_EQ(TransferErrorCount, 0) << c.line;
  }
}

// 1024 is bit 10 alone, so the word has to raise one flag and lower the others it carries. The
// starting values are non-zero to make a wrongly cleared neighbour visible.
TEST_F(CalibrationLinesTest, SwitchWordSetsEveryFlagOfItsWordAndNothingElse) {
  waterInjectionKpa = 150;
  boostClosedLoopOn = 1;   // bit 0 of "sws", cleared by the word
  idleValveOn = 1;         // "sw2": untouched
  FeedLine("sws1024");
  EXPECT_EQ(waterInjectionOn, 1);
  EXPECT_EQ(boostClosedLoopOn, 0);
  EXPECT_EQ(idleValveOn, 1);
  // The pressure belongs to the same function as the flag but is a number with a line of its own,
  // so the switch word must leave it at 150.
  EXPECT_EQ(waterInjectionKpa, 150);
  // This flag can be reached in two ways: directly by "bso", and through bit 3 of "sw2", as "sw28"
  // shows in the table above.
  FeedLine("bso0");
  EXPECT_EQ(internalMapSensor, 0);
}

// Storing and counting are separate decisions: once the full read is complete, read-only records
// still take new values, but the progress stays where it is.
TEST_F(CalibrationLinesTest, ReadOnlyCellsStopCountingAfterSendAll) {
  // Has to be set before the lines are fed, since it is consulted as they are handled.
  FullReadComplete = 1;
  FeedLine("ilv005+123");
  FeedLine("lim003+004");
  EXPECT_EQ(injLambdaStartMap.values[5], 123);
  EXPECT_EQ(Live.ilvLastValue, 123);
  EXPECT_EQ(idleLambdaMeasCurve.values[3], 4);
  EXPECT_EQ(ProgressCount, 0);
  FeedLine("inj000+001");  // editable maps count at any time
  EXPECT_EQ(ProgressCount, 1);
}

// The length is fixed per tag: 10 characters for "inj" and "ldc", 7 for "rsg" and "ssg", 11 for
// "sno". The lines here are one character short or long, and each costs exactly one transfer
// error.
TEST_F(CalibrationLinesTest, LinesOfTheWrongLengthAreCountedAndNotStored) {
  const char* lines[] = {
      "inj037+10",    "inj037+1050", "ldc009123", "rsg00002", "rsg002",
      "ssg00003",     "sno1234567",  "sno123456789",
  };
  for (const char* line : lines) {
    SetUp();
    FeedLine(line);
    EXPECT_EQ(TransferErrorCount, 1) << line;
    EXPECT_EQ(ProgressCount, 0) << line;
    // Checks the whole set of records, so a shifted index or value that ended up in some other
    // cell would show as well.
    EXPECT_EQ(AllRecordValues(), 0) << line;
    EXPECT_EQ(rpmSensorGain, 0) << line;
    EXPECT_EQ(refMarkSensorGain, 0) << line;
    EXPECT_EQ(ecuSerialNumber, 0) << line;
    EXPECT_EQ(SerialNumberReceived, 0) << line;
  }
}

// The highest index accepted is the record's size minus one: 215 for "inj", 17 for "wci", 9 for
// "ldc". The three index characters may include a sign, so "inj-01+001" asks for cell -1 and must
// be refused too.
TEST_F(CalibrationLinesTest, CellIndexOutsideItsRecordIsDroppedAndCounted) {
  struct Case {
    std::string line;
    bool stored;
    int32_t progress;
  };
  const Case cases[] = {
      {"inj215+001", true, 1},  {"inj216+001", false, 0}, {"inj999+001", false, 0},
      {"inj-01+001", false, 0}, {"wci017+001", true, 0},  {"wci018+001", false, 0},
      {"ldc009+001", true, 1},  {"ldc010+001", false, 0}, {"ilv216+001", false, 0},
      {"lim018+001", false, 0}, {"lvm-99+001", false, 0},
  };
  for (const Case& c : cases) {
    SetUp();
    FeedLine(c.line);
    // Each line carries the value 1, so the sum is exactly 1 when the cell was written and 0 when
    // the line was dropped.
    EXPECT_EQ(AllRecordValues(), c.stored ? 1 : 0) << c.line;
    EXPECT_EQ(TransferErrorCount, c.stored ? 0 : 1) << c.line;
    EXPECT_EQ(ProgressCount, c.progress) << c.line;
    // Slot 10 lies just behind the last index an "ldc" line may fill, so an off-by-one in the
    // bounds check would land here.
    EXPECT_EQ(MafCalibrationCurve[10], 0) << c.line;
  }
}

TEST_F(CalibrationLinesTest, TextsAreStoredCleanAndBounded) {
  // The members are global strings, so their addresses stay valid through the resets and the text
  // is read only after the line was handled.
  struct Case {
    std::string line;
    const std::string* member;
    std::string expected;
  };
  // Long texts are cut, not refused: 40 letters leave kCarNameMaxChars. For file names the folder
  // part goes first and the ending is checked next, ignoring case, so "/etc/passwd" becomes
  // "passwd" and then "passwd.map". A blank name is kept as a single space and gets no ending.
  const Case cases[] = {
      {"cadAudi S2 Avant", &carName, "Audi S2 Avant"},
      {"cad" + std::string(40, 'x'), &carName, std::string(kCarNameMaxChars, 'x')},
      {"mda12.03.2024", &mapDate, "12.03.2024"},
      {"mti10:11:12", &mapTime, "10:11:12"},
      {"madstage2.map", &mapFileName, "stage2.map"},
      {"madstage2.map", &mapFileStem, "stage2"},
      // A received name always names a MAP file: ".map" is added where it is missing.
      {"madabc", &mapFileName, "abc.map"},
      {"madabc", &mapFileStem, "abc"},
      {"madmanual.pdf", &mapFileName, "manual.pdf.map"},
      {"madTUNE.MAP", &mapFileName, "TUNE.MAP"},
      // A received file name cannot reach outside the map folder.
      {"mad..\\..\\windows\\evil.map", &mapFileName, "evil.map"},
      {"mad/etc/passwd", &mapFileName, "passwd.map"},
      // An empty name means "no map file".
      {"mad    ", &mapFileName, " "},
  };
  for (const Case& c : cases) {
    SetUp();
    FeedLine(c.line);
    EXPECT_EQ(*c.member, c.expected) << c.line;
    EXPECT_EQ(ProgressCount, 1) << c.line;
  }
}

TEST_F(CalibrationLinesTest, FirmwareLineSetsItsDerivationsAndTheEngineLabel) {
  // The label gadget needs an open window, and both must exist before the line arrives because its
  // handler writes the label at once.
  ASSERT_TRUE(plat::OpenWindow(LauncherWindowNo, 0, 0, 300, 100, "launcher"));
  ASSERT_TRUE(plat::TextGadget(kEngineLabelGadget, 0, 0, 200, 20, ""));
  // The text after the keyword is kept with its double space, while engine code and version are
  // cut out of it. "V2.9" also becomes the number 29, its digits without the point.
  FeedLine("Firmware K29  ABY V2.9");
  EXPECT_EQ(firmwareText, "K29  ABY V2.9");
  EXPECT_EQ(engineCode, "ABY");
  EXPECT_EQ(ecuVersion, "V2.9");
  EXPECT_EQ(firmwareVersion, 29);
  EXPECT_EQ(ProgressCount, 1);
  EXPECT_EQ(plat::GetGadgetText(kEngineLabelGadget), "For Audi S2/S4 ABY Engine");
  // Closes the window so that a later test does not find a launcher already open.
  plat::CloseWindow(LauncherWindowNo);
}

TEST_F(CalibrationLinesTest, MaxBoostAlsoSetsTheBarLimits) {
  // Static, so the lambda can write to it without a capture. Starting at -1 tells a hook that
  // never ran from one called with 0.
  static int32_t limit = -1;
  ApplyBoostLimitToBarsHook = [](int32_t kpa) { limit = kpa; };
  FeedLine("mab0250");
  // The hook is global and would otherwise stay installed for the tests that follow.
  ApplyBoostLimitToBarsHook = nullptr;
  EXPECT_EQ(emergencyMaxBoostKpa, 250);
  EXPECT_EQ(limit, 250);
}

// Asks the classification directly without feeding lines, so no fixture is needed.
TEST(ParameterLines, CountForTheProgressAsAFullReadExpects) {
  const char* counted[] = {
      "cwg", "cda", "atp", "arp", "awt", "aex", "ati", "ain", "aig", "aid", "apl", "apf",
      "al2", "af2", "ofc", "mia", "mir", "mrv", "syo", "mal", "mil", "f1f", "f1o", "f2f",
      "f2o", "wio", "mab", "obt", "mat", "mar", "abc", "ibc", "acb", "cyn", "env", "isz",
      "iot", "fpr", "eld", "cth", "mth", "str", "con", "dwt", "igo", "bso", "lar", "lat",
      "lbs", "lak", "lap", "las", "trd", "tri", "trb", "trp", "trs", "ga1", "ga2", "ga3",
      "ga4", "ga5", "ga6", "tpi", "mpi", "in1", "in2", "in3", "in4", "in5", "sps", "spc",
  };
  const char* uncounted[] = {
      "icr", "gcr", "lfh", "lfm", "lfs", "ktl", "kti", "kfr", "kws", "kwl", "rhi", "ipm",
      "act", "enl", "ene", "idm", "rfl", "rfh", "fct", "ida", "lcr", "lcs", "lct", "lca",
      "lls", "bcr", "bcs", "bct", "bp1", "bp2", "bp3", "bp4", "bp5", "bp6", "bts", "ivs",
      "ivt", "ima", "imi", "kcp", "kia", "itp", "wlo", "wtp", "rsg", "ssg", "lmo", "ipa",
      "gdc", "acr", "enr",
  };
  // Pins the size of the list at 72, so a tag dropped from it or added to it fails here even if
  // the remaining ones still pass.
  EXPECT_EQ(std::size(counted), 14u + 58u);
  for (const char* tag : counted) EXPECT_TRUE(ParameterLineCounts(tag)) << tag;
  for (const char* tag : uncounted) {
    EXPECT_FALSE(ParameterLineCounts(tag)) << tag;
    // A plain "does not count" would not show that the tag is known at all, so a handler must also
    // be found. The added "0" turns the bare tag into a line.
    EXPECT_NE(FindLineHandler(std::string(tag) + "0"), nullptr) << tag;
  }
}

}  // namespace
}  // namespace k29
