// The settings file: exact bytes as written, the reading rules for hand-edited files,
// defaults, the missing file, and a write that fails.
#include "core/settings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/calibration.h"
#include "core/program_state.h"
#include "ecu_link/serial_port.h"
#include "live/live_state.h"
#include "logging/logging_state.h"
#include "platform/test_hooks.h"
#include "support/test_files.h"
#include "tuning/tuning_state.h"

namespace k29 {
namespace {

namespace fs = std::filesystem;

using test::ReadBytes;
using test::WriteBytes;

// Every member of the file to a mark that no default has.
void ScrambleMembers() {
  for (const SettingRow& row : SettingsKeys()) {
    switch (row.kind) {
      case SettingKind::Integer: *row.intValue = -999; break;
      case SettingKind::Float: *row.floatValue = -9.5f; break;
      case SettingKind::Text: *row.textRead = "scrambled"; break;
    }
  }
}

class SettingsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = test::FreshTempFolder("k29_settings_");
    BaseFolder = dir.string() + "/";
    plat::test::ResetHooks();
    ClearCalibration();
    mapFileFolder = BaseFolder;  // as start-up sets it
  }
  void TearDown() override {
    fs::remove_all(dir);
    ClearCalibration();
  }
  fs::path File() const { return dir / "K29.ini"; }
  // `folder` + `name` is the map file current at exit: the file is written, then read
  // back as the next start reads it. `err` "": the name is kept and taken back; else
  // the line says no file, the next start takes none (it asks for one), and `err` is
  // the exit's line on standard error.
  void ExpectExitThenStart(const std::string& folder, const std::string& name, const std::string& err) {
    mapFileFolder = folder;
    mapFileName = name;
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(WriteSettingsFile());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), err);
    const std::string text = ReadBytes(File());
    ScrambleMembers();
    ReadSettingsFile();
    const bool kept = err.empty();
    EXPECT_NE(text.find("\r\nMAP_File = " + (kept ? name : " ") + "\r\n"), std::string::npos);
    EXPECT_EQ(defaultMapFileName, kept ? name : "");
  }
  fs::path dir;
};

TEST(SettingsKeys, FortyFourKeysInFileOrder) {
  const auto keys = SettingsKeys();
  ASSERT_EQ(keys.size(), 44u);
  EXPECT_EQ(keys[0].key, "MAP_File");
  EXPECT_EQ(keys[5].key, "Timer_Correction");
  EXPECT_EQ(keys[6].key, "Car_Wight");
  EXPECT_EQ(keys[10].key, "statistic_time");
  EXPECT_EQ(keys[11].key, "log_1_on");
  EXPECT_EQ(keys[26].key, "log_16_on");
  EXPECT_EQ(keys[27].key, "power_log_1_on");
  EXPECT_EQ(keys[41].key, "power_log_15_on");
  EXPECT_EQ(keys[42].key, "trigger_level");
  EXPECT_EQ(keys[43].key, "trigger_on");
  for (int i = 1; i <= 16; ++i) {
    EXPECT_EQ(keys[static_cast<std::size_t>(10 + i)].intValue, &DataLoggingSlotOn[static_cast<std::size_t>(i)]);
  }
  for (int i = 1; i <= 15; ++i) {
    EXPECT_EQ(keys[static_cast<std::size_t>(26 + i)].intValue, &PowerLoggingSlotOn[static_cast<std::size_t>(i)]);
  }
}

