// The car data window: the typing filter, what a commit stores and sends, and the window as
// a user drives it (the lines the ECU receives on a pseudo-terminal; the simulated ECU, whose
// next full read hands them back).
#include "logging/car_data_window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/calibration.h"
#include "core/window_loop.h"
#include "ecu_link/connection_supervisor.h"
#include "ecu_link/serial_port.h"
#include "logging/logging_services.h"
#include "platform/test_hooks.h"
#include "platform/ui.h"
#include "support/program_fixture.h"
#include "support/pty_fixture.h"
#include "logging/window_script.h"
#include "tuning/connected_sim_fixture.h"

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
      {CarField::CdA, "1,5", "1.5"},  // a decimal comma is the point
      {CarField::CdA, "0,3,5", "0.35"},
      {CarField::Weight, "1,5", "15"},   // a whole number has no point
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
    EXPECT_FALSE(CommitCarField(f, ""));
    EXPECT_FALSE(CommitCarField(f, "   "));
  }
  EXPECT_EQ(carWeightKg, 1300);
  EXPECT_EQ(carName, "Old");
  EXPECT_EQ(CarFieldShownText(CarField::CdA), " 0.300");
  EXPECT_EQ(CarFieldShownText(CarField::RollingResistance), " 0.015");
  EXPECT_EQ(CarFieldShownText(CarField::Weight), " 1300");

  EXPECT_TRUE(CommitCarField(CarField::RollingResistance, "0.0125"));
  EXPECT_FLOAT_EQ(rollingResistance, 0.0125f);
  EXPECT_TRUE(CommitCarField(CarField::RollingCircumference, " 2010"));
  EXPECT_EQ(rollingCircumference, 2010);
  // A number stores the digits its field would keep; a text without them stores nothing.
  EXPECT_TRUE(CommitCarField(CarField::Weight, "-1x500"));
  EXPECT_EQ(carWeightKg, 1500);
  EXPECT_FALSE(CommitCarField(CarField::Weight, "abc"));
  EXPECT_EQ(carWeightKg, 1500);
  EXPECT_FALSE(CommitCarField(CarField::CdA, "."));
  EXPECT_FLOAT_EQ(carCdA, 0.3f);
  EXPECT_TRUE(CommitCarField(CarField::CdA, ".5"));
  EXPECT_FLOAT_EQ(carCdA, 0.5f);
  // Printable single-byte characters only, then 28 of them.
  EXPECT_TRUE(CommitCarField(CarField::Name, "Golf\tGT\xC3\xA4I"));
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
  // The user gives the field the focus (a click into it).
  void Focus(int gadget) {
    script.Do([gadget] { plat::test::FocusGadget(gadget); });
  }
  void Do(std::function<void()> f) { script.Do(std::move(f)); }
  test::PseudoTerminal pty_;
  test::WindowScript script;
};

using Lines = std::vector<std::string>;

TEST_F(CarDataWindowTest, ReturnSendsTheLastFieldOkWhatWasTypedIn) {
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
  // The weight and "OK": stored and sent as Return sends it, the window closes. The fields
  // Return committed and nobody typed in since are not sent again.
  Focus(weight);
  Type(weight, "1500");
  Do([=] { plat::test::ClickGadget(1557); });
  script.Start();
  RunCarDataWindow(TuningWindowNo);
  EXPECT_TRUE(script.Finished());
  EXPECT_EQ(carWeightKg, 1500);
  EXPECT_EQ(Received(), Lines{"cwg1500"});
  EXPECT_FALSE(plat::IsWindow(CarDataWindowNo));
  EXPECT_EQ(CurrentWindow, TuningWindowNo);
}

