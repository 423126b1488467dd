// The windowing layer on Qt 6 Widgets.
//
// The program waits for its events itself (WaitEvent), one at a time, from one queue
// that every window feeds. Qt's own event loop only runs inside that wait (and inside
// message boxes and file dialogs), so the program's code never runs inside a Qt
// handler except for timer callbacks, which the original platform also ran from
// inside whatever wait was active.
#include "platform/ui.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>
#include <QStyleFactory>
#include <QTimer>
#include <QToolButton>
#include <QFrame>
#include <QCursor>
#include <QWheelEvent>

#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "platform/layer_hooks.h"
#include "platform/ui_internal.h"

namespace plat {

namespace detail {

State& S() {
  static State state;
  return state;
}

QColor ToQColor(uint32_t bgr) {
  return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                static_cast<int>((bgr >> 16) & 0xFF));
}

uint32_t FromQColor(const QColor& c) {
  return static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8) |
         (static_cast<uint32_t>(c.blue()) << 16);
}

void Queue(const QueuedEvent& e) { S().queue.push_back(e); }

WindowRec* FindWindow(int number) {
  auto it = S().windows.find(number);
  if (it == S().windows.end() || !it->second.widget) return nullptr;
  return &it->second;
}

GadgetRec* FindGadget(int number) {
  auto it = S().gadgets.find(number);
  if (it == S().gadgets.end() || !it->second.widget) return nullptr;
  return &it->second;
}

int WindowOfWidget(const QWidget* w) {
  if (!w) return 0;
  const QWidget* top = w->window();
  for (auto& [number, rec] : S().windows) {
    if (rec.widget && rec.widget == top) return number;
  }
  return 0;
}

int GadgetOfWidget(const QObject* o) {
  if (!o) return 0;
  const QVariant v = o->property("k29gadget");
  return v.isValid() ? v.toInt() : 0;
}

}  // namespace detail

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
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) S().activeWindow = number_;
    QWidget::changeEvent(event);
  }

 private:
  int number_;
};

// Sees every key and mouse event before the widgets do: keyboard shortcuts of the
// active window, right and double clicks and focus of gadgets.
class EventFilter : public QObject {
 protected:
  bool eventFilter(QObject* obj, QEvent* ev) override {
    switch (ev->type()) {
      case QEvent::KeyPress: {
        auto* w = qobject_cast<QWidget*>(obj);
        if (!w) break;
        const int window = WindowOfWidget(w);
        if (window == 0) break;
        const int key = KeyCodeOf(static_cast<QKeyEvent*>(ev));
        if (key != 0 && DeliverShortcut(window, key)) return true;
        break;
      }
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick: {
        auto* me = static_cast<QMouseEvent*>(ev);
        if (me->button() == Qt::LeftButton) S().fakeLeftDown = true;
        const int gadget = GadgetOfWidget(obj);
        if (gadget == 0) break;
        GadgetRec* g = FindGadget(gadget);
        if (!g || !g->widget->isEnabled()) break;
        if (g->kind == GadgetKind::Image) QueueRawMouse(gadget, *g, me);
        if (me->button() == Qt::RightButton && ev->type() == QEvent::MouseButtonPress) {
          QueueGadget(gadget, RightClick);
        } else if (me->button() == Qt::LeftButton && ev->type() == QEvent::MouseButtonDblClick &&
                   g->kind != GadgetKind::Button) {
          QueueGadget(gadget, LeftDoubleClick);
        } else if (me->button() == Qt::LeftButton && ev->type() == QEvent::MouseButtonPress &&
                   (g->kind == GadgetKind::Image || g->kind == GadgetKind::Text)) {
          QueueGadget(gadget, LeftClick);
        }
        break;
      }
      case QEvent::MouseButtonRelease:
      case QEvent::MouseMove: {
        auto* me = static_cast<QMouseEvent*>(ev);
        if (ev->type() == QEvent::MouseButtonRelease && me->button() == Qt::LeftButton)
          S().fakeLeftDown = false;
        const int gadget = GadgetOfWidget(obj);
        if (gadget == 0) break;
        GadgetRec* g = FindGadget(gadget);
        if (g && g->kind == GadgetKind::Image && g->widget->isEnabled()) QueueRawMouse(gadget, *g, me);
        break;
      }
      case QEvent::Wheel: {
        const int gadget = GadgetOfWidget(obj);
        GadgetRec* g = gadget ? FindGadget(gadget) : nullptr;
        if (!g || g->kind != GadgetKind::Image || !g->widget->isEnabled()) break;
        auto* we = static_cast<QWheelEvent*>(ev);
        const int delta = we->angleDelta().y();
        if (delta == 0) break;
        QueuedEvent e;
        e.number = MouseWheelMessage;
        e.window = g->window;
        e.gadget = gadget;
        e.x = static_cast<int>(we->position().x());
        e.y = static_cast<int>(we->position().y());
        e.wheel = delta / 120 != 0 ? delta / 120 : (delta > 0 ? 1 : -1);
        Queue(e);
        break;
      }
      case QEvent::FocusIn: {
        const int gadget = GadgetOfWidget(obj);
        if (gadget == 0 || S().programWrite) break;
        if (S().programFocus == gadget) {
          // The focus the program itself gave this field arrives late; it is no user event.
          S().programFocus = 0;
          break;
        }
        GadgetRec* g = FindGadget(gadget);
        if (g && g->kind == GadgetKind::String) QueueGadget(gadget, FocusGained);
        break;
      }
      default:
        break;
    }
    return QObject::eventFilter(obj, ev);
  }

