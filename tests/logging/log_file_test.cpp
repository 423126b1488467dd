// The LogFile: the header and record layout checked by this test's own offsets, every
// firmware level, round trips, truncated headers and records, and the file object itself.
#include "logging/log_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "core/calibration.h"
#include "core/calibration_snapshot.h"
#include "core/map_catalogue.h"
#include "core/window_loop.h"
#include "ecu_link/link_state.h"
#include "ecu_link/live_values.h"
#include "ecu_link/switch_words.h"
#include "logging/log_file_io.h"
#include "logging/logging_state.h"
#include "platform/ui.h"
#include "support/map_file_tail.h"
#include "support/test_files.h"
#include "support/program_fixture.h"
#include "tuning/tuning_state.h"
#include "tuning/tuning_window_timer.h"

namespace k29 {
namespace {

using test::ReadBytes;
using test::WriteBytes;

// Records logs through the global LogFile1, checks their bytes at offsets worked out here, and
// plays them back. Le32 decodes a long without the program's own reader, so one mistake shared by
// writer and reader cannot hide; a read past the end fails the test and gives -1. A file is
// written as header, then records, and read in the same order, because the level in the header
// fixes the length of its records. Data passes through globals such as Live, logTimeMs,
// firmwareVersion and the calibration, which tests overwrite between writing and reading. Further
// tests cut files short or limit the disk space.
int32_t Le32(const std::string& bytes, std::size_t offset) {
  EXPECT_LE(offset + 4, bytes.size());
  if (offset + 4 > bytes.size()) return -1;
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= uint32_t{static_cast<unsigned char>(bytes[offset + i])} << (8 * i);
  return static_cast<int32_t>(v);
}

// Every cell and whole-number calibration member gets a value of its own.
void FillCalibrationDistinct(int32_t base) {
  // Records are 1000 apart, so cell 5 of the third record gets base + 2005. The values stay
  // distinct as long as no record has more than 1000 cells and the catalogue stays below the
  // member range, which starts at base + 700000.
  int32_t recordBase = base;
  for (const RecordDescriptor& d : MapCatalogue()) {
    std::span<int32_t> cells = RecordValues(d);
    for (std::size_t i = 0; i < cells.size(); ++i) cells[i] = recordBase + static_cast<int32_t>(i);
    recordBase += 1000;
  }
  int32_t memberValue = base + 700000;
  for (const CalibrationMember& m : CalibrationMembers()) {
    // Flags are numbered like other members, so after this call a flag can hold a value such as
    // 800007 instead of 0 or 1; tests that need a real 1 set it afterwards.
    if (m.kind == MemberKind::Int32 || m.kind == MemberKind::Flag) *m.intValue = memberValue++;
  }
}

// Every int32 of the LiveValues gets 5000 + its index; the floats get their own values.
void FillLiveDistinct(int32_t base = 5000) {
  static_assert(sizeof(LiveValues) % 4 == 0);
  std::vector<int32_t> words(sizeof(LiveValues) / 4);
  for (std::size_t i = 0; i < words.size(); ++i) words[i] = base + static_cast<int32_t>(i);
  // The copy writes integer bit patterns over the whole struct, the floats included. The three
  // floats are therefore assigned afterwards; before that they would hold meaningless numbers.
  std::memcpy(static_cast<void*>(&Live), words.data(), sizeof(LiveValues));
  Live.acceleration = 3.5f;
  Live.horsepower = 0.0f;
  Live.torqueNm = 0.0f;
  Live.gear = 0;  // no gear: gearSpeed stays 0 whatever the ratios
}

// Fixture with fixed clock, date, car and firmware texts, so the length of the header lines is
// known: 45 bytes up to the car name, line ends included. With PowerMeterMode and EcuHasClock at 0
// the title is the plain one.
class LogFileTest : public testing::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    Live = LiveValues{};
    logTimeMs = 0;
    currentTimeText = "10:11:12";
    currentDateText = "13.02.2025";
    carName = "Audi S2";
    firmwareText = "K29  ABY V3.1";
    EcuHasClock = 0;
    PowerMeterMode = 0;
    TuningWindowOpen = 0;
    SetupReloadRequest = 0;
    SwitchFlagsRefresh = 0;
    path = Base() + "test.log";
  }
  void TearDown() override {
    // LogFile1 is global: an ASSERT that leaves a test early would otherwise pass an open file on
    // to the next test.
    LogFile1.Close();
    Live = LiveValues{};
    ProgramTest::TearDown();
  }

  // A header and `records` records written by the program at `firmware`.
  std::string Record(int firmware, int records) {
    firmwareVersion = firmware;
    EXPECT_TRUE(LogFile1.Create(path));
    EXPECT_TRUE(WriteLogFileHeader());
    // A record can be told from the others after playback: record i has rpm 1000 + i, number i + 1
    // and time 90 * i. With records = 0 the file is the header alone.
    for (int i = 0; i < records; ++i) {
      Live.engineRpm = 1000 + i;
      Live.logRecordNumber = i + 1;
      logTimeMs = 90 * i;
      EXPECT_TRUE(WriteLogRecord());
    }
    LogFile1.Close();
    return ReadBytes(path);
  }

