// Drawing on images, on what an image gadget shows, and on the printer page.
//
// Pixels, one-pixel lines, boxes, circles and the border fill are drawn straight
// into the image's memory: their rasterisation is exact and cheap (the graphs, gauges
// and the 3-D view redraw every 90 ms). Text, arcs and images go through a painter
// with antialiasing off, made when first needed and ended before the next direct
// pixel access. On the printer everything goes through the printer's painter.
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QStaticText>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/layer_hooks.h"
#include "platform/ui.h"
#include "platform/ui_internal.h"

namespace plat {

using namespace detail;

namespace {

enum class OutputKind { None, Image, Gadget, Printer };

struct Output {
  OutputKind kind = OutputKind::None;
  int number = 0;                      // image or gadget number
  QImage canvas;                       // gadget drawing: a copy of what it shows
  QImage* image = nullptr;             // the raster being drawn, if any
  std::unique_ptr<QPainter> painter;   // raster: made lazily; printer: the page's
  int font = 0;
  // The drawing font and its metrics, made once per font change: graphs measure a
  // text for every cell.
  std::unique_ptr<QFont> cachedFont;
  std::unique_ptr<QFontMetrics> metrics;
  struct TextLayouts* layouts = nullptr;   // of the drawing font, once asked for
};

Output g_out;

QRgb RgbOf(uint32_t bgr) {
  return qRgb(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
              static_cast<int>((bgr >> 16) & 0xFF));
}

uint32_t BgrOf(QRgb rgb) {
  return static_cast<uint32_t>(qRed(rgb)) | (static_cast<uint32_t>(qGreen(rgb)) << 8) |
         (static_cast<uint32_t>(qBlue(rgb)) << 16);
}

// Font sizes are points on the display; a drawing takes them as that many pixels
// at the display's resolution, on images and on the printer alike.
QFont MakeDrawingFont() {
  QFont f;
  auto it = S().fonts.find(g_out.font);
  if (it != S().fonts.end()) f = it->second;
  else f = QGuiApplication::font();
  if (f.pointSizeF() > 0) {
    const double dpi = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->logicalDotsPerInchY()
                                                        : 96.0;
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(f.pointSizeF() * dpi / 72.0))));
  }
  if (g_out.kind != OutputKind::Printer) f.setStyleStrategy(QFont::NoAntialias);
  return f;
}

// Text laid out once per drawing font and text: the graphs and gauges draw the same
// numbers on every tick, and laying a text out (shaping it) costs far more than drawing
// its glyphs. Screen drawing only; the printer measures with its own resolution.
struct TextLayouts {
  std::unordered_map<std::string, int> widths;
  std::unordered_map<std::string, QStaticText> texts;
  int height = -1;
};

// The drawing fonts of the screen by font number, made once (the live windows change
// fonts many times a tick), each with the texts laid out in it. A font number loaded
// anew makes its drawing font anew.
struct ScreenFont {
  bool made = false;
  QFont source;
  QFont font;
  TextLayouts layouts;
};

ScreenFont& ScreenFontOf(int number) {
  static std::unordered_map<int, ScreenFont> fonts;
  ScreenFont& f = fonts[number];
  auto it = S().fonts.find(number);
  const QFont source = it != S().fonts.end() ? it->second : QGuiApplication::font();
  if (!f.made || !(f.source == source)) {
    f.made = true;
    f.source = source;
    f.font = MakeDrawingFont();
    f.layouts = TextLayouts{};
  }
  return f;
}

const QFont& DrawingFont() {
  if (!g_out.cachedFont) {
    if (g_out.kind == OutputKind::Printer) {
      g_out.cachedFont = std::make_unique<QFont>(MakeDrawingFont());
    } else {
      ScreenFont& f = ScreenFontOf(g_out.font);
      g_out.cachedFont = std::make_unique<QFont>(f.font);
      g_out.layouts = &f.layouts;
    }
  }
  return *g_out.cachedFont;
}

