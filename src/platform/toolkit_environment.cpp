// The display check and the private runtime folder, before the toolkit starts.
#include "platform/toolkit_environment.h"

#include <QLibraryInfo>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include "platform/readable_text.h"

namespace plat {

namespace {

std::optional<std::string> Variable(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

bool IsSet(const std::optional<std::string>& value) { return value && !value->empty(); }

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The value of the last "-name VALUE" or "--name VALUE" in `args`, if any.
std::optional<std::string> Option(const std::vector<std::string>& args, const std::string& name) {
  std::optional<std::string> value;
  for (std::size_t k = 0; k + 1 < args.size(); ++k) {
    if (args[k] == "-" + name || args[k] == "--" + name) value = args[k + 1];
  }
  return value;
}

// The platform "-platform NAME" or QT_QPA_PLATFORM chooses, if any.
std::optional<std::string> ChosenPlatform(const DisplayEnvironment& env, const std::vector<std::string>& args) {
  std::optional<std::string> choice = Option(args, "platform");
  if (!choice && IsSet(env.qpaPlatform)) choice = env.qpaPlatform;
  return choice;
}

// The parts of a list such as "a;b" or "a:b" that are not empty.
std::vector<std::string> NonEmptyParts(const std::string& list, char separator) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  while (from <= list.size()) {
    std::size_t to = list.find(separator, from);
    if (to == std::string::npos) to = list.size();
    if (to > from) parts.push_back(list.substr(from, to - from));
    from = to + 1;
  }
  return parts;
}

// The names of a platform list "a;b:options", lower case, without their options; empty
// entries are left out.
std::vector<std::string> PlatformNames(const std::string& choice) {
  std::vector<std::string> names;
  for (const std::string& entry : NonEmptyParts(choice, ';')) {
    std::string name = Lower(entry.substr(0, entry.find(':')));
    if (!name.empty()) names.push_back(std::move(name));
  }
  return names;
}

bool IsWayland(const std::string& platform) { return platform.rfind("wayland", 0) == 0; }

}  // namespace

DisplayEnvironment CurrentDisplayEnvironment() {
  DisplayEnvironment env;
  env.display = Variable("DISPLAY");
  env.waylandDisplay = Variable("WAYLAND_DISPLAY");
  env.qpaPlatform = Variable("QT_QPA_PLATFORM");
  env.sessionType = Variable("XDG_SESSION_TYPE");
  env.runtimeFolder = Variable("XDG_RUNTIME_DIR");
  env.waylandSocket = Variable("WAYLAND_SOCKET");
  env.xAuthority = Variable("XAUTHORITY");
  env.home = Variable("HOME");
  return env;
}

std::string MissingDisplayLine(const DisplayEnvironment& env, const std::vector<std::string>& args) {
  const bool hasX = IsSet(env.display) || Option(args, "display").has_value();
  const bool hasWayland = IsSet(env.waylandDisplay);
  const std::optional<std::string> choice = ChosenPlatform(env, args);

  bool wantsX = false, wantsWayland = false;
  if (!choice) {
    // The toolkit picks X or Wayland by the variable that is set.
    if (hasX || hasWayland) return "";
    wantsX = wantsWayland = true;
  } else {
    for (const std::string& name : PlatformNames(*choice)) {
      if (name == "xcb") {
        if (hasX) return "";
        wantsX = true;
      } else if (IsWayland(name)) {
        if (hasWayland) return "";
        wantsWayland = true;
      } else {
        return "";  // a platform that needs no display variable
      }
    }
    if (!wantsX && !wantsWayland) return "";
  }

  std::string line = "k29: no display to show the windows on: ";
  if (wantsX && wantsWayland) {
    line += "neither DISPLAY nor WAYLAND_DISPLAY is set";
  } else if (wantsX) {
    line += "DISPLAY is not set";
  } else {
    line += "WAYLAND_DISPLAY is not set";
  }
  if (choice) line += " (platform " + *choice + ")";
  line += "; start it in a desktop session";
  if (wantsX) line += ", set DISPLAY (e.g. DISPLAY=:0) or run it under xvfb-run";
  if (!wantsX) line += " or set WAYLAND_DISPLAY (e.g. WAYLAND_DISPLAY=wayland-0)";
  return line;
}

bool IsCookieRefusal(const std::string& reason) {
  // The X servers' reasons about the cookie: "Authorization required, but no authorization
  // protocol specified", "Invalid MIT-MAGIC-COOKIE-1 key", "No protocol specified", "Client
  // is not authorized to connect to Server".
  const std::string lower = Lower(reason);
  for (const char* mark : {"authoriz", "cookie", "protocol specified"}) {
    if (lower.find(mark) != std::string::npos) return true;
  }
  return false;
}

namespace {

// The file libxcb takes an X cookie from, as the X authority library finds it: XAUTHORITY
// when it is set (even empty), else .Xauthority in HOME; nullopt when neither is set.
std::optional<std::string> CookieFile(const DisplayEnvironment& env) {
  if (env.xAuthority) return env.xAuthority;
  if (!env.home) return std::nullopt;
  return *env.home == "/" ? "/.Xauthority" : *env.home + "/.Xauthority";
}

// `word` as a shell reads it back: as it is when it holds only characters no shell treats
// apart, else in single quotes (a single quote inside as '\'').
std::string ShellWord(const std::string& word) {
  const bool plain = !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
    if (std::isalnum(static_cast<unsigned char>(c)) != 0) return true;
    return c != '\0' && std::strchr("_-+=/.,:@%", c) != nullptr;
  });
  if (plain) return word;
  std::string quoted = "'";
  for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Why the X display the toolkit would open cannot be used; "" when it can. `*refused` tells
// whether a server there turned the connection away, `*cookie` whether for its cookie.
std::string XProblem(const DisplayEnvironment& env, const std::vector<std::string>& args,
                     const DisplayProbes& probes, std::string* name, bool* refused, bool* cookie) {
  std::string source;
  if (const auto option = Option(args, "display")) {
    *name = *option;
    source = "-display " + *option;
  } else if (IsSet(env.display)) {
    *name = *env.display;
    source = "DISPLAY=" + *env.display;
  } else {
    return "DISPLAY is not set";
  }
  const XServerAnswer answer = probes.xServer(*name);
  if (answer.why.empty()) return "";
  *refused = answer.refused;
  *cookie = answer.refused && answer.cookie;
  if (!*cookie) return source + ": " + answer.why;
  // The server wants a cookie the connection did not bring: say where it was looked for.
  std::string where;
  if (env.xAuthority) {
    where = "XAUTHORITY=" + *env.xAuthority;
  } else if (const auto file = CookieFile(env)) {
    where = "XAUTHORITY is not set, so it was looked for in " + *file;
  } else {
    where = "neither XAUTHORITY nor HOME is set, so it was looked for in no file";
  }
  return source + ": " + answer.why + "; " + where;
}

// Why the Wayland display the toolkit would open cannot be used; "" when it can.
std::string WaylandProblem(const DisplayEnvironment& env, const DisplayProbes& probes) {
  const std::string name = env.waylandDisplay.value_or("wayland-0");
  const std::string source =
      env.waylandDisplay ? "WAYLAND_DISPLAY=" + name : name + " (XDG_SESSION_TYPE=wayland)";
  if (!probes.waylandPlugin()) return source + ": the toolkit's Wayland platform plug-in is not installed";
  if (IsSet(env.waylandSocket)) return "";
  std::string path = name;
  if (path.empty() || path.front() != '/') {
    // The compositor's socket lives in the user's runtime folder, which must be absolute.
    if (!IsSet(env.runtimeFolder) || env.runtimeFolder->front() != '/') {
      return source + ": XDG_RUNTIME_DIR, the folder of its socket, is not set";
    }
    path = *env.runtimeFolder + "/" + name;
  }
  const std::string why = probes.waylandSocket(path);
  return why.empty() ? "" : source + ": " + why + " at " + path;
}

}  // namespace

