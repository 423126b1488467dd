// Start-up, the launcher's main loop, the About window and the shut-down questions,
// run headless with scripted answers.
#include <gtest/gtest.h>

#include <sys/utsname.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "core/about_window.h"
#include "core/calibration.h"
#include "core/calibration_snapshot.h"
#include "core/launcher_window.h"
#include "core/map_catalogue.h"
#include "core/map_file.h"
#include "core/program_state.h"
#include "core/settings_file.h"
#include "core/startup.h"
#include "core/status_bars.h"
#include "core/window_loop.h"
#include "ecu_link/link_state.h"
#include "ecu_link/serial_port.h"
#include "logging/logging_state.h"
#include "platform/host.h"
#include "platform/test_hooks.h"
#include "platform/ui.h"
#include "support/map_file_tail.h"
#include "support/program_fixture.h"
#include "support/started_program.h"
#include "tuning/tuning_state.h"

namespace k29 {
namespace {

using testing::ProgramTest;

bool Asked(const std::string& title, const std::string& text) {
  for (const auto& box : plat::test::AskedBoxes()) {
    if (box.title == title && box.text == text) return true;
  }
  return false;
}

// No ECU answers: a wait later the fake clock has moved past the 4-second rule, so the
// first connection ends with the fallback.
using testing::AdvancePastNoAnswer;

class StartupTest : public ProgramTest {};

TEST_F(StartupTest, WrongSystemVersionShowsItsBoxAndWritesNoSettings) {
  plat::test::SetOsVersionCode(65);
  EXPECT_FALSE(StartUp());
  ASSERT_EQ(plat::test::AskedBoxes().size(), 1u);
  EXPECT_EQ(plat::test::AskedBoxes()[0].title, "Wrong OS Version");
  EXPECT_EQ(plat::test::AskedBoxes()[0].text, "OS is not Winows 2000 or Windows XP or Windows Vista");
  EXPECT_FALSE(std::filesystem::exists(Base() + "K29.ini"));
  EXPECT_FALSE(plat::IsWindow(LauncherWindowNo));
  EXPECT_FALSE(plat::IsWindowTimer(LauncherWindowNo, 3));
}

TEST_F(StartupTest, MissingClockLibraryShowsOnlyItsOwnBox) {
  plat::test::SetClockLibraryMissing(true);
  EXPECT_FALSE(StartUp());
  ASSERT_EQ(plat::test::AskedBoxes().size(), 1u);
  EXPECT_EQ(plat::test::AskedBoxes()[0].title, "PORT");
  EXPECT_EQ(plat::test::AskedBoxes()[0].text, "Bibliothek PORT konnte nicht geöffnet werden");
  EXPECT_FALSE(std::filesystem::exists(Base() + "K29.ini"));
}

TEST_F(StartupTest, StartsWithoutEcuFallsBackAndEndsOnF10WritingTheSettings) {
  plat::test::AtWait(0, AdvancePastNoAnswer);
  ASSERT_TRUE(StartUp());
  // Without a port the start shows the port error; the 4-second rule ended the wait.
  EXPECT_TRUE(Asked("Error", "COM_Port Error"));
  EXPECT_EQ(EcuLoadWindowOpen, 0);
  EXPECT_FALSE(plat::IsWindow(EcuLoadProgressWindowNo));
  EXPECT_EQ(CurrentWindow, LauncherWindowNo);
  EXPECT_TRUE(plat::IsWindowTimer(LauncherWindowNo, 3));
  // The once-a-second refresh has run during the wait (no car name yet).
  EXPECT_EQ(plat::GetWindowTitle(LauncherWindowNo), "  ZARN Vuruvo K29 ECU Control  / V3.0 / ");
  EXPECT_EQ(plat::GetGadgetText(44), "For Audi S2/S4 ABY Engine");
  EXPECT_EQ(RpmAxisBreakpoints[17], 8000);
  EXPECT_EQ(RpmAxisBreakpoints[18], 0);
  EXPECT_EQ(TimerCorrection, 107);
  EXPECT_NE(WindowBackColour, 0u);

  plat::test::PressKey(LauncherWindowNo, plat::KeyF1 + 9);
  RunMainLoop();
  ShutDown();
  const std::string ini = ReadFile(Base() + "K29.ini");
  EXPECT_EQ(ini.rfind("; K29 Initialisierungs File\r\n", 0), 0u);
  EXPECT_NE(ini.find("Timer_Correction = 107\r\n"), std::string::npos);
  EXPECT_FALSE(plat::IsWindow(LauncherWindowNo));
}

// Start-up opens the port and the session start tries it again: the user reads the
// port's failure once on standard error, not once per try.
TEST_F(StartupTest, APortThatCannotBeOpenedIsNamedOnceOnStandardError) {
  plat::test::AtWait(0, AdvancePastNoAnswer);
  ::testing::internal::CaptureStderr();
  const bool started = StartUp();
  const std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(started);
  EXPECT_EQ(EcuPortHandle, 0);
  const std::string line = "k29: COM_Port Error: COM1 (" + Base() + "no-such-port): No such file or directory\n";
  EXPECT_NE(err.find(line), std::string::npos) << err;
  int lines = 0;
  for (size_t at = err.find("COM_Port Error"); at != std::string::npos; at = err.find("COM_Port Error", at + 1)) ++lines;
  EXPECT_EQ(lines, 1) << err;
}

// The map file current at exit was chosen as "a..map", a name the settings file would
// read back as "a.map", another tuner's file: the next start opens neither and asks.
TEST_F(StartupTest, TheNextStartNeverOpensAnotherFileThanTheOneCurrentAtExit) {
  BaseFolder = Base();
  mapFileFolder = Base();
  mapFileName = "a.map";
  carName = "the other car";
  ASSERT_TRUE(WriteMapFile());
  mapFileName = "a..map";
  carName = "the car at exit";
  ASSERT_TRUE(WriteMapFile());
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(WriteSettingsFile());
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "k29: MAP file name not kept in the settings file: " + Base() +
                     "a..map: the next start would read the name as \"a.map\"\n");
  carName = "";

