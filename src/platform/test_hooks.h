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
// as if it had the focus: shortcuts of its window see it first.
void SendKeyToGadget(int gadget, int key);
// The user presses the close box of a window.
void PressCloseBox(int window);
// A user click on a gadget: updates check boxes and options as a click would and
// queues the gadget event.
void ClickGadget(int gadget, int type = 0);
// A user edit of a string field: sets the text and queues the change event.
void TypeIntoGadget(int gadget, const std::string& text);
void QueueRawMessage(int message, int window = 0, int gadget = 0, int x = 0, int y = 0);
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

// ---- Host answers -------------------------------------------------------------------
// Replaces the millisecond clock with a value the test sets; off restores the real one.
void UseFakeClock(bool on, int32_t startMs = 0);
void SetFakeClock(int32_t ms);
void AdvanceFakeClock(int32_t ms);
void SetClockLibraryMissing(bool missing);
void SetScreenSize(int w, int h);
void SetCpuMhz(int mhz);
void SetOsVersionCode(int code);
void SetTotalMemory(uint64_t bytes);
// Documents the program asked the platform to open.
const std::vector<std::string>& OpenedDocuments();
// Sounds played, by number, in order.
const std::vector<int>& PlayedSounds();
// Puts every hook back as a fresh process has it.
void ResetHooks();

}  // namespace plat::test
