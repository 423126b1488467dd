// The ECU's COM port: opening a port from a mode string ("com3:115200,n,8,1"), the
// byte transfer the line protocol uses, the line-control operations of the same
// layer, the table of mode strings, and OpenEcuPort with the one program-wide handle.
//
// Handles are 32-bit values, 0 = no port. Every operation but SerialOpen returns 0
// without touching any device when given a handle that is not an open port.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/serial.h"

namespace k29 {

// ---- Program-wide port state ---------------------------------------------------------
extern int32_t EcuPortHandle;    // the open COM port, 0 = none
extern int32_t ComPortNumber;    // 1..5, settings key "COM_Port"
extern int32_t EcuBaudRate;      // 115200
extern int32_t SerialQueueSize;  // driver queue size asked for, both directions
extern int32_t SerialHandshake;  // HandshakeMode used by OpenEcuPort: 0 (none)

constexpr int ComPortCount = 5;
constexpr int ComBaudRateCount = 5;
extern const std::array<int32_t, ComBaudRateCount> ComBaudRates;  // 9600 .. 115200
// One SerialModeString per port 1..5 (first index port - 1) and baud rate (second
// index as in ComBaudRates).
extern std::array<std::array<std::string, ComBaudRateCount>, ComPortCount> ComPortStringTable;

// ---- Serial timing ---------------------------------------------------------------------
// The time-outs set on every open, in milliseconds.
constexpr plat::SerialTimeouts EcuPortTimeouts{
    .readIntervalMs = 100,
    .readTotalPerByteMs = 10,
    .readTotalConstantMs = 100,
    .writeTotalPerByteMs = 100,
    .writeTotalConstantMs = 10,
};

// ---- Mode strings and handshake modes --------------------------------------------------
// "com" + port + ":" + baud + ",n,8,1".
std::string MakeSerialModeString(int32_t port, int32_t baud);
void BuildComPortStringTable();
// The table's entry for the pair, or nullptr when the pair is not in the table.
const std::string* FindComPortString(int32_t port, int32_t baud);

// The device part of a mode string: everything before the first ':' (the whole
// string when it has none).
std::string SerialModeDeviceName(std::string_view mode);
// The device path of a port name "comN" (any letter case, N from 1 without leading
// zeros, name at most 7 characters); empty when the name is no COM port.
std::string SerialDevicePath(std::string_view deviceName);
// Applies the line settings of a mode string onto `config`: after the device part and
// its ':' come comma-separated fields baud[,parity[,data bits[,stop bits[,x|p]]]]
// (parity n/o/e/m/s, stop 1, 1.5 or 2, x = XON/XOFF, p = RTS/CTS); an empty field keeps
// the setting, nothing after the device keeps them all. Flow control is switched off
// unless the x or p field asks for it. False when a field is malformed; `config` may
// then be partly changed.
bool ApplySerialModeString(std::string_view mode, plat::SerialConfig& config);
// Applies HandshakeMode 0..3 onto `config`; any other mode changes nothing.
void ApplyHandshakeMode(int32_t mode, int32_t inputQueueSize, plat::SerialConfig& config);

// ---- The serial operations ---------------------------------------------------------------
// Opens the device of the mode string, applies its settings, the handshake mode and
// the time-outs. Returns the handle, or 0 when the device cannot be opened or its
// settings cannot be applied (the device is then released again).
int32_t SerialOpen(std::string_view mode, int32_t handshake, int32_t inputQueueSize,
                   int32_t outputQueueSize);
// Closes the port. When it is the ECU port, EcuPortHandle becomes 0 as well.
void SerialClose(int32_t handle);
// 1 only when all `count` bytes were written within the write time-out, else 0.
int32_t SerialWrite(int32_t handle, const void* buffer, int32_t count);
int32_t SerialWrite(int32_t handle, std::string_view bytes);
// The number of bytes read (at most `count`), 0 when the read failed or nothing
// arrived within the read time-outs.
int32_t SerialRead(int32_t handle, void* buffer, int32_t count);
// Bytes waiting in the input queue; clears the port's pending line errors. 0 when the
// query fails.
int32_t SerialInputCount(int32_t handle);

// Line-control operations of the layer; the program itself does not call them.
int32_t SerialSetTimeouts(int32_t handle, int32_t readInterval, int32_t readTotalConstant,
                          int32_t readTotalPerByte, int32_t writeTotalConstant,
                          int32_t writeTotalPerByte);
int32_t SerialOutputCount(int32_t handle);
int32_t SerialSetDtr(int32_t handle, int32_t on);
int32_t SerialSetRts(int32_t handle, int32_t on);
int32_t SerialSetBreak(int32_t handle, int32_t on);
int32_t SerialGetCts(int32_t handle);
int32_t SerialGetDsr(int32_t handle);
int32_t SerialGetDcd(int32_t handle);
int32_t SerialGetRing(int32_t handle);
int32_t SerialSetXonXoffChars(int32_t handle, int32_t xonChar, int32_t xoffChar);
// Bits 0-4: input overflow, overrun, parity, framing, break; bits 7-11: waiting for
// CTS, DSR, DCD, after XOFF received, XOFF sent. Reading clears the errors.
int32_t SerialGetErrorFlags(int32_t handle);

// Opens the port ComPortNumber at EcuBaudRate into EcuPortHandle. A port that is
// still open under EcuPortHandle is closed first. 1 when a port is open afterwards;
// otherwise EcuPortHandle is 0, "COM_Port Error" (titled "Error") is shown and the
// result is 0. A failure also names the device and the reason on standard error,
// unless it is the one written last: a failure is written again only after a port has
// opened in between.
int32_t OpenEcuPort();
// OpenEcuPort without the box: true when a port is open afterwards.
bool OpenEcuPortDevice();
// True while EcuPortHandle is an open port (the serial layer closes a port whose device
// is gone: hang-up or I/O error).
bool EcuPortIsOpen();
// Forgets the failure written last, so that the next one is written whatever it is.
void ForgetReportedEcuPortFailure();

}  // namespace k29