TextLayouts* Layouts() {
  if (g_out.kind == OutputKind::Printer) return nullptr;
  if (!g_out.layouts) DrawingFont();
  TextLayouts* layouts = g_out.layouts;
  if (!layouts) return nullptr;
  // A bound on what is kept: numbers that never repeat must not grow it for ever.
  constexpr size_t kMostTexts = 1024;
  if (layouts->widths.size() > kMostTexts) layouts->widths.clear();
  if (layouts->texts.size() > kMostTexts) layouts->texts.clear();
  return layouts;
}

// Texts a layout of its own would draw differently from one line of glyphs.
bool OneLine(const std::string& text) { return text.find_first_of("\r\n\t") == std::string::npos; }

const QFontMetrics& Metrics() {
  if (!g_out.metrics) {
    if (g_out.kind == OutputKind::Printer && g_out.painter)
      g_out.metrics = std::make_unique<QFontMetrics>(DrawingFont(), g_out.painter->device());
    else
      g_out.metrics = std::make_unique<QFontMetrics>(DrawingFont());
  }
  return *g_out.metrics;
}

// The raster for direct pixel access, with any painter on it ended first.
QImage* Raster() {
  if (!g_out.image) return nullptr;
  if (g_out.painter && g_out.painter->isActive()) g_out.painter->end();
  return g_out.image;
}

QPainter* Painter() {
  if (g_out.kind == OutputKind::Printer) return g_out.painter.get();
  if (!g_out.image) return nullptr;
  if (!g_out.painter) g_out.painter = std::make_unique<QPainter>();
  if (!g_out.painter->isActive()) {
    if (!g_out.painter->begin(g_out.image)) return nullptr;
    g_out.painter->setRenderHint(QPainter::Antialiasing, false);
    g_out.painter->setRenderHint(QPainter::TextAntialiasing, false);
    g_out.painter->setFont(DrawingFont());
  }
  return g_out.painter.get();
}

// Direct raster access in one place: the rows of the image and a clipped plot.
struct Pixels {
  explicit Pixels(QImage& img)
      : bits(img.bits()), bpl(img.bytesPerLine()), w(img.width()), h(img.height()) {}
  QRgb* Row(int y) const { return reinterpret_cast<QRgb*>(bits + static_cast<qsizetype>(y) * bpl); }
  void Plot(int x, int y, QRgb c) const {
    if (x >= 0 && y >= 0 && x < w && y < h) Row(y)[x] = c;
  }
  void Span(int x1, int x2, int y, QRgb c) const {   // x1..x2 inclusive
    if (y < 0 || y >= h) return;
    x1 = std::max(x1, 0);
    x2 = std::min(x2, w - 1);
    if (x1 > x2) return;
    std::fill(Row(y) + x1, Row(y) + x2 + 1, c);
  }
  uchar* bits;
  qsizetype bpl;
  int w;
  int h;
};

// A pen of `width` pixels stamped as a disc: width 3 covers a 3 x 3 square, width 5
// a 21-pixel round.
void Stamp(const Pixels& px, int x, int y, int width, QRgb c) {
  if (width % 2 == 0) {
    // An even pen is centred between pixels: (x, y) and the pixels right of and below
    // it, so it covers exactly `width` pixels across.
    const int lo = -(width / 2 - 1), hi = width / 2;
    for (int dy = lo; dy <= hi; ++dy) {
      for (int dx = lo; dx <= hi; ++dx) {
        if ((2 * dx - 1) * (2 * dx - 1) + (2 * dy - 1) * (2 * dy - 1) <= width * width) px.Plot(x + dx, y + dy, c);
      }
    }
    return;
  }
  const int r = width / 2;
  for (int dy = -r; dy <= r; ++dy) {
    for (int dx = -r; dx <= r; ++dx) {
      if (4 * (dx * dx + dy * dy) <= width * width) px.Plot(x + dx, y + dy, c);
    }
  }
}