// Real focus and keys: keys that arrive together (before the loop takes their change events)
// and a letter put in front of the digits are filtered out of the whole text, so Return sends
// the weight the field shows.
TEST_F(CarDataWindowTest, KeysArrivingTogetherOrInFrontSendTheWeightTheFieldShows) {
  carWeightKg = 1300;
  const int weight = CarFieldGadget(CarField::Weight);
  auto atOnce = [](std::initializer_list<int> keys) {
    for (int k : keys) ASSERT_TRUE(plat::test::ArriveKey(k));
    ASSERT_TRUE(plat::test::ArriveKey(plat::KeyReturn));
    EXPECT_GT(plat::test::HeldInputCount(), 0);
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
    // A click into another field first: a click into the field the user is in empties nothing.
    plat::test::FocusGadget(CarFieldGadget(CarField::Name));
    plat::test::FocusGadget(weight);
  });
  Do([=] { atOnce({plat::KeyMinus, '5', '0', '0'}); });
  script.DoWhen([] { return carWeightKg != 1500; }, [=, this] {
    EXPECT_EQ(plat::GetGadgetText(weight), "500");
    EXPECT_EQ(Received(), Lines{"cwg0500"});
    plat::test::FocusGadget(CarFieldGadget(CarField::Name));
    plat::test::FocusGadget(weight);
  });
  // "1500", Home, "x": the letter goes where it landed, the caret stays in front of the digits.
  Do([=] {
    for (int k : std::initializer_list<int>{'1', '5', '0', '0', plat::KeyHome, 'X'}) {
      plat::test::SendKeyToGadget(weight, k);
    }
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

// The key of a character as the keyboard sends it.
int KeyOf(char c) {
  switch (c) {
    case '-': return plat::KeyMinus;
    case '.': return plat::KeyPeriod;
    case ',': return plat::KeyComma;
    default: return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
  }
}

// Real focus and keys into each numeric field, three ways: one key at a time (each change
// handled before the next key), all keys and Return arriving together before the loop takes
// any of their events, and the same characters pasted at once. All three leave the text the
// field shows, store the same value and send the same line on Return.
TEST_F(CarDataWindowTest, KeysOneByOneTogetherOrPastedLeaveTheSameTextAndSendIt) {
  carCdA = 0.3f;
  carWeightKg = 1300;
  rollingResistance = 0.015f;
  rollingCircumference = 1900;
  struct Case {
    CarField field;
    const char* keys;
    const char* shown;    // the field after the keys
    const char* stored;   // the member as the window shows it after Return (nullptr: unchanged)
    Lines sent;
  };
  const Case cases[] = {
      {CarField::CdA, "4-1", "1", " 1.000", {"cda1000"}},   // 4 is refused, 1 is not
      {CarField::CdA, "0,5,5", "0.55", " 0.550", {"cda0550"}},
      {CarField::CdA, "0.5.5", "0.55", " 0.550", {"cda0550"}},
      {CarField::CdA, "0,65", "0.65", " 0.650", {"cda0650"}},
      {CarField::CdA, "12345", "1", " 1.000", {"cda1000"}},
      {CarField::CdA, "1.99", "1.99", " 1.990", {"cda1990"}},
      {CarField::CdA, "2", "", nullptr, {}},
      {CarField::CdA, ",5", ".5", " 0.500", {"cda0500"}},
      {CarField::CdA, "-0.3", "0.3", " 0.300", {"cda0300"}},
      {CarField::RollingResistance, "10", "0", " 0.000", {}},
      {CarField::RollingResistance, "0,012", "0.012", " 0.012", {}},
      {CarField::Weight, "12345", "1234", " 1234", {"cwg1234"}},
      {CarField::Weight, "4-1", "41", " 41", {"cwg0041"}},
      {CarField::Weight, "1,6", "16", " 16", {"cwg0016"}},
      {CarField::RollingCircumference, "6999", "699", " 699", {}},
  };
  enum Way { OneByOne, Together, Pasted };
  struct Seen {
    std::string shown, before, stored;
    Lines sent;
  };
  std::vector<Seen> seen;
  std::string before;
  Do([this] { Received(); });
  for (const Case& c : cases) {
    const int field = CarFieldGadget(c.field);
    const std::string keys = c.keys;
    for (Way way : {OneByOne, Together, Pasted}) {
      Do([=, &before] {
        before = CarFieldShownText(c.field);
        // Into another field first: a click into the field the user is in empties nothing.
        plat::test::FocusGadget(CarFieldGadget(CarField::Name));
        plat::test::FocusGadget(field);
      });
      if (way == OneByOne) {
        for (char k : keys) Do([=] { plat::test::SendKeyToGadget(field, KeyOf(k)); });
        Do([=] { plat::test::SendKeyToGadget(field, plat::KeyReturn); });
      } else if (way == Together) {
        Do([=] {
          for (char k : keys) ASSERT_TRUE(plat::test::ArriveKey(KeyOf(k)));
          ASSERT_TRUE(plat::test::ArriveKey(plat::KeyReturn));
          EXPECT_GT(plat::test::HeldInputCount(), 0);  // the loop has taken none of their events yet
        });
      } else {
        Do([=] { plat::test::PasteIntoGadget(field, keys); });
        Do([=] { plat::test::SendKeyToGadget(field, plat::KeyReturn); });
      }
      script.DoWhen([] { return plat::test::QueuedEventCount() == 0 && plat::test::HeldInputCount() == 0; },
                    [=, this, &seen, &before] {
        seen.push_back({plat::GetGadgetText(field), before, CarFieldShownText(c.field), Received()});
      });
    }
  }
  Do([] { plat::test::PressKey(CarDataWindowNo, plat::KeyEscape); });
  script.Start();
  RunCarDataWindow(TuningWindowNo);
  EXPECT_TRUE(script.Finished());
  ASSERT_EQ(seen.size(), std::size(cases) * 3);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    for (std::size_t way = 0; way < 3; ++way) {
      const Seen& s = seen[i * 3 + way];
      SCOPED_TRACE(std::string(c.keys) + (way == OneByOne ? " one by one" : way == Together ? " together" : " pasted"));
      EXPECT_EQ(s.shown, c.shown);
      EXPECT_EQ(s.stored, c.stored == nullptr ? s.before : c.stored);
      EXPECT_EQ(s.sent, c.sent);
    }
  }
}

// The key of a step: L, R, H, E, B and D are Left, Right, Home, End, BackSpace and Delete.
int CaretKeyOf(char key) {
  switch (key) {
    case 'L': return plat::KeyLeft;
    case 'R': return plat::KeyRight;
    case 'H': return plat::KeyHome;
    case 'E': return plat::KeyEnd;
    case 'B': return plat::KeyBack;
    case 'D': return plat::KeyDelete;
    default: return KeyOf(key);
  }
}

// The numeric fields as a tuner corrects a value: a click into the field, the value, the caret
// moved into the number with the arrow keys or Home, a digit put in, one taken out, then "OK" or
// Return, one at a time or all arriving before the loop takes any of their events. What reaches the ECU or the
// calibration is the number the field shows, the digits of the fraction behind the caret
// included; a digit that would bring the whole part to the field's bound is refused.
TEST_F(CarDataWindowTest, KeysAtTheCaretInsideANumberStoreAndSendTheNumberShown) {
  struct Case {
    CarField field;
    const char* keys;
    bool ok;              // "OK" commits and closes; else Return, then Esc
    const char* shown;    // the field before the commit
    const char* stored;   // the member as the window shows it afterwards
    Lines sent;
  };
  const Case cases[] = {
      {CarField::CdA, "0.624LL", true, "0.624", " 0.624", {"cda0624"}},
      {CarField::CdA, "0.64L2", true, "0.624", " 0.624", {"cda0624"}},
      {CarField::CdA, "0.624LB", true, "0.64", " 0.640", {"cda0640"}},
      {CarField::RollingResistance, "0.05L1", true, "0.015", " 0.015", {}},
      {CarField::CdA, "0,64L2", false, "0.624", " 0.624", {"cda0624"}},
      {CarField::CdA, "0.6L.5", false, "0.56", " 0.560", {"cda0560"}},     // a second point refused
      {CarField::CdA, "0.624HRRD", false, "0.24", " 0.240", {"cda0240"}},
      {CarField::CdA, "1.5H1", false, "1.5", " 1.500", {"cda1500"}},       // 11.5 is not below 2.0
      {CarField::Weight, "150L9", false, "1590", " 1590", {"cwg1590"}},
      {CarField::Weight, "1234H5E5", true, "1234", " 1234", {"cwg1234"}},  // 51234, 12345
      {CarField::RollingCircumference, "499H54", true, "4499", " 4499", {}},
      {CarField::RollingResistance, ".05H10", true, "0.05", " 0.050", {}},
  };
  for (const Case& c : cases) {
    for (const bool burst : {false, true}) {
      SCOPED_TRACE(std::string(c.keys) + (burst ? " in one burst" : " one by one"));
      carCdA = 0.3f;
      carWeightKg = 1300;
      rollingResistance = 0.02f;
      rollingCircumference = 1900;
      const int field = CarFieldGadget(c.field);
      const auto taken = [] { return plat::test::QueuedEventCount() == 0 && plat::test::HeldInputCount() == 0; };
      std::vector<std::function<void()>> steps;
      steps.push_back([field] { EXPECT_TRUE(plat::test::ArriveClick(field)); });
      for (const char* k = c.keys; *k != 0; ++k) {
        steps.push_back([k] { EXPECT_TRUE(plat::test::ArriveKey(CaretKeyOf(*k))); });
      }
      std::string shown = "?";
      steps.push_back([&shown, &c, field, burst] {
        if (!burst) shown = plat::GetGadgetText(field);
        EXPECT_TRUE(c.ok ? plat::test::ArriveClick(1557) : plat::test::ArriveKey(plat::KeyReturn));
      });
      if (!c.ok) steps.push_back([] { EXPECT_TRUE(plat::test::ArriveKey(plat::KeyEscape)); });
      test::WindowScript s;
      s.DoWhen([] { return plat::test::IsWindowActiveInToolkit(CarDataWindowNo); }, [this] { Received(); });
      if (burst) {
        s.Do([steps] {
          for (const auto& step : steps) step();
        });
      } else {
        for (auto& step : steps) s.DoWhen(taken, step);
      }
      s.Start();
      RunCarDataWindow(TuningWindowNo);
      ASSERT_TRUE(s.Finished());
      if (!burst) {
        EXPECT_EQ(shown, c.shown);
      }
      EXPECT_EQ(CarFieldShownText(c.field), c.stored);
      EXPECT_EQ(Received(), c.sent);
    }
  }
}

// Return sends the field it commits; "OK" then sends only what was typed in since.
TEST_F(CarDataWindowTest, OkDoesNotSendAgainWhatReturnSentUnlessTypedInSince) {
  carWeightKg = 1300;
  carCdA = 0.3f;
  const int weight = CarFieldGadget(CarField::Weight);
  const int cda = CarFieldGadget(CarField::CdA);
  const auto typeKeys = [this](int field, const std::string& keys) {
    Do([field] { plat::test::FocusGadget(field); });
    for (char k : keys) Do([=] { plat::test::SendKeyToGadget(field, KeyOf(k)); });
  };
  Do([this] { Received(); });
  typeKeys(weight, "1600");
  Do([] { plat::test::PressKey(CarDataWindowNo, plat::KeyReturn); });
  typeKeys(cda, "0.7");
  Do([] { plat::test::PressKey(CarDataWindowNo, plat::KeyReturn); });
  Do([=, this] {
    EXPECT_EQ(Received(), (Lines{"cwg1600", "cda0700"}));
    plat::test::SendKeyToGadget(cda, '5');
  });
  Do([] { plat::test::ClickGadget(1557); });
  script.Start();
  RunCarDataWindow(TuningWindowNo);
  EXPECT_TRUE(script.Finished());
  EXPECT_EQ(Received(), Lines{"cda0750"});
  EXPECT_EQ(carWeightKg, 1600);
  EXPECT_FLOAT_EQ(carCdA, 0.75f);
}

// The fault a user met, against the simulated ECU: the weight typed, the CdA clicked and typed,
// "OK". Both reach the ECU, so the next read of the ECU brings them back and the reopened window
// shows them; the name and the circumference, clicked but not typed in, keep their values and
// nothing is sent for them.
class CarDataOverLink : public testing::ConnectedToQuietSimTest {
 protected:
  void SetUp() override {
    ConnectedToQuietSimTest::SetUp();
    plat::OpenWindow(TuningWindowNo, 0, 0, 300, 200, "tuning");
    CurrentWindow = TuningWindowNo;
  }
  // The car data lines the ECU received: "cad", "cwg", "cda" and the "delay Data" before a name.
  Lines CarLines() const {
    Lines got;
    for (const std::string& l : sim_.ReceivedLines()) {
      if (l.rfind("cad", 0) == 0 || l.rfind("cwg", 0) == 0 || l.rfind("cda", 0) == 0 || l == "delay Data")
        got.push_back(l);
    }
    return got;
  }
  test::WindowScript script;
};

// The burst the user met: a click into the weight, "1720", a click into the CdA (or Tab from the
// weight), "0.67" and "OK", all reaching the program before its loop takes any of their events.
// Each field is emptied at its click or Tab, before the keys after it, so the ECU receives what
// was typed, as it does when the same keys come one at a time.
TEST_F(CarDataOverLink, ClicksTabKeysAndOkArrivingTogetherSendWhatWasTyped) {
  const int weight = CarFieldGadget(CarField::Weight);
  const int cda = CarFieldGadget(CarField::CdA);
  struct Way {
    const char* name;
    bool tab;          // Tab from the weight to the CdA instead of a click
    bool oneByOne;     // each key handled by the loop before the next
    const char* weightKeys;
    const char* cdaKeys;
    Lines sent;
  };
  const Way ways[] = {
      {"clicks together", false, false, "1720", "0.67", {"cwg1720", "cda0670"}},
      {"Tab together", true, false, "1730", "0.68", {"cwg1730", "cda0680"}},
      {"clicks one by one", false, true, "1740", "0.69", {"cwg1740", "cda0690"}},
      {"Tab one by one", true, true, "1750", "0.66", {"cwg1750", "cda0660"}},
  };
  // A timer keeps the waits coming while a step waits for the toolkit.
  plat::AddWindowTimer(TuningWindowNo, 9, 20, [] {});
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    test::WindowScript s;
    std::vector<std::function<void()>> steps;
    steps.push_back([=] { EXPECT_TRUE(plat::test::ArriveClick(weight)); });
    for (const char* k = way.weightKeys; *k != 0; ++k) {
      steps.push_back([=] { EXPECT_TRUE(plat::test::ArriveKey(KeyOf(*k))); });
    }
    steps.push_back([=] { EXPECT_TRUE(way.tab ? plat::test::ArriveKey(plat::KeyTab) : plat::test::ArriveClick(cda)); });
    for (const char* k = way.cdaKeys; *k != 0; ++k) {
      steps.push_back([=] { EXPECT_TRUE(plat::test::ArriveKey(KeyOf(*k))); });
    }
    steps.push_back([] { EXPECT_TRUE(plat::test::ArriveClick(1557)); });
    const auto settled = [] { return plat::test::QueuedEventCount() == 0 && plat::test::HeldInputCount() == 0; };
    s.DoWhen([=] { return plat::test::IsWindowActiveInToolkit(CarDataWindowNo) && settled(); },
             [this] { sim_.ClearReceived(); });
    if (way.oneByOne) {
      for (auto& step : steps) s.DoWhen(settled, step);
    } else {
      s.Do([steps] {
        for (const auto& step : steps) step();
        EXPECT_GT(plat::test::HeldInputCount(), 0);
      });
    }
    s.Start();
    RunCarDataWindow(TuningWindowNo);
    ASSERT_TRUE(s.Finished());
    EXPECT_TRUE(sim_.WaitForLine(way.sent.back(), 2000));
    EXPECT_EQ(CarLines(), way.sent);
    EXPECT_EQ(sim_.Value("cwg"), std::stoi(way.sent[0].substr(3)));
    EXPECT_EQ(sim_.Value("cda"), std::stoi(way.sent[1].substr(3)));
  }
  plat::RemoveWindowTimer(TuningWindowNo, 9);
}

