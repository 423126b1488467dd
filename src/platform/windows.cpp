// Numbered windows and the mouse pointer over them.
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QScreen>

#include <xcb/xcb.h>

#include <utility>
#include <vector>

#include "platform/layer_hooks.h"
#include "platform/ui.h"
#include "platform/ui_internal.h"

namespace plat {

using namespace detail;

namespace {

// The top-level widget of a numbered window. Its close box never closes it: it only
// queues a CloseEvent for the program's loop to act on.
class WindowWidget : public QWidget {
 public:
  explicit WindowWidget(int number) : number_(number) {}

 protected:
  void closeEvent(QCloseEvent* event) override {
    event->ignore();
    QueuedEvent e;
    e.number = CloseEvent;
    e.window = number_;
    Queue(e);
  }
  void changeEvent(QEvent* event) override {
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
      S().activeWindow = number_;
      // A window a box blocks, activated by the window manager (its taskbar, a click on its
      // frame): the box comes forward and keeps the keyboard.
      if (OpenBox() != nullptr) KeepDialogsOnTop();
    }
    QWidget::changeEvent(event);
  }
  void paintEvent(QPaintEvent* event) override {
    QWidget::paintEvent(event);
    if (LHooks().windowPaint) LHooks().windowPaint(number_);
  }

 private:
  int number_;
};

// Tells the window manager that `widget` belongs to `owner` (WM_TRANSIENT_FOR), as a desktop's
// dialogs do; the toolkit says so only for its dialog kinds of window. Nothing on a display that
// is no X server.
void KeepAbove(QWidget* widget, QWidget* owner) {
  xcb_connection_t* c = XcbConnection();
  if (c == nullptr) return;
  const auto id = static_cast<xcb_window_t>(widget->winId());
  const auto ownerId = static_cast<xcb_window_t>(owner->winId());
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1, &ownerId);
  xcb_flush(c);
}

}  // namespace

// ---- Windows --------------------------------------------------------------------

intptr_t OpenWindow(int number, int x, int y, int w, int h, const std::string& title, int flags) {
  if (!S().ready || number <= 0) return 0;
  if (LHooks().failWindowOpen == number) {
    LHooks().failWindowOpen = 0;
    return 0;
  }
  if (FindWindow(number)) CloseWindow(number);
  auto* widget = new WindowWidget(number);
  Qt::WindowFlags wf = Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint;
  if (!(flags & WindowNoSystemMenu)) wf |= Qt::WindowSystemMenuHint;
  if (!(flags & (WindowNoCloseBox | WindowNoSystemMenu))) wf |= Qt::WindowCloseButtonHint;
  if (flags & WindowMinimizeBox) wf |= Qt::WindowMinimizeButtonHint;
  if (flags & WindowMaximizeBox) wf |= Qt::WindowMaximizeButtonHint;
  if (flags & WindowTool) wf |= Qt::Tool;
  widget->setWindowFlags(wf);
  widget->setWindowTitle(QString::fromStdString(title));
  auto* client = new QWidget(widget);
  client->setGeometry(0, 0, w, h);
  if (flags & WindowSizeable) {
    widget->resize(w, h);
  } else if (flags & WindowMaximizeBox) {
    // Only the maximise box may make it larger; it never becomes smaller than built.
    widget->resize(w, h);
    widget->setMinimumSize(w, h);
  } else {
    widget->setFixedSize(w, h);
  }
  if (flags & WindowCentred) {
    const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry()
                                                          : QRect(0, 0, 1024, 768);
    widget->move(screen.x() + (screen.width() - w) / 2, screen.y() + (screen.height() - h) / 2);
  } else {
    widget->move(x, y);
  }
  // A window opened while another's loop runs belongs to that one, which waits for it: the
  // window manager keeps it above its caller, as a dialog above the window it was opened from.
  WindowRec rec;
  if (QWidget* owner = OwnerWindow(); owner != nullptr && owner != widget) rec.owner = owner;
  rec.widget = widget;
  rec.client = client;
  S().windows[number] = rec;
  S().gadgetListWindow = number;
  S().gadgetLists.clear();
  if (!(flags & WindowInvisible)) ShowWindow(number);
  return reinterpret_cast<intptr_t>(widget);
}

