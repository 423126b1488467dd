// ecu-sim: a simulated K29 ECU on a pseudo-terminal, for running the program without the
// hardware. Prints the slave path to use as the COM port and runs until SIGINT or SIGTERM.
//
//   ecu-sim [--reply on|start|rtc-on|rtc-start|none] [--no-pacing] [--no-live]
//           [--link PATH] [--verbose]
//   ecu-sim --write-usb-log FILE [--records N]
//
// Between "PM on" and "PM off" it sends pm1/pm2 lines of a built-in acceleration run,
// restarted by every "PM on" (see --help). SIGUSR1 drops the line both ways, SIGUSR2 brings
// it back (a loose cable).
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>

#include "ecu-sim/ecu_sim.h"
#include "ecu-sim/usage.h"
#include "ecu-sim/usb_logger.h"

namespace {

// The help on standard output when asked for, on standard error after a wrong argument.
void Usage(const char* argv0, std::FILE* to = stderr) { std::fputs(ecusim::UsageText(argv0).c_str(), to); }

// One line of the verbose log, marked by what happened to it.
void Say(const char* mark, const std::string& text) {
  std::printf("%s%s\n", mark, text.c_str());
  std::fflush(stdout);
}

bool ParseReply(const std::string& text, ecusim::Reply* reply) {
  using ecusim::Reply;
  if (text == "on") *reply = Reply::On;
  else if (text == "start") *reply = Reply::Start;
  else if (text == "rtc-on") *reply = Reply::RtcOn;
  else if (text == "rtc-start") *reply = Reply::RtcStart;
  else if (text == "none") *reply = Reply::None;
  else return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  ecusim::EcuSimOptions options;
  std::string link;
  bool verbose = false;
  std::string usbLogPath;
  int usbLogRecords = 600;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--write-usb-log" && i + 1 < argc) {
      usbLogPath = argv[++i];
    } else if (arg == "--records" && i + 1 < argc) {
      usbLogRecords = std::atoi(argv[++i]);
      if (usbLogRecords < 0) {
        Usage(argv[0]);
        return 2;
      }
    } else if (arg == "--reply" && i + 1 < argc) {
      if (!ParseReply(argv[++i], &options.reply)) {
        Usage(argv[0]);
        return 2;
      }
    } else if (arg == "--no-pacing") {
      options.paced = false;
    } else if (arg == "--no-live") {
      options.streamLive = false;
    } else if (arg == "--link" && i + 1 < argc) {
      link = argv[++i];
    } else if (arg == "--verbose") {
      verbose = true;
    } else if (arg == "--help" || arg == "-h") {
      Usage(argv[0], stdout);
      return 0;
    } else {
      Usage(argv[0]);
      return 2;
    }
  }
  if (!usbLogPath.empty()) {
    ecusim::UsbLogContent content;
    content.records = ecusim::UsbLogRecordsFromModel(usbLogRecords);
    if (!ecusim::WriteUsbLogFile(usbLogPath, content)) {
      std::fprintf(stderr, "ecu-sim: cannot write %s: %s\n", usbLogPath.c_str(),
                   std::strerror(errno));
      return 1;
    }
    return 0;
  }
  if (verbose) {
    options.onLine = [](const std::string& line) { Say("<- ", line); };
    options.onLostLine = [](const std::string& line) { Say("x- ", line); };
  }

  // Block the signals before the simulator's thread starts, so that only sigwait sees them.
  sigset_t signals;
  sigemptyset(&signals);
  for (const int s : {SIGINT, SIGTERM, SIGUSR1, SIGUSR2}) sigaddset(&signals, s);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  ecusim::EcuSim sim;
  if (!sim.Start(options)) {
    std::fprintf(stderr, "ecu-sim: cannot create a pseudo-terminal: %s\n", std::strerror(errno));
    return 1;
  }
  const std::string slave = sim.SlavePath();
  if (!link.empty()) {
    // Replace an old link, never a file.
    struct stat st {};
    if (lstat(link.c_str(), &st) == 0) {
      if (!S_ISLNK(st.st_mode)) {
        std::fprintf(stderr, "ecu-sim: %s exists and is not a symbolic link\n", link.c_str());
        sim.Stop();
        return 1;
      }
      unlink(link.c_str());
    }
    if (symlink(slave.c_str(), link.c_str()) != 0) {
      std::fprintf(stderr, "ecu-sim: cannot create link %s: %s\n", link.c_str(),
                   std::strerror(errno));
      sim.Stop();
      return 1;
    }
  }
  std::printf("%s\n", slave.c_str());
  std::fflush(stdout);

  for (;;) {
    int signal = 0;
    sigwait(&signals, &signal);
    if (signal != SIGUSR1 && signal != SIGUSR2) break;
    const bool down = signal == SIGUSR1;
    sim.SetLineDown(down);
    if (verbose) Say("-- ", down ? "line down" : "line up");
  }

  sim.Stop();
  if (!link.empty()) unlink(link.c_str());
  return 0;
}
