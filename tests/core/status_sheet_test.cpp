// The status sheet: refusals, value formatting, and a printed sheet looked at as texts,
// as words on the PDF page and as a rendered picture.
#include "core/status_sheet.h"

#include <gtest/gtest.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/calibration.h"
#include "core/map_catalogue.h"
#include "core/printing.h"
#include "ecu_link/link_state.h"
#include "ecu_link/live_values.h"
#include "platform/test_hooks.h"
#include "platform/ui.h"
#include "support/program_fixture.h"

namespace k29 {
namespace {

// Checks the printed status sheet in stages, from single numbers up to pixels. FillSheetState
// writes one fixed set of calibration and live values into the program's globals, and the fixture
// does so before each of its tests. The wording is then checked on the body texts before printing
// and on the recorded print job, whose full list is kSheetTexts. Positions and colours are checked
// on the PDF, read back through pdftotext and pdftoppm; where those tools fail, the tests skip. A
// changed value in FillSheetState therefore needs the matching change in kSheetTexts and in the
// expected words.
TEST(StatusSheetFormat, TenthsKeepTheirSign) {
  const struct {
    int32_t value;
    const char* text;
  } cases[] = {
      {0, "0.0"},       {5, "0.5"},       {-5, "-0.5"},    {-8, "-0.8"},   {10, "1.0"},
      {-10, "-1.0"},    {35, "3.5"},      {-15, "-1.5"},   {1234, "123.4"}, {-1234, "-123.4"},
      {INT32_MAX, "214748364.7"}, {INT32_MIN, "-214748364.8"},
  };
  // The values between -9 and -1 matter most: -5 / 10 is 0 in integer division, so a sign taken
  // from the quotient would be lost and "0.5" printed. INT32_MIN is there because its positive
  // counterpart does not fit in 32 bits.
  for (const auto& c : cases) EXPECT_EQ(FormatTenths(c.value), c.text) << c.value;
  EXPECT_EQ(FormatWhole(-8), "-8");
  EXPECT_EQ(FormatWhole(0), "0");
  EXPECT_EQ(FormatWhole(7200), "7200");
}

// A known calibration and live state, the same in every test.
void FillSheetState() {
  ecuSerialNumber = 12345678;
  firmwareText = "K29 ABY V3.1";
  runHours = 1234;
  runMinutes = 5;
  runSeconds = 59;
  carName = "Audi S2 Coupe";
  mapFileName = "street.map";
  engineVolumeCcm = 2226;
  // Counted in tenths, so 1234 is printed as "123.4" km.
  Live.odometer = 1234;
  overallFuelCorrectionPct = -3;
  maxIgnitionRetardDeg = -8;
  maxIgnitionAdvanceDeg = 45;
  syncOffsetDeg = 60;
  revLimitRpm = 7200;
  revLimiterOn = 1;
  maxLoadMv = 4500;
  fan1OffTempC = 92;
  fan1OnTempC = 98;
  fan1ControlOn = 1;
  fan2OffTempC = 95;
  fan2OnTempC = 102;
  fan2ControlOn = 0;
  waterInjectionKpa = 150;
  waterInjectionOn = 0;
  emergencyMaxTempC = 115;
  maxWaterTempOn = 1;
  emergencyMaxBoostKpa = 230;
  // A flag value other than 0 and 1: the sheet is expected to print "off" for 2, so the flag is
  // not simply tested for being non-zero.
  boostMaxCheckOn = 2;
  emergencyMaxRevRpm = 7500;
  knockGain = 12;
  gearIndex1 = 120;
  gearIndex2 = 75;
  gearIndex3 = 52;
  gearIndex4 = 40;
  gearIndex5 = 32;
  gearIndex6 = 27;
  speedSensorPulses = 29;
  cylinderCount = 5;
  injectorSizeCcm = 440;
  // This and the next value are in tenths as well: 10 prints as "1.0 ms" and 30 as "3.0 bar". The
  // dwell time below follows the same rule, 35 giving "3.5 ms".
  injectorOpenTime = 10;
  fuelPressure = 30;
  engineLoadType = 0;
  crankTeeth = 135;
  missingTeeth = 0;
  syncTrigger = 2;
  ignitionType = 2;
  dwellTime = 35;
  ignitionOffsetDeg = 62;
  Live.rpmErrorCount = 3;
  Live.ignErrorCount = 4;
  Live.syncGlitchCount = 7;
  // Each point pairs a physical value with its sensor voltage in millivolts; this one prints as
  // "-20 deg. = 4500 mV". "Low" refers to the physical value, not the voltage, which falls from
  // 4500 to 300 mV as this sensor warms up.
  SetSensorLowPoint(waterSensorCal, -20, 4500);
  SetSensorHighPoint(waterSensorCal, 110, 300);
  SetSensorLowPoint(airSensorCal, -30, 4600);
  SetSensorHighPoint(airSensorCal, 100, 400);
  SetSensorLowPoint(tpsSensorCal, 0, 500);
  SetSensorHighPoint(tpsSensorCal, 100, 4500);
  SetSensorLowPoint(boostSensorCal, 0, 250);
  SetSensorHighPoint(boostSensorCal, 250, 4750);
  SetSensorLowPoint(exhaustSensorCal, 20, 20);
  SetSensorHighPoint(exhaustSensorCal, 950, 4500);
  SetSensorLowPoint(intercoolerSensorCal, 20, 3000);
  SetSensorHighPoint(intercoolerSensorCal, 100, 800);
  SetSensorLowPoint(altitudeSensorCal, 100, 500);
  SetSensorHighPoint(altitudeSensorCal, 2500, 4500);
  // Fixed texts in place of the running clock, so the head line can be compared literally. The
  // sheet joins the two with two blanks.
  currentDateText = "01.02.2024";
  currentTimeText = "12:34:56";
}

// The sheet's texts in the order they are drawn, head first.
const std::vector<std::string> kSheetTexts = {
    "Status Sheet - K29 Engine Management",
    "01.02.2024  12:34:56",
    "Serial Number : ", "12345678",
    "Firmware : ", "K29 ABY V3.1",
    "Life Hour : ", "1234h 5min 59sec",
    "Car Data : ", "Audi S2 Coupe",
    "MAP Data : ", "street.map",
    "Engine Volume : ", "2226",
    "km : ", "123.4",
    "Setup 1 : ",
    "overall Fuel correction : ", "-3 % ",
    "max. Ignition retard : ", "-8 deg. ",
    "max. Ignition advanced : ", "45 deg. ",
    "Sync. Offset : ", "60 deg. ",
    "Rev. Limiter : ", "7200 rpm / on",
    "max. Load : ", "4500 mV ",
    "FAN 1 off/on Temp. :", "92 deg. / 98 deg. / on",
    "FAN 2 off/on Temp. :", "95 deg. / 102 deg. / off",
    "Water Injection : ", "150 kPa / off",
    "max. Water Temp : ", "115 deg. / on",
    "max. Boost : ", "230 kPa / off",
    "max. rev emergency : ", "7500 rpm ",
    "Knock Trigger : ", "12 % ",
    "1. Gear Index : ", "120",
    "2. Gear Index : ", "75",
    "3. Gear Index : ", "52",
    "5. Gear Index : ", "32",
    "6. Gear Index : ", "27",
    "Speed Sensor Puls/kmh : ", "29",
    "Setup 2 : ",
    "Cylinder : ", "5",
    "Engine Volume : ", "2226 ccm ",
    "Injector Size : ", "440 ccm ",
    "Injector open time : ", "1.0 ms ",
    "Fuel Pressure : ", "3.0 bar ",
    "Engine Load : ", "MAP",
    "Crank Teeth : ", "135",
    "missing Teeth : ", "0",
    "Sync Trigger : ", "Cam",
    "Ignition Type : ", "Wasted Spark",
    "Dwell Time : ", "3.5 ms ",
    "Ignition Offset : ", "62",
    "Error : ",
    "RPM Error : ", "3",
    "Ignition Error : ", "4",
    "RPM Clitch : ", "0",
    "Sync Clitch : ", "7",
    "Setup 3 : ",
    "Water Sensor : ", "-20 deg. = 4500 mV  /  110 deg. = 300 mV  ",
    "Air Sensor : ", "-30 deg. = 4600 mV  /  100 deg. = 400 mV  ",
    "TPS Sensor : ", "0 % = 500 mV  /  100 % = 4500 mV  ",
    "Boost Sensor : ", "0 kPa = 250 mV  /  250 kPa = 4750 mV  ",
    "Exhaust Sensor : ", "20 deg. = 20 mV  /  950 deg. = 4500 mV  ",
    "Intercooler Sensor : ", "20 deg. = 3000 mV  /  100 deg. = 800 mV  ",
    "Oiltemp Sensor : ", "100 m = 500 mV  /  2500 m = 4500 mV  ",
};

// The value printed beside `label` in the column starting at `xMm`; "<none>" when the
// label has no value, "<missing>" when there is no such label.
std::string ValueBeside(const std::string& label, int32_t xMm) {
  const std::vector<SheetText> texts = StatusSheetBodyTexts();
  for (size_t i = 0; i < texts.size(); ++i) {
    // The column has to match too, because "Engine Volume : " stands in both: at 5 mm with "2226"
    // and at 100 mm with "2226 ccm ".
    if (texts[i].text != label || texts[i].xMm != xMm) continue;
    if (i + 1 < texts.size() && texts[i + 1].yMm == texts[i].yMm && texts[i + 1].xMm > xMm) return texts[i + 1].text;
    return "<none>";
  }
  return "<missing>";
}

// Gives each test the known state and a connected ECU, so a test that wants a refusal has to bring
// it about itself.
class StatusSheet : public testing::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    FillSheetState();
    // Set after the base class has prepared the program; with other values the sheet is refused
    // before anything is printed.
    EcuConnected = 1;
  }
  void TearDown() override {
    // Live is a global, so the error counts and odometer set here would otherwise carry over into
    // later tests.
    Live = LiveValues{};
    ProgramTest::TearDown();
  }
  std::string Pdf() const { return Base() + "sheet.pdf"; }
};

