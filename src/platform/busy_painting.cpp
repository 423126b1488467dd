// Painting a window while the program is busy inside one event handler: a long send
// holds the program for seconds, and its progress window must still show.
#include <QCoreApplication>
#include <QEventLoop>
#include <QWidget>

#include "platform/layer_hooks.h"
#include "platform/ui.h"
#include "platform/ui_internal.h"

namespace plat {

using namespace detail;

void PaintWindowNow(int number) {
  WindowRec* win = FindWindow(number);
  if (!win) return;
  // Focus and activation changes that painting brings along are no user action.
  ProgramWrite guard;
  ++S().paintingOnly;
  // The paint itself, then what the window system needs to put it on the screen (a
  // window shown a moment ago is mapped only now). User input stays queued in the
  // window system until the program waits again; timer ticks run no callback.
  win->widget->repaint();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
  --S().paintingOnly;
  if (LHooks().windowPainted) LHooks().windowPainted(number);
}

}  // namespace plat