// Bresenham from (x1, y1) towards (x2, y2), clipped to the raster before it runs. A
// one-pixel line leaves out its end pixel; a wider pen covers both ends.
//
// Pixel n of the line (n = 0 .. major length) lies n steps along its major axis and
// round-half-up(n x minor / major) steps along its minor axis: exactly the pixels the
// incremental algorithm visits. So the pixels inside the raster (plus the pen's margin)
// are found by solving for n, and a far-off end point costs only the visible pixels.
// Coordinates are 64-bit; the products are worked out in 128 bits.
using Wide = __int128;

Wide FloorDiv(Wide a, Wide b) {   // b > 0
  Wide q = a / b;
  if ((a % b != 0) && (a < 0)) --q;
  return q;
}
Wide CeilDiv(Wide a, Wide b) { return -FloorDiv(-a, b); }   // b > 0

void RasterLine(const Pixels& px, int64_t x1, int64_t y1, int64_t x2, int64_t y2, QRgb c, int width) {
  const bool xMajor = std::llabs(x2 - x1) >= std::llabs(y2 - y1);
  const int64_t maj0 = xMajor ? x1 : y1, maj1 = xMajor ? x2 : y2;
  const int64_t min0 = xMajor ? y1 : x1, min1 = xMajor ? y2 : x2;
  const Wide major = maj1 > maj0 ? Wide{maj1} - maj0 : Wide{maj0} - maj1;
  const Wide minor = min1 > min0 ? Wide{min1} - min0 : Wide{min0} - min1;
  const int smaj = maj1 >= maj0 ? 1 : -1;
  const int smin = min1 >= min0 ? 1 : -1;
  const Wide last = width <= 1 ? major - 1 : major;
  if (last < 0) return;
  const int r = width <= 1 ? 0 : width / 2;
  const Wide majLimit = xMajor ? px.w : px.h;
  const Wide minLimit = xMajor ? px.h : px.w;
  // Steps along the major axis that stay within -r .. limit - 1 + r.
  auto along = [&](Wide lo, Wide hi, int64_t start, int sign, Wide& from, Wide& to) {
    if (sign > 0) {
      from = lo - start;
      to = hi - start;
    } else {
      from = start - hi;
      to = start - lo;
    }
  };
  Wide nFrom = 0, nTo = 0;
  along(-r, majLimit - 1 + r, maj0, smaj, nFrom, nTo);
  nFrom = std::max<Wide>(nFrom, 0);
  nTo = std::min(nTo, last);
  // Minor steps k (k(n) = floor((2nm + M) / 2M), never decreasing) that stay inside.
  Wide kFrom = 0, kTo = 0;
  along(-r, minLimit - 1 + r, min0, smin, kFrom, kTo);
  if (kTo < 0 || kFrom > minor) return;
  if (minor > 0) {
    // k(n) >= kFrom  <=>  n >= M(2 kFrom - 1) / 2m;  k(n) <= kTo  <=>  n < M(2 kTo + 1) / 2m.
    if (kFrom > 0) nFrom = std::max(nFrom, CeilDiv(major * (2 * kFrom - 1), 2 * minor));
    nTo = std::min(nTo, CeilDiv(major * (2 * kTo + 1), 2 * minor) - 1);
  } else if (kFrom > 0 || kTo < 0) {
    return;
  }
  if (nFrom > nTo) return;
  // k(n) for the first pixel by division, then step by step: the remainder of
  // 2nm + M over 2M grows by 2m <= 2M a step, so k grows by at most one. Both
  // coordinates of every visited pixel lie within the raster and the pen's margin.
  const Wide twoMajor = 2 * major;
  Wide k = 0, rem = 0;
  if (major != 0) {
    const Wide num = 2 * nFrom * minor + major;
    k = FloorDiv(num, twoMajor);
    rem = num - k * twoMajor;
  }
  int a = static_cast<int>(maj0 + smaj * nFrom);
  int b = static_cast<int>(min0 + smin * k);
  const Wide twoMinor = 2 * minor;
  for (Wide n = nFrom; n <= nTo; ++n) {
    const int x = xMajor ? a : b;
    const int y = xMajor ? b : a;
    if (width <= 1) px.Plot(x, y, c);
    else Stamp(px, x, y, width, c);
    a += smaj;
    if (major != 0) {
      rem += twoMinor;
      if (rem >= twoMajor) {
        rem -= twoMajor;
        b += smin;
      }
    }
  }
}

