// The car data window (window 8): the car's name, weight, drag area, rolling resistance and
// rolling circumference that the power measurement works with. A field's text is filtered
// as it is typed; Return stores the field that got the last event and sends it to the ECU,
// "OK" stores it and leaves.
#pragma once

#include <cstdint>
#include <string>

namespace k29 {

// The five rows, top to bottom; None: no field has had an event yet.
enum class CarField : uint8_t { None, Name, Weight, CdA, RollingResistance, RollingCircumference };

// The string gadget of a row and the row of a gadget (None for any other gadget).
int CarFieldGadget(CarField field);
CarField CarFieldOfGadget(int gadget);

// A field's text as the window shows it from the calibration (" " + value).
std::string CarFieldShownText(CarField field);

// The typing filter, run after every event of a numeric field: the last character stays when
// it is a digit (or, in the two fraction fields, the text's only decimal point) and the value
// stays below the field's bound; otherwise it is removed. The result is the text to keep.
struct CarFieldFilterResult {
  std::string text;
  bool accepted = false;   // the last character stays (InputFieldFresh is cleared then)
};
CarFieldFilterResult FilterCarFieldText(CarField field, const std::string& text);

// How a commit ends.
enum class CarCommit : uint8_t { Return, Ok };
// Stores the field's text into its calibration member and sends what that key sends. An
// empty (or blank) text stores and sends nothing. Returns true when something was stored.
bool CommitCarField(CarField field, const std::string& text, CarCommit how);

intptr_t OpenCarDataWindow();
// Runs window 8 until it is closed, then activates `caller`.
int RunCarDataWindow(int caller);

}  // namespace k29
