// The MAP file: the exact layout, the round trip, the tail gating, the corrupt, missing
// and truncated files with their questions, and saves that fail.
#include "core/map_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/calibration.h"
#include "core/calibration_snapshot.h"
#include "core/map_catalogue.h"
#include "core/program_state.h"
#include "core/settings_file.h"
#include "ecu_link/full_read_backup.h"
#include "ecu_link/serial_port.h"
#include "ecu_link/switch_words.h"
#include "ecu_link/usb_map.h"
#include "platform/test_hooks.h"
#include "platform/ui.h"
#include "support/map_file_tail.h"
#include "support/test_files.h"
#include "support/pty_fixture.h"
#include "tuning/tuning_state.h"

namespace k29 {
namespace {

namespace fs = std::filesystem;

constexpr const char* kTime = "12:34:56";
constexpr const char* kDate = "01.02.2024";
constexpr const char* kCar = "Test car";

using test::ReadBytes;
using test::WriteBytes;

std::string Header(const std::string& time = kTime, const std::string& date = kDate,
                   const std::string& car = kCar, const std::string& title = "K29 MAP File") {
  return title + "\r\n" + time + "\r\n" + date + "\r\n" + car + "\r\n";
}

int32_t ValueAt(const std::string& bytes, std::size_t headerSize, std::size_t index) {
  return DecodeLe32(bytes, headerSize + 4 * index);
}

// Every value of the catalogue, its CompareCopy and its change colours to a known state.
void ResetCatalogue() {
  for (const RecordDescriptor& d : MapCatalogue()) {
    if (d.curve != nullptr) {
      d.curve->values.fill(0);
      d.curve->compareCopy.fill(0);
      d.curve->changeColour.fill(kColourWhite);
    }
    if (d.map != nullptr) {
      d.map->values.fill(0);
      d.map->compareCopy.fill(0);
      d.map->changeColour.fill(kColourWhite);
    }
  }
}

// The 18 flags that have no place of their own and travel only inside the words.
std::vector<int32_t*> FlagsOnlyInWords() {
  return {&waterInjectionOn, &launchControlOn, &switch2Bit8, &alsOn, &aux1PwmInvert,
          &revLimiterSoft, &aux2PwmInvert, &tractionControlOn, &idleSwitchOn, &automaticGear,
          &safetyFunctionOn, &acOn, &sensorFilterOn, &cylinder1On, &cylinder2On, &cylinder3On,
          &cylinder4On, &cylinder5On};
}

// Every cell of every record and every whole-number member gets a value of its own.
// Flags get distinct values too (none of them exactly 1), so a word packs them as off.
void FillDistinct() {
  int32_t recordBase = 100000;
  for (const RecordDescriptor& d : MapCatalogue()) {
    std::span<int32_t> cells = RecordValues(d);
    for (std::size_t i = 0; i < cells.size(); ++i) cells[i] = recordBase + static_cast<int32_t>(i);
    recordBase += 1000;
  }
  int32_t memberValue = 700000;
  for (const CalibrationMember& m : CalibrationMembers()) {
    if (m.kind == MemberKind::Int32 || m.kind == MemberKind::Flag) *m.intValue = memberValue++;
  }
}

class MapFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = test::FreshTempFolder("k29_map_file_");
    plat::test::ResetHooks();
    plat::test::ClearAskedBoxes();
    ClearCalibration();
    ResetCatalogue();
    BaseFolder = dir.string() + "/";
    mapFileFolder = BaseFolder;
    SetMapFileName("test.map");
    currentTimeText = kTime;
    currentDateText = kDate;
    carName = kCar;
    MapChanged = 0;
    SwitchFlagsRefresh = 0;
  }
  void TearDown() override {
    std::error_code ec;
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir, ec);
    ClearCalibration();
    ResetCatalogue();
  }

  fs::path File(const std::string& name = "test.map") const { return dir / name; }

  // A calibration as the program writes it (flags 0 or 1, as the words hold them) with the
  // tail 2, 1, 10, 40, saved as test.map; then memory as at a start without an ECU: nothing
  // of it held, firmware 0. Returns the file.
  std::string SaveWithTailThenStartAfresh() {
    ClearCalibration();
    FillDistinct();
    int n = 0;
    for (const SwitchWordRow& row : SwitchWordTable()) {
      for (const SwitchFlagBit& b : row.bits) {
        if (b.flag != nullptr) *b.flag = (n++ % 3 == 0) ? 1 : 0;
      }
    }
    rpmSensorGain = 2;
    refMarkSensorGain = 1;
    knockWindowStartDeg = 10;
    knockWindowLengthDeg = 40;
    carName = kCar;
    currentTimeText = kTime;
    currentDateText = kDate;
    mapFileFolder = BaseFolder;
    SetMapFileName("test.map");
    EXPECT_TRUE(WriteMapFile());
    ClearCalibration();
    ResetCatalogue();
    mapFileFolder = BaseFolder;
    SetMapFileName("test.map");
    currentTimeText = kTime;
    currentDateText = kDate;
    firmwareVersion = 0;
    return ReadBytes(File());
  }

  // A file with value i = base + i for all 1835 values (or `count` of them).
  std::string NumberedFile(int32_t base, std::size_t count = kMapFileValueCount) const {
    std::string bytes = Header();
    for (std::size_t i = 0; i < count; ++i) AppendLe32(bytes, base + static_cast<int32_t>(i));
    return bytes;
  }

  fs::path dir;
};

// ---- Layout ------------------------------------------------------------------------------------

TEST(CalibrationSnapshotLayout, HasEveryGroupInItsPlace) {
  const auto layout = CalibrationSnapshotLayout();
  ASSERT_EQ(layout.size(), 1831u);
  std::size_t counts[8] = {};
  for (const SnapshotSlot& slot : layout) ++counts[static_cast<int>(slot.kind)];
  EXPECT_EQ(counts[static_cast<int>(SnapshotSlotKind::MapCell)], 1296u + 72u);
  EXPECT_EQ(counts[static_cast<int>(SnapshotSlotKind::CurvePoint)], 126u + 48u + 30u + 60u + 20u);
  EXPECT_EQ(counts[static_cast<int>(SnapshotSlotKind::Flag)], 27u);
  EXPECT_EQ(counts[static_cast<int>(SnapshotSlotKind::SwitchWord)], 3u);
  EXPECT_EQ(counts[static_cast<int>(SnapshotSlotKind::SensorField)], 32u);
  EXPECT_EQ(counts[static_cast<int>(SnapshotSlotKind::FileValue)], 1u);
  // 0, S5, S6, 1794 and the four reserved sensor columns.
  EXPECT_EQ(counts[static_cast<int>(SnapshotSlotKind::Reserved)], 8u);
  EXPECT_EQ(layout[1793].kind, SnapshotSlotKind::FileValue);
  // Every flag slot is an option flag; the other 18 flags travel only in the words.
  for (const SnapshotSlot& slot : layout) {
    if (slot.kind != SnapshotSlotKind::Flag) continue;
    const CalibrationMember* m = FindMemberByName(slot.member);
    ASSERT_NE(m, nullptr) << slot.member;
    EXPECT_EQ(m->kind, MemberKind::Flag) << slot.member;
    for (int32_t* only : FlagsOnlyInWords()) EXPECT_NE(slot.target, only) << slot.member;
  }
}

