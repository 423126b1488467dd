// Before the toolkit starts: the display check (by itself over a table of environments and
// arguments, the same table through scripts/run.sh, and the built program started without
// a display), and the private runtime folder (made, reused, mended or avoided, and the
// toolkit's own warning gone from a real start).
#include "platform/toolkit_environment.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/own_x_server.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;

// ---- A child process with its own environment -------------------------------------------

struct ChildResult {
  bool exited = false;  // ended by exit (not by a signal)
  int status = -1;      // the exit status, or the signal's number
  std::string err;      // what it wrote on standard error
};

// Runs `argv` with exactly the environment `env` and collects its standard error. With
// `until`, stops it by SIGTERM once its standard error contains that text; a child that is
// still running after `limitS` seconds is killed (and reported as killed by SIGKILL).
ChildResult RunChild(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                     const std::string& until = "", double limitS = 120) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pipeFds[1], 2);
    const int devNull = ::open("/dev/null", O_RDWR);
    ::dup2(devNull, 0);
    ::dup2(devNull, 1);
    ::close(pipeFds[0]);
    std::vector<std::string> envText;
    for (const auto& [k, v] : env) envText.push_back(k + "=" + v);
    std::vector<char*> cargv, cenv;
    for (const auto& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
    cargv.push_back(nullptr);
    for (auto& e : envText) cenv.push_back(e.data());
    cenv.push_back(nullptr);
    ::execve(cargv[0], cargv.data(), cenv.data());
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  ChildResult result;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(limitS);
  bool stopped = false;
  for (;;) {
    pollfd p{pipeFds[0], POLLIN, 0};
    const int ready = ::poll(&p, 1, 100);
    if (ready > 0) {
      char buf[4096];
      const ssize_t n = ::read(pipeFds[0], buf, sizeof buf);
      if (n <= 0) break;  // every writer has closed it: the child has ended
      result.err.append(buf, static_cast<std::size_t>(n));
    }
    if (!stopped && !until.empty() && result.err.find(until) != std::string::npos) {
      ::kill(pid, SIGTERM);
      stopped = true;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      break;
    }
  }
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  result.exited = WIFEXITED(status);
  result.status = result.exited ? WEXITSTATUS(status) : WTERMSIG(status);
  return result;
}

// The environment of a child: a search path, a home, the sanitizers' options of this run,
// and nothing of this test's display.
std::map<std::string, std::string> BareEnvironment(const fs::path& home) {
  std::map<std::string, std::string> env = {
      {"PATH", "/usr/local/bin:/usr/bin:/bin"}, {"HOME", home.string()}, {"LANG", "C.UTF-8"}};
  for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
    if (const char* value = std::getenv(name)) env[name] = value;
  }
  return env;
}

// The environment of the built program started in `dir`: a bare one, with its base folder,
// its temporary files and a port that does not exist in `dir`.
std::map<std::string, std::string> ProgramEnvironment(const fs::path& dir) {
  std::map<std::string, std::string> env = BareEnvironment(dir);
  env["K29_BASE_FOLDER"] = (dir / "base/").string();
  env["K29_COM1"] = (dir / "no-such-port").string();
  env["TMPDIR"] = dir.string();
  return env;
}

// An X display where no server runs: neither its socket nor its lock file is there.
std::string FreeXDisplay() {
  for (int n = 4700 + ::getpid() % 1000;; ++n) {
    const std::string number = std::to_string(n);
    if (!fs::exists("/tmp/.X11-unix/X" + number) && !fs::exists("/tmp/.X" + number + "-lock")) return ":" + number;
  }
}

// Sets or unsets a variable for one scope.
class EnvFor {
 public:
  EnvFor(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) ::setenv(name, value->c_str(), 1);
    else ::unsetenv(name);
  }
  ~EnvFor() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// ---- The display check ----------------------------------------------------------------------

struct DisplayCase {
  const char* what;
  std::optional<std::string> display, wayland, platform;
  std::vector<std::string> args;
  // Empty: the check passes. Otherwise the variable the line must name as missing.
  std::string missing;
};

const std::vector<DisplayCase>& DisplayCases() {
  using std::nullopt;
  const std::string neither = "neither DISPLAY nor WAYLAND_DISPLAY";
  static const std::vector<DisplayCase> cases = {
      {"nothing set", nullopt, nullopt, nullopt, {}, neither},
      {"X display", ":0", nullopt, nullopt, {}, ""},
      {"empty DISPLAY is none", "", nullopt, nullopt, {}, neither},
      {"Wayland display", nullopt, "wayland-0", nullopt, {}, ""},
      {"offscreen chosen", nullopt, nullopt, "offscreen", {}, ""},
      {"minimal chosen", nullopt, nullopt, "minimal", {}, ""},
      {"offscreen with options", nullopt, nullopt, "offscreen:fontengine=freetype", {}, ""},
      {"X chosen without DISPLAY", nullopt, "wayland-0", "xcb", {}, "DISPLAY is not set"},
      {"X chosen, any case", nullopt, nullopt, "XCB", {}, "DISPLAY is not set"},
      {"X chosen with options", ":1", nullopt, "xcb:nograb", {}, ""},
      {"Wayland chosen without WAYLAND_DISPLAY", ":0", nullopt, "wayland", {}, "WAYLAND_DISPLAY is not set"},
      {"Wayland variant chosen", ":0", nullopt, "wayland-egl", {}, "WAYLAND_DISPLAY is not set"},
      {"list falls back to X", ":0", nullopt, "wayland;xcb", {}, ""},
      {"list of two without either", nullopt, nullopt, "wayland;xcb", {}, neither},
      {"list falls back to offscreen", nullopt, nullopt, "xcb;offscreen", {}, ""},
      {"empty QT_QPA_PLATFORM is no choice", ":0", nullopt, "", {}, ""},
      {"a platform that needs no variable", nullopt, nullopt, "eglfs", {}, ""},
      {"-platform offscreen", nullopt, nullopt, nullopt, {"-platform", "offscreen"}, ""},
      {"--platform minimal", nullopt, nullopt, nullopt, {"--platform", "minimal"}, ""},
      {"-platform wins over the variable", nullopt, nullopt, "offscreen", {"-platform", "xcb"}, "DISPLAY is not set"},
      {"-platform offscreen over xcb", nullopt, nullopt, "xcb", {"-platform", "offscreen"}, ""},
      {"-display names the X display", nullopt, nullopt, nullopt, {"-display", ":3"}, ""},
      {"-platform without a name", nullopt, nullopt, nullopt, {"-platform"}, neither},
      {"other arguments", nullopt, nullopt, nullopt, {"offscreen", "-style", "fusion"}, neither},
  };
  return cases;
}

