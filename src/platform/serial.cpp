// Serial devices over the POSIX terminal interface. The descriptor stays non-blocking;
// the read and write time-outs are deadlines kept with poll(), so no call blocks
// longer than the port's time-outs allow.
#include "platform/serial.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <map>

#include "platform/serial_pacing.h"

namespace plat {
namespace {

struct Port {
  int fd = -1;
  SerialTimeouts timeouts;
  // Line-error counters at the previous query; the device counts for ever, the
  // program wants what happened since it last asked.
  serial_icounter_struct countersSeen{};
  bool countersKnown = false;
};

std::map<int, Port>& Ports() {
  static std::map<int, Port> ports;
  return ports;
}

int g_nextPort = 1;

Port* Find(int port) {
  auto it = Ports().find(port);
  return it == Ports().end() ? nullptr : &it->second;
}

struct SpeedRow {
  int baud;
  speed_t speed;
};

constexpr SpeedRow kSpeeds[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

bool SpeedOf(int baud, speed_t& speed) {
  for (const SpeedRow& row : kSpeeds) {
    if (row.baud == baud) {
      speed = row.speed;
      return true;
    }
  }
  return false;
}

int BaudOf(speed_t speed) {
  for (const SpeedRow& row : kSpeeds) {
    if (row.speed == speed) return row.baud;
  }
  return 0;
}

using SteadyClock = std::chrono::steady_clock;

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             SteadyClock::now().time_since_epoch())
      .count();
}

// Waits for `events` on fd for at most `waitMs` (-1 = no limit). Returns the revents,
// 0 on time-out.
short WaitFor(int fd, short events, int64_t waitMs) {
  pollfd p{fd, events, 0};
  const int timeout = waitMs < 0 ? -1 : static_cast<int>(std::min<int64_t>(waitMs, INT_MAX));
  for (;;) {
    const int r = ::poll(&p, 1, timeout);
    if (r > 0) return p.revents;
    if (r == 0) return 0;
    if (errno != EINTR) return POLLERR;
  }
}

bool ModemLine(int fd, int line, bool on) {
  int bits = line;
  return ::ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &bits) == 0;
}

void DriveLine(int fd, int line, SerialLineControl control) {
  // A pseudo-terminal has no modem lines and refuses; that is no error here.
  if (control == SerialLineControl::On) ModemLine(fd, line, true);
  if (control == SerialLineControl::Off) ModemLine(fd, line, false);
}

// Takes the line errors counted since the last call. Devices without counters
// (pseudo-terminals, many USB adapters) report none.
int TakeLineErrors(Port& p) {
  serial_icounter_struct now{};
  if (::ioctl(p.fd, TIOCGICOUNT, &now) != 0) return 0;
  int flags = 0;
  if (p.countersKnown) {
    const serial_icounter_struct& was = p.countersSeen;
    if (now.buf_overrun != was.buf_overrun) flags |= SerialErrorInputOverflow;
    if (now.overrun != was.overrun) flags |= SerialErrorOverrun;
    if (now.parity != was.parity) flags |= SerialErrorParity;
    if (now.frame != was.frame) flags |= SerialErrorFraming;
    if (now.brk != was.brk) flags |= SerialErrorBreak;
  }
  p.countersSeen = now;
  p.countersKnown = true;
  return flags;
}

constexpr tcflag_t kLineBits = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS;

void Release(int port, Port& p) {
  // Exclusive mode outlives this descriptor while anyone else holds the terminal.
  ::ioctl(p.fd, TIOCNXCL);
  ::close(p.fd);
  Ports().erase(port);
}

// Errors that mean the device itself is gone (an unplugged adapter, a hung-up line),
// not a passing condition.
bool DeviceGone(int error) { return error == EIO || error == ENXIO || error == ENODEV || error == EBADF; }

// A port whose device is gone is closed here, so the lock on it is released and the
// program sees a closed port (and can open the device again once it is back).
void CloseIfGone(int port, int error) {
  if (!DeviceGone(error)) return;
  if (Port* p = Find(port)) Release(port, *p);
}