// The file value goes to 1793 alone; reading hands it back without storing it anywhere.
TEST(CalibrationSnapshotLayout, FileValueIsTheCallersOwn) {
  ClearCalibration();
  ResetCatalogue();
  CalibrationSnapshotValues values{};
  TakeCalibrationSnapshot(values, 31);
  for (std::size_t i = 0; i < values.size(); ++i) EXPECT_EQ(values[i], i == 1793 ? 31 : 0) << i;
  values[1793] = 29;
  EXPECT_EQ(ApplyCalibrationSnapshot(values), 29);
  EXPECT_EQ(firmwareVersion, 0);
}

TEST(CalibrationSnapshotBytes, LittleEndianWhateverTheHost) {
  std::string bytes;
  AppendLe32(bytes, 0x01020304);
  AppendLe32(bytes, -2);
  EXPECT_EQ(bytes, std::string("\x04\x03\x02\x01\xFE\xFF\xFF\xFF", 8));
  EXPECT_EQ(DecodeLe32(bytes, 0), 0x01020304);
  EXPECT_EQ(DecodeLe32(bytes, 4), -2);
}

// Every member gets a value of its own; the file must hold each at its position.
TEST_F(MapFileTest, GoldenLayoutOfAWrittenFile) {
  FillDistinct();
  carName = kCar;
  // Flags without a place of their own: some on, so the words show them.
  for (int32_t* flag : FlagsOnlyInWords()) *flag = 0;
  waterInjectionOn = 1;  // sws bit 10
  launchControlOn = 1;   // sws bit 15
  switch2Bit8 = 1;       // sw2 bit 8
  aux1PwmInvert = 1;     // sw2 bit 15
  revLimiterSoft = 1;    // sw3 bit 0
  cylinder5On = 1;       // sw3 bit 12

  ASSERT_TRUE(WriteMapFile());
  const std::string bytes = ReadBytes(File());
  const std::size_t header = Header().size();
  ASSERT_EQ(bytes.substr(0, header), Header());
  ASSERT_EQ(bytes.size(), header + 7340);
  auto at = [&](std::size_t i) { return ValueAt(bytes, header, i); };

  // The words were packed before writing: flags holding other values than 1 are off.
  EXPECT_EQ(at(1756), (1 << 10) | (1 << 15));
  EXPECT_EQ(at(1757), (1 << 8) | (1 << 15));
  EXPECT_EQ(at(1758), (1 << 0) | (1 << 12));

  struct Slot {
    std::size_t index;
    const int32_t* member;  // nullptr: 0
  };
  const Slot slots[] = {
      {0, nullptr},
      {1, &injectionMap.values[0]},
      {2, &ignitionMap.values[0]},
      {3, &boostPwmMap.values[0]},
      {4, &lambdaTargetMap.values[0]},
      {5, &aux1PwmMap.values[0]},
      {6, &aux2PwmMap.values[0]},
      {7, &injectionMap.values[1]},
      {1291, &injectionMap.values[215]},
      {1296, &aux2PwmMap.values[215]},
      {1297, &boostTpsMap.values[0]},
      {1368, &boostTpsMap.values[71]},
      {1369, &waterTempInjCorrCurve.values[0]},
      {1370, &waterTempIgnCorrCurve.values[0]},
      {1371, &waterTempBoostCorrCurve.values[0]},
      {1372, &exhaustTempInjCorrCurve.values[0]},
      {1373, &boostIgnCorrCurve.values[0]},
      {1374, &airTempIgnCorrCurve.values[0]},
      {1375, &airTempBoostCorrCurve.values[0]},
      {1376, &waterTempInjCorrCurve.values[1]},
      {1494, &airTempBoostCorrCurve.values[17]},
      {1495, &wotInjectionCurve.values[0]},
      {1496, &wotIgnitionCurve.values[0]},
      {1497, &injectionEndCurve.values[0]},
      {1542, &injectionEndCurve.values[15]},
      {1543, &idleInjectionCurve.values[0]},
      {1544, &idleIgnitionCurve.values[0]},
      {1545, &idleLambdaCurve.values[0]},
      {1572, &idleLambdaCurve.values[9]},
      {1573, &warmupCurve.values[0]},
      {1574, &postStartCurve.values[0]},
      {1575, &coldAccCurve.values[0]},
      {1576, &idleRpmCurve.values[0]},
      {1577, &idlePwmCurve.values[0]},
      {1632, &idlePwmCurve.values[11]},
      {1633, &accMinCurve.values[0]},
      {1634, &accMaxCurve.values[0]},
      {1635, &accTimeCurve.values[0]},
      {1636, &accSpeedCurve.values[0]},
      {1652, &accSpeedCurve.values[4]},
      {1793, nullptr},
      {1794, nullptr},
      {1831, &rpmSensorGain},
      {1832, &refMarkSensorGain},
      {1833, &knockWindowStartDeg},
      {1834, &knockWindowLengthDeg},
  };
  for (const Slot& s : slots) {
    EXPECT_EQ(at(s.index), s.member != nullptr ? *s.member : 0) << "value " << s.index;
  }

  // Interleaved groups, cell by cell.
  const MapTable* mainMaps[] = {&injectionMap, &ignitionMap, &boostPwmMap,
                                &lambdaTargetMap, &aux1PwmMap, &aux2PwmMap};
  for (std::size_t c = 0; c < 216; ++c) {
    for (std::size_t k = 0; k < 6; ++k) {
      ASSERT_EQ(at(1 + 6 * c + k), mainMaps[k]->values[c]) << "cell " << c << " map " << k;
    }
  }
  for (std::size_t c = 0; c < 72; ++c) ASSERT_EQ(at(1297 + c), boostTpsMap.values[c]) << c;
  struct CurveGroup {
    std::size_t first;
    std::size_t points;
    std::vector<const CurveTable*> curves;
  };
  const CurveGroup groups[] = {
      {1369, 18, {&waterTempInjCorrCurve, &waterTempIgnCorrCurve, &waterTempBoostCorrCurve,
                  &exhaustTempInjCorrCurve, &boostIgnCorrCurve, &airTempIgnCorrCurve,
                  &airTempBoostCorrCurve}},
      {1495, 16, {&wotInjectionCurve, &wotIgnitionCurve, &injectionEndCurve}},
      {1543, 10, {&idleInjectionCurve, &idleIgnitionCurve, &idleLambdaCurve}},
      {1573, 12, {&warmupCurve, &postStartCurve, &coldAccCurve, &idleRpmCurve, &idlePwmCurve}},
      {1633, 5, {&accMinCurve, &accMaxCurve, &accTimeCurve, &accSpeedCurve}},
  };
  for (const CurveGroup& g : groups) {
    for (std::size_t p = 0; p < g.points; ++p) {
      for (std::size_t k = 0; k < g.curves.size(); ++k) {
        ASSERT_EQ(at(g.first + g.curves.size() * p + k), g.curves[k]->values[p])
            << "group " << g.first << " point " << p << " curve " << k;
      }
    }
  }

  // The scalars S1..S140 (nullptr: reserved).
  const int32_t* scalars[140] = {
      &overallFuelCorrectionPct, &maxIgnitionAdvanceDeg, &maxIgnitionRetardDeg, &revLimitRpm,
      nullptr, nullptr, &syncOffsetDeg, &fan1OffTempC, &fan1OnTempC, &fan2OffTempC,
      &fan2OnTempC, &waterInjectionKpa, &emergencyMaxBoostKpa, &emergencyMaxTempC,
      &emergencyMaxRevRpm, &boostClosedLoopOn, &boostCorrMapOn, &boostMaxCheckOn,
      &lambdaClosedLoopOn, &knockControlOn, &exhaustCorrMapOn, &waterCorrMapOn, &airCorrMapOn,
      &fan1ControlOn, &fan2ControlOn, &revLimiterOn, &waterInjectionKpa, &maxWaterTempOn,
      &wotMapOn, &idleMapOn, &accMapOn, &coldAccMapOn, &warmupMapOn, &postStartMapOn,
      &idleValveOn, &idleValveInvert, &idleCtrlSpeed, &idleCtrlStep, &idleMaxPwm, &idleMinPwm,
      &boostValveOn, &boostValveInvert, &boostCtrlRangePct, &boostCtrlSpeed, &boostCtrlStep,
      &lambdaCtrlSpeed, &lambdaCtrlRangePct, &lambdaMaxStepPct, &lambdaCtrlStartDeg,
      &uegoLambdaSensor, &lambdaMapOn, &lambdaLearnSpeed, &lambdaLearnOn, &crankInjection,
      &crankIgnitionDeg, &wotTpsPct, &wotLoadPct, &ecuValueAct, &ecuValueAcb, &fuelCutOn,
      &decelMaxIgnRetard, &accMaxIgnRetard, &knockGain, &cylinderCount, &engineVolumeCcm,
      &injectorSizeCcm, &injectorOpenTime, &fuelPressure, &engineLoadType, &internalMapSensor,
      &crankTeeth, &missingTeeth, &syncTrigger, &ignitionType, &dwellTime, &maxLoadMv,
      &minLoadMv, &ignitionOffsetDeg, &accEnleanPct, &decelEnrichmentPct, &gearIndex1,
      &gearIndex2, &gearIndex3, &gearIndex4, &gearIndex5, &gearIndex6, &speedSensorPulses,
      &speedSensorCorrPct, &alsMaxTpsPct, &alsMinRpm, &alsMinWaterTempC, &alsMaxExhaustTempC,
      &alsMaxTimeMs, &alsInjectionTime, &alsIgnitionRetardDeg, &alsIdleValvePwm,
      &fuelCutMinWaterTempC, &fuelCutRpmLow, &fuelCutRpmHigh, &aux1PwmFreqHz, &aux1PwmLoad,
      &aux2PwmFreqHz, &aux2PwmLoad, &switchWord1, &switchWord2, &switchWord3, &launchRpm,
      &launchMaxBoostKpa, &launchMinTpsPct, &launchMaxSpeed, &launchMaxPwm, &launchMaxPwmRetard,
      &tractionStartRpmDiff, &tractionMaxIgnRetard, &tractionMinBoostKpa, &tractionMaxPwm,
      &tractionMaxPwmRetard, &overboostTimeMs, &knockGain, &knockFrequency,
      &knockIntegratorTime, &idleTpsPct, &injectorTrim1Pct, &injectorTrim2Pct,
      &injectorTrim3Pct, &injectorTrim4Pct, &injectorTrim5Pct, &idleMapKpa, &acIdlePwmCorr,
      &acInjection, &idleTempPwm, &boostPwmGear1, &boostPwmGear2, &boostPwmGear3,
      &boostPwmGear4, &boostPwmGear5, &boostPwmGear6, &boostPwmTps60, &idleManualPwm,
      &rpmRangeHigh,
  };
  for (std::size_t n = 1; n <= 140; ++n) {
    const int32_t* member = scalars[n - 1];
    EXPECT_EQ(at(1652 + n), member != nullptr ? *member : 0) << "S" << n;
  }
  // Duplicates.
  EXPECT_EQ(at(1679), at(1664));  // S27 = S12
  EXPECT_EQ(at(1771), at(1715));  // S119 = S63

  // The sensor block, field by field: high value, low value, high mV, low mV.
  const MapTable* columns[9] = {&waterSensorCal,       &airSensorCal, &tpsSensorCal,
                                &boostSensorCal,       &intercoolerSensorCal, nullptr,
                                &altitudeSensorCal,    &exhaustSensorCal, &intercoolerSensorCal};
  const int fieldCells[4] = {0, 1, 2, 3};
  for (std::size_t f = 0; f < 4; ++f) {
    for (std::size_t k = 0; k < 9; ++k) {
      const int32_t expected =
          columns[k] != nullptr ? columns[k]->values[static_cast<std::size_t>(fieldCells[f])] : 0;
      EXPECT_EQ(at(1795 + 9 * f + k), expected) << "field " << f << " column " << k;
    }
    EXPECT_EQ(at(1795 + 9 * f + 8), at(1795 + 9 * f + 4));
  }
}

