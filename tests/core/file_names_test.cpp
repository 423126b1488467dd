// Which file a name reaches: a name the user chose in a dialog is the file read or
// written, exactly as chosen; a name from outside (the ECU's "mad" line, the settings
// file) can only ever name a ".map" file in the map folder, and the settings file's name
// is taken only when that rule leaves it as it stands. The corrupt-file questions act on
// the file they named, and a settings file that is no regular file is not read.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include "core/calibration.h"
#include "core/launcher_window.h"
#include "core/map_file.h"
#include "core/program_state.h"
#include "core/settings_file.h"
#include "core/startup.h"
#include "core/text_rules.h"
#include "core/window_loop.h"
#include "ecu_link/serial_port.h"
#include "ecu_link/link_state.h"
#include "ecu_link/receiver.h"
#include "platform/test_hooks.h"
#include "platform/ui.h"
#include "support/program_fixture.h"
#include "tuning/tuning_state.h"

namespace k29 {
namespace {

namespace fs = std::filesystem;
using testing::ProgramTest;

std::set<std::string> FilesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

class FileNamesTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    plat::test::EnableHeadlessDialogs(true);
    BaseFolder = Base();
    mapFileFolder = Base();
    mapFileName = std::string(kNoMapFile);
  }
  // A valid MAP file at `name` in the base folder whose car name is `car`.
  void WriteMapFileNamed(const std::string& name, const std::string& car) {
    const std::string keepName = mapFileName, keepCar = carName;
    mapFileName = name;
    carName = car;
    ASSERT_TRUE(WriteMapFile());
    mapFileName = keepName;
    carName = keepCar;
  }
};

// ---- Dialog names -------------------------------------------------------------------

TEST_F(FileNamesTest, ADialogNameIsTheFileWrittenAndReadExactlyAsChosen) {
  const std::string longName = std::string(86, 'n') + ".map";  // 90 characters
  const char* const names[] = {"run 12:30.map", "tune..v2.map", "  lead.map", "a:b:c.map"};
  std::vector<std::string> cases(std::begin(names), std::end(names));
  cases.push_back(longName);
  for (const std::string& name : cases) {
    SCOPED_TRACE(name);
    // Saved under the chosen name, and nothing else is written.
    const std::set<std::string> before = FilesIn(Base());
    carName = "Saved as " + name.substr(0, 10);
    plat::test::ScriptFileDialog(Base() + name);
    SaveMapFileAs();
    EXPECT_EQ(mapFileName, name);
    EXPECT_EQ(mapFileFolder, Base());
    std::set<std::string> after = FilesIn(Base());
    for (const std::string& n : before) after.erase(n);
    EXPECT_EQ(after, std::set<std::string>{name});

    // Loaded back from the chosen name.
    carName = "edited";
    mapFileName = "other.map";
    plat::test::ScriptFileDialog(Base() + name);
    EXPECT_TRUE(LoadMapFileFromDisk());
    EXPECT_EQ(mapFileName, name);
    EXPECT_EQ(carName, "Saved as " + name.substr(0, 10));
  }
}

TEST_F(FileNamesTest, LoadReadsTheExistingFileChosenNotALookAlike) {
  WriteMapFileNamed("tune..v2.map", "double point");
  WriteMapFileNamed("tune.v2.map", "single point");
  WriteMapFileNamed("30.map", "thirty");
  WriteMapFileNamed("run 12:30.map", "with colon");
  const struct {
    const char* chosen;
    const char* car;
  } cases[] = {{"tune..v2.map", "double point"}, {"run 12:30.map", "with colon"}};
  for (const auto& c : cases) {
    carName = "";
    plat::test::ScriptFileDialog(Base() + c.chosen);
    EXPECT_TRUE(LoadMapFileFromDisk());
    EXPECT_EQ(carName, c.car) << c.chosen;
    EXPECT_EQ(mapFileName, c.chosen);
  }
}

