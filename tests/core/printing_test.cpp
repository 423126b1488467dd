// The printer state, the print question, window screenshots on the page and the bitmaps
// of the tuning window's pages.
#include "core/printing.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/program_state.h"
#include "core/screen_bitmaps.h"
#include "platform/test_hooks.h"
#include "platform/ui.h"
#include "support/program_fixture.h"

namespace k29 {
namespace {

namespace fs = std::filesystem;

// ---- Rules without a printer --------------------------------------------------------------

TEST(PrinterRules, ResolutionFollowsThePageWidth) {
  // The step lies between 3000 and 3001 pixels, and a width of zero or below takes the lower
  // resolution, so the result is 300 or 600 and later divisions by it have a divisor.
  const struct {
    int32_t width;
    int32_t dpi;
  } cases[] = {{0, 300}, {2400, 300}, {3000, 300}, {3001, 600}, {4800, 600}, {-5, 300}};
  for (const auto& c : cases) EXPECT_EQ(PrinterDpiForPageWidth(c.width), c.dpi) << c.width;
}

// The size follows from the font number and the resolution together. 2711 lies just below the
// three printer fonts and gives 0 at both resolutions, so a number outside the set yields no size
// instead of a neighbour's.
TEST(PrinterRules, FontSizesDoubleAtSixHundredDpi) {
  const struct {
    int font;
    int at300;
    int at600;
  } cases[] = {{2712, 24, 48}, {2713, 32, 64}, {2714, 48, 96}, {2711, 0, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(PrinterFontSize(c.font, 300), c.at300) << c.font;
    EXPECT_EQ(PrinterFontSize(c.font, 600), c.at600) << c.font;
  }
}

// One inch is 25.4 mm, so 11 pixels at 300 dpi are 0.93 mm and give 0, while 12 are 1.02 mm and
// give 1. Doubling both pixels and dpi leaves the result unchanged.
TEST(PrinterRules, PixelsToMillimetresTruncate) {
  const struct {
    int32_t pixels, dpi, mm;
  } cases[] = {
      {2400, 300, 203},  // 203.2
      {3300, 300, 279},  // 279.4
      {4800, 600, 203},
      {6600, 600, 279},
      {11, 300, 0},      // less than a millimetre
      {12, 300, 1},
      {0, 300, 0},
      {2400, 0, 0},      // no resolution: nothing to divide by
  };
  for (const auto& c : cases) EXPECT_EQ(PrinterPixelsToMm(c.pixels, c.dpi), c.mm) << c.pixels << "@" << c.dpi;
}

// The page width is first cut to whole millimetres and the pixels are scaled by that ratio, which
// differs from a direct conversion: 198 mm on 2400 pixels is 198 x 2400 / 203 = 2340, where 198 x
// 300 / 25.4 would give 2338. Negative lengths truncate towards zero, and a page that comes to 0
// mm must return 0 before it becomes the divisor.
TEST(PrinterRules, MillimetresToPixelsGoThroughThePageInWholeMillimetres) {
  const struct {
    int32_t mm, page, dpi, pixels;
  } cases[] = {
      {5, 2400, 300, 59},      // 5 x 2400 / 203
      {198, 2400, 300, 2340},
      {150, 2400, 300, 1773},
      {12, 3300, 300, 141},    // 12 x 3300 / 279
      {198, 3300, 300, 2341},
      {5, 4800, 600, 118},
      {0, 2400, 300, 0},
      {-5, 2400, 300, -59},
      {5, 0, 300, 0},          // no page
      {5, 11, 300, 0},         // a page of less than a millimetre
  };
  for (const auto& c : cases)
    EXPECT_EQ(MmToPrinterPixels(c.mm, c.page, c.dpi), c.pixels) << c.mm << " mm on " << c.page << "@" << c.dpi;
}

// The width is the smaller of the page and 4000 pixels, and the height keeps the window's
// proportions with the fraction dropped: 4000 x 700 / 930 = 3010.75 becomes 3010. What is left of
// the page is halved for x, so 961 spare pixels give 480. A source width of 0 must not be divided
// by and gives height 0.
TEST(PrinterRules, ScreenshotsFillThePageUpTo4000PixelsCentredBelowTheTop) {
  const struct {
    int32_t page, sourceW, sourceH;
    ScreenshotPlacement at;
  } cases[] = {
      {2400, 800, 600, {0, 100, 2400, 1800}},
      {2400, 805, 632, {0, 100, 2400, 1884}},     // 2400 x 632 / 805 = 1884.2
      {4000, 400, 300, {0, 100, 4000, 3000}},
      {4001, 400, 300, {0, 100, 4000, 3000}},     // half of one pixel rounds to 0
      {4800, 400, 300, {400, 100, 4000, 3000}},
      {4961, 930, 700, {480, 100, 4000, 3010}},   // (4961 - 4000) / 2, 4000 x 700 / 930
      {2400, 0, 300, {0, 100, 2400, 0}},          // nothing to scale
  };
  for (const auto& c : cases) {
    const ScreenshotPlacement at = PlaceScreenshot(c.page, c.sourceW, c.sourceH);
    EXPECT_EQ(at.x, c.at.x) << c.page;
    EXPECT_EQ(at.y, c.at.y) << c.page;
    EXPECT_EQ(at.width, c.at.width) << c.page;
    EXPECT_EQ(at.height, c.at.height) << c.page;
  }
}

// The tab number is the index into this list, so the order here is the order of the tabs.
TEST(ScreenBitmapNames, EachTabHasItsFile) {
  const char* names[] = {"Injection_map.bmp", "Ignition_map.bmp", "BoostPWM_map.bmp", "BoostTPS_map.bmp",
                         "lambda_map.bmp",    "Idle_WOT_map.bmp", "Idle_WU_PS_map.bmp", "ACC_map.bmp",
                         "Switch_map.bmp",    "Setup1_map.bmp",   "Setup2_map.bmp",   "Setup3_map.bmp",
                         "Setup4_map.bmp"};
  for (int tab = 0; tab < 13; ++tab) EXPECT_EQ(ScreenBitmapFileName(tab), names[tab]) << tab;
  // -1 and 13 are the first numbers outside the list on either side; the empty name is how a
  // caller learns that a tab has no bitmap.
  for (int tab : {-1, 13, 14, 1000}) EXPECT_EQ(ScreenBitmapFileName(tab), "") << tab;
}

// ---- With the layer --------------------------------------------------------------------------

constexpr int kWindow = 2;
// Colours hold red in the lowest byte and blue in bits 16 to 23, the reverse of the usual RRGGBB
// notation.
constexpr uint32_t kWindowColour = 0xFF0000;   // blue

// Gives each test printer state that no earlier test has filled, and one folder, Base(), for the
// PDF job, the rendered page and the page bitmaps.
class Printing : public testing::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    // No test expects this name, so a check for a printer's name or for the empty name passes only
    // when the code under test has written it.
    printerName = "stale";
    printerPageWidth = printerPageHeight = printerDpi = 0;
    MessageAnswer = 0;
    BaseFolder = Base();
  }