std::string UnusableDisplayLine(const DisplayEnvironment& env, const std::vector<std::string>& args,
                                const DisplayProbes& probes) {
  std::vector<std::string> platforms;
  if (const auto choice = ChosenPlatform(env, args)) {
    platforms = PlatformNames(*choice);
  } else {
    if (env.waylandDisplay || env.sessionType == "wayland") platforms.push_back("wayland");
    platforms.push_back("xcb");
  }
  std::vector<std::string> problems;
  bool triesX = false, xRefused = false, xCookie = false;
  std::string xName;
  for (const std::string& platform : platforms) {
    std::string problem;
    if (platform == "xcb") {
      triesX = true;
      problem = XProblem(env, args, probes, &xName, &xRefused, &xCookie);
    } else if (IsWayland(platform)) {
      problem = WaylandProblem(env, probes);
    } else {
      return "";  // a platform that needs no display
    }
    if (problem.empty()) return "";
    if (std::find(problems.begin(), problems.end(), problem) == problems.end()) problems.push_back(problem);
  }
  if (problems.empty()) return "";  // no platform named: the toolkit's own default

  std::string line = "k29: no display can be opened to show the windows on (";
  for (std::size_t k = 0; k < problems.size(); ++k) line += (k > 0 ? "; " : "") + ReadableText(problems[k]);
  line += "); ";
  if (!triesX) {
    line += "start a Wayland compositor, or run it under xvfb-run -a with QT_QPA_PLATFORM=xcb";
  } else if (xCookie) {
    // Without -f, xauth reads the file of XAUTHORITY or ~/.Xauthority, which need not be
    // the one the connection took (an empty XAUTHORITY names none): name it. The command
    // shows as it is typed, its shell quoting untouched.
    const std::optional<std::string> file = CookieFile(env);
    const std::string list = " list " + ShellWord(xName);
    line += "run it as the user whose X session that is, or set XAUTHORITY to a file that holds that server's "
            "cookie (";
    if (file && !file->empty()) {
      line += TypedCommandText("xauth -f " + ShellWord(*file) + list) +
              " shows the one in the file it took; put another file after -f to look in that one)";
    } else {
      line += TypedCommandText("xauth -f FILE" + list) + " shows the one in FILE)";
    }
  } else if (xRefused) {
    line += "that X server turned the connection away for the reason it gives: mend that there, or start "
            "another X server and set DISPLAY to it, or run it under xvfb-run -a";
  } else if (xName.empty()) {
    line += "start an X server and set DISPLAY to it (e.g. DISPLAY=:0), or run it under xvfb-run -a";
  } else {
    line += "start an X server on " + ReadableText(xName) +
            " or set DISPLAY to a running one, or run it under xvfb-run -a";
  }
  return line;
}