 private:
  // The raw message of a mouse event on an image gadget, in gadget coordinates.
  static void QueueRawMouse(int gadget, const GadgetRec& g, const QMouseEvent* me) {
    int message = 0;
    switch (me->type()) {
      case QEvent::MouseButtonPress:
        if (me->button() == Qt::LeftButton) message = LeftButtonDownMessage;
        else if (me->button() == Qt::RightButton) message = RightButtonDownMessage;
        break;
      case QEvent::MouseButtonDblClick:
        if (me->button() == Qt::LeftButton) message = LeftDoubleClickMessage;
        else if (me->button() == Qt::RightButton) message = RightButtonDownMessage;
        break;
      case QEvent::MouseButtonRelease:
        if (me->button() == Qt::LeftButton) message = LeftButtonUpMessage;
        else if (me->button() == Qt::RightButton) message = RightButtonUpMessage;
        break;
      case QEvent::MouseMove: message = MouseMoveMessage; break;
      default: break;
    }
    if (message == 0) return;
    QueuedEvent e;
    e.number = message;
    e.window = g.window;
    e.gadget = gadget;
    e.x = static_cast<int>(me->position().x());
    e.y = static_cast<int>(me->position().y());
    // A run of moves over one gadget only needs its latest position.
    if (message == MouseMoveMessage && !S().queue.empty()) {
      QueuedEvent& tail = S().queue.back();
      if (tail.number == MouseMoveMessage && tail.gadget == gadget) {
        tail = e;
        return;
      }
    }
    Queue(e);
  }
};

void ApplyColour(int gadget) {
  GadgetRec* g = FindGadget(gadget);
  if (!g) return;
  auto it = S().colours.find(gadget);
  if (it == S().colours.end()) return;
  QWidget* w = g->widget;
  QPalette pal = w->palette();
  const QColor text = ToQColor(it->second.text);
  pal.setColor(QPalette::WindowText, text);
  pal.setColor(QPalette::Text, text);
  pal.setColor(QPalette::ButtonText, text);
  const int32_t back = it->second.back;
  if (back > 0) {
    pal.setColor(QPalette::Window, ToQColor(static_cast<uint32_t>(back)));
    pal.setColor(QPalette::Base, ToQColor(static_cast<uint32_t>(back)));
    w->setAutoFillBackground(true);
  } else if (back == 0) {
    pal.setColor(QPalette::Window, pal.color(QPalette::Button));
    w->setAutoFillBackground(true);
  } else {
    w->setAutoFillBackground(false);
  }
  w->setPalette(pal);
}

}  // namespace

namespace detail {

QWidget* GadgetParent() {
  WindowRec* win = FindWindow(S().gadgetListWindow);
  if (!win) return nullptr;
  auto& lists = S().gadgetLists;
  while (!lists.empty() && !lists.back().parent) lists.pop_back();
  if (!lists.empty()) return lists.back().parent;
  return win->client;
}

bool Register(int number, QWidget* w, GadgetKind kind) {
  if (number <= 0) {
    delete w;
    return false;
  }
  FreeGadget(number);
  GadgetRec rec;
  rec.widget = w;
  rec.kind = kind;
  rec.window = S().gadgetListWindow;
  w->setProperty("k29gadget", number);
  // A click belongs to the gadget it lands on, never also to the container or panel
  // around it.
  w->setAttribute(Qt::WA_NoMousePropagation);
  S().gadgets[number] = rec;
  ApplyColour(number);
  w->show();
  return true;
}

void PurgeDeadGadgets() {
  for (auto it = S().gadgets.begin(); it != S().gadgets.end();) {
    if (!it->second.widget) it = S().gadgets.erase(it);
    else ++it;
  }
}

Qt::Alignment AlignmentOf(int flags) {
  if (flags & AlignCenter) return Qt::AlignHCenter | Qt::AlignVCenter;
  if (flags & AlignRight) return Qt::AlignRight | Qt::AlignVCenter;
  return Qt::AlignLeft | Qt::AlignVCenter;
}

void ShowImageIn(GadgetRec& g) {
  auto* label = qobject_cast<QLabel*>(g.widget.data());
  if (!label) return;
  auto it = S().images.find(g.image);
  if (it == S().images.end()) {
    label->clear();
    return;
  }
  SettleImage(g.image);
  label->setPixmap(QPixmap::fromImage(it->second));
}

}  // namespace detail

namespace {

template <typename T>
T* NewGadget(int x, int y, int w, int h) {
  QWidget* parent = GadgetParent();
  if (!parent) return nullptr;
  auto* widget = new T(parent);
  widget->setGeometry(x, y, w, h);
  return widget;
}

}  // namespace