  std::string Pdf() const { return Base() + "job.pdf"; }

  // A plain blue window of 400 x 300 client pixels.
  void OpenBlueWindow() {
    // A failed ASSERT returns from this helper alone, and needs it to return void; the calling
    // test carries on.
    ASSERT_NE(plat::OpenWindow(kWindow, 10, 10, 400, 300, "Tuning"), 0);
    plat::SetWindowColour(kWindow, kWindowColour);
  }

  // The page of the last job as image 1900, rendered at `dpi`; false when it cannot be.
  bool RenderPage(int dpi) {
    // pdftoppm appends ".png" to the stem itself, and -singlefile keeps it from adding a page
    // number, so the name loaded below is known in advance.
    const std::string stem = Base() + "page";
    const std::string command =
        "pdftoppm -r " + std::to_string(dpi) + " -png -singlefile '" + Pdf() + "' '" + stem + "' 2>/dev/null";
    // The image is loaded only after the command has returned 0. A machine without pdftoppm gives
    // another status, which the callers turn into a skipped test instead of a failure.
    return std::system(command.c_str()) == 0 && plat::LoadImageFile(1900, stem + ".png");
  }
};

// The wide limits allow for small colour shifts on the way through the PDF and the renderer. A
// pixel mixed half and half from blue and white, about (128, 128, 255), is neither blue nor white,
// so check points have to keep clear of the picture's edges.
bool IsBlue(uint32_t c) { return (c & 0xFF) < 60 && ((c >> 8) & 0xFF) < 60 && ((c >> 16) & 0xFF) > 200; }
bool IsWhite(uint32_t c) { return (c & 0xFF) > 240 && ((c >> 8) & 0xFF) > 240 && ((c >> 16) & 0xFF) > 240; }

// The resolution is derived from the page width and not taken from the printer: the page of 3000
// pixels reports 360 dpi and still counts as 300.
TEST_F(Printing, StartUpTakesTheDefaultPrinterAndItsResolution) {
  const struct {
    int width, height, dpi;
    int32_t expectDpi;
  } cases[] = {{2400, 3300, 300, 300}, {3000, 4000, 360, 300}, {3001, 4000, 600, 600}, {4800, 6600, 600, 600}};
  for (const auto& c : cases) {
    plat::test::UsePdfPrinter(Pdf(), c.width, c.height, c.dpi, "Office Laser");
    InitPrinterSettings();
    EXPECT_EQ(printerName, "Office Laser");
    EXPECT_EQ(printerPageWidth, c.width);
    EXPECT_EQ(printerPageHeight, c.height);
    EXPECT_EQ(printerDpi, c.expectDpi) << c.width;
    // InitPrinterSettings runs once per case, so the three fonts must also exist after a repeated
    // call with another resolution.
    for (int font : {kPrinterFontSmall, kPrinterFontText, kPrinterFontHead}) EXPECT_TRUE(plat::IsFont(font));
  }
}

// A printer reporting no page, or one of a few pixels, would divide every millimetre
// conversion by zero: it counts as no printer.
TEST_F(Printing, NoPrinterOrAPageOfAFewPixelsLeavesNoPageAnd300Dpi) {
  // One unusable side is enough to clear both: 10 pixels at 300 dpi are 0.85 mm and 5 are 0.42 mm,
  // each 0 in whole millimetres, though the other side is a normal length.
  const struct {
    int width, height;
  } pages[] = {{0, 0}, {10, 3300}, {2400, 5}, {0, 3300}};
  for (const auto& p : pages) {
    plat::test::UsePdfPrinter(Pdf(), p.width, p.height, 300, "Broken");
    InitPrinterSettings();
    // The name is kept even when the page is refused, so a printer's name does not prove that it
    // can be printed on; the page size has to be checked.
    EXPECT_EQ(printerName, "Broken");
    EXPECT_EQ(printerPageWidth, 0) << p.width << "x" << p.height;
    EXPECT_EQ(printerPageHeight, 0) << p.width << "x" << p.height;
    EXPECT_EQ(printerDpi, 300);
    EXPECT_EQ(PageWidthMm(), 0);
  }
  plat::test::SetNoDefaultPrinter();
  InitPrinterSettings();
  EXPECT_EQ(printerName, "");
  EXPECT_EQ(printerPageWidth, 0);
  EXPECT_EQ(printerDpi, 300);
  EXPECT_TRUE(plat::IsFont(kPrinterFontHead));
}

// ConfirmPrintScreen refreshes the printer settings, asks, and hands the answer back both as its
// result and in MessageAnswer.
TEST_F(Printing, ThePrintQuestionNamesThePrinterAndKeepsTheAnswer) {
  plat::test::UsePdfPrinter(Pdf(), 2400, 3300, 300, "Office Laser");
  InitPrinterSettings();
  // The default printer changed since start-up: the question reads it again.
  plat::test::UsePdfPrinter(Pdf(), 4800, 6600, 600, "Plotter");
  for (int answer : {plat::AnswerYes, plat::AnswerNo, plat::AnswerCancel}) {
    // Asked boxes add up until they are cleared, and the size check below expects just the one
    // from this round.
    plat::test::ClearAskedBoxes();
    plat::test::ScriptMessageBox(answer);
    EXPECT_EQ(ConfirmPrintScreen(), answer);
    EXPECT_EQ(MessageAnswer, answer);
    ASSERT_EQ(plat::test::AskedBoxes().size(), 1u);
    const plat::test::AskedBox& box = plat::test::AskedBoxes()[0];
    EXPECT_EQ(box.title, "Print Screen");
    EXPECT_EQ(box.text, "Print to  Plotter  ?");
    EXPECT_EQ(box.buttons, plat::BoxYesNoCancel);
  }
  EXPECT_EQ(printerPageWidth, 4800);
  EXPECT_EQ(printerDpi, 600);
  // Not even Yes starts a job here: the function only asks, and printing is left to its caller.
  EXPECT_TRUE(plat::test::PrintedJobs().empty());

  // Two blanks stand on each side of the name, so an empty name leaves four in a row before the
  // question mark.
  plat::test::SetNoDefaultPrinter();
  plat::test::ClearAskedBoxes();
  ConfirmPrintScreen();
  ASSERT_EQ(plat::test::AskedBoxes().size(), 1u);
  EXPECT_EQ(plat::test::AskedBoxes()[0].text, "Print to    ?");
  EXPECT_EQ(MessageAnswer, plat::AnswerCancel);   // the headless box closes at once
  EXPECT_EQ(printerPageWidth, 0);
  EXPECT_EQ(printerDpi, 300);
}

TEST_F(Printing, AScreenshotWithoutAUsablePrinterIsRefusedWithABox) {
  // The window has to be open, because a closed one ends the call without a box and the printer
  // check would go untested.
  OpenBlueWindow();
  const struct {
    bool printer;
    // A page of 8 x 8 pixels is not empty but comes to 0 mm at 300 dpi, so it is refused like a
    // page of no size.
    int width, height;
  } cases[] = {{false, 0, 0}, {true, 0, 0}, {true, 8, 8}};
  for (const auto& c : cases) {
    if (c.printer) plat::test::UsePdfPrinter(Pdf(), c.width, c.height, 300);
    else plat::test::SetNoDefaultPrinter();
    plat::test::ClearAskedBoxes();
    PrintWindowScreenshot(kWindow);
    ASSERT_EQ(plat::test::AskedBoxes().size(), 1u);
    EXPECT_EQ(plat::test::AskedBoxes()[0].title, "Printer Error");
    EXPECT_EQ(plat::test::AskedBoxes()[0].text, "Ceck default Printer");
    EXPECT_EQ(plat::test::AskedBoxes()[0].buttons, plat::BoxOk);
  }
  EXPECT_TRUE(plat::test::PrintedJobs().empty());
  // A refused print must not leave the captured window behind in the image slot.
  EXPECT_FALSE(plat::IsImage(kScreenshotImage));
}

TEST_F(Printing, AWindowThatIsNotOpenPrintsNothingAndSaysNothing) {
  plat::test::UsePdfPrinter(Pdf(), 2400, 3300, 300);
  PrintWindowScreenshot(kWindow);
  EXPECT_TRUE(plat::test::PrintedJobs().empty());
  EXPECT_TRUE(plat::test::AskedBoxes().empty());
}

// The page rendered at a quarter of its resolution: every check point is a printer
// pixel divided by four.
TEST_F(Printing, AScreenshotFillsTheNarrowPageFromTheLeft100PixelsDown) {
  OpenBlueWindow();
  plat::test::UsePdfPrinter(Pdf(), 2400, 3300, 300);
  PrintWindowScreenshot(kWindow);
  ASSERT_EQ(plat::test::PrintedJobs().size(), 1u);
  const plat::test::PrintedJob& job = plat::test::PrintedJobs()[0];
  EXPECT_EQ(job.name, "Print");
  EXPECT_EQ(job.pages, 1);
  EXPECT_EQ(job.images, 1);
  EXPECT_FALSE(plat::IsImage(kScreenshotImage));
  // InitPrinterSettings is not called in this test and SetUp set the width to 0, so the value
  // shows that PrintWindowScreenshot reads the printer itself.
  EXPECT_EQ(printerPageWidth, 2400);

  // The skip stands after the job checks, so those still count where the page cannot be rendered.
  if (!RenderPage(75)) GTEST_SKIP() << "pdftoppm is not available";
  ASSERT_EQ(plat::ImageWidth(1900), 600);
  // The 400 x 300 window becomes 2400 x 1800 printer pixels at (0, 100).
  const struct {
    // In rendered pixels the picture runs from y = 100 / 4 = 25 to (100 + 1800) / 4 = 475. The
    // points lie five pixels to either side of both edges, and x = 3 and 596 show that it reaches
    // across the 600-pixel page.
    int x, y;
    bool blue;
  } points[] = {{300, 20, false}, {300, 30, true},  {3, 250, true},    {596, 250, true},
                {300, 470, true},  {300, 480, false}, {300, 800, false}};
  for (const auto& p : points) {
    const uint32_t c = plat::ImagePixel(1900, p.x, p.y);
    EXPECT_TRUE(p.blue ? IsBlue(c) : IsWhite(c)) << p.x << "," << p.y << " " << std::hex << c;
  }
}

TEST_F(Printing, AScreenshotOnAWidePageIs4000PixelsWideAndCentred) {
  OpenBlueWindow();
  plat::test::UsePdfPrinter(Pdf(), 4800, 6600, 600);
  PrintWindowScreenshot(kWindow);
  ASSERT_EQ(plat::test::PrintedJobs().size(), 1u);
  EXPECT_EQ(printerDpi, 600);

  if (!RenderPage(150)) GTEST_SKIP() << "pdftoppm is not available";
  ASSERT_EQ(plat::ImageWidth(1900), 1200);
  // 4000 x 3000 printer pixels at (400, 100): (100, 25) to (1100, 775) rendered.
  const struct {
    // The points come in pairs around each edge, four pixels off at the left and right and five at
    // the top and bottom, so a shift or a wrong scale of more than that turns one of them to the
    // other colour.
    int x, y;
    bool blue;
  } points[] = {{600, 20, false},   {600, 30, true},  {96, 400, false},  {104, 400, true},
                {1096, 400, true}, {1104, 400, false}, {600, 770, true}, {600, 780, false}};
  for (const auto& p : points) {
    const uint32_t c = plat::ImagePixel(1900, p.x, p.y);
    EXPECT_TRUE(p.blue ? IsBlue(c) : IsWhite(c)) << p.x << "," << p.y << " " << std::hex << c;
  }
}

TEST_F(Printing, MillimetreOperationsPlaceOnThePageBeingDrawn) {
  plat::test::UsePdfPrinter(Pdf(), 2400, 3300, 300);
  InitPrinterSettings();
  EXPECT_EQ(PageWidthMm(), 203);
  EXPECT_EQ(PageHeightMm(), 279);
  ASSERT_TRUE(plat::StartPrinting("Print"));
  ASSERT_TRUE(plat::StartPrinterDrawing());
  // x is scaled by the page's width and y by its height: 5 x 2400 / 203 = 59 and 12 x 3300 / 279 =
  // 141. The second position shows the difference, since 198 mm down is 2341 pixels and would be
  // 2340 if scaled by the width.
  SetPrintPositionMm(5, 12);
  EXPECT_EQ(printPositionX, 59);
  EXPECT_EQ(printPositionY, 141);
  SetPrintPositionMm(150, 198);
  EXPECT_EQ(printPositionX, 1773);
  EXPECT_EQ(printPositionY, 2341);
  DrawPrinterLineMm(5, 12, 198, 12, 255);
  // The font must be selected before measuring, because the text width depends on the drawing font
  // in use.
  plat::SetDrawingFont(kPrinterFontHead);
  const std::string text = "01.02.2024  12:34:56";
  // 254 / 3000 is 25.4 / 300 in whole numbers, so the expected value holds for this 300 dpi page
  // only; 118 pixels would give 9 mm.
  EXPECT_EQ(GetPrinterTextWidthMm(text), plat::TextWidth(text) * 254 / 3000);
  EXPECT_GT(GetPrinterTextWidthMm(text), 20);
  plat::StopDrawing();
  plat::StopPrinting();
  ASSERT_EQ(plat::test::PrintedJobs().size(), 1u);
  EXPECT_EQ(plat::test::PrintedJobs()[0].lines, 1);
}

// ---- Bitmaps of the pages -----------------------------------------------------------------

// Width and height from a BMP file's header.
bool BmpSize(const std::string& path, int32_t& w, int32_t& h) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The height occupies bytes 22 to 25, so 26 bytes are the least that can be read without running
  // past the end. On false, w and h keep the caller's values.
  if (bytes.size() < 26 || bytes.compare(0, 2, "BM") != 0) return false;
  // BMP numbers are little-endian: 400 is stored as 90 01 00 00 in hex, read as 144 + 256. Each
  // char goes through uint8_t because a signed one would spread its sign bit over the higher
  // bytes, and the top byte is widened to unsigned before the shift so that it cannot overflow an
  // int.
  auto le32 = [&](size_t at) {
    return static_cast<int32_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8 |
                                static_cast<uint8_t>(bytes[at + 2]) << 16 |
                                static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3])) << 24);
  };
  w = le32(18);
  h = le32(22);
  // A negative height is the format's mark for rows stored from the top down; the size itself is
  // the absolute value.
  if (h < 0) h = -h;
  return true;
}