  // A header at `firmware` and one record of distinct live values at `timeMs`; the values
  // written.
  LiveValues RecordDistinctLive(int32_t firmware, int32_t timeMs) {
    firmwareVersion = firmware;
    EXPECT_TRUE(LogFile1.Create(path));
    EXPECT_TRUE(WriteLogFileHeader());
    FillLiveDistinct();
    logTimeMs = timeMs;
    const LiveValues written = Live;
    EXPECT_TRUE(WriteLogRecord());
    LogFile1.Close();
    return written;
  }

  // Opens the file and reads up to the header as a playback does.
  bool OpenAndReadHeader() {
    if (!LogFile1.OpenRead(path)) return false;
    // The two longs at the front and the title line must be consumed first: ReadLogFileHeader
    // starts at the line with the time. CloseCutRecording fills those longs with the record count
    // and the duration.
    LogFile1.ReadLong();
    LogFile1.ReadLong();
    title = LogFile1.ReadLine();
    return ReadLogFileHeader();
  }

  std::string path;
  std::string title;
};

// 1831 longs are 7324 bytes. The count closes with the sensor block: it starts at 1795 and has 4
// fields of 9 columns, and 1795 + 36 = 1831.
constexpr std::size_t kSnapshotBytes = 1831 * 4;

// ---- Golden layout ---------------------------------------------------------------------------

TEST_F(LogFileTest, GoldenHeaderAndRecordLayout) {
  FillCalibrationDistinct(100000);
  // Flags that travel only in the words: the header carries them packed.
  waterInjectionOn = 1;  // sws bit 10
  launchControlOn = 1;   // sws bit 15
  // The word starts at 0, so bits 10 and 15 found in the file can come only from the two flags
  // just set.
  switchWord1 = 0;
  FillLiveDistinct();
  Live.acceleration = 2.5f;
  logTimeMs = 987654;
  firmwareVersion = 31;
  ASSERT_TRUE(LogFile1.Create(path));
  ASSERT_TRUE(WriteLogFileHeader());
  ASSERT_TRUE(WriteLogRecord());
  LogFile1.Close();
  const std::string bytes = ReadBytes(path);

  EXPECT_EQ(Le32(bytes, 0), 0);
  EXPECT_EQ(Le32(bytes, 4), 0);
  const std::string lines = "K29 Log File\r\n10:11:12\r\n13.02.2025\r\nAudi S2\r\n";
  ASSERT_EQ(bytes.substr(8, lines.size()), lines);
  // The lines take 14 + 10 + 12 + 9 = 45 bytes with their CRLF, so the snapshot starts at 8 + 45 =
  // 53.
  const std::size_t snap = 8 + lines.size();
  auto value = [&](std::size_t i) { return Le32(bytes, snap + 4 * i); };
  EXPECT_EQ(value(0), 0);
  EXPECT_EQ(value(1), injectionMap.values[0]);
  EXPECT_EQ(value(1297), boostTpsMap.values[0]);
  EXPECT_EQ(value(1369), waterTempInjCorrCurve.values[0]);
  EXPECT_EQ(value(1652 + 1), overallFuelCorrectionPct);
  EXPECT_EQ(value(1652 + 4), revLimitRpm);
  EXPECT_EQ(value(1652 + 104) & ((1 << 10) | (1 << 15)), (1 << 10) | (1 << 15));
  EXPECT_EQ(value(1793), 31);
  EXPECT_EQ(value(1794), 0);
  // Sensor block: field f (high value, low value, high mV, low mV) of column k at 1795 + 9f + k.
  EXPECT_EQ(value(1795), SensorHighValue(waterSensorCal));
  EXPECT_EQ(value(1795 + 3), SensorHighValue(boostSensorCal));
  EXPECT_EQ(value(1795 + 5), 0);
  EXPECT_EQ(value(1795 + 9 + 1), airSensorCal.values[kSensorLowValueCell]);
  EXPECT_EQ(value(1795 + 27 + 7), exhaustSensorCal.values[kSensorLowMvCell]);

  std::size_t at = snap + kSnapshotBytes;
  const std::string fwLine = "K29  ABY V3.1\r\n";
  ASSERT_EQ(bytes.substr(at, fwLine.size()), fwLine);
  at += fwLine.size();
  EXPECT_EQ(Le32(bytes, at), rpmSensorGain);
  EXPECT_EQ(Le32(bytes, at + 4), refMarkSensorGain);
  EXPECT_EQ(Le32(bytes, at + 8), knockWindowStartDeg);
  EXPECT_EQ(Le32(bytes, at + 12), knockWindowLengthDeg);
  at += 16;
  // The last long of the header holds the offset just behind itself. Here it lies at 53 + 7324 +
  // 15 + 16 = 7408, so it holds 7412, where the first record starts.
  const std::size_t first = at + 4;
  EXPECT_EQ(Le32(bytes, at), static_cast<int32_t>(first));
  EXPECT_EQ(firstRecordOffset, static_cast<int32_t>(first));

  // At level 31 a record has 131 common longs, 6 for the clock and 5 for the cylinder
  // accelerations: 524 + 24 + 20 = 568 bytes.
  ASSERT_EQ(bytes.size(), first + 568);
  struct Field {
    std::size_t offset;
    int32_t expected;
  };
  // The zeros are the reserved longs, 2 is the acceleration 2.5 rounded half to even, and reqFuel
  // is expected at both 136 and 460.
  const Field fields[] = {
      {0, Live.engineRpm},        {4, Live.rpmAccel},          {40, Live.tpsMv},
      {44, 0},                    {48, 0},                     {52, Live.batteryMv},
      {60, Live.logSlot16},       {104, Live.logSlot27},       {112, Live.knockCellIndex},
      {136, Live.reqFuel},        {140, Live.injDutyPercent},  {184, Live.ignMeasured},
      {208, Live.ignKnockRetard}, {272, Live.mapAccel},        {340, Live.vehicleSpeed},
      {364, Live.fuelPer100Km},   {380, 2},                    {456, Live.altitudeM},
      {460, Live.reqFuel},        {496, Live.odometer},        {500, 0},
      {504, 0},                   {508, 0},                    {512, 0},
      {516, Live.logRecordNumber}, {520, 987654},              {524, Live.ecuClockSecond},
      {544, Live.ecuClockYear},   {548, Live.cylinderAccel1},  {564, Live.cylinderAccel5},
  };
  for (const Field& f : fields) EXPECT_EQ(Le32(bytes, first + f.offset), f.expected) << f.offset;
}

