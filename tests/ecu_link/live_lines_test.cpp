// The live value lines: exact lengths and field widths of every kind, the combined and
// five-field lines, single values, the flag words, and the vehicle speed.
#include "ecu_link/live_lines.h"

#include <string>

#include <gtest/gtest.h>

#include "ecu_link/receiver_test_support.h"

namespace k29 {
namespace {

using test::ReceiverTest;
using LiveLinesTest = ReceiverTest;
using Member = int32_t LiveValues::*;
using L = LiveValues;

// A field of `width` characters holding `value`, zero-padded.
std::string Field(int32_t value, std::size_t width) {
  // The value must have no more digits than the field is wide. The subtraction is unsigned, so 123
  // in a field of 2 would wrap to a huge count and the string constructor would throw. Field(12,
  // 4) gives "0012". A negative value of fewer digits would get its zeros in front of the minus
  // sign.
  std::string digits = std::to_string(value);
  return std::string(width - digits.size(), '0') + digits;
}

// A value that fills a field of this width, different for the two fields of a line.
int32_t SampleValue(std::size_t width, bool second) {
  // The samples have exactly as many digits as the field has columns, so a parser that cuts one
  // column too early or too late reads a different number. For widths 4 and 4 the i01 line becomes
  // "i0112345678", to be read as 1234 and 5678. The default branch serves width 5, the largest in
  // the table; a new width needs a case of its own.
  switch (width) {
    case 2: return second ? 42 : 17;
    case 3: return second ? 456 : 123;
    case 4: return second ? 5678 : 1234;
    default: return second ? 67890 : 12345;
  }
}

// The length repeats what the widths already give, 3 for the tag plus both fields, so that a slip
// in a row shows up: i09 is 3 + 5 + 5 = 13. The pointers to members let one loop check a different
// value of Live for each row.
struct TwoFieldKind {
  const char* tag;
  std::size_t length;
  std::size_t width1;
  std::size_t width2;
  Member first;   // nullptr: discarded
  Member second;
};

// Every two-field kind as the ECU sends it.
const TwoFieldKind kTwoFieldKinds[] = {
    {"i01", 11, 4, 4, &L::injMapValue, &L::injCalcTime},
    {"i02", 9, 3, 3, &L::i02Field1, &L::i02Field2},
    {"i03", 11, 4, 4, &L::injWarmUpEffPercent, &L::injWarmUpPercent},
    {"i04", 9, 3, 3, &L::injWaterCorrPercent, &L::injExhaustCorrPercent},
    {"i05", 11, 4, 4, &L::injLambdaCorr, &L::injAccelCorr},
    {"i06", 11, 4, 4, &L::injTime, &L::injPostStartPercent},
    {"i07", 9, 3, 3, &L::injColdAccelPercent, &L::ecuTemp},
    {"i08", 11, 4, 4, &L::reqFuel, &L::injMapTime},
    {"i09", 13, 5, 5, &L::airDensity, nullptr},
    {"u01", 11, 4, 4, &L::probePumpCurrent, &L::probeResistance},
    {"u02", 11, 4, 4, &L::probeHeaterCurrent, &L::probeHeaterPwm},
    {"g01", 9, 3, 3, &L::ignMapValue, &L::ignTime},
    {"g02", 9, 3, 3, &L::g02Field1, &L::g02Field2},
    {"g04", 9, 3, 3, &L::ignWaterCorr, &L::ignBoostCorr},
    {"g05", 11, 4, 4, &L::ignDecel, &L::ignRev},
    {"g06", 9, 3, 3, &L::ignAirCorr, nullptr},
    {"g07", 9, 3, 3, &L::ignLaunch, &L::ignSpin},
    {"g08", 10, 3, 4, &L::cylinderIgnTime1, &L::cylinderKnock1},
    {"g09", 10, 3, 4, &L::cylinderIgnTime2, &L::cylinderKnock2},
    {"g10", 10, 3, 4, &L::cylinderIgnTime3, &L::cylinderKnock3},
    {"g11", 10, 3, 4, &L::cylinderIgnTime4, &L::cylinderKnock4},
    {"g12", 10, 3, 4, &L::cylinderIgnTime5, &L::cylinderKnock5},
    {"b01", 9, 3, 3, &L::boostPwmMapValue, &L::targetBoost},
    {"b02", 11, 4, 4, &L::boostMapValue, &L::tpsAccel},
    {"b04", 9, 3, 3, &L::boostWaterCorr, &L::boostAirCorr},
    {"b05", 11, 4, 4, &L::boostErrorFlag, &L::rpmAccel},
    {"c20", 7, 2, 2, &L::liveIndexWaterCurves, &L::liveIndexAirCurves},
    {"c21", 7, 2, 2, &L::liveIndexExhaustCurve, &L::liveIndexCurve12},
    {"c22", 9, 3, 3, &L::liveCellMain, &L::liveCellBoostTps},
    {"c23", 7, 2, 2, &L::liveIndexCurve16, &L::liveIndexCurve10},
    {"c24", 7, 2, 2, &L::liveIndexBoostCurve, &L::liveIndexAccelCurves},
    {"c25", 9, 3, 3, &L::liveCellAux1, &L::liveCellAux2},
    {"ad0", 11, 4, 4, &L::waterTempMv, &L::airTempMv},
    {"ad1", 11, 4, 4, &L::loadMv, &L::tpsMv},
    {"ad3", 11, 4, 4, &L::boostMv, &L::knockMv},
    {"ad4", 11, 4, 4, &L::batteryMv, &L::itcTempMv},
    {"ad6", 11, 4, 4, &L::lambdaMv, &L::exhaustTempMv},
    {"ad7", 11, 4, 4, &L::altitudeMv, &L::mafMv},
    {"e01", 13, 5, 5, &L::rpmErrorCount, &L::ignErrorCount},
    {"e02", 11, 4, 4, nullptr, nullptr},
    {"l01", 9, 3, 3, &L::afr, &L::targetAfr},
    {"l02", 11, 4, 4, &L::lambdaDiff, &L::boostDiff},
    {"k01", 9, 3, 3, &L::knockCount, &L::knockCellIndex},
    {"k02", 11, 4, 4, &L::knockAverage, &L::knockPeak},
    {"p01", 9, 3, 3, &L::idlePwm, &L::boostPwm},
    {"r01", 12, 5, 4, &L::engineRpm, &L::targetRpm},
    {"r02", 11, 4, 4, &L::rpmCount, &L::gear},
    {"a02", 9, 3, 3, &L::aux1Pwm, &L::aux2Pwm},
    {"a03", 12, 4, 5, &L::airPressure, &L::syncGlitchCount},
    {"v01", 13, 5, 5, &L::v0Value, &L::v1Value},
    {"v02", 13, 5, 5, &L::v2Value, &L::v3Value},
    {"v03", 13, 5, 5, &L::v4Value, &L::v5Value},
    {"f01", 11, 4, 4, &L::fuelPerHour, &L::vehicleSpeed},
    {"f02", 11, 4, 4, &L::fuelPump, &L::fuelLevel},
    {"f04", 11, 4, 4, &L::fuelPer100Km, &L::gearIndex},
    {"rt0", 7, 2, 2, &L::ecuClockSecond, &L::ecuClockMinute},
    {"rt1", 7, 2, 2, &L::ecuClockHour, &L::ecuClockDay},
    {"rt2", 7, 2, 2, &L::ecuClockMonth, &L::ecuClockYear},
};

TEST_F(LiveLinesTest, TwoFieldLinesStoreBothFieldsAtTheirExactLength) {
  for (const TwoFieldKind& k : kTwoFieldKinds) {
    // The framework has run SetUp once already. It is repeated for each row so that values and
    // error counts of the row before cannot satisfy or spoil the checks of this one.
    SetUp();
    const int32_t v1 = SampleValue(k.width1, false);
    const int32_t v2 = SampleValue(k.width2, true);
    const std::string line = k.tag + Field(v1, k.width1) + Field(v2, k.width2);
    // This checks the table itself, before the receiver sees the line. It is an ASSERT because a
    // row whose widths and length disagree would make the results below meaningless.
    ASSERT_EQ(line.size(), k.length) << k.tag;
    FeedLine(line);
    if (k.first != nullptr) {
      EXPECT_EQ(Live.*k.first, v1) << k.tag;
    }
    if (k.second != nullptr) {
      EXPECT_EQ(Live.*k.second, v2) << k.tag;
    }
    // For a row such as e02, where both fields are discarded, these two counters are the whole
    // check: the line is accepted as well formed and does not count towards the progress of a full
    // read.
    EXPECT_EQ(TransferErrorCount, 0) << k.tag;
    EXPECT_EQ(ProgressCount, 0) << k.tag;
  }
}

TEST_F(LiveLinesTest, TwoFieldLinesOfAnotherLengthChangeNothing) {
  for (const TwoFieldKind& k : kTwoFieldKinds) {
    const std::string good = k.tag + Field(SampleValue(k.width1, false), k.width1) +
                             Field(SampleValue(k.width2, true), k.width2);
    // One character short and one too long, the nearest wrong lengths on either side: for i01 that
    // is "i011234567" with 10 characters and "i01123456787" with 12, where 11 are due.
    for (const std::string& line : {good.substr(0, good.size() - 1), good + "7"}) {
      SetUp();
      FeedLine(line);
      EXPECT_EQ(TransferErrorCount, 1) << line;
      // The samples are not zero, so a value still at 0 after the reset shows that the field was
      // not stored, not even the first one, which is complete in both wrong lines.
      if (k.first != nullptr) {
        EXPECT_EQ(Live.*k.first, 0) << line;
      }
      if (k.second != nullptr) {
        EXPECT_EQ(Live.*k.second, 0) << line;
      }
      // A k01 line sets this flag besides its two fields, so a rejected one must not leave a knock
      // marked.
      EXPECT_EQ(Live.knockEvent, 0) << line;
    }
  }
}

TEST_F(LiveLinesTest, OtherLineKindsStoreTheirValues) {
  struct Case {
    std::string line;
    Member member;
    int32_t expected;
  };
  // Each row checks one member, so a line appears again for its other fields. A letter before the
  // digits makes a field 0, as "  x5" does, and so does a sign without digits. The lf1 line is not
  // one long number, which would be 1200345: the expected 12345 fits two fields of five, 00012 and
  // 00345, joined as 12 * 1000 + 345.
  const Case cases[] = {
      // Fields are read past blanks and signs.
      {"ad0   5  12", &L::waterTempMv, 5},
      {"ad0   5  12", &L::airTempMv, 12},
      {"l02-012+034", &L::lambdaDiff, -12},
      {"l02-012+034", &L::boostDiff, 34},
      {"ad0  x5  12", &L::waterTempMv, 0},
      // Combined lines.
      {"f0312345678", &L::odometer, 12345678},
      {"f0500010002", &L::tripDistance, 10002},
      {"lf10001200345", &L::ecuTimeMs, 12345},
      // Five fields of three characters.
      {"zyd001002003004005", &L::cylinderAccel1, 1},
      {"zyd001002003004005", &L::cylinderAccel3, 3},
      {"zyd001002003004-05", &L::cylinderAccel5, -5},
      // Single values of any length.
      {"int123", &L::injIntValue, 123},
      {"mpf1", &L::activeMapSet, 1},
      {"knc00017", &L::knockCount, 17},
      {"ipw-3", &L::idlePwm, -3},
      {"fue-", &L::fuelLevel, 0},
      // The knock line marks a knock, even with a count of 0.
      {"k01000100", &L::knockEvent, 1},
      {"k01000100", &L::knockCellIndex, 100},
  };
  for (const Case& c : cases) {
    SetUp();
    FeedLine(c.line);
    EXPECT_EQ(Live.*c.member, c.expected) << c.line;
    EXPECT_EQ(TransferErrorCount, 0) << c.line;
  }
}

TEST_F(LiveLinesTest, CombinedAndFiveFieldLinesOfAnotherLengthChangeNothing) {
  // Lengths just off the accepted ones: f03 has 10 and f05 has 12 characters instead of 11, lf1
  // has 12 instead of 13, and zyd has 17 and 19 instead of 18.
  const char* lines[] = {"f031234567", "f05123456789", "lf1000120034", "zyd00100200300400",
                         "zyd0010020030040050"};
  for (const char* line : lines) {
    SetUp();
    FeedLine(line);
    EXPECT_EQ(TransferErrorCount, 1) << line;
    // One sum stands for four checks. The digits in these lines carry no minus sign, so stored
    // values could not cancel each other out to 0.
    EXPECT_EQ(Live.odometer + Live.tripDistance + Live.ecuTimeMs + Live.cylinderAccel1, 0) << line;
  }
}

TEST_F(LiveLinesTest, SecondWriterOfAValueWins) {
  // There is no reset between the lines here, since the point is that a later line overwrites an
  // earlier one. Both orders are covered: the two-field line before the single value for the fuel
  // level, and after it for the knock count.
  FeedLine("f0200010020");
  EXPECT_EQ(Live.fuelLevel, 20);
  FeedLine("fue77");
  EXPECT_EQ(Live.fuelLevel, 77);
  FeedLine("knc9");
  FeedLine("k01003007");
  EXPECT_EQ(Live.knockCount, 3);
}

TEST_F(LiveLinesTest, AuxLineSetsTheSwitchFlags) {
  // The position in these arrays is the bit number in the word, so the order of the entries is
  // part of the expectation and must not be rearranged.
  const Member inputs[] = {&L::mapSetA, &L::aux1In, &L::aux2In, &L::aux3In};
  const Member outputs[] = {&L::auxOutBit0, &L::auxOutBit1, &L::auxOutBit2, &L::auxOutBit3,
                            &L::shiftLight, &L::waterInjection, &L::fan2, &L::fan1};
  struct Case {
    std::string line;
    int32_t in;
    int32_t out;
  };
  // The words are decimal numbers in fields of three characters. In "aux010005" the input word 10
  // is binary 1010 and sets aux1In and aux3In, while the output word 5 is binary 101 and sets
  // auxOutBit0 and auxOutBit2. An output word of 128 sets fan1 alone.
  const Case cases[] = {
      {"aux001128", 1, 128}, {"aux015255", 15, 255}, {"aux000000", 0, 0},
      {"aux010005", 10, 5},  {"aux 02 64", 2, 64},
  };
  for (const Case& c : cases) {
    SetUp();
    FeedLine(c.line);
    EXPECT_EQ(Live.auxInWord, c.in) << c.line;
    EXPECT_EQ(Live.auxOutWord, c.out) << c.line;
    for (int bit = 0; bit < 4; ++bit) EXPECT_EQ(Live.*inputs[bit], (c.in >> bit) & 1) << c.line << bit;
    for (int bit = 0; bit < 8; ++bit) EXPECT_EQ(Live.*outputs[bit], (c.out >> bit) & 1) << c.line << bit;
    EXPECT_EQ(SwitchFlagsRefresh, 1) << c.line;
  }
}

TEST_F(LiveLinesTest, SensorErrorLineSetsElevenFlags) {
  const Member flags[] = {&L::waterSensorError, &L::airSensorError,  &L::tpsSensorError,
                          &L::sensorErrorBit3,  &L::sensorErrorBit4, &L::sensorErrorBit5,
                          &L::sensorErrorBit6,  &L::sensorErrorBit7, &L::syncSensorError,
                          &L::rpmSensorError,   &L::itcSensorError};
  // 2047 sets the eleven flags together and 1365 every second one, starting with bit 0. 4095 also
  // has bit 11 set, which belongs to no flag here but must still be kept in the stored word. The
  // digits are not padded, so the line is accepted with one to four of them.
  for (const int32_t word : {0, 1, 256, 1024, 2047, 4095, 1365}) {
    SetUp();
    FeedLine("ser" + std::to_string(word));
    EXPECT_EQ(Live.sensorErrorWord, word);
    for (int bit = 0; bit < 11; ++bit) EXPECT_EQ(Live.*flags[bit], (word >> bit) & 1) << word << " " << bit;
    // Unlike the aux line, a sensor error line does not ask for a refresh of the switch flags.
    EXPECT_EQ(SwitchFlagsRefresh, 0);
  }
}

// ---- Vehicle speed ---------------------------------------------------------------------------------

class VehicleSpeedTest : public ReceiverTest {
 protected:
  void SetUp() override {
    ReceiverTest::SetUp();
    // The expected speeds depend on the gear constants that the presets supply, so this has to run
    // after the base class has reset the state.
    InitCalibrationPresets("");
  }
};

TEST_F(VehicleSpeedTest, FollowsRpmAndGearInSinglePrecision) {
  struct Case {
    int32_t rpm;
    int32_t gear;
    int32_t speed;  // 0.1 km/h
  };
  // Gears outside 1 to 5 give 0, and so does a speed that rounds down to nothing: in first gear
  // 1000 rpm make 97, so 1 rpm makes about 0.1. The result is in tenths, so 730 means 73.0 km/h.
  const Case cases[] = {
      {3000, 3, 730},   {3000, 1, 292},  {1000, 1, 97},   {6500, 2, 1075}, {8000, 5, 3289},
      {850, 4, 280},    {7000, 4, 2305}, {2500, 2, 413},  {1, 1, 0},       {0, 3, 0},
      {3000, 0, 0},     {3000, 6, 0},    {3000, -1, 0},
      // Exact halves in 32-bit floats go to the even neighbour (in double precision these
      // would lie just above or below the half and round the other way).
      {23332, 1, 2270}, {23918, 1, 2326},
  };
  for (const Case& c : cases) {
    Live.engineRpm = c.rpm;
    Live.gear = c.gear;
    ComputeVehicleSpeed();
    EXPECT_EQ(Live.gearSpeed, c.speed) << c.rpm << " rpm in gear " << c.gear;
  }
}

TEST_F(VehicleSpeedTest, RpmLineRecomputesTheSpeed) {
  // The gear has to arrive first: the speed is worked out when the rpm line comes in, from the
  // gear stored by then.
  FeedLine("r0200010003");  // gear 3
  FeedLine("r01030000900");
  EXPECT_EQ(Live.engineRpm, 3000);
  EXPECT_EQ(Live.targetRpm, 900);
  EXPECT_EQ(Live.gearSpeed, 730);
  FeedLine("r0103000090");  // 11 characters: nothing changes
  EXPECT_EQ(Live.engineRpm, 3000);
  EXPECT_EQ(TransferErrorCount, 1);
  // The speed still stands at 730 here, so the 0 expected below shows that the rpm line writes a
  // new result for gear 0 and does not just keep the old one.
  Live.gear = 0;
  FeedLine("r01030000900");
  EXPECT_EQ(Live.gearSpeed, 0);
}

TEST(VehicleSpeed, UnsetConstantsGiveNoSpeed) {
  // This test runs without the fixture, and the ratio is a global that other tests share, so it is
  // saved here and put back at the end. With the presets in place the same rpm and gear give 730.
  const float saved = gearRatio3;
  gearRatio3 = 0.0f;
  Live.engineRpm = 3000;
  Live.gear = 3;
  ComputeVehicleSpeed();
  // EXPECT lets the test go on after a failure, so the ratio below is restored either way; an
  // ASSERT would return before that.
  EXPECT_EQ(Live.gearSpeed, 0);
  gearRatio3 = saved;
}

}  // namespace
}  // namespace k29
