// usb.map: the fixed-width export of the calibration, byte for byte, and what a failed
// export leaves behind.
#include "ecu_link/usb_map.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/calibration.h"
#include "core/calibration_snapshot.h"
#include "core/map_catalogue.h"
#include "core/map_file.h"
#include "core/program_state.h"
#include "platform/test_hooks.h"
#include "support/map_file_tail.h"
#include "support/program_fixture.h"
#include "support/test_files.h"
#include "expected_cell_groups.h"

namespace k29 {
namespace {

// Content that already reaches the width gets no spaces and is not cut. The comparison comes first
// because the subtraction is unsigned and would wrap for longer content. With width 30,
// "12:34:56;" has 9 characters and gets 21 spaces, then CR LF.
std::string Padded(const std::string& content, size_t width) {
  return content + std::string(content.size() < width ? width - content.size() : 0, ' ') + "\r\n";
}
std::string Record(const std::string& content) { return Padded(content, 15); }

// The lines come back without their CR LF. Text after the last CR LF is not returned but reported
// by the check at the end, which is non-fatal, so the caller still gets the lines found up to
// there. A lone CR or LF does not end a line and stays inside it.
std::vector<std::string> SplitLines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(bytes.substr(start, end - start));
  }
  EXPECT_EQ(start, bytes.size()) << "the last line ends in CR LF";
  return lines;
}

// ---- The record writers ---------------------------------------------------------------------

TEST(UsbMapRecords, EachKindPadsItsContentToFifteenCharacters) {
  struct Case {
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*write)(std::string&);
    const char* line;
  };
  // In a value record an index of -1 leaves the index out, otherwise it has at least three digits.
  // The flag after it chooses between a sign with three digits (1) and four digits without a plus
  // (0). A word record has five digits, and a pair record has two numbers of four, so 80 and 1500
  // give "00801500". All of these are minimum widths, as the last two rows show.
  const Case cases[] = {
      {[](std::string& o) { WriteUsbMapValueRecord(o, "ofc", -1, 1, 5); }, "ofc+005;       "},
      {[](std::string& o) { WriteUsbMapValueRecord(o, "inj", 37, 1, 105); }, "inj037+105;    "},
      {[](std::string& o) { WriteUsbMapValueRecord(o, "inj", 215, 1, -12); }, "inj215-012;    "},
      {[](std::string& o) { WriteUsbMapValueRecord(o, "mal", -1, 0, 5000); }, "mal5000;       "},
      {[](std::string& o) { WriteUsbMapValueRecord(o, "kws", -1, 0, 5); }, "kws0005;       "},
      // A negative value in the unsigned form keeps its sign in front.
      {[](std::string& o) { WriteUsbMapValueRecord(o, "kws", -1, 0, -5); }, "kws-005;       "},
      {[](std::string& o) { WriteUsbMapWordRecord(o, "sws", 4101); }, "sws04101;      "},
      {[](std::string& o) { WriteUsbMapWordRecord(o, "sws", 65535); }, "sws65535;      "},
      {[](std::string& o) { WriteUsbMapWordRecord(o, "sw2", 0); }, "sw200000;      "},
      {[](std::string& o) { WriteUsbMapWordRecord(o, "sw3", 9); }, "sw300009;      "},
      {[](std::string& o) { WriteUsbMapPairRecord(o, "wc1", 80, 1500); }, "wc100801500;   "},
      {[](std::string& o) { WriteUsbMapPairRecord(o, "ac1", -40, 4500); }, "ac1-0404500;   "},
      // Longer contents are written whole.
      {[](std::string& o) { WriteUsbMapPairRecord(o, "bc2", 1234567, 89012); }, "bc2123456789012;"},
      {[](std::string& o) { WriteUsbMapValueRecord(o, "inj", 1000, 1, -2147483647 - 1); },
       "inj1000-2147483648;"},
  };
  for (const Case& k : cases) {
    std::string out;
    k.write(out);
    EXPECT_EQ(out, std::string(k.line) + "\r\n") << k.line;
  }
}

