// The windowing layer: numbered windows and gadgets, one program-wide event queue
// with a blocking wait, keyboard shortcuts, window timers, menus, fonts, images and
// drawing on them, status bars, printing, message boxes and file dialogs. Everything
// is named by the numbers the program chooses; an operation on a number that does
// not exist does nothing.
// Writes by the program to a gadget never raise an event; only the user does.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace plat {

// ---- Start-up -------------------------------------------------------------------
// Creates the toolkit's application object. Must run before any window exists.
// When the toolkit would find no display to show windows on, it writes one line that says
// so on standard error and ends the process with status 1 instead (toolkit_environment.h);
// when XDG_RUNTIME_DIR is not set it gives the toolkit a private runtime folder first.
void InitToolkit(int& argc, char** argv);
bool ToolkitReady();
// Closes every window, stops every timer and forgets every object; used at the end
// of the process and between tests.
void ShutdownToolkit();

// ---- Events -----------------------------------------------------------------------
constexpr int CloseEvent = 16;
constexpr int GadgetEvent = 13100;
constexpr int MenuEvent = 13101;
// Raw messages passed through unchanged.
constexpr int TimerMessage = 275;
constexpr int KeyDownMessage = 256;
constexpr int KeyUpMessage = 257;
constexpr int MouseMoveMessage = 512;
constexpr int LeftButtonDownMessage = 513;
constexpr int LeftButtonUpMessage = 514;
constexpr int LeftDoubleClickMessage = 515;
constexpr int RightButtonDownMessage = 516;
constexpr int RightButtonUpMessage = 517;
constexpr int MouseWheelMessage = 522;

// Gadget event types. A user's change of a string field, editor, spin, track bar,
// scroll bar, combo box or list arrives as FieldChange; a user's choice of a panel
// tab as LeftClick.
constexpr int LeftClick = 0;
constexpr int RightClick = 1;
constexpr int LeftDoubleClick = 2;
constexpr int FieldChange = 768;
// The user gave a string field the keyboard focus: the first click into it, whatever focus it
// had before (the program's own with SetActiveGadget, the one a window's showing or activation
// gives), or Tab or Shift+Tab into it. A click into the field the user is in raises nothing;
// once the focus has left it (another field, another window) or the program has given the focus,
// the next click is a first one again. An EmptiedOnFocus field is emptied at that moment; the
// keys typed after it reach it after the program has taken this event.
constexpr int FocusGained = 14000;

// The user's input (keys and their releases, mouse presses, releases, moves, double clicks, the
// wheel, a window manager's close request) reaches the program in the order it came, one event
// at a time, whatever window the window system delivered it to: an input event waits while the
// program has not taken every event the input before it raised, and while the program runs its
// own code (a timer callback, the handling of an event) instead of waiting. Input that arrives
// in a burst thus leaves what the same input given slowly leaves. A message box, file dialog or
// popup menu that the program opens takes the input waiting then, and whatever comes while it
// is open, one event per turn of its loop; each mouse event goes to the window it was made
// over, at its own position (a click that closes a popup menu acts in the other window it was
// made in, too), and each key to the box, dialog or menu open then, else to the window that has
// the keyboard in the order of input: the one the user clicked last, or the one the window
// manager (in its place among the input) or the program activated since. While a box or file
// dialog is open, a click, wheel or close request on one of the program's windows does nothing
// but bring the box forward.
//
// Blocks until the next event and returns its number. Every timer tick makes the
// wait return once (with TimerMessage), after the timer's callback has run.
int WaitEvent();
// Returns the next event if one is queued, else 0, after letting the toolkit
// process what is pending.
int PollEvent();
// Details of the event the last wait returned.
int EventWindow();
int EventGadget();
int EventType();
int EventMenu();
// Image gadgets pass the raw mouse messages (moves, left and right button down
// and up, left double click, wheel) with EventWindow and EventGadget set and the
// position relative to the gadget, besides their gadget events (LeftClick and
// RightClick on a press, LeftDoubleClick). Consecutive moves over one gadget (with the same
// buttons held) are merged into the latest.
int EventMouseX();   // relative to the gadget for gadget mouse messages
int EventMouseY();
int EventWheel();    // wheel steps, positive away from the user
int EventKey();      // key code with modifiers for key messages
int EventTimer();    // timer id of a TimerMessage

