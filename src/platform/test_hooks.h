// Hooks with which tests drive the layer as a user would, and replace what the host
// would answer. Production code never calls these.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat::test {

// Makes unscripted message boxes and file dialogs answer at once (Cancel / OK /
// empty) instead of waiting for a person, and records them as unscripted.
void EnableHeadlessDialogs(bool on);

// ---- Events as a user would cause them (queued, taken by the next wait) -------------
void QueueGadgetEvent(int gadget, int type = 0);
void QueueMenuEvent(int item);
void QueueCloseEvent(int window);
// A key pressed while `window` is active: goes through that window's shortcuts
// exactly as a real key would (nothing when no shortcut of the window matches).
void PressKey(int window, int key);
// A real key event (key code with modifiers) delivered by the toolkit to a gadget,
// as if it had the focus: shortcuts of its window see it first. Letters, the digits
// '0'..'9', the minus keys, comma and point, Space, Tab (with Shift: back), Return, Escape,
// BackSpace, Delete, the arrows, Home, End and F1..F12. Tab moves the focus on as the
// keyboard's does. It reaches the gadget at once, never waiting for its turn (ArriveKey does).
void SendKeyToGadget(int gadget, int key);
// The user pastes `text` into a gadget that has the focus: the text goes onto the clipboard and
// Ctrl+V reaches the gadget as SendKeyToGadget delivers it (a string field puts it at its caret).
void PasteIntoGadget(int gadget, const std::string& text);
// The user puts a string field's caret at byte position `position` of its UTF-8 text (a
// click between two characters, the arrow keys): brought into the text and back to the start
// of a character it falls inside; no event.
void SetStringFieldCaret(int gadget, int position);
// The user clicks into a string field at the end of its text (as ClickIntoGadget does).
void FocusGadget(int gadget);
// The user clicks into a gadget that takes the keyboard (a string field) at (x, y): the toolkit
// gives it the focus as a click does (at once when its window is active, else when the window
// is activated), then the press and the release reach it and put its caret there.
void ClickIntoGadget(int gadget, int x = 4, int y = 4);
// Whether the toolkit has made `window` its active window: the focus it gives the window's
// gadgets has reached them.
bool IsWindowActiveInToolkit(int window);
// The user presses the close box of a window.
void PressCloseBox(int window);
// A user click on a gadget: updates check boxes and options as a click would and
// queues the gadget event.
void ClickGadget(int gadget, int type = 0);
// A user edit of a string field or editor: sets the text and queues the change event.
void TypeIntoGadget(int gadget, const std::string& text);
void QueueRawMessage(int message, int window = 0, int gadget = 0, int x = 0, int y = 0);
// The events queued for the program that no wait has taken yet: 0 at the start of a wait means
// the program has handled every event raised before it.
int QueuedEventCount();
// A user's change of a panel (the tab), track bar, scroll bar, combo box or list:
// sets it and raises the gadget event a user's change raises.
void ChangeGadgetState(int gadget, int state);
// The user presses the up or down arrow of a spin.
void ClickSpinArrow(int gadget, bool up);
// The user chooses an item of a menu bar (nothing when it is disabled).
void ChooseMenuItem(int menu, int item);

// ---- The mouse ------------------------------------------------------------------------
// A real mouse event delivered by the toolkit to a gadget at (x, y) in gadget
// coordinates, at once (ArriveMouse waits for its turn): one of the raw messages
// MouseMoveMessage, Left/RightButtonDown/Up, LeftDoubleClickMessage or MouseWheelMessage (with
// `wheel` steps). The pointer moves there and the left button state follows; the events it
// raises carry that position.
void MouseOnGadget(int gadget, int message, int x, int y, int wheel = 0);
// Moves the pointer over a gadget without any event (it may lie outside the gadget); the
// program's pointer queries answer this position as that of the event it handles now.
void SetMousePosition(int gadget, int x, int y);
// The left button changes state where no message reaches the program.
void SetLeftButton(bool down);

// ---- Input through the window system ------------------------------------------------------
// The user's input as the window system delivers it to the program's windows, one event after
// the other: it reaches the widgets in the order it came, and waits while the program has not
// taken what the input before it raised, as real input does (so several calls in a row make a
// burst that arrived while the program was busy).
// A mouse event (MouseMoveMessage, Left/RightButtonDown/Up, LeftDoubleClickMessage) delivered to
// the window of `gadget` at (x, y) in gadget coordinates; the pointer moves there and the left
// button state follows. False for an unknown gadget or a window not shown.
bool ArriveMouse(int gadget, int message, int x, int y);
// A left press and release there (at the middle of the gadget without a point).
bool ArriveClick(int gadget, int x = -1, int y = -1);
enum class KeyStroke { PressAndRelease, Press, Release };
// A key (as SendKeyToGadget takes it) delivered to the window that has the keyboard focus (the
// program's active window when the toolkit names none).
bool ArriveKey(int key, KeyStroke stroke = KeyStroke::PressAndRelease);
// The input events that wait for their turn.
int HeldInputCount();
// Runs `fn` once the wait has been entered `afterWaits` more times (0 = next wait).
void AtWait(int afterWaits, void (*fn)());