// ---- The whole file ----------------------------------------------------------------------------

class UsbMapTest : public testing::ProgramTest {
 protected:
  void SetUp() override {
    testing::ProgramTest::SetUp();
    // Zeroing every record first lets a test name just the values it sets: whatever it leaves
    // alone is expected as "0000" or "+000".
    for (const RecordDescriptor& d : MapCatalogue()) std::ranges::fill(RecordValues(d), 0);
    BaseFolder = Base();
    mapFileFolder = Base();
    mapFileName = "S2_ABY.map";
    // These two texts differ from the current time and date below, so a test can tell whether an
    // export took the new ones over or left the map's own in place.
    mapDate = "old date";
    mapTime = "old time";
    currentTimeText = "12:34:56";
    currentDateText = "01.02.2024";
    carName = "Audi S2";
  }
  // Reads from the base folder whatever mapFileFolder holds at that moment.
  std::string Written() { return ReadFile(Base() + "usb.map"); }
};

TEST_F(UsbMapTest, GoldenFileOfASmallCalibration) {
  // The sixteen flags set to 1 here and in the next statement come back as bits of the switch
  // words: three in "sws" (4096 + 4 + 1 = 4101) and thirteen in "sw3" (2^13 - 1 = 8191), while
  // "sw2" stays 0.
  boostClosedLoopOn = boostMaxCheckOn = uegoLambdaSensor = 1;
  revLimiterSoft = aux2PwmInvert = tractionControlOn = idleSwitchOn = automaticGear =
      safetyFunctionOn = acOn = sensorFilterOn = cylinder1On = cylinder2On = cylinder3On =
          cylinder4On = cylinder5On = 1;
  overallFuelCorrectionPct = 5;
  maxIgnitionRetardDeg = -10;
  revLimitRpm = 7000;
  // Neither gain has a record in usb.map. Both are set to something other than 0 so that a value
  // leaking into a neighbouring record would show.
  rpmSensorGain = 3;
  refMarkSensorGain = 2;
  knockFrequency = 42;
  knockWindowStartDeg = 5;
  ignitionOffsetDeg = -3;
  aux2PwmFreqHz = 60;
  injectionMap.values[215] = -12;
  // The curve is written in tens of rpm and the last digit is dropped: 905 becomes "+090" in
  // record "idr003", not "+091".
  idleRpmCurve.values[3] = 905;
  // Each sensor point becomes one pair record: 80 and 1500 give "wc100801500;", and the altitude
  // sensor's high point of 250 and 4500 gives "at202504500;".
  SetSensorLowPoint(waterSensorCal, 80, 1500);
  SetSensorHighPoint(waterSensorCal, 100, 800);
  SetSensorHighPoint(altitudeSensorCal, 250, 4500);

  ASSERT_TRUE(WriteUsbMapFile());

  std::string expected =
      "K29 MAP File                  \r\n"
      "S2_ABY.map;                   \r\n"
      "12:34:56;                     \r\n"
      "01.02.2024;                   \r\n"
      "Audi S2;                      \r\n";
  for (const char* r : {"sws04101;", "sw200000;", "sw308191;"}) expected += Record(r);
  // The first scalars without the two sensor gains; "mrv" in tens of rpm.
  for (const char* r :
       {"ofc+005;", "mia+000;", "mir-010;", "mrv0700;", "mal0000;", "mil0000;", "syo+000;",
        "f1f+000;", "f1o+000;", "f2f+000;", "f2o+000;", "wio0000;", "mab0000;", "obt0000;",
        "mat+000;", "mar0000;", "cyn0000;", "env0000;", "isz0000;", "iot0000;", "fpr0000;",
        "eld0000;", "cth0000;", "mth0000;", "str0000;", "rhi0000;"}) {
    expected += Record(r);
  }
  // The cells, interleaved group by group.
  for (const test::ExpectedCellGroup& g : test::ExpectedCellGroups()) {
    // The cell number is the outer loop, so a group writes cell 0 of each of its tags before cell
    // 1 of the first one. Swapping the loops would give the same records in the wrong order.
    for (int i = 0; i < g.cells; ++i) {
      for (const std::string& tag : g.tags) {
        std::string index = std::to_string(i);
        // Pads to three digits, 7 becoming "007". A group must stay below 1000 cells here: with a
        // four-digit index the unsigned count would wrap and insert would throw.
        index.insert(0, 3 - index.size(), '0');
        std::string value = "+000";
        if (tag == "inj" && i == 215) value = "-012";
        if (tag == "idr" && i == 3) value = "+090";
        expected += Record(tag + index + value + ";");
      }
    }
  }
  // The second scalars: "kfr" signed and "kws" unsigned, unlike the upload.
  for (const char* r :
       {"con0000;", "dwt0000;", "igo-003;", "wlo0000;", "wtp0000;", "icr+000;", "gcr0000;",
        "enl0000;", "ene0000;", "idm+000;", "fct0000;", "rfh0000;", "rfl0000;", "ida0000;",
        "lcr0000;", "lcs0000;", "lct0000;", "lca0000;", "bcr0000;", "bcs0000;", "bct0000;",
        "bp1+000;", "bp2+000;", "bp3+000;", "bp4+000;", "bp5+000;", "bp6+000;", "bts+000;",
        "ivs0000;", "ivt0000;", "ima0000;", "imi+000;", "ipm0000;", "kcp0000;", "kia0000;",
        "itp0000;", "lar0000;", "lat0000;", "lbs0000;", "lak0000;", "lap0000;", "las0000;",
        "trd0000;", "tri0000;", "trb0000;", "trp0000;", "trs0000;", "ga10000;", "ga20000;",
        "ga30000;", "ga40000;", "ga50000;", "ga60000;", "sps0000;", "spc+000;", "atp+000;",
        "arp0000;", "awt+000;", "aex0000;", "ati0000;", "ain+000;", "aig+000;", "aid0000;",
        "ktl0000;", "kfr+042;", "kws0005;", "kwl0000;", "tpi0000;", "mpi0000;", "in1+000;",
        "in2+000;", "in3+000;", "in4+000;", "in5+000;", "apl0000;", "apf0000;", "al20000;",
        "af20060;"}) {
    expected += Record(r);
  }
  for (const char* r :
       {"wc100801500;", "wc201000800;", "ac100000000;", "ac200000000;", "bc100000000;",
        "bc200000000;", "ec100000000;", "ec200000000;", "tc100000000;", "tc200000000;",
        "it100000000;", "it200000000;", "at100000000;", "at202504500;"}) {
    expected += Record(r);
  }
  expected += "File Ende      \r\n";

  const std::string bytes = Written();
  // The size is compared first so that a missing or extra record stops the test with two numbers
  // instead of two long texts. Five lines of 32 bytes and 1774 of 17, CR LF included, make 30318.
  ASSERT_EQ(bytes.size(), expected.size());
  EXPECT_EQ(bytes, expected);

  // Shape: 1779 lines, five of 30 characters, then records of 15, the last "File Ende".
  const std::vector<std::string> lines = SplitLines(bytes);
  ASSERT_EQ(lines.size(), kUsbMapLineCount);
  ASSERT_EQ(lines.size(), 1779u);
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].size(), i < 5 ? 30u : 15u) << i;
  EXPECT_EQ(lines[5], "sws04101;      ");
  EXPECT_EQ(lines.back(), "File Ende      ");
  // Counting bare line feeds as well catches one inside a line, which SplitLines would not split
  // at.
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 1779);
  EXPECT_EQ(bytes.find("send all"), std::string::npos);
  EXPECT_EQ(bytes.find("Store Cal"), std::string::npos);
  EXPECT_EQ(bytes.find("delay Data"), std::string::npos);

  // The written time and date become the map's.
  EXPECT_EQ(mapTime, "12:34:56");
  EXPECT_EQ(mapDate, "01.02.2024");
  // Exporting does not make usb.map the current map: the name stays that of the MAP file.
  EXPECT_EQ(mapFileName, "S2_ABY.map");
}

