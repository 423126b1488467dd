#include "logging/power_charts.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/calibration.h"
#include "core/number_reader.h"
#include "ecu_link/live_values.h"
#include "logging/chart_backgrounds.h"
#include "logging/log_channels.h"
#include "logging/log_file.h"
#include "logging/power_computation.h"
#include "logging/power_logging_timer.h"
#include "logging/power_window.h"
#include "platform/host.h"
#include "platform/ui.h"
#include "core/number_text.h"

namespace k29 {

std::array<int32_t, kPowerLoggingSlots> powerChannelLast{};

namespace {

constexpr int kChartView = 1841, kStripView = 1785, kScrollBar = 1840;
constexpr int kLiveChart = kPowerLiveGridImage + 1;          // 2785
constexpr int kPlaybackChart = kPowerPlaybackGridImage + 1;  // 2787
constexpr int kViewImage = 2788;
constexpr int kSheet = kPowerSheetGridImage + 1;             // 2793
constexpr int kSheetStrip = kPowerSheetStripImage + 1;       // 2795
constexpr int kScaleStrip = kPowerScaleStripImage + 1;       // 2791

constexpr uint32_t kChartColour = 0xF4F4F4;
constexpr uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF, kRed = 0x0000FF, kGreen = 0x008000;

constexpr int32_t kTop = 5, kBottom = 355, kHeight = 350;
constexpr int32_t kLiveWrap = 600;
constexpr int32_t kPenInView = 580;   // the playback pen stays this far into the view
constexpr int32_t kKeyStep = 40;

using L = LiveValues;

// A channel: what it draws, the log channel whose range scales it, whether the value is
// limited to that range before scaling, its colour.
struct PowerChannel {
  int32_t (*value)();
  int32_t channelMenuId;
  bool limitedFirst;
  uint32_t colour;
};

template <int32_t L::* M>
int32_t Member() {
  return Live.*M;
}
template <int32_t L::* M>
int32_t Tenths() {
  return Live.*M / 10;
}

constexpr PowerChannel kChannels[kPowerLoggingSlots] = {
    {Member<&L::engineRpm>, 2729, false, 0x000000},
    {Member<&L::vehicleSpeed>, 2746, true, 0xFF0009},
    {Member<&L::afr>, 2730, false, 0x0000FF},
    {Member<&L::tpsPercent>, 2732, true, 0x008000},
    {Member<&L::boostKpa>, 2733, true, 0x0080FF},
    {Member<&L::gear>, 2751, true, 0x00FFFF},
    {Tenths<&L::airTemp>, 2740, true, 0x00FF00},
    {Tenths<&L::itcTemp>, 2759, true, 0xFF00FF},
    {Member<&L::exhaustTemp>, 2750, true, 0xFF0080},
    {Member<&L::injTime>, 2737, true, 0xFFFF00},
    {Member<&L::ignTime>, 2741, true, 0x808040},
    {Member<&L::boostPwm>, 2735, true, 0x004080},
    {[] { return SaturatingRound(Live.horsepower); }, 2768, false, 0x8000FF},
    {[] { return SaturatingRound(Live.torqueNm); }, 2769, false, 0xFF8080},
    {Member<&L::knockPeak>, 2757, true, 0x008080},
};

bool ChannelOn(int index) { return PowerLoggingSlotOn[static_cast<std::size_t>(index) + 1] != 0; }

// The channels that draw the computed power and torque (rows 13 and 14).
constexpr int kHpChannel = 12, kNmChannel = 13;

// The sample the playback chart drew last; -1 before its first step.
int32_t playbackChartSample = -1;

// Draws every channel's segment from (xp, last row) to (x, current row) with `width`, and
// takes the current values as the last ones. Without `figures` (a sample from the last
// point to this one has no power or torque) the power and torque draw nothing: their lines
// end before such samples and start again after them.
void DrawSegments(int32_t xp, int32_t x, int width, bool figures = true) {
  const std::array<int32_t, kPowerLoggingSlots> now = PowerChannelValues();
  for (int i = 0; i < kPowerLoggingSlots; ++i) {
    if (ChannelOn(i) && (figures || (i != kHpChannel && i != kNmChannel))) {
      plat::DrawLine(xp, PowerChannelRow(i + 1, powerChannelLast[i]), x, PowerChannelRow(i + 1, now[i]),
                     kChannels[i].colour, width);
    }
    powerChannelLast[static_cast<std::size_t>(i)] = now[static_cast<std::size_t>(i)];
  }
}

void TakeLastValues() { powerChannelLast = PowerChannelValues(); }

// The sheet's notes on the run (the window's, two lines at most): below the caption, on a
// white band as wide as its lines; the band of an earlier run's notes is painted over when the
// run shown now has none.
constexpr int32_t kNoteTop = 145, kNoteLine = 19;
int32_t sheetNoteWidth = 0;  // the band painted last; 0 while none is on the sheet

void DrawSheetNote(const PowerRun& run) {
  const std::vector<std::string> lines = PowerNoteLines(run);
  int32_t width = 0;
  for (const std::string& line : lines) width = std::max(width, plat::TextWidth(line) + 8);
  if (sheetNoteWidth > 0) plat::DrawBox(1, kNoteTop, sheetNoteWidth, 2 * kNoteLine, kWhite);
  if (lines.empty()) {
    sheetNoteWidth = 0;
    return;
  }
  plat::DrawBox(1, kNoteTop, width, kNoteLine * static_cast<int32_t>(lines.size()), kWhite);
  for (std::size_t k = 0; k < lines.size(); ++k) {
    plat::DrawText(5, kNoteTop + 4 + kNoteLine * static_cast<int32_t>(k), lines[k], kBlack, -1);
  }
  sheetNoteWidth = width;
}

void ShowImage(int gadget, int image) {
  plat::SetGadgetState(gadget, image);
  plat::RefreshImageGadget(gadget);
}

// The wrap of the live chart: a new page and its labels.
void LabelLivePage() {
  if (powerChartPage < INT32_MAX) ++powerChartPage;
  if (!plat::StartImageDrawing(kLiveChart)) return;
  plat::DrawBox(0, 356, 635, 19, kWhite);
  plat::SetDrawingFont(0);
  for (int i = 0; i <= 17; ++i) {
    const int64_t label = int64_t{i} * PowerSpanScale + int64_t{powerChartPage} * PowerSpanSeconds;
    const std::string text = std::to_string(label);
    plat::DrawText(40 * i - plat::TextWidth(text) / 2, 358, text, kBlack);
  }
  plat::StopDrawing();
}

// Moves the view by `step` pixels and the cursor against it, so the cursor keeps its place
// on the chart while the view scrolls under the mouse.
void ScrollBy(int32_t step) {
  powerScrollX = SaturateInt32(int64_t{powerScrollX} + step);
  ClampPowerScroll();
}

// One step of the drag loop: the cursor at the mouse, edge scrolling, cursor, bar, readout.
void DragStep() {
  powerCursorX = std::clamp(plat::GadgetMouseX(kChartView), 0, kPowerViewWidth - 1);
  powerCursorOn = 1;
  const int64_t right = int64_t{powerChartWidth};
  if (powerCursorX > 595 && powerScrollX < right - 610) ScrollBy(10);
  else if (powerCursorX > 580 && powerScrollX < right - 605) ScrollBy(5);
  else if (powerCursorX < 5 && powerScrollX >= 10) ScrollBy(-10);
  else if (powerCursorX < 20 && powerScrollX >= 5) ScrollBy(-5);
  ShowPowerChartView();
  SetPowerScrollBar();
  ShowPowerCursorReadout();
}

// The value texts of the readout: gadget, buffer, decimals.
struct ReadoutText {
  int gadget;
  PowerBuffer buffer;
  int decimals;
};
constexpr ReadoutText kReadout[] = {
    {1756, kSpeedSamples, 1},     {1753, kRpmSamples, 0},      {1759, kAfrSamples, 1},
    {1762, kTpsSamples, 0},       {1765, kBoostSamples, 0},    {1768, kGearSamples, 0},
    {1771, kAirTempSamples, 1},   {1774, kItcTempSamples, 1},  {1806, kExhaustTempSamples, 0},
    {1809, kInjTimeSamples, 2},   {1812, kIgnTimeSamples, 0},  {1815, kBoostPwmSamples, 0},
    {1818, kPowerSamples, 0},     {1821, kTorqueSamples, 0},   {1824, kKnockSamples, 0},
};

}  // namespace

int32_t PowerChartRow(int64_t v, int32_t min, int32_t max, bool limitedFirst) {
  int64_t d = v - min;
  if (limitedFirst) d = std::clamp<int64_t>(d, std::min(min, max), std::max(min, max));
  const int64_t span = int64_t{max} - min;
  if (span <= 0) return kBottom;
  const int64_t t = std::clamp<int64_t>(d * kHeight / span, 0, kHeight);
  return static_cast<int32_t>(kBottom - t);
}

int32_t PowerChannelRow(int row, int64_t v) {
  if (row < 1 || row > kPowerLoggingSlots) return kBottom;
  const PowerChannel& c = kChannels[row - 1];
  const LogChannelRecord* record = FindLogChannel(c.channelMenuId);
  if (record == nullptr) return kBottom;
  return PowerChartRow(v, record->minValue, record->maxValue, c.limitedFirst);
}

std::array<int32_t, kPowerLoggingSlots> PowerChannelValues() {
  std::array<int32_t, kPowerLoggingSlots> values{};
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = kChannels[i].value();
  return values;
}

void DrawPowerLiveChart() {
  const int32_t x = logGraphX;
  if (x == 0) {
    TakeLastValues();
  } else if (plat::StartImageDrawing(kLiveChart)) {
    for (const int32_t column : {x, x + 2, x + 3, x + 4}) plat::DrawBox(column, kTop, 1, kHeight + 1, kChartColour);
    for (int i = 0; i <= 10; ++i) plat::DrawLine(0, kTop + 35 * i, kLiveWrap, kTop + 35 * i, kBlack);
    for (int i = 0; i <= 17; ++i) plat::DrawLine(40 * i, kTop, 40 * i, kBottom, kBlack);
    plat::DrawLine(x + 1, kTop, x + 1, kBottom + 1, kRed);
    DrawSegments(x - 1, x, 1);
    plat::StopDrawing();
  }
  logGraphX = x < 0 ? 1 : x + 1;
  if (logGraphX >= kLiveWrap) {
    LabelLivePage();
    logGraphX = 1;
  }
  ShowImage(kChartView, kLiveChart);
}

void DrawPowerPlaybackChart() {
  const int32_t x = logGraphX;
  const int32_t advance = powerZoom == 1 ? 2 : 1;
  const PowerRun& run = ProgramPowerRun();
  const int32_t sample = run.sampleCount - 1;
  if (x == 0) {
    TakeLastValues();
  } else if (plat::StartImageDrawing(kPlaybackChart)) {
    // Beyond the right end of the chart the layer draws nothing. Every sample since the last
    // point counts, also those between two steps of a wide span.
    DrawSegments(x - advance, x, 2, playbackChartSample >= 0 && PowerFiguresThrough(run, playbackChartSample, sample));
    plat::StopDrawing();
  }
  playbackChartSample = sample;
  logGraphX = SaturateInt32(int64_t{x} + advance);
  powerScrollX = logGraphX <= kPenInView ? 0 : logGraphX - kPenInView;
  ClampPowerScroll();
  plat::GrabImage(kPlaybackChart, kViewImage, powerScrollX, 0, kPowerViewWidth, kPowerViewHeight);
  SetPowerScrollBar();
  ShowImage(kChartView, kViewImage);
}

void DrawPowerCurveSheet() {
  const PowerRun& run = ProgramPowerRun();
  if (!plat::StartImageDrawing(kSheet)) return;
  plat::DrawBox(1, 6, 198, 139, kWhite);
  plat::SetDrawingFont(0);
  const int32_t airTemp = run.buffers[kAirTempSamples] != nullptr ? run.At(kAirTempSamples, 10) : 0;
  const std::string lines[7] = {
      powerLogCarName,
      powerLogDateText + " / " + powerLogTimeText,
      "Air-Temp: " + FormatPowerValue(airTemp, 1) + " deg.",
      "Car wight: " + std::to_string(carWeightKg) + " kg",
      "Car Cda: " + FixedText(carCdA, 3) + " m2",
      std::to_string(SaturatingRound(run.peakHp)) + "HP @ " + std::to_string(run.peakHpRpm) + " rpm / " +
          std::to_string(run.peakHpBoost) + "kPa",
      std::to_string(SaturatingRound(run.peakNm)) + "Nm @ " + std::to_string(run.peakNmRpm) + " rpm / " +
          std::to_string(run.peakNmBoost) + "kPa",
  };
  for (int k = 0; k < 7; ++k) plat::DrawText(5, 10 + 19 * k, lines[k], kBlack, k == 0 ? int32_t{kWhite} : -1);
  DrawSheetNote(run);

  const int32_t samples = std::clamp(run.sampleCount, 0, kPowerSampleCapacity + 1);
  bool buffers = true;
  for (const int32_t* b : run.buffers) buffers = buffers && b != nullptr;
  int32_t stretch = 0;
  for (int32_t i = 0; buffers && i < samples; ++i) {
    const int64_t rpm = run.At(kSmoothedRpmSamples, i);
    const bool full = run.At(kTpsSamples, i) >= 90 && rpm > 1900 && rpm < int64_t{revLimitRpm} - 150;
    if (!full) {
      stretch = 0;
      continue;
    }
    if (++stretch <= 20) continue;
    const int32_t x = static_cast<int32_t>((rpm - 1000) * 600 / 7000);
    const auto row = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(355 - v * 350 / 550, -10, 400)); };
    // A sample without a figure gets no point.
    if (HoldsPowerFigure(run, kPowerSamples, i)) plat::DrawCircle(x, row(run.At(kPowerSamples, i)), 2, kRed);
    if (HoldsPowerFigure(run, kTorqueSamples, i)) plat::DrawCircle(x, row(run.At(kTorqueSamples, i)), 2, kGreen);
  }
  plat::StopDrawing();
}

