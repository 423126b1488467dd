#include "logging/log_file_io.h"

#include <filesystem>
#include <system_error>

#include "core/calibration_snapshot.h"

namespace k29 {

LogFile LogFile1;

bool LogFile::Create(const std::string& path) {
  Close();
  file_ = std::fopen(path.c_str(), "w+b");
  writable_ = file_ != nullptr;
  return file_ != nullptr;
}

bool LogFile::OpenRead(const std::string& path) {
  Close();
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  file_ = std::fopen(path.c_str(), "rb");
  writable_ = false;
  if (file_ == nullptr) return false;
  // A file opened for reading keeps its size: measured once.
  std::fseek(file_, 0, SEEK_END);
  const long end = std::ftell(file_);
  std::fseek(file_, 0, SEEK_SET);
  readSize_ = end < 0 ? 0 : static_cast<int64_t>(end);
  return true;
}

void LogFile::Close() {
  if (file_ != nullptr) {
    if (std::fclose(file_) != 0 && writable_) writeFailed_ = true;
  }
  file_ = nullptr;
  writable_ = false;
  lastWasWrite_ = false;
  writeFailed_ = false;
  readSize_ = 0;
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
  if (file_ == nullptr || !writable_) {
    writeFailed_ = true;
    return false;
  }
  PrepareWrite();
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size();
  if (!ok) writeFailed_ = true;
  return ok;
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
  return Position() >= Size();
}

}  // namespace k29