TEST(DisplayCheck, PassesOnlyWhenThePlatformHasWhatItNeeds) {
  for (const DisplayCase& c : DisplayCases()) {
    SCOPED_TRACE(c.what);
    const std::string line = plat::MissingDisplayLine({c.display, c.wayland, c.platform}, c.args);
    if (c.missing.empty()) {
      EXPECT_EQ(line, "");
      continue;
    }
    // One line, the program's own, saying what is missing and how to give it.
    EXPECT_EQ(line.rfind("k29: no display", 0), 0u) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    EXPECT_NE(line.find(c.missing), std::string::npos) << line;
    const bool wantsX = c.missing.find("WAYLAND") == std::string::npos || c.missing.find("neither") == 0;
    EXPECT_NE(line.find(wantsX ? "DISPLAY=:0" : "WAYLAND_DISPLAY=wayland-0"), std::string::npos) << line;
    if (wantsX) {
      EXPECT_NE(line.find("xvfb-run"), std::string::npos) << line;
    }
  }
}

// The run script decides the same before it builds: where the check passes it goes on to
// the build (a stand-in cmake records that it was called and fails), where it does not it
// stops with its line and never builds.
TEST(DisplayCheck, TheRunScriptDecidesTheSameBeforeItBuilds) {
  const fs::path dir = k29::test::FreshTempFolder("k29_run_script_");
  const fs::path bin = dir / "bin";
  fs::create_directories(bin);
  const fs::path mark = dir / "cmake-called";
  k29::test::WriteBytes(bin / "cmake", "#!/bin/sh\necho \"$@\" >> \"$CMAKE_MARK\"\nexit 3\n");
  fs::permissions(bin / "cmake", fs::perms::owner_all);
  const std::string script = std::string(K29_SOURCE_DIR) + "/scripts/run.sh";
  for (const DisplayCase& c : DisplayCases()) {
    SCOPED_TRACE(c.what);
    fs::remove(mark);
    auto env = BareEnvironment(dir);
    env["PATH"] = bin.string() + ":" + env["PATH"];
    env["K29_SKIP_SETUP"] = "1";
    env["CMAKE_MARK"] = mark.string();
    if (c.display) env["DISPLAY"] = *c.display;
    if (c.wayland) env["WAYLAND_DISPLAY"] = *c.wayland;
    if (c.platform) env["QT_QPA_PLATFORM"] = *c.platform;
    std::vector<std::string> argv = {"/bin/bash", script};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const ChildResult r = RunChild(argv, env);
    ASSERT_TRUE(r.exited) << r.err;
    if (c.missing.empty()) {
      EXPECT_TRUE(fs::exists(mark)) << "went on to the build: " << r.err;
      EXPECT_EQ(r.status, 3) << r.err;
    } else {
      EXPECT_FALSE(fs::exists(mark)) << "built without a display";
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err.rfind("run.sh: no display", 0), 0u) << r.err;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
  }
  fs::remove_all(dir);
}

TEST(DisplayCheck, TheProgramWithoutADisplaySaysSoInOneLineAndFails) {
  const fs::path dir = k29::test::FreshTempFolder("k29_no_display_");
  auto env = ProgramEnvironment(dir);
  const ChildResult r = RunChild({K29_PROGRAM_PATH}, env, "", 60);
  EXPECT_TRUE(r.exited) << "ended by signal " << r.status << ": " << r.err;
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "k29: no display to show the windows on: neither DISPLAY nor WAYLAND_DISPLAY is set; start it in "
            "a desktop session, set DISPLAY (e.g. DISPLAY=:0) or run it under xvfb-run\n");
  EXPECT_FALSE(fs::exists(dir / "base")) << "the program went on without a display";
  fs::remove_all(dir);
}

// ---- A display that is named but cannot be opened ----------------------------------------

// Probes that answer as a case says and record what they were asked, in order.
struct FakeDisplays {
  std::vector<std::string> xServers = {};  // displays where an X server answers
  bool waylandPlugin = false;
  std::vector<std::string> sockets = {};   // sockets where a compositor answers
  std::vector<std::string> asked = {};
  std::vector<std::string> refusing = {};  // displays where an X server refuses the connection
  bool refusesForTheCookie = true;         // ... for its cookie, else because it is full

  plat::DisplayProbes Probes() {
    plat::DisplayProbes p;
    p.xServer = [this](const std::string& name) -> plat::XServerAnswer {
      asked.push_back("x " + name);
      if (std::count(refusing.begin(), refusing.end(), name)) {
        if (refusesForTheCookie) return {"refused: its reason", true, true};
        return {"refused: Maximum number of clients reached", true, false};
      }
      if (std::count(xServers.begin(), xServers.end(), name)) return {};
      return {"no server"};
    };
    p.waylandPlugin = [this] {
      asked.push_back("plug-in");
      return waylandPlugin;
    };
    p.waylandSocket = [this](const std::string& path) {
      asked.push_back("socket " + path);
      return std::count(sockets.begin(), sockets.end(), path) ? "" : "no compositor";
    };
    return p;
  }
};

struct UnusableCase {
  const char* what;
  plat::DisplayEnvironment env;
  std::vector<std::string> args;
  FakeDisplays displays;
  std::vector<std::string> asked;  // the probes in the order the toolkit would try them
  std::string line;                // "" when a display can be opened
};