void ClampPowerScroll() {
  const int32_t right = std::max(powerChartWidth - kPowerViewWidth, 0);
  powerScrollX = std::clamp(powerScrollX, 0, right);
}

void SetPowerScrollBar() { plat::SetGadgetState(kScrollBar, powerScrollX / kPowerScrollStep); }

void ShowPowerChartView() {
  ClampPowerScroll();
  plat::GrabImage(kPlaybackChart, kViewImage, powerScrollX, 0, kPowerViewWidth, kPowerViewHeight);
  if (powerCursorOn == 1 && plat::StartImageDrawing(kViewImage)) {
    plat::DrawLine(powerCursorX, kTop, powerCursorX, kTop + kHeight, kRed);
    plat::StopDrawing();
  }
  ShowImage(kChartView, kViewImage);
}

void PowerKeyScroll(int direction) {
  if (direction > 0) {
    if (powerScrollX < powerChartWidth - (kPowerViewWidth + kKeyStep)) powerScrollX += kKeyStep;
    else powerScrollX = powerChartWidth - kPowerViewWidth;
  } else {
    powerScrollX = powerScrollX >= kKeyStep ? powerScrollX - kKeyStep : 0;
  }
  ClampPowerScroll();
  SetPowerScrollBar();
  ShowPowerChartView();
}