// The file as written, byte for byte.
TEST_F(SettingsFileTest, WritesTheExactBytes) {
  SetMapFileName("my.map");
  defaultMapFileName = "ignored.map";  // the file takes the current map file
  ComPortNumber = 3;
  uegoLambdaSensor = 1;
  LoadAxisInPercent = 1;
  TuningWindowExtended = 0;
  TimerCorrection = 111;
  carWeightKg = 1450;
  carCdA = 0.624f;
  rollingResistance = 0.02f;
  rollingCircumference = -1915;
  StatisticShowsTime = 1;
  for (int i = 1; i <= 16; ++i) DataLoggingSlotOn[static_cast<std::size_t>(i)] = i % 2;
  for (int i = 1; i <= 15; ++i) PowerLoggingSlotOn[static_cast<std::size_t>(i)] = i == 15 ? 0 : 1;
  PowerLogTriggerLevel = 75;
  PowerLogTriggerOn = 1;

  // A user's locale with a decimal comma must not reach the file.
  const char* previous = std::setlocale(LC_ALL, nullptr);
  const std::string saved = previous != nullptr ? previous : "C";
  std::setlocale(LC_ALL, "de_DE.UTF-8");
  ASSERT_TRUE(WriteSettingsFile());
  std::setlocale(LC_ALL, saved.c_str());

  std::string expected =
      "; K29 Initialisierungs File\r\n"
      "MAP_File = my.map\r\n"
      "COM_Port = 3\r\n"
      "Lambda_Sensor_Uego = 1\r\n"
      "Load_Prozent = 1\r\n"
      "Extended_Window = 0\r\n"
      "Timer_Correction = 111\r\n"
      "Car_Wight = 1450\r\n"
      "Car_CdA = 0.624000\r\n"
      "rolling_resistance = 0.020000\r\n"
      "rolling_circumference = -1915\r\n"
      "statistic_time = 1\r\n";
  for (int i = 1; i <= 16; ++i) {
    expected += "log_" + std::to_string(i) + "_on = " + std::to_string(i % 2) + "\r\n";
  }
  for (int i = 1; i <= 15; ++i) {
    expected += "power_log_" + std::to_string(i) + "_on = " + (i == 15 ? "0" : "1") + "\r\n";
  }
  expected += "trigger_level = 75\r\ntrigger_on = 1\r\n";
  EXPECT_EQ(ReadBytes(File()), expected);
}

TEST(SettingsFloat, SixDecimalsWithAPoint) {
  EXPECT_EQ(FormatSettingsFloat(0.624f), "0.624000");
  EXPECT_EQ(FormatSettingsFloat(0.02f), "0.020000");
  EXPECT_EQ(FormatSettingsFloat(0.0f), "0.000000");
  EXPECT_EQ(FormatSettingsFloat(-1.5f), "-1.500000");
  EXPECT_EQ(FormatSettingsFloat(1234.5678f), "1234.567749");
  EXPECT_EQ(FormatSettingsFloat(0.0000004f), "0.000000");
}

// What the program writes it reads back to the same values; no map file reads back as
// the empty text.
TEST_F(SettingsFileTest, RoundTrip) {
  SetMapFileName(" ");
  ComPortNumber = 5;
  uegoLambdaSensor = 0;
  LoadAxisInPercent = 1;
  TuningWindowExtended = 1;
  TimerCorrection = 98;
  carWeightKg = 1600;
  carCdA = 0.7123f;
  rollingResistance = 0.015f;
  rollingCircumference = 2000;
  StatisticShowsTime = 1;
  for (int i = 1; i <= 16; ++i) DataLoggingSlotOn[static_cast<std::size_t>(i)] = i % 3 == 0;
  for (int i = 1; i <= 15; ++i) PowerLoggingSlotOn[static_cast<std::size_t>(i)] = i % 4 == 0;
  PowerLogTriggerLevel = 60;
  PowerLogTriggerOn = 0;
  ASSERT_TRUE(WriteSettingsFile());
  EXPECT_NE(ReadBytes(File()).find("MAP_File =  \r\n"), std::string::npos);

  ScrambleMembers();
  ReadSettingsFile();
  EXPECT_TRUE(plat::test::PlayedSounds().empty());
  EXPECT_EQ(defaultMapFileName, "");
  EXPECT_EQ(ComPortNumber, 5);
  EXPECT_EQ(uegoLambdaSensor, 0);
  EXPECT_EQ(LoadAxisInPercent, 1);
  EXPECT_EQ(TuningWindowExtended, 1);
  EXPECT_EQ(TimerCorrection, 98);
  EXPECT_EQ(carWeightKg, 1600);
  EXPECT_FLOAT_EQ(carCdA, 0.712300f);
  EXPECT_FLOAT_EQ(rollingResistance, 0.015f);
  EXPECT_EQ(rollingCircumference, 2000);
  EXPECT_EQ(StatisticShowsTime, 1);
  for (int i = 1; i <= 16; ++i) EXPECT_EQ(DataLoggingSlotOn[static_cast<std::size_t>(i)], i % 3 == 0) << i;
  for (int i = 1; i <= 15; ++i) EXPECT_EQ(PowerLoggingSlotOn[static_cast<std::size_t>(i)], i % 4 == 0) << i;
  EXPECT_EQ(PowerLogTriggerLevel, 60);
  EXPECT_EQ(PowerLogTriggerOn, 0);
}

