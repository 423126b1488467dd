/*
 * Creates a pseudo-terminal pair, passes bytes through it and restores the environment variables
 * it changes. The master-side loops share one pattern: try the non-blocking call, repeat at once
 * after progress or an interrupt, and otherwise poll for the time left to a deadline. A
 * constructor that fails leaves a descriptor negative, so ok() has to be checked before use.
 */
#include "support/pty_fixture.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <vector>

namespace k29::test {
namespace {

using Clock = std::chrono::steady_clock;

// Clamped at 0 because poll takes a negative timeout as no limit. Fractions are cut off, so 0.9 ms
// left counts as 0 and ends the caller's loop.
int MsLeft(Clock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

PseudoTerminal::PseudoTerminal() {
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0) return;
  if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
    ::close(master_);
    master_ = -1;
    return;
  }
  char name[128] = {};
  if (::ptsname_r(master_, name, sizeof name) != 0) {
    ::close(master_);
    master_ = -1;
    return;
  }
  slavePath_ = name;
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  slave_ = ::open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

PseudoTerminal::~PseudoTerminal() {
  if (!comVariable_.empty()) {
    // No saved value means the variable was unset before, so it is removed, not set to an empty
    // string.
    if (previousCom_) {
      ::setenv(comVariable_.c_str(), previousCom_->c_str(), 1);
    } else {
      ::unsetenv(comVariable_.c_str());
    }
  }
  if (slave_ >= 0) ::close(slave_);
  if (master_ >= 0) ::close(master_);
}

void PseudoTerminal::PointComPortAt(int n) {
  comVariable_ = "K29_COM" + std::to_string(n);
  if (const char* old = std::getenv(comVariable_.c_str())) previousCom_ = old;
  ::setenv(comVariable_.c_str(), slavePath_.c_str(), 1);
}

// The deadline is looked at when a read finds nothing, so 0 ms still collects what is waiting, and
// a steady flow can run past the limit.
std::string PseudoTerminal::ReadFor(int ms) {
  std::string out;
  const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    char buf[4096];
    const ssize_t n = ::read(master_, buf, sizeof buf);
    if (n > 0) {
      out.append(buf, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    const int left = MsLeft(deadline);
    if (left == 0) break;
    pollfd p{master_, POLLIN, 0};
    ::poll(&p, 1, left);
  }
  return out;
}

std::string PseudoTerminal::ReadExactly(size_t count, int timeoutMs) {
  std::string out;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (out.size() < count) {
    char buf[4096];
    // Asks for no more than is missing, so later bytes stay queued for the next call: with 5000
    // wanted and 4096 in hand, it asks for 904.
    const size_t want = std::min(sizeof buf, count - out.size());
    const ssize_t n = ::read(master_, buf, want);
    if (n > 0) {
      out.append(buf, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    const int left = MsLeft(deadline);
    if (left == 0) break;
    pollfd p{master_, POLLIN, 0};
    ::poll(&p, 1, left);
  }
  return out;
}

void PseudoTerminal::Drain() { ReadFor(20); }

// The two seconds cover the whole string, and a false return may follow a partial write.
bool PseudoTerminal::WriteFarEnd(std::string_view bytes) {
  size_t done = 0;
  const auto deadline = Clock::now() + std::chrono::seconds(2);
  while (done < bytes.size()) {
    const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return false;
    const int left = MsLeft(deadline);
    if (left == 0) return false;
    pollfd p{master_, POLLOUT, 0};
    ::poll(&p, 1, left);
  }
  return true;
}

std::optional<termios> PseudoTerminal::SlaveSettings() const {
  termios t{};
  if (::tcgetattr(slave_, &t) != 0) return std::nullopt;
  return t;
}

void PseudoTerminal::MakeSlaveCooked() {
  termios t{};
  if (::tcgetattr(slave_, &t) != 0) return;
  // These flags alter or hold back bytes: ICRNL turns an incoming CR into LF, ONLCR turns an
  // outgoing LF into CR LF, and ICANON holds input until a line ends.
  t.c_iflag |= ICRNL | IXON;
  t.c_oflag |= OPOST | ONLCR;
  t.c_lflag |= ICANON | ECHO | ISIG | IEXTEN;
  ::cfsetispeed(&t, B9600);
  ::cfsetospeed(&t, B9600);
  ::tcsetattr(slave_, TCSANOW, &t);
}

size_t PseudoTerminal::FillProgramOutput() {
  std::vector<char> chunk(4096, 'x');
  size_t total = 0;
  // The queue is bounded (tens of kilobytes); give the kernel a moment to move bytes
  // between its buffers before deciding that it is full.
  for (int idle = 0; idle < 5;) {
    const ssize_t n = ::write(slave_, chunk.data(), chunk.size());
    if (n > 0) {
      total += static_cast<size_t>(n);
      // Five refusals in a row, about 50 ms, count as full; progress starts the count again.
      idle = 0;
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) break;
    ++idle;
    ::usleep(10000);
  }
  return total;
}

// The old value is copied before setenv, which may invalidate the pointer getenv returned.
ScopedEnv::ScopedEnv(std::string name, const std::string& value) : name_(std::move(name)) {
  if (const char* old = std::getenv(name_.c_str())) previous_ = old;
  ::setenv(name_.c_str(), value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
  if (previous_) {
    ::setenv(name_.c_str(), previous_->c_str(), 1);
  } else {
    ::unsetenv(name_.c_str());
  }
}

}  // namespace k29::test
