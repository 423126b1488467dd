/*
 * Keeps the default printer's page size and assumed resolution in globals and lays out millimetre
 * positions and screenshots from them. ReadDefaultPrinter fills that state, and the conversions,
 * the font check and the screenshot job read it, so it has to run first. Without a usable printer
 * the page is 0 by 0, and positions given in millimetres come out as 0.
 */
#include "core/printing.h"

#include <algorithm>

#include "platform/ui.h"

namespace k29 {

std::string printerName;
int32_t printerPageWidth = 0;
int32_t printerPageHeight = 0;
int32_t printerDpi = 0;
int32_t printPositionX = 0;
int32_t printPositionY = 0;
int32_t MessageAnswer = 0;
int32_t PrintRequest = 0;
int32_t PrintAllRequest = 0;
int32_t SaveScreenRequest = 0;
int32_t SaveAllScreensRequest = 0;
int32_t PrintSaveCountdown = 0;

namespace {

struct PrinterFontRow {
  int font;
  int size300;
  int size600;
};

constexpr PrinterFontRow kPrinterFonts[] = {
    {kPrinterFontSmall, 24, 48},
    {kPrinterFontText, 32, 64},
    {kPrinterFontHead, 48, 96},
};

constexpr int32_t kHighDpiPageWidth = 3000;   // wider pages are taken as 600 dpi
constexpr int32_t kScreenshotMaxWidth = 4000;
constexpr int32_t kScreenshotTop = 100;

int32_t printerFontsDpi = 0;   // the resolution the printer fonts were loaded for

}  // namespace

// The page width stands in for the resolution: A4 is about 2480 pixels wide at 300 dpi and 4960 at
// 600. Exactly 3000 still gives 300.
int32_t PrinterDpiForPageWidth(int32_t pageWidth) { return pageWidth > kHighDpiPageWidth ? 600 : 300; }

int PrinterFontSize(int font, int32_t dpi) {
  for (const PrinterFontRow& row : kPrinterFonts)
    if (row.font == font) return dpi == 600 ? row.size600 : row.size300;
  return 0;
}

void LoadPrinterFonts(int32_t dpi) {
  for (const PrinterFontRow& row : kPrinterFonts) plat::LoadFont(row.font, "Arial", PrinterFontSize(row.font, dpi));
  printerFontsDpi = dpi;
}

void EnsurePrinterFonts() {
  bool loaded = printerFontsDpi == printerDpi;
  for (const PrinterFontRow& row : kPrinterFonts) loaded = loaded && plat::IsFont(row.font);
  if (!loaded) LoadPrinterFonts(printerDpi);
}

int32_t PrinterPixelsToMm(int32_t pixels, int32_t dpi) {
  if (dpi <= 0) return 0;
  // The product is formed in 64 bits and before the division: 2480 pixels at 300 dpi give 629920 /
  // 3000 = 209 mm, cut from 209.97.
  return static_cast<int32_t>(static_cast<int64_t>(pixels) * 254 / (static_cast<int64_t>(dpi) * 10));
}

int32_t MmToPrinterPixels(int32_t mm, int32_t pagePixels, int32_t dpi) {
  // Scaling by the truncated page extent lets the full extent reach the page edge exactly: with
  // 2480 pixels at 300 dpi, 209 mm gives 2480 and 100 mm gives 248000 / 209 = 1186.
  const int32_t pageMm = PrinterPixelsToMm(pagePixels, dpi);
  if (pageMm <= 0) return 0;
  return static_cast<int32_t>(static_cast<int64_t>(mm) * pagePixels / pageMm);
}

int32_t PageWidthMm() { return PrinterPixelsToMm(printerPageWidth, printerDpi); }
int32_t PageHeightMm() { return PrinterPixelsToMm(printerPageHeight, printerDpi); }

bool ReadDefaultPrinter() {
  printerName = plat::DefaultPrinterName();
  const int32_t width = printerName.empty() ? 0 : plat::PrinterPageWidth();
  const int32_t height = printerName.empty() ? 0 : plat::PrinterPageHeight();
  const int32_t dpi = PrinterDpiForPageWidth(width);
  // A page that rounds to no millimetres cannot take a millimetre layout (and would
  // divide by zero in every conversion): such a printer counts as none.
  const bool usable = PrinterPixelsToMm(width, dpi) >= 1 && PrinterPixelsToMm(height, dpi) >= 1;
  printerPageWidth = usable ? width : 0;
  printerPageHeight = usable ? height : 0;
  // Taken again from the stored width, so a rejected printer leaves 300 whatever its raw width
  // was.
  printerDpi = PrinterDpiForPageWidth(printerPageWidth);
  return usable;
}

void InitPrinterSettings() {
  // Comes first because the fonts are sized from the printerDpi it sets.
  ReadDefaultPrinter();
  LoadPrinterFonts(printerDpi);
}

int ConfirmPrintScreen() {
  ReadDefaultPrinter();
  MessageAnswer = plat::MessageBox("Print Screen", "Print to  " + printerName + "  ?", plat::BoxYesNoCancel);
  return MessageAnswer;
}

// On a page 4960 wide, x is 480 and the width 4000; a source of 1024 by 768 then gets a height of
// 3000. A source without extent leaves the height 0, which PrintWindowScreenshot takes as nothing
// to print.
ScreenshotPlacement PlaceScreenshot(int32_t pageWidth, int32_t sourceWidth, int32_t sourceHeight) {
  ScreenshotPlacement p;
  p.y = kScreenshotTop;
  p.width = std::max<int32_t>(pageWidth, 0);
  if (p.width > kScreenshotMaxWidth) {
    p.x = (p.width - kScreenshotMaxWidth) / 2;
    p.width = kScreenshotMaxWidth;
  }
  if (sourceWidth > 0 && sourceHeight > 0)
    p.height = static_cast<int32_t>(static_cast<int64_t>(p.width) * sourceHeight / sourceWidth);
  return p;
}

void PrintWindowScreenshot(int window) {
  if (!ReadDefaultPrinter()) {
    plat::MessageBox(kPrinterErrorTitle, kPrinterErrorText, plat::BoxOk);
    return;
  }
  if (!plat::GrabWindowImage(window, kScreenshotImage)) return;
  const ScreenshotPlacement at = PlaceScreenshot(printerPageWidth, plat::ImageWidth(kScreenshotImage),
                                                 plat::ImageHeight(kScreenshotImage));
  // The sizes are tested first so that an empty placement never opens a job.
  if (at.width > 0 && at.height > 0 && plat::StartPrinting(kPrintJobName)) {
    if (plat::StartPrinterDrawing()) {
      plat::DrawImage(kScreenshotImage, at.x, at.y, at.width, at.height);
      plat::StopDrawing();
    }
    // Ends the job even when drawing could not start.
    plat::StopPrinting();
  }
  plat::FreeImage(kScreenshotImage);
}

void SetPrintPositionMm(int32_t xMm, int32_t yMm) {
  printPositionX = MmToPrinterPixels(xMm, printerPageWidth, printerDpi);
  printPositionY = MmToPrinterPixels(yMm, printerPageHeight, printerDpi);
}

void DrawPrinterLineMm(int32_t x1Mm, int32_t y1Mm, int32_t x2Mm, int32_t y2Mm, uint32_t colour) {
  plat::DrawLine(MmToPrinterPixels(x1Mm, printerPageWidth, printerDpi),
                 MmToPrinterPixels(y1Mm, printerPageHeight, printerDpi),
                 MmToPrinterPixels(x2Mm, printerPageWidth, printerDpi),
                 MmToPrinterPixels(y2Mm, printerPageHeight, printerDpi), colour);
}

int32_t GetPrinterTextWidthMm(const std::string& text) { return PrinterPixelsToMm(plat::TextWidth(text), printerDpi); }

}  // namespace k29