TEST_F(StatusSheet, ValuesFollowTheirMembersAndFlags) {
  const struct {
    std::function<void()> set;
    const char* label;
    int32_t xMm;
    const char* value;
  } cases[] = {
      {[] { ignitionType = 1; }, "Ignition Type : ", 100, "Distributor"},
      {[] { ignitionType = 2; syncTrigger = 0; }, "Ignition Type : ", 100, "Wasted Spark"},
      {[] { ignitionType = 4; }, "Ignition Type : ", 100, "single Coil"},
      {[] { ignitionType = 0; }, "Ignition Type : ", 100, "single Coil"},
      {[] { syncTrigger = 0; }, "Sync Trigger : ", 100, "no"},
      {[] { syncTrigger = 1; }, "Sync Trigger : ", 100, "Crank"},
      {[] { syncTrigger = -1; }, "Sync Trigger : ", 100, "Cam"},
      {[] { engineLoadType = 1; }, "Engine Load : ", 100, "MAF"},
      {[] { engineLoadType = 7; }, "Engine Load : ", 100, "MAF"},
      {[] { revLimiterOn = 0; }, "Rev. Limiter : ", 5, "7200 rpm / off"},
      {[] { revLimiterOn = 1; }, "Rev. Limiter : ", 5, "7200 rpm / on"},
      {[] { fan2ControlOn = 1; }, "FAN 2 off/on Temp. :", 5, "95 deg. / 102 deg. / on"},
      {[] { maxIgnitionRetardDeg = -8; }, "max. Ignition retard : ", 5, "-8 deg. "},
      {[] { dwellTime = -5; }, "Dwell Time : ", 100, "-0.5 ms "},
      {[] { injectorOpenTime = 7; }, "Injector open time : ", 100, "0.7 ms "},
      {[] { Live.odometer = 0; }, "km : ", 5, "0.0"},
      {[] { Live.odometer = -5; }, "km : ", 5, "-0.5"},
      {[] { firmwareText.clear(); }, "Firmware : ", 5, "<none>"},
      {[] {}, "Engine Volume : ", 5, "2226"},
      {[] {}, "Engine Volume : ", 100, "2226 ccm "},
      {[] {}, "Error : ", 100, "<none>"},
      {[] {}, "Setup 3 : ", 5, "<none>"},
      {[] {}, "4. Gear Index : ", 5, "<missing>"},
  };
  for (const auto& c : cases) {
    // Each case starts afresh, so that a flag changed by one does not reach the next. The order
    // counts: FillSheetState also writes to Live, the reset then clears those counts, the odometer
    // is put back, and only then does the case make its own change.
    FillSheetState();
    Live = LiveValues{};
    Live.odometer = 1234;
    c.set();
    EXPECT_EQ(ValueBeside(c.label, c.xMm), c.value) << c.label;
  }
}