namespace detail {

int KeyCodeOf(const QKeyEvent* ke) {
  int code = 0;
  const int k = ke->key();
  if (k >= Qt::Key_F1 && k <= Qt::Key_F24) {
    code = KeyF1 + (k - Qt::Key_F1);
  } else if (k >= Qt::Key_A && k <= Qt::Key_Z) {
    code = 'A' + (k - Qt::Key_A);
  } else if (k >= Qt::Key_0 && k <= Qt::Key_9) {
    code = (ke->modifiers() & Qt::KeypadModifier) ? 0x60 + (k - Qt::Key_0) : '0' + (k - Qt::Key_0);
  } else {
    switch (k) {
      case Qt::Key_Return:
      case Qt::Key_Enter: code = KeyReturn; break;
      case Qt::Key_Escape: code = KeyEscape; break;
      case Qt::Key_Left: code = KeyLeft; break;
      case Qt::Key_Up: code = KeyUp; break;
      case Qt::Key_Right: code = KeyRight; break;
      case Qt::Key_Down: code = KeyDown; break;
      case Qt::Key_Plus: code = (ke->modifiers() & Qt::KeypadModifier) ? KeyPadAdd : 0xBB; break;
      case Qt::Key_Minus: code = (ke->modifiers() & Qt::KeypadModifier) ? KeyPadSubtract : 0xBD; break;
      case Qt::Key_Space: code = 0x20; break;
      case Qt::Key_Tab: code = 0x09; break;
      default: return 0;
    }
  }
  const auto mods = ke->modifiers();
  if (mods & Qt::ShiftModifier) code |= ModShift;
  if (mods & Qt::ControlModifier) code |= ModCtrl;
  if (mods & Qt::AltModifier) code |= ModAlt;
  return code;
}

bool DeliverShortcut(int window, int key) {
  WindowRec* win = FindWindow(window);
  if (!win) return false;
  auto it = win->shortcuts.find(key);
  if (it == win->shortcuts.end()) return false;
  QueuedEvent e;
  e.number = MenuEvent;
  e.window = window;
  e.menu = it->second;
  Queue(e);
  return true;
}

void QueueGadget(int gadget, int type) {
  QueuedEvent e;
  e.number = GadgetEvent;
  e.gadget = gadget;
  e.type = type;
  GadgetRec* g = FindGadget(gadget);
  e.window = g ? g->window : 0;
  Queue(e);
}

}  // namespace detail

// ---- Start-up ---------------------------------------------------------------------

namespace {

QtMessageHandler g_previousHandler = nullptr;

// The headless platform plugin reports that it cannot raise windows on every
// activation; that notice says nothing about the program.
void FilterToolkitMessages(QtMsgType type, const QMessageLogContext& context, const QString& msg) {
  if (msg.contains("does not support raise()")) return;
  if (g_previousHandler) g_previousHandler(type, context, msg);
}

}  // namespace

void InitToolkit(int& argc, char** argv) {
  if (QApplication::instance()) return;
  g_previousHandler = qInstallMessageHandler(FilterToolkitMessages);
  auto* app = new QApplication(argc, argv);
  QApplication::setStyle(QStyleFactory::create("Fusion"));
  // The original windows use the classic light button face.
  QPalette pal = QApplication::palette();
  pal.setColor(QPalette::Window, QColor(236, 233, 216));
  pal.setColor(QPalette::Button, QColor(236, 233, 216));
  QApplication::setPalette(pal);
  QFont font("Arial", 9);
  QApplication::setFont(font);
  app->setQuitOnLastWindowClosed(false);
  S().filter = new EventFilter;
  app->installEventFilter(S().filter);
  S().ready = true;
}

bool ToolkitReady() { return S().ready; }

void ShutdownToolkit() {
  StopAllDrawing();
  ResetPrinting();
  ResetMenus();
  std::vector<int> numbers;
  for (auto& [n, rec] : S().windows) numbers.push_back(n);
  for (int n : numbers) CloseWindow(n);
  for (auto& [key, timer] : S().timers) {
    if (timer->qt) timer->qt->stop();
  }
  S().timers.clear();
  S().retiredTimers.clear();
  S().queue.clear();
  S().gadgets.clear();
  S().images.clear();
  S().fonts.clear();
  S().colours.clear();
  S().statusBars.clear();
  S().activeWindow = 0;
  S().gadgetListWindow = 0;
  S().gadgetLists.clear();
  S().fakeMouse = false;
  S().fakeLeftDown = false;
}

// ---- Events ---------------------------------------------------------------------

namespace {

bool TakeQueued() {
  RunWaitHooks();
  if (S().queue.empty()) return false;
  S().last = S().queue.front();
  S().queue.pop_front();
  return true;
}

}  // namespace

int WaitEvent() {
  for (;;) {
    if (TakeQueued()) return S().last.number;
    QCoreApplication::sendPostedEvents();
    if (TakeQueued()) return S().last.number;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
  }
}

int PollEvent() {
  if (TakeQueued()) return S().last.number;
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  if (TakeQueued()) return S().last.number;
  return 0;
}