// ---- Windows ---------------------------------------------------------------------
enum WindowFlag : int {
  WindowCentred = 1,
  WindowInvisible = 2,
  WindowMinimizeBox = 4,
  WindowSizeable = 8,
  WindowTool = 16,         // small title bar, stays above its parent
  WindowNoCloseBox = 32,
  WindowNoSystemMenu = 64,   // no system menu (and so no close box) in the title bar
  WindowMaximizeBox = 128,   // a maximise box; the gadgets keep their places when maximised
};
// Opens window `number` with the client size w x h at (x, y) (or centred on the
// screen with WindowCentred) and makes it the parent of the gadgets created next. It belongs
// to the window the dialog owner rule names now (the one whose loop opens it and waits for it):
// a window manager keeps it above that one. Returns a non-zero handle, or 0 when the window
// could not be created.
intptr_t OpenWindow(int number, int x, int y, int w, int h, const std::string& title,
                    int flags = WindowCentred);
void CloseWindow(int number);
bool IsWindow(int number);
void ShowWindow(int number);
void HideWindow(int number);
void ActivateWindow(int number);   // no-op for a closed window
int ActiveWindow();                 // 0 when none of the program's windows is active
void SetWindowTitle(int number, const std::string& title);
std::string GetWindowTitle(int number);
void ResizeWindow(int number, int w, int h);              // client size
void MoveWindow(int number, int x, int y);
int WindowX(int number);
int WindowY(int number);
int WindowWidth(int number);    // client size
int WindowHeight(int number);
void SetWindowColour(int number, uint32_t colour);        // 0x00BBGGRR
// Colour of a client pixel as the window renders it, 0x00BBGGRR; 0 when closed.
uint32_t WindowPixelColour(int number, int x, int y);
void DisableWindow(int number, bool disabled);
// Renders the window's client area into a PNG file (for looking at it).
bool SaveWindowPng(int number, const std::string& path);

// Gadgets created next go onto this window's client area. Containers and panels
// open gadget lists of their own on top of it (see below).
void UseGadgetList(int window);
// Paints the window now, with what its gadgets show, while the program is busy and
// waits for no event (a long send): only painting happens. User input stays with the
// window system until the program waits again, and no timer callback runs.
void PaintWindowNow(int number);

// ---- The mouse ---------------------------------------------------------------------
// The pointer queries answer for the moment of the event the program took last: where the
// user's input had left the pointer when that event was raised (the position a click or a
// move carried), not where it has gone since.
// Whether the left button was held at that moment. A drag loop asks it so that it ends even
// when the button was released where no message reached the program: a button that is up
// now counts as up unless its release is still on its way to the program.
bool IsLeftButtonDown();
// The pointer in a window's client coordinates, -1 (each) outside the client area
// or for a closed window.
int WindowMouseX(int window);
int WindowMouseY(int window);
// The pointer relative to a gadget's top left corner, also outside the gadget
// (0 for an unknown gadget).
int GadgetMouseX(int gadget);
int GadgetMouseY(int gadget);

