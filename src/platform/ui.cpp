// The windowing layer on Qt 6 Widgets: its shared state, start-up and the event queue.
//
// The program waits for its events itself (WaitEvent), one at a time, from one queue
// that every window feeds. Qt's own event loop only runs inside that wait (and inside
// message boxes and file dialogs), so the program's code never runs inside a Qt
// handler except for timer callbacks, which run inside whatever wait is active, so
// a tick can come while a box or a nested window loop waits.
#include "platform/ui.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QStyleFactory>
#include <QTimer>
#include <QWheelEvent>

#include <clocale>
#include <cstdlib>
#include <vector>

#include "platform/layer_hooks.h"
#include "platform/readable_text.h"
#include "platform/toolkit_environment.h"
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

void Queue(const QueuedEvent& e) {
  S().queue.push_back(e);
  S().queue.back().pointer = S().inputPointer;
}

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

// The user gives string field `gadget` the focus: a click into it (whatever focus it had before:
// the one a window's showing or activation gives, the program's own) or Tab. A field flagged
// EmptiedOnFocus is emptied now; its FocusGained event follows in the queue.
void UserTakesField(int gadget) {
  GadgetRec* g = FindGadget(gadget);
  if (!g || g->kind != GadgetKind::String || !g->widget->isEnabled()) return;
  S().usersField = g->widget;
  if (g->emptiedOnFocus) {
    ProgramWrite guard;
    if (auto* e = qobject_cast<QLineEdit*>(g->widget.data())) e->clear();
  }
  QueueGadget(gadget, FocusGained);
}

