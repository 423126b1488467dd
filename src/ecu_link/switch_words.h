// The three SwitchWords in which the 45 option flags travel to and from the ECU and
// into the MAP file and usb.map: switchWord1 ("sws", 16 flags), switchWord2 ("sw2",
// 16 flags) and switchWord3 ("sw3", 13 flags). Bit n set (value 2^n) means the flag of
// that bit is on.
//
// Packing counts a flag as on only when it holds exactly 1 (2 or -1 count as off), and
// leaves every bit without a flag at 0. Unpacking sets each flag to 1 or 0 from its bit
// and ignores the bits without a flag.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace k29 {

inline constexpr int kSwitchWordCount = 3;
inline constexpr int kSwitchWordBits = 16;

// The flag of one bit: its member name and address (nullptr: the bit carries no flag).
struct SwitchFlagBit {
  std::string_view name;
  int32_t* flag = nullptr;
};

// One SwitchWord: its tag, the word, and the flag of every bit from bit 0 up.
struct SwitchWordRow {
  std::string_view tag;
  int32_t* word = nullptr;
  std::array<SwitchFlagBit, kSwitchWordBits> bits{};
};

// The bit table: switchWord1, switchWord2, switchWord3, in that order.
std::span<const SwitchWordRow> SwitchWordTable();

// The word built from the row's flags (flags holding exactly 1 are on); sends nothing
// and stores nothing.
int32_t PackedSwitchWord(const SwitchWordRow& row);
// Sets the row's flags from `word`.
void UnpackSwitchWord(const SwitchWordRow& row, int32_t word);

// Rebuilds all three words from the 45 flags; sends nothing.
void PackSwitchWords();
// Sets all 45 flags from the three words and asks the tuning window to refresh its
// option check boxes (SwitchFlagsRefresh = 1).
void UnpackSwitchWords();

// The SwitchWordLine: tag, the word in plain decimal, LF CR ("sws4101\n\r").
std::string FormatSwitchWordLine(std::string_view tag, int32_t word);

// Each rebuilds only its own word from its flags, sends its SwitchWordLine followed by
// the run of CR bytes and counts one line in ProgressCount.
void SendSwitchWord1();
void SendSwitchWord2();
void SendSwitchWord3();

}  // namespace k29