// ---- Gadgets ---------------------------------------------------------------------
enum GadgetFlag : int {
  AlignLeft = 0,
  AlignCenter = 1,
  AlignRight = 2,
  Border = 4,          // text and image gadgets: a sunken border
  ReadOnly = 8,        // string fields
  Numeric = 16,        // string fields: digits only
  MultiLine = 32,      // buttons: text wraps over several lines
  FlatFrame = 64,      // frames: a plain line without caption
  Toggle = 128,        // buttons that stay pressed
  Smooth = 256,        // progress bars
  Vertical = 512,      // progress bars, track bars, scroll bars
  Ticks = 1024,        // track bars: a tick mark at every position
  Borderless = 2048,   // string fields: no frame, the text on its control colour
  Flat = 4096,         // buttons: no raised face until the pointer is over them
  LongText = 8192,     // texts and status bar fields: a name that may be long (a file
                       // name); it keeps its font and is cut at the edge
  EmptiedOnFocus = 16384,  // string fields: emptied the moment the user gives them the focus
                           // (see FocusGained)
};

enum class GadgetKind {
  Button,
  Text,
  String,
  Frame,
  Image,
  Option,
  CheckBox,
  ProgressBar,
  Panel,       // opens its gadget list; Tab rows add its pages
  Tab,         // a table row only: adds tab `text` to panel `number`; rows that
               // follow go onto that page
  Container,   // opens its gadget list
  CloseList,   // a table row only: closes the gadget list opened last
  Spin,        // range `minimum`..`maximum`
  TrackBar,    // range `minimum`..`maximum`
  ScrollBar,   // range `minimum`..`maximum`, page length `value` (1 when 0)
  ComboBox,
  List,
  Editor,
};

// Buttons, texts, check boxes, options and frame captions draw their text in their font;
// a text wider than the room the gadget leaves it in that font is drawn in the largest
// whole pixel size of the font at which it fits, down to 7 pixels (a MultiLine button
// first wraps its text, and only a text its lines do not hold is drawn smaller). The
// gadget keeps its place and size. Fields the user types into, editors, lists and
// combo boxes scroll their texts and keep their font, and so do LongText texts.
bool ButtonGadget(int number, int x, int y, int w, int h, const std::string& text, int flags = 0);
bool TextGadget(int number, int x, int y, int w, int h, const std::string& text, int flags = 0);
bool StringGadget(int number, int x, int y, int w, int h, const std::string& text, int flags = 0);
bool FrameGadget(int number, int x, int y, int w, int h, const std::string& text, int flags = 0);
bool ImageGadget(int number, int x, int y, int w, int h, int image, int flags = 0);
// Option buttons of one `group` exclude each other; a group may also have none set.
bool OptionGadget(int number, int x, int y, int w, int h, const std::string& text, int group);
bool CheckBoxGadget(int number, int x, int y, int w, int h, const std::string& text, int flags = 0);
bool ProgressBarGadget(int number, int x, int y, int w, int h, int minimum, int maximum, int flags = 0);

// A panel of tabs. It opens its gadget list: each AddGadgetItem on it adds a tab at
// the end and makes that tab's page the place of the gadgets created next, until
// CloseGadgetList. State: the index of the tab shown (setting it raises no event);
// the user's choice of a tab raises a LeftClick gadget event. RemoveGadgetItem
// removes a tab together with every gadget on its page; their numbers are then
// unknown.
bool PanelGadget(int number, int x, int y, int w, int h, int flags = 0);
// A plain area that holds gadgets; it opens its gadget list. Border: a sunken frame.
bool ContainerGadget(int number, int x, int y, int w, int h, int flags = 0);
// Gadgets created next go onto the container, or onto tab `item` of the panel (the
// last tab when `item` is -1), until CloseGadgetList.
void OpenGadgetList(int gadget, int item = -1);
// Back to the gadget list that was in use before the last opened one.
void CloseGadgetList();
// An edit field with up/down arrows. The position (state) and the text are kept
// apart: the program writes both, neither changes the other, and a position outside
// the range is kept as written. Only the user's arrows raise an event (FieldChange):
// they step the position by one, brought into the range.
bool SpinGadget(int number, int x, int y, int w, int h, int minimum, int maximum, int flags = 0);
// A slider; state is the position (kept within the range).
bool TrackBarGadget(int number, int x, int y, int w, int h, int minimum, int maximum, int flags = 0);
// A scroll bar over minimum..maximum showing `page` of it at a time: the position
// runs from minimum to maximum - page + 1.
bool ScrollBarGadget(int number, int x, int y, int w, int h, int minimum, int maximum, int page,
                     int flags = 0);