std::vector<UnusableCase> UnusableCases() {
  using std::nullopt;
  const std::string start = "k29: no display can be opened to show the windows on (";
  const std::string startX = "start an X server and set DISPLAY to it (e.g. DISPLAY=:0), or run it under xvfb-run -a";
  const std::string startX99 = "start an X server on :99 or set DISPLAY to a running one, or run it under xvfb-run -a";
  plat::DisplayEnvironment x99{":99", nullopt, nullopt};
  plat::DisplayEnvironment wayland9{nullopt, "wayland-9", nullopt, nullopt, "/run/user/5"};
  plat::DisplayEnvironment both{":99", "wayland-9", nullopt, nullopt, "/run/user/5"};
  auto with = [](plat::DisplayEnvironment env, auto change) {
    change(env);
    return env;
  };
  // A server that wants a cookie the connection did not bring: the line names the file the
  // cookie was looked for in, and the advice is about the cookie, not about starting one.
  FakeDisplays refusing99;
  refusing99.refusing = {":99"};
  FakeDisplays refusing99WithCompositor = refusing99;
  refusing99WithCompositor.waylandPlugin = true;
  FakeDisplays full99 = refusing99;
  full99.refusesForTheCookie = false;
  // The advice names the xauth command that shows what the file taken holds, typed as it
  // stands: xauth alone would read XAUTHORITY or ~/.Xauthority, which is not that file when
  // the program runs with another environment.
  const std::string cookieAdvice =
      "run it as the user whose X session that is, or set XAUTHORITY to a file that holds that server's cookie (";
  const auto xauthIn = [&cookieAdvice](const std::string& file, const std::string& display) {
    return cookieAdvice + "xauth -f " + file + " list " + display +
           " shows the one in the file it took; put another file after -f to look in that one)";
  };
  const std::string xauthInFile = cookieAdvice + "xauth -f FILE list :99 shows the one in FILE)";
  const auto home = [](plat::DisplayEnvironment env, const char* folder) {
    env.home = folder;
    return env;
  };
  return {
      {"an X server that refuses, XAUTHORITY not set", home(x99, "/home/tuner"), {}, refusing99, {"x :99"},
       start + "DISPLAY=:99: refused: its reason; XAUTHORITY is not set, so it was looked for in "
               "/home/tuner/.Xauthority); " + xauthIn("/home/tuner/.Xauthority", ":99")},
      {"an X server that refuses, XAUTHORITY set",
       with(home(x99, "/root"), [](auto& e) { e.xAuthority = "/home/tuner/.Xauthority"; }), {}, refusing99,
       {"x :99"},
       start + "DISPLAY=:99: refused: its reason; XAUTHORITY=/home/tuner/.Xauthority); " +
           xauthIn("/home/tuner/.Xauthority", ":99")},
      {"the home folder is the root", home(x99, "/"), {}, refusing99, {"x :99"},
       start + "DISPLAY=:99: refused: its reason; XAUTHORITY is not set, so it was looked for in /.Xauthority); " +
           xauthIn("/.Xauthority", ":99")},
      {"neither XAUTHORITY nor HOME", x99, {}, refusing99, {"x :99"},
       start + "DISPLAY=:99: refused: its reason; neither XAUTHORITY nor HOME is set, so it was looked for in no "
               "file); " + xauthInFile},
      {"an empty XAUTHORITY is named as it is", with(home(x99, "/root"), [](auto& e) { e.xAuthority = ""; }), {},
       refusing99, {"x :99"}, start + "DISPLAY=:99: refused: its reason; XAUTHORITY=); " + xauthInFile},
      // A shell takes the command back as it stands: the file and display in single quotes.
      {"a file and a display a shell would split",
       with(x99, [](auto& e) { e.xAuthority = "/home/o'neil/x auth"; e.display = "host:9 $X"; }), {},
       {{}, false, {}, {}, {"host:9 $X"}}, {"x host:9 $X"},
       start + "DISPLAY=host:9 $X: refused: its reason; XAUTHORITY=/home/o'neil/x auth); " +
           xauthIn("'/home/o'\\''neil/x auth'", "'host:9 $X'")},
      // The command keeps its backslash, which the rest of the line shows doubled; a control
      // character is escaped in both (no shell reads it back from a terminal anyway).
      {"a file with a backslash", with(x99, [](auto& e) { e.xAuthority = "/home/a\\b"; }), {}, refusing99,
       {"x :99"},
       start + "DISPLAY=:99: refused: its reason; XAUTHORITY=/home/a\\\\b); " + xauthIn("'/home/a\\b'", ":99")},
      {"a file with a tab and an escape sequence", with(x99, [](auto& e) { e.xAuthority = "/tmp/a\tb\x1b[2J"; }),
       {}, refusing99, {"x :99"},
       start + "DISPLAY=:99: refused: its reason; XAUTHORITY=/tmp/a\\tb\\x1b[2J); " +
           xauthIn("'/tmp/a\\tb\\x1b[2J'", ":99")},
      {"no compositor, then an X server that refuses", home(both, "/home/tuner"), {}, refusing99WithCompositor,
       {"plug-in", "socket /run/user/5/wayland-9", "x :99"},
       start + "WAYLAND_DISPLAY=wayland-9: no compositor at /run/user/5/wayland-9; DISPLAY=:99: refused: its "
               "reason; XAUTHORITY is not set, so it was looked for in /home/tuner/.Xauthority); " +
           xauthIn("/home/tuner/.Xauthority", ":99")},
      // A server that refuses for another reason: named as it is, without a word of cookies.
      {"an X server that is full", home(x99, "/home/tuner"), {}, full99, {"x :99"},
       start + "DISPLAY=:99: refused: Maximum number of clients reached); that X server turned the connection "
               "away for the reason it gives: mend that there, or start another X server and set DISPLAY to it, "
               "or run it under xvfb-run -a"},
      {"an X server answers", x99, {}, {{":99"}}, {"x :99"}, ""},
      {"no X server answers", x99, {}, {}, {"x :99"}, start + "DISPLAY=:99: no server); " + startX99},
      {"a display with an escape sequence", with(x99, [](auto& e) { e.display = "\x1b[2J:5"; }), {}, {},
       {"x \x1b[2J:5"},
       start + "DISPLAY=\\x1b[2J:5: no server); start an X server on \\x1b[2J:5 or set DISPLAY to a running one, "
               "or run it under xvfb-run -a"},
      {"-display names the one to open", x99, {"-display", ":5"}, {{":99"}}, {"x :5"},
       start + "-display :5: no server); start an X server on :5 or set DISPLAY to a running one, or run it "
               "under xvfb-run -a"},
      {"Wayland alone without its plug-in", wayland9, {}, {}, {"plug-in"},
       start + "WAYLAND_DISPLAY=wayland-9: the toolkit's Wayland platform plug-in is not installed; DISPLAY is "
               "not set); " + startX},
      {"Wayland alone without a compositor", wayland9, {}, {{}, true}, {"plug-in", "socket /run/user/5/wayland-9"},
       start + "WAYLAND_DISPLAY=wayland-9: no compositor at /run/user/5/wayland-9; DISPLAY is not set); " + startX},
      {"Wayland alone with a compositor", wayland9, {}, {{}, true, {"/run/user/5/wayland-9"}},
       {"plug-in", "socket /run/user/5/wayland-9"}, ""},
      {"Wayland first, then X", both, {}, {{":99"}, false}, {"plug-in", "x :99"}, ""},
      {"Wayland first, X not tried", both, {}, {{}, true, {"/run/user/5/wayland-9"}},
       {"plug-in", "socket /run/user/5/wayland-9"}, ""},
      {"neither of both", both, {}, {{}, true}, {"plug-in", "socket /run/user/5/wayland-9", "x :99"},
       start + "WAYLAND_DISPLAY=wayland-9: no compositor at /run/user/5/wayland-9; DISPLAY=:99: no server); " +
           startX99},
      {"an absolute socket", with(wayland9, [](auto& e) { e.waylandDisplay = "/tmp/w/0"; }), {},
       {{}, true, {"/tmp/w/0"}}, {"plug-in", "socket /tmp/w/0"}, ""},
      {"no runtime folder for the socket", with(wayland9, [](auto& e) { e.runtimeFolder = nullopt; }), {},
       {{}, true}, {"plug-in"},
       start + "WAYLAND_DISPLAY=wayland-9: XDG_RUNTIME_DIR, the folder of its socket, is not set; DISPLAY is not "
               "set); " + startX},
      {"a relative runtime folder", with(wayland9, [](auto& e) { e.runtimeFolder = "run/user/5"; }), {},
       {{}, true, {"run/user/5/wayland-9"}}, {"plug-in"},
       start + "WAYLAND_DISPLAY=wayland-9: XDG_RUNTIME_DIR, the folder of its socket, is not set; DISPLAY is not "
               "set); " + startX},
      {"a connection handed down", with(wayland9, [](auto& e) { e.waylandSocket = "3"; }), {}, {{}, true},
       {"plug-in"}, ""},
      {"an empty WAYLAND_DISPLAY is tried", with(x99, [](auto& e) { e.waylandDisplay = ""; e.runtimeFolder = "/r"; }),
       {}, {{}, true}, {"plug-in", "socket /r/", "x :99"},
       start + "WAYLAND_DISPLAY=: no compositor at /r/; DISPLAY=:99: no server); " + startX99},
      {"a Wayland session without WAYLAND_DISPLAY",
       with(x99, [](auto& e) { e.sessionType = "wayland"; e.runtimeFolder = "/r"; }), {}, {{}, true},
       {"plug-in", "socket /r/wayland-0", "x :99"},
       start + "wayland-0 (XDG_SESSION_TYPE=wayland): no compositor at /r/wayland-0; DISPLAY=:99: no server); " +
           startX99},
      {"an X session is X alone", with(x99, [](auto& e) { e.sessionType = "x11"; }), {}, {}, {"x :99"},
       start + "DISPLAY=:99: no server); " + startX99},
      {"offscreen opens nothing", with(x99, [](auto& e) { e.qpaPlatform = "offscreen"; }), {}, {}, {}, ""},
      {"X chosen: Wayland is not tried", with(both, [](auto& e) { e.qpaPlatform = "xcb"; }), {},
       {{}, true, {"/run/user/5/wayland-9"}}, {"x :99"}, start + "DISPLAY=:99: no server); " + startX99},
      {"Wayland chosen", with(both, [](auto& e) { e.qpaPlatform = "wayland-egl"; }), {}, {{":99"}, true},
       {"plug-in", "socket /run/user/5/wayland-9"},
       start + "WAYLAND_DISPLAY=wayland-9: no compositor at /run/user/5/wayland-9); start a Wayland compositor, or "
               "run it under xvfb-run -a with QT_QPA_PLATFORM=xcb"},
      {"a list goes on to offscreen", x99, {"-platform", "xcb;offscreen"}, {}, {"x :99"}, ""},
  };
}

