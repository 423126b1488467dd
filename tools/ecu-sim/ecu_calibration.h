// The simulated ECU's own calibration: every value, map/curve cell, sensor pair and text
// the ECU hands over in a full read, kept in the units in which they travel on the line
// (rev limit in tens of rpm as "mrv", idle-rpm cells in tens of rpm as "idr", CdA x 1000
// as "cda"). Also turns the lines the program sends into stores.
//
// Not thread-safe; EcuSim guards it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ecusim {

// What a received line did to the calibration.
enum class Applied {
  None,        // not a calibration line (command, unknown tag, malformed)
  Value,       // a scalar value line ("cwg0123", "ofc+005")
  SwitchWord,  // "sws" / "sw2" / "sw3"
  Cell,        // a map, curve or MAF point line ("inj037+105", "ldc0000500")
  Pair,        // a sensor pair line ("wc100801500")
  TextChar,    // one character of a text ("cad000a")
  TextEnd,     // the closing line of a text ("cad003"): the text is rebuilt
};

class SimCalibration {
 public:
  SimCalibration();

  // Restores the built-in defaults.
  void Reset();

  // Scalars, switch words included ("sws", "sw2", "sw3").
  bool HasValue(std::string_view tag) const;
  int32_t Value(std::string_view tag) const;  // 0 when unknown
  bool SetValue(std::string_view tag, int32_t value);

  // Maps, curves, the read-only maps and the MAF curve ("ldc").
  bool HasTable(std::string_view tag) const;
  int CellCount(std::string_view tag) const;  // 0 when unknown
  int32_t Cell(std::string_view tag, int index) const;
  bool SetCell(std::string_view tag, int index, int32_t value);
  std::vector<int32_t> Cells(std::string_view tag) const;

  // Sensor calibration pairs: "wc1" = (low value, low mV), "wc2" = (high value, high mV).
  bool HasPair(std::string_view tag) const;
  std::pair<int32_t, int32_t> Pair(std::string_view tag) const;
  bool SetPair(std::string_view tag, int32_t first, int32_t second);

  // Texts "cad", "mad", "mda", "mti".
  bool HasText(std::string_view tag) const;
  std::string Text(std::string_view tag) const;
  bool SetText(std::string_view tag, std::string text);

  // Firmware line text (after "Firmware ") and the serial number ("sno": eight digits).
  const std::string& Firmware() const { return firmware_; }
  void SetFirmware(std::string text) { firmware_ = std::move(text); }
  int32_t SerialNumber() const { return serialNumber_; }
  void SetSerialNumber(int32_t value) { serialNumber_ = value; }

  // The lines between "send start" and "send all", without line ends, in sending order.
  std::vector<std::string> FullReadLines() const;
  // How many lines FullReadLines() gives (fixed by the record sizes).
  static size_t FullReadLineCount();

  // One line of each kind as the ECU sends it.
  std::string ValueLine(std::string_view tag) const;
  std::string CellLine(std::string_view tag, int index) const;
  std::string PairLine(std::string_view tag) const;
  // The whole text after its tag. An empty text gives the bare tag, a line too short for
  // the program to take (it then counts a transfer error), as an ECU with no text would.
  std::string TextLine(std::string_view tag) const;
  std::string FirmwareLine() const;
  std::string SerialNumberLine() const;

  // Stores what one line from the program carries (line without its line end).
  Applied Apply(std::string_view line);

  // The tag lists, in full-read order.
  static std::vector<std::string> ValueTags();
  static std::vector<std::string> TableTags();
  static std::vector<std::string> PairTags();
  static std::vector<std::string> TextTags();

 private:
  std::map<std::string, int32_t, std::less<>> values_;
  std::map<std::string, std::vector<int32_t>, std::less<>> tables_;
  std::map<std::string, std::pair<int32_t, int32_t>, std::less<>> pairs_;
  std::map<std::string, std::string, std::less<>> texts_;
  // Characters of texts being received one per line, by tag.
  std::map<std::string, std::string, std::less<>> pendingTexts_;
  std::string firmware_;
  int32_t serialNumber_ = 0;
};

}  // namespace ecusim