int EventWindow() { return S().last.window; }
int EventGadget() { return S().last.gadget; }
int EventType() { return S().last.type; }
int EventMenu() { return S().last.menu; }
int EventMouseX() { return S().last.x; }
int EventMouseY() { return S().last.y; }
int EventWheel() { return S().last.wheel; }
int EventKey() { return S().last.key; }
int EventTimer() { return S().last.timer; }

// ---- Windows --------------------------------------------------------------------

intptr_t OpenWindow(int number, int x, int y, int w, int h, const std::string& title, int flags) {
  if (!S().ready || number <= 0) return 0;
  if (LHooks().failWindowOpen == number) {
    LHooks().failWindowOpen = 0;
    return 0;
  }
  if (FindWindow(number)) CloseWindow(number);
  auto* widget = new WindowWidget(number);
  Qt::WindowFlags wf = Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint |
                       Qt::WindowSystemMenuHint;
  if (!(flags & WindowNoCloseBox)) wf |= Qt::WindowCloseButtonHint;
  if (flags & WindowMinimizeBox) wf |= Qt::WindowMinimizeButtonHint;
  if (flags & WindowTool) wf |= Qt::Tool;
  widget->setWindowFlags(wf);
  widget->setWindowTitle(QString::fromStdString(title));
  auto* client = new QWidget(widget);
  client->setGeometry(0, 0, w, h);
  if (flags & WindowSizeable) widget->resize(w, h);
  else widget->setFixedSize(w, h);
  if (flags & WindowCentred) {
    const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry()
                                                          : QRect(0, 0, 1024, 768);
    widget->move(screen.x() + (screen.width() - w) / 2, screen.y() + (screen.height() - h) / 2);
  } else {
    widget->move(x, y);
  }
  WindowRec rec;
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
}

bool IsWindow(int number) { return FindWindow(number) != nullptr; }

