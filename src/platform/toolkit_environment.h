// What the toolkit needs from the process's environment before it starts: a display for
// the windowing platform it will use, and a private folder for its runtime files.
// InitToolkit (ui.h) applies both; the pieces are here so that they can be tested alone.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace plat {

// The variables that decide where the toolkit shows its windows; unset is nullopt.
struct DisplayEnvironment {
  std::optional<std::string> display;         // DISPLAY, for the X platform
  std::optional<std::string> waylandDisplay;  // WAYLAND_DISPLAY, for Wayland
  std::optional<std::string> qpaPlatform;     // QT_QPA_PLATFORM, a platform or a ';' list
  std::optional<std::string> sessionType = std::nullopt;    // XDG_SESSION_TYPE
  std::optional<std::string> runtimeFolder = std::nullopt;  // XDG_RUNTIME_DIR, as the user set it
  std::optional<std::string> waylandSocket = std::nullopt;  // WAYLAND_SOCKET, a connection handed down
  std::optional<std::string> xAuthority = std::nullopt;     // XAUTHORITY, the file of X cookies
  std::optional<std::string> home = std::nullopt;           // HOME, where that file is when it is unset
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

// What an X display's probe found.
struct XServerAnswer {
  std::string why;       // "" when the display can be used, else a short phrase that says why not
  bool refused = false;  // a server is there but turned the connection away (its reason in `why`)
  bool cookie = false;   // it refused for the cookie the connection brought, or did not bring
};

// Whether an X server's reason for refusing a connection is about its cookie (no cookie, a
// wrong one, a client not authorised) rather than another ("Maximum number of clients
// reached").
bool IsCookieRefusal(const std::string& reason);

// What the toolkit would find when it opens a display: each answer is "" when the display
// can be used, else a short phrase that says why not.
struct DisplayProbes {
  // An X display by its name (":0", "host:10.0").
  std::function<XServerAnswer(const std::string& name)> xServer;
  // Whether a Wayland platform plug-in is installed where the toolkit looks for platforms.
  std::function<bool()> waylandPlugin;
  // A Wayland compositor's socket by its path.
  std::function<std::string(const std::string& path)> waylandSocket;
};

// Empty when the toolkit will be able to open one of the displays it tries, or tries a
// platform that needs none; otherwise one line (without its newline, readable as
// WriteReadableErrorLine writes it: what it quotes from outside as ReadableText gives it, a
// command it advises as TypedCommandText gives it) that names each display it would try,
// why it cannot be used, and what to do. The toolkit tries, in
// order, the platforms of "-platform NAME" or QT_QPA_PLATFORM (as MissingDisplayLine reads
// them), or else Wayland (when WAYLAND_DISPLAY is set, even empty, or XDG_SESSION_TYPE is
// "wayland") and then X. X uses the "-display NAME" argument, else DISPLAY; Wayland needs
// its platform plug-in and a compositor that accepts a connection on the socket
// WAYLAND_DISPLAY names ("wayland-0" when unset): an absolute path, else a name in
// XDG_RUNTIME_DIR (a connection handed down in WAYLAND_SOCKET counts as open). An X server
// that refuses the connection is named with its reason. When the reason is the cookie, the
// line names the file the cookie was taken from (XAUTHORITY, else ~/.Xauthority by HOME) and
// the advice is about that cookie, with the xauth command that shows what a file holds for
// that display as it can be typed (file and display quoted for a shell where they hold what a
// shell reads apart); another reason gets the advice to use another server.
std::string UnusableDisplayLine(const DisplayEnvironment& env, const std::vector<std::string>& args,
                                const DisplayProbes& probes);

// The probes of this system: X by connecting to the server and leaving again at once (what
// libxcb writes to standard error meanwhile, a refusing server's reason, is caught and
// becomes part of the answer),
// Wayland's plug-in by a "libqwayland*" file in a folder the toolkit takes its platforms
// from (`args` may name one), its socket by connecting to it without waiting.
DisplayProbes SystemDisplayProbes(const std::vector<std::string>& args);
// An X server that accepts the probe's connection keeps it until ReleaseProbedDisplay
// (the last one only): a server whose last client leaves resets itself and refuses
// connections for that moment, so the probe leaves only once the toolkit is connected.
XServerAnswer ProbeXServer(const std::string& name);
void ReleaseProbedDisplay();

// The toolkit's own connection can be refused although the probe's was let in: the server
// filled up, or went away, in between. The toolkit then gives up with its fatal message,
// and the program says so in the line UnusableDisplayLine gives for a refusal at the probe.
// ToolkitGaveUpLine is that line, from the toolkit's `messages` and what libxcb wrote to
// standard error meanwhile (`caught`: the server's reason, or nothing when no one listens);
// "" when the messages say nothing of a display it could not connect to (it gave up for
// another reason).
std::string ToolkitGaveUpLine(const DisplayEnvironment& env, const std::vector<std::string>& args,
                              const std::vector<std::string>& messages, const std::string& caught);
// The toolkit's start, watched: from BeginToolkitStart, what is written to standard error
// below the C library is caught, and the toolkit's messages are held (HoldToolkitMessage:
// the message as the toolkit gave it, and the line to write). EndToolkitStart gives
// standard error back and writes what was caught and held. ToolkitGaveUp ends the process
// with status 1 after ToolkitGaveUpLine's line, or when that is "", after what was caught
// and held: the toolkit's own abort would follow otherwise.
void BeginToolkitStart(const std::vector<std::string>& args);
bool ToolkitStarting();
void HoldToolkitMessage(const std::string& message, const std::string& line);
void EndToolkitStart();
[[noreturn]] void ToolkitGaveUp();
std::string ProbeUnixSocket(const std::string& path);
// The folders the toolkit takes its platform plug-ins from: "-platformpluginpath DIR",
// QT_QPA_PLATFORM_PLUGIN_PATH, and "platforms" in each folder of QT_PLUGIN_PATH, in the
// toolkit's own plug-in folder and beside the program.
std::vector<std::string> PlatformPluginFolders(const std::vector<std::string>& args);
bool WaylandPluginIn(const std::vector<std::string>& folders);

// A private folder for the toolkit's runtime files in `tempFolder`, owned by the effective
// user with mode 0700: "k29-runtime-<uid>", made when missing, its mode set to 0700 when
// it is ours with a mode that lets no one else write into it. A name that is taken by
// anything else (another user's folder, a symbolic link, a file, a folder others can
// write into) is not used: a folder "k29-runtime-<uid>-*" made in its place before is
// used again when it is ours, mode 0700 and no link (the first such by name), and only
// when there is none is a new one "k29-runtime-<uid>-XXXXXX" made; so one such folder at
// most is left behind, whatever the number of starts. None is ever removed: another
// running instance may be using it.
// Returns the folder's path, or nullopt with the system's reason in `*reason`.
std::optional<std::string> MakeRuntimeFolder(const std::string& tempFolder,
                                             std::string* reason = nullptr);

// When XDG_RUNTIME_DIR is not set (or empty), sets it to MakeRuntimeFolder($TMPDIR or /tmp),
// so that the toolkit finds a private folder and has nothing to warn about. Returns the
// folder it set, or "" when the variable was set already or no folder could be made.
std::string GiveToolkitRuntimeFolder();

}  // namespace plat