// Sees every key and mouse event before the widgets do: the order of the user's input,
// keyboard shortcuts of the active window, right and double clicks and focus of gadgets.
class EventFilter : public QObject {
 protected:
  bool eventFilter(QObject* obj, QEvent* ev) override {
    // The window system delivers input to a window before any widget sees it: there it keeps
    // its place in the order of input.
    if (obj->isWindowType() && IsOrderedInput(ev)) {
      auto* window = static_cast<QWindow*>(obj);
      if (HoldInput(window, ev) || GiveAtOnce(window, ev)) return true;
      NoteInputDelivered(window, ev);
    }
    // The window system's activation of one of the program's windows, in its place among the input.
    if (obj->isWindowType() && ev->type() == QEvent::FocusIn && ev->spontaneous())
      NoteWindowSystemActivation(static_cast<QWindow*>(obj));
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
        const int gadget = GadgetOfWidget(obj);
        GadgetRec* g = gadget != 0 ? FindGadget(gadget) : nullptr;
        if (!g || !g->widget->isEnabled()) break;
        NotePointer(g->widget, me);
        if (me->button() == Qt::LeftButton && ev->type() == QEvent::MouseButtonPress && S().usersField != g->widget)
          UserTakesField(gadget);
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
        const int gadget = GadgetOfWidget(obj);
        if (gadget == 0) break;
        GadgetRec* g = FindGadget(gadget);
        if (!g || !g->widget->isEnabled()) break;
        NotePointer(g->widget, me);
        if (g->kind == GadgetKind::Image) QueueRawMouse(gadget, *g, me);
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
      case QEvent::Paint: {
        // Only while a test counts what is repainted.
        if (!LHooks().countGadgetPaints) break;
        const int gadget = GadgetOfWidget(obj);
        if (gadget == 0) break;
        const QRect r = static_cast<QPaintEvent*>(ev)->rect();
        test::GadgetPaints& p = LHooks().gadgetPaints[gadget];
        ++p.count;
        p.x = r.x();
        p.y = r.y();
        p.w = r.width();
        p.h = r.height();
        break;
      }
      case QEvent::FocusIn: {
        const int gadget = GadgetOfWidget(obj);
        if (gadget == 0 || S().programWrite) break;
        // Tab and Shift+Tab are the user's; a click is taken at its press, whatever focus the
        // field had before. The focus a window's showing or activation gives, the one a popup
        // gives back and the program's own are none of the user's.
        switch (static_cast<QFocusEvent*>(ev)->reason()) {
          case Qt::TabFocusReason:
          case Qt::BacktabFocusReason:
          case Qt::ShortcutFocusReason: UserTakesField(gadget); break;
          default: break;
        }
        break;
      }
      case QEvent::FocusOut: {
        // A field keeps being the user's while a popup menu borrows the focus; leaving it
        // otherwise (another field, another window) makes the next click into it a first one.
        if (obj == S().usersField && static_cast<QFocusEvent*>(ev)->reason() != Qt::PopupFocusReason)
          S().usersField = nullptr;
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

}  // namespace

namespace detail {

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

// The toolkit's own messages (warnings of its plugins, of a file it could not open) reach
// standard error as every other line of the program does: one line of readable text, in the
// form the toolkit gives them (QT_MESSAGE_PATTERN applies). They may quote names from outside.
// The headless platform plugin reports that it cannot raise windows on every activation; that
// notice says nothing about the program.
// While the toolkit starts they are held, and its fatal message (no display it can
// connect to) ends the program with the program's own line instead of an abort.
void FilterToolkitMessages(QtMsgType type, const QMessageLogContext& context, const QString& msg) {
  if (msg.contains("does not support raise()")) return;
  const QByteArray line = qFormatLogMessage(type, context, msg).toUtf8();
  const std::string_view text(line.constData(), static_cast<std::size_t>(line.size()));
  if (ToolkitStarting()) {
    HoldToolkitMessage(msg.toStdString(), std::string(text));
    if (type == QtFatalMsg) ToolkitGaveUp();
    return;
  }
  WriteErrorLine(text);
}

}  // namespace

void InitToolkit(int& argc, char** argv) {
  if (QApplication::instance()) return;
  // Without a display it can open the toolkit would abort with advice that points the
  // wrong way. The runtime folder is given only afterwards: a Wayland compositor's socket
  // is looked for in the user's own.
  std::vector<std::string> args;
  for (int k = 1; argv && k < argc; ++k) args.emplace_back(argv[k] ? argv[k] : "");
  const DisplayEnvironment env = CurrentDisplayEnvironment();
  if (const std::string missing = MissingDisplayLine(env, args); !missing.empty()) {
    WriteErrorLine(missing);
    std::exit(1);
  }
  // Made readable already, with the command it advises as it is typed.
  if (const std::string unusable = UnusableDisplayLine(env, args, SystemDisplayProbes(args)); !unusable.empty()) {
    WriteReadableErrorLine(unusable);
    std::exit(1);
  }
  GiveToolkitRuntimeFolder();
  qInstallMessageHandler(FilterToolkitMessages);
  BeginToolkitStart(args);
  auto* app = new QApplication(argc, argv);
  EndToolkitStart();
  ReleaseProbedDisplay();
  // The toolkit has switched the process to the user's locale; numbers are printed
  // and read with a point in every locale (files, lines to the ECU, window texts).
  std::setlocale(LC_NUMERIC, "C");
  QApplication::setStyle(NewGadgetStyle());
  // A light beige button face and window background for every window.
  QPalette pal = QApplication::palette();
  pal.setColor(QPalette::Window, QColor(236, 233, 216));
  pal.setColor(QPalette::Button, QColor(236, 233, 216));
  QApplication::setPalette(pal);
  // Menus, status bars, boxes and drawings that choose no font; gadgets have their own
  // default font (DefaultGadgetFont).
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
  ForgetTextFits();
  S().colours.clear();
  S().statusBars.clear();
  S().activeWindow = 0;
  S().gadgetListWindow = 0;
  S().gadgetLists.clear();
  S().fakeMouse = false;
  S().fakeLeftDown = false;
  S().usersField = nullptr;
  S().heldInput.clear();
  S().inputPointer = PointerState{};
  S().eventPointer = PointerState{};
  S().keyWindow = nullptr;
  S().modalTookInput = false;
}

// ---- Events ---------------------------------------------------------------------

namespace {

bool TakeQueued() {
  RunWaitHooks();
  ReleaseHeldInput();
  if (S().queue.empty()) return false;
  S().last = S().queue.front();
  S().queue.pop_front();
  S().eventPointer = S().last.pointer;
  return true;
}

}  // namespace

int WaitEvent() {
  WaitScope waiting(WaitKind::Program);
  for (;;) {
    if (TakeQueued()) return S().last.number;
    QCoreApplication::sendPostedEvents();
    if (TakeQueued()) return S().last.number;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
  }
}

int PollEvent() {
  WaitScope waiting(WaitKind::Program);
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

}  // namespace plat
