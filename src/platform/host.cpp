// Host services on Linux and Qt: clock, date, machine queries, sounds, documents,
// folders and device names.
#include "platform/host.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QUrl>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include <canberra.h>
#include <dlfcn.h>
#include <sys/utsname.h>
#include <unistd.h>

#include "platform/host_hooks.h"

namespace plat {

HostHooks& Hooks() {
  static HostHooks hooks;
  return hooks;
}

namespace {

using Clock = std::chrono::steady_clock;
const Clock::time_point g_processStart = Clock::now();
Clock::time_point g_clockStart = Clock::now();
std::map<int, std::string> g_sounds;

}  // namespace

int64_t MonotonicMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - g_processStart).count();
}

void SleepMs(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool ClockLibraryLoaded() { return !Hooks().clockLibraryMissing; }

void ClockInit() {
  g_clockStart = Clock::now();
}

int32_t ClockRead() {
  if (Hooks().fakeClock) return Hooks().fakeClockMs;
  const int64_t ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - g_clockStart).count();
  // The clock is a 32-bit millisecond counter that wraps; callers take differences.
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(ms)));
}

LocalDateTime Now() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  LocalDateTime d;
  d.year = tm.tm_year + 1900;
  d.month = tm.tm_mon + 1;
  d.day = tm.tm_mday;
  d.hour = tm.tm_hour;
  d.minute = tm.tm_min;
  d.second = tm.tm_sec;
  return d;
}

int ScreenWidth() {
  if (Hooks().screenWidth > 0) return Hooks().screenWidth;
  if (QGuiApplication::primaryScreen()) return QGuiApplication::primaryScreen()->geometry().width();
  return 1024;
}

int ScreenHeight() {
  if (Hooks().screenHeight > 0) return Hooks().screenHeight;
  if (QGuiApplication::primaryScreen()) return QGuiApplication::primaryScreen()->geometry().height();
  return 768;
}

uint64_t TotalMemoryBytes() {
  if (Hooks().totalMemory > 0) return Hooks().totalMemory;
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
}

namespace {

uint64_t ReadTimeStampCounter() {
#if defined(__x86_64__) || defined(__i386__)
  unsigned int lo = 0, hi = 0;
  __asm__ __volatile__("rdtsc" : "=a"(lo), "=d"(hi));
  return (static_cast<uint64_t>(hi) << 32) | lo;
#else
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count());
#endif
}

int CpuMhzFromSystem() {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("cpu MHz", 0) == 0) {
      const auto colon = line.find(':');
      if (colon != std::string::npos) return static_cast<int>(std::atof(line.c_str() + colon + 1));
    }
  }
  return 0;
}

}  // namespace

int MeasureCpuMhz(int sampleMs) {
  if (Hooks().cpuMhz > 0) return Hooks().cpuMhz;
  const auto t0 = Clock::now();
  const uint64_t c0 = ReadTimeStampCounter();
  SleepMs(sampleMs);
  const uint64_t c1 = ReadTimeStampCounter();
  const double us =
      std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - t0).count();
  if (us <= 0) return CpuMhzFromSystem();
  const double mhz = static_cast<double>(c1 - c0) / us;
  if (mhz < 1.0 || mhz > 100000.0) return CpuMhzFromSystem();
  return static_cast<int>(mhz + 0.5);
}

int OsVersionCode() {
  if (Hooks().osVersionCode != 0) return Hooks().osVersionCode;
  return 70;
}