TEST_F(StatusSheet, IsRefusedWhileTheEcuIsNotConnectedEvenWithAPrinter) {
  plat::test::UsePdfPrinter(Pdf(), 2400, 3300, 300);
  InitPrinterSettings();
  // Besides plain 0, the values 2 and -1 show that a non-zero state is not enough to count as
  // connected.
  for (int32_t state : {0, 2, -1}) {
    EcuConnected = state;
    // Emptied on each round, so that the count of exactly one box below belongs to this state
    // alone.
    plat::test::ClearAskedBoxes();
    PrintStatusSheet();
    ASSERT_EQ(plat::test::AskedBoxes().size(), 1u) << state;
    EXPECT_EQ(plat::test::AskedBoxes()[0].title, "ECU Error");
    EXPECT_EQ(plat::test::AskedBoxes()[0].text, "    ECU not connect     ");
    EXPECT_EQ(plat::test::AskedBoxes()[0].buttons, plat::BoxOk);
  }
  EXPECT_TRUE(plat::test::PrintedJobs().empty());
}

TEST_F(StatusSheet, WithoutAUsablePrinterItSaysSo) {
  const struct {
    bool printer;
    int width, height;
  } cases[] = {{false, 0, 0}, {true, 0, 0}, {true, 2400, 10}};
  // Three ways to have no usable page: no default printer, a page of zero size, and one 10 pixels
  // high, which at 300 dpi is under 1 mm. The ECU counts as connected here, so the box must come
  // from the printer check.
  for (const auto& c : cases) {
    if (c.printer) plat::test::UsePdfPrinter(Pdf(), c.width, c.height, 300);
    else plat::test::SetNoDefaultPrinter();
    plat::test::ClearAskedBoxes();
    PrintStatusSheet();
    ASSERT_EQ(plat::test::AskedBoxes().size(), 1u);
    EXPECT_EQ(plat::test::AskedBoxes()[0].title, "Printer Error");
    EXPECT_EQ(plat::test::AskedBoxes()[0].text, "Ceck default Printer");
  }
  EXPECT_TRUE(plat::test::PrintedJobs().empty());
}

