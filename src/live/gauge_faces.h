// The static face of a round gauge (ring, zones, ticks, scale numbers, label, hub),
// drawn once into the record's face image; the needles are drawn over it on every
// tick. The geometry, the zone fills and the scale numbers are plain functions so
// that they can be checked without pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "live/gauge_catalogue.h"

namespace k29 {

struct FacePoint {
  int x, y;
};

// The point at angle `degrees` (measured from straight down, growing clockwise on the
// screen; any whole number, taken modulo 360) and radius r around (cx, cy):
// (cx - r sin a, cy + r cos a) from the per-degree tables, rounded to the nearest
// integer (halves to even). The needle drawing uses the same points.
FacePoint PointAtAngle(int cx, int cy, int degrees, int radius);

// A raw value as the displays print it: decimals 0 the integer, 1 value / 10 with one
// decimal, 2 value / 100 with two ("-0.5", "14.70"); the same in every locale.
std::string FormatScaledValue(int64_t value, int decimals);

struct FaceGeometry {
  int width, height;       // 2 size x 2 size 86 / 100
  int cx, cy;              // (size, size)
  int ringRadius;          // size
  int innerRadius;         // r1
  int numberRadius;        // r2
  int hubRadius, hubOutlineRadius;
  int fontHeight;          // 8 small, 10 medium and large
};
FaceGeometry GaugeFaceGeometry(int size);

// Degrees between tick lines: (minorTicks / 2 + 270) / minorTicks, at least 1; 0 when
// the record has no ticks (minorTicks below 1).
int GaugeTickStep(const GaugeRecord& record);

// One zone flood fill: the ring segment at `angle` gets `colour`.
struct ZoneFill {
  int angle;
  int32_t colour;
  bool operator==(const ZoneFill&) const = default;
};
// The zone fills in drawing order; none for a record whose scale cannot be drawn
// (minValue = maxValue, no ticks).
std::vector<ZoneFill> GaugeZoneFills(const GaugeRecord& record);

// One scale number: its text, the angle of its centre and its top left corner.
struct ScaleLabel {
  std::string text;
  int angle;
  int left, top;
};
using TextWidthFn = int (*)(const std::string& text);
// The scale numbers of the face, measured by `textWidth`; none for a record whose
// scale cannot be drawn (minValue = maxValue, majorDivisions below 1).
std::vector<ScaleLabel> GaugeScaleLabels(const GaugeRecord& record, TextWidthFn textWidth);

// Creates the image `record.faceImage` anew (2 size x 2 size 86 / 100) and draws the
// face from the record, which it does not change. When the image cannot be created
// nothing is drawn and the old image stays.
void DrawGaugeFace(const GaugeRecord& record);
// Counts the faces drawn: a drawing over a face remembers the count, and a face drawn
// anew since (the faces are shared images) makes it stale.
uint64_t GaugeFaceDrawings();
// Every catalogue face, at start-up.
void DrawAllGaugeFaces();

}  // namespace k29
