// The serial device layer against a pseudo-terminal standing in for the line.
#include "platform/serial.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "support/pty_fixture.h"

namespace {

using k29::test::PseudoTerminal;
using Clock = std::chrono::steady_clock;

// Reads the steady clock, so a change of the system time cannot disturb the time-out checks. The
// cast drops fractions: 199.9 ms counts as 199.
long long MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// The time-outs the program sets on its ECU port.
constexpr plat::SerialTimeouts kEcuTimeouts{100, 10, 100, 100, 10};

// Only the speed and RTS are set here; data bits, parity, stop bits and flow control stay at the
// defaults of SerialConfig. The read-back test expects 8 bits, no parity, one stop bit and no flow
// control from this, so changed defaults would show up there.
plat::SerialConfig Raw115200() {
  plat::SerialConfig c;
  c.baud = 115200;
  c.rts = plat::SerialLineControl::Off;
  return c;
}

// Gives each test a fresh pseudo-terminal whose slave side is open as `port`. Tests apply settings
// and time-outs themselves, because some of them check exactly that step.
class SerialDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty.ok());
    // Cooked before the port is opened, so that the raw settings found later must come from
    // SerialApplyConfig and not from the starting state.
    pty.MakeSlaveCooked();
    port = plat::SerialOpenDevice(pty.slavePath());
    ASSERT_GT(port, 0);
  }
  // Runs even when an assertion in SetUp failed; `port` may then still be 0, the number a failed
  // open returns.
  void TearDown() override { plat::SerialClose(port); }

  // Polls every 2 ms until enough bytes are queued or the time is up, and returns the last count
  // either way. The result can therefore be below `atLeast`, and callers have to check it.
  int WaitForInput(int atLeast, int timeoutMs = 2000) {
    const auto start = Clock::now();
    int n = 0;
    while ((n = plat::SerialInputCount(port)) < atLeast && MsSince(start) < timeoutMs) usleep(2000);
    return n;
  }

  PseudoTerminal pty;
  int port = 0;
};

TEST(SerialOpen, MissingDeviceFailsAndIsNeverCreated) {
  char dir[] = "/tmp/k29serialXXXXXX";
  // A folder made just now is empty, so the path below it cannot exist yet.
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/ttyNone";
  int error = 0;
  EXPECT_EQ(plat::SerialOpenDevice(path, &error), 0);
  EXPECT_EQ(error, ENOENT);
  struct stat st{};
  EXPECT_NE(stat(path.c_str(), &st), 0) << "opening must not create the device";
  rmdir(dir);
}

// A path that exists and can be opened must still be turned down when no terminal is behind it,
// with ENOTTY telling it apart from a missing device.
TEST(SerialOpen, PlainFileIsNoSerialDevice) {
  char path[] = "/tmp/k29serialfileXXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  int error = 0;
  EXPECT_EQ(plat::SerialOpenDevice(path, &error), 0);
  EXPECT_EQ(error, ENOTTY);
  unlink(path);
}

// Numbers are not recycled, so a caller still holding a closed one gets errors instead of reaching
// whoever opened the device next.
TEST(SerialOpen, DeviceIsExclusiveUntilClosedAndNumbersAreNeverReused) {
  PseudoTerminal pty;
  ASSERT_TRUE(pty.ok());
  const int first = plat::SerialOpenDevice(pty.slavePath());
  ASSERT_GT(first, 0);
  int error = 0;
  EXPECT_EQ(plat::SerialOpenDevice(pty.slavePath(), &error), 0);
  EXPECT_EQ(error, EBUSY);

  plat::SerialClose(first);
  EXPECT_FALSE(plat::SerialIsOpen(first));
  const int second = plat::SerialOpenDevice(pty.slavePath());
  ASSERT_GT(second, 0);
  EXPECT_NE(second, first);
  // The old number reaches nothing, although the same device is open again.
  EXPECT_EQ(plat::SerialWrite(first, "x", 1), -1);
  EXPECT_EQ(plat::SerialInputCount(first), -1);
  plat::SerialClose(second);
}