TEST(DisplayCheck, ADisplayThatIsNamedMustOpen) {
  for (UnusableCase& c : UnusableCases()) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(plat::UnusableDisplayLine(c.env, c.args, c.displays.Probes()), c.line);
    EXPECT_EQ(c.displays.asked, c.asked);
  }
}

// The probes of this system, against a socket, a folder of plug-ins and an X server of
// the test's own.
TEST(DisplayCheck, TheSystemsProbes) {
  const fs::path dir = k29::test::FreshTempFolder("k29_probes_");
  const std::string listening = (dir / "listening").string();
  const std::string stale = (dir / "stale").string();
  for (const std::string& path : {listening, stale}) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(fd, 1), 0);
    if (path == stale) ::close(fd);  // the file stays, no one listens
  }
  EXPECT_EQ(plat::ProbeUnixSocket(listening), "");
  EXPECT_EQ(plat::ProbeUnixSocket(stale), "no compositor accepts a connection");
  EXPECT_EQ(plat::ProbeUnixSocket((dir / "none").string()), "no compositor's socket");
  EXPECT_EQ(plat::ProbeUnixSocket("/" + std::string(200, 'a')), "the socket's path is too long");

  // A folder of platform plug-ins named by the toolkit's variables or argument.
  const fs::path plugins = dir / "plugins";
  fs::create_directories(plugins / "platforms");
  k29::test::WriteBytes(plugins / "platforms" / "libqxcb.so", "");
  EXPECT_FALSE(plat::WaylandPluginIn({(plugins / "platforms").string()}));
  k29::test::WriteBytes(plugins / "platforms" / "libqwayland-generic.so", "");
  EXPECT_TRUE(plat::WaylandPluginIn({(dir / "none").string(), (plugins / "platforms").string()}));
  {
    EnvFor path("QT_PLUGIN_PATH", "/nowhere:" + plugins.string());
    EnvFor platformPath("QT_QPA_PLATFORM_PLUGIN_PATH", "/platform-plugins");
    const auto folders = plat::PlatformPluginFolders({"-platformpluginpath", "/from-argument"});
    ASSERT_GE(folders.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(folders.begin(), folders.begin() + 4),
              (std::vector<std::string>{"/from-argument", "/platform-plugins", "/nowhere/platforms",
                                        (plugins / "platforms").string()}));
  }

  EXPECT_EQ(plat::ProbeXServer(FreeXDisplay()).why, "no X server accepts a connection there");
  EXPECT_FALSE(plat::ProbeXServer(FreeXDisplay()).refused);
  EXPECT_EQ(plat::ProbeXServer("not a display").why, "not the name of an X display");
  if (k29::test::XvfbInstalled()) {
    k29::test::OwnXServer server;
    std::string why;
    ASSERT_TRUE(server.Start(&why)) << why;
    // The server has no other client: it would reset when the probe leaves, and refuse
    // the next connection for that moment. The probe stays until it is let go.
    EXPECT_EQ(plat::ProbeXServer(server.display()).why, "");
    EXPECT_EQ(plat::ProbeXServer(server.display() + ".5").why, "the X server there has no screen 5");
    EXPECT_EQ(plat::ProbeXServer(server.display()).why, "");
    plat::ReleaseProbedDisplay();
  }
  fs::remove_all(dir);
}

// An X authority file with one cookie, for every display (family "wild", no display number):
// 16 bytes counting up from `first`.
void WriteCookieFile(const fs::path& path, unsigned char first) {
  std::string bytes = "\xff\xff";
  const auto field = [&bytes](const std::string& text) {
    bytes += static_cast<char>(text.size() >> 8);
    bytes += static_cast<char>(text.size() & 0xFF);
    bytes += text;
  };
  std::string cookie;
  for (int k = 0; k < 16; ++k) cookie += static_cast<char>(first + k);
  for (const std::string& text : {std::string(), std::string(), std::string("MIT-MAGIC-COOKIE-1"), cookie}) {
    field(text);
  }
  k29::test::WriteBytes(path, bytes);
}

// An X server that wants a cookie (it was started with a cookie file of its own), beside a
// file with that cookie and one with another server's.
class DisplayCheckOnARefusingXServer : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!k29::test::XvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup.sh installs it)";
    dir = k29::test::FreshTempFolder("k29_refusing_x_");
    WriteCookieFile(dir / "server.cookie", 1);
    WriteCookieFile(dir / "other.cookie", 101);
    std::string why;
    ASSERT_TRUE(server.Start(&why, 30000, {"-auth", (dir / "server.cookie").string()})) << why;
  }
  void TearDown() override {
    server.End();
    if (!dir.empty()) fs::remove_all(dir);
  }
  fs::path dir;
  k29::test::OwnXServer server;
};