namespace {

// The value of a release file's line after its "KEY=": quoted in double or single quotes,
// or not at all, with a backslash taking the character after it as it is (inside double
// quotes only before one of "\$` and the backslash, as the shell reads it).
std::string ReleaseValue(std::string_view text) {
  std::string value;
  char quote = 0;
  for (std::size_t k = 0; k < text.size(); ++k) {
    const char c = text[k];
    if (quote == '\'') {
      if (c == '\'') quote = 0;
      else value += c;
    } else if (c == '\\' && k + 1 < text.size() &&
               (quote == 0 || std::string_view("\"\\$`").find(text[k + 1]) != std::string_view::npos)) {
      value += text[++k];
    } else if (quote == '"' && c == '"') {
      quote = 0;
    } else if (quote == 0 && (c == '"' || c == '\'')) {
      quote = c;
    } else {
      value += c;
    }
  }
  return value;
}

// NAME and VERSION_ID of the release file at `path`; nullopt when it cannot be read or
// has no NAME. Only its beginning is read: the keys are short, the file is small.
std::optional<SystemName> ReadReleaseFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  constexpr std::size_t kReadBytes = 64 * 1024;
  std::string text(kReadBytes, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  std::optional<std::string> name, version;
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t to = text.find('\n', from);
    if (to == std::string::npos) to = text.size();
    const std::string_view line(text.data() + from, to - from);
    from = to + 1;
    if (line.rfind("NAME=", 0) == 0) name = ReleaseValue(line.substr(5));
    else if (line.rfind("VERSION_ID=", 0) == 0) version = ReleaseValue(line.substr(11));
  }
  if (!name) return std::nullopt;
  return SystemName{*name, version.value_or("")};
}

}  // namespace

SystemName RunningSystemName() {
  std::vector<std::string> files = {"/etc/os-release", "/usr/lib/os-release"};
  if (!Hooks().osReleaseFile.empty()) files = {Hooks().osReleaseFile};
  for (const std::string& file : files) {
    if (auto named = ReadReleaseFile(file)) return *named;
  }
  utsname kernel{};
  if (::uname(&kernel) != 0) return {};
  return SystemName{kernel.sysname, kernel.release};
}

void LoadSound(int number, const std::string& name) {
  if (name.empty()) g_sounds.erase(number);
  else g_sounds[number] = name;
}

namespace {

// The desktop's event-sound library, opened on first use only: a machine without a
// sound device never loads it (nor its codecs and back ends), and the program does not
// need it to start. Null members when it cannot be opened.
struct SoundLibrary {
  int (*create)(ca_context**) = nullptr;
  int (*changeProps)(ca_context*, ...) = nullptr;
  int (*play)(ca_context*, uint32_t, ...) = nullptr;
};

// The sound library's back end reports every device it cannot open on standard error
// through the audio library's error handler (about ten lines per sound where a sound
// server is configured but no card exists). Standard error is kept for the program's own
// causes: the handler is replaced by one that drops the reports. The audio library is
// shared with the back end that loads it later, and stays loaded for the whole run.
using AudioErrorHandler = void (*)(const char* file, int line, const char* function, int err, const char* fmt, ...);
void DropAudioLibraryReport(const char*, int, const char*, int, const char*, ...) {}

void SilenceAudioLibraryReports() {
  void* audio = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (audio == nullptr) return;
  using SetHandler = int (*)(AudioErrorHandler);
  const auto setHandler = reinterpret_cast<SetHandler>(dlsym(audio, "snd_lib_error_set_handler"));
  if (setHandler != nullptr) setHandler(DropAudioLibraryReport);
}

const SoundLibrary& Canberra() {
  static const SoundLibrary library = [] {
    SoundLibrary l;
    SilenceAudioLibraryReports();
    void* handle = dlopen("libcanberra.so.0", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return l;
    l.create = reinterpret_cast<int (*)(ca_context**)>(dlsym(handle, "ca_context_create"));
    l.changeProps = reinterpret_cast<int (*)(ca_context*, ...)>(dlsym(handle, "ca_context_change_props"));
    l.play = reinterpret_cast<int (*)(ca_context*, uint32_t, ...)>(dlsym(handle, "ca_context_play"));
    if (l.create == nullptr || l.changeProps == nullptr || l.play == nullptr) l = SoundLibrary{};
    return l;
  }();
  return library;
}

// The desktop's event-sound player, made on first use and kept for the whole run;
// null when it cannot be made. Playing never blocks: the player streams the sound on
// its own, and without a sound device or theme the request simply fails.
ca_context* SoundPlayer() {
  static ca_context* const player = [] {
    const SoundLibrary& lib = Canberra();
    ca_context* c = nullptr;
    if (lib.create == nullptr || lib.create(&c) != CA_SUCCESS) return static_cast<ca_context*>(nullptr);
    lib.changeProps(c, CA_PROP_APPLICATION_NAME, "K29 ECU Control", CA_PROP_APPLICATION_ID, "k29", nullptr);
    return c;
  }();
  return player;
}

// Whether the player can reach a sound device: a sound card, or a sound server's
// socket. Without one the player is not asked at all; it would only report on
// standard error, for every sound, that it found no card.
bool SoundDeviceReachable() {
  if (Hooks().soundDeviceAssumed) return true;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/snd", ec)) {
    if (entry.path().filename().string().rfind("pcmC", 0) == 0) return true;
  }
  if (const char* server = std::getenv("PULSE_SERVER"); server && *server) return true;
  if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run) {
    const std::filesystem::path dir(run);
    if (std::filesystem::exists(dir / "pulse" / "native", ec) || std::filesystem::exists(dir / "pipewire-0", ec))
      return true;
  }
  return false;
}

}  // namespace