// A file of numbered values read into the members, without the writer: every member
// takes the value of its position, a duplicate the later one, and the flags the bits of
// the words, not their own positions.
TEST_F(MapFileTest, GoldenLayoutOfAReadFile) {
  constexpr int32_t base = 1000000;
  WriteBytes(File(), NumberedFile(base));
  firmwareVersion = 31;
  ReadMapFile();
  EXPECT_TRUE(plat::test::AskedBoxes().empty());
  auto v = [](std::size_t i) { return base + static_cast<int32_t>(i); };
  EXPECT_EQ(injectionMap.values[0], v(1));
  EXPECT_EQ(aux2PwmMap.values[0], v(6));
  EXPECT_EQ(lambdaTargetMap.values[100], v(1 + 600 + 3));
  EXPECT_EQ(boostTpsMap.values[71], v(1368));
  EXPECT_EQ(boostTpsMap.values[72], 0);  // beyond the stored cells
  EXPECT_EQ(waterTempIgnCorrCurve.values[17], v(1369 + 7 * 17 + 1));
  EXPECT_EQ(accSpeedCurve.values[4], v(1652));
  EXPECT_EQ(overallFuelCorrectionPct, v(1653));
  EXPECT_EQ(waterInjectionKpa, v(1679));  // S27 after S12
  EXPECT_EQ(knockGain, v(1771));          // S119 after S63
  EXPECT_EQ(rpmRangeHigh, v(1792));
  EXPECT_EQ(switchWord1, v(1756));
  EXPECT_EQ(switchWord2, v(1757));
  EXPECT_EQ(switchWord3, v(1758));
  EXPECT_EQ(firmwareVersion, 31);  // value 1793 is not taken
  EXPECT_EQ(waterSensorCal.values[kSensorHighValueCell], v(1795));
  EXPECT_EQ(airSensorCal.values[kSensorLowValueCell], v(1795 + 9 + 1));
  EXPECT_EQ(exhaustSensorCal.values[kSensorHighMvCell], v(1795 + 18 + 7));
  EXPECT_EQ(altitudeSensorCal.values[kSensorLowMvCell], v(1795 + 27 + 6));
  EXPECT_EQ(intercoolerSensorCal.values[kSensorLowMvCell], v(1795 + 27 + 8));  // second copy
  EXPECT_EQ(rpmSensorGain, v(1831));
  EXPECT_EQ(refMarkSensorGain, v(1832));
  EXPECT_EQ(knockWindowStartDeg, v(1833));
  EXPECT_EQ(knockWindowLengthDeg, v(1834));
  // Flags come from the words.
  for (const SwitchWordRow& row : SwitchWordTable()) {
    for (int bit = 0; bit < kSwitchWordBits; ++bit) {
      const SwitchFlagBit& b = row.bits[static_cast<std::size_t>(bit)];
      if (b.flag != nullptr) {
        EXPECT_EQ(*b.flag, (*row.word >> bit) & 1) << b.name;
      }
    }
  }
  EXPECT_EQ(SwitchFlagsRefresh, 1);
  EXPECT_EQ(mapTime, kTime);
  EXPECT_EQ(mapDate, kDate);
  EXPECT_EQ(carName, kCar);
}