// The probe of this system says that the server refused, with the server's reason, and
// libxcb's own lines stay off standard error; with the cookie the display opens.
TEST_F(DisplayCheckOnARefusingXServer, TheSystemsProbeSaysItRefused) {
  const struct {
    const char* what;
    fs::path cookies;
    std::string why;  // "" when the display opens
  } cases[] = {
      {"no cookie", dir / "none",
       "the X server there refused the connection: Authorization required, but no authorization protocol "
       "specified"},
      {"another server's cookie", dir / "other.cookie",
       "the X server there refused the connection: Invalid MIT-MAGIC-COOKIE-1 key"},
      {"the server's cookie", dir / "server.cookie", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EnvFor cookies("XAUTHORITY", c.cookies.string());
    testing::internal::CaptureStderr();
    const plat::XServerAnswer answer = plat::ProbeXServer(server.display());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(answer.why, c.why);
    EXPECT_EQ(answer.refused, !c.why.empty());
  }
  plat::ReleaseProbedDisplay();
}

// The built program with a display that is named but cannot be opened: one line of its
// own, status 1, and nothing of the toolkit's abort.
TEST(DisplayCheck, TheProgramWithADisplayItCannotOpenSaysSoInOneLineAndFails) {
  const fs::path dir = k29::test::FreshTempFolder("k29_dead_display_");
  const std::string x = FreeXDisplay();
  const struct {
    const char* what;
    std::map<std::string, std::string> variables;
    std::string names;
  } cases[] = {
      {"an X display where no server runs", {{"DISPLAY", x}}, "DISPLAY=" + x},
      {"a Wayland display alone", {{"WAYLAND_DISPLAY", "wayland-9"}, {"XDG_RUNTIME_DIR", dir.string()}},
       "WAYLAND_DISPLAY=wayland-9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto env = ProgramEnvironment(dir);
    env.insert(c.variables.begin(), c.variables.end());
    const auto started = std::chrono::steady_clock::now();
    const ChildResult r = RunChild({K29_PROGRAM_PATH}, env, "", 60);
    EXPECT_TRUE(r.exited) << "ended by signal " << r.status << ": " << r.err;
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("k29: no display can be opened to show the windows on (", 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find(c.names), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("xvfb-run -a"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Reinstall"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / "base")) << "the program went on without a display";
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30)) << "no long waits";
  }
  fs::remove_all(dir);
}

// The command the line's advice gives ("xauth -f FILE list :N"), run by a shell as it is typed,
// with the environment the program had: what it writes.
std::string RunTheAdvisedXauth(const std::string& line, const std::map<std::string, std::string>& env) {
  const std::size_t from = line.find("(xauth -f ");
  const std::size_t to = line.find(" shows the one in", from);
  if (from == std::string::npos || to == std::string::npos) return "no xauth command in the line";
  const std::string command = line.substr(from + 1, to - from - 1);
  return RunChild({"/bin/sh", "-c", command + " 1>&2"}, env).err;
}

// The built program without the server's cookie: one line of the program's own that says
// the server refused, names the file the cookie was looked for in, status 1, and not a line of
// libxcb's. The xauth command of its advice works as typed: it reads the file the program took
// (without XAUTHORITY, the one in the home folder, which does not exist).
TEST_F(DisplayCheckOnARefusingXServer, TheProgramSaysSoInOneLineAndFails) {
  const std::string start =
      "k29: no display can be opened to show the windows on (DISPLAY=" + server.display() +
      ": the X server there refused the connection: ";
  // The advice, with the file as the command names it.
  const auto advice = [this](const std::string& file) {
    return "); run it as the user whose X session that is, or set XAUTHORITY to a file that holds that server's "
           "cookie (xauth -f " + file + " list " + server.display() +
           " shows the one in the file it took; put another file after -f to look in that one)\n";
  };
  // Another server's cookie under a name a shell reads apart.
  const auto otherCookieAs = [this](const std::string& name) {
    fs::copy_file(dir / "other.cookie", dir / name);
    return (dir / name).string();
  };
  const std::string d = dir.string();
  const std::string otherSays = "MIT-MAGIC-COOKIE-1  65666768696a6b6c6d6e6f7071727374";
  const std::string invalid = start + "Invalid MIT-MAGIC-COOKIE-1 key; XAUTHORITY=";
  const struct {
    const char* what;
    std::optional<std::string> xAuthority;
    std::string line;
    std::string xauthSays;  // a part of what the advised command writes
  } cases[] = {
      // A root shell on a desktop: no XAUTHORITY, and no cookie in the home folder.
      {"XAUTHORITY not set", std::nullopt,
       start + "Authorization required, but no authorization protocol specified; XAUTHORITY is not set, so it "
               "was looked for in " + (dir / ".Xauthority").string() + advice((dir / ".Xauthority").string()),
       (dir / ".Xauthority").string() + " does not exist"},
      {"another server's cookie", (dir / "other.cookie").string(),
       invalid + (dir / "other.cookie").string() + advice((dir / "other.cookie").string()), otherSays},
      // Names a shell reads apart: the command single-quotes them ('\'' for a quote) and keeps
      // a backslash as it is, while the rest of the line shows it doubled as readable text.
      {"a file with a quote", otherCookieAs("o'neil"),
       invalid + d + "/o'neil" + advice("'" + d + "/o'\\''neil'"), otherSays},
      {"a file with a backslash", otherCookieAs("back\\slash"),
       invalid + d + "/back\\\\slash" + advice("'" + d + "/back\\slash'"), otherSays},
      {"a file with both", otherCookieAs("o'back\\slash"),
       invalid + d + "/o'back\\\\slash" + advice("'" + d + "/o'\\''back\\slash'"), otherSays},
      {"a file with a blank", otherCookieAs("x auth"), invalid + d + "/x auth" + advice("'" + d + "/x auth'"),
       otherSays},
      {"a file with a dollar", otherCookieAs("$HOME"), invalid + d + "/$HOME" + advice("'" + d + "/$HOME'"),
       otherSays},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto env = ProgramEnvironment(dir);
    env["DISPLAY"] = server.display();
    if (c.xAuthority) env["XAUTHORITY"] = *c.xAuthority;
    const ChildResult r = RunChild({K29_PROGRAM_PATH}, env, "", 60);
    EXPECT_TRUE(r.exited) << "ended by signal " << r.status << ": " << r.err;
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.line);
    EXPECT_FALSE(fs::exists(dir / "base")) << "the program went on without a display";
    const std::string xauth = RunTheAdvisedXauth(r.err, env);
    EXPECT_NE(xauth.find(c.xauthSays), std::string::npos) << xauth;
  }
}

// ---- A full X server ------------------------------------------------------------------

// A connection to the X server at `socketPath` that has been through the server's greeting:
// its descriptor once the server let it in, -1 when the server refused it or is not there.
// The server has then taken it (or turned it away) for certain, however busy the machine.
int GreetedXConnection(const std::string& socketPath) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, socketPath.c_str());
  // The request of a client that brings no cookie, in its own byte order: 'l', protocol 11.0.
  const unsigned char greeting[12] = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  unsigned char status = 0;
  // A server that never answers fails the greeting instead of holding the test.
  const timeval answerWithin{30, 0};
  if (fd >= 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &answerWithin, sizeof answerWithin);
  if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::write(fd, greeting, sizeof greeting) != static_cast<ssize_t>(sizeof greeting) ||
      ::read(fd, &status, 1) != 1 || status != 1) {
    if (fd >= 0) ::close(fd);
    return -1;
  }
  return fd;
}