// ---- The printed page ------------------------------------------------------------------

struct PdfWord {
  // The position is the top left corner of the word's box, measured from the page's top left;
  // xEndMm is its right edge, needed for text aligned to the right.
  double xMm, yMm, xEndMm, heightMm;
  std::string text;
};

// One word of pdftotext's box list from `at`, just past its "<word ":
// xMin="x0" yMin="y0" xMax="x1" yMax="y1">text</word>, the box in points; false when the
// text there has another form.
bool ReadPdfWordBox(const std::string& page, std::size_t at, double (&box)[4], std::string& text) {
  // The leading blank in the last three names makes the separator part of the match, so the
  // attributes must come in this order with one blank between them.
  static constexpr std::string_view kNames[] = {"xMin=\"", " yMin=\"", " xMax=\"", " yMax=\""};
  const char* const pageEnd = page.data() + page.size();
  for (int i = 0; i < 4; ++i) {
    if (page.compare(at, kNames[i].size(), kNames[i]) != 0) return false;
    at += kNames[i].size();
    // Asks for a digit or a point first, because from_chars would also accept a minus sign, "inf"
    // or "nan".
    if (at >= page.size() || !(std::isdigit(static_cast<unsigned char>(page[at])) || page[at] == '.')) return false;
    const auto [end, ec] = std::from_chars(page.data() + at, pageEnd, box[i], std::chars_format::fixed);
    // The end is compared before it is read, as the number may run up to the last byte of the
    // page. A closing quote must follow at once, so "12pt" is refused.
    if (ec != std::errc() || end == pageEnd || *end != '"') return false;
    // Steps over the closing quote. Since the quote was inside the page, the new position is at
    // most the page's size, which compare still accepts without throwing.
    at = static_cast<std::size_t>(end - page.data()) + 1;
  }
  if (page.compare(at, 1, ">") != 0) return false;
  ++at;
  const std::size_t close = page.find("</word>", at);
  if (close == std::string::npos) return false;
  text = page.substr(at, close - at);
  // A '<' in the text means that the closing tag found belongs to a later element, so this word
  // was not properly closed.
  return text.find('<') == std::string::npos;
}

