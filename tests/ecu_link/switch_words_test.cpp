// The SwitchWords: the bit table, packing and unpacking, and the three senders.
#include "ecu_link/switch_words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/calibration.h"
#include "ecu_link/link_state.h"
#include "ecu_link/serial_port.h"
#include "support/pty_fixture.h"
#include "tuning/tuning_state.h"

namespace k29 {
namespace {

// Checks how on/off flags travel in three integer switch words, working on the real global flags
// and words. Tests set flags, pack them and compare the words, or load words, unpack them and read
// the flags back. The sender tests go one step further and read the resulting bytes from a
// pseudo-terminal. Because flags and words are shared globals, both fixtures clear the calibration
// before and after each test. This helper takes word numbers from 1, as the tags and the member
// table do.
const SwitchWordRow& Word(int n) { return SwitchWordTable()[static_cast<std::size_t>(n - 1)]; }

// Writes through the table's pointers, so it reaches exactly the flags that packing reads.
// Positions without a flag hold null and must be skipped.
void SetAllFlags(int32_t value) {
  for (const SwitchWordRow& row : SwitchWordTable()) {
    for (const SwitchFlagBit& bit : row.bits) {
      if (bit.flag != nullptr) *bit.flag = value;
    }
  }
}

class SwitchWordsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearCalibration();
    // Zeroed here so that the 1 expected after an unpack can only come from that unpack.
    SwitchFlagsRefresh = 0;
  }
  void TearDown() override { ClearCalibration(); }
};

// The table agrees bit for bit with the flag columns of the Calibration's member table,
// names the right tags and holds 16, 16 and 13 flags.
TEST_F(SwitchWordsTest, TableAgreesWithTheCalibrationMembers) {
  const auto table = SwitchWordTable();
  // Fatal on a mismatch, because the loop below indexes rows 0 to 2.
  ASSERT_EQ(table.size(), 3u);
  const char* tags[] = {"sws", "sw2", "sw3"};
  int32_t* words[] = {&switchWord1, &switchWord2, &switchWord3};
  const int flagCounts[] = {16, 16, 13};
  int total = 0;
  for (int w = 0; w < 3; ++w) {
    const SwitchWordRow& row = table[static_cast<std::size_t>(w)];
    EXPECT_EQ(row.tag, tags[w]);
    EXPECT_EQ(row.word, words[w]);
    int count = 0;
    for (int bit = 0; bit < kSwitchWordBits; ++bit) {
      const SwitchFlagBit& b = row.bits[static_cast<std::size_t>(bit)];
      if (b.flag == nullptr) continue;
      ++count;
      const CalibrationMember* member = FindMemberByName(b.name);
      ASSERT_NE(member, nullptr) << b.name;
      EXPECT_EQ(member->kind, MemberKind::Flag) << b.name;
      // Compares addresses, not values: table and member must share one variable, or a loaded
      // setting would never reach its bit.
      EXPECT_EQ(member->intValue, b.flag) << b.name;
      // Members number the words from 1, while w counts from 0.
      EXPECT_EQ(member->switchWord, w + 1) << b.name;
      EXPECT_EQ(member->bit, bit) << b.name;
    }
    EXPECT_EQ(count, flagCounts[w]) << tags[w];
    // The flags fill the low bits without a gap.
    for (int bit = 0; bit < kSwitchWordBits; ++bit) {
      EXPECT_EQ(row.bits[static_cast<std::size_t>(bit)].flag != nullptr, bit < flagCounts[w]);
    }
    total += count;
  }
  EXPECT_EQ(total, 45);
}

TEST_F(SwitchWordsTest, SelectedBitsSitWhereTheTableSays) {
  struct Case {
    int word;
    int bit;
    int32_t* flag;
  };
  const Case cases[] = {
      {1, 0, &boostClosedLoopOn}, {1, 10, &waterInjectionOn}, {1, 12, &uegoLambdaSensor},
      {1, 15, &launchControlOn},  {2, 3, &internalMapSensor}, {2, 8, &switch2Bit8},
      {2, 11, &airCorrMapOn},     {2, 15, &aux1PwmInvert},    {3, 0, &revLimiterSoft},
      {3, 1, &aux2PwmInvert},     {3, 12, &cylinder5On},
  };
  for (const Case& c : cases) {
    // Clears the previous case's flag, so each word can be compared whole. For {2, 11} word 2 must
    // be 2048 and the other two 0, which also catches a flag wired to two places.
    SetAllFlags(0);
    *c.flag = 1;
    PackSwitchWords();
    const int32_t expected = int32_t{1} << c.bit;
    EXPECT_EQ(switchWord1, c.word == 1 ? expected : 0) << c.word << "/" << c.bit;
    EXPECT_EQ(switchWord2, c.word == 2 ? expected : 0) << c.word << "/" << c.bit;
    EXPECT_EQ(switchWord3, c.word == 3 ? expected : 0) << c.word << "/" << c.bit;
  }
}