TEST_F(Printing, PageBitmapsGoIntoTheBaseFolderUnderTheTabsName) {
  OpenBlueWindow();
  // This text does not start with "BM", so BmpSize fails for tab 0 unless the bitmap has replaced
  // the old file.
  WriteFile(Base() + "Injection_map.bmp", "old file");
  const struct {
    int tab;
    const char* file;
  } cases[] = {{0, "Injection_map.bmp"}, {11, "Setup3_map.bmp"}, {12, "Setup4_map.bmp"}, {13, nullptr},
               {-1, nullptr}};
  for (const auto& c : cases) {
    // Counting the folder's entries shows that a tab without a name creates no file under any
    // name, which a check for one particular path could not show.
    const auto before = std::distance(fs::directory_iterator(Base()), fs::directory_iterator());
    EXPECT_EQ(WriteScreenBitmap(kWindow, c.tab), c.file != nullptr) << c.tab;
    const auto after = std::distance(fs::directory_iterator(Base()), fs::directory_iterator());
    if (c.file == nullptr) {
      EXPECT_EQ(after, before) << c.tab;
      continue;
    }
    int32_t w = 0, h = 0;
    ASSERT_TRUE(BmpSize(Base() + c.file, w, h)) << c.file;
    EXPECT_EQ(w, 400);   // 1:1, the window as it renders
    EXPECT_EQ(h, 300);
  }
  EXPECT_FALSE(plat::IsImage(kScreenshotImage));
  EXPECT_TRUE(plat::test::AskedBoxes().empty());
}

TEST_F(Printing, ABitmapOfAWindowThatIsNotOpenIsNotWritten) {
  // Tab 0 has a valid file name, so the refusal comes from the closed window, and no empty file
  // may be left in its place.
  EXPECT_FALSE(WriteScreenBitmap(kWindow, 0));
  EXPECT_FALSE(fs::exists(Base() + "Injection_map.bmp"));
}

}  // namespace
}  // namespace k29