// ---- Round trip and tail ------------------------------------------------------------------------

TEST_F(MapFileTest, RoundTripAtFirmware31RestoresEveryMember) {
  FillDistinct();
  // Flags that survive a trip are 0 or 1 (the words decide on reading).
  int n = 0;
  for (const SwitchWordRow& row : SwitchWordTable()) {
    for (const SwitchFlagBit& b : row.bits) {
      if (b.flag != nullptr) *b.flag = (n++ % 3 == 0) ? 1 : 0;
    }
  }
  carName = kCar;
  firmwareVersion = 31;
  ASSERT_TRUE(WriteMapFile());

  CalibrationSnapshotValues saved{};
  TakeCalibrationSnapshot(saved, 0);
  ExtendedSetupTailValues savedTail{};
  TakeExtendedSetupTail(savedTail);
  std::vector<int32_t> savedFlags;
  for (const SwitchWordRow& row : SwitchWordTable())
    for (const SwitchFlagBit& b : row.bits)
      if (b.flag != nullptr) savedFlags.push_back(*b.flag);

  // Everything stored is wiped; what the file does not hold is set to marks.
  ClearCalibration();
  ResetCatalogue();
  mapFileFolder = BaseFolder;
  SetMapFileName("test.map");
  firmwareVersion = 31;
  carWeightKg = 1234;
  MafCalibrationCurve[3] = 77;
  ecuSerialNumber = 42;
  injVeCorrMap.values[5] = 9;  // read-only map: not stored
  ReadMapFile();
  EXPECT_TRUE(plat::test::AskedBoxes().empty());

  CalibrationSnapshotValues loaded{};
  TakeCalibrationSnapshot(loaded, 0);
  EXPECT_EQ(loaded, saved);
  ExtendedSetupTailValues loadedTail{};
  TakeExtendedSetupTail(loadedTail);
  EXPECT_EQ(loadedTail, savedTail);
  EXPECT_NE(rpmSensorGain, refMarkSensorGain);
  std::vector<int32_t> loadedFlags;
  for (const SwitchWordRow& row : SwitchWordTable())
    for (const SwitchFlagBit& b : row.bits)
      if (b.flag != nullptr) loadedFlags.push_back(*b.flag);
  EXPECT_EQ(loadedFlags, savedFlags);
  EXPECT_EQ(carName, kCar);
  EXPECT_EQ(mapTime, kTime);
  EXPECT_EQ(mapDate, kDate);
  EXPECT_EQ(carWeightKg, 1234);
  EXPECT_EQ(MafCalibrationCurve[3], 77);
  EXPECT_EQ(ecuSerialNumber, 42);
  EXPECT_EQ(firmwareVersion, 31);
  EXPECT_EQ(injVeCorrMap.values[5], 9);
}

TEST_F(MapFileTest, TailIsReadOnlyAboveFirmware29) {
  rpmSensorGain = 11;
  refMarkSensorGain = 12;
  knockWindowStartDeg = 13;
  knockWindowLengthDeg = 14;
  ASSERT_TRUE(WriteMapFile());
  struct Case {
    int32_t firmware;
    bool tailRead;
  };
  for (const Case c : {Case{0, false}, Case{29, false}, Case{30, true}, Case{31, true}}) {
    rpmSensorGain = refMarkSensorGain = knockWindowStartDeg = knockWindowLengthDeg = -5;
    firmwareVersion = c.firmware;
    ReadMapFile();
    const int32_t expected[4] = {c.tailRead ? 11 : -5, c.tailRead ? 12 : -5, c.tailRead ? 13 : -5,
                                 c.tailRead ? 14 : -5};
    EXPECT_EQ(rpmSensorGain, expected[0]) << c.firmware;
    EXPECT_EQ(refMarkSensorGain, expected[1]) << c.firmware;
    EXPECT_EQ(knockWindowStartDeg, expected[2]) << c.firmware;
    EXPECT_EQ(knockWindowLengthDeg, expected[3]) << c.firmware;
  }
}

// ---- A tail the reader leaves in the file --------------------------------------------------------

using testing::MapFileTail;

// Where two files first differ (npos: nowhere, sizes included).
std::size_t FirstDifference(const std::string& a, const std::string& b) {
  const auto [ia, ib] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  return ia == a.end() && ib == b.end() ? std::string::npos : static_cast<std::size_t>(ia - a.begin());
}

// Started without an ECU (firmware 0), the file is loaded and saved with nothing edited:
// the members keep their values, as the reader leaves them, and the file comes back byte
// for byte but for its time and date lines, its tail 2, 1, 10, 40 with it, save after save.
TEST_F(MapFileTest, ALoadBelowFirmware30AndASaveGiveTheFileBackWithItsTail) {
  const std::string original = SaveWithTailThenStartAfresh();
  ASSERT_EQ(MapFileTail(original), (ExtendedSetupTailValues{2, 1, 10, 40}));
  ReadMapFile();
  EXPECT_EQ(rpmSensorGain, 0);
  EXPECT_EQ(refMarkSensorGain, 0);
  EXPECT_EQ(knockWindowStartDeg, 0);
  EXPECT_EQ(knockWindowLengthDeg, 0);

  currentTimeText = "07:08:09";
  currentDateText = "10.11.2025";
  const std::string expected = Header("07:08:09", "10.11.2025") + original.substr(Header().size());
  for (int save = 1; save <= 2; ++save) {
    SCOPED_TRACE(save);
    ASSERT_TRUE(WriteMapFile());
    const std::string saved = ReadBytes(File());
    EXPECT_EQ(FirstDifference(saved, expected), std::string::npos);
    EXPECT_EQ(MapFileTail(saved), (ExtendedSetupTailValues{2, 1, 10, 40}));
  }
}

