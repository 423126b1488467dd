// The cost of the live windows in the real program on a display: the program starts as
// it always does (its own start-up, its launcher, its main loop) against the simulated
// ECU, which runs in a child process on a pseudo-terminal and streams its live values at
// the line rate. Each window is opened from the launcher by the layer's test hooks (the
// launcher's buttons, the window's own buttons and keys), left to tick, and closed again.
// What is measured is the process's own CPU time (every thread of it, the toolkit's
// painting and its traffic to the display server included; neither the simulator nor the
// display server) per timer tick of the window. Each row prints that whole figure and,
// beside it, the window's own cost, which the targets judge: the whole figure less the
// idle launcher's share (its connection timer and the receiver, which run under every
// window), sampled just before and just after the row in the same pass; the lower of the
// two is taken off, so that a burst in one sample on a busy machine lowers no row. Start-up is the time
// from starting the program to its launcher painted with its content, in a fresh process
// each pass.
//
//   build/k29_display_bench [--passes N] [--runs N | --ticks N] [--idle S] [--only TEXT] [--list]
//
// Each row measures whole runs of the simulated engine (its 20-second run of idle, pull,
// cruise and coast repeats; the power window's row its 36-second power run, from standstill
// through the gears and braking back, which repeats too), since a window's cost follows
// what its values do: a shorter stretch would see a different part of the run in every pass.
//
// Without DISPLAY it starts its own Xvfb. Each row is the median of the passes, with their
// spread ((max - min) / median) beside it; the target is printed beside each figure. Under callgrind
// (valgrind --tool=callgrind build/k29_display_bench --passes 1 --only ...) each measured
// stretch is dumped as a profile of its own, named after its row, with the ticks it took
// printed on standard error.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#endif

#include "core/launcher_window.h"
#include "core/program_state.h"
#include "core/startup.h"
#include "core/window_loop.h"
#include "ecu-sim/ecu_live.h"
#include "ecu-sim/ecu_services.h"
#include "ecu-sim/ecu_sim.h"
#include "ecu_link/link_state.h"
#include "ecu_link/receiver.h"
#include "ecu_link/serial_port.h"
#include "logging/data_logging_window.h"
#include "logging/logging_state.h"
#include "logging/logplay_window.h"
#include "platform/test_hooks.h"
#include "platform/ui.h"
#include "support/own_x_server.h"
#include "tuning/map_windows.h"
#include "tuning/tuning_keys.h"
#include "tuning/tuning_loop.h"
#include "tuning/tuning_state.h"
#include "tuning/tuning_window.h"
#include "tuning/tuning_window_timer.h"