// A chosen name that names no file the program can use is refused, and said: one box titled
// "Error MAP File" saying "Error: incorrect Filename" and one line on standard error naming the
// path as chosen (its control characters escaped) and why; the load reads nothing, the save
// writes nothing, and the names, the calibration and its changed state stay as they were.
TEST_F(FileNamesTest, AChoiceThatNamesNoFileIsRefusedWithAWordAndChangesNothing) {
  WriteMapFileNamed("current.map", "on disk");
  // A file whose name holds an escape sequence, and one with DEL, as a load dialog lists them.
  WriteFile(Base() + "a\x1b[2Jb.map", "");
  WriteFile(Base() + "del\x7f.map", "");
  const std::set<std::string> files = FilesIn(Base());
  mapFileName = "current.map";
  carName = "unsaved edit";
  MapChanged = 1;
  const struct {
    std::string answer;
    std::string shown;  // the answer's file part on standard error
    const char* why;
  } cases[] = {
      {"..", "..", "the name names a folder"},
      {".", ".", "the name names a folder"},
      {"   ", "   ", "a name of blanks only names no file"},
      {"bad\nname.map", "bad\\nname.map", "a MAP file name with a control character is not used"},
      {"a\x1b[2Jb.map", "a\\x1b[2Jb.map", "a MAP file name with a control character is not used"},
      {"del\x7f.map", "del\\x7f.map", "a MAP file name with a control character is not used"},
      {"tab\t", "tab\\t", "a MAP file name with a control character is not used"},
  };
  for (const auto& c : cases) {
    for (const bool load : {true, false}) {
      SCOPED_TRACE(c.shown + (load ? " load" : " save"));
      plat::test::ClearAskedBoxes();
      plat::test::ScriptFileDialog(Base() + c.answer);
      ::testing::internal::CaptureStderr();
      if (load) {
        EXPECT_FALSE(LoadMapFileFromDisk());
      } else {
        SaveMapFileAs();
      }
      EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                "k29: Error: incorrect Filename: " + Base() + c.shown + ": " + c.why + "\n");
      ASSERT_EQ(plat::test::AskedBoxes().size(), 1u);
      EXPECT_EQ(plat::test::AskedBoxes()[0].title, "Error MAP File");
      EXPECT_EQ(plat::test::AskedBoxes()[0].text, "Error: incorrect Filename");
      EXPECT_EQ(plat::test::AskedBoxes()[0].buttons, plat::BoxOk);
      EXPECT_EQ(carName, "unsaved edit");  // the named file was not read again
      EXPECT_EQ(mapFileName, "current.map");
      EXPECT_EQ(mapFileFolder, Base());
      EXPECT_EQ(MapChanged, 1);
    }
  }
  EXPECT_EQ(FilesIn(Base()), files);
  // A cancelled dialog is no refusal: nothing is said.
  plat::test::ClearAskedBoxes();
  ::testing::internal::CaptureStderr();
  plat::test::ScriptFileDialog("");
  EXPECT_FALSE(LoadMapFileFromDisk());
  plat::test::ScriptFileDialog("");
  SaveMapFileAs();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(plat::test::AskedBoxes().empty());
}

// ---- Names from outside ---------------------------------------------------------------