namespace {
// The last X connection a probe opened, held until the toolkit has its own: an X server
// whose last client leaves resets itself, and for that moment refuses new ones.
xcb_connection_t* g_heldXConnection = nullptr;

// Catches what is written to standard error (file descriptor 2, below the C library's
// buffer) from its construction until Release, and hands back its first kMaxBytes bytes.
// libxcb writes an X server's reason for refusing a connection there by itself.
class CaughtStandardError {
 public:
  static constexpr std::size_t kMaxBytes = 1024;

  CaughtStandardError() {
    std::fflush(stderr);
    // The real standard error, kept apart; with none open there is nothing to keep quiet.
    saved_ = ::fcntl(2, F_DUPFD_CLOEXEC, 3);
    if (saved_ < 0) return;
    int ends[2];
    // Writes into a full pipe fail instead of waiting: no one reads it before Release.
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0 || ::dup2(ends[1], 2) < 0) {
      ::close(saved_);
      saved_ = -1;
      return;
    }
    ::close(ends[1]);
    caught_ = ends[0];
    // Room for whatever a library writes meanwhile; without it the pipe holds 64 KiB.
    (void)::fcntl(caught_, F_SETPIPE_SZ, 1 << 20);
  }
  ~CaughtStandardError() { Release(); }
  CaughtStandardError(const CaughtStandardError&) = delete;
  CaughtStandardError& operator=(const CaughtStandardError&) = delete;

  // Gives standard error back and returns what was written to it meanwhile (its first
  // `maxBytes` bytes).
  std::string Release(std::size_t maxBytes = kMaxBytes) {
    std::string text;
    if (saved_ < 0) return text;
    std::fflush(stderr);
    ::dup2(saved_, 2);
    ::close(saved_);
    saved_ = -1;
    char buffer[256];
    while (text.size() < maxBytes) {
      const ssize_t n = ::read(caught_, buffer, std::min(sizeof buffer, maxBytes - text.size()));
      if (n <= 0) break;
      text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(caught_);
    return text;
  }

 private:
  int saved_ = -1;
  int caught_ = -1;
};

// A server's reason as libxcb wrote it, without the line ends, blanks and NUL bytes after it.
std::string TrimmedReason(std::string text) {
  while (!text.empty() && (text.back() == '\0' || std::isspace(static_cast<unsigned char>(text.back())))) {
    text.pop_back();
  }
  return text;
}

// What libxcb wrote to standard error while a connection to an X server failed: the
// server's reason when one refused it; nothing when no one listens (libxcb gives the same
// error for both).
XServerAnswer RefusedOrAbsentXServer(const std::string& caught) {
  const std::string reason = TrimmedReason(caught);
  if (reason.empty()) return {"no X server accepts a connection there"};
  return {"the X server there refused the connection: " + reason, true, IsCookieRefusal(reason)};
}

}  // namespace