void PlaySound(int number) {
  Hooks().playedSounds.push_back(number);
  const auto it = g_sounds.find(number);
  if (it == g_sounds.end()) return;
  const std::string& name = it->second;
  const bool isFile = name.find('/') != std::string::npos;
  if (isFile && !FileExists(name)) return;
  Hooks().soundRequests.push_back(name);
  if (Hooks().soundsRecordedOnly || !SoundDeviceReachable()) return;
  ca_context* player = SoundPlayer();
  if (player == nullptr) return;
  const auto play = Canberra().play;
  const int result = isFile ? play(player, 0, CA_PROP_MEDIA_FILENAME, name.c_str(), nullptr)
                            : play(player, 0, CA_PROP_EVENT_ID, name.c_str(), nullptr);
  Hooks().lastSoundResult = result;
}

bool OpenDocument(const std::string& path) {
  Hooks().openedDocuments.push_back(path);
  if (!FileExists(path)) return false;
  if (Hooks().documentsRecordedOnly) return true;
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

std::string BaseFolder() {
  std::string folder;
  if (const char* env = std::getenv("K29_BASE_FOLDER"); env && *env) {
    folder = env;
  } else {
    const char* home = std::getenv("HOME");
    folder = std::string(home && *home ? home : ".") + "/kelvatra_29/";
  }
  if (folder.back() != '/') folder += '/';
  return folder;
}

bool CreateFolder(const std::string& path, std::string* reason) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  if (!ec && std::filesystem::is_directory(path, ec)) return true;
  if (reason != nullptr) {
    *reason = ec ? ec.message() : std::make_error_code(std::errc::not_a_directory).message();
  }
  return false;
}

bool FileExists(const std::string& path) {
  if (path.empty()) return false;
  QFileInfo info(QString::fromStdString(path));
  return info.exists() && info.isFile();
}

std::string ComDevicePath(int n) {
  const std::string var = "K29_COM" + std::to_string(n);
  if (const char* env = std::getenv(var.c_str()); env && *env) return env;
  return "/dev/ttyUSB" + std::to_string(n - 1);
}

namespace {

size_t LastSeparator(const std::string& path) {
  return path.find_last_of("/\\");
}

}  // namespace

std::string GetPathPart(const std::string& path) {
  const size_t sep = LastSeparator(path);
  return sep == std::string::npos ? std::string() : path.substr(0, sep + 1);
}

std::string GetFilePart(const std::string& path) {
  const size_t sep = LastSeparator(path);
  return sep == std::string::npos ? path : path.substr(sep + 1);
}

std::string GetExtensionPart(const std::string& path) {
  const std::string file = GetFilePart(path);
  const size_t dot = file.find_last_of('.');
  return dot == std::string::npos ? std::string() : file.substr(dot + 1);
}

}  // namespace plat