// The words of the last printed page with their boxes in millimetres, from pdftotext.
bool ReadPdfWords(const std::string& pdf, const std::string& html, std::vector<PdfWord>& words) {
  const std::string command = "pdftotext -bbox '" + pdf + "' '" + html + "' 2>/dev/null";
  // A missing tool gives a non-zero status just as a failed conversion does; the caller takes
  // either as a reason to skip.
  if (std::system(command.c_str()) != 0) return false;
  std::ifstream in(html);
  std::stringstream s;
  s << in.rdbuf();
  const std::string page = s.str();
  constexpr std::string_view kWordStart = "<word ";
  // A PDF point is 1/72 inch: a page 2400 pixels wide at 300 dpi is 8 inches, 576 points or 203.2
  // mm.
  constexpr double kMmPerPoint = 25.4 / 72.0;
  // The search resumes from the position already moved past the last "<word ", so an entry that
  // cannot be read is passed over once and cannot hold up the loop.
  for (std::size_t at = page.find(kWordStart); at != std::string::npos; at = page.find(kWordStart, at)) {
    at += kWordStart.size();
    double box[4];
    std::string text;
    if (!ReadPdfWordBox(page, at, box, text)) continue;
    words.push_back({box[0] * kMmPerPoint, box[1] * kMmPerPoint, box[2] * kMmPerPoint, (box[3] - box[1]) * kMmPerPoint,
                     text});
  }
  // Words are appended, so the caller hands in an empty list. A page without a readable word
  // counts as a failure too.
  return !words.empty();
}

// The word `text` whose top left corner lies nearest to (xMm, yMm), or nullptr.
const PdfWord* NearestWord(const std::vector<PdfWord>& words, const std::string& text, double xMm, double yMm) {
  const PdfWord* best = nullptr;
  double bestDistance = 0;
  for (const PdfWord& w : words) {
    const double d = std::hypot(w.xMm - xMm, w.yMm - yMm);
    // The first match is taken at whatever distance, since bestDistance means nothing until then;
    // at equal distance the earlier word stays. The pointer returned leads into the caller's list
    // and holds only while that list is unchanged.
    if (w.text == text && (best == nullptr || d < bestDistance)) {
      best = &w;
      bestDistance = d;
    }
  }
  return best;
}

