// The launcher window (window 1).
#pragma once

#include <cstdint>

namespace k29 {

intptr_t OpenLauncherWindow();
// Runs the action of a launcher gadget (GadgetEvent) or function key (MenuEvent);
// every other number does nothing.
void RunLauncherAction(int event, int number);
// F1 .. F10 on the launcher as shortcut events 2523 .. 2532.
void RegisterLauncherKeys();
// Car name, map file with date and time, and firmware line in the three fields.
void RefreshLauncherTexts();
// Asks for a MAP file, reads it and resets the display records.
bool LoadMapFileFromDisk();

}  // namespace k29
