/*
 * Shows the ECU's raw inputs in a window driven by one table, kFields. AdcRows turns each entry
 * into a label and a read-only field, and FieldText turns the entry's current value into the text
 * shown. RunAdcSwitchWindow hands the opening, start, stop and event steps to the shared window
 * loop. The values come from Live and the run-time counters, and reach the screen through
 * RefreshAdcWindowValues, which writes only while AdcWindowOpen is set between start and stop.
 */
#include "live/adc_window.h"

#include "core/calibration.h"
#include "core/gadget_rows.h"
#include "core/window_loop.h"
#include "ecu_link/live_values.h"
#include "ecu_link/senders.h"
#include "live/live_state.h"
#include "platform/ui.h"
#include "tuning/tuning_loop.h"

namespace k29 {

namespace {

constexpr int kCloseButton = 1901;
constexpr int kResetErrorButton = 1942;
// No row of this window creates this gadget; its events are passed on to the tuning code in the
// event handler.
constexpr int kTabPanel = 87;
// Menu numbers for the two keyboard shortcuts, both of which close the window.
constexpr int kEventF10 = 2532;
constexpr int kEventEscape = 2533;

// How a field shows its value: the number, or a switch text.
enum class Show : uint8_t {
  Number,
  OnWhenLow,    // switch inputs are active low: 0 is "on"
  OnWhenHigh,   // the map-set input is "on" at 1
};

// Where a field stands: a wide field with its label to the right, or a narrow one
// with its label above.
enum class Place : uint8_t { Beside, Below };

// One value field with its label. The entry holds no value itself, so a new field needs only a new
// line in kFields to be laid out, refreshed and listed.
struct AdcField {
  int field;
  int label;
  const char* text;
  // The top left corner of the pair: of the field for Beside, of the label for Below.
  int x, y;
  Place place;
  Show show;
  // Called anew for each text, so it gives the value of that moment. As a plain function pointer
  // it takes only lambdas without captures.
  int32_t (*value)();
};

// A Beside pair is 80 + 105 = 185 wide, so the first column ends at 195 and leaves a gap of 10
// before the second, which ends at 390 in a window 400 wide.
constexpr int kCol1 = 10, kCol2 = 205;
// Rows are 20 high, which leaves 5 between them.
constexpr int kRow = 25;

// For fields without a reading: a Number field shows "0", and an OnWhenLow field shows "on".
int32_t Zero() { return 0; }

// Two columns of seven millivolt fields, then the counters, the spare values, the
// switch row and the run-time row.
const AdcField kFields[] = {
    {1875, 1883, " mV  Watertemp", kCol1, 10 + 0 * kRow, Place::Beside, Show::Number, [] { return Live.waterTempMv; }},
    {1876, 1884, " mV  Airtemp", kCol1, 10 + 1 * kRow, Place::Beside, Show::Number, [] { return Live.airTempMv; }},
    {1877, 1885, " mV  TPS", kCol1, 10 + 2 * kRow, Place::Beside, Show::Number, [] { return Live.tpsMv; }},
    {1878, 1886, " mV  Load", kCol1, 10 + 3 * kRow, Place::Beside, Show::Number, [] { return Live.loadMv; }},
    {1879, 1887, " mV  Boost", kCol1, 10 + 4 * kRow, Place::Beside, Show::Number, [] { return Live.boostMv; }},
    {1880, 1888, " mV  Lambda", kCol1, 10 + 5 * kRow, Place::Beside, Show::Number, [] { return Live.lambdaMv; }},
    {1881, 1889, " mV  Exhaust", kCol1, 10 + 6 * kRow, Place::Beside, Show::Number, [] { return Live.exhaustTempMv; }},
    {1882, 1890, " mV  Knock", kCol2, 10 + 0 * kRow, Place::Beside, Show::Number, [] { return Live.knockMv; }},
    {1892, 1895, " mV  Altitude", kCol2, 10 + 1 * kRow, Place::Beside, Show::Number, [] { return Live.altitudeMv; }},
    {1893, 1896, " NC", kCol2, 10 + 2 * kRow, Place::Beside, Show::Number, Zero},
    {1897, 1898, " mV  MAF", kCol2, 10 + 3 * kRow, Place::Beside, Show::Number, [] { return Live.mafMv; }},
    {1899, 1900, " mV  Intercooler", kCol2, 10 + 4 * kRow, Place::Beside, Show::Number, [] { return Live.itcTempMv; }},
    {1891, 1894, " NC", kCol2, 10 + 5 * kRow, Place::Beside, Show::Number, Zero},
    {1902, 1903, " mV  UBatt", kCol2, 10 + 6 * kRow, Place::Beside, Show::Number, [] { return Live.batteryMv; }},
    {1904, 1905, " RPM Error", kCol1, 190 + 0 * kRow, Place::Beside, Show::Number, [] { return Live.rpmErrorCount; }},
    {1906, 1907, " IGN Error", kCol2, 190 + 0 * kRow, Place::Beside, Show::Number, [] { return Live.ignErrorCount; }},
    // The sensor fields show the ECU's sensor error flags.
    {1938, 1939, " RPM Sensor", kCol1, 190 + 1 * kRow, Place::Beside, Show::Number, [] { return Live.rpmSensorError; }},
    {1940, 1941, " Sync Sensor", kCol2, 190 + 1 * kRow, Place::Beside, Show::Number, [] { return Live.syncSensorError; }},
    {1908, 1909, " Knock Count", kCol1, 190 + 2 * kRow, Place::Beside, Show::Number, [] { return Live.knockCount; }},
    {1910, 1911, " Boost PWM", kCol2, 190 + 2 * kRow, Place::Beside, Show::Number, [] { return Live.boostPwm; }},
    {1912, 1913, " V0", kCol1, 275 + 0 * kRow, Place::Beside, Show::Number, [] { return Live.v0Value; }},
    {1914, 1915, " V1", kCol2, 275 + 0 * kRow, Place::Beside, Show::Number, [] { return Live.v1Value; }},
    {1934, 1935, " V2", kCol1, 275 + 1 * kRow, Place::Beside, Show::Number, [] { return Live.v2Value; }},
    {1936, 1937, " V3", kCol2, 275 + 1 * kRow, Place::Beside, Show::Number, [] { return Live.v3Value; }},
    {1943, 1944, " V4", kCol1, 275 + 2 * kRow, Place::Beside, Show::Number, [] { return Live.v4Value; }},
    {1945, 1946, " V5", kCol2, 275 + 2 * kRow, Place::Beside, Show::Number, [] { return Live.v5Value; }},
    {1930, 1931, " MAP", 10, 350, Place::Below, Show::OnWhenHigh, [] { return Live.mapSetA; }},
    // The ECU reports no traction and no fourth switch input: both stay "on".
    {1932, 1933, "Traction", 75, 350, Place::Below, Show::OnWhenLow, Zero},
    {1922, 1923, " AUX1", 140, 350, Place::Below, Show::OnWhenLow, [] { return Live.aux1In; }},
    {1924, 1925, " AUX2", 205, 350, Place::Below, Show::OnWhenLow, [] { return Live.aux2In; }},
    {1926, 1927, " AUX3", 270, 350, Place::Below, Show::OnWhenLow, [] { return Live.aux3In; }},
    {1928, 1929, " AUX4", 335, 350, Place::Below, Show::OnWhenLow, Zero},
    {1916, 1917, " h", 205, 405, Place::Below, Show::Number, [] { return runHours; }},
    {1918, 1919, " min", 270, 405, Place::Below, Show::Number, [] { return runMinutes; }},
    {1920, 1921, " sec", 335, 405, Place::Below, Show::Number, [] { return runSeconds; }},
};

// The two switch forms are not mirror images for values other than 0 and 1: a 2 gives "off" in
// both, since each compares with its own "on" value.
std::string FieldText(const AdcField& f) {
  const int32_t v = f.value();
  switch (f.show) {
    case Show::OnWhenLow: return v == 0 ? "on" : "off";
    case Show::OnWhenHigh: return v == 1 ? "on" : "off";
    case Show::Number: break;
  }
  // Numbers are shown unscaled; the unit is part of the label, so a battery reading of 13800
  // appears as "13800" beside " mV  UBatt".
  return std::to_string(v);
}

// Builds the gadget rows in table order, with the two buttons last. Sizes are set for Beside first
// and then adjusted for Below.
GadgetRows AdcRows() {
  GadgetRows rows;
  for (const AdcField& f : kFields) {
    // The text starts empty; RefreshAdcWindowValues fills it in.
    GadgetRow field{plat::GadgetKind::String, f.field, f.x, f.y, 80, 20, "",
                    plat::AlignCenter | plat::ReadOnly};
    field.fontSize = 10;
    field.back = kBackWhite;
    // Starts where the 80 wide field ends, so the two touch.
    GadgetRow label{plat::GadgetKind::Text, f.label, f.x + 80, f.y, 105, 20, f.text};
    label.fontSize = 10;
    label.back = kBackOrange;
    // The label keeps the given y and the field moves 20 down, directly under it. MAP at 10, 350
    // has its label there and its field at 10, 370, both 50 wide, which leaves 15 before the next
    // pair at 75.
    if (f.place == Place::Below) {
      field.w = 50;
      field.y = f.y + 20;
      label.x = f.x;
      label.w = 50;
    }
    rows.push_back(label);
    rows.push_back(field);
  }
  // Both buttons end at x 180, left of the run-time fields that start at 205, so they can share
  // the same height. Their lower edge at 450 fits the window height of 460.
  GadgetRow close{plat::GadgetKind::Button, kCloseButton, 10, 420, 80, 30, "Close Window"};
  GadgetRow reset{plat::GadgetKind::Button, kResetErrorButton, 100, 420, 80, 30, "Reset Error"};
  close.fontSize = reset.fontSize = 10;
  rows.push_back(close);
  rows.push_back(reset);
  return rows;
}

}  // namespace

// Reads the values without touching a gadget or AdcWindowOpen, so it works with the window closed
// too. Each pair holds the field's gadget number and its text.
std::vector<std::pair<int, std::string>> AdcFieldTexts() {
  std::vector<std::pair<int, std::string>> texts;
  for (const AdcField& f : kFields) texts.emplace_back(f.field, FieldText(f));
  return texts;
}

intptr_t OpenAdcSwitchWindow() {
  return OpenWindowWithRows(AdcSwitchWindowNo, 400, 460, "ADC / Switch Window",
                            plat::WindowCentred | plat::WindowMinimizeBox | plat::WindowMaximizeBox, AdcRows());
}

void RefreshAdcWindowValues() {
  for (const AdcField& f : kFields) {
    // The refresh runs from another window's timer: the flag keeps it off the fields
    // once the window has closed.
    if (AdcWindowOpen == 0) return;
    plat::SetGadgetText(f.field, FieldText(f));
  }
}

// Fills in the steps of the shared loop and returns its result. The lambdas capture nothing; they
// work on global state alone.
int RunAdcSwitchWindow(int caller) {
  WindowLoopDef def;
  def.window = AdcSwitchWindowNo;
  def.open = OpenAdcSwitchWindow;
  def.start = [] {
    // From here on RefreshAdcWindowValues writes to the fields; while the flag is 0 it returns at
    // its first one.
    AdcWindowOpen = 1;
    // F10, counted up from F1, which relies on the function keys having consecutive codes.
    plat::AddKeyboardShortcut(AdcSwitchWindowNo, plat::KeyF1 + 9, kEventF10);
    plat::AddKeyboardShortcut(AdcSwitchWindowNo, plat::KeyEscape, kEventEscape);
  };
  def.stop = [] { AdcWindowOpen = 0; };
  // Returning true closes the window; false keeps it running.
  def.onEvent = [](int event) {
    if (event == plat::MenuEvent) {
      // The shortcuts arrive as menu events, so they are told apart by menu number. Other menu
      // items are ignored here.
      const int item = plat::EventMenu();
      return item == kEventF10 || item == kEventEscape;
    }
    if (event != plat::GadgetEvent) return false;
    switch (plat::EventGadget()) {
      case kCloseButton: return true;
      // Sent whether or not the ECU is connected; no answer is awaited.
      case kResetErrorButton: WriteEcuBytes("Reset Error\n\r"); break;
      // Keeps a tab change in the tuning window working while this loop is the one taking the
      // events.
      case kTabPanel: OnTuningTabChanged(); break;
      default: break;
    }
    return false;
  };
  return RunWindowLoop(def, caller);
}

}  // namespace k29
