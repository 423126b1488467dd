/*
 * Draws a calibration map as a tilted wire-frame surface and shows it in the 3-D window.
 * ProjectMap3d turns the grid into ground points kept in the map's screenX and screenY, and the
 * tilt functions then shift those points, so a projection has to come before the first drawing and
 * undoes earlier tilts. DrawMap3d lifts each ground point by its cell's value and joins the
 * results by lines. It keeps a snapshot of what the picture depends on and redraws the one shared
 * image only when that differs, while the status texts are written for any usable grid.
 */
#include "tuning/map3d.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "core/about_window.h"
#include "core/gadget_rows.h"
#include "core/map_catalogue.h"
#include "core/program_state.h"
#include "core/window_loop.h"
#include "platform/ui.h"
#include "tuning/tuning_loop.h"
#include "tuning/value_text.h"

namespace k29 {

namespace {

constexpr int kSharedDrawingFont = 2710;
// Colours hold red in the lowest byte and blue in the highest, so red is 0x0000FF and yellow
// 0x00FFFF.
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kGrey = 0xC0C0C0;
constexpr uint32_t kYellow = 0x00FFFF;
constexpr uint32_t kRed = 0x0000FF;
constexpr uint32_t kOrange = 0x0080FF;
constexpr uint32_t kGreen = 0x008000;
// The flood fill that whitens the background is left to computers of this clock.
constexpr int32_t kFillClockMhz = 1800;

// In the default rounding mode a half goes to the even number: 2.5 gives 2 and 3.5 gives 4.
int32_t Nearest(float v) { return static_cast<int32_t>(std::nearbyint(v)); }

// The cell's height above its ground point: its value's share of the value range, in
// 64 bits; a map without a range lies flat.
int32_t CellHeight(const MapTable& map, int k) {
  // For a range of 100 to 300 and a view height of 200, the value 150 stands 50 * 200 / 200 = 50
  // pixels high. A value below valueMin gets a negative height and is drawn under its ground
  // point.
  const int64_t range = int64_t{map.valueMax} - map.valueMin;
  if (range <= 0) return 0;
  return static_cast<int32_t>((int64_t{map.values[static_cast<size_t>(k)]} - map.valueMin) * map.viewHeight / range);
}

struct Point {
  int x, y;
};

// The grid sizes as the drawing may use them: within the cell arrays.
struct Grid {
  int loads = 0, rpms = 0, cells = 0;
};
Grid GridOf(const MapTable& map) {
  Grid g;
  g.loads = std::max(0, map.loadCount);
  g.rpms = std::max(0, map.rpmCount);
  // ProjectMap3d divides by each count less one, so a side needs at least two cells. A grid that
  // is too small or too large becomes an empty one, which callers recognise by cells == 0.
  if (g.loads < 2 || g.rpms < 2 || int64_t{g.loads} * g.rpms > kMapCellCapacity) return Grid{};
  g.cells = g.loads * g.rpms;
  return g;
}

void Tilt(MapTable& map, int32_t direction, bool rows) {
  if (direction != 1 && direction != -1) return;
  const Grid g = GridOf(map);
  const int half = rows ? g.rpms / 2 : g.loads / 2;
  for (int i = 0; i < g.loads; ++i) {
    for (int j = 0; j < g.rpms; ++j) {
      const int index = rows ? j : i;
      // With 5 rows the shifts are -2, -1, 0, 1 and 2 pixels, so the map turns about its middle
      // row. They add up over repeated calls until the next projection overwrites screenY.
      map.screenY[static_cast<size_t>(i * g.rpms + j)] += direction * (index - half);
    }
  }
}

// Everything the surface's picture is drawn from. The picture of the last drawing stays
// while none of it changes: the 3-D window's timer asks for it on every tick.
struct DrawnFrom {
  const MapTable* map = nullptr;
  int loads = 0, rpms = 0;
  std::vector<int32_t> cells;   // per cell: value, ground point, change colour, mark
  int32_t valueMin = 0, valueMax = 0, viewHeight = 0;
  int32_t digitalCursorOn = 0, liveCell = 0, following = 0;
  bool whiteBackground = false;
  std::array<int32_t, 21> loadAxis{}, rpmAxis{};
  // A field added here is compared without further work, but DrawnFromNow has to fill it; whatever
  // DrawSurface reads belongs in both, or a change to it would leave the old picture standing.
  bool operator==(const DrawnFrom&) const = default;
};

DrawnFrom DrawnFromNow(const MapTable& map, const Grid& g) {
  DrawnFrom d;
  d.map = &map;
  d.loads = g.loads;
  d.rpms = g.rpms;
  d.cells.reserve(static_cast<size_t>(g.cells) * 5);
  for (int k = 0; k < g.cells; ++k) {
    const size_t i = static_cast<size_t>(k);
    d.cells.insert(d.cells.end(), {map.values[i], map.screenX[i], map.screenY[i],
                                   static_cast<int32_t>(map.changeColour[i]), static_cast<int32_t>(map.markLayer[i])});
  }
  d.valueMin = map.valueMin;
  d.valueMax = map.valueMax;
  d.viewHeight = map.viewHeight;
  d.digitalCursorOn = map.digitalCursorOn;
  d.liveCell = map.liveCell;
  d.following = FollowingCursor != 0 ? 1 : 0;
  // Only the side of the threshold is kept, so a clock reading that wavers above or below it
  // causes no redraw.
  d.whiteBackground = CpuClock() >= kFillClockMhz;
  d.loadAxis = LoadAxisBreakpoints;
  d.rpmAxis = RpmAxisBreakpoints;
  return d;
}

// What the picture in kMap3dImage was last drawn from; empty before the first drawing.
DrawnFrom& LastDrawn() {
  static DrawnFrom last;
  return last;
}

std::string StatusValueText(const MapTable& map, int p) {
  return ScaledValueText(map.values[static_cast<size_t>(p)], map.valueDecimals) + " " + map.valueUnit;
}

}  // namespace

// The remainder keeps the sign of the angle, so -30 becomes 330; the result lies in 0 to 359 and
// can index the sine and cosine tables.
int32_t WrapDegrees(int32_t angle) {
  const int32_t r = angle % 360;
  return r < 0 ? r + 360 : r;
}

void ProjectMap3d(MapTable& map) {
  const Grid g = GridOf(map);
  if (g.cells == 0) return;
  // The spacing is whole pixels: a width of 310 over 16 loads gives 310 / 15 = 20, so the grid
  // spans 300.
  const int32_t dx = map.viewWidth / (g.loads - 1);
  const int32_t dz = map.viewDepth / (g.rpms - 1);
  const size_t aL = static_cast<size_t>(WrapDegrees(map.viewAngleLoad));
  const size_t aR = static_cast<size_t>(WrapDegrees(map.viewAngleRpm));
  for (int i = 0; i < g.loads; ++i) {
    const float xi = static_cast<float>(i * dx);
    const float ui = static_cast<float>(Nearest(xi * SinTable[aL]));
    for (int j = 0; j < g.rpms; ++j) {
      const size_t k = static_cast<size_t>(i * g.rpms + j);
      const float zj = static_cast<float>(j * dz);
      map.screenX[k] = Nearest(zj * SinTable[aR] + static_cast<float>(map.viewOffsetX) + ui);
      // Screen y grows downwards, so adding viewHeight leaves room above the ground for the
      // tallest cell. With viewHeight 200 and viewOffsetY 40, cell 0 has its ground at 240 and, at
      // valueMax, its surface at 40.
      map.screenY[k] = Nearest(zj * CosTable[aR] + static_cast<float>(map.viewHeight + map.viewOffsetY) +
                               xi * CosTable[aL]);
    }
  }
}

void ProjectMap3dByName(const char* mapName) {
  if (mapName == nullptr) return;
  const RecordDescriptor* d = FindRecordById(mapName);
  if (d != nullptr && d->map != nullptr) ProjectMap3d(*d->map);
}

void TiltMap3dRows(MapTable& map, int32_t direction) { Tilt(map, direction, true); }
void TiltMap3dColumns(MapTable& map, int32_t direction) { Tilt(map, direction, false); }
int32_t IgnoreMap3dKey(MapTable&, int32_t) { return 0; }

namespace {

// The surface of `map` (a grid with cells) onto the image being drawn; sets the map's
// frame bounds.
void DrawSurface(MapTable& map, const Grid& g) {
  const int L = g.loads, R = g.rpms, N = g.cells;
  auto ground = [&map](int k) { return Point{map.screenX[static_cast<size_t>(k)], map.screenY[static_cast<size_t>(k)]}; };
  auto surface = [&map, &ground](int k) {
    const Point p = ground(k);
    return Point{p.x, p.y - CellHeight(map, k)};
  };
  plat::SetDrawingFont(kSharedDrawingFont);
  // The two ground axes: load at rpm index 0, then rpm at the last load index.
  plat::DrawLine(ground(0).x, ground(0).y, ground(N - R).x, ground(N - R).y, kBlack);
  plat::DrawLine(ground(N - R).x, ground(N - R).y, ground(N - 1).x, ground(N - 1).y, kBlack);
  auto post = [&](int k) {
    const Point p = ground(k);
    plat::DrawCircle(p.x, p.y, 4, kBlack);
    plat::DrawLine(p.x, p.y, p.x, p.y - CellHeight(map, k), kBlack);
  };
  for (int i = 0; i < L; ++i) post(i * R);
  // N - 1 - j walks the last load index from its highest rpm down to cell N - R, the corner where
  // both rows of posts meet.
  for (int j = 0; j < R; ++j) post(N - j - 1);

  // The bounds start inside out so that the first points replace them. Heights shift only y, which
  // is why the x bounds can use the ground points while the y bounds need the surface.
  map.frameMinX = map.frameMinY = 10000;
  map.frameMaxX = map.frameMaxY = 0;
  for (int j = 0; j < R; ++j) {
    for (int i = 0; i + 1 < L; ++i) {
      const int k1 = i * R + j, k2 = k1 + R;
      const Point a = surface(k1), b = surface(k2);
      plat::DrawLine(a.x, a.y, b.x, b.y, kBlack);
      map.frameMinX = std::min(map.frameMinX, map.screenX[static_cast<size_t>(k1)]);
      map.frameMaxX = std::max(map.frameMaxX, map.screenX[static_cast<size_t>(k2)]);
    }
  }
  for (int i = 0; i < L; ++i) {
    for (int j = 0; j + 1 < R; ++j) {
      const int k1 = i * R + j;
      const Point a = surface(k1), b = surface(k1 + 1);
      plat::DrawLine(a.x, a.y, b.x, b.y, kBlack);
      map.frameMinY = std::min(map.frameMinY, a.y);
      map.frameMaxY = std::max(map.frameMaxY, a.y);
    }
  }
  if (CpuClock() >= kFillClockMhz) {
    // Whiten the background outside the wire frame; its meshes keep the grey.
    plat::DrawBoxOutline(0, 0, kMap3dImageWidth, kMap3dImageHeight, kBlack);
    // The fill stops only at black, so the black outline bounds it at the image's edge and is
    // turned white afterwards. Circles and axis texts come later: the fill would paint over
    // coloured circles and halt at black text.
    plat::FloodFill(5, 5, kWhite, kBlack);
    plat::DrawBoxOutline(0, 0, kMap3dImageWidth, kMap3dImageHeight, kWhite);
  }
  // A live cell outside the grid gets no circle, whereas the status line clamps it to the nearest
  // cell.
  if (map.digitalCursorOn == 1 && map.liveCell >= 0 && map.liveCell < N) {
    const Point p = surface(map.liveCell);
    plat::DrawCircle(p.x, p.y, 5, FollowingCursor != 0 ? kOrange : kGreen);
  }
  for (int k = 0; k < N; ++k) {
    const Point p = surface(k);
    if (map.changeColour[static_cast<size_t>(k)] == kYellow) plat::DrawCircle(p.x, p.y, 5, kYellow);
    // All the circles have radius 5, so a later one covers an earlier one: red hides yellow, and
    // both hide the live cursor.
    if (map.markLayer[static_cast<size_t>(k)] == kRed) plat::DrawCircle(p.x, p.y, 5, kRed);
  }
  for (int i = 0; i < L && i < static_cast<int>(LoadAxisBreakpoints.size()); ++i) {
    const Point p = ground(i * R);
    plat::DrawText(p.x - 10, p.y + 5, std::to_string(LoadAxisBreakpoints[static_cast<size_t>(i)]), kBlack);
  }
  for (int j = 0; j < R; j += 2) {
    const int bp = R - 1 - j;
    // The index falls as j grows, with 16 rpms 15, 13 and so on down to 1, so one beyond the table
    // is skipped and the loop goes on to those that fit.
    if (bp >= static_cast<int>(RpmAxisBreakpoints.size())) continue;
    const Point p = ground(N - j - 1);
    plat::DrawText(p.x + 7, p.y - 5, std::to_string(RpmAxisBreakpoints[static_cast<size_t>(bp)]), kBlack);
  }
}

}  // namespace

void DrawMap3d(int, MapTable& map) {
  const Grid g = GridOf(map);
  DrawnFrom now = DrawnFromNow(map, g);
  if (!(now == LastDrawn() && plat::IsImage(kMap3dImage))) {
    // Cleared before the image is recreated, so that if this fails the next call finds no match
    // and tries again.
    LastDrawn() = DrawnFrom{};
    if (!plat::CreateImage(kMap3dImage, kMap3dImageWidth, kMap3dImageHeight, kGrey)) return;
    if (g.cells > 0 && plat::StartImageDrawing(kMap3dImage)) {
      DrawSurface(map, g);
      plat::StopDrawing();
    }
    LastDrawn() = std::move(now);
  }
  // This runs even when the picture is kept, because the cursor cell is not in the snapshot and
  // may have moved.
  if (g.cells > 0) {
    // The cell the status line tells of.
    const int N = g.cells, R = g.rpms;
    int p = FollowingCursor != 0 ? map.liveCell : (map.editable == 1 ? map.cursorCell : map.liveCell);
    p = std::clamp(p, 0, N - 1);
    // With 16 rpms, cell 37 is load index 37 / 16 = 2 and rpm index 37 % 16 = 5; the minimum keeps
    // larger grids inside the axis tables.
    const size_t loadIndex = std::min(static_cast<size_t>(p / R), LoadAxisBreakpoints.size() - 1);
    const size_t rpmIndex = std::min(static_cast<size_t>(p % R), RpmAxisBreakpoints.size() - 1);
    plat::SetGadgetText(kMap3dLoadText, std::to_string(LoadAxisBreakpoints[loadIndex]) + " " + map.loadAxisUnit);
    if (map.rowMode == 0) {
      plat::SetGadgetText(kMap3dRpmText, std::to_string(RpmAxisBreakpoints[rpmIndex]) + " " + map.rpmAxisUnit);
      plat::SetGadgetText(kMap3dValueText, StatusValueText(map, p));
    }
  }
  plat::SetGadgetState(kMap3dCanvasGadget, kMap3dImage);
  plat::RefreshImageGadget(kMap3dCanvasGadget);
}

intptr_t OpenMap3dWindow() {
  using plat::GadgetKind;
  GadgetRows rows;
  auto add = [&rows](GadgetKind kind, int number, int x, int y, int w, int h, const char* text, int fontSize,
                     int flags = 0, int32_t back = kNoBackColour, int value = 0) {
    rows.push_back(MakeGadgetRow(kind, number, x, y, w, h, text, flags, fontSize, false, back, value));
  };
  add(GadgetKind::Frame, 1538, 10, 10, 680, 420, "3D Map", 10);
  add(GadgetKind::Button, 1539, 10, 460, 80, 25, "Close Window", 8);
  add(GadgetKind::Button, 1540, 95, 460, 70, 25, "Send to ECU", 8);
  add(GadgetKind::Text, kMap3dLoadText, 285, 460, 90, 25, "", 16, plat::AlignCenter, kOrange);
  add(GadgetKind::Frame, 1542, 280, 440, 100, 50, "x-Value", 10);
  add(GadgetKind::Text, kMap3dRpmText, 390, 460, 90, 25, "", 16, plat::AlignCenter, kOrange);
  add(GadgetKind::Frame, 1544, 385, 440, 100, 50, "y-Value", 10);
  add(GadgetKind::Image, kMap3dCanvasGadget, 15, 30, kMap3dImageWidth, kMap3dImageHeight, "", 0, 0, kNoBackColour, 95);
  add(GadgetKind::Frame, 1546, 180, 440, 85, 50, "Input Field", 10);
  add(GadgetKind::String, kMap3dInputField, 190, 460, 65, 25, "", 12, plat::EmptiedOnFocus);
  add(GadgetKind::Text, kMap3dValueText, 495, 460, 90, 25, "", 16, plat::AlignCenter, kOrange);
  add(GadgetKind::Frame, 1549, 490, 440, 100, 50, "z-Value", 10);
  add(GadgetKind::Button, 1550, 620, 460, 70, 25, "Printscreen", 8);
  const intptr_t handle = OpenWindowWithRows(Map3dWindowNo, 700, 500, "  3DMap", 0, rows, 465, 85);
  // The button exists only if the window opened, so a handle of 0 skips the hide.
  if (handle != 0) plat::HideGadget(1540, true);
  return handle;
}

}  // namespace k29