void ShowWindow(int number) {
  WindowRec* win = FindWindow(number);
  if (!win) return;
  win->widget->show();
  win->widget->raise();
  win->widget->activateWindow();
  S().activeWindow = number;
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

namespace {

QPoint PointerGlobal() { return S().fakeMouse ? S().fakeMousePos : QCursor::pos(); }

}  // namespace

bool IsLeftButtonDown() {
  if (S().fakeMouse) return S().fakeLeftDown;
  return (QGuiApplication::mouseButtons() & Qt::LeftButton) != 0;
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

// ---- Gadgets -------------------------------------------------------------------

bool ButtonGadget(int number, int x, int y, int w, int h, const std::string& text, int flags) {
  QWidget* parent = GadgetParent();
  if (!parent) return false;
  if (flags & MultiLine) {
    // A push button cannot wrap its text; a tool button with a wrapping label can.
    auto* b = new QPushButton(parent);
    b->setGeometry(x, y, w, h);
    auto* label = new QLabel(QString::fromStdString(text), b);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setGeometry(4, 2, w - 8, h - 4);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    b->setProperty("k29label", QVariant::fromValue<QObject*>(label));
    b->setFocusPolicy(Qt::NoFocus);
    QObject::connect(b, &QPushButton::clicked, [number] { QueueGadget(number, LeftClick); });
    return Register(number, b, GadgetKind::Button);
  }
  auto* b = new QPushButton(QString::fromStdString(text), parent);
  b->setGeometry(x, y, w, h);
  b->setCheckable(flags & Toggle);
  b->setFocusPolicy(Qt::NoFocus);
  QObject::connect(b, &QPushButton::clicked, [number] { QueueGadget(number, LeftClick); });
  return Register(number, b, GadgetKind::Button);
}

bool TextGadget(int number, int x, int y, int w, int h, const std::string& text, int flags) {
  auto* l = NewGadget<QLabel>(x, y, w, h);
  if (!l) return false;
  l->setText(QString::fromStdString(text));
  l->setAlignment(AlignmentOf(flags));
  if (flags & Border) l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  return Register(number, l, GadgetKind::Text);
}

bool StringGadget(int number, int x, int y, int w, int h, const std::string& text, int flags) {
  auto* e = NewGadget<QLineEdit>(x, y, w, h);
  if (!e) return false;
  e->setText(QString::fromStdString(text));
  e->setReadOnly(flags & ReadOnly);
  e->setAlignment(AlignmentOf(flags));
  if (flags & Numeric) e->setInputMask("");
  // textEdited fires only for the user's edits, never for the program's writes.
  QObject::connect(e, &QLineEdit::textEdited, [number] { QueueGadget(number, FieldChange); });
  return Register(number, e, GadgetKind::String);
}

bool FrameGadget(int number, int x, int y, int w, int h, const std::string& text, int flags) {
  QWidget* parent = GadgetParent();
  if (!parent) return false;
  // A frame with or without a caption looks the same; only the flat kind is a plain line.
  if (flags & FlatFrame) {
    auto* f = new QFrame(parent);
    f->setGeometry(x, y, w, h);
    f->setFrameStyle(QFrame::Box | QFrame::Sunken);
    f->setAttribute(Qt::WA_TransparentForMouseEvents);
    f->lower();
    return Register(number, f, GadgetKind::Frame);
  }
  auto* g = new QGroupBox(QString::fromStdString(text), parent);
  g->setGeometry(x, y, w, h);
  g->setAttribute(Qt::WA_TransparentForMouseEvents);
  g->lower();
  return Register(number, g, GadgetKind::Frame);
}

bool ImageGadget(int number, int x, int y, int w, int h, int image, int flags) {
  auto* l = NewGadget<QLabel>(x, y, w, h);
  if (!l) return false;
  l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  if (flags & Border) l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  // Moves without a button held are passed on as raw messages too.
  l->setMouseTracking(true);
  if (!Register(number, l, GadgetKind::Image)) return false;
  GadgetRec* g = FindGadget(number);
  g->image = image;
  ShowImageIn(*g);
  return true;
}

bool OptionGadget(int number, int x, int y, int w, int h, const std::string& text, int group) {
  auto* r = NewGadget<QRadioButton>(x, y, w, h);
  if (!r) return false;
  r->setText(QString::fromStdString(text));
  // Exclusion is kept by the layer so that a group can also have no option set.
  r->setAutoExclusive(false);
  QObject::connect(r, &QRadioButton::clicked, [number] {
    SetGadgetState(number, 1);
    QueueGadget(number, LeftClick);
  });
  if (!Register(number, r, GadgetKind::Option)) return false;
  FindGadget(number)->group = group;
  return true;
}

bool CheckBoxGadget(int number, int x, int y, int w, int h, const std::string& text, int flags) {
  (void)flags;
  auto* c = NewGadget<QCheckBox>(x, y, w, h);
  if (!c) return false;
  c->setText(QString::fromStdString(text));
  QObject::connect(c, &QCheckBox::clicked, [number] { QueueGadget(number, LeftClick); });
  return Register(number, c, GadgetKind::CheckBox);
}

bool ProgressBarGadget(int number, int x, int y, int w, int h, int minimum, int maximum, int flags) {
  auto* p = NewGadget<QProgressBar>(x, y, w, h);
  if (!p) return false;
  p->setRange(minimum, maximum);
  p->setValue(minimum);
  p->setTextVisible(false);
  if (flags & Vertical) p->setOrientation(Qt::Vertical);
  return Register(number, p, GadgetKind::ProgressBar);
}

bool CreateGadgets(std::span<const GadgetDef> table) {
  bool ok = true;
  for (const GadgetDef& d : table) {
    const std::string text = d.text ? d.text : "";
    bool made = false;
    switch (d.kind) {
      case GadgetKind::Button: made = ButtonGadget(d.number, d.x, d.y, d.w, d.h, text, d.flags); break;
      case GadgetKind::Text: made = TextGadget(d.number, d.x, d.y, d.w, d.h, text, d.flags); break;
      case GadgetKind::String: made = StringGadget(d.number, d.x, d.y, d.w, d.h, text, d.flags); break;
      case GadgetKind::Frame: made = FrameGadget(d.number, d.x, d.y, d.w, d.h, text, d.flags); break;
      case GadgetKind::Image: made = ImageGadget(d.number, d.x, d.y, d.w, d.h, d.value, d.flags); break;
      case GadgetKind::Option: made = OptionGadget(d.number, d.x, d.y, d.w, d.h, text, d.value); break;
      case GadgetKind::CheckBox: made = CheckBoxGadget(d.number, d.x, d.y, d.w, d.h, text, d.flags); break;
      case GadgetKind::ProgressBar:
        made = ProgressBarGadget(d.number, d.x, d.y, d.w, d.h, 0, d.value > 0 ? d.value : 100, d.flags);
        break;
      case GadgetKind::Panel: made = PanelGadget(d.number, d.x, d.y, d.w, d.h, d.flags); break;
      case GadgetKind::Tab:
        made = IsGadget(d.number) && FindGadget(d.number)->kind == GadgetKind::Panel;
        if (made) {
          // With the panel's list open the new page replaces the previous one on it;
          // otherwise the list of the new page is opened.
          const bool open = !S().gadgetLists.empty() && S().gadgetLists.back().gadget == d.number;
          AddGadgetItem(d.number, -1, text);
          if (!open) OpenGadgetList(d.number, -1);
        }
        break;
      case GadgetKind::Container: made = ContainerGadget(d.number, d.x, d.y, d.w, d.h, d.flags); break;
      case GadgetKind::CloseList:
        CloseGadgetList();
        made = true;
        break;
      case GadgetKind::Spin:
        made = SpinGadget(d.number, d.x, d.y, d.w, d.h, d.minimum, d.maximum, d.flags);
        break;
      case GadgetKind::TrackBar:
        made = TrackBarGadget(d.number, d.x, d.y, d.w, d.h, d.minimum, d.maximum, d.flags);
        break;
      case GadgetKind::ScrollBar:
        made = ScrollBarGadget(d.number, d.x, d.y, d.w, d.h, d.minimum, d.maximum,
                               d.value > 0 ? d.value : 1, d.flags);
        break;
      case GadgetKind::ComboBox: made = ComboBoxGadget(d.number, d.x, d.y, d.w, d.h, d.flags); break;
      case GadgetKind::List: made = ListGadget(d.number, d.x, d.y, d.w, d.h, d.flags); break;
      case GadgetKind::Editor: made = EditorGadget(d.number, d.x, d.y, d.w, d.h, d.flags); break;
    }
    if (made && !text.empty() && (d.kind == GadgetKind::Spin || d.kind == GadgetKind::Editor))
      SetGadgetText(d.number, text);
    if (made && d.font != 0) SetGadgetFont(d.number, d.font);
    ok = ok && made;
  }
  return ok;
}

bool IsGadget(int number) { return FindGadget(number) != nullptr; }

int GadgetWindow(int number) {
  GadgetRec* g = FindGadget(number);
  return g ? g->window : 0;
}

void FreeGadget(int number) {
  auto it = S().gadgets.find(number);
  if (it == S().gadgets.end()) return;
  QPointer<QWidget> w = it->second.widget;
  S().gadgets.erase(it);
  if (w) {
    ProgramWrite guard;
    delete w.data();
  }
  // Gadgets on a freed panel or container go with it.
  PurgeDeadGadgets();
}

void SetGadgetText(int number, const std::string& text) {
  GadgetRec* g = FindGadget(number);
  if (!g) return;
  ProgramWrite guard;
  const QString t = QString::fromStdString(text);
  if (SetExtraGadgetText(*g, t)) return;
  QWidget* w = g->widget;
  if (auto* l = qobject_cast<QLabel*>(w)) l->setText(t);
  else if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(t);
  else if (auto* gb = qobject_cast<QGroupBox*>(w)) gb->setTitle(t);
  else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
    if (auto* label = qobject_cast<QLabel*>(b->property("k29label").value<QObject*>())) label->setText(t);
    else b->setText(t);
  }
}

std::string GetGadgetText(int number) {
  GadgetRec* g = FindGadget(number);
  if (!g) return std::string();
  std::string extra;
  if (GetExtraGadgetText(*g, &extra)) return extra;
  QWidget* w = g->widget;
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text().toStdString();
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text().toStdString();
  if (auto* gb = qobject_cast<QGroupBox*>(w)) return gb->title().toStdString();
  if (auto* b = qobject_cast<QAbstractButton*>(w)) {
    if (auto* label = qobject_cast<QLabel*>(b->property("k29label").value<QObject*>()))
      return label->text().toStdString();
    return b->text().toStdString();
  }
  return std::string();
}

void SetGadgetState(int number, int state) {
  GadgetRec* g = FindGadget(number);
  if (!g) return;
  ProgramWrite guard;
  if (SetExtraGadgetState(*g, number, state)) return;
  QWidget* w = g->widget;
  switch (g->kind) {
    case GadgetKind::Option: {
      auto* r = qobject_cast<QRadioButton*>(w);
      if (state != 0) {
        for (auto& [n, other] : S().gadgets) {
          if (n != number && other.kind == GadgetKind::Option && other.group == g->group &&
              other.window == g->window && other.widget) {
            qobject_cast<QRadioButton*>(other.widget.data())->setChecked(false);
          }
        }
      }
      r->setChecked(state != 0);
      break;
    }
    case GadgetKind::CheckBox:
      qobject_cast<QCheckBox*>(w)->setChecked(state != 0);
      break;
    case GadgetKind::Button:
      if (auto* b = qobject_cast<QPushButton*>(w); b && b->isCheckable()) b->setChecked(state != 0);
      break;
    case GadgetKind::ProgressBar: {
      auto* p = qobject_cast<QProgressBar*>(w);
      // Values beyond the range show a full (or empty) bar.
      p->setValue(std::clamp(state, p->minimum(), p->maximum()));
      g->state = state;
      break;
    }
    case GadgetKind::Image:
      g->image = state;
      ShowImageIn(*g);
      break;
    default:
      break;
  }
}

int GetGadgetState(int number) {
  GadgetRec* g = FindGadget(number);
  if (!g) return 0;
  int extra = 0;
  if (GetExtraGadgetState(*g, &extra)) return extra;
  QWidget* w = g->widget;
  switch (g->kind) {
    case GadgetKind::Option: return qobject_cast<QRadioButton*>(w)->isChecked() ? 1 : 0;
    case GadgetKind::CheckBox: return qobject_cast<QCheckBox*>(w)->isChecked() ? 1 : 0;
    case GadgetKind::Button: return qobject_cast<QPushButton*>(w)->isChecked() ? 1 : 0;
    case GadgetKind::ProgressBar: return g->state;
    case GadgetKind::Image: return g->image;
    default: return 0;
  }
}

void DisableGadget(int number, bool disabled) {
  if (GadgetRec* g = FindGadget(number)) g->widget->setEnabled(!disabled);
}

bool IsGadgetDisabled(int number) {
  GadgetRec* g = FindGadget(number);
  return g ? !g->widget->isEnabled() : false;
}

void HideGadget(int number, bool hidden) {
  if (GadgetRec* g = FindGadget(number)) g->widget->setVisible(!hidden);
}

bool IsGadgetHidden(int number) {
  GadgetRec* g = FindGadget(number);
  return g ? g->widget->isHidden() : false;
}

void ResizeGadget(int number, int x, int y, int w, int h) {
  if (GadgetRec* g = FindGadget(number)) g->widget->setGeometry(x, y, w, h);
}

int GadgetX(int number) {
  GadgetRec* g = FindGadget(number);
  return g ? g->widget->x() : 0;
}
int GadgetY(int number) {
  GadgetRec* g = FindGadget(number);
  return g ? g->widget->y() : 0;
}
int GadgetWidth(int number) {
  GadgetRec* g = FindGadget(number);
  return g ? g->widget->width() : 0;
}
int GadgetHeight(int number) {
  GadgetRec* g = FindGadget(number);
  return g ? g->widget->height() : 0;
}

void SetActiveGadget(int number) {
  GadgetRec* g = FindGadget(number);
  if (!g) return;
  ProgramWrite guard;
  if (!g->widget->hasFocus()) S().programFocus = number;
  g->widget->setFocus(Qt::OtherFocusReason);
}

void SetGadgetFont(int number, int font) {
  GadgetRec* g = FindGadget(number);
  auto it = S().fonts.find(font);
  if (!g || it == S().fonts.end()) return;
  g->widget->setFont(it->second);
  if (auto* label = qobject_cast<QLabel*>(g->widget->property("k29label").value<QObject*>()))
    label->setFont(it->second);
}

void SetGadgetToolTip(int number, const std::string& text) {
  if (GadgetRec* g = FindGadget(number)) g->widget->setToolTip(QString::fromStdString(text));
}

std::string GetGadgetToolTip(int number) {
  GadgetRec* g = FindGadget(number);
  return g ? g->widget->toolTip().toStdString() : std::string();
}

// ---- Control colours -------------------------------------------------------------

void SetControlColour(int gadget, uint32_t textColour, int32_t backColour) {
  S().colours[gadget] = ColourRec{textColour, backColour};
  ApplyColour(gadget);
}

uint32_t ButtonFaceColour() { return FromQColor(QApplication::palette().color(QPalette::Button)); }

// ---- Fonts ----------------------------------------------------------------------

bool LoadFont(int number, const std::string& name, int size, int style) {
  if (number <= 0 || size <= 0) return false;
  QFont f(QString::fromStdString(name));
  f.setPointSize(size);
  f.setBold(style & FontBold);
  f.setItalic(style & FontItalic);
  if (style & FontFixed) {
    f.setStyleHint(QFont::TypeWriter);
    f.setFixedPitch(true);
  }
  S().fonts[number] = f;
  return true;
}

bool IsFont(int number) { return S().fonts.count(number) != 0; }

// ---- Images ---------------------------------------------------------------------

bool CreateImage(int number, int w, int h, uint32_t fill) {
  if (number <= 0 || w <= 0 || h <= 0 || w > 16384 || h > 16384) return false;
  QImage image(w, h, QImage::Format_RGB32);
  if (image.isNull()) return false;
  image.fill(ToQColor(fill));
  ReleaseDrawingOn(number);
  S().images[number] = std::move(image);
  return true;
}

bool IsImage(int number) { return S().images.count(number) != 0; }

void FreeImage(int number) {
  ReleaseDrawingOn(number);
  S().images.erase(number);
}

bool CopyImage(int source, int target) {
  auto it = S().images.find(source);
  if (it == S().images.end() || target <= 0) return false;
  SettleImage(source);
  QImage copy = it->second.copy();
  ReleaseDrawingOn(target);
  S().images[target] = std::move(copy);
  return true;
}

int ImageWidth(int number) {
  auto it = S().images.find(number);
  return it == S().images.end() ? 0 : it->second.width();
}

int ImageHeight(int number) {
  auto it = S().images.find(number);
  return it == S().images.end() ? 0 : it->second.height();
}

bool SetImagePixels(int number, std::span<const uint32_t> pixels) {
  auto it = S().images.find(number);
  if (it == S().images.end()) return false;
  SettleImage(number);
  QImage& image = it->second;
  const size_t needed = static_cast<size_t>(image.width()) * static_cast<size_t>(image.height());
  if (pixels.size() < needed) return false;
  for (int y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const uint32_t c = pixels[static_cast<size_t>(y) * image.width() + x];
      row[x] = qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
    }
  }
  return true;
}