XServerAnswer ProbeXServer(const std::string& name) {
  int screen = 0;
  CaughtStandardError caught;
  xcb_connection_t* connection = xcb_connect(name.c_str(), &screen);
  const int error = xcb_connection_has_error(connection);
  const std::string written = caught.Release();
  if (error == 0) {
    std::swap(connection, g_heldXConnection);
    if (connection == nullptr) return {};
  }
  xcb_disconnect(connection);
  switch (error) {
    case 0:
      return {};
    case XCB_CONN_CLOSED_PARSE_ERR:
      return {"not the name of an X display"};
    case XCB_CONN_CLOSED_INVALID_SCREEN:
      return {"the X server there has no screen " + std::to_string(screen)};
    default:
      return RefusedOrAbsentXServer(written);
  }
}

void ReleaseProbedDisplay() {
  if (g_heldXConnection != nullptr) xcb_disconnect(g_heldXConnection);
  g_heldXConnection = nullptr;
}

std::string ToolkitGaveUpLine(const DisplayEnvironment& env, const std::vector<std::string>& args,
                              const std::vector<std::string>& messages, const std::string& caught) {
  const bool displayRefused = std::any_of(messages.begin(), messages.end(), [](const std::string& m) {
    return m.find("could not connect to display") != std::string::npos;
  });
  if (!displayRefused) return "";
  DisplayProbes probes = SystemDisplayProbes(args);
  const XServerAnswer answer = RefusedOrAbsentXServer(caught);
  probes.xServer = [answer](const std::string&) { return answer; };
  return UnusableDisplayLine(env, args, probes);
}

namespace {

// The toolkit's start while it is watched: standard error caught from its construction on.
struct ToolkitStartWatch {
  std::vector<std::string> args;
  CaughtStandardError caught;
  std::vector<std::string> messages;  // as the toolkit gave them
  std::vector<std::string> lines;     // as they are written
};
std::optional<ToolkitStartWatch> g_toolkitStart;

// Gives standard error back and hands over all that was caught.
std::string ReleaseCaught() { return g_toolkitStart->caught.Release(std::size_t{1} << 20); }

}  // namespace

void BeginToolkitStart(const std::vector<std::string>& args) {
  g_toolkitStart.emplace();
  g_toolkitStart->args = args;
}

bool ToolkitStarting() { return g_toolkitStart.has_value(); }

void HoldToolkitMessage(const std::string& message, const std::string& line) {
  if (!g_toolkitStart) return;
  g_toolkitStart->messages.push_back(message);
  g_toolkitStart->lines.push_back(line);
}

void EndToolkitStart() {
  if (!g_toolkitStart) return;
  const std::string caught = ReleaseCaught();
  if (!caught.empty()) {
    std::fwrite(caught.data(), 1, caught.size(), stderr);
    std::fflush(stderr);
  }
  for (const std::string& line : g_toolkitStart->lines) WriteErrorLine(line);
  g_toolkitStart.reset();
}

void ToolkitGaveUp() {
  if (g_toolkitStart) {
    const std::string caught = ReleaseCaught();
    const std::string line =
        ToolkitGaveUpLine(CurrentDisplayEnvironment(), g_toolkitStart->args, g_toolkitStart->messages, caught);
    if (!line.empty()) {
      WriteReadableErrorLine(line);
    } else {
      // Another failure than its display's: its own words, as it gave them.
      if (const std::string text = TrimmedReason(caught); !text.empty()) WriteErrorLine(text);
      for (const std::string& held : g_toolkitStart->lines) WriteErrorLine(held);
    }
  }
  std::fflush(stderr);
  std::_Exit(1);
}

std::string ProbeUnixSocket(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return "the socket's path is too long";
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return std::string("no socket: ") + std::strerror(errno);
  const int result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  const int error = errno;
  ::close(fd);
  // A listener whose queue is full is still there; the connection would be taken later.
  if (result == 0 || error == EAGAIN || error == EINPROGRESS) return "";
  if (error == ENOENT) return "no compositor's socket";
  if (error == ECONNREFUSED) return "no compositor accepts a connection";
  return std::string("the socket cannot be reached (") + std::strerror(error) + ")";
}