TEST_F(LogFileTest, TitleFollowsPowerMeterModeThenTheClock) {
  struct Case {
    int32_t power, clock;
    const char* title;
  };
  for (const Case& c : {Case{0, 0, "K29 Log File"}, Case{0, 1, "K29_RTC Log File"},
                        Case{1, 0, "K29 PowerLog File"}, Case{1, 1, "K29 PowerLog File"}}) {
    PowerMeterMode = c.power;
    EcuHasClock = c.clock;
    const std::string bytes = Record(31, 0);
    EXPECT_EQ(bytes.substr(8, std::strlen(c.title) + 2), std::string(c.title) + "\r\n");
  }
}

// ---- Levels ------------------------------------------------------------------------------------

TEST_F(LogFileTest, StoredLevelDecidesLineTailAndRecordLength) {
  struct Case {
    int32_t stored;
    int32_t readAs;
    bool line;
    bool tail;
    std::size_t record;
  };
  // The levels sit on both sides of each change: the firmware line appears from 20, the four tail
  // values from 29, the clock group from 30 and the cylinder accelerations from 31. A stored 0 is
  // read back as 10.
  const Case cases[] = {
      {0, 10, false, false, 524},  {19, 19, false, false, 524}, {20, 20, true, false, 524},
      {28, 28, true, false, 524},  {29, 29, true, true, 524},   {30, 30, true, true, 548},
      {31, 31, true, true, 568},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    FillCalibrationDistinct(1000);
    const std::string bytes = Record(c.stored, 3);
    const std::size_t lines = std::string("K29 Log File\r\n10:11:12\r\n13.02.2025\r\nAudi S2\r\n").size();
    std::size_t at = 8 + lines + kSnapshotBytes;
    if (c.line) at += std::string("K29  ABY V3.1\r\n").size();
    if (c.tail) at += 16;
    EXPECT_EQ(Le32(bytes, at), static_cast<int32_t>(at + 4));
    EXPECT_EQ(bytes.size(), at + 4 + 3 * c.record);

    // Read back: the header's level decides, whatever the current one says.
    rpmSensorGain = -1;
    firmwareVersion = 99;
    ASSERT_TRUE(OpenAndReadHeader());
    EXPECT_EQ(firmwareVersion, c.readAs);
    EXPECT_EQ(firstRecordOffset, static_cast<int32_t>(at + 4));
    EXPECT_EQ(LogFile1.Position(), at + 4);
    EXPECT_EQ(rpmSensorGain == -1, !c.tail);
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(ReadLogRecord());
      EXPECT_EQ(Live.engineRpm, 1000 + i);
      EXPECT_EQ(logTimeMs, 90 * i);
      // The position shows that the reader steps by the header's record length: at level 30 the
      // second record ends at at + 4 + 1096.
      EXPECT_EQ(LogFile1.Position(), at + 4 + (i + 1) * c.record);
    }
    EXPECT_TRUE(LogFile1.AtEnd());
    EXPECT_FALSE(ReadLogRecord());
    LogFile1.Close();
  }
}

// The header fixes the record length for the whole file. If the second record grew to the 568
// bytes of level 31, a reader stepping by the header's 524 would lose its place from the third
// record on.
TEST_F(LogFileTest, LevelChangeDuringRecordingKeepsTheHeadersLayout) {
  firmwareVersion = 29;
  ASSERT_TRUE(LogFile1.Create(path));
  ASSERT_TRUE(WriteLogFileHeader());
  ASSERT_TRUE(WriteLogRecord());
  firmwareVersion = 31;  // the ECU reports a new firmware meanwhile
  Live.engineRpm = 4321;
  ASSERT_TRUE(WriteLogRecord());
  LogFile1.Close();
  EXPECT_EQ(ReadBytes(path).size(), static_cast<std::size_t>(firstRecordOffset) + 2 * 524);

  ASSERT_TRUE(OpenAndReadHeader());
  ASSERT_TRUE(ReadLogRecord());
  ASSERT_TRUE(ReadLogRecord());
  EXPECT_EQ(Live.engineRpm, 4321);
}

// ---- Round trips -------------------------------------------------------------------------------