uint32_t ImagePixel(int number, int x, int y) {
  auto it = S().images.find(number);
  if (it == S().images.end() || !it->second.valid(x, y)) return 0;
  SettleImage(number);
  return FromQColor(it->second.pixelColor(x, y));
}

bool SaveImageBmp(int number, const std::string& path) {
  auto it = S().images.find(number);
  if (it == S().images.end()) return false;
  SettleImage(number);
  // 24 bits per pixel, as the original screen bitmaps.
  return it->second.convertToFormat(QImage::Format_RGB888).save(QString::fromStdString(path), "BMP");
}

bool SaveImagePng(int number, const std::string& path) {
  auto it = S().images.find(number);
  if (it == S().images.end()) return false;
  SettleImage(number);
  return it->second.save(QString::fromStdString(path), "PNG");
}

bool LoadImageFile(int number, const std::string& path) {
  QImage image(QString::fromStdString(path));
  if (image.isNull() || number <= 0) return false;
  ReleaseDrawingOn(number);
  S().images[number] = image.convertToFormat(QImage::Format_RGB32);
  return true;
}

void RefreshImageGadget(int gadget) {
  if (GadgetRec* g = FindGadget(gadget); g && g->kind == GadgetKind::Image) ShowImageIn(*g);
}

// ---- Status bars ----------------------------------------------------------------

