/*
 * Keeps the calibration of a simulated ECU in memory and translates it to and from the
 * three-letter-tag lines of the serial protocol. Constant tables list the tags with their starting
 * values, and their row order is also the order of a full read. Reset copies those tables into
 * maps keyed by tag; after that the setters and Apply change values but add no tags. Apply takes
 * one incoming line and stores what it carries, while the line builders turn stored values back
 * into text. A text arrives one character per line, so Apply keeps state between calls until the
 * closing line.
 */
#include "ecu-sim/ecu_calibration.h"

#include <algorithm>
#include <array>

#include "ecu-sim/ecu_lines.h"

namespace ecusim {

namespace {

// How a scalar's value is written in a full read: signed ("+005"), unsigned ("0005") or
// plain decimal (the switch words). Negative values always go out signed.
enum class Form { Signed, Unsigned, Plain };

// One row per scalar. Reset copies the initial value into the map, but the form stays here and
// ValueLine looks it up for each line, so a scalar needs its row both to be accepted and to be
// written.
struct ValueDef {
  const char* tag;
  Form form;
  int32_t initial;
};

constexpr Form S = Form::Signed;
constexpr Form U = Form::Unsigned;

// Scalars in full-read order: car data, the counted ALS and AUX values, the values the
// program takes without counting them, then the counted setup values, then the switch words.
// Initial values are a plausible tune of a five-cylinder turbo engine.
constexpr ValueDef kValues[] = {
    // Car data.
    {"cwg", U, 1450}, {"cda", U, 624},
    // ALS and AUX PWM.
    {"atp", S, 5}, {"arp", U, 2500}, {"awt", S, 70}, {"aex", U, 950}, {"ati", U, 3000},
    {"ain", S, 20}, {"aig", S, 30}, {"aid", U, 60}, {"apl", U, 0}, {"apf", U, 50},
    {"al2", U, 0}, {"af2", U, 50},
    // Values the program stores without counting them.
    {"icr", S, 30}, {"gcr", U, 10}, {"lfh", U, 123}, {"lfm", U, 45}, {"lfs", U, 6},
    {"ktl", U, 40}, {"kti", U, 12}, {"kfr", U, 42}, {"kws", S, 10}, {"kwl", U, 40},
    {"rhi", U, 0}, {"ipm", U, 50}, {"act", U, 80}, {"enl", U, 20}, {"ene", U, 50},
    {"idm", S, -50}, {"rfl", U, 1300}, {"rfh", U, 1800}, {"fct", U, 40}, {"ida", U, 0},
    {"lcr", U, 10}, {"lcs", U, 5}, {"lct", U, 2}, {"lca", U, 20}, {"lls", U, 2},
    {"bcr", U, 10}, {"bcs", U, 5}, {"bct", U, 2}, {"bp1", S, -10}, {"bp2", S, -5},
    {"bp3", S, 0}, {"bp4", S, 0}, {"bp5", S, 0}, {"bp6", S, 0}, {"bts", S, -20},
    {"ivs", U, 5}, {"ivt", U, 2}, {"ima", U, 15}, {"imi", S, -10}, {"kcp", U, 5},
    {"kia", U, 10}, {"itp", U, 2}, {"wlo", U, 65}, {"wtp", U, 80}, {"rsg", U, 2},
    {"ssg", U, 1},
    // Values the program accepts and discards.
    {"lmo", U, 0}, {"ipa", U, 0}, {"gdc", U, 0}, {"acr", U, 0}, {"enr", U, 0},
    // The counted setup values, "ofc" to "spc".
    {"ofc", S, 0}, {"mia", S, 42}, {"mir", S, -10}, {"mrv", U, 700}, {"syo", S, 58},
    {"mal", U, 5000}, {"mil", U, 500}, {"f1f", S, 85}, {"f1o", S, 92}, {"f2f", S, 90},
    {"f2o", S, 98}, {"wio", U, 180}, {"mab", U, 250}, {"obt", U, 1000}, {"mat", S, 105},
    {"mar", U, 3000}, {"abc", U, 0}, {"ibc", U, 0}, {"acb", U, 0}, {"cyn", U, 5},
    {"env", U, 2230}, {"isz", U, 440}, {"iot", U, 8}, {"fpr", U, 30}, {"eld", U, 0},
    {"cth", U, 135}, {"mth", U, 0}, {"str", U, 1}, {"con", U, 4}, {"dwt", U, 30},
    {"igo", U, 0}, {"bso", U, 0}, {"lar", U, 4000}, {"lat", U, 90}, {"lbs", U, 120},
    {"lak", U, 100}, {"lap", U, 150}, {"las", U, 20}, {"trd", U, 30}, {"tri", U, 100},
    {"trb", U, 150}, {"trp", U, 150}, {"trs", U, 20}, {"ga1", U, 10}, {"ga2", U, 18},
    {"ga3", U, 27}, {"ga4", U, 37}, {"ga5", U, 46}, {"ga6", U, 0}, {"tpi", U, 3},
    {"mpi", U, 80}, {"in1", S, 0}, {"in2", S, 0}, {"in3", S, 0}, {"in4", S, 0},
    {"in5", S, 0}, {"sps", U, 1}, {"spc", S, 0},
    // Switch words: closed-loop boost and lambda, knock control, water correction, fan 1,
    // rev limiter, UEGO, idle and warm-up maps; idle valve, WOT and acc maps, fuel cut,
    // boost valve, post-start map; sensor filter and all five cylinders.
    {"sws", Form::Plain, 29401}, {"sw2", Form::Plain, 4693}, {"sw3", Form::Plain, 8064},
};

// The internal-MAP-sensor option travels both as "bso" and as bit 3 of "sw2".
constexpr int32_t kInternalMapSensorBit = 1 << 3;

// The cell count fixes the length of the stored vector, which later bounds checks rely on. The
// initial value comes from a plain function pointer, so the lambdas in the rows cannot capture
// anything.
struct TableDef {
  const char* tag;
  int cells;
  int32_t (*initial)(int index);
};

// Map cell index = load index x 18 + rpm index.
int LoadIndex(int i) { return i / 18; }
// Cell 116 is load 6, rpm 8, so "inj" starts there at 35 + 66 + 16 = 117. In an 18-cell curve the
// load index stays 0 and the rpm index is the cell index itself.
int RpmIndex(int i) { return i % 18; }

// Maps, curves and the MAF curve in full-read order; read-only records last.
const TableDef kTables[] = {
    {"inj", 216, [](int i) { return 35 + LoadIndex(i) * 11 + RpmIndex(i) * 2; }},
    {"ign", 216, [](int i) { return 34 - LoadIndex(i) * 2 + RpmIndex(i) / 3; }},
    {"pwm", 216, [](int i) { return LoadIndex(i) < 4 ? 0 : 40 + LoadIndex(i) * 12; }},
    {"apw", 216, [](int i) { return LoadIndex(i) * 5; }},
    {"ap2", 216, [](int) { return 0; }},
    {"lab", 216, [](int i) { return LoadIndex(i) < 6 ? 147 : 147 - (LoadIndex(i) - 5) * 5; }},
    {"btp", 72,
     [](int i) { return 100 + LoadIndex(i) * 20 + std::min(RpmIndex(i), 10) * 5; }},
    {"wci", 18, [](int i) { return 30 - i * 2; }},
    {"exi", 18, [](int i) { return i < 10 ? 0 : (i - 9) * 2; }},
    {"wcg", 18, [](int i) { return i < 5 ? 5 - i : 0; }},
    {"bcg", 18, [](int i) { return -(i / 2); }},
    {"wcb", 18, [](int i) { return i < 6 ? -(6 - i) * 5 : 0; }},
    {"abt", 18, [](int i) { return i > 10 ? -(i - 10) * 3 : 0; }},
    {"acg", 18, [](int i) { return i > 12 ? -(i - 12) : 0; }},
    {"acc", 5, [](int i) { return 5 + i * 5; }},
    {"acx", 5, [](int i) { return 50 + i * 30; }},
    {"acm", 5, [](int i) { return 10 + i * 5; }},
    {"acs", 5, [](int i) { return 20 + i * 30; }},
    {"ini", 10, [](int i) { return 60 - i * 3; }},
    {"igi", 10, [](int i) { return 12 + i / 2; }},
    {"ilm", 10, [](int) { return 147; }},
    {"inw", 12, [](int i) { return 80 - i * 7; }},
    {"idr", 12, [](int i) { return 130 - i * 4; }},  // tens of rpm: 1300 down to 860
    {"aco", 12, [](int i) { return 100 - i * 8; }},
    {"idp", 12, [](int i) { return 120 - i * 5; }},
    {"ips", 12, [](int i) { return 40 - i * 3; }},
    {"jwt", 16, [](int i) { return 100 + i * 2; }},
    {"gwt", 16, [](int i) { return 15 + i; }},
    {"iem", 16, [](int i) { return 270 + i * 10; }},
    {"ldc", 10, [](int i) { return 900 + i * 370; }},
    // Read-only records that the ECU learns and reports.
    {"ilv", 216, [](int i) { return (LoadIndex(i) - 6) * 3 + RpmIndex(i) % 5 - 2; }},
    {"lvm", 216, [](int i) { return 140 + (i * 7) % 15; }},
    {"ivc", 216, [](int i) { return (i * 13) % 9 - 4; }},
    {"ili", 10, [](int i) { return i - 5; }},
    {"lim", 10, [](int i) { return 145 + i % 3; }},
    {"iic", 10, [](int i) { return i % 5 - 2; }},
};

// Two values that travel together in one line; PairLine and Apply both depend on the first one
// standing before the second.
struct PairDef {
  const char* tag;
  int32_t first;
  int32_t second;
};

const PairDef kPairs[] = {
    {"wc1", 20, 3000}, {"wc2", 100, 800},  {"ac1", 20, 3000}, {"ac2", 100, 800},
    {"bc1", 0, 1500},  {"bc2", 150, 4500}, {"ec1", 20, 20},   {"ec2", 950, 4500},
    {"tc1", 0, 500},   {"tc2", 100, 4500}, {"it1", 20, 3000}, {"it2", 100, 800},
    {"at1", 100, 500}, {"at2", 250, 4500},
};

struct TextDef {
  const char* tag;
  const char* initial;
};

// These rows follow the firmware and serial number lines in a full read, ahead of the scalars.
const TextDef kTexts[] = {
    {"cad", "Audi S2 Coupe"},
    {"mad", "S2_ABY.map"},
    {"mda", "16.12.2024"},
    {"mti", "14:30:00"},
};

constexpr const char* kDefaultFirmware = "K29  ABY V3.0";
// Goes out as two halves, 4200 and 1234; see SerialNumberLine.
constexpr int32_t kDefaultSerialNumber = 42001234;

// Gives null for a tag that is no scalar. The pointer refers to the constant table, so it stays
// valid after Reset.
const ValueDef* FindValueDef(std::string_view tag) {
  for (const auto& d : kValues)
    if (tag == d.tag) return &d;
  return nullptr;
}

}  // namespace

SimCalibration::SimCalibration() { Reset(); }

void SimCalibration::Reset() {
  values_.clear();
  tables_.clear();
  pairs_.clear();
  texts_.clear();
  // Drops characters of a text whose closing line has not come, so they cannot turn up in a text
  // sent after the reset.
  pendingTexts_.clear();
  // Written straight into the map, without the coupling in SetValue, so the initial "bso" and bit
  // 3 of "sw2" must already agree in the table: 0, and 4693 with that bit clear.
  for (const auto& d : kValues) values_[d.tag] = d.initial;
  for (const auto& d : kTables) {
    std::vector<int32_t> cells(d.cells);
    for (int i = 0; i < d.cells; ++i) cells[i] = d.initial(i);
    tables_[d.tag] = std::move(cells);
  }
  for (const auto& d : kPairs) pairs_[d.tag] = {d.first, d.second};
  for (const auto& d : kTexts) texts_[d.tag] = d.initial;
  firmware_ = kDefaultFirmware;
  serialNumber_ = kDefaultSerialNumber;
}

bool SimCalibration::HasValue(std::string_view tag) const {
  return values_.find(tag) != values_.end();
}

// An unknown tag reads as 0, the same as a stored 0; HasValue tells them apart.
int32_t SimCalibration::Value(std::string_view tag) const {
  auto it = values_.find(tag);
  return it == values_.end() ? 0 : it->second;
}

// Returns false and changes nothing for an unknown tag. The value is stored as given, without a
// range check.
bool SimCalibration::SetValue(std::string_view tag, int32_t value) {
  auto it = values_.find(tag);
  if (it == values_.end()) return false;
  it->second = value;
  // Keep the two carriers of the internal-MAP-sensor option in step.
  if (tag == "bso") {
    // The lookup is used unchecked because Reset loads both tags from kValues and nothing removes
    // them; dropping either row would break this.
    int32_t& word = values_.find("sw2")->second;
    // With the initial word, "bso" 1 turns 4693 into 4701 and "bso" 0 turns it back. The other
    // switches in the word keep their bits.
    word = value == 1 ? (word | kInternalMapSensorBit) : (word & ~kInternalMapSensorBit);
  } else if (tag == "sw2") {
    // Sets the partner directly, so a whole new switch word also decides what a later "bso" line
    // reports.
    values_.find("bso")->second = (value & kInternalMapSensorBit) ? 1 : 0;
  }
  return true;
}

bool SimCalibration::HasTable(std::string_view tag) const {
  return tables_.find(tag) != tables_.end();
}

int SimCalibration::CellCount(std::string_view tag) const {
  auto it = tables_.find(tag);
  return it == tables_.end() ? 0 : static_cast<int>(it->second.size());
}

// Gives 0 for an unknown tag or an index outside the table, so CellLine still yields a line in
// those cases.
int32_t SimCalibration::Cell(std::string_view tag, int index) const {
  auto it = tables_.find(tag);
  if (it == tables_.end() || index < 0 || index >= static_cast<int>(it->second.size())) return 0;
  return it->second[index];
}

// Refuses an index outside the table instead of growing it: the line count of a full read rests on
// the fixed sizes.
bool SimCalibration::SetCell(std::string_view tag, int index, int32_t value) {
  auto it = tables_.find(tag);
  if (it == tables_.end() || index < 0 || index >= static_cast<int>(it->second.size()))
    return false;
  it->second[index] = value;
  return true;
}

// Returns a copy, so changing the result leaves the calibration as it was.
std::vector<int32_t> SimCalibration::Cells(std::string_view tag) const {
  auto it = tables_.find(tag);
  return it == tables_.end() ? std::vector<int32_t>{} : it->second;
}

bool SimCalibration::HasPair(std::string_view tag) const {
  return pairs_.find(tag) != pairs_.end();
}

std::pair<int32_t, int32_t> SimCalibration::Pair(std::string_view tag) const {
  auto it = pairs_.find(tag);
  return it == pairs_.end() ? std::pair<int32_t, int32_t>{0, 0} : it->second;
}

bool SimCalibration::SetPair(std::string_view tag, int32_t first, int32_t second) {
  auto it = pairs_.find(tag);
  if (it == pairs_.end()) return false;
  it->second = {first, second};
  return true;
}

bool SimCalibration::HasText(std::string_view tag) const {
  return texts_.find(tag) != texts_.end();
}

std::string SimCalibration::Text(std::string_view tag) const {
  auto it = texts_.find(tag);
  return it == texts_.end() ? std::string{} : it->second;
}

// Replaces the text at once and leaves characters collected by Apply alone; a closing line that
// comes later still overwrites this text.
bool SimCalibration::SetText(std::string_view tag, std::string text) {
  auto it = texts_.find(tag);
  if (it == texts_.end()) return false;
  it->second = std::move(text);
  return true;
}

// An unknown tag gives an empty string. A switch word leaves the switch by its break and is
// written without sign or padding, so 8064 in "sw3" becomes "sw38064".
std::string SimCalibration::ValueLine(std::string_view tag) const {
  const ValueDef* def = FindValueDef(tag);
  if (!def) return {};
  const int32_t v = Value(tag);
  switch (def->form) {
    case Form::Signed:
      return std::string(tag) + SignedValue(v);
    case Form::Unsigned:
      return std::string(tag) + UnsignedValue(v);
    case Form::Plain:
      break;
  }
  return std::string(tag) + std::to_string(v);
}

std::string SimCalibration::CellLine(std::string_view tag, int index) const {
  // Exactly ten characters: tag, three-digit index, four-character value.
  return std::string(tag) + IndexField(index) + FixedField(Cell(tag, index), 4);
}

std::string SimCalibration::PairLine(std::string_view tag) const {
  const auto [first, second] = Pair(tag);
  return std::string(tag) + FixedField(first, 4) + FixedField(second, 4);
}

std::string SimCalibration::TextLine(std::string_view tag) const {
  // The ECU returns a whole text in one line.
  return std::string(tag) + Text(tag);
}

std::string SimCalibration::FirmwareLine() const { return "Firmware " + firmware_; }

std::string SimCalibration::SerialNumberLine() const {
  // A negative number would leave a minus sign in both the quotient and the remainder below, so it
  // is sent as 0.
  const int32_t v = serialNumber_ < 0 ? 0 : serialNumber_;
  return "sno" + FixedField(v / 10000, 4) + FixedField(v % 10000, 4);
}

// Walks the constant tables rather than the maps, because the order of the lines is the order of
// the rows.
std::vector<std::string> SimCalibration::FullReadLines() const {
  std::vector<std::string> lines;
  lines.reserve(FullReadLineCount());
  lines.push_back(FirmwareLine());
  lines.push_back(SerialNumberLine());
  for (const auto& d : kTexts) lines.push_back(TextLine(d.tag));
  for (const auto& d : kValues) lines.push_back(ValueLine(d.tag));
  for (const auto& d : kPairs) lines.push_back(PairLine(d.tag));
  for (const auto& d : kTables)
    for (int i = 0; i < d.cells; ++i) lines.push_back(CellLine(d.tag, i));
  return lines;
}

// Needs no object, since the count depends on the tables alone. The 2 stands for the firmware and
// serial number lines; a table adds one line per cell, so a 216-cell map adds 216.
size_t SimCalibration::FullReadLineCount() {
  size_t n = 2 + std::size(kTexts) + std::size(kValues) + std::size(kPairs);
  for (const auto& d : kTables) n += d.cells;
  return n;
}

// Looks the tag up among tables, pairs, texts and scalars in turn, and the result names the kind
// of line taken. None means that no stored value changed. The shortest line considered is a tag
// and one more character.
Applied SimCalibration::Apply(std::string_view line) {
  if (line.size() < 4) return Applied::None;
  const std::string_view tag = line.substr(0, 3);
  const std::string_view rest = line.substr(3);

  if (auto it = tables_.find(tag); it != tables_.end()) {
    // Tag, three-digit index, value ("inj037+105", "ldc0000500").
    if (rest.size() < 4 || !AllDigits(rest.substr(0, 3))) return Applied::None;
    // The digits check above rules out a sign, so only the upper bound is left to test.
    // "inj037+105" gives index 37 and the value text "+105"; index 005 is refused for "acc", whose
    // five cells end at 4.
    const int index = ReadNumber(rest.substr(0, 3));
    if (index >= static_cast<int>(it->second.size())) return Applied::None;
    it->second[index] = ReadNumber(rest.substr(3));
    return Applied::Cell;
  }
  if (auto it = pairs_.find(tag); it != pairs_.end()) {
    // Tag and two values of at least four digits each; the second is the last four.
    if (rest.size() < 8) return Applied::None;
    // Splitting from the end lets the first value grow: "00203000" gives 20 and 3000, "100003000"
    // gives 10000 and 3000.
    it->second = {ReadNumber(rest.substr(0, rest.size() - 4)),
                  ReadNumber(rest.substr(rest.size() - 4))};
    return Applied::Pair;
  }
  if (texts_.find(tag) != texts_.end()) {
    // One character per line: tag, position (three digits), the character; the closing
    // line carries the length and no character.
    std::string& pending = pendingTexts_[std::string(tag)];
    // The length of the rest separates the two kinds of line, even when the character is a digit:
    // "cad004" closes a text of length 4, while "cad0047" puts a 7 at position 4.
    if (rest.size() == 3 && AllDigits(rest)) {
      const int length = ReadNumber(rest);
      // The announced length wins over what was collected: surplus characters are cut and missing
      // ones become spaces. Length 000 stores an empty text.
      pending.resize(length, ' ');
      // Until this line Text still returns the old text, so a half-sent one is not visible.
      texts_[std::string(tag)] = pending;
      pending.clear();
      return Applied::TextEnd;
    }
    if (rest.size() < 4) return Applied::None;
    const std::string_view position = rest.substr(0, rest.size() - 1);
    if (!AllDigits(position)) return Applied::None;
    const int p = ReadNumber(position);
    // Checked before the resize below, which keeps the buffer to at most 4097 characters.
    if (p > 4096) return Applied::None;
    // Characters may come in any order: position 3 arriving first makes a buffer of four with
    // three spaces in front, and a repeated position overwrites.
    if (static_cast<int>(pending.size()) <= p) pending.resize(p + 1, ' ');
    pending[p] = rest.back();
    return Applied::TextChar;
  }
  if (HasValue(tag)) {
    const bool isSwitchWord = tag == "sws" || tag == "sw2" || tag == "sw3";
    // Goes through SetValue, not straight to the map, so that a "bso" or "sw2" line also updates
    // its partner.
    SetValue(tag, ReadNumber(rest));
    return isSwitchWord ? Applied::SwitchWord : Applied::Value;
  }
  // Firmware and serial number lines end here too, as their tags are in none of the maps.
  return Applied::None;
}

// Like the three lists below, gives the tags in row order, which is their order in a full read.
std::vector<std::string> SimCalibration::ValueTags() {
  std::vector<std::string> tags;
  for (const auto& d : kValues) tags.emplace_back(d.tag);
  return tags;
}

std::vector<std::string> SimCalibration::TableTags() {
  std::vector<std::string> tags;
  for (const auto& d : kTables) tags.emplace_back(d.tag);
  return tags;
}

std::vector<std::string> SimCalibration::PairTags() {
  std::vector<std::string> tags;
  for (const auto& d : kPairs) tags.emplace_back(d.tag);
  return tags;
}

std::vector<std::string> SimCalibration::TextTags() {
  std::vector<std::string> tags;
  for (const auto& d : kTexts) tags.emplace_back(d.tag);
  return tags;
}

}  // namespace ecusim
