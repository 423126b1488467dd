// The CalibrationSnapshot: the fixed-order sequence of 1831 signed 32-bit values of the
// whole calibration that the MAP file and the log-file header share, position by
// position, followed in both files by the four-value ExtendedSetupTail.
//
//   0            reserved (0)
//   1..1296      cells 0..215 of the six main maps, interleaved (cell c of map k is 1+6c+k)
//   1297..1368   cells 0..71 of boostTpsMap
//   1369..1652   the 22 curves in five interleaved groups of 18, 16, 10, 12 and 5 points
//   1653..1792   the scalars S1..S140 (setup values, 27 option flags, the SwitchWords)
//   1793         the file's own value: 0 in a MAP file, firmwareVersion in a log header
//   1794         reserved (0)
//   1795..1830   the sensor block: for each field f (high value, low value, high mV,
//                low mV) nine values, 1795 + 9f + k
//
// The layout is one table of slots (CalibrationSnapshotLayout), built once from the
// group tables in the .cpp file; the writer and the reader both walk it, so they cannot
// disagree. Values stored twice (waterInjectionKpa, knockGain, the intercooler sensor)
// are written at both places and read back in order, the later one last.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace k29 {

inline constexpr std::size_t kCalibrationSnapshotSize = 1831;
inline constexpr std::size_t kExtendedSetupTailSize = 4;
// The position whose value the file itself chooses (firmwareVersion in a log header).
inline constexpr std::size_t kSnapshotFileValueSlot = 1793;
// First positions of the groups.
inline constexpr std::size_t kSnapshotMainMapsFirst = 1;
inline constexpr std::size_t kSnapshotBoostTpsFirst = 1297;
inline constexpr std::size_t kSnapshotCurvesFirst = 1369;
inline constexpr std::size_t kSnapshotScalarsFirst = 1653;   // S1; Sn is 1652 + n
inline constexpr std::size_t kSnapshotScalarCount = 140;
inline constexpr std::size_t kSnapshotSensorFirst = 1795;
inline constexpr std::size_t kSnapshotSensorColumns = 9;

enum class SnapshotSlotKind : uint8_t {
  Reserved,     // written 0, read and discarded
  MapCell,      // one cell of a map
  CurvePoint,   // one point of a curve
  Scalar,       // a setup value of the Calibration
  Flag,         // an option flag that has a place of its own
  SwitchWord,   // switchWord1..3
  SensorField,  // one field of a SensorCalibration
  FileValue,    // value 1793: the file's own value
};

struct SnapshotSlot {
  SnapshotSlotKind kind = SnapshotSlotKind::Reserved;
  int32_t* target = nullptr;   // the member or cell; nullptr for Reserved and FileValue
  std::string_view member;     // the member's or record's name; empty for Reserved
  int32_t cell = -1;           // cell or point index of a map, curve or sensor record
};

using CalibrationSnapshotValues = std::array<int32_t, kCalibrationSnapshotSize>;
using ExtendedSetupTailValues = std::array<int32_t, kExtendedSetupTailSize>;

// The 1831 slots in file order.
std::span<const SnapshotSlot> CalibrationSnapshotLayout();

// The current calibration in snapshot order, with `fileValue` at position 1793 and 0 at
// every reserved position. Reads the SwitchWords as they stand (packing is the caller's).
void TakeCalibrationSnapshot(CalibrationSnapshotValues& out, int32_t fileValue);
// Stores every non-reserved value into its member, in file order; returns the value at
// position 1793, which no member takes. Sets no flag from the SwitchWords.
int32_t ApplyCalibrationSnapshot(const CalibrationSnapshotValues& in);

// The ExtendedSetupTail: rpmSensorGain, refMarkSensorGain, knockWindowStartDeg,
// knockWindowLengthDeg, in file order.
//
// A MAP file loaded at a firmware level that does not take the tail into the members
// leaves them as they were; its four values are kept beside them (KeepExtendedSetupTail),
// so that saving that calibration gives the file its tail back. A kept value stands for
// its member only while the member still holds the value it held at that load, and only
// as long as the calibration it came with: a change of the member (seen by a writer, or
// a setup field the tuner set) ends it for good, and a calibration replaced as a whole (a
// snapshot applied, a full read from the ECU, the calibration cleared) ends all four.
std::span<int32_t* const> ExtendedSetupTailMembers();
// The tail as the writers store it: each member's value, or the kept file value that
// still stands for it.
void TakeExtendedSetupTail(ExtendedSetupTailValues& out);
// Stores the four values into the members; nothing kept stands for them any more.
void ApplyExtendedSetupTail(const ExtendedSetupTailValues& in);
// Keeps a loaded file's tail beside the members, which keep their values.
void KeepExtendedSetupTail(const ExtendedSetupTailValues& fileTail);
// The calibration is replaced as a whole: no kept value stands for a member any more.
void ForgetKeptExtendedSetupTail();
// `member` was set on purpose (a setup field): its own value is the calibration's from now
// on, even one equal to the value it held at the load. Any other member changes nothing.
void ForgetKeptExtendedSetupTailValue(const int32_t* member);

// ---- Little-endian 32-bit values, whatever the host's byte order ---------------------
inline void AppendLe32(std::string& out, int32_t value) {
  const uint32_t v = static_cast<uint32_t>(value);
  out.push_back(static_cast<char>(v & 0xFFu));
  out.push_back(static_cast<char>((v >> 8) & 0xFFu));
  out.push_back(static_cast<char>((v >> 16) & 0xFFu));
  out.push_back(static_cast<char>((v >> 24) & 0xFFu));
}

// The value of the four bytes at `offset`; the caller makes sure they exist.
inline int32_t DecodeLe32(std::string_view bytes, std::size_t offset) {
  uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    v |= uint32_t{static_cast<unsigned char>(bytes[offset + i])} << (8 * i);
  }
  return static_cast<int32_t>(v);
}

}  // namespace k29
