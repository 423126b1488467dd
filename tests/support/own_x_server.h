// An X server of the test's own (Xvfb, without a window manager) and a program run on it,
// for the tests that need a real window system: which window the server stacks on top,
// which one has the keyboard.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace k29::test {

// True when Xvfb is on the PATH (scripts/setup.sh installs it).
bool XvfbInstalled();

class OwnXServer {
 public:
  OwnXServer() = default;
  ~OwnXServer();
  OwnXServer(const OwnXServer&) = delete;
  OwnXServer& operator=(const OwnXServer&) = delete;

  // Starts Xvfb on a display number it picks itself, with `moreArgs` after its own (such as
  // "-auth FILE"); false, with the reason, when it does not come up within `timeoutMs`.
  bool Start(std::string* why, int timeoutMs = 30000, const std::vector<std::string>& moreArgs = {});
  // ":N", once started.
  const std::string& display() const { return display_; }
  // Ends the server (also at destruction).
  void End();

 private:
  pid_t pid_ = 0;
  std::string display_;
};

// True when openbox, the window manager of the tests that want one, is on the PATH
// (scripts/setup.sh installs it).
bool OpenboxInstalled();

// openbox running on a display for as long as this lives: windows get frames, a click
// activates and raises its window, as on a desktop.
class OwnWindowManager {
 public:
  OwnWindowManager() = default;
  ~OwnWindowManager();
  OwnWindowManager(const OwnWindowManager&) = delete;
  OwnWindowManager& operator=(const OwnWindowManager&) = delete;
  // Starts it; whether it took the display is for the program on it to see.
  bool Start(const std::string& display);
  void End();

 private:
  pid_t pid_ = 0;
};

struct ChildRun {
  bool started = false;
  bool timedOut = false;
  int exitCode = -1;   // -1 when it ended by a signal or was killed
  std::string output;  // standard output and standard error
};

// Runs `program` with `args` and the environment of this process plus `environment`, until
// it ends or `timeoutMs` have passed (then it is killed).
ChildRun RunChild(const std::string& program, const std::vector<std::string>& args,
                  const std::vector<std::pair<std::string, std::string>>& environment, int timeoutMs);

}  // namespace k29::test