namespace {

using namespace k29;

// ---- Clocks -----------------------------------------------------------------------------

double MonotonicSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The whole process's CPU time, every thread.
double ProcessCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// User and system CPU seconds of the whole process.
void UserAndSystemSeconds(double* user, double* system) {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  *user = static_cast<double>(u.ru_utime.tv_sec) + static_cast<double>(u.ru_utime.tv_usec) * 1e-6;
  *system = static_cast<double>(u.ru_stime.tv_sec) + static_cast<double>(u.ru_stime.tv_usec) * 1e-6;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

// ---- The display and the simulated ECU --------------------------------------------------

k29::test::OwnXServer g_xserver;

// Starts Xvfb on a free display and sets DISPLAY; false when it does not come up.
bool StartXvfb() {
  std::string why;
  if (!g_xserver.Start(&why)) return false;
  setenv("DISPLAY", g_xserver.display().c_str(), 1);
  return true;
}

// The simulator in a child process, so that its CPU time is not the program's: paced at
// the line rate, answering "K29 on" with `reply` (then serving the full read and
// streaming every live kind). Returns the slave path, empty on failure. The child ends
// when this process does (its pipe closes).
std::string StartSimulator(ecusim::Reply reply) {
  int path[2], life[2];
  if (pipe(path) != 0 || pipe(life) != 0) return {};
  const pid_t sim = fork();
  if (sim < 0) return {};
  if (sim == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    close(path[0]);
    close(life[1]);
    ecusim::EcuSimOptions options;
    options.reply = reply;
    options.paced = true;
    ecusim::EcuSim sim;
    if (!sim.Start(options)) _exit(1);
    const std::string slave = sim.SlavePath() + "\n";
    if (write(path[1], slave.data(), slave.size()) < 0) _exit(1);
    close(path[1]);
    char c;
    while (read(life[0], &c, 1) > 0) {
    }
    sim.Stop();
    _exit(0);
  }
  close(path[1]);
  close(life[0]);
  fcntl(life[1], F_SETFD, FD_CLOEXEC);   // held by this process only, never by a probe
  std::string slave;
  char c = 0;
  while (read(path[0], &c, 1) == 1 && c != '\n') slave += c;
  close(path[0]);
  return slave;
}

// ---- Start-up probe (a fresh process) ---------------------------------------------------

// The probe ends at the launcher's first paint with its content: start-up gives the
// launcher its content before it installs the load window's hook, and the launcher is
// first painted in the wait for the ECU's answer at the latest.
void OnLauncherPaint(int window) {
  if (window != LauncherWindowNo || RunEcuLoadProgressWindowHook == nullptr) return;
  std::printf("%.6f\n", MonotonicSeconds());
  std::fflush(stdout);
  // The port's lock goes with it.
  if (EcuPortHandle != 0) SerialClose(EcuPortHandle);
  _exit(0);
}

int RunStartupProbe(int argc, char** argv) {
  plat::InitToolkit(argc, argv);
  plat::test::OnWindowPaint(OnLauncherPaint);
  plat::test::EnableHeadlessDialogs(true);
  StartUp();
  // Painted in the main loop, if not before.
  const double deadline = MonotonicSeconds() + 20.0;
  while (MonotonicSeconds() < deadline) plat::PollEvent();
  return 1;
}

// Seconds from starting a fresh program to its painted launcher; < 0 on failure.
double MeasureStartup(const char* self) {
  int out[2];
  if (pipe(out) != 0) return -1;
  const double t0 = MonotonicSeconds();
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    execl(self, self, "--startup-probe", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  std::string text;
  char buf[64];
  ssize_t n;
  while ((n = read(out[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  const double painted = std::atof(text.c_str());
  return painted > 0 ? painted - t0 : -1;
}

// ---- Scenarios ----------------------------------------------------------------------------
//
// A scenario is a list of steps run on the main loop's waits (one step per wait, each
// waiting for its condition): open the window, set it up, then the measured ticks, then
// the steps that close it. The measurement counts the ticks of `tickWindow`'s timers.

struct Scenario {
  std::string name;
  int tickWindow = 0;
  double periodMs = 90;
  double targetMs = 0.9;
  double runSeconds = ecusim::kEngineRunS;   // one whole run of what the window's values follow
  std::vector<std::function<bool()>> open;    // each returns true when done
  std::vector<std::function<bool()>> close;
};

// One measured stretch of a row: the process's CPU and wall seconds over its ticks.
struct Stretch {
  double cpu = 0, wall = 0;
  int64_t ticks = 0;
};

// A row measures whole runs of the simulated engine (the cost of a window follows what its
// values do), or a fixed number of ticks when asked for.
int g_runs = 1;
int g_ticks = 0;
double g_idleSeconds = 5.0;
constexpr int kWarmUpTicks = 12;

bool Click(int gadget) {
  plat::test::ClickGadget(gadget);
  return true;
}
bool LauncherButton(int gadget) {
  if (CurrentWindow != LauncherWindowNo) return false;
  plat::test::QueueGadgetEvent(gadget);
  return true;
}
bool WindowUp(int window) { return plat::IsWindow(window); }
bool WindowGone(int window) { return !plat::IsWindow(window); }

// The script engine: runs on every wait of whatever loop is current.
struct Runner {
  const Scenario* scenario = nullptr;
  size_t step = 0;
  enum Phase { Opening, WarmUp, Measuring, Closing, Done } phase = Opening;
  int64_t tickStart = 0, ticksSeen = 0;
  double cpuStart = 0, wallStart = 0;
  Stretch result;
  double deadline = 0;
  double began = 0, opened = 0, measured = 0;
};
Runner g_run;

void Arm();

double RowSeconds(const Scenario& s) { return g_runs * s.runSeconds; }

void RunStep() {
  Runner& r = g_run;
  const Scenario& s = *r.scenario;
  if (MonotonicSeconds() > r.deadline && r.phase != Runner::Done) {
    std::fprintf(stderr, "  %s: timed out in phase %d, step %zu\n", s.name.c_str(), static_cast<int>(r.phase),
                 r.step);
    // A window that does not open or close as scripted leaves the run nowhere to go on.
    g_xserver.End();
    std::_Exit(1);
  }
  switch (r.phase) {
    case Runner::Opening:
      if (r.step < s.open.size()) {
        if (s.open[r.step]()) ++r.step;
      } else {
        r.phase = Runner::WarmUp;
        r.opened = MonotonicSeconds();
        r.tickStart = plat::test::TimerTicks(s.tickWindow);
      }
      break;
    case Runner::WarmUp:
      if (plat::test::TimerTicks(s.tickWindow) - r.tickStart >= kWarmUpTicks) {
        r.phase = Runner::Measuring;
        r.tickStart = plat::test::TimerTicks(s.tickWindow);
        r.cpuStart = ProcessCpuSeconds();
        r.wallStart = MonotonicSeconds();
#ifdef CALLGRIND_ZERO_STATS
        CALLGRIND_ZERO_STATS;
#endif
      }
      break;
    case Runner::Measuring: {
      const int64_t ticks = plat::test::TimerTicks(s.tickWindow) - r.tickStart;
      // Ends on the first wait after a tick once the span is over.
      const bool done = g_ticks > 0 ? ticks >= g_ticks
                                    : ticks > r.ticksSeen && MonotonicSeconds() - r.wallStart >= RowSeconds(s);
      r.ticksSeen = ticks;
      if (done) {
#ifdef CALLGRIND_DUMP_STATS_AT
        CALLGRIND_DUMP_STATS_AT(s.name.c_str());
        if (RUNNING_ON_VALGRIND) std::fprintf(stderr, "  %s: %lld ticks profiled\n", s.name.c_str(), static_cast<long long>(ticks));
#endif
        r.result = {ProcessCpuSeconds() - r.cpuStart, MonotonicSeconds() - r.wallStart, ticks};
        r.phase = Runner::Closing;
        r.measured = MonotonicSeconds();
        r.step = 0;
      }
      break;
    }
    case Runner::Closing:
      if (r.step < s.close.size()) {
        if (s.close[r.step]()) ++r.step;
      } else {
        r.phase = Runner::Done;
      }
      break;
    case Runner::Done:
      return;
  }
  Arm();
}

void Arm() { plat::test::AtWait(0, RunStep); }

// Runs one scenario in the launcher's main loop; no ticks on failure.
Stretch RunScenario(const Scenario& s) {
  g_run = Runner{};
  g_run.scenario = &s;
  g_run.began = MonotonicSeconds();
  g_run.deadline = MonotonicSeconds() + 60.0 + (g_ticks > 0 ? g_ticks * s.periodMs / 1000.0 : RowSeconds(s)) * 4;
  Arm();
  // The main loop ends on the launcher's close event; the script sets LauncherQuit when done.
  LauncherQuit = 0;
  while (g_run.phase != Runner::Done && LauncherQuit == 0) {
    const int event = plat::WaitEvent();
    LastEvent = event;
    if (event == plat::GadgetEvent) RunLauncherAction(event, plat::EventGadget());
    else if (event == plat::MenuEvent) RunLauncherAction(event, plat::EventMenu());
  }
  if (getenv("K29_BENCH_VERBOSE")) {
    std::fprintf(stderr, "  %s: opened in %.2f s, measured after %.2f s, closed after %.2f s\n", s.name.c_str(),
                 g_run.opened - g_run.began, g_run.measured - g_run.began, MonotonicSeconds() - g_run.began);
  }
  return g_run.result;
}

// The idle launcher's CPU share over `seconds`; its user and system parts besides.
std::vector<double> g_idleUser, g_idleSystem;
double MeasureIdle(double seconds) {
  const double end0 = MonotonicSeconds() + 1.0;
  while (MonotonicSeconds() < end0) plat::WaitEvent();
  const double cpu0 = ProcessCpuSeconds(), wall0 = MonotonicSeconds();
  double user0 = 0, system0 = 0;
  UserAndSystemSeconds(&user0, &system0);
#ifdef CALLGRIND_ZERO_STATS
  CALLGRIND_ZERO_STATS;
#endif
  const int64_t ticks0 = plat::test::TimerTicks(LauncherWindowNo);
  while (MonotonicSeconds() < wall0 + seconds) plat::WaitEvent();
#ifdef CALLGRIND_DUMP_STATS_AT
  CALLGRIND_DUMP_STATS_AT("idle launcher");
  if (RUNNING_ON_VALGRIND) {
    std::fprintf(stderr, "  idle launcher: %lld ticks profiled\n",
                 static_cast<long long>(plat::test::TimerTicks(LauncherWindowNo) - ticks0));
  }
#else
  (void)ticks0;
#endif
  double user1 = 0, system1 = 0;
  UserAndSystemSeconds(&user1, &system1);
  const double wall = MonotonicSeconds() - wall0;
  g_idleUser.push_back((user1 - user0) / wall);
  g_idleSystem.push_back((system1 - system0) / wall);
  return (ProcessCpuSeconds() - cpu0) / wall;
}

std::vector<Scenario> MakeScenarios() {
  std::vector<Scenario> list;
  const auto openTuning = [] { return LauncherButton(5); };
  const auto tuningUp = [] { return WindowUp(TuningWindowNo) && TuningWindowOpen == 1; };
  const auto closeTuning = [] {
    plat::test::PressCloseBox(TuningWindowNo);
    return true;
  };
  const auto tuningGone = [] { return WindowGone(TuningWindowNo); };
  for (int tab = 0; tab < 12; ++tab) {
    Scenario s;
    s.name = "tuning window, tab " + std::to_string(tab);
    s.tickWindow = TuningWindowNo;
    s.open = {openTuning, tuningUp, [tab] {
                if (plat::CountGadgetItems(kTuningPanel) <= tab) return true;
                plat::test::ChangeGadgetState(kTuningPanel, tab);
                return true;
              },
              [tab] { return CurrentTab == tab || plat::CountGadgetItems(kTuningPanel) <= tab; }};
    s.close = {closeTuning, tuningGone};
    list.push_back(s);
  }
  {
    Scenario s;
    s.name = "tuning window with the 3-D view";
    s.tickWindow = TuningWindowNo;
    s.targetMs = 1.8;
    s.open = {openTuning, tuningUp,
              [] {
                plat::test::ChangeGadgetState(kTuningPanel, 0);
                return true;
              },
              [] { return CurrentTab == 0; },
              [] {
                plat::test::PressKey(TuningWindowNo, plat::ModShift | 'G');
                return true;
              },
              [] { return Map3dWindowOpen == 1 && WindowUp(Map3dWindowNo); }};
    s.close = {[] {
                 plat::test::PressCloseBox(Map3dWindowNo);
                 return true;
               },
               [] { return WindowGone(Map3dWindowNo); }, closeTuning, tuningGone};
    list.push_back(s);
  }
  {
    Scenario s;
    s.name = "Log/Play strip recording over the tuning window";
    s.tickWindow = TuningWindowNo;
    s.open = {openTuning, tuningUp,
              [] {
                plat::test::ChangeGadgetState(kTuningPanel, 0);
                return true;
              },
              [] { return CurrentTab == 0; }, [] { return Click(kRecPlayButton); },
              [] { return WindowUp(LogPlayWindowNo); }, [] { return Click(kLogPlayStartLogButton); },
              [] { return LoggingActive == 1; }};
    s.close = {[] { return Click(kLogPlayStopLogButton); }, [] { return LoggingActive == 0; },
               [] { return Click(kLogPlayCloseButton); }, [] { return WindowGone(LogPlayWindowNo); }, closeTuning,
               tuningGone};
    list.push_back(s);
  }
  // Windows that only show: opened by their launcher button, closed by their close box.
  const struct {
    const char* name;
    int window;
    int button;
  } kShowing[] = {{"real-time tuning window", RealTimeTuningWindowNo, 6}, {"gauge window", GaugeWindowNo, 14}};
  for (const auto& w : kShowing) {
    Scenario s;
    s.name = w.name;
    s.tickWindow = w.window;
    const int window = w.window, button = w.button;
    s.open = {[button] { return LauncherButton(button); }, [window] { return WindowUp(window); }};
    s.close = {[window] {
                 plat::test::PressCloseBox(window);
                 return true;
               },
               [window] { return WindowGone(window); }};
    list.push_back(s);
  }
  {
    Scenario s;
    s.name = "data logging window, recording";
    s.tickWindow = DataLoggingWindowNo;
    s.targetMs = 1.8;
    s.open = {[] { return LauncherButton(13); }, [] { return WindowUp(DataLoggingWindowNo); },
              [] { return Click(kDlStartLog); }, [] { return LoggingActive == 1; }};
    s.close = {[] { return Click(kDlStopLog); }, [] { return LoggingActive == 0; }, [] { return Click(kDlExit); },
               [] { return WindowGone(DataLoggingWindowNo); }};
    list.push_back(s);
  }
  {
    Scenario s;
    s.name = "power window, recording (15-ms timer)";
    s.tickWindow = PowerLoggingWindowNo;
    s.periodMs = 15;
    s.targetMs = 0.5;
    s.runSeconds = ecusim::kPowerRunPeriodS;
    s.open = {[] {
                PowerLogTriggerOn = 0;
                return LauncherButton(7);
              },
              [] { return WindowUp(PowerLoggingWindowNo); }, [] { return Click(1749); },
              [] { return LoggingActive == 1; }};
    s.close = {[] { return Click(1750); }, [] { return LoggingActive == 0; }, [] { return Click(1748); },
               [] { return WindowGone(PowerLoggingWindowNo); }};
    list.push_back(s);
  }
  return list;
}

// A row's figures over the passes: the window's own cost and the whole process's per tick
// (ms), and the idle launcher's share taken off (CPU seconds per second).
struct RowFigures {
  std::vector<double> own, whole, idle;
};

// (max - min) / median, in per cent.
double Spread(const std::vector<double>& v) {
  const double m = Median(v);
  if (v.size() < 2 || m == 0) return 0.0;
  const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
  return (*hi - *lo) / std::abs(m) * 100.0;
}

// One line of the table: the judged figure (scaled by `scale`) with its spread and verdict;
// the whole process's figure and the idle share beside it where the row has them.
void PrintRow(const std::string& name, const std::vector<double>& judged, const char* unit,
              const std::vector<double>& whole, const std::vector<double>& idle, double target, double scale) {
  if (judged.empty()) {
    std::printf("%-48s %-68s <= %.2f %-7s failed\n", name.c_str(), "", target, unit);
    return;
  }
  const double m = Median(judged) * scale;
  char own[64], wholeText[64] = "", idleText[32] = "";
  std::snprintf(own, sizeof own, "%8.3f %-7s (%4.1f %%)", m, unit, Spread(judged));
  if (!whole.empty()) {
    std::snprintf(wholeText, sizeof wholeText, "%8.3f %-7s (%4.1f %%)", Median(whole), unit, Spread(whole));
  }
  if (!idle.empty()) std::snprintf(idleText, sizeof idleText, "%6.3f %% core", Median(idle) * 100.0);
  std::printf("%-48s %-26s %-26s %-14s <= %.2f %-7s %s\n", name.c_str(), own, wholeText, idleText, target, unit,
              m <= target ? "met" : "MISSED");
}

void Usage() {
  std::fprintf(stderr,
               "usage: k29_display_bench [--passes N] [--runs N | --ticks N] [--idle S] [--only TEXT] [--list]\n"
               "  --passes N   passes over every row (default 3); each row prints the median\n"
               "  --runs N     whole runs of the simulated engine measured per window and pass\n"
               "               (default 1): 20 s each, the power window's power run 36 s\n"
               "  --ticks N    instead, timer ticks measured per window and pass (the power\n"
               "               window's 15-ms timer takes six times as many)\n"
               "  --idle S     seconds of each idle launcher sample, taken before and after every\n"
               "               row (default 5)\n"
               "  --only TEXT  only the rows whose name contains TEXT (start-up and idle always run)\n"
               "  --list       the rows, without running them\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--startup-probe") == 0) return RunStartupProbe(argc, argv);
  int passes = 3;
  std::string only;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--passes" && i + 1 < argc) passes = std::max(1, std::atoi(argv[++i]));
    else if (a == "--runs" && i + 1 < argc) g_runs = std::max(1, std::atoi(argv[++i]));
    else if (a == "--ticks" && i + 1 < argc) g_ticks = std::max(10, std::atoi(argv[++i]));
    else if (a == "--idle" && i + 1 < argc) g_idleSeconds = std::max(1.0, std::atof(argv[++i]));
    else if (a == "--only" && i + 1 < argc) only = argv[++i];
    else if (a == "--list") {
      for (const Scenario& s : MakeScenarios()) std::printf("%s\n", s.name.c_str());
      return 0;
    } else {
      Usage();
      return 2;
    }
  }
  signal(SIGPIPE, SIG_IGN);
  if (!getenv("DISPLAY") || !*getenv("DISPLAY")) {
    if (!StartXvfb()) {
      std::fprintf(stderr, "no DISPLAY and Xvfb could not be started (scripts/setup.sh installs it)\n");
      return 1;
    }
  }
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  char folder[] = "/tmp/k29_display_bench.XXXXXX";
  if (!mkdtemp(folder)) return 1;
  setenv("K29_BASE_FOLDER", (std::string(folder) + "/").c_str(), 1);
  // One simulator for the start-up probes, which end before its answer, one for the program.
  const std::string probeSlave = StartSimulator(ecusim::Reply::On);
  const std::string slave = StartSimulator(ecusim::Reply::On);
  if (slave.empty() || probeSlave.empty()) {
    std::fprintf(stderr, "the simulated ECU could not be started\n");
    return 1;
  }

  double load[3] = {0, 0, 0};
  getloadavg(load, 3);
  char span[96];
  if (g_ticks > 0) std::snprintf(span, sizeof span, "%d ticks (%d of the 15-ms timer)", g_ticks, g_ticks * 6);
  else {
    std::snprintf(span, sizeof span, "%.0f s (the simulated engine's run; the power run %.0f s)",
                  g_runs * ecusim::kEngineRunS, g_runs * ecusim::kPowerRunPeriodS);
  }
  std::printf("k29_display_bench: DISPLAY=%s, %d passes, rows of %s, idle samples of %.0f s, load %.2f %.2f "
              "%.2f, %ld cores\n",
              getenv("DISPLAY"), passes, span, g_idleSeconds, load[0], load[1], load[2],
              sysconf(_SC_NPROCESSORS_ONLN));
#ifndef CALLGRIND_DUMP_STATS_AT
  std::printf("built without valgrind's header <valgrind/callgrind.h>: no per-row profiles under callgrind\n");
#endif
  std::fflush(stdout);

  // Start-up, each pass in a fresh process.
  std::vector<double> startup;
  char self[4096];
  const ssize_t len = readlink("/proc/self/exe", self, sizeof self - 1);
  setenv("K29_COM1", probeSlave.c_str(), 1);
  if (len > 0) {
    self[len] = 0;
    for (int p = 0; p < passes; ++p) {
      const double s = MeasureStartup(self);
      if (s > 0) startup.push_back(s);
    }
  }

  // The program itself, started once: it reads the calibration from the simulator first.
  setenv("K29_COM1", slave.c_str(), 1);
  plat::InitToolkit(argc, argv);
  plat::test::EnableHeadlessDialogs(true);
  if (!StartUp()) {
    std::fprintf(stderr, "start-up failed\n");
    return 1;
  }
  std::vector<Scenario> scenarios;
  for (Scenario& s : MakeScenarios()) {
    if (only.empty() || s.name.find(only) != std::string::npos) scenarios.push_back(s);
  }
  // Each row is framed by idle samples: the one before it is the previous row's after.
  std::vector<double> idle;
  std::vector<RowFigures> rows(scenarios.size());
  const int baseTicks = g_ticks;
  for (int p = 0; p < passes; ++p) {
    double before = MeasureIdle(g_idleSeconds);
    idle.push_back(before);
    for (size_t i = 0; i < scenarios.size(); ++i) {
      if (baseTicks > 0) g_ticks = static_cast<int>(baseTicks * 90.0 / scenarios[i].periodMs);
      const Stretch run = RunScenario(scenarios[i]);
      const double after = MeasureIdle(g_idleSeconds);
      idle.push_back(after);
      // The lower of the two: a burst from outside in one sample then lowers no row.
      const double share = std::min(before, after), prior = before;
      before = after;
      if (run.ticks <= 0) {
        std::fprintf(stderr, "  pass %d: %-48s failed\n", p + 1, scenarios[i].name.c_str());
        continue;
      }
      const double ticks = static_cast<double>(run.ticks);
      RowFigures& row = rows[i];
      row.whole.push_back(run.cpu / ticks * 1000.0);
      row.own.push_back((run.cpu - share * run.wall) / ticks * 1000.0);
      row.idle.push_back(share);
      std::fprintf(stderr,
                   "  pass %d: %-48s %7.3f own, %7.3f whole ms/tick, idle %.3f / %.3f %% core, %lld ticks in %.1f s\n",
                   p + 1, scenarios[i].name.c_str(), row.own.back(), row.whole.back(), prior * 100.0, after * 100.0,
                   static_cast<long long>(run.ticks), run.wall);
    }
    g_ticks = baseTicks;
  }
  getloadavg(load, 3);

  std::printf("\nThe targets judge each window's own cost: the whole process's CPU per tick less the idle\n"
              "launcher's share (the lower of its samples just before and just after the row, in the same\n"
              "pass). Figures are medians of the passes; spread is (max - min) / median of the passes (of\n"
              "every sample for the idle launcher).\n\n");
  std::printf("%-48s %-26s %-26s %-14s %s\n", "", "judged: own cost (spread)", "whole process (spread)",
              "idle launcher", "target");
  PrintRow("start-up to a painted launcher", startup, "s", {}, {}, 0.4, 1.0);
  PrintRow("idle launcher", idle, "% core", {}, {}, 0.3, 100.0);
  std::printf("%-48s %7.3f %% user, %.3f %% system (medians)\n", "  of which", Median(g_idleUser) * 100.0,
              Median(g_idleSystem) * 100.0);
  for (size_t i = 0; i < scenarios.size(); ++i) {
    const std::string unit = scenarios[i].periodMs == 15 ? "ms/15ms" : "ms/tick";
    PrintRow(scenarios[i].name, rows[i].own, unit.c_str(), rows[i].whole, rows[i].idle, scenarios[i].targetMs, 1.0);
  }
  std::printf("load at the end %.2f %.2f %.2f\n", load[0], load[1], load[2]);
  std::fflush(stdout);

  LauncherQuit = 1;
  MapChanged = 0;
  ShutDown();
  plat::ShutdownToolkit();
  std::filesystem::remove_all(folder);
  g_xserver.End();
  return 0;
}
