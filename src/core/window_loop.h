// How every window of the program is opened and run: the window numbers, the
// program-wide window state and the WindowLoop that each run operation follows.
#pragma once

#include <cstdint>
#include <functional>

namespace k29 {

// Window numbers.
enum WindowNumber : int {
  LauncherWindowNo = 1,
  TuningWindowNo = 2,
  RealTimeTuningWindowNo = 3,
  GaugeWindowNo = 4,
  Map2dWindowNo = 5,
  Map3dWindowNo = 6,
  AboutWindowNo = 7,
  CarDataWindowNo = 8,
  DataLoggingWindowNo = 9,
  EcuLoadProgressWindowNo = 10,
  MafCalibrationWindowNo = 11,
  LogPlayWindowNo = 12,
  PowerLoggingWindowNo = 13,
  ComPortWindowNo = 14,
  EcuSendProgressWindowNo = 15,
  AdcSwitchWindowNo = 16,
  SimulateInputWindowNo = 17,
  StatisticWindowNo = 18,
  TerminalWindowNo = 19,
  ErrorListWindowNo = 20,
};

// The window whose loop runs now, and the number it returns to when that loop ends
// (one value, not a stack).
extern int32_t CurrentWindow;
extern int32_t ReturnWindow;
// The event number the last wait returned; during a gadget event the event type instead
// (0 click, 1 right click, 2 double click, 768 change, 14000 focus), which the handlers
// of a gadget read there (the numeric input filter among them).
extern int32_t LastEvent;
// Ends the launcher's main loop.
extern int32_t LauncherQuit;

// A shortcut a window registers while its loop runs.
struct ShortcutDef {
  int key;
  int eventNumber;
};

// What one window's run operation consists of. `open` builds the window (hidden,
// then shown) and returns its handle or 0. `start` runs after the window state is set
// (shortcuts, popups, its timer); `stop` before the window closes (its timer).
// `onEvent` gets every event but the window's own close box and returns true to end
// the loop.
struct WindowLoopDef {
  int window = 0;
  std::function<intptr_t()> open;
  std::function<void()> start;
  std::function<void()> stop;
  std::function<bool(int event)> onEvent;
  // The GaugeWindow and RealTimeTuningWindow record the current window instead of the
  // caller as the number to return to.
  bool returnToCurrent = false;
};

// Runs the WindowLoop: open; if that fails activate the caller and return; record the
// caller; start; wait for events until onEvent or the close box ends it; stop; close
// the window; CurrentWindow = ReturnWindow; activate the caller. A run operation
// restores CurrentWindow to its own caller's number when its loop ends (a nested
// window may have overwritten ReturnWindow meanwhile), so CurrentWindow never names a
// window that has closed. Returns 0.
int RunWindowLoop(const WindowLoopDef& def, int caller);

// Stores in LastEvent what a wait returned: the event number, or for a gadget event its
// event type. Every window loop calls it once per wait, before acting on the event.
void RecordLastEvent(int event);

// The window a message box or file dialog belongs to: the window whose loop runs, or for
// a progress window (which the next tick may close) the window it returns to; the
// launcher when neither is open; 0 before the launcher is. Start-up gives it to the
// layer as its dialog owner rule.
int DialogOwnerWindow();

// Registers a table of shortcuts on a window.
void RegisterShortcuts(int window, const ShortcutDef* table, int count);

}  // namespace k29
