// The Calibration: member table, start values after the init chain, firmware line,
// serial number, text bounds and the file-name rule.
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "core/bits.h"
#include "core/calibration.h"
#include "core/text_rules.h"

namespace k29 {
namespace {

// Start-up as the program runs it, without a SettingsFile: the presets,
// the SettingsFile's key defaults (car data, "Lambda_Sensor_Uego" 0, "MAP_File" " "),
// then InitSetupDefaults.
void RunInitChain() {
  // The members are globals that outlive a test, so the chain starts from an emptied Calibration.
  // The order matters: a later step may overwrite what an earlier one stored.
  ClearCalibration();
  InitCalibrationPresets("/base/");
  carWeightKg = 1450;
  carCdA = 0.624f;
  rollingResistance = 0.02f;
  rollingCircumference = 1915;
  // This 0 is replaced by the InitSetupDefaults call below; KeptQuirksOfTheDefaults finds 1
  // afterwards.
  uegoLambdaSensor = 0;
  defaultMapFileName = " ";
  InitSetupDefaults();
}

// Gives each test freshly initialised globals and empties them again afterwards, so a test may
// change members without putting them back.
class CalibrationTest : public ::testing::Test {
 protected:
  void SetUp() override { RunInitChain(); }
  void TearDown() override { ClearCalibration(); }
};

// Walks the table once and pins its structure. A member added to or removed from the table also
// needs the matching totals below changed.
TEST_F(CalibrationTest, TableHoldsEveryMemberOnce) {
  std::size_t scalars = 0, ints = 0, floats = 0, flags = 0, words = 0, texts = 0, fixed = 0;
  std::set<std::string_view> names;
  std::set<const void*> addresses;
  for (const CalibrationMember& m : CalibrationMembers()) {
    EXPECT_TRUE(names.insert(m.name).second) << m.name;
    // Takes the first pointer that is set, in the order int, float, text. The result is null only
    // when none of the three is set, which ends the test at the next line.
    const void* address = m.intValue != nullptr    ? static_cast<const void*>(m.intValue)
                          : m.floatValue != nullptr ? static_cast<const void*>(m.floatValue)
                                                    : static_cast<const void*>(m.textValue);
    ASSERT_NE(address, nullptr) << m.name;
    // The insertion reports false for an address already in the set, so two entries that share one
    // variable fail here even when their names differ.
    EXPECT_TRUE(addresses.insert(address).second) << m.name;
    switch (m.group) {
      case MemberGroup::OptionFlag:
        ++flags;
        EXPECT_EQ(m.kind, MemberKind::Flag);
        break;
      case MemberGroup::SwitchWord:
        ++words;
        break;
      case MemberGroup::Text:
        ++texts;
        EXPECT_EQ(m.kind, MemberKind::Text);
        break;
      case MemberGroup::FixedConstant:
        ++fixed;
        break;
      // The remaining groups count as scalars and are split by kind, so ints and floats must add
      // up to scalars: 117 + 2 = 119.
      default:
        ++scalars;
        (m.kind == MemberKind::Float ? floats : ints) += 1;
        break;
    }
    // A tag is optional. The lookup has to return this very entry, so two entries with the same
    // tag would fail for one of them.
    if (!m.tag.empty()) {
      EXPECT_EQ(m.tag.size(), 3u) << m.name;
      EXPECT_EQ(FindMemberByTag(m.tag), &m) << m.tag;
    }
    EXPECT_EQ(FindMemberByName(m.name), &m) << m.name;
    if (m.hasRange) {
      EXPECT_LE(m.rangeMin, m.rangeMax) << m.name;
    }
    EXPECT_NE(m.lineMul, 0);
    EXPECT_NE(m.lineDiv, 0);
  }
  // The five groups add up to 187 entries: 119 + 45 + 3 + 7 + 13. The 45 flags are the 16 + 16 +
  // 13 bits counted in FlagsSitInTheirBits.
  EXPECT_EQ(scalars, 119u);
  EXPECT_EQ(ints, 117u);
  EXPECT_EQ(floats, 2u);
  EXPECT_EQ(flags, 45u);
  EXPECT_EQ(words, 3u);
  EXPECT_EQ(fixed, 7u);
  EXPECT_EQ(texts, 13u);
  EXPECT_EQ(FindMemberByTag("xyz"), nullptr);
  // An empty tag finds nothing, although entries may have no tag; the next line shows that lookup
  // is case-sensitive.
  EXPECT_EQ(FindMemberByTag(""), nullptr);
  EXPECT_EQ(FindMemberByTag("MRV"), nullptr);
  EXPECT_EQ(FindMemberByName("noSuchMember"), nullptr);
  EXPECT_EQ(FindMemberByTag("r01"), nullptr);  // a live value, not a Calibration member
}

TEST_F(CalibrationTest, LookupReachesTheMember) {
  const CalibrationMember* mrv = FindMemberByTag("mrv");
  ASSERT_NE(mrv, nullptr);
  // Addresses are compared here and below, not values: the entry must point at the global itself,
  // so that a store through the table changes the variable the program reads.
  EXPECT_EQ(mrv->intValue, &revLimitRpm);
  EXPECT_EQ(mrv->name, "revLimitRpm");
  EXPECT_EQ(mrv->unit, "rpm");
  // Range and step are in rpm, not in the line's unit: the line carries 700 for 7000 rpm, yet the
  // limits read 5000 and 10000.
  EXPECT_EQ(mrv->rangeMin, 5000);
  EXPECT_EQ(mrv->rangeMax, 10000);
  EXPECT_EQ(mrv->step, 100);
  EXPECT_EQ(FindMemberByTag("bso")->intValue, &internalMapSensor);
  EXPECT_EQ(FindMemberByTag("cda")->floatValue, &carCdA);
  EXPECT_EQ(FindMemberByTag("mad")->textValue, &mapFileName);
  EXPECT_EQ(FindMemberByTag("sw3")->intValue, &switchWord3);
  EXPECT_EQ(FindMemberByName("rollingResistance")->floatValue, &rollingResistance);
}

// The forms of the full upload, tag by tag.
TEST_F(CalibrationTest, UploadTagsCarryTheirForms) {
  // Each entry is a three-letter tag followed by its expected form, S for Signed and U for
  // Unsigned. Changing a member's form in the table needs its letter changed here.
  const char* upload[] = {
      "ofcS", "miaS", "mirS", "mrvU", "malU", "milU", "syoS", "f1fS", "f1oS", "f2fS", "f2oS",
      "wioU", "mabU", "obtU", "matS", "marU", "cynU", "envU", "iszU", "iotU", "fprU", "eldU",
      "cthU", "mthU", "strU", "rsgU", "ssgU", "rhiU",
      "conU", "dwtU", "igoU", "wloU", "wtpU", "icrS", "gcrU", "enlU", "eneU", "idmS", "fctU",
      "rfhU", "rflU", "idaU", "lcrU", "lcsU", "lctU", "lcaU", "bcrU", "bcsU", "bctU", "bp1S",
      "bp2S", "bp3S", "bp4S", "bp5S", "bp6S", "btsS", "ivsU", "ivtU", "imaU", "imiS", "ipmU",
      "kcpU", "kiaU", "itpU", "larU", "latU", "lbsU", "lakU", "lapU", "lasU", "trdU", "triU",
      "trbU", "trpU", "trsU", "ga1U", "ga2U", "ga3U", "ga4U", "ga5U", "ga6U", "spsU", "spcS",
      "atpS", "arpU", "awtS", "aexU", "atiU", "ainS", "aigS", "aidU", "ktlU", "kfrU", "kwsS",
      "kwlU", "tpiU", "mpiU", "in1S", "in2S", "in3S", "in4S", "in5S", "aplU", "apfU", "al2U",
      "af2U",
  };
  // The first three rows hold 28 tags and the rest 78. The count catches an entry dropped from the
  // list, which the loop alone would not notice.
  EXPECT_EQ(std::size(upload), 28u + 78u);
  for (const char* entry : upload) {
    const std::string_view e(entry);
    const CalibrationMember* m = FindMemberByTag(e.substr(0, 3));
    ASSERT_NE(m, nullptr) << entry;
    EXPECT_EQ(m->form, e[3] == 'S' ? SendForm::Signed : SendForm::Unsigned) << entry;
  }
  // These three tags are not in the list above but still carry a form; sws is the one here that is
  // neither Signed nor Unsigned.
  EXPECT_EQ(FindMemberByTag("cwg")->form, SendForm::Unsigned);
  EXPECT_EQ(FindMemberByTag("cda")->form, SendForm::Unsigned);
  EXPECT_EQ(FindMemberByTag("sws")->form, SendForm::Plain);
}

// Every parameter tag of the receiver names a member.
TEST_F(CalibrationTest, ReceiverTagsNameMembers) {
  const char* tags[] = {
      "cwg", "cda", "atp", "arp", "awt", "aex", "ati", "ain", "aig", "aid", "apl", "apf", "al2",
      "af2", "icr", "gcr", "lfh", "lfm", "lfs", "ktl", "kti", "kfr", "kws", "kwl", "rhi", "ipm",
      "act", "enl", "ene", "idm", "rfl", "rfh", "fct", "ida", "lcr", "lcs", "lct", "lca", "lls",
      "bcr", "bcs", "bct", "bp1", "bp2", "bp3", "bp4", "bp5", "bp6", "bts", "ivs", "ivt", "ima",
      "imi", "kcp", "kia", "itp", "wlo", "wtp", "rsg", "ssg", "ofc", "mia", "mir", "mrv", "syo",
      "mal", "mil", "f1f", "f1o", "f2f", "f2o", "wio", "mab", "obt", "mat", "mar", "acb", "cyn",
      "env", "isz", "iot", "fpr", "eld", "cth", "mth", "str", "con", "dwt", "igo", "bso", "lar",
      "lat", "lbs", "lak", "lap", "las", "trd", "tri", "trb", "trp", "trs", "ga1", "ga2", "ga3",
      "ga4", "ga5", "ga6", "tpi", "mpi", "in1", "in2", "in3", "in4", "in5", "sps", "spc", "cad",
      "mad", "mda", "mti", "sws", "sw2", "sw3", "sno",
  };
  for (const char* tag : tags) EXPECT_NE(FindMemberByTag(tag), nullptr) << tag;
  // These tags must stay without a member; giving one of them to a new member would make the
  // lookup succeed and fail here.
  for (const char* discarded : {"abc", "ibc", "lmo", "ipa", "gdc", "acr", "enr"}) {
    EXPECT_EQ(FindMemberByTag(discarded), nullptr) << discarded;
  }
}

TEST_F(CalibrationTest, LineScaling) {
  const CalibrationMember& mrv = *FindMemberByTag("mrv");
  EXPECT_EQ(MemberLineValue(mrv), 700);  // 7000 rpm is sent as mrv0700
  StoreMemberLineValue(mrv, 700);
  EXPECT_EQ(revLimitRpm, 7000);
  // The last digit is lost on the way out: 7059 / 10 gives 705, which would come back as 7050.
  revLimitRpm = 7059;
  EXPECT_EQ(MemberLineValue(mrv), 705);  // integer division
  // Ten times this number does not fit 32 bits, so the product has to be limited before it is
  // stored. The stored result also shows that the member's range of 5000 to 10000 is not applied
  // here.
  StoreMemberLineValue(mrv, std::numeric_limits<int32_t>::max());
  EXPECT_EQ(revLimitRpm, std::numeric_limits<int32_t>::max());  // saturates
  StoreMemberLineValue(mrv, std::numeric_limits<int32_t>::min());
  EXPECT_EQ(revLimitRpm, std::numeric_limits<int32_t>::min());

  const CalibrationMember& cda = *FindMemberByTag("cda");
  EXPECT_EQ(MemberLineValue(cda), 624);  // 0.624 x 1000 rounded, not truncated to 623
  StoreMemberLineValue(cda, 624);
  // An exact comparison: 0.624 must survive the trip through 624 without losing a bit.
  EXPECT_EQ(carCdA, 0.624f);
  // 1e30 x 1000 is far beyond 32 bits, and converting such a float, or a NaN, straight to an
  // integer is undefined in C++. The line value is therefore the largest integer here and 0 for
  // NaN.
  carCdA = 1e30f;
  EXPECT_EQ(MemberLineValue(cda), std::numeric_limits<int32_t>::max());
  carCdA = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(MemberLineValue(cda), 0);

  const CalibrationMember& ofc = *FindMemberByTag("ofc");
  // This member travels unscaled, and its sign is kept in both directions.
  StoreMemberLineValue(ofc, -12);
  EXPECT_EQ(overallFuelCorrectionPct, -12);
  EXPECT_EQ(MemberLineValue(ofc), -12);
  SetMemberValue(ofc, 5);
  EXPECT_EQ(MemberValue(ofc), 5);

  const CalibrationMember& bso = *FindMemberByTag("bso");
  StoreMemberLineValue(bso, 1);
  EXPECT_EQ(internalMapSensor, 1);
  const CalibrationMember& cad = *FindMemberByTag("cad");
  EXPECT_EQ(MemberLineValue(cad), 0);
}

// Compares the variables after the init chain with the defaults noted in the table. Values
// assigned in RunInitChain, such as carCdA, must agree with the table too, so the two places
// change together.
TEST_F(CalibrationTest, StartValuesMatchTheTable) {
  for (const CalibrationMember& m : CalibrationMembers()) {
    switch (m.kind) {
      case MemberKind::Int32:
      case MemberKind::Flag:
        EXPECT_EQ(*m.intValue, m.defaultInt) << m.name;
        break;
      case MemberKind::Float:
        // The default is narrowed to float first; 0.624 as a double is not equal to 0.624f, and
        // the comparison is exact.
        EXPECT_EQ(*m.floatValue, static_cast<float>(m.defaultReal)) << m.name;
        break;
      case MemberKind::Text:
        // Two texts are told apart by address because they come from the chain itself: the folder
        // is the argument of InitCalibrationPresets, the file name is assigned in RunInitChain.
        if (m.textValue == &mapFileFolder) {
          EXPECT_EQ(mapFileFolder, "/base/");
        } else if (m.textValue == &defaultMapFileName) {
          EXPECT_EQ(defaultMapFileName, " ");
        } else {
          EXPECT_EQ(*m.textValue, m.defaultText) << m.name;
        }
        break;
    }
  }
  EXPECT_EQ(programVersion, "V3.0");
  // A single blank stands for "no file name", the same text SetMapFileName leaves when nothing
  // usable remains.
  EXPECT_EQ(mapFileName, " ");
  for (int32_t point : MafCalibrationCurve) EXPECT_EQ(point, 0);
}

// A start-up step that limited members to their ranges would alter the first three values and fail
// here.
TEST_F(CalibrationTest, KeptQuirksOfTheDefaults) {
  // Outside their fields' ranges, as the ECU expects them.
  const CalibrationMember& cyn = *FindMemberByTag("cyn");
  EXPECT_EQ(cylinderCount, 4);
  EXPECT_LT(cylinderCount, cyn.rangeMin);
  const CalibrationMember& ktl = *FindMemberByTag("ktl");
  EXPECT_EQ(knockGain, 75);
  EXPECT_GT(knockGain, ktl.rangeMax);
  const CalibrationMember& idm = *FindMemberByTag("idm");
  EXPECT_EQ(decelMaxIgnRetard, 50);
  EXPECT_GT(decelMaxIgnRetard, idm.rangeMax);
  // The SettingsFile's "Lambda_Sensor_Uego" 0 does not survive start-up.
  EXPECT_EQ(uegoLambdaSensor, 1);
  EXPECT_EQ(maxIgnitionRetardDeg, -10);
  EXPECT_EQ(maxIgnitionAdvanceDeg, 42);
  EXPECT_EQ(ecuValueAct, 80);
  EXPECT_EQ(firmwareVersion, 0);
  // These two are compared within a few units of the last float digit, not exactly.
  EXPECT_FLOAT_EQ(gearRatio2, 2.059f);
  EXPECT_FLOAT_EQ(tyreCircumferenceM, 1.915f);
}

TEST_F(CalibrationTest, FlagsSitInTheirBits) {
  // Words are numbered from 1, so element 0 stays unused. The two ASSERTs in the loop keep a wrong
  // word number from indexing outside the arrays.
  int count[4] = {0, 0, 0, 0};
  int32_t allOn[4] = {0, 0, 0, 0};
  for (const CalibrationMember& m : CalibrationMembers()) {
    if (m.kind != MemberKind::Flag) continue;
    ASSERT_GE(m.switchWord, 1);
    ASSERT_LE(m.switchWord, 3);
    // Listed word by word in bit order.
    EXPECT_EQ(m.bit, count[m.switchWord]) << m.name;
    // Raised after the comparison, so the first flag of a word must be bit 0, the next bit 1, with
    // no gap or repeat.
    ++count[m.switchWord];
    allOn[m.switchWord] |= 1 << m.bit;
  }
  EXPECT_EQ(count[1], 16);
  EXPECT_EQ(count[2], 16);
  EXPECT_EQ(count[3], 13);
  // 65535 is 2^16 - 1, all 16 bits set; 8191 is 2^13 - 1, the low 13 bits.
  EXPECT_EQ(allOn[1], 65535);
  EXPECT_EQ(allOn[3], 8191);
  const CalibrationMember& wi = *FindMemberByName("waterInjectionOn");
  EXPECT_EQ(wi.switchWord, 1);
  EXPECT_EQ(wi.bit, 10);
  // TestBit returns 1 for a set bit, not the masked value 1024.
  EXPECT_EQ(TestBit(1 << 10, wi.bit), 1);
}

// One text for ApplyFirmwareText and the three results expected from it.
struct FirmwareCase {
  const char* text;
  const char* engine;
  const char* version;
  int32_t level;
};

// The cases pin where the parts are cut: the engine code is up to three characters from the sixth
// on, the version the last four, and the level ten times the number in the last three. "123456"
// gives "6", "3456" and 456 x 10 = 4560. Shorter texts give shorter or empty parts.
TEST_F(CalibrationTest, FirmwareLineDerivations) {
  const FirmwareCase cases[] = {
      {"Vers ABY  V2.9", "ABY", "V2.9", 29},  // 28.999999999999996 as a double
      {"Vers 3B   V3.1", "3B ", "V3.1", 31},
      {"K29, AAN V3.0", "AAN", "V3.0", 30},
      {"Vers ABY  V2.1", "ABY", "V2.1", 21},
      {"Vers ABY  Vx.y", "ABY", "Vx.y", 0},   // not a number
      {"Vers ABY  V 29", "ABY", "V 29", 290}, // leading blank skipped
      {"Vers ABY  V9e9", "ABY", "V9e9", std::numeric_limits<int32_t>::max()},
      {"2.9", "", "2.9", 29},
      {"abcd", "", "abcd", 0},
      {"12345", "", "2345", 345 * 10},
      {"123456", "6", "3456", 4560},
      {"1234567", "67", "4567", 5670},
      {"", "", "", 0},
  };
  // The globals are not reset between cases, so each call must overwrite all results; the final
  // empty text has to replace 5670 with 0.
  for (const FirmwareCase& c : cases) {
    ApplyFirmwareText(c.text);
    EXPECT_EQ(firmwareText, c.text);
    EXPECT_EQ(engineCode, c.engine) << c.text;
    EXPECT_EQ(ecuVersion, c.version) << c.text;
    EXPECT_EQ(firmwareVersion, c.level) << c.text;
  }
  // The last case left the engine code empty, so a full text is applied again before the label is
  // read.
  ApplyFirmwareText("Vers ABY  V2.9");
  EXPECT_EQ(EngineLabelText(), "For Audi S2/S4 ABY Engine");
  // The level can also be derived directly from a version without its leading letter.
  EXPECT_EQ(FirmwareVersionFromEcuVersion("2.9"), 29);
}

TEST_F(CalibrationTest, FirmwareTextIsBounded) {
  const std::string longText(200, 'x');
  // 203 characters go in, and the stored text is cut to exactly the limit.
  ApplyFirmwareText(longText + "2.9");
  EXPECT_EQ(firmwareText.size(), kFirmwareTextMaxChars);
  // The control character is dropped, not replaced, so ABY still starts at the sixth character.
  // The blank after \x01 also ends the escape; A and B would otherwise be read as hex digits.
  ApplyFirmwareText(std::string("Vers\x01 ABY V3.1"));
  EXPECT_EQ(firmwareText, "Vers ABY V3.1");
  EXPECT_EQ(firmwareVersion, 31);
}

// German writes a decimal comma. A parser that follows the locale would stop at the point, read 2
// and give level 20 instead of 29.
TEST_F(CalibrationTest, FirmwareLevelIgnoresTheLocale) {
  // Copied into a string because a later setlocale call may overwrite the text the pointer refers
  // to.
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  bool german = false;
  // The locale's name differs between systems. A failed setlocale returns null and changes
  // nothing, so the skip below has nothing to restore.
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"}) {
    if (std::setlocale(LC_ALL, name) != nullptr) {
      german = true;
      break;
    }
  }
  if (!german) GTEST_SKIP() << "no German locale installed";
  ApplyFirmwareText("Vers ABY  V2.9");
  // The locale is process-wide: the level is kept while German is active, and the old locale is
  // back before the check.
  const int32_t level = firmwareVersion;
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_EQ(level, 29);
}

TEST_F(CalibrationTest, SerialNumberOnlyFromAnElevenCharacterLine) {
  EXPECT_TRUE(ApplySerialNumberLine("sno12345678"));
  EXPECT_EQ(ecuSerialNumber, 12345678);
  // Leading zeros do not count: 00010002 is read as decimal 10002.
  EXPECT_TRUE(ApplySerialNumberLine("sno00010002"));
  EXPECT_EQ(ecuSerialNumber, 10002);
  // Blanks in the eight-character field count as zeros: " 123  45" becomes 01230045, thus 1230045.
  EXPECT_TRUE(ApplySerialNumberLine("sno 123  45"));  // fields read by the shared rule
  EXPECT_EQ(ecuSerialNumber, 1230045);
  // The lengths here are 10, 12, 3, 0 and 12. A trailing blank is not trimmed, so it makes the
  // line too long. A refused line leaves the last accepted number in place.
  for (const char* bad : {"sno1234567", "sno123456789", "sno", "", "sno12345678 "}) {
    EXPECT_FALSE(ApplySerialNumberLine(bad)) << bad;
    EXPECT_EQ(ecuSerialNumber, 1230045) << bad;
  }
}

TEST_F(CalibrationTest, OutsideTextsAreBounded) {
  SetCarName("Audi S2 Coupe quattro turbo 20V ABY");  // 35 characters
  // The cut falls right after the blank behind "turbo", and that blank stays: the name is not
  // trimmed.
  EXPECT_EQ(carName, "Audi S2 Coupe quattro turbo ");
  EXPECT_EQ(CountChars(carName), 28u);
  SetCarName("Audi\tS2\x7f");
  EXPECT_EQ(carName, "AudiS2");
  // In UTF-8 the ü takes two bytes, so these 28 characters need 29. A limit counted in bytes would
  // lose the final m, and could split a character elsewhere.
  SetCarName("Grüner Wagen mit sehr langem Namen");  // counted in characters
  EXPECT_EQ(CountChars(carName), 28u);
  EXPECT_EQ(carName, "Grüner Wagen mit sehr langem");
  SetMapDate(std::string(100, '1'));
  EXPECT_EQ(mapDate.size(), kMapDateTimeMaxChars);
  SetMapTime("12:34:56");
  EXPECT_EQ(mapTime, "12:34:56");
  // An empty date is accepted and replaces the previous one, unlike an empty file name, which
  // becomes a blank.
  SetMapDate("");
  EXPECT_EQ(mapDate, "");
}

// One text for SetMapFileName with the expected mapFileName and mapFileStem.
struct FileNameCase {
  const char* text;
  const char* name;
  const char* stem;
};

TEST_F(CalibrationTest, MapFileNameFromOutsideIsAPlainFileName) {
  // What precedes the last slash, backslash or colon goes, as do control characters and outer
  // blanks; a run of dots shrinks to one, and .map is added when absent. "../../etc/passwd" thus
  // becomes "passwd.map". When nothing usable remains, the name is a blank and the stem empty.
  const FileNameCase cases[] = {
      {"car.map", "car.map", "car"},
      {"abc", "abc.map", "abc"},  // a name from outside always names a MAP file
      {"c:\\kelvatra_29\\car.map", "car.map", "car"},
      {"../../etc/passwd", "passwd.map", "passwd"},
      {"..\\..\\evil.map", "evil.map", "evil"},
      {"..", " ", ""},
      {".", " ", ""},
      {"a..b.map", "a.b.map", "a.b"},
      {"...map", ".map", ""},
      {"maps/", " ", ""},
      {"", " ", ""},
      {"   ", " ", ""},
      {" ", " ", ""},
      {"\x01\x02\x1b", " ", ""},
      {"  my car.map  ", "my car.map", "my car"},
      {"C:car.map", "car.map", "car"},
      {"ca\nr.map", "car.map", "car"},
  };
  for (const FileNameCase& c : cases) {
    SetMapFileName(c.text);
    EXPECT_EQ(mapFileName, c.name) << "text \"" << c.text << "\"";
    EXPECT_EQ(mapFileStem, c.stem) << "text \"" << c.text << "\"";
  }
  SetMapFileName(std::string(300, 'x') + ".map");
  // The limit covers the whole name, extension included: 304 characters are cut to exactly the
  // maximum.
  EXPECT_EQ(mapFileName.size(), kPlainFileNameMaxChars);
  EXPECT_EQ(mapFileName.find('/'), std::string::npos);
  EXPECT_EQ(PlainFileName("dir/sub\\file.map"), "file.map");
}

// One text, one curve point and one switch word are changed first, so the test does not pass
// merely because start-up left them empty.
TEST_F(CalibrationTest, ClearCalibrationEmptiesEverything) {
  carName = "x";
  MafCalibrationCurve[9] = 4000;
  switchWord2 = 5;
  ClearCalibration();
  for (const CalibrationMember& m : CalibrationMembers()) {
    if (m.kind == MemberKind::Text) {
      // Cleared texts are truly empty, unlike the blank that start-up gives the file names.
      EXPECT_TRUE(m.textValue->empty()) << m.name;
    } else {
      EXPECT_EQ(MemberValue(m), 0) << m.name;
    }
  }
  // The curve is an array and gets its own check, at the point changed above.
  EXPECT_EQ(MafCalibrationCurve[9], 0);
}

}  // namespace
}  // namespace k29
