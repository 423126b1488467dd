// The car data window: the typing filter, what a commit stores and sends, and the window as
// a user drives it (the lines the ECU receives on a pseudo-terminal).
#include "logging/car_data_window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/calibration.h"
#include "core/window_loop.h"
#include "ecu_link/serial_port.h"
#include "logging/logging_services.h"
#include "platform/test_hooks.h"
#include "platform/ui.h"
#include "support/program_fixture.h"
#include "support/pty_fixture.h"
#include "logging/window_script.h"

namespace k29 {
namespace {

// Each field's rule, on texts as a field may hold them after a change: typed at the end,
// typed in front, or several keys at once.
TEST(CarDataFilter, EachFieldKeepsWhatItsRuleAllows) {
  struct Case {
    CarField field;
    const char* text;
    const char* kept;
  };
  const Case cases[] = {
      {CarField::Weight, "12345", "1234"},          // the fifth digit makes 10000
      {CarField::Weight, "90000", "9000"},
      {CarField::Weight, "-9x8", "98"},             // digits only
      {CarField::Weight, "a1500", "1500"},
      {CarField::Weight, "-500", "500"},
      {CarField::RollingCircumference, "50000", "500"},  // 5000 is not below 5000
      {CarField::RollingCircumference, "4999", "4999"},
      {CarField::CdA, "0.5.5", "0.55"},             // one point only
      {CarField::CdA, "1.99", "1.99"},
      {CarField::CdA, "2", ""},                      // 2.0 is not below 2.0
      {CarField::CdA, "1,5", "1"},   // the point is "." in every locale; 15 is too large
      {CarField::CdA, "x0.65", "0.65"},
      {CarField::RollingResistance, ".015", ".015"},
      {CarField::RollingResistance, "1", ""},
      {CarField::RollingResistance, "0.0.12", "0.012"},
      {CarField::Name, "x.y-1", "x.y-1"},           // the name takes any text
  };
  for (const Case& c : cases) {
    const std::string text = c.text;
    EXPECT_EQ(FilterCarFieldText(c.field, text, text.size()).text, c.kept) << c.text;
  }
  // The caret keeps its place among the digits that stay.
  const FilteredNumericText f = FilterCarFieldText(CarField::Weight, "1a500", 2);
  EXPECT_EQ(f.text, "1500");
  EXPECT_EQ(f.caret, 1u);
}

class CarDataTest : public testing::ProgramTest {};

TEST_F(CarDataTest, CommitsStoreWhatTheFieldSaysAndAnEmptyFieldNothing) {
  carWeightKg = 1300;
  carCdA = 0.3f;
  rollingResistance = 0.015f;
  rollingCircumference = 1900;
  carName = "Old";
  for (CarField f : {CarField::Name, CarField::Weight, CarField::CdA, CarField::RollingResistance,
                     CarField::RollingCircumference}) {
    EXPECT_FALSE(CommitCarField(f, "", CarCommit::Ok));
    EXPECT_FALSE(CommitCarField(f, "   ", CarCommit::Ok));
  }
  EXPECT_EQ(carWeightKg, 1300);
  EXPECT_EQ(carName, "Old");
  EXPECT_EQ(CarFieldShownText(CarField::CdA), " 0.300");
  EXPECT_EQ(CarFieldShownText(CarField::RollingResistance), " 0.015");
  EXPECT_EQ(CarFieldShownText(CarField::Weight), " 1300");

  EXPECT_TRUE(CommitCarField(CarField::RollingResistance, "0.0125", CarCommit::Ok));
  EXPECT_FLOAT_EQ(rollingResistance, 0.0125f);
  EXPECT_TRUE(CommitCarField(CarField::RollingCircumference, " 2010", CarCommit::Ok));
  EXPECT_EQ(rollingCircumference, 2010);
  // A number stores the digits its field would keep; a text without them stores nothing.
  EXPECT_TRUE(CommitCarField(CarField::Weight, "-1x500", CarCommit::Ok));
  EXPECT_EQ(carWeightKg, 1500);
  EXPECT_FALSE(CommitCarField(CarField::Weight, "abc", CarCommit::Ok));
  EXPECT_EQ(carWeightKg, 1500);
  EXPECT_FALSE(CommitCarField(CarField::CdA, ".", CarCommit::Return));
  EXPECT_FLOAT_EQ(carCdA, 0.3f);
  EXPECT_TRUE(CommitCarField(CarField::CdA, ".5", CarCommit::Ok));
  EXPECT_FLOAT_EQ(carCdA, 0.5f);
  // Printable single-byte characters only, then 28 of them.
  EXPECT_TRUE(CommitCarField(CarField::Name, "Golf\tGT\xC3\xA4I", CarCommit::Ok));
  EXPECT_EQ(carName, "GolfGTI");
  EXPECT_EQ(CarFieldShownText(CarField::Name), " GolfGTI");
}

class CarDataWindowTest : public testing::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    ASSERT_TRUE(pty_.ok());
    pty_.PointComPortAt(1);
    ComPortNumber = 1;
    EcuBaudRate = 115200;
    ASSERT_EQ(OpenEcuPort(), 1);
    plat::OpenWindow(TuningWindowNo, 0, 0, 300, 200, "tuning");
    CurrentWindow = TuningWindowNo;
  }
  // The lines the ECU received since the last call, without line ends and CR runs.
  std::vector<std::string> Received() {
    const std::string bytes = pty_.ReadFor(150);
    std::vector<std::string> lines;
    std::string line;
    for (char c : bytes) {
      if (c == '\r') continue;
      if (c == '\n') {
        if (!line.empty()) lines.push_back(line);
        line.clear();
      } else {
        line += c;
      }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
  }
  void Type(int gadget, const std::string& chars) {
    for (char c : chars) {
      script.Do([gadget, c] { plat::test::TypeIntoGadget(gadget, plat::GetGadgetText(gadget) + c); });
    }
  }
  void Focus(int gadget) {
    script.Do([gadget] { plat::test::QueueGadgetEvent(gadget, plat::FocusGained); });
  }
  void Do(std::function<void()> f) { script.Do(std::move(f)); }
  test::PseudoTerminal pty_;
  test::WindowScript script;
};

using Lines = std::vector<std::string>;

TEST_F(CarDataWindowTest, ReturnSendsTheLastFieldOkStoresIt) {
  carName = "Car";
  carWeightKg = 1300;
  carCdA = 0.3f;
  rollingCircumference = 1900;
  const int name = CarFieldGadget(CarField::Name);
  const int weight = CarFieldGadget(CarField::Weight);
  const int cda = CarFieldGadget(CarField::CdA);
  const int circumference = CarFieldGadget(CarField::RollingCircumference);

  Do([=, this] {
    EXPECT_EQ(plat::GetWindowTitle(CarDataWindowNo), "  Car Data Input Window");
    EXPECT_EQ(plat::GetGadgetText(name), " Car");
    EXPECT_EQ(plat::GetGadgetText(cda), " 0.300");
    EXPECT_EQ(plat::GetGadgetText(1561), " Car Wight [kg]");
    const std::filesystem::path shots = std::filesystem::temp_directory_path() / "k29-shots";
    std::filesystem::create_directories(shots);
    EXPECT_TRUE(plat::SaveWindowPng(CarDataWindowNo, (shots / "car_data.png").string()));
    Received();
  });
  // CdA 0.65 and Return: "cda" with 650 in at least four digits.
  Focus(cda);
  Do([=] { EXPECT_EQ(plat::GetGadgetText(cda), ""); });
  Type(cda, "0.6.5");
  Do([=] {
    EXPECT_EQ(plat::GetGadgetText(cda), "0.65");
    plat::test::PressKey(CarDataWindowNo, plat::KeyReturn);
  });
  Do([=, this] {
    EXPECT_FLOAT_EQ(carCdA, 0.65f);
    EXPECT_EQ(Received(), Lines{"cda0650"});
  });
  // Two fields edited: Return commits the second only (the circumference, never sent).
  Focus(weight);
  Type(weight, "12345");
  Focus(circumference);
  Type(circumference, "2000");
  Do([=] {
    EXPECT_EQ(plat::GetGadgetText(weight), "1234");
    plat::test::PressKey(CarDataWindowNo, plat::KeyReturn);
  });
  Do([=, this] {
    EXPECT_EQ(rollingCircumference, 2000);
    EXPECT_EQ(carWeightKg, 1300);
    EXPECT_EQ(Received(), Lines{});
  });
  // An emptied name commits and sends nothing.
  Focus(name);
  Do([] { plat::test::PressKey(CarDataWindowNo, plat::KeyReturn); });
  Do([=, this] {
    EXPECT_EQ(carName, "Car");
    EXPECT_EQ(Received(), Lines{});
  });
  // A name of 30 characters is stored and sent with its first 28.
  Do([=] { plat::test::TypeIntoGadget(name, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123"); });
  Do([] { plat::test::PressKey(CarDataWindowNo, plat::KeyReturn); });
  Do([=, this] {
    EXPECT_EQ(carName, "ABCDEFGHIJKLMNOPQRSTUVWXYZ01");
    const Lines got = Received();
    ASSERT_EQ(got.size(), 30u);  // "delay Data", 28 characters, the closing line
    EXPECT_EQ(got[0], "delay Data");
    EXPECT_EQ(got[1], "cad000A");
    EXPECT_EQ(got[28], "cad0271");
    EXPECT_EQ(got[29], "cad028");
  });
  // The weight and "OK": stored, nothing sent, the window closes.
  Focus(weight);
  Type(weight, "1500");
  Do([=] { plat::test::ClickGadget(1557); });
  script.Start();
  RunCarDataWindow(TuningWindowNo);
  EXPECT_TRUE(script.Finished());
  EXPECT_EQ(carWeightKg, 1500);
  EXPECT_EQ(Received(), Lines{});
  EXPECT_FALSE(plat::IsWindow(CarDataWindowNo));
  EXPECT_EQ(CurrentWindow, TuningWindowNo);
}

// Real focus and keys: keys that reach the weight field together (before the loop takes
// their change events) and a letter put in front of the digits are filtered out of the whole
// text, so Return sends the weight the field shows.
TEST_F(CarDataWindowTest, KeysArrivingTogetherOrInFrontSendTheWeightTheFieldShows) {
  carWeightKg = 1300;
  const int weight = CarFieldGadget(CarField::Weight);
  auto atOnce = [weight](std::initializer_list<int> keys) {
    for (int k : keys) plat::test::SendKeyToGadget(weight, k);
    plat::test::SendKeyToGadget(weight, plat::KeyReturn);
  };
  Do([this, weight] {
    Received();
    plat::SetActiveGadget(weight);
    plat::test::FocusGadget(weight);
  });
  Do([=] {
    EXPECT_EQ(plat::GetGadgetText(weight), "");
    atOnce({'A', '1', '5', '0', '0'});
  });
  script.DoWhen([] { return carWeightKg != 1300; }, [=, this] {
    EXPECT_EQ(plat::GetGadgetText(weight), "1500");
    EXPECT_EQ(carWeightKg, 1500);
    EXPECT_EQ(Received(), Lines{"cwg1500"});
    plat::test::FocusGadget(weight);
  });
  Do([=] { atOnce({plat::KeyMinus, '5', '0', '0'}); });
  script.DoWhen([] { return carWeightKg != 1500; }, [=, this] {
    EXPECT_EQ(plat::GetGadgetText(weight), "500");
    EXPECT_EQ(Received(), Lines{"cwg0500"});
    plat::test::FocusGadget(weight);
  });
  // "1500", Home, "x": the letter goes where it landed, the caret stays in front of the digits.
  Do([=] {
    for (int k : std::initializer_list<int>{'1', '5', '0', '0', plat::KeyHome, 'X'}) plat::test::SendKeyToGadget(weight, k);
  });
  script.DoWhen([=] { return plat::GetGadgetText(weight) == "1500"; }, [=] {
    EXPECT_EQ(plat::GetStringFieldCaret(weight), 0);
    // A digit put in front that would bring the weight to 10000 or more is the one refused:
    // the weight the field held stays, the caret in front of it.
    plat::test::SendKeyToGadget(weight, '9');
    EXPECT_EQ(plat::GetGadgetText(weight), "91500");  // until the loop takes the change
  });
  script.DoWhen([=] { return plat::GetGadgetText(weight) == "1500"; }, [=] {
    EXPECT_EQ(plat::GetStringFieldCaret(weight), 0);
    plat::test::PressKey(CarDataWindowNo, plat::KeyReturn);
  });
  script.DoWhen([] { return carWeightKg != 500; }, [this] {
    EXPECT_EQ(carWeightKg, 1500);
    EXPECT_EQ(Received(), Lines{"cwg1500"});
    plat::test::PressKey(CarDataWindowNo, plat::KeyEscape);
  });
  script.Start();
  RunCarDataWindow(TuningWindowNo);
  EXPECT_TRUE(script.Finished());
}

TEST_F(CarDataWindowTest, CancelAndEscapeLeaveWithoutStoring) {
  carWeightKg = 1300;
  const int weight = CarFieldGadget(CarField::Weight);
  Focus(weight);
  Type(weight, "99");
  Do([] { plat::test::PressKey(CarDataWindowNo, plat::KeyEscape); });
  script.Start();
  RunCarDataWindow(TuningWindowNo);
  EXPECT_TRUE(script.Finished());
  EXPECT_EQ(carWeightKg, 1300);
  EXPECT_FALSE(plat::IsWindow(CarDataWindowNo));
}

}  // namespace
}  // namespace k29