TEST_F(CarDataOverLink, OkSendsEveryFieldTypedInSoTheNextReadKeepsIt) {
  ASSERT_EQ(carWeightKg, 1450);  // as the ECU holds them
  const std::string name = carName;
  const int32_t circumference = rollingCircumference;
  const int nameField = CarFieldGadget(CarField::Name);
  const int weight = CarFieldGadget(CarField::Weight);
  const int cda = CarFieldGadget(CarField::CdA);
  const int circumferenceField = CarFieldGadget(CarField::RollingCircumference);
  const auto typeInto = [this](int field, const std::string& keys) {
    script.Do([field] { plat::test::FocusGadget(field); });
    script.DoWhen([field] { return plat::GetGadgetText(field).empty(); }, [field, keys] {
      for (char k : keys) plat::test::SendKeyToGadget(field, KeyOf(k));
    });
    script.DoWhen([field, keys] { return plat::GetGadgetText(field) == keys; }, [] {});
  };
  script.Do([this, nameField] {
    sim_.ClearReceived();
    plat::test::FocusGadget(nameField);
  });
  typeInto(weight, "1600");
  typeInto(cda, "0.700");
  script.Do([=] { plat::test::FocusGadget(circumferenceField); });
  script.DoWhen([=] { return plat::GetGadgetText(circumferenceField).empty(); },
                [] { plat::test::ClickGadget(1557); });
  script.Start();
  RunCarDataWindow(TuningWindowNo);
  ASSERT_TRUE(script.Finished());
  EXPECT_EQ(carWeightKg, 1600);
  EXPECT_FLOAT_EQ(carCdA, 0.7f);
  ASSERT_TRUE(sim_.WaitForLine("cda0700", 2000));
  EXPECT_EQ(CarLines(), (Lines{"cwg1600", "cda0700"}));
  EXPECT_EQ(sim_.Value("cwg"), 1600);
  EXPECT_EQ(sim_.Value("cda"), 700);

  // "Load from ECU": the read brings back what "OK" confirmed, and the rest as it was.
  const int reads = sim_.FullReadCount();
  StartEcuSession(TuningWindowNo);
  EXPECT_EQ(sim_.FullReadCount(), reads + 1);
  EXPECT_EQ(carWeightKg, 1600);
  EXPECT_FLOAT_EQ(carCdA, 0.7f);
  EXPECT_EQ(carName, name);
  EXPECT_EQ(rollingCircumference, circumference);

  test::WindowScript reopened;
  reopened.Do([=] {
    EXPECT_EQ(plat::GetGadgetText(weight), " 1600");
    EXPECT_EQ(plat::GetGadgetText(cda), " 0.700");
    EXPECT_EQ(plat::GetGadgetText(nameField), " " + name);
    plat::test::PressKey(CarDataWindowNo, plat::KeyEscape);
  });
  reopened.Start();
  RunCarDataWindow(TuningWindowNo);
  EXPECT_TRUE(reopened.Finished());
}

