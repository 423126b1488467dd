// The statistic window: its texts in both modes, its gadget numbers, the polling rhythm
// and the mode kept in K29.ini, and the window against the simulated ECU.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "core/settings_file.h"
#include "core/window_loop.h"
#include "ecu_link/connection_supervisor.h"
#include "ecu_link/receiver.h"
#include "ecu_link/senders.h"
#include "ecu_link/serial_port.h"
#include "ecu_link/statistics_lines.h"
#include "live/live_state.h"
#include "live/statistic_window.h"
#include "platform/test_hooks.h"
#include "platform/ui.h"
#include "support/program_fixture.h"
#include "support/pty_fixture.h"
#include "support/sim_link.h"

namespace k29 {
namespace {

std::map<int, std::string> Texts() {
  std::map<int, std::string> m;
  for (const auto& [field, text] : StatisticFieldTexts()) m[field] = text;
  return m;
}

class StatisticTextsTest : public testing::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    ClearStatistics();
    StatisticShowsTime = 0;
  }
  void TearDown() override {
    ClearStatistics();
    StatisticShowsTime = 0;
    ProgramTest::TearDown();
  }
};

TEST(StatisticTimes, BandTimesAsHoursMinutesSeconds) {
  const struct {
    int32_t seconds;
    const char* text;
  } kCases[] = {{0, "0:00:00"}, {59, "0:00:59"}, {60, "0:01:00"}, {3725, "1:02:05"},
                {86400, "24:00:00"}, {360000, "100:00:00"}};
  for (const auto& c : kCases) EXPECT_EQ(BandTimeText(c.seconds), c.text) << c.seconds;
  SplitSecondsToHms(3725);
  EXPECT_EQ(SplitHours, 1);
  EXPECT_EQ(SplitMinutes, 2);
  EXPECT_EQ(SplitSeconds, 5);
}

TEST_F(StatisticTextsTest, PercentModeSharesOfEachBlockAndTheMaxima) {
  // rpm: three equal bands; boost: one band only; speed and gears all 0.
  RpmStatistic[0] = RpmStatistic[4] = RpmStatistic[8] = 100;
  RpmStatistic[9] = 7450;
  BoostStatistic[2] = 5;
  BoostStatistic[9] = 241;
  SpeedStatistic[9] = 2345;
  auto t = Texts();
  EXPECT_EQ(t.size(), 3u * 10u + 6u);
  EXPECT_EQ(t[1994], "33.33");  // " 500-1000"
  EXPECT_EQ(t[1996], "0.00");
  EXPECT_EQ(t[2002], "33.33");
  EXPECT_EQ(t[2010], "33.33");  // " 8001-9000"
  EXPECT_EQ(t[2012], "7450");   // " max. RPM"
  EXPECT_EQ(t[2020], "100.00");  // " 76-100"
  EXPECT_EQ(t[2016], "0.00");
  EXPECT_EQ(t[2034], "241");
  for (int field = 2038; field <= 2054; field += 2) EXPECT_EQ(t[field], "0.00") << field;
  EXPECT_EQ(t[2056], "234.5");  // " max. kmh"
  for (int field = 2060; field <= 2070; field += 2) EXPECT_EQ(t[field], "0.00") << field;

  // Uneven shares still add up to 100 within the rounding.
  GearStatistic = {7, 13, 29, 31, 11, 3, 0, 0, 0, 0, 0};
  t = Texts();
  double sum = 0;
  for (int field = 2060; field <= 2070; field += 2) sum += std::stod(t[field]);
  EXPECT_NEAR(sum, 100.0, 0.03);
  EXPECT_EQ(t[2060], "7.45");  // 7 of 94
  EXPECT_EQ(t[2070], "3.19");  // 3 of 94
}

TEST_F(StatisticTextsTest, TimeModeShowsEveryBandAsATime) {
  StatisticShowsTime = 1;
  RpmStatistic[0] = 59;
  SpeedStatistic[3] = 86400;
  GearStatistic[5] = 3725;
  SpeedStatistic[9] = 1005;
  auto t = Texts();
  EXPECT_EQ(t[1994], "0:00:59");
  EXPECT_EQ(t[1996], "0:00:00");
  EXPECT_EQ(t[2044], "24:00:00");
  EXPECT_EQ(t[2070], "1:02:05");  // gear 6
  EXPECT_EQ(t[2056], "100.5");
  EXPECT_EQ(t[2012], "0");
}

TEST_F(StatisticTextsTest, TextsIgnoreAGermanLocale) {
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  bool german = false;
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"}) {
    if (std::setlocale(LC_ALL, name) != nullptr) {
      try {
        std::locale::global(std::locale(name));
      } catch (const std::exception&) {
      }
      german = true;
      break;
    }
  }
  if (!german) GTEST_SKIP() << "no German locale installed";
  RpmStatistic[0] = 1;
  RpmStatistic[1] = 2;
  SpeedStatistic[9] = 2345;
  const auto t = Texts();
  std::setlocale(LC_ALL, saved.c_str());
  std::locale::global(std::locale::classic());
  EXPECT_EQ(t.at(1994), "33.33");
  EXPECT_EQ(t.at(1996), "66.67");
  EXPECT_EQ(t.at(2056), "234.5");
}