// Liang-Barsky: cuts the segment to -box .. box on both axes; false when nothing is left.
constexpr double kPainterBox = 1.0e6;
bool ClipToBox(double& x1, double& y1, double& x2, double& y2, double box) {
  double t0 = 0.0, t1 = 1.0;
  const double dx = x2 - x1, dy = y2 - y1;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x1 + box, box - x1, y1 + box, box - y1};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0.0) {
      if (q[i] < 0.0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0.0) t0 = std::max(t0, t);
    else t1 = std::min(t1, t);
    if (t0 > t1) return false;
  }
  const double sx = x1, sy = y1;
  x1 = sx + t0 * dx;
  y1 = sy + t0 * dy;
  x2 = sx + t1 * dx;
  y2 = sy + t1 * dy;
  return true;
}

// The widest x offset of a disc of `radius` on row offset dy: pixels whose distance
// from the centre is below radius + 1/2, the same cells a midpoint circle bounds.
int DiscHalfWidth(int radius, int dy) {
  const int limit = radius * radius + radius - dy * dy;
  if (limit < 0) return -1;
  int dx = static_cast<int>(std::sqrt(static_cast<double>(limit)));
  while ((dx + 1) * (dx + 1) <= limit) ++dx;
  while (dx * dx > limit) --dx;
  return dx;
}

void RasterCircleOutline(const Pixels& px, int cx, int cy, int r, QRgb c) {
  if (r == 0) {
    px.Plot(cx, cy, c);
    return;
  }
  // Midpoint circle: an 8-connected ring that a 4-connected fill cannot cross.
  int x = r;
  int y = 0;
  int err = 1 - r;
  while (x >= y) {
    const int pts[8][2] = {{x, y}, {y, x}, {-y, x}, {-x, y}, {-x, -y}, {-y, -x}, {y, -x}, {x, -y}};
    for (const auto& p : pts) px.Plot(cx + p[0], cy + p[1], c);
    ++y;
    if (err < 0) {
      err += 2 * y + 1;
    } else {
      --x;
      err += 2 * (y - x) + 1;
    }
  }
}

// Border fill over 4-connected pixels, row spans at a time. A pixel is taken when it
// is not the border colour and not yet visited, so a region already in the fill
// colour is passed through, not mistaken for a border.
void BorderFill(QImage& img, int sx, int sy, QRgb fill, QRgb border) {
  const Pixels px(img);
  if (sx < 0 || sy < 0 || sx >= px.w || sy >= px.h) return;
  const QRgb borderRgb = border & 0xFFFFFF;
  auto isBorder = [borderRgb](QRgb p) { return (p & 0xFFFFFF) == borderRgb; };
  if (isBorder(px.Row(sy)[sx])) return;
  static std::vector<uint8_t> seen;
  seen.assign(static_cast<size_t>(px.w) * static_cast<size_t>(px.h), 0);
  static std::vector<std::pair<int, int>> stack;
  stack.clear();
  stack.emplace_back(sx, sy);
  while (!stack.empty()) {
    const auto [x, y] = stack.back();
    stack.pop_back();
    QRgb* row = px.Row(y);
    uint8_t* done = &seen[static_cast<size_t>(y) * static_cast<size_t>(px.w)];
    if (done[x] || isBorder(row[x])) continue;
    int left = x;
    while (left > 0 && !done[left - 1] && !isBorder(row[left - 1])) --left;
    int right = x;
    while (right < px.w - 1 && !done[right + 1] && !isBorder(row[right + 1])) ++right;
    for (int i = left; i <= right; ++i) {
      row[i] = fill;
      done[i] = 1;
    }
    for (int ny : {y - 1, y + 1}) {
      if (ny < 0 || ny >= px.h) continue;
      const QRgb* next = px.Row(ny);
      const uint8_t* nextDone = &seen[static_cast<size_t>(ny) * static_cast<size_t>(px.w)];
      bool inRun = false;
      for (int i = left; i <= right; ++i) {
        const bool open = !nextDone[i] && !isBorder(next[i]);
        if (open && !inRun) stack.emplace_back(i, ny);
        inRun = open;
      }
    }
  }
}

