// The status sheet: a one-page printout of the ECU's identity, the car and map file,
// the setup values, the ECU's error counters and the seven sensor calibrations, laid
// out in millimetres from the top left corner of the printable area.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace k29 {

// One line of the sheet below its head: the label at (xMm, yMm) and, where the row has
// a formatter, its value at (valueXMm, yMm). Block titles have no formatter.
struct StatusSheetRow {
  int32_t xMm;
  int32_t valueXMm;
  int32_t yMm;
  const char* label;
  std::string (*value)();
};

// The rows in the order they are printed.
std::span<const StatusSheetRow> StatusSheetRows();

// A text placed on the sheet.
struct SheetText {
  int32_t xMm;
  int32_t yMm;
  std::string text;
};
// The labels and values of every row as they stand now, each label followed by its
// value (values that come out empty are left out).
std::vector<SheetText> StatusSheetBodyTexts();

// Numbers as the sheet writes them: decimal, a minus sign when negative. Tenths writes
// value / 10 with one decimal and keeps the sign of values above -10 ("-0.5").
std::string FormatWhole(int32_t value);
std::string FormatTenths(int32_t value);

inline constexpr const char* kStatusSheetTitle = "Status Sheet - K29 Engine Management";
inline constexpr const char* kEcuErrorTitle = "ECU Error";
inline constexpr const char* kEcuNotConnectText = "    ECU not connect     ";

// Prints the sheet on the default printer while the ECU is connected: otherwise the
// "ECU Error" box. Without a usable printer the "Printer Error" box; a job or page that
// cannot be started prints nothing without a message.
void PrintStatusSheet();

}  // namespace k29