void PowerKeyCursor(int direction) {
  if (powerCursorOn != 1) return;
  if (direction > 0) {
    if (powerCursorX <= 595) ++powerCursorX;
    if (powerCursorX > 595 && powerScrollX < powerChartWidth - 610) ++powerScrollX;
  } else {
    if (powerCursorX >= 5 || (powerScrollX == 0 && powerCursorX > 1)) --powerCursorX;
    if (powerCursorX < 5 && powerScrollX > 0) --powerScrollX;
  }
  powerCursorX = std::clamp(powerCursorX, 0, kPowerViewWidth - 1);
  ShowPowerChartView();
  ShowPowerCursorReadout();
  SetPowerScrollBar();
}

void PowerScrollBarMoved() {
  powerScrollX = SaturateInt32(int64_t{plat::GetGadgetState(kScrollBar)} * kPowerScrollStep);
  if (powerScrollX > powerChartWidth - kPowerViewWidth) {
    powerScrollX = powerChartWidth - kPowerViewWidth;
    ClampPowerScroll();
    SetPowerScrollBar();
  }
  ClampPowerScroll();
  ShowPowerChartView();
}

int32_t PowerCursorSample() {
  const PowerRun& run = ProgramPowerRun();
  const int32_t count = std::min(run.sampleCount, kPowerSampleCapacity + 1);
  if (count <= 0) return -1;
  const int64_t k = (int64_t{powerScrollX} + powerCursorX) * std::max<int32_t>(PowerSpanScale, 1) /
                    (powerZoom == 1 ? 2 : 1);
  return static_cast<int32_t>(std::clamp<int64_t>(k, 0, count - 1));
}