// After such a load, each way a tail member or the whole calibration can change, and the
// tail the next save writes: a member that changed as it holds it, the others as the file
// held them; a calibration replaced as a whole takes the file's values with it, even where
// the new values equal the members' old ones.
TEST_F(MapFileTest, AKeptTailValueLastsUntilItsMemberOrTheCalibrationChanges) {
  // test.map again with another tail, loaded as the user loads another file.
  static const auto loadOtherFile = [](std::size_t keptValues, int32_t firmware) {
    std::string bytes = ReadBytes(fs::path(BaseFolder) / "test.map");
    bytes.resize(bytes.size() - 16);
    const int32_t otherTail[4] = {3, 2, -5, 30};
    for (std::size_t i = 0; i < keptValues; ++i) AppendLe32(bytes, otherTail[i]);
    WriteBytes(fs::path(BaseFolder) / "other.map", bytes);
    firmwareVersion = firmware;
    SetMapFileName("other.map");
    ReadMapFile();
  };
  struct Case {
    const char* what;
    void (*change)();
    ExtendedSetupTailValues saved;
  };
  const Case cases[] = {
      {"nothing", [] {}, {2, 1, 10, 40}},
      {"the rpm sensor gain set to 3 (a line from the ECU)", [] { rpmSensorGain = 3; }, {3, 1, 10, 40}},
      {"the window length set to 50, saved, set back to 0 as at the load",
       [] {
         knockWindowLengthDeg = 50;
         ASSERT_TRUE(WriteMapFile());
         knockWindowLengthDeg = 0;
       },
       {2, 1, 10, 0}},
      {"the same calibration saved under another name first",
       [] { ASSERT_TRUE(WriteMapFileNamed(BaseFolder, "copy.map")); }, {2, 1, 10, 40}},
      {"another MAP file loaded at firmware 0", [] { loadOtherFile(4, 0); }, {3, 2, -5, 30}},
      {"another MAP file without a tail loaded", [] { loadOtherFile(0, 0); }, {0, 0, 0, 0}},
      {"another MAP file loaded at firmware 31", [] { loadOtherFile(4, 31); }, {3, 2, -5, 30}},
      {"a full read from the ECU whose tail is what the members held",
       [] {
         BeginFullRead();
         rpmSensorGain = refMarkSensorGain = knockWindowStartDeg = knockWindowLengthDeg = 0;
         CompleteFullRead();
       },
       {0, 0, 0, 0}},
      {"a full read from the ECU given up half-way",
       [] {
         BeginFullRead();
         rpmSensorGain = 3;
         knockWindowLengthDeg = 60;
         AbandonFullRead();
       },
       {2, 1, 10, 40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SaveWithTailThenStartAfresh();
    ReadMapFile();
    c.change();
    ASSERT_TRUE(WriteMapFile());
    EXPECT_EQ(MapFileTail(ReadBytes(MapFilePath())), c.saved);
  }
}

// The words decide over the flags' own positions.
TEST_F(MapFileTest, SwitchWordsOverrideSingleFlags) {
  boostClosedLoopOn = 1;  // S16, sws bit 0
  airCorrMapOn = 0;       // S23, sw2 bit 11
  ASSERT_TRUE(WriteMapFile());
  std::string bytes = ReadBytes(File());
  const std::size_t header = Header().size();
  auto put = [&](std::size_t index, int32_t value) {
    std::string le;
    AppendLe32(le, value);
    bytes.replace(header + 4 * index, 4, le);
  };
  put(1668, 1);        // boostClosedLoopOn on by its own place ...
  put(1756, 0);        // ... but off in its word
  put(1675, 0);        // airCorrMapOn off by its own place ...
  put(1757, 1 << 11);  // ... but on in its word
  WriteBytes(File(), bytes);
  boostClosedLoopOn = 7;
  airCorrMapOn = 7;
  ReadMapFile();
  EXPECT_EQ(boostClosedLoopOn, 0);
  EXPECT_EQ(airCorrMapOn, 1);
}

// Lines may end in CR LF, CR or LF.
TEST_F(MapFileTest, LineEndsOfEveryKindAreAccepted) {
  for (const std::string end : {"\r\n", "\r", "\n"}) {
    std::string bytes = "K29 MAP File" + end + "10:00:00" + end + "02.03.2024" + end + "Car" + end;
    for (std::size_t i = 0; i < kMapFileValueCount; ++i) AppendLe32(bytes, 5);
    WriteBytes(File(), bytes);
    SetMapFileName("test.map");
    injectionMap.values[0] = 0;
    ReadMapFile();
    EXPECT_TRUE(plat::test::AskedBoxes().empty()) << int(end[0]);
    EXPECT_EQ(injectionMap.values[0], 5);
    EXPECT_EQ(mapTime, "10:00:00");
    EXPECT_EQ(carName, "Car");
  }
}

// ---- Saving ---------------------------------------------------------------------------------------

TEST_F(MapFileTest, SaveClearsTheChangeStateAndStampsTheTexts) {
  injectionMap.values[3] = 120;
  injectionMap.changeColour[3] = kColourChanged;
  idleRpmCurve.values[2] = 900;
  idleRpmCurve.changeColour[2] = kColourChanged;
  waterSensorCal.values[0] = 110;
  waterSensorCal.changeColour[0] = kColourChanged;
  MapChanged = 1;
  ASSERT_TRUE(WriteMapFile());
  EXPECT_EQ(MapChanged, 0);
  EXPECT_EQ(mapTime, kTime);
  EXPECT_EQ(mapDate, kDate);
  EXPECT_EQ(mapFileName, "test.map");
  EXPECT_EQ(injectionMap.compareCopy[3], 120);
  EXPECT_EQ(idleRpmCurve.compareCopy[2], 900);
  EXPECT_EQ(waterSensorCal.compareCopy[0], 110);
  EXPECT_EQ(injectionMap.changeColour[3], kColourWhite);
  EXPECT_EQ(idleRpmCurve.changeColour[2], kColourWhite);
  EXPECT_EQ(waterSensorCal.changeColour[0], kColourWhite);
  // No temporary file is left behind.
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++files;
  EXPECT_EQ(files, 1u);
}

// A failing save keeps the old file and every piece of change state, and says so.
TEST_F(MapFileTest, FailedSaveKeepsTheOldFileAndTheState) {
  struct Case {
    const char* what;
    void (*prepare)(const fs::path& dir);
    std::string folder;
    std::string name;
  };
  const Case cases[] = {
      // The temporary file cannot be created: a directory stands in its place.
      {"temporary blocked", [](const fs::path& d) { fs::create_directory(d / ".~test.map.tmp"); },
       "", "test.map"},
      // The target is a directory: the rename fails.
      {"target is a directory", [](const fs::path& d) { fs::create_directory(d / "dir.map"); }, "",
       "dir.map"},
      // The folder does not exist.
      {"no folder", [](const fs::path&) {}, "missing/", "test.map"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string oldBytes = "old contents";
    WriteBytes(File(), oldBytes);
    c.prepare(dir);
    mapFileFolder = BaseFolder + c.folder;
    SetMapFileName(c.name);
    injectionMap.values[0] = 150;
    injectionMap.compareCopy[0] = 100;
    injectionMap.changeColour[0] = kColourChanged;
    MapChanged = 1;
    mapTime = "old time";
    mapDate = "old date";
    plat::test::ClearAskedBoxes();

    EXPECT_FALSE(WriteMapFile());
    ASSERT_EQ(plat::test::AskedBoxes().size(), 1u);
    EXPECT_EQ(plat::test::AskedBoxes()[0].title, "Error MAP File");
    EXPECT_EQ(plat::test::AskedBoxes()[0].text, "Error create MAP File");
    EXPECT_EQ(plat::test::AskedBoxes()[0].buttons, plat::BoxOk);
    EXPECT_EQ(ReadBytes(File()), oldBytes);
    EXPECT_EQ(MapChanged, 1);
    EXPECT_EQ(injectionMap.compareCopy[0], 100);
    EXPECT_EQ(injectionMap.changeColour[0], kColourChanged);
    // The MAP file keeps its name, date and time: a failed save changes nothing.
    EXPECT_EQ(mapFileName, c.name);
    EXPECT_EQ(mapFileFolder, BaseFolder + c.folder);
    EXPECT_EQ(mapTime, "old time");
    EXPECT_EQ(mapDate, "old date");
    EXPECT_FALSE(fs::is_regular_file(dir / ".~dir.map.tmp"));
  }
}

// A MAP file the user made read-only is not replaced by a save: it keeps its bytes and its
// mode, the save says so as any failed save does, and the file keeps its name and time.
TEST_F(MapFileTest, AReadOnlyMapFileIsKeptAndTheSaveSaysSo) {
  for (const unsigned mode : {0444u, 0400u, 0555u, 0044u}) {
    SCOPED_TRACE(mode);
    const std::string oldBytes = "the tuner's own file";
    WriteBytes(File(), oldBytes);
    test::SetFileMode(File(), mode);
    SetMapFileName("test.map");
    MapChanged = 1;
    mapTime = "old time";
    plat::test::ClearAskedBoxes();

    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(WriteMapFile());
    const std::string err = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(err, "k29: Error create MAP File: " + File().string() + ": Permission denied\n");
    ASSERT_EQ(plat::test::AskedBoxes().size(), 1u);
    EXPECT_EQ(plat::test::AskedBoxes()[0].title, "Error MAP File");
    EXPECT_EQ(plat::test::AskedBoxes()[0].text, "Error create MAP File");
    EXPECT_EQ(ReadBytes(File()), oldBytes);
    EXPECT_EQ(test::FileMode(File()), mode);
    EXPECT_EQ(mapFileName, "test.map");
    EXPECT_EQ(mapTime, "old time");
    EXPECT_EQ(MapChanged, 1);
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++files;
    EXPECT_EQ(files, 1u) << "no temporary file is left";
    test::SetFileMode(File(), 0644);
  }
}

// The three files the program replaces on the disk, written into `folder` (each once it was
// written there before): what each save writes on standard error, and whether it was done.
struct SaveOutcome {
  bool done;
  std::string err;
};
std::vector<SaveOutcome> SaveTheThreeFiles(const std::string& folder) {
  BaseFolder = folder;
  mapFileFolder = folder;
  std::vector<SaveOutcome> outcomes;
  for (bool (*save)() : {+[] { return WriteMapFile(); }, &WriteSettingsFile, &WriteUsbMapFile}) {
    SetMapFileName("test.map");
    ::testing::internal::CaptureStderr();
    const bool done = save();
    outcomes.push_back({done, ::testing::internal::GetCapturedStderr()});
  }
  return outcomes;
}

std::vector<SaveOutcome> RefusedBecause(const std::string& folder, const std::string& reason) {
  return {{false, "k29: Error create MAP File: " + folder + "test.map: " + reason + "\n"},
          {false, "k29: cannot write the settings file: " + folder + "K29.ini: " + reason + "\n"},
          {false, "k29: Error create USB MAP File: " + folder + "usb.map: " + reason + "\n"}};
}

bool operator==(const SaveOutcome& a, const SaveOutcome& b) { return a.done == b.done && a.err == b.err; }
void PrintTo(const SaveOutcome& o, std::ostream* os) { *os << (o.done ? "done" : "refused") << ": " << o.err; }

// A MAP file, K29.ini and usb.map that exist on a read-only file system are refused for that
// reason, "Read-only file system", as a new file there is, not "Permission denied". The
// system's answer is given through the layer's hook here, so this runs everywhere.
TEST_F(MapFileTest, FilesTheSystemWillNotLetBeWrittenAreRefusedWithItsReason) {
  const std::string folder = BaseFolder;
  ASSERT_EQ(SaveTheThreeFiles(folder), (std::vector<SaveOutcome>(3, {true, ""})));
  for (const char* name : {"test.map", "K29.ini", "usb.map"}) {
    plat::test::FailFileStep("access " + folder + name, EROFS);
  }
  EXPECT_EQ(SaveTheThreeFiles(folder), RefusedBecause(folder, "Read-only file system"));
  plat::test::FailFileStep("", 0);
}

// The same on a real read-only file system (a tmpfs remounted read-only); skipped where the
// process may not mount.
TEST_F(MapFileTest, FilesOnAReadOnlyFileSystemAreRefusedForThatReason) {
  test::ReadOnlyMount stick(dir / "stick");
  std::string why;
  if (!stick.Mount(&why)) GTEST_SKIP() << why;
  const std::string folder = (dir / "stick").string() + "/";
  ASSERT_EQ(SaveTheThreeFiles(folder), (std::vector<SaveOutcome>(3, {true, ""})));
  const std::string mapBytes = ReadBytes(folder + "test.map");
  ASSERT_TRUE(stick.MakeReadOnly(&why)) << why;
  EXPECT_EQ(SaveTheThreeFiles(folder), RefusedBecause(folder, "Read-only file system"));
  EXPECT_EQ(ReadBytes(folder + "test.map"), mapBytes);
  // The refused save keeps the MAP file's name and time.
  mapTime = "the time it was saved";
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(WriteMapFile());
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(mapFileName, "test.map");
  EXPECT_EQ(mapTime, "the time it was saved");
  plat::test::ClearAskedBoxes();
}

// A save keeps the mode of the file it replaces; a new file gets the usual mode.
TEST_F(MapFileTest, ASavedFileKeepsItsMode) {
  const test::ScopedUmask mask(022);
  for (const unsigned mode : {0600u, 0640u, 0664u, 0200u}) {
    SCOPED_TRACE(mode);
    WriteBytes(File(), "old");
    test::SetFileMode(File(), mode);
    SetMapFileName("test.map");
    ASSERT_TRUE(WriteMapFile());
    EXPECT_EQ(test::FileMode(File()), mode);
    test::SetFileMode(File(), 0644);
    EXPECT_EQ(ReadBytes(File()).substr(0, 14), "K29 MAP File\r\n");
  }
  SetMapFileName("new.map");
  ASSERT_TRUE(WriteMapFile());
  EXPECT_EQ(test::FileMode(File("new.map")), 0644u);
}

// A save reaches the disk before it takes the file's name, and the new name reaches the
// disk after: write, flush the temporary file, rename it, flush the folder. A failed
// flush keeps the old file.
TEST_F(MapFileTest, ASaveIsOnTheDiskBeforeItTakesTheName) {
  const std::string temporary = (dir / ".~test.map.tmp").string();
  plat::test::RecordFileSteps();
  ASSERT_TRUE(WriteMapFile());
  EXPECT_EQ(plat::test::FileSteps(),
            (std::vector<std::string>{"write " + temporary, "fsync " + temporary,
                                      "rename " + temporary + " " + File().string(), "fsync " + dir.string()}));

  const std::string saved = ReadBytes(File());
  carName = "changed car";
  MapChanged = 1;
  plat::test::FailFileStep("fsync " + temporary, EIO);
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(WriteMapFile());
  const std::string err = ::testing::internal::GetCapturedStderr();
  plat::test::FailFileStep("", 0);
  EXPECT_EQ(err, "k29: Error create MAP File: " + File().string() + ": Input/output error\n");
  EXPECT_EQ(ReadBytes(File()), saved);
  EXPECT_FALSE(fs::exists(temporary));
  EXPECT_EQ(MapChanged, 1);
}

// A save whose folder cannot be flushed after the rename has replaced the file all the
// same: it counts as done, keeps the name and says so in one line, without a box.
TEST_F(MapFileTest, ASaveWhoseFolderCannotBeFlushedIsDoneAndSaysSo) {
  WriteBytes(File(), "old");
  MapChanged = 1;
  plat::test::FailFileStep("fsync " + dir.string(), EIO);
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(WriteMapFile());
  const std::string err = ::testing::internal::GetCapturedStderr();

  EXPECT_EQ(err, "k29: " + dir.string() + ": the saved file may not be on the disk yet: Input/output error\n");
  EXPECT_TRUE(plat::test::AskedBoxes().empty());
  EXPECT_EQ(ReadBytes(File()).substr(0, 14), "K29 MAP File\r\n");
  EXPECT_EQ(mapFileName, "test.map");
  EXPECT_EQ(mapTime, kTime);
  EXPECT_EQ(MapChanged, 0);
}

// A MAP file reached through a link is written where the link leads, and the link stays.
// When that write fails, the failed save names the copy that holds the old contents; a
// link to a file that is not there is a failed save that creates nothing.
TEST_F(MapFileTest, AMapFileThroughALinkIsWrittenWhereItLeads) {
  fs::create_directory(dir / "maps");
  const fs::path target = dir / "maps" / "car.map";
  const fs::path copy = dir / "maps" / ".~car.map.old";
  WriteBytes(target, "old");
  fs::create_symlink("maps/car.map", File());
  ASSERT_TRUE(WriteMapFile());
  EXPECT_TRUE(fs::is_symlink(File()));
  const std::string saved = ReadBytes(target);
  EXPECT_EQ(saved.substr(0, 14), "K29 MAP File\r\n");
  EXPECT_FALSE(fs::exists(copy));

  // A copy that cannot be removed after the save does not undo it; the line names it.
  plat::test::FailFileStep("remove " + copy.string(), EIO);
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(WriteMapFile());
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "k29: " + copy.string() + ": the copy of the old contents could not be removed: Input/output error\n");
  EXPECT_EQ(ReadBytes(copy), saved);
  EXPECT_EQ(mapFileName, "test.map");
  fs::remove(copy);
  plat::test::FailFileStep("", 0);

  carName = "another car";
  plat::test::FailFileStep("fsync " + target.string(), EIO);
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(WriteMapFile());
  err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "k29: Error create MAP File: " + File().string() +
                     ": Input/output error; the old contents are kept in " + copy.string() + "\n");
  EXPECT_EQ(ReadBytes(copy), saved);
  ASSERT_EQ(plat::test::AskedBoxes().size(), 1u);
  EXPECT_EQ(plat::test::AskedBoxes()[0].text, "Error create MAP File");
  EXPECT_EQ(mapFileName, "test.map");

  plat::test::FailFileStep("", 0);
  plat::test::ClearAskedBoxes();
  fs::remove(target);
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(WriteMapFile());
  err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "k29: Error create MAP File: " + File().string() + ": No such file or directory\n");
  EXPECT_EQ(plat::test::AskedBoxes().size(), 1u);
  EXPECT_FALSE(fs::exists(target));
  EXPECT_TRUE(fs::is_symlink(File()));
}