// Fills the X server at `socketPath` with greeted connections until it refuses one: the
// ones it let in, held open.
std::vector<int> FillXServer(const std::string& socketPath) {
  std::vector<int> clients;
  for (int k = 0; k < 1000; ++k) {
    const int fd = GreetedXConnection(socketPath);
    if (fd < 0) break;
    clients.push_back(fd);
  }
  return clients;
}

std::string XSocketPath(const std::string& display) { return "/tmp/.X11-unix/X" + display.substr(1); }

const std::string kFullServerAdvice =
    "that X server turned the connection away for the reason it gives: mend that there, or start another X "
    "server and set DISPLAY to it, or run it under xvfb-run -a\n";

// An X server that has all the clients it takes (Xvfb -maxclients 64, filled until it
// refuses one) refuses for that reason: the program names it as the server gave it, and
// says nothing of cookies.
TEST(DisplayCheck, TheProgramOnAFullXServerNamesItsReasonWithoutCookieAdvice) {
  if (!k29::test::XvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup.sh installs it)";
  k29::test::OwnXServer server;
  std::string why;
  ASSERT_TRUE(server.Start(&why, 30000, {"-maxclients", "64"})) << why;
  const fs::path dir = k29::test::FreshTempFolder("k29_full_x_");
  const std::vector<int> clients = FillXServer(XSocketPath(server.display()));
  ASSERT_GE(clients.size(), 32u) << "the server let in too few to be full";
  ASSERT_LT(clients.size(), 1000u) << "the server never refused a connection";
  auto env = ProgramEnvironment(dir);
  env["DISPLAY"] = server.display();
  const ChildResult r = RunChild({K29_PROGRAM_PATH}, env, "", 60);
  for (const int fd : clients) ::close(fd);
  EXPECT_TRUE(r.exited) << "ended by signal " << r.status << ": " << r.err;
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "k29: no display can be opened to show the windows on (DISPLAY=" + server.display() +
                       ": the X server there refused the connection: Maximum number of clients reached); " +
                       kFullServerAdvice);
  EXPECT_FALSE(fs::exists(dir / "base")) << "the program went on without a display";
  fs::remove_all(dir);
}

// An X display in front of a real server that lets the first connection through to it and
// refuses every later one, as a server does that fills up between the program's probe and
// the toolkit's own connection: the probe is let in, the toolkit is refused.
class OneConnectionXDisplay {
 public:
  OneConnectionXDisplay(std::string serverSocket, std::string reason)
      : serverSocket_(std::move(serverSocket)), reason_(std::move(reason)) {}
  ~OneConnectionXDisplay() { Stop(); }

  // Listens on a display number of its own; false when it cannot.
  bool Start() {
    display_ = FreeXDisplay();
    path_ = XSocketPath(display_);
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path_.c_str());
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 8) != 0 || ::pipe2(stop_, O_CLOEXEC) != 0) {
      return false;
    }
    thread_ = std::thread([this] { Serve(); });
    return true;
  }
  const std::string& display() const { return display_; }
  int connections() const { return connections_; }

  void Stop() {
    if (thread_.joinable()) {
      const char c = 0;
      (void)!::write(stop_[1], &c, 1);
      thread_.join();
    }
    for (int* fd : {&listener_, &stop_[0], &stop_[1]}) {
      if (*fd >= 0) ::close(*fd);
      *fd = -1;
    }
    if (!path_.empty()) ::unlink(path_.c_str());
    path_.clear();
  }

 private:
  // The first connection is relayed to the server both ways; every later one gets the
  // server's refusal with `reason_` once it has sent its greeting.
  void Serve() {
    int client = -1, server = -1;
    for (;;) {
      std::vector<pollfd> fds = {{stop_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
      if (client >= 0) {
        fds.push_back({client, POLLIN, 0});
        fds.push_back({server, POLLIN, 0});
      }
      if (::poll(fds.data(), fds.size(), -1) < 0) continue;
      if (fds[0].revents != 0) break;
      if (fds[1].revents != 0) {
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0 && ++connections_ == 1) {
          client = fd;
          server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
          sockaddr_un address{};
          address.sun_family = AF_UNIX;
          std::strcpy(address.sun_path, serverSocket_.c_str());
          (void)::connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address);
        } else if (fd >= 0) {
          Refuse(fd);
        }
      }
      for (std::size_t k = 2; k < fds.size(); ++k) {
        if (fds[k].revents == 0) continue;
        char buffer[4096];
        const ssize_t n = ::read(fds[k].fd, buffer, sizeof buffer);
        if (n <= 0) {
          ::close(client);
          ::close(server);
          client = server = -1;
          break;
        }
        (void)!::write(fds[k].fd == client ? server : client, buffer, static_cast<std::size_t>(n));
      }
    }
    if (client >= 0) ::close(client);
    if (server >= 0) ::close(server);
  }

  void Refuse(int fd) {
    unsigned char greeting[12] = {};
    std::size_t got = 0;
    while (got < sizeof greeting) {
      const ssize_t n = ::read(fd, greeting + got, sizeof greeting - got);
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    const bool little = greeting[0] == 'l';
    auto put16 = [little](std::string& out, unsigned v) {
      out += static_cast<char>(little ? v & 0xFF : v >> 8);
      out += static_cast<char>(little ? v >> 8 : v & 0xFF);
    };
    std::string padded = reason_;
    padded.resize((padded.size() + 3) / 4 * 4, '\0');
    std::string reply;
    reply += '\0';  // failed
    reply += static_cast<char>(reason_.size());
    put16(reply, 11);
    put16(reply, 0);
    put16(reply, static_cast<unsigned>(padded.size() / 4));
    reply += padded;
    (void)!::write(fd, reply.data(), reply.size());
    ::close(fd);
  }

  std::string serverSocket_, reason_, display_, path_;
  int listener_ = -1;
  int stop_[2] = {-1, -1};
  std::atomic<int> connections_{0};
  std::thread thread_;
};

// The probe is let in and the toolkit's own connection, right after it, is refused: the
// program says so as it does for a refusal at the probe, in its one line with status 1,
// instead of the toolkit's lines and its abort.
TEST(DisplayCheck, AnXServerThatRefusesTheToolkitAfterTheProbeGetsTheSameLine) {
  if (!k29::test::XvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup.sh installs it)";
  k29::test::OwnXServer server;
  std::string why;
  ASSERT_TRUE(server.Start(&why)) << why;
  OneConnectionXDisplay display(XSocketPath(server.display()), "Maximum number of clients reached");
  ASSERT_TRUE(display.Start());
  const fs::path dir = k29::test::FreshTempFolder("k29_x_full_after_probe_");
  auto env = ProgramEnvironment(dir);
  env["DISPLAY"] = display.display();
  const ChildResult r = RunChild({K29_PROGRAM_PATH}, env, "", 60);
  const int connections = display.connections();
  display.Stop();
  EXPECT_EQ(connections, 2) << "the probe and the toolkit, each once";
  EXPECT_TRUE(r.exited) << "ended by signal " << r.status << ": " << r.err;
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "k29: no display can be opened to show the windows on (DISPLAY=" + display.display() +
                       ": the X server there refused the connection: Maximum number of clients reached); " +
                       kFullServerAdvice);
  EXPECT_FALSE(fs::exists(dir / "base")) << "the program went on without a display";
  fs::remove_all(dir);
}