// ---- Message boxes ------------------------------------------------------------------
struct AskedBox {
  std::string title;
  std::string text;
  int buttons = 0;
  int answer = 0;
  bool scripted = false;
};
// The next message box answers `answer`. With `showMs` > 0 a real box is shown and
// answered after that many milliseconds (timers keep running meanwhile).
void ScriptMessageBox(int answer, int showMs = 0);
const std::vector<AskedBox>& AskedBoxes();
void ClearAskedBoxes();
// Runs `step` every 10 ms from inside the next message box or file dialog that is really
// shown, until it returns true.
void WhileNextDialogOpen(bool (*step)());
// The user clicks the button that gives `answer` in the innermost message box that is really
// shown (from inside it, e.g. a WhileNextDialogOpen step). False when no box is shown or it
// has no such button.
bool PressBoxButton(int answer);
// The user closes the innermost message box or file dialog that is really shown (its close box).
// False when none is shown.
bool CloseInnermostDialog();

// ---- The X server's view of the program (empty or false on any other display) ---------
struct StackedWindow {
  int window = 0;        // the program's window number; 0 for a message box or file dialog
  std::string title;
  int transientFor = 0;  // the number of the window it is transient for (0: none of ours)
  bool focused = false;  // it has the display's keyboard focus
};
// The program's shown top-level windows, boxes and dialogs among them, in the order the
// server stacks them, the topmost first.
std::vector<StackedWindow> WindowStacking();
// A key press and release of Return, Escape or F1..F12 that the server delivers to
// whichever window has its keyboard focus, as a keyboard would.
bool SendKeyToDisplayFocus(int key);
// Input through the server's own pointer and keyboard (its XTEST extension), as a user's mouse
// and keyboard give it: the server and a window manager act on it as on real input, and the
// program reads it when it next waits. Each returns once the server has taken it; false on any
// other display. The pointer moves over (x, y) of a gadget; a button (1 left, 3 right) goes
// down or up where the pointer is; a key (digits, letters, Return, Escape, Tab, BackSpace,
// Space, the point, '/', F1..F12) is pressed and released. ServerPointerToWindow moves it over
// (x, y) of a window's top-level widget (its menu bar, say). ServerCloseRequest sends the
// window the window system's close request, as a window manager's close button does.
// ServerActivateWindow brings a window forward with the keyboard as a taskbar or pager does:
// through the window manager when one runs, else by the server itself.
bool ServerPointerTo(int gadget, int x, int y);
bool ServerPointerToWindow(int window, int x, int y);
bool ServerCloseRequest(int window);
bool ServerActivateWindow(int window);
bool ServerButton(int button, bool press);
bool ServerKey(int key);
// Whether a popup menu (the program's or a menu bar's) is open now.
bool PopupMenuOpen();
// Whether a window manager runs on the display (it has announced itself on the root window).
bool WindowManagerRunning();

// ---- File dialogs -------------------------------------------------------------------
struct AskedDialog {
  bool save = false;
  std::string title;
  std::string startPath;
  std::string filter;
  std::string answer;
};
void ScriptFileDialog(const std::string& answer);
const std::vector<AskedDialog>& AskedDialogs();

// ---- Popup menus ----------------------------------------------------------------------
struct ShownPopup {
  int menu = 0;
  int window = 0;
  int chosen = 0;
  bool scripted = false;
};
// The next popup menu is answered with `item` (0: dismissed); an item that is not in
// the menu or is disabled cannot be chosen and counts as a dismissal. With `showMs` > 0
// the popup is really shown and answered after that many milliseconds (timers keep
// running meanwhile), unless the user's keys or clicks answer it first. Unscripted popups are
// dismissed at once in headless mode.
void ScriptPopupMenu(int item, int showMs = 0);
const std::vector<ShownPopup>& ShownPopups();

// ---- Printing ---------------------------------------------------------------------------
struct PrintedJob {
  std::string name;
  std::string path;
  int pages = 0;
  int images = 0;
  int lines = 0;
  std::vector<std::string> texts;
};
// The default printer becomes one named `name` with a printable page of
// pageWidth x pageHeight pixels at `dpi`, whose jobs are written to the PDF file
// `path` (each job replaces the file) and recorded.
void UsePdfPrinter(const std::string& path, int pageWidth, int pageHeight, int dpi,
                   const std::string& name = "K29 Test Printer");
// There is no default printer (the state after ResetHooks: tests never reach a real
// printer).
void SetNoDefaultPrinter();
const std::vector<PrintedJob>& PrintedJobs();