TEST_F(FileNamesTest, AnOutsideNameOnlyEverNamesAMapFileInTheMapFolder) {
  WriteFile(Base() + "manual.pdf", "the manual");
  WriteFile(Base() + "K29.ini", "COM_Port = 2\r\n");
  const std::string dotBlanks = "." + std::string(80, ' ') + "x";
  const struct {
    std::string text;
    const char* name;  // " ": no file named
  } cases[] = {
      {"manual.pdf", "manual.pdf.map"}, {"K29.ini", "K29.ini.map"}, {dotBlanks, " "},
      {"../x.map", "x.map"},            {"a/b.map", "b.map"},       {"", " "},
      {"..", " "},                      {"Tune.MAP", "Tune.MAP"},   {std::string(100, 'y'), nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    DispatchEcuLine("mad" + c.text);
    if (c.name != nullptr) {
      EXPECT_EQ(mapFileName, c.name);
    }
    EXPECT_TRUE(mapFileName == " " || HasMapExtension(mapFileName)) << mapFileName;
    EXPECT_LE(CountChars(mapFileName), kPlainFileNameMaxChars);
    // F2: writes the named file, or (no name) asks for one, which is cancelled here.
    RunLauncherAction(plat::GadgetEvent, 11);
    for (const std::string& file : FilesIn(Base())) {
      if (file == "manual.pdf" || file == "K29.ini") continue;
      EXPECT_TRUE(HasMapExtension(file)) << file;
    }
  }
  EXPECT_EQ(ReadFile(Base() + "manual.pdf"), "the manual");
  EXPECT_EQ(ReadFile(Base() + "K29.ini"), "COM_Port = 2\r\n");
}

TEST(PlainFileNameRule, NeverAFolderName) {
  const std::string cases[] = {
      ".", "..", "...", " . ", "." + std::string(80, ' ') + "x", ".." + std::string(90, ' ') + "y",
      std::string(79, '.') + "zz", "\x01.\x02.", ". .",
  };
  for (const std::string& text : cases) {
    const std::string name = PlainFileName(text);
    EXPECT_FALSE(name.empty()) << text;
    EXPECT_NE(name, ".") << text;
    EXPECT_NE(name, "..") << text;
    EXPECT_EQ(name.find('/'), std::string::npos) << text;
    EXPECT_TRUE(name == " " || name.find_first_not_of(". ") != std::string::npos) << text;
  }
}

// ---- The corrupt-file questions act on the file they named -------------------------------

class CorruptQuestionTest : public FileNamesTest {
 protected:
  void SetUp() override {
    FileNamesTest::SetUp();
    // A real window timer delivers a "mad" line while a question is shown, as the
    // ConnectionTimer does when the ECU sends one.
    ASSERT_NE(plat::OpenWindow(LauncherWindowNo, 0, 0, 200, 100, "launcher"), 0);
    plat::AddWindowTimer(LauncherWindowNo, 3, 30, [] { DispatchEcuLine("madother.map"); });
    WriteFile(Base() + "named.map", "not a map file");
    WriteFile(Base() + "other.map", "someone else's file");
    mapFileName = "named.map";
  }
  void TearDown() override {
    plat::RemoveWindowTimer(LauncherWindowNo, 3);
    FileNamesTest::TearDown();
  }
};

TEST_F(CorruptQuestionTest, DeleteRemovesOnlyTheNamedFile) {
  plat::test::ScriptMessageBox(plat::AnswerNo, 150);   // no new file
  plat::test::ScriptMessageBox(plat::AnswerYes, 150);  // delete it
  ReadMapFile();
  EXPECT_GT(ProgressCount, 0);  // "mad" lines arrived while the questions were shown
  ASSERT_EQ(plat::test::AskedBoxes().size(), 2u);
  EXPECT_EQ(plat::test::AskedBoxes()[1].text, "Delete MAP File ?  named.map");
  EXPECT_FALSE(fs::exists(Base() + "named.map"));
  EXPECT_EQ(ReadFile(Base() + "other.map"), "someone else's file");
}

TEST_F(CorruptQuestionTest, GenerateRewritesOnlyTheNamedFile) {
  carName = "memory car";
  plat::test::ScriptMessageBox(plat::AnswerYes, 150);
  ReadMapFile();
  EXPECT_GT(ProgressCount, 0);
  EXPECT_EQ(mapFileName, "named.map");
  EXPECT_EQ(ReadFile(Base() + "other.map"), "someone else's file");
  ParsedMapFile parsed;
  EXPECT_EQ(ParseMapFileBytes(ReadFile(Base() + "named.map"), parsed), MapFileParse::Ok);
  EXPECT_EQ(parsed.carNameText, "memory car");
}

TEST_F(CorruptQuestionTest, TheOverwriteQuestionAtExitWritesTheFileNamedWhenItWasAsked) {
  WriteMapFileNamed("named.map", "old contents");
  mapFileName = "named.map";
  carName = "edited car";
  MapChanged = 1;
  plat::test::ScriptMessageBox(plat::AnswerYes);       // save the changed map
  plat::test::ScriptMessageBox(plat::AnswerYes, 150);  // overwrite it
  ShutDown();
  EXPECT_GT(ProgressCount, 0);
  EXPECT_EQ(ReadFile(Base() + "other.map"), "someone else's file");
  ParsedMapFile parsed;
  EXPECT_EQ(ParseMapFileBytes(ReadFile(Base() + "named.map"), parsed), MapFileParse::Ok);
  EXPECT_EQ(parsed.carNameText, "edited car");
}

// ---- Settings file --------------------------------------------------------------------

TEST_F(FileNamesTest, ASettingsFileThatIsNoRegularFileIsNotRead) {
  ASSERT_EQ(::mkfifo((Base() + "K29.ini").c_str(), 0600), 0);
  ComPortNumber = 4;
  ReadSettingsFile();  // would wait for a writer for ever if it opened the pipe
  EXPECT_EQ(ComPortNumber, 1);  // every key takes its default
  EXPECT_EQ(defaultMapFileName, " ");
}

}  // namespace
}  // namespace k29
