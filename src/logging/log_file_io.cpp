/*
 * Wraps one C stdio stream for log files, as little-endian longs, CR LF text lines and raw bytes.
 * Create and OpenRead both close whatever was open first, so an object holds at most one file.
 * Text and number writes funnel through Write, which reports failures through Fail, while Close,
 * Create and OpenRead set only the stored error. Reads and writes share one position, so
 * lastWasWrite_ tracks when C requires a seek between the two directions.
 */
#include "logging/log_file_io.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "core/calibration_snapshot.h"
#include "core/problem_report.h"
#include "platform/files.h"

namespace k29 {

LogFile LogFile1;

namespace {

// The test stand-in for a full disk (see SetLogDiskSpaceForTest); negative: no limit.
int64_t diskFreeBytes = -1;
int diskFullError = ENOSPC;
// The test's stand-in for a record that takes its time (see SetLogRecordWrittenHookForTest).
void (*recordWrittenHook)() = nullptr;

// A stdio call can fail without setting errno, so callers clear errno beforehand and name a
// fallback here; otherwise a stale number could be reported.
int ErrnoOr(int fallback) { return errno != 0 ? errno : fallback; }

}  // namespace

void SetLogDiskSpaceForTest(int64_t freeBytes, int error) {
  diskFreeBytes = freeBytes < 0 ? -1 : freeBytes;
  diskFullError = error;
}

void SetLogRecordWrittenHookForTest(void (*onRecord)()) { recordWrittenHook = onRecord; }

// Returns false so that a caller can record the failure and leave in one statement.
bool LogFile::Fail(int error) {
  writeFailed_ = true;
  lastError_ = error;
  return false;
}

std::string LogFile::LastErrorText() const {
  if (lastError_ == kFileRemovedError) return "the file was removed";
  return SystemErrorText(lastError_ != 0 ? lastError_ : EIO);
}

bool LogFile::Create(const std::string& path) {
  Close();
  path_ = path;
  lastError_ = 0;
  errno = 0;
  file_ = std::fopen(path.c_str(), "w+b");
  if (file_ == nullptr) {
    lastError_ = ErrnoOr(EIO);
    return false;
  }
  // Every write goes to the system at once: nothing waits in a buffer that a later flush
  // could fail to write.
  std::setvbuf(file_, nullptr, _IONBF, 0);
  writable_ = true;
  // Asked while the file is newly created: a count that is not positive here means links cannot be
  // relied on, so HasName later does not mistake a zero for a removed file.
  namesCounted_ = plat::OpenFileLinks(file_) > 0;
  return true;
}

bool LogFile::OpenRead(const std::string& path) {
  Close();
  path_ = path;
  lastError_ = 0;
  std::error_code ec;
  // Checked before fopen because some systems let a directory be opened for reading. ENOENT is
  // used when the check itself gave no error.
  if (!std::filesystem::is_regular_file(path, ec)) {
    lastError_ = ec ? ec.value() : ENOENT;
    return false;
  }
  errno = 0;
  file_ = std::fopen(path.c_str(), "rb");
  writable_ = false;
  if (file_ == nullptr) {
    lastError_ = ErrnoOr(EIO);
    return false;
  }
  // A file opened for reading keeps its size: measured once.
  std::fseek(file_, 0, SEEK_END);
  const long end = std::ftell(file_);
  std::fseek(file_, 0, SEEK_SET);
  readSize_ = end < 0 ? 0 : static_cast<int64_t>(end);
  return true;
}

bool LogFile::Close() {
  bool closed = true;
  if (file_ != nullptr) {
    errno = 0;
    // A failed close matters only for a writable file. path_ and lastError_ are left alone by the
    // resets below, so the failure can still be reported.
    if (std::fclose(file_) != 0 && writable_) {
      lastError_ = ErrnoOr(EIO);
      closed = false;
    }
  }
  file_ = nullptr;
  writable_ = false;
  lastWasWrite_ = false;
  writeFailed_ = false;
  namesCounted_ = false;
  readSize_ = 0;
  return closed;
}

// A stream that is read after a write (or written after a read) must be positioned in
// between.
void LogFile::PrepareRead() {
  if (lastWasWrite_) std::fseek(file_, 0, SEEK_CUR);
  lastWasWrite_ = false;
}

void LogFile::PrepareWrite() {
  if (!lastWasWrite_) std::fseek(file_, 0, SEEK_CUR);
  lastWasWrite_ = true;
}

bool LogFile::Write(std::string_view bytes) {
  if (file_ == nullptr || !writable_) return Fail(EBADF);
  std::size_t fits = bytes.size();
  int64_t at = 0, end = 0;
  if (diskFreeBytes >= 0) {
    end = Size();
    at = Position();
    // Only bytes past the current end use up space. With size 100, position 90, 20 bytes to write
    // and 4 free, growth is 10 and fits becomes 20 - 6 = 14, ending at 104.
    const int64_t growth = std::max<int64_t>(0, at + static_cast<int64_t>(bytes.size()) - end);
    if (growth > diskFreeBytes) fits = bytes.size() - static_cast<std::size_t>(growth - diskFreeBytes);
  }
  // Must follow Size(), which seeks and clears lastWasWrite_.
  PrepareWrite();
  errno = 0;
  const std::size_t written = std::fwrite(bytes.data(), 1, fits, file_);
  // Taken before any other call can change errno.
  const int error = ErrnoOr(EIO);
  if (diskFreeBytes >= 0) {
    diskFreeBytes -= std::max<int64_t>(0, at + static_cast<int64_t>(written) - end);
    if (diskFreeBytes < 0) diskFreeBytes = 0;
    if (written == fits && fits < bytes.size()) return Fail(diskFullError);
  }
  if (written != bytes.size()) return Fail(error);
  return true;
}

bool LogFile::WriteRecord(std::string_view bytes) {
  // HasName is skipped after a failed Write, so the write's own error stays in lastError_.
  const bool written = Write(bytes) && HasName();
  if (recordWrittenHook != nullptr) recordWrittenHook();
  return written;
}

bool LogFile::HasName() {
  if (file_ == nullptr || !writable_ || !namesCounted_) return true;
  if (plat::OpenFileLinks(file_) == 0) return Fail(kFileRemovedError);
  return true;
}

bool LogFile::Truncate(int64_t size) {
  if (file_ == nullptr || !writable_) return Fail(EBADF);
  std::fflush(file_);
  if (size < 0) size = 0;
  if (size < Size()) {
    int error = 0;
    if (!plat::TruncateOpenFile(file_, size, &error)) return Fail(error);
  }
  lastWasWrite_ = false;
  return std::fseek(file_, static_cast<long>(size), SEEK_SET) == 0;
}

bool LogFile::WriteLong(int32_t value) {
  std::string bytes;
  AppendLe32(bytes, value);
  return Write(bytes);
}

bool LogFile::WriteLine(std::string_view text) {
  std::string bytes(text);
  bytes += "\r\n";
  return Write(bytes);
}

bool LogFile::ReadExact(char* out, std::size_t count) {
  if (file_ == nullptr) return false;
  PrepareRead();
  return std::fread(out, 1, count, file_) == count;
}

int32_t LogFile::ReadLong() {
  char bytes[4];
  if (!ReadExact(bytes, sizeof bytes)) return 0;
  return DecodeLe32(std::string_view(bytes, sizeof bytes), 0);
}

std::string LogFile::ReadLine() {
  std::string line;
  if (file_ == nullptr) return line;
  PrepareRead();
  for (;;) {
    const int c = std::getc(file_);
    if (c == EOF) break;
    if (c == '\n') break;
    if (c == '\r') {
      // A lone CR also ends a line: the byte after it is pushed back, so "A", CR, "B" reads as "A"
      // and then "B".
      const int next = std::getc(file_);
      if (next != '\n' && next != EOF) std::ungetc(next, file_);
      break;
    }
    if (line.size() < kLogLineMaxBytes) line.push_back(static_cast<char>(c));
  }
  return line;
}

int64_t LogFile::Position() {
  if (file_ == nullptr) return 0;
  const long pos = std::ftell(file_);
  return pos < 0 ? 0 : static_cast<int64_t>(pos);
}

int64_t LogFile::Size() {
  if (file_ == nullptr) return 0;
  if (!writable_) return readSize_;
  std::fflush(file_);
  const long here = std::ftell(file_);
  std::fseek(file_, 0, SEEK_END);
  const long end = std::ftell(file_);
  // Puts the position back, so asking for the size does not disturb a recording. This seek also
  // satisfies the switch between reading and writing, hence the cleared flag.
  std::fseek(file_, here, SEEK_SET);
  lastWasWrite_ = false;
  return end < 0 ? 0 : static_cast<int64_t>(end);
}

bool LogFile::Seek(int64_t offset) {
  if (file_ == nullptr) return false;
  const int64_t size = Size();
  if (offset < 0) offset = 0;
  if (offset > size) offset = size;
  lastWasWrite_ = false;
  return std::fseek(file_, static_cast<long>(offset), SEEK_SET) == 0;
}

bool LogFile::AtEnd() {
  if (file_ == nullptr) return true;
  // Compares positions rather than using feof, so it is true as soon as the last byte has been
  // read, without a failed read first.
  return Position() >= Size();
}

}  // namespace k29