void CloseWindow(int number) {
  auto it = S().windows.find(number);
  if (it == S().windows.end()) return;
  // Timers, gadgets and status bars of the window go with it.
  std::vector<std::pair<int, int>> timers;
  for (auto& [key, t] : S().timers) {
    if (key.first == number) timers.push_back(key);
  }
  for (auto& key : timers) RemoveWindowTimer(key.first, key.second);
  for (auto g = S().gadgets.begin(); g != S().gadgets.end();) {
    if (g->second.window == number) g = S().gadgets.erase(g);
    else ++g;
  }
  for (auto b = S().statusBars.begin(); b != S().statusBars.end();) {
    if (b->second.window == number) b = S().statusBars.erase(b);
    else ++b;
  }
  // A menu bar goes with its window; popup menus belong to no window and stay.
  for (auto m = S().menus.begin(); m != S().menus.end();) {
    if (m->second.bar && m->second.window == number) {
      if (S().buildingMenu == m->first) S().buildingMenu = 0;
      m = S().menus.erase(m);
    } else {
      ++m;
    }
  }
  QPointer<QWidget> widget = it->second.widget;
  S().windows.erase(it);
  if (S().activeWindow == number) S().activeWindow = 0;
  if (S().gadgetListWindow == number) {
    S().gadgetListWindow = 0;
    S().gadgetLists.clear();
  }
  if (widget) {
    // Whatever the toolkit reports while the window goes (focus moving, current
    // items changing) is no user action.
    ProgramWrite guard;
    widget->hide();
    delete widget.data();
  }
  KeepDialogsOnTop();
}

bool IsWindow(int number) { return FindWindow(number) != nullptr; }

void ShowWindow(int number) {
  WindowRec* win = FindWindow(number);
  if (!win) return;
  win->widget->show();
  // Said once the window is shown: the toolkit drops the hint as it shows a window of this kind.
  if (win->owner) KeepAbove(win->widget, win->owner);
  win->widget->raise();
  win->widget->activateWindow();
  S().activeWindow = number;
  NoteWindowActivated(win->widget);
  KeepDialogsOnTop();
}

void HideWindow(int number) {
  if (WindowRec* win = FindWindow(number)) win->widget->hide();
}

void ActivateWindow(int number) {
  WindowRec* win = FindWindow(number);
  if (!win) return;
  win->widget->raise();
  win->widget->activateWindow();
  S().activeWindow = number;
  NoteWindowActivated(win->widget);
  KeepDialogsOnTop();
}

int ActiveWindow() { return FindWindow(S().activeWindow) ? S().activeWindow : 0; }

void SetWindowTitle(int number, const std::string& title) {
  if (WindowRec* win = FindWindow(number)) win->widget->setWindowTitle(QString::fromStdString(title));
}

std::string GetWindowTitle(int number) {
  WindowRec* win = FindWindow(number);
  return win ? win->widget->windowTitle().toStdString() : std::string();
}

namespace detail {

xcb_connection_t* XcbConnection() {
  auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 != nullptr ? x11->connection() : nullptr;
}

// Stacks menu bar, client area and status bars; the client keeps its size.
void LayoutWindow(WindowRec& win, int number) {
  const int w = win.client->width();
  const int h = win.client->height();
  int top = 0;
  if (win.menuBar) {
    top = win.menuBar->sizeHint().height();
    win.menuBar->setGeometry(0, 0, w, top);
  }
  win.client->move(0, top);
  int y = top + h;
  for (auto& [n, bar] : S().statusBars) {
    if (bar.window == number && bar.bar) {
      bar.bar->setGeometry(0, y, w, bar.bar->height());
      y += bar.bar->height();
    }
  }
  if (win.widget->minimumSize() == win.widget->maximumSize()) win.widget->setFixedSize(w, y);
  else win.widget->resize(w, y);
}

}  // namespace detail

void ResizeWindow(int number, int w, int h) {
  WindowRec* win = FindWindow(number);
  if (!win) return;
  win->client->resize(w, h);
  LayoutWindow(*win, number);
}