TEST_F(SerialDeviceTest, AppliedSettingsLeaveTheLineRaw115200_8N1) {
  ASSERT_TRUE(plat::SerialApplyConfig(port, Raw115200()));
  // Read through the pseudo-terminal and not through `port`, so the check does not depend on
  // SerialReadConfig, which is compared separately below.
  const auto t = pty.SlaveSettings();
  ASSERT_TRUE(t);
  EXPECT_EQ(cfgetospeed(&*t), B115200);
  EXPECT_EQ(cfgetispeed(&*t), B115200);
  // CSIZE masks a field of several bits, so it is compared with CS8 as a whole; testing for a set
  // bit would also accept other sizes.
  EXPECT_EQ(t->c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(t->c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
  EXPECT_NE(t->c_cflag & CREAD, 0u);
  EXPECT_EQ(t->c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(t->c_oflag & OPOST, 0u);
  // Any of these flags would alter or swallow bytes on input: ICRNL turns 0x0D into 0x0A, and IXON
  // takes 0x11 and 0x13 for itself.
  EXPECT_EQ(t->c_iflag & (IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP), 0u);

  plat::SerialConfig back;
  ASSERT_TRUE(plat::SerialReadConfig(port, back));
  EXPECT_EQ(back.baud, 115200);
  EXPECT_EQ(back.dataBits, 8);
  EXPECT_EQ(back.parity, plat::SerialParity::None);
  EXPECT_EQ(back.stopBits, plat::SerialStopBits::One);
  EXPECT_FALSE(back.ctsOutputFlow);
  EXPECT_FALSE(back.xonXoffInput || back.xonXoffOutput);
}

TEST_F(SerialDeviceTest, XonXoffAndItsCharactersAreApplied) {
  plat::SerialConfig c = Raw115200();
  c.xonXoffInput = c.xonXoffOutput = true;
  c.xonChar = 0x11;
  c.xoffChar = 0x13;
  ASSERT_TRUE(plat::SerialApplyConfig(port, c));
  const auto t = pty.SlaveSettings();
  ASSERT_TRUE(t);
  EXPECT_EQ(t->c_iflag & (IXON | IXOFF), static_cast<tcflag_t>(IXON | IXOFF));
  EXPECT_EQ(t->c_cc[VSTART], 0x11);
  EXPECT_EQ(t->c_cc[VSTOP], 0x13);
}

TEST_F(SerialDeviceTest, SettingsTheDeviceCannotTakeAreRefused) {
  struct Case {
    const char* what;
    void (*change)(plat::SerialConfig&);
  };
  const Case cases[] = {
      {"baud rate without a terminal speed", [](plat::SerialConfig& c) { c.baud = 12345; }},
      {"4 data bits", [](plat::SerialConfig& c) { c.dataBits = 4; }},
      {"1.5 stop bits with 8 data bits",
       [](plat::SerialConfig& c) { c.stopBits = plat::SerialStopBits::OnePointFive; }},
      // A pseudo-terminal always keeps 8 bits without parity: what it silently
      // changes must not count as applied.
      {"7 data bits on a pseudo-terminal", [](plat::SerialConfig& c) { c.dataBits = 7; }},
      {"even parity on a pseudo-terminal",
       [](plat::SerialConfig& c) { c.parity = plat::SerialParity::Even; }},
  };
  for (const Case& k : cases) {
    // Each case starts from settings the device takes, so a refusal can only come from the one
    // value changed.
    plat::SerialConfig c = Raw115200();
    k.change(c);
    EXPECT_FALSE(plat::SerialApplyConfig(port, c)) << k.what;
  }
}

TEST_F(SerialDeviceTest, EveryByteValuePassesUnchangedBothWays) {
  ASSERT_TRUE(plat::SerialApplyConfig(port, Raw115200()));
  ASSERT_TRUE(plat::SerialSetTimeouts(port, kEcuTimeouts));
  std::string all;
  // The counter is an int because an 8-bit one would wrap and never reach 256.
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);

  ASSERT_EQ(plat::SerialWrite(port, all.data(), all.size()), 256);
  EXPECT_EQ(pty.ReadExactly(256), all);

  ASSERT_TRUE(pty.WriteFarEnd(all));
  // Waits for the whole block before reading, so a pause in delivery cannot end the read early.
  EXPECT_EQ(WaitForInput(256), 256);
  std::string got(256, '\0');
  EXPECT_EQ(plat::SerialRead(port, got.data(), got.size()), 256);
  EXPECT_EQ(got, all);
  EXPECT_EQ(plat::SerialInputCount(port), 0);
}

TEST_F(SerialDeviceTest, ReadEndsAtTheGapAfterTheLastByteOrAtTheTotalTimeout) {
  ASSERT_TRUE(plat::SerialApplyConfig(port, Raw115200()));
  ASSERT_TRUE(plat::SerialSetTimeouts(port, kEcuTimeouts));

  // Nothing arrives: the total time-out (10 ms per byte + 100 ms) ends the read.
  char buf[10];
  auto start = Clock::now();
  EXPECT_EQ(plat::SerialRead(port, buf, sizeof buf), 0);
  auto took = MsSince(start);
  // Ten bytes asked for give 10 * 10 + 100 = 200 ms; the bound leaves 10 ms for timer rounding.
  EXPECT_GE(took, 190);
  EXPECT_LT(took, 1000);

  // Three bytes arrive: the read returns them once the line stays quiet.
  ASSERT_TRUE(pty.WriteFarEnd("abc"));
  // The bytes are already queued when the clock starts, so only the read itself is timed.
  ASSERT_EQ(WaitForInput(3), 3);
  start = Clock::now();
  EXPECT_EQ(plat::SerialRead(port, buf, sizeof buf), 3);
  took = MsSince(start);
  EXPECT_EQ(std::string(buf, 3), "abc");
  EXPECT_LT(took, 1000);
}

TEST_F(SerialDeviceTest, WriteNobodyDrainsStopsAtItsDeadline) {
  ASSERT_TRUE(plat::SerialApplyConfig(port, Raw115200()));
  ASSERT_TRUE(plat::SerialSetTimeouts(port, kEcuTimeouts));
  // With the output side full, the write below finds no room and has to run into its deadline;
  // otherwise five bytes would be taken at once.
  ASSERT_GT(pty.FillProgramOutput(), 0u);

  const auto start = Clock::now();
  const long n = plat::SerialWrite(port, "hello", 5);
  const auto took = MsSince(start);
  EXPECT_LT(n, 5);
  // Running out of time is not an error: the result is the count of bytes taken, 0 to 4 here,
  // while -1 is kept for a port that is not open.
  EXPECT_GE(n, 0);
  // 100 ms per byte + 10 ms.
  EXPECT_GE(took, 480);
  EXPECT_LT(took, 2000);
  // A pseudo-terminal keeps no output queue of its own; the query still answers.
  EXPECT_GE(plat::SerialOutputCount(port), 0);
}

TEST_F(SerialDeviceTest, ModemLinesAPseudoTerminalLacksAreReportedNotFatal) {
  // A pseudo-terminal has no RTS, DTR or modem status; applying settings that drive
  // RTS still succeeds.
  plat::SerialConfig c = Raw115200();
  c.rts = plat::SerialLineControl::On;
  EXPECT_TRUE(plat::SerialApplyConfig(port, c));
  EXPECT_FALSE(plat::SerialSetRts(port, true));
  EXPECT_FALSE(plat::SerialSetDtr(port, false));
  EXPECT_EQ(plat::SerialModemStatus(port), -1);
  EXPECT_EQ(plat::SerialTakeErrorFlags(port), 0);
  EXPECT_TRUE(plat::SerialSetBreak(port, true));
  EXPECT_TRUE(plat::SerialSetBreak(port, false));
  // The refused line requests above must not have closed the port.
  EXPECT_TRUE(plat::SerialIsOpen(port));
}

// Yes-or-no calls answer false and counting calls -1, so that 0 keeps its meaning of an open port
// with nothing queued or moved.
TEST(SerialClosedPort, EveryOperationRefusesAnUnknownNumber) {
  const int bogus = 987654;
  char b = 0;
  plat::SerialConfig c;
  EXPECT_FALSE(plat::SerialIsOpen(bogus));
  EXPECT_FALSE(plat::SerialReadConfig(bogus, c));
  EXPECT_FALSE(plat::SerialApplyConfig(bogus, c));
  EXPECT_FALSE(plat::SerialSetTimeouts(bogus, kEcuTimeouts));
  EXPECT_EQ(plat::SerialWrite(bogus, &b, 1), -1);
  EXPECT_EQ(plat::SerialRead(bogus, &b, 1), -1);
  EXPECT_EQ(plat::SerialInputCount(bogus), -1);
  EXPECT_EQ(plat::SerialOutputCount(bogus), -1);
  EXPECT_FALSE(plat::SerialSetRts(bogus, true));
  EXPECT_FALSE(plat::SerialSetBreak(bogus, true));
  EXPECT_EQ(plat::SerialModemStatus(bogus), -1);
  plat::SerialClose(bogus);  // harmless
}

}  // namespace