// The window shown, and shown again after another window was active: the focus the toolkit then
// gives its fields is not the user's. The name field opens with the stored name, and a weight
// typed before the user went to another window is still there when they come back. A click into
// a field of the window while another is active is the user's: the field gets its focus when the
// click has activated the window, and that empties it.
TEST_F(CarDataWindowTest, FocusOfTheWindowsActivationEmptiesNoField) {
  carName = "Golf";
  carWeightKg = 1300;
  carCdA = 0.3f;
  const int name = CarFieldGadget(CarField::Name);
  const int weight = CarFieldGadget(CarField::Weight);
  const int cda = CarFieldGadget(CarField::CdA);
  const auto settled = [](int window) {
    return [window] { return plat::test::IsWindowActiveInToolkit(window) && plat::test::QueuedEventCount() == 0; };
  };
  // A timer keeps the waits coming while the script waits for the toolkit.
  plat::AddWindowTimer(TuningWindowNo, 9, 20, [] {});
  script.DoWhen(settled(CarDataWindowNo), [=, this] {
    EXPECT_EQ(plat::ActiveGadget(CarDataWindowNo), name);
    EXPECT_EQ(plat::GetGadgetText(name), " Golf");
    Received();
    plat::test::ClickIntoGadget(weight);
    for (char k : std::string("1600")) plat::test::SendKeyToGadget(weight, k);
    plat::ActivateWindow(TuningWindowNo);
  });
  script.DoWhen(settled(TuningWindowNo), [] { plat::ActivateWindow(CarDataWindowNo); });
  script.DoWhen(settled(CarDataWindowNo), [=] {
    EXPECT_EQ(plat::GetGadgetText(name), " Golf");
    EXPECT_EQ(plat::GetGadgetText(weight), "1600");
    plat::test::SendKeyToGadget(weight, plat::KeyReturn);
    plat::ActivateWindow(TuningWindowNo);
  });
  script.DoWhen(settled(TuningWindowNo), [=] {
    EXPECT_EQ(plat::GetGadgetText(cda), " 0.300");
    plat::test::ClickIntoGadget(cda);
    plat::ActivateWindow(CarDataWindowNo);   // as the click makes the window system do
  });
  script.DoWhen(settled(CarDataWindowNo), [=] {
    EXPECT_EQ(plat::GetGadgetText(cda), "");
    EXPECT_EQ(plat::GetGadgetText(weight), "1600");
    for (char k : std::string("0.7")) plat::test::SendKeyToGadget(cda, k == '.' ? plat::KeyPeriod : k);
    plat::test::SendKeyToGadget(cda, plat::KeyReturn);
  });
  script.DoWhen([] { return plat::test::QueuedEventCount() == 0; },
                [] { plat::test::PressKey(CarDataWindowNo, plat::KeyEscape); });
  script.Start();
  RunCarDataWindow(TuningWindowNo);
  plat::RemoveWindowTimer(TuningWindowNo, 9);
  EXPECT_TRUE(script.Finished());
  EXPECT_EQ(carName, "Golf");
  EXPECT_EQ(carWeightKg, 1600);
  EXPECT_FLOAT_EQ(carCdA, 0.7f);
  EXPECT_EQ(Received(), (Lines{"cwg1600", "cda0700"}));
}

