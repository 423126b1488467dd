/*
 * Starts helper processes with fork and exec and owns them until they are reaped. The X server
 * reports its display number through a pipe; a window manager or test program is then pointed at
 * that display through its environment. Pipe reads share one deadline-bound loop, which serves
 * both the server's single line and a child's whole output. The server and window manager objects
 * keep their child's pid, with 0 meaning none, so ending them twice is harmless.
 */
#include "support/own_x_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>

namespace k29::test {

namespace {

using Clock = std::chrono::steady_clock;

// Clamped at 0 because poll takes a negative timeout as "wait forever"; once the deadline has
// passed, poll only checks for what is already there.
int MsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Reads from `fd` until it closes, `stopAt` arrives or the deadline passes; true when it
// closed or `stopAt` arrived.
bool ReadUntil(int fd, Clock::time_point deadline, std::string* into, char stopAt = '\0') {
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, MsLeft(deadline));
    if (ready <= 0) return false;
    char buffer[4096];
    // With a stop character, one byte is read at a time, so nothing after it is taken from the
    // pipe.
    const ssize_t n = read(fd, buffer, stopAt != '\0' ? 1 : sizeof buffer);
    if (n <= 0) return true;
    into->append(buffer, static_cast<std::size_t>(n));
    if (stopAt != '\0' && buffer[0] == stopAt) return true;
  }
}

void EndChild(pid_t pid) {
  // The guard matters: kill with pid 0 would signal the test's own process group, and with -1
  // every process it may signal.
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  int status = 0;
  // Waits until the child is gone, so no zombie stays behind.
  waitpid(pid, &status, 0);
}

}  // namespace

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path ? path : "/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    if (!folder.empty() && access((folder + "/" + program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

bool XvfbInstalled() { return OnPath("Xvfb"); }

bool OpenboxInstalled() { return OnPath("openbox"); }

OwnWindowManager::~OwnWindowManager() { End(); }

void OwnWindowManager::End() {
  EndChild(pid_);
  pid_ = 0;
}

// True means only that the fork worked: a failed exec shows up solely as the child's exit code
// 127.
bool OwnWindowManager::Start(const std::string& display) {
  pid_ = fork();
  if (pid_ < 0) return false;
  if (pid_ == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    const int quiet = open("/dev/null", O_WRONLY);
    if (quiet >= 0) {
      dup2(quiet, 1);
      dup2(quiet, 2);
    }
    setenv("DISPLAY", display.c_str(), 1);
    execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
    // _exit, not exit: the child must not run the test's exit handlers or flush its copied output
    // buffers.
    _exit(127);
  }
  return true;
}

OwnXServer::~OwnXServer() { End(); }

void OwnXServer::End() {
  EndChild(pid_);
  pid_ = 0;
}

bool OwnXServer::Start(std::string* why, int timeoutMs, const std::vector<std::string>& moreArgs) {
  int number[2];
  if (pipe(number) != 0) {
    *why = "no pipe for the display number";
    return false;
  }
  pid_ = fork();
  if (pid_ < 0) {
    *why = "fork failed";
    return false;
  }
  if (pid_ == 0) {
    // The server ends with the test, however the test ends.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    close(number[0]);
    // It tells of the displays it tried before a free one: nothing a test reader needs.
    const int quiet = open("/dev/null", O_WRONLY);
    if (quiet >= 0) {
      dup2(quiet, 1);
      dup2(quiet, 2);
    }
    // The write end stays open across exec, so the server can be given its descriptor number as
    // text.
    const std::string fd = std::to_string(number[1]);
    std::vector<std::string> args = {"Xvfb", "-displayfd", fd, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"};
    args.insert(args.end(), moreArgs.begin(), moreArgs.end());
    std::vector<char*> argv;
    // These pointers reach into the strings of args, which must not change from here on.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execvp("Xvfb", argv.data());
    _exit(127);
  }
  // Without this close, a server that dies early would never give end of file, and the read would
  // last the full timeout.
  close(number[1]);
  std::string text;
  ReadUntil(number[0], Clock::now() + std::chrono::milliseconds(timeoutMs), &text, '\n');
  close(number[0]);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  if (text.empty()) {
    *why = "Xvfb did not tell its display number";
    End();
    return false;
  }
  // A reply of "99" and a newline becomes ":99".
  display_ = ":" + text;
  return true;
}

ChildRun RunChild(const std::string& program, const std::vector<std::string>& args,
                  const std::vector<std::pair<std::string, std::string>>& environment, int timeoutMs) {
  ChildRun run;
  int out[2];
  if (pipe(out) != 0) return run;
  const pid_t pid = fork();
  if (pid < 0) return run;
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    dup2(out[1], 1);
    dup2(out[1], 2);
    close(out[0]);
    close(out[1]);
    for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // execv does not search the PATH, so the program must be given as a path.
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(out[1]);
  run.started = true;
  run.timedOut = !ReadUntil(out[0], Clock::now() + std::chrono::milliseconds(timeoutMs), &run.output);
  close(out[0]);
  // Killed before the wait below, which would otherwise block on a child that is still running.
  if (run.timedOut) kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  return run;
}

}  // namespace k29::test
