/*
 * Shows the load voltage curve as ten bars and edits MafCalibrationCurve in place while the window
 * is open. An edit by button or arrow key copies the curve into a MafPoints array, lets
 * RaiseMafPoint, LowerMafPoint or FillMafPointsLinear apply the rules, stores the result and
 * redraws bars; the two spins write their end point directly. The selection, the saved flag and a
 * copy of the curve from before the window opened share one record. When the loop stops, the saved
 * flag decides between sending the points to the ECU and putting that copy back.
 */
#include "tuning/maf_window.h"

#include <algorithm>
#include <string>

#include "core/calibration.h"
#include "core/gadget_rows.h"
#include "core/program_state.h"
#include "core/window_loop.h"
#include "ecu_link/calibration_lines.h"
#include "ecu_link/senders.h"
#include "platform/ui.h"

namespace k29 {

namespace {

// Point n has the first number plus n in each run, so the runs must stay unbroken: the buttons end
// at 1689, just below the first mark.
constexpr int kFirstBarGadget = 1670;
constexpr int kFirstBarImage = 2716;
constexpr int kFirstPointButton = 1680;
constexpr int kFirstVoltMark = 1690;
constexpr int kRaise10 = 1711;
constexpr int kLower10 = 1712;
constexpr int kSaveAndExit = 1714;
constexpr int kMaxSpin = 1715;
constexpr int kMinSpin = 1716;
constexpr int kMaxLabel = 1717;
constexpr int kMinLabel = 1718;
constexpr int kLinear = 1719;
constexpr int kRaise100 = 1720;
constexpr int kLower100 = 1721;
constexpr int kPointValue = 1722;
// The arrow keys' events.
constexpr int kKeyUp = 2500;
constexpr int kKeyDown = 2501;
constexpr int kKeyLeft = 2502;
constexpr int kKeyRight = 2503;

constexpr int kBarWidth = 30;
// The height stands for 0 to 5000 mV: DrawBar turns 50 mV into one percent and a percent is 3
// pixels, so 500 mV is 30 pixels, the spacing of the scale marks.
constexpr int kBarHeight = 300;
constexpr int32_t kMaxMv = 5000;
constexpr uint32_t kBarColour = 0x00FF00;

GadgetRows MafRows() {
  using plat::GadgetKind;
  GadgetRows rows;
  // The returned pointer lets a caller set one more field of the new row; it is good only until
  // the next add, since push_back may move the rows.
  auto add = [&rows](GadgetKind kind, int number, int x, int y, int w, int h, std::string text, int flags = 0,
                     int fontSize = 0, int32_t back = kNoBackColour, int value = 0) {
    rows.push_back(MakeGadgetRow(kind, number, x, y, w, h, std::move(text), flags, fontSize, false, back, value));
    return &rows.back();
  };
  add(GadgetKind::Frame, 1669, 180, 20, 400, 410, "  Air Volume to Load Voltage", 0, 10);
  for (int n = 0; n < kMafPoints; ++n) {
    add(GadgetKind::Image, kFirstBarGadget + n, 195 + 30 * n, 60, kBarWidth, kBarHeight, "", 0, 0, kNoBackColour,
        101 + n);
    add(GadgetKind::Button, kFirstPointButton + n, 195 + 30 * n, 365, 30, 20, std::to_string((n + 1) * 10) + "%");
  }
  // The scale beside the bars: every second text a mark, 500 mV (30 pixels) apart.
  for (int m = 0; m < 20; ++m) {
    // Odd m carries the text: m = 1 gives 500 mV at y 330, 30 pixels above the bars' foot at 360,
    // and m = 19 gives 5000 mV at y 60, level with their top.
    const std::string mark = m % 2 == 1 ? " " + std::to_string((m + 1) / 2 * 500) + " mV" : "";
    add(GadgetKind::Text, kFirstVoltMark + m, 495, 345 - 15 * m, 50, 15, mark, 0, 0, kBackOrange);
  }
  add(GadgetKind::Text, 1710, 495, 365, 50, 20, "    Air", 0, 10, kBackOrange);
  add(GadgetKind::Button, kRaise10, 255, 390, 60, 30, "+", 0, 12);
  add(GadgetKind::Button, kLower10, 375, 390, 60, 30, "-", 0, 12);
  add(GadgetKind::Frame, 1713, 10, 130, 150, 150, "set curve automatic");
  add(GadgetKind::Button, kSaveAndExit, 35, 390, 100, 30, "Save and Exit", 0, 10);
  add(GadgetKind::Spin, kMaxSpin, 20, 160, 60, 20, "")->maximum = 500;
  add(GadgetKind::Spin, kMinSpin, 20, 190, 60, 20, "")->maximum = 500;
  add(GadgetKind::Text, kMaxLabel, 90, 160, 65, 20, " max. Volt", 0, 10, kBackOrange);
  add(GadgetKind::Text, kMinLabel, 90, 190, 65, 20, " min. Volt", 0, 10, kBackOrange);
  add(GadgetKind::Button, kLinear, 20, 240, 50, 25, "linear", 0, 10);
  add(GadgetKind::Button, kRaise100, 195, 390, 60, 30, "++", 0, 12);
  add(GadgetKind::Button, kLower100, 435, 390, 60, 30, "--", 0, 12);
  add(GadgetKind::Text, kPointValue, 320, 392, 50, 25, "", plat::AlignCenter, 12, kBackOrange);
  add(GadgetKind::Frame, 1723, 10, 290, 150, 80, "Air Mass @ max. Load");
  add(GadgetKind::Spin, 1724, 20, 325, 60, 20, "")->maximum = 150;
  add(GadgetKind::Text, 1725, 90, 325, 65, 20, " max. kg/h", 0, 10, kBackOrange);
  return rows;
}

// The window's working state, one run at a time.
struct MafRun {
  MafPoints scratch{};  // the curve when the window opened
  // -1 until a point is chosen; Raise and Lower then do nothing, and ShowSelectedValue must not be
  // called, as it indexes the curve with this.
  int selected = -1;
  bool saved = false;
};
MafRun run;

MafPoints CurvePoints() {
  MafPoints p{};
  std::copy_n(MafCalibrationCurve.begin(), kMafPoints, p.begin());
  return p;
}

void StoreCurvePoints(const MafPoints& p) { std::copy_n(p.begin(), kMafPoints, MafCalibrationCurve.begin()); }

void DrawBar(int n, bool active) {
  DrawPercentBarImage(kFirstBarGadget + n, kFirstBarImage + n, kBarWidth, kBarHeight,
                      MafCalibrationCurve[static_cast<size_t>(n)] / 50, kBarColour, active ? 1 : 0);
}

// The spin of the last or first point: its position in tens of mV, its text in mV.
void ShowEndSpin(int n) {
  const int spin = n == kMafPoints - 1 ? kMaxSpin : kMinSpin;
  const int32_t mv = MafCalibrationCurve[static_cast<size_t>(n)];
  // 2537 mV puts the spin at 253 while the text shows 2537; FromSpin later multiplies the position
  // by 10, so a spin stores whole tens only.
  plat::SetGadgetState(spin, mv / 10);
  plat::SetGadgetText(spin, std::to_string(mv));
}

void ShowSelectedValue() {
  plat::SetGadgetText(kPointValue, std::to_string(MafCalibrationCurve[static_cast<size_t>(run.selected)]));
}

void Select(int n) {
  run.selected = n;
  for (int i = 0; i < kMafPoints; ++i) DrawBar(i, false);
  DrawBar(n, true);
  ShowSelectedValue();
}

void Raise(int32_t step) {
  if (run.selected < 0) return;
  MafPoints p = CurvePoints();
  const MafPoints before = p;
  if (!RaiseMafPoint(p, run.selected, step)) return;
  StoreCurvePoints(p);
  for (int i = run.selected + 1; i < kMafPoints; ++i) {
    if (p[static_cast<size_t>(i)] != before[static_cast<size_t>(i)]) DrawBar(i, false);
  }
  if (run.selected == kMafPoints - 1 || run.selected == 0) ShowEndSpin(run.selected);
  DrawBar(run.selected, true);
  ShowSelectedValue();
}

void Lower(int32_t step) {
  if (run.selected < 0) return;
  MafPoints p = CurvePoints();
  if (LowerMafPoint(p, run.selected, step)) {
    StoreCurvePoints(p);
    DrawBar(run.selected, true);
    ShowSelectedValue();
  }
  // Runs after a refused step too, which sets the spin back to the point's value in the curve.
  if (run.selected == kMafPoints - 1 || run.selected == 0) ShowEndSpin(run.selected);
}

// A spin's arrows set its end point to the spin's position in tens of mV.
void FromSpin(int spin) {
  const int n = spin == kMaxSpin ? kMafPoints - 1 : 0;
  MafCalibrationCurve[static_cast<size_t>(n)] = plat::GetGadgetState(spin) * 10;
  plat::SetGadgetText(spin, std::to_string(MafCalibrationCurve[static_cast<size_t>(n)]));
}

void Linear() {
  MafPoints p = CurvePoints();
  FillMafPointsLinear(p);
  StoreCurvePoints(p);
  for (int i = 0; i < kMafPoints; ++i) DrawBar(i, false);
}

bool OnMafEvent(int event) {
  if (event == plat::MenuEvent) {
    switch (plat::EventMenu()) {
      case kKeyUp: Raise(50); break;
      case kKeyDown: Lower(50); break;
      case kKeyRight:
        // From -1, with nothing selected, this picks point 0; the left key needs a selected point
        // above 0.
        if (run.selected < kMafPoints - 1) Select(run.selected + 1);
        break;
      case kKeyLeft:
        if (run.selected >= 1) Select(run.selected - 1);
        break;
      default: break;
    }
    return false;
  }
  if (event != plat::GadgetEvent) return false;
  const int gadget = plat::EventGadget();
  if (gadget >= kFirstPointButton && gadget < kFirstPointButton + kMafPoints) {
    Select(gadget - kFirstPointButton);
    return false;
  }
  switch (gadget) {
    case kRaise10: Raise(10); break;
    case kRaise100: Raise(100); break;
    case kLower10: Lower(10); break;
    case kLower100: Lower(100); break;
    case kMaxSpin:
    case kMinSpin:
      if (plat::EventType() == plat::FieldChange) FromSpin(gadget);
      break;
    case kLinear: Linear(); break;
    case kSaveAndExit:
      // Only a curve the ECU sent this run goes back to it: before that the points are
      // zeros or a file's, and would overwrite the ECU's own curve.
      if (MafCurveReceived != 1) break;
      // Set before the loop is told to end, because the stop handler reads it to choose sending
      // over restoring.
      run.saved = true;
      return true;
    default: break;
  }
  return false;
}

}  // namespace

bool RaiseMafPoint(MafPoints& points, int selected, int32_t step) {
  if (selected < 0 || selected >= kMafPoints) return false;
  int32_t& point = points[static_cast<size_t>(selected)];
  // The limit is tested by subtracting from 5000, so a huge point cannot overflow; 4950 + 50 =
  // 5000 still passes.
  if (point > kMaxMv - step) return false;
  point += step;
  for (int i = selected + 1; i < kMafPoints; ++i) {
    // With a step of 100 on 2000, 2050, 2300 the first becomes 2100, the second is lifted to 2100
    // and the third stays, so a curve that never falls still never falls.
    points[static_cast<size_t>(i)] = std::max(points[static_cast<size_t>(i)], point);
  }
  return true;
}

bool LowerMafPoint(MafPoints& points, int selected, int32_t step) {
  if (selected < 0 || selected >= kMafPoints) return false;
  int32_t& point = points[static_cast<size_t>(selected)];
  if (point < step) return false;
  // With 2000 before it, 2100 cannot go down by 100, as it would equal its neighbour; 2110 can and
  // becomes 2010. Point 0 has no neighbour and may reach 0.
  if (selected > 0 && point <= points[static_cast<size_t>(selected - 1)] + step) return false;
  point -= step;
  return true;
}

void FillMafPointsLinear(MafPoints& points) {
  // From 1000 to 4605 the step is 3605 / 9 = 400, point 8 becomes 4200 and the last gap takes the
  // remaining 405.
  const int32_t step = (points[kMafPoints - 1] - points[0]) / (kMafPoints - 1);
  for (int i = 1; i < kMafPoints - 1; ++i) points[static_cast<size_t>(i)] = points[0] + i * step;
}

void DrawPercentBarImage(int gadget, int image, int width, int height, int percent, uint32_t colour, int active) {
  percent = std::clamp(percent, 0, 100);
  const int bar = static_cast<int>(int64_t{height} * percent / 100);
  if (active == 0) {
    // Each component is divided by itself so that none spills into the next: 0x00FF00 becomes
    // 0x005500.
    colour = ((colour & 0xFF) / 3) | ((((colour >> 8) & 0xFF) / 3) << 8) | ((((colour >> 16) & 0xFF) / 3) << 16);
  }
  if (!plat::CreateImage(image, width, height, WindowBackColour)) return;
  // At 0 percent nothing is drawn, but the blank image is still shown, which clears an earlier
  // bar.
  if (bar > 0 && plat::StartImageDrawing(image)) {
    plat::DrawBox(0, height - bar, width, bar, colour);
    // Top edge and both sides; the outline's lower edge lies below the image.
    plat::DrawBoxOutline(0, height - bar, width, bar + 1, 0x000000);
    plat::StopDrawing();
  }
  plat::SetGadgetState(gadget, image);
  plat::RefreshImageGadget(gadget);
}

intptr_t OpenMafCalibrationWindow() {
  return OpenWindowWithRows(MafCalibrationWindowNo, 600, 440, "  Calibrate MAF Sensor", 0, MafRows(), 477, 123);
}

int RunMafCalibrationWindow(int caller) {
  // The reset and the copy come before the loop opens the window, since the handlers work on this
  // record and the copy must hold the curve before its first edit.
  run = MafRun{};
  run.scratch = CurvePoints();
  WindowLoopDef def;
  def.window = MafCalibrationWindowNo;
  def.open = OpenMafCalibrationWindow;
  def.start = [] {
    for (int i = 0; i < kMafPoints; ++i) DrawBar(i, false);
    plat::AddKeyboardShortcut(MafCalibrationWindowNo, plat::KeyUp, kKeyUp);
    plat::AddKeyboardShortcut(MafCalibrationWindowNo, plat::KeyDown, kKeyDown);
    plat::AddKeyboardShortcut(MafCalibrationWindowNo, plat::KeyRight, kKeyRight);
    plat::AddKeyboardShortcut(MafCalibrationWindowNo, plat::KeyLeft, kKeyLeft);
    plat::SetGadgetText(kMinLabel, " min. Val");
    ShowEndSpin(0);
    plat::SetGadgetText(kMaxLabel, " max. Val");
    ShowEndSpin(kMafPoints - 1);
    plat::DisableGadget(kSaveAndExit, MafCurveReceived != 1);
  };
  def.stop = [] {
    if (run.saved) {
      for (int i = 0; i < kMafPoints; ++i) SendEcuValue("ldc", i, 0, MafCalibrationCurve[static_cast<size_t>(i)]);
    } else {
      StoreCurvePoints(run.scratch);
    }
  };
  def.onEvent = OnMafEvent;
  RunWindowLoop(def, caller);
  // A window that could not open leaves the curve as it was.
  if (!run.saved) StoreCurvePoints(run.scratch);
  return 0;
}

}  // namespace k29
