// Files and folders as the tests make them: every byte read and written unchanged (binary,
// no line-end translation), so that a test can check or damage a file by its own offsets,
// and a fresh folder of its own for each test.
#pragma once

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

namespace k29::test {

// The whole file; empty when it cannot be read.
inline std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces the file with `bytes`.
inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file's permission bits as chmod writes them (0644, 0444, ...).
inline unsigned FileMode(const std::filesystem::path& path) {
  return static_cast<unsigned>(std::filesystem::status(path).permissions()) & 07777u;
}
inline void SetFileMode(const std::filesystem::path& path, unsigned mode) {
  std::filesystem::permissions(path, static_cast<std::filesystem::perms>(mode),
                               std::filesystem::perm_options::replace);
}

// The process's file-creation mask for as long as it lives, the old one afterwards.
class ScopedUmask {
 public:
  explicit ScopedUmask(unsigned mask) : old_(::umask(static_cast<mode_t>(mask))) {}
  ~ScopedUmask() { ::umask(old_); }
  ScopedUmask(const ScopedUmask&) = delete;
  ScopedUmask& operator=(const ScopedUmask&) = delete;

 private:
  mode_t old_;
};

// A new, empty folder in the temporary folder, named for `prefix`, this process and a
// count, so that no two tests of a run share one.
inline std::filesystem::path FreshTempFolder(const std::string& prefix) {
  static int counter = 0;
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    (prefix + std::to_string(getpid()) + "_" + std::to_string(counter++));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// A small tmpfs mounted on `folder` for as long as this lives, which a test fills and then
// turns read-only, as a write-protected stick or a file system the kernel remounted
// read-only after errors. Mounting needs root with the right to mount (a plain container
// may lack it): Mount then gives the system's reason, and the test says so and skips.
class ReadOnlyMount {
 public:
  explicit ReadOnlyMount(std::filesystem::path folder) : folder_(std::move(folder)) {}
  ~ReadOnlyMount() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  ReadOnlyMount(const ReadOnlyMount&) = delete;
  ReadOnlyMount& operator=(const ReadOnlyMount&) = delete;

  // A writable tmpfs on the folder (made when missing).
  bool Mount(std::string* why) {
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    mounted_ = ::mount("tmpfs", folder_.c_str(), "tmpfs", 0, "size=4m,mode=0755") == 0;
    if (!mounted_) {
      *why = "cannot mount a tmpfs (needs root with the right to mount): " + std::string(std::strerror(errno));
    }
    return mounted_;
  }
  // The same file system read-only from now on.
  bool MakeReadOnly(std::string* why) {
    if (::mount("tmpfs", folder_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0) return true;
    *why = "cannot remount it read-only: " + std::string(std::strerror(errno));
    return false;
  }

 private:
  std::filesystem::path folder_;
  bool mounted_ = false;
};

}  // namespace k29::test