// The toolkit's own connection refused after the probe's was let in: the line is the one a
// refusal at the probe gets, from what libxcb wrote meanwhile; a toolkit that gave up for
// another reason gets none (its own words are written instead).
TEST(DisplayCheck, TheToolkitGivingUpOnItsDisplayGetsTheProbesLine) {
  plat::DisplayEnvironment env;
  env.display = ":7";
  env.home = "/home/tuner";
  const std::vector<std::string> connect = {"could not connect to display :7",
                                            "Could not load the Qt platform plugin \"xcb\" in \"\" even though it "
                                            "was found.",
                                            "This application failed to start because no Qt platform plugin could be "
                                            "initialized."};
  const std::string head = "k29: no display can be opened to show the windows on (DISPLAY=:7: ";
  EXPECT_EQ(plat::ToolkitGaveUpLine(env, {}, connect, "Maximum number of clients reached\n"),
            head + "the X server there refused the connection: Maximum number of clients reached); " +
                kFullServerAdvice.substr(0, kFullServerAdvice.size() - 1));
  EXPECT_EQ(plat::ToolkitGaveUpLine(env, {}, connect, ""),
            head + "no X server accepts a connection there); start an X server on :7 or set DISPLAY to a running "
                   "one, or run it under xvfb-run -a");
  const std::string cookie = plat::ToolkitGaveUpLine(env, {}, connect, "Invalid MIT-MAGIC-COOKIE-1 key");
  EXPECT_EQ(cookie.rfind(head + "the X server there refused the connection: Invalid MIT-MAGIC-COOKIE-1 key; "
                                "XAUTHORITY is not set, so it was looked for in /home/tuner/.Xauthority",
                         0),
            0u)
      << cookie;
  EXPECT_EQ(plat::ToolkitGaveUpLine(env, {}, {connect[1], connect[2]}, "Maximum number of clients reached"), "");
  EXPECT_EQ(plat::ToolkitGaveUpLine(env, {}, {}, ""), "");
}

// The reasons X servers give: those about the cookie, and another.
TEST(DisplayCheck, ARefusalAboutTheCookieIsToldFromAnother) {
  for (const char* reason : {"Authorization required, but no authorization protocol specified",
                             "Invalid MIT-MAGIC-COOKIE-1 key", "No protocol specified",
                             "Client is not authorized to connect to Server"}) {
    EXPECT_TRUE(plat::IsCookieRefusal(reason)) << reason;
  }
  for (const char* reason : {"Maximum number of clients reached", "Protocol version mismatch", ""}) {
    EXPECT_FALSE(plat::IsCookieRefusal(reason)) << reason;
  }
}

// A Wayland display that cannot be opened beside an X display that can: the toolkit goes
// on to X, and so does the program.
TEST(DisplayCheck, TheProgramGoesOnToAnXDisplayThatOpens) {
  if (!k29::test::XvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup.sh installs it)";
  k29::test::OwnXServer server;
  std::string why;
  ASSERT_TRUE(server.Start(&why)) << why;
  const fs::path dir = k29::test::FreshTempFolder("k29_x_after_wayland_");
  auto env = BareEnvironment(dir);
  env["DISPLAY"] = server.display();
  env["WAYLAND_DISPLAY"] = "wayland-9";
  env["XDG_RUNTIME_DIR"] = dir.string();
  env["K29_BASE_FOLDER"] = (dir / "base/").string();
  env["K29_COM1"] = (dir / "no-such-port").string();
  // The keyboard-map library of an X connection hands strndup a buffer without its NUL,
  // which the address sanitizer's strict string check takes for an overflow.
  env["ASAN_OPTIONS"] = env["ASAN_OPTIONS"] + ":strict_string_checks=0";
  const ChildResult r = RunChild({K29_PROGRAM_PATH}, env, "COM_Port Error", 60);
  EXPECT_NE(r.err.find("COM_Port Error"), std::string::npos) << "the start-up went as far as the port: " << r.err;
  EXPECT_EQ(r.err.find("no display"), std::string::npos) << r.err;
  fs::remove_all(dir);
}

// ---- The runtime folder -----------------------------------------------------------------

struct stat StatOf(const fs::path& p) {
  struct stat st {};
  ::lstat(p.c_str(), &st);
  return st;
}

void ExpectPrivateFolder(const fs::path& p) {
  const struct stat st = StatOf(p);
  EXPECT_TRUE(S_ISDIR(st.st_mode)) << p;
  EXPECT_EQ(st.st_mode & 07777, 0700u) << p;
  EXPECT_EQ(st.st_uid, ::geteuid()) << p;
}

class RuntimeFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = k29::test::FreshTempFolder("k29_runtime_");
    own = dir / ("k29-runtime-" + std::to_string(::geteuid()));
  }
  void TearDown() override {
    std::error_code ec;
    fs::permissions(dir, fs::perms::owner_all, ec);
    fs::remove_all(dir, ec);
  }
  fs::path dir, own;
};

TEST_F(RuntimeFolderTest, MadePrivateAndReused) {
  const mode_t umaskBefore = ::umask(022);
  const auto made = plat::MakeRuntimeFolder(dir.string() + "/");
  ASSERT_TRUE(made);
  EXPECT_EQ(*made, own.string());
  ExpectPrivateFolder(own);
  k29::test::WriteBytes(own / "kept", "x");
  EXPECT_EQ(plat::MakeRuntimeFolder(dir.string()), own.string()) << "the same folder the next time";
  EXPECT_TRUE(fs::exists(own / "kept"));
  ::umask(umaskBefore);
}

