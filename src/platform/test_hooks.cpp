// Test hooks: drive the layer as a user would and replace the host's answers.
#include "platform/test_hooks.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QClipboard>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>

#include "platform/dialogs_hooks.h"
#include "platform/host_hooks.h"
#include "platform/layer_hooks.h"
#include "platform/ui_internal.h"

namespace plat {

namespace detail {

// Counts down every hook by one per call and runs those that have reached zero. A hook added with
// afterWaits 2 is skipped by two calls and runs in the third; one added with 0 runs in the next
// call. Each runs once.
void RunWaitHooks() {
  auto& hooks = S().waitHooks;
  if (hooks.empty()) return;
  // Due hooks leave the list before any of them runs. A hook may call AtWait, which grows the same
  // vector and would invalidate the loop's iterator, and a hook that comes back here through a
  // nested wait must not find itself still listed.
  std::vector<void (*)()> due;
  for (auto it = hooks.begin(); it != hooks.end();) {
    if (it->afterWaits <= 0) {
      due.push_back(it->fn);
      it = hooks.erase(it);
    } else {
      --it->afterWaits;
      ++it;
    }
  }
  for (auto fn : due) fn();
}

}  // namespace detail

namespace test {

using namespace plat::detail;

namespace {

// The buttons held after a mouse event of `type` with `button`, as the pointing device has
// them; the device's state follows.
Qt::MouseButtons ButtonsAfter(QEvent::Type type, Qt::MouseButton button) {
  // Only the left button is remembered between events. With left held, a right press reports left
  // and right together, but the next move reports left alone.
  Qt::MouseButtons held = S().fakeLeftDown ? Qt::LeftButton : Qt::NoButton;
  if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) held |= button;
  if (type == QEvent::MouseButtonRelease) held &= ~Qt::MouseButtons(button);
  S().fakeLeftDown = (held & Qt::LeftButton) != 0;
  return held;
}

// The text stays empty for keys that insert nothing, such as arrows and function keys.
struct KeyParts {
  int qtKey = 0;
  QString text;
  Qt::KeyboardModifiers mods;
};

// The toolkit's key, text and modifiers of a key code with modifiers; false for a key the
// hooks do not type.
bool KeyPartsOf(int key, KeyParts* k) {
  // The modifiers lie above the low 16 bits, so the ranges below compare the bare code while the
  // Mod tests use the whole key.
  const int code = key & 0xFFFF;
  if (code >= 'A' && code <= 'Z') {
    k->qtKey = Qt::Key_A + (code - 'A');
    // Letter codes are upper case; adding 32 gives the small letter, 65 ('A') to 97 ('a'). Only
    // Shift decides this, so Ctrl with 'V' carries the text "v".
    k->text = QString(QChar((key & ModShift) ? code : code + 32));
  } else if (code >= '0' && code <= '9') {
    k->qtKey = Qt::Key_0 + (code - '0');
    k->text = QString(QChar(code));
  } else if (code >= KeyF1 && code < KeyF1 + 12) {
    // KeyF1 + 4 becomes Key_F5. The range ends at F12, although KeyCodeOf translates back up to
    // F24.
    k->qtKey = Qt::Key_F1 + (code - KeyF1);
  } else {
    switch (code) {
      // Qt reports Shift+Tab as a key of its own, Key_Backtab, and still with the Shift modifier,
      // which is added further down.
      case KeyTab: k->qtKey = (key & ModShift) ? Qt::Key_Backtab : Qt::Key_Tab; break;
      case KeyReturn: k->qtKey = Qt::Key_Return; break;
      case KeyEscape: k->qtKey = Qt::Key_Escape; break;
      case KeyBack: k->qtKey = Qt::Key_Backspace; break;
      case KeyDelete: k->qtKey = Qt::Key_Delete; break;
      case KeySpace: k->qtKey = Qt::Key_Space; k->text = " "; break;
      case KeyLeft: k->qtKey = Qt::Key_Left; break;
      case KeyUp: k->qtKey = Qt::Key_Up; break;
      case KeyRight: k->qtKey = Qt::Key_Right; break;
      case KeyDown: k->qtKey = Qt::Key_Down; break;
      case KeyHome: k->qtKey = Qt::Key_Home; break;
      case KeyEnd: k->qtKey = Qt::Key_End; break;
      case KeyPadAdd: k->qtKey = Qt::Key_Plus; k->text = "+"; break;
      case KeyPadSubtract: k->qtKey = Qt::Key_Minus; k->text = "-"; break;
      case KeyMinus: k->qtKey = Qt::Key_Minus; k->text = "-"; break;
      case KeyComma: k->qtKey = Qt::Key_Comma; k->text = ","; break;
      case KeyPeriod: k->qtKey = Qt::Key_Period; k->text = "."; break;
      default: return false;
    }
  }
  // The keypad keys share their Qt key with the main ones; this modifier is the only thing by
  // which KeyCodeOf can tell KeyPadSubtract from the ordinary minus.
  if (code == KeyPadAdd || code == KeyPadSubtract) k->mods |= Qt::KeypadModifier;
  if (key & ModShift) k->mods |= Qt::ShiftModifier;
  if (key & ModCtrl) k->mods |= Qt::ControlModifier;
  if (key & ModAlt) k->mods |= Qt::AltModifier;
  return true;
}

// A move names no button, since none caused it; the buttons held during it come from ButtonsAfter.
// The wheel is not translated here, so MouseOnGadget handles it before calling this, and
// ArriveMouse refuses it.
bool MouseTypeOf(int message, QEvent::Type* type, Qt::MouseButton* button) {
  *type = QEvent::MouseMove;
  *button = Qt::NoButton;
  switch (message) {
    case LeftButtonDownMessage: *type = QEvent::MouseButtonPress; *button = Qt::LeftButton; return true;
    case LeftButtonUpMessage: *type = QEvent::MouseButtonRelease; *button = Qt::LeftButton; return true;
    case LeftDoubleClickMessage: *type = QEvent::MouseButtonDblClick; *button = Qt::LeftButton; return true;
    case RightButtonDownMessage: *type = QEvent::MouseButtonPress; *button = Qt::RightButton; return true;
    case RightButtonUpMessage: *type = QEvent::MouseButtonRelease; *button = Qt::RightButton; return true;
    case MouseMoveMessage: return true;
    default: return false;
  }
}

}  // namespace

void EnableHeadlessDialogs(bool on) { DHooks().headless = on; }

void QueueGadgetEvent(int gadget, int type) { QueueGadget(gadget, type); }

int QueuedEventCount() { return static_cast<int>(S().queue.size()); }

// The event carries the window that is active now, at queueing, not the one active when the
// program takes it.
void QueueMenuEvent(int item) {
  QueuedEvent e;
  e.number = MenuEvent;
  e.menu = item;
  e.window = ActiveWindow();
  Queue(e);
}

// Goes straight to the queue without touching the widget; PressCloseBox instead closes the widget,
// so the toolkit's close handling runs as well.
void QueueCloseEvent(int window) {
  QueuedEvent e;
  e.number = CloseEvent;
  e.window = window;
  Queue(e);
}

// Sends no key event to the toolkit: the window is activated and its shortcut table searched for
// the exact key with modifiers. An unregistered combination queues nothing.
void PressKey(int window, int key) {
  if (!FindWindow(window)) return;
  ActivateWindow(window);
  DeliverShortcut(window, key);
}

void SetStringFieldCaret(int gadget, int position) {
  SetStringFieldText(gadget, GetGadgetText(gadget), position);
}

// Sends to the gadget's widget directly, whether or not it has the focus. sendEvent is
// synchronous, so the press is fully handled before the release is built. ArriveKey takes the
// longer way through the window.
void SendKeyToGadget(int gadget, int key) {
  GadgetRec* g = FindGadget(gadget);
  KeyParts k;
  if (!g || !KeyPartsOf(key, &k)) return;
  QKeyEvent press(QEvent::KeyPress, k.qtKey, k.mods, k.text);
  QCoreApplication::sendEvent(g->widget.data(), &press);
  QKeyEvent release(QEvent::KeyRelease, k.qtKey, k.mods, k.text);
  QCoreApplication::sendEvent(g->widget.data(), &release);
}

// Pasting relies on the widget's own handling of Ctrl+V. The clipboard keeps the text afterwards.
void PasteIntoGadget(int gadget, const std::string& text) {
  QGuiApplication::clipboard()->setText(QString::fromStdString(text));
  SendKeyToGadget(gadget, ModCtrl | 'V');
}

void FocusGadget(int gadget) {
  GadgetRec* g = FindGadget(gadget);
  if (!g) return;
  // Clicks just inside the right edge at half height: a 100 by 20 gadget is hit at (97, 10). The
  // lower bound keeps x from going negative in a gadget narrower than 3 pixels.
  ClickIntoGadget(gadget, std::max(g->widget->width() - 3, 0), g->widget->height() / 2);
}

void ClickIntoGadget(int gadget, int x, int y) {
  GadgetRec* g = FindGadget(gadget);
  if (!g || !g->widget->isEnabled()) return;
  // The focus is moved by hand before the press, so the press handler finds the gadget focused as
  // after a real click. The bit test also accepts StrongFocus, which contains ClickFocus, but not
  // TabFocus.
  if (g->widget->focusPolicy() & Qt::ClickFocus) g->widget->setFocus(Qt::MouseFocusReason);
  MouseOnGadget(gadget, LeftButtonDownMessage, x, y);
  MouseOnGadget(gadget, LeftButtonUpMessage, x, y);
}

bool IsWindowActiveInToolkit(int window) {
  WindowRec* w = FindWindow(window);
  return w != nullptr && w->widget->isActiveWindow();
}

void PressCloseBox(int window) {
  if (WindowRec* w = FindWindow(window)) w->widget->close();
}

void ClickGadget(int gadget, int type) {
  GadgetRec* g = FindGadget(gadget);
  if (!g) return;
  if (g->widget && !g->widget->isEnabled()) return;
  // Only type 0 changes the gadget's state, and it does so before the event is queued, so the
  // program reads the new state when it handles the event. Other types just queue. An option is
  // only ever switched on, as clicking it again does not clear it.
  if (type == 0) {
    if (g->kind == GadgetKind::CheckBox) {
      auto* c = qobject_cast<QCheckBox*>(g->widget.data());
      c->setChecked(!c->isChecked());
    } else if (g->kind == GadgetKind::Option) {
      SetGadgetState(gadget, 1);
    } else if (g->kind == GadgetKind::Button) {
      if (auto* b = qobject_cast<QAbstractButton*>(g->widget.data()); b && b->isCheckable())
        b->setChecked(!b->isChecked());
    }
  }
  QueueGadget(gadget, type);
}

// Replaces the whole content rather than inserting at the caret. Gadgets of other kinds are left
// alone and queue no event.
void TypeIntoGadget(int gadget, const std::string& text) {
  GadgetRec* g = FindGadget(gadget);
  if (!g || !g->widget->isEnabled()) return;
  if (g->kind == GadgetKind::String) {
    qobject_cast<QLineEdit*>(g->widget.data())->setText(QString::fromStdString(text));
  } else if (g->kind == GadgetKind::Editor) {
    ProgramWrite guard;   // the change event is queued once, below
    qobject_cast<QPlainTextEdit*>(g->widget.data())->setPlainText(QString::fromStdString(text));
  } else {
    return;
  }
  QueueGadget(gadget, FieldChange);
}

void ChangeGadgetState(int gadget, int state) { UserChangeGadgetState(gadget, state); }

void ClickSpinArrow(int gadget, bool up) { UserClickSpinArrow(gadget, up); }

void MouseOnGadget(int gadget, int message, int x, int y, int wheel) {
  GadgetRec* g = FindGadget(gadget);
  if (!g || !g->widget->isEnabled()) return;
  QWidget* w = g->widget;
  S().fakeMouse = true;
  const QPointF local(x, y);
  const QPointF global = w->mapToGlobal(QPoint(x, y));
  // The faked position must be in place before the event is sent, because handlers run inside
  // sendEvent and may ask where the pointer is.
  S().fakeMousePos = global.toPoint();
  if (message == MouseWheelMessage) {
    // Qt counts 120 units for one wheel notch, so a wheel value of -2 becomes -240, two notches
    // towards the user.
    QWheelEvent we(local, global, QPoint(), QPoint(0, wheel * 120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(w, &we);
    return;
  }
  QEvent::Type type;
  Qt::MouseButton button;
  if (!MouseTypeOf(message, &type, &button)) return;
  // Updates the remembered left button before delivery, so that a handler for a release already
  // sees the button up.
  const Qt::MouseButtons held = ButtonsAfter(type, button);
  QMouseEvent me(type, local, global, button, held, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &me);
}

// Moves the pointer without sending any event, and sets both recorded pointers alike. The left
// button is copied from its present state, so SetLeftButton has to come first if the records are
// to show it held.
void SetMousePosition(int gadget, int x, int y) {
  GadgetRec* g = FindGadget(gadget);
  if (!g) return;
  S().fakeMouse = true;
  S().fakeMousePos = g->widget->mapToGlobal(QPoint(x, y));
  PointerState p;
  p.widget = g->widget;
  p.local = QPointF(x, y);
  p.leftDown = S().fakeLeftDown;
  S().inputPointer = p;
  S().eventPointer = p;
}

void SetLeftButton(bool down) {
  S().fakeMouse = true;
  S().fakeLeftDown = down;
}

// Sends the event to the native window instead of the gadget, so the toolkit itself chooses the
// receiving widget. A disabled gadget is therefore not filtered out here.
bool ArriveMouse(int gadget, int message, int x, int y) {
  GadgetRec* g = FindGadget(gadget);
  QEvent::Type type;
  Qt::MouseButton button;
  if (!g || !MouseTypeOf(message, &type, &button)) return false;
  QWidget* top = g->widget->window();
  QWindow* window = top->windowHandle();
  // A top-level widget has no window handle until its native window is created. Giving up here
  // leaves the faked pointer and button untouched.
  if (window == nullptr) return false;
  // The window expects its own coordinates: point (5, 6) in a gadget placed at (30, 40) becomes
  // (35, 46).
  const QPointF local = g->widget->mapTo(top, QPoint(x, y));
  const QPointF global = g->widget->mapToGlobal(QPoint(x, y));
  S().fakeMouse = true;
  S().fakeMousePos = global.toPoint();
  const Qt::MouseButtons held = ButtonsAfter(type, button);
  QMouseEvent me(type, local, local, global, button, held, Qt::NoModifier);
  QCoreApplication::sendEvent(window, &me);
  return true;
}

bool ArriveClick(int gadget, int x, int y) {
  // Two negative coordinates mean the centre, (40, 12) for an 80 by 24 gadget. If only one is
  // negative, both are used as given.
  if (const GadgetRec* g = FindGadget(gadget); g != nullptr && x < 0 && y < 0) {
    x = g->widget->width() / 2;
    y = g->widget->height() / 2;
  }
  // When the press cannot be delivered, no release is sent.
  return ArriveMouse(gadget, LeftButtonDownMessage, x, y) && ArriveMouse(gadget, LeftButtonUpMessage, x, y);
}

bool ArriveKey(int key, KeyStroke stroke) {
  KeyParts k;
  if (!KeyPartsOf(key, &k)) return false;
  QWindow* window = QGuiApplication::focusWindow();
  // Without a focus window in the toolkit, the layer's own active window receives the key.
  if (window == nullptr) {
    const WindowRec* active = FindWindow(S().activeWindow);
    window = active != nullptr ? active->widget->windowHandle() : nullptr;
  }
  if (window == nullptr) return false;
  // The two tests exclude one stroke each, so any value other than Press and Release sends both
  // events, press first.
  if (stroke != KeyStroke::Release) {
    QKeyEvent press(QEvent::KeyPress, k.qtKey, k.mods, k.text);
    QCoreApplication::sendEvent(window, &press);
  }
  if (stroke != KeyStroke::Press) {
    QKeyEvent release(QEvent::KeyRelease, k.qtKey, k.mods, k.text);
    QCoreApplication::sendEvent(window, &release);
  }
  return true;
}

int HeldInputCount() { return static_cast<int>(S().heldInput.size()); }

// Nothing but the queue is touched: the faked pointer and button state stay as they were, and no
// widget sees the message.
void QueueRawMessage(int message, int window, int gadget, int x, int y) {
  QueuedEvent e;
  e.number = message;
  e.window = window;
  e.gadget = gadget;
  e.x = x;
  e.y = y;
  Queue(e);
}

void AtWait(int afterWaits, void (*fn)()) { S().waitHooks.push_back(WaitHook{afterWaits, fn}); }

void ScriptMessageBox(int answer, int showMs) { DHooks().boxAnswers.push_back(ScriptedBox{answer, showMs}); }

// Returns the live list, not a copy; ClearAskedBoxes also empties what a kept reference shows.
const std::vector<AskedBox>& AskedBoxes() { return DHooks().askedBoxes; }

void ClearAskedBoxes() { DHooks().askedBoxes.clear(); }

void ScriptFileDialog(const std::string& answer) { DHooks().fileAnswers.push_back(answer); }

const std::vector<AskedDialog>& AskedDialogs() { return DHooks().askedDialogs; }

void ScriptPopupMenu(int item, int showMs) { LHooks().popupAnswers.push_back(ScriptedPopup{item, showMs}); }

const std::vector<ShownPopup>& ShownPopups() { return LHooks().shownPopups; }

void UsePdfPrinter(const std::string& path, int pageWidth, int pageHeight, int dpi, const std::string& name) {
  auto& h = LHooks();
  h.printerFake = true;
  h.printerName = name;
  h.pageWidth = pageWidth;
  h.pageHeight = pageHeight;
  h.dpi = dpi;
  h.pdfPath = path;
}

void SetNoDefaultPrinter() {
  auto& h = LHooks();
  h.printerFake = false;
  h.printerBlocked = true;
}

const std::vector<PrintedJob>& PrintedJobs() { return LHooks().printedJobs; }

void UseFakeClock(bool on, int32_t startMs) {
  Hooks().fakeClock = on;
  Hooks().fakeClockMs = startMs;
}

void SetFakeClock(int32_t ms) { Hooks().fakeClockMs = ms; }

void AdvanceFakeClock(int32_t ms) {
  // Adding as unsigned lets the clock wrap, where signed overflow would be undefined: 2147483647
  // plus 1 gives -2147483648. A negative step moves the clock back.
  Hooks().fakeClockMs = static_cast<int32_t>(static_cast<uint32_t>(Hooks().fakeClockMs) +
                                             static_cast<uint32_t>(ms));
}

void SetClockLibraryMissing(bool missing) { Hooks().clockLibraryMissing = missing; }
void SetScreenSize(int w, int h) {
  Hooks().screenWidth = w;
  Hooks().screenHeight = h;
}
void SetCpuMhz(int mhz) { Hooks().cpuMhz = mhz; }
void SetOsVersionCode(int code) { Hooks().osVersionCode = code; }
void SetOsReleaseFile(const std::string& path) { Hooks().osReleaseFile = path; }
void SetTotalMemory(uint64_t bytes) { Hooks().totalMemory = bytes; }

const std::vector<std::string>& OpenedDocuments() { return Hooks().openedDocuments; }

// Starts a new list, so FileSteps shows only what follows this call. Recording then stays on until
// ResetHooks.
void RecordFileSteps() {
  Hooks().recordFileSteps = true;
  Hooks().fileSteps.clear();
}
const std::vector<std::string>& FileSteps() { return Hooks().fileSteps; }
void FailFileStep(const std::string& step, int error) {
  // An empty step removes all planned failures; a repeated step replaces its earlier error.
  if (step.empty()) Hooks().failFileSteps.clear();
  else Hooks().failFileSteps[step] = error;
}

// PaceSerialWrite reads this rate after each write. At 1000 bytes per second, 5096 bytes written
// into an empty queue overfill its 4096 by 1000 and wait one second. Zero or less turns pacing
// off.
void PaceSerialDevices(int bytesPerSecond) { Hooks().serialBytesPerSecond = bytesPerSecond; }

void OnWindowPainted(void (*callback)(int window)) { LHooks().windowPainted = callback; }

void OnWindowPaint(void (*callback)(int window)) { LHooks().windowPaint = callback; }

void CountGadgetPaints() {
  LHooks().countGadgetPaints = true;
  LHooks().gadgetPaints.clear();
}

GadgetPaints GadgetPainted(int gadget) {
  const auto& paints = LHooks().gadgetPaints;
  // Looking up with find keeps a query from adding an entry for a gadget that was never painted.
  const auto it = paints.find(gadget);
  return it == paints.end() ? GadgetPaints{} : it->second;
}

// Counts callbacks that FireTimer ran, summed over the window's timers. Ticks dropped during a
// paint are not included, and removing a timer does not lower the count.
int64_t TimerTicks(int window) {
  const auto& ticks = LHooks().timerTicks;
  const auto it = ticks.find(window);
  return it == ticks.end() ? 0 : it->second;
}

const std::vector<int>& PlayedSounds() { return Hooks().playedSounds; }
const std::vector<std::string>& SoundRequests() { return Hooks().soundRequests; }
void PlaySoundsAloud(bool on) {
  // The two flags move in opposite directions: playing aloud ends record-only mode and assumes a
  // sound device is present.
  Hooks().soundsRecordedOnly = !on;
  Hooks().soundDeviceAssumed = on;
}
int LastSoundResult() { return Hooks().lastSoundResult; }

void ResetHooks() {
  // The headless choice outlives a reset, so it is saved before the dialog hooks are replaced and
  // put back afterwards.
  const bool headless = DHooks().headless;
  Hooks() = HostHooks{};
  // The record-only and blocked flags must follow the assignment of fresh hooks, which would
  // overwrite them. They keep tests from opening documents, playing sounds or reaching a printer
  // unless asked to.
  Hooks().documentsRecordedOnly = true;
  Hooks().soundsRecordedOnly = true;
  DHooks() = DialogHooks{};
  DHooks().headless = headless;
  S().waitHooks.clear();
  LHooks() = LayerHooks{};
  LHooks().printerBlocked = true;
  // Only the pointer, held input and wait hooks of the layer's state are reset; queued events and
  // window timers remain.
  S().fakeMouse = false;
  S().fakeLeftDown = false;
  S().heldInput.clear();
  S().inputPointer = PointerState{};
  S().eventPointer = PointerState{};
}

}  // namespace test
}  // namespace plat
