// Printing on the default printer: the printer state the program keeps, the print
// question, window screenshots scaled to the page, and the millimetre operations with
// which the status sheet places its texts and rules. Every job is one page, named
// "Print", without a print dialog.
#pragma once

#include <cstdint>
#include <string>

namespace k29 {

// ---- Printer state (program-wide) ------------------------------------------------------
// The default printer's name; empty when there is none.
extern std::string printerName;
// The printable page in printer pixels; 0 while no usable printer was found.
extern int32_t printerPageWidth;
extern int32_t printerPageHeight;
// The resolution assumed by every millimetre conversion (PrinterDpiForPageWidth).
extern int32_t printerDpi;
// Where the next text of the status sheet goes, in printer pixels.
extern int32_t printPositionX;
extern int32_t printPositionY;
// The answer of the last print question: 6 Yes, 7 No, 2 Cancel.
extern int32_t MessageAnswer;

// ---- Print and save requests (program-wide) ---------------------------------------------
// Buttons and menu items only set these; the next ticks of the open window's own timer
// clear them and print or save, so the screenshot shows the window without the menu.
// A screenshot of CurrentWindow is to be printed on the next tick.
extern int32_t PrintRequest;
// Every page of the tuning window is to be printed, one after the other.
extern int32_t PrintAllRequest;
// A bitmap of CurrentWindow is to be saved on the next tick.
extern int32_t SaveScreenRequest;
// A bitmap of every page of the tuning window is to be saved.
extern int32_t SaveAllScreensRequest;
// The ticks left of a print-all or save-all walk.
extern int32_t PrintSaveCountdown;

// Printer fonts, all "Arial" without style, sized for printerDpi.
inline constexpr int kPrinterFontSmall = 2712;
inline constexpr int kPrinterFontText = 2713;
inline constexpr int kPrinterFontHead = 2714;
// The working image of a screenshot; it exists only while one is taken.
inline constexpr int kScreenshotImage = 1000;

inline constexpr const char* kPrintJobName = "Print";
inline constexpr const char* kPrinterErrorTitle = "Printer Error";
inline constexpr const char* kPrinterErrorText = "Ceck default Printer";

// 600 for a page wider than 3000 printer pixels, else 300 (also without a printer).
int32_t PrinterDpiForPageWidth(int32_t pageWidth);
// Size of printer font `font` (2712-2714) at `dpi` (300 or 600); 0 for other numbers.
int PrinterFontSize(int font, int32_t dpi);
// Loads the three printer fonts in their sizes for `dpi`.
void LoadPrinterFonts(int32_t dpi);
// Loads them again when they were loaded for another resolution than printerDpi (a
// default printer of the other kind chosen since start-up) or are missing.
void EnsurePrinterFonts();

// ---- Millimetres (integer arithmetic, divisions truncating) ----------------------------
// pixels x 254 / (dpi x 10): a page or text extent in whole millimetres.
int32_t PrinterPixelsToMm(int32_t pixels, int32_t dpi);
// mm x pagePixels / (page extent in mm); 0 on a page less than a millimetre long.
int32_t MmToPrinterPixels(int32_t mm, int32_t pagePixels, int32_t dpi);
// The current page in whole millimetres (printerPageWidth/Height at printerDpi).
int32_t PageWidthMm();
int32_t PageHeightMm();

// Reads the default printer's name and page into the printer state and sets printerDpi
// by its page width. A printer whose page is less than a millimetre wide or high counts
// as none: the page size stays 0 and printerDpi 300. Returns whether a usable printer
// was found. The fonts are left alone.
bool ReadDefaultPrinter();

// Start-up: the printer state and the three printer fonts.
void InitPrinterSettings();

// Reads the printer state again and asks "Print to  <name>  ?" in a Yes/No/Cancel box
// titled "Print Screen". The answer is left in MessageAnswer and returned.
int ConfirmPrintScreen();

// Where a screenshot lands on the page: at most 4000 printer pixels wide, centred when
// the page is wider, 100 pixels from the top, the height keeping the source's aspect.
struct ScreenshotPlacement {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
};
ScreenshotPlacement PlaceScreenshot(int32_t pageWidth, int32_t sourceWidth, int32_t sourceHeight);

// Prints window `window` as it renders now (menu bar, client area, status bars), scaled
// to the page by PlaceScreenshot, as one job. Without a usable printer it shows
// "Ceck default Printer" titled "Printer Error"; a job or page that cannot be started,
// or a window that is not open, prints nothing without a message.
void PrintWindowScreenshot(int window);

// ---- On a printer page being drawn -----------------------------------------------------
// Sets printPositionX/Y from millimetres off the top left corner of the printable area.
void SetPrintPositionMm(int32_t xMm, int32_t yMm);
// A one-pixel line between two points given in millimetres, colour 0x00BBGGRR.
void DrawPrinterLineMm(int32_t x1Mm, int32_t y1Mm, int32_t x2Mm, int32_t y2Mm, uint32_t colour);
// The width of `text` in the current drawing font, in whole millimetres.
int32_t GetPrinterTextWidthMm(const std::string& text);

}  // namespace k29
