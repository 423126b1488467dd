/*
 * Runs a window as a blocking loop described by callbacks, and keeps the global record of which
 * window is current. Loops can nest, since a handler may start another one before it returns.
 */
#include "core/window_loop.h"

#include "platform/ui.h"

namespace k29 {

int32_t CurrentWindow = 0;
int32_t ReturnWindow = 0;
int32_t LastEvent = 0;
int32_t LauncherQuit = 0;

int RunWindowLoop(const WindowLoopDef& def, int caller) {
  // Failure leaves CurrentWindow and ReturnWindow untouched.
  if (!def.open || def.open() == 0) {
    plat::ActivateWindow(caller);
    return 0;
  }
  // Kept in a local because a nested loop overwrites ReturnWindow.
  const int returnTo = def.returnToCurrent ? CurrentWindow : caller;
  ReturnWindow = returnTo;
  CurrentWindow = def.window;
  if (def.start) def.start();
  for (;;) {
    const int event = plat::WaitEvent();
    RecordLastEvent(event);
    if (event == plat::CloseEvent) {
      // A close event from another window is dropped without reaching onEvent.
      if (plat::EventWindow() == def.window) break;
      continue;
    }
    if (def.onEvent && def.onEvent(event)) break;
  }
  if (def.stop) def.stop();
  plat::CloseWindow(def.window);
  CurrentWindow = returnTo;
  plat::ActivateWindow(caller);
  return 0;
}

void RecordLastEvent(int event) { LastEvent = event == plat::GadgetEvent ? plat::EventType() : event; }

int DialogOwnerWindow() {
  const auto owns = [](int window) {
    // Progress windows are refused even while open.
    return window != EcuLoadProgressWindowNo && window != EcuSendProgressWindowNo && plat::IsWindow(window);
  };
  if (owns(CurrentWindow)) return CurrentWindow;
  if (owns(ReturnWindow)) return ReturnWindow;
  return owns(LauncherWindowNo) ? LauncherWindowNo : 0;
}

void RegisterShortcuts(int window, const ShortcutDef* table, int count) {
  for (int i = 0; i < count; ++i) plat::AddKeyboardShortcut(window, table[i].key, table[i].eventNumber);
}

}  // namespace k29