// The name is shown with a blank in front of it. Typed into without a click (the field has the
// focus from the window's opening), the name is stored as the field shows it without that blank;
// a click into the field empties it, and the name typed then is stored as typed, a blank the user
// puts in front of it included.
TEST_F(CarDataWindowTest, TheNameIsStoredWithoutTheBlankItIsShownWith) {
  const int name = CarFieldGadget(CarField::Name);
  struct Case {
    const char* how;
    bool click;
    const char* keys;
    const char* stored;
  };
  const Case cases[] = {
      {"typed on", false, "X", "Audi S2 CoupeX"},
      {"clicked, typed", true, "CAR X", "CAR X"},
      {"clicked, a blank typed first", true, " X", " X"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    carName = "Audi S2 Coupe";
    test::WindowScript s;
    s.DoWhen([] { return plat::test::IsWindowActiveInToolkit(CarDataWindowNo); }, [=, this] {
      Received();
      EXPECT_EQ(plat::GetGadgetText(name), " Audi S2 Coupe");
      EXPECT_EQ(plat::ActiveGadget(CarDataWindowNo), name);
      if (c.click) {
        EXPECT_TRUE(plat::test::ArriveClick(name));
      }
      for (const char* k = c.keys; *k != 0; ++k) {
        const int shift = *k >= 'A' && *k <= 'Z' ? plat::ModShift : 0;
        EXPECT_TRUE(plat::test::ArriveKey(*k == ' ' ? plat::KeySpace : KeyOf(*k) | shift));
      }
      EXPECT_TRUE(plat::test::ArriveKey(plat::KeyReturn));
      EXPECT_TRUE(plat::test::ArriveKey(plat::KeyEscape));
    });
    s.Start();
    RunCarDataWindow(TuningWindowNo);
    ASSERT_TRUE(s.Finished());
    EXPECT_EQ(carName, c.stored);
    const Lines sent = Received();
    ASSERT_EQ(sent.size(), std::strlen(c.stored) + 2);  // "delay Data", a line a character, the closing line
    EXPECT_EQ(sent[1].substr(0, 6), "cad000");
  }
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