// True when the line was hung up (or failed) and nothing is left to read from it.
bool HungUp(const Port& p) {
  pollfd q{p.fd, POLLIN, 0};
  if (::poll(&q, 1, 0) <= 0) return false;
  if (!(q.revents & (POLLHUP | POLLERR | POLLNVAL))) return false;
  int waiting = 0;
  return ::ioctl(p.fd, FIONREAD, &waiting) != 0 || waiting <= 0;
}

}  // namespace

int SerialOpenDevice(const std::string& path, int* error) {
  auto fail = [&](int code) {
    if (error) *error = code;
    return 0;
  };
  if (path.empty()) return fail(ENOENT);
  // No O_CREAT: a missing device stays missing. O_NONBLOCK also keeps the open from
  // waiting for a carrier.
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fail(errno);
  if (!::isatty(fd)) {
    ::close(fd);
    return fail(ENOTTY);
  }
  // The terminal's exclusive mode keeps other programs out, but not a privileged
  // one; the lock also keeps out a second open through this layer.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int code = errno == EWOULDBLOCK ? EBUSY : errno;
    ::close(fd);
    return fail(code);
  }
  if (::ioctl(fd, TIOCEXCL) != 0 && errno != ENOTTY && errno != EINVAL) {
    const int code = errno;
    ::close(fd);
    return fail(code);
  }
  ::tcflush(fd, TCIOFLUSH);

  if (g_nextPort == INT_MAX) {
    ::ioctl(fd, TIOCNXCL);
    ::close(fd);
    return fail(EMFILE);
  }
  const int port = g_nextPort++;
  Port p;
  p.fd = fd;
  TakeLineErrors(p);
  Ports()[port] = p;
  if (error) *error = 0;
  return port;
}

bool SerialIsOpen(int port) { return Find(port) != nullptr; }

void SerialClose(int port) {
  Port* p = Find(port);
  if (!p) return;
  Release(port, *p);
}

bool SerialReadConfig(int port, SerialConfig& config) {
  Port* p = Find(port);
  if (!p) return false;
  termios t{};
  if (::tcgetattr(p->fd, &t) != 0) return false;
  config.baud = BaudOf(::cfgetospeed(&t));
  switch (t.c_cflag & CSIZE) {
    case CS5: config.dataBits = 5; break;
    case CS6: config.dataBits = 6; break;
    case CS7: config.dataBits = 7; break;
    default: config.dataBits = 8; break;
  }
  if (!(t.c_cflag & PARENB)) {
    config.parity = SerialParity::None;
  } else if (t.c_cflag & CMSPAR) {
    config.parity = (t.c_cflag & PARODD) ? SerialParity::Mark : SerialParity::Space;
  } else {
    config.parity = (t.c_cflag & PARODD) ? SerialParity::Odd : SerialParity::Even;
  }
  if (!(t.c_cflag & CSTOPB)) {
    config.stopBits = SerialStopBits::One;
  } else {
    config.stopBits = config.dataBits == 5 ? SerialStopBits::OnePointFive : SerialStopBits::Two;
  }
  const bool hardware = (t.c_cflag & CRTSCTS) != 0;
  config.ctsOutputFlow = hardware;
  config.xonXoffOutput = (t.c_iflag & IXON) != 0;
  config.xonXoffInput = (t.c_iflag & IXOFF) != 0;
  config.xonChar = t.c_cc[VSTART];
  config.xoffChar = t.c_cc[VSTOP];
  int lines = 0;
  const bool haveLines = ::ioctl(p->fd, TIOCMGET, &lines) == 0;
  if (hardware) {
    config.rts = SerialLineControl::Handshake;
  } else {
    config.rts = (!haveLines || (lines & TIOCM_RTS)) ? SerialLineControl::On : SerialLineControl::Off;
  }
  config.dtr = (!haveLines || (lines & TIOCM_DTR)) ? SerialLineControl::On : SerialLineControl::Off;
  return true;
}