TEST_F(SwitchWordsTest, AllOffAndAllOnGiveTheFullWords) {
  SetAllFlags(0);
  PackSwitchWords();
  EXPECT_EQ(switchWord1, 0);
  EXPECT_EQ(switchWord2, 0);
  EXPECT_EQ(switchWord3, 0);
  SetAllFlags(1);
  PackSwitchWords();
  EXPECT_EQ(switchWord1, 65535);
  EXPECT_EQ(switchWord2, 65535);
  // Sixteen flags give 2^16 - 1 = 65535, thirteen give 2^13 - 1 = 8191.
  EXPECT_EQ(switchWord3, 8191);
}

// Only exactly 1 counts as on.
TEST_F(SwitchWordsTest, FlagsOtherThanExactlyOneAreOff) {
  // All of these are nonzero, several have bit 0 set, and 0x10001 cut to 16 bits would be 1. A
  // test for nonzero, for the low bit or on a narrowed value would therefore fail here.
  for (const int32_t value : {2, -1, 0x10001, 255, INT32_MIN, INT32_MAX}) {
    SetAllFlags(value);
    PackSwitchWords();
    EXPECT_EQ(switchWord1, 0) << value;
    EXPECT_EQ(switchWord2, 0) << value;
    EXPECT_EQ(switchWord3, 0) << value;
  }
  // A flag that holds 2 becomes 0 at the next unpack.
  SetAllFlags(1);
  idleMapOn = 2;
  PackSwitchWords();
  // Only bit 13 is missing: 65535 - 8192 = 57343.
  EXPECT_EQ(switchWord1, 65535 - (1 << 13));
  UnpackSwitchWords();
  EXPECT_EQ(idleMapOn, 0);
  EXPECT_EQ(warmupMapOn, 1);
}

TEST_F(SwitchWordsTest, UnpackSetsEveryFlagAndAsksForARefresh) {
  // 7 is neither result of an unpack, so a flag that was skipped would still show 7.
  SetAllFlags(7);
  switchWord1 = 4101;  // bits 0, 2, 12
  switchWord2 = 0;
  switchWord3 = 1 << 12;
  UnpackSwitchWords();
  EXPECT_EQ(SwitchFlagsRefresh, 1);
  EXPECT_EQ(boostClosedLoopOn, 1);
  EXPECT_EQ(boostCorrMapOn, 0);
  EXPECT_EQ(boostMaxCheckOn, 1);
  EXPECT_EQ(uegoLambdaSensor, 1);
  EXPECT_EQ(launchControlOn, 0);
  EXPECT_EQ(idleValveOn, 0);
  EXPECT_EQ(aux1PwmInvert, 0);
  EXPECT_EQ(cylinder5On, 1);
  EXPECT_EQ(revLimiterSoft, 0);
}

// Bits 13..15 of "sw3" carry no flag: they change nothing and the next pack clears them.
TEST_F(SwitchWordsTest, UnusedBitsOfTheThirdWordAreDropped) {
  SetAllFlags(0);
  cylinder2On = 1;
  // The word is 57344 + 512 = 57856; only the 512, bit 9, belongs to a flag.
  switchWord3 = (1 << 13) | (1 << 14) | (1 << 15) | (1 << 9);
  UnpackSwitchWords();
  for (const SwitchFlagBit& b : Word(3).bits) {
    if (b.flag == nullptr) continue;
    EXPECT_EQ(*b.flag, b.flag == &cylinder2On ? 1 : 0) << b.name;
  }
  PackSwitchWords();
  EXPECT_EQ(switchWord3, 1 << 9);
}