QRect NormalisedBox(int x, int y, int w, int h) {
  if (w < 0) {
    x += w;
    w = -w;
  }
  if (h < 0) {
    y += h;
    h = -h;
  }
  return QRect(x, y, w, h);
}

// A test's fake printer records what its pages show.
test::PrintedJob* RecordingJob() {
  auto& h = LHooks();
  if (g_out.kind != OutputKind::Printer || !h.printerFake || h.printedJobs.empty()) return nullptr;
  return &h.printedJobs.back();
}

QPen PenOf(uint32_t colour, int width) {
  QPen pen(QColor(RgbOf(colour)));
  pen.setWidth(std::max(1, width));
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  if (width <= 1) pen.setCosmetic(true);
  return pen;
}

// Ends the current output; the next one starts with nothing of it (font included).
void EndOutput() {
  if (g_out.kind == OutputKind::None) {
    g_out = Output{};
    return;
  }
  if (g_out.kind == OutputKind::Printer) {
    ParkPrinterPainter(std::move(g_out.painter));
  } else if (g_out.painter && g_out.painter->isActive()) {
    g_out.painter->end();
  }
  if (g_out.kind == OutputKind::Gadget) {
    // The gadget shows what was drawn over its image.
    if (GadgetRec* g = FindGadget(g_out.number)) ShowImageOnGadget(*g, g_out.canvas);
  }
  g_out = Output{};
}

}  // namespace

namespace detail {

void ReleaseDrawingOn(int image) {
  if (g_out.kind == OutputKind::Image && g_out.number == image) EndOutput();
}

void SettleImage(int image) {
  if (g_out.kind == OutputKind::Image && g_out.number == image) Raster();
}

void StopAllDrawing() { EndOutput(); }

bool BeginPrinterOutput(std::unique_ptr<QPainter> painter) {
  EndOutput();
  if (!painter || !painter->isActive()) return false;
  g_out.kind = OutputKind::Printer;
  g_out.painter = std::move(painter);
  g_out.painter->setFont(DrawingFont());
  return true;
}

bool DrawingOnPrinter() { return g_out.kind == OutputKind::Printer; }

}  // namespace detail

// ---- Outputs --------------------------------------------------------------------------

bool StartImageDrawing(int image) {
  EndOutput();
  auto it = S().images.find(image);
  if (it == S().images.end()) return false;
  g_out.kind = OutputKind::Image;
  g_out.number = image;
  g_out.image = &it->second;
  return true;
}

bool StartGadgetDrawing(int gadget) {
  EndOutput();
  GadgetRec* g = FindGadget(gadget);
  if (!g || g->kind != GadgetKind::Image) return false;
  auto it = S().images.find(g->image);
  if (it != S().images.end()) {
    g_out.canvas = it->second.copy();
  } else {
    g_out.canvas = QImage(g->widget->size(), QImage::Format_RGB32);
    g_out.canvas.fill(g->widget->palette().color(QPalette::Window));
  }
  g_out.kind = OutputKind::Gadget;
  g_out.number = gadget;
  g_out.image = &g_out.canvas;
  return true;
}

void StopDrawing() { EndOutput(); }

bool IsDrawing() { return g_out.kind != OutputKind::None; }

void SetDrawingFont(int font) {
  g_out.font = font;
  g_out.cachedFont.reset();
  g_out.metrics.reset();
  g_out.layouts = nullptr;
  if (g_out.painter && g_out.painter->isActive()) g_out.painter->setFont(DrawingFont());
}

// ---- Primitives -------------------------------------------------------------------------