bool SerialApplyConfig(int port, const SerialConfig& config) {
  Port* p = Find(port);
  if (!p) return false;
  termios t{};
  if (::tcgetattr(p->fd, &t) != 0) return false;

  speed_t speed{};
  if (!SpeedOf(config.baud, speed)) return false;
  tcflag_t size = 0;
  switch (config.dataBits) {
    case 5: size = CS5; break;
    case 6: size = CS6; break;
    case 7: size = CS7; break;
    case 8: size = CS8; break;
    default: return false;
  }
  tcflag_t line = size;
  switch (config.parity) {
    case SerialParity::None: break;
    case SerialParity::Odd: line |= PARENB | PARODD; break;
    case SerialParity::Even: line |= PARENB; break;
    case SerialParity::Mark: line |= PARENB | PARODD | CMSPAR; break;
    case SerialParity::Space: line |= PARENB | CMSPAR; break;
  }
  switch (config.stopBits) {
    case SerialStopBits::One: break;
    case SerialStopBits::Two: line |= CSTOPB; break;
    // The terminal interface gives one and a half stop bits only with 5 data bits.
    case SerialStopBits::OnePointFive:
      if (config.dataBits != 5) return false;
      line |= CSTOPB;
      break;
  }
  // One switch covers both directions of the hardware handshake here.
  if (config.ctsOutputFlow || config.rts == SerialLineControl::Handshake) line |= CRTSCTS;

  // Raw: every byte passes as it is, in both directions.
  t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF |
                 IXANY | INPCK | IGNPAR | IUCLC | IMAXBEL);
  if (config.parity != SerialParity::None) t.c_iflag |= INPCK;
  if (config.xonXoffOutput) t.c_iflag |= IXON;
  if (config.xonXoffInput) t.c_iflag |= IXOFF;
  t.c_oflag &= ~OPOST;
  t.c_lflag &= ~(ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~kLineBits;
  t.c_cflag |= line | CREAD | CLOCAL;
  t.c_cc[VSTART] = config.xonChar;
  t.c_cc[VSTOP] = config.xoffChar;
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  if (::cfsetispeed(&t, speed) != 0 || ::cfsetospeed(&t, speed) != 0) return false;
  if (::tcsetattr(p->fd, TCSANOW, &t) != 0) return false;

  // tcsetattr succeeds when any part was taken; check that all of it was.
  termios got{};
  if (::tcgetattr(p->fd, &got) != 0) return false;
  if ((got.c_cflag & kLineBits) != line) return false;
  if (::cfgetospeed(&got) != speed) return false;
  if ((got.c_iflag & (IXON | IXOFF)) != (t.c_iflag & (IXON | IXOFF))) return false;
  if ((got.c_lflag & (ICANON | ECHO | ISIG)) != 0 || (got.c_oflag & OPOST) != 0) return false;

  DriveLine(p->fd, TIOCM_RTS, config.rts);
  DriveLine(p->fd, TIOCM_DTR, config.dtr);
  return true;
}

bool SerialSetTimeouts(int port, const SerialTimeouts& timeouts) {
  Port* p = Find(port);
  if (!p) return false;
  if (timeouts.readIntervalMs < 0 || timeouts.readTotalPerByteMs < 0 ||
      timeouts.readTotalConstantMs < 0 || timeouts.writeTotalPerByteMs < 0 ||
      timeouts.writeTotalConstantMs < 0)
    return false;
  p->timeouts = timeouts;
  return true;
}

SerialTimeouts SerialGetTimeouts(int port) {
  Port* p = Find(port);
  return p ? p->timeouts : SerialTimeouts{};
}

long SerialWrite(int port, const void* data, size_t count) {
  Port* p = Find(port);
  if (!p) return -1;
  const auto* bytes = static_cast<const unsigned char*>(data);
  const int64_t budget = int64_t{p->timeouts.writeTotalPerByteMs} * static_cast<int64_t>(count) +
                         p->timeouts.writeTotalConstantMs;
  const bool limited = budget > 0;
  const int64_t deadline = NowMs() + budget;
  size_t written = 0;
  while (written < count) {
    const ssize_t n = ::write(p->fd, bytes + written, count - written);
    if (n > 0) {
      written += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      CloseIfGone(port, errno);
      return written ? static_cast<long>(written) : -1;
    }
    int64_t wait = -1;
    if (limited) {
      wait = deadline - NowMs();
      if (wait <= 0) break;
    }
    const short ev = WaitFor(p->fd, POLLOUT, wait);
    if (ev & (POLLERR | POLLHUP | POLLNVAL)) {
      if (HungUp(*p)) CloseIfGone(port, EIO);
      return written ? static_cast<long>(written) : -1;
    }
  }
  detail::PaceSerialWrite(written);
  return static_cast<long>(written);
}

