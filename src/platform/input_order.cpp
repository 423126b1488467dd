// The user's input reaches the program in the order it came, one event at a time.
//
// The window system may deliver a whole burst at once: keys typed and clicks made while the
// program was busy. Were the toolkit to hand them all to the widgets at once, a key would land
// in a field before the program had taken the click that readies it, or a box that a Return
// opens would never see the keys typed after that Return. So every input event (mouse presses,
// releases, moves, double clicks, the wheel, keys and their releases, a window's close request)
// is taken at the window it was delivered to, before any widget sees it, and kept while
// - earlier input is still kept (the order holds),
// - the program runs its own code (no wait is active, or a timer callback runs), or
// - the program waits for its next event but has not yet taken every event the input before
//   raised.
// A window system's activation of a window keeps its place among them too: the keys after it go
// to that window, those before it to where they were typed.
//
// The toolkit itself never blocks a window: the message boxes and file dialogs the program opens
// are no modal windows of the toolkit's (which would drop the keys the window system still
// delivers to the window beneath before the box has the keyboard). This layer blocks instead, in
// the order of input: while a box is open, a key goes to the box, whichever window it was
// delivered to; a click, wheel or close request on one of the program's windows does nothing but
// bring the box forward, as a window a box disables.
//
// A message box, file dialog or popup menu that is open takes the input it is given, one event
// per turn of its loop. Kept input is given to the toolkit when the waiting loop may take it: at
// the program's next wait once its queue is empty, or inside the box, dialog or menu that opened
// meanwhile. Each event goes to the window it was delivered to, with the position it carried
// there (the toolkit then finds the widget under it and gives the focus a click gives; a click
// asks for its window's activation in its turn); a key goes to the box, dialog or menu open now,
// else to the window that has the keyboard in the order of input: the one clicked last, or the
// one the window system or the program activated since.
#include <QApplication>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>

#include "platform/ui_internal.h"