// Members of a record with their byte offsets in it, worked out from the record layout: four
// bytes per long, the 131 longs of every level, the ECU clock from 524 above level 29, the
// cylinder accelerations from 548 above level 30.
struct NamedSlot {
  const char* name;
  // A pointer to member lets one row serve several checks: the long at the offset in the file, and
  // the same member in the written, the earlier and the restored LiveValues.
  int32_t LiveValues::* member;
  std::size_t offset;
};
const NamedSlot kSlotsOfEveryLevel[] = {
    {"engineRpm", &LiveValues::engineRpm, 0},           {"tpsMv", &LiveValues::tpsMv, 40},
    {"batteryMv", &LiveValues::batteryMv, 52},          {"logSlot16", &LiveValues::logSlot16, 60},
    {"liveCellMain", &LiveValues::liveCellMain, 68},    {"logSlot27", &LiveValues::logSlot27, 104},
    {"knockAverage", &LiveValues::knockAverage, 172},   {"ignTime", &LiveValues::ignTime, 180},
    {"boostPwm", &LiveValues::boostPwm, 220},           {"activeMapSet", &LiveValues::activeMapSet, 280},
    {"rpmGlitchCount", &LiveValues::rpmGlitchCount, 336}, {"vehicleSpeed", &LiveValues::vehicleSpeed, 340},
    {"ecuTemp", &LiveValues::ecuTemp, 368},             {"airPressure", &LiveValues::airPressure, 384},
    {"cylinderKnock5", &LiveValues::cylinderKnock5, 432}, {"altitudeM", &LiveValues::altitudeM, 456},
    {"reqFuel", &LiveValues::reqFuel, 460},             {"ignRev", &LiveValues::ignRev, 492},
    {"odometer", &LiveValues::odometer, 496},           {"logRecordNumber", &LiveValues::logRecordNumber, 516},
};
const NamedSlot kClockGroupSlots[] = {
    {"ecuClockSecond", &LiveValues::ecuClockSecond, 524}, {"ecuClockMinute", &LiveValues::ecuClockMinute, 528},
    {"ecuClockHour", &LiveValues::ecuClockHour, 532},     {"ecuClockDay", &LiveValues::ecuClockDay, 536},
    {"ecuClockMonth", &LiveValues::ecuClockMonth, 540},   {"ecuClockYear", &LiveValues::ecuClockYear, 544},
};
const NamedSlot kCylinderAccelSlots[] = {
    {"cylinderAccel1", &LiveValues::cylinderAccel1, 548}, {"cylinderAccel2", &LiveValues::cylinderAccel2, 552},
    {"cylinderAccel3", &LiveValues::cylinderAccel3, 556}, {"cylinderAccel4", &LiveValues::cylinderAccel4, 560},
    {"cylinderAccel5", &LiveValues::cylinderAccel5, 564},
};

// Each level's record holds the named members at their offsets, the reserved longs as 0 and
// the time at 520; reading it back restores exactly those, and the groups a level does not
// hold keep what the members held before.
TEST_F(LogFileTest, EachLevelsRecordHoldsItsMembersAtTheirOffsets) {
  struct Level {
    int32_t firmware;
    std::size_t length;
    bool clock, cylinderAccel;
  };
  for (const Level& level : {Level{29, 524, false, false}, Level{30, 548, true, false}, Level{31, 568, true, true}}) {
    SCOPED_TRACE(level.firmware);
    const LiveValues written = RecordDistinctLive(level.firmware, 4242);
    const std::string bytes = ReadBytes(path);
    const std::size_t first = static_cast<std::size_t>(firstRecordOffset);
    ASSERT_EQ(bytes.size(), first + level.length);
    auto at = [&](std::size_t offset) { return Le32(bytes, first + offset); };
    for (const NamedSlot& slot : kSlotsOfEveryLevel) EXPECT_EQ(at(slot.offset), written.*slot.member) << slot.name;
    if (level.clock) {
      for (const NamedSlot& slot : kClockGroupSlots) EXPECT_EQ(at(slot.offset), written.*slot.member) << slot.name;
    }
    if (level.cylinderAccel) {
      for (const NamedSlot& slot : kCylinderAccelSlots) EXPECT_EQ(at(slot.offset), written.*slot.member) << slot.name;
    }
    EXPECT_EQ(at(136), written.reqFuel);
    for (std::size_t reserved : {44, 48, 500, 504, 508, 512}) EXPECT_EQ(at(reserved), 0) << reserved;
    EXPECT_EQ(at(520), 4242);

    // A second base separates the outcomes after reading: a restored member is near 5000, an
    // untouched one near 900000. At level 29 the clock members have to stay in the second range.
    FillLiveDistinct(900000);
    const LiveValues before = Live;
    logTimeMs = 0;
    ASSERT_TRUE(OpenAndReadHeader());
    ASSERT_TRUE(ReadLogRecord());
    LogFile1.Close();
    for (const NamedSlot& slot : kSlotsOfEveryLevel) EXPECT_EQ(Live.*slot.member, written.*slot.member) << slot.name;
    for (const NamedSlot& slot : kClockGroupSlots) {
      EXPECT_EQ(Live.*slot.member, (level.clock ? written : before).*slot.member) << slot.name;
    }
    for (const NamedSlot& slot : kCylinderAccelSlots) {
      EXPECT_EQ(Live.*slot.member, (level.cylinderAccel ? written : before).*slot.member) << slot.name;
    }
    EXPECT_EQ(logTimeMs, 4242);
  }
}