void ShowPowerCursorReadout() {
  const int32_t k = PowerCursorSample();
  if (k < 0) return;
  const PowerRun& run = ProgramPowerRun();
  for (const ReadoutText& t : kReadout) {
    plat::SetGadgetText(t.gadget, HoldsPowerFigure(run, t.buffer, k) ? FormatPowerValue(run.At(t.buffer, k), t.decimals)
                                                                        : "");
  }
  logTimeMs = run.At(kTimeSamples, k);
  RefreshPowerLoggingStatusLogTime();
}

void RunPowerChartDrag() {
  ShowImage(kStripView, kScaleStrip);
  constexpr int64_t kStepMs = 30;
  int64_t next = plat::MonotonicMs();
  // The wait returns on every tick of the window's timer, so the loop steps while the
  // playback goes on; it ends once the left button is up, wherever it was released.
  while (plat::IsLeftButtonDown()) {
    if (plat::MonotonicMs() >= next) {
      DragStep();
      next = plat::MonotonicMs() + kStepMs;
    }
    plat::WaitEvent();
  }
  DragStep();
}

void ShowPowerCurveSheet() {
  DrawPowerCurveSheet();
  ShowImage(kChartView, kSheet);
  ShowImage(kStripView, kSheetStrip);
}

void ClearPowerCurveSheet() {
  sheetNoteWidth = 0;
  plat::CopyImage(kPowerSheetGridImage, kSheet);
  ShowImage(kChartView, kSheet);
}

}  // namespace k29