// A drop-down list of texts; state is the selected item, -1 for none.
bool ComboBoxGadget(int number, int x, int y, int w, int h, int flags = 0);
// A list of texts; state is the selected item, -1 for none.
bool ListGadget(int number, int x, int y, int w, int h, int flags = 0);
// A multi-line text editor (ReadOnly allowed); its items are its lines.
bool EditorGadget(int number, int x, int y, int w, int h, int flags = 0);
// True when a string field draws its frame (false for Borderless ones and other kinds).
bool StringFieldHasFrame(int number);

// One row of a window's gadget table. For image gadgets `value` is the image, for
// option buttons the group, for progress bars the maximum (minimum 0), for scroll
// bars the page length. Spins, track bars and scroll bars take `minimum` and
// `maximum`; spins and editors show `text`. A `font` other than 0 is a font number
// already loaded.
struct GadgetDef {
  GadgetKind kind;
  int number;
  int x, y, w, h;
  const char* text;
  int flags = 0;
  int value = 0;
  int font = 0;
  int minimum = 0;
  int maximum = 0;
};
// Creates every gadget of the table on the current gadget list, opening and closing
// gadget lists as its Panel, Tab, Container and CloseList rows say; false when any
// gadget could not be created.
bool CreateGadgets(std::span<const GadgetDef> table);

bool IsGadget(int number);
int GadgetWindow(int number);   // 0 for an unknown gadget
void FreeGadget(int number);
// A string field's caret stands at the end of the text written, so that the user's next
// key goes after it.
void SetGadgetText(int number, const std::string& text);
std::string GetGadgetText(int number);
// A string field's caret as a byte position in its UTF-8 text (GetGadgetText): 0 before
// the first character, the text's length after the last; 0 for any other gadget.
int GetStringFieldCaret(int number);
// Writes a string field's text as SetGadgetText does (no event), but with the caret at
// byte position `caret` of `text` (brought into the text and back to the start of a character
// it falls inside) instead of at its end: a filter that takes characters out keeps the caret
// where the user typed.
void SetStringFieldText(int number, const std::string& text, int caret);
// Check box and option: 0/1; progress bar, spin, track bar, scroll bar: position;
// image gadget: image number; panel: tab shown; combo box and list: selected item.
// No write raises an event.
void SetGadgetState(int number, int state);
int GetGadgetState(int number);

// Items of panels (tabs), combo boxes, lists and editors (lines). `position` -1
// appends; 0 inserts at the top. Unknown gadgets and positions do nothing.
void AddGadgetItem(int number, int position, const std::string& text);
void RemoveGadgetItem(int number, int position);
void ClearGadgetItems(int number);
int CountGadgetItems(int number);
std::string GetGadgetItemText(int number, int position);
void SetGadgetItemText(int number, int position, const std::string& text);
// Editors: keep at most `lines` lines (0: no limit). Inserting at the top drops lines
// from the bottom, appending drops them from the top.
void SetEditorLineLimit(int number, int lines);
void DisableGadget(int number, bool disabled);
bool IsGadgetDisabled(int number);
void HideGadget(int number, bool hidden);
bool IsGadgetHidden(int number);
void ResizeGadget(int number, int x, int y, int w, int h);
int GadgetX(int number);
int GadgetY(int number);
int GadgetWidth(int number);
int GadgetHeight(int number);
void SetActiveGadget(int number);
void SetGadgetFont(int number, int font);
void SetGadgetToolTip(int number, const std::string& text);
std::string GetGadgetToolTip(int number);
// The gadget of `window` that has the keyboard focus (or gets it when the window
// becomes active); 0 for none.
int ActiveGadget(int window);

