// The user's input reaches the program in the order it came, one event at a time.
//
// The window system may deliver a whole burst at once: keys typed and clicks made while the
// program was busy. Were the toolkit to hand them all to the widgets at once, a key would land
// in a field before the program had taken the click that readies it, or a box that a Return
// opens would never see the keys typed after that Return. So every input event (mouse presses,
// releases, moves, double clicks, the wheel, keys and their releases) is taken at the window it
// was delivered to, before any widget sees it, and kept while
// - earlier input is still kept (the order holds),
// - the program runs its own code (no wait is active, or a timer callback runs), or
// - the program waits for its next event but has not yet taken every event the input before
//   raised.
// A message box, file dialog or popup menu that is open takes the input it is given at once.
// Kept input is given to the toolkit when the waiting loop may take it: at the program's next
// wait once its queue is empty, or inside the box, dialog or menu that opened meanwhile. Each
// event goes to the window it was delivered to, with the position it carried there (the toolkit
// then finds the widget under it and gives the focus a click gives; a click asks for its window's
// activation in its turn); a key goes to the box, dialog or menu open now, else to the window
// the clicks before it went into or the program activated last.
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>

#include "platform/ui_internal.h"

namespace plat::detail {

namespace {

// Whether the loop that runs now may take input now.
bool InputMayPass() {
  if (S().waits.empty()) return false;
  const WaitFrame& w = S().waits.back();
  switch (w.kind) {
    case WaitKind::Program: return S().queue.empty();
    case WaitKind::Modal: return w.modal && w.modal->isVisible();
    case WaitKind::Busy: return false;
  }
  return false;
}

// Gives the kept input another chance from whatever loop runs next.
void PostReleaseStep() {
  if (S().heldInput.empty() || S().releaseStepPosted) return;
  S().releaseStepPosted = true;
  QTimer::singleShot(0, [] {
    S().releaseStepPosted = false;
    ReleaseHeldInput();
  });
}

QWindow* WindowOf(QWidget* widget) { return widget != nullptr ? widget->windowHandle() : nullptr; }

// Where a kept key goes: the popup menu or the box or dialog open now, else the window the input
// before it clicked into or the program activated, else where the window system delivered it.
QWindow* KeyTarget(QWindow* deliveredTo) {
  if (QWindow* popup = WindowOf(QApplication::activePopupWidget())) return popup;
  if (QWindow* modal = WindowOf(QApplication::activeModalWidget())) return modal;
  if (QWindow* w = S().keyWindow; w != nullptr && w->isVisible()) return w;
  if (QWindow* focus = QGuiApplication::focusWindow()) return focus;
  return deliveredTo;
}

bool IsPress(const QEvent* ev) {
  return ev->type() == QEvent::MouseButtonPress || ev->type() == QEvent::MouseButtonDblClick;
}

// A mouse press the window system's double click follows: the toolkit's window notes the widget
// under it for the release but gives it to none.
class ReplayedMouseEvent : public QMouseEvent {
 public:
  using QMouseEvent::QMouseEvent;
  void MarkMadeDoubleClick() { m_doubleClick = 1; }
};

HeldInput Kept(QWindow* window, const QEvent* ev) {
  HeldInput h;
  h.window = window;
  h.type = ev->type();
  if (h.type == QEvent::KeyPress || h.type == QEvent::KeyRelease) {
    h.key.reset(static_cast<const QKeyEvent*>(ev)->clone());
    return h;
  }
  const auto* pe = static_cast<const QSinglePointEvent*>(ev);
  h.local = pe->position();
  h.scene = pe->scenePosition();
  h.global = pe->globalPosition();
  h.button = pe->button();
  h.buttons = pe->buttons();
  h.modifiers = pe->modifiers();
  h.timestamp = pe->timestamp();
  if (h.type == QEvent::Wheel) {
    const auto* we = static_cast<const QWheelEvent*>(ev);
    h.pixelDelta = we->pixelDelta();
    h.angleDelta = we->angleDelta();
    h.inverted = we->inverted();
  } else {
    h.madeDoubleClick = (static_cast<const QMouseEvent*>(ev)->flags() & Qt::MouseEventCreatedDoubleClick) != 0;
  }
  return h;
}

// The event again, as the window system delivered it.
std::unique_ptr<QEvent> Remade(const HeldInput& h) {
  std::unique_ptr<QInputEvent> ev;
  if (h.key) {
    ev.reset(h.key->clone());
  } else if (h.type == QEvent::Wheel) {
    ev = std::make_unique<QWheelEvent>(h.local, h.global, h.pixelDelta, h.angleDelta, h.buttons, h.modifiers,
                                       Qt::NoScrollPhase, h.inverted);
  } else {
    auto me = std::make_unique<ReplayedMouseEvent>(h.type, h.local, h.scene, h.global, h.button, h.buttons,
                                                   h.modifiers);
    if (h.madeDoubleClick) me->MarkMadeDoubleClick();
    ev = std::move(me);
  }
  ev->setTimestamp(h.timestamp);
  return ev;
}

void ReleaseOne() {
  HeldInput h = std::move(S().heldInput.front());
  S().heldInput.pop_front();
  QWindow* target = h.key ? KeyTarget(h.window) : h.window.data();
  if (target == nullptr) return;
  const std::unique_ptr<QEvent> ev = Remade(h);
  const bool releasing = S().releasingInput;
  S().releasingInput = true;
  QCoreApplication::sendEvent(target, ev.get());
  S().releasingInput = releasing;
}

}  // namespace

bool IsOrderedInput(const QEvent* ev) {
  switch (ev->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease: return true;
    default: return false;
  }
}

bool HoldInput(QWindow* window, QEvent* ev) {
  if (S().releasingInput) return false;
  if (S().heldInput.empty() && InputMayPass()) return false;
  auto& held = S().heldInput;
  // A move after a kept move of the same buttons only needs its own position.
  if (ev->type() == QEvent::MouseMove && !held.empty() && held.back().window == window &&
      held.back().type == QEvent::MouseMove &&
      held.back().buttons == static_cast<const QMouseEvent*>(ev)->buttons()) {
    held.back() = Kept(window, ev);
    return true;
  }
  held.push_back(Kept(window, ev));
  PostReleaseStep();
  return true;
}

void ReleaseHeldInput() {
  while (!S().heldInput.empty() && InputMayPass()) ReleaseOne();
}

void NoteInputDelivered(QWindow* window, const QEvent* ev) {
  // A popup menu borrows the pointer for a moment; the window beneath keeps what it had.
  if (!IsPress(ev) || window->type() == Qt::Popup || window->type() == Qt::ToolTip) return;
  if (S().usersField && WindowOf(S().usersField->window()) != window) S().usersField = nullptr;
  S().keyWindow = window;
  // The window system asks for a clicked window's activation when it reads the click; one that
  // waited for its turn asks again now, after the clicks before it, so that the window clicked
  // last ends up active. A window a box blocks stays as it is.
  const QWidget* modal = QApplication::activeModalWidget();
  const bool blocked = modal != nullptr && WindowOf(modal->window()) != window;
  if (S().releasingInput && window != QGuiApplication::focusWindow() && !blocked &&
      !(window->flags() & Qt::WindowDoesNotAcceptFocus))
    window->requestActivate();
}

void NoteWindowActivated(QWidget* top, bool byProgram) {
  if (byProgram || S().heldInput.empty()) S().keyWindow = WindowOf(top);
}

bool LeftReleasePending() {
  for (const HeldInput& h : S().heldInput) {
    if (h.type == QEvent::MouseButtonRelease && h.button == Qt::LeftButton) return true;
  }
  for (const QueuedEvent& e : S().queue) {
    if (e.number == LeftButtonUpMessage) return true;
  }
  return false;
}

WaitScope::WaitScope(WaitKind kind, QWidget* modal) {
  S().waits.push_back(WaitFrame{kind, modal});
  PostReleaseStep();
}

WaitScope::~WaitScope() {
  S().waits.pop_back();
  PostReleaseStep();
}

void NotePointer(QWidget* widget, const QMouseEvent* me) {
  S().inputPointer.widget = widget;
  S().inputPointer.local = me->position();
  S().inputPointer.leftDown = (me->buttons() & Qt::LeftButton) != 0;
}

}  // namespace plat::detail