TEST_F(MapFileTest, SaveWithoutANameWritesNothing) {
  SetMapFileName(" ");
  MapChanged = 1;
  EXPECT_FALSE(WriteMapFile());
  ASSERT_EQ(plat::test::AskedBoxes().size(), 1u);
  EXPECT_EQ(plat::test::AskedBoxes()[0].text, "Error create MAP File");
  EXPECT_EQ(MapChanged, 1);
  EXPECT_TRUE(fs::is_empty(dir));
}

class MapFileSendTest : public test::PtyTest {
 protected:
  void SetUp() override {
    test::PtyTest::SetUp();
    dir = fs::temp_directory_path() / ("k29_map_send_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    ClearCalibration();
    ResetCatalogue();
    mapFileFolder = dir.string() + "/";
    SetMapFileName("ab.map");
    currentTimeText = "1:2";
    currentDateText = "3.4";
    ComPortNumber = 1;
    EcuBaudRate = 115200;
    ASSERT_EQ(OpenEcuPort(), 1);
    pty.Drain();
  }
  void TearDown() override {
    SerialClose(EcuPortHandle);
    fs::remove_all(dir);
    ClearCalibration();
  }
  fs::path dir;
};

// "mad", "mda" and "mti" go out after a save, and only after one that worked.
TEST_F(MapFileSendTest, TextsAreSentOnlyAfterASuccessfulSave) {
  ASSERT_TRUE(WriteMapFile());
  const std::string run(13, '\r');
  const std::string delay = "delay Data\n\r" + run;
  auto line = [&](const std::string& text) { return text + "\n\r" + run; };
  const std::string expected = delay + line("mad000a") + line("mad001b") + line("mad002.") +
                               line("mad003m") + line("mad004a") + line("mad005p") +
                               line("mad006") + delay + line("mda0003") + line("mda001.") +
                               line("mda0024") + line("mda003") + delay + line("mti0001") +
                               line("mti001:") + line("mti0022") + line("mti003");
  EXPECT_EQ(pty.ReadExactly(expected.size(), 3000), expected);

  fs::create_directory(dir / "blocked.map");
  SetMapFileName("blocked.map");
  plat::test::ClearAskedBoxes();
  EXPECT_FALSE(WriteMapFile());
  EXPECT_EQ(pty.ReadFor(100), "");
}

// ---- Reading bad files -------------------------------------------------------------------------------

// Every file that cannot be taken over asks the corrupt-file question and changes no
// member, whatever the answers.
TEST_F(MapFileTest, CorruptFilesChangeNothingAndAsk) {
  const std::string good = NumberedFile(5000);
  const std::size_t header = Header().size();
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"empty", ""},
      {"title in other case", Header(kTime, kDate, kCar, "k29 MAP File") + good.substr(header)},
      {"title only", "K29 MAP File\r\n"},
      {"title cut short", "K29 MAP"},
      {"foreign file", "PK\x03\x04 some archive"},
      {"one value short", good.substr(0, header + 4 * 1830)},
      {"last value cut", good.substr(0, header + 4 * 1831 - 1)},
      {"lines only", Header()},
      {"overlong line", "K29 MAP File\r\n" + std::string(300, 'x') + "\r\n" + good.substr(header)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(File(), c.bytes);
    SetMapFileName("test.map");
    injectionMap.values[0] = 77;
    overallFuelCorrectionPct = 3;
    carName = "kept";
    mapTime = "t";
    mapDate = "d";
    plat::test::ClearAskedBoxes();
    plat::test::ScriptMessageBox(plat::AnswerNo);
    plat::test::ScriptMessageBox(plat::AnswerNo);
    ReadMapFile();
    const auto& boxes = plat::test::AskedBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].title, "Error MAP File");
    EXPECT_EQ(boxes[0].text, "corrupt MAP File, Generate new MAP File ?  test.map");
    EXPECT_EQ(boxes[0].buttons, plat::BoxYesNoCancel);
    EXPECT_EQ(boxes[1].title, "Error MAP File");
    EXPECT_EQ(boxes[1].text, "Delete MAP File ?  test.map");
    EXPECT_EQ(injectionMap.values[0], 77);
    EXPECT_EQ(overallFuelCorrectionPct, 3);
    EXPECT_EQ(carName, "kept");
    EXPECT_EQ(mapFileName, " ");
    EXPECT_EQ(mapTime, "");
    EXPECT_EQ(mapDate, "");
    EXPECT_EQ(ReadBytes(File()), c.bytes);  // kept on No
  }
}

