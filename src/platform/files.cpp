// Files on disk with the system's own calls: the durable replacement of a whole file and
// what the program asks of a file it holds open.
#include "platform/files.h"

#include <cerrno>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/host_hooks.h"

namespace plat {

namespace {

// One step of a replacement as the test hooks see it; false (with errno set) when a test
// made it fail. The step is not taken then.
bool StepAllowed(const std::string& step) {
  HostHooks& h = Hooks();
  if (h.recordFileSteps) h.fileSteps.push_back(step);
  if (!h.failFileStep.empty() && h.failFileStep == step) {
    errno = h.failFileStepError;
    return false;
  }
  return true;
}

int ErrnoOr(int fallback) { return errno != 0 ? errno : fallback; }

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    errno = 0;
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// A folder that cannot be flushed as a file (some file systems refuse it) has nothing
// more to flush; any other failure is a failure of the disk.
bool SyncFolder(const std::string& folder) {
  if (!StepAllowed("fsync " + folder)) return false;
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  errno = 0;
  const bool synced = ::fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP;
  const int code = errno;
  ::close(fd);
  errno = code;
  return synced;
}

}  // namespace

bool ReplaceFile(const std::string& path, std::string_view bytes, int* error) {
  auto fail = [error](int code) {
    if (error != nullptr) *error = code;
    return false;
  };
  const std::filesystem::path target(path);
  std::filesystem::path temporaryPath = target;
  temporaryPath.replace_filename(".~" + target.filename().string() + ".tmp");
  const std::string temporary = temporaryPath.string();
  std::string folder = target.parent_path().string();
  if (folder.empty()) folder = ".";

  // The target's protection. Root may write any file, so the owner's write bit is
  // asked as well as the process's right.
  struct stat old {};
  const bool exists = ::stat(path.c_str(), &old) == 0;
  if (exists && ((old.st_mode & S_IWUSR) == 0 || ::access(path.c_str(), W_OK) != 0)) return fail(EACCES);

  // A temporary file left by an earlier run goes; a new one is made, never one reached
  // through a link.
  ::unlink(temporary.c_str());
  errno = 0;
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return fail(ErrnoOr(EIO));
  auto abandon = [&](int code) {
    ::close(fd);
    ::unlink(temporary.c_str());
    return fail(code);
  };
  if (exists && ::fchmod(fd, old.st_mode & 07777) != 0) return abandon(ErrnoOr(EIO));
  errno = 0;
  if (!StepAllowed("write " + temporary) || !WriteAll(fd, bytes)) return abandon(ErrnoOr(EIO));
  errno = 0;
  if (!StepAllowed("fsync " + temporary) || ::fsync(fd) != 0) return abandon(ErrnoOr(EIO));
  errno = 0;
  if (::close(fd) != 0) {
    const int code = ErrnoOr(EIO);
    ::unlink(temporary.c_str());
    return fail(code);
  }
  errno = 0;
  if (!StepAllowed("rename " + temporary + " " + path) || ::rename(temporary.c_str(), path.c_str()) != 0) {
    const int code = ErrnoOr(EIO);
    ::unlink(temporary.c_str());
    return fail(code);
  }
  errno = 0;
  if (!SyncFolder(folder)) return fail(ErrnoOr(EIO));
  return true;
}

int64_t OpenFileLinks(std::FILE* file) {
  if (file == nullptr) return -1;
  struct stat st {};
  if (::fstat(::fileno(file), &st) != 0) return -1;
  return static_cast<int64_t>(st.st_nlink);
}

bool TruncateOpenFile(std::FILE* file, int64_t size, int* error) {
  errno = 0;
  if (file != nullptr && std::fflush(file) == 0 && ::ftruncate(::fileno(file), static_cast<off_t>(size)) == 0) {
    return true;
  }
  if (error != nullptr) *error = ErrnoOr(file == nullptr ? EBADF : EIO);
  return false;
}

}  // namespace plat
