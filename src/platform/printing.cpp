// Printing on the default printer: one page per job, drawn with the drawing
// operations between StartPrinterDrawing and StopDrawing. Tests replace the printer
// by a PDF file.
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <memory>

#include "platform/layer_hooks.h"
#include "platform/ui.h"
#include "platform/ui_internal.h"

namespace plat {

using namespace detail;

namespace {

std::unique_ptr<QPrinter> g_printer;
std::unique_ptr<QPainter> g_page;   // the page's painter between drawings

QPrinterInfo SystemPrinter() {
  if (LHooks().printerBlocked) return QPrinterInfo();
  return QPrinterInfo::defaultPrinter();
}

// The printable page of the system's default printer, in its own pixels.
QRect SystemPage(int* dpi) {
  const QPrinterInfo info = SystemPrinter();
  if (info.isNull()) return QRect();
  QPrinter printer(info, QPrinter::HighResolution);
  if (dpi) *dpi = printer.resolution();
  return printer.pageLayout().paintRectPixels(printer.resolution());
}

}  // namespace

namespace detail {

void ResetPrinting() { StopPrinting(); }

void ParkPrinterPainter(std::unique_ptr<QPainter> painter) { g_page = std::move(painter); }

}  // namespace detail

std::string DefaultPrinterName() {
  const auto& h = LHooks();
  if (h.printerFake) return h.printerName;
  const QPrinterInfo info = SystemPrinter();
  return info.isNull() ? std::string() : info.printerName().toStdString();
}

int PrinterPageWidth() {
  if (LHooks().printerFake) return LHooks().pageWidth;
  return SystemPage(nullptr).width();
}

int PrinterPageHeight() {
  if (LHooks().printerFake) return LHooks().pageHeight;
  return SystemPage(nullptr).height();
}

int PrinterResolution() {
  if (LHooks().printerFake) return LHooks().dpi;
  int dpi = 0;
  return SystemPage(&dpi).isNull() ? 0 : dpi;
}

bool StartPrinting(const std::string& jobName) {
  StopPrinting();
  auto& h = LHooks();
  if (h.printerFake) {
    if (h.dpi <= 0 || h.pageWidth <= 0 || h.pageHeight <= 0) return false;
    g_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    g_printer->setOutputFormat(QPrinter::PdfFormat);
    g_printer->setOutputFileName(QString::fromStdString(h.pdfPath));
    g_printer->setResolution(h.dpi);
    // A page exactly as large as the printable area the fake printer reports.
    const QPageSize size(QSizeF(h.pageWidth * 72.0 / h.dpi, h.pageHeight * 72.0 / h.dpi), QPageSize::Point,
                         QString(), QPageSize::ExactMatch);
    g_printer->setPageLayout(QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    test::PrintedJob job;
    job.name = jobName;
    job.path = h.pdfPath;
    h.printedJobs.push_back(job);
  } else {
    const QPrinterInfo info = SystemPrinter();
    if (info.isNull()) return false;
    g_printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
  }
  g_printer->setDocName(QString::fromStdString(jobName));
  return true;
}

bool StartPrinterDrawing() {
  if (!g_printer) return false;
  if (g_page) return BeginPrinterOutput(std::move(g_page));
  // Beginning to paint on a printer starts the job and its first page.
  auto painter = std::make_unique<QPainter>();
  if (!painter->begin(g_printer.get())) return false;
  if (!BeginPrinterOutput(std::move(painter))) return false;
  if (LHooks().printerFake && !LHooks().printedJobs.empty()) LHooks().printedJobs.back().pages = 1;
  return true;
}

void StopPrinting() {
  if (DrawingOnPrinter()) StopDrawing();
  // Ending the page's painter sends the job.
  if (g_page && g_page->isActive()) g_page->end();
  g_page.reset();
  g_printer.reset();
}

}  // namespace plat
