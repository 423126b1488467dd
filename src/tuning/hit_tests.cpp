#include "tuning/hit_tests.h"

#include <algorithm>

#include "platform/ui.h"

namespace k29 {

namespace {

// Index of the band under `pos` in a graph of `extent` pixels cut
// into `count` bands, the position clamped into the graph first. Pixels left over
// below the last whole band belong to it.
int Band(int pos, int extent, int count) {
  return std::min(std::clamp(pos, 0, extent - 1) / (extent / count), count - 1);
}

// An index outside 0 .. count - 1 selects the first cell.
int32_t WithinOrZero(int32_t index, int32_t count) { return index >= 0 && index < count ? index : 0; }

}  // namespace

int32_t MapCellAt(const MapTable& m, int x, int y) {
  if (m.loadCount < 1 || m.rpmCount < 1 || m.canvasWidth < m.loadCount || m.canvasHeight < m.rpmCount) return 0;
  const int32_t rpmIndex = m.rpmCount - 1 - Band(y, m.canvasHeight, m.rpmCount);
  const int32_t loadIndex = Band(x, m.canvasWidth, m.loadCount);
  const int64_t cells = std::min<int64_t>(int64_t{m.loadCount} * m.rpmCount, kMapCellCapacity);
  return WithinOrZero(rpmIndex + loadIndex * m.rpmCount, static_cast<int32_t>(cells));
}

int32_t CurvePointAtY(const CurveTable& c, int y) {
  if (c.pointCount < 1 || c.canvasHeight < c.pointCount) return 0;
  const int32_t count = std::min<int32_t>(c.pointCount, kCurvePointCapacity);
  return WithinOrZero(c.pointCount - Band(y, c.canvasHeight, c.pointCount) - 1, count);
}

int32_t CurvePointAtX(const CurveTable& c, int x) {
  if (c.pointCount < 1 || c.canvasWidth < c.pointCount) return 0;
  const int32_t count = std::min<int32_t>(c.pointCount, kCurvePointCapacity);
  return WithinOrZero(Band(x, c.canvasWidth, c.pointCount), count);
}

int32_t GetMapCellFromMouse(int, int imageGadget, int, const MapTable& map) {
  return MapCellAt(map, plat::GadgetMouseX(imageGadget), plat::GadgetMouseY(imageGadget));
}

int32_t GetCurveCellFromMouseY(int, int imageGadget, int, const CurveTable& curve) {
  return CurvePointAtY(curve, plat::GadgetMouseY(imageGadget));
}

int32_t GetCurveCellFromMouseX(int, int imageGadget, int, const CurveTable& curve) {
  return CurvePointAtX(curve, plat::GadgetMouseX(imageGadget));
}

}  // namespace k29
