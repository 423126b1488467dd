// Keyboard shortcuts and window timers.
#include <QKeyEvent>
#include <QTimer>

#include <memory>

#include "platform/layer_hooks.h"
#include "platform/ui.h"
#include "platform/ui_internal.h"

namespace plat {

using namespace detail;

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
      case Qt::Key_Home: code = KeyHome; break;
      case Qt::Key_End: code = KeyEnd; break;
      case Qt::Key_Plus: code = (ke->modifiers() & Qt::KeypadModifier) ? KeyPadAdd : 0xBB; break;
      case Qt::Key_Minus: code = (ke->modifiers() & Qt::KeypadModifier) ? KeyPadSubtract : 0xBD; break;
      case Qt::Key_Comma: code = KeyComma; break;
      case Qt::Key_Period: code = KeyPeriod; break;
      case Qt::Key_Space: code = KeySpace; break;
      case Qt::Key_Tab: code = KeyTab; break;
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

}  // namespace detail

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
  // A tick that falls into a paint of a busy program is dropped, as the busy program
  // would not have seen it either.
  if (S().paintingOnly > 0) return;
  {
    // The program's own code runs: the user's input waits until it waits again.
    WaitScope busy(WaitKind::Busy);
    t->callback();
  }
  ++LHooks().timerTicks[t->window];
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