// ---- Control colours ---------------------------------------------------------------
// Registers (or replaces) the text and back colour of one gadget: back colour > 0
// paints the control opaque in that colour, 0 paints its text on the button-face
// colour, -1 leaves the parent's background visible. Colours are 0x00BBGGRR. The
// registration outlives the gadget's window and applies again when a gadget of the
// same number is created.
void SetControlColour(int gadget, uint32_t textColour, int32_t backColour);
uint32_t ButtonFaceColour();

// ---- Fonts ----------------------------------------------------------------------------
enum FontStyle : int { FontNormal = 0, FontBold = 1, FontItalic = 2, FontFixed = 4 };
// Loads font `number` (replacing an earlier one). `size` is in points.
bool LoadFont(int number, const std::string& name, int size, int style = FontNormal);
bool IsFont(int number);

// ---- Images -------------------------------------------------------------------------
// Images by number, 24-bit colour. Creating a number again replaces the image.
bool CreateImage(int number, int w, int h, uint32_t fill = 0xFFFFFF);
bool IsImage(int number);
void FreeImage(int number);
bool CopyImage(int source, int target);
int ImageWidth(int number);
int ImageHeight(int number);
// Pixels as 0x00BBGGRR rows, top row first.
bool SetImagePixels(int number, std::span<const uint32_t> pixels);
uint32_t ImagePixel(int number, int x, int y);
bool SaveImageBmp(int number, const std::string& path);
bool SaveImagePng(int number, const std::string& path);
bool LoadImageFile(int number, const std::string& path);
// Shows the current content of image `image` in image gadget `gadget` again (after
// the program drew on it).
void RefreshImageGadget(int gadget);
// Fills the whole image with one colour.
bool FillImage(int number, uint32_t colour);
// Makes image `target` (replacing it) a copy of the w x h area at (x, y) of `source`;
// parts outside the source come out black.
bool GrabImage(int source, int target, int x, int y, int w, int h);
// Makes image `image` (replacing it) a copy of the window as it renders now: menu
// bar, client area and status bars.
bool GrabWindowImage(int window, int image);

// ---- Drawing --------------------------------------------------------------------------
// Drawing goes to one output at a time, from a Start...Drawing to StopDrawing, with
// antialiasing off. Colours are 0x00BBGGRR. Starting another output stops the one
// before. Operations without an output do nothing.
bool StartImageDrawing(int image);
// Draws over what image gadget `gadget` shows now (a copy of its image), in gadget
// coordinates; StopDrawing shows the result. The image itself is not changed. This
// is the program's way of drawing "on the window" over a gadget.
bool StartGadgetDrawing(int gadget);
// Draws on the page of the running print job (see Printing), in printer pixels.
bool StartPrinterDrawing();
void StopDrawing();
bool IsDrawing();
// The font of the texts drawn next on the current output (a loaded font number; 0
// the default font; every output starts with the default). On the printer a font's
// size in points becomes that many printer pixels times the display's pixels per
// point, as on the screen.
void SetDrawingFont(int font);
void DrawPixel(int x, int y, uint32_t colour);
// Colour of a pixel of the output; 0 outside it or on the printer.
uint32_t DrawingPixel(int x, int y);
// A line from (x1, y1) to (x2, y2) without its end pixel. Wider pens (3, 5 ...) draw
// round-ended lines that include both ends. The segment is clipped to the output before
// it is rasterised, so an end point far outside costs only the pixels that show.
void DrawLine(int64_t x1, int64_t y1, int64_t x2, int64_t y2, uint32_t colour, int width = 1);
// Boxes cover x..x+w-1 by y..y+h-1; a negative width or height extends the box left
// or up from (x, y).
void DrawBox(int x, int y, int w, int h, uint32_t colour);
void DrawBoxOutline(int x, int y, int w, int h, uint32_t colour);
void DrawCircle(int x, int y, int radius, uint32_t colour);          // filled
void DrawCircleOutline(int x, int y, int radius, uint32_t colour);
// An arc of the circle around (x, y), from `startDeg` over `spanDeg` degrees,
// counter-clockwise from 3 o'clock for positive spans.
void DrawArc(int x, int y, int radius, int startDeg, int spanDeg, uint32_t colour);
// Text with its top left corner at (x, y), on a transparent background unless a
// back colour >= 0 is given.
void DrawText(int x, int y, const std::string& text, uint32_t colour, int32_t backColour = -1);
int TextWidth(const std::string& text);
int TextHeight();
// Border fill: from (x, y) over every 4-connected pixel that is not `borderColour`.
// Nothing happens when the seed is outside or on the border colour.
void FloodFill(int x, int y, uint32_t fillColour, uint32_t borderColour);
// Draws image `image` with its top left corner at (x, y), stretched to w x h when
// both are given.
void DrawImage(int image, int x, int y, int w = -1, int h = -1);