void MoveWindow(int number, int x, int y) {
  if (WindowRec* win = FindWindow(number)) win->widget->move(x, y);
}

int WindowX(int number) {
  WindowRec* win = FindWindow(number);
  return win ? win->widget->x() : 0;
}

int WindowY(int number) {
  WindowRec* win = FindWindow(number);
  return win ? win->widget->y() : 0;
}

int WindowWidth(int number) {
  WindowRec* win = FindWindow(number);
  return win ? win->client->width() : 0;
}

int WindowHeight(int number) {
  WindowRec* win = FindWindow(number);
  return win ? win->client->height() : 0;
}

void SetWindowColour(int number, uint32_t colour) {
  WindowRec* win = FindWindow(number);
  if (!win) return;
  QPalette pal = win->widget->palette();
  pal.setColor(QPalette::Window, ToQColor(colour));
  win->widget->setPalette(pal);
  win->widget->setAutoFillBackground(true);
}

uint32_t WindowPixelColour(int number, int x, int y) {
  WindowRec* win = FindWindow(number);
  if (!win) return 0;
  const QPoint at = win->client->pos() + QPoint(x, y);
  const QImage image = win->widget->grab(QRect(at, QSize(1, 1))).toImage();
  if (image.isNull()) return 0;
  return FromQColor(image.pixelColor(0, 0));
}

void DisableWindow(int number, bool disabled) {
  if (WindowRec* win = FindWindow(number)) win->widget->setEnabled(!disabled);
}

bool SaveWindowPng(int number, const std::string& path) {
  WindowRec* win = FindWindow(number);
  if (!win) return false;
  QCoreApplication::processEvents();
  return win->widget->grab().save(QString::fromStdString(path), "PNG");
}

void UseGadgetList(int window) {
  if (!FindWindow(window)) return;
  S().gadgetListWindow = window;
  S().gadgetLists.clear();
}

// ---- The mouse -------------------------------------------------------------------
//
// The program asks where the pointer is while it handles an event: the answer is where the
// user's input had left it when that event was raised (the position a click or move carried),
// not where the pointer has gone since, while the program was busy.

namespace {

QPoint LivePointer() { return S().fakeMouse ? S().fakeMousePos : QCursor::pos(); }

bool LiveLeftDown() {
  if (S().fakeMouse) return S().fakeLeftDown;
  return (QGuiApplication::mouseButtons() & Qt::LeftButton) != 0;
}

// The pointer at the event the program took last, in global coordinates.
QPoint PointerGlobal() {
  const PointerState& p = S().eventPointer;
  if (p.widget) return p.widget->mapToGlobal(p.local).toPoint();
  return LivePointer();
}

}  // namespace

bool IsLeftButtonDown() {
  const PointerState& p = S().eventPointer;
  const bool atEvent = p.widget ? p.leftDown : LiveLeftDown();
  // A release still on its way ends a drag in its turn; without one, a button that is up now
  // was released where no message reached the program.
  return atEvent && (LiveLeftDown() || LeftReleasePending());
}

int WindowMouseX(int window) {
  WindowRec* win = FindWindow(window);
  if (!win) return -1;
  const QPoint p = win->client->mapFromGlobal(PointerGlobal());
  return win->client->rect().contains(p) ? p.x() : -1;
}

int WindowMouseY(int window) {
  WindowRec* win = FindWindow(window);
  if (!win) return -1;
  const QPoint p = win->client->mapFromGlobal(PointerGlobal());
  return win->client->rect().contains(p) ? p.y() : -1;
}

int GadgetMouseX(int gadget) {
  GadgetRec* g = FindGadget(gadget);
  return g ? g->widget->mapFromGlobal(PointerGlobal()).x() : 0;
}

int GadgetMouseY(int gadget) {
  GadgetRec* g = FindGadget(gadget);
  return g ? g->widget->mapFromGlobal(PointerGlobal()).y() : 0;
}

namespace detail {

QPoint EventPointerGlobal() { return PointerGlobal(); }

}  // namespace detail

}  // namespace plat