namespace plat::detail {

QWidget* OpenBox() {
  // A box a dialog opens of its own (a file dialog's warning) is the toolkit's modal window.
  if (QWidget* own = QApplication::activeModalWidget(); own != nullptr && own->isVisible()) return own;
  const auto& open = S().openDialogs;
  for (auto it = open.rbegin(); it != open.rend(); ++it) {
    if (!it->isNull() && (*it)->isVisible()) return it->data();
  }
  return nullptr;
}

bool IsProgramWindow(const QWindow* window) {
  if (window == nullptr) return false;
  for (const auto& [number, rec] : S().windows) {
    if (rec.widget && rec.widget->windowHandle() == window) return true;
  }
  return false;
}

bool BlockedByBox(const QWindow* window) { return IsProgramWindow(window) && OpenBox() != nullptr; }

namespace {

// Whether the loop that runs now may take input now.
bool InputMayPass() {
  if (S().waits.empty()) return false;
  const WaitFrame& w = S().waits.back();
  switch (w.kind) {
    case WaitKind::Program: return S().queue.empty();
    // One event per turn of its loop, so that what an event starts there (a file dialog reading
    // the folder a typed path names) is done before the next.
    case WaitKind::Modal: return w.modal && w.modal->isVisible() && !S().modalTookInput;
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

// An event reaches the box, dialog or menu that waits now: the next one waits for its loop's next
// turn.
void NoteModalTurnTaken() {
  if (S().waits.empty() || S().waits.back().kind != WaitKind::Modal || S().modalTookInput) return;
  S().modalTookInput = true;
  QTimer::singleShot(0, [] {
    S().modalTookInput = false;
    ReleaseHeldInput();
  });
}

QWindow* WindowOf(QWidget* widget) { return widget != nullptr ? widget->windowHandle() : nullptr; }

// Where a key goes: the popup menu or the box or dialog open now, else the window that has the
// keyboard in the order of input, else where the window system delivered it.
QWindow* KeyTarget(QWindow* deliveredTo) {
  if (QWindow* popup = WindowOf(QApplication::activePopupWidget())) return popup;
  if (QWindow* box = WindowOf(OpenBox())) return box;
  if (QWindow* w = S().keyWindow; w != nullptr && w->isVisible()) return w;
  if (QWindow* focus = QGuiApplication::focusWindow()) return focus;
  return deliveredTo;
}

bool IsKey(const QEvent* ev) { return ev->type() == QEvent::KeyPress || ev->type() == QEvent::KeyRelease; }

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
  if (IsKey(ev)) {
    h.key.reset(static_cast<const QKeyEvent*>(ev)->clone());
    return h;
  }
  // A close request or a window system's activation: the window is all it carries.
  if (h.type == QEvent::Close || h.type == QEvent::FocusIn) return h;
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
  } else if (h.type == QEvent::Close) {
    return std::make_unique<QCloseEvent>();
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

// Whether a press lies over none of the popup menus open now.
bool OutsidePopups(const QPointF& global) {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->isVisible() && w->windowType() == Qt::Popup && w->frameGeometry().contains(global.toPoint())) return false;
  }
  return true;
}

bool IsMouse(const QEvent* ev) {
  switch (ev->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: return true;
    default: return false;
  }
}

// A mouse event as `window` would have had it at the same point of the screen.
std::unique_ptr<QMouseEvent> MouseEventAt(QWindow* window, const QMouseEvent* me) {
  const QPointF local = window->mapFromGlobal(me->globalPosition());
  auto there = std::make_unique<QMouseEvent>(me->type(), local, local, me->globalPosition(), me->button(),
                                             me->buttons(), me->modifiers());
  there->setTimestamp(me->timestamp());
  return there;
}

// Whether `ev` is a press outside every popup menu open now, which closes them.
bool ClosesPopup(const QEvent* ev) {
  return IsPress(ev) && QApplication::activePopupWidget() != nullptr &&
         OutsidePopups(static_cast<const QSinglePointEvent*>(ev)->globalPosition());
}

// The window the open popup menu belongs to: the one of its menu bar, else the one the popup was
// opened for (the window that has the keyboard).
QWindow* PopupOwnerWindow() {
  const QWidget* popup = QApplication::activePopupWidget();
  while (popup != nullptr && popup->parentWidget() != nullptr && popup->parentWidget()->windowType() == Qt::Popup)
    popup = popup->parentWidget();
  if (popup != nullptr && popup->parentWidget() != nullptr) return WindowOf(popup->parentWidget()->window());
  return S().keyWindow;
}

// Gives one event to the toolkit at `window` (where the window system delivered it, or where
// its turn sends it), as the layer's rule for it says. True when it reached the toolkit.
bool Give(QWindow* window, QEvent* ev) {
  if (ev->type() == QEvent::FocusIn) {
    // A window system's activation in its turn: the keys after it go to that window.
    if (window != nullptr && window->isVisible()) S().keyWindow = window;
    return false;
  }
  if (IsMouse(ev) && (window == nullptr || !window->isVisible())) {
    // A mouse event for a window gone meanwhile (a popup menu that held the pointer and has
    // closed) goes to the program's window now under it.
    const auto* me = static_cast<const QMouseEvent*>(ev);
    QWindow* under = QGuiApplication::topLevelAt(me->globalPosition().toPoint());
    if (under == nullptr || !IsProgramWindow(under)) return false;
    return Give(under, MouseEventAt(under, me).get());
  }
  if (IsKey(ev)) {
    // Also a key whose window has closed meanwhile.
    window = KeyTarget(window);
  } else if (window == nullptr) {
    return false;
  } else if (BlockedByBox(window)) {
    // A window a box blocks takes no click, wheel or close: the box comes forward instead.
    if (IsPress(ev)) KeepDialogsOnTop();
    return false;
  }
  if (window == nullptr) return false;
  // A press outside the popup menus open now closes them (the window system gives it to the
  // popup, which holds the pointer). Made over another of the program's windows than the one the
  // menu was opened in, it then acts there too: the click of a user who has left the menu for
  // that window.
  const bool closesPopup = ClosesPopup(ev);
  QWindow* menuWindow = closesPopup ? PopupOwnerWindow() : nullptr;
  const bool releasing = S().releasingInput;
  S().releasingInput = true;
  QCoreApplication::sendEvent(window, ev);
  if (closesPopup && QApplication::activePopupWidget() == nullptr) {
    const QPointF global = static_cast<const QSinglePointEvent*>(ev)->globalPosition();
    QWindow* under = QGuiApplication::topLevelAt(global.toPoint());
    if (under != nullptr && under != menuWindow && IsProgramWindow(under)) {
      QCoreApplication::sendEvent(under, MouseEventAt(under, static_cast<const QMouseEvent*>(ev)).get());
    }
  }
  S().releasingInput = releasing;
  return true;
}

void ReleaseOne() {
  HeldInput h = std::move(S().heldInput.front());
  S().heldInput.pop_front();
  NoteModalTurnTaken();
  if (h.type == QEvent::FocusIn) {
    QFocusEvent activation(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    Give(h.window, &activation);
    return;
  }
  const std::unique_ptr<QEvent> ev = Remade(h);
  Give(h.window, ev.get());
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
    // The window system's close request (a window manager's close button); the program's own
    // closes are no input.
    case QEvent::Close: return ev->spontaneous();
    default: return false;
  }
}

bool GiveAtOnce(QWindow* window, QEvent* ev) {
  if (S().releasingInput) return false;
  const bool ownRule = BlockedByBox(window) || (IsKey(ev) && KeyTarget(window) != window) || ClosesPopup(ev);
  if (!ownRule) return false;
  Give(window, ev);
  return true;
}

void NoteWindowSystemActivation(QWindow* window) {
  if (!IsProgramWindow(window)) return;
  if (S().heldInput.empty()) {
    S().keyWindow = window;
    return;
  }
  HeldInput marker;
  marker.window = window;
  marker.type = QEvent::FocusIn;
  S().heldInput.push_back(std::move(marker));
  PostReleaseStep();
}

bool HoldInput(QWindow* window, QEvent* ev) {
  if (S().releasingInput) return false;
  if (S().heldInput.empty() && InputMayPass()) {
    NoteModalTurnTaken();
    return false;
  }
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
  // last ends up active.
  if (S().releasingInput && window != QGuiApplication::focusWindow() &&
      !(window->flags() & Qt::WindowDoesNotAcceptFocus))
    window->requestActivate();
}

void NoteWindowActivated(QWidget* top) { S().keyWindow = WindowOf(top); }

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
