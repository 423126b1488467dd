// The commands of the tuning window's menu bar (items 47-86): loading and saving the
// calibration, raw ECU commands, the tool windows, the link switch, the window size,
// printing and saving screenshots, and the manual.
#pragma once

#include <cstdint>

namespace k29 {

// Shows the PDF manual of the base folder (item "Help", F1 and the popups' "Help").
void ShowManual();

// Client sizes of the three window sizes (items 73, 74, 75).
struct TuningWindowSize {
  int item;
  int width;
  int height;
  int32_t extended;
  int32_t extended2;
};
const TuningWindowSize* FindTuningWindowSize(int item);
// Activates window 2, checks `item` alone, resizes the window to its size, centred
// across the screen at the top edge of the opening, and sets the size flags.
void ApplyTuningWindowSize(int item);

// Ticks of a print-all (+5) or save-all (+10) walk that starts at the last tab shown.
int32_t PrintAllCountdown();
int32_t SaveAllCountdown();

// Item 49: the load dialog as the launcher has it, then the change colours, the display
// records, the load axes and a setup reload. False when the dialog was cancelled.
bool LoadMapFileIntoTuningWindow();

// Items 52, 53 and 56: the raw command to the ECU; without an open port "COM_Port
// Error" is shown and nothing is written.
void SendRawEcuCommand(int item);

}  // namespace k29
