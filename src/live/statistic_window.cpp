/*
 * Builds, fills and runs the statistic window from one table, kBlocks, which fixes both the layout
 * and the gadget numbers. StatisticRows turns it into gadgets and StatisticFieldTexts walks it
 * again to pair each value field with its text, so a changed block changes both.
 * RunStatisticWindow sends a request on opening, then on each poll shows the tables as they stand
 * and asks again. The split globals are scratch space that SplitSecondsToHms writes and
 * BandTimeText reads straight back.
 */
#include "live/statistic_window.h"

#include <array>
#include <span>

#include "core/gadget_rows.h"
#include "core/number_text.h"
#include "core/printing.h"
#include "core/window_loop.h"
#include "ecu_link/senders.h"
#include "ecu_link/statistics_lines.h"
#include "live/live_state.h"
#include "platform/ui.h"

namespace k29 {

int32_t SplitHours = 0;
int32_t SplitMinutes = 0;
int32_t SplitSeconds = 0;

namespace {

constexpr int kExitButton = 2071;
constexpr int kPrintButton = 2072;
constexpr int kModeButton = 2073;
constexpr int kResetButton = 2074;
// The fields are refreshed (and the next request sent) after this many ConnectionTimer
// ticks, about 0.9 s: each refresh shows the answer to the previous request.
constexpr int32_t kPollTicks = 10;

constexpr int kLabelWidth = 80;
constexpr int kFieldWidth = 90;
constexpr int kRowHeight = 20;
constexpr int kRowStep = 21;

// How a block's maximum field reads its table entry.
enum class MaxShow : uint8_t { None, Whole, Tenths };

// One block of the window: a header row, its bands (label n, value field n + 1) and
// perhaps a maximum row. Gadget numbers run on from `firstLabel` in steps of two.
struct StatBlock {
  int firstLabel;        // the header label; its field is firstLabel + 1
  int x, y;
  const char* header;
  std::array<const char*, 9> bands;
  int bandCount;
  const char* maxText;   // nullptr: no maximum row
  MaxShow maxShow;
  std::array<int32_t, 11>& (*table)();
};

std::array<int32_t, 11>& RpmTable() { return RpmStatistic; }
std::array<int32_t, 11>& BoostTable() { return BoostStatistic; }
std::array<int32_t, 11>& SpeedTable() { return SpeedStatistic; }
std::array<int32_t, 11>& GearTable() { return GearStatistic; }

// The number ranges must not overlap. The rpm block runs from 1991 to its maximum field, 2012, and
// the next starts at 2013; the gear block, with six bands and no maximum, ends at 2070, just below
// the Exit button. Entries past bandCount stay nullptr and are not read.
const StatBlock kBlocks[] = {
    {1991, 10, 10, " RPM Range",
     {" 500-1000", " 1001-2000", " 2001-3000", " 3001-4000", " 4001-5000", " 5001-6000", " 6001-7000",
      " 7001-8000", " 8001-9000"},
     9, " max. RPM", MaxShow::Whole, RpmTable},
    {2013, 290, 10, " Boost Range",
     {" 25-50", " 51-75", " 76-100", " 101-125", " 126-150", " 151-175", " 176-200", " 201-225", " 226-250"},
     9, " max. Boost", MaxShow::Whole, BoostTable},
    {2035, 10, 255, " kmh Range",
     {" 0-25", " 26-50", " 51-75", " 76-100", " 101-125", " 126-150", " 151-175", " 176-200", " 201-250"},
     9, " max. kmh", MaxShow::Tenths, SpeedTable},
    {2057, 290, 255, " Gear",
     {" 1. Gear", " 2. Gear", " 3. Gear", " 4. Gear", " 5. Gear", " 6. Gear", nullptr, nullptr, nullptr},
     6, nullptr, MaxShow::None, GearTable},
};

int HeaderField(const StatBlock& b) { return b.firstLabel + 1; }
// Band 3 of the rpm block has label 1991 + 2 + 6 = 1999 and field 2000.
int BandLabel(const StatBlock& b, int band) { return b.firstLabel + 2 + 2 * band; }
int MaxLabel(const StatBlock& b) { return BandLabel(b, b.bandCount); }

// StatisticFieldTexts relies on the field being label + 1.
void AddRow(GadgetRows& rows, int label, int x, int y, const char* text, bool header) {
  rows.push_back(MakeGadgetRow(plat::GadgetKind::Text, label, x, y, kLabelWidth, kRowHeight, text, 0, 10,
                               false, kBackOrange));
  int flags = plat::AlignCenter | plat::ReadOnly;
  if (header) flags |= plat::Borderless;
  rows.push_back(MakeGadgetRow(plat::GadgetKind::String, label + 1, x + kLabelWidth, y, kFieldWidth,
                               kRowHeight, "", flags, 10, false, header ? kBackOrange : kBackWhite));
}

// The rpm maximum sits at 10 + 10 * 21 = 220 and ends at 240, so one more band would run into the
// speed block at 255.
GadgetRows StatisticRows() {
  GadgetRows rows;
  for (const StatBlock& b : kBlocks) {
    AddRow(rows, b.firstLabel, b.x, b.y, b.header, true);
    for (int band = 0; band < b.bandCount; ++band) {
      AddRow(rows, BandLabel(b, band), b.x, b.y + (band + 1) * kRowStep, b.bands[band], false);
    }
    if (b.maxText) AddRow(rows, MaxLabel(b), b.x, b.y + (b.bandCount + 1) * kRowStep, b.maxText, false);
  }
  const struct {
    int number;
    int x;
    const char* text;
  } kButtons[] = {{kExitButton, 10, "Exit"}, {kModeButton, 100, ""}, {kResetButton, 190, "Reset"},
                  {kPrintButton, 280, "Print"}};
  for (const auto& button : kButtons) {
    rows.push_back(MakeGadgetRow(plat::GadgetKind::Button, button.number, button.x, 500, 80, 25, button.text, 0, 10));
  }
  return rows;
}

// The texts of the chosen mode: the button names the mode it switches to.
void ShowModeTexts() {
  const bool time = StatisticShowsTime == 1;
  // The value fields keep their texts until the next refresh; only the button and the headers
  // change at once.
  plat::SetGadgetText(kModeButton, time ? "percent" : "time");
  for (const StatBlock& b : kBlocks) plat::SetGadgetText(HeaderField(b), time ? "time" : "%");
}

void FillFields() {
  for (const auto& [field, text] : StatisticFieldTexts()) plat::SetGadgetText(field, text);
}

void RequestStatistics() { SendEcuCommand(EcuCommand::SendStatistic); }

}  // namespace

// Hours are not wrapped at 24: 90000 gives 25, 0 and 0. For 3725 the steps are 3725 % 60 = 5, 62 %
// 60 = 2 and (3725 - 125) / 3600 = 1.
int32_t SplitSecondsToHms(int32_t seconds) {
  SplitSeconds = seconds % 60;
  SplitMinutes = (seconds / 60) % 60;
  SplitHours = (seconds - seconds % 3600) / 3600;
  return 0;
}

std::string BandTimeText(int32_t seconds) {
  SplitSecondsToHms(seconds);
  // Pads only 0 to 9; a negative part keeps its sign and gets no zero.
  auto two = [](int32_t v) { return (v >= 0 && v < 10 ? "0" : "") + std::to_string(v); };
  return std::to_string(SplitHours) + ":" + two(SplitMinutes) + ":" + two(SplitSeconds);
}

std::vector<std::pair<int, std::string>> StatisticFieldTexts() {
  std::vector<std::pair<int, std::string>> texts;
  for (const StatBlock& b : kBlocks) {
    const std::array<int32_t, 11>& table = b.table();
    double sum = 0.0;
    // Entry 9, the maximum, must stay out of the sum. Adding in double keeps large times from
    // overflowing an int32_t.
    for (int band = 0; band < b.bandCount; ++band) sum += table[static_cast<size_t>(band)];
    for (int band = 0; band < b.bandCount; ++band) {
      const int32_t v = table[static_cast<size_t>(band)];
      std::string text;
      if (StatisticShowsTime == 1) {
        text = BandTimeText(v);
      } else {
        // With bands of 30 and 90 and the rest 0 the sum is 120, so they show 25.00 and 75.00. A
        // table of zeros shows 0.00 instead of dividing by zero.
        text = FixedText(sum > 0.0 ? v * 100.0 / sum : 0.0, 2);
      }
      texts.emplace_back(BandLabel(b, band) + 1, std::move(text));
    }
    // Read for each block but left unused for the gears. A speed maximum of 1234 shows as 123.4.
    const int32_t max = table[9];
    switch (b.maxShow) {
      case MaxShow::Whole: texts.emplace_back(MaxLabel(b) + 1, std::to_string(max)); break;
      case MaxShow::Tenths: texts.emplace_back(MaxLabel(b) + 1, FixedText(max / 10.0, 1)); break;
      case MaxShow::None: break;
    }
  }
  return texts;
}

intptr_t OpenStatisticWindow() {
  return OpenWindowWithRows(StatisticWindowNo, 560, 535, "Statistic", plat::WindowCentred, StatisticRows());
}

int RunStatisticWindow(int caller) {
  WindowLoopDef def;
  def.window = StatisticWindowNo;
  def.open = OpenStatisticWindow;
  def.start = [] {
    StatisticWindowOpen = 1;
    // Counting from 0 gives the first request a full poll to be answered; the value fields stay
    // blank until then.
    StatisticPollTicks = 0;
    ShowModeTexts();
    RequestStatistics();
  };
  def.stop = [] { StatisticWindowOpen = 0; };
  def.onEvent = [](int event) {
    // After every wait, timer ticks included.
    if (StatisticPollTicks >= kPollTicks) {
      FillFields();
      RequestStatistics();
      StatisticPollTicks = 0;
    }
    // The poll above must stay ahead of this test, because a timer tick is no gadget event and
    // would be turned away here.
    if (event != plat::GadgetEvent) return false;
    switch (plat::EventGadget()) {
      case kExitButton: return true;
      // Printed by the next tick of the window timer, without a question.
      case kPrintButton: PrintRequest = 1; break;
      // The fields are not rewritten here; they keep their texts until a later refresh.
      case kResetButton: SendEcuCommand(EcuCommand::ResetStatistic); break;
      case kModeButton:
        StatisticShowsTime = StatisticShowsTime == 1 ? 0 : 1;
        ShowModeTexts();
        break;
      default: break;
    }
    return false;
  };
  return RunWindowLoop(def, caller);
}

}  // namespace k29