std::vector<std::string> PlatformPluginFolders(const std::vector<std::string>& args) {
  std::vector<std::string> folders;
  if (const auto option = Option(args, "platformpluginpath")) folders.push_back(*option);
  if (const auto path = Variable("QT_QPA_PLATFORM_PLUGIN_PATH"); IsSet(path)) folders.push_back(*path);
  if (const auto list = Variable("QT_PLUGIN_PATH"); IsSet(list)) {
    for (const std::string& folder : NonEmptyParts(*list, ':')) folders.push_back(folder + "/platforms");
  }
  folders.push_back(QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString() + "/platforms");
  char exe[4096];
  const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n > 0) {
    std::string folder(exe, static_cast<std::size_t>(n));
    folder.resize(folder.find_last_of('/') + 1);
    folders.push_back(folder + "platforms");
  }
  return folders;
}

bool WaylandPluginIn(const std::vector<std::string>& folders) {
  for (const std::string& folder : folders) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) continue;
    bool found = false;
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name.rfind("libqwayland", 0) == 0 && name.find(".so") != std::string::npos) {
        found = true;
        break;
      }
    }
    ::closedir(dir);
    if (found) return true;
  }
  return false;
}

DisplayProbes SystemDisplayProbes(const std::vector<std::string>& args) {
  DisplayProbes probes;
  probes.xServer = ProbeXServer;
  probes.waylandPlugin = [args] { return WaylandPluginIn(PlatformPluginFolders(args)); };
  probes.waylandSocket = ProbeUnixSocket;
  return probes;
}

namespace {

// Whether the open folder `fd` is ours and private. With `mend`, one of ours that no one
// else can write into gets mode 0700; without, only mode 0700 itself will do.
bool MakePrivate(int fd, uid_t me, bool mend, std::string* reason) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    if (reason) *reason = std::strerror(errno);
    return false;
  }
  if (!S_ISDIR(st.st_mode) || st.st_uid != me) {
    if (reason) *reason = "taken by someone else";
    return false;
  }
  // Others could have put anything into a folder they can write into.
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    if (reason) *reason = "writable by others";
    return false;
  }
  if ((st.st_mode & 07777) == 0700) return true;
  if (!mend) {
    if (reason) *reason = "not private";
    return false;
  }
  if (::fchmod(fd, 0700) != 0) {
    if (reason) *reason = std::strerror(errno);
    return false;
  }
  return true;
}

// Opens `path` as a folder without following a symbolic link and checks it.
bool UsableFolder(const std::string& path, uid_t me, bool mend, std::string* reason) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (reason) *reason = std::strerror(errno);
    return false;
  }
  const bool ok = MakePrivate(fd, me, mend, reason);
  ::close(fd);
  return ok;
}

// The first folder by name in `folder` whose name starts with `namePrefix` and goes on
// after it that is ours, has mode 0700 and is no link: a fallback folder an earlier start
// made. Its mode is not mended: one whose mode someone changed is not used.
std::optional<std::string> EarlierFallbackFolder(const std::string& folder, const std::string& namePrefix,
                                                 uid_t me) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return std::nullopt;
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.size() > namePrefix.size() && name.rfind(namePrefix, 0) == 0) names.push_back(name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    const std::string path = folder + "/" + name;
    if (UsableFolder(path, me, false, nullptr)) return path;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> MakeRuntimeFolder(const std::string& tempFolder, std::string* reason) {
  const uid_t me = ::geteuid();
  std::string base = tempFolder;
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  const std::string name = "k29-runtime-" + std::to_string(me);
  const std::string path = base + "/" + name;
  if (::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) {
    if (UsableFolder(path, me, true, nullptr)) return path;
  }
  // The name is taken by something we cannot trust (or cannot be made). A folder made in
  // its place by an earlier start is used again, so that they do not pile up.
  if (auto earlier = EarlierFallbackFolder(base, name + "-", me)) return earlier;
  // None: a fresh folder, which mkdtemp makes with mode 0700 under a name no one can have
  // chosen beforehand.
  std::string pattern = path + "-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    if (reason) *reason = std::strerror(errno);
    return std::nullopt;
  }
  return pattern;
}

std::string GiveToolkitRuntimeFolder() {
  if (IsSet(Variable("XDG_RUNTIME_DIR"))) return "";
  const std::optional<std::string> temp = Variable("TMPDIR");
  std::optional<std::string> folder;
  if (IsSet(temp) && temp->front() == '/') folder = MakeRuntimeFolder(*temp);
  if (!folder) folder = MakeRuntimeFolder("/tmp");
  if (!folder) return "";
  ::setenv("XDG_RUNTIME_DIR", folder->c_str(), 1);
  return *folder;
}

}  // namespace plat