// ---- The window on a pseudo-terminal ------------------------------------------------------------

class StatisticWindowTest : public testing::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    ASSERT_TRUE(test::OpenEcuPortOnPty(pty_));
    plat::OpenWindow(TuningWindowNo, 0, 0, 200, 100, "tuning");
    CurrentWindow = TuningWindowNo;
    ClearStatistics();
    StatisticShowsTime = 0;
  }
  void TearDown() override {
    ClearStatistics();
    StatisticShowsTime = 0;
    ProgramTest::TearDown();
  }
  test::PseudoTerminal pty_;
};

TEST_F(StatisticWindowTest, GadgetsTitleAndHeaders) {
  plat::test::AtWait(0, [] {
    EXPECT_EQ(plat::GetWindowTitle(StatisticWindowNo), "Statistic");
    EXPECT_EQ(plat::WindowWidth(StatisticWindowNo), 560);
    EXPECT_EQ(plat::WindowHeight(StatisticWindowNo), 535);
    // 84 gadgets in 1991..2074: each number is there, so none is used twice.
    for (int n = 1991; n <= 2074; ++n) EXPECT_TRUE(plat::IsGadget(n)) << n;
    EXPECT_EQ(plat::GetGadgetText(2069), " 6. Gear");
    EXPECT_EQ(plat::GetGadgetText(2071), "Exit");
    for (int header : {1992, 2014, 2036, 2058}) {
      EXPECT_EQ(plat::GetGadgetText(header), "%") << header;
      EXPECT_FALSE(plat::StringFieldHasFrame(header)) << header;
    }
    EXPECT_TRUE(plat::StringFieldHasFrame(1994));
    EXPECT_EQ(plat::GetGadgetText(2073), "time");
    const std::filesystem::path shots = std::filesystem::temp_directory_path() / "k29-shots";
    std::filesystem::create_directories(shots);
    RpmStatistic = {3000, 9000, 12000, 8000, 4000, 2000, 900, 100, 0, 7450, 0};
    StatisticPollTicks = 10;
    plat::test::QueueRawMessage(0);
    plat::test::AtWait(0, [] {
      EXPECT_TRUE(plat::SaveWindowPng(StatisticWindowNo,
                                      (std::filesystem::temp_directory_path() / "k29-shots" / "statistic.png").string()));
      plat::test::ClickGadget(2071);
    });
  });
  EXPECT_EQ(RunStatisticWindow(TuningWindowNo), 0);
  EXPECT_FALSE(plat::IsWindow(StatisticWindowNo));
  EXPECT_EQ(CurrentWindow, TuningWindowNo);
  EXPECT_EQ(StatisticWindowOpen, 0);
}

// The window's port end, read by the callbacks below.
test::PseudoTerminal* gPty = nullptr;
constexpr const char* kRequest = "Send Statistic\n\r";

void Ticks(int n) {
  for (int i = 0; i < n; ++i) OnConnectionTimer();
  plat::test::QueueMenuEvent(9999);  // the wait returns, as after a timer tick
}

TEST_F(StatisticWindowTest, AsksAtOnceThenEveryTenTicksAndKeepsTheMode) {
  gPty = &pty_;
  RpmStatistic[0] = 10;
  plat::test::AtWait(0, [] {
    EXPECT_EQ(StatisticWindowOpen, 1);
    EXPECT_EQ(StatisticPollTicks, 0);
    // The request goes at once, 16 bytes without a run of CRs after it.
    EXPECT_EQ(gPty->ReadExactly(16), kRequest);
    EXPECT_EQ(gPty->ReadFor(50), "");
    EXPECT_EQ(plat::GetGadgetText(1994), "");  // empty until the first refresh
    Ticks(9);
    plat::test::AtWait(0, [] {
      EXPECT_EQ(plat::GetGadgetText(1994), "");
      EXPECT_EQ(gPty->ReadFor(50).find(kRequest), std::string::npos);
      Ticks(1);
      plat::test::AtWait(0, [] {
        EXPECT_EQ(plat::GetGadgetText(1994), "100.00");
        EXPECT_EQ(StatisticPollTicks, 0);
        EXPECT_NE(gPty->ReadFor(100).find(kRequest), std::string::npos);
        plat::test::ClickGadget(2073);
        plat::test::AtWait(0, [] {
          EXPECT_EQ(StatisticShowsTime, 1);
          EXPECT_EQ(plat::GetGadgetText(2073), "percent");
          EXPECT_EQ(plat::GetGadgetText(2058), "time");
          EXPECT_EQ(plat::GetGadgetText(1994), "100.00");  // until the next refresh
          plat::test::ClickGadget(2074);                    // "Reset"
          plat::test::PressCloseBox(StatisticWindowNo);
        });
      });
    });
  });
  RunStatisticWindow(TuningWindowNo);
  EXPECT_NE(pty_.ReadFor(100).find("Reset Statistic\n\r"), std::string::npos);
  EXPECT_EQ(StatisticWindowOpen, 0);

  // The mode survives a reopening and K29.ini.
  plat::test::AtWait(0, [] {
    EXPECT_EQ(plat::GetGadgetText(1992), "time");
    EXPECT_EQ(plat::GetGadgetText(2073), "percent");
    plat::test::ClickGadget(2071);
  });
  RunStatisticWindow(TuningWindowNo);
  ASSERT_TRUE(WriteSettingsFile());
  StatisticShowsTime = 0;
  ReadSettingsFile();
  EXPECT_EQ(StatisticShowsTime, 1);
  gPty = nullptr;
}

