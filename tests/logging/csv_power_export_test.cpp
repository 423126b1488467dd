// The CSV file of a played power run: its bytes, and the name it is written under.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "logging/csv_power_export.h"
#include "logging/log_file.h"
#include "logging/power_computation.h"
#include "logging/power_log.h"
#include "support/program_fixture.h"

namespace k29 {
namespace {

class CsvPowerExportTest : public testing::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    PowerRun& run = ProgramPowerRun();
    PowerRunReset(run);
    struct Row {
      int32_t time, rpm, speedAv, speed, hp, nm, gear, boost, tps, afr, air, itc;
    };
    // A standing start, then two samples 12.5 s later; the last one slows down, pulls a
    // negative torque and has sub-zero boost and air values.
    const Row rows[] = {
        {0, 2000, 0, 0, 0, 0, 1, 100, 90, 147, 255, 300},
        {12500, 2500, 125, 130, 55, 180, 1, 150, 100, 118, 250, 305},
        {12540, 2480, 126, 125, 60, -3, 2, -20, 100, 120, -15, 310},
    };
    int32_t i = 0;
    for (const Row& r : rows) {
      run.At(kTimeSamples, i) = r.time;
      run.At(kSmoothedRpmSamples, i) = r.rpm;
      run.At(kRpmSamples, i) = r.rpm + 7;  // the raw rpm is not exported
      run.At(kSmoothedSpeedSamples, i) = r.speedAv;
      run.At(kSpeedSamples, i) = r.speed;
      run.At(kPowerSamples, i) = r.hp;
      run.At(kTorqueSamples, i) = r.nm;
      run.At(kGearSamples, i) = r.gear;
      run.At(kBoostSamples, i) = r.boost;
      run.At(kTpsSamples, i) = r.tps;
      run.At(kAfrSamples, i) = r.afr;
      run.At(kAirTempSamples, i) = r.air;
      run.At(kItcTempSamples, i) = r.itc;
      ++i;
    }
    run.sampleCount = i;
    powerLogCarName = "S2 Avant";
    powerLogFileName = "abc_1.plg";
    powerLogDateText = "16.12.2026";
    powerLogTimeText = "13:05:00";
  }
  void TearDown() override {
    PowerRunReset(ProgramPowerRun());
    ProgramTest::TearDown();
  }
};

const char kExpected[] =
    "S2 Avant,abc_1.plg,16.12.2026,13:05:00\r\n"
    "\r\n"
    "  time,time diff,   rpm, km/h av,  kmh,  kmh-diff, Power [HP], Torque [Nm],  gear, boost,   tps,   A/F,"
    " Air-Temp, ITC-Temp\r\n"
    "0.0000,0,2000,0.0,0.0,0,0,0,1,100,90,14.7,25.5,30.0\r\n"
    "12.5000,12.5000,2500,12.5,13.0,13.0,55,180,1,150,100,11.8,25.0,30.5\r\n"
    "12.5400,0.0400,2480,12.6,12.5,-0.5,60,-3,2,-20,100,12.0,-1.5,31.0\r\n";

TEST_F(CsvPowerExportTest, BytesFollowTheColumnFormats) {
  const CsvPowerHeader header{powerLogCarName, powerLogFileName, powerLogDateText, powerLogTimeText};
  EXPECT_EQ(BuildCsvPowerExport(ProgramPowerRun(), header), kExpected);

  // No samples: the three head lines alone.
  PowerRun empty = ProgramPowerRun();
  empty.sampleCount = 0;
  const std::string head = BuildCsvPowerExport(empty, header);
  EXPECT_EQ(head, std::string(kExpected).substr(0, head.size()));
  EXPECT_EQ(head.substr(head.size() - 11), " ITC-Temp\r\n");
  // A count beyond the buffers is bounded to them.
  PowerRun wild = ProgramPowerRun();
  wild.sampleCount = 2147483647;
  const std::string all = BuildCsvPowerExport(wild, header);
  std::size_t lines = 0;
  for (char c : all) lines += c == '\n';
  EXPECT_EQ(lines, 3u + static_cast<std::size_t>(kPowerSampleCapacity) + 1u);
}

// A sample without a figure (the first after a long gap): its row keeps every column, the
// power and torque fields are empty; a power of -1 beside it is a figure like any other.
TEST_F(CsvPowerExportTest, ASampleWithoutAFigureHasEmptyPowerAndTorqueFields) {
  PowerRun& run = ProgramPowerRun();
  run.At(kPowerSamples, 1) = kNoPowerFigure;
  run.At(kTorqueSamples, 1) = kNoPowerFigure;
  run.At(kPowerSamples, 2) = -1;
  const CsvPowerHeader header{powerLogCarName, powerLogFileName, powerLogDateText, powerLogTimeText};
  std::string expected = kExpected;
  const auto replace = [&](const std::string& from, const std::string& to) {
    const std::size_t at = expected.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    expected.replace(at, from.size(), to);
  };
  replace("13.0,13.0,55,180,1,", "13.0,13.0,,,1,");
  replace("-0.5,60,-3,", "-0.5,-1,-3,");
  EXPECT_EQ(BuildCsvPowerExport(run, header), expected);
}

TEST_F(CsvPowerExportTest, TakesTheFirstFreeNameAndNeverOverwrites) {
  WriteFile(Base() + "K29_1.csv", "one");
  WriteFile(Base() + "K29_2.csv", "two");
  EXPECT_EQ(FirstFreePowerCsvName(Base()), "K29_3.csv");
  EXPECT_EQ(WriteCsvPowerExport(Base()), "K29_3.csv");
  EXPECT_EQ(ReadFile(Base() + "K29_3.csv"), kExpected);
  EXPECT_EQ(ReadFile(Base() + "K29_1.csv"), "one");
  EXPECT_EQ(ReadFile(Base() + "K29_2.csv"), "two");
  EXPECT_EQ(WriteCsvPowerExport(Base()), "K29_4.csv");
  // No temporary file is left behind.
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(Base())) files += entry.is_regular_file();
  EXPECT_EQ(files, 4);
  // A folder that cannot be written gets nothing, and says so by an empty name.
  EXPECT_EQ(WriteCsvPowerExport(Base() + "missing/"), "");
}

}  // namespace
}  // namespace k29
