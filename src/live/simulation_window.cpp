/*
 * Lets the user set the engine inputs by hand. One table ties each track bar to a field of Live;
 * the window's rows, the start positions, the value texts and the effect of a move are worked out
 * from it. Mouse and keyboard moves meet in ApplySimulationBar, which writes the live value and
 * returns the text to show. The ECU's live stream is stopped before the bars read Live,
 * SimulationActive is raised once they are set, and both are undone in reverse when the loop ends.
 */
#include "live/simulation_window.h"

#include <algorithm>

#include "core/gadget_rows.h"
#include "core/window_loop.h"
#include "ecu_link/live_lines.h"
#include "ecu_link/live_values.h"
#include "ecu_link/senders.h"
#include "live/gauge_catalogue.h"
#include "live/gauge_faces.h"
#include "live/live_state.h"
#include "platform/ui.h"
#include "tuning/tuning_loop.h"

namespace k29 {

namespace {

// Not a gadget of this window, as SimulationRows does not build it; the event handler still passes
// its tab changes on to the tuning code.
constexpr int kTabPanel = 87;
constexpr int kKeyUp = 2500, kKeyDown = 2501, kKeyLeft = 2502, kKeyRight = 2503;
constexpr int kKeyPadPlus = 2508, kKeyPadMinus = 2509;
constexpr int kKeyF10 = 2532, kKeyEscape = 27;

// Each scale spans its bar's range after conversion: 1000 positions x 10 give 10000 rpm, 500 give
// 5000 mV, 200 give 2000 hundredths or 20 ms, and 60 positions less 10 run from -10 to 50 degrees.
const char* const kScaleRpm = " 0    1    2    3    4    5    6    7    8    9    10";
const char* const kScaleVolts = " 0          1          2          3          4          5";
const char* const kScaleInj = " 0          4          8         12         16        20";
const char* const kScaleIgn = " -10       0      10     20      30      40       50";

// What a bar's text shows.
enum class Text : uint8_t { Raw, Percent, Millis, Degrees };

struct SimBar {
  int bar;
  int valueText;
  int maximum;
  const char* scale;
  const char* name;
  const char* builtText;
  Text text;
  int32_t* target;     // the LiveValue the bar sets to position x 10 (ign: position - 10)
  bool startsAtZero;   // Air and Knock: not put on the current value
};

// Top to bottom.
const SimBar kBars[] = {
    {1947, 1950, 1000, kScaleRpm, "RPM", "4000", Text::Raw, &Live.engineRpm, false},
    {1951, 1954, 500, kScaleVolts, "Load", "2500", Text::Raw, &Live.loadMv, false},
    {1955, 1958, 500, kScaleVolts, "Water", "2500", Text::Raw, &Live.waterTempMv, false},
    {1983, 1986, 500, kScaleVolts, "Air", "2500", Text::Raw, &Live.airTempMv, true},
    {1959, 1962, 500, kScaleVolts, "Boost", "2500", Text::Raw, &Live.boostMv, false},
    {1963, 1966, 500, kScaleVolts, "Exhaust", "2500", Text::Raw, &Live.exhaustTempMv, false},
    {1967, 1970, 500, kScaleVolts, "TPS", "2500", Text::Percent, &Live.tpsMv, false},
    {1971, 1974, 500, kScaleVolts, "Lambda", "2500", Text::Raw, &Live.lambdaMv, false},
    {1987, 1990, 500, kScaleVolts, "Knock", "2500", Text::Raw, &Live.knockMv, true},
    {1975, 1978, 200, kScaleInj, "Inj. Time", "10", Text::Millis, &Live.injTime, false},
    {1979, 1982, 60, kScaleIgn, "Ign. Time", "10", Text::Degrees, &Live.ignTime, false},
};

const SimBar* FindBar(int bar) {
  for (const SimBar& b : kBars) {
    if (b.bar == bar) return &b;
  }
  return nullptr;
}

std::string BarText(const SimBar& b) {
  const int32_t v = *b.target;
  switch (b.text) {
    // The percentage of the last conversion: it follows the new raw value only after
    // the display timers have converted it.
    case Text::Percent: return std::to_string(Live.tpsPercent) + "%";
    // Cut to tenths: 1257 hundredths become 125, that is 12.5 ms.
    case Text::Millis: return FormatScaledValue(v / 10, 1);
    case Text::Raw:
    case Text::Degrees: break;
  }
  return std::to_string(v);
}

// Each bar takes a block of four gadgets, 46 high, with the scale numbered bar + 1 and the name
// bar + 2. The eleventh block starts at 10 + 10 x 46 = 470 and its scale ends at 510, inside the
// window's height of 520.
GadgetRows SimulationRows() {
  GadgetRows rows;
  int y = 10;
  for (const SimBar& b : kBars) {
    GadgetRow name{plat::GadgetKind::Text, b.bar + 2, 10, y, 70, 20, b.name};
    name.fontSize = 9;
    name.back = kBackOrange;
    GadgetRow bar{plat::GadgetKind::TrackBar, b.bar, 85, y, 200, 20, "", plat::Ticks};
    bar.minimum = 0;
    bar.maximum = b.maximum;
    GadgetRow value{plat::GadgetKind::Text, b.valueText, 10, y + 20, 70, 20, b.builtText,
                    plat::AlignCenter};
    value.fontSize = 9;
    value.back = kBackOrange;
    GadgetRow scale{plat::GadgetKind::Text, b.bar + 1, 85, y + 22, 220, 18, b.scale};
    // The size at which the blanks of the scale texts set each number under the bar's
    // position it names.
    scale.fontSize = 8;
    rows.push_back(name);
    rows.push_back(bar);
    rows.push_back(value);
    rows.push_back(scale);
    y += 46;
  }
  return rows;
}

// The bar the keys act on (the program's own list, not the toolkit's focus).
int KeyPosition = 1;

void ShowBar(const SimBar& b, int position, bool byMouse) {
  plat::SetGadgetText(b.valueText, ApplySimulationBar(b.bar, position, byMouse));
}

void MoveFocusedBar(int delta) {
  const int bar = kSimulationKeyBars[std::clamp(KeyPosition, 1, 7) - 1];
  // The dereference relies on each number in kSimulationKeyBars having a row in kBars.
  const SimBar& b = *FindBar(bar);
  const int position = std::clamp(plat::GetGadgetState(bar) + delta, 0, b.maximum);
  plat::SetGadgetState(bar, position);
  ShowBar(b, position, false);
}

}  // namespace

std::string ApplySimulationBar(int bar, int position, bool byMouse) {
  const SimBar* b = FindBar(bar);
  if (b == nullptr) return "";
  // RPM position 400 is stored as 4000, ignition position 25 as 15 degrees. The clamp holds a
  // position from any caller inside the bar's scale.
  const int p = std::clamp(position, 0, b->maximum);
  *b->target = b->text == Text::Degrees ? p - 10 : p * 10;
  // The peak is overwritten, not raised, so it also falls when the bar goes back.
  if (bar == 1987) Live.knockPeak = Live.knockMv;
  if (bar == 1975) smallInjGauge.value = Live.injTime;
  // A key move skips this and leaves gear and speed as they are. The gear is set before the speed
  // is computed.
  if (byMouse && bar == 1947) {
    Live.gear = 1;
    ComputeVehicleSpeed();
  }
  // Only the live value follows; the Boost bar and its text stay where they are.
  if (byMouse && bar == 1951) Live.boostMv = Live.loadMv;
  return BarText(*b);
}

// Up from 1 gives 0 and wraps to 7, Down from 7 gives 8 and wraps to 1. A position outside the
// list is first pulled to its nearest end.
int StepSimulationKeyPosition(int position, int delta) {
  const int next = std::clamp(position, 1, 7) + delta;
  if (next < 1) return 7;
  if (next > 7) return 1;
  return next;
}

// The inverse of the conversion in ApplySimulationBar: 3456 rpm gives position 345, and an
// ignition of -12 gives -2, which is clamped to 0. The live value itself is not touched.
int SimulationBarStart(int bar) {
  const SimBar* b = FindBar(bar);
  if (b == nullptr || b->startsAtZero) return 0;
  const int p = b->text == Text::Degrees ? *b->target + 10 : *b->target / 10;
  return std::clamp(p, 0, b->maximum);
}

// Shows the live value, not the position cut to tens: 3456 rpm reads "3456" beside a bar at 345.
std::string SimulationBarStartText(int bar) {
  const SimBar* b = FindBar(bar);
  if (b == nullptr || b->startsAtZero) return "";
  return BarText(*b);
}

intptr_t OpenSimulateInputWindow() {
  return OpenWindowWithRows(SimulateInputWindowNo, 320, 520, "  Simulate Input Values", plat::WindowCentred,
                            SimulationRows());
}

int RunSimulateInputWindow(int caller) {
  WindowLoopDef def;
  def.window = SimulateInputWindowNo;
  def.open = OpenSimulateInputWindow;
  def.start = [] {
    SendLiveDataStopUntilRestart();
    constexpr ShortcutDef kKeys[] = {
        {plat::KeyUp, kKeyUp},           {plat::KeyDown, kKeyDown},
        {plat::KeyRight, kKeyRight},     {plat::KeyLeft, kKeyLeft},
        {plat::KeyPadAdd, kKeyPadPlus},  {plat::KeyPadSubtract, kKeyPadMinus},
        {plat::KeyF1 + 9, kKeyF10},      {plat::KeyEscape, kKeyEscape},
    };
    RegisterShortcuts(SimulateInputWindowNo, kKeys, static_cast<int>(std::size(kKeys)));
    for (const SimBar& b : kBars) {
      plat::SetGadgetState(b.bar, SimulationBarStart(b.bar));
      const std::string text = SimulationBarStartText(b.bar);
      if (!text.empty()) plat::SetGadgetText(b.valueText, text);
    }
    KeyPosition = 1;
    plat::SetActiveGadget(kSimulationKeyBars[0]);
    SimulationActive = 1;
  };
  def.stop = [] { SimulationActive = 0; };
  def.onEvent = [](int event) {
    if (event == plat::MenuEvent) {
      switch (plat::EventMenu()) {
        case kKeyF10:
        case kKeyEscape: return true;
        case kKeyUp:
        case kKeyDown:
          KeyPosition = StepSimulationKeyPosition(KeyPosition, plat::EventMenu() == kKeyUp ? -1 : 1);
          // Left and Right follow KeyPosition, which a mouse move does not change: after dragging
          // another bar they still act on the one last reached with Up or Down.
          plat::SetActiveGadget(kSimulationKeyBars[KeyPosition - 1]);
          break;
        // Five positions are 50 rpm or 50 mV a press, and MoveFocusedBar stops at the ends: RPM
        // position 998 goes to 1000, not 1003.
        case kKeyLeft: MoveFocusedBar(-5); break;
        case kKeyRight: MoveFocusedBar(5); break;
        default: break;  // numpad + and -: nothing
      }
      return false;
    }
    if (event != plat::GadgetEvent) return false;
    const int gadget = plat::EventGadget();
    if (gadget == kTabPanel) {
      OnTuningTabChanged();
    } else if (const SimBar* b = FindBar(gadget)) {
      ShowBar(*b, plat::GetGadgetState(gadget), true);
    }
    return false;
  };
  RunWindowLoop(def, caller);
  // Also when the window could not be created: the ECU gets its live stream back.
  SendLiveDataStart();
  plat::ActivateWindow(caller);
  return 0;
}

}  // namespace k29