// The answers: Yes rewrites the file from memory; No then Yes deletes it; Cancel keeps it.
TEST_F(MapFileTest, CorruptFileAnswers) {
  struct Case {
    int generate;
    int remove;  // 0: not asked
    bool fileAfter;
    bool rewritten;
  };
  const Case cases[] = {
      {plat::AnswerYes, 0, true, true},
      {plat::AnswerNo, plat::AnswerYes, false, false},
      {plat::AnswerCancel, plat::AnswerYes, false, false},
      {plat::AnswerNo, plat::AnswerCancel, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.generate << "/" << c.remove);
    WriteBytes(File(), "garbage");
    SetMapFileName("test.map");
    injectionMap.values[0] = 42;
    MapChanged = 1;
    plat::test::ClearAskedBoxes();
    plat::test::ScriptMessageBox(c.generate);
    if (c.remove != 0) plat::test::ScriptMessageBox(c.remove);
    ReadMapFile();
    EXPECT_EQ(plat::test::AskedBoxes().size(), c.remove != 0 ? 2u : 1u);
    EXPECT_EQ(fs::exists(File()), c.fileAfter);
    if (c.rewritten) {
      const std::string bytes = ReadBytes(File());
      EXPECT_EQ(bytes.size(), Header().size() + 7340);
      EXPECT_EQ(ValueAt(bytes, Header().size(), 1), 42);
      EXPECT_EQ(mapFileName, "test.map");
      EXPECT_EQ(MapChanged, 0);
    } else {
      EXPECT_EQ(mapFileName, " ");
      EXPECT_EQ(MapChanged, 1);
    }
    EXPECT_EQ(injectionMap.values[0], 42);
  }
}

