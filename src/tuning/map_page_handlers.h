// Handlers of the map and curve pages of the tuning window: the numeric input fields,
// the canvases, the load-column buttons, the "+"/"-" buttons, the cursor and marker
// check boxes and the reset buttons.
#pragma once

namespace k29 {

// Runs "+" (up) or "-" (down) of the page whose button is `gadget`; false when the
// gadget is no "+"/"-" button.
bool RunPlusMinusButton(int gadget);
// Runs a load-column button; false when the gadget is none.
bool RunLoadColumnButton(int gadget);

// A right click on a map or curve canvas, after the click made its grid the focused one:
// the canvas's popup menu with its record, curve switch and help topic.
void OnTuningCanvasRightClick(int canvas);

// The check boxes and buttons that the tuning window's loop and the log playback strip
// running on top of it both serve. Each reads its check box from the window; the
// argument is the gadget number of the event (unused).
// "store Values" (400): StoreValuesOn := the check state; the switch flags refresh.
void OnStoreValuesBox(int gadget = 0);
// "clear Values" (401): the live traces of the maps are whitened.
void OnClearValuesButton(int gadget = 0);
// "Knock Marker" (1229): the pending knock event is dropped; KnockMarkerOn (and the
// ignition map's copy of it) := the check state; the switch flags refresh.
void OnKnockMarkerBox(int gadget = 0);
// "Reset" of the ignition page (1230): the ignition map's knock marks are whitened.
void OnKnockResetButton(int gadget = 0);

}  // namespace k29