// Bits above 15 of any word are ignored the same way.
TEST_F(SwitchWordsTest, RoundTripKeepsTheFlagBits) {
  const int32_t words[] = {0, 1, 4101, 0x5555, 0xAAAA, 0xFFFF, 0x12345, -1, INT32_MIN};
  for (int w = 1; w <= 3; ++w) {
    // The mask keeps the bits that have flags. For 0x12345 words 1 and 2 give back 0x2345, word 3
    // gives 0x0345; -1 gives 65535 or 8191.
    const int32_t mask = w == 3 ? 0x1FFF : 0xFFFF;
    for (const int32_t word : words) {
      UnpackSwitchWord(Word(w), word);
      EXPECT_EQ(PackedSwitchWord(Word(w)), word & mask) << w << ": " << word;
    }
  }
}

TEST(SwitchWordLine, PlainDecimalWithLineEnd) {
  EXPECT_EQ(FormatSwitchWordLine("sws", 0), "sws0\n\r");
  EXPECT_EQ(FormatSwitchWordLine("sws", 4101), "sws4101\n\r");
  // No separator stands between tag and value: the tag is the first three characters, so this
  // reads as "sw3" and 8191. The line ends in LF CR, in that order.
  EXPECT_EQ(FormatSwitchWordLine("sw3", 8191), "sw38191\n\r");
  EXPECT_EQ(FormatSwitchWordLine("sw2", 65535), "sw265535\n\r");
}

class SwitchWordSenderTest : public test::PtyTest {
 protected:
  void SetUp() override {
    test::PtyTest::SetUp();
    ClearCalibration();
    ComPortNumber = 1;
    EcuBaudRate = 115200;
    ASSERT_EQ(OpenEcuPort(), 1);
    // Empties the terminal, so the first bytes read later belong to the first sender.
    pty.Drain();
  }
  void TearDown() override {
    SerialClose(EcuPortHandle);
    ClearCalibration();
  }
};

// Each sender rebuilds only its own word, writes its line and the run of 13 CR bytes,
// and counts one line.
TEST_F(SwitchWordSenderTest, EachSenderSendsItsOwnWord) {
  struct Case {
    void (*send)();
    std::vector<int32_t*> on;
    std::string line;
  };
  const Case cases[] = {
      {SendSwitchWord1, {&boostClosedLoopOn, &boostMaxCheckOn, &uegoLambdaSensor}, "sws4101"},
      {SendSwitchWord1, {}, "sws0"},
      {SendSwitchWord2, {&idleValveOn, &aux1PwmInvert}, "sw232769"},
      {SendSwitchWord3,
       {&revLimiterSoft, &aux2PwmInvert, &tractionControlOn, &idleSwitchOn, &automaticGear,
        &safetyFunctionOn, &acOn, &sensorFilterOn, &cylinder1On, &cylinder2On, &cylinder3On,
        &cylinder4On, &cylinder5On},
       "sw38191"},
  };
  for (const Case& c : cases) {
    SetAllFlags(0);
    for (int32_t* flag : c.on) *flag = 1;
    // No case expects 777, so a word still holding it was not rebuilt, and the sent word must come
    // from the flags.
    switchWord1 = switchWord2 = switchWord3 = 777;  // stale words
    ProgressCount = 10;
    c.send();
    const std::string expected = c.line + "\n\r" + std::string(13, '\r');
    EXPECT_EQ(pty.ReadExactly(expected.size(), 2000), expected);
    EXPECT_EQ(ProgressCount, 11) << c.line;
    // The third character names the word: 's' stands for word 1, '2' and '3' for themselves.
    const int sent = c.line[2] == 's' ? 1 : c.line[2] - '0';
    int32_t* words[] = {&switchWord1, &switchWord2, &switchWord3};
    for (int w = 1; w <= 3; ++w) {
      if (w == sent) {
        EXPECT_EQ(std::to_string(*words[w - 1]), c.line.substr(3)) << c.line;
      } else {
        EXPECT_EQ(*words[w - 1], 777) << c.line << " touched word " << w;
      }
    }
  }
  // Catches surplus bytes after the last case, such as a second run or another word's line.
  EXPECT_EQ(pty.ReadFor(50), "");
}

}  // namespace
}  // namespace k29