bool CreateStatusBar(int number, int window) {
  WindowRec* win = FindWindow(window);
  if (!win || number <= 0) return false;
  S().statusBars.erase(number);
  auto* bar = new QStatusBar(win->widget);
  bar->setSizeGripEnabled(false);
  bar->setFixedHeight(22);
  bar->show();
  StatusRec rec;
  rec.bar = bar;
  rec.window = window;
  S().statusBars[number] = rec;
  LayoutWindow(*win, window);
  return true;
}

void AddStatusBarField(int number, int width) {
  auto it = S().statusBars.find(number);
  if (it == S().statusBars.end() || !it->second.bar) return;
  auto* label = new QLabel(it->second.bar);
  label->setFixedWidth(std::max(width, 1));
  label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  it->second.bar->addWidget(label);
  it->second.fields.push_back(label);
}

void SetStatusBarText(int number, int field, const std::string& text, int flags) {
  auto it = S().statusBars.find(number);
  if (it == S().statusBars.end() || !it->second.bar) return;
  if (field < 0 || field >= static_cast<int>(it->second.fields.size())) return;
  QLabel* label = it->second.fields[static_cast<size_t>(field)];
  label->setText(QString::fromStdString(text));
  label->setAlignment(AlignmentOf(flags));
}

std::string GetStatusBarText(int number, int field) {
  auto it = S().statusBars.find(number);
  if (it == S().statusBars.end() || !it->second.bar) return std::string();
  if (field < 0 || field >= static_cast<int>(it->second.fields.size())) return std::string();
  return it->second.fields[static_cast<size_t>(field)]->text().toStdString();
}