TEST_F(StatusSheet, PrintsEveryTextInOrderOnOnePage) {
  plat::test::UsePdfPrinter(Pdf(), 2400, 3300, 300);
  InitPrinterSettings();
  PrintStatusSheet();
  EXPECT_TRUE(plat::test::AskedBoxes().empty());
  ASSERT_EQ(plat::test::PrintedJobs().size(), 1u);
  const plat::test::PrintedJob& job = plat::test::PrintedJobs()[0];
  EXPECT_EQ(job.name, "Print");
  EXPECT_EQ(job.pages, 1);
  // The one line is the rule under the head.
  EXPECT_EQ(job.lines, 1);
  EXPECT_EQ(job.images, 0);
  // Compares order as well as wording, so moving a text within the drawing sequence fails here
  // even if the page looks the same.
  EXPECT_EQ(job.texts, kSheetTexts);
  EXPECT_FALSE(plat::IsDrawing());
}

// Where the words land on the page, in millimetres from its top left corner: the label
// and value columns, the lines 5 mm apart, the date ending 5 mm before the right edge.
TEST_F(StatusSheet, TextsStandWhereTheLayoutPutsThem) {
  // Both printers have the same paper, 203.2 by 279.4 mm, at different resolutions, so one table
  // of millimetres serves for both.
  const struct {
    int width, height, dpi;
  } printers[] = {{2400, 3300, 300}, {4800, 6600, 600}};
  for (const auto& p : printers) {
    SCOPED_TRACE(p.dpi);
    plat::test::UsePdfPrinter(Pdf(), 2400, 3300, 300);
    InitPrinterSettings();   // fonts for 300 dpi; a 600-dpi printer gets its own
    plat::test::UsePdfPrinter(Pdf(), p.width, p.height, p.dpi);
    PrintStatusSheet();
    std::vector<PdfWord> words;
    if (!ReadPdfWords(Pdf(), Base() + "words.html", words)) GTEST_SKIP() << "pdftotext is not available";

    // pdftotext splits texts at blanks, so a label is looked up by one of its words. Words such as
    // "Setup" occur several times, and the position given picks the one meant.
    const struct {
      const char* word;
      double xMm, yMm;
    } expected[] = {
        {"Status", 5, 5},      {"Serial", 5, 20},     {"12345678", 50, 20}, {"Firmware", 5, 25},
        {"km", 5, 50},         {"123.4", 50, 50},     {"Setup", 5, 58},     {"Setup", 100, 58},
        {"overall", 5, 64},    {"Cylinder", 100, 64}, {"-8", 50, 69},       {"6.", 5, 149},
        {"Speed", 5, 154},     {"Error", 100, 129},   {"Sync", 100, 149},   {"Wasted", 150, 109},
        {"3.5", 150, 114},     {"Setup", 5, 162},     {"Water", 5, 168},    {"-20", 50, 168},
        {"Oiltemp", 5, 198},   {"RPM", 100, 134},     {"7", 150, 149},
    };
    for (const auto& e : expected) {
      const PdfWord* w = NearestWord(words, e.word, e.xMm, e.yMm);
      ASSERT_NE(w, nullptr) << e.word;
      EXPECT_NEAR(w->xMm, e.xMm, 0.8) << e.word << " at " << e.xMm << "," << e.yMm;
      // The tolerance is well below the 5 mm between lines, so a word that slipped by a line
      // fails.
      EXPECT_NEAR(w->yMm, e.yMm, 1.2) << e.word << " at " << e.xMm << "," << e.yMm;
    }
    // The date and time end 5 mm before the right edge of the 203-mm page.
    const PdfWord* time = NearestWord(words, "12:34:56", 180, 5);
    ASSERT_NE(time, nullptr);
    EXPECT_NEAR(time->xEndMm, 198.5, 1.0);
    EXPECT_NEAR(time->yMm, 5, 1.2);
    // The fonts have the same size in millimetres at either resolution: head about
    // 5.4 mm high, the lines 3.6 mm (boxes include the font's ascent and descent).
    const PdfWord* title = NearestWord(words, "Status", 5, 5);
    const PdfWord* label = NearestWord(words, "Serial", 5, 20);
    EXPECT_NEAR(title->heightMm, 5.4 * 1.15, 1.2);
    // 3.6 * 1.15 is 4.14, so heights from 3.24 to 5.04 mm pass here; the next check tightens the
    // upper end to the line distance.
    EXPECT_NEAR(label->heightMm, 3.6 * 1.15, 0.9);
    EXPECT_LT(label->heightMm, 5.0);   // lines 5 mm apart do not overlap
  }
}