TEST_F(LogFileTest, RoundTripRestoresEveryMemberAndSetsTheRequests) {
  FillCalibrationDistinct(100000);
  // The flags are all set, so packing them gives switch words other than 0. Bits without a flag
  // have a null pointer and are skipped.
  for (const SwitchWordRow& row : SwitchWordTable())
    for (const SwitchFlagBit& b : row.bits)
      if (b.flag != nullptr) *b.flag = 1;
  carName = "";
  const LiveValues written = RecordDistinctLive(31, 123456);
  CalibrationSnapshotValues saved{};
  TakeCalibrationSnapshot(saved, 0);
  ExtendedSetupTailValues savedTail{};
  TakeExtendedSetupTail(savedTail);
  const int32_t savedWord1 = switchWord1;

  ClearCalibration();
  for (const RecordDescriptor& d : MapCatalogue()) {
    for (int32_t& v : RecordValues(d)) v = 0;
  }
  // Reading restores the switch word but leaves this flag at 0; it raises SwitchFlagsRefresh
  // instead. Whoever relies on the flags after a playback has to act on that request first.
  waterInjectionOn = 0;
  FillLiveDistinct(900000);
  logTimeMs = 0;
  ASSERT_TRUE(OpenAndReadHeader());
  EXPECT_EQ(title, "K29 Log File");
  CalibrationSnapshotValues loaded{};
  TakeCalibrationSnapshot(loaded, 0);
  EXPECT_EQ(loaded, saved);
  ExtendedSetupTailValues loadedTail{};
  TakeExtendedSetupTail(loadedTail);
  EXPECT_EQ(loadedTail, savedTail);
  EXPECT_NE(rpmSensorGain, refMarkSensorGain);
  EXPECT_EQ(switchWord1, savedWord1);
  EXPECT_EQ(waterInjectionOn, 0) << "the words are not unpacked";
  EXPECT_EQ(logCarName, "");
  EXPECT_EQ(logTimeText, "10:11:12");
  EXPECT_EQ(logDateText, "13.02.2025");
  EXPECT_EQ(SetupReloadRequest, 1);
  EXPECT_EQ(SwitchFlagsRefresh, 1);

  ASSERT_TRUE(ReadLogRecord());
  for (const std::span<const NamedSlot> group : {std::span<const NamedSlot>(kSlotsOfEveryLevel),
                                                 std::span<const NamedSlot>(kClockGroupSlots),
                                                 std::span<const NamedSlot>(kCylinderAccelSlots)}) {
    for (const NamedSlot& slot : group) EXPECT_EQ(Live.*slot.member, written.*slot.member) << slot.name;
  }
  EXPECT_EQ(logTimeMs, 123456);
  EXPECT_EQ(Live.acceleration, 4.0f);
  // Members the record does not hold keep their values.
  EXPECT_EQ(Live.ecuTimeMs, 900000);
}

// ---- The tail of a MAP file loaded below firmware 30 ------------------------------------------

// The four tail values just before the last long of a header without records.
ExtendedSetupTailValues HeaderTail(const std::string& bytes) {
  ExtendedSetupTailValues tail{};
  // 20 bytes from the end are four values of 4 bytes and the closing offset long. With records
  // behind the header this would read record data instead.
  for (std::size_t i = 0; i < 4; ++i) tail[i] = Le32(bytes, bytes.size() - 20 + 4 * i);
  return tail;
}

// At level 29 the MAP reader leaves the tail in the file and the log header writes one: it
// is the file's, as a MAP save would write it, and the log played back gives it back.
TEST_F(LogFileTest, ALogAtLevel29CarriesTheTailOfTheMapFileLoadedAtThatLevel) {
  ClearCalibration();
  ASSERT_NO_FATAL_FAILURE(testing::SaveAndLoadMapFileWithTail(Base(), 29));
  // The member is still 0, so the 2 found in the header must come from the tail kept at loading.
  // Playing the log back then moves the four values into the members.
  ASSERT_EQ(rpmSensorGain, 0);
  firmwareText = "K29  ABY V2.9";
  const std::string bytes = Record(29, 0);
  EXPECT_EQ(HeaderTail(bytes), (ExtendedSetupTailValues{2, 1, 10, 40}));
  ASSERT_TRUE(OpenAndReadHeader());
  LogFile1.Close();
  EXPECT_EQ(rpmSensorGain, 2);
  EXPECT_EQ(refMarkSensorGain, 1);
  EXPECT_EQ(knockWindowStartDeg, 10);
  EXPECT_EQ(knockWindowLengthDeg, 40);
}

// A log played back replaces the calibration: the tail kept from a MAP file loaded before
// goes with it, whether the log carries a tail of its own or not, and a MAP save writes the
// members.
TEST_F(LogFileTest, ALogPlayedBackEndsTheTailKeptFromAMapFile) {
  struct Case {
    int32_t level;
    ExtendedSetupTailValues saved;
  };
  // Level 0 stores no tail: the log ends the kept one, and the MAP save finds members that are 0.
  // Level 31 stores 7, 3, -4 and 25, which the playback puts into the members and the MAP save
  // writes.
  for (const Case& c : {Case{0, {0, 0, 0, 0}}, Case{31, {7, 3, -4, 25}}}) {
    SCOPED_TRACE(c.level);
    ClearCalibration();
    rpmSensorGain = 7;
    refMarkSensorGain = 3;
    knockWindowStartDeg = -4;
    knockWindowLengthDeg = 25;
    firmwareText = "K29  ABY V3.1";
    Record(c.level, 0);
    ClearCalibration();
    ASSERT_NO_FATAL_FAILURE(testing::SaveAndLoadMapFileWithTail(Base(), 0));
    ASSERT_TRUE(OpenAndReadHeader());
    LogFile1.Close();
    ASSERT_TRUE(WriteMapFile());
    EXPECT_EQ(testing::MapFileTail(ReadBytes(Base() + "car.map")), c.saved);
  }
}