// The first start: the ding, an empty file, the defaults.
TEST_F(SettingsFileTest, MissingFileDingsCreatesAnEmptyFileAndGivesDefaults) {
  ScrambleMembers();
  ReadSettingsFile();
  EXPECT_EQ(plat::test::PlayedSounds(), std::vector<int>{2});
  ASSERT_TRUE(fs::is_regular_file(File()));
  EXPECT_EQ(fs::file_size(File()), 0u);
  EXPECT_EQ(defaultMapFileName, " ");
  EXPECT_EQ(ComPortNumber, 1);
  EXPECT_EQ(uegoLambdaSensor, 0);
  EXPECT_EQ(LoadAxisInPercent, 0);
  EXPECT_EQ(TuningWindowExtended, 0);
  EXPECT_EQ(TimerCorrection, 107);
  EXPECT_EQ(carWeightKg, 1450);
  EXPECT_FLOAT_EQ(carCdA, 0.624f);
  EXPECT_FLOAT_EQ(rollingResistance, 0.02f);
  EXPECT_EQ(rollingCircumference, 1915);
  EXPECT_EQ(StatisticShowsTime, 0);
  for (int i = 1; i <= 16; ++i) EXPECT_EQ(DataLoggingSlotOn[static_cast<std::size_t>(i)], 1);
  for (int i = 1; i <= 15; ++i) EXPECT_EQ(PowerLoggingSlotOn[static_cast<std::size_t>(i)], 1);
  EXPECT_EQ(PowerLogTriggerLevel, 75);
  EXPECT_EQ(PowerLogTriggerOn, 1);

  // At exit the file gets the comment line and all 44 keys.
  ASSERT_TRUE(WriteSettingsFile());
  const std::string text = ReadBytes(File());
  EXPECT_TRUE(text.starts_with("; K29 Initialisierungs File\r\n"));
  std::size_t lines = 0;
  for (std::size_t p = text.find("\r\n"); p != std::string::npos; p = text.find("\r\n", p + 2)) ++lines;
  EXPECT_EQ(lines, 45u);
}

