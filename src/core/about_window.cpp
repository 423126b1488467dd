/*
 * Collects facts about the host (desktop size, memory, processor clock) and shows them in a small
 * window. The fields are made with empty texts first, and the start callback handed to the window
 * loop fills them. The clock measurement can run ahead on its own thread; CpuClock collects its
 * result through the future kept here. Screen size and memory come from shared globals, which must
 * be filled before the window starts, because the callback prints them as they stand.
 */
#include "core/about_window.h"

#include <future>

#include "core/calibration.h"
#include "core/program_state.h"
#include "core/text_rules.h"
#include "core/window_loop.h"
#include "platform/host.h"
#include "platform/ui.h"

namespace k29 {

namespace {

constexpr int kLogoGadget = 1551;
constexpr int kTitleGadget = 1552;
constexpr int kOsGadget = 1553;
constexpr int kResolutionGadget = 1554;
constexpr int kCpuGadget = 1555;
constexpr int kRamGadget = 1556;

struct AboutText {
  int gadget;
  int x, y, w, h;
  int fontSize;
  const char* text;
};

constexpr AboutText kTexts[] = {
    {kTitleGadget, 0, 260, 400, 30, 12, "ZARN Vuruvo ECU Control        Version 1.0"},
    {kOsGadget, 0, 290, 200, 25, 10, ""},
    {kResolutionGadget, 199, 290, 200, 25, 10, ""},
    {kCpuGadget, 0, 315, 200, 25, 10, ""},
    {kRamGadget, 199, 315, 200, 25, 10, ""},
};

}  // namespace

int GetScreenResolution() {
  ScreenWidth = plat::ScreenWidth();
  ScreenHeight = plat::ScreenHeight();
  return 0;
}

int32_t GetTotalRamMb() {
  // Measured in 64 bits: a machine with 4 GB or more no longer overflows the count.
  const uint64_t mb = plat::TotalMemoryBytes() / 1024 / 1024;
  // The divisions round down to whole MB: 8,589,934,592 bytes give 8192. The cap keeps the
  // narrowing cast in range.
  return mb > INT32_MAX ? INT32_MAX : static_cast<int32_t>(mb);
}

int32_t MeasureCpuClockMhz() {
  // Sleeping 10 ms first lets the measurement start on a fresh time slice; the
  // process priority is left alone.
  plat::SleepMs(10);
  return plat::MeasureCpuMhz(150);
}

namespace {
std::future<int32_t> g_cpuClockMeasurement;
}  // namespace

void StartCpuClockMeasurement() {
  // A pending result makes a second call do nothing. Once CpuClock has taken it, the future is
  // invalid again and a new measurement may start.
  if (g_cpuClockMeasurement.valid()) return;
  // Only the measurement runs there: a sleep between two reads of the time-stamp counter.
  g_cpuClockMeasurement = std::async(std::launch::async, MeasureCpuClockMhz);
}

int32_t CpuClock() {
  // get() blocks until the thread is done and empties the future, so later calls return the stored
  // number at once.
  if (g_cpuClockMeasurement.valid()) CpuClockMhz = g_cpuClockMeasurement.get();
  return CpuClockMhz;
}

std::string SystemNameText(const std::string& name, const std::string& version) {
  std::string shown = name;
  if (!shown.empty() && !version.empty()) shown += ' ';
  shown += version;
  shown = BoundText(shown, kSystemNameMaxChars);
  // A cut may leave the blank between the two at the end.
  while (!shown.empty() && shown.back() == ' ') shown.pop_back();
  return " OS : " + shown + " ";
}

intptr_t OpenAboutWindow() {
  const intptr_t handle = plat::OpenWindow(AboutWindowNo, 0, 0, 400, 340, "  About",
                                           plat::WindowCentred | plat::WindowInvisible);
  if (handle == 0) return 0;
  plat::ImageGadget(kLogoGadget, 0, 0, 400, 260, 96);
  // The gadget number doubles as the font number, so each font is loaded before SetGadgetFont
  // refers to it.
  for (const AboutText& t : kTexts) {
    plat::LoadFont(t.gadget, "Arial", t.fontSize);
    plat::SetControlColour(t.gadget, 0x000000, 0xFFFFFF);
    plat::TextGadget(t.gadget, t.x, t.y, t.w, t.h, t.text, plat::AlignCenter);
    plat::SetGadgetFont(t.gadget, t.gadget);
  }
  plat::ShowWindow(AboutWindowNo);
  return handle;
}

int RunAboutWindow(int caller) {
  WindowLoopDef def;
  def.window = AboutWindowNo;
  def.open = OpenAboutWindow;
  // CpuClock may wait here if the measurement is still running.
  def.start = [] {
    const plat::SystemName system = plat::RunningSystemName();
    plat::SetGadgetText(kOsGadget, SystemNameText(system.name, system.version));
    plat::SetGadgetText(kResolutionGadget,
                        " Res : " + std::to_string(ScreenWidth) + " x " + std::to_string(ScreenHeight));
    plat::SetGadgetText(kCpuGadget, " CPU : " + std::to_string(CpuClock()) + " MHz ");
    plat::SetGadgetText(kRamGadget, " RAM : " + std::to_string(TotalRamMb) + " MB ");
    plat::SetGadgetText(kTitleGadget, "ZARN Vuruvo ECU Control  " + ecuVersion);
    plat::AddKeyboardShortcut(AboutWindowNo, plat::KeyEscape, 2533);
    plat::AddKeyboardShortcut(AboutWindowNo, plat::KeyReturn, 2515);
  };
  def.onEvent = [](int event) {
    return event == plat::MenuEvent && (plat::EventMenu() == 2532 || plat::EventMenu() == 2533);
  };
  return RunWindowLoop(def, caller);
}

}  // namespace k29