TEST_F(RuntimeFolderTest, OursWithAWrongModeIsMendedWhenNoOneElseCouldWrite) {
  for (const mode_t mode : {0755, 0500, 0711}) {
    SCOPED_TRACE(mode);
    fs::remove_all(own);
    ASSERT_EQ(::mkdir(own.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(own.c_str(), mode), 0);
    EXPECT_EQ(plat::MakeRuntimeFolder(dir.string()), own.string());
    ExpectPrivateFolder(own);
  }
}

TEST_F(RuntimeFolderTest, ANameTakenByWhatCannotBeTrustedIsLeftAlone) {
  const fs::path elsewhere = dir / "elsewhere";
  ASSERT_EQ(::mkdir(elsewhere.c_str(), 0755), 0);
  struct Case {
    const char* what;
    std::function<void()> take;
  };
  const std::vector<Case> cases = {
      {"a folder others can write into", [&] { ::mkdir(own.c_str(), 0700); ::chmod(own.c_str(), 0777); }},
      {"a folder its group can write into", [&] { ::mkdir(own.c_str(), 0700); ::chmod(own.c_str(), 0770); }},
      {"a symbolic link to a folder", [&] { fs::create_directory_symlink(elsewhere, own); }},
      {"a file", [&] { k29::test::WriteBytes(own, "x"); }},
      {"another user's folder",
       [&] {
         ::mkdir(own.c_str(), 0700);
         if (::geteuid() == 0) ::chown(own.c_str(), 65534, 65534);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (std::string(c.what) == "another user's folder" && ::geteuid() != 0) continue;  // needs root
    fs::remove_all(own);
    c.take();
    const struct stat before = StatOf(own);
    const auto made = plat::MakeRuntimeFolder(dir.string());
    ASSERT_TRUE(made);
    EXPECT_NE(*made, own.string());
    EXPECT_EQ(fs::path(*made).parent_path(), dir);
    EXPECT_EQ(fs::path(*made).filename().string().rfind(own.filename().string() + "-", 0), 0u) << *made;
    ExpectPrivateFolder(*made);
    const struct stat after = StatOf(own);
    EXPECT_EQ(after.st_mode, before.st_mode) << "the name's owner keeps what it has";
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(StatOf(elsewhere).st_mode & 07777, 0755u) << "a link is not followed";
    fs::remove_all(*made);
  }
}

// The fallback folders "k29-runtime-<uid>-*" in the test's temporary folder, by name.
std::vector<std::string> FallbackFolders(const fs::path& dir, const fs::path& own) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(own.filename().string() + "-", 0) == 0) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// With the name taken, a fallback folder made before is used again when it is ours,
// private and no link; only when there is none is one made.
TEST_F(RuntimeFolderTest, AFallbackFolderIsUsedAgain) {
  fs::create_directory_symlink(dir, own);  // the name is taken
  const std::string prefix = own.string() + "-";
  const fs::path elsewhere = dir / "elsewhere";
  ASSERT_EQ(::mkdir(elsewhere.c_str(), 0700), 0);
  struct Case {
    const char* what;
    std::function<void()> lay;  // the fallback folders there before
    std::string used;           // "": a new one
  };
  const std::vector<Case> cases = {
      {"none", [] {}, ""},
      {"a private one", [&] { ::mkdir((prefix + "Ab12Cd").c_str(), 0700); }, prefix + "Ab12Cd"},
      {"the first of two by name",
       [&] {
         ::mkdir((prefix + "b").c_str(), 0700);
         ::mkdir((prefix + "a").c_str(), 0700);
       },
       prefix + "a"},
      {"one others can read is not mended",
       [&] {
         ::mkdir((prefix + "a").c_str(), 0700);
         ::chmod((prefix + "a").c_str(), 0755);
       },
       ""},
      {"one others can write into",
       [&] {
         ::mkdir((prefix + "a").c_str(), 0700);
         ::chmod((prefix + "a").c_str(), 0777);
       },
       ""},
      {"a link to a private folder", [&] { fs::create_directory_symlink(elsewhere, prefix + "a"); }, ""},
      {"a file", [&] { k29::test::WriteBytes(prefix + "a", "x"); }, ""},
      {"the bare prefix is no fallback", [&] { ::mkdir(prefix.c_str(), 0700); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& name : FallbackFolders(dir, own)) fs::remove_all(dir / name);
    c.lay();
    const std::vector<std::string> before = FallbackFolders(dir, own);
    const auto made = plat::MakeRuntimeFolder(dir.string());
    ASSERT_TRUE(made);
    ExpectPrivateFolder(*made);
    const std::vector<std::string> after = FallbackFolders(dir, own);
    if (c.used.empty()) {
      EXPECT_EQ(std::count(before.begin(), before.end(), fs::path(*made).filename().string()), 0) << *made;
      EXPECT_EQ(after.size(), before.size() + 1);
    } else {
      EXPECT_EQ(*made, c.used);
      EXPECT_EQ(after, before) << "nothing made";
    }
  }
  EXPECT_EQ(StatOf(elsewhere).st_mode & 07777, 0700u);
}

// Two real starts with the name taken leave one fallback folder, which stays after them.
TEST_F(RuntimeFolderTest, TwoStartsWithTheNameTakenLeaveOneFallbackFolder) {
  ASSERT_EQ(::mkdir(own.c_str(), 0700), 0);
  ASSERT_EQ(::chmod(own.c_str(), 0777), 0);  // ours, but open to others
  auto env = ProgramEnvironment(dir);
  env["QT_QPA_PLATFORM"] = "offscreen";
  for (int start = 1; start <= 2; ++start) {
    SCOPED_TRACE(start);
    const ChildResult r = RunChild({K29_PROGRAM_PATH}, env, "COM_Port Error", 60);
    EXPECT_NE(r.err.find("COM_Port Error"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("XDG_RUNTIME_DIR"), std::string::npos) << r.err;
    const std::vector<std::string> fallbacks = FallbackFolders(dir, own);
    ASSERT_EQ(fallbacks.size(), 1u);
    ExpectPrivateFolder(dir / fallbacks[0]);
  }
  EXPECT_EQ(StatOf(own).st_mode & 07777, 0777u) << "the taken name is left as it is";
}

TEST_F(RuntimeFolderTest, NoFolderWhereNothingCanBeMade) {
  k29::test::WriteBytes(dir / "a-file", "x");
  std::string reason;
  EXPECT_FALSE(plat::MakeRuntimeFolder((dir / "a-file").string(), &reason));
  EXPECT_EQ(reason, "Not a directory");
}

TEST_F(RuntimeFolderTest, GivenOnlyWhenTheVariableIsNotSet) {
  EnvFor tmp("TMPDIR", dir.string());
  {
    EnvFor xdg("XDG_RUNTIME_DIR", std::nullopt);
    EXPECT_EQ(plat::GiveToolkitRuntimeFolder(), own.string());
    EXPECT_STREQ(std::getenv("XDG_RUNTIME_DIR"), own.c_str());
    ExpectPrivateFolder(own);
  }
  {
    EnvFor xdg("XDG_RUNTIME_DIR", "");
    EXPECT_EQ(plat::GiveToolkitRuntimeFolder(), own.string()) << "empty counts as not set";
  }
  {
    EnvFor xdg("XDG_RUNTIME_DIR", "/run/user/4242");
    EXPECT_EQ(plat::GiveToolkitRuntimeFolder(), "");
    EXPECT_STREQ(std::getenv("XDG_RUNTIME_DIR"), "/run/user/4242") << "the user's choice stays";
  }
}

// A real start without XDG_RUNTIME_DIR: the folder is there and the toolkit has nothing to
// say about it. The program is stopped once its start-up has reported the missing port,
// which it does after the toolkit has started.
TEST_F(RuntimeFolderTest, TheProgramStartsWithoutTheToolkitsRuntimeWarning) {
  auto env = ProgramEnvironment(dir);
  env["QT_QPA_PLATFORM"] = "offscreen";
  const ChildResult r = RunChild({K29_PROGRAM_PATH}, env, "COM_Port Error", 60);
  EXPECT_NE(r.err.find("COM_Port Error"), std::string::npos) << "the start-up went as far as the port: " << r.err;
  EXPECT_EQ(r.err.find("XDG_RUNTIME_DIR"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("QStandardPaths"), std::string::npos) << r.err;
  ExpectPrivateFolder(own);
}

}  // namespace