int StatusBarHeight(int number) {
  auto it = S().statusBars.find(number);
  return (it == S().statusBars.end() || !it->second.bar) ? 0 : it->second.bar->height();
}

// ---- Keyboard shortcuts ----------------------------------------------------------

void AddKeyboardShortcut(int window, int key, int eventNumber) {
  if (WindowRec* win = FindWindow(window)) win->shortcuts[key] = eventNumber;
}

void RemoveKeyboardShortcut(int window, int key) {
  if (WindowRec* win = FindWindow(window)) win->shortcuts.erase(key);
}

// ---- Window timers ---------------------------------------------------------------
//
// Each tick re-arms a single-shot Qt timer before it runs the callback. Re-arming
// gives the Qt timer a fresh identity, so the next tick can fire inside a nested wait
// that the callback opens; a periodic Qt timer would stay blocked until its own
// handler returned, which the program's nested loops never allow.

namespace detail {
TimerRec::~TimerRec() { delete qt; }
}  // namespace detail

namespace {

void FireTimer(const std::shared_ptr<TimerRec>& t) {
  if (t->stopped) return;
  t->qt->start(t->period);
  t->callback();
  if (t->stopped) return;
  // One return of the active wait per tick, after the callback.
  for (const QueuedEvent& q : S().queue) {
    if (q.number == TimerMessage && q.window == t->window && q.timer == t->id) return;
  }
  QueuedEvent e;
  e.number = TimerMessage;
  e.window = t->window;
  e.timer = t->id;
  Queue(e);
}

}  // namespace

void AddWindowTimer(int window, int id, int periodMs, TimerCallback callback) {
  if (!FindWindow(window) || !callback || periodMs <= 0) return;
  RemoveWindowTimer(window, id);
  auto t = std::make_shared<TimerRec>();
  t->window = window;
  t->id = id;
  t->period = periodMs;
  t->callback = callback;
  t->qt = new QTimer;
  t->qt->setSingleShot(true);
  t->qt->setTimerType(Qt::PreciseTimer);
  std::weak_ptr<TimerRec> weak = t;
  QObject::connect(t->qt, &QTimer::timeout, [weak] {
    if (auto locked = weak.lock()) FireTimer(locked);
  });
  t->qt->start(periodMs);
  S().timers[{window, id}] = t;
}

void RemoveWindowTimer(int window, int id) {
  auto it = S().timers.find({window, id});
  if (it == S().timers.end()) return;
  std::shared_ptr<TimerRec> t = it->second;
  S().timers.erase(it);
  t->stopped = true;
  t->qt->stop();
  // The Qt timer may be the one whose handler is running now: it is parked and
  // deleted at the end instead of here.
  S().retiredTimers.push_back(t);
  for (auto q = S().queue.begin(); q != S().queue.end();) {
    if (q->number == TimerMessage && q->window == window && q->timer == id) q = S().queue.erase(q);
    else ++q;
  }
}

bool IsWindowTimer(int window, int id) { return S().timers.count({window, id}) != 0; }

}  // namespace plat
