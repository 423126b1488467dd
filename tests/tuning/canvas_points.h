// Where a map cell or a curve point lies on its canvas, in the canvas's own coordinates: the
// middle of its band, for clicks at it.
#pragma once

#include "core/map_catalogue.h"

namespace k29::testing {

struct CanvasPoint {
  int x, y;
};

// Load points run left to right, rpm points bottom to top.
inline CanvasPoint MapCellCentre(const MapTable& m, int cell) {
  const int w = m.canvasWidth / m.loadCount;
  const int h = m.canvasHeight / m.rpmCount;
  return {cell / m.rpmCount * w + w / 2, (m.rpmCount - 1 - cell % m.rpmCount) * h + h / 2};
}
inline CanvasPoint VerticalPointCentre(const CurveTable& c, int point) {
  const int h = c.canvasHeight / c.pointCount;
  return {c.canvasWidth / 2, (c.pointCount - 1 - point) * h + h / 2};
}
inline CanvasPoint HorizontalPointCentre(const CurveTable& c, int point) {
  const int w = c.canvasWidth / c.pointCount;
  return {point * w + w / 2, c.canvasHeight / 2};
}

}  // namespace k29::testing
