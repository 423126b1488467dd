// The program's COM port: mode strings, handshake modes, the serial operations on a
// pseudo-terminal, and OpenEcuPort with its error box.
#include "ecu_link/serial_port.h"

#include <unistd.h>

#include <chrono>
#include <climits>
#include <functional>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/host.h"
#include "platform/test_hooks.h"
#include "platform/ui.h"
#include "support/pty_fixture.h"

namespace k29 {
namespace {

using test::PseudoTerminal;
using test::ScopedEnv;
using Clock = std::chrono::steady_clock;

// Measured on the steady clock, so a change of the system time during a test cannot distort a wait
// or a deadline.
long long MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Puts the port globals back as start-up leaves them.
void ResetPortState() {
  // The port is closed while its handle is still known; clearing the handle first would leave the
  // device open for the next test.
  if (EcuPortHandle != 0) SerialClose(EcuPortHandle);
  EcuPortHandle = 0;
  ComPortNumber = 1;
  EcuBaudRate = 115200;
  SerialQueueSize = 4096;
  SerialHandshake = 0;
  BuildComPortStringTable();
  // The last reported failure is remembered across opens. Without this a test that expects an
  // error line could find it suppressed because an earlier test had the same failure.
  ForgetReportedEcuPortFailure();
  plat::test::ClearAskedBoxes();
}

// Bytes from the far end arrive with some delay, so the count is polled every 2 ms for up to 2
// seconds. On a timeout the smaller count is returned, and the caller's comparison fails instead
// of the test hanging.
int WaitForInput(int32_t handle, int atLeast) {
  const auto start = Clock::now();
  int n = 0;
  while ((n = SerialInputCount(handle)) < atLeast && MsSince(start) < 2000) usleep(2000);
  return n;
}

// ---- Mode strings ----------------------------------------------------------------------

TEST(ComPortStringTable, HoldsOneModeStringPerPortAndBaudRate) {
  // Five ports by five baud rates, 25 entries in all. Each is looked up by its pair and compared
  // with a string built here independently.
  BuildComPortStringTable();
  const int32_t bauds[] = {9600, 19200, 38400, 57600, 115200};
  for (int port = 1; port <= 5; ++port) {
    for (int32_t baud : bauds) {
      const std::string expected =
          "com" + std::to_string(port) + ":" + std::to_string(baud) + ",n,8,1";
      const std::string* found = FindComPortString(port, baud);
      ASSERT_NE(found, nullptr) << expected;
      EXPECT_EQ(*found, expected);
    }
  }
  EXPECT_EQ(*FindComPortString(3, 57600), "com3:57600,n,8,1");
  EXPECT_EQ(*FindComPortString(5, 115200), "com5:115200,n,8,1");
}

// A pair outside the table gives a null pointer and not some neighbouring or default entry, so
// callers must test the result before they use it.
TEST(ComPortStringTable, PairsOutsideTheTableHaveNoEntry) {
  BuildComPortStringTable();
  const std::pair<int32_t, int32_t> missing[] = {
      {0, 115200}, {6, 115200}, {-1, 9600}, {1, 4800}, {1, 0}, {INT32_MIN, 115200}};
  for (auto [port, baud] : missing) {
    EXPECT_EQ(FindComPortString(port, baud), nullptr) << port << " " << baud;
  }
}

// Only the first colon counts, so "com1:a:b" still names com1. Without a colon the whole string is
// the name, and with nothing before the colon the name is empty, which resolves to no device.
TEST(SerialModeString, DevicePartIsEverythingBeforeTheFirstColon) {
  const std::pair<const char*, const char*> cases[] = {
      {"com3:115200,n,8,1", "com3"}, {"com3", "com3"}, {"", ""},
      {":9600", ""},                 {"com1:a:b", "com1"},
  };
  for (auto [mode, device] : cases) EXPECT_EQ(SerialModeDeviceName(mode), device) << mode;
}

// The number in the name selects the variable K29_COM<number>, whatever the case of the letters.
// "com01" is refused although K29_COM1 is set, so one port has one spelling. The paths need not
// exist, as nothing is opened here.
TEST(SerialModeString, OnlyComPortNamesResolveToDevices) {
  ScopedEnv com1("K29_COM1", "/dev/k29-one");
  ScopedEnv com12("K29_COM12", "/dev/k29-twelve");
  ScopedEnv com1234("K29_COM1234", "/dev/k29-many");
  const std::pair<const char*, const char*> cases[] = {
      {"com1", "/dev/k29-one"},  {"COM1", "/dev/k29-one"},      {"Com12", "/dev/k29-twelve"},
      {"com1234", "/dev/k29-many"},  // 7 characters, the longest name
      {"com12345", ""},              // 8 characters
      {"com0", ""},  {"com01", ""},  {"com", ""},  {"com1x", ""},
      {"com-1", ""}, {"lpt1", ""},   {"", ""},     {"/dev/ttyS0", ""},
  };
  for (auto [name, path] : cases) EXPECT_EQ(SerialDevicePath(name), path) << name;
}

TEST(SerialModeString, LineSettingsAreParsedOntoTheCurrentOnes) {
  struct Case {
    const char* mode;
    int baud;
    plat::SerialParity parity;
    int dataBits;
    plat::SerialStopBits stop;
  };
  using P = plat::SerialParity;
  using S = plat::SerialStopBits;
  const Case cases[] = {
      {"com3:115200,n,8,1", 115200, P::None, 8, S::One},
      {"com1:9600,n,8,1", 9600, P::None, 8, S::One},
      {"COM2:19200,E,7,2", 19200, P::Even, 7, S::Two},
      {"com2:1200,o,5,1.5", 1200, P::Odd, 5, S::OnePointFive},
      {"com2: 57600 , m , 6 , 1", 57600, P::Mark, 6, S::One},
      {"com2:38400,s", 38400, P::Space, 7, S::Two},  // data and stop keep their values
      {"com2:,n", 4800, P::None, 7, S::Two},          // empty baud field keeps it
      {"com2", 4800, P::Odd, 7, S::Two},              // no settings: all kept
      {"com2:", 4800, P::Odd, 7, S::Two},
  };
  for (const Case& k : cases) {
    // The start values differ from the usual 8 data bits, no parity and one stop bit, so a field
    // that the string leaves out can be told from one it sets. "com2:,n" changes only the parity
    // and keeps 4800, 7 and two stop bits.
    plat::SerialConfig c;
    c.baud = 4800;
    c.parity = P::Odd;
    c.dataBits = 7;
    c.stopBits = S::Two;
    ASSERT_TRUE(ApplySerialModeString(k.mode, c)) << k.mode;
    EXPECT_EQ(c.baud, k.baud) << k.mode;
    EXPECT_EQ(c.parity, k.parity) << k.mode;
    EXPECT_EQ(c.dataBits, k.dataBits) << k.mode;
    EXPECT_EQ(c.stopBits, k.stop) << k.mode;
  }
}

// All flow control is switched on beforehand, so the string has to clear it actively. Only a fifth
// field brings it back: "x" gives XON/XOFF in both directions, "p" gives RTS/CTS, and neither
// switches on the other.
TEST(SerialModeString, FlowControlIsOffUnlessTheStringAsksForIt) {
  for (const char* mode : {"com1:115200,n,8,1", "com1", "com1:"}) {
    plat::SerialConfig c;
    c.xonXoffInput = c.xonXoffOutput = c.ctsOutputFlow = true;
    c.rts = plat::SerialLineControl::Handshake;
    ASSERT_TRUE(ApplySerialModeString(mode, c)) << mode;
    EXPECT_FALSE(c.xonXoffInput || c.xonXoffOutput || c.ctsOutputFlow) << mode;
    EXPECT_NE(c.rts, plat::SerialLineControl::Handshake) << mode;
  }
  plat::SerialConfig x;
  ASSERT_TRUE(ApplySerialModeString("com1:9600,n,8,1,x", x));
  EXPECT_TRUE(x.xonXoffInput && x.xonXoffOutput);
  EXPECT_FALSE(x.ctsOutputFlow);
  plat::SerialConfig p;
  ASSERT_TRUE(ApplySerialModeString("com1:9600,n,8,1,P", p));
  EXPECT_TRUE(p.ctsOutputFlow);
  EXPECT_EQ(p.rts, plat::SerialLineControl::Handshake);
  EXPECT_FALSE(p.xonXoffInput || p.xonXoffOutput);
}

// A single bad field refuses the whole string. Among them are a parity of two letters, data bits
// just outside 5 to 8, a field after the flow control letter, and a baud rate too large for 32
// bits.
TEST(SerialModeString, MalformedSettingsAreRefused) {
  const char* bad[] = {
      "com1:abc,n,8,1",  "com1:-9600,n,8,1",       "com1:0,n,8,1",   "com1:9600,q,8,1",
      "com1:9600,no,8,1", "com1:9600,n,9,1",       "com1:9600,n,4,1", "com1:9600,n,8,3",
      "com1:9600,n,8,1,z", "com1:9600,n,8,1,x,1",  "com1:99999999999,n,8,1",
      "com1:9600;n;8;1",
  };
  for (const char* mode : bad) {
    // A fresh configuration for each string, so nothing left by one refused string can influence
    // the next.
    plat::SerialConfig c;
    EXPECT_FALSE(ApplySerialModeString(mode, c)) << mode;
  }
}

// Modes 0 and 1 overwrite both RTS and CTS, while mode 3 only adds XON/XOFF on top of what is
// there. The handshake mode therefore has to be applied after the mode string, whose settings it
// builds on.
TEST(HandshakeMode, EachModeSetsItsFlowControl) {
  using L = plat::SerialLineControl;
  struct Case {
    int32_t mode;
    L rts;
    bool cts;
    bool xonXoff;
  };
  // Starting point: what a mode string with ",p" leaves, so every change shows.
  const Case cases[] = {
      {0, L::Off, false, false},
      {1, L::On, false, false},
      {2, L::Handshake, true, false},
      {3, L::Handshake, true, true},  // RTS and CTS stay as the mode string left them
      {4, L::Handshake, true, false},  // unknown modes change nothing
      {-1, L::Handshake, true, false},
  };
  for (const Case& k : cases) {
    plat::SerialConfig c;
    c.rts = L::Handshake;
    c.ctsOutputFlow = true;
    ApplyHandshakeMode(k.mode, 4096, c);
    EXPECT_EQ(c.rts, k.rts) << k.mode;
    EXPECT_EQ(c.ctsOutputFlow, k.cts) << k.mode;
    EXPECT_EQ(c.xonXoffInput, k.xonXoff) << k.mode;
    EXPECT_EQ(c.xonXoffOutput, k.xonXoff) << k.mode;
  }
}

// The tenth is taken first, in whole numbers: 4096 / 10 = 409, and the upper limit is seven of
// those, 2863. Multiplying before dividing would give 2867. The characters start at 1 and 2 to
// show that they are replaced by the standard XON and XOFF codes.
TEST(HandshakeMode, XonXoffModeDerivesItsLimitsFromTheInputQueue) {
  plat::SerialConfig c;
  c.xonChar = 1;
  c.xoffChar = 2;
  ApplyHandshakeMode(3, 4096, c);
  EXPECT_EQ(c.xonChar, 17);
  EXPECT_EQ(c.xoffChar, 19);
  EXPECT_EQ(c.xonLimit, 409);
  EXPECT_EQ(c.xoffLimit, 7 * 409);
}

// ---- The operations on a pseudo-terminal ----------------------------------------------------

class SerialPortTest : public test::PtyTest {
 protected:
  void SetUp() override {
    test::PtyTest::SetUp();
    ResetPortState();
    // Puts the terminal in line mode with its input and output processing, so the raw settings
    // seen after an open must come from SerialOpen and were not there already.
    pty.MakeSlaveCooked();
  }
  // Tests here change the port number, the baud rate and the open handle, all of them globals; the
  // reset keeps them from reaching the next test.
  void TearDown() override { ResetPortState(); }
};

TEST_F(SerialPortTest, OpenLeavesThePortRaw115200_8N1WithoutFlowControl) {
  const int32_t h = SerialOpen("com1:115200,n,8,1", 0, 4096, 4096);
  ASSERT_NE(h, 0);
  const auto t = pty.SlaveSettings();
  ASSERT_TRUE(t);
  EXPECT_EQ(cfgetospeed(&*t), B115200);
  EXPECT_EQ(t->c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  // One mask covers three settings: no parity, one stop bit and no hardware flow control.
  EXPECT_EQ(t->c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
  EXPECT_EQ(t->c_iflag & (IXON | IXOFF | ICRNL), 0u);
  EXPECT_EQ(t->c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(t->c_oflag & OPOST, 0u);
  // The timeouts every open starts with. They bound how long a write can block: 100 ms for each
  // byte plus 10 ms, so about one second for a line of 10 bytes.
  const plat::SerialTimeouts to = plat::SerialGetTimeouts(h);
  EXPECT_EQ(to.readIntervalMs, 100);
  EXPECT_EQ(to.readTotalPerByteMs, 10);
  EXPECT_EQ(to.readTotalConstantMs, 100);
  EXPECT_EQ(to.writeTotalPerByteMs, 100);
  EXPECT_EQ(to.writeTotalConstantMs, 10);
  SerialClose(h);
}

// Without a colon there are no line settings to apply, but the port must still leave line mode, or
// input would be held back until a line end and echoed to the ECU.
TEST_F(SerialPortTest, ModeStringWithoutColonOpensTheWholeStringAsDevice) {
  const int32_t h = SerialOpen("com1", 0, 4096, 4096);
  ASSERT_NE(h, 0);
  const auto t = pty.SlaveSettings();
  ASSERT_TRUE(t);
  EXPECT_EQ(t->c_lflag & (ICANON | ECHO), 0u);  // still raw
  SerialClose(h);
}

TEST_F(SerialPortTest, PortWhoseSettingsCannotBeAppliedCountsAsNotOpened) {
  // A pseudo-terminal keeps 8 data bits: 7 cannot be applied.
  const char* modes[] = {"com1:115200,n,7,1", "com1:115200,x,8,1", "com1:12345,n,8,1"};
  // The three fail at different steps: 7 data bits are valid text that this device does not take,
  // "x" is no parity letter, and 12345 is no standard terminal speed. The caller sees 0 each time.
  for (const char* mode : modes) {
    EXPECT_EQ(SerialOpen(mode, 0, 4096, 4096), 0) << mode;
    // ...and the device was released again.
    const int32_t h = SerialOpen("com1:115200,n,8,1", 0, 4096, 4096);
    // A device left open by the failed attempt would make this second open fail.
    EXPECT_NE(h, 0) << mode;
    SerialClose(h);
  }
}

TEST_F(SerialPortTest, MissingDeviceOrNonComNameOpensNothing) {
  {
    // The bad path holds only inside this block. The two opens after it fail because of their
    // names alone.
    ScopedEnv missing("K29_COM1", "/nonexistent/k29/tty");
    EXPECT_EQ(SerialOpen("com1:115200,n,8,1", 0, 4096, 4096), 0);
  }
  EXPECT_EQ(SerialOpen("lpt1:115200,n,8,1", 0, 4096, 4096), 0);
  EXPECT_EQ(SerialOpen("", 0, 4096, 4096), 0);
}

TEST_F(SerialPortTest, BytesTravelBothWaysAndInputCountSeesThem) {
  const int32_t h = SerialOpen("com1:115200,n,8,1", 0, 4096, 4096);
  ASSERT_NE(h, 0);
  const std::string line = "K29 ready\n\r";
  EXPECT_EQ(SerialWrite(h, line), 1);
  EXPECT_EQ(pty.ReadExactly(line.size()), line);

  EXPECT_EQ(SerialInputCount(h), 0);
  // The carriage return has to arrive unchanged; with the terminal's usual input translation it
  // would be read as "\n".
  ASSERT_TRUE(pty.WriteFarEnd("K29 on\r"));
  EXPECT_EQ(WaitForInput(h, 7), 7);
  std::string got;
  char c = 0;
  while (SerialInputCount(h) > 0 && SerialRead(h, &c, 1) == 1) got += c;
  EXPECT_EQ(got, "K29 on\r");
  SerialClose(h);
}

TEST_F(SerialPortTest, WriteNobodyDrainsReturnsZeroWithinItsDeadline) {
  const int32_t h = SerialOpen("com1:115200,n,8,1", 0, 4096, 4096);
  ASSERT_NE(h, 0);
  // The queue is filled first, since otherwise it would take the ten bytes at once and the write
  // would succeed with nobody reading.
  ASSERT_GT(pty.FillProgramOutput(), 0u);
  const auto start = Clock::now();
  EXPECT_EQ(SerialWrite(h, std::string_view("get data\n\r")), 0);
  // The wait grows with the length of the data, so a longer line would hold the caller longer: 20
  // bytes allow 2010 ms. The upper bound leaves room for a busy machine.
  const auto took = MsSince(start);
  EXPECT_GE(took, 900);   // 10 bytes x 100 ms + 10 ms
  EXPECT_LT(took, 2500);
  SerialClose(h);
}

TEST_F(SerialPortTest, LineControlOperationsWorkOrAreIgnoredOnAPseudoTerminal) {
  const int32_t h = SerialOpen("com1:115200,n,8,1", 0, 4096, 4096);
  ASSERT_NE(h, 0);
  // After the interval the constant comes before the time per byte, for reading and then for
  // writing. The checks below confirm which argument lands in which field.
  EXPECT_EQ(SerialSetTimeouts(h, 50, 20, 1, 20, 1), 1);
  const plat::SerialTimeouts to = plat::SerialGetTimeouts(h);
  EXPECT_EQ(to.readIntervalMs, 50);
  EXPECT_EQ(to.readTotalConstantMs, 20);
  EXPECT_EQ(to.readTotalPerByteMs, 1);
  EXPECT_EQ(to.writeTotalConstantMs, 20);
  EXPECT_EQ(to.writeTotalPerByteMs, 1);

  EXPECT_EQ(SerialSetXonXoffChars(h, 0x21, 0x23), 1);
  const auto t = pty.SlaveSettings();
  ASSERT_TRUE(t);
  EXPECT_EQ(t->c_cc[VSTART], 0x21);
  EXPECT_EQ(t->c_cc[VSTOP], 0x23);

  // No modem lines on a pseudo-terminal: refused, reported as off, nothing breaks.
  EXPECT_EQ(SerialSetDtr(h, 1), 0);
  EXPECT_EQ(SerialSetRts(h, 0), 0);
  EXPECT_EQ(SerialGetCts(h), 0);
  EXPECT_EQ(SerialGetDsr(h), 0);
  EXPECT_EQ(SerialGetDcd(h), 0);
  EXPECT_EQ(SerialGetRing(h), 0);
  EXPECT_EQ(SerialGetErrorFlags(h), 0);
  EXPECT_EQ(SerialSetBreak(h, 1), 1);
  EXPECT_EQ(SerialSetBreak(h, 0), 1);
  EXPECT_EQ(SerialOutputCount(h), 0);
  // A write after the break has ended shows that the refused and accepted line operations left the
  // port usable.
  EXPECT_EQ(SerialWrite(h, std::string_view("ok")), 1);
  EXPECT_EQ(pty.ReadExactly(2), "ok");
  SerialClose(h);
}

TEST_F(SerialPortTest, HandlesThatAreNoOpenPortReachNothing) {
  const int32_t h = SerialOpen("com1:115200,n,8,1", 0, 4096, 4096);
  ASSERT_NE(h, 0);
  SerialClose(h);
  // The device is open again under a new handle: the old value must not reach it.
  const int32_t current = SerialOpen("com1:115200,n,8,1", 0, 4096, 4096);
  ASSERT_NE(current, 0);
  // The new handle must differ from the closed one. If numbers were reused at once, code that kept
  // the old value would talk to the new port.
  ASSERT_NE(current, h);

  char c = 'x';
  const std::function<int32_t(int32_t)> ops[] = {
      [&](int32_t x) { return SerialWrite(x, &c, 1); },
      [&](int32_t x) { return SerialRead(x, &c, 1); },
      [](int32_t x) { return SerialInputCount(x); },
      [](int32_t x) { return SerialOutputCount(x); },
      [](int32_t x) { return SerialSetTimeouts(x, 1, 1, 1, 1, 1); },
      [](int32_t x) { return SerialSetDtr(x, 1); },
      [](int32_t x) { return SerialSetRts(x, 1); },
      [](int32_t x) { return SerialSetBreak(x, 1); },
      [](int32_t x) { return SerialGetCts(x); },
      [](int32_t x) { return SerialGetDsr(x); },
      [](int32_t x) { return SerialGetDcd(x); },
      [](int32_t x) { return SerialGetRing(x); },
      [](int32_t x) { return SerialSetXonXoffChars(x, 17, 19); },
      [](int32_t x) { return SerialGetErrorFlags(x); },
  };
  // No port, a negative value, the handle closed above and the largest value. Each operation must
  // answer 0 for all of them instead of finding the open port.
  for (int32_t bad : {0, -1, h, INT32_MAX}) {
    for (size_t i = 0; i < std::size(ops); ++i) EXPECT_EQ(ops[i](bad), 0) << bad << " op " << i;
  }
  // The return values do not show where bytes went; silence at the far end proves that no write
  // reached the port that is open now.
  EXPECT_EQ(pty.ReadFor(50), "");
  SerialClose(current);
}

// ---- OpenEcuPort -----------------------------------------------------------------------

TEST_F(SerialPortTest, OpenEcuPortOpensTheConfiguredPortWithoutAMessage) {
  ASSERT_EQ(OpenEcuPort(), 1);
  EXPECT_NE(EcuPortHandle, 0);
  EXPECT_TRUE(plat::test::AskedBoxes().empty());
  EXPECT_EQ(SerialWrite(EcuPortHandle, std::string_view("PM off\n\r")), 1);
  EXPECT_EQ(pty.ReadExactly(8), "PM off\n\r");
}

TEST_F(SerialPortTest, OpenEcuPortReachesComFourAndFive) {
  for (int32_t n : {4, 5}) {
    // A second terminal stands for COM4 or COM5 while the fixture's own stays on COM1. The byte
    // must arrive here and nothing on COM1, which shows that the number really selects the device.
    PseudoTerminal other;
    ASSERT_TRUE(other.ok());
    other.PointComPortAt(n);
    ComPortNumber = n;
    ASSERT_EQ(OpenEcuPort(), 1) << n;
    EXPECT_EQ(SerialWrite(EcuPortHandle, std::string_view("x")), 1);
    EXPECT_EQ(other.ReadExactly(1), "x") << n;
    EXPECT_EQ(pty.ReadFor(20), "") << n;
    // Closed before the terminal behind it goes away at the end of the loop body.
    SerialClose(EcuPortHandle);
  }
}

// The old port has to be closed before the new open, because the program's own earlier handle
// would otherwise keep the device busy. The caller gets a new handle, and the old one is no longer
// open.
TEST_F(SerialPortTest, OpenEcuPortTwiceReplacesThePortInsteadOfLockingItself) {
  ASSERT_EQ(OpenEcuPort(), 1);
  const int32_t first = EcuPortHandle;
  ASSERT_EQ(OpenEcuPort(), 1);
  EXPECT_NE(EcuPortHandle, first);
  EXPECT_FALSE(plat::SerialIsOpen(first));
  EXPECT_TRUE(plat::test::AskedBoxes().empty());
}

TEST_F(SerialPortTest, OpenEcuPortFailureShowsTheErrorAndLeavesNoHandle) {
  struct Case {
    const char* what;
    int32_t port;
    int32_t baud;
    bool missingDevice;
  };
  const Case cases[] = {
      {"port 0 from the settings", 0, 115200, false},
      {"port 6 from the settings", 6, 115200, false},
      {"negative port", -3, 115200, false},
      {"baud rate outside the table", 1, 4800, false},
      {"device missing", 1, 115200, true},
  };
  for (const Case& k : cases) {
    ResetPortState();
    // An open port beforehand must not survive as a stale handle.
    ASSERT_EQ(OpenEcuPort(), 1) << k.what;
    const int32_t before = EcuPortHandle;
    ComPortNumber = k.port;
    EcuBaudRate = k.baud;
    std::optional<ScopedEnv> missing;
    // Set only after the first open has succeeded, and undone at the end of the loop body, so the
    // next case starts with a working COM1 again.
    if (k.missingDevice) missing.emplace("K29_COM1", "/nonexistent/k29/tty");

    EXPECT_EQ(OpenEcuPort(), 0) << k.what;
    EXPECT_EQ(EcuPortHandle, 0) << k.what;
    EXPECT_FALSE(plat::SerialIsOpen(before)) << k.what;
    // Exactly one box, counted from the reset at the top of the loop. The check is fatal because
    // the next line reads the first element.
    ASSERT_EQ(plat::test::AskedBoxes().size(), 1u) << k.what;
    const plat::test::AskedBox& box = plat::test::AskedBoxes()[0];
    EXPECT_EQ(box.title, "Error");
    EXPECT_EQ(box.text, "COM_Port Error");
    EXPECT_EQ(box.buttons, plat::BoxOk);
  }
}

// What standard error holds after `tries` opens of the ECU port.
std::string StandardErrorOfOpens(int tries) {
  ::testing::internal::CaptureStderr();
  // Calls the device open directly, without the box of OpenEcuPort. The result is ignored, since
  // only the text on standard error matters here.
  for (int i = 0; i < tries; ++i) OpenEcuPortDevice();
  return ::testing::internal::GetCapturedStderr();
}

TEST_F(SerialPortTest, APortFailureIsWrittenOnceUntilItChangesOrAPortOpens) {
  const std::string com1Gone = "k29: COM_Port Error: COM1 (/nonexistent/k29/tty): No such file or directory\n";
  // A port number outside the table has no device path, so the line gives a reason of its own
  // instead of a system error.
  const std::string com6 = "k29: COM_Port Error: COM6: no such port\n";
  std::optional<ScopedEnv> missing;
  missing.emplace("K29_COM1", "/nonexistent/k29/tty");
  // The same failure twice in a row: one line.
  EXPECT_EQ(StandardErrorOfOpens(2), com1Gone);
  EXPECT_EQ(StandardErrorOfOpens(1), "");
  // Another failure is written, and the first one again after it.
  ComPortNumber = 6;
  EXPECT_EQ(StandardErrorOfOpens(2), com6);
  ComPortNumber = 1;
  // Only the latest failure is remembered. COM1, COM6 and COM1 again therefore give three lines,
  // while repeats of the same one in between give none.
  EXPECT_EQ(StandardErrorOfOpens(1), com1Gone);
  // A port that opens writes nothing and forgets the failure: the same failure
  // afterwards is written again.
  missing.reset();
  EXPECT_EQ(StandardErrorOfOpens(1), "");
  EXPECT_NE(EcuPortHandle, 0);
  missing.emplace("K29_COM1", "/nonexistent/k29/tty");
  EXPECT_EQ(StandardErrorOfOpens(2), com1Gone);
  // The port opened a moment ago is gone as well: a failed open leaves no port open, not even the
  // previous one.
  EXPECT_EQ(EcuPortHandle, 0);
  // The box of OpenEcuPort is shown at every failure all the same.
  plat::test::ClearAskedBoxes();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(OpenEcuPort(), 0);
  // The failure is the one already written, so nothing is added, but the user still gets a box for
  // this attempt.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  ASSERT_EQ(plat::test::AskedBoxes().size(), 1u);
  EXPECT_EQ(plat::test::AskedBoxes()[0].text, "COM_Port Error");
}

TEST_F(SerialPortTest, ClosingTheEcuPortClearsItsHandle) {
  ASSERT_EQ(OpenEcuPort(), 1);
  // Closing some other handle leaves the ECU port alone.
  PseudoTerminal second;
  ASSERT_TRUE(second.ok());
  second.PointComPortAt(2);
  // Queue sizes of 0 are accepted and do not keep the port from opening.
  const int32_t h2 = SerialOpen("com2:9600,n,8,1", 0, 0, 0);
  ASSERT_NE(h2, 0);
  // The value is copied because SerialClose sets EcuPortHandle to 0 when it closes that port; the
  // copy is needed to ask about the old handle afterwards.
  const int32_t ecu = EcuPortHandle;
  SerialClose(h2);
  EXPECT_EQ(EcuPortHandle, ecu);

  SerialClose(EcuPortHandle);
  EXPECT_EQ(EcuPortHandle, 0);
  EXPECT_FALSE(plat::SerialIsOpen(ecu));
}

}  // namespace
}  // namespace k29