// At home, without an ECU (firmware 0), car.map with the tail rsg 2, ssg 1, kws 10, kwl 40
// is loaded: the members stay 0 and the file's values are kept beside them. usb.map writes
// the window start and length as a MAP save does (the file's, or the tuner's after a
// change; "kws" in the unsigned form) and, as always, no sensor gain record; the MAP file
// saved afterwards still carries the same tail.
TEST_F(UsbMapTest, AfterALoadBelowFirmware30TheKnockWindowRecordsCarryTheFilesTail) {
  struct Case {
    const char* what;
    // Runs between the load and the export, standing in for the tuner's edit.
    void (*change)();
    std::vector<std::string> records;
    ExtendedSetupTailValues mapTail;
  };
  const Case cases[] = {
      {"nothing changed", [] {}, {"kws0010;       ", "kwl0040;       "}, {2, 1, 10, 40}},
      {"window start set to -5 and length to 50",
       [] {
         knockWindowStartDeg = -5;
         knockWindowLengthDeg = 50;
       },
       {"kws-005;       ", "kwl0050;       "},
       {2, 1, -5, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a cleared calibration, so the values of one cannot carry over into the
    // next.
    ClearCalibration();
    // A fatal failure inside a helper ends just the helper. The macro ends this test too, which
    // would otherwise go on with nothing loaded.
    ASSERT_NO_FATAL_FAILURE(testing::SaveAndLoadMapFileWithTail(Base(), 0));
    c.change();

    ASSERT_TRUE(WriteUsbMapFile());
    // The whole list is compared, so a sensor gain record picked up by the filter would fail the
    // test as well as a wrong value.
    EXPECT_EQ(testing::TailMemberLines(SplitLines(Written())), c.records);

    // Saving after the export also shows that the export left the kept values alone: the first
    // two, 2 and 1, come back in both cases.
    ASSERT_TRUE(WriteMapFile());
    EXPECT_EQ(testing::MapFileTail(ReadFile(Base() + "car.map")), c.mapTail);
  }
}

TEST_F(UsbMapTest, HeaderLinesArePaddedToThirtyAndLongerOnesWrittenWhole) {
  struct Case {
    std::string car;
    std::string line;
  };
  // The semicolon counts towards the thirty: 28 characters leave room for one space, 29 fill the
  // line exactly, and 35 give a line of 36.
  const Case cases[] = {
      {"", ";" + std::string(29, ' ')},
      {std::string(28, 'a'), std::string(28, 'a') + "; "},
      {std::string(29, 'b'), std::string(29, 'b') + ";"},
      {std::string(35, 'c'), std::string(35, 'c') + ";"},
      // A stray line break cannot split the line.
      {"S2\r\nCoupe", "S2Coupe;" + std::string(22, ' ')},
  };
  for (const Case& k : cases) {
    carName = k.car;
    ASSERT_TRUE(WriteUsbMapFile());
    const std::vector<std::string> lines = SplitLines(Written());
    // The unchanged line count shows that the line break in the car name added no line.
    ASSERT_EQ(lines.size(), 1779u);
    EXPECT_EQ(lines[4], k.line) << k.car.size();
  }
}

TEST_F(UsbMapTest, ReplacesAnExistingFileAndUsesTheBaseFolderWithoutAMapFolder) {
  WriteFile(Base() + "usb.map", "old contents");
  ASSERT_TRUE(WriteUsbMapFile());
  EXPECT_EQ(Written().substr(0, 12), "K29 MAP File");

  // The first export's file has to go, or the existence check below would pass without a second
  // export having written anything.
  std::filesystem::remove(Base() + "usb.map");
  mapFileFolder.clear();
  ASSERT_TRUE(WriteUsbMapFile());
  EXPECT_TRUE(std::filesystem::exists(Base() + "usb.map"));
  EXPECT_TRUE(plat::test::AskedBoxes().empty());
}

TEST_F(UsbMapTest, FailedExportIsReportedAndLeavesTheMapFileNamesAlone) {
  struct Case {
    const char* what;
    void (*arrange)(const std::string& base);
  };
  const Case cases[] = {
      {"missing folder", [](const std::string& base) { mapFileFolder = base + "no/such/folder/"; }},
      {"usb.map is a folder",
       [](const std::string& base) { std::filesystem::create_directory(base + "usb.map"); }},
  };
  for (const Case& k : cases) {
    // Undoes the first case's folder, so the second one fails because of the directory named
    // usb.map and nothing else.
    mapFileFolder = Base();
    k.arrange(Base());
    // Without this the count of one box below would include the box of the case before.
    plat::test::ClearAskedBoxes();

    EXPECT_FALSE(WriteUsbMapFile()) << k.what;

    ASSERT_EQ(plat::test::AskedBoxes().size(), 1u) << k.what;
    EXPECT_EQ(plat::test::AskedBoxes()[0].title, "Error USB MAP File");
    EXPECT_EQ(plat::test::AskedBoxes()[0].text, "Error create USB MAP File");
    EXPECT_EQ(mapFileName, "S2_ABY.map") << k.what;
    EXPECT_EQ(mapDate, "old date") << k.what;
    EXPECT_EQ(mapTime, "old time") << k.what;
  }
  EXPECT_TRUE(std::filesystem::is_directory(Base() + "usb.map"));
  // No temporary file is left behind.
  for (const auto& entry : std::filesystem::directory_iterator(Base())) {
    // The entry left by the second case is the only one allowed, so a leftover under any other
    // name in the base folder fails here.
    EXPECT_EQ(entry.path().filename(), "usb.map");
  }
}

// A usb.map the user made read-only is kept with its bytes and its mode, and the export
// says so as any failed export does.
TEST_F(UsbMapTest, AReadOnlyUsbMapIsKeptAndTheExportSaysSo) {
  const std::string path = Base() + "usb.map";
  WriteFile(path, "the stick's own copy");
  // On POSIX a rename over a file needs write permission on the folder, not on the file, so the
  // mode alone would not keep an export that ends in a rename from replacing it.
  test::SetFileMode(path, 0444);
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(WriteUsbMapFile());
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "k29: Error create USB MAP File: " + path + ": Permission denied\n");
  ASSERT_EQ(plat::test::AskedBoxes().size(), 1u);
  EXPECT_EQ(plat::test::AskedBoxes()[0].title, "Error USB MAP File");
  EXPECT_EQ(plat::test::AskedBoxes()[0].text, "Error create USB MAP File");
  EXPECT_EQ(Written(), "the stick's own copy");
  // The mode is checked besides the bytes because a file put in its place could hold the same text
  // with other permissions.
  EXPECT_EQ(test::FileMode(path), 0444u);
  EXPECT_EQ(mapDate, "old date");
}

// An export whose folder cannot be flushed after the rename has written usb.map all the
// same: no box, one line on standard error.
TEST_F(UsbMapTest, AnExportWhoseFolderCannotBeFlushedIsDone) {
  const std::string path = Base() + "usb.map";
  std::string folder = Base();
  // Drops the trailing separator, since the failing step and the message both name the folder
  // without it.
  folder.pop_back();
  // EIO is the error whose text, "Input/output error", ends the expected line.
  plat::test::FailFileStep("fsync " + folder, EIO);
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(WriteUsbMapFile());
  const std::string err = ::testing::internal::GetCapturedStderr();
  // Withdraws the injected failure, so it does not outlast this export.
  plat::test::FailFileStep("", 0);
  EXPECT_EQ(err, "k29: " + folder + ": the saved file may not be on the disk yet: Input/output error\n");
  EXPECT_TRUE(plat::test::AskedBoxes().empty());
  EXPECT_EQ(Written().substr(0, 32), "K29 MAP File                  \r\n");
  // The map's date has moved on, so the export counted as a success in its bookkeeping too, unlike
  // the failed ones above.
  EXPECT_NE(mapDate, "old date");
}

}  // namespace
}  // namespace k29
