/*
 * Converts option flags to and from three 16-bit words and sends a word as a text line.
 * kSwitchWords drives both directions, so a flag's position in its row is its bit number on the
 * line. Sending rebuilds the word from the flags first, so words loaded from elsewhere must go
 * through UnpackSwitchWords before anything packs again, or their values are lost.
 */
#include "ecu_link/switch_words.h"

#include "core/calibration.h"
#include "ecu_link/link_state.h"
#include "ecu_link/senders.h"
#include "tuning/tuning_state.h"

namespace k29 {

namespace {

// Name and address of a flag.
#define K29_B(flag) SwitchFlagBit{#flag, &flag}

// Which flag sits in which bit; bits 13..15 of "sw3" carry none.
const SwitchWordRow kSwitchWords[kSwitchWordCount] = {
    {"sws",
     &switchWord1,
     {K29_B(boostClosedLoopOn), K29_B(boostCorrMapOn), K29_B(boostMaxCheckOn),
      K29_B(lambdaClosedLoopOn), K29_B(knockControlOn), K29_B(exhaustCorrMapOn),
      K29_B(waterCorrMapOn), K29_B(fan1ControlOn), K29_B(fan2ControlOn), K29_B(revLimiterOn),
      K29_B(waterInjectionOn), K29_B(maxWaterTempOn), K29_B(uegoLambdaSensor), K29_B(idleMapOn),
      K29_B(warmupMapOn), K29_B(launchControlOn)}},
    {"sw2",
     &switchWord2,
     {K29_B(idleValveOn), K29_B(idleValveInvert), K29_B(wotMapOn), K29_B(internalMapSensor),
      K29_B(accMapOn), K29_B(coldAccMapOn), K29_B(fuelCutOn), K29_B(lambdaMapOn),
      K29_B(switch2Bit8), K29_B(boostValveOn), K29_B(boostValveInvert), K29_B(airCorrMapOn),
      K29_B(postStartMapOn), K29_B(lambdaLearnOn), K29_B(alsOn), K29_B(aux1PwmInvert)}},
    {"sw3",
     &switchWord3,
     {K29_B(revLimiterSoft), K29_B(aux2PwmInvert), K29_B(tractionControlOn), K29_B(idleSwitchOn),
      K29_B(automaticGear), K29_B(safetyFunctionOn), K29_B(acOn), K29_B(sensorFilterOn),
      K29_B(cylinder1On), K29_B(cylinder2On), K29_B(cylinder3On), K29_B(cylinder4On),
      K29_B(cylinder5On), SwitchFlagBit{}, SwitchFlagBit{}, SwitchFlagBit{}}},
};

#undef K29_B

// The rebuilt word is stored before the line is made from it, so the global and the sent number
// agree. ProgressCount goes up without asking whether the write succeeded.
void SendSwitchWord(const SwitchWordRow& row) {
  *row.word = PackedSwitchWord(row);
  SendLineWithRun(FormatSwitchWordLine(row.tag, *row.word));
  ++ProgressCount;
}

}  // namespace

std::span<const SwitchWordRow> SwitchWordTable() { return kSwitchWords; }

int32_t PackedSwitchWord(const SwitchWordRow& row) {
  int32_t word = 0;
  for (int bit = 0; bit < kSwitchWordBits; ++bit) {
    const int32_t* flag = row.bits[static_cast<std::size_t>(bit)].flag;
    // In the "sws" row, flags on at bits 0, 2 and 12 give 1 + 4 + 4096 = 4101.
    if (flag != nullptr && *flag == 1) word |= int32_t{1} << bit;
  }
  return word;
}

// Bits 16 and up are ignored, and the refresh request is left to UnpackSwitchWords.
void UnpackSwitchWord(const SwitchWordRow& row, int32_t word) {
  const uint32_t bits = static_cast<uint32_t>(word);
  for (int bit = 0; bit < kSwitchWordBits; ++bit) {
    int32_t* flag = row.bits[static_cast<std::size_t>(bit)].flag;
    if (flag != nullptr) *flag = ((bits >> bit) & 1u) != 0 ? 1 : 0;
  }
}

void PackSwitchWords() {
  // Bits without a flag do not survive a round trip: an "sw3" word of 8193 (bits 13 and 0) unpacks
  // to revLimiterSoft = 1 and packs back to 1.
  for (const SwitchWordRow& row : kSwitchWords) *row.word = PackedSwitchWord(row);
}

void UnpackSwitchWords() {
  for (const SwitchWordRow& row : kSwitchWords) UnpackSwitchWord(row, *row.word);
  SwitchFlagsRefresh = 1;
}

std::string FormatSwitchWordLine(std::string_view tag, int32_t word) {
  std::string line(tag);
  line += std::to_string(word);
  line += EcuLineEnd;
  return line;
}

// The indexes here rely on the row order of kSwitchWords.
void SendSwitchWord1() { SendSwitchWord(kSwitchWords[0]); }
void SendSwitchWord2() { SendSwitchWord(kSwitchWords[1]); }
void SendSwitchWord3() { SendSwitchWord(kSwitchWords[2]); }

}  // namespace k29