void DrawPixel(int x, int y, uint32_t colour) {
  if (QImage* img = Raster()) {
    Pixels(*img).Plot(x, y, RgbOf(colour));
  } else if (QPainter* p = Painter()) {
    p->setPen(PenOf(colour, 1));
    p->drawPoint(x, y);
  }
}

uint32_t DrawingPixel(int x, int y) {
  QImage* img = Raster();
  if (!img || !img->valid(x, y)) return 0;
  return BgrOf(Pixels(*img).Row(y)[x]);
}

void DrawLine(int64_t x1, int64_t y1, int64_t x2, int64_t y2, uint32_t colour, int width) {
  if (QImage* img = Raster()) {
    RasterLine(Pixels(*img), x1, y1, x2, y2, RgbOf(colour), std::max(1, width));
  } else if (QPainter* p = Painter()) {
    p->setPen(PenOf(colour, width));
    // The painter takes int coordinates: a segment is cut to a box far beyond any page.
    double ax = static_cast<double>(x1), ay = static_cast<double>(y1);
    double bx = static_cast<double>(x2), by = static_cast<double>(y2);
    if (!ClipToBox(ax, ay, bx, by, kPainterBox)) return;
    p->drawLine(QPointF(ax, ay), QPointF(bx, by));
    if (test::PrintedJob* job = RecordingJob()) ++job->lines;
  }
}

void DrawBox(int x, int y, int w, int h, uint32_t colour) {
  const QRect r = NormalisedBox(x, y, w, h);
  if (r.isEmpty()) return;
  if (QImage* img = Raster()) {
    const Pixels px(*img);
    for (int row = r.top(); row <= r.bottom(); ++row) px.Span(r.left(), r.right(), row, RgbOf(colour));
  } else if (QPainter* p = Painter()) {
    p->fillRect(r, QColor(RgbOf(colour)));
  }
}

void DrawBoxOutline(int x, int y, int w, int h, uint32_t colour) {
  const QRect r = NormalisedBox(x, y, w, h);
  if (r.isEmpty()) return;
  if (QImage* img = Raster()) {
    const Pixels px(*img);
    const QRgb c = RgbOf(colour);
    px.Span(r.left(), r.right(), r.top(), c);
    px.Span(r.left(), r.right(), r.bottom(), c);
    for (int row = r.top(); row <= r.bottom(); ++row) {
      px.Plot(r.left(), row, c);
      px.Plot(r.right(), row, c);
    }
  } else if (QPainter* p = Painter()) {
    p->setPen(PenOf(colour, 1));
    p->setBrush(Qt::NoBrush);
    p->drawRect(r.adjusted(0, 0, -1, -1));
  }
}

void DrawCircle(int x, int y, int radius, uint32_t colour) {
  if (radius < 0) return;
  if (QImage* img = Raster()) {
    const Pixels px(*img);
    for (int dy = -radius; dy <= radius; ++dy) {
      const int half = DiscHalfWidth(radius, dy);
      if (half >= 0) px.Span(x - half, x + half, y + dy, RgbOf(colour));
    }
  } else if (QPainter* p = Painter()) {
    p->setPen(Qt::NoPen);
    p->setBrush(QColor(RgbOf(colour)));
    p->drawEllipse(QPoint(x, y), radius, radius);
  }
}

void DrawCircleOutline(int x, int y, int radius, uint32_t colour) {
  if (radius < 0) return;
  if (QImage* img = Raster()) {
    RasterCircleOutline(Pixels(*img), x, y, radius, RgbOf(colour));
  } else if (QPainter* p = Painter()) {
    p->setPen(PenOf(colour, 1));
    p->setBrush(Qt::NoBrush);
    p->drawEllipse(QPoint(x, y), radius, radius);
  }
}

void DrawArc(int x, int y, int radius, int startDeg, int spanDeg, uint32_t colour) {
  if (radius < 0) return;
  QPainter* p = Painter();
  if (!p) return;
  p->setPen(PenOf(colour, 1));
  p->setBrush(Qt::NoBrush);
  p->drawArc(QRect(x - radius, y - radius, 2 * radius, 2 * radius), startDeg * 16, spanDeg * 16);
}

