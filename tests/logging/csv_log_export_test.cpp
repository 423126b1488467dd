// The CsvLogExport: its bytes, its free name in the played log's folder, and that it never
// replaces a file.
#include "logging/csv_log_export.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/program_state.h"
#include "logging/log_file.h"
#include "logging/logging_state.h"
#include "support/program_fixture.h"

namespace k29 {
namespace {

// Checks the CSV export of a played log by comparing whole files byte for byte. The fixture fills
// the global header texts and makes a logs folder below the base folder; each test then sets
// csvLogRows if it needs rows and calls WriteCsvLogExport, which returns the name it used or an
// empty string on failure. Globals are cleared again afterwards because the exporter reads them
// directly.
class CsvLogExportTest : public testing::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    logCarName = "S2";
    logFileName = "tune_3.log";
    logDateText = "14.06.2009";
    logTimeText = "17:05:09";
    csvLogRows.clear();
    // The trailing slash matters: file names are appended to the folder as they are.
    folder = Base() + "logs/";
    std::filesystem::create_directories(folder);
    BaseFolder = Base();
  }
  void TearDown() override {
    csvLogRows.clear();
    logCarName = logDateText = logTimeText = logFileName = "";
    ProgramTest::TearDown();
  }
  std::string folder;
};

TEST_F(CsvLogExportTest, GoldenBytes) {
  // Time, both speeds and A/F are held in tenths, so 1234 becomes 123.4 and 147 becomes 14.7;
  // gear, rpm, boost and tps are written as whole numbers.
  csvLogRows = {{100, 1234, 1250, 3, 4500, 180, 87, 147}, {200, 0, 0, 0, 0, -5, -2, 99}};
  const std::string name = WriteCsvLogExport(folder);
  EXPECT_EQ(name, "K29_1.csv");
  EXPECT_EQ(ReadFile(folder + name),
            "S2,tune_3.log,14.06.2009,17:05:09\r\n"
            "\r\n"
            "  time,  km/h,km/h_calc,  gear,   rpm, boost,   tps,   A/F\r\n"
            "10.0,123.4,125.0,3,4500,180,87,14.7\r\n"
            "20.0,0.0,0.0,0,0,-5,-2,9.9\r\n");
  EXPECT_FALSE(std::filesystem::exists(folder + "K29_export.csv.tmp"));
}

TEST_F(CsvLogExportTest, EmptyTextsAddNothingAndRowsAreSinglePrecisionTenths) {
  logCarName.clear();
  logDateText.clear();
  logTimeText.clear();
  EXPECT_EQ(CsvLogExportBytes(logCarName, logFileName, logDateText, logTimeText, {}),
            ",tune_3.log,,\r\n\r\n" + std::string(kCsvLogHeadings) + "\r\n");
  // The last field shows the single precision: near 214748364.8 floats are 16 apart, and the
  // nearest is 214748368.
  EXPECT_EQ(CsvLogRowText({-15, -1, 5, -1, -700, 0, 105, 2147483647}), "-1.5,-0.1,0.5,-1,-700,0,105,214748368.0");
}

TEST_F(CsvLogExportTest, TakesTheFirstFreeNumberInTheLogsFolderAndReplacesNothing) {
  WriteFile(folder + "K29_1.csv", "one");
  WriteFile(folder + "K29_2.csv", "two");
  WriteFile(Base() + "K29_3.csv", "base");   // the BaseFolder does not count
  // Asking for the name creates nothing, so the write that follows still gets number 3.
  EXPECT_EQ(NextCsvLogExportName(folder), "K29_3.csv");
  EXPECT_EQ(WriteCsvLogExport(folder), "K29_3.csv");
  EXPECT_EQ(ReadFile(folder + "K29_1.csv"), "one");
  EXPECT_EQ(ReadFile(folder + "K29_2.csv"), "two");
  EXPECT_EQ(ReadFile(Base() + "K29_3.csv"), "base");
  EXPECT_EQ(WriteCsvLogExport(folder), "K29_4.csv") << "every export gets a new number";
}

TEST_F(CsvLogExportTest, AFolderThatCannotTakeTheFileWritesNothing) {
  EXPECT_EQ(WriteCsvLogExport(Base() + "missing/"), "");
  // The missing folder must not be created on the way.
  EXPECT_FALSE(std::filesystem::exists(Base() + "missing"));
}

}  // namespace
}  // namespace k29
