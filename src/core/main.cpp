// The process entry.
#include "platform/ui.h"

int main(int argc, char** argv) {
  plat::InitToolkit(argc, argv);
  if (!plat::OpenWindow(1, 0, 0, 800, 435, "  ZARN Vuruvo ECU Control  / ")) return 0;
  for (;;) {
    if (plat::WaitEvent() == plat::CloseEvent && plat::EventWindow() == 1) break;
  }
  plat::CloseWindow(1);
  plat::ShutdownToolkit();
  return 0;
}