TEST_F(StatusSheet, TheRenderedPageShowsTheHeadRuleInRed) {
  plat::test::UsePdfPrinter(Pdf(), 2400, 3300, 300);
  InitPrinterSettings();
  PrintStatusSheet();
  const std::string stem = Base() + "sheet";
  // Rendering at the printer's own 300 dpi makes one image pixel equal one printer pixel, so the
  // layout's numbers apply directly. With -singlefile the picture is named after the stem alone,
  // without a page number.
  const std::string command = "pdftoppm -r 300 -png -singlefile '" + Pdf() + "' '" + stem + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0 || !plat::LoadImageFile(1900, stem + ".png"))
    GTEST_SKIP() << "pdftoppm is not available";
  ASSERT_EQ(plat::ImageWidth(1900), 2400);
  ASSERT_EQ(plat::ImageHeight(1900), 3300);
  // The colour keeps red in its lowest byte, then green, then blue.
  auto isRed = [](uint32_t c) { return (c & 0xFF) > 200 && ((c >> 8) & 0xFF) < 80 && ((c >> 16) & 0xFF) < 80; };
  // The rule runs 12 mm down (141 printer pixels) from 5 mm (59) to 198 mm (2340).
  auto redAround = [&](int x) {
    // 12 mm at 300 dpi is 141.7 pixels; two rows either side of 141 allow for rounding and the
    // renderer's smoothing.
    for (int y = 139; y <= 143; ++y)
      if (isRed(plat::ImagePixel(1900, x, y))) return true;
    return false;
  };
  // The outer two positions lie just inside the ends of the rule and those in the next loop about
  // ten pixels outside, which pins down its length as well as its colour.
  for (int x : {60, 600, 1200, 2338}) EXPECT_TRUE(redAround(x)) << x;
  for (int x : {50, 2350}) EXPECT_FALSE(redAround(x)) << x;
  // Dark ink of the title just below 5 mm across and 5 mm down, none in the left margin.
  int ink = 0, margin = 0;
  // Rows 59 to 119 reach from 5 to about 10 mm, which ends above the red rule.
  for (int y = 59; y < 120; ++y) {
    // Each comparison adds 0 or 1. Only the red byte is looked at, so black ink counts while red
    // ink and white paper do not.
    for (int x = 59; x < 400; ++x) ink += (plat::ImagePixel(1900, x, y) & 0xFF) < 100;
    // Stops four pixels short of the text's left edge at 59, leaving room for smoothed letter
    // edges.
    for (int x = 0; x < 55; ++x) margin += (plat::ImagePixel(1900, x, y) & 0xFF) < 100;
  }
  // The area holds 61 by 341, or 20801, pixels, so about one in forty has to be dark: enough to
  // prove that letters are there without depending on their exact shape.
  EXPECT_GT(ink, 500);
  EXPECT_EQ(margin, 0);
}

}  // namespace
}  // namespace k29
