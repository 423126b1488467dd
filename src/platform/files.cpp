// Files on disk with the system's own calls: the durable replacement of a whole file and
// what the program asks of a file it holds open.
#include "platform/files.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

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
  const auto failing = h.failFileSteps.find(step);
  if (failing != h.failFileSteps.end()) {
    errno = failing->second;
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

std::string FolderOf(const std::string& path) {
  std::string folder = std::filesystem::path(path).parent_path().string();
  return folder.empty() ? std::string(".") : folder;
}

std::string NameOf(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// A name beside `path`: the same folder, ".~" + its name + `suffix`.
std::string Beside(const std::string& path, const std::string& suffix) {
  std::filesystem::path p(path);
  p.replace_filename(".~" + NameOf(path) + suffix);
  return p.string();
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

FileReplacement Failed(int code) {
  FileReplacement result;
  result.error = code;
  return result;
}

// Closes `fd` after the steps on it went as `ok` says: false, with errno as the failed
// step (or the close) left it, when either failed.
bool CloseAfter(int fd, bool ok) {
  if (!ok) {
    const int code = errno;
    ::close(fd);
    errno = code;
    return false;
  }
  errno = 0;
  return ::close(fd) == 0;
}

// A folder only this process's user (or root) may change: owned by one of them, and
// without the group's or the others' write bit.
bool FolderOnlyOurs(const std::string& folder) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return false;
  return (st.st_uid == ::geteuid() || st.st_uid == 0) && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// A link may be followed when nobody else can have put it there or changed it.
bool LinkTrusted(const std::string& link, const struct stat& linkStat) {
  return linkStat.st_uid == ::geteuid() || linkStat.st_uid == 0 || FolderOnlyOurs(FolderOf(link));
}

// Follows the links from `path` to the name that is no link; false with the reason in
// `*result` when a link is not to be followed, is missing its target, or the chain loops.
bool FollowLinks(const std::string& path, std::string* end, FileReplacement* result) {
  constexpr int kMostLinks = 40;
  std::string name = path;
  for (int hop = 0; hop < kMostLinks; ++hop) {
    struct stat st {};
    errno = 0;
    if (::lstat(name.c_str(), &st) != 0) {
      *result = Failed(ErrnoOr(EIO));
      return false;
    }
    if (!S_ISLNK(st.st_mode)) {
      *end = name;
      return true;
    }
    if (!LinkTrusted(name, st)) {
      result->refusal = (name == path ? std::string("the link") : "the link " + name) +
                        " belongs to another user and lies in a folder others may write";
      return false;
    }
    std::error_code ec;
    const std::filesystem::path target = std::filesystem::read_symlink(name, ec);
    if (ec) {
      *result = Failed(ec.value());
      return false;
    }
    name = target.is_absolute() ? target.string() : (std::filesystem::path(name).parent_path() / target).string();
  }
  *result = Failed(ELOOP);
  return false;
}

// A new file for the copy of the old contents, under the first free name of
// ".~<name>.old", ".~<name>.old.1", ...; never one that exists or is reached through a
// link. Readable by its owner only: it holds what may be private.
int CreateCopyFile(const std::string& file, std::string* copy) {
  constexpr int kMostCopies = 100;
  for (int n = 0; n < kMostCopies; ++n) {
    *copy = Beside(file, n == 0 ? std::string(".old") : ".old." + std::to_string(n));
    errno = 0;
    const int fd = ::open(copy->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// The whole contents of `from` (read from its start, its offset left alone) to `to`.
bool CopyContents(int from, int to) {
  char buffer[65536];
  off_t offset = 0;
  for (;;) {
    errno = 0;
    const ssize_t n = ::pread(from, buffer, sizeof buffer, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    if (!WriteAll(to, std::string_view(buffer, static_cast<std::size_t>(n)))) return false;
    offset += n;
  }
}

// The in-place route: `file` (no link, of the status `old`) keeps its name, owner, mode
// and other names; a copy of its old contents beside it covers the time it is written.
FileReplacement WriteInPlace(const std::string& file, const struct stat& old, std::string_view bytes) {
  if (!S_ISREG(old.st_mode)) return Failed(S_ISDIR(old.st_mode) ? EISDIR : EINVAL);
  errno = 0;
  const int fd = ::open(file.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return Failed(ErrnoOr(EIO));

  std::string copy;
  const int copyFd = CreateCopyFile(file, &copy);
  if (copyFd < 0) {
    CloseAfter(fd, false);
    return Failed(ErrnoOr(EIO));
  }
  // The copy is its owner's as the file is, where that can be done; otherwise it stays
  // this process's user's, still readable by nobody else.
  [[maybe_unused]] const int owned = ::fchown(copyFd, old.st_uid, old.st_gid);
  errno = 0;
  const bool copied = CloseAfter(copyFd, StepAllowed("copy " + file + " " + copy) && CopyContents(fd, copyFd) &&
                                             StepAllowed("fsync " + copy) && ::fsync(copyFd) == 0) &&
                      SyncFolder(FolderOf(copy));
  if (!copied) {
    const int code = ErrnoOr(EIO);
    ::close(fd);
    ::unlink(copy.c_str());
    return Failed(code);
  }

  // From here on the file changes; a failure keeps the copy.
  errno = 0;
  if (!CloseAfter(fd, StepAllowed("write " + file) && WriteAll(fd, bytes) && StepAllowed("truncate " + file) &&
                          ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 && StepAllowed("fsync " + file) &&
                          ::fsync(fd) == 0)) {
    FileReplacement result = Failed(ErrnoOr(EIO));
    result.keptCopy = copy;
    return result;
  }
  FileReplacement result;
  result.done = true;
  errno = 0;
  if (!StepAllowed("remove " + copy) || ::unlink(copy.c_str()) != 0) {
    result.error = ErrnoOr(EIO);
    result.keptCopy = copy;
  }
  return result;
}

// The usual route: a temporary file renamed over `path`. `old` is the status of the file
// it replaces (none for a new file); when the new one cannot be given its owner and group,
// the file is written in place instead.
FileReplacement ReplaceByRename(const std::string& path, const struct stat* old, std::string_view bytes) {
  const std::string temporary = Beside(path, ".tmp");
  // A temporary file left by an earlier run goes; a new one is made, never one reached
  // through a link.
  ::unlink(temporary.c_str());
  errno = 0;
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return Failed(ErrnoOr(EIO));
  auto abandon = [&]() {
    const int code = ErrnoOr(EIO);
    ::close(fd);
    ::unlink(temporary.c_str());
    return Failed(code);
  };
  if (old != nullptr) {
    const std::string owner = std::to_string(old->st_uid) + ":" + std::to_string(old->st_gid);
    errno = 0;
    if (!StepAllowed("chown " + temporary + " " + owner) || ::fchown(fd, old->st_uid, old->st_gid) != 0) {
      ::close(fd);
      ::unlink(temporary.c_str());
      return WriteInPlace(path, *old, bytes);
    }
    const mode_t mode = old->st_mode & 07777;
    char octal[8];
    std::snprintf(octal, sizeof octal, "%04o", static_cast<unsigned>(mode));
    errno = 0;
    if (!StepAllowed("chmod " + temporary + " " + octal) || ::fchmod(fd, mode) != 0) return abandon();
  }
  errno = 0;
  if (!StepAllowed("write " + temporary) || !WriteAll(fd, bytes)) return abandon();
  errno = 0;
  if (!StepAllowed("fsync " + temporary) || ::fsync(fd) != 0) return abandon();
  if (!CloseAfter(fd, true)) {
    const int code = ErrnoOr(EIO);
    ::unlink(temporary.c_str());
    return Failed(code);
  }
  errno = 0;
  if (!StepAllowed("rename " + temporary + " " + path) || ::rename(temporary.c_str(), path.c_str()) != 0) {
    const int code = ErrnoOr(EIO);
    ::unlink(temporary.c_str());
    return Failed(code);
  }
  FileReplacement result;
  result.done = true;
  const std::string folder = FolderOf(path);
  errno = 0;
  if (!SyncFolder(folder)) {
    result.error = ErrnoOr(EIO);
    result.unsyncedFolder = folder;
  }
  return result;
}

}  // namespace

FileReplacement ReplaceFile(const std::string& path, std::string_view bytes) {
  struct stat named {};
  errno = 0;
  if (::lstat(path.c_str(), &named) != 0) {
    if (errno != ENOENT) return Failed(ErrnoOr(EIO));
    return ReplaceByRename(path, nullptr, bytes);
  }
  const bool link = S_ISLNK(named.st_mode);
  std::string file = path;
  if (link) {
    FileReplacement refused;
    if (!FollowLinks(path, &file, &refused)) return refused;
  }
  struct stat old {};
  errno = 0;
  if (::lstat(file.c_str(), &old) != 0) return Failed(ErrnoOr(EIO));
  // The file's protection: the process's right to write it, with the system's reason where it
  // has none (a file on a read-only file system is refused as a new file there is, not as a
  // protected one), and, since root may write any file, the owner's write bit as well.
  errno = 0;
  if (!StepAllowed("access " + file) || ::access(file.c_str(), W_OK) != 0) return Failed(ErrnoOr(EACCES));
  if ((old.st_mode & S_IWUSR) == 0) return Failed(EACCES);
  // Through a link, or with a second name, a new file would part the names: the file
  // itself is written.
  if (link || (S_ISREG(old.st_mode) && old.st_nlink > 1)) return WriteInPlace(file, old, bytes);
  return ReplaceByRename(path, &old, bytes);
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
