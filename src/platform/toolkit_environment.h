// What the toolkit needs from the process's environment before it starts: a display for
// the windowing platform it will use, and a private folder for its runtime files.
// InitToolkit (ui.h) applies both; the pieces are here so that they can be tested alone.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace plat {

// The variables that decide where the toolkit shows its windows; unset is nullopt.
struct DisplayEnvironment {
  std::optional<std::string> display;         // DISPLAY, for the X platform
  std::optional<std::string> waylandDisplay;  // WAYLAND_DISPLAY, for Wayland
  std::optional<std::string> qpaPlatform;     // QT_QPA_PLATFORM, a platform or a ';' list
};
DisplayEnvironment CurrentDisplayEnvironment();

// Empty when the toolkit has a display to show its windows on, or its platform needs none;
// otherwise one line (without its newline) that says what is missing and how to give it.
// The platform is the one "-platform NAME" (or "--platform NAME") in `args` names, else
// QT_QPA_PLATFORM, else X when DISPLAY is set and Wayland when WAYLAND_DISPLAY is set; a
// list "a;b" is tried in order, "name:options" is the platform `name`. The X platform
// needs DISPLAY (or a "-display NAME" argument), a Wayland platform WAYLAND_DISPLAY; any
// other platform (offscreen, minimal, eglfs, vnc ...) needs neither. `args` are the
// program's arguments without the program's own name.
std::string MissingDisplayLine(const DisplayEnvironment& env, const std::vector<std::string>& args);

// A private folder for the toolkit's runtime files in `tempFolder`, owned by the effective
// user with mode 0700: "k29-runtime-<uid>", made when missing, its mode set to 0700 when
// it is ours with a mode that lets no one else write into it. A name that is taken by
// anything else (another user's folder, a symbolic link, a file, a folder others can
// write into) is not used: a new folder "k29-runtime-<uid>-XXXXXX" is made instead.
// Returns the folder's path, or nullopt with the system's reason in `*reason`.
std::optional<std::string> MakeRuntimeFolder(const std::string& tempFolder,
                                             std::string* reason = nullptr);

// When XDG_RUNTIME_DIR is not set (or empty), sets it to MakeRuntimeFolder($TMPDIR or /tmp),
// so that the toolkit finds a private folder and has nothing to warn about. Returns the
// folder it set, or "" when the variable was set already or no folder could be made.
std::string GiveToolkitRuntimeFolder();

}  // namespace plat