long SerialRead(int port, void* data, size_t count) {
  Port* p = Find(port);
  if (!p) return -1;
  auto* bytes = static_cast<unsigned char*>(data);
  const SerialTimeouts& to = p->timeouts;
  const int64_t budget =
      int64_t{to.readTotalPerByteMs} * static_cast<int64_t>(count) + to.readTotalConstantMs;
  const int64_t start = NowMs();
  int64_t lastByte = start;
  size_t got = 0;
  while (got < count) {
    const ssize_t n = ::read(p->fd, bytes + got, count - got);
    if (n > 0) {
      got += static_cast<size_t>(n);
      lastByte = NowMs();
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      CloseIfGone(port, errno);
      return got ? static_cast<long>(got) : -1;
    }
    const int64_t now = NowMs();
    int64_t wait = -1;
    if (budget > 0) {
      wait = start + budget - now;
      if (wait <= 0) break;
    }
    // The gap between bytes counts only once the first byte has arrived.
    if (to.readIntervalMs > 0 && got > 0) {
      const int64_t gap = lastByte + to.readIntervalMs - now;
      if (gap <= 0) break;
      wait = wait < 0 ? gap : std::min(wait, gap);
    }
    const short ev = WaitFor(p->fd, POLLIN, wait);
    if ((ev & (POLLERR | POLLHUP | POLLNVAL)) && !(ev & POLLIN)) {
      CloseIfGone(port, EIO);
      return got ? static_cast<long>(got) : -1;
    }
  }
  return static_cast<long>(got);
}

int SerialInputCount(int port) {
  Port* p = Find(port);
  if (!p) return -1;
  // The receiver asks this on every tick: it is where a device that went away is noticed.
  if (HungUp(*p)) {
    Release(port, *p);
    return -1;
  }
  TakeLineErrors(*p);
  int n = 0;
  if (::ioctl(p->fd, FIONREAD, &n) != 0) {
    CloseIfGone(port, errno);
    return -1;
  }
  return n;
}

int SerialOutputCount(int port) {
  Port* p = Find(port);
  if (!p) return -1;
  TakeLineErrors(*p);
  int n = 0;
  if (::ioctl(p->fd, TIOCOUTQ, &n) != 0) return -1;
  return n;
}

bool SerialSetRts(int port, bool on) {
  Port* p = Find(port);
  return p && ModemLine(p->fd, TIOCM_RTS, on);
}

bool SerialSetDtr(int port, bool on) {
  Port* p = Find(port);
  return p && ModemLine(p->fd, TIOCM_DTR, on);
}

int SerialModemStatus(int port) {
  Port* p = Find(port);
  if (!p) return -1;
  int lines = 0;
  if (::ioctl(p->fd, TIOCMGET, &lines) != 0) return -1;
  int status = 0;
  if (lines & TIOCM_CTS) status |= SerialCts;
  if (lines & TIOCM_DSR) status |= SerialDsr;
  if (lines & TIOCM_RNG) status |= SerialRing;
  if (lines & TIOCM_CAR) status |= SerialDcd;
  return status;
}

bool SerialSetBreak(int port, bool on) {
  Port* p = Find(port);
  return p && ::ioctl(p->fd, on ? TIOCSBRK : TIOCCBRK) == 0;
}

int SerialTakeErrorFlags(int port) {
  Port* p = Find(port);
  if (!p) return 0;
  int flags = TakeLineErrors(*p);
  termios t{};
  int lines = 0;
  if (::tcgetattr(p->fd, &t) == 0 && (t.c_cflag & CRTSCTS) &&
      ::ioctl(p->fd, TIOCMGET, &lines) == 0 && !(lines & TIOCM_CTS)) {
    flags |= SerialHoldCts;
  }
  return flags;
}

}  // namespace plat