// ---- Status bars --------------------------------------------------------------------
// A status bar's fields stand side by side from its left edge, each as wide as it was
// added and framed, its text free to use the whole inside of the frame; the last field
// ends at the window's edge where the fields would run past it. A text the field does
// not hold is drawn smaller as a gadget's text is, unless `flags` has LongText.
bool CreateStatusBar(int number, int window);
void AddStatusBarField(int number, int width);
void SetStatusBarText(int number, int field, const std::string& text, int flags = AlignLeft);
std::string GetStatusBarText(int number, int field);
int StatusBarHeight(int number);

// ---- Keyboard shortcuts -------------------------------------------------------------
// Key codes: the letter or digit's upper-case character code, function keys from 0x70
// (F1), arrows from 0x25 (left); a modifier is added to the code.
constexpr int ModShift = 0x10000;
constexpr int ModCtrl = 0x20000;
constexpr int ModAlt = 0x40000;
constexpr int KeyBack = 0x08;
constexpr int KeyTab = 0x09;
constexpr int KeyReturn = 0x0D;
constexpr int KeyShift = 0x10;
constexpr int KeyEscape = 0x1B;
constexpr int KeySpace = 0x20;
constexpr int KeyEnd = 0x23;
constexpr int KeyHome = 0x24;
constexpr int KeyLeft = 0x25;
constexpr int KeyUp = 0x26;
constexpr int KeyRight = 0x27;
constexpr int KeyDown = 0x28;
constexpr int KeyDelete = 0x2E;
constexpr int KeyPadAdd = 0x6B;
constexpr int KeyPadSubtract = 0x6D;
constexpr int KeyF1 = 0x70;   // F1 .. F10 are KeyF1 + 0 .. 9
constexpr int KeyA = 'A';     // letters are their capital ASCII code
constexpr int KeyMinus = 0xBD;  // the main keyboard's minus (numpad: KeyPadSubtract)
constexpr int KeyComma = 0xBC;  // the comma and the point (of the main keyboard and the numpad)
constexpr int KeyPeriod = 0xBE;
// Registers `key` on `window`: pressing it while that window is active delivers a
// MenuEvent with `eventNumber`, before the focused gadget sees the key. Registering
// the same key again on the same window replaces the number.
void AddKeyboardShortcut(int window, int key, int eventNumber);
void RemoveKeyboardShortcut(int window, int key);

// ---- Window timers -------------------------------------------------------------------
using TimerCallback = void (*)();
// Starts (or restarts) timer `id` of `window`. The callback runs on the GUI thread
// inside whichever wait is active, including nested window loops, message boxes and
// file dialogs, and may itself open nested loops; later ticks then run it again
// inside them.
void AddWindowTimer(int window, int id, int periodMs, TimerCallback callback);
// Stops the timer; a tick of it that is still pending is dropped.
void RemoveWindowTimer(int window, int id);
bool IsWindowTimer(int window, int id);

