// Handlers of the map and curve pages of the tuning window: the numeric input fields,
// the load-column buttons and the "+"/"-" buttons.
#pragma once

namespace k29 {

// Runs "+" (up) or "-" (down) of the page whose button is `gadget`; false when the
// gadget is no "+"/"-" button.
bool RunPlusMinusButton(int gadget);
// Runs a load-column button; false when the gadget is none.
bool RunLoadColumnButton(int gadget);

}  // namespace k29