TEST_F(LogFileTest, AccelerationIsStoredRoundedHalfToEven) {
  firmwareVersion = 29;
  ASSERT_TRUE(LogFile1.Create(path));
  ASSERT_TRUE(WriteLogFileHeader());
  const float values[] = {2.5f, 3.5f, -2.5f, 2.6f, -0.4f};
  for (float v : values) {
    Live.acceleration = v;
    ASSERT_TRUE(WriteLogRecord());
  }
  LogFile1.Close();
  const std::string bytes = ReadBytes(path);
  // Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4, -2.5 gives -2. Rounding halves away
  // from zero would give 3, 4 and -3.
  const int32_t expected[] = {2, 4, -2, 3, 0};
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(Le32(bytes, firstRecordOffset + 524 * i + 380), expected[i]) << values[i];
  }
  ASSERT_TRUE(OpenAndReadHeader());
  for (const int32_t e : expected) {
    ASSERT_TRUE(ReadLogRecord());
    EXPECT_EQ(Live.acceleration, static_cast<float>(e));
  }
}

TEST_F(LogFileTest, SecondReqFuelWinsAndGearSpeedIsRecomputed) {
  firmwareVersion = 29;
  Live.engineRpm = 3000;
  Live.gear = 3;
  gearRatio3 = 1.4f;
  finalDriveRatio = 3.375f;
  tyreCircumferenceM = 1.915f;
  std::string bytes = Record(29, 0);
  // The record is built by hand because the program writes the same reqFuel to both places. With
  // 111 at 136 and 222 at 460 the result tells which one the reader keeps.
  std::string rec(524, '\0');
  auto put = [&](std::size_t off, int32_t v) {
    std::string le;
    AppendLe32(le, v);
    rec.replace(off, 4, le);
  };
  put(0, 3000);
  put(136, 111);
  put(460, 222);
  put(344, 3);
  WriteBytes(path, bytes + rec);
  // Cleared so that rpm, gear and fuel can come only from the record. gearSpeed is not among the
  // bytes set, so a value other than 0 has to be computed on reading.
  Live = LiveValues{};
  ASSERT_TRUE(OpenAndReadHeader());
  ASSERT_TRUE(ReadLogRecord());
  EXPECT_EQ(Live.reqFuel, 222);
  // 3000 rpm / (1.4 * 3.375) * 1.915 m * 60 / 1000 = 72.97 km/h.
  EXPECT_NEAR(Live.gearSpeed, 729, 1);
}

// ---- Damaged files -----------------------------------------------------------------------------

TEST_F(LogFileTest, TruncatedHeaderChangesNothing) {
  FillCalibrationDistinct(100000);
  const std::string bytes = Record(31, 0);
  const std::size_t lines = std::string("K29 Log File\r\n10:11:12\r\n13.02.2025\r\nAudi S2\r\n").size();
  const std::size_t snapEnd = 8 + lines + kSnapshotBytes;
  // The cuts fall, in order, before the end of the title line, before the snapshot, inside it,
  // right behind it, inside the firmware line, inside the four tail values and in the closing
  // offset. The firmware line has 15 bytes, so snapEnd + 22 is 7 bytes into the tail.
  const std::size_t cuts[] = {20, 8 + lines, 8 + lines + 100, snapEnd, snapEnd + 5,
                              snapEnd + 14 + 8, bytes.size() - 1};
  for (const std::size_t cut : cuts) {
    SCOPED_TRACE(cut);
    WriteBytes(path, bytes.substr(0, cut));
    // The members now differ from the ones in the file, so a header that is loaded up to the cut
    // would change the snapshot. The reader has to take in the whole header before it stores any
    // part.
    FillCalibrationDistinct(300000);
    firmwareVersion = 17;
    logCarName = "before";
    firstRecordOffset = 55;
    SetupReloadRequest = 0;
    CalibrationSnapshotValues before{};
    TakeCalibrationSnapshot(before, 0);
    ExtendedSetupTailValues beforeTail{};
    TakeExtendedSetupTail(beforeTail);
    EXPECT_FALSE(OpenAndReadHeader());
    CalibrationSnapshotValues after{};
    TakeCalibrationSnapshot(after, 0);
    EXPECT_EQ(after, before);
    ExtendedSetupTailValues afterTail{};
    TakeExtendedSetupTail(afterTail);
    EXPECT_EQ(afterTail, beforeTail);
    EXPECT_EQ(firmwareVersion, 17);
    EXPECT_EQ(logCarName, "before");
    EXPECT_EQ(firstRecordOffset, 55);
    EXPECT_EQ(SetupReloadRequest, 0);
    LogFile1.Close();
  }
}

