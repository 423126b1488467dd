/*
 * Opens, configures and drives serial ports through integer handles, where 0 stands for no open
 * port. A mode string such as "com3:115200,n,8,1" supplies the device name and the line settings;
 * the handshake mode is applied after it and can override its flow control. The ECU port is one
 * such handle kept program-wide: its number and baud rate pick a string from a table built on
 * first use, and the open result lands in EcuPortHandle, which the senders write through. Reads,
 * writes and line controls check that the handle is open first and answer 0 when it is not, so
 * callers need no check of their own.
 */
#include "ecu_link/serial_port.h"

#include <cctype>
#include <climits>
#include <vector>

#include "core/problem_report.h"
#include "platform/host.h"
#include "platform/ui.h"

namespace k29 {

int32_t EcuPortHandle = 0;
int32_t ComPortNumber = 1;
// Has to equal an entry of ComBaudRates: with another rate FindComPortString finds no mode string
// and the port is not opened.
int32_t EcuBaudRate = 115200;
// Passed as both queue sizes on opening, but here only the XON/XOFF levels of handshake mode 3 are
// derived from it.
int32_t SerialQueueSize = 4096;
int32_t SerialHandshake = 0;

const std::array<int32_t, ComBaudRateCount> ComBaudRates = {9600, 19200, 38400, 57600, 115200};
// Indexed by port number minus 1, then by the rate's position in ComBaudRates; the entries are
// empty until BuildComPortStringTable fills them.
std::array<std::array<std::string, ComBaudRateCount>, ComPortCount> ComPortStringTable;

namespace {

// Port names longer than this are not COM ports (the device path they came from was
// limited to 11 characters with its 4-character prefix).
constexpr size_t kMaxDeviceNameLength = 7;

// The sign test comes first, so 0 or a negative handle never reaches the platform call.
bool IsOpenHandle(int32_t handle) { return handle > 0 && plat::SerialIsOpen(handle); }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The cast through unsigned char is required: std::tolower is undefined for negative values other
// than EOF, which a plain char above 127 can be.
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Decimal digits only, no sign, within int range.
bool ParseDecimal(std::string_view s, int& value) {
  // Nine digits at most keep the sum below within int (999999999 fits, ten digits may not). On
  // failure `value` is left untouched.
  if (s.empty() || s.size() > 9) return false;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  value = v;
  return true;
}

struct ParityRow {
  char letter;
  plat::SerialParity parity;
};
constexpr ParityRow kParities[] = {
    {'n', plat::SerialParity::None}, {'o', plat::SerialParity::Odd},
    {'e', plat::SerialParity::Even}, {'m', plat::SerialParity::Mark},
    {'s', plat::SerialParity::Space},
};

struct StopRow {
  std::string_view text;
  plat::SerialStopBits stop;
};
constexpr StopRow kStopBits[] = {
    {"1", plat::SerialStopBits::One},
    {"1.5", plat::SerialStopBits::OnePointFive},
    {"2", plat::SerialStopBits::Two},
};

// What each HandshakeMode does to the settings.
struct HandshakeRow {
  int32_t mode;
  // When false, ApplyHandshakeMode skips both the rts and ctsOutputFlow columns, so mode 3 keeps
  // what the mode string set for them.
  bool setsRtsCts;  // RTS control and CTS output flow
  plat::SerialLineControl rts;
  bool ctsOutputFlow;
  bool xonXoff;  // XON/XOFF on input and output with characters 17 / 19
};
constexpr HandshakeRow kHandshakes[] = {
    {0, true, plat::SerialLineControl::Off, false, false},
    {1, true, plat::SerialLineControl::On, false, false},
    {2, true, plat::SerialLineControl::Handshake, true, false},
    {3, false, plat::SerialLineControl::On, false, true},
};

// Keeps empty fields, because position gives a field its meaning: "9600,,8" yields "9600", "" and
// "8". The result has at least one element even for empty input, which lets the caller read
// fields[0] unchecked.
std::vector<std::string_view> SplitFields(std::string_view s) {
  std::vector<std::string_view> fields;
  for (;;) {
    const size_t comma = s.find(',');
    fields.push_back(Trim(s.substr(0, comma)));
    if (comma == std::string_view::npos) break;
    s.remove_prefix(comma + 1);
  }
  return fields;
}

}  // namespace

// ---- Mode strings --------------------------------------------------------------------

std::string MakeSerialModeString(int32_t port, int32_t baud) {
  return "com" + std::to_string(port) + ":" + std::to_string(baud) + ",n,8,1";
}

void BuildComPortStringTable() {
  for (int p = 0; p < ComPortCount; ++p) {
    for (int b = 0; b < ComBaudRateCount; ++b) {
      ComPortStringTable[p][b] = MakeSerialModeString(p + 1, ComBaudRates[b]);
    }
  }
}

// Returns a pointer into ComPortStringTable, not a copy. Port 3 at 115200 is entry [2][4]. An
// unlisted port or rate, or an entry not yet built, gives nullptr.
const std::string* FindComPortString(int32_t port, int32_t baud) {
  if (port < 1 || port > ComPortCount) return nullptr;
  for (int b = 0; b < ComBaudRateCount; ++b) {
    if (ComBaudRates[b] != baud) continue;
    const std::string& entry = ComPortStringTable[port - 1][b];
    return entry.empty() ? nullptr : &entry;
  }
  return nullptr;
}

// Without a colon find returns npos and the whole string is taken as the name.
std::string SerialModeDeviceName(std::string_view mode) {
  return std::string(mode.substr(0, mode.find(':')));
}

// Accepts "com" in any case plus one to four digits without a leading zero: "COM12" passes, while
// "com0", "com01" and "com12345" give an empty path.
std::string SerialDevicePath(std::string_view name) {
  if (name.size() < 4 || name.size() > kMaxDeviceNameLength) return {};
  if (Lower(name[0]) != 'c' || Lower(name[1]) != 'o' || Lower(name[2]) != 'm') return {};
  const std::string_view digits = name.substr(3);
  int number = 0;
  if (digits.front() == '0' || !ParseDecimal(digits, number)) return {};
  return plat::ComDevicePath(number);
}

// Changes only the settings the string names; an omitted or empty field keeps what `config`
// already holds, so the caller must fill it from the device first. On false, `config` may be
// partly changed and must not be applied: in "115200,q" the baud rate is stored before the unknown
// parity fails.
bool ApplySerialModeString(std::string_view mode, plat::SerialConfig& config) {
  // Flow control is off unless the string asks for it, whatever the device had.
  config.xonXoffInput = config.xonXoffOutput = false;
  config.ctsOutputFlow = false;
  // Only the Handshake state belongs to flow control; an RTS line held on or off stays as the
  // device had it.
  if (config.rts == plat::SerialLineControl::Handshake) config.rts = plat::SerialLineControl::On;

  const size_t colon = mode.find(':');
  if (colon == std::string_view::npos) return true;
  const std::string_view settings = Trim(mode.substr(colon + 1));
  if (settings.empty()) return true;
  const std::vector<std::string_view> fields = SplitFields(settings);
  if (fields.size() > 5) return false;

  if (!fields[0].empty()) {
    int baud = 0;
    if (!ParseDecimal(fields[0], baud) || baud <= 0) return false;
    config.baud = baud;
  }
  if (fields.size() > 1 && !fields[1].empty()) {
    if (fields[1].size() != 1) return false;
    bool known = false;
    for (const ParityRow& row : kParities) {
      if (row.letter == Lower(fields[1][0])) {
        config.parity = row.parity;
        known = true;
      }
    }
    if (!known) return false;
  }
  if (fields.size() > 2 && !fields[2].empty()) {
    int bits = 0;
    if (!ParseDecimal(fields[2], bits) || bits < 5 || bits > 8) return false;
    config.dataBits = bits;
  }
  if (fields.size() > 3 && !fields[3].empty()) {
    bool known = false;
    for (const StopRow& row : kStopBits) {
      if (row.text == fields[3]) {
        config.stopBits = row.stop;
        known = true;
      }
    }
    if (!known) return false;
  }
  if (fields.size() > 4 && !fields[4].empty()) {
    if (fields[4].size() != 1) return false;
    switch (Lower(fields[4][0])) {
      case 'x':
        config.xonXoffInput = config.xonXoffOutput = true;
        break;
      case 'p':
        // Hardware flow control needs both directions: CTS holds back our output, RTS holds back
        // the other side.
        config.ctsOutputFlow = true;
        config.rts = plat::SerialLineControl::Handshake;
        break;
      default:
        return false;
    }
  }
  return true;
}

// Must run after ApplySerialModeString, as modes 0 to 2 replace the RTS and CTS settings a "p"
// field made. A mode outside the table changes nothing.
void ApplyHandshakeMode(int32_t mode, int32_t inputQueueSize, plat::SerialConfig& config) {
  for (const HandshakeRow& row : kHandshakes) {
    if (row.mode != mode) continue;
    if (row.setsRtsCts) {
      config.rts = row.rts;
      config.ctsOutputFlow = row.ctsOutputFlow;
    }
    if (row.xonXoff) {
      config.xonXoffInput = config.xonXoffOutput = true;
      config.xonChar = 17;
      config.xoffChar = 19;
      // Integer division: a queue of 4096 gives an xonLimit of 409 and an xoffLimit of 2863.
      config.xonLimit = inputQueueSize / 10;
      config.xoffLimit = 7 * config.xonLimit;
    }
    return;
  }
}

// ---- The serial operations ---------------------------------------------------------------

namespace {
// Why the last SerialOpen failed: the device and the reason, for the report on
// standard error.
std::string g_openDevice;
std::string g_openFailure;
// The last failure of the ECU port written on standard error; empty once a port opened.
std::string g_lastReportedFailure;
}  // namespace

// Returns the new handle, or 0 on failure, and leaves EcuPortHandle to the caller. g_openFailure
// is set ahead of each stage that can fail, so an early return leaves the matching reason behind;
// after a success its text means nothing.
int32_t SerialOpen(std::string_view mode, int32_t handshake, int32_t inputQueueSize,
                   int32_t outputQueueSize) {
  const std::string path = SerialDevicePath(SerialModeDeviceName(mode));
  g_openDevice = path.empty() ? std::string(SerialModeDeviceName(mode)) : path;
  g_openFailure = "no such port";
  if (path.empty()) return 0;
  int error = 0;
  const int port = plat::SerialOpenDevice(path, &error);
  g_openFailure = SystemErrorText(error);
  if (port == 0) return 0;
  g_openFailure = "the device refused the line settings";
  // The driver's queue sizes (inputQueueSize, outputQueueSize) are fixed on this
  // platform; only the XON/XOFF levels derive from the input size.
  (void)outputQueueSize;

  // A port whose settings cannot be read, parsed or applied would talk at whatever
  // speed and framing it happened to have: it counts as not opened.
  plat::SerialConfig config;
  if (!plat::SerialReadConfig(port, config) || !ApplySerialModeString(mode, config)) {
    plat::SerialClose(port);
    return 0;
  }
  ApplyHandshakeMode(handshake, inputQueueSize, config);
  if (!plat::SerialApplyConfig(port, config)) {
    plat::SerialClose(port);
    return 0;
  }
  plat::SerialSetTimeouts(port, EcuPortTimeouts);
  return port;
}

// The handle comes by value, so passing EcuPortHandle itself still works while the global is
// cleared. A handle of 0 does nothing.
void SerialClose(int32_t handle) {
  if (handle > 0) plat::SerialClose(handle);
  // A handle value left behind in the program-wide copy would keep the senders
  // writing into whatever comes next under the old value.
  if (handle != 0 && handle == EcuPortHandle) EcuPortHandle = 0;
}

int32_t SerialWrite(int32_t handle, const void* buffer, int32_t count) {
  if (!IsOpenHandle(handle) || count < 0 || (count > 0 && buffer == nullptr)) return 0;
  const long written = plat::SerialWrite(handle, buffer, static_cast<size_t>(count));
  // All or nothing: a partial write also returns 0 although some bytes have left, which is why a
  // broken write series treats the line at the ECU as cut.
  return written == count ? 1 : 0;
}

int32_t SerialWrite(int32_t handle, std::string_view bytes) {
  // Checked before the cast to int32_t, which would otherwise turn a huge size into a wrong or
  // negative count.
  if (bytes.size() > static_cast<size_t>(INT32_MAX)) return 0;
  return SerialWrite(handle, bytes.data(), static_cast<int32_t>(bytes.size()));
}

// Returns 0 for a closed port, a failed read and no data alike; the caller has to tell them apart
// by SerialInputCount.
int32_t SerialRead(int32_t handle, void* buffer, int32_t count) {
  if (!IsOpenHandle(handle) || count <= 0 || buffer == nullptr) return 0;
  const long got = plat::SerialRead(handle, buffer, static_cast<size_t>(count));
  return got > 0 ? static_cast<int32_t>(got) : 0;
}

int32_t SerialInputCount(int32_t handle) {
  if (!IsOpenHandle(handle)) return 0;
  const int n = plat::SerialInputCount(handle);
  return n > 0 ? n : 0;
}

int32_t SerialSetTimeouts(int32_t handle, int32_t readInterval, int32_t readTotalConstant,
                          int32_t readTotalPerByte, int32_t writeTotalConstant,
                          int32_t writeTotalPerByte) {
  if (!IsOpenHandle(handle)) return 0;
  // Named initialisers matter here: the parameters put each constant before its per-byte value,
  // the struct the other way round.
  const plat::SerialTimeouts timeouts{
      .readIntervalMs = readInterval,
      .readTotalPerByteMs = readTotalPerByte,
      .readTotalConstantMs = readTotalConstant,
      .writeTotalPerByteMs = writeTotalPerByte,
      .writeTotalConstantMs = writeTotalConstant,
  };
  return plat::SerialSetTimeouts(handle, timeouts) ? 1 : 0;
}

int32_t SerialOutputCount(int32_t handle) {
  if (!IsOpenHandle(handle)) return 0;
  const int n = plat::SerialOutputCount(handle);
  return n > 0 ? n : 0;
}

int32_t SerialSetDtr(int32_t handle, int32_t on) {
  if (!IsOpenHandle(handle)) return 0;
  return plat::SerialSetDtr(handle, on != 0) ? 1 : 0;
}

int32_t SerialSetRts(int32_t handle, int32_t on) {
  if (!IsOpenHandle(handle)) return 0;
  return plat::SerialSetRts(handle, on != 0) ? 1 : 0;
}

int32_t SerialSetBreak(int32_t handle, int32_t on) {
  if (!IsOpenHandle(handle)) return 0;
  return plat::SerialSetBreak(handle, on != 0) ? 1 : 0;
}

namespace {
int32_t ModemBit(int32_t handle, int bit) {
  if (!IsOpenHandle(handle)) return 0;
  const int status = plat::SerialModemStatus(handle);
  // A negative status must be excluded before masking, since -1 has every bit set and would read
  // as all lines on.
  return status > 0 && (status & bit) ? 1 : 0;
}
}  // namespace

int32_t SerialGetCts(int32_t handle) { return ModemBit(handle, plat::SerialCts); }
int32_t SerialGetDsr(int32_t handle) { return ModemBit(handle, plat::SerialDsr); }
int32_t SerialGetDcd(int32_t handle) { return ModemBit(handle, plat::SerialDcd); }
int32_t SerialGetRing(int32_t handle) { return ModemBit(handle, plat::SerialRing); }

// Reads the current settings and writes them back with only the two characters changed; it does
// not switch XON/XOFF on. The casts keep the low 8 bits, so 273 becomes 17.
int32_t SerialSetXonXoffChars(int32_t handle, int32_t xonChar, int32_t xoffChar) {
  if (!IsOpenHandle(handle)) return 0;
  plat::SerialConfig config;
  if (!plat::SerialReadConfig(handle, config)) return 0;
  config.xonChar = static_cast<uint8_t>(xonChar);
  config.xoffChar = static_cast<uint8_t>(xoffChar);
  return plat::SerialApplyConfig(handle, config) ? 1 : 0;
}

int32_t SerialGetErrorFlags(int32_t handle) {
  if (!IsOpenHandle(handle)) return 0;
  return plat::SerialTakeErrorFlags(handle);
}

// ---- The ECU port ----------------------------------------------------------------------

bool EcuPortIsOpen() { return IsOpenHandle(EcuPortHandle); }

bool OpenEcuPortDevice() {
  if (ComPortStringTable[0][0].empty()) BuildComPortStringTable();
  // Never leave the old port open behind the new handle: it would stay locked for
  // good and its number could not be closed any more.
  if (EcuPortHandle != 0) SerialClose(EcuPortHandle);
  // Clears the previous attempt's details, so that a port or rate missing from the table is
  // reported as plain "COM7" without an old device path.
  g_openDevice.clear();
  g_openFailure = "no such port";
  if (const std::string* mode = FindComPortString(ComPortNumber, EcuBaudRate)) {
    EcuPortHandle = SerialOpen(*mode, SerialHandshake, SerialQueueSize, SerialQueueSize);
  }
  if (EcuPortHandle == 0) {
    const std::string port = "COM" + std::to_string(ComPortNumber);
    const std::string subject = g_openDevice.empty() ? port : port + " (" + g_openDevice + ")";
    // One start tries the port twice (start-up, then the session start): a failure is
    // written once, until it changes or a port has opened in between.
    const std::string failure = subject + ": " + g_openFailure;
    // Compares port, device and reason together, so the same port failing for a new reason is
    // written again.
    if (failure != g_lastReportedFailure) {
      ReportProblem("COM_Port Error", subject, g_openFailure);
      g_lastReportedFailure = failure;
    }
  } else {
    g_lastReportedFailure.clear();
  }
  return EcuPortHandle != 0;
}

// Makes the next failed open get written even if it equals the last one.
void ForgetReportedEcuPortFailure() { g_lastReportedFailure.clear(); }

// Unlike the report on standard error, the message box appears on every failed call, repeated
// failures included.
int32_t OpenEcuPort() {
  if (!OpenEcuPortDevice()) {
    plat::MessageBox("Error", "COM_Port Error", plat::BoxOk);
    return 0;
  }
  return 1;
}

}  // namespace k29