// Every reading rule, one case each: the text of the file and the value it gives for
// one key (nullptr: the key is not found, so its default applies).
TEST(SettingsReadingRules, HandEditedFiles) {
  struct Case {
    const char* what;
    std::string text;
    const char* key;
    const char* value;  // nullptr: not found
  };
  const Case cases[] = {
      {"plain", "COM_Port = 3\r\n", "COM_Port", "3"},
      {"key in lower case", "com_port = 4\r\n", "COM_Port", "4"},
      {"key in upper case", "CAR_WIGHT=1300\r\n", "Car_Wight", "1300"},
      {"first match wins", "COM_Port = 2\r\nCOM_Port = 5\r\n", "COM_Port", "2"},
      {"leading blanks and tabs", " \t COM_Port = 2\r\n", "COM_Port", "2"},
      {"blanks around the key and value", "COM_Port \t=\t 2\n", "COM_Port", "2"},
      {"no blanks", "COM_Port=2", "COM_Port", "2"},
      {"comment line", "; COM_Port = 2\r\n", "COM_Port", nullptr},
      {"comment after blanks", "   ;COM_Port = 2\r\n", "COM_Port", nullptr},
      {"group line stops the search", "[Section]\r\nCOM_Port = 2\r\n", "COM_Port", nullptr},
      {"keys before the group count", "COM_Port = 4\r\n[x]\r\nCOM_Port = 2\r\n", "COM_Port", "4"},
      {"group after blanks", "  [x]\r\nCOM_Port = 2\r\n", "COM_Port", nullptr},
      {"empty lines", "\r\n\r\n\n\nCOM_Port = 2\r\n", "COM_Port", "2"},
      {"LF only", "a = 1\nCOM_Port = 2\n", "COM_Port", "2"},
      {"CR only", "a = 1\rCOM_Port = 2\r", "COM_Port", "2"},
      {"line without =", "COM_Port\r\n", "COM_Port", ""},
      {"empty value", "COM_Port =\r\n", "COM_Port", ""},
      {"value keeps inner text", "MAP_File = my file.map  \r\n", "MAP_File", "my file.map  "},
      {"prefix is not the key", "COM_Port2 = 2\r\n", "COM_Port", nullptr},
      {"byte-order mark", "\xEF\xBB\xBF" "COM_Port = 2\r\n", "COM_Port", "2"},
      {"= in the value", "MAP_File = a=b\r\n", "MAP_File", "a=b"},
  };
  for (const Case& c : cases) {
    std::string value = "untouched";
    const bool found = FindSettingValue(c.text, c.key, value);
    EXPECT_EQ(found, c.value != nullptr) << c.what;
    if (c.value != nullptr) {
      EXPECT_EQ(value, c.value) << c.what;
    }
  }
}

// How values are read into the members.
TEST(SettingsReadingRules, ValueConversions) {
  struct Case {
    const char* what;
    std::string text;
    int32_t comPort;
    float cda;
  };
  const Case cases[] = {
      {"plain", "COM_Port = 3\r\nCar_CdA = 0.624\r\n", 3, 0.624f},
      {"six decimals", "Car_CdA = 0.624000\r\n", 1, 0.624f},
      {"sign", "COM_Port = -2\r\nCar_CdA = -0.5\r\n", -2, -0.5f},
      {"plus sign", "COM_Port = +4\r\nCar_CdA = +1.5\r\n", 4, 1.5f},
      {"exponent", "Car_CdA = 6.24e-1\r\n", 1, 0.624f},
      {"leading digits only", "COM_Port = 3abc\r\nCar_CdA = 0.5xyz\r\n", 3, 0.5f},
      {"not a number", "COM_Port = abc\r\nCar_CdA = x\r\n", 0, 0.0f},
      {"decimal comma", "Car_CdA = 0,624\r\n", 1, 0.0f},
      {"too large saturates", "COM_Port = 99999999999\r\n", 2147483647, 0.624f},
      {"too small saturates", "COM_Port = -99999999999\r\n", INT32_MIN, 0.624f},
  };
  for (const Case& c : cases) {
    ApplySettingsText(c.text);
    EXPECT_EQ(ComPortNumber, c.comPort) << c.what;
    EXPECT_FLOAT_EQ(carCdA, c.cda) << c.what;
  }
}

TEST(SettingsReadingRules, TimerCorrectionOfZeroOrBelowBecomes107) {
  struct Case {
    const char* text;
    int32_t expected;
  };
  const Case cases[] = {
      {"Timer_Correction = 0\r\n", 107},     {"Timer_Correction = -5\r\n", 107},
      {"Timer_Correction = x\r\n", 107},     {"Timer_Correction = 95\r\n", 95},
      {"", 107},                             {"Timer_Correction = 1\r\n", 1},
  };
  for (const Case& c : cases) {
    ApplySettingsText(c.text);
    EXPECT_EQ(TimerCorrection, c.expected) << c.text;
  }
}