TEST_F(LogFileTest, TruncatedLastRecordIsNotRead) {
  const std::string bytes = Record(30, 2);
  // A level 30 record has 548 bytes, so 538 remain of the second. That is more than the 524 common
  // bytes, yet the record is refused whole: its rpm 1001 and time 90 must not reach Live and
  // logTimeMs.
  WriteBytes(path, bytes.substr(0, bytes.size() - 10));
  ASSERT_TRUE(OpenAndReadHeader());
  ASSERT_TRUE(ReadLogRecord());
  EXPECT_EQ(Live.engineRpm, 1000);
  EXPECT_FALSE(LogFile1.AtEnd());
  EXPECT_FALSE(ReadLogRecord());
  EXPECT_EQ(Live.engineRpm, 1000);
  EXPECT_EQ(logTimeMs, 0);
  // The failed read leaves the file at its end, so a playback that loops until AtEnd does stop on
  // the cut record.
  EXPECT_TRUE(LogFile1.AtEnd());
}

// ---- Header side effects -----------------------------------------------------------------------

TEST_F(LogFileTest, PowerLogHeaderFillsThePowerTexts) {
  PowerMeterMode = 1;
  Record(31, 0);
  logCarName = "data log";
  ASSERT_TRUE(OpenAndReadHeader());
  EXPECT_EQ(title, "K29 PowerLog File");
  EXPECT_EQ(powerLogCarName, "Audi S2");
  EXPECT_EQ(powerLogTimeText, "10:11:12");
  EXPECT_EQ(powerLogDateText, "13.02.2025");
  EXPECT_EQ(logCarName, "data log");
}

