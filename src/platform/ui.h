// The windowing layer: numbered windows and gadgets, one program-wide event queue
// with a blocking wait, keyboard shortcuts, window timers, fonts, images, status
// bars, message boxes and file dialogs. Everything is named by the numbers the
// program chooses; an operation on a number that does not exist does nothing.
// Writes by the program to a gadget never raise an event; only the user does.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace plat {

// ---- Start-up -------------------------------------------------------------------
// Creates the toolkit's application object. Must run before any window exists.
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

// Gadget event types.
constexpr int LeftClick = 0;
constexpr int RightClick = 1;
constexpr int LeftDoubleClick = 2;
constexpr int FieldChange = 768;
constexpr int FocusGained = 14000;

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
};
// Opens window `number` with the client size w x h at (x, y) (or centred on the
// screen with WindowCentred) and makes it the parent of the gadgets created next.
// Returns a non-zero handle, or 0 when the window could not be created.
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

// Gadgets created next go onto this window's client area (or, later, a panel page).
void UseGadgetList(int window);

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
};

bool ButtonGadget(int number, int x, int y, int w, int h, const std::string& text, int flags = 0);
bool TextGadget(int number, int x, int y, int w, int h, const std::string& text, int flags = 0);
bool StringGadget(int number, int x, int y, int w, int h, const std::string& text, int flags = 0);
bool FrameGadget(int number, int x, int y, int w, int h, const std::string& text, int flags = 0);
bool ImageGadget(int number, int x, int y, int w, int h, int image, int flags = 0);
// Option buttons of one `group` exclude each other; a group may also have none set.
bool OptionGadget(int number, int x, int y, int w, int h, const std::string& text, int group);
bool CheckBoxGadget(int number, int x, int y, int w, int h, const std::string& text, int flags = 0);
bool ProgressBarGadget(int number, int x, int y, int w, int h, int minimum, int maximum, int flags = 0);

// One row of a window's gadget table. For image gadgets `value` is the image, for
// option buttons the group, for progress bars the maximum (minimum 0). A `font`
// other than 0 is a font number already loaded.
struct GadgetDef {
  GadgetKind kind;
  int number;
  int x, y, w, h;
  const char* text;
  int flags = 0;
  int value = 0;
  int font = 0;
};
// Creates every gadget of the table on the current gadget list; false when any
// gadget could not be created.
bool CreateGadgets(std::span<const GadgetDef> table);

bool IsGadget(int number);
int GadgetWindow(int number);   // 0 for an unknown gadget
void FreeGadget(int number);
void SetGadgetText(int number, const std::string& text);
std::string GetGadgetText(int number);
// Check box and option: 0/1; progress bar: position; image gadget: image number.
void SetGadgetState(int number, int state);
int GetGadgetState(int number);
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

// ---- Status bars --------------------------------------------------------------------
bool CreateStatusBar(int number, int window);
void AddStatusBarField(int number, int width);
void SetStatusBarText(int number, int field, const std::string& text, int flags = AlignLeft);
std::string GetStatusBarText(int number, int field);
int StatusBarHeight(int number);

// ---- Keyboard shortcuts -------------------------------------------------------------
// Key codes follow the original platform's virtual key codes; modifiers are added.
constexpr int ModShift = 0x10000;
constexpr int ModCtrl = 0x20000;
constexpr int ModAlt = 0x40000;
constexpr int KeyReturn = 0x0D;
constexpr int KeyShift = 0x10;
constexpr int KeyEscape = 0x1B;
constexpr int KeyLeft = 0x25;
constexpr int KeyUp = 0x26;
constexpr int KeyRight = 0x27;
constexpr int KeyDown = 0x28;
constexpr int KeyPadAdd = 0x6B;
constexpr int KeyPadSubtract = 0x6D;
constexpr int KeyF1 = 0x70;   // F1 .. F10 are KeyF1 + 0 .. 9
constexpr int KeyA = 'A';     // letters are their capital ASCII code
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

// ---- Message boxes and file dialogs ------------------------------------------------
constexpr int BoxOk = 0;
constexpr int BoxYesNoCancel = 3;
constexpr int AnswerOk = 1;
constexpr int AnswerCancel = 2;
constexpr int AnswerYes = 6;
constexpr int AnswerNo = 7;
// Shows a modal box over the active window; the other windows are disabled while it
// is shown, timers go on. Returns 1 (OK), 6 (Yes), 7 (No) or 2 (Cancel, also when the
// box is closed).
int MessageBox(const std::string& title, const std::string& text, int buttons = BoxOk);
// Filters are "description|pattern|description|pattern..." with patterns separated by
// ';'. An empty result means the dialog was cancelled.
std::string OpenFileDialog(const std::string& title, const std::string& startPath,
                           const std::string& filter, int filterIndex = 0);
std::string SaveFileDialog(const std::string& title, const std::string& startPath,
                           const std::string& filter, int filterIndex = 0);

}  // namespace plat