// The map file key: a blank value means no file (the empty text), a missing key the
// one-blank default. A plain MAP-file name is taken as it stands; a name the plain rule
// would change names another file, so none is taken (the empty text, as for a blank
// value) and the note says which name and what it would have read as.
TEST(SettingsReadingRules, MapFileKey) {
  struct Case {
    std::string text;
    const char* expected;
    std::string note;  // "": taken without a note
  };
  const Case cases[] = {
      {"MAP_File = my.map\r\n", "my.map", ""},
      {"map_file = my.map \t\r\n", "my.map", ""},
      {"MAP_File = my file.map  \r\n", "my file.map", ""},
      {"MAP_File = old.MAP\r\n", "old.MAP", ""},
      {"MAP_File =  \r\n", "", ""},
      {"MAP_File =\r\n", "", ""},
      {"", " ", ""},
      {"MAP_File = ../../etc/passwd\r\n", "", "\"../../etc/passwd\" would read as \"passwd.map\""},
      {"MAP_File = K29.ini\r\n", "", "\"K29.ini\" would read as \"K29.ini.map\""},
      {"MAP_File = C:\\kelvatra_29\\old.map\r\n", "",
       "\"C:\\kelvatra_29\\old.map\" would read as \"old.map\""},
      {"MAP_File = a..map\r\n", "", "\"a..map\" would read as \"a.map\""},
      {"MAP_File = ..\r\n", "", "\"..\" would read as no name"},
      // The note quotes the name as it stands, tab and all: the report line shows it as an
      // escape, so the note says what the file holds.
      {"MAP_File = a\tb.map\r\n", "", "\"a\tb.map\" would read as \"ab.map\""},
      {"MAP_File = \x1b[2J.map\r\n", "", "\"\x1b[2J.map\" would read as \"[2J.map\""},
      // Quoted to 80 characters, control characters counted as characters.
      {"MAP_File = " + std::string(100, '\a') + "x.map\r\n", "",
       "\"" + std::string(80, '\a') + "\" would read as \"x.map\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string note;
    defaultMapFileName = "scrambled";
    ApplySettingsText(c.text, &note);
    EXPECT_EQ(defaultMapFileName, c.expected);
    EXPECT_EQ(note, c.note);
  }
}

// The map file name is kept only when the next start reads it back as the same name;
// otherwise the line says no file, so that start opens no other file, and one line on
// standard error names the file and what it would have been read as.
TEST_F(SettingsFileTest, AMapFileNameIsKeptOnlyWhenItReadsBackTheSame) {
  struct Case {
    std::string name;
    std::string readBack;  // empty: kept as it is
  };
  const Case cases[] = {
      {"a..map", "a.map"},
      {"a..b.map", "a.b.map"},
      {"a:b.map", "b.map"},
      {" lead.map", "lead.map"},
      {"tune.map ", "tune.map"},
      // Cut to 80 characters, then room made for the extension it lost: 76 before ".map".
      {std::string(96, 'n') + ".map", std::string(76, 'n') + ".map"},
      {"tune 1.map", ""},
      {"Grüner Wagen.map", ""},
      {"Tune.MAP", ""},
      {"a.b.map", ""},
      {std::string(76, 'k') + ".map", ""},  // 80 characters
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The name as a dialog chose it.
    ExpectExitThenStart(BaseFolder, c.name,
                        c.readBack.empty() ? ""
                                           : "k29: MAP file name not kept in the settings file: " + BaseFolder +
                                                 c.name + ": the next start would read the name as \"" +
                                                 c.readBack + "\"\n");
  }
}

// A map file loaded from another folder: the next start reads the name from the base
// folder, another file or none, so the name is kept only when the file's folder is the
// base folder itself, however it is spelled or reached.
TEST_F(SettingsFileTest, AMapFileNameIsKeptOnlyWhenTheNextStartReadsItsFolder) {
  fs::create_directory(dir / "sub");
  fs::create_directory(dir / "other");
  fs::create_directory_symlink(dir, dir / "self");
  WriteBytes(dir / "tune.map", "the base folder's file");
  WriteBytes(dir / "other" / "tune.map", "another car's file");
  struct Case {
    std::string folder;
    bool kept;
  };
  const Case cases[] = {
      {BaseFolder, true},
      {dir.string(), false},              // "<dir>tune.map" lies beside the base folder
      {BaseFolder + "./", true},
      {BaseFolder + "sub/../", true},
      {BaseFolder + "self/", true},       // a link to the base folder
      {BaseFolder + "other/", false},     // a file of that name in the base folder too
      {BaseFolder + "sub/", false},       // none there
      {BaseFolder + "missing/", false},   // a folder that has gone
      {"", false},                        // the current folder
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    ExpectExitThenStart(c.folder, "tune.map",
                        c.kept ? ""
                               : "k29: MAP file name not kept in the settings file: " + c.folder +
                                     "tune.map: the next start would read " + BaseFolder + "tune.map instead\n");
  }
}

// A settings file the user made read-only is kept with its bytes and its mode, and the
// exit says so on standard error; a writable one keeps its mode when it is replaced.
TEST_F(SettingsFileTest, AReadOnlySettingsFileIsKept) {
  const test::ScopedUmask mask(022);
  const std::string oldBytes = "; mine\r\nCOM_Port = 4\r\n";
  for (const unsigned mode : {0444u, 0400u}) {
    SCOPED_TRACE(mode);
    WriteBytes(File(), oldBytes);
    test::SetFileMode(File(), mode);
    ComPortNumber = 2;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(WriteSettingsFile());
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "k29: cannot write the settings file: " + File().string() + ": Permission denied\n");
    EXPECT_EQ(ReadBytes(File()), oldBytes);
    EXPECT_EQ(test::FileMode(File()), mode);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
  }
  test::SetFileMode(File(), 0600);
  ASSERT_TRUE(WriteSettingsFile());
  EXPECT_NE(ReadBytes(File()).find("COM_Port = 2\r\n"), std::string::npos);
  EXPECT_EQ(test::FileMode(File()), 0600u);
}