// ---- Menus ------------------------------------------------------------------------
// Menu numbers and item numbers are the program's. Items are addressed by the menu
// and the item number; an item number may stand in several menus. A chosen item
// arrives as a MenuEvent with that number at the next wait; check marks change only
// when the program sets them.
//
// Menu bar: CreateMenuBar, then AddMenuTitle / AddMenuItem / AddMenuSeparator in
// order. The window's client area keeps its size below the bar.
bool CreateMenuBar(int menu, int window);
// A popup menu (replacing one of the same number), filled with AddMenuItem and
// AddMenuSeparator.
bool CreatePopupMenu(int menu);
bool IsMenu(int menu);
void FreeMenu(int menu);
void AddMenuTitle(const std::string& title);
void AddMenuItem(int item, const std::string& text);
void AddMenuSeparator();
void SetMenuItemChecked(int menu, int item, bool checked);
bool IsMenuItemChecked(int menu, int item);
void DisableMenuItem(int menu, int item, bool disabled);
bool IsMenuItemDisabled(int menu, int item);
std::string GetMenuItemText(int menu, int item);
// Shows popup `menu` at the mouse over `window` and returns when it closes; timers
// keep ticking meanwhile. A chosen item is queued as a MenuEvent of `window` and also
// returned; a dismissal returns 0 and queues nothing.
int DisplayPopupMenu(int menu, int window);
// The item numbers of popup `menu` from top to bottom, 0 for each separator; empty
// for a menu that is not a popup.
std::vector<int> PopupMenuItems(int menu);

// ---- Printing ---------------------------------------------------------------------
// The default printer: its name ("" when there is none), the printable page in
// printer pixels and its resolution in dots per inch (0 without a printer).
std::string DefaultPrinterName();
int PrinterPageWidth();
int PrinterPageHeight();
int PrinterResolution();
// Starts a one-page job named `jobName` on the default printer; false without a
// printer. Draw on the page between StartPrinterDrawing and StopDrawing (drawing may
// start again on the same page), then end the job with StopPrinting, which sends it.
// A job whose page was never started prints nothing.
bool StartPrinting(const std::string& jobName);
void StopPrinting();

// ---- Help ---------------------------------------------------------------------------
// Opens `topic` (a page name such as "Acc.htm") of the HTML help `helpFile` with the
// platform's viewer: the page when it lies beside the help file or in a folder named
// after it, else the help file itself. No shell is involved. Documents such as the
// PDF manual open with OpenDocument (host.h).
bool OpenHelpTopic(const std::string& helpFile, const std::string& topic);

// ---- Message boxes and file dialogs ------------------------------------------------
constexpr int BoxOk = 0;
constexpr int BoxYesNoCancel = 3;
constexpr int AnswerOk = 1;
constexpr int AnswerCancel = 2;
constexpr int AnswerYes = 6;
constexpr int AnswerNo = 7;
// Message boxes and file dialogs belong to the window the program names through `rule`,
// asked each time one opens (0, or a window that is not open: none). Each is made
// transient for that window and stays above every window of the program while it is
// open: a window shown, activated or closed beneath it never covers it, and it keeps the
// keyboard.
void SetDialogOwnerRule(int (*rule)());
// Shows a modal box over the window of the owner rule; the program's windows are blocked
// while it is shown (see WaitEvent), timers go on. Returns 1 (OK), 6 (Yes), 7 (No) or 2 (Cancel, also
// when the box is closed).
int MessageBox(const std::string& title, const std::string& text, int buttons = BoxOk);
// Filters are "description|pattern|description|pattern..." with patterns separated by
// ';'. An empty result means the dialog was cancelled. Modal like a message box.
std::string OpenFileDialog(const std::string& title, const std::string& startPath,
                           const std::string& filter, int filterIndex = 0);
std::string SaveFileDialog(const std::string& title, const std::string& startPath,
                           const std::string& filter, int filterIndex = 0);

}  // namespace plat
