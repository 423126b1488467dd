// The tuning window's menu: MAP file names, raw commands, the link switch, the upload
// and usb.map at the simulated ECU, print questions, window sizes, the manual.
#include "tuning/tuning_menu.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/calibration.h"
#include "core/launcher_window.h"
#include "core/map_catalogue.h"
#include "core/map_file.h"
#include "core/printing.h"
#include "core/program_state.h"
#include "core/settings_file.h"
#include "core/startup.h"
#include "core/window_loop.h"
#include "ecu-sim/ecu_sim.h"
#include "ecu_link/connection_supervisor.h"
#include "ecu_link/link_state.h"
#include "live/gauge_catalogue.h"
#include "logging/power_log.h"
#include "platform/test_hooks.h"
#include "platform/ui.h"
#include "support/program_fixture.h"
#include "support/started_program.h"
#include "tuning/tuning_keys.h"
#include "tuning/tuning_loop.h"
#include "tuning/tuning_popups.h"
#include "tuning/tuning_state.h"
#include "tuning/tuning_window.h"
#include "tuning/tuning_window_timer.h"
#include "connected_sim_fixture.h"
#include "loop_polling.h"

namespace k29 {
namespace {

// The dispatcher gets the menu's command table alone, so the tests reach an item's handler
// directly, without running the window loop or bringing in the popups' table.
void RunMenu(int item) { RunTuningHandler(std::array{TuningMenuCommands()}, item); }

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

// Most of these tests call the menu handlers directly on a started program; the size tests run the
// real window loop. The handlers work on globals, so set-up gives each test the same screen width,
// window size and last tab, and tear-down takes back what a test left switched on.
class TuningMenuTest : public testing::StartedProgramTest {
 protected:
  void SetUp() override {
    // A fatal failure in the base set-up returns only from that function. The macro makes this one
    // return as well, so it does not go on with a half-started program.
    ASSERT_NO_FATAL_FAILURE(StartedProgramTest::SetUp());
    // Some tests index the list of asked boxes from 0, so boxes recorded during the start must not
    // be in it.
    plat::test::ClearAskedBoxes();
    ScreenWidth = 1280;
    TuningWindowExtended = TuningWindowExtended2 = 0;
    LastTab = 11;
  }
  void TearDown() override {
    TuningWindowOpen = 0;
    // The print and save-screen items only raise these requests, and the test that chooses them
    // ends without a timer having acted on them. Left set, they would still be pending in the next
    // test.
    PrintRequest = PrintAllRequest = SaveScreenRequest = SaveAllScreensRequest = PrintSaveCountdown = 0;
    StopConnectionTimer();
    ProgramTest::TearDown();
  }
  // Tests compare this count with one taken earlier, or add the expected number to it, so dialogs
  // recorded before do not matter.
  size_t Dialogs() const { return plat::test::AskedDialogs().size(); }
};

TEST_F(TuningMenuTest, SaveSaveAsAndLoadKeepTheNamesTheUserChose) {
  // The marker for "no file named" is what makes the plain Save ask for a name; with a real name
  // it would write at once.
  mapFileName = std::string(kNoMapFile);
  // Save with no file named asks, and adds the extension.
  size_t asked = Dialogs();
  plat::test::ScriptFileDialog(Base() + "x");
  // Set by hand so that the 0 checked below can only come from the successful save.
  MapChanged = 1;
  RunMenu(kMenuSaveToFile);
  ASSERT_EQ(Dialogs(), asked + 1);
  EXPECT_TRUE(plat::test::AskedDialogs().back().save);
  EXPECT_EQ(plat::test::AskedDialogs().back().title, "Save MAP File");
  EXPECT_EQ(plat::test::AskedDialogs().back().filter, "kelvatra_29 MAP File (*.map)|*.MAP|All (*.*)|*.*");
  EXPECT_EQ(mapFileName, "x.map");
  EXPECT_TRUE(Exists(Base() + "x.map"));
  EXPECT_EQ(MapChanged, 0);
  // Save with a file named writes it without asking.
  std::filesystem::remove(Base() + "x.map");
  RunMenu(kMenuSaveToFile);
  EXPECT_EQ(Dialogs(), asked + 1);
  EXPECT_TRUE(Exists(Base() + "x.map"));
  // A cancelled save as changes nothing.
  plat::test::ScriptFileDialog("");
  RunMenu(kMenuSaveAsToFile);
  ASSERT_EQ(Dialogs(), asked + 2);
  EXPECT_EQ(plat::test::AskedDialogs().back().title, "Save as MAP File");
  EXPECT_EQ(mapFileName, "x.map");
  // The upper-case extension is kept and "map" added.
  plat::test::ScriptFileDialog(Base() + "y.MAP");
  RunMenu(kMenuSaveAsToFile);
  EXPECT_EQ(mapFileName, "y.MAP.map");
  EXPECT_EQ(mapFileExtension, "map");
  // The name is split at its last dot: "y.MAP.map" gives the extension "map" and the stem "y.MAP".
  EXPECT_EQ(mapFileStem, "y.MAP");
  EXPECT_TRUE(Exists(Base() + "y.MAP.map"));

  // Load: the saved values come back, cells that differ from the compare copy turn
  // yellow, the setup reloads.
  const int32_t saved = ignitionMap.values[7];
  // x.map was written with the old value. Value and compare copy are both moved to saved + 1 and
  // the colour is set to white, so the cell starts as unchanged. The load puts saved back into the
  // values, which then differ by one from the compare copy, and the colour has to leave white.
  ignitionMap.values[7] = saved + 1;
  ignitionMap.compareCopy[7] = saved + 1;
  ignitionMap.changeColour[7] = kColourWhite;
  SetupReloadRequest = 0;
  plat::test::ScriptFileDialog(Base() + "x.map");
  RunMenu(kMenuLoadFromFile);
  EXPECT_EQ(plat::test::AskedDialogs().back().title, "Load MAP File");
  EXPECT_FALSE(plat::test::AskedDialogs().back().save);
  EXPECT_EQ(mapFileName, "x.map");
  EXPECT_EQ(ignitionMap.values[7], saved);
  EXPECT_NE(ignitionMap.changeColour[7], kColourWhite);
  EXPECT_EQ(SetupReloadRequest, 1);
  EXPECT_EQ(MapChanged, 0);
}

// A save that fails (a MAP file on a read-only file system, given through the layer's hook)
// keeps the MAP file the program had, whichever way it started: the launcher's field still
// shows its name, date and time, the next power log is named after it, K29.ini still names
// it, and the failure is told as ever. Last, the question at exit: K29.ini is written with
// the name.
TEST_F(TuningMenuTest, AFailedSaveKeepsTheMapFileItHad) {
  // The good save that sets the reference: car.map is written with the first date and time, and
  // the launcher's field, the settings text and the file's date and time are taken down. Each
  // failed save below is measured against them.
  mapFileFolder = Base();
  SetMapFileName("car.map");
  currentDateText = "01.02.2025";
  currentTimeText = "10:20:30";
  ASSERT_TRUE(WriteMapFile());
  RefreshLauncherTexts();
  const std::string field = plat::GetGadgetText(20);
  ASSERT_EQ(field, "  car.map   01.02.2025   10:20:30");
  const std::string settings = BuildSettingsText();
  ASSERT_NE(settings.find("\r\nMAP_File = car.map\r\n"), std::string::npos);
  const std::string date = mapDate, time = mapTime;
  // The clock moves on after the good save. If a failed save stamped the new date or time on the
  // MAP file, the launcher's field would no longer match the text kept above.
  currentDateText = "03.04.2025";
  currentTimeText = "11:00:00";

  struct FailedSave {
    const char* what;
    const char* file;  // the file the save writes, which the system refuses
    // A plain function pointer takes only lambdas without captures. That is why the rows use the
    // global BaseFolder and not the fixture's Base().
    void (*save)();
  };
  const FailedSave saves[] = {
      {"Save to Disk in the tuning window (F2)", "car.map", [] { RunMenu(kMenuSaveToFile); }},
      {"Save to Disk in the launcher (F2)", "car.map", [] { RunLauncherAction(plat::MenuEvent, 2524); }},
      {"Save as in the tuning window", "new.map",
       [] {
         plat::test::ScriptFileDialog(BaseFolder + "new");
         RunMenu(kMenuSaveAsToFile);
       }},
      {"Save to Disk as in the launcher", "new.map",
       [] {
         plat::test::ScriptFileDialog(BaseFolder + "new");
         RunLauncherAction(plat::GadgetEvent, 9);
       }},
      // No ECU answers and the file K29.ini names is gone: Yes to a new one.
      {"the no-ECU fallback's new MAP file", "car.map",
       [] {
         // The file has to be gone before the fallback runs, as its absence is what leads to the
         // question answered with Yes. The new file has the same name, so the refusal set for
         // car.map hits it too.
         std::filesystem::remove(BaseFolder + "car.map");
         defaultMapFileName = "car.map";
         MapChanged = 0;
         plat::test::ScriptMessageBox(plat::AnswerYes);
         NoEcuFallback();
       }},
  };
  // Makes both steps of a save fail with "read-only file system": the access check on the file
  // itself and the write of its temporary neighbour. For car.map the second step is the write of
  // ".~car.map.tmp" in the same folder. The steps stay refused until FailFileStep is called with
  // an empty step and 0.
  const auto refuse = [this](const std::string& file) {
    plat::test::FailFileStep("access " + Base() + file, EROFS);
    plat::test::FailFileStep("write " + Base() + ".~" + file + ".tmp", EROFS);
  };
  for (const FailedSave& f : saves) {
    // Name, folder, date, time and change flag are set afresh in each round, so a row that spoils
    // one of them cannot make a later row fail.
    SCOPED_TRACE(f.what);
    mapFileFolder = Base();
    SetMapFileName("car.map");
    mapDate = date;
    mapTime = time;
    MapChanged = 1;
    refuse(f.file);
    plat::test::ClearAskedBoxes();
    f.save();
    // Lifts the refusal before the checks, so that it does not reach into the next round, which
    // may refuse a different file.
    plat::test::FailFileStep("", 0);
    ASSERT_FALSE(plat::test::AskedBoxes().empty());
    // Only the last box is compared, because the fallback row asks its question before the error
    // is told.
    EXPECT_EQ(plat::test::AskedBoxes().back().text, "Error create MAP File");
    EXPECT_EQ(mapFileName, "car.map");
    EXPECT_EQ(mapFileFolder, Base());
    // The log name is built from the stem, which is kept apart from the file name. Had a failed
    // "save as" left the stem at "new", the log would be named after that file instead of "car".
    EXPECT_EQ(FirstFreePowerLogName(Base(), mapFileStem), "car_1.plg");
    RefreshLauncherTexts();
    EXPECT_EQ(plat::GetGadgetText(20), field);
    // Comparing the whole text, not only the MAP_File line, shows that the failed save moved no
    // other setting either.
    EXPECT_EQ(BuildSettingsText(), settings);
    EXPECT_FALSE(Exists(Base() + "new.map"));
  }

  // "Save changed MAP File to Disk ?" and "Overwrite MAP File ?" at exit, Yes to both.
  MapChanged = 1;
  plat::test::ScriptMessageBox(plat::AnswerYes);
  plat::test::ScriptMessageBox(plat::AnswerYes);
  refuse("car.map");
  plat::test::ClearAskedBoxes();
  ShutDown();
  plat::test::FailFileStep("", 0);
  // Two questions and then the error: the box at index 2 is the failure, and it comes only after
  // both answers were used.
  ASSERT_EQ(plat::test::AskedBoxes().size(), 3u);
  EXPECT_EQ(plat::test::AskedBoxes()[2].text, "Error create MAP File");
  EXPECT_NE(ReadFile(Base() + "K29.ini").find("\r\nMAP_File = car.map\r\n"), std::string::npos);
}

// At exit the tuner asked for the changes to be saved; a save that fails offers the save
// dialog, again after a further failure, until a file is written (K29.ini then names it)
// or the dialog is cancelled. No, and Cancel at either question, offer nothing.
TEST_F(TuningMenuTest, AFailedSaveAtExitOffersTheSaveDialogUntilAFileIsWritten) {
  const auto refuse = [this](const std::string& file) {
    plat::test::FailFileStep("access " + Base() + file, EROFS);
    plat::test::FailFileStep("write " + Base() + ".~" + file + ".tmp", EROFS);
  };
  // One way through the exit: the state before, the answers in the order they are used, the files
  // refused, and what must be left behind. The dialog names are given without folder or extension;
  // the loop adds the folder and the program adds ".map".
  struct Exit {
    const char* what;
    const char* named;                  // the MAP file named before; "" for none
    std::vector<int> answers;           // to the questions at exit
    std::vector<std::string> dialogs;   // the save dialog's answers, in turn
    std::vector<std::string> refused;   // files the system will not let be written
    const char* written;                // the file that ends up written; "" for none
    size_t errorBoxes;                  // "Error create MAP File" boxes
  };
  // The second row traced: both questions get Yes and car.map is refused, which gives the first
  // error box. The dialog offers "second", second.map is refused too, which gives the second box,
  // and the dialog comes again. "third" is written as third.map. That makes two dialogs, two error
  // boxes and one file.
  const Exit exits[] = {
      {"overwrite fails, another name works", "car.map", {plat::AnswerYes, plat::AnswerYes}, {"elsewhere"},
       {"car.map"}, "elsewhere.map", 1},
      {"overwrite fails, the next name fails too, the third works", "car.map",
       {plat::AnswerYes, plat::AnswerYes}, {"second", "third"}, {"car.map", "second.map"}, "third.map", 2},
      {"overwrite fails, the dialog is cancelled", "car.map", {plat::AnswerYes, plat::AnswerYes}, {""},
       {"car.map"}, "", 1},
      {"save as (No) fails, another name works", "car.map", {plat::AnswerYes, plat::AnswerNo}, {"new", "other"},
       {"new.map"}, "other.map", 1},
      {"no file named, the first name fails", "", {plat::AnswerYes}, {"first", "second"}, {"first.map"},
       "second.map", 1},
      {"No to saving", "car.map", {plat::AnswerNo}, {}, {}, "", 0},
      {"Cancel to saving", "car.map", {plat::AnswerCancel}, {}, {}, "", 0},
      {"Cancel to overwriting", "car.map", {plat::AnswerYes, plat::AnswerCancel}, {}, {}, "", 0},
  };
  for (const Exit& e : exits) {
    SCOPED_TRACE(e.what);
    // MAP files of earlier rounds go first. A leftover could pass for the file this round should
    // write, or break the final check that no refused file exists.
    for (const auto& entry : std::filesystem::directory_iterator(Base())) {
      if (entry.path().extension() == ".map") std::filesystem::remove(entry.path());
    }
    mapFileFolder = Base();
    // A row without a name needs the program's own marker for "no MAP file", which is not the same
    // as an empty file name.
    if (*e.named != 0) {
      SetMapFileName(e.named);
    } else {
      mapFileName = std::string(kNoMapFile);
    }
    MapChanged = 1;
    for (const int a : e.answers) plat::test::ScriptMessageBox(a);
    // A cancelled dialog's answer is passed on unchanged. With the folder put in front it would be
    // a path the user chose.
    for (const std::string& d : e.dialogs) plat::test::ScriptFileDialog(d.empty() ? d : Base() + d);
    for (const std::string& f : e.refused) refuse(f);
    // This empties the record of boxes already asked, while the answers queued just above must
    // stay, since ShutDown uses them.
    plat::test::ClearAskedBoxes();
    const size_t dialogsBefore = Dialogs();
    ShutDown();
    plat::test::FailFileStep("", 0);

    EXPECT_EQ(Dialogs() - dialogsBefore, e.dialogs.size()) << "every scripted dialog asked, no more";
    for (size_t k = dialogsBefore; k < Dialogs(); ++k) {
      // The title is the same in each row, even where No to overwriting leads to a new name; "Save
      // as MAP File" belongs to the menu item.
      EXPECT_EQ(plat::test::AskedDialogs()[k].title, "Save MAP File");
      EXPECT_TRUE(plat::test::AskedDialogs()[k].save);
    }
    size_t errors = 0;
    for (const auto& box : plat::test::AskedBoxes()) errors += box.text == "Error create MAP File" ? 1 : 0;
    EXPECT_EQ(errors, e.errorBoxes);
    const std::string settings = ReadFile(Base() + "K29.ini");
    // A written file must agree in four places: on disk, in the current name, in K29.ini and in
    // the cleared change flag. Without one the flag stays 1, also after No or Cancel, because the
    // values in memory still differ from any saved file.
    if (*e.written != 0) {
      EXPECT_TRUE(Exists(Base() + e.written));
      EXPECT_EQ(mapFileName, e.written);
      EXPECT_NE(settings.find(std::string("\r\nMAP_File = ") + e.written + "\r\n"), std::string::npos) << settings;
      EXPECT_EQ(MapChanged, 0);
    } else {
      EXPECT_EQ(MapChanged, 1) << "nothing was saved";
    }
    for (const std::string& f : e.refused) EXPECT_FALSE(Exists(Base() + f)) << f;
  }
}

TEST_F(TuningMenuTest, LoadingAForeignFileNeverMakesItTheTargetOfANewMapFile) {
  WriteFile(Base() + "notes.txt", "my notes\n");
  // A value the reset must replace. It shows that a file which is no MAP file still gets the
  // display records set up again.
  smallRpmGauge.maxValue = 1;   // the display records are reset all the same
  SetupReloadRequest = 0;
  plat::test::ScriptFileDialog(Base() + "notes.txt");
  plat::test::ScriptMessageBox(plat::AnswerYes);   // "Generate new MAP File ?"
  plat::test::ScriptMessageBox(plat::AnswerNo);
  RunMenu(kMenuLoadFromFile);
  EXPECT_EQ(ReadFile(Base() + "notes.txt"), "my notes\n");
  // The extension is added to the full name, so the new MAP file is notes.txt.map and a later Save
  // writes beside the user's notes, not over them.
  EXPECT_EQ(mapFileName, "notes.txt.map");
  ASSERT_FALSE(plat::test::AskedBoxes().empty());
  EXPECT_NE(plat::test::AskedBoxes()[0].text.find("corrupt MAP File"), std::string::npos);
  EXPECT_NE(smallRpmGauge.maxValue, 1);
  EXPECT_EQ(SetupReloadRequest, 1);
  // A cancelled load changes nothing.
  SetupReloadRequest = 0;
  plat::test::ScriptFileDialog("");
  RunMenu(kMenuLoadFromFile);
  EXPECT_EQ(mapFileName, "notes.txt.map");
  EXPECT_EQ(SetupReloadRequest, 0);
}

TEST_F(TuningMenuTest, RawCommandsWithoutAPortShowTheErrorAndSendNothing) {
  // This fixture opens no link, so each of the three items must end in exactly one box. Clearing
  // the list in each round ties the count of 1 to the item just chosen.
  for (int item : {kMenuBackupEeprom, kMenuLoadBackupEeprom, kMenuCopyAToB}) {
    plat::test::ClearAskedBoxes();
    plat::test::ScriptMessageBox(plat::AnswerOk);
    RunMenu(item);
    ASSERT_EQ(plat::test::AskedBoxes().size(), 1u) << item;
    EXPECT_EQ(plat::test::AskedBoxes()[0].title, "Error");
    EXPECT_EQ(plat::test::AskedBoxes()[0].text, "COM_Port Error");
  }
}

TEST_F(TuningMenuTest, PrintQuestionsAndTheRequestsOfTheTimer) {
  plat::test::UsePdfPrinter(Base() + "print.pdf", 2400, 3400, 300);
  // Cancel must count as a refusal just like No: no request is raised for the current tab and no
  // job is printed for the status.
  for (int answer : {plat::AnswerNo, plat::AnswerCancel}) {
    plat::test::ScriptMessageBox(answer);
    RunMenu(kMenuPrintCurrent);
    EXPECT_EQ(PrintRequest, 0);
    plat::test::ScriptMessageBox(answer);
    RunMenu(kMenuPrintStatus);
  }
  EXPECT_TRUE(plat::test::PrintedJobs().empty());
  EXPECT_EQ(plat::test::AskedBoxes().back().title, "Print Screen");
  plat::test::ScriptMessageBox(plat::AnswerYes);
  RunMenu(kMenuPrintCurrent);
  // Yes only raises a request. The page itself is left to the timer, which does not run here, so
  // the list of printed jobs is still empty at the end of the test.
  EXPECT_EQ(PrintRequest, 1);
  // The walks start at the last tab the window shows.
  RunMenu(kMenuPrintAll);
  EXPECT_EQ(PrintAllRequest, 1);
  EXPECT_EQ(PrintSaveCountdown, 115);
  RunMenu(kMenuSaveAllScreens);
  EXPECT_EQ(SaveAllScreensRequest, 1);
  // Both walks share one countdown: choosing the second item replaces the 115 of the print walk
  // with the 120 of the save walk.
  EXPECT_EQ(PrintSaveCountdown, 120);
  RunMenu(kMenuSaveCurrentScreen);
  EXPECT_EQ(SaveScreenRequest, 1);
  EXPECT_TRUE(plat::test::PrintedJobs().empty());
}

TEST_F(TuningMenuTest, HelpF1AndThePopupHelpShowTheManual) {
  const size_t before = plat::test::OpenedDocuments().size();
  RunMenu(kMenuHelp);
  // Three routes to the same document: the menu item, the plan made for the F1 key and the popups'
  // help item, which needs the popups' own table. Each must open the manual once, hence before +
  // 3.
  RunKeyPlan(PlanTuningKey(kKeyF1, 0, 1, 0));
  RunTuningHandler(std::array{TuningPopupItems()}, kItemHelp);
  const auto& docs = plat::test::OpenedDocuments();
  ASSERT_EQ(docs.size(), before + 3);
  for (size_t i = before; i < docs.size(); ++i) EXPECT_EQ(docs[i], BaseFolder + "manual.pdf");
}

// ---- Window sizes in the running window ----------------------------------------------------------
struct SizeSeen {
  int width = 0, height = 0, x = 0, y = 0, top = 0;
  // -1 is neither off nor on, so a snapshot that was never taken fails the checks instead of
  // passing as 0.
  int32_t extended = -1, extended2 = -1;
  bool checks[3] = {};
};
// The callbacks run inside the window loop and capture nothing, so they leave their findings here.
// The test reads them once RunTuningWindow has returned.
SizeSeen gSeen[3];

// Has to run while the window is open, as size, position and check marks are asked from the live
// window and its menu.
void SeeSize(SizeSeen& s) {
  s.width = plat::WindowWidth(TuningWindowNo);
  s.height = plat::WindowHeight(TuningWindowNo);
  s.x = plat::WindowX(TuningWindowNo);
  s.y = plat::WindowY(TuningWindowNo);
  s.top = TuningWindowTop;
  s.extended = TuningWindowExtended;
  s.extended2 = TuningWindowExtended2;
  // Relies on the three size items having consecutive ids: default, extended, extended-2 become
  // checks 0, 1 and 2.
  for (int i = 0; i < 3; ++i) s.checks[i] = plat::IsMenuItemChecked(kTuningMenu, kMenuSizeDefault + i);
}

// The pictures go to the system's temporary folder and not to the test's own, so they can be
// looked at after the run.
std::filesystem::path Shots() {
  const std::filesystem::path shots = std::filesystem::temp_directory_path() / "k29-shots";
  std::filesystem::create_directories(shots);
  return shots;
}

TEST_F(TuningMenuTest, SizesKeepTheTopEdgeAndExtended2IsNotKept) {
  for (SizeSeen& s : gSeen) s = {};
  // The whole script is queued before the loop starts, because RunTuningWindow returns only when
  // the window closes. Each step waits for the effect of the one before, and the last one sends
  // Escape; without that the test would hang.
  plat::test::AtWait(0, [] {
    plat::test::ChooseMenuItem(kTuningMenu, kMenuSizeExtended2);
    testing::WhenInLoop([] { return TuningWindowExtended2 == 1; }, [] {
      SeeSize(gSeen[0]);
      // The view popup's corr map, the knock gauges of extended-2: looked at.
      SelectCanvasView(kItemInjVeCorrMap);
      // The condition never holds, so the limit of 4 given at the end decides. It lets the loop go
      // round a few times and draw the new view before the picture is saved.
      testing::WhenInLoop([] { return false; }, [] {
        plat::SaveWindowPng(TuningWindowNo, (Shots() / "tuning_extended2_ve_corr.png").string());
        SelectCanvasView(kItemInjVeMap);
        plat::test::ChooseMenuItem(kTuningMenu, kMenuSizeDefault);
        testing::WhenInLoop([] { return TuningWindowExtended == 0; }, [] {
          SeeSize(gSeen[1]);
          plat::test::QueueMenuEvent(kKeyEscape);
        });
      }, 4);
    });
  });
  RunTuningWindow(LauncherWindowNo);
  EXPECT_EQ(gSeen[0].width, 930);
  EXPECT_EQ(gSeen[0].height, 700);
  // Centred on the simulated screen: (1280 - 930) / 2 = 175 here, and (1280 - 800) / 2 = 240 for
  // the default size below.
  EXPECT_EQ(gSeen[0].x, (1280 - 930) / 2);
  EXPECT_EQ(gSeen[0].y, gSeen[0].top);
  // Extended-2 builds on extended, so both flags are 1, yet only its own menu item carries the
  // check mark.
  EXPECT_EQ(gSeen[0].extended, 1);
  EXPECT_EQ(gSeen[0].extended2, 1);
  EXPECT_FALSE(gSeen[0].checks[0]);
  EXPECT_FALSE(gSeen[0].checks[1]);
  EXPECT_TRUE(gSeen[0].checks[2]);
  EXPECT_EQ(gSeen[1].width, 800);
  EXPECT_EQ(gSeen[1].height, 580);
  EXPECT_EQ(gSeen[1].x, (1280 - 800) / 2);
  EXPECT_EQ(gSeen[1].y, gSeen[0].top);
  EXPECT_EQ(gSeen[1].extended2, 0);
  EXPECT_TRUE(gSeen[1].checks[0]);

  // extended-2, closed: the next opening is "extended".
  plat::test::AtWait(0, [] {
    plat::test::ChooseMenuItem(kTuningMenu, kMenuSizeExtended2);
    testing::WhenInLoop([] { return TuningWindowExtended2 == 1; }, [] { plat::test::QueueMenuEvent(kKeyEscape); });
  });
  // The first run leaves through Escape while extended-2 is on. The second then opens 930 wide but
  // 580 high: the extra width is kept and the extra height, 700 against 580, is dropped.
  RunTuningWindow(LauncherWindowNo);
  plat::test::AtWait(0, [] {
    SeeSize(gSeen[2]);
    plat::test::QueueMenuEvent(kKeyEscape);
  });
  RunTuningWindow(LauncherWindowNo);
  EXPECT_EQ(gSeen[2].width, 930);
  EXPECT_EQ(gSeen[2].height, 580);
  EXPECT_EQ(gSeen[2].extended2, 0);
  EXPECT_TRUE(gSeen[2].checks[1]);
}

TEST_F(TuningMenuTest, OnANarrowScreenTheSizeItemsDoNothing) {
  ScreenWidth = 1000;
  TuningWindowExtended = 1;
  plat::test::AtWait(0, [] {
    plat::test::ChooseMenuItem(kTuningMenu, kMenuSizeExtended2);   // disabled: never chosen
    plat::test::QueueMenuEvent(kMenuSizeDefault);                 // and if it arrived all the same
    // There is no change to wait for when nothing should happen, so the loop simply gets a few
    // rounds in which a wrong resize would show.
    testing::WhenInLoop([] { return false; }, [] {
      SeeSize(gSeen[0]);
      plat::test::QueueMenuEvent(kKeyEscape);
    }, 4);
  });
  RunTuningWindow(LauncherWindowNo);
  EXPECT_EQ(gSeen[0].width, kTuningClientWidth);
  EXPECT_EQ(gSeen[0].height, kTuningClientHeight);
  EXPECT_EQ(gSeen[0].extended, 1);
  EXPECT_EQ(gSeen[0].extended2, 0);
  for (bool c : gSeen[0].checks) EXPECT_FALSE(c);
}

// ---- At the simulated ECU ------------------------------------------------------------------------------
class TuningMenuOverLink : public testing::ConnectedToQuietSimTest {
 protected:
  void SetUp() override {
    ConnectedToQuietSimTest::SetUp();
    ASSERT_NE(OpenTuningWindow(), 0);
    CurrentWindow = TuningWindowNo;
    // Connecting has already sent lines. They are dropped so that the first line a test sees comes
    // from its own menu item.
    sim_.ClearReceived();
  }
  void TearDown() override {
    // The window is closed before the base class takes the link down.
    plat::CloseWindow(TuningWindowNo);
    ConnectedToQuietSimTest::TearDown();
  }
};

TEST_F(TuningMenuOverLink, OfflineThenOnlineStopsAndReadsAgain) {
  RunMenu(kMenuOffline);
  EXPECT_EQ(EcuConnected, 0);
  EXPECT_TRUE(sim_.WaitForLine("K29 stop", 2000));
  EXPECT_TRUE(plat::IsMenuItemChecked(kTuningMenu, kMenuOffline));
  EXPECT_FALSE(plat::IsMenuItemChecked(kTuningMenu, kMenuOnline));
  const int reads = sim_.FullReadCount();
  // The cell is changed at the ECU while the program is offline, so the 33 found in the map
  // afterwards can only come from a new read. The read counter shows that it was exactly one.
  sim_.SetCell("ign", 7, 33);
  RunMenu(kMenuOnline);
  EXPECT_TRUE(sim_.WaitForLine("K29 ready", 2000));
  EXPECT_EQ(EcuConnected, 1);
  EXPECT_EQ(sim_.FullReadCount(), reads + 1);
  EXPECT_EQ(ignitionMap.values[7], 33);
}

TEST_F(TuningMenuOverLink, SaveToEcuIsFramedByStopAndConnect) {
  injectionMap.values[37] = 123;
  RunMenu(kMenuSaveToEcu);
  // "K29 connect" ends the upload, so once it has arrived the lines before it are there too and
  // the list can be checked as a whole.
  ASSERT_TRUE(sim_.WaitForLine("K29 connect", 5000));
  const std::vector<std::string> lines = sim_.ReceivedLines();
  // The bound only makes sure that a real upload lies between the two framing lines; the exact
  // number of lines is not the point.
  ASSERT_GT(lines.size(), 100u);
  EXPECT_EQ(lines.front(), "K29 stop");
  EXPECT_EQ(lines.back(), "K29 connect");
  EXPECT_EQ(sim_.Cell("inj", 37), 123);
  EXPECT_EQ(CurrentWindow, TuningWindowNo);
}

TEST_F(TuningMenuOverLink, RawCommandsAndUsbMap) {
  const struct {
    int item;
    const char* line;
  } kRaw[] = {{kMenuBackupEeprom, "Backup EEP"}, {kMenuLoadBackupEeprom, "Load EEP2"}, {kMenuCopyAToB, "copy_A_B"}};
  for (const auto& r : kRaw) {
    RunMenu(r.item);
    EXPECT_TRUE(sim_.WaitForLine(r.line, 2000)) << r.line;
  }
  // The same three items that end in "COM_Port Error" without a link must not ask or report
  // anything here.
  EXPECT_TRUE(plat::test::AskedBoxes().empty());
  mapFileFolder = Base();
  std::filesystem::remove(Base() + "usb.map");
  RunMenu(kMenuSaveUsbMap);
  EXPECT_TRUE(Exists(Base() + "usb.map"));
}

}  // namespace
}  // namespace k29
