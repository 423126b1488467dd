// Serial devices of the layer: an existing device opened for this program alone, raw
// byte transfer with the line settings, flow control and time-outs the program asks
// for, queue counts, modem lines and break. Errors are returned, never shown.
//
// Ports are named by small numbers that this layer hands out (> 0); a number is never
// handed out twice in a process, so a number kept after its port was closed can never
// reach a device opened later under the same file descriptor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace plat {

enum class SerialParity { None, Odd, Even, Mark, Space };
enum class SerialStopBits { One, OnePointFive, Two };
// How an output line is driven: held off, held on, or (RTS only) by the receive
// handshake.
enum class SerialLineControl { Off, On, Handshake };

// The settings of one port in the shape the program's mode strings and handshake
// modes speak of. Reading them from a port fills what the device reports; applying
// them always leaves the line raw (no echo, no line editing, no character
// translation, no signals).
struct SerialConfig {
  int baud = 9600;
  SerialParity parity = SerialParity::None;
  int dataBits = 8;   // 5..8
  SerialStopBits stopBits = SerialStopBits::One;
  bool ctsOutputFlow = false;   // output waits for CTS (hardware handshake)
  bool xonXoffOutput = false;   // output stops on XOFF, resumes on XON
  bool xonXoffInput = false;    // input queue sends XOFF / XON
  uint8_t xonChar = 17;
  uint8_t xoffChar = 19;
  // Fill levels at which the input queue sends XON / XOFF. The terminal interface
  // has its own fixed levels, so these are carried but not applied.
  int xonLimit = 0;
  int xoffLimit = 0;
  SerialLineControl rts = SerialLineControl::On;
  SerialLineControl dtr = SerialLineControl::On;
};

// Time-outs in milliseconds. Read: after the first byte, at most `readIntervalMs`
// between two bytes (0 = no limit); the whole read at most
// readTotalPerByteMs * count + readTotalConstantMs (0 and 0 = no limit). Write: the
// whole write at most writeTotalPerByteMs * count + writeTotalConstantMs (0 and 0 =
// no limit).
struct SerialTimeouts {
  int readIntervalMs = 0;
  int readTotalPerByteMs = 0;
  int readTotalConstantMs = 0;
  int writeTotalPerByteMs = 0;
  int writeTotalConstantMs = 0;
};

// Modem status bits of SerialModemStatus.
constexpr int SerialCts = 1;
constexpr int SerialDsr = 2;
constexpr int SerialRing = 4;
constexpr int SerialDcd = 8;

// Error and hold bits of SerialTakeErrorFlags.
constexpr int SerialErrorInputOverflow = 1 << 0;
constexpr int SerialErrorOverrun = 1 << 1;
constexpr int SerialErrorParity = 1 << 2;
constexpr int SerialErrorFraming = 1 << 3;
constexpr int SerialErrorBreak = 1 << 4;
constexpr int SerialHoldCts = 1 << 7;
constexpr int SerialHoldDsr = 1 << 8;
constexpr int SerialHoldDcd = 1 << 9;
constexpr int SerialHoldXoffReceived = 1 << 10;
constexpr int SerialHoldXoffSent = 1 << 11;

// Opens an existing terminal device for reading and writing, for this program alone
// (a second open of the same device fails until it is closed). Never creates a file
// and never makes the device the controlling terminal. Pending input and output are
// discarded. Returns the port number (> 0), or 0 with the OS error code in *error.
int SerialOpenDevice(const std::string& path, int* error = nullptr);
// False once the port was closed, also by this layer itself: a port whose device is
// gone (the line hung up, or an I/O error that means the device went away) is closed
// when a read, a write or the input count notices it.
bool SerialIsOpen(int port);
// Releases the device; the number becomes invalid for good.
void SerialClose(int port);

// Reads the device's current settings (false when the device cannot report them).
bool SerialReadConfig(int port, SerialConfig& config);
// Applies `config` (raw line, baud rate, framing, flow control, RTS and DTR) and checks
// that the device took the line settings; false when it refused or changed any of
// them. RTS and DTR that the device cannot drive (a pseudo-terminal) are not an error.
bool SerialApplyConfig(int port, const SerialConfig& config);

bool SerialSetTimeouts(int port, const SerialTimeouts& timeouts);
SerialTimeouts SerialGetTimeouts(int port);

// Writes up to `count` bytes within the write time-out. Returns the number written
// (fewer than `count` when the time-out ran out), or -1 when the device failed.
long SerialWrite(int port, const void* data, size_t count);
// Reads up to `count` bytes within the read time-outs. Returns the number read
// (possibly 0 when nothing arrived), or -1 when the device failed.
long SerialRead(int port, void* data, size_t count);

// Bytes waiting in the input / output queue, -1 when the query failed. The input
// count also takes the port's pending line errors (see SerialTakeErrorFlags).
int SerialInputCount(int port);
int SerialOutputCount(int port);

// Drives RTS or DTR; false when the device has no such line (a pseudo-terminal).
bool SerialSetRts(int port, bool on);
bool SerialSetDtr(int port, bool on);
// Modem status bits (SerialCts ...), or -1 when the device has no modem lines.
int SerialModemStatus(int port);
bool SerialSetBreak(int port, bool on);

// The line errors counted since the previous call (or input count) and the current
// hold states, as SerialError* / SerialHold* bits; 0 when the device reports none.
int SerialTakeErrorFlags(int port);

}  // namespace plat