// ---- Texts and the room their gadgets leave them --------------------------------------
struct ShownText {
  int gadget = 0;       // the gadget that shows it (0 for a status bar field)
  int statusBar = 0;    // else the status bar and its field
  int field = -1;
  std::string text;
  int width = 0;        // pixels the text needs in the font it is drawn in
  int height = 0;       // its ink (or its lines)
  int roomX = 0;        // where the room for it starts, x in the window
  int room = 0;         // pixels its gadget's kind leaves it (what of them shows in the window)
  int roomHeight = 0;
  int namedPixels = 0;  // the size of the font its gadget or field is named in
  int drawnPixels = 0;  // the size it is drawn in
};
// The texts that visible gadgets and the status bars of `window` show, measured with the
// metrics of the font each is drawn in, beside the room its gadget kind (or field) leaves
// for it: buttons, texts, string fields, spins, check boxes, options, frame captions,
// every item of a combo box, the tabs of panels (each as the width of the tabs up to
// it on its bar) and status bar fields. Gadgets that are hidden, stand on a page not
// shown or lie wholly outside the client area show nothing and are not measured, nor
// are empty texts.
std::vector<ShownText> ShownTexts(int window);
// How many times a text has been measured against the font sizes it may be drawn in, to
// find the size it fits in, since the program started.
int64_t TextFitMeasurements();
// Track bars: the x (gadget coordinates) of the middle of the handle at position `value`.
int TrackBarPositionX(int gadget, int value);
// Shows the dialog that OpenFileDialog (save: SaveFileDialog) would show, without
// waiting for an answer, lets it list its folder, saves its picture to `pngPath` (none
// when empty) and closes it. Returns the columns of its list that are narrower than
// what they show (empty: every column shows its texts whole).
std::vector<std::string> CutFileDialogColumns(bool save, const std::string& title, const std::string& startPath,
                                              const std::string& filter, const std::string& pngPath);

// ---- Serial devices ------------------------------------------------------------------
// Serial devices (pseudo-terminals among them) take bytes at `bytesPerSecond` once a
// 4096-byte queue is full, as a real port at its line rate; 0 turns it off.
void PaceSerialDevices(int bytesPerSecond);

// ---- Painting while busy --------------------------------------------------------------
// `callback` runs after every PaintWindowNow, with the window's number (nullptr: none).
void OnWindowPainted(void (*callback)(int window));
// `callback` runs whenever the toolkit paints a window's own widget (as on its first
// showing), with the window's number (nullptr: none).
void OnWindowPaint(void (*callback)(int window));
// What the toolkit repainted of a gadget: how often, and the last area it repainted
// (gadget coordinates).
struct GadgetPaints {
  int count = 0;
  int x = 0, y = 0, w = 0, h = 0;
};
// From now on counts the paints of every gadget (and forgets those counted so far).
void CountGadgetPaints();
GadgetPaints GadgetPainted(int gadget);
// The ticks of `window`'s timers whose callback has run since the hooks were reset.
int64_t TimerTicks(int window);

// ---- Host answers -------------------------------------------------------------------
// Replaces the millisecond clock with a value the test sets; off restores the real one.
void UseFakeClock(bool on, int32_t startMs = 0);
void SetFakeClock(int32_t ms);
void AdvanceFakeClock(int32_t ms);
void SetClockLibraryMissing(bool missing);
void SetScreenSize(int w, int h);
void SetCpuMhz(int mhz);
void SetOsVersionCode(int code);
// The system's release file RunningSystemName reads in place of the system's own (a
// missing file leaves it the kernel's name and release).
void SetOsReleaseFile(const std::string& path);
void SetTotalMemory(uint64_t bytes);
// Documents the program asked the platform to open.
const std::vector<std::string>& OpenedDocuments();
// Sounds played, by number, in order.
const std::vector<int>& PlayedSounds();
// The sounds that reached the desktop's player, as theme events or file paths. After
// ResetHooks they stop there; with PlaySoundsAloud(true) the player is given them
// as on a desktop with a sound device, whether or not this machine has one.
const std::vector<std::string>& SoundRequests();
void PlaySoundsAloud(bool on);
// The player's answer to the last sound it was given (0 when it started playing).
int LastSoundResult();
// The colour (as WindowPixelColour gives it) of a pixel of a window's client area as
// the window system shows it: what the window's own paints put on the screen, nothing
// rendered for the asking. False while the window shows nothing (not shown, or shown and
// never painted).
bool ShownPixelColour(int window, int x, int y, uint32_t* colour);
// The next OpenWindow of window `number` fails (returns 0, creates nothing); later
// openings succeed again.
void FailNextWindowOpen(int number);
// The steps of every file replacement from now on, in order. First, for a file that exists,
// "access <file>" (the right to write it). Through a temporary file
// (".~<name>.tmp" beside the file): "chown <temp> <uid>:<gid>" and "chmod <temp> <mode in
// four octal digits>" when it replaces a file, "write <temp>", "fsync <temp>", "rename
// <temp> <path>", "fsync <folder>". In place (a link's target, a file of several names, an
// owner that could not be given): "copy <file> <copy>", "fsync <copy>", "fsync <folder>",
// "write <file>", "truncate <file>", "fsync <file>", "remove <copy>".
void RecordFileSteps();
const std::vector<std::string>& FileSteps();
// The file replacement step with exactly this text fails with `error` (an errno) instead
// of being taken, besides the steps named before; an empty step ends them all.
void FailFileStep(const std::string& step, int error);
// Puts every hook back as a fresh process has it.
void ResetHooks();

}  // namespace plat::test
