// The layer's own state, shared by its source files (not part of the layer's API).
#pragma once

#include <QAction>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QKeyEvent>
#include <QPointF>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui.h"

class QComboBox;
class QFileDialog;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QPainter;
class QStyle;
class QTimer;
struct xcb_connection_t;

namespace plat::detail {

// Where the pointer was, and whether the left button was held, at one moment of the user's
// input: the widget a mouse event reached and the position it carried there.
struct PointerState {
  QPointer<QWidget> widget;
  QPointF local;
  bool leftDown = false;
};

struct QueuedEvent {
  int number = 0;
  int window = 0;
  int gadget = 0;
  int type = 0;
  int menu = 0;
  int x = 0;
  int y = 0;
  int wheel = 0;
  int key = 0;
  int timer = 0;
  // The pointer as the user's input had left it when the event was raised.
  PointerState pointer;
};

// A user's input event that waits for its turn, with the window the window system delivered it
// to. A key is kept as it came; a mouse or wheel event by what it carried, since the toolkit's
// pointer events share their point with every later one; a close request, and the window
// system's activation of a window (FocusIn), by their window alone.
struct HeldInput {
  QPointer<QWindow> window;
  QEvent::Type type = QEvent::None;
  std::unique_ptr<QKeyEvent> key;
  QPointF local, scene, global;
  Qt::MouseButton button = Qt::NoButton;
  Qt::MouseButtons buttons;
  Qt::KeyboardModifiers modifiers;
  quint64 timestamp = 0;
  bool madeDoubleClick = false;   // a press the toolkit follows with a double click event
  QPoint pixelDelta, angleDelta;  // the wheel
  bool inverted = false;
};

// What runs now, innermost last: the program waiting for its next event, a message box, file
// dialog or popup menu waiting for the user, or the program's own code (a timer callback).
enum class WaitKind { Program, Modal, Busy };
struct WaitFrame {
  WaitKind kind = WaitKind::Busy;
  QPointer<QWidget> modal;   // the box, dialog or menu of a Modal frame
};

struct WindowRec {
  QPointer<QWidget> widget;
  QPointer<QWidget> owner;        // the window it belongs to, which waits for it (none: null)
  QWidget* client = nullptr;
  QPointer<QWidget> menuBar;      // a QMenuBar above the client area, if any
  std::map<int, int> shortcuts;   // key -> event number
};

struct GadgetRec {
  QPointer<QWidget> widget;
  GadgetKind kind = GadgetKind::Text;
  int window = 0;
  int image = 0;
  int group = 0;
  int state = 0;        // progress bar and spin positions
  int minimum = 0;      // spin range
  int maximum = 0;
  int lineLimit = 0;    // editors: most lines kept, 0 = no limit
  QFont namedFont;      // the font the program gave the gadget (or the default gadget font)
  bool keepsFont = false;   // its text may be a long name: never drawn smaller than named
  bool emptiedOnFocus = false;   // string fields: emptied when the user gives them the focus
};

// One level of the gadget list stack: the widget new gadgets go onto, and the
// container or panel gadget that opened it (0 for a window's client area).
struct ListLevel {
  QPointer<QWidget> parent;
  int gadget = 0;
};

struct MenuRec {
  QPointer<QWidget> bar;      // a QMenuBar, for menu bars
  QPointer<QWidget> popup;    // a QMenu, for popup menus
  int window = 0;             // the window of a menu bar
  std::map<int, QPointer<QAction>> items;
  std::map<int, bool> checked;
};

struct ColourRec {
  uint32_t text = 0;
  int32_t back = 0;
  bool operator==(const ColourRec&) const = default;
};

struct StatusRec {
  QPointer<QWidget> bar;
  std::vector<QLabel*> fields;
  int window = 0;
};

struct TimerRec {
  int window = 0;
  int id = 0;
  int period = 0;
  TimerCallback callback = nullptr;
  QTimer* qt = nullptr;
  bool stopped = false;
  ~TimerRec();
};

struct WaitHook {
  int afterWaits = 0;
  void (*fn)() = nullptr;
};

struct State {
  bool ready = false;
  QObject* filter = nullptr;
  std::deque<QueuedEvent> queue;
  QueuedEvent last;
  // The user's input that waits until the program has taken what the input before it raised.
  std::deque<HeldInput> heldInput;
  bool releasingInput = false;      // a held event is being given to the toolkit now
  bool releaseStepPosted = false;
  bool modalTookInput = false;      // the box, dialog or menu waiting now took an event this turn
  std::vector<WaitFrame> waits;
  // The pointer as the input given to the widgets last left it, and as the event the program
  // took last carried it: what the program's pointer queries answer.
  PointerState inputPointer;
  PointerState eventPointer;
  // The window the user's keys go to when they get their turn: the one the input before them
  // clicked into, or the one the window system (in its place among the input) or the program
  // activated last.
  QPointer<QWindow> keyWindow;
  std::map<int, WindowRec> windows;
  std::map<int, GadgetRec> gadgets;
  std::map<int, QFont> fonts;
  std::map<int, QImage> images;
  std::map<int, ColourRec> colours;
  std::map<int, StatusRec> statusBars;
  std::map<std::pair<int, int>, std::shared_ptr<TimerRec>> timers;
  std::vector<std::shared_ptr<TimerRec>> retiredTimers;
  std::vector<WaitHook> waitHooks;
  std::map<int, MenuRec> menus;
  int buildingMenu = 0;             // the menu AddMenuItem fills
  QPointer<QWidget> buildingTitle;  // the menu-bar title being filled (a QMenu)
  int activeWindow = 0;
  int gadgetListWindow = 0;
  std::vector<ListLevel> gadgetLists;   // opened on top of the window's client area
  int programWrite = 0;
  int paintingOnly = 0;             // inside PaintWindowNow: timer ticks run no callback
  // The string field the user gave the focus by a click or Tab and that has kept it since; a
  // click into any other field is the user's first.
  QPointer<QWidget> usersField;
  // The message boxes and file dialogs open now, innermost last, and the rule that names
  // the window they belong to.
  std::vector<QPointer<QWidget>> openDialogs;
  int (*dialogOwnerRule)() = nullptr;
  // Mouse state as tests drive it (synthetic events do not reach the platform's own
  // pointer state).
  bool fakeMouse = false;
  bool fakeLeftDown = false;
  QPoint fakeMousePos;              // global coordinates
};

State& S();
QColor ToQColor(uint32_t bgr);
uint32_t FromQColor(const QColor& c);
void Queue(const QueuedEvent& e);
void QueueGadget(int gadget, int type);
WindowRec* FindWindow(int number);
GadgetRec* FindGadget(int number);
int WindowOfWidget(const QWidget* w);
int GadgetOfWidget(const QObject* o);
int KeyCodeOf(const QKeyEvent* ke);
bool DeliverShortcut(int window, int key);
void RunWaitHooks();

// ---- The order of the user's input (input_order.cpp) ----
// Whether `ev` is a user's input event that keeps its place in the order of input.
bool IsOrderedInput(const QEvent* ev);
// Takes an input event the window system delivers to `window` and keeps it for later when it
// may not reach the widgets now: earlier input still waits, or the program has not taken what
// the input before it raised, or the program is busy. True when it was kept.
bool HoldInput(QWindow* window, QEvent* ev);
// Gives an input event that may reach the widgets now to the toolkit itself where the layer's
// rule sends it elsewhere than the toolkit would (a key to the box open now or to the window
// that has the keyboard in the order of input; a press that closes a popup menu and acts where
// it was made) or nowhere (a click or close on a window a box blocks). True when it did.
bool GiveAtOnce(QWindow* window, QEvent* ev);
// The window system activated `window`: the keys typed after it go there, those before it to
// where they were typed.
void NoteWindowSystemActivation(QWindow* window);
// The message box or file dialog open now, innermost; null when none is.
QWidget* OpenBox();
// Whether `window` is one of the program's numbered windows.
bool IsProgramWindow(const QWindow* window);
// Whether a box open now blocks `window` (one of the program's windows).
bool BlockedByBox(const QWindow* window);
// Gives the kept input to the toolkit, one event at a time, in the order it came, for as long
// as the one that waits now may take it.
void ReleaseHeldInput();
// Notes an input event that reaches `window` now (at once or in its turn): a click there makes
// it the window of the keys after it, asks the window system to activate it as a click does,
// and ends the user's hold on a field of another window.
void NoteInputDelivered(QWindow* window, const QEvent* ev);
// The window the program shows or activates: the keys typed after that go to it.
void NoteWindowActivated(QWidget* top);
// Whether a left button release is still on its way to the program (kept, or queued).
bool LeftReleasePending();
// Marks what runs from construction to destruction.
class WaitScope {
 public:
  explicit WaitScope(WaitKind kind, QWidget* modal = nullptr);
  ~WaitScope();
  WaitScope(const WaitScope&) = delete;
  WaitScope& operator=(const WaitScope&) = delete;
};
// Notes the pointer a mouse event carried to `widget` as the one the input left last.
void NotePointer(QWidget* widget, const QMouseEvent* me);
// The pointer, in global coordinates, where the event the program took last found it.
QPoint EventPointerGlobal();

// Shared by the layer's gadget sources.
struct ProgramWrite {
  ProgramWrite() { ++S().programWrite; }
  ~ProgramWrite() { --S().programWrite; }
};
QWidget* GadgetParent();
// Registers a created gadget under `number`, in the default gadget font; `keepsFont`: its
// text may be a long name, which keeps the font and is cut at the gadget's edge.
bool Register(int number, QWidget* w, GadgetKind kind, bool keepsFont = false);
// Drops the records of gadgets whose widgets went with a deleted parent.
void PurgeDeadGadgets();
Qt::Alignment AlignmentOf(int flags);
void ShowImageIn(GadgetRec& g);
// Shows `image` on an image gadget in place of what it shows (repainting only what differs).
void ShowImageOnGadget(GadgetRec& g, const QImage& image);
void LayoutWindow(WindowRec& win, int number);
// The toolkit's connection to the X server; null on any other display.
xcb_connection_t* XcbConnection();
// The window whose loop runs now, as the program's owner rule names it: boxes, dialogs and the
// windows opened meanwhile belong to it (null: none).
QWidget* OwnerWindow();
// Raises the open message boxes and file dialogs over the program's windows (the
// innermost last) and gives the innermost the keyboard; called whenever a window is
// shown, activated or closed.
void KeepDialogsOnTop();
// The font of gadgets the program gives no font of their own.
QFont DefaultGadgetFont();
// A font in points as the display shows it: a whole number of pixels, the size in points
// at the display's resolution rounded, as texts drawn on images have it.
QFont ScreenFont(const QFont& font);
// ---- Texts and the room their gadgets leave them (text_rooms.cpp) ----
// Where a text stands: the widget whose font draws it, the room its kind leaves for it
// (widget coordinates) and whether it wraps over several lines.
struct TextPlace {
  QWidget* widget = nullptr;
  QRect room;
  QString text;
  bool wrap = false;
};
// The place of the text of a gadget whose kind draws it in a font of its own size when
// it does not fit (buttons, texts, check boxes, options, frame captions), with its room
// as it is laid out when the text is drawn in `font`; no widget for other kinds.
TextPlace FittingPlace(const GadgetRec& g, const QFont& font);
// Rooms of the kinds whose font stays (their texts scroll); for measuring them.
QRect LineEditRoom(QLineEdit* e);
QRect ComboBoxRoom(QComboBox* c);
// What a text needs in `font`: the widest line and the ink of one line (or the line
// height of several); a wrapping text is broken at the words into the room's width.
QSize TextNeeds(const TextPlace& place, const QFont& font);
// Whether a text fits its room in `font`; a text measured before in the same font (and, if
// it wraps, the same room width) is not measured again.
bool TextFitsRoom(const TextPlace& place, const QFont& font);
// How many texts were measured for their fit so far.
int64_t TextFitMeasurements();
// Drops the measured texts (their fonts with them).
void ForgetTextFits();
// Draws the gadget's text in its named font or, when the text does not fit its room in
// it, in the largest whole pixel size of that font, down to 7 pixels, at which it fits.
// Position and size of the gadget stay.
void FitGadgetText(GadgetRec& g);
// The font status bar fields are named in, at a whole pixel size.
QFont StatusFieldFont();
// A status bar field's text likewise, with the field's whole inside as its room;
// `keepsFont`: a long name that keeps the font.
void FitStatusFieldText(QLabel* field, bool keepsFont);
// Paints a gadget in the colours registered for its number, if any.
void ApplyColour(int gadget);
// Gadget kinds of gadgets.cpp: their part of the generic gadget operations. Each
// returns true when it handled the gadget.
bool SetExtraGadgetState(GadgetRec& g, int number, int state);
bool GetExtraGadgetState(const GadgetRec& g, int* state);
bool SetExtraGadgetText(GadgetRec& g, const QString& text);
bool GetExtraGadgetText(const GadgetRec& g, std::string* text);
// User actions on those gadgets, for the test hooks.
void UserChangeGadgetState(int number, int state);
void UserClickSpinArrow(int number, bool up);
// Drawing and printing state that other parts must release.
void ReleaseDrawingOn(int image);   // stops drawing when it goes to this image
void SettleImage(int image);        // ends painting on it before its pixels are read
void StopAllDrawing();
// The printer page as the drawing output; the painter is active on the job's printer.
bool BeginPrinterOutput(std::unique_ptr<QPainter> painter);
bool DrawingOnPrinter();
// The page's painter when drawing on it stops: it stays with the job until the job
// ends (ending it sends the job).
void ParkPrinterPainter(std::unique_ptr<QPainter> painter);
void ResetMenus();
// The file dialog OpenFileDialog (save: SaveFileDialog) shows, built and not yet shown.
std::unique_ptr<QFileDialog> MakeFileDialog(bool save, const std::string& title, const std::string& startPath,
                                            const std::string& filter, int filterIndex);
// The application's style: how the layer draws its gadget kinds (the application owns it).
QStyle* NewGadgetStyle();
void ResetPrinting();

}  // namespace plat::detail
