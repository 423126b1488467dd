#include "core/com_port_window.h"

#include "core/window_loop.h"
#include "ecu_link/connection_supervisor.h"
#include "ecu_link/link_state.h"
#include "ecu_link/serial_port.h"
#include "platform/ui.h"

namespace k29 {

namespace {

constexpr int kFirstOption = 1865;   // "  COM Port 1" .. 1869 "  COM Port 5"
constexpr int kOkButton = 1870;
constexpr int kPortGroup = 1;

const plat::GadgetDef kGadgets[] = {
    {plat::GadgetKind::Option, 1865, 25, 10, 100, 20, "  COM Port 1", 0, kPortGroup},
    {plat::GadgetKind::Option, 1866, 25, 35, 100, 20, "  COM Port 2", 0, kPortGroup},
    {plat::GadgetKind::Option, 1867, 25, 60, 100, 20, "  COM Port 3", 0, kPortGroup},
    {plat::GadgetKind::Option, 1868, 25, 85, 100, 20, "  COM Port 4", 0, kPortGroup},
    {plat::GadgetKind::Option, 1869, 25, 110, 100, 20, "  COM Port 5", 0, kPortGroup},
    {plat::GadgetKind::Button, 1870, 45, 150, 60, 25, "OK"},
};

int32_t g_previousPort = 0;
int g_caller = 0;

// "OK": the open port is closed and the chosen one opened, and a new connection starts
// on it. When it does not open, the previous number comes back for the next start and
// F3, and the link stays down: no port, nothing sent or read, no connection attempt. A
// wait for the ECU that was still running ends with its port, so its no-answer fallback
// never loads the settings' map file over the calibration in memory, not even while the
// error box is shown.
void ApplyChosenPort() {
  SerialClose(EcuPortHandle);
  EcuConnected = 0;
  WaitingForEcu = 0;
  if (OpenEcuPort() == 1) {
    StartEcuSession(g_caller);
    return;
  }
  ComPortNumber = g_previousPort;
}

}  // namespace

intptr_t OpenComPortWindow() {
  const intptr_t handle = plat::OpenWindow(ComPortWindowNo, 0, 0, 150, 180, " Select Com Port",
                                           plat::WindowCentred | plat::WindowInvisible);
  if (handle == 0) return 0;
  plat::CreateGadgets(kGadgets);
  plat::HideGadget(1868, true);
  plat::HideGadget(1869, true);
  plat::ShowWindow(ComPortWindowNo);
  return handle;
}

int RunComPortWindow(int caller) {
  WindowLoopDef def;
  def.window = ComPortWindowNo;
  def.open = OpenComPortWindow;
  def.start = [caller] {
    g_caller = caller;
    g_previousPort = ComPortNumber;
    if (ComPortNumber >= 1 && ComPortNumber <= 5) plat::SetGadgetState(kFirstOption + ComPortNumber - 1, 1);
  };
  def.onEvent = [](int event) {
    if (event != plat::GadgetEvent) return false;
    const int gadget = plat::EventGadget();
    if (gadget >= kFirstOption && gadget < kFirstOption + 5) {
      ComPortNumber = gadget - kFirstOption + 1;
      return false;
    }
    if (gadget == kOkButton) {
      ApplyChosenPort();
      return true;
    }
    return false;
  };
  return RunWindowLoop(def, caller);
}

}  // namespace k29
