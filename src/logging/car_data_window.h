// The car data window (window 8): the car's name, weight, drag area, rolling resistance and
// rolling circumference that the power measurement works with. A field's text is filtered
// as it is typed; Return stores the field that got the last event and sends it to the ECU,
// "OK" stores and sends every field typed in and leaves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/numeric_input.h"

namespace k29 {

// The five rows, top to bottom; None: no field has had an event yet.
enum class CarField : uint8_t { None, Name, Weight, CdA, RollingResistance, RollingCircumference };

// The string gadget of a row and the row of a gadget (None for any other gadget).
int CarFieldGadget(CarField field);
CarField CarFieldOfGadget(int gadget);

// A field's text as the window shows it from the calibration (" " + value).
std::string CarFieldShownText(CarField field);

// The typing filter of a field (core/numeric_input.h): the weight and the circumference take
// digits below 10000 and 5000, the CdA and the rolling resistance digits with one "." (or ",",
// which becomes ".") below 2 and 1; the name takes any text. `caret` is the caret's byte
// position in `text`.
FilteredNumericText FilterCarFieldText(CarField field, const std::string& text, std::size_t caret);

// Stores the field's text, filtered as typing filters it, into its calibration member and
// sends the name ("cad"), the weight ("cwg") or the CdA ("cda") to the ECU; the rolling
// resistance and circumference are only stored. A text that is then empty (or blank), or a
// number field's text without a digit (a lone "."), stores and sends nothing.
// Returns true when something was stored.
bool CommitCarField(CarField field, const std::string& text);

intptr_t OpenCarDataWindow();
// Runs window 8 until it is closed, then activates `caller`.
int RunCarDataWindow(int caller);

}  // namespace k29
