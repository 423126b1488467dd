// Test hooks of the windows.
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include "platform/layer_hooks.h"
#include "platform/test_hooks.h"
#include "platform/ui_internal.h"

namespace plat::test {

using namespace plat::detail;

void FailNextWindowOpen(int number) { LHooks().failWindowOpen = number; }

bool ShownPixelColour(int window, int x, int y, uint32_t* colour) {
  WindowRec* win = FindWindow(window);
  if (!win || !colour) return false;
  // Only a window the window system has: asking for its id would create one.
  const WId id = win->widget->internalWinId();
  QScreen* screen = win->widget->screen();
  if (id == 0 || !screen || !win->widget->isVisible()) return false;
  // The screen's copy of the window, not a fresh rendering of its widgets: only what
  // the window's own paints delivered.
  const QPoint at = win->client->pos() + QPoint(x, y);
  const QImage shot = screen->grabWindow(id, at.x(), at.y(), 1, 1).toImage();
  if (shot.isNull() || shot.width() < 1 || shot.height() < 1) return false;
  *colour = FromQColor(shot.pixelColor(0, 0));
  return true;
}

}  // namespace plat::test
