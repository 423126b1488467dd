// The display check and the private runtime folder, before the toolkit starts.
#include "platform/toolkit_environment.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

}  // namespace

DisplayEnvironment CurrentDisplayEnvironment() {
  DisplayEnvironment env;
  env.display = Variable("DISPLAY");
  env.waylandDisplay = Variable("WAYLAND_DISPLAY");
  env.qpaPlatform = Variable("QT_QPA_PLATFORM");
  return env;
}

std::string MissingDisplayLine(const DisplayEnvironment& env, const std::vector<std::string>& args) {
  const bool hasX = IsSet(env.display) || Option(args, "display").has_value();
  const bool hasWayland = IsSet(env.waylandDisplay);
  std::optional<std::string> choice = Option(args, "platform");
  if (!choice && IsSet(env.qpaPlatform)) choice = env.qpaPlatform;

  bool wantsX = false, wantsWayland = false;
  if (!choice) {
    // The toolkit picks X or Wayland by the variable that is set.
    if (hasX || hasWayland) return "";
    wantsX = wantsWayland = true;
  } else {
    std::size_t from = 0;
    while (from <= choice->size()) {
      std::size_t to = choice->find(';', from);
      if (to == std::string::npos) to = choice->size();
      const std::string entry = choice->substr(from, to - from);
      const std::string name = Lower(entry.substr(0, entry.find(':')));
      from = to + 1;
      if (name.empty()) continue;
      if (name == "xcb") {
        if (hasX) return "";
        wantsX = true;
      } else if (name.rfind("wayland", 0) == 0) {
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

namespace {

// Whether the open folder `fd` is ours and private, after setting its mode to 0700 when
// no one else can write into it.
bool MakePrivate(int fd, uid_t me, std::string* reason) {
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
  if ((st.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0) {
    if (reason) *reason = std::strerror(errno);
    return false;
  }
  return true;
}

// Opens `path` as a folder without following a symbolic link and checks it.
bool UsableFolder(const std::string& path, uid_t me, std::string* reason) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (reason) *reason = std::strerror(errno);
    return false;
  }
  const bool ok = MakePrivate(fd, me, reason);
  ::close(fd);
  return ok;
}

}  // namespace

std::optional<std::string> MakeRuntimeFolder(const std::string& tempFolder, std::string* reason) {
  const uid_t me = ::geteuid();
  std::string base = tempFolder;
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  const std::string path = base + "/k29-runtime-" + std::to_string(me);
  if (::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) {
    if (UsableFolder(path, me, nullptr)) return path;
  }
  // The name is taken by something we cannot trust (or cannot be made): a fresh folder,
  // which mkdtemp makes with mode 0700 under a name no one can have chosen beforehand.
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