// A K29.ini that is a link to a file kept elsewhere is written there at exit; the link and
// the file's other name stay.
TEST_F(SettingsFileTest, ALinkedSettingsFileIsWrittenWhereItLeads) {
  fs::create_directory(dir / "shared");
  const fs::path target = dir / "shared" / "k29.ini";
  WriteBytes(target, "COM_Port = 4\r\n");
  fs::create_hard_link(target, dir / "shared" / "backup.ini");
  fs::create_symlink(target, File());
  ComPortNumber = 3;
  ASSERT_TRUE(WriteSettingsFile());
  EXPECT_TRUE(fs::is_symlink(File()));
  EXPECT_NE(ReadBytes(target).find("\r\nCOM_Port = 3\r\n"), std::string::npos);
  EXPECT_EQ(ReadBytes(dir / "shared" / "backup.ini"), ReadBytes(target));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "shared"), fs::directory_iterator()), 2);
}

// Run as root (as on a fresh machine), the program keeps a K29.ini of another user that
// user's, private as it was.
TEST_F(SettingsFileTest, AsRootTheSettingsFileOfAnotherUserStaysTheirs) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: a file of another user";
  WriteBytes(File(), "COM_Port = 4\r\n");
  ASSERT_EQ(::chown(File().c_str(), 1234, 1234), 0);
  ASSERT_EQ(::chmod(File().c_str(), 0600), 0);
  ComPortNumber = 3;
  ASSERT_TRUE(WriteSettingsFile());
  struct stat st {};
  ASSERT_EQ(::stat(File().c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 1234u);
  EXPECT_EQ(st.st_gid, 1234u);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_NE(ReadBytes(File()).find("\r\nCOM_Port = 3\r\n"), std::string::npos);
}

// A write that fails leaves the old file as it was.
TEST_F(SettingsFileTest, FailedWriteKeepsTheOldFile) {
  WriteBytes(File(), "COM_Port = 4\r\n");
  fs::create_directory(dir / ".~K29.ini.tmp");  // the temporary file cannot be created
  EXPECT_FALSE(WriteSettingsFile());
  EXPECT_EQ(ReadBytes(File()), "COM_Port = 4\r\n");

  BaseFolder = (dir / "missing").string() + "/";
  EXPECT_FALSE(WriteSettingsFile());
  EXPECT_FALSE(fs::exists(dir / "missing"));
}

}  // namespace
}  // namespace k29