// Reading never creates a file: a missing one is offered to be generated, and written
// only on Yes. There is nothing to delete, so that question is not asked.
TEST_F(MapFileTest, MissingFileIsCreatedOnlyOnYes) {
  SetMapFileName("absent.map");
  plat::test::ScriptMessageBox(plat::AnswerNo);
  ReadMapFile();
  ASSERT_EQ(plat::test::AskedBoxes().size(), 1u);
  EXPECT_EQ(plat::test::AskedBoxes()[0].text,
            "corrupt MAP File, Generate new MAP File ?  absent.map");
  EXPECT_FALSE(fs::exists(File("absent.map")));
  EXPECT_EQ(mapFileName, " ");

  SetMapFileName("absent.map");
  injectionMap.values[0] = 61;
  plat::test::ClearAskedBoxes();
  plat::test::ScriptMessageBox(plat::AnswerYes);
  ReadMapFile();
  ASSERT_EQ(plat::test::AskedBoxes().size(), 1u);
  ASSERT_TRUE(fs::exists(File("absent.map")));
  EXPECT_EQ(ValueAt(ReadBytes(File("absent.map")), Header().size(), 1), 61);
  EXPECT_EQ(mapFileName, "absent.map");
}

TEST_F(MapFileTest, BlankNameReadsNothing) {
  for (const char* name : {"", " ", "   "}) {
    mapFileName = name;
    injectionMap.values[0] = 8;
    plat::test::ClearAskedBoxes();
    ReadMapFile();
    EXPECT_TRUE(plat::test::AskedBoxes().empty()) << "'" << name << "'";
    EXPECT_EQ(injectionMap.values[0], 8);
  }
  EXPECT_TRUE(fs::is_empty(dir));
}

// A file that holds the snapshot but not the tail loads; the tail members keep theirs.
TEST_F(MapFileTest, FileWithoutTailLoadsAndKeepsTheTailMembers) {
  WriteBytes(File(), NumberedFile(300, kCalibrationSnapshotSize + 2));
  firmwareVersion = 31;
  rpmSensorGain = 9;
  knockWindowLengthDeg = 10;
  ReadMapFile();
  EXPECT_TRUE(plat::test::AskedBoxes().empty());
  EXPECT_EQ(injectionMap.values[0], 301);
  EXPECT_EQ(rpmSensorGain, 9);
  EXPECT_EQ(knockWindowLengthDeg, 10);
}

// A load changes neither MapChanged nor the CompareCopy nor the change colours.
TEST_F(MapFileTest, LoadLeavesTheChangeStateAlone) {
  WriteBytes(File(), NumberedFile(10));
  MapChanged = 1;
  injectionMap.compareCopy[0] = 4;
  injectionMap.changeColour[0] = kColourChanged;
  injectionMap.changeColour[1] = kColourWhite;
  ReadMapFile();
  EXPECT_EQ(injectionMap.values[0], 11);
  EXPECT_EQ(MapChanged, 1);
  EXPECT_EQ(injectionMap.compareCopy[0], 4);
  EXPECT_EQ(injectionMap.changeColour[0], kColourChanged);
  EXPECT_EQ(injectionMap.changeColour[1], kColourWhite);
}

// Texts from the file are bounded and lose control characters.
TEST_F(MapFileTest, TextLinesAreBounded) {
  std::string bytes = Header(std::string(200, '9'), "02.03.2024", std::string(100, 'c') + "\x01");
  for (std::size_t i = 0; i < kMapFileValueCount; ++i) AppendLe32(bytes, 1);
  WriteBytes(File(), bytes);
  ReadMapFile();
  EXPECT_TRUE(plat::test::AskedBoxes().empty());
  EXPECT_EQ(mapTime, std::string(kMapDateTimeMaxChars, '9'));
  EXPECT_EQ(carName, std::string(kCarNameMaxChars, 'c'));
  EXPECT_EQ(injectionMap.values[0], 1);
}

// ---- Names from the dialogs --------------------------------------------------------------------------

TEST(MapFileDialogAnswer, LoadKeepsAnyCaseSaveForcesLowerCase) {
  using U = MapFileDialogUse;
  struct Case {
    const char* answer;
    U use;
    bool chosen;
    const char* folder;
    const char* name;
    const char* extension;
    const char* stem;
  };
  const Case cases[] = {
      {"/maps/A.map", U::Load, true, "/maps/", "A.map", "map", "A"},
      {"/maps/A.MAP", U::Load, true, "/maps/", "A.MAP", "MAP", "A"},
      {"/maps/A.Map", U::Load, true, "/maps/", "A.Map", "Map", "A"},
      {"/maps/A.MAP", U::Save, true, "/maps/", "A.MAP.map", "map", "A.MAP"},
      {"/maps/A.map", U::Save, true, "/maps/", "A.map", "map", "A"},
      {"/maps/A", U::Load, true, "/maps/", "A.map", "map", "A"},
      {"/maps/A", U::Save, true, "/maps/", "A.map", "map", "A"},
      {"/maps/A.txt", U::Load, true, "/maps/", "A.txt.map", "map", "A.txt"},
      {"C:\\maps\\B.MAP", U::Load, true, "C:\\maps\\", "B.MAP", "MAP", "B"},
      {"", U::Load, false, "", "", "", ""},
      {"/maps/", U::Save, false, "", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.answer << (c.use == U::Load ? " load" : " save"));
    const MapFileChoice choice = MapFileNameFromDialogAnswer(c.answer, c.use);
    EXPECT_EQ(choice.chosen, c.chosen);
    EXPECT_EQ(choice.folder, c.folder);
    EXPECT_EQ(choice.fileName, c.name);
    EXPECT_EQ(choice.extension, c.extension);
    EXPECT_EQ(choice.stem, c.stem);
  }
}

TEST(MapFileDialogAnswer, ApplySetsTheNamesOnlyWhenChosen) {
  ClearCalibration();
  mapFileFolder = "/old/";
  mapFileName = "old.map";
  EXPECT_FALSE(ApplyMapFileChoice(MapFileNameFromDialogAnswer("", MapFileDialogUse::Load)));
  EXPECT_EQ(mapFileName, "old.map");
  EXPECT_TRUE(
      ApplyMapFileChoice(MapFileNameFromDialogAnswer("/new/X.MAP", MapFileDialogUse::Load)));
  EXPECT_EQ(mapFileFolder, "/new/");
  EXPECT_EQ(mapFileName, "X.MAP");
  EXPECT_EQ(mapFileExtension, "MAP");
  EXPECT_EQ(mapFileStem, "X");
  EXPECT_EQ(MapFilePath(), "/new/X.MAP");
  ClearCalibration();
}

}  // namespace
}  // namespace k29
