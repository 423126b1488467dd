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

// Whether a field's focus is the user's: a click into it, Tab or Shift+Tab (or a shortcut
// that names it). A click into a field of a window that is not active gives the field its
// focus only when the window is activated, with the activation's reason: `clickedInto` says
// that the left button was pressed on the field while it lacked the focus. The focus a
// window's field gets when the window is shown or activated otherwise, when a popup menu
// closes, or when the program gives it, is none of the user's.
bool IsUsersFocus(Qt::FocusReason reason, bool clickedInto) {
  switch (reason) {
    case Qt::MouseFocusReason:
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason: return true;
    case Qt::ActiveWindowFocusReason: return clickedInto;
    default: return false;
  }
}

// A left press on a string field that lacks the focus (its window is not active) is noted for
// the focus that the window's activation then brings it; a press anywhere else forgets it.
// The press reaches the filter after the toolkit gave the focus of an active window.
void NoteFieldPress(const QObject* obj, int gadget, const GadgetRec* g) {
  // The window system's window sees the press before the widget it lands on.
  if (!obj->isWidgetType()) return;
  const bool field = g != nullptr && g->kind == GadgetKind::String && g->widget->isEnabled();
  S().pressedField = field && !g->widget->hasFocus() ? gadget : 0;
}

// Whether an event waits in the queue that may move the focus or ready a field for a value
// (a click, a shortcut key, a button, a window's close), or a key held already. A key typed
// meanwhile waits for it: one by one the program would have handled that event first (a
// click into a map readies the input field, Return commits and empties it), and the key
// would have reached the field that holds the focus afterwards.
bool KeyMustWait() {
  if (S().givingHeldKey) return false;
  for (const QueuedEvent& e : S().queue) {
    switch (e.number) {
      case HeldKeyMessage:
      case MenuEvent:
      case CloseEvent:
      case LeftButtonDownMessage:
      case LeftDoubleClickMessage:
      case RightButtonDownMessage: return true;
      case GadgetEvent:
        if (e.type != FieldChange && e.type != FocusGained) return true;
        break;
      default: break;
    }
  }
  return false;
}

void HoldKey(const QKeyEvent& key) {
  QueuedEvent e;
  e.number = HeldKeyMessage;
  e.heldKey.reset(static_cast<QKeyEvent*>(key.clone()));
  Queue(e);
}

// Gives the held keys at the front of the queue to the widget that holds the focus now, as
// if they had been typed now; what they raise comes before the events queued after them.
void GiveHeldKeys() {
  while (!S().queue.empty() && S().queue.front().number == HeldKeyMessage) {
    const std::shared_ptr<QKeyEvent> key = std::move(S().queue.front().heldKey);
    S().queue.pop_front();
    QWidget* target = QApplication::focusWidget();
    if (target == nullptr || WindowOfWidget(target) == 0) continue;
    std::deque<QueuedEvent> later;
    later.swap(S().queue);
    S().givingHeldKey = true;
    QCoreApplication::sendEvent(target, key.get());
    S().givingHeldKey = false;
    for (const QueuedEvent& e : later) S().queue.push_back(e);
  }
}

// Sees every key and mouse event before the widgets do: keyboard shortcuts of the
// active window, right and double clicks and focus of gadgets; keys typed while an event
// that may move the focus waits are held until the program has taken it.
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
        if (KeyMustWait()) {
          HoldKey(*static_cast<QKeyEvent*>(ev));
          return true;
        }
        break;
      }
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick: {
        auto* me = static_cast<QMouseEvent*>(ev);
        if (me->button() == Qt::LeftButton) S().fakeLeftDown = true;
        const int gadget = GadgetOfWidget(obj);
        GadgetRec* g = gadget != 0 ? FindGadget(gadget) : nullptr;
        if (me->button() == Qt::LeftButton && ev->type() == QEvent::MouseButtonPress) NoteFieldPress(obj, gadget, g);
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
        const bool users = IsUsersFocus(static_cast<QFocusEvent*>(ev)->reason(), S().pressedField == gadget);
        S().pressedField = 0;
        // The focus the program itself gave this field may arrive late, when its window is
        // activated; it is no user event (its reason says so).
        if (S().programFocus == gadget) S().programFocus = 0;
        if (!users) break;
        GadgetRec* g = FindGadget(gadget);
        if (!g || g->kind != GadgetKind::String) break;
        // Emptied now, before the keys typed after the click or Tab reach the field: the
        // queued event comes too late for that when keys arrive together with it.
        if (g->emptiedOnFocus) {
          ProgramWrite guard;
          if (auto* e = qobject_cast<QLineEdit*>(g->widget.data())) e->clear();
        }
        QueueGadget(gadget, FocusGained);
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
  S().programFocus = 0;
  S().pressedField = 0;
}

// ---- Events ---------------------------------------------------------------------

namespace {

bool TakeQueued() {
  RunWaitHooks();
  GiveHeldKeys();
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

}  // namespace plat
