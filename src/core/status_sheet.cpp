/*
 * Prints a one-page sheet from a fixed table of rows, each holding positions in millimetres, a
 * label and an optional formatter. StatusSheetBodyTexts walks the table and calls the formatters,
 * which read the program's global setup and live values at that moment, so nothing is cached
 * between prints. PrintStatusSheet makes its checks, opens the print job and a page, then has the
 * head and the body drawn, each selecting its own font first.
 */
#include "core/status_sheet.h"

#include <iterator>

#include "core/calibration.h"
#include "core/map_catalogue.h"
#include "core/printing.h"
#include "ecu_link/link_state.h"
#include "ecu_link/live_values.h"
#include "platform/ui.h"

namespace k29 {

std::string FormatWhole(int32_t value) { return std::to_string(value); }

// The sign is written separately because integer division drops it for small values: -5 gives
// magnitude 5, then "-" + "0" + "." + "5".
std::string FormatTenths(int32_t value) {
  // Widened to 64 bits before negating, since the lowest int32_t has no positive counterpart in 32
  // bits: -2147483648 comes out as "-214748364.8".
  const int64_t magnitude = value < 0 ? -static_cast<int64_t>(value) : value;
  return (value < 0 ? "-" : "") + std::to_string(magnitude / 10) + "." + std::to_string(magnitude % 10);
}

namespace {

constexpr uint32_t kTextColour = 0x000000;
constexpr uint32_t kRuleColour = 255;   // red

// The head, in the large printer font.
constexpr int32_t kMarginMm = 5;
constexpr int32_t kHeadTopMm = 5;
// The rule must stay between the head texts, which start at 5 mm, and the first body row at 20 mm.
constexpr int32_t kHeadRuleMm = 12;

// Only exactly 1 selects `on`; any other value, not just 0, selects `off`. Callers put the unit
// into both strings so that it prints either way.
std::string OnOff(int32_t flag, const char* on, const char* off) { return flag == 1 ? on : off; }

// Both points of a two-point sensor calibration: "20 deg. = 3000 mV  /  100 deg. = 800 mV  ".
std::string SensorPoints(const MapTable& sensor, const char* unit) {
  // `unit` brings its own spaces and equals sign (" deg. = "), so the millivolts can follow it
  // directly.
  return FormatWhole(SensorLowValue(sensor)) + unit + FormatWhole(SensorLowMv(sensor)) + " mV  /  " +
         FormatWhole(SensorHighValue(sensor)) + unit + FormatWhole(SensorHighMv(sensor)) + " mV  ";
}

// The parts are not padded: 5, 3 and 7 print as "5h 3min 7sec".
std::string LifeTime() {
  return FormatWhole(runHours) + "h " + FormatWhole(runMinutes) + "min " + FormatWhole(runSeconds) + "sec";
}

std::string SyncTriggerText() {
  // Any value other than 0 and 1 prints as "Cam".
  if (syncTrigger == 0) return "no";
  return syncTrigger == 1 ? "Crank" : "Cam";
}

std::string IgnitionTypeText() {
  // Any value other than 1 and 2, 0 included, prints as "single Coil".
  if (ignitionType == 1) return "Distributor";
  return ignitionType == 2 ? "Wasted Spark" : "single Coil";
}

// Columns: identity and "Setup 1 : " / "Setup 3 : " on the left, "Setup 2 : " on the
// right. Lines are 5 mm apart, a block's first line 6 mm below its title.
constexpr int32_t kL = 5, kLV = 50, kR = 100, kRV = 150;

using F = std::string (*)();

// The lambdas capture nothing, so they convert to plain function pointers and the table can be
// constexpr; F{} is the null pointer that marks a block title. Heights are written out by hand, so
// inserting a row means moving the rows below it. Left-column values have 50 mm before the right
// column begins, except in Setup 3, whose long sensor texts may run across because the right
// column ends at 149 mm.
constexpr StatusSheetRow kRows[] = {
    // Identity.
    {kL, kLV, 20, "Serial Number : ", [] { return FormatWhole(ecuSerialNumber); }},
    {kL, kLV, 25, "Firmware : ", [] { return firmwareText; }},
    {kL, kLV, 30, "Life Hour : ", LifeTime},
    {kL, kLV, 35, "Car Data : ", [] { return carName; }},
    {kL, kLV, 40, "MAP Data : ", [] { return mapFileName; }},
    {kL, kLV, 45, "Engine Volume : ", [] { return FormatWhole(engineVolumeCcm); }},
    {kL, kLV, 50, "km : ", [] { return FormatTenths(Live.odometer); }},
    // Setup 1.
    {kL, kLV, 58, "Setup 1 : ", F{}},
    {kL, kLV, 64, "overall Fuel correction : ", [] { return FormatWhole(overallFuelCorrectionPct) + " % "; }},
    {kL, kLV, 69, "max. Ignition retard : ", [] { return FormatWhole(maxIgnitionRetardDeg) + " deg. "; }},
    {kL, kLV, 74, "max. Ignition advanced : ", [] { return FormatWhole(maxIgnitionAdvanceDeg) + " deg. "; }},
    {kL, kLV, 79, "Sync. Offset : ", [] { return FormatWhole(syncOffsetDeg) + " deg. "; }},
    {kL, kLV, 84, "Rev. Limiter : ",
     [] { return FormatWhole(revLimitRpm) + OnOff(revLimiterOn, " rpm / on", " rpm / off"); }},
    {kL, kLV, 89, "max. Load : ", [] { return FormatWhole(maxLoadMv) + " mV "; }},
    {kL, kLV, 94, "FAN 1 off/on Temp. :",
     [] {
       // The off temperature comes first to match the label; the closing on/off is the state of
       // the control, not of a temperature.
       return FormatWhole(fan1OffTempC) + " deg. / " + FormatWhole(fan1OnTempC) +
              OnOff(fan1ControlOn, " deg. / on", " deg. / off");
     }},
    {kL, kLV, 99, "FAN 2 off/on Temp. :",
     [] {
       return FormatWhole(fan2OffTempC) + " deg. / " + FormatWhole(fan2OnTempC) +
              OnOff(fan2ControlOn, " deg. / on", " deg. / off");
     }},
    {kL, kLV, 104, "Water Injection : ",
     [] { return FormatWhole(waterInjectionKpa) + OnOff(waterInjectionOn, " kPa / on", " kPa / off"); }},
    {kL, kLV, 109, "max. Water Temp : ",
     [] { return FormatWhole(emergencyMaxTempC) + OnOff(maxWaterTempOn, " deg. / on", " deg. / off"); }},
    {kL, kLV, 114, "max. Boost : ",
     [] { return FormatWhole(emergencyMaxBoostKpa) + OnOff(boostMaxCheckOn, " kPa / on", " kPa / off"); }},
    {kL, kLV, 119, "max. rev emergency : ", [] { return FormatWhole(emergencyMaxRevRpm) + " rpm "; }},
    {kL, kLV, 124, "Knock Trigger : ", [] { return FormatWhole(knockGain) + " % "; }},
    {kL, kLV, 129, "1. Gear Index : ", [] { return FormatWhole(gearIndex1); }},
    {kL, kLV, 134, "2. Gear Index : ", [] { return FormatWhole(gearIndex2); }},
    {kL, kLV, 139, "3. Gear Index : ", [] { return FormatWhole(gearIndex3); }},
    {kL, kLV, 144, "5. Gear Index : ", [] { return FormatWhole(gearIndex5); }},
    {kL, kLV, 149, "6. Gear Index : ", [] { return FormatWhole(gearIndex6); }},
    {kL, kLV, 154, "Speed Sensor Puls/kmh : ", [] { return FormatWhole(speedSensorPulses); }},
    // Setup 2, level with Setup 1.
    {kR, kRV, 58, "Setup 2 : ", F{}},
    {kR, kRV, 64, "Cylinder : ", [] { return FormatWhole(cylinderCount); }},
    {kR, kRV, 69, "Engine Volume : ", [] { return FormatWhole(engineVolumeCcm) + " ccm "; }},
    {kR, kRV, 74, "Injector Size : ", [] { return FormatWhole(injectorSizeCcm) + " ccm "; }},
    {kR, kRV, 79, "Injector open time : ", [] { return FormatTenths(injectorOpenTime) + " ms "; }},
    {kR, kRV, 84, "Fuel Pressure : ", [] { return FormatTenths(fuelPressure) + " bar "; }},
    {kR, kRV, 89, "Engine Load : ", [] { return std::string(engineLoadType == 0 ? "MAP" : "MAF"); }},
    {kR, kRV, 94, "Crank Teeth : ", [] { return FormatWhole(crankTeeth); }},
    {kR, kRV, 99, "missing Teeth : ", [] { return FormatWhole(missingTeeth); }},
    {kR, kRV, 104, "Sync Trigger : ", SyncTriggerText},
    {kR, kRV, 109, "Ignition Type : ", IgnitionTypeText},
    {kR, kRV, 114, "Dwell Time : ", [] { return FormatTenths(dwellTime) + " ms "; }},
    {kR, kRV, 119, "Ignition Offset : ", [] { return FormatWhole(ignitionOffsetDeg); }},
    {kR, kRV, 129, "Error : ", F{}},
    {kR, kRV, 134, "RPM Error : ", [] { return FormatWhole(Live.rpmErrorCount); }},
    {kR, kRV, 139, "Ignition Error : ", [] { return FormatWhole(Live.ignErrorCount); }},
    {kR, kRV, 144, "RPM Clitch : ", [] { return FormatWhole(Live.rpmGlitchCount); }},
    {kR, kRV, 149, "Sync Clitch : ", [] { return FormatWhole(Live.syncGlitchCount); }},
    // Setup 3, below the left column.
    {kL, kLV, 162, "Setup 3 : ", F{}},
    {kL, kLV, 168, "Water Sensor : ", [] { return SensorPoints(waterSensorCal, " deg. = "); }},
    {kL, kLV, 173, "Air Sensor : ", [] { return SensorPoints(airSensorCal, " deg. = "); }},
    {kL, kLV, 178, "TPS Sensor : ", [] { return SensorPoints(tpsSensorCal, " % = "); }},
    {kL, kLV, 183, "Boost Sensor : ", [] { return SensorPoints(boostSensorCal, " kPa = "); }},
    {kL, kLV, 188, "Exhaust Sensor : ", [] { return SensorPoints(exhaustSensorCal, " deg. = "); }},
    {kL, kLV, 193, "Intercooler Sensor : ", [] { return SensorPoints(intercoolerSensorCal, " deg. = "); }},
    {kL, kLV, 198, "Oiltemp Sensor : ", [] { return SensorPoints(altitudeSensorCal, " m = "); }},
};

void DrawTextAtMm(int32_t xMm, int32_t yMm, const std::string& text) {
  // The position goes through the shared printPositionX and printPositionY, so this call must
  // directly precede the drawing that reads them.
  SetPrintPositionMm(xMm, yMm);
  plat::DrawText(printPositionX, printPositionY, text, kTextColour);
}

void DrawHead() {
  plat::SetDrawingFont(kPrinterFontHead);
  DrawTextAtMm(kMarginMm, kHeadTopMm, kStatusSheetTitle);
  const std::string stamp = currentDateText + "  " + currentTimeText;
  // Right-aligned by measuring the stamp: on a page 200 mm wide, a 40 mm stamp starts at 155 and
  // ends at 195, level with the end of the rule.
  DrawTextAtMm(PageWidthMm() - GetPrinterTextWidthMm(stamp) - kMarginMm, kHeadTopMm, stamp);
  DrawPrinterLineMm(kMarginMm, kHeadRuleMm, PageWidthMm() - kMarginMm, kHeadRuleMm, kRuleColour);
}

void DrawBody() {
  plat::SetDrawingFont(kPrinterFontText);
  for (const SheetText& t : StatusSheetBodyTexts()) DrawTextAtMm(t.xMm, t.yMm, t.text);
}

}  // namespace

// The span views a static array, so it stays valid for the whole run and the caller owns nothing.
std::span<const StatusSheetRow> StatusSheetRows() { return kRows; }

std::vector<SheetText> StatusSheetBodyTexts() {
  std::vector<SheetText> texts;
  // A row yields at most two texts, so the vector never has to grow in the loop.
  texts.reserve(2 * std::size(kRows));
  for (const StatusSheetRow& row : kRows) {
    texts.push_back({row.xMm, row.yMm, row.label});
    // Block titles have no formatter, and calling through the null pointer would be undefined.
    if (row.value == nullptr) continue;
    std::string value = row.value();
    // An empty car name, for example, leaves only its label on the sheet.
    if (!value.empty()) texts.push_back({row.valueXMm, row.yMm, std::move(value)});
  }
  return texts;
}

void PrintStatusSheet() {
  if (EcuConnected != 1) {
    plat::MessageBox(kEcuErrorTitle, kEcuNotConnectText, plat::BoxOk);
    return;
  }
  if (!ReadDefaultPrinter()) {
    plat::MessageBox(kPrinterErrorTitle, kPrinterErrorText, plat::BoxOk);
    return;
  }
  // The fonts must be there before DrawHead and DrawBody select them.
  EnsurePrinterFonts();
  // No job was opened here, so there is none to stop.
  if (!plat::StartPrinting(kPrintJobName)) return;
  if (plat::StartPrinterDrawing()) {
    DrawHead();
    DrawBody();
    plat::StopDrawing();
  }
  // Reached even when the page could not be started, so that a job once opened is always ended.
  plat::StopPrinting();
}

}  // namespace k29
