// Which gadget of a window holds the keyboard focus, as the window would give it back
// when it becomes active.
#include <QWidget>

#include "platform/ui.h"
#include "platform/ui_internal.h"

namespace plat {

using namespace detail;

int ActiveGadget(int window) {
  WindowRec* w = FindWindow(window);
  if (!w || !w->widget) return 0;
  // The innermost gadget around the focus widget (a spin's edit line is the spin's).
  for (const QWidget* f = w->widget->focusWidget(); f != nullptr && f != w->widget; f = f->parentWidget()) {
    if (const int n = GadgetOfWidget(f); n != 0) return n;
  }
  return 0;
}

}  // namespace plat