void DrawText(int x, int y, const std::string& text, uint32_t colour, int32_t backColour) {
  QPainter* p = Painter();
  if (!p || text.empty()) return;
  p->setPen(QColor(RgbOf(colour)));
  if (backColour >= 0) {
    p->setBackgroundMode(Qt::OpaqueMode);
    p->setBackground(QColor(RgbOf(static_cast<uint32_t>(backColour))));
  } else {
    p->setBackgroundMode(Qt::TransparentMode);
  }
  TextLayouts* layouts = backColour < 0 && OneLine(text) ? Layouts() : nullptr;
  if (layouts) {
    auto it = layouts->texts.find(text);
    if (it == layouts->texts.end()) {
      QStaticText laid(QString::fromStdString(text));
      laid.setTextFormat(Qt::PlainText);
      laid.setPerformanceHint(QStaticText::AggressiveCaching);
      laid.prepare(QTransform(), DrawingFont());
      it = layouts->texts.emplace(text, std::move(laid)).first;
    }
    // A laid-out text is placed by its top left: its baseline lies one ascent below.
    p->drawStaticText(QPointF(x, y), it->second);
  } else {
    p->drawText(QPoint(x, y + Metrics().ascent()), QString::fromStdString(text));
  }
  if (test::PrintedJob* job = RecordingJob()) job->texts.push_back(text);
}

int TextWidth(const std::string& text) {
  TextLayouts* layouts = Layouts();
  if (!layouts) return Metrics().horizontalAdvance(QString::fromStdString(text));
  auto it = layouts->widths.find(text);
  if (it == layouts->widths.end())
    it = layouts->widths.emplace(text, Metrics().horizontalAdvance(QString::fromStdString(text))).first;
  return it->second;
}

int TextHeight() {
  TextLayouts* layouts = Layouts();
  if (!layouts) return Metrics().height();
  if (layouts->height < 0) layouts->height = Metrics().height();
  return layouts->height;
}

void FloodFill(int x, int y, uint32_t fillColour, uint32_t borderColour) {
  if (QImage* img = Raster()) BorderFill(*img, x, y, RgbOf(fillColour), RgbOf(borderColour));
}

void DrawImage(int image, int x, int y, int w, int h) {
  auto it = S().images.find(image);
  if (it == S().images.end()) return;
  // Drawing an image onto itself draws the picture as it was before.
  const QImage source = (g_out.image == &it->second) ? it->second.copy() : it->second;
  QPainter* p = Painter();
  if (!p) return;
  if (w > 0 && h > 0) {
    p->setRenderHint(QPainter::SmoothPixmapTransform, g_out.kind == OutputKind::Printer);
    p->drawImage(QRect(x, y, w, h), source);
  } else {
    p->drawImage(QPoint(x, y), source);
  }
  if (test::PrintedJob* job = RecordingJob()) ++job->images;
}

// ---- Whole images ---------------------------------------------------------------------

bool FillImage(int number, uint32_t colour) {
  auto it = S().images.find(number);
  if (it == S().images.end()) return false;
  SettleImage(number);
  it->second.fill(QColor(RgbOf(colour)));
  return true;
}

bool GrabImage(int source, int target, int x, int y, int w, int h) {
  auto it = S().images.find(source);
  if (it == S().images.end() || target <= 0 || w <= 0 || h <= 0) return false;
  SettleImage(source);
  // Areas beyond the source come out as 0, black.
  QImage part = it->second.copy(QRect(x, y, w, h)).convertToFormat(QImage::Format_RGB32);
  if (part.isNull()) return false;
  ReleaseDrawingOn(target);
  S().images[target] = std::move(part);
  return true;
}

bool GrabWindowImage(int window, int image) {
  WindowRec* win = FindWindow(window);
  if (!win || image <= 0) return false;
  QImage shot = win->widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
  if (shot.isNull()) return false;
  ReleaseDrawingOn(image);
  S().images[image] = std::move(shot);
  return true;
}

}  // namespace plat