// ---- Against the simulated ECU -----------------------------------------------------------------

// The seconds of a statistics table as the ECU's lines give them: a "1" line holds the low
// parts (five digits a field), a "2" line the high parts; a band's seconds are
// (low + 10000 x high) ticks at 4.63 ticks a second.
std::vector<double> SecondsFromLines(const std::string& line1, const std::string& line2, int bands) {
  std::vector<double> seconds;
  for (int k = 0; k < bands; ++k) {
    const double low = std::stod(line1.substr(3 + 5 * k, 5));
    const double high = std::stod(line2.substr(3 + 5 * k, 5));
    seconds.push_back(std::round((low + 10000.0 * high) / 4.63));
  }
  return seconds;
}

class StatisticOnSimulatedEcu : public testing::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    ASSERT_TRUE(link_.Open(test::StreamingSimOptions({"r01"})));
    plat::OpenWindow(TuningWindowNo, 0, 0, 200, 100, "tuning");
    CurrentWindow = TuningWindowNo;
    ClearStatistics();
    StatisticShowsTime = 0;
    gSim = &link_.sim();
  }
  void TearDown() override {
    gSim = nullptr;
    link_.Close();
    ClearStatistics();
    StatisticShowsTime = 0;
    ProgramTest::TearDown();
  }
  static ecusim::EcuSim* gSim;
  test::SimulatedEcuLink link_;
};
ecusim::EcuSim* StatisticOnSimulatedEcu::gSim = nullptr;
std::vector<std::string> gExpected;

// Reads the ECU's lines for a while, then lets ten ticks pass.
void ReceiveAndTick() {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
  while (std::chrono::steady_clock::now() < until) {
    ReceiveEcuLines();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  StatisticPollTicks = 10;
  plat::test::QueueMenuEvent(9999);
}

TEST_F(StatisticOnSimulatedEcu, FieldsShowTheEcuStatisticsAndResetReachesIt) {
  // The rpm block as the ECU's own lines give it; the engine runs on meanwhile, which
  // moves the shares of millions of ticks by far less than the 0.01 the test allows.
  const auto lines = gSim->StatisticLines();
  ASSERT_EQ(lines.size(), 8u);
  const auto rpm = SecondsFromLines(lines[0], lines[1], 9);
  double sum = 0;
  for (double s : rpm) sum += s;
  gExpected.clear();
  for (double s : rpm) gExpected.push_back(std::to_string(s * 100.0 / sum));
  gExpected.push_back(std::to_string(std::stoi(lines[0].substr(3 + 5 * 9, 5))));

  WriteEcuBytes(FormatCommandLine("K29 ready"));
  plat::test::AtWait(0, [] {
    ReceiveAndTick();
    plat::test::AtWait(0, [] {
      for (int band = 0; band < 9; ++band) {
        EXPECT_NEAR(std::stod(plat::GetGadgetText(1994 + 2 * band)), std::stod(gExpected[static_cast<size_t>(band)]),
                    0.011)
            << band;
      }
      EXPECT_EQ(plat::GetGadgetText(2012), gExpected[9]);
      EXPECT_EQ(plat::GetGadgetText(2056), "234.5");  // the ECU's top speed, 2345
      plat::test::ClickGadget(2074);
      plat::test::AtWait(0, [] {
        ReceiveAndTick();
        plat::test::AtWait(0, [] {
          ReceiveAndTick();
          plat::test::AtWait(0, [] {
            // Only the moments since the reset are left: a few seconds at most.
            EXPECT_LT(std::stoi(plat::GetGadgetText(2012)), 7000);
            plat::test::ClickGadget(2071);
          });
        });
      });
    });
  });
  RunStatisticWindow(TuningWindowNo);
  const auto received = link_.sim().ReceivedLines();
  EXPECT_NE(std::find(received.begin(), received.end(), "Reset Statistic"), received.end());
}

}  // namespace
}  // namespace k29