  plat::test::AtWait(0, AdvancePastNoAnswer);
  ASSERT_TRUE(StartUp());
  EXPECT_NE(carName, "the other car");
  ASSERT_EQ(plat::test::AskedDialogs().size(), 1u);
  EXPECT_EQ(plat::test::AskedDialogs()[0].title, "Load MAP File");
}

// No ECU answers and no MAP file is named: the load dialog the fallback opens refuses a name
// with an escape character as the launcher's does, in a box and one line on standard error,
// and loads nothing.
TEST_F(StartupTest, TheNoEcuDialogRefusesANameWithAControlCharacterWithAWord) {
  BaseFolder = Base();
  mapFileFolder = Base();
  mapFileName = "a\x1b[2Jb.map";
  carName = "the escaped car";
  ASSERT_TRUE(WriteMapFile());
  mapFileName = std::string(kNoMapFile);
  carName = "";
  plat::test::ScriptFileDialog(Base() + "a\x1b[2Jb.map");
  plat::test::AtWait(0, AdvancePastNoAnswer);
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(StartUp());
  const std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(plat::test::AskedDialogs().size(), 1u);
  EXPECT_EQ(plat::test::AskedDialogs()[0].title, "Load MAP File");
  EXPECT_TRUE(Asked("Error MAP File", "Error: incorrect Filename"));
  EXPECT_NE(err.find("k29: Error: incorrect Filename: " + Base() +
                     "a\\x1b[2Jb.map: a MAP file name with a control character is not used\n"),
            std::string::npos)
      << err;
  EXPECT_EQ(carName, "");
  EXPECT_EQ(mapFileName, std::string(kNoMapFile));
}

// Lines of `err` that begin with `start`.
int LinesStartingWith(const std::string& err, const std::string& start) {
  int count = 0;
  for (std::size_t at = 0; at < err.size();) {
    if (err.compare(at, start.size(), start) == 0) ++count;
    const std::size_t end = err.find('\n', at);
    at = end == std::string::npos ? err.size() : end + 1;
  }
  return count;
}

// `piece` `times` times over.
std::string Repeated(const std::string& piece, std::size_t times) {
  std::string text;
  for (std::size_t k = 0; k < times; ++k) text += piece;
  return text;
}

// A settings file naming a MAP file by a name the plain-file-name rule changes: the start
// opens no file (it asks for one, as for a blank name), says so in one short line on
// standard error, and at exit the key names no file. Beside each name lies the file it
// would have read as, another car's; an ordinary name is still opened.
struct StoredNameCase {
  const char* what;
  std::string stored;   // the value in K29.ini
  std::string readsAs;  // the plain MAP-file name it gives: a file of another car
  std::string shown;    // the stored name as the line shows it ("": an ordinary name)
  std::string readsAsShown = "";  // readsAs as the line shows it ("": as it is)
};

void PrintTo(const StoredNameCase& c, std::ostream* os) { *os << c.what; }

class StoredMapNameTest : public ProgramTest, public ::testing::WithParamInterface<StoredNameCase> {};

TEST_P(StoredMapNameTest, TheStartOpensOnlyTheNamedFile) {
  const StoredNameCase& c = GetParam();
  mapFileFolder = Base();
  mapFileName = c.readsAs;
  carName = "the car beside it";
  ASSERT_TRUE(WriteMapFile());
  mapFileName = " ";
  carName = "";
  WriteFile(Base() + "K29.ini", "MAP_File = " + c.stored + "\r\n");

  plat::test::AtWait(0, AdvancePastNoAnswer);
  ::testing::internal::CaptureStderr();
  const bool started = StartUp();
  const std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(started);
  const std::string what = "k29: MAP file name in the settings file not used: ";
  if (c.shown.empty()) {
    EXPECT_EQ(carName, "the car beside it");
    EXPECT_EQ(mapFileName, c.readsAs);
    EXPECT_TRUE(plat::test::AskedDialogs().empty());
    EXPECT_EQ(LinesStartingWith(err, what), 0) << err;
  } else {
    EXPECT_NE(carName, "the car beside it");
    EXPECT_EQ(mapFileName, " ");
    ASSERT_EQ(plat::test::AskedDialogs().size(), 1u);
    EXPECT_EQ(plat::test::AskedDialogs()[0].title, "Load MAP File");
    EXPECT_EQ(LinesStartingWith(err, what), 1) << err;
    const std::string line = what + Base() + "K29.ini: \"" + c.shown + "\" would read as \"" +
                             (c.readsAsShown.empty() ? c.readsAs : c.readsAsShown) + "\"\n";
    EXPECT_NE(err.find(line), std::string::npos) << err;
  }
  // Whatever the name holds, nothing but the line ends is a control character.
  const auto isControl = [](char ch) { return (ch >= 0 && ch < 32 && ch != '\n') || ch == 127; };
  EXPECT_EQ(std::count_if(err.begin(), err.end(), isControl), 0) << err;
  for (const auto& box : plat::test::AskedBoxes()) EXPECT_LE(box.text.size(), 200u) << box.title;

  ShutDown();
  const std::string kept = c.shown.empty() ? c.readsAs : " ";
  EXPECT_NE(ReadFile(Base() + "K29.ini").find("\r\nMAP_File = " + kept + "\r\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Names, StoredMapNameTest,
    ::testing::Values(
        StoredNameCase{"two points", "a..map", "a.map", "a..map"},
        StoredNameCase{"colon", "a:b.map", "b.map", "a:b.map"},
        // Cut to 80 characters, then room made for the extension it lost.
        StoredNameCase{"eighty one characters", std::string(77, 'n') + ".map", std::string(76, 'n') + ".map",
                       std::string(77, 'n') + ".ma"},
        // Each stray byte is one character, quoted to 80 and then shown as an escape.
        StoredNameCase{"a letter and a million stray bytes", "a" + std::string(1000000, '\x80'),
                       "a" + std::string(75, '\x80') + ".map", "a" + Repeated("\\x80", 79),
                       "a" + Repeated("\\x80", 75) + ".map"},
        StoredNameCase{"a million escape characters", "a" + std::string(1000000, '\x1b') + "b.map", "ab.map",
                       "a" + Repeated("\\x1b", 79)},
        // Control characters and 8-bit controls reach the line as escapes.
        StoredNameCase{"a tab", "tab\tname.map", "tabname.map", "tab\\tname.map"},
        StoredNameCase{"a title sequence and an 8-bit CSI", "\x1b]0;x\x07\x9b" "2J.map", "]0;x\x9b" "2J.map",
                       "\\x1b]0;x\\x07\\x9b2J.map", "]0;x\\x9b2J.map"},
        StoredNameCase{"ordinary", "tune.map", "tune.map", ""}),
    [](const auto& info) {
      std::string n = info.param.what;
      for (char& ch : n) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return n;
    });

// A MAP file loaded from another folder is current at exit: the next start would read a
// file of its name in the base folder (another car's) or none, so the settings file
// names no file and the exit says why; the next start opens nothing and asks.
class OtherFolderTest : public ProgramTest, public ::testing::WithParamInterface<bool> {};

TEST_P(OtherFolderTest, TheNextStartOpensNoFileOfTheSameName) {
  const bool baseHasOne = GetParam();
  const std::string other = Base() + "other/";
  std::filesystem::create_directories(other);
  mapFileFolder = other;
  mapFileName = "far.map";
  carName = "the far car";
  ASSERT_TRUE(WriteMapFile());
  if (baseHasOne) {
    mapFileFolder = Base();
    carName = "the base folder's car";
    ASSERT_TRUE(WriteMapFile());
  }

  plat::test::AtWait(0, AdvancePastNoAnswer);
  ASSERT_TRUE(StartUp());
  plat::test::ScriptFileDialog(other + "far.map");
  ASSERT_TRUE(LoadMapFileFromDisk());
  ASSERT_EQ(carName, "the far car");
  ::testing::internal::CaptureStderr();
  ShutDown();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "k29: MAP file name not kept in the settings file: " + other +
                     "far.map: the next start would read " + Base() + "far.map instead\n");
  EXPECT_NE(ReadFile(Base() + "K29.ini").find("\r\nMAP_File =  \r\n"), std::string::npos);

  // The next start.
  testing::ResetProgramState();
  BaseFolder = Base();
  plat::test::UseFakeClock(true, 0);
  plat::test::AtWait(0, AdvancePastNoAnswer);
  ASSERT_TRUE(StartUp());
  EXPECT_NE(carName, "the base folder's car");
  EXPECT_NE(carName, "the far car");
  EXPECT_EQ(mapFileName, " ");
  ASSERT_EQ(plat::test::AskedDialogs().size(), 1u);
  EXPECT_EQ(plat::test::AskedDialogs()[0].title, "Load MAP File");
  for (const auto& box : plat::test::AskedBoxes()) EXPECT_NE(box.title, "Error MAP File");
}

INSTANTIATE_TEST_SUITE_P(BaseFolderFile, OtherFolderTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "BaseHasOne" : "BaseHasNone"; });

// Once the About window runs: its texts, then Esc; once the launcher runs again, its close.
void CloseLauncherWhenBack() {
  if (CurrentWindow != LauncherWindowNo) {
    plat::test::AtWait(0, CloseLauncherWhenBack);
    return;
  }
  plat::test::QueueCloseEvent(LauncherWindowNo);
}

void LookAtAboutThenClose() {
  if (CurrentWindow != AboutWindowNo) {
    plat::test::AtWait(0, LookAtAboutThenClose);
    return;
  }
  const std::string dir2 = std::filesystem::temp_directory_path() / "k29-shots";
  EXPECT_TRUE(plat::SaveWindowPng(AboutWindowNo, dir2 + "/about.png"));
  EXPECT_EQ(plat::GetGadgetText(1553), " OS : Debian GNU/Linux 12 ");
  EXPECT_EQ(plat::GetGadgetText(1555), " CPU : 2000 MHz ");
  EXPECT_EQ(plat::GetGadgetText(1552), "ZARN Vuruvo ECU Control  ");
  plat::test::PressKey(AboutWindowNo, plat::KeyEscape);
  plat::test::AtWait(0, CloseLauncherWhenBack);
}

TEST_F(StartupTest, LauncherAndAboutWindowsLookFinished) {
  plat::test::AtWait(0, AdvancePastNoAnswer);
  ASSERT_TRUE(StartUp());
  const std::string dir = std::filesystem::temp_directory_path() / "k29-shots";
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(plat::SaveWindowPng(LauncherWindowNo, dir + "/launcher.png"));

  // F1 opens About; its texts come from the start-up measurements and the system's
  // release file; Esc closes it. Timer ticks also end waits, so each step waits for the
  // window it needs before it acts.
  WriteFile(Base() + "os-release",
            "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\n"
            "VERSION=\"12 (bookworm)\"\nID=debian\n");
  plat::test::SetOsReleaseFile(Base() + "os-release");
  plat::test::PressKey(LauncherWindowNo, plat::KeyF1);
  plat::test::AtWait(0, LookAtAboutThenClose);
  RunMainLoop();
  EXPECT_FALSE(plat::IsWindow(AboutWindowNo));
  EXPECT_EQ(CurrentWindow, LauncherWindowNo);
}

// Without a release file the system field names the kernel, as uname gives it.
std::string gSystemField;
void ReadSystemFieldThenClose() {
  if (CurrentWindow != AboutWindowNo) {
    plat::test::AtWait(0, ReadSystemFieldThenClose);
    return;
  }
  gSystemField = plat::GetGadgetText(1553);
  plat::test::PressKey(AboutWindowNo, plat::KeyEscape);
}

TEST_F(StartupTest, WithoutAReleaseFileTheAboutWindowNamesTheKernel) {
  plat::test::AtWait(0, AdvancePastNoAnswer);
  ASSERT_TRUE(StartUp());
  plat::test::SetOsReleaseFile(Base() + "no-such-os-release");
  plat::test::AtWait(0, ReadSystemFieldThenClose);
  gSystemField.clear();
  RunAboutWindow(LauncherWindowNo);
  utsname kernel{};
  ASSERT_EQ(::uname(&kernel), 0);
  const std::string named = std::string(kernel.sysname) + " " + kernel.release;
  if (named.size() <= kSystemNameMaxChars) {
    EXPECT_EQ(gSystemField, " OS : " + named + " ");
  } else {
    EXPECT_EQ(gSystemField.rfind(" OS : " + named.substr(0, 20), 0), 0u) << gSystemField;
  }
  EXPECT_EQ(std::string(kernel.sysname), "Linux");
}

// The processor clock is measured beside start-up, not in its way; whoever reads it first
// gets the measurement, and every later reading the same.
TEST_F(StartupTest, TheProcessorClockReachesItsFirstReader) {
  plat::test::SetCpuMhz(2345);
  plat::test::AtWait(0, AdvancePastNoAnswer);
  ASSERT_TRUE(StartUp());
  EXPECT_EQ(CpuClock(), 2345);
  EXPECT_EQ(CpuClockMhz, 2345);
  CpuClockMhz = 1200;   // a value set later stays: nothing is measured any more
  EXPECT_EQ(CpuClock(), 1200);
}

// ---- Shut-down questions -----------------------------------------------------------

struct ShutdownCase {
  const char* name;
  int mapChanged;
  bool fileNamed;
  int answers[2];          // scripted box answers (0: none)
  const char* saveDialog;  // scripted save dialog answer (nullptr: none)
  bool expectWritten;      // the named file (or the dialog's) was written
  int expectBoxes;
};

void PrintTo(const ShutdownCase& c, std::ostream* os) { *os << c.name; }

class ShutdownTest : public ProgramTest, public ::testing::WithParamInterface<ShutdownCase> {};

TEST_P(ShutdownTest, QuestionsAndTheSettingsFile) {
  const ShutdownCase& c = GetParam();
  BaseFolder = Base();
  mapFileFolder = Base();
  mapFileName = c.fileNamed ? "Named.map" : " ";
  MapChanged = c.mapChanged;
  plat::OpenWindow(LauncherWindowNo, 0, 0, 100, 100, "launcher");
  for (int a : c.answers) {
    if (a) plat::test::ScriptMessageBox(a);
  }
  std::string dialogTarget;
  if (c.saveDialog) {
    dialogTarget = *c.saveDialog ? Base() + c.saveDialog : "";
    plat::test::ScriptFileDialog(dialogTarget);
  }
  ShutDown();
  EXPECT_EQ(static_cast<int>(plat::test::AskedBoxes().size()), c.expectBoxes) << c.name;
  const bool namedWritten = std::filesystem::exists(Base() + "Named.map");
  const bool dialogWritten = !dialogTarget.empty() && std::filesystem::exists(Base() + "Chosen.map");
  EXPECT_EQ(namedWritten || dialogWritten, c.expectWritten) << c.name;
  EXPECT_TRUE(std::filesystem::exists(Base() + "K29.ini")) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Flows, ShutdownTest,
    ::testing::Values(
        ShutdownCase{"unchanged asks nothing", 0, true, {0, 0}, nullptr, false, 0},
        ShutdownCase{"yes, no file: save dialog", 1, false, {plat::AnswerYes, 0}, "Chosen", true, 1},
        ShutdownCase{"yes, named, overwrite yes", 1, true, {plat::AnswerYes, plat::AnswerYes}, nullptr, true, 2},
        ShutdownCase{"yes, named, overwrite no, dialog", 1, true, {plat::AnswerYes, plat::AnswerNo}, "Chosen",
                     true, 2},
        ShutdownCase{"yes, named, overwrite no, cancelled", 1, true, {plat::AnswerYes, plat::AnswerNo}, "",
                     false, 2},
        ShutdownCase{"yes, named, overwrite cancel", 1, true, {plat::AnswerYes, plat::AnswerCancel}, nullptr,
                     false, 2},
        ShutdownCase{"no", 1, true, {plat::AnswerNo, 0}, nullptr, false, 1},
        ShutdownCase{"cancel", 1, true, {plat::AnswerCancel, 0}, nullptr, false, 1}),
    [](const auto& info) {
      std::string n = info.param.name;
      for (char& ch : n) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return n;
    });

// ---- The save-as name rule ------------------------------------------------------------

TEST_F(StartupTest, SaveAsNameRule) {
  struct Case {
    const char* answer;
    const char* name;
    const char* extension;
    const char* stem;
  };
  const Case cases[] = {
      {"Car.map", "Car.map", "map", "Car"},
      {"Car.MAP", "Car.MAP.map", "map", "Car.MAP"},
      {"Car", "Car.map", "map", "Car"},
      {"Car.txt", "Car.txt.map", "map", "Car.txt"},
  };
  BaseFolder = Base();
  for (const Case& c : cases) {
    plat::test::ScriptFileDialog(Base() + c.answer);
    SaveMapFileAs();
    EXPECT_EQ(mapFileName, c.name);
    EXPECT_EQ(mapFileExtension, c.extension);
    EXPECT_EQ(mapFileStem, c.stem);
    EXPECT_EQ(mapFileFolder, Base());
    EXPECT_TRUE(std::filesystem::exists(Base() + c.name)) << c.name;
  }
  // A cancelled dialog changes no name.
  plat::test::ScriptFileDialog("");
  SaveMapFileAs();
  EXPECT_EQ(mapFileName, "Car.txt.map");
}

// A tuner at home: no ECU answers, the MAP file K29.ini names is loaded (firmware 0, so its
// tail stays in the file) and F2 saves it with nothing edited. The file is as it was but for
// its time and date lines, its tail 2, 1, 10, 40 with it.
TEST_F(StartupTest, F2AfterAStartWithoutAnEcuGivesTheNamedFileBackWithItsTail) {
  BaseFolder = Base();
  mapFileFolder = Base();
  mapFileName = "car.map";
  carName = "Home car";
  currentTimeText = "09:00:00";
  currentDateText = "01.03.2025";
  ignitionMap.values[5] = 31;
  revLimitRpm = 6800;
  rpmSensorGain = 2;
  refMarkSensorGain = 1;
  knockWindowStartDeg = 10;
  knockWindowLengthDeg = 40;
  ASSERT_TRUE(WriteMapFile());
  const std::string original = ReadFile(Base() + "car.map");
  ClearCalibration();
  ignitionMap.values[5] = 0;
  WriteFile(Base() + "K29.ini", "MAP_File = car.map\r\n");

  plat::test::AtWait(0, AdvancePastNoAnswer);
  ASSERT_TRUE(StartUp());
  ASSERT_EQ(carName, "Home car");
  ASSERT_EQ(firmwareVersion, 0);
  EXPECT_EQ(rpmSensorGain, 0);  // the members do not take the tail below firmware 30
  RunLauncherAction(plat::MenuEvent, 2524);  // F2 "Save to Disk"

  // Line 1 and everything from line 4 on, the lines' ends included.
  const auto withoutTimeAndDate = [](const std::string& bytes) {
    const std::size_t line2 = bytes.find("\r\n") + 2;
    const std::size_t line4 = bytes.find("\r\n", bytes.find("\r\n", line2) + 2) + 2;
    return bytes.substr(0, line2) + bytes.substr(line4);
  };
  const std::string saved = ReadFile(Base() + "car.map");
  ASSERT_EQ(saved.size(), original.size());
  EXPECT_TRUE(withoutTimeAndDate(saved) == withoutTimeAndDate(original));
  EXPECT_EQ(testing::MapFileTail(saved), (ExtendedSetupTailValues{2, 1, 10, 40}));
}

TEST_F(StartupTest, LoadFromDiskReadsTheFileTheUserChose) {
  BaseFolder = Base();
  mapFileFolder = Base();
  mapFileName = "Upper.MAP";
  carName = "Upper car";
  ASSERT_TRUE(WriteMapFile());
  carName = "";
  plat::test::ScriptFileDialog(Base() + "Upper.MAP");
  EXPECT_TRUE(LoadMapFileFromDisk());
  EXPECT_EQ(mapFileName, "Upper.MAP");
  EXPECT_EQ(carName, "Upper car");
  EXPECT_EQ(SetupReloadRequest, 1);
  EXPECT_FALSE(std::filesystem::exists(Base() + "Upper.MAP.map"));
}

// ---- Tables -------------------------------------------------------------------------

TEST(SinTableTest, EntriesAsTheGaugesUseThem) {
  FillSinTable();
  EXPECT_EQ(SinTable[0], -0.0f);
  EXPECT_EQ(CosTable[0], 1.0f);
  EXPECT_EQ(SinTable[90], -1.0f);
  // cos(90 * k) with k = pi/180 held as a float: near 0, not exactly 0.
  EXPECT_NE(CosTable[90], 0.0f);
  EXPECT_LT(std::fabs(CosTable[90]), 1e-6f);
  EXPECT_NEAR(SinTable[30], -0.5f, 1e-6f);
  EXPECT_NEAR(CosTable[360], 1.0f, 1e-6f);
}

TEST(StatusBarTest, DateAndTimeRule) {
  const ClockReading ecu{2, 5, 9, 7, 3, 0};
  const ClockReading pc{15, 6, 2009, 14, 5, 9};
  struct Case {
    bool connected, playing;
    int32_t firmware;
    const char* text;
  };
  const Case cases[] = {
      {true, false, 29, " Date: 02:05:2009      Time: 07:03:00"},
      {false, true, 29, " Date: 02:05:2009      Time: 07:03:00"},
      {true, false, 0, " Date: 15.06.2009      Time: 14:05:09"},
      {true, false, 21, " Date: 15.06.2009      Time: 14:05:09"},
      {false, false, 31, " Date: 15.06.2009      Time: 14:05:09"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatStatusDateTime(c.connected, c.playing, c.firmware, ecu, pc), c.text);
  }
  EXPECT_EQ(currentDateText, "15.06.2009");
  EXPECT_EQ(currentTimeText, "14:05:09");
}

TEST(StatusBarTest, FileAndTimeTexts) {
  mapFileName = " ";
  EXPECT_EQ(StatusMapFileText(), " Map File: ");
  mapFileName = "a.map";
  EXPECT_EQ(StatusMapFileText(), " Map File: a.map");
  logTimeMs = 12345;
  EXPECT_EQ(StatusLogTimeText(), "Time: 12.3 sec");
  EcuConnected = 0;
  EXPECT_EQ(StatusConnectionText(), " Status: ECU not connect");
}

// The system field names the system by what it calls itself, whole up to 26 characters
// of name and version, without the control characters a release file may hold.
TEST(AboutTest, SystemNameTexts) {
  const std::string e = "\xC3\xA9";  // one character of two bytes
  std::string e30, e26;
  for (int k = 0; k < 30; ++k) e30 += e;
  for (int k = 0; k < 26; ++k) e26 += e;
  const struct {
    const char* what;
    std::string name, version, text;
  } cases[] = {
      {"both", "Debian GNU/Linux", "12", " OS : Debian GNU/Linux 12 "},
      {"no version", "Arch Linux", "", " OS : Arch Linux "},
      {"no name", "", "6.1.0-18-amd64", " OS : 6.1.0-18-amd64 "},
      {"neither", "", "", " OS :  "},
      {"control characters", "Deb\tian\x1b[0m\r", "1\n2\x7f", " OS : Debian[0m 12 "},
      // 26 characters exactly: 16 + 1 + 9.
      {"at the bound", "Debian GNU/Linux", "123456789", " OS : Debian GNU/Linux 123456789 "},
      {"one over the bound", "Debian GNU/Linux", "1234567890", " OS : Debian GNU/Linux 123456789 "},
      {"a cut at the blank", "openSUSE Tumbleweed Linux", "20240101", " OS : openSUSE Tumbleweed Linux "},
      {"a long name alone", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef", "1", " OS : ABCDEFGHIJKLMNOPQRSTUVWXYZ "},
      {"characters, not bytes", e30, "", " OS : " + e26 + " "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SystemNameText(c.name, c.version), c.text) << c.what;
  }
}

}  // namespace
}  // namespace k29
