// Host services of the layer: the millisecond clock, date and time, the machine's
// screen, memory, processor and system version, sounds, files and folders, and
// where the program's own files and serial devices live on this platform.
#pragma once

#include <cstdint>
#include <string>

namespace plat {

// Millisecond clock: ClockInit starts it, ClockRead returns the milliseconds since
// then as a 32-bit value that wraps after about 49 days. ClockLibraryLoaded tells
// whether the clock is available (a test hook can take it away).
bool ClockLibraryLoaded();
void ClockInit();
int32_t ClockRead();

// Monotonic milliseconds since the process started (not replaceable by tests;
// used for deadlines inside the layer).
int64_t MonotonicMs();
void SleepMs(int ms);

struct LocalDateTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
LocalDateTime Now();

int ScreenWidth();
int ScreenHeight();
uint64_t TotalMemoryBytes();
// Processor clock in MHz, measured over about `sampleMs` milliseconds without
// raising the process priority.
int MeasureCpuMhz(int sampleMs);
// The operating system's version code that start-up checks; always 70, a supported
// system.
int OsVersionCode();

// The name and version of the system the program runs on, as it names itself: NAME and
// VERSION_ID of its release file (/etc/os-release, else /usr/lib/os-release), their
// quoting undone, when the file names the system; else the kernel's name and release.
// Either part may be empty; the texts are as the system gives them (control characters
// and all).
struct SystemName {
  std::string name;
  std::string version;
};
SystemName RunningSystemName();

// Sounds by number. `name` is an event of the desktop's sound theme (such as
// "complete" or "bell") or the path of a sound file. Playing starts the sound and
// returns at once; a missing file, theme or sound device plays nothing.
void LoadSound(int number, const std::string& name);
void PlaySound(int number);

// Opens a document (a manual, a help page) with the platform's own viewer; no shell
// is involved. Returns false when the file does not exist or no viewer took it.
bool OpenDocument(const std::string& path);

// The program's base folder, with a trailing '/': $K29_BASE_FOLDER when set, else
// $HOME/kelvatra_29/.
std::string BaseFolder();
// Creates the folder with every missing parent; true when it exists afterwards,
// otherwise false with the system's reason in `*reason` when given.
bool CreateFolder(const std::string& path, std::string* reason = nullptr);
bool FileExists(const std::string& path);

// The device that port "COMn" opens: $K29_COM<n> when set, else /dev/ttyUSB<n-1>.
std::string ComDevicePath(int n);

// Path helpers: the folder part keeps its trailing separator, the extension part has
// no point.
std::string GetPathPart(const std::string& path);
std::string GetFilePart(const std::string& path);
std::string GetExtensionPart(const std::string& path);

}  // namespace plat
