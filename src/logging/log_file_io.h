// File number 1: the one log or power-log file the program holds open from the start to
// the end of a recording or a playback.
//
// Numbers are signed 32-bit little-endian values; a text line is its bytes followed by
// CR LF. A line read ends at CR, at LF, or at CR LF; at most kLogLineMaxBytes of a line are
// kept (the rest up to its end is skipped), so a file without line ends cannot make a
// line grow without bound. Reading past the end gives 0 for a number and "" for a line.
// Closing twice, or asking for the end of a closed file, is harmless.
//
// A file created for writing is unbuffered: each Write reaches the system at once, so a
// write that returned true is in the file, and a failed one leaves at most the part the
// system took (a disk that filled up mid-record). The system's error number of the last
// failure is kept for the message that reports it.
//
// A file whose last name on disk is removed while it is open (its folder deleted, say)
// still takes every write, and all of it is lost when it is closed: a record write asks
// afterwards whether the file still has a name, and fails when it has none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace k29 {

inline constexpr std::size_t kLogLineMaxBytes = 4096;

class LogFile {
 public:
  // The error of a file that has lost its last name on disk (no system error number).
  static constexpr int kFileRemovedError = -1;

  LogFile() = default;
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;
  ~LogFile() { Close(); }

  // Creates the file, or truncates an existing one, for writing (and reading back).
  bool Create(const std::string& path);
  // Opens an existing regular file read-only; never creates one.
  bool OpenRead(const std::string& path);
  bool IsOpen() const { return file_ != nullptr; }
  // False when closing a file open for writing failed (what it held may be lost).
  bool Close();
  // The path given to Create or OpenRead (kept after Close).
  const std::string& Path() const { return path_; }

  // Writing. Each returns false when the bytes could not all be written; a failed write
  // is remembered in WriteFailed() until the file is closed.
  bool Write(std::string_view bytes);
  bool WriteLong(int32_t value);
  bool WriteLine(std::string_view text);
  // One record: Write, then HasName. False when the bytes could not all be written or
  // the file has lost its name on disk.
  bool WriteRecord(std::string_view bytes);
  // False, remembered as a failed write ("the file was removed"), once a file created for
  // writing has no name left on disk. True on a file system that counts no names.
  bool HasName();
  bool WriteFailed() const { return writeFailed_; }
  // Cuts the open file to `size` bytes (never lengthens it), whatever its name names
  // now; the position moves to the new end.
  bool Truncate(int64_t size);
  // The system's error number of the last failed create, write, cut or close (kept after
  // Close until the next Create or OpenRead), and its text; kFileRemovedError after
  // HasName failed.
  int LastError() const { return lastError_; }
  std::string LastErrorText() const;

  // Reading.
  int32_t ReadLong();
  std::string ReadLine();
  // Reads exactly `count` bytes into `out`; when fewer are left, reads what is there
  // (the file is then at its end) and returns false.
  bool ReadExact(char* out, std::size_t count);

  int64_t Position();
  // Moves to `offset` (clamped to 0 .. Size()); false when the file is not open.
  bool Seek(int64_t offset);
  int64_t Size();
  // True at or beyond the end of the file, and when no file is open.
  bool AtEnd();

 private:
  void PrepareRead();
  void PrepareWrite();

  bool Fail(int error);

  std::FILE* file_ = nullptr;
  std::string path_;
  int lastError_ = 0;
  bool writable_ = false;
  bool lastWasWrite_ = false;
  bool writeFailed_ = false;
  bool namesCounted_ = false;  // the file system counts the file's names
  int64_t readSize_ = 0;
};

// The program's file number 1.
extern LogFile LogFile1;

// A disk that fills up, for tests: from this call on, the files written through LogFile
// may grow by `freeBytes` bytes in all; the write that would pass that writes what still
// fits and fails with `error` (ENOSPC: "No space left on device"). Overwriting bytes a file
// already holds still succeeds, as on a real full disk. A negative `freeBytes` ends it.
void SetLogDiskSpaceForTest(int64_t freeBytes, int error);
// A disk that takes its time, for tests: `onRecord` runs after each record WriteRecord wrote
// (the test moves the program's clock there); nullptr ends it.
void SetLogRecordWrittenHookForTest(void (*onRecord)());

}  // namespace k29
