/*
 * Describes the terminal and the error list as gadget rows and runs each through RunWindowLoop
 * with its own start, stop and event steps. Start raises an echo flag and stop lowers it; in
 * between, the buttons other than Exit flip the flag, empty the editor or send a command. Both
 * windows count rows in the same TerminalFieldCount and TerminalRowNumber, so each start sets them
 * back to 0. The error list also halts live data while it is open, whereas the terminal leaves it
 * running.
 */
#include "live/terminal_windows.h"

#include "core/gadget_rows.h"
#include "core/window_loop.h"
#include "ecu_link/receiver.h"
#include "ecu_link/senders.h"
#include "ecu_link/statistics_lines.h"
#include "live/live_state.h"
#include "platform/ui.h"

namespace k29 {

namespace {

constexpr int kTerminalExit = 2076;
constexpr int kTerminalPause = 2077;
constexpr int kTerminalClear = 2078;
constexpr int kErrorListExit = 2080;
constexpr int kErrorListPause = 2081;
constexpr int kErrorListClear = 2082;

GadgetRow EditorRow(int number, int x, int y, int w, int h) {
  GadgetRow row = MakeGadgetRow(plat::GadgetKind::Editor, number, x, y, w, h, "", plat::ReadOnly, 12);
  row.fontName = "Courier";
  // Fixed pitch keeps the columns in line, in the error list under the caption row above the
  // editor.
  row.fixedPitch = true;
  return row;
}

GadgetRow ButtonRow(int number, int x, const char* text) {
  return MakeGadgetRow(plat::GadgetKind::Button, number, x, 515, 80, 25, text, 0, 10);
}

GadgetRows TerminalRows() {
  return {EditorRow(kTerminalEditorGadget, 0, 0, 780, 500), ButtonRow(kTerminalExit, 10, "Exit"),
          ButtonRow(kTerminalPause, 100, "Pause"), ButtonRow(kTerminalClear, 190, "Clear")};
}

GadgetRows ErrorListRows() {
  GadgetRows rows{EditorRow(kErrorListEditorGadget, 0, 30, 600, 470),
                  MakeGadgetRow(plat::GadgetKind::Text, 2083, 0, 5, 600, 20,
                                " ErrNr.    ErrCode      rpm   rpm132            time               date", 0, 10)};
  static const char* const kLegend[] = {"  Error Code:",           "  1:  RPM Sensor Error", "  2:  Sync Sensor Error",
                                        "  3:  Ignition Error",    "  4:  COM1 Error",       "  5:  COM2 Error",
                                        "  6:  COM3 Error",        "  7:  IRQ Error",        "  8:  UEGO Error"};
  // Entry 0 is the heading, so from 1 on i is also the error number: error 3 gets gadget 2087 at y
  // = 30 + 3 * 22 = 96.
  for (int i = 0; i < 9; ++i) {
    rows.push_back(MakeGadgetRow(plat::GadgetKind::Text, 2084 + i, 610, 30 + i * 22, 160, 20, kLegend[i], 0, 10));
  }
  rows.push_back(ButtonRow(kErrorListExit, 10, "Exit"));
  rows.push_back(ButtonRow(kErrorListPause, 100, "Pause"));
  rows.push_back(ButtonRow(kErrorListClear, 190, "Clear Error"));
  return rows;
}

// "Pause" stops the echo and becomes "Start"; "Start" resumes it.
void ToggleEcho(int32_t& echo, int button) {
  echo = echo == 1 ? 0 : 1;
  // The button is created as "Pause", so the start step must set the flag to 1 for caption and
  // state to agree.
  plat::SetGadgetText(button, echo == 1 ? "Pause" : "Start");
}

// The rows start again at 0; a row of the terminal still being collected stays.
void ClearRows(int editor) {
  plat::ClearGadgetItems(editor);
  TerminalFieldCount = 0;
  // Reset together with the editor, so the numbering does not carry on from rows no longer shown.
  TerminalRowNumber = 0;
}

}  // namespace

intptr_t OpenTerminalWindow() { return OpenWindowWithRows(TerminalWindowNo, 800, 550, "  Terminal", plat::WindowCentred, TerminalRows()); }

intptr_t OpenErrorListWindow() {
  return OpenWindowWithRows(ErrorListWindowNo, 780, 550, "  Error List", plat::WindowCentred, ErrorListRows());
}

int RunTerminalWindow(int caller) {
  WindowLoopDef def;
  def.window = TerminalWindowNo;
  def.open = OpenTerminalWindow;
  def.start = [] {
    TerminalEcho = 1;
    // A row left unfinished when the terminal last closed is dropped: the first row of
    // this session holds only lines received now, and never more than six of them.
    TerminalRowText.clear();
    TerminalFieldCount = 0;
    TerminalRowNumber = 0;
  };
  def.stop = [] { TerminalEcho = 0; };
  def.onEvent = [](int event) {
    if (event != plat::GadgetEvent) return false;
    switch (plat::EventGadget()) {
      case kTerminalExit: return true;
      case kTerminalPause: ToggleEcho(TerminalEcho, kTerminalPause); break;
      case kTerminalClear: ClearRows(kTerminalEditorGadget); break;
      default: break;
    }
    return false;
  };
  return RunWindowLoop(def, caller);
}

int RunErrorListWindow(int caller) {
  WindowLoopDef def;
  def.window = ErrorListWindowNo;
  def.open = OpenErrorListWindow;
  def.start = [] {
    // Only the answers to the request arrive while the list is open.
    SendLiveDataStopUntilRestart();
    SendEcuCommand(EcuCommand::SendErrorList);
    // A live line half received before the stop is dropped, not listed.
    ClearEcuLineBuffer();
    // The echo goes on only after the stop request and the emptied buffer, so the list does not
    // open with leftover live data.
    ErrorListEcho = 1;
    TerminalFieldCount = 0;
    TerminalRowNumber = 0;
  };
  def.stop = [] {
    // Off before live data resumes, so that no live line is added to the list.
    ErrorListEcho = 0;
    SendLiveDataStart();
  };
  def.onEvent = [](int event) {
    if (event != plat::GadgetEvent) return false;
    switch (plat::EventGadget()) {
      case kErrorListExit: return true;
      case kErrorListPause: ToggleEcho(ErrorListEcho, kErrorListPause); break;
      case kErrorListClear:
        // Unlike Clear in the terminal, this also sends the ECU a command to clear its errors;
        // emptying the editor alone would change only the screen.
        ClearRows(kErrorListEditorGadget);
        SendEcuCommand(EcuCommand::ClearErrorList);
        break;
      default: break;
    }
    return false;
  };
  return RunWindowLoop(def, caller);
}

}  // namespace k29