TEST_F(LogFileTest, FirmwareTextsShowOnlyInTheLogPlayWindow) {
  ASSERT_NE(plat::OpenWindow(kLogPlayWindowNumber, 0, 0, 400, 60, "strip"), 0);
  for (int g : {1741, 1742, 1743, 1744}) ASSERT_TRUE(plat::TextGadget(g, 0, 0, 80, 20, "x"));
  struct Case {
    int32_t window;
    int32_t firmware;
    std::string line;
    std::string engine, version, engineLabel;
  };
  // The engine text is two spaces and the three characters from index 5, the version two spaces
  // and the last four. The line "K29" has nothing at index 5 and fewer than four characters, so
  // the engine is two spaces and the version the whole line behind two spaces. Level 19 stores no
  // firmware line and the texts become one space; in window 2 they stay as they were.
  const Case cases[] = {
      {12, 31, "K29  ABY V3.1", "  ABY", "  V3.1", "  Engine :"},
      {12, 31, "K29", "  ", "  K29", "  Engine :"},  // shorter than the pieces
      {12, 19, "", " ", " ", " "},
      {2, 31, "K29  ABY V3.1", "x", "x", "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line + " in window " + std::to_string(c.window));
    for (int g : {1741, 1742, 1743, 1744}) plat::SetGadgetText(g, "x");
    firmwareText = c.line;
    Record(c.firmware, 0);
    CurrentWindow = c.window;
    ASSERT_TRUE(OpenAndReadHeader());
    LogFile1.Close();
    EXPECT_EQ(plat::GetGadgetText(1741), c.engine);
    EXPECT_EQ(plat::GetGadgetText(1742), c.version);
    EXPECT_EQ(plat::GetGadgetText(1743), c.engineLabel);
    EXPECT_EQ(firmwareText, c.line) << "the line is not stored";
  }
  CurrentWindow = 0;
  plat::CloseWindow(kLogPlayWindowNumber);
}

// ---- The file object ---------------------------------------------------------------------------

TEST_F(LogFileTest, FileObjectLinesNumbersAndEnds) {
  // CR, LF and CRLF each end a line, so the CR before the last CRLF of "four" leaves an empty
  // line. Of the 5000 z only kLogLineMaxBytes are returned and the rest is skipped, so the next
  // read starts at "end". The last line has no line end and runs to the end of the file.
  WriteBytes(path, std::string("one\rtwo\nthree\r\nfour\r\r\n") + std::string(5000, 'z') +
                       "\r\nend" + std::string("\x01\x02\x03\x04", 4));
  ASSERT_TRUE(LogFile1.OpenRead(path));
  EXPECT_EQ(LogFile1.ReadLine(), "one");
  EXPECT_EQ(LogFile1.ReadLine(), "two");
  EXPECT_EQ(LogFile1.ReadLine(), "three");
  EXPECT_EQ(LogFile1.ReadLine(), "four");
  EXPECT_EQ(LogFile1.ReadLine(), "");
  EXPECT_EQ(LogFile1.ReadLine(), std::string(kLogLineMaxBytes, 'z'));
  const int64_t here = LogFile1.Position();
  EXPECT_EQ(LogFile1.ReadLine(), std::string("end\x01\x02\x03\x04", 7));
  EXPECT_TRUE(LogFile1.AtEnd());
  EXPECT_EQ(LogFile1.ReadLine(), "");
  // Reading at the end gives an empty line or 0, which a file can also contain; AtEnd tells them
  // apart.
  EXPECT_EQ(LogFile1.ReadLong(), 0);
  // The saved position is where "end" starts, so 3 further on is the first of the four bytes 01 02
  // 03 04, which read as 0x04030201.
  ASSERT_TRUE(LogFile1.Seek(here + 3));
  EXPECT_EQ(LogFile1.ReadLong(), 0x04030201);
  EXPECT_FALSE(LogFile1.Write("x")) << "read-only";
  LogFile1.Close();
  LogFile1.Close();
  EXPECT_TRUE(LogFile1.AtEnd());
  EXPECT_EQ(LogFile1.ReadLong(), 0);

  EXPECT_FALSE(LogFile1.OpenRead(Base() + "missing.log"));
  EXPECT_FALSE(std::filesystem::exists(Base() + "missing.log"));
  EXPECT_FALSE(LogFile1.OpenRead(Base()));

  // Create truncates, and the first two longs are rewritten in place at the end.
  ASSERT_TRUE(LogFile1.Create(path));
  EXPECT_EQ(LogFile1.Size(), 0);
  ASSERT_TRUE(LogFile1.WriteLong(0));
  ASSERT_TRUE(LogFile1.WriteLong(0));
  ASSERT_TRUE(LogFile1.WriteLine("K29 Log File"));
  ASSERT_TRUE(LogFile1.Seek(0));
  ASSERT_TRUE(LogFile1.WriteLong(7));
  ASSERT_TRUE(LogFile1.WriteLong(-2));
  LogFile1.Close();
  const std::string bytes = ReadBytes(path);
  // 8 bytes for the two longs and 14 for the title line: rewriting the longs in place adds
  // nothing.
  ASSERT_EQ(bytes.size(), 22u);
  EXPECT_EQ(Le32(bytes, 0), 7);
  EXPECT_EQ(Le32(bytes, 4), -2);
}

// A disk with room for 10 more bytes: a write that does not fit writes what fits and fails with
// the system's reason; bytes the file already holds can still be overwritten.
TEST_F(LogFileTest, AFullDiskCutsTheWriteAndKeepsItsReason) {
  ASSERT_TRUE(LogFile1.Create(path));
  SetLogDiskSpaceForTest(10, ENOSPC);
  EXPECT_TRUE(LogFile1.Write("abcdef"));
  // Six bytes are used, so four of these eight fit: ghij reaches the file and the call still
  // returns false.
  EXPECT_FALSE(LogFile1.Write("ghijklmn"));
  EXPECT_TRUE(LogFile1.WriteFailed());
  EXPECT_EQ(LogFile1.LastErrorText(), "No space left on device");
  EXPECT_EQ(ReadBytes(path), "abcdefghij") << "what fitted reached the file at once";
  ASSERT_TRUE(LogFile1.Seek(0));
  EXPECT_TRUE(LogFile1.Write("AB"));
  ASSERT_TRUE(LogFile1.Seek(LogFile1.Size()));
  EXPECT_FALSE(LogFile1.WriteLong(1)) << "no room at the end";
  SetLogDiskSpaceForTest(-1, 0);
  // The file shrinks to ABcd and the next write lands at byte 4, which gives ABcdXY.
  ASSERT_TRUE(LogFile1.Truncate(4));
  EXPECT_TRUE(LogFile1.Write("XY"));
  EXPECT_TRUE(LogFile1.Close());
  EXPECT_EQ(ReadBytes(path), "ABcdXY");
  EXPECT_EQ(LogFile1.Path(), path);

  // A file that cannot be created keeps the system's reason too.
  EXPECT_FALSE(LogFile1.Create(path + "/below-a-file.log"));
  EXPECT_EQ(LogFile1.LastErrorText(), "Not a directory");
}

// A recording whose last record was cut: the whole records stay, the header counts them and
// carries the duration given; without a whole record the duration is 0.
TEST_F(LogFileTest, ACutRecordingKeepsItsWholeRecordsAndCountsThem) {
  firmwareVersion = 29;  // 131-long records
  ASSERT_TRUE(LogFile1.Create(path));
  ASSERT_TRUE(WriteLogFileHeader());
  const int64_t first = LogFile1.Size();
  for (int i = 1; i <= 3; ++i) {
    logTimeMs = 250 * i;
    ASSERT_TRUE(WriteLogRecord());
  }
  ASSERT_TRUE(LogFile1.Write(std::string(300, 'x')));  // most of a fourth record
  // 1872 bytes lie behind the header. At 131 * 4 = 524 per record that is three whole records,
  // 1572 bytes, and 300 that are cut off. The header gets the count 3 and the duration 750.
  ASSERT_TRUE(CloseCutRecording(131 * 4, 750));
  EXPECT_FALSE(LogFile1.IsOpen());
  const std::string bytes = ReadBytes(path);
  ASSERT_EQ(bytes.size(), static_cast<std::size_t>(first) + 3 * 524);
  EXPECT_EQ(Le32(bytes, 0), 3);
  EXPECT_EQ(Le32(bytes, 4), 750);
  EXPECT_EQ(Le32(bytes, static_cast<std::size_t>(first) - 4), first) << "the header's own end";
  EXPECT_EQ(Le32(bytes, static_cast<std::size_t>(first) + 2 * 524 + 130 * 4), 750) << "the third record kept whole";

  // Only part of the first record: the header alone stays, counting none.
  ASSERT_TRUE(LogFile1.Create(path));
  ASSERT_TRUE(WriteLogFileHeader());
  ASSERT_TRUE(LogFile1.Write(std::string(100, 'x')));
  // 100 bytes are less than one record, so the count is 0 and the 90 passed in is replaced by 0.
  ASSERT_TRUE(CloseCutRecording(131 * 4, 90));
  const std::string header = ReadBytes(path);
  EXPECT_EQ(header.size(), static_cast<std::size_t>(first));
  EXPECT_EQ(Le32(header, 0), 0);
  EXPECT_EQ(Le32(header, 4), 0);
}

}  // namespace
}  // namespace k29
